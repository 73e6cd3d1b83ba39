// The list's rows in the running screen's record.
#include <cstdlib>
#include <string>
#include <vector>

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

namespace {

std::vector<int64_t> dint_list(memory_module *screen, int16_t f) {
  std::vector<int64_t> v(static_cast<size_t>(fld_dint_count(screen, f)));
  for (size_t e = 0; e < v.size(); ++e) v[e] = fld_dint(screen, f, static_cast<int16_t>(e + 1));
  return v;
}

void put_dint_list(memory_module *screen, int16_t f, const std::vector<int64_t> &v) {
  fld_del_dint(screen, f, 0);
  for (size_t e = 0; e < v.size(); ++e) {
    const auto u = static_cast<uint64_t>(v[e]);
    fld_put_dint(screen, f, static_cast<int16_t>(e + 1), static_cast<uint32_t>(u),
                 static_cast<uint32_t>(u >> 32));
  }
}

// An element's text alone (fld_text runs on to the end of the field).
std::string element_text(memory_module *screen, int16_t f, int16_t e) {
  const char *t = fld_text(screen, f, e);
  size_t n = 0;
  while (t[n] && t[n] != '\xFF') ++n;
  return std::string(t, n);
}

void swap_dint(memory_module *screen, int16_t f, int16_t r, int16_t s) {
  const auto a = static_cast<uint64_t>(fld_dint(screen, f, r));
  const auto b = static_cast<uint64_t>(fld_dint(screen, f, s));
  fld_put_dint(screen, f, r, static_cast<uint32_t>(b), static_cast<uint32_t>(b >> 32));
  fld_put_dint(screen, f, s, static_cast<uint32_t>(a), static_cast<uint32_t>(a >> 32));
}

}  // namespace

void ob_swap_rows(memory_module *screen, int32_t r, int32_t s) {
  if (!screen || r < 1 || s < 1 || r == s) return;
  const auto er = static_cast<int16_t>(r), es = static_cast<int16_t>(s);
  for (int16_t f = ob_row::ship_via; f <= ob_row::last_invoiced; ++f) {
    // Copies first: a write may move the record under the texts read.
    const std::string a = element_text(screen, f, er), b = element_text(screen, f, es);
    fld_put(screen, f, er, b.c_str());
    fld_put(screen, f, es, a.c_str());
  }
  for (int16_t f = ob_row::order; f <= ob_row::ship_to; ++f) swap_dint(screen, f, er, es);
  // The accounts of 78 and 79 belong to the row as much as its tax accounts do.
  for (int16_t f = ob_row::tax; f <= ob_row::number; ++f) swap_dint(screen, f, er, es);
  for (int32_t k = 1; k <= ob_row::line_store_fields; ++k) {
    const auto fr = static_cast<int16_t>(ob_row::line_store(r, k));
    const auto fs = static_cast<int16_t>(ob_row::line_store(s, k));
    const std::vector<int64_t> a = dint_list(screen, fr), b = dint_list(screen, fs);
    put_dint_list(screen, fr, b);
    put_dint_list(screen, fs, a);
  }
}
