// The index tree: finding the first element at or above a key, the exact element, stepping
// forwards and backwards through an index (trusting nothing read before, since other threads
// and workstations change the tree meanwhile), wildcard searches, and the insert and delete of
// elements with their block splits, root push-down and release of emptied blocks.
#pragma once
#include <cstdint>

#include "common/record.h"
#include "record/index_key.h"

// The exact-match bit of the global block's shared result word.
constexpr int64_t ix_exact_bit = 0x40000000;

// Sizes of a wildcard search.
constexpr uint32_t ix_wild_pattern_size = 200;  // pattern and key image of the search block
constexpr uint32_t ix_wild_key_size = 264;      // the work space's wild_key
constexpr uint32_t ix_wild_fixed_max = 180;     // widest fixed segment a pattern may hold

// Wildcard search block: kept by the caller across the calls of one search.
struct ix_wild_block {
  memory_module *handle;                  // the index
  uint8_t pattern[ix_wild_pattern_size];  // fixed segments' bytes, then the text: '?' any one
                                          //   character, '*' any rest
  uint8_t image[ix_wild_pattern_size];    // key image (filled by the search)
  int16_t step;                           // set to 1 at the start, handed to ixstep
  uint16_t prefix_len;                    // bytes of the image before its first '?'
  uint8_t started;                        // 0 until the first call
  uint8_t done;                           // 1 once the search is over
  uint8_t *key;                           // the work space's wild_key: the element found
};

extern "C" {

// What the calling thread's last search call found: 1 when it ended on an element equal to the
// searched one; its ix_status_*.
int32_t ix_exact_match();
int32_t ix_search_status();

// The input library registers its interrupt-key test (nonzero when Esc or Ctrl-Break was
// pressed) and its reset; a wildcard search ends at an interrupt. Null = none.
void ix_set_interrupt_hooks(int32_t (*pressed)(), void (*reset)());

// Test hook: the element inserts and deletes (ixela, ixeld) made in the index whose root is
// at root of db since the first call of this hook in the process (which gives 0).
int64_t rec_test_index_changes(int16_t db, int64_t root);

}  // extern "C"

// Shared by the index sources only.

// The database an index's blocks are in: 23 for an index of the temporary index library.
int16_t ix_database(int16_t db, const uint8_t *desc);
// Reads or writes one whole index block; false on failure (torin and torout report).
bool ix_read_block(int16_t db, int64_t dma, uint8_t *block);
bool ix_write_block(int16_t db, int64_t dma, const uint8_t *block);
// The leaf a search ended in, as it read it: an insert changes that block next, and needs not
// read it again while nothing was written in between (the caller's operation keeps every other
// writer off the tree).
struct ix_leaf {
  int64_t dma = 0;               // the leaf, 0 = the search did not end in one
  bool in_pages = false;         // image not filled: the leaf lies whole in the operation's pages
  uint8_t image[ix_block_size];  // its bytes as the search read them
};
// The first search of an insert or delete: as ixbest without the work space's requests; leaf
// (may be null) gets the leaf the search ended in.
int64_t ix_search(int16_t db, memory_module *h, uint8_t *element, ix_outcome *out,
                  ix_leaf *leaf = nullptr);
// The message of a damaged or unreadable index: text, " file=" and the path, the table and the
// index of h (when h is given), the block (dma, or one of ix_report_*) and the detail; at most
// 199 characters, shown with msg_show(flags, ...).
constexpr int64_t ix_report_no_block = -1;  // no block named
constexpr int64_t ix_report_header = -2;    // ", INX header error": the handle has no key length
void ix_report(uint32_t flags, int16_t db, memory_module *h, const char *text, int64_t dma,
               const char *detail);
