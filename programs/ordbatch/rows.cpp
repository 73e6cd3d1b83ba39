// The list's rows in the running screen's record.
#include <cstdlib>

#include "common/rt/field.h"
#include "ordbatch_block.h"

namespace {

// The 64-bit list `to` becomes a copy of `from`; `from` is emptied.
void move_list(memory_module *screen, int16_t from, int16_t to) {
  fld_del_dint(screen, to, 0);
  const int32_t n = fld_dint_count(screen, from);
  for (int32_t e = 1; e <= n; ++e) {
    const uint64_t v = static_cast<uint64_t>(fld_dint(screen, from, static_cast<int16_t>(e)));
    fld_put_dint(screen, to, static_cast<int16_t>(e), static_cast<uint32_t>(v),
                 static_cast<uint32_t>(v >> 32));
  }
  fld_del_dint(screen, from, 0);
}

}  // namespace

int32_t ob_remove_row(ordbatch_block *b, memory_module *screen, int32_t r) {
  if (r < 1) r = 1;
  const int16_t e = static_cast<int16_t>(r);
  b->grand_total -= std::strtoll(fld_text(screen, ob_row::total, e), nullptr, 10);
  for (int16_t f = ob_row::ship_via; f <= ob_row::last_invoiced; ++f) fld_del_text(screen, f, e);
  // The order's own address goes with the row too, or a later row would be filed against it.
  for (int16_t f = ob_row::order; f <= ob_row::ship_to; ++f) fld_del_dint(screen, f, e);
  for (int16_t f = ob_row::tax; f <= ob_row::number; ++f) fld_del_dint(screen, f, e);
  // Line stores sit at fixed places per row: the later rows' stores move up with their rows.
  const int32_t last = b->row_count > r ? b->row_count : r;
  for (int32_t k = 1; k <= ob_row::line_store_fields; ++k) {
    fld_del_dint(screen, static_cast<int16_t>(ob_row::line_store(r, k)), 0);
    for (int32_t s = r; s < last; ++s)
      move_list(screen, static_cast<int16_t>(ob_row::line_store(s + 1, k)),
                static_cast<int16_t>(ob_row::line_store(s, k)));
  }
  if (b->row_count >= r && b->row_count > 0) --b->row_count;
  if (b->current_row > b->row_count + 1) b->current_row = static_cast<uint16_t>(b->row_count + 1);
  if (b->row_count == 0) {
    b->current_row = 0;
    for (uint8_t &k : b->index_key) k = 0;
  }
  return b->row_count;
}
