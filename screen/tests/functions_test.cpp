// Function lists and the function runner: which entries an event and a mask select, against a
// recording library of exports in the registry; numbers, arguments and the flags a function
// sets; the run types and the entry-selecting runs; cut lists; runs nested in a function and
// runs that wait for another's; screens opened by entries and the "RUN" entry.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "global_block.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "rt/field.h"
#include "rt/scriptfn.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/run/functions.h"
#include "testsupport/pws_env.h"

namespace {

// One call of a recorded export.
struct call {
  uint16_t ordinal;
  std::string arg;      // func_arg as the function found it
  uint16_t pmt_event;   // the work space's event then
  uint16_t run_event;   // the event the entries were matched against
  uint16_t cur_prompt;  // current prompt then
  int16_t num[3];       // func_num then
  uint16_t func_busy;   // func_busy then
  bool dc_held;         // the work space's device-context lock was taken then
};
std::vector<call> calls;

// What some exports do to the work space when called.
int again_left = 0;      // ordinal 10 asks to run once more while this is positive
uint16_t set_event = 0;  // ordinal 14 sets pmt_event to this
const char *inner = "";  // ordinal 13 runs this one-entry list (ordinal) inside itself

void record(uint16_t ordinal) {
  PWS *w = pws_preamble();
  call c{ordinal,       w->func_arg, w->pmt_ctl.exit_code, w->run_event,
         w->cur_prompt, {},          w->func_busy,         (w->dc_lock.load() & 1) != 0};
  std::memcpy(c.num, w->func_num, sizeof c.num);
  calls.push_back(c);
}

template <uint16_t N>
int32_t recorded(const char *) {
  record(N);
  PWS *w = pws_preamble();
  switch (N) {
    case 10:
      if (again_left-- > 0) w->pws_flags1 |= pws1_run_again;
      break;
    case 11:
      w->pws_flags2 |= pws2_stop_list;
      break;
    case 12:
      w->pws_flags3 |= pws3_quit_now;
      break;
    case 13: {
      int16_t out = 1;
      pmtfunc("0", "20", inner, "INNER", "", fn_type_normal, &out);
      break;
    }
    case 14:
      w->pmt_ctl.exit_code = set_event;
      break;
    default:
      break;
  }
  return 0;
}

const sb_export exports[] = {
    {1, "h1", recorded<1>},      {2, "h2", recorded<2>},       {3, "h3", recorded<3>},
    {4, "h4", recorded<4>},      {5, "h5", recorded<5>},       {6, "h6", recorded<6>},
    {7, "h7", recorded<7>},      {8, "h8", recorded<8>},       {10, "again", recorded<10>},
    {11, "stop", recorded<11>},  {12, "quit", recorded<12>},   {13, "nested", recorded<13>},
    {14, "event", recorded<14>}, {8191, "far", recorded<8191>}};

// What an open-screen service was asked for.
struct opened {
  uint16_t flags;
  int16_t data_first;
  uint16_t number;
};
std::vector<opened> screens_opened;
bool quit_on_open = false;
void open_screen(uint16_t flags, int16_t data_first, uint16_t number, const char *) {
  screens_opened.push_back({flags, data_first, number});
  if (quit_on_open) pws_preamble()->pws_flags3 |= pws3_quit_now;
}

class functions : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(sb_register_exports(lib_billing, "billing", exports, std::size(exports)), sb_ok);
    calls.clear();
    screens_opened.clear();
    again_left = 0;
    quit_on_open = false;
    scr_output_init(&out);
    msg_log_clear();
  }
  void TearDown() override {
    w->screen_rec = nullptr;
    scr_output_free(&out);
    if (rec) sb_free_module(rec);
    fn_set_services(nullptr);
    sb_unregister_exports(lib_billing);
    global_block *gb = globals_block();
    gb->run_entry_f2 = gb->run_entry_f3 = 0;
    gb->global_funcs2[0] = 0;
    pws_env::TearDown();
  }

  // Compiles a screen (the registry resolves billing's handlers) and loads it with prompt 1
  // current, as the navigation loop has it before a dispatch.
  void load(const std::string &source) {
    ASSERT_EQ(scr_compile_text(&out, "t.scr", source.data(), source.size(), nullptr, nullptr),
              scr_ok)
        << (out.error_count ? out.errors[0] : "");
    ASSERT_EQ(out.pending_count, 0u);
    use(out.records[out.count - 1].mmd);
  }
  void use(memory_module *r) {
    w->screen_rec = r;
    loadscrfuncs(r);
    w->cur_prompt = 1;
    w->cur_line = 1;
    loadpmtfuncs(r);
  }
  // The step's event, as the dispatch sets it.
  void event(uint16_t ev, uint16_t key = 0) {
    w->pmt_ctl.exit_code = w->run_event = ev;
    w->pmt_ctl.end_key = key;
  }
  static std::string ordinals() {
    std::string s;
    for (const call &c : calls) s += (s.empty() ? "" : " ") + std::to_string(c.ordinal);
    return s;
  }

  PWS *w = nullptr;
  scr_output out{};
  memory_module *rec = nullptr;  // a record built with the field library
};

// One prompt whose entries answer the events and conditions of the event table.
const char *const mask_screen = R"(screen MASKS
prompt A
  text "A"
  when (enter) billing,h1
  when (enter, down) billing,h2
  when (enter, key:320) billing,h3
  when (enter, if-changed) billing,h4
  when (changed) billing,h5
  when (key:357) billing,h6
  when (any) billing,h7
  when (key:380) billing,h8
)";

TEST_F(functions, EventsAndMasksSelectTheEntries) {
  load(mask_screen);
  struct Case {
    uint16_t event, key;
    bool changed;
    const char *runs;
  };
  const Case cases[] = {
      {1, 0, false, "1 2 3 7"},     // event bits; an entry without mask runs too
      {1, 0, true, "1 2 3 4 5 7"},  // the filter and the condition hold now
      {2, 0, false, "2 7"},         // mask 3 runs for events 1 and 2
      {3, 0, true, "5 7"},          // only the condition test
      {14, 320, false, "3 7 8"},    // the key of last_key, and key code 380 on every key
      {14, 321, false, "7 8"},      //
      {25, 0, true, "6"},           // key code 357; no entry without mask
      {28, 0, false, ""},           // key code 371 only; without mask only when changed
      {28, 0, true, "7"},           //
      {50, 0, false, "8"},          // key code 380
      {0, 0, false, "7"},           // no event: entries without mask
      {54, 0, true, ""},            // re-evaluating the mouse: none without mask
  };
  for (const Case &c : cases) {
    calls.clear();
    event(c.event, c.key);
    w->pws_flags1 = c.changed ? pws1_value_changed : 0;
    int16_t none = -1;
    EXPECT_NE(fn_run_prompt(&none), 0);
    EXPECT_EQ(ordinals(), c.runs) << "event " << c.event << " key " << c.key << " changed "
                                  << c.changed;
    EXPECT_EQ(none, calls.empty() ? 1 : 0);
  }
}

TEST_F(functions, ConditionsOfInputAndFilters) {
  load(R"(screen CONDS
prompt A
  text "A"
  when (filled) billing,h1
  when (blank) billing,h2
  when (unchanged) billing,h3
  when (changed, if-filled) billing,h4
  when (changed, if-blank) billing,h5
)");
  struct Case {
    const char *input;
    bool changed;
    const char *runs;
  };
  // Event 15 matches by the condition test only; then the filter decides.
  const Case cases[] = {
      {"X", false, "1 3"},
      {"", false, "2 3"},
      {"", true, "2 5"},
      {"X", true, "1 4"},
  };
  for (const Case &c : cases) {
    calls.clear();
    event(15);
    std::strcpy(w->input_buf, c.input);
    w->pws_flags1 = c.changed ? pws1_value_changed : 0;
    fn_run_prompt(nullptr);
    EXPECT_EQ(ordinals(), c.runs) << "input '" << c.input << "' changed " << c.changed;
  }
}

TEST_F(functions, NumbersAndArgumentsReachTheFunction) {
  struct Case {
    const char *third;
    uint16_t ordinal;  // what runs; 0 = nothing
  };
  // The third number is 16 bits: below -8192 its low 15 bits, else its absolute value, and
  // bit 0x4000 never counts.
  const Case cases[] = {{"-5", 5}, {"-8193", 8191}, {"16385", 1}, {"3", 3}, {"16384", 0}};
  for (const Case &c : cases) {
    calls.clear();
    msg_log_clear();
    event(1);
    int16_t out = -1;
    EXPECT_NE(pmtfunc("0", "20", c.third, "CASH/1/", "1", fn_type_normal, &out), 0);
    EXPECT_EQ(out, 0) << c.third;
    if (c.ordinal) {
      ASSERT_EQ(calls.size(), 1u) << c.third;
      EXPECT_EQ(calls[0].ordinal, c.ordinal);
      EXPECT_EQ(calls[0].arg,
                "CASH\xFF"
                "1\xFF");
      EXPECT_EQ(calls[0].num[0], 0);
      EXPECT_EQ(calls[0].num[1], lib_billing);
      EXPECT_EQ(calls[0].func_busy, 1);
    } else {
      EXPECT_TRUE(calls.empty());
      EXPECT_NE(logged("Function 0,20,0 is not available."), -1);
    }
    EXPECT_EQ(w->func_arg[0], 0) << "func_arg is cleared after the run";
    EXPECT_EQ(w->func_busy, 0);
  }
  // A second number of 0 names no function: nothing is called, nothing said.
  calls.clear();
  msg_log_clear();
  int16_t out = -1;
  EXPECT_NE(pmtfunc("0", "0", "1", "", "1", fn_type_normal, &out), 0);
  EXPECT_EQ(out, 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(msg_log_count(), 0);
}

TEST_F(functions, FlagsAFunctionSetsSteerTheWalk) {
  // Four entries for event 1: h1, then the special one, then h2, h3.
  const auto lists = [](const char *special) {
    return std::string("1\xFF") + special +
           "\xFF"
           "2\xFF"
           "3";
  };
  struct Case {
    const char *special;
    uint16_t result;
    const char *runs;
    uint8_t stopped;  // list_stopped afterwards
  };
  const Case cases[] = {
      {"10", 1, "1 10 10 10 2 3", 0},  // run again twice, then on
      {"11", 1, "1 11", 1},            // stops the list after itself
      {"12", 0, "1 12", 0},            // quits the screen
  };
  for (const Case &c : cases) {
    calls.clear();
    again_left = 2;
    w->list_stopped = 0;
    w->pws_flags3 &= ~pws3_quit_now;
    event(1);
    const std::string third = lists(c.special);
    EXPECT_EQ(pmtfunc("0\xFF"
                      "0\xFF"
                      "0\xFF"
                      "0",
                      "20\xFF"
                      "20\xFF"
                      "20\xFF"
                      "20",
                      third.c_str(), "",
                      "1\xFF"
                      "1\xFF"
                      "1\xFF"
                      "1",
                      fn_type_normal, nullptr),
              c.result)
        << c.special;
    EXPECT_EQ(ordinals(), c.runs) << c.special;
    EXPECT_EQ(w->list_stopped, c.stopped) << c.special;
    EXPECT_EQ(w->pws_flags1 & pws1_run_again, 0u);
    EXPECT_EQ(w->pws_flags2 & pws2_stop_list, 0u);
  }

  // Functions suspended, or stopped for this step: no entry runs.
  for (int suspended = 0; suspended < 2; ++suspended) {
    calls.clear();
    w->pws_flags3 = suspended ? pws3_funcs_suspended : 0;
    w->funcs_stopped = suspended ? 0 : 1;
    int16_t out = -1;
    EXPECT_NE(pmtfunc("0", "20", "1", "", "1", fn_type_normal, &out), 0);
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(calls.empty());
  }
}

TEST_F(functions, AFunctionThatChangesTheEventChangesWhatFollowsMatch) {
  // h14 turns the event into 2: the next entries are matched against event 2.
  set_event = 2;
  event(1);
  pmtfunc(
      "0\xFF"
      "0\xFF"
      "0",
      "20\xFF"
      "20\xFF"
      "20",
      "14\xFF"
      "1\xFF"
      "2",
      "",
      "1\xFF"
      "1\xFF"
      "2",
      fn_type_normal, nullptr);
  EXPECT_EQ(ordinals(), "14 2");
  EXPECT_EQ(calls[0].run_event, 1);
}

TEST_F(functions, RunTypes) {
  load(R"(screen TYPES
prompt A
  text "A"
  when (enter) billing,h1
  when (key:372) billing,h2
  when (key:372, if-changed) billing,h3
  when (key:373) billing,h4
  when (key:387) billing,h5
  when (any) billing,h6
)");
  struct Case {
    int16_t type;
    bool changed;
    const char *runs;
  };
  const Case cases[] = {
      {fn_type_normal, false, "1 6"}, {fn_type_first, false, "1"}, {fn_type_left, false, "2"},
      {fn_type_left, true, "2 3"},    {fn_type_key3, false, "4"},  {fn_type_key4, false, "5"},
  };
  for (const Case &c : cases) {
    calls.clear();
    event(1);
    w->run_type = c.type;
    w->pws_flags1 = c.changed ? pws1_value_changed : 0;
    fn_run_prompt(nullptr);
    EXPECT_EQ(ordinals(), c.runs) << "run type " << c.type;
  }
  calls.clear();
  w->pws_flags1 = 0;
  fn_run_left_prompt(nullptr);
  EXPECT_EQ(ordinals(), "2");
  // Only the first entry is looked at, also when it does not run.
  calls.clear();
  event(3);
  w->run_type = fn_type_first;
  fn_run_prompt(nullptr);
  EXPECT_EQ(ordinals(), "") << "the entry without mask is not the first";
}

const char *const phase_screen = R"(screen PHASES
when (sn) billing,h1 START
when (se) billing,h2
when (pe) billing,h3
when (key:375) billing,h4
when (sn, se) billing,h5
when (enter) billing,h6
prompt A
  text "A"
  when (pe) billing,h7
  when (enter) billing,h8
)";

TEST_F(functions, EntrySelectingRunsPickByMask) {
  load(phase_screen);
  struct Case {
    uint16_t (*run)();
    const char *runs;
  };
  const Case cases[] = {
      {fn_run_start, "1 5"},
      {fn_run_end, "2 5"},
      {fn_run_entering, "7 3"},  // the prompt's, then the screen's
  };
  for (const Case &c : cases) {
    calls.clear();
    event(0);
    EXPECT_NE(c.run(), 0);
    EXPECT_EQ(ordinals(), c.runs);
  }
  calls.clear();
  fn_run_start();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].arg, "START");

  // The screen's own lists for event 1 run the one entry that names it.
  calls.clear();
  event(1);
  fn_run_screen(nullptr);
  EXPECT_EQ(ordinals(), "6");
}

TEST_F(functions, EntrySelectingRunsStopAtTheFirstQuit) {
  load(R"(screen QUITS
when (sn) billing,h1
when (sn) billing,quit
when (sn) billing,h2
prompt A
  text "A"
)");
  event(0);
  EXPECT_EQ(fn_run_start(), 0);
  EXPECT_EQ(ordinals(), "1 12");
}

TEST_F(functions, ReentryRunsTheScreensKey375Entries) {
  load(phase_screen);
  event(15);
  w->pws_flags2 = 0;
  EXPECT_NE(sreentryfnc(w), 0);
  EXPECT_EQ(ordinals(), "4");
  EXPECT_TRUE(w->pws_flags2 & pws2_reentry_run) << "left for the dispatch that follows";
  // While the bit is set the condition test takes key-375 entries on any event it serves.
  calls.clear();
  fn_run_screen(nullptr);
  EXPECT_EQ(ordinals(), "4");
  // Event 39 runs entries only in a re-entry run or when the screen asked for key 375.
  calls.clear();
  w->pws_flags2 = 0;
  event(39);
  fn_run_screen(nullptr);
  EXPECT_EQ(ordinals(), "");
  w->pws_flags12 = pws12_reentry_key;
  fn_run_screen(nullptr);
  EXPECT_EQ(ordinals(), "4");
}

TEST_F(functions, ClickEventsMakeTheClickedPromptCurrent) {
  load(R"(screen CLICKS
prompt A
  text "A"
  when (key:358) billing,h1
  when (key:342) billing,h2
prompt B
  text "B"
)");
  event(27);
  w->click_prompt = 2;
  w->click_line = 3;
  w->cur_line = 4;
  w->list_top = 7;
  fn_run_prompt(nullptr);
  ASSERT_EQ(ordinals(), "1");
  EXPECT_EQ(calls[0].cur_prompt, 2);
  EXPECT_EQ(w->cur_line, 3);
  EXPECT_EQ(w->return_prompt, 1) << "kept for the loop to go back to";
  EXPECT_EQ(w->return_line, 4);
  EXPECT_EQ(w->list_top_saved, 7);

  // Without a click, key code 358 does not match event 27.
  calls.clear();
  w->cur_prompt = 1;
  w->click_prompt = 0;
  fn_run_prompt(nullptr);
  EXPECT_EQ(ordinals(), "");

  calls.clear();
  event(33);
  w->cur_prompt = 1;
  w->click_prompt = 2;
  w->click_line = 0;
  w->cur_line = 5;
  w->lbx_held = 1;
  fn_run_prompt(nullptr);
  ASSERT_EQ(ordinals(), "2");
  EXPECT_EQ(calls[0].cur_prompt, 2);
  EXPECT_EQ(w->cur_line, 5) << "a clicked line of 0 leaves the line";
  EXPECT_EQ(w->lbx_held, 0);
}

TEST_F(functions, AMouseEvaluationThatRunsNothingMarksThePrompt) {
  load(R"(screen MOUSE
prompt A
  text "A"
  when (key:385) billing,h1
prompt B
  text "B"
  when (enter) billing,h2
)");
  event(54);
  fn_run_prompt(nullptr);
  EXPECT_EQ(ordinals(), "1");
  EXPECT_EQ(w->prompt_recs[1]->marks & pr_mark_mouse_unrun, 0);
  w->cur_prompt = 2;
  loadpmtfuncs(w->screen_rec);
  fn_run_prompt(nullptr);
  EXPECT_TRUE(w->prompt_recs[2]->marks & pr_mark_mouse_unrun);
  EXPECT_EQ(w->prompt_recs[1]->marks & pr_mark_mouse_unrun, 0);
  w->pws_flags6 = pws6_mark_prompt1;  // the mark goes to prompt 1
  fn_run_prompt(nullptr);
  EXPECT_TRUE(w->prompt_recs[1]->marks & pr_mark_mouse_unrun);
}

TEST_F(functions, OnlyEvents29And30RunWhileTheWorkSpaceSaysSo) {
  load(R"(screen ONLY
prompt A
  text "A"
  when (enter) billing,h1
  when (key:374) billing,h2
)");
  w->pws_flags14 = pws14_only_29_30;
  event(1);
  fn_run_prompt(nullptr);
  EXPECT_EQ(ordinals(), "");
  event(29);
  fn_run_prompt(nullptr);
  EXPECT_EQ(ordinals(), "2");
}

TEST_F(functions, PageModeWalksAgainWithTheEventItselfOnce) {
  // In page mode event 17 runs as 3: an entry that 3 does not run sends the walk round again
  // with 17, whose condition test takes the changed entry; the walk then ends.
  load(R"(screen PAGES
prompt A
  text "A"
  when (down) billing,h1
  when (changed) billing,h2
)");
  w->pws_flags1 = pws1_page_mode | pws1_value_changed;
  w->pmt_ctl.exit_code = 17;
  w->run_event = 3;
  fn_run_prompt(nullptr);
  ASSERT_EQ(ordinals(), "2");
  EXPECT_EQ(calls[0].run_event, 17);
  // Nothing matches either event: the walk still ends.
  calls.clear();
  w->pws_flags1 = pws1_page_mode;
  w->run_event = 3;
  fn_run_prompt(nullptr);
  EXPECT_EQ(ordinals(), "");
}

TEST_F(functions, ARefusedSupervisorPasswordPutsTheValueBack) {
  load(R"(screen SUPER
prompt A
  text "A"
  flags2 supervisor
  when (enter) billing,h1
)");
  event(1);
  w->pws_flags1 = pws1_value_changed;
  std::strcpy(w->entry_value, "OLD");
  std::strcpy(w->input_buf, "NEW");
  int16_t out = -1;
  EXPECT_NE(fn_run_prompt(&out), 0);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(ordinals(), "");
  EXPECT_NE(logged("No supervisor password has been set."), -1);
  EXPECT_STREQ(w->input_buf, "OLD");
  EXPECT_EQ(w->funcs_stopped, 1);
  EXPECT_EQ(w->pmt_ctl.exit_code, 1);
  EXPECT_EQ(w->asking_supervisor, 0);
  // An unchanged value asks nothing.
  w->funcs_stopped = 0;
  w->pws_flags1 = 0;
  msg_log_clear();
  fn_run_prompt(nullptr);
  EXPECT_EQ(ordinals(), "1");
  EXPECT_EQ(msg_log_count(), 0);
}

TEST_F(functions, ListsLongerThanTheWorkSpaceHoldsAreCutAtAnEntryAndSaid) {
  // 300 screen entries made with the field library (the compiler refuses such a screen).
  rec = sb_alloc_module(256);
  std::string l1, l2, l3, l5;
  for (int i = 0; i < 300; ++i) {
    l1 += i ? "\xFF"
              "0"
            : "0";
    l2 += i ? "\xFF"
              "20"
            : "20";
    l3 += i ? "\xFF"
              "1"
            : "1";
    l5 += i ? "\xFF"
              "1"
            : "1";
  }
  std::string p1, p2, p3;  // prompt 1: 25 entries in one element
  for (int i = 0; i < 25; ++i) {
    p1 += i ? "\xFE"
              "0"
            : "0";
    p2 += i ? "\xFE"
              "20"
            : "20";
    p3 += i ? "\xFE"
              "1"
            : "1";
  }
  const std::pair<int16_t, std::string> fields[] = {
      {scr_field::name, "LONG"},    {3, l1},  {4, l2},  {5, l3},  {7, l5},
      {scr_field::patch_text, "A"}, {24, p1}, {25, p2}, {26, p3}, {28, p3}};
  for (const auto &[f, t] : fields) ASSERT_EQ(fld_put(rec, f, 0, t.c_str()), fld_ok);
  use(rec);
  // list 1 holds 250 entries ("0" and a separator each), list 2 would hold 266.
  EXPECT_NE(logged("?Function lists of screen LONG are too long: entries from 251 on will not "
                   "run"),
            -1);
  EXPECT_EQ(std::strlen(w->scr_funcs.list1), 499u);
  EXPECT_EQ(std::strlen(w->scr_funcs.list2), 749u) << "cut at the same entry";
  // The prompt's list 2 holds 16 entries ("20" and a separator each), list 1 would hold 20.
  EXPECT_NE(logged("?Function lists of prompt 1 of screen LONG are too long: entries from 17 on"),
            -1);
  EXPECT_EQ(std::strlen(w->pmt_funcs.list1), 31u);
  EXPECT_EQ(std::strlen(w->pmt_funcs.list2), 47u);

  // The runs see every entry that was kept: the screen's run is not cut again.
  event(1);
  fn_run_screen(nullptr);
  EXPECT_EQ(calls.size(), 250u);
  calls.clear();
  fn_run_prompt(nullptr);
  EXPECT_EQ(calls.size(), 16u);
}

TEST_F(functions, ListsThatFitAreLoadedWhole) {
  load(phase_screen);
  EXPECT_EQ(msg_log_count(), 0);
  EXPECT_STREQ(w->scr_funcs.list1,
               "0\xFF"
               "0\xFF"
               "0\xFF"
               "0\xFF"
               "0\xFF"
               "0");
  EXPECT_STREQ(w->pmt_funcs.list2,
               "20\xFF"
               "20")
      << "0xFE became 0xFF";
  // Prompt 0 is no prompt, and a record without data leaves the screen's lists alone.
  w->cur_prompt = 0;
  loadpmtfuncs(w->screen_rec);
  EXPECT_EQ(w->pmt_funcs.list1[0], 0);
  loadscrfuncs(nullptr);
  EXPECT_NE(w->scr_funcs.list1[0], 0);
  // A screen without entries of its own empties them.
  load("screen NONE\nprompt A\n  text \"A\"\n");
  EXPECT_EQ(w->scr_funcs.list1[0], 0);
  EXPECT_EQ(w->scr_funcs.list5[0], 0);
}

TEST_F(functions, AnArgumentTooLongForTheWorkSpaceIsNotRun) {
  const std::string arg(120, 'A');
  event(1);
  int16_t out = -1;
  EXPECT_NE(pmtfunc("0\xFF"
                    "0",
                    "20\xFF"
                    "20",
                    "1\xFF"
                    "2",
                    (arg + "\xFF"
                           "B")
                        .c_str(),
                    "1\xFF"
                    "1",
                    fn_type_normal, &out),
            0);
  EXPECT_EQ(ordinals(), "2");
  EXPECT_NE(logged("?Function 0,20,1 not run: its argument is longer than 99 characters"), -1);
}

TEST_F(functions, AFunctionRunningEntriesOfItsOwnWorkSpaceDoesNotWaitForItself) {
  inner = "1";
  event(1);
  pmtfunc("0", "20", "13", "OUTER", "1", fn_type_normal, nullptr);
  ASSERT_EQ(ordinals(), "13 1");
  EXPECT_EQ(calls[1].arg, "INNER");
  EXPECT_EQ(calls[1].func_busy, 1);
  EXPECT_EQ(w->func_busy, 0);
  EXPECT_EQ(w->func_arg[0], 0);
}

TEST_F(functions, NestedRunsGiveTheOuterFunctionItsNumbersAndArgumentBack) {
  // The outer function looks at func_arg and func_num after the inner run.
  static std::string seen_arg;
  static int16_t seen_third;
  static uint16_t seen_busy;
  static const sb_export probe[] = {{1, "outer", [](const char *) -> int32_t {
                                       PWS *p = pws_preamble();
                                       pmtfunc("0", "20", "2", "INNER", "", 0, nullptr);
                                       seen_arg = p->func_arg;
                                       seen_third = p->func_num[2];
                                       seen_busy = p->func_busy;
                                       return 0;
                                     }}};
  ASSERT_EQ(sb_register_exports(lib_quote, "quote", probe, 1), sb_ok);
  event(1);
  pmtfunc("0", "23", "1", "OUTER", "1", fn_type_normal, nullptr);
  sb_unregister_exports(lib_quote);
  EXPECT_EQ(ordinals(), "2");
  EXPECT_EQ(calls[0].arg, "INNER");
  EXPECT_EQ(seen_arg, "OUTER");
  EXPECT_EQ(seen_third, 1);
  EXPECT_EQ(seen_busy, 1);
}

TEST_F(functions, ARunWaitsWhileAnotherFunctionOfTheWorkSpaceRuns) {
  event(1);
  w->func_busy = 1;  // another thread's function of this work space
  std::atomic<bool> done{false};
  std::thread other([&] {
    PutPWS(w);
    pmtfunc("0", "20", "1", "", "1", fn_type_normal, nullptr);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(done.load());
  EXPECT_TRUE(calls.empty());
  w->func_busy = 0;
  other.join();
  EXPECT_EQ(ordinals(), "1");
  EXPECT_EQ(w->func_busy, 0);
}

TEST_F(functions, NoFunctionRunsUnderTheDeviceContextLock) {
  // This thread holds the lock twice; the host paints the window until another thread, which
  // can only get on once the lock is free, says it is done.
  w->dc_lock = 1;
  w->dc_owner = win_thread_id();
  w->dc_depth = 2;
  w->pws_flags9 |= pws9_host_painting;
  std::thread host([&] {
    while (w->dc_lock.load() & 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w->pws_flags9 &= ~pws9_host_painting;
  });
  event(1);
  pmtfunc("0", "20", "1", "", "1", fn_type_normal, nullptr);
  host.join();
  ASSERT_EQ(ordinals(), "1");
  EXPECT_FALSE(calls[0].dc_held);
  EXPECT_EQ(w->dc_lock.load() & 1, 1u) << "taken back for the caller";
  EXPECT_EQ(w->dc_owner.load(), win_thread_id());
  EXPECT_EQ(w->dc_depth, 2u);
  w->dc_lock = 0;
  w->dc_owner = 0;
  w->dc_depth = 0;
}

TEST_F(functions, EntriesThatOpenScreens) {
  load(R"(screen OPENS
prompt A
  text "A"
  when (enter) open 12 ARG
  when (enter) open-flagged 13
)");
  // Without a screen service the entries are said and skipped.
  const fn_services none{};
  fn_set_services(&none);
  event(1);
  int16_t out = -1;
  EXPECT_NE(fn_run_prompt(&out), 0);
  EXPECT_EQ(out, 1);
  EXPECT_NE(logged("Screen 12 cannot be opened here."), -1);

  fn_services s{};
  s.open_screen = open_screen;
  fn_set_services(&s);
  w->pws_flags2 = pws2_keep_across_open;
  w->pws_flags4 = pws4_one_shot;
  std::strcpy(w->pmt_funcs.list4, "X\xFFY");  // the arguments of the walk's copy
  sb_beep_reset();
  EXPECT_NE(fn_run_prompt(&out), 0);
  EXPECT_EQ(out, 0);
  ASSERT_EQ(screens_opened.size(), 2u);
  EXPECT_EQ(screens_opened[0].flags, 2);
  EXPECT_EQ(screens_opened[0].data_first, 1);
  EXPECT_EQ(screens_opened[0].number, 12);
  EXPECT_EQ(screens_opened[1].flags, 10);
  EXPECT_EQ(screens_opened[1].number, 13);
  EXPECT_EQ(sb_beep_count(9), 2u);
  EXPECT_EQ(w->pws_flags2 & pws2_keep_across_open, pws2_keep_across_open);
  EXPECT_EQ(w->pws_flags4 & pws4_one_shot, pws4_one_shot);
  EXPECT_EQ(w->func_arg[0], 0);
  EXPECT_STREQ(w->pmt_funcs.list4, "ARG\xFF") << "the prompt's lists were loaded again";

  // A screen that made this one quit ends the walk with 0.
  screens_opened.clear();
  quit_on_open = true;
  EXPECT_EQ(fn_run_prompt(&out), 0);
  EXPECT_EQ(screens_opened.size(), 1u);
}

TEST_F(functions, TheRunEntryTakesTheNumbersOfTheGlobalBlock) {
  load("screen RUNS\nprompt A\n  text \"A\"\n  when (enter) run REPORT\n");
  global_block *gb = globals_block();
  gb->run_entry_f2 = lib_billing;
  gb->run_entry_f3 = 4;
  event(1);
  fn_run_prompt(nullptr);
  ASSERT_EQ(ordinals(), "4");
  EXPECT_EQ(calls[0].arg, "REPORT");
  EXPECT_EQ(calls[0].num[0], 0);

  static int16_t hook_num[3];
  static std::string hook_arg;
  fn_services s{};
  s.run_entry = [](PWS *p) {
    std::memcpy(hook_num, p->func_num, sizeof hook_num);
    hook_arg = p->func_arg;
    return 0;
  };
  fn_set_services(&s);
  calls.clear();
  int16_t out = -1;
  fn_run_prompt(&out);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(out, 0);
  EXPECT_EQ(hook_num[1], lib_billing);
  EXPECT_EQ(hook_num[2], 4);
  EXPECT_EQ(hook_arg, "REPORT");
  EXPECT_EQ(w->func_busy, 0);
}

TEST_F(functions, GlobalListsAndDidItChange) {
  global_block *gb = globals_block();
  int16_t out = -1;
  EXPECT_NE(fn_run_global(&out), 0);
  EXPECT_EQ(out, 1) << "no global list 2: nothing runs";
  std::strcpy(gb->global_funcs1, "0");
  std::strcpy(gb->global_funcs2, "20");
  std::strcpy(gb->global_funcs3, "5");
  gb->global_funcs4[0] = 0;
  std::strcpy(gb->global_funcs5, "1");
  event(1);
  fn_run_global(&out);
  EXPECT_EQ(ordinals(), "5");

  // _did_it_change runs the screen's lists with the value marked changed.
  load(R"(screen CHANGE
when (changed) billing,h1
prompt A
  text "A"
)");
  calls.clear();
  event(3);
  w->pws_flags1 = 0;
  EXPECT_NE(_did_it_change(), 0);
  EXPECT_EQ(ordinals(), "1");
  EXPECT_TRUE(w->pws_flags1 & pws1_value_changed);
  load("screen QUIET\nprompt A\n  text \"A\"\n");
  calls.clear();
  w->pws_flags1 = 0;
  EXPECT_EQ(_did_it_change(), 1);
  EXPECT_EQ(w->pws_flags1 & pws1_value_changed, 0u);
}

}  // namespace

namespace {

// Function lookup by name: entry texts as the Task box and the sources write them.
TEST_F(functions, EntryTextsAreFoundThroughTheRegistry) {
  struct Case {
    const char *text;
    int16_t n1, n2, n3;
    int32_t mask;
    const char *argument;
  };
  const Case found[] = {
      {"billing,h3", 0, lib_billing, 3, 0, ""},
      {"when (enter, changed) billing,h1 CASH/1", 0, lib_billing, 1, 0x4001, "CASH/1"},
      {"  (key:320) billing,far", 0, lib_billing, 8191, 0x2000 | (9 << 25), ""},
      {"when(sn) billing,h2", 0, lib_billing, 2, 0x400000, ""},
      {"open 12", 0, -1, 12, 0, ""},
      {"when (enter) open-flagged 13 A", 0, -2, 13, 1, "A"},
      {"run REPORT", 0, -3, 0, 0, "REPORT"},
      {"#1,5,12 X", 1, 5, 12, 0, "X"},
  };
  for (const Case &c : found) {
    sfn_entry e;
    ASSERT_EQ(sfn_find(c.text, &e), 1) << c.text;
    EXPECT_EQ(e.numbers[0], c.n1) << c.text;
    EXPECT_EQ(e.numbers[1], c.n2) << c.text;
    EXPECT_EQ(e.numbers[2], c.n3) << c.text;
    EXPECT_EQ(e.mask, c.mask) << c.text;
    EXPECT_STREQ(e.argument, c.argument) << c.text;
  }
  const std::string long_text(sfn_text_max + 1, 'A');
  const std::string long_argument = "billing,h1 " + std::string(80, 'A');
  const char *const missing[] = {
      "billing,nosuch",           // the library has no such export
      "quote,h1",                 // a library that is not registered
      "nolib,h1",                 // no such library
      "billing,H1",               // export names keep their case
      "",                         //
      "when",                     //
      "(enter)",                  // no target
      "when (bogus) billing,h1",  // no such event
      "billing,h1\nprompt X",     // a line break would make a source line of its own
      long_text.c_str(),          //
      long_argument.c_str(),      // the runner passes 79 characters
  };
  for (const char *t : missing) {
    sfn_entry e;
    e.numbers[0] = 99;
    EXPECT_EQ(sfn_find(t, &e), 0) << t;
    EXPECT_EQ(e.numbers[0], 0) << t;
  }
  EXPECT_EQ(sfn_find(nullptr, nullptr), 0);
}

TEST_F(functions, TheCompilerResolvesThroughTheRegistryByItself) {
  const std::string source = "screen LATER\nwhen (enter) quote,h1\nprompt A\n  text \"A\"\n";
  ASSERT_EQ(scr_compile_text(&out, "t.scr", source.data(), source.size(), nullptr, nullptr),
            scr_ok);
  EXPECT_EQ(out.pending_count, 1u) << "quote is not registered: the entry waits";
  static const sb_export quote[] = {{7, "h1", recorded<1>}};
  ASSERT_EQ(sb_register_exports(lib_quote, "quote", quote, 1), sb_ok);
  EXPECT_EQ(scr_resolve(&out, nullptr, nullptr), scr_ok);
  sb_unregister_exports(lib_quote);
  EXPECT_STREQ(fld_text(out.records[0].mmd, scr_field::func_list1 + 2, 1), "7");
  // A registered library without the export is a fault of the source.
  const std::string bad = "screen BAD\nwhen (enter) billing,nosuch\nprompt A\n  text \"A\"\n";
  EXPECT_EQ(scr_compile_text(&out, "bad.scr", bad.data(), bad.size(), nullptr, nullptr),
            scr_bad_source);
  EXPECT_NE(std::string(out.errors[out.error_count - 1])
                .find("bad.scr:2: library billing has no export nosuch"),
            std::string::npos)
      << out.errors[out.error_count - 1];
}

}  // namespace
