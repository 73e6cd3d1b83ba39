// Who may see employees: the payroll right or the supervisor, and the hook of a library that
// knows more of the employee.
#include "global_block.h"
#include "pws.h"
#include "rt/access.h"
#include "rt/userprefs.h"
#include "trace_frame.h"

extern "C" {

int32_t acc_employee_allowed(int64_t employee) {
  if (!employee) return 1;
  // Asked quietly: a refusal here hides a row, it tells the user nothing.
  PWS *w = trace_current_pws();
  const uint32_t was = w ? (w->pws_flags1.fetch_or(pws1_quiet) & pws1_quiet) : pws1_quiet;
  const bool may =
      up_has_right(acc_payroll_right_class, acc_payroll_right_item, acc_payroll_right_bit) ||
      up_has_right(acc_sysop_right_class, 0, acc_sysop_right_bit) ||
      up_has_right(acc_sysop_right_class2, 0, acc_sysop_right_bit);
  if (!was) w->pws_flags1.fetch_and(~pws1_quiet);
  return may ? 1 : 0;
}

int32_t acc_employee_visible(int64_t employee) {
  if (!acc_employee_allowed(employee)) return 0;
  acc_hooks h{};
  acc_get_hooks(&h);
  if (employee && h.employee_visible && h.employee_visible(employee) == 0) return 0;
  return 1;
}

int32_t acc_may_use_record(int64_t address) {
  return acc_employee_visible(address);
}

void acc_restrictions_load() {
  char v[8] = {};
  up_setting(nullptr, -1, "RESTRICT EMPLOYEES", v, sizeof v - 1);
  if (v[0] == 'Y')
    globals_block()->privacy_flags.fetch_or(gb_privacy_employees);
  else
    globals_block()->privacy_flags.fetch_and(~gb_privacy_employees);
}

int32_t acc_refuse_input(const char *) {
  if (PWS *w = trace_current_pws()) w->pws_flags1.fetch_or(pws1_stay);
  return 1;
}

}  // extern "C"
