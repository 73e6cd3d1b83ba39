// Paper: the paper codes of the device settings by size, and the sizes that the set-up
// screen's paper names stand for.
#include <cctype>
#include <cstring>
#include <string>

#include "device.h"

namespace {

// Works in two steps that meet in a width and length in hundredths of an inch. ptr_paper_size
// turns a screen name such as "{LETTER" into 850 x 1100 by looking at a few characters of it, and
// ptr_paper_code finds that pair in the table and answers 1. A name that isn't recognized becomes
// 0 x 0, and a size without a row becomes ptr_paper_own. A new named paper thus needs a case in
// named or envelope, and a row if it has a code.
struct paper {
  int16_t width, length;  // hundredths of an inch
  int16_t code;
};

// First match wins: 850 x 1100 is Letter before any other code of that size.
constexpr paper papers[] = {
    {850, 1100, 1},   {850, 1400, 5},   {1100, 1700, 3}, {1700, 1100, 4},  {550, 850, 6},
    {750, 1050, 7},   {1169, 1654, 8},  {827, 1169, 9},  {583, 827, 11},   {984, 1394, 12},
    {717, 1012, 13},  {850, 1300, 14},  {846, 1083, 15}, {1000, 1400, 16}, {388, 888, 19},
    {413, 950, 20},   {450, 1038, 21},  {450, 1100, 22}, {500, 1150, 23},  {1800, 2400, 24},
    {2400, 3600, 25}, {3600, 4800, 26}, {433, 866, 27},  {1276, 1803, 29}, {902, 1276, 30},
    {638, 902, 28},   {449, 638, 31},   {449, 902, 32},  {984, 1390, 33},  {693, 984, 34},
    {693, 492, 35},   {433, 906, 36},   {388, 750, 37},  {363, 650, 38},   {1350, 1100, 39},
    {850, 1200, 40},
};

struct size {
  int32_t width, length;
};

// The position must not be past the end of s, or compare throws. Position 5 is reached only after
// "{ENV " has matched, which ensures five characters.
bool starts(const std::string &s, size_t at, const char *what) {
  return s.compare(at, std::strlen(what), what) == 0;
}

// Gives 0 past the end, so a short name falls through to 0 x 0 instead of being read out of
// bounds.
char at(const std::string &s, size_t i) {
  return i < s.size() ? s[i] : 0;
}

// Envelopes: "{ENV " and the envelope's name from position 5.
size envelope(const std::string &s) {
  if (starts(s, 5, "#9")) return {388, 888};
  if (starts(s, 5, "#10")) return {413, 950};
  if (starts(s, 5, "#11")) return {450, 1038};
  if (starts(s, 5, "#12")) return {450, 1100};
  if (starts(s, 5, "#14")) return {500, 1150};
  if (starts(s, 5, "B4")) return {984, 1390};
  if (starts(s, 5, "B5")) return {693, 984};
  if (starts(s, 5, "B6")) return {693, 492};
  if (starts(s, 5, "C3")) return {1276, 1803};
  if (starts(s, 5, "C4")) return {902, 1276};
  if (starts(s, 5, "C5")) return {638, 902};
  // Must come before C6, since "C65" begins with "C6" too and would get the size 449 x 638.
  if (starts(s, 5, "C65")) return {449, 902};
  if (starts(s, 5, "C6")) return {449, 638};
  switch (at(s, 5)) {
    case 'D':
      return {433, 866};
    case 'I':
      return {433, 906};
    case 'M':
      return {388, 750};
    case 'P':
      return {363, 650};
  }
  return {0, 0};
}

size named(const std::string &s) {
  // Tested before the switch, where case 'E' accepts only X or a blank next and would give
  // envelopes no size.
  if (starts(s, 0, "{ENV ")) return envelope(s);
  if (at(s, 0) != '{') return {0, 0};
  const char c2 = at(s, 2);
  switch (at(s, 1)) {
    case '1':
      return {1000, 1400};
    case 'A':
      if (c2 == '3') return {1169, 1654};
      if (c2 == '4') return {827, 1169};
      if (c2 == '5') return {583, 827};
      break;
    case 'B':
      if (c2 == '4') return {984, 1394};
      if (c2 == '5') return {717, 1012};
      break;
    case 'C':
      // 850 x 700 has no row in the table, so its code is ptr_paper_own.
      if (c2 == 'H') return {850, 700};
      if (c2 == ' ') return {1800, 2400};
      break;
    case 'D':
      return {2400, 3600};
    case 'E':
      if (c2 == 'X') return {750, 1050};
      if (c2 == ' ') return {3600, 4800};
      break;
    case 'F':
      if (c2 == 'O') return {850, 1300};
      // Without an O in third place, the tenth character decides: S gives 850 x 1200, L gives 850
      // x 1300.
      if (at(s, 9) == 'S') return {850, 1200};
      if (at(s, 9) == 'L') return {850, 1300};
      break;
    case 'G':
      return {1350, 1100};
    case 'L':
      if (at(s, 3) == 'D') return {1700, 1100};
      if (at(s, 3) == 'G') return {850, 1400};
      if (at(s, 3) == 'T') return {850, 1100};
      break;
    case 'Q':
      return {846, 1083};
    case 'S':
      return {550, 850};
    case 'T':
      return {1100, 1700};
  }
  return {0, 0};
}

}  // namespace

extern "C" {

// The match is exact and the order of the sides counts: 1100 x 1700 is 3, 1700 x 1100 is 4, and
// 851 x 1100 is ptr_paper_own.
int16_t ptr_paper_code(int32_t width, int32_t length) {
  for (const paper &p : papers)
    if (p.width == width && p.length == length) return p.code;
  return ptr_paper_own;
}

void ptr_paper_size(const char *name, int32_t *width, int32_t *length) {
  std::string s(name ? name : "");
  // No test looks beyond the tenth character, so this cut can't change the size found.
  if (s.size() > 59) s.resize(59);
  for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  const size z = named(s);
  if (width) *width = z.width;
  if (length) *length = z.length;
}

int32_t ptr_tenths_mm(int32_t hundredths) {
  // Multiplies first to keep the fraction, then drops the remainder: 850 gives 2159, and 827 gives
  // 2100 from 2100.58.
  return hundredths * 254 / 100;
}

}  // extern "C"
