// The statement engine's export table, registered with sysbase under lib_finstmt when the
// module loads: report programs call fin_1 and the other exports through it by name.
#include <dlfcn.h>

#include "common/library_ids.h"
#include "common/rt/sysbase.h"
#include "finstmt.h"

namespace {

const sb_export exports[] = {
    {1, "fin_1", sb_as_export(fin_1)},         {2, "version_info", sb_as_export(fin_version_info)},
    {3, "sel_match", sb_as_export(sel_match)}, {4, "line_flag", sb_as_export(line_flag)},
    {5, "get_famt", sb_as_export(get_famt)},   {6, "get_header_gl", sb_as_export(get_header_gl)},
    {7, "get_units", sb_as_export(get_units)},
};

void *own_instance() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&fin_library_entry), &info) && info.dli_fbase)
    return info.dli_fbase;
  return reinterpret_cast<void *>(&fin_library_entry);
}

struct registrar {
  registrar() {
    fin_library_entry(own_instance(), 1);
    sb_register_exports(lib_finstmt, "finstmt", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_finstmt); }
} registered;

}  // namespace

const sb_export *fin_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
