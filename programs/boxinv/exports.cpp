// The box-packing build: its profile and its export table, registered with sysbase under
// lib_boxinv when the module loads. Every handler the sales invoice has is here at the sales
// invoice's ordinal; the box build's own follow.
#include <array>
#include "common/global_block.h"
#include "programs/common/instance.h"

#include "billing.h"
#include "boxinv.h"
#include "common/library_ids.h"
#include "export_list.h"
#include "rt/sysbase.h"

namespace {

// The sales invoice's labels, but "TE" where it has "TEN"; "LP" and "LD" are not looked up,
// so a block the sales invoice made keeps its numbers for them.
const std::array<const char *, si_label_count> labels = [] {
  std::array<const char *, si_label_count> a{};
  for (int i = 0; i < si_label_count; ++i) a[i] = si_label_text[i];
  a[si_TEN] = "TE";
  a[si_LP] = a[si_LD] = nullptr;
  return a;
}();

// Prompt label -> invoice-record field, as the sales invoice's without its last row ("LD").
// The si_TEN entry of the cache holds the "TE" prompt in this build.
const si_copy_entry copy_table[] = {
    {si_SI, 1},   {si_OO, 2},          {si_SV, 3},   {si_OB, 4},  {si_QO, 5},  {si_QS, 6},
    {si_DS, 7},   {si_PC, 8},          {si_UP, 9},   {si_TX, 10}, {si_PO, 17}, {si_TR, 18},
    {si_KT, 39},  {si_KP, 40},         {si_FO, 41},  {si_FP, 44}, {si_T1, 53}, {si_T2, 54},
    {si_T3, 55},  {si_plus_minus, 57}, {si_n0, 29},  {si_n1, 30}, {si_n2, 31}, {si_n3, 32},
    {si_n4, 33},  {si_n5, 34},         {si_n6, 35},  {si_n7, 36}, {si_n8, 37}, {si_n9, 38},
    {si_TEN, 24}, {si_CH, 25},         {si_AN, 27},  {si_BY, 22}, {si_BN, 23}, {si_CS, 26},
    {si_CTR, 58}, {si_CCN, 59},        {si_CCT, 60}, {si_CN, 61}, {si_AD, 62}, {si_ZC, 63},
    {si_SID, 64}};
static_assert(sizeof copy_table / sizeof copy_table[0] == 43);

constexpr uint32_t features =
    si_feature_pos | si_feature_box_lines | si_feature_page_at_ini | si_feature_keep_cursor |
    si_feature_driven | si_feature_box_line_rules | si_feature_box_serial | si_feature_box_show |
    si_feature_box_prompts | si_feature_box_order | si_feature_box_filing | si_feature_box_cards;
const si_profile profile{"_boxinv",
                         lib_boxinv,
                         "12.3(C)",
                         "_BOXINV",
                         "Box-Packing Invoice",
                         "Sales Ivc (",
                         copy_table,
                         43,
                         features,
                         labels.data(),
                         "SI",
                         4,
                         200,
                         &box_quantity_steps,
                         "BOXINV"};

const sb_export exports[] = {SI_SHARED_EXPORTS(SI_EXPORT_ENTRY) SI_BOX_EXPORTS(SI_EXPORT_ENTRY)};
static_assert(sizeof exports / sizeof exports[0] == 57);

struct registrar {
  registrar() {
    si_set_profile(&profile);
    // The box build is the sales invoice built again: it takes the sales invoice's slot.
    prog_store_instance(gb_instance_billing, reinterpret_cast<const void *>(&ini));
    sb_register_exports(lib_boxinv, "_boxinv", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_boxinv); }
} registered;

}  // namespace
