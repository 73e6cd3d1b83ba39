// The printers library's frame: its ordinals as sysbase knows them, the version query, and the
// screen handlers that look a printer up (getprinter into the prompt, PrinterDirectory to the
// destination set-up through the report run time's calls).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "report/printers/backend.h"
#include "report/printers/printers.h"
#include "testsupport/pws_env.h"
#include "testsupport/script_guard.h"
#include "testsupport/temp_folder.h"

namespace {

TEST(printers_frame, TheOrdinalsAreRegisteredUnderTheLibrarysId) {
  struct Case {
    const char *name;
    uint16_t ordinal;
  };
  // One table for the whole library: a second table under the same id would hide the first.
  const Case cases[] = {{"ptr_select", 1},
                        {"check_port", 2},
                        {"ptr_setup", 3},
                        {"release_printer_driver", 4},
                        {"is_laser", 5},
                        {"getprinter", 12},
                        {"display_fonts", 13},
                        {"file_fonts", 14},
                        {"show_font", 15},
                        {"ptr_set_pagesize", 16},
                        {"set_printer_margins", 17},
                        {"version_info", 18},
                        {"set_landscape", 19},
                        {"reset_landscape", 20},
                        {"set_copies", 21},
                        {"is_landscape", 22},
                        {"papersize_listbox", 23},
                        {"set_printer_copies", 24},
                        {"ptr_enter", 25},
                        {"ptr_leave", 26},
                        {"ini_G_printers", 27},
                        {"pos_setup", 28},
                        {"PrinterDirectory", 29}};
  for (const Case &c : cases) {
    // No expected ordinal is 0, so a name that is not found fails on the value as well as on the
    // return code.
    uint16_t ordinal = 0;
    EXPECT_EQ(sb_export_ordinal(lib_printers, c.name, &ordinal), sb_ok) << c.name;
    EXPECT_EQ(ordinal, c.ordinal) << c.name;
  }
}

TEST(printers_frame, TheVersionQueryGivesTheGlobalBlockWithTheBuildCode) {
  global_block *g = globals_block();
  // Fills the whole array without a terminator, so the comparison with "NONE" also proves that the
  // query wrote the closing zero.
  std::memset(g->build_code, 'x', sizeof g->build_code);
  EXPECT_EQ(ptr_version_info(), g);
  EXPECT_STREQ(g->build_code, "NONE");
  // The index works out to (16340 - 16284) / 4 = 14.
  EXPECT_NE(g->instances[(16340 - 16284) / 4], nullptr) << "the entry ran when it loaded";
}

// rpt_setup is a plain function pointer without a context argument, so the text it is given is
// kept at file scope for the test to read.
std::string destination;
void note_destination(const char *text) {
  destination = text;
}

class printer_lookups : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    acc_set_station_folder(stations_.path());
    backend_.list_.resize(2);
    backend_.list_[0].name = "Counter printer";
    backend_.list_[0].device = "pos1";
    backend_.list_[0].description = "Front, counter";
    backend_.list_[1].name = "Plain";
    ptr_set_backend(&backend_);
    ptr_report_calls calls{};
    calls.rpt_setup = note_destination;
    ptr_set_report_calls(&calls);
    w_ = pws_preamble();
    w_->screen_data = rctmp();
    w_->cur_prompt = 4;
    w_->cur_line = 1;
  }
  // The backend is a member of this fixture, so the library must let go of the pointer before the
  // fixture is destroyed. The screen data is freed and cleared while the work space still exists,
  // before the base class takes it down.
  void TearDown() override {
    sb_free_module(w_->screen_data);
    w_->screen_data = nullptr;
    ptr_set_report_calls(nullptr);
    ptr_set_backend(nullptr);
    acc_set_station_folder(nullptr);
    pws_env::TearDown();
  }

  TempFolder stations_;
  ptr_fixture_backend backend_{{}};
  PWS *w_ = nullptr;
};

TEST_F(printer_lookups, GetprinterPutsThePickedPrinterIntoThePrompt) {
  ScriptGuard script;
  msg_script_answer("1");
  // Starts at a value other than 0, so the check below shows that getprinter itself cleared the
  // exit code.
  w_->pmt_ctl.exit_code = 14;
  EXPECT_EQ(getprinter(), 0xfffe);
  char value[300];
  // The prompt receives the description and the device joined by a comma and a blank; the size
  // passed leaves one byte for the terminator.
  str_copy(fld_text(nullptr, 4, 1), value, sizeof value - 1);
  EXPECT_STREQ(value, "Front, counter, pos1");
  EXPECT_EQ(w_->pmt_ctl.exit_code, 0);
  auto *ps = static_cast<printer_state *>(w_->lib_data[lib_slot::printers]);
  EXPECT_EQ(ps->pick_for_lookup, 0);
}

TEST_F(printer_lookups, PrinterDirectorySendsTheDescriptionOrTheDeviceToTheDestination) {
  struct Case {
    const char *row;
    const char *sent;
  };
  // Row 1 has the description "Front, counter", of which only the part before the comma is sent.
  // Row 2 has neither description nor device and sends its name. Answer 0 picks nothing and still
  // sends the bare "P;".
  const Case cases[] = {{"1", "P;Front"}, {"2", "P;Plain"}, {"0", "P;"}};
  for (const Case &c : cases) {
    ScriptGuard script;
    // Cleared for each row, so a call that sends nothing cannot pass on the text of the row
    // before.
    destination.clear();
    msg_script_answer(c.row);
    EXPECT_EQ(PrinterDirectory(), 0);
    EXPECT_EQ(destination, c.sent) << c.row;
  }
}

}  // namespace
