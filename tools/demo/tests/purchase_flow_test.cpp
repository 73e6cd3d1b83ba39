// The purchasing of the demo company from its menu: a purchase order for a vendor's item typed
// and filed on the demo's own accounts, terms and next numbers, received on the receiving
// screen as the vendor's invoice, and that invoice shown on the purchase invoice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/demo/tests/demo_env.h"

namespace {

constexpr uint16_t key_f3 = 313, key_f10 = 320;
constexpr char prefix[] = "demo_purchase_";

class PurchaseFlow : public demo_env::menu_session_test<prefix> {};

TEST_F(PurchaseFlow, APurchaseOrderForAVendorsItemIsFiledUnderTheNextNumber) {
  PWS *po = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "PO");
  ASSERT_NE(po, nullptr);
  ASSERT_NO_FATAL_FAILURE(keys(po, "PIONEER\t"));
  // The vendor's terms, the payable account of System Defaults and the next number.
  EXPECT_EQ(value(po, "PO"), "3001");
  EXPECT_EQ(value(po, "TR"), "NET30");
  EXPECT_EQ(value(po, "TA"), "2000");
  ASSERT_NO_FATAL_FAILURE(keys(po, "\t\t\t\t\t\t\t\t\t\t\t\t\t\t4\t\tBOLT-10\r"));
  EXPECT_EQ(value(po, "GT"), "3280");
  ASSERT_NO_FATAL_FAILURE(key(po, key_f10));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(po, "PO"), "3002") << "the next order comes up once 3001 is filed";
  ASSERT_NO_FATAL_FAILURE(key(po, key_f3));
  EXPECT_EQ(value(po, "PO"), "3001");
  EXPECT_EQ(value(po, "NM"), "PIONEER");
  EXPECT_EQ(value(po, "IN"), "BOLT-10");
  EXPECT_EQ(value(po, "QO"), "4");
  EXPECT_EQ(value(po, "GT"), "3280");
  leave(po);

  // Receiving (the menu's line 23, five lines above the purchase order's, where the menu stays):
  // the order pulled in by its number, then filed as the vendor's invoice.
  PWS *rc = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "RECEIVER");
  ASSERT_NE(rc, nullptr);
  ASSERT_NO_FATAL_FAILURE(keys(rc, "\tPIONEER\t\t3001\r"));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(rc, "PI"), "8001");
  EXPECT_EQ(value(rc, "PO"), "3001");
  EXPECT_EQ(value(rc, "IN"), "BOLT-10");
  EXPECT_EQ(value(rc, "QO"), "4");
  ASSERT_NO_FATAL_FAILURE(key(rc, key_f10));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(rc, "PI"), "8002") << "the next invoice comes up once 8001 is filed";
  leave(rc);

  // The purchase invoice, a line down: F3 steps back to the invoice receiving filed.
  PWS *pi = open_from_menu("\t\r", "PI");
  ASSERT_NE(pi, nullptr);
  ASSERT_NO_FATAL_FAILURE(key(pi, key_f3));
  EXPECT_EQ(value(pi, "PI"), "8001");
  EXPECT_EQ(value(pi, "NM"), "PIONEER");
  EXPECT_EQ(value(pi, "PO"), "3001");
  EXPECT_EQ(value(pi, "IN"), "BOLT-10");
  EXPECT_EQ(value(pi, "QR"), "4");
  EXPECT_EQ(value(pi, "TN"), "2000");
  EXPECT_EQ(said(), std::vector<std::string>{});
  leave(pi);
}

}  // namespace
