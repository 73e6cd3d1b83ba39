/*
 * Starts and ends the company a journal test runs on, and files records without going through a
 * screen. start has to come first: it fills the session and database handles, defines the journal
 * table and signs the clerk on. The two record makers then write through that database handle, and
 * TearDown ends the company and resets the globals.
 */
#include "journal_session.h"

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "entry_record.h"
#include "screen/drive/drive.h"

namespace journal_test {

void journal_session_test::start(const char *prefix, const start_options &o) {
  company_session_options co;
  co.sources = o.sources;
  co.source_count = o.source_count;
  co.input = o.input;
  // A fatal failure returns here, before db_ is used to define the table.
  ASSERT_NO_FATAL_FAILURE(company_.start(prefix, &s_, &db_, co));
  ASSERT_EQ(jrn_define_table(db_), up_ok);
  company_session::sign_on(o.access, {{general_class, general_item, o.general_rights},
                                      {inventory_class, inventory_item, o.inventory_rights}});
}

void journal_session_test::stop() {
  company_session::stop(&s_);
}

void journal_session_test::TearDown() {
  company_.end(&s_);
  // Only this one bit is cleared; the other system flags keep their values.
  globals_block()->system_flags &= ~0x1000000u;
  globals_block()->default_profit_center = 0;
}

int64_t journal_session_test::account(const char *number, const char *name) {
  memory_module *r = rcalc(db_, dadfil(db_, get_gl_table));
  EXPECT_NE(r, nullptr);
  if (!r) return 0;
  fld_put(r, 1, 1, number);
  fld_put(r, 2, 1, name);
  const int64_t dma = rcwrt(db_, r);
  sb_free_module(r);
  EXPECT_NE(dma, 0);
  return dma;
}

int64_t journal_session_test::file_entry(const char *number, uint16_t flags,
                                         const char *description) {
  memory_module *r = rcalc(db_, jrn_file(db_));
  EXPECT_NE(r, nullptr);
  if (!r) return 0;
  fld_put(r, jrn_fld_number, 0, number);
  // An empty description leaves the field unwritten.
  if (description[0]) fld_put(r, jrn_fld_description, 1, description);
  jrn_set_flags(r, flags);
  const int64_t dma = rcwrt(db_, r);
  sb_free_module(r);
  EXPECT_NE(dma, 0) << number;
  return dma;
}

}  // namespace journal_test
