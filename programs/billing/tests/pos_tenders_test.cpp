// The tenders and totals of the point-of-sale screen "POS" of a running session: the change of
// a tender over the total, the amount due left on an account customer's receivables, a
// changed total that resets the tender list but keeps the card tenders already charged, the
// '+' and '-' keys, the tender codes and the default quantities dropped.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "pos_tenders.h"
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

constexpr char cash_message[] = "This is a CASH customer";

struct text_at {
  const char *label;
  uint16_t line;
  const char *text;
};

// One line of the tender list as the screen holds it.
struct tender {
  const char *amount, *code, *reply, *reference;
};

class PosTenders : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_pos_tenders_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    billing_session_test::SetUp();
    w_ = s_.open("POS");
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(s_.wait(w_), session_idle);
    b_ = s_.block(w_);
    ASSERT_NE(b_, nullptr);
    ASSERT_EQ(b_->pos_mode, 1);
    take_messages();
  }

  // The customer typed at "NM" and the prompt left with Enter ("" makes a cash sale).
  void customer(const char *typed) {
    s_.put(w_, "NM", typed);
    at("NM");
    ASSERT_EQ(s_.call(w_, "name", typed), drive_ok);
    take_messages();
    // A rate of its own, whatever the customer's jurisdiction gives.
    b_->cur_tax_rate = 0.0725;
  }

  // The invoice's lines: 10.00 taxable and 5.00 not, 15.73 with the tax at 7.25 %.
  void two_lines() {
    put_all({{"AM", 1, "1000"}, {"TX", 1, "Y"}, {"AM", 2, "500"}, {"TX", 2, "N"}});
  }

  void at(const char *label, uint16_t line = 1, uint16_t event = 1, uint16_t key = 13) {
    w_->cur_prompt = s_.prompt(w_, label);
    w_->cur_line = line;
    w_->pmt_ctl.exit_code = event;
    w_->pmt_ctl.end_key = key;
  }

  // Leaves a tender prompt: the screen runs `by` there.
  void leave_tender(const char *label, uint16_t line = 1, uint16_t key = 13) {
    at(label, line, 1, key);
    ASSERT_EQ(s_.call(w_, "by"), drive_ok);
  }

  // Leaves a line prompt: the point-of-sale line handling runs the totals.
  void leave_line(const char *label = "AM") {
    at(label);
    as_screen([&] { pos_totals(w_); });
  }

  // Runs fn on this thread with the screen's work space as its own while the screen is idle.
  void as_screen(const std::function<void()> &fn) {
    scr_drive_hold hold(w_, "N");
    ASSERT_TRUE(hold.held());
    ASSERT_TRUE(scr_handler_lock(w_, scr_drive_default_ms));
    PutPWS(w_);
    fn();
    PutPWS(hold.get()->home);
    scr_handler_unlock(w_);
  }

  // An account prompt emptied: its text and its first link.
  void clear_account(const char *label) {
    s_.put(w_, label, "");
    memory_module *data = session_data(s_.get(), w_);
    ASSERT_NE(data, nullptr);
    fld_put_dint(data, static_cast<int16_t>(s_.prompt(w_, label)), 1, 0, 0);
  }

  void put_all(const std::vector<text_at> &texts) {
    for (const text_at &t : texts) s_.put(w_, t.label, t.text, t.line);
  }
  void expect_all(const std::vector<text_at> &texts, const std::string &what) {
    for (const text_at &t : texts)
      EXPECT_EQ(s_.value(w_, t.label, t.line), t.text) << what << ": " << t.label << t.line;
  }

  void put_tenders(const std::vector<tender> &list) {
    for (const char *l : {"TEN", "BY", "AN", "BN"}) s_.put(w_, l, "", 0);
    uint16_t i = 1;
    for (const tender &t : list) {
      put_all(
          {{"TEN", i, t.amount}, {"BY", i, t.code}, {"AN", i, t.reply}, {"BN", i, t.reference}});
      ++i;
    }
  }
  void expect_tenders(const std::vector<tender> &want, const std::string &what) {
    uint16_t i = 1;
    for (const tender &t : want) {
      expect_all(
          {{"TEN", i, t.amount}, {"BY", i, t.code}, {"AN", i, t.reply}, {"BN", i, t.reference}},
          what);
      ++i;
    }
    // Nothing past the lines wanted.
    expect_all({{"TEN", i, ""}, {"BY", i, ""}, {"AN", i, ""}, {"BN", i, ""}}, what + ", the end");
  }

  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

TEST_F(PosTenders, LeavingALineResetsTheTendersToTheNewTotalOnlyWhenItMoved) {
  customer("");
  two_lines();
  leave_line();
  expect_all({{"SU", 1, "1500"}, {"TA", 1, "73"}, {"GT", 1, "1573"}, {"CD", 1, "000"}},
             "first total");
  expect_tenders({{"1573", "0", "", ""}}, "one line of the whole total, in cash");

  // A tender typed, then a line prompt left with the total unchanged: the tender stays.
  put_tenders({{"2000", "0", "", ""}});
  put_all({{"TT", 1, "99"}});
  leave_line("TX");
  expect_tenders({{"2000", "0", "", ""}}, "unchanged total");
  EXPECT_EQ(s_.value(w_, "TT"), "") << "the amount due is worked out at the tenders";

  put_all({{"AM", 3, "250"}, {"TX", 3, "N"}});
  leave_line();
  EXPECT_EQ(s_.value(w_, "GT"), "1823");
  expect_tenders({{"1823", "0", "", ""}}, "a changed total");
}

// What is tendered against 15.73 on a cash sale, typed into the first tender line.
TEST_F(PosTenders, ATenderOverTheTotalShowsTheChangeAndAnExactOneNone) {
  struct Case {
    const char *what;
    const char *tendered;
    const char *change;        // "CD"
    std::vector<tender> list;  // the tenders afterwards
  };
  const Case cases[] = {
      {"over the total", "2000", "427", {{"2000", "0", "", ""}}},
      {"exactly the total", "1573", "0", {{"1573", "0", "", ""}}},
      {"short of it: the rest is a cash line of its own",
       "1000",
       "000",
       {{"1000", "0", "", ""}, {"573", "0", "", ""}}},
  };
  customer("");
  two_lines();
  leave_line();
  clear_account("CC");
  for (const Case &c : cases) {
    put_tenders({{c.tendered, "", "", ""}});
    put_all({{"TT", 1, ""}, {"CD", 1, ""}});
    leave_tender("TEN");
    EXPECT_EQ(s_.value(w_, "CD"), c.change) << c.what;
    EXPECT_EQ(s_.value(w_, "TT"), "") << c.what;
    EXPECT_EQ(s_.value(w_, "TR"), "CASH") << c.what;
    expect_tenders(c.list, c.what);
  }
  EXPECT_NE(s_.link(w_, "CC"), 0) << "the cash account for the cash tender";
  EXPECT_EQ(s_.link(w_, "CC"), b_->acct_def_h.gl_account);
}

TEST_F(PosTenders, NothingTenderedByAnAccountCustomerIsDueOnItsReceivables) {
  struct Case {
    const char *what;
    bool own_account;  // "TN" holds an account before
  };
  const Case cases[] = {{"an empty receivables account takes the default", false},
                        {"an account given stays", true}};
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  const int64_t other = file_test_account(db, {"1190", "Other receivables"});
  ASSERT_NE(other, 0);
  for (const Case &c : cases) {
    customer("ACME");
    ASSERT_NE(s_.link(w_, "NM"), 0) << "the demo's customer";
    two_lines();
    leave_line();
    s_.put(w_, "TN", c.own_account ? "1190" : "");
    memory_module *data = s_.get() ? session_data(s_.get(), w_) : nullptr;
    ASSERT_NE(data, nullptr);
    fld_put_dint(data, static_cast<int16_t>(s_.prompt(w_, "TN")), 1,
                 low_word(c.own_account ? other : 0), high_word(c.own_account ? other : 0));
    put_tenders({});
    leave_tender("TEN");
    EXPECT_EQ(s_.value(w_, "TT"), "1573") << c.what;
    EXPECT_EQ(s_.value(w_, "CD"), "000") << c.what;
    expect_tenders({}, c.what);
    EXPECT_EQ(s_.value(w_, "TR"), "NET 30") << c.what;
    EXPECT_EQ(s_.value(w_, "DN", 6), "Terms: NET 30") << c.what;
    if (c.own_account) {
      EXPECT_EQ(s_.link(w_, "TN"), other) << c.what;
      EXPECT_EQ(s_.value(w_, "TN"), "1190") << c.what;
    } else {
      ASSERT_NE(b_->acct_def_a.gl_account, 0);
      EXPECT_EQ(s_.link(w_, "TN"), b_->acct_def_a.gl_account) << c.what;
      EXPECT_EQ(s_.value(w_, "TN"), b_->acct_def_a_text) << c.what;
    }
  }
}

TEST_F(PosTenders, NothingTenderedByACashCustomerIsTakenInCash) {
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  const int64_t name = file_test_name(db, {"CASHCO", "Cash Terms Florist", tn_customer});
  ASSERT_NE(name, 0);
  memory_module *n = rcred(db, low_word(name), high_word(name));
  ASSERT_NE(n, nullptr);
  const int64_t cust = fld_dint(n, 1, 1);
  sb_free_module(n);
  memory_module *c = rcred(db, low_word(cust), high_word(cust));
  ASSERT_NE(c, nullptr);
  fld_put(c, 8, 1, "CASH");
  ASSERT_NE(rcwrt(db, c), 0);
  sb_free_module(c);

  customer("CASHCO");
  ASSERT_EQ(s_.link(w_, "NM"), name);
  two_lines();
  leave_line();
  put_tenders({});
  leave_tender("TEN");
  EXPECT_EQ(take_messages(), std::vector<std::string>{cash_message});
  expect_tenders({{"1573", "0", "", ""}}, "the whole total in cash");
  EXPECT_EQ(s_.value(w_, "TT"), "");
  EXPECT_EQ(s_.value(w_, "CD"), "000");
}

// A changed total keeps the card tenders the processor approved; only the others are reset.
TEST_F(PosTenders, AChangedTotalKeepsTheApprovedCardTenders) {
  struct Case {
    const char *what;
    const char *amount;  // the one line's amount, not taxable
    std::vector<tender> before, after;
  };
  const std::vector<tender> mixed = {{"500", "2", "ACCEPT", "REF1"},
                                     {"300", "0", "", ""},
                                     {"200", "2", "DECLINED", ""},
                                     {"250", "3", "accept", "REF2"}};
  const Case cases[] = {
      {"the others become one line of what the cards leave",
       "2000",
       mixed,
       {{"500", "2", "ACCEPT", "REF1"}, {"250", "3", "accept", "REF2"}, {"1250", "0", "", ""}}},
      {"cards that cover the total leave no other line",
       "750",
       mixed,
       {{"500", "2", "ACCEPT", "REF1"}, {"250", "3", "accept", "REF2"}}},
      {"a total below the cards leaves the rest to give back",
       "600",
       mixed,
       {{"500", "2", "ACCEPT", "REF1"}, {"250", "3", "accept", "REF2"}, {"-150", "0", "", ""}}},
      {"without an approved card the list is one line of the total",
       "900",
       {{"300", "1", "", ""}, {"200", "2", "DECLINED", ""}},
       {{"900", "1", "", ""}}},
  };
  customer("");
  for (const Case &c : cases) {
    put_all({{"AM", 1, c.amount}, {"TX", 1, "N"}, {"GT", 1, "1"}});
    put_tenders(c.before);
    leave_line();
    expect_tenders(c.after, c.what);
    EXPECT_EQ(s_.value(w_, "CD"), "000") << c.what;
  }
}

TEST_F(PosTenders, PlusAndMinusAddTheChangeAmountToACardTender) {
  struct Case {
    uint16_t key;
    const char *after;  // the first tender line
  };
  const Case cases[] = {{'+', "500"}, {'-', "500"}, {13, "300"}};
  customer("");
  put_all({{"AM", 1, "1000"}, {"TX", 1, "N"}});
  leave_line();
  for (const Case &c : cases) {
    put_tenders({{"300", "2", "", ""}});
    put_all({{"CH", 1, "200"}});
    clear_account("CC");
    leave_tender("TEN", 1, c.key);
    const std::string what = std::string("key ") + std::to_string(c.key);
    EXPECT_EQ(s_.value(w_, "TEN", 1), c.after) << what;
    EXPECT_EQ(s_.value(w_, "TR"), "CC") << what;
    // What the card does not cover is a card line of its own.
    EXPECT_EQ(s_.value(w_, "BY", 2), "2") << what;
    EXPECT_EQ(s_.value(w_, "TEN", 2), c.key == 13 ? "700" : "500") << what;
    EXPECT_EQ(s_.link(w_, "CC"), b_->acct_def_g.gl_account) << what;
  }
}

TEST_F(PosTenders, ATenderCodeGivesTheTermsAndTheAmountDue) {
  struct Case {
    const char *what;
    const char *code;
    const char *terms;  // "TR" afterwards
    const char *line;   // the tender line's amount afterwards
    const char *due;    // "TT" afterwards
    const char *change;
  };
  const Case cases[] = {
      {"an empty code is cash", "", "CASH", "1000", "", "0"},
      {"a check", "1", "CHECK", "1000", "", "0"},
      {"another code is a terms code", "NET30", "NET 30", "1000", "", "0"},
      {"a card tender is left to the card functions", "2", "CC", "", "1000", "000"},
  };
  customer("");
  put_all({{"AM", 1, "1000"}, {"TX", 1, "N"}});
  leave_line();
  for (const Case &c : cases) {
    put_tenders({{"", c.code, "", ""}});
    put_all({{"TT", 1, "1000"}, {"CD", 1, "000"}});
    leave_tender("BY");
    expect_all({{"TR", 1, c.terms},
                {"DN", 6, (std::string("Terms: ") + c.terms).c_str()},
                {"TEN", 1, c.line},
                {"TT", 1, c.due},
                {"CD", 1, c.change}},
               c.what);
    EXPECT_EQ(s_.value(w_, "BY", 1), *c.code ? c.code : "0") << c.what;
  }
}

TEST_F(PosTenders, DeletingTheOnlyTenderOfAnAccountCustomerLeavesTheTotalDue) {
  customer("ACME");
  put_all({{"AM", 1, "1000"}, {"TX", 1, "N"}});
  leave_line();
  expect_tenders({{"1000", "", "", ""}}, "the total");
  at("TEN", 1, 11, 0);
  ASSERT_EQ(s_.call(w_, "by"), drive_ok);
  EXPECT_EQ(s_.value(w_, "TT"), "1000");
  expect_tenders({}, "deleted");
}

TEST_F(PosTenders, TheDefaultQuantityOfAnUnpricedLineGoesOnlyOnANewInvoice) {
  const std::vector<text_at> lines = {{"QS", 1, "1"},   {"UP", 1, ""},  {"QS", 2, "1"},
                                      {"UP", 2, "500"}, {"QS", 3, "2"}, {"UP", 3, ""}};
  customer("");
  put_all(lines);
  put_all({{"TEN", 1, "500"}});
  leave_tender("TEN");
  expect_all({{"QS", 1, ""}, {"QS", 2, "1"}, {"QS", 3, "2"}}, "a new invoice");

  // A stored invoice only shown keeps its lines as filed.
  put_all(lines);
  memory_module *shown = rctmp();
  ASSERT_NE(shown, nullptr);
  b_->doc_rec = shown;
  leave_tender("TEN");
  b_->doc_rec = nullptr;
  sb_free_module(shown);
  expect_all({{"QS", 1, "1"}, {"QS", 2, "1"}, {"QS", 3, "2"}}, "a stored invoice shown");
}

TEST_F(PosTenders, TheEmptyHandlersDoNothing) {
  put_all({{"TEN", 1, "123"}});
  for (const char *h : {"operation", "clippership"}) {
    int32_t result = -1;
    EXPECT_EQ(s_.call(w_, h, nullptr, &result), drive_ok) << h;
    EXPECT_EQ(result, 0) << h;
  }
  EXPECT_EQ(s_.value(w_, "TEN"), "123");
}

}  // namespace
