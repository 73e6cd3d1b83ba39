// The journal module's export table, registered with sysbase under lib_journal when the module
// loads, so that the journal screens' function entries and calls by name reach the handlers.
#include "common/library_ids.h"
#include "journal.h"
#include "rt/sysbase.h"

namespace {

const sb_export exports[] = {
    {1, "ini", sb_as_export(gj_ini)},
    {2, "next", sb_as_export(gj_next)},
    {3, "previous", sb_as_export(gj_previous)},
    {4, "group", sb_as_export(gj_group)},
    {5, "setkey", sb_as_export(gj_setkey)},
    {6, "clear", sb_as_export(gj_clear)},
    {7, "view", sb_as_export(gj_view)},
    {8, "delet", sb_as_export(gj_delet)},
    {9, "quit", sb_as_export(gj_quit)},
    {10, "file", sb_as_export(gj_file)},
    {11, "number", sb_as_export(gj_number)},
    {12, "gj_name", sb_as_export(gj_name)},
    {13, "account", sb_as_export(gj_account)},
    {14, "amount", sb_as_export(gj_amount)},
    {15, "inventory", sb_as_export(gj_inventory)},
    {16, "date", sb_as_export(gj_date)},
    {17, "savefile", sb_as_export(gj_savefile)},
    {18, "flag", sb_as_export(gj_flag)},
    {19, "did_it_change", sb_as_export(gj_did_it_change)},
    {20, "superedit_tj", sb_as_export(gj_superedit_tj)},
    {21, "say_void", sb_as_export(gj_say_void)},
    {22, "gj_mmd", sb_as_export(gj_mmd)},
    {23, "ImportFilename", sb_as_export(gj_import_filename)},
};

struct registrar {
  registrar() {
    journal_entry();
    sb_register_exports(lib_journal, "journal", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_journal); }
} registered;

}  // namespace
