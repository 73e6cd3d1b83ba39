// Account masks: the masked account number, and the account it names.
#include "programs/common/account_mask.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/record.h"
#include "rt/database.h"
#include "rt/field.h"
#include "rt/sysbase.h"

namespace {

// Deleter for module_ptr, so account_number releases the record on every return path.
struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

constexpr int32_t number_max = 100;  // the account number a mask is laid over (99 characters)

void put_text(char *out, int32_t width, const char *text) {
  if (!out || width <= 0) return;
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(width - 1));
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Field 1 of the G/L record at dma, "" when it cannot be read.
void account_number(int64_t dma, char *out) {
  // Emptied first, so a failed read leaves "", which apply_account_mask takes as no number to
  // mask.
  out[0] = 0;
  const int16_t db = static_cast<int16_t>(db_current());
  module_ptr r(rcredf(db, static_cast<uint32_t>(dma), static_cast<uint32_t>(dma >> 32),
                      dadfil(db, get_gl_table)));
  if (!r) return;
  const char *t = fld_text(r.get(), 1, 1);
  size_t n = 0;
  while (t[n] && static_cast<uint8_t>(t[n]) != 0xFF && n < number_max - 1) ++n;
  std::memcpy(out, t, n);
  out[n] = 0;
}

}  // namespace

void mask_account_number(const char *number, const char *mask, char *out, int32_t width) {
  if (!out || width <= 0) return;
  const int32_t room = width - 1;
  const size_t length = std::strlen(number);
  int32_t n = 0;
  for (size_t i = 0; mask[i] && n < room; ++i) {
    if (mask[i] == '*') {
      for (size_t k = i; k < length && n < room; ++k) out[n++] = number[k];
      break;
    }
    if (mask[i] == '?') {
      // Past the end of the number there is nothing to keep.
      if (i >= length) break;
      out[n++] = number[i];
    } else {
      out[n++] = mask[i];
    }
  }
  out[n] = 0;
}

char *apply_account_mask(RelGL *gl, const char *mask, char *out, int32_t width, mask_miss miss) {
  if (!mask || !mask[0] || !gl->gl_account) {
    if (out && width > 0) {
      if (gl->gl_account)
        dspaccount(gl, out, width);
      else
        out[0] = 0;
    }
    return out;
  }
  char number[number_max];
  account_number(gl->gl_account, number);
  // An unreadable or empty number is not treated as a miss: gl's own text is shown whatever miss
  // says.
  if (!number[0]) {
    if (out && width > 0) dspaccount(gl, out, width);
    return out;
  }
  char masked[number_max];
  mask_account_number(number, mask, masked, sizeof masked);
  // The lookup fills a separate RelGL, so gl keeps its account on a miss. The refusal returns
  // before out is written, which keeps both unchanged.
  RelGL found{};
  if (!defaccount(masked, &found)) {
    if (miss == mask_miss_refuse) return nullptr;
    if (out && width > 0) dspaccount(gl, out, width);
    return out;
  }
  gl->gl_account = found.gl_account;
  if (!out || width <= 0) return out;
  if (!gl->center1) {
    put_text(out, width, masked);
  } else {
    // Only the account and the first center are carried over, so nothing else held in gl can enter
    // the text.
    RelGL shown{};
    shown.gl_account = gl->gl_account;
    shown.center1 = gl->center1;
    dspaccount(&shown, out, width);
  }
  return out;
}

char *mask_account(RelGL *gl, const char *mask, char *out, int32_t width) {
  return apply_account_mask(gl, mask, out, width, mask_miss_refuse);
}
