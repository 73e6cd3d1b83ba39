// The rollback journal: every write operation on a data database (a record write with its
// index upkeep, a delete, an index insert or delete) keeps the before-images of the bytes it
// changes in a journal file beside the database, written before the bytes themselves, so that a
// process killed in the middle of an operation leaves a file that the next writer (or reader)
// puts back as it was. Readers that search without a lock check the journal's change counter.
//
// The journal file is the database's path with ".JNL" added ("ACME.DB" -> "ACME.DB.JNL"). All
// integers little-endian (common/bytes.h):
//
//   header (32 bytes)
//     0  4 bytes  "VJNL"
//     4  u32      format version, 3 (journals of versions 1 and 2 are still rolled back; 4
//                 is the redo log's, below)
//     8  u64      change counter: odd while an operation is changing the database
//    16  i64      size of the database file when the operation began; in the even header
//                 that ends an operation, u32 where its entries end (0 = not told) and u32
//                 the page (1024 bytes) that size lay in, so that other processes drop only
//                 the cached pages it changed
//    24  u32      checksum of bytes 0..23 (jnl_sum)
//    28  u32      waiter mark: the time (ms of the machine's clock) at which a process last asked
//    for a lock of
//                 the database that another may keep between its operations; 0 = none
//   then one entry per range written, in the order written:
//     0  i64      position in the database file
//     8  u32      byte count n (only the part below the size at the start is kept)
//    12  u32      checksum of the operation's counter and the n bytes: version 3 CRC32C of
//                 the counter (8 bytes), the n bytes and n (4 bytes); version 2 a 64-bit
//                 FNV-1a of the counter, the bytes as u64 words (the last padded with
//                 zeros) and n, folded (high ^ low); version 1 FNV-1a of the counter's 8
//                 bytes followed by the n bytes
//    16  n bytes  the bytes as they were before the operation
//
// An operation's writes wait in memory; its odd header and their before-images go out in one
// journal write ahead of the first change to the database (an operation that changes nothing
// writes nothing). An operation ends by writing the header with the next even counter; its entries
// stay behind it, dead, until the next operation writes over them (their checksums name their
// operation, so one of an earlier operation is never taken for one of this). A journal is hot when
// its counter is odd and no live process holds its lock (one byte at 2^40 of the journal file, held
// by the writer for the whole operation, and kept by it between its operations until another
// process marks the header, once it has had it for a short while). Rolling back writes the
// entries of the counter back last first (the first entry cut short by the kill, or of another
// operation, ends them: its database write never came), sets the database back to its size,
// raises the counter to the next even value and empties the journal to its header.
//
// Synced on a local file the journal is a redo log instead (header version 4; journal.cpp
// gives its layout): each flush of an operation appends one record, its before-images and the
// after-images of its database writes, in one synced write ahead of those writes; the last
// commits the operation. The database is written right after but synced only at a checkpoint
// (every so many operations or bytes of log, and as the database closes), after which the log
// begins again at its head. Recovery rolls the operations that committed since then forward
// from their after-images, in order, then the one at the tail that did not back from its
// before-images. So one synced write makes an operation last, power failure included.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "record/writes.h"

struct win_file;

// One operation on db for its scope: takes the process's write lock and, for a data database
// opened for writing, the journal lock (rolling back a journal left by a dead writer first).
// Nested scopes join the outer one. An operation that failed calls fail(): in the outermost
// scope its writes are then rolled back when the scope ends, and fail() gives true; a nested
// scope leaves that to its caller and gives false.
class rec_op_scope {
 public:
  explicit rec_op_scope(int16_t db);
  ~rec_op_scope();
  rec_op_scope(const rec_op_scope &) = delete;
  rec_op_scope &operator=(const rec_op_scope &) = delete;
  bool fail();
  // Writes what the operation changed so far to the file (the journal first); in a nested
  // scope nothing. False when that failed: the operation is then failed (message shown).
  bool flush();

 private:
  rec_write_hold hold_;
  int16_t db_;
  bool outer_ = false;  // began the journal
};

// Journal services for the engine's own sources.
//
// Opens (creating it) the journal of db after toropen and rolls back a hot one; closes it at
// torclose. A database opened read-only gets no journal.
void jnl_open(int16_t db);
void jnl_close(int16_t db);
// Inside the calling thread's operation on db, torout hands its write over here (I/O lock
// held): only the bytes that change are kept, in memory, with their before-image, and go to
// the file when the operation ends, when it flushes, or before a lock of db is given back in
// the file: one journal write for the before-images, then the database ranges. True when the
// write was taken (torout has nothing more to do); false outside such an operation.
bool jnl_stage_write(int16_t db, int64_t pos, uint32_t count, const void *buf);
// torin's part (I/O lock held): the staged bytes of db over what buf got of [pos, pos+count).
void jnl_overlay(int16_t db, int64_t pos, uint32_t count, void *buf);
// torin's shortcut (I/O lock held): inside the calling thread's own operation on db, buf gets
// [pos, pos+count) straight from the operation's pages when they hold every one of those bytes
// as it is now (the file's bytes, read once, with the operation's over them); false, with buf
// untouched, when some are not there (the read then goes the usual way).
bool jnl_read_staged(int16_t db, int64_t pos, uint32_t count, void *buf);
// The same bytes in place, for a reader that only looks (an index descent): inside the calling
// thread's own operation on db, when its pages hold every byte of [pos, pos+count) as
// jnl_read_staged would give it, pages[k] gets the bytes of the k-th of the jnl_page_bytes pages
// the range touches (pages[0] from that page's start: the range begins at pos % jnl_page_bytes
// in it) and the answer is true; false when some are not there, or the range touches more than
// max pages. They stay valid until the operation next writes, flushes or ends.
constexpr uint32_t jnl_page_bytes = 1024;
bool jnl_view_staged(int16_t db, int64_t pos, uint32_t count, const uint8_t **pages, uint32_t max);
// Whether the calling thread is inside its own operation on db (no lock taken).
bool jnl_owns(int16_t db);
// An element put into an index block in place (I/O lock held): inside the calling thread's own
// operation on db, where its pages hold every byte of [pos, pos + count + n) as jnl_view_staged
// would show them, the bytes [pos, pos + count) move up by n and the n bytes of head take
// [pos, pos + n), staged (before-images kept) as jnl_stage_write would stage those bytes written
// so. False, with nothing changed, where the pages do not hold them (or outside such an
// operation): the caller then writes them the usual way.
bool jnl_stage_insert(int16_t db, int64_t pos, uint32_t count, const void *head, uint32_t n);
// torin's part after a read that did not come from the operation's pages (I/O lock held):
// inside the calling thread's own operation on db, the pages of a read of at least a page's
// length (an index block) are kept with the operation's, as buf has them (the file's bytes,
// with the operation's over them), so that the operation reads them again, or writes them,
// without going to the cache or the file.
void jnl_keep_read(int16_t db, int64_t pos, uint32_t count, const void *buf);
// Before a lock of db is given back in the file: the calling thread's staged writes on db go
// to the file first, so that whoever takes the lock next reads them there. A failure fails
// the operation (message shown). No I/O or stage lock may be held; any other may.
void jnl_flush_before_unlock(int16_t db);
// A file lock of db given up while an operation of db is open in a bracket stays in the file
// until the bracket has ended (filed whole or gone back), so that no other workstation takes
// it and reads what the bracket wrote before that: jnl_release_lock then releases it (f, pos,
// len) at the bracket's end and gives win_ok at once; outside a bracket it releases it now,
// with win_file_unlock's result. jnl_take_back_lock is for a lock asked for again meanwhile:
// true when such a release of db at [pos, pos+len) waited, and it is dropped (the lock is still
// ours in the file).
int jnl_release_lock(int16_t db, win_file *f, int64_t pos, int64_t len);
bool jnl_take_back_lock(int16_t db, int64_t pos, int64_t len);
// A lock of db let go of but kept in the file for the page cache's batch: its mark, 0 when no
// write of db is staged; jnl_mark_flushed tells when those writes have reached the file (or
// were dropped), and the file lock may go.
uint64_t jnl_stage_mark(int16_t db);
bool jnl_mark_flushed(int16_t db, uint64_t mark);

// Reads of db that take no lock between workstations. read_begin rolls back a journal left by
// a dead writer and gives true with the change counter in *counter when no live writer is
// changing db (0 when db keeps no journal, or inside the caller's own operation), false while
// one is. read_settled is true when the counter is still that value: what was read in between
// is one consistent state. read_locked is for a reader holding the lock that keeps writers off
// what it reads: it waits for this process's other threads and rolls back a dead writer's
// journal, since a lock a dead writer held is free again before its journal is undone.
bool jnl_read_begin(int16_t db, uint64_t *counter);
bool jnl_read_settled(int16_t db, uint64_t counter);
void jnl_read_locked(int16_t db);

// A number that changes whenever db is found changed by another process (or put back by a
// rollback) since this process last looked: its cached pages of db are then old. Costs no
// system call. 0 for a database without a journal.
uint32_t jnl_foreign_changes(int16_t db);
// When the change that raised that number to foreign was one operation of another process whose
// even header and entries named what it changed: true with the pages below its starting size
// that it changed (*pages, sorted) and the page that size lay in (*from_page: that page and
// every one after it may have changed too). False when any page of db may have changed.
bool jnl_changed_pages(int16_t db, uint32_t foreign, std::vector<uint32_t> *pages,
                       uint32_t *from_page);
// More pages than this cached at or above such an operation's starting size: all are dropped.
constexpr uint32_t jnl_changed_tail_max = 256;

// A lock of db granted to this process (record, area, index or whole database): on a network
// file system, where the counter cannot be looked at through a shared view of the journal, it
// is read here (one read), so that what this process cached of db since another workstation
// changed it is no longer trusted. Elsewhere nothing.
void jnl_lock_granted(int16_t db);

// A process waiting for a lock of db that another process may keep between its operations (a
// record, area or index lock kept for the page cache's batch, the batch byte itself, the journal
// lock) marks db's journal header (db < 0: every open journal), again at least every
// jnl_waiter_fresh_ms / 2 while it waits. The keeper sees the mark with no system call at the
// end of its next operation (or its cache writer does, when it is idle) and gives up what it
// keeps at once. A mark older than jnl_waiter_fresh_ms has gone (its waiter got the lock or
// died). Not on a network file system, where there is no shared view of the header.
// Bit 0 of the mark tells that a search waits (for a lock that keeps writers off the tree, which
// a writer would take again at once): writers then pause a moment after giving it up. A waiter
// that got its lock withdraws its mark (unmark), unless another's mark has replaced it.
constexpr uint32_t jnl_waiter_fresh_ms = 100;
void jnl_mark_waiter(int16_t db, bool search = false);
void jnl_unmark_waiter(int16_t db);
bool jnl_search_waits(int16_t db);
// Whether another process has marked db's journal within jnl_waiter_fresh_ms (db < 0: any open
// one); this process's own mark does not count.
bool jnl_waiter_marked(int16_t db);
// The journal locks this process keeps between its operations (while its page cache runs) are
// given up: those of the journals a waiter marked, or all. Never waits for the process's write
// lock: while an operation holds it, nothing is given up (that operation's end looks itself).
void jnl_give_up_leases(bool waited_only);
// All of them, waiting for the write lock (the page cache stops: nobody would give them up).
void jnl_drop_leases();

// The checksum of the journal's header (FNV-1a).
uint32_t jnl_sum(const uint8_t *p, uint32_t n);
// CRC32C of n bytes continuing crc (0 to begin): by the processor's instruction where it has
// one, else by table; jnl_crc32c_by_table always by table (both give the same value).
uint32_t jnl_crc32c(const uint8_t *p, size_t n, uint32_t crc = 0);
uint32_t jnl_crc32c_by_table(const uint8_t *p, size_t n, uint32_t crc = 0);
// The checksum of an entry of the format version ver (1, 2 or 3) for the operation counter.
uint32_t jnl_entry_sum(uint64_t counter, const uint8_t *p, uint32_t n, uint32_t ver);

// Test hook (a power failure): with a log given, each sync made here of db's journal or database
// file adds what it made lasting: the whole file as it then was (whole) for a sync of the file,
// or the bytes at pos alone for a synced write. Null stops it.
struct jnl_durable_event {
  bool journal;  // of the journal (else of the database)
  bool whole;
  int64_t pos;
  std::vector<uint8_t> bytes;
};
void jnl_test_log_durable(std::vector<jnl_durable_event> *log);

extern "C" {

// Whether the journal and the database are synced to the disk at each operation's end (power
// loss as well as a killed process). Off by default; the company setting "DATABASE SYNC" = Y
// turns it on when a database opens; this call sets it for the process.
void rec_journal_set_sync(int32_t on);
int32_t rec_journal_sync();

// 1 when db's journal is kept as on a network file system (the file system found by statfs,
// or forced by the environment's VANTA_NETWORK_FILES=1 when the database opened): no shared
// view of its header, the change counter read at each lock grant.
int32_t rec_journal_network(int16_t db);

// Test hooks: the number of journalled database writes since the process started, and a
// countdown: with n > 0 the process kills itself (SIGKILL) just before its n-th next such write,
// its before-image kept; with torn nonzero it dies halfway through keeping that before-image
// (when the write needs one).
int64_t rec_test_journal_writes();
void rec_test_kill_at_write(int64_t n, int32_t torn);
// The number of syncs (journal or database) since the process started.
int64_t rec_test_journal_syncs();
// With n > 0 the n-th next sync reports a failure (after it was made), as a disk that could not
// take the writes would.
void rec_test_fail_sync(int64_t n);
// With us > 0 every journalled write waits that many microseconds first, so that another
// process meets the operation half done.
void rec_test_pause_before_writes(uint32_t us);
// Synced on a local file: a checkpoint (the database synced, the redo log begun again) after
// every ops operations or bytes of log; 0 keeps the setting.
void rec_test_checkpoint_every(uint32_t ops, int64_t bytes);

}  // extern "C"
