// Test support: a cupsd of the test's own (its own server root, listening on a loopback port)
// with printers whose device is a file, started for the scope and stopped afterwards.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

class CupsServer {
 public:
  // Starts cupsd with one raw queue per name, each printing into <folder>/<name>.out.
  explicit CupsServer(const std::vector<std::string> &queues);
  // The same, the queues named in rejecting refusing every job (as "cupsreject" leaves them).
  CupsServer(const std::vector<std::string> &queues, const std::vector<std::string> &rejecting);
  ~CupsServer();
  CupsServer(const CupsServer &) = delete;
  CupsServer &operator=(const CupsServer &) = delete;

  bool running() const { return pid_ > 0 && ready_; }
  const std::string &address() const { return address_; }  // "127.0.0.1:port"
  std::string output(const std::string &queue) const { return folder_ + "/" + queue + ".out"; }
  // Waits (at most ms) until the server has no job left to do -> true when none is left.
  bool wait_idle(int ms = 20000) const;
  // Stops the server (its folder stays until the end of the scope): nothing answers at its
  // address any more.
  void stop();
  // The bytes the queue's device got so far.
  std::string printed(const std::string &queue) const;
  // The attributes of the queue's last job (done or not), each as its text ("copies" -> "2",
  // "orientation-requested" -> "4", "media" -> "iso_a4_210x297mm"); empty when it has none.
  std::map<std::string, std::string> last_job(const std::string &queue) const;

 private:
  std::string folder_;
  std::string address_;
  pid_t pid_ = -1;
  bool ready_ = false;
};
