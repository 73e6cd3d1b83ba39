// Prompt painting: the status results, list scrolling with the top line kept in the group's
// first prompt and its field 101, hidden and shown prompts, pages from a page list, defaults
// and date lines, and the installation as the loop's input and the operations' painter.
#include <cstring>
#include <string>

#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "prompt_record.h"
#include "rt/access.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/nav/nav_loop.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/big_prompt.h"
#include "screen/paint/prompt_paint.h"
#include "testsupport/screen_env.h"

namespace {

const char paint_screen[] = R"(screen Paint
number 9301
prompt NAME
  text "Name"
  patch 10 10 80 20
  mask 100 10 120 20
  default "ACME"
prompt DUE
  text "Due"
  mask 100 40 120 20
  flags date-defaults
prompt ITEM
  text "Item"
  mask 20 100 100 100
  group ITEM
  lines 5
prompt QTY
  text "Qty"
  mask 120 100 100 100
  group ITEM
  lines 5
prompt PAGED
  text "Paged"
  mask 100 220 120 20
  page 1,3
prompt EMPTY
  mask 0 0 0 0
)";
enum { NAME = 1, DUE, ITEM, QTY, PAGED, EMPTY };

class prompt_paint_test : public screen_env {
 protected:
  void SetUp() override {
    screen_env::SetUp();
    ASSERT_TRUE(load_screen("paint.scr", paint_screen));
    ASSERT_GE(w->maxprompt, EMPTY);
    w->cur_page = 1;
  }
  uint16_t paint(uint16_t n, uint16_t line, uint16_t mode) {
    w->cur_prompt = n;
    w->cur_line = line;
    return display_prompt(mode);
  }
  std::string value(uint16_t n, uint16_t line) {
    const char *t = fld_text(w->screen_data, static_cast<int16_t>(n), static_cast<int16_t>(line));
    return std::string(t, std::strcspn(t, "\xFF"));
  }
  prompt_rec *rec(uint16_t n) { return w->prompt_recs[n]; }
};

TEST_F(prompt_paint_test, status_results) {
  struct Case {
    uint16_t prompt, mode, want;
    const char *what;
  };
  const Case cases[] = {
      {0, 3, pp_nothing, "no current prompt"},
      {NAME, 3, pp_painted, "patch and data"},
      {NAME, 0x0B, pp_painted, "as the current prompt"},
      {EMPTY, 2, pp_nothing, "a data cell with no mask text and no size"},
      {999, 3, pp_nothing, "a number without a record"},
  };
  for (const auto &c : cases) EXPECT_EQ(paint(c.prompt, 1, c.mode), c.want) << c.what;
}

TEST_F(prompt_paint_test, the_overlay_text_gives_colour_and_alpha) {
  // The prompt painter cuts a colour name at its first '_' unless the name starts with one;
  // the screen painter takes the name whole.
  struct Case {
    const char *text;
    bool cut;
    const char *colour;  // null: the colour is left as it was
    int32_t alpha;       // -1: the alpha is left as it was
  };
  const Case cases[] = {
      {"{{co,c=red,t=40}}", true, "RED", 40},
      {"{{co,c=red_dark,t40}}", true, "RED", 40},
      {"{{co,c=red_dark,t=40}}", false, "RED_DARK", 40},
      {"{{co,c=_red_dark}}", true, "_RED_DARK", -1},
      {"{{co,t=75}}", true, nullptr, 75},
      {"plain text,c=red,t=40", true, nullptr, -1},
  };
  for (const auto &c : cases) {
    w->overlay_colour = 0x12345678;
    w->overlay_alpha = -1;
    pp_take_overlay(w, c.text, c.cut);
    EXPECT_EQ(w->overlay_colour, c.colour ? trans_color(c.colour) : 0x12345678u) << c.text;
    EXPECT_EQ(w->overlay_alpha, c.alpha) << c.text;
  }
}

TEST_F(prompt_paint_test, prompt_zero_leaves_the_lock_untouched) {
  EXPECT_EQ(paint(0, 1, 3), pp_nothing);
  EXPECT_EQ(dc_lock_held(w), 0);
  EXPECT_EQ(w->dc_lock.load(), 0u);
  // A painted prompt gives the lock back too.
  EXPECT_EQ(paint(NAME, 1, 3), pp_painted);
  EXPECT_EQ(dc_lock_held(w), 0);
}

TEST_F(prompt_paint_test, one_pass_of_a_prompt_with_a_big_form_returns_2) {
  fld_put_copy(w->screen_rec, big_field::mask_text, NAME, "~~~~~~~~~~");
  fld_put_copy(w->screen_rec, big_field::mask_x, NAME, "100");
  fld_put_copy(w->screen_rec, big_field::mask_y, NAME, "10");
  fld_put_copy(w->screen_rec, big_field::mask_width, NAME, "300");
  fld_put_copy(w->screen_rec, big_field::mask_height, NAME, "80");
  // A value that fits is only measured; entering asks for the big form whatever fits.
  w->pws_flags4 |= pws4_enlarge;
  EXPECT_EQ(paint(NAME, 1, 0x44B), pp_passed);
  w->pws_flags4 &= ~pws4_enlarge;
  EXPECT_EQ(w->big_prompt, NAME);
  EXPECT_EQ(rec(NAME)->mask.width, 300);
  shrink_big_prompt();
  EXPECT_EQ(w->big_prompt, 0);
  EXPECT_EQ(rec(NAME)->mask.width, 120);
  // Without a big form there is nothing to enlarge: painted, no pass.
  EXPECT_EQ(paint(DUE, 1, 0x44B), pp_painted);
}

// Each enlarging of a prompt as it is entered flips the scroll position word between 0 and -1;
// painting the prompt already enlarged does not.
TEST_F(prompt_paint_test, enlarging_on_entry_flips_the_scroll_position_word) {
  for (uint16_t n : {NAME, DUE}) {
    fld_put_copy(w->screen_rec, big_field::mask_text, n, "~~~~~~~~~~");
    fld_put_copy(w->screen_rec, big_field::mask_width, n, "300");
  }
  w->bar_position = 0;
  w->pws_flags4 |= pws4_enlarge;
  EXPECT_EQ(paint(NAME, 1, 3), pp_painted);
  EXPECT_EQ(w->big_prompt, NAME);
  EXPECT_EQ(w->bar_position, -1);
  EXPECT_EQ(paint(NAME, 1, 3), pp_painted);
  EXPECT_EQ(w->bar_position, -1) << "already enlarged";
  EXPECT_EQ(paint(DUE, 1, 3), pp_painted);
  EXPECT_EQ(w->big_prompt, DUE);
  EXPECT_EQ(w->bar_position, 0);
  w->pws_flags4 &= ~pws4_enlarge;
  shrink_big_prompt();
}

TEST_F(prompt_paint_test, list_scrolls_to_show_the_current_line) {
  struct Case {
    uint16_t top, line, want;
  };
  const Case cases[] = {{1, 7, 3}, {5, 2, 2}, {1, 5, 1}, {3, 3, 3}, {4, 9, 5}};
  for (const auto &c : cases) {
    rec(ITEM)->top_line = c.top;
    EXPECT_EQ(paint(QTY, c.line, 0x4A), pp_painted);
    EXPECT_EQ(rec(ITEM)->top_line, c.want) << "top " << c.top << " line " << c.line;
    EXPECT_EQ(w->list_top, c.want);
    if (c.want != c.top) {
      EXPECT_EQ(std::string(fld_text(w->screen_rec, scr_field::top_line, ITEM)),
                std::to_string(c.want));
    }
  }
  // The member's own top line is not where the group keeps it.
  EXPECT_EQ(rec(QTY)->top_line, 0);
}

TEST_F(prompt_paint_test, one_pass_does_not_scroll) {
  rec(ITEM)->top_line = 1;
  paint(ITEM, 7, 0x442);
  EXPECT_EQ(rec(ITEM)->top_line, 1);
}

TEST_F(prompt_paint_test, single_line_prompt_takes_line_1) {
  paint(NAME, 4, 3);
  EXPECT_EQ(w->cur_line, 1);
}

TEST_F(prompt_paint_test, hide_and_show) {
  EXPECT_EQ(paint(NAME, 1, 0x83), pp_painted);
  EXPECT_EQ(rec(NAME)->shown, 1);
  // Hidden: skipped, with status 1, and it stays hidden.
  EXPECT_EQ(paint(NAME, 1, 3), pp_painted);
  EXPECT_EQ(rec(NAME)->shown, 1);
  EXPECT_EQ(paint(NAME, 1, 0x103), pp_painted);
  EXPECT_EQ(rec(NAME)->shown, 0xFF);
}

// The list is taken item by item: a plain substring test would show it on pages 13 and 31 too.
TEST_F(prompt_paint_test, page_list_names_whole_pages) {
  struct Case {
    uint8_t page;
    bool shown;
  };
  const Case cases[] = {{1, true}, {2, false}, {3, true}, {13, false}, {31, false}, {4, false}};
  for (const auto &c : cases) {
    w->cur_page = c.page;
    rec(PAGED)->shown = 0;
    paint(PAGED, 1, 3);
    EXPECT_EQ(rec(PAGED)->shown, c.shown ? 0xFF : 1) << "page " << int(c.page);
  }
}

TEST_F(prompt_paint_test, default_applies_to_an_empty_value_on_line_1) {
  paint(NAME, 1, 0x07);
  EXPECT_EQ(value(NAME, 1), "ACME");
  fld_put_copy(w->screen_data, NAME, 1, "");
  fld_put_copy(w->screen_data, NAME, 2, "kept");
  paint(NAME, 1, 0x07);
  EXPECT_EQ(value(NAME, 1), "") << "a value with any line filled is not empty";
  // Without the default bit nothing is put in.
  fld_put_copy(w->screen_data, NAME, 2, "");
  paint(NAME, 1, 0x03);
  EXPECT_EQ(value(NAME, 1), "");
}

TEST_F(prompt_paint_test, date_lines_become_dates) {
  fld_put_copy(w->screen_data, DUE, 1, "plain");
  fld_put_copy(w->screen_data, DUE, 2, "[+1]");
  paint(DUE, 1, 3);
  EXPECT_EQ(value(DUE, 1), "plain");
  char want[16];
  str_from_date8(static_cast<uint16_t>(acc_today(nullptr) + 1), want, sizeof want - 1);
  EXPECT_EQ(value(DUE, 2), want);
  EXPECT_EQ(value(DUE, 2).size(), 8u);
}

TEST_F(prompt_paint_test, painting_the_data_clears_the_changed_bit) {
  w->changed_map[NAME / 8] |= static_cast<uint8_t>(1u << (NAME % 8));
  paint(NAME, 1, 1);
  EXPECT_TRUE(w->changed_map[NAME / 8] & (1u << (NAME % 8))) << "the patch alone keeps it";
  paint(NAME, 1, 2);
  EXPECT_FALSE(w->changed_map[NAME / 8] & (1u << (NAME % 8)));
}

TEST_F(prompt_paint_test, coupled_row_painted_as_current_restores_the_position) {
  paint(QTY, 2, 0x0B);
  EXPECT_EQ(w->painted_group, ITEM);
  EXPECT_EQ(w->cur_prompt, QTY);
  EXPECT_EQ(w->cur_line, 2);
  EXPECT_FALSE(w->pws_flags4 & pws4_row);
  EXPECT_FALSE(w->pws_flags10 & pws10_row_pass);
}

TEST(prompt_paint_install, registers_the_painter_and_the_input) {
  prompt_paint_install();
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  EXPECT_NE(h.display_prompt, nullptr);
  EXPECT_EQ(nav_current_input(), prompt_input);
  EXPECT_EQ(nav_current_services().shrink_big_prompt, shrink_big_prompt);
  // Another input installed stays installed; the painter keeps others' hooks.
  nav_set_input(nullptr);
  h.redisplay = [] {};
  pmt_set_paint_hooks(&h);
  prompt_paint_install();
  pmt_paint_hooks_now(&h);
  EXPECT_NE(h.redisplay, nullptr);
  EXPECT_EQ(nav_current_input(), prompt_input);
  pmt_set_paint_hooks(nullptr);
}

}  // namespace
