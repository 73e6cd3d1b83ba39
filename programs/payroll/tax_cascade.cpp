/*
 * Builds the constant table of seventeen steps that pj_tax_cascade hands to tax_run. Compute
 * entries name their amounts and result fields by member pointers, so one engine can serve every
 * tax; op entries stand for overrides, custom computations and the state table. Order matters: the
 * state table comes before the state taxes, and each override follows the tax whose amount it
 * names.
 */
#include "tax_cascade.h"

namespace {

using A = tax_amounts;
using R = wh_request;

// A tax without an employer amount passes null for both employer and result_er.
tax_step compute(uint16_t code, uint32_t flag, int exempt, int64_t A::*employee,
                 int64_t A::*employer, int64_t R::*result, int64_t R::*result_er, tax_ytd ytd,
                 tax_net net) {
  return tax_compute_step(code, flag, exempt, employee, employer, result, result_er, ytd, net);
}

tax_step op(tax_op o, int64_t A::*employee = nullptr, tax_net net = tax_net::none) {
  return tax_op_step(o, employee, net);
}

// The credit raises the net pay, hence tax_net::added, and it has no exemption slot, hence -1.
tax_step eic_step() {
  tax_step s = compute(wh_code_eic, 0, -1, &A::eic, nullptr, &R::eic_amt, nullptr, tax_ytd::wages,
                       tax_net::added);
  s.needs_flags = 0x1000 | 0x2000;
  return s;
}

}  // namespace

// Local tax is computed with tax_net::none because the closing lit_override step carries
// tax_net::employee for the same amount. The length is repeated as a literal 17 in the tax_run
// call.
const tax_step pj_tax_steps[17] = {
    op(tax_op::custom_first),
    compute(wh_code_fit, 0x20, ex_fit, &A::fit, nullptr, &R::fit_amt, nullptr, tax_ytd::wages,
            tax_net::employee),
    eic_step(),
    compute(wh_code_fica, 0x100, ex_fica, &A::fica, &A::fica_er, &R::fica_amt, &R::fica_er_amt,
            tax_ytd::fica, tax_net::both),
    compute(wh_code_medicare, 0x20000, ex_medicare, &A::medicare, &A::medicare_er, &R::medicare_amt,
            &R::medicare_er_amt, tax_ytd::medicare, tax_net::both),
    compute(wh_code_tax16, 0x200, ex_tax16, &A::tax16, nullptr, &R::tax16_amt, nullptr,
            tax_ytd::tax16, tax_net::none),
    op(tax_op::fit_override, &A::fit),
    op(tax_op::state_table),
    compute(wh_code_sit, 0x40, ex_sit, &A::sit, nullptr, &R::sit_amt, nullptr, tax_ytd::wages,
            tax_net::employee),
    compute(wh_code_sdi, 0x800, ex_sdi, &A::sdi, &A::sdi_er, &R::sdi_amt, &R::sdi_er_amt,
            tax_ytd::sdi, tax_net::employee),
    compute(wh_code_su, 0x400, ex_su, &A::su, &A::su_er, &R::su_amt, &R::su_er_amt, tax_ytd::su,
            tax_net::employee),
    compute(wh_code_ot1, 0x400, ex_su, &A::ot1, &A::ot1_er, &R::ot1_amt, &R::ot1_er_amt,
            tax_ytd::wages, tax_net::employee),
    compute(wh_code_ot2, 0x400, ex_su, &A::ot2, &A::ot2_er, &R::ot2_amt, &R::ot2_er_amt,
            tax_ytd::wages, tax_net::employee),
    op(tax_op::sit_override, &A::sit),
    compute(wh_code_lit, 0x80, ex_lit, &A::lit, nullptr, &R::lit_amt, nullptr, tax_ytd::wages,
            tax_net::none),
    op(tax_op::custom_second),
    op(tax_op::lit_override, &A::lit, tax_net::employee),
};
