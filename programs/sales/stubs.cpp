// Handlers not built yet: each does nothing and reports no result, so that screens naming
// them run. A file that builds one takes it out of here.
#include "sales.h"

int16_t so_quantity() {
  // The order total waits for this after running it by name.
  if (PWS *w = trace_current_pws()) w->pws_flags14 |= pws14_handler_done;
  return 0;
}
int16_t so_PalletTag() {
  return 0;
}
int16_t so_LineCode() {
  return 0;
}
int16_t quote_quantity() {
  return 0;
}
