// The tables the lookups read: their file numbers in a database, index handles of a lookup's
// own, and the records read from them, released on every way out.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "common/rt/sysbase.h"

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
// A record or index handle the holder releases.
using module_ptr = std::unique_ptr<memory_module, module_free>;

// The name file of db and handles of its indexes 1 to 3 opened for one lookup (a search moves a
// handle's path, so a handle never serves two threads). A missing index stays null.
struct name_file {
  int16_t db = 0;
  uint16_t file = 0;
  module_ptr index[3];
};

// The file number of table in db: the standard-file cache's when group >= 0 names it there,
// else the data dictionary's; 0 when the database has no such table.
uint16_t get_table_file(int16_t db, const char *table, int group);
// Opens the name file of db: false when it has none.
bool get_open_names(int16_t db, name_file *out);
// The name record at dma, null when none stands there in the name file.
module_ptr get_read_name(const name_file &f, int64_t dma);
// True when the name record is of kind (1 to 4): its field `kind` holds a 64-bit value.
bool get_name_is(memory_module *name, int32_t kind);
// One element's text (fld_text gives it up to the separator that ends it).
std::string get_element(memory_module *r, int16_t field, int16_t element);
