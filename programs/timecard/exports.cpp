// The time-ticket module's export table, registered with sysbase under lib_timecard when the
// module loads, so that the screen's function entries and calls by name reach the core.
#include "common/library_ids.h"
#include "rt/sysbase.h"
#include "timecard.h"

namespace {

// Pairs a number and a calling name with each handler, and ties the registration of these pairs to
// the lifetime of one static object, so the names can be called from load to unload.
const sb_export exports[] = {
    {1, "ini_G_tt", sb_as_export(tt_ini)},
    {2, "version_info", sb_as_export(tt_version_info)},
    {3, "next", sb_as_export(tt_next)},
    {4, "previous", sb_as_export(tt_previous)},
    {5, "group", sb_as_export(tt_group)},
    {6, "setkey", sb_as_export(tt_setkey)},
    {7, "clear", sb_as_export(tt_clear)},
    {8, "view", sb_as_export(tt_view)},
    {9, "delet", sb_as_export(tt_delet)},
    {10, "quit", sb_as_export(tt_quit)},
    {11, "file", sb_as_export(tt_file)},
    {12, "did_it_change", sb_as_export(tt_did_it_change)},
    {13, "tt_mmd", sb_as_export(tt_mmd)},
    {14, "names", sb_as_export(tt_names)},
    {15, "account", sb_as_export(tt_account)},
    {16, "date", sb_as_export(tt_dates)},
    {17, "time", sb_as_export(tt_times)},
    {18, "category", sb_as_export(tt_category)},
    {19, "cd", sb_as_export(tt_cd)},
    {20, "rate", sb_as_export(tt_rate)},
    {21, "load_wage_codes", sb_as_export(tt_load_wage_codes)},
    {22, "get_wage_rate", sb_as_export(tt_get_wage_rate)},
};

// Statics in one source file are initialised from top to bottom, so the table must stay above this
// object to be filled when the constructor passes it on. timecard_entry runs first, so the global
// block has been asked for before a handler can be reached by name.
struct registrar {
  registrar() {
    timecard_entry();
    sb_register_exports(lib_timecard, "timecard", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_timecard); }
} registered;

}  // namespace

const sb_export *tt_export_table(uint32_t *count) {
  // A caller that wants only the table may pass null.
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
