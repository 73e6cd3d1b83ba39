// Unit-price texts: the invoice record keeps prices with four implied decimals; a "UP" prompt
// with two decimals shows and takes them with two.
#include <cstring>

#include "billing.h"
#include "programs/common/money.h"
#include "rt/string.h"
#include "rt/sysbase.h"

namespace {

// A scaled price text: an optional sign and digits only.
bool is_integer_text(const char *t) {
  if (*t == '-' || *t == '+') ++t;
  if (!*t) return false;
  for (; *t; ++t)
    if (*t < '0' || *t > '9') return false;
  return true;
}

}  // namespace

extern "C" {

char *si_getup(PWS *, const char *text) {
  si_block *b = si_current();
  if (!b || b->up_mode == 4 || !text) return const_cast<char *>(text);
  str_copy(text, b->up_buf, sizeof b->up_buf - 1);
  return str_to_scaled(b->up_buf, 2, sizeof b->up_buf - 1);
}

char *si_putup(PWS *, const char *text) {
  si_block *b = si_current();
  if (!b || b->up_mode == 4 || !text || std::strlen(text) <= 2) return const_cast<char *>(text);
  char trimmed[sizeof b->up_buf];
  str_copy(text, trimmed, sizeof trimmed - 1);
  str_trim(trimmed);
  // A text that is no price is left as it stands rather than turned into a number.
  if (!is_integer_text(trimmed)) return const_cast<char *>(text);
  // Four decimals become two, halves away from zero (so -0.0050 becomes -0.01, not 0.00).
  const int64_t price = money_rescale(sb_text_to_int64(trimmed), 4, 2).value_or(0);
  const auto u = static_cast<uint64_t>(price);
  sb_int64_to_text(static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32), b->up_buf,
                   sizeof b->up_buf - 1);
  return b->up_buf;
}

}  // extern "C"
