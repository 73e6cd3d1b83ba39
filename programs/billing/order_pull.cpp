// Pulling a sales order or a quote into an invoice: the "SO" prompt finds the document (by
// number, or from a list of the customer's open ones), checks its customer, warns when it is
// completed or expired, copies its header and, into an invoice without lines, its open lines.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/record.h"
#include "common/screen.h"
#include "currency.h"
#include "invoice_prompts.h"
#include "programs/common/browse.h"
#include "programs/common/customer.h"
#include "programs/common/doc_stock.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "programs/common/pricing.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "si_prompt.h"

namespace {

constexpr uint16_t ev_next = 1, ev_up = 3, ev_back = 5, ev_exit = 13;
constexpr int32_t account_width = 100;
constexpr int64_t one = 10000;  // a quantity of 1 (four decimals)

constexpr int16_t item_flags = -2;  // the item's flag word (get_item_*)

// The box build's line names: prompts of its screen by number, each from a link of the order
// line (order fields 12, 15 and 13).
struct name_column {
  uint16_t prompt;
  int16_t order_field;
};
constexpr name_column name_columns[] = {{46, 12}, {47, 15}, {48, 13}};

bool box_order() {
  return (si_current_profile().features & si_feature_box_order) != 0;
}

// What the typed text asks for.
enum class pull_mode { any, orders, quotes };

std::string trimmed(const std::string &s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const size_t e = s.find_last_not_of(' ');
  return s.substr(a, e - a + 1);
}

int64_t number_at(memory_module *r, int16_t field, int e) {
  const std::string t = si_field_text(r, field, static_cast<int16_t>(e));
  return t.empty() ? 0 : sb_text_to_int64(t.c_str());
}

int64_t &link_of(RelGL &g, int n) {
  return (&g.gl_account)[n - 1];
}

int64_t link_of(const RelGL &g, int n) {
  return (&g.gl_account)[n - 1];
}

std::string account_text(const RelGL &gl) {
  char text[account_width + 1] = "";
  dspaccount(&gl, text, account_width);
  return text;
}

// The whole value of a record's text field (every line) into a prompt, when it holds any.
void put_whole(const si_block *b, si_label label, memory_module *r, int16_t field) {
  const char *t = fld_text(r, field, 0);
  if (t && *t) si_prompt_put(si_pmt(b, label), 0, t);
}

struct pull {
  PWS *w;
  si_block *b;
  int16_t db;
  uint16_t item_file, aux_file;
  si_module_ptr doc;
  si_module_ptr customer;  // the invoice customer's account record (may be null)
  std::string pcode;       // the customer's price code, for lines without one
};

si_module_ptr read_name(const pull &p, int64_t dma) {
  return dma > 0 ? si_module_ptr(rcred(p.db, low_word(dma), high_word(dma))) : nullptr;
}

// A name record's code into a name prompt; nothing when the record does not read.
void put_name(const pull &p, si_label label, int64_t dma) {
  si_module_ptr n = read_name(p, dma);
  if (!n) return;
  si_put_link(p.b, label, dma);
  si_put(p.b, label, si_field_text(n.get(), 1, 1).c_str());
}

// The document is not pulled in: "SO" keeps no link.
void refuse(si_block *b, const char *message) {
  if (message) msg_show(msg_plain, message);
  si_put_link(b, si_SO, 0);
}

// The list of the customer's open orders and quotes (everyone's when the invoice has no
// customer). -> the document chosen, 0 when there was none or the user left the list.
int64_t pick_document(PWS *w, si_block *b, int16_t db, pull_mode mode, bool *listed) {
  *listed = false;
  const int64_t cust = si_link(b, si_NM);
  si_module_ptr index(ord_open_index(db, ord_ix_customer_quote));
  if (!index) return 0;
  uint8_t key[300] = {}, prefix[300] = {};
  const int32_t k = ord_customer_quote_key(index.get(), cust, 0, "", prefix, sizeof prefix);
  if (k < 9) return 0;
  if (cust) std::memcpy(key, prefix, 8);

  static const browse_column columns[] = {{"Order", 100, 2066}, {"Date", 70, 4130},
                                          {"O/Q", 30, 34},      {"CycleCd", 80, 2},
                                          {"Exp", 50, 2},       {"Description", 250, 18}};
  db_pick_block &pb = w->pick_list;
  browse_list_start(&pb, columns, 6);

  const uint16_t file = ord_file(db);
  std::array<std::string, 6> cells;
  int rows = 0;
  browse_walk walk;
  walk.db = db;
  walk.index = index.get();
  walk.key = key;
  walk.key_length = k;
  walk.letter = browse_group;
  walk.pick = &pb;
  walk.past_end = [&](const uint8_t *at) { return cust && std::memcmp(at, prefix, 8) != 0; };
  walk.key_ok = [&](const uint8_t *at) {
    const uint8_t flags = at[8];
    if (flags & ord_flag_complete) return false;
    const bool quote = (flags & ord_flag_quote) != 0;
    return !(quote && mode == pull_mode::orders) && !(!quote && mode == pull_mode::quotes);
  };
  walk.accept = [&](int64_t dma) { return si_read(db, dma, file) != nullptr; };
  walk.add_row = [&](int64_t dma) {
    const si_module_ptr r = si_read(db, dma, file);
    const bool quote = ord_is_quote(r.get());
    const uint16_t last = ord_date(r.get(), ord_item_date_10);
    char date[16] = "";
    str_from_date8(ord_date(r.get(), ord_item_date), date, sizeof date);
    std::string shown;
    if (std::strlen(date) == 8)
      shown = std::string(date, 2) + "/" + std::string(date + 2, 2) + "/" + (date + 6);
    cells[0] = si_field_text(r.get(), ord_fld_number, 1);
    cells[1] = shown;
    cells[2] = quote ? "Q" : "O";
    cells[3] = si_field_text(r.get(), ord_fld_cycle_code, 1);
    if (quote)
      cells[4] = last && last < b->doc_date ? "{{c=ired}}expired{{c=}}" : "";
    else
      cells[4] = cells[3];
    cells[5] = si_field_text(r.get(), ord_fld_description, 1);
    for (size_t c = 0; c < cells.size(); ++c) pb.texts[c] = cells[c].c_str();
    ++rows;
  };
  const browse_result chosen = browse_run(walk);
  *listed = rows > 0;
  return chosen.dma;
}

// The price record of an item: its category's item when it is priced by category (the item
// itself when there is none).
si_module_ptr category_record(const pull &p, memory_module *item) {
  if (!(pricing_options(item) & pricing_category)) return nullptr;
  char key_text[128];
  str_copy(si_field_text(item, 26, 1).c_str(), key_text, 99);
  str_trim(key_text);
  str_upper(key_text);
  if (!key_text[0] || !p.item_file) return nullptr;
  si_module_ptr index(idx_open(p.db, static_cast<int16_t>(p.item_file), 1));
  if (!index) return nullptr;
  uint8_t element[128] = {};
  std::memcpy(element, key_text, std::min<size_t>(std::strlen(key_text), 100));
  const int64_t found = ixbest(p.db, index.get(), element);
  if (!found) return nullptr;
  si_module_ptr rec = si_read(p.db, found, p.item_file);
  if (!rec) return nullptr;
  char number[128];
  str_copy(si_field_text(rec.get(), 1, 1).c_str(), number, 99);
  str_upper(number);
  if (std::strcmp(number, key_text) != 0) return nullptr;
  return rec;
}

// The element of R's price columns whose sales account a pulled line takes: the last quantity
// break the line reaches among the columns of its price code (all columns when the code is
// there once), else the code's own column, else the first.
int account_column(memory_module *R, const std::string &code, int64_t quantity) {
  const pricing_level level = pricing_level_of(R, code);
  const int k = code.empty() ? 0 : level.level;
  const bool dup = k && level.again;
  int last_break = 0;
  const int32_t breaks = fld_text_count(R, 10);
  for (int m = 1; m <= breaks; ++m) {
    const std::string t = pricing_text(R, 10, m);
    if (t.empty()) continue;
    const std::string cm = pricing_text(R, 11, m);
    if (!(cm.empty() || str_compare(cm.c_str(), code.c_str()) == 0 || !dup)) continue;
    // To four decimals; a break quantity past 64 bits is never reached.
    const std::optional<int64_t> at = money_rescale(sb_text_to_int64(t.c_str()), 2, 4);
    if (at && *at != 0 && *at <= quantity) last_break = m;
  }
  if (last_break) return last_break;
  return k ? k : 1;
}

// The sales account of pulled line i (document line j) when the document gives none.
void pulled_sales_account(pull &p, int16_t i, int16_t j, memory_module *item, int64_t aux_link) {
  si_block *b = p.b;
  RelGL stored = ord_line_account(p.doc.get(), j);
  RelGL l{};
  l.gl_account = stored.gl_account;
  l.center1 = stored.center1;
  if (l.gl_account && l.center1) {
    si_put_account(b, si_AC, account_text(l).c_str(), l, i);
    return;
  }
  RelGL a{};
  if (!item) {
    a = b->acct_def_d;
  } else {
    std::string code = si_cut(si_text(b, si_PC, i), 5);
    if (code.empty()) {
      code = si_cut(b->cost_code, 5);
      si_put(b, si_PC, code.c_str(), i);
    }
    si_module_ptr category = category_record(p, item);
    memory_module *R = category ? category.get() : item;
    int64_t q4 = si_scaled_quantity(si_text(b, si_QO, i));
    if (q4 == 0) q4 = one;
    const int c = account_column(R, code, q4);
    a.gl_account = fld_dint(R, 4, static_cast<int16_t>(c));
    a.center1 = fld_dint(R, 5, static_cast<int16_t>(c));
    if (!a.gl_account) {
      const bool own = b->acct_name_c.gl_account != b->acct_def_d.gl_account ||
                       b->acct_name_c.center1 != b->acct_def_d.center1;
      if (own) a = b->acct_name_c;
      if (!a.gl_account) {
        a = RelGL{fld_dint(item, 1, 5), fld_dint(item, 1, 6), 0, 0, 0, 0};
        if (!a.gl_account) a = b->acct_def_d;
      }
    }
  }
  if (!a.center1) {
    const RelGL &from = b->acct_name_c.center1 ? b->acct_name_c : b->acct_def_d;
    for (int n = 2; n <= 6; ++n) link_of(a, n) = link_of(from, n);
  }
  if (!l.gl_account) l.gl_account = a.gl_account;
  if (!l.center1) l.center1 = a.center1;
  if (aux_link) l.center1 = aux_link;
  for (int n = 3; n <= 6; ++n) link_of(l, n) = link_of(a, n);
  si_put_account(b, si_AC, account_text(l).c_str(), l, i);
}

// Fills invoice line i from document line j. -> the flag word of the line's item (0 without).
uint32_t pull_line(pull &p, int16_t i, int16_t j) {
  PWS *w = p.w;
  si_block *b = p.b;
  memory_module *doc = p.doc.get();
  const uint16_t in = si_pmt(b, si_IN);

  bool rem_empty = true;
  const int64_t rem = ord_line_scaled(doc, ord_fld_open_qty, j, &rem_empty);
  const std::string rem_text = rem_empty ? "" : si_cut(si_quantity_text(rem), 19);
  si_put(b, si_QO, rem_text.c_str(), i);
  si_put(b, si_QS, rem_text.c_str(), i);
  si_put(b, si_plus_minus, si_field_text(doc, ord_fld_show_hide, j).c_str(), i);
  if (!box_order() && acc_site_is("TANFEL")) si_put(b, si_n2, si_field_text(doc, 17, j).c_str(), i);

  const int64_t item_dma = ord_link(doc, ord_link_item, j);
  const int64_t aux[3] = {ord_link(doc, ord_link_serial, j), ord_link(doc, ord_link_lot, j),
                          ord_link(doc, ord_link_location, j)};
  if (in) {
    si_prompt_put_link(in, i, item_dma);
    for (int n = 0; n < 3; ++n) si_prompt_put_link(static_cast<uint16_t>(in + n + 1), i, aux[n]);
  }

  si_module_ptr item = item_dma ? si_read(p.db, item_dma, p.item_file) : nullptr;
  uint32_t iflags = 0;
  int64_t price1 = 0, aux_link = 0;
  if (item) {
    iflags = static_cast<uint32_t>(si_raw_item(item.get(), item_flags, 2)) & 0xFFFF;
    price1 = number_at(item.get(), 9, 1);
    std::string text = si_field_text(item.get(), 1, 1);
    for (int n = 0; n < 3; ++n)
      if (si_module_ptr a = aux[n] ? si_read(p.db, aux[n], p.aux_file) : nullptr) {
        text += "." + si_field_text(a.get(), 1, 1);
        aux_link = fld_dint(a.get(), 3, 1);
      }
    si_put(b, si_IN, text.c_str(), i);
    RelGL hc{fld_dint(item.get(), 1, 3), fld_dint(item.get(), 1, 4), 0, 0, 0, 0};
    RelGL hi{fld_dint(item.get(), 1, 1), fld_dint(item.get(), 1, 2), 0, 0, 0, 0};
    if (aux_link) hc.center1 = hi.center1 = aux_link;
    si_put_account(b, si_HC, account_text(hc).c_str(), hc, i);
    si_put_account(b, si_HI, account_text(hi).c_str(), hi, i);
  }

  const std::string kit = si_field_text(doc, ord_fld_line_code, j);
  si_put(b, si_KT, kit.c_str(), i);
  si_put(b, si_KP, si_field_text(doc, ord_fld_kit_price, j).c_str(), i);
  std::string pc = si_field_text(doc, ord_fld_price_code, j);
  if (pc.empty()) pc = p.pcode;
  si_put(b, si_PC, pc.c_str(), i);

  const std::string stored_price = si_field_text(doc, ord_fld_unit_price, j);
  si_put(b, si_UP, si_putup(w, stored_price.c_str()), i);
  // Orders keep home prices; a foreign invoice shows its own currency's.
  if (const std::string up = si_text(b, si_UP, i);
      !up.empty() && static_cast<unsigned char>(up[0]) < 0x80 && si_foreign(w))
    si_put(b, si_UP, std::to_string(si_from_home(b, p.db, si_number(up))).c_str(), i);
  if (si_text(b, si_UP, i).empty() && item && kit.empty()) {
    // No price on the document: the item prices the line. Its own extension waits for ours.
    const uint16_t here = w->cur_line;
    const uint16_t busy = b->line_fill_busy;
    w->cur_line = static_cast<uint16_t>(i);
    b->line_fill_busy = 1;
    si_line_detail(w, static_cast<uint16_t>(p.db), nullptr);
    b->line_fill_busy = busy;
    w->cur_line = here;
  }

  int64_t cost = 0;
  if (item) {
    // A sale takes stock out: the cost layers are asked for an outgoing quantity.
    doc_stock_line l;
    l.item = item_dma;
    l.serial = aux[0];
    l.lot = aux[1];
    l.location = aux[2];
    l.quantity = rem > 0 ? rem : one;
    l.price = price1;
    cost = doc_stock_cost(w, b->costing_flags, l);
  } else if (!box_order()) {
    cost = number_at(doc, ord_fld_unit_cost, j);
  }
  si_put(b, si_UC, std::to_string(si_from_home(b, p.db, cost)).c_str(), i);
  // The amount follows from the price in the line extension below, so that a stored price
  // with more decimals than the amount keeps them.
  si_put(b, si_AM, "", i);

  std::string description = si_field_text(doc, ord_fld_description, j);
  if (description.empty() && item) description = si_field_text(item.get(), 2, 1);
  si_put(b, si_DS, description.c_str(), i);

  const uint16_t ac = si_pmt(b, si_AC);
  if (ac && si_prompt_link(ac, i) == 0) pulled_sales_account(p, i, j, item.get(), aux_link);
  item.reset();
  // The box build keeps a tax letter the line already has (the line-pricing step may give one).
  const std::string tx = si_text(b, si_TX, i);
  const auto first = static_cast<unsigned char>(tx.empty() ? 0 : tx[0]);
  if (!box_order() || first == 0 || first >= 0x80)
    si_put(b, si_TX, si_field_text(doc, ord_fld_tax, j).c_str(), i);
  return iflags;
}

// The box build's names of invoice line i from document line j: each link as it is, and the
// name of a record that reads as the text.
void put_line_names(const pull &p, int16_t i, int16_t j) {
  for (const name_column &c : name_columns) {
    const int64_t dma = ord_link(p.doc.get(), c.order_field, j);
    si_prompt_put_link(c.prompt, i, dma);
    if (si_module_ptr n = read_name(p, dma))
      si_prompt_put(c.prompt, i, si_field_text(n.get(), 1, 1));
  }
}

// Lines of the document that still have something to invoice, into invoice lines from 1.
void pull_lines(pull &p) {
  PWS *w = p.w;
  si_block *b = p.b;
  memory_module *doc = p.doc.get();
  const bool standing = !si_field_text(doc, ord_fld_cycle_code, 1).empty();
  const int32_t n = fld_dint_count(doc, ord_link_item);
  const uint16_t in = si_pmt(b, si_IN);
  int16_t i = 0;
  for (int32_t j = 1; j <= ord_max_lines; ++j) {
    const auto e = static_cast<int16_t>(j);
    if (j > n && si_field_text(doc, ord_fld_open_qty, e).empty() &&
        si_field_text(doc, ord_fld_unit_price, e).empty() &&
        si_field_text(doc, ord_fld_description, e).empty())
      break;
    bool rem_empty = true;
    const int64_t rem = ord_line_scaled(doc, ord_fld_open_qty, j, &rem_empty);
    if (!rem_empty && rem == 0) {
      bool q_empty = true;
      const int64_t ordered = ord_line_scaled(doc, ord_fld_quantity, j, &q_empty);
      if (!standing || !(q_empty || ordered == 0)) continue;
    }
    if (i >= ord_max_lines) break;
    ++i;
    const int16_t first = i;
    const uint32_t iflags = pull_line(p, i, e);

    if (in) {
      if ((iflags & get_item_aux_required) &&
          si_prompt_link(static_cast<uint16_t>(in + 1), i) == 0) {
        redisplay();
        w->cur_line = static_cast<uint16_t>(i);
        si_serial();
        // The box build takes a lot or a location in place of the serial number.
        bool missing = si_prompt_link(static_cast<uint16_t>(in + 1), i) == 0;
        if (box_order())
          for (int n = 2; n <= 3; ++n)
            if (si_prompt_link(static_cast<uint16_t>(in + n), i) != 0) missing = false;
        if (missing) {
          msg_show(si_styled(msg_refusal), "Auxiliary record required");
          b->inv_error = w->cur_prompt;
          b->inv_error_line = static_cast<uint16_t>(i);
        }
        // The picker may have split the line over several.
        if (w->cur_line > static_cast<uint16_t>(i)) i = static_cast<int16_t>(w->cur_line);
      }
    }
    w->cur_line = static_cast<uint16_t>(i);
    si_line_extension(w, static_cast<uint16_t>(p.db));

    if (box_order()) {
      // Every invoice line the order line went into (the picker may have split it).
      for (int16_t l = first; l <= i; ++l) put_line_names(p, l, e);
      continue;
    }
    if (globals_block()->location_mode && in) {
      const int64_t serial = si_prompt_link(static_cast<uint16_t>(in + 1), i);
      std::string d = si_text(b, si_DS, i);
      if (serial && str_find(d.c_str(), "TIMES SHARPENED") == 0) {
        if (si_module_ptr s = si_read(p.db, serial, p.aux_file)) {
          const int64_t used = si_raw_item(s.get(), -6, 4) / one;
          d = si_cut(d + ", Times Sharpened = " + std::to_string(1 - used), 199);
          si_put(b, si_DS, d.c_str(), i);
        }
      }
    }
  }
}

// The customer's tax, ship-to and cost code (the invoice's customer, read once).
void customer_data(pull &p) {
  si_block *b = p.b;
  const int64_t name = si_link(b, si_NM);
  si_module_ptr n = read_name(p, name);
  if (!n) return;
  p.customer = read_name(p, fld_dint(n.get(), 1, 1));
  n.reset();
  if (!p.customer) {
    if (b->tax_acct_state) b->tax_acct_state = 2;
    return;
  }
  int64_t ship = ord_link(p.doc.get(), ord_link_ship_to, 1);
  if (!ship) ship = fld_dint(p.customer.get(), 2, 1);
  if (ship) put_name(p, si_ST, ship);

  uint16_t day = str_to_date(si_text(b, si_DT).c_str());
  if (!day) day = b->doc_date;
  const cust_tax tax = cust_tax_of(p.db, name, ship, day);
  b->tax_exempt = tax.exempt ? 1 : 0;
  b->cur_tax_rate = tax.found ? tax.rate : b->tax_rate_default;
  si_copy_text(b->tax_code, sizeof b->tax_code, tax.found ? tax.code : "");
  b->taxable_default = b->tax_exempt ? 'N' : 'Y';
  if (const std::string cc = si_field_text(p.customer.get(), 2, 1); !cc.empty())
    si_copy_text(b->cost_code, sizeof b->cost_code, cc);
  if (tax.found && tax.account) {
    b->acct_name_b = RelGL{tax.account, 0, 0, 0, 0, 0};
    si_copy_text(b->acct_name_b_text, sizeof b->acct_name_b_text, account_text(b->acct_name_b));
    si_put_account(b, si_TC, b->acct_name_b_text, b->acct_name_b);
    b->tax_acct_state = 1;
  } else if (b->tax_acct_state) {
    b->tax_acct_state = 2;
  }
}

// The document's header into the invoice: address, terms, ship via, salesman.
void pull_header(pull &p) {
  si_block *b = p.b;
  memory_module *doc = p.doc.get();
  memory_module *c = p.customer.get();
  // The document's address lines replace the invoice's, none included.
  const char *address = fld_text(doc, ord_fld_address, 0);
  si_prompt_put(si_pmt(b, si_OO), 0, address ? address : "");
  std::string terms = si_field_text(doc, ord_fld_terms, 1);
  if (terms.empty() && c) terms = si_field_text(c, 8, 1);
  char text[120] = "";
  acc_terms(0, terms.c_str(), &b->terms_block, text, 100);
  si_put(b, si_TR, str_upper(text));
  if (si_terms_flags(b) & acc_terms_cash)
    si_put_account(b, si_CC, b->acct_def_h_text, b->acct_def_h);
  else if (si_terms_flags(b) & acc_terms_card)
    si_put_account(b, si_CC, b->acct_def_g_text, b->acct_def_g);
  put_whole(b, si_FO, doc, ord_fld_fo);
  // The document's ship via, else the customer's own; a document and a customer without one
  // leave the invoice's (the company's default a new invoice has), never a blank.
  std::string via = si_field_text(doc, ord_fld_ship_via, 1);
  if (via.empty() && c) via = si_field_text(c, 6, 1);
  if (!via.empty()) si_put(b, si_SV, via.c_str());

  int64_t salesman = ord_link(doc, ord_link_salesman, 1);
  if (!salesman && c) salesman = fld_dint(c, 3, 1);
  if (salesman) put_name(p, si_SM, salesman);
  p.pcode = si_cut(c ? si_field_text(c, 2, 1) : std::string(b->cost_code), 5);
  p.customer.reset();

  if (box_order()) {
    char day[16] = "";
    si_put(b, si_SD, str_from_date8(ord_date(doc, ord_item_ship_date), day, sizeof day));
    si_put(b, si_DD, str_from_date8(ord_date(doc, ord_item_date_10), day, sizeof day));
  }

  if (b->tax_acct_state == 2) {
    b->tax_acct_state = 0;
    si_put_account(b, si_TC, b->acct_def_e_text, b->acct_def_e);
  }
}

// The references after the lines: receivable account, totals, purchase order, ordered by,
// order date and the "T1" text.
void pull_trailer(pull &p, bool standing) {
  si_block *b = p.b;
  memory_module *doc = p.doc.get();
  if (ord_link(doc, ord_link_receivable, 1)) {
    const RelGL stored = ord_receivable(doc);
    const RelGL tn{stored.gl_account, stored.center1, 0, 0, 0, 0};
    si_put_account(b, si_TN, account_text(tn).c_str(), tn);
  }
  si_totals(static_cast<uint16_t>(p.db), 0);
  put_whole(b, si_PO, doc, ord_fld_po);
  put_whole(b, si_OB, doc, ord_fld_ordered_by);
  if (!standing)
    if (const uint16_t day = ord_date(doc, ord_item_date)) {
      char d[16] = "";
      si_put(b, si_OD, str_from_date8(day, d, sizeof d));
    }
  put_whole(b, si_T1, doc, ord_fld_tn);
}

// The pull-in of the document the input names.
void pull_order(PWS *w, si_block *b) {
  const auto db = static_cast<int16_t>(w->db_number);
  uint16_t event = w->pmt_ctl.exit_code;
  if (event == ev_up || event == ev_back) return;
  if (event == ev_exit && w->pmt_ctl.end_key == '*') {
    event = ev_next;
    const size_t n = std::strlen(w->input_buf);
    if (n + 1 < sizeof w->input_buf && n < 2049) {
      w->input_buf[n] = '*';
      w->input_buf[n + 1] = 0;
    }
  }
  std::string input = trimmed(w->input_buf);
  if (input.empty()) {
    si_put_link(b, si_SO, 0);
    return;
  }

  pull_mode mode = pull_mode::any;
  // Positions count from 1; the text is cut where the suffix begins.
  if (const int32_t at = str_find(input.c_str(), "/O"); at > 0) {
    mode = pull_mode::orders;
    input.resize(static_cast<size_t>(at - 1));
  } else if (const int32_t q = str_find(input.c_str(), "/Q"); q > 0) {
    mode = pull_mode::quotes;
    input.resize(static_cast<size_t>(q - 1));
  }
  input = trimmed(input);

  const uint16_t file = ord_file(db);
  int64_t dma = 0;
  if (!input.empty() && input.back() == '*') {
    bool listed = false;
    dma = pick_document(w, b, db, mode, &listed);
    if (!listed) {
      msg_show(msg_note, mode == pull_mode::quotes ? "Customer has no open quotes"
                                                   : "Customer has no open orders");
      w->pws_flags1 |= pws1_stay;
      si_put(b, si_SO, "", w->cur_line ? static_cast<int16_t>(w->cur_line) : 1);
      return;
    }
    if (!dma) {
      // The list was left without a choice: nothing is pulled in.
      si_put(b, si_SO, "");
      si_put_link(b, si_SO, 0);
      return;
    }
  } else {
    const std::string number = si_cut(input, ord_number_width);
    const int32_t which = mode == pull_mode::orders   ? ord_find_orders
                          : mode == pull_mode::quotes ? ord_find_quotes
                                                      : ord_find_any;
    dma = ord_find_number(db, number.c_str(), which, 0, nullptr);
  }

  pull p{w, b, db, dadfil(db, get_item_table), dadfil(db, get_aux_table), nullptr, nullptr, {}};
  p.doc = dma ? si_read(db, dma, file) : nullptr;
  if (!p.doc) {
    refuse(b, mode == pull_mode::quotes ? "Quote not found" : "Order not found");
    return;
  }
  memory_module *doc = p.doc.get();
  const bool quote = ord_is_quote(doc);

  // The invoice's customer: taken from the document when the invoice has none.
  bool not_own = false;
  const int64_t curc = si_link(b, si_NM);
  const int64_t ordc = ord_link(doc, ord_link_customer, 1);
  if (!curc && ordc) {
    si_put_link(b, si_NM, ordc);
    if (si_module_ptr n = read_name(p, ordc)) {
      const std::string code = si_field_text(n.get(), 1, 1);
      n.reset();
      str_copy(code.c_str(), w->input_buf, sizeof w->input_buf - 1);
      si_put(b, si_NM, code.c_str());
      const uint16_t prompt = w->cur_prompt, line = w->cur_line;
      w->cur_prompt = si_pmt(b, si_NM);
      w->cur_line = 1;
      name();
      w->cur_prompt = prompt;
      w->cur_line = line;
    }
  } else if (curc && curc != ordc) {
    if (quote && ordc) {
      if (msg_ask(msg_framed, "Quote does not belong to customer. Use anyway", 0, 0) != 1) {
        refuse(b, nullptr);
        return;
      }
      not_own = true;
    } else {
      refuse(b, "Order does not belong to customer");
      return;
    }
  }

  const uint16_t flags = ord_flags(doc);
  if (flags & ord_flag_complete) {
    msg_show(msg_note,
             quote ? "This quote has been completed" : "This sales order has been completed");
    unhelp();
  }
  const uint16_t last_day = ord_date(doc, ord_item_date_10);
  if (quote && last_day && last_day < b->doc_date) {
    msg_show(msg_note, "This quote has expired");
    unhelp();
  }

  customer_data(p);
  pull_header(p);

  const bool standing = !si_field_text(doc, ord_fld_cycle_code, 1).empty();
  const uint16_t here = w->cur_line;
  if (si_prompt_value(si_pmt(b, si_QO), 0).empty()) pull_lines(p);
  w->cur_line = here;
  pull_trailer(p, standing);

  if (not_own) {
    si_put(b, si_SO, "");
    si_put_link(b, si_SO, 0);
  } else {
    si_put(b, si_SO, si_field_text(doc, ord_fld_number, 1).c_str());
    si_put_link(b, si_SO, dma);
  }
  b->so_flag8 = (flags & ord_flag_interval_e) ? 1 : 0;
}

}  // namespace

extern "C" int16_t order() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (w && b) pull_order(w, b);
  // The nursery link drives the box build's screen: it waits for the done mark and for its
  // busy mark to go, whichever way the pull ended.
  if (w && box_order()) {
    w->pws_flags3 &= ~pws3_driven_busy;
    w->pws_flags11 |= pws11_painted;  // the nursery link reads it as done
  }
  return 0;
}
