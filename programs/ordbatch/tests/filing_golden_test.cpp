// The records an order-processing run writes, kept as a golden file: two orders of one customer
// invoiced in one run, the first in full (roses from two cost layers and a line without item),
// the second partly (one of its three pots); the invoices, their journal entries, the items and
// the orders compared byte for byte (addresses named) with
// programs/common/tests/golden/order_processing.txt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoicing_session.h"
#include "testsupport/golden_records.h"

namespace {

using ordbatch_test::OrdbatchInvoicing;

class OrderProcessingGolden : public OrdbatchInvoicing {};

TEST_F(OrderProcessingGolden, ARunOfAFullAndAPartOrderWritesTheKeptRecords) {
  const int64_t baker = customer("BAKER", "8.25");
  const int64_t roses = item("R100", "20000", 2, "40000", "6");
  ASSERT_TRUE(add_test_stock(db_, roses, 50000, 0, 0, 0, "50000"));
  const int64_t pots = item("P200", "35000", 10, "12500", "3");
  const int64_t full =
      file({"FULL", baker, {{roses, "3", "20000", "Y"}, {0, "1", "15000", "N", "Delivery"}}});
  const int64_t part = file({"PART", baker, {{pots, "3", "35000", "Y"}}});
  const std::vector<int64_t> invoices_before = table_records(db_, inv_table_name);
  const std::vector<int64_t> entries_before = table_records(db_, trn_table_name);

  // The second row invoices one of its three.
  ASSERT_NE(filed_run(2, "9001", {{2, "1"}}), nullptr);
  ASSERT_EQ(invoice_numbers().size(), invoices_before.size() + 2) << msg_log_text(0);
  msg_log_clear();

  golden_records g(db_);
  g.name_each("account", chart_);
  g.name(baker, "customer BAKER");
  g.keep(
      {{"invoice of FULL", invoice_of_order(full)}, {"invoice of PART", invoice_of_order(part)}});
  g.keep_since(trn_table_name, entries_before, "entry");
  g.keep({{"item R100", roses}, {"item P200", pots}, {"order FULL", full}, {"order PART", part}});
  g.dump();
  EXPECT_TRUE(g.matches("order_processing.txt"));
  EXPECT_TRUE(store_integrity_sound(db_));
}

}  // namespace
