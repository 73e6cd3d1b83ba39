// The current row's lines in the detail prompts: their texts and the values of the row's line
// store (the accounts' display texts and the serial picking come later).
#include <string>

#include "common/bytes.h"
#include "common/rt/field.h"
#include "common/screen.h"
#include "list.h"

namespace {

constexpr char line_break = '\xFE';
constexpr uint16_t paint_all_lines = 0x4002;  // the value, every line shown

// A row text's lines into the prompt's lines.
void put_lines(uint16_t p, const char *joined) {
  if (!p) return;
  const auto n = static_cast<int16_t>(p);
  fld_del_text(nullptr, n, 0);
  fld_del_dint(nullptr, n, 0);
  const std::string t = joined;
  if (t.empty()) return;
  int16_t line = 1;
  for (size_t at = 0;; ++line) {
    const size_t end = t.find(line_break, at);
    fld_put(nullptr, n, line, t.substr(at, end == std::string::npos ? end : end - at).c_str());
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

void put_values(memory_module *screen, uint16_t p, int32_t row, const int32_t *ks, int count) {
  if (!p) return;
  for (int j = 0; j < count; ++j) {
    const auto n = static_cast<int16_t>(p + j);
    fld_del_dint(nullptr, n, 0);
    const auto f = static_cast<int16_t>(ob_row::line_store(row, ks[j]));
    const int32_t lines = fld_dint_count(screen, f);
    for (int32_t i = 1; i <= lines; ++i) {
      const int64_t v = fld_dint(screen, f, static_cast<int16_t>(i));
      fld_put_dint(nullptr, n, static_cast<int16_t>(i), low_word(v), high_word(v));
    }
  }
}

}  // namespace

void ob_show_order_lines(PWS *w, ordbatch_block *b) {
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!w || !b || !screen) return;
  const int32_t r = b->current_row;
  const bool listed = r >= 1 && r <= b->row_count;
  const auto e = static_cast<int16_t>(listed ? r : 0);
  auto row_text = [&](int16_t f) { return listed ? ob_text(screen, f, e) : std::string(); };
  ob_put(b->pmt[ob_DA], row_text(ob_row::invoice_date).c_str());
  ob_put(b->pmt[ob_LI], row_text(ob_row::last_invoiced).c_str());
  ob_put(b->pmt[ob_SO], row_text(ob_row::number).c_str());
  const struct {
    ob_label label;
    int16_t field;
  } texts[] = {{ob_QO, ob_row::quantities},   {ob_DS, ob_row::descriptions},
               {ob_CD, ob_row::price_levels}, {ob_UP, ob_row::unit_prices},
               {ob_LA, ob_row::amounts},      {ob_TX, ob_row::taxable}};
  for (const auto &t : texts) put_lines(b->pmt[t.label], row_text(t.field).c_str());
  if (b->pmt[ob_IN]) fld_del_text(nullptr, static_cast<int16_t>(b->pmt[ob_IN]), 0);
  if (b->pmt[ob_AC]) fld_del_text(nullptr, static_cast<int16_t>(b->pmt[ob_AC]), 0);
  if (listed) {
    static const int32_t item[] = {1, 20, 21, 22};
    static const int32_t sales[] = {2, 3, 4, 5, 6, 7};
    static const int32_t cost[] = {8, 9, 10, 11, 12, 13};
    static const int32_t stock[] = {14, 15, 16, 17, 18, 19};
    put_values(screen, b->pmt[ob_IN], r, item, 4);
    put_values(screen, b->pmt[ob_AC], r, sales, 6);
    put_values(screen, b->pmt[ob_HC], r, cost, 6);
    put_values(screen, b->pmt[ob_HI], r, stock, 6);
  }
  // The detail prompts are painted again with what they now hold, every line shown of them.
  const uint16_t prompt_was = w->cur_prompt, line_was = w->cur_line;
  for (ob_label l : {ob_DA, ob_SO, ob_LI, ob_QO, ob_DS, ob_CD, ob_UP, ob_LA, ob_TX, ob_IN}) {
    if (!b->pmt[l]) continue;
    w->cur_prompt = b->pmt[l];
    w->cur_line = 1;
    display_prompt(paint_all_lines);
  }
  w->cur_prompt = prompt_was;
  w->cur_line = line_was;
}
