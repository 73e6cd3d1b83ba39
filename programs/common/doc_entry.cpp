// The journal entry of a filed document: lines from posting targets, the kept line numbers and
// the posting.
#include "doc_entry.h"

#include "common/bytes.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"

// Builds a journal entry in memory: each added line goes to the end of one vector, so a line's
// number is its position, and numbers written into the document stay valid as more follow.
trn_line doc_line(int64_t amount, const RelGL &g) {
  return trn_line{amount, g.gl_account, {g.center1, g.center2, g.center3, g.center4}, g.gl_job};
}

int64_t doc_entry::add(int64_t amount, const RelGL &g) {
  lines_.push_back(doc_line(amount, g));
  return static_cast<int64_t>(lines_.size());
}

void doc_entry::add_kept(memory_module *doc, int16_t field, int16_t element, int64_t amount,
                         const RelGL &g) {
  const int64_t number = add(amount, g);
  char text[32] = {};
  sb_int64_to_text(low_word(number), high_word(number), text, sizeof text - 1);
  fld_put(doc, field, element, text);
}

int64_t doc_entry::post(int16_t db, uint16_t journal, trn_block head) const {
  std::vector<trn_line> ended = lines_;
  // The end marker goes on the copy, so the entry's own lines and size stay as they were.
  ended.push_back(trn_line{0, trn_end_of_lines, {}, 0});
  head.lines = ended.data();
  return trn_post(db, journal, &head);
}
