// The purchase invoice's export table, registered with sysbase under lib_purchinv when the
// module loads, so that the "PI" and "RECEIVER" screens' function entries and calls by name
// reach the handlers.
#include "common/library_ids.h"
#include "purchinv.h"
#include "rt/sysbase.h"

namespace {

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
};

struct registrar {
  registrar() {
    purchinv_entry();
    sb_register_exports(lib_purchinv, "purchinv", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_purchinv); }
} registered;

}  // namespace
