// Page cache: 1 KB pages of the database files, shared by all threads of the process beneath
// torin and torout. Other workstations' changes reach it through the shared invalidation file
// (the page numbers that some workstation wrote); the batch lock serialises the writers.
#pragma once
#include <cstdint>

#include "common/record.h"

// One entry of the entry table (global_block::cache_entries, 16 bytes each). Entry 0 heads the
// free list; entries 1..capacity hold pages.
struct cache_entry {
  uint32_t page;      // 0: file position / 1024
  uint16_t db;        // 4: database number; 0 = none
  uint16_t unused6;   // 6: not read
  uint32_t stamp;     // 8: use stamp; 0 = free
  uint16_t next;      // 12: next entry of the same bucket or of the free list
  uint16_t unused14;  // 14: not read
};
static_assert(sizeof(cache_entry) == 16);

// Geometry and limits.
constexpr uint32_t cache_page_bytes = 1024;
constexpr uint32_t cache_buckets = 16384;  // hash: page number AND cache_bucket_mask
constexpr uint32_t cache_bucket_mask = 0x3FFF;
constexpr uint16_t cache_link_end = 0xFFFF;     // ends a chain (so does 0)
constexpr uint32_t cache_max_entries = 65533;   // usable entries of a full-size cache
constexpr uint32_t cache_min_free = 4;          // fewer free entries than this: evict
constexpr uint32_t cache_refresh_seconds = 15;  // the invalidation file is read this often
constexpr uint32_t cache_inval_piece = 500;     // bytes per read of the invalidation file
constexpr uint32_t cache_batch_long = 780;      // more listed pages go to the writer
constexpr uint32_t cache_batch_full = 798;      // more than this: the list is handed over now
constexpr uint32_t cache_writer_idle_ms = 50;   // an implicit batch this quiet is ended
constexpr int cache_reopen_tries = 20;          // a page read that fails reopens this often

// Batch states (global_block::cache_batch_state).
constexpr uint16_t cache_batch_none = 0;
constexpr uint16_t cache_batch_open = 1;   // this workstation holds the batch lock
constexpr uint16_t cache_batch_flush = 2;  // the list must be announced now

// Where the writers of all workstations lock the invalidation file while they append to it:
// one byte far past its end (the batch byte's neighbour, so that both locks may share a file).
constexpr int64_t cache_append_lock_pos = (int64_t(1) << 61) - 2;

// What the host gives when it turns the cache on.
struct cache_config {
  const char *inval_path;  // the shared invalidation file (made when missing)
  const char *lock_path;   // the file that carries the batch lock (made when missing)
  uint32_t entries;        // usable entries, 1..65533; 0 = 65533
  int16_t mode;            // positive: cached; negative: batches only, I/O straight to the file
};

extern "C" {

// Turning the cache on and off.
//
// cache_start lays out the tables in the global block (free list chained through every entry),
// opens the two shared files, starts the writer, registers the engine's hooks and sets the mode.
// Reading of the invalidation file starts at its end. Databases opened before have no second
// handle: their pages load through their own. -> win_ok or a win_err_* code (nothing changed).
// A running cache is stopped first.
int32_t cache_start(const cache_config *config);
// Announces an open batch, stops the writer after it has written everything it was given,
// closes the shared files and frees the tables; the mode becomes 0.
void cache_stop();

// Engine hooks (record.h rec_hooks, lock.h lock_services), each called with the I/O lock held
// where torin and torout call them.
//
// 1 when buf got count bytes at pos of db from the cache; 0 when the caller must read the file
// (a page could not be loaded: nothing of it is kept).
int32_t cache_read(int16_t db, int64_t pos, uint32_t count, void *buf);
// After a successful write: cached pages take the new bytes; changed pages are listed.
void cache_write(int16_t db, int64_t pos, uint32_t count, const void *buf);
// Drops the cached page holding pos, in every database.
void cache_drop(int16_t db, int64_t pos);
// The file of db was closed or replaced: its pages go, and so does its second handle.
void cache_forget_db(int16_t db);
// After a granted lock: opens a batch when none is open (taking the batch lock) and refreshes.
void cache_open_batch();

// State for tests and the writer.
//
// The cached bytes of a page, or null when it is not cached (no use stamp is given).
const uint8_t *cache_peek(int16_t db, uint32_t page);
// The writer appended bytes at pos of the invalidation file: reading them back drops nothing,
// as every page they name was written through this cache.
void cache_note_own_append(int64_t pos, int64_t bytes);
// Where the next read of the invalidation file starts.
int64_t cache_inval_position();
// Reads the invalidation file now, whatever the time.
void cache_refresh_now();
// The clock of the refresh interval (seconds); null = the system clock.
void cache_set_clock(int64_t (*seconds)());
// Ends an implicit batch (no explicit batch open) that has seen no write for idle_ms.
void cache_end_idle_batch(uint32_t idle_ms);

// The writer (cache_writer.cpp): takes the page numbers of full batch lists off the engine and
// appends them to the invalidation file, so that a write-through never waits for it.
//
// Starts its thread (win_ok or a win_err_* code); stop writes what it holds, then ends it.
int32_t cache_writer_start();
void cache_writer_stop();
// Takes a copy of n page numbers. When its queue is full it appends them itself at once.
void cache_writer_hand_over(const uint32_t *pages, uint32_t n);
// Appends everything handed over so far; when it returns, the file holds it all.
void cache_writer_flush();
// Appends n page numbers to the invalidation file under its append lock: 1, or 0 after the
// message.
int32_t cache_writer_append(const uint32_t *pages, uint32_t n);
// Tests: a paused writer thread leaves its queue alone (hand-overs then fill it up).
void cache_writer_pause(int32_t paused);
// Page-number lists waiting in the queue.
int32_t cache_writer_queued();

}  // extern "C"
