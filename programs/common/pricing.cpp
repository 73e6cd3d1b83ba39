/*
 * Finds the special-price rule, price level, base price and quantity break for a sales line. The
 * level found for a price code feeds both the base price, which falls back on the item's costs
 * when the price record stores none, and the break search, which can only lower the price it is
 * given. Prices and costs carry four decimals and percents two, so 10000 is both a price of 1 and
 * 100 %.
 */
#include "pricing.h"

#include <algorithm>
#include <optional>

#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "money.h"

namespace {

// A cost price of 0 loses to any other when the lower of two is taken.
constexpr int64_t no_cost_price = 999999999999;

int64_t number_at(memory_module *r, int16_t field, int e) {
  return sb_text_to_int64(pricing_text(r, field, e).c_str());
}
int64_t raw_at(memory_module *r, int16_t item, int16_t width) {
  return fld_dint(r, item, width);
}
std::string upper(const std::string &t, int32_t max) {
  char b[128];
  str_copy(t.c_str(), b, max);
  str_trim(b);
  str_upper(b);
  return b;
}

}  // namespace

std::string pricing_text(memory_module *r, int16_t field, int e) {
  const char *t = fld_text(r, field, static_cast<int16_t>(e < 1 ? 1 : e));
  // The cast matters where char is signed: a byte 0xFF would then read as -1 and the text would
  // run on into the next line.
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

uint32_t pricing_options(memory_module *item) {
  return static_cast<uint32_t>(raw_at(item, pricing_item_option, 4));
}

int64_t pricing_mul_div(int64_t a, int64_t b, int64_t c) {
  return money_mul_div(a, b, c).value_or(0);
}

pricing_rule pricing_special_rule(memory_module *c, memory_module *item, int64_t item_dma,
                                  uint16_t day) {
  pricing_rule rule;
  if (!c || !item) return rule;
  const std::string category = upper(pricing_text(item, 26, 1), 39);
  const std::string code25 = upper(pricing_text(item, 25, 1), 39);
  for (int i = 1; i < 32767; ++i) {
    const auto e = static_cast<int16_t>(i);
    const char kind = pricing_text(c, 28, i)[0];
    int missing = 0;
    const int64_t rule_item = fld_dint_chk(c, 7, e, &missing);
    if (missing && kind != 'C' && kind != 'P') break;
    const std::string code = pricing_text(c, 29, i);
    const bool fits = (kind == 'C' && str_collate(code.c_str(), category.c_str()) == 0) ||
                      (kind == 'P' && str_collate(code.c_str(), code25.c_str()) == 0) ||
                      (!missing && rule_item == item_dma);
    if (!fits) continue;
    const uint16_t first = str_to_date(pricing_text(c, 45, i).c_str());
    const uint16_t last = str_to_date(pricing_text(c, 46, i).c_str());
    // A date of 0 leaves that side open, and both end days count: a rule from day 100 to 110 fits
    // on day 110, not on 111.
    if ((first && first > day) || (last && last < day)) continue;
    rule.element = i;
    rule.price = pricing_text(c, 26, i);
    rule.discount = pricing_text(c, 30, i);
    rule.code = pricing_text(c, 25, i);
    return rule;
  }
  return rule;
}

// With level codes A, B, A, the code A gives level 1 and again 3. The first search stops at an
// empty code, while the search for the repeat passes over empty ones.
pricing_level pricing_level_of(memory_module *R, std::string code) {
  pricing_level l;
  const int32_t codes = fld_text_count(R, 11);
  if (code.empty()) {
    l.level = 1;
    code = pricing_text(R, 11, 1).substr(0, 1);
  } else {
    for (int e = 1; e <= codes; ++e) {
      const std::string t = pricing_text(R, 11, e);
      if (t.empty()) break;
      if (str_compare(t.c_str(), code.c_str()) == 0) {
        l.level = e;
        break;
      }
    }
  }
  if (!code.empty() && l.level)
    for (int e = l.level + 1; e <= codes && !l.again; ++e)
      if (str_compare(pricing_text(R, 11, e).c_str(), code.c_str()) == 0) l.again = e;
  l.code = code;
  return l;
}

pricing_base pricing_base_price(memory_module *R, memory_module *item, const pricing_level &l) {
  pricing_base b{l.level, 0};
  // Level 0, an unknown code, reads element 1 here and in the cost price, so it is priced as the
  // first level while the returned level stays 0.
  if (int64_t p = number_at(R, 9, l.level)) {
    b.price = p;
  } else if (int64_t p1 = number_at(R, 9, 1)) {
    b.price = p1;
  } else {
    b.price = pricing_cost_price(R, item, l.level);
    if (l.again) {
      const int64_t here = b.price ? b.price : no_cost_price;
      b.price = std::min(pricing_cost_price(R, item, l.again), here);
      b.level = l.again;
    }
  }
  return b;
}

int64_t pricing_cost_price(memory_module *R, memory_module *item, int j) {
  const int64_t m = number_at(R, 17, j);
  const int64_t average = raw_at(item, pricing_average_cost, 8);
  const int64_t cost = average > 0 ? average : raw_at(item, pricing_last_cost, 8);
  const int64_t standard = raw_at(item, pricing_standard_cost, 8);
  const uint32_t options = pricing_options(R);
  // Cost 12.3456 at 150 % is 123456 * 15000 / 1000000 = 1852 cents after rounding, then 185200 at
  // four decimals.
  if (options & pricing_markup) {
    // Whole cents, rounded once; a price past 64 bits is no price.
    const auto cents = money_mul_div(m > pricing_one ? cost : standard, m, pricing_one * 100);
    return (cents ? money_rescale(*cents, 2, 4) : std::nullopt).value_or(0);
  }
  // Margin: cost 6.0000 at 40 % is 60000 * 10000 / (10000 - 4000) = 100000, a price of 10.0000. At
  // 100 % the divisor would be 0 and above it negative, hence the test.
  if (m && !(options & pricing_percent_of_standard))
    return m < pricing_one ? pricing_mul_div(cost, pricing_one, pricing_one - m) : 0;
  return pricing_mul_div(standard, m ? m : pricing_one, pricing_one);
}

pricing_break pricing_break_of(memory_module *R, const pricing_level &l, int64_t quantity,
                               int64_t price) {
  // Starting from the given price means a break must be strictly lower to count. The lowest price
  // wins, not the largest break quantity reached; at equal prices the earlier level stays.
  pricing_break found{0, price};
  const bool twice = l.again != 0;
  const int32_t breaks = fld_text_count(R, 10);
  for (int j = 1; j <= breaks; ++j) {
    const std::string b = pricing_text(R, 10, j);
    if (b.empty()) continue;
    const std::string cj = pricing_text(R, 11, j);
    if (twice && !(cj.empty() || str_compare(cj.c_str(), l.code.c_str()) == 0)) continue;
    // To four decimals; a break quantity past 64 bits is never reached.
    const std::optional<int64_t> at = money_rescale(sb_text_to_int64(b.c_str()), 2, 4);
    // A break text of 1000 is 10.00, so at is 100000 and a quantity of 12 (120000) reaches it.
    const int64_t p = number_at(R, 9, j);
    // A break level without a price of its own gives no price rather than a free one.
    if (at && *at != 0 && *at <= quantity && p > 0 && p < found.price) {
      found.price = p;
      found.level = j;
    }
  }
  return found;
}
