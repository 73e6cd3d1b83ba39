// Opening screens filed in a database by name, number and address; the messages of a missing
// screen and of too many nested ones; programs a record may start; the customised libraries; a
// screen opened by an entry or in the caller; the custom menu, overlay stack and next window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/input.h"
#include "common/record.h"
#include "draw/draw.h"
#include "global_block.h"
#include "host.h"
#include "platform/ui/caret.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "record_image.h"
#include "report_blocks.h"
#include "rt/error.h"
#include "rt/field.h"
#include "screen/defs/screen_source.h"
#include "screen/nav/input_seam.h"
#include "screen/nav/nav_loop.h"
#include "screen/run/module.h"
#include "screen/run/open_screen.h"
#include "screen/run/screen_library.h"
#include "screen/tests/nav_env.h"
#include "screen/upper.h"
#include "testsupport/db_fixture.h"
#include "testsupport/screen_env.h"
#include "testsupport/script_guard.h"

namespace {

using navtest::actions;
using navtest::calls;
using navtest::script;
using navtest::seen_all;
using strings = std::vector<std::string>;

constexpr uint16_t key_esc = 27;
const seam_step esc{6, key_esc, nullptr};

// A data database holding the navigation test screen (9100) and its pop-up (9101), and an empty
// system library, as the host opens them.
class open_screen : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    reset_engine_tables();
    setenv("TMPDIR", folder.path().c_str(), 1);
    navtest::begin();
    scr_output_init(&out);
    top = pws_preamble();
    ASSERT_NE(top, nullptr);
    ASSERT_NO_FATAL_FAILURE(open_company_and_system_library(folder));
    scr_output_init(&filed);
    navtest::compile(&filed, navtest::source_text());
    navtest::compile(&filed, navtest::navpop_text());
    // A name with a blank, and a flag word that must not hide the screen from its number.
    std::string blank = navtest::navpop_text();
    blank.replace(0, std::strlen("screen NavPop\nnumber 9101"),
                  "screen Pop Up\nnumber 9102\nflags 0x40");
    navtest::compile(&filed, blank);
    ASSERT_EQ(scr_library_write(&filed, 1), scr_lib_ok)
        << (filed.error_count ? filed.errors[0] : "");
    navtest_ml = rec_mldma(filed.records[0].mmd->record);
    ASSERT_NE(navtest_ml, 0);
    msg_log_clear();
  }
  void TearDown() override {
    navtest::finish(top, 0);
    scr_output_free(&out);
    scr_output_free(&filed);
    reset_engine_tables();
    pws_env::TearDown();
  }

  static int count(const std::string &call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }

  DbFolder folder;
  ScriptGuard guard;
  scr_output out{};    // screens compiled by the tests
  scr_output filed{};  // the screens of the database
  PWS *top = nullptr;
  int64_t navtest_ml = 0;
};

TEST_F(open_screen, OpensByNameNumberAndAddress) {
  struct Case {
    uint16_t flags;
    uint32_t number;
    const char *name;
  };
  const Case cases[] = {
      {scr_open_by_name, 0, "navtest"},     // names are found in upper case
      {scr_open_by_name, 0, "  NavTest "},  // and trimmed
      {scr_open_by_number, 9100, ""},
      {scr_open_by_address, static_cast<uint32_t>(navtest_ml), ""},
  };
  // The record a screen runs on keeps its field positions (the library's is read without).
  bool cached = false;
  actions["start"] = [&](PWS *w) { cached = w->screen_rec && w->screen_rec->cache; };
  for (const Case &c : cases) {
    calls.clear();
    cached = false;
    script({esc});
    screen(c.flags, 1, c.number, c.name);
    EXPECT_TRUE(cached) << c.flags << " " << c.number << " " << c.name;
    EXPECT_EQ(calls, (strings{"start@0.1", "head_enter@2.1", "end@2.1"}))
        << c.flags << " " << c.number << " " << c.name;
    EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
  }
  // A name with a blank in it, and a screen with a flag word found by its number.
  for (const Case &c : {Case{scr_open_by_name, 0, "pop up"}, Case{scr_open_by_number, 9102, ""}}) {
    calls.clear();
    script({esc});
    screen(c.flags, 1, c.number, c.name);
    EXPECT_EQ(calls, (strings{"pop_start@0.1", "pop_end@2.1"})) << c.number << " " << c.name;
  }
}

TEST_F(open_screen, AMissingScreenIsSaidUnlessQuiet) {
  struct Case {
    uint16_t flags;
    uint32_t number;
    const char *name;
    bool quiet;
    const char *message;  // null: none
  };
  const Case cases[] = {
      {scr_open_by_name, 0, "NOPE", false, "?Can't find screen NOPE"},
      {scr_open_by_number, 4242, "", false, "?Can't find screen 4242 in db 25"},
      {scr_open_by_name, 0, "NOPE", true, nullptr},
      {scr_open_by_number, 4242, "", true, nullptr},
  };
  for (const Case &c : cases) {
    msg_log_clear();
    if (c.quiet)
      top->pws_flags3 |= pws3_quiet_not_found;
    else
      top->pws_flags3 &= ~pws3_quiet_not_found;
    screen(c.flags, 1, c.number, c.name);
    if (c.message) {
      ASSERT_EQ(msg_log_count(), 1) << c.message;
      EXPECT_STREQ(msg_log_text(0), c.message);
      EXPECT_EQ(msg_log_flags(0), 48u);
    } else {
      EXPECT_EQ(msg_log_count(), 0) << c.name << " " << c.number;
    }
  }
  top->pws_flags3 &= ~pws3_quiet_not_found;
  EXPECT_TRUE(calls.empty());
}

TEST_F(open_screen, AScreenSearchedInNoOpenDatabaseEndsSilently) {
  reset_engine_tables();
  screen(scr_open_by_name, 1, 0, "navtest");
  screen(scr_open_by_number, 0, 9100, "");
  EXPECT_EQ(msg_log_count(), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(open_screen, TheLibrariesAloneAreSearchedWithoutDataFirst) {
  // The screen lies in the data database only: a search of the libraries does not see it.
  screen(scr_open_by_name, 0, 0, "navtest");
  EXPECT_STREQ(msg_log_text(0), "?Can't find screen navtest");
  EXPECT_TRUE(calls.empty());
}

TEST_F(open_screen, NestedScreensStopAtTheLimit) {
  struct Case {
    int16_t depth;  // screens the work space says are open
    bool opens;
  };
  const Case cases[] = {{-1, true}, {48, true}, {49, false}, {60, false}};
  for (const Case &c : cases) {
    calls.clear();
    msg_log_clear();
    top->screen_depth = c.depth;
    top->screen_ready = 1;
    if (c.opens) script({esc});
    screen(scr_open_by_name, 1, 0, "NAVTEST");
    EXPECT_EQ(count("start@0.1"), c.opens ? 1 : 0) << c.depth;
    EXPECT_EQ(msg_log_find("Maximum number of screens already open") >= 0, !c.opens) << c.depth;
  }
}

TEST_F(open_screen, AScreenThatOpensItselfStopsAtTheLimit) {
  // Each screen opens the next one from its start entry: the thread's own nesting counts.
  actions["start"] = [](PWS *) { screen(scr_open_by_name, 1, 0, "NAVTEST"); };
  for (int i = 0; i < scr_max_depth; ++i) script({esc});
  screen(scr_open_by_name, 1, 0, "NAVTEST");
  EXPECT_EQ(count("start@0.1"), scr_max_depth);
  EXPECT_EQ(count("end@2.1"), scr_max_depth);
  ASSERT_EQ(msg_log_count(), 1);
  EXPECT_STREQ(msg_log_text(0), "Maximum number of screens already open");
}

TEST_F(open_screen, AnEntryOpensAScreenByNumberThatRunsAndMovesOnItsOwn) {
  // Key 330 runs the test screen's entry "open 9101"; the pop-up's cursor moves by its own
  // steps while the test screen waits in its dispatch.
  script({{14, 330, nullptr}, {1, 13, nullptr}, esc, esc});
  screen(scr_open_by_name, 1, 0, "NAVTEST");
  EXPECT_EQ(calls,
            (strings{"start@0.1", "head_enter@2.1", "pop_start@0.1", "pop_end@1.1", "end@2.1"}));
  EXPECT_EQ(seen_all(), (strings{"2.1", "2.1", "1.1", "2.1"}));
}

// The navigation loop takes help and message windows down through the input library's unhelp,
// which the screen library calls directly.
TEST_F(open_screen, TheNavigationLoopTakesDownWindowsThroughUnhelp) {
  nav_set_services(nullptr);
  scr_nav_input_install();
  EXPECT_EQ(nav_current_services().unhelp, &unhelp);
}

// The pointer while a screen starts is the wait cursor, and the arrow once it has ended.
TEST_F(open_screen, TheWaitCursorShowsWhileAScreenStartsAndTheArrowAfter) {
  auto shapes = [] {
    std::vector<intptr_t> seen;
    for (int32_t i = 0; i < host_request_count(); ++i) {
      host_request r{};
      if (host_request_at(i, &r) == 0 && r.service == host_svc_send && r.id == host_cmd_cursor)
        seen.push_back(r.value);
    }
    return seen;
  };
  scr_nav_input_install();
  script({esc});
  host_requests_clear();
  screen(scr_open_by_name, 1, 0, "NAVTEST");
  std::vector<intptr_t> seen = shapes();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), ui_cursor_wait);
  EXPECT_EQ(seen.back(), ui_cursor_arrow);
}

// A screen's end lets go of what its own thread holds of the paint lock; another thread
// painting the work space at that moment keeps its hold.
TEST_F(open_screen, TheEndOfAScreenLeavesAnotherThreadsPaintLock) {
  static PWS *ended;
  static std::atomic<uint32_t> holder_id;
  static std::atomic<bool> release, held_at_sync, owner_at_sync, synced;
  ended = nullptr;
  holder_id = 0;
  release = held_at_sync = owner_at_sync = synced = false;
  std::thread holder;
  actions["end"] = [&](PWS *w) {
    ended = w;
    holder = std::thread([w] {
      const bool took = dc_lock_take(w) == 1;
      EXPECT_TRUE(took);
      holder_id = win_thread_id();
      for (int i = 0; i < 2000 && !release; ++i) win_sleep(1);
      if (took) dc_lock_release(w);
    });
    while (!holder_id) win_sleep(1);
  };
  // Right after the end has dealt with the lock, the screen's thread asks the host to finish
  // its window work.
  host_backend b{};
  b.sync = [](PWS *w) {
    if (w == ended && !synced) {
      synced = true;
      held_at_sync = (w->dc_lock.load() & 1) != 0;
      owner_at_sync = w->dc_owner.load() == holder_id.load();
      release = true;
    }
    w->pws_flags9.fetch_and(~pws9_host_sync);
  };
  host_set_backend(&b);
  script({esc});
  screen(scr_open_by_number, 1, 9100, "");
  host_set_backend(nullptr);
  release = true;
  ASSERT_TRUE(holder.joinable());
  holder.join();
  EXPECT_EQ(count("end@2.1"), 1);
  ASSERT_TRUE(synced.load());
  EXPECT_TRUE(held_at_sync.load()) << "the end of the screen freed another thread's lock";
  EXPECT_TRUE(owner_at_sync.load());
}

TEST_F(open_screen, ProgramsStartOnlyFromTheConfiguredList) {
  const scr_program list[] = {{"toucher", "/usr/bin/touch"}};
  scr_set_programs(list, 1);
  const std::string made = folder.file("made;rm -rf x");
  struct Case {
    std::string line;
    const char *refused;  // the name the message gives; null: started
  };
  const Case cases[] = {
      {"notepad readme.txt", "notepad"},
      {"/usr/bin/touch " + folder.file("other"), "/usr/bin/touch"},  // no paths from records
      {"TOUCHER \"" + made + "\"", nullptr},  // the list's program, its argument as one word
  };
  for (const Case &c : cases) {
    msg_log_clear();
    screen(scr_open_program, 1, 0, c.line.c_str());
    if (c.refused) {
      ASSERT_EQ(msg_log_count(), 1) << c.line;
      EXPECT_EQ(std::string(msg_log_text(0)),
                std::string("?Can't start program ") + c.refused +
                    ": it is not among the programs screens may start");
    } else {
      EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
    }
  }
  // The argument reached the program as it stood: no shell split it or ran the rest.
  for (int i = 0; i < 200 && !std::filesystem::exists(made); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(made));
  EXPECT_FALSE(std::filesystem::exists(folder.file("other")));
  EXPECT_TRUE(calls.empty());
}

TEST_F(open_screen, ListedLibrariesMustBeCustomisedBuildsOfOurOwn) {
  struct Case {
    const char *libraries;
    const char *missing;  // the list the warning ends with; null: no warning
  };
  const Case cases[] = {
      {"probe", nullptr},
      {"probe, nosuchlib", "\rnosuchlib.DLL"},
      {"billing,probe", "\rbilling.DLL"},  // ours, but not there to answer
      {"../probe", "\r../probe.DLL"},      // a path is never looked up
  };
  int number = 9400;
  for (const Case &c : cases) {
    calls.clear();
    msg_log_clear();
    memory_module *r = navtest::compile(
        &out, navtest::variant("", ("LIBS" + std::to_string(number)).c_str(), number));
    ++number;
    ASSERT_NE(r, nullptr) << c.libraries;
    // The compiler knows only our libraries; a record from elsewhere may name any.
    fld_put(r, scr_field::name, 2, (std::string("DLL: ") + c.libraries).c_str());
    script({esc});
    scr_open_record(0, r);
    EXPECT_EQ(count("start@0.1"), 1) << "the screen opens all the same";
    if (!c.missing) {
      EXPECT_EQ(msg_log_count(), 0) << c.libraries;
      continue;
    }
    ASSERT_EQ(msg_log_count(), 1) << c.libraries;
    const std::string t = msg_log_text(0);
    EXPECT_EQ(t.rfind("This installation of Quintera requires one or more\r", 0), 0u) << t;
    EXPECT_EQ(t.substr(t.size() - std::strlen(c.missing)), c.missing) << t;
  }
}

TEST_F(open_screen, RunsInTheCallersWorkSpaceWhenAsked) {
  PWS *ran_in = nullptr;
  actions["start"] = [&](PWS *w) { ran_in = w; };
  top->pws_flags8 |= pws8_run_in_caller;
  script({esc});
  screen(scr_open_by_name, 1, 0, "NAVTEST");
  EXPECT_EQ(ran_in, top);
  EXPECT_EQ(top->pws_flags8 & pws8_run_in_caller, 0u);
  EXPECT_STREQ(top->screen_name, "NAVTEST");

  // Without the bit the screen has a work space of its own, a child of the caller.
  script({esc});
  screen(scr_open_by_name, 1, 0, "NAVTEST");
  ASSERT_NE(ran_in, top);
  EXPECT_EQ(ran_in->parent_pws, top);
}

TEST_F(open_screen, AScreenInTheCallerPutsTheRunningScreenBack) {
  // The file key of the first screen opens the second in the same work space; the first goes on
  // where it stood, with its own record and values.
  top->pws_flags8 |= pws8_run_in_caller;
  actions["file"] = [](PWS *w) {
    w->pws_flags8 |= pws8_run_in_caller;
    screen(scr_open_by_name, 1, 0, "NAVPOP");
  };
  script({{1, 13, "ACME"}, {14, 320, nullptr}, esc, {1, 13, nullptr}, esc});
  screen(scr_open_by_name, 1, 0, "NAVTEST");
  EXPECT_EQ(navtest::seen_at(3), "3.1") << "the first screen moves on from its own prompt";
  EXPECT_STREQ(top->screen_name, "NAVTEST");
  EXPECT_EQ(std::string(fld_text(top->screen_data, 2, 1)), "ACME");
  EXPECT_EQ(count("pop_end@2.1"), 1);
}

TEST_F(open_screen, TheCustomMenuGoesIntoTheMainMenu) {
  // The custom menu's prompts from the second on are put into the main menu from its second
  // prompt on, when its prompt 2's page says so.
  scr_output menus;
  scr_output_init(&menus);
  navtest::compile(&menus, R"(screen AccountingMenu
when (sn) probe,start
prompt A
  text "Sales"
  mask 10 10 50 20
prompt B
  text "Quit"
  mask 10 40 50 20
)");
  navtest::compile(&menus, R"(screen Custom Menu
prompt X
  text "X"
prompt Y
  text "Our report"
  page 1
prompt Z
  text "Our list"
)");
  ASSERT_EQ(scr_library_write(&menus, 1), scr_lib_ok);
  strings texts;
  actions["start"] = [&](PWS *w) {
    for (int16_t e = 1; e <= fld_text_count(w->screen_rec, scr_field::patch_text); ++e) {
      const char *t = fld_text(w->screen_rec, scr_field::patch_text, e);
      texts.emplace_back(t, std::strcspn(t, "\xFF"));
    }
  };
  script({esc});
  screen(scr_open_by_name, 1, 0, "ACCOUNTINGMENU");
  EXPECT_EQ(texts, (strings{"Sales", "Our report", "Our list", "Quit"}));
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
  scr_output_free(&menus);
}

TEST_F(open_screen, TheOverlayStackNeverWritesPastItsEnd) {
  static std::vector<void *> released;
  scr_services s{};
  s.tile = [](int32_t op, void *tile) {
    if (op == 13) released.push_back(tile);
  };
  scr_set_services(&s);
  int tiles[3];
  push_ovl_screen(&tiles[0]);
  push_ovl_screen(&tiles[1]);
  push_ovl_screen(&tiles[2]);
  EXPECT_EQ(top->ovl_depth, 3);
  EXPECT_EQ(pop_ovl_screen(), 2);
  EXPECT_EQ(pop_ovl_screen(), 1);
  EXPECT_EQ(pop_ovl_screen(), 1) << "the last tile's place stays";
  EXPECT_EQ(released, (std::vector<void *>{&tiles[2], &tiles[1], &tiles[0]}));

  for (int i = 0; i < 400; ++i) push_ovl_screen(&tiles[0]);
  EXPECT_EQ(top->ovl_depth, 255);
  EXPECT_EQ(top->ovl_tiles[0], nullptr) << "the bottom of the stack is never overwritten";
}

TEST_F(open_screen, TheNextWindowToActivate) {
  // Work spaces go to the head of the list: the sibling made first lies after w.
  PWS *parent = top;
  PWS *sibling = CreatePWS(parent);
  PWS *w = CreatePWS(parent);
  PWS *child = CreatePWS(w);
  PutPWS(top);
  int windows[4];
  for (PWS *p : {parent, w, child, sibling}) std::strcpy(p->screen_name, "S");
  struct Case {
    const char *name;
    void *child_window, *sibling_window, *parent_window;
    PWS *chosen;
  };
  globals_block()->main_pws = parent;
  const Case cases[] = {
      {"a child", &windows[0], &windows[1], &windows[2], child},
      {"a sibling", nullptr, &windows[1], &windows[2], sibling},
      {"an ancestor", nullptr, nullptr, &windows[2], parent},
      {"the main work space", nullptr, nullptr, nullptr, parent},
  };
  for (const Case &c : cases) {
    child->hwnd = c.child_window;
    sibling->hwnd = c.sibling_window;
    parent->hwnd = c.parent_window;
    host_requests_clear();
    scr_activate_next(w);
    ASSERT_EQ(host_request_count(), 1) << c.name;
    host_request r{};
    host_request_at(0, &r);
    EXPECT_EQ(r.service, host_svc_post) << c.name;
    EXPECT_EQ(r.id, 206u) << c.name;
    EXPECT_EQ(r.pws, c.chosen) << c.name;
  }
  globals_block()->main_pws = nullptr;
  for (PWS *p : {parent, w, child, sibling}) p->hwnd = nullptr;
}

TEST_F(open_screen, LaunchOpensAScreenOrHandsAProgramToTheRunLibrary) {
  static std::string ran;
  static int16_t modal_flag;
  scr_services s{};
  s.run_program = [] {
    PWS *w = pws_preamble();
    ran = w->func_arg;
    modal_flag = w->modal_flag;
  };
  scr_set_services(&s);
  script({esc});
  launch("NAVTEST", 0, 1);
  EXPECT_EQ(count("start@0.1"), 1);
  launch("REPORTS", 1, 0);
  EXPECT_EQ(ran, "REPORTS");
  EXPECT_EQ(modal_flag, 1);
}

// A screen that ends with a report of its own lets the report run time end it (a page printer
// waiting for its next page is woken); a report shared with the parent goes on there.
TEST_F(open_screen, AReportOfTheScreensOwnEndsWithIt) {
  static std::vector<PWS *> closed;
  static rpt_state own{}, shared{};
  struct report_case {
    const char *name;
    rpt_state *parents;  // the parent's report
    rpt_state *screens;  // the report the screen has at its end
    bool closes;
  };
  const report_case cases[] = {
      {"a report of its own", nullptr, &own, true},
      {"the parent's report", &shared, &shared, false},
      {"no report", nullptr, nullptr, false},
  };
  for (const report_case &c : cases) {
    SCOPED_TRACE(c.name);
    closed.clear();
    static PWS *ended;
    static rpt_state *at_end;
    ended = nullptr;
    at_end = c.screens;
    actions["end"] = [](PWS *w) {
      ended = w;
      w->lib_data[lib_slot::rpt_state] = at_end;
    };
    scr_report_entries e{};
    e.show_locked_title = [](int16_t) {};
    e.close_work_space = [](PWS *w) {
      closed.push_back(w);
      w->lib_data[lib_slot::rpt_state] = nullptr;  // the run time lets go of it
    };
    scr_set_report_entries(&e);
    top->lib_data[lib_slot::rpt_state] = c.parents;
    script({esc});
    screen(scr_open_by_number, 1, 9100, "");
    scr_set_report_entries(nullptr);
    if (ended) ended->lib_data[lib_slot::rpt_state] = nullptr;
    top->lib_data[lib_slot::rpt_state] = nullptr;
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(closed, c.closes ? std::vector<PWS *>{ended} : std::vector<PWS *>{});
  }
}

}  // namespace
