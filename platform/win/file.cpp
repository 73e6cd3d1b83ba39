// Files for the record engine and the rest of the system: opening with Windows-style sharing,
// positioned I/O at 64-bit positions, and byte-range locks that belong to one handle.
#include "platform/win/file.h"

#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Read-locked by every shared handle, write-locked by an exclusive one. Open-file-description
// locks belong to the handle, not the process, so two handles of one process conflict like two
// Windows handles; the byte lies above every range a caller may lock.
constexpr off_t share_byte = win_lock_limit;

struct held_lock {
  int64_t pos;     // first byte
  int64_t len;     // bytes, > 0
  bool exclusive;  // as asked (the kernel lock may be of the other kind, see kernel_type)
};

thread_local int last_errno = 0;
thread_local char last_text[128];

bool overlaps(const held_lock &l, int64_t pos, int64_t len) {
  return l.pos < pos + len && pos < l.pos + l.len;
}

bool valid_range(int64_t pos, int64_t len) {
  // A length of 0 would mean "to the end of all positions" to fcntl.
  return pos >= 0 && len > 0 && pos <= win_lock_limit - len;
}

bool is_lock_conflict(int e) {
  return e == EAGAIN || e == EACCES;
}

}  // namespace

struct win_file {
  int fd = -1;              // O_CLOEXEC: never inherited, so its locks die with this handle
  std::string path;         // as given to win_file_open
  std::string delete_path;  // absolute path to remove on close; empty = keep the file
  bool can_read = false;    // access the caller asked for
  bool can_write = false;
  bool fd_read = false;  // what the descriptor allows (decides the kinds of kernel lock)
  bool fd_write = false;
  dev_t dev = 0;                 // identity of the opened file, so a close never removes
  ino_t ino = 0;                 // another file put in its place
  std::mutex lock_mutex;         // keeps locks and the kernel's view of them in step
  std::vector<held_lock> locks;  // this handle's byte-range locks
};

namespace {

int fail(int e) {
  return win_error_from_errno(e);
}

// A write lock needs a descriptor open for writing, a read lock one open for reading. When the
// descriptor cannot have the asked kind, the other kind is the closest that still conflicts
// with the other handles' exclusive locks.
short kernel_type(const win_file *f, bool exclusive) {
  if (exclusive) return f->fd_write ? F_WRLCK : F_RDLCK;
  return f->fd_read ? F_RDLCK : F_WRLCK;
}

int set_lock(int fd, short type, off_t pos, off_t len) {
  struct flock fl;
  memset(&fl, 0, sizeof fl);  // l_pid must be 0 for open-file-description locks
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = pos;
  fl.l_len = len;
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return win_ok;
  int e = errno;
  if (type != F_UNLCK && is_lock_conflict(e)) {
    last_errno = e;
    return win_err_lock;
  }
  return fail(e);
}

// The wait of win_file_lock_wait: F_OFD_SETLKW, ended at the deadline by a timer signal sent
// to this thread alone (its handler does nothing: the call returns EINTR).
constexpr int lock_deadline_signal_offset = 7;  // SIGRTMIN + this

void on_lock_deadline(int) {}

int lock_deadline_signal() {
  static const int sig = [] {
    const int s = SIGRTMIN + lock_deadline_signal_offset;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_lock_deadline;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the wait must end
    sigaction(s, &sa, nullptr);
    return s;
  }();
  return sig;
}

int64_t monotonic_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int wait_lock(int fd, short type, off_t pos, off_t len, uint32_t timeout_ms) {
  const int sig = lock_deadline_signal();
  sigevent ev;
  memset(&ev, 0, sizeof ev);
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = sig;
  ev._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  timer_t timer;
  if (timer_create(CLOCK_MONOTONIC, &ev, &timer) != 0) return fail(errno);
  // The signal may be blocked in this thread: it is let through for the wait only.
  sigset_t only, was;
  sigemptyset(&only);
  sigaddset(&only, sig);
  pthread_sigmask(SIG_UNBLOCK, &only, &was);
  const int64_t deadline = monotonic_ms() + timeout_ms;
  int rc = win_err_lock;
  for (;;) {
    const int64_t left = deadline - monotonic_ms();
    if (left <= 0) break;
    // Sent again every few milliseconds after the deadline: a signal that comes before the
    // wait has begun would otherwise leave it waiting past the deadline.
    itimerspec at{};
    at.it_value.tv_sec = left / 1000;
    at.it_value.tv_nsec = (left % 1000) * 1000000;
    at.it_interval.tv_nsec = 5 * 1000000;
    timer_settime(timer, 0, &at, nullptr);
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = pos;
    fl.l_len = len;
    const int r = fcntl(fd, F_OFD_SETLKW, &fl);
    const int e = errno;
    itimerspec off{};
    timer_settime(timer, 0, &off, nullptr);
    if (r == 0) {
      rc = win_ok;
      break;
    }
    if (e == EINTR) continue;  // the deadline (looked at again), or another signal
    rc = is_lock_conflict(e) ? win_err_lock : fail(e);
    if (rc == win_err_lock) last_errno = e;
    break;
  }
  timer_delete(timer);
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  return rc;
}

int take_share_lock(win_file *f, bool exclusive) {
  short type = F_RDLCK;
  if (exclusive) {
    type = f->fd_write ? F_WRLCK : F_RDLCK;
  } else if (!f->fd_read) {
    return win_ok;  // a write-only descriptor cannot read-lock; nothing to take
  }
  int rc = set_lock(f->fd, type, share_byte, 1);
  return rc == win_err_lock ? win_err_sharing : rc;
}

int open_fd(const char *path, int flags, bool want_read, bool want_write, win_file *f) {
  int asked = want_read && want_write ? O_RDWR : want_write ? O_WRONLY : O_RDONLY;
  // Locks of both kinds need a descriptor that can read and write; the handle keeps to the
  // access asked for. Where the file may not be opened so, the asked access will do.
  int fd = open(path, flags | O_RDWR, 0666);
  if (fd >= 0) {
    f->fd_read = f->fd_write = true;
  } else if (asked != O_RDWR &&
             (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
    fd = open(path, flags | asked, 0666);
    f->fd_read = want_read;
    f->fd_write = want_write;
  }
  if (fd < 0) return fail(errno);
  f->fd = fd;
  return win_ok;
}

}  // namespace

extern "C" {

int win_error_from_errno(int e) {
  last_errno = e;
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return win_err_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return win_err_access;
    case EEXIST:
      return win_err_exists;
    case EINVAL:
    case ENAMETOOLONG:
    case EBADF:
    case ELOOP:
      return win_err_invalid;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return win_err_disk_full;
    default:
      return win_err_io;
  }
}

int win_last_errno() {
  return last_errno;
}

const char *win_last_error_text() {
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char *t = strerror_r(last_errno, last_text, sizeof last_text);
  return t ? t : "";
}

const char *win_error_text(int code) {
  switch (code) {
    case win_ok:
      return "done";
    case win_err_not_found:
      return "file not found";
    case win_err_access:
      return "access denied";
    case win_err_sharing:
      return "file in use by another handle";
    case win_err_lock:
      return "range locked by another handle";
    case win_err_exists:
      return "file already exists";
    case win_err_invalid:
      return "invalid argument";
    case win_err_short:
      return "end of file reached";
    case win_err_disk_full:
      return "not enough room on the disk";
    case win_err_not_locked:
      return "range not locked";
    case win_err_io:
      return "input/output error";
    default:
      return "unknown error";
  }
}

// Opening and closing

win_file *win_file_open(const char *path, uint32_t mode, int *err) {
  int ignored;
  if (!err) err = &ignored;
  *err = win_err_invalid;
  if (!path || !*path) return nullptr;
  bool want_read = mode & win_open_read;
  bool want_write = mode & win_open_write;
  if (!want_read && !want_write) want_read = true;
  if ((mode & win_open_truncate) && !want_write) return nullptr;

  int flags = O_CLOEXEC | O_NOCTTY;
  if (mode & win_open_new) {
    flags |= O_CREAT | O_EXCL;
  } else if (mode & win_open_create) {
    flags |= O_CREAT;
  }
  // O_TRUNC is left out on purpose: the file is emptied only once the sharing check passed.

  win_file *f = new (std::nothrow) win_file;
  if (!f) {
    *err = win_err_io;
    return nullptr;
  }
  f->path = path;
  f->can_read = want_read;
  f->can_write = want_write;
  int rc = open_fd(path, flags, want_read, want_write, f);
  struct stat st;
  if (rc == win_ok && fstat(f->fd, &st) != 0) rc = fail(errno);
  if (rc == win_ok && S_ISDIR(st.st_mode)) rc = win_err_access;
  if (rc == win_ok) {
    f->dev = st.st_dev;
    f->ino = st.st_ino;
    rc = take_share_lock(f, mode & win_open_exclusive);
  }
  if (rc == win_ok && (mode & win_open_truncate) && ftruncate(f->fd, 0) != 0) rc = fail(errno);
  if (rc == win_ok && (mode & win_open_delete_on_close)) {
    if (path[0] == '/') {
      f->delete_path = path;
    } else {
      char cwd[PATH_MAX];
      if (!getcwd(cwd, sizeof cwd)) {
        rc = fail(errno);
      } else {
        f->delete_path = std::string(cwd) + "/" + path;
      }
    }
  }
  if (rc != win_ok) {
    if (f->fd >= 0) close(f->fd);
    delete f;
    *err = rc;
    return nullptr;
  }
  *err = win_ok;
  return f;
}

int win_file_close(win_file *f) {
  if (!f) return win_err_invalid;
  if (!f->delete_path.empty()) {
    struct stat st;
    if (stat(f->delete_path.c_str(), &st) == 0 && st.st_dev == f->dev && st.st_ino == f->ino)
      unlink(f->delete_path.c_str());
  }
  int rc = win_ok;
  if (close(f->fd) != 0 && errno != EINTR) rc = fail(errno);  // after EINTR the fd is gone
  delete f;
  return rc;
}

int win_file_delete(const char *path) {
  if (!path || !*path) return win_err_invalid;
  return unlink(path) == 0 ? win_ok : fail(errno);
}

int win_file_exists(const char *path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

const char *win_file_path(const win_file *f) {
  return f ? f->path.c_str() : "";
}

// Positioned I/O

int win_file_read_at(win_file *f, int64_t pos, void *buf, size_t n, size_t *got) {
  if (got) *got = 0;
  if (!f || pos < 0 || (n && !buf) || n > static_cast<uint64_t>(INT64_MAX - pos))
    return win_err_invalid;
  if (!f->can_read) return win_err_access;
  size_t done = 0;
  int rc = win_ok;
  while (done < n) {
    ssize_t r = pread(f->fd, static_cast<char *>(buf) + done, n - done, pos + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      rc = fail(errno);
      break;
    }
    if (r == 0) {
      rc = win_err_short;
      break;
    }
    done += r;
  }
  if (got) *got = done;
  return rc;
}

int win_file_write_at(win_file *f, int64_t pos, const void *buf, size_t n) {
  if (!f || pos < 0 || (n && !buf) || n > static_cast<uint64_t>(INT64_MAX - pos))
    return win_err_invalid;
  if (!f->can_write) return win_err_access;
  size_t done = 0;
  while (done < n) {
    ssize_t r = pwrite(f->fd, static_cast<const char *>(buf) + done, n - done, pos + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (r == 0) return fail(EIO);
    done += r;
  }
  return win_ok;
}

int win_file_size(win_file *f, int64_t *size) {
  if (!f || !size) return win_err_invalid;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return fail(errno);
  *size = st.st_size;
  return win_ok;
}

int win_file_set_size(win_file *f, int64_t size) {
  if (!f || size < 0) return win_err_invalid;
  if (!f->can_write) return win_err_access;
  while (ftruncate(f->fd, size) != 0) {
    if (errno != EINTR) return fail(errno);
  }
  return win_ok;
}

int win_file_flush(win_file *f) {
  if (!f) return win_err_invalid;
  return fsync(f->fd) == 0 ? win_ok : fail(errno);
}

int win_file_flush_data(win_file *f) {
  if (!f) return win_err_invalid;
  return fdatasync(f->fd) == 0 ? win_ok : fail(errno);
}

int win_file_write_at_synced(win_file *f, int64_t pos, const void *buf, size_t n) {
  if (!f || pos < 0 || (n && !buf) || n > static_cast<uint64_t>(INT64_MAX - pos))
    return win_err_invalid;
  if (!f->can_write) return win_err_access;
#ifdef RWF_DSYNC
  static std::atomic<bool> dsync_refused{false};
  if (n && !dsync_refused.load(std::memory_order_relaxed)) {
    iovec v{const_cast<void *>(buf), n};
    ssize_t r;
    do {
      r = pwritev2(f->fd, &v, 1, pos, RWF_DSYNC);
    } while (r < 0 && errno == EINTR);
    if (r == static_cast<ssize_t>(n)) return win_ok;
    if (r < 0 && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) return fail(errno);
    if (r < 0) {
      dsync_refused.store(true, std::memory_order_relaxed);
      r = 0;
    }
    // Cut short: the rest is written and the whole synced the usual way.
    buf = static_cast<const char *>(buf) + r;
    pos += r;
    n -= static_cast<size_t>(r);
  }
#endif
  const int rc = win_file_write_at(f, pos, buf, n);
  return rc != win_ok ? rc : win_file_flush_data(f);
}

void win_file_advise_random(win_file *f) {
  if (f) posix_fadvise(f->fd, 0, 0, POSIX_FADV_RANDOM);
}

const volatile uint8_t *win_file_map_view(win_file *f, size_t n) {
  if (!f || n == 0) return nullptr;
  void *p = mmap(nullptr, n, PROT_READ, MAP_SHARED, f->fd, 0);
  if (p == MAP_FAILED) {
    last_errno = errno;
    return nullptr;
  }
  return static_cast<const volatile uint8_t *>(p);
}

volatile uint8_t *win_file_map_view_writable(win_file *f, size_t n) {
  if (!f || n == 0) return nullptr;
  void *p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED, f->fd, 0);
  if (p == MAP_FAILED) {
    last_errno = errno;
    return nullptr;
  }
  return static_cast<volatile uint8_t *>(p);
}

namespace {

// The store of win_file_store (or the copy of win_file_load) that this thread is making, if
// any: a fault it meets goes back there (siglongjmp) instead of ending the process. Other
// faults go to the handler that was there before, or end the process as they would have.
thread_local sigjmp_buf *store_fault_back = nullptr;
struct sigaction store_fault_before;

void on_store_fault(int sig, siginfo_t *info, void *context) {
  if (sigjmp_buf *back = store_fault_back) {
    store_fault_back = nullptr;
    siglongjmp(*back, 1);
  }
  if (store_fault_before.sa_flags & SA_SIGINFO) {
    if (store_fault_before.sa_sigaction) return store_fault_before.sa_sigaction(sig, info, context);
  } else if (store_fault_before.sa_handler != SIG_DFL && store_fault_before.sa_handler != SIG_IGN) {
    return store_fault_before.sa_handler(sig);
  }
  // As without this handler: the fault comes again on return and ends the process.
  signal(sig, SIG_DFL);
}

// Installed once; every copy after that costs one look at the static's guard (a copy out of a
// view is made for each record read).
void guard_stores() {
  static const bool installed = [] {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_store_fault;
    sigemptyset(&sa.sa_mask);
    // Not blocked while handled: the handler leaves by siglongjmp, with no mask to put back.
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(SIGBUS, &sa, &store_fault_before);
    return true;
  }();
  (void)installed;
}

// Copies n bytes to or from a map; false when a page of the map faults on the way.
bool guarded_copy(void *to, const void *from, size_t n) {
  guard_stores();
  sigjmp_buf back;
  if (sigsetjmp(back, 0) != 0) return false;  // store_fault_back was cleared by the handler
  store_fault_back = &back;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  store_fault_back = nullptr;
  return true;
}

}  // namespace

bool win_file_store(volatile uint8_t *view, int64_t pos, const void *buf, size_t n) {
  if (!view || pos < 0) return false;
  if (n == 0) return true;
  return guarded_copy(const_cast<uint8_t *>(view) + pos, buf, n);
}

bool win_file_load(const volatile uint8_t *view, int64_t pos, void *buf, size_t n) {
  if (!view || pos < 0) return false;
  if (n == 0) return true;
  return guarded_copy(buf, const_cast<const uint8_t *>(view) + pos, n);
}

void win_file_unmap_view(const volatile uint8_t *view, size_t n) {
  if (view) munmap(const_cast<uint8_t *>(view), n);
}

bool win_file_on_network(win_file *f) {
  struct statfs st {};
  if (!f || fstatfs(f->fd, &st) != 0) return false;
  // The file systems' magic numbers (linux/magic.h).
  constexpr unsigned long nfs = 0x6969, smb = 0x517B, cifs = 0xFF534D42, smb2 = 0xFE534D42;
  const unsigned long type = static_cast<unsigned long>(st.f_type) & 0xFFFFFFFFul;
  return type == nfs || type == smb || type == cifs || type == smb2;
}

// Byte-range locks

int win_file_lock(win_file *f, int64_t pos, int64_t len, int exclusive) {
  if (!f || !valid_range(pos, len)) return win_err_invalid;
  std::lock_guard<std::mutex> g(f->lock_mutex);
  for (const held_lock &l : f->locks) {
    // The kernel would merge or convert our own overlapping lock silently (a shared lock over
    // an exclusive one would drop its exclusivity); Windows refuses such a lock.
    if (overlaps(l, pos, len) && (exclusive || l.exclusive)) return win_err_lock;
  }
  int rc = set_lock(f->fd, kernel_type(f, exclusive), pos, len);
  if (rc != win_ok) return rc;
  f->locks.push_back({pos, len, exclusive != 0});
  return win_ok;
}

int win_file_lock_wait(win_file *f, int64_t pos, int64_t len, int exclusive, uint32_t timeout_ms) {
  if (!f || !valid_range(pos, len)) return win_err_invalid;
  const short type = kernel_type(f, exclusive);
  {
    std::lock_guard<std::mutex> g(f->lock_mutex);
    for (const held_lock &l : f->locks)
      if (overlaps(l, pos, len) && (exclusive || l.exclusive)) return win_err_lock;
    const int rc = set_lock(f->fd, type, pos, len);
    if (rc == win_ok) f->locks.push_back({pos, len, exclusive != 0});
    if (rc != win_err_lock) return rc;
    // Ours while the wait lasts, so that another thread of this process, whose lock the kernel
    // would merge with this one, is refused meanwhile.
    f->locks.push_back({pos, len, exclusive != 0});
  }
  const int rc = wait_lock(f->fd, type, pos, len, timeout_ms ? timeout_ms : 1);
  std::lock_guard<std::mutex> g(f->lock_mutex);
  if (rc != win_ok) {
    auto it = std::find_if(f->locks.rbegin(), f->locks.rend(), [&](const held_lock &l) {
      return l.pos == pos && l.len == len && l.exclusive == (exclusive != 0);
    });
    if (it != f->locks.rend()) f->locks.erase(std::next(it).base());
  }
  return rc;
}

int win_file_unlock(win_file *f, int64_t pos, int64_t len) {
  if (!f || !valid_range(pos, len)) return win_err_invalid;
  std::lock_guard<std::mutex> g(f->lock_mutex);
  // One pass finds the lock and the others of this handle over its range: shared locks may
  // still cover parts of it, and only the bytes that no other lock of ours holds are released.
  auto it = f->locks.end();
  std::vector<held_lock> others;
  for (auto o = f->locks.begin(); o != f->locks.end(); ++o) {
    if (!overlaps(*o, pos, len)) continue;
    if (it == f->locks.end() && o->pos == pos && o->len == len)
      it = o;
    else
      others.push_back(*o);
  }
  if (it == f->locks.end()) return win_err_not_locked;
  std::sort(others.begin(), others.end(),
            [](const held_lock &a, const held_lock &b) { return a.pos < b.pos; });
  int64_t cur = pos;
  const int64_t end = pos + len;
  for (const held_lock &o : others) {
    if (o.pos > cur) {
      int rc = set_lock(f->fd, F_UNLCK, cur, std::min(o.pos, end) - cur);
      if (rc != win_ok) return rc;
    }
    cur = std::max(cur, o.pos + o.len);
    if (cur >= end) break;
  }
  if (cur < end) {
    int rc = set_lock(f->fd, F_UNLCK, cur, end - cur);
    if (rc != win_ok) return rc;
  }
  f->locks.erase(it);
  return win_ok;
}

int win_file_lock_test(win_file *f, int64_t pos, int64_t len, int exclusive) {
  if (!f || !valid_range(pos, len)) return win_err_invalid;
  std::lock_guard<std::mutex> g(f->lock_mutex);
  for (const held_lock &l : f->locks)
    if (overlaps(l, pos, len) && (exclusive || l.exclusive)) return win_err_lock;
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  fl.l_type = kernel_type(f, exclusive);
  fl.l_whence = SEEK_SET;
  fl.l_start = pos;
  fl.l_len = len;
  if (fcntl(f->fd, F_OFD_GETLK, &fl) != 0) return fail(errno);
  return fl.l_type == F_UNLCK ? win_ok : win_err_lock;
}

}  // extern "C"
