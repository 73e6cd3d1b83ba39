// The entries of the screen library above the input library. An entry it left empty (or never
// filled) is a stand-in that does nothing and gives 0.
#include "input/upper.h"

#include <atomic>
#include <mutex>
#include <type_traits>

namespace {

template <class F>
struct nothing;
template <class R, class... A>
struct nothing<R (*)(A...)> {
  static R call(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

template <class F>
void fill(F &f) {
  if (!f) f = &nothing<F>::call;
}

void complete(inp_screen_entries &e) {
  fill(e.screen);
  fill(e.prompt);
  fill(e.display_prompt);
  fill(e.did_it_change);
  fill(e.get_display_xywd);
  fill(e.is_hot_spot);
  fill(e.standard_mouse);
  fill(e.keypress_when);
  fill(e.lock_DC);
  fill(e.paint_lbx_button);
  fill(e.pmt_exec);
  fill(e.scr_alt_key);
  fill(e.scr_exec);
  fill(e.set_thumb_position);
  fill(e.unhot_bitmap);
  fill(e.scr_handler_lock);
  fill(e.scr_handler_unlock);
  fill(e.scr_handler_let_go);
  fill(e.scr_handler_take_back);
  fill(e.get_display_xywd_for);
  fill(e.task_setup_allowed);
}

inp_screen_entries stand_ins() {
  inp_screen_entries e{};
  complete(e);
  return e;
}

// Written while the screen library loads or goes; readers take the pointer of the one in force.
std::mutex set_lock;
const inp_screen_entries screen_none = stand_ins();
inp_screen_entries screen_filled{};
std::atomic<const inp_screen_entries *> screen_now{&screen_none};

}  // namespace

extern "C" {

void inp_set_screen_entries(const inp_screen_entries *e) {
  std::lock_guard<std::mutex> hold(set_lock);
  screen_now.store(&screen_none);
  if (!e) return;
  screen_filled = *e;
  complete(screen_filled);
  screen_now.store(&screen_filled);
}

const inp_screen_entries &inp_screen() {
  return *screen_now.load();
}

}  // extern "C"
