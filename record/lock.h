// Record and database locks: workstations keep each other off a record, an area of a database or
// the whole database by locking bytes of the database file far past its data; the screens of one
// process share those file locks and count their holds in the lock table of the global block.
#pragma once
#include <cstdint>
#include <string>

#include "common/global_block.h"
#include "common/record.h"
#include "platform/win/thread.h"

struct PWS;
struct memory_module;
struct win_file;
struct win_owned_spin;

// Where the keys lie in the database file (the keys and the results of rcdlok are the
// engine's exports: common/record.h).
//
// Record and area key k: one byte at lock_record_base + k. Key 2 (the whole database) covers
// lock_record_base bytes from lock_record_base + 2, so it overlaps every record and area lock.
//
// The high range: index locks (key = the root block's DMA) and the page cache's batch byte. As
// Windows locks they lie at the bitwise complement of the key (2^64 - 1 - key), which no 64-bit
// off_t reaches. Here every machine maps them the same way into the fixed range
// [lock_high_floor, lock_high_top]: key k lies at lock_high_top - k, so they still count down
// from the top, the batch byte (the complement of 0, both position words all ones) lies at
// lock_high_top itself, and the whole range stays above the record range and below the
// platform's lock limit. Keys above lock_high_top - lock_high_floor have no place there.
constexpr int64_t lock_record_base = 100'000'000'000'000;
constexpr int64_t lock_database_pos = lock_record_base + lock_key_database;
constexpr int64_t lock_database_len = lock_record_base;
constexpr int64_t lock_high_top = (int64_t(1) << 61) - 1;
constexpr int64_t lock_high_floor = int64_t(1) << 60;
constexpr int64_t lock_batch_pos = lock_high_top;
constexpr int64_t lock_high_max_len = int64_t(1) << 32;  // longest lock in the high range
static_assert(lock_database_pos + lock_database_len < lock_high_floor);

// Byte position of record or area key k, or -1 when k is not a valid key (k <= 0).
inline constexpr int64_t lock_record_pos(int64_t key) {
  return key > 0 && key < lock_record_base ? lock_record_base + key : -1;
}
// Byte position of a key in the high range, or -1 when it has no place there.
inline constexpr int64_t lock_high_pos(int64_t key) {
  return key >= 0 && key <= lock_high_top - lock_high_floor ? lock_high_top - key : -1;
}

// Bits of TestLock's flags.
constexpr uint32_t lock_test_keep = 0x1;  // keep the lock when the record was free
constexpr uint32_t lock_test_tell = 0x2;  // tell the user who holds it

// Deferred states of a lock-table entry (lock_entry::deferred).
constexpr int16_t lock_in_use = 0;
constexpr int16_t lock_deferred_record = 1;  // released, but still held in the file
constexpr int16_t lock_deferred_index = 2;   // index lock released, but still held in the file

constexpr uint32_t lock_entry_broken = 0x1;  // lock_entry::flags: taken by another screen too

// Bits of global_block::cache_flags that locking reads and sets.
constexpr uint16_t cache_flag_deferred = 0x08;  // deferred-release mode
constexpr uint16_t cache_flag_batch = 0x10;     // an explicit cache batch is open

// Services of other parts of the system that locking calls when they are there, each offered
// by the library that owns it. Each pointer may be null: locking then does without (no holder
// name, no System Defaults stamp, ...).
struct lock_services {
  // The lock registry: the holder's user name of a key (at most size - 1 characters) into
  // name; 1 when found, else 0 with name empty.
  int32_t (*holder_name)(int16_t db, int64_t key, char *name, int32_t size);
  // Starts the lock-refresh thread; called once per process, by the first rcdlok.
  void (*start_refresh)(PWS *pws);
  // Reads the whole-database holder (System Defaults field 2, elements 52 and 60) of db.
  void (*exclusive_holder)(int16_t db, char *user, int32_t user_size, char *reason,
                           int32_t reason_size);
  // Writes the whole-database holder into db's System Defaults ("" and "" clear it).
  void (*stamp_exclusive)(int16_t db, const char *user, const char *reason);
  // Reads the record at key of db (TestLock with a record pointer); null when it cannot.
  memory_module *(*read_record)(int16_t db, int64_t key);
  // Opens a page-cache batch and refreshes the cache (after a lock while the cache is on).
  void (*open_cache_batch)();
  // Removes the message box of a wait (unhelp) and forgets a pending interrupt key.
  void (*remove_message)();
  void (*reset_interrupt)();
};

extern "C" {

// Hooks of the libraries that locking stands on.
//
// The input library registers its interrupt-key test: nonzero when Esc, F9 or Ctrl-Break was
// pressed since the last call; a wait then ends with lock_refused. Null = nothing cancels.
void lock_set_cancel_check(int (*check)());
// Takes the services that are not null (those already set by others stay); null clears all.
void lock_set_services(const lock_services *services);

// Engine-internal: the process lock table of the global block and its locks.
//
// The re-entrant cache lock: held while the lock table is read or changed (the page cache
// takes the same one).
win_owned_spin *lock_cache_lock();
// Holds the cache lock for its scope.
class cache_hold {
 public:
  cache_hold() { win_owned_lock(lock_cache_lock()); }
  ~cache_hold() { win_owned_unlock(lock_cache_lock()); }
  cache_hold(const cache_hold &) = delete;
  cache_hold &operator=(const cache_hold &) = delete;
};
// A hold of key in db for pws: the new count, or 0 when the table is full (reported).
int32_t lock_table_hold(int16_t db, int64_t key, PWS *pws);
// Releases one hold (db -1 = any database): the count left, 0 when freed or not found (not
// found is reported unless the work space is quiet); 1 when the last hold went while a cache
// batch keeps the lock in the file.
int32_t lock_table_release(int16_t db, int64_t key, PWS *pws);
// lock_table_hold, telling in *in_file when the hold took up a lock that a cache batch kept
// in the file after its release (no file call is needed then).
int32_t lock_table_take(int16_t db, int64_t key, PWS *pws, bool *in_file);
// lock_table_release, telling in *kept when the last hold went while a cache batch keeps the
// file lock (the entry stays with no holds until the batch is announced).
int32_t lock_table_let_go(int16_t db, int64_t key, PWS *pws, bool *kept);
// Takes back a hold that was never granted in the file (a lock still waited for or refused):
// never deferred, as there is no file lock to keep for the cache batch. The count left.
int32_t lock_table_withdraw(int16_t db, int64_t key, PWS *pws);
// The entry of key in db, or null.
lock_entry *lock_table_find(int16_t db, int64_t key);
// True when a screen of this process holds key a or key b of db (an entry with holds, not one
// only kept for the cache batch after its release); one pass over the table.
bool lock_table_holds_either(int16_t db, int64_t a, int64_t b);
// False when no entry of db's whole-database or index keys stands in the table: then
// lock_table_holds_either of those keys is false, and the table needs no look (nor its lock).
bool lock_table_may_hold_tree(int16_t db);
// Frees every entry that only pws holds and takes pws's holds off the others; the file locks of
// the freed entries are released. Other work spaces' locks stay.
void lock_table_release_all(PWS *pws);
// Empties the table (the process starts without locks); file locks are not touched. Takes the
// cache lock.
void lock_table_reset();
// Holds that pws has on the entry of key in db.
int32_t lock_table_holds_of(int16_t db, int64_t key, PWS *pws);

}  // extern "C"

// While on, the calling thread's granted locks are for a search, which writes nothing: a grant
// refreshes the page cache without opening a batch (whose batch byte would hold up writers).
void lock_set_search_grants(bool on);

// Shared by the lock sources only.
bool lock_is_off();                 // an explicit cache batch is open while the cache is on
int lock_entry_count();             // entries before the end mark
int lock_take_free_entry();         // a free entry or the end mark (moved on); -1 when full
void lock_free_entry(int i);        // frees entry i (the end mark when nothing used follows)
void lock_mark_index_entry(int i);  // entry i is a released index lock kept for the batch
bool lock_is_index_entry(int i);
void lock_note_kept(int i, int16_t db);  // entry i of db was let go of, kept for the batch
// Locks that a cache batch kept in the file after their release (every screen let go of them):
// released in the file and freed once the batch is announced; the number freed. With the cache
// lock held.
int lock_table_release_kept();
bool lock_table_has_kept();
// What a full table calls to announce the open cache batch (which releases the kept locks):
// set by the page cache while it runs, null otherwise.
using lock_announce_fn = void (*)();
void lock_set_announce_hook(lock_announce_fn fn);
lock_announce_fn lock_announce_hook();

// What one display of the wait message says.
struct lock_wait_view {
  int64_t key;                 // the key waited for
  const char *exclusive_user;  // user holding the whole database (System Defaults), "" = none
  const char *reason;          // that user's reason
  const char *holder;          // holder of the record from the lock registry, "" = unknown
  const char *our_locks;       // lock_our_locks(key)
};
// "Our locks: " and the other keys of the table, at most 99 characters; "" when none.
std::string lock_our_locks(int64_t key);
// The text of display number display (0, 1, 2, ...: even ones black with red keys, odd white).
std::string lock_wait_text(const lock_wait_view &view, int display);
