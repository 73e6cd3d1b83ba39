// Test support for barcodes: a font text drawn into a PNG file and that file read back with
// two barcode decoders of their own makes (ZXing and ZBar), so that a fault shared by our
// drawing and one decoder's reading does not pass.
#pragma once
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8 1  // texts as UTF-8
#endif
// ZBar before ZXing: a macro of ZXing's headers would stand in ZBar's C++ classes.
#include <zbar.h>
// then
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

// The ZBar symbology that reads a ZXing format; ZBAR_NONE for one ZBar has no reader of
// (PDF417: its decoder finds the symbol but gives no data).
inline zbar::zbar_symbol_type_t zbar_symbology(ZXing::BarcodeFormats formats) {
  using namespace zbar;  // ZBar's C interface lies in its namespace in C++
  using ZXing::BarcodeFormat;
  if (formats == BarcodeFormat::UPCA) return ZBAR_UPCA;
  if (formats == BarcodeFormat::UPCE) return ZBAR_UPCE;
  if (formats == BarcodeFormat::EAN8) return ZBAR_EAN8;
  if (formats == BarcodeFormat::EAN13) return ZBAR_EAN13;
  if (formats == BarcodeFormat::Code39) return ZBAR_CODE39;
  if (formats == BarcodeFormat::Code128) return ZBAR_CODE128;
  if (formats == BarcodeFormat::ITF) return ZBAR_I25;
  return ZBAR_NONE;
}

// The full-ASCII reading of a Code 39 text ("+A" a, "%U" NUL, ...) as the standard's table has
// it; ZBar gives the plain characters only. A pair the table lacks reads "?".
inline std::string code39_full_ascii(const std::string &raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i], n = i + 1 < raw.size() ? raw[i + 1] : 0;
    if ((c != '$' && c != '%' && c != '/' && c != '+') || n < 'A' || n > 'Z') {
      out += c;
      continue;
    }
    ++i;
    if (c == '$') {
      out += static_cast<char>(n - 'A' + 1);
    } else if (c == '+') {
      out += static_cast<char>(n - 'A' + 'a');
    } else if (c == '/') {
      out += n <= 'O' ? static_cast<char>(n - 'A' + '!') : n == 'Z' ? ':' : '?';
    } else {
      static const char pct[] = "\x1b\x1c\x1d\x1e\x1f;<=>?[\\]^_{|}~\x7f";  // %A..%T
      out += n <= 'T' ? pct[n - 'A'] : n == 'U' ? '\0' : n == 'V' ? '@' : n == 'W' ? '`' : '\x7f';
    }
  }
  return out;
}

// Reads the first barcode of the symbology of formats in a PNG file with ZBar, only that
// symbology enabled (UPC-A then reads as 12 digits, not as an EAN-13 with a leading 0).
inline barcode_read zbar_read_png(const std::string &path, ZXing::BarcodeFormats formats,
                                  bool code39_ascii = false) {
  using namespace zbar;
  barcode_read out;
  const zbar_symbol_type_t type = zbar_symbology(formats);
  gfx_picture *pic = nullptr;
  if (type == ZBAR_NONE || gfx_picture_load_file(path.c_str(), &pic) != gfx_ok || !pic) return out;
  const int w = gfx_picture_width(pic), h = gfx_picture_height(pic);
  const int bytes = gfx_picture_bpp(pic) / 8, pitch = gfx_picture_pitch(pic);
  const uint8_t *bits = static_cast<const uint8_t *>(gfx_picture_bits(pic));
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t *p = bits + static_cast<ptrdiff_t>(y) * pitch + x * bytes;
      grey[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
    }
  gfx_picture_destroy(pic);
  zbar_image_scanner_t *scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, type, ZBAR_CFG_ENABLE, 1);
  // ZBar's EAN decoder reads UPC-A as part of EAN-13
  if (type == ZBAR_UPCA) zbar_image_scanner_set_config(scanner, ZBAR_EAN13, ZBAR_CFG_ENABLE, 1);
  // ZBar reads I25 from 6 digits on by default; our data may be shorter
  if (type == ZBAR_I25) zbar_image_scanner_set_config(scanner, type, ZBAR_CFG_MIN_LEN, 2);
  zbar_image_t *image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
  zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  if (zbar_scan_image(scanner, image) > 0) {
    for (const zbar_symbol_t *s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
      if (zbar_symbol_get_type(s) != type) continue;
      const char *d = zbar_symbol_get_data(s);
      out.ok = true;
      out.text.assign(d, zbar_symbol_get_data_length(s));
      if (type == ZBAR_CODE39 && code39_ascii) out.text = code39_full_ascii(out.text);
      out.bytes.assign(out.text.begin(), out.text.end());
      break;
    }
  }
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return out;
}

// Both decoders read the barcode of a PNG file as expect (null: only that each reads one).
// with_zbar false: ZXing only, for the one symbol ZBar has no reader of.
inline ::testing::AssertionResult reads_back(const std::string &path, ZXing::BarcodeFormats formats,
                                             const char *expect, bool code39_ascii = false,
                                             bool with_zbar = true) {
  const barcode_read zx = read_barcode_png(path, formats, code39_ascii);
  if (!zx.ok) return ::testing::AssertionFailure() << "ZXing reads no barcode in " << path;
  if (!with_zbar) {
    if (expect && zx.text != expect)
      return ::testing::AssertionFailure() << "ZXing reads \"" << zx.text << "\"";
    return ::testing::AssertionSuccess();
  }
  const barcode_read zb = zbar_read_png(path, formats, code39_ascii);
  if (!zb.ok) return ::testing::AssertionFailure() << "ZBar reads no barcode in " << path;
  if (expect && zx.text != expect)
    return ::testing::AssertionFailure()
           << "ZXing reads \"" << zx.text << "\", not \"" << expect << "\"";
  if (expect && zb.text != expect)
    return ::testing::AssertionFailure()
           << "ZBar reads \"" << zb.text << "\", not \"" << expect << "\"";
  if (zx.text != zb.text)
    return ::testing::AssertionFailure()
           << "ZXing reads \"" << zx.text << "\", ZBar \"" << zb.text << "\"";
  return ::testing::AssertionSuccess();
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
