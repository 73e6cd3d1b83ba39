/*
 * Sets up a company with a signed-on clerk for each paycheck test and files the accounts, defaults
 * and employees its checks refer to. SetUp starts the company, defines the ticket and paycheck
 * tables and then signs the clerk on. Tests file their data through db_ next, and open() brings up
 * the screen and leaves it in w_. TearDown ends the company, so a derived fixture closes its
 * screen before calling it.
 */
#include "paycheck_session.h"

#include <cstdlib>
#include <filesystem>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "paycheck_record.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "programs/common/ticket_record.h"
#include "record/reads.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"

namespace payroll_test {

namespace {

constexpr uint32_t rights_class = 16, rights_item = 17, right_start = 0x1, access_payroll = 16;

}  // namespace

void paycheck_session_test::SetUp() {
  ASSERT_NO_FATAL_FAILURE(company_.start("payroll", &s_, &db_));
  ASSERT_EQ(tt_define_tables(db_), up_ok);
  ASSERT_EQ(pj_define_table(db_), up_ok);
  company_session::sign_on(access_payroll, {{rights_class, rights_item, right_start}});
}

void paycheck_session_test::TearDown() {
  company_.end(&s_, {"PAY_RATE_DECIMAL", "PAYBATCH ONLY TIMETICKETS", "PJ DISB DETAIL", "SAM"});
}

void paycheck_session_test::set(const char *key, const char *value) {
  ASSERT_EQ(up_store_set(nullptr, key, value), up_ok);
}

void paycheck_session_test::set_reposted(const char *date) {
  ASSERT_TRUE(put_system_default(db_, 57, date));
}

void paycheck_session_test::set_default(int16_t element, const char *text) {
  ASSERT_TRUE(put_system_default(db_, element, text));
}

void paycheck_session_test::set_default_link(int16_t element, int64_t dma) {
  ASSERT_TRUE(put_system_default(db_, 5, "CA"));
  memory_module *d = rconel(db_, rec_slot_defaults);
  ASSERT_NE(d, nullptr);
  // The link is 64 bits wide and is stored as two 32-bit halves, low word first.
  fld_put_dint(d, 1, element, low_word(dma), high_word(dma));
  EXPECT_NE(rcwrtd(db_, d), 0);
}

int64_t paycheck_session_test::account(const char *number) {
  return file(get_gl_table, {{1, number}, {2, std::string("Account ") + number}});
}

// Returns the address of the name record, which is what a check links to, although the items and
// links go into the payroll record. A record that cannot be read gives 0.
int64_t paycheck_session_test::employee_items(
    const char *id, const char *name, const std::vector<std::pair<int16_t, int64_t>> &items,
    const std::vector<std::pair<int16_t, std::vector<std::string>>> &texts,
    const std::vector<std::tuple<int16_t, int16_t, int64_t>> &links) {
  const int64_t n = employee(id, name, texts);
  memory_module *r = rcred(db_, low_word(n), high_word(n));
  EXPECT_NE(r, nullptr);
  if (!r) return 0;
  // Element 0 of field 3 in the name record is the link to the payroll record.
  const int64_t pay = fld_dint(r, 3, 0);
  sb_free_module(r);
  memory_module *p = rcred(db_, low_word(pay), high_word(pay));
  EXPECT_NE(p, nullptr);
  if (!p) return 0;
  for (const auto &[item, v] : items) {
    // The listed items are two bytes wide and the others four. An item added to a test has to be
    // given the width the record keeps. Values go in as 32 bits with a high word of 0.
    const int32_t width =
        (item == -2 || item == -8 || item == -10 || item == -20 || item == -54 || item == -148) ? 2
                                                                                                : 4;
    fld_put_dint(p, item, static_cast<int16_t>(width), static_cast<uint32_t>(v), 0);
  }
  for (const auto &[f, e, v] : links) fld_put_dint(p, f, e, low_word(v), high_word(v));
  EXPECT_NE(rcwrt(db_, p), 0);
  sb_free_module(p);
  return n;
}

void paycheck_session_test::open() {
  ASSERT_EQ(session_open(s_, "PJ", &w_), session_ok) << msg_log_text(0);
  ASSERT_NE(block(), nullptr);
}

}  // namespace payroll_test
