// The purchase invoice's export table, registered with sysbase under lib_purchinv when the
// module loads, so that the "PI" and "RECEIVER" screens' function entries and calls by name
// reach the handlers.
#include "common/library_ids.h"
#include "purchinv.h"
#include "rt/sysbase.h"

namespace {

// A row ties a number and a name to one handler, and the two often differ from the function's own
// name, as "file" does for pi_file_invoice. Screens reach the handlers through these values, so
// altering one cuts off whatever uses it. Numbers 1 to 35 are each taken once, but the rows are
// not in numeric order; look through the whole table before adding one.
const sb_export exports[] = {
    {1, "ini", sb_as_export(pi_ini)},
    {5, "setkey", sb_as_export(pi_setkey)},
    {6, "clear", sb_as_export(pi_clear)},
    {7, "view", sb_as_export(pi_view)},
    {9, "quit", sb_as_export(pi_quit)},
    {10, "file", sb_as_export(pi_file_invoice)},
    {11, "savefile", sb_as_export(pi_savefile)},
    {12, "version_info", sb_as_export(pi_version_info)},
    {13, "allocate_freight", sb_as_export(pi_allocate_freight)},
    {14, "invoice", sb_as_export(pi_invoice)},
    {15, "vendorinvoice", sb_as_export(pi_vendorinvoice)},
    {16, "date", sb_as_export(pi_date_handler)},
    {17, "name", sb_as_export(pi_name)},
    {18, "terms", sb_as_export(pi_terms)},
    {19, "account", sb_as_export(pi_account)},
    {20, "inventory", sb_as_export(pi_inventory)},
    {21, "quantity", sb_as_export(pi_quantity_handler)},
    {22, "flag", sb_as_export(pi_flag)},
    {23, "checksum", sb_as_export(pi_checksum)},
    {24, "did_it_change", sb_as_export(pi_did_it_change)},
    {25, "pi_serial", sb_as_export(pi_serial)},
    {26, "serial_ini", sb_as_export(pi_serial_ini)},
    {27, "se_lt_lc", sb_as_export(pi_se_lt_lc)},
    {28, "serial_bar_code", sb_as_export(pi_serial_bar_code)},
    {29, "pi_serial_file", sb_as_export(pi_serial_file)},
    {30, "pi_serial_quit", sb_as_export(pi_serial_quit)},
    {2, "next", sb_as_export(pi_next)},
    {3, "previous", sb_as_export(pi_previous)},
    {4, "group", sb_as_export(pi_group)},
    {8, "delet", sb_as_export(pi_delet)},
    {31, "order", sb_as_export(pi_order)},
    {32, "say_void", sb_as_export(pi_say_void)},
    {33, "superedit_tj", sb_as_export(pi_superedit_tj)},
    {34, "pi_mmd", sb_as_export(pi_mmd)},
    {35, "update_pi_no", sb_as_export(update_pi_no)},
};

// The single object below runs the constructor at load and the destructor at unload. It has to
// stay beneath the table, since objects in one source are initialized in order of definition.
struct registrar {
  registrar() {
    // Runs before the handlers are registered and can be called.
    purchinv_entry();
    sb_register_exports(lib_purchinv, "purchinv", exports, sizeof exports / sizeof exports[0]);
  }
  // Withdraws the entries, so sysbase keeps no pointers into an unloaded module.
  ~registrar() { sb_unregister_exports(lib_purchinv); }
} registered;

}  // namespace
