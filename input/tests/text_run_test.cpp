// Text runs: the selection in inverse colours, the width budget over several runs, the caret
// placed from the display caret and from a click, sideways scrolling, embossing, right-aligned
// entry, the painted extent; cutting a text to a width; skipping markup positions.
#include <string>
#include <vector>

#include "input/tests/markup_env.h"
#include "platform/gfx/text_record.h"

namespace {

class TextRun : public markup_env {
 protected:
  prompt_cell line = cell(0, 0, 480, 60, f_arial, 30);
  prompt_cell pos = cell(0, 0, 480, 60, f_arial, 30);

  // Paints run at (x, 10) in colour in the 30-point font; the width painted.
  int run(input_control &ic, const char *text, int x, uint32_t colour, uint32_t flags = 0,
          int *budget = nullptr, int run_pos = 0) {
    want_font(page, colour, f_arial, flags, 30, 0);
    return paint_text_run(&ic, w, text, x, 10, x, flags, colour, f_arial, 30, budget, &line,
                          run_pos);
  }
  int wide(const char *text) { return plain(text, f_arial, 30); }
  // An editing control block whose field is entered.
  input_control editing() {
    input_control ic = block(&pos);
    ic.options = 0;
    ic.edit_state = inp_es_entered;
    ic.first_shown = 1;
    return ic;
  }
};

TEST_F(TextRun, PaintsTheSelectionInInverseColours) {
  input_control ic = block(&pos);
  gfx_color red = gb->named_colours[nc_red], black = gb->named_colours[nc_black];
  int width = run(ic,
                  "AB\x01"
                  "CD\x01"
                  "EF",
                  10, red);
  EXPECT_EQ(width, wide("ABCDEF")) << "markers take no room";
  EXPECT_EQ(ic.sel_state, inp_sel_ended);
  int ab = wide("AB"), cd = wide("CD");
  EXPECT_EQ(main_colour({10, 10, 10 + ab, 44}), red);
  EXPECT_EQ(main_colour({10 + ab, 10, 10 + ab + cd, 44}), black) << "inside: on black";
  EXPECT_GT(count({10 + ab, 10, 10 + ab + cd, 44}, gb->named_colours[nc_white]), 20) << "in white";
  EXPECT_EQ(main_colour({10 + ab + cd, 10, 10 + width, 44}), red);
}

TEST_F(TextRun, CarriesTheSelectionFromRunToRun) {
  input_control ic = block(&pos);
  ic.sel_state = inp_sel_inside;  // a selection that began on an earlier line
  gfx_color red = gb->named_colours[nc_red];
  run(ic,
      "AB\x01"
      "CD",
      10, red);
  EXPECT_EQ(main_colour({10, 10, 10 + wide("AB"), 44}), gb->named_colours[nc_black]);
  EXPECT_EQ(main_colour({10 + wide("AB"), 10, 10 + wide("ABCD"), 44}), red);
  EXPECT_EQ(ic.sel_state, inp_sel_ended);
}

TEST_F(TextRun, SharesTheWidthBudgetAmongRuns) {
  input_control ic = block(&pos, true);
  int budget = 100;
  // What each run may keep: its longest start that fits what is left, one character at least;
  // nothing once nothing is left.
  auto keeps = [&](const std::string &text, int left) {
    if (left <= 0) return 0;
    int best = wide(text.substr(0, 1).c_str());
    for (size_t n = 1; n <= text.size(); ++n)
      if (wide(text.substr(0, n).c_str()) <= left) best = wide(text.substr(0, n).c_str());
    return best;
  };
  const char *runs[] = {"Hello", "Hi", "again", "and again", "once more", "and more"};
  int left = 100, used = 0;
  for (const char *r : runs) {
    int want = keeps(r, left);
    EXPECT_EQ(run(ic, r, 0, 0, 0, &budget), want) << r;
    left -= want;
    used += want > 0;
    if (left <= 0) break;
  }
  EXPECT_GE(used, 3) << "the budget went to several runs";
  EXPECT_EQ(budget, -1) << "used up";
  EXPECT_EQ(run(ic, "more", 0, 0, 0, &budget), 0) << "nothing once the budget is used up";
  int none = 0;
  EXPECT_EQ(run(ic, "Hello", 0, 0, 0, &none), wide("Hello")) << "0: no budget";
}

// A run cut to its budget before it is drawn is kept as cut in the page's text record, though
// no clip cut it: the reader of the screen's text must not take it for the whole value.
TEST_F(TextRun, ARunCutToItsBudgetIsKeptAsCut) {
  const int was = gfx_text_record_enabled();
  gfx_text_record_enable(1);
  input_control ic = block(&pos);
  struct cut_case {
    const char *text;
    int budget;
    bool cut;
  };
  const cut_case cases[] = {{"Hello", wide("He"), true}, {"Hi", 400, false}, {"Hi", 0, false}};
  for (const cut_case &c : cases) {
    gfx_rect all = {0, 0, 480, 160};
    gfx_fill_rect(page, &all, gfx_stock_brush(gfx_stock_white_brush));
    int budget = c.budget;
    run(ic, c.text, 0, 0, 0, &budget);
    gfx_text_list *l = gfx_dc_text_list(page);
    ASSERT_EQ(gfx_text_list_count(l), 1) << c.text;
    gfx_text_run r;
    ASSERT_EQ(gfx_text_list_run(l, 0, &r), gfx_ok);
    EXPECT_EQ(r.cut != 0, c.cut) << c.text << " in " << c.budget;
    EXPECT_EQ(std::string(r.text, size_t(r.length)), c.cut ? "He" : c.text);
    gfx_text_list_free(l);
  }
  EXPECT_EQ(gfx_text_record_cut(page, 0), 0) << "the mark is taken off after the run";
  gfx_text_record_enable(was);
}

TEST_F(TextRun, PlacesTheCaretAtTheDisplayCaret) {
  input_control ic = editing();
  ic.display_caret = 4;
  run(ic, "Hello", 20, 0);
  EXPECT_EQ(w->caret_x, 20 + wide("Hel") - 1);
  EXPECT_EQ(ic.caret_placed, 1);
  EXPECT_GE(w->caret_y, line.y);
  EXPECT_LT(w->caret_y, line.y + line.height);
  // A run that does not hold the caret leaves it.
  input_control other = editing();
  other.display_caret = 9;
  run(other, "Hello", 20, 0);
  EXPECT_EQ(other.caret_placed, 0);
  run(other, "World", 200, 0, 0, nullptr, 6);  // positions 6..11
  EXPECT_EQ(w->caret_x, 200 + wide("Wo") - 1);
}

TEST_F(TextRun, PutsTheCaretUnderAClick) {
  const int he = wide("He"), hello = wide("Hello");
  struct Case {
    int mouse_x;
    int caret;  // display caret after the click
  };
  const Case cases[] = {
      {20, 1},               // on the first character
      {20 + he + 1, 3},      // on the first "l"
      {20 + hello + 40, 6},  // right of the last character: behind the value
  };
  for (const Case &c : cases) {
    input_control ic = editing();
    ic.display_caret = 1;
    w->key_code = 501;
    w->mouse_x = static_cast<int16_t>(c.mouse_x);
    w->mouse_y = 20;
    run(ic, "Hello", 20, 0);
    EXPECT_EQ(ic.display_caret, c.caret) << c.mouse_x;
    EXPECT_EQ(ic.caret, c.caret) << c.mouse_x;
    EXPECT_EQ(w->caret_x, 20 + wide(std::string("Hello").substr(0, c.caret - 1).c_str()) - 1)
        << c.mouse_x;
  }
  // A click outside the field's line does not move it.
  input_control ic = editing();
  ic.display_caret = 2;
  w->mouse_y = 200;
  run(ic, "Hello", 20, 0);
  EXPECT_EQ(ic.display_caret, 2);
}

TEST_F(TextRun, ScrollsSidewaysWhenTheCaretNearsTheEdge) {
  line = cell(0, 0, 100, 60, f_arial, 30);
  input_control ic = editing();
  ic.display_caret = 12;
  run(ic, "Hello world wide", 0, 0);
  EXPECT_TRUE(ic.edit_state & inp_es_scrolled);
  EXPECT_EQ(ic.first_shown, 2);
  // Back left when the caret lies before the field's start.
  input_control back = editing();
  back.first_shown = 3;
  back.display_caret = 3;
  run(back, "Hello", -40, 0);
  EXPECT_EQ(back.first_shown, 2);
}

TEST_F(TextRun, EmbossesOnTheSampledBackground) {
  gfx_color grey = gfx_rgb(128, 128, 128);
  gfx_brush *b = gfx_brush_create_solid(grey);
  gfx_rect all = {0, 0, 480, 160};
  gfx_fill_rect(page, &all, b);
  gfx_brush_delete(b);
  colours.background = gfx_rgb(200, 200, 200);
  colours.alternate = gfx_rgb(20, 60, 20);
  gfx_color dark = rgb_adjust(grey, -35), light = rgb_adjust(grey, 35);
  input_control ic = block(&pos);
  run(ic, "MMM", 20, 0, mk_font_emboss_down | mk_font_emboss_2);
  gfx_rect text = {10, 0, 250, 60};
  EXPECT_GT(count(text, dark), 5);
  EXPECT_GT(count(text, light), 5);
  EXPECT_GT(count(text, colours.background), 5) << "the text in the field's background";

  gfx_fill_rect(page, &all, b = gfx_brush_create_solid(grey));
  gfx_brush_delete(b);
  run(ic, "MMM", 20, gb->named_colours[nc_red], mk_font_emboss_up);  // light copies only
  EXPECT_EQ(count(text, dark), 0);
  EXPECT_GT(count(text, light), 5);
  EXPECT_GT(count(text, colours.alternate), 5);

  gfx_fill_rect(page, &all, b = gfx_brush_create_solid(grey));
  gfx_brush_delete(b);
  run(ic, "MMM", 20, gb->named_colours[nc_red]);  // not embossed
  EXPECT_EQ(count(text, light), 0);
}

TEST_F(TextRun, JustifiesRightAlignedEntry) {
  line = cell(0, 0, 300, 60, f_arial, 30);
  input_control ic = block(&pos);
  ic.edit_state = inp_es_right_aligned;
  EXPECT_EQ(run(ic, "1 2", 0, 0), 300) << "the blank widens to the edge";
  gfx_pat_blt(page, 0, 0, 480, 160, gfx_rop_whiteness);
  run(ic, "12", 0, 0);
  gfx_rect box = ink({0, 0, 480, 160});
  EXPECT_LE(box.right, 300);
  EXPECT_GE(box.right, 300 - 4) << "a run without blanks moves to the edge";
}

TEST_F(TextRun, GrowsThePaintedExtent) {
  input_data *data = markup_input_data(w, 1);
  ASSERT_NE(data, nullptr);
  input_control ic = block(&pos);
  run(ic, "AB", 10, 0);
  run(ic, "CD", 100, 0);
  EXPECT_EQ(data->painted_x, 10);
  EXPECT_EQ(data->painted_width, 100 + wide("CD") - 10);
  EXPECT_EQ(data->painted_y, 10);
}

TEST_F(TextRun, PaintsAOneShotRunThreeTimes) {
  input_control ic = block(&pos);
  ic.one_shot = 1;
  run(ic, "1", 10, 0);
  EXPECT_EQ(ic.one_shot, 0);
}

TEST_F(TextRun, FitsTextToAWidth) {
  want_font(page, 0, f_arial, 0, 30, 0);
  auto width_of = [&](const std::string &s) {
    std::string plain_text;
    for (char c : s)
      if (static_cast<unsigned char>(c) != markup_sel_marker) plain_text += c;
    return wide(plain_text.c_str());
  };
  struct Case {
    const char *in;
    int width;
    int from_front;
    const char *out;
  };
  const Case cases[] = {
      {"Hello", 1000, 0, "Hello"},  // narrower already: unchanged
      {"W", 3, 0, "W"},             // one wide character stays
      {"W", 3, 1, "W"},
      {"", 10, 0, ""},
  };
  input_control ic = block(&pos);
  for (const Case &c : cases) {
    std::string s = c.in;
    int got = fit_text_width(s.data(), w, &ic, c.width, c.from_front);
    EXPECT_STREQ(s.c_str(), c.out) << c.in;
    EXPECT_EQ(got, width_of(c.out)) << c.in;
  }
  // The longest start (or end) that fits.
  std::string text = "Hello world";
  int limit = wide("Hello w") + 1;
  std::string s = text;
  EXPECT_EQ(fit_text_width(s.data(), w, &ic, limit, 0), wide("Hello w"));
  EXPECT_STREQ(s.c_str(), "Hello w");
  s = text;
  limit = wide("o world") + 1;
  EXPECT_EQ(fit_text_width(s.data(), w, &ic, limit, 1), wide("o world"));
  EXPECT_STREQ(s.c_str(), "o world");
  // Selection markers stay where they were; one past the cut comes to the end.
  s = "AB\x01"
      "CDEF\x01"
      "GH";
  fit_text_width(s.data(), w, &ic, wide("ABCD"), 0);
  EXPECT_STREQ(s.c_str(),
               "AB\x01"
               "CD\x01");
}

TEST_F(TextRun, SkipsMarkupPositions) {
  // Positions 3..5 are markup: "ab{{}}cd".
  std::vector<uint8_t> attrs = {0x87, 0x87, 0x97, 0x97, 0x97, 0x87, 0x87, 0};
  input_control ic = block(&pos);
  ic.attributes = attrs.data();
  struct Case {
    int from;
    int want;
    int before;
  };
  const Case cases[] = {
      {0, 1, 0},  // at least 1
      {2, 2, 0},
      {3, 3, 0},  // the first markup character after text keeps the caret behind the
                  // text
      {4, 6, 3},
      {5, 6, 3},
      {7, 7, 3},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(skip_markup_positions(c.from, &ic), c.want) << c.from;
    EXPECT_EQ(ic.markup_before, c.before) << c.from;
  }
  std::vector<uint8_t> lead = {0x97, 0x97, 0x87, 0};
  ic.attributes = lead.data();
  EXPECT_EQ(skip_markup_positions(1, &ic), 3) << "markup at the start is skipped";
}

}  // namespace
