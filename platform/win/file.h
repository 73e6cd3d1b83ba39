// Files with 64-bit positions: shared or exclusive opening, delete-on-close, positioned reads
// and writes, growing and truncating, and byte-range locks that belong to one open handle (an
// open file description) the way Windows locks belong to a file handle. Locks never block,
// except win_file_lock_wait, which waits in the kernel up to a deadline.
#pragma once
#include <cstddef>
#include <cstdint>

// Result codes of the file and lock calls.
constexpr int win_ok = 0;
constexpr int win_err_not_found = 2;     // no such file or folder
constexpr int win_err_access = 5;        // permission denied, or read-only
constexpr int win_err_sharing = 32;      // another handle holds the file exclusively
constexpr int win_err_lock = 33;         // the range is locked by another handle
constexpr int win_err_exists = 80;       // create-new and the file is there
constexpr int win_err_invalid = 87;      // bad argument (null handle, bad range)
constexpr int win_err_io = 1117;         // any other I/O failure
constexpr int win_err_short = 38;        // a read found fewer bytes than asked (end of file)
constexpr int win_err_disk_full = 112;   // no room left on the file system (or file too big)
constexpr int win_err_not_locked = 158;  // unlock of a range this handle has not locked

// Open modes (bits).
constexpr uint32_t win_open_read = 0x1;        // read access
constexpr uint32_t win_open_write = 0x2;       // write access
constexpr uint32_t win_open_create = 0x4;      // create when missing
constexpr uint32_t win_open_new = 0x8;         // create; fail with win_err_exists when present
constexpr uint32_t win_open_truncate = 0x10;   // empty the file on open (needs write access)
constexpr uint32_t win_open_exclusive = 0x20;  // no other handle may have it open
constexpr uint32_t win_open_delete_on_close = 0x40;  // the file goes when this handle closes

// Locks must end at or below this position; the sharing mark of every handle lies there.
constexpr int64_t win_lock_limit = int64_t(1) << 62;

struct win_file;  // one open handle; its byte-range locks go with it

extern "C" {

// Opening and closing.
//
// A mode with neither read nor write opens for reading. Sharing is checked before anything
// changes: a truncating open of a file another handle holds exclusively fails with
// win_err_sharing and leaves the file as it was. Sharing is seen between the handles of one
// process and between processes (also over a network file system with locks). A file this
// process may not write cannot be held exclusively against readers; such an exclusive open
// still keeps out other exclusive opens. Handles are not inherited by started programs.
//
// Delete-on-close: the name is removed when this handle closes (when it still names the same
// file); other handles keep working on the file until they close. Until then the file can be
// opened again by its name. A process that dies leaves the file behind.
win_file *win_file_open(const char *path, uint32_t mode, int *err);  // null on failure, *err why
int win_file_close(win_file *f);  // releases its locks; deletes a delete-on-close file
int win_file_delete(const char *path);
int win_file_exists(const char *path);         // nonzero when a regular file is there
const char *win_file_path(const win_file *f);  // the path as given to win_file_open

// Positioned I/O (never moves a shared file pointer; safe from several threads). A short read
// at the end of the file gives win_err_short with the bytes found in *got (got may be null).
int win_file_read_at(win_file *f, int64_t pos, void *buf, size_t n, size_t *got);
int win_file_write_at(win_file *f, int64_t pos, const void *buf, size_t n);
int win_file_size(win_file *f, int64_t *size);
int win_file_set_size(win_file *f, int64_t size);  // grows with zeros or truncates
int win_file_flush(win_file *f);
// The file's data on the disk (and what is needed to read it back, such as its size), not
// its times: fdatasync.
int win_file_flush_data(win_file *f);
// A write of n bytes at pos that returns once they are on the disk, as win_file_write_at and
// then win_file_flush_data would (the file's other unsynced writes may reach it too): one
// call where the kernel takes the write with its sync, else the two.
int win_file_write_at_synced(win_file *f, int64_t pos, const void *buf, size_t n);
// Tells the kernel that the file is read and written at scattered places (no read-ahead):
// a page then comes into the kernel's cache on its own, and a small write into it touches only
// that page. For database files read a page at a time. Nothing is changed in the file.
void win_file_advise_random(win_file *f);
// A read-only view of the first n bytes of the file that follows every write to it, of this
// process and of others on the machine, with no call per look: for a word that many readers
// poll. Bytes past the end of the file read as 0 within its last page (touching a page wholly
// past the end faults). Null on failure; unmap with the same n.
const volatile uint8_t *win_file_map_view(win_file *f, size_t n);
void win_file_unmap_view(const volatile uint8_t *view, size_t n);
// The same view, writable (the file open for writing): a store through it is in the file at
// once for every process on the machine, as a write of those bytes would be, with no call.
volatile uint8_t *win_file_map_view_writable(win_file *f, size_t n);
// Copies n bytes into such a view at pos, as a write there would put them (for every process on
// the machine at once, kept by the kernel should this process be killed). False when the copy
// met a page it may not store into (past the end of the file, or a page of a hole the disk has
// no room for) and stopped there: the bytes before that page may have been stored.
bool win_file_store(volatile uint8_t *view, int64_t pos, const void *buf, size_t n);
// Copies n bytes at pos out of a view of either kind into buf. False when the copy met a page
// wholly past the end of the file (the file was cut shorter since the bytes were there): buf is
// then partly filled, and the bytes are to be read the usual way.
bool win_file_load(const volatile uint8_t *view, int64_t pos, void *buf, size_t n);
// True when the file lies on a network file system (NFS, SMB/CIFS), where such a view is
// not kept in step with the writes of other machines, and the byte-range locks are what
// machines share.
bool win_file_on_network(win_file *f);

// Byte-range locks: exclusive (write) or shared (read), any range up to 2^62, also far past
// the end of the file. win_err_lock at once when another handle holds a conflicting lock.
// As with Windows handles: an exclusive lock may not overlap any other lock, also one of the
// same handle; shared locks may overlap shared ones and each is unlocked on its own; an unlock
// names exactly the position and length of one lock of this handle (else win_err_not_locked).
// pos >= 0, len > 0 and pos + len <= win_lock_limit, else win_err_invalid.
int win_file_lock(win_file *f, int64_t pos, int64_t len, int exclusive);
int win_file_unlock(win_file *f, int64_t pos, int64_t len);
// win_file_lock that waits, blocked in the kernel, while another handle holds a conflicting
// lock, up to timeout_ms (at least 1): win_ok once granted, win_err_lock when the time ran out
// or a lock of this handle overlaps (those are never waited for: the wait would be on itself).
int win_file_lock_wait(win_file *f, int64_t pos, int64_t len, int exclusive, uint32_t timeout_ms);
// Whether a range could be locked now (nothing taken); win_ok or win_err_lock.
int win_file_lock_test(win_file *f, int64_t pos, int64_t len, int exclusive);

// Case-blind search for name in folder: the file's real name goes to out (size bytes).
// Returns win_ok, win_err_not_found, or win_err_invalid when out is too small. Only ASCII
// letters fold; when several names match, the exact one wins, else the first in byte order.
int win_find_file_nocase(const char *folder, const char *name, char *out, size_t size);
// Joins folder and a name found case-blind; a name with '/', or "..", is refused.
// When nothing matches, out still gets folder and the name as given (for creating it) and the
// result is win_err_not_found.
int win_resolve_nocase(const char *folder, const char *name, char *out, size_t size);

// Error details for messages.
int win_error_from_errno(int e);    // the win_err_* code of an errno value; kept as the last errno
int win_last_errno();               // errno of the calling thread's last failed call here
const char *win_last_error_text();  // its text (the calling thread's own buffer)
const char *win_error_text(int code);  // a short text of a win_err_* code

}  // extern "C"
