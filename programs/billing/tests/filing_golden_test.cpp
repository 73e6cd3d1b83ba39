// The records a sales invoice's filing writes, kept as golden files: an invoice of several lines
// (an item from two cost layers, a serial item, a kit-costed line, a line without item) made from
// a sales order, filed, changed and filed again, then voided. After each step the invoice, every
// journal entry the test made, the items, the serial record and the order are compared byte for
// byte (addresses named) with programs/common/tests/golden/sales_invoice.txt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "post_invoice.h"
#include "programs/common/order_record.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "testsupport/company_db.h"
#include "testsupport/invoice_company.h"
#include "testsupport/invoice_golden.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/item_company.h"

namespace {

using billing_test::clerk;
using billing_test::text_at;

constexpr uint32_t right_add = 0x2, right_edit = 0x4, right_void = 0x8, right_change = 0x40;
constexpr char void_question[] = "V = Void, D = Delete, Q = Quit";

class SalesInvoiceGolden : public billing_test::invoice_golden_test {
 protected:
  SalesInvoiceGolden() : invoice_golden_test(billing_test::sales_build) {}
  static void SetUpTestSuite() { make_suite_company("billing_golden_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    invoice_screen_test::SetUp();
    globals_block()->work_date = str_date_from_ymd(2026, 12, 3);
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    ASSERT_EQ(get_define_tables(db_), up_ok);
    ASSERT_EQ(ord_define_table(db_), up_ok);
    ASSERT_NO_FATAL_FAILURE(
        file_company("Gold", '5', {"GOLDCO", "Gold Company", tn_customer}, {"GOLD1", "Roses"}));
    mower_ = item("GOLD2", "Mower");
    serial_ = aux("MW-0481", get_aux_serial, mower_, 10000);
    // Two cost layers: two roses at 4.00, five at 5.00; the mower at 200.00.
    ASSERT_TRUE(add_test_stock(db_, item_, 20000, 0, 0, 0, "40000"));
    ASSERT_TRUE(add_test_stock(db_, item_, 50000, 0, 0, 0, "50000"));
    ASSERT_TRUE(add_test_stock(db_, mower_, 10000, serial_, 0, 0, "2000000"));
    // The order the invoice ships from: four roses and the mower open.
    order_ =
        file_test_order("G-500", customer_,
                        {{.item = item_, .open = "4", .description = "Roses"},
                         {.item = mower_, .serial = serial_, .open = "1", .description = "Mower"}});
    billing_test::grant_invoice_rights(clerk, right_add | right_edit | right_void | right_change);
    ASSERT_NO_FATAL_FAILURE(open_screen());
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    take_messages();
    start_dump("GOLDCO");
  }

  void TearDown() override {
    msg_script_clear();
    invoice_screen_test::TearDown();
  }

  // The invoice's lines as typed; roses_shipped of the four ordered roses ship.
  void enter_lines(const char *roses_shipped, const char *roses_amount, const char *tax,
                   const char *total) {
    const text_at texts[] = {
        {"DS", 1, "Roses"},       {"QO", 1, "4"},          {"QS", 1, roses_shipped},
        {"UP", 1, "100000"},      {"AM", 1, roses_amount}, {"TX", 1, "Y"},
        {"UC", 1, "40000"},       {"IN", 2, "GOLD2"},      {"DS", 2, "Mower"},
        {"QO", 2, "1"},           {"QS", 2, "1"},          {"UP", 2, "3500000"},
        {"AM", 2, "35000"},       {"TX", 2, "Y"},          {"UC", 2, "2000000"},
        {"DS", 3, "Starter kit"}, {"QO", 3, "1"},          {"QS", 3, "1"},
        {"UP", 3, "250000"},      {"AM", 3, "2500"},       {"TX", 3, "N"},
        {"UC", 3, "120000"},      {"KT", 3, "3"},          {"DS", 4, "Delivery"},
        {"AM", 4, "500"},         {"TX", 4, "N"},          {"TA", 1, tax},
        {"TT", 1, total},
    };
    put_texts(texts);
  }

  void enter_invoice() {
    new_invoice();
    const text_at texts[] = {{"SI", 1, "G-100"}, {"NM", 1, "GOLDCO"}, {"DT", 1, "12032026"},
                             {"PO", 1, "PO-55"}, {"IN", 1, "GOLD1"},  {"SO", 1, "G-500"}};
    put_texts(texts);
    s_.put_link(w_, "NM", customer_);
    s_.put_link(w_, "SO", order_);
    s_.put_link(w_, "IN", item_, 1);
    s_.put_link(w_, "IN", mower_, 2);
    link("IN", 2, serial_, 1);
    enter_lines("3", "3000", "3135", "44135");
    for (uint16_t n = 1; n <= 4; ++n) put_line_accounts(n);
    put_accounts();
    b_->cur_tax_rate = 0.0825;
    b_->entered = 1;
  }

  int64_t mower_ = 0, serial_ = 0, order_ = 0;
};

TEST_F(SalesInvoiceGolden, FiledRefiledAndVoidedInvoiceWritesTheKeptRecords) {
  enter_invoice();
  // After each step: the invoice, each entry made since the test began, the stock and the order.
  const int64_t dma = file_and_dump("G-100", "filed",
                                    {{"item GOLD1", item_},
                                     {"item GOLD2", mower_},
                                     {"serial MW-0481", serial_},
                                     {"order G-500", order_}});
  ASSERT_NE(dma, 0);

  // One rose fewer ships: the invoice is reversed and filed again.
  show(dma, true);
  enter_lines("2", "2000", "3053", "43053");
  ASSERT_EQ(file_and_dump("G-100", "changed and filed again"), dma);

  show(dma);
  press_delete(void_question, "V");
  g_->dump("voided");
  take_messages();

  EXPECT_TRUE(g_->matches("sales_invoice.txt"));
  EXPECT_TRUE(sound());
}

}  // namespace
