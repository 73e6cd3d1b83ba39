// The journal entry of a filed document: its lines built from posting targets (the account, its
// four centers and its job), the line numbers the document keeps beside its amounts, and the
// entry handed to the journal (`transact`). Every program that posts a document builds its entry
// here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/get.h"
#include "common/rt/memory_module.h"
#include "common/rt/transact.h"

// One journal line: amount (hundredths, debit positive) on the account, centers and job of g.
trn_line doc_line(int64_t amount, const RelGL &g);

// An entry being built, line by line, then posted once.
class doc_entry {
 public:
  // Adds a line; -> its number (1 = the first), the number the document keeps beside it.
  int64_t add(int64_t amount, const RelGL &g);
  // As add, the line's number kept as decimal text in element `element` of the document's field.
  void add_kept(memory_module *doc, int16_t field, int16_t element, int64_t amount, const RelGL &g);

  bool empty() const { return lines_.empty(); }
  size_t size() const { return lines_.size(); }
  const trn_line &back() const { return lines_.back(); }
  const std::vector<trn_line> &lines() const { return lines_; }

  // Posts the entry to the journal file of db: head gives its name, document, flags, date, type
  // and the previous entry's record of a refiled document (which the journal takes over); its
  // lines are this entry's, ended here. -> the entry's address, 0 when the journal refused it.
  int64_t post(int16_t db, uint16_t journal, trn_block head) const;

 private:
  std::vector<trn_line> lines_;
};
