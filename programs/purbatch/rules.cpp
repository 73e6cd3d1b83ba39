/*
 * Works out the list's decisions from texts and integers alone; no function keeps anything between
 * calls. Quantities arrive as decimal texts and are computed as integers with four implied
 * decimals, pb_quantity reading them and pb_quantity_text writing them back. When a row is filed,
 * pb_place_quantity lowers the order's open texts and pb_still_open then judges the result.
 * pb_run_numbers and pb_sort_rows reach the outside only through the callbacks they are given.
 */
#include "rules.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "common/rt/access.h"
#include "common/rt/string.h"
#include "programs/common/money.h"

namespace {

bool digits_only(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

uint32_t number_of(std::string_view s) {
  uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<uint32_t>(c - '0');
    // Stopping past 1000000 leaves at most 10000009, so a long run of digits cannot wrap the
    // 32-bit value.
    if (v > 1000000) break;
  }
  return v;
}

}  // namespace

bool pb_cycle_due(std::string_view criterion, std::string_view code, bool recurring,
                  uint32_t last_invoiced, uint32_t invoice_day) {
  if (criterion.empty()) return !recurring;
  if (code.empty()) return false;
  // A code with a character other than a digit counts as 0 days: it can be due only by equalling
  // the criterion, and then no interval holds it back.
  const uint32_t days = digits_only(code) ? number_of(code) : 0;
  uint32_t minimum = 0;
  if (criterion[0] == '>') {
    minimum = number_of(criterion.substr(1));
    if (minimum == 0) minimum = 1;
  }
  const std::string c(criterion), k(code);
  bool due;
  // With criterion and code both "30" and a last invoice on day 100, day 129 is too early and day
  // 130 is due.
  if (str_collate(c.c_str(), k.c_str()) == 0)
    due = !((days && last_invoiced + days > invoice_day) || (minimum && days < minimum));
  else
    due = minimum && days && days >= minimum && last_invoiced + days <= invoice_day;
  if (invoice_day && last_invoiced == invoice_day) due = false;
  return due;
}

int64_t pb_quantity(std::string_view t) {
  bool negative = false;
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  int64_t whole = 0, frac = 0;
  int frac_digits = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
    if (whole < 100000000000000LL) whole = whole * 10 + (t[i] - '0');
  // Digits past the fourth are read but dropped, so "1.23456" gives 12345 unrounded; a shorter
  // fraction is padded, so ".5" gives 5000.
  if (i < t.size() && t[i] == '.')
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
      if (frac_digits < 4) frac = frac * 10 + (t[i] - '0'), ++frac_digits;
  while (frac_digits < 4) frac *= 10, ++frac_digits;
  const int64_t q = whole * 10000 + frac;
  return negative ? -q : q;
}

int64_t pb_quantity_or_one(std::string_view t) {
  if (t.empty() || static_cast<unsigned char>(t[0]) == 0xFF) return 10000;
  return pb_quantity(t);
}

std::string pb_quantity_text(int64_t q) {
  if (q == 0) return "0";
  const bool negative = q < 0;
  const uint64_t u = negative ? uint64_t(0) - static_cast<uint64_t>(q) : static_cast<uint64_t>(q);
  std::string t = std::to_string(u / 10000);
  std::string f = std::to_string(u % 10000);
  // Restores the fraction's leading zeros: 20500 splits into 2 and 500, padded to 0500 and trimmed
  // to 05, giving "2.05".
  f.insert(0, 4 - f.size(), '0');
  while (!f.empty() && f.back() == '0') f.pop_back();
  if (!f.empty()) t += "." + f;
  return negative ? "-" + t : t;
}

int64_t pb_unit_cost(int64_t amount, std::string_view quantity) {
  const int64_t q = quantity.empty() ? 10000 : pb_quantity(quantity);
  if (q == 0) return 0;
  return money_mul_div(amount, money_rate_one, q).value_or(0);
}

std::vector<pb_line> pb_open_lines(const std::vector<std::string> &open,
                                   const std::vector<std::string> &descriptions,
                                   const std::vector<std::string> &unit_costs) {
  std::vector<pb_line> out;
  auto at = [](const std::vector<std::string> &v, size_t i) {
    return i < v.size() ? v[i] : std::string();
  };
  for (size_t i = 0; i < std::max(open.size(), unit_costs.size()); ++i) {
    const std::string q = at(open, i), uc = at(unit_costs, i);
    if (q.empty() && uc.empty()) break;
    // Empty texts and those starting with a byte of 0x80 or more bypass the zero test, since
    // pb_quantity would read them as 0 and drop the line.
    if (!q.empty() && static_cast<unsigned char>(q[0]) < 0x80 && pb_quantity(q) == 0) continue;
    pb_line l;
    l.origin = static_cast<int32_t>(i + 1);
    l.quantity = q;
    l.description = at(descriptions, i);
    l.unit_cost = uc;
    l.amount =
        money_mul_div(pb_quantity_or_one(q), std::strtoll(uc.c_str(), nullptr, 10), money_rate_one)
            .value_or(0);
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<std::string> pb_place_quantity(int64_t received, const std::vector<std::string> &open,
                                           int64_t *left) {
  std::vector<std::string> out = open;
  int64_t to_place = received;
  for (size_t i = 0; i < open.size() && to_place > 0; ++i) {
    const int64_t o = pb_quantity_or_one(open[i]);
    if (o == 0) continue;
    // Receiving 50000 on "3" and "4" takes the first to "0" with 20000 to go on, then the second
    // to "2", leaving 0.
    int64_t rest = o - to_place;
    if (rest < 0) {
      to_place = -rest;
      rest = 0;
    } else {
      to_place = 0;
    }
    out[i] = pb_quantity_text(rest);
  }
  if (left) *left = to_place;
  return out;
}

bool pb_still_open(const std::vector<std::string> &open) {
  for (const std::string &q : open)
    if (!q.empty() && static_cast<unsigned char>(q[0]) < 0x80 && pb_quantity(q) != 0) return true;
  return false;
}

std::vector<std::string> pb_run_numbers(const std::string &first, int32_t rows,
                                        const std::function<bool(const std::string &)> &used,
                                        std::string *next) {
  std::vector<std::string> out;
  char number[64] = {};
  std::strncpy(number, first.c_str(), 29);
  constexpr int steps_max = 100000;
  for (int32_t r = 0; r < rows; ++r) {
    for (int s = 0; s < steps_max && used(number); ++s)
      if (acc_next_number(number, 29) != 0) break;
    out.emplace_back(number);
    // Steps past the number just given, because `used` need not know of it yet and the next row
    // would get it again.
    acc_next_number(number, 29);
  }
  if (next) *next = number;
  return out;
}

void pb_sort_rows(const std::vector<std::string> &keys,
                  const std::function<void(int32_t, int32_t)> &swap) {
  std::vector<int32_t> places;
  for (size_t r = 0; r < keys.size(); ++r)
    if (!keys[r].empty()) places.push_back(static_cast<int32_t>(r + 1));
  std::vector<size_t> order(places.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return str_compare(keys[size_t(places[x] - 1)].c_str(), keys[size_t(places[y] - 1)].c_str()) <
           0;
  });
  // where[k]: the place row k (by its first place) holds now; at[p]: the row at place p.
  std::vector<size_t> where(places.size()), at(places.size());
  std::iota(where.begin(), where.end(), size_t{0});
  std::iota(at.begin(), at.end(), size_t{0});
  for (size_t p = 0; p < order.size(); ++p) {
    // Earlier swaps may have moved the wanted row, so its present place is looked up. Keys C, A, B
    // take swap(1, 2), then swap(2, 3), after which C already stands third.
    const size_t from = where[order[p]];
    if (from == p) continue;
    swap(places[p], places[from]);
    const size_t displaced = at[p];
    at[from] = displaced;
    where[displaced] = from;
    at[p] = order[p];
    where[order[p]] = p;
  }
}
