// A walk over a G/L index in key order, and helpers the selections share.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// The companies an element of a form field names: numbers up to company_count, "*" the ones
// after the last taken; empty counts as "*". {0} without consolidation.
std::vector<uint16_t> stmt_company_list(const stmt_block *b, int16_t field, int16_t element);
// A form text, cut at max characters and trimmed.
std::string stmt_form_text(memory_module *r, int16_t field, int16_t element, size_t max);
// The centers an item of a center selection meets in the G/L index of the current company:
// added to out, or with remove marked removed in it.
struct center_pick {
  int64_t dma;
  char key[9];
  bool removed;
};
void stmt_walk_centers(stmt_block *b, const std::string &item, std::vector<center_pick> *out,
                       bool remove);
// The picks of a selection text (comma-separated items, removals in angle brackets), in the
// order of the text, or with adds_first every removal after all the additions.
std::vector<center_pick> stmt_pick_centers(stmt_block *b, const std::string &text, bool adds_first);
