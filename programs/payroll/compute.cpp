// What a check is computed and shown with once its employee is chosen, and filing: the parts
// that come with the deduction lines, the tax cascade and the filing of a check.
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "payroll.h"
#include "programs/common/ticket_record.h"

void pj_compute(PWS *w, int16_t db) {
  pj_block *b = pj_block_of(w);
  if (!b) return;
  for (int pass : {2, 0, 1, 3}) pj_deduction_setup(w, db, pass);
  pj_deductions(w, db);
  b->wages_done = 0;
  pj_compute_wages(w, db);
}
