// Test support: a thread that pumps its windows' messages until the scope ends, so that a test
// can make windows for it by id and post or send to them from its own thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

class pump_thread {
 public:
  // Returns once the thread is known to the window layer and its id is set.
  pump_thread();
  // Stops the pumping and joins the thread; its windows must be gone or left to the layer.
  ~pump_thread();
  pump_thread(const pump_thread &) = delete;
  pump_thread &operator=(const pump_thread &) = delete;

  uint32_t tid() const { return tid_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> tid_{0};
  std::thread t_;
};
