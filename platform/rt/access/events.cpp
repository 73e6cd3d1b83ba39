// Document events and the questions asked before a document is voided, un-voided or deleted.
#include <cctype>
#include <mutex>

#include "rt/access.h"
#include "rt/error.h"

namespace {

struct listener {
  acc_doc_listener fn;
  void *context;
};
constexpr int listener_max = 8;

std::mutex lock;
listener listeners[listener_max];

// Asks for one of the letters; Esc or no letter keeps the preset.
int32_t ask_letter(char *answer, const char *question, const char *letters) {
  if (!answer) return 'Q';
  char typed[2] = "";
  if (msg_input(msg_ask_no, question, 0, 0, typed, letters, 1) && typed[0]) {
    answer[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[0])));
    answer[1] = 0;
  }
  return static_cast<unsigned char>(answer[0]);
}

}  // namespace

extern "C" {

int32_t acc_listen_doc_events(acc_doc_listener fn, void *context) {
  if (!fn) return 1;
  std::lock_guard<std::mutex> g(lock);
  for (auto &l : listeners) {
    if (!l.fn) {
      l = {fn, context};
      return 0;
    }
  }
  return 1;
}

void acc_unlisten_doc_events(acc_doc_listener fn, void *context) {
  std::lock_guard<std::mutex> g(lock);
  for (auto &l : listeners) {
    if (l.fn == fn && l.context == context) l = {};
  }
}

int32_t acc_doc_event(memory_module *record, memory_module *old_record, const char *kind,
                      int32_t event) {
  if (event != acc_event_filed && event != acc_event_deleted && event != acc_event_voided &&
      event != acc_event_unvoided)
    return 1;
  listener copy[listener_max];
  {
    std::lock_guard<std::mutex> g(lock);
    for (int i = 0; i < listener_max; ++i) copy[i] = listeners[i];
  }
  for (const auto &l : copy) {
    if (l.fn) l.fn(record, old_record, kind ? kind : "", event, l.context);
  }
  return 0;
}

int32_t acc_ask_void(char *answer) {
  return ask_letter(answer, "V = Void, D = Delete, Q = Quit", "VDQ");
}

int32_t acc_ask_unvoid(char *answer) {
  return ask_letter(answer, "U = Un-void, D = Delete, Q = Quit", "UDQ");
}

int32_t acc_ask_delete(char *answer) {
  return ask_letter(answer, "D = Delete, Q = Quit", "DQ");
}

}  // extern "C"
