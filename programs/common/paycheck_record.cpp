// The paycheck table, its check-number index and the rate scale of its flag word.
#include "paycheck_record.h"

#include <cstring>
#include <string>

#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "record/index_key.h"

namespace {

// The standard-file group of the paychecks (the file per database, its one index).
constexpr int std_paychecks = 11;

// Cuts the text at the first 0xFF, then strips blanks on both sides; null or all blanks gives an
// empty string.
std::string trimmed(const char *text) {
  std::string s = text ? text : "";
  const size_t end = s.find('\xFF');
  if (end != std::string::npos) s.resize(end);
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace

int32_t pj_define_table(int16_t db) {
  return up_define_table(db, pj_table_name, pj_number_layout, nullptr);
}

uint16_t pj_file(int16_t db) {
  // The database number indexes file_no below, so it is checked against the array's bounds first.
  if (db < 1 || db >= gb_databases) return 0;
  // The file number held in the global block is preferred; the data dictionary is asked only when
  // that entry is 0.
  if (uint16_t f = globals_block()->std_files[std_paychecks].file_no[db]) return f;
  return dadfil(db, pj_table_name);
}

memory_module *pj_open_number_index(int16_t db) {
  const uint16_t file = pj_file(db);
  return file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr;
}

int64_t pj_find_in(int16_t db, uint16_t file, const char *number) {
  std::string key = trimmed(number);
  // Trimmed a second time, since cutting at the key length can leave a blank at the new end.
  if (key.size() > pj_number_length) key = trimmed(key.substr(0, pj_number_length).c_str());
  if (key.empty() || !file) return 0;
  memory_module *h = idx_open(db, static_cast<int16_t>(file), 1);
  if (!h) return 0;
  memory_module *scratch = rctmp();
  int64_t dma = 0;
  const uint8_t *d = ix_handle_desc(h);
  // Both the description and the scratch record can be null. The lookup is then skipped and the
  // releases below still run.
  if (d && scratch) {
    fld_put(scratch, pj_field::number, 1, key.c_str());
    uint8_t element[300] = {};
    const uint16_t which = 1;
    uint16_t repeat = 0;
    char words[512];
    if (bldkey(scratch, element, h, &which, &repeat, sizeof element, words, sizeof words) ==
        ix_key_built) {
      // The 8 bytes behind the key are the address part, cleared so that the search goes by the
      // number alone.
      std::memset(element + ix_desc_key_length(d), 0, 8);
      dma = ixexac(db, h, element);
    }
  }
  if (scratch) sb_free_module(scratch);
  sb_free_module(h);
  return dma;
}

int64_t pj_find_number(int16_t db, const char *number) {
  return pj_find_in(db, pj_file(db), number);
}

int64_t pj_rate_scale(uint16_t flags) {
  // Tested first, so a word with both bits set scales by 100.
  if (flags & pj_flag_rate4) return 100;
  if (flags & pj_flag_rate3) return 10;
  return 1;
}

// The inverse of pj_rate_scale for 100, 10 and 1; a different scale gives no bits and reads back
// as 1.
uint16_t pj_rate_bits(int64_t scale) {
  return scale == 100 ? pj_flag_rate4 : scale == 10 ? pj_flag_rate3 : 0;
}
