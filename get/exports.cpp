// The lookup library's export table, registered with sysbase under lib_get when the library
// loads, so that screens' function entries and calls by name reach its handlers.
#include "common/get.h"
#include "common/library_ids.h"
#include "common/rt/sysbase.h"

namespace {

// Pairs each handler with a fixed number and a name, and a static object passes the whole table to
// sysbase. The numbers are written out and have gaps (24, 33 to 39, 45 to 59), so a row's place is
// not its number: getinv is the 26th row but number 27. Rows 25 and 26 lead to the same handlers
// as 18 and 19, so a change to either handler shows under both names. Handlers listed without
// sb_as_export must already have the type the table's pointer field takes.
const sb_export exports[] = {
    {1, "ini_G_get", sb_as_export(ini_G_get)},
    {2, "version_info", sb_as_export(get_version_info)},
    {3, "getnam", sb_as_export(getnam)},
    {4, "getap", sb_as_export(getap)},
    {5, "getar", sb_as_export(getar)},
    {6, "getemp", sb_as_export(getemp)},
    {7, "showname", sb_as_export(showname)},
    {8, "showname_emp", sb_as_export(showname_emp)},
    {9, "FindPrepayReceipts", sb_as_export(FindPrepayReceipts)},
    {10, "AdjustJob", sb_as_export(AdjustJob)},
    {11, "get_file_name", get_file_name},
    {12, "defaccount", sb_as_export(defaccount)},
    {13, "dspaccount", sb_as_export(dspaccount)},
    {14, "straccount", sb_as_export(straccount)},
    {15, "trnaccount", sb_as_export(trnaccount)},
    {16, "GetRelGL", sb_as_export(GetRelGL)},
    {17, "PutRelGL", sb_as_export(PutRelGL)},
    {18, "GetSubRelGL", sb_as_export(GetSubRelGL)},
    {19, "PutSubRelGL", sb_as_export(PutSubRelGL)},
    {20, "getgl", sb_as_export(getgl)},
    {21, "showgl", sb_as_export(showgl)},
    {22, "showjob", sb_as_export(showjob)},
    {23, "get_file_account", get_file_account},
    // The element-layout exports are also known by these spellings.
    {25, "GetSubrelGL", sb_as_export(GetSubRelGL)},
    {26, "PutSubrelGL", sb_as_export(PutSubRelGL)},
    {27, "getinv", sb_as_export(getinv)},
    {28, "showinv", sb_as_export(showinv)},
    {29, "dspinventory", sb_as_export(dspinventory)},
    {30, "get_file_item", get_file_item},
    {31, "get_file_aux", get_file_aux},
    {32, "get_start_aux", get_start_aux},
    {40, "world_inventory_dir", sb_as_export(world_inventory_dir)},
    {41, "make_dir_record", sb_as_export(make_dir_record)},
    {42, "invmod", sb_as_export(invmod)},
    {43, "invadd", sb_as_export(invadd)},
    {44, "compose", sb_as_export(compose)},
    {60, "superhelp", sb_as_export(superhelp)},
    {61, "shelp_gl", sb_as_export(shelp_gl)},
    {62, "shelp_inv", sb_as_export(shelp_inv)},
    {63, "shelp_name", sb_as_export(shelp_name)},
    {64, "shelp_cust", sb_as_export(shelp_cust)},
    {65, "shelp_vend", sb_as_export(shelp_vend)},
    {66, "shelp_emp", sb_as_export(shelp_emp)},
    {67, "shelp_invaux", sb_as_export(shelp_invaux)},
    {68, "shelp_pi", sb_as_export(shelp_pi)},
    {69, "shelp_piv", sb_as_export(shelp_piv)},
    {70, "shelp_po", sb_as_export(shelp_po)},
    {71, "shelp_so", sb_as_export(shelp_so)},
    {72, "shelp_cd", sb_as_export(shelp_cd)},
    {73, "shelp_si", sb_as_export(shelp_si)},
    {74, "shelp_siv", sb_as_export(shelp_siv)},
    {75, "shelp_pj", sb_as_export(shelp_pj)},
    {76, "shelp_tt", sb_as_export(shelp_tt)},
    {77, "shelp_cr", sb_as_export(shelp_cr)},
    {78, "shelp_gj", sb_as_export(shelp_gj)},
    {79, "shelp_any", sb_as_export(shelp_any)},
    {80, "get_search_start", get_search_start},
    {81, "get_search_pick", get_search_pick},
    {82, "FillStyleBox", sb_as_export(FillStyleBox)},
    {83, "getfont", sb_as_export(getfont)},
    {84, "collect_font", sb_as_export(collect_font)},
};

// Ties the registration to the lifetime of one static object, so no other code here has to call
// it.
struct library_start {
  library_start() {
    // The count comes from the array itself, 61 rows though the highest number is 84, so a new row
    // is included without further change. This works only while exports is an array and not a
    // pointer.
    sb_register_exports(lib_get, "get", exports, sizeof exports / sizeof *exports);
  }
  // Runs at unload or normal exit, under the same id the constructor registered.
  ~library_start() { sb_unregister_exports(lib_get); }
};
// Must stay below exports: statics of one source file are initialized in order of definition, so
// the table is filled before the constructor hands it over.
const library_start at_load;

}  // namespace
