// Reading the records the forms print, the same way for every reader (invoices, purchases,
// paychecks): a field's text, its scaled numbers and quantities, a linked record, the lines of
// the document's journal entry and the key a number index keeps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/rt/memory_module.h"
#include "common/rt/transact.h"

// A record buffer owned, let go on every way out.
struct rpg_module_free {
  void operator()(memory_module *m) const;
};
using rpg_module_ptr = std::unique_ptr<memory_module, rpg_module_free>;

// Element element of the record's field up to its separator ("" when there is none).
std::string rpg_text_of(memory_module *r, int16_t field, int16_t element);
// A text into a fixed field of a document, cut to its room.
template <size_t N>
void rpg_put(char (&dst)[N], const std::string &src) {
  std::snprintf(dst, N, "%s", src.c_str());
}
// The record at dma (none for 0 or less).
rpg_module_ptr rpg_read_at(int16_t db, int64_t dma);
// A scaled number as its field keeps it; a list marker (a byte from 0x80) or nothing is 0.
int64_t rpg_number_of(const std::string &t);
// A quantity as a document keeps it, a plain decimal ("2.5"), with four implied decimals.
int64_t rpg_quantity_of(const std::string &t);

// The journal entry at entry: its head into head and its lines (none when it cannot be read).
std::vector<trn_line> rpg_entry_lines(int16_t db, int64_t entry, trn_entry *head);
// The amount of the entry line whose number (1 = the first) element element of the record's
// field holds, 0 when it names none of lines.
int64_t rpg_entry_amount(const std::vector<trn_line> &lines, memory_module *r, int16_t field,
                         int16_t element);

// The key of a number as the programs keep it in a number index: blanks dropped, upper case,
// cut to width characters (at most key_room - 1) -> its length.
size_t rpg_index_key(const char *number, size_t width, uint8_t *key, size_t key_room);
