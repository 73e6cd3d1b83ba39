// Record writes, deletes and index upkeep: storing a record (in place, or in new space with its
// MLE pointed there), one-of-a-kind records through their header slots, deleting a record with
// its index elements, MLE and space, and keeping every index of a file in step with its records.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "common/record.h"
#include "common/rt/memory_module.h"
#include "record/record.h"

struct PWS;

// Limits of the writer.
constexpr int32_t rec_defaults_min_size = 124;   // a smaller System Defaults record is refused
constexpr int32_t rec_word_buffer_bytes = 9999;  // the word list of a word index
constexpr int16_t rec_max_file_indexes = 12;     // most indexes kept for one file

// Trace function numbers of the writer's exports.
namespace rec_write_trace {
constexpr uint16_t rcwrt = 49;
constexpr uint16_t write_record_space = 50;
constexpr uint16_t rcdel = 56;
constexpr uint16_t write_release = 72;  // rcwrtd, rcwrtd_fast
}  // namespace rec_write_trace

extern "C" {

// Writing records. db 0 = the work space's current database.
//
// Stores the bytes of mmd's record: in place at dma when the record stored there has the same
// size, else in new space (the module's block DMA becomes it). -> the DMA written, 0 on failure.
int64_t write_record_space(int16_t db, memory_module *mmd, int64_t dma);

// Index upkeep (engine-internal exports).
//
// Brings every index of the records' file up to date: the elements of old_rec's keys that
// new_rec does not give are deleted, those new_rec gives and old_rec did not are inserted.
// Either record may be null (a new record has no old one, a deleted one no new one); a record
// whose file number changed leaves the old file's indexes and enters the new one's. Equal
// records cost nothing. -> the number of elements that could not be inserted (each reported).
int32_t rcix(PWS *pws, int16_t db, memory_module *old_rec, memory_module *new_rec);
// The same for one index h, index number index of file: -> elements not inserted.
int32_t rcix_index(memory_module *h, int16_t db, memory_module *old_rec, memory_module *new_rec,
                   int16_t file, int16_t index);

}  // extern "C"

// Shared by the engine's sources only.

// Holds the process's write lock for a scope: one write or delete at a time per process. It is
// re-entrant, so a service that writes from inside a write (a lock wait's registry update) does
// not wait for itself.
class rec_write_hold {
 public:
  rec_write_hold();
  ~rec_write_hold();
  rec_write_hold(const rec_write_hold &) = delete;
  rec_write_hold &operator=(const rec_write_hold &) = delete;
};

// The process's write lock when it is free at once, for a thread that must never wait for it
// (the page cache's writer, which the holder may be waiting for): held() tells.
class rec_write_try_hold {
 public:
  rec_write_try_hold();
  ~rec_write_try_hold();
  rec_write_try_hold(const rec_write_try_hold &) = delete;
  rec_write_try_hold &operator=(const rec_write_try_hold &) = delete;
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

// Holds lock key 4 (the space lock) of db for a stretch of one operation on this thread: the
// allocator calls inside it (mlalc, dbalc, mlfre, rcfre, the record count) find it held and
// take it no more, so a write or delete locks the space once. A stretch never reaches an index
// or record lock, which would invert the order the index upkeep takes them in.
class rec_space_hold {
 public:
  explicit rec_space_hold(int16_t db);
  ~rec_space_hold();
  rec_space_hold(const rec_space_hold &) = delete;
  rec_space_hold &operator=(const rec_space_hold &) = delete;

 private:
  int16_t db_;
  bool held_ = false;
};
// True while a rec_space_hold of this thread holds db's space lock.
bool rec_space_held(int16_t db);

// Adds delta to the record count of file (header 3072 + 8·(file-1)) under lock key 4; a count
// never goes below 0.
void rec_adjust_count(int16_t db, int file, int delta);

// The index handles of one file of a database, 1-based, in the order rcix keeps them: for file 1
// the two dictionary indexes, else those of the first standard-file group that holds the file,
// else those the outside index library opens from the table definition (released with the set).
class rec_index_set {
 public:
  rec_index_set(int16_t db, uint16_t file);
  ~rec_index_set();
  rec_index_set(const rec_index_set &) = delete;
  rec_index_set &operator=(const rec_index_set &) = delete;

  int count() const { return count_; }
  memory_module *handle(int k) const { return k >= 1 && k <= count_ ? handles_[k - 1] : nullptr; }

 private:
  memory_module *handles_[rec_max_file_indexes] = {};  // index k at k - 1
  int count_ = 0;                                      // handles present
  bool owned_ = false;                                 // opened here: released with the set
};

// One key element as the record writer builds it: K + 8 bytes, the rest of the buffer zero.
using rec_key = std::array<uint8_t, rec_key_buffer_bytes>;

// Every key element that rec gives for index h, sorted and without repeats: one per record, one
// per element of a repeating field, one per distinct word of a word index. The calling thread's
// word-list state is kept as it was.
std::vector<rec_key> rec_record_keys(memory_module *rec, memory_module *h);
