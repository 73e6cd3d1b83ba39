// Function entries run outside the navigation loop: idle entries called until they say they
// are done, keypress entries moving the cursor, a prompt's entries run as if the cursor had come
// there (filtered by the prompt's flags, cursor and paint lock left as they were), one event on
// the current prompt, and the stop switch.
#include <map>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "library_ids.h"
#include "paint_env.h"
#include "screen/run/functions.h"
#include "screen/run/run_outside.h"

namespace {

std::vector<std::string> calls;
std::map<std::string, int32_t> answers;  // a handler's result, by name (0 when not named)
std::map<std::string, void (*)(PWS *)> actions;

const char *const names[] = {"idle_screen", "idle_prompt", "key_screen", "a_enter", "b_enter"};

template <int N>
int32_t handler(const char *) {
  PWS *w = pws_preamble();
  calls.push_back(names[N]);
  if (auto it = actions.find(names[N]); it != actions.end()) it->second(w);
  auto it = answers.find(names[N]);
  return it == answers.end() ? 0 : it->second;
}

const sb_export exports[] = {{1, "idle_screen", handler<0>},
                             {2, "idle_prompt", handler<1>},
                             {3, "key_screen", handler<2>},
                             {4, "a_enter", handler<3>},
                             {5, "b_enter", handler<4>}};

const char outside_screen[] = R"(screen Outside
number 9410
when (key:357) probe,idle_screen
when (key:380) probe,key_screen
prompt A
  text "A"
  mask 10 10 80 20
  when (key:357) probe,idle_prompt
  when (enter) probe,a_enter
prompt B
  text "B"
  mask 10 40 80 20
  flags required
  when (pe) probe,b_enter
prompt PIC
  mask 10 70 20 20
  flags bitmap
prompt C
  text "C"
  mask 10 100 80 20
)";
enum { A = 1, B, PIC, C };

class run_outside : public paint_env {
 protected:
  void SetUp() override {
    paint_env::SetUp();
    ASSERT_EQ(sb_register_exports(lib_probe, "probe", exports, std::size(exports)), sb_ok);
    load(outside_screen);
    loadscrfuncs(w->screen_rec);
    w->cur_prompt = A;
    w->cur_line = 1;
    loadpmtfuncs(w->screen_rec);
    globals_block()->global_idle = 0;  // the global entry is no part of these screens
    globals_block()->global_keypress = 0;
    calls.clear();
    answers.clear();
    actions.clear();
  }
  void TearDown() override {
    sb_unregister_exports(lib_probe);
    actions.clear();
    paint_env::TearDown();
  }
};

TEST_F(run_outside, IdleEntriesRunUntilTheirHandlerSaysDone) {
  struct Case {
    int32_t answer;   // the handler's result
    int calls;        // calls over three idle turns
    uint16_t result;  // flags still set after them
  };
  const Case cases[] = {{0, 3, 1}, {1, 1, 0}, {-1, 1, 0}};
  for (const Case &c : cases) {
    calls.clear();
    answers["idle_screen"] = c.answer;
    w->idle_screen = 1;
    w->idle_prompt = 0;
    uint16_t r = 0;
    for (int turn = 0; turn < 3; ++turn) r = idlefunc();
    EXPECT_EQ(static_cast<int>(calls.size()), c.calls) << "answer " << c.answer;
    EXPECT_EQ(r, c.result) << "answer " << c.answer;
  }
}

TEST_F(run_outside, IdleTurnKeepsTheEventAndCursor) {
  w->idle_screen = 1;
  w->idle_prompt = 1;
  answers["idle_screen"] = 0;
  answers["idle_prompt"] = 1;
  w->pmt_ctl.exit_code = 4;
  w->run_event = 4;
  actions["idle_prompt"] = [](PWS *p) { EXPECT_EQ(p->pmt_ctl.exit_code, ro_ev_idle); };
  EXPECT_EQ(idlefunc(), 1) << "the prompt's handler is done, the screen's is not";
  EXPECT_EQ(calls, (std::vector<std::string>{"idle_screen", "idle_prompt"}));
  EXPECT_EQ(w->pmt_ctl.exit_code, 4);
  EXPECT_EQ(w->run_event, 4);
  EXPECT_EQ(w->cur_prompt, A);
}

TEST_F(run_outside, IdleWithNoFlagsRunsNothingAndClearsTheStop) {
  w->idle_screen = w->idle_prompt = 0;
  globals_block()->global_idle = 0;
  w->funcs_stopped = 1;
  EXPECT_EQ(idlefunc(), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(w->funcs_stopped, 0);
}

TEST_F(run_outside, IdleSwitchedOffCountsButRunsNothing) {
  w->idle_screen = 1;
  w->pws_flags2 |= pws2_no_idle;
  EXPECT_EQ(idlefunc(), 1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(run_outside, KeypressHandlerMovesTheCursorThroughTheSavedPlace) {
  w->key_screen = 1;
  w->pmt_ctl.exit_code = 1;
  actions["key_screen"] = [](PWS *p) {
    EXPECT_EQ(p->key_prompt_save, A);
    p->key_prompt_save = C;
    p->key_line_save = 1;
  };
  keypress_when();
  EXPECT_EQ(calls, (std::vector<std::string>{"key_screen"}));
  EXPECT_EQ(w->cur_prompt, C);
  EXPECT_EQ(w->pmt_ctl.exit_code, 1) << "the event in progress is kept";
}

TEST_F(run_outside, PmtExecFiltersByTheMaskAndKeepsTheCursor) {
  EXPECT_EQ(pmt_exec(A, 1, 0x40), 0);
  EXPECT_TRUE(calls.empty()) << "A has no flag of the mask: nothing runs";
  EXPECT_EQ(pmt_exec(B, 1, 0x40), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"b_enter"}));
  EXPECT_EQ(w->cur_prompt, A);
  EXPECT_EQ(w->cur_line, 1);
  EXPECT_EQ(pmt_exec(PIC, 1, 0), 1) << "a bitmap prompt";
  EXPECT_EQ(pmt_exec(99, 1, 0), 0) << "no such prompt";
}

TEST_F(run_outside, PmtExecSeesThePromptsValue) {
  put_value(B, 2, "second");
  std::snprintf(w->input_buf, sizeof w->input_buf, "%s", "typed");
  actions["b_enter"] = [](PWS *p) {
    EXPECT_STREQ(p->input_buf, "second");
    EXPECT_EQ(p->cur_prompt, B);
    EXPECT_EQ(p->cur_line, 2);
  };
  pmt_exec(B, 2, 0);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_STREQ(w->input_buf, "typed") << "the input is given back";
}

// The paint lock is the holder's: pmt_exec inside a holder's section leaves it held, and
// frees nothing it did not take.
TEST_F(run_outside, PmtExecNeverFreesAHoldersLock) {
  ASSERT_EQ(dc_lock_take(w), 1);
  pmt_exec(B, 1, 0);
  EXPECT_TRUE(dc_lock_held(w)) << "the caller's lock survived";
  dc_lock_release(w);
  EXPECT_EQ(w->dc_lock.load(), 0u);
  pmt_exec(B, 1, 0);
  EXPECT_EQ(w->dc_lock.load(), 0u) << "pmt_exec gave back what it took";
  EXPECT_EQ(w->use_count.load(), 0);
}

TEST_F(run_outside, ScrExecRunsTheCurrentPromptsEntriesForOneEvent) {
  w->pmt_ctl.exit_code = 3;
  EXPECT_NE(scr_exec(1), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"a_enter"}));
  EXPECT_EQ(w->pmt_ctl.exit_code, 3);
  calls.clear();
  w->cur_prompt = C;
  loadpmtfuncs(w->screen_rec);
  EXPECT_EQ(scr_exec(1), 1) << "no list";
  EXPECT_TRUE(calls.empty());
}

TEST_F(run_outside, StopFuncsSetsTheStop) {
  w->funcs_stopped = 0;
  EXPECT_EQ(stop_funcs(), 1);
  EXPECT_EQ(w->funcs_stopped, 1);
}

}  // namespace
