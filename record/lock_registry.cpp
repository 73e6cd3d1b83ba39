// Lock registry and the lock-refresh thread: every four seconds the thread enters the locks that
// this process has held for four seconds or more into their database's registry record, under
// the name of the signed-on user, and drops the entries nobody renewed for an hour; the holder
// lookup reads the record for the wait message.
#include "record/lock_registry.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "common/rt/string.h"
#include "common/trace_frame.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "record/format.h"
#include "record/lock.h"
#include "record/reads.h"
#include "record/record.h"
#include "record/writes.h"

namespace {

constexpr uint16_t marker_idle = 0xFFFF;        // step marker while the thread waits
constexpr uint16_t marker_pass = 2;             // step marker during a pass
constexpr uint32_t cxx_exception = 0xE06D7363;  // what Windows reports for a C++ exception
constexpr uint32_t exit_wait_ms = 5000;  // at exit, a pass under way gets this long to finish

std::atomic<uint32_t> registry_word{0};  // the registry lock: one renewal at a time
std::atomic<int64_t (*)()> seconds_fn{nullptr};
std::atomic<uint32_t (*)()> ms_fn{nullptr};
std::atomic<uint32_t> period{reg_period_ms};
std::atomic<uint32_t> passes{0};

std::mutex thread_lock;  // guards the thread's start and stop
win_thread *refresh_thread = nullptr;
win_event *wake = nullptr;
std::atomic<bool> stopping{false};
std::atomic<bool> alive{false};  // the thread runs (it may have ended by itself)
bool exit_hooked = false;

int64_t now_seconds() {
  auto f = seconds_fn.load();
  return f ? f() : win_unix_seconds();
}

uint32_t now_ms() {
  auto f = ms_fn.load();
  return f ? f() : win_time_ms();
}

// A stamp more than an hour old is dropped; so is one more than an hour ahead, which no clock
// of ours wrote (a registry written with the old stamps, a clock far off), since it would
// never age out.
bool stale(int32_t stamp, int32_t now) {
  return stamp < now - reg_max_age_minutes || stamp > now + reg_max_age_minutes;
}

// An element's text, up to its 0xFF or NUL.
std::string element_text(memory_module *rec, int16_t field, int16_t element) {
  const char *t = fld_text(rec, field, element);
  return std::string(t, static_cast<size_t>(str_length(t)));
}

// Removes entry i from the three lists.
void remove_entry(memory_module *rec, int16_t i) {
  fld_del_dint(rec, reg_field_entries, i);
  fld_del_text(rec, reg_field_entries, i);
  fld_del_text(rec, reg_field_stamps, i);
}

// A lock of the table as a pass found it.
struct held_lock {
  int index;      // its entry in the table
  int16_t db;     // database
  int64_t key;    // lock key
  uint32_t made;  // when the entry was made (win_time_ms)
  PWS *owner;     // the work space that took it
};

class registry_hold {
 public:
  registry_hold() { win_spin_lock(&registry_word); }
  ~registry_hold() { win_spin_unlock(&registry_word); }
  registry_hold(const registry_hold &) = delete;
  registry_hold &operator=(const registry_hold &) = delete;
};

// The lock is still held as the pass found it: it is marked registered.
bool mark_registered(const held_lock &h) {
  cache_hold t;
  if (h.index >= lock_entry_count()) return false;
  lock_entry &e = globals_block()->locks[h.index];
  if (e.key != h.key || e.db != h.db) return false;
  e.registered = 1;
  return true;
}

// Renews one lock in its database's registry.
void renew(PWS *pws, const held_lock &h) {
  global_block *g = globals_block();
  // The temporary index library and the libraries have no registry.
  if (h.db < rec_db_first_data || h.db > rec_db_last_data || !g->db_handle[h.db]) return;
  pws->db_number = static_cast<uint16_t>(h.db);
  registry_hold hold;
  // The registry is read only once its lock is ours: a copy read before could be written back
  // over another workstation's renewal. Held elsewhere: skipped, tried again next pass.
  if (TestLock(h.db, low_word(lock_key_registry), high_word(lock_key_registry), lock_test_keep,
               nullptr, 0, nullptr) != 0)
    return;
  if (memory_module *rec = rcone(h.db, reg_slot)) {
    // A locked working copy, as TestLock makes it: writing it is allowed, releasing it gives
    // up the hold.
    if (rec->block) {
      rec->block->dma_lo |= mmd_lock_mark;
      rec->flags |= mmd_flag_locked_copy;
    }
    const std::string user = g->user_name;
    bool removed = false;
    // The holder's own older entries of the key.
    for (int16_t i = 1; i <= fld_dint_count(rec, reg_field_entries);) {
      if (fld_dint(rec, reg_field_entries, i) == h.key &&
          element_text(rec, reg_field_entries, i) == user) {
        remove_entry(rec, i);
        removed = true;
      } else {
        ++i;
      }
    }
    // Entries that nobody renewed.
    const int32_t now = lock_registry_minute_stamp();
    for (int16_t i = 1; i <= fld_text_count(rec, reg_field_stamps);) {
      if (stale(str_to_long(element_text(rec, reg_field_stamps, i).c_str()), now)) {
        remove_entry(rec, i);
        removed = true;
      } else {
        ++i;
      }
    }
    if (h.key != lock_key_registry && mark_registered(h)) {
      fld_ins_dint(rec, reg_field_entries, 1, low_word(h.key), high_word(h.key));
      fld_ins_text(rec, reg_field_entries, 1, user.c_str());
      fld_ins_text(rec, reg_field_stamps, 1, std::to_string(now).c_str());
      rcwrtd(h.db, rec);
    } else if (removed) {
      rcwrtd(h.db, rec);
    } else {
      sb_free_module(rec);
    }
  }
  // Gives back key 102, also when a cache batch would keep it in the file: the thread's work
  // space holds nothing else.
  rcdunlok(-1, 0, 0);
}

void run_pass(PWS *pws) {
  held_lock list[gb_lock_entries];
  int n = 0;
  {
    cache_hold t;
    const lock_entry *locks = globals_block()->locks;
    const int used = lock_entry_count();
    for (int i = 0; i < used; ++i) {
      const lock_entry &e = locks[i];
      if (e.key == lock_key_free) continue;
      list[n++] = held_lock{i, e.db, e.key, e.made_ms, e.pws};
    }
  }
  const uint32_t now = now_ms();
  for (int i = 0; i < n; ++i) {
    pws->pws_flags11 &= ~pws11_input;
    // The thread's own locks are those of a renewal.
    if (list[i].owner == pws || now - list[i].made < reg_min_age_ms) continue;
    renew(pws, list[i]);
  }
}

// The thread's work space: the one the export preamble finds or makes, else (the engine
// without the work-space library) one of its own, kept in its trace frame.
class thread_space {
 public:
  explicit thread_space(trace_frame *frame) : frame_(frame) {
    pws_ = rec_pws();
    if (!pws_ && frame_) {
      pws_ = new (std::nothrow) PWS{};
      if (pws_) {
        pws_->priv_heap = win_heap_create();
        frame_->pws.store(pws_);
        made_ = true;
      }
    }
    if (!pws_) return;
    // In use for good: the reaper never takes it.
    pws_use(pws_, 1);
  }
  ~thread_space() {
    if (!made_) return;
    frame_->pws.store(nullptr);
    if (pws_->priv_heap) win_heap_destroy(pws_->priv_heap);
    delete pws_;
  }
  thread_space(const thread_space &) = delete;
  thread_space &operator=(const thread_space &) = delete;

  PWS *get() const { return pws_; }

 private:
  trace_frame *frame_;
  PWS *pws_ = nullptr;
  bool made_ = false;
};

uint32_t refresh_main(void *) {
  trace_frame *frame = trace_thread_begin(reg_trace_thread);
  {
    thread_space space(frame);
    global_block *g = globals_block();
    try {
      while (space.get() && !stopping.load()) {
        if (frame) frame->marker = marker_idle;
        win_event_wait(wake, period.load());
        if (stopping.load() || g->run_state.load() == gb_shutting_down) break;
        if (frame) frame->marker = marker_pass;
        run_pass(space.get());
        passes.fetch_add(1);
      }
    } catch (...) {
      msg_exception(cxx_exception, nullptr);
    }
  }
  trace_thread_end(frame);
  alive.store(false);
  return 0;
}

// Ends the thread; with a limit, a thread that does not end in time is left to the process's end.
void stop_thread(uint32_t limit) {
  std::lock_guard<std::mutex> t(thread_lock);
  if (!refresh_thread) return;
  stopping.store(true);
  win_event_set(wake);
  if (win_thread_wait(refresh_thread, limit, nullptr) != 0) return;
  win_thread_close(refresh_thread);
  refresh_thread = nullptr;
  win_event_destroy(wake);
  wake = nullptr;
}

// The thread must not be in the middle of a pass while the process tears down its statics.
void stop_at_exit() {
  stop_thread(exit_wait_ms);
}

// Registers the services when the library loads.
struct registry_registration {
  registry_registration() { lock_registry_install(); }
} registry_at_load;

}  // namespace

extern "C" {

int32_t lock_registry_holder(int16_t db, int64_t key, char *name, int32_t size) {
  if (name && size > 0) name[0] = '\0';
  global_block *g = globals_block();
  if (db < rec_db_first_data || db > rec_db_last_data || !g->db_handle[db]) return 0;
  PWS *w = rec_pws();
  if (!w) return 0;
  // No registry record yet: nothing to read (a read would wait for the empty slot).
  uint8_t slot[8];
  const int64_t at = hdr_slot(reg_slot);
  if (!torin(db, low_word(at), high_word(at), sizeof slot, slot) || get_i64le(slot) == 0) return 0;
  // The lookup runs inside a lock wait, which must not write: the read makes no empty record
  // for a database that is not the work space's current one.
  const uint16_t current = w->db_number;
  w->db_number = static_cast<uint16_t>(db == rec_db_first_data ? db + 1 : rec_db_first_data);
  memory_module *rec = rcone(db, reg_slot);
  w->db_number = current;
  if (!rec) return 0;
  int32_t found = 0;
  const int32_t n = fld_dint_count(rec, reg_field_entries);
  for (int16_t i = 1; i <= n; ++i) {
    if (fld_dint(rec, reg_field_entries, i) != key) continue;
    if (name && size > 0) {
      const std::string user = element_text(rec, reg_field_entries, i);
      const size_t len = std::min(user.size(), static_cast<size_t>(size) - 1);
      std::memcpy(name, user.data(), len);
      name[len] = '\0';
    }
    found = 1;
    break;
  }
  sb_free_module(rec);
  return found;
}

void lock_registry_start(PWS *) {
  std::lock_guard<std::mutex> t(thread_lock);
  if (refresh_thread) return;
  wake = win_event_create(0, 0);
  if (!wake) return;
  stopping.store(false);
  alive.store(true);
  // The stack size of the original's thread; the platform raises it to its least.
  refresh_thread = win_thread_start(refresh_main, nullptr, 1024);
  if (!refresh_thread) {
    alive.store(false);
    win_event_destroy(wake);
    wake = nullptr;
    return;
  }
  if (!exit_hooked) {
    exit_hooked = true;
    std::atexit(stop_at_exit);
  }
}

void lock_registry_stop() {
  stop_thread(win_wait_infinite);
  globals_block()->refresh_started.store(0);
}

int32_t lock_registry_running() {
  return alive.load();
}

uint32_t lock_registry_passes() {
  return passes.load();
}

void lock_registry_install() {
  lock_services s{};
  s.holder_name = lock_registry_holder;
  s.start_refresh = lock_registry_start;
  lock_set_services(&s);
}

int32_t lock_registry_stamp_of(int64_t unix_seconds) {
  return static_cast<int32_t>(unix_seconds / 60);
}

int32_t lock_registry_minute_stamp() {
  return lock_registry_stamp_of(now_seconds());
}

void lock_registry_set_clock(int64_t (*seconds)(), uint32_t (*ms)()) {
  seconds_fn.store(seconds);
  ms_fn.store(ms);
}

void lock_registry_set_period(uint32_t ms) {
  period.store(ms ? ms : reg_period_ms);
  std::lock_guard<std::mutex> t(thread_lock);
  if (wake) win_event_set(wake);  // a pass now, then the new period
}

}  // extern "C"
