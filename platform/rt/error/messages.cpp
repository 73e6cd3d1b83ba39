// Messages, questions and inputs: each goes to the window back-end when one is installed and is
// logged; headless (or with a scripted answer waiting), questions take the next scripted answer
// and fail loudly without one.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "error_internal.h"
#include "platform/win/thread.h"
#include "rt/error.h"
#include "rt/error_backend.h"

namespace {

msg_request make_request(msg_kind kind, uint32_t flags, const char *text, int32_t row,
                         int32_t column) {
  msg_request r{};
  r.kind = kind;
  r.flags = flags;
  r.text = text ? text : "";
  r.row = row;
  r.column = column;
  r.allowed = "";
  return r;
}

// The threads waiting in the window back-end, a count each (a box may ask from a box).
std::mutex box_lock;
std::multiset<uint32_t> in_box;

// The back-end's answer to the request, the calling thread marked as waiting meanwhile.
int32_t ask_backend(msg_backend_fn b, msg_request *r) {
  const uint32_t me = win_thread_id();
  {
    std::lock_guard<std::mutex> g(box_lock);
    in_box.insert(me);
  }
  const int32_t v = b(r);
  std::lock_guard<std::mutex> g(box_lock);
  in_box.erase(in_box.find(me));
  return v;
}

// A shown text with its further texts, one line each, as the box would show them.
std::string joined(const char *text, const char *more1, const char *more2) {
  std::string s = text ? text : "";
  for (const char *m : {more1, more2}) {
    if (m && *m) {
      s += static_cast<char>(text_sep_line);
      s += m;
    }
  }
  return s;
}

void show(msg_kind kind, uint32_t flags, const std::string &text, int32_t row, int32_t column) {
  err_note_message(flags, text.c_str());
  err_log(kind, flags, text.c_str(), nullptr);
  if (msg_backend_fn b = err_backend()) {
    msg_request r = make_request(kind, flags, text.c_str(), row, column);
    ask_backend(b, &r);
  }
}

// The window back-end for a question: none when a scripted answer waits (a tour in a window
// answers from its script) or none is installed.
msg_backend_fn asking_backend() {
  msg_backend_fn b = err_backend();
  return b && msg_script_pending() == 0 ? b : nullptr;
}

void unanswered(const char *question) {
  std::string what = std::string("unanswered question \"") + (question ? question : "") + "\"";
  err_fail(what.c_str());
}

std::string lower(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads a scripted yes/no/choice answer; false when it is none of them.
bool parse_choice(const std::string &answer, int32_t *value) {
  std::string a = lower(answer);
  if (a == msg_cancel || a == "n" || a == "no" || a.empty()) {
    *value = 0;
    return true;
  }
  if (a == "y" || a == "yes") {
    *value = 1;
    return true;
  }
  char *end = nullptr;
  long v = std::strtol(a.c_str(), &end, 10);
  if (end && *end == 0 && v >= INT32_MIN && v <= INT32_MAX) {
    *value = static_cast<int32_t>(v);
    return true;
  }
  return false;
}

int32_t ask(msg_kind kind, uint32_t flags, const char *question, int32_t row, int32_t column) {
  std::string answer;
  if (err_driven_answer(&answer)) {
    // The driver's answer, read as a scripted one; one that does not fit says no.
    int32_t v = 0;
    if (!parse_choice(answer, &v) || (kind == msg_kind_ask && v != 0 && v != 1)) v = 0;
    err_log_driven(kind, flags, question, answer.c_str());
    return v;
  }
  if (msg_backend_fn b = asking_backend()) {
    msg_request r = make_request(kind, flags, question, row, column);
    int32_t v = ask_backend(b, &r);
    if (v != msg_backend_declined) {
      err_log(kind, flags, r.text, v ? "yes" : "no");
      return v;
    }
  }
  int taken = err_take_script(question, &answer);
  if (taken <= 0) {
    err_log(kind, flags, question, nullptr);
    if (taken == 0) unanswered(question);
    return 0;
  }
  int32_t v = 0;
  if (!parse_choice(answer, &v) || (kind == msg_kind_ask && v != 0 && v != 1)) {
    err_log(kind, flags, question, answer.c_str());
    std::string what =
        "answer \"" + answer + "\" does not fit question \"" + (question ? question : "") + "\"";
    err_fail(what.c_str());
    return 0;
  }
  err_log(kind, flags, question, answer.c_str());
  return v;
}

bool allowed_char(const char *allowed, unsigned char c) {
  if (!allowed || !*allowed) return true;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(allowed); *p; ++p) {
    if (*p == c || std::toupper(*p) == std::toupper(c)) return true;
  }
  return false;
}

std::mutex version_lock;
std::set<std::string> versions_logged;
std::vector<std::string> version_list;  // texts, in the order first logged

}  // namespace

extern "C" {

int32_t msg_box_waiting(uint32_t thread_id) {
  std::lock_guard<std::mutex> g(box_lock);
  return in_box.count(thread_id) ? 1 : 0;
}

void msg_show(uint32_t flags, const char *text) {
  show(msg_kind_show, flags, joined(text, 0, 0), 0, 0);
}

void msg_show_at(uint32_t flags, int32_t row, int32_t column, const char *text, const char *more1,
                 const char *more2) {
  show(msg_kind_show, flags, joined(text, more1, more2), row, column);
}

int32_t msg_box_at(uint32_t flags, const char *text, int32_t row, int32_t column, const char *more1,
                   const char *more2) {
  if (flags == msg_help_box) return err_help_window();
  show(msg_kind_box, flags, joined(text, more1, more2), row, column);
  return 1;
}

void msg_status(const char *text, int32_t row, int32_t column, int32_t mode) {
  show(msg_kind_status, static_cast<uint32_t>(mode), joined(text, 0, 0), row, column);
}

int32_t msg_ask(uint32_t flags, const char *question, int32_t row, int32_t column) {
  return ask(msg_kind_ask, flags, question, row, column) ? 1 : 0;
}

int32_t msg_choose(uint32_t flags, const char *question, int32_t row, int32_t column) {
  return ask(msg_kind_choose, flags, question, row, column);
}

int32_t msg_input(uint32_t flags, const char *prompt, int32_t row, int32_t column, char *answer,
                  const char *allowed, int32_t max) {
  if (!answer || max < 0) {
    err_log(msg_kind_input, flags, prompt, nullptr);
    err_fail("msg_input without an answer buffer");
    return 0;
  }
  const bool hidden = (flags & msg_input_hidden) != 0;
  std::string driven;
  if (err_driven_answer(&driven)) {
    // Nothing is typed for a driver: the input is cancelled and the answer stays as it was.
    err_log_driven(msg_kind_input, flags, prompt, msg_cancel);
    return 0;
  }
  if (msg_backend_fn b = asking_backend()) {
    msg_request r = make_request(msg_kind_input, flags, prompt, row, column);
    r.allowed = allowed ? allowed : "";
    r.answer = answer;
    r.max = max;
    int32_t v = ask_backend(b, &r);
    if (v != msg_backend_declined) {
      err_log(msg_kind_input, flags, r.text, hidden ? nullptr : answer);
      return v ? 1 : 0;
    }
  }
  std::string typed;
  int taken = err_take_script(prompt, &typed);
  if (taken <= 0) {
    err_log(msg_kind_input, flags, prompt, nullptr);
    if (taken == 0) unanswered(prompt);
    return 0;
  }
  if (typed == msg_cancel) {
    err_log(msg_kind_input, flags, prompt, hidden ? nullptr : msg_cancel);
    return 0;
  }
  // The field takes what the window would: allowed characters, up to max of them.
  int32_t n = 0;
  for (unsigned char c : typed) {
    if (n >= max) break;
    if (c < 0x20 || c == 0xFE || c == 0xFF || !allowed_char(allowed, c)) continue;
    answer[n++] = static_cast<char>(c);
  }
  answer[n] = 0;
  err_wipe(&typed);
  err_log(msg_kind_input, flags, prompt, hidden ? nullptr : answer);
  return 1;
}

int32_t msg_answer(msg_kind kind, uint32_t flags, const char *question, char *out, int32_t max) {
  if (!out || max < 0) return 0;
  std::string driven;
  if (err_driven_answer(&driven)) {
    out[0] = 0;
    err_log_driven(kind, flags, question, msg_cancel);
    return 0;
  }
  if (msg_backend_fn b = asking_backend()) {
    msg_request r = make_request(kind, flags, question, 0, 0);
    r.answer = out;
    r.max = max;
    int32_t v = ask_backend(b, &r);
    if (v != msg_backend_declined) {
      if (!v) out[0] = 0;
      err_log(kind, flags, r.text, out);
      return v ? 1 : 0;
    }
  }
  std::string a;
  int taken = err_take_script(question, &a);
  if (taken <= 0) {
    out[0] = 0;
    err_log(kind, flags, question, nullptr);
    if (taken == 0) unanswered(question);
    return 0;
  }
  if (a == msg_cancel) {
    out[0] = 0;
    err_log(kind, flags, question, msg_cancel);
    return 0;
  }
  if (a.size() > static_cast<size_t>(max)) {
    out[0] = 0;
    err_log(kind, flags, question, a.c_str());
    std::string what = "answer \"" + a + "\" is longer than the " + std::to_string(max) +
                       " characters that \"" + (question ? question : "") + "\" takes";
    err_fail(what.c_str());
    return 0;
  }
  std::memcpy(out, a.data(), a.size());
  out[a.size()] = 0;
  err_log(kind, flags, question, out);
  return 1;
}

int32_t msg_exception(uint32_t code, const void *exception_pointers) {
  char text[96];
  std::snprintf(text, sizeof text, "Program exception 0x%08X at %p.", code, exception_pointers);
  show(msg_kind_exception, 0, text, 0, 0);
  return 1;
}

void msg_version(const char *version, const char *program) {
  std::string name = program ? program : "";
  std::string key = name;
  for (auto &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::lock_guard<std::mutex> g(version_lock);
  if (!versions_logged.insert(key).second) return;
  version_list.push_back(name + " " + (version ? version : ""));
}

int32_t msg_version_count() {
  std::lock_guard<std::mutex> g(version_lock);
  return static_cast<int32_t>(version_list.size());
}

const char *msg_version_text(int32_t i) {
  std::lock_guard<std::mutex> g(version_lock);
  // Entries are never removed, so the text stays where it is once logged.
  return i >= 0 && i < static_cast<int32_t>(version_list.size()) ? version_list[i].c_str() : "";
}

}  // extern "C"
