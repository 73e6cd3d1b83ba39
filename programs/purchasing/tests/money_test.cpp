// The invoice's money as the entry handlers leave it: freight spread over the received lines by
// weight with the remainder on the last, a received quantity of 0 leaving only the added cost,
// the paid amount of cash terms that cannot be changed, and the paid amount worked out from
// the disbursements that pay the invoice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "purch_session.h"

namespace {

using purch_test::purch_session_test;

// A line as typed: received quantity, item (0 none), unit cost, amount, added cost.
struct line {
  const char *received;
  int64_t item;
  const char *unit_cost;
  const char *amount = "";
  const char *added = "";
};

class InvoiceMoney : public purch_session_test {
 protected:
  void SetUp() override {
    start("vanta_pi_money");
    ASSERT_FALSE(HasFatalFailure());
    w_ = open("PI");
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  void TearDown() override {
    if (w_ && s_) leave(w_);
    purch_session_test::TearDown();
  }
  // An item weighing `unit` per unit plus `part` per `per` (fields 22, 23, 24).
  int64_t item(const char *number, const char *unit, const char *part, const char *per) {
    return record(get_item_table, {{1, number}, {2, number}, {22, unit}, {23, part}, {24, per}});
  }
  void lines(const std::vector<line> &ls, const char *freight) {
    for (size_t i = 0; i < ls.size(); ++i) {
      const auto n = static_cast<uint16_t>(i + 1);
      put(w_, "QO", ls[i].received, n);
      put(w_, "QR", ls[i].received, n);
      put(w_, "UP", ls[i].unit_cost, n);
      put(w_, "AM", ls[i].amount, n);
      put(w_, "AD", ls[i].added, n);
      put_link(w_, "IN", ls[i].item, n);
    }
    put(w_, "FA", freight);
  }
  void allocate() {
    as_screen(w_, [] { pi_allocate_freight(); });
  }
  PWS *w_ = nullptr;
};

TEST_F(InvoiceMoney, FreightIsSpreadOverTheReceivedLinesByWeight) {
  const int64_t one_pound = item("BOLT", "1", "", "");
  const int64_t heavy = item("CRATE", "2", "3", "2");  // 2 + 3 x 1 / 2 = 3.5 a unit
  struct Case {
    const char *name;
    std::vector<line> lines;
    const char *freight;
    const char *added, *amounts;  // lines 1 to 3
    const char *total;
  };
  const Case cases[] = {
      {"two equal lines share 10.01 to the cent",
       {{"1", one_pound, "100000"}, {"1", one_pound, "100000"}},
       "1001",
       "501|500|",
       "1501|1500|",
       "3001"},
      {"a line without an item weighs 2.0000 a unit",
       {{"1", one_pound, "100000"}, {"1", 0, "100000"}},
       "300",
       "100|200|",
       "1100|1200|",
       "2300"},
      {"the quantity and the item's parts count",
       {{"2", one_pound, "10000"}, {"1", heavy, "10000"}},
       "1100",
       "400|700|",
       "600|800|",
       "1400"},
      {"a received quantity of 0 leaves the added cost",
       {{"0", one_pound, "100000", "5000"}},
       "250",
       "250||",
       "250||",
       "250"},
      {"lines after the last received one take nothing",
       {{"1", one_pound, "100000"}, {"", one_pound, "100000", "7000"}},
       "500",
       "500||",
       "1500|7000|",
       "8500"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    as_screen(w_, [] { rcclr(nullptr); });
    lines(c.lines, c.freight);
    allocate();
    EXPECT_EQ(column(w_, "AD", 3), c.added);
    EXPECT_EQ(column(w_, "AM", 3), c.amounts);
    EXPECT_EQ(value(w_, "FA"), "") << "the freight now lies in the lines";
    EXPECT_EQ(value(w_, "TT"), c.total);
  }
}

TEST_F(InvoiceMoney, FreightWithoutLinesOrWeightIsNotSpread) {
  lines({}, "500");
  allocate();
  EXPECT_EQ(value(w_, "FA"), "") << "nothing to spread it over: emptied";
  EXPECT_EQ(value(w_, "TT"), "0");
  EXPECT_EQ(column(w_, "AD", 2), "|");

  // Lines that weigh nothing in all: the freight stays where it was typed, and a message says
  // why.
  const int64_t bolt = item("BOLT", "1", "", "");
  msg_log_clear();
  lines({{"1", bolt, "10000"}, {"-1", bolt, "10000"}}, "500");
  allocate();
  EXPECT_EQ(value(w_, "FA"), "500");
  EXPECT_EQ(column(w_, "AD", 2), "|");
  EXPECT_TRUE(shown("weigh nothing in all"));

  // No freight: nothing happens.
  put(w_, "FA", "");
  put(w_, "AD", "77", 1);
  allocate();
  EXPECT_EQ(value(w_, "AD", 1), "77");
}

TEST_F(InvoiceMoney, TheLineComputationKeepsTheAddedCostInsideTheAmount) {
  struct Case {
    const char *name;
    const char *ordered, *received, *unit_cost, *amount, *added;
    const char *unit_cost_after, *amount_after;
  };
  const Case cases[] = {
      {"a typed amount fixes the unit cost", "2", "2", "", "10000", "", "500000", "10000"},
      {"less the added cost", "2", "2", "", "10300", "300", "500000", "10300"},
      {"a unit cost fixes the amount", "2", "2", "12500", "", "50", "12500", "300"},
      {"nothing received: only the added cost", "2", "0", "500000", "10000", "150", "500000",
       "150"},
      {"no quantities count as one", "", "", "25000", "", "", "25000", "250"},
      {"an amount that leaves no cost empties both", "1", "1", "40000", "300", "300", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    as_screen(w_, [&] {
      rcclr(nullptr);
      pi_block *b = pi_block_of(w_);
      pi_put(b->pmt[pl_QO], c.ordered);
      pi_put(b->pmt[pl_QR], c.received);
      pi_put(b->pmt[pl_UP], c.unit_cost);
      pi_put(b->pmt[pl_AM], c.amount);
      pi_put(b->pmt[pl_AD], c.added);
      w_->cur_line = 1;
      pi_compute_line(w_);
    });
    EXPECT_EQ(value(w_, "UP"), c.unit_cost_after);
    EXPECT_EQ(value(w_, "AM"), c.amount_after);
  }
}

TEST_F(InvoiceMoney, TheTotalIsPaidAtOnceUnderCashTerms) {
  msg_log_clear();
  as_screen(w_, [&] {
    pi_block *b = pi_block_of(w_);
    acc_terms(0, "CASH", &b->terms_block, nullptr, 0);
    pi_put(b->pmt[pl_AM], "12000", 1);
    pi_put(b->pmt[pl_FA], "500");
    pi_put(b->pmt[pl_PD], "100");
    w_->cur_prompt = b->pmt[pl_PD];
    pi_totals(w_, db_);
  });
  EXPECT_EQ(value(w_, "TT"), "12500");
  EXPECT_EQ(value(w_, "PD"), "12500");
  EXPECT_TRUE(
      shown("Can't change the paid amount on\xFE"
            "cash or credit card invoice."));
  // Off the paid amount the total is put there without a word.
  msg_log_clear();
  as_screen(w_, [&] {
    pi_block *b = pi_block_of(w_);
    pi_put(b->pmt[pl_AM], "2000", 2);
    w_->cur_prompt = b->pmt[pl_AM];
    pi_totals(w_, db_);
  });
  EXPECT_EQ(value(w_, "PD"), "14500");
  EXPECT_FALSE(shown("Can't change the paid amount"));
}

TEST_F(InvoiceMoney, ThePaidAmountCountsOnlyTheDisbursementsThroughPayables) {
  const int64_t vendor = record(get_name_table, {{1, "ACME"}, {2, "Acme Supply"}});
  // The invoice: 300.00 payable on line 2 of its transaction.
  const int64_t invoice_tj = record("TRANSACT", {{1, "30000"}}, {{2, vendor}});
  const int64_t invoice =
      record(pi_table_name, {{pi_fld_number, "1040"}}, {{pi_link_tj, invoice_tj}});
  // Check 1001 pays 100.00 through the payable, check 1002 50.00 through cash; 1001 is listed
  // twice and counts once.
  auto check = [&](const char *number, int64_t account, const char *amount) {
    const int64_t tj = record("TRANSACT", {{1, amount}}, {{3, account}});
    memory_module *r = rcalc(db_, cd_file(db_));
    EXPECT_NE(r, nullptr);
    fld_put(r, cd_fld_number, 1, number);
    fld_put_dint(r, cd_fld_number, 1, low_word(tj), high_word(tj));
    fld_put_dint(r, cd_fld_paid_docs, 1, low_word(invoice), high_word(invoice));
    fld_put(r, cd_fld_tj_line, 1, "1");
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  };
  const int64_t ap_check = check("1001", payable_, "10000");
  const int64_t cash_check = check("1002", cash_, "5000");
  // Another invoice whose payable line counts as paid: 25.00 on its line 1.
  const int64_t credit_tj = record("TRANSACT", {{1, "2500"}});
  const int64_t credit =
      record(pi_table_name, {{pi_fld_number, "1041"}, {pi_fld_payable_line, "1"}},
             {{pi_link_tj, credit_tj}});
  memory_module *r = rcredl(db_, low_word(invoice), high_word(invoice));
  ASSERT_NE(r, nullptr);
  for (int16_t e = 1; const int64_t d : {ap_check, cash_check, ap_check}) {
    fld_put_dint(r, pi_link_disbursements, e++, low_word(d), high_word(d));
  }
  fld_put_dint(r, pi_link_invoices, 1, low_word(credit), high_word(credit));
  ASSERT_NE(rcwrtd(db_, r), 0);

  msg_log_clear();
  session_answer("Y");
  as_screen(
      w_,
      [&] {
        pi_block *b = pi_block_of(w_);
        b->doc_dma = invoice;
        b->doc_rec = rcred(db_, low_word(invoice), high_word(invoice));
        b->paid_computed = 0;
        pi_put(b->pmt[pl_AM], "30000", 1);
        w_->cur_prompt = b->pmt[pl_AM];
        pi_totals(w_, db_);
        // Once per shown invoice.
        pi_put(b->pmt[pl_PD], "");
        pi_totals(w_, db_);
      },
      "Y");
  EXPECT_TRUE(
      shown("Disbursement check #1002 which pays\xFE"
            "this invoice is not an A/P check."));
  EXPECT_FALSE(shown("Disbursement check #1001"));
  EXPECT_TRUE(shown("Computed {Paid Amount} is different than"));
  EXPECT_EQ(value(w_, "PD"), "") << "computed once: the second run changed nothing";
  EXPECT_EQ(pi_block_of(w_)->paid_computed, 1);
  // Shown again, the computed amount is 125.00: the check through cash is left out.
  as_screen(
      w_,
      [&] {
        pi_block *b = pi_block_of(w_);
        b->paid_computed = 0;
        pi_totals(w_, db_);
      },
      "Y");
  EXPECT_EQ(value(w_, "PD"), "12500");
  // A typed paid amount on the prompt itself is told the computed one instead of asked.
  msg_log_clear();
  as_screen(w_, [&] {
    pi_block *b = pi_block_of(w_);
    b->paid_computed = 0;
    pi_put(b->pmt[pl_PD], "9000");
    w_->cur_prompt = b->pmt[pl_PD];
    pi_totals(w_, db_);
    sb_free_module(b->doc_rec);
    b->doc_rec = nullptr;
    b->doc_dma = 0;
  });
  EXPECT_TRUE(shown("Computed Paid Amount is $125.00."));
  EXPECT_EQ(value(w_, "PD"), "9000");
}

}  // namespace
