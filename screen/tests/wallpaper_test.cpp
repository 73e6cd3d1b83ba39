// Wallpaper: the host's open bitmap files read into device bitmaps on first use and tiled from
// the window's origin over a prompt's cells, checked pixel by pixel against the image.
#include <string>

#include "bitmap_env.h"
#include "common/record.h"
#include "record/record.h"
#include "screen/paint/bitmaps.h"

namespace {

// Every pixel of the image tells where it came from.
uint32_t where(int x, int y) {
  return gfx_rgb(x, y, 77);
}

// An 8-bit BMP of one colour (a grey palette, every pixel index `level`).
std::vector<uint8_t> bmp8_bytes(int w, int h, int level) {
  const int row = (w + 3) / 4 * 4;
  const uint32_t off = 54 + 1024;
  std::vector<uint8_t> f(off + static_cast<size_t>(row) * h, 0);
  f[0] = 'B';
  f[1] = 'M';
  put_u32le(&f[2], static_cast<uint32_t>(f.size()));
  put_u32le(&f[10], off);
  put_u32le(&f[14], 40);
  put_i32le(&f[18], w);
  put_i32le(&f[22], h);
  put_u16le(&f[26], 1);
  put_u16le(&f[28], 8);
  for (int i = 0; i < 256; ++i)
    f[54 + i * 4] = f[55 + i * 4] = f[56 + i * 4] = static_cast<uint8_t>(i);
  for (size_t i = off; i < f.size(); ++i) f[i] = static_cast<uint8_t>(level);
  return f;
}

class wallpaper : public bitmap_env {
 protected:
  void TearDown() override {
    global_block *gb = globals_block();
    for (int i = 0; i < 2; ++i) {
      if (gb->wallpaper_bitmap[i])
        gfx_picture_destroy(static_cast<gfx_picture *>(gb->wallpaper_bitmap[i]));
      if (gb->wallpaper_file[i]) close_handle(gb->wallpaper_file[i]);
      gb->wallpaper_bitmap[i] = nullptr;
      gb->wallpaper_file[i] = nullptr;
      gb->wallpaper_bytes[i] = 0;
      gb->wallpaper_bpp[i] = 0;
      gb->wallpaper_palette[i] = 0;
    }
    gb->palette_realised = 0;
    gb->wallpaper_erase = 0;
    bitmap_env::TearDown();
  }
  // Hands wallpaper i (0 or 1) to the system as the host does: an open file and its byte count.
  void give(int i, const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string path = folder.file(name);
    write_file_bytes(path, bytes);
    global_block *gb = globals_block();
    gb->wallpaper_file[i] = open_file(path.c_str(), rec_open_read_only);
    ASSERT_NE(gb->wallpaper_file[i], nullptr);
    gb->wallpaper_bytes[i] = static_cast<uint32_t>(bytes.size() - 14);
  }
  // A prompt whose patch cell, inside its 2-pixel edges, runs from (150, 30) to (270, 80), and
  // whose mask cell lies below it.
  prompt_rec *cell_prompt() {
    prompt_rec *p = add_prompt(1, 148, 28, 124, 54);
    p->patch.edge_top = p->patch.edge_bottom = p->patch.edge_left = p->patch.edge_right = 2;
    p->mask = p->patch;
    p->mask.y = 100;
    return p;
  }
};

TEST_F(wallpaper, SmallWallpaperIsTiledFromTheWindowsOrigin) {
  give(0, "paper.bmp", bmp_bytes(100, 100, where));
  cell_prompt();
  EXPECT_EQ(display_wallpaper(1, 0), 0xFFFE);
  struct Case {
    int x, y;    // window
    int ix, iy;  // image
  };
  // The pieces (150..199 from image x 50) and (200..269 from image x 0), rows from image y 30.
  const Case cases[] = {
      {150, 30, 50, 30}, {199, 79, 99, 79}, {200, 30, 0, 30}, {269, 79, 69, 79}, {230, 55, 30, 55}};
  for (const Case &c : cases)
    EXPECT_EQ(at(window, c.x, c.y), where(c.ix, c.iy)) << c.x << "," << c.y;
  // The edges are left as they were.
  EXPECT_EQ(at(window, 149, 30), 0xFFFFFFu);
  EXPECT_EQ(at(window, 270, 30), 0xFFFFFFu);
  EXPECT_EQ(at(window, 150, 80), 0xFFFFFFu);
  EXPECT_EQ(globals_block()->wallpaper_erase, 1);
  EXPECT_EQ(globals_block()->wallpaper_bpp[0], 24);
}

TEST_F(wallpaper, TilesRepeatDownwardsToo) {
  give(0, "small.bmp", bmp_bytes(40, 20, where));
  prompt_rec *p = cell_prompt();
  p->patch.y = 8;  // inside: rows 10..59
  display_wallpaper(1, 0);
  EXPECT_EQ(at(window, 150, 10), where(30, 10));
  EXPECT_EQ(at(window, 150, 20), where(30, 0));
  EXPECT_EQ(at(window, 161, 45), where(1, 5));
}

TEST_F(wallpaper, LargeWallpaperIsCopiedInOnePieceFromTheCellsOwnPlace) {
  give(0, "large.bmp",
       bmp_bytes(page_w, page_h, [](int x, int y) { return gfx_rgb(x % 256, y, x / 256); }));
  cell_prompt();
  display_wallpaper(1, 0);
  for (int x : {150, 210, 269}) EXPECT_EQ(at(window, x, 40), gfx_rgb(x % 256, 40, x / 256)) << x;
}

TEST_F(wallpaper, ChoiceOfWallpaperAndCell) {
  give(1, "two.bmp", bmp_bytes(100, 100, [](int, int) { return gfx_rgb(0, 200, 0); }));
  cell_prompt();
  // Only wallpaper 2: flags 0 puts it on the mask cell.
  display_wallpaper(1, 0);
  EXPECT_EQ(at(window, 160, 40), 0xFFFFFFu);
  EXPECT_EQ(at(window, 160, 110), gfx_rgb(0, 200, 0));
  EXPECT_EQ(at(window, 149, 100), 0xFFFFFFu);  // inside the edges only
  // Erasing covers the edges of both cells.
  display_wallpaper(1, 8);
  EXPECT_EQ(at(window, 148, 28), gfx_rgb(0, 200, 0));
  EXPECT_EQ(at(window, 149, 100), gfx_rgb(0, 200, 0));
  // A cell without width gets nothing; a prompt without record neither.
  gfx_pat_blt(window, 0, 0, page_w, page_h, gfx_rop_whiteness);
  w->prompt_recs[1]->mask.width = 0;
  display_wallpaper(1, 1);
  display_wallpaper(7, 1);
  EXPECT_EQ(at(window, 160, 110), 0xFFFFFFu);
}

TEST_F(wallpaper, EightBitWallpaperIsReadAgainWhenItsPaletteWasDropped) {
  give(0, "grey.bmp", bmp8_bytes(64, 64, 50));
  cell_prompt();
  display_wallpaper(1, 0);
  EXPECT_EQ(at(window, 160, 40), gfx_rgb(50, 50, 50));
  EXPECT_EQ(globals_block()->palette_realised, 1);
  EXPECT_NE(globals_block()->wallpaper_palette[0], 0);
  // The host changes the file behind the open handle; while the palette stands it is not read.
  const std::vector<uint8_t> lighter = bmp8_bytes(64, 64, 90);
  write_file_bytes(folder.file("grey.bmp"), lighter);
  display_wallpaper(1, 0);
  EXPECT_EQ(at(window, 160, 40), gfx_rgb(50, 50, 50));
  globals_block()->palette_realised = 0;
  display_wallpaper(1, 0);
  EXPECT_EQ(at(window, 160, 40), gfx_rgb(90, 90, 90));
}

TEST_F(wallpaper, ShortFileDrawsNothingAndStaysUnloaded) {
  std::vector<uint8_t> b = bmp_bytes(100, 100, where);
  give(0, "short.bmp", b);
  globals_block()->wallpaper_bytes[0] += 100;  // more than the file holds
  cell_prompt();
  display_wallpaper(1, 0);
  EXPECT_EQ(at(window, 160, 40), 0xFFFFFFu);
  EXPECT_EQ(globals_block()->wallpaper_bitmap[0], nullptr);
  EXPECT_EQ(globals_block()->wallpaper_bpp[0], 0);
  globals_block()->wallpaper_bytes[0] -= 100;  // the next call tries again
  display_wallpaper(1, 0);
  EXPECT_EQ(at(window, 150, 30), where(50, 30));
}

}  // namespace
