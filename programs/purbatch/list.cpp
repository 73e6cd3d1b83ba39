// The list: start-up, the rows in the screen's record, the list window, the detail view of a
// row, moving, removing, sorting, clearing and leaving.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "platform/win/heap.h"
#include "programs/common/list_window.h"
#include "programs/common/stay_lines.h"
#include "purbatch.h"
#include "rules.h"

namespace {

// 0xFF parts the elements of a field, while 0xFE parts the lines kept inside one element. A row's
// text may hold only 0xFE, since pb_element stops at the first 0xFF and would lose the rest.
constexpr char line_break = '\xFE';
constexpr char element_sep = '\xFF';
constexpr uint32_t op_paint_value = 0x2000;
constexpr int column_count = 5;  // "LD", "VN", "NA", "DE", "IT"

// The order must match pb_label, because pb_ini stores the prompt found for labels[i] in pmt[i].
const char *const labels[pb_label_count] = {"!",  "@",  "@D", "@T", "#M", "ID", "ED", "SI", "IV",
                                            "GT", "DA", "VI", "QO", "DS", "UC", "LA", "IN", "AC",
                                            "LD", "VN", "NA", "DE", "IT", "F1", "F2", "PO", "CC"};

// The list's columns are consecutive prompts starting at LD, so column 2 is NA. Without a list the
// result is 0, which pb_text reads as empty text.
uint16_t column(const purbatch_block *b, int c) {
  return b->pmt[pb_LD] ? static_cast<uint16_t>(b->pmt[pb_LD] + c) : 0;
}

uint16_t scroll_bar(const purbatch_block *b) {
  return b->pmt[pb_IT] ? static_cast<uint16_t>(b->pmt[pb_IT] + 2) : 0;
}

// Gathers a prompt's lines into the single element that a row keeps. Blank lines in the middle
// stay, so "5", "" and "2" keep two breaks between 5 and 2 and still match the costs and
// descriptions by line number; blank lines at the end are dropped.
std::string joined(uint16_t p) {
  std::string out;
  const int32_t n = p ? fld_text_count(nullptr, static_cast<int16_t>(p)) : 0;
  for (int32_t l = 1; l <= n; ++l) {
    if (l > 1) out += line_break;
    out += pb_text(p, l);
  }
  // A row keeps every line in one element.
  std::replace(out.begin(), out.end(), element_sep, line_break);
  while (!out.empty() && out.back() == line_break) out.pop_back();
  return out;
}

// The reverse of joined: the breaks become element separators again and element 0 takes the whole
// text at once.
void put_lines(uint16_t p, const std::string &text) {
  if (!p) return;
  std::string t = text;
  std::replace(t.begin(), t.end(), line_break, element_sep);
  fld_put(nullptr, static_cast<int16_t>(p), 0, t.c_str());
}

std::string next_number(int16_t db) {
  char next[40] = {};
  smod_next_number(db, "pi", "pi", 0, globals_block()->station_id, next, sizeof next - 1);
  return next;
}

std::string work_date() {
  char d[16] = {};
  str_from_date8(acc_today(nullptr), d, sizeof d - 1);
  return d;
}

// Reads the account from the given element of field 1 and its first center from the next one, so 5
// uses elements 5 and 6. Without a defaults record the account stays all zero.
RelGL default_account(memory_module *d, int16_t first) {
  RelGL gl{};
  if (d) {
    gl.gl_account = fld_dint(d, 1, first);
    gl.center1 = fld_dint(d, 1, static_cast<int16_t>(first + 1));
  }
  return gl;
}

// The list's focus: its prompt, the entry prompt it goes back to and the key-help pages.
list_focus focus_of(purbatch_block *b) {
  return {b->pmt[pb_LD], b->pmt[pb_QO], b->pmt[pb_F1], b->pmt[pb_F2], &b->return_prompt};
}

// Tells whether the record holds a vendor for the row, whatever row_count says; pb_move_for uses
// this to find a row not yet counted.
bool vendor_at(int32_t row) {
  return row >= 1 && fld_dint(nullptr, pb_row::vendor, static_cast<int16_t>(row)) != 0;
}

// Gives empty text both for a missing link and for a name record that can't be read, so a list
// line can still be drawn.
std::string vendor_text(int16_t db, int64_t name, int16_t field) {
  if (name <= 0) return {};
  memory_module *n = rcredf(db, low_word(name), high_word(name), dadfil(db, get_name_table));
  if (!n) return {};
  // pb_element returns its own copy, so the text outlives the record freed next.
  std::string t = pb_element(n, field, 1);
  sb_free_module(n);
  return t;
}

// The row on the top line is not stored but worked out from the current row and its display line,
// so those two must change together.
int32_t first_shown(const purbatch_block *b) {
  return list_window_first_row(b->current_row, b->display_line);
}

// Draws window line d from the given row; a row outside the list gives blank columns.
void fill_line(PWS *w, purbatch_block *b, int32_t d, int32_t row) {
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!screen || !b->pmt[pb_LD]) return;
  const bool listed = row >= 1 && row <= b->row_count;
  const auto e = static_cast<int16_t>(row);
  std::string texts[column_count];
  if (listed) {
    texts[0] = pb_element(screen, pb_row::invoice_date, e);
    texts[1] = pb_element(screen, pb_row::invoice_number, e);
    texts[2] =
        vendor_text(static_cast<int16_t>(w->db_number), fld_dint(screen, pb_row::vendor, e), 2);
    const std::string ds = pb_element(screen, pb_row::descriptions, e);
    // The list shows only the first description line; without a break the whole text is taken.
    texts[3] = ds.substr(0, ds.find(line_break));
    texts[4] = pb_element(screen, pb_row::total, e);
  }
  for (int c = 0; c < column_count; ++c) {
    const auto p = static_cast<int16_t>(column(b, c));
    // Blank text is put only on lines the column already has, so the space below the last row
    // doesn't add empty lines.
    if (listed || d <= fld_text_count(nullptr, p))
      fld_put(nullptr, p, static_cast<int16_t>(d), texts[c].c_str());
  }
}

// Vendor name and description come from the window's columns, not the record, so the window must
// already show the current row.
std::string status_text(purbatch_block *b) {
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!screen) return {};
  const auto e = static_cast<int16_t>(b->current_row);
  const int d = b->display_line ? b->display_line : 1;
  char date[16] = {};
  const std::string shown = pb_element(screen, pb_row::invoice_date, e);
  using_format(sizeof date - 1, "' /  /   '", date, shown.c_str(),
               static_cast<const char *>(nullptr));
  std::string t = "Order No.: " + (b->current_row ? pb_element(screen, pb_row::number, e) : "");
  t += std::string("   ") + date + "   " + pb_text(column(b, 2), d) + "   " +
       pb_text(column(b, 3), d);
  if (t.size() > 299) t.resize(299);
  return t;
}

}  // namespace

// Null stands for no work space as well as for a block that pb_ini has not attached yet, so the
// handlers need only this one test.
purbatch_block *pb_block(PWS *w) {
  return w ? static_cast<purbatch_block *>(w->lib_data[lib_slot::purbatch]) : nullptr;
}

// The field's text may run on into later elements, so the copy ends at the first separator or at
// the end of the string. Missing text gives an empty string.
std::string pb_element(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  if (!t) return {};
  size_t n = 0;
  while (t[n] && t[n] != element_sep) ++n;
  return std::string(t, n);
}

std::string pb_text(uint16_t p, int line) {
  return p ? pb_element(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line)) : "";
}

// Prompt 0 is ignored here and in the other prompt helpers, which lets callers write to a prompt
// the screen may not have.
void pb_put(uint16_t p, const std::string &text, int line) {
  if (p) fld_put(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), text.c_str());
}

int64_t pb_link(uint16_t p, int line) {
  return p ? fld_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line)) : 0;
}

// The field call takes the 64-bit value as two words, low word first.
void pb_put_dint(memory_module *r, int16_t field, int16_t element, int64_t v) {
  fld_put_dint(r, field, element, low_word(v), high_word(v));
}

void pb_put_link(uint16_t p, int64_t v, int line) {
  if (p) pb_put_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), v);
}

int32_t pb_window_lines(PWS *w, purbatch_block *b) {
  return list_window_lines(w, b->pmt[pb_LD], &b->display_lines);
}

void pb_fill_list_window(PWS *w, purbatch_block *b, int32_t line) {
  if (!b->pmt[pb_LD]) return;
  const int32_t lines = pb_window_lines(w, b), first = first_shown(b);
  if (line) {
    fill_line(w, b, line, first + line - 1);
  } else {
    for (int32_t d = 1; d <= lines; ++d) fill_line(w, b, d, first + d - 1);
    list_window_trim(b->pmt[pb_LD], column_count, lines);
  }
  list_window_paint(w, b->pmt[pb_LD], column_count);
}

void pb_mark_window_line(purbatch_block *b, int32_t line) {
  if (!b->pmt[pb_LD]) return;
  const auto d = static_cast<uint16_t>(line ? line : 1);
  for (int c = 0; c < column_count; ++c) hilite(column(b, c), d);
}

// Shifts the drawn lines by one and fills only the line that comes free: the bottom one going
// down, the top one going up. The caller must have set current_row and display_line first, as the
// free line's row is worked out from them.
void pb_scroll_window(PWS *w, purbatch_block *b, int32_t step) {
  if (!b->pmt[pb_LD]) return;
  const int32_t lines = pb_window_lines(w, b);
  list_window_shift(b->pmt[pb_LD], column_count, lines, step > 0 ? 1 : -1);
  pb_fill_list_window(w, b, step > 0 ? lines : 1);
}

// Loads the current row into the detail prompts; with no current row it just blanks them. It
// overwrites what was typed there, so edits have to be saved before current_row changes.
void pb_show_row_detail(PWS *w, purbatch_block *b) {
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!screen) return;
  const int32_t r = b->current_row;
  const auto e = static_cast<int16_t>(r);
  const auto db = static_cast<int16_t>(w->db_number);
  pb_put(b->pmt[pb_DA], r ? pb_element(screen, pb_row::invoice_date, e) : "");
  pb_put(b->pmt[pb_PO], r ? pb_element(screen, pb_row::number, e) : "");
  pb_put(b->pmt[pb_VI], r ? pb_element(screen, pb_row::vendor_invoice, e) : "");
  // The order follows the row's consecutive text fields, counted from quantities;
  // pb_save_row_detail uses the same list.
  const pb_label texts[4] = {pb_QO, pb_DS, pb_UC, pb_LA};
  for (int k = 0; k < 4; ++k)
    put_lines(b->pmt[texts[k]],
              r ? pb_element(screen, static_cast<int16_t>(pb_row::quantities + k), e) : "");
  // Texts and links are both cleared, for items here and for accounts below. A link left from the
  // previous row would otherwise be saved into this one.
  for (int k = 0; k < 4; ++k)
    if (b->pmt[pb_IN]) {
      fld_put(nullptr, static_cast<int16_t>(b->pmt[pb_IN] + k), 0, "");
      fld_del_dint(nullptr, static_cast<int16_t>(b->pmt[pb_IN] + k), 0);
    }
  for (int k = 0; k < 6; ++k)
    if (b->pmt[pb_AC]) {
      fld_put(nullptr, static_cast<int16_t>(b->pmt[pb_AC] + k), 0, "");
      fld_del_dint(nullptr, static_cast<int16_t>(b->pmt[pb_AC] + k), 0);
    }
  if (!r) return;
  // A line exists while it has a quantity or a unit cost. The first line with neither ends the
  // loop, even if it has a description.
  for (int n = 1; !pb_text(b->pmt[pb_QO], n).empty() || !pb_text(b->pmt[pb_UC], n).empty(); ++n) {
    RelGL gl{};
    int64_t *links[6] = {&gl.gl_account, &gl.center1, &gl.center2,
                         &gl.center3,    &gl.center4, &gl.gl_job};
    for (int k = 0; k < 6; ++k) {
      *links[k] = fld_dint(screen, pb_row::line(r, 1 + k), static_cast<int16_t>(n));
      // The account and its centers are filled from the left, so the first zero among them ends
      // the reading. The job comes last and may be zero. With an account and one center, reading
      // stops at the second center.
      if (k < 5 && !*links[k]) break;
    }
    if (gl.gl_account && b->pmt[pb_AC]) {
      char text[48] = {};
      dspaccount(&gl, text, 40);
      pb_put(b->pmt[pb_AC], text, n);
      for (int k = 0; k < 6; ++k)
        pb_put_link(static_cast<uint16_t>(b->pmt[pb_AC] + k), *links[k], n);
    }
    const int64_t item = fld_dint(screen, pb_row::line(r, 0), static_cast<int16_t>(n));
    if (!item || !b->pmt[pb_IN]) continue;
    std::string text;
    if (memory_module *it =
            rcredf(db, low_word(item), high_word(item), dadfil(db, get_item_table))) {
      text = pb_element(it, 1, 1).substr(0, 59);
      sb_free_module(it);
    }
    pb_put_link(b->pmt[pb_IN], item, n);
    // Each auxiliary link adds its text after a dot, so item A with B and C reads "A.B.C". Zero
    // links are passed over.
    for (int a = 0; a < 3; ++a) {
      const int64_t aux = fld_dint(screen, pb_row::line(r, 7 + a), static_cast<int16_t>(n));
      pb_put_link(static_cast<uint16_t>(b->pmt[pb_IN] + 1 + a), aux, n);
      if (!aux) continue;
      if (memory_module *x = rcredf(db, low_word(aux), high_word(aux), dadfil(db, get_aux_table))) {
        text += "." + pb_element(x, 1, 1);
        sb_free_module(x);
      }
    }
    pb_put(b->pmt[pb_IN], text, n);
  }
}

// Writes the detail prompts back into the current row, but only after a change. It goes by
// current_row, so it must run before the list moves or is sorted.
void pb_save_row_detail(PWS *, purbatch_block *b) {
  if (!b->detail_changed) return;
  b->detail_changed = 0;
  memory_module *screen = fld_slot_mmd(0, 0);
  const int32_t r = b->current_row;
  if (!screen || r < 1) return;
  const auto e = static_cast<int16_t>(r);
  fld_put(screen, pb_row::invoice_date, e, pb_text(b->pmt[pb_DA]).c_str());
  fld_put(screen, pb_row::vendor_invoice, e, pb_text(b->pmt[pb_VI]).c_str());
  const pb_label texts[4] = {pb_QO, pb_DS, pb_UC, pb_LA};
  for (int k = 0; k < 4; ++k)
    fld_put(screen, static_cast<int16_t>(pb_row::quantities + k), e,
            joined(b->pmt[texts[k]]).c_str());
  // Lines typed in the detail view have no order line of their own.
  std::string origins = pb_element(screen, pb_row::origins, e);
  // The row's old links go first; otherwise a line that lost its item or account, or was taken
  // out, would keep them.
  for (int k = 0; k < pb_row::line_fields; ++k) fld_del_dint(screen, pb_row::line(r, k), 0);
  for (int n = 1; !pb_text(b->pmt[pb_QO], n).empty() || !pb_text(b->pmt[pb_UC], n).empty(); ++n) {
    const auto en = static_cast<int16_t>(n);
    if (const int64_t item = pb_link(b->pmt[pb_IN], n)) {
      pb_put_dint(screen, pb_row::line(r, 0), en, item);
      for (int a = 0; a < 3; ++a)
        if (const int64_t v = pb_link(static_cast<uint16_t>(b->pmt[pb_IN] + 1 + a), n))
          pb_put_dint(screen, pb_row::line(r, 7 + a), en, v);
    }
    // Stops at the first zero among account and centers, the same rule by which pb_show_row_detail
    // reads them back.
    for (int k = 0; k < 6; ++k) {
      const int64_t v = pb_link(static_cast<uint16_t>(b->pmt[pb_AC] + k), n);
      if (!v && k < 5) break;
      if (v) pb_put_dint(screen, pb_row::line(r, 1 + k), en, v);
    }
  }
}

void pb_line_amount(PWS *w, purbatch_block *b) {
  const int n = w->cur_line ? w->cur_line.load() : 1;
  const int64_t a = ob_line_amount(pb_text(b->pmt[pb_QO], n), pb_text(b->pmt[pb_UC], n));
  pb_put(b->pmt[pb_LA], std::to_string(a), n);
}

// Adds up the current row's amounts and adjusts the list total by the difference instead of adding
// up all rows. With a list total of 500 and a row going from 120 to 150, it becomes 500 - 120 +
// 150 = 530.
void pb_line_total(PWS *w, purbatch_block *b) {
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!screen || !b->current_row) return;
  int64_t total = 0;
  const int32_t n =
      b->pmt[pb_LA] ? fld_text_count(nullptr, static_cast<int16_t>(b->pmt[pb_LA])) : 0;
  for (int l = 1; l <= n; ++l)
    total += std::strtoll(pb_text(b->pmt[pb_LA], l).c_str(), nullptr, 10);
  const auto e = static_cast<int16_t>(b->current_row);
  // The row's old total must be read before the new one is stored below, as it is the figure still
  // contained in grand_total.
  b->grand_total -= std::strtoll(pb_element(screen, pb_row::total, e).c_str(), nullptr, 10);
  b->grand_total += total;
  // A zero total is kept as blank text, which counts as 0 when it is read back.
  const std::string t = total ? std::to_string(total) : "";
  fld_put(screen, pb_row::total, e, t.c_str());
  pb_put(b->pmt[pb_IT], t, b->display_line ? b->display_line : 1);
  pb_put(b->pmt[pb_GT], std::to_string(b->grand_total));
  (void)w;
}

// Takes row r out of the record and returns how many rows are left. A row below 1 is taken as row
// 1.
int32_t pb_remove_row(purbatch_block *b, memory_module *screen, int32_t r) {
  if (r < 1) r = 1;
  const auto e = static_cast<int16_t>(r);
  b->grand_total -= std::strtoll(pb_element(screen, pb_row::total, e).c_str(), nullptr, 10);
  for (int16_t f = pb_row::first_text; f <= pb_row::last_text; ++f) fld_del_text(screen, f, e);
  fld_del_dint(screen, pb_row::order, e);
  fld_del_dint(screen, pb_row::vendor, e);
  // Each row has line fields of its own, so they are moved up one by one. Removing row 2 of 4
  // copies row 3 to 2 and row 4 to 3, then leaves row 4 cleared.
  const int32_t last = std::max<int32_t>(b->row_count, r);
  for (int32_t s = r; s <= last; ++s)
    for (int k = 0; k < pb_row::line_fields; ++k) {
      const int16_t to = pb_row::line(s, k), from = pb_row::line(s + 1, k);
      // The target is emptied before copying, since the row moving in may have fewer lines.
      fld_del_dint(screen, to, 0);
      if (s == last) continue;
      const int32_t count = fld_dint_count(screen, from);
      for (int32_t i = 1; i <= count; ++i)
        pb_put_dint(screen, to, static_cast<int16_t>(i),
                    fld_dint(screen, from, static_cast<int16_t>(i)));
    }
  if (b->row_count >= r && b->row_count > 0) --b->row_count;
  // When the last row goes, the row above it becomes current.
  if (b->current_row > b->row_count) b->current_row = b->row_count;
  if (!b->row_count) {
    b->current_row = 0;
    std::memset(b->index_key, 0, sizeof b->index_key);
  }
  return b->row_count;
}

// Exchanges everything two rows hold: texts, order and vendor links, and the line links. Equal or
// invalid row numbers change nothing.
void pb_swap_rows(memory_module *screen, int32_t r, int32_t s) {
  if (!screen || r < 1 || s < 1 || r == s) return;
  const auto er = static_cast<int16_t>(r), es = static_cast<int16_t>(s);
  for (int16_t f = pb_row::first_text; f <= pb_row::last_text; ++f) {
    const std::string a = pb_element(screen, f, er), c = pb_element(screen, f, es);
    fld_put(screen, f, er, c.c_str());
    fld_put(screen, f, es, a.c_str());
  }
  for (int16_t f : {pb_row::order, pb_row::vendor}) {
    const int64_t a = fld_dint(screen, f, er), c = fld_dint(screen, f, es);
    pb_put_dint(screen, f, er, c);
    pb_put_dint(screen, f, es, a);
  }
  for (int k = 0; k < pb_row::line_fields; ++k) {
    const int16_t fr = pb_row::line(r, k), fs = pb_row::line(s, k);
    // Both lists are copied out before either field is cleared. They can differ in length, and
    // writing over the longer one would leave its tail behind.
    std::vector<int64_t> a, c;
    for (int32_t i = 1; i <= fld_dint_count(screen, fr); ++i)
      a.push_back(fld_dint(screen, fr, static_cast<int16_t>(i)));
    for (int32_t i = 1; i <= fld_dint_count(screen, fs); ++i)
      c.push_back(fld_dint(screen, fs, static_cast<int16_t>(i)));
    fld_del_dint(screen, fr, 0);
    fld_del_dint(screen, fs, 0);
    for (size_t i = 0; i < c.size(); ++i)
      pb_put_dint(screen, fr, static_cast<int16_t>(i + 1), c[i]);
    for (size_t i = 0; i < a.size(); ++i)
      pb_put_dint(screen, fs, static_cast<int16_t>(i + 1), a[i]);
  }
}

// Start-up.

int32_t purbatch_entry() {
  globals_block();
  return 1;
}

void *pb_version_info() {
  global_block *gb = globals_block();
  sb_call_export("PURBATCH", "", "");
  str_copy("NONE", gb->build_code, 9);
  gb->build_answer |= 0x0001;
  return gb;
}

// Prepares the work space for the list: the block, the access check, the prompt numbers, the
// default accounts, then an empty list with today's date. The later handlers depend on the block
// it attaches.
void pb_ini() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->prog_name = "PURBATCH";
  purbatch_block *b = pb_block(w);
  // The block is created once on the work space's own heap and found again through lib_data, so a
  // second start reuses it.
  if (!b) {
    b = static_cast<purbatch_block *>(win_heap_alloc(w->priv_heap, sizeof(purbatch_block), 1));
    if (!b) return;
    *b = purbatch_block{};
    w->lib_data[lib_slot::purbatch] = b;
    msg_version("12.2(F)", "PURBATCH");
  }
  const char *screen = get_screen_name(0);
  // Another screen gets the block but none of the set-up below.
  if (!screen || str_compare_nocase(screen, "PURBATCH") != 0) return;
  if (!up_has_access(0x100000) || !up_has_right(2, 29, 2)) {
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;
    return;
  }
  // The quiet flag covers just this optional right and is cleared straight after. A user without
  // the right carries on, only without the hold request.
  w->pws_flags1 |= pws1_quiet;
  if (up_has_right(2, 29, 0x8000)) w->pws_flags5 |= pws5_hold_request;
  w->pws_flags1 &= ~pws1_quiet;
  const auto db = static_cast<int16_t>(w->db_number);
  w->pws_flags6 |= pws6_quiet_labels;
  // Labels are looked up once; the rest of the program works with the numbers and takes 0 as a
  // prompt the screen lacks.
  for (int i = 0; i < pb_label_count; ++i) b->pmt[i] = pmtlbl(labels[i]);
  w->pws_flags6 &= ~pws6_quiet_labels;
  // Each work space keeps its own System Defaults: two lists at once never share one.
  if (!b->defaults) b->defaults = rcone(db, 10);
  if (b->defaults) acc_defaults_loaded(b->defaults);
  b->ap_account = default_account(b->defaults, 5);
  b->cash_account = default_account(b->defaults, 1);
  b->alt_account = default_account(b->defaults, 73);
  b->line_account = default_account(b->defaults, 15);
  // This order fixes the index of each account text; detail_item uses text 3 for the line account.
  const RelGL *shown[4] = {&b->ap_account, &b->cash_account, &b->alt_account, &b->line_account};
  for (int i = 0; i < 4; ++i) dspaccount(shown[i], b->account_text[i], 40);
  str_copy(pb_text(b->pmt[pb_bang]).c_str(), b->bang_text, 99);
  const std::string next = next_number(db);
  if (!next.empty()) pb_put(b->pmt[pb_SI], next);
  w->date_prompt = static_cast<int16_t>(b->pmt[pb_DA]);
  b->grand_total = 0;
  b->vendor_filter = 0;
  const std::string today = work_date();
  pb_put(b->pmt[pb_ED], today);
  pb_put(b->pmt[pb_DA], today);
  pb_put(b->pmt[pb_date], today);
  pb_put(b->pmt[pb_time], acc_time_text());
  w->pws_doc_word = 0;
  b->current_row = b->row_count = b->display_line = b->return_prompt = 0;
  std::memset(b->index_key, 0, sizeof b->index_key);
  if (globals_block()->system_flags & gb_sys_open_transact) trn_open_screen(w->db_number);
}

// Starts a new empty list on the same screen, with a fresh number and today's date.
void pb_clear() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  if (!b) return;
  // The text must be read before rcclr empties the record it lives in; it is put back right after.
  const std::string bang = pb_text(b->pmt[pb_bang]).substr(0, 99);
  rcclr(nullptr);
  pb_put(b->pmt[pb_bang], bang);
  pb_put(b->pmt[pb_ED], work_date());
  pb_put(b->pmt[pb_SI], next_number(static_cast<int16_t>(w->db_number)));
  b->grand_total = 0;
  b->vendor_filter = 0;
  b->current_row = b->row_count = b->display_line = b->return_prompt = 0;
  std::memset(b->index_key, 0, sizeof b->index_key);
  w->pws_flags1 |= pws1_stay;
  if (b->pmt[pb_ID]) {
    w->cur_prompt = b->pmt[pb_ID];
    w->cur_line = 1;
  }
}

void pb_vendor() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  if (!b) return;
  // The filter holds the link of the chosen vendor. With no choice it is 0, and the typed text is
  // blanked so that the prompt doesn't show a vendor the filter lacks.
  b->vendor_filter = getnam(0x2000, 2);
  if (!b->vendor_filter) pb_put(b->pmt[pb_ID], "");
}

// The result is 0 whether the user leaves or stays; the end-screen or stay flag carries the
// answer.
int32_t pb_quit() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  if (!b) return 0;
  if (b->row_count > 0) {
    const std::string q = std::string("There are item lines!") + line_break + "Quit anyway";
    if (!msg_ask(msg_ask_no, q.c_str(), 10, 30)) {
      w->pws_flags1 |= pws1_stay;
      // When the user stays and the cursor is in the list, the current line is lit again.
      if (b->pmt[pb_LD] && w->cur_prompt == b->pmt[pb_LD]) pb_mark_window_line(b, b->display_line);
      globals_block()->run_state = 0;
      return 0;
    }
  }
  if (b->defaults) sb_free_module(b->defaults);
  // Clearing the pointer keeps a freed record from being used and lets pb_ini load the defaults
  // again.
  b->defaults = nullptr;
  WarnPWSLockSet();
  w->pws_flags1 |= pws1_end_screen;
  if (char *pending = trn_pending_text()) pending[0] = 0;
  return 0;
}

// Moving.

void pb_toggle() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  if (!b || !b->pmt[pb_LD]) return;
  w->pws_flags1 |= pws1_stay;
  if (w->cur_prompt == b->pmt[pb_LD]) {
    list_focus_leave(w, focus_of(b));
    return;
  }
  if (!b->row_count) return;
  pb_mark_window_line(b, b->display_line);
  list_focus_enter(w, focus_of(b), b->display_line);
}

// Moves the current row for an exit event, then brings the scroll bar, status and detail view into
// line with it. A nonzero result comes only from event 14 with one of the listed keys, where two
// keys can share a code (315 and 316 give 315); nothing is saved or moved then.
int32_t pb_move_for(PWS *w, purbatch_block *b, uint16_t event) {
  if (event == 14) {
    switch (w->pmt_ctl.end_key) {
      case 312:
        return 312;
      case 315:
      case 316:
        return 315;
      case 317:
      case 318:
        return 317;
      case 319:
      case 320:
        return 319;
      default:
        break;
    }
  }
  // Event 6 returns before the save, so it leaves row and detail untouched.
  if (event == 6) return 0;
  if (event == 17 || event == 20) event = 3;
  if (event == 18 || event == 19) event = 2;
  // The edits belong to the row that is still current, so they are saved before any case below
  // changes it.
  pb_save_row_detail(w, b);
  const int32_t lines = pb_window_lines(w, b);
  switch (event) {
    case 1:
    case 2:
    case 4:
    case 42:
    case 999:
      // A row that already has a vendor but lies just past the count is counted now, so the step
      // down can reach it.
      if (vendor_at(b->current_row + 1) && b->current_row + 1 > b->row_count)
        b->row_count = static_cast<uint16_t>(b->current_row + 1);
      if (b->current_row < b->row_count) {
        ++b->current_row;
        if (++b->display_line > lines) {
          b->display_line = static_cast<uint16_t>(lines);
          pb_scroll_window(w, b, 1);
        }
      }
      break;
    case 3:
    case 5:
    case 41:
      if (b->current_row > 1) {
        --b->current_row;
        if (b->display_line <= 1) {
          b->display_line = 1;
          pb_scroll_window(w, b, -1);
        } else {
          --b->display_line;
        }
      }
      break;
    case 7:
      b->current_row = b->row_count ? 1 : 0;
      b->display_line = 1;
      pb_fill_list_window(w, b, 0);
      break;
    case 8:
    case 45:
      // The new row goes to the top line and never below row 1: row 3 less 10 lines gives 1.
      b->current_row = static_cast<uint16_t>(std::max(b->current_row - lines, 1));
      b->display_line = 1;
      pb_fill_list_window(w, b, 0);
      break;
    case 9:
    case 46:
      // Stops at the last row: from row 18 of 25 with 10 lines, the target 28 becomes 25.
      b->current_row =
          static_cast<uint16_t>(std::min<int32_t>(b->current_row + lines, b->row_count));
      b->display_line = 1;
      pb_fill_list_window(w, b, 0);
      break;
    case 10:
      b->current_row = b->row_count;
      b->display_line = static_cast<uint16_t>(std::min<int32_t>(b->row_count, lines));
      pb_fill_list_window(w, b, 0);
      break;
    case 27: {
      const auto spot = static_cast<uint32_t>(is_hot_spot(nullptr));
      // The low 16 bits give the prompt under the mouse and the high 16 bits its line.
      if ((spot & 0xFFFF) == b->pmt[pb_LD] && (spot >> 16) > 0) {
        const int32_t row = b->current_row + static_cast<int32_t>(spot >> 16) - b->display_line;
        if (row >= 1 && row <= b->row_count) {
          b->current_row = static_cast<uint16_t>(row);
          b->display_line = static_cast<uint16_t>(spot >> 16);
        }
      }
      break;
    }
    case 28: {
      const int32_t row = b->current_row + w->cur_line - b->display_line;
      if (row >= 1 && row <= b->row_count && w->cur_line <= lines) {
        b->current_row = static_cast<uint16_t>(row);
        b->display_line = w->cur_line;
      }
      break;
    }
    case 40: {
      // The thumb position counts from 0 and rows from 1. The upper bound is kept at 1 or more
      // because std::clamp needs it no lower than the lower bound.
      const int32_t row =
          std::clamp(get_thumb_position(scroll_bar(b)) + 1, 1, std::max<int32_t>(b->row_count, 1));
      b->current_row = static_cast<uint16_t>(row);
      b->display_line = static_cast<uint16_t>(std::min(row, lines));
      pb_fill_list_window(w, b, 0);
      break;
    }
    default:
      break;
  }
  set_thumb_position(scroll_bar(b), b->current_row ? b->current_row - 1 : 0, b->row_count);
  w->pmt_ctl.exit_code = 0;
  w->cur_line = static_cast<uint16_t>(b->display_line ? b->display_line : 1);
  // The status text reads the window's columns, so it has to follow the redrawing above.
  pb_put(b->pmt[pb_mode], status_text(b));
  if (b->pmt[pb_mode]) prompt(op_paint_value, b->pmt[pb_mode]);
  w->pws_flags1 |= pws1_stay;
  pb_show_row_detail(w, b);
  return 0;
}

int32_t pb_move() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  if (!b || !b->pmt[pb_LD]) return 0;
  return pb_move_for(w, b, w->pmt_ctl.exit_code);
}

void pb_leave_hilited() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  if (!b || !b->pmt[pb_LD]) return;
  // The shared focus code passes its event back through the lambda, so leaving the lit list moves
  // by the same rules as pb_move; the result code is dropped.
  list_focus_leave_hilited(w, focus_of(b), [&](uint16_t event) { pb_move_for(w, b, event); });
}

void pb_mouse_click() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  if (!b || !b->pmt[pb_LD]) return;
  list_focus_click(w, focus_of(b));
}

// Removes the whole row when the cursor is in the list. Anywhere else it hands code 11 to
// pb_amount, which treats the current detail line as emptied.
void pb_remov() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  if (!b) return;
  w->pws_flags1 |= pws1_stay;
  if (!b->pmt[pb_LD] || w->cur_prompt != b->pmt[pb_LD]) {
    w->pmt_ctl.exit_code = 11;
    pb_amount();
    return;
  }
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!screen || !b->row_count) return;
  pb_remove_row(b, screen, b->current_row ? b->current_row : 1);
  pb_put(b->pmt[pb_GT], std::to_string(b->grand_total));
  if (b->current_row == 0 && b->row_count) b->current_row = 1;
  // A row can't stand lower in the window than its own number, or the top line would fall before
  // row 1.
  if (b->display_line > b->current_row) b->display_line = b->current_row;
  pb_fill_list_window(w, b, 0);
  pb_show_row_detail(w, b);
  // With the last row gone, the cursor is still in the list, so pb_toggle takes it back out.
  if (!b->row_count) {
    pb_toggle();
    b->current_row = 0;
    return;
  }
  pb_mark_window_line(b, b->display_line);
}

// Sorts the rows by their vendors' sort text. current_row is a position, so afterwards the detail
// view shows whichever row has landed there.
void pb_resort() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  if (!b) return;
  pb_put(b->pmt[pb_mode], "Resorting...");
  if (b->pmt[pb_mode]) prompt(op_paint_value, b->pmt[pb_mode]);
  // Edits are stored before sorting, so they travel with their own row.
  pb_save_row_detail(w, b);
  if (memory_module *screen = fld_slot_mmd(0, 0)) {
    const auto db = static_cast<int16_t>(w->db_number);
    std::vector<std::string> keys;
    for (int32_t r = 1; r <= fld_text_count(screen, pb_row::invoice_date); ++r) {
      const int64_t v = fld_dint(screen, pb_row::vendor, static_cast<int16_t>(r));
      // A vendor without a sort text still sorts (before the others).
      keys.push_back(v ? " " + vendor_text(db, v, 3) : "");
    }
    // The keys are read once beforehand; the sort then moves the rows in the record through
    // pb_swap_rows.
    pb_sort_rows(keys, [screen](int32_t r, int32_t s) { pb_swap_rows(screen, r, s); });
  }
  pb_fill_list_window(w, b, 0);
  pb_show_row_detail(w, b);
  pb_mark_window_line(b, b->display_line);
  w->pws_flags1 |= pws1_stay;
  pb_put(b->pmt[pb_mode], "");
  if (b->pmt[pb_mode]) prompt(op_paint_value, b->pmt[pb_mode]);
}
