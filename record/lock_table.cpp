// The process lock table: 100 entries of the global block that count the holds of each key in
// this process, remember who took it and when, and mark a key that a second screen took while
// the first still held it. Beside it the engine keeps, per entry, which work spaces hold it, so
// that one screen's release of all its locks leaves the other screens' locks alone.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/record.h"

namespace {

// Who holds an entry. Index entries (left by UnlockWait) have no holders; they belong to the
// work space stored in the entry.
struct holder {
  PWS *pws;       // holding work space
  int32_t holds;  // its holds
};
struct entry_side {
  std::vector<holder> holders;  // live holds by work space
  bool index = false;           // a deferred index lock, at its place in the high range
  uint64_t staged_mark = 0;     // let go of while writes it guards waited (jnl_stage_mark)
};

win_owned_spin cache_lock_word;
std::atomic<lock_announce_fn> announce_hook{nullptr};
entry_side side[gb_lock_entries];
// Per database, the entries (not index entries) whose key is the whole database or a file's
// index: while there are none, a lock-free search needs not look through the table.
std::atomic<int32_t> tree_entries[gb_databases];

bool tree_key(int64_t key) {
  return key == lock_key_database || (key >= lock_key_index(0) && key < lock_key_first_record &&
                                      (key - lock_key_index(0)) % 8 == 0);
}

void count_entry(const lock_entry &e, int delta) {
  if (e.db >= 0 && e.db < gb_databases && tree_key(e.key))
    tree_entries[e.db].fetch_add(delta, std::memory_order_acq_rel);
}

bool is_free(const lock_entry &e) {
  return e.key == lock_key_free;
}
bool is_end(const lock_entry &e) {
  return e.key == lock_key_end;
}

int32_t holds_of(const entry_side &s, PWS *pws) {
  for (const holder &h : s.holders)
    if (h.pws == pws) return h.holds;
  return 0;
}

// Adds one hold of pws; true when another work space held the entry and pws did not.
bool add_hold(entry_side &s, PWS *pws) {
  bool other = false;
  for (holder &h : s.holders) {
    if (h.pws == pws) {
      ++h.holds;
      return false;
    }
    if (h.holds > 0) other = true;
  }
  s.holders.push_back({pws, 1});
  return other;
}

// Takes one hold off pws, or off the first holder when pws holds none (the count of the entry
// falls either way).
void drop_hold(entry_side &s, PWS *pws) {
  auto it = std::find_if(s.holders.begin(), s.holders.end(),
                         [&](const holder &h) { return h.pws == pws; });
  if (it == s.holders.end()) it = s.holders.begin();
  if (it == s.holders.end()) return;
  if (--it->holds <= 0) s.holders.erase(it);
}

// An entry's side as a new entry has it; the holders' room is kept for the next lock (an entry
// is taken and freed at every record lock).
void reset_side(entry_side &s) {
  s.holders.clear();
  s.index = false;
  s.staged_mark = 0;
}

// Entries at and after the end mark are not part of the table; everything from there is
// written as the end mark when an entry is taken from it.
void take_slot(lock_entry *t, int i) {
  if (is_end(t[i]) && i + 1 < gb_lock_entries) t[i + 1].key = lock_key_end;
}

}  // namespace

// Frees entry i: the end mark when it is the last entry or the next is the end mark (free
// entries just before it then join the end), else a free entry.
void lock_free_entry(int i) {
  lock_entry *t = globals_block()->locks;
  if (!side[i].index && !is_free(t[i]) && !is_end(t[i])) count_entry(t[i], -1);
  reset_side(side[i]);
  if (i == gb_lock_entries - 1 || is_end(t[i + 1])) {
    t[i].key = lock_key_end;
    while (i > 0 && is_free(t[i - 1])) t[--i].key = lock_key_end;
  } else {
    t[i].key = lock_key_free;
  }
}

void lock_mark_index_entry(int i) {
  side[i].index = true;
}
bool lock_is_index_entry(int i) {
  return side[i].index;
}
void lock_note_kept(int i, int16_t db) {
  side[i].staged_mark = jnl_stage_mark(db);
}

int lock_take_free_entry() {
  lock_entry *t = globals_block()->locks;
  // One pass: the first free entry before the end mark, else the end mark itself.
  int i = 0;
  for (; i < gb_lock_entries && !is_end(t[i]); ++i)
    if (is_free(t[i])) return i;
  if (i == gb_lock_entries) return -1;
  take_slot(t, i);
  return i;
}

int lock_entry_count() {
  lock_entry *t = globals_block()->locks;
  int n = 0;
  while (n < gb_lock_entries && !is_end(t[n])) ++n;
  return n;
}

void lock_set_announce_hook(lock_announce_fn fn) {
  announce_hook.store(fn);
}
lock_announce_fn lock_announce_hook() {
  return announce_hook.load();
}

int lock_table_release_kept() {
  global_block *g = globals_block();
  lock_entry *t = g->locks;
  const bool off = lock_is_off();
  int released = 0;
  for (int i = 0; i < gb_lock_entries && !is_end(t[i]); ++i) {
    lock_entry &e = t[i];
    if (is_free(e)) continue;
    win_file *f = e.db >= 0 && e.db < gb_databases ? g->db_handle[e.db] : nullptr;
    // Let go of while the writes it guards were still in memory: it stays until they are out.
    if (!jnl_mark_flushed(e.db, side[i].staged_mark)) continue;
    if (side[i].index) {
      if (e.deferred != lock_deferred_index) continue;  // taken back, in use again
      if (!off && f) jnl_release_lock(e.db, f, lock_high_pos(e.key), e.holds);
    } else {
      // Released by every screen that took it: only the batch kept it.
      // (Its release counted it off the locks taken already.)
      if (e.deferred != lock_deferred_record || e.holds > 0) continue;
      if (!off && f) jnl_release_lock(e.db, f, lock_record_pos(e.key), 1);
    }
    lock_free_entry(i);
    ++released;
    if (is_end(t[i])) break;  // nothing used lies past a new end mark
  }
  return released;
}

bool lock_table_has_kept() {
  lock_entry *t = globals_block()->locks;
  for (int i = 0; i < gb_lock_entries && !is_end(t[i]); ++i) {
    if (is_free(t[i])) continue;
    if (side[i].index ? t[i].deferred == lock_deferred_index
                      : t[i].deferred == lock_deferred_record && t[i].holds <= 0)
      return true;
  }
  return false;
}

extern "C" {

win_owned_spin *lock_cache_lock() {
  return &cache_lock_word;
}

int32_t lock_table_hold(int16_t db, int64_t key, PWS *pws) {
  bool in_file = false;
  return lock_table_take(db, key, pws, &in_file);
}

int32_t lock_table_take(int16_t db, int64_t key, PWS *pws, bool *in_file) {
  global_block *g = globals_block();
  lock_entry *t = g->locks;
  const bool deferred = g->cache_flags & cache_flag_deferred;
  *in_file = false;
  for (int i = 0; i < gb_lock_entries && !is_end(t[i]); ++i) {
    lock_entry &e = t[i];
    if (e.key != key || e.db != db || side[i].index) continue;
    if (e.holds <= 0 && e.deferred == lock_deferred_record) {
      // Released and kept for the cache batch: the file lock is still ours, the hold is new.
      add_hold(side[i], pws);
      e.holds = 1;
      e.deferred = lock_in_use;
      e.pws = pws;
      *in_file = true;
      return 1;
    }
    bool other = add_hold(side[i], pws);
    if (e.holds < INT16_MAX) ++e.holds;
    if (deferred) {
      e.deferred = lock_in_use;
    } else if (e.holds > 1 && other && !(pws->pws_flags11 & pws11_testing)) {
      e.flags |= lock_entry_broken;
    }
    return e.holds;
  }
  int i = lock_take_free_entry();
  if (i < 0 && deferred && lock_table_has_kept()) {
    // Locks released during the open cache batch fill the table: the batch is announced now,
    // which lets them go.
    if (auto announce = lock_announce_hook()) announce();
    i = lock_take_free_entry();
  }
  if (i < 0) {
    msg_show(msg_damage, "Lock table is full");
    return 0;
  }
  lock_entry &e = t[i];
  e.key = key;
  e.db = db;
  e.pws = pws;
  e.holds = 1;
  e.deferred = lock_in_use;
  e.flags = 0;
  e.made_ms = win_time_ms();
  e.registered = 0;
  reset_side(side[i]);
  side[i].holders.push_back({pws, 1});
  count_entry(e, +1);
  return 1;
}

int32_t lock_table_release(int16_t db, int64_t key, PWS *pws) {
  bool kept = false;
  const int32_t left = lock_table_let_go(db, key, pws, &kept);
  return kept ? 1 : left;
}

int32_t lock_table_let_go(int16_t db, int64_t key, PWS *pws, bool *kept) {
  global_block *g = globals_block();
  lock_entry *t = g->locks;
  *kept = false;
  for (int i = 0; i < gb_lock_entries && !is_end(t[i]); ++i) {
    lock_entry &e = t[i];
    if (e.key != key || (db != -1 && e.db != db) || side[i].index) continue;
    if (e.holds <= 0) {  // let go of already and kept for the batch: its file lock stays
      if (const uint64_t mark = jnl_stage_mark(e.db)) side[i].staged_mark = mark;
      *kept = true;
      return 0;
    }
    drop_hold(side[i], pws);
    e.pws = pws;
    if (--e.holds > 0) return e.holds;
    if (g->cache_flags & cache_flag_deferred) {
      // The last hold: the file lock stays until the batch is announced.
      e.holds = 0;
      e.deferred = lock_deferred_record;
      lock_note_kept(i, e.db);
      *kept = true;
      return 0;
    }
    lock_free_entry(i);
    return 0;
  }
  if (!(pws->pws_flags3 & pws3_quit_now))
    msg_show(msg_damage,
             ("Record lock absent from lock table, record " + std::to_string(key)).c_str());
  return 0;
}

int32_t lock_table_withdraw(int16_t db, int64_t key, PWS *pws) {
  lock_entry *t = globals_block()->locks;
  for (int i = 0; i < gb_lock_entries && !is_end(t[i]); ++i) {
    lock_entry &e = t[i];
    if (e.key != key || e.db != db || side[i].index) continue;
    drop_hold(side[i], pws);
    if (--e.holds > 0) return e.holds;
    lock_free_entry(i);
    return 0;
  }
  return 0;
}

lock_entry *lock_table_find(int16_t db, int64_t key) {
  // One pass up to the end mark.
  lock_entry *t = globals_block()->locks;
  for (int i = 0; i < gb_lock_entries && !is_end(t[i]); ++i)
    if (t[i].key == key && t[i].db == db && !side[i].index) return &t[i];
  return nullptr;
}

bool lock_table_may_hold_tree(int16_t db) {
  return db < 0 || db >= gb_databases || tree_entries[db].load(std::memory_order_acquire) != 0;
}

bool lock_table_holds_either(int16_t db, int64_t a, int64_t b) {
  lock_entry *t = globals_block()->locks;
  for (int i = 0; i < gb_lock_entries && !is_end(t[i]); ++i)
    if ((t[i].key == a || t[i].key == b) && t[i].db == db && !side[i].index && t[i].holds > 0)
      return true;
  return false;
}

int32_t lock_table_holds_of(int16_t db, int64_t key, PWS *pws) {
  lock_entry *t = globals_block()->locks;
  int n = lock_entry_count();
  for (int i = 0; i < n; ++i)
    if (t[i].key == key && t[i].db == db && !side[i].index) return holds_of(side[i], pws);
  return 0;
}

void lock_table_release_all(PWS *pws) {
  for (int16_t db = rec_db_first_data; db <= rec_db_last_data; ++db) jnl_flush_before_unlock(db);
  global_block *g = globals_block();
  lock_entry *t = g->locks;
  const bool off = lock_is_off();
  for (int i = 0; i < gb_lock_entries && !is_end(t[i]); ++i) {
    lock_entry &e = t[i];
    if (is_free(e)) continue;
    win_file *f = e.db >= 0 && e.db < gb_databases ? g->db_handle[e.db] : nullptr;
    if (side[i].index) {
      if (e.pws != pws) continue;
      // A released index lock kept for the cache batch: its file lock goes now.
      if (!off && f) jnl_release_lock(e.db, f, lock_high_pos(e.key), e.holds);
      lock_free_entry(i);
      if (is_end(t[i])) break;
      continue;
    }
    int32_t mine = holds_of(side[i], pws);
    auto &hs = side[i].holders;
    hs.erase(std::remove_if(hs.begin(), hs.end(), [&](const holder &h) { return h.pws == pws; }),
             hs.end());
    if (!hs.empty()) {
      // Other screens still hold the record: the file lock stays, only our holds go.
      e.holds = static_cast<int16_t>(std::max<int32_t>(1, e.holds - mine));
      continue;
    }
    // Nobody else holds it: ours, or a deferred release last made by us.
    if (mine == 0 && e.pws != pws) continue;
    // A lock kept for the batch was counted off when it was let go of.
    if (!off && f && jnl_release_lock(e.db, f, lock_record_pos(e.key), 1) == win_ok &&
        e.holds > 0 && g->rec_locks_taken > 0)
      --g->rec_locks_taken;
    e.pws = pws;
    lock_free_entry(i);
    if (is_end(t[i])) break;  // nothing used lies past a new end mark
  }
}

void lock_table_reset() {
  // Under the lock that guards the table: the lock-refresh thread may be walking it.
  cache_hold hold;
  lock_entry *t = globals_block()->locks;
  for (int i = 0; i < gb_lock_entries; ++i) {
    t[i] = lock_entry{};
    t[i].key = lock_key_end;
    side[i] = entry_side{};
  }
  for (auto &n : tree_entries) n.store(0, std::memory_order_relaxed);
}

}  // extern "C"
