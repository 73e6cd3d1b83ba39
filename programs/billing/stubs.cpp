// Handlers and steps not built yet: each does nothing and reports no result, so that screens
// naming them run. A file that builds one takes it out of here.
#include "billing.h"

extern "C" {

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
