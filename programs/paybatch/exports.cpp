// The batch paycheck module's export table, registered with sysbase under lib_paybatch when the
// module loads, so that the screen's function entries and calls by name reach the core.
#include "common/library_ids.h"
#include "paybatch.h"
#include "rt/sysbase.h"

namespace {

// Each row gives an entry number, the name callers pass and the function reached. The names are
// part of the interface: opened.cpp calls "amount", "otherded", "paybatch_putline",
// "paybatch_edit" and "paybatch_hilit" as text, so renaming one here breaks those calls without a
// compile error.
const sb_export exports[] = {
    {1, "paybatch_ini", sb_as_export(paybatch_ini)},
    {2, "version_info", sb_as_export(pb_version_info)},
    {3, "select", sb_as_export(pb_select)},
    {4, "checknumber", sb_as_export(pb_checknumber)},
    {5, "enddate", sb_as_export(pb_enddate)},
    {6, "include_dirdep", sb_as_export(pb_include_dirdep)},
    {7, "final_paycheck", sb_as_export(pb_final_paycheck)},
    {8, "paybatch_edit", sb_as_export(pb_edit)},
    {9, "paybatch_toggle", sb_as_export(pb_toggle)},
    {10, "move", sb_as_export(pb_move)},
    {11, "paybatch_shift_line", sb_as_export(pb_shift_line)},
    {12, "paybatch_fill_lines", sb_as_export(pb_fill_lines)},
    {13, "paybatch_putline", sb_as_export(pb_putline)},
    {14, "paybatch_hilit", sb_as_export(pb_hilit)},
    {15, "paybatch_lolit", sb_as_export(pb_lolit)},
    {16, "leave_hilited", sb_as_export(pb_leave_hilited)},
    {17, "mouse_click", sb_as_export(pb_mouse_click)},
    {18, "stayfield", sb_as_export(pb_stayfield)},
    {19, "addemp", sb_as_export(pb_addemp)},
    {20, "removeemp", sb_as_export(pb_removeemp)},
    {21, "swap", sb_as_export(pb_swap)},
    {22, "units", sb_as_export(pb_units)},
    {23, "amount", sb_as_export(pb_amount)},
    {24, "account", sb_as_export(pb_account)},
    {25, "otherded", sb_as_export(pb_otherded)},
    {26, "employee", sb_as_export(pb_employee)},
    {27, "state", sb_as_export(pb_state)},
    {28, "get_ttf_values_hs", sb_as_export(get_ttf_values_hs)},
    {29, "put_ttf_result_hs", sb_as_export(put_ttf_result_hs)},
    {30, "file", sb_as_export(pb_file)},
    {31, "paybatch_quit", sb_as_export(paybatch_quit)},
    {32, "memo", sb_as_export(pb_memo)},
};

// The one object of this type lives at namespace scope, so its constructor runs during the
// module's static initialisation and its destructor at unload.
struct registrar {
  registrar() {
    // Runs before the table is registered, so the entry work is done by the time a call by name
    // can arrive.
    paybatch_entry();
    // The count comes from the array's size, so a new row needs no second change.
    sb_register_exports(lib_paybatch, "paybatch", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_paybatch); }
} registered;

}  // namespace

// The caller may pass null when it does not want the count. The table is static: it must not be
// freed.
const sb_export *pb_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
