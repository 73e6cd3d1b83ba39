// The purchase order's header handlers: the order number (which finds a filed order), the date,
// the vendor with what it brings to a new order and the ship-to name with its choices, the
// terms, the header and line accounts, and the switch into change mode when a shown order is
// altered.
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "common/texts.h"
#include "purchord.h"

namespace {

// Events of the current step (pmt_ctl.exit_code).
constexpr uint16_t ev_up = 3, ev_exit = 13, ev_keys = 14;

// G/L account types (item -20).
constexpr uint32_t type_payable = 0x100, type_cash = 0x400;

// The name index that ship-to choices are checked against: the names' IDs.
constexpr int16_t name_id_index = 1;
// A longer ID cannot be in the index, so po_name_by_id turns it away, which also keeps the key
// within its buffer.
constexpr size_t name_key_width = 12;

constexpr char line_break = static_cast<char>(text_sep_line);

// Lets records read in this code be freed on each way out of a handler. The order's own record in
// doc_rec is a plain pointer and is freed by hand.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// A zero or negative link gives null, so an unset link can be passed in unchecked and the result
// tested once. Without a file number the record is read by its link alone.
module_ptr read(int16_t db, int64_t dma, uint16_t file = 0) {
  if (dma <= 0) return nullptr;
  return module_ptr(file ? rcredf(db, low_word(dma), high_word(dma), file)
                         : rcred(db, low_word(dma), high_word(dma)));
}

std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return t ? std::string(t, std::strcspn(t, "\xFF")) : std::string();
}

// The shared word carries the outcome of the last lookup, so handlers load it straight after the
// lookup and before other calls can change it.
std::atomic_ref<int64_t> ui_flags() {
  return std::atomic_ref<int64_t>(globals_block()->shared_result);
}

// Strips spaces at both ends but not inside: "  A 1 " becomes "A 1". Text of nothing but spaces
// becomes empty.
std::string trimmed(const std::string &t) {
  const size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

std::string cut(std::string t, size_t n) {
  if (t.size() > n) t.resize(n);
  return t;
}

// What a handler needs about the current step, gathered once by begin().
struct run {
  PWS *w;
  po_block *b;
  int16_t db;
  uint16_t pmt(po_label l) const { return b->pmt[l]; }
  int line() const { return w->cur_line ? w->cur_line.load() : 1; }
  uint16_t event() const { return w->pmt_ctl.exit_code; }
  // The first test keeps a label the screen does not have, numbered 0, from matching a current
  // prompt of 0.
  bool at(po_label l) const { return pmt(l) && w->cur_prompt == pmt(l); }
  void refuse() const { w->pws_flags1 |= pws1_stay; }
};

std::optional<run> begin() {
  PWS *w = pws_preamble();
  po_block *b = po_block_of(w);
  if (!w || !b) return std::nullopt;
  return run{w, b, static_cast<int16_t>(w->db_number)};
}

// The vendor summary of a name record: its first name line, first address line, city, state
// and ZIP code.
std::string vendor_summary(memory_module *name) {
  return element(name, 2, 1) + ", " + element(name, 4, 1) + ", " + element(name, 5, 0) + " " +
         element(name, 6, 0) + " " + element(name, 7, 0);
}

// A ship-to choice: the name's ID, and its first name line in braces.
std::string choice_of(memory_module *name) {
  return element(name, 1, 1) + "; - {" + element(name, 2, 1) + "}";
}

// The screen's own ship-to choices, each checked once against the names: a line that names one
// gets the name's first line beside it.
void build_screen_choices(const run &r) {
  po_block *b = r.b;
  // Marked as built before the work starts, so a screen without choices is not looked through
  // again for each vendor.
  b->ship_list_built = 1;
  b->ship_list[0] = 0;
  const uint16_t st = r.pmt(ol_ST);
  const char *d = r.w->screen_rec && st ? fld_text(r.w->screen_rec, scr_field::default_value,
                                                   static_cast<int16_t>(st))
                                        : nullptr;
  std::string list;
  const std::string all = d ? std::string(d, std::strcspn(d, "\xFF")) : "";
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find(line_break, at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    // The ID is the text before the first semicolon, less one trailing space, or the whole line
    // without a semicolon. "DOCK1 ; rear" gives DOCK1 and, when a name has that ID, becomes
    // "DOCK1; - {" with the name's first line and "}". A line whose ID is unknown is kept as it
    // stands, and one without an ID is dropped.
    std::string id = line.substr(0, line.find(';'));
    if (!id.empty() && id.back() == ' ') id.pop_back();
    if (id.empty()) continue;
    if (module_ptr name = read(r.db, po_name_by_id(r.db, id)))
      line = id + "; - {" + element(name.get(), 2, 1) + "}";
    // Whole lines are kept or left out, never cut. The sum counts the line break, and the limit
    // leaves room for the ending zero.
    if (list.size() + line.size() + 1 > po_ship_list_room - 1) break;
    list += line + line_break;
  }
  str_copy(list.c_str(), b->ship_list, po_ship_list_room - 1);
}

// Keeps the account, its text and the prompts in step. The stored text may be longer than the 39
// characters shown.
void put_header(const run &r, const RelGL &gl, const char *text) {
  r.b->header_account = gl;
  str_copy(text, r.b->header_account_text, sizeof r.b->header_account_text - 1);
  po_put_account(r.b->links.ta, gl, cut(text, 39).c_str());
}

}  // namespace

std::string po_vendor_summary(memory_module *name) {
  return vendor_summary(name);
}

// Finds a name by its exact ID and gives 0 when there is none. Spaces are dropped and letters
// raised before the search, so "ab 12" looks for "AB12".
int64_t po_name_by_id(int16_t db, const std::string &id) {
  std::string key;
  for (char c : id)
    if (c != ' ') key += static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  if (key.empty() || key.size() > name_key_width) return 0;
  const uint16_t file = dadfil(db, get_name_table);
  module_ptr h(file ? idx_open(db, static_cast<int16_t>(file), name_id_index) : nullptr);
  if (!h) return 0;
  uint8_t found[64] = {};
  std::memcpy(found, key.data(), key.size());
  // The search takes the key in found and leaves the key it met there, which may merely be a near
  // one, so it is compared afterwards.
  const int64_t dma = ixbest(db, h.get(), found);
  if (!dma || std::memcmp(found, key.data(), key.size()) != 0) return 0;
  // A match on the first characters is not enough: for "AB12" the next byte must be 0, or "AB123"
  // would be accepted. A key of the full 12 characters has no such byte to test.
  if (key.size() < name_key_width && found[key.size()] != 0) return 0;
  return dma;
}

// Sets the choices offered at the ship-to prompt: the screen's own first, then the vendor's.
// from_name allows a vendor's single ship-to to be filled in directly.
void po_build_ship_to_list(PWS *w, int16_t db, int64_t name_dma, bool from_name) {
  po_block *b = po_block_of(w);
  if (!b) return;
  const run r{w, b, db};
  const uint16_t st = r.pmt(ol_ST);
  if (!st) return;
  // The screen's choices must be saved before the first list is stored, since the last step here
  // writes over the very field they are read from. Later calls start from the saved copy, so one
  // vendor's choices do not carry over to the next.
  if (!b->ship_list_built) build_screen_choices(r);
  std::string list = b->ship_list;
  const bool screen_choices = !list.empty();
  module_ptr name = read(db, name_dma, dadfil(db, get_name_table));
  module_ptr vendor =
      name ? read(db, fld_dint(name.get(), 2, 1), dadfil(db, get_vendor_table)) : nullptr;
  if (vendor && fld_dint(vendor.get(), 4, 1)) {
    // A list is worth offering when the vendor has a second ship-to or the screen has choices of
    // its own. Otherwise the single ship-to goes straight into the prompt.
    if (fld_dint(vendor.get(), 4, 2) || screen_choices) {
      for (int16_t e = 1; e <= fld_dint_count(vendor.get(), 4); ++e) {
        const int64_t at = fld_dint(vendor.get(), 4, e);
        module_ptr to = at ? read(db, at) : nullptr;
        if (!to) break;
        const std::string entry = choice_of(to.get()) + line_break;
        // A break is put before both texts so that just a whole line counts as a duplicate.
        // Without it, an entry for "B1" would be found inside one for "AB1".
        if ((line_break + list).find(line_break + entry) != std::string::npos) continue;
        if (list.size() + entry.size() > 3999) break;
        list += entry;
      }
    } else if (from_name) {
      const int64_t at = fld_dint(vendor.get(), 4, 1);
      if (module_ptr to = read(db, at)) {
        po_put(st, element(to.get(), 1, 1));
        po_put_link(st, at);
      }
    }
  }
  // The last break goes, as it would stand for one more, empty choice.
  if (!list.empty() && list.back() == line_break) list.pop_back();
  if (w->screen_rec)
    fld_put(w->screen_rec, scr_field::default_value, static_cast<int16_t>(st), list.c_str());
}

// An empty or unknown number, or that of the order already shown, changes nothing, so a new number
// can be typed for a new order.
int32_t po_order() {
  auto r = begin();
  if (!r) return 0;
  po_block *b = r->b;
  const std::string typed = trimmed(po_text(r->w->cur_prompt, r->line()));
  if (typed.empty()) return 0;
  const int64_t dma = po_find_number(r->db, typed.c_str(), 0);
  if (!dma || dma == b->doc_dma) return 0;
  // F3 and F4 go on from the order typed.
  po_set_browse_key(b, r->db, typed, dma);
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  b->doc_dma = dma;
  // The order found is loaded for viewing. po_did_it_change switches to change mode once something
  // in it is altered.
  b->edit_mode = 0;
  r->w->pws_flags1 &= ~pws1_value_changed;
  po_load_order(r->w, r->db);
  return 0;
}

int32_t po_date() {
  auto r = begin();
  if (!r) return 0;
  char text[100] = {};
  str_copy(po_text(r->w->cur_prompt, 1).c_str(), text, 99);
  if (acc_check_date(text)) {
    // A date that passes the check becomes the default date text. It is checked in a copy, and the
    // prompt is not written from here.
    str_copy(text, r->b->default_date_text, 9);
    acc_entry_note(text);
  }
  return 0;
}

// Handles both the vendor and the ship-to prompt. A ship-to may be any kind of name and just has
// its link stored, while a vendor also brings its address, ship-to choices and, on a new order,
// its terms and accounts.
int32_t po_name() {
  auto r = begin();
  if (!r) return 0;
  po_block *b = r->b;
  const bool ship_to = r->at(ol_ST);
  // A ship-to name says nothing about the vendor: only the vendor's prompt clears its error.
  if (!ship_to) b->no_vendor = 0;
  const uint16_t p = ship_to ? r->pmt(ol_ST) : r->pmt(ol_NM);
  const int64_t found = getnam(0x2000, ship_to ? get_kind_any : get_kind_vendor);
  const int64_t flags = ui_flags().load();
  if (ship_to) {
    // Stored even when nothing was found, so the link of an earlier name does not stay beside new
    // text.
    po_put_link(p, found);
    return 0;
  }
  module_ptr name = found && !(flags & get_ui_wrong_kind)
                        ? read(r->db, found, dadfil(r->db, get_name_table))
                        : nullptr;
  if (name) {
    r->w->pws_flags1 &= ~pws1_stay;
    po_put(r->pmt(ol_address), cut(vendor_summary(name.get()), 99));
    po_build_ship_to_list(r->w, r->db, found, true);
    // A filed order keeps its own terms, ship-to and accounts. The vendor's defaults are read only
    // when no order record is loaded.
    module_ptr vendor =
        b->doc_rec ? nullptr
                   : read(r->db, fld_dint(name.get(), 2, 1), dadfil(r->db, get_vendor_table));
    if (vendor) {
      std::string code = element(vendor.get(), 5, 0);
      // The terms text comes first, and the terms number is turned into a code only when that text
      // is empty.
      if (code.empty())
        if (const auto n = static_cast<int32_t>(fld_dint(vendor.get(), -12, 4))) {
          char t[101] = {};
          acc_terms_code(n, t, 100);
          code = t;
        }
      // A vendor without terms of its own keeps the order's.
      if (!trimmed(code).empty()) {
        char terms[101] = {};
        acc_terms(0, code.c_str(), &b->terms_block, terms, 100);
        str_upper(terms);
        po_put(r->pmt(ol_TR), terms);
        b->third_account = (b->terms_block.flags & po_terms_third) ? 1 : 0;
      }

      const uint16_t st = r->pmt(ol_ST);
      const int64_t to = fld_dint(vendor.get(), 4, 1);
      if (module_ptr ship = read(r->db, to)) {
        po_put(st, element(ship.get(), 1, 1));
        po_put_link(st, to);
      } else if (r->w->pws_flags1 & pws1_value_changed) {
        po_put(st, "");
        po_put_link(st, 0);
      }
      if (fld_dint(vendor.get(), 3, 1)) {
        RelGL gl{};
        // Elements 1 to 6 of the vendor's field 3 follow this order: account, four centers, job.
        // Together they become the default account for the order's lines.
        int64_t *l[6] = {&gl.gl_account, &gl.center1, &gl.center2,
                         &gl.center3,    &gl.center4, &gl.gl_job};
        for (int k = 0; k < 6; ++k) *l[k] = fld_dint(vendor.get(), 3, static_cast<int16_t>(k + 1));
        b->line_account = gl;
        dspaccount(&gl, b->line_account_text, sizeof b->line_account_text);
      }
      po_put(r->pmt(ol_SV), element(vendor.get(), 12, 0));
      // terms_block has to be up to date here, as the third-account terms decide which account
      // heads the order. The payables account is put back only when another one is in place.
      if (b->third_account)
        put_header(*r, b->alt_account, b->alt_account_text);
      else if (b->header_account.gl_account != b->ap_account.gl_account)
        put_header(*r, b->ap_account, b->ap_account_text);
    }
  } else {
    const uint16_t ev = r->event();
    const std::string typed = trimmed(po_text(p));
    // Leaving by these two events is let through without a message, even though the name is not a
    // vendor. no_vendor is still set below.
    if (ev == ev_up || ev == ev_keys) {
      r->w->pws_flags1 &= ~pws1_stay;
    } else if (!typed.empty() && typed[0] != '*') {
      msg_box_at(msg_framed | msg_caution, "?Name must be a vendor", 0, 0, "", "");
      r->refuse();
    }
    b->no_vendor = 1;
  }
  // Without a valid vendor the link is written as 0, so the text on screen is never tied to a
  // vendor chosen before.
  po_put_link(p, name ? found : 0);
  return 0;
}

int32_t po_terms() {
  auto r = begin();
  if (!r) return 0;
  po_block *b = r->b;
  char terms[101] = {};
  acc_terms(0, po_text(r->pmt(ol_TR)).c_str(), &b->terms_block, terms, 100);
  str_upper(terms);
  po_put(r->pmt(ol_TR), terms);
  b->third_account = (b->terms_block.flags & po_terms_third) ? 1 : 0;
  const bool third = b->terms_block.flags & po_terms_third;
  const bool cash = b->terms_block.flags & po_terms_cash;
  // The third-account flag is tested before the cash flag, so terms with both flags take the
  // alternate account. The text on the next line is chosen in the same order and must stay matched
  // to it.
  const RelGL &gl = third ? b->alt_account : cash ? b->cash_account : b->ap_account;
  const char *text = third ? b->alt_account_text : cash ? b->cash_account_text : b->ap_account_text;
  po_put_account(b->links.ta, gl, cut(text, 39).c_str());
  return 0;
}

// Checks the account typed at a header or line prompt, keeps it as the default for its kind, and
// stores its links. A refused account leaves the links untouched and holds the user at the prompt.
int32_t po_account() {
  auto r = begin();
  if (!r) return 0;
  po_block *b = r->b;
  PWS *w = r->w;
  const uint16_t p = w->cur_prompt;
  const int n = r->line();
  const bool header = r->at(ol_TA);
  if (r->event() == ev_exit && w->pmt_ctl.end_key == '*') {
    // A list is asked for: the prompt is taken again as a list lookup.
    w->pmt_ctl.exit_code = 1;
    // The star that ended the entry is added to the text, so "40" is looked up as "40*".
    const std::string typed = cut(po_text(p, n) + "*", 2049);
    po_put(p, typed, n);
  }
  b->account_error = 0;
  // An empty prompt is accepted without a lookup when it is left by event 2 or higher.
  if (po_text(p, n).empty() && r->event() >= 2) return 0;
  RelGL gl{};
  const int64_t found = getgl(header ? 0 : 0x2000, &gl);
  // A line account is looked up without the lookup's failure mark: a text that names no account
  // is refused here, so that it never becomes the default of the lines after it.
  bool refused = (ui_flags().load() & get_ui_failed) != 0 || (!found && !po_text(p, n).empty());
  if (!refused && r->at(ol_AC) && gl.gl_account) {
    b->line_account = gl;
    dspaccount(&gl, b->line_account_text, sizeof b->line_account_text);
  }
  // A header account has to suit the terms: any account for third-account terms, a cash account
  // for cash terms, a payables account otherwise. One that passes the cash or payables test is
  // remembered for its kind, and po_terms puts it back when such terms are chosen.
  if (!refused && header && gl.gl_account) {
    module_ptr account = read(r->db, gl.gl_account, dadfil(r->db, get_gl_table));
    const uint32_t type = account ? static_cast<uint32_t>(fld_dint(account.get(), -20, 4)) : 0;
    const uint32_t terms = b->terms_block.flags;
    if (!account) {
      refused = true;
    } else if (terms & po_terms_third) {
      // The third account's terms take any account.
    } else if (terms & po_terms_cash) {
      if (!(type & type_cash)) {
        msg_show(msg_account | msg_note, "Account type must be CASH");
        refused = true;
      } else {
        b->cash_account = gl;
        dspaccount(&gl, b->cash_account_text, sizeof b->cash_account_text);
      }
    } else if (!(type & type_payable)) {
      msg_show(msg_account | msg_note, "Account type must be ACCOUNTS PAYABLE");
      refused = true;
    } else {
      b->ap_account = gl;
      dspaccount(&gl, b->ap_account_text, sizeof b->ap_account_text);
    }
  }
  if (refused) {
    b->account_error = 1;
    b->account_error_prompt = p;
    r->refuse();
    return 0;
  }
  // The header and the line account have their link prompts listed in links. Any other account
  // prompt is taken to be followed directly by its five further link prompts, p + 1 to p + 5.
  const uint16_t *prompts = header ? b->links.ta : r->at(ol_AC) ? b->links.ac : nullptr;
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (int k = 0; k < 6; ++k)
    po_put_link(prompts ? prompts[k] : static_cast<uint16_t>(p + k), links[k], n);
  return 0;
}

// Runs when a value is altered. For an order shown for viewing, it saves the user's entry, loads
// the order again in change mode and puts the entry back on top.
int32_t po_did_it_change() {
  auto r = begin();
  if (!r) return 0;
  po_block *b = r->b;
  PWS *w = r->w;
  const uint16_t key = w->pmt_ctl.end_key;
  if (key >= 312 && key <= 314) return 0;
  // Set for new orders too. The rest is needed only for a filed order that is not yet in change
  // mode.
  b->changed = 1;
  if (!b->doc_rec || b->edit_mode) return 0;
  const uint16_t p = w->cur_prompt;
  const int n = r->line();
  const std::string whole = p ? cut(fld_text(nullptr, static_cast<int16_t>(p), 0), 9999) : "";
  // The links that belong to the prompt, which showing the order again writes over.
  const uint16_t *companions = r->at(ol_TA)   ? b->links.ta
                               : r->at(ol_AC) ? b->links.ac
                               : r->at(ol_IN) ? b->links.in
                                              : nullptr;
  // Two links go with an item and six with an account. Any other prompt keeps just its own link,
  // which prompt_of finds by falling back to p.
  const int count = r->at(ol_IN) ? 2 : companions ? 6 : 1;
  const int at_line = r->at(ol_TA) ? 1 : n;
  int64_t kept[6] = {};
  const auto prompt_of = [&](int k) { return companions ? companions[k] : p; };
  for (int k = 0; k < count; ++k) kept[k] = po_link(prompt_of(k), at_line);

  // edit_mode is both the request and the answer: it is set before the load and read again below
  // to see whether change mode was granted.
  b->edit_mode = 1;
  sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  po_load_order(w, r->db);
  if (p) {
    fld_put(nullptr, static_cast<int16_t>(p), 0, whole.c_str());
    for (int k = 0; k < count; ++k) po_put_link(prompt_of(k), kept[k], at_line);
  }
  if (!b->edit_mode) {
    // Change mode was refused: the order shows as it is filed.
    if (b->doc_rec) sb_free_module(b->doc_rec);
    // Loading once more also wipes out the entry put back above, so the screen does not show a
    // change that cannot be filed.
    b->doc_rec = nullptr;
    po_load_order(w, r->db);
  }
  // The loads may have moved the current prompt and line, so the user is returned to where the
  // change was made.
  w->cur_prompt = p;
  w->cur_line = static_cast<uint16_t>(n);
  return 0;
}
