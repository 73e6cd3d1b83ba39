// Work spaces: the export preamble, creation and registration in the thread table, the
// work-space list, destruction and the reaper that destroys idle work spaces.
#include "pws.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>

#include "global_block.h"
#include "host.h"
#include "platform/gfx/dc.h"
#include "platform/rt/workspace/pws_internal.h"
#include "platform/rt/workspace/upper.h"
#include "platform/rt/workspace/workspace.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "rt/error.h"
#include "trace_frame.h"

namespace {

// The work-space lock guards the list, the thread table, creation and destruction. It is
// re-entrant: the reaper destroys while holding it, CreatePWS registers while holding it.
win_owned_spin ws_lock;
// Held by DestroyPWS, always taken after ws_lock so that the reaper (which holds ws_lock) and a
// direct DestroyPWS never wait for each other.
std::atomic<uint32_t> destroy_lock;
std::atomic<bool> live_notice_shown;

PWS *const pws_minus_one = reinterpret_cast<PWS *>(static_cast<intptr_t>(-1));
win_heap *const freed_heap = reinterpret_cast<win_heap *>(static_cast<uintptr_t>(0xFEEEFEEE));

// The work-space lock, held here for the list, the links and the thread table.
using ws_guard = pws_links_guard;

struct destroy_guard {
  destroy_guard() { win_spin_lock(&destroy_lock); }
  ~destroy_guard() { win_spin_unlock(&destroy_lock); }
  destroy_guard(const destroy_guard &) = delete;
  destroy_guard &operator=(const destroy_guard &) = delete;
};

// Work spaces made here and not yet destroyed (under ws_lock). DestroyPWS, the reaper and
// CreatePWS touch no work space outside it, so a stale pointer is refused, never read.
std::unordered_set<const PWS *> &live_set() {
  static auto *set = new std::unordered_set<const PWS *>;  // never destroyed
  return *set;
}
bool is_live(const PWS *w) {
  return w && live_set().count(w) != 0;
}

// Thread table. Writers hold ws_lock and keep the table's version odd while they change slots;
// the preamble reads without the lock and trusts what it found only when the version stayed the
// same even number throughout, else it looks again.
struct table_change {
  table_change() { globals_block()->thread_table_version.fetch_add(1); }
  ~table_change() { globals_block()->thread_table_version.fetch_add(1); }
  table_change(const table_change &) = delete;
  table_change &operator=(const table_change &) = delete;
};

int used_slots(global_block *gb) {
  int n = 0;
  while (n < gb_threads && gb->thread_ids[n].load() != gb_thread_end) ++n;
  return n;
}

// The slot of thread id, -1 when none (the caller holds ws_lock).
int find_slot(global_block *gb, uint32_t id) {
  for (int i = 0; i < gb_threads; ++i) {
    uint32_t t = gb->thread_ids[i].load();
    if (t == gb_thread_end) break;
    if (t == id) return i;
  }
  return -1;
}

// Without the lock; null when the thread has none. A writer changing the table meanwhile makes
// it look again rather than take the lock: the lock may be held a long while (a new work space's
// initialisers run under it and read settings), and a caller holding a lock of its own that those
// initialisers want would wait on it for ever. Null also when the table never held still for a
// whole look (the caller then looks under the lock).
constexpr int unlocked_looks = 1000;
PWS *lookup_unlocked(global_block *gb, uint32_t id, trace_frame *f) {
  for (int look = 0; look < unlocked_looks; ++look) {
    if (look) win_sleep(0);
    const uint32_t version = gb->thread_table_version.load();
    if (version & 1) continue;
    PWS *w = nullptr;
    for (int i = 0; i < gb_threads; ++i) {
      uint32_t t = gb->thread_ids[i].load();
      if (t == gb_thread_end) break;
      f->marker = 2;
      if (t != id) continue;
      w = gb->thread_pws[i].load();
      break;
    }
    if (gb->thread_table_version.load() == version) return w;
  }
  return nullptr;
}

PWS *lookup_locked(global_block *gb, uint32_t id) {
  int i = find_slot(gb, id);
  return i < 0 ? nullptr : gb->thread_pws[i].load();
}

// Registers w for the calling thread; false when the table is full (nothing changed).
bool register_thread(global_block *gb, PWS *w) {
  uint32_t me = win_thread_id();
  int i = find_slot(gb, me);
  if (i >= 0) {
    if (gb->thread_pws[i].load() != w) {
      table_change change;
      gb->thread_pws[i].store(w);
    }
    return true;
  }
  int n = used_slots(gb);
  if (n >= gb_threads) return false;
  table_change change;
  if (n + 1 < gb_threads) gb->thread_ids[n + 1].store(gb_thread_end);
  gb->thread_pws[n].store(w);
  gb->thread_ids[n].store(me);
  return true;
}

bool thread_registered(global_block *gb) {
  return find_slot(gb, win_thread_id()) >= 0;
}

// Removes every slot of the calling thread or of w; later slots move down by one.
void remove_thread_slots(global_block *gb, PWS *w) {
  table_change change;
  uint32_t me = win_thread_id();
  int n = used_slots(gb);
  int i = 0;
  while (i < n) {
    uint32_t t = gb->thread_ids[i].load();
    if (t != me && gb->thread_pws[i].load() != w) {
      ++i;
      continue;
    }
    for (int j = i; j + 1 < n; ++j) {
      gb->thread_ids[j].store(gb->thread_ids[j + 1].load());
      gb->thread_pws[j].store(gb->thread_pws[j + 1].load());
    }
    gb->thread_ids[n - 1].store(gb_thread_end);
    gb->thread_pws[n - 1].store(nullptr);
    --n;
  }
}

void set_frame_pws(trace_frame *f, PWS *w) {
  f->pws.store(w);
}

// The work-space list

bool in_list(global_block *gb, const PWS *w) {
  for (PWS *p = gb->pws_list; p; p = p->next_pws)
    if (p == w) return true;
  return false;
}

void unlink_from_list(global_block *gb, PWS *w, PWS *previous) {
  if (previous && is_live(previous) && previous->next_pws == w)
    previous->next_pws = w->next_pws;
  else if (gb->pws_list == w)
    gb->pws_list = w->next_pws;
  for (PWS *p = gb->pws_list; p; p = p->next_pws)
    if (p->next_pws == w) p->next_pws = w->next_pws;
  w->next_pws = nullptr;
}

// No work space and no host pointer of the global block keeps pointing to w.
void forget_references(global_block *gb, PWS *w) {
  for (PWS *p = gb->pws_list; p; p = p->next_pws) {
    if (p == w) continue;
    if (p->parent_pws == w) p->parent_pws = nullptr;
    if (p->child_pws == w) p->child_pws = nullptr;
    if (p->host_ref == w) p->host_ref = nullptr;
  }
  if (gb->host_pws_a == w) gb->host_pws_a = nullptr;
  if (gb->main_pws == w) gb->main_pws = nullptr;
  if (gb->host_pws_c == w) gb->host_pws_c = nullptr;
  if (gb->host_held_pws == w) gb->host_held_pws = nullptr;
  // The host may show the slot's last caret request again: never for a work space that is gone.
  PWS *was = w;
  gb->caret_pws.compare_exchange_strong(was, nullptr);
}

void free_record(global_block *gb, PWS *w) {
  w->~PWS();
  win_heap_free(gb->process_heap, w);
}

// The screen's measuring context is the work space's own (made by measuring or a resize); a
// context shared with another role (a test may measure on the window) belongs to that role.
void release_measure_context(PWS *w) {
  auto *m = static_cast<gfx_dc *>(w->hdc_measure);
  w->hdc_measure = nullptr;
  if (!m || m == w->hdc_window || m == w->hdc_draw || m == w->hdc_back || m == w->hdc_report ||
      m == w->hdc_print_measure)
    return;
  gfx_dc_destroy(m);
}

// The background copy the screen made for its window (back_bitmap) is the work space's own while
// hdc_back still holds it; a copy someone else put in hdc_back belongs to them.
void release_back_copy(PWS *w) {
  auto *b = static_cast<gfx_dc *>(w->back_bitmap);
  w->back_bitmap = nullptr;
  if (!b || w->hdc_back != b) return;  // taken over or let go of by its user
  w->hdc_back = nullptr;
  if (w->hdc_draw == b) w->hdc_draw = nullptr;
  if (b != w->hdc_window) gfx_dc_destroy(b);
}

// The upper libraries' hooks (pws_set_hooks), read whole under their own word.
std::atomic<uint32_t> hooks_word;
pws_hooks hooks{};

pws_hooks hooks_now() {
  win_spin_lock(&hooks_word);
  pws_hooks h = hooks;
  win_spin_unlock(&hooks_word);
  return h;
}

// Seconds since the last reaping pass, by the host clock.
int64_t since_last_pass(global_block *gb) {
  return gb->host_clock.load() - gb->last_reap.load();
}

}  // namespace

pws_links_guard::pws_links_guard() {
  win_owned_lock(&ws_lock);
}

pws_links_guard::~pws_links_guard() {
  win_owned_unlock(&ws_lock);
}

extern "C" {

// Hooks of the upper libraries

void pws_set_hooks(const pws_hooks *h) {
  win_spin_lock(&hooks_word);
  hooks = h ? *h : pws_hooks{};
  win_spin_unlock(&hooks_word);
}

void pws_hooks_now(pws_hooks *out) {
  if (out) *out = hooks_now();
}

// The export preamble

PWS *pws_preamble() {
  global_block *gb = globals_block();
  trace_scope t(trace_id::preamble);
  t.step(100);
  uint32_t me = win_thread_id();
  PWS *w = lookup_unlocked(gb, me, t.frame());
  t.step(3);
  if (!w) {
    ws_guard g;
    w = lookup_locked(gb, me);
    if (!w) w = CreatePWS(nullptr);
  }
  // Most calls find the frame pointing there already: no store (a full fence) for them.
  if (t.frame()->pws.load(std::memory_order_relaxed) != w) set_frame_pws(t.frame(), w);
  return w;
}

// Life cycle

PWS *CreatePWS(PWS *parent) {
  global_block *gb = globals_block();
  trace_scope t(trace_id::create_pws);
  ws_guard g;
  if (parent && !is_live(parent)) parent = nullptr;  // never copy from a stale pointer
  if (since_last_pass(gb) > 60) {
    gb->last_reap.store(gb->host_clock.load() - 5);
    // The parent is about to get a child: the pass must not take it.
    if (parent) pws_use(parent, +1);
    CleanupPWS();
    if (parent) pws_use(parent, -1);
  }
  // A thread that cannot be registered would make a new work space at every call.
  if (!thread_registered(gb) && used_slots(gb) >= gb_threads) {
    msg_show(msg_notice, "PWS thread array full");
    return nullptr;
  }
  void *mem = win_heap_alloc(gb->process_heap, sizeof(PWS), 1);
  if (!mem) return nullptr;
  PWS *w = new (mem) PWS();
  w->priv_heap = win_heap_create();
  if (!w->priv_heap) {
    free_record(gb, w);
    return nullptr;
  }
  try {
    live_set().insert(w);
  } catch (const std::bad_alloc &) {
    win_heap_destroy(w->priv_heap);
    free_record(gb, w);
    return nullptr;
  }
  PutPWS(w);
  w->hold_count = pws_hold_passes;
  if (parent) {
    pws_copy_blocks(w, parent);
    pws_share_report_state(w, parent);
  } else if (gb->fresh_blocks) {
    gb->fresh_blocks = 0;
    pws_run_initialisers();
    gb->fresh_blocks = 1;
  }
  // The screen library's colour sets: the global copies taken whole, under its scheme lock.
  // Without it (a process of the lower libraries only) the sets stay empty.
  if (void (*take)(PWS *) = hooks_now().new_pws) take(w);
  w->next_pws = gb->pws_list;
  gb->pws_list = w;
  w->parent_pws = parent;
  if (parent) parent->child_pws = w;
  return w;
}

void PutPWS(PWS *pws) {
  global_block *gb = globals_block();
  trace_scope t(trace_id::put_pws);
  if (pws && pws != pws_minus_one) {
    ws_guard g;
    if (!register_thread(gb, pws)) msg_show(msg_notice, "PWS thread array full");
  }
  set_frame_pws(t.frame(), pws == pws_minus_one ? nullptr : pws);
}

int DestroyPWS(PWS *w, PWS *previous) {
  global_block *gb = globals_block();
  trace_scope t(trace_id::destroy_pws);
  ws_guard g;
  destroy_guard d;
  if (!is_live(w) || !w->priv_heap || w->priv_heap == freed_heap) return 0;
  w->pws_flags11 |= pws11_destroying;
  if (w->use_count.load() > 0) {
    w->pws_flags11 &= ~pws11_destroying;
    return 1;
  }
  pws_use(w, +1);
  register_thread(gb, w);  // the releases below run in its context
  set_frame_pws(t.frame(), w);

  PWS *parent = w->parent_pws;
  PWS *child = w->child_pws;
  if (is_live(parent) && parent->child_pws == w) parent->child_pws = child;
  if (is_live(child) && child->parent_pws == w) child->parent_pws = parent;
  unlink_from_list(gb, w, previous);
  forget_references(gb, w);

  if (w->auto_keys) {
    win_heap_free(w->priv_heap, w->auto_keys);
    w->auto_keys = nullptr;
  }
  trace_forget_pws(w);
  pws_use(w, -1);
  remove_thread_slots(gb, w);

  if (w->use_count.load() > 0) {
    // Someone took it up meanwhile: keep it, in the list, for a later pass.
    w->pws_flags11 &= ~pws11_destroying;
    w->parent_pws = w->child_pws = nullptr;
    w->next_pws = gb->pws_list;
    gb->pws_list = w;
    PutPWS(nullptr);
    return 1;
  }
  // What the libraries above hold for it outside its heap goes before the heap does: the
  // blocks that name it are freed with the heap.
  pws_run_releases(w);
  release_measure_context(w);
  release_back_copy(w);
  win_heap *heap = w->priv_heap;
  w->priv_heap = nullptr;
  win_heap_destroy(heap);
  live_set().erase(w);
  w->~PWS();
  if (!win_heap_free(gb->process_heap, w)) {
    PutPWS(nullptr);
    return 0;
  }
  return 1;
}

void CleanupPWS() {
  global_block *gb = globals_block();
  trace_scope t(trace_id::cleanup_pws);
  if (since_last_pass(gb) <= 2) return;
  ws_guard g;
  int destroyed = 0;
  for (int walk = 0; walk < 10; ++walk) {
    int count = 0;
    bool ended = false;
    PWS *prev = nullptr;
    PWS *w = gb->pws_list;
    while (w) {
      ++count;
      // A use count this high is damage, whatever else holds the work space.
      if (w->use_count.load() > pws_use_limit) {
        win_spin_lock(&gb->use_count_lock);
        w->use_count.store(1);
        win_spin_unlock(&gb->use_count_lock);
        msg_show(msg_engine_fault, "PWS use count >100");
      }
      if (w->use_count.load() > 0) {
        prev = w;
        w = w->next_pws;
        continue;
      }
      if (PWS *p = w->parent_pws) {
        if (!is_live(p) || p->child_pws != w) {
          w->parent_pws = nullptr;
        } else if (p->use_count.load() <= 0) {
          p->child_pws = nullptr;
          w->parent_pws = nullptr;
        }
        if (w->parent_pws) {
          prev = w;
          w = w->next_pws;
          continue;
        }
      }
      if (w->child_pws && !in_list(gb, w->child_pws)) w->child_pws = nullptr;
      uint16_t run = gb->run_state.load();
      bool busy = w->hold_count > 0 || w->child_pws || w->hwnd ||
                  (run != gb_running && run != gb_shutting_down) || w == gb->host_held_pws;
      if (busy) {
        if (w->hold_count > 0) --w->hold_count;
        prev = w;
        w = w->next_pws;
        continue;
      }
      if (!win_spin_try(&gb->reap_lock)) {
        ended = true;
        break;
      }
      forget_references(gb, w);
      host_forget_pws(w, destroyed ? 1 : 0);
      int r = DestroyPWS(w, prev);
      win_spin_unlock(&gb->reap_lock);
      if (!r) {
        ended = true;
        break;
      }
      ++destroyed;
      --count;
      w = prev ? prev->next_pws : gb->pws_list;
    }
    if (ended) break;
    gb->last_reap.store(gb->host_clock.load());
    gb->reap_count = static_cast<uint16_t>(count);
    if (count <= pws_live_limit) break;
    if ((gb->host_flags.load() & gb_host_repeat_reap) && walk < 9) continue;
    if (!live_notice_shown.exchange(true))
      msg_show(msg_engine_fault, "More than 100 active PWS structs. Exit Vanta now.");
    break;
  }
}

void force_display(PWS *pws) {
  if (!pws) return;
  host_send(pws->hwnd, pws, host_msg_command, host_cmd_display, reinterpret_cast<intptr_t>(pws));
}

// Use counts

void pws_use(PWS *pws, int delta) {
  if (!pws) return;
  global_block *gb = globals_block();
  win_spin_lock(&gb->use_count_lock);
  pws->use_count.fetch_add(static_cast<int16_t>(delta));
  win_spin_unlock(&gb->use_count_lock);
}

void pws_rearm_live_notice() {
  live_notice_shown.store(false);
}

}  // extern "C"
