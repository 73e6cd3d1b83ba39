// The seed company's lots and items.
#include "testsupport/seed_records.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"

namespace {

constexpr char lot_table[] = "LOT";

struct text_field {
  int16_t field;
  const char *text;
};
struct link_field {
  int16_t field;
  int16_t element;
  int64_t to;
};

// Files one record and returns its address, or 0 when it could not be made or written. Texts go
// into element 0 of their fields, links into the element named, each 64-bit address split into a
// low and a high word.
int64_t file(int16_t db, uint16_t table, std::initializer_list<text_field> texts,
             std::initializer_list<link_field> links, uint32_t seeds_item = 0) {
  memory_module *r = rcalc(db, table);
  if (!r) return 0;
  for (const text_field &t : texts) fld_put(r, t.field, 0, t.text);
  for (const link_field &l : links)
    fld_put_dint(r, l.field, l.element, low_word(l.to), high_word(l.to));
  // A count of 0 writes no item -12 at all, so a lot without a count lacks the item rather than
  // holding a zero.
  if (seeds_item) {
    uint8_t b[4];
    // The bytes go low byte first on any machine: 3000 becomes B8 0B 00 00.
    put_u32le(b, seeds_item);
    fld_put(r, -12, 4, reinterpret_cast<const char *>(b));
  }
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  return dma;
}

// Adds links (field, element, address) to the record at dma.
bool link(int16_t db, int64_t dma, std::initializer_list<link_field> links) {
  memory_module *r = rcredl(db, low_word(dma), high_word(dma));
  if (!r) return false;
  for (const link_field &l : links)
    fld_put_dint(r, l.field, l.element, low_word(l.to), high_word(l.to));
  return rcwrtd(db, r) != 0;
}

}  // namespace

bool file_seed_records(int16_t db, seed_records *out) {
  if (up_define_table(db, lot_table, "1/4008/20", &out->lot_file) != up_ok) return false;
  if (up_define_table(db, get_item_table, get_item_indexes[0], &out->item_file) != up_ok)
    return false;
  const uint16_t items = out->item_file, lots = out->lot_file;
  auto &at = out->at;

  at["SWEETCORN"] =
      file(db, items, {{1, "SWEETCORN"}, {2, "Sweet corn"}, {18, "50LB BAG"}, {71, "L"}}, {});
  const int64_t corn = at["SWEETCORN"];
  at["L-100"] = file(db, lots, {{1, "L-100"}, {156, "L"}, {157, "100000"}}, {{2, 0, corn}});
  at["L-101"] = file(db, lots, {{1, "L-101"}, {156, "L"}}, {{2, 0, corn}}, 200000);
  at["L-102"] = file(db, lots, {{1, "L-102"}, {156, "L"}}, {{2, 0, corn}});
  // Lot and item name each other, so the item is filed first, the lots with its address in field
  // 2, and only then can the item's list take the addresses of the lots.
  if (!link(db, corn, {{1, 1, at["L-100"]}, {1, 2, at["L-101"]}, {1, 3, at["L-102"]}}))
    return false;

  at["SOYBEAN"] = file(db, items, {{1, "SOYBEAN"}, {6, "2800"}, {28, "60LB BAG"}, {71, "L"}}, {});
  const int64_t soy = at["SOYBEAN"];
  at["S-200"] =
      file(db, lots, {{1, "S-200"}, {39, "4X5LB"}, {61, "50L"}, {156, "L"}}, {{2, 0, soy}}, 3000);
  // S-200 must be filed before this, as its address goes into field 14 here.
  at["S-201"] = file(db, lots, {{1, "S-201"}}, {{2, 0, soy}, {14, 0, at["S-200"]}});
  if (!link(db, soy, {{1, 1, at["S-200"]}, {1, 2, at["S-201"]}})) return false;

  // A lot whose costs are kept per package (each) of its own text; no item's list names it.
  at["L-103"] = file(db, lots, {{1, "L-103"}, {2, "50LB"}, {66, "E"}, {156, "L"}}, {});

  at["OLDCORN"] = file(db, items, {{1, "OLDCORN"}, {18, "10LB BAG"}, {71, "L"}}, {{22, 0, corn}});
  at["BEANKG"] = file(db, items, {{1, "BEANKG"}, {18, "BAG"}, {71, "K"}}, {});
  at["PLUGTRAY"] = file(db, items, {{1, "PLUGTRAY"}, {34, "2.5L"}, {71, "B"}}, {});

  // The calls above go on after a failed record, whose address is then 0; this pass over the map
  // turns any such 0 into a failure of the whole.
  for (const auto &kv : at)
    if (!kv.second) return false;
  return true;
}
