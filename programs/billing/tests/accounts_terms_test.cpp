// The account and terms prompts of the invoice screen in a running session: accounts checked
// for their kind and kept as the invoice's defaults, terms forced to cash on a cash sale,
// repairs filed as credit memos, and cash received moved to receivables.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "pws.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/name_company.h"

namespace {

using billing_test::billing_session_test;

// Both stay 0 until the first SetUp of the suite files the accounts. After that they hold the
// record addresses that the tests compare with the links the screen stores.
int64_t account_4900 = 0, account_1150 = 0;

// Files an account, then reads it back to overwrite its four-byte item at -20 with flags. Returns
// the record's address, or 0 when it cannot be read back. The module read here is freed here,
// after the write.
int64_t file_account(int16_t db, const char *number, const char *description, uint32_t flags) {
  const int64_t dma = file_test_account(db, {number, description});
  memory_module *r = rcred(db, low_word(dma), high_word(dma));
  EXPECT_NE(r, nullptr);
  if (!r) return 0;
  uint8_t bytes[8];
  // put_i64le fills all eight bytes, but only the first four are stored. Being little-endian, they
  // hold the whole of flags: 0x200 is kept as 00 02 00 00.
  put_i64le(bytes, flags);
  fld_put(r, -20, 4, reinterpret_cast<const char *>(bytes));
  EXPECT_NE(rcwrt(db, r), 0);
  sb_free_module(r);
  return dma;
}

// The tests share one company and its two accounts, while each test opens an invoice screen of its
// own.
class AccountsTerms : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_terms_"); }
  static void TearDownTestSuite() {
    remove_suite_company();
    // Zeroed with the company, so that a repeated run in the same process files the accounts again
    // instead of using addresses from a removed company.
    account_4900 = account_1150 = 0;
  }

  void SetUp() override {
    billing_session_test::SetUp();
    // Runs before every test but files only once. The two accounts differ in flag 0x200, which
    // 1150 has and 4900 lacks; the receivables check below depends on that difference.
    if (!account_4900) {
      const int16_t db = static_cast<int16_t>(globals_block()->current_db);
      account_4900 = file_account(db, "4900", "Plant sales", 0);
      account_1150 = file_account(db, "1150", "Trade receivables", 0x200);
    }
    ASSERT_NO_FATAL_FAILURE(open_invoice_screen(w_, b_));
  }

  void enter(const char *handler, const char *label, const char *text, uint16_t event = 1) {
    s_.put(w_, label, text);
    w_->cur_prompt = s_.prompt(w_, label);
    w_->cur_line = 1;
    w_->pmt_ctl.exit_code = event;
    w_->pmt_ctl.end_key = 0;
    ASSERT_EQ(s_.call(w_, handler, text), drive_ok) << label;
  }

  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

TEST_F(AccountsTerms, HeaderAccountsAreCheckedAndKeptAsTheInvoiceDefaults) {
  struct Case {
    const char *label, *typed;
    uint16_t event;
    int64_t *expected;  // the account stored, null: none
    bool error;
    const char *message;
  };
  // The order matters, since all cases run on one screen and the checks after the loop read what
  // the earlier ones left. 4900 at TN gets a message yet is still stored, and the two failing
  // entries after it must not replace it.
  const Case cases[] = {
      {"TN", "1150", 1, &account_1150, false, nullptr},
      {"TN", "4900", 1, &account_4900, false, "Account is not accounts receivable"},
      {"TN", "", 1, nullptr, true, nullptr},
      {"TN", "9999", 1, nullptr, true, nullptr},
      {"TC", "4900", 1, &account_4900, false, nullptr},
      {"TC", "", 1, nullptr, false, nullptr},
      {"AC", "", 1, nullptr, false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.label) + " '" + c.typed + "'");
    enter("account", c.label, c.typed, c.event);
    EXPECT_EQ(b_->acct_error, c.error ? 1 : 0);
    if (c.error) {
      EXPECT_EQ(b_->acct_error_pmt, s_.prompt(w_, c.label));
    } else {
      EXPECT_EQ(s_.link(w_, c.label), c.expected ? *c.expected : 0);
    }
    // Taken in every case, expected or not, so that a message left by one case is not found by the
    // next.
    const std::vector<std::string> shown = take_messages();
    if (c.message) {
      ASSERT_FALSE(shown.empty());
      EXPECT_NE(shown.back().find(c.message), std::string::npos) << shown.back();
    }
  }
  EXPECT_EQ(b_->acct_tn.gl_account, account_4900) << "the last receivables account stored";
  EXPECT_STREQ(b_->acct_tn_text, "4900");
  // The earlier TC case stored 4900, so 0 here shows that the empty entry replaced it.
  EXPECT_EQ(b_->acct_def_e.gl_account, 0) << "an empty tax account stored";
}

TEST_F(AccountsTerms, TermsSetTheInvoiceKindAndItsAccounts) {
  struct Case {
    const char *what;
    uint16_t cash_sale;
    std::vector<std::pair<const char *, const char *>> before;
    const char *typed;
    std::vector<std::pair<const char *, const char *>> answers;
    std::vector<std::pair<const char *, const char *>> prompts;
    uint16_t credit_memo;
  };
  // In the third case 1000 paid less 2500 cash would be -1500, and PD stops at 0. The fourth has
  // the same amounts, but cash terms leave both as they were.
  const Case cases[] = {
      {"charge terms on a cash sale are made cash",
       1,
       {},
       "NET 30",
       {},
       {{"TR", "CASH,NET 30"}},
       0},
      {"repair terms become a credit memo",
       0,
       {{"FL", ""}},
       "REPAIR",
       {},
       {{"TR", "REPAIR,CRMEMO"}, {"FL", "5"}},
       1},
      {"a cash amount above the amount paid leaves nothing paid",
       0,
       {{"PD", "1000"}, {"CA", "2500"}},
       "NET 30",
       {},
       {{"PD", "0"}, {"CA", ""}, {"TR", "NET 30"}},
       0},
      {"cash terms put the cash account",
       0,
       {{"PD", "1000"}, {"CA", "2500"}},
       "CASH",
       {},
       {{"PD", "1000"}, {"CA", "2500"}, {"CC", "1000"}},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto &[label, text] : c.before) s_.put(w_, label, text);
    // Set anew for each case, or the 1 of the first would force the later terms to cash.
    // credit_memo is not reset here: the handler itself must bring it back to 0 after the repair
    // case.
    b_->cash_sale = c.cash_sale;
    for (const auto &[part, answer] : c.answers) msg_script_expect(part, answer);
    enter("terms", "TR", c.typed);
    // Nothing pending means that every scripted answer was asked for.
    EXPECT_EQ(msg_script_pending(), 0);
    for (const auto &[label, text] : c.prompts) EXPECT_EQ(s_.value(w_, label), text) << label;
    EXPECT_EQ(b_->credit_memo, c.credit_memo);
    take_messages();
  }
}

TEST_F(AccountsTerms, AChangedInvoiceAsksBeforeMovingItsCash) {
  // With edit_mode set the move waits for an answer; the cases above move the cash with no
  // question scripted.
  b_->edit_mode = 1;
  for (const char *answer : {"N", "Y"}) {
    SCOPED_TRACE(answer);
    // Both amounts are put again each round. N leaves them alone; Y takes the cash out of the paid
    // amount, 5000 - 2000 = 3000, and empties CA.
    s_.put(w_, "PD", "5000");
    s_.put(w_, "CA", "2000");
    msg_script_expect("Cash Amount", answer);
    enter("terms", "TR", "NET 30");
    EXPECT_EQ(msg_script_pending(), 0);
    const bool moved = answer[0] == 'Y';
    EXPECT_EQ(s_.value(w_, "PD"), moved ? "3000" : "5000");
    EXPECT_EQ(s_.value(w_, "CA"), moved ? "" : "2000");
    take_messages();
  }
}

TEST_F(AccountsTerms, ASupervisorLetsChargeTermsThroughForACashCustomer) {
  ASSERT_EQ(acc_set_supervisor_password("Rosebud"), 0);
  // With 2 the terms depend on a password, whereas 1 in the test above makes them cash with no
  // question scripted.
  b_->cash_sale = 2;
  msg_script_expect("supervisor password", "Rosebud");
  enter("terms", "TR", "NET 30");
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(s_.value(w_, "TR"), "NET 30");
  EXPECT_FALSE(si_terms_flags(b_) & acc_terms_cash);

  // cash_sale is still 2 and the same terms are entered again: the earlier approval does not carry
  // over, and a wrong password puts CASH in front and sets the cash flag.
  msg_script_expect("supervisor password", "wrong");
  enter("terms", "TR", "NET 30");
  EXPECT_EQ(s_.value(w_, "TR"), "CASH,NET 30");
  EXPECT_TRUE(si_terms_flags(b_) & acc_terms_cash);
  take_messages();
}

}  // namespace
