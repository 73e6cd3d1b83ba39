// The card functions in a seed installation: the seed invoice shown in the work space is found
// through its block, with the seed screen's prompts by label (its description "DE" and taxable
// "TA" columns in place of the invoice's), its stored invoice's flag word, its handlers by name
// on "_seedinv" and no filing mode of the sales invoice.
#include <gtest/gtest.h>

#include <string>

#include "billing_session.h"
#include "card_payments.h"
#include "common/seedinv.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "seedinv_standin.h"

namespace billing_test {
namespace {

constexpr char seed_screen[] = "SEEDINV";
constexpr int seed_screen_number = 9790;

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
  card_invoice c{};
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
    uint16_t card_invoice::*member;
    const char *label;
  };
  const Case cases[] = {
      {&card_invoice::GT, "GT"}, {&card_invoice::SI, "SI"},   {&card_invoice::TR, "TR"},
      {&card_invoice::DS, "DE"}, {&card_invoice::UP, "UP"},   {&card_invoice::AM, "AM"},
      {&card_invoice::TX, "TA"}, {&card_invoice::AC, "AC"},   {&card_invoice::TEN, "TEN"},
      {&card_invoice::AN, "AN"}, {&card_invoice::CTR, "CTR"}, {&card_invoice::BY, "BY"},
      {&card_invoice::BN, "BN"}, {&card_invoice::CCT, "CCT"}, {&card_invoice::CCN, "CCN"},
      {&card_invoice::AD, "AD"}, {&card_invoice::ZC, "ZC"},   {&card_invoice::CB, "CB"},
      {&card_invoice::EX, "EX"}, {&card_invoice::CN, "CN"},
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
  card_invoice c{};
  s_.as_screen(w_, [&] {
    seedinv_block *b = seedinv_of(w_);
    ASSERT_NE(b, nullptr);
    b->doc_rec = doc;
    b->up_mode = 4;
    EXPECT_TRUE(seed_card_invoice(w_, &c));
    b->doc_rec = nullptr;
  });
  sb_free_module(doc);
  EXPECT_EQ(c.doc_flags, seedinv_flag_paid | seedinv_flag_void);
  EXPECT_EQ(c.up_decimals, 4);
}

TEST_F(card_seed_test, NoSeedInvoiceInTheWorkSpaceIsNothingToWorkOn) {
  PWS *si = s_.open("SI");
  ASSERT_NE(si, nullptr);
  card_invoice c{};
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

}  // namespace
}  // namespace billing_test
