// The conversion-failure flag and the seed-count message switch, one pair per thread: a screen
// thread and its work space's filing thread each learn only of their own conversions.
#include "seedinv.h"

namespace {

thread_local uint16_t failed = 0;
thread_local uint16_t quiet = 0;

}  // namespace

uint16_t seed_conv_take_error() {
  const uint16_t was = failed;
  failed = 0;
  return was;
}

uint16_t seed_conv_set_quiet(uint16_t q) {
  const uint16_t was = quiet;
  quiet = q ? 1 : 0;
  return was;
}

// The core's side (convert.cpp).
void seed_conv_clear_error() {
  failed = 0;
}
void seed_conv_mark_error() {
  failed = 1;
}
bool seed_conv_quiet() {
  return quiet != 0;
}
