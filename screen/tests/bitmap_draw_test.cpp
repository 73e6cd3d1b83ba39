// Drawing bitmaps, checked by the pixels of a headless window and its background copy: files of
// each format and bitmap records by name, prompt bitmaps with their slot fallback and pressed
// offset, the reduction by area averaging, translucency, the size limit of DIBs, and the frame
// and background painters.
#include <string>

#include "bitmap_env.h"
#include "input/markup.h"
#include "screen/paint/bitmaps.h"

namespace {

constexpr uint32_t red = 0x0000FF;
constexpr uint32_t blue = 0xFF0000;
constexpr uint32_t white = 0xFFFFFF;

uint32_t red_left_blue_right(int x, int) {
  return x < 4 ? gfx_rgb(255, 0, 0) : gfx_rgb(0, 0, 255);
}

// A red square with a LtGray frame of one pixel, which the screen leaves out.
uint32_t framed_red(int x, int y) {
  return x == 0 || y == 0 || x == 7 || y == 7 ? ltgray : gfx_rgb(255, 0, 0);
}

class bitmap_draw : public bitmap_env {};

TEST_F(bitmap_draw, FilesOfEachFormatAreDrawnAtTheirPlace) {
  write_file_bytes(folder.file("frame.bmp"), bmp_bytes(8, 8, framed_red));
  write_png(folder.file("halves.png"), 8, 4, red_left_blue_right);
  write_jpg(folder.file("halves.jpg"), 8, 4, red_left_blue_right);

  EXPECT_EQ(paint_bitmap("C:\\FRAME.BMP", 10, 20, 0, 0, 0), 8);
  for (gfx_dc *dc : {window, back}) {
    EXPECT_EQ(at(dc, 12, 22), red);
    EXPECT_EQ(at(dc, 10, 20), white);  // the LtGray frame is not drawn
    EXPECT_EQ(at(dc, 18, 28), white);  // outside
  }
  EXPECT_EQ(paint_bitmap("C:\\HALVES.PNG", 40, 20, 0, 0, 0), 8);
  EXPECT_EQ(paint_bitmap("C:\\HALVES.JPG", 60, 20, 0, 0, 0), 8);
  for (int x0 : {40, 60}) {
    EXPECT_TRUE(near_colour(at(window, x0 + 1, 21), red, 40)) << x0;
    EXPECT_TRUE(near_colour(at(window, x0 + 6, 22), blue, 40)) << x0;
    EXPECT_TRUE(near_colour(at(back, x0 + 6, 22), blue, 40)) << x0;
  }
  // A size asked for stretches the picture.
  EXPECT_EQ(paint_bitmap("C:\\HALVES.PNG", 100, 50, 16, 8, 0), 16);
  EXPECT_EQ(at(window, 101, 55), red);
  EXPECT_EQ(at(window, 114, 55), blue);
  EXPECT_EQ(at(window, 117, 55), white);
  // Nothing for a missing file, and nothing for file names while they are switched off.
  EXPECT_EQ(paint_bitmap("C:\\NONE.PNG", 0, 0, 0, 0, 0), 0);
  w->pws_flags10 |= pws10_no_files;
  EXPECT_EQ(paint_bitmap("C:\\HALVES.PNG", 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(at(window, 2, 2), white);
}

TEST_F(bitmap_draw, RecordsAreDrawnByNameAndPromptSlotsFallBack) {
  write_file_bytes(folder.file("frame.bmp"), bmp_bytes(8, 8, framed_red));
  write_png(folder.file("halves.png"), 8, 4, red_left_blue_right);
  add_bitmap_source("bitmap FRAME\nfile " + folder.file("frame.bmp") + "\ntransparent LtGray\n");
  add_bitmap_source("bitmap HALVES\nfile " + folder.file("halves.png") + "\noffset 2 1\n");
  file_library();

  EXPECT_EQ(paint_bitmap("frame", 30, 30, 0, 0, 0), 8);
  EXPECT_EQ(at(window, 33, 33), red);
  EXPECT_EQ(at(window, 30, 30), white);
  EXPECT_EQ(paint_bitmap("HALVES(1)", 60, 30, 0, 0, 0), 8);
  EXPECT_EQ(at(window, 61, 31), red);
  EXPECT_EQ(at(window, 66, 31), blue);

  // A prompt with only slot 1: slot 3 draws slot 1; pressed moves it one pixel right and down.
  prompt_rec *p = add_prompt(1, 100, 100, 40, 20);
  p->patch.edge_left = 3;
  p->patch.edge_top = 2;
  p->bitmaps[0] = bitmap_cache_load(w, "HALVES", 0, 1, 0, 0, 0, 0, 0);
  ASSERT_NE(p->bitmaps[0], nullptr);
  // The picture lands at patch + edges + the record's offsets: (105, 103).
  EXPECT_EQ(display_bitmap(1, 3), 0xFFFE);
  EXPECT_EQ(at(window, 105, 103), red);
  EXPECT_EQ(at(window, 104, 103), white);
  EXPECT_EQ(at(back, 105, 103), red);
  gfx_pat_blt(window, 0, 0, page_w, page_h, gfx_rop_whiteness);
  EXPECT_EQ(display_bitmap(1, 0x1000 | 3), 0xFFFE);
  EXPECT_EQ(at(window, 105, 103), white);
  EXPECT_EQ(at(window, 106, 104), red);
  // Nothing once the screen has ended.
  gfx_pat_blt(window, 0, 0, page_w, page_h, gfx_rop_whiteness);
  w->pws_flags10 |= pws10_screen_ended;
  display_bitmap(1, 1);
  EXPECT_EQ(at(window, 106, 104), white);
}

TEST_F(bitmap_draw, TheBackgroundCopyIsCopiedUnlessTheBitmapIsAMagnifier) {
  // The top left pixel is transparent: what the window shows there tells a copy from a draw.
  write_png(folder.file("halves.png"), 8, 4, red_left_blue_right,
            [](int x, int y) { return x == 0 && y == 0 ? 0 : 255; });
  add_bitmap_source("bitmap DOT\nfile " + folder.file("halves.png") + "\n");
  add_bitmap_source("bitmap MAGNIFYGLASS\nfile " + folder.file("halves.png") + "\n");
  file_library();
  globals_block()->version_major = 6;
  globals_block()->version_minor = 1;
  const uint32_t green = 0x00FF00;
  gfx_set_pixel(window, 20, 20, green);
  gfx_set_pixel(window, 44, 20, green);
  EXPECT_EQ(paint_bitmap("DOT", 20, 20, 0, 0, 0), 8);
  EXPECT_EQ(at(window, 20, 20), green);
  EXPECT_EQ(at(back, 20, 20), green);  // copied from the window
  EXPECT_EQ(at(back, 21, 20), red);
  EXPECT_EQ(paint_bitmap("MAGNIFYGLASS", 44, 20, 0, 0, 0), 8);
  EXPECT_EQ(at(window, 44, 20), green);
  EXPECT_EQ(at(back, 44, 20), white);  // drawn again into the copy
  EXPECT_EQ(at(back, 45, 20), red);
  // Without the version pair the copy is always drawn.
  globals_block()->version_major = 5;
  gfx_set_pixel(window, 80, 20, green);
  EXPECT_EQ(paint_bitmap("DOT", 80, 20, 0, 0, 0), 8);
  EXPECT_EQ(at(back, 80, 20), white);
}

TEST_F(bitmap_draw, AreaAveragingKeepsWhiteAndIgnoresTransparentPixels) {
  struct Case {
    const char *what;
    pixel_fn px;
    std::function<int(int, int)> alpha;
    int w, h;       // target
    uint32_t want;  // the target's first pixel
    int tolerance;
  };
  const Case cases[] = {
      {"white stays white", [](int, int) { return white; }, nullptr, 3, 3, white, 0},
      {"black and white average to grey", [](int x, int) { return x % 2 ? white : 0u; }, nullptr, 1,
       1, 0x808080, 6},
      {"transparent pixels do not darken", [](int, int) { return gfx_rgb(255, 0, 0); },
       [](int x, int) { return x % 2 ? 255 : 0; }, 1, 1, red, 0},
  };
  for (const Case &c : cases) {
    const std::string f = folder.file(std::string("avg") + std::to_string(&c - cases) + ".png");
    write_png(f, 12, 12, c.px, c.alpha);
    bitmap_entry *e = bitmap_cache_load(w, f.c_str(), 0, 1, 0, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr) << c.what;
    scale_bitmap(e, c.w, c.h);
    ASSERT_NE(e->scaled_image, nullptr) << c.what;
    EXPECT_EQ(e->scaled_width, static_cast<uint32_t>(c.w));
    const uint8_t *b = gfx_picture_bits(e->scaled_image);
    const int bpp = gfx_picture_bpp(e->scaled_image) / 8;
    uint32_t got = b[2] | b[1] << 8 | b[0] << 16;
    if (bpp == 4 && b[3]) {
      // Premultiplied: back to straight colour.
      got = (b[2] * 255 / b[3]) | (b[1] * 255 / b[3]) << 8 | (b[0] * 255 / b[3]) << 16;
    }
    EXPECT_TRUE(near_colour(got, c.want, c.tolerance)) << c.what << std::hex << " got " << got;
    // Every target pixel, not only the first.
    const int pitch = gfx_picture_pitch(e->scaled_image);
    const uint8_t *last = b + static_cast<size_t>(c.h - 1) * pitch + (c.w - 1) * bpp;
    EXPECT_EQ(last[2], b[2]) << c.what;
  }
  // 0 is taken as 1.
  write_png(folder.file("one.png"), 4, 4, red_left_blue_right);
  bitmap_entry *e = bitmap_cache_load(w, "C:\\ONE.PNG", 0, 1, 0, 0, 0, 0, 0);
  ASSERT_NE(e, nullptr);
  scale_bitmap(e, 0, 0);
  EXPECT_EQ(e->scaled_width, 1u);
  EXPECT_EQ(e->scaled_height, 1u);
}

TEST_F(bitmap_draw, AlphaFiftyHalvesThePictureOnTheScreenAndLightensItOnTheReport) {
  write_png(folder.file("black.png"), 6, 6, [](int, int) { return 0u; });
  // On the screen: alpha bytes of 127, and black over white comes out mid grey.
  EXPECT_EQ(paint_bitmap("C:\\BLACK.PNG/T=50", 10, 10, 0, 0, 0), 6);
  bitmap_entry *e = w->bitmap_list[0];
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->alpha_level, 50);
  ASSERT_NE(e->scaled_image, nullptr);
  ASSERT_EQ(gfx_picture_bpp(e->scaled_image), 32);
  EXPECT_EQ(gfx_picture_bits(e->scaled_image)[3], 127);
  EXPECT_TRUE(near_colour(at(window, 12, 12), 0x808080, 2)) << std::hex << at(window, 12, 12);
  // On the report context the picture is opaque and lightened: 0 becomes 127.
  release_bitmaps();
  use_report();
  bitmap_entry *r = bitmap_cache_load(w, "C:\\BLACK.PNG/T=50", 0, 1, 0, 0, 0, 0, 0);
  ASSERT_NE(r, nullptr);
  scale_bitmap(r, 6, 6);
  const uint8_t *b = gfx_picture_bits(r->scaled_image);
  EXPECT_EQ(b[3], 255);
  EXPECT_EQ(b[0], 127);
  EXPECT_EQ(b[2], 127);
}

TEST_F(bitmap_draw, DibsOfTwoThousandPixelsAreNotDrawn) {
  write_file_bytes(folder.file("long.bmp"), bmp_bytes(2000, 1, [](int, int) { return 0u; }));
  write_file_bytes(folder.file("fits.bmp"), bmp_bytes(1999, 1, [](int, int) { return 0u; }));
  EXPECT_EQ(paint_bitmap("C:\\LONG.BMP", 0, 5, 0, 0, 0), 0);
  EXPECT_EQ(at(window, 0, 5), white);
  EXPECT_EQ(paint_bitmap("C:\\FITS.BMP", 0, 6, 0, 0, 0), 1999);
  EXPECT_EQ(at(window, 0, 6), 0u);
}

TEST_F(bitmap_draw, FrameAndBackgroundPainters) {
  write_file_bytes(folder.file("frame.bmp"), bmp_bytes(8, 8, framed_red));
  global_block *gb = globals_block();
  gfx_dc *frame = gfx_dc_create_image(64, 64, gfx_image_rgb24, nullptr);
  gb->frame_dc = frame;
  EXPECT_EQ(paint_frame_bitmap("", 0, 0, 8, 8), 0);
  EXPECT_EQ(paint_frame_bitmap("C:\\NONE.BMP", 0, 0, 8, 8), 0);
  EXPECT_EQ(paint_frame_bitmap("C:\\FRAME.BMP", 4, 4, 8, 8), 8);
  EXPECT_EQ(at(frame, 6, 6), red);
  EXPECT_EQ(at(frame, 4, 4), white);
  EXPECT_EQ(w->hdc_draw, window);  // given back
  EXPECT_EQ(w->pws_flags5 & pws5_pixels, 0u);
  gb->frame_dc = nullptr;
  gfx_dc_destroy(frame);

  // Over the host's background, from the section's second row: 8 x 9 asked.
  EXPECT_EQ(paint_background_bitmap("C:\\FRAME.BMP", 50, 60, 7, 7), 8);
  EXPECT_EQ(at(window, 51, 60), red);  // the frame's top row is skipped
  EXPECT_EQ(paint_background_bitmap("C:\\NONE.BMP", 50, 60, 7, 7), 0);
}

TEST_F(bitmap_draw, MarkupItemsDrawOnlyConfinedNames) {
  write_png(folder.file("halves.png"), 8, 4, red_left_blue_right);
  // An image outside both folders, named by its full path.
  DbFolder elsewhere;
  write_png(elsewhere.file("secret.png"), 8, 4, red_left_blue_right);
  bitmaps_install();
  EXPECT_EQ(paint_bitmap(elsewhere.file("secret.png").c_str(), 0, 0, 0, 0, 0), 8);  // screens may
  gfx_pat_blt(window, 0, 0, page_w, page_h, gfx_rop_whiteness);
  // Through the renderer's hook, as a "B" item of a text: refused.
  EXPECT_EQ(bm_markup_bitmap(w, window, elsewhere.file("secret.png").c_str(), 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(at(window, 1, 1), white);
  EXPECT_EQ(bm_markup_bitmap(w, window, "halves.png", 20, 0, 0, 0, 0), 8);
  EXPECT_EQ(at(window, 21, 1), red);
  EXPECT_EQ(bm_markup_bitmap(w, window, "..\\halves.png", 40, 0, 0, 0, 0), 0);
}

}  // namespace

namespace {

// The bitmaps the run time names, as data/bitmaps/make_bitmaps.py drew them and their sources
// file them: found by name and drawn with their LtGray background left out.
TEST_F(bitmap_draw, TheRunTimesOwnBitmapsAreFiledAndDrawn) {
  // The tree's own path: __FILE__ is relative where the compiler cache rewrites paths.
  const std::string root = VANTA_SOURCE_DIR;
  struct Case {
    const char *name;
    uint32_t width, height;
  };
  const Case cases[] = {{"arrw_u0", 4, 4},   {"arrw_d3", 12, 6}, {"arrw_l7", 20, 38},
                        {"arrw_r5", 12, 22}, {"lbxsmall", 5, 5}, {"lbxnorm", 7, 9},
                        {"lbxbig", 11, 11}};
  for (const Case &c : cases) {
    const std::string src = root + "/data/screens/bm_" + c.name + ".scr";
    ASSERT_EQ(scr_compile_file(&out, src.c_str(), nullptr, nullptr), scr_ok)
        << src << (out.error_count ? out.errors[out.error_count - 1] : "");
  }
  file_library();
  int x = 2;
  for (const Case &c : cases) {
    uint32_t nw = 0, nh = 0;
    ASSERT_NE(bitmap_wd(c.name, 0, 1, &nw, &nh), nullptr) << c.name;
    EXPECT_EQ(nw, c.width) << c.name;
    EXPECT_EQ(nh, c.height) << c.name;
    EXPECT_EQ(paint_bitmap(c.name, x, 150, 0, 0, 0), c.width) << c.name;
    x += 45;
  }
  // arrw_u0 is a triangle: its tip on the top row, its base on the bottom row, LtGray around.
  // Arrows keep their natural size under the work space's scale.
  EXPECT_EQ(at(window, 2, 150), 0xFFFFFFu);
  EXPECT_EQ(at(window, 3, 150), 0u);
  EXPECT_EQ(at(window, 2, 153), 0u);
  w->x_scale_pct = w->y_scale_pct = 200;
  EXPECT_EQ(paint_bitmap("arrw_u0", 2, 180, 0, 0, 0), 4);
}

}  // namespace
