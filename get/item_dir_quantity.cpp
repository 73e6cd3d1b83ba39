// The quantities the item displays show: an item's quantity table, what the documents linked
// to it hold of it, and the quantity text of the lists and the card.
#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/using.h"
#include "get/item_dir.h"

namespace {

constexpr int16_t qty_cost = 7;      // text: unit cost; 64-bit: serial
constexpr int16_t qty_quantity = 8;  // text: quantity; 64-bit: lot
constexpr int16_t qty_location = 9;  // 64-bit: location
constexpr int16_t qty_source = 10;   // 64-bit: source link
constexpr int16_t item_committed = 12;
constexpr int16_t line_quantity = 14;
// Elements are addressed by an int16_t, so counts are capped here before a loop index is narrowed
// to that type; a larger index would not fit.
constexpr int32_t most_lines = 32767;  // elements of one field

}  // namespace

// The longest of the parallel lists decides: two quantity texts beside three location links make
// three entries. Fields 7 and 8 carry text and 64-bit elements under the same number, so field 8
// is counted both ways.
int32_t get_item_entries(memory_module *item) {
  int32_t n = fld_text_count(item, qty_quantity);
  for (int16_t f : {qty_cost, qty_quantity, qty_location, qty_source})
    n = std::max(n, fld_dint_count(item, f));
  return std::min(n, most_lines);
}

// The stored text is already in ten-thousandths, so it is converted without scaling: 25000 means
// 2.5. Document lines differ, see get_item_doc_lines.
int64_t get_item_entry_qty(memory_module *item, int32_t e) {
  return sb_text_to_int64(fld_text(item, qty_quantity, static_cast<int16_t>(e)));
}

item_links get_item_entry_links(memory_module *item, int32_t e) {
  const auto el = static_cast<int16_t>(e);
  return {fld_dint(item, qty_cost, el), fld_dint(item, qty_quantity, el),
          fld_dint(item, qty_location, el)};
}

int64_t get_item_on_hand(memory_module *item) {
  int64_t total = 0;
  const int32_t n = get_item_entries(item);
  for (int32_t e = 1; e <= n; ++e) total += get_item_entry_qty(item, e);
  return total;
}

void get_item_doc_lines(int16_t db, memory_module *item, int64_t item_dma, int16_t docs,
                        int16_t qty_field, const int16_t link_fields[4],
                        const std::function<void(const item_links &, int64_t quantity)> &line) {
  const int32_t n = std::min(fld_dint_count(item, docs), most_lines);
  for (int32_t d = 1; d <= n; ++d) {
    const int64_t at = fld_dint(item, docs, static_cast<int16_t>(d));
    // An empty link is skipped before its two halves are used as a record address.
    if (at <= 0) continue;
    module_ptr doc(rcred(db, low_word(at), high_word(at)));
    if (!doc) continue;  // a document gone since it was linked holds nothing
    const int32_t lines = std::min(fld_dint_count(doc.get(), link_fields[0]), most_lines);
    for (int32_t l = 1; l <= lines; ++l) {
      const auto el = static_cast<int16_t>(l);
      // One document can list many items; only lines whose link equals item_dma exactly are passed
      // on.
      if (fld_dint(doc.get(), link_fields[0], el) != item_dma) continue;
      char text[48];
      str_copy(get_element(doc.get(), qty_field, el).c_str(), text, sizeof text - 1);
      // Scales the local copy in place, so that 2.5 becomes 25000 and matches the unit of the
      // quantity table.
      str_to_scaled(text, 4, sizeof text - 1);
      line({fld_dint(doc.get(), link_fields[1], el), fld_dint(doc.get(), link_fields[2], el),
            fld_dint(doc.get(), link_fields[3], el)},
           sb_text_to_int64(text));
    }
  }
}

// The result is not clamped: 50000 on hand with lines of 30000 and 40000 gives -20000.
int64_t get_item_available(int16_t db, memory_module *item, int64_t item_dma) {
  int64_t available = get_item_on_hand(item);
  // Only the first entry, the line's item, affects this sum; the callback ignores the other links.
  const int16_t links[4] = {2, 7, 9, 10};
  get_item_doc_lines(db, item, item_dma, item_committed, line_quantity, links,
                     [&](const item_links &, int64_t q) { available -= q; });
  return available;
}

std::string get_item_qty_text(int64_t quantity) {
  // Rounding touches the shown text only: 12345 (1.2345) becomes 123 and reads 1.23.
  int64_t hundredths = quantity;
  sb_div_round(&hundredths, 100, 0);
  char value[32], out[40];
  sb_int64_to_text(low_word(hundredths), high_word(hundredths), value, sizeof value - 1);
  using_format(sizeof out - 1, "###,###,###^##", out, value, static_cast<const char *>(nullptr));
  std::string s = out;
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b);
}
