// The quotation build: its profile, the handlers under their export names, and the module's
// export table, registered with sysbase under lib_quote when the module loads, so that the
// screens' function entries and calls by name reach the core.
#include <array>
#include <utility>
#include "common/global_block.h"
#include "programs/common/instance.h"

#include "common/library_ids.h"
#include "rt/sysbase.h"
#include "sales.h"

namespace {

// The core's labels at their places in the quotation's cache.
constexpr std::pair<sales_label, quote_label> places[] = {
    {sl_n0, qt_n0},           {sl_n1, qt_n1},     {sl_n2, qt_n2},           {sl_n3, qt_n3},
    {sl_n4, qt_n4},           {sl_n5, qt_n5},     {sl_n6, qt_n6},           {sl_n7, qt_n7},
    {sl_n8, qt_n8},           {sl_n9, qt_n9},     {sl_title, qt_title},     {sl_today, qt_today},
    {sl_now, qt_now},         {sl_mode, qt_mode}, {sl_address, qt_address}, {sl_page, qt_page},
    {sl_message, qt_message}, {sl_number, qt_QN}, {sl_DT, qt_DT},           {sl_NM, qt_NM},
    {sl_OB, qt_OB},           {sl_SM, qt_SM},     {sl_NC, qt_NC},           {sl_EX, qt_EX},
    {sl_QO, qt_QO},           {sl_IN, qt_IN},     {sl_DS, qt_DS},           {sl_PC, qt_PC},
    {sl_UP, qt_UP},           {sl_UC, qt_UC},     {sl_TX, qt_TX},           {sl_FL, qt_FL},
    {sl_GT, qt_GT},           {sl_AM, qt_AM},     {sl_TT, qt_TT},           {sl_KT, qt_KT},
    {sl_KP, qt_KP},           {sl_PH, qt_PH},     {sl_FN, qt_FN},           {sl_FD, qt_FD},
    {sl_OO, qt_OO},           {sl_made, qt_SO},   {sl_PP, qt_PP},           {sl_TP, qt_TP},
    {sl_ST, qt_ST},           {sl_SV, qt_SV},     {sl_TR, qt_TR},           {sl_AC, qt_AC},
    {sl_TA, qt_TA},           {sl_LP, qt_LP}};
// This checks only the number of rows, which must come to the 50 labels of the quotation. Adding a
// label means adding a row here and a text in quote_label_text together.
static_assert(sizeof places / sizeof places[0] == qt_label_count);

// Turns the pairs into a table indexed by core label, built at compile time. Each entry starts as
// sales_no_label, so a core label without a row, such as sl_SD or sl_PO, stays marked as absent
// from the quotation. sl_number, for example, yields qt_QN, and sl_made yields qt_SO.
constexpr std::array<uint8_t, sl_count> cache = [] {
  std::array<uint8_t, sl_count> a{};
  for (auto &v : a) v = sales_no_label;
  for (const auto &[label, place] : places) a[label] = static_cast<uint8_t>(place);
  return a;
}();

// Prompt label -> record field.
const sales_copy_entry copy_table[] = {
    {sl_number, 1}, {sl_OB, 10}, {sl_QO, 2},  {sl_DS, 3},  {sl_PC, 4},  {sl_UP, 5},  {sl_UC, 30},
    {sl_TX, 6},     {sl_FN, 9},  {sl_FD, 31}, {sl_KT, 26}, {sl_KP, 27}, {sl_PH, 29}, {sl_OO, 32},
    {sl_SV, 12},    {sl_TR, 13}, {sl_n0, 15}, {sl_n1, 16}, {sl_n2, 17}, {sl_n3, 18}, {sl_n4, 19},
    {sl_n5, 20},    {sl_n6, 21}, {sl_n7, 22}, {sl_n8, 23}, {sl_n9, 24}};
// The profile below repeats 26 as a literal, and frame_set_up copies that many rows into the
// block. A new row therefore needs both numbers raised.
static_assert(sizeof copy_table / sizeof copy_table[0] == 26);

// The members are filled by position, so a value added or moved here must follow the order of
// sales_profile. frame_block keeps a pointer to the profile in the data block, which is why it has
// to be an object that outlives every work space and not a temporary.
const sales_profile quote_profile{lib_slot::quote,
                                  "QUOTE",
                                  "QUOTE",
                                  42,
                                  "12.1(C)",
                                  quote_label_text,
                                  qt_label_count,
                                  cache.data(),
                                  copy_table,
                                  26,
                                  {"quote", "qn"},
                                  "Quotation",
                                  "Quote (",
                                  "Quote No.",
                                  "Quote number error",
                                  "Quote can't have more than 500 lines",
                                  30,
                                  1000000.0,
                                  sales_feature_quote};

}  // namespace

// The position of a text is its meaning: frame_set_up stores the prompt found for text i in
// pmt[i], and the cache above leads a core label to that same i. "QN" stands at index 17, so qt_QN
// must be 17 too. A text inserted in the middle shifts every later prompt, and one left out at the
// end leaves a null pointer in the array.
const char *const quote_label_text[qt_label_count] = {
    "#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9", "!",  "@D", "@T",
    "@",  "#",  "%",  "#M", "QN", "DT", "NM", "OB", "SM", "NC", "EX", "QO", "IN",
    "DS", "PC", "UP", "UC", "TX", "FL", "GT", "AM", "TT", "KT", "KP", "PH", "FN",
    "FD", "OO", "SO", "PP", "TP", "ST", "SV", "TR", "AC", "TA", "LP"};

// Like the handlers after it, this only binds quote_profile to the shared core. Its address is
// also what the registrar stores as the program's instance.
void quote_ini() {
  sales_ini(quote_profile);
}
void *quote_version_info() {
  return sales_version_info(quote_profile);
}
int16_t quote_next() {
  return sales_next(quote_profile);
}
int16_t quote_previous() {
  return sales_previous(quote_profile);
}
int16_t quote_group() {
  return sales_group(quote_profile);
}
int16_t quote_setkey() {
  return sales_setkey(quote_profile);
}
int16_t quote_clear() {
  return sales_clear(quote_profile);
}
int16_t quote_view() {
  return sales_view(quote_profile);
}
// The spelling "delet" is also the exported name, so changing it in the table would break calls by
// name.
int16_t quote_delet() {
  return sales_delet(quote_profile);
}
int16_t quote_quit() {
  return sales_quit(quote_profile);
}
// With this profile sales_file skips the ship date, credit limit and purchase order checks and
// prints nothing. A stored quotation that is shown but not in edit mode has its record released
// and is not written.
int16_t quote_file() {
  return sales_file(quote_profile);
}
int16_t quote_order() {
  return sales_order(quote_profile);
}
// The date kept by this handler lasts until the work date moves, because frame_new_start then
// rebuilds the text.
int16_t quote_date() {
  return sales_date(quote_profile);
}
// Serves every name prompt; sales_name looks at the current prompt to tell them apart. Outside the
// customer prompt a quotation only gets the link of the name found, with no tax worked out.
int16_t quote_name() {
  return sales_name(quote_profile);
}
int16_t quote_inventory() {
  return sales_inventory(quote_profile);
}
int16_t quote_quantity() {
  return sales_quantity(quote_profile);
}
int16_t quote_savefile() {
  return sales_savefile(quote_profile);
}
// Works on the customer's purchase order number: a typed '*' lists documents to choose from, and
// another number is looked up. A document accepted there replaces the one on the screen.
int16_t quote_purchase_invoice() {
  return sales_purchase_invoice(quote_profile);
}
int16_t quote_did_it_change() {
  return sales_did_it_change(quote_profile);
}
int16_t quote_launch_ship() {
  return sales_launch_ship(quote_profile);
}
memory_module *quote_mmd(uint16_t database, uint16_t restart) {
  return sales_mmd(quote_profile, database, restart);
}
// This function and quote_price_line have no row in the export table, so they are reached by
// direct C++ calls. The callers in file.cpp and header.cpp have the document's address in
// b->doc_dma before they ask the core to show it.
bool quote_show_document(PWS *pws, quote_block *b, uint16_t database) {
  return sales_show_document(quote_profile, pws, b, database);
}
void quote_price_line(PWS *pws, uint16_t database, memory_module *item) {
  sales_price_line(quote_profile, pws, database, item);
}

namespace {

// Outside callers depend on the number and the name of a row, so keep existing pairs unchanged and
// append new ones after 21.
const sb_export exports[] = {
    {1, "ini", sb_as_export(quote_ini)},
    {2, "next", sb_as_export(quote_next)},
    {3, "previous", sb_as_export(quote_previous)},
    {4, "group", sb_as_export(quote_group)},
    {5, "setkey", sb_as_export(quote_setkey)},
    {6, "clear", sb_as_export(quote_clear)},
    {7, "view", sb_as_export(quote_view)},
    {8, "delet", sb_as_export(quote_delet)},
    {9, "quit", sb_as_export(quote_quit)},
    {10, "file", sb_as_export(quote_file)},
    {11, "order", sb_as_export(quote_order)},
    {12, "date", sb_as_export(quote_date)},
    {13, "name", sb_as_export(quote_name)},
    {14, "inventory", sb_as_export(quote_inventory)},
    {15, "quantity", sb_as_export(quote_quantity)},
    {16, "savefile", sb_as_export(quote_savefile)},
    {17, "purchase_invoice", sb_as_export(quote_purchase_invoice)},
    {18, "did_it_change", sb_as_export(quote_did_it_change)},
    {19, "launch_ship", sb_as_export(quote_launch_ship)},
    {20, "quote_mmd", sb_as_export(quote_mmd)},
    {21, "version_info", sb_as_export(quote_version_info)},
};

// The one object of this type is defined last because statics within a source file are initialised
// from top to bottom, so the profile and the table are ready when its constructor runs.
struct registrar {
  registrar() {
    sales_entry();
    prog_store_instance(gb_instance_quote, reinterpret_cast<const void *>(&quote_ini));
    // The row count comes from the array itself, 21 at present, so a new export needs no change
    // here.
    sb_register_exports(lib_quote, "quote", exports, sizeof exports / sizeof exports[0]);
  }
  // Uses the same library id as the registration. Without it sysbase would keep function addresses
  // that no longer hold code once the module is unloaded.
  ~registrar() { sb_unregister_exports(lib_quote); }
} registered;

}  // namespace
