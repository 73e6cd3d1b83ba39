// The customer of an invoice: the "NM" prompt and the other name prompts ("ST", "SM", "OO"),
// the cash sale (and the point-of-sale "CASH" name), holds, customers who may not charge, the
// ship-to choice list, tax, accounts, credit limit and discount.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/screen.h"
#include "currency.h"
#include "invoice_prompts.h"
#include "programs/common/customer.h"
#include "programs/common/money.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/taxrate.h"
#include "rt/userprefs.h"
#include "rt/using.h"
#include "si_prompt.h"

namespace {

constexpr uint16_t ev_exit = 13, ev_leave_key = 14;
constexpr uint16_t key_f2 = 312, key_f4 = 314, key_f5 = 315;
constexpr int32_t account_width = 40;

// Customer flag bits (raw item -22).
constexpr uint16_t cust_hold = 0x4, cust_no_charge = 0x8, cust_po_required = 0x10;
// The right that releases a hold: the invoice's hold right (class 4, item 9 or 22).
constexpr uint32_t rights_class = 4, right_release_hold = 0x8000;
constexpr int32_t hold_attempts = 2;

si_module_ptr read_record(int16_t db, int64_t dma) {
  if (dma <= 0) return nullptr;
  return si_module_ptr(rcred(db, low_word(dma), high_word(dma)));
}

RelGL links_of(memory_module *r, int16_t field, int16_t first) {
  RelGL gl{};
  int64_t *l = &gl.gl_account;
  for (int16_t i = 0; i < 6; ++i) l[i] = fld_dint(r, field, static_cast<int16_t>(first + i));
  return gl;
}

bool cash_terms(si_block *b) {
  return (si_terms_flags(b) & acc_terms_cash) != 0;
}

// The rate of a document's jurisdiction: the ship-to's state when it names one, else the
// customer's; the jurisdiction's tax account into *account, the customer's exemption into
// tax_exempt and the code chosen into tax_code. Without a jurisdiction the company's rate.
double tax_rate_of(si_block *b, int16_t db, int64_t name, int64_t ship_to, RelGL *account) {
  *account = RelGL{};
  uint16_t day = str_to_date(si_text(b, si_DT).c_str());
  if (!day) day = b->doc_date;
  const cust_tax tax = cust_tax_of(db, name, ship_to, day);
  b->tax_exempt = tax.exempt ? 1 : 0;
  if (!tax.found) return b->tax_rate_default;
  si_copy_text(b->tax_code, sizeof b->tax_code, tax.code);
  account->gl_account = tax.account;
  return tax.rate;
}

void show_rate(si_block *b) {
  char t[32] = "";
  str_from_double(b->cur_tax_rate * 1000000.0, t, sizeof t);
  si_put(b, si_XR, t);
}

// The tax rate of the customer (and ship-to), the stored rate of the invoice winning.
RelGL look_up_tax(si_block *b, int16_t db, int64_t name) {
  RelGL account{};
  b->cur_tax_rate = tax_rate_of(b, db, name, si_link(b, si_ST), &account);
  if (b->stored_tax_rate != 0) b->cur_tax_rate = b->stored_tax_rate;
  return account;
}

void use_tax_account(si_block *b, const RelGL &account) {
  b->acct_name_b = account;
  dspaccount(&b->acct_name_b, b->acct_name_b_text, account_width);
  si_put_account(b, si_TC, b->acct_name_b_text, b->acct_name_b);
  b->tax_acct_state = 1;
}

void set_terms(si_block *b, const char *code) {
  char text[120];
  acc_terms(0, code, &b->terms_block, text, 100);
  si_put(b, si_TR, str_upper(text));
}

// The invoice becomes a cash sale: cash terms, no credit.
void make_cash_sale(si_block *b) {
  set_terms(b, "CASH");
  b->credit_limit = 0;
  b->cash_sale = 1;
  b->credit_memo = 0;
  b->terms_flag100 = 0;
  if (b->tax_acct_state) b->tax_acct_state = 2;
}

// A name record and its field 1 text into a name prompt.
void put_name(si_block *b, int16_t db, si_label label, int64_t dma) {
  si_module_ptr r = read_record(db, dma);
  if (!r) return;
  si_put(b, label, si_field_text(r.get(), 1, 1).c_str());
  si_put_link(b, label, dma);
}

void clear_name(si_block *b, si_label label) {
  si_put(b, label, "");
  si_put_link(b, label, 0);
}

// Puts text as the choice list of the "ST" prompt (empty clears it).
void put_ship_list(PWS *w, si_block *b, const std::string &text) {
  cust_put_choices(w, si_pmt(b, si_ST), text, cust_choice_list);
}

// The one clear of the screen after a refused hold: clear may itself leave the customer
// prompt, which must not clear again.
thread_local bool clearing = false;

void clear_screen() {
  if (clearing) return;
  clearing = true;
  // The build's own clear: the box build's keeps its page and its own new-invoice defaults.
  const char *library = si_current_profile().library;
  sb_call_export(library ? library : "billing", "clear", "");
  clearing = false;
}

bool supervisor_password_set() {
  char hash[8] = "";
  up_setting(nullptr, 0, "SUPERVISOR PASSWORD", hash, sizeof hash - 1);
  return hash[0] != 0;
}

// A customer on hold goes on only for a user who may release holds, or with the supervisor's
// password (two tries). Nobody approves himself: without a password there is no way on.
bool hold_released(PWS *w, si_block *b, const char *notice) {
  w->pws_flags1 |= pws1_quiet;
  const bool may = up_has_right(rights_class, b->pos_mode ? 22 : 9, right_release_hold) != 0;
  w->pws_flags1 &= ~pws1_quiet;
  if (may) return true;
  if (!supervisor_password_set()) {
    msg_show(si_styled(msg_account | msg_refusal),
             (std::string(notice) + "\xFE"
                                    "A supervisor must release the hold.")
                 .c_str());
    return false;
  }
  msg_show(si_styled(msg_account | msg_refusal), notice);
  for (int32_t i = 0; i < hold_attempts; ++i)
    if (acc_ask_supervisor()) return true;
  return false;
}

bool wedge_ended(PWS *w) {
  const auto *ps = static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
  return w->pmt_ctl.exit_code == ev_exit && ps && ps->wedge_lead[0] &&
         w->pmt_ctl.end_key == static_cast<unsigned char>(ps->wedge_lead[0]);
}

// The cursor on the line after the last item.
void cursor_to_items(PWS *w, si_block *b) {
  const uint16_t in = si_pmt(b, si_IN);
  if (!in) return;
  int16_t last = 0;
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(in));
  for (int16_t i = 1; i <= n; ++i)
    if (!si_text(b, si_IN, i).empty()) last = i;
  w->cur_prompt = in;
  w->cur_line = static_cast<uint16_t>(last + 1);
  w->pws_flags1 |= pws1_stay;
}

void set_input(PWS *w, const char *text) {
  str_copy(text, w->input_buf, sizeof w->input_buf - 1);
}

std::string typed_text(PWS *w) {
  char t[sizeof w->input_buf];
  str_copy(w->input_buf, t, sizeof t - 1);
  str_trim(t);
  return t;
}

// The point-of-sale customer display and settings (the customer record may be null).
// false when a customer on hold was not authorised.
bool pos_customer(PWS *w, si_block *b, int16_t db, int64_t name, memory_module *n,
                  memory_module *c) {
  si_put(b, si_DN, si_field_text(n, 2, 1).c_str(), 1);
  si_put(b, si_DN, si_field_text(n, 4, 1).c_str(), 2);
  int16_t line = 3;
  if (const std::string s = si_field_text(n, 4, 2); !s.empty()) si_put(b, si_DN, s.c_str(), line++);
  std::string city = si_cut(
      si_field_text(n, 5, 1) + ", " + si_field_text(n, 6, 1) + " " + si_field_text(n, 7, 1), 99);
  if (!city.empty() && city[0] == ',') city.clear();
  si_put(b, si_DN, city.c_str(), line++);
  if (const std::string phone = si_field_text(n, 9, 1); !phone.empty())
    si_put(b, si_DN, si_pos_phone_text(phone).c_str(), line);
  if (c) {
    // Authorisation comes from a supervisor, never from the clerk's own say-so.
    if ((si_raw_item(c, -22, 2) & cust_hold) &&
        !hold_released(w, b, "Authorization must be obtained to process this sale.")) {
      w->pws_flags1 |= pws1_stay;
      return false;
    }
    if (const std::string cc = si_field_text(c, 2, 1); !cc.empty()) b->cost_code[0] = cc[0];
    b->taxable_default = fld_text(c, 4, 0)[0] ? 'N' : 'Y';
    if (!b->doc_dma && fld_dint(c, 5, 1)) b->acct_name_b = links_of(c, 5, 1);
    std::string code = si_field_text(c, 8, 1);
    if (code.empty()) code = si_defaults_text(b, 2);
    if (code.empty()) code = "CASH";
    acc_terms(0, code.c_str(), &b->terms_block, nullptr, 0);
    if (!b->doc_dma) {
      // Percents with four decimals, shown in "DI" with two.
      const int64_t terms_pct = money_rescale(b->terms_block.discount_pct, 4, 2).value_or(0);
      int64_t pct = 0;
      if (cash_terms(b) && terms_pct) pct = terms_pct;
      const std::string f9 = si_field_text(c, 9, 1);
      const std::optional<int64_t> own = money_rescale(si_number(f9), 4, 2);
      if (!f9.empty() && own && *own >= terms_pct) pct = *own;
      if (pct) si_put(b, si_DI, si_number_text(pct).c_str());
    }
    if (fld_dint(c, 4, 1)) b->acct_def_d = links_of(c, 4, 1);
    if (!b->doc_dma) {
      const std::string via = si_field_text(c, 6, 1);
      if (!via.empty()) si_put(b, si_SV, via.c_str());
    }
    b->cust_balance = si_raw_item(c, -16, 8);
    b->credit_limit = cash_terms(b) ? 0 : si_number(si_field_text(c, 3, 1));
    b->discount_pct2 = static_cast<double>(si_number(si_field_text(c, 9, 1))) / 1000000.0;
  } else {
    acc_terms(0, "CASH", &b->terms_block, nullptr, 0);
    b->credit_limit = 0;
  }
  RelGL account{};
  b->cur_tax_rate = tax_rate_of(b, db, name, si_link(b, si_ST), &account);
  if (b->stored_tax_rate != 0) b->cur_tax_rate = b->stored_tax_rate;
  si_pos_terms_and_rate(b);
  return true;
}

// The point-of-sale cash name "CASH", made once. -> its address, 0 when it could not be made.
int64_t pos_cash_name(PWS *w, int16_t db) {
  const uint32_t kept = w->pws_flags2;
  w->pws_flags2 |= pws2_no_add_name;
  int64_t dma = getnam(get_nam_quiet, get_kind_any);
  w->pws_flags2 = kept;
  if (dma && read_record(db, dma)) return dma;
  const uint16_t file = dadfil(db, get_name_table);
  memory_module *r = file ? rcalc(db, file) : nullptr;
  if (!r) return 0;
  fld_put(r, 1, 1, "CASH");
  fld_put(r, 2, 1, "CASH SALE");
  fld_put(r, 3, 1, "CASH");
  dma = rcwrt(db, r);
  sb_free_module(r);
  if (dma)
    msg_box_at(msg_caution | msg_yes_no, "Adding a CASH SALE name record...", 0, 0, nullptr,
               nullptr);
  return dma;
}

// The end of every customer entry: the tax account put back, the payment or receivables
// account of the terms, the name record into "NM" (0 for a cash sale without one).
int16_t finish(PWS *w, si_block *b, int64_t found, bool changed, bool from_ship_to) {
  if (b->tax_acct_state == 2) {
    b->tax_acct_state = 0;
    si_put_account(b, si_TC, b->acct_def_e_text, b->acct_def_e);
  }
  if (cash_terms(b)) {
    si_put_account(b, si_CC, b->acct_def_h_text, b->acct_def_h);
  } else if (si_terms_flags(b) & acc_terms_card) {
    si_put_account(b, si_CC, b->acct_def_g_text, b->acct_def_g);
  } else if (changed && !b->doc_dma) {
    RelGL tn = b->acct_tn;
    const int64_t *own = &b->acct_name_a.gl_account;
    int64_t *l = &tn.gl_account;
    for (int i = 0; i < 6; ++i)
      if (own[i]) l[i] = own[i];
    si_put_account(b, si_TN, b->acct_name_a.gl_account ? b->acct_name_a_text : b->acct_tn_text, tn);
  }
  si_put_link(b, si_NM, found);
  si_open_currency(w, static_cast<int16_t>(w->db_number), found);
  if (from_ship_to) {
    w->cur_prompt = si_pmt(b, si_ST);
    w->cur_line = 1;
  }
  return 0;
}

// The customer's ship-to addresses as the choice list of "ST" (fill: one ship-to goes into an
// empty "ST" at once).
void si_ship_to_list(PWS *w, int64_t name, uint16_t db, bool fill) {
  si_block *b = si_block_of(w);
  if (!b || b->pos_mode) return;
  const int16_t d = static_cast<int16_t>(db);
  si_module_ptr n = read_record(d, name);
  const int64_t cust = n ? fld_dint(n.get(), 1, 1) : 0;
  si_module_ptr c = read_record(d, cust);
  if (!c) return;
  if (!fld_dint(c.get(), 2, 1)) {
    put_ship_list(w, b, "");
    return;
  }
  if (const cust_ship_tos ships = cust_ship_to_list(d, c.get()); ships.several) {
    put_ship_list(w, b, ships.choices);
    return;
  }
  if (!fill || !si_text(b, si_ST).empty()) return;
  put_name(b, d, si_ST, fld_dint(c.get(), 2, 1));
  put_ship_list(w, b, "");
}

}  // namespace

void si_put_address(const si_block *b, memory_module *n) {
  const uint16_t p = si_pmt(b, si_address);
  if (!p) return;
  const auto part = [n](int16_t field) { return n ? si_field_text(n, field, 1) : std::string(); };
  // "Springfield, IL 62701", as the point-of-sale display writes it.
  std::string place = part(5);
  if (const std::string state = part(6); !state.empty())
    place += (place.empty() ? "" : ", ") + state;
  if (const std::string zip = part(7); !zip.empty()) place += (place.empty() ? "" : " ") + zip;
  const std::string lines[] = {part(2), part(4), place};
  for (int16_t i = 0; i < 3; ++i)
    si_prompt_put(p, static_cast<int16_t>(i + 1), si_cut(lines[i], 99));
}

void si_customer_step(PWS *pws, int64_t name_record) {
  si_ship_to_list(pws, name_record, pws ? pws->db_number : 0, false);
}

extern "C" int16_t name() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!w || !b) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  const uint16_t nm = si_pmt(b, si_NM);

  // A scan at the customer starts a cash sale's lines.
  if (!b->scan_pending && w->cur_prompt.load() == nm && wedge_ended(w)) {
    b->scan_pending = 1;
    set_input(w, "CASH");
    si_put(b, si_NM, "CASH");
    name();
    b->scan_pending = 0;
    cursor_to_items(w, b);
    return 0;
  }

  b->name_error = 0;
  b->po_required = 0;
  const uint16_t event = w->pmt_ctl.exit_code;
  const uint16_t key = w->pmt_ctl.end_key;
  if (event == 3 || event == 8 || event == 9) return 0;
  if (event == ev_leave_key && key >= key_f2 && key <= key_f4) return 0;
  const int64_t before = si_link(b, si_NM);
  bool changed = (w->pws_flags1 & pws1_value_changed) != 0;
  bool from_ship_to = false;
  int64_t found = 0;

  if (b->pos_mode && w->cur_prompt.load() == nm && key != '*' && typed_text(w).empty()) {
    changed = true;
    set_input(w, "CASH");
    si_put(b, si_NM, "CASH");
    si_put(b, si_BY, "0", 1);
    found = pos_cash_name(w, db);
  } else {
    const uint16_t p = w->cur_prompt.load();
    if (p == si_pmt(b, si_OO)) {
      if (!si_text(b, si_OO).empty()) clear_name(b, si_ST);
      return 0;
    }
    if (p != nm) {
      const int64_t other = getnam(get_nam_no_fail, get_kind_any);
      const bool readable = other && read_record(db, other);
      // The box build goes no further than the ship-to: a name it cannot read is none.
      const bool box = (si_current_profile().features & si_feature_box_prompts) != 0;
      if (p)
        si_prompt_put_link(p, static_cast<int16_t>(w->cur_line.load()),
                           box && !readable ? 0 : other);
      if (box || key != 0 || p != si_pmt(b, si_ST)) return 0;
      if (readable) return 0;
      w->cur_prompt = nm;
      w->cur_line = 1;
      set_input(w, si_text(b, si_NM).c_str());
      from_ship_to = true;
    }
    b->acct_name_c.gl_account = 0;
    b->cash_sale = 0;
    if (typed_text(w).empty() && event != ev_exit && !(event == ev_leave_key && key == key_f5)) {
      if (acc_goto_page(0) == 3) {
        set_input(w, "CASH");
        si_put(b, si_NM, "CASH");
        name();
        return 0;
      }
      w->cur_prompt = si_pmt(b, si_OO);
      w->cur_line = 1;
      w->pws_flags1 |= pws1_stay;
      si_put_link(b, si_NM, 0);
      make_cash_sale(b);
      return finish(w, b, 0, changed, from_ship_to);
    }
    b->acct_name_a = RelGL{};
    found = getnam(get_nam_no_fail | get_nam_box_style, get_kind_customer);
    if (!found || !read_record(db, found)) {
      w->pws_flags1 |= pws1_stay;
      if (si_text(b, si_OO).empty()) {
        b->name_error = 1;
        b->name_error_pmt = w->cur_prompt.load();
      }
      si_put_address(b, nullptr);
      si_put_link(b, si_NM, found);
      si_open_currency(w, db, 0);
      return 0;
    }
    if (b->report_prepay) FindPrepayReceipts(w, low_word(found), high_word(found));
    w->pws_flags1 &= ~pws1_stay;
  }
  if (found != before) changed = true;

  {
    si_module_ptr n = read_record(db, found);
    const bool wrong_kind = (globals_block()->shared_result & get_ui_wrong_kind) != 0;
    const int64_t cust = n && !wrong_kind ? fld_dint(n.get(), 1, 1) : 0;
    if (wedge_ended(w)) cursor_to_items(w, b);
    si_module_ptr c = read_record(db, cust);
    const bool fresh = b->doc_dma == 0;

    // The counter's address box shows the customer as the invoice's does.
    if (n) si_put_address(b, n.get());
    if (b->pos_mode && n && !pos_customer(w, b, db, found, n.get(), c.get())) return 0;
    si_ship_to_list(w, found, w->db_number, true);
    n.reset();
    RelGL tax_account{};
    if (!b->pos_mode) {
      tax_account = look_up_tax(b, db, found);
      show_rate(b);
    }
    if (!c) {
      make_cash_sale(b);
    } else if (!b->pos_mode) {
      memory_module *cr = c.get();
      std::string code = si_field_text(cr, 8, 1);
      if (code.empty()) {
        char t[100] = "";
        acc_terms_code(static_cast<int32_t>(si_raw_item(cr, -20, 4)), t, sizeof t);
        code = t;
      }
      if (code.empty()) code = si_defaults_text(b, 2);
      set_terms(b, code.c_str());

      if (const std::string cc = si_field_text(cr, 2, 1); !cc.empty())
        si_copy_text(b->cost_code, sizeof b->cost_code, cc);
      b->taxable_default = b->tax_exempt ? 'N' : 'Y';
      if (changed && fresh && tax_account.gl_account)
        use_tax_account(b, tax_account);
      else if (b->tax_acct_state)
        b->tax_acct_state = 2;
      if (fld_dint(cr, 4, 1)) {
        b->acct_name_c = links_of(cr, 4, 1);
        dspaccount(&b->acct_name_c, b->acct_name_c_text, account_width);
      } else if (const int64_t center = fld_dint(cr, 4, 2)) {
        b->acct_name_c = RelGL{b->acct_def_d.gl_account, center, 0, 0, 0, 0};
        dspaccount(&b->acct_name_c, b->acct_name_c_text, account_width);
      }
      if (changed && fresh) {
        put_name(b, db, si_SM, fld_dint(cr, 3, 1));
        if (!from_ship_to) {
          if (const int64_t ship = fld_dint(cr, 2, 1)) {
            put_name(b, db, si_ST, ship);
            RelGL ship_tax{};
            b->cur_tax_rate = tax_rate_of(b, db, found, ship, &ship_tax);
            if (b->stored_tax_rate != 0) b->cur_tax_rate = b->stored_tax_rate;
            show_rate(b);
            b->taxable_default = b->tax_exempt ? 'N' : 'Y';
            si_module_ptr sn = read_record(db, ship);
            if (sn && read_record(db, fld_dint(sn.get(), 1, 1)) && ship_tax.gl_account)
              use_tax_account(b, ship_tax);
          } else {
            clear_name(b, si_ST);
          }
        }
        if (const std::string via = si_field_text(cr, 6, 1); !via.empty())
          si_put(b, si_SV, via.c_str());
      }
      b->cust_balance = si_raw_item(cr, -16, 8);
      b->credit_limit = cash_terms(b) ? 0 : si_number(si_field_text(cr, 3, 1));
      b->discount_pct2 = static_cast<double>(si_number(si_field_text(cr, 9, 1))) / 1000000.0;
      b->cust_location = fld_dint(cr, 8, 1);
      b->cust_location_code[0] = 0;
      if (si_module_ptr loc = read_record(db, b->cust_location))
        si_copy_text(b->cust_location_code, 20, si_field_text(loc.get(), 1, 1));

      const uint16_t flags = static_cast<uint16_t>(si_raw_item(cr, -22, 2));
      if (flags & cust_no_charge) {
        msg_show(si_styled(msg_account | msg_refusal),
                 "Customer may not charge on account.\nThis will be a CASH sale.");
        make_cash_sale(b);
        return finish(w, b, found, changed, from_ship_to);
      }
      if (flags & cust_po_required) b->po_required = 1;
      if ((flags & cust_hold) &&
          !hold_released(w, b, "This customer has a hold on all activity!")) {
        c.reset();
        clear_screen();
        return 0;
      }
      si_copy_text(b->ship_text, sizeof b->ship_text, si_field_text(cr, 43, 1));
      if (const int64_t ar = fld_dint(cr, 9, 1)) {
        b->acct_name_a = RelGL{ar, fld_dint(cr, 10, 2), 0, 0, 0, 0};
        dspaccount(&b->acct_name_a, b->acct_name_a_text, account_width);
      }
      if (fresh && cash_terms(b)) {
        b->cash_sale = 2;
        b->credit_memo = 0;
        b->terms_flag100 = 0;
        if (b->tax_acct_state) b->tax_acct_state = 2;
      }
    }
  }

  return finish(w, b, found, changed, from_ship_to);
}
