// The purchase invoice's start: the blank invoice of each of its two screens, the scan character
// from the company's "WANLED=" option put in front of every line prompt's exit keys, a screen of
// another name left alone, the access and right it needs, and the work space's own values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "purch_session.h"

namespace {

using purch_test::purch_session_test;

// There is no common set-up: each test calls start with the options it is about, and one starts
// and stops a session for every case.
class InvoiceStart : public purch_session_test {
 protected:
  // Stores the number the next new invoice will show, under this station's id.
  void store_next(const char *next) {
    ASSERT_EQ(smod_store_number(db_, "pi", "pi", 0, globals_block()->station_id, next), 0);
  }
  // An exit-key element may hold several parts divided by 0xFF, and only the first is returned. A
  // prompt without exit keys gives an empty string, so callers can compare without a null check.
  std::string exit_keys(PWS *w, const char *label) {
    const char *t = fld_text(w->screen_rec, scr_field::exit_keys,
                             static_cast<int16_t>(session_prompt(s_, w, label)));
    return t ? std::string(t, std::strcspn(t, "\xFF")) : "";
  }
};

TEST_F(InvoiceStart, BothScreensOpenOnABlankInvoice) {
  start("vanta_pi_blank");
  ASSERT_FALSE(HasFatalFailure());
  store_next("1040");
  // Both screens expect "1040": opening a blank invoice and leaving it unfiled does not use up the
  // number.
  for (const char *screen : {"PI", "RECEIVER"}) {
    SCOPED_TRACE(screen);
    PWS *w = open(screen);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    ASSERT_NE(pi_block_of(w), nullptr);
    EXPECT_EQ(value(w, "@"), "Add:");
    EXPECT_EQ(value(w, "PI"), "1040");
    // Dates read back as month, day and year without separators. The terms "NET 30" put the due
    // date 30 days after 12/28/2026: three days to the end of December and 27 in January,
    // "01272027".
    EXPECT_EQ(value(w, "DT"), "12282026");
    EXPECT_EQ(value(w, "@D"), "12282026");
    EXPECT_EQ(value(w, "TR"), "NET 30");
    EXPECT_EQ(value(w, "DD"), "01272027") << "30 days on";
    EXPECT_EQ(value(w, "SV"), "UPS");
    EXPECT_EQ(value(w, "TN"), "2000");
    EXPECT_EQ(link(w, "TN"), payable_);
    EXPECT_EQ(value(w, "FC"), "5100");
    EXPECT_EQ(link(w, "FC"), freight_);
    EXPECT_EQ(value(w, "!"), std::string(screen) == "PI" ? "Purchase Invoice" : "Receiving");
    EXPECT_EQ(pi_block_of(w)->line_account.gl_account, expense_);
    EXPECT_EQ(pi_block_of(w)->cash_account.gl_account, cash_);
    EXPECT_EQ(pi_block_of(w)->wip_account.gl_account, -1) << "not looked up yet";
    leave(w);
  }
}

TEST_F(InvoiceStart, TheScanCharacterComesFromTheCompanysOption) {
  struct Case {
    const char *company_text;
    char scan;
  };
  // The digits are a decimal character code even with a leading zero: "064" is 64, '@', and "035"
  // is 35, '#'. A missing option, one without digits and a code of 0 all fall back to '^'.
  const Case cases[] = {
      {"ACME WANLED=064", '@'},
      {"ACME WANLED=94", '^'},
      {"ACME", '^'},
      {"WANLED=035 MAIN STREET", '#'},
      {"WANLED=", '^'},
      {"WANLED=0", '^'},
      {"WANLED=1234", '{'},  // three digits at most: 123
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.company_text);
    EXPECT_EQ(pi_scan_char_of(c.company_text), c.scan);
  }
  // On the screen: every line prompt from "QO" to "AC" ends its input on it, keeping its own
  // exit keys; the header prompts do not.
  start("vanta_pi_scan", {.company_text = "ACME WANLED=064"});
  ASSERT_FALSE(HasFatalFailure());
  PWS *w = open("PI");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  EXPECT_EQ(pi_block_of(w)->kept.scan_char, '@');
  // "QO" has no exit keys of its own, so the scan character stands alone, while "IN" had "*" and
  // keeps it behind the new one. The header prompt "NM" still has just its "*".
  EXPECT_EQ(exit_keys(w, "QO"), "@");
  EXPECT_EQ(exit_keys(w, "IN"), "@*");
  EXPECT_EQ(exit_keys(w, "AM"), "@");
  EXPECT_EQ(exit_keys(w, "AC"), "@*");
  EXPECT_EQ(exit_keys(w, "NM"), "*");
  EXPECT_EQ(exit_keys(w, "FA"), "");
  leave(w);
}

TEST_F(InvoiceStart, AScreenOfAnotherNameIsLeftAsItIs) {
  // The screen names the same start, "PI", and has the prompts "PI" and "@", which a blank invoice
  // would fill. If they stay empty, it is the screen's name that held the start back.
  const char *other =
      "screen NOTANINVOICE\n"
      "number 9990\n"
      "start PI\n"
      "when (sn) #0,26,1\n"
      "prompt PI\n"
      "  text \"Number\"\n"
      "  patch 12 12 100 22\n"
      "  picture \"**********\"\n"
      "  mask 112 12 100 22\n"
      "prompt @\n"
      "  text \"\"\n"
      "  patch 12 40 0 0\n"
      "  picture \"**********\"\n"
      "  mask 12 40 100 22\n";
  start("vanta_pi_other", {.sources = &other, .source_count = 1});
  ASSERT_FALSE(HasFatalFailure());
  // With a next number stored, an empty "PI" prompt cannot be explained by there being no number
  // to show.
  store_next("1040");
  PWS *w = open("NOTANINVOICE");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(session_wait(s_, w, 200), session_idle) << "the screen stays";
  EXPECT_EQ(value(w, "PI"), "");
  EXPECT_EQ(value(w, "@"), "");
  ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
}

TEST_F(InvoiceStart, WithoutTheAccessOrTheRightTheScreenEnds) {
  struct Case {
    const char *name;
    purch_test::start_options o;
    bool opens;
  };
  // 0xFFFE has every bit of the right but the lowest, so that bit alone decides. The last case
  // runs the same steps with the default options and opens, which shows that the refusals come
  // from the values changed above it.
  const Case cases[] = {
      {"no right", {.rights = 0}, false},
      {"a right without its first bit", {.rights = 0xFFFE}, false},
      {"no access", {.access = 0x1}, false},
      {"access and right", {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    start("vanta_pi_rights", c.o);
    ASSERT_FALSE(HasFatalFailure());
    PWS *w = nullptr;
    // Opening succeeds in the refused cases too. The refusal shows afterwards, when the screen
    // ends by itself instead of waiting for input.
    ASSERT_EQ(session_open(s_, "PI", &w), session_ok) << msg_log_text(0);
    ASSERT_NE(w, nullptr);
    if (c.opens) {
      EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
      leave(w);
    } else {
      EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
    }
    // Every case starts again under the same name, so the session has to be stopped before the
    // next one.
    stop();
  }
}

TEST_F(InvoiceStart, TwoInvoiceScreensKeepTheirOwnValues) {
  start("vanta_pi_two", {.company_text = "WANLED=064"});
  ASSERT_FALSE(HasFatalFailure());
  PWS *first = open("PI");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(session_wait(s_, first, session_wait_ms), session_idle);
  PWS *second = open("RECEIVER");
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(session_wait(s_, second, session_wait_ms), session_idle);
  // These point into the blocks of the two open screens, so each may be used only until its screen
  // is left. After the second screen is left, only a is read.
  pi_block *a = pi_block_of(first), *b = pi_block_of(second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  ASSERT_NE(a->kept.defaults, nullptr);
  ASSERT_NE(b->kept.defaults, nullptr);
  EXPECT_NE(a->kept.defaults, b->kept.defaults) << "each reads its own System Defaults";
  leave(second);
  // The other screen's quit released only its own copy.
  EXPECT_NE(a->kept.defaults, nullptr);
  EXPECT_EQ(a->kept.scan_char, '@');
  leave(first);
}

}  // namespace

namespace {

// A filed invoice handed over by the screen that opens the invoice is shown from its record and
// transaction; a memorized one comes up as a new invoice with the next number, the work date
// and no payment; a record of another kind is not shown. Each hand-over is taken.
TEST_F(InvoiceStart, AnInvoiceHandedOverIsShownAndAMemorizedOneBecomesANewInvoice) {
  start("vanta_pi_handed");
  ASSERT_FALSE(HasFatalFailure());
  store_next("1040");
  // The table has to be defined before record() can put the memorized entry into it.
  ASSERT_EQ(up_define_table(db_, "MEMORIZE", "1/4008/20", nullptr), up_ok);
  const int64_t acme = record(get_name_table, {{1, "ACME"}, {2, "Acme Supply"}}, {{2, 0}});
  // Its transaction: line 1 the supplies at 120.00, line 2 the payable.
  const int64_t tj = record("TRANSACT", {{1, "12000"}}, {{2, acme}, {3, expense_}},
                            {{-2, 2, str_date_from_ymd(2026, 11, 2)}});
  memory_module *t = rcredl(db_, low_word(tj), high_word(tj));
  ASSERT_NE(t, nullptr);
  // The second line is the same amount with the opposite sign, so the transaction adds up to zero.
  fld_put(t, 1, 2, "-12000");
  fld_put_dint(t, 3, 2, low_word(payable_), high_word(payable_));
  ASSERT_NE(rcwrtd(db_, t), 0);
  memory_module *r = rcalc(db_, pi_file(db_));
  ASSERT_NE(r, nullptr);
  fld_put(r, pi_fld_number, 0, "1001");
  fld_put(r, pi_fld_vendor_invoice, 0, "V-77");
  fld_put(r, pi_fld_description, 0, "Paper");
  fld_put(r, pi_fld_tj_line, 1, "1");
  fld_put(r, pi_fld_payable_line, 0, "2");
  fld_put_dint(r, pi_link_tj, 1, low_word(tj), high_word(tj));
  fld_put_dint(r, pi_item_paid, 8, 5000, 0);
  fld_put_dint(r, pi_item_due, 2, str_date_from_ymd(2026, 12, 2), 0);
  const int64_t invoice = rcwrt(db_, r);
  sb_free_module(r);
  ASSERT_NE(invoice, 0);
  // The memorized record holds no invoice data, just a link to the filed invoice from which the
  // new one is filled.
  const int64_t memo = record("MEMORIZE", {{1, "MONTHLY"}}, {{1, invoice}});

  struct Case {
    const char *name;
    // shown is the record the screen should stand on afterwards; 0 means a new invoice that is not
    // filed yet.
    int64_t handed, shown;
    const char *mode, *number, *vendor_invoice, *date, *due, *paid;
  };
  // The memorized invoice has the lines of the filed one but no vendor invoice number, due date or
  // payment. The account is passed over, so that screen shows the usual blank invoice with its due
  // date 30 days on.
  const Case cases[] = {
      {"a filed invoice", invoice, invoice, "Select:", "1001", "V-77", "11022026", "12022026",
       "5000"},
      {"a memorized invoice", memo, 0, "Add:", "1040", "", "12282026", "", ""},
      {"an account", payable_, 0, "Add:", "1040", "", "12282026", "01272027", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be set before the screen opens, because its start takes the value. It must be zero
    // again afterwards, even for a record that is not shown, or the next invoice opened would pick
    // it up.
    globals_block()->main_pws->handoff_dma = c.handed;
    PWS *w = open("PI");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    EXPECT_EQ(globals_block()->main_pws->handoff_dma, 0) << "taken";
    EXPECT_EQ(pi_block_of(w)->doc_dma, c.shown);
    EXPECT_EQ(value(w, "@"), c.mode);
    EXPECT_EQ(value(w, "PI"), c.number);
    EXPECT_EQ(value(w, "VI"), c.vendor_invoice);
    EXPECT_EQ(value(w, "DT"), c.date);
    EXPECT_EQ(value(w, "DD"), c.due);
    EXPECT_EQ(value(w, "PD"), c.paid);
    if (c.handed != payable_) {
      // The lines come with it: the description, the amount and account of its transaction.
      EXPECT_EQ(value(w, "DS"), "Paper");
      EXPECT_EQ(value(w, "AM"), "12000");
      EXPECT_EQ(link(w, "AC"), expense_);
      EXPECT_EQ(value(w, "NM"), "ACME");
      EXPECT_EQ(value(w, "TT"), "12000");
      EXPECT_EQ(link(w, "TN"), payable_);
    }
    // The memorized record's address is kept for that case alone; the filed invoice and the
    // account leave it at zero.
    EXPECT_EQ(pi_block_of(w)->kept.memo_dma, c.handed == memo ? memo : 0);
    leave(w);
  }
}

}  // namespace
