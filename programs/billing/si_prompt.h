// The invoice's prompt values by label: texts, 64-bit values and accounts of the running
// screen (screen slot 0), each call skipping a label the screen has no prompt for.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "billing.h"
#include "common/get.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"

// Line `line` of the label's prompt ("" when the screen has none).
inline std::string si_text(const si_block *b, si_label label, int16_t line = 1) {
  const uint16_t p = si_pmt(b, label);
  std::string s;
  if (!p) return s;
  for (const char *t = fld_text(nullptr, static_cast<int16_t>(p), line);
       *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
    s += *t;
  return s;
}

inline void si_put(const si_block *b, si_label label, const char *text, int16_t line = 1) {
  const uint16_t p = si_pmt(b, label);
  if (p) fld_put_copy(nullptr, static_cast<int16_t>(p), line, text);
}

inline int64_t si_link(const si_block *b, si_label label, int16_t line = 1) {
  const uint16_t p = si_pmt(b, label);
  return p ? fld_dint(nullptr, static_cast<int16_t>(p), line) : 0;
}

inline void si_put_link(const si_block *b, si_label label, int64_t value, int16_t line = 1) {
  const uint16_t p = si_pmt(b, label);
  if (p)
    fld_put_dint(nullptr, static_cast<int16_t>(p), line, static_cast<uint32_t>(value),
                 static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
}

// An account prompt: its text and first link, and the five prompts after it the other links.
inline void si_put_account(const si_block *b, si_label label, const char *text, const RelGL &gl,
                           int16_t line = 1) {
  const uint16_t p = si_pmt(b, label);
  if (!p) return;
  fld_put_copy(nullptr, static_cast<int16_t>(p), line, text);
  PutRelGL(get_relgl_all, nullptr, p, static_cast<uint16_t>(line), &gl);
}

// The System Defaults record's setting texts (field 2) and account links (field 1); "" and 0
// without the record (a null module would be read as the screen's own prompts).
inline const char *si_defaults_text(const si_block *b, int16_t element) {
  return b->sys_defaults ? fld_text(b->sys_defaults, 2, element) : "";
}
inline int64_t si_defaults_link(const si_block *b, int16_t element) {
  return b->sys_defaults ? fld_dint(b->sys_defaults, 1, element) : 0;
}

// Quantities keep four implied decimals in the line steps and plain decimal texts on the screen.
// An integer with four implied decimals as a decimal text without trailing zeros ("2.5").
inline std::string si_quantity_text(int64_t v) {
  char s[40];
  const int64_t a = v < 0 ? -v : v;
  std::snprintf(s, sizeof s, "%s%lld.%04lld", v < 0 ? "-" : "", static_cast<long long>(a / 10000),
                static_cast<long long>(a % 10000));
  str_trim_zeros(s);
  return s;
}
// A decimal quantity text as an integer with four implied decimals (0 when empty or not a number).
inline int64_t si_scaled_quantity(const std::string &text) {
  char s[64];
  str_copy(text.c_str(), s, sizeof s - 1);
  str_trim(s);
  if (!s[0] || !str_to_scaled(s, 4, sizeof s - 1)) return 0;
  return sb_text_to_int64(s);
}
