// The barcode faces: the module pattern of every character of the system's barcode fonts,
// registered with the drawing layer so that a barcode painted as a run of text prints as bars,
// and a direct drawing of a font text with its quiet zones.
#include <cstring>
#include <string>

#include "input/barcode.h"
#include "input/markup.h"
#include "input/pdf417.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/text.h"

namespace {

// UPC and EAN digit codes: L (odd) on the left; R, its complement, on the right; G, R reversed,
// for even parity.
constexpr const char *code_l[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                    "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr const char *code_r[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                    "1001110", "1010000", "1000100", "1001000", "1110100"};
constexpr const char *code_g[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                    "0111001", "0000101", "0010001", "0001001", "0010111"};

// Code 128 values 0..106 as bar and space widths.
constexpr const char *code128_widths[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Code 39 characters as narrow (N) and wide (W) bars and spaces, bar first.
constexpr char code39_chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%";
constexpr const char *code39_elements[44] = {
    "NNNWWNWNN", "WNNWNNNNW", "NNWWNNNNW", "WNWWNNNNN", "NNNWWNNNW", "WNNWWNNNN", "NNWWWNNNN",
    "NNNWNNWNW", "WNNWNNWNN", "NNWWNNWNN", "WNNNNWNNW", "NNWNNWNNW", "WNWNNWNNN", "NNNNWWNNW",
    "WNNNWWNNN", "NNWNWWNNN", "NNNNNWWNW", "WNNNNWWNN", "NNWNNWWNN", "NNNNWWWNN", "WNNNNNNWW",
    "NNWNNNNWW", "WNWNNNNWN", "NNNNWNNWW", "WNNNWNNWN", "NNWNWNNWN", "NNNNNNWWW", "WNNNNNWWN",
    "NNWNNNWWN", "NNNNWNWWN", "WWNNNNNNW", "NWWNNNNNW", "WWWNNNNNN", "NWNNWNNNW", "WWNNWNNNN",
    "NWWNWNNNN", "NWNNNNWNW", "WWNNNNWNN", "NWWNNNWNN", "NWNNWNWNN", "NWNWNWNNN", "NWNWNNNWN",
    "NWNNNWNWN", "NNNWNWNWN"};

// Interleaved 2 of 5 digits as five narrow and wide elements.
constexpr const char *itf_digits[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                        "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

// POSTNET digits: 1 a tall bar, 0 a short one.
constexpr const char *postnet_digits[10] = {"11000", "00011", "00101", "00110", "01001",
                                            "01010", "01100", "10001", "10010", "10100"};

constexpr int wide = 3;  // modules of a wide element (Code 39, 2 of 5)

// Alternating bars and spaces of the given widths ("212222" or "NWN...") as modules.
std::string modules_of(const char *widths) {
  std::string m;
  for (int i = 0; widths[i]; ++i) {
    int w = widths[i] == 'N' ? 1 : widths[i] == 'W' ? wide : widths[i] - '0';
    m.append(static_cast<size_t>(w), i % 2 == 0 ? '1' : '0');
  }
  return m;
}

// One face: the patterns of its 256 characters, made once.
struct face_table {
  std::string p[256];
  bool has[256] = {};
  void set(int c, std::string s) {
    p[c] = std::move(s);
    has[c] = true;
  }
  const char *get(unsigned char c) const { return has[c] ? p[c].c_str() : nullptr; }
};

// Quiet zones are part of the characters that only ever start or end a symbol.
constexpr int quiet_linear = 10;
std::string quiet() {
  return std::string(quiet_linear, '0');
}

face_table make_upc_ean() {
  face_table t;
  const std::string q9(9, '0'), q11(11, '0'), q7(7, '0');
  for (int d = 0; d < 10; ++d) {
    t.set(d == 0 ? 't' : 32 + d, q9 + "101" + code_l[d]);  // UPC-A number system and guard
    t.set(d + 42, q11 + "101");                            // EAN-13 first digit: the guard
    t.set(d + 52, code_l[d]);
    t.set(d + 62, code_r[d]);
    t.set(d + 72, code_g[d]);
    t.set(d + 82, std::string(code_r[d]) + "101" + q9);  // UPC-A check digit and guard
  }
  t.set('r', "01010");
  t.set('u', "101");
  t.set('v', q9 + "101");
  t.set('w', q9 + "101");
  static const unsigned char upce_check[10] = {'x', 'y', 'z', '{', '|', '}', '~', 161, 162, 163};
  for (unsigned char c : upce_check) t.set(c, "010101" + q7);
  return t;
}

face_table make_code39() {
  face_table t;
  for (int i = 0; code39_chars[i]; ++i)
    t.set(static_cast<unsigned char>(code39_chars[i]), modules_of(code39_elements[i]) + "0");
  return t;
}

face_table make_code128() {
  face_table t;
  for (int v = 0; v <= 106; ++v) {
    int glyph = v == 0 ? 207 : v <= 94 ? v + 32 : v + 100;
    std::string m = modules_of(code128_widths[v]);
    if (v >= 103 && v <= 105) m = quiet() + m;
    if (v == 106) m += quiet();
    t.set(glyph, m);
  }
  return t;
}

face_table make_2of5() {
  face_table t;
  for (int n = 0; n < 100; ++n) {
    const char *bars = itf_digits[n / 10], *spaces = itf_digits[n % 10];
    char w[11];
    for (int i = 0; i < 5; ++i) {
      w[2 * i] = bars[i];
      w[2 * i + 1] = spaces[i];
    }
    w[10] = 0;
    t.set(48 + n, modules_of(w));
  }
  t.set('(', quiet() + "1010");
  t.set(')', "11101" + quiet());
  return t;
}

face_table make_postnet() {
  face_table t;
  for (int d = 0; d < 10; ++d) {
    std::string m;
    for (int i = 0; i < 5; ++i) m += postnet_digits[d][i] == '1' ? "100" : "200";
    t.set('0' + d, m);
  }
  t.set('(', "00100");
  t.set(')', "100");
  return t;
}

face_table make_pdf417() {
  face_table t;
  for (int v = 0; v < 32; ++v) {
    std::string m;
    for (int b = 4; b >= 0; --b) m += (v >> b & 1) ? '1' : '0';
    t.set(static_cast<unsigned char>(pdf417_font_set[v]), m);
  }
  t.set('*', "01");  // a codeword's closing space, the next one's bar
  t.set('+',
        "00"
        "1111111101010100");  // quiet zone and the start pattern
  t.set('-',
        "11111101000101001"
        "00");  // the stop pattern after its first bar
  return t;
}

const face_table &table(int kind) {
  static const face_table upc = make_upc_ean(), c39 = make_code39(), c128 = make_code128(),
                          itf = make_2of5(), post = make_postnet(), pdf = make_pdf417(), none;
  switch (kind) {
    case bc_kind_upc_ean:
      return upc;
    case bc_kind_code39:
      return c39;
    case bc_kind_code128:
      return c128;
    case bc_kind_2of5:
      return itf;
    case bc_kind_postnet:
      return post;
    case bc_kind_pdf417:
      return pdf;
    default:
      return none;
  }
}

const char *upc_pattern(uint8_t c) {
  return table(bc_kind_upc_ean).get(c);
}
const char *c39_pattern(uint8_t c) {
  return table(bc_kind_code39).get(c);
}
const char *c128_pattern(uint8_t c) {
  return table(bc_kind_code128).get(c);
}
const char *itf_pattern(uint8_t c) {
  return table(bc_kind_2of5).get(c);
}
const char *postnet_pattern(uint8_t c) {
  return table(bc_kind_postnet).get(c);
}
const char *pdf_pattern(uint8_t c) {
  return table(bc_kind_pdf417).get(c);
}

// Faces and their cell height in modules: linear symbols a little over 1/4 of their length
// high at usual sizes; PDF417 rows 3 (or 2) modules high.
const gfx_bar_face faces[] = {
    {bc_face_upc_ean, upc_pattern, 24},    {bc_face_code39, c39_pattern, 24},
    {bc_face_code128, c128_pattern, 24},   {bc_face_2of5, itf_pattern, 24},
    {bc_face_postnet, postnet_pattern, 8}, {bc_face_pdf417, pdf_pattern, 3},
    {bc_face_pdf417_x2, pdf_pattern, 2},
};

void encode_hook(const char *data, char *out, int size, int variant, int kind) {
  encode_barcode(data, out, size, variant, kind);
}

// Loading the library makes the barcode fonts available.
[[maybe_unused]] const bool installed = (barcode_install(), true);

}  // namespace

extern "C" {

const char *barcode_face(int kind, int variant) {
  switch (kind) {
    case bc_kind_upc_ean:
      return bc_face_upc_ean;
    case bc_kind_code39:
      return bc_face_code39;
    case bc_kind_code128:
      return bc_face_code128;
    case bc_kind_2of5:
      return bc_face_2of5;
    case bc_kind_postnet:
      return bc_face_postnet;
    case bc_kind_pdf417:
      return variant == 2 ? bc_face_pdf417_x2 : bc_face_pdf417;
    default:
      return nullptr;
  }
}

const char *barcode_glyph_modules(int kind, unsigned char glyph) {
  return table(kind).get(glyph);
}

int barcode_draw(gfx_dc *dc, int kind, const char *glyphs, int x, int y, int module, int height,
                 int quiet_modules) {
  if (!dc || !glyphs || !*glyphs || module <= 0 || height <= 0) return 0;
  const face_table &t = table(kind);
  // The rows (one for a linear symbol) as module strings.
  std::string rows[91];
  int count = 0;
  size_t widest = 0;
  for (const char *p = glyphs; *p && count < 91;) {
    const char *e = strstr(p, "\r\n");
    size_t len = e ? static_cast<size_t>(e - p) : strlen(p);
    std::string &r = rows[count];
    for (size_t i = 0; i < len; ++i)
      if (const char *m = t.get(static_cast<unsigned char>(p[i]))) r += m;
    if (!r.empty()) widest = std::max(widest, r.size()), ++count;
    p += len + (e ? 2 : 0);
  }
  if (!count) return 0;
  int q = quiet_modules * module;
  int w = static_cast<int>(widest) * module + 2 * q, h = count * height + 2 * q;
  gfx_fill_rect_alpha(dc, x, y, w, h, 0xFFFFFFFF);
  for (int r = 0; r < count; ++r) {
    const std::string &m = rows[r];
    for (size_t i = 0; i < m.size();) {
      if (m[i] == '0') {
        ++i;
        continue;
      }
      char kindc = m[i];
      size_t j = i;
      while (j < m.size() && m[j] == kindc) ++j;
      int bx = x + q + static_cast<int>(i) * module, bw = static_cast<int>(j - i) * module;
      int by = y + q + r * height, bh = height;
      if (kindc == '2') {
        int sh = std::max(1, height * 2 / 5);
        by += bh - sh;
        bh = sh;
      }
      gfx_fill_rect_alpha(dc, bx, by, bw, bh, 0xFF000000);
      i = j;
    }
  }
  return w;
}

void barcode_install() {
  for (const gfx_bar_face &f : faces) gfx_register_bar_face(&f);
  markup_hooks h = {};
  h.encode_barcode = encode_hook;
  markup_set_hooks(&h);
}

}  // extern "C"
