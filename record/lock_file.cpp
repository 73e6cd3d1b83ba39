// Raw file locks (`lock`, `unlock`) and the index locks of the high range (`LockWait`,
// `UnlockWait`), with the deferred release that keeps an index lock in the file while a page
// cache batch is open.
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/record.h"

namespace {

constexpr uint32_t index_retry_ms = 1;
// One wait in the kernel, shorter than a waiter's mark lasts, so that it is renewed in time.
constexpr uint32_t index_wait_ms = jnl_waiter_fresh_ms / 4;

// The database whose file handle is f (the entry remembers it for a later release), else the
// work space's own.
int16_t db_of_handle(win_file *f, PWS *w) {
  global_block *g = globals_block();
  for (int n = 1; n < gb_databases; ++n)
    if (g->db_handle[n] == f) return static_cast<int16_t>(n);
  return static_cast<int16_t>(w->db_number);
}

bool valid_high(int64_t pos, int64_t len) {
  return pos >= 0 && len > 0 && len <= lock_high_max_len && pos + len <= win_lock_limit;
}

}  // namespace

extern "C" {

int32_t lock(win_file *handle, uint32_t pos_lo, uint32_t pos_hi, uint32_t len_lo, uint32_t len_hi) {
  if (lock_is_off()) return 1;
  const int64_t pos = join_i64(pos_lo, pos_hi), len = join_i64(len_lo, len_hi);
  const global_block *g = globals_block();
  for (int16_t n = rec_db_first_data; n <= rec_db_last_data; ++n) {
    if (handle && g->db_handle[n] == handle) {
      if (jnl_take_back_lock(n, pos, len)) return 1;  // its release waits for a bracket
      break;
    }
  }
  return win_file_lock(handle, pos, len, 1) == win_ok;
}

int32_t unlock(win_file *handle, uint32_t pos_lo, uint32_t pos_hi, uint32_t len_lo,
               uint32_t len_hi) {
  if (lock_is_off()) return 1;
  const global_block *g = globals_block();
  const int64_t pos = join_i64(pos_lo, pos_hi), len = join_i64(len_lo, len_hi);
  for (int16_t n = rec_db_first_data; n <= rec_db_last_data; ++n) {
    if (handle && g->db_handle[n] == handle) {
      jnl_flush_before_unlock(n);
      return jnl_release_lock(n, handle, pos, len) == win_ok;
    }
  }
  return win_file_unlock(handle, pos, len) == win_ok;
}

int32_t LockWait(win_file *handle, uint32_t key_lo, uint32_t key_hi, uint32_t len_lo,
                 uint32_t len_hi, int32_t exclusive) {
  if (lock_is_off()) return 1;
  PWS *w = rec_pws();
  if (!w) return 0;
  global_block *g = globals_block();
  const int64_t key = join_i64(key_lo, key_hi);
  const int64_t len = join_i64(len_lo, len_hi);

  if (g->cache_flags & cache_flag_deferred) {
    cache_hold t;
    lock_entry *e = g->locks;
    int n = lock_entry_count();
    for (int i = 0; i < n; ++i) {
      if (lock_is_index_entry(i) && e[i].key == key && e[i].pws == w &&
          e[i].holds == static_cast<int16_t>(len) && e[i].deferred == lock_deferred_index) {
        e[i].deferred = lock_in_use;  // still held in the file
        jnl_lock_granted(db_of_handle(handle, w));
        return 1;
      }
    }
  }

  const int64_t pos = lock_high_pos(key);
  if (!handle) {
    msg_show(msg_engine_fault, "Invalid file handle");
    return 0;
  }
  if (!valid_high(pos, len)) {
    msg_show(msg_engine_fault, "DMA size is invalid");
    return 0;
  }
  // Given up inside a bracket still open: still ours in the file (as strong as it was taken;
  // a shared hold asked to be exclusive is made so below).
  const int16_t db = db_of_handle(handle, w);
  if (jnl_take_back_lock(db, pos, len) && !exclusive) {
    jnl_lock_granted(db);
    return 1;
  }
  for (;;) {
    int rc = win_file_lock(handle, pos, len, exclusive ? 1 : 0);
    if (rc == win_ok) break;
    if (rc != win_err_lock) {
      msg_show(msg_engine_fault, ("Index locking failed, block " + std::to_string(key)).c_str());
      return 0;
    }
    // Its holder may only be keeping it for a cache batch: told, and waited for in the kernel
    // (a hold of this process's own handle is not waited for there: a short sleep instead).
    jnl_mark_waiter(db);
    const uint32_t start = win_time_ms();
    if (win_file_lock_wait(handle, pos, len, exclusive ? 1 : 0, index_wait_ms) == win_ok) {
      jnl_unmark_waiter(db);
      break;
    }
    if (win_time_ms() - start < 1) win_sleep(index_retry_ms);
  }
  if (g->cache_mode > 0) g->cache_flags |= cache_flag_deferred;
  jnl_lock_granted(db);
  return 1;
}

int32_t UnlockWait(win_file *handle, uint32_t key_lo, uint32_t key_hi, uint32_t len_lo,
                   uint32_t len_hi) {
  if (lock_is_off()) return 1;
  PWS *w = rec_pws();
  if (!w) return 0;
  global_block *g = globals_block();
  const int64_t key = join_i64(key_lo, key_hi);
  const int64_t len = join_i64(len_lo, len_hi);

  if (g->cache_flags & cache_flag_deferred) {
    cache_hold t;
    lock_entry *e = g->locks;
    int n = lock_entry_count();
    int found = -1;
    for (int i = 0; i < n && found < 0; ++i) {
      if (e[i].key == lock_key_free || (lock_is_index_entry(i) && e[i].key == key &&
                                        e[i].pws == w && e[i].holds == static_cast<int16_t>(len)))
        found = i;
    }
    if (found < 0) found = lock_take_free_entry();
    if (found >= 0) {
      lock_entry &x = e[found];
      if (!lock_is_index_entry(found) || x.key != key) {
        x = lock_entry{};
        x.db = db_of_handle(handle, w);
        x.key = key;
        x.holds = static_cast<int16_t>(len);
        x.pws = w;
        x.made_ms = win_time_ms();
        lock_mark_index_entry(found);
      }
      x.deferred = lock_deferred_index;  // the file lock stays for the batch
      lock_note_kept(found, x.db);
      return 1;
    }
  }
  const int64_t pos = lock_high_pos(key);
  if (!handle || !valid_high(pos, len)) return 0;
  const int16_t db = db_of_handle(handle, w);
  jnl_flush_before_unlock(db);
  return jnl_release_lock(db, handle, pos, len) == win_ok;
}

}  // extern "C"
