// A walk over a G/L index in key order, and helpers the selections share.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/record.h"
#include "finstmt.h"

struct gl_walk {
  gl_walk(int16_t db, memory_module *h, const char *from) : db_(db), h_(h) {
    std::memset(e_, 0, sizeof e_);
    const uint16_t sig = h ? index_sig(h) : 0;
    k_ = (sig + 1) & ~1;
    if (from) std::memcpy(e_, from, std::min<size_t>(std::strlen(from), static_cast<size_t>(k_)));
  }
  // The first element at or after the start key, 0 when none.
  int64_t first() { return h_ ? take(ixbest(db_, h_, e_)) : 0; }
  int64_t next() { return h_ ? take(ixstep(db_, h_, e_, 1)) : 0; }
  // The key text of the element the walk stands on.
  const char *key() const { return text_; }

 private:
  int64_t take(int64_t at) {
    if (!at) return 0;
    const int n = k_ < 59 ? k_ : 59;
    std::memcpy(text_, e_, n);
    text_[n] = 0;
    return at;
  }
  int16_t db_;
  memory_module *h_;
  uint8_t e_[300];
  int k_ = 0;
  char text_[60] = {};
};

bool stmt_pattern_fits(const char *pattern, const char *key);
bool stmt_second_key_fits(stmt_block *b, memory_module *r, const char *index_key);
