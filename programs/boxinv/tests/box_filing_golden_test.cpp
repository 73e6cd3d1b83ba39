// The records the box build's filing writes, kept as a golden file: a box invoice made from a
// sales order (roses from two cost layers, a packing line costed by its letters, the line names
// the box build keeps) filed, then changed and filed again. After each step the invoice, the
// journal entries the test made, the item and the order are compared byte for byte (addresses
// named) with programs/common/tests/golden/box_invoice.txt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "programs/common/order_record.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "si_prompt.h"
#include "testsupport/company_db.h"
#include "testsupport/invoice_golden.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/item_company.h"

namespace {

using billing_test::text_at;

constexpr uint32_t right_add = 0x2, right_edit = 0x4, right_change = 0x40;

class BoxInvoiceGolden : public billing_test::invoice_golden_test {
 protected:
  BoxInvoiceGolden() : invoice_golden_test(billing_test::box_build) {}
  static void SetUpTestSuite() { make_suite_company("boxinv_golden_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    invoice_screen_test::SetUp();
    if (HasFatalFailure()) return;
    globals_block()->work_date = str_date_from_ymd(2026, 12, 3);
    ASSERT_EQ(get_define_tables(db_), up_ok);
    ASSERT_EQ(ord_define_table(db_), up_ok);
    billing_test::grant_invoice_rights(billing_test::clerk, right_add | right_edit | right_change);
    ASSERT_NO_FATAL_FAILURE(
        file_company("Box", '4', {"BOXGOLD", "Box Gold", tn_customer}, {"BOXG1", "Roses"}));
    ASSERT_TRUE(add_test_stock(db_, item_, 20000, 0, 0, 0, "40000"));
    ASSERT_TRUE(add_test_stock(db_, item_, 50000, 0, 0, 0, "50000"));
    order_ = file_test_order("B-700", customer_,
                             {{.item = item_, .open = "5", .description = "Roses"},
                              {.open = "1", .description = "Packing"}});
    ASSERT_NE(order_, 0);
    ASSERT_NO_FATAL_FAILURE(open_screen());
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    ASSERT_EQ(up_store_set(nullptr, "PIM", ""), up_ok);
    take_messages();
    start_dump("BOXGOLD");
  }

  void lines(const char *shipped, const char *amount, const char *tax, const char *total) {
    const text_at texts[] = {
        {"DS", 1, "Roses"}, {"QO", 1, "5"},   {"QS", 1, shipped}, {"UP", 1, "1235"},
        {"AM", 1, amount},  {"TX", 1, "Y"},   {"UC", 1, "55000"}, {"DS", 2, "Packing"},
        {"QO", 2, "1"},     {"QS", 2, "1"},   {"UC", 2, "30000"}, {"KT", 2, "3"},
        {"TX", 2, "N"},     {"AM", 2, "150"}, {"TA", 1, tax},     {"TT", 1, total},
    };
    put_texts(texts);
  }

  int64_t order_ = 0;
};

TEST_F(BoxInvoiceGolden, AFiledAndRefiledBoxInvoiceWritesTheKeptRecords) {
  new_invoice();
  const text_at head[] = {{"SI", 1, "X-1"},  {"NM", 1, "BOXGOLD"}, {"DT", 1, "12032026"},
                          {"PO", 1, "PO-9"}, {"IN", 1, "BOXG1"},   {"SO", 1, "B-700"}};
  put_texts(head);
  s_.put_link(w_, "NM", customer_);
  s_.put_link(w_, "IN", item_);
  s_.put_link(w_, "SO", order_);
  lines("3", "3705", "306", "4161");
  put_accounts();
  put_line_accounts(2);
  const int64_t names[3] = {customer_, item_, accounts_.at("4994")};
  as_screen([&] {
    for (int k = 0; k < 3; ++k) si_prompt_put_link(static_cast<uint16_t>(46 + k), 1, names[k]);
  });
  b_->cur_tax_rate = 0.0825;
  b_->entered = 1;
  // After each step: the invoice, the entries made since the test began, the item, the order.
  const int64_t dma =
      file_and_dump("X-1", "filed", {{"item BOXG1", item_}, {"order B-700", order_}});
  ASSERT_NE(dma, 0);

  show(dma, true);
  lines("2", "2470", "204", "2824");
  ASSERT_EQ(file_and_dump("X-1", "changed and filed again"), dma);
  take_messages();

  EXPECT_TRUE(g_->matches("box_invoice.txt"));
  EXPECT_TRUE(sound());
}

}  // namespace
