// A scale on a pty: the slave stands for the station's serial device; a thread of its own
// answers each request line ("W" and a carriage return) with the answer set last, as a scale
// would ("12.5 L" and a carriage return). An empty answer leaves the request unanswered.
#pragma once
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class PtyScale {
 public:
  PtyScale() {
    char name[128] = "";
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    path_ = name;
    worker_ = std::thread([this] { serve(); });
  }
  ~PtyScale() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  PtyScale(const PtyScale &) = delete;
  PtyScale &operator=(const PtyScale &) = delete;

  const std::string &path() const { return path_; }
  void answer(const std::string &line) {
    std::lock_guard<std::mutex> g(lock_);
    answer_ = line;
  }
  int requests() const { return requests_.load(); }

 private:
  void serve() {
    std::string got;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char c;
      if (read(master_, &c, 1) != 1) continue;
      if (c != '\r' && c != '\n') {
        got += c;
        continue;
      }
      if (got != "W") {
        got.clear();
        continue;
      }
      got.clear();
      ++requests_;
      std::string line;
      {
        std::lock_guard<std::mutex> g(lock_);
        line = answer_;
      }
      if (line.empty()) continue;
      line += "\r\n";
      if (write(master_, line.data(), line.size()) < 0) continue;
    }
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  std::mutex lock_;
  std::string answer_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread worker_;
};
