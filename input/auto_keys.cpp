// Automatic keystrokes: the per-work-space queue of 16-bit key codes that the key wait reads
// before the keyboard, its producers (texts, special keys, cursor requests) and the consumer.
#include "input/auto_keys.h"
#include "input/upper.h"

#include <atomic>
#include <cstring>

#include "common/screen.h"
#include "global_block.h"
#include "input/key_wait.h"
#include "platform/ui/input.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "trace_frame.h"

namespace {

std::atomic<uint32_t> queue_lock{0};        // guards every change of any queue in the process
std::atomic<uint32_t> wait_limit_ms{1000};  // polls of put_auto_wait before it gives up
constexpr int target_polls = 101;
constexpr uint32_t consumer_wait_factor = 10;  // producers wait this many put_auto_wait limits //
                                               // about 100 ms for a prompt or line to arrive

// The message of a wait that gave up with keys still queued.
constexpr char wait_gave_up[] = "The screen did not take all the automatic keystrokes.";

struct queue_guard {
  queue_guard() { win_spin_lock(&queue_lock); }
  ~queue_guard() { win_spin_unlock(&queue_lock); }
};

// Keeps the use count raised while a call works on the work space.
struct use_guard {
  PWS *w;
  explicit use_guard(PWS *p) : w(p) {
    if (w) pws_use(w, 1);
  }
  ~use_guard() {
    if (w) pws_use(w, -1);
  }
};

PWS *resolve(PWS *w) {
  return w ? w : pws_preamble();
}

// A producer on the work space's own thread is its consumer: waiting for it would never end.
bool own_thread(PWS *w) {
  return trace_current_pws() == w;
}

bool going_away(PWS *w) {
  return (w->pws_flags11 & pws11_destroying) ||
         globals_block()->run_state.load() == gb_shutting_down;
}

auto_queue *queue_of(PWS *w) {
  return static_cast<auto_queue *>(w->auto_keys.load());
}

// The queue, made on first use; null when the work space's heap has no room.
auto_queue *make_queue(PWS *w) {
  if (!w->auto_keys && w->priv_heap)
    w->auto_keys = win_heap_alloc(w->priv_heap, sizeof(auto_queue), 1);
  return queue_of(w);
}

void wait_while_busy(PWS *w) {
  while (w->auto_mode == ak_mode_busy && !going_away(w)) win_sleep(1);
}

// Producers queue only while the consumer sits in its key wait (or when it queues itself).
void wait_for_consumer(PWS *w) {
  wait_while_busy(w);
  if ((w->pws_flags12 & pws12_self_queue) || own_thread(w)) return;
  // A screen that ended, or never comes to its key wait, must not hold the producer for ever:
  // the keys are queued anyway and wait for it there.
  uint32_t limit = wait_limit_ms.load() * consumer_wait_factor;
  for (uint32_t polls = 0; !(w->pws_flags12 & pws12_waiting) && !going_away(w) &&
                           !(w->pws_flags10 & pws10_screen_ended) && polls < limit;
       ++polls)
    win_sleep(1);
}

// Under the lock: switches automatic mode on (forgetting an earlier Esc) and makes the queue.
auto_queue *switch_on(PWS *w) {
  if (w->auto_mode == 0) {
    auto_queue *q = make_queue(w);
    if (!q) return nullptr;
    w->auto_mode = ak_mode_default;
    ui_async_key_state(ui_vk_escape);
    return q;
  }
  return make_queue(w);
}

bool append(auto_queue *q, uint16_t code) {
  if (q->count >= ak_queue_size) return false;
  q->codes[q->count++] = code;
  return true;
}

// Queues a go-to request and waits until the cursor stands on the target (two tries).
int32_t queue_goto(PWS *w, uint16_t code) {
  bool is_prompt = code < ak_goto_line;
  uint16_t target = static_cast<uint16_t>(code - (is_prompt ? ak_goto_prompt : ak_goto_line));
  // The consumer's thread moves the cursor as it takes the request.
  auto arrived = [&] { return (is_prompt ? w->cur_prompt.load() : w->cur_line.load()) == target; };
  for (int tries = 0; tries < 2; ++tries) {
    {
      queue_guard g;
      auto_queue *q = switch_on(w);
      if (!q || q->count > ak_special_limit || !append(q, code)) return ak_full;
    }
    // On its own thread the consumer acts on the request when it next reads the queue.
    if (own_thread(w) || (w->pws_flags12 & pws12_self_queue)) return ak_ok;
    put_auto_wait(w);
    for (int i = 0; i < target_polls && !arrived(); ++i) win_sleep(1);
    if (arrived()) {
      if (is_prompt) {
        w->pws_flags12 |= pws12_goto_prompt;
        inp_screen().prompt(8, target);
        w->pws_flags12 &= ~pws12_goto_prompt;
      }
      return ak_ok;
    }
  }
  return ak_no_target;
}

}  // namespace

extern "C" {

int32_t put_auto_data(PWS *pws, const char *text) {
  PWS *w = resolve(pws);
  if (!w) return ak_no_pws;
  use_guard use(w);
  put_auto_wait(w);
  wait_for_consumer(w);
  int32_t result = ak_ok;
  {
    queue_guard g;
    auto_queue *q = switch_on(w);
    if (!q) return ak_full;
    // Typing replaces what the current prompt held.
    if (w->screen_data && w->cur_prompt && w->cur_line)
      fld_put(w->screen_data, static_cast<int16_t>(w->cur_prompt),
              static_cast<int16_t>(w->cur_line), "");
    w->input_buf[0] = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : ""); *p;
         ++p) {
      if (q->count >= ak_text_limit) {
        result = ak_full;
        break;
      }
      append(q, *p);
    }
  }
  int32_t waited = put_auto_wait(w);
  return result != ak_ok ? result : waited;
}

int32_t mouse_push_key(uint16_t code) {
  return put_auto_spec_key(nullptr, code);
}

int32_t put_auto_spec_key(PWS *pws, uint16_t code) {
  PWS *w = resolve(pws);
  if (!w) return ak_no_pws;
  if (code == 0) return ak_full;
  use_guard use(w);
  wait_for_consumer(w);
  {
    queue_guard g;
    if (!switch_on(w)) return ak_full;
  }
  put_auto_wait(w);
  if (code >= ak_goto_prompt) return queue_goto(w, code);
  {
    queue_guard g;
    auto_queue *q = switch_on(w);
    if (!q || q->count > ak_special_limit || !append(q, code)) return ak_full;
  }
  return put_auto_wait(w);
}

int32_t remove_auto_spec_key(PWS *pws, uint16_t code, int32_t count) {
  PWS *w = resolve(pws);
  if (!w) return 0;
  use_guard use(w);
  queue_guard g;
  auto_queue *q = queue_of(w);
  if (!q || w->auto_mode == 0) return 0;
  int32_t removed = 0;
  while (removed < count) {
    int i = 0;
    while (i < q->count && q->codes[i] != code) ++i;
    if (i == q->count) break;
    memmove(q->codes + i, q->codes + i + 1, (q->count - i - 1) * sizeof(uint16_t));
    --q->count;
    ++removed;
  }
  return removed;
}

int32_t put_auto_wait(PWS *w) {
  if (!w || (w->pws_flags12 & pws12_self_queue) || own_thread(w)) return ak_ok;
  if (win_thread_id() == globals_block()->host_window_thread) return ak_ok;
  use_guard use(w);
  wait_while_busy(w);
  uint32_t limit = wait_limit_ms.load();
  for (uint32_t polls = 0;; ++polls) {
    {
      // The consumer takes keys (and switches the mode off on the last one) under the lock:
      // the count and the mode are looked at together, never half-way through a take.
      queue_guard g;
      auto_queue *q = queue_of(w);
      if (!q || q->count == 0 || !w->hwnd || going_away(w)) return ak_ok;
      if (polls >= limit) break;
      if (w->auto_mode == 0) w->auto_mode = ak_mode_default;
    }
    win_sleep(1);
  }
  msg_show(0, wait_gave_up);
  return ak_timed_out;
}

int32_t auto_mode_on(PWS *pws) {
  PWS *w = resolve(pws);
  if (!w) return 0;
  use_guard use(w);
  ui_async_key_state(ui_vk_escape);
  int32_t n = str_to_int(w->func_arg);
  // 0xFF is the producers' busy mark, never a mode of its own.
  if (n <= 0) n = ak_mode_default;
  if (n >= ak_mode_busy) n = ak_mode_busy - 1;
  {
    queue_guard g;
    make_queue(w);
    w->auto_mode = static_cast<uint8_t>(n);
  }
  w->key_mods = 0;
  return 0;
}

uint16_t next_auto_key(PWS *w) {
  if (!w) return 0;
  queue_guard g;
  auto_queue *q = queue_of(w);
  if (!q || q->count == 0) return 0;
  uint16_t code = q->codes[0];
  --q->count;
  memmove(q->codes, q->codes + 1, q->count * sizeof(uint16_t));
  if (q->count == 0 && !(globals_block()->host_flags.load() & gb_host_idle_task)) w->auto_mode = 0;
  return code;
}

int32_t auto_queue_count(PWS *w) {
  if (!w) return 0;
  queue_guard g;
  auto_queue *q = queue_of(w);
  return q ? q->count : 0;
}

void auto_queue_clear(PWS *w) {
  if (!w) return;
  queue_guard g;
  if (auto_queue *q = queue_of(w)) q->count = 0;
  w->auto_mode = 0;
}

void auto_set_wait_limit(uint32_t ms) {
  wait_limit_ms.store(ms ? ms : 1000);
}

}  // extern "C"
