// The quotation module's export table, registered with sysbase under lib_quote when the module
// loads, so that the screens' function entries and calls by name reach the core.
#include "common/library_ids.h"
#include "rt/sysbase.h"
#include "sales.h"

namespace {

const sb_export exports[] = {
    {1, "ini", sb_as_export(quote_ini)},
    {2, "next", sb_as_export(quote_next)},
    {3, "previous", sb_as_export(quote_previous)},
    {4, "group", sb_as_export(quote_group)},
    {5, "setkey", sb_as_export(quote_setkey)},
    {6, "clear", sb_as_export(quote_clear)},
    {7, "view", sb_as_export(quote_view)},
    {8, "delet", sb_as_export(quote_delet)},
    {9, "quit", sb_as_export(quote_quit)},
    {10, "file", sb_as_export(quote_file)},
    {11, "order", sb_as_export(quote_order)},
    {12, "date", sb_as_export(quote_date)},
    {13, "name", sb_as_export(quote_name)},
    {14, "inventory", sb_as_export(quote_inventory)},
    {15, "quantity", sb_as_export(quote_quantity)},
    {16, "savefile", sb_as_export(quote_savefile)},
    {17, "purchase_invoice", sb_as_export(quote_purchase_invoice)},
    {18, "did_it_change", sb_as_export(quote_did_it_change)},
    {19, "launch_ship", sb_as_export(quote_launch_ship)},
    {20, "quote_mmd", sb_as_export(quote_mmd)},
    {21, "version_info", sb_as_export(quote_version_info)},
};

struct registrar {
  registrar() {
    sales_entry();
    sb_register_exports(lib_quote, "quote", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_quote); }
} registered;

}  // namespace
