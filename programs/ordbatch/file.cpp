// Filing the list: every row becomes a numbered sales invoice with its journal entry posted and
// its stock taken out, its sales order updated (last invoiced, cycles, what is left open), and
// the invoices printed by the station's "PIM" setting. Numbering and writing run under the
// invoice file's filing lock, the one every program that files sales invoices takes.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "list.h"
#include "programs/common/doc_entry.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_order.h"
#include "programs/common/doc_print.h"
#include "programs/common/doc_stock.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "record/index_key.h"

namespace {

constexpr uint32_t status_paint = 0x2000;
constexpr char line_break = '\xFE';
constexpr char element_break = '\xFF';
constexpr int64_t one_unit = 10000;
constexpr int32_t number_chars = 19;         // an invoice number the run gives out
constexpr int32_t number_steps_max = 10000;  // a free number further off is no typing slip
constexpr size_t number_message_max = 99;
constexpr uint16_t cash_terms_paid = 2;  // the invoice's flag word: paid at once
constexpr uint16_t posted_header = 8;    // the journal block's header words
constexpr uint16_t invoice_header = 4;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

uint32_t lo(int64_t v) {
  return low_word(v);
}
uint32_t hi(int64_t v) {
  return high_word(v);
}

std::string text_of(memory_module *r, int16_t field, int32_t e) {
  return r ? ob_text(r, field, static_cast<int16_t>(e < 1 ? 1 : e)) : std::string();
}

int64_t link_of(memory_module *r, int16_t field, int32_t e) {
  return r ? fld_dint(r, field, static_cast<int16_t>(e < 1 ? 1 : e)) : 0;
}

void put_link(memory_module *r, int16_t field, int32_t e, int64_t v) {
  fld_put_dint(r, field, static_cast<int16_t>(e), lo(v), hi(v));
}

void put_raw(memory_module *r, int16_t item, int32_t width, int64_t v) {
  uint8_t bytes[8];
  put_i64le(bytes, v);
  fld_put(r, item, static_cast<int16_t>(width), reinterpret_cast<const char *>(bytes));
}

bool list_byte(const std::string &t) {
  return !t.empty() && static_cast<unsigned char>(t[0]) >= 0x80;
}

std::vector<std::string> split_lines(const std::string &joined) {
  std::vector<std::string> lines;
  if (joined.empty()) return lines;
  for (size_t at = 0;;) {
    const size_t end = joined.find(line_break, at);
    lines.push_back(joined.substr(at, end == std::string::npos ? end : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// A row text's lines as the elements of one invoice field.
std::string as_elements(std::string joined) {
  std::replace(joined.begin(), joined.end(), line_break, element_break);
  return joined;
}

std::string trimmed(std::string t) {
  char buf[40] = {};
  str_copy(t.c_str(), buf, sizeof buf - 1);
  str_trim(buf);
  return buf;
}

void show_status(const ordbatch_block *b, const char *text) {
  ob_put(b->pmt[ob_status], text);
  if (b->pmt[ob_status]) prompt(status_paint, b->pmt[ob_status]);
}

void stay(PWS *w, const ordbatch_block *b) {
  w->pws_flags1 |= pws1_stay;
  show_status(b, "");
}

// The rows the run files: the list's rows, and a row past them that holds a customer.
int32_t rows_to_file(const ordbatch_block *b, memory_module *screen) {
  int32_t rows = std::max<int32_t>(b->row_count, fld_text_count(screen, ob_row::invoice_date));
  rows = std::max(rows, fld_dint_count(screen, ob_row::name));
  while (rows > 0 && !link_of(screen, ob_row::name, rows)) --rows;
  return rows;
}

// An account of the line store: fields k to k + 5, links 3 to 5 only below a link that is set.
RelGL store_account(memory_module *screen, int32_t r, int32_t k, int32_t line) {
  RelGL g{};
  int64_t *links = &g.gl_account;
  for (int j = 0; j < 6; ++j) {
    if (j >= 2 && j <= 4 && !links[j - 1]) continue;
    links[j] = link_of(screen, static_cast<int16_t>(ob_row::line_store(r, k + j)), line);
  }
  return g;
}

// A cost or inventory account of the line: its own, else link 1 of the default with link 2 of
// the line's sales account, else the whole default.
RelGL cost_account(memory_module *screen, int32_t r, int32_t k, int32_t line, const RelGL &dflt,
                   const RelGL &sales, bool whole_default) {
  RelGL g = store_account(screen, r, k, line);
  if (g.gl_account) return g;
  if (whole_default) return dflt;
  g = RelGL{};
  g.gl_account = dflt.gl_account;
  g.center1 = sales.center1;
  if (!g.center1) {
    g = dflt;
  }
  return g;
}

// What one line of a row posts and moves.
struct row_line {
  std::string quantity;  // as the row has it
  std::string description;
  int64_t amount = 0;  // cents
  int64_t item = 0, serial = 0, lot = 0, location = 0;
  int64_t moved = 0;  // four decimals, the units taken out of stock
  int64_t unit_cost = 0;
  int64_t price = 0;
};

// The line's stock as the inventory adjustments take it.
doc_stock_line stock_of(const row_line &l) {
  doc_stock_line s;
  s.item = l.item;
  s.serial = l.serial;
  s.lot = l.lot;
  s.location = l.location;
  s.quantity = l.moved;
  s.price = l.price;
  return s;
}

// The invoice's journal entry: sales, cost of sales and inventory per line, tax and the
// receivable. Every amount posted on one side is posted on the other, so the entry balances.
// The lines' costs are what their units would cost leaving stock now; nothing moves yet. False
// when a line's cost does not fit an amount (nothing of the entry is posted).
bool journal_lines(PWS *w, ordbatch_block *b, memory_module *screen, memory_module *inv, int32_t r,
                   std::vector<row_line> &lines, doc_entry *out) {
  int64_t receivable = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    row_line &l = lines[n];
    const auto i = static_cast<int32_t>(n + 1);
    const auto e = static_cast<int16_t>(i);
    const RelGL sales = store_account(screen, r, 2, i);
    if (l.amount != 0) {
      out->add_kept(inv, inv_fld_sales, e, -l.amount, sales);
      receivable += l.amount;
    }
    if (!l.item) continue;
    put_link(inv, inv_fld_items, i, l.item);
    if (l.serial) put_link(inv, inv_fld_lot, i, l.serial);
    if (l.lot) put_link(inv, inv_fld_serial, i, l.lot);
    if (l.location) put_link(inv, inv_fld_sales, i, l.location);
    l.unit_cost = doc_stock_cost(w, b->costing_flags, stock_of(l));
    if (!l.unit_cost) continue;
    // Units and unit cost have four decimals each; the entry takes hundredths.
    const std::optional<int64_t> c = money_mul_div(l.unit_cost, l.moved, 1000000);
    if (!c) return false;
    if (!*c) continue;
    const RelGL cost = cost_account(screen, r, 8, i, b->cost_account, sales, false);
    out->add_kept(inv, inv_fld_cost, e, *c, cost);
    const RelGL stock = cost_account(screen, r, 14, i, b->inventory_account, sales, true);
    out->add_kept(inv, inv_fld_inventory, e, -*c, stock);
  }
  const int64_t tax = sb_text_to_int64(text_of(screen, ob_row::tax, r).c_str());
  if (tax != 0) {
    RelGL g = b->tax_account;
    if (const int64_t l1 = link_of(screen, ob_row::tax, r)) g.gl_account = l1;
    if (const int64_t l2 = link_of(screen, ob_row::invoice_date, r)) {
      const int64_t l1 = g.gl_account;
      g = RelGL{};
      g.gl_account = l1;
      g.center1 = l2;
    }
    out->add_kept(inv, inv_fld_tax, 1, -tax, g);
    receivable += tax;
  }
  RelGL g{};
  int16_t field = inv_fld_receivable;
  if (b->terms_flags & acc_terms_cash) {
    g = b->cash_account;
    field = inv_fld_cash;
  } else if (b->terms_flags & acc_terms_card) {
    g = b->settled_account;
    field = inv_fld_cash;
  } else {
    g = b->receivable_account;
    if (const int64_t l1 = link_of(screen, ob_row::total, r)) g.gl_account = l1;
    if (const int64_t l2 = link_of(screen, ob_row::number, r)) {
      const int64_t l1 = g.gl_account;
      g = RelGL{};
      g.gl_account = l1;
      g.center1 = l2;
    }
  }
  out->add_kept(inv, field, 1, receivable, g);
  return true;
}

// The lines of row r with what the line store says of their items.
std::vector<row_line> lines_of_row(memory_module *screen, int32_t r) {
  const std::vector<std::string> amounts = split_lines(text_of(screen, ob_row::amounts, r));
  const std::vector<std::string> quantities = split_lines(text_of(screen, ob_row::quantities, r));
  const std::vector<std::string> prices = split_lines(text_of(screen, ob_row::unit_prices, r));
  const std::vector<std::string> described = split_lines(text_of(screen, ob_row::descriptions, r));
  std::vector<row_line> lines(amounts.size());
  for (size_t n = 0; n < lines.size(); ++n) {
    row_line &l = lines[n];
    const auto i = static_cast<int32_t>(n + 1);
    l.amount = sb_text_to_int64(amounts[n].c_str());
    l.quantity = n < quantities.size() ? quantities[n] : std::string();
    l.price = n < prices.size() ? sb_text_to_int64(prices[n].c_str()) : 0;
    l.description = n < described.size() ? described[n] : std::string();
    auto store = [&](int32_t k) {
      return link_of(screen, static_cast<int16_t>(ob_row::line_store(r, k)), i);
    };
    l.item = store(1);
    if (l.item) {
      l.serial = store(20);
      l.lot = store(21);
      l.location = store(22);
    }
    l.moved =
        l.quantity.empty() || list_byte(l.quantity) ? one_unit : ob_scaled_quantity(l.quantity);
  }
  return lines;
}

// The header and line texts of row r into the invoice, and the terms.
void fill_invoice(ordbatch_block *b, memory_module *screen, memory_module *inv, int32_t r) {
  acc_terms_block terms{};
  char described[48] = {};
  acc_terms(0, text_of(screen, ob_row::terms, r).c_str(), &terms, described, 40);
  static_assert(sizeof b->terms_block + sizeof b->terms_flags == sizeof terms);
  std::memcpy(b->terms_block, &terms, sizeof b->terms_block);
  b->terms_flags = terms.flags;
  str_upper(described);
  if (described[0]) fld_put(inv, inv_fld_terms, 1, described);
  if (terms.flags & acc_terms_cash) {
    put_raw(inv, inv_item_paid, 8, sb_text_to_int64(text_of(screen, ob_row::total, r).c_str()));
    put_raw(inv, inv_item_flags, 2, cash_terms_paid);
  }
  fld_put(inv, inv_fld_order, 1, text_of(screen, ob_row::ship_via, r).c_str());
  fld_put(inv, inv_fld_salesman, 1, text_of(screen, ob_row::ordered_by, r).c_str());
  put_link(inv, inv_fld_salesman, 1, link_of(screen, ob_row::ship_account, r));
  const std::string quantities = as_elements(text_of(screen, ob_row::quantities, r));
  fld_put(inv, inv_fld_ordered, 0, quantities.c_str());
  fld_put(inv, inv_fld_shipped, 0, quantities.c_str());
  put_link(inv, inv_fld_ship_to, 1, link_of(screen, ob_row::ship_to, r));
  fld_put(inv, inv_fld_describe, 0, as_elements(text_of(screen, ob_row::descriptions, r)).c_str());
  fld_put(inv, 8, 0, as_elements(text_of(screen, ob_row::price_levels, r)).c_str());
  fld_put(inv, inv_fld_price, 0, as_elements(text_of(screen, ob_row::unit_prices, r)).c_str());
  fld_put(inv, inv_fld_taxable, 0, as_elements(text_of(screen, ob_row::taxable, r)).c_str());
  fld_put(inv, inv_fld_po, 1, text_of(screen, ob_row::po, r).c_str());
  put_raw(inv, inv_item_tax_rate, 2,
          sb_text_to_int64(text_of(screen, ob_row::tax_rate, r).c_str()) / 10);
}

// The row's lines as its order sees them.
std::vector<doc_order_line> order_lines(const std::vector<row_line> &lines) {
  std::vector<doc_order_line> out;
  for (const row_line &l : lines) {
    doc_order_line o;
    o.item = l.item;
    o.serial = l.serial;
    o.lot = l.lot;
    o.location = l.location;
    o.description = l.description;
    o.shipped_typed = !l.quantity.empty() && !list_byte(l.quantity);
    o.shipped = o.shipped_typed ? ob_scaled_quantity(l.quantity) : 0;
    out.push_back(std::move(o));
  }
  return out;
}

std::atomic<int32_t> interrupt_before{0};

enum class filed { yes, skipped, failed };

// Row r becomes invoice `number`: the invoice written with its entry posted, its stock moved
// and its order updated, or (skipped, failed) nothing of it written.
filed file_row(PWS *w, ordbatch_block *b, memory_module *screen, int16_t db, int32_t r,
               const std::string &number) {
  const int64_t order_dma = link_of(screen, ob_row::order, r);
  module_ptr order;
  if (order_dma) {
    order.reset(rcredlf(db, lo(order_dma), hi(order_dma), ord_file(db)));
    // Invoicing it without taking its quantities off would invoice them again next run.
    if (!order) return filed::skipped;
  }
  module_ptr inv(rcalc(db, si_invoice_file(db)));
  if (!inv) return filed::failed;
  b->invoice = inv.get();
  b->filing_order = order_dma;
  const uint16_t invoice_day = str_to_date(text_of(screen, ob_row::invoice_date, r).c_str());
  fill_invoice(b, screen, inv.get(), r);
  std::vector<row_line> lines = lines_of_row(screen, r);
  if (order) {
    put_link(inv.get(), inv_fld_order, 1, order_dma);
    put_raw(inv.get(), inv_item_order_date, 2, ord_date(order.get(), ord_item_date));
    fld_put(inv.get(), 2, 0, fld_text(order.get(), ord_fld_address, 0));
  }
  fld_put(inv.get(), inv_fld_number, 1, number.c_str());

  // The invoice is written first for the address its entry names.
  w->pws_flags1 |= pws1_new_record;
  const int64_t dma = rcwrt(db, inv.get());
  auto undo = [&] {
    b->invoice = nullptr;
    if (dma && rcdel(db, inv.get())) inv.release();
    return filed::failed;
  };
  if (!dma) return undo();
  doc_entry entry;
  if (!journal_lines(w, b, screen, inv.get(), r, lines, &entry)) {
    msg_show(msg_refusal,
             "A line's cost is too large for an amount: the invoice cannot be posted.");
    return undo();
  }
  trn_block block{};
  block.name = b->filing_customer;
  block.document = dma;
  block.flags = posted_header;
  block.date = invoice_day;
  block.type = invoice_header;
  const int64_t posted = entry.post(db, si_journal_file(db), block);
  if (!posted) return undo();
  put_link(inv.get(), inv_fld_number, 1, posted);
  b->invoice = nullptr;
  if (!rcwrtd(db, inv.release())) {
    // The entry stands for an invoice that is not there.
    trn_delete(db, posted);
    module_ptr gone(rcredl(db, lo(dma), hi(dma)));
    if (gone) rcdel(db, gone.release());
    return filed::failed;
  }
  // The stock leaves once the invoice and its entry are on file.
  doc_stock stock(w, b->costing_flags);
  for (row_line &l : lines) {
    if (!l.item) continue;
    doc_stock_line s = stock_of(l);
    stock.move_out(s);
  }
  if (order) {
    doc_order_rules rules;
    rules.match = doc_order_match::one_each;
    rules.invoice_day = invoice_day;
    // A cycle run invoices the order's lines as they stand, and leaves them.
    rules.take_off = !b->cycle_text[0];
    rules.count_closes = true;
    doc_order_invoiced(db, order.get(), order_dma, order_lines(lines), rules);
    rcwrtd(db, order.release());
  }
  b->filing_order = 0;
  return filed::yes;
}

// The list line of the row being filed, lit.
void light(PWS *w, ordbatch_block *b, bool on) {
  const uint16_t d = b->display_line ? b->display_line : 1;
  for (int p = b->pmt[ob_LD]; p && p <= b->pmt[ob_IT]; ++p) {
    if (on)
      hilite(static_cast<uint16_t>(p), d);
    else
      lolite(static_cast<uint16_t>(p), d);
  }
  if (!on) return;
  w->cur_line = d;
  display_prompt(ppm_current | ppm_data);
}

void next_display_line(PWS *w, ordbatch_block *b) {
  const int32_t lines = ob_window_lines(w, b);
  if (b->display_line < lines || lines <= 0) {
    ++b->display_line;
    return;
  }
  ob_scroll_list(w, b, 1);
}

void print_run(PWS *w, const std::string &first, const std::string &last) {
  char pim[40] = {};
  up_setting(nullptr, -1, "PIM", pim, sizeof pim - 1);
  str_copy(first.c_str(), w->last_doc_key, sizeof w->last_doc_key - 1);
  str_copy(last.c_str(), w->last_doc_key2, sizeof w->last_doc_key2 - 1);
  w->last_doc_flag = last.empty() ? 0 : 1;
  if (!first.empty()) doc_print_invoices(w, pim, first, last);
}

// After the run: the list emptied (rows that were not filed stay, their totals with them), the
// kept texts put back and the next number shown.
void after_run(PWS *w, ordbatch_block *b, memory_module *screen, const std::vector<int32_t> &kept,
               int32_t rows, const std::string &next) {
  if (kept.empty()) {
    auto text = [&](ob_label l) {
      return b->pmt[l] ? ob_text(nullptr, static_cast<int16_t>(b->pmt[l]), 1) : std::string();
    };
    const std::string ed = text(ob_ED), di = text(ob_DI), cy = text(ob_CY);
    rcclr(nullptr);
    ob_put(b->pmt[ob_ED], ed.c_str());
    ob_put(b->pmt[ob_DI], di.c_str());
    ob_put(b->pmt[ob_CY], cy.c_str());
    ob_put(b->pmt[ob_bang], b->bang_text);
    b->current_row = 0;
    b->row_count = 0;
    b->display_line = 0;
    b->grand_total = 0;
    b->customer_restriction = 0;
    b->item_restriction = 0;
    for (uint8_t &k : b->index_key) k = 0;
    // The list is painted again, empty: the rows filed were painted last as they were lit.
    ob_show_list_page(w, b, 0);
    if (b->pmt[ob_QO]) {
      w->cur_prompt = b->pmt[ob_QO];
      w->cur_line = 1;
    }
  } else {
    b->row_count = static_cast<uint16_t>(std::max<int32_t>(b->row_count, rows));
    for (int32_t r = rows; r >= 1; --r)
      if (std::find(kept.begin(), kept.end(), r) == kept.end()) ob_remove_row(b, screen, r);
    b->current_row = 1;
    b->display_line = 1;
    ob_put(b->pmt[ob_GT], ob_number_text(b->grand_total).c_str());
    ob_show_list_page(w, b, 0);
    ob_show_order_lines(w, b);
  }
  if (!next.empty()) ob_put(b->pmt[ob_SI], next.c_str());
}

}  // namespace

void ob_file() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!b || !screen) return;
  const int16_t db = static_cast<int16_t>(w->db_number);
  redisplay();
  if (!link_of(screen, ob_row::name, 1)) return stay(w, b);

  char answer[8] = {};
  msg_input(msg_typed | msg_ask_no, "File now (YES/NO)", 10, 30, answer, "YESNO", 3);
  if (std::strcmp(answer, "YES") != 0) {
    if (std::toupper(static_cast<unsigned char>(answer[0])) == 'Y')
      msg_show(msg_note, "Invoices were not created.\rType \"YES\" to create invoices.");
    ob_highlight_list_line(w, b);
    return stay(w, b);
  }

  show_status(b, "Filing...");
  const uint16_t si = b->pmt[ob_SI];
  if (si && ob_text(nullptr, static_cast<int16_t>(si), 1).empty()) {
    char next[40] = {};
    smod_next_number(db, "si", "si", 0, globals_block()->station_id, next, sizeof next - 1);
    if (next[0]) ob_put(si, next);
  }
  ob_save_order_lines(w, b);
  b->current_row = 0;
  b->display_line = 0;
  ob_show_list_page(w, b, 0);
  b->current_row = 1;
  b->filing_customer = link_of(screen, ob_row::name, 1);

  const int32_t rows = rows_to_file(b, screen);
  for (int32_t r = 1; r <= rows; ++r) {
    const std::string date = text_of(screen, ob_row::invoice_date, r);
    if (date.empty() || static_cast<unsigned char>(date[0]) == 0) {
      msg_show(msg_refusal, "Date is missing from some invoice lines");
      w->pws_flags1 |= pws1_stay;
      w->cur_prompt = si;
      w->cur_line = 1;
      return;
    }
  }

  // Invoices without a number could not be found again.
  if (!si || trimmed(ob_text(nullptr, static_cast<int16_t>(si), 1)).empty()) {
    msg_show(msg_plain, "The first invoice number is missing.");
    w->pws_flags1 |= pws1_stay;
    w->cur_prompt = si ? si : w->cur_prompt.load();
    w->cur_line = 1;
    show_status(b, "");
    return;
  }

  reset_ctrlc();
  std::vector<int32_t> kept;
  std::string first, last, next;
  bool interrupted = false;
  {
    doc_filing_lock lock(db, si_invoice_file(db));
    si_module_ptr index = si_number_index(db);
    if (!lock.held() || !index) {
      msg_show(msg_refusal, "The invoices could not be filed: the invoice file is not available.");
      return stay(w, b);
    }
    char number[40] = {};
    str_copy(si ? ob_text(nullptr, static_cast<int16_t>(si), 1).c_str() : "", number, number_chars);
    str_trim(number);
    const std::string typed = number;
    const auto used = [&](const char *n) { return si_number_holder(db, index.get(), n) != 0; };
    bool numbered =
        doc_free_number(number, number_chars, used, number_steps_max) != doc_number_step::none;
    if (!numbered)
      msg_show(msg_plain, ("Document number " + typed +
                           " has been used, and no free number follows it: nothing was filed.")
                              .c_str());
    else if (typed != number)
      msg_show(msg_plain, doc_number_used_message(typed, number, number_message_max).c_str());
    str_copy(number, b->invoice_number, sizeof b->invoice_number - 1);
    str_copy(number, w->last_doc_key, sizeof w->last_doc_key - 1);

    doc_delayed_write bracket;
    for (int32_t r = 1; r <= rows; ++r) {
      if (!numbered || !number[0]) {
        kept.push_back(r);
        continue;
      }
      const bool pressed = ctrlc() != 0 || r == interrupt_before;
      if (pressed && msg_ask(msg_framed, "\\^C interrupt - abort", 10, 30)) {
        interrupted = true;
        break;
      }
      b->current_row = static_cast<uint16_t>(r);
      b->filing_customer = link_of(screen, ob_row::name, r);
      next_display_line(w, b);
      light(w, b, true);
      const filed outcome = file_row(w, b, screen, db, r, number);
      light(w, b, false);
      if (outcome != filed::yes) {
        kept.push_back(r);
        const std::string order = text_of(screen, ob_row::number, r);
        msg_show(msg_note,
                 (outcome == filed::skipped
                      ? "Sales order " + order +
                            " could not be read or is in use: no invoice was made of it; it "
                            "stays on the list."
                      : "The invoice of sales order " + order +
                            " could not be filed; the order stays on the list.")
                     .c_str());
        continue;
      }
      if (first.empty()) first = number;
      last = number;
      str_copy(number, w->last_doc_key2, sizeof w->last_doc_key2 - 1);
      numbered =
          acc_next_number(number, number_chars) == 0 &&
          doc_free_number(number, number_chars, used, number_steps_max) != doc_number_step::none;
      if (!numbered && r < rows)
        msg_show(msg_refusal, "No further invoice number is free: the rows left stay on the list.");
    }
    if (!last.empty()) {
      char after[40] = {};
      str_copy(last.c_str(), after, number_chars);
      if (acc_next_number(after, number_chars) == 0) {
        smod_store_number(db, "si", "si", 0, globals_block()->station_id, after);
        next = after;
      }
    } else {
      next = number;
    }
  }
  if (!first.empty()) str_copy(first.c_str(), w->last_doc_key, sizeof w->last_doc_key - 1);

  if (interrupted) {
    // What was filed stays filed; the rows not reached are left for the next run.
    b->row_count = 0;
    ob_put(b->pmt[ob_SI], next.c_str());
    print_run(w, first, last);
    ob_quit();
    show_status(b, "");
    return;
  }
  print_run(w, first, last);
  after_run(w, b, screen, kept, rows, next);
  stay(w, b);
}

void ob_set_interrupt_before(int32_t row) {
  interrupt_before = row;
}

void ob_number() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b || !b->pmt[ob_SI]) return;
  const int16_t db = static_cast<int16_t>(w->db_number);
  char number[24] = {};
  str_copy(ob_text(nullptr, static_cast<int16_t>(b->pmt[ob_SI]), 1).c_str(), number, 20);
  str_trim(number);
  si_module_ptr index = si_number_index(db);
  if (index && si_number_holder(db, index.get(), number))
    msg_show(msg_refusal, "Invoice number has been used");
}
