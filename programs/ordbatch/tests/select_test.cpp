// Selecting the list on the "ORDBATCH" screen: which open orders become rows (cycle, interval,
// customer, item, date, what is left open), what a row holds, and what selection completes on
// the lines it takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "ordbatch_block.h"
#include "order_company.h"
#include "programs/common/order_record.h"
#include "record/index_key.h"
#include "screen/drive/drive.h"
#include "testsupport/company_session.h"
#include "testsupport/name_company.h"
#include "testsupport/script_guard.h"

namespace {

using ordbatch_test::linked_customer;

constexpr uint16_t key_tab = 9;
constexpr uint16_t key_select = 315;  // F5: the screen's selection key
constexpr uint32_t list_access = 0x200000;
constexpr uint32_t list_rights_class = 4, list_right_item = 28, list_right = 0x2;

// One order line as a test files it. A null text leaves its field out of the record, which differs
// from "0": a line without a quantity counts as one, while a line with "0" open is passed over.
struct line {
  int64_t item = 0;
  const char *open = nullptr;  // open quantity ("ND")
  const char *price = nullptr;
  const char *tax = nullptr;
  const char *description = nullptr;
  const char *level = nullptr;
};

struct order {
  const char *number;
  int64_t customer;
  std::vector<line> lines = {{0, "1", "10000"}};
  const char *cycle = nullptr;
  int32_t days_since_invoiced = -1;  // -1: never invoiced
  uint16_t flags = 0;
  const char *interval = nullptr;
  const char *terms = nullptr;
};

// Each test files its records first, then opens the screen, sets the prompts, selects and reads
// the rows from the screen's record. Quitting with leave() ends that screen, so a test that needs
// a second selection with other prompts opens a new one.
class OrdbatchSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    company_session_options co;
    co.lookup_tables = false;
    ASSERT_NO_FATAL_FAILURE(company_.start("ordbatch_select", &s_, &db_, co));
    ASSERT_EQ(ord_define_table(db_), up_ok);
    ASSERT_EQ(get_define_tables(db_), up_ok);
    company_session::sign_on(list_access, {{list_rights_class, list_right_item, list_right}});
    // A fixed run date keeps the cycle days, sale periods and date limits of the tests independent
    // of the day they are run.
    run_day_ = str_date_from_ymd(2026, 12, 28);
    globals_block()->work_date = run_day_;
  }
  void TearDown() override {
    company_.end(&s_);
    // The globals block outlives the fixture, so a mark setting left at 1 would narrow the
    // selection of the tests that follow. The work date needs no reset here because SetUp sets it
    // each time.
    globals_block()->marked_lines = 0;
  }

  // A customer: its name record (found by id) linked both ways with a customer record holding
  // the texts and links given.
  int64_t customer(const char *id, std::initializer_list<test_field> texts = {},
                   std::initializer_list<test_link> links = {}) {
    return linked_customer(db_, id, {{1, 1, id}, {2, 1, id}}, texts, links);
  }
  int64_t item(const char *number, std::initializer_list<test_field> texts = {},
               std::initializer_list<test_link> links = {},
               std::initializer_list<test_raw> raws = {}) {
    const int64_t dma = file_test_record(db_, get_item_table, texts, links, raws);
    EXPECT_NE(dma, 0) << number;
    // The number is added in a second write, so callers leave field 1 out of their texts. The
    // module is not used again after rcwrtd, nor freed here, unlike one written with rcwrt.
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    fld_put(r, 1, 1, number);
    EXPECT_NE(rcwrtd(db_, r), 0);
    return dma;
  }
  int64_t file(const order &o) {
    memory_module *r = rcalc(db_, ord_file(db_));
    fld_put(r, ord_fld_number, 1, o.number);
    // A customer of 0 files an order without a customer link.
    if (o.customer) ord_set_link(r, ord_link_customer, 1, o.customer);
    for (size_t i = 0; i < o.lines.size(); ++i) {
      // Entry i + 1 of every line field belongs to the same line; a part left out leaves a gap at
      // that entry and does not shift the later lines.
      const auto at = static_cast<int16_t>(i + 1);
      const line &l = o.lines[i];
      if (l.item) ord_set_link(r, ord_link_item, at, l.item);
      if (l.open) fld_put(r, ord_fld_open_qty, at, l.open);
      if (l.price) fld_put(r, ord_fld_unit_price, at, l.price);
      if (l.tax) fld_put(r, ord_fld_tax, at, l.tax);
      if (l.description) fld_put(r, ord_fld_description, at, l.description);
      if (l.level) fld_put(r, ord_fld_price_code, at, l.level);
    }
    if (o.cycle) fld_put(r, ord_fld_cycle_code, 1, o.cycle);
    if (o.interval) fld_put(r, ord_fld_interval, 1, o.interval);
    if (o.terms) fld_put(r, ord_fld_terms, 1, o.terms);
    // 0 means invoiced on the run day itself, so only a negative number leaves the date out.
    if (o.days_since_invoiced >= 0)
      ord_set_date(r, ord_item_date_12, static_cast<uint16_t>(run_day_ - o.days_since_invoiced));
    ord_set_date(r, ord_item_date, static_cast<uint16_t>(run_day_ - 40));
    ord_set_flags(r, o.flags);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << o.number;
    return dma;
  }

  PWS *open_list() {
    PWS *w = nullptr;
    // Failures are only recorded here, since the function returns a value; callers check the
    // pointer themselves before using it.
    EXPECT_EQ(session_open(s_, "ORDBATCH", &w), session_ok) << msg_log_text(0);
    EXPECT_NE(w ? block(w) : nullptr, nullptr);
    return w;
  }
  static ordbatch_block *block(PWS *w) {
    return static_cast<ordbatch_block *>(w->lib_data[lib_slot::ordbatch]);
  }
  void put(PWS *w, const char *label, const char *text) {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    const auto p = static_cast<int16_t>(session_prompt(s_, w, label));
    ASSERT_NE(p, 0) << label;
    // The prompt's number is also the number of the field that holds its value. Writing it
    // directly skips the keys and the cursor, which type() goes through.
    fld_put(session_data(s_, w), p, 1, text);
  }
  std::string value(PWS *w, const char *label) {
    char v[200] = {};
    return session_value(s_, w, session_prompt(s_, w, label), 1, v, sizeof v);
  }
  // Tabs to the prompt, types text and leaves it with Tab, as the user does.
  void type(PWS *w, const char *label, const char *text) {
    const uint16_t p = session_prompt(s_, w, label);
    ASSERT_NE(p, 0) << label;
    // At most 20 tabs, so a prompt the cursor cannot reach ends in the failure below and not in an
    // endless loop.
    for (int i = 0; i < 20 && w->cur_prompt != p; ++i) {
      ASSERT_EQ(session_key(s_, w, key_tab), session_ok);
      ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    }
    ASSERT_EQ(w->cur_prompt, p) << label << " " << msg_log_text(0);
    ASSERT_EQ(session_keys(s_, w, (std::string(text) + "\t").c_str()), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  // A long selection (thousands of orders, slower still under the sanitizers) waits longer.
  void select(PWS *w, uint32_t wait_ms = session_wait_ms) {
    ASSERT_EQ(session_key(s_, w, key_select), session_ok);
    ASSERT_EQ(session_wait(s_, w, wait_ms), session_idle) << msg_log_text(0);
  }
  // The order numbers of the rows, in list order.
  std::vector<std::string> listed(PWS *w) {
    std::vector<std::string> numbers;
    for (int16_t r = 1; r <= block(w)->row_count; ++r) numbers.push_back(row(w, ob_row::number, r));
    return numbers;
  }
  std::string row(PWS *w, int16_t field, int16_t r) {
    const char *t = fld_text(session_data(s_, w), field, r);
    // The text ends at 0 or at the 0xFF field mark, while the 0xFE between lines stays in the
    // result. The cast matters where char is signed, as 0xFF would then compare as -1. No fixed
    // buffer is involved, so joined texts of any length come back whole.
    size_t n = 0;
    while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
    return std::string(t, n);
  }
  int64_t row_link(PWS *w, int16_t field, int16_t r) {
    return fld_dint(session_data(s_, w), field, r);
  }
  // Esc, saying yes when the list asks whether to quit with rows.
  void leave(PWS *w) {
    // The answer has to be waiting before Esc is typed, because the question comes up while that
    // key is handled. An empty list asks nothing, so no answer is left for it.
    if (block(w)->row_count > 0) session_answer("Y");
    ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
    // The result is not checked, since the screen is expected to end here and not to become idle;
    // the next line decides.
    session_wait(s_, w, session_wait_ms);
    ASSERT_TRUE(session_has_ended(s_, w));
  }
  // The list selected with the cycle text `cycle` (and nothing else changed).
  std::vector<std::string> selected_with_cycle(const char *cycle) {
    PWS *w = open_list();
    // A list that no run expects, so a screen that failed to open shows up in the comparison.
    if (!w) return {"(no screen)"};
    put(w, "CY", cycle);
    select(w);
    std::vector<std::string> numbers = listed(w);
    leave(w);
    return numbers;
  }

  ScriptGuard guard_;
  company_session company_;
  session *s_ = nullptr;
  int16_t db_ = 0;
  uint16_t run_day_ = 0;
};

using names = std::vector<std::string>;

TEST_F(OrdbatchSelect, CycleTextDecidesWhichOrdersAreListed) {
  const int64_t baker = customer("BAKER");
  // The last value is the number of days since the order was invoiced. C3 at 3 days is just due
  // and C3SOON at 2 is not, so a cycle is due once the days reach its number.
  file({"C2", baker, {{0, "1", "10000"}}, "2", 30});
  file({"C3", baker, {{0, "1", "10000"}}, "3", 3});
  file({"C3SOON", baker, {{0, "1", "10000"}}, "3", 2});
  file({"C7", baker, {{0, "1", "10000"}}, "7", 9});
  file({"C7TODAY", baker, {{0, "1", "10000"}}, "7", 0});
  file({"CW", baker, {{0, "1", "10000"}}, "W", 1});
  file({"PLAIN", baker});
  // ">3" takes in cycle 3 itself. C3SOON and C7TODAY are not yet due and PLAIN has no cycle, so
  // none of the three appears in any run.
  const struct {
    const char *cycle;
    names listed;
  } runs[] = {
      {">3", {"C3", "C7"}},              // 3 and 7 due, 2 never, W no number, 3 not yet due
      {"W", {"CW"}},                     // a letter code by equality
      {">W", {"C2", "C3", "C7", "CW"}},  // no number: every due cycle, and W by equality
      {"7", {"C7"}},
  };
  for (const auto &run : runs) EXPECT_EQ(selected_with_cycle(run.cycle), run.listed) << run.cycle;
}

TEST_F(OrdbatchSelect, EmptyCycleTextSkipsCycledOrders) {
  const int64_t baker = customer("BAKER");
  // Both cycled orders were invoiced 30 days ago and would be due, so only the empty cycle text
  // can keep them out.
  file({"C3", baker, {{0, "1", "10000"}}, "3", 30});
  file({"CW", baker, {{0, "1", "10000"}}, "W", 30});
  file({"PLAIN", baker});
  EXPECT_EQ(selected_with_cycle(""), (names{"PLAIN"}));
}

TEST_F(OrdbatchSelect, LineWithoutQuantityCountsOneInTheRowTotal) {
  // The customer's tax rate has four implied decimals: "50000" is 5 %.
  const int64_t baker = customer("BAKER", {{5, 1, "50000"}, {8, 1, "NET 30"}});
  // The first line has no quantity and counts as one: 12.50 * 1 = 1250 cents. The second gives 2 *
  // 10.00 = 2000 cents and is the only one taxed, 5 % of it being 100. The row total is 1250 +
  // 2000 + 100 = 3350.
  file({"100", baker, {{0, nullptr, "125000", "N"}, {0, "2", "100000", "Y"}}});
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  select(w);
  ASSERT_EQ(listed(w), (names{"100"}));
  // The missing quantity stays empty in the row, although the amount counts it as one. The literal
  // is split because a hex escape takes in every hex digit after it, so "\xFE2" would be read as
  // one number.
  EXPECT_EQ(row(w, ob_row::quantities, 1),
            "\xFE"
            "2");
  EXPECT_EQ(row(w, ob_row::amounts, 1),
            "1250\xFE"
            "2000");
  EXPECT_EQ(row(w, ob_row::tax, 1), "100");  // 5 % of the taxed line only
  EXPECT_EQ(row(w, ob_row::total, 1), "3350");
  EXPECT_EQ(row(w, ob_row::tax_rate, 1), "50000");
  EXPECT_EQ(row(w, ob_row::terms, 1), "NET 30");
  EXPECT_EQ(row(w, ob_row::invoice_date, 1), "12282026");
  EXPECT_EQ(row_link(w, ob_row::name, 1), baker);
  EXPECT_EQ(value(w, "GT"), "3350");
  leave(w);
}

TEST_F(OrdbatchSelect, CustomerAndItemRestrictionsNarrowTheList) {
  const int64_t baker = customer("BAKER"), casey = customer("CASEY");
  const int64_t roses = item("R100", {{2, 1, "Roses"}, {9, 1, "10000"}});
  const int64_t boxes = item("B200", {{2, 1, "Boxes"}, {9, 1, "10000"}});
  file({"1", baker, {{roses, "1"}}});
  // Two lines with the same item: the order must still be listed once when that item is asked for.
  file({"2", baker, {{boxes, "1"}, {boxes, "2"}}});
  file({"3", casey, {{boxes, "1"}, {roses, "1"}}});
  const struct {
    const char *customer, *item;
    names listed;
  } runs[] = {
      {"BAKER", nullptr, {"1", "2"}},
      {"BAKER", "R100", {"1"}},
      {"BAKER", "B200", {"2"}},
      {"CASEY", "R100", {"3"}},  // the item on its second line
  };
  for (const auto &run : runs) {
    PWS *w = open_list();
    ASSERT_NE(w, nullptr);
    // An empty customer prompt holds the cursor, so every run names one.
    type(w, "CU", run.customer);
    if (run.item) type(w, "IR", run.item);
    select(w);
    EXPECT_EQ(listed(w), run.listed) << run.customer << " " << (run.item ? run.item : "-");
    leave(w);
  }
}

TEST_F(OrdbatchSelect, OnlyOrdersWithSomethingLeftOpenAreListed) {
  const int64_t baker = customer("BAKER");
  // One open line is enough, even when the line before it has nothing left.
  file({"OPEN", baker, {{0, "0", "10000"}, {0, "1", "10000"}}});
  file({"ZERO", baker, {{0, "0", "10000"}, {0, "0", "20000"}}});
  // This order and the next two have a quantity open, so it is the flag alone that keeps each of
  // them out.
  file({"DONE", baker, {{0, "1", "10000"}}, nullptr, -1, ord_flag_complete});
  file({"HELD", baker, {{0, "1", "10000"}}, nullptr, -1, ord_flag_keep_open});
  file({"QUOTE", baker, {{0, "1", "10000"}}, nullptr, -1, ord_flag_quote});
  // It has the default open line, so only the missing customer link keeps it out.
  file({"NOBODY", 0});
  // The empty braces give an order with no lines at all; leaving the argument out would give the
  // default line.
  file({"EMPTY", baker, {}});
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  select(w);
  EXPECT_EQ(listed(w), (names{"OPEN"}));
  leave(w);
}

TEST_F(OrdbatchSelect, IntervalAndDateLimitNarrowTheList) {
  const int64_t baker = customer("BAKER");
  file({"M1", baker, {{0, "1", "10000"}}, nullptr, -1, 0, "MON"});
  file({"T1", baker, {{0, "1", "10000"}}, nullptr, -1, 0, "TUE"});
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  put(w, "IV", "MON");
  select(w);
  EXPECT_EQ(listed(w), (names{"M1"}));
  leave(w);
  // Every order here is dated 40 days before the run.
  w = open_list();
  ASSERT_NE(w, nullptr);
  // 40 days before 28 December is 18 November, which lies after this limit of 1 November, so no
  // order is early enough.
  put(w, "ED", "11012026");
  select(w);
  EXPECT_EQ(listed(w), names{});
  // A selection that finds nothing shows a total of 0, not an empty prompt.
  EXPECT_EQ(value(w, "GT"), "0");
  leave(w);
}

// A company opened without a work date (as the demo is) dates the run today, so the orders
// up to today are listed and invoiced on today's date; an empty limit would list none.
TEST_F(OrdbatchSelect, WithoutAWorkDateTheRunIsDatedToday) {
  const int64_t baker = customer("BAKER");
  file({"OPEN", baker});
  // Takes back the date SetUp gave, and does so before the screen opens, because the date prompts
  // are read as soon as it is open.
  globals_block()->work_date = 0;
  char today[12];
  str_from_date8(acc_today(nullptr), today, sizeof today - 1);
  // An empty text here would let the comparisons below pass on empty prompts.
  ASSERT_NE(today[0], 0);
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(value(w, "ED"), today);
  EXPECT_EQ(value(w, "DI"), today);
  select(w);
  EXPECT_EQ(listed(w), (names{"OPEN"}));
  EXPECT_EQ(row(w, ob_row::invoice_date, 1), today);
  leave(w);
}

TEST_F(OrdbatchSelect, SelectingTwiceListsEachOrderOnce) {
  const int64_t baker = customer("BAKER");
  file({"A", baker, {{0, "1", "10000"}}});
  file({"B", baker, {{0, "2", "10000"}}});
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  select(w);
  ASSERT_EQ(listed(w), (names{"A", "B"}));
  // The second selection has to start the rows and the total again: 100 + 200 = 300 cents, where
  // adding to the first would give four rows and 600.
  select(w);
  EXPECT_EQ(listed(w), (names{"A", "B"}));
  EXPECT_EQ(block(w)->grand_total, 300);
  EXPECT_EQ(value(w, "GT"), "300");
  leave(w);
}

// What selection fills in on the lines it completes, each order one line of its own item.
TEST_F(OrdbatchSelect, CompletesEmptyLinePartsFromTheItemAndTheCustomer) {
  // No records are filed under these addresses; the test only checks which of them reaches the
  // line store.
  const int64_t sales = 0x11000, center = 0x12000, level_sales = 0x21000;
  // Two levels A (10.00) and B (9.00); a break from 5 units at level 2.
  const int64_t plain = item("P",
                             {{2, 1, "Plain item"},
                              {9, 1, "100000"},
                              {9, 2, "90000"},
                              {11, 1, "A"},
                              {11, 2, "B"},
                              {12, 2, "N"}},
                             {{1, 5, sales}, {1, 6, center}, {4, 2, level_sales}});
  // The break "500" has two implied decimals and means 5 units. Case 05 orders 6 and gets the
  // second price, 8.00; case 06 orders 2 and stays at 10.00.
  const int64_t breaks =
      item("BRK", {{9, 1, "100000"}, {9, 2, "80000"}, {10, 1, "1"}, {10, 2, "500"}, {11, 1, "A"}});
  // The sale price of 6.00 holds from 1 to 31 December 2026, which includes the run day, so case
  // 11 gets it.
  const int64_t sale =
      item("SALE", {{9, 1, "100000"}, {19, 1, "60000"}, {20, 1, "12012026"}, {21, 1, "12312026"}});
  // The same sale, but over since January, so case 12 pays the usual 10.00.
  const int64_t old_sale =
      item("OLD", {{9, 1, "100000"}, {19, 1, "60000"}, {20, 1, "01012026"}, {21, 1, "01312026"}});
  // Priced from cost (5.00) by a margin of 50 %, or by one of 100 %, which gives no price.
  const int64_t margin = item("MRG", {{9, 1, "70000"}, {17, 1, "5000"}}, {},
                              {{get_item_price_mode, 8, -1}, {get_item_cost, 8, 50000}});
  // The price is cost / (1 - margin): 5.00 at 50 % gives the 10.00 of case 13. At 100 % the
  // divisor would be zero, so case 14 keeps the item's own price of 7.00.
  const int64_t full = item("FULL", {{9, 1, "70000"}, {17, 1, "10000"}}, {},
                            {{get_item_price_mode, 8, -1}, {get_item_cost, 8, 50000}});
  const int64_t nobody = customer("NOBODY");
  // This customer's level holds for its orders in general. In case 02 level B brings the price of
  // 9.00 and also the "N" for tax, which the item keeps beside that level.
  const int64_t level_b = customer("LEVELB", {{2, 1, "B"}});
  // The customer's own price of 7.00 for this one item, found through the link to it; it goes
  // before the item's price in case 07.
  const int64_t special = customer("SPECIAL", {{26, 1, "70000"}}, {{7, 1, plain}});
  // The same price, but starting on 1 January 2027, after the run day, so case 08 falls back to
  // 10.00.
  const int64_t later = customer("LATER", {{26, 1, "70000"}, {45, 1, "01012027"}}, {{7, 1, plain}});
  // The level is tied to the linked item and not to the customer as a whole; case 09 comes out
  // like case 02.
  const int64_t by_level = customer("BYLEVEL", {{25, 1, "B"}}, {{7, 1, plain}});
  // 10 % off 10.00 gives 9.00 in case 10. That equals the price of level B, but the empty level
  // and the "Y" for tax show that it was reached by the discount.
  const int64_t discount = customer("DISCOUNT", {{9, 1, "10"}});
  // Each case pairs a filed line with the parts expected in its row. The numbers have two digits
  // because the rows come in the text order of the order numbers and are matched to the cases by
  // position. Cases 03 and 04 show that parts already on the line are kept and only the empty ones
  // are filled.
  const struct {
    const char *number;
    int64_t customer;
    line l;
    const char *description, *level, *price, *tax;
  } cases[] = {
      {"01", nobody, {plain, "1"}, "Plain item", "", "100000", "Y"},
      {"02", level_b, {plain, "1"}, "Plain item", "B", "90000", "N"},
      {"03", nobody, {plain, "1", nullptr, "N", "Mine", "B"}, "Mine", "B", "90000", "N"},
      {"04", nobody, {plain, "1", "55000"}, "Plain item", "", "55000", "Y"},
      {"05", nobody, {breaks, "6", nullptr, nullptr, nullptr, "A"}, "", "A", "80000", "Y"},
      {"06", nobody, {breaks, "2", nullptr, nullptr, nullptr, "A"}, "", "A", "100000", "Y"},
      {"07", special, {plain, "1"}, "Plain item", "", "70000", "Y"},
      {"08", later, {plain, "1"}, "Plain item", "", "100000", "Y"},
      {"09", by_level, {plain, "1"}, "Plain item", "B", "90000", "N"},
      {"10", discount, {plain, "1"}, "Plain item", "", "90000", "Y"},
      {"11", nobody, {sale, "1"}, "", "", "60000", "Y"},
      {"12", nobody, {old_sale, "1"}, "", "", "100000", "Y"},
      {"13", nobody, {margin, "1"}, "", "", "100000", "Y"},
      {"14", nobody, {full, "1"}, "", "", "70000", "Y"},
  };
  for (const auto &c : cases) file({c.number, c.customer, {c.l}});
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  select(w);
  // An ASSERT, because the loop below reads one row for each case.
  ASSERT_EQ(block(w)->row_count, std::size(cases)) << msg_log_text(0);
  int16_t r = 0;
  for (const auto &c : cases) {
    ++r;
    ASSERT_EQ(row(w, ob_row::number, r), c.number);
    EXPECT_EQ(row(w, ob_row::descriptions, r), c.description) << c.number;
    EXPECT_EQ(row(w, ob_row::price_levels, r), c.level) << c.number;
    EXPECT_EQ(row(w, ob_row::unit_prices, r), c.price) << c.number;
    EXPECT_EQ(row(w, ob_row::taxable, r), c.tax) << c.number;
    EXPECT_EQ(fld_dint(session_data(s_, w), static_cast<int16_t>(ob_row::line_store(r, 1)), 1),
              c.l.item)
        << c.number;
  }
  // The account: the level's sales account of the item, else the item's own.
  const auto account = [&](int16_t at) {
    return fld_dint(session_data(s_, w), static_cast<int16_t>(ob_row::line_store(at, 2)), 1);
  };
  const auto center_of = [&](int16_t at) {
    return fld_dint(session_data(s_, w), static_cast<int16_t>(ob_row::line_store(at, 3)), 1);
  };
  EXPECT_EQ(account(1), sales);
  EXPECT_EQ(center_of(1), center);
  EXPECT_EQ(account(2), level_sales);
  // Row 2 took its account from the level, and the center that goes with the item's own account is
  // not carried over to it.
  EXPECT_EQ(center_of(2), 0);
  leave(w);
}

TEST_F(OrdbatchSelect, JoinedLinesKeepEveryLineOfALongOrder) {
  const int64_t baker = customer("BAKER");
  std::vector<line> lines;
  std::vector<std::string> texts;
  for (int i = 0; i < 400; ++i) texts.push_back("Line " + std::to_string(i) + std::string(40, '.'));
  // The lines hold only pointers to these strings, so texts is complete before the first pointer
  // is taken and is not changed afterwards.
  for (const std::string &t : texts) lines.push_back({0, "1", "10000", "N", t.c_str()});
  file({"LONG", baker, lines});
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  select(w);
  ASSERT_EQ(listed(w), (names{"LONG"}));
  std::string joined;
  for (const std::string &t : texts) joined += (joined.empty() ? "" : "\xFE") + t;
  EXPECT_EQ(row(w, ob_row::descriptions, 1), joined);  // far past 10,000 characters
  // 400 lines of 1.00 each make 40000 cents, so no line was dropped from the total either.
  EXPECT_EQ(row(w, ob_row::total, 1), "40000");
  EXPECT_EQ(block(w)->longest_order, 400);
  leave(w);
}

TEST_F(OrdbatchSelect, RecordsThatCannotBeReadAreSkipped) {
  const int64_t baker = customer("BAKER");
  const int64_t roses = item("R100", {{9, 1, "10000"}});
  file({"1", baker});
  // An order whose customer link leads to an item, and whose line's item is no item.
  file({"2", roses, {{baker, "1", "30000"}}, nullptr, -1, 0, nullptr, "COD"});
  file({"3", baker});
  // An index entry between them that leads to no order.
  memory_module *h = ord_open_index(db_, ord_ix_open);
  ASSERT_NE(h, nullptr);
  uint8_t element[300] = {};
  // "2A" sorts between the orders "2" and "3", so selection meets the entry in the middle of its
  // run and has to go on to "3" after it. The returned k is the place in the element where the
  // record address goes; here it is given the address of an item.
  const int32_t k = ord_open_key(h, 0, "2A", element, sizeof element);
  ASSERT_GT(k, 0);
  ix_element_set_mldma(element, static_cast<uint32_t>(k), roses);
  ASSERT_EQ(ixela(db_, h, element), 1);
  sb_free_module(h);

  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  select(w);
  ASSERT_EQ(listed(w), (names{"1", "2", "3"}));
  // The terms come from the order itself, so they are there although its customer could not be
  // read.
  EXPECT_EQ(row(w, ob_row::terms, 2), "COD");
  EXPECT_EQ(row(w, ob_row::total, 2), "300");
  // The line stays in the row with its 3.00, but without an item address, because its link led to
  // a customer.
  EXPECT_EQ(fld_dint(session_data(s_, w), static_cast<int16_t>(ob_row::line_store(2, 1)), 1), 0);
  leave(w);
  // The entry is taken out again so that the company stays sound.
  h = ord_open_index(db_, ord_ix_open);
  ASSERT_NE(h, nullptr);
  uint8_t again[300] = {};
  // The same key and address are built again, so that the entry removed is exactly the one added
  // above.
  ord_open_key(h, 0, "2A", again, sizeof again);
  ix_element_set_mldma(again, static_cast<uint32_t>(k), roses);
  EXPECT_EQ(ixeld(db_, h, again, 0, 0), 1);
  sb_free_module(h);
}

TEST_F(OrdbatchSelect, MarkedLinesOnlyTakesTheMarkedOpenLines) {
  const int64_t baker = customer("BAKER");
  // Built by hand, because file() has no way to put marks on lines.
  memory_module *r = rcalc(db_, ord_file(db_));
  fld_put(r, ord_fld_number, 1, "M");
  ord_set_link(r, ord_link_customer, 1, baker);
  const char *open[] = {"1", "2", "0", "3"}, *marks[] = {"X", "", "X", "X"};
  for (int16_t i = 1; i <= 4; ++i) {
    fld_put(r, ord_fld_open_qty, i, open[i - 1]);
    fld_put(r, ord_fld_unit_price, i, "10000");
    fld_put(r, ord_fld_description, i, ("L" + std::to_string(i)).c_str());
    fld_put(r, 16, i, marks[i - 1]);
  }
  ASSERT_NE(rcwrtd(db_, r), 0);
  // Its line is open but has no mark, so the whole order stays out of the list.
  file({"UNMARKED", baker});
  // Set before the screen opens; TearDown puts it back to 0.
  globals_block()->marked_lines = 1;
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  select(w);
  ASSERT_EQ(listed(w), (names{"M"}));
  EXPECT_EQ(row(w, ob_row::descriptions, 1), "L1\xFEL4");
  EXPECT_EQ(row(w, ob_row::quantities, 1),
            "1\xFE"
            "3");
  EXPECT_EQ(row(w, ob_row::amounts, 1),
            "100\xFE"
            "300");
  leave(w);
}

}  // namespace

TEST_F(OrdbatchSelect, LinesNeedingSerialNumbersAreToldOncePerRun) {
  const int64_t baker = customer("BAKER");
  const int64_t tagged = item("TAG", {{9, 1, "10000"}}, {}, {{-2, 2, get_item_aux_required}});
  // A serial record linked to the item. Order 1 names it on its line, while orders 2 and 3 have
  // the same item without one.
  const int64_t serial = file_test_record(db_, get_aux_table, {{1, 1, "S1"}}, {{2, 1, tagged}});
  ASSERT_NE(serial, 0);
  memory_module *r = rcalc(db_, ord_file(db_));
  fld_put(r, ord_fld_number, 1, "1");
  ord_set_link(r, ord_link_customer, 1, baker);
  ord_set_link(r, ord_link_item, 1, tagged);
  ord_set_link(r, ord_link_serial, 1, serial);
  fld_put(r, ord_fld_open_qty, 1, "1");
  ASSERT_NE(rcwrtd(db_, r), 0);
  file({"2", baker, {{tagged, "1"}}});
  file({"3", baker, {{tagged, "1"}}});
  // Cleared after the orders are filed, so that the count below covers only what opening and
  // selecting report.
  msg_log_clear();
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  select(w);
  ASSERT_EQ(listed(w), (names{"1", "2", "3"}));
  // The serial record's address travels with the line, in column 20 of the row's line store.
  EXPECT_EQ(fld_dint(session_data(s_, w), static_cast<int16_t>(ob_row::line_store(1, 20)), 1),
            serial);
  int told = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    if (std::string(msg_log_text(i)).find("require serial numbers") != std::string::npos) ++told;
  // Two orders lack a serial number, yet the message comes once and all three are still listed.
  EXPECT_EQ(told, 1);
  leave(w);
}

TEST_F(OrdbatchSelect, RowsStopWhereTheirLineStoresLeaveTheRecord) {
  const int64_t baker = customer("BAKER");
  // Row r keeps its lines in fields up to (r - 1) * 22 + 106: 1485 rows fit a record's field
  // numbers, the next would not.
  constexpr int rows = 1485;
  memory_module *r = rcalc(db_, ord_file(db_));
  ord_set_link(r, ord_link_customer, 1, baker);
  fld_put(r, ord_fld_open_qty, 1, "1");
  fld_put(r, ord_fld_unit_price, 1, "10000");
  // The loop includes `rows` itself and so files 1486 orders, one more than fits. Zeros in front
  // make the text order of the numbers match the counting order, so "01484" is the last row and
  // "01485" is the order left out.
  for (int i = 0; i <= rows; ++i) {
    char number[12];
    std::snprintf(number, sizeof number, "%05d", i);
    fld_put(r, ord_fld_number, 1, number);
    // r is only a pattern and is never written itself: each order is a new record that takes a
    // copy of it, and r is freed after the loop.
    memory_module *copy = rcalc(db_, ord_file(db_));
    ASSERT_EQ(rccpy(r, copy), 1);
    ASSERT_NE(rcwrtd(db_, copy), 0);
  }
  sb_free_module(r);
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  select(w, 200000);
  ASSERT_EQ(block(w)->row_count, rows);
  EXPECT_EQ(row(w, ob_row::number, rows), "01484");
  EXPECT_EQ(fld_dint(session_data(s_, w), static_cast<int16_t>(ob_row::line_store(rows, 7)), 1), 0);
  // Each listed row adds 100 cents, so the order left out must not have reached the total: 148500,
  // not 148600.
  EXPECT_EQ(value(w, "GT"), std::to_string(rows * 100));
  leave(w);
}
