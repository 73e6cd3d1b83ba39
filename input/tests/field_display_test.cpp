// Field display: the attribute bytes and placeholder texts of picture templates, the free-text
// sizes, merging a value into its template (telephone masks, right-aligned numbers with decimals,
// hidden values, markup and hidden text), the fixed positions before the caret, the field's box
// and what a field without room paints.
#include <string>
#include <vector>

#include "draw/draw.h"
#include "input/field_display.h"
#include "input/tests/markup_env.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/region.h"

namespace {

class FieldDisplay : public markup_env {
 protected:
  std::vector<uint8_t> attrs = std::vector<uint8_t>(inp_attr_bytes, 0);
  std::vector<char> t1 = std::vector<char>(inp_work_text, 0);
  std::vector<char> t2 = std::vector<char>(inp_work_text, 0);
  std::vector<char> t3 = std::vector<char>(inp_work_text, 0);
  std::string value_buf;
  prompt_cell pos = cell(10, 10, 300, 24);

  input_control field(const char *layout, const char *value, bool display = false) {
    input_control ic = block(&pos);
    ic.layout = layout;
    value_buf = value;
    ic.value = value_buf.data();
    ic.options = display ? inp_opt_display_only : 0;
    ic.attributes = attrs.data();
    ic.display = t1.data();
    ic.work2 = t2.data();
    ic.work3 = t3.data();
    return ic;
  }

  // The attribute bytes as hex pairs, "81 81 01".
  std::string attr_text(int n) const {
    std::string s;
    char buf[4];
    for (int i = 0; i < n && attrs[i]; ++i) {
      snprintf(buf, sizeof buf, "%02x", attrs[i]);
      if (!s.empty()) s += ' ';
      s += buf;
    }
    return s;
  }
  int attr_len() const {
    int n = 0;
    while (n < inp_attr_bytes && attrs[n]) ++n;
    return n;
  }
  void clear_page() { gfx_pat_blt(page, 0, 0, 480, 160, gfx_rop_whiteness); }
};

TEST_F(FieldDisplay, TemplatesGiveAttributesPlaceholdersAndLiterals) {
  struct Case {
    const char *layout;
    const char *attrs;
    const char *placeholder;
    const char *literal;
    int maximum;
    bool right;
  };
  const Case cases[] = {
      {"(###) ###-####", "01 81 81 81 01 01 81 81 81 01 81 81 81 81", "(000) 000-0000", "() -", 10,
       false},
      {"**@", "87 87 82", "XX ", "", 3, false},
      {"\\#|,#", "01 08 81", "#,0", "#,", 1, false},
      {">###.##", "81 81 81 01 81 81", "000.00", ".", 5, true},
      {"AB\\", "01 01 01", "AB\\", "AB\\", 0, false},  // a trailing escape is itself
  };
  for (const Case &c : cases) {
    std::fill(attrs.begin(), attrs.end(), 0);
    input_control ic = field(c.layout, "");
    build_field_template(&ic, w);
    EXPECT_EQ(attr_text(64), c.attrs) << c.layout;
    EXPECT_STREQ(ic.work2, c.placeholder) << c.layout;
    EXPECT_STREQ(ic.work3, c.literal) << c.layout;
    EXPECT_EQ(ic.maximum, c.maximum) << c.layout;
    EXPECT_EQ((ic.edit_state & inp_es_right_aligned) != 0, c.right) << c.layout;
    EXPECT_FALSE(ic.edit_state & inp_es_free_text) << c.layout;
    EXPECT_GT(ic.line_height, 0) << "the field's font was chosen: " << c.layout;
    EXPECT_GT(ic.avg_char_width, 0) << c.layout;
  }
}

TEST_F(FieldDisplay, FreeTextSizesFollowTheCallAndTheValue) {
  const std::string long_value(150, 'v');
  const std::string huge_value(3000, 'v');
  struct Case {
    const char *layout;
    const char *value;
    bool display;
    uint32_t flags3;
    int positions;
    bool free_text;
  };
  const Case cases[] = {
      {"~", "abc", false, 0, 2048, true},                   // editing: always 2,048
      {"~", "abc", true, 0, 100, true},                     // display-only: at least 100
      {"~ ", long_value.c_str(), true, 0, 150, true},       // as long as the value
      {"", huge_value.c_str(), true, 0, 2048, true},        // at most 2,048
      {"~", "abc", true, pws3_report_view, 2048, true},     // the work space asks for 2,048
      {"A~", "", true, 0, 1 + 256, false},                  // "~" inside: 256 when display-only
      {"A~", "", false, 0, 2047, false},                    // 2,048 more, cut at the buffer's end
      {"~", "", false, pws3_funcs_suspended, 2047, false},  // "~" taken as a template
  };
  for (const Case &c : cases) {
    std::fill(attrs.begin(), attrs.end(), 0);
    w->pws_flags3 = c.flags3;
    input_control ic = field(c.layout, c.value, c.display);
    build_field_template(&ic, w);
    EXPECT_EQ(attr_len(), c.positions) << "'" << c.layout << "' " << c.display;
    EXPECT_EQ((ic.edit_state & inp_es_free_text) != 0, c.free_text) << c.layout;
    EXPECT_EQ(attrs[0] & inp_attr_input, c.layout[0] == 'A' ? 0 : inp_attr_input) << c.layout;
  }
  w->pws_flags3 = 0;
}

TEST_F(FieldDisplay, MergesTheValueIntoTheTemplate) {
  struct Case {
    const char *layout;
    const char *value;
    uint32_t options;
    const char *shown;
  };
  const Case cases[] = {
      // Shows the mask up to the value's last digit and ends there.
      {"(###) ###-####", "5551234", 0, "(555) 123-4"},
      {"(###) ###-####", "555123", 0, "(555) 123-"},
      {"##/##/##", "", 0, ""},
      // Right-aligned: fill in front; the decimals are padded with "0" first.
      {">###.##", "5", 0, "   .05"},
      {">###.##", "12345", 0, " 123.45"},  // fills it: one position more
      {">####", "12", 0, "  12"},
      // A value that fills the template gets a blank in front, unless it is a currency one.
      {">####", "1234", 0, " 1234"},
      {">$###", "123", 0, "$123"},
      // Hidden values.
      {"****", "ab", inp_opt_hidden | inp_opt_hidden_stars, "**"},
      {"****", "ab", inp_opt_hidden, "  "},
      // Free text: markup merged, hidden text cut out; a lone "{" at the end goes.
      {"~", "{{c=red}}{{s=20}}A", 0, "{{c=red,   s=20}}A"},
      {"~", "{{hl=10}}{{v-5}}B", 0, "{{hl=10}}{{v-5}}B"},
      {"~", "[[secret]]Name", 0, "Name"},
      {"**", "a{", 0, "a"},
      // A group cut by the field's end goes with the cut (a box line's red separator).
      {"********************", "{{c=red}}--BOX--{{c=}} x", 0, "{{c=red}}--BOX--"},
      {"*******************", "{{c=red}}--BOX--{{c=}} x", 0, "{{c=red}}--BOX--"},
      {"**********************", "{{c=red}}--BOX--{{c=}} x", 0, "{{c=red}}--BOX--{{c=}}"},
      // No input position at all (a caption, a template paint): every fixed character shows,
      // and a value has nowhere to go.
      {"Customer", "", 0, "Customer"},
      {"XXXX", "ACME", 0, "XXXX"},
      {"12XXXXXX", "", 0, "12XXXXXX"},
  };
  for (const Case &c : cases) {
    std::fill(attrs.begin(), attrs.end(), 0);
    input_control ic = field(c.layout, c.value, true);
    ic.options |= c.options;
    display_field(w, &ic);
    EXPECT_STREQ(ic.display, c.shown) << c.layout << " / " << c.value;
  }
}

TEST_F(FieldDisplay, MarksMarkupCharactersInTheAttributes) {
  input_control ic = field("~", "{{c=red}}Hi", true);
  display_field(w, &ic);
  ASSERT_STREQ(ic.display, "{{c=red}}Hi");
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(attrs[i] & inp_attr_markup) << i;
  EXPECT_FALSE(attrs[9] & inp_attr_markup);
  EXPECT_FALSE(attrs[10] & inp_attr_markup);
}

TEST_F(FieldDisplay, PadsDecimalsAndMovesTheCaretRight) {
  input_control ic = field(">###.##", "5");
  ic.caret = 2;  // behind the "5"
  display_field(w, &ic);
  EXPECT_STREQ(ic.display, "   .05");
  EXPECT_EQ(ic.decimals, 2);
  EXPECT_EQ(ic.caret, 3) << "one \"0\" was put in front";
  EXPECT_STREQ(ic.value, "5") << "the caller's value is not grown in place";
}

TEST_F(FieldDisplay, ShowsTheFillCharacterInFrontOfRightAlignedNumbers) {
  input_control ic = field(">#####", "42");
  ic.fill_char = '*';
  display_field(w, &ic);
  EXPECT_STREQ(ic.display, "***42");
  EXPECT_EQ(ic.caret, 3);
  // A value that fills its template gets one more position, once: displayed again, the new
  // position shows the fill character and the template does not grow further.
  std::fill(attrs.begin(), attrs.end(), 0);
  input_control full = field(">###", "123", true);
  full.fill_char = '*';
  display_field(w, &full);
  EXPECT_STREQ(full.display, " 123");
  for (int i = 0; i < 3; ++i) display_field(w, &full);
  EXPECT_STREQ(full.display, "*123");
  EXPECT_EQ(full.maximum, 4);
  EXPECT_EQ(attr_len(), 4);
}

TEST_F(FieldDisplay, MeasuresThePlaceholderFormAndPaintsNothing) {
  clear_page();
  input_control ic = field("##**@", "12");
  ic.measure_only = 1;
  build_field_template(&ic, w);
  display_field(w, &ic);
  EXPECT_STREQ(ic.display, "00XX ");
  EXPECT_EQ(ic.measured_width, plain("00XX ", f_arial, 16));
  EXPECT_EQ(count({0, 0, 480, 160}, 0xFFFFFF), 480 * 160);
}

TEST_F(FieldDisplay, CountsFixedPositionsBeforeTheCaret) {
  struct Case {
    const char *layout;
    const char *value;
    uint16_t caret;
    int fixed_before, left_offset, decimals;
  };
  const Case cases[] = {
      {"(###) ###-####", "5551234", 1, 1, 0, 0},
      {"(###) ###-####", "5551234", 4, 3, 0, 0},  // "(", ")" and " " lie before digit 4
      {"(###) ###-####", "5551234", 8, 4, 0, 0},
      {">###.##", "5", 0, 1, 4, 2},      // the "." lies left of the value
      {">###.##", "12345", 0, 0, 0, 2},  // the value fills all but the "."
      {">###,###", "12", 0, 1, 4, 0},    // "," is no decimal point
  };
  for (const Case &c : cases) {
    std::fill(attrs.begin(), attrs.end(), 0);
    input_control ic = field(c.layout, c.value);
    build_field_template(&ic, w);
    ic.caret = c.caret;
    count_fixed_positions(&ic);
    EXPECT_EQ(ic.fixed_before, c.fixed_before) << c.layout << " caret " << c.caret;
    EXPECT_EQ(ic.left_offset, c.left_offset) << c.layout;
    EXPECT_EQ(ic.decimals, c.decimals) << c.layout;
  }
}

TEST_F(FieldDisplay, PaintsTheBoxFilledOrFramed) {
  const gfx_color red = 0x0000FF, blue = 0xFF0000;
  struct Case {
    gfx_color background, border;
    gfx_color corner;  // the box's top-left pixel
  };
  const Case cases[] = {{red, blue, blue}, {red, red, red}};
  for (const Case &c : cases) {
    clear_page();
    colours.background = c.background;
    colours.border = c.border;
    pos = cell(20, 20, 100, 30);
    pos.edge_left = 1;  // the box is the line inside the left edge: x 21..119
    std::fill(attrs.begin(), attrs.end(), 0);
    input_control ic = field("~", "", true);
    ic.edit_state |= inp_es_frame_kept;
    display_field(w, &ic);
    EXPECT_EQ(gfx_get_pixel(page, 21, 20), c.corner);
    EXPECT_EQ(gfx_get_pixel(page, 60, 35), c.background) << "inside the box";
    EXPECT_EQ(gfx_get_pixel(page, 119, 49), c.corner) << "its bottom-right pixel";
    EXPECT_EQ(gfx_get_pixel(page, 20, 35), 0xFFFFFFu) << "nothing left of it";
    EXPECT_EQ(gfx_get_pixel(page, 120, 35), 0xFFFFFFu) << "nothing right of it";
    EXPECT_EQ(gfx_get_pixel(page, 60, 50), 0xFFFFFFu) << "nothing below it";
  }
}

TEST_F(FieldDisplay, AFieldWithoutRoomPaintsNothing) {
  const prompt_cell sizes[] = {cell(10, 10, 0, 24), cell(10, 10, 200, 0), cell(0, 0, 0, 0)};
  colours.background = colours.border = 0x0000FF;
  for (const prompt_cell &p : sizes) {
    clear_page();
    pos = p;
    std::fill(attrs.begin(), attrs.end(), 0);
    input_control ic = field("(###) ###-####", "5551234", true);
    display_field(w, &ic);
    EXPECT_EQ(count({0, 0, 480, 160}, 0xFFFFFF), 480 * 160) << p.width << "x" << p.height;
    EXPECT_STREQ(ic.display, "(555) 123-4") << "the editor still gets its display text";
  }
}

// A caption is painted on its cell as the screen painter calls it (no box of its own): its
// letters reach the page in the text colour and the cell shows between them, not a white band.
TEST_F(FieldDisplay, PaintsACaptionOnItsCell) {
  const gfx_color cell_colour = 0x808080, text_colour = 0x0000FF;
  gfx_brush *grey = gfx_brush_create_solid(cell_colour);
  const gfx_rect face = {10, 10, 310, 34};
  gfx_fill_rect(page, &face, grey);
  gfx_brush_delete(grey);
  colours.text = text_colour;
  w->pws_flags3 |= pws3_no_box;
  input_control ic = field("Customer", "", true);
  display_field(w, &ic);
  w->pws_flags3 &= ~pws3_no_box;
  EXPECT_GT(count(face, text_colour), 20) << "the caption's letters";
  EXPECT_EQ(count(face, 0xFFFFFF), 0) << "no opaque background behind the text";
  EXPECT_EQ(count({130, 10, 310, 34}, text_colour), 0) << "one short word, not the whole cell";
  EXPECT_EQ(count({0, 0, 480, 10}, 0xFFFFFF), 480 * 10) << "nothing outside the cell";
}

// A right-aligned amount in a cell narrower than its template in the cell's font: every value,
// short or long, ends at the cell's right edge, inside the cell, so that a longer one covers
// the shorter one it replaces.
TEST_F(FieldDisplay, ARightAlignedAmountWiderThanItsCellEndsAtTheCellsEdge) {
  const gfx_color text_colour = 0x0000FF;
  colours.text = text_colour;
  int right_edge = -1;
  for (const char *v : {"", "5", "2990", "123456"}) {
    SCOPED_TRACE(v);
    clear_page();
    pos = cell(100, 10, 76, 24, f_arial, 24);
    std::fill(attrs.begin(), attrs.end(), 0);
    input_control ic = field(">#########.##", v, true);
    display_field(w, &ic);
    EXPECT_EQ(count({176, 0, 480, 160}, text_colour), 0) << "drawn past the cell";
    const gfx_rect k = ink({100, 10, 176, 34});
    ASSERT_LT(k.left, k.right) << "nothing drawn";
    if (right_edge < 0) right_edge = k.right;
    EXPECT_NEAR(k.right, right_edge, 2) << "every value ends where the others do";
  }
}

// A line of a list (a cell of several rows) painted without its box, as the list painter
// paints its lines on the body it painted once: an empty value shows no template (no ".00"),
// and a value painted where a longer one was leaves nothing of it.
TEST_F(FieldDisplay, AListLineShowsOnlyItsOwnValue) {
  const gfx_color text_colour = 0x0000FF;
  colours.text = text_colour;
  clear_page();
  pos = cell(10, 10, 120, 72, f_arial, 14);
  const gfx_rect line1 = {11, 10, 129, 34}, line2 = {11, 34, 129, 58};
  w->pws_flags3 |= pws3_no_box;
  const auto inked = [&](const gfx_rect &r) {
    return (r.right - r.left) * (r.bottom - r.top) - count(r, 0xFFFFFF);
  };
  auto paint = [&](const char *layout, const char *v, uint16_t row) {
    std::fill(attrs.begin(), attrs.end(), 0);
    input_control ic = field(layout, v, true);
    ic.rows_shown = 3;
    ic.row = row;
    display_field(w, &ic);
  };
  paint(">####.##", "", 2);
  EXPECT_EQ(inked(line2), 0) << "an empty amount line shows nothing";
  paint(">####.##", "1495", 1);
  EXPECT_GT(inked(line1), 10) << "the amount of the line";
  paint(">####.##", "", 1);
  EXPECT_EQ(inked(line1), 0) << "the old amount is left";
  paint("**********", "BOLT-10", 1);
  paint("**********", "", 1);
  EXPECT_EQ(inked(line1), 0) << "the old item is left";
  w->pws_flags3 &= ~pws3_no_box;
}

TEST_F(FieldDisplay, TakesThePaintLockOnlyForItsCall) {
  input_control ic = field("###", "12", true);
  display_field(w, &ic);
  EXPECT_FALSE(dc_lock_held(w)) << "given back when this call took it";
  ASSERT_TRUE(dc_lock_take(w));
  display_field(w, &ic);
  EXPECT_TRUE(dc_lock_held(w)) << "a lock the caller holds stays held";
  dc_lock_release(w);
  EXPECT_FALSE(dc_lock_held(w));
}

TEST_F(FieldDisplay, KeepsTheTextInsideTheFieldsClip) {
  clear_page();
  colours.background = colours.border = 0xFFFFFF;
  pos = cell(10, 10, 40, 24);
  input_control ic = field("~", "WWWWWWWWWWWWWWWWWWWW", true);
  ic.width_hint = 40;
  display_field(w, &ic);
  EXPECT_GT(count({10, 10, 50, 34}, 0xFFFFFF), 0);
  EXPECT_EQ(ink({50, 0, 480, 160}).left >= ink({50, 0, 480, 160}).right, true)
      << "nothing painted right of the field";
  EXPECT_EQ(w->field_clipped, 0) << "the clip is taken off again";
  gfx_region *r = gfx_region_create_empty();
  EXPECT_EQ(gfx_get_clip(page, r), 0);
  gfx_region_delete(r);
}

TEST_F(FieldDisplay, HandOverToTheHostEndsByItselfAndKeepsTheLock) {
  // The host asked to paint but never answers: the box waits its rounds, clears the busy word,
  // and the work space ends as it began (its use count, the caller's lock).
  gb->paint_request = 1;
  gb->host_window_thread = 0;
  const int16_t uses = w->use_count.load();
  ASSERT_TRUE(dc_lock_take(w));
  input_control ic = field("###", "12", true);
  display_field(w, &ic);
  EXPECT_EQ(gb->caret_pending, 0);
  EXPECT_EQ(gb->caret_pws, w);
  EXPECT_EQ(w->use_count.load(), uses);
  EXPECT_TRUE(dc_lock_held(w)) << "taken back after the wait";
  dc_lock_release(w);
  EXPECT_FALSE(dc_lock_held(w));
  gb->paint_request = 0;
  gb->caret_pws = nullptr;
}

TEST_F(FieldDisplay, ReportListLinesUseTheReportClip) {
  // A line of the report list: the report run time's clip region is made for it.
  static int made = 0;
  made = 0;
  field_display_hooks h = {};
  h.set_clip_rgn_report = [](PWS *pws) {
    ++made;
    pws->report_clip_rgn = gfx_region_create_rect(0, 0, 100, 100);
  };
  field_display_set_hooks(&h);
  w->pws_flags3 |= pws3_report_view;
  w->cur_prompt = 7;
  w->print_prompts[0] = 7;
  input_control ic = field("~", "text", true);
  ic.width_hint = 40;
  display_field(w, &ic);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(ic.width_budget, -1);
  auto *data = markup_input_data(w, 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->list_flag, 1);
  display_field(w, &ic);
  EXPECT_EQ(made, 2) << "each line replaces the region";
  gfx_region_delete(static_cast<gfx_region *>(w->report_clip_rgn));
  w->report_clip_rgn = nullptr;
  w->pws_flags3 = 0;
  w->cur_prompt = 0;
  w->print_prompts[0] = 0;
  field_display_set_hooks(nullptr);
}

}  // namespace
