// Box lines: the handlers only the box build has. Not built yet: each does nothing and reports
// no result, so that screens naming them run.
#include "boxinv.h"

extern "C" {

int16_t box_list() {
  return 0;
}
int16_t stay_in_cols() {
  return 0;
}

}  // extern "C"
