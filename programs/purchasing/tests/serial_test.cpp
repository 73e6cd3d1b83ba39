// Serial numbers, lots and locations of a purchase-invoice line: the list the "pi serial"
// sub-screen hands back split into one line per number (ranges stepped, numbers on hand or on
// the invoice left out, no more than received, no line past 500, the lines below kept whole), a
// scanned number without its lead character, and the auxiliary record found or made on filing.
#include <gtest/gtest.h>

#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "purch_session.h"

namespace {

using purch_test::purch_session_test;

// The right check takes the class and the item as a pair, and the access bit is added to the
// ordinary invoice access. The typed-item test at the end of the file repeats these three values
// as literals, so a change here has to be made there too.
constexpr uint32_t serial_access = 0x400000, serial_class = 8, serial_item = 11;

// Every test of this fixture works on one open "PI" screen, w_, and one item, item_, both made in
// SetUp. A test that fills the screen more than once has to blank what it reuses, as item_line
// does through pi_clear.
class InvoiceSerials : public purch_session_test {
 protected:
  void SetUp() override {
    purch_test::start_options o;
    o.access = purch_test::invoice_access | serial_access;
    start("vanta_pi_serial", o);
    // A fatal assertion inside start() returns from start() alone, so it has to be asked for here.
    // Without this check the set-up would go on with a session that never started.
    ASSERT_FALSE(HasFatalFailure());
    // Level 3 lets numbers be found and made. The filing test lowers the same right to 1 and then
    // gets 0 back.
    ASSERT_EQ(up_store_set_right(purch_test::clerk, serial_class, serial_item, 3), up_ok);
    item_ = record(get_item_table, {{1, "WIDGET"}, {2, "Widget"}}, {}, {{-2, 2, 0x400}});
    w_ = open("PI");
    ASSERT_NE(w_, nullptr);
    // The start of the screen has to be finished before a test writes to its prompts, or the blank
    // invoice could still be filled in over them.
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  void TearDown() override {
    // gtest runs TearDown even when SetUp failed, so w_ may still be null here. The screen is left
    // before the base class takes the session down.
    if (w_ && s_) leave(w_);
    purch_session_test::TearDown();
  }
  // The last argument decides how a serial number is treated: a record with 10000 on hand is
  // refused for a new line, one with 0 is linked to it.
  int64_t aux(const char *number, int64_t item, uint16_t kind, int64_t on_hand) {
    return record(get_aux_table, {{1, number}}, {{2, item}}, {{-2, 2, kind}, {-6, 4, on_hand}});
  }
  // Line 1: the item received `received` times at 5.00.
  void item_line(const char *received) {
    // The table test calls this once per case on the same screen, so lines left by the case before
    // have to go first.
    as_screen(w_, [] { pi_clear(); });
    put(w_, "QO", received, 1);
    put(w_, "QR", received, 1);
    put(w_, "IN", "WIDGET", 1);
    put_link(w_, "IN", item_, 1);
    put(w_, "DS", "Widget", 1);
    // Unit prices carry four decimals and amounts two: "50000" is 5.00, and one received at that
    // price gives an amount of "500".
    put(w_, "UP", "50000", 1);
    put(w_, "AC", "6000", 1);
    put_link(w_, "AC", expense_, 1);
  }
  // What the sub-screen hands back when filed.
  void take(const char *numbers, uint16_t kind, const char *cost = "50000") {
    // The log is emptied before the call so that a message found afterwards comes from this call
    // and not from an earlier case.
    msg_log_clear();
    as_screen(w_, [&] {
      pi_block *b = pi_block_of(w_);
      // Stands in for the sub-screen: the line to split, the list, the cost and the kind are put
      // straight into the invoice's block, and pi_serial_take then reads them from there. It runs
      // as the screen because it works on that screen's own data.
      b->serial_line = 1;
      str_copy_lines(numbers, b->serial_list, sizeof b->serial_list - 1);
      str_copy(cost, b->serial_cost, sizeof b->serial_cost - 1);
      b->serial_kind = kind;
      pi_serial_take(w_);
    });
  }
  // Counts up to the highest line that has a description, blank lines between included. The
  // 500-line test relies on this, since it fills just a few lines and still expects 500.
  int lines() { return fld_text_count(session_data(s_, w_), session_prompt(s_, w_, "DS")); }
  int64_t item_ = 0;
  PWS *w_ = nullptr;
};

TEST_F(InvoiceSerials, TheNumbersBecomeOneLineEach) {
  const int64_t held = aux("200", item_, get_aux_serial, 10000);
  const int64_t known = aux("300", item_, get_aux_serial, 0);
  struct Case {
    const char *name, *received, *numbers;
    uint16_t kind;
    const char *items, *received_after, *descriptions;
    const char *message;  // null: none expected
    // A zero means the link is not checked for that case.
    int64_t first_link = 0;
  };
  // The lists cover ranges, commas with and without a space, and the 0xFF line separator. The
  // literals with "\xFF" are split because a digit right after it would be read as part of the
  // escape. With 2 received and 7, 8, 9, 10 listed, the first two numbers are used. "9 TO 11"
  // gives 9, 10, 11 although "11" sorts before "9" as text.
  const Case cases[] = {
      {"a range on a line of four", "4", "100 TO 103", get_aux_serial,
       "WIDGET.100|WIDGET.101|WIDGET.102|WIDGET.103", "1|1|1|1",
       "Widget, S/N: 100|Widget, S/N: 101|Widget, S/N: 102|Widget, S/N: 103", nullptr},
      {"a range backwards adds nothing", "4", "103 TO 100", get_aux_serial, "WIDGET|||", "4|||",
       "Widget|||", "Range error"},
      {"more numbers than received keep the received count", "2",
       "7\xFF"
       "8\xFF"
       "9, 10",
       get_aux_serial, "WIDGET.7|WIDGET.8||", "1|1||", "Widget, S/N: 7|Widget, S/N: 8||", nullptr},
      {"fewer numbers than received are said", "3", "55, 56", get_aux_serial,
       "WIDGET.55|WIDGET.56||", "1|1||", "Widget, S/N: 55|Widget, S/N: 56||",
       "You entered only 2 Serial/Lot/Loc Numbers"},
      {"a serial number on hand is refused", "2", "200,201", get_aux_serial, "WIDGET.201|||",
       "1|||", "Widget, S/N: 201|||", "Serial Number 200 already has a quantity"},
      {"a number known without stock links its record", "1", "300", get_aux_serial, "WIDGET.300|||",
       "1|||", "Widget, S/N: 300|||", nullptr, known},
      {"lots split one per number", "2", "L1 TO L2", get_aux_lot, "WIDGET.L1|WIDGET.L2||", "1|1||",
       "Widget, Lot: L1|Widget, Lot: L2||",
       "Carefully check invoice quantities before you continue."},
      {"ranges of digits count by value", "3", "9 TO 11", get_aux_location,
       "WIDGET.9|WIDGET.10|WIDGET.11|", "1|1|1|", "Widget, Loc: 9|Widget, Loc: 10|Widget, Loc: 11|",
       nullptr},
  };
  (void)held;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    item_line(c.received);
    take(c.numbers, c.kind);
    EXPECT_EQ(column(w_, "IN", 4), c.items);
    EXPECT_EQ(column(w_, "QR", 4), c.received_after);
    EXPECT_EQ(column(w_, "DS", 4), c.descriptions);
    if (c.message) {
      EXPECT_TRUE(shown(c.message)) << msg_log_text(0);
    }
    // A dot in the expected items means the line was split. The backwards range leaves "WIDGET" as
    // it was, so the checks on price, amount and account do not apply to it.
    if (std::string(c.items).find('.') != std::string::npos) {
      EXPECT_EQ(link(w_, "IN", 2) != 0, std::string(c.received_after).rfind("1|1", 0) == 0);
      EXPECT_EQ(value(w_, "UP", 1), "50000");
      EXPECT_EQ(value(w_, "AM", 1), "500");
      EXPECT_EQ(link(w_, "AC", 1), expense_);
    }
    // The auxiliary link sits beside the item link of the same prompt, at a place that depends on
    // the kind: 1 for a serial number, 2 for a lot, 3 for a location.
    const int companion = c.kind == get_aux_serial ? 1 : c.kind == get_aux_lot ? 2 : 3;
    if (c.first_link) {
      EXPECT_EQ(link(w_, "IN", 1, companion), c.first_link);
    }
  }
}

TEST_F(InvoiceSerials, NumbersOnTheInvoiceAndTheLinesBelowStayPut) {
  item_line("3");
  // A later line with its added cost, job amount and hidden account links.
  put(w_, "QO", "1", 2);
  put(w_, "QR", "1", 2);
  put(w_, "IN", "WIDGET.500", 2);
  put_link(w_, "IN", item_, 2);
  put(w_, "DS", "Widget, S/N: 500", 2);
  // The added cost of 1.25 on a price of 5.00 makes the 625 put in as the amount. With two new
  // lines of 500 above it the total becomes 1625.
  put(w_, "AD", "125", 2);
  put(w_, "AM", "625", 2);
  put(w_, "JAM", "777", 2);
  put_link(w_, "PSA", 42, 2);
  put_link(w_, "AC", 99, 2);
  take("500, 501, 502", get_aux_serial);
  // 500 is on the invoice already: two numbers become lines 1 and 2, the later line is 3.
  EXPECT_EQ(column(w_, "IN", 3), "WIDGET.501|WIDGET.502|WIDGET.500");
  EXPECT_EQ(column(w_, "AD", 3), "||125");
  EXPECT_EQ(column(w_, "JAM", 3), "||777");
  EXPECT_EQ(link(w_, "PSA", 3), 42);
  EXPECT_EQ(link(w_, "AC", 3), 99);
  EXPECT_EQ(link(w_, "AC", 2), expense_) << "the inserted line copies the account";
  EXPECT_EQ(column(w_, "AM", 3), "500|500|625");
  EXPECT_EQ(value(w_, "TT"), "1625") << "two lines of 5.00 and the later one";
}

TEST_F(InvoiceSerials, NoLinePastFiveHundred) {
  item_line("3");
  put(w_, "DS", "last", 499);
  take("1 TO 3", get_aux_serial);
  EXPECT_TRUE(shown("Invoice can't have more than 500 lines"));
  EXPECT_EQ(lines(), 500);
  EXPECT_EQ(column(w_, "IN", 2), "WIDGET.1|WIDGET.2");
  EXPECT_EQ(value(w_, "DS", 500), "last");
}

TEST_F(InvoiceSerials, AScannedNumberLosesItsLeadCharacter) {
  const uint16_t ds = session_prompt(s_, w_, "DS");
  // The second pair has no lead character, and nothing is stored for it.
  for (const auto &[typed, stored] : {std::pair{"^SN-4711", "SN-4711"}, {"SN-4712", ""}}) {
    SCOPED_TRACE(typed);
    put(w_, "DS", "", 3);
    as_screen(w_, [&] {
      // pi_serial_bar_code takes no arguments: it works from the current prompt, the current line
      // and the typed input, so all three are set before the call.
      w_->cur_prompt = ds;
      w_->cur_line = 3;
      str_copy(typed, w_->input_buf, sizeof w_->input_buf - 1);
      pi_serial_bar_code();
    });
    EXPECT_EQ(value(w_, "DS", 3), stored);
  }
}

TEST_F(InvoiceSerials, FilingFindsOrMakesTheAuxiliaryRecord) {
  const int64_t other_item = record(get_item_table, {{1, "GADGET"}}, {});
  const int64_t mine = aux("S1", item_, get_aux_serial, 0);
  const int64_t elsewhere = aux("S2", other_item, get_aux_serial, 0);
  const int64_t lot = aux("L9", item_, get_aux_lot, 0);
  struct Case {
    const char *name, *number;
    uint16_t kind;
    int64_t expected;  // -1: a new record
  };
  // "L9" exists as a lot, so asking for it as a serial number gives 0: the record of the wrong
  // kind is not returned and no second one is made under that number.
  const Case cases[] = {
      {"the item's own", "S1", get_aux_serial, mine},
      {"by number under another item", "S2", get_aux_serial, elsewhere},
      {"a lot asked as a serial number", "L9", get_aux_serial, 0},
      {"a new one", "S3", get_aux_serial, -1},
  };
  (void)lot;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int64_t got = 0;
    as_screen(w_, [&] { got = pi_find_or_create_aux(item_, c.number, c.kind, db_); });
    // An expected 0 is compared here too. Only the -1 case goes on to read the new record.
    if (c.expected >= 0) {
      EXPECT_EQ(got, c.expected);
      continue;
    }
    ASSERT_NE(got, 0);
    memory_module *r = rcred(db_, low_word(got), high_word(got));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(fld_text(r, 1, 1), c.number);
    EXPECT_EQ(std::string(fld_text(r, 2, 1)), std::string("S/N: ") + c.number);
    EXPECT_EQ(fld_dint(r, 2, 0), item_);
    EXPECT_EQ(fld_dint(r, -2, 2), c.kind);
    sb_free_module(r);
    // Asking again must find the record just made; a second record would give a different address.
    int64_t again = 0;
    as_screen(w_, [&] { again = pi_find_or_create_aux(item_, c.number, c.kind, db_); });
    EXPECT_EQ(again, got) << "made once";
  }
  // Without the right to make them nothing is found or made.
  ASSERT_EQ(up_store_set_right(purch_test::clerk, serial_class, serial_item, 1), up_ok);
  // Starts at 1 so that the 0 expected below has to come from the call. "S1" exists and was found
  // earlier, which shows that the missing right stops finding as well as making.
  int64_t got = 1;
  as_screen(w_, [&] { got = pi_find_or_create_aux(item_, "S1", get_aux_serial, db_); });
  EXPECT_EQ(got, 0);
}

}  // namespace

namespace {

using purch_test::purch_session_test;

// Has no set-up of its own, because the test starts its own session and types into a screen that
// has no lines yet.
class InvoiceSerialScreen : public purch_session_test {};

TEST_F(InvoiceSerialScreen, TypingASerializedItemOpensTheSubScreen) {
  purch_test::start_options o;
  o.access = purch_test::invoice_access | 0x400000;
  start("vanta_pi_serial_typed", o);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(up_store_set_right(purch_test::clerk, 8, 11, 3), up_ok);
  record(get_item_table, {{1, "SCANNER"}, {2, "Hand scanner"}}, {},
         {{-2, 2, 0x400}, {-10, 8, 1250000}});
  PWS *w = open("PI");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  const uint16_t qo = session_prompt(s_, w, "QO");
  // Tabs forward from wherever the cursor starts. The limit of 40 turns a screen that never
  // reaches "QO" into a failure at the assertion below instead of an endless loop.
  for (int i = 0; i < 40 && w->cur_prompt != qo; ++i) {
    ASSERT_EQ(session_keys(s_, w, "\t"), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  ASSERT_EQ(w->cur_prompt, qo);
  ASSERT_EQ(session_keys(s_, w, "2\t\tSCANNER\r"), session_ok);
  PWS *sub = nullptr;
  ASSERT_EQ(session_follow(s_, w, session_wait_ms, &sub), session_ok);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(value(sub, "UP"), "1250000") << "the line's unit cost";
  EXPECT_NE(value(sub, "SE").find("black"), std::string::npos) << "serial numbers chosen";
  ASSERT_EQ(session_keys(s_, sub, "100 TO 101\r"), session_ok);
  ASSERT_EQ(session_wait(s_, sub, session_wait_ms), session_idle);
  ASSERT_EQ(session_key(s_, sub, 320), session_ok);
  // The sub-screen has to end first and the invoice has to be idle again before its lines are
  // read, since they are split only once the numbers come back.
  ASSERT_EQ(session_wait(s_, sub, session_wait_ms), session_ended);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  // Two received at 125.00 become two lines of one each, so each amount is "12500" and the total
  // "25000".
  EXPECT_EQ(column(w, "IN", 3), "SCANNER.100|SCANNER.101|");
  EXPECT_EQ(column(w, "QR", 3), "1|1|");
  EXPECT_EQ(column(w, "AM", 3), "12500|12500|");
  EXPECT_EQ(value(w, "TT"), "25000");
  leave(w);
}

}  // namespace
