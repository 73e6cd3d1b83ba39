// The time-ticket module's export table, registered with sysbase under lib_timecard when the
// module loads, so that the screen's function entries and calls by name reach the core.
#include "common/library_ids.h"
#include "rt/sysbase.h"
#include "timecard.h"

namespace {

const sb_export exports[] = {
    {1, "ini_G_tt", sb_as_export(tt_ini)},
    {2, "version_info", sb_as_export(tt_version_info)},
    {7, "clear", sb_as_export(tt_clear)},
    {10, "quit", sb_as_export(tt_quit)},
    {17, "time", sb_as_export(tt_times)},
    {21, "load_wage_codes", sb_as_export(tt_load_wage_codes)},
    {22, "get_wage_rate", sb_as_export(tt_get_wage_rate)},
};

struct registrar {
  registrar() {
    timecard_entry();
    sb_register_exports(lib_timecard, "timecard", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_timecard); }
} registered;

}  // namespace

const sb_export *tt_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
