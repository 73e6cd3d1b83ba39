// The sales invoice build: its profile and its export table, registered with sysbase under
// lib_billing when the module loads, so that the screens' handler names reach the core.
#include "billing.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "export_list.h"
#include "programs/common/instance.h"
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

constexpr uint32_t features = si_feature_pos | si_feature_memorize | si_feature_prepay_settings;
const si_profile profile{"billing",     lib_billing, "12.2(F)", "SI",     "Sales Invoice",
                         "Sales Ivc (", copy_table,  44,        features, si_label_text,
                         "SI",          0x44,        500,       nullptr};

const sb_export exports[] = {SI_SHARED_EXPORTS(SI_EXPORT_ENTRY)};
static_assert(sizeof exports / sizeof exports[0] == 54);

struct registrar {
  registrar() {
    si_set_profile(&profile);
    prog_store_instance(gb_instance_billing, reinterpret_cast<const void *>(&ini));
    sb_register_exports(lib_billing, "billing", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_billing); }
} registered;

}  // namespace
