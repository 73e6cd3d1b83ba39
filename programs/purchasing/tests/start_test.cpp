// The purchase invoice's start: the blank invoice of each of its two screens, the scan character
// from the company's "WANLED=" option put in front of every line prompt's exit keys, a screen of
// another name left alone, the access and right it needs, and the work space's own values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "host/session.h"
#include "purch_session.h"

namespace {

using purch_test::purch_session_test;

class InvoiceStart : public purch_session_test {
 protected:
  void store_next(const char *next) {
    ASSERT_EQ(smod_store_number(db_, "pi", "pi", 0, globals_block()->station_id, next), 0);
  }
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
  for (const char *screen : {"PI", "RECEIVER"}) {
    SCOPED_TRACE(screen);
    PWS *w = open(screen);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    ASSERT_NE(pi_block_of(w), nullptr);
    EXPECT_EQ(value(w, "@"), "Add:");
    EXPECT_EQ(value(w, "PI"), "1040");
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
  EXPECT_EQ(exit_keys(w, "QO"), "@");
  EXPECT_EQ(exit_keys(w, "IN"), "@*");
  EXPECT_EQ(exit_keys(w, "AM"), "@");
  EXPECT_EQ(exit_keys(w, "AC"), "@*");
  EXPECT_EQ(exit_keys(w, "NM"), "*");
  EXPECT_EQ(exit_keys(w, "FA"), "");
  leave(w);
}

TEST_F(InvoiceStart, AScreenOfAnotherNameIsLeftAsItIs) {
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
    ASSERT_EQ(session_open(s_, "PI", &w), session_ok) << msg_log_text(0);
    ASSERT_NE(w, nullptr);
    if (c.opens) {
      EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
      leave(w);
    } else {
      EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
    }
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
