// The invoice table of a company database: its definition with the number and PO indexes.
#include <cstring>

#include "common/bytes.h"
#include "common/record.h"
#include "common/record_image.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/userprefs.h"

namespace {

bool has_index(memory_module *definition, int16_t k, const char *layout) {
  const char *t = fld_text(definition, idx_def_field, k);
  const size_t n = std::strlen(layout);
  // The stored text must end right after the layout, at a zero or 0xFF byte, so a longer one that
  // merely starts the same is no match.
  return std::strncmp(t, layout, n) == 0 && (t[n] == 0 || static_cast<unsigned char>(t[n]) == 0xFF);
}

}  // namespace

int32_t si_define_invoice_table(int16_t db) {
  uint16_t file = 0;
  if (int rc = up_define_table(db, inv_table_name, inv_table_indexes[0], &file); rc != up_ok)
    return rc;
  constexpr int16_t count = sizeof inv_table_indexes / sizeof inv_table_indexes[0];
  // The first layout went in with the table, so k starts at 2 and its layout sits at k - 1.
  for (int16_t k = 2; k <= count; ++k) {
    // Read afresh on each pass, since the write below gives up the previous copy.
    si_module_ptr found(dadfilEX(db, inv_table_name, nullptr));
    const int64_t at = found ? rec_mldma(found->record) : 0;
    si_module_ptr d(at ? rcredl(db, low_word(at), high_word(at)) : nullptr);
    if (!d) return up_io_error;
    // An index already described is left alone, so a repeated call adds only those still absent.
    if (has_index(d.get(), k, inv_table_indexes[k - 1])) continue;
    if (!idx_describe(d.get(), k, inv_table_indexes[k - 1]) ||
        idx_setup(db, file, d.get(), k, inv_table_name) != idx_ok)
      return up_io_error;
    if (rcwrtd(db, d.release()) == 0) return up_io_error;
  }
  return up_ok;
}
