// The record engine (`record`): database, library and temporary index files addressed by a
// database number, positioned reads and writes that guard the header and the read-only
// libraries, file growth, the free-space allocator and the master list of each file.
#pragma once
#include <cstdint>
#include <string>

struct memory_module;
struct win_file;
struct PWS;

// Database numbers.
constexpr int16_t rec_db_first_data = 1;  // 1..22: data databases
constexpr int16_t rec_db_last_data = 22;
constexpr int16_t rec_db_tmpidx = 23;   // this workstation's temporary index library
constexpr int16_t rec_db_product = 24;  // "QUINTERA.LIB"
constexpr int16_t rec_db_system = 25;   // "RVXWIN.LIB", read-only
constexpr int16_t rec_db_highest = 25;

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
  // Tells the user-preferences store that a database was closed.
  void (*db_closed)(int16_t db);
};

// A handle of the file wrappers: an open file with its own file pointer.
struct file_handle;

extern "C" {

// Opening and closing databases.
//
// toropen -> the database number given to the file (1..25), 0 on failure (reported). A file
// whose header is damaged or cut short is refused; an empty file (a database about to get its
// header) is opened and extended to 2000 bytes.
int16_t toropen(const char *path);
// (Re)loads the header of an open database into the global block and rebuilds its two
// data-dictionary index handles; converts a file of the old format.
void tordad(int16_t db);
// Nonzero when the handle was closed; 0 after the message for an invalid number.
int32_t torclose(int16_t db);
// (Re)creates this workstation's temporary index library as database 23.
void make_tmpidx_lib();
// The file of db (-1 = the current database), null when not open.
win_file *get_hdl_number(int16_t db);
// 1 when the header's recorded size equals the file's real size, else 0.
int32_t same_size(int16_t db);

// Creating a new data database: the file at path (which must not exist) gets the header of a
// new database with the two stored dictionary index descriptors. win_ok or a win_err_* code.
int32_t rec_create_database(const char *path);

// Positioned I/O and growth.
//
// torin -> buf, or null on failure (buf then filled with blanks, except for an invalid number).
void *torin(int16_t db, uint32_t pos_lo, uint32_t pos_hi, uint32_t count, void *buf);
// 1 written, 0 refused or failed (reported).
int16_t torout(int16_t db, uint32_t pos_lo, uint32_t pos_hi, uint32_t count, const void *buf);
// Closes and reopens the file of db from the path it was opened by.
void reopen_file(int16_t db);
// Grows the file so that needed more bytes fit: the new size, 0 on failure. size 0 = measure.
int64_t torexpand(int16_t db, uint32_t size_lo, uint32_t size_hi, uint32_t needed_lo,
                  uint32_t needed_hi);

// Space allocation.
//
// dbalc -> DMA of new space of bytes (rounded up to even), 0 on failure; whole_new skips the
// free chains. bktalc -> DMA of a zeroed 4096-byte index block. mlalc -> mlDMA of a new MLE
// for the record in mmd, at the head of its file's chain.
int64_t dbalc(int16_t db, int32_t whole_new, int32_t bytes);
int64_t bktalc(int16_t db);
int64_t mlalc(int16_t db, memory_module *mmd);
// Returns the space of the record or block at dma to a free chain.
void rcfre(int16_t db, int64_t dma);
// 1 when the high-water mark and all 15 free chains are sound, else 0 after one message.
int32_t test_freechains(int16_t db);

// Master list.
//
// mlfre unlinks the MLE and marks it freed: 1 (also after a reported link error), 0 when it
// cannot be read.
int32_t mlfre(int16_t db, int64_t mldma);
// Stores the record's DMA and size into the MLE; gives the record DMA.
int64_t mlput(int16_t db, uint32_t rec_lo, uint32_t rec_hi, uint32_t ml_lo, uint32_t ml_hi,
              int32_t size);
// The MLE steps links away (next links for steps > 0, previous for < 0), 0 off the chain.
int64_t mlget(int16_t db, int64_t mldma, int16_t steps);
// Head of the master-list chain of file (0 = empty). Two exports of one operation.
int64_t mlfirst(int16_t db, int16_t file);
int64_t get_ml_chain(int16_t db, int16_t file);
// Moves the MLE to the head of new_file's chain: 1, or 0 when a link did not match.
int32_t mlChangeFile(int16_t db, int64_t mldma, int16_t old_file, int16_t new_file);
// The record's DMA from its MLE (0 = none); sets the work space's size hint.
int64_t mlpdma(int16_t db, int64_t mldma);
// The mlDMA of the record (or freed block) at dma; sets the work space's size hint.
int64_t dmamlp(int16_t db, int64_t dma);

// File wrappers for other subsystems' own files; they never touch the database tables.
//
// A path containing ".LIB" (any case) never gets write access. A failed open is tried once
// more with the opposite write access; then null.
file_handle *open_file(const char *path, uint32_t mode);
uint32_t read_file(file_handle *h, void *buf, uint32_t count);         // bytes read, 0 on failure
uint32_t write_file(file_handle *h, const void *buf, uint32_t count);  // bytes written
int64_t lseek_file(file_handle *h, uint32_t off_lo, uint32_t off_hi, int32_t origin);  // -1 fails
int32_t truncate_file(file_handle *h);       // nonzero when the file now ends at 0
file_handle *dup_file(file_handle *h);       // a second handle with the same access, or null
int32_t close_handle(file_handle *h);        // nonzero on success
int32_t delete_file(const char *path);       // nonzero when deleted
win_file *file_handle_file(file_handle *h);  // its file, for byte-range locks
// File search (case-blind, '*' and '?'): the first or next matching name (without its folder,
// at most 259 characters) into name, which must hold 260 bytes; null when there is none more
// (name then emptied). One search at a time per process, its state in the global block.
char *find_file(const char *pattern, char *name);
char *next_file(const char *ignored, char *name);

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

PWS *rec_pws();                           // the calling thread's work space, or null
rec_hooks rec_current_hooks();            // a copy of the registered services
const char *rec_db_path(int16_t db);      // the path db was opened by ("" when none)
bool rec_db_handle_writable(int16_t db);  // its handle was opened with write access
void rec_set_db_file(int16_t db, win_file *f, bool writable);  // after a reopen
bool rec_path_is_lib(const char *path);                        // holds ".LIB" in any case
