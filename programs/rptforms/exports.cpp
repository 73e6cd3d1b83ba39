// The report designer's export table, registered with sysbase under lib_rptforms when the module
// loads, so that the designer screen's function entries and calls by name reach the handlers.
#include "common/library_ids.h"
#include "rptforms.h"
#include "rt/sysbase.h"

namespace {

// Each row holds a function number, the name it is called by and its handler. The numbers run from
// 1 to 35 without a gap. A name need not match its handler: row 31 is called "green_dot" but runs
// rg_db_dot.
const sb_export exports[] = {
    {1, "ini_G_rptforms", sb_as_export(rg_ini)},
    {2, "version_info", sb_as_export(rg_version_info)},
    {3, "setkey", sb_as_export(rg_setkey)},
    {4, "clear", sb_as_export(rg_clear)},
    {5, "next", sb_as_export(rg_next)},
    {6, "previous", sb_as_export(rg_previous)},
    {7, "group", sb_as_export(rg_group)},
    {8, "delet", sb_as_export(rg_delet)},
    {9, "file", sb_as_export(rg_file)},
    {10, "quit", sb_as_export(rg_quit)},
    {11, "did_it_change", sb_as_export(rg_did_it_change)},
    {12, "working_dir", sb_as_export(rg_working_dir)},
    {13, "change_margins", sb_as_export(rg_change_margins)},
    {14, "plus_minus", sb_as_export(rg_plus_minus)},
    {15, "get_subtot", sb_as_export(rg_get_subtot)},
    {16, "test_compil", sb_as_export(rg_test_compil)},
    {17, "paint_page", sb_as_export(rg_paint_page)},
    {18, "paint_help", sb_as_export(rg_paint_help)},
    {19, "enter_help", sb_as_export(rg_enter_help)},
    {20, "did_help_chg", sb_as_export(rg_did_help_chg)},
    {21, "show_screen", sb_as_export(rg_show_screen)},
    {22, "load_screen", sb_as_export(rg_load_screen)},
    {23, "arrow_keys", sb_as_export(rg_arrow_keys)},
    {24, "drag_window", sb_as_export(rg_drag_window)},
    {25, "load_sample_screen", sb_as_export(rg_load_sample_screen)},
    {26, "prompt_action", sb_as_export(rg_prompt_action)},
    {27, "filename", sb_as_export(rg_filename)},
    {28, "nextpage", sb_as_export(rg_nextpage)},
    {29, "chk_row_col", sb_as_export(rg_chk_row_col)},
    {30, "idle_paint", sb_as_export(rg_idle_paint)},
    {31, "green_dot", sb_as_export(rg_db_dot)},
    {32, "rg2_breakup_line", sb_as_export(rg2_breakup_line_export)},
    {33, "path_between", sb_as_export(path_between)},
    {34, "resolve_index", sb_as_export(rg_resolve_index)},
    {35, "doldol_res", sb_as_export(doldol_res)},
};

// The one static object of this type ties the table to the life of the module. rptforms_entry runs
// first, so its work is done before the handlers are registered.
struct registrar {
  registrar() {
    rptforms_entry();
    sb_register_exports(lib_rptforms, "rptforms", exports, sizeof exports / sizeof exports[0]);
  }
  // The order of loading is kept here too: rg_unload runs while the table is still registered.
  ~registrar() {
    rg_unload();
    sb_unregister_exports(lib_rptforms);
  }
} registered;

}  // namespace

// Hands out the table itself, not a copy, so the caller must not free it. count may be null;
// otherwise it receives 35, taken from the array's size so that an added row is counted without
// another change.
const sb_export *rg_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
