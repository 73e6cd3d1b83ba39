// Starting outside programs by an argument vector (never through a shell, so no argument can
// become a command) and waiting for them to end.
#include "platform/win/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char **environ;

extern "C" {

int win_spawn(const char *const argv[], int *pid) {
  if (pid) *pid = 0;
  if (!argv || !argv[0] || !*argv[0]) return win_err_invalid;
  // The program starts with no signal blocked and SIGPIPE at its default, whatever the
  // calling thread has set for itself. Our own descriptors are close-on-exec, so it inherits
  // no file or lock of ours.
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return win_err_io;
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child;
  int rc = posix_spawnp(&child, argv[0], nullptr, &attr, const_cast<char *const *>(argv), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return win_error_from_errno(rc);
  if (pid) *pid = child;
  return win_ok;
}

int win_process_wait(int pid, uint32_t ms, int *exit_status) {
  // 0 and negative pids would wait for any child or a whole group.
  if (pid <= 0) return win_err_invalid;
  uint32_t start = win_time_ms();
  uint32_t pause_ms = 1;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, ms == win_wait_infinite ? 0 : WNOHANG);
    if (r == pid) {
      int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (exit_status) *exit_status = code;
      return win_ok;
    }
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == ECHILD) return win_err_invalid;
      return win_error_from_errno(errno);
    }
    uint32_t spent = win_time_ms() - start;
    if (spent >= ms) return win_wait_timeout;
    uint32_t left = ms - spent;
    win_sleep(pause_ms < left ? pause_ms : left);
    if (pause_ms < 10) ++pause_ms;  // short waits stay prompt, long ones stay cheap
  }
}

}  // extern "C"
