// Pictures: the BMP and DIB reader on BMP bytes made here for every depth, refusal of broken
// data, PNG and JPG loading, pixel access in step with drawing, the picture's own context,
// selection into memory contexts, and drawing pictures onto a page.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it uses FILE and size_t

#include "common/bytes.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/picture.h"
#include "testsupport/pixels.h"

namespace {

using namespace gfx_test;

// A BMP of the given pixels (rows top first): a colour table of the colours used for 1 to 8
// bits, else the colours themselves; with or without the 14-byte file header.
std::vector<uint8_t> make_bmp(const std::vector<std::vector<gfx_color>> &px, int bpp, bool top_down,
                              bool file_header) {
  // The width is taken from the first row, so there must be at least one row and all rows must be
  // equally long.
  int h = int(px.size()), w = int(px[0].size());
  // Colours enter in the order of their first use and stay unique. The number of them has to fit
  // the depth, so a 1-bit picture may use two at most. For 24 and 32 bits the table stays empty.
  std::vector<gfx_color> table;
  if (bpp <= 8)
    for (auto &row : px)
      for (gfx_color c : row)
        if (std::find(table.begin(), table.end(), c) == table.end()) table.push_back(c);
  // BMP rows are padded to a multiple of 4 bytes. Five pixels of 24 bits are 120 bits: (120 + 31)
  // / 32 = 4 words, so 16 bytes for 15 bytes of colour.
  size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
  size_t head = (file_header ? 14 : 0) + 40 + table.size() * 4;
  std::vector<uint8_t> d(head + stride * h, 0);
  uint8_t *info = d.data() + (file_header ? 14 : 0);
  if (file_header) {
    d[0] = 'B';
    d[1] = 'M';
    put_u32le(&d[2], uint32_t(d.size()));
    // The offset to the pixels counts from the start of the file, so it includes the file header,
    // the info header and the colour table. With nine table colours that is 14 + 40 + 36 = 90.
    put_u32le(&d[10], uint32_t(head));
  }
  put_u32le(info, 40);
  put_i32le(info + 4, w);
  // The sign of the height gives the row order: negative means that the top row is stored first.
  put_i32le(info + 8, top_down ? -h : h);
  put_u16le(info + 12, 1);
  put_u16le(info + 14, uint16_t(bpp));
  put_u32le(info + 32, uint32_t(table.size()));
  for (size_t i = 0; i < table.size(); i++) {
    info[40 + 4 * i] = uint8_t(gfx_blue(table[i]));
    info[41 + 4 * i] = uint8_t(gfx_green(table[i]));
    info[42 + 4 * i] = uint8_t(gfx_red(table[i]));
  }
  for (int r = 0; r < h; r++) {
    // Without top_down the first stored row is the last one of px, as bottom-up files have it.
    const auto &row = px[top_down ? r : h - 1 - r];
    uint8_t *s = d.data() + head + stride * r;
    for (int x = 0; x < w; x++) {
      gfx_color c = row[x];
      // With an empty table the search ends at once and gives 0, which the 24 and 32-bit cases do
      // not use.
      uint8_t idx = uint8_t(std::find(table.begin(), table.end(), c) - table.begin());
      switch (bpp) {
        case 1:
          // The leftmost pixel takes the highest bit: x 8 goes to bit 7 of the second byte. Pixels
          // sharing a byte are combined with an or, which works because the buffer starts as
          // zeros.
          s[x / 8] |= uint8_t(idx << (7 - x % 8));
          break;
        case 4:
          // The even pixel of each pair goes into the high four bits, the odd one into the low
          // four.
          s[x / 2] |= uint8_t(x % 2 ? idx : idx << 4);
          break;
        case 8:
          s[x] = idx;
          break;
        case 24:
        case 32: {
          // At 32 bits the fourth byte is left at 0, so each pixel has alpha 0. The tests use this
          // to check that such a file loads as opaque.
          uint8_t *p = s + x * (bpp / 8);
          p[0] = uint8_t(gfx_blue(c));
          p[1] = uint8_t(gfx_green(c));
          p[2] = uint8_t(gfx_red(c));
        }
      }
    }
  }
  return d;
}

// Draws the picture 1:1 on a page and compares every pixel.
int wrong_pixels(gfx_picture *pic, const std::vector<std::vector<gfx_color>> &px) {
  page p(int(px[0].size()), int(px.size()));
  gfx_picture_draw(pic, p, 0, 0, int(px[0].size()), int(px.size()));
  int wrong = 0;
  for (size_t y = 0; y < px.size(); y++)
    for (size_t x = 0; x < px[0].size(); x++) wrong += gfx_get_pixel(p, int(x), int(y)) != px[y][x];
  return wrong;
}

// Nine different colours, too many for 1 bit. The width of 5 makes the rows need padding at 4, 8
// and 24 bits, and leaves half a byte over at 4 bits.
const std::vector<std::vector<gfx_color>> colours = {{red, green, blue, 0x808080, 0x102030},
                                                     {white, black, 0x00C0FF, 0x808080, 0xABCDEF},
                                                     {green, green, red, black, white}};
// Nine pixels wide, so at 1 bit the last pixel falls into a second byte.
const std::vector<std::vector<gfx_color>> two_colours = {
    {white, black, black, white, white, white, white, white, black},
    {black, white, black, white, black, white, black, white, black}};

TEST(GfxPictureBmp, EveryDepthBothDirections) {
  for (int bpp : {1, 4, 8, 24, 32})
    for (bool top_down : {false, true})
      for (bool file_header : {true, false}) {
        const auto &px = bpp == 1 ? two_colours : colours;
        std::vector<uint8_t> bmp = make_bmp(px, bpp, top_down, file_header);
        gfx_picture *pic = nullptr;
        ASSERT_EQ(gfx_picture_load_memory(bmp.data(), bmp.size(), &pic), gfx_ok)
            << bpp << " " << top_down << " " << file_header;
        EXPECT_EQ(gfx_picture_width(pic), int(px[0].size()));
        EXPECT_EQ(gfx_picture_height(pic), int(px.size()));
        EXPECT_EQ(gfx_picture_bpp(pic), 24);
        EXPECT_FALSE(gfx_picture_has_alpha(pic)) << "alpha bytes all 0: opaque";
        EXPECT_EQ(wrong_pixels(pic, px), 0) << bpp << " " << top_down << " " << file_header;
        // The rows callers see are top-down B G R.
        const uint8_t *bits = gfx_picture_bits(pic);
        // One row down and one 3-byte pixel to the right, which is px[1][1] with blue first.
        const uint8_t *second = bits + gfx_picture_pitch(pic) + 3;
        gfx_color c = gfx_rgb(second[2], second[1], second[0]);
        EXPECT_EQ(c, px[1][1]) << bpp;
        gfx_picture_destroy(pic);
      }
}

TEST(GfxPictureBmp, RunLengthEncoded) {
  // 4 x 2, colour table black, red, green, blue; rows bottom-up.
  auto rle = [](int compression, int bpp, std::vector<uint8_t> data) {
    // Header, four table colours of 4 bytes, then the encoded stream, which therefore starts at
    // byte 56.
    std::vector<uint8_t> d(40 + 16 + data.size(), 0);
    put_u32le(&d[0], 40);
    put_i32le(&d[4], 4);
    put_i32le(&d[8], 2);
    put_u16le(&d[12], 1);
    put_u16le(&d[14], uint16_t(bpp));
    put_u32le(&d[16], uint32_t(compression));
    put_u32le(&d[32], 4);
    const uint8_t table[16] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    memcpy(&d[40], table, 16);
    std::copy(data.begin(), data.end(), d.begin() + 56);
    return d;
  };
  struct rle_case {
    const char *name;
    std::vector<uint8_t> dib;
    std::vector<std::vector<gfx_color>> want;
  };
  // In the first stream 4, 1 is four pixels of colour 1 on the bottom row; 0, 0 ends the row; 0, 4
  // copies four indices as they are; 0, 1 ends the picture. In the last, 1, 2 draws one green
  // pixel, then 0, 2, 2, 1 moves two right and one up, so the blue pixel lands in column 3 of the
  // top row. Skipped pixels keep colour 0, black.
  const rle_case cases[] = {
      {"RLE8: a run, end of line, four as they are",
       rle(1, 8, {4, 1, 0, 0, 0, 4, 0, 1, 2, 3, 0, 1}),
       {{black, red, green, blue}, {red, red, red, red}}},
      {"RLE4: a run of two alternating, three as they are",
       rle(2, 4, {4, 0x12, 0, 0, 0, 3, 0x30, 0x10, 0, 1}),
       {{blue, black, red, black}, {red, green, red, green}}},
      {"RLE8: a move skips pixels",
       rle(1, 8, {1, 2, 0, 2, 2, 1, 1, 3, 0, 1}),
       {{black, black, black, blue}, {green, black, black, black}}},
  };
  for (const rle_case &c : cases) {
    gfx_picture *pic = nullptr;
    ASSERT_EQ(gfx_picture_load_memory(c.dib.data(), c.dib.size(), &pic), gfx_ok) << c.name;
    EXPECT_EQ(wrong_pixels(pic, c.want), 0) << c.name;
    gfx_picture_destroy(pic);
  }
}

TEST(GfxPictureBmp, StraightAlphaOf32Bits) {
  std::vector<uint8_t> bmp = make_bmp({{red, blue}}, 32, false, true);
  // Pixels are 4 bytes each with alpha last, so bytes 3 and 7 from here are the two alphas. One
  // alpha that is not 0 is enough to make the picture count as translucent.
  size_t bits = get_u32le(&bmp[10]);
  bmp[bits + 3] = 128;  // red at half
  bmp[bits + 7] = 255;  // blue opaque
  gfx_picture *pic = nullptr;
  ASSERT_EQ(gfx_picture_load_memory(bmp.data(), bmp.size(), &pic), gfx_ok);
  EXPECT_TRUE(gfx_picture_has_alpha(pic));
  EXPECT_EQ(gfx_picture_bpp(pic), 32);
  const uint8_t *px = gfx_picture_bits(pic);
  // The file holds straight red 255; in memory it is scaled by its alpha, 255 * 128 / 255 = 128.
  EXPECT_EQ(px[2], 128) << "premultiplied";
  page p(2, 1);
  gfx_picture_draw(pic, p, 0, 0, 2, 1);
  EXPECT_LE(channel_diff(gfx_get_pixel(p, 0, 0), gfx_rgb(255, 127, 127)), 1);
  EXPECT_EQ(gfx_get_pixel(p, 1, 0), blue);
  gfx_picture_destroy(pic);
}

TEST(GfxPictureBmp, BrokenDataIsRefused) {
  // The offsets used below count from the start of the file, 14 bytes before the info header:
  // width at 18, height at 22, depth at 28, compression at 30 and the number of colours at 46.
  const std::vector<uint8_t> good = make_bmp(colours, 8, false, true);
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> d = good;
    std::copy(bytes.begin(), bytes.end(), d.begin() + at);
    return d;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  struct bad_case {
    const char *name;
    std::vector<uint8_t> data;
  };
  // Rows are 5 pixels and 3 bytes of padding, so dropping 3 bytes removes padding alone and must
  // still be refused. The large width is 100000. The most negative height has no positive
  // counterpart in 32 bits, so a reader cannot just negate it.
  const bad_case cases[] = {
      {"rows cut off", cut(good.size() - 3)},
      {"colour table cut off", cut(14 + 40 + 8)},
      {"header cut off", cut(30)},
      {"width 0", with(18, {0, 0, 0, 0})},
      {"height 0", with(22, {0, 0, 0, 0})},
      {"width too large", with(18, {0xA0, 0x86, 0x01, 0})},
      {"height most negative", with(22, {0, 0, 0, 0x80})},
      {"7 bits a pixel", with(28, {7, 0})},
      {"1000 colours", with(46, {0xE8, 0x03, 0, 0})},
      {"pixel data past the end", with(10, {0xFF, 0xFF, 0, 0})},
      {"pixel data inside the file header", with(10, {4, 0, 0, 0})},
      {"unknown header size", with(14, {99, 0, 0, 0})},
      {"unknown compression", with(30, {9, 0, 0, 0})},
      {"run-length top-down",
       [&] {
         // Sets the height to -3, then the compression to run-length. Either value can be valid
         // alone; it is the combination that must be refused.
         std::vector<uint8_t> d = with(22, {0xFD, 0xFF, 0xFF, 0xFF});
         d[30] = 1;
         return d;
       }()},
      {"bit fields without masks", with(28, {32, 0, 3, 0})},
      {"not a picture", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
  };
  for (const bad_case &c : cases) {
    // Starts as a pointer that is not null and is never followed, so the check below proves that a
    // failed load sets the result to null.
    gfx_picture *pic = reinterpret_cast<gfx_picture *>(1);
    EXPECT_EQ(gfx_picture_load_memory(c.data.data(), c.data.size(), &pic), gfx_err_format)
        << c.name;
    EXPECT_EQ(pic, nullptr) << c.name;
  }
  // A run-length stream whose literal run runs past the data.
  std::vector<uint8_t> rle = make_bmp({{red, green}}, 8, false, false);
  // Without a file header the compression field is at 16. The old pixels are cut off after the
  // header and the two table colours, and the new stream announces 20 literal pixels but supplies
  // 2.
  put_u32le(&rle[16], 1);
  rle.resize(40 + 8);
  rle.insert(rle.end(), {0, 20, 1, 1});
  gfx_picture *pic = nullptr;
  EXPECT_EQ(gfx_picture_load_memory(rle.data(), rle.size(), &pic), gfx_err_format);
}

std::string temp_path(const char *name) {
  // The process id keeps test programs that run at the same time from writing to each other's
  // files.
  return std::string(GFX_SAMPLE_DIR) + "/" + std::to_string(getpid()) + "_" + name;
}

TEST(GfxPicturePng, RoundTripKeepsPixels) {
  for (bool alpha : {false, true}) {
    gfx_picture *pic = gfx_picture_create(5, 3, alpha ? 32 : 24, alpha, nullptr);
    ASSERT_NE(pic, nullptr);
    uint8_t *bits = gfx_picture_bits(pic);
    int bpp = alpha ? 4 : 3;
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++) {
        uint8_t *px = bits + y * gfx_picture_pitch(pic) + x * bpp;
        px[0] = uint8_t(x * 50);
        px[1] = uint8_t(y * 100);
        px[2] = uint8_t(200);
        if (alpha) {
          // Alpha is only ever 0 or 255, and the transparent column has its colour set to 0.
          // Scaling by alpha then loses nothing, so the bytes after saving and loading can be
          // compared exactly.
          px[3] = x == 4 ? 0 : 255;
          if (x == 4) px[0] = px[1] = px[2] = 0;
        }
      }
    std::string path = temp_path(alpha ? "alpha.png" : "plain.png");
    ASSERT_EQ(gfx_picture_save_png(pic, path.c_str()), gfx_ok);
    gfx_picture *back = nullptr;
    ASSERT_EQ(gfx_picture_load_file(path.c_str(), &back), gfx_ok);
    EXPECT_EQ(gfx_picture_has_alpha(back), alpha);
    EXPECT_EQ(gfx_picture_width(back), 5);
    const uint8_t *a = gfx_picture_bits(pic), *b = gfx_picture_bits(back);
    int wrong = 0;
    // Compares only the bytes that hold pixels, each picture stepping by its own pitch, so padding
    // at the end of a row has no influence.
    for (int y = 0; y < 3; y++)
      wrong +=
          memcmp(a + y * gfx_picture_pitch(pic), b + y * gfx_picture_pitch(back), 5 * bpp) != 0;
    EXPECT_EQ(wrong, 0) << alpha;
    gfx_picture_destroy(pic);
    gfx_picture_destroy(back);
    unlink(path.c_str());
  }
  gfx_picture *none = nullptr;
  EXPECT_EQ(gfx_picture_load_file("/nonexistent/none.png", &none), gfx_err_io);
  const uint8_t sig[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0};
  EXPECT_EQ(gfx_picture_load_memory(sig, sizeof sig, &none), gfx_err_format);
}

// A JPG made here with libjpeg: the left half red, the right half blue (or grey).
std::vector<uint8_t> make_jpeg(bool grey) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // Has to be set before jpeg_create_compress(), which may already report errors. The standard
  // handler ends the process on a fatal one, so there are no return codes to check.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *mem = nullptr;
  unsigned long size = 0;
  // With mem null libjpeg allocates the buffer itself and enlarges it as needed. The caller owns
  // it and releases it with free(), after the bytes have been copied out.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = 32;
  c.image_height = 16;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so the input format has to be filled in first, and the
  // quality is set after them.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(32 * 3);
  for (int x = 0; x < 32; x++) {
    if (grey) {
      row[x] = 128;
    } else {
      row[3 * x] = x < 16 ? 255 : 0;
      row[3 * x + 2] = x < 16 ? 0 : 255;
    }
  }
  // jpeg_write_scanlines() advances next_scanline, which ends the loop. The same row is written
  // each time, so the picture varies only from left to right.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

TEST(GfxPictureJpeg, ColourGreyAndTruncated) {
  std::vector<uint8_t> jpg = make_jpeg(false);
  gfx_picture *pic = nullptr;
  ASSERT_EQ(gfx_picture_load_memory(jpg.data(), jpg.size(), &pic), gfx_ok);
  EXPECT_EQ(gfx_picture_width(pic), 32);
  EXPECT_EQ(gfx_picture_height(pic), 16);
  EXPECT_EQ(gfx_picture_bpp(pic), 24);
  page p(32, 16);
  gfx_picture_draw(pic, p, 0, 0, 32, 16);
  // JPEG is lossy, so the colours are compared with some tolerance, at points well away from the
  // border between the halves at x 16.
  EXPECT_LE(channel_diff(gfx_get_pixel(p, 4, 8), red), 12);
  EXPECT_LE(channel_diff(gfx_get_pixel(p, 28, 8), blue), 12);
  gfx_picture_destroy(pic);

  std::vector<uint8_t> grey = make_jpeg(true);
  ASSERT_EQ(gfx_picture_load_memory(grey.data(), grey.size(), &pic), gfx_ok);
  gfx_picture_draw(pic, p, 0, 0, 32, 16);
  EXPECT_LE(channel_diff(gfx_get_pixel(p, 10, 10), 0x808080), 3);
  gfx_picture_destroy(pic);

  // libjpeg itself treats data that ends early as a mere warning and fills in the rest, so the
  // loader has to turn that into a failure.
  for (size_t n : {jpg.size() / 2, size_t(20), size_t(3)}) {
    pic = nullptr;
    EXPECT_EQ(gfx_picture_load_memory(jpg.data(), n, &pic), gfx_err_format) << n;
    EXPECT_EQ(pic, nullptr);
  }
}

TEST(GfxPicture, BitsAndOwnContextStayInStep) {
  for (int bpp : {24, 32}) {
    gfx_picture *pic = gfx_picture_create(10, 10, bpp, 0, nullptr);
    ASSERT_NE(pic, nullptr);
    int err = -1;
    gfx_dc *dc = gfx_picture_get_dc(pic, &err);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(gfx_dc_width(dc), 10);
    gfx_brush *b = gfx_brush_create_solid(red);
    const gfx_rect r = {3, 3, 6, 6};
    gfx_fill_rect(dc, &r, b);
    gfx_brush_delete(b);
    gfx_picture_release_dc(pic);

    int step = bpp / 8, pitch = gfx_picture_pitch(pic);
    uint8_t *bits = gfx_picture_bits(pic);
    // Pixel (4, 4) is inside the red square, and offset 2 is its red byte at either depth, as the
    // order is blue, green, red.
    EXPECT_EQ(bits[4 * pitch + 4 * step + 2], 255) << bpp << ": the drawing shows in the bits";
    EXPECT_EQ(bits[4 * pitch + 4 * step + 0], 0) << bpp;
    bits[0] = 0;  // pixel (0, 0) green, written through the bits
    bits[1] = 255;
    bits[2] = 0;

    page p(10, 10);
    gfx_picture_draw(pic, p, 0, 0, 10, 10);
    EXPECT_EQ(gfx_get_pixel(p, 0, 0), green) << bpp << ": written bits show in drawing";
    EXPECT_EQ(gfx_get_pixel(p, 4, 4), red) << bpp;
    EXPECT_EQ(gfx_get_pixel(p, 9, 9), black) << bpp << ": a new picture is black";
    // The context is fetched again after the bits were written, to check that it shows them and
    // not what it held when it was released.
    dc = gfx_picture_get_dc(pic, nullptr);
    EXPECT_EQ(gfx_get_pixel(dc, 0, 0), green) << bpp;
    gfx_picture_release_dc(pic);
    gfx_picture_destroy(pic);
  }
  int err = 0;
  EXPECT_EQ(gfx_picture_create(4, 4, 8, 0, &err), nullptr);
  EXPECT_EQ(err, gfx_err_invalid);
  EXPECT_EQ(gfx_picture_create(4, 4, 24, 1, &err), nullptr) << "alpha needs 32 bits";
  EXPECT_EQ(gfx_picture_create(0, 4, 24, 0, &err), nullptr);
  EXPECT_EQ(gfx_picture_create(40000, 4, 24, 0, &err), nullptr);
}

TEST(GfxPicture, SelectionIntoMemoryContexts) {
  gfx_picture *pic = gfx_picture_create(6, 4, 24, 0, nullptr);
  gfx_dc *a = gfx_dc_create_memory(nullptr);
  gfx_dc *b = gfx_dc_create_memory(nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(gfx_dc_width(a), 1) << "a 1 x 1 page before a picture is selected";
  int err = -1;
  EXPECT_EQ(gfx_select_picture(a, pic, &err), nullptr);
  EXPECT_EQ(err, gfx_ok);
  EXPECT_EQ(gfx_dc_width(a), 6);
  EXPECT_EQ(gfx_dc_height(a), 4);
  // A refusal returns null, just as a first selection does when there was no earlier picture, so
  // only err tells them apart.
  EXPECT_EQ(gfx_select_picture(b, pic, &err), nullptr);
  EXPECT_EQ(err, gfx_err_busy) << "one context at a time";
  EXPECT_EQ(gfx_picture_get_dc(pic, &err), nullptr);
  EXPECT_EQ(err, gfx_err_busy);
  page img(4, 4);
  gfx_select_picture(img, pic, &err);
  EXPECT_EQ(err, gfx_err_device);

  // Destroyed while selected: the context keeps drawing into it until it lets go.
  gfx_picture_destroy(pic);
  gfx_pat_blt(a, 0, 0, 6, 4, gfx_rop_whiteness);
  EXPECT_EQ(gfx_get_pixel(a, 5, 3), white);
  EXPECT_EQ(gfx_select_picture(a, nullptr, &err), nullptr) << "gone: nothing to hand back";
  EXPECT_EQ(gfx_dc_width(a), 1);

  gfx_picture *q = gfx_picture_create(3, 3, 32, 1, nullptr);
  gfx_select_picture(b, q, nullptr);
  EXPECT_EQ(gfx_select_picture(b, nullptr, nullptr), q);
  gfx_select_picture(b, q, nullptr);
  // Destroying a context does not destroy the picture selected into it; q still has to be freed by
  // its owner afterwards.
  gfx_dc_destroy(a);
  gfx_dc_destroy(b);  // lets go of q
  gfx_picture_destroy(q);
}

TEST(GfxPicture, DrawStretchedBlendedOrKeyed) {
  gfx_picture *pic = gfx_picture_create(2, 2, 24, 0, nullptr);
  uint8_t *bits = gfx_picture_bits(pic);
  int pitch = gfx_picture_pitch(pic);
  const gfx_color px[2][2] = {{red, green}, {blue, black}};
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) {
      bits[y * pitch + x * 3] = uint8_t(gfx_blue(px[y][x]));
      bits[y * pitch + x * 3 + 1] = uint8_t(gfx_green(px[y][x]));
      bits[y * pitch + x * 3 + 2] = uint8_t(gfx_red(px[y][x]));
    }
  page p(8, 8);
  // Each source pixel becomes a block of 2 x 2 starting at (2, 2): red covers columns and rows
  // 2..3, and green starts at column 4. The exact colours show that the enlargement does not
  // smooth.
  ASSERT_EQ(gfx_picture_draw(pic, p, 2, 2, 4, 4), gfx_ok);
  EXPECT_EQ(gfx_get_pixel(p, 3, 3), red);
  EXPECT_EQ(gfx_get_pixel(p, 4, 2), green);
  EXPECT_EQ(gfx_get_pixel(p, 5, 5), black);
  EXPECT_EQ(gfx_get_pixel(p, 6, 6), white);

  gfx_picture_set_transparent_color(pic, green);
  page k(4, 4);
  gfx_picture_draw(pic, k, 0, 0, 4, 4);
  // Page column 3 of row 0 comes from source pixel (1, 0), the green one, so the white of the page
  // must remain there.
  EXPECT_EQ(gfx_get_pixel(k, 3, 0), white) << "the key colour is left out";
  EXPECT_EQ(gfx_get_pixel(k, 0, 3), blue);
  gfx_picture_destroy(pic);

  gfx_picture *layer = gfx_picture_create(2, 1, 32, 1, nullptr);
  uint8_t *lb = gfx_picture_bits(layer);
  // The new picture starts with all bytes 0, so setting one alpha byte is enough. Over white the
  // first pixel gives 255 - 128 = 127 in each channel.
  lb[3] = 128;  // pixel 0: black at half; pixel 1 transparent
  page a(2, 1);
  gfx_picture_draw(layer, a, 0, 0, 2, 1);
  EXPECT_LE(channel_diff(gfx_get_pixel(a, 0, 0), 0x7F7F7F), 1);
  EXPECT_EQ(gfx_get_pixel(a, 1, 0), white);
  gfx_picture_destroy(layer);
}

}  // namespace
