// Serial numbers, lots and locations of an invoice line: the "pi serial" sub-screen where the
// user types or scans the numbers (single ones, or ranges "A TO B") and chooses their kind, the
// line split into one line of quantity 1 per number, and the auxiliary record found or made for
// a number when the invoice is filed.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "common/texts.h"
#include "purchinv.h"
#include "record/index_key.h"

namespace {

// The sub-screen's prompts, by number.
constexpr uint16_t sp_cost = 3, sp_numbers = 4, sp_serial = 5, sp_lot = 6, sp_location = 7;
// chosen() recognises the button that is set by the word BLACK in its text, so these two texts
// must keep differing in that word.
constexpr char radio_on[] = "{{b=radio_black}}", radio_off[] = "{{b=radio_clear}}";

constexpr uint16_t ev_esc = 6, ev_cleared = 11, ev_opened = 12;
constexpr uint32_t serial_access = 0x400000, serial_class = 8, serial_item = 11;
constexpr uint32_t right_enter = 1, right_create = 2;
// Quantities carry four implied decimals, so dividing by this leaves whole pieces: 2.5 is held as
// 25000 and gives 2.
constexpr int64_t one = 10000;
// Limits in characters: the expanded list with one separator counted per number, one typed entry,
// the end of a range, and the number part of an index key.
constexpr size_t list_room = 1999, entry_room = 49, last_room = 39, number_room = 20;

// Frees a record or index when its owner goes out of scope, so the early returns and `continue`s
// below need no release of their own.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

std::string trimmed(const std::string &t) {
  const size_t a = t.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t z = t.find_last_not_of(" \t");
  return t.substr(a, z - a + 1);
}

std::string cut(std::string t, size_t n) {
  if (t.size() > n) t.resize(n);
  return t;
}

// The number as the auxiliary index keeps it: upper case, without blanks, 20 characters.
std::string key_text(const std::string &number) {
  // Blanks inside the number go too, so "ab 12" and "AB12" are the same number. Numbers that agree
  // in their first 20 characters after this also count as the same.
  std::string k;
  for (char c : number)
    if (c != ' ') k += static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return cut(k, number_room);
}

// The auxiliary record keyed (number, item); item 0 takes the first of the number under any
// item. -> its address, 0 when none.
int64_t aux_by_key(int16_t db, memory_module *index, const std::string &number, int64_t item,
                   bool any_item) {
  const std::string k = key_text(number);
  if (!index || k.empty()) return 0;
  // The key is the number in 20 bytes, padded with zeros, then the item in 8 bytes, low byte
  // first. With any_item the item part stays zero. After ixbest the buffer is read back as the key
  // that was found, which need not be the one asked for.
  uint8_t element[ix_element_max + 16] = {};
  std::memcpy(element, k.data(), k.size());
  if (!any_item) put_i64le(element + number_room, item);
  const int64_t dma = ixbest(db, index, element);
  if (!dma || std::memcmp(element, k.data(), k.size()) != 0) return 0;
  // The rest of the number part must be empty, otherwise a search for "AB1" would accept the
  // record of "AB12".
  for (size_t i = k.size(); i < number_room; ++i)
    if (element[i]) return 0;
  if (!any_item && get_i64le(element + number_room) != item) return 0;
  return dma;
}

// Null when the database has no auxiliary file; aux_by_key then reports nothing found. The caller
// owns the index and frees it.
memory_module *aux_index(int16_t db) {
  const uint16_t file = dadfil(db, get_aux_table);
  return file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr;
}

bool all_digits(const std::string &t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether first comes after last: numbers made of digits only by their value, others as texts
// sort.
bool after(const std::string &first, const std::string &last) {
  // Leading zeros are dropped, then the longer number is the larger and equal lengths compare as
  // text. No conversion to an integer takes place, so long numbers can't overflow. "0010" against
  // "9" becomes "10" against "9" and comes after it by length.
  if (all_digits(first) && all_digits(last)) {
    const size_t a = first.find_first_not_of('0'), b = last.find_first_not_of('0');
    const std::string x = a == std::string::npos ? "" : first.substr(a);
    const std::string y = b == std::string::npos ? "" : last.substr(b);
    return x.size() != y.size() ? x.size() > y.size() : x > y;
  }
  return str_compare(first.c_str(), last.c_str()) > 0;
}

// The numbers of the typed list: entries separated by line breaks and commas, "A TO B" ranges
// stepped from A to B.
std::vector<std::string> numbers_of(const std::string &typed) {
  std::vector<std::string> out;
  size_t size = 0;
  const auto add = [&](const std::string &n) {
    // False means the number was empty or the list is full. For a single entry take() passes that
    // on and the reading ends there, so "A1,,A2" yields A1 alone.
    if (n.empty() || size + n.size() + 1 > list_room) return false;
    out.push_back(n);
    size += n.size() + 1;
    return true;
  };
  std::string entry;
  const auto take = [&] {
    std::string e = cut(entry, entry_room);
    entry.clear();
    std::string upper = e;
    for (char &c : upper) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
    // The search runs on an upper-case copy of the same length, so "a1 to a5" is a range as well
    // and the position found also fits the text as typed. The blanks around TO are required.
    const size_t to = upper.find(" TO ");
    if (to == std::string::npos) return add(trimmed(e));
    const std::string first = trimmed(e.substr(0, to));
    const std::string last = cut(trimmed(e.substr(to + 4)), last_room);
    // A refused range adds nothing but still answers true, so the entries after it are read.
    if (first.empty() || last.empty() || after(first, last)) {
      msg_show(msg_refusal, "Range error");
      return true;
    }
    char n[64] = {};
    str_copy(first.c_str(), n, last_room);
    while (add(n)) {
      // Digits also stop by value, because the end may be written with another width: "8 TO 010"
      // gives 8, 9 and 10, and "10" never equals "010" as a key. Other ranges end at a matching
      // key, when the number can't be stepped or grows too long, or when the list is full.
      if (key_text(n) == key_text(last) || (all_digits(n) && !after(last, n))) break;
      if (acc_next_number(n, sizeof n - 1) != 0 || std::strlen(n) > last_room) break;
    }
    return true;
  };
  for (char c : typed) {
    // The casts matter: where char is signed, 0xFF and 0xFE would otherwise compare as negative
    // values and never match.
    if (c == ',' || static_cast<unsigned char>(c) == 0xFF ||
        static_cast<unsigned char>(c) == 0xFE || c == '\n' || c == '\r') {
      if (!take()) return out;
    } else {
      entry += c;
    }
  }
  // The last entry has no separator behind it.
  take();
  return out;
}

// A new element after line `after` in prompt p's text and 64-bit lists, holding text and v;
// lists that end before the line get only what is not empty.
void insert_element(uint16_t p, int after, const std::string &text, int64_t v) {
  const auto at = static_cast<int16_t>(after);
  if (fld_text_count(nullptr, static_cast<int16_t>(p)) > after)
    fld_ins_text_after(nullptr, static_cast<int16_t>(p), at, text.c_str());
  else if (!text.empty())
    pi_put(p, text, after + 1);
  if (fld_dint_count(nullptr, static_cast<int16_t>(p)) > after)
    fld_ins_dint_after(nullptr, static_cast<int16_t>(p), at, low_word(v), high_word(v));
  else if (v)
    pi_put_link(p, v, after + 1);
}

// The invoice's lines: the most that any line prompt holds.
int invoice_lines(const pi_block *b) {
  // Relies on the screen numbering its line prompts in one unbroken run, from "QO" to the fifth
  // prompt after "AC". Without a "QO" prompt the answer is 0.
  int most = 0;
  const uint16_t first = b->pmt[pl_QO], last = static_cast<uint16_t>(b->pmt[pl_AC] + 5);
  for (uint16_t p = first; first && p <= last; ++p)
    most = std::max({most, pi_lines(p), fld_dint_count(nullptr, static_cast<int16_t>(p))});
  return most;
}

bool chosen(uint16_t p) {
  return str_find(pi_text(p).c_str(), "BLACK") > 0;
}

}  // namespace

int64_t pi_find_or_create_aux(int64_t item, const char *number, uint16_t kind, int16_t db) {
  // The create right is asked for first, so without it a record that already exists isn't returned
  // either.
  if (!number || !up_has_right(serial_class, serial_item, right_create)) return 0;
  const std::string n = trimmed(number);
  if (n.empty()) return 0;
  module_ptr index(aux_index(db));
  const uint16_t file = dadfil(db, get_aux_table);
  for (const bool any_item : {false, true}) {
    const int64_t dma = aux_by_key(db, index.get(), n, item, any_item);
    if (!dma) continue;
    module_ptr r(rcredf(db, low_word(dma), high_word(dma), file));
    if (!r) continue;
    // The first record that can be read decides. If it is of another kind the answer is 0, and no
    // second record is made for the same number.
    return (static_cast<uint16_t>(fld_dint(r.get(), -2, 2)) & kind) ? dma : 0;
  }
  memory_module *r = file ? rcalc(db, file) : nullptr;
  if (!r) return 0;
  // When kind has several bits, serial goes before lot and lot before location.
  const char *lead = (kind & get_aux_serial) ? "S/N: " : (kind & get_aux_lot) ? "Lot: " : "Loc: ";
  fld_put(r, 1, 1, n.c_str());
  fld_put(r, 2, 1, (lead + n).c_str());
  fld_put_dint(r, 2, 0, low_word(item), high_word(item));
  fld_put_dint(r, -2, 2, kind, 0);
  return rcwrtd(db, r);
}

int32_t pi_serial() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  if (!w || !b) return 0;
  if (!up_has_access(serial_access) || !up_has_right(serial_class, serial_item, right_enter))
    return 0;
  const uint16_t ev = w->pmt_ctl.exit_code;
  // Leaving the prompt by one of these events must not open the sub-screen.
  if (ev == ev_esc || ev == ev_cleared || ev == ev_opened) return 0;
  const uint16_t in = b->pmt[pl_IN];
  const int line = w->cur_line ? w->cur_line.load() : 1;
  const int64_t item = pi_link(in, line);
  if (!in || !item) return 0;

  prompt(2, in);
  // The line is kept because the sub-screen reads its cost from there and pi_serial_take starts
  // from it. The results are emptied before the screen opens, so unless the sub-screen is filed
  // the kind stays 0 and the invoice line is left alone.
  b->serial_line = static_cast<uint16_t>(line);
  b->serial_list[0] = 0;
  b->serial_cost[0] = 0;
  b->serial_kind = 0;
  unhelp();
  screen(0x81, 0, 0, "pi serial");
  return pi_serial_take(w);
}

int32_t pi_serial_take(PWS *w) {
  pi_block *b = pi_block_of(w);
  if (!w || !b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t in = b->pmt[pl_IN];
  const int line = b->serial_line ? b->serial_line : 1;
  const int64_t item = pi_link(in, line);
  const int64_t received = pi_quantity(pi_text(b->pmt[pl_QR], line)) / one;
  w->cur_line = static_cast<uint16_t>(line);
  const uint16_t kind = b->serial_kind;
  // Cleared at once, so the same result can't be applied a second time.
  b->serial_kind = 0;
  const std::vector<std::string> numbers = numbers_of(cut(b->serial_list, 799));
  b->serial_list[0] = 0;
  if (!in || !item || !kind || numbers.empty()) {
    w->pws_flags1 &= ~pws1_stay;
    return 0;
  }

  // Read before the first number overwrites the line: the text of each new line is built from the
  // line as it was before the split.
  const std::string description = cut(pi_text(b->pmt[pl_DS], line), 139);
  const std::string item_text = pi_text(in, line);
  const std::string cost = b->serial_cost;
  // The three prompts after "IN" hold the link to the auxiliary record: serial, lot, location in
  // that order.
  const int companion = kind == get_aux_serial ? 1 : kind == get_aux_lot ? 2 : 3;
  const char *label = kind == get_aux_serial ? ", S/N: "
                      : kind == get_aux_lot  ? ", Lot: "
                                             : ", Loc: ";
  module_ptr index(aux_index(db));
  const uint16_t aux_file = dadfil(db, get_aux_table);

  // The numbers the invoice's item lines hold already (after the first '.' of their "IN").
  const auto on_invoice = [&](const std::string &n) {
    // Lines written earlier in the loop below are seen here too, so a number typed twice, such as
    // "A1,a1", is taken once.
    for (int l = 1, last = pi_lines(in); l <= last; ++l) {
      if (!pi_link(in, l)) continue;
      const std::string t = pi_text(in, l);
      const size_t dot = t.find('.');
      if (dot != std::string::npos && key_text(t.substr(dot + 1)) == key_text(n)) return true;
    }
    return false;
  };

  int64_t taken = 0;
  int at = line;
  for (const std::string &n : numbers) {
    const int64_t found = aux_by_key(db, index.get(), n, item, false);
    if (found) {
      module_ptr a(rcredf(db, low_word(found), high_word(found), aux_file));
      if (a && static_cast<int32_t>(fld_dint(a.get(), -6, 4)) > 0) {
        msg_show(msg_plain, ("Serial Number " + n + " already has a quantity").c_str());
        continue;
      }
    }
    if (on_invoice(n)) continue;
    // Numbers beyond the received quantity are dropped: with 2 received, the third raises taken to
    // 3, which is set back to 2 before the loop ends. Numbers skipped above don't use up the
    // quantity.
    if (++taken > received) {
      taken = received;
      break;
    }
    const std::string text = item_text + "." + n;
    const std::string shown = cut(description + label + n, 199);
    // The first number reuses the original line. It must be finished, amount included, before
    // others are added, because they copy their quantities, cost and amount from it.
    if (taken == 1) {
      pi_put(b->pmt[pl_QR], "1", line);
      pi_put(b->pmt[pl_QO], "1", line);
      pi_put(in, text, line);
      // The link is 0 when the item has no record of this number yet.
      pi_put_link(static_cast<uint16_t>(in + companion), found, line);
      pi_put(b->pmt[pl_DS], shown, line);
      pi_put(b->pmt[pl_UP], cost, line);
      pi_put(b->pmt[pl_AM], "", line);
      // pi_compute_line works on the line at cur_line.
      w->cur_line = static_cast<uint16_t>(line);
      pi_compute_line(w);
      continue;
    }
    if (invoice_lines(b) >= pi_max_lines || at >= pi_max_lines) {
      msg_show(msg_note, "Invoice can't have more than 500 lines");
      // This number was counted but gets no line.
      taken -= 1;
      break;
    }
    // A new line behind the one before: every line prompt gets an element, so the lines after
    // it keep their values together.
    const uint16_t first = b->pmt[pl_QO], last = static_cast<uint16_t>(b->pmt[pl_AC] + 5);
    for (uint16_t p = first; first && p <= last; ++p) {
      std::string t;
      int64_t v = 0;
      if (p == b->pmt[pl_QO] || p == b->pmt[pl_QR] || p == b->pmt[pl_UP] || p == b->pmt[pl_AM] ||
          p == b->pmt[pl_AC])
        t = pi_text(p, line);
      if (p == in) {
        t = text;
        v = item;
      } else if (p == in + companion) {
        v = found;
      } else if (p == b->pmt[pl_DS]) {
        t = shown;
      } else if (p >= b->pmt[pl_AC] && p < b->pmt[pl_AC] + 5) {
        v = pi_link(p, line);
      }
      insert_element(p, at, t, v);
    }
    // Moving on to the line just added keeps the lines in the order the numbers were typed.
    ++at;
    w->cur_line = static_cast<uint16_t>(at);
  }
  if (taken < received && kind == get_aux_serial) {
    const std::string t = "You entered only " + std::to_string(taken) + " Serial/Lot/Loc Number" +
                          (taken == 1 ? "" : "s");
    msg_show(msg_refusal, t.c_str());
  }
  // A lot or location usually covers several pieces, but its line was set to quantity 1 like a
  // serial's, so the user has to enter the real quantities.
  if (kind != get_aux_serial)
    msg_show(0, "Carefully check invoice quantities before you continue.");
  pi_totals(w, db);
  w->pws_flags1 &= ~pws1_stay;
  return 0;
}

int32_t pi_serial_ini() {
  pi_ini();
  PWS *w = pws_preamble();
  if (!w) return 0;
  // Serial is only the default; a choice already on the screen stays.
  if (!chosen(sp_serial) && !chosen(sp_lot) && !chosen(sp_location)) {
    pi_put(sp_serial, radio_on);
    pi_put(sp_lot, radio_off);
    pi_put(sp_location, radio_off);
  }
  PWS *caller = w->parent_pws;
  const pi_block *cb = pi_block_of(caller);
  if (cb && caller->screen_data) {
    // Read from the caller's screen data, because pi_text would look at the sub-screen that is
    // running now. The text is cut at the first 0xFF, which separates lines.
    const char *t = fld_text(caller->screen_data, static_cast<int16_t>(cb->pmt[pl_UP]),
                             static_cast<int16_t>(cb->serial_line ? cb->serial_line : 1));
    pi_put(sp_cost, std::string(t, std::strcspn(t, "\xFF")));
  }
  return 0;
}

int32_t pi_se_lt_lc() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  uint16_t clicked = w->click_prompt;
  // A click can arrive with 1000 added to the prompt number: 1006 means prompt 6. If the click
  // names none of the three buttons, the current prompt is used instead.
  if (clicked > 999) clicked = static_cast<uint16_t>(clicked - 1000);
  if (clicked < sp_serial || clicked > sp_location) clicked = w->cur_prompt;
  if (clicked < sp_serial || clicked > sp_location) return 0;
  for (uint16_t p = sp_serial; p <= sp_location; ++p) {
    pi_put(p, p == clicked ? radio_on : radio_off);
    prompt(4, p);
  }
  return 0;
}

int32_t pi_serial_bar_code() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  // The sub-screen reads no settings of its own: the invoice under it knows the scan character.
  const pi_block *cb = pi_block_of(w->parent_pws);
  const char lead = cb ? cb->kept.scan_char : '^';
  if (!lead || w->input_buf[0] != lead) return 0;
  // Drops the lead-in character. The length is taken before the move, so the closing zero moves
  // along: for "^A1" three bytes move, "A1" and its end.
  std::memmove(w->input_buf, w->input_buf + 1, std::strlen(w->input_buf));
  pi_put(w->cur_prompt, w->input_buf, w->cur_line ? w->cur_line.load() : 1);
  return 0;
}

int32_t pi_serial_file() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const uint16_t kind = chosen(sp_serial)     ? get_aux_serial
                        : chosen(sp_lot)      ? get_aux_lot
                        : chosen(sp_location) ? get_aux_location
                                              : 0;
  if (!kind) {
    msg_show(msg_refusal, "You must set Serial, Lot or Location.");
    // Keeps the user on the sub-screen until a kind is chosen.
    w->pws_flags1 |= pws1_stay;
    return 0;
  }
  if (pi_block *cb = pi_block_of(w->parent_pws)) {
    const char *list = fld_text(nullptr, sp_numbers, 0);
    str_copy_lines(list, cb->serial_list, sizeof cb->serial_list - 1);
    str_copy(pi_text(sp_cost).c_str(), cb->serial_cost, sizeof cb->serial_cost - 1);
    // A kind other than 0 is what tells pi_serial_take that there is something to apply.
    cb->serial_kind = kind;
  }
  unhelp();
  w->pws_flags1 |= pws1_end_screen;
  return 0;
}

int32_t pi_serial_quit() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  fld_put(nullptr, sp_numbers, 0, "");
  // With kind 0 the invoice takes nothing over, whatever was typed.
  if (pi_block *cb = pi_block_of(w->parent_pws)) cb->serial_kind = 0;
  unhelp();
  w->pws_flags1 |= pws1_end_screen;
  return 0;
}
