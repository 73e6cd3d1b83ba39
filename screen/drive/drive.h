// Driving a screen from another thread: a hold of the driven work space that gives it back on
// every way out of a scope. The calls themselves are the screen library's exports
// (scr_drive_* in common/screen.h).
#pragma once
#include <cstdint>

#include "common/screen.h"

// Holds target (scr_drive_take) from construction to destruction. A default hold holds nothing
// until a call such as scr_drive_run_program or scr_drive_child fills get().
class scr_drive_hold {
 public:
  scr_drive_hold() = default;
  explicit scr_drive_hold(PWS *target, const char *answer = nullptr, uint32_t timeout_ms = 0) {
    result_ = scr_drive_take(&d_, target, answer, timeout_ms);
  }
  ~scr_drive_hold() { scr_drive_give_back(&d_); }
  scr_drive_hold(const scr_drive_hold &) = delete;
  scr_drive_hold &operator=(const scr_drive_hold &) = delete;

  // drive_ok when the take worked.
  int32_t result() const { return result_; }
  bool held() const { return d_.target != nullptr; }
  PWS *target() const { return d_.target; }
  scr_drive *get() { return &d_; }

 private:
  scr_drive d_{};
  int32_t result_ = drive_no_target;
};
