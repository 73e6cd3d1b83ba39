// The job module's export table, registered with sysbase under lib_job when the module loads,
// so that the job screen's function entries and calls by name reach the handlers.
#include "common/library_ids.h"
#include "job.h"
#include "rt/sysbase.h"

namespace {

// Each row ties a number and a name to a handler. The names are what callers ask for and need not
// equal the function's name: ShrinkLabor, ShrinkInventory and ShrinkPI all lead to job_shrink.
const sb_export exports[] = {
    {1, "ini", sb_as_export(job_ini)},
    {2, "next", sb_as_export(job_next)},
    {3, "previous", sb_as_export(job_previous)},
    {4, "group", sb_as_export(job_group)},
    {5, "setkey", sb_as_export(job_setkey)},
    {6, "clear", sb_as_export(job_clear)},
    {7, "view", sb_as_export(job_view)},
    {8, "delet", sb_as_export(job_delet)},
    {9, "quit", sb_as_export(job_quit)},
    {10, "file", sb_as_export(job_file)},
    {11, "names", sb_as_export(job_names)},
    {12, "number", sb_as_export(job_number)},
    {13, "amount", sb_as_export(job_amount)},
    {14, "account", sb_as_export(job_account)},
    {15, "savefile", sb_as_export(job_savefile)},
    {16, "did_it_change", sb_as_export(job_did_it_change)},
    {17, "version_info", sb_as_export(job_version_info)},
    {18, "ExpandComments", sb_as_export(job_expand_comments)},
    {19, "ShrinkComments", sb_as_export(job_shrink_comments)},
    {20, "pg_updn", sb_as_export(job_pg_updn)},
    {21, "inventory", sb_as_export(job_inventory)},
    {22, "ExpandLabor", sb_as_export(job_expand_labor)},
    {23, "ShrinkLabor", sb_as_export(job_shrink)},
    {24, "ExpandInventory", sb_as_export(job_expand_inventory)},
    {25, "ShrinkInventory", sb_as_export(job_shrink)},
    {26, "ExpandPI", sb_as_export(job_expand_pi)},
    {27, "ShrinkPI", sb_as_export(job_shrink)},
    {28, "LoadBillPage", sb_as_export(job_load_bill_page)},
    {29, "ToggleBill", sb_as_export(job_toggle_bill)},
    {30, "MakeSI", sb_as_export(job_make_si)},
    {31, "graphic", sb_as_export(job_graphic)},
    {32, "redisplayjob", sb_as_export(job_redisplay)},
    {33, "status", sb_as_export(job_status)},
    {34, "SchedulePopup", sb_as_export(job_schedule_popup)},
    {35, "LoadScheduleEmp", sb_as_export(job_load_schedule_emp)},
    {36, "SaveScheduleEmp", sb_as_export(job_save_schedule_emp)},
    {37, "LoadScheduleEq", sb_as_export(job_load_schedule_eq)},
    {38, "SaveScheduleEq", sb_as_export(job_save_schedule_eq)},
    {39, "LoadScheduleDesc", sb_as_export(job_load_schedule_desc)},
    {40, "SaveScheduleDesc", sb_as_export(job_save_schedule_desc)},
    {41, "GetJobPac", sb_as_export(job_get_job_pac)},
    {42, "DoubleClick", sb_as_export(job_double_click)},
};

// Its one static object ties the registration to the module's lifetime. It is defined below the
// table, so within this source the table is initialized before the constructor hands it over.
struct registrar {
  registrar() {
    // Runs before the registration, so its work is done by the time a handler can be reached
    // through the table.
    job_entry();
    // The count comes from the array's size, so an added row is registered without another change.
    sb_register_exports(lib_job, "job", exports, sizeof exports / sizeof exports[0]);
  }
  // Takes the table back at unload, when the handler addresses in it stop being valid.
  ~registrar() { sb_unregister_exports(lib_job); }
} registered;

}  // namespace

// Hands out the static table itself, which the caller must not free. A null count is accepted when
// the size is not wanted.
const sb_export *job_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
