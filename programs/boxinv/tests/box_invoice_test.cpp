// The box build's invoice on a screen of the test's own: a new invoice and `clear` leave the
// cursor, the page and (for a new invoice) the filing requests where they were, `clear` ends
// the requests, and a stored invoice is refused for editing as the sales invoice refuses it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "billing.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"
#include "testsupport/screen_env.h"

namespace {

class BoxInvoice : public InvoiceCompany, public billing_test::label_fields {
 protected:
  void SetUp() override {
    InvoiceCompany::SetUp();
    ASSERT_NO_FATAL_FAILURE(attach_block(pws_.get(), &out_, "invoice.scr",
                                         billing_test::label_screen("BOXDESK", 9803), true));
    msg_log_clear();
  }
  void TearDown() override {
    pws_->parent_pws = nullptr;
    detach_block(pws_.get(), &out_);
    InvoiceCompany::TearDown();
  }

  // A screen on page 2 of 3 with the cursor on line 3 of "QO" and the stay bit set.
  void move_away() {
    pws_->page_count = 3;
    pws_->cur_page = 2;
    pws_->cur_prompt = prompt_of(si_QO);
    pws_->cur_line = 3;
    pws_->pws_flags1 |= pws1_stay;
  }
  void expect_not_moved() const {
    EXPECT_EQ(pws_->cur_page, 2);
    EXPECT_EQ(static_cast<int>(pws_->cur_prompt), prompt_of(si_QO));
    EXPECT_EQ(static_cast<int>(pws_->cur_line), 3);
    EXPECT_TRUE(pws_->pws_flags1 & pws1_stay);
  }

  scr_output out_{};
};

TEST_F(BoxInvoice, TheBuildIsTheBoxPackingOne) {
  const si_profile &p = si_current_profile();
  EXPECT_STREQ(p.library, "_boxinv");
  EXPECT_STREQ(p.program_name, "_BOXINV");
  EXPECT_STREQ(p.version, "12.3(C)");
  EXPECT_EQ(p.copy_count, 43);
  EXPECT_STREQ(p.labels[si_TEN], "TE");
  EXPECT_EQ(p.labels[si_LP], nullptr);
  EXPECT_EQ(p.labels[si_LD], nullptr);
  EXPECT_EQ(p.pos_line_limit, 200);
  for (int i = 0; i < p.copy_count; ++i) EXPECT_NE(p.copy_table[i].label, si_LD);
}

TEST_F(BoxInvoice, TheBuildsRefusalsTakeItsOwnFlags) {
  struct Case {
    uint32_t sales, box;
  };
  const Case cases[] = {{0x44, 4},      {0x1000044, 0x1000004}, {0x2000000, 0x2000000},
                        {0x800, 0x800}, {0x4044, 0x4044},       {0x4840, 0x4840}};
  for (const Case &c : cases) EXPECT_EQ(si_styled(c.sales), c.box) << std::hex << c.sales;
}

TEST_F(BoxInvoice, ARefusalOfAChangedHandlerTakesTheBuildsFlags) {
  pws_->cur_line = 1;
  fld_put(nullptr, static_cast<int16_t>(prompt_of(si_TO)), 1, "NO-SUCH");
  credit_invoice();
  const int32_t said = msg_log_find("Invoice not found");
  ASSERT_GE(said, 0);
  EXPECT_EQ(msg_log_flags(said), 4u);
}

TEST_F(BoxInvoice, ANewInvoiceKeepsTheCursorAndTheFilingRequests) {
  move_away();
  block_->savefile_321 = 1;
  block_->copy_req = 1;
  si_new_invoice(static_cast<uint16_t>(db_));
  expect_not_moved();
  EXPECT_EQ(block_->savefile_321, 1);
  EXPECT_EQ(block_->copy_req, 1);
  EXPECT_EQ(value(si_mode), "Add:");
}

TEST_F(BoxInvoice, ClearKeepsThePageAndEndsTheFilingRequests) {
  std::unique_ptr<PWS> parent(new PWS{});
  parent->launch_prompt = 5;
  pws_->parent_pws = parent.get();
  move_away();
  block_->savefile_321 = 1;
  block_->copy_req = 1;
  clear();
  expect_not_moved();
  EXPECT_EQ(block_->savefile_321, 0);
  EXPECT_EQ(block_->copy_req, 0);
  EXPECT_EQ(parent->launch_prompt, 0);
  EXPECT_EQ(value(si_mode), "Add:");
  pws_->parent_pws = nullptr;
}

TEST_F(BoxInvoice, AStoredInvoiceIsRefusedForEditingWithoutTheRight) {
  const test_filed_invoice f = file_test_invoice(db_, baker_invoice("1009"));
  ASSERT_NE(f.invoice, 0) << msg_log_text(0);
  block_->doc_dma = f.invoice;
  block_->edit_mode = 0;
  si_show_invoice(pws_.get(), static_cast<uint16_t>(db_));
  pws_->cur_prompt = prompt_of(si_PO);
  pws_->cur_line = 1;
  fld_put(nullptr, static_cast<int16_t>(prompt_of(si_PO)), 1, "TYPED");
  pws_->pmt_ctl.end_key = 13;
  pws_->pmt_ctl.exit_code = 13;
  did_it_change();
  EXPECT_GE(msg_log_find("You have insufficient privileges to edit this record."), 0);
  EXPECT_EQ(block_->edit_mode, 0);
  EXPECT_EQ(value(si_PO), "");
}

TEST_F(BoxInvoice, ATypedNumberShowsItsInvoiceAndEndsTheDriversBusyBit) {
  const test_filed_invoice f = file_test_invoice(db_, baker_invoice("1010"));
  ASSERT_NE(f.invoice, 0) << msg_log_text(0);
  pws_->pws_flags3 |= pws3_driven_busy;
  std::snprintf(pws_->input_buf, sizeof pws_->input_buf, "1010");
  invoice();
  EXPECT_EQ(block_->doc_dma, f.invoice);
  EXPECT_FALSE(pws_->pws_flags3 & pws3_driven_busy);
}

TEST_F(BoxInvoice, SavefileNeverAsksToMemorize) {
  pws_->pmt_ctl.end_key = 352;
  savefile();
  EXPECT_EQ(block_->memorize_req, 0);
}

}  // namespace
