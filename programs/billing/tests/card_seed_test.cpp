// The card functions in a seed installation: the seed invoice shown in the work space is found
// through its block, with the seed screen's prompts by label (its description "DE" and taxable
// "TA" columns in place of the invoice's), its stored invoice's flag word, its handlers by name
// on "_seedinv" and no filing mode of the sales invoice. Against the test processor: a sale, a
// sale beside typed tenders (no point-of-sale amount selection), a pre-authorisation completed
// by a sale, a debit sale whose cash-back line is a description only, a void, and a paid
// invoice refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_payments.h"
#include "card_pending.h"
#include "common/biz/cardpay.h"
#include "common/printers.h"
#include "common/seedinv.h"
#include "platform/biz/cardpay/test_processor.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/seedinv_standin.h"

namespace billing_test {
namespace {

constexpr char seed_screen[] = "SEEDINV";
constexpr int seed_screen_number = 9790;
constexpr char card[] = "4111111111111111";
constexpr char masked_card[] = "XXXXXXXXXXXX1111";
using names = std::vector<std::string>;
// The card functions' view of an invoice (its name is also a field of the request block).
using invoice_of_card = struct card_invoice;

class card_seed_test : public billing_session_test {
 protected:
  static void SetUpTestSuite() {
    seedinv_standin::install();
    make_suite_company("billing_card_seed_",
                       {seedinv_standin::screen_source(seed_screen, seed_screen_number)});
  }
  static void TearDownTestSuite() {
    remove_suite_company();
    seedinv_standin::remove();
  }

  void SetUp() override {
    billing_session_test::SetUp();
    seedinv_standin::clear_runs();
    w_ = s_.open(seed_screen);
    ASSERT_NE(w_, nullptr);
  }

  PWS *w_ = nullptr;
};

TEST_F(card_seed_test, TheSeedInvoiceIsFoundByItsScreensLabels) {
  invoice_of_card c{};
  bool found = false;
  s_.as_screen(w_, [&] { found = seed_card_invoice(w_, &c); });
  ASSERT_TRUE(found);
  EXPECT_TRUE(c.seed);
  EXPECT_EQ(c.pws, w_);
  EXPECT_STREQ(c.library, "_seedinv");
  EXPECT_EQ(c.card_file_mode, nullptr);
  EXPECT_FALSE(c.pos_mode);
  EXPECT_EQ(c.TT, 0) << "no point-of-sale amount selection";
  EXPECT_EQ(c.doc_flags, 0);
  struct Case {
    uint16_t invoice_of_card::*member;
    const char *label;
  };
  const Case cases[] = {
      {&invoice_of_card::GT, "GT"}, {&invoice_of_card::SI, "SI"},   {&invoice_of_card::TR, "TR"},
      {&invoice_of_card::DS, "DE"}, {&invoice_of_card::UP, "UP"},   {&invoice_of_card::AM, "AM"},
      {&invoice_of_card::TX, "TA"}, {&invoice_of_card::AC, "AC"},   {&invoice_of_card::TEN, "TEN"},
      {&invoice_of_card::AN, "AN"}, {&invoice_of_card::CTR, "CTR"}, {&invoice_of_card::BY, "BY"},
      {&invoice_of_card::BN, "BN"}, {&invoice_of_card::CCT, "CCT"}, {&invoice_of_card::CCN, "CCN"},
      {&invoice_of_card::AD, "AD"}, {&invoice_of_card::ZC, "ZC"},   {&invoice_of_card::CB, "CB"},
      {&invoice_of_card::EX, "EX"}, {&invoice_of_card::CN, "CN"},
  };
  for (const auto &k : cases) {
    const uint16_t p = s_.prompt(w_, k.label);
    EXPECT_NE(p, 0) << k.label;
    EXPECT_EQ(c.*k.member, p) << k.label;
  }
}

TEST_F(card_seed_test, TheStoredInvoicesFlagWordAndUnitPriceDecimalsAreRead) {
  memory_module *doc = sb_alloc_module(256);
  ASSERT_NE(doc, nullptr);
  fld_put_dint(doc, seedinv_item_flags, 2, seedinv_flag_paid | seedinv_flag_void, 0);
  invoice_of_card c{};
  s_.as_screen(w_, [&] {
    seedinv_block *b = seedinv_of(w_);
    ASSERT_NE(b, nullptr);
    b->inv_rec = doc;
    b->up_mode = 4;
    EXPECT_TRUE(seed_card_invoice(w_, &c));
    b->inv_rec = nullptr;
  });
  sb_free_module(doc);
  EXPECT_EQ(c.doc_flags, seedinv_flag_paid | seedinv_flag_void);
  EXPECT_EQ(c.up_decimals, 4);
}

TEST_F(card_seed_test, NoSeedInvoiceInTheWorkSpaceIsNothingToWorkOn) {
  PWS *si = s_.open("SI");
  ASSERT_NE(si, nullptr);
  invoice_of_card c{};
  c.GT = 77;
  bool found = true;
  s_.as_screen(si, [&] { found = seed_card_invoice(si, &c); });
  EXPECT_FALSE(found);
  EXPECT_EQ(c.GT, 77) << "left as it was";
  // A seed block whose screen lacks the total: nothing a card could pay either.
  s_.as_screen(w_, [&] {
    seedinv_block *b = seedinv_of(w_);
    ASSERT_NE(b, nullptr);
    const uint16_t gt = b->pmt_cache[seedinv_GT];
    b->pmt_cache[seedinv_GT] = 0;
    EXPECT_FALSE(seed_card_invoice(w_, &c));
    b->pmt_cache[seedinv_GT] = gt;
  });
}

// The seed installation with the card settings, and a seed invoice of one line of 25.00 typed
// with its card.
class card_seed_sale_test : public card_seed_test {
 protected:
  void SetUp() override {
    card_seed_test::SetUp();
    ASSERT_EQ(up_store_set(nullptr, "SEED INSTALL", "Y"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "CC USER ID", "seed-user"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "CC PASSWORD", "seed-pw-3"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "CC MERCHANT ID", "M-0077"), up_ok);
    pos_card_reset();
    card_set_processor(processor_.address().c_str(), 5000);
    for (const text_at &t : std::vector<text_at>{{"GT", 1, "2500"},
                                                 {"SI", 1, "3001"},
                                                 {"TR", 1, "NET30"},
                                                 {"DE", 1, "Seed corn 80M"},
                                                 {"UP", 1, "2500"},
                                                 {"AM", 1, "2500"},
                                                 {"TA", 1, "Y"},
                                                 {"CCT", 1, "VISA"},
                                                 {"CCN", 1, card},
                                                 {"CN", 1, "Ann Seed"},
                                                 {"EX", 1, "1229"},
                                                 {"AD", 1, "9 Field Road"},
                                                 {"ZC", 1, "68102"}})
      s_.put(w_, t.label, t.text, t.line);
    seedinv_standin::clear_runs();
  }
  void TearDown() override {
    // The processor's password went with the requests only: in no message.
    for (int32_t i = 0; i < msg_log_count(); ++i)
      EXPECT_EQ(std::string(msg_log_text(i)).find("seed-pw-3"), std::string::npos);
    card_set_processor("", 0);
    pos_card_reset();
    EXPECT_EQ(up_store_set(nullptr, "SEED INSTALL", nullptr), up_ok);
    card_seed_test::TearDown();
  }

  void call(const char *handler) { ASSERT_EQ(s_.call(w_, handler), drive_ok) << handler; }
  std::string value(const char *label, uint16_t line = 1) { return s_.value(w_, label, line); }

  // Every handler ran on the seed program with the sales invoice's filing mode untouched (the
  // seed work space has no sales-invoice block at all).
  void expect_seed_runs(const names &handlers) {
    EXPECT_EQ(seedinv_standin::handlers_run(), handlers);
    for (const auto &r : seedinv_standin::runs()) {
      EXPECT_EQ(r.card_file_mode, -1) << r.handler;
      EXPECT_EQ(r.seed_file_mode, 0) << r.handler << ": the seed program's filing as it is";
      if (r.handler == "terms") {
        EXPECT_TRUE(r.card_terms_free);
      }
    }
    EXPECT_EQ(w_->lib_data[lib_slot::billing], nullptr);
  }
  // No stored or shown number holds more than four digits of the card.
  void expect_card_masked() {
    EXPECT_EQ(value("CCN"), masked_card);
    EXPECT_EQ(value("EX"), "");
    for (const auto &e : processor_.ledger()) EXPECT_EQ(e.card, "1111");
  }

  card_test_processor processor_;
};

TEST_F(card_seed_sale_test, ASaleWritesTheSeedPromptsAndRunsTheSeedHandlersByName) {
  call("credit_sale");
  const auto ledger = processor_.ledger();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].transaction, "PURCHASE");
  EXPECT_EQ(ledger[0].status, "ACCEPT");
  EXPECT_EQ(ledger[0].amount, "25.00");
  EXPECT_EQ(ledger[0].invoice, "3001");
  expect_seed_runs({"did_it_change", "terms", "quantity", "file"});
  // The tender and the card on the seed invoice's own prompts, the text in its "DE" column.
  EXPECT_EQ(value("AN"), "ACCEPT");
  EXPECT_EQ(value("TEN"), "2500");
  EXPECT_EQ(value("BY"), "2");
  EXPECT_EQ(value("BN"), ledger[0].reference);
  EXPECT_EQ(value("CTR"), ledger[0].reference);
  EXPECT_EQ(value("TR"), "CC");
  EXPECT_EQ(value("DE"), "Seed corn 80M");
  EXPECT_EQ(value("DE", 2), std::string("Paid $25.00 VISA ") + masked_card);
  for (const char *column : {"UP", "AM", "TA"}) EXPECT_EQ(value(column, 2), "") << column;
  expect_card_masked();
  for (const auto &r : seedinv_standin::runs())
    EXPECT_EQ(r.seed_card_force, 0) << r.handler << ": a sale of its own is not forced";
  // The seed invoice files on its own: the approved charge stays in the pending card log, so
  // that one whose filing then fails is not lost.
  std::vector<card_pending_entry> open;
  bool read = false;
  s_.as_screen(w_, [&] { read = card_pending_read(w_->db_number, &open); });
  ASSERT_TRUE(read);
  bool logged = false;
  for (const card_pending_entry &e : open)
    if (e.reference == ledger[0].reference) {
      logged = true;
      EXPECT_EQ(e.state, card_state_approved);
      EXPECT_EQ(e.invoice, "3001");
      EXPECT_EQ(e.last_four, "1111");
    }
  EXPECT_TRUE(logged);
}

TEST_F(card_seed_sale_test, TypedTendersAreNotTheAmountChargedOnASeedInvoice) {
  // At the counter these would be charged together; the seed invoice charges its total and
  // puts the approval on a line of its own.
  for (const text_at &t :
       std::vector<text_at>{{"TEN", 1, "1000"}, {"BY", 1, "0"}, {"TEN", 2, "500"}, {"BY", 2, ""}})
    s_.put(w_, t.label, t.text, t.line);
  call("credit_sale");
  const auto ledger = processor_.ledger();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].amount, "25.00");
  EXPECT_EQ(value("TEN", 1), "1000");
  EXPECT_EQ(value("BY", 1), "0");
  EXPECT_EQ(value("TEN", 2), "500");
  EXPECT_EQ(value("BY", 2), "");
  EXPECT_EQ(value("TEN", 3), "2500");
  EXPECT_EQ(value("BY", 3), "2");
  EXPECT_EQ(value("AN", 3), "ACCEPT");
}

TEST_F(card_seed_sale_test, APreAuthorisationIsCompletedByASaleOnTheSeedColumns) {
  call("credit_authorize");
  std::vector<std::string> said = take_messages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("This merchandise is not yet paid for"), std::string::npos);
  auto ledger = processor_.ledger();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].transaction, "PREAUTH");
  const std::string preauth = ledger[0].reference;
  EXPECT_EQ(value("TR"), "CC;PRE-AUTH");
  EXPECT_EQ(value("DE", 2), std::string("Pre-authorize $25.00 VISA ") + masked_card);
  EXPECT_EQ(value("DE", 3), "!!! INVOICE NOT PAID !!!");
  EXPECT_EQ(value("AM", 3), "-2500");
  EXPECT_EQ(value("TA", 3), "N") << "the taxable column of the seed screen";
  EXPECT_EQ(value("UP", 3).substr(0, 1), "-");
  const names runs = seedinv_standin::handlers_run();
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(names(runs.end() - 3, runs.end()), (names{"terms", "quantity", "file"}));

  seedinv_standin::clear_runs();
  call("credit_sale");
  ledger = processor_.ledger();
  ASSERT_EQ(ledger.size(), 2u);
  EXPECT_EQ(ledger[1].transaction, "FORCE");
  EXPECT_EQ(ledger[1].amount, "25.00");
  EXPECT_EQ(value("DE", 3), std::string("Paid $25.00 VISA ") + masked_card);
  for (const char *column : {"UP", "AM", "TA", "AC"}) EXPECT_EQ(value(column, 3), "") << column;
  EXPECT_EQ(value("TR"), "CC");
  const names sale_runs = seedinv_standin::handlers_run();
  ASSERT_GE(sale_runs.size(), 3u);
  EXPECT_EQ(names(sale_runs.end() - 3, sale_runs.end()), (names{"terms", "quantity", "file"}));
  for (const auto &r : seedinv_standin::runs()) {
    EXPECT_EQ(r.card_file_mode, -1) << r.handler;
    EXPECT_EQ(r.seed_card_force, 1) << r.handler << " runs while the sale is forced";
  }
  s_.as_screen(w_, [&] { EXPECT_EQ(seedinv_of(w_)->card_force, 0) << "the mark is taken off"; });
  EXPECT_FALSE(preauth.empty());
  expect_card_masked();
}

TEST_F(card_seed_sale_test, ADebitSalesCashBackLineIsADescriptionOnly) {
  s_.put(w_, "GT", "2000");
  s_.put(w_, "CB", "500");
  call("debit_sale");
  std::vector<std::string> said = take_messages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "Cash Back Due:\r\r$5.00");
  const auto ledger = processor_.ledger();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].transaction, "DEBITPURCHASE");
  EXPECT_EQ(ledger[0].amount, "20.00");
  EXPECT_EQ(ledger[0].cash_back, "5.00");
  EXPECT_EQ(value("BY"), "3");
  EXPECT_EQ(value("DE", 2), std::string("Paid $25.00 DebitCard ") + masked_card);
  EXPECT_EQ(value("DE", 3), "Received Cash Back $5.00");
  for (const char *column : {"UP", "AM", "TA", "AC"}) EXPECT_EQ(value(column, 3), "") << column;
  const names runs = seedinv_standin::handlers_run();
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(names(runs.end() - 3, runs.end()), (names{"terms", "quantity", "file"}));
  expect_card_masked();
}

TEST_F(card_seed_sale_test, AVoidFilesThenDeletesTheSeedInvoiceThroughItsOwnHandlers) {
  call("credit_sale");
  seedinv_standin::clear_runs();
  call("credit_void");
  const auto ledger = processor_.ledger();
  ASSERT_EQ(ledger.size(), 2u);
  EXPECT_EQ(ledger[1].transaction, "VOID");
  EXPECT_EQ(ledger[1].status, "ACCEPT");
  const names runs = seedinv_standin::handlers_run();
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(names(runs.end() - 2, runs.end()), (names{"file", "delet"}));
  for (const auto &r : seedinv_standin::runs()) EXPECT_EQ(r.card_file_mode, -1) << r.handler;
  EXPECT_EQ(value("DE", 3), std::string("Void $25.00 VISA ") + masked_card);
}

TEST_F(card_seed_sale_test, APaidSeedInvoiceTakesNoCharge) {
  memory_module *doc = sb_alloc_module(256);
  ASSERT_NE(doc, nullptr);
  fld_put_dint(doc, seedinv_item_flags, 2, seedinv_flag_paid, 0);
  s_.as_screen(w_, [&] { seedinv_of(w_)->inv_rec = doc; });
  call("credit_sale");
  s_.as_screen(w_, [&] { seedinv_of(w_)->inv_rec = nullptr; });
  sb_free_module(doc);
  EXPECT_EQ(take_messages(), names{"Invoice is paid. Nothing to charge on credit card."});
  EXPECT_TRUE(processor_.ledger().empty());
  EXPECT_TRUE(seedinv_standin::handlers_run().empty());
  EXPECT_EQ(value("AN"), "");
}

}  // namespace
}  // namespace billing_test
