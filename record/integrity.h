// Integrity check of a database: walks every master-list chain, slot, index tree and free chain
// and tells whether records, MLEs, index elements and free space agree with each other. Tests
// run it after every scenario; it only reads, and is meant for a database nobody is changing.
#pragma once
#include <cstdint>

constexpr int32_t rec_integrity_text_bytes = 16384;

// What a check found.
struct rec_integrity_report {
  int32_t problems;                     // problems found (also the check's result)
  int32_t records;                      // records reached through the chains and the slots
  int32_t indexes;                      // index trees walked
  int32_t elements;                     // leaf elements of those trees
  char text[rec_integrity_text_bytes];  // one line per problem, NUL-ended; cut short when full
};

extern "C" {

// Checks database db (open):
//   - each chain of files 1..128: links that agree both ways, live MLEs, each naming a record
//     whose header gives the MLE's size, address and file; the header's record count;
//   - each one-of-a-kind slot: a sound record of file 1000 + slot;
//   - each index of each file (as the writer finds them): a sound tree in index order whose
//     every element points at a live record of the file whose key it is, and that holds every
//     key of every record of the file;
//   - the free chains (test_freechains), and no two records, MLEs, index blocks or free blocks
//     sharing a byte, all of them below the high-water mark.
// -> the number of problems; report (may be null) gets the counts and the text.
int32_t rec_check_integrity(int16_t db, rec_integrity_report *report);

// The check, then the mending of what it is sure of: an index found unsound, or disagreeing
// with its records, is rebuilt from the records of its file when every record of that file was
// read soundly and its root block shares no byte with a record, MLE or free block. The root is
// rewritten as an empty leaf in its place and every key inserted again; the old blocks below
// it are left where they are (their bytes are not trusted enough to be freed). Records are
// never changed. The check then runs again. -> the problems left; report (may be null) gets
// the second check's counts and text, after a line for each index rebuilt.
int32_t rec_mend_integrity(int16_t db, rec_integrity_report *report);

}  // extern "C"
