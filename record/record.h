// The record engine (`record`): database, library and temporary index files addressed by a
// database number, positioned reads and writes that guard the header and the read-only
// libraries, file growth, the free-space allocator and the master list of each file.
#pragma once
#include <cstdint>
#include <string>

#include "common/record.h"

struct memory_module;
struct win_file;
struct PWS;

// Work-space flag bits that the engine sets or tests.
//
// A caller sets a permission bit immediately before the one torout (or torexpand) that needs
// it; torout clears pws10_header_write and pws3_lib_write on every way out, torexpand
// clears pws3_lib_write. pws7_lib_write is never cleared by the engine.

// Mode bits of open_file.
constexpr uint32_t rec_open_overlapped = 0x1;        // accepted, no effect here
constexpr uint32_t rec_open_read_only = 0x2;         // read access only
constexpr uint32_t rec_open_create = 0x4;            // create, replacing an existing file
constexpr uint32_t rec_open_temporary = 0x10;        // accepted, no effect here
constexpr uint32_t rec_open_exclusive = 0x20;        // no other handle may open the file
constexpr uint32_t rec_open_delete_on_close = 0x40;  // removed when the handle closes
constexpr uint32_t rec_open_append = 0x80;           // every write goes to the end

// Origins of lseek_file.
constexpr int32_t rec_seek_set = 0;  // from the start
constexpr int32_t rec_seek_cur = 1;  // from the current position; any other value: the end

// Services of other parts of the system that the engine calls when they are registered; each
// pointer may be null, and the engine then does without.
struct rec_hooks {
  // The page cache, used while the global block's cache mode is positive. cache_read gives 1
  // when it filled buf; cache_write takes every successful write; cache_drop forgets the
  // cached page that holds pos.
  int32_t (*cache_read)(int16_t db, int64_t pos, uint32_t count, void *buf);
  void (*cache_write)(int16_t db, int64_t pos, uint32_t count, const void *buf);
  void (*cache_drop)(int16_t db, int64_t pos);
  // The file of db was closed or replaced (torclose, a refused toropen, make_tmpidx_lib): the
  // cache forgets its pages, which another file under the same number must never be served.
  void (*cache_forget)(int16_t db);
  // Rebuilds every index of a database whose header was just converted from the old format
  // (the dictionary indexes, then each table's). Without it no file is converted.
  void (*rebuild_indexes)(int16_t db);
};

// A handle of the file wrappers: an open file with its own file pointer.
struct file_handle;

extern "C" {

// Creating a new data database: the file at path (which must not exist) gets the header of a
// new database with the two stored dictionary index descriptors. win_ok or a win_err_* code.
int32_t rec_create_database(const char *path);

// Positioned I/O and growth.
//
// Closes and reopens the file of db from the path it was opened by.
void reopen_file(int16_t db);

// File wrappers for other subsystems' own files; they never touch the database tables.
//
win_file *file_handle_file(file_handle *h);  // its file, for byte-range locks

// Registering the services above (copied; null clears them).
void rec_set_hooks(const rec_hooks *hooks);

}  // extern "C"

// Shared by the engine's sources only.

// Trace function numbers of the exports.
namespace rec_trace {
constexpr uint16_t bktalc = 18;
constexpr uint16_t dmamlp = 34;
constexpr uint16_t mlpdma = 35;
constexpr uint16_t mlget = 48;
constexpr uint16_t mlalc = 51;
constexpr uint16_t allocator = 52;
constexpr uint16_t mlput = 54;
constexpr uint16_t rcfre = 55;
constexpr uint16_t mlfre = 59;
constexpr uint16_t tordad = 67;
constexpr uint16_t toropen = 79;
constexpr uint16_t torexpand = 80;
constexpr uint16_t torout = 81;
constexpr uint16_t torin = 82;
constexpr uint16_t torclose = 451;
constexpr uint16_t same_size = 459;
constexpr uint16_t make_tmpidx_lib = 468;
constexpr uint16_t mlfirst = 469;
}  // namespace rec_trace

// A path as toropen takes it apart.
struct rec_path_parts {
  std::string drive;   // "D:", "//SRV/SHARE", or the system drive
  std::string folder;  // "/DATA/", or the system directory
  std::string name;    // "ACME.DB"
  std::string path() const { return drive + folder + name; }
};
rec_path_parts rec_split_path(const char *given);

// The registered cache_read alone, read without the services' lock (every read asks for it).
using rec_cache_read_fn = int32_t (*)(int16_t db, int64_t pos, uint32_t count, void *buf);
rec_cache_read_fn rec_cache_read_hook();
rec_hooks rec_current_hooks();            // a copy of the registered services
const char *rec_db_path(int16_t db);      // the path db was opened by ("" when none)
bool rec_db_handle_writable(int16_t db);  // its handle was opened with write access
bool rec_db_made_new(int16_t db);         // toropen found the file empty and made it a new database
void rec_set_db_file(int16_t db, win_file *f, bool writable);  // after a reopen
// A number that changes with every write of this process to db through torout and whenever
// its file is opened, closed or replaced: what was read of db before is as good as read again
// while it and the journal's change counter stay the same.
uint64_t rec_db_write_epoch(int16_t db);
void rec_note_db_changed(int16_t db);
// The map reads of db copy out of goes now, not at the next read: it holds the closed file's
// open description, and with it every byte-range lock taken through that handle. Not under the
// I/O lock.
void rec_drop_map(int16_t db);
// The engine's own reads and writes of space it has checked already (the allocator's header
// words and chains, an index's blocks), inside this thread's own operation on db: served from
// or staged into the operation's pages exactly as torin and torout serve and stage them, but
// without their checks of the caller's permissions and their trace frames. False when the
// bytes are not to be had that way (no operation of this thread, bytes not staged, a file
// that is not written): the caller then goes through torin or torout.
bool rec_read_owned(int16_t db, int64_t pos, uint32_t count, void *buf);
bool rec_write_owned(int16_t db, int64_t pos, uint32_t count, const void *buf);
// The same for an element put into an index block in place: [pos, pos + count) moves up by n
// and head's n bytes take [pos, pos + n), as rec_write_owned of the result would stage it;
// false, with nothing changed, where the operation's pages do not hold all of those bytes.
bool rec_insert_owned(int16_t db, int64_t pos, uint32_t count, const void *head, uint32_t n);
// Test hook: with on = 0, reads with the cache on go through the page cache as on a network
// file system instead of a map of the file (1, the default, maps them where it may).
void rec_test_map_reads(int32_t on);
bool rec_path_is_lib(const char *path);  // holds ".LIB" in any case
