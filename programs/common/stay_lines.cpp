// The detail lines of the processing lists: staying on a multi-line prompt, and a line's
// amount.
#include "programs/common/stay_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "programs/common/money.h"

namespace {

constexpr int64_t one_unit = 10000;           // a quantity of 1 at four decimals
constexpr uint32_t amount_divisor = 1000000;  // quantity and price carry four decimals each

}  // namespace

int32_t ob_group_lines(const PWS *w, uint16_t p) {
  auto rec = [w](uint16_t n) { return n >= 1 && n <= w->maxprompt ? w->prompt_recs[n] : nullptr; };
  const prompt_rec *r = rec(p);
  if (!r || !r->group) return fld_text_count(nullptr, static_cast<int16_t>(p));
  int32_t lines = 0;
  // A group's value is the number of its first prompt, and its prompts must follow one another:
  // the count stops at the first prompt of another group.
  for (uint16_t n = r->group; rec(n) && rec(n)->group == r->group; ++n)
    lines = std::max(lines, fld_text_count(nullptr, static_cast<int16_t>(n)));
  return lines;
}

void ob_stayfield() {
  PWS *w = pws_preamble();
  if (!w) return;
  const uint16_t event = w->pmt_ctl.exit_code;
  if (event == 2) {
    // The test lets the cursor go one past the last line: with 3 lines it moves from 3 to 4 and
    // then stays at 4.
    if (w->cur_line <= ob_group_lines(w, w->cur_prompt))
      w->cur_line = static_cast<uint16_t>(w->cur_line + 1);
  } else if (event == 3) {
    if (w->cur_line >= 2) w->cur_line = static_cast<uint16_t>(w->cur_line - 1);
  }
  w->pws_flags1 |= pws1_stay;
}

// Quantity 2.5 becomes 25000 and a price text of 123400 is 12.34, so the amount is 25000 * 123400
// / 1000000 = 3085 cents. Only a blank quantity counts as one unit; a typed 0 gives 0.
int64_t ob_line_amount(std::string_view quantity, std::string_view unit_price) {
  auto scaled = [](std::string_view t) {
    char buf[40] = {};
    // Copies at most 39 characters; the zeroed buffer supplies the end mark.
    t.copy(buf, sizeof buf - 1);
    str_to_scaled(buf, 4, sizeof buf - 1);
    return static_cast<int64_t>(std::strtoll(buf, nullptr, 10));
  };
  const int64_t q =
      quantity.find_first_not_of(' ') == std::string_view::npos ? one_unit : scaled(quantity);
  const int64_t price = sb_text_to_int64(std::string(unit_price).c_str());
  if (const std::optional<int64_t> amount = money_mul_div(q, price, amount_divisor)) return *amount;
  return (q < 0) != (price < 0) ? INT64_MIN : INT64_MAX;
}
