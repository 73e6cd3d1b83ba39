// Taking rows out of the list: what moves up with them and what a list emptied starts again.
#include <gtest/gtest.h>

#include <string>

#include "common/record.h"
#include "common/rt/field.h"
#include "ordbatch_block.h"
#include "testsupport/company_db.h"

namespace {

// Calls ob_remove_row directly, with no screen opened: a temporary record takes the place of the
// screen's record and a zeroed block holds the counters.
class OrdbatchRows : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    screen_ = rctmp();
    ASSERT_NE(screen_, nullptr);
  }
  void TearDown() override {
    // The record goes before the base class closes the company it was made in.
    sb_free_module(screen_);
    CompanyDb::TearDown();
  }
  // Row r of order `order` with a total of `cents` and `lines` items in its line store.
  void add_row(int32_t r, int64_t order, int64_t cents, int32_t lines) {
    const auto e = static_cast<int16_t>(r);
    fld_put_dint(screen_, ob_row::order, e, static_cast<uint32_t>(order), 0);
    fld_put_dint(screen_, ob_row::name, e, static_cast<uint32_t>(order + 1000), 0);
    fld_put(screen_, ob_row::number, e, ("SO" + std::to_string(order)).c_str());
    fld_put(screen_, ob_row::total, e, std::to_string(cents).c_str());
    for (int32_t i = 1; i <= lines; ++i)
      fld_put_dint(screen_, static_cast<int16_t>(ob_row::line_store(r, 1)), static_cast<int16_t>(i),
                   static_cast<uint32_t>(order * 100 + i), 0);
    // The count is set to r, not raised by one, so rows must be added in ascending order from 1.
    b_.row_count = static_cast<uint16_t>(r);
    b_.grand_total += cents;
  }
  ordbatch_block b_{};
  memory_module *screen_ = nullptr;
};

TEST_F(OrdbatchRows, LaterRowsMoveUpWithTheirOrderAndLines) {
  add_row(1, 11, 1000, 1);
  add_row(2, 22, 2000, 2);
  add_row(3, 33, 3000, 3);
  b_.current_row = 3;

  // One of three rows goes and 2 comes back, the rows left; taking out the only row gives 0.
  EXPECT_EQ(ob_remove_row(&b_, screen_, 2), 2);

  // 1000 + 2000 + 3000 less the 2000 of the row removed.
  EXPECT_EQ(b_.grand_total, 4000);
  EXPECT_EQ(b_.current_row, 3);  // the place after the last row
  EXPECT_EQ(fld_dint(screen_, ob_row::order, 2), 33);
  EXPECT_EQ(fld_dint(screen_, ob_row::name, 2), 1033);
  EXPECT_STREQ(fld_text(screen_, ob_row::number, 2), "SO33");
  const auto row2_items = static_cast<int16_t>(ob_row::line_store(2, 1));
  // Row 2 had two items of its own, so a count of 3 shows that row 3's whole line store replaced
  // it; its third item is 33 * 100 + 3 = 3303.
  ASSERT_EQ(fld_dint_count(screen_, row2_items), 3);
  EXPECT_EQ(fld_dint(screen_, row2_items, 3), 3303);
  // The store left behind must be empty, or a row added there later would start with row 3's
  // items.
  EXPECT_EQ(fld_dint_count(screen_, static_cast<int16_t>(ob_row::line_store(3, 1))), 0);
  EXPECT_EQ(fld_dint(screen_, ob_row::order, 1), 11);
}

TEST_F(OrdbatchRows, RemovingTheLastRowClearsTheKey) {
  add_row(1, 11, 1250, 2);
  b_.current_row = 1;
  // Filled with a value other than zero, so that the check below can tell a cleared key from one
  // never touched.
  for (uint8_t &k : b_.index_key) k = 0x41;

  EXPECT_EQ(ob_remove_row(&b_, screen_, 1), 0);

  EXPECT_EQ(b_.row_count, 0);
  EXPECT_EQ(b_.current_row, 0);
  EXPECT_EQ(b_.grand_total, 0);
  for (uint8_t k : b_.index_key) EXPECT_EQ(k, 0);
  EXPECT_EQ(fld_dint_count(screen_, ob_row::order), 0);
  EXPECT_EQ(fld_dint_count(screen_, static_cast<int16_t>(ob_row::line_store(1, 1))), 0);
}

TEST_F(OrdbatchRows, RemovingFromAnEmptyListLeavesItEmpty) {
  // With nothing to take out, neither counter may go below zero.
  EXPECT_EQ(ob_remove_row(&b_, screen_, 1), 0);
  EXPECT_EQ(b_.row_count, 0);
  EXPECT_EQ(b_.current_row, 0);
}

}  // namespace
