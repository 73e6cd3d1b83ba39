// The Task box. Until the box is drawn and typed into, it opens nothing and answers as a cancel.
#include "screen/task_box.h"

extern "C" {

uint16_t jmpscreen(uint16_t y, uint16_t x, uint16_t width, uint16_t event) {
  (void)y;
  (void)x;
  (void)width;
  (void)event;
  return 1;
}

int16_t do_task() {
  return 0;
}

void run_restart_functions(PWS *pws) {
  (void)pws;
}

}  // extern "C"
