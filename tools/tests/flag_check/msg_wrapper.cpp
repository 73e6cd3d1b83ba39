// Planted fault for check_flags: a wrapper of msg_show handed a bare flag word.
#include <cstdint>

#include "rt/error.h"

int32_t refuse(uint32_t flags, const char *text) {
  msg_show(flags, text);
  return 0;
}

int32_t planted_wrapper() {
  return refuse(0x44, "Refused");
}
