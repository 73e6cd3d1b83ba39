// The point-of-sale screen's lines: the line handler that `quantity` hands over to (the item
// lines, the invoice discount and the amount due), the line's pricing and extension, the
// supervisor's approval of a changed price, and a stored invoice shown on that screen.
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "pos_tenders.h"
#include "programs/common/money.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/userprefs.h"
#include "rt/using.h"
#include "si_prompt.h"

namespace {

// Event codes of the current step (pmt_ctl.exit_code).
constexpr uint16_t ev_up = 3;        // Up: the line above
constexpr uint16_t ev_back = 5;      // Shift-Tab: the prompt before
constexpr uint16_t ev_cleared = 11;  // the line was cleared
constexpr uint16_t ev_exit = 13;     // an exit key ended the input (end_key names it)

constexpr int16_t lines_max = 500;  // the most lines an invoice holds
constexpr int16_t tender_lines_max = 20;
constexpr int32_t terms_max = 99;
constexpr uint16_t pole_line = 1;   // the pole shows the current line
constexpr int16_t item_type = -50;  // item: 4 bytes of type flags
constexpr uint32_t type_not_discountable = 0x2;
// Item fields of its accounts: three pairs of links in field 1 (the sales account the third),
// and per price column its code and the two links of its sales account.
constexpr int16_t item_accounts = 1, item_sales_pair = 5;
constexpr int16_t item_column_account = 4, item_column_center = 5, item_price_codes = 11;
constexpr int16_t line_price_code_field = 8;  // of the invoice: "PC" per line
constexpr int32_t account_width = 40;

// A changed price, amount or discount goes through for a user with this right of the
// point-of-sale screen (class 4, item 22); anyone else needs the supervisor.
constexpr uint32_t rights_class = 4, pos_right_item = 22, right_price_override = 0x10000;

std::atomic_ref<int64_t> ui_flags() {
  return std::atomic_ref<int64_t>(globals_block()->shared_result);
}

// Numbers of the line texts: whole scaled numbers, as the prompts keep them.
int64_t number(const std::string &t) {
  return si_number(t);
}
// num / den as a whole-number text, rounded once: "" for exactly 0, and for a value past
// 64 bits or a step before that did not fit (no num), so that such a line is not priced.
std::string whole(std::optional<money_wide> num, money_wide den = 1) {
  if (!num || *num == 0) return "";
  const std::optional<int64_t> v = money_div_round(*num, den);
  return v ? std::to_string(*v) : "";
}

// The work space's current screen line and its prompts.
struct line_run {
  PWS *w;
  si_block *b;
  // The user changed the prompt just left: read once, as the steps run (the line's pricing
  // among them) use the word for their own inputs.
  bool value_changed = ui_flags().load() != 0;

  int16_t line() const { return static_cast<int16_t>(w->cur_line.load()); }
  std::string text(si_label l, int16_t at) const { return si_text(b, l, at); }
  std::string text(si_label l) const { return text(l, line()); }
  void put(si_label l, const std::string &t, int16_t at) const { si_put(b, l, t.c_str(), at); }
  void put(si_label l, const std::string &t) const { put(l, t, line()); }
  int64_t value(si_label l) const { return number(text(l)); }
  bool at(si_label l) const { return si_pmt(b, l) && w->cur_prompt.load() == si_pmt(b, l); }
  uint16_t event() const { return w->pmt_ctl.exit_code; }
  bool changed() const { return value_changed; }
  bool typed() const { return w->input_buf[0] != 0; }
  void cursor(si_label l, int16_t at) const {
    w->cur_prompt = si_pmt(b, l);
    w->cur_line = static_cast<uint16_t>(at);
    w->pws_flags1 |= pws1_stay;
  }
  // The quantity of the line with four decimals (a plain decimal text), 1 when empty.
  int64_t quantity4() const {
    const std::string q = text(si_QS);
    return q.empty() ? money_one : si_scaled_quantity(q);
  }
  // "UP" per hundredth: a four-decimal price prompt holds 100 per hundredth, a two-decimal 1.
  int64_t price_scale() const { return b->up_mode == 4 ? 100 : 1; }
  // The extension, unit price times quantity, in hundredths (the scale of the line amount and
  // discount) as the exact fraction extension() / ext_scale(): it is rounded only where a
  // result is written.
  money_wide extension() const { return static_cast<money_wide>(value(si_UP)) * quantity4(); }
  money_wide ext_scale() const { return static_cast<money_wide>(money_one) * price_scale(); }
  // A refused change: the value the prompt had when it was entered comes back.
  void refuse(si_label l) const { put(l, w->entry_value); }
};

// The line's sales account ("AC" and the five prompts after it) from the invoice default.
void default_account(const line_run &r) {
  const uint16_t ac = si_pmt(r.b, si_AC);
  if (!ac || si_link(r.b, si_AC, r.line()) != 0) return;
  si_prompt_put_account(ac, r.line(), r.b->acct_def_d, r.b->acct_def_d_text);
}

// Lines that only hold the screen's default quantity lose it on a new or changed invoice.
void drop_default_quantities(const line_run &r) {
  if (r.b->doc_rec && !r.b->edit_mode) return;
  for (int16_t i = 1; i <= lines_max; ++i) {
    const std::string q = r.text(si_QS, i);
    if (q.empty() && r.text(si_UP, i).empty() && r.text(si_IN, i).empty()) break;
    if (q == "1" && r.text(si_UP, i).empty()) r.put(si_QS, "", i);
  }
}

// The lines a point-of-sale invoice of this build holds.
int16_t pos_line_limit() {
  const int16_t limit = si_current_profile().pos_line_limit;
  return limit > 0 ? limit : lines_max;
}

bool wedge_ended(const line_run &r) {
  const auto *ps = static_cast<const printer_state *>(r.w->lib_data[lib_slot::printers]);
  return r.event() == ev_exit && ps && ps->wedge_lead[0] &&
         r.w->pmt_ctl.end_key == static_cast<unsigned char>(ps->wedge_lead[0]);
}

std::string look_up_terms(si_block *b, const char *code) {
  char t[terms_max + 1];
  str_copy(code, t, terms_max);
  acc_terms(0, t, &b->terms_block, t, terms_max);
  return t;
}

// The amount due typed at "TT": nothing due makes it a cash sale; otherwise what is due comes
// off the tender lines from the last one back.
void amount_due(const line_run &r) {
  si_block *b = r.b;
  int64_t due = si_number(si_text(b, si_TT, 1));
  if (due == 0) {
    si_put(b, si_TEN, si_text(b, si_GT, 1).c_str(), 0);
    si_put(b, si_BY, "0", 0);
    const std::string terms = look_up_terms(b, "CASH");
    si_put(b, si_DN, ("Terms: " + terms).c_str(), 6);
    si_put(b, si_TR, terms.c_str(), 0);
    if (si_pmt(b, si_CC) && si_link(b, si_CC, 1) == 0)
      si_prompt_put_account(si_pmt(b, si_CC), 1, b->acct_def_h, b->acct_def_h_text);
    return;
  }
  int16_t last = 0;
  for (int16_t i = 1; i <= tender_lines_max; ++i)
    if (!r.text(si_TEN, i).empty()) last = i;
  for (int16_t n = last; n >= 1 && due > 0; --n) {
    const int64_t left = si_number(r.text(si_TEN, n)) - due;
    if (left <= 0) {
      due = -left;
      for (si_label l : {si_TEN, si_BY, si_BN, si_AN})
        if (si_pmt(b, l)) fld_del_text(nullptr, static_cast<int16_t>(si_pmt(b, l)), n);
    } else {
      due = 0;
      r.put(si_TEN, si_number_text(left), n);
      r.put(si_BY, "0", n);
    }
  }
}

}  // namespace

bool si_supervisor_ok() {
  PWS *w = pws_preamble();
  w->pws_flags1 |= pws1_quiet;
  const bool may = up_has_right(rights_class, pos_right_item, right_price_override) != 0;
  w->pws_flags1 &= ~pws1_quiet;
  // Without the right only the supervisor's password lets the change through; with no password
  // set the change is refused (acc_ask_supervisor says so).
  return may || acc_ask_supervisor() != 0;
}

void si_pos_line_extend(PWS *w) {
  si_block *b = si_block_of(w);
  if (!b) return;
  const line_run r{w, b};
  const money_wide ext = r.extension(), scale = r.ext_scale();
  const bool at_ud = r.at(si_UD);
  if (!at_ud) {
    if (const int64_t am = r.value(si_AM); am != 0)
      r.put(si_UD, whole(ext - am * scale, scale));
    else if (const int64_t dp = r.value(si_DP); dp != 0)  // a percent with 2 decimals
      r.put(si_UD, whole(money_wide_mul(ext, dp), scale * 10000));
  }
  const int64_t ud = r.value(si_UD);
  if (ud == 0) {
    r.put(si_UD, "");
    r.put(si_DP, "");
  }
  if (r.value(si_AM) == 0) {
    const money_wide net = ext - ud * scale;  // over scale
    r.put(si_AM, whole(net, scale));
    if (net != 0 && r.text(si_TX).empty()) r.put(si_TX, std::string(1, b->taxable_default));
    // A discount on a line without a price has no percentage.
    if (at_ud)
      r.put(si_DP,
            ext != 0 && net != 0 ? whole(static_cast<money_wide>(ud) * 10000 * scale, ext) : "");
    if (net == 0) return;
  }
  const int64_t am = r.value(si_AM);
  if (am == 0) return;
  // The price that gives the amount before the discount: (am + ud) / quantity in hundredths,
  // in the price prompt's own decimals. None (no quantity, or past 64 bits): no price.
  const money_wide before = static_cast<money_wide>(am) + ud;
  const std::string up = whole(before * money_one * r.price_scale(), r.quantity4());
  if (up.empty()) {
    r.put(si_AM, "");
    r.put(si_UP, "");
    return;
  }
  if (r.text(si_TX).empty()) r.put(si_TX, std::string(1, b->taxable_default));
  r.put(si_UP, up);
}

void si_pos_line_fill(PWS *w) {
  si_block *b = si_block_of(w);
  if (!b) return;
  const line_run r{w, b};
  if (r.text(si_PC).empty()) r.put(si_PC, std::string(b->cost_code, strnlen(b->cost_code, 1)));
  // The counter sells what the customer brings to it: short stock is only warned of, and the
  // line keeps its quantity where the invoice's pricing would cut it to the stock on hand.
  const std::string quantity = r.text(si_QS);
  si_line_detail(w, w->db_number, nullptr);
  r.put(si_QS, quantity);
  // The invoice discount applies to the priced line, unless its item takes no discount.
  const std::string di = si_text(b, si_DI, 1);
  if (di.empty()) return;
  const int16_t db = static_cast<int16_t>(w->db_number);
  const int64_t dma = si_link(b, si_IN, r.line());
  const uint16_t file = dma > 0 ? dadfil(db, get_item_table) : 0;
  si_module_ptr item(file ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr);
  if (item && (static_cast<uint32_t>(fld_dint(item.get(), item_type, 4)) & type_not_discountable)) {
    // The invoice's discount stays for the other lines.
    r.put(si_UD, "");
    return;
  }
  r.put(si_UD, whole(money_wide_mul(r.extension(), number(di)), r.ext_scale() * 10000));
}

void si_pos_line_entry(PWS *w) {
  si_block *b = si_block_of(w);
  // The line's pricing runs the line handler again: that run leaves the line to this one.
  if (!b || b->line_fill_busy) return;
  const line_run r{w, b};
  const int16_t line = r.line();
  int64_t old = 0;
  bool extend = false;  // step A or B: extend the line, show it, follow the totals
  bool reset = false;   // step A: the amount is worked out again from the price

  if (r.event() == ev_cleared && !r.at(si_DI)) {
    r.put(si_AM, "");
    pos_totals(w);
    return;
  }
  if (wedge_ended(r)) {
    r.cursor(si_IN, line);
    return;
  }
  if (r.at(si_QS)) {
    if (const int16_t limit = pos_line_limit(); line > limit) {
      msg_show(msg_note,
               ("Invoice can't have more than " + std::to_string(limit) + " lines").c_str());
      r.put(si_QS, "", line);
      r.put(si_TX, "", line);
      w->cur_line = static_cast<uint16_t>(line - 1);
      return;
    }
    if (r.text(si_UP).empty()) return;
    reset = extend = true;
  } else if (r.at(si_IN)) {
    reset = extend = true;
  } else if (r.at(si_DS)) {
    if (r.text(si_IN).empty() && !r.typed()) {
      drop_default_quantities(r);
      r.cursor(si_TEN, 1);
      reset = extend = true;
    } else {
      if (r.text(si_UP).empty()) r.cursor(si_UP, line);
      return;
    }
  } else if (r.at(si_PC)) {
    if (!r.changed()) return;
    r.put(si_AM, "");
    b->line_fill_busy = 1;
    si_pos_line_fill(w);
    b->line_fill_busy = 0;
    reset = extend = true;
  } else if (r.at(si_UP)) {
    if (r.changed()) {
      if (!si_supervisor_ok())
        r.refuse(si_UP);
      else
        r.put(si_AM, "");
    }
    if (si_number(w->input_buf) == 0) {
      if (r.event() != ev_up && r.event() != ev_back) r.cursor(si_AM, line);
    } else {
      default_account(r);
    }
    const std::string di = si_text(b, si_DI, 1);
    if (r.changed() && !di.empty() && (!r.text(si_UP).empty() || !r.text(si_AM).empty()) &&
        r.text(si_DP).empty())
      r.put(si_DP, di);
    reset = extend = true;
  } else if (r.at(si_AM)) {
    if (r.changed() && !si_supervisor_ok()) r.refuse(si_AM);
    if (r.typed()) default_account(r);
    if (r.changed() && !r.text(si_DP).empty()) {
      const money_wide ext = r.extension(), scale = r.ext_scale();
      const money_wide am = r.value(si_AM) * scale;  // over scale, as ext
      if (ext < am) {
        r.put(si_DP, "");
      } else {
        r.put(si_UD, whole(ext - am, scale));
        r.put(si_DP, ext != 0 ? whole(money_wide_mul(ext - am, 10000), ext) : "");
      }
    }
    extend = true;
  } else if (r.at(si_UD)) {
    if (r.changed()) {
      if (!si_supervisor_ok())
        r.refuse(si_UD);
      else if (!r.typed())
        r.put(si_DP, "");
      else if (!r.text(si_UP).empty())
        r.put(si_AM, "");
    }
    extend = true;
  } else if (r.at(si_DP)) {
    if (r.changed()) {
      if (!si_supervisor_ok())
        r.refuse(si_DP);
      else if (!r.text(si_UP).empty())
        r.put(si_AM, "");
    }
    extend = true;
  } else if (r.at(si_DI)) {
    if (!r.changed()) return;
    if (!si_supervisor_ok()) {
      si_put(b, si_DI, w->entry_value, 1);
      return;
    }
    const std::string di = si_text(b, si_DI, 1);
    for (int16_t i = 1; i <= lines_max && !r.text(si_UP, i).empty(); ++i) {
      r.put(si_AM, "", i);
      r.put(si_DP, di, i);
      w->cur_line = static_cast<uint16_t>(i);
      si_pos_line_extend(w);
    }
    w->cur_line = 1;
    pos_totals(w);
    return;
  } else if (r.at(si_TT)) {
    amount_due(r);
    return;
  } else {
    return;
  }
  if (!extend) return;
  const int16_t at = r.line();
  if (reset) {
    old = number(r.text(si_AM, at));
    if (r.changed()) r.put(si_AM, "", at);
  }
  if (!r.changed()) return;
  si_pos_line_extend(w);
  pole_show(pole_line);
  if (number(r.text(si_AM, at)) != old) pos_totals(w);
}

namespace {

// The customer display of a filed invoice: the customer's name, address and phone, the terms
// and the tax rate the invoice is shown with.
void show_customer_lines(si_block *b, int16_t db) {
  const int64_t name = si_link(b, si_NM);
  si_module_ptr n(name > 0 ? rcred(db, low_word(name), high_word(name)) : nullptr);
  if (n) {
    si_put(b, si_DN, si_field_text(n.get(), 2, 1).c_str(), 1);
    si_put(b, si_DN, si_field_text(n.get(), 4, 1).c_str(), 2);
    int16_t line = 3;
    if (const std::string s = si_field_text(n.get(), 4, 2); !s.empty())
      si_put(b, si_DN, s.c_str(), line++);
    std::string city = si_cut(si_field_text(n.get(), 5, 1) + ", " + si_field_text(n.get(), 6, 1) +
                                  " " + si_field_text(n.get(), 7, 1),
                              99);
    if (!city.empty() && city[0] == ',') city.clear();
    si_put(b, si_DN, city.c_str(), line++);
    if (const std::string phone = si_field_text(n.get(), 9, 1); !phone.empty())
      si_put(b, si_DN, si_pos_phone_text(phone).c_str(), line);
  }
  si_pos_terms_and_rate(b);
}

}  // namespace

std::string si_pos_phone_text(const std::string &phone) {
  // The mask places ten digits; a number kept another way ("555-0102") would come out
  // scrambled through it, and is shown as kept.
  if (phone.size() != 10 || phone.find_first_not_of("0123456789") != std::string::npos)
    return phone;
  char t[100];
  using_format(99, "('  )   -   '", t, phone.c_str(), static_cast<const char *>(nullptr));
  return t;
}

void si_pos_terms_and_rate(si_block *b) {
  char terms[120] = "";
  acc_terms(0, si_text(b, si_TR).c_str(), nullptr, terms, 100);
  // The terms text as wide as the display's terms field (18 characters) leaves it.
  si_put(b, si_DN, ("Terms: " + si_cut(terms, 18)).c_str(), 6);
  // The rate is kept as a double: rounded, not cut, to four decimals (7.25 % stays 7.2500).
  char t[100];
  const std::string rate = std::to_string(std::llround(b->cur_tax_rate * 100 * 10000));
  using_format(99, "Sales tax rate: ##.####", t, rate.c_str(), static_cast<const char *>(nullptr));
  si_put(b, si_DN, t, 7);
}

namespace {

// The sales account the line's item gives its price code: the account of the first price column
// whose code begins as the line's does (links 1 and 2 in fields 4 and 5 of the column, as the
// line's pricing reads them), else the item's own sales account, else the invoice default.
void item_sales_account(si_block *b, int16_t db, int16_t line, int64_t item_dma,
                        const std::string &code) {
  const uint16_t file = dadfil(db, get_item_table);
  si_module_ptr item(file ? rcredf(db, low_word(item_dma), high_word(item_dma), file) : nullptr);
  RelGL a{};
  if (item && !code.empty()) {
    const int32_t columns = fld_text_count(item.get(), item_price_codes);
    for (int16_t c = 1; c <= columns; ++c) {
      if (si_field_text(item.get(), item_price_codes, c)[0] != code[0]) continue;
      a.gl_account = fld_dint(item.get(), item_column_account, c);
      a.center1 = fld_dint(item.get(), item_column_center, c);
      break;
    }
  }
  if (item && !a.gl_account) {
    a.gl_account = fld_dint(item.get(), item_accounts, item_sales_pair);
    a.center1 = fld_dint(item.get(), item_accounts, item_sales_pair + 1);
  }
  if (!a.gl_account) {
    si_put_account(b, si_AC, b->acct_def_d_text, b->acct_def_d, line);
    return;
  }
  char text[account_width] = "";
  dspaccount(&a, text, account_width);
  si_put_account(b, si_AC, text, a, line);
}

}  // namespace

void si_show_item_accounts(si_block *b, int16_t db) {
  memory_module *doc = b ? b->doc_rec : nullptr;
  if (!doc || !(si_raw_item(doc, inv_item_flags, 2) & inv_flag_cash_transfer)) return;
  for (int16_t p = 1; p <= lines_max; ++p) {
    const std::string sale = si_field_text(doc, inv_fld_sales, p);
    if (sale.empty()) break;
    const int64_t item = fld_dint(doc, inv_fld_items, p);
    if (si_number(sale) == 0 || item <= 0) continue;
    item_sales_account(b, db, p, item, si_field_text(doc, line_price_code_field, p));
  }
}

void si_pos_show(PWS *w) {
  si_block *b = si_block_of(w);
  if (!b) return;
  // The invoice is loaded as on the invoice screen (its lock, record, journal entry, items and
  // totals); what the counter shows besides follows.
  b->pos_mode = 0;
  si_show_invoice(w, w->db_number);
  b->pos_mode = 1;
  if (!b->doc_rec) return;
  const uint32_t terms = si_terms_flags(b);
  si_put(b, si_OP, terms & 0x800 ? "R" : terms & 0x4000 ? "L" : "S", 1);
  show_customer_lines(b, w->db_number);
  // The money taken with the sale (the whole receivable on cash or card terms, else the cash
  // received) is the counter's payment amount.
  if (const std::string paid = si_text(b, si_CA, 1); !paid.empty() && number(paid) != 0)
    si_put(b, si_CH, paid.c_str(), 1);
  for (int16_t p = 1; p <= lines_max; ++p) {
    const std::string am = si_text(b, si_AM, p);
    if (am.empty() && si_text(b, si_UP, p).empty()) break;
    const int64_t ud = number(si_text(b, si_UD, p));
    const money_wide before = static_cast<money_wide>(ud) + number(am);
    if (ud > 0 && before != 0)
      si_put(b, si_DP, whole(static_cast<money_wide>(ud) * 10000, before).c_str(), p);
  }
  const std::string su = si_text(b, si_SU, 1);
  if (su.empty()) {
    money_wide subtotal = 0;
    for (int16_t p = 1; p <= lines_max; ++p) {
      const std::string am = si_text(b, si_AM, p);
      if (am.empty() && si_text(b, si_UP, p).empty()) break;
      subtotal += number(am);
    }
    si_put(b, si_SU, whole(subtotal).c_str(), 1);
  }
}
