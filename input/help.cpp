// Help windows. Until the help window itself is drawn, nothing is shown: help answers that
// nothing was shown and removing a window that is not up does nothing.
#include "input/help.h"

#include "rt/error.h"

extern "C" {

int32_t help() {
  return 0;
}

void unhelp() {}

void rehelp() {}

void *savehelp() {
  return nullptr;
}

void restorehelp(void *saved) {
  (void)saved;
}

int32_t mousehelp() {
  return 0;
}

void put_message(uint32_t flags, const char *text) {
  msg_show(flags, text);
}

}  // extern "C"
