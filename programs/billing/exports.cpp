// The sales invoice build: its profile and its export table, registered with sysbase under
// lib_billing when the module loads, so that the screens' handler names reach the core.
#include "billing.h"
#include "common/library_ids.h"
#include "rt/sysbase.h"

namespace {

// Prompt label -> invoice-record field: showing a stored invoice copies field to prompt,
// filing copies prompt to field.
const si_copy_entry copy_table[] = {
    {si_SI, 1},   {si_OO, 2},          {si_SV, 3},   {si_OB, 4},  {si_QO, 5},  {si_QS, 6},
    {si_DS, 7},   {si_PC, 8},          {si_UP, 9},   {si_TX, 10}, {si_PO, 17}, {si_TR, 18},
    {si_KT, 39},  {si_KP, 40},         {si_FO, 41},  {si_FP, 44}, {si_T1, 53}, {si_T2, 54},
    {si_T3, 55},  {si_plus_minus, 57}, {si_n0, 29},  {si_n1, 30}, {si_n2, 31}, {si_n3, 32},
    {si_n4, 33},  {si_n5, 34},         {si_n6, 35},  {si_n7, 36}, {si_n8, 37}, {si_n9, 38},
    {si_TEN, 24}, {si_CH, 25},         {si_AN, 27},  {si_BY, 22}, {si_BN, 23}, {si_CS, 26},
    {si_CTR, 58}, {si_CCN, 59},        {si_CCT, 60}, {si_CN, 61}, {si_AD, 62}, {si_ZC, 63},
    {si_SID, 64}, {si_LD, 65}};
static_assert(sizeof copy_table / sizeof copy_table[0] == 44);

const si_profile profile{"billing",     lib_billing, "12.2(F)", "SI",          "Sales Invoice",
                         "Sales Ivc (", copy_table,  44,        si_feature_pos};

const sb_export exports[] = {
    {1, "ini", sb_as_export(ini)},
    {2, "quit", sb_as_export(quit)},
    {3, "invoice", sb_as_export(invoice)},
    {4, "date", sb_as_export(date)},
    {5, "savefile", sb_as_export(savefile)},
    {6, "show_cost", sb_as_export(show_cost)},
    {7, "si_getup", sb_as_export(si_getup)},
    {8, "si_putup", sb_as_export(si_putup)},
    {9, "update_si_no", sb_as_export(update_si_no)},
    {10, "launch_ship", sb_as_export(launch_ship)},
    {11, "superedit_tj", sb_as_export(superedit_tj)},
    {12, "next", sb_as_export(next)},
    {13, "previous", sb_as_export(previous)},
    {14, "group", sb_as_export(group)},
    {15, "setkey", sb_as_export(setkey)},
    {16, "clear", sb_as_export(clear)},
    {17, "view", sb_as_export(view)},
    {18, "si_mmd", sb_as_export(si_mmd)},
    {19, "credit_invoice", sb_as_export(credit_invoice)},
    {20, "flag", sb_as_export(flag)},
    {21, "purchase_invoice", sb_as_export(purchase_invoice)},
    {22, "did_it_change", sb_as_export(did_it_change)},
    {23, "delet", sb_as_export(delet)},
    {24, "say_void", sb_as_export(say_void)},
    {25, "name", sb_as_export(name)},
    {26, "account", sb_as_export(account)},
    {27, "terms", sb_as_export(terms)},
    {28, "inventory", sb_as_export(inventory)},
    {29, "quantity", sb_as_export(quantity)},
    {30, "order", sb_as_export(order)},
    {31, "calc_line_si", sb_as_export(calc_line_si)},
    {32, "calc_screen_si", sb_as_export(calc_screen_si)},
    {33, "si_serial", sb_as_export(si_serial)},
    {34, "serial_ini", sb_as_export(serial_ini)},
    {35, "serial_bar_code", sb_as_export(serial_bar_code)},
    {36, "serial_quit", sb_as_export(serial_quit)},
    {37, "serial_file", sb_as_export(serial_file)},
    {38, "cost_price_cols", sb_as_export(cost_price_cols)},
    {39, "file", sb_as_export(file)},
    {40, "print", sb_as_export(print)},
    {41, "PalletTag", sb_as_export(PalletTag)},
    {42, "LineCode", sb_as_export(LineCode)},
    {43, "by", sb_as_export(by)},
    {44, "operation", sb_as_export(operation)},
    {45, "clippership", sb_as_export(clippership)},
    {46, "OpenDrawer", sb_as_export(OpenDrawer)},
    {47, "credit_sale", sb_as_export(credit_sale)},
    {48, "credit_return", sb_as_export(credit_return)},
    {49, "credit_void", sb_as_export(credit_void)},
    {50, "credit_adjust", sb_as_export(credit_adjust)},
    {51, "credit_authorize", sb_as_export(credit_authorize)},
    {52, "debit_sale", sb_as_export(debit_sale)},
    {53, "cc_setup", sb_as_export(cc_setup)},
};

struct registrar {
  registrar() {
    sb_register_exports(lib_billing, "billing", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_billing); }
} registered;

}  // namespace

const si_profile &si_current_profile() {
  return profile;
}
