// The Task box: typed through automatic keystrokes over a screen window, it opens a screen by
// name, runs a function entry, opens a library with USE, restarts, shows its help and puts the
// screen under it back; what it may do is the signed-on user's right, and USE stays inside the
// system and data folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/library_ids.h"
#include "common/record.h"
#include "draw/colours.h"
#include "global_block.h"
#include "input/auto_keys.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "pws.h"
#include "record/record.h"
#include "rt/error.h"
#include "rt/scriptfn.h"
#include "rt/userprefs.h"
#include "screen/defs/screen_source.h"
#include "screen/nav/input_seam.h"
#include "screen/nav/nav_loop.h"
#include "screen/paint/prompt_paint.h"
#include "screen/run/functions.h"
#include "screen/run/open_screen.h"
#include "screen/run/screen_library.h"
#include "screen/run/task_box.h"
#include "screen/tests/nav_env.h"
#include "testsupport/db_fixture.h"
#include "testsupport/screen_env.h"
#include "testsupport/script_guard.h"

namespace {

using navtest::calls;
using strings = std::vector<std::string>;

// Codes for the key queued after the typed text: Enter submits the entry, Esc leaves the box and
// F1 asks for its help. A test queues its keys before it calls jmpscreen, because the box reads
// them from the queue during that call.
constexpr uint16_t key_enter = 13, key_esc = 27, key_f1 = 311;
// A step for the screen that the box opens, handed to navtest::script; keys for the box itself go
// through the automatic queue instead. Its 6 is the value CancelAndASecondBox finds in
// pmt_ctl.exit_code after Esc.
const seam_step esc{6, key_esc, nullptr};
constexpr uint32_t all_rights = task_right_run | task_right_use | task_right_setup;

// A company database holding the navigation test screen, an empty system library, the user
// ALICE signed on with the rights a test gives her, and a screen window under the box.
class TaskBox : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    reset_engine_tables();
    navtest::begin();
    task_box_install();
    prompt_paint_install();
    scr_output_init(&filed);
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    // A failed ASSERT in a helper returns only from that helper, so this wrapper is what makes
    // SetUp stop as well.
    ASSERT_NO_FATAL_FAILURE(open_company_and_system_library(folder));
    navtest::compile(&filed, navtest::source_text());
    ASSERT_EQ(scr_library_write(&filed, 1), scr_lib_ok)
        << (filed.error_count ? filed.errors[0] : "");

    // The box state word starts at zero, since an open bit left in it would make the next box
    // refuse to show. Both folders point at the test's own folder, so that is where USE may open
    // libraries.
    global_block *gb = globals_block();
    gb->task_box_word = 0;
    gb->system_drive[0] = 0;
    std::snprintf(gb->system_dir, sizeof gb->system_dir, "%s/", folder.path().c_str());
    std::snprintf(gb->data_dir, sizeof gb->data_dir, "%s", folder.path().c_str());
    // The store has to be loaded before the sign-on and the grant, which work on its entries.
    ASSERT_EQ(up_store_load(folder.path().c_str()), up_ok);
    up_sign_on("ALICE");
    grant(all_rights);

    named_colours_install();
    color_scheme();
    window = gfx_dc_create_image(800, 520, gfx_image_rgb24, nullptr);
    ASSERT_NE(window, nullptr);
    // Thirteen bands of 40 rows fill the 520 rows, each in its own colour, from (0,200,90) to
    // (240,80,150). The box's default rows 474 to 503 cross the edge between two bands at 480, so
    // a background put back at the wrong height shows up in the comparison.
    for (int i = 0; i < 13; ++i) {
      gfx_brush *b = gfx_brush_create_solid(gfx_rgb(20 * i, 200 - 10 * i, 90 + 5 * i));
      gfx_rect r{0, i * 40, 800, i * 40 + 40};
      gfx_fill_rect(window, &r, b);
      gfx_brush_delete(b);
    }
    // One image serves as both window and drawing surface, so whatever the box paints or puts back
    // can be read straight from it.
    w->hdc_window = w->hdc_draw = window;
    w->x_scale_pct = w->y_scale_pct = 100;
    auto_queue_clear(w);
    msg_log_clear();
  }
  void TearDown() override {
    auto_queue_clear(w);
    // The window block must let go of the image before it is destroyed, or it would keep a
    // dangling handle.
    w->hdc_window = w->hdc_draw = nullptr;
    w->pws_flags2 = w->pws_flags3 = 0;
    if (window) gfx_dc_destroy(window);
    navtest::finish(w, 0);
    up_sign_on("");
    up_store_unload();
    scr_output_free(&filed);
    globals_block()->system_dir[0] = globals_block()->data_dir[0] = 0;
    reset_engine_tables();
    pws_env::TearDown();
  }

  // The bits replace the ones ALICE had; they are not added. A test takes a right away by granting
  // a set without it.
  static void grant(uint32_t bits) {
    ASSERT_EQ(up_store_set_right("ALICE", task_right_class, task_right_item, bits), up_ok);
  }
  // Types text and then the key into the box.
  void type(const char *text, uint16_t key = key_enter) {
    // Null or empty text queues the key alone, as the Esc and F1 entries need.
    if (text && *text) {
      ASSERT_EQ(put_auto_data(w, text), ak_ok);
    }
    ASSERT_EQ(put_auto_spec_key(w, key), ak_ok);
  }
  // Copies the image row by row, stepping by the stride but taking 800 pixels of 4 bytes, so any
  // padding at the end of a row stays out of the comparison.
  std::string pixels() const {
    int stride = 0;
    const uint8_t *p = gfx_dc_pixels(window, &stride);
    std::string s;
    for (int y = 0; p && y < gfx_dc_height(window); ++y)
      s.append(reinterpret_cast<const char *>(p + y * stride), 800 * 4);
    return s;
  }
  // Counts log entries, not occurrences: an entry that holds the part twice counts once.
  static int logged_count(const char *part) {
    int n = 0;
    for (int32_t i = 0; i < msg_log_count(); ++i)
      if (std::strstr(msg_log_text(i), part)) ++n;
    return n;
  }

  DbFolder folder;
  ScriptGuard guard;
  scr_output filed{};
  PWS *w = nullptr;
  // Owned by the fixture and destroyed in TearDown; w only borrows it.
  gfx_dc *window = nullptr;
};

TEST_F(TaskBox, OpensAScreenByNameAndPutsTheScreenBack) {
  const std::string before = pixels();
  // This Esc ends the opened screen. The box has already ended on the Enter that type queues after
  // the name.
  navtest::script({esc});
  type("navtest");
  EXPECT_EQ(jmpscreen(0, 0, 0, 0), 1);
  EXPECT_EQ(calls, (strings{"start@0.1", "head_enter@2.1", "end@2.1"}));
  EXPECT_EQ(auto_queue_count(w), 0);
  EXPECT_EQ(pixels(), before) << "the screen under the box was not put back";
  EXPECT_EQ(globals_block()->task_box_word.load() & task_box_open, 0u);
}

TEST_F(TaskBox, RunsAFunctionEntryOnlyWithTheRight) {
  type("probe,head_enter");
  EXPECT_NE(jmpscreen(0, 0, 0, 0), 0);
  EXPECT_EQ(calls, (strings{"head_enter@0.0"}));
  EXPECT_EQ(msg_log_find(task_no_run_right), -1);

  calls.clear();
  // With the run right gone, a function entry and a plain screen name are both refused. Each logs
  // the message once, hence the count of 2 below.
  grant(task_right_use);
  const std::string before = pixels();
  for (const char *typed : {"probe,head_enter", "navtest"}) {
    type(typed);
    EXPECT_EQ(jmpscreen(0, 0, 0, 0), 1) << typed;
    EXPECT_TRUE(calls.empty()) << typed;
  }
  EXPECT_EQ(logged_count(task_no_run_right), 2);
  EXPECT_EQ(pixels(), before);
}

// "run NAME": the platform's RUN entry runs with the report's name in func_arg.
TEST_F(TaskBox, RunHandsTheReportsNameToTheRunEntry) {
  global_block *gb = globals_block();
  gb->run_entry_f2 = lib_run;
  gb->run_entry_f3 = 1;
  // Static, because a lambda converted to a plain function pointer cannot capture locals.
  static std::string argument;
  static int16_t numbers[3];
  fn_services s{};
  s.run_entry = [](PWS *p) {
    argument = p->func_arg;
    std::memcpy(numbers, p->func_num, sizeof numbers);
    return 0;
  };
  fn_set_services(&s);
  argument.clear();
  type("run monthly");
  jmpscreen(0, 0, 0, 0);
  // The services point at a local object, so they are withdrawn before the test returns.
  fn_set_services(nullptr);
  gb->run_entry_f2 = gb->run_entry_f3 = 0;
  EXPECT_EQ(argument, "monthly");
  EXPECT_EQ(numbers[1], lib_run);
  EXPECT_EQ(numbers[2], 1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(TaskBox, CancelAndASecondBox) {
  const std::string before = pixels();
  type(nullptr, key_esc);
  EXPECT_EQ(jmpscreen(0, 0, 0, 0), 1);
  EXPECT_EQ(pixels(), before);
  EXPECT_EQ(w->pmt_ctl.exit_code, 6);

  // While a box is open anywhere, another one shows nothing and takes no keys; the screen it
  // was asked from stays (a 0 would end it).
  globals_block()->task_box_word |= task_box_open;
  type(nullptr, key_esc);
  EXPECT_EQ(jmpscreen(0, 0, 0, 0), 1);
  // The Esc still in the queue shows that the second box read nothing.
  EXPECT_EQ(auto_queue_count(w), 1);
  EXPECT_EQ(pixels(), before);
  // The open bit belongs to the box that is already up, so the refused one must not clear it on
  // its way out.
  EXPECT_NE(globals_block()->task_box_word.load() & task_box_open, 0u);
  globals_block()->task_box_word = 0;
}

// All three entries are queued at once and jmpscreen is called once. An empty queue afterwards
// means the same box stayed up through both unknown names and ended on the Esc.
TEST_F(TaskBox, NamesNotFoundKeepTheBoxOpen) {
  type("nosuchscreen");
  type("nolib,nohandler");
  type(nullptr, key_esc);
  EXPECT_EQ(jmpscreen(0, 0, 0, 0), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(auto_queue_count(w), 0) << "the box ended before its Esc";
}

// What the window showed when the help text went up.
std::string shown_under_help;
std::string shown_whole;
// Set only while a test is watching; when null, note_window takes no copy.
gfx_dc *help_window_dc = nullptr;
// Message backend that copies the window at the moment the help message is raised. The box is
// still up then, and by the time jmpscreen returns its pixels have been replaced by the old ones.
// A later help message overwrites the earlier copy.
int32_t note_window(msg_request *r) {
  if (r->kind == msg_kind_box && std::strstr(r->text, "{TASK:}") && help_window_dc) {
    int stride = 0;
    const uint8_t *p = gfx_dc_pixels(help_window_dc, &stride);
    shown_under_help.assign(reinterpret_cast<const char *>(p + 474 * stride), 30 * stride);
    shown_whole.assign(reinterpret_cast<const char *>(p),
                       static_cast<size_t>(stride) * gfx_dc_height(help_window_dc));
  }
  return 0;
}

// The smallest rectangle (left, top, right, bottom; right and bottom excluded) holding every
// pixel that differs between two window images of that stride.
std::array<int, 4> changed_box(const std::string &a, const std::string &b, int stride) {
  // Starts inside out, so the first differing pixel sets all four sides. Images without a
  // difference return these start values, with right and bottom at -1.
  std::array<int, 4> box{1 << 20, 1 << 20, -1, -1};
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // The fourth byte of each pixel is left out of the comparison; only the three colour bytes
    // count.
    if (a[i] == b[i] || i % 4 == 3) continue;
    // With a stride of 3200, byte 4805 is in row 1 at offset 1605, which is pixel 401, giving the
    // box {401, 1, 402, 2}.
    const int x = static_cast<int>(i % stride) / 4, y = static_cast<int>(i / stride);
    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
           std::max(box[3], y + 1)};
  }
  return box;
}

TEST_F(TaskBox, TheHelpKeyShowsTheHelpTextEachTime) {
  int stride = 0;
  const uint8_t *p = gfx_dc_pixels(window, &stride);
  // Taken before the box opens. The pointer p stays valid while the image lives, so the same rows
  // are read again through it after the box has closed.
  const std::string band(reinterpret_cast<const char *>(p + 474 * stride), 30 * stride);
  help_window_dc = window;
  shown_under_help.clear();
  msg_set_backend(note_window);
  type(nullptr, key_f1);
  type(nullptr, key_f1);
  type(nullptr, key_esc);
  EXPECT_EQ(jmpscreen(0, 0, 0, 0), 1);
  msg_set_backend(nullptr);
  help_window_dc = nullptr;
  ASSERT_FALSE(shown_under_help.empty());
  EXPECT_NE(shown_under_help, band) << "the box was not drawn";
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(p + 474 * stride), 30 * stride), band);
  EXPECT_EQ(logged_count("{TASK:}"), 2);
  const int at = msg_log_find("{TASK:}");
  ASSERT_GE(at, 0);
  EXPECT_EQ(msg_log_flags(at), 0x100C00u);
  EXPECT_NE(std::strstr(msg_log_text(at), "part of the name, and press {*}."), nullptr);
}

TEST_F(TaskBox, TheBoxStandsWhereItsPlaceAndScaleSay) {
  struct Case {
    uint16_t y, x, width;
    int16_t scale;
    std::array<int, 4> box;  // left, top, right, bottom
  };
  // Zeros ask for the default place. In the second case x 20 and width 300 give a right edge of
  // 320, and y 100 with a height of 30 gives 130. The third is the first with every edge halved,
  // such as 474 to 237 and 780 to 390.
  const Case cases[] = {
      {0, 0, 0, 100, {4, 474, 780, 504}},
      {100, 20, 300, 100, {20, 100, 320, 130}},
      {0, 0, 0, 50, {2, 237, 390, 252}},
  };
  int stride = 0;
  gfx_dc_pixels(window, &stride);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scale);
    w->x_scale_pct = w->y_scale_pct = c.scale;
    const std::string before = pixels();
    help_window_dc = window;
    shown_whole.clear();
    msg_set_backend(note_window);
    type(nullptr, key_f1);
    type(nullptr, key_esc);
    EXPECT_EQ(jmpscreen(c.y, c.x, c.width, 0), 1);
    msg_set_backend(nullptr);
    help_window_dc = nullptr;
    ASSERT_FALSE(shown_whole.empty());
    const std::array<int, 4> got = changed_box(before, shown_whole, stride);
    // The changed pixels must lie inside the cell, and the later checks want them within one pixel
    // of its left and right edges. Together they pin both place and width.
    EXPECT_GE(got[0], c.box[0]);
    EXPECT_GE(got[1], c.box[1]);
    EXPECT_LE(got[2], c.box[2]);
    // The text follows its font, not the scale: at half scale it stands out below the box.
    if (c.scale == 100) {
      EXPECT_LE(got[3], c.box[3]);
    }
    // Its frame reaches the edges of its cell.
    EXPECT_LE(got[0], c.box[0] + 1);
    EXPECT_GE(got[2], c.box[2] - 1);
    EXPECT_EQ(pixels(), before);
  }
}

TEST_F(TaskBox, Restarts) {
  type("go");
  EXPECT_EQ(jmpscreen(0, 0, 0, 0), 1);
  EXPECT_EQ(w->pws_flags3 & pws3_restart_end, pws3_restart_end);

  // Cleared so that the first restart's bits cannot pass for a result of the refused one. The
  // refusal returns 0, where the accepted restart returned 1.
  w->pws_flags3 = 0;
  w->pws_flags2 |= pws2_no_restart;  // restarting is refused here
  type("Login");
  EXPECT_EQ(jmpscreen(0, 0, 0, 0), 0);
  EXPECT_EQ(w->pws_flags3 & pws3_restart_end, 0u);
  const int at = msg_log_find(task_restart_refused);
  ASSERT_GE(at, 0);
  EXPECT_EQ(msg_log_flags(at), 0x410u);
}

TEST_F(TaskBox, RestartFunctionsOfThePromptElseTheGlobalEntry) {
  sfn_entry e{};
  ASSERT_EQ(sfn_find("when (key:356) probe,head_exit", &e), 1);
  // Writes the parsed entry into the lists as decimal text. The lists are zeroed first, so those
  // not filled here stay empty.
  auto put = [&](pmt_func_lists &l) {
    l = {};
    std::snprintf(l.list1, sizeof l.list1, "%d", e.numbers[0]);
    std::snprintf(l.list2, sizeof l.list2, "%d", e.numbers[1]);
    std::snprintf(l.list3, sizeof l.list3, "%d", e.numbers[2]);
    std::snprintf(l.list5, sizeof l.list5, "%d", e.mask);
  };
  put(w->pmt_funcs);
  // Marker values: run_restart_functions must hand back the exit code and the event as it found
  // them.
  w->pmt_ctl.exit_code = 1;
  w->run_event = 7;
  run_restart_functions(w);
  EXPECT_EQ(calls, (strings{"head_exit@0.0"}));
  EXPECT_EQ(w->pmt_ctl.exit_code, 1);
  EXPECT_EQ(w->run_event, 7);

  // A prompt without entries: the global entry runs.
  calls.clear();
  w->pmt_funcs = {};
  global_block *gb = globals_block();
  pmt_func_lists g{};
  put(g);
  std::memcpy(gb->global_funcs1, g.list1, sizeof g.list1);
  std::memcpy(gb->global_funcs2, g.list2, sizeof g.list2);
  std::memcpy(gb->global_funcs3, g.list3, sizeof g.list3);
  std::memcpy(gb->global_funcs5, g.list5, sizeof g.list5);
  run_restart_functions(w);
  EXPECT_EQ(calls, (strings{"head_exit@0.0"}));
  // These globals outlive the test, so the entry is taken out again.
  gb->global_funcs1[0] = gb->global_funcs2[0] = gb->global_funcs3[0] = gb->global_funcs5[0] = 0;
}

TEST_F(TaskBox, UseOpensALibraryOfTheFolders) {
  ASSERT_EQ(scr_library_create(folder.file("BOOKS.DB").c_str()), scr_lib_ok);
  // USE adds .LIB to a name without an extension, so the file needs that ending. The name is typed
  // in small letters and must still reach this file.
  std::filesystem::rename(folder.file("BOOKS.DB"), folder.file("BOOKS.LIB"));
  const std::string before = pixels();
  type("use books");
  EXPECT_EQ(jmpscreen(0, 0, 0, 0), 1);
  EXPECT_GE(msg_log_find("Opening {"), 0);
  bool opened = false;
  // The test does not know which number the library was given, so it looks through all of them.
  for (int16_t d = 1; d <= rec_db_highest; ++d)
    if (std::strstr(rec_db_path(d), "BOOKS.LIB")) opened = true;
  EXPECT_TRUE(opened);
  EXPECT_EQ(pixels(), before);
}

TEST_F(TaskBox, UseIsRefusedOutsideTheFoldersAndWithoutTheRight) {
  // Starts with an allowed folder and then climbs out of it, so comparing only the start of the
  // path would let it through.
  const std::string up = "use " + folder.path() + "/../../etc/passwd";
  struct Case {
    std::string typed;
    const char *message;
  };
  const Case cases[] = {
      {"use /etc/passwd", task_use_outside},
      {up, task_use_outside},
      {"use /tmp/books", task_use_outside},
      {"use averylongname", task_use_bad_name},
  };
  for (const Case &c : cases) {
    // Cleared for each case, so a message from the case before cannot satisfy the check.
    msg_log_clear();
    type(c.typed.c_str());
    EXPECT_EQ(jmpscreen(0, 0, 0, 0), 1) << c.typed;
    EXPECT_GE(msg_log_find(c.message), 0) << c.typed;
    EXPECT_EQ(msg_log_find("Opening {"), -1) << c.typed;
  }
  msg_log_clear();
  grant(task_right_run);
  type("use books");
  EXPECT_EQ(jmpscreen(0, 0, 0, 0), 1);
  EXPECT_GE(msg_log_find(task_no_use_right), 0);
  EXPECT_EQ(msg_log_find("Opening {"), -1);
}

// Needs no window or database: task_use_path is steered here only by the three folder globals.
TEST(TaskUsePath, BuildsThePathAndKeepsToTheFolders) {
  global_block *gb = globals_block();
  struct Place {
    const char *drive, *system, *data;
  };
  struct Case {
    Place place;
    const char *name;
    int32_t result;
    const char *path;
  };
  const Place win{"C:", "\\VANTA\\", "D:\\DATA\\"};
  const Place lin{"", "/opt/vanta", "/srv/data/"};
  // The name lies inside this data folder and ends in the same BOOKS as the accepted ones; the
  // long folder is what makes the result task_use_bad instead of a path.
  const Place deep{"", "/opt/vanta/", "/srv/a_long_folder_of_the_company/"};
  // A bare name goes to the system drive and folder, and a rooted one without a drive takes the
  // system drive. The folder part matches in any case but comes out as configured:
  // d:\data\sub\books becomes D:\DATA\sub\books.LIB. The match must end at a separator, so
  // D:\DATAX is not taken for D:\DATA.
  const Case cases[] = {
      {win, "D:\\DATA\\BOOKS", task_use_ok, "D:\\DATA\\BOOKS.LIB"},
      {win, "BOOKS.DAT", task_use_ok, "C:\\VANTA\\BOOKS.DAT"},
      {win, "\\VANTA\\X", task_use_ok, "C:\\VANTA\\X.LIB"},
      {win, "d:\\data\\sub\\books", task_use_ok, "D:\\DATA\\sub\\books.LIB"},
      {win, "E:\\OTHER\\BOOKS", task_use_outside_folders, ""},
      {win, "C:\\WINDOWS\\X", task_use_outside_folders, ""},
      {win, "D:\\DATA\\..\\SECRET\\X", task_use_outside_folders, ""},
      {win, "D:\\DATAX\\BOOKS", task_use_outside_folders, ""},
      {win, "TENLETTERS", task_use_bad, ""},
      {win, "X.LONGEXT", task_use_bad, ""},
      {win, "D:\\DATA\\", task_use_bad, ""},
      {win, "..", task_use_bad, ""},
      {lin, "/SRV/DATA/BOOKS", task_use_ok, "/srv/data/BOOKS.LIB"},
      {lin, "BOOKS", task_use_ok, "/opt/vanta/BOOKS.LIB"},
      {lin, "/ETC/BOOKS", task_use_outside_folders, ""},
      {lin, "/opt/vanta/../../etc/X", task_use_outside_folders, ""},
      {deep, "/SRV/A_LONG_FOLDER_OF_THE_COMPANY/BOOKS", task_use_bad, ""},
  };
  for (const Case &c : cases) {
    std::snprintf(gb->system_drive, sizeof gb->system_drive, "%s", c.place.drive);
    std::snprintf(gb->system_dir, sizeof gb->system_dir, "%s", c.place.system);
    std::snprintf(gb->data_dir, sizeof gb->data_dir, "%s", c.place.data);
    // One more than the limit passed below, for the closing zero. Refused names must leave an
    // empty string here, which the comparison with the empty path checks.
    char out[task_path_max + 1];
    EXPECT_EQ(task_use_path(c.name, out, task_path_max), c.result) << c.name;
    EXPECT_STREQ(out, c.path) << c.name;
  }
  gb->system_drive[0] = gb->system_dir[0] = gb->data_dir[0] = 0;
}

TEST_F(TaskBox, SetUpScreensNeedTheRight) {
  EXPECT_EQ(task_setup_allowed(4), 1);
  grant(task_right_run);
  EXPECT_EQ(task_setup_allowed(1), 1) << "printer set-up is not one of them";
  // Requests 2 to 6 need the set-up right, while request 1 passes without it.
  for (uint16_t request = 2; request <= 6; ++request) {
    msg_log_clear();
    EXPECT_EQ(task_setup_allowed(request), 0) << request;
    EXPECT_GE(msg_log_find(task_no_setup_right), 0) << request;
  }
}

TEST_F(TaskBox, TheNavigationLoopOpensTheBox) {
  // The services are reset first, so the task_box entry found below must come from this install
  // and not from the one in SetUp.
  nav_set_services(nullptr);
  task_box_install();
  nav_services s = nav_current_services();
  ASSERT_NE(s.task_box, nullptr);
  type(nullptr, key_esc);
  EXPECT_EQ(s.task_box(), 1);
  EXPECT_EQ(auto_queue_count(w), 0);
}

}  // namespace
