// Document numbers (the check, the increment, the check digit) and document flag letters.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "rt/access.h"

namespace {

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

constexpr char flag_letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

// The bit number of a flag letter among the first `width` letters, -1 for any other.
int flag_letter(unsigned char c, int width) {
  int k = -1;
  if (c >= '0' && c <= '9') k = c - '0';
  if (c >= 'A' && c <= 'V') k = c - 'A' + 10;
  return k < width ? k : -1;
}

// buf := the letters of mask's bits (of the first `width`), then buf's other letters.
char *bits_to_letters(uint32_t mask, int width, char *buf, int32_t max) {
  if (!buf || max < 0) return nullptr;
  char out[32 + 256];
  int n = 0;
  for (int k = 0; k < width; ++k) {
    if (mask & (1u << k)) out[n++] = flag_letters[k];
  }
  // The old letters are read no further than max characters.
  const unsigned char *old = reinterpret_cast<const unsigned char *>(buf);
  for (int32_t i = 0; i < max && old[i] && old[i] != 0xFF; ++i) {
    if (flag_letter(old[i], width) >= 0) continue;
    if (n >= max || n >= static_cast<int>(sizeof out)) return nullptr;
    out[n++] = static_cast<char>(old[i]);
  }
  if (n > max) return nullptr;
  std::memcpy(buf, out, static_cast<size_t>(n));
  buf[n] = 0;
  return buf;
}

// The value of a text of digits only; -1 for anything else (or more than 18 digits).
int64_t digits_value(const char *text) {
  if (!text || !*text || std::strlen(text) > 18) return -1;
  int64_t v = 0;
  for (const char *p = text; *p; ++p) {
    if (!is_digit(static_cast<unsigned char>(*p))) return -1;
    v = v * 10 + (*p - '0');
  }
  return v;
}

std::atomic<uint32_t> numbers_made{0};

}  // namespace

extern "C" {

const char *acc_number_text(int32_t width, const char *low, const char *high) {
  static thread_local char buf[20];
  buf[0] = 0;
  const int64_t lo = digits_value(low), hi = digits_value(high);
  if (width < 1 || width > 18 || lo < 0 || hi < lo) return buf;
  // The process and the count of calls, the count in the low digits but the last: names that
  // keep only the first width - 1 digits still differ between calls.
  const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
  const uint64_t made = numbers_made.fetch_add(1);
  const uint64_t seed = (static_cast<uint64_t>(getpid()) % 10000) * 10000 + (made % 1000) * 10;
  std::snprintf(buf, sizeof buf, "%0*lld", static_cast<int>(width),
                static_cast<long long>(lo + static_cast<int64_t>(seed % span)));
  if (std::strlen(buf) > static_cast<size_t>(width)) buf[0] = 0;
  return buf;
}

int32_t acc_check_docno(int32_t event, const char *text) {
  if (!text) return 1;
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(acc_docno_max)) return 1;
  bool blank = true;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0xFE || c == 0xFF) return 1;
    if (c != ' ') blank = false;
  }
  return event == acc_docno_check_event && blank ? 1 : 0;
}

int32_t acc_next_number(char *text, int32_t max) {
  if (!text || max < 1) return 1;
  size_t len = std::strlen(text);
  if (len > static_cast<size_t>(max)) return 1;
  size_t end = len;
  while (end > 0 && !is_digit(text[end - 1])) --end;
  if (end == 0) {  // no digits: the first of a series
    if (len + 1 > static_cast<size_t>(max)) return 1;
    text[len] = '1';
    text[len + 1] = 0;
    return 0;
  }
  size_t start = end;
  while (start > 0 && is_digit(text[start - 1])) --start;
  size_t i = end;
  while (i > start && text[i - 1] == '9') --i;
  if (i == start) {  // all nines: the run grows by one digit
    if (len + 1 > static_cast<size_t>(max)) return 1;
    std::memmove(text + end + 1, text + end, len - end + 1);
    text[start] = '1';
    for (size_t k = start + 1; k <= end; ++k) text[k] = '0';
    return 0;
  }
  ++text[i - 1];
  for (size_t k = i; k < end; ++k) text[k] = '0';
  return 0;
}

int32_t acc_check_digit(char *text) {
  if (!text) return 1;
  int last = -1;
  for (int i = static_cast<int>(std::strlen(text)) - 1; i >= 0; --i) {
    if (is_digit(text[i])) {
      last = i;
      break;
    }
  }
  if (last < 0) return 1;
  int sum = 0;
  bool twice = true;  // the digit next to the check digit is doubled
  for (int i = last - 1; i >= 0; --i) {
    if (!is_digit(text[i])) continue;
    int d = text[i] - '0';
    if (twice) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
    twice = !twice;
  }
  text[last] = static_cast<char>('0' + (10 - sum % 10) % 10);
  return 0;
}

uint32_t acc_flags_to_bits(const char *letters) {
  uint32_t bits = 0;
  if (!letters) return 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(letters); *p; ++p) {
    if (*p == 0xFF) break;
    const int k = flag_letter(*p, 32);
    if (k >= 0) bits |= 1u << k;
  }
  return bits;
}

char *acc_bits_to_flags(uint32_t mask, char *buf, int32_t max) {
  return bits_to_letters(mask, 32, buf, max);
}

char *acc_bits_to_flags16(uint16_t mask, char *buf, int32_t max) {
  return bits_to_letters(mask, 16, buf, max);
}

}  // extern "C"
