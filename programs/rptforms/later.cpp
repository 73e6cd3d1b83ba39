// The steps of the designer that the layout painter and the resolution of data lines fill in:
// until then they leave the form as it is.
#include <string>

#include "rptforms.h"

void rg_resolve_all(PWS *) {}

namespace {
int32_t misses = 0;
}

// Until the relation paths exist every text that names a file is one no selection file reaches.
void rg_clear_selection() {
  rg().select_file[0] = 0;
}
void rg_reset_tries() {
  misses = 0;
}
void rg_relation_paths(int16_t, std::string *text) {
  if (text && text->find('$') != std::string::npos && !rg().select_file[0]) ++misses;
}
int32_t rg_current_misses() {
  return misses;
}
void rg_check_relations(const std::string &, int16_t) {}
