// Help windows: shown over the screen and taken down with the screen as it was (compared pixel
// for pixel on the window and its background copy), the words they leave, the saved help area,
// and the pass-through message.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "draw/draw.h"
#include "global_block.h"
#include "input/entry.h"
#include "input/help.h"
#include "input/key_wait.h"
#include "input_block.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/memory_module.h"
#include "testsupport/screen_env.h"

namespace {

// The compiler numbers the prompts from 1 in the order written: CUST is 1, NOTE 2, LOW 3. CUST and
// LOW have help and NOTE has none. LOW's input ends at y 390, which leaves 10 pixels below it on
// the 400-pixel page.
const char help_screen[] = R"(screen HelpTest
number 9400
prompt CUST
  text "Customer"
  patch 10 10 100 20
  mask 120 10 140 20
  help "Customer code\nType the code or part of the name"
prompt NOTE
  text "Note"
  patch 10 40 100 20
  mask 120 40 140 20
prompt LOW
  text "Low"
  patch 10 370 100 20
  mask 120 370 140 20
  help "Near the bottom"
)";

// The work space belongs to the thread and outlives the test, while the two contexts and the
// compiled screen belong to the fixture. Whatever a test hangs on the work space must come off
// again in TearDown.
class Help : public ::testing::Test {
 protected:
  PWS *w = nullptr;
  input_data *d = nullptr;
  gfx_dc *window = nullptr;
  gfx_dc *back = nullptr;
  scr_output out{};

  void SetUp() override {
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    d = input_block_of(w);
    ASSERT_NE(d, nullptr);
    scr_output_init(&out);
    ASSERT_TRUE(compile_screen_into(w, &out, "help.scr", help_screen));
    window = gfx_dc_create_image(400, 400, gfx_image_rgb24, nullptr);
    back = gfx_dc_create_image(400, 400, gfx_image_rgb24, nullptr);
    ASSERT_TRUE(window && back);
    // Something to see under the window: bands of colour on both.
    for (gfx_dc *dc : {window, back}) {
      for (int i = 0; i < 8; ++i) {
        // Neighbouring bands differ in colour, so an area put back at the wrong height shows in
        // the pixel compare. From band 4 on the blue part passes 255 and is wrapped by the mask: 4
        // * 77 = 308 gives 52.
        gfx_brush *b = gfx_brush_create_solid(gfx_rgb(30 * i, 255 - 30 * i, (i * 77) & 0xFF));
        gfx_rect r{0, i * 50, 400, i * 50 + 50};
        gfx_fill_rect(dc, &r, b);
        gfx_brush_delete(b);
      }
    }
    // Window and draw context are one and the same here, so drawing through either shows up in the
    // window's pixels. The background copy is a context of its own and is compared separately.
    w->hdc_window = w->hdc_draw = window;
    w->hdc_back = back;
    w->cur_prompt = 1;
    w->pws_flags1 = w->pws_flags2 = w->pws_flags3 = w->pws_flags5 = w->pws_flags6 = 0;
    msg_log_clear();
  }
  void TearDown() override {
    // A test may end with the window up and a keep mark set, and then the first call takes nothing
    // down. Clearing the flags lets the second one do it. Both must run while the contexts exist,
    // because unhelp paints the covered screen back.
    unhelp();
    w->pws_flags3 = 0;
    unhelp();
    // The work space gives up its pointers before the contexts and the compiled screen behind them
    // are freed.
    w->hdc_window = w->hdc_draw = w->hdc_back = nullptr;
    w->screen_rec = nullptr;
    scr_output_free(&out);
    gfx_dc_destroy(window);
    gfx_dc_destroy(back);
    msg_log_clear();
  }

  // Packs three of the four bytes of each pixel, row after row without the stride's padding. Pixel
  // (x, y) of a 400-wide context therefore starts at byte (y * 400 + x) * 3, which
  // SavedAreaRoundTrip counts on.
  static std::string pixels(gfx_dc *dc) {
    int stride = 0;
    const uint8_t *p = gfx_dc_pixels(dc, &stride);
    std::string s;
    for (int y = 0; p && y < gfx_dc_height(dc); ++y)
      for (int x = 0; x < gfx_dc_width(dc); ++x)
        s.append(reinterpret_cast<const char *>(p + y * stride + x * 4), 3);
    return s;
  }
  // The pixel as stored (GetPixel answers nothing outside the clip region).
  static uint32_t stored(gfx_dc *dc, int x, int y) {
    int stride = 0;
    const uint8_t *p = gfx_dc_pixels(dc, &stride) + y * stride + x * 4;
    // The bytes lie in the order blue, green, red, so red is the last of the three.
    return gfx_rgb(p[2], p[1], p[0]);
  }
  // Paints through the context and so respects its clip region; the clip test below depends on
  // that.
  void fill(gfx_dc *dc, gfx_color c) {
    gfx_brush *b = gfx_brush_create_solid(c);
    gfx_rect r{0, 0, gfx_dc_width(dc), gfx_dc_height(dc)};
    gfx_fill_rect(dc, &r, b);
    gfx_brush_delete(b);
  }
};

TEST_F(Help, ShownOverTheScreenAndTakenDownWithTheScreenRestored) {
  struct Case {
    uint16_t prompt;
    const char *text;
  };
  const Case cases[] = {{1, "Customer code"}, {3, "Near the bottom"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.prompt);
    w->cur_prompt = c.prompt;
    // Taken afresh for each prompt, before help() draws, so each round is compared with its own
    // starting screen.
    const std::string window_before = pixels(window), back_before = pixels(back);

    EXPECT_NE(help(), 0);
    ASSERT_NE(w->help_window, nullptr);
    EXPECT_EQ(w->help_shown, 1);
    EXPECT_EQ(w->help_prompt, c.prompt);
    EXPECT_EQ(d->help_prompt, c.prompt);
    EXPECT_TRUE(w->pws_flags6 & pws6_unhelp_on_move);
    EXPECT_NE(pixels(window), window_before) << "the window was not drawn";
    EXPECT_NE(pixels(back), back_before) << "the background copy was not drawn";
    // The window stands inside the page, next to its prompt.
    const prompt_cell &mask = w->prompt_recs[c.prompt]->mask;
    EXPECT_GE(w->help_rect[0], 0);
    EXPECT_GE(w->help_rect[1], 0);
    EXPECT_GT(w->help_rect[2], 0);
    EXPECT_GT(w->help_rect[3], 0);
    EXPECT_LE(w->help_rect[0] + w->help_rect[2], 400);
    EXPECT_LE(w->help_rect[1] + w->help_rect[3], 400);
    // help_rect holds left, top, width and height. For CUST, whose input spans y 10 to 30, the
    // window must start at 30 or lower, or end at 10 or higher.
    const bool below = w->help_rect[1] >= mask.y + mask.height;
    const bool above = w->help_rect[1] + w->help_rect[3] <= mask.y;
    EXPECT_TRUE(below || above) << "the window covers its own prompt";
    const int at = msg_log_find(c.text);
    ASSERT_GE(at, 0);
    EXPECT_EQ(msg_log_kind(at), msg_kind_box);

    // Set by hand so that the check after unhelp shows the mark being cleared, not merely absent.
    w->pws_flags1 |= pws1_help_up;
    unhelp();
    EXPECT_EQ(pixels(window), window_before) << "the screen under the window came back changed";
    EXPECT_EQ(pixels(back), back_before);
    EXPECT_EQ(w->help_window, nullptr);
    EXPECT_EQ(w->help_shown, 0);
    EXPECT_EQ(w->help_prompt, 0);
    EXPECT_EQ(d->help_prompt, 0);
    EXPECT_FALSE(w->pws_flags1 & pws1_help_up);
    for (int32_t v : w->help_rect) EXPECT_EQ(v, 0);
  }
}

// The second help() must not save the screen anew: it would save the picture of the help window
// itself, and unhelp would then put that back in place of the bands.
TEST_F(Help, ShownAgainItKeepsTheScreenItFirstCovered) {
  const std::string before = pixels(window);
  ASSERT_NE(help(), 0);
  const int32_t rect[4] = {w->help_rect[0], w->help_rect[1], w->help_rect[2], w->help_rect[3]};
  // The editor refreshes the window on every key while it is up.
  ASSERT_NE(help(), 0);
  EXPECT_EQ(std::memcmp(rect, w->help_rect, sizeof rect), 0);
  unhelp();
  EXPECT_EQ(pixels(window), before);
}

TEST_F(Help, NothingToShowOrTakeDown) {
  const std::string before = pixels(window);
  w->cur_prompt = 2;  // no help text
  EXPECT_EQ(help(), 0);
  EXPECT_EQ(w->help_window, nullptr);
  EXPECT_EQ(msg_log_count(), 0);
  w->cur_prompt = 0;
  EXPECT_EQ(help(), 0);

  // Without a window unhelp only clears the words of the last one.
  w->help_prompt = 4;
  d->help_prompt = 4;
  // Two marks are set so that the exact compare below shows unhelp dropping the help mark and
  // leaving the repaint mark alone.
  w->pws_flags1 = pws1_help_up | pws1_repaint;
  unhelp();
  EXPECT_EQ(w->help_prompt, 0);
  EXPECT_EQ(d->help_prompt, 0);
  EXPECT_EQ(w->pws_flags1, pws1_repaint);
  EXPECT_EQ(pixels(window), before);
}

TEST_F(Help, TakingDownWaitsForThePainterToLetGoOfTheContext) {
  const std::string before = pixels(window);
  ASSERT_NE(help(), 0);
  std::atomic<int> state{0};  // 1 the painter holds the lock, 2 it is about to let go
  std::thread painter([&] {
    ASSERT_EQ(dc_lock_take(w), 1);
    // Set only once the lock is held, so the main thread cannot reach unhelp before there is
    // something to wait for.
    state = 1;
    win_sleep(5);
    // Set before the release. If unhelp waits for the lock, it can return only after this store,
    // and the main thread then reads 2; reading 1 means it did not wait.
    state = 2;
    dc_lock_release(w);
  });
  while (state.load() == 0) win_sleep(0);
  unhelp();
  EXPECT_EQ(state.load(), 2) << "the window was taken down while the painter held the context";
  painter.join();
  EXPECT_EQ(pixels(window), before);
  EXPECT_FALSE(dc_lock_held(w));
}

// With pws3_link_declined set, unhelp leaves the window, its prompt number and its pixels as they
// are. Once the flag is gone, the same call restores the screen, so the saved pixels must survive
// the refused call.
TEST_F(Help, AKeepMarkLeavesTheWindowUp) {
  const std::string before = pixels(window);
  ASSERT_NE(help(), 0);
  const std::string shown = pixels(window);
  w->pws_flags3 |= pws3_link_declined;
  unhelp();
  EXPECT_NE(w->help_window, nullptr);
  EXPECT_EQ(w->help_prompt, 1);
  EXPECT_EQ(pixels(window), shown);
  w->pws_flags3 = 0;
  unhelp();
  EXPECT_EQ(pixels(window), before);
}

TEST_F(Help, SavedAreaRoundTrip) {
  EXPECT_EQ(savehelp(), nullptr) << "no window, nothing to save";
  ASSERT_NE(help(), 0);
  const std::string shown = pixels(window);
  void *saved = savehelp();
  ASSERT_NE(saved, nullptr);
  // Something paints over the whole window, the help window included.
  fill(window, gfx_rgb(0, 0, 0));
  fill(back, gfx_rgb(0, 0, 0));
  restorehelp(saved);
  const int x = w->help_rect[0] + w->help_rect[2] / 2, y = w->help_rect[1] + w->help_rect[3] / 2;
  EXPECT_NE(gfx_get_pixel(window, x, y), gfx_rgb(0, 0, 0)) << "the help area did not come back";
  // The restore has to reach both contexts, or a later repaint from the background copy would wipe
  // the help window out.
  EXPECT_EQ(gfx_get_pixel(window, x, y), gfx_get_pixel(back, x, y));
  // Outside the help area the window stays as painted.
  EXPECT_EQ(gfx_get_pixel(window, 399, 399), gfx_rgb(0, 0, 0));
  // The help area inside the window is exactly what it was.
  int stride = 0;
  const uint8_t *p = gfx_dc_pixels(window, &stride);
  // Two layouts meet here: the live context has four bytes a pixel and a stride, the packed string
  // three bytes and 400 pixels a row. The ASSERT stops at the first pixel that differs.
  for (int yy = w->help_rect[1]; yy < w->help_rect[1] + w->help_rect[3]; ++yy)
    for (int xx = w->help_rect[0]; xx < w->help_rect[0] + w->help_rect[2]; ++xx)
      ASSERT_EQ(std::memcmp(p + yy * stride + xx * 4, shown.data() + (yy * 400 + xx) * 3, 3), 0)
          << xx << "," << yy;
}

TEST_F(Help, RestoreTakesOnlyWhatSavehelpMade) {
  restorehelp(nullptr);
  // A module of another kind is left alone (and stays the caller's).
  memory_module *other = sb_alloc_module(64);
  ASSERT_NE(other, nullptr);
  const std::string before = pixels(window);
  restorehelp(other);
  // The block must still check as valid and be freed by the caller afterwards, which shows that
  // restorehelp neither wrote over it nor released it.
  EXPECT_EQ(sb_module_check(other), mmd_ok);
  EXPECT_EQ(pixels(window), before);
  EXPECT_EQ(sb_free_module(other), 1);
}

TEST_F(Help, RestoreKeepsTheWindowOutOfTheClipWhenAsked) {
  ASSERT_NE(help(), 0);
  void *saved = savehelp();
  ASSERT_NE(saved, nullptr);
  const int x = w->help_rect[0] + 2, y = w->help_rect[1] + 2;
  // Read from pixel memory, because the point lies outside the clip region once restorehelp has
  // run and gfx_get_pixel would give no answer there.
  const uint32_t help_face = stored(window, x, y);
  w->pws_flags5 |= pws5_help_up;
  restorehelp(saved);
  // Painting the whole window afterwards leaves the help window standing.
  fill(window, gfx_rgb(0, 0, 0));
  EXPECT_EQ(stored(window, x, y), help_face);
  // A point outside the help window did turn black, so the fill really ran and the help window was
  // spared by the clip alone.
  EXPECT_EQ(stored(window, 399, 0), gfx_rgb(0, 0, 0));
  w->pws_flags5 = 0;
}

TEST_F(Help, TheMouseOverAPromptShowsPromptOnesHelpUntilAKey) {
  w->cur_prompt = 2;
  w->mouse_x = 395;
  w->mouse_y = 395;
  EXPECT_EQ(mousehelp(), 0) << "nothing under the mouse";
  EXPECT_EQ(msg_log_count(), 0);

  const std::string before = pixels(window);
  w->mouse_x = 130;  // over the note prompt's input
  w->mouse_y = 45;
  // Queued beforehand, because mousehelp keeps the help up until a key arrives and this thread has
  // nobody else to send one.
  ASSERT_EQ(inp_queue_key(w, 'a', 0), 0);
  // The low 16 bits carry the prompt under the mouse, here NOTE, although the help shown is that
  // of prompt 1.
  EXPECT_EQ(mousehelp() & 0xFFFF, 2);
  EXPECT_GE(msg_log_find("Customer code"), 0) << "prompt 1's help is the one shown";
  EXPECT_EQ(inp_queue_count(w), 0) << "the key ended it";
  EXPECT_EQ(w->cur_prompt, 2);
  EXPECT_EQ(w->help_window, nullptr);
  EXPECT_EQ(pixels(window), before);
}

TEST_F(Help, MessagesPassThrough) {
  put_message(0x410, "!Restart is not allowed.");
  ASSERT_EQ(msg_log_count(), 1);
  EXPECT_EQ(msg_log_kind(0), msg_kind_show);
  EXPECT_EQ(msg_log_flags(0), 0x410u);
  EXPECT_STREQ(msg_log_text(0), "!Restart is not allowed.");
}

}  // namespace
