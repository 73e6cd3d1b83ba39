// The disbursements table beside the paychecks: a check number must be free there too.
#include "programs/common/paycheck_record.h"
#include "common/global_block.h"
#include "common/record.h"
#include "payroll.h"
#include "purchase_records.h"

// The disbursements are the purchasing programs' table.
int32_t pj_define_disbursement_table(int16_t db) {
  return cd_define_table(db);
}

int64_t pj_find_disbursement(int16_t db, const char *number) {
  return db > 0 && db < gb_databases ? pj_find_in(db, dadfil(db, cd_table_name), number) : 0;
}
