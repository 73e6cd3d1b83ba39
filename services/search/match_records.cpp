// Criteria over a document's lines: the accounts of its transaction's lines and the records
// its lines link to, read through the record engine and compared one by one with srch_step.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "rt/field.h"
#include "rt/search.h"
#include "rt/sysbase.h"
#include "rt/transact.h"

namespace {

// The limit also keeps line numbers within int16_t for the casts below.
constexpr int32_t most_lines = 10000;  // a damaged count never runs away
constexpr int16_t links_per_line = 6;  // account, four centers, job (fields 3 to 8)

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

module_ptr read(int32_t db, int64_t dma) {
  if (dma <= 0) return nullptr;
  return module_ptr(rcred(static_cast<int16_t>(db), low_word(dma), high_word(dma)));
}

bool is_link(const srch_state *s) {
  const int k = s->crit_index;
  if (k < 1 || k > s->crit_count) return false;
  return s->crit_type[k] == srch_type_link || s->crit_type[k] == srch_type_link2;
}

bool link_holds(srch_state *s, int64_t link) {
  if (!link) return false;
  s->val_text_mode = 0;
  s->val_link = link;
  return srch_step(s, srch_link) == srch_matches;
}

// The texts of the record at dma's fields (first elements), one per line of a value.
bool texts_hold(int32_t db, srch_state *s, int64_t dma, std::initializer_list<int16_t> fields) {
  module_ptr r = read(db, dma);
  if (!r) return false;
  std::string text;
  for (int16_t f : fields) {
    // srch_step compares line by line, so "5000" and "Payroll" joined by 0xFF let a key match
    // either one from its own start.
    if (!text.empty()) text += '\xFF';
    const char *t = fld_text(r.get(), f, 1);
    text += t ? t : "";
  }
  s->val_text = text.c_str();
  s->val_text_mode = 1;
  const bool holds = srch_step(s, srch_text) == srch_matches;
  // val_text pointed into the local text, which ends with this call, so the pointer must not stay
  // in the state.
  s->val_text = "";
  return holds;
}

// Transaction line k holds the criterion.
bool line_holds(int32_t db, srch_state *s, memory_module *tj, int16_t k) {
  // A link criterion is compared with the line's six links without reading a record; a text
  // criterion reads the account and tries its fields 1 and 2.
  if (is_link(s)) {
    for (int16_t f = 0; f < links_per_line; ++f)
      if (link_holds(s, fld_dint(tj, static_cast<int16_t>(trn_fld_accounts + f), k))) return true;
    return false;
  }
  const int64_t account = fld_dint(tj, trn_fld_accounts, k);
  return account && texts_hold(db, s, account, {1, 2});
}

}  // namespace

extern "C" {

int16_t srch_match_lines(int32_t db, srch_state *s, memory_module *record, int32_t mode,
                         int32_t field) {
  // crit_index must already stand on the criterion to compare, as after srch_begin; when it is out
  // of range nothing holds.
  if (!s || !record || mode != srch_lines_accounts || field < 0 || field > 0x7FFF)
    return srch_fails;
  module_ptr tj = read(db, fld_dint(record, 1, 1));
  if (!tj) return srch_fails;
  if (field == 0) {
    const int32_t lines = fld_text_count(tj.get(), trn_fld_amounts);
    for (int32_t k = 1; k <= lines && k <= most_lines; ++k)
      if (line_holds(db, s, tj.get(), static_cast<int16_t>(k))) return srch_matches;
    return srch_fails;
  }
  const int32_t listed = fld_text_count(record, static_cast<int16_t>(field));
  for (int32_t e = 1; e <= listed && e <= most_lines; ++e) {
    const char *t = fld_text(record, static_cast<int16_t>(field), static_cast<int16_t>(e));
    const int64_t k = sb_text_to_int64(t);
    // A listed number outside 1 to most_lines is skipped, and the rest of the list is still tried.
    if (k < 1 || k > most_lines) continue;
    if (line_holds(db, s, tj.get(), static_cast<int16_t>(k))) return srch_matches;
  }
  return srch_fails;
}

int16_t srch_match_links(int32_t db, srch_state *s, memory_module *record, int32_t first,
                         int32_t count) {
  // The last field, first + count - 1, must fit int16_t because the field numbers are cast to it
  // below.
  if (!s || !record || first < 1 || count < 1 || first + count - 1 > 0x7FFF) return srch_fails;
  int32_t lines = 0;
  // The fields may differ in length, so the longest decides: two items and one serial make two
  // lines, and the empty serial of the second is skipped below.
  for (int32_t f = first; f < first + count; ++f)
    lines = std::max(lines, fld_dint_count(record, static_cast<int16_t>(f)));
  const bool by_link = is_link(s);
  for (int32_t n = 1; n <= lines && n <= most_lines; ++n) {
    for (int32_t f = first; f < first + count; ++f) {
      const int64_t link = fld_dint(record, static_cast<int16_t>(f), static_cast<int16_t>(n));
      if (!link) continue;
      // A link criterion needs only the link itself, while a text criterion reads each linked
      // record to compare its field 1.
      if (by_link ? link_holds(s, link) : texts_hold(db, s, link, {1})) return srch_matches;
    }
  }
  return srch_fails;
}

}  // extern "C"
