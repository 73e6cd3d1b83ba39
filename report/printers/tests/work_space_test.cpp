// The printers library's block in a work space: made once, the printer it holds open and its
// device context released by release_printer_driver, and the screen library's entries.
#include <string>

#include "common/global_block.h"
#include "input/upper.h"
#include "report/printers/backend.h"
#include "report/printers/device.h"
#include "report/printers/printers.h"
#include "screen/upper.h"
#include "testsupport/pws_env.h"

namespace {

class printers_block : public pws_env {
 protected:
  static printer_state *block(PWS *w) {
    return static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
  }
};

TEST_F(printers_block, IsMadeOnceAndKeptWhenThere) {
  PWS *w = pws_preamble();
  printer_state *b = block(w);
  ASSERT_NE(b, nullptr) << "CreatePWS makes it";
  EXPECT_EQ(b->font_width, 0);
  EXPECT_EQ(b->font_weight, 0);
  b->font_weight = 4;
  ini_G_printers();
  EXPECT_EQ(block(w), b);
  EXPECT_EQ(b->font_weight, 4) << "an existing block is left alone";
  w->lib_data[lib_slot::printers] = nullptr;
  ini_G_printers();
  ASSERT_NE(block(w), nullptr);
  EXPECT_EQ(block(w)->printer_handle, nullptr);
  EXPECT_EQ(block(w)->pole_port, -1) << "no pole display, not the standard input";
  EXPECT_EQ(block(w)->page_record, nullptr);
  globals_block()->printers_scratch = 1;
  w->lib_data[lib_slot::printers] = nullptr;
  ini_G_printers();
  globals_block()->printers_scratch = 0;
  ASSERT_NE(block(w), nullptr);
  EXPECT_NE(block(w)->page_record, nullptr) << "the global word asks for the scratch record";
}

int deleted = 0;
void count_delete(void *) {
  ++deleted;
}

TEST_F(printers_block, ReleaseClosesTheOpenPrinterOnce) {
  PWS *w = pws_preamble();
  // A device context made on the printer goes with it, deleted by the driver that made it.
  ptr_driver maker{};
  maker.delete_dc = count_delete;
  int dc = 0;
  block(w)->hdc_printer = &dc;
  block(w)->hdc_owner = w;
  block(w)->hdc_driver = &maker;
  block(w)->printer_handle = printer_open("Receipt");
  ASSERT_NE(block(w)->printer_handle, nullptr);
  EXPECT_STREQ(printer_name(block(w)->printer_handle), "Receipt");
  release_printer_driver();
  EXPECT_EQ(block(w)->printer_handle, nullptr);
  EXPECT_EQ(block(w)->hdc_printer, nullptr);
  EXPECT_EQ(deleted, 1);
  release_printer_driver();  // nothing open: nothing done
  EXPECT_EQ(deleted, 1);
  w->lib_data[lib_slot::printers] = nullptr;
  release_printer_driver();  // no block at all
}

// A work space that ends while its block holds a printer open (a report printed and the screen
// left without release_printer_driver) lets the printer and its context go with it; a child's
// copy of the block names its parent's context, which stays the parent's.
TEST_F(printers_block, AWorkSpaceThatEndsLetsItsPrinterAndContextGo) {
  ptr_driver maker{};
  maker.delete_dc = count_delete;
  int dc = 0;
  deleted = 0;
  const int32_t open_before = printer_open_count();
  PWS *parent = nullptr;
  PWS *child = nullptr;
  on_thread([&] {
    parent = pws_preamble();
    block(parent)->hdc_printer = &dc;
    block(parent)->hdc_owner = parent;
    block(parent)->hdc_driver = &maker;
    block(parent)->printer_handle = printer_open("Laser");
    child = CreatePWS(parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(block(child)->printer_handle, nullptr) << "the copy starts without the printer";
    EXPECT_EQ(block(child)->hdc_printer, &dc);
  });
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(printer_open_count(), open_before + 1);
  on_thread([&] { ASSERT_NE(DestroyPWS(child, nullptr), 0); });
  EXPECT_EQ(deleted, 0) << "the child's end leaves its parent's context alone";
  EXPECT_EQ(printer_open_count(), open_before + 1);
  EXPECT_EQ(block(parent)->hdc_printer, &dc);
  on_thread([&] { ASSERT_NE(DestroyPWS(parent, nullptr), 0); });
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(printer_open_count(), open_before) << "the parent's end closes its printer";
}

TEST_F(printers_block, TheScreenLibrarysEntriesAreTheLibrarys) {
  const scr_printer_entries &e = scr_printers();
  EXPECT_EQ(e.ptr_select, ptr_select);
  EXPECT_EQ(e.release_printer_driver, release_printer_driver);
  // The report's destination puts a landscape switch back through it.
  ptr_fixture_backend none({});
  ptr_set_backend(&none);
  PWS *w = pws_preamble();
  ptr_driver maker{};
  maker.delete_dc = count_delete;
  int dc = 0;
  block(w)->hdc_printer = &dc;
  block(w)->hdc_owner = w;
  block(w)->hdc_driver = &maker;
  block(w)->force_landscape = 1;
  e.reset_landscape();
  EXPECT_EQ(block(w)->force_landscape, 0);
  ptr_set_backend(nullptr);
}

TEST(printer_conn, OpenRefusesAnEmptyNameAndKeepsLongNamesInBounds) {
  EXPECT_EQ(printer_open(""), nullptr);
  EXPECT_EQ(printer_open(nullptr), nullptr);
  std::string long_name(500, 'P');
  printer_conn *p = printer_open(long_name.c_str());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(printer_name(p)), long_name.substr(0, 199));
  printer_close(p);
  EXPECT_STREQ(printer_name(nullptr), "");
}

}  // namespace

namespace {

class printer_setup : public settings_env {};

TEST_F(printer_setup, TheKeyWaitsRequestReachesItAndOnlyARightOpensTheScreen) {
  EXPECT_EQ(inp_outside_now().ptr_setup, ptr_setup) << "filled when the library loads";
  PWS *w = pws_preamble();
  w->pmt_ctl.end_key = 313;
  up_sign_on("ALICE");
  EXPECT_EQ(ptr_setup(), 0) << "no right: nothing opens";
  ASSERT_EQ(up_store_set_right("ALICE", 0x1000005f, 31, 32), up_ok);
  EXPECT_EQ(ptr_setup(), 1);
  EXPECT_EQ(w->pmt_ctl.end_key, 313) << "the last key is kept across the screen";
}

}  // namespace
