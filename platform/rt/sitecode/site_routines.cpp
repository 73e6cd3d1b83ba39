// The table of site routines, registered under the library id of `sitecode` when the library
// loads, and the message for a routine it does not hold.
#include <string>

#include "common/library_ids.h"
#include "rt/error.h"
#include "rt/sitecode.h"
#include "rt/sysbase.h"

namespace {

int32_t bldpo_ashcombe(const char *) {
  return 0;
}
int32_t display_ashcombe(const char *) {
  return 0;
}

const sb_export routines[] = {
    {1, "bldpo_ashcombe", bldpo_ashcombe},
    {2, "display_ashcombe", display_ashcombe},
};

void missing(const char *name) {
  msg_show(msg_notice,
           (std::string("Site routine \"") + (name ? name : "") + "\" is not available.").c_str());
}

struct registrar {
  registrar() { site_register(); }
  ~registrar() {
    sb_set_missing_export(lib_sitecode, nullptr);
    sb_unregister_exports(lib_sitecode);
  }
} registered;

}  // namespace

extern "C" {

int32_t site_register() {
  const int r =
      sb_register_exports(lib_sitecode, "sitecode", routines, sizeof routines / sizeof routines[0]);
  if (r == sb_ok) sb_set_missing_export(lib_sitecode, missing);
  return r;
}

}  // extern "C"
