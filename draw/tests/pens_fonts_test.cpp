// Pens, brushes and fonts: the cache limits and their restart, the null, hatch and checkered
// brushes, selection mirrored into the background copy, the font sizes of the screen and the
// printer (width class and weight of the printers block), font-cache eviction, the font-name
// table, saving and restoring, and colour texts.
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>

#include "draw/colours.h"
#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "platform/gfx/text.h"
#include "report_blocks.h"
#include "testsupport/pixels.h"
#include "testsupport/pws_env.h"

namespace {

using gfx_test::red;
using gfx_test::white;

// A work space painting straight into its window (with a background copy), the named colours
// set and an empty font cache.
class pens_env : public pws_env {
 protected:
  // A null work space stops the set-up through ASSERT_NE, because the lines after it and the test
  // bodies go through w_ without checking it.
  void SetUp() override {
    pws_env::SetUp();
    named_colours_install();
    // The font cache sits in the global block, not in the work space, so entries from an earlier
    // test would still be there. Tests that name slot numbers, such as slot 0 for size 8, need it
    // empty at the start.
    font_cache_reset();
    w_ = pws_preamble();
    ASSERT_NE(w_, nullptr);
    // Nothing clears the image before the first drawing. Tests that count non-white pixels rely on
    // a new image reading as white.
    window_ = gfx_dc_create_image(64, 64, gfx_image_rgb24, nullptr);
    back_ = gfx_dc_create_image(64, 64, gfx_image_rgb24, nullptr);
    w_->hdc_window = w_->hdc_draw = window_;
    w_->hdc_back = back_;
  }
  void TearDown() override {
    // The cached pens and brushes go while the work space still points at the contexts they are
    // selected into. The pointers are then cleared before the contexts are destroyed, so the base
    // teardown finds no dangling context in the work space.
    release_pen_caches(w_);
    font_cache_reset();
    w_->hdc_window = w_->hdc_draw = w_->hdc_back = w_->hdc_report = nullptr;
    gfx_dc_destroy(window_);
    gfx_dc_destroy(back_);
    // The palette flag, the default font names and the palette service live outside the work
    // space. Tests here change them, so they are put back for whichever test runs next.
    global_block *g = globals_block();
    g->palette_display = 0;
    g->default_font[0] = g->default_font2[0] = 0;
    set_palette_service(nullptr);
    pws_env::TearDown();
  }

  // Gives null for a slot that holds no font, so callers that walk the cache check it first.
  const font_entry *entry(int slot) const { return globals_block()->font_cache[slot]; }
  // Follows font_index, which want_font moves. A result kept across another want_font call may no
  // longer be the current entry.
  const font_entry *current() const { return entry(w_->font_index); }
  // Writes the name into entry 3 of the name table every time, so a second call replaces the first
  // name while the returned index stays 3. Two requests made this way differ only by the text in
  // that entry.
  int font_slot_of(const char *name) {
    std::strcpy(w_->font_names[3], name);
    return 3;
  }

  PWS *w_ = nullptr;
  gfx_dc *window_ = nullptr;
  gfx_dc *back_ = nullptr;
};

// Pens and brushes

TEST_F(pens_env, TwentyFirstPenEmptiesThePenCache) {
  void *first = want_pen(0x000001, 1);
  // Colours 1 to 20 at width 1 fill the cache exactly. Colour 1 is found rather than made in the
  // first round, so the count ends at 20.
  for (uint32_t c = 2; c <= 20; ++c) want_pen(c, 1);
  EXPECT_EQ(w_->pen_count, 20);
  EXPECT_EQ(want_pen(0x000001, 1), first) << "a cached pen is found again";
  // 257 is 0x101 and its low byte is 1, so the request matches the pen of width 1.
  EXPECT_EQ(want_pen(0x000001, 257), first) << "the width counts by its low byte";
  EXPECT_EQ(w_->pen_count, 20);

  // Colour 255 at width 3 matches none of the 20 pens, so it is the 21st. The whole cache is
  // dropped, not just one entry, and the new pen starts again at index 0. The pointer in first no
  // longer stands for a cached pen.
  void *last = want_pen(0x0000FF, 3);
  EXPECT_EQ(w_->pen_count, 1);
  EXPECT_EQ(w_->pens[0], last);
  EXPECT_EQ(w_->pen_colours[0], 0x0000FFu);
  EXPECT_EQ(w_->pen_widths[0], 3);
  EXPECT_EQ(gfx_dc_pen(window_), last);
  EXPECT_EQ(gfx_dc_pen(back_), last) << "selection mirrored into the background copy";
  EXPECT_EQ(gfx_pen_width(static_cast<gfx_pen *>(last)), 3);
}

TEST_F(pens_env, SixtyFirstBrushEmptiesTheBrushCache) {
  // The colours 3, 6, up to 180 are 60 different keys. They stay positive because a negative value
  // asks for the checkered brush instead.
  for (int32_t c = 1; c <= 60; ++c) want_brush(c * 3);
  EXPECT_EQ(w_->brush_count, 60);
  gfx_brush *last = want_brush(0x123456);
  EXPECT_EQ(w_->brush_count, 1);
  EXPECT_EQ(w_->brushes[0], last);
  EXPECT_EQ(w_->brush_colours[0], 0x123456u);
  EXPECT_EQ(gfx_dc_brush(window_), last);
  EXPECT_EQ(gfx_dc_brush(back_), last);
  EXPECT_EQ(gfx_brush_color(last), 0x123456u);
}

TEST_F(pens_env, NullBrushPaintsNothing) {
  EXPECT_EQ(want_brush(static_cast<int32_t>(colour_null_brush)),
            gfx_stock_brush(gfx_stock_null_brush));
  // With an ordinary brush this line would fill the square from (0,0) up to but not including
  // (8,8), so a white window shows that the brush itself held the paint back.
  draw_line(8, 0, 0, 8, 0);
  EXPECT_EQ(gfx_test::count_not(window_, {0, 0, 64, 64}, white), 0);
}

TEST_F(pens_env, NegativeColourGivesACheckerboardWithWhite) {
  struct Case {
    gfx_color colour;
  };
  const Case cases[] = {{red}, {gfx_test::blue}, {0x00336699}};
  for (const Case &c : cases) {
    // The minus sign is the request for the pattern, and the colour is the value without it. The
    // three colours are small enough to negate within 32 bits.
    want_brush(-static_cast<int32_t>(c.colour));
    // The window is not cleared between cases. The pattern writes both its colour and white over
    // the same 16 x 16 square, so nothing of the previous case remains.
    draw_line(16, 0, 0, 16, 0);
    int wrong = 0;
    // The pattern is anchored at the window's origin: (0,0) and (1,1) have an even sum and take
    // the colour, (1,0) has an odd sum and is white.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        wrong += gfx_get_pixel(window_, x, y) != ((x + y) % 2 ? white : c.colour);
    EXPECT_EQ(wrong, 0) << std::hex << c.colour;
  }
}

TEST_F(pens_env, WidthZeroPenIsAVerticalHatchBrush) {
  gfx_pen *pen_before = gfx_dc_pen(window_);
  // For width 0 the pointer returned is a brush, not a pen, which is why want_pen gives back a
  // void pointer. Casting this result to a pen would be wrong.
  void *hatch = want_pen(red, 0);
  EXPECT_EQ(static_cast<void *>(gfx_dc_brush(window_)), hatch);
  EXPECT_EQ(gfx_dc_pen(window_), pen_before) << "no pen is selected for width 0";
  draw_line(16, 0, 0, 16, 0);
  int red_columns = 0;
  for (int x = 0; x < 16; ++x) {
    // A column must be red over its full height or not at all, which rules out slanted and
    // horizontal hatches. The two counts after the loop rule out a solid fill and an empty one.
    const std::string col = gfx_test::column_of(window_, x, 0, 16, red);
    EXPECT_TRUE(col == std::string(16, '#') || col.find('#') == std::string::npos) << x << col;
    red_columns += col[0] == '#';
  }
  EXPECT_GT(red_columns, 0);
  EXPECT_LT(red_columns, 16);
}

TEST_F(pens_env, SavedPenAndBrushComeBack) {
  void *pen = want_pen(0x00112233, 2);
  gfx_brush *brush = want_brush(0x00445566);
  want_font(nullptr, 0x00AA0000, font_slot_of("ARIAL"), 0, 12, 0);
  const gfx_font *font = gfx_dc_font(window_);
  // The argument chooses the direction: 0 stores the current pen, brush, font and text colour, and
  // 1 selects the stored ones again.
  save_current_pen(0);
  want_pen(0x00FFFFFF, 1);
  want_brush(0x00000001);
  // This overwrites name entry 3, which said ARIAL when the state was saved. The font must
  // therefore come back from what was saved and not by looking the name up again.
  want_font(nullptr, 0, font_slot_of("COURIER NEW"), 0, 20, 0);
  EXPECT_NE(gfx_dc_font(window_), font);

  // The restoring call returns the height of the font it brings back, here the 12 asked for before
  // the save.
  const int16_t height = save_current_pen(1);
  EXPECT_EQ(height, 12);
  EXPECT_EQ(static_cast<void *>(gfx_dc_pen(window_)), pen);
  EXPECT_EQ(gfx_dc_brush(window_), brush);
  EXPECT_EQ(gfx_dc_font(window_), font);
  EXPECT_EQ(w_->text_colour, 0x00AA0000u);
}

// Fonts

TEST_F(pens_env, ScreenFontSizesFollowZoomAndPercentages) {
  // The height is the size less the offset, times the zoom: 16 at 50 percent gives 8, and 16 less
  // 2 gives 14. The expected widths fit 40 percent of the height, cut to a whole number: 16 gives
  // 6, 8 gives 3 and 14 gives 5. A height of 3 would give 1, which is raised to 2.
  struct Case {
    int16_t zoom, width_pct, offset;
    uint32_t attributes;
    int size;
    int16_t height, width;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 16, 16, 6},                 // unset percentages count as 100
      {50, 100, 0, 0, 16, 8, 3},               // zoom
      {50, 100, 0, font_unzoomed, 16, 16, 6},  // zoom 100 for this call only
      {100, 100, 2, 0, 16, 14, 5},             // the size offset comes off first
      {100, 200, 0, 0, 16, 16, 12},            // width percentage
      {100, 100, 0, 0, 3, 3, 2},               // a width of at least 2
  };
  for (const Case &c : cases) {
    // The scaling inputs are fields of the work space, not arguments. Every case sets all three,
    // so none inherits a value from the case before.
    w_->font_zoom_pct = c.zoom;
    w_->font_w_pct = c.width_pct;
    w_->font_size_offset = c.offset;
    const int16_t h = want_font(nullptr, 0, font_slot_of("ARIAL"), c.attributes, c.size, 0);
    EXPECT_EQ(h, c.height) << c.size << " at " << c.zoom;
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->height, c.height);
    EXPECT_EQ(current()->width, c.width) << c.size << " at " << c.zoom;
  }
  EXPECT_EQ(w_->font_zoom_pct, 100) << "the unzoomed call gave the zoom back";
}

TEST_F(pens_env, SameRequestFindsItsEntry) {
  const int arial = font_slot_of("ARIAL");
  want_font(window_, 0, arial, 0, 12, 0);
  const uint16_t slot = w_->font_index;
  const uint16_t slots = globals_block()->font_slots;
  // The stamp is copied out because a repeated request updates the entry in place. It must grow on
  // a hit too, since eviction picks its victim by how recently an entry was used.
  const uint32_t stamp = current()->stamp;
  want_font(window_, 0, arial, 0, 12, 0);
  EXPECT_EQ(w_->font_index, slot);
  EXPECT_EQ(globals_block()->font_slots, slots);
  EXPECT_GT(current()->stamp, stamp);

  // The extra bit 0x10 falls outside the kept mask, so the entry compares equal to font_bold
  // alone. The bold bit reaches the font itself as weight 700.
  want_font(window_, 0, arial, font_bold | 0x10, 12, 0);
  EXPECT_NE(w_->font_index, slot) << "bold is another entry";
  EXPECT_EQ(current()->attributes, font_bold) << "bits outside 0x800F are not kept";
  gfx_logfont lf{};
  gfx_font_logfont(current()->font, &lf);
  EXPECT_EQ(lf.weight, 700);
  EXPECT_STREQ(current()->name, "ARIAL");
}

TEST_F(pens_env, FontIsSelectedIntoWindowAndCopyWithItsColour) {
  want_font(window_, 0x00123456, font_slot_of("ARIAL"), 0, 14, 0);
  EXPECT_EQ(gfx_dc_font(back_), gfx_dc_font(window_));
  EXPECT_EQ(gfx_dc_font(window_), current()->font);
  EXPECT_EQ(w_->dc_fonts[0], current()->font);
  EXPECT_EQ(gfx_text_color(back_), 0x00123456u);
  EXPECT_GT(w_->caret_height, 0) << "baseline offset read from the metrics";

  // A non-zero override replaces the colour the caller passes, both in the context and in the
  // stored text colour. Zero means no override, as the first request shows.
  w_->text_colour_override = 0x000000FF;
  want_font(window_, 0x00123456, font_slot_of("ARIAL"), 0, 14, 0);
  EXPECT_EQ(gfx_text_color(window_), 0x000000FFu);
  EXPECT_EQ(w_->text_colour, 0x000000FFu);
  w_->text_colour_override = 0;

  w_->hdc_draw = nullptr;
  // A null context argument stands for hdc_draw. That is null as well here, so there is nothing to
  // select a font into and the height returned is 0.
  EXPECT_EQ(want_font(nullptr, 0, 0, 0, 12, 0), 0) << "no context, no font";
}

TEST_F(pens_env, DefaultAndCurrentSelectors) {
  // No name has been entered and the cache is empty, so this request also creates entry 0, whose
  // height the later request of size 0 takes over.
  EXPECT_GT(want_font(window_, 0, font_sel_default, 0, 10, 0), 0);
  EXPECT_STREQ(current()->name, "ARIAL") << "the default face without a first entry";
  want_font(window_, 0, font_slot_of("Courier New"), font_italic, 11, 0);
  const uint16_t courier = w_->font_index;
  EXPECT_STREQ(current()->name, "COURIER NEW");
  want_font(window_, 0, font_sel_default, 0, 0, 0);
  EXPECT_EQ(current()->height, entry(0)->height) << "size 0: the first entry's height";
  // The default request has just moved font_index to another entry. Putting it back by hand makes
  // Courier the current font for the next two selectors.
  w_->font_index = courier;
  want_font(window_, 0, font_sel_current, 0, 30, 0);
  EXPECT_EQ(w_->font_index, courier) << "the current entry itself, whatever the size";
  // This selector keeps only the face of the current entry and honours the size, unlike the one
  // before it, which ignores the size.
  want_font(window_, 0, font_sel_current_name, 0, 30, 0);
  EXPECT_STREQ(current()->name, "COURIER NEW");
  EXPECT_EQ(current()->size, 30);

  char name[40];
  // The starting values differ from the expected results, so an output that get_font_info leaves
  // unwritten makes the checks fail.
  int32_t index = -1, size = 0;
  uint32_t attributes = 99, colour = 0;
  // Face, attributes and size repeat the earlier Courier request, and only the colour is new. The
  // index comes out the same, so the colour is not part of what identifies a cache entry.
  want_font(window_, 0x00ABCDEF, font_slot_of("Courier New"), font_italic, 11, 0);
  get_font_info(name, &index, &attributes, &size, &colour);
  EXPECT_STREQ(name, "COURIER NEW");
  EXPECT_EQ(index, courier);
  EXPECT_EQ(attributes, font_italic);
  EXPECT_EQ(size, 11);
  EXPECT_EQ(colour, 0x00ABCDEFu);
}

TEST_F(pens_env, SavedFontComesBack) {
  want_font(window_, 0x00FF0000, font_slot_of("ARIAL"), font_bold, 16, 0);
  const uint16_t saved = w_->font_index;
  save_font();
  // The other face, size and colour change both things that save_font has to remember: the entry's
  // index and the text colour.
  want_font(window_, 0x000000FF, font_slot_of("TIMES NEW ROMAN"), 0, 9, 0);
  EXPECT_NE(w_->font_index, saved);
  EXPECT_EQ(restore_font(), 16);
  EXPECT_EQ(w_->font_index, saved);
  EXPECT_EQ(w_->text_colour, 0x00FF0000u);
  EXPECT_EQ(gfx_dc_font(window_), entry(saved)->font);
}

TEST_F(pens_env, FullCacheEvictsTheLeastRecentlyUsedButNeverSlotZero) {
  const int arial = font_slot_of("ARIAL");
  // Sizes 8 to 70 are 63 different fonts and fill slots 0 to 62 in order, so size 8 lies in slot 0
  // and size 9 in slot 1.
  for (int size = 8; size < 8 + 63; ++size) want_font(window_, 0, arial, 0, size, 0);
  global_block *g = globals_block();
  EXPECT_EQ(g->font_slots, 63);
  EXPECT_EQ(entry(0)->size, 8);
  EXPECT_EQ(entry(1)->size, 9);
  want_font(window_, 0, arial, 0, 8, 0);  // slot 0 is now the newest; slot 1 the oldest
  want_font(window_, 0, arial, 0, 200, 0);
  EXPECT_EQ(g->font_slots, 63) << "the 64th slot is never taken";
  EXPECT_EQ(entry(0)->size, 8);
  EXPECT_EQ(w_->font_index, 1) << "the new font takes the evicted slot";
  EXPECT_EQ(entry(1)->size, 200);
  // Looks through the whole cache so that size 9 is known to be gone, not merely moved to another
  // slot. Slots without a font are skipped.
  for (int s = 0; s < font_cache_slots; ++s) {
    if (entry(s)) {
      EXPECT_NE(entry(s)->size, 9) << "slot " << s;
    }
  }
  EXPECT_EQ(entry(63), nullptr);
}

TEST_F(pens_env, ThreadsShareTheCacheWhileItEvicts) {
  // Two screens paint at once with more fonts than the cache holds: each gets the font it asked
  // for, though the other thread evicts entries whose fonts are selected in its contexts.
  auto paint = [](int first_size, int *wrong) {
    // Each thread has its own work space and context, so the global font cache is what the two
    // share.
    PWS *w = pws_preamble();
    gfx_dc *dc = gfx_dc_create_image(32, 32, gfx_image_rgb24, nullptr);
    w->hdc_window = w->hdc_draw = dc;
    std::strcpy(w->font_names[0], "ARIAL");
    // The threads ask for sizes 6 to 55 and 60 to 109. That makes 100 different fonts for 63
    // usable slots, and six rounds over them keep the eviction going.
    for (int i = 0; i < 300; ++i) {
      const int size = first_size + i % 50;
      want_font(nullptr, 0, 0, 0, size, 0);
      gfx_logfont lf{};
      // The font is read from the context and not through font_index, because the other thread may
      // already have put a different font into that slot.
      gfx_font_logfont(gfx_dc_font(dc), &lf);
      *wrong += lf.height != size;
      gfx_size ext{};
      gfx_get_text_extent(dc, "Wg", 2, &ext);  // the selected font is alive
    }
    release_pen_caches(w);
    w->hdc_window = w->hdc_draw = nullptr;
    gfx_dc_destroy(dc);
  };
  // Each thread writes only its own counter, and both are read after the joins, so they need no
  // atomics.
  int wrong_a = 0, wrong_b = 0;
  std::thread a(paint, 6, &wrong_a), b(paint, 60, &wrong_b);
  a.join();
  b.join();
  EXPECT_EQ(wrong_a, 0);
  EXPECT_EQ(wrong_b, 0);
  EXPECT_LE(globals_block()->font_slots, 63);
}

// A printer context of 300 pixels per inch: sizes from the printer rule and the printers block.
class printer_fonts : public pens_env {
 protected:
  void SetUp() override {
    pens_env::SetUp();
    // mkstemp replaces the six X characters in place, so the path has to be a writable array. Only
    // the name of the new file is wanted, and the descriptor is closed at once.
    char path[] = "/tmp/vanta_paint_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = path;
    printer_ = gfx_dc_create_pdf(path_.c_str(), 612, 792, 300, nullptr);
    ASSERT_NE(printer_, nullptr);
    // With the drawing context equal to the report context, want_font called with a null context
    // sizes for the printer. The window stays in hdc_window.
    w_->hdc_report = w_->hdc_draw = printer_;
  }
  void TearDown() override {
    // The work space is turned away from the printer context before that is destroyed, and the
    // file is removed only after the context that writes to it is gone.
    w_->hdc_draw = window_;
    w_->hdc_report = nullptr;
    gfx_dc_destroy(printer_);
    std::remove(path_.c_str());
    pens_env::TearDown();
  }
  // Null until a printer font has been asked for, because want_font makes the block. Tests read it
  // only after such a call.
  printer_state *block() const {
    return static_cast<printer_state *>(w_->lib_data[lib_slot::printers]);
  }

  gfx_dc *printer_ = nullptr;
  std::string path_;
};

TEST_F(printer_fonts, WidthClassAndWeightComeFromThePrintersBlock) {
  // 10 points at 300 dpi: height 10 x 416 / 100; the width at least 1/10 inch but at most 40
  // percent of the height.
  want_font(nullptr, 0, font_slot_of("ARIAL"), 0, 10, 0);
  ASSERT_NE(block(), nullptr) << "the printers block is made when missing";
  EXPECT_EQ(block()->font_width, 5) << "class 0 becomes 5";
  EXPECT_EQ(block()->font_weight, 5);
  // 4160 / 100 is cut to 41. A tenth of an inch is 30 pixels, but 40 percent of 41 is 16, and the
  // upper limit wins over the lower one.
  EXPECT_EQ(current()->height, 41);
  EXPECT_EQ(current()->width, 16);
  EXPECT_EQ(current()->weight_code, 5);

  struct Case {
    uint16_t width_class, weight;
    int16_t width;
    int32_t gdi_weight;
  };
  // Starting from width 16, the results are 11, 6, 28 and 16. Both formulas give 100 percent at
  // class 5, so the scale has no jump there. The weight code times 100 is the font's weight.
  const Case cases[] = {
      {3, 7, 16 * 70 / 100, 700},   // (3 x 15 + 25) percent
      {1, 1, 16 * 40 / 100, 100},   // (1 x 15 + 25) percent
      {8, 2, 16 * 175 / 100, 200},  // (8 x 25 - 25) percent
      {5, 9, 16, 900},              // class 5 keeps the width
  };
  for (const Case &c : cases) {
    // The block is edited directly and the same font is asked for again. An entry made with other
    // settings must not be returned, so width and weight count when the cache is searched.
    block()->font_width = c.width_class;
    block()->font_weight = c.weight;
    want_font(nullptr, 0, font_slot_of("ARIAL"), 0, 10, 0);
    EXPECT_EQ(current()->width, c.width) << "class " << c.width_class;
    EXPECT_EQ(current()->weight_code, c.weight);
    gfx_logfont lf{};
    gfx_font_logfont(current()->font, &lf);
    EXPECT_EQ(lf.weight, c.gdi_weight) << "code " << c.weight;
  }
}

TEST_F(printer_fonts, PrinterFlagsSizeFromPitchAndAddAttributes) {
  struct Case {
    uint32_t flags;
    int size;
    int16_t height, width;
    uint32_t attributes;
  };
  // 300 / 6 is 50 and 300 / 8 is cut to 37. A pitch of 12 per inch would be 25 pixels wide, but 40
  // percent of 50 allows 20. In the third case 12 points at 72 to the inch give 50, although size
  // 10 was asked for.
  const Case cases[] = {
      {pfont_pitch_size | pfont_12cpi, 12, 50, 20, 0},       // 6 lines, 12 cpi, width cut to 40%
      {pfont_pitch_size | pfont_8lpi, 12, 37, 14, 0},        // 8 lines per inch
      {pfont_all_12pt | pfont_attr_defaults, 10, 50, 0, 0},  // 12 points, no default bits
      {font_bold | font_italic, 10, 41, 16, font_bold | font_italic},
  };
  for (const Case &c : cases) {
    w_->printer_font_flags = c.flags;
    // The attributes argument is 0 in every case, so the bold and italic bits of the last one can
    // come only from printer_font_flags.
    want_font(nullptr, 0, font_slot_of("ARIAL"), 0, c.size, 0);
    EXPECT_EQ(current()->height, c.height) << std::hex << c.flags;
    EXPECT_EQ(current()->width, c.width) << std::hex << c.flags;
    EXPECT_EQ(current()->attributes, c.attributes) << std::hex << c.flags;
  }
}

// The font-name table

TEST_F(pens_env, FontNamesAreAddedOnceAndTheTableHolds64) {
  // An empty name returns 0 without using an entry, which is why Arial still gets index 0 on the
  // next line.
  EXPECT_EQ(add_font(""), 0);
  EXPECT_EQ(add_font("Arial"), 0) << "the first empty entry";
  EXPECT_EQ(add_font("Courier New"), 1);
  EXPECT_STREQ(w_->font_names[1], "COURIER NEW");
  // Names are stored in capitals, so a different spelling of the same letters finds the existing
  // entry.
  EXPECT_EQ(add_font("ARIAL"), 0);
  const std::string long_name(40, 'Q');
  EXPECT_EQ(add_font(long_name.c_str()), 2);
  EXPECT_EQ(std::strlen(w_->font_names[2]), 31u);
  EXPECT_EQ(add_font(long_name.c_str()), 2) << "a cut name is found again, not added twice";
  // FACE3 to FACE63 take the remaining 61 entries. Filling the last one must not log the message,
  // which comes only with a name that no longer fits.
  for (int i = 3; i < pws_fonts; ++i) EXPECT_EQ(add_font(("FACE" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(logged("Only 64 fonts may be used at once."), -1);
  // The 0 for a full table is also the index of the first entry, so a caller who ignores the log
  // goes on with the first font.
  EXPECT_EQ(add_font("ONE TOO MANY"), 0);
  EXPECT_GE(logged("Only 64 fonts may be used at once."), 0);
  EXPECT_EQ(add_font("FACE63"), 63) << "a full table still finds its names";
}

TEST_F(pens_env, FontNamesReloadTheDefaultsWhenAsked) {
  global_block *g = globals_block();
  std::strcpy(g->default_font, "MS Sans Serif");
  std::strcpy(g->default_font2, "Courier New");
  std::strcpy(w_->font_names[0], "OLD");
  // The flag makes the next add_font copy the two default names over entries 0 and 1 before it
  // searches. That replaces OLD and lets Courier New be found at 1, and the flag is cleared so
  // that it happens once.
  w_->pws_flags4 |= pws4_reload_names;
  EXPECT_EQ(add_font("Courier New"), 1);
  EXPECT_STREQ(w_->font_names[0], "MS SANS SERIF");
  EXPECT_EQ(w_->pws_flags4 & pws4_reload_names, 0u);
  // An empty entry takes the first entry's name when a font is asked for by it.
  want_font(window_, 0, 7, 0, 12, 0);
  EXPECT_STREQ(w_->font_names[7], "MS SANS SERIF");
}

// Colour texts

TEST_F(pens_env, ColourTextsGiveTheirColours) {
  const global_block *g = globals_block();
  const uint32_t *nc = g->named_colours;
  // The values differ from one another, so a wrong result shows which set the text was looked up
  // in. The patch and mask sets belong to the work space, the button and background sets to the
  // global block.
  w_->display_patch_set[cs_text] = 0x00010203;
  w_->display_patch_set[cs_hilite] = 0x00040506;
  w_->display_mask_set[cs_text] = 0x00070809;
  globals_block()->button_set[cs_face] = 0x000A0B0C;
  globals_block()->bg_centre_set[cs_face] = 0x000D0E0F;
  struct Case {
    const char *text;
    uint32_t colour;
  };
  // RGB puts red in the lowest byte, then green, then blue, under a high byte of 0x02, so 1,2,3
  // becomes 0x02030201. YELLOWGREEN and BLUEGREEN also begin with a shorter colour name and must
  // not be taken for it.
  const Case cases[] = {
      {"DKGRAY", nc[nc_dkgray]},
      {"DKXY", 0},
      {"_IRED", nc[nc_ired]},
      {"RGB(1,2,3)", 0x02030201},
      {"RGB( 300 , -4, 2)", 0x020200FF},  // channels kept to 0..255
      {"PALEGRAY", 0xDCDCDC},
      {"PAL(5)", 0x01000005},
      {"PAL(5,1,2,3)", 0x00030201},  // not a palette display: the plain colour
      {"red", nc[nc_red]},
      {"YELLOWGREEN", nc[nc_yellowgreen]},
      {"YELLOW", nc[nc_yellow]},
      {"BLACK", nc[nc_black]},
      {"BLUE", nc[nc_blue]},
      {"BLUEGREEN", nc[nc_extra2]},
      {"OLIVE", nc[nc_extra1]},
      {"LTYELLOW", nc[nc_ltyellow]},
      {"LTGRAY", nc[nc_ltgray]},
      {"GRAY", nc[nc_gray]},
      {"GREEN", nc[nc_green]},
      {"ICYAN", nc[nc_icyan]},
      {"IWHITE", nc[nc_white]},
      {"PATCH", 0x00010203},
      {"PROMPT", 0x00040506},
      {"MASK", 0x00070809},
      {"MAGENTA", nc[nc_magenta]},
      {"BUTTON_PATCH", 0x000A0B0C},
      {"BACK_CENTER", 0x000D0E0F},
      {"", nc[nc_black]},
      {"NO SUCH COLOUR", nc[nc_black]},
  };
  for (const Case &c : cases) EXPECT_EQ(trans_color(c.text), c.colour) << c.text;
  EXPECT_EQ(trans_color(nullptr), nc[nc_black]);
}

// Element 0 counts the calls, and 1 to 4 hold the index, red, green and blue of the latest one. It
// is at namespace scope because record_palette is a plain function and cannot reach the fixture.
int32_t palette_calls[5];
void record_palette(int32_t index, int32_t r, int32_t g, int32_t b) {
  palette_calls[0]++;
  palette_calls[1] = index;
  palette_calls[2] = r;
  palette_calls[3] = g;
  palette_calls[4] = b;
}

TEST_F(pens_env, PaletteColourIsDefinedOnAPaletteDisplay) {
  std::memset(palette_calls, 0, sizeof palette_calls);
  set_palette_service(record_palette);
  globals_block()->palette_display = 1;
  // On a palette display the result is the index form, 0x01000000 plus 5, and the three channels
  // go to the service instead. Without one, the same form of text gives the plain colour and drops
  // the index.
  EXPECT_EQ(trans_color("PAL(5,10,20,30)"), 0x01000005u);
  EXPECT_EQ(palette_calls[0], 1);
  EXPECT_EQ(palette_calls[1], 5);
  EXPECT_EQ(palette_calls[4], 30);
}

}  // namespace
