// Questions, choices, typed answers and messages in the real window: the message library's
// window back-end. The box is drawn on the asking screen's window in the screen's fonts, and the
// screen's thread waits in the back-end taking the keys the host hands to its key queue, while
// the host's loop goes on presenting the window. The area under the box is put back after.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gfx/dc.h"
#include "rt/error.h"
#include "rt/error_backend.h"

struct PWS;

// What the box has been typed so far, and how a key changes it (no window needed).
struct host_dialog {
  msg_kind kind = msg_kind_show;
  bool hidden = false;         // input shown as '*'
  std::string allowed;         // input: characters taken ("" = any; letters case-blind)
  int32_t max = 0;             // input: characters the answer may hold
  std::string letters;         // choose: the choice letters the question offers ("V = Void")
  std::string typed;           // input: the answer as typed
  bool enter_says_no = false;  // ask, choose: the box's default answer is No (style msg_default_no)
  bool done = false;
  int32_t result = 0;  // as the back-end returns it
};

// A dialog for the request: its kind, and for inputs the answer already in the field.
host_dialog host_dialog_for(const msg_request &request);
// Takes one key; true once the box is answered (result set).
bool host_dialog_key(host_dialog *d, uint16_t code);
// The line under the question telling which keys answer it.
std::string host_dialog_hint(const host_dialog &d);
// The input field as shown: the typed text, '*' for each character when hidden.
std::string host_dialog_field(const host_dialog &d);

extern "C" {

// The back-end (installed with msg_set_backend by the host when it runs with a window). A
// request from a thread whose work space has no window is declined.
int32_t host_dialog_backend(msg_request *request);
// Nonzero: messages are boxed too, each waiting for Enter (a person at the window); 0 (the
// default, and a tour's): only questions are, messages are logged as headless.
void host_dialog_show_messages(int32_t on);
// Whether a box is up on the screen's window now, and where (window pixels).
int32_t host_dialog_box_on(PWS *pws, gfx_rect *place);

}  // extern "C"
