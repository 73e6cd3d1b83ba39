// Test support for barcodes: a font text drawn into a PNG file and that file read back with a
// real barcode decoder.
#pragma once
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8 1  // texts as UTF-8
#endif
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "input/barcode.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/picture.h"

struct barcode_read {
  bool ok = false;
  std::string text;            // the decoded content as text
  std::vector<uint8_t> bytes;  // and as bytes
};

// Reads the first barcode of formats in a PNG file.
inline barcode_read read_barcode_png(const std::string &path, ZXing::BarcodeFormats formats,
                                     bool code39_ascii = false) {
  barcode_read out;
  gfx_picture *pic = nullptr;
  if (gfx_picture_load_file(path.c_str(), &pic) != gfx_ok || !pic) return out;
  ZXing::ImageFormat f =
      gfx_picture_bpp(pic) == 32 ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::BGR;
  ZXing::ImageView view(gfx_picture_bits(pic), gfx_picture_width(pic), gfx_picture_height(pic), f,
                        gfx_picture_pitch(pic));
  ZXing::DecodeHints hints;
  hints.setFormats(formats);
  hints.setTryHarder(true);
  hints.setTryCode39ExtendedMode(code39_ascii);
  ZXing::Result r = ZXing::ReadBarcode(view, hints);
  if (r.isValid()) {
    out.ok = true;
    out.text = r.text();
    out.bytes.assign(r.bytes().begin(), r.bytes().end());
  }
  gfx_picture_destroy(pic);
  return out;
}

// Draws a font text of kind on a white page just big enough, written to a PNG file in the
// test's temporary folder; returns its path ("" when nothing was drawn).
inline std::string barcode_png(int kind, const std::string &glyphs, const std::string &name,
                               int module = 3, int height = 90) {
  // the page: the widest row and all rows, quiet zones and a margin
  int widest = 0, rows = 0, row = 0;
  for (size_t i = 0; i <= glyphs.size(); ++i) {
    if (i == glyphs.size() || glyphs[i] == '\r') {
      widest = std::max(widest, row);
      rows += row > 0;
      row = 0;
      if (i < glyphs.size()) ++i;  // its '\n'
    } else if (const char *m = barcode_glyph_modules(kind, static_cast<unsigned char>(glyphs[i]))) {
      row += static_cast<int>(strlen(m));
    }
  }
  int err = 0;
  gfx_dc *dc = gfx_dc_create_image((widest + 20) * module + 40, rows * height + 20 * module + 40,
                                   gfx_image_rgb24, &err);
  if (!dc) return "";
  int w = barcode_draw(dc, kind, glyphs.c_str(), 20, 20, module, height, 10);
  std::string path = ::testing::TempDir() + "barcode_" + name + ".png";
  if (w <= 0 || gfx_dc_write_png(dc, path.c_str()) != gfx_ok) path.clear();
  gfx_dc_destroy(dc);
  return path;
}

// The font text encode_barcode gives for data.
inline std::string barcode_text(const std::string &data, int variant, int kind) {
  std::vector<char> out(barcode_out_max, 0);
  encode_barcode(data.c_str(), out.data(), static_cast<int>(out.size()), variant, kind);
  return out.data();
}
