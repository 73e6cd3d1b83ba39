// Filing the list: one purchase invoice per row, numbered, posted and written under the invoice
// file's filing lock through the purchase invoice's own filing, the order's open quantities,
// cycles and closing brought up to date, and the typed invoice number checked.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_print.h"
#include "programs/common/money.h"
#include "purbatch.h"
#include "purchase_records.h"
#include "purchinv.h"
#include "rules.h"

namespace {

constexpr char line_break = '\xFE';
constexpr uint32_t op_paint_value = 0x2000;
constexpr int16_t item_on_order = 34;
// Rows count from 1, so 0 matches no row in the filing loop.
std::atomic<int32_t> interrupt_before{0};

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// An empty text gives no elements, while an empty element between two breaks is kept, so element i
// still belongs to line i + 1.
std::vector<std::string> split(const std::string &t) {
  std::vector<std::string> out;
  if (t.empty()) return out;
  size_t at = 0;
  for (;;) {
    const size_t end = t.find(line_break, at);
    out.push_back(t.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// A row's lines are joined with 0xFE inside one element; the invoice takes them as a whole field,
// put at element 0, with 0xFF between the lines.
std::string as_lines(std::string t) {
  std::replace(t.begin(), t.end(), line_break, '\xFF');
  return t;
}

uint16_t journal_file(int16_t db) {
  // The range test comes first because db indexes the file_no array below. A table entry of 0
  // falls back to looking the journal up by its table name.
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_journal].file_no[db]) return f;
  return dadfil(db, trn_table_name);
}

void show_mode(const purbatch_block *b, const char *text) {
  pb_put(b->pmt[pb_mode], text);
  // The prompt number is 0 when the screen lacks the mode prompt. pb_put accepts that, but the
  // repaint is done only for a real prompt.
  if (b->pmt[pb_mode]) prompt(op_paint_value, b->pmt[pb_mode]);
}

// The item's quantity on order lowered by what this invoice received of it.
void lower_on_order(int16_t db, int64_t item, int64_t quantity) {
  module_ptr it(rcredlf(db, low_word(item), high_word(item), dadfil(db, get_item_table)));
  if (!it) return;
  const int64_t on = std::strtoll(pb_element(it.get(), item_on_order, 0).c_str(), nullptr, 10);
  // Receiving more than is on order stops at 0: 30000 on order less 50000 received stores 0, not
  // -20000.
  fld_put(it.get(), item_on_order, 0, std::to_string(std::max<int64_t>(on - quantity, 0)).c_str());
  rcwrt(db, it.get());
}

// What one row's filing carries from build_invoice to post_invoice: build_invoice chooses
// `header`, the account that post_invoice puts on the balancing line.
struct row_invoice {
  PWS *w;
  purbatch_block *b;
  int16_t db;
  memory_module *screen;
  int32_t r;
  int64_t total = 0;
  RelGL header{};
};

// Changes the order only in memory, and build_invoice writes it afterwards; the items' quantities
// on order are written from here through lower_on_order. The flags are read once, collect each
// reason for closing and are put back at both exits.
void update_order(row_invoice &ri, memory_module *doc, memory_module *o, int64_t order_dma,
                  uint16_t invoice_day) {
  const int32_t r = ri.r;
  fld_put_dint(o, po_item_last_invoiced, 2, invoice_day, 0);
  uint16_t flags = static_cast<uint16_t>(fld_dint(o, po_item_flags, 2));
  const std::string cycles = pb_element(o, po_fld_cycles, 0);
  if (!cycles.empty()) {
    const int32_t c = std::atoi(cycles.c_str());
    // Counts of 0 and -1 are left as they are and do not close the order. A count of 3 becomes 2,
    // and a count of 1 becomes 0 and closes it.
    if (c != -1 && c != 0) {
      fld_put(o, po_fld_cycles, 0, std::to_string(c - 1).c_str());
      if (c - 1 == 0) flags |= po_flag_closed;
    }
  }
  // A list selected by a cycle criterion ends here: the order's open quantities, the items'
  // quantities on order and the references to the order stay untouched, so the same lines can be
  // invoiced again next cycle.
  if (ri.b->cycle_text[0]) {
    fld_put_dint(o, po_item_flags, 2, flags, 0);
    return;
  }
  const std::vector<std::string> received =
      split(pb_element(ri.screen, pb_row::quantities, static_cast<int16_t>(r)));
  for (size_t i = 0; i < received.size(); ++i) {
    const auto n = static_cast<int16_t>(i + 1);
    const int64_t item = fld_dint(ri.screen, pb_row::line(r, 0), n);
    const int64_t q = pb_quantity_or_one(received[i]);
    if (!item || q == 0) continue;
    int64_t aux[3];
    for (int a = 0; a < 3; ++a) aux[a] = fld_dint(ri.screen, pb_row::line(r, 7 + a), n);
    // Order lines are matched by item and all three auxiliary links, not by the row's origins, so
    // one received line may spread over several order lines. Their open texts are read afresh for
    // each received line; a second line of the same item therefore sees what the first one took.
    std::vector<int32_t> matching;
    std::vector<std::string> open;
    for (int32_t k = 1; k <= po_max_lines && fld_dint(o, po_fld_ordered, static_cast<int16_t>(k));
         ++k) {
      const po_line_links l = po_line(o, k);
      if (l.item != item || l.aux[0] != aux[0] || l.aux[1] != aux[1] || l.aux[2] != aux[2])
        continue;
      matching.push_back(k);
      open.push_back(pb_element(o, po_fld_due, static_cast<int16_t>(k)));
    }
    if (matching.empty()) continue;
    int64_t left = 0;
    const std::vector<std::string> after = pb_place_quantity(q, open, &left);
    // `open` and `after` run parallel to `matching`, which leads back to the order's own line
    // number. Only texts that changed are put.
    for (size_t m = 0; m < matching.size(); ++m)
      if (after[m] != open[m])
        fld_put(o, po_fld_due, static_cast<int16_t>(matching[m]), after[m].c_str());
    // The quantity on order goes down once by what found an order line.
    if (q - left > 0) lower_on_order(ri.db, item, q - left);
  }
  // Collected again after the placing, so that the test below judges what remains open now.
  std::vector<std::string> due;
  for (int32_t k = 1; k <= po_max_lines; ++k) {
    const char *t = fld_text(o, po_fld_due, static_cast<int16_t>(k));
    if (!t || !t[0]) break;
    due.push_back(pb_element(o, po_fld_due, static_cast<int16_t>(k)));
  }
  if (pb_still_open(due)) {
    msg_show(msg_note, "Purchase Order contains backordered items");
  } else {
    // With nothing left open the order closes, and the items and auxiliary records on its lines
    // drop their reference to it.
    flags |= po_flag_closed;
    const uint16_t aux_file = dadfil(ri.db, get_aux_table),
                   item_file = dadfil(ri.db, get_item_table);
    for (int32_t k = 1, lines = po_line_count(o); k <= lines; ++k) {
      const po_line_links l = po_line(o, k);
      if (l.item) pur_remove_reference(ri.db, l.item, item_file, pur_item_orders, 1, order_dma);
      for (int64_t a : l.aux)
        if (a)
          pur_remove_reference(ri.db, a, aux_file, pur_aux_orders, pur_aux_orders_first, order_dma);
    }
  }
  fld_put_dint(o, po_item_flags, 2, flags, 0);
  (void)doc;
}

// Fills the invoice from the row, then brings the order up to date and writes it. It must run
// before post_invoice, which needs ri.header. Returning false keeps post_invoice from running.
bool build_invoice(row_invoice &ri, memory_module *doc) {
  const auto e = static_cast<int16_t>(ri.r);
  memory_module *s = ri.screen;
  purbatch_block *b = ri.b;
  acc_terms_block tb{};
  char terms[48] = {};
  acc_terms(0, pb_element(s, pb_row::terms, e).c_str(), &tb, terms, 40);
  for (char *c = terms; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  if (terms[0]) fld_put(doc, pi_fld_terms, 0, terms);
  ri.total = std::strtoll(pb_element(s, pb_row::total, e).c_str(), nullptr, 10);
  // Cash terms file the invoice as paid in full: the row's total becomes the paid amount.
  if (tb.flags & acc_terms_cash) {
    pb_put_dint(doc, pi_item_paid, 0, 0);
    fld_put_dint(doc, pi_item_paid, 8, low_word(ri.total), high_word(ri.total));
    fld_put_dint(doc, pi_item_flags, 2, pi_flag_paid, 0);
  }
  const std::string date = pb_element(s, pb_row::invoice_date, e);
  const uint16_t day = date.empty() ? 0 : str_to_date(date.c_str());
  // Without an invoice date no due date is put; otherwise the terms' days are added, so 30 days
  // from day 1000 gives day 1030.
  if (day) fld_put_dint(doc, pi_item_due, 2, static_cast<uint32_t>(day + tb.due_days), 0);
  fld_put(doc, pi_fld_vendor_invoice, 0, pb_element(s, pb_row::vendor_invoice, e).c_str());
  fld_put(doc, pi_fld_ob, 0, pb_element(s, pb_row::ob, e).c_str());
  // The row holds one quantity per line, which serves as both the ordered and the received
  // quantity.
  const std::string q = as_lines(pb_element(s, pb_row::quantities, e));
  fld_put(doc, pi_fld_ordered, 0, q.c_str());
  fld_put(doc, pi_fld_received, 0, q.c_str());
  fld_put(doc, pi_fld_description, 0, as_lines(pb_element(s, pb_row::descriptions, e)).c_str());
  fld_put(doc, pi_fld_unit_cost, 0, as_lines(pb_element(s, pb_row::unit_costs, e)).c_str());
  // Cash is tested first, so it wins if the terms carry both flags; terms with neither go to the
  // payable account.
  ri.header = (tb.flags & acc_terms_cash)   ? b->cash_account
              : (tb.flags & acc_terms_card) ? b->alt_account
                                            : b->ap_account;
  const int64_t order_dma = fld_dint(s, pb_row::order, e);
  // A row without an order, or whose order cannot be read, still goes on to be posted, with no
  // order link and the account chosen by its terms.
  if (!order_dma) return true;
  module_ptr order(rcredlf(ri.db, low_word(order_dma), high_word(order_dma), po_file(ri.db)));
  if (!order) return true;
  memory_module *o = order.get();
  pb_put_dint(doc, pi_link_order, 0, order_dma);
  // An account on the order itself outranks the one chosen by the terms. The header is emptied
  // first and refilled whole, so no center or job of the earlier account is mixed in.
  if (const int64_t a = fld_dint(o, po_fld_unit_cost, 1)) {
    ri.header = RelGL{};
    ri.header.gl_account = a;
    ri.header.center1 = fld_dint(o, po_fld_unit_cost, 2);
    ri.header.center2 = fld_dint(o, po_fld_unit_cost, 3);
    ri.header.center3 = fld_dint(o, po_fld_unit_cost, 4);
    ri.header.center4 = fld_dint(o, po_fld_unit_cost, 5);
    ri.header.gl_job = fld_dint(o, po_fld_unit_cost, 6);
  }
  update_order(ri, doc, o, order_dma, day);
  fld_put(doc, pi_fld_ship_via, 0, pb_element(o, po_fld_ship_via, 0).c_str());
  // The order is written before the invoice is posted; a failed write ends the row here.
  return rcwrt(ri.db, o) != 0;
}

// Writes the invoice first, because the journal entry and the stock movements both need its record
// number. The links and line numbers put into `doc` after that write are not written again here,
// so the caller has to see to them.
bool post_invoice(row_invoice &ri, memory_module *doc) {
  const auto e = static_cast<int16_t>(ri.r);
  memory_module *s = ri.screen;
  ri.w->pws_flags1 |= pws1_new_record;
  const int64_t dma = rcwrt(ri.db, doc);
  if (!dma) return false;
  ri.b->invoice_dma = dma;
  trn_block head{};
  head.name = fld_dint(s, pb_row::vendor, e);
  head.document = dma;
  head.flags = trn_flag_posted;
  const std::string date = pb_element(s, pb_row::invoice_date, e);
  head.date = date.empty() ? 0 : str_to_date(date.c_str());
  head.type = trn_type_purchase_invoice;
  std::vector<trn_line> lines;
  const std::vector<std::string> amounts = split(pb_element(s, pb_row::amounts, e));
  const std::vector<std::string> quantities = split(pb_element(s, pb_row::quantities, e));
  // Gathers the negative of the posted amounts: lines of 500 and 250 give -750, so the entry sums
  // to 0 once the header line is added.
  int64_t payable = 0;
  for (size_t i = 0; i < amounts.size(); ++i) {
    const auto n = static_cast<int16_t>(i + 1);
    const int64_t amount = std::strtoll(amounts[i].c_str(), nullptr, 10);
    if (amount) {
      trn_line l{};
      l.amount = amount;
      l.account = fld_dint(s, pb_row::line(ri.r, 1), n);
      for (int k = 0; k < 4; ++k) {
        l.center[k] = fld_dint(s, pb_row::line(ri.r, 2 + k), n);
        // Centers count only as an unbroken run from the first, so one behind a gap is not read.
        if (!l.center[k]) break;
      }
      // Centers mean nothing without an account and are cleared; the job is kept either way.
      if (!l.account) l.center[0] = l.center[1] = l.center[2] = l.center[3] = 0;
      l.job = fld_dint(s, pb_row::line(ri.r, 6), n);
      lines.push_back(l);
      fld_put(doc, pi_fld_tj_line, n, std::to_string(lines.size()).c_str());
      payable -= amount;
    }
    int64_t item = fld_dint(s, pb_row::line(ri.r, 0), n);
    if (!item) continue;
    // There may be fewer quantities than amounts; a missing one counts as one unit, like an empty
    // one.
    int64_t quantity = pb_quantity_or_one(i < quantities.size() ? quantities[i] : "");
    // A line of no quantity has no unit cost to give the stock.
    int64_t unit = quantity ? money_mul_div(amount, money_rate_one, quantity).value_or(0) : 0;
    int64_t aux[3];
    for (int a = 0; a < 3; ++a) aux[a] = fld_dint(s, pb_row::line(ri.r, 7 + a), n);
    int64_t zero1 = 0, zero2 = 0, zero3 = 0;
    invmod(4, &item, &aux[0], &aux[1], &aux[2], &quantity, &zero1, &zero2, &unit, &zero3, nullptr,
           low_word(dma), high_word(dma));
    pb_put_dint(doc, pi_link_item, n, fld_dint(s, pb_row::line(ri.r, 0), n));
    if (aux[0]) pb_put_dint(doc, pi_link_serial, n, aux[0]);
    if (aux[1]) pb_put_dint(doc, pi_link_lot, n, aux[1]);
    if (aux[2]) pb_put_dint(doc, pi_link_location, n, aux[2]);
  }
  trn_line p{};
  p.amount = payable;
  p.account = ri.header.gl_account;
  p.center[0] = ri.header.center1;
  // The same unbroken-run rule as on the lines: a center is taken only if the one before it is
  // set.
  p.center[1] = p.center[0] ? ri.header.center2 : 0;
  p.center[2] = p.center[1] ? ri.header.center3 : 0;
  p.center[3] = p.center[2] ? ri.header.center4 : 0;
  p.job = ri.header.gl_job;
  lines.push_back(p);
  // Recorded before the end marker is added, so the size is the number of the header line itself:
  // 3 after two posted lines.
  fld_put(doc, pi_fld_payable_line, 1, std::to_string(lines.size()).c_str());
  lines.push_back(trn_line{0, trn_end_of_lines, {0, 0, 0, 0}, 0});
  // The pointer is taken only after the last push_back, since a growing vector may move its
  // elements.
  head.lines = lines.data();
  const int64_t entry = trn_post(ri.db, journal_file(ri.db), &head);
  // Without a journal entry the row counts as not filed, and pi_file_built gets false.
  if (!entry) return false;
  pb_put_dint(doc, pi_link_tj, 1, entry);
  return true;
}

}  // namespace

int64_t pb_file_row(PWS *w, purbatch_block *b, int16_t db, std::string &number) {
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!screen) return 0;
  // The row comes from b->current_row, which the caller must set first. `number` is passed by
  // reference, so the caller sees the number actually used.
  row_invoice ri{w, b, db, screen, b->current_row};
  return pi_file_built(db, number, [&](memory_module *doc) {
    return build_invoice(ri, doc) && post_invoice(ri, doc);
  });
}

void pb_set_interrupt_before(int32_t row) {
  interrupt_before = row;
}

int32_t pb_number() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  char key[40] = {};
  str_copy(w->input_buf, key, 20);
  // An empty number is not looked up; for one already held, the message box's result is returned.
  if (key[0] && pi_find_number(db, key, 0))
    return msg_box_at(msg_framed, "?Invoice number has been used", 0, 0, "", "");
  return 0;
}

int32_t pb_file() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!b || !screen) return 0;
  redisplay();
  w->pws_flags1 |= pws1_stay;
  // Row 1 without a vendor means an empty list, so the question is not asked.
  if (!fld_dint(screen, pb_row::vendor, 1)) return 0;
  char answer[8] = {};
  msg_input(msg_typed | msg_ask_no, "File now (YES/NO)", 10, 30, answer, "YESNO", 3);
  if (std::strcmp(answer, "YES") != 0) {
    // Only the full word files the list. Another answer starting with Y gets an explanation, since
    // the user probably meant yes; the rest return quietly.
    if (std::toupper(static_cast<unsigned char>(answer[0])) == 'Y')
      msg_show(msg_note, "Invoices were not created.\rType \"YES\" to create invoices.");
    pb_mark_window_line(b, b->display_line);
    return 0;
  }
  pb_file_run(w, b);
  return 0;
}

void pb_file_run(PWS *w, purbatch_block *b) {
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!screen) return;
  const auto db = static_cast<int16_t>(w->db_number);
  show_mode(b, "Filing...");
  const std::string stored = [&] {
    char next[40] = {};
    smod_next_number(db, "pi", "pi", 0, globals_block()->station_id, next, sizeof next - 1);
    return std::string(next);
  }();
  // The stored next number only fills a blank start prompt; a number typed there stays.
  if (pb_text(b->pmt[pb_SI]).empty() && !stored.empty()) pb_put(b->pmt[pb_SI], stored);
  // The detail has to be saved before current_row is reset and the window refilled from the top.
  pb_save_row_detail(w, b);
  b->current_row = 0;
  b->display_line = 0;
  pb_fill_list_window(w, b, 0);
  b->current_row = 1;
  reset_ctrlc();
  std::string number = pb_text(b->pmt[pb_SI]);
  while (!number.empty() && number.back() == ' ') number.pop_back();
  while (!number.empty() && number.front() == ' ') number.erase(0, 1);
  number = number.substr(0, 19);
  // last_doc_key and last_doc_key2 hold the run's first and last numbers. The second stays empty
  // until a row is filed, and the flag set after the loop rests on that.
  str_copy(number.c_str(), w->last_doc_key, sizeof w->last_doc_key - 1);
  w->last_doc_key2[0] = 0;
  const int32_t lines = pb_window_lines(w, b);
  std::string last_filed;
  bool interrupted = false;
  {
    // Lives until the block closes, so it spans all rows and also ends when an interrupt breaks
    // the loop, before the next number is advanced.
    doc_delayed_write bracket;
    for (int32_t r = 1; fld_dint(screen, pb_row::vendor, static_cast<int16_t>(r)); ++r) {
      b->current_row = static_cast<uint16_t>(r);
      if ((ctrlc() != 0 || r == interrupt_before) &&
          msg_ask(msg_framed, "\\^C interrupt - abort", 10, 30)) {
        interrupted = true;
        break;
      }
      if (++b->display_line > lines) {
        b->display_line = static_cast<uint16_t>(lines);
        pb_scroll_window(w, b, 1);
      }
      pb_mark_window_line(b, b->display_line);
      // A row that fails is reported and the run goes on with the next one.
      if (pb_file_row(w, b, db, number)) {
        last_filed = number;
        str_copy(number.c_str(), w->last_doc_key2, sizeof w->last_doc_key2 - 1);
      } else {
        msg_show(msg_plain, ("The invoice of order " +
                             pb_element(screen, pb_row::number, static_cast<int16_t>(r)) +
                             " could not be filed: nothing of it was written.")
                                .c_str());
      }
      for (int c = 0; c < 5; ++c)
        if (b->pmt[pb_LD]) lolite(static_cast<uint16_t>(b->pmt[pb_LD] + c), b->display_line);
      // Steps on only when this row was filed. After 1001 is filed `number` is 1002; if the next
      // row fails at 1002, the two differ and 1002 is offered again.
      if (!last_filed.empty() && last_filed == number) {
        char next[40] = {};
        str_copy(number.c_str(), next, 29);
        acc_next_number(next, 29);
        number = next;
      }
    }
  }
  w->last_doc_flag = w->last_doc_key2[0] ? 1 : 0;
  // An abandoned run leaves the stored next number alone; the next run steps over the
  // numbers it used.
  if (interrupted) {
    b->row_count = 0;
    pb_quit();
    show_mode(b, "");
    return;
  }
  // The stored next number follows the run when it is at or a little below it.
  if (!last_filed.empty()) doc_advance_next_number(db, "pi", "pi", last_filed.c_str());
  char pim[40] = {};
  up_setting(nullptr, -1, "PIM", pim, sizeof pim - 1);
  // Printing needs both a '4' somewhere in the PIM setting and at least one invoice filed by this
  // run.
  if (std::strchr(pim, '4') && !last_filed.empty()) {
    doc_print_run run;
    run.program = "zrk134";
    run.screen = "ZRK134";
    run.settle_ms = 250;
    doc_print_through(run);
  }
  rcclr(nullptr);
  // These go in after rcclr has emptied the record. When the last row was filed, `number` already
  // stands one past it, ready to start the next run.
  pb_put(b->pmt[pb_bang], b->bang_text);
  pb_ini();
  pb_put(b->pmt[pb_SI], number);
  b->current_row = b->row_count = b->display_line = 0;
  b->grand_total = 0;
  b->vendor_filter = 0;
  if (b->pmt[pb_QO]) {
    w->cur_prompt = b->pmt[pb_QO];
    w->cur_line = 1;
  }
  w->pws_flags1 |= pws1_stay;
  show_mode(b, "");
}
