/*
 * Shares a needed quantity out over picked records, one document line per record that can still be
 * read. serial_fill_lines takes the kind, number and description from the record, builds a
 * serial_line and passes it to the caller's target, through which the document is changed.
 */
#include "serial_lines.h"

#include <memory>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/texts.h"
#include "rt/field.h"
#include "rt/sysbase.h"

namespace {

constexpr int16_t aux_flags = -2;  // raw item: the record's flag word (2 bytes)

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Element 1 of a field's text, up to its separator.
std::string first_text(memory_module *r, int16_t field) {
  const auto *t = reinterpret_cast<const unsigned char *>(fld_text(r, field, 1));
  std::string s;
  for (; t && *t && *t != text_sep_element; ++t) s += static_cast<char>(*t);
  return s;
}

uint16_t kind_of(memory_module *r) {
  uint8_t raw[2] = {};
  fld_raw_copy(r, aux_flags, raw, 2);
  return get_u16le(raw);
}

}  // namespace

// Serial is tested first, so a kind with both bits goes to link 1.
int serial_companion(uint16_t kind) {
  if (kind & get_aux_serial) return 1;
  if (kind & get_aux_lot) return 2;
  return 3;
}

int16_t serial_fill_lines(int16_t db, const std::vector<std::pair<int64_t, int64_t>> &picked,
                          int64_t needed, int16_t line, const std::string &item_text,
                          const std::string &description, serial_line_target &target) {
  const uint16_t aux_file = dadfil(db, get_aux_table);
  int64_t budget = needed;
  int16_t filled = 0;  // the last line filled, 0 = none yet
  for (const auto &[dma, quantity] : picked) {
    if (budget <= 0) break;
    // With 50000 needed, picks of 30000 and 40000 give 30000 and 20000. A negative pick counts as
    // 0 but still takes a line.
    const int64_t q = quantity < budget ? (quantity > 0 ? quantity : 0) : budget;
    module_ptr r(aux_file ? rcredf(db, low_word(dma), high_word(dma), aux_file) : nullptr);
    if (!r) continue;  // gone since it was listed
    int16_t at = line;
    if (filled) {
      if (!target.open_line(line, filled)) break;
      at = static_cast<int16_t>(filled + 1);
    }
    // Charged only once the record is read and its line is open, so the share of a record that is
    // gone passes to the records after it.
    budget -= q;
    serial_line l;
    l.record = dma;
    l.quantity = q;
    l.companion = serial_companion(kind_of(r.get()));
    // Built from the caller's text, not from the copied line, which was already filled for the
    // first record.
    l.item_text = item_text + "." + first_text(r.get(), 1);
    const std::string own = first_text(r.get(), 5);
    l.description = own.empty() ? description : description + ", " + own;
    target.fill(at, l);
    filled = at;
  }
  return filled;
}
