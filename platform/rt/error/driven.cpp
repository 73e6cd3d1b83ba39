// The driver's answers: the work spaces that another thread drives, each with the answer its
// questions take while no one watches them.
#include <mutex>
#include <string>
#include <vector>

#include "error_internal.h"
#include "rt/error.h"

namespace {

struct driven {
  const PWS *pws;
  std::string answer;
};

std::mutex lock;
std::vector<driven> holds;  // innermost last

}  // namespace

bool err_driven_answer(std::string *answer) {
  const PWS *me = err_thread_pws();
  if (!me) return false;
  {
    std::lock_guard<std::mutex> g(lock);
    auto it = holds.rbegin();
    while (it != holds.rend() && it->pws != me) ++it;
    if (it == holds.rend()) return false;
    *answer = it->answer;
  }
  // Headless, what a test scripted still goes first.
  return err_backend() || msg_script_pending() == 0;
}

void err_log_driven(msg_kind kind, uint32_t flags, const char *question, const char *answer) {
  err_log(kind, flags, question, answer);
  err_log(msg_kind_driven, flags, question, answer);
}

extern "C" {

void msg_drive_begin(const PWS *pws, const char *answer) {
  if (!pws) return;
  std::lock_guard<std::mutex> g(lock);
  holds.push_back({pws, answer && *answer ? answer : "N"});
}

void msg_drive_end(const PWS *pws) {
  std::lock_guard<std::mutex> g(lock);
  for (auto it = holds.rbegin(); it != holds.rend(); ++it) {
    if (it->pws == pws) {
      holds.erase(std::next(it).base());
      return;
    }
  }
}

int32_t msg_driven(const PWS *pws) {
  std::lock_guard<std::mutex> g(lock);
  for (const driven &d : holds)
    if (d.pws == pws) return 1;
  return 0;
}

}  // extern "C"
