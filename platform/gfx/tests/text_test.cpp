// Fonts and text: prefix widths that add up, drawing that matches measuring, face mapping,
// bold, italic, monospaced and scaled fonts, Windows-1252 glyphs, metrics, alignment,
// backgrounds, underline, rotation, and fonts made and used from several threads.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/text.h"
#include "testsupport/pixels.h"

namespace {

using namespace gfx_test;

// A logical font that goes with the test and is selected into a page while it lives.
struct font {
  // The handle this object owns; the destructor deletes it, so other code must not.
  gfx_font *f = nullptr;
  // Kept as a bare pointer for the destructor, so declare the page before its font: locals die in
  // reverse order and the font is let go while the page still exists. A null page gives a font
  // that is made but not selected.
  gfx_dc *dc = nullptr;
  font(gfx_dc *on, const char *face, int height, int weight = 400, bool italic = false,
       int width = 0, int escapement = 0, bool underline = false) {
    gfx_logfont lf = {};
    lf.height = height;
    lf.width = width;
    lf.weight = weight;
    lf.italic = italic;
    lf.underline = underline;
    lf.escapement = escapement;
    // The last byte is never written, and the zeroed struct leaves it as the terminator even for a
    // name that fills the field.
    strncpy(lf.face, face, sizeof lf.face - 1);
    f = gfx_font_create(&lf);
    EXPECT_NE(f, nullptr) << face;
    dc = on;
    if (dc) gfx_select_font(dc, f);
  }
  ~font() {
    // The stock font replaces this one before the delete. What was selected earlier is not
    // restored: when two of these objects share a page, the end of the inner one leaves the system
    // font selected, not the outer one.
    if (dc) gfx_select_font(dc, gfx_stock_font(gfx_stock_system_font));
    gfx_font_delete(f);
  }
  font(const font &) = delete;
  font &operator=(const font &) = delete;
};

// The length is passed explicitly, so an empty string is a valid text of width 0. The size starts
// at -1 because a failed call leaves it untouched, which keeps a failure from passing for a real
// width.
int width_of(gfx_dc *dc, const std::string &s) {
  gfx_size sz = {-1, -1};
  EXPECT_EQ(gfx_get_text_extent(dc, s.data(), int(s.size()), &sz), gfx_ok);
  return sz.cx;
}

// Covers the sans, serif and mono families, an alias and an unknown name. The thread test picks
// entries with % 5, so a change in the number of faces has to be made there too.
const char *const faces[] = {"Arial", "Times New Roman", "Courier New", "MS Sans Serif",
                             "No Such Face"};
// Negative heights ask for the em size and positive ones for the whole cell; each sign takes its
// own path when the metrics are made.
const int heights[] = {-8, -11, -13, -16, -24, 20, 33};
// Pairs such as "AV" and "To" and the run "ffi" would change width under kerning or ligatures. The
// bytes from 0x80 up check the entries beyond ASCII.
const std::string sample = "Invoice Total: 1,234.56 WAVE ffi fl AV To \xE9\xC4\x80\xDF";

TEST(GfxText, PrefixWidthsAddUpExactly) {
  page p(8, 8);
  for (const char *face : faces)
    for (int h : heights) {
      font f(p, face, h);
      int32_t w[256];
      ASSERT_EQ(gfx_get_char_widths(p, w), gfx_ok);
      int sum = 0;
      // Runs one past the last character, so both the empty prefix and the whole text are
      // measured. The sum is compared before the k-th character is added, when it holds exactly k
      // widths.
      for (size_t k = 0; k <= sample.size(); k++) {
        EXPECT_EQ(width_of(p, sample.substr(0, k)), sum) << face << " " << h << " prefix " << k;
        // Without the cast a signed char would index before the table: 0xE9 would be -23 instead
        // of 233.
        if (k < sample.size()) sum += w[static_cast<uint8_t>(sample[k])];
      }
      gfx_set_char_extra(p, 2);
      EXPECT_EQ(width_of(p, sample), sum + 2 * int(sample.size())) << "character extra";
      // The page outlives this turn of the loop, and the next font's prefix sums count no extra.
      gfx_set_char_extra(p, 0);
    }
}

// Drawing a text in one call puts every glyph where drawing its characters one by one at the
// measured offsets puts them: no kerning, no shaping, whole pixels.
TEST(GfxText, DrawingMatchesMeasuring) {
  for (const char *face : {"Arial", "Times New Roman"}) {
    const std::string text = "AVAWATo.ffi";
    page whole(200, 40), parts(200, 40);
    font fw(whole, face, -20), fp(parts, face, -20);
    // With an opaque background, each character drawn alone would first fill its own cell and
    // could cover ink that its left neighbour reaches into it. That would be a difference in
    // painting order, not in placement.
    gfx_set_bk_mode(whole, gfx_bk_transparent);
    gfx_set_bk_mode(parts, gfx_bk_transparent);
    ASSERT_EQ(gfx_text_out(whole, 5, 5, text.data(), int(text.size())), gfx_ok);
    for (size_t i = 0; i < text.size(); i++)
      gfx_text_out(parts, 5 + width_of(parts, text.substr(0, i)), 5, &text[i], 1);
    int diff = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 200; x++)
        diff += gfx_get_pixel(whole, x, y) != gfx_get_pixel(parts, x, y);
    EXPECT_EQ(diff, 0) << face;
    gfx_rect ink = ink_box(whole, {0, 0, 200, 40}, white);
    EXPECT_GE(ink.left, 5) << face;
    // A glyph's ink may reach slightly past its advance, hence the two columns of slack.
    EXPECT_LE(ink.right, 5 + width_of(whole, text) + 2) << face;
  }
}

TEST(GfxText, FacesMapToTheirNames) {
  struct face_case {
    const char *asked, *reported;
  };
  // Names match whatever their case, and the reported name is the alias's spelling, not the one
  // asked for. The empty name is resolved by the pitch and family bits, which are zero here and so
  // lead to the sans face.
  const face_case cases[] = {{"Arial", "Arial"},
                             {"ARIAL", "Arial"},
                             {"courier new", "Courier New"},
                             {"Times New Roman", "Times New Roman"},
                             {"Liberation Mono", "Liberation Mono"},
                             {"No Such Face", "Arial"},
                             {"", "Arial"}};
  page p(8, 8);
  for (const face_case &c : cases) {
    font f(p, c.asked, -12);
    char name[40];
    // The result is the length of the full name without its NUL.
    EXPECT_EQ(gfx_get_text_face(p, name, sizeof name), int(strlen(c.reported))) << c.asked;
    EXPECT_STREQ(name, c.reported) << c.asked;
  }
  font f(p, "Times New Roman", -12);
  // Room for five characters and the NUL, so the 15 characters of "Times New Roman" are cut to
  // "Times".
  char small[6];
  gfx_get_text_face(p, small, sizeof small);
  EXPECT_STREQ(small, "Times") << "cut to the buffer, NUL-terminated";

  std::vector<std::string> offered;
  gfx_enum_font_families(
      [](const char *face, void *ctx) {
        static_cast<std::vector<std::string> *>(ctx)->push_back(face);
        // Nonzero asks for the next name; 0 would end the enumeration early.
        return 1;
      },
      &offered);
  EXPECT_NE(std::find(offered.begin(), offered.end(), "Courier New"), offered.end());
}

TEST(GfxText, MetricsAreSane) {
  page p(8, 8);
  for (const char *face : faces)
    for (int h : heights) {
      font f(p, face, h);
      gfx_text_metrics tm;
      ASSERT_EQ(gfx_get_text_metrics(p, &tm), gfx_ok);
      std::string what = std::string(face) + " " + std::to_string(h);
      EXPECT_EQ(tm.height, tm.ascent + tm.descent) << what;
      if (h > 0) {
        // Exact for any rounding, because only the ascent is rounded and the descent is what
        // remains of the height.
        EXPECT_EQ(tm.height, h) << what << ": a positive height is the cell";
      } else {
        // For a height of -16, a cell of 18 rows has an internal leading of 2, which leaves the em
        // of 16.
        EXPECT_EQ(tm.height - tm.internal_leading, -h) << what << ": em height";
      }
      EXPECT_GT(tm.ascent, tm.descent) << what;
      EXPECT_GT(tm.descent, 0) << what;
      EXPECT_GT(tm.ave_char_width, 0) << what;
      EXPECT_GE(tm.max_char_width, tm.ave_char_width) << what;
      // This value comes from the page's resolution, filled in when the metrics are read, and not
      // from the font.
      EXPECT_EQ(tm.digitized_aspect_y, 96) << what;
    }
  font arial(p, "Arial", -16);
  gfx_text_metrics tm;
  gfx_get_text_metrics(p, &tm);
  EXPECT_TRUE(tm.ascent >= 14 && tm.ascent <= 15 && tm.descent >= 3 && tm.descent <= 4)
      << tm.ascent << " " << tm.descent << ": Arial's proportions";
  EXPECT_EQ(tm.pitch_and_family & 0x1, 0x1) << "variable pitch";
  // Selected over the Arial font, which is still alive; the metrics read next are those of the
  // latest selection.
  font courier(p, "Courier New", -16);
  gfx_get_text_metrics(p, &tm);
  EXPECT_EQ(tm.pitch_and_family & 0x1, 0) << "fixed pitch";
}

TEST(GfxText, CourierNewIsMonospaced) {
  page p(8, 8);
  font f(p, "Courier New", -14);
  int32_t w[256];
  gfx_get_char_widths(p, w);
  // The last two bytes go through the Windows-1252 table or lie beyond ASCII, so they show that
  // the fixed width holds there as well.
  for (const char *s : {"i", "W", ".", "M", " ", "0", "\xE9", "\x80"})
    EXPECT_EQ(w[static_cast<uint8_t>(s[0])], w['x']) << s;
  EXPECT_EQ(width_of(p, "iiii"), width_of(p, "WWWW"));
}

TEST(GfxText, BoldIsWiderAndItalicLeans) {
  page p(8, 8);
  const std::string text = "Bold and Italic Text";
  int regular, bold;
  {
    font f(p, "Arial", -16);
    regular = width_of(p, text);
  }
  {
    font f(p, "Arial", -16, 700);
    bold = width_of(p, text);
  }
  EXPECT_GT(bold, regular);

  // An upright "l" has its ink over the same columns at the top and the bottom; an italic one
  // leans right.
  auto lean = [](bool italic) {
    // A large size makes the slant several columns wide, well clear of the one column that
    // smoothing may shift an upright stem.
    page q(60, 60);
    font f(q, "Arial", -48, 400, italic);
    gfx_text_out(q, 10, 0, "l", 1);
    gfx_rect ink = ink_box(q, {0, 0, 60, 60}, white);
    auto first = [&](int y) {
      for (int x = 0; x < 60; x++)
        if (gfx_get_pixel(q, x, y) != white) return x;
      return -1;
    };
    // Positive when the top starts further right: column 20 at the top over column 12 at the
    // bottom gives 8. The rows are taken a little inside the ink, away from its faint edges.
    return first(ink.top + 1) - first(ink.bottom - 2);
  };
  EXPECT_LE(std::abs(lean(false)), 1);
  EXPECT_GE(lean(true), 4);
}

TEST(GfxText, WidthScalesTheFont) {
  page p(8, 8);
  int narrow, normal;
  {
    // The width sets the average character width, and the horizontal scale follows from it while
    // the height stays as asked.
    font f(p, "Arial", -20, 400, false, 5);
    gfx_text_metrics tm;
    gfx_get_text_metrics(p, &tm);
    EXPECT_EQ(tm.ave_char_width, 5);
    narrow = width_of(p, "Scaled text");
  }
  {
    font f(p, "Arial", -20);
    normal = width_of(p, "Scaled text");
  }
  // Whole-number form of "less than two thirds": a normal width of 90 needs a narrow one below 60.
  EXPECT_LT(narrow * 3, normal * 2);
}

TEST(GfxText, Windows1252CharactersHaveGlyphs) {
  // 0x80 and 0x9F are the first and last entries of the table; 0x81 is undefined and maps to
  // itself, and bytes outside that range pass through unchanged.
  EXPECT_EQ(gfx_cp1252_to_unicode(0x80), 0x20ACu);
  EXPECT_EQ(gfx_cp1252_to_unicode(0x9F), 0x178u);
  EXPECT_EQ(gfx_cp1252_to_unicode(0x81), 0x81u);
  EXPECT_EQ(gfx_cp1252_to_unicode(0xE9), 0xE9u);
  EXPECT_EQ(gfx_cp1252_to_unicode('A'), uint32_t('A'));
  // Each character draws ink, and not the missing-glyph box that a byte with no glyph gets.
  auto draw = [](const char *c) {
    // On the heap, so that the page stays at its address when q is handed to the caller; the
    // font's destructor still uses the page's context on the way out.
    auto q = std::make_unique<page>(40, 40);
    font f(*q, "Arial", -24);
    gfx_text_out(*q, 5, 5, c, 1);
    return q;
  };
  auto missing = draw("\x81");
  for (const char *c : {"\xE9", "\x80", "\xC4", "\x8A", "\x99"}) {
    auto q = draw(c);
    EXPECT_GT(count_not(*q, {0, 0, 40, 40}, white), 10) << int(uint8_t(c[0]));
    int diff = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 40; x++) diff += gfx_get_pixel(*q, x, y) != gfx_get_pixel(*missing, x, y);
    EXPECT_GT(diff, 10) << int(uint8_t(c[0])) << " draws a real glyph";
  }
}

TEST(GfxText, AlignmentAndCurrentPosition) {
  const std::string text = "Align";
  struct align_case {
    uint32_t align;
    int ink_right_max, ink_left_min;  // relative to the reference x 100
  };
  page m(8, 8);
  font fm(m, "Arial", -20);
  // Measured on a page of its own; the same font request gives the same widths on the pages drawn
  // below.
  int w = width_of(m, text);
  gfx_text_metrics tm;
  gfx_get_text_metrics(m, &tm);
  for (uint32_t h : {gfx_ta_left, gfx_ta_right, gfx_ta_center}) {
    // A fresh page for each alignment, so that the ink box holds this text alone.
    page p(240, 80);
    font f(p, "Arial", -20);
    gfx_set_text_align(p, h | gfx_ta_top);
    gfx_text_out(p, 100, 20, text.data(), int(text.size()));
    gfx_rect ink = ink_box(p, {0, 0, 240, 80}, white);
    // Centring rounds half the width down, as the drawing does: a width of 47 starts at 100 - 23 =
    // 77.
    int start = h == gfx_ta_left ? 100 : h == gfx_ta_right ? 100 - w : 100 - w / 2;
    EXPECT_GE(ink.left, start - 1) << h;
    EXPECT_LE(ink.right, start + w + 1) << h;
    EXPECT_GE(ink.top, 20) << h;
    EXPECT_LE(ink.bottom, 20 + tm.height + 1) << h << ": smoothing may reach one row further";
  }
  // Baseline and bottom alignment move the text up by the ascent and by the cell height.
  page top(100, 80), base(100, 80), bottom(100, 80);
  font ft(top, "Arial", -20), fb(base, "Arial", -20), fo(bottom, "Arial", -20);
  gfx_set_text_align(base, gfx_ta_baseline);
  gfx_set_text_align(bottom, gfx_ta_bottom);
  gfx_text_out(top, 10, 40, "Hg", 2);
  gfx_text_out(base, 10, 40, "Hg", 2);
  gfx_text_out(bottom, 10, 40, "Hg", 2);
  // The three pages draw the same glyphs at whole-pixel offsets, so the differences between their
  // ink tops are exactly the differences between their baselines.
  int t = ink_box(top, {0, 0, 100, 80}, white).top, b = ink_box(base, {0, 0, 100, 80}, white).top,
      o = ink_box(bottom, {0, 0, 100, 80}, white).top;
  EXPECT_EQ(t - b, tm.ascent);
  // Top alignment puts the baseline an ascent below the reference point and bottom alignment a
  // descent above it, so the two lie ascent + descent apart.
  EXPECT_EQ(t - o, tm.height);

  page cp(240, 40);
  font fc(cp, "Arial", -20);
  gfx_set_text_align(cp, gfx_ta_updatecp);
  gfx_move_to(cp, 7, 3, nullptr);
  // With this alignment flag the position arguments are ignored and the text starts at the current
  // position, 7, 3.
  gfx_text_out(cp, 0, 0, text.data(), int(text.size()));
  // Left-aligned text moves the position right by its full advance; only turned text would change
  // y.
  EXPECT_EQ(gfx_current_position(cp).x, 7 + w);
  EXPECT_EQ(gfx_current_position(cp).y, 3);
  EXPECT_GE(ink_box(cp, {0, 0, 240, 40}, white).left, 7) << "drawn at the current position";
}

TEST(GfxText, OpaqueBackgroundFillsTheCell) {
  for (int mode : {gfx_bk_opaque, gfx_bk_transparent}) {
    page p(120, 40);
    font f(p, "Arial", -16);
    gfx_set_bk_mode(p, mode);
    gfx_set_bk_color(p, green);
    gfx_set_text_color(p, red);
    gfx_text_out(p, 10, 10, "Cell", 4);
    gfx_text_metrics tm;
    gfx_get_text_metrics(p, &tm);
    int w = width_of(p, "Cell");
    gfx_rect cell = {10, 10, 10 + w, 10 + tm.height};
    EXPECT_EQ(count_color(p, cell, white), mode == gfx_bk_opaque ? 0 : count_color(p, cell, white));
    // Smoothing blends red into green at the glyph edges, so the green on the page is compared
    // with the green in the cell and not with the cell's area.
    EXPECT_EQ(count_color(p, {0, 0, 120, 40}, green),
              mode == gfx_bk_opaque ? count_color(p, cell, green) : 0)
        << "nothing outside the cell";
    EXPECT_GT(count_color(p, cell, red), 10) << "the text in the text colour";
  }
}

TEST(GfxText, ExtTextOutOpaqueRectangleAndClipping) {
  page p(120, 40);
  font f(p, "Arial", -20);
  // Shows that the rectangle is filled because of the option flag, whatever the background mode.
  gfx_set_bk_mode(p, gfx_bk_transparent);
  gfx_set_bk_color(p, green);
  const gfx_rect r = {10, 5, 30, 30};
  ASSERT_EQ(gfx_ext_text_out(p, 10, 5, gfx_eto_opaque | gfx_eto_clipped, &r, "WWWWWW", 6, nullptr),
            gfx_ok);
  // The rectangle is 30 - 10 = 20 wide and 30 - 5 = 25 high. Six W's are wider than that, so the
  // count also fails if the clip lets ink out.
  EXPECT_EQ(count_not(p, {0, 0, 120, 40}, white), 20 * 25) << "only the rectangle";
  EXPECT_GT(count_color(p, r, black), 20);
  // Caller's advances take the place of the font's.
  page q(200, 40);
  font fq(q, "Arial", -20);
  // The glyphs start at 0, 30 and 60, so the last "i" has its ink beyond column 60, much further
  // than the font's own narrow advances would take it.
  const int32_t dx[] = {30, 30, 30};
  gfx_ext_text_out(q, 0, 0, 0, nullptr, "iii", 3, dx);
  EXPECT_GE(ink_box(q, {0, 0, 200, 40}, white).right, 61);
}

TEST(GfxText, UnderlineRunsUnderTheWholeText) {
  page p(200, 40);
  font f(p, "Arial", -20, 400, false, 0, 0, true);
  gfx_text_out(p, 10, 5, "under line", 10);
  int w = width_of(p, "under line");
  int full_rows = 0;
  // The space between the words has no ink of its own, so no row of letters can be black over the
  // whole width; only the underline can.
  for (int y = 0; y < 40; y++) full_rows += row_of(p, y, 10, 10 + w, black) == std::string(w, '#');
  EXPECT_GE(full_rows, 1);
}

TEST(GfxText, EscapementTurnsTheText) {
  page p(60, 200);
  // Escapement is in tenths of a degree, counter-clockwise: 900 is 90 degrees, so the text climbs
  // from its starting point near the foot of the page.
  font f(p, "Arial", -20, 400, false, 0, 900);
  gfx_text_out(p, 10, 180, "Upwards", 7);
  gfx_rect ink = ink_box(p, {0, 0, 60, 200}, white);
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left)) << "runs up the page";
  EXPECT_LE(ink.bottom, 181);
  EXPECT_GE(ink.left, 10) << "the cell lies right of the reference point";
}

// A run, and what is drawn after it, come out the same whatever the context drew before:
// each band of a page drawn in turn equals the band drawn alone on a fresh page.
struct band_run {
  const char *name;
  const char *face;
  int height, escapement;
  bool underline;
  uint32_t options;  // gfx_eto_* with the band's rectangle
  int bk_mode;
  gfx_color colour;
};
// The order matters: each run follows one that could leave a clip, a rotation or a font behind.
// Plain runs are drawn without saving the context's state and leave their font set in it. The last
// two differ only in colour.
const band_run band_runs[] = {
    {"plain", "Arial", -20, 0, false, 0, gfx_bk_transparent, black},
    {"clipped and opaque", "Times New Roman", -24, 0, false, gfx_eto_clipped | gfx_eto_opaque,
     gfx_bk_transparent, red},
    {"plain after a clipped run", "Arial", -20, 0, false, 0, gfx_bk_transparent, blue},
    {"opaque background", "Courier New", -16, 0, false, 0, gfx_bk_opaque, green},
    {"turned", "Arial", -14, 3500, false, 0, gfx_bk_transparent, black},
    {"underlined after a turned run", "Arial", -18, 0, true, 0, gfx_bk_transparent, red},
    {"same font again", "Arial", -18, 0, true, 0, gfx_bk_transparent, blue},
};

TEST(GfxText, ARunLooksTheSameWhateverWasDrawnBefore) {
  constexpr int band = 60, width = 240;
  const int n = int(std::size(band_runs));
  auto draw = [](gfx_dc *dc, const band_run &r, int top) {
    font f(dc, r.face, r.height, 400, false, 0, r.escapement, r.underline);
    gfx_set_bk_mode(dc, r.bk_mode);
    // Set for transparent runs too, because the opaque rectangle option fills with this colour in
    // either mode.
    gfx_set_bk_color(dc, 0xC0C0C0);
    gfx_set_text_color(dc, r.colour);
    // Passed for each band, but it has an effect only where the options ask for filling or
    // clipping.
    const gfx_rect cell = {20, top + 4, 150, top + 30};
    gfx_ext_text_out(dc, 24, top + 6, r.options, &cell, "Quick brown fox", 15, nullptr);
    // Drawn after the run with sources of their own.
    const gfx_rect frame = {170, top + 4, 230, top + 30};
    // The frame and the line lie right of the text's rectangle, so a clip left over from the run
    // would cut them away, and a leftover rotation would move them.
    gfx_frame_rect(dc, &frame, gfx_stock_brush(gfx_stock_gray_brush));
    gfx_select_pen(dc, gfx_stock_pen(gfx_stock_black_pen));
    gfx_move_to(dc, 175, top + 20, nullptr);
    gfx_line_to(dc, 225, top + 20);
  };
  page all(width, band * n);
  for (int i = 0; i < n; i++) draw(all, band_runs[i], i * band);
  for (int i = 0; i < n; i++) {
    // Same size and same band position as on the shared page, so that only the drawing history
    // differs.
    page alone(width, band * n);
    draw(alone, band_runs[i], i * band);
    int differ = 0;
    for (int y = i * band; y < (i + 1) * band; y++)
      for (int x = 0; x < width; x++)
        differ += gfx_get_pixel(all, x, y) != gfx_get_pixel(alone, x, y);
    EXPECT_EQ(differ, 0) << band_runs[i].name;
    // Two equally blank bands would also compare equal. The area stops at column 150 so that the
    // frame and the line don't count as text.
    EXPECT_GT(count_not(alone, {20, i * band, 150, (i + 1) * band}, white), 20)
        << band_runs[i].name << ": drawn";
  }
}

TEST(GfxText, FontsFromSeveralThreads) {
  std::vector<std::thread> threads;
  // Sized before the threads start; each thread writes only its own element, so no lock is needed.
  std::vector<int> widths(8, 0);
  for (int t = 0; t < 8; t++)
    threads.emplace_back([t, &widths] {
      page p(64, 32);
      for (int round = 0; round < 20; round++) {
        // Neighbouring threads reach the same faces in different rounds, while size, weight and
        // slant vary. Round 0 asks for height -10, weight 400 and italic, and the check after the
        // join must ask for the same.
        font f(p, faces[(t + round) % 5], -10 - round % 7, round % 2 ? 700 : 400, round % 3 == 0);
        gfx_text_out(p, 0, 0, "Thread text", 11);
        if (round == 0) widths[t] = width_of(p, "Thread text");
      }
    });
  // The widths may be read only once the threads have ended.
  for (auto &th : threads) th.join();
  page p(8, 8);
  for (int t = 0; t < 8; t++) {
    font f(p, faces[t % 5], -10, 400, true);
    EXPECT_EQ(widths[t], width_of(p, "Thread text")) << t;
  }
}

TEST(GfxText, DeletedFontsAreRefused) {
  page p(8, 8);
  gfx_logfont lf = {};
  lf.height = -12;
  strcpy(lf.face, "Arial");
  // Made without the helper struct, whose destructor would delete the font once more.
  gfx_font *f = gfx_font_create(&lf);
  ASSERT_NE(gfx_select_font(p, f), nullptr);
  EXPECT_EQ(gfx_font_delete(f), gfx_ok) << "deleted while selected: kept until let go";
  EXPECT_EQ(width_of(p, "still there") > 0, true);
  // The font is still alive through the selection, but its handle already counts as deleted.
  EXPECT_EQ(gfx_font_delete(f), gfx_err_invalid) << "twice";
  gfx_select_font(p, gfx_stock_font(gfx_stock_system_font));  // frees it
  EXPECT_EQ(gfx_select_font(p, f), nullptr) << "a freed font is refused";
  EXPECT_EQ(gfx_font_delete(gfx_stock_font(gfx_stock_system_font)), gfx_ok) << "stock: no-op";
  // The stock font is still selected and usable after both the refused selection and its own
  // delete.
  EXPECT_GT(width_of(p, "system"), 0);
}

}  // namespace
