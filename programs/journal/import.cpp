// Import files of the journal screen's file-name prompt: the sites that have a layout of their
// own bring entries in from them; at every other site the handler does nothing.
#include "journal.h"

int32_t gj_import_filename() {
  return 0;
}
