/*
 * Sets up the company that a purchasing test runs on, and lets the test write prompts, run code as
 * a screen and file records directly. start comes first, because it fills s_ and db_, which the
 * other helpers use. It files the accounts before the System Defaults that link to them, and signs
 * on last. Record addresses and links are 64-bit values, split into low and high words when a
 * field stores them.
 */
#include "purch_session.h"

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
#include "common/screen.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"

namespace purch_test {

// An ASSERT that fails here returns from start alone; the caller has to check for a fatal failure
// before going on.
void purch_session_test::start(const char *prefix, const start_options &o) {
  company_session_options co;
  co.sources = o.sources;
  co.source_count = o.source_count;
  ASSERT_NO_FATAL_FAILURE(company_.start(prefix, &s_, &db_, co));
  ASSERT_EQ(pi_define_table(db_), up_ok);
  ASSERT_EQ(po_define_table(db_), up_ok);
  ASSERT_EQ(cd_define_table(db_), up_ok);
  payable_ = account("2000", "Accounts payable", 0x100);
  cash_ = account("1000", "Cash", 0x400);
  freight_ = account("5100", "Freight in");
  expense_ = account("6000", "Supplies");
  ASSERT_TRUE(put_system_default(db_, 1, o.terms));
  memory_module *d = rconel(db_, 10);
  ASSERT_NE(d, nullptr);
  const std::pair<int16_t, int64_t> accounts[] = {
      {5, payable_}, {1, cash_}, {49, freight_}, {15, expense_}};
  for (const auto &[element, dma] : accounts)
    fld_put_dint(d, 1, element, low_word(dma), high_word(dma));
  fld_put(d, 2, 1, o.terms);
  fld_put(d, 2, 13, "UPS");
  fld_put(d, 2, 45, o.company_text);
  ASSERT_NE(rcwrtd(db_, d), 0);
  company_session::sign_on(o.access, {{invoice_class, invoice_item, o.rights}});
}

void purch_session_test::stop() {
  company_session::stop(&s_);
}

void purch_session_test::TearDown() {
  company_.end(&s_);
}

// Prompt 0 means the screen has no such label; the failure ends this call, not the test.
void purch_session_test::put(PWS *w, const char *label, const char *text, uint16_t line) {
  const uint16_t p = session_prompt(s_, w, label);
  ASSERT_NE(p, 0) << label;
  EXPECT_EQ(fld_put(session_data(s_, w), static_cast<int16_t>(p), static_cast<int16_t>(line), text),
            fld_ok);
}

void purch_session_test::put_link(PWS *w, const char *label, int64_t v, uint16_t line) {
  const uint16_t p = session_prompt(s_, w, label);
  ASSERT_NE(p, 0) << label;
  fld_put_dint(session_data(s_, w), static_cast<int16_t>(p), static_cast<int16_t>(line),
               low_word(v), high_word(v));
}

// fn runs only once the screen is held and its handler locked. An ASSERT failing inside fn returns
// from fn alone, so the home work space is still put back before the unlock.
void purch_session_test::as_screen(PWS *w, const std::function<void()> &fn, const char *answer) {
  scr_drive_hold hold(w, answer);
  ASSERT_TRUE(hold.held());
  ASSERT_TRUE(scr_handler_lock(w, scr_drive_default_ms));
  PutPWS(w);
  fn();
  PutPWS(hold.get()->home);
  scr_handler_unlock(w);
}

int64_t purch_session_test::account(const char *number, const char *name, uint32_t flags) {
  return record(get_gl_table, {{1, number}, {2, name}}, {}, {{-20, 4, flags}});
}

// Returns 0 if the record can't be allocated; failures here are non-fatal, so the caller goes on.
int64_t purch_session_test::record(
    const char *table, std::initializer_list<std::pair<int16_t, const char *>> texts,
    std::initializer_list<std::pair<int16_t, int64_t>> links,
    std::initializer_list<std::tuple<int16_t, int32_t, int64_t>> raws) {
  memory_module *r = rcalc(db_, dadfil(db_, table));
  EXPECT_NE(r, nullptr) << table;
  if (!r) return 0;
  for (const auto &[field, text] : texts) fld_put(r, field, field == 10 ? 0 : 1, text);
  // Next free element per field: links {5, a}, {5, b}, {7, c} fill elements 1 and 2 of field 5 and
  // element 1 of field 7. Link fields must lie in 0 to 63.
  std::vector<int16_t> next(64, 1);
  for (const auto &[field, v] : links) {
    fld_put_dint(r, field, next[static_cast<size_t>(field)]++, low_word(v), high_word(v));
  }
  // A zero value is not written, so an account without flags leaves its flag item untouched.
  for (const auto &[item, width, v] : raws)
    if (v) fld_put_dint(r, item, static_cast<int16_t>(width), low_word(v), high_word(v));
  const int64_t dma = rcwrt(db_, r);
  sb_free_module(r);
  EXPECT_NE(dma, 0) << table;
  return dma;
}

// An unreadable record and one without links both give an empty list.
std::vector<int64_t> purch_session_test::links_of(int64_t dma, int16_t field) {
  std::vector<int64_t> out;
  memory_module *r = rcred(db_, low_word(dma), high_word(dma));
  if (!r) return out;
  for (int16_t e = 1; e <= fld_dint_count(r, field); ++e) out.push_back(fld_dint(r, field, e));
  sb_free_module(r);
  return out;
}

}  // namespace purch_test
