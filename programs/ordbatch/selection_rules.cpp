// The rules of selection that need no screen: the invoicing cycle and a line's amount.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/bytes.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "ordbatch.h"
#include "programs/common/money.h"

namespace {

constexpr int64_t one_unit = 10000;  // a quantity of 1 at four decimals

constexpr char line_break = '\xFE';

// The leading digits of t as a number (capped well inside the day range).
uint32_t leading_number(std::string_view t) {
  uint32_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<uint32_t>(c - '0');
    if (n > 100000) return 100000;
  }
  return n;
}

// A code made of digits only is its number; an empty code or one with any other character
// counts as 0.
uint32_t code_number(std::string_view code) {
  for (char c : code)
    if (c < '0' || c > '9') return 0;
  return leading_number(code);
}

}  // namespace

bool ob_cycle_due(std::string_view cycle_text, std::string_view code, uint32_t last_invoiced,
                  uint32_t invoice_day) {
  if (cycle_text.empty()) return code.empty();
  std::string_view compared = cycle_text;
  uint32_t a = 0;
  if (cycle_text.front() == '>') {
    compared.remove_prefix(1);
    a = leading_number(compared);
    if (a == 0) a = 1;
  }
  const uint32_t b = code_number(code);
  const bool run_out = static_cast<uint64_t>(last_invoiced) + b <= invoice_day;
  const bool equal = str_collate(std::string(compared).c_str(), std::string(code).c_str()) == 0;
  bool taken;
  if (!equal)
    taken = a != 0 && b != 0 && b >= a && run_out;
  else
    // A code that is no number is taken on its equality alone, with or without '>'.
    taken = b == 0 || (run_out && (a == 0 || b >= a));
  // Invoiced on the run's own day already.
  return taken && last_invoiced != invoice_day;
}

void ob_append_line(std::string &joined, std::string_view line) {
  joined += line_break;
  joined += line;
}

std::string ob_number_text(int64_t v) {
  char buf[24] = {};
  sb_int64_to_text(low_word(v), high_word(v), buf, sizeof buf - 1);
  return buf;
}

int64_t ob_scaled_quantity(const std::string &t) {
  char buf[48] = {};
  str_copy(t.c_str(), buf, sizeof buf - 1);
  str_trim(buf);
  if (!buf[0] || !str_to_scaled(buf, 4, sizeof buf - 1)) return 0;
  return sb_text_to_int64(buf);
}

std::string ob_quantity_text(int64_t q) {
  const bool negative = q < 0;
  const uint64_t m = negative ? 0 - static_cast<uint64_t>(q) : static_cast<uint64_t>(q);
  std::string t = std::to_string(m / one_unit);
  std::string fraction = std::to_string(m % one_unit + one_unit).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) t += "." + fraction;
  return negative && m ? "-" + t : t;
}
