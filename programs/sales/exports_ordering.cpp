// The sales-order build: its profile, the handlers under their export names, and the module's
// export table, registered with sysbase under lib_ordering when the module loads, so that the
// screens' function entries and calls by name reach the core.
#include <array>
#include "common/global_block.h"
#include "programs/common/instance.h"

#include "common/library_ids.h"
#include "rt/sysbase.h"
#include "sales.h"

namespace {

// The order's labels are the core's own: each in its place, the quotation's own missing.
constexpr std::array<uint8_t, sl_count> cache = [] {
  // Built at compile time, so the profile can point at it whatever the start-up order. Label 5
  // maps to 5; labels from so_label_count up get sales_no_label.
  std::array<uint8_t, sl_count> a{};
  for (int i = 0; i < sl_count; ++i)
    a[i] = i < so_label_count ? static_cast<uint8_t>(i) : sales_no_label;
  return a;
}();

// Prompt label -> record field: loading copies field to prompt, filing prompt to field.
const sales_copy_entry copy_table[] = {
    {sl_number, 1}, {sl_QO, 2},  {sl_ND, 14}, {sl_DS, 3},  {sl_PC, 4},          {sl_UP, 5},
    {sl_TX, 6},     {sl_FR, 7},  {sl_NC, 8},  {sl_CO, 9},  {sl_OB, 10},         {sl_PO, 11},
    {sl_SV, 12},    {sl_TR, 13}, {sl_CY, 25}, {sl_KT, 26}, {sl_KP, 27},         {sl_OO, 32},
    {sl_FO, 28},    {sl_TN, 39}, {sl_TL, 40}, {sl_SN, 41}, {sl_plus_minus, 33}, {sl_UC, 30},
    {sl_n0, 15},    {sl_n1, 16}, {sl_n2, 17}, {sl_n3, 18}, {sl_n4, 19},         {sl_n5, 20},
    {sl_n6, 21},    {sl_n7, 22}, {sl_n8, 23}, {sl_n9, 24}};
// The profile below repeats this 34 as a plain number. A new row stops the build here until the
// assert is changed, and the profile's count has to change with it.
static_assert(sizeof copy_table / sizeof copy_table[0] == 34);

// The one object that makes the shared core behave as the order program; the wrappers below pass
// it on. The values are positional, so two swapped neighbours of the same type would still
// compile. The feature bits steer shared code: changed_word makes browsing ask before dropping
// changes, and memorized lets savefile accept the memorize key.
const sales_profile order_profile{
    lib_slot::ordering,
    "SO",
    "ORDERING",
    27,
    "12.1(B)",
    so_label_text,
    so_label_count,
    cache.data(),
    copy_table,
    34,
    {"so", "so"},
    "Sales Order",
    "Sales Ord (",
    "Order No.",
    "Order number error",
    "Order can't have more than 500 lines",
    40,
    1.0,
    sales_feature_changed_word | sales_feature_handler_done | sales_feature_memorized};

}  // namespace

// A text's position is its label number, since cache maps each label to itself: "#0" is 0, "!" is
// 10, "SO" is 17. Inserting a text in the middle shifts all later ones. One too many fails to
// compile, but one too few leaves a null pointer at the end.
const char *const so_label_text[so_label_count] = {
    "#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9", "!",  "@D", "@T",
    "@",  "#",  "%",  "#M", "SO", "DT", "NM", "PO", "OB", "SM", "ST", "SV", "TR",
    "FR", "NC", "SD", "CD", "LI", "CO", "QO", "ND", "IN", "DS", "PC", "UP", "AC",
    "TX", "TA", "FL", "GT", "AM", "TT", "CY", "KT", "KP", "QT", "OO", "SU", "SX",
    "FO", "XP", "XD", "MA", "SF", "S2", "TL", "TN", "SN", "FP", "UC", "JB", "+-"};

// Exported calls bring no profile, so each wrapper from here on binds order_profile and leaves the
// work to the core.
void so_ini() {
  sales_ini(order_profile);
}
void *so_version_info() {
  return sales_version_info(order_profile);
}
int16_t so_next() {
  return sales_next(order_profile);
}
int16_t so_previous() {
  return sales_previous(order_profile);
}
int16_t so_group() {
  return sales_group(order_profile);
}
int16_t so_setkey() {
  return sales_setkey(order_profile);
}
int16_t so_clear() {
  return sales_clear(order_profile);
}
int16_t so_view() {
  return sales_view(order_profile);
}
int16_t so_delet() {
  return sales_delet(order_profile);
}
int16_t so_quit() {
  return sales_quit(order_profile);
}
int16_t so_file() {
  return sales_file(order_profile);
}
int16_t so_order() {
  return sales_order(order_profile);
}
int16_t so_date() {
  return sales_date(order_profile);
}
int16_t so_name() {
  return sales_name(order_profile);
}
int16_t so_inventory() {
  return sales_inventory(order_profile);
}
int16_t so_account() {
  return sales_account(order_profile);
}
int16_t so_terms() {
  return sales_terms(order_profile);
}
int16_t so_quantity() {
  return sales_quantity(order_profile);
}
int16_t so_interval() {
  return sales_interval(order_profile);
}
int16_t so_savefile() {
  return sales_savefile(order_profile);
}
int16_t so_purchase_invoice() {
  return sales_purchase_invoice(order_profile);
}
int16_t so_did_it_change() {
  return sales_did_it_change(order_profile);
}
int16_t so_launch_ship() {
  return sales_launch_ship(order_profile);
}
// Takes a caller's argument, unlike the handlers around it: restart is passed through, while the
// core's second argument is fixed at -1.
memory_module *so_mmd(uint16_t restart) {
  return sales_mmd(order_profile, -1, restart);
}
int16_t so_quote() {
  return sales_quote(order_profile);
}
int16_t so_update_so_no() {
  return sales_update_so_no(order_profile);
}
int16_t so_PalletTag() {
  return sales_pallet_tag(order_profile);
}
int16_t so_LineCode() {
  return sales_line_code(order_profile);
}
// This and so_price_line have no row in exports, so they are called directly from C++ and not by
// number or name.
bool so_show_document(PWS *pws, so_block *b, uint16_t database) {
  return sales_show_document(order_profile, pws, b, database);
}
void so_price_line(PWS *pws, uint16_t database, memory_module *item) {
  sales_price_line(order_profile, pws, database, item);
}

namespace {

// Each row ties a number and a name to a function, and callers depend on both, so new rows belong
// at the end. Names mostly drop the so_ prefix, but rows 23, 28, 30 and 31 keep it. The functions
// differ in signature, and a caller must use the right one.
const sb_export exports[] = {
    {1, "ini", sb_as_export(so_ini)},
    {2, "next", sb_as_export(so_next)},
    {3, "previous", sb_as_export(so_previous)},
    {4, "group", sb_as_export(so_group)},
    {5, "setkey", sb_as_export(so_setkey)},
    {6, "clear", sb_as_export(so_clear)},
    {7, "view", sb_as_export(so_view)},
    {8, "delet", sb_as_export(so_delet)},
    {9, "quit", sb_as_export(so_quit)},
    {10, "file", sb_as_export(so_file)},
    {11, "order", sb_as_export(so_order)},
    {12, "date", sb_as_export(so_date)},
    {13, "name", sb_as_export(so_name)},
    {14, "inventory", sb_as_export(so_inventory)},
    {15, "account", sb_as_export(so_account)},
    {16, "terms", sb_as_export(so_terms)},
    {17, "quantity", sb_as_export(so_quantity)},
    {18, "interval", sb_as_export(so_interval)},
    {19, "savefile", sb_as_export(so_savefile)},
    {20, "purchase_invoice", sb_as_export(so_purchase_invoice)},
    {21, "did_it_change", sb_as_export(so_did_it_change)},
    {22, "launch_ship", sb_as_export(so_launch_ship)},
    {23, "so_mmd", sb_as_export(so_mmd)},
    {24, "quote", sb_as_export(so_quote)},
    {25, "update_so_no", sb_as_export(so_update_so_no)},
    {26, "version_info", sb_as_export(so_version_info)},
    {27, "PalletTag", sb_as_export(so_PalletTag)},
    {28, "so_total_price", sb_as_export(so_total_price)},
    {29, "LineCode", sb_as_export(so_LineCode)},
    {30, "so_putup", sb_as_export(so_putup)},
    {31, "so_getup", sb_as_export(so_getup)},
    {32, "get_so_total", sb_as_export(get_so_total)},
};

// A static object ties registration to the module's life: the constructor runs at load, the
// destructor at unload. It must stay below exports and order_profile, because statics of one
// source file are initialised in the order they are defined.
struct registrar {
  registrar() {
    sales_entry();
    prog_store_instance(gb_instance_ordering, reinterpret_cast<const void *>(&so_ini));
    // Registered last, after the core's entry and the instance, so both steps are done before a
    // call can arrive through the table.
    sb_register_exports(lib_ordering, "ordering", exports, sizeof exports / sizeof exports[0]);
  }
  // The table lives in this module, so its registration is withdrawn before that memory goes away.
  ~registrar() { sb_unregister_exports(lib_ordering); }
} registered;

}  // namespace

// count may be null when only the table is wanted. The pointer refers to static storage, so the
// caller must not free it.
const sb_export *so_export_table(uint32_t *count) {
  if (count) *count = sizeof exports / sizeof exports[0];
  return exports;
}
