// The linear symbologies: UPC-A, UPC-E, EAN-8, EAN-13, Code 39, Code 128, interleaved 2 of 5
// and POSTNET, each turned into the characters of its barcode font. Data that the symbology
// cannot carry is refused with a message rather than printed as another code: a scanner must
// read what the field holds or nothing.
#include <cstring>
#include <string>
#include <vector>

#include "input/barcode.h"
#include "input/pdf417.h"
#include "rt/error.h"

namespace {

// The data as the symbology reads it: at most barcode_data_max characters; a numeric
// symbology's blanks around the digits are not part of the number.
std::string data_text(const char *data, bool trim) {
  std::string s(data, strnlen(data, barcode_data_max));
  if (trim) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  }
  return s;
}

bool all_digits(const std::string &s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

// A UPC or EAN number of length digits, optionally followed by its check digit. Returns the
// check digit, or -1 after telling the user why it cannot be printed.
int numeric_data(const std::string &s, size_t length, const char *name) {
  if (!all_digits(s) || (s.size() != length && s.size() != length + 1)) {
    std::string m = std::string(name) + " code must be " + std::to_string(length) +
                    " digits to print as a barcode";
    msg_show(msg_refusal, m.c_str());
    return -1;
  }
  int check = barcode_check_digit(s.c_str(), static_cast<int>(length));
  if (s.size() == length + 1 && s[length] - '0' != check) {
    msg_show(msg_refusal, (std::string(name) + " code has a wrong check digit").c_str());
    return -1;
  }
  return check;
}

std::string upc_a(const std::string &d, int check) {
  std::string o;
  int ns = d[0] - '0';
  o += ns == 0 ? 't' : static_cast<char>(32 + ns);
  for (int i = 1; i <= 5; ++i) o += static_cast<char>(d[i] - '0' + 52);
  o += 'r';
  for (int i = 6; i <= 10; ++i) o += static_cast<char>(d[i] - '0' + 62);
  o += static_cast<char>(check + 82);
  return o;
}

// The six digits of a UPC-A number under zero suppression; empty when none of the rules fits.
std::string upc_e_digits(const std::string &d) {
  const char *m = d.c_str() + 1, *p = d.c_str() + 6;  // manufacturer m[0..4], product p[0..4]
  auto zeros = [](const char *s, int n) {
    for (int i = 0; i < n; ++i)
      if (s[i] != '0') return false;
    return true;
  };
  if (m[2] <= '2' && zeros(m + 3, 2) && zeros(p, 2))
    return std::string{m[0], m[1], p[2], p[3], p[4], m[2]};
  if (zeros(m + 3, 2) && zeros(p, 3)) return std::string{m[0], m[1], m[2], p[3], p[4], '3'};
  if (m[4] == '0' && zeros(p, 4)) return std::string{m[0], m[1], m[2], m[3], p[4], '4'};
  if (m[4] != '0' && zeros(p, 4) && p[4] >= '5')
    return std::string{m[0], m[1], m[2], m[3], m[4], p[4]};
  return {};
}

std::string upc_e(const std::string &d, int check) {
  static const char *const parity[10] = {"eeeooo", "eeoeoo", "eeooeo", "eeoooe", "eoeeoo",
                                         "eooeeo", "eoooee", "eoeoeo", "eoeooe", "eooeoe"};
  int ns = d[0] - '0';
  if (ns > 1) {
    msg_show(msg_refusal, "UPC-A code must have number system 0 or 1 to print as UPC-E");
    return {};
  }
  std::string six = upc_e_digits(d);
  if (six.empty()) {
    msg_show(msg_refusal, "UPC-A code (product part) too long to print as UPC-E");
    return {};
  }
  std::string o(1, ns == 0 ? 'v' : 'w');
  for (int i = 0; i < 6; ++i) {
    bool even = (parity[check][i] == 'e') != (ns == 1);  // number system 1 swaps the parities
    o += static_cast<char>(six[i] - '0' + (even ? 72 : 52));
  }
  static const unsigned char check_glyph[10] = {'x', 'y', 'z', '{', '|', '}', '~', 161, 162, 163};
  o += static_cast<char>(check_glyph[check]);
  return o;
}

std::string ean8(const std::string &d, int check) {
  std::string o = "u";
  for (int i = 0; i < 4; ++i) o += static_cast<char>(d[i] - '0' + 52);
  o += 'r';
  for (int i = 4; i < 7; ++i) o += static_cast<char>(d[i] - '0' + 62);
  o += static_cast<char>(check + 62);
  o += 'u';
  return o;
}

std::string ean13(const std::string &d, int check) {
  static const char *const parity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                         "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
  int first = d[0] - '0';
  std::string o(1, static_cast<char>(first + 42));
  for (int i = 1; i <= 6; ++i)
    o += static_cast<char>(d[i] - '0' + (parity[first][i - 1] == 'G' ? 72 : 52));
  o += 'r';
  for (int i = 7; i <= 11; ++i) o += static_cast<char>(d[i] - '0' + 62);
  o += static_cast<char>(check + 62);
  o += 'u';
  return o;
}

std::string upc_ean(const std::string &s, int variant) {
  if (variant & bc_upc_a) {
    int c = numeric_data(s, 11, "UPC-A");
    return c < 0 ? std::string() : upc_a(s, c);
  }
  if (variant & bc_upc_e) {
    int c = numeric_data(s, 11, "UPC-E");
    return c < 0 ? std::string() : upc_e(s, c);
  }
  if (variant & bc_ean8) {
    int c = numeric_data(s, 7, "EAN-8");
    return c < 0 ? std::string() : ean8(s, c);
  }
  if (variant & bc_ean13) {
    int c = numeric_data(s, 12, "EAN-13");
    return c < 0 ? std::string() : ean13(s, c);
  }
  return {};
}

// A character a symbology cannot carry: the message names it and where it stands.
void refuse_character(const char *name, const std::string &s, size_t at) {
  const unsigned char c = static_cast<unsigned char>(s[at]);
  std::string what = c >= 33 && c <= 126 ? std::string("\"") + static_cast<char>(c) + "\""
                                         : "code " + std::to_string(c);
  msg_show(msg_refusal, (std::string(name) + " code cannot carry the character " + what +
                         " (position " + std::to_string(at + 1) + ") to print as a barcode")
                            .c_str());
}

// Code 39 in its full-ASCII form: the characters Code 39 has stand as they are, the others as
// the standard's pairs. Control characters, the grave accent, DEL and bytes above 127 have no
// pair here: data holding one is refused.
std::string code39(const std::string &s) {
  static const char *const punct[] = {
      " ",  "/A", "/B", "/C", "/D", "/E", "/F", "/G",
      "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O",  // 32..47
  };
  std::string o = "*";
  for (size_t at = 0; at < s.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(s[at]);
    if (c >= '0' && c <= '9')
      o += static_cast<char>(c);
    else if (c >= 'A' && c <= 'Z')
      o += static_cast<char>(c);
    else if (c >= 'a' && c <= 'z')
      o += std::string{'+', static_cast<char>(c - 32)};
    else if (c >= 32 && c <= 47)
      o += punct[c - 32];
    else if (c == ':')
      o += "/Z";
    else if (c >= ';' && c <= '?')
      o += std::string{'%', static_cast<char>('F' + c - ';')};
    else if (c == '@')
      o += "%V";
    else if (c >= '[' && c <= '_')
      o += std::string{'%', static_cast<char>('K' + c - '[')};
    else if (c >= '{' && c <= '~')
      o += std::string{'%', static_cast<char>('P' + c - '{')};
    else {
      refuse_character("Code 39", s, at);
      return {};
    }
  }
  o += '*';
  return o;
}

// Code 128 in sets B and C. Data with a character set B cannot carry (controls, bytes above
// 126) is refused: its set-B value would be another character or no value at all.
std::string code128(const std::string &s) {
  for (size_t at = 0; at < s.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(s[at]);
    if (c < 32 || c > 126) {
      refuse_character("Code 128", s, at);
      return {};
    }
  }
  auto digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  auto run_at = [&](size_t i) {
    size_t n = 0;
    while (digit(i + n)) ++n;
    return n;
  };
  auto pair = [&](size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); };
  std::vector<int> v;
  size_t i = 0;
  if (all_digits(s)) {
    if (s.size() % 2 == 0) {
      v.push_back(105);
    } else {
      v.push_back(104);
      v.push_back(s[0] - 32);
      v.push_back(99);
      i = 1;
    }
    for (; i < s.size(); i += 2) v.push_back(pair(i));
  } else {
    size_t run = run_at(0);
    if (run >= 4) {
      v.push_back(105);
      for (; i + 1 < run; i += 2) v.push_back(pair(i));
      v.push_back(100);
    } else {
      v.push_back(104);
    }
    while (i < s.size()) {
      run = run_at(i);
      if (run >= 4) {
        v.push_back(99);
        size_t end = i + run / 2 * 2;
        for (; i < end; i += 2) v.push_back(pair(i));
        if (i < s.size()) v.push_back(100);
      } else {
        v.push_back(s[i] - 32);
        ++i;
      }
    }
  }
  int64_t total = v[0];
  for (size_t k = 1; k < v.size(); ++k) total += static_cast<int64_t>(k) * v[k];
  v.push_back(static_cast<int>(total % 103));
  v.push_back(106);
  std::string o;
  for (int x : v) o += static_cast<char>(x == 0 ? 207 : x <= 94 ? x + 32 : x + 100);
  return o;
}

// Interleaved 2 of 5: "(" start, a character 48 + n for each digit pair n, ")" stop. An odd
// count gets a leading 0, as the symbology carries pairs only.
std::string two_of_five(const std::string &s) {
  if (!all_digits(s)) {
    msg_show(msg_refusal, "2 of 5 code must be digits only to print as a barcode");
    return {};
  }
  std::string d = s.size() % 2 ? "0" + s : s;
  std::string o = "(";
  for (size_t i = 0; i < d.size(); i += 2)
    o += static_cast<char>(48 + (d[i] - '0') * 10 + (d[i + 1] - '0'));
  o += ')';
  return o;
}

// POSTNET: a ZIP code of 5, 9 or 11 digits (a "-" may part them), framed by "(" and ")",
// each digit as itself, then the check digit that brings the total to a multiple of 10.
std::string postnet(const std::string &s) {
  std::string d;
  for (char c : s)
    if (c != '-') d += c;
  if (!all_digits(d) || (d.size() != 5 && d.size() != 9 && d.size() != 11)) {
    msg_show(msg_refusal, "POSTNET code must be 5, 9 or 11 digits to print as a barcode");
    return {};
  }
  int total = 0;
  for (char c : d) total += c - '0';
  return "(" + d + static_cast<char>('0' + (10 - total % 10) % 10) + ")";
}

}  // namespace

extern "C" {

int barcode_check_digit(const char *digits, int count) {
  int total = 0;
  for (int i = 0; i < count; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return -1;
    // weight 3 on the last digit and on every second one before it
    total += (digits[i] - '0') * (((count - 1 - i) % 2 == 0) ? 3 : 1);
  }
  return (10 - total % 10) % 10;
}

void encode_barcode(const char *data, char *out, int size, int variant, int kind) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (!data) return;
  if (strnlen(data, barcode_data_max + 1) > static_cast<size_t>(barcode_data_max)) {
    // cut, it would print as a shorter code than the field holds
    msg_show(msg_refusal, ("Barcode data is longer than " + std::to_string(barcode_data_max) +
                           " characters: not printed")
                              .c_str());
    return;
  }
  bool numeric = kind == bc_kind_upc_ean || kind == bc_kind_2of5 || kind == bc_kind_postnet;
  std::string s = data_text(data, numeric);
  if (s.empty()) return;  // nothing to print is not an error: the field is blank
  std::string o;
  switch (kind) {
    case bc_kind_code39:
      o = code39(s);
      break;
    case bc_kind_2of5:
      o = two_of_five(s);
      break;
    case bc_kind_upc_ean:
      o = upc_ean(s, variant);
      break;
    case bc_kind_postnet:
      o = postnet(s);
      break;
    case bc_kind_code128:
      o = code128(s);
      break;
    case bc_kind_pdf417: {
      int level = -1, columns = -1;
      encode_pdf417(s.c_str(), out, size, &level, &columns, variant);
      return;
    }
    default:
      return;
  }
  if (o.empty()) return;                        // refused, with its message
  if (o.size() >= static_cast<size_t>(size)) {  // does not fit: no partial barcode
    msg_show(msg_refusal, "Barcode too long for its output: not printed");
    return;
  }
  memcpy(out, o.c_str(), o.size() + 1);
}

}  // extern "C"
