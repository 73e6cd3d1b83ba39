// The purchase invoice's entry handlers as the screen runs them on a prompt: a vendor that holds
// its invoices asks first, a name that is no vendor pays cash, the payable account must be an
// accounts-payable one, the job amount's four ways, the 501st line refused, a scanned code
// bringing the cursor to the item, and `quantity` run by name from another thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "purch_session.h"

namespace {

using purch_test::purch_session_test;

constexpr uint16_t ev_enter = 1, ev_exit = 13;

class InvoiceEntry : public purch_session_test {
 protected:
  void SetUp() override {
    start("vanta_pi_entry");
    ASSERT_FALSE(HasFatalFailure());
    w_ = open("PI");
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  void TearDown() override {
    if (w_ && s_) leave(w_);
    purch_session_test::TearDown();
  }
  // A name record (ID `id`), with a vendor record when `field31` is not null.
  int64_t name(const char *id, const char *title, const char *field31) {
    const int64_t n =
        record(get_name_table, {{1, id}, {2, title}}, {}, {{-2, 2, field31 ? get_name_vendor : 0}});
    if (!field31) return n;
    const int64_t v = record(get_vendor_table, {{31, field31}}, {{1, n}});
    memory_module *r = rcredl(db_, low_word(n), high_word(n));
    EXPECT_NE(r, nullptr);
    fld_put_dint(r, 2, 1, low_word(v), high_word(v));
    EXPECT_NE(rcwrtd(db_, r), 0);
    return n;
  }
  // Runs handler on prompt `label`, line `line`, as ended by event and key; questions get
  // `answer`. -> the stay bit after it.
  bool run(const char *label, int32_t (*handler)(), uint16_t line = 1, uint16_t event = ev_enter,
           uint16_t key = 13, const char *answer = "N") {
    bool stayed = false;
    const uint16_t p = session_prompt(s_, w_, label);
    as_screen(
        w_,
        [&] {
          w_->cur_prompt = p;
          w_->cur_line = line;
          w_->pmt_ctl.exit_code = event;
          w_->pmt_ctl.end_key = key;
          w_->pws_flags1 &= ~pws1_stay;
          handler();
          stayed = (w_->pws_flags1 & pws1_stay) != 0;
        },
        answer);
    return stayed;
  }
  std::string at_prompt() {
    const uint16_t p = w_->cur_prompt;
    for (const char *l : {"NM", "TN", "QO", "QR", "IN", "UP", "AM", "DS", "AC", "FC", "JAM"})
      if (session_prompt(s_, w_, l) == p) return l;
    return std::to_string(p);
  }
  PWS *w_ = nullptr;
};

TEST_F(InvoiceEntry, TheVendorDecidesTermsHoldAndPayableAccount) {
  name("HOLDCO", "Hold Supply", "A");
  name("PLAIN", "Plain Supply", "");
  name("WALKIN", "Walk-in seller", nullptr);
  struct Case {
    const char *name, *typed, *answer;
    bool stays;
    int64_t vendor_expected;  // 0: refused
    const char *terms;
    int64_t payable;
    uint16_t hold;
  };
  const Case cases[] = {
      {"a holding vendor, the user says no", "HOLDCO", "N", true, 0, "NET 30", payable_, 0},
      {"a holding vendor, the user says yes", "HOLDCO", "Y", false, 1, "NET 30", payable_, 1},
      {"a vendor without a hold", "PLAIN", "N", false, 1, "NET 30", payable_, 0},
      {"a name that is no vendor pays cash", "WALKIN", "N", false, 1, "CASH", cash_, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    as_screen(w_, [] { pi_clear(); });
    msg_log_clear();
    put(w_, "NM", c.typed);
    const bool stayed = run("NM", pi_name, 1, ev_enter, 13, c.answer);
    EXPECT_EQ(stayed, c.stays);
    EXPECT_EQ(shown("Hold for"), std::string(c.typed) == "HOLDCO");
    EXPECT_EQ(pi_block_of(w_)->name_error, c.stays ? 1 : 0);
    EXPECT_EQ(pi_block_of(w_)->hold_flag, c.hold);
    EXPECT_EQ(link(w_, "NM") != 0, c.vendor_expected != 0);
    if (c.vendor_expected) {
      EXPECT_EQ(value(w_, "TR").rfind(c.terms, 0), 0u) << "[" << value(w_, "TR") << "]";
      EXPECT_EQ(link(w_, "TN"), c.payable);
    }
  }
}

TEST_F(InvoiceEntry, ThePayableAccountMustSuitTheTerms) {
  struct Case {
    const char *name, *typed;
    bool refused;
    const char *message;
  };
  const Case cases[] = {
      {"an expense account is no payable", "6000", true, "Account type must be ACCOUNTS PAYABLE"},
      {"the payable account is taken", "2000", false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    msg_log_clear();
    put(w_, "TN", c.typed);
    const bool stayed = run("TN", pi_account);
    EXPECT_EQ(stayed, c.refused);
    EXPECT_EQ(pi_block_of(w_)->account_error, c.refused ? 1 : 0);
    if (c.message) {
      EXPECT_TRUE(shown(c.message));
    } else {
      EXPECT_EQ(link(w_, "TN"), payable_);
    }
  }
}

TEST_F(InvoiceEntry, TheJobAmountFollowsTheKeyThatEndedIt) {
  struct Case {
    const char *name;
    char key;
    const char *typed, *expected;
  };
  const Case cases[] = {
      {"'/' 80 marks 100.00 up to 125.00", '/', "80", "12500"},
      {"'+' adds", '+', "250", "10250"},
      {"'*' takes a percentage", '*', "40", "4000"},
      {"another key grosses up by the part", '\r', "2000", "12500"},
      {"'/' by 0 leaves the amount", '/', "0", "10000"},
      {"another key and 10,000 leaves the amount", '\r', "10000", "10000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    put(w_, "AM", "10000", 1);
    put(w_, "JAM", c.typed, 1);
    run("JAM", pi_quantity_handler, 1, ev_exit, static_cast<uint16_t>(c.key));
    EXPECT_EQ(value(w_, "JAM", 1), c.expected);
  }
}

TEST_F(InvoiceEntry, LinesPastFiveHundredAndScannedCodes) {
  // The 501st line is refused and its quantity removed.
  msg_log_clear();
  put(w_, "QO", "3", 501);
  run("QO", pi_quantity_handler, 501);
  EXPECT_TRUE(shown("Invoice can't have more than 500 lines"));
  EXPECT_EQ(value(w_, "QO", 501), "");
  EXPECT_EQ(value(w_, "QR", 501), "");
  EXPECT_EQ(w_->cur_line.load(), 500);

  // Line 500 is still taken: the quantity ordered is also received.
  put(w_, "QO", "2", 500);
  put(w_, "UP", "50000", 500);
  run("QO", pi_quantity_handler, 500);
  EXPECT_EQ(value(w_, "QR", 500), "2");
  EXPECT_EQ(value(w_, "AM", 500), "1000");

  // A code that the scanner ended with its lead character brings the cursor to the item.
  for (const char *label : {"QO", "QR", "UP", "AM"}) {
    SCOPED_TRACE(label);
    put(w_, label, "1", 2);
    run(label, pi_quantity_handler, 2, ev_exit, '^');
    EXPECT_EQ(at_prompt(), "IN");
    EXPECT_EQ(w_->cur_line.load(), 2);
  }
  // Typed and ended with Enter it stays where the handler leaves it.
  put(w_, "QR", "1", 3);
  run("QR", pi_quantity_handler, 3);
  EXPECT_EQ(at_prompt(), "QR");
}

TEST_F(InvoiceEntry, AQuantityChangeKeepsTheUnitCost) {
  put(w_, "UP", "25000", 1);
  put(w_, "QO", "4", 1);
  run("QO", pi_quantity_handler);
  EXPECT_EQ(value(w_, "AM", 1), "1000");
  put(w_, "QO", "6", 1);
  run("QO", pi_quantity_handler);
  EXPECT_EQ(value(w_, "UP", 1), "25000");
  EXPECT_EQ(value(w_, "AM", 1), "1500");
  EXPECT_EQ(value(w_, "TT"), "1500");
  // A typed amount fixes the unit cost.
  put(w_, "AM", "3000", 1);
  run("AM", pi_quantity_handler);
  EXPECT_EQ(value(w_, "UP", 1), "50000");
  EXPECT_EQ(link(w_, "AC", 1), expense_) << "the line gets the default account";
}

TEST_F(InvoiceEntry, QuantityByNameFromAnotherThreadMatchesTyping) {
  // Typed: the unit costs written in, each line's quantity typed into "QO" and ended with the
  // down key, as a user types them.
  const char *const quantities[] = {"2", "3.5", "1"};
  const char *const costs[] = {"125000", "20000", "99990"};
  for (uint16_t n = 1; n <= 3; ++n) put(w_, "UP", costs[n - 1], n);
  const uint16_t qo = session_prompt(s_, w_, "QO");
  for (int i = 0; i < 40 && w_->cur_prompt != qo; ++i) {
    ASSERT_EQ(session_keys(s_, w_, "\t"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  ASSERT_EQ(w_->cur_prompt, qo);
  for (uint16_t n = 1; n <= 3; ++n) {
    ASSERT_EQ(w_->cur_line.load(), n);
    ASSERT_EQ(session_keys(s_, w_, quantities[n - 1]), session_ok);
    ASSERT_EQ(session_key(s_, w_, 303), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  const std::string typed_amounts = column(w_, "AM", 3), typed_total = value(w_, "TT");
  EXPECT_EQ(typed_amounts, "2500|700|1000");

  // By name: another thread writes the prompts, points cur_prompt and cur_line at them and
  // calls the handler through sysbase; it puts them back afterwards.
  as_screen(w_, [] { pi_clear(); });
  for (uint16_t n = 1; n <= 3; ++n) {
    put(w_, "UP", costs[n - 1], n);
    put(w_, "QO", quantities[n - 1], n);
  }
  std::thread other([&] {
    as_screen(w_, [&] {
      const uint16_t kept_prompt = w_->cur_prompt, kept_line = w_->cur_line;
      for (uint16_t n = 1; n <= 3; ++n) {
        w_->cur_prompt = qo;
        w_->cur_line = n;
        w_->pmt_ctl.exit_code = ev_enter;
        w_->pmt_ctl.end_key = 13;
        EXPECT_EQ(sb_call_export("purchinv", "quantity", ""), sb_ok);
      }
      w_->cur_prompt = kept_prompt;
      w_->cur_line = kept_line;
    });
  });
  other.join();
  EXPECT_EQ(column(w_, "AM", 3), typed_amounts);
  EXPECT_EQ(column(w_, "QR", 3), "2|3.5|1");
  EXPECT_EQ(value(w_, "TT"), typed_total);
}

TEST_F(InvoiceEntry, AnItemFillsItsLineAndMovesTheCursor) {
  const int64_t stock = account("1300", "Inventory");
  struct Case {
    const char *name, *typed;
    int64_t cost, factor;
    const char *cost_after, *description;
    int64_t account1;
    const char *cursor;
  };
  const Case cases[] = {
      {"the item's cost, description and account", "BOLT", 12345, 0, "12345", "Bolt", stock, "QO"},
      {"the unit factor scales the cost", "CASE", 20000, 120000, "240000", "Case", stock, "QO"},
      {"no cost: the cursor goes to the unit cost", "FREE", 0, 0, "0", "Free", stock, "UP"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string title = c.typed;
    for (size_t i = 1; i < title.size(); ++i) title[i] = static_cast<char>(title[i] + 32);
    const int64_t item = record(get_item_table, {{1, c.typed}, {2, title.c_str()}}, {{1, stock}},
                                {{-10, 8, c.cost}, {-26, 4, c.factor}});
    as_screen(w_, [] { pi_clear(); });
    put(w_, "QO", "1", 1);
    put(w_, "QR", "1", 1);
    put(w_, "IN", c.typed, 1);
    run("IN", pi_inventory);
    EXPECT_EQ(link(w_, "IN", 1), item);
    EXPECT_EQ(value(w_, "UP", 1), c.cost_after);
    EXPECT_EQ(value(w_, "DS", 1), c.description);
    EXPECT_EQ(link(w_, "AC", 1), c.account1);
    EXPECT_EQ(link(w_, "AC", 1, 1), 0);
    EXPECT_EQ(at_prompt(), c.cursor);
    EXPECT_EQ(w_->cur_line.load(), std::string(c.cursor) == "QO" ? 2 : 1);
  }
}

TEST_F(InvoiceEntry, NumbersTermsAndFlags) {
  // An invoice of a specialized screen is not shown.
  const int64_t special = record(pi_table_name, {{10, "7001"}}, {}, {{-14, 2, 0x8000}});
  ASSERT_NE(special, 0);
  msg_log_clear();
  put(w_, "PI", "7001");
  run("PI", pi_invoice);
  EXPECT_TRUE(shown("specialized purchase invoice screen"));
  EXPECT_EQ(pi_block_of(w_)->doc_dma, 0);
  put(w_, "PI", "7002");
  run("PI", pi_invoice);
  EXPECT_EQ(pi_block_of(w_)->new_number, 1) << "a number not on file is a new one";

  // Cash terms take the cash account.
  put(w_, "TR", "CASH");
  run("TR", pi_terms);
  EXPECT_EQ(link(w_, "TN"), cash_);
  put(w_, "TR", "NET 30");
  run("TR", pi_terms);
  EXPECT_EQ(link(w_, "TN"), payable_);

  // The void flag is not typed.
  msg_log_clear();
  put(w_, "FL", "0");
  run("FL", pi_flag);
  EXPECT_TRUE(shown("You must use F8 to void a document"));
  EXPECT_EQ(value(w_, "FL"), "");

  // The control amount is kept apart.
  put(w_, "CT", "12345");
  run("CT", pi_checksum);
  EXPECT_EQ(pi_block_of(w_)->control_total, 12345);
  EXPECT_EQ(pi_block_of(w_)->control_total_set, 1);
}

TEST_F(InvoiceEntry, ChangingAShownInvoiceKeepsTheChange) {
  const int64_t filed = record(pi_table_name, {{10, "8001"}, {4, "Old words"}, {2, "1"}}, {}, {});
  ASSERT_NE(filed, 0);
  as_screen(w_, [&] {
    pi_block_of(w_)->doc_dma = filed;
    pi_show_invoice(w_, db_);
  });
  EXPECT_EQ(value(w_, "@"), "Select:");
  EXPECT_EQ(value(w_, "DS", 1), "Old words");

  // The user types over the description: the invoice is read again for change, locked, and the
  // typed text stays.
  put(w_, "DS", "New words", 1);
  run("DS", pi_did_it_change);
  EXPECT_EQ(value(w_, "@"), "Change:");
  EXPECT_EQ(value(w_, "DS", 1), "New words");
  EXPECT_EQ(pi_block_of(w_)->edit_mode, 1);
  EXPECT_EQ(pi_block_of(w_)->changed, 1);

  // Further changes only mark the invoice changed.
  put(w_, "DS", "Newer words", 1);
  run("DS", pi_did_it_change);
  EXPECT_EQ(value(w_, "DS", 1), "Newer words");
  EXPECT_EQ(value(w_, "@"), "Change:");
}

}  // namespace
