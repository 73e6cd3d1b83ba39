// The host's eight services: each goes to the back-end the host program installed; headless
// each is recorded, and the hand-shakes (sync, caret) are answered at once.
#include <atomic>
#include <deque>
#include <mutex>

#include "global_block.h"
#include "host.h"
#include "pws.h"
#include "trace_frame.h"

namespace {

std::mutex lock;
host_backend backend{};
std::deque<host_request> requests;
std::atomic<int32_t> screen_busy{0};

// Requests kept for the tests; a long headless run drops the oldest.
constexpr size_t request_limit = 10000;

host_backend current() {
  std::lock_guard<std::mutex> g(lock);
  return backend;
}

void record(const host_request &r) {
  std::lock_guard<std::mutex> g(lock);
  if (requests.size() >= request_limit) requests.pop_front();
  requests.push_back(r);
}

host_request request(host_service s) {
  host_request r{};
  r.service = s;
  return r;
}

}  // namespace

extern "C" {

void host_screen_busy(int32_t busy) {
  screen_busy.store(busy ? 1 : 0);
  if (auto b = current(); b.screen_busy) return b.screen_busy(busy);
  host_request r = request(host_svc_screen_busy);
  r.arg = busy;
  record(r);
}

void host_sync() {
  PWS *pws = trace_current_pws();
  if (auto b = current(); b.sync) return b.sync(pws);
  host_request r = request(host_svc_sync);
  r.pws = pws;
  record(r);
  // Nothing is pending headless: the work is done at once.
  if (pws) pws->pws_flags9.fetch_and(~pws9_host_sync);
}

void host_post(void *window, PWS *pws, uint32_t message, uint32_t id, PWS *arg) {
  if (auto b = current(); b.post) return b.post(window, pws, message, id, arg);
  host_request r = request(host_svc_post);
  r.window = window;
  r.pws = pws;
  r.message = message;
  r.id = id;
  r.value = reinterpret_cast<intptr_t>(arg);
  record(r);
}

intptr_t host_send(void *window, PWS *pws, uint32_t message, uint32_t id, intptr_t value) {
  if (auto b = current(); b.send) return b.send(window, pws, message, id, value);
  host_request r = request(host_svc_send);
  r.window = window;
  r.pws = pws;
  r.message = message;
  r.id = id;
  r.value = value;
  record(r);
  // A screen that asks for a window waits for the answer: headless it is given at once.
  if (message == host_msg_command && id == host_cmd_make_window && value)
    reinterpret_cast<PWS *>(value)->pws_flags3.fetch_or(pws3_window_made);
  return 0;
}

void host_paint_background(void *dc) {
  if (auto b = current(); b.paint_background) return b.paint_background(dc);
  host_request r = request(host_svc_paint_background);
  r.dc = dc;
  record(r);
}

int32_t host_refresh_dc(PWS *pws) {
  if (auto b = current(); b.refresh_dc) return b.refresh_dc(pws);
  host_request r = request(host_svc_refresh_dc);
  r.pws = pws;
  record(r);
  return 1;  // headless contexts are surfaces: there is always one
}

void host_caret() {
  global_block *gb = globals_block();
  // Taken before it is read: a requester that gives up on it can no longer take it back, and
  // nobody fills the slot again until it is freed below.
  uint16_t state = caret_slot_pending;
  if (!gb->caret_pending.compare_exchange_strong(state, caret_slot_taken)) return;
  PWS *pws = gb->caret_pws.load();
  int32_t show = gb->caret_show.load();
  if (auto b = current(); b.caret) {
    b.caret(pws, show);
  } else {
    host_request r = request(host_svc_caret);
    r.pws = pws;
    r.arg = show;
    record(r);
  }
  state = caret_slot_taken;
  gb->caret_pending.compare_exchange_strong(state, caret_slot_free);
}

void host_forget_pws(PWS *pws, int32_t later) {
  if (auto b = current(); b.forget_pws) return b.forget_pws(pws, later);
  host_request r = request(host_svc_forget_pws);
  r.pws = pws;
  r.arg = later;
  record(r);
}

void host_set_backend(const host_backend *b) {
  std::lock_guard<std::mutex> g(lock);
  backend = b ? *b : host_backend{};
}

int32_t host_request_count() {
  std::lock_guard<std::mutex> g(lock);
  return static_cast<int32_t>(requests.size());
}

int32_t host_request_at(int32_t i, host_request *out) {
  std::lock_guard<std::mutex> g(lock);
  if (!out || i < 0 || static_cast<size_t>(i) >= requests.size()) return 1;
  *out = requests[static_cast<size_t>(i)];
  return 0;
}

void host_requests_clear() {
  std::lock_guard<std::mutex> g(lock);
  requests.clear();
}

int32_t host_is_screen_busy() {
  return screen_busy.load();
}

}  // extern "C"
