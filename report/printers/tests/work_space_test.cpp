// The printers library's block in a work space: made once, and the printer it holds open
// released by release_printer_driver.
#include <string>

#include "input/outside.h"
#include "report/printers/printers.h"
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
}

TEST_F(printers_block, ReleaseClosesTheOpenPrinterOnce) {
  PWS *w = pws_preamble();
  block(w)->printer_handle = printer_open("Receipt");
  ASSERT_NE(block(w)->printer_handle, nullptr);
  EXPECT_STREQ(printer_name(block(w)->printer_handle), "Receipt");
  release_printer_driver();
  EXPECT_EQ(block(w)->printer_handle, nullptr);
  release_printer_driver();  // nothing open: nothing done
  w->lib_data[lib_slot::printers] = nullptr;
  release_printer_driver();  // no block at all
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
