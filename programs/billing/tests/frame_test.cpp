// The invoice screen's start and end: ini refuses a user without the invoice's rights, fills
// the prompt cache and the copy table, reads the settings, and a new invoice gets the stored
// number, the dates, the terms and the default accounts; quit asks only when something changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/global_block.h"
#include "common/record.h"
#include "prompt_record.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/screenmods.h"
#include "rt/string.h"
#include "rt/userprefs.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"
#include "testsupport/name_company.h"

namespace {

using billing_test::billing_session_test;

constexpr char prefix[] = "billing_frame_";

// A screen that is neither "SI" nor "POS" but runs the invoice's ini.
const char other_screen[] =
    "screen OTHER\nnumber 9701\nstart A\nwhen (sn) billing,ini\n"
    "prompt A\n  text \"A\"\n  patch 8 8 60 22\n  picture \"**********\"\n  mask 70 8 100 22\n"
    "prompt SI\n  text \"SI\"\n  patch 8 40 60 22\n  picture \"**********\"\n  mask 70 40 100 "
    "22\n";

class BillingFrame : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company(prefix, {other_screen}); }
  static void TearDownTestSuite() { remove_suite_company(); }

  static uint16_t db() { return globals_block()->current_db; }
};

TEST_F(BillingFrame, IniEndsTheScreenOfAUserWithoutTheInvoiceRight) {
  // A signed-on user with the access mask but no right to the invoice (and one with neither).
  struct Case {
    uint32_t access, right;
  };
  const Case cases[] = {{4, 0}, {0, 1}, {0, 0}};
  for (const Case &c : cases) {
    s_.stop();
    ASSERT_TRUE(s_.start(company_, false));
    ASSERT_EQ(up_store_set_access(billing_test::clerk, c.access), up_ok);
    ASSERT_EQ(up_store_set_right(billing_test::clerk, 4, 9, c.right), up_ok);
    PWS *w = s_.open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(s_.wait(w), session_ended) << c.access << " " << c.right;
    si_block *b = s_.block(w);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pmt_cache[si_SI], 0) << "refused before the cache is filled";
    EXPECT_EQ(b->copy_count, 0);
  }
}

TEST_F(BillingFrame, IniFillsThePromptCacheAndTheCopyTable) {
  // An old site's System Defaults with a supervisor's password in the clear.
  memory_module *defaults = rconel(static_cast<int16_t>(db()), 10);
  ASSERT_NE(defaults, nullptr);
  fld_put(defaults, 2, 44, "hunter2");
  ASSERT_NE(rcwrtd(static_cast<int16_t>(db()), defaults), 0);
  PWS *w = s_.open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  si_block *b = s_.block(w);
  ASSERT_NE(b, nullptr);
  int found = 0;
  for (int i = 0; i < si_label_count; ++i) {
    EXPECT_EQ(b->pmt_cache[i], s_.prompt(w, si_label_text[i])) << si_label_text[i];
    found += b->pmt_cache[i] != 0;
  }
  EXPECT_GT(found, 40);
  EXPECT_EQ(b->pmt_cache[si_CD], 0) << "a label the screen lacks stays 0";
  EXPECT_EQ(b->pmt_cache[si_SI], s_.prompt(w, "SI"));

  const si_profile &p = si_current_profile();
  ASSERT_EQ(b->copy_count, 44);
  for (int i = 0; i < 44; ++i) {
    EXPECT_EQ(b->copy_prompts[i], b->pmt_cache[p.copy_table[i].label]) << i;
    EXPECT_EQ(b->copy_fields[i], p.copy_table[i].field) << i;
  }
  EXPECT_EQ(b->copy_fields[0], 1) << "the number goes to field 1";
  EXPECT_EQ(w->date_prompt, s_.prompt(w, "DT"));
  EXPECT_STREQ(w->prog_name, "SI");
  EXPECT_NE(b->sys_defaults, nullptr);
  EXPECT_NE(b->search_tmp, nullptr);
  EXPECT_EQ(b->search.at_pmt, s_.prompt(w, "@"));
  EXPECT_EQ(b->search.bang_pmt, s_.prompt(w, "!"));
  // The demo's costing choice 3 is average cost.
  EXPECT_EQ(b->costing_flags, 0x40);
  EXPECT_EQ(b->up_mode, 2);
  EXPECT_GE(msg_version_count(), 1);
  EXPECT_EQ(b->supervisor_pw[0], 0) << "no password kept in the clear";
  EXPECT_EQ(msg_log_find("hunter2"), -1);
  defaults = rconel(static_cast<int16_t>(db()), 10);
  ASSERT_NE(defaults, nullptr);
  fld_put(defaults, 2, 44, "");
  ASSERT_NE(rcwrtd(static_cast<int16_t>(db()), defaults), 0);
}

TEST_F(BillingFrame, ANewInvoiceGetsTheStoredNumberDatesTermsAndAccounts) {
  global_block *gb = globals_block();
  ASSERT_EQ(smod_store_number(db(), "si", "si", 0, gb->station_id, "1001"), 0);
  PWS *w = s_.open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  si_block *b = s_.block(w);
  ASSERT_NE(b, nullptr);

  EXPECT_EQ(s_.value(w, "SI"), "1001");
  EXPECT_EQ(s_.value(w, "@"), "Add:");
  char today[12];
  str_from_date8(acc_today(nullptr), today, sizeof today);
  ASSERT_NE(today[0], 0);
  EXPECT_EQ(s_.value(w, "DT"), today);
  EXPECT_EQ(s_.value(w, "OD"), today);
  EXPECT_STREQ(b->doc_date_text, today);
  EXPECT_EQ(s_.value(w, "@D"), today);

  // The System Defaults' terms (text 2), ship via (text 13) and tax rate (text 11).
  char terms[120];
  acc_terms(0, "NET30", nullptr, terms, 100);
  EXPECT_EQ(s_.value(w, "TR"), str_upper(terms));
  EXPECT_EQ(s_.value(w, "SV"), "UPS GROUND");
  EXPECT_DOUBLE_EQ(b->cur_tax_rate, 0.0725);  // 72500 with six decimals: 7.25 %
  EXPECT_DOUBLE_EQ(b->tax_rate_default, 0.0725);
  EXPECT_STREQ(b->cost_code, "DEMO");

  // Receivables (links 7, 8), tax (51, 52) and cash (65, 66), each with its link prompts.
  ASSERT_NE(b->acct_def_a.gl_account, 0);
  EXPECT_EQ(b->acct_tn.gl_account, b->acct_def_a.gl_account);
  EXPECT_EQ(s_.link(w, "TN"), b->acct_def_a.gl_account);
  EXPECT_EQ(s_.value(w, "TN"), "1100");
  EXPECT_STREQ(b->acct_tn_text, "1100");
  EXPECT_NE(s_.link(w, "CC"), 0);
  EXPECT_EQ(s_.value(w, "CC"), "1000");
  EXPECT_STREQ(b->acct_def_b_text, "1200");
  EXPECT_EQ(b->acct_def_i.gl_account, b->acct_def_a.gl_account) << "no link 61: receivables";
  memory_module *data = session_data(s_.get(), w);
  const int16_t tn = static_cast<int16_t>(s_.prompt(w, "TN"));
  for (int16_t i = 1; i <= 5; ++i) EXPECT_EQ(fld_dint(data, tn + i, 1), 0) << i;

  EXPECT_EQ(s_.value(w, "SID"), gb->station_id);
  EXPECT_EQ(b->new_count, 1);
  EXPECT_EQ(b->doc_dma, 0);
  EXPECT_EQ(b->taxable_default, 'Y');
  EXPECT_STREQ(gb->caption, "Sales Invoice");
}

TEST_F(BillingFrame, FourUnitPriceDecimalsWidenTheUnitPricePrompt) {
  ASSERT_EQ(up_store_set(nullptr, "UNIT PRICE DECIMALS", "4"), up_ok);
  PWS *w = s_.open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  si_block *b = s_.block(w);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->up_mode, 4);
  const int16_t up = static_cast<int16_t>(s_.prompt(w, "UP"));
  char picture[300];
  str_copy(fld_text(w->screen_rec, scr_field::mask, up), picture, sizeof picture - 1);
  EXPECT_STREQ(picture + std::strlen(picture) - 5, ".####") << picture;
  const uint64_t flags = std::strtoull(fld_text(w->screen_rec, scr_field::flags, up), nullptr, 10);
  EXPECT_EQ(flags & 0xA00000, 0x800000u);
  ASSERT_EQ(up_store_set(nullptr, "UNIT PRICE DECIMALS", "2"), up_ok);
}

TEST_F(BillingFrame, AnotherScreenRunningIniIsLeftAlone) {
  PWS *w = s_.open("OTHER");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle) << "the screen stays";
  si_block *b = s_.block(w);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pmt_cache[si_SI], 0);
  EXPECT_EQ(b->sys_defaults, nullptr);
  EXPECT_EQ(s_.value(w, "SI"), "");
}

TEST_F(BillingFrame, QuitAsksOnlyWhenTheInvoiceChanged) {
  // Untouched: Esc ends it without a question.
  PWS *w = s_.open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  EXPECT_EQ(s_.keys(w, "\x1b"), session_ended);
  EXPECT_EQ(msg_log_find("Abandon your changes"), -1);
  EXPECT_EQ(s_.block(w)->sys_defaults, nullptr) << "quit lets the System Defaults go";

  // Changed: "no" keeps the screen, "yes" leaves it.
  w = s_.open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  s_.block(w)->entered = 1;
  session_answer("N");
  EXPECT_EQ(s_.keys(w, "\x1b"), session_idle);
  EXPECT_NE(msg_log_find("Abandon your changes"), -1);
  EXPECT_NE(s_.block(w)->sys_defaults, nullptr);
  session_answer("Y");
  EXPECT_EQ(s_.keys(w, "\x1b"), session_ended);
  take_messages();
}

// The signed-on user's own employee record makes him the new invoice's salesman.
TEST_F(BillingFrame, TheSignedOnEmployeeIsTheNewInvoicesSalesman) {
  // Name records only: the employee's flag, and a name whose ID only begins with the user's.
  const auto d = static_cast<int16_t>(db());
  const int64_t clerk =
      file_test_record(d, get_name_table, {{1, 1, billing_test::clerk}, {2, 1, "Clara Clerk"}}, {},
                       {{-2, 2, get_name_employee}});
  const int64_t other = file_test_record(d, get_name_table, {{1, 1, "CLERKS"}, {2, 1, "Clerks"}},
                                         {}, {{-2, 2, get_name_employee}});
  ASSERT_NE(clerk, 0);
  ASSERT_NE(other, 0);
  PWS *w = s_.open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  si_block *b = s_.block(w);
  EXPECT_EQ(b->rep_dma, clerk);
  EXPECT_STREQ(b->rep_code, "CLERK");
  EXPECT_EQ(s_.value(w, "SM"), "CLERK");
  EXPECT_EQ(s_.link(w, "SM"), clerk);
}

// A filed invoice handed over by the screen that opens the invoice is shown; an address of
// another kind is not the invoice's. Either way the hand-over is taken.
TEST_F(BillingFrame, AnInvoiceHandedOverIsShownAndAnotherRecordIsNot) {
  PWS *w = s_.open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  si_block *b = s_.block(w);
  const test_filed_invoice filed = file_test_invoice(
      static_cast<int16_t>(db()),
      one_line_invoice("777", "Service", 50000, 500, b->acct_def_d, b->acct_def_a));
  ASSERT_NE(filed.invoice, 0);
  const int64_t account = b->acct_def_a.gl_account;
  ASSERT_EQ(s_.keys(w, "\x1b"), session_ended);
  take_messages();

  struct Case {
    int64_t handed, shown;
    const char *number;
  };
  const Case cases[] = {{filed.invoice, filed.invoice, "777"}, {account, 0, ""}};
  for (const Case &c : cases) {
    globals_block()->main_pws->handoff_dma = c.handed;
    w = s_.open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(s_.wait(w), session_idle);
    EXPECT_EQ(s_.block(w)->doc_dma, c.shown);
    if (c.shown) {
      EXPECT_EQ(s_.value(w, "SI"), c.number);
    }
    EXPECT_EQ(globals_block()->main_pws->handoff_dma, 0) << "taken";
    EXPECT_EQ(s_.keys(w, "\x1b"), session_ended) << "nothing changed: nothing asked";
  }
}

// The System Defaults' costing choice becomes the stock adjustments' costing flags.
TEST_F(BillingFrame, TheCostingChoiceGivesTheCostingFlags) {
  struct Case {
    const char *choice;
    uint16_t flags;
  };
  const Case cases[] = {{"2", 0x2}, {"3", 0x40}, {"4", 0x80}, {"5", 0x20},
                        {"7", 1},   {"0", 1},    {"-3", 1},   {"", 1}};
  const auto d = static_cast<int16_t>(db());
  for (const Case &c : cases) {
    memory_module *defaults = rconel(d, 10);
    ASSERT_NE(defaults, nullptr);
    fld_put(defaults, 2, 42, c.choice);
    ASSERT_NE(rcwrtd(d, defaults), 0);
    PWS *w = s_.open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(s_.wait(w), session_idle);
    EXPECT_EQ(s_.block(w)->costing_flags, c.flags) << "\"" << c.choice << "\"";
    EXPECT_EQ(s_.keys(w, "\x1b"), session_ended);
  }
  memory_module *defaults = rconel(d, 10);
  ASSERT_NE(defaults, nullptr);
  fld_put(defaults, 2, 42, "3");
  ASSERT_NE(rcwrtd(d, defaults), 0);
}

// The point-of-sale screen is the invoice's too, under a right of its own (item 22).
TEST_F(BillingFrame, ThePointOfSaleScreenAsksItsOwnRight) {
  PWS *w = s_.open("POS");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  si_block *b = s_.block(w);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pos_mode, 1);
  EXPECT_NE(b->pmt_cache[si_TEN], 0);
  EXPECT_EQ(b->pmt_cache[si_TEN], s_.prompt(w, "TEN"));
  EXPECT_EQ(s_.keys(w, "\x1b"), session_ended);

  ASSERT_EQ(up_store_set_right(billing_test::clerk, 4, 22, 0), up_ok);
  w = s_.open("POS");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(s_.wait(w), session_ended) << "the invoice's right is not the point of sale's";
  w = s_.open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(s_.wait(w), session_idle);
  EXPECT_EQ(s_.block(w)->pos_mode, 0);
}

}  // namespace
