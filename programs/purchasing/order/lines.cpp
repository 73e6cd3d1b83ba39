// The purchase order's lines: the prompt values of the running screen, the item of a line with
// its description, cost and account, and the quantities and costs that keep a line's open
// quantity, its extended cost and the order total right.
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "programs/common/job_block.h"
#include "programs/common/money.h"
#include "purchord.h"

namespace {

// Events of the current step (pmt_ctl.exit_code).
constexpr uint16_t ev_up = 3, ev_back = 5, ev_esc = 6, ev_cleared = 11, ev_keys = 14;
constexpr int64_t one = 10000;     // a quantity of 1.0000
constexpr int64_t unit = 1000000;  // extended cost = quantity x unit cost / unit

// Item flags as the item handler works with them: item -2, with item -50 shifted up 15.
constexpr uint32_t item_cost_typed = 0x2000;
constexpr uint32_t item_description_typed = 0x40000;

// Record buffers are released through sb_free_module, not delete; holding them in module_ptr
// covers the early returns as well.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// An address of zero or below stands for no record and gives null. With a file number the record
// is read through rcredf, with 0 through rcred, which takes the address alone.
module_ptr read(int16_t db, int64_t dma, uint16_t file) {
  if (dma <= 0) return nullptr;
  return module_ptr(file ? rcredf(db, low_word(dma), high_word(dma), file)
                         : rcred(db, low_word(dma), high_word(dma)));
}

// The field's text can run on past a 0xFF byte, so it is cut there; a field without text gives an
// empty string.
std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return t ? std::string(t, std::strcspn(t, "\xFF")) : std::string();
}

std::atomic_ref<int64_t> ui_flags() {
  return std::atomic_ref<int64_t>(globals_block()->shared_result);
}

// One run of a handler: the work space, its block and the current database.
struct run {
  PWS *w;
  po_block *b;
  int16_t db;
  uint16_t pmt(po_label l) const { return b->pmt[l]; }
  int line() const { return w->cur_line ? w->cur_line.load() : 1; }
  std::string text(po_label l) const { return po_text(pmt(l), line()); }
  void put(po_label l, const std::string &t) const { po_put(pmt(l), t, line()); }
  uint16_t event() const { return w->pmt_ctl.exit_code; }
  // A label without a prompt has number 0; without the first test it would match a cur_prompt of
  // 0.
  bool at(po_label l) const { return pmt(l) && w->cur_prompt == pmt(l); }
  // Later calls of at(), line(), text() and put() follow the new position, so code that still
  // means the old line must pass its number itself.
  void cursor(po_label l, int n) const {
    if (!pmt(l)) return;
    w->cur_prompt = pmt(l);
    w->cur_line = static_cast<uint16_t>(n);
    w->pws_flags1 |= pws1_stay;
  }
};

std::optional<run> begin() {
  PWS *w = pws_preamble();
  po_block *b = po_block_of(w);
  if (!w || !b) return std::nullopt;
  return run{w, b, static_cast<int16_t>(w->db_number)};
}

// The width may be at most 200, the room of t less its terminator.
std::string account_text(const RelGL &gl, int width) {
  char t[201] = {};
  dspaccount(&gl, t, width);
  return t;
}

// "XC" of line n from its quantity (an empty or zero one counting 1.0000) and unit cost.
void extend_line(const run &r, int n) {
  // An empty quantity at a unit cost of 125000 (12.5000) gives 10000 x 125000 / 1000000 = 1250,
  // that is 12.50. If the product does not fit, the line's old "XC" stays.
  int64_t q = po_quantity(po_text(r.pmt(ol_QO), n));
  if (!q) q = one;
  int64_t xc = 0;
  if (po_extended(q, po_amount(po_text(r.pmt(ol_UC), n)), &xc))
    po_put(r.pmt(ol_XC), std::to_string(xc), n);
}

}  // namespace

std::string po_text(uint16_t p, int line) {
  if (!p) return "";
  const char *t = fld_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line));
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return t ? std::string(t, n) : std::string();
}

void po_put(uint16_t p, const std::string &text, int line) {
  if (p) fld_put(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), text.c_str());
}

int64_t po_link(uint16_t p, int line) {
  return p ? fld_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line)) : 0;
}

void po_put_link(uint16_t p, int64_t v, int line) {
  if (p)
    fld_put_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), low_word(v),
                 high_word(v));
}

int32_t po_lines(uint16_t p) {
  return p ? fld_text_count(nullptr, static_cast<int16_t>(p)) : 0;
}

// The work is done on a copy because trimming changes the text in place. A blank text is answered
// here and does not reach the number conversion.
int64_t po_amount(const std::string &t) {
  char buf[40] = {};
  str_copy(t.c_str(), buf, sizeof buf - 1);
  str_trim(buf);
  if (!buf[0]) return 0;
  return sb_text_to_int64(buf);
}

// str_to_scaled rewrites the buffer in place, "2.5" becoming "25000", so no more than 40
// characters are copied and the rest is left for the digits it adds. Text it refuses counts as 0,
// the same as an empty one.
int64_t po_quantity(const std::string &t) {
  char buf[48] = {};
  str_copy(t.c_str(), buf, 40);
  str_trim(buf);
  if (!buf[0] || !str_to_scaled(buf, 4, sizeof buf - 1)) return 0;
  return sb_text_to_int64(buf);
}

// 25000 becomes "2.5000" and then "2.5"; 60000 becomes "6.0000", then "6." and at last "6". Zeros
// are stripped only behind a point, since a whole number would lose its value with them.
std::string po_quantity_text(int64_t v) {
  char buf[48] = {};
  str_copy(std::to_string(v).c_str(), buf, 40);
  str_insert_point(buf, 4, sizeof buf - 1);
  std::string t = buf;
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  return t;
}

// Without the account prompt itself nothing is written, not even the links. Zero links are written
// too, so that none of an earlier account's centers or job stays behind on the line.
void po_put_account(const uint16_t prompts[6], const RelGL &gl, const char *text, int line) {
  if (!prompts[0]) return;
  po_put(prompts[0], text, line);
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (int k = 0; k < 6; ++k) po_put_link(prompts[k], links[k], line);
}

// The order of the members must match the links array in po_put_account, or centers and job change
// places on the way back. A missing link prompt reads as 0.
RelGL po_account_at(const uint16_t prompts[6], int line) {
  RelGL gl{};
  int64_t *l[6] = {&gl.gl_account, &gl.center1, &gl.center2, &gl.center3, &gl.center4, &gl.gl_job};
  for (int k = 0; k < 6; ++k) *l[k] = po_link(prompts[k], line);
  return gl;
}

// A quantity of 2.5 (25000) at a cost of 4.0000 (40000) gives 25000 x 40000 / 1000000 = 1000, that
// is 10.00. On failure *out keeps what the caller put there.
bool po_extended(int64_t quantity, int64_t unit_cost, int64_t *out) {
  const std::optional<int64_t> v = money_mul_div(quantity, unit_cost, unit);
  if (!v) return false;
  *out = *v;
  return true;
}

void po_total(PWS *w) {
  po_block *b = po_block_of(w);
  if (!b) return;
  const uint16_t xc = b->pmt[ol_XC];
  int64_t sum = 0;
  for (int n = 1, last = po_lines(xc); n <= last; ++n) {
    const std::string t = po_text(xc, n);
    // Only lines that hold an amount count; an empty or marked element is no line.
    if (t.empty() || static_cast<unsigned char>(t[0]) >= 0x80) continue;
    // An addition that has no result leaves the sum as it stood before this line.
    sum = money_add(sum, po_amount(t)).value_or(sum);
  }
  po_put(b->pmt[ol_GT], std::to_string(sum));
}

// Looks up the item of the current line, fills description, cost and account from it and then
// moves the cursor. The result is 0 on every path; a refused lookup shows in inventory_error.
int32_t po_inventory() {
  auto r = begin();
  if (!r) return 0;
  po_block *b = r->b;
  PWS *w = r->w;
  const int n = r->line();
  const uint16_t *in = b->links.in;
  if (!in[0]) return 0;
  // Cleared ahead of the event test, so that leaving the prompt by one of these events also drops
  // an old refusal.
  b->inventory_error = 0;
  const uint16_t ev = r->event();
  if (ev == ev_up || ev == ev_back || ev == ev_esc || ev == ev_keys) return 0;

  // Emptied before the lookup, because the code after it fills in the item's values only where
  // these are still empty.
  r->put(ol_DS, "");
  r->put(ol_UC, "");
  int64_t links[4] = {po_link(in[0], n), 0, 0, 0};
  getinv(0x8002800, &links[0], &links[1], &links[2], &links[3], nullptr);
  for (int k = 0; k < 4; ++k) po_put_link(in[k], links[k], n);
  // Read straight after getinv, since the flag lives in a shared word that later calls may change.
  const bool failed = (ui_flags().load() & get_ui_failed) != 0;
  module_ptr item = failed ? nullptr : read(r->db, links[0], dadfil(r->db, get_item_table));
  if (!item) {
    // No item: a line of free text goes on to its description; a name that finds none stays.
    const std::string typed = po_text(in[0], n);
    // The refusal is noted only for a name that was typed; a blank item is an ordinary free-text
    // line.
    if (!typed.empty()) b->inventory_error = 1;
    w->pws_flags1 |= pws1_stay;
    if (typed.empty()) r->cursor(ol_DS, n);
    return 0;
  }
  int64_t aux_account = 0;
  // The first serial, lot or location record with an account of its own wins, and the loop stops
  // there.
  for (int k = 1; k <= 3 && !aux_account; ++k)
    if (module_ptr a = read(r->db, links[k], dadfil(r->db, get_aux_table)))
      aux_account = fld_dint(a.get(), 3, 1);
  // Bit 8 of item -50 ends up as 8 << 15 = 0x40000, the value of item_description_typed.
  const uint32_t flags = static_cast<uint32_t>(fld_dint(item.get(), -2, 2)) |
                         static_cast<uint32_t>(fld_dint(item.get(), get_item_type, 4)) << 15;
  if (r->text(ol_DS).empty()) r->put(ol_DS, element(item.get(), 2, 1));
  if (r->text(ol_UC).empty()) {
    // The factor has four decimals: 20000 turns a cost of 50000 into 100000. A zero factor, or a
    // product that does not fit, leaves the cost as read.
    int64_t cost = fld_dint(item.get(), get_item_cost, 8);
    if (const int64_t factor = fld_dint(item.get(), get_item_divisor, 4))
      cost = money_mul_div(cost, factor, one).value_or(cost);
    r->put(ol_UC, std::to_string(cost));
    // An item on a line without a quantity costs nothing yet.
    int64_t xc = 0;
    // Unlike extend_line, an empty quantity counts as zero here, not as one. If the cost cannot be
    // extended, xc stays 0 and "0" is shown.
    po_extended(po_quantity(r->text(ol_QO)), cost, &xc);
    r->put(ol_XC, std::to_string(xc));
  }
  // An account already linked to the line is kept. Otherwise the item's own is used, with the
  // serial, lot or location account taking the place of its first center.
  if (!po_link(b->links.ac[0], n)) {
    RelGL gl{};
    gl.gl_account = fld_dint(item.get(), 1, 1);
    gl.center1 = aux_account ? aux_account : fld_dint(item.get(), 1, 2);
    gl.gl_job = job_current_of_chain(w);
    const std::string text = account_text(gl, 50);
    po_put_account(b->links.ac, gl, text.c_str(), n);
  }
  po_total(w);

  // Where the cursor goes: to what the line still needs.
  if (po_amount(r->text(ol_UC)) == 0 || (flags & item_cost_typed)) {
    r->cursor(ol_UC, n);
  } else if (r->text(ol_DS).empty() || (flags & item_description_typed)) {
    r->cursor(ol_DS, n);
  } else if (po_link(b->links.ac[0], n)) {
    // The line has cost, description and account, so entry goes on at the quantity of the next
    // line.
    r->cursor(ol_QO, n + 1);
  } else {
    r->cursor(ol_AC, n);
    // A line left without an account takes the one above it as a proposal. The current job
    // replaces that line's job, unless there is no current job.
    if (n > 1) {
      RelGL gl = po_account_at(b->links.ac, n - 1);
      if (const int64_t job = job_current_of_chain(w)) gl.gl_job = job;
      const std::string text = account_text(gl, 50);
      po_put_account(b->links.ac, gl, text.c_str(), n);
    }
  }
  return 0;
}

int32_t po_quantity_handler() {
  auto r = begin();
  if (!r) return 0;
  po_block *b = r->b;
  PWS *w = r->w;
  const int n = r->line();
  if (w->pws_flags1 & pws1_value_changed) po_did_it_change();
  // With the line cleared its cost and extended cost go as well; po_total at the end then leaves
  // the line out.
  if (r->event() == ev_cleared) {
    r->put(ol_UC, "");
    r->put(ol_XC, "");
  }
  if (r->at(ol_DS) && !r->text(ol_DS).empty()) {
    // Moving to "UC" here also makes the at(ol_UC) test further down hold, so the line is extended
    // in the same call.
    if (r->text(ol_UC).empty()) r->cursor(ol_UC, n);
    if (r->text(ol_AC).empty())
      po_put_account(b->links.ac, b->line_account, b->line_account_text, n);
  }
  if (r->at(ol_QO)) {
    if (n > po_max_lines) {
      msg_show(msg_note, "Order can't have more than 500 lines");
      // The current line moves first, so the clearing below names line n itself; put() would empty
      // the line before it.
      w->cur_line = static_cast<uint16_t>(n - 1);
      po_put(r->pmt(ol_QO), "", n);
      return 0;
    }
    // The open quantity moves by what the order quantity moved: a partly received line keeps
    // its received part.
    const int64_t now = po_quantity(r->text(ol_QO));
    // entry_value is a fixed array that may be filled to its end without a terminator, hence
    // strnlen. Raising 10 to 12 moves the quantity by 20000, so an open 4 (40000) becomes 60000,
    // shown as "6".
    const int64_t before =
        po_quantity(std::string(w->entry_value, strnlen(w->entry_value, sizeof w->entry_value)));
    const std::optional<int64_t> moved = money_sub(now, before);
    const std::optional<int64_t> due =
        moved ? money_add(po_quantity(r->text(ol_ND)), *moved) : std::nullopt;
    if (due) r->put(ol_ND, po_quantity_text(*due));
  }
  if (r->at(ol_QO) || r->at(ol_UC)) {
    extend_line(*r, n);
  } else if (r->at(ol_XC)) {
    // The unit cost is worked back from a typed extended cost: 1000 (10.00) for 2.5 gives 1000 x
    // 1000000 / 25000 = 40000, or 4.0000. Counting a zero quantity as one also keeps the divisor
    // from being zero.
    int64_t q = po_quantity(r->text(ol_QO));
    if (!q) q = one;
    if (const std::optional<int64_t> uc = money_mul_div(po_amount(r->text(ol_XC)), unit, q))
      r->put(ol_UC, std::to_string(*uc));
  }
  po_total(w);
  return 0;
}
