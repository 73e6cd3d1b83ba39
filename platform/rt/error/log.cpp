// The headless side of messages: the log that tests read, the queue of scripted answers, the
// failure hook for questions nobody answered, and the seam where a window back-end plugs in.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "error_internal.h"
#include "rt/error.h"

namespace {

// Keeps two queues behind one mutex: a log that messages are appended to and scripted answers that
// questions consume from the front. The question code in messages.cpp calls err_take_script, logs
// the outcome with err_log, and turns a 0 result into err_fail. The mutex is not recursive, so
// err_fail and err_take_script leave their locked blocks before anything that locks again or runs
// the hook.
struct log_entry {
  msg_kind kind;
  uint32_t flags;
  std::string text;
  std::string answer;
};

struct scripted {
  std::string expect;  // part the question must hold; empty = any question
  std::string answer;
};

// A long-running process must not grow without bound: the oldest entries go first.
constexpr size_t log_limit = 20000;

std::mutex lock;
std::deque<log_entry> entries;
std::deque<scripted> script;
msg_failure_fn failure_hook = nullptr;
void *failure_context = nullptr;
msg_backend_fn backend = nullptr;

// Wipes an answer that may be a password before its memory goes back.
void wipe(std::string &s) {
  // Volatile keeps these stores from being dropped as dead writes just before the string is
  // cleared.
  volatile char *p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// The caller must already hold lock. With 20000 entries present, the append first drops entry 0,
// so what was at index 1 is then read at index 0.
void append_locked(msg_kind kind, uint32_t flags, const char *text, const char *answer) {
  if (entries.size() >= log_limit) entries.pop_front();
  entries.push_back({kind, flags, text ? text : "", answer ? answer : ""});
}

}  // namespace

void err_log(msg_kind kind, uint32_t flags, const char *text, const char *answer) {
  std::lock_guard<std::mutex> g(lock);
  append_locked(kind, flags, text, answer);
}

// Hands out a copy of the pointer, so the back-end runs without the lock and may itself log or
// read the script.
msg_backend_fn err_backend() {
  std::lock_guard<std::mutex> g(lock);
  return backend;
}

void err_fail(const char *what) {
  msg_failure_fn hook;
  void *context;
  {
    std::lock_guard<std::mutex> g(lock);
    append_locked(msg_kind_unanswered, 0, what, nullptr);
    hook = failure_hook;
    context = failure_context;
  }
  // A hook that returns lets the caller carry on with its fallback result; without a hook the
  // process ends here.
  if (hook) {
    hook(what, context);
    return;
  }
  std::fprintf(stderr, "error: %s\n", what);
  std::abort();
}

// The front entry is used up even when it does not fit: with "2. Pears" expected and a question
// holding only "1. Apples", the entry is removed, the failure is raised and -1 comes back, so
// callers must not report it again.
int err_take_script(const char *question, std::string *answer) {
  std::string mismatch;
  {
    std::lock_guard<std::mutex> g(lock);
    if (script.empty()) {
      answer->clear();
      return 0;
    }
    scripted s = std::move(script.front());
    script.pop_front();
    const char *q = question ? question : "";
    if (s.expect.empty() || std::strstr(q, s.expect.c_str())) {
      *answer = std::move(s.answer);
      return 1;
    }
    mismatch = "the scripted answer was meant for a question holding \"" + s.expect + "\"";
    wipe(s.answer);
  }
  std::string what = std::string("question \"") + (question ? question : "") + "\": " + mismatch;
  err_fail(what.c_str());
  return -1;
}

void err_wipe(std::string *s) {
  wipe(*s);
}

extern "C" {

void msg_set_backend(msg_backend_fn fn) {
  std::lock_guard<std::mutex> g(lock);
  backend = fn;
}

int32_t msg_log_count() {
  std::lock_guard<std::mutex> g(lock);
  return static_cast<int32_t>(entries.size());
}

msg_kind msg_log_kind(int32_t i) {
  std::lock_guard<std::mutex> g(lock);
  if (i < 0 || static_cast<size_t>(i) >= entries.size()) return static_cast<msg_kind>(0);
  return entries[i].kind;
}

uint32_t msg_log_flags(int32_t i) {
  std::lock_guard<std::mutex> g(lock);
  if (i < 0 || static_cast<size_t>(i) >= entries.size()) return 0;
  return entries[i].flags;
}

// The pointer leads into the entry itself, so it holds only until that entry is dropped by the
// limit or by msg_log_clear.
const char *msg_log_text(int32_t i) {
  std::lock_guard<std::mutex> g(lock);
  if (i < 0 || static_cast<size_t>(i) >= entries.size()) return "";
  return entries[i].text.c_str();
}

const char *msg_log_answer(int32_t i) {
  std::lock_guard<std::mutex> g(lock);
  if (i < 0 || static_cast<size_t>(i) >= entries.size()) return "";
  return entries[i].answer.c_str();
}

int32_t msg_log_find(const char *part) {
  std::lock_guard<std::mutex> g(lock);
  if (!part) return -1;
  // Searches newest first, so of several matches the latest index is returned; the test before the
  // decrement ends the unsigned count at 0.
  for (size_t i = entries.size(); i-- > 0;) {
    if (entries[i].text.find(part) != std::string::npos) return static_cast<int32_t>(i);
  }
  return -1;
}

void msg_log_clear() {
  std::lock_guard<std::mutex> g(lock);
  entries.clear();
}

void msg_script_answer(const char *answer) {
  // The null part becomes an empty expectation, which fits whichever question comes next.
  msg_script_expect(nullptr, answer);
}

void msg_script_expect(const char *question_part, const char *answer) {
  std::lock_guard<std::mutex> g(lock);
  script.push_back({question_part ? question_part : "", answer ? answer : ""});
}

int32_t msg_script_pending() {
  std::lock_guard<std::mutex> g(lock);
  return static_cast<int32_t>(script.size());
}

void msg_script_clear() {
  std::lock_guard<std::mutex> g(lock);
  // Clearing the queue alone would free the answers without overwriting them.
  for (auto &s : script) wipe(s.answer);
  script.clear();
}

void msg_script_fault(const char *what) {
  err_fail(what ? what : "script fault");
}

void msg_set_failure_hook(msg_failure_fn hook, void *context) {
  // Both values change under one lock, so err_fail cannot pair a new hook with the old context.
  std::lock_guard<std::mutex> g(lock);
  failure_hook = hook;
  failure_context = context;
}

}  // extern "C"
