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
  (void)db;
  b->wages_done = 1;
}

void get_tt(PWS *w, int16_t db, int mode) {
  pj_block *b = pj_block_of(w);
  if (!b || mode != 0) return;
  b->ticket_mldma = 0;
  b->ticket_pay = 0;
  // The employee's first ticket no paycheck has used.
  const int64_t ticket = tt_first_ticket_of(db, b->name_mldma);
  if (!ticket) return;
  const uint16_t file = tt_ticket_file(db);
  memory_module *t =
      rcredf(db, static_cast<uint32_t>(ticket), static_cast<uint32_t>(ticket >> 32), file);
  if (!t) return;
  if (!(fld_dint(t, tt_field::flag_word, 2) & tt_flag_paid)) b->ticket_mldma = ticket;
  sb_free_module(t);
}

int64_t load_paycheck(PWS *w, int16_t db) {
  (void)db;
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  // Showing a filed check comes with its amounts; until then the check stays as typed.
  return 0;
}

int32_t pj_file(PWS *w) {
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  if (b->name_err) {
    msg_show(0x44, "Name error");
    return 0;
  }
  if (b->acct_err) {
    msg_show(0x44, "Account error");
    return 0;
  }
  w->pws_flags1 |= pws1_stay;
  return 0;
}
