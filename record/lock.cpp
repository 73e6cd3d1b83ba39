// Record, area and whole-database locks: rcdlok with its wait and message, rcdunlok, TestLock,
// WeBrokeLock and the whole-database calls. Other workstations are kept off by the byte-range
// locks of the database file; the screens of this process by the lock table.
#include <atomic>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/memory_module.h"
#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "record/format.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/page_cache.h"
#include "record/record.h"

namespace {

std::atomic<uint32_t> request_lock_word{0};  // one rcdlok at a time (not while it sleeps)
std::atomic<uint32_t> unlock_lock_word{0};   // one rcdunlok at a time
std::atomic<int (*)()> cancel_check{nullptr};
lock_services services{};
__attribute__((tls_model("initial-exec"))) thread_local bool search_grants = false;
std::atomic<uint32_t> services_word{0};  // guards services while they are copied

constexpr uint32_t wait_step_ms = 5;  // between two tries of a lock this process holds itself
// A refused lock is waited for in the kernel this long at a time (shorter than the waiter mark
// lasts, so that it stays fresh), then the wait's message and interrupt keys are looked at.
constexpr uint32_t wait_slice_ms = jnl_waiter_fresh_ms / 4;
constexpr uint32_t first_message_ms = 5000;  // no message before this much waiting...
constexpr uint32_t message_lead_ms = 750;    // ...less this lead
constexpr uint32_t message_every_ms = 1000;  // the message is shown again this often

// A spin word of this library, held for a scope that may give it up while it sleeps.
class spin_hold {
 public:
  explicit spin_hold(std::atomic<uint32_t> *w) : w_(w) { take(); }
  ~spin_hold() { give(); }
  spin_hold(const spin_hold &) = delete;
  spin_hold &operator=(const spin_hold &) = delete;
  void take() {
    if (!held_) win_spin_lock(w_);
    held_ = true;
  }
  void give() {
    if (held_) win_spin_unlock(w_);
    held_ = false;
  }

 private:
  std::atomic<uint32_t> *w_;
  bool held_ = false;
};

lock_services current_services() {
  win_spin_lock(&services_word);
  lock_services s = services;
  win_spin_unlock(&services_word);
  return s;
}

std::string key_text(int64_t key) {
  return std::to_string(key);
}

// The file of database db, or null when db is not a database number or it is not open.
win_file *db_file(int db) {
  if (db < 1 || db >= gb_databases) return nullptr;
  return globals_block()->db_handle[db];
}

// Deferred release goes on with the page cache, so that locks released inside a cache batch
// stay in the file until the batch has been announced.
void note_cache_mode(global_block *g) {
  if (g->cache_mode > 0) g->cache_flags |= cache_flag_deferred;
}

// One slice of the wait for a refused lock: the holder's process is told (it may only be
// keeping the lock between its operations) and the lock is waited for in the kernel, for at
// most wait_slice_ms. win_ok when it is ours in the file now. A lock that another thread of
// this process holds through the same handle is not waited for there: a short sleep instead.
int wait_in_kernel(int16_t db, win_file *f, int64_t pos, int64_t len) {
  jnl_mark_waiter(db, search_grants);
  if (lock_is_off()) return win_err_lock;  // the next try takes it as granted
  const uint32_t start = win_time_ms();
  const int rc = win_file_lock_wait(f, pos, len, 1, wait_slice_ms);
  if (rc == win_ok) return rc;
  if (win_time_ms() - start < 1) win_sleep(wait_step_ms);
  return win_err_lock;
}

// The state of one wait for a refused lock.
struct lock_wait {
  lock_wait(PWS *p, int16_t d, int64_t k, const lock_services &s) : pws(p), db(d), key(k), svc(s) {}

  PWS *pws;
  int16_t db;
  int64_t key;
  lock_services svc;
  uint32_t start = win_time_ms();
  uint32_t last_shown = 0;
  int shown = 0;  // displays so far
  bool started = false;
  std::string user, reason;  // holder of the whole database, read before the first display

  // Called at the first refusal: interrupt keys pressed before the wait do not count.
  void begin() {
    if (started) return;
    started = true;
    if (auto check = cancel_check.load()) check();
    if (key == lock_key_header_mark) mark_header();
  }

  // Waiters for key 8 leave a mark in the database header.
  void mark_header() {
    uint8_t word[2];
    put_u16le(word, 1);
    pws->pws_flags10 |= pws10_header_write;
    torout(db, low_word(hdr_lock_wait_word), high_word(hdr_lock_wait_word), sizeof word, word);
  }

  bool cancelled() {
    auto check = cancel_check.load();
    if (!check || !check()) return false;
    if (svc.reset_interrupt) svc.reset_interrupt();
    end();
    return true;
  }

  void end() {
    if (!shown) return;
    if (svc.remove_message) svc.remove_message();
    pws->pws_flags2 &= ~pws2_wait_shown;
    shown = 0;
  }

  // Shows the message when it is due.
  void tick() {
    uint32_t now = win_time_ms();
    uint32_t seen = shown ? now : now + message_lead_ms;
    if (seen - start < first_message_ms || (shown && now - last_shown < message_every_ms)) return;
    if (!shown) {
      if (svc.remove_message) svc.remove_message();
      pws->pws_flags2 |= pws2_wait_shown;
      if (svc.exclusive_holder) {
        char u[100] = "", r[100] = "";
        svc.exclusive_holder(db, u, sizeof u, r, sizeof r);
        user = u;
        reason = r;
      }
    }
    char holder[100] = "";
    if (user.empty() && key != lock_key_database && svc.holder_name)
      svc.holder_name(db, key, holder, sizeof holder);
    std::string ours;
    {
      cache_hold t;
      ours = lock_our_locks(key);
    }
    lock_wait_view v{key, user.c_str(), reason.c_str(), holder, ours.c_str()};
    msg_box_at(msg_wait | msg_note | msg_ask_no, lock_wait_text(v, shown).c_str(), 0, 0, "", "");
    ++shown;
    last_shown = win_time_ms();
  }
};

// Gives the quiet mark of record reads back on every way out of rcdlok.
struct quiet_aside {
  PWS *pws;
  uint32_t saved;
  explicit quiet_aside(PWS *p) : pws(p), saved(p->pws_flags1 & pws1_quiet) {
    p->pws_flags1 &= ~pws1_quiet;
  }
  ~quiet_aside() { pws->pws_flags1 |= saved; }
};

}  // namespace

void lock_set_search_grants(bool on) {
  search_grants = on;
}

bool lock_is_off() {
  global_block *g = globals_block();
  return g->cache_mode > 0 && (g->cache_flags & cache_flag_batch);
}

extern "C" {

void lock_set_cancel_check(int (*check)()) {
  cancel_check.store(check);
}

void lock_set_services(const lock_services *s) {
  win_spin_lock(&services_word);
  if (!s) {
    services = lock_services{};
  } else {
    // Several libraries offer their own services: each call fills in only what it names.
    auto take = [](auto &mine, auto theirs) {
      if (theirs) mine = theirs;
    };
    take(services.holder_name, s->holder_name);
    take(services.start_refresh, s->start_refresh);
    take(services.exclusive_holder, s->exclusive_holder);
    take(services.stamp_exclusive, s->stamp_exclusive);
    take(services.read_record, s->read_record);
    take(services.open_cache_batch, s->open_cache_batch);
    take(services.remove_message, s->remove_message);
    take(services.reset_interrupt, s->reset_interrupt);
  }
  win_spin_unlock(&services_word);
}

int16_t rcdlok(int16_t db, uint32_t key_lo, uint32_t key_hi) {
  PWS *w = rec_pws();
  if (!w) return lock_refused;
  global_block *g = globals_block();
  const int64_t key = join_i64(key_lo, key_hi);
  lock_services svc = current_services();

  if (svc.start_refresh && g->refresh_started.exchange(1) == 0) svc.start_refresh(w);

  spin_hold request(&request_lock_word);
  if (lock_is_off()) return lock_granted;
  note_cache_mode(g);

  if (db == -1) db = static_cast<int16_t>(w->db_number);
  const int64_t pos = key == lock_key_database ? lock_database_pos : lock_record_pos(key);
  if (pos < 0) {
    msg_show(msg_engine_fault, "DMA size is invalid");
    return lock_refused;
  }
  win_file *f = db_file(db);
  if (!f) {
    msg_show(msg_engine_fault, "Invalid file handle");
    return lock_refused;
  }
  if (w->pws_flags5 & pws5_whole_db) return lock_granted;
  const int64_t len = key == lock_key_database ? lock_database_len : 1;

  // Record and area locks of the work space's own database count their holds in the table;
  // a key that this process holds already needs no file call.
  const bool tabled = key != lock_key_database && (db == w->db_number || w->db_number == 0);
  bool in_file = false;  // the hold took up a lock the cache batch kept
  auto hold = [&]() -> int32_t {
    cache_hold t;
    return lock_table_take(db, key, w, &in_file);
  };
  // Our entry while the file lock is not ours: a deferred release would leave it standing,
  // and the next hold would count as granted with no lock in the file.
  auto unhold = [&]() {
    cache_hold t;
    lock_table_withdraw(db, key, w);
  };
  if (tabled) {
    int32_t n = hold();
    if (n == 0) return lock_refused;  // table full: never locked without its entry
    if (n >= 2) {
      jnl_lock_granted(db);
      return static_cast<int16_t>(n);
    }
    if (in_file) {
      ++g->rec_locks_taken;
      jnl_lock_granted(db);
      return lock_granted;  // still ours in the file: taken again with no call
    }
  }

  // Given up inside a bracket still open: the release waits for its end, the lock is ours.
  if (jnl_take_back_lock(db, pos, len)) {
    ++g->rec_locks_taken;
    jnl_lock_granted(db);
    return lock_granted;
  }

  quiet_aside quiet(w);
  w->pws_flags5 &= ~pws5_refused;
  lock_wait wait(w, db, key, svc);

  for (;;) {
    int rc = lock_is_off() ? win_ok : win_file_lock(f, pos, len, 1);
    if (rc == win_ok) break;
    if (rc != win_err_lock) {
      if (tabled) unhold();
      wait.end();
      msg_show(msg_engine_fault, ("Record locking failed, record " + key_text(key)).c_str());
      return lock_refused;
    }
    if (win_thread_id() == g->no_wait_thread) {
      if (tabled) unhold();
      wait.end();
      return lock_refused;
    }
    if (w->pws_flags5 & pws5_no_wait) {
      if (tabled) unhold();
      w->pws_flags5 |= pws5_refused;
      wait.end();
      return lock_held_elsewhere;
    }
    wait.begin();

    // Wait without the request lock and without our entry: other screens of this process may
    // lock and unlock meanwhile, and none of them takes our not-yet-granted entry for a hold.
    if (tabled) unhold();
    request.give();
    const int got = wait_in_kernel(db, f, pos, len);
    if (wait.cancelled()) {
      if (got == win_ok) win_file_unlock(f, pos, len);
      return lock_refused;
    }
    request.take();
    if (tabled) {
      int32_t n = hold();
      // Taken in the file by the wait while the table says another hold has it too: ours is
      // the second hold of one lock, and the file lock the wait added goes again.
      if (got == win_ok && (n == 0 || n >= 2 || in_file)) win_file_unlock(f, pos, len);
      if (n == 0) {
        wait.end();
        return lock_refused;
      }
      if (n >= 2) {  // another screen of this process got it meanwhile
        wait.end();
        jnl_lock_granted(db);
        return static_cast<int16_t>(n);
      }
      if (in_file) break;  // got and let go of meanwhile: kept in the file for the batch
    }
    if (got == win_ok) break;
    wait.tick();
  }

  if (g->cache_mode > 0 && g->cache_batch_state == 0 && svc.open_cache_batch) {
    cache_hold t;
    if (search_grants)
      cache_refresh_now();
    else
      svc.open_cache_batch();
  }
  if (wait.started) jnl_unmark_waiter(db);  // no longer waiting
  wait.end();
  ++g->rec_locks_taken;
  jnl_lock_granted(db);
  return lock_granted;
}

int16_t rcdunlok(int16_t db, uint32_t key_lo, uint32_t key_hi) {
  PWS *w = rec_pws();
  if (!w) return 0;
  global_block *g = globals_block();
  const int64_t key = join_i64(key_lo, key_hi);
  spin_hold request(&unlock_lock_word);
  cache_hold table;

  if (lock_is_off()) return 1;
  note_cache_mode(g);
  if (db == -1) {
    if (key == 0) {
      lock_table_release_all(w);
      return 1;
    }
    db = static_cast<int16_t>(w->db_number);
  }
  const int64_t pos = key == lock_key_database ? lock_database_pos : lock_record_pos(key);
  if (pos < 0) {
    msg_show(msg_engine_fault, "DMA size is invalid");
    return 1;
  }
  win_file *f = db_file(db);
  if (!f) {
    msg_show(msg_damage, "Invalid file handle");
    return 1;
  }
  if (w->pws_flags5 & pws5_whole_db) return 1;
  const int64_t len = key == lock_key_database ? lock_database_len : 1;

  if (key != lock_key_database && (db == w->db_number || w->db_number == 0)) {
    bool kept = false;
    if (lock_table_let_go(db, key, w, &kept) > 0) return 1;
    if (kept) {
      // The file lock stays until the batch is announced; the count of locks taken falls now.
      if (g->rec_locks_taken > 0) --g->rec_locks_taken;
      return 1;
    }
  }
  jnl_flush_before_unlock(db);
  if (jnl_release_lock(db, f, pos, len) != win_ok) {
    if (!(w->pws_flags3 & pws3_quit_now))
      msg_show(msg_damage, ("Record unlocking failed, record " + key_text(key)).c_str());
    return 0;
  }
  if (g->rec_locks_taken > 0) --g->rec_locks_taken;
  return 1;
}

int32_t TestLock(int16_t db, uint32_t key_lo, uint32_t key_hi, uint32_t flags, char *name,
                 int32_t name_size, memory_module **record) {
  PWS *w = rec_pws();
  if (!w) return 1;
  const uint32_t saved5 = w->pws_flags5 & pws5_no_wait;
  const uint32_t saved11 = w->pws_flags11 & pws11_testing;
  w->pws_flags11 |= pws11_testing;
  w->pws_flags5 |= pws5_no_wait;
  lock_services svc = current_services();
  const int64_t key = join_i64(key_lo, key_hi);

  if (record) {
    if (!*record && svc.read_record) *record = svc.read_record(db, key);
    if (*record) db = static_cast<int16_t>((*record)->db);
  }
  int32_t result = 1;
  int16_t r = rcdlok(db, key_lo, key_hi);
  if (r == lock_granted) {
    if ((flags & lock_test_keep) && record && *record && (*record)->block) {
      (*record)->block->dma_lo |= mmd_lock_mark;
      (*record)->flags |= mmd_flag_locked_copy;
    } else if (!(flags & lock_test_keep)) {
      rcdunlok(db, key_lo, key_hi);
    }
    result = 0;
  } else if (r >= 2) {
    rcdunlok(db, key_lo, key_hi);
  }

  if (result == 1 && (flags & lock_test_tell)) {
    char holder[100] = "";
    if (svc.holder_name) svc.holder_name(db, key, holder, sizeof holder);
    if (name && name_size > 0) {
      size_t n = std::min<size_t>(std::strlen(holder), static_cast<size_t>(name_size) - 1);
      std::memcpy(name, holder, n);
      name[n] = '\0';
    }
    msg_show(
        msg_plain,
        (std::string("User ") + holder + " has this record locked. Try editing later.").c_str());
  }
  w->pws_flags5 = (w->pws_flags5 & ~pws5_no_wait) | saved5;
  w->pws_flags11 = (w->pws_flags11 & ~pws11_testing) | saved11;
  return result;
}

int32_t WeBrokeLock(int16_t db, uint32_t key_lo, uint32_t key_hi) {
  const int64_t key = join_i64(key_lo, key_hi);
  if (key == 0) return 0;
  if (db == -1) {
    PWS *w = rec_pws();
    if (!w) return 0;
    db = static_cast<int16_t>(w->db_number);
  }
  bool broken;
  {
    cache_hold t;
    const lock_entry *e = lock_table_find(db, key);
    broken = e && (e->flags & lock_entry_broken);
  }
  if (!broken) return 0;
  msg_show(msg_refusal,
           "You changed this record on another screen. The current changes will not be saved. "
           "Re-edit now.");
  return 1;
}

int32_t lock_database(int16_t db, const char *reason) {
  PWS *w = rec_pws();
  if (!w) return 1;
  // Refused, stopped, or held elsewhere by a work space that asked not to wait.
  if (rcdlok(db, low_word(lock_key_database), 0) <= 0) return 1;
  global_block *g = globals_block();
  if (db == -1) db = static_cast<int16_t>(w->db_number);
  ++g->db_locks_held;
  w->pws_flags5 |= pws5_whole_db;
  lock_services svc = current_services();
  if (db == 1 && svc.stamp_exclusive) svc.stamp_exclusive(db, g->user_name, reason ? reason : "");
  return 0;
}

void unlock_database(int16_t db) {
  PWS *w = rec_pws();
  if (!w) return;
  // Only the work space that holds the whole database releases it: the file lock belongs to
  // the process, and another screen's release would take it from under the holder.
  if (!(w->pws_flags5 & pws5_whole_db)) return;
  global_block *g = globals_block();
  if (db == -1) db = static_cast<int16_t>(w->db_number);
  w->pws_flags5 &= ~pws5_whole_db;
  rcdunlok(db, low_word(lock_key_database), 0);
  if (g->db_locks_held > 0) --g->db_locks_held;
  lock_services svc = current_services();
  if (db == 1 && svc.stamp_exclusive) svc.stamp_exclusive(db, "", "");
}

}  // extern "C"
