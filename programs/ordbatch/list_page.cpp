// The list window: the rows shown through the list columns "LD" to "IT", the current row lit,
// scrolling by a line, the status line of the current row and the detail prompts saved back
// into the row.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/prompt_record.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "list.h"
#include "programs/common/list_window.h"

namespace {

constexpr char line_break = '\xFE';
constexpr char element_sep = '\xFF';
constexpr int name_max = 99;
constexpr int status_max = 299;

// The list columns in their order after "LD": date, name, description, tax, total.
constexpr int column_count = 5;

memory_module *screen_data() {
  return fld_slot_mmd(0, 0);
}

// Prompt numbers of the columns; 0 for all when the screen lacks "LD".
uint16_t column(const ordbatch_block *b, int c) {
  return b->pmt[ob_LD] ? static_cast<uint16_t>(b->pmt[ob_LD] + c) : 0;
}

// Up to the first line break.
std::string first_line(const std::string &s) {
  const size_t at = s.find(line_break);
  return at == std::string::npos ? s : s.substr(0, at);
}

// Paints the columns again, every line shown of them, not as the current prompt: the run time
// lights the current line itself when it takes the list's input again.
void paint_columns(PWS *w, const ordbatch_block *b) {
  // A text selected in the list belonged to the rows shown before.
  if (w->drag_prompt == b->pmt[ob_LD] || w->cur_prompt == b->pmt[ob_LD]) {
    w->sel_start_col = w->sel_end_col = 0;
    w->sel_start_line = w->sel_end_line = 0;
  }
  list_window_paint(w, b->pmt[ob_LD], column_count);
}

}  // namespace

std::string ob_text(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  size_t n = 0;
  while (t[n] && t[n] != element_sep) ++n;
  return std::string(t, n);
}

int32_t ob_window_lines(PWS *w, ordbatch_block *b) {
  return list_window_lines(w, b->pmt[ob_LD], &b->display_lines);
}

int32_t ob_first_shown(const ordbatch_block *b) {
  return list_window_first_row(b->current_row, b->display_line);
}

std::string ob_customer_name(PWS *w, memory_module *screen, int32_t row) {
  const int64_t name = fld_dint(screen, ob_row::name, static_cast<int16_t>(row));
  if (name <= 0) return {};
  const int16_t db = static_cast<int16_t>(w->db_number);
  memory_module *n = rcredf(db, low_word(name), high_word(name), dadfil(db, get_name_table));
  if (!n) return {};
  std::string text = ob_text(n, 2, 1);
  sb_free_module(n);
  if (text.size() > name_max) text.resize(name_max);
  return text;
}

void ob_fill_list_line(PWS *w, ordbatch_block *b, int32_t d, int32_t row) {
  memory_module *screen = screen_data();
  if (!screen || !b->pmt[ob_LD] || d < 1) return;
  const auto line = static_cast<int16_t>(d);
  const auto e = static_cast<int16_t>(row);
  const bool listed = row >= 1 && row <= b->row_count;
  std::string texts[column_count];
  if (listed) {
    texts[0] = ob_text(screen, ob_row::invoice_date, e);
    texts[1] = ob_customer_name(w, screen, row);
    texts[2] = first_line(ob_text(screen, ob_row::descriptions, e));
    texts[3] = ob_text(screen, ob_row::tax, e);
    texts[4] = ob_text(screen, ob_row::total, e);
  }
  for (int c = 0; c < column_count; ++c) {
    const auto p = static_cast<int16_t>(column(b, c));
    // Past the last row the column's line goes, so that no stale row stays below the list.
    if (listed || line <= fld_text_count(nullptr, p)) fld_put(nullptr, p, line, texts[c].c_str());
  }
}

void ob_show_list_page(PWS *w, ordbatch_block *b, int32_t display_line) {
  if (!w || !b || !b->pmt[ob_LD]) return;
  const int32_t lines = ob_window_lines(w, b);
  const int32_t first = ob_first_shown(b);
  if (display_line != 0) {
    ob_fill_list_line(w, b, display_line, first + display_line - 1);
  } else {
    for (int32_t d = 1; d <= lines; ++d) ob_fill_list_line(w, b, d, first + d - 1);
    // Lines below the window (left by an earlier, longer list) go too.
    list_window_trim(b->pmt[ob_LD], column_count, lines);
  }
  paint_columns(w, b);
}

void ob_scroll_list(PWS *w, ordbatch_block *b, int32_t direction) {
  if (!w || !b || !b->pmt[ob_LD]) return;
  const int32_t lines = ob_window_lines(w, b);
  list_window_shift(b->pmt[ob_LD], column_count, lines, direction);
  ob_show_list_page(w, b, direction < 0 ? 1 : lines);
}

void ob_highlight_list_line(PWS *w, ordbatch_block *b) {
  if (!w || !b || !b->pmt[ob_LD]) return;
  const uint16_t d = b->display_line ? b->display_line : 1;
  hilite(b->pmt[ob_LD], d);
}

std::string ob_status_text(const ordbatch_block *b) {
  memory_module *screen = screen_data();
  if (!screen || !b->pmt[ob_LD]) return {};
  const auto e = static_cast<int16_t>(b->current_row);
  const int16_t d = static_cast<int16_t>(b->display_line ? b->display_line : 1);
  char date[16] = {};
  const std::string shown_date = ob_text(nullptr, static_cast<int16_t>(column(b, 0)), d);
  using_format(sizeof date - 1, "' /  /   '", date, shown_date.c_str(),
               static_cast<const char *>(nullptr));
  std::string text = "Order No.: ";
  text += b->current_row ? ob_text(screen, ob_row::number, e) : "";
  text += "   ";
  text += date;
  text += "   ";
  text += ob_text(nullptr, static_cast<int16_t>(column(b, 1)), d);
  text += "   ";
  text += ob_text(nullptr, static_cast<int16_t>(column(b, 2)), d);
  if (text.size() > status_max) text.resize(status_max);
  return text;
}

namespace {

// A prompt's lines joined with line breaks, as a row keeps them.
std::string joined_lines(uint16_t p) {
  std::string out;
  const int32_t n = p ? fld_text_count(nullptr, static_cast<int16_t>(p)) : 0;
  for (int32_t l = 1; l <= n; ++l) {
    if (l > 1) out += line_break;
    out += ob_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(l));
  }
  return out;
}

bool line_empty(uint16_t p, int32_t line) {
  return !p || ob_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line)).empty();
}

int64_t value_at(uint16_t p, int32_t offset, int32_t line) {
  return p ? fld_dint(nullptr, static_cast<int16_t>(p + offset), static_cast<int16_t>(line)) : 0;
}

void put_line_value(memory_module *screen, int32_t row, int32_t k, int32_t line, int64_t v) {
  fld_put_dint(screen, static_cast<int16_t>(ob_row::line_store(row, k)), static_cast<int16_t>(line),
               low_word(v), high_word(v));
}

}  // namespace

void ob_save_order_lines(PWS *w, ordbatch_block *b) {
  if (!w || !b || !b->detail_changed) return;
  b->detail_changed = 0;
  memory_module *screen = screen_data();
  const int32_t r = b->current_row;
  if (!screen || r < 1) return;
  const auto e = static_cast<int16_t>(r);
  fld_put(screen, ob_row::invoice_date, e,
          ob_text(nullptr, static_cast<int16_t>(b->pmt[ob_DA]), 1).c_str());
  const struct {
    ob_label label;
    int16_t field;
  } texts[] = {{ob_QO, ob_row::quantities},   {ob_DS, ob_row::descriptions},
               {ob_CD, ob_row::price_levels}, {ob_UP, ob_row::unit_prices},
               {ob_TX, ob_row::taxable},      {ob_LA, ob_row::amounts}};
  for (const auto &t : texts) {
    if (!b->pmt[t.label]) continue;
    const std::string lines = joined_lines(b->pmt[t.label]);
    // The row holds all the lines in one element: separators inside it would split the row.
    std::string kept = lines;
    std::replace(kept.begin(), kept.end(), element_sep, line_break);
    fld_put(screen, t.field, e, kept.c_str());
  }
  // The whole store is written again: a value left from a line since taken out would pass to
  // the line that comes into its place.
  for (int32_t k = 1; k <= ob_row::line_store_fields; ++k)
    fld_del_dint(screen, static_cast<int16_t>(ob_row::line_store(r, k)), 0);
  const uint16_t qo = b->pmt[ob_QO], up = b->pmt[ob_UP];
  const uint16_t in = b->pmt[ob_IN], ac = b->pmt[ob_AC], hc = b->pmt[ob_HC], hi = b->pmt[ob_HI];
  for (int32_t i = 1; !line_empty(qo, i) || !line_empty(up, i); ++i) {
    // Each link only while the one before it is set, and only values that are there.
    auto store_chain = [&](uint16_t p, int32_t first_k, int32_t count, const int32_t *ks) {
      for (int32_t j = 0; j < count; ++j) {
        const int64_t v = value_at(p, j, i);
        if (!v) break;
        put_line_value(screen, r, ks ? ks[j] : first_k + j, i, v);
      }
    };
    // The item, then each of its serial, lot and location that is set: a lot or a location
    // goes without a serial.
    static const int32_t item_ks[] = {1, 20, 21, 22};
    if (value_at(in, 0, i))
      for (int32_t j = 0; j < 4; ++j)
        if (const int64_t v = value_at(in, j, i)) put_line_value(screen, r, item_ks[j], i, v);
    store_chain(ac, 2, 5, nullptr);
    if (const int64_t v = value_at(ac, 5, i)) put_line_value(screen, r, 7, i, v);
    store_chain(hc, 8, 6, nullptr);
    store_chain(hi, 14, 6, nullptr);
  }
}
