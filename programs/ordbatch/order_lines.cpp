// The current row's lines in the detail prompts: their texts, the values of the row's line
// store, each line's item with its serial, lot and location and its sales account; a line
// whose item needs a serial number or lot and has none offers to pick them.
#include <initializer_list>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "list.h"

namespace {

constexpr char line_break = '\xFE';
constexpr int32_t account_width = 60;
constexpr int16_t item_flags = -2;  // raw item of the item record: its flag word (4 bytes)
constexpr char serial_question[] = "This invoice requires serial numbers. Select them now";

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

int64_t value_at(uint16_t p, int offset, int32_t line) {
  return p ? fld_dint(nullptr, static_cast<int16_t>(p + offset), static_cast<int16_t>(line)) : 0;
}

bool line_empty(uint16_t p, int32_t line) {
  return !p || ob_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line)).empty();
}

memory_module *read_of(int16_t db, int64_t dma, const char *table) {
  return dma > 0 ? rcredf(db, low_word(dma), high_word(dma), dadfil(db, table)) : nullptr;
}

// The sales account of line i (its six links in "AC" to "AC"+5) as text into "AC".
void account_text(const ordbatch_block *b, int32_t i) {
  const uint16_t ac = b->pmt[ob_AC];
  if (!ac) return;
  const RelGL gl{value_at(ac, 0, i), value_at(ac, 1, i), value_at(ac, 2, i),
                 value_at(ac, 3, i), value_at(ac, 4, i), value_at(ac, 5, i)};
  char text[account_width + 1] = {};
  if (gl.gl_account || gl.gl_job) dspaccount(&gl, text, account_width);
  fld_put(nullptr, static_cast<int16_t>(ac), static_cast<int16_t>(i), text);
}

// Line i's "IN" text: the item's number, then "." and the number of each of its serial, lot
// and location that can be read. -> whether the line still needs a serial number or lot.
bool item_text(const ordbatch_block *b, int16_t db, int32_t i) {
  const uint16_t in = b->pmt[ob_IN];
  if (!in) return false;
  module_ptr item(read_of(db, value_at(in, 0, i), get_item_table));
  if (!item) return false;
  std::string text = ob_text(item.get(), 1, 1);
  bool any = false;
  for (int k = 1; k <= 3; ++k) {
    const int64_t dma = value_at(in, k, i);
    any = any || dma != 0;
    if (module_ptr r{read_of(db, dma, get_aux_table)}) text += "." + ob_text(r.get(), 1, 1);
  }
  fld_put(nullptr, static_cast<int16_t>(in), static_cast<int16_t>(i), text.c_str());
  uint8_t flags[4] = {};
  fld_raw_copy(item.get(), item_flags, flags, 4);
  return (get_u32le(flags) & get_item_aux_required) && !any;
}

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

// Line i of the detail prompts holds a quantity or a unit price (the lines run until one holds
// neither).
bool line_held(const ordbatch_block *b, int32_t i) {
  return !line_empty(b->pmt[ob_QO], i) || !line_empty(b->pmt[ob_UP], i);
}

// The labels' detail prompts painted again with what they now hold, every line shown of them;
// the current prompt and line are left as they were.
void paint_every_line(PWS *w, const ordbatch_block *b, std::initializer_list<ob_label> labels) {
  const uint16_t prompt_was = w->cur_prompt, line_was = w->cur_line;
  for (ob_label l : labels) {
    if (!b->pmt[l]) continue;
    w->cur_prompt = b->pmt[l];
    w->cur_line = 1;
    display_prompt(ppm_all_lines);
  }
  w->cur_prompt = prompt_was;
  w->cur_line = line_was;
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
  for (ob_label l : {ob_IN, ob_AC, ob_HC, ob_HI})
    if (const uint16_t p = b->pmt[l])
      for (int j = 0; j < (l == ob_IN ? 4 : 6); ++j)
        fld_del_dint(nullptr, static_cast<int16_t>(p + j), 0);
  bool ask = false;
  if (listed) {
    static const int32_t item[] = {1, 20, 21, 22};
    static const int32_t sales[] = {2, 3, 4, 5, 6, 7};
    static const int32_t cost[] = {8, 9, 10, 11, 12, 13};
    static const int32_t stock[] = {14, 15, 16, 17, 18, 19};
    put_values(screen, b->pmt[ob_IN], r, item, 4);
    put_values(screen, b->pmt[ob_AC], r, sales, 6);
    put_values(screen, b->pmt[ob_HC], r, cost, 6);
    put_values(screen, b->pmt[ob_HI], r, stock, 6);
    const auto db = static_cast<int16_t>(w->db_number);
    for (int32_t i = 1; line_held(b, i); ++i) {
      account_text(b, i);
      ask = item_text(b, db, i) || ask;
    }
  }
  // The detail prompts are painted again with what they now hold, every line shown of them.
  paint_every_line(w, b, {ob_DA, ob_SO, ob_LI, ob_QO, ob_DS, ob_CD, ob_UP, ob_LA, ob_TX, ob_IN});
  const uint16_t prompt_was = w->cur_prompt, line_was = w->cur_line;
  if (!ask) return;
  redisplay();
  if (msg_choose(msg_ask_no, serial_question, 19, 20) != 1) return;
  // Each line that still needs them picks its records; the lines it fills are passed over.
  const auto db = static_cast<int16_t>(w->db_number);
  for (int32_t i = 1; line_held(b, i); ++i) {
    if (!item_text(b, db, i)) continue;
    w->cur_line = static_cast<uint16_t>(i);
    ob_pick_serials(w, b);
    if (w->cur_line > i) i = w->cur_line;
  }
  w->cur_line = line_was;
  for (int32_t i = 1; line_held(b, i); ++i) item_text(b, db, i);
  w->cur_prompt = prompt_was;
  paint_every_line(w, b, {ob_QO, ob_DS, ob_LA, ob_IN});
}
