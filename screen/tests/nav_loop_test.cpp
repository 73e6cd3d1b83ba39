// The field-navigation loop: the navigation test screen driven by the scripted prompt input
// against the recording library "probe": the order of a turn's entries, Esc, key entries and the
// Task box, the line operations, a screen that quits at once and a script that runs out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "draw/draw.h"
#include "global_block.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/nav/input_seam.h"
#include "screen/nav/nav_loop.h"
#include "screen/run/functions.h"
#include "screen/run/open_screen.h"
#include "testsupport/pws_env.h"
#include "testsupport/script_guard.h"

// The recording library and the navigation test screen, shared with the screen-opening tests
// (open_screen_test.cpp declares the same).
namespace navtest {

// One handler call: "name@prompt.line".
std::vector<std::string> calls;
// What a handler does besides being recorded, by handler name.
std::map<std::string, std::function<void(PWS *)>> actions;

namespace {

const char *const handler_names[] = {
    "start",      "end",  "screen_enter", "file",  "head_enter",  "head_exit", "head_leave",
    "line_enter", "item", "qty",          "price", "notes_enter", "pop_start", "pop_end"};

template <int N>
int32_t handler(const char *) {
  PWS *w = pws_preamble();
  const std::string name = handler_names[N];
  calls.push_back(name + "@" + std::to_string(w->cur_prompt) + "." + std::to_string(w->cur_line));
  auto it = actions.find(name);
  if (it != actions.end()) it->second(w);
  return 0;
}

// Says the library is a customised build, as a screen's "DLL:" list asks.
int32_t version_info(const char *) {
  globals_block()->build_answer |= 0x3;
  return 0;
}

const sb_export probe_exports[] = {
    {1, "start", handler<0>},          {2, "end", handler<1>},
    {3, "screen_enter", handler<2>},   {4, "file", handler<3>},
    {5, "head_enter", handler<4>},     {6, "head_exit", handler<5>},
    {7, "head_leave", handler<6>},     {8, "line_enter", handler<7>},
    {9, "item", handler<8>},           {10, "qty", handler<9>},
    {11, "price", handler<10>},        {12, "notes_enter", handler<11>},
    {13, "pop_start", handler<12>},    {14, "pop_end", handler<13>},
    {99, "version_info", version_info}};

}  // namespace

std::string source_text() {
  std::ifstream in(std::string(VANTA_SOURCE_DIR) + "/data/screens/navtest.scr");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The navigation test screen with lines added after its "number" line and its name and
// number replaced when given.
std::string variant(const std::string &lines, const char *name, int number) {
  std::string t = source_text();
  if (name) {
    const size_t at = t.find("screen NavTest");
    t.replace(at, std::strlen("screen NavTest"), std::string("screen ") + name);
  }
  const size_t n = t.find("number 9100");
  t.replace(n, std::strlen("number 9100"),
            "number " + std::to_string(number ? number : 9100) + "\n" + lines);
  return t;
}

// A small pop-up screen of two prompts that the test screen opens by number (9101).
std::string navpop_text() {
  return R"(screen NavPop
number 9101
when (sn) probe,pop_start
when (se) probe,pop_end
prompt A
  text "A"
  mask 10 10 50 20
prompt B
  text "B"
  mask 10 40 50 20
)";
}

// A test's start: the recording library registered, an empty script that the loop's input
// takes, and the services at rest.
void begin() {
  ASSERT_EQ(sb_register_exports(lib_probe, "probe", probe_exports, std::size(probe_exports)),
            sb_ok);
  seam_clear();
  seam_install();
  scr_install_runner_services();
  nav_set_services(nullptr);
  scr_set_services(nullptr);
  scr_set_programs(nullptr, 0);
  calls.clear();
  actions.clear();
}

// A test's end: every scripted input taken (and none missing unless expected); what the
// screens left in top released.
void finish(PWS *top, int missed_expected) {
  EXPECT_EQ(seam_pending(), 0) << "scripted inputs left untaken";
  EXPECT_EQ(seam_missed(), missed_expected) << "inputs that found nothing scripted";
  scr_release_screen(top);
  actions.clear();
  nav_set_services(nullptr);
  scr_set_services(nullptr);
  scr_set_programs(nullptr, 0);
  sb_unregister_exports(lib_probe);
  seam_clear();
}

// Compiles a source into out (the registry resolves probe's handlers); the record.
memory_module *compile(scr_output *out, const std::string &text) {
  const uint32_t before = out->count;
  const int r = scr_compile_text(out, "navtest.scr", text.data(), text.size(), nullptr, nullptr);
  EXPECT_EQ(r, scr_ok) << (out->error_count ? out->errors[out->error_count - 1] : "");
  EXPECT_EQ(out->pending_count, 0u);
  return out->count > before ? out->records[out->count - 1].mmd : nullptr;
}

void script(std::initializer_list<seam_step> steps) {
  seam_push_steps(steps.begin(), static_cast<uint32_t>(steps.size()));
}
// Where input i was asked: "prompt.line".
std::string seen_at(int32_t i) {
  seam_seen s{};
  if (seam_seen_at(i, &s) != 0) return "none";
  return std::to_string(s.prompt) + "." + std::to_string(s.line);
}
std::vector<std::string> seen_all() {
  std::vector<std::string> v;
  for (int32_t i = 0; i < seam_seen_count(); ++i) v.push_back(seen_at(i));
  return v;
}

}  // namespace navtest

namespace {

using navtest::actions;
using navtest::calls;
using strings = std::vector<std::string>;

constexpr uint16_t key_enter = 13, key_esc = 27, key_file = 320;

// One line of a prompt's value in the screen's data record.
std::string line_of(PWS *w, int16_t prompt, int16_t line) {
  const char *t = fld_text(w->screen_data, prompt, line);
  return std::string(t, std::strcspn(t, "\xFF"));
}
std::vector<std::string> lines_of(PWS *w, int16_t prompt) {
  std::vector<std::string> v;
  for (int16_t l = 1; l <= fld_text_count(w->screen_data, prompt); ++l)
    v.push_back(line_of(w, prompt, l));
  return v;
}

using navtest::script;
using navtest::seen_all;
using navtest::seen_at;

class nav_loop : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    navtest::begin();
    scr_output_init(&out);
    top = pws_preamble();
    ASSERT_NE(top, nullptr);
    rec = compile(navtest::source_text());
  }
  void TearDown() override {
    navtest::finish(top, expect_missed);
    scr_output_free(&out);
    pws_env::TearDown();
  }
  memory_module *compile(const std::string &text) { return navtest::compile(&out, text); }

  ScriptGuard guard;
  scr_output out{};
  PWS *top = nullptr;
  memory_module *rec = nullptr;
  int expect_missed = 0;
};

TEST_F(nav_loop, EntriesRunInTheOrderOfTheTurns) {
  std::string slot_value;
  actions["head_exit"] = [&](PWS *) {
    slot_value = fld_text(static_cast<memory_module *>(nullptr), 2, 1);  // the running screen
  };
  script({{1, key_enter, "ACME"},
          {1, key_enter, "BOLT"},
          {1, key_enter, "5"},
          {1, key_enter, "9.95"},
          {6, key_esc, nullptr}});
  scr_open_record(0, rec);

  // Leaving runs after the move, with the prompt left current; entering before the input; the
  // prompt's lists before the screen's; a list row ends on the group's first column one down.
  EXPECT_EQ(calls, (strings{"start@0.1", "head_enter@2.1", "head_exit@2.1", "screen_enter@2.1",
                            "head_leave@2.1", "line_enter@3.1", "item@3.1", "screen_enter@3.1",
                            "qty@4.1", "screen_enter@4.1", "price@5.1", "screen_enter@5.1",
                            "line_enter@3.2", "end@3.2"}));
  EXPECT_EQ(seen_all(), (strings{"2.1", "3.1", "4.1", "5.1", "3.2"}));
  EXPECT_EQ(slot_value, "ACME");
  // The values stay readable by the caller (slot 1) after the screen has ended.
  EXPECT_EQ(std::string(fld_text(reinterpret_cast<memory_module *>(1), 4, 1)), "5");
  EXPECT_EQ(std::string(fld_text(reinterpret_cast<memory_module *>(1), 5, 1)), "9.95");
}

// A screen that starts in the work space of its caller (which had passed a customer hold)
// starts with the hold override cleared; the caller's other words stay.
TEST_F(nav_loop, AScreenStartsWithTheHoldOverrideCleared) {
  int seen = -1;
  PWS *ran_in = nullptr;
  actions["start"] = [&](PWS *w) {
    seen = w->hold_override;
    ran_in = w;
  };
  script({{6, key_esc, nullptr}});
  top->hold_override = 9;
  top->pws_flags8 |= pws8_run_in_caller;
  scr_open_record(0, rec);
  EXPECT_EQ(ran_in, top);
  EXPECT_EQ(seen, 0);
}

TEST_F(nav_loop, FilterRunsOnlyForAChangedValue) {
  script({{1, key_enter, "ACME"},
          {1, key_enter, nullptr},
          {1, key_enter, nullptr},
          {6, key_esc, nullptr}});
  scr_open_record(0, rec);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "qty@4.1"), 0) << "QTY was not changed";
  EXPECT_EQ(seen_all(), (strings{"2.1", "3.1", "4.1", "5.1"}));
}

TEST_F(nav_loop, EscEndsTheScreenUnlessItsFlagKeepsIt) {
  struct Case {
    const char *lines;
    strings inputs;  // where the inputs were asked
  };
  const Case cases[] = {{"", {"2.1"}}, {"flags no-esc\n", {"2.1", "2.1"}}};
  int number = 9200;
  for (const Case &c : cases) {
    calls.clear();
    seam_clear();
    memory_module *r =
        compile(navtest::variant(c.lines, ("ESC" + std::to_string(number)).c_str(), number));
    ++number;
    actions["file"] = [](PWS *w) { w->pws_flags1 |= pws1_end_screen; };
    script({{6, key_esc, nullptr}});
    if (c.inputs.size() > 1) script({{14, key_file, nullptr}});
    scr_open_record(0, r);
    EXPECT_EQ(seen_all(), c.inputs) << c.lines;
    EXPECT_EQ(calls.back(), "end@2.1") << c.lines;
  }
}

TEST_F(nav_loop, KeyEntriesAndTheTaskBox) {
  static int task_boxes;
  static int32_t task_result;
  nav_services s{};
  s.task_box = [] {
    ++task_boxes;
    return task_result;
  };
  nav_set_services(&s);
  struct Case {
    uint16_t key;
    bool no_task_box;
    int32_t result;
    int boxes;
    bool ends;  // the key ended the screen
  };
  const Case cases[] = {
      {key_file, false, 1, 0, false},  // the screen's key entry, no Task box
      {327, false, 1, 1, false},       // the Task box, which leaves the screen running
      {327, false, 0, 1, true},        // a 0 from the Task box ends the screen
      {327, true, 0, 0, false},        // the Task-box key turned off
  };
  for (const Case &c : cases) {
    calls.clear();
    seam_clear();
    task_boxes = 0;
    task_result = c.result;
    actions["start"] = [&](PWS *w) {
      if (c.no_task_box) w->pws_flags2 |= pws2_no_task_box;
    };
    script({{14, c.key, nullptr}});
    if (!c.ends) script({{6, key_esc, nullptr}});
    scr_open_record(0, rec);
    EXPECT_EQ(task_boxes, c.boxes) << c.key;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "file@2.1"), c.key == key_file ? 1 : 0);
    EXPECT_EQ(calls.back(), "end@2.1");
    EXPECT_EQ(seam_seen_count(), c.ends ? 1 : 2) << c.key;
  }
}

TEST_F(nav_loop, LineOperationsOfTheCoupledList) {
  // Three rows in the list: A 1 x, B 2 y, C 3 z.
  const auto fill = [](PWS *w) {
    const char *cols[3][3] = {{"A", "B", "C"}, {"1", "2", "3"}, {"x", "y", "z"}};
    for (int16_t c = 0; c < 3; ++c)
      for (int16_t l = 0; l < 3; ++l)
        fld_put(w->screen_data, static_cast<int16_t>(3 + c), l + 1, cols[c][l]);
  };
  struct Case {
    const char *name;
    uint16_t downs;  // lines down from the first before the operation
    uint16_t event;
    strings items, qtys;
    const char *after;  // where the next input was asked
  };
  const Case cases[] = {
      {"delete", 1, 11, {"A", "C"}, {"1", "3"}, "3.2"},
      {"delete the last row", 2, 11, {"A", "B"}, {"1", "2"}, "3.2"},  // the cursor moves up
      {"insert", 1, 12, {"A", "", "B", "C"}, {"1", "", "2", "3"}, "3.2"},
      {"duplicate", 1, 21, {"A", "B", "B", "C"}, {"1", "2", "2", "3"}, "3.2"},
  };
  for (const Case &c : cases) {
    calls.clear();
    seam_clear();
    strings items, qtys;
    actions["start"] = fill;
    actions["end"] = [&](PWS *w) {
      items = lines_of(w, 3);
      qtys = lines_of(w, 4);
    };
    script({{1, key_enter, nullptr}});  // HEAD -> the list
    for (uint16_t i = 0; i < c.downs; ++i) script({{2, 0, nullptr}});
    script({{c.event, 0, nullptr}, {6, key_esc, nullptr}});
    scr_open_record(0, rec);
    while (!items.empty() && items.back().empty() && items.size() > c.items.size())
      items.pop_back();
    while (!qtys.empty() && qtys.back().empty() && qtys.size() > c.qtys.size()) qtys.pop_back();
    EXPECT_EQ(items, c.items) << c.name;
    EXPECT_EQ(qtys, c.qtys) << c.name;
    EXPECT_EQ(seen_at(seam_seen_count() - 1), c.after) << c.name;
  }
}

TEST_F(nav_loop, SplitAndJoinOfALineOutsideTheList) {
  struct Case {
    const char *name;
    const char *first, *second;  // the notes' lines before
    uint16_t caret, event;
    strings after;
  };
  const Case cases[] = {
      {"split at the caret", "hello", nullptr, 3, 12, {"he", "llo"}},
      {"split at the start", "hello", nullptr, 1, 12, {"", "hello"}},
      {"join", "ab", "cd", 0, 16, {"abcd"}},
      {"join on the last line", "ab", nullptr, 0, 16, {"ab"}},
  };
  int number = 9300;
  for (const Case &c : cases) {
    calls.clear();
    seam_clear();
    memory_module *r = compile(
        navtest::variant("start NOTES\n", ("NOTES" + std::to_string(number)).c_str(), number));
    ++number;
    strings notes;
    uint16_t caret_after = 0;
    actions["start"] = [&](PWS *w) {
      fld_put(w->screen_data, 6, 1, c.first);
      if (c.second) fld_put(w->screen_data, 6, 2, c.second);
      w->caret_pos = c.caret;
    };
    actions["end"] = [&](PWS *w) {
      notes = lines_of(w, 6);
      caret_after = w->caret_pos;
    };
    script({{c.event, 0, nullptr}, {6, key_esc, nullptr}});
    scr_open_record(0, r);
    EXPECT_EQ(notes, c.after) << c.name;
    EXPECT_EQ(seen_at(0), "6.1") << "the screen starts on its starting prompt";
    if (c.event == 16) {
      EXPECT_EQ(caret_after, std::strlen(c.first) + 1) << c.name;
    }
  }
}

// Before an automatic list box the loop waits for the screen to be painted by another thread:
// it lets go of every level this thread holds, not just one, and holds as many again after.
TEST_F(nav_loop, WaitingForThePaintLetsGoOfTheWholeLock) {
  static std::atomic<bool> painter_got;
  static std::atomic<uint32_t> depth_at_box;
  static std::atomic<int> boxes;
  painter_got = false;
  depth_at_box = 0;
  boxes = 0;
  std::thread painter;
  actions["head_exit"] = [&](PWS *w) {
    dc_lock_take(w);  // a program keeps a level of the lock past its function
    w->pws_flags4 |= pws4_auto_list;
    w->pws_flags11.fetch_and(~pws11_painted);
    painter = std::thread([w] {
      for (int i = 0; i < 2000 && !painter_got; ++i) {
        if (dc_lock_try(w) == dc_try_taken) {
          painter_got = true;
          dc_lock_release(w);
        } else {
          win_sleep(1);
        }
      }
      w->pws_flags11.fetch_or(pws11_painted);
    });
  };
  nav_services s{};
  s.auto_list_box = [] {
    ++boxes;
    depth_at_box = dc_lock_depth(pws_preamble());
  };
  nav_set_services(&s);
  script({{1, key_enter, "ACME"}, {6, key_esc, nullptr}});
  scr_open_record(0, rec);
  ASSERT_TRUE(painter.joinable());
  painter.join();
  EXPECT_TRUE(painter_got.load()) << "the painting thread never got the lock";
  EXPECT_EQ(boxes.load(), 1);
  EXPECT_EQ(depth_at_box.load(), 2u) << "the loop's level and the program's, both held again";
}

TEST_F(nav_loop, QuitAtOnceLeavesOutTheEndEntries) {
  actions["head_exit"] = [](PWS *w) { w->pws_flags3 |= pws3_quit_now; };
  script({{1, key_enter, nullptr}});
  scr_open_record(0, rec);
  EXPECT_EQ(calls, (strings{"start@0.1", "head_enter@2.1", "head_exit@2.1"}));
}

TEST_F(nav_loop, AnInputWithNothingScriptedQuitsTheScreenAndFailsLoudly) {
  expect_missed = 1;
  scr_open_record(0, rec);
  EXPECT_EQ(seam_missed(), 1);
  const auto failures = guard.take_failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("nothing scripted"), std::string::npos) << failures[0];
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "end@2.1"), 0);
}

TEST_F(nav_loop, AScreenWithoutRecordDoesNotRun) {
  scr_open_record(0, nullptr);
  memory_module *empty = sb_alloc_module(64);
  scr_open_record(0, empty);
  sb_free_module(empty);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(seam_seen_count(), 0);
}

}  // namespace
