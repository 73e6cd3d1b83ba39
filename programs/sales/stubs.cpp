// Handlers not built yet: each does nothing and reports no result, so that screens naming
// them run. A file that builds one takes it out of here.
#include "sales.h"

int16_t so_PalletTag() {
  return 0;
}
int16_t so_LineCode() {
  return 0;
}
