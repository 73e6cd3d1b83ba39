// The seed lookups' stand-in: the rule of each function, on a company's records.
#include <gtest/gtest.h>

#include <string>

#include "common/biz/seedget.h"
#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "testsupport/company_db.h"

namespace {

// Runs the lot rules against records in a test company: lot() writes a record and returns its
// address, the calls under test read or change it, and stock_of() reads it back. Those calls take
// no database argument; they use the number in the current work space, so it must be the
// company's.
class SeedLookups : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    ASSERT_EQ(up_define_table(db_, "LOT", "1/4008/20", &lots_), up_ok);
  }
  // A null stock or pls leaves that field unset, so a test can have a lot without a percentage or
  // without stock.
  int64_t lot(const char *stock, const char *pls) {
    memory_module *r = rcalc(db_, lots_);
    fld_put(r, 1, 0, "LOT-1");
    if (stock) fld_put(r, sg_fld_stock, 0, stock);
    if (pls) fld_put(r, sg_fld_pls, 0, pls);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  }
  // Reads the record afresh, so it shows what was written; "?" marks a record that could not be
  // read.
  std::string stock_of(int64_t dma) {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    std::string s = r ? fld_text(r, sg_fld_stock, 0) : "?";
    if (r) sb_free_module(r);
    return s;
  }
  uint16_t lots_ = 0;
};

TEST_F(SeedLookups, PureLiveSeedScalesByItsPercentage) {
  const int64_t l = lot(nullptr, "80");
  memory_module *r = rcred(db_, low_word(l), high_word(l));
  ASSERT_NE(r, nullptr);
  // 50 x 100 / 80 = 62.5; a percentage passed in wins over the record's.
  double v = 50;
  sg_lot_pls(0, 0, nullptr, &v, 80);
  EXPECT_DOUBLE_EQ(v, 62.5);
  v = 50;
  sg_lot_pls(0, 0, r, &v, 0);
  EXPECT_DOUBLE_EQ(v, 62.5) << "the lot's percentage";
  v = 50;
  sg_lot_pls(0, 0, nullptr, &v, 0);
  EXPECT_DOUBLE_EQ(v, 50) << "no percentage, no change";

  int64_t f = 500000;
  sg_lot_basis(0, 0, nullptr, &f, 80);
  EXPECT_EQ(f, 625000);
  // Read from the record, 80 becomes 800000 with a scale of 10000: 10000 x 100 x 10000 / 800000 =
  // 12500.
  f = 10000;
  sg_lot_basis(0, 0, r, &f, 0);
  EXPECT_EQ(f, 12500);
  f = 10000;
  sg_lot_basis(0, 0, nullptr, &f, 3);
  EXPECT_EQ(f, 333333) << "rounded";

  // A nonzero factor multiplies the price and no record is read; with 0 the lot's percentage
  // divides it.
  double price = 10;
  sg_lot_price(0, 0, nullptr, &price, nullptr, 0.5);
  EXPECT_DOUBLE_EQ(price, 5);
  price = 10;
  sg_lot_price(low_word(l), high_word(l), nullptr, &price, nullptr, 0);
  EXPECT_DOUBLE_EQ(price, 12.5);
  sb_free_module(r);
}

TEST_F(SeedLookups, StockIsReadAndMoved) {
  const int64_t l = lot("1250000", nullptr);
  // Stock text counts ten-thousandths: 1250000 reads as 125.
  EXPECT_DOUBLE_EQ(sg_lot_quantity(low_word(l), high_word(l), nullptr), 125);
  sg_stock_change c{250000};
  EXPECT_EQ(sg_lot_update(1, 0, l, &c, "", "L", ""), 1);
  EXPECT_EQ(stock_of(l), "1500000");
  // The sign of the first argument gives the direction: 1500000 less 250000 twice leaves 1000000.
  EXPECT_EQ(sg_lot_update(-1, 0, l, &c, "", "L", ""), 1);
  EXPECT_EQ(sg_lot_update(-1, 0, l, &c, "", "L", ""), 1);
  EXPECT_EQ(stock_of(l), "1000000");
  EXPECT_EQ(sg_lot_update(1, 0, 0, &c, "", "", ""), 0) << "nothing named";
  EXPECT_DOUBLE_EQ(sg_lot_quantity(0, 0, nullptr), 0);
}

TEST_F(SeedLookups, LettersTextsAndSetup) {
  char out[3] = {'x', 'x', 0};
  EXPECT_STREQ(sg_uom_letter(0, out), "#");
  EXPECT_STREQ(sg_uom_letter(2, out), "K");
  EXPECT_STREQ(sg_uom_letter(15, out), "B");
  // Sixteen letters take indexes 0 to 15; outside them the text is empty.
  EXPECT_STREQ(sg_uom_letter(16, out), "");
  EXPECT_STREQ(sg_uom_letter(-1, out), "");
  // Leading and trailing blanks go, and inner runs shrink to one.
  char text[40] = "  treated   seed  ";
  EXPECT_STREQ(sg_rewrite_value(text, 39), "treated seed");
  char cut[40] = "abcdef";
  EXPECT_STREQ(sg_rewrite_text(cut, 3), "abc");
  ASSERT_EQ(sg_setup(db_, pws_.get(), 12, 14), 1);
  const auto *s = static_cast<const sg_state *>(pws_->lib_data[lib_slot::seedget]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->db, db_);
  EXPECT_EQ(s->pk_prompt, 12);
  EXPECT_EQ(s->loc_prompt, 14);
  EXPECT_EQ(sg_show_inventory(), 0);
  EXPECT_GE(msg_log_find("No seed inventory window"), 0);
}

}  // namespace
