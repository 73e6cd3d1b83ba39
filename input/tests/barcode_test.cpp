// Barcode fonts and the linear symbologies: the font texts of known data, every symbology
// printed and read back by two decoders (ZXing and ZBar), refusals of data a symbology cannot
// carry, the barcode faces drawn through ordinary text output, and the font table from the
// settings.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "input/barcode.h"
#include "input/markup.h"
#include "input/tests/barcode_reader.h"
#include "input/tests/markup_env.h"
#include "input_block.h"
#include "platform/gfx/text.h"
#include "rt/error.h"
#include "rt/userprefs.h"
#include "testsupport/pws_env.h"

namespace {

using ZXing::BarcodeFormat;

TEST(barcode_encode, KnownDataGivesTheFontText) {
  struct Case {
    const char *data;
    int variant, kind;
    const char *text;
  };
  const Case cases[] = {
      // the check digit 2 is computed and drawn as "T"
      {"03600029145", bc_upc_a, bc_kind_upc_ean, "t7:444r@G?BCT"},
      // the same number given with its check digit
      {"036000291452", bc_upc_a, bc_kind_upc_ean, "t7:444r@G?BCT"},
      // 0 42100 00526: manufacturer X00 with product 00xxx; check 4, parity "eoeeoo"
      {"04210000526", bc_upc_e, bc_kind_upc_ean, "vL6MJ:5|"},
      {"5512345", bc_ean8, bc_kind_upc_ean, "u9956rABCEu"},
      // first digit 5: parity LGGLLG
      {"590123412345", bc_ean13, bc_kind_upc_ean, "/=HI67Lr?@ABCEu"},
      // full ASCII pairs for the small letters
      {"a-b", 136, bc_kind_code39, "*+A-+B*"},
      {"AB 1.", 136, bc_kind_code39, "*AB 1.*"},
      // odd digit count: Start B, "1" in set B, Code C, 23, 45, check 53, Stop
      {"12345", 136, bc_kind_code128,
       "\xCC"
       "1\xC7"
       "7MU\xCE"},
      // even digit count: Start C and pairs; value 0 as glyph 207
      {"0012", 136, bc_kind_code128, "\xCD\xCF,:\xCE"},
  };
  msg_log_clear();
  for (const Case &c : cases) EXPECT_EQ(barcode_text(c.data, c.variant, c.kind), c.text) << c.data;
}

TEST(barcode_encode, Code128SwitchesToSetCForRunsOfFourDigits) {
  // "AB" in B, Code C 12 34, Code B, "5" (odd leftover) and "X" in B.
  std::string t = barcode_text("AB12345X", 136, bc_kind_code128);
  ASSERT_FALSE(t.empty());
  const std::string values = std::string("\xCC") + "AB" + "\xC7" + ",B" + "\xC8" + "5X";
  ASSERT_EQ(t.size(), values.size() + 2) << "then the check value and Stop";
  EXPECT_EQ(t.substr(0, values.size()), values);
  EXPECT_EQ(static_cast<unsigned char>(t.back()), 206) << "Stop";
}

// Every symbology printed from its font text and read back.
TEST(barcode_print, EverySymbologyReadsBackAsItsData) {
  struct Case {
    const char *name, *data;
    int variant, kind;
    BarcodeFormat format;
    const char *read;
    bool zbar = true;  // ZBar reads it too
  };
  const Case cases[] = {
      {"upca", "03600029145", bc_upc_a, bc_kind_upc_ean, BarcodeFormat::UPCA, "036000291452"},
      {"upce", "04210000526", bc_upc_e, bc_kind_upc_ean, BarcodeFormat::UPCE, "04252614"},
      // ZBar (0.23) decodes UPC-E of number system 0 only
      {"upce_ns1", "14210000526", bc_upc_e, bc_kind_upc_ean, BarcodeFormat::UPCE, nullptr, false},
      {"ean8", "5512345", bc_ean8, bc_kind_upc_ean, BarcodeFormat::EAN8, "55123457"},
      {"ean13", "590123412345", bc_ean13, bc_kind_upc_ean, BarcodeFormat::EAN13, "5901234123457"},
      {"code39", "CODE-39 TEST.", 136, bc_kind_code39, BarcodeFormat::Code39, "CODE-39 TEST."},
      {"code128", "12345", 136, bc_kind_code128, BarcodeFormat::Code128, "12345"},
      {"code128_mixed", "Item AB-1234567 x", 136, bc_kind_code128, BarcodeFormat::Code128,
       "Item AB-1234567 x"},
      {"itf", "12345670", 8, bc_kind_2of5, BarcodeFormat::ITF, "12345670"},
      {"itf_odd", "1234567", 8, bc_kind_2of5, BarcodeFormat::ITF, "01234567"},
  };
  for (const Case &c : cases) {
    std::string text = barcode_text(c.data, c.variant, c.kind);
    ASSERT_FALSE(text.empty()) << c.name;
    std::string png = barcode_png(c.kind, text, c.name);
    ASSERT_FALSE(png.empty()) << c.name;
    EXPECT_TRUE(reads_back(png, c.format, c.read, false, c.zbar)) << c.name;
  }
}

TEST(barcode_print, Code39FullAsciiReadsBackWithSmallLetters) {
  std::string png =
      barcode_png(bc_kind_code39, barcode_text("Lot a-7/b", 136, bc_kind_code39), "code39_ascii");
  EXPECT_TRUE(reads_back(png, BarcodeFormat::Code39, "Lot a-7/b", true));
}

// ZXing has no POSTNET reader: the bars are checked against the symbology's table (tall T,
// short S; 7-4-2-1-0 weights with two tall bars a digit).
TEST(barcode_print, PostnetBarsFollowTheTable) {
  std::string text = barcode_text("12345", 0, bc_kind_postnet);
  ASSERT_EQ(text, "(123455)") << "check digit 5 brings the total to 20";
  std::string bars;
  for (unsigned char c : text) {
    const char *m = barcode_glyph_modules(bc_kind_postnet, c);
    ASSERT_NE(m, nullptr);
    for (; *m; ++m)
      if (*m != '0') bars += *m == '1' ? 'T' : 'S';
  }
  EXPECT_EQ(bars,
            "T"
            "SSSTT"
            "SSTST"
            "SSTTS"
            "STSST"
            "STSTS"
            "STSTS"
            "T");
  EXPECT_EQ(barcode_text("12345-6789", 0, bc_kind_postnet), "(1234567895)");
  // and the drawing has short bars lower than the tall ones
  int err = 0;
  gfx_dc *dc = gfx_dc_create_image(400, 100, gfx_image_rgb24, &err);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(barcode_draw(dc, bc_kind_postnet, text.c_str(), 0, 0, 2, 40, 5), 0);
  int stride = 0;
  const uint8_t *px = gfx_dc_pixels(dc, &stride);
  auto dark = [&](int x, int y) { return px[y * stride + x * 4] < 128; };
  EXPECT_TRUE(dark(14, 12) && dark(14, 48)) << "frame bar: tall";
  EXPECT_TRUE(!dark(20, 12) && dark(20, 48)) << "first bar of 1: short";
  gfx_dc_destroy(dc);
}

TEST(barcode_encode, DataASymbologyCannotCarryIsRefusedWithAMessage) {
  struct Case {
    const char *data;
    int variant, kind;
    const char *message;
  };
  const Case cases[] = {
      {"0360002914", bc_upc_a, bc_kind_upc_ean, "UPC-A code must be 11 digits"},
      {"0360002914567", bc_upc_a, bc_kind_upc_ean, "UPC-A code must be 11 digits"},
      {"036000291A5", bc_upc_a, bc_kind_upc_ean, "UPC-A code must be 11 digits"},
      {"036000291453", bc_upc_a, bc_kind_upc_ean, "UPC-A code has a wrong check digit"},
      {"12345", bc_ean13, bc_kind_upc_ean, "EAN-13 code must be 12 digits"},
      {"55-2345", bc_ean8, bc_kind_upc_ean, "EAN-8 code must be 7 digits"},
      {"01234567890", bc_upc_e, bc_kind_upc_ean, "too long to print as UPC-E"},
      {"24210000526", bc_upc_e, bc_kind_upc_ean, "number system 0 or 1"},
      {"12A4", 8, bc_kind_2of5, "2 of 5 code must be digits only"},
      {"1234", 0, bc_kind_postnet, "POSTNET code must be 5, 9 or 11 digits"},
      // Characters a set cannot carry: the code a scanner read would not be the field's.
      {"A\tB", 136, bc_kind_code128,
       "Code 128 code cannot carry the character code 9 (position 2)"},
      {"AB\x80", 136, bc_kind_code128,
       "Code 128 code cannot carry the character code 128 (position 3)"},
      {"\x7f", 136, bc_kind_code128, "Code 128 code cannot carry the character code 127"},
      {"A\tB", 136, bc_kind_code39, "Code 39 code cannot carry the character code 9 (position 2)"},
      {"AB`", 136, bc_kind_code39, "Code 39 code cannot carry the character \"`\" (position 3)"},
      {"\x7f", 136, bc_kind_code39, "Code 39 code cannot carry the character code 127"},
      {"caf\xc3\xa9", 136, bc_kind_code39,
       "Code 39 code cannot carry the character code 195 (position 4)"},
  };
  for (const Case &c : cases) {
    msg_log_clear();
    EXPECT_EQ(barcode_text(c.data, c.variant, c.kind), "") << c.data;
    EXPECT_GE(msg_log_find(c.message), 0) << c.data;
  }
  // A blank field prints no barcode and is no error.
  msg_log_clear();
  EXPECT_EQ(barcode_text("   ", bc_upc_a, bc_kind_upc_ean), "");
  EXPECT_EQ(barcode_text("", 136, bc_kind_code128), "");
  EXPECT_EQ(msg_log_count(), 0);
}

TEST(barcode_encode, DataThatWouldBeCutIsRefusedWithAMessage) {
  // A text that does not fit the output is not cut into a wrong barcode.
  msg_log_clear();
  std::vector<char> small(6, 'x');
  encode_barcode("03600029145", small.data(), static_cast<int>(small.size()), bc_upc_a,
                 bc_kind_upc_ean);
  EXPECT_EQ(small[0], 0);
  EXPECT_GE(msg_log_find("Barcode too long for its output"), 0);
  // Nor is data past the longest the encoder reads cut to its first characters.
  for (int kind : {bc_kind_code39, bc_kind_code128, bc_kind_2of5}) {
    msg_log_clear();
    EXPECT_EQ(barcode_text(std::string(barcode_data_max + 1, '7'), 136, kind), "") << kind;
    EXPECT_GE(msg_log_find("Barcode data is longer than 1999 characters"), 0) << kind;
  }
  msg_log_clear();
  EXPECT_FALSE(barcode_text(std::string(barcode_data_max, '7'), 136, bc_kind_code128).empty())
      << "the longest data is still printed";
  EXPECT_EQ(msg_log_count(), 0);
}

// The faces draw through ordinary text output, as the markup renderer paints a barcode run.
TEST(barcode_print, BarcodeFontTextOutputReadsBack) {
  barcode_install();
  struct Case {
    const char *face, *data;
    int variant, kind;
    BarcodeFormat format;
    const char *read;
  };
  const Case cases[] = {
      {bc_face_code128, "VANTA-42", 136, bc_kind_code128, BarcodeFormat::Code128, "VANTA-42"},
      {bc_face_upc_ean, "03600029145", bc_upc_a, bc_kind_upc_ean, BarcodeFormat::UPCA,
       "036000291452"},
  };
  for (const Case &c : cases) {
    int err = 0;
    gfx_dc *dc = gfx_dc_create_image(900, 200, gfx_image_rgb24, &err);
    ASSERT_NE(dc, nullptr);
    gfx_logfont lf = {};
    lf.height = -72;
    strcpy(lf.face, c.face);
    gfx_font *f = gfx_font_create(&lf);
    ASSERT_NE(f, nullptr);
    gfx_select_font(dc, f);
    char face[40];
    gfx_get_text_face(dc, face, sizeof face);
    EXPECT_STREQ(face, c.face);
    std::string text = barcode_text(c.data, c.variant, c.kind);
    gfx_size ext = {};
    gfx_get_text_extent(dc, text.c_str(), -1, &ext);
    EXPECT_GT(ext.cx, 60);
    gfx_text_out(dc, 40, 40, text.c_str(), -1);
    // The process id keeps two test runs at once (two builds) off each other's pictures.
    std::string path = ::testing::TempDir() + "barcode_font_" + std::to_string(getpid()) + "_" +
                       std::to_string(c.kind) + ".png";
    ASSERT_EQ(gfx_dc_write_png(dc, path.c_str()), gfx_ok);
    gfx_select_font(dc, gfx_stock_font(gfx_stock_system_font));
    gfx_dc_destroy(dc);
    gfx_font_delete(f);
    EXPECT_TRUE(reads_back(path, c.format, c.read)) << c.face;
  }
}

using barcode_fonts = settings_env;

std::string field(const char *p, size_t n) {
  return std::string(p, strnlen(p, n));
}

TEST_F(barcode_fonts, SettingsFillTheTable) {
  ASSERT_EQ(up_store_set(nullptr, "UPC-A", "Barcode UPC-EAN,36"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "CODE39", "Barcode 39"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "CODE128", "Barcode 128 , 30"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "POSTNET", "A face name much longer than the table holds,1234"),
            up_ok);
  PWS *w = pws_preamble();
  set_barcode_fonts();
  auto *d = static_cast<input_data *>(w->lib_data[lib_slot::input]);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(field(d->barcodes[7].font, sizeof d->barcodes[7].font), "Barcode 128");
  EXPECT_EQ(field(d->barcodes[7].size, sizeof d->barcodes[7].size), "30");
  strcpy(d->barcodes[3].font, "Kept");  // EAN-13 is not set: its entry stays
  set_barcode_fonts();
  const barcode_font &upc = d->barcodes[0], &c39 = d->barcodes[4], &post = d->barcodes[6];
  EXPECT_EQ(field(upc.font, sizeof upc.font), "Barcode UPC-EAN");
  EXPECT_EQ(field(upc.size, sizeof upc.size), "36");
  EXPECT_EQ(field(c39.font, sizeof c39.font), "Barcode 39");
  EXPECT_EQ(field(c39.size, sizeof c39.size), "24");
  EXPECT_EQ(field(post.font, sizeof post.font), "A face name much longer than")
      << "cut at 29, the blank at the cut dropped";
  EXPECT_EQ(field(post.size, sizeof post.size), "123");
  EXPECT_EQ(field(d->barcodes[3].font, sizeof d->barcodes[3].font), "Kept");
  EXPECT_EQ(field(d->barcodes[1].font, sizeof d->barcodes[1].font), "");
}

}  // namespace

namespace {

// A barcode in markup, painted by the renderer in its configured face, is a real barcode.
class barcode_markup : public markup_env {
 protected:
  void clear() { gfx_pat_blt(page, 0, 0, 480, 160, gfx_rop_whiteness); }
};

TEST_F(barcode_markup, MarkupBarcodesPrintReadably) {
  barcode_install();
  input_data *data = markup_input_data(w, 1);
  ASSERT_NE(data, nullptr);
  strcpy(data->barcodes[mk_bc_upca].font, bc_face_upc_ean);
  strcpy(data->barcodes[mk_bc_upca].size, "48");
  strcpy(data->barcodes[mk_bc_code128].font, bc_face_code128);
  strcpy(data->barcodes[mk_bc_code128].size, "36");
  struct Case {
    const char *text;
    BarcodeFormat format;
    const char *read;
  };
  const Case cases[] = {
      {"{{BC=UPC-A}}03600029145", BarcodeFormat::UPCA, "036000291452"},
      {"{{BC=CODE128}}PO-20931", BarcodeFormat::Code128, "PO-20931"},
  };
  for (const Case &c : cases) {
    clear();
    paint(c.text, 20, 20, 440, 100, f_arial, 16);
    std::string path = ::testing::TempDir() + "barcode_markup_" + std::to_string(getpid()) + ".png";
    ASSERT_EQ(gfx_dc_write_png(page, path.c_str()), gfx_ok);
    EXPECT_TRUE(reads_back(path, c.format, c.read)) << c.text;
  }
  // Data the symbology cannot carry: one message for one barcode and nothing drawn.
  const struct {
    const char *text, *message;
  } refused[] = {
      {"{{BC=UPC-A}}0360002914", "UPC-A code must be 11 digits"},
      {"{{BC=CODE128}}PO-20931\x01", "Code 128 code cannot carry the character code 1"},
      {nullptr, "Barcode data is longer than 1999 characters"},
  };
  const std::string too_long = "{{BC=CODE128}}" + std::string(2500, '7');
  for (const auto &c : refused) {
    msg_log_clear();
    clear();
    paint(c.text ? c.text : too_long.c_str(), 20, 20, 440, 100, f_arial, 16);
    EXPECT_GE(msg_log_find(c.message), 0) << c.message;
    EXPECT_EQ(msg_log_count(), 1) << c.message;
    EXPECT_GE(ink({0, 0, 480, 160}).left, ink({0, 0, 480, 160}).right) << c.message;
  }
}

}  // namespace
