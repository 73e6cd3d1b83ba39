// The employee record's payroll accounts and its direct-deposit test.
#include "programs/common/employee_payroll.h"

#include <cstring>

namespace {

// A text that begins with byte 0xFF counts as empty, the same as a null or zero-length one.
bool filled(memory_module *r, int16_t field) {
  const char *t = fld_text(r, field, 1);
  return t && t[0] && static_cast<unsigned char>(t[0]) != 0xFF;
}

}  // namespace

bool emp_direct_deposit(memory_module *r) {
  if (!r) return false;
  const char *dd = fld_text(r, emp_field::direct_deposit, 1);
  return dd && (dd[0] == 'Y' || dd[0] == 'y') && filled(r, emp_field::deposit_bank) &&
         filled(r, emp_field::deposit_account);
}

RelGL emp_tax_account(memory_module *r, int k) {
  RelGL g{};
  if (!r || k < 1 || k > 15) return g;
  const auto e = static_cast<int16_t>(k);
  // Links 0 and 1 of a group lie side by side: k = 3 reads elements 5 and 6, k = 15 reads 29 and
  // 30.
  g.gl_account = fld_dint(r, emp_field::tax_accounts, static_cast<int16_t>(2 * k - 1));
  if (g.gl_account) {
    g.center1 = fld_dint(r, emp_field::tax_accounts, static_cast<int16_t>(2 * k));
    if (g.center1) g.center2 = fld_dint(r, emp_field::group_link2, e);
    if (g.center2) g.center3 = fld_dint(r, emp_field::group_link3, e);
    if (g.center3) g.center4 = fld_dint(r, emp_field::group_link4, e);
  }
  g.gl_job = fld_dint(r, emp_field::group_link5, e);
  // The job was read whatever link 0 held, so the reset drops it when the group has no account.
  if (!g.gl_account) g = RelGL{};
  return g;
}

RelGL emp_wage_account(memory_module *r) {
  RelGL g{};
  if (!r) return g;
  g.gl_account = fld_dint(r, emp_field::wage_account, 0);
  // Element 1 is skipped, so link n sits at element n + 1. Unlike the tax groups, a zero link 0
  // clears nothing: center1 and the job still come back.
  g.center1 = fld_dint(r, emp_field::wage_account, 2);
  if (g.center1) g.center2 = fld_dint(r, emp_field::wage_account, 3);
  if (g.center2) g.center3 = fld_dint(r, emp_field::wage_account, 4);
  if (g.center3) g.center4 = fld_dint(r, emp_field::wage_account, 5);
  g.gl_job = fld_dint(r, emp_field::wage_account, 6);
  return g;
}
