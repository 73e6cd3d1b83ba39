/*
 * Adds up the shipping weight of the current screen's item lines and passes the result between
 * screens through the global block. The sum reads each line's item record, multiplies its weight
 * by the line's quantity, and counts apart the lines whose item gives no usable weight.
 * Quantities, weights and totals are integers with four implied decimals. The hand-over and the
 * pick-up copy the same global fields under one spin lock, so a reader gets number, counts and
 * total from the same hand-over.
 */
#include "doc_weights.h"

#include <cstring>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/screen.h"
#include "money.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"

namespace {

constexpr int16_t item_fld_weight = 22;  // the item's weight, at most 4 decimals

// A decimal text at four implied decimals ("2.5" -> 25000); false when it is no plain decimal.
bool scaled(const std::string &text, int64_t *out) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  size_t end = text.find_last_not_of(' ') + 1;
  bool negative = false;
  if (text[i] == '-') {
    negative = true;
    ++i;
  }
  int64_t whole = 0, fraction = 0;
  int32_t decimals = 0, digits = 0;
  bool point = false;
  for (; i < end; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      // Counts leading zeros and dropped decimals too. Fourteen digits keep whole * money_one
      // below 10^18, which fits in 64 bits.
      if (++digits > 14) return false;
      if (!point) {
        whole = whole * 10 + (c - '0');
      } else if (decimals < 4) {
        fraction = fraction * 10 + (c - '0');
        ++decimals;
      }
    } else {
      return false;
    }
  }
  if (!digits) return false;
  // Pads the fraction to four places: "2.5" gives fraction 5, then 5000, and 2 * 10000 + 5000 =
  // 25000. Decimals past the fourth were dropped above, not rounded, so "1.23456" gives 12345.
  for (; decimals < 4; ++decimals) fraction *= 10;
  const int64_t v = whole * money_one + fraction;
  *out = negative ? -v : v;
  return true;
}

// Field 0, a label the screen lacks, gives an empty text. The bytes 0xFF and 0xFE end the text as
// a null does.
std::string text_of(memory_module *r, uint16_t field, int16_t element) {
  std::string s;
  if (!field) return s;
  for (const char *t = fld_text(r, static_cast<int16_t>(field), element);
       *t && static_cast<unsigned char>(*t) != 0xFF && static_cast<unsigned char>(*t) != 0xFE; ++t)
    s += *t;
  return s;
}

uint16_t quiet_label(PWS *w, const char *label) {
  const uint32_t quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t p = pmtlbl(label);
  // The bit is cleared only when it was clear on entry, so a caller that had already set it keeps
  // it.
  if (!quiet) w->pws_flags6 &= ~pws6_quiet_labels;
  return p;
}

// Spins on bit 0 of the lock word and leaves its other bits alone. It is not reentrant: a second
// guard on the same thread would spin forever.
struct weights_guard {
  global_block *gb = globals_block();
  weights_guard() {
    while (gb->weights_lock.fetch_or(1, std::memory_order_acquire) & 1) {
    }
  }
  ~weights_guard() { gb->weights_lock.fetch_and(~1u, std::memory_order_release); }
};

}  // namespace

doc_weights doc_weights_of_screen(const char *number_label) {
  doc_weights r;
  PWS *w = pws_preamble();
  if (!w || !w->screen_data) return r;
  const uint16_t number = quiet_label(w, number_label);
  const uint16_t item = quiet_label(w, "IN");
  uint16_t quantity = quiet_label(w, "QS");
  if (!quantity) quantity = quiet_label(w, "QO");
  memory_module *running = nullptr;
  r.number = text_of(running, number, 1);
  const int32_t count = item ? fld_dint_count(running, static_cast<int16_t>(item)) : 0;
  const auto db = static_cast<int16_t>(w->db_number);
  // The line number is passed as a 16-bit element, hence the upper bound.
  for (int32_t line = 1; line <= count && line <= INT16_MAX; ++line) {
    const auto l = static_cast<int16_t>(line);
    const int64_t dma = fld_dint(running, static_cast<int16_t>(item), l);
    if (dma <= 0) continue;
    ++r.lines;
    int64_t qty = 0, weight = 0;
    // An unreadable quantity counts as zero: the line adds no weight but still counts in lines.
    if (!scaled(text_of(running, quantity, l), &qty)) qty = 0;
    memory_module *rec = rcred(db, static_cast<uint32_t>(dma),
                               static_cast<uint32_t>(static_cast<uint64_t>(dma) >> 32));
    // The item keeps its weight as a whole number with four implied decimals ("22500" for
    // 2.25); a weight typed with its point is taken as written.
    const std::string kept = rec ? text_of(rec, item_fld_weight, 1) : std::string();
    bool weighed = rec && scaled(kept, &weight);
    // scaled has multiplied by 10000 once too often here: "22500" became 225000000, and the
    // division brings back 22500, which is 2.25.
    if (weighed && kept.find('.') == std::string::npos) weight /= money_one;
    weighed = weighed && weight != 0;
    if (rec) sb_free_module(rec);
    if (!weighed) {
      ++r.missing;
      continue;
    }
    // Quantity 2 and weight 2.25 give 20000 * 22500 / 10000 = 45000, or 4.5. When the product or
    // the sum yields no value, the total stays as it was.
    const auto part = money_mul_div(qty, weight, money_one);
    if (const auto sum = part ? money_add(r.total, *part) : std::nullopt) r.total = *sum;
  }
  return r;
}

void doc_weights_hand_over(const doc_weights &w) {
  weights_guard g;
  str_copy(w.number.c_str(), g.gb->weights_number, sizeof g.gb->weights_number - 1);
  g.gb->weights_lines = w.lines;
  g.gb->weights_missing = w.missing;
  g.gb->weights_total = w.total;
}

doc_weights doc_weights_handed() {
  weights_guard g;
  doc_weights r;
  r.number.assign(g.gb->weights_number, strnlen(g.gb->weights_number, sizeof g.gb->weights_number));
  r.lines = g.gb->weights_lines;
  r.missing = g.gb->weights_missing;
  r.total = g.gb->weights_total;
  return r;
}

std::string doc_weight_text(int64_t v) {
  const bool negative = v < 0;
  // Negating in unsigned arithmetic also handles the lowest 64-bit value, which has no positive
  // counterpart.
  const uint64_t a = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string s = std::to_string(a / 10000);
  std::string f = std::to_string(a % 10000);
  // Leading zeros go back before trailing ones are stripped: 10500 splits into 1 and "500",
  // becomes "0500", then "05", giving "1.05".
  f.insert(0, 4 - f.size(), '0');
  while (!f.empty() && f.back() == '0') f.pop_back();
  if (!f.empty()) s += "." + f;
  return negative ? "-" + s : s;
}
