// Record operations of the tests that run two processes with the page cache on: one text field
// of a record of file 5 in database 1, each operation ended the way a screen ends its change
// (its locks released, its cache batch announced).
#pragma once
#include <cstdint>
#include <string>

#include "common/bytes.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "record/lock.h"
#include "record/page_cache.h"
#include "record/reads.h"
#include "record/writes.h"

namespace cached_records {

constexpr uint16_t record_file = 5;

// What a screen does at the end of its change: its locks go, its batch is announced.
inline void finish_change() {
  rcdunlok(-1, 0, 0);
  end_cache_batch();
}

// Each gives what acknowledges it (a record's place, a nonzero rewrite, 1 for a delete), 0 when
// it failed.
inline int64_t add_record(const std::string &text) {
  memory_module *m = rcalc(1, record_file);
  if (!m) return 0;
  fld_put(m, 1, 0, text.c_str());
  const int64_t ml = rcwrt(1, m);
  sb_free_module(m);
  finish_change();
  return ml;
}
inline int64_t put_record(int64_t ml, const std::string &text) {
  memory_module *m = rcredl(1, low_word(ml), high_word(ml));  // read under its lock
  if (!m) return 0;
  fld_put(m, 1, 0, text.c_str());
  const int64_t r = rcwrtd(1, m);
  finish_change();
  return r;
}
inline int64_t delete_record(int64_t ml) {
  memory_module *m = rcredl(1, low_word(ml), high_word(ml));
  if (!m) return 0;
  const int32_t r = rcdel(1, m);
  finish_change();
  return r;
}
inline std::string get_record(int64_t ml) {
  memory_module *m = rcred(1, low_word(ml), high_word(ml));
  if (!m) return "<none>";
  std::string s = fld_text(m, 1, 0);
  sb_free_module(m);
  return s;
}

}  // namespace cached_records
