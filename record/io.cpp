// Positioned I/O and file growth: every byte the engine reads or writes goes through torin and
// torout, which guard the position range, the database header and the read-only libraries,
// reopen a file whose handle went bad, and report failures; torexpand grows a file.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/sysbase.h"
#include "common/trace_frame.h"
#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "record/format.h"
#include "record/journal.h"
#include "record/page_cache.h"
#include "record/record.h"

namespace {

std::atomic<uint32_t> io_word{0};  // the I/O lock: one torin or torout at a time
std::atomic<uint64_t> write_epochs[rec_db_highest + 1];   // rec_db_write_epoch
std::atomic<uint64_t> handle_epochs[rec_db_highest + 1];  // raised when a file is (re)opened

constexpr int io_yields =
    50;  // a busy I/O lock is waited for by giving way this often, then sleeping
constexpr int reopen_tries = 2;              // a failed read or write reopens the file twice
constexpr int64_t growth_min = 1'048'576;    // smallest growth step
constexpr int64_t growth_max = 104'857'600;  // largest growth step
constexpr int64_t growth_floor = 100'000;    // less than this is not worth growing
constexpr int64_t growth_halve_stop = 19'999;

// With the cache on, reads of a database file on this machine are copied out of a read-only
// shared map of the file, which the kernel keeps in step with every write to it on this machine
// (this process's and others'): no system call, no cache lock and no page look-up per read. Not
// on a network file system (nor when VANTA_NETWORK_FILES=1 has the engine treat it as one),
// whose maps do not follow other machines' writes: there the page cache serves the reads. The
// map is made once per handle over the largest database size, and reads are let into it only
// below the file's size as last asked; a read past that asks again now and then (the file grows
// by torexpand). A file cut shorter meanwhile (a roll-back) faults the copy, which is then
// given up for the usual read. Dropped as its database's file closes (rec_drop_map), or at the
// next read once the file is replaced. Under the I/O lock.
struct file_map {
  uint64_t handle_epoch = 0;               // handle_epochs[n] when looked at; 0 = never
  const volatile uint8_t *view = nullptr;  // db_max_position bytes
  int64_t bytes = 0;        // reads below this lie in the file: its size when last asked
  bool network = false;     // never mapped
  uint32_t reads_left = 0;  // reads past bytes before the file's size is asked again
};
constexpr uint32_t map_size_interval = 1024;
file_map maps[rec_db_highest + 1];
std::atomic<bool> map_reads{true};  // rec_test_map_reads

void unmap(file_map &m) {
  if (m.view) win_file_unmap_view(m.view, static_cast<size_t>(db_max_position));
  m.view = nullptr;
  m.bytes = 0;
}

bool forced_network() {
  const char *forced = std::getenv("VANTA_NETWORK_FILES");
  return forced && forced[0] == '1';
}

// Copies count bytes at pos of database n out of its map into buf; false when such a read goes
// the usual way.
bool map_read(int16_t n, win_file *f, int64_t pos, uint32_t count, void *buf) {
  file_map &m = maps[n];
  const uint64_t epoch = handle_epochs[n].load(std::memory_order_acquire) + 1;
  if (m.handle_epoch != epoch) {
    unmap(m);
    m.handle_epoch = epoch;
    m.network = forced_network() || win_file_on_network(f);
    m.reads_left = 0;
  }
  if (m.network || !map_reads.load(std::memory_order_relaxed)) return false;
  const int64_t end = pos + static_cast<int64_t>(count);
  if (end > m.bytes) {
    // Past what is known to be there (or no map yet): the file's size is asked, and after a
    // read it did not reach, asked again only after as many reads past it.
    if (m.reads_left > 0) {
      --m.reads_left;
      return false;
    }
    int64_t size = 0;
    if (win_file_size(f, &size) != win_ok || end > size) {
      m.reads_left = map_size_interval;
      return false;
    }
    if (!m.view) m.view = win_file_map_view(f, static_cast<size_t>(db_max_position));
    if (!m.view) return false;
    m.bytes = size;
  }
  if (win_file_load(m.view, pos, buf, count)) return true;
  m.bytes = 0;  // cut shorter: its size is asked again
  m.reads_left = 0;
  return false;
}

// Holds the I/O lock for a scope.
class io_hold {
 public:
  io_hold() = default;
  ~io_hold() {
    if (held_) io_word.store(0, std::memory_order_release);
  }
  io_hold(const io_hold &) = delete;
  io_hold &operator=(const io_hold &) = delete;
  void take() {
    // Mostly free: taken at once, else waited for as every spin word is.
    if (io_word.exchange(1, std::memory_order_acquire) != 0) win_spin_lock(&io_word);
    held_ = true;
  }
  bool try_take() { return held_ = win_spin_try(&io_word) != 0; }

 private:
  bool held_ = false;
};

// Clears the one-call permissions on every way out of torout (and torexpand).
class permission_scope {
 public:
  permission_scope(PWS *w, bool header) : w_(w), header_(header) {}
  ~permission_scope() {
    if (!w_) return;
    if (header_) w_->pws_flags10 &= ~pws10_header_write;
    w_->pws_flags3 &= ~pws3_lib_write;
  }
  permission_scope(const permission_scope &) = delete;
  permission_scope &operator=(const permission_scope &) = delete;

 private:
  PWS *w_;
  bool header_;
};

std::string num(int64_t v) {
  return std::to_string(v);
}

bool valid_db(int16_t n) {
  return n >= 1 && n <= rec_db_highest;
}

std::string net_text() {
  return sb_net_ok() ? ", Network connection OK" : ", Network connection failed";
}

std::string handle_text(const win_file *f) {
  char b[32];
  std::snprintf(b, sizeof b, "%p", static_cast<const void *>(f));
  return b;
}

void blank(void *buf, uint32_t count) {
  if (buf && count) std::memset(buf, ' ', count);
}

// Not a writable data file: a library, or a data file opened read-only by its path.
bool read_only_file(int16_t n) {
  return n != 1 && n != rec_db_tmpidx && !globals_block()->writable[n];
}

bool has_lib_write(const PWS *w) {
  return w && ((w->pws_flags3 & pws3_lib_write) || (w->pws_flags7 & pws7_lib_write));
}

std::string not_open_text(int16_t n) {
  return "Database is not open.\nFile=" + num(n) + ", " + rec_db_path(n);
}

// The file's name for messages: its path without the folder.
std::string file_name(int16_t n) {
  std::string p = rec_db_path(n);
  size_t cut = p.rfind('/');
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

int64_t measured_size(win_file *f) {
  int64_t size = 0;
  return f && win_file_size(f, &size) == win_ok ? size : 0;
}

}  // namespace

uint64_t rec_db_write_epoch(int16_t db) {
  return valid_db(db) ? write_epochs[db].load(std::memory_order_acquire) : 0;
}

void rec_note_db_changed(int16_t db) {
  if (!valid_db(db)) return;
  write_epochs[db].fetch_add(1, std::memory_order_release);
  handle_epochs[db].fetch_add(1, std::memory_order_release);
}

void rec_drop_map(int16_t db) {
  if (!valid_db(db)) return;
  io_hold io;
  io.take();
  unmap(maps[db]);
  maps[db].handle_epoch = 0;
}

void rec_test_map_reads(int32_t on) {
  map_reads.store(on != 0);
}

bool rec_read_owned(int16_t db, int64_t pos, uint32_t count, void *buf) {
  if (!valid_db(db) || pos < 0 || pos > db_max_position || !buf || count == 0) return false;
  global_block *g = globals_block();
  // Only this thread changes its operation's pages: they are read without the I/O lock, so
  // that a read outside an operation (a search) loses nothing by asking first.
  if (!g->db_handle[db] || !jnl_read_staged(db, pos, count, buf)) return false;
  io_hold io;
  io.take();
  g->db_pos[db] = pos + static_cast<int64_t>(count);
  return true;
}

bool rec_write_owned(int16_t db, int64_t pos, uint32_t count, const void *buf) {
  if (!valid_db(db) || db > rec_db_tmpidx || pos < 0 || pos > db_max_position || !buf || count == 0)
    return false;
  global_block *g = globals_block();
  // A busy I/O lock is waited for by torout, as its callers expect (a thread that must not
  // wait gives up there).
  io_hold io;
  if (!io.try_take() || read_only_file(db) || !jnl_stage_write(db, pos, count, buf)) return false;
  write_epochs[db].fetch_add(1, std::memory_order_release);
  g->db_pos[db] = pos + static_cast<int64_t>(count);
  return true;
}

bool rec_insert_owned(int16_t db, int64_t pos, uint32_t count, const void *head, uint32_t n) {
  if (!valid_db(db) || db > rec_db_tmpidx || pos < 0 || !head || n == 0 ||
      pos > db_max_position - count - n)
    return false;
  global_block *g = globals_block();
  io_hold io;
  if (!io.try_take() || read_only_file(db) || !jnl_stage_insert(db, pos, count, head, n))
    return false;
  write_epochs[db].fetch_add(1, std::memory_order_release);
  g->db_pos[db] = pos + static_cast<int64_t>(count) + n;
  return true;
}

extern "C" {

void *torin(int16_t n, uint32_t pos_lo, uint32_t pos_hi, uint32_t count, void *buf) {
  trace_scope trace(rec_trace::torin);
  if (!valid_db(n)) {
    msg_show(msg_engine_fault, "Database number (handle) is invalid");
    return nullptr;
  }
  global_block *g = globals_block();
  int64_t pos = join_i64(pos_lo, pos_hi);
  if (pos == 1) pos = 0;

  io_hold io;
  io.take();
  if (pos > db_max_position || pos < 0) {
    msg_show(msg_engine_fault,
             ((pos < 0 ? "Attempt to read from negative file position, file="
                       : "Attempt to read from position greater than 16 GBytes, file=") +
              num(n))
                 .c_str());
    blank(buf, count);
    return nullptr;
  }
  // Inside this thread's own operation, bytes it has read or written already come from its
  // pages, as the cache and the file would give them with the operation's writes over them.
  if (g->db_handle[n] && jnl_read_staged(n, pos, count, buf)) {
    g->db_pos[n] = pos + static_cast<int64_t>(count);
    return buf;
  }
  if (g->cache_mode > 0) {
    if (win_file *f = g->db_handle[n]; f && buf && count) {
      if (map_read(n, f, pos, count, buf)) {
        g->db_pos[n] = pos + static_cast<int64_t>(count);
        jnl_overlay(n, pos, count, buf);
        jnl_keep_read(n, pos, count, buf);
        return buf;
      }
    }
    const rec_cache_read_fn cache_read_fn = rec_cache_read_hook();
    if (cache_read_fn && buf && cache_read_fn(n, pos, count, buf)) {
      jnl_overlay(n, pos, count, buf);
      jnl_keep_read(n, pos, count, buf);
      return buf;
    }
  }

  for (int attempt = 0;; ++attempt) {
    // Never another database's file in place of one that is not open.
    win_file *f = g->db_handle[n];
    if (!f) {
      msg_show(msg_engine_fault, not_open_text(n).c_str());
      blank(buf, count);
      return nullptr;
    }
    if (pos == 0 || pos != g->db_pos[n]) g->db_pos[n] = pos;
    if (count == 0) return buf;
    const char *reason = nullptr;
    size_t got = 0;
    int rc = win_err_invalid;
    if (!buf) {
      reason = "Read with bad buffer\r";
    } else {
      rc = win_file_read_at(f, pos, buf, count, &got);
      if (rc == win_ok && got == count) {
        g->db_pos[n] = pos + static_cast<int64_t>(count);
        jnl_overlay(n, pos, count, buf);
        jnl_keep_read(n, pos, count, buf);
        return buf;
      }
      if (rc == win_err_short || rc == win_ok) {  // the end of the file: nothing to report
        g->db_pos[n] = pos + static_cast<int64_t>(got);
        blank(buf, count);
        return nullptr;
      }
      if (win_last_errno() == EFAULT) reason = "Read with bad buffer\r";
    }
    if (!reason && attempt < reopen_tries) {
      reopen_file(n);
      continue;
    }
    if (!reason) reason = "Read error\r";
    const bool bad_buffer = std::strcmp(reason, "Read with bad buffer\r") == 0;
    const std::string read_error =
        buf ? win_last_error_text() : "Invalid access to memory location";
    const std::string report =
        std::string(reason) + rec_db_path(n) + "\rFile=" + num(n) +
        ", Bytes read=" + num(static_cast<int64_t>(got)) + ", File handle=" + handle_text(f) +
        "\rFile pointer=" + num(bad_buffer ? pos : g->db_pos[n]) +
        ", File size=" + num(bad_buffer ? 0 : measured_size(f)) + ", Read error=" + read_error +
        ", Seek error=" + win_last_error_text() + net_text();
    msg_show(msg_engine_fault, report.c_str());
    g->db_pos[n] = pos + static_cast<int64_t>(got);
    blank(buf, count);
    return nullptr;
  }
}

int16_t torout(int16_t n, uint32_t pos_lo, uint32_t pos_hi, uint32_t count, const void *buf) {
  trace_scope trace(rec_trace::torout);
  PWS *w = rec_pws();
  const bool header_ok = w && (w->pws_flags10 & pws10_header_write);
  const bool lib_ok = has_lib_write(w);
  permission_scope clear(w, true);
  global_block *g = globals_block();
  const int64_t pos = join_i64(pos_lo, pos_hi);

  if (!(n >= 1 && n <= rec_db_tmpidx) && !((n == rec_db_product || n == rec_db_system) && lib_ok)) {
    msg_show(msg_engine_fault, "Database number (handle) is invalid");
    return 0;
  }
  io_hold io;
  for (int round = 0; !io.try_take(); ++round) {
    if (header_ok && win_thread_id() == g->no_wait_thread) return 0;
    win_sleep(round < io_yields ? 0 : 1);  // a hold lasts one file call: give way first
  }
  if (read_only_file(n) && !lib_ok) {
    msg_show(msg_engine_fault,
             ("Attempt to write to .LIB file!\nFile=" + num(n) + ", " + rec_db_path(n)).c_str());
    return 0;
  }
  if (pos > db_max_position) {
    msg_show(msg_engine_fault, "Attempt to write to position greater than 16 GBytes");
    return 0;
  }
  if (pos < 0) {
    msg_show(msg_engine_fault, "Attempt to write to negative file position");
    return 0;
  }
  if (pos < db_header_bytes && !header_ok) {
    msg_show(msg_wait | msg_code2 | msg_engine_fault,
             "Unauhorized attempt to write to database header");
    return 0;
  }

  // Inside an operation the write waits in memory with its before-image, to go out with the
  // operation's others; what reads it meanwhile gets it through jnl_overlay.
  if (buf && jnl_stage_write(n, pos, count, buf)) {
    write_epochs[n].fetch_add(1, std::memory_order_release);
    g->db_pos[n] = pos + static_cast<int64_t>(count);
    return 1;
  }
  for (int attempt = 0;; ++attempt) {
    win_file *f = g->db_handle[n];
    if (!f) {
      msg_show(msg_engine_fault, not_open_text(n).c_str());
      return 0;
    }
    if (pos == 0 || pos != g->db_pos[n]) g->db_pos[n] = pos;
    int rc = buf || !count ? win_file_write_at(f, pos, buf, count) : win_err_invalid;
    if (rc == win_ok) {
      write_epochs[n].fetch_add(1, std::memory_order_release);
      g->db_pos[n] = pos + static_cast<int64_t>(count);
      if (g->cache_mode > 0 && count) {
        rec_hooks h = rec_current_hooks();
        if (h.cache_write) h.cache_write(n, pos, count, buf);
      }
      return 1;
    }
    const bool bad_buffer = !buf || win_last_errno() == EFAULT;
    const char *reason = bad_buffer ? "Write to bad buffer\r" : "Error writing record\r";
    if (!bad_buffer && n != 1 && !g->writable[n]) {
      // A library that cannot be written will not become writable by waiting.
      msg_show(msg_code1 | msg_engine_fault, "Fatal attempt to write to .LIB file (read only)");
      return 0;
    }
    if (!bad_buffer && attempt < reopen_tries) {
      reopen_file(n);
      continue;
    }
    const std::string error =
        bad_buffer ? "Invalid access to memory location" : win_last_error_text();
    msg_show(msg_engine_fault, (std::string(reason) + rec_db_path(n) + "\rFile=" + num(n) +
                                ", File pointer=" + num(pos) + " Error=" + error + net_text())
                                   .c_str());
    g->db_pos[n] = pos;
    return 0;
  }
}

void reopen_file(int16_t n) {
  if (!valid_db(n)) return;
  global_block *g = globals_block();
  const std::string path = rec_db_path(n);
  // The map holds the old handle's open description, and with it the byte-range locks taken
  // through that handle: it goes with the handle, or they outlive it.
  unmap(maps[n]);
  maps[n].handle_epoch = 0;
  if (win_file *old = g->db_handle[n]) win_file_close(old);
  g->db_handle[n] = nullptr;
  rec_note_db_changed(n);
  const bool lib = rec_path_is_lib(path.c_str());
  const uint32_t rw = win_open_read | win_open_write;
  int err = 0;
  bool write = !lib;
  win_file *f =
      path.empty() ? nullptr : win_file_open(path.c_str(), write ? rw : win_open_read, &err);
  if (!f && !path.empty()) {
    write = !write;
    f = win_file_open(path.c_str(), write ? rw : win_open_read, &err);
  }
  if (!f) {
    const int e = win_last_errno();
    std::string text = "reopen_file() failed for " + path + "\rwith error " + win_last_error_text();
    // The path or its share is gone: nothing more can be done in this run.
    const bool gone = path.empty() || err == win_err_not_found || e == ENOENT || e == ENOTDIR ||
                      e == ESTALE || e == ENOTCONN || e == EHOSTDOWN || e == ENAMETOOLONG;
    if (gone) text += "\r\rVanta can't continue. Press [Enter] to exit now.";
    msg_show(msg_notice, text.c_str());
    if (gone) g->run_state.store(1);
  }
  if (f) win_file_advise_random(f);  // as toropen opened it
  rec_set_db_file(n, f, write);
  g->db_pos[n] = 0;
}

int64_t torexpand(int16_t n, uint32_t size_lo, uint32_t size_hi, uint32_t needed_lo,
                  uint32_t needed_hi) {
  trace_scope trace(rec_trace::torexpand);
  PWS *w = rec_pws();
  const bool lib_ok = has_lib_write(w);
  permission_scope clear(w, false);
  global_block *g = globals_block();
  if (!valid_db(n)) {
    msg_show(msg_engine, "Invalid TORVAL file handle");
    return 0;
  }
  win_file *f = g->db_handle[n];
  if (!f) {
    msg_show(msg_engine_fault, ("Database file (" + num(n) + ") not open").c_str());
    return 0;
  }
  if (read_only_file(n) && !lib_ok) {
    msg_show(msg_code1 | msg_engine_fault,
             ("Attempt to expand system library!\nFile=" + num(n) + ", " + file_name(n)).c_str());
    return 0;
  }
  int64_t size = join_i64(size_lo, size_hi);
  const int64_t needed = join_i64(needed_lo, needed_hi);

  int64_t step = size + size / 8;
  if (step < growth_min) step = growth_min;
  if (step > growth_max) step = growth_max;
  const int64_t first_amount = step + 2 * needed;

  const std::string invalid = "Database file handle for (" + num(n) + ") is invalid";
  const int64_t measured = measured_size(f);
  if (measured == 0) {
    msg_show(msg_engine_fault, invalid.c_str());
    return 0;
  }
  if (size != 0 && size != measured) {
    msg_show(
        msg_engine_fault,
        ("Database size error, DB size:" + num(size) + ", measured size:" + num(measured)).c_str());
    return 0;
  }
  if (size == 0) size = measured;

  int64_t amount = first_amount;
  for (int round = 0;; ++round) {
    bool grown = false;
    int64_t new_size = measured;
    for (;;) {
      if (amount < growth_floor) {
        const char *what = n == rec_db_tmpidx  ? "Error expanding temporary index file "
                           : read_only_file(n) ? "Error expanding library "
                                               : "Error expanding database ";
        msg_show(msg_engine_fault, (what + num(n) + ", " + file_name(n)).c_str());
        break;
      }
      amount = (amount + 1023) / 1024 * 1024;
      int64_t end = measured + amount;
      if (end & 1) ++end;
      g->db_pos[n] = end;
      if (win_file_set_size(f, end) == win_ok) {
        new_size = measured_size(f);
        if (new_size == 0) {
          msg_show(msg_engine_fault, invalid.c_str());
          return 0;
        }
        if (new_size != measured) {
          grown = true;
          break;
        }
      }
      amount /= 2;
      if (amount <= growth_halve_stop) break;
    }
    const int64_t after = measured_size(f);
    if (after < measured) {
      msg_show(msg_engine_fault, invalid.c_str());
      return 0;
    }
    g->db_pos[n] = 0;
    if (grown) {
      uint8_t word[8];
      put_i64le(word, new_size);
      if (w) w->pws_flags10 |= pws10_header_write;
      torout(n, static_cast<uint32_t>(hdr_file_size), 0, sizeof word, word);
      if (n != rec_db_tmpidx) {
        const uint32_t quiet = w ? w->pws_flags1 & pws1_quiet : 0;
        if (w) w->pws_flags1 |= pws1_quiet;
        msg_show(msg_code2 | msg_engine_fault,
                 ("Expand database, file=" + num(n) + ": \rOrig size=" + num(measured) +
                  ", Add bytes=" + num(amount) + ", New size=" + num(new_size))
                     .c_str());
        if (w) w->pws_flags1 = (w->pws_flags1 & ~pws1_quiet) | quiet;
      }
      return new_size;
    }
    msg_show(msg_notice,
             "You are almost out of room on the Vanta drive!\nMAKE MORE SPACE NOW! DON'T CLOSE "
             "VANTA!\nMinimize Vanta and free as much space as possible\non the drive where Vanta "
             "is installed!\nDelete unneeded large files or other temporary\nfiles. When you have "
             "freed as much space as\npossible, press [Enter]. Consider replacing the\ndrive "
             "with a larger one soon.");
    if (w) w->pws_flags2 |= pws2_disk_full;
    if (round > 0) return measured;
    amount = first_amount;
  }
}

}  // extern "C"
