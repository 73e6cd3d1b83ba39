// The invoicing tests' fixture: a company with the sales-order, invoice and journal tables, a
// small chart of accounts, customers, stocked items and open orders filed as the order program
// files them; the "ORDBATCH" screen opened headless, selected and filed with the keys a user
// presses; and readers of the invoices, journal entries, orders and stock that filing leaves.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "list.h"
#include "order_company.h"
#include "programs/common/order_record.h"
#include "record/index_key.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/company_session.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"
#include "testsupport/script_guard.h"

namespace ordbatch_test {

constexpr uint16_t key_f2 = 312, key_f5 = 315, key_f10 = 320, key_tab = 9;

struct order_line {
  int64_t item = 0;
  const char *open = nullptr;  // open quantity
  const char *price = nullptr;
  const char *tax = "N";
  const char *description = nullptr;
  RelGL sales{};
  int64_t serial = 0;
};

struct test_order {
  const char *number;
  int64_t customer;
  std::vector<order_line> lines;
  const char *cycle = nullptr;       // cycle code
  const char *cycles = nullptr;      // invoices still to make
  int32_t days_since_invoiced = -1;  // -1: never invoiced
  RelGL receivable{};
};

class OrdbatchInvoicing : public ::testing::Test {
 protected:
  void SetUp() override {
    company_session_options co;
    co.lookup_tables = false;
    ASSERT_NO_FATAL_FAILURE(company_.start("ordbatch_file", &s_, &db_, co));
    ASSERT_EQ(ord_define_table(db_), up_ok);
    ASSERT_EQ(get_define_tables(db_), up_ok);
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    ASSERT_NE(si_invoice_file(db_), 0);
    up_sign_on("CLERK");
    ASSERT_EQ(up_store_set_access("CLERK", 0x200000), up_ok);
    ASSERT_EQ(up_store_set_right("CLERK", 4, 28, 0x2), up_ok);
    for (const char *a : {"1100", "1300", "2300", "4000", "5000"})
      chart_[a] = file_test_account(db_, {a, a});
    run_day_ = str_date_from_ymd(2026, 12, 28);
    globals_block()->work_date = run_day_;
    ob_set_interrupt_before(0);
    msg_log_clear();
  }
  void TearDown() override {
    ob_set_interrupt_before(0);
    company_.end(&s_);
  }

  RelGL gl(const char *number) {
    RelGL g{};
    g.gl_account = chart_.at(number);
    return g;
  }

  // A customer: its name record linked both ways with a customer record (tax rate in field 5,
  // the tax it is charged credited to the chart's 2300).
  int64_t customer(const char *id, const char *tax_rate = "0") {
    return linked_customer(db_, id, {{1, 1, id}, {2, 1, id}, {3, 1, id}}, {{5, 1, tax_rate}},
                           {{5, 1, chart_.at("2300")}});
  }
  // An item with its inventory, cost-of-sales and sales accounts, a price, `on_orders` units on
  // sales orders and `stock` units in stock at unit cost `cost` (scaled texts, four decimals).
  int64_t item(const char *number, const char *price, int64_t stock = 0, const char *cost = "25000",
               const char *on_orders = nullptr, uint16_t flags = 0) {
    const int64_t dma = file_test_record(
        db_, get_item_table, {{1, 1, number}, {2, 1, number}, {9, 1, price}},
        {{1, 1, chart_.at("1300")}, {1, 3, chart_.at("5000")}, {1, 5, chart_.at("4000")}},
        {{-2, 2, flags}});
    EXPECT_NE(dma, 0);
    if (on_orders) {
      memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
      fld_put(r, 35, 1, on_orders);
      EXPECT_NE(rcwrtd(db_, r), 0);
    }
    if (stock) {
      EXPECT_TRUE(add_test_stock(db_, dma, stock * 10000, 0, 0, 0, cost));
    }
    return dma;
  }
  int64_t file(const test_order &o) {
    memory_module *r = rcalc(db_, ord_file(db_));
    fld_put(r, ord_fld_number, 1, o.number);
    ord_set_link(r, ord_link_customer, 1, o.customer);
    for (size_t i = 0; i < o.lines.size(); ++i) {
      const auto at = static_cast<int16_t>(i + 1);
      const order_line &l = o.lines[i];
      if (l.item) ord_set_link(r, ord_link_item, at, l.item);
      if (l.serial) ord_set_link(r, ord_link_serial, at, l.serial);
      if (l.open) fld_put(r, ord_fld_open_qty, at, l.open);
      if (l.price) fld_put(r, ord_fld_unit_price, at, l.price);
      if (l.tax) fld_put(r, ord_fld_tax, at, l.tax);
      if (l.description) fld_put(r, ord_fld_description, at, l.description);
      fld_put(r, ord_fld_price_code, at, "A");
      ord_set_line_account(r, at, l.sales.gl_account ? l.sales : gl("4000"));
    }
    if (o.cycle) fld_put(r, ord_fld_cycle_code, 1, o.cycle);
    if (o.cycles) fld_put(r, ord_fld_cycles, 1, o.cycles);
    if (o.days_since_invoiced >= 0)
      ord_set_date(r, ord_item_date_12, static_cast<uint16_t>(run_day_ - o.days_since_invoiced));
    ord_set_date(r, ord_item_date, static_cast<uint16_t>(run_day_ - 40));
    ord_set_receivable(r, o.receivable.gl_account ? o.receivable : gl("1100"));
    // Filed and let go, as the order program leaves it.
    pws_preamble()->pws_flags1 &= ~pws1_new_record;
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << o.number;
    // The order program's back-links: the items know the open orders that sell them.
    for (const order_line &l : o.lines)
      if (l.item)
        ord_add_backlink(db_, l.item, dadfil(db_, get_item_table), ord_item_backlinks, dma);
    return dma;
  }
  // An invoice filed before the run, holding only its number.
  void existing_invoice(const char *number) {
    EXPECT_NE(file_test_record(db_, inv_table_name, {{inv_fld_number, 1, number}}), 0) << number;
  }

  PWS *open_list() {
    PWS *w = nullptr;
    EXPECT_EQ(session_open(s_, "ORDBATCH", &w), session_ok) << msg_log_text(0);
    EXPECT_NE(w ? block(w) : nullptr, nullptr);
    return w;
  }
  static ordbatch_block *block(PWS *w) {
    return static_cast<ordbatch_block *>(w->lib_data[lib_slot::ordbatch]);
  }
  void put(PWS *w, const char *label, const char *text, int16_t line = 1) {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    const auto p = static_cast<int16_t>(session_prompt(s_, w, label));
    ASSERT_NE(p, 0) << label;
    fld_put(session_data(s_, w), p, line, text);
  }
  std::string value(PWS *w, const char *label, uint16_t line = 1) {
    char v[400] = {};
    return session_value(s_, w, session_prompt(s_, w, label), line, v, sizeof v);
  }
  void key(PWS *w, uint16_t code) {
    ASSERT_EQ(session_key(s_, w, code), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle) << msg_log_text(0);
  }
  // The list selected (F5) for the run's date, with the cycle text given.
  PWS *selected(const char *cycle = nullptr) {
    PWS *w = open_list();
    if (!w) return nullptr;
    if (cycle) put(w, "CY", cycle);
    key(w, key_f5);
    return w;
  }
  // F10 with the answer typed into "File now (YES/NO)".
  void file_list(PWS *w, const char *answer) {
    msg_script_expect("File now", answer);
    ASSERT_EQ(session_key(s_, w, key_f10), session_ok);
    session_wait(s_, w, session_wait_ms);
  }
  // A run as a user makes it: the orders selected (rows of them listed), the first invoice
  // number typed into "SI", each {row, quantity} typed over that row's quantity, and filed with
  // YES, the log cleared before. Null, a failure said, when the list is not as told.
  PWS *filed_run(int16_t rows, const char *first_number,
                 std::initializer_list<std::pair<int16_t, const char *>> quantities = {}) {
    PWS *w = selected();
    if (!w || block(w)->row_count != rows) {
      ADD_FAILURE() << "the list holds " << (w ? block(w)->row_count : -1) << " rows, not " << rows;
      return nullptr;
    }
    put(w, "SI", first_number);
    for (const auto &[r, quantity] : quantities) {
      scr_drive_hold hold(w);
      EXPECT_TRUE(hold.held());
      if (hold.held()) fld_put(session_data(s_, w), ob_row::quantities, r, quantity);
    }
    msg_log_clear();
    file_list(w, "YES");
    return w;
  }
  std::string row(PWS *w, int16_t field, int16_t r) {
    return ob_text(session_data(s_, w), field, r);
  }

  // The invoice numbered number, 0 when none.
  int64_t invoice(const std::string &number) {
    const uint16_t file = si_invoice_file(db_);
    memory_module *index = idx_open(db_, static_cast<int16_t>(file), 1);
    memory_module *scratch = rctmp();
    fld_put(scratch, inv_fld_number, 1, number.c_str());
    uint8_t key[300] = {};
    const uint16_t element = 1;
    uint16_t repeat = 0;
    char words[512];
    int64_t found = 0;
    if (bldkey(scratch, key, index, &element, &repeat, sizeof key, words, sizeof words) ==
        ix_key_built)
      found = ixexac(db_, index, key);
    sb_free_module(scratch);
    sb_free_module(index);
    return found;
  }
  // The numbers of every invoice, in the order of the number index.
  std::vector<std::string> invoice_numbers() {
    std::vector<std::string> numbers;
    for (int64_t dma : table_records(db_, inv_table_name)) {
      memory_module *r = rcred(db_, low_word(dma), high_word(dma));
      numbers.push_back(ob_text(r, inv_fld_number, 1));
      sb_free_module(r);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }
  memory_module *read(int64_t dma) { return rcred(db_, low_word(dma), high_word(dma)); }
  std::string text(int64_t dma, int16_t field, int16_t element = 1) {
    memory_module *r = read(dma);
    if (!r) return "(unreadable)";
    std::string t = ob_text(r, field, element);
    sb_free_module(r);
    return t;
  }
  int64_t link(int64_t dma, int16_t field, int16_t element = 1) {
    memory_module *r = read(dma);
    const int64_t v = r ? fld_dint(r, field, element) : 0;
    if (r) sb_free_module(r);
    return v;
  }
  uint16_t order_flags(int64_t dma) {
    memory_module *r = read(dma);
    const uint16_t f = r ? ord_flags(r) : 0;
    if (r) sb_free_module(r);
    return f;
  }
  uint16_t ord_date_of(int64_t order) {
    memory_module *r = read(order);
    const uint16_t d = r ? ord_date(r, ord_item_date_12) : 0;
    if (r) sb_free_module(r);
    return d;
  }
  // The invoice made of the order, 0 when none.
  int64_t invoice_of_order(int64_t order) {
    for (int64_t dma : table_records(db_, inv_table_name))
      if (link(dma, inv_fld_order, 1) == order) return dma;
    return 0;
  }
  // The lines of an invoice's journal entry.
  std::vector<trn_line> entry_lines(int64_t invoice_dma, trn_entry *head = nullptr) {
    const int64_t entry = link(invoice_dma, inv_fld_number, 1);
    trn_entry h{};
    if (!entry || trn_read(db_, entry, &h, nullptr, 0) != 0) return {};
    std::vector<trn_line> lines(static_cast<size_t>(h.line_count) + 1);
    if (trn_read(db_, entry, &h, lines.data(), h.line_count) != 0) return {};
    lines.resize(static_cast<size_t>(h.line_count));
    if (head) *head = h;
    return lines;
  }
  // Units in stock of an item (its quantity table), four decimals.
  int64_t on_hand(int64_t item) {
    memory_module *r = read(item);
    int64_t sum = 0;
    for (int32_t e = 1; r && e <= fld_text_count(r, 8); ++e)
      sum += sb_text_to_int64(ob_text(r, 8, static_cast<int16_t>(e)).c_str());
    if (r) sb_free_module(r);
    return sum;
  }
  bool lists_order(int64_t item, int64_t order) {
    memory_module *r = read(item);
    bool found = false;
    for (int32_t e = 1; r && e <= fld_dint_count(r, ord_item_backlinks); ++e)
      found = found || fld_dint(r, ord_item_backlinks, static_cast<int16_t>(e)) == order;
    if (r) sb_free_module(r);
    return found;
  }

  ScriptGuard guard_;
  company_session company_;
  session *s_ = nullptr;
  int16_t db_ = 0;
  uint16_t run_day_ = 0;
  std::map<std::string, int64_t> chart_;
};

}  // namespace ordbatch_test
