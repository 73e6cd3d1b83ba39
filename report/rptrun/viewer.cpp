// Starting the program that shows a finished report file, through posix_spawnp with an argument
// vector: a file name holding blanks or shell characters reaches the program as one argument.
#include "viewer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char **environ;

namespace rpt {

std::vector<std::string> viewer_words(const std::string &command) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

namespace {

bool runnable(const std::string &file) {
  struct stat st {};
  return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0;
}

// The words to start: a setting that names a program file whole is that program, blanks and all.
std::vector<std::string> command_words(const std::string &command) {
  std::vector<std::string> words;
  if (!command.empty() && command.find('"') == std::string::npos && runnable(command))
    words.push_back(command);
  else
    words = viewer_words(command);
  if (words.empty()) words.push_back("xdg-open");
  return words;
}

}  // namespace

std::string viewer_program(const std::string &command) {
  const std::string program = command_words(command)[0];
  if (program.empty()) return "";
  if (program.find('/') != std::string::npos) return runnable(program) ? program : "";
  // As posix_spawnp looks: each folder of PATH (an empty one is the current folder).
  const char *env = getenv("PATH");
  const std::string list = env ? env : "/bin:/usr/bin";
  for (size_t from = 0;;) {
    const size_t colon = list.find(':', from);
    const size_t length = colon == std::string::npos ? list.size() - from : colon - from;
    const std::string dir = length ? list.substr(from, length) : std::string(".");
    if (runnable(dir + "/" + program)) return dir + "/" + program;
    if (colon == std::string::npos) return "";
    from = colon + 1;
  }
}

int viewer_start(const std::string &command, const std::string &path, std::string *why) {
  std::vector<std::string> words = command_words(command);
  words.push_back(path);
  std::vector<char *> argv;
  for (std::string &s : words) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The report's files and sockets stay ours; the program starts with no signal blocked.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    if (why) *why = words[0] + ": " + std::strerror(rc);
    return rc;
  }
  // The program outlives the report; its exit status is only collected.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

}  // namespace rpt
