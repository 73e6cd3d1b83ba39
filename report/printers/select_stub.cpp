// Printer selection is not built yet: nothing is ever selected.
#include "common/printers.h"

extern "C" int32_t ptr_select(char *, uint32_t, uint32_t, uint32_t) {
  return 0;
}
