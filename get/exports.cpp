// The lookup library's export table, registered with sysbase under lib_get when the library
// loads, so that screens' function entries and calls by name reach its handlers.
#include "common/get.h"
#include "common/library_ids.h"
#include "common/rt/sysbase.h"

namespace {

// The pointer goes into the table as the registry's function type; callers by number know the
// export's real arguments.
template <class F>
sb_export_fn as_export(F *f) {
  return reinterpret_cast<sb_export_fn>(reinterpret_cast<void (*)()>(f));
}

const sb_export exports[] = {
    {1, "ini_G_get", as_export(ini_G_get)},
    {2, "version_info", as_export(get_version_info)},
    {3, "getnam", as_export(getnam)},
    {4, "getap", as_export(getap)},
    {5, "getar", as_export(getar)},
    {6, "getemp", as_export(getemp)},
    {7, "showname", as_export(showname)},
    {8, "showname_emp", as_export(showname_emp)},
    {9, "FindPrepayReceipts", as_export(FindPrepayReceipts)},
    {10, "AdjustJob", as_export(AdjustJob)},
    {11, "get_file_name", get_file_name},
    {12, "defaccount", as_export(defaccount)},
    {13, "dspaccount", as_export(dspaccount)},
    {14, "straccount", as_export(straccount)},
    {15, "trnaccount", as_export(trnaccount)},
    {16, "GetRelGL", as_export(GetRelGL)},
    {17, "PutRelGL", as_export(PutRelGL)},
    {18, "GetSubRelGL", as_export(GetSubRelGL)},
    {19, "PutSubRelGL", as_export(PutSubRelGL)},
    {20, "getgl", as_export(getgl)},
    {21, "showgl", as_export(showgl)},
    {22, "showjob", as_export(showjob)},
    {23, "get_file_account", get_file_account},
    {24, "get_file_job", get_file_job},
    // The element-layout exports are also known by these spellings.
    {25, "GetSubrelGL", as_export(GetSubRelGL)},
    {26, "PutSubrelGL", as_export(PutSubRelGL)},
    {27, "getinv", as_export(getinv)},
    {28, "showinv", as_export(showinv)},
    {29, "dspinventory", as_export(dspinventory)},
    {30, "get_file_item", get_file_item},
    {31, "get_file_aux", get_file_aux},
    {32, "get_start_aux", get_start_aux},
    {40, "world_inventory_dir", as_export(world_inventory_dir)},
    {41, "make_dir_record", as_export(make_dir_record)},
    {42, "invmod", as_export(invmod)},
    {43, "invadd", as_export(invadd)},
    {44, "compose", as_export(compose)},
    {60, "superhelp", as_export(superhelp)},
    {61, "shelp_gl", as_export(shelp_gl)},
    {62, "shelp_inv", as_export(shelp_inv)},
    {63, "shelp_name", as_export(shelp_name)},
    {64, "shelp_cust", as_export(shelp_cust)},
    {65, "shelp_vend", as_export(shelp_vend)},
    {66, "shelp_emp", as_export(shelp_emp)},
    {67, "shelp_invaux", as_export(shelp_invaux)},
    {68, "shelp_pi", as_export(shelp_pi)},
    {69, "shelp_piv", as_export(shelp_piv)},
    {70, "shelp_po", as_export(shelp_po)},
    {71, "shelp_so", as_export(shelp_so)},
    {72, "shelp_cd", as_export(shelp_cd)},
    {73, "shelp_si", as_export(shelp_si)},
    {74, "shelp_siv", as_export(shelp_siv)},
    {75, "shelp_pj", as_export(shelp_pj)},
    {76, "shelp_tt", as_export(shelp_tt)},
    {77, "shelp_cr", as_export(shelp_cr)},
    {78, "shelp_gj", as_export(shelp_gj)},
    {79, "shelp_any", as_export(shelp_any)},
    {80, "get_search_start", get_search_start},
    {81, "get_search_pick", get_search_pick},
    {82, "FillStyleBox", as_export(FillStyleBox)},
    {83, "getfont", as_export(getfont)},
    {84, "collect_font", as_export(collect_font)},
};

struct library_start {
  library_start() {
    sb_register_exports(lib_get, "get", exports, sizeof exports / sizeof *exports);
  }
  ~library_start() { sb_unregister_exports(lib_get); }
};
const library_start at_load;

}  // namespace
