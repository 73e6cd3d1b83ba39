// The deduction formulas of an employee's deduction list, as both paycheck programs evaluate
// them: the formula run by the withholding library on the paycheck's quantities, its value read
// in cents, the pay periods of the month a deduction applies on and the limit it may not pass.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/biz/withhold.h"

struct memory_module;

// The formula's value text for the quantities (wh_formula, at most max characters); "" when
// the formula gives none.
std::string ded_formula_value(const memory_module *employee,
                              const int32_t quantities[wh_quantity_count],
                              const std::string &formula, int32_t max);
// A value text read with six decimals and divided by 1,000,000 as sb_div_round rounds: cents.
// 0 for an empty or unreadable text.
int64_t ded_value_cents(const std::string &value);
// Whether a deduction with the pay-period list (numbers separated by commas; empty = every
// period) applies on the paycheck that is period `period` of its month.
bool ded_on_period(const std::string &periods, int32_t period);
// What is left toward the limit text (cents) with taken already taken; none without a limit.
std::optional<int64_t> ded_limit_left(const std::string &limit, const std::string &taken);
// The amount within what is left: cut to it when above.
int64_t ded_within(int64_t amount, std::optional<int64_t> left);
