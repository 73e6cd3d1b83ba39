// Test support: the pumping thread.
#include "testsupport/pump_thread.h"

#include "platform/ui/window.h"
#include "platform/win/thread.h"

pump_thread::pump_thread() {
  t_ = std::thread([this] {
    ui_pump(0);  // makes the thread known to the layer
    tid_ = win_thread_id();
    while (!stop_) ui_pump(20);
  });
  while (!tid_) std::this_thread::yield();
}

pump_thread::~pump_thread() {
  stop_ = true;
  t_.join();
}
