// Sorting the list by customer: the rows in the order of their customers' sort texts (field 3
// of the name record), each row keeping its lines.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "list.h"

namespace {

constexpr uint32_t op_paint_value = 0x2000;

std::string sort_text(int16_t db, int64_t name) {
  memory_module *n = rcredf(db, low_word(name), high_word(name), dadfil(db, get_name_table));
  if (!n) return {};
  std::string t = ob_text(n, 3, 1);
  sb_free_module(n);
  return t;
}

}  // namespace

void ob_sort_rows(PWS *w, ordbatch_block *b, memory_module *screen) {
  // Rows without a customer keep their places; the others are sorted among the places they
  // hold, equal customers in the order they were listed.
  std::vector<int32_t> places;
  std::vector<std::string> keys;
  for (int32_t r = 1; r <= b->row_count; ++r) {
    const int64_t name = fld_dint(screen, ob_row::name, static_cast<int16_t>(r));
    if (!name) continue;
    places.push_back(r);
    keys.push_back(sort_text(static_cast<int16_t>(w->db_number), name));
  }
  std::vector<size_t> order(places.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return str_compare(keys[x].c_str(), keys[y].c_str()) < 0;
  });
  // Rows move only by exchanges: where[k] is the place row k (by its first place) holds now,
  // at[p] the row at place p.
  std::vector<size_t> where(places.size()), at(places.size());
  std::iota(where.begin(), where.end(), size_t{0});
  std::iota(at.begin(), at.end(), size_t{0});
  for (size_t p = 0; p < order.size(); ++p) {
    const size_t from = where[order[p]];
    if (from == p) continue;
    ob_swap_rows(screen, places[p], places[from]);
    const size_t displaced = at[p];
    at[from] = displaced;
    where[displaced] = from;
    at[p] = order[p];
    where[order[p]] = p;
  }
}

void ob_resort() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b) return;
  ob_put(b->pmt[ob_status], "Resorting...");
  if (b->pmt[ob_status]) prompt(op_paint_value, b->pmt[ob_status]);
  ob_save_order_lines(w, b);
  if (memory_module *screen = fld_slot_mmd(0, 0)) ob_sort_rows(w, b, screen);
  ob_show_list_page(w, b, 0);
  ob_show_order_lines(w, b);
  ob_highlight_list_line(w, b);
  w->pws_flags1 |= pws1_stay;
  ob_put(b->pmt[ob_status], "");
  if (b->pmt[ob_status]) prompt(op_paint_value, b->pmt[ob_status]);
}
