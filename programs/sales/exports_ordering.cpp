// The sales-order module's export table, registered with sysbase under lib_ordering when the module
// loads, so that the screens' function entries and calls by name reach the core.
#include "common/library_ids.h"
#include "rt/sysbase.h"
#include "sales.h"

namespace {

const sb_export exports[] = {
    {1, "ini", sb_as_export(so_ini)},
    {2, "next", sb_as_export(so_next)},
    {3, "previous", sb_as_export(so_previous)},
    {4, "group", sb_as_export(so_group)},
    {5, "setkey", sb_as_export(so_setkey)},
    {6, "clear", sb_as_export(so_clear)},
    {7, "view", sb_as_export(so_view)},
    {8, "delet", sb_as_export(so_delet)},
    {9, "quit", sb_as_export(so_quit)},
    {10, "file", sb_as_export(so_file)},
    {11, "order", sb_as_export(so_order)},
    {12, "date", sb_as_export(so_date)},
    {13, "name", sb_as_export(so_name)},
    {14, "inventory", sb_as_export(so_inventory)},
    {15, "account", sb_as_export(so_account)},
    {16, "terms", sb_as_export(so_terms)},
    {17, "quantity", sb_as_export(so_quantity)},
    {18, "interval", sb_as_export(so_interval)},
    {19, "savefile", sb_as_export(so_savefile)},
    {20, "purchase_invoice", sb_as_export(so_purchase_invoice)},
    {21, "did_it_change", sb_as_export(so_did_it_change)},
    {22, "launch_ship", sb_as_export(so_launch_ship)},
    {23, "so_mmd", sb_as_export(so_mmd)},
    {24, "quote", sb_as_export(so_quote)},
    {25, "update_so_no", sb_as_export(so_update_so_no)},
    {26, "version_info", sb_as_export(so_version_info)},
    {27, "PalletTag", sb_as_export(so_PalletTag)},
    {28, "so_total_price", sb_as_export(so_total_price)},
    {29, "LineCode", sb_as_export(so_LineCode)},
    {30, "so_putup", sb_as_export(so_putup)},
    {31, "so_getup", sb_as_export(so_getup)},
    {32, "get_so_total", sb_as_export(get_so_total)},
};

struct registrar {
  registrar() {
    sales_entry();
    sb_register_exports(lib_ordering, "ordering", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_ordering); }
} registered;

}  // namespace

const sb_export *so_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
