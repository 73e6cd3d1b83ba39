// Windows-1252 to UTF-8 and back, for what leaves the system through the window system.
#include "platform/ui/codepage.h"

#include <string>

#include "platform/ui/internal.h"

namespace {

// Code points of 0x80 .. 0x9F; the five bytes Windows-1252 leaves undefined keep their value.
const uint16_t high_table[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a code point, or -1 when Windows-1252 has none.
int byte_of(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; i++)
    if (high_table[i] == cp) return 0x80 + i;
  return -1;
}

// Appends the UTF-8 form of cp.
void put_utf8(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one character at in[i]; advances i. Returns -1 for a malformed sequence (i then
// moves one byte on).
int64_t next_code_point(const unsigned char *in, size_t length, size_t &i) {
  unsigned char b = in[i];
  int n;
  uint32_t cp;
  if (b < 0x80) {
    i++;
    return b;
  } else if (b >= 0xC2 && b <= 0xDF) {
    n = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 2;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 3;
    cp = b & 0x07;
  } else {
    i++;
    return -1;
  }
  if (length - i <= static_cast<size_t>(n)) {  // cut off before its end
    i++;
    return -1;
  }
  for (int k = 1; k <= n; k++) {
    unsigned char c = in[i + k];
    if ((c & 0xC0) != 0x80) {
      i++;
      return -1;
    }
    cp = cp << 6 | (c & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no characters.
  if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    i++;
    return -1;
  }
  i += n + 1;
  return cp;
}

size_t copy_out(const std::string &s, char *out, size_t size, bool utf8) {
  if (out && size > 0) {
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    // Never leave half a UTF-8 character at the end.
    if (utf8 && n < s.size())
      while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
    s.copy(out, n);
    out[n] = 0;
  }
  return s.size();
}

}  // namespace

namespace ui_impl {

std::string to_utf8(const std::string &in) {
  std::string out;
  out.reserve(in.size() + in.size() / 4);
  for (unsigned char b : in) put_utf8(out, ui_cp1252_code_point(b));
  return out;
}

std::string to_cp1252(const std::string &in) {
  std::string out;
  out.reserve(in.size());
  auto *p = reinterpret_cast<const unsigned char *>(in.data());
  size_t i = 0;
  while (i < in.size()) {
    int64_t cp = next_code_point(p, in.size(), i);
    int b = cp < 0 ? -1 : byte_of(static_cast<uint32_t>(cp));
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

}  // namespace ui_impl

extern "C" {

uint32_t ui_cp1252_code_point(uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? high_table[byte - 0x80] : byte;
}

size_t ui_cp1252_to_utf8(const char *in, size_t length, char *out, size_t size) {
  if (!in) length = 0;
  return copy_out(ui_impl::to_utf8(std::string(in ? in : "", length)), out, size, true);
}

size_t ui_utf8_to_cp1252(const char *in, size_t length, char *out, size_t size) {
  if (!in) length = 0;
  return copy_out(ui_impl::to_cp1252(std::string(in ? in : "", length)), out, size, false);
}

}  // extern "C"
