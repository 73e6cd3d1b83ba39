// Test support for runs of two real processes: this test program started again as a peer,
// told its role by one environment variable, and, for a conversing peer, one command line in
// on fd 3 and one reply line out on fd 4 until its input ends.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

constexpr int peer_in_fd = 3;   // the peer reads its commands here
constexpr int peer_out_fd = 4;  // and writes its replies here
constexpr char peer_no_reply[] = "<no reply>";

// Starting a peer

// Runs role with the variable's value when this process is that peer; role ends the process.
// Meant for a namespace-scope initialiser, so that the peer runs before any test.
inline bool peer_run_if_named(const char *env_name, void (*role)(const char *)) {
  if (const char *value = std::getenv(env_name)) role(value);
  return false;
}

// Starts this program again with env_name=value and the rest of our environment. With
// child_in/child_out not -1 they become the peer's fds 3 and 4. The pid, or -1.
inline pid_t peer_spawn(const char *env_name, const std::string &value, int child_in = -1,
                        int child_out = -1) {
  const size_t name_len = std::strlen(env_name);
  std::vector<std::string> env_text{std::string(env_name) + "=" + value};
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, env_name, name_len) != 0 || (*e)[name_len] != '=') env_text.push_back(*e);
  std::vector<char *> envp;
  for (auto &e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (child_in >= 0) posix_spawn_file_actions_adddup2(&fa, child_in, peer_in_fd);
  if (child_out >= 0) posix_spawn_file_actions_adddup2(&fa, child_out, peer_out_fd);
  char self[] = "/proc/self/exe";
  char *argv[] = {self, nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self, &fa, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// The peer's exit status, or -1 when it did not end within seconds (it is then killed) or
// ended by a signal.
inline int peer_wait(pid_t pid, int seconds) {
  for (int waited = 0; waited < seconds * 100; ++waited) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  int st;
  waitpid(pid, &st, 0);
  return -1;
}

// The peer's side of the conversation

// The peer's command and reply streams; false when either fd is not there.
inline bool peer_open_channel(FILE **in, FILE **out) {
  *in = fdopen(peer_in_fd, "r");
  *out = fdopen(peer_out_fd, "w");
  return *in && *out;
}

// A conversing peer, seen from the test. Closing its input ends it, so a test that dies takes
// its peer with it; the destructor waits for that end.
class peer_process {
 public:
  // reply_ms: how long a reply may take; no_number: what ask_number gives when none came.
  peer_process(const char *env_name, const std::string &value, int reply_ms = 20000,
               long long no_number = -999)
      : reply_ms_(reply_ms), no_number_(no_number) {
    int to[2], from[2];
    if (pipe2(to, O_CLOEXEC) != 0) return;
    if (pipe2(from, O_CLOEXEC) != 0) {
      close(to[0]);
      close(to[1]);
      return;
    }
    // Far from 3 and 4, so that the dup2 of the spawn always makes a new descriptor (a dup2
    // onto itself would keep close-on-exec).
    const int child_in = fcntl(to[0], F_DUPFD_CLOEXEC, 100);
    const int child_out = fcntl(from[1], F_DUPFD_CLOEXEC, 100);
    close(to[0]);
    close(from[1]);
    in_ = to[1];
    out_ = from[0];
    if (child_in >= 0 && child_out >= 0) pid_ = peer_spawn(env_name, value, child_in, child_out);
    if (child_in >= 0) close(child_in);
    if (child_out >= 0) close(child_out);
  }
  ~peer_process() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  peer_process(const peer_process &) = delete;
  peer_process &operator=(const peer_process &) = delete;

  bool started() const { return pid_ > 0; }

  // Sends one command; its reply line, or peer_no_reply when none came in time.
  std::string ask(const std::string &command) {
    std::string reply;
    return send_line(command + "\n") && read_line(&reply) ? reply : peer_no_reply;
  }
  // The reply as a number, or no_number when none came in time.
  long long ask_number(const std::string &command) {
    std::string reply;
    if (!send_line(command + "\n") || !read_line(&reply)) return no_number_;
    return std::atoll(reply.c_str());
  }

  // Ends the peer at once, as a workstation that dies; its locks go with it.
  void kill_now() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // A peer that has already ended must fail the ask, not kill the test program with SIGPIPE:
  // the signal is held back for the write and a SIGPIPE it raised is taken away again.
  bool send_line(const std::string &line) {
    sigset_t pipe_set, old_set, pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE);
    const ssize_t n = write(in_, line.data(), line.size());
    if (n < 0 && errno == EPIPE && !was_pending) {
      const timespec none{0, 0};
      sigtimedwait(&pipe_set, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
    return n == static_cast<ssize_t>(line.size());
  }
  bool read_line(std::string *reply) {
    for (;;) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, reply_ms_) <= 0) return false;
      char c;
      if (read(out_, &c, 1) != 1) return false;
      if (c == '\n') return true;
      *reply += c;
    }
  }

  pid_t pid_ = -1;
  int in_ = -1;          // our end of the peer's commands
  int out_ = -1;         // our end of its replies
  int reply_ms_;         // how long one reply may take
  long long no_number_;  // ask_number's result when no reply came
};
