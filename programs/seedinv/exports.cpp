// The seed invoice's export table, registered with sysbase under lib_seedinv when the module
// loads: the screens' function entries and the other seed programs' calls by name and ordinal
// reach the handlers and the units library through it.
#include <dlfcn.h>

#include "common/library_ids.h"
#include "price.h"
#include "rt/sysbase.h"
#include "seed_file.h"
#include "seed_orders.h"
#include "seed_post.h"
#include "seed_stock.h"
#include "seedinv.h"
#include "seedinv_header.h"
#include "seedinv_load.h"
#include "seedinv_start.h"

namespace {

// Pairs each exported name and ordinal with a handler, and hands the whole table to sysbase from
// the constructor of a file-level object, so registration happens during static initialization
// with no explicit call. The destructor of that object takes the registration back. The ordinals
// rise but have gaps, so an ordinal is not an array index: index 13 holds ordinal 14, while index
// 14 holds ordinal 17. Callers may bind by either name or ordinal, so a new row needs an unused
// number and existing rows keep theirs.
const sb_export exports[] = {
    {1, "ini", sb_as_export(seed_ini)},
    {2, "quit", sb_as_export(seed_quit)},
    {3, "did_it_change", sb_as_export(seedinv::did_it_change)},
    {4, "terms", sb_as_export(seedinv::terms)},
    {5, "inventory", sb_as_export(seedinv::inventory)},
    {6, "quantity", sb_as_export(seedinv::quantity)},
    {7, "calc_screen", sb_as_export(seedinv::calc_screen)},
    {8, "pole_display", sb_as_export(seedinv::pole_display)},
    {9, "CheckForEnough", sb_as_export(seedinv::CheckForEnough)},
    {10, "line_column", sb_as_export(seedinv::line_column)},
    {11, "to_pounds", sb_as_export(to_pounds)},
    {12, "from_pounds", sb_as_export(from_pounds)},
    {13, "to_uom", sb_as_export(to_uom)},
    {14, "to_uom_kdl", sb_as_export(to_uom_kdl)},
    {17, "to_lot_uom", sb_as_export(to_lot_uom)},
    {18, "from_lot_uom", sb_as_export(from_lot_uom)},
    {23, "FromLotCost", sb_as_export(FromLotCost)},
    {24, "ToLotCost", sb_as_export(ToLotCost)},
    {25, "to_packages", sb_as_export(to_packages)},
    {26, "conv_uom", sb_as_export(conv_uom)},
    {27, "uomtoa", sb_as_export(uomtoa)},
    {28, "ConvertErrorOff", sb_as_export(ConvertErrorOff)},
    {29, "ConvertErrorOn", sb_as_export(ConvertErrorOn)},
    {30, "GetConvertError", sb_as_export(GetConvertError)},
    {31, "from_lot_price", sb_as_export(from_lot_price)},
    {32, "ParseHowpak", sb_as_export(ParseHowpak)},
    {35, "GetWeight", sb_as_export(GetWeight)},
    {50, "calc_price_line", sb_as_export(calc_price_line)},
    {58, "GetPriceFromTable", sb_as_export(GetPriceFromTable)},
    {62, "to_uomf", sb_as_export(to_uomf)},
    {63, "FromLotPricef", sb_as_export(FromLotPricef)},
    {64, "FromLotCostf", sb_as_export(FromLotCostf)},
    {65, "FromLotUOMf", sb_as_export(FromLotUOMf)},
    {66, "to_packagesf", sb_as_export(to_packagesf)},
    {67, "ToLotUOMf", sb_as_export(ToLotUOMf)},
    {68, "ToLotCostf", sb_as_export(ToLotCostf)},
    {73, "SeparateHowpak", sb_as_export(SeparateHowpak)},
    {74, "CombineHowpak", sb_as_export(CombineHowpak)},
    {77, "GetSeedPrice", sb_as_export(GetSeedPrice)},
    {80, "next", sb_as_export(seedinv::next)},
    {81, "previous", sb_as_export(seedinv::previous)},
    {82, "group", sb_as_export(seedinv::group)},
    {83, "setkey", sb_as_export(seedinv::setkey)},
    {84, "clear", sb_as_export(seedinv::clear)},
    {85, "QuikAdd", sb_as_export(seedinv::QuikAdd)},
    {86, "view", sb_as_export(seedinv::view)},
    {87, "superedit_tj", sb_as_export(seedinv::superedit_tj)},
    {88, "say_void", sb_as_export(seedinv::say_void)},
    {89, "show_inv", sb_as_export(seedinv::show_inv)},
    {90, "StoreCurrency", sb_as_export(seedinv::StoreCurrency)},
    {91, "invoice", sb_as_export(seedinv::invoice)},
    {92, "date", sb_as_export(seedinv::date)},
    {93, "name", sb_as_export(seedinv::name)},
    {94, "fill_name_blocks", sb_as_export(seedinv::fill_name_blocks)},
    {95, "GetOpenSalesOrderBalance", sb_as_export(GetOpenSalesOrderBalance)},
    {96, "CustAllocation", sb_as_export(CustAllocation)},
    {97, "GetPalletTags", sb_as_export(GetPalletTags)},
    {98, "PutPalletTags", sb_as_export(PutPalletTags)},
    {99, "file", sb_as_export(seedinv::file)},
    {100, "delet", sb_as_export(seedinv::delet)},
    {101, "line_order", sb_as_export(seedinv::line_order)},
};

// Gets the base address at which the module holding this code is loaded, by asking the dynamic
// linker which object contains seed_library_entry.
void *own_instance() {
  Dl_info info{};
  // dladdr returns zero when no loaded object matches the address, so the base is used only if the
  // call succeeded and filled it in.
  if (dladdr(reinterpret_cast<void *>(&seed_library_entry), &info) && info.dli_fbase)
    return info.dli_fbase;
  // The function's own address stands in for the base, so the result is never null.
  return reinterpret_cast<void *>(&seed_library_entry);
}

// The single instance, registered, is defined after the table in the same file, so the table is
// ready before the constructor uses it.
struct registrar {
  registrar() {
    // The entry call and the profile come before registration, so no handler can be reached
    // through sysbase until both have returned.
    seed_library_entry(own_instance(), 1);
    seed_set_profile();
    // The row count comes from the array's size, so it follows when a row is added or removed.
    sb_register_exports(lib_seedinv, "_seedinv", exports, sizeof exports / sizeof exports[0]);
  }
  // Runs at normal exit or when the module is unloaded, and withdraws the table under the same
  // library id it was registered with.
  ~registrar() { sb_unregister_exports(lib_seedinv); }
} registered;

}  // namespace

// Gives direct access to the same static table; the caller must not free it. A null count is
// accepted, and the count is the number of rows, not the highest ordinal.
const sb_export *seed_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
