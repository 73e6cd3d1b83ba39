// The order-processing module's export table, registered with sysbase under lib_ordbatch when
// the module loads, so that the screen's function entries and calls by name reach the core.
#include "common/global_block.h"
#include "common/library_ids.h"
#include "ordbatch.h"
#include "programs/common/instance.h"
#include "rt/sysbase.h"

namespace {

// The array's size gives the count both to the registration and to ob_export_table, so a new row
// needs no other change here. A name need not match its handler: "ini_G_ordbatch" reaches ob_ini.
const sb_export exports[] = {
    {1, "ini_G_ordbatch", sb_as_export(ob_ini)},
    {2, "select", sb_as_export(ob_select)},
    {3, "remov", sb_as_export(ob_remov)},
    {4, "quit", sb_as_export(ob_quit)},
    {5, "file", sb_as_export(ob_file)},
    {6, "number", sb_as_export(ob_number)},
    {7, "amount", sb_as_export(ob_amount)},
    {8, "move", sb_as_export(ob_move)},
    {9, "toggle", sb_as_export(ob_toggle)},
    {10, "leave_hilited", sb_as_export(ob_leave_hilited)},
    {11, "resort", sb_as_export(ob_resort)},
    {12, "customer", sb_as_export(ob_customer)},
    {13, "item", sb_as_export(ob_item)},
    {14, "clear", sb_as_export(ob_clear)},
    {15, "mouse_click", sb_as_export(ob_mouse_click)},
    {16, "version_info", sb_as_export(ob_version_info)},
    {17, "stayfield", sb_as_export(ob_stayfield)},
};

struct registrar {
  // Runs during static initialization, through the one registrar object below.
  registrar() {
    ordbatch_entry();
    // The entry function's address serves as the stored instance value; a function pointer needs
    // the explicit cast to become a const void pointer.
    prog_store_instance(gb_instance_ordbatch, reinterpret_cast<const void *>(&ordbatch_entry));
    sb_register_exports(lib_ordbatch, "ordbatch", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_ordbatch); }
} registered;

}  // namespace

// The table has static storage, so the caller must not free it. A null count is allowed and
// skipped.
const sb_export *ob_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
