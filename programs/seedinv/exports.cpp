// The seed invoice's export table, registered with sysbase under lib_seedinv when the module
// loads: the screens' function entries and the other seed programs' calls by name and ordinal
// reach the handlers and the units library through it.
#include <dlfcn.h>

#include "common/library_ids.h"
#include "rt/sysbase.h"
#include "seedinv.h"

namespace {

const sb_export exports[] = {
    {1, "ini", sb_as_export(seed_ini)},
    {13, "to_uom", sb_as_export(to_uom)},
    {62, "to_uomf", sb_as_export(to_uomf)},
};

void *own_instance() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&seed_library_entry), &info) && info.dli_fbase)
    return info.dli_fbase;
  return reinterpret_cast<void *>(&seed_library_entry);
}

struct registrar {
  registrar() {
    seed_library_entry(own_instance(), 1);
    sb_register_exports(lib_seedinv, "_seedinv", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_seedinv); }
} registered;

}  // namespace

const sb_export *seed_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
