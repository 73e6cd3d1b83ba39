// The device steps of a selection on a fixture driver: the context made with the settings,
// the second try as a size of the user's own when the device does not fit, the offsets and
// margins read from the device, the final page measure, and a child's copy of the block that
// leaves its parent's context alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "common/rt/access.h"
#include "report/printers/backend.h"
#include "report/printers/device.h"
#include "report/printers/printers.h"
#include "testsupport/pws_env.h"
#include "testsupport/temp_folder.h"

namespace {

// A printer whose device is as big as the test says, at 600 dots per inch.
struct fixture_printer {
  // All zero until SetUp gives it its fields and orientation; tests reach the driver's settings
  // through this member.
  ptr_devmode mode{};                // what read_mode gives
  // 11 by 8.5 inches at 254 tenths of a millimetre each, the same Letter sheet that SetUp puts
  // into the block as 1100 by 850 hundredths.
  int32_t vert = 2794, horz = 2159;  // physical size, tenths of a millimetre
  int32_t dpi = 600;
  // 150 / 600 is 0.25 inch and 102 / 600 is 0.17 inch, which the tests expect back as offset_left
  // 25 and offset_top 17.
  int32_t offset_x = 150, offset_y = 102;  // device dots: 25 and 17 hundredths of an inch
  // The first refuses a context asked for with settings but grants one without; the second refuses
  // both, so a test can stop the selection at either attempt.
  bool refuse_with_mode = false, refuse_all = false;
  bool copies = false;            // the driver prints copies
  std::vector<ptr_devmode> made;  // the settings of each context made (zero: none given)
  int live = 0;                   // contexts not deleted
} fx;

// Its address stands for every context. As all contexts share it, a test cannot tell two apart by
// handle and counts them with fx.live and fx.made instead.
int dc_token;

int32_t read_mode(const char *, ptr_devmode *m) {
  *m = fx.mode;
  // The field bit is how the driver says it prints copies. It is added at each read, so a test can
  // turn fx.copies on after a context exists.
  if (fx.copies) m->fields |= ptr_dm_copies;
  return 1;
}
void check_mode(const char *, ptr_devmode *) {}
int32_t bins(const char *, ptr_bin *, int32_t) {
  return 0;
}
void *create_dc(const char *, const ptr_devmode *m) {
  if (fx.refuse_all || (m && fx.refuse_with_mode)) return nullptr;
  // A refused context returns before this and is not recorded, so fx.made counts the contexts
  // granted, not the attempts.
  fx.made.push_back(m ? *m : ptr_devmode{});
  ++fx.live;
  return &dc_token;
}
void delete_dc(void *) {
  --fx.live;
}
int32_t caps(void *, ptr_device_caps *c) {
  c->dpi_x = c->dpi_y = fx.dpi;
  c->horz_size = fx.horz;
  c->vert_size = fx.vert;
  c->offset_x = fx.offset_x;
  c->offset_y = fx.offset_y;
  return 1;
}
const ptr_driver fixture_driver{read_mode, check_mode, bins, create_dc, delete_dc, caps};

// The margins last handed back to the printer list, with the entry index they were meant for.
struct margins_seen {
  int16_t index, top, bottom, left, right;
} seen;
// Takes top, bottom, left, right, an order that differs from the top, left, bottom, right in which
// the tests set the block.
void store_margins(int16_t i, int16_t t, int16_t b, int16_t l, int16_t r) {
  seen = {i, t, b, l, r};
}

// Runs the device steps on the process's own printer block, with the fixture driver below and a
// list that takes nothing but margins. The driver's state is global, so SetUp starts it afresh for
// each test.
class device_steps : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    fx = fixture_printer{};
    fx.mode.fields = ptr_dm_orientation | ptr_dm_paper_code | ptr_dm_paper_length |
                     ptr_dm_paper_width | ptr_dm_default_source | ptr_dm_print_quality;
    fx.mode.orientation = 1;
    seen = {};
    ptr_set_driver(&fixture_driver);
    const ptr_list_access list{nullptr, nullptr, store_margins};
    ptr_set_list_access(&list);
    w = pws_preamble();
    ps = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
    ASSERT_NE(ps, nullptr);
    ps->want_dc = 1;
    // Equal to the default index of run(), so a plain run() selects the same printer again, while
    // run(3) is a change of printer.
    ps->selected_index = 2;
    ps->paper_length = 1100, ps->paper_width = 850;
    // A quarter inch on each side leaves 1050 by 800 hundredths of an inch to print on, the size
    // the fit and page measures below start from.
    ps->margin_top = ps->margin_left = ps->margin_bottom = ps->margin_right = 25;
    std::snprintf(ps->device_name, sizeof ps->device_name, "Office");
    ps->printer_handle = printer_open("Office");
  }
  void TearDown() override {
    // The context goes while the fixture driver is still installed, since delete_dc has to be the
    // one that takes it back.
    ptr_drop_device(w, ps);
    release_printer_driver();
    ptr_set_list_access(nullptr);
    ptr_set_driver(nullptr);
    pws_env::TearDown();
  }
  int32_t run(int16_t index = 2) {
    const ptr_choice choice{index, 0, nullptr, nullptr};
    return ptr_device_steps(w, ps, &choice);
  }

  PWS *w = nullptr;
  printer_state *ps = nullptr;
};

TEST_F(device_steps, AFittingDeviceIsMadeOnceWithTheDefinitionsPaper) {
  ASSERT_EQ(run(), 1);
  ASSERT_EQ(fx.made.size(), 1u);
  EXPECT_EQ(fx.made[0].paper_code, ptr_paper_letter);
  EXPECT_EQ(ps->paper_code, ptr_paper_letter);
  EXPECT_EQ(ps->device_misfit, 0);
  EXPECT_NE(ps->hdc_printer, nullptr);
  EXPECT_TRUE(ps->device_flags & ptr_dev_hires);
  EXPECT_EQ(ps->offset_top, 17);
  EXPECT_EQ(ps->offset_left, 25);
  // 1100 - 50 at 6 lines per inch, 850 - 50 at 10 characters per inch.
  EXPECT_EQ(ps->page_lines, 6300u);
  EXPECT_EQ(ps->page_columns, 8000u);
  EXPECT_EQ(fx.live, 1);
}

// The device may differ from the printable size by up to 200 tenths of a millimetre, 2 cm, on
// either side. One tenth more makes a second context with the user's own size, which is kept even
// though the device still does not fit.
TEST_F(device_steps, AMisfitIsTriedOnceMoreAsTheUsersOwnSizeAndThenAccepted) {
  struct Case {
    int32_t vert, horz;
    size_t contexts;
    int16_t code, misfit;
  };
  // The printable size is 2667 x 2032 tenths of a millimetre.
  const Case cases[] = {{2667 + 200, 2032 - 200, 1, ptr_paper_letter, 0},
                        {2667 + 201, 2032, 2, ptr_paper_own, 1},
                        {2667, 2032 + 201, 2, ptr_paper_own, 1}};
  // 1050 hundredths of an inch x 2.54 is 2667 and 800 x 2.54 is 2032. The first case is exactly
  // 200 off on both sides and still fits; the others are 201 over on one side.
  for (const Case &c : cases) {
    ptr_drop_device(w, ps);
    fx.made.clear();
    fx.vert = c.vert, fx.horz = c.horz;
    // The fit is judged on the paper less its margins, so each round starts from the same 25s
    // whatever the round before left in the block.
    ps->margin_top = ps->margin_left = ps->margin_bottom = ps->margin_right = 25;
    ps->page_columns = 0;
    ASSERT_EQ(run(), 1) << c.vert;
    ASSERT_EQ(fx.made.size(), c.contexts) << c.vert;
    EXPECT_EQ(fx.made.back().paper_code, c.code) << c.vert;
    EXPECT_EQ(ps->device_misfit, c.misfit) << c.vert;
    EXPECT_EQ(fx.live, 1) << "the first context is deleted before the second";
  }
}

TEST_F(device_steps, LandscapeSwapsTheDevicesSidesAndThePage) {
  ps->attributes = ptr_attr_landscape;
  // The device reports its sides already turned, 8 inches high and 10.5 wide. Compared unswapped,
  // 2032 against 2667 would be 635 off and cost a second context.
  fx.vert = 2032, fx.horz = 2667;
  ASSERT_EQ(run(), 1);
  ASSERT_EQ(fx.made.size(), 1u) << "the swapped device fits";
  EXPECT_EQ(fx.made[0].orientation, 2);
  EXPECT_TRUE(is_landscape());
  EXPECT_EQ(ps->page_lines, 4800u);     // (850 - 50) x 6
  EXPECT_EQ(ps->page_columns, 10500u);  // (1100 - 50) x 10
}

TEST_F(device_steps, MarginsSettleAgainstTheOffsetsAndGoBackToTheList) {
  // One margin for each rule: -1 becomes 0, 0 becomes the device's offset on that axis (left 25,
  // bottom 17), and 40, larger than the offset, stays.
  ps->margin_top = -1, ps->margin_left = 0, ps->margin_bottom = 0, ps->margin_right = 40;
  ASSERT_EQ(run(3), 1);
  EXPECT_EQ(ps->margin_top, 0);
  EXPECT_EQ(ps->margin_left, 25);
  EXPECT_EQ(ps->margin_bottom, 17);
  EXPECT_EQ(ps->margin_right, 40);
  EXPECT_EQ(seen.index, 3);
  EXPECT_EQ(seen.top, 0);
  EXPECT_EQ(seen.bottom, 17);
  EXPECT_EQ(seen.left, 25);
  EXPECT_EQ(seen.right, 40);
  EXPECT_EQ(ps->selected_index, 3);
  // The settled margins count, top 0 and bottom 17: 1083 x 6 is 6498.
  EXPECT_EQ(ps->page_lines, (1100u - 17) * 6) << "a new printer measures at 6 lines per inch";
}

// Three failures in turn: settings refused, which a context without settings makes good; every
// context refused; and a context granted but then given up because its resolution is 0.
TEST_F(device_steps, FailuresLeaveNoContext) {
  fx.refuse_with_mode = true;
  EXPECT_EQ(run(), 1) << "made without settings";
  EXPECT_EQ(fx.made.size(), 1u);
  // No settings took effect, so no paper code is claimed.
  EXPECT_EQ(ps->paper_code, 0);
  fx.refuse_all = true;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(ps->hdc_printer, nullptr);
  fx.refuse_all = fx.refuse_with_mode = false;
  fx.dpi = 0;
  EXPECT_EQ(run(), 0) << "a device that tells no resolution";
  EXPECT_EQ(ps->hdc_printer, nullptr);
  // The context granted for the zero resolution was deleted again, and so was the one left from
  // the first run.
  EXPECT_EQ(fx.live, 0);
}

TEST_F(device_steps, WithoutWantingAContextOnlyThePageIsMeasured) {
  ps->want_dc = 0;
  // A zero here would make every page 0 lines long; the measure puts in 6 even when no device is
  // opened.
  ps->lines_per_inch = 0;
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(fx.made.empty());
  EXPECT_EQ(ps->lines_per_inch, 6);
  EXPECT_EQ(ps->page_lines, 6300u);
}

TEST_F(device_steps, AChildsCopyOfTheBlockLeavesItsParentsContextAlone) {
  ASSERT_EQ(run(), 1);
  // The copy carries the same context handle, so two blocks now name one context.
  printer_state copy = *ps;                     // what a child work space's block starts as
  PWS *child = reinterpret_cast<PWS *>(&copy);  // any other work space
  // The handle is cleared in the copy but the context is not deleted, because it belongs to the
  // work space that made it; the parent's own drop below deletes it.
  ptr_drop_device(child, &copy);
  EXPECT_EQ(copy.hdc_printer, nullptr);
  EXPECT_EQ(fx.live, 1) << "the parent's context is still there";
  ptr_drop_device(w, ps);
  EXPECT_EQ(fx.live, 0);
}

// The calls a running report makes on the selected printer.
struct report_calls {
  int setup = 0, pagesize = 0;
  uint32_t lines = 0, columns = 0;
} calls;
int32_t setup_printer(int32_t) {
  ++calls.setup;
  // A value easily recognised when set_landscape passes it on as its own result.
  return 7;
}
void set_pagesize(uint32_t l, uint32_t c) {
  ++calls.pagesize;
  calls.lines = l, calls.columns = c;
}

// Gives Letter for any entry, in hundredths of an inch.
int32_t entry_paper(int16_t, int32_t *length, int32_t *width) {
  *length = 1100, *width = 850;
  return 1;
}
int16_t current_entry() {
  return 2;
}

// Adds the report's side to the device fixture: calls counts what the exported functions ask of a
// running report.
class device_exports : public device_steps {
 protected:
  void SetUp() override {
    device_steps::SetUp();
    calls = {};
    ptr_report_calls e{};
    e.set_pagesize = set_pagesize;
    e.setup_printer = setup_printer;
    ptr_set_report_calls(&e);
  }
  void TearDown() override {
    ptr_set_report_calls(nullptr);
    device_steps::TearDown();
  }
};

TEST_F(device_exports, MarginsCopiesAndTheQuestionsAboutTheDevice) {
  ps->offset_top = 17, ps->offset_left = 25;
  // The margins are given from the edge of the printable area, so the offsets are added: 10 + 17
  // and 20 + 25.
  set_printer_margins(10, 20);
  EXPECT_EQ(ps->margin_top, 27);
  EXPECT_EQ(ps->margin_left, 45);
  set_copies(4);
  EXPECT_EQ(ps->copies_wanted, 4);
  ps->device_flags = 0;
  EXPECT_EQ(is_laser(), 0);
  EXPECT_EQ(is_landscape(), 0);
  ps->device_flags = ptr_dev_hires | ptr_dev_landscape;
  // The answer is 1 or 0, not the flag's own bit.
  EXPECT_EQ(is_laser(), 1);
  EXPECT_EQ(is_landscape(), 1);
}

TEST_F(device_exports, PageSizeTakesTheEntrysPaperAndScalesTheGivenSizes) {
  struct Case {
    int32_t length, width;
    uint16_t paper_length, paper_width;
  };
  // Large sizes are divided by 100: 50000 by 900000 becomes 500 by 9000 hundredths of an inch.
  const Case cases[] = {{66, 80, 1100, 850},         // lines and columns: the entry's paper
                        {50000, 900000, 500, 9000},  // sizes x 100
                        {299, 299, 1100, 850},       // x 100 is 29900: not above the limits
                        {301, 8000, 1100, 850}};
  const ptr_list_access list{current_entry, entry_paper, store_margins};
  ptr_set_list_access(&list);
  for (const Case &c : cases) {
    // Values no case expects, so that a size or line count left unwritten shows up.
    ps->paper_length = ps->paper_width = 1;
    ps->setup_page_lines = 99;
    EXPECT_EQ(ptr_set_pagesize(c.length, c.width), 0xfffe);
    EXPECT_EQ(ps->paper_length, c.paper_length) << c.length;
    EXPECT_EQ(ps->paper_width, c.paper_width) << c.width;
    EXPECT_EQ(ps->setup_page_lines, 0u);
  }
  ptr_set_list_access(nullptr);
  ps->paper_length = 1;
  // The same sizes that were scaled above, so it is the absent list that stops the change.
  ptr_set_pagesize(50000, 900000);
  EXPECT_EQ(ps->paper_length, 1) << "no list: nothing changes";
}

TEST_F(device_exports, LandscapeSelectsTheCurrentPrinterAgainAndPutsItBack) {
  EXPECT_EQ(reset_landscape(), 0xfffe);
  EXPECT_EQ(calls.setup, 0) << "no device yet: nothing to put back";
  // The report's printer, chosen as the destination set-up chooses it.
  TempFolder stations;
  acc_set_station_folder(stations.path());
  ptr_backend_printer office;
  office.name = "Office";
  ptr_fixture_backend backend({office});
  ptr_set_backend(&backend);
  char text[260] = "";
  ASSERT_EQ(ptr_select(text, 8, 0, 0), 1);
  ASSERT_FALSE(fx.made.empty());
  EXPECT_EQ(fx.made.back().orientation, 1);
  // Kept to show that going back to portrait restores the measure exactly.
  const uint32_t portrait_lines = ps->page_lines;

  fx.made.clear();
  EXPECT_EQ(set_landscape(), 7) << "the report's printer set-up decides";
  EXPECT_EQ(ps->force_landscape, 1);
  ASSERT_EQ(fx.made.size(), 1u) << "the current printer's context made again";
  EXPECT_EQ(fx.made.back().orientation, 2);
  EXPECT_TRUE(is_landscape());
  EXPECT_LT(ps->page_lines, portrait_lines) << "the paper's width is the page's height now";
  EXPECT_EQ(calls.setup, 1);
  EXPECT_EQ(calls.pagesize, 1);
  // The report is told the size after the new context is measured, not the portrait one.
  EXPECT_EQ(calls.lines, ps->page_lines);
  EXPECT_EQ(fx.live, 1) << "the portrait context is gone";

  reset_landscape();
  EXPECT_EQ(ps->force_landscape, 0);
  EXPECT_EQ(fx.made.back().orientation, 1);
  EXPECT_FALSE(is_landscape());
  EXPECT_EQ(ps->page_lines, portrait_lines);
  EXPECT_EQ(calls.setup, 2);
  ptr_drop_device(w, ps);
  // The backend and the folder are locals of this test and are gone before TearDown runs, so both
  // are detached here.
  ptr_set_backend(nullptr);
  acc_set_station_folder(nullptr);
}

TEST_F(device_exports, CopiesGoIntoTheDeviceOnlyWhenItsDriverPrintsThem) {
  ASSERT_EQ(run(), 1);
  // The 1 leaves the copies to the report, and the context from run() is not made again.
  EXPECT_EQ(set_printer_copies(3), 1) << "this driver prints no copies";
  EXPECT_EQ(fx.made.size(), 1u);
  fx.copies = true;
  ps->copies_wanted = 3;
  EXPECT_EQ(set_printer_copies(3), 0);
  // Copies are part of the settings a context is made with, so the change needs a new context in
  // place of the old one.
  ASSERT_EQ(fx.made.size(), 2u);
  EXPECT_EQ(fx.made.back().copies, 3);
  EXPECT_EQ(fx.made.back().paper_code, ptr_paper_letter) << "the rest of the settings kept";
  EXPECT_EQ(ps->copies_wanted, 1) << "the driver prints them, the report once";
  EXPECT_EQ(fx.live, 1);
}

}  // namespace
