/*
 * Works out an employee deduction in separate steps that share no state. A formula is evaluated to
 * text and that text is turned into whole cents. Other steps decide whether the deduction falls on
 * a pay period and cap the amount at what its limit leaves.
 */
#include "deduction_formula.h"

#include <algorithm>
#include <vector>

#include "common/rt/rounding.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"

std::string ded_formula_value(const memory_module *employee,
                              const int32_t quantities[wh_quantity_count],
                              const std::string &formula, int32_t max) {
  if (max < 1) return {};
  std::vector<char> result(static_cast<size_t>(max) + 1, 0), copy(result.size(), 0);
  str_copy(formula.c_str(), copy.data(), max);
  wh_formula(employee, quantities, copy.data(), copy.data(), result.data(), max);
  return result.data();
}

// "250" is scaled to 250000000 and divided back to 250 cents.
int64_t ded_value_cents(const std::string &value) {
  if (value.empty()) return 0;
  char t[120] = {};
  str_copy(value.c_str(), t, sizeof t - 1);
  str_to_scaled(t, 6, sizeof t - 1);
  int64_t q = 0;
  return sb_div_round_wide(sb_text_to_int64(t), 1000000, &q) ? q : 0;
}

// In "1,3" the pieces "1" and "3" are compared as numbers. Blank pieces, as after a trailing
// comma, are skipped so that they never count as period 0.
bool ded_on_period(const std::string &periods, int32_t period) {
  if (periods.empty()) return true;
  size_t at = 0;
  while (at <= periods.size()) {
    const size_t comma = std::min(periods.find(',', at), periods.size());
    const std::string n = periods.substr(at, comma - at);
    if (n.find_first_not_of(' ') != std::string::npos && sb_text_to_int64(n.c_str()) == period)
      return true;
    at = comma + 1;
  }
  return false;
}

// A blank limit means no limit, while "0" is a real one. Limit "50000" with "48000" taken leaves
// 2000, and ded_within then cuts 3000 to 2000.
std::optional<int64_t> ded_limit_left(const std::string &limit, const std::string &taken) {
  if (limit.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  return sb_text_to_int64(limit.c_str()) - sb_text_to_int64(taken.c_str());
}

int64_t ded_within(int64_t amount, std::optional<int64_t> left) {
  return left && amount > *left ? *left : amount;
}
