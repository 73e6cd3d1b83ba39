// Screen painting: the whole-screen paint (the prompt cap, pages from page lists, defaults, the
// clip rectangle, a nested paint), the repaint of only the prompts marked changed (and of what
// a handler wrote into the running screen), the small exports, and the device-context lock: one try
// with owner and depth, never freed by anyone but its holder.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "draw/draw.h"
#include "paint_env.h"
#include "record_image.h"
#include "rt/string.h"

namespace {

const char small_screen[] = R"(screen Small
number 9440
prompt NAME
  text "Name"
  patch 10 10 80 20
  mask 100 10 120 20
  default "ACME"
prompt CITY
  text "City"
  patch 10 40 80 20
  mask 100 40 120 20
  default "Ames"
prompt PAGES23
  text "Pages 2, 3"
  patch 10 70 80 20
  mask 100 70 120 20
  page 2,3
prompt PAGE12
  text "Page 12"
  patch 10 100 80 20
  mask 100 100 120 20
  page 12,14
prompt QUIET
  text "Quiet"
  patch 10 130 80 20
  mask 100 130 120 20
  flags no-redisplay
prompt FAR
  text "Far"
  patch 400 300 80 20
  mask 490 300 100 20
)";
enum { NAME = 1, CITY, PAGES23, PAGE12, QUIET, FAR };

std::vector<uint16_t> painted;
std::vector<uint16_t> modes;
int32_t record_paint(uint16_t mode) {
  painted.push_back(pws_preamble()->cur_prompt);
  modes.push_back(mode);
  return 1;
}

class screen_paint : public paint_env {
 protected:
  void record_hook() {
    pmt_paint_hooks h{};
    pmt_paint_hooks_now(&h);
    h.display_prompt = record_paint;
    pmt_set_paint_hooks(&h);
    painted.clear();
    modes.clear();
  }
  void mark(uint16_t n) {
    w->changed_map[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
    w->changed_map[0] |= 1;
  }
  void clear_window() {
    gfx_brush *b = gfx_brush_create_solid(0xFFFFFF);
    const gfx_rect all = {0, 0, gfx_dc_width(window), gfx_dc_height(window)};
    gfx_fill_rect(window, &all, b);
    gfx_brush_delete(b);
  }
};

TEST_F(screen_paint, ScreenPaintPaintsAndKeepsTheCursor) {
  load(small_screen);
  const std::string blank = snapshot();
  w->cur_prompt = CITY;
  w->cur_line = 1;
  scrndspl(3);
  EXPECT_FALSE(snapshot() == blank);
  EXPECT_EQ(w->cur_prompt, CITY);
  EXPECT_EQ(w->maxprompt, FAR + 2) << "the screen's two scroll bars follow its prompts";
  EXPECT_EQ(w->paint_done, 1);
  EXPECT_EQ(w->pws_flags10 & pws10_painted, pws10_painted);
  EXPECT_EQ(w->pws_flags8 & (pws8_busy | pws8_painting), 0u);
  EXPECT_EQ(w->paint_saved_prompt, 0);
  EXPECT_EQ(w->dc_lock.load(), 0u);
}

TEST_F(screen_paint, NoRepaintAndLoadOnlyPaintNothing) {
  load(small_screen);
  const std::string blank = snapshot();
  w->no_repaint = 1;
  scrndspl(3);
  EXPECT_TRUE(snapshot() == blank);
  w->no_repaint = 0;
  w->pws_flags12 |= pws12_load_only;
  scrndspl(3);
  EXPECT_TRUE(snapshot() == blank);
}

TEST_F(screen_paint, SixHundredPromptsArePaintedUpToTheArraysCap) {
  memory_module *r = sb_alloc_module(4096);
  ASSERT_NE(r, nullptr);
  for (int i = 1; i <= 600; ++i) {
    const std::string n = std::to_string(i);
    fld_put_copy(r, scr_field::patch_text, static_cast<int16_t>(i), ("P" + n).c_str());
    fld_put_copy(r, scr_field::mask, static_cast<int16_t>(i), "XXXX");
  }
  fld_put_copy(r, scr_field::patch_x, 1, "4");
  fld_put_copy(r, scr_field::patch_y, 1, "4");
  fld_put_copy(r, scr_field::patch_width, 1, "40");
  fld_put_copy(r, scr_field::patch_height, 1, "16");
  fld_put_copy(r, scr_field::mask_x, 1, "50");
  fld_put_copy(r, scr_field::mask_y, 1, "4");
  fld_put_copy(r, scr_field::mask_width, 1, "40");
  fld_put_copy(r, scr_field::mask_height, 1, "16");
  use_record(r);
  EXPECT_EQ(scr_disply(3), sd_max_prompts);
  EXPECT_EQ(w->cur_prompt, sd_max_prompts) << "the walk reached the last prompt record";
  w->screen_rec = nullptr;
  sb_free_module(r);
}

TEST_F(screen_paint, APageListIsFoundAsTheDecimalTextOfThePage) {
  load(small_screen);
  struct Case {
    uint8_t page;
    uint8_t pages23;  // shown of PAGES23 after the paint
    uint8_t page12;
  };
  const Case cases[] = {{1, 1, 255}, {2, 255, 255}, {3, 255, 1}, {4, 1, 255}};
  for (const Case &c : cases) {
    w->cur_page = c.page;
    scr_disply(3);
    EXPECT_EQ(rec(PAGES23)->shown, c.pages23) << "page " << int(c.page);
    EXPECT_EQ(rec(PAGE12)->shown, c.page12) << "page " << int(c.page);
  }
  EXPECT_EQ(w->page_count, 4) << "a page met through a list counts";
}

TEST_F(screen_paint, DefaultsFillOnlyEmptyValues) {
  load(small_screen);
  put_value(CITY, 1, "Boone");
  scrndspl(ppm_nav_repaint);
  EXPECT_STREQ(fld_text(w->screen_data, NAME, 1), "ACME");
  EXPECT_STREQ(fld_text(w->screen_data, CITY, 1), "Boone");
}

TEST_F(screen_paint, AClipRectanglePaintsOnlyWhatTouchesIt) {
  load(small_screen);
  // FAR's patch cell: only FAR touches it, and FAR's mask beside it stays outside.
  w->clip_rect[0] = 400;
  w->clip_rect[1] = 300;
  w->clip_rect[2] = 480;
  w->clip_rect[3] = 320;
  scr_disply(3);
  bool outside_painted = false, inside_painted = false;
  for (int y = 0; y < gfx_dc_height(window); y += 2)
    for (int x = 0; x < gfx_dc_width(window); x += 2) {
      const bool in = x >= 400 && x < 480 && y >= 300 && y < 320;
      const bool changed = pixel(x, y) != 0xFFFFFF;
      if (!in && changed && y > 4 && y < gfx_dc_height(window) - 4 && x < gfx_dc_width(window) - 4)
        outside_painted = true;
      if (in && changed) inside_painted = true;
    }
  EXPECT_TRUE(inside_painted);
  EXPECT_FALSE(outside_painted) << "nothing outside the rectangle (but the frame strips)";
}

TEST_F(screen_paint, ANestedPaintPaintsNothing) {
  load(small_screen);
  const std::string blank = snapshot();
  w->pws_flags8 |= pws8_busy;
  EXPECT_EQ(scr_disply(3), FAR + 2) << "the count all the same";
  w->pws_flags8 &= ~pws8_busy;
  // Only the frame strips: no prompt's cell.
  EXPECT_EQ(pixel(150, 20), 0xFFFFFFu);
  (void)blank;
}

TEST_F(screen_paint, RedisplayRepaintsOnlyTheMarkedPrompts) {
  load(small_screen);
  record_hook();
  w->cur_prompt = NAME;
  w->cur_line = 1;
  mark(CITY);
  mark(FAR);
  mark(QUIET);
  redisplay();
  EXPECT_EQ(painted, (std::vector<uint16_t>{CITY, FAR})) << "QUIET is left out of redisplays";
  for (uint16_t m : modes) EXPECT_EQ(m, 0x8002);
  for (int b = 0; b < 40; ++b) EXPECT_EQ(w->changed_map[b], 0) << "byte " << b;
  EXPECT_EQ(w->cur_prompt, NAME);
  painted.clear();
  redisplay();
  EXPECT_TRUE(painted.empty()) << "nothing marked, nothing painted";
}

TEST_F(screen_paint, RedisplayReachesOnlyTheFirstFortyBytesOfTheMap) {
  load(small_screen);
  record_hook();
  w->changed_map[40] = 0xFF;  // prompts 320..327
  w->changed_map[0] = 1;
  redisplay();
  EXPECT_TRUE(painted.empty());
  EXPECT_EQ(w->changed_map[40], 0xFF);
}

TEST_F(screen_paint, RedisplayDuringAPaintDoesNothing) {
  load(small_screen);
  record_hook();
  mark(CITY);
  w->pws_flags8 |= pws8_busy;
  redisplay();
  w->pws_flags8 &= ~pws8_busy;
  EXPECT_TRUE(painted.empty());
  EXPECT_NE(w->changed_map[CITY / 8], 0) << "the mark waits for the next redisplay";
}

TEST_F(screen_paint, PutPatchReplacesThePatchText) {
  load(small_screen);
  PutPatch(CITY, "Town");
  char text[40];
  str_copy(fld_text(w->screen_rec, scr_field::patch_text, CITY), text, 39);
  EXPECT_STREQ(text, "Town");
}

// The screen record keeps the positions of its fields: a patch text that grows moves every
// field after it, and the next paint shows what an uncached copy of the same record shows.
TEST_F(screen_paint, PaintAfterTheRecordMovesShowsTheNewTexts) {
  load(small_screen);
  ASSERT_NE(w->screen_rec->cache, nullptr);
  scrndspl(ppm_nav_repaint);
  const std::string before = snapshot();
  for (const char *text : {"Company", "N"}) {
    PutPatch(NAME, text);
    clear_window();
    scrndspl(ppm_nav_repaint);
    const std::string cached = snapshot();
    EXPECT_NE(cached, before) << text;

    memory_module *rec = w->screen_rec;
    const int32_t size = rec_size(rec->record);
    memory_module *plain = sb_alloc_module(size + 64);
    ASSERT_NE(plain, nullptr);
    std::memcpy(plain->record, rec->record, static_cast<size_t>(size));
    w->screen_rec = plain;
    nullscreenarrays(plain);
    clear_window();
    scrndspl(ppm_nav_repaint);
    EXPECT_EQ(snapshot(), cached) << text;
    w->screen_rec = rec;
    nullscreenarrays(rec);
    sb_free_module(plain);
  }
}

TEST_F(screen_paint, ForcePaintInvalidRepaintsUnlessTheScreenEnds) {
  load(small_screen);
  w->pws_flags3 |= pws3_popup_computed;
  w->invalid_word = 7;
  EXPECT_EQ(force_paint_invalid(), 0);
  EXPECT_EQ(w->pws_flags3 & pws3_popup_computed, 0u);
  EXPECT_EQ(w->invalid_word, 0);
  w->pws_flags1 |= pws1_end_screen;
  EXPECT_NE(force_paint_invalid(), 0);
}

// The hooks the painter registers: the clip to a rectangle, the help window cut out, the copy
// from the background copy onto the window.
TEST_F(screen_paint, ClipHooksKeepPaintingInsideAndOutsideWhereAsked) {
  load(small_screen);
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  ASSERT_TRUE(h.scrndspl && h.redisplay && h.hi_lo_bar && h.select_clip && h.exclude_help &&
              h.copy_to_window && h.key_state);
  gfx_brush *black = gfx_brush_create_solid(0);
  const gfx_rect all = {0, 0, gfx_dc_width(window), gfx_dc_height(window)};
  w->help_rect[0] = 200;
  w->help_rect[1] = 200;
  w->help_rect[2] = 50;
  w->help_rect[3] = 30;
  h.exclude_help();
  gfx_fill_rect(window, &all, black);
  EXPECT_EQ(pixel(220, 210), 0xFFFFFFu) << "the help window is left standing";
  EXPECT_EQ(pixel(100, 100), 0u);
  h.select_clip(nullptr);
  clear_window();
  const int32_t rect[4] = {10, 10, 20, 20};
  h.select_clip(rect);
  gfx_fill_rect(window, &all, black);
  h.select_clip(nullptr);
  EXPECT_EQ(pixel(15, 15), 0u);
  EXPECT_EQ(pixel(25, 25), 0xFFFFFFu);
  gfx_brush_delete(black);
}

// lock_DC gives 0 to the first try, -1 to its holder and 1 to anyone else (0 while shutting
// down, without the lock); the holder's lock survives every paint inside it.
TEST_F(screen_paint, LockDcIsOneTryWithAnOwner) {
  load(small_screen);
  EXPECT_EQ(lock_DC(w), lockdc_taken);
  EXPECT_EQ(lock_DC(w), lockdc_mine);
  std::atomic<int32_t> other{99}, at_shutdown{99};
  on_thread([&] { other = lock_DC(w); });
  globals_block()->run_state.store(gb_shutting_down);
  on_thread([&] { at_shutdown = lock_DC(w); });
  globals_block()->run_state.store(gb_running);
  EXPECT_EQ(other.load(), lockdc_busy);
  EXPECT_EQ(at_shutdown.load(), lockdc_taken);
  EXPECT_TRUE(dc_lock_held(w)) << "another thread's try did not take it";
  on_thread([&] { dc_lock_release(w); });
  EXPECT_TRUE(dc_lock_held(w)) << "only the holder gives it back";
  dc_lock_release(w);
  EXPECT_EQ(w->dc_lock.load(), 0u);
}

TEST_F(screen_paint, APaintInsideAHoldersSectionLeavesTheLockHeld) {
  load(small_screen);
  ASSERT_EQ(dc_lock_take(w), 1);
  scrndspl(3);
  EXPECT_TRUE(dc_lock_held(w));
  redisplay();
  scr_disply(3);
  EXPECT_TRUE(dc_lock_held(w));
  EXPECT_EQ(w->dc_depth, 1u);
  dc_lock_release(w);
  EXPECT_EQ(w->dc_lock.load(), 0u);
}

}  // namespace

namespace {

const char list_then_field[] = R"(screen ListField
number 9441
prompt ITEM
  text "Item"
  patch 10 10 100 18
  picture "********"
  mask 10 28 100 60
  group ITEM
  lines 3
prompt NAME
  text "Name"
  patch 10 100 80 20
  picture "**********"
  mask 100 100 120 20
  default "ACME"
)";

class screen_paint_list : public paint_env {};

// The list's line is the list's: the prompt painted after it shows and defaults line 1.
TEST_F(screen_paint_list, APromptAfterAListKeepsToItsFirstLine) {
  load(list_then_field);
  put_value(1, 3, "C-3");
  w->cur_prompt = 1;
  w->cur_line = 3;
  scrndspl(ppm_nav_repaint);
  EXPECT_STREQ(fld_text(w->screen_data, 2, 1), "ACME");
  EXPECT_EQ(fld_text_count(w->screen_data, 2), 1) << "no value was put at the list's line";
  EXPECT_EQ(w->cur_line, 3) << "the cursor's line comes back";
}

}  // namespace

namespace {

const char two_fields[] = R"(screen Captions
number 9442
prompt QTY
  text "Qty"
  patch 10 10 80 20
  picture "#####"
  mask 100 10 120 20
prompt NAME
  text "Name"
  patch 10 40 80 20
  picture "**********"
  mask 100 40 120 20
)";

class screen_paint_text : public paint_env {
 protected:
  // Pixels of rectangle r (left, top, right, bottom) that differ between two snapshots.
  int changed(const std::string &a, const std::string &b, int left, int top, int right,
              int bottom) const {
    const int width = gfx_dc_width(window);
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        n += a.compare(at, 3, b, at, 3) != 0;
      }
    return n;
  }
};

// A caption is a layout of fixed characters only: its text reaches the patch cell.
TEST_F(screen_paint_text, CaptionsArePaintedInTheirCells) {
  load(two_fields);
  scr_disply(3);
  const std::string with_captions = snapshot();
  fld_put(w->screen_rec, 8, 1, " ");
  fld_put(w->screen_rec, 8, 2, " ");
  scr_disply(3);
  const std::string blank = snapshot();
  EXPECT_GT(changed(with_captions, blank, 10, 10, 90, 30), 20) << "\"Qty\"";
  EXPECT_GT(changed(with_captions, blank, 10, 40, 90, 60), 20) << "\"Name\"";
  EXPECT_EQ(changed(with_captions, blank, 100, 10, 220, 60), 0) << "the values are not touched";
}

// A template paint shows every value as its template's fillers, the empty ones included.
TEST_F(screen_paint_text, ATemplatePaintShowsTheFillers) {
  load(two_fields);
  scr_disply(3);
  const std::string values = snapshot();
  scr_disply(0x23);
  const std::string fillers = snapshot();
  EXPECT_GT(changed(values, fillers, 100, 10, 220, 30), 50) << "\"#\" as 9s";
  EXPECT_GT(changed(values, fillers, 100, 40, 220, 60), 50) << "\"*\" as Xs";
  scr_disply(3);
  EXPECT_EQ(changed(values, snapshot(), 0, 0, 640, 400), 0)
      << "the fillers stayed in their cells: a plain paint shows the screen as it was";
}

// The mouse-over look keeps the strips it covers in the prompt record; a rebuild of the prompt
// arrays frees them with the old records (the sanitizer build reports them when they leak).
TEST_F(screen_paint_text, RebuildingThePromptArraysFreesTheSavedStrips) {
  load(two_fields);
  scr_disply(3);
  rec(1)->mask.colour2 = 0x1E0000;  // plain lines on all four sides
  prompt_mouse_turnon(hot_on, 1);
  int saved = 0;
  for (void *t : rec(1)->tiles) saved += t != nullptr;
  ASSERT_GT(saved, 0) << "the look saved what it drew over";
  nullscreenarrays(w->screen_rec);
  for (void *t : rec(1)->tiles) EXPECT_EQ(t, nullptr);
}

}  // namespace

namespace {

// An order's lines, a coupled row of quantity, item, price and tax, and its total below.
const char order_lines[] = R"(screen Lines
number 9443
prompt QO
  text "Qty"
  patch 10 10 60 18
  picture "#####"
  mask 10 28 60 60
  group QO
  lines 3
prompt IN
  text "Item"
  patch 70 10 100 18
  picture "**********"
  mask 70 28 100 60
  group QO
  lines 3
prompt UP
  text "Price"
  patch 170 10 100 18
  picture ">######.##"
  mask 170 28 100 60
  group QO
  lines 3
prompt TX
  text "Tax"
  patch 270 10 30 18
  picture "*"
  mask 270 28 30 60
  group QO
  lines 3
prompt GT
  text "Total"
  patch 10 100 80 20
  picture ">#########.##"
  mask 100 100 120 20
)";
enum { QO = 1, IN, UP, TX, GT };

class screen_paint_written : public screen_paint_text {};

// What a handler writes into the running screen while the cursor is elsewhere (the price, the
// tax letter and the total of the line whose item was typed) is painted at the next redisplay:
// a column written shows every line it holds (the price's line 2 too); a value put into the
// record by the run time itself marks nothing, and the columns not written stay as painted.
TEST_F(screen_paint_written, WhatAHandlerWritesIsPaintedAtTheNextRedisplay) {
  load(order_lines);
  memory_module *const running = nullptr;  // the screen slot handlers write through
  fld_put(running, QO, 1, "2");
  fld_put(running, IN, 1, "BOLT-10");
  w->cur_prompt = IN;
  w->cur_line = 1;
  scrndspl(3);
  redisplay();
  const std::string typed = snapshot();

  put_value(UP, 2, "999");  // straight into the record: no handler's write
  fld_put(running, UP, 1, "1495");
  fld_put(running, TX, 1, "Y");
  fld_put(running, GT, 1, "2990");
  EXPECT_EQ(changed(typed, snapshot(), 0, 0, 640, 400), 0) << "nothing painted before";
  redisplay();
  const std::string shown = snapshot();
  struct Cell {
    const char *what;
    int left, top, right, bottom;
    bool painted;
  };
  const Cell cells[] = {
      {"the price on line 1", 170, 28, 270, 48, true},
      {"the tax letter on line 1", 270, 28, 300, 48, true},
      {"the total", 100, 100, 220, 120, true},
      {"line 2 of the price column written", 170, 48, 270, 68, true},
      {"the item typed", 70, 28, 170, 48, false},
      {"the quantity", 10, 28, 70, 48, false},
  };
  for (const Cell &c : cells)
    EXPECT_EQ(changed(typed, shown, c.left, c.top, c.right, c.bottom) > 20, c.painted) << c.what;
  for (int b = 0; b < 40; ++b) EXPECT_EQ(w->changed_map[b], 0) << "byte " << b;
  EXPECT_EQ(w->cur_prompt, IN);
  EXPECT_EQ(w->cur_line, 1);

  // The calling screen's values are its own thread's to paint: nothing is marked here.
  fld_put(reinterpret_cast<memory_module *>(-1), UP, 1, "100");
  fld_put_dint(running, UP, 1, 7, 0);  // a hidden link: never shown
  for (int b = 0; b < 40; ++b) EXPECT_EQ(w->changed_map[b], 0) << "byte " << b;
}

// A list whose lines were all replaced (a document brought back, the screen emptied) shows
// each of its lines at the next redisplay, whichever line the cursor is on, and a paint of the
// cursor's line alone in between (the row repainted as the cursor leaves it) does not take the
// other lines' repaint away.
TEST_F(screen_paint_written, AListWrittenWholeIsPaintedOnEveryLine) {
  load(order_lines);
  memory_module *const running = nullptr;
  for (int16_t line = 1; line <= 3; ++line) fld_put(running, IN, line, "BOLT-10");
  w->cur_prompt = QO;
  w->cur_line = 2;
  scrndspl(3);
  redisplay();
  const std::string filled = snapshot();
  for (int16_t line = 1; line <= 3; ++line) fld_put(running, IN, line, "");
  w->cur_prompt = IN;
  display_prompt(ppm_patch | ppm_data);  // the cursor's line only
  w->cur_prompt = GT;
  w->cur_line = 1;
  redisplay();
  const std::string emptied = snapshot();
  for (int line = 0; line < 3; ++line)
    EXPECT_GT(changed(filled, emptied, 70, 28 + 20 * line, 170, 48 + 20 * line), 20)
        << "line " << line + 1 << " of the item column still shows the item";
  scrndspl(3);
  EXPECT_EQ(changed(emptied, snapshot(), 0, 0, 640, 400), 0) << "as the whole screen shows it";
}

}  // namespace

namespace {

// Cells narrower than their pictures with room between them: a plain prompt, a column of a
// list and a right-aligned amount.
const char narrow_cells[] = R"(screen Narrow
number 9444
prompt IT
  text "Item"
  patch 10 10 60 20
  picture "******************************"
  mask 80 10 60 20
prompt IN
  text "Lines"
  patch 10 40 60 20
  picture "******************************"
  mask 80 40 60 60
  lines 3
prompt AM
  text "Amount"
  patch 10 120 60 20
  picture ">###############.##"
  mask 80 120 60 20
)";

class screen_paint_narrow : public screen_paint_text {};

// A value wider than its cell, painted again when the screen is repainted (after a pop-up
// over it closes), shows what fits in its cell and nothing of its tail beside it.
TEST_F(screen_paint_narrow, AValueWiderThanItsCellStaysInItOnARepaint) {
  struct Case {
    const char *what;
    uint16_t prompt, line;
    const char *value;
    int left, top, right, bottom;  // the cell
  };
  const Case cases[] = {
      {"a plain prompt", 1, 1, "MOWER-21.MW21-0482", 80, 10, 140, 30},
      {"a list line", 2, 2, "MOWER-21.MW21-0482", 80, 60, 140, 80},
      {"a right-aligned amount", 3, 1, "1234567890123.45", 80, 120, 140, 140},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    load(narrow_cells);
    scr_disply(3);
    const std::string empty = snapshot();
    put_value(c.prompt, c.line, c.value);
    scr_disply(3);  // the repaint
    const std::string shown = snapshot();
    EXPECT_GT(changed(empty, shown, c.left, c.top, c.right, c.bottom), 20) << "its start shows";
    EXPECT_EQ(changed(empty, shown, c.right, 0, 640, 400), 0) << "painted right of its cell";
    EXPECT_EQ(changed(empty, shown, 0, 0, c.left, 400), 0) << "painted left of its cell";
  }
}

}  // namespace
