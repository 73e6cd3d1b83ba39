// Windows: creating and destroying them, the registry that turns a handle into the window (or
// refuses it once destroyed), position, size, title, visibility, z-order and keyboard focus.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ui/internal.h"

namespace ui_impl {

// The caller must hold state_m. The handle is used as a key only and never followed, so one that
// is no longer registered simply yields null.
std::shared_ptr<ui_window> registered(ui_window *w) {
  auto &map = G().windows;
  auto it = map.find(w);
  return it == map.end() ? nullptr : it->second;
}

// Turns a handle from outside into a shared_ptr, which keeps the window's memory alive for the
// length of the call even if another thread destroys the window meanwhile. It takes state_m, which
// is not recursive, so code already holding that lock must use registered instead.
std::shared_ptr<ui_window> find_window(ui_window *w) {
  if (!w) return nullptr;
  ensure_started();
  std::lock_guard<std::mutex> lock(G().state_m);
  return registered(w);
}

// Climbs only through child windows. A pop-up ends the climb although it may have a parent: a
// child in a pop-up owned by a main window gives the pop-up.
ui_window *top_level(ui_window *w) {
  while (w && w->style == ui_style_child && w->parent) w = w->parent;
  return w;
}

void destroy_now(const std::shared_ptr<ui_window> &w, bool run_handler) {
  bool expected = false;
  // The first caller to set dying does the whole teardown; a second one, on another thread or from
  // within the handler, returns at once.
  if (!w->dying.compare_exchange_strong(expected, true)) return;
  globals &g = G();

  // Children first, as the window system takes them down.
  std::vector<std::shared_ptr<ui_window>> kids;
  {
    // The children are collected as shared_ptrs and the lock is let go before the recursion,
    // because each child's teardown takes state_m itself and removes the child from this very
    // list.
    std::lock_guard<std::mutex> lock(g.state_m);
    for (ui_window *c : w->children)
      if (auto k = registered(c)) kids.push_back(k);
  }
  // A child may belong to another thread than its parent; its handler is then skipped, as handlers
  // run on their owner thread only.
  for (auto &k : kids) destroy_now(k, run_handler && on_owner(k.get()));

  // The handler still finds the window whole.
  if (run_handler && w->handler) w->handler(w.get(), ui_msg_destroy, 0, 0, w->user);

  {
    // From here on the handle is refused. This comes after the handler, which can still use the
    // window through the public functions.
    std::lock_guard<std::mutex> lock(g.state_m);
    g.windows.erase(w.get());
    if (w->parent) {
      auto &sib = w->parent->children;
      sib.erase(std::remove(sib.begin(), sib.end(), w.get()), sib.end());
    }
    if (g.focus == w.get()) g.focus = nullptr;
    w->destroyed.store(true);
    w->input.clear();
    w->children.clear();
  }
  be().destroy(w.get());
  {
    // Waits for a thread that is drawing under the surface lock before the contexts go. The
    // retired ones, replaced when the surface grew, have been kept until now for those still
    // holding them.
    std::lock_guard<std::recursive_mutex> lock(w->surface_m);
    gfx_dc_destroy(w->dc);
    w->dc = nullptr;
    for (gfx_dc *old : w->retired) gfx_dc_destroy(old);
    w->retired.clear();
  }
  std::lock_guard<std::mutex> lock(w->frame_m);
  w->front.clear();
  w->front.shrink_to_fit();
  w->front_width = w->front_height = 0;  // a window still on the composer's list shows nothing
}

void forget_all_windows() {
  std::vector<std::shared_ptr<ui_window>> tops;
  {
    // Copied out first, since destroy_now takes the same lock and erases from the map being
    // walked. An owned pop-up is listed here too; if its parent took it down already, the dying
    // flag makes the second call do nothing.
    std::lock_guard<std::mutex> lock(G().state_m);
    for (auto &[h, w] : G().windows)
      if (w->style != ui_style_child) tops.push_back(w);
  }
  for (auto &w : tops) destroy_now(w, on_owner(w.get()));
  // Children whose parent went some other way are not left behind.
  std::vector<std::shared_ptr<ui_window>> rest;
  {
    std::lock_guard<std::mutex> lock(G().state_m);
    for (auto &[h, w] : G().windows) rest.push_back(w);
  }
  for (auto &w : rest) destroy_now(w, on_owner(w.get()));
}

}  // namespace ui_impl

using namespace ui_impl;

extern "C" {

int ui_window_create(const ui_window_desc *desc, ui_window **out) {
  // Cleared before any check, so every refusal with a usable out leaves null in it.
  if (out) *out = nullptr;
  if (!desc || !out) return ui_err_invalid;
  if (desc->width < 1 || desc->height < 1 || desc->width > gfx_max_size ||
      desc->height > gfx_max_size)
    return ui_err_invalid;
  if (desc->style != ui_style_main && desc->style != ui_style_popup &&
      desc->style != ui_style_child)
    return ui_err_invalid;
  ensure_started();
  std::shared_ptr<ui_window> parent;
  if (desc->parent) {
    parent = find_window(desc->parent);
    if (!parent) return ui_err_invalid;
  }
  if (desc->style == ui_style_child && !parent) return ui_err_invalid;

  auto w = std::make_shared<ui_window>();
  w->style = desc->style;
  w->parent = parent.get();
  w->owner = queue_of(desc->owner);
  w->handler = desc->handler;
  w->user = desc->user;
  w->geometry = {desc->x, desc->y, desc->width, desc->height};
  // A child has no system to place it, so the default position becomes the parent's corner. A
  // top-level window keeps the marker in its geometry.
  if (w->style == ui_style_child) {
    if (w->geometry.x == ui_pos_default) w->geometry.x = 0;
    if (w->geometry.y == ui_pos_default) w->geometry.y = 0;
  }
  if (desc->title) w->title = desc->title;
  w->visible = !desc->hidden;
  int err = gfx_ok;
  w->dc = gfx_dc_create_image(desc->width, desc->height, gfx_image_rgb24, &err);
  if (!w->dc) return ui_err_memory;
  w->cap_width = desc->width;
  w->cap_height = desc->height;
  // The presented picture starts white at full size, so there is something to show before the
  // first present. The cast makes the product a size_t instead of an int.
  w->front.assign(static_cast<size_t>(desc->width) * desc->height, 0x00FFFFFF);
  w->front_width = desc->width;
  w->front_height = desc->height;

  {
    std::lock_guard<std::mutex> lock(G().state_m);
    // The parent may have begun to die since it was looked up. destroy_now sets dying before it
    // copies the children under this lock, so either this check sees the flag or the new child is
    // in that copy.
    if (parent && parent->dying.load()) {
      // The window was never registered, so destroy_now will not run for it and the context must
      // be freed here.
      gfx_dc_destroy(w->dc);
      return ui_err_invalid;
    }
    G().windows[w.get()] = w;
    if (parent) parent->children.push_back(w.get());
  }
  int r = be().create(w.get());
  if (r != ui_ok) {
    // Undoes the registration and frees the surface without calling the handler, for a window its
    // creator never received.
    destroy_now(w, false);
    return r;
  }
  *out = w.get();
  return ui_ok;
}

int ui_window_destroy(ui_window *window) {
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  if (on_owner(w.get())) {
    destroy_now(w, true);
    return ui_ok;
  }
  // Another thread's window is destroyed by its owner, so that the handler runs there. This waits
  // up to ui_send_default_ms, 5000 ms, for the answer.
  int r = send_to(w, msg_do_destroy, 0, 0, ui_send_default_ms, nullptr);
  if (r == ui_ok) return ui_ok;
  // The owner is still at it: it finishes the destruction itself.
  if (r == ui_err_busy) return ui_err_timeout;
  // Gone, or it never took the request: no handler can run any more.
  destroy_now(w, false);
  return ui_ok;
}

int ui_window_valid(ui_window *window) {
  return find_window(window) != nullptr;
}

int ui_window_geometry(ui_window *window, ui_rect *out) {
  if (!out) return ui_err_invalid;
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  std::lock_guard<std::mutex> lock(G().state_m);
  *out = w->geometry;
  return ui_ok;
}

int ui_window_move(ui_window *window, int32_t x, int32_t y) {
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  {
    std::lock_guard<std::mutex> lock(G().state_m);
    w->geometry.x = x;
    w->geometry.y = y;
  }
  be().geometry_changed(w.get());
  // Posted, not sent: the caller does not wait, and the owner learns of the move at its next pump,
  // when the geometry already holds the new place.
  post_to(w->owner, {w, ui_msg_move, static_cast<uintptr_t>(x), y});
  return ui_ok;
}

int ui_window_resize(ui_window *window, int32_t width, int32_t height) {
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  // The size is not checked here; apply_resize refuses one out of range.
  return apply_resize(w, width, height, false);
}

int ui_window_set_title(ui_window *window, const char *title) {
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  {
    std::lock_guard<std::mutex> lock(G().state_m);
    // A null title clears it, since a std::string cannot be assigned from null.
    w->title = title ? title : "";
  }
  be().looks_changed(w.get());
  return ui_ok;
}

int ui_window_title(ui_window *window, char *out, int32_t max) {
  auto w = find_window(window);
  if (!w || !out || max < 0) return ui_err_invalid;
  std::string title;
  {
    std::lock_guard<std::mutex> lock(G().state_m);
    title = w->title;
  }
  const bool cut = title.size() > static_cast<size_t>(max);
  if (cut) title.resize(static_cast<size_t>(max));
  // The closing zero comes on top of max, so out needs room for max + 1 bytes. With max 4, "Hello"
  // is copied as "Hell" plus the zero and the result is ui_err_truncated; max 0 writes the zero
  // alone.
  std::memcpy(out, title.c_str(), title.size() + 1);
  return cut ? ui_err_truncated : ui_ok;
}

int ui_window_show(ui_window *window, int show) {
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  {
    std::lock_guard<std::mutex> lock(G().state_m);
    w->visible = show != 0;
  }
  be().looks_changed(w.get());
  return ui_ok;
}

int ui_window_raise(ui_window *window) {
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  if (w->parent) {
    std::lock_guard<std::mutex> lock(G().state_m);
    // The last in the list is on top: raising a in {a, b, c} gives {b, c, a}. The same list sets
    // the order in which a parent's destruction takes its children.
    auto &sib = w->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), w.get()), sib.end());
    sib.push_back(w.get());
  }
  be().raised(w.get());
  return ui_ok;
}

uint32_t ui_window_owner(ui_window *window) {
  auto w = find_window(window);
  return w ? w->owner->tid : 0;
}

void *ui_window_user(ui_window *window) {
  auto w = find_window(window);
  // Null can mean either no such window or a window created with a null user.
  return w ? w->user : nullptr;
}

uint32_t ui_window_native_id(ui_window *window) {
  auto w = find_window(window);
  if (!w) return 0;
  // Held across the whole climb, as top_level follows plain parent pointers.
  std::lock_guard<std::mutex> lock(G().state_m);
  return top_level(w.get())->native_id.load();
}

int ui_set_focus(ui_window *window) {
  auto w = find_window(window);
  // Null is refused as well, so this call cannot clear the focus; destroying the focus window
  // does.
  if (!w) return ui_err_invalid;
  std::lock_guard<std::mutex> lock(G().state_m);
  G().focus = w.get();
  return ui_ok;
}

ui_window *ui_focus() {
  ensure_started();
  std::lock_guard<std::mutex> lock(G().state_m);
  return G().focus;
}

}  // extern "C"
