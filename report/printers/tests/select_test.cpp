// Printer selection on a fixture back-end: the choice of every mode (default, printer type,
// name, the last resort), the remote-desktop suffixes, the pick list, nested selections, the
// sort of the list, and a selection waiting for its pick list while another work space selects.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "common/rt/access.h"
#include "common/rt/database.h"
#include "platform/print/print_job.h"
#include "report/printers/backend.h"
#include "report/printers/printer_list.h"
#include "report/printers/printers.h"
#include "testsupport/pws_env.h"
#include "testsupport/script_guard.h"
#include "testsupport/temp_folder.h"

namespace {

// Drives ptr_select through its modes on a back-end of four made-up printers and checks the
// printer chosen, the text written back and the state of the workspace's block. The list and its
// current printer belong to the process, while the last selection, the busy mark and the loaded
// printer belong to the workspace's block, so tests set both before selecting. Printer numbers
// count from 1 in the sorted list, and 0 means none. A changed fixture list takes effect once
// ptr_set_backend is called again.
const std::string long_device = "plain-queue-on-a-print-server-far-away-from-here";

// Four printers; sorted by name they are 1 A, 2 B, 3 C, 4 D.
std::vector<ptr_backend_printer> fixture_printers() {
  // Listing order differs from sorted order on purpose: v[2] becomes 1, v[1] 2, v[3] 3 and v[0] 4.
  // D and C have no description, so a selection of either writes back the device alone, without a
  // comma.
  std::vector<ptr_backend_printer> v(4);
  v[0].name = "D Plain";  // listed first, sorted last
  v[0].device = long_device;
  v[1].name = "B Receipt";
  v[1].device = "pos1";
  v[1].description = "Front counter";
  v[1].attributes = 0x10000;  // type 3
  v[2].name = "A Office";
  v[2].device = "laser1";
  v[2].description = "Office";
  v[2].attributes = 0x8000;  // type 2
  v[3].name = "C Label IN SESSION 4";
  v[3].device = "label";
  return v;
}

// Gives each test the fixture's printers and an empty station folder, so no station default or
// hidden printer takes part unless a test adds it.
class selection : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    acc_set_station_folder(stations_.path());  // no station settings
    ptr_set_backend(&backend_);
  }
  void TearDown() override {
    // The screen lets the printer go when it ends; these tests run no screen.
    release_printer_driver();
    // Comes after the driver's release, which still has the back-end in force, and before backend_
    // is destroyed with the fixture, so the library keeps no pointer to it.
    ptr_set_backend(nullptr);
    acc_set_station_folder(nullptr);
    pws_env::TearDown();
  }

  // The slot is an untyped pointer and callers use the result at once, so the workspace must
  // already have its printers block.
  static printer_state *block(PWS *w) {
    return static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
  }
  static int current() {
    ptr_list_guard g;
    return ptr_list_now().cur_printer;
  }
  // Indices are those of the sorted list.
  static void set_current(int index) {
    // Sorting moves the current number along with its entry, so the list is sorted before the
    // number is set. Set to 3 on the unsorted list, it would mean A Office, and a later sort would
    // turn it into 1.
    ptr_list_guard g;
    if (!ptr_list_now().sorted) ptr_list_sort();
    ptr_list_now().cur_printer = uint16_t(index);
  }
  // A fresh list from the fixture's printers, the print system's default named so.
  void use(const std::string &system_default) {
    // List and default name are both in place before the back-end is set, since that call starts
    // the fresh list.
    backend_.list_ = fixture_printers();
    backend_.default_name = system_default;
    ptr_set_backend(&backend_);
  }

  TempFolder stations_;
  ptr_fixture_backend backend_{fixture_printers()};
};

TEST_F(selection, EveryModeChoosesItsPrinter) {
  // With no description to show, a long device name is cut to 36 characters in the text: this one
  // ends at "far-aw".
  const std::string device36 = long_device.substr(0, 36);  // without a description
  struct Case {
    const char *what;
    const char *text;
    // The cases use 0x02 for automatic, 0x04 for a name, 0x08 for the default and 0x10 to keep the
    // current printer. With 0, a text such as "type=3" asks for a printer type.
    uint32_t options;
    int current_before;          // the process's current printer before
    const char *system_default;  // the print system's default printer ("" none)
    int32_t result;
    int current_after;
    const char *text_after;
  };
  // A name is tried as a description first, then as a device. "Office, pos1" finds the description
  // Office and gives printer 1, although pos1 is printer 2's device. "Nope,  LASER1" finds no
  // description, so the part after the comma is used, without its blanks and in any case, and
  // gives printer 1 as well.
  const Case cases[] = {
      {"default: the print system's default by name", "", 0x08, 0, "B Receipt", 1, 2,
       "Front counter, pos1"},
      {"default: nothing matches, entry 1", "", 0x08, 0, "Nowhere", 1, 1, "Office, laser1"},
      {"keep: the current stays", "", 0x10, 3, "B Receipt", 1, 3, "label"},
      {"keep: none current, the default", "", 0x10, 0, "B Receipt", 1, 2, "Front counter, pos1"},
      {"type 3: the first printer of that type", "type=3", 0, 1, "", 1, 2, "Front counter, pos1"},
      {"type with a blank after the '='", "TYPE = 3", 0, 0, "", 1, 2, "Front counter, pos1"},
      {"type: the current printer has it and stays", "Type=2", 0, 1, "", 1, 1, "Office, laser1"},
      {"type no printer has: the default choice", "type=9", 0, 0, "B Receipt", 1, 2,
       "Front counter, pos1"},
      {"type outside 2-13: the printer marked default", "type=1", 0, 3, "D Plain", 1, 4,
       device36.c_str()},
      {"type outside 2-13, none marked: current stays 0", "type=77", 0, 0, "Nowhere", 0, 0, ""},
      {"name: a description, any case", "front COUNTER", 0x04, 0, "", 1, 2, "Front counter, pos1"},
      {"name: no description matches, the part after the comma is a device", "Nope,  LASER1", 0x04,
       0, "", 1, 1, "Office, laser1"},
      {"name: without a comma the whole text is a device", "label", 0x04, 0, "", 1, 3, "label"},
      {"name: descriptions are searched before devices", "Office, pos1", 0x04, 0, "", 1, 1,
       "Office, laser1"},
      {"name: no match keeps the current", "Nothing", 0x04, 2, "", 1, 2, "Front counter, pos1"},
      {"name: no match and none current", "Nothing", 0x04, 0, "", 0, 0, "Nothing"},
      {"automatic: the default", "", 0x02, 0, "A Office", 1, 1, "Office, laser1"},
      {"no mode outside the set-up screen: as automatic", "", 0, 0, "B Receipt", 1, 2,
       "Front counter, pos1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptGuard script;
    use(c.system_default);
    set_current(c.current_before);
    PWS *w = pws_preamble();
    // A last selection comes before the system default, so one case's choice would decide the
    // next. Left at 2 by the first case, it would make the "Nowhere" case choose 2 instead of
    // entry 1.
    block(w)->selected_index = 0;
    block(w)->default_index = 0;
    // The buffer is both input and output: ptr_select overwrites it with the chosen printer's
    // description and device, so each case works on a copy.
    char text[260];
    std::strcpy(text, c.text);
    EXPECT_EQ(ptr_select(text, c.options, 0, 0), c.result);
    EXPECT_EQ(current(), c.current_after);
    EXPECT_STREQ(text, c.text_after);
    EXPECT_EQ(block(w)->busy, 0) << "busy is cleared on every way out";
  }
}

TEST_F(selection, ANameNotFoundIsSaidWhenAsked) {
  ScriptGuard script;
  char text[260] = "Back office";
  // 0x80 adds the message to the name mode. The result is 0 because no printer is current; with
  // one current, an unmatched name would keep it.
  EXPECT_EQ(ptr_select(text, 0x04 | 0x80, 0, 0), 0);
  EXPECT_GE(logged("Vanta could not find the printer named\r\tBack office\rDefine a Vanta printer "
                   "of that name."),
            0);
}

// The destinations "E" and "A" name their printer "PDF": the built-in PDF printer, unless a
// printer is defined by that name; a queue whose name merely holds "PDF" is never it.
TEST_F(selection, PdfNamesTheBuiltInPdfPrinterUnlessOneIsDefinedSo) {
  ScriptGuard script;
  auto with = [&](const std::vector<ptr_backend_printer> &extra) {
    backend_.list_ = fixture_printers();
    for (const ptr_backend_printer &p : extra) backend_.list_.push_back(p);
    ptr_set_backend(&backend_);
  };
  ptr_backend_printer mypdf, builtin, defined;
  mypdf.name = mypdf.device = "MYPDF";
  builtin.name = builtin.device = prn_pdf_printer;
  defined.name = "E Pdf maker";
  defined.device = "pdfmaker";
  defined.description = "PDF";
  struct Case {
    const char *what;
    std::vector<ptr_backend_printer> printers;
    int32_t result;
    const char *text_after;
  };
  // MYPDF stands before the built-in printer in the first case, so a search for "PDF" inside names
  // would stop at the wrong one. In the second, the description "PDF" wins although the built-in
  // printer is listed earlier.
  const Case cases[] = {
      {"the built-in printer", {mypdf, builtin}, 1, prn_pdf_printer},
      {"a printer defined as PDF comes first", {builtin, defined, mypdf}, 1, "PDF, pdfmaker"},
      {"no built-in printer: MYPDF is not taken for it", {mypdf}, 0, "PDF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    with(c.printers);
    // An unmatched name keeps the current printer, so the last case gives 0 only when none is
    // current.
    set_current(0);
    PWS *w = pws_preamble();
    block(w)->selected_index = 0;
    block(w)->default_index = 0;
    char text[260] = "PDF";
    EXPECT_EQ(ptr_select(text, 0x04, 0, 0), c.result);
    EXPECT_STREQ(text, c.text_after);
  }
}

TEST_F(selection, TheDescriptionMustComeWithTheSameDeviceWhenAsked) {
  ScriptGuard script;
  PWS *w = pws_preamble();
  char text[260] = "Office";
  // With 0x20 the block's device_name is an input: the description's entry must have this device.
  // It is set again before the second call, together with the text.
  std::strcpy(block(w)->device_name, "pos1");
  EXPECT_EQ(ptr_select(text, 0x04 | 0x20, 0, 0), 0) << "Office prints on laser1, not pos1";
  std::strcpy(block(w)->device_name, "laser1");
  std::strcpy(text, "Office");
  EXPECT_EQ(ptr_select(text, 0x04 | 0x20, 0, 0), 1);
  EXPECT_EQ(current(), 1);
}

TEST_F(selection, ARemoteDesktopSuffixMatchesTheDefaultByTheNameBeforeIt) {
  for (const char *suffix : {" (FROM DESK7)", " IN SESSION 4", "/SESSION 2", " (redirected 3)"}) {
    SCOPED_TRACE(suffix);
    backend_.list_ = fixture_printers();
    backend_.list_[3].name = std::string("C Label") + suffix;
    backend_.default_name = "C LABEL";
    ptr_set_backend(&backend_);
    set_current(0);
    // Without this, the first suffix's selection of 3 would be taken again as the last selection,
    // and the other suffixes would pass without being compared.
    block(pws_preamble())->selected_index = 0;
    char text[260] = "";
    EXPECT_EQ(ptr_select(text, 0x08, 0, 0), 1);
    EXPECT_EQ(current(), 3);
    EXPECT_STREQ(text, "label");
  }
}

TEST_F(selection, TheLastSelectionAndTheStationDefaultComeBeforeTheSystemDefault) {
  use("B Receipt");
  PWS *w = pws_preamble();
  // D Plain is number 4 and the system default B Receipt number 2, so the result tells which of
  // them was asked first.
  block(w)->selected_index = 4;
  char text[260] = "";
  EXPECT_EQ(ptr_select(text, 0x08, 0, 0), 1);
  EXPECT_EQ(current(), 4) << "the work space's last selection";
  {
    ptr_list_guard g;
    // The first selection has sorted the list, so element 0 is number 1. The id is set by hand
    // because this test saves no definitions; 77 only has to be equal in both places.
    ptr_list_now().entries[0].definition_id = 77;  // A Office
    ptr_list_now().default_printer_id = 77;
  }
  block(w)->selected_index = 0;
  EXPECT_EQ(ptr_select(text, 0x08, 0, 0), 1);
  EXPECT_EQ(current(), 1) << "the station's default definition";
  EXPECT_EQ(block(w)->default_index, 1);
  EXPECT_TRUE(block(w)->attributes & ptr_attr_default);
  ptr_list_guard g;
  ptr_list_now().default_printer_id = 0;
}

TEST_F(selection, LoadingTheEntryFillsTheBlockAndMeasuresAPlainPrinter) {
  // 150 dots at 600 dpi are a quarter of an inch, which the block holds as 25 hundredths. Paper
  // sizes use the same unit, so 1100 by 850 is 11 by 8.5 inches.
  backend_.list_[0].offset_x = 150;  // D Plain: quarter-inch edges at 600 dpi
  backend_.list_[0].offset_y = 150;
  ptr_set_backend(&backend_);
  PWS *w = pws_preamble();
  printer_state *ps = block(w);
  // Asks the selection to make a device context as well as load the entry; hdc_printer below
  // depends on it.
  ps->want_dc = 1;
  char text[260] = "";
  std::strcpy(text, long_device.c_str());
  ASSERT_EQ(ptr_select(text, 0x04, 0, 0), 1);
  EXPECT_STREQ(ps->device_name, long_device.c_str());
  EXPECT_STREQ(ps->printer_name, "D Plain");
  EXPECT_EQ(ps->paper_length, 1100);
  EXPECT_EQ(ps->paper_width, 850);
  EXPECT_EQ(ps->margin_top, 25);
  EXPECT_EQ(ps->margin_left, 25);
  EXPECT_EQ(ps->copies_wanted, 1);
  EXPECT_EQ(ps->pitch, 10);
  EXPECT_EQ(ps->lines_per_inch, 6);
  EXPECT_NE(ps->printer_handle, nullptr);
  ASSERT_NE(ps->printer_info, nullptr);
  EXPECT_STREQ(static_cast<ptr_printer_info *>(ps->printer_info)->device, long_device.c_str());
  // 1100 less two margins of 25 leaves 1050 hundredths; times 6 lines an inch this is 6300, or 63
  // lines.
  EXPECT_EQ(ps->page_lines, (1100u - 50) * 6) << "lines x 100 between the margins";
  EXPECT_NE(ps->hdc_printer, nullptr) << "the device steps made its context";
  EXPECT_EQ(ps->offset_top, 25);
  ptr_list_guard g;
  // The measured values go into the list's entry too, not just the workspace's block.
  const printer_entry &e = *ptr_entry(4);
  EXPECT_EQ(e.paper_length, 1100);
  EXPECT_EQ(e.margin_bottom, 25);
  EXPECT_EQ(e.copies, 1);
}

TEST_F(selection, APrinterThatCannotBeOpenedOrMeasuredIsSaid) {
  PWS *w = pws_preamble();
  block(w)->want_dc = 1;
  // The two refusals stop the selection at different steps, opening and measuring, and each step
  // has its own message, marked [1] or [2].
  backend_.refuse_open = {"pos1"};
  backend_.refuse_measure = {"label"};
  struct Case {
    const char *device;
    const char *said;
  };
  const Case cases[] = {{"pos1", "Printer pos1 failed to open in OpenPrinter()[1]"},
                        {"label", "Printer label failed to open in OpenPrinter()[2], err: 0"}};
  for (const Case &c : cases) {
    ScriptGuard script;
    char text[260];
    std::strcpy(text, c.device);
    EXPECT_EQ(ptr_select(text, 0x04, 0, 0), 0) << c.device;
    EXPECT_GE(logged(c.said), 0) << c.device;
  }
}

// The fixture's open runs this: a selection nested in the one opening the printer.
std::atomic<int> nested_result{-1};
// Called by the back-end while the outer ptr_select is still opening its printer, on the same
// thread. nested_result starts at -1, so a 0 proves that the nested call ran and was refused.
void select_again(void *) {
  char text[260] = "";
  nested_result = ptr_select(text, 0x08, 0, 0);
}

TEST_F(selection, ASelectionNestedInASelectionOfTheSameWorkSpaceIsRefusedAtOnce) {
  backend_.on_open = select_again;
  block(pws_preamble())->want_dc = 1;
  char text[260] = "laser1";
  EXPECT_EQ(ptr_select(text, 0x04, 0, 0), 1) << "the outer selection goes on";
  EXPECT_EQ(nested_result.load(), 0) << "the nested one refused, without waiting on the lock";
  // One open in all: the nested call was turned away before it reached the back-end.
  EXPECT_EQ(backend_.opens, 1);
  backend_.on_open = nullptr;
}

TEST_F(selection, ABusyBlockRefusesButACopyOfASelectingParentsBlockDoesNot) {
  PWS *w = pws_preamble();
  printer_state *ps = block(w);
  char text[260] = "";
  ps->busy = 1;  // set around a page-size change, for instance
  EXPECT_EQ(ptr_select(text, 0x08, 0, 0), 0);
  EXPECT_EQ(ps->busy, 1) << "the holder clears it";
  // The address is only compared with the workspace's own. Because it differs, the busy mark
  // counts as copied from elsewhere, and the selection goes ahead and clears both fields.
  PWS *parent = reinterpret_cast<PWS *>(uintptr_t(0x1000));  // never looked at
  ps->busy_pws = parent;  // copied from a parent in the middle of its selection
  EXPECT_EQ(ptr_select(text, 0x08, 0, 0), 1);
  EXPECT_EQ(ps->busy, 0);
  EXPECT_EQ(ps->busy_pws, nullptr);
}

TEST_F(selection, EnterAndLeaveKeepTheCurrentPrinterAcrossWork) {
  set_current(3);
  // ptr_enter saves the current number in selected_index and ptr_leave puts it back, so the change
  // to 1 in between does not last.
  ptr_enter();
  EXPECT_EQ(block(pws_preamble())->selected_index, 3);
  set_current(1);
  ptr_leave();
  EXPECT_EQ(current(), 3);
}

TEST_F(selection, TheLookupsPickListReturnsThePickedPrinterAndSelectsNothing) {
  use("B Receipt");
  ScriptGuard script;
  PWS *w = pws_preamble();
  printer_state *ps = block(w);
  ps->pick_for_lookup = 1;
  // Answers count rows from 1 while db_pick_cell counts from 0, so this answer is the row read
  // below as 1, B Receipt.
  msg_script_answer("2");
  char text[260] = "";
  // The result is 0 although a printer was picked: a lookup hands back its text and leaves the
  // current printer alone, so callers can't tell a pick from the result.
  EXPECT_EQ(ptr_select(text, 0, 0, 0), 0);
  EXPECT_STREQ(text, "Front counter, pos1") << "row 2 of the sorted list";
  EXPECT_EQ(current(), 0) << "nothing selected";
  const db_pick_block &pb = w->pick_list;
  ASSERT_EQ(db_pick_rows(&pb), 4);
  EXPECT_EQ(pb.columns, 4);
  char cell[200];
  db_pick_cell(&pb, 1, 0, cell, sizeof cell);  // rows from 0
  EXPECT_STREQ(cell, db_pick_check_mark) << "the default printer carries the check mark";
  db_pick_cell(&pb, 0, 0, cell, sizeof cell);
  EXPECT_STREQ(cell, "");
  db_pick_cell(&pb, 0, 2, cell, sizeof cell);
  EXPECT_STREQ(cell, "Office");
  db_pick_cell(&pb, 1, 1, cell, sizeof cell);
  EXPECT_STREQ(cell, "B Receipt");
  ps->pick_for_lookup = 0;
}

TEST_F(selection, ThePickListOfTheSetUpScreenSelectsThePickedRowOrKeepsTheLastOne) {
  ScriptGuard script;
  PWS *w = pws_preamble();
  printer_state *ps = block(w);
  // With this argument, options 0 brings up the pick list; in the table of modes the same options
  // without it choose automatically. It is emptied again at the end.
  std::strcpy(w->func_arg, "OURDIR");
  msg_script_answer("3");
  char text[260] = "";
  EXPECT_EQ(ptr_select(text, 0, 0, 0), 1);
  EXPECT_EQ(current(), 3);
  EXPECT_EQ(ps->selected_index, 3);
  EXPECT_STREQ(text, "label");
  msg_script_answer("0");  // left without a choice: the last selection again
  // With no current printer, the 3 that follows can only come from selected_index; once that is 0
  // as well, leaving the list selects nothing.
  set_current(0);
  EXPECT_EQ(ptr_select(text, 0, 0, 0), 1);
  EXPECT_EQ(current(), 3);
  ps->selected_index = 0;
  msg_script_answer("0");
  EXPECT_EQ(ptr_select(text, 0, 0, 0), 0) << "no choice and none before";
  w->func_arg[0] = 0;
}

// A list window that stays open until the test answers it.
std::atomic<const db_pick_block *> shown{nullptr};
// Publishes the block and returns without an answer, so the selecting thread stays waiting until
// db_pick_window_done is called for that block.
int32_t open_window(const db_pick_block *block, const db_pick_layout *) {
  shown = block;
  return 1;
}
void no_rows(const db_pick_block *) {}
void close_window(const db_pick_block *block) {
  db_pick_window_done(block, 0);
}

TEST_F(selection, WhileOnePickListWaitsForTheUserOtherWorkSpacesSelect) {
  const db_pick_window window{open_window, no_rows, close_window};
  db_set_pick_window(&window);
  // Cleared before the thread starts, since the wait below takes any non-null value as the sign
  // that the list is up.
  shown = nullptr;
  std::promise<std::string> picked;
  std::atomic<PWS *> other{nullptr};
  std::thread first([&] {
    PWS *w = pws_preamble();
    other = w;
    block(w)->pick_for_lookup = 1;
    char text[260] = "";
    ptr_select(text, 0, 0, 0);
    picked.set_value(text);
  });
  // Waits in steps of at least a millisecond, 5000 at most, so a list that never opens fails the
  // test instead of hanging it.
  for (int i = 0; i < 5000 && !shown.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_NE(shown.load(), nullptr) << "the first selection shows its list";
  // This work space's block is a copy of the first one's, made while it selects.
  PWS *w = pws_preamble();
  printer_state *ps = block(w);
  // The copy brings along busy and the first workspace's address in busy_pws, which is the state a
  // block has when it is copied from a selecting parent.
  std::memcpy(static_cast<void *>(ps), block(other.load()), sizeof *ps);
  // These pointers belong to the first workspace. They are cleared in the copy so that this one
  // does not use or close what the other still holds.
  ps->page_record = nullptr;
  ps->info_buffer = nullptr;
  ps->printer_handle = nullptr;
  EXPECT_EQ(ps->busy, 1);
  // Runs on a thread of its own so that a lock held by the waiting list shows as a timeout in the
  // next check.
  auto second = std::async(std::launch::async, [] {
    char text[260] = "";
    return ptr_select(text, 0x08, 0, 0);
  });
  ASSERT_EQ(second.wait_for(std::chrono::seconds(5)), std::future_status::ready)
      << "the list's lock is not held while the user chooses";
  EXPECT_EQ(second.get(), 1);
  char text[260] = "";
  EXPECT_EQ(ptr_select(text, 0x08, 0, 0), 1) << "the copy's busy was its parent's";
  // Answers the waiting list with row 2, which lets the first thread finish its selection and set
  // the promise.
  db_pick_window_done(shown.load(), 2);
  auto result = picked.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(result.get(), "Front counter, pos1");
  first.join();
  // The window is a local object, so it is taken out of use only after the thread that may call it
  // has been joined, and before it goes out of scope.
  db_set_pick_window(nullptr);
}

TEST(printer_list_sort, OrdersByNameAnyCaseAndCarriesEveryField) {
  // An empty back-end, so the list holds just the six entries added below.
  ptr_fixture_backend none{{}};
  ptr_set_backend(&none);
  ptr_list_guard g;
  printer_list &l = ptr_list_now();
  auto entry = [](const char *name, int n) {
    printer_entry e;
    // The entries are compared with memcmp further on, so bytes between fields must have a known
    // value as well.
    std::memset(static_cast<void *>(&e), 0, sizeof e);  // padding too: entries compare whole
    std::strcpy(e.description, ("desc " + std::to_string(n)).c_str());
    std::strcpy(e.name, name);
    std::strcpy(e.device, ("dev" + std::to_string(n)).c_str());
    std::strcpy(e.page_text2, ("four " + std::to_string(n)).c_str());
    std::strcpy(e.page_text3, ("five " + std::to_string(n)).c_str());
    std::strcpy(e.station_id, "ST");
    e.attributes = 0x100u * uint32_t(n);
    e.margin_top = int16_t(n);
    e.margin_left = int16_t(n + 1);
    e.margin_bottom = int16_t(n + 2);
    e.margin_right = int16_t(n + 3);
    e.copies = int16_t(n);
    e.paper_length = uint16_t(1000 + n);
    e.paper_width = uint16_t(800 + n);
    std::strcpy(e.paper_bin, "Tray[[2]]");
    std::strcpy(e.font, "COURIER");
    e.font_size = uint16_t(n);
    e.lines_per_inch = 8;
    e.pitch = 12;
    e.saved = 1;
    std::strcpy(e.note, ("twenty-one " + std::to_string(n)).c_str());
    e.exists = int8_t(n % 2);
    e.cached_dc = reinterpret_cast<void *>(uintptr_t(n));
    e.definition_id = 500 + n;
    e.font_quality = 2;
    e.font_width = 4;
    e.font_weight = 6;
    return e;
  };
  const char *names[] = {"zebra", "Alpha", "same", "beta", "SAME", "alpha"};
  std::vector<printer_entry> before;
  for (int i = 0; i < 6; ++i) {
    ptr_list_add(entry(names[i], i));
    // The copy is taken from the list, not from entry(), so it includes the serial the list gave
    // it.
    before.push_back(l.entries.back());
  }
  l.cur_printer = 1;  // zebra
  ptr_list_sort();
  // Names equal but for case keep the order they were added in: Alpha (1) before alpha (5), same
  // (2) before SAME (4).
  const char *order[] = {"Alpha", "alpha", "beta", "same", "SAME", "zebra"};
  ASSERT_EQ(l.entries.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_STREQ(l.entries[i].name, order[i]) << i;
    // Serials rise by one with each addition, so the difference is the index into before: beta,
    // added fourth, gives 3.
    const printer_entry &was = before[l.entries[i].serial - before[0].serial];
    EXPECT_EQ(std::memcmp(&was, &l.entries[i], sizeof was), 0)
        << l.entries[i].name << ": every field goes with its entry";
  }
  EXPECT_EQ(l.sorted, 1);
  EXPECT_EQ(l.cur_printer, 6) << "the current printer stays on its entry";
  ptr_set_backend(nullptr);
}

}  // namespace
