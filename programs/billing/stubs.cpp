// Handlers and steps not built yet: each does nothing and reports no result, so that screens
// naming them run. A file that builds one takes it out of here.
#include "billing.h"
#include "filing.h"

extern "C" {

int16_t next() {
  return 0;
}
int16_t previous() {
  return 0;
}
int16_t group() {
  return 0;
}
int16_t setkey() {
  return 0;
}
int16_t view() {
  return 0;
}
int16_t si_mmd() {
  return 0;
}
int16_t delet() {
  return 0;
}
int16_t say_void() {
  return 0;
}
int16_t order() {
  return 0;
}
int16_t PalletTag() {
  return 0;
}
int16_t LineCode() {
  return 0;
}
int16_t by() {
  return 0;
}
int16_t operation() {
  return 0;
}
int16_t clippership() {
  return 0;
}
int16_t OpenDrawer() {
  return 0;
}
int16_t credit_sale() {
  return 0;
}
int16_t credit_return() {
  return 0;
}
int16_t credit_void() {
  return 0;
}
int16_t credit_adjust() {
  return 0;
}
int16_t credit_authorize() {
  return 0;
}
int16_t debit_sale() {
  return 0;
}
int16_t cc_setup() {
  return 0;
}

}  // extern "C"

void si_pole_message(int16_t) {}
void si_pole_show(PWS *, int16_t) {}
void si_pos_totals(PWS *) {}
