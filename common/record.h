// The record engine's exports (`record`), by ordinal: databases opened and closed by number,
// positioned reads and writes, the master list and free space, record images read and written,
// indexes searched and kept, record and database locks between workstations, the page cache,
// and plain files. Programs and the other libraries call them by number through sysbase.
// With them the numbers, keys and layouts their callers pass and read: database numbers, lock
// keys, an index handle's descriptor, key segments, and what a search found.
#pragma once
#include <cstdint>

#include "bytes.h"

struct PWS;
struct file_handle;
struct ix_wild_block;
struct memory_module;
struct win_file;

// Database numbers.
constexpr int16_t rec_db_first_data = 1;  // 1..22: data databases
constexpr int16_t rec_db_last_data = 22;
constexpr int16_t rec_db_tmpidx = 23;   // this workstation's temporary index library
constexpr int16_t rec_db_product = 24;  // "QUINTERA.LIB"
constexpr int16_t rec_db_system = 25;   // "RVXWIN.LIB", read-only
constexpr int16_t rec_db_highest = 25;

// The characters of a table name that the dictionary's name key holds (and dadfil compares).
constexpr uint32_t rec_name_key_chars = 30;

// Lock keys (64-bit). A record's mlDMA (even, 4096 or more) locks that record; keys below 4096
// lock areas of the database.
constexpr int64_t lock_key_database = 2;         // the whole database
constexpr int64_t lock_key_space = 4;            // the space allocator
constexpr int64_t lock_key_header_mark = 8;      // its waiters mark the database header (word 540)
constexpr int64_t lock_key_growth = 20;          // file growth
constexpr int64_t lock_key_registry = 102;       // the lock registry (one-of-a-kind slot 1)
constexpr int64_t lock_key_defaults = 120;       // the System Defaults record (slot 10)
constexpr int64_t lock_key_first_record = 4096;  // keys from here on are records
inline constexpr int64_t lock_key_slot(int slot) {
  return 100 + 2 * int64_t(slot);
}
inline constexpr int64_t lock_key_filing(int file) {
  return 8 * int64_t(file) + 1016;
}
inline constexpr int64_t lock_key_index(int file) {
  return 8 * int64_t(file) + 1018;
}

// Results of rcdlok.
constexpr int16_t lock_refused = 0;  // bad arguments, the user stopped waiting, or no-wait thread
constexpr int16_t lock_granted = 1;  // locked (or nothing needed locking)
constexpr int16_t lock_held_elsewhere = -1;  // held elsewhere and the work space asked not to wait

// Index descriptor: the 792-byte data area of an index handle (a memory module). The outside
// index library and the data-dictionary loader fill handles too, so every offset stays. The
// layout of its key segments, search path and index blocks is the engine's (record/index_key.h).
constexpr uint32_t ix_desc_size = 792;
constexpr uint32_t ix_desc_file = 0;       // u16 file number (0: the index has no file)
constexpr uint32_t ix_desc_index = 2;      // u16 index number within the file
constexpr uint32_t ix_desc_sig = 4;        // u16 key length cached by index_sig, 0 = not yet
constexpr uint32_t ix_desc_root = 8;       // i64 DMA of the root block, 0 = no index
constexpr uint32_t ix_desc_key_len = 16;   // byte K: elements are K + 8 bytes
constexpr uint32_t ix_desc_stored = 17;    // byte copied from the stored descriptor, unused
constexpr uint32_t ix_desc_segments = 18;  // 20 key segments of 26 bytes
constexpr uint32_t ix_desc_path = 544;     // 15 search-path levels of 16 bytes, 0 = the root
constexpr uint32_t ix_desc_flags = 784;    // byte ix_flag_* bits
constexpr uint32_t ix_desc_counter = 788;  // u32 root change counter as last seen

// Descriptor fields.
inline uint16_t ix_desc_file_no(const uint8_t *d) {
  return get_u16le(d + ix_desc_file);
}
inline uint16_t ix_desc_index_no(const uint8_t *d) {
  return get_u16le(d + ix_desc_index);
}
inline int64_t ix_desc_root_dma(const uint8_t *d) {
  return get_i64le(d + ix_desc_root);
}
inline void ix_desc_set_root_dma(uint8_t *d, int64_t dma) {
  put_i64le(d + ix_desc_root, dma);
}
inline uint8_t ix_desc_key_length(const uint8_t *d) {
  return d[ix_desc_key_len];
}
inline uint8_t ix_desc_flag_bits(const uint8_t *d) {
  return d[ix_desc_flags];
}
inline uint32_t ix_desc_root_counter(const uint8_t *d) {
  return get_u32le(d + ix_desc_counter);
}
inline void ix_desc_set_root_counter(uint8_t *d, uint32_t n) {
  put_u32le(d + ix_desc_counter, n);
}

// A key segment as decoded from the descriptor (its flag bits and kinds: record/index_key.h).
constexpr uint32_t ix_seg_codes_size = 20;  // bytes of the code list of kind 18
struct ix_segment {
  int16_t field;                      // field number; 0 or below: raw item
  uint16_t flags;                     // kind and ix_seg_* bits
  uint16_t width;                     // width in the key, or the bit number of a bit kind
  char codes[ix_seg_codes_size + 1];  // kind 18 code list, always NUL-ended here
};

// Results of bldkey.
constexpr uint16_t ix_key_none = 0;      // no key, and nothing more to build for this record
constexpr uint16_t ix_key_built = 1;     // a key element was built
constexpr uint16_t ix_key_required = 2;  // no key for this element: a required segment is empty
constexpr int32_t rec_key_buffer_bytes = 300;  // one key element as bldkey builds it

// What a search call found, besides the mlDMA it returns. Each search also keeps these for the
// calling thread (ix_exact_match, ix_search_status): the exact-match bit of the global block is
// shared by every thread of the process and is only kept up for outside readers.
struct ix_outcome {
  int64_t mldma;   // the element reached, 0 = none
  int32_t exact;   // 1 when that element equals the searched one (a zero mlDMA matches any)
  int32_t status;  // ix_status_*
};
constexpr int32_t ix_status_ok = 0;      // searched: mldma is the element, or 0 for none there
constexpr int32_t ix_status_failed = 1;  // refused, or damage found (reported)
constexpr int32_t ix_status_busy = 2;    // the process's index lock stayed taken (reported)

extern "C" {

// Starting a work space, the library and its state
// Makes the engine's block in the calling thread's work space (called by CreatePWS through the
// registry of work-space services); a work space that has one keeps it.
void ini_G_record();
// Nonzero when text is not the credits phrase (text left alone). For the phrase the credits are
// shown for three seconds, text is emptied and the result is 0.
int32_t ststs(char *text);
// Key bytes in front of the index's element-number segment (kind 12): 0 when it has none or the
// handle is not open.
int32_t is_subnum(memory_module *h);
// dadfil: the file number of the table (blanks around the name and letter case do not count;
// the first 30 characters are compared), 0 when the dictionary does not hold it. A table
// missing from the temporary index library (23) is loaded from its definition library first;
// when that fails: "Can't read <NAME> table definition".
uint16_t dadfil(int16_t db, const char *name);
// The table name of a file number (by_record 0: file_lo is the number) or of the record at the
// mlDMA file_hi:file_lo (by_record nonzero); "" when the dictionary holds no such table. The
// text lies in a buffer of the calling thread that the thread's next call overwrites: copy it.
// Called again from inside its own work (a message about a failed read), it gives that buffer
// as it stands, without a lookup.
const char *dadname(int32_t db, uint32_t file_lo, uint32_t file_hi, int32_t by_record);
// The table definition, or null after "Can't read <NAME> table definition".
memory_module *deffil(int16_t db, const char *name);
// 1 after "Record(s) remain locked" when the calling work space still holds an entry of the
// lock table, else 0 (the quit handlers call it).
int32_t WarnPWSLockSet();
// The table definition (a record of file 1; released by the caller) and *file its file number;
// null and *file 0 when the dictionary does not hold the table. Never loads. file may be null.
memory_module *dadfilEX(int16_t db, const char *name, uint16_t *file);
// A bracket of operations of the calling thread: from start_delayed_write to its
// end_delayed_write (brackets nest; the outermost counts) every write, delete and index change
// of a data database is one atomic unit with one journal: a kill leaves all of them or none,
// and synced mode syncs the database once for the whole (the journal as each operation goes
// out, ahead of its database writes). A failed operation inside it takes the bracket's
// earlier ones back with it and every later one of that database fails. The bracket keeps the
// process's write lock and the journal lock of each database it wrote. start gives 0;
// end gives 0 when everything held, 1 when the bracket's writes were rolled back, 0 for an end
// with no bracket open.
int32_t start_delayed_write();
int32_t end_delayed_write();
// Placeholder: one function under the names server_report_data and spare4 to spare26; it
// returns 0 at once.
int32_t server_report_data();

// Records read: images, fields and their comparisons
// rcalc -> a new module holding an empty record of the file (size 25, first text at 24, mlDMA 0)
// of database db (0 = the current one); null after "Insufficient memory". Sets the work space's
// pws1_new_record and takes (clears) pws1_large.
memory_module *rcalc(int16_t db, uint16_t file);
// Empties the record, keeping its file number and mlDMA: 1, or 0 when the slot has no record or
// the module fails its self-check ("Invalid access handle"). Emptying slot 0 marks the running
// screen's filled fields changed.
int32_t rcclr(memory_module *r);
// Copies the source record into the destination, growing the destination's buffer when it is
// too small; the destination keeps its descriptor, file number, mlDMA and lock. A locked source
// copied into an unlocked record with an mlDMA locks the destination (unless
// pws13_no_copy_lock). 1 = copied; 0 = refused (reported), the destination unchanged.
int32_t rccpy(memory_module *src, memory_module *dst);
// Releases the module (sb_free_module); slots are refused. 1 = released.
int32_t rcdmp(memory_module *m);
// The one-of-a-kind record of slot 0..127. An empty slot of the current database other than
// slot 10 is given an empty record of file 1000 + slot. rconel locks key 100 + 2·slot first.
memory_module *rcone(int16_t db, int16_t slot);
memory_module *rconel(int16_t db, int16_t slot);
// Reads. db 0 = the current database; an mlDMA is passed as low and high word. Each gives a new
// module (or the reuse buffer) or null after the attempts failed; the caller releases it with
// sb_free_module. A locked read gives a working copy (flag 4, lock mark) whose partner is the
// record as read (flag 8); releasing the copy releases the read's hold on the lock.
memory_module *rcred(int16_t db, uint32_t ml_lo, uint32_t ml_hi);
// A record of another file than file is refused.
memory_module *rcredf(int16_t db, uint32_t ml_lo, uint32_t ml_hi, uint16_t file);
memory_module *rcredl(int16_t db, uint32_t ml_lo, uint32_t ml_hi);
memory_module *rcredlf(int16_t db, uint32_t ml_lo, uint32_t ml_hi, uint16_t file);
// A scratch record of file 0 in the current database.
memory_module *rctmp();
// Opens (delta > 0) or closes (delta < 0) a gap of |delta| bytes at position, an address inside
// the record of m (a byte past the 24-byte header). The record's size moves by delta, and
// with rec_xpd_first_text the first-field offset, with rec_xpd_both also the word at 4 (unless it
// is 0). *caller (may be null) is an address in the same record that stays on the same byte: moved
// by delta when it lies at or behind position, rebased when the buffer grows. -> the position's
// address afterwards (the buffer may have moved), null when refused (bad module or position, a gap
// past the record's end, out of memory: the record unchanged).
char *rcxpd(uint16_t mode, memory_module *m, char *position, int32_t delta, char **caller);
// The record's size word; 0 for a slot number -9..1 or a module that fails its self-check.
int32_t rcsize(memory_module *r);
// 0 when both records are present, of equal size and equal byte for byte; else nonzero (1 when
// either is missing or the sizes differ).
int32_t rccmp(memory_module *a, memory_module *b);
// Counting fields: the record at mlDMA, or rec when it is not null. The outputs (each may be
// null): first missing text field, most text elements of a field, first missing 64-bit field,
// most 64-bit elements. -> 1000, or 0 when there is no record.
int32_t CountFields(int16_t db, uint32_t ml_lo, uint32_t ml_hi, memory_module *rec,
                    int32_t *first_missing_text, int32_t *most_text, int32_t *first_missing_dint,
                    int32_t *most_dint);

// Records written and deleted
// rcwrt stores the record of mmd: a new record (mlDMA below 4096) gets an MLE at the head of its
// file's chain, a record of unchanged size is rewritten in place, any other goes to new space
// (the MLE pointed there, the old space freed); a file number 1000 + s goes through header slot
// s. Every index of the file is brought up to date from the before-image. -> the mlDMA (for a
// one-of-a-kind record its DMA), 0 on failure (reported). After a successful write the module's
// before-image equals what was written; after a failed one it has none, so the next write
// compares against the record as stored.
int64_t rcwrt(int16_t db, memory_module *mmd);
// rcwrt, then mmd is released (sb_free_module, which also gives up a locked read's hold)
// whatever the outcome.
int64_t rcwrtd(int16_t db, memory_module *mmd);
// rcwrt and rcwrtd with pws6_fast set during the call.
int64_t rcwrt_fast(int16_t db, memory_module *mmd);
void rcwrtd_fast(int16_t db, memory_module *mmd);
// Removes the record of mmd with its index elements (the keys of the record as stored, that is
// of the before-image when it has one), its MLE and its space, and releases mmd: 1. 0 when
// refused (reported; mmd kept): a one-of-a-kind record, or one that names no live MLE.
int32_t rcdel(int16_t db, memory_module *mmd);

// Index searches
// The next element whose key matches the block's pattern, 0 when the search is over (done is
// then 1). The element found stands in the work space's wild_key (block->key).
int64_t idxwld(int16_t db, ix_wild_block *block);
// ixela inserts a key element (K + 8 bytes; the buffer needs K + 16): 1 when it is in the
// index, 0 when refused or when the insert failed (reported). An element already stored byte
// for byte is not stored twice.
int16_t ixela(int16_t db, memory_module *h, void *element);
// Removes the element (K + 16 bytes of room: used as work space, changed): 1 removed, 0
// otherwise. file and index only name the index in the message of a missing key.
int16_t ixeld(int16_t db, memory_module *h, void *element, int16_t file, int16_t index);
// One-level step for the outside index library: inserts (mode 2) or replaces (any other mode)
// the element (K + 16 bytes) in the block of search-path level *level, which a search has
// positioned. 0 done (or refused, reported); 1 the element is now its block's last and carries
// the block's DMA as child: the caller replaces the parent's separator with it; 2 the block was
// split and the element carries the child the parent must get: the caller inserts it one level
// up. *level is raised when the root was pushed down.
int16_t putkey(int16_t db, int16_t mode, void *element, memory_module *h, int16_t *level);
// ixbest -> mlDMA of the first element not below the one in element (K + 8 bytes, K + 16 of
// room), which receives it; 0 when there is none (the buffer's first K + 8 bytes then zeroed)
// or on a failure (reported, the buffer left as it was). The work space's first and last
// requests (pws6_first, pws6_last) are taken and cleared. Database 0 gives 0 at once.
int64_t ixbest(int16_t db, memory_module *h, void *element);
// The element |step| places after (step > 0) or before (< 0) the one in element, or that
// element again for step 0; 0 at either end of the index: forward the buffer keeps its key
// with mlDMA 0, backward it gets the first element with mlDMA 0. An all-zero buffer with step
// -1, 0 or 1 gives the last or the first element.
int64_t ixstep(int16_t db, memory_module *h, void *element, int16_t step);
// The element equal to the given one (a zero mlDMA matches any); on a miss 0 and the buffer
// as it was.
int64_t ixexac(int16_t db, memory_module *h, void *element);
// The same searches, also telling whether the element found is the searched one and whether
// the search failed (out may be null).
int64_t ixbest_ex(int16_t db, memory_module *h, void *element, ix_outcome *out);
int64_t ixexac_ex(int16_t db, memory_module *h, void *element, ix_outcome *out);
int64_t ixstep_ex(int16_t db, memory_module *h, void *element, int16_t step, ix_outcome *out);
// Workstation-wide lock of one index (a byte of the database file at the complement of the
// root's DMA): 1, or 0 when refused. ixlok waits until it is granted.
int16_t ixlok(int16_t db, memory_module *h);
int16_t ixunlok(int16_t db, memory_module *h);

// Databases, positioned reads and writes, the master list, free space and plain files
// A path containing ".LIB" (any case) never gets write access. A failed open is tried once
// more with the opposite write access; then null.
file_handle *open_file(const char *path, uint32_t mode);
uint32_t read_file(file_handle *h, void *buf, uint32_t count);         // bytes read, 0 on failure
uint32_t write_file(file_handle *h, const void *buf, uint32_t count);  // bytes written
int64_t lseek_file(file_handle *h, uint32_t off_lo, uint32_t off_hi, int32_t origin);  // -1 fails
int64_t get_ml_chain(int16_t db, int16_t file);
int64_t bktalc(int16_t db);
// File search (case-blind, '*' and '?'): the first or next matching name (without its folder,
// at most 259 characters) into name, which must hold 260 bytes; null when there is none more
// (name then emptied). One search at a time per process, its state in the global block.
char *find_file(const char *pattern, char *name);
char *next_file(const char *ignored, char *name);
file_handle *dup_file(file_handle *h);  // a second handle with the same access, or null
// dbalc -> DMA of new space of bytes (rounded up to even), 0 on failure; whole_new skips the
// free chains. bktalc -> DMA of a zeroed 4096-byte index block. mlalc -> mlDMA of a new MLE
// for the record in mmd, at the head of its file's chain.
int64_t dbalc(int16_t db, int32_t whole_new, int32_t bytes);
// The mlDMA of the record (or freed block) at dma; sets the work space's size hint.
int64_t dmamlp(int16_t db, int64_t dma);
// torin -> buf, or null on failure (buf then filled with blanks, except for an invalid number).
void *torin(int16_t db, uint32_t pos_lo, uint32_t pos_hi, uint32_t count, void *buf);
// 1 written, 0 refused or failed (reported).
int16_t torout(int16_t db, uint32_t pos_lo, uint32_t pos_hi, uint32_t count, const void *buf);
// Stores the record's DMA and size into the MLE; gives the record DMA.
int64_t mlput(int16_t db, uint32_t rec_lo, uint32_t rec_hi, uint32_t ml_lo, uint32_t ml_hi,
              int32_t size);
int64_t mlalc(int16_t db, memory_module *mmd);
// Returns the space of the record or block at dma to a free chain.
void rcfre(int16_t db, int64_t dma);
// (Re)loads the header of an open database into the global block and rebuilds its two
// data-dictionary index handles; converts a file of the old format.
void tordad(int16_t db);
// toropen -> the database number given to the file (1..25), 0 on failure (reported). A file
// whose header is damaged or cut short is refused; an empty file (a database about to get its
// header) is opened and extended to 2000 bytes.
int16_t toropen(const char *path);
// Nonzero when the handle was closed; 0 after the message for an invalid number.
int32_t torclose(int16_t db);
// 1 when the header's recorded size equals the file's real size, else 0.
int32_t same_size(int16_t db);
// mlfre unlinks the MLE and marks it freed: 1 (also after a reported link error), 0 when it
// cannot be read.
int32_t mlfre(int16_t db, int64_t mldma);
// The record's DMA from its MLE (0 = none); sets the work space's size hint.
int64_t mlpdma(int16_t db, int64_t mldma);
// The MLE steps links away (next links for steps > 0, previous for < 0), 0 off the chain.
int64_t mlget(int16_t db, int64_t mldma, int16_t steps);
int32_t truncate_file(file_handle *h);  // nonzero when the file now ends at 0
// The file of db (-1 = the current database), null when not open.
win_file *get_hdl_number(int16_t db);
// Grows the file so that needed more bytes fit: the new size, 0 on failure. size 0 = measure.
int64_t torexpand(int16_t db, uint32_t size_lo, uint32_t size_hi, uint32_t needed_lo,
                  uint32_t needed_hi);
// (Re)creates this workstation's temporary index library as database 23.
void make_tmpidx_lib();
// Head of the master-list chain of file (0 = empty). Two exports of one operation.
int64_t mlfirst(int16_t db, int16_t file);
int32_t delete_file(const char *path);  // nonzero when deleted
// 1 when the high-water mark and all 15 free chains are sound, else 0 after one message.
int32_t test_freechains(int16_t db);
// Moves the MLE to the head of new_file's chain: 1, or 0 when a link did not match.
int32_t mlChangeFile(int16_t db, int64_t mldma, int16_t old_file, int16_t new_file);
int32_t close_handle(file_handle *h);  // nonzero on success

// Index handles
// ix_handle_new makes a handle with an all-zero descriptor (release it with sb_free_module).
// ix_handle_open: 1 when h is a sound module whose data area can hold a descriptor.
// ix_handle_desc: the descriptor of an open handle, null otherwise.
memory_module *ix_handle_new();
int ix_handle_open(const memory_module *h);
uint8_t *ix_handle_desc(memory_module *h);

// Index keys
// bldkey builds the key element of record (a memory module) for the element *element into key
// (key_size bytes, zero-filled first): the segments of handle h in order, padded to an even
// length, then the record's mlDMA with bit 0 cleared. *element is read, never advanced: the
// caller builds 1, 2, ... while the result is not ix_key_none. *repeat is set to 1 when a
// repeating field segment is met. words (words_size bytes) holds the word list of a word index
// between calls (see word_state_get). Returns ix_key_built, ix_key_required or ix_key_none;
// ix_key_none too, with a message, when the handle is not open or the element would not fit
// key_size.
uint16_t bldkey(memory_module *record, void *key, memory_module *h, const uint16_t *element,
                uint16_t *repeat, int32_t key_size, char *words, int32_t words_size);
// The key length: the segments' spans added up (no even padding), cached in the descriptor.
uint16_t index_sig(memory_module *h);
// The element number held in the key's first element-number segment; 0 when it has none.
uint16_t index_sub(memory_module *h, const void *key);

// Record and database locks between workstations
// rcdlok(db or -1 for the current one, key): lock_granted, n >= 2 when the key was already held
// in this process (now n holds, no file call), lock_refused, or lock_held_elsewhere. A refused
// lock is waited for (the wait message after about five seconds, then every second) until it is
// granted or the user presses Esc or F9 (the cancel check).
int16_t rcdlok(int16_t db, uint32_t key_lo, uint32_t key_hi);
// 1, or 0 after "Record unlocking failed, record ". Database -1 with key 0 releases every lock
// that the calling work space holds.
int16_t rcdunlok(int16_t db, uint32_t key_lo, uint32_t key_hi);
// The whole database: 0 when the calling work space now holds it, 1 when not.
int32_t lock_database(int16_t db, const char *reason);
void unlock_database(int16_t db);
// Raw file locks (exclusive, never waiting): nonzero on success, as LockFile; 1 without a call
// while locking is off.
int32_t lock(win_file *handle, uint32_t pos_lo, uint32_t pos_hi, uint32_t len_lo, uint32_t len_hi);
int32_t unlock(win_file *handle, uint32_t pos_lo, uint32_t pos_hi, uint32_t len_lo,
               uint32_t len_hi);
// Index locks in the high range, waited for in 1 ms steps. LockWait -> 1 once held (0 only for
// a key or length with no place in the high range); UnlockWait -> nonzero on success.
int32_t LockWait(win_file *handle, uint32_t key_lo, uint32_t key_hi, uint32_t len_lo,
                 uint32_t len_hi, int32_t exclusive);
int32_t UnlockWait(win_file *handle, uint32_t key_lo, uint32_t key_hi, uint32_t len_lo,
                   uint32_t len_hi);
// 0 when the record was free (kept locked with lock_test_keep), 1 when another workstation or
// another screen holds it. name (size bytes) gets the holder with lock_test_tell. record: null,
// or a record pointer (read when it points to null).
int32_t TestLock(int16_t db, uint32_t key_lo, uint32_t key_hi, uint32_t flags, char *name,
                 int32_t name_size, memory_module **record);
// 1 after telling the user that another screen took the record, else 0.
int32_t WeBrokeLock(int16_t db, uint32_t key_lo, uint32_t key_hi);

// The page cache and its batches
// Batches: a series of writes that other workstations must see as one change. Both do
// nothing while the mode is 0.
void start_cache_batch();
void end_cache_batch();
// setup_cache(ignored) -> 0: the mode becomes 0. An open batch is announced and its lock
// released first, and the cached pages are forgotten (they would go stale while it is off).
int32_t setup_cache(int32_t ignored);

}  // extern "C"

// The calling thread's work space, made when it has none (pws_preamble).
PWS *rec_pws();
