// Prices of sales lines by the rules the invoice and the order programs share: the customer's
// special-price rule that fits an item, the price level of a price code with its base price,
// the quantity break and the price worked out from cost. Each takes its records and values as
// arguments and changes nothing; what a program does with the answer is its own.
#pragma once
#include <cstdint>
#include <string>

#include "common/rt/memory_module.h"

constexpr int64_t pricing_one = 10000;  // 1 at four implied decimals

// Item record: the option word and its bits, and the cost items.
constexpr int16_t pricing_item_option = -50;   // 4 bytes
constexpr uint32_t pricing_no_discount = 0x2;  // no discounts or price factor
constexpr uint32_t pricing_percent_of_standard = 0x10;
constexpr uint32_t pricing_category = 0x20;  // priced by its category's item
constexpr uint32_t pricing_markup = 0x100;   // the level's percent marks the cost up
constexpr int16_t pricing_last_cost = -10;
constexpr int16_t pricing_average_cost = -34;  // -1: none (the price comes from last cost)
constexpr int16_t pricing_standard_cost = -58;

// The first text line of element e of a record's field (element 0 reads as the first).
std::string pricing_text(memory_module *r, int16_t field, int e);
// The item's option word.
uint32_t pricing_options(memory_module *item);

// Special prices
//
// The first rule of customer record c (fields 28 type, 29 code, 7 item, 45/46 dates, 26 price,
// 30 discount, 25 price code; one rule per element) that fits item, whose record address is
// item_dma, on day: a 'C' rule by the item's category (field 26), a 'P' rule by its field 25,
// any other by its address. The rules end at the first element with neither an item address
// nor a 'C' or 'P' type.
struct pricing_rule {
  int element = 0;       // 0: no rule applies
  std::string price;     // the rule's special price text
  std::string discount;  // its discount percent (2 decimals)
  std::string code;      // the price code it gives
};
pricing_rule pricing_special_rule(memory_module *c, memory_module *item, int64_t item_dma,
                                  uint16_t day);

// Price levels
//
// The level of price record R (field 11 a code per level) whose code is code: an empty code
// takes the first level and its code; a code no level has gives level 0.
struct pricing_level {
  int level = 0;
  int again = 0;     // the next level with the same code, 0 when it occurs once
  std::string code;  // the code looked for
};
pricing_level pricing_level_of(memory_module *R, std::string code);
// The base price (four decimals) at level l: its price (field 9), else level 1's, else the
// price from cost; when that one's code occurs again, the lower of the two cost prices, and
// the level becomes the later one.
struct pricing_base {
  int level = 0;
  int64_t price = 0;
};
pricing_base pricing_base_price(memory_module *R, memory_module *item, const pricing_level &l);

// The price from cost at level j of R (percent field 17, 2 decimals; R's option word) from
// item's costs, four decimals: a markup above 100 % on the average cost (last cost when there
// is none), else on the standard cost, in whole cents; percent 0 or a percent of the standard
// cost on the standard cost (0 counts as 100 %); else a margin on the selling price from the
// average (else last) cost. A margin of 100 % or more gives no price (0).
int64_t pricing_cost_price(memory_module *R, memory_module *item, int j);

// Quantity breaks
//
// The lowest break price of R below price for quantity (four decimals): every level with a
// break quantity (field 10, 2 decimals) not above the quantity and a price of its own; when
// the code occurs at two levels only the levels of that code or of none. level 0: no break.
struct pricing_break {
  int level = 0;
  int64_t price = 0;
};
pricing_break pricing_break_of(memory_module *R, const pricing_level &l, int64_t quantity,
                               int64_t price);

// money_mul_div with 0 for a zero divisor or a quotient past 64 bits, for callers that take 0
// as no price. New code calls money_mul_div and says what a refused result means.
int64_t pricing_mul_div(int64_t a, int64_t b, int64_t c);
