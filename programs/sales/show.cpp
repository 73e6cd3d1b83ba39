// Showing a stored order or quotation: the record's fields, dates, flags and links copied into
// the prompts by the program's copy table, shown for looking at ("Select:").
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "record/lock.h"
#include "sales.h"

namespace {

memory_module *const running_screen = nullptr;

std::string first_line(memory_module *r, int16_t field, int16_t line = 1) {
  const char *t = fld_text(r, field, line);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

// Field 1 of the record at dma (the name or number a link shows), "" when it cannot be read.
std::string linked_number(int16_t db, int64_t dma, int32_t *file = nullptr) {
  if (file) *file = 0;
  if (dma <= 0) return "";
  memory_module *r = rcred(db, low_word(dma), high_word(dma));
  if (!r) return "";
  if (file) *file = acc_rec_fileno(r);
  std::string s = first_line(r, 1);
  sb_free_module(r);
  return s;
}

void put_link(int16_t db, uint16_t p, int16_t line, int64_t dma) {
  if (!p) return;
  fld_put_dint(running_screen, static_cast<int16_t>(p), line, low_word(dma), high_word(dma));
  fld_put(running_screen, static_cast<int16_t>(p), line, linked_number(db, dma).c_str());
}

void put_date(uint16_t p, uint16_t day, bool always) {
  if (!p || (!day && !always)) return;
  char text[20];
  sales_put(p, str_from_date8(day, text, sizeof text - 1));
}

void put_account(uint16_t p, int16_t line, const RelGL &gl) {
  if (!p) return;
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (int i = 0; i < 6; ++i)
    fld_put_dint(running_screen, static_cast<int16_t>(p + i), line, low_word(links[i]),
                 high_word(links[i]));
  char text[44];
  fld_put(running_screen, static_cast<int16_t>(p), line, dspaccount(&gl, text, 40));
}

// What both programs show alike: the copy table, the customer, salesman and ship-to, the
// lines' items with their auxiliary records and accounts, the receivable account, the flags.
struct shown_labels {
  uint16_t NM, SM, ST, IN, AC, TA, FL, DT, mode;
};

memory_module *read_document(uint16_t database, int64_t dma) {
  const int16_t db = static_cast<int16_t>(database);
  const uint16_t file = ord_file(db);
  return file && dma > 0 ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr;
}

void show_common(int16_t db, memory_module *r, const uint16_t *prompts, const uint16_t *fields,
                 uint16_t count, const shown_labels &l) {
  for (uint16_t i = 0; i < count; ++i) {
    if (prompts[i])
      fld_put_copy(running_screen, static_cast<int16_t>(prompts[i]), 0,
                   fld_text(r, static_cast<int16_t>(fields[i]), 0));
  }
  put_link(db, l.NM, 1, ord_link(r, ord_link_customer, 1));
  put_link(db, l.SM, 1, ord_link(r, ord_link_salesman, 1));
  put_link(db, l.ST, 1, ord_link(r, ord_link_ship_to, 1));
  const int32_t lines = ord_line_count(r);
  for (int32_t i = 1; i <= lines; ++i) {
    const int16_t line = static_cast<int16_t>(i);
    if (const int64_t item = ord_link(r, ord_link_item, line)) put_link(db, l.IN, line, item);
    if (l.IN) {
      const int16_t aux[3] = {ord_link_serial, ord_link_lot, ord_link_location};
      for (int k = 0; k < 3; ++k) {
        const int64_t v = ord_link(r, aux[k], line);
        fld_put_dint(running_screen, static_cast<int16_t>(l.IN + 1 + k), line, low_word(v),
                     high_word(v));
      }
    }
    const RelGL gl = ord_line_account(r, i);
    if (gl.gl_account) put_account(l.AC, line, gl);
  }
  const RelGL ar = ord_receivable(r);
  if (ar.gl_account) put_account(l.TA, 1, ar);
  put_date(l.DT, ord_date(r, ord_item_date), true);
  char letters[40] = {};
  acc_bits_to_flags(static_cast<uint16_t>(ord_flags(r) & 0xFF), letters, sizeof letters - 1);
  if (l.FL) sales_put(l.FL, letters);
  sales_put(l.mode, "Select:");
}

constexpr uint32_t rights_class = 4;
constexpr uint32_t right_edit = 0x0004;

// Opens the document at dma: for change (edit set) with the right and the record's lock,
// else only read. Null when refused or unreadable (*edit cleared after a refusal).
memory_module *open_document(PWS *w, uint16_t database, int64_t dma, uint32_t rights_item,
                             uint16_t *edit, uint16_t *changed, bool lsv) {
  const int16_t db = static_cast<int16_t>(database);
  if (!*edit) {
    memory_module *r = read_document(database, dma);
    // Limit salesman view holds on every way a document reaches the screen, not only browsing.
    if (r && !sales_may_view(w, db, r, lsv)) {
      sb_free_module(r);
      return nullptr;
    }
    return r;
  }
  w->pws_flags1 |= pws1_quiet;
  const bool may = up_has_right(rights_class, rights_item, right_edit) != 0;
  w->pws_flags1 &= ~pws1_quiet;
  if (!may) {
    msg_show(msg_plain, "You have insufficient privileges to edit this record.");
    *edit = 0;
    if (changed) *changed = 0;
    return nullptr;
  }
  // The lock test tells the user who holds the record; a free one is then read locked (the
  // test itself reads nothing where the engine gives it no reader).
  if (TestLock(db, low_word(dma), high_word(dma), lock_test_tell, nullptr, 0, nullptr) != 0) {
    *edit = 0;
    if (changed) *changed = 0;
    return nullptr;
  }
  memory_module *r = rcredlf(db, low_word(dma), high_word(dma), ord_file(db));
  if (!r || !sales_may_view(w, db, r, lsv)) {
    if (r) sb_free_module(r);  // releases its lock
    *edit = 0;
    if (changed) *changed = 0;
    return nullptr;
  }
  return r;
}

// The screen emptied for the document, keeping what frames it: the heading, the date, the time,
// the page and the message prompt.
void empty_screen(PWS *w, const uint16_t *keep, int count, uint16_t heading) {
  std::string texts[8];
  for (int i = 0; i < count; ++i)
    if (keep[i]) texts[i] = first_line(running_screen, static_cast<int16_t>(keep[i]));
  const std::string title =
      heading ? first_line(running_screen, static_cast<int16_t>(heading)) : "";
  rcclr(running_screen);
  for (int i = 0; i < count; ++i)
    if (keep[i]) sales_put(keep[i], texts[i].c_str());
  unhelp();
  w->pws_flags3 |= pws3_recheck;  // the screen takes the document as shown anew
  if (heading) sales_put(heading, title.c_str());
}

// "#": the customer's name and address on one line.
std::string address_line(memory_module *n) {
  std::string s = first_line(n, 2) + ", " + first_line(n, 4) + ", " + first_line(n, 5) + " " +
                  first_line(n, 6) + " " + first_line(n, 7);
  return s.substr(0, 199);
}

void set_caption(PWS *w, const char *head, const std::string &number, const std::string &who) {
  std::string c = (head + number + ", " + who).substr(0, 40) + ")";
  if (!(w->pws_flags2 & pws2_no_start_repaint)) scrndspl(7);
  global_block *gb = globals_block();
  str_copy(c.c_str(), gb->caption, sizeof gb->caption - 1);
}

void remember_key(PWS *w, const std::string &number) {
  str_copy(number.c_str(), w->last_doc_key, sizeof w->last_doc_key - 1);
  str_copy(number.c_str(), w->last_doc_key2, sizeof w->last_doc_key2 - 1);
  w->last_doc_flag = number.empty() ? 0 : 1;
}

}  // namespace

char *sales_price_2dec(const char *text, char *out, int32_t max) {
  if (!out || max <= 0) return out;
  const size_t n = std::strlen(text);
  if (n <= 2 || static_cast<unsigned char>(text[0]) >= 0x80) {
    str_copy(text, out, max);
    return out;
  }
  // One rounding of the 4-decimal value, half away from zero: 12.3449 is 12.34.
  const int64_t v = sales_money(money_rescale(sb_text_to_int64(text), 4, 2));
  str_from_int64(low_word(v), high_word(v), out, max);
  return out;
}

void sales_customer_settings(sales_block *b, uint16_t database, int64_t customer) {
  const int16_t db = static_cast<int16_t>(database);
  b->credit_limit = 0;
  b->price_multiplier = 0;
  memory_module *c = customer > 0 ? rcredf(db, low_word(customer), high_word(customer),
                                           dadfil(db, get_customer_table))
                                  : nullptr;
  if (!c) return;
  if (fld_dint(c, 4, 1)) {
    RelGL gl{};
    gl.gl_account = fld_dint(c, 4, 1);
    gl.center1 = fld_dint(c, 4, 2);
    gl.center2 = fld_dint(c, 4, 3);
    gl.center3 = fld_dint(c, 4, 4);
    gl.center4 = fld_dint(c, 4, 5);
    gl.gl_job = fld_dint(c, 4, 6);
    b->acct_cust_sales = gl;
    dspaccount(&gl, b->acct_cust_sales_text, 40);
  }
  str_copy(first_line(c, 2).c_str(), b->price_code, 9);
  b->tax_letter[0] = first_line(c, 4).empty() ? 'Y' : 'N';
  b->tax_letter[1] = 0;
  uint8_t balance[8] = {};
  fld_raw_copy(c, -16, balance, 8);
  b->cust_balance = get_i64le(balance);
  b->credit_limit = sb_text_to_int64(fld_text(c, 3, 1));
  const int64_t discount = sb_text_to_int64(fld_text(c, 9, 1));
  b->price_multiplier = discount ? 1000000 - discount : 0;
  b->cust_location = fld_dint(c, 8, 1);
  b->location_name[0] = 0;
  if (b->cust_location) str_copy(linked_number(db, b->cust_location).c_str(), b->location_name, 19);
  sb_free_module(c);
}

namespace {

// The order's own: two-decimal prices, the customer's settings and ship-to choices, the price
// code, the ship, call and last-invoiced dates, the quotation it was made from, the memorized
// document, the extended prices. -> the text of "#".
std::string show_order_part(const sales_profile &P, PWS *w, sales_block *b, uint16_t database,
                            memory_module *r) {
  auto pm = [&](sales_label l) { return sales_prompt(b, P, l); };
  const int16_t db = static_cast<int16_t>(database);
  const int32_t lines = ord_line_count(r);
  if (b->up_decimals == 2 && pm(sl_UP)) {
    for (int32_t i = 1; i <= lines; ++i) {
      const std::string up = first_line(r, ord_fld_unit_price, static_cast<int16_t>(i));
      char shown[32];
      fld_put(running_screen, static_cast<int16_t>(pm(sl_UP)), static_cast<int16_t>(i),
              sales_price_2dec(up.c_str(), shown, sizeof shown - 1));
    }
  }
  // The customer: name and address, the settings of the customer record, its account mask.
  b->no_customer = 1;
  b->account_mask[0] = 0;
  const int64_t name = ord_link(r, ord_link_customer, 1);
  memory_module *n =
      name > 0 ? rcredf(db, low_word(name), high_word(name), dadfil(db, get_name_table)) : nullptr;
  if (n) {
    sales_put(pm(sl_address), address_line(n).c_str());
    if (const int64_t customer = fld_dint(n, 1, 1)) {
      sales_customer_settings(b, database, customer);
      memory_module *c = rcred(db, low_word(customer), high_word(customer));
      if (c) {
        str_copy(first_line(c, 43).c_str(), b->account_mask, 19);
        sb_free_module(c);
      }
    }
    sales_ship_to_routine(P, w, b, database, name, false);
    sb_free_module(n);
    b->no_customer = 0;
  }
  for (int32_t i = 1; i <= lines; ++i) {
    const std::string pc = first_line(r, ord_fld_price_code, static_cast<int16_t>(i));
    if (!pc.empty() && static_cast<unsigned char>(pc[0]) < 0x80) {
      str_copy(pc.c_str(), b->price_code, 9);
      break;
    }
  }
  put_date(pm(sl_SD), ord_date(r, ord_item_ship_date), true);
  put_date(pm(sl_CD), ord_date(r, ord_item_date_10), false);
  put_date(pm(sl_LI), ord_date(r, ord_item_date_12), false);
  put_link(db, pm(sl_QT), 1, ord_link(r, ord_link_quote, 1));
  b->shared.memo_dma = ord_link(r, ord_link_memorized, 1);
  // Extended prices in cents, from the stored 4-decimal prices.
  if (pm(sl_XP)) {
    for (int32_t i = 1; i <= lines; ++i) {
      const std::string stored = first_line(r, ord_fld_unit_price, static_cast<int16_t>(i));
      if (stored.empty()) continue;
      const int64_t price = sb_text_to_int64(stored.c_str());
      const int64_t amount =
          sales_money(money_mul_div(ord_amount_quantity(r, i), price, money_rate_one));
      char text[30];
      fld_put(running_screen, static_cast<int16_t>(pm(sl_XP)), static_cast<int16_t>(i),
              str_from_int64(low_word(amount), high_word(amount), text, sizeof text - 1));
    }
  }
  return pm(sl_address) ? first_line(running_screen, static_cast<int16_t>(pm(sl_address))) : "";
}

// The quotation's own: the expiry and next-call dates, the documents made from it, and "#"
// from the customer or the address lines typed for it. -> the text of "#".
std::string show_quote_part(const sales_profile &P, sales_block *b, uint16_t database,
                            memory_module *r) {
  auto pm = [&](sales_label l) { return sales_prompt(b, P, l); };
  const int16_t db = static_cast<int16_t>(database);
  put_date(pm(sl_EX), ord_date(r, ord_item_date_10), false);
  put_date(pm(sl_NC), ord_date(r, ord_item_date_12), false);
  // The documents made from the quotation, each as "SO:" or "SI:" and its number.
  if (const uint16_t p = pm(sl_made)) {
    const uint16_t order_file = ord_file(db);
    int16_t line = 0;
    for (int32_t i = 1; i <= fld_dint_count(r, ord_link_quote); ++i) {
      const int64_t dma = ord_link(r, ord_link_quote, static_cast<int16_t>(i));
      int32_t file = 0;
      const std::string number = linked_number(db, dma, &file);
      if (!file) continue;
      ++line;
      const std::string text = (file == order_file ? "SO:" : "SI:") + number;
      fld_put(running_screen, static_cast<int16_t>(p), line, text.c_str());
      fld_put_dint(running_screen, static_cast<int16_t>(p), line, low_word(dma), high_word(dma));
    }
  }
  // "#": the customer's name and address, else the address lines typed for the quotation.
  const int64_t name = ord_link(r, ord_link_customer, 1);
  memory_module *n =
      name > 0 ? rcredf(db, low_word(name), high_word(name), dadfil(db, get_name_table)) : nullptr;
  std::string who;
  if (n) {
    who = address_line(n);
    sb_free_module(n);
    b->no_customer = 0;
  } else {
    for (int32_t i = 1; i <= fld_text_count(r, ord_fld_address); ++i) {
      const std::string part = first_line(r, ord_fld_address, static_cast<int16_t>(i));
      if (!part.empty()) who += part + ", ";
    }
    if (who.size() >= 2) who.resize(who.size() - 2);
    b->no_customer = who.empty();
  }
  sales_put(pm(sl_address), who.c_str());
  return who;
}

}  // namespace

bool sales_show_document(const sales_profile &P, PWS *w, sales_block *b, uint16_t database) {
  const bool quote = sales_is_quote(P);
  auto pm = [&](sales_label l) { return sales_prompt(b, P, l); };
  const bool editing = b->edit_mode != 0;
  memory_module *r =
      open_document(w, database, b->doc_dma, P.rights_item, &b->edit_mode,
                    sales_has(P, sales_feature_changed_word) ? &b->changed : nullptr, b->lsv != 0);
  if (!r) {
    if (!editing) b->doc_dma = 0;
    return false;
  }
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = r;
  const int16_t db = static_cast<int16_t>(database);
  const uint16_t keep[] = {pm(sl_today), pm(sl_now), pm(sl_page), pm(sl_message)};
  empty_screen(w, keep, 4, pm(sl_title));
  const shown_labels l{pm(sl_NM), pm(sl_SM), pm(sl_ST), pm(sl_IN),  pm(sl_AC),
                       pm(sl_TA), pm(sl_FL), pm(sl_DT), pm(sl_mode)};
  show_common(db, r, b->copy_prompts, b->copy_fields, b->copy_count, l);
  const std::string who =
      quote ? show_quote_part(P, b, database, r) : show_order_part(P, w, b, database, r);
  // A document in its customer's currency shows its stored home prices in that currency.
  sales_open_currency(w, db, ord_link(r, ord_link_customer, 1));
  sales_shown_from_home(P, b, db, r);
  // The totals, worked out as the quantity column would.
  const int16_t kept_prompt = static_cast<int16_t>(w->cur_prompt);
  if (const uint16_t p = pm(quote ? sl_QO : sl_ND)) w->cur_prompt = p;
  sales_quantity(P);
  w->cur_prompt = kept_prompt;
  if (!quote)
    b->doc_total = sb_text_to_int64(fld_text(running_screen, static_cast<int16_t>(pm(sl_GT)), 1));
  sales_put(pm(sl_mode), b->edit_mode ? "Change:" : "Select:");
  const std::string number = first_line(r, ord_fld_number);
  remember_key(w, number);
  set_caption(w, P.caption_shown, number, who);
  return true;
}
