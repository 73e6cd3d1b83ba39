// The message pump: each thread's queue of posted messages, sends and windows waiting for
// input notices or paints; posting, sending with bounded waits, and pumping. A thread's queue
// is closed when the thread ends, so sends to its windows fail instead of hanging.
#include <chrono>

#include "platform/ui/internal.h"
#include "platform/win/thread.h"

namespace ui_impl {

namespace {

using clock_type = std::chrono::steady_clock;

// Closes the thread's queue when the thread ends.
struct thread_guard {
  std::shared_ptr<thread_queue> q;
  ~thread_guard() {
    if (!q) return;
    globals &g = G();
    {
      std::lock_guard<std::mutex> lock(g.state_m);
      auto it = g.threads.find(q->tid);
      if (it != g.threads.end() && it->second == q) g.threads.erase(it);
    }
    std::deque<std::shared_ptr<send_call>> sends;
    {
      std::lock_guard<std::mutex> lock(q->m);
      q->alive = false;
      sends.swap(q->sends);
      q->posted.clear();
      q->pending.clear();
    }
    for (auto &c : sends) {
      int expected = call_queued;
      if (!c->state.compare_exchange_strong(expected, call_failed)) continue;
      // Taken and let go, so a sender between its check and its wait cannot miss the wake-up.
      { std::lock_guard<std::mutex> lock(c->sender->m); }
      c->sender->cv.notify_all();
    }
  }
};

thread_local thread_guard t_guard;

clock_type::time_point deadline_of(uint32_t ms) {
  // "For ever" as a far deadline: the largest time point overflows some waits.
  if (ms == ui_wait_forever) return clock_type::now() + std::chrono::hours(24 * 365 * 100);
  return clock_type::now() + std::chrono::milliseconds(ms);
}

// Runs one send on the owner thread and wakes its sender; false when the sender gave up.
bool run_call(const std::shared_ptr<send_call> &c) {
  int expected = call_queued;
  if (!c->state.compare_exchange_strong(expected, call_running)) return false;
  intptr_t r = dispatch(c->window, c->msg, c->wparam, c->lparam);
  {
    std::lock_guard<std::mutex> lock(c->sender->m);
    c->result = r;
    c->state.store(call_done);
  }
  c->sender->cv.notify_all();
  return true;
}

// Runs every send waiting for the calling thread; the number run.
int run_sends(const std::shared_ptr<thread_queue> &q) {
  int n = 0;
  for (;;) {
    std::shared_ptr<send_call> c;
    {
      std::lock_guard<std::mutex> lock(q->m);
      if (q->sends.empty()) return n;
      c = std::move(q->sends.front());
      q->sends.pop_front();
    }
    n += run_call(c);
  }
}

// The input notice and paint of a window listed as pending.
int run_pending(const std::shared_ptr<ui_window> &w) {
  bool notice, paint;
  gfx_rect r{};
  {
    std::lock_guard<std::mutex> lock(G().state_m);
    w->in_pending = false;
    notice = w->input_notice;
    paint = w->paint_pending;
    w->input_notice = false;
    w->paint_pending = false;
    r = w->invalid;
  }
  if (w->destroyed.load()) return 0;
  int n = 0;
  if (notice && w->handler) {
    dispatch(w, ui_msg_input, 0, 0);
    n++;
  }
  if (paint) {
    if (w->handler) dispatch(w, ui_msg_paint, 0, reinterpret_cast<intptr_t>(&r));
    ui_present(w.get());
    n++;
  }
  return n;
}

bool is_private(uint32_t msg) {
  return msg >= ui_msg_private && msg <= ui_msg_private + 0xFF;
}

}  // namespace

int post_to(const std::shared_ptr<thread_queue> &q, posted_msg m) {
  {
    std::lock_guard<std::mutex> lock(q->m);
    if (!q->alive) return ui_err_gone;
    q->posted.push_back(std::move(m));
  }
  q->cv.notify_all();
  return ui_ok;
}

int send_to(const std::shared_ptr<ui_window> &w, uint32_t msg, uintptr_t wparam, intptr_t lparam,
            uint32_t ms, intptr_t *result) {
  if (result) *result = 0;
  auto self = self_queue();
  if (w->owner == self) {
    intptr_t r = dispatch(w, msg, wparam, lparam);
    if (result) *result = r;
    return ui_ok;
  }
  auto c = std::make_shared<send_call>();
  c->window = w;
  c->msg = msg;
  c->wparam = wparam;
  c->lparam = lparam;
  c->sender = self;
  {
    std::lock_guard<std::mutex> lock(w->owner->m);
    if (!w->owner->alive) return ui_err_gone;
    w->owner->sends.push_back(c);
  }
  w->owner->cv.notify_all();

  auto deadline = deadline_of(ms);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(self->m);
      self->cv.wait_until(lock, deadline, [&] {
        int s = c->state.load();
        return s == call_done || s == call_failed || !self->sends.empty();
      });
    }
    int s = c->state.load();
    if (s == call_done) {
      if (result) *result = c->result;
      return ui_ok;
    }
    if (s == call_failed) return ui_err_gone;
    // Sends to this thread are served while it waits: the owner may be sending to us.
    if (run_sends(self)) continue;
    if (clock_type::now() >= deadline) {
      int expected = call_queued;
      if (c->state.compare_exchange_strong(expected, call_cancelled)) return ui_err_timeout;
      if (expected == call_done) {
        if (result) *result = c->result;
        return ui_ok;
      }
      if (expected == call_failed) return ui_err_gone;
      return ui_err_busy;  // the owner is still running it
    }
  }
}

std::shared_ptr<thread_queue> self_queue() {
  if (t_guard.q) return t_guard.q;
  uint32_t tid = win_thread_id();
  globals &g = G();
  std::shared_ptr<thread_queue> q;
  {
    std::lock_guard<std::mutex> lock(g.state_m);
    auto &slot = g.threads[tid];
    // A queue made for this id by another thread (a window created for it) becomes ours.
    if (!slot) {
      slot = std::make_shared<thread_queue>();
      slot->tid = tid;
    }
    q = slot;
  }
  t_guard.q = q;
  return q;
}

std::shared_ptr<thread_queue> queue_of(uint32_t tid) {
  if (tid == 0 || tid == win_thread_id()) return self_queue();
  globals &g = G();
  std::lock_guard<std::mutex> lock(g.state_m);
  auto &slot = g.threads[tid];
  if (!slot) {
    slot = std::make_shared<thread_queue>();
    slot->tid = tid;
  }
  return slot;
}

bool on_owner(const ui_window *w) {
  return w->owner == self_queue();
}

bool mark_pending(const std::shared_ptr<ui_window> &w) {
  auto &q = w->owner;
  {
    std::lock_guard<std::mutex> lock(q->m);
    if (!q->alive) return false;
    if (w->in_pending) return true;
    q->pending.push_back(w);
  }
  w->in_pending = true;
  q->cv.notify_all();
  return true;
}

intptr_t dispatch(const std::shared_ptr<ui_window> &w, uint32_t msg, uintptr_t wparam,
                  intptr_t lparam) {
  if (!w) {
    auto q = self_queue();
    ui_handler h;
    void *user;
    {
      std::lock_guard<std::mutex> lock(q->m);
      h = q->thread_handler;
      user = q->thread_user;
    }
    return h ? h(nullptr, msg, wparam, lparam, user) : 0;
  }
  if (w->destroyed.load()) return 0;
  switch (msg) {
    case msg_do_destroy:
      destroy_now(w, true);
      return 0;
    case msg_do_resize:
      apply_resize(w, static_cast<int32_t>(wparam), static_cast<int32_t>(lparam), true);
      return 0;
    default:
      return w->handler ? w->handler(w.get(), msg, wparam, lparam, w->user) : 0;
  }
}

}  // namespace ui_impl

using namespace ui_impl;

extern "C" {

int ui_post(ui_window *window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (is_private(msg)) return ui_err_invalid;
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  return post_to(w->owner, {w, msg, wparam, lparam});
}

int ui_post_thread(uint32_t thread_id, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (thread_id == 0 || is_private(msg)) return ui_err_invalid;
  ensure_started();
  return post_to(queue_of(thread_id), {nullptr, msg, wparam, lparam});
}

void ui_set_thread_handler(ui_handler handler, void *user) {
  auto q = self_queue();
  std::lock_guard<std::mutex> lock(q->m);
  q->thread_handler = handler;
  q->thread_user = user;
}

int ui_send(ui_window *window, uint32_t msg, uintptr_t wparam, intptr_t lparam, intptr_t *result) {
  return ui_send_timeout(window, msg, wparam, lparam, ui_send_default_ms, result);
}

int ui_send_timeout(ui_window *window, uint32_t msg, uintptr_t wparam, intptr_t lparam, uint32_t ms,
                    intptr_t *result) {
  if (result) *result = 0;
  if (is_private(msg)) return ui_err_invalid;
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  int r = send_to(w, msg, wparam, lparam, ms, result);
  return r == ui_err_busy ? ui_err_timeout : r;
}

int ui_pump(uint32_t ms) {
  ensure_started();
  // What the thread drew before it came to pump is shown before it waits.
  present_drawn();
  auto q = self_queue();
  auto deadline = deadline_of(ms);
  for (;;) {
    std::deque<std::shared_ptr<send_call>> sends;
    std::deque<posted_msg> posted;
    std::vector<std::shared_ptr<ui_window>> pending;
    {
      std::unique_lock<std::mutex> lock(q->m);
      auto ready = [&] { return !q->sends.empty() || !q->posted.empty() || !q->pending.empty(); };
      if (!ready()) q->cv.wait_until(lock, deadline, ready);
      if (!ready()) return 0;
      sends.swap(q->sends);
      posted.swap(q->posted);
      pending.swap(q->pending);
    }
    int n = 0;
    for (auto &c : sends) n += run_call(c);
    while (!posted.empty()) {
      posted_msg m = std::move(posted.front());
      posted.pop_front();
      if (m.msg == ui_msg_quit && !m.window) {
        // What came after the quit stays queued for the next pump, in its order.
        std::lock_guard<std::mutex> lock(q->m);
        q->posted.insert(q->posted.begin(), posted.begin(), posted.end());
        q->pending.insert(q->pending.end(), pending.begin(), pending.end());
        return ui_pump_quit;
      }
      if (m.window && m.window->destroyed.load()) continue;
      dispatch(m.window, m.msg, m.wparam, m.lparam);
      n++;
    }
    // Input notices and paints come last, as the system's pump gives them.
    for (auto &w : pending) n += run_pending(w);
    if (n > 0) return n;
    // Everything taken was for windows gone meanwhile: wait on for the rest of the time.
  }
}

}  // extern "C"
