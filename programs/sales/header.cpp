// The header prompts of orders and quotations: the quotation copied into a new order, the date,
// the customer with its terms, accounts, tax, holds and ship-to choices, the other name
// prompts, the account, terms and interval prompts, and the customer's purchase-order number.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "programs/common/browse.h"
#include "programs/common/customer.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "sales.h"

namespace {

// Event words of the work space.
constexpr uint16_t ev_entered = 1, ev_back_line = 3, ev_back_prompt = 5, ev_line_deleted = 11,
                   ev_terminator = 13, ev_handed_on = 14;

constexpr size_t input_max = 2049;
constexpr int32_t account_width = 40;

// Customer flag bits (fixed item -22).
constexpr uint16_t cust_hold = 0x04, cust_cash_only = 0x08, cust_po_required = 0x10;
// The right that lets a user go on with a customer on hold (class 4, item 27).
constexpr uint32_t rights_class = 4, rights_item = 27, right_hold = 0x0004;
// A G/L account's receivable flag (fixed item -20).
constexpr uint32_t acct_receivable = 0x200;
// getgl's flags for the receivable prompt and for the line accounts.
constexpr uint32_t gl_receivable_lookup = 0x10;

memory_module *const running_screen = nullptr;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

std::string first_line(memory_module *r, int16_t field, int16_t line = 1) {
  const char *t = fld_text(r, field, line);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

std::string cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

std::string text_of(uint16_t p, int16_t line = 1) {
  return p ? first_line(running_screen, static_cast<int16_t>(p), line) : std::string();
}

int64_t link_of(uint16_t p, int16_t line = 1) {
  return p ? fld_dint(running_screen, static_cast<int16_t>(p), line) : 0;
}

void put_link(uint16_t p, int16_t line, int64_t dma) {
  if (p) fld_put_dint(running_screen, static_cast<int16_t>(p), line, low_word(dma), high_word(dma));
}

// The six links of an account as the 64-bit values of p and the five prompts after it.
void put_links(uint16_t p, int16_t line, const RelGL &gl) {
  if (!p) return;
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (uint16_t i = 0; i < 6; ++i) put_link(static_cast<uint16_t>(p + i), line, links[i]);
}

// A name record and its field 1 into a name prompt; false when it cannot be read.
bool put_name(int16_t db, uint16_t p, int64_t dma) {
  if (!p || dma <= 0) return false;
  module_ptr r(rcred(db, low_word(dma), high_word(dma)));
  if (!r) return false;
  sales_put(p, first_line(r.get(), 1).c_str());
  put_link(p, 1, dma);
  return true;
}

module_ptr read_in(int16_t db, int64_t dma, const char *table) {
  const uint16_t file = dma > 0 ? dadfil(db, table) : 0;
  return module_ptr(file ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr);
}

module_ptr read_document(int16_t db, int64_t dma) {
  const uint16_t file = dma > 0 ? ord_file(db) : 0;
  return module_ptr(file ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr);
}

int64_t raw_item(memory_module *r, int16_t item, int32_t width) {
  uint8_t b[8] = {};
  fld_raw_copy(r, item, b, width);
  if (width == 2) return get_u16le(b);
  if (width == 4) return get_i32le(b);
  return get_i64le(b);
}

bool lookup_says(int64_t bit) {
  return (globals_block()->shared_result & bit) != 0;
}

// '*' pressed in a prompt whose terminator keys hold it: the prompt counts as entered with
// "*" after what was typed.
void asterisk_key(PWS *w) {
  if (w->pmt_ctl.exit_code != ev_terminator || w->pmt_ctl.end_key != '*') return;
  w->pmt_ctl.exit_code = ev_entered;
  const size_t n = std::strlen(w->input_buf);
  if (n + 1 < input_max && n + 1 < sizeof w->input_buf) {
    w->input_buf[n] = '*';
    w->input_buf[n + 1] = 0;
  }
}

std::string trimmed(const char *text, int32_t max) {
  char t[300];
  str_copy(text, t, max < static_cast<int32_t>(sizeof t) - 1 ? max : sizeof t - 1);
  str_trim(t);
  return t;
}

// The customer's sales account of customer record c as the order program keeps it: a chain of
// links (each center only after the one before it), the job in any case; with no account but a
// first center only that center changes. false when c names neither.
bool sales_account_of(memory_module *c, RelGL *gl) {
  const int64_t e1 = fld_dint(c, 4, 1), e2 = fld_dint(c, 4, 2);
  if (e1) {
    gl->gl_account = e1;
    gl->center1 = e2;
    gl->center2 = gl->center1 ? fld_dint(c, 4, 3) : 0;
    gl->center3 = gl->center2 ? fld_dint(c, 4, 4) : 0;
    gl->center4 = gl->center3 ? fld_dint(c, 4, 5) : 0;
    gl->gl_job = fld_dint(c, 4, 6);
    return true;
  }
  if (!e2) return false;
  gl->center1 = e2;
  return true;
}

// A customer on hold: a user with the right is asked whether to go on; anyone else is refused
// unless a supervisor gives the password. Nobody approves himself.
bool hold_released(PWS *w) {
  w->pws_flags1 |= pws1_quiet;
  const bool may = up_has_right(rights_class, rights_item, right_hold) != 0;
  w->pws_flags1 &= ~pws1_quiet;
  if (may)
    return msg_ask(msg_account | msg_yes_no,
                   "?Customer has a hold on all activity.\376Are you authorized to proceed?", 0,
                   0) == 1;
  msg_show(msg_account | msg_refusal,
           "Customer has a hold on all activity.\nYou are not authorized to proceed.");
  char hash[8] = "";
  up_setting(nullptr, 0, "SUPERVISOR PASSWORD", hash, sizeof hash - 1);
  return hash[0] && acc_ask_supervisor() != 0;
}

// The lookup of a typed document number: its document, 0 when none. The number is looked up
// as typed without the blanks around it; the index's key rules (case, blanks inside) apply to
// the comparison as to the lookup.
int64_t find_number(int16_t db, const char *typed, int32_t which) {
  const std::string n = trimmed(typed, 99);
  if (n.empty() || n.size() > static_cast<size_t>(ord_number_width)) return 0;
  return ord_find_number(db, n.c_str(), which, 0, nullptr);
}

struct index_ptr {
  memory_module *h;
  ~index_ptr() {
    if (h) sb_free_module(h);
  }
};

// The rows of a pick list walk and what came of it.
struct list_outcome {
  int rows = 0;
  int64_t chosen = 0;
};

list_outcome run_list(PWS *w, browse_walk &wk, const browse_column *columns, int count,
                      std::string *texts) {
  list_outcome out;
  browse_list_start(&w->pick_list, columns, count);
  wk.letter = browse_group;
  wk.pick = &w->pick_list;
  wk.add_row = [&](int64_t) {
    for (int i = 0; i < count; ++i) w->pick_list.texts[i] = texts[i].c_str();
    ++out.rows;
  };
  const browse_result res = browse_run(wk);
  out.chosen = out.rows ? res.dma : 0;
  return out;
}

std::string date_text(uint16_t day, const char *picture, bool eight) {
  char digits[12] = {}, out[24] = {};
  if (!day) return "";
  if (eight)
    str_from_date8(day, digits, sizeof digits - 1);
  else
    str_from_date6(day, digits, sizeof digits - 1);
  using_format(20, picture, out, digits, static_cast<const char *>(nullptr));
  return out;
}

// A quotation is past its expiry date on the work date (a quotation without one never is).
bool expired(memory_module *q, uint16_t work_date) {
  const uint16_t until = ord_date(q, ord_item_date_10);
  return until && until < work_date;
}

// The open quotations of the customer (customer 0: of every customer) listed for a choice.
// 0 when none was chosen (the user told when there was none to list).
int64_t choose_quote(PWS *w, so_block *b, int16_t db, int64_t customer) {
  index_ptr index{ord_open_index(db, ord_ix_customer_quote)};
  if (!index.h) return 0;
  uint8_t key[300] = {}, prefix[300] = {};
  const int32_t key_length = ord_customer_quote_key(index.h, customer, 0, "", prefix, 300);
  if (key_length <= 8) return 0;
  if (customer) std::memcpy(key, prefix, 8);
  std::string texts[3];
  browse_walk wk;
  wk.db = db;
  wk.index = index.h;
  wk.key = key;
  wk.key_length = key_length;
  wk.past_end = [&](const uint8_t *k) { return customer && std::memcmp(k, prefix, 8) != 0; };
  wk.key_ok = [&](const uint8_t *k) {
    return (k[8] & ord_flag_quote) && !(k[8] & ord_flag_complete);
  };
  wk.accept = [&](int64_t dma) {
    module_ptr q = read_document(db, dma);
    if (!q) return false;
    texts[0] = first_line(q.get(), ord_fld_number);
    texts[1] = date_text(ord_date(q.get(), ord_item_date), "' /  /   '", true);
    std::string what = first_line(q.get(), ord_fld_description);
    if (expired(q.get(), b->work_date)) what += " {{c=ired}}(expired)";
    texts[2] = cut(what, 100);
    return true;
  };
  const browse_column columns[3] = {
      {"Quote No.", 90, 18}, {"Date", 60, 4130}, {"Description", 240, 18}};
  const list_outcome out = run_list(w, wk, columns, 3, texts);
  if (!out.rows) msg_show(msg_note, "Customer has no open quotes");
  if (!out.chosen) w->pws_flags1 |= pws1_stay;
  return out.chosen;
}

// The quotation at dma shown as a new order made from it: the number and dates typed before,
// no flags, the quotation named in "QT".
void copy_quote(const sales_profile &P, PWS *w, so_block *b, int16_t db, int64_t dma) {
  {
    module_ptr q = read_document(db, dma);
    if (!q) return;
    if (expired(q.get(), b->work_date))
      msg_show(msg_plain, "Quote has expired. You may still use it");
  }
  b->edit_mode = 0;
  w->pws_flags1 &= ~pws1_value_changed;
  const std::string number = cut(text_of(b->pmt[so_SO]), 99);
  const std::string day = cut(text_of(b->pmt[so_DT]), 9);
  const std::string ship = cut(text_of(b->pmt[so_SD]), 9);
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  b->doc_dma = dma;
  if (!sales_show_document(P, w, b, static_cast<uint16_t>(db))) return;
  sales_put(b->pmt[so_QT], text_of(b->pmt[so_SO]).c_str());
  put_link(b->pmt[so_QT], 1, dma);
  sales_put(b->pmt[so_SO], number.c_str());
  sales_put(b->pmt[so_DT], day.c_str());
  sales_put(b->pmt[so_SD], ship.c_str());
  // The quotation's expiry and next-call dates sit where an order keeps its "CD" date and when
  // it was last invoiced: a new order has neither.
  sales_put(b->pmt[so_CD], "");
  sales_put(b->pmt[so_LI], "");
  put_link(b->pmt[so_SO], 1, 0);
  sales_put(b->pmt[so_FL], "");
  sales_put(b->pmt[so_mode], "Add:");
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  b->doc_dma = 0;
}

// The tax of the document on the screen for the customer and ship-to: rate and letter.
void order_tax(so_block *b, int16_t db, int64_t name, int64_t ship_to) {
  const cust_tax tax = cust_tax_of(db, name, ship_to, str_to_date(text_of(b->pmt[so_DT]).c_str()));
  b->tax_rate_doc = tax.found ? tax.rate : b->tax_rate_default;
  b->tax_code = tax.exempt ? 1 : 0;
  str_copy(tax.code, b->tax_codes, sizeof b->tax_codes - 1);
  b->tax_letter[0] = b->tax_code ? 'N' : 'Y';
  b->tax_letter[1] = 0;
}

// The ship-to choices of "ST" from the customer of name record `name`: several give a choice
// list; one goes into "ST" when fill is set; none empties the list.
void so_ship_to_choices(PWS *w, so_block *b, int16_t db, int64_t name, bool fill) {
  const uint16_t st = b->pmt[so_ST];
  module_ptr n(name > 0 ? rcred(db, low_word(name), high_word(name)) : nullptr);
  const int64_t customer = n ? fld_dint(n.get(), 1, 1) : 0;
  module_ptr c(customer > 0 ? rcred(db, low_word(customer), high_word(customer)) : nullptr);
  if (!c) return;
  const cust_ship_tos ships = cust_ship_to_list(db, c.get());
  if (ships.several) {
    cust_put_choices(w, st, ships.choices, cust_choice_list);
    return;
  }
  if (ships.first && fill) put_name(db, st, ships.first);
  cust_put_choices(w, st, "", "");
}

// A typed name that is no customer: the cursor stays, and says why, unless it moves back or
// keys are handed on; the document then has no customer. An empty customer is left as the
// invoice's is (the lookup would hold the cursor without a word): the order is refused its
// missing customer when it is filed.
void not_a_customer(PWS *w, so_block *b, bool tell) {
  const uint16_t ev = w->pmt_ctl.exit_code;
  if (ev == ev_back_line || ev == ev_handed_on || !w->input_buf[0]) {
    w->pws_flags1 &= ~pws1_stay;
  } else if (tell && w->input_buf[0]) {
    w->pws_flags1 |= pws1_stay;
    msg_show(msg_refusal, "Name must be a customer");
  }
  b->no_customer = 1;
  b->tax_letter[0] = 'Y';
  b->tax_letter[1] = 0;
}

// The receivable account of the order for its customer: the customer's own, else the
// default; "TA" changes only when the account does.
void customer_receivable(so_block *b, memory_module *c) {
  b->acct_cust_ar = RelGL{};
  b->acct_cust_ar_text[0] = 0;
  if (const int64_t own = fld_dint(c, 9, 1)) {
    b->acct_cust_ar.gl_account = own;
    b->acct_cust_ar.center1 = fld_dint(c, 10, 2);
    dspaccount(&b->acct_cust_ar, b->acct_cust_ar_text, account_width);
  }
  const bool own = b->acct_cust_ar.gl_account != 0;
  const RelGL &use = own ? b->acct_cust_ar : b->acct_default_ar;
  if (use.gl_account == b->acct_doc_ar.gl_account) return;
  b->acct_doc_ar = use;
  str_copy(own ? b->acct_cust_ar_text : b->acct_default_ar_text, b->acct_doc_ar_text, 39);
  sales_put_account(b->pmt[so_TA], b->acct_doc_ar, b->acct_doc_ar_text);
}

// The terms text of customer record c: its code, else the code of its terms number.
std::string terms_of(memory_module *c) {
  std::string t = cut(first_line(c, 8), 99);
  if (t.empty()) {
    char code[100] = "";
    acc_terms_code(static_cast<int32_t>(raw_item(c, -20, 4)), code, sizeof code - 1);
    t = code;
  }
  return t;
}

// The customer's ship via (field 6 of customer record c) into prompt sv. A customer without one
// leaves the ship via there, the defaults' or one typed, as the sales invoice does: a document
// is not left without one, nor is a quotation made into an order without one.
void customer_ship_via(uint16_t sv, memory_module *c) {
  const std::string via = first_line(c, 6);
  if (!via.empty()) sales_put(sv, via.c_str());
}

// A ship-to typed on an order: its own ship via (that of the customer record it names) into
// prompt sv. A ship-to without one leaves the order's ship via, the customer's or the one the
// order had.
void ship_to_ship_via(uint16_t sv, int16_t db, int64_t ship) {
  module_ptr n = read_in(db, ship, get_name_table);
  if (!n) return;
  module_ptr c = read_in(db, fld_dint(n.get(), 1, 1), get_customer_table);
  if (c) customer_ship_via(sv, c.get());
}

// What the customer prompt of an order fills from customer record c. false when a hold
// refused the customer.
bool order_customer(PWS *w, so_block *b, int16_t db, int64_t name, memory_module *c) {
  const uint16_t flags = static_cast<uint16_t>(raw_item(c, -22, 2));
  if (flags & cust_cash_only)
    msg_show(msg_account | msg_refusal,
             "Customer may not charge on account.\nThis will be a CASH sale.");
  else
    b->customer_word = flags & cust_po_required;
  // A hold stops a cash-only customer as well.
  if ((flags & cust_hold) && !hold_released(w)) {
    w->pws_flags1 |= pws1_stay;
    return false;
  }
  sales_put(b->pmt[so_TR], (flags & cust_cash_only) ? "CASH" : terms_of(c).c_str());

  if (sales_account_of(c, &b->acct_cust_sales))
    dspaccount(&b->acct_cust_sales, b->acct_cust_sales_text, account_width);

  str_copy(first_line(c, 2).c_str(), b->price_code, 9);
  b->cust_balance = raw_item(c, -16, 8);
  b->credit_limit = sb_text_to_int64(fld_text(c, 3, 1));
  const int64_t discount = sb_text_to_int64(fld_text(c, 9, 1));
  b->price_multiplier = discount ? 1000000 - discount : 0;
  b->cust_location = fld_dint(c, 8, 1);
  if (b->cust_location) {
    b->location_name[0] = 0;
    module_ptr loc(rcred(db, low_word(b->cust_location), high_word(b->cust_location)));
    if (loc) str_copy(first_line(loc.get(), 1).c_str(), b->location_name, 19);
  }

  const int64_t ship = fld_dint(c, 2, 1);
  const bool shipped = put_name(db, b->pmt[so_ST], ship);
  if (!shipped && (w->pws_flags1 & pws1_value_changed)) {
    sales_put(b->pmt[so_ST], "");
    put_link(b->pmt[so_ST], 1, 0);
  }
  order_tax(b, db, name, shipped ? ship : 0);
  put_name(db, b->pmt[so_SM], fld_dint(c, 3, 1));
  customer_ship_via(b->pmt[so_SV], c);
  str_copy(first_line(c, 43).c_str(), b->account_mask, 19);
  customer_receivable(b, c);
  return true;
}

// The typed number of a document with the customer's purchase-order number typed, other than
// the one shown: 0 when none.
int64_t po_used_elsewhere(int16_t db, const std::string &po, int64_t shown) {
  index_ptr index{ord_open_index(db, ord_ix_customer_po)};
  if (!index.h || po.empty()) return 0;
  for (uint16_t status : {uint16_t(0), ord_flag_complete}) {
    uint8_t want[300], at[300];
    const int32_t k = ord_po_key(index.h, status, po.c_str(), want, sizeof want);
    if (k <= 1) return 0;
    std::memcpy(at, want, sizeof at);
    // Every document under the number, so that the one shown does not hide another.
    for (int64_t dma = ixbest(db, index.h, at); dma; dma = ixstep(db, index.h, at, 1)) {
      if (std::memcmp(at, want, static_cast<size_t>(k)) != 0) break;
      if (dma != shown) return dma;
    }
  }
  return 0;
}

// What both programs' purchase-order prompts work with.
struct po_view {
  PWS *w;
  int16_t db;
  uint16_t NM;
  const char *number_title;
  int64_t *doc_dma;
  memory_module **doc_rec;
  uint16_t *edit_mode;
  std::function<void()> load;
};

int64_t choose_unpaid(const po_view &v, const std::string &typed) {
  const int64_t customer = link_of(v.NM);
  if (!customer) {
    msg_show(msg_refusal, "Customer must be specified");
    return 0;
  }
  std::string po;
  for (char ch : typed)
    if (ch != '*') po += ch;
  index_ptr index{ord_open_index(v.db, ord_ix_customer_po)};
  if (!index.h) return 0;
  uint8_t key[300] = {};
  const int32_t key_length = ord_po_key(index.h, 0, cut(po, 20).c_str(), key, sizeof key);
  if (key_length <= 1) return 0;
  std::string texts[4];
  browse_walk wk;
  wk.db = v.db;
  wk.index = index.h;
  wk.key = key;
  wk.key_length = key_length;
  wk.past_end = [&](const uint8_t *k) { return k[0] != 0; };
  wk.accept = [&](int64_t dma) {
    module_ptr r = read_document(v.db, dma);
    if (!r || ord_link(r.get(), ord_link_customer, 1) != customer) return false;
    int64_t balance = 0;
    for (int16_t i = 1; i <= ord_max_lines; ++i) {
      // Unit prices are stored scaled already.
      const std::string stored = first_line(r.get(), ord_fld_unit_price, i);
      if (stored.empty()) break;
      const int64_t price = sb_text_to_int64(stored.c_str());
      bool no_quantity = false;
      int64_t quantity = ord_line_scaled(r.get(), ord_fld_quantity, i, &no_quantity);
      if (no_quantity) quantity = 10000;
      balance += sales_money(money_mul_div(quantity, price, money_rate_one));
    }
    char amount[40] = {};
    texts[0] = date_text(ord_date(r.get(), ord_item_date), "' /  / '", false);
    texts[1] = cut(first_line(r.get(), ord_fld_number), 39);
    texts[2] = cut(first_line(r.get(), ord_fld_description), 39);
    texts[3] = sb_int64_to_text(low_word(balance), high_word(balance), amount, 39);
    return true;
  };
  const browse_column columns[4] = {{"Date", 60, 4130},
                                    {v.number_title, 90, 18},
                                    {"Description", 190, 18},
                                    {"Balance", 90, 18562}};
  const list_outcome out = run_list(v.w, wk, columns, 4, texts);
  if (!out.rows) msg_show(msg_note, "No unpaid orders");
  if (!out.chosen) v.w->pws_flags1 |= pws1_stay;
  return out.chosen;
}

int16_t purchase_order(const po_view &v) {
  PWS *w = v.w;
  asterisk_key(w);
  const std::string typed = w->input_buf;
  if (typed.empty()) return 0;
  int64_t dma = 0;
  if (typed.find('*') != std::string::npos) {
    dma = choose_unpaid(v, typed);
  } else {
    dma = po_used_elsewhere(v.db, cut(typed, 20), *v.doc_dma);
    if (dma && msg_ask(msg_yes_no, "Customer PO number has been used.\376Examine it.", 0, 0) != 1)
      dma = 0;
  }
  if (!dma) return 0;
  if (*v.doc_rec) sb_free_module(*v.doc_rec);
  *v.doc_rec = nullptr;
  *v.doc_dma = dma;
  *v.edit_mode = 0;
  w->pws_flags1 &= ~pws1_value_changed;
  v.load();
  return 0;
}

// The typed date, when it is one a document number prompt would take, becomes the date new
// documents get.
void remember_date(PWS *w, char *date_text, int32_t size) {
  if (acc_check_docno(0, w->input_buf) != 0) return;
  str_copy(w->input_buf, date_text, size - 1 < 11 ? size - 1 : 11);
}

}  // namespace

void sales_ship_to_routine(const sales_profile &P, PWS *w, sales_block *b, uint16_t database,
                           int64_t name, bool fill) {
  // The quotation's ship-to is the customer's own: it has no choices.
  if (w && b && !sales_is_quote(P))
    so_ship_to_choices(w, b, static_cast<int16_t>(database), name, fill);
}

int16_t sales_quote(const sales_profile &P) {
  PWS *w = pws_preamble();
  so_block *b = sales_block_of(w, P);
  if (!w || !b) return 0;
  const uint16_t ev = w->pmt_ctl.exit_code;
  if (ev == ev_back_prompt || ev == ev_back_line) return 0;
  asterisk_key(w);
  const std::string typed = w->input_buf;
  if (typed.empty()) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  int64_t dma = 0;
  if (typed.back() == '*') {
    dma = choose_quote(w, b, db, link_of(b->pmt[so_NM]));
  } else {
    dma = find_number(db, typed.c_str(), ord_find_quotes);
    if (!dma) msg_show(msg_plain, "Quote not found");
  }
  if (dma) copy_quote(P, w, b, db, dma);
  return 0;
}

int16_t sales_date(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (w && b) remember_date(w, b->date_text, sizeof b->date_text);
  return 0;
}

namespace {

// The order's customer prompt: a name that is no customer is refused; a customer on hold may
// be refused; the customer's values fill the order unless a document is loaded.
void order_name(PWS *w, sales_block *b, int16_t db, uint16_t p) {
  const int64_t found = getnam(get_nam_no_fail | get_nam_box_style, get_kind_customer);
  module_ptr n = lookup_says(get_ui_wrong_kind) ? nullptr : read_in(db, found, get_name_table);
  if (!found || !n) {
    b->acct_cust_sales = RelGL{};
    not_a_customer(w, b, true);
    put_link(p, 1, found);
    return;
  }
  w->pws_flags1 &= ~pws1_stay;
  sales_put(b->pmt[so_address], cust_address_line(n.get(), 99).c_str());
  so_ship_to_choices(w, b, db, found, true);
  const int64_t customer = fld_dint(n.get(), 1, 1);
  n.reset();
  // The customer of a loaded document keeps the document's values.
  if (!b->doc_rec) {
    module_ptr c = read_in(db, customer, get_customer_table);
    if (!c) {
      not_a_customer(w, b, true);
    } else if (!order_customer(w, b, db, found, c.get())) {
      // Refused on hold: the customer is not taken.
      b->no_customer = 1;
      b->tax_letter[0] = 'Y';
      b->tax_letter[1] = 0;
      put_link(p, 1, 0);
      return;
    }
  }
  put_link(p, 1, found);
}

// The quotation's customer prompt: any name is taken; a customer's values fill a new
// quotation.
void quote_name(const sales_profile &P, PWS *w, sales_block *b, int16_t db, uint16_t p) {
  auto pm = [&](sales_label l) { return sales_prompt(b, P, l); };
  const int64_t found = getnam(get_nam_no_fail | get_nam_box_style, get_kind_customer);
  module_ptr n = read_in(db, found, get_name_table);
  module_ptr c;
  if (n) {
    w->pws_flags1 &= ~pws1_stay;
    sales_put(pm(sl_address), cust_address_line(n.get(), 99).c_str());
    if (!b->doc_rec) c = read_in(db, fld_dint(n.get(), 1, 1), get_customer_table);
  }
  if (!n || (!b->doc_rec && !c)) {
    // A quotation may go to a name that is no customer: no message, the cursor moves on.
    const uint16_t ev = w->pmt_ctl.exit_code;
    if (ev == ev_back_line || ev == ev_handed_on) w->pws_flags1 &= ~pws1_stay;
    b->no_customer = 1;
    b->tax_letter[0] = 'Y';
    b->tax_letter[1] = 0;
  } else if (c) {
    memory_module *cr = c.get();
    sales_put(pm(sl_TR), terms_of(cr).c_str());
    // The customer's sales account serves as the default line account.
    const int64_t e1 = fld_dint(cr, 4, 1), e2 = fld_dint(cr, 4, 2);
    if (e1 || e2) {
      if (e1) {
        b->acct_default_line = RelGL{
            e1, e2, fld_dint(cr, 4, 3), fld_dint(cr, 4, 4), fld_dint(cr, 4, 5), fld_dint(cr, 4, 6)};
      } else {
        b->acct_default_line.center1 = e2;
      }
      dspaccount(&b->acct_default_line, b->acct_default_line_text, account_width);
    }
    const std::string code = first_line(cr, 2);
    b->price_code[0] = code.empty() ? 0 : code[0];
    b->price_code[1] = 0;
    b->tax_letter[0] = fld_text(cr, 4, 0)[0] ? 'N' : 'Y';
    b->tax_letter[1] = 0;
    const int64_t rate = sb_text_to_int64(fld_text(cr, 5, 1));
    b->tax_rate_doc = rate ? static_cast<double>(rate) : b->tax_rate_default;
    b->cust_balance = raw_item(cr, -16, 8);
    b->credit_limit = sb_text_to_int64(fld_text(cr, 3, 1));
    b->price_multiplier = 1000000 - sb_text_to_int64(fld_text(cr, 9, 1));
    put_name(db, pm(sl_ST), fld_dint(cr, 2, 1));
    put_name(db, pm(sl_SM), fld_dint(cr, 3, 1));
    customer_ship_via(pm(sl_SV), cr);
    if (b->acct_doc_ar.gl_account != b->acct_default_ar.gl_account) {
      b->acct_doc_ar = b->acct_default_ar;
      str_copy(b->acct_default_ar_text, b->acct_doc_ar_text, 39);
      sales_put_account(pm(sl_TA), b->acct_doc_ar, b->acct_doc_ar_text);
    }
  }
  put_link(p, 1, found);
}

}  // namespace

int16_t sales_name(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (!w || !b) return 0;
  const bool quote = sales_is_quote(P);
  const int16_t db = static_cast<int16_t>(w->db_number);
  b->no_customer = 0;
  if (!quote) b->customer_word = 0;
  const uint16_t p = w->cur_prompt.load();
  if (p != sales_prompt(b, P, sl_NM)) {
    // Another name prompt: the name record typed, on the order the ship-to's tax.
    const int64_t found = getnam(get_nam_no_fail, get_kind_any);
    put_link(p, static_cast<int16_t>(w->cur_line.load()), found);
    w->pws_flags1 &= ~pws1_stay;
    if (!quote && p && p == sales_prompt(b, P, sl_ST)) {
      order_tax(b, db, link_of(sales_prompt(b, P, sl_NM)), found);
      ship_to_ship_via(b->pmt[so_SV], db, found);
    }
    return 0;
  }
  if (quote)
    quote_name(P, w, b, db, p);
  else
    order_name(w, b, db, p);
  // The customer's currency is the document's.
  sales_open_currency(w, db, link_of(p));
  sales_companions(P, b, db);
  return 0;
}

int16_t sales_account(const sales_profile &P) {
  PWS *w = pws_preamble();
  so_block *b = sales_block_of(w, P);
  if (!w || !b) return 0;
  asterisk_key(w);
  b->cust_state = 0;
  const uint16_t ev = w->pmt_ctl.exit_code;
  if (ev == ev_line_deleted) return sales_quantity(P);
  if (!w->input_buf[0] && ev > ev_entered) return 0;
  const uint16_t p = w->cur_prompt.load();
  const int16_t line = static_cast<int16_t>(w->cur_line.load());
  const bool receivable = p && p == b->pmt[so_TA];
  RelGL gl{};
  getgl(receivable ? gl_receivable_lookup : get_gl_no_fail, &gl);
  if (receivable) {
    if (!gl.gl_account) {
      w->pws_flags1 |= pws1_stay;
      put_links(p, 1, RelGL{});
      return 0;
    }
    sb_pause(200);
    const int16_t db = static_cast<int16_t>(w->db_number);
    module_ptr r = read_in(db, gl.gl_account, get_gl_table);
    if (r && !(raw_item(r.get(), -20, 4) & acct_receivable)) {
      msg_show(msg_note,
               "That account is not an A/R account.\nAn Account Receivable should be used.");
      unhelp();
    }
  }
  if (lookup_says(get_ui_failed)) {
    b->cust_state = 1;
    b->account_state = p;
    w->pws_flags1 |= pws1_stay;
    return 0;
  }
  if (p && p == b->pmt[so_AC]) {
    b->acct_default_line = gl;
    dspaccount(&gl, b->acct_default_line_text, account_width);
  } else if (receivable) {
    b->acct_default_ar = gl;
    dspaccount(&gl, b->acct_default_ar_text, account_width);
  }
  put_links(p, line, gl);
  return 0;
}

int16_t sales_terms(const sales_profile &P) {
  PWS *w = pws_preamble();
  so_block *b = sales_block_of(w, P);
  if (!w || !b) return 0;
  char text[120] = "";
  acc_terms(0, text_of(b->pmt[so_TR]).c_str(), nullptr, text, 100);
  sales_put(b->pmt[so_TR], str_upper(text));
  const uint16_t ta = b->pmt[so_TA];
  if (b->acct_cust_ar.gl_account) {
    sales_put_account(ta, b->acct_cust_ar, b->acct_cust_ar_text);
  } else if (!link_of(ta) && b->acct_default_ar.gl_account) {
    sales_put_account(ta, b->acct_default_ar, b->acct_default_ar_text);
  }
  return 0;
}

int16_t sales_interval(const sales_profile &P) {
  PWS *w = pws_preamble();
  so_block *b = sales_block_of(w, P);
  if (!w || !b) return 0;
  const std::string interval = text_of(b->pmt[so_FR]);
  if (interval.empty() || interval[0] != 'E') return 0;
  char letters[100];
  str_copy(text_of(b->pmt[so_FL]).c_str(), letters, 99);
  const uint16_t bits = static_cast<uint16_t>(acc_flags_to_bits(letters) | ord_flag_interval_e);
  if (acc_bits_to_flags(bits, letters, sizeof letters - 1)) sales_put(b->pmt[so_FL], letters);
  return 0;
}

int16_t sales_purchase_invoice(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (!w || !b) return 0;
  const uint16_t db = w->db_number;
  return purchase_order({w, static_cast<int16_t>(db), sales_prompt(b, P, sl_NM), P.number_title,
                         &b->doc_dma, &b->doc_rec, &b->edit_mode,
                         [&] { sales_show_document(P, w, b, db); }});
}
