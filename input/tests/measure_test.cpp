// Measuring and printing texts for the other libraries: plain and markup widths, fonts by name
// and number, size and style defaults, the screen's and the printer's measuring contexts, long
// texts measured in pieces, the paint lock and what an input in progress keeps, and printing at
// a block's position.
#include <string>

#include "common/screen.h"
#include "draw/draw.h"
#include "input/tests/markup_env.h"

namespace {

class Measure : public markup_env {
 protected:
  void clear() { gfx_pat_blt(page, 0, 0, 480, 160, gfx_rop_whiteness); }
};

TEST_F(Measure, MeasuresPlainTexts) {
  struct Case {
    const char *text;
    const char *name;
    int font;
    int size;
    uint32_t flags;
    int want;
  };
  const Case cases[] = {
      {"Hello", "", f_times, 16, 0, plain("Hello", f_times)},
      {"Hello", "courier new", f_times, 16, 0, plain("Hello", f_courier)},  // the name wins
      {"Hello", "", f_arial, 20, 0, plain("Hello", f_arial, 20)},
      {"Hello", "", f_arial, 16, 0x200, plain("Hello") + 5 * 3},  // character extra + 3
      {"Hello", "", f_arial, 16, 0x100, plain("Hello") + 5 * 1},  // + 1
      {"Hello", "", f_arial, 16, 0x10000, 16},                    // the height
      {"A[[hidden]]B", "", f_arial, 16, 0, plain("AB")},
      {"", "", f_arial, 16, 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(measure_text(1, c.text, c.name, c.font, c.size, c.flags), c.want)
        << c.text << " " << c.name << " " << c.flags;
  EXPECT_EQ(gfx_char_extra(measure), 0) << "measuring leaves the spacing as it was";
}

TEST_F(Measure, TakesSizeAndStyleFromTheFirstPromptOrTheSystem) {
  // Size 0 and font 0: the font the context holds.
  want_font(measure, 0, f_times, 0, 30, 0);
  EXPECT_EQ(measure_text(1, "Hello", "", 0, 0, 0), plain("Hello", f_times, 30));
  gb->default_font_size = 14;
  EXPECT_EQ(measure_text(1, "Hello", "", f_times, 0, 0), plain("Hello", f_times, 14));
  prompt_cell first = cell(0, 0, 100, 20, f_arial, 22);
  first.style = 0x200;
  w->first_patch = &first;
  EXPECT_EQ(measure_text(1, "Hello", "", f_times, 0, 0), plain("Hello", f_times, 22) + 15);
  w->first_patch = nullptr;
}

TEST_F(Measure, MeasuresMarkupWithTheRenderer) {
  EXPECT_EQ(measure_text(1, "{{S=20}}Hi{{S}}Hi", "", f_times, 16, 0),
            plain("Hi", f_times, 20) + plain("Hi", f_times));
  EXPECT_EQ(measure_text(1, "{{S=16}}A[[x]]B", "", f_arial, 16, 0), plain("AB"));
  EXPECT_EQ(measure_text(1, "{{X=100}}A{{R=300}}B", "", f_arial, 16, 0), 301);
}

TEST_F(Measure, MeasuresOnThePrinterWhenTheWorkSpaceDrawsThere) {
  int err = 0;
  gfx_dc *report = gfx_dc_create_image(8, 8, gfx_image_rgb24, &err);
  gfx_dc *print_measure = gfx_dc_create_image(8, 8, gfx_image_rgb24, &err);
  int screen = measure_text(1, "Hello", "", f_arial, 16, 0);
  w->hdc_draw = w->hdc_report = report;
  w->hdc_print_measure = print_measure;
  int printer = measure_text(2, "Hello", "", f_arial, 16, 0);
  EXPECT_NE(printer, screen) << "the printer's size rule";
  EXPECT_EQ(measure_text(0, "Hello", "", f_arial, 16, 0), printer);
  EXPECT_EQ(measure_text(0, "{{S=16}}Hello", "", f_arial, 16, 0), printer);
  w->hdc_draw = page;
  EXPECT_EQ(measure_text(0, "Hello", "", f_arial, 16, 0), screen);
  w->hdc_report = w->hdc_print_measure = nullptr;
  gfx_dc_destroy(report);
  gfx_dc_destroy(print_measure);
}

TEST_F(Measure, AnswersNothingWithoutAContext) {
  w->hdc_draw = w->hdc_measure = nullptr;
  EXPECT_EQ(measure_text(1, "Hello", "", f_arial, 16, 0), 0);
  EXPECT_EQ(measure_text(1, "{{S=20}}Hello", "", f_arial, 16, 0), 0);
  prompt_cell c = cell(0, 0, 100, 20);
  EXPECT_EQ(measure_text_xyz(2, "Hello", &c), 0) << "no printer measuring context";
  EXPECT_EQ(measure_text(1, nullptr, "", f_arial, 16, 0), 0);
}

// A screen that was never resized has no measuring context yet; measuring a prompt makes it,
// or no value would ever be found too wide for its cell.
TEST_F(Measure, MakesTheScreensMeasuringContextWhenMissing) {
  w->hdc_measure = nullptr;
  prompt_cell c = cell(0, 0, 100, 20, f_times, 20);
  EXPECT_EQ(measure_text_xyz(1, "Hello", &c), plain("Hello", f_times, 20));
  ASSERT_NE(w->hdc_measure, nullptr);
  auto *made = static_cast<gfx_dc *>(w->hdc_measure);
  EXPECT_EQ(measure_text_xyz(1, "Hello", &c), plain("Hello", f_times, 20));
  EXPECT_EQ(w->hdc_measure, made) << "made once";
  w->hdc_measure = nullptr;
  gfx_dc_destroy(made);
}

TEST_F(Measure, MeasuresInTheFontOfAPositionBlock) {
  prompt_cell c = cell(0, 0, 100, 20, f_times, 20);
  EXPECT_EQ(measure_text_xyz(1, "Hello", &c), plain("Hello", f_times, 20));
  EXPECT_EQ(measure_text_xyz(1, "{{S+4}}Hi", &c), plain("Hi", f_times, 24));
  c.style = 0x200;
  EXPECT_EQ(measure_text_xyz(1, "Hello", &c), plain("Hello", f_times, 20) + 15);
  // A font value above 100 names no font: the text is measured in the font selected.
  want_font(measure, 0, f_courier, 0, 18, 0);
  c = cell(0, 0, 100, 20, 150, 20);
  EXPECT_EQ(measure_text_xyz(1, "Hello", &c), plain("Hello", f_courier, 18));
  EXPECT_EQ(measure_text_xyz(1, "Hello", nullptr), 0);
}

TEST_F(Measure, KeepsWhatAnInputInProgressHolds) {
  input_data *data = markup_input_data(w, 1);
  ASSERT_NE(data, nullptr);
  for (int i = 0; i < 10; ++i) data->attributes[i] = static_cast<uint8_t>(0x80 + i);
  w->sel_start_col = 5;
  w->pws_flags3 = 0;
  measure_text(1, "{{S=20}}Hello {Brace}", "", f_arial, 16, 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(data->attributes[i], 0x80 + i);
  EXPECT_EQ(w->sel_start_col, 5);
  EXPECT_EQ(w->pws_flags3 & pws3_measuring, 0u) << "the measuring mark ends with the call";
  EXPECT_EQ(w->dc_lock.load(), 0u) << "the paint lock is given back";
}

TEST_F(Measure, PassesThePaintLockItsThreadHolds) {
  ASSERT_EQ(dc_lock_take(w), 1);
  EXPECT_EQ(measure_text(1, "Hello", "", f_arial, 16, 0), plain("Hello"));
  EXPECT_TRUE(dc_lock_held(w)) << "a lock taken before the call stays taken";
  dc_lock_release(w);
  EXPECT_FALSE(dc_lock_held(w));
}

TEST_F(Measure, MeasuresALongTextInPiecesAsTheWhole) {
  // Groups straddle both piece boundaries, and the size and position carry across them.
  std::string t(2044, 'x');
  t += "{{S=20}}";
  while (t.size() < 4092) t += "word {{C=RED}}red{{C}} ";
  t.resize(4090, 'y');
  t += "{{S=12,H=7}}";  // spans the second piece's end, 2044 + 2048
  while (t.size() < 5000) t += "tail ";
  ASSERT_GE(t.size(), 5000u);
  int whole = laid_out(t.c_str());
  EXPECT_EQ(measure_text(1, t.c_str(), "", f_arial, 16, 0), whole);
  // Cut blindly every 2,048 characters and measured alone, the pieces would not add up.
  EXPECT_NE(laid_out(t.substr(0, 2048).c_str()) + laid_out(t.substr(2048, 2048).c_str()) +
                laid_out(t.substr(4096).c_str()),
            whole);
}

TEST_F(Measure, PrintsTextInTheGivenColoursAtTheBlock) {
  prompt_cell c = cell(20, 20, 300, 40, f_arial, 30);
  print_text_xyz("Help {{C=RED}}me", 0x787878, 0xFFECDC, &c);
  EXPECT_EQ(gfx_get_pixel(page, 21, 21), 0xFFECDCu) << "the field's box";
  int help = plain("Help ", f_arial, 30);
  EXPECT_EQ(main_colour({20, 20, 20 + help, 60}), 0xFFECDCu);
  EXPECT_GT(count({20, 20, 20 + help, 60}, 0x787878), 20);
  EXPECT_GT(count({20 + help, 20, 320, 60}, gb->named_colours[nc_red]), 20);
  EXPECT_EQ(ink({0, 0, 480, 20}).right, 0) << "nothing above the block";
  EXPECT_EQ(w->dc_lock.load(), 0u) << "the paint lock is given back";

  // Without a box while the caller paints none.
  clear();
  w->pws_flags3 = pws3_no_box;
  print_text_xyz("Help", 0x787878, 0xFFECDC, &c);
  EXPECT_EQ(gfx_get_pixel(page, 21, 21), 0xFFFFFFu);
  w->pws_flags3 = 0;

  clear();
  gb->out_text_colour = gb->named_colours[nc_blue];
  gb->out_back_colour = gb->named_colours[nc_ltyellow];
  print_text("Note", 30, 60);
  int width = measure_text(0, "Note", "", 0, 12, 0) + 3;
  gfx_rect r = {30, 60, 30 + width, 74};
  EXPECT_GT((r.right - r.left) * 14 - count(r, gb->named_colours[nc_ltyellow]), 10)
      << "text on the box";
  gfx_rect box = ink({0, 0, 480, 160});
  EXPECT_EQ(box.left, 30);
  EXPECT_EQ(box.right, 30 + width);
  EXPECT_EQ(box.bottom, 74);
}

}  // namespace
