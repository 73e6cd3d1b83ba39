// What the order-processing lists of sales and of purchase orders do by the same rules: the
// `stayfield` handler of their detail lines and a detail line's amount.
#pragma once
#include <cstdint>
#include <string_view>

struct PWS;

// Keeps the cursor on the multi-line prompt it is on: event 2 moves to the next line while
// the prompt's group has that many lines, event 3 to the line before (never above line 1);
// sets the stay bit either way. The screens' "stayfield" export.
void ob_stayfield();
// The lines of prompt p's group (the most any prompt of the group holds; p's own when it is
// in none).
int32_t ob_group_lines(const PWS *w, uint16_t p);
// A line's amount in cents from its quantity (a decimal text) and its unit price or cost (an
// integer text of four implied decimals, as the documents keep it): quantity x unit /
// 1,000,000, rounded half away from zero; a line without quantity counts one unit. A product
// past what an amount holds gives the largest amount of its sign.
int64_t ob_line_amount(std::string_view quantity, std::string_view unit_price);
