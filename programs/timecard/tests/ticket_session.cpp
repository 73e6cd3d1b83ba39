/*
 * Gives the time-ticket tests a company with a signed-on clerk, and writes the records and
 * settings they start from. SetUp fills s_ and db_, which the other helpers use, and open() sets
 * w_ to the screen that leave() later ends. Settings, rights and records are put in place before
 * open(), because the screen takes them up as it starts. The filing helpers return the new
 * record's address, or 0 on failure.
 */
#include "ticket_session.h"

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
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "programs/common/ticket_record.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"

namespace timecard_test {

namespace {

constexpr uint32_t rights_class = 16, rights_item = 14, right_start = 0x1,
                   access_payroll = 0x800000;

}  // namespace

void ticket_session_test::SetUp() {
  // The company comes first because it supplies db_, which the table definitions need. A fatal
  // failure inside start() would return only from start(), so the wrapper is what stops SetUp.
  ASSERT_NO_FATAL_FAILURE(company_.start("timecard", &s_, &db_));
  ASSERT_EQ(tt_define_tables(db_), up_ok);
  company_session::sign_on(access_payroll, {{rights_class, rights_item, right_start}});
}

void ticket_session_test::TearDown() {
  company_.end(&s_, {"OVE", "PAY_RATE_DECIMAL", "TIMETICKET DECIMAL TIME"});
}

void ticket_session_test::set(const char *key, const char *value) {
  ASSERT_EQ(up_store_set(nullptr, key, value), up_ok);
}

void ticket_session_test::set_reposted(const char *date) {
  ASSERT_TRUE(put_system_default(db_, 57, date));
}

void ticket_session_test::grant(uint32_t rights) {
  ASSERT_EQ(up_store_set_right(company_session::clerk, rights_class, rights_item, rights), up_ok);
}

// Element i + 1 of five parallel fields makes up one ticket line, so the first entry of lines
// lands in element 1 of each. The period is fixed at 12/21 to 12/27/2026, whatever dates the lines
// carry.
int64_t ticket_session_test::file_ticket(int64_t name, const std::vector<line_of> &lines,
                                         uint16_t flags) {
  memory_module *r = rcalc(db_, tt_ticket_file(db_));
  EXPECT_NE(r, nullptr);
  if (!r) return 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto e = static_cast<int16_t>(i + 1);
    const line_of &l = lines[i];
    const std::pair<int16_t, const char *> texts[] = {{tt_field::dates, l.date},
                                                      {tt_field::hours, l.hours},
                                                      {tt_field::rates, l.rate},
                                                      {tt_field::pay_codes, l.code},
                                                      {tt_field::descriptions, l.desc}};
    // A null text is stored as an empty one.
    for (const auto &[f, t] : texts) fld_put(r, f, e, t ? t : "");
  }
  // Element 0 of the dates field is kept for the employee's address, which is why the lines count
  // from 1.
  fld_put_dint(r, tt_field::dates, 0, low_word(name), high_word(name));
  uint8_t day[2];
  put_u16le(day, str_date_from_ymd(2026, 12, 21));
  fld_put(r, tt_field::period_start, 2, reinterpret_cast<const char *>(day));
  put_u16le(day, str_date_from_ymd(2026, 12, 27));
  fld_put(r, tt_field::period_end, 2, reinterpret_cast<const char *>(day));
  // With flags of 0 the flag word is left as the new record has it.
  if (flags) fld_put_dint(r, tt_field::flag_word, 2, flags, 0);
  const int64_t dma = rcwrt(db_, r);
  sb_free_module(r);
  EXPECT_NE(dma, 0);
  return dma;
}

int64_t ticket_session_test::item(const char *number, const char *desc, uint16_t flags,
                                  int64_t cost, const char *price,
                                  const std::vector<std::string> &part) {
  memory_module *r = rcalc(db_, dadfil(db_, get_item_table));
  EXPECT_NE(r, nullptr);
  if (!r) return 0;
  fld_put(r, 1, 1, number);
  fld_put(r, 2, 1, desc);
  // The entries of part fill field 3 from element 1 on. An empty list writes none, and a null
  // price likewise leaves field 9 untouched.
  for (size_t i = 0; i < part.size(); ++i)
    fld_put(r, 3, static_cast<int16_t>(i + 1), part[i].c_str());
  if (price) fld_put(r, 9, 1, price);
  fld_put_dint(r, -2, 2, flags, 0);
  // The 64-bit cost is passed as a low and a high word, like a record address.
  fld_put_dint(r, get_item_cost, 8, low_word(cost), high_word(cost));
  const int64_t dma = rcwrt(db_, r);
  sb_free_module(r);
  EXPECT_NE(dma, 0) << number;
  return dma;
}

void ticket_session_test::leave() {
  // Esc ends the screen only when there is nothing to abandon, so a test with unsaved typing
  // cannot leave this way.
  ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
}

void ticket_session_test::open() {
  // Opening does not wait for the screen to be idle, and a failure here returns only from open(),
  // not from the test that called it.
  ASSERT_EQ(session_open(s_, "TIMETICKET", &w_), session_ok) << msg_log_text(0);
  ASSERT_NE(block(), nullptr);
}

}  // namespace timecard_test
