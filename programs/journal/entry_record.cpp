// The journal-entry record's table, index and flag item.
#include "entry_record.h"

#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"

namespace {

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

}  // namespace

int32_t jrn_define_table(int16_t db) {
  return up_define_table(db, jrn_table_name, jrn_number_layout, nullptr);
}

uint16_t jrn_file(int16_t db) {
  // A db outside 1 to gb_databases - 1 gives 0 before it can index file_no. A zero in the global
  // block's table falls through to the dictionary lookup by name.
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_journal_entry].file_no[db]) return f;
  return dadfil(db, jrn_table_name);
}

memory_module *jrn_open_number_index(int16_t db) {
  const uint16_t file = jrn_file(db);
  return file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr;
}

bool jrn_flags_belong(uint16_t flags, uint16_t kind) {
  switch (kind) {
    case 1:
      return (flags & jrn_flag_inventory) != 0;
    case 2:
      return (flags & jrn_flag_job) != 0;
    default:
      return (flags & (jrn_flag_inventory | jrn_flag_job)) == 0;
  }
}

uint16_t jrn_flags(memory_module *r) {
  return r ? static_cast<uint16_t>(fld_dint(r, jrn_item_flags, 2)) : 0;
}

void jrn_set_flags(memory_module *r, uint16_t flags) {
  if (!r) return;
  if (flags)
    fld_put_dint(r, jrn_item_flags, 2, flags, 0);
  else
    fld_del_dint(r, jrn_item_flags, 0);
}

// Walks the number index from the first key at or after the wanted one. Entries with the same
// number but different flags have neighbouring keys, so the walk goes on past an entry of another
// journal, or past `except`, until the number part changes.
int64_t jrn_find_number(int16_t db, const char *number, uint16_t kind, int64_t except) {
  if (!number || !*number) return 0;
  module_ptr h(jrn_open_number_index(db));
  if (!h) return 0;
  // The last two bytes of the key are the flag item, so a 32-byte key leaves n = 30. The upper
  // limit of 240 keeps n within both local buffers.
  const int32_t n = index_sig(h.get()) - 2;
  if (n <= 0 || n > 240) return 0;
  uint8_t key[300] = {};
  char want[256] = {};
  str_copy(number, want, n);
  str_trim(want);
  str_upper(want);
  const size_t len = std::strlen(want);
  std::memcpy(key, want, len);
  for (int64_t dma = ixbest(db, h.get(), key); dma; dma = ixstep(db, h.get(), key, 1)) {
    // Keys are padded with zeros past the number: the whole number part must agree.
    if (std::memcmp(key, want, len) != 0 || (len < static_cast<size_t>(n) && key[len] != 0))
      return 0;
    // The flags are stored low byte first: bytes 0x10 and 0x00 at n and n + 1 read as 0x0010, an
    // inventory entry.
    const uint16_t flags = static_cast<uint16_t>(key[n] | (key[n + 1] << 8));
    if (dma != except && jrn_flags_belong(flags, kind)) return dma;
  }
  return 0;
}
