// The running screen's status text, through the message library's status box.
#include "rt/error.h"
#include "rt/runtime.h"

extern "C" {

void rt_status(const char *text) {
  msg_status(text ? text : "", 0, 0, 0);
}

}  // extern "C"
