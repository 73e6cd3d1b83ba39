// The invoice header's handlers: unit-price texts between four and two decimals (halves away
// from zero), the coded cost, the number prompt, the filing keys and the poll of the stored
// next number.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "common/global_block.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/screenmods.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"

namespace {

using billing_test::billing_session_test;

// The calling thread's work space with an invoice block of the test's own.
class UnitPriceTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = pws_preamble();
    ASSERT_NE(w_, nullptr);
    saved_ = w_->lib_data[lib_slot::billing];
    w_->lib_data[lib_slot::billing] = &b_;
  }
  void TearDown() override { w_->lib_data[lib_slot::billing] = saved_; }

  PWS *w_ = nullptr;
  void *saved_ = nullptr;
  si_block b_{};
};

TEST_F(UnitPriceTexts, StoredPricesLoseTwoDecimalsRoundingHalvesAwayFromZero) {
  struct Case {
    const char *stored, *shown;
  };
  const Case cases[] = {
      {"123456", "1235"},
      {"123449", "1234"},
      {"999950", "10000"},
      {"123450", "1235"},
      {"-123456", "-1235"},
      {"-123450", "-1235"},
      {"-123449", "-1234"},
      {"49", "49"},
      {"150", "2"},
      {"12", "12"},
      {"", ""},
      {"12.50", "12.50"},
      {"1x234", "1x234"},
  };
  b_.up_mode = 2;
  for (const Case &c : cases) EXPECT_STREQ(si_putup(w_, c.stored), c.shown) << c.stored;
  b_.up_mode = 0;
  EXPECT_STREQ(si_putup(w_, "123456"), "1235");
  b_.up_mode = 4;
  EXPECT_STREQ(si_putup(w_, "123456"), "123456") << "a four-decimal prompt shows them all";
}

TEST_F(UnitPriceTexts, TypedPricesBecomeTwoDecimalDigits) {
  struct Case {
    const char *typed, *digits;
  };
  const Case cases[] = {{"5.25", "525"}, {"5", "500"}, {"-0.5", "-50"}, {"1.005", "101"}, {"", ""}};
  b_.up_mode = 2;
  for (const Case &c : cases) EXPECT_STREQ(si_getup(w_, c.typed), c.digits) << c.typed;
  b_.up_mode = 4;
  EXPECT_STREQ(si_getup(w_, "5.25"), "5.25");
}

constexpr char prefix[] = "billing_header_";

class BillingHeader : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company(prefix); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    billing_session_test::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_invoice_screen(w_, b_));
  }

  static uint16_t db() { return globals_block()->current_db; }

  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

TEST_F(BillingHeader, TheCostShowsAsTheCostCodeLetterAndWholeNumber) {
  struct Case {
    const char *code, *cost, *shown;
  };
  const Case cases[] = {
      {"", "123400", "Q1234"}, {"DEMO", "123400", "D1234"}, {"", "", ""},
      {"", "49", ""},          {"X", "-123450", "X-1235"},
  };
  for (const Case &c : cases) {
    std::snprintf(b_->cost_code, sizeof b_->cost_code, "%s", c.code);
    s_.put(w_, "HC", c.cost);
    ASSERT_EQ(s_.call(w_, "show_cost"), drive_ok);
    EXPECT_EQ(s_.value(w_, "CU"), c.shown) << c.code << " " << c.cost;
  }
}

std::atomic<uint32_t> test_now{0};
uint32_t test_clock() {
  return test_now.load();
}

TEST_F(BillingHeader, TheStoredNextNumberIsPolledEveryThreeSeconds) {
  global_block *gb = globals_block();
  si_set_clock(test_clock);
  w_->cur_prompt = s_.prompt(w_, "DT");
  b_->number_poll_time = 97;
  struct Step {
    uint32_t now;
    const char *stored, *shown;
  };
  // Polled at 100; 102 is too soon; 103 polls; a clock set back to 50 waits until 53.
  const Step steps[] = {{100, "2001", "2001"}, {102, "2002", "2001"}, {103, nullptr, "2002"},
                        {50, "2003", "2002"},  {52, nullptr, "2002"}, {53, nullptr, "2003"}};
  for (const Step &st : steps) {
    if (st.stored) {
      ASSERT_EQ(smod_store_number(db(), "si", "si", 0, gb->station_id, st.stored), 0);
    }
    test_now = st.now;
    ASSERT_EQ(s_.call(w_, "update_si_no"), drive_ok);
    EXPECT_EQ(s_.value(w_, "SI"), st.shown) << st.now;
  }
  // Not while a number is being typed, nor at the number prompt itself.
  ASSERT_EQ(smod_store_number(db(), "si", "si", 0, gb->station_id, "2004"), 0);
  test_now = 60;
  b_->number_typed = 1;
  ASSERT_EQ(s_.call(w_, "update_si_no"), drive_ok);
  EXPECT_EQ(s_.value(w_, "SI"), "2003");
  b_->number_typed = 0;
  w_->cur_prompt = s_.prompt(w_, "SI");
  ASSERT_EQ(s_.call(w_, "update_si_no"), drive_ok);
  EXPECT_EQ(s_.value(w_, "SI"), "2003");
  w_->cur_prompt = s_.prompt(w_, "DT");
  ASSERT_EQ(s_.call(w_, "update_si_no"), drive_ok);
  EXPECT_EQ(s_.value(w_, "SI"), "2004");
  si_set_clock(nullptr);
}

TEST_F(BillingHeader, ANumberNoFiledInvoiceHasIsTakenAsANewOne) {
  int32_t r = -1;
  ASSERT_EQ(s_.call(w_, "invoice", "123", &r), drive_ok);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(b_->number_typed, 1);
  EXPECT_EQ(b_->doc_dma, 0);
  ASSERT_EQ(s_.call(w_, "invoice", "  ", &r), drive_ok);
  EXPECT_EQ(b_->number_typed, 0) << "an emptied number is the stored one again";
}

TEST_F(BillingHeader, TheFilingKeysMarkWhatFilingDoes) {
  struct Case {
    uint16_t key;
    const char *answer;
    uint16_t memorize, copy, file_321;
  };
  // Filing (refused here: the clerk may not add) keeps the memorize and copy requests and ends
  // the save request on every way out: what 321 does shows in what filing does after it.
  const Case cases[] = {{352, "N", 1, 0, 0},
                        {368, "Y", 0, 1, 0},
                        {368, "N", 0, 0, 0},
                        {321, "N", 0, 0, 0},
                        {320, "N", 0, 0, 0}};
  for (const Case &c : cases) {
    b_->memorize_req = b_->copy_req = b_->savefile_321 = 0;
    w_->pmt_ctl.end_key = c.key;
    ASSERT_EQ(s_.call(w_, "savefile", nullptr, nullptr, c.answer), drive_ok);
    EXPECT_EQ(b_->memorize_req, c.memorize) << c.key;
    EXPECT_EQ(b_->copy_req, c.copy) << c.key << c.answer;
    EXPECT_EQ(b_->savefile_321, c.file_321) << c.key;
  }
  take_messages();
}

TEST_F(BillingHeader, ATypedDateIsKeptUnlessRefused) {
  int32_t r = -1;
  ASSERT_EQ(s_.call(w_, "date", "12282026", &r), drive_ok);
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(b_->doc_date_text, "12282026");
  ASSERT_EQ(s_.call(w_, "date", "123456789012345678901", &r), drive_ok);
  EXPECT_NE(r, 0);
  EXPECT_STREQ(b_->doc_date_text, "12282026");
}

// A filed invoice typed at "SI" is shown; a number that only begins like one, or the one shown
// again, is a new number being typed; with "LSV" only the invoice's salesman sees it.
TEST_F(BillingHeader, AFiledInvoiceTypedAtTheNumberIsShown) {
  const test_filed_invoice filed = file_test_invoice(
      static_cast<int16_t>(db()),
      one_line_invoice("1234", "Consulting", 100000, 1000, b_->acct_def_d, b_->acct_def_a));
  ASSERT_NE(filed.invoice, 0) << msg_log_text(0);
  take_messages();

  struct Step {
    const char *typed;
    int64_t shown;
    uint16_t typed_new;
  };
  const Step steps[] = {{"123", 0, 1}, {"1234", filed.invoice, 0}, {"1234", filed.invoice, 1}};
  for (const Step &st : steps) {
    ASSERT_EQ(s_.call(w_, "invoice", st.typed), drive_ok);
    EXPECT_EQ(b_->doc_dma, st.shown) << st.typed;
    EXPECT_EQ(b_->number_typed, st.typed_new) << st.typed;
  }
  EXPECT_EQ(s_.value(w_, "SI"), "1234");
  take_messages();

  // Only its salesman may see it: this one has none, so nobody does.
  ASSERT_EQ(s_.call(w_, "clear"), drive_ok);
  b_->doc_dma = 0;
  b_->lsv = 1;
  ASSERT_EQ(s_.call(w_, "invoice", "1234"), drive_ok);
  EXPECT_EQ(b_->doc_dma, 0);
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
  EXPECT_GE(msg_log_find("This invoice belongs to another"), 0);
  b_->lsv = 0;
  take_messages();
}

// Shift+F10 opens the journal screen on the invoice's entry, handed over by address; without an
// entry nothing opens.
TEST_F(BillingHeader, TheJournalEntryOpensOnlyForAnInvoiceThatHasOne) {
  constexpr uint16_t key_shift_f10 = 336;
  b_->tj_dma = 0;
  ASSERT_EQ(session_key(s_.get(), w_, key_shift_f10), session_ok);
  ASSERT_EQ(s_.wait(w_), session_idle);
  PWS *tj = nullptr;
  EXPECT_EQ(session_follow(s_.get(), w_, 300, &tj), session_timeout);
  EXPECT_EQ(w_->handoff_dma, 0);

  b_->tj_dma = 0x123456;
  ASSERT_EQ(session_key(s_.get(), w_, key_shift_f10), session_ok);
  ASSERT_EQ(session_follow(s_.get(), w_, session_wait_ms, &tj), session_idle);
  ASSERT_NE(tj, nullptr);
  EXPECT_STREQ(tj->screen_name, "TJ");
  EXPECT_EQ(globals_block()->open_arg, 4);
  EXPECT_EQ(s_.keys(tj, "\x1b"), session_ended);
  globals_block()->open_arg = 0;
  take_messages();
}

// The invoice weights open only where the installation keeps them; the argument is left for
// the screen either way.
TEST_F(BillingHeader, TheWeightsScreenOpensOnlyWhereWeightsAreKept) {
  global_block *gb = globals_block();
  gb->option_word &= ~gb_opt_invoice_weight;
  gb->open_arg = 0;
  ASSERT_EQ(s_.call(w_, "launch_ship"), drive_ok);
  EXPECT_EQ(gb->open_arg, 1);
  PWS *opened = nullptr;
  EXPECT_EQ(session_follow(s_.get(), w_, 300, &opened), session_timeout);
  EXPECT_EQ(msg_log_find("INVOICEWEIGHT"), -1);
  gb->open_arg = 0;
}

// The invoice's entry keeps its module's instance in the sales invoice's slot.
TEST_F(BillingHeader, TheEntryFillsTheInstanceSlot) {
  EXPECT_NE(globals_block()->instances[gb_instance_billing], nullptr);
}

}  // namespace
