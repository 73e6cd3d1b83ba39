// Test support for the run-time stores: the company's integrity, its records, its opening, and
// the second workstation's process.
#include "testsupport/company_db.h"

::testing::AssertionResult store_integrity_sound(int16_t db) {
  auto r = std::make_unique<rec_integrity_report>();
  if (rec_check_integrity(db, r.get()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r->problems << " problem(s):\n" << r->text;
}

std::vector<int64_t> table_records(int16_t db, const char *name) {
  std::vector<int64_t> out;
  const uint16_t file = dadfil(db, name);
  for (int64_t ml = file ? mlfirst(db, static_cast<int16_t>(file)) : 0; ml && out.size() < 100000;
       ml = mlget(db, ml, 1))
    out.push_back(ml);
  return out;
}

int16_t open_company(const std::string &path) {
  const int16_t db = toropen(path.c_str());
  if (db > 0) tordad(db);
  return db;
}

store_peer::store_peer(const char *variable, const std::string &value, const std::string &log)
    : log_(log) {
  std::vector<std::string> env_text{std::string(variable) + "=" + value};
  const size_t n = std::strlen(variable);
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, variable, n) != 0 || (*e)[n] != '=') env_text.push_back(*e);
  std::vector<char *> envp;
  for (auto &e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char *argv[] = {self, nullptr};
  if (posix_spawn(&pid_, self, nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
}

bool store_peer::wait_ready() {
  for (int i = 0; i < 30000; ++i) {
    if (std::ifstream(log_ + ".ready")) {
      std::ofstream(log_ + ".go").put('1');
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

int store_peer::finish(int seconds) {
  if (pid_ <= 0) return -1;
  int st = 0;
  for (int waited = 0; waited < seconds * 100; ++waited) {
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &st, 0);
  pid_ = -1;
  return -1;
}

int16_t peer_open_company(const std::string &path, const std::string &log) {
  static ThreadPws pws;
  const int16_t db = open_company(path);
  if (db > 0) pws->db_number = static_cast<uint16_t>(db);
  std::ofstream(log + ".ready").put('1');
  for (int i = 0; i < 30000 && !std::ifstream(log + ".go"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return db;
}
