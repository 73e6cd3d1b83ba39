// Caret and cursor: caret requests handed to the host's window thread through the global
// block's request slot, the cursor asked of the host's window, the caret made and placed for
// the work space, and the nested saves of the current input control block.
#include "input/caret.h"

#include <atomic>
#include <cstring>

#include "draw/draw.h"
#include "global_block.h"
#include "host.h"
#include "input_block.h"
#include "platform/ui/caret.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/sysbase.h"

// The saves of one work space (from its private heap, made on the first push).
struct inp_save_stack {
  int32_t depth;
  input_control saved[caret_save_depth];
};

namespace {

constexpr uint32_t paint_giveup_ms = 10;

std::atomic<uint32_t> answer_limit{caret_answer_ms};

// The wait for the host's window thread ran out: the screen goes on without the caret.
void said_unanswered() {
  msg_show(msg_notice,
           "The Vanta window did not answer in time (caret); the screen goes on without it.");
}

bool going_away(PWS *w) {
  return (w->pws_flags11 & pws11_destroying) ||
         globals_block()->run_state.load() == gb_shutting_down;
}

// Copies a NUL-ended text of at most max - 1 characters.
void copy_text(char *dst, const char *src, size_t max) {
  size_t n = strnlen(src, max - 1);
  memmove(dst, src, n);
  dst[n] = 0;
}

}  // namespace

bool caret_slot_claim(global_block *gb) {
  uint16_t state = caret_slot_free;
  if (gb->caret_pending.compare_exchange_strong(state, caret_slot_filling)) return true;
  // A request nobody is there to carry out (no host window thread) may be written over.
  return state == caret_slot_pending && gb->host_window_thread.load() == 0 &&
         gb->caret_pending.compare_exchange_strong(state, caret_slot_filling);
}

void caret_slot_post(global_block *gb, PWS *w, uint16_t show) {
  gb->caret_pws = w;
  gb->caret_show = show;
  gb->caret_pending = caret_slot_pending;
}

bool caret_slot_holds(global_block *gb, const PWS *w) {
  // A request is only written into a slot taken for filling, so once another work space's
  // request is there, w's is done.
  const uint16_t state = gb->caret_pending.load();
  return (state == caret_slot_pending || state == caret_slot_taken) && gb->caret_pws.load() == w;
}

bool caret_slot_take_back(global_block *gb, const PWS *w) {
  uint16_t state = caret_slot_pending;
  // Held as filling, the slot is this thread's alone while it looks whose request it is.
  if (!gb->caret_pending.compare_exchange_strong(state, caret_slot_filling)) return false;
  const bool mine = gb->caret_pws.load() == w;
  gb->caret_pending = mine ? caret_slot_free : caret_slot_pending;
  return mine;
}

extern "C" {

int32_t ShowCaretInput(int32_t show) {
  PWS *w = pws_preamble();
  if (!w) return 5;
  if (w->auto_mode) return 1;
  global_block *gb = globals_block();
  pws_use(w, 1);
  const uint32_t limit = answer_limit.load();
  // One request at a time in the process: wait for the slot to be free and take it.
  uint32_t start = win_time_ms();
  while (!caret_slot_claim(gb)) {
    // A screen going away leaves no request behind for the host to find after it has gone.
    if (going_away(w)) {
      pws_use(w, -1);
      return 5;
    }
    if (win_time_ms() - start >= limit) {
      said_unanswered();
      pws_use(w, -1);
      return 5;
    }
    sb_sleep(0);
  }
  caret_slot_post(gb, w, static_cast<uint16_t>(show != 0));
  const uint32_t me = win_thread_id();
  const uint32_t host = gb->host_window_thread.load();
  // Without a host window thread nobody else would ever carry it out.
  if (me == host || host == 0) {
    host_caret();
  } else {
    const bool quick = w->pws_flags11 & pws11_quick_wait;
    bool let_go = false;
    uint32_t depth = 0;
    start = win_time_ms();
    while (caret_slot_holds(gb, w)) {
      const uint32_t waited = win_time_ms() - start;
      // The request is taken back: a host that wakes up later shows no stale caret. One the
      // host has already taken is being carried out, and that is waited for.
      if (going_away(w) && caret_slot_take_back(gb, w)) break;
      if (waited >= limit && caret_slot_take_back(gb, w)) {
        said_unanswered();
        break;
      }
      // The host may need to paint before it takes the request: let go of the paint lock,
      // every level of it, and take as many back once the wait is over.
      if (!quick && !let_go && waited > paint_giveup_ms && dc_lock_held(w)) {
        depth = dc_lock_let_go(w);
        let_go = true;
      }
      sb_sleep(0);
    }
    if (quick) w->pws_flags11 &= ~pws11_quick_wait;
    if (let_go) dc_lock_take_back(w, depth);
  }
  pws_use(w, -1);
  return 5;
}

void caret_set_answer_limit(uint32_t ms) {
  answer_limit.store(ms ? ms : caret_answer_ms);
}

void SetCursorInput(void *cursor) {
  PWS *w = pws_preamble();
  if (!w) return;
  host_send(w->hwnd, w, host_msg_command, host_cmd_cursor, reinterpret_cast<intptr_t>(cursor));
}

int32_t CreateCaretInput(uint32_t flags) {
  PWS *w = pws_preamble();
  if (!w || (flags & caret_no_create) || w->caret_height < 0) return 1;
  if (ui_caret_create(static_cast<ui_window *>(w->hwnd.load()), caret_width, w->caret_height) != 0)
    return 1;
  globals_block()->caret_shown = 0;
  return 0;
}

void SetCaretPosInput() {
  PWS *w = pws_preamble();
  if (!w || w->caret_height < 0) return;
  auto *win = static_cast<ui_window *>(w->hwnd.load());
  ui_caret_create(win, caret_width, w->caret_height);
  ui_caret_set_pos(win, w->caret_x, w->caret_y);
  globals_block()->caret_shown = 0;
}

int32_t push_inp_vals(PWS *w, char *layout, char *value, char *attributes, char *display) {
  if (!w) return -1;
  if (!w->inp_saves) {
    if (!w->priv_heap) return -1;
    w->inp_saves =
        static_cast<inp_save_stack *>(win_heap_alloc(w->priv_heap, sizeof(inp_save_stack), 1));
    if (!w->inp_saves) return -1;
  }
  inp_save_stack *s = w->inp_saves;
  if (s->depth >= caret_save_depth) return -1;
  const input_control &ic = w->pmt_ctl;
  s->saved[s->depth++] = ic;
  if (layout && ic.layout) copy_text(layout, ic.layout, inp_work_text);
  if (value && ic.value) copy_text(value, ic.value, inp_work_text);
  if (attributes && ic.attributes)
    copy_text(attributes, reinterpret_cast<const char *>(ic.attributes), inp_attr_bytes);
  if (display && ic.display) copy_text(display, ic.display, inp_work_text);
  return 0;
}

int32_t pop_inp_vals(PWS *w, const char *layout, const char *value, const char *attributes,
                     const char *display) {
  if (!w || !w->inp_saves || w->inp_saves->depth == 0) return -1;
  inp_save_stack *s = w->inp_saves;
  input_control &ic = w->pmt_ctl;
  ic = s->saved[--s->depth];
  // The template may be a constant text: write it only when it differs.
  if (layout && ic.layout && strcmp(layout, ic.layout) != 0)
    copy_text(const_cast<char *>(ic.layout), layout, inp_work_text);
  if (value && ic.value) copy_text(ic.value, value, inp_work_text);
  if (attributes && ic.attributes)
    copy_text(reinterpret_cast<char *>(ic.attributes), attributes, inp_attr_bytes);
  if (display && ic.display) copy_text(ic.display, display, inp_work_text);
  return 0;
}

}  // extern "C"
