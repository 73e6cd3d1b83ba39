// The withholding library's callbacks on the paycheck screen: the values area it asks for (its
// address in the work space's run_result) written from the check's quantities, and a computed
// tax handed back (selector in run_result, cents in run_value) stored in its slot and shown in
// its line of the tax's prompt.
#include <string>

#include "common/pws.h"
#include "common/rt/field.h"
#include "payroll.h"

namespace {

float money(int64_t cents) {
  return static_cast<float>(static_cast<double>(cents) / 100.0);
}

// A quantity of 32 bits, read unsigned.
float money32(int64_t cents) {
  return static_cast<float>(static_cast<double>(static_cast<uint32_t>(cents)) / 100.0);
}

}  // namespace

void *pj_get_ttf_values() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return nullptr;
  float *v = reinterpret_cast<float *>(static_cast<intptr_t>(w->run_result));
  if (!v) return b;
  const pj_wage_totals &t = b->tot;
  const int64_t *e = t.exempt;
  const int64_t rate = b->emp_rec ? fld_dint(b->emp_rec, -14, 4) : 0;
  v[0] = money(t.pretax_kind[0]);
  v[1] = money(b->aftertax_ded_total);
  v[18] = money(b->net_before_ded);
  v[19] = money(t.pretax_total);  // the pay exempt from every tax
  v[20] = money(e[ex_fica]);
  v[21] = money(e[ex_fit]);
  v[22] = money(e[ex_tax16]);
  v[23] = money(e[ex_lit]);
  v[24] = money(e[ex_medicare]);
  v[25] = money(e[ex_sit]);
  v[26] = money(e[ex_sdi]);
  v[27] = money(t.ot_hours);
  v[28] = money(t.other_hours);
  v[29] = money32(rate);
  v[30] = money(b->hours_total - t.ot_hours);
  v[31] = money(b->salary_pay);
  v[47] = money(t.prepaid_wages);
  v[48] = money32(b->ytd_pretax[0]);
  v[49] = money32(b->ytd_after_tax);
  v[52] = money32(b->ytd_fit);
  v[53] = money(b->ytd_wages);
  v[54] = money32(b->ytd_lit);
  v[55] = money32(b->ytd_net);
  v[56] = money32(b->ytd_fica_exempt);
  v[57] = money32(b->ytd_fit_exempt);
  v[58] = money32(b->ytd_tax16_exempt);
  v[59] = money32(b->ytd_lit_exempt);
  v[60] = money32(b->ytd_medicare_exempt);
  v[61] = money32(b->ytd_sdi_exempt);
  v[62] = money32(b->ytd_sit_exempt);
  v[63] = money32(b->ytd_su_exempt);
  v[64] = money32(b->ytd_sit);
  v[66] = money(t.pretax_ded_total);
  v[68] = money32(b->ytd_su);
  v[69] = money32(b->ytd_prepaid);
  v[89] = money(b->regular_pay);
  v[90] = money(b->overtime_pay);
  v[91] = money(t.other_amount);
  return b;
}

int32_t pj_put_ttf_result() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  struct target {
    uint16_t selector;
    int64_t pj_block::*first, pj_block::*second;
    pj_label prompt;
    uint16_t line, second_line;
  };
  static const target targets[] = {
      {8, &pj_block::fit_amt, nullptr, pl_FI, 0, 0},
      {3, &pj_block::eic_amt, nullptr, pl_EI, 0, 0},
      {5, &pj_block::fica_amt, &pj_block::fica_er_amt, pl_FC, 0, 2},
      {15, &pj_block::medicare_amt, &pj_block::medicare_er_amt, pl_ME, 0, 2},
      {9, &pj_block::tax16_amt, nullptr, pl_FC, 3, 0},
      {38, &pj_block::sit_amt, nullptr, pl_SI, 0, 0},
      {32, &pj_block::sdi_amt, nullptr, pl_SD, 0, 0},
      {33, &pj_block::sdi_er_amt, nullptr, pl_SD, 2, 0},
      {41, &pj_block::su_amt, nullptr, pl_SU, 0, 0},
      {42, &pj_block::su_er_amt, nullptr, pl_SU, 2, 0},
      {92, &pj_block::ot1_amt, nullptr, pl_OT1, 0, 0},
      {93, &pj_block::ot1_er_amt, nullptr, pl_OT1, 2, 0},
      {98, &pj_block::ot2_amt, nullptr, pl_OT2, 0, 0},
      {99, &pj_block::ot2_er_amt, nullptr, pl_OT2, 2, 0},
      {13, &pj_block::lit_amt, nullptr, pl_LI, 0, 0},
  };
  const auto selector = static_cast<uint16_t>(w->run_result & 0xFFFF);
  // A signed value of 32 bits, widened with its sign.
  const int64_t value = w->run_value;
  const std::string text = std::to_string(value).substr(0, 19);
  for (const target &t : targets) {
    if (t.selector != selector) continue;
    b->*t.first = value;
    pj_put(b->pmt[t.prompt], t.line, text);
    if (t.second) {
      b->*t.second = value;
      pj_put(b->pmt[t.prompt], t.second_line, text);
    }
    return t.second ? 2 : 1;
  }
  return 0;
}
