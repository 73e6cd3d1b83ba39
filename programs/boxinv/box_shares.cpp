// Box shares and packed quantities: a box line's price spread over the lines packed in its box
// when the document spreads box prices, and the three packed-quantity totals of the "QT" prompt
// (in the current box, of all items that are not boxes, the number of boxes).
#include <cstdint>
#include <optional>
#include <string>

#include "boxinv.h"
#include "common/record.h"
#include "common/screen.h"
#include "invoice_prompts.h"
#include "programs/common/money.h"
#include "pws.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "si_prompt.h"

namespace {

constexpr int32_t share_text_max = 20;
constexpr int16_t lines_max = 500;

uint16_t item_file(int16_t db) {
  return dadfil(db, get_item_table);
}

bool box_line(const si_block *b, int16_t line) {
  const std::string code = si_text(b, si_KT, line);
  return !code.empty() && code[0] == '6';
}

int16_t box_number(int16_t line) {
  return str_to_int(si_prompt_value(box_number_prompt, line).c_str());
}

void put_box_number(int16_t line, int32_t n) {
  char t[16];
  si_prompt_put(box_number_prompt, line, str_from_long(n, t, sizeof t - 1));
}

// Numbers the lines by the box lines met from line 1 on, for as long as lines hold a quantity:
// each line gets the number of the box it is in (0 before the first). -> the boxes met.
int16_t number_from_quantities(const si_block *b) {
  int16_t boxes = 0;
  for (int16_t d = 1; d > 0 && !si_text(b, si_QO, d).empty(); ++d) {
    if (box_line(b, d)) ++boxes;
    put_box_number(d, boxes);
  }
  return boxes;
}

// The box line above (or at) `line` whose box number is n: the walk upwards gives the lines
// without a number the number n and stops at a line of another box. 0 when there is none.
int16_t box_line_of(const si_block *b, int16_t line, int16_t n) {
  for (int16_t d = line; d > 0; --d) {
    if (box_number(d) == 0) put_box_number(d, n);
    if (box_number(d) != n) return 0;
    if (box_line(b, d)) return d;
  }
  return 0;
}

// The lines packed in the box of box line `box`: those after it up to the next box line or the
// first line without an item. -> one past the last.
int16_t end_of_box(const si_block *b, int16_t box) {
  int16_t f = static_cast<int16_t>(box + 1);
  while (f > 0 && !box_line(b, f) && !si_text(b, si_IN, f).empty()) ++f;
  return f;
}

void copy_price(const si_block *b, int16_t line) {
  si_prompt_put(box_price_prompt, line, si_text(b, si_UP, line));
}

// A packed line without a share (any longer): its box price is its unit price again and, when
// its amount was the one its raised price gave, the amount follows from the unit price again.
// An amount of another source (typed, or as the document came) stays.
void unshared(PWS *pws, const si_block *b, int16_t line) {
  const std::string amount = si_text(b, si_AM, line);
  if (si_prompt_value(box_price_prompt, line) == si_text(b, si_UP, line) || amount.empty()) {
    copy_price(b, line);
    return;
  }
  const uint16_t kept = pws->cur_line;
  pws->cur_line = static_cast<uint16_t>(line);
  const auto extend = [&] {
    si_put(b, si_AM, "", line);
    si_line_extension(pws, static_cast<uint16_t>(pws->db_number));
  };
  extend();
  const bool from_share = si_text(b, si_AM, line) == amount;
  copy_price(b, line);
  if (from_share)
    extend();
  else
    si_put(b, si_AM, amount.c_str(), line);
  pws->cur_line = kept;
}

}  // namespace

void box_share_step(PWS *pws) {
  const si_block *b = si_block_of(pws);
  if (!b || pws->cur_line < 1) return;
  const auto line = static_cast<int16_t>(pws->cur_line);
  if (!(b->doc_flags & si_doc_spread)) {
    copy_price(b, line);
    return;
  }
  // A box line bills nothing of its own when its price is spread.
  if (box_line(b, line)) {
    si_prompt_put(box_price_prompt, line, "");
    return;
  }
  int16_t n = box_number(line);
  if (n == 0) n = number_from_quantities(b);
  const int16_t box = box_line_of(b, line, n);
  const int64_t price = box ? sb_text_to_int64(si_text(b, si_UP, box).c_str()) : 0;
  if (price == 0) {
    unshared(pws, b, line);
    return;
  }

  const int16_t end = end_of_box(b, box);
  money_wide packed = 0;
  for (int16_t f = static_cast<int16_t>(box + 1); f < end; ++f)
    packed += sb_text_to_int64(si_text(b, si_QO, f).c_str());
  // Nothing packed (or more than a number holds): there is nothing to share the price over.
  const std::optional<int64_t> divisor = money_narrow(packed);
  const std::optional<int64_t> share = divisor ? money_div_round(price, *divisor) : std::nullopt;
  if (!share) {
    for (int16_t h = static_cast<int16_t>(box + 1); h < end; ++h) unshared(pws, b, h);
    return;
  }

  // Every packed line of the box takes its share, not only this one.
  for (int16_t h = static_cast<int16_t>(box + 1); h < end; ++h) {
    const auto raised = money_add(sb_text_to_int64(si_text(b, si_UP, h).c_str()), *share);
    if (!raised) {
      copy_price(b, h);
      continue;
    }
    const auto v = static_cast<uint64_t>(*raised);
    char text[share_text_max + 1];
    sb_int64_to_text(static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32), text,
                     share_text_max);
    si_prompt_put(box_price_prompt, h, text);
    si_put(b, si_AM, "", h);
    pws->cur_line = static_cast<uint16_t>(h);
    si_line_extension(pws, static_cast<uint16_t>(pws->db_number));
  }
  pws->cur_line = static_cast<uint16_t>(line);
}

void box_line_cleared(PWS *pws, int16_t line) {
  const si_block *b = si_block_of(pws);
  if (!b || line < 1 || !(b->doc_flags & si_doc_spread)) return;
  // What the line packs counts for nothing while the others are priced; it is put back after.
  const std::string quantity = si_text(b, si_QO, line);
  if (!box_line(b, line)) si_put(b, si_QO, "0", line);
  for (int16_t i = 1; i <= lines_max && !si_text(b, si_IN, i).empty(); ++i) {
    if (i == line) continue;
    pws->cur_line = static_cast<uint16_t>(i);
    box_share_step(pws);
  }
  si_put(b, si_QO, quantity.c_str(), line);
  // The cleared line itself bills nothing, a share no more than its own price.
  if (!box_line(b, line)) copy_price(b, line);
  si_put(b, si_AM, "", line);
  pws->cur_line = static_cast<uint16_t>(line);
}

extern "C" {

int16_t si_qty_totals() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const uint16_t in = pmtlbl("IN"), qo = pmtlbl("QO"), qt = pmtlbl("QT");
  if (!in || !qt) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t file = item_file(db);

  // What line `line` holds: no readable item (the end of what is counted), a box or an item.
  enum class kind { none, box, item };
  auto kind_of = [&](int16_t line) {
    const si_module_ptr rec = si_read(db, si_prompt_link(in, line), file);
    if (!rec) return kind::none;
    return box_is_box_item(rec.get()) ? kind::box : kind::item;
  };
  auto quantity = [&](int16_t line) -> int64_t {
    return str_to_long(si_prompt_value(qo, line).c_str());
  };

  // The current box: the box line at or above the cursor's line.
  int16_t d = static_cast<int16_t>(w->cur_line);
  while (d >= 1 && kind_of(d) == kind::item) --d;
  int64_t in_box = 0;
  for (int16_t f = static_cast<int16_t>(d + 1); f > 0 && kind_of(f) == kind::item; ++f)
    in_box += quantity(f);

  int64_t items = 0, boxes = 0;
  for (int16_t e = 1; e > 0; ++e) {
    const kind k = kind_of(e);
    if (k == kind::none) break;
    (k == kind::box ? boxes : items) += quantity(e);
  }

  int16_t row = 1;
  for (const int64_t total : {in_box, items, boxes}) {
    const auto v = static_cast<uint64_t>(total);
    char t[24];
    si_prompt_put(
        qt, row++,
        str_from_int64(static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32), t, sizeof t - 1));
  }
  return 0;
}

}  // extern "C"
