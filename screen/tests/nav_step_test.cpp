// Navigation step: the move of every event on the step test screen (a header, two one-line
// prompts, a coupled list of three columns, a multi-line prompt on page 2), wraps and the limit
// of repetitions, clicks and repaints, follow-on prompts, frames and the line bar, the geometric
// searches and their ties, and steps of two work spaces nested and at once.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "global_block.h"
#include "prompt_record.h"
#include "rt/field.h"
#include "screen/defs/screen_source.h"
#include "screen/nav/nav_step.h"
#include "screen/nav/prompt_ops.h"
#include "testsupport/pws_env.h"
#include "trace_frame.h"

namespace {

// The path is built from the source directory fixed at compile time, so the tests read the screen
// from the source tree and not from a copy beside the binary.
const std::string step_path = std::string(VANTA_SOURCE_DIR) + "/data/screens/steptest.scr";

// Prompts of steptest.scr; the screen's two hidden scroll bars follow.
enum { HEAD = 1, CUST, DATE, ITEM, QTY, PRICE, NOTES, TOTAL, HBAR, VBAR };

// What the step painted.
struct paint_call {
  char what;  // 'f' frame, 'b' line bar, 's' screen, 'p' prompt
  // Holds the first argument of whichever hook recorded the call: the frame's flags, the bar's on
  // value or the paint mode of a screen or prompt.
  uint16_t flags;
  uint16_t prompt;
  int32_t line;
  // Only the address is kept, and the tests compare it with the work space's colour sets to tell
  // which set was passed. It is null for everything but frames.
  const uint32_t *colours;
  uint32_t flags8;  // pws_flags8 during the call
};
// Covers the push in record, because steps may paint from two threads. The tests read and clear
// the list without it, so they must do that while no other thread is stepping.
std::mutex calls_lock;
std::vector<paint_call> calls;
// Runs inside the frame hook (nesting tests); null = none.
void (*in_frame)() = nullptr;

// Fills in flags8 itself, which is why the hooks pass 0 there. The flags have to be read during
// the call, since a step can set a bit just for the paint and clear it again before it returns.
void record(paint_call c) {
  PWS *w = trace_current_pws();
  c.flags8 = w ? w->pws_flags8.load() : 0;
  std::lock_guard<std::mutex> g(calls_lock);
  calls.push_back(c);
}
void frame_hook(uint16_t flags, const prompt_cell *, const uint32_t *colours, uint16_t prompt,
                int32_t line, int32_t) {
  record({'f', flags, prompt, line, colours, 0});
  // Runs after record has let go of the lock. A step nested in here paints through the same hooks,
  // and the mutex is not recursive, so calling it with the lock held would deadlock.
  if (in_frame) in_frame();
}
void bar_hook(int16_t on, int16_t) {
  record({'b', static_cast<uint16_t>(on), 0, 0, nullptr, 0});
}
void screen_hook(int16_t mode) {
  record({'s', static_cast<uint16_t>(mode), 0, 0, nullptr, 0});
}
int32_t prompt_hook(uint16_t mode) {
  PWS *w = trace_current_pws();
  // The hook is given no prompt number, so the prompt painted is taken to be the current one of
  // the calling thread's work space.
  record({'p', mode, w ? w->cur_prompt.load() : uint16_t(0), 0, nullptr, 0});
  return 1;
}

// A compiled screen in a work space, with its data record.
struct screen_in {
  PWS *w = nullptr;
  scr_output out{};

  // A source text takes precedence over the path, which may then be null. The work space is the
  // one registered for the calling thread, so the caller decides by thread and registration where
  // the screen lands. False also covers a source that yields more or fewer than one screen, and a
  // screen without prompts.
  bool open(const char *path, const char *text = nullptr) {
    w = pws_preamble();
    if (!w) return false;
    scr_output_init(&out);
    const int rc =
        text ? scr_compile_text(&out, "test.scr", text, std::strlen(text), nullptr, nullptr)
             : scr_compile_file(&out, path, nullptr, nullptr);
    if (rc != scr_ok || out.count != 1) return false;
    w->screen_rec = out.records[0].mmd;
    nullscreenarrays(w->screen_rec);
    w->screen_data = sb_alloc_module(256);
    w->cur_page = 1;
    return w->maxprompt > 0;
  }
  // The work space's pointer into the compiled output is cleared before that output is freed.
  // Setting w to null makes a second close do nothing, which tests rely on when they close the
  // fixture's screen themselves and TearDown closes it again.
  void close() {
    if (!w) return;
    w->screen_rec = nullptr;
    if (w->screen_data) sb_free_module(w->screen_data);
    w->screen_data = nullptr;
    scr_output_free(&out);
    w = nullptr;
  }
};

class nav_step_test : public pws_env {
 protected:
  // The hooks go in before the screen is opened and the recorded calls are cleared last, so each
  // test starts with an empty list whatever the preparation painted.
  void SetUp() override {
    pws_env::SetUp();
    calls.clear();
    in_frame = nullptr;
    pmt_paint_hooks h{};
    h.hot_spot_onoff = frame_hook;
    h.hi_lo_bar = bar_hook;
    h.scrndspl = screen_hook;
    h.display_prompt = prompt_hook;
    pmt_set_paint_hooks(&h);
    ASSERT_TRUE(s.open(step_path.c_str()));
    w = s.w;
    // Ties the enum to the screen file: eight prompts and two bars make VBAR 10. If a prompt is
    // added to the file or taken out, this stops the test before wrong numbers confuse the cases.
    ASSERT_EQ(w->maxprompt, VBAR);
    // A list of two filled rows and a note of one line.
    put(CUST, 1, "C1");
    put(ITEM, 1, "I1");
    put(ITEM, 2, "I2");
    put(QTY, 1, "1");
    put(QTY, 2, "2");
    put(PRICE, 1, "10");
    put(PRICE, 2, "20");
    put(NOTES, 1, "n1");
    calls.clear();
  }
  // The screen is closed while the work space still exists, because close writes to it; the base
  // class takes its own part down afterwards.
  void TearDown() override {
    pmt_set_paint_hooks(nullptr);
    in_frame = nullptr;
    s.close();
    pws_env::TearDown();
  }

  // The text goes straight into the data record, with no step and no move of the cursor.
  void put(int prompt, int line, const char *text) {
    ASSERT_EQ(
        fld_put(w->screen_data, static_cast<int16_t>(prompt), static_cast<int16_t>(line), text),
        fld_ok);
  }
  // One step from (prompt, line) for event.
  nav_pos step(uint16_t event, uint16_t prompt, uint16_t line) {
    // The step takes no arguments: event and position are read from the work space, and the new
    // position is left there. Flags are not reset here, so marks left by one step are still set
    // for the next unless the test clears them.
    w->pmt_ctl.exit_code = event;
    w->cur_prompt = prompt;
    w->cur_line = line;
    nav_step();
    return {w->cur_prompt, w->cur_line};
  }
  // Returns copies in the order of the calls, so a result stays valid after calls is cleared.
  std::vector<paint_call> painted(char what) const {
    std::vector<paint_call> v;
    for (const auto &c : calls)
      if (c.what == what) v.push_back(c);
    return v;
  }

  screen_in s;
  PWS *w = nullptr;
};

// The navigation table, event by event, on the list of two filled rows.
TEST_F(nav_step_test, EveryEventMovesAsTheTableSays) {
  struct move_case {
    uint16_t event, from, from_line, to, to_line;
    uint16_t last_key;
    uint8_t page;
    const char *why;
  };
  const move_case cases[] = {
      {1, CUST, 1, DATE, 1, 0, 1, "next prompt"},
      {1, ITEM, 1, QTY, 1, 0, 1, "next column of the row"},
      {1, PRICE, 1, ITEM, 2, 0, 1, "last column of a filled row: the next row"},
      {1, PRICE, 3, NOTES, 1, 0, 1, "last column of an empty row: after the list"},
      {1, NOTES, 1, NOTES, 2, 0, 1, "multi-line prompt with text: its next line"},
      {1, NOTES, 2, TOTAL, 1, 0, 1, "multi-line prompt on an empty line: next prompt"},
      {1, TOTAL, 1, CUST, 1, 0, 1, "past the bars and the header: wraps to the first"},
      {0, HEAD, 1, CUST, 1, 0, 1, "stay on a prompt not to be entered: as next"},
      {0, QTY, 2, QTY, 2, 0, 1, "stay"},
      {2, CUST, 1, DATE, 1, 0, 1, "down past the most lines: as next"},
      {2, DATE, 1, ITEM, 1, 0, 1, "down on an empty line: as next"},
      {2, ITEM, 1, ITEM, 2, 0, 1, "down to a filled row"},
      {2, QTY, 2, QTY, 3, 0, 1, "down from the last filled row: the empty row below"},
      {2, QTY, 3, NOTES, 1, 0, 1, "down from the empty row: after the list"},
      {3, QTY, 2, QTY, 1, 0, 1, "up a line"},
      {3, QTY, 1, DATE, 1, 0, 1, "up from line 1: the prompt before the list"},
      {3, NOTES, 1, ITEM, 1, 0, 1, "up into a list: its first column"},
      {3, CUST, 1, TOTAL, 1, 0, 1, "up past the header: from the last prompt down"},
      {4, ITEM, 2, QTY, 2, 0, 1, "tab along the row"},
      {4, PRICE, 2, NOTES, 1, 0, 1, "tab from the last column: after the list"},
      {27, ITEM, 2, QTY, 2, 0, 1, "a click's move is a tab"},
      {5, QTY, 2, ITEM, 2, 0, 1, "back along the row"},
      {5, ITEM, 2, PRICE, 1, 0, 1, "back from the first column: the row above's last"},
      {5, ITEM, 1, DATE, 1, 0, 1, "back from the first row: the prompt before"},
      {5, CUST, 1, TOTAL, 1, 0, 1, "back past the header wraps to the last"},
      {6, QTY, 2, QTY, 2, 0, 1, "Esc stays"},
      {7, QTY, 2, QTY, 1, 0, 1, "home: the first visible line"},
      {7, QTY, 1, ITEM, 1, 0, 1, "home on line 1: the row's first column"},
      {7, ITEM, 1, CUST, 1, 0, 1, "home in the first column: the screen's first prompt"},
      {8, PRICE, 2, PRICE, 1, 0, 1, "page up to the first visible line"},
      {8, NOTES, 2, NOTES, 1, 0, 1, "page up, at least line 1"},
      {9, ITEM, 1, ITEM, 2, 0, 1, "page down, no further than the filled rows"},
      {10, NOTES, 1, NOTES, 2, 0, 1, "end: after the last filled line"},
      {10, ITEM, 1, ITEM, 1, 0, 1, "end on a one-line column stays"},
      {13, CUST, 1, DATE, 1, 0, 1, "exit key: the next prompt"},
      {13, ITEM, 2, QTY, 2, 0, 1, "exit key: the next prompt on the same line"},
      {13, NOTES, 1, NOTES, 2, 0, 1, "exit key in a multi-line prompt: as next"},
      {13, CUST, 1, CUST, 1, 311, 1, "exit key 311 stays"},
      {14, HEAD, 1, CUST, 1, 0, 1, "a key on a prompt not to be entered: as next"},
      {17, QTY, 1, CUST, 1, 0, 1, "above: the nearest prompt"},
      {17, TOTAL, 1, NOTES, 2, 0, 1, "above: onto the last visible line"},
      {18, CUST, 1, QTY, 1, 0, 1, "below: the nearest column"},
      {18, PRICE, 2, NOTES, 1, 0, 1, "below from a row: onto the first visible line"},
      {19, CUST, 1, DATE, 1, 0, 1, "right"},
      {19, ITEM, 2, QTY, 2, 0, 1, "right along a row keeps the row"},
      {20, QTY, 2, ITEM, 2, 0, 1, "left along a row keeps the row"},
      {20, DATE, 1, CUST, 1, 0, 1, "left"},
      {39, DATE, 1, DATE, 1, 0, 1, "page change: the current prompt is on the page"},
      {39, NOTES, 1, TOTAL, 1, 0, 1, "page change: a prompt of another page is passed"},
      {39, NOTES, 1, NOTES, 1, 0, 2, "page change: on its own page it stays"},
      {30, QTY, 2, QTY, 2, 0, 1, "an event without a move stays"},
      {30, HEAD, 1, CUST, 1, 0, 1, "an event without a move tabs after 200 tries"},
  };
  for (const auto &c : cases) {
    // Marks left by the row before would change this one, for instance a pending stay or repaint,
    // so each case starts without them.
    w->pws_flags1 = 0;
    w->pws_flags6 = 0;
    w->pmt_ctl.end_key = c.last_key;
    w->cur_page = c.page;
    const nav_pos to = step(c.event, c.from, c.from_line);
    EXPECT_EQ(to.prompt, c.to) << c.why << " (event " << c.event << ")";
    EXPECT_EQ(to.line, c.to_line) << c.why << " (event " << c.event << ")";
    // Holds for Esc (event 6) too: the step merely stays, and ending the screen is not its work.
    EXPECT_EQ(w->pws_flags1 & pws1_end_screen, 0u) << c.why;
  }
}

TEST_F(nav_step_test, PageDownStopsAtTheMostLinesAndTheFilledRows) {
  for (int line = 3; line <= 5; ++line) put(QTY, line, "q");
  put(QTY, 6, "past the most");
  EXPECT_EQ(step(9, ITEM, 1).line, 3) << "to the last visible line first";
  EXPECT_EQ(step(9, ITEM, 3).line, 5) << "then by a page, no further than max-lines";
  for (int line = 6; line >= 4; --line) fld_del_text(w->screen_data, QTY, line);
  EXPECT_EQ(step(9, ITEM, 3).line, 3) << "no further than the filled rows";
}

TEST_F(nav_step_test, ExtraLinesReachBelowTheLastFilledLineOnce) {
  w->pws_flags10 |= pws10_extra_lines;
  EXPECT_EQ(step(2, QTY, 3).line, 4) << "a second empty row is reachable with the extra lines";
  EXPECT_EQ(w->pws_flags10 & pws10_extra_lines, 0u) << "for one step";
  EXPECT_EQ(step(2, QTY, 3).prompt, NOTES);
}

// The mark does not say that the position changed. Enter goes from ITEM to QTY and leaves it
// clear, while Esc stays on ITEM and sets it, unless pws6_stay_quiet was set; that flag is used up
// by the step.
TEST_F(nav_step_test, MovesThatAreNotEnterKeepTheMovedMark) {
  struct mark_case {
    uint16_t event;
    uint32_t flags6;
    bool moved;
    bool quiet_left;
  };
  const mark_case cases[] = {
      {2, 0, true, false},   {1, 0, false, false},
      {6, 0, true, false},   {6, pws6_stay_quiet, false, false},
      {30, 0, false, false},
  };
  for (const auto &c : cases) {
    w->pws_flags1 = 0;
    w->pws_flags6 = c.flags6;
    step(c.event, ITEM, 1);
    EXPECT_EQ((w->pws_flags1 & pws1_moved) != 0, c.moved) << "event " << c.event;
    EXPECT_EQ((w->pws_flags6 & pws6_stay_quiet) != 0, c.quiet_left) << "event " << c.event;
  }
}

// DATE lies between CUST and ITEM, so landing on ITEM means that it was passed over.
TEST_F(nav_step_test, APromptEnteredOnRequestIsTakenOnlyByAMoveThatAsks) {
  w->prompt_recs[DATE]->flags |= pr_backwards;
  EXPECT_EQ(step(1, CUST, 1).prompt, ITEM) << "Enter passes it";
  w->pws_flags1 = 0;
  EXPECT_EQ(step(4, CUST, 1).prompt, DATE) << "tab asks for it";
  // The request to pass the prompt outranks the tab that would otherwise take it.
  w->pws_flags1 = pws1_skip_turn;
  EXPECT_EQ(step(4, CUST, 1).prompt, ITEM) << "unless it is to be passed once";
}

TEST_F(nav_step_test, AScreenWithNothingToEnterEndsAtTheFifthWrap) {
  // Prompt numbers start at 1, and the loop takes in the two scroll bars, so no prompt at all is
  // left to land on.
  for (int k = 1; k <= w->maxprompt; ++k) w->prompt_recs[k]->flags |= pr_no_auto_place;
  const nav_pos to = step(1, DATE, 1);
  EXPECT_NE(w->pws_flags1 & pws1_end_screen, 0u);
  EXPECT_EQ(to.prompt, DATE) << "the position stays";
  EXPECT_EQ(to.line, 1);
}

// The counterpart of the test before. There ten prompts make five wraps cost about 50 tries, well
// inside the limit of 500. Here one round takes 122 prompts, so 500 tries give about four wraps
// and the search gives up without ending the screen.
TEST_F(nav_step_test, OnALargeScreenTheRepetitionLimitComesFirst) {
  s.close();
  std::string src = "screen Wide\nnumber 9102\n";
  for (int k = 0; k < 120; ++k) src += "prompt\n  text t\n  flags no-auto-place\n";
  ASSERT_TRUE(s.open(nullptr, src.c_str()));
  w = s.w;
  // The 120 prompts of the text and the two scroll bars that are added to a screen.
  ASSERT_EQ(w->maxprompt, 122);
  const nav_pos to = step(1, 7, 1);
  EXPECT_EQ(w->pws_flags1 & pws1_end_screen, 0u) << "fewer than five wraps in 500 tries";
  EXPECT_NE(w->pws_flags1 & pws1_moved, 0u);
  EXPECT_EQ(to.prompt, 7) << "the cursor stays where it started";
}

TEST_F(nav_step_test, AClickOnADisplayOnlyColumnLandsOnTheRowsFirstEnterableColumn) {
  prompt_rec *item = w->prompt_recs[ITEM];
  item->flags |= pr_no_auto_place;  // not enterable: the click goes on to QTY
  prompt_rec *price = w->prompt_recs[PRICE];
  price->flags |= 0x80000000u;
  price->flags2 |= 0x2;
  // A click reaches the step through these two fields and outranks the event: Enter from CUST
  // would otherwise go to DATE. The clicked PRICE sends the search to the start of row 2, where
  // ITEM is barred, so QTY is the first column that can be entered.
  w->click_prompt = PRICE;
  w->click_line = 2;
  const nav_pos to = step(1, CUST, 1);
  EXPECT_EQ(to.prompt, QTY);
  EXPECT_EQ(to.line, 2) << "at the clicked line";
  // The click must be cleared by the step, or the next step would jump to it again.
  EXPECT_EQ(w->click_prompt, 0);
  EXPECT_EQ(w->click_line, 0);
  EXPECT_EQ(w->pws_flags1 & pws1_stay, 0u) << "the stay the click asked for is used up";
  EXPECT_NE(w->pws_flags1 & pws1_moved, 0u);
  EXPECT_EQ(w->step_prompt, CUST) << "where the cursor was before the move";
}

TEST_F(nav_step_test, AClickKeepsTheLineWhenAskedAndIgnoresBitmapPrompts) {
  w->click_prompt = QTY;
  w->click_line = 3;
  w->pws_flags1 = pws1_keep_line;
  nav_pos to = step(1, ITEM, 2);
  EXPECT_EQ(to.prompt, QTY);
  EXPECT_EQ(to.line, 2);

  w->prompt_recs[TOTAL]->flags |= pr_bitmap;
  w->pws_flags1 = 0;
  w->click_prompt = TOTAL;
  w->click_line = 1;
  to = step(1, CUST, 1);
  EXPECT_EQ(to.prompt, DATE) << "a bitmap prompt is no click target: Enter moves on";
}

// Without the flag, Enter on QTY 2 would go to PRICE 2. The repaint replaces the move: one screen
// paint, one prompt paint, and the flag is cleared so that it happens once.
TEST_F(nav_step_test, ARepaintPaintsAndStaysOnTheTarget) {
  w->pws_flags1 = pws1_repaint;
  const nav_pos to = step(1, QTY, 2);
  EXPECT_EQ(to.prompt, QTY);
  EXPECT_EQ(to.line, 2);
  ASSERT_EQ(painted('s').size(), 1u);
  EXPECT_EQ(painted('s')[0].flags, 7);
  ASSERT_EQ(painted('p').size(), 1u);
  EXPECT_EQ(painted('p')[0].flags, 0x4B);
  EXPECT_EQ(w->pws_flags1 & pws1_repaint, 0u);
}

// NOTES is on page 2 while page 1 is shown. The stay does not move the cursor to a prompt that can
// be seen; it turns to the page of the prompt instead.
TEST_F(nav_step_test, AStayOnAPromptOfAnotherPageShowsItsPage) {
  w->page_count = 3;
  w->pws_flags1 = pws1_stay;
  const nav_pos to = step(1, NOTES, 1);
  EXPECT_EQ(to.prompt, NOTES);
  EXPECT_EQ(w->cur_page, 2);
  EXPECT_EQ(w->pws_flags1 & pws1_stay, 0u);
}

// A stay clears bit 0x2 of flags2 on a plain prompt, but on a bar the same bit says what the
// prompt is. Clearing it there would turn the bar into an ordinary prompt.
TEST_F(nav_step_test, AStayOnAScrollBarLeavesItABar) {
  prompt_rec *bar = w->prompt_recs[VBAR];
  bar->shown = 255;  // shown, so the stay keeps it
  w->pws_flags1 = pws1_stay;
  EXPECT_EQ(step(1, VBAR, 1).prompt, VBAR);
  EXPECT_TRUE(pr_is_vbar(bar)) << "its flags2 bit 0x2 is what makes it a bar";
  // Set again because the first step has used the stay up.
  w->pws_flags1 = pws1_stay;
  prompt_rec *date = w->prompt_recs[DATE];
  date->flags2 |= 0x2;
  step(1, DATE, 1);
  EXPECT_EQ(date->flags2 & 0x2, 0u) << "a plain prompt loses the mark";
}

// The order field names the prompt to go to next, and 0 means none. It is applied to the move
// already found: Enter on CUST would find DATE, and the link turns that into TOTAL. Links are set
// and reset step by step here, so the order of the blocks matters.
TEST_F(nav_step_test, FollowOnPromptsRedirectMovesAwayAndLeadBackUp) {
  w->prompt_recs[CUST]->order = TOTAL;
  EXPECT_EQ(step(1, CUST, 1).prompt, TOTAL);
  EXPECT_EQ(step(3, TOTAL, 1).prompt, CUST) << "up from line 1: the prompt naming this one";
  EXPECT_EQ(step(18, CUST, 1).prompt, QTY) << "geometric moves are not redirected";

  w->prompt_recs[ITEM]->order = PRICE;
  EXPECT_EQ(step(4, ITEM, 2).prompt, PRICE) << "inside the list to a column of the list";
  const nav_pos in = {w->cur_prompt, w->cur_line};
  EXPECT_EQ(in.line, 2) << "the line stays";
  // TOTAL lies outside the list. Tab from ITEM stays inside the row, so the link is ignored and
  // QTY follows; the same link on PRICE, where Tab leaves the list, is taken.
  w->prompt_recs[ITEM]->order = TOTAL;
  EXPECT_EQ(step(4, ITEM, 2).prompt, QTY) << "a move inside the list is not taken out of it";
  w->prompt_recs[PRICE]->order = TOTAL;
  const nav_pos out = step(4, PRICE, 2);
  EXPECT_EQ(out.prompt, TOTAL) << "a move out of the list is";
  EXPECT_EQ(out.line, 1) << "a one-line prompt is entered on line 1";
  // Back to the row's first column: the row ends there. A filled row goes on to the next row,
  // as far as the most lines allow; an empty row leaves the list, and so does Down from it.
  w->prompt_recs[PRICE]->order = ITEM;
  // With PRICE leading to ITEM the row is a ring. ITEM still has its link to TOTAL from above, yet
  // the cases ending on ITEM stay there: the link of the prompt left is followed, not that of the
  // prompt reached.
  w->prompt_recs[QTY]->order = PRICE;
  struct ring_case {
    uint16_t event, from, from_line, to, to_line;
    const char *why;
  };
  const ring_case ring[] = {
      {4, PRICE, 1, ITEM, 2, "tab from a filled row's last column: the next row's first"},
      {1, PRICE, 2, ITEM, 3, "Enter from the last filled row: the empty row below"},
      {13, PRICE, 2, ITEM, 3, "an exit key as Enter"},
      {4, PRICE, 3, NOTES, 1, "tab from the empty row: after the list"},
      {1, PRICE, 3, NOTES, 1, "Enter from the empty row: after the list"},
      {2, QTY, 3, NOTES, 1, "down from the empty row is not led back onto the row"},
      {4, QTY, 2, PRICE, 2, "a link on to the right keeps the row"},
  };
  for (const auto &c : ring) {
    const nav_pos to = step(c.event, c.from, c.from_line);
    EXPECT_EQ(to.prompt, c.to) << c.why;
    EXPECT_EQ(to.line, c.to_line) << c.why;
  }
  const int16_t most = w->prompt_recs[ITEM]->max_lines;
  // Row 2 is filled and would lead on to row 3, but with a maximum of two lines there is no such
  // row, so the ring is left for NOTES.
  w->prompt_recs[ITEM]->max_lines = 2;
  EXPECT_EQ(step(4, PRICE, 2).prompt, NOTES) << "no row past the most lines";
  w->prompt_recs[ITEM]->max_lines = most;
  w->prompt_recs[QTY]->order = 0;

  // Far past maxprompt, which is 10 here. Such a link counts as none, so Tab leaves the list for
  // NOTES as it would without it.
  w->prompt_recs[PRICE]->order = 999;
  EXPECT_EQ(step(4, PRICE, 2).prompt, NOTES) << "a follow-on prompt that does not exist";

  // A follow-on of a page not shown gives way to the first prompt of the page shown, else to
  // the move's own (NOTES is on page 2 alone).
  w->cur_page = 1;
  w->prompt_recs[CUST]->order = NOTES;
  EXPECT_EQ(step(4, CUST, 1).prompt, DATE) << "page 1 has no prompt of its own: the move's";
  // A page of 0 ties a prompt to no single page, which is why TOTAL can be reached on page 1
  // before this. Only a prompt with the page's own number can stand in for a follow-on of another
  // page.
  w->prompt_recs[TOTAL]->page = 1;
  EXPECT_EQ(step(4, CUST, 1).prompt, TOTAL) << "the first prompt of page 1's own";
  w->prompt_recs[TOTAL]->page = 0;
  w->cur_page = 2;
  EXPECT_EQ(step(4, CUST, 1).prompt, NOTES) << "on its own page it is taken";
  w->cur_page = 1;
}

// Shift+Tab goes back the way Tab came: along the links read backwards, never on by the link
// of the prompt left. The header's links lead CUST, TOTAL, then into the row ITEM, QTY, PRICE,
// whose last column leads round to the first.
TEST_F(nav_step_test, BackTabGoesBackTheWayTabCame) {
  struct link {
    uint16_t from, to;
  };
  const link links[] = {{CUST, TOTAL}, {TOTAL, ITEM}, {ITEM, QTY}, {QTY, PRICE}, {PRICE, ITEM}};
  for (const auto &l : links) w->prompt_recs[l.from]->order = l.to;
  struct back_case {
    uint16_t event, from, from_line, to, to_line;
    const char *why;
  };
  const back_case cases[] = {
      {5, PRICE, 1, QTY, 1, "back along the row, not round it to the first column"},
      {5, QTY, 2, ITEM, 2, "the line stays"},
      {5, ITEM, 2, PRICE, 1, "from the first column: the row above's last"},
      {5, ITEM, 1, TOTAL, 1, "from the first row: the prompt that leads into the row"},
      {5, TOTAL, 1, CUST, 1, "the header's links read backwards"},
      {5, DATE, 1, CUST, 1, "no link names it: the prompt before"},
      {4, PRICE, 1, ITEM, 2, "Tab still goes on by the links"},
      {4, TOTAL, 1, ITEM, 1, "Tab from the header into the row"},
  };
  for (const auto &c : cases) {
    const nav_pos to = step(c.event, c.from, c.from_line);
    EXPECT_EQ(to.prompt, c.to) << c.why;
    EXPECT_EQ(to.line, c.to_line) << c.why;
  }
  // A column the cursor never lands on is passed over, backwards too.
  w->prompt_recs[QTY]->flags |= 0x2;
  // Back from PRICE the links lead to QTY, which may not be landed on, so the search goes one link
  // further back to ITEM on the same row.
  EXPECT_EQ(step(5, PRICE, 1).prompt, ITEM);
  w->prompt_recs[QTY]->flags &= ~0x2u;
  for (const auto &l : links) w->prompt_recs[l.from]->order = 0;
}

// The prompt left is framed first, in the display colours and with 0xFFFF in place of a line
// number, and the new prompt last, in the prompt colours. A move along the list adds the row's own
// frame between the two, so changing the order of the calls breaks these indexes.
TEST_F(nav_step_test, AMoveReframesTheLeftAndTheNewPrompt) {
  step(4, CUST, 1);
  std::vector<paint_call> f = painted('f');
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].flags, 8);
  EXPECT_EQ(f[0].prompt, CUST);
  EXPECT_EQ(f[0].line, 0xFFFF);
  EXPECT_EQ(f[0].colours, w->display_mask_set);
  EXPECT_EQ(f[1].flags, 0);
  EXPECT_EQ(f[1].prompt, DATE);
  EXPECT_EQ(f[1].colours, w->prompt_mask_set);

  calls.clear();
  step(4, ITEM, 1);
  f = painted('f');
  ASSERT_EQ(f.size(), 3u) << "a move along the first row frames the row's line";
  EXPECT_EQ(f[1].flags, 72);
  EXPECT_EQ(f[1].prompt, ITEM);
  EXPECT_EQ(f[1].line, 1);
  EXPECT_EQ(f[1].colours, globals_block()->list_row_set)
      << "in the row's colours: the current prompt's would leave its focus frame there";

  calls.clear();
  step(6, QTY, 2);
  EXPECT_TRUE(calls.empty()) << "no move, no frames";
}

// The program put the cursor elsewhere after the last input (a document filed, the next
// line's column chosen): the step takes the frame off the prompt of that input too.
TEST_F(nav_step_test, AStepAfterTheProgramMovedTheCursorTakesTheLastInputsFrameOff) {
  // The cursor stands on CUST, but the last input was taken at QTY. A step that looked at the
  // cursor alone would leave QTY framed.
  w->last_prompt = QTY;
  step(4, CUST, 1);
  // Looks for the frame anywhere among the calls, so neither its place nor the number of frames is
  // fixed here.
  bool off = false;
  for (const paint_call &c : painted('f'))
    off |= c.prompt == QTY && c.flags == 8 && c.line == 0xFFFF && c.colours == w->display_mask_set;
  EXPECT_TRUE(off) << "the frame of the prompt the cursor last took input at";

  calls.clear();
  w->last_prompt = CUST;
  step(4, CUST, 1);
  for (const paint_call &c : painted('f')) EXPECT_NE(c.prompt, QTY) << "no other prompt's";
  w->last_prompt = 0;
}

// The bar's group is given by the list's first column, ITEM. Tab from ITEM to QTY stays in the
// group and shows the bar; Tab from PRICE 2 goes to NOTES, takes it down and sets bar_group to 0.
TEST_F(nav_step_test, TheLineBarFollowsItsGroupWhileDragging) {
  w->bar_group = ITEM;
  w->drag_started = 1;
  step(4, ITEM, 1);
  std::vector<paint_call> b = painted('b');
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].flags, 1) << "in the bar's group: shown";
  // The bit is gone when the step returns, so the copy taken inside the hook is what shows it was
  // set.
  EXPECT_NE(b[0].flags8 & pws8_group_bar, 0u);
  EXPECT_EQ(w->pws_flags8 & pws8_group_bar, 0u) << "only around the call";

  calls.clear();
  step(4, PRICE, 2);
  b = painted('b');
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].flags, 0) << "out of the group: taken down";
  EXPECT_EQ(w->bar_group, 0);

  calls.clear();
  // Set again by hand, since the step before cleared it. Otherwise the missing bar call could be
  // due to there being no group rather than to the drag being off.
  w->bar_group = ITEM;
  w->drag_started = 0;
  step(4, PRICE, 2);
  EXPECT_TRUE(painted('b').empty()) << "only while dragging";
}

// A screen whose ties are plain to see: A above, two prompts below it at the same distance to
// either side, and two on top of each other to its right.
const char tie_screen[] = R"(screen Ties
number 9103
prompt A
  picture X
  mask 200 40 100 20
prompt LEFT
  picture X
  mask 150 100 100 20
prompt RIGHT
  picture X
  mask 250 100 100 20
prompt SAME1
  picture X
  mask 400 40 50 20
prompt SAME2
  picture X
  mask 400 40 50 20
)";

// A's centre is at x 250 (200 + 100 / 2), LEFT's at 200 and RIGHT's at 300, so both are 50 to the
// side and on the same height. SAME1 and SAME2 have equal rectangles. The searches are called
// directly here, with 1 as the last argument for below or right and 0 for above.
TEST_F(nav_step_test, GeometricTiesGoToTheHigherNumber) {
  s.close();
  ASSERT_TRUE(s.open(nullptr, tie_screen));
  w = s.w;
  nav_pos below = nav_near_vertical(w, {1, 1}, 1);
  EXPECT_EQ(below.prompt, 3) << "LEFT and RIGHT are as near: the higher number";
  EXPECT_EQ(nav_near_horizontal(w, {1, 1}, 1).prompt, 5);
  EXPECT_EQ(nav_near_vertical(w, {3, 1}, 0).prompt, 1);

  // The same with the numbers the other way round.
  std::swap(w->prompt_recs[2]->mask.x, w->prompt_recs[3]->mask.x);
  // Prompt 3 is now the one on the left and still wins, so the number decides the tie and not the
  // side.
  below = nav_near_vertical(w, {1, 1}, 1);
  EXPECT_EQ(below.prompt, 3);
  const nav_pos none = nav_near_horizontal(w, {5, 1}, 1);
  EXPECT_EQ(none.prompt, 5) << "nothing to the right: stays";

  w->prompt_recs[3]->shown = 1;
  EXPECT_EQ(nav_near_vertical(w, {1, 1}, 1).prompt, 2) << "a hidden prompt is not a target";
}

// The hook steps the work space whose step is painting. That step must return without moving or
// painting: its frames would come back into this same hook without end. The variables are static
// because in_frame is a plain function pointer and its lambda can capture nothing.
TEST_F(nav_step_test, ANestedStepOfTheSameWorkSpaceLeavesThePositionAlone) {
  static PWS *ws;
  static uint16_t seen;
  ws = w;
  seen = 0;
  in_frame = [] {
    ws->pmt_ctl.exit_code = 4;
    nav_step();
    seen = ws->cur_prompt;
  };
  step(4, CUST, 1);
  // It also shows that the outer step still has the old position in the work space while it paints
  // its frames, and stores the new one afterwards.
  EXPECT_EQ(seen, CUST) << "the nested step did not move";
  EXPECT_EQ(w->cur_prompt, DATE);
  // The depth counts steps under way in the work space and has to be back at 0, or later steps
  // would be taken for nested ones.
  EXPECT_EQ(w->nav_depth.load(), 0);
}

TEST_F(nav_step_test, AStepInsideAnotherWorkSpacesStepMovesThatOne) {
  static screen_in inner;
  static PWS *outer_ws, *child_ws;
  static uint16_t inner_after;
  inner_after = 0;
  outer_ws = w;
  // The second screen's work space, registered for this thread while it is opened and steps.
  child_ws = CreatePWS(w);
  ASSERT_NE(child_ws, nullptr);
  ASSERT_TRUE(inner.open(step_path.c_str()));
  ASSERT_EQ(inner.w, child_ws);
  // The child was registered so that inner.open would find it as the thread's work space. The
  // outer one has to be put back before the step, which works on whichever is registered.
  PutPWS(outer_ws);
  in_frame = [] {
    // The child's step paints through the same hook. Without this return it would start another
    // child step from within its own frame, and so on.
    if (trace_current_pws() != outer_ws) return;
    PutPWS(child_ws);
    // The outer step paints more than one frame, so this runs more than once. Setting the position
    // each time makes each child step go from CUST to DATE.
    child_ws->cur_prompt = CUST;
    child_ws->cur_line = 1;
    child_ws->pmt_ctl.exit_code = 4;
    nav_step();
    inner_after = child_ws->cur_prompt;
    PutPWS(outer_ws);
  };
  step(4, CUST, 1);
  EXPECT_EQ(inner_after, DATE) << "the second screen's cursor moved";
  EXPECT_EQ(w->cur_prompt, DATE);
  in_frame = nullptr;
  inner.close();
}

TEST_F(nav_step_test, TwoWorkSpacesStepAtOnceOnTwoThreads) {
  // Each step waits in its frame hook until the other thread's step is inside too.
  static std::mutex inside_lock;
  static std::set<PWS *> inside;
  inside.clear();
  in_frame = [] {
    // Takes the lock just for the count. The waiting loop sleeps without it, so the other thread
    // can add its work space meanwhile.
    const auto count = [] {
      std::lock_guard<std::mutex> g(inside_lock);
      return inside.size();
    };
    {
      std::lock_guard<std::mutex> g(inside_lock);
      // The set ignores a second insert, so the later frames of the same step do not count twice.
      inside.insert(trace_current_pws());
    }
    // The deadline bounds the wait, so a step that is never joined by the other goes on after five
    // seconds instead of hanging the test run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (count() < 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  s.close();
  // Each thread writes its own element and the values are read after the joins, so no lock is
  // needed. A thread whose screen does not open leaves 0, which is not DATE and fails the test.
  uint16_t moved[2] = {0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([t, &moved] {
      // Opened on the new thread, so that the screen goes into that thread's work space, and
      // closed there before the thread ends.
      screen_in own;
      if (!own.open(step_path.c_str())) return;
      own.w->cur_prompt = CUST;
      own.w->cur_line = 1;
      own.w->pmt_ctl.exit_code = 4;
      nav_step();
      moved[t] = own.w->cur_prompt;
      own.close();
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(inside.size(), 2u) << "both steps were under way at the same time";
  EXPECT_EQ(moved[0], DATE);
  EXPECT_EQ(moved[1], DATE);
}

}  // namespace
