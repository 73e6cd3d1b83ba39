// The job record's file, number index and fields.
#include "job_record.h"

#include <cstring>
#include <memory>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"

namespace {

// Turns a typed job number into a record address and the address into a record in memory, then
// reads that record's parts. job_key_text and job_find lead from text to address, and job_read or
// job_read_locked from address to a record the caller must free. The functions that read a record
// accept null and answer 0, false or empty text. Address 0 stands for no job throughout.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

}  // namespace

uint16_t job_file_no(int16_t db) {
  return db > 0 ? dadfil(db, get_job_table) : 0;
}

std::string job_key_text(const std::string &number) {
  size_t a = number.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t e = number.find_last_not_of(' ');
  std::string t = number.substr(a, e - a + 1);
  if (t.size() > job_number_max) t.resize(job_number_max);
  return t;
}

int64_t job_find(int16_t db, const std::string &number) {
  const std::string key = job_key_text(number);
  const uint16_t file = job_file_no(db);
  if (key.empty() || !file) return 0;
  module_ptr h(idx_open(db, static_cast<int16_t>(file), 1));
  if (!h) return 0;
  const uint32_t sig = index_sig(h.get());
  // The key as the index builds it: upper case and without blanks, zero-filled.
  uint8_t element[300] = {};
  uint32_t n = 0;
  // Typed " ab 12 " is trimmed to "ab 12" and looked up as "AB12". Characters beyond the index's
  // key length are left out, and the 255 limit keeps zeros behind the key.
  for (char c : key) {
    if (c == ' ') continue;
    if (n >= sig || n >= 255) break;
    element[n++] = static_cast<uint8_t>(str_upper_char(static_cast<unsigned char>(c)));
  }
  if (!n) return 0;
  return ixexac(db, h.get(), element);
}

memory_module *job_read(int16_t db, int64_t dma) {
  if (dma <= 0) return nullptr;
  return rcredf(db, low_word(dma), high_word(dma), job_file_no(db));
}

memory_module *job_read_locked(int16_t db, int64_t dma) {
  if (dma <= 0) return nullptr;
  memory_module *r = rcredl(db, low_word(dma), high_word(dma));
  // rcredl is given no file number, so the file is compared afterwards and a record of another
  // file is freed.
  if (r && acc_rec_fileno(r) != job_file_no(db)) {
    sb_free_module(r);
    return nullptr;
  }
  return r;
}

int64_t job_dma_of(memory_module *r) {
  // The lock mark sits in the low word and is masked out, so the result compares equal to stored
  // links.
  return r ? join_i64(r->block->dma_lo & ~mmd_lock_mark, r->block->dma_hi) : 0;
}

uint16_t job_flags(memory_module *r) {
  return r ? static_cast<uint16_t>(fld_dint(r, job_item_flags, 2)) : 0;
}

bool job_is_class(memory_module *r) {
  return (job_flags(r) & job_flag_class) != 0;
}

int64_t job_master(memory_module *r) {
  return r ? fld_dint(r, job_fld_master, 0) : 0;
}

std::string job_field_text(memory_module *r, int16_t field) {
  if (!r) return "";
  const char *t = fld_text(r, field, 1);
  return std::string(t, std::strcspn(t, "\xFF"));
}

int32_t job_list_count(memory_module *r, int16_t field) {
  if (!r) return 0;
  const int32_t n = fld_dint_count(r, field);
  // Zero elements end the list early: 5, 0, 7 counts as 1, and job_list_add_once would then write
  // to element 2.
  for (int16_t e = 1; e <= n; ++e)
    if (!fld_dint(r, field, e)) return e - 1;
  return n;
}

bool job_list_add_once(memory_module *r, int16_t field, int64_t v) {
  const int32_t n = job_list_count(r, field);
  for (int16_t e = 1; e <= n; ++e)
    if (fld_dint(r, field, e) == v) return false;
  fld_put_dint(r, field, static_cast<int16_t>(n + 1), low_word(v), high_word(v));
  return true;
}
