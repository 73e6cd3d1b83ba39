// Driving a screen from another thread: holding its work space, the waits with their deadlines,
// typing through the automatic-keystroke queue, handlers called by name under the work space's
// handler lock, and report programs started and waited for.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/input.h"
#include "common/pws_atomic.h"
#include "common/screen.h"
#include "global_block.h"
#include "input/auto_keys.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "screen/upper.h"

namespace {

// Results of the input library's producers.
constexpr int32_t auto_ok = 0;
constexpr int32_t auto_no_pws = -2;

bool going_away(const PWS *w) {
  return (w->pws_flags11 & pws11_destroying) ||
         globals_block()->run_state.load() == gb_shutting_down;
}

// Polls test every millisecond until it holds (true) or ms have passed (false).
template <class Test>
bool wait_until(uint32_t ms, Test test) {
  const uint64_t end = pws_clock_ms() + ms;
  for (;;) {
    if (test()) return true;
    if (pws_clock_ms() > end) return false;
    win_sleep(1);
  }
}

std::atomic<uint32_t> *flag_word(PWS *w, int32_t n) {
  std::atomic<uint32_t> *words[] = {
      &w->pws_flags1,  &w->pws_flags2,  &w->pws_flags3,  &w->pws_flags4, &w->pws_flags5,
      &w->pws_flags6,  &w->pws_flags7,  &w->pws_flags8,  &w->pws_flags9, &w->pws_flags10,
      &w->pws_flags11, &w->pws_flags12, &w->pws_flags13, &w->pws_flags14};
  return n >= 1 && n <= 14 ? words[n - 1] : nullptr;
}

// The target is the calling thread's work space for the scope (a handler by name finds its
// work space through the thread), home again afterwards.
class as_target {
 public:
  explicit as_target(const scr_drive *d) : home_(d->home) { PutPWS(d->target); }
  ~as_target() { PutPWS(home_); }
  as_target(const as_target &) = delete;
  as_target &operator=(const as_target &) = delete;

 private:
  PWS *home_;
};

int32_t from_auto(int32_t r) {
  if (r == auto_ok) return drive_ok;
  return r == auto_no_pws ? drive_no_target : drive_keys_left;
}

// A cursor request: queued as the screen's own request (the input library then neither waits
// for it nor moves this thread's own screen), then waited for here under the deadline.
int32_t go_to(scr_drive *d, uint16_t code) {
  PWS *t = d->target;
  const bool to_prompt = code < ak_goto_line;
  const uint16_t target = static_cast<uint16_t>(code - (to_prompt ? ak_goto_prompt : ak_goto_line));
  int32_t r;
  {
    as_target in(d);
    r = put_auto_spec_key(t, code);
  }
  if (r != auto_ok) return from_auto(r);
  auto arrived = [&] { return (to_prompt ? t->cur_prompt.load() : t->cur_line.load()) == target; };
  if (!wait_until(d->timeout_ms, [&] { return arrived() || going_away(t); }) || !arrived())
    return drive_keys_left;
  // The cursor is set as the request is taken, before the screen has acted on it: the prompt
  // is painted from here only once the screen waits for a key again, as the paint moves the
  // work space's cursor while it works.
  if (scr_drive_wait_key(d) != drive_ok) return drive_no_key_wait;
  if (to_prompt) {
    as_target in(d);
    pws_flag_set(t->pws_flags12, pws12_goto_prompt);
    prompt(8, target);
    pws_flag_clear(t->pws_flags12, pws12_goto_prompt);
  }
  return drive_ok;
}

bool named(const PWS *w, const char *name) {
  return str_compare_nocase(w->screen_name, name ? name : "") == 0;
}

}  // namespace

extern "C" {

int32_t scr_drive_take(scr_drive *d, PWS *target, const char *answer, uint32_t timeout_ms) {
  if (!d) return drive_no_target;
  *d = scr_drive{};
  if (!target || going_away(target)) return drive_no_target;
  pws_use(target, 1);
  d->target = target;
  d->home = pws_preamble();
  d->timeout_ms = timeout_ms ? timeout_ms : scr_drive_default_ms;
  std::snprintf(d->answer, sizeof d->answer, "%s", answer && *answer ? answer : "N");
  msg_drive_begin(target, d->answer);
  return drive_ok;
}

void scr_drive_give_back(scr_drive *d) {
  if (!d || !d->target) return;
  msg_drive_end(d->target);
  pws_use(d->target, -1);
  d->target = nullptr;
  PutPWS(d->home);
}

int32_t scr_drive_wait_window(scr_drive *d) {
  if (!d || !d->target) return drive_no_target;
  PWS *t = d->target;
  return wait_until(d->timeout_ms, [&] { return t->hwnd.load() || going_away(t); }) &&
                 t->hwnd.load()
             ? drive_ok
             : drive_no_window;
}

int32_t scr_drive_wait_key(scr_drive *d) {
  if (!d || !d->target) return drive_no_target;
  return pws_flag_wait(d->target->pws_flags12, pws12_waiting, true, d->timeout_ms)
             ? drive_ok
             : drive_no_key_wait;
}

int32_t scr_drive_wait_closed(scr_drive *d) {
  if (!d || !d->target) return drive_no_target;
  PWS *t = d->target;
  return wait_until(d->timeout_ms, [&] { return !t->hwnd.load(); }) ? drive_ok : drive_not_closed;
}

int32_t scr_drive_wait_flag(scr_drive *d, int32_t word, uint32_t bits, int32_t set) {
  if (!d || !d->target) return drive_no_target;
  std::atomic<uint32_t> *w = flag_word(d->target, word);
  if (!w) return drive_no_flag;
  return pws_flag_wait(*w, bits, set != 0, d->timeout_ms) ? drive_ok : drive_no_flag;
}

int32_t scr_drive_child(scr_drive *parent, const char *screen_name, scr_drive *child) {
  if (child) *child = scr_drive{};
  if (!parent || !parent->target || !child) return drive_no_target;
  PWS *p = parent->target;
  PWS *found = nullptr;
  auto ready = [&] {
    PWS *c = p->child_pws.load();
    // The name is read only once the window is there: the screen names itself before that.
    if (!c || !c->hwnd.load() || !named(c, screen_name)) return false;
    found = c;
    return true;
  };
  if (!wait_until(parent->timeout_ms, ready)) return drive_not_started;
  return scr_drive_take(child, found, parent->answer, parent->timeout_ms) == drive_ok
             ? drive_ok
             : drive_not_started;
}

int32_t scr_drive_type(scr_drive *d, const char *text) {
  if (!d || !d->target) return drive_no_target;
  // The input library's own waits are long: the screen's key wait is waited for here first.
  if (scr_drive_wait_key(d) != drive_ok) return drive_no_key_wait;
  return from_auto(put_auto_data(d->target, text ? text : ""));
}

int32_t scr_drive_key(scr_drive *d, uint16_t code) {
  if (!d || !d->target) return drive_no_target;
  if (scr_drive_wait_key(d) != drive_ok) return drive_no_key_wait;
  if (code >= ak_goto_prompt) return go_to(d, code);
  return from_auto(put_auto_spec_key(d->target, code));
}

int32_t scr_drive_call(scr_drive *d, const char *library, const char *handler, const char *input,
                       int32_t *result) {
  if (!d || !d->target) return drive_no_target;
  if (!library || !*library || !handler || !*handler) return drive_no_handler;
  PWS *t = d->target;
  if (!scr_handler_lock(t, d->timeout_ms)) return drive_locked;
  int rc;
  {
    as_target in(d);
    if (input) std::snprintf(t->input_buf, sizeof t->input_buf, "%s", input);
    int32_t r = 0;
    rc = sb_call_export_result(library, handler, "", &r);
    if (result) *result = r;
  }
  scr_handler_unlock(t);
  return rc == sb_ok ? drive_ok : drive_no_handler;
}

int32_t scr_drive_run_program(const char *program, const char *screen_name, const char *answer,
                              uint32_t timeout_ms, scr_drive *child) {
  if (child) *child = scr_drive{};
  PWS *w = pws_preamble();
  if (!w || !child || !program) return drive_no_target;
  launch(program, 1, 0);  // modal: the program's screen is this one's child
  PutPWS(w);
  const uint32_t ms = timeout_ms ? timeout_ms : scr_drive_default_ms;
  PWS *found = nullptr;
  auto ready = [&] {
    PWS *c = w->child_pws.load();
    // The name is read only once the window is there: the screen names itself before that.
    if (!c || !c->hwnd.load() || !named(c, screen_name)) return false;
    found = c;
    return true;
  };
  if (!wait_until(ms, ready) || scr_drive_take(child, found, answer, ms) != drive_ok) {
    msg_show(msg_code2, (std::string("Report program ") + program + " did not start.").c_str());
    return drive_not_started;
  }
  return drive_ok;
}

const char *scr_drive_text(int32_t result) {
  switch (result) {
    case drive_ok:
      return "done";
    case drive_no_target:
      return "there was no screen to drive";
    case drive_no_window:
      return "the screen's window did not open";
    case drive_no_key_wait:
      return "the screen did not wait for a key";
    case drive_no_flag:
      return "the screen did not set or clear the flag";
    case drive_not_started:
      return "the report program did not start";
    case drive_locked:
      return "the screen's handlers did not let go";
    case drive_no_handler:
      return "the handler is not there";
    case drive_keys_left:
      return "the screen did not take the keys";
    case drive_not_closed:
      return "the screen did not close";
    default:
      return "unknown";
  }
}

}  // extern "C"
