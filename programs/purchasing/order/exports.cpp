// The purchase order's export table, registered with sysbase under lib_purchord when the
// module loads, so that the "PO" screen's function entries and calls by name reach the
// handlers by the ordinals 1 to 20.
#include "common/library_ids.h"
#include "purchord.h"
#include "rt/sysbase.h"

namespace {

const sb_export exports[] = {
    {1, "ini", sb_as_export(po_ini)},
    {2, "next", sb_as_export(po_next)},
    {3, "previous", sb_as_export(po_previous)},
    {4, "group", sb_as_export(po_group)},
    {5, "setkey", sb_as_export(po_setkey)},
    {6, "clear", sb_as_export(po_clear)},
    {7, "view", sb_as_export(po_view)},
    {8, "delet", sb_as_export(po_delet)},
    {9, "quit", sb_as_export(po_quit)},
    {10, "file", sb_as_export(po_file_order)},
    {11, "order", sb_as_export(po_order)},
    {12, "date", sb_as_export(po_date)},
    {13, "name", sb_as_export(po_name)},
    {14, "inventory", sb_as_export(po_inventory)},
    {15, "account", sb_as_export(po_account)},
    {16, "terms", sb_as_export(po_terms)},
    {17, "quantity", sb_as_export(po_quantity_handler)},
    {18, "savefile", sb_as_export(po_savefile)},
    {19, "did_it_change", sb_as_export(po_did_it_change)},
    {20, "po_mmd", sb_as_export(po_mmd)},
};

struct registrar {
  registrar() {
    purchord_entry();
    sb_register_exports(lib_purchord, "purchord", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_purchord); }
} registered;

}  // namespace
