// The paycheck module's export table, registered with sysbase under lib_payroll when the module
// loads, so that the screen's function entries and calls by name reach the core.
#include "common/library_ids.h"
#include "payroll.h"
#include "rt/sysbase.h"

namespace {

// The numbers are written out and have gaps at 3, 4 and 9, so an entry's number is not its place
// in the array. A new handler needs a number and a name not yet used here.
const sb_export exports[] = {
    {1, "ini_G_pj", sb_as_export(pj_ini)},
    {2, "version_info", sb_as_export(pj_version_info)},
    {5, "setkey", sb_as_export(pj_setkey)},
    {6, "savefile", sb_as_export(pj_savefile)},
    {7, "clear", sb_as_export(pj_clear)},
    {8, "view", sb_as_export(pj_view)},
    {10, "quit", sb_as_export(pj_quit)},
    {11, "name", sb_as_export(pj_name)},
    {12, "number", sb_as_export(pj_number)},
    {13, "set_checkno", sb_as_export(pj_set_checkno)},
    {14, "wages", sb_as_export(pj_wages)},
    {15, "disbursements", sb_as_export(pj_disbursements)},
    {16, "flag", sb_as_export(pj_flag)},
    {17, "did_it_change", sb_as_export(pj_did_it_change)},
    {18, "account", sb_as_export(pj_account)},
    {19, "pick_wage_code", sb_as_export(pj_pick_wage_code)},
    {20, "date", sb_as_export(pj_date)},
    {21, "superedit_tj", sb_as_export(pj_superedit_tj)},
    {22, "say_void", sb_as_export(pj_say_void)},
    {23, "pj_mmd", sb_as_export(pj_mmd)},
    {24, "calc_taxes", sb_as_export(pj_calc_taxes_handler)},
    {25, "match_fica", sb_as_export(pj_match_fica)},
    {26, "deductions", sb_as_export(pj_deductions_handler)},
    {27, "pretax_ded_flag", sb_as_export(pj_pretax_ded_flag)},
    {28, "get_ttf_values", sb_as_export(pj_get_ttf_values)},
    {29, "put_ttf_result", sb_as_export(pj_put_ttf_result)},
};

// The constructor of the static object below does the registration at load time, and its
// destructor takes it back. The object must stay below the table: within one source file, objects
// are initialised in the order they are defined.
struct registrar {
  registrar() {
    payroll_entry();
    sb_register_exports(lib_payroll, "payroll", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_payroll); }
} registered;

}  // namespace

// Hands out the module's own static table, which the caller must not free. The count may be null
// when it is not wanted.
const sb_export *pj_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
