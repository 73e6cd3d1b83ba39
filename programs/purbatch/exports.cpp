// The purchase-order processing module's export table, registered with sysbase under
// lib_purbatch when the module loads.
#include "common/library_ids.h"
#include "programs/common/stay_lines.h"
#include "purbatch.h"
#include "rt/sysbase.h"

namespace {

// Each entry ties a number and a name to its handler, and the name may differ from the function's:
// "file" runs pb_file. The count is taken from the array's size in both places that need it.
const sb_export exports[] = {
    {1, "ini_G_purbatch", sb_as_export(pb_ini)},
    {2, "select", sb_as_export(pb_select)},
    {3, "remov", sb_as_export(pb_remov)},
    {4, "quit", sb_as_export(pb_quit)},
    {5, "file", sb_as_export(pb_file)},
    {6, "number", sb_as_export(pb_number)},
    {7, "amount", sb_as_export(pb_amount)},
    {8, "move", sb_as_export(pb_move)},
    {9, "toggle", sb_as_export(pb_toggle)},
    {10, "leave_hilited", sb_as_export(pb_leave_hilited)},
    {11, "resort", sb_as_export(pb_resort)},
    {12, "vendor", sb_as_export(pb_vendor)},
    {13, "clear", sb_as_export(pb_clear)},
    {14, "mouse_click", sb_as_export(pb_mouse_click)},
    {15, "version_info", sb_as_export(pb_version_info)},
    {16, "stayfield", sb_as_export(ob_stayfield)},
};

// The one static object registers the table while the module's statics are set up and withdraws it
// when they are destroyed.
struct registrar {
  registrar() {
    purbatch_entry();
    sb_register_exports(lib_purbatch, "purbatch", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_purbatch); }
} registered;

}  // namespace

// A null count is accepted. The table is static, so the caller must not free it.
const sb_export *pb_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
