// The purchase order's filed orders: one shown on the screen (to look at, or locked to change),
// stepping and listing them by number, matching them against the search criteria, the search
// library's match handler, and deleting the order shown.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/menu.h"
#include "common/rt/search.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "programs/common/browse.h"
#include "programs/common/order_record.h"
#include "purchord.h"

namespace {

constexpr uint32_t po_class = 2, po_item = 26, right_change = 4, right_delete = 8,
                   right_delete_any = 16;
// Tested against item -20 of the G/L account record to tell a cash account.
constexpr uint32_t type_cash = 0x400;
// The same step event as ev_keys in lines.cpp, on which the item lookup does nothing.
constexpr uint16_t event_keys_handed_on = 14;
constexpr size_t caption_cut = 40;

// The prompts whose values the order matcher compares itself (by the screen's numbering);
// the search library answers for any other.
constexpr uint8_t matched_prompts[] = {9,  10, 11, 13, 14, 15, 20, 21, 22,
                                       23, 24, 26, 29, 30, 31, 35, 36, 38};

// For buffers read without a lock. A buffer that may carry one goes through free_module instead,
// which calls rcdmp.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// A record buffer let go, and with it the lock it carries.
void free_module(memory_module *&m) {
  // The pointer is set to null, so letting the same buffer go twice does no harm.
  if (m) rcdmp(m);
  m = nullptr;
}

// File 0, the default, reads by address alone; addresses of zero or below give null without a
// read.
module_ptr read(int16_t db, int64_t dma, uint16_t file = 0) {
  if (dma <= 0) return nullptr;
  return module_ptr(file ? rcredf(db, low_word(dma), high_word(dma), file)
                         : rcred(db, low_word(dma), high_word(dma)));
}

std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return t ? std::string(t, std::strcspn(t, "\xFF")) : std::string();
}

std::string date8(uint16_t day) {
  char t[16] = {};
  str_from_date8(day, t, sizeof t - 1);
  return t;
}

// Counts bytes, not characters.
std::string cut(std::string t, size_t n) {
  if (t.size() > n) t.resize(n);
  return t;
}

// A quantity text at four decimals, zero or empty counting as one.
int64_t quantity_or_one(const std::string &t) {
  const int64_t q = po_quantity(t);
  return q ? q : 10000;
}

// The order's amount: its lines' quantities at their unit costs, in hundredths.
int64_t order_amount(memory_module *r) {
  // Follows the rules po_load_order uses for "XC", so the amount in the browse list agrees with
  // the order on screen: a line without a unit cost adds nothing, and neither does one whose
  // product does not fit.
  int64_t sum = 0;
  for (int32_t n = 1, lines = po_line_count(r); n <= lines; ++n) {
    const auto e = static_cast<int16_t>(n);
    const std::string uc = element(r, po_fld_unit_cost, e);
    int64_t x = 0;
    if (!uc.empty() &&
        po_extended(quantity_or_one(element(r, po_fld_ordered, e)), po_amount(uc), &x))
      sum += x;
  }
  return sum;
}

// For these key types the criterion holds a record address, so links are compared directly and no
// record has to be read.
bool is_link_kind(const srch_state *s) {
  return s->key_type == srch_type_link || s->key_type == srch_type_link2;
}

// val_text points into t and is good only during this call; callers pass temporaries, so nothing
// may read it afterwards.
int16_t compare_text(srch_state *s, const std::string &t) {
  s->val_text = t.c_str();
  return srch_step(s, srch_text);
}

// Accounts: by address, or each one's G/L record by number and name. Any that holds does.
int16_t compare_accounts(int16_t db, srch_state *s, const std::vector<int64_t> &links) {
  // Zero links are skipped, so an order or line without an account cannot match through an empty
  // one. An empty list fails.
  for (int64_t gl : links) {
    if (!gl) continue;
    if (is_link_kind(s)) {
      s->val_link = gl;
      if (srch_step(s, srch_link) == srch_matches) return srch_matches;
      continue;
    }
    module_ptr g = read(db, gl);
    if (compare_text(s, element(g.get(), 1, 1)) == srch_matches) return srch_matches;
    if (compare_text(s, element(g.get(), 2, 1)) == srch_matches) return srch_matches;
  }
  return srch_fails;
}

// Each line's text of a field in turn: the first that holds decides.
int16_t compare_lines(memory_module *r, srch_state *s, int16_t field, bool amounts,
                      uint16_t val_mode) {
  for (int32_t n = 1, lines = po_line_count(r); n <= lines; ++n) {
    const std::string t = element(r, field, static_cast<int16_t>(n));
    int16_t a;
    if (amounts) {
      // Quantities (a nonzero val_mode) go to the search at four decimals, costs at two. The
      // division truncates: a unit cost of 123456 (12.3456) is compared as 1234, or 12.34.
      s->val_mode = val_mode;
      if (val_mode) {
        s->val_amount = po_quantity(t);
      } else {
        s->val_amount = po_amount(t) / 100;  // unit costs keep four decimals
      }
      a = srch_step(s, srch_amount);
    } else {
      a = compare_text(s, t);
    }
    if (a == srch_matches) return a;
  }
  return srch_fails;
}

// Tests one criterion, p being its prompt number on the screen. The cases must stay the same set
// as matched_prompts: a number in one but not the other would be entered by one rule and matched
// by another.
int16_t compare(int16_t db, srch_state *s, uint8_t p, memory_module *r) {
  switch (p) {
    case 9:
      return compare_text(s, element(r, po_fld_number, 1));
    case 10:
      // Link 0 of the number field is the vendor's name record; link 0 of the terms field, used
      // for prompt 13, is the ship-to name.
      return browse_compare_name(db, s, fld_dint(r, po_fld_number, 0));
    case 11:
      s->val_num = static_cast<int32_t>(fld_dint(r, po_item_date, 2));
      return srch_step(s, srch_number);
    case 13:
      return browse_compare_name(db, s, fld_dint(r, po_fld_terms, 0));
    case 14:
      return compare_text(s, element(r, po_fld_oo, 1));
    case 15:
      return compare_text(s, element(r, po_fld_ob, 1));
    case 20:
      return compare_text(s, element(r, po_fld_terms, 1));
    case 21:
      return compare_text(s, element(r, po_fld_ship_via, 1));
    case 22: {
      const int64_t first = fld_dint(r, po_fld_unit_cost, 0),
                    second = fld_dint(r, po_fld_unit_cost, 2);
      const char *key = s->key_ptr ? s->key_ptr : "";
      // A text key that starts with a point asks for the center alone, so the account link is left
      // out of the comparison. A null key counts as empty and compares both.
      if (!is_link_kind(s) && key[0] == '.') return compare_accounts(db, s, {second});
      return compare_accounts(db, s, {first, second});
    }
    case 23:
      s->val_flags = static_cast<uint16_t>(fld_dint(r, po_item_flags, 2));
      return srch_step(s, srch_flags);
    case 24:
      return compare_text(s, element(r, po_fld_cycle_code, 1));
    case 26:
      return compare_text(s, element(r, po_fld_co, 1));
    case 29:
      return compare_lines(r, s, po_fld_ordered, true, 16);
    case 30:
      return compare_lines(r, s, po_fld_due, true, 16);
    case 31:
      // The item and its serial, lot and location links sit in four different fields; a match in
      // one of them is enough.
      for (int16_t f : {po_fld_ordered, po_fld_fr, po_fld_co, po_fld_ob})
        if (srch_match_links(db, s, r, f, 1) == srch_matches) return srch_matches;
      return srch_fails;
    case 35:
      return compare_lines(r, s, po_fld_description, false, 0);
    case 36:
      return compare_lines(r, s, po_fld_unit_cost, true, 0);
    case 38: {
      std::vector<int64_t> links;
      for (int32_t n = 1, lines = po_line_count(r); n <= lines; ++n)
        links.push_back(fld_dint(r, po_fld_description, static_cast<int16_t>(2 * n - 1)));
      return compare_accounts(db, s, links);
    }
    default:
      return static_cast<int16_t>(srch_pick(s, srch_pick_prompt, p, nullptr, 0));
  }
}

// The order's key in the number index: blanks dropped, upper case, cut to the index's width.
void number_key(const std::string &number, uint8_t *key, int32_t width) {
  // "po 12a" becomes "PO12A". No terminator or padding is written, so the caller must zero the
  // buffer beforehand, and width must not exceed it.
  int32_t k = 0;
  for (char c : number)
    if (c != ' ' && k < width)
      key[k++] = static_cast<uint8_t>(str_upper_char(static_cast<unsigned char>(c)));
}

void put_accounts_of_lines(po_block *b, memory_module *r) {
  for (int32_t n = 1, lines = po_line_count(r); n <= lines; ++n) {
    RelGL gl = po_line(r, n).account;
    if (!gl.gl_account) continue;
    // The chain: each center only while the one before it is set.
    if (!gl.center1) gl.center2 = 0;
    // The order of these tests matters, since each clearing feeds the next: with center1 at 0,
    // center2 is cleared, then center3, then center4.
    if (!gl.center2) gl.center3 = 0;
    if (!gl.center3) gl.center4 = 0;
    char text[201] = {};
    dspaccount(&gl, text, 200);
    po_put_account(b->links.ac, gl, text, n);
  }
}

// Shows the order's own account and also makes it the kept account of its kind. It relies on
// third_account being set from this order's terms, so it must run after acc_terms in
// po_load_order.
void put_header_account(po_block *b, int16_t db, memory_module *r) {
  RelGL gl{};
  gl.gl_account = fld_dint(r, po_fld_unit_cost, 0);
  if (!gl.gl_account) return;
  int64_t *centers[4] = {&gl.center1, &gl.center2, &gl.center3, &gl.center4};
  for (int k = 0; k < 4; ++k) {
    *centers[k] = fld_dint(r, po_fld_unit_cost, static_cast<int16_t>(2 + k));
    // The chain ends at the first empty center; those after it keep the zero they started with.
    if (!*centers[k]) break;
  }
  gl.gl_job = fld_dint(r, po_fld_unit_cost, 6);
  module_ptr account = read(db, gl.gl_account, dadfil(db, get_gl_table));
  // An account record that cannot be read gives type 0, and the account is then kept as the
  // payables one.
  const uint32_t type = account ? static_cast<uint32_t>(fld_dint(account.get(), -20, 4)) : 0;
  char text[41] = {};
  dspaccount(&gl, text, 40);
  RelGL *kept = &b->ap_account;
  char *kept_text = b->ap_account_text;
  // The third account's terms go before the account's type: with them even a cash account is kept
  // in alt_account.
  if (b->third_account) {
    kept = &b->alt_account;
    kept_text = b->alt_account_text;
  } else if (type & type_cash) {
    kept = &b->cash_account;
    kept_text = b->cash_account_text;
  }
  *kept = gl;
  str_copy(text, kept_text, 39);
  b->header_account = gl;
  str_copy(text, b->header_account_text, sizeof b->header_account_text - 1);
  po_put_account(b->links.ta, gl, text);
}

}  // namespace

// Reads the order at doc_dma, locked when edit_mode is set, clears the screen and fills it again.
// It gives 1, or a site routine's own answer, when the order is shown. The 0 exits come before the
// screen is cleared, so a refusal leaves the old screen standing.
int64_t po_load_order(PWS *w, int16_t db) {
  po_block *b = po_block_of(w);
  if (!b || !b->doc_dma) return 0;
  if (acc_site_is("ASHCOMBE")) {
    // A site routine that shows the order itself answers nonzero; an empty one answers 0 and
    // the order is shown as at any site.
    int32_t shown = 0;
    if (sb_call_export_result("sitecode", "display_ashcombe", "", &shown) == sb_ok && shown)
      return shown;
  }
  const uint16_t file = po_file(db);
  const uint32_t lo = low_word(b->doc_dma), hi = high_word(b->doc_dma);
  if (b->edit_mode) {
    // The flag is up only around the rights check and comes down again before the message below.
    w->pws_flags1 |= pws1_quiet;
    const bool may = up_has_right(po_class, po_item, right_change) != 0;
    w->pws_flags1 &= ~pws1_quiet;
    if (!may) {
      msg_show(msg_plain, "You have insufficient privileges to edit this record.");
      b->changed = b->edit_mode = 0;
      return 0;
    }
    // Let go before the lock is asked for, because TestLock puts its own buffer into doc_rec and
    // the old one would be lost together with its lock.
    free_module(b->doc_rec);
    if (TestLock(db, lo, hi, 3, nullptr, 0, &b->doc_rec) == 1) {
      free_module(b->doc_rec);
      // The order's address is kept, so it can still be loaded for viewing after a refused lock.
      b->changed = b->edit_mode = 0;
      return 0;
    }
    // The lock goes with the buffer, to be let go with it: a hold without a buffer that carries
    // it gives way to a copy read under the lock.
    if (!b->doc_rec || !(b->doc_rec->flags & mmd_flag_locked_copy)) {
      // The copy is read first; the old buffer and the hold go after it. Ending the hold earlier
      // would give another user time to change the record before it is read.
      memory_module *locked = rcredlf(db, lo, hi, file);
      free_module(b->doc_rec);
      b->doc_rec = locked;
      rcdunlok(db, lo, hi);
    }
    // With the record gone, edit_mode and doc_dma must go too, or later handlers would work on an
    // order that has no buffer.
    if (!b->doc_rec) {
      b->changed = b->edit_mode = 0;
      b->doc_dma = 0;
      return 0;
    }
  } else {
    free_module(b->doc_rec);
    b->doc_rec = rcredf(db, lo, hi, file);
    if (!b->doc_rec) {
      b->doc_dma = 0;
      return 0;
    }
  }
  memory_module *r = b->doc_rec;

  w->pws_doc_word = 0;
  // rcclr below empties the whole screen, so the heading, date, time and message are copied out
  // first and put back after it.
  const std::string heading = cut(po_text(b->pmt[ol_bang]), 99),
                    day = cut(po_text(b->pmt[ol_date_display]), 199),
                    now = cut(po_text(b->pmt[ol_time]), 99),
                    message = cut(po_text(b->pmt[ol_message]), 99);
  rcclr(nullptr);
  po_put(b->pmt[ol_message], message);
  po_put(b->pmt[ol_date_display], day);
  po_put(b->pmt[ol_time], now);
  po_put(b->pmt[ol_page], std::to_string(acc_goto_page(0)));
  unhelp();
  w->pws_flags3 |= pws3_recheck;
  po_put(b->pmt[ol_bang], heading);

  for (int i = 0; i < b->column_count; ++i)
    if (b->column_prompt[i] && b->column_field[i]) {
      // Element 0 moves a field with all of its lines in one copy. The loops further down rely on
      // this when they read "UC" and "QO" line by line from the screen.
      const char *t = fld_text(r, static_cast<int16_t>(b->column_field[i]), 0);
      if (t && t[0]) fld_put(nullptr, static_cast<int16_t>(b->column_prompt[i]), 0, t);
    }
  po_put(b->pmt[ol_DT], date8(static_cast<uint16_t>(fld_dint(r, po_item_date, 2))));

  // The vendor, its default line account and its ship-to names.
  const int64_t vendor = fld_dint(r, po_fld_number, 0);
  module_ptr name = read(db, vendor, dadfil(db, get_name_table));
  if (name) {
    po_put(b->pmt[ol_NM], element(name.get(), 1, 1));
    po_put(b->pmt[ol_address], cut(po_vendor_summary(name.get()), 199));
    po_put_link(b->pmt[ol_NM], vendor);
    module_ptr v = read(db, fld_dint(name.get(), 2, 1), dadfil(db, get_vendor_table));
    // Only a vendor with an account of its own changes the default for new lines; otherwise the
    // default in force stays. po_quantity_handler gives it to a line whose account is still empty.
    if (v && fld_dint(v.get(), 3, 1)) {
      RelGL gl{};
      int64_t *l[6] = {&gl.gl_account, &gl.center1, &gl.center2,
                       &gl.center3,    &gl.center4, &gl.gl_job};
      for (int k = 0; k < 6; ++k) *l[k] = fld_dint(v.get(), 3, static_cast<int16_t>(k + 1));
      b->line_account = gl;
      dspaccount(&gl, b->line_account_text, sizeof b->line_account_text);
    }
    // Passing false keeps the list from putting a vendor's single ship-to name into "ST"; the
    // order's own ship-to is shown next.
    po_build_ship_to_list(w, db, vendor, false);
    b->no_vendor = 0;
  } else {
    b->no_vendor = 1;
  }
  const int64_t ship_to = fld_dint(r, po_fld_terms, 0);
  if (module_ptr st = read(db, ship_to)) {
    po_put(b->pmt[ol_ST], element(st.get(), 1, 1));
    po_put_link(b->pmt[ol_ST], ship_to);
  }
  po_put(b->pmt[ol_SD], date8(static_cast<uint16_t>(fld_dint(r, po_item_ship_date, 2))));
  // A date of 0 is not shown, so the prompt stays empty.
  for (const auto &[label, item] :
       {std::pair{ol_CD, po_item_cd_date}, std::pair{ol_LI, po_item_last_invoiced}})
    if (const auto d = static_cast<uint16_t>(fld_dint(r, item, 2))) po_put(b->pmt[label], date8(d));

  // Terms text copied from the order goes first, and the terms number is turned into a code only
  // without it. This has to come before acc_terms, which reads the prompt.
  if (po_text(b->pmt[ol_TR]).empty())
    if (const auto n = static_cast<int32_t>(fld_dint(r, po_item_terms_number, 4))) {
      char terms[101] = {};
      acc_terms_code(n, terms, 100);
      po_put(b->pmt[ol_TR], terms);
    }
  // The terms block is built again for this order; its third-account flag decides below where
  // put_header_account keeps the account.
  acc_terms(0, po_text(b->pmt[ol_TR]).c_str(), &b->terms_block, nullptr, 0);
  b->third_account = (b->terms_block.flags & po_terms_third) ? 1 : 0;
  if (const auto flags = static_cast<uint32_t>(fld_dint(r, po_item_flags, 2))) {
    char letters[40] = {};
    acc_bits_to_flags(flags, letters, sizeof letters - 1);
    po_put(b->pmt[ol_FL], letters);
  }
  b->kept.memo_dma = fld_dint(r, po_fld_user1, 0);

  // The items with their serial, lot and location numbers.
  const uint16_t item_file = dadfil(db, get_item_table), aux_file = dadfil(db, get_aux_table);
  for (int32_t n = 1, lines = po_line_count(r); n <= lines; ++n) {
    const po_line_links l = po_line(r, n);
    // A line whose item cannot be read gets neither item text nor links, but its other columns
    // stay as copied.
    module_ptr it = read(db, l.item, item_file);
    if (!it) continue;
    std::string text = element(it.get(), 1, 1);
    bool readable = true;
    for (int a = 0; a < 3; ++a) {
      // An empty link adds nothing to the text, not even a point. Item "A" with a lot "L7" and no
      // serial reads "A.L7", so the links, not the text, tell which number it is.
      if (!l.aux[a]) continue;
      module_ptr x = read(db, l.aux[a], aux_file);
      if (!x) {
        readable = false;
        continue;
      }
      text += "." + element(x.get(), 1, 1);
      po_put_link(b->links.in[1 + a], l.aux[a], n);
    }
    // If one of the numbers cannot be read, the item text is left empty so that it does not name
    // the wrong stock; the links are still written.
    po_put(b->links.in[0], readable ? cut(text, 199) : std::string(), n);
    po_put_link(b->links.in[0], l.item, n);
  }
  put_accounts_of_lines(b, r);
  put_header_account(b, db, r);

  for (int32_t n = 1, lines = po_line_count(r); n <= lines; ++n) {
    // The extended cost is worked out again from the columns now on screen. Three at 2.5000 gives
    // 30000 x 25000 / 1000000 = 750, that is 7.50. po_total adds up these results and so has to
    // follow the loop.
    const std::string uc = po_text(b->pmt[ol_UC], n);
    int64_t x = 0;
    if (!uc.empty() && po_extended(quantity_or_one(po_text(b->pmt[ol_QO], n)), po_amount(uc), &x))
      po_put(b->pmt[ol_XC], std::to_string(x), n);
  }
  po_total(w);

  po_put(b->pmt[ol_mode], b->edit_mode ? "Change:" : "Select:");
  const std::string number = po_text(b->pmt[ol_PO]);
  str_copy(number.c_str(), w->last_doc_key, 99);
  str_copy(number.c_str(), w->last_doc_key2, 99);
  w->last_doc_flag = number.empty() ? 0 : 1;
  // The text is cut to 40 characters before the closing bracket is added, so the bracket is there
  // even after a long address.
  std::string caption =
      cut(cut("Purch Ord (" + number + ", " + po_text(b->pmt[ol_address]), 199), caption_cut) + ")";
  if (!(w->pws_flags2 & pws2_no_start_repaint)) scrndspl(7);
  menu_set_caption(caption.c_str());
  return 1;
}

void po_set_browse_key(po_block *b, int16_t db, const std::string &number, int64_t dma) {
  std::memset(b->key_buffer, 0, sizeof b->key_buffer);
  module_ptr index(po_open_index(db, po_ix_number));
  const auto n = index ? static_cast<int32_t>(index_sig(index.get())) : 0;
  // The key takes n bytes and the record address 8 more, so both must fit into key_buffer. If they
  // do not, or the index cannot be opened, the buffer stays zeroed and there is no browse
  // position.
  if (n < 1 || n + 8 > po_key_room) return;
  number_key(number, b->key_buffer, n);
  browse_set_key_dma(b->key_buffer, n, dma);
}

uint16_t po_match_order(PWS *w, int16_t db, int32_t mode) {
  po_block *b = po_block_of(w);
  if (!b) return 0;
  srch_state *s = &b->search;
  if (mode != 0) {
    const uint16_t p = w->cur_prompt;
    // These prompts are compared by this program, so the answer 0 lets setkey go on; other prompts
    // are handed to the search library.
    for (uint8_t m : matched_prompts)
      if (p == m) return 0;
    return static_cast<uint16_t>(srch_pick(s, srch_pick_prompt, p, nullptr, 0));
  }
  // Without criteria every order matches, even before a record is looked at.
  if (!s->crit_count) return 1;
  memory_module *r = b->doc_rec;
  if (!r) return 0;
  // 0: a prompt the search library leaves undecided; -1 and 1 end the walk unmatched.
  return browse_match_criteria(s, [&](uint8_t p) { return compare(db, s, p, r); });
}

int64_t po_browse_orders(PWS *w, int16_t db, char letter) {
  po_block *b = po_block_of(w);
  if (!b) return 0;
  // Asked before anything is touched: a user who keeps the changes still has the order, its lock
  // and the browse position.
  if (!browse_changes_given_up(b->edit_mode || b->changed)) return 0;
  if (b->edit_mode) free_module(b->doc_rec);
  b->changed = b->edit_mode = 0;
  po_put(b->pmt[ol_mode], "Searching...");
  if (b->pmt[ol_mode]) prompt(0x2000, b->pmt[ol_mode]);
  module_ptr index(po_open_index(db, po_ix_number));
  if (!index) return 0;
  const auto n = static_cast<int32_t>(index_sig(index.get()));
  if (n < 1 || n + 8 > po_key_room) return 0;
  free_module(b->doc_rec);
  // Stepping back needs a place to start from. For a step forward an empty key already stands at
  // the beginning.
  if (letter == browse_previous && !browse_key_dma(b->key_buffer, n)) {
    // Back from the number on the screen (a new order's too), or from the end.
    std::memset(b->key_buffer, 0, sizeof b->key_buffer);
    // While criteria are set the number on the screen is not used, and the walk starts from the
    // end.
    const std::string number = b->search.crit_count ? "" : po_text(b->pmt[ol_PO]);
    number_key(number, b->key_buffer, n);
    if (b->key_buffer[0]) {
      // The lowest address puts the position ahead of the orders with this number, so the step
      // back reaches the number before it.
      browse_set_key_dma(b->key_buffer, n, 1);
    } else {
      // A key of 0xFF bytes with address -1 sorts behind the real entries, so the step back starts
      // at the last one.
      std::memset(b->key_buffer, 0xFF, static_cast<size_t>(n));
      browse_set_key_dma(b->key_buffer, n, -1);
    }
  }
  browse_walk wk;
  wk.db = db;
  wk.index = index.get();
  // The walk works directly in the block's buffer, which is how the position lasts from one call
  // to the next.
  wk.key = b->key_buffer;
  wk.key_length = n;
  wk.letter = letter;
  wk.accept = [&](int64_t dma) {
    // The last candidate's buffer goes before the next is read. An accepted one stays in doc_rec,
    // where the list row below takes its texts from it.
    free_module(b->doc_rec);
    b->doc_rec = rcredf(db, low_word(dma), high_word(dma), po_file(db));
    return b->doc_rec && po_match_order(w, db, 0) != 0;
  };
  static const browse_column columns[5] = {{"Date", 60, 0x1022},
                                           {"No.", 90, 18},
                                           {"Name", 140, 18},
                                           {"Description", 190, 18},
                                           {"Amount", 90, 0x4882}};
  std::string texts[5];
  browse_list_rows(w, wk, columns, 5, texts, [&](int64_t) {
    memory_module *r = b->doc_rec;
    char day[12] = {};
    str_from_date6(static_cast<uint16_t>(fld_dint(r, po_item_date, 2)), day, sizeof day - 1);
    texts[0] = day;
    texts[1] = element(r, po_fld_number, 1);
    module_ptr name = read(db, fld_dint(r, po_fld_number, 0));
    // An order whose vendor cannot be read is still listed, with an empty name.
    texts[2] = name ? cut(element(name.get(), 2, 1), 30) : "";
    texts[3] = element(r, po_fld_description, 1);
    char amount[24] = {};
    using_format(19, "#########^##", amount, std::to_string(order_amount(r)).c_str(),
                 static_cast<const char *>(nullptr));
    texts[4] = amount;
  });
  const browse_result res = browse_run(wk);
  // The walk's copy is dropped here; po_load_order reads the record again for itself.
  free_module(b->doc_rec);
  browse_hand_on_interrupt(w, res, event_keys_handed_on);
  if (res.dma) {
    b->doc_dma = res.dma;
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    return po_load_order(w, db);
  }
  std::memset(b->key_buffer, 0, sizeof b->key_buffer);
  browse_say_no_more(letter);
  // The reset puts saved_mark back into "!", so the current text is saved first or the screen
  // would return to an older one.
  str_copy(po_text(b->pmt[ol_bang]).c_str(), b->saved_mark, sizeof b->saved_mark - 1);
  b->doc_dma = 0;
  po_reset_order_screen(w, db);
  std::memset(b->key_buffer, 0, sizeof b->key_buffer);
  return 0;
}

// Gives the next order that meets the criteria, or null at the end of the index, on a user break
// or when the index is not usable. The position stays in key_buffer, so repeated calls with
// restart 0 go through the orders one by one.
void *po_mmd(int16_t db, int32_t restart) {
  PWS *w = pws_preamble();
  po_block *b = po_block_of(w);
  if (!b) return nullptr;
  module_ptr index(po_open_index(db, po_ix_number));
  if (!index) return nullptr;
  const auto n = static_cast<int32_t>(index_sig(index.get()));
  if (n < 1 || n + 8 > po_key_room) return nullptr;
  if (restart) {
    std::memset(b->key_buffer, 0, sizeof b->key_buffer);
    reset_ctrlc();
  }
  free_module(b->doc_rec);
  for (;;) {
    // Without a position the step is 0 and takes the first entry; with one, step 1 goes on to the
    // entry after it.
    const int16_t step = browse_key_dma(b->key_buffer, n) ? 1 : 0;
    const int64_t dma = ixstep(db, index.get(), b->key_buffer, step);
    if (!dma || ctrlc()) return nullptr;
    b->doc_rec = rcredf(db, low_word(dma), high_word(dma), po_file(db));
    if (b->doc_rec && po_match_order(w, db, 0)) {
      memory_module *found = b->doc_rec;
      // The buffer now belongs to the caller; if the block kept its pointer, the next call would
      // free it a second time.
      b->doc_rec = nullptr;
      return found;
    }
    free_module(b->doc_rec);
  }
}

int32_t po_delet() {
  PWS *w = pws_preamble();
  po_block *b = po_block_of(w);
  if (!b || !b->doc_dma) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  // The rights hold for played keys too.
  const bool may_delete = up_has_right(po_class, po_item, right_delete_any) != 0;
  if (!may_delete && !up_has_right(po_class, po_item, right_delete)) return 0;
  // po_did_it_change may switch the order to changing and lock it, so the earlier state is kept
  // for an answer of no.
  const uint16_t kept_edit = b->edit_mode, kept_changed = b->changed;
  po_did_it_change();
  // The change of mode can end without a record, for instance when the lock is refused.
  if (!b->doc_rec) return 0;
  char answer[4] = "Q";
  const char a = static_cast<char>(acc_ask_delete(answer));
  if (a == 'Q' || a == 'q' || !may_delete) {
    b->changed = kept_changed;
    if (!kept_edit && b->edit_mode) {
      // The lock taken for the question goes: the order shows as it was.
      free_module(b->doc_rec);
      b->edit_mode = 0;
      // The order is read again without a lock, because free_module let the buffer go together
      // with the lock.
      b->doc_rec = rcredf(db, low_word(b->doc_dma), high_word(b->doc_dma), po_file(db));
    }
    b->edit_mode = kept_edit;
    if (!kept_edit) po_put(b->pmt[ol_mode], "Select:");
    return 0;
  }
  po_put(b->pmt[ol_mode], "Deleting...");
  if (b->pmt[ol_mode]) prompt(0x2000, b->pmt[ol_mode]);
  // The changes from here to end_delayed_write belong together. The event and the unlinking need
  // the record's contents, so both come before rcdel.
  start_delayed_write();
  acc_doc_event(b->doc_rec, nullptr, "PO", acc_event_deleted);
  po_unlink_order(db, b);
  // The memorized record this order was made from is told that the order no longer uses it.
  if (b->kept.memo_dma) ord_memorized_unused(db, b->kept.memo_dma);
  b->kept.memo_dma = 0;
  // After a successful rcdel the buffer is gone with the record, so the pointer is only cleared;
  // on failure it is still ours to let go.
  if (rcdel(db, b->doc_rec))
    b->doc_rec = nullptr;
  else
    free_module(b->doc_rec);
  end_delayed_write();
  // Saved for the same reason as in browsing: the reset below writes saved_mark back into "!".
  str_copy(po_text(b->pmt[ol_bang]).c_str(), b->saved_mark, sizeof b->saved_mark - 1);
  po_put(b->pmt[ol_page], std::to_string(acc_goto_page(0)));
  b->doc_dma = 0;
  b->edit_mode = b->changed = 0;
  po_reset_order_screen(w, db);
  return 0;
}
