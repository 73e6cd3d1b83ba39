/*
 * Runs a real session on a new company for each test and drives the job screen the way a user
 * would. SetUp starts the session and fills in the session and database handles that the other
 * methods share, so nothing else works before it. Typing goes through go to reach a prompt, then
 * sends the text and waits until the session is idle, so that a check reads a settled screen.
 * Records can also be filed and read directly, past the screen. Questions are answered from a
 * queue, which has to be filled before the key that raises them.
 */
#include "job_session.h"

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "job_record.h"

namespace job_test {

namespace {
// session_step takes an event together with its key code: Enter goes with 13, Tab with 9, and the
// arrow events with 0.
constexpr uint16_t ev_enter = 1, ev_down = 2, ev_up = 3, ev_tab = 4;
}

void job_session_test::SetUp() {
  company_session_options co;
  co.input = session_input_steps;
  ASSERT_NO_FATAL_FAILURE(company_.start("vanta_job", &s_, &db_, co));
  // The clerk has the job's rights and no access bits.
  up_sign_on(clerk);
  // Rights are stored for the clerk after the sign-on; without them the job screen would not be
  // the clerk's to use.
  ASSERT_EQ(up_store_set_right(clerk, job_class, job_item, 0xFFFF), up_ok);
  // A fixed work date keeps results from changing with the day on which the tests run.
  globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
}

void job_session_test::TearDown() {
  company_.end(&s_);
}

// A failure is recorded but does not stop the test, so callers check the result for null before
// using it.
PWS *job_session_test::open() {
  PWS *w = nullptr;
  EXPECT_EQ(session_open(s_, "JOB", &w), session_ok) << msg_log_text(0);
  return w;
}

void job_session_test::leave(PWS *w) {
  session_answer("Y");
  ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
}

void job_session_test::go(PWS *w, const char *label, uint16_t line) {
  const uint16_t p = session_prompt(s_, w, label);
  ASSERT_NE(p, 0) << label;
  for (int i = 0; i < 1000 && (w->cur_prompt != p || w->cur_line != line); ++i) {
    uint16_t ev = ev_tab, k = 9;
    if (w->cur_prompt == p) {
      ev = w->cur_line < line ? ev_down : ev_up;
      k = 0;
    }
    ASSERT_EQ(session_step(s_, w, ev, k, nullptr), session_ok);
    // The cursor's position is read again at the top of the loop, so each move must be finished
    // first.
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  ASSERT_EQ(w->cur_prompt, p) << label;
  ASSERT_EQ(w->cur_line, line) << label;
}

void job_session_test::type(PWS *w, const char *label, const char *text, uint16_t line) {
  go(w, label, line);
  // A failed ASSERT in go returns from go alone; without this the text would land in whichever
  // prompt the cursor is at.
  if (HasFatalFailure()) return;
  ASSERT_EQ(session_step(s_, w, ev_enter, 13, text), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
}

void job_session_test::key(PWS *w, uint16_t code) {
  ASSERT_EQ(session_key(s_, w, code), session_ok);
  // A key may close the screen or leave it waiting, so any outcome but a timeout is accepted.
  const int32_t rc = session_wait(s_, w, session_wait_ms);
  ASSERT_NE(rc, session_timeout);
}

std::string job_session_test::value(PWS *w, const char *label, uint16_t line) {
  char v[2100] = {};
  return session_value(s_, w, session_prompt(s_, w, label), line, v, sizeof v);
}

// The prompt's number doubles as its field number in the session's data, and the line is the
// element.
int64_t job_session_test::link(PWS *w, const char *label, uint16_t line) {
  return fld_dint(session_data(s_, w), static_cast<int16_t>(session_prompt(s_, w, label)),
                  static_cast<int16_t>(line));
}

// Sets the links it is given and no others: listing a sub-job does not write that sub-job's
// master. Zero links and an empty title are left unset.
int64_t job_session_test::file_job(const job_spec &j) {
  memory_module *r = rcalc(db_, job_file_no(db_));
  EXPECT_NE(r, nullptr);
  if (!r) return 0;
  fld_put(r, job_fld_number, 0, j.number.c_str());
  if (!j.title.empty()) fld_put(r, job_fld_title, 0, j.title.c_str());
  fld_put_dint(r, job_item_flags, 2, j.flags, 0);
  if (j.master) fld_put_dint(r, job_fld_master, 0, low_word(j.master), high_word(j.master));
  if (j.customer) fld_put_dint(r, job_fld_customer, 0, low_word(j.customer), high_word(j.customer));
  for (size_t i = 0; i < j.subjobs.size(); ++i)
    fld_put_dint(r, job_fld_subjobs, static_cast<int16_t>(i + 1), low_word(j.subjobs[i]),
                 high_word(j.subjobs[i]));
  for (size_t i = 0; i < j.tickets.size(); ++i)
    fld_put_dint(r, job_fld_tickets, static_cast<int16_t>(i + 1), low_word(j.tickets[i]),
                 high_word(j.tickets[i]));
  if (j.begun) fld_put_dint(r, job_item_date_b, 2, j.begun, 0);
  const int64_t dma = rcwrt(db_, r);
  sb_free_module(r);
  EXPECT_NE(dma, 0) << j.number;
  return dma;
}

// The name and the customer point at each other, so the name is written twice: once to get an
// address, and again when the customer's is known. The second write must keep the first address,
// which the customer already holds. The name's address is returned, as that is what a job's
// customer link holds.
int64_t job_session_test::customer(const char *id, const char *name) {
  memory_module *n = rcalc(db_, dadfil(db_, get_name_table));
  fld_put(n, 1, 1, id);
  fld_put(n, 2, 1, name);
  fld_put_dint(n, -2, 2, get_name_customer, 0);
  const int64_t name_dma = rcwrt(db_, n);
  memory_module *c = rcalc(db_, dadfil(db_, get_customer_table));
  fld_put_dint(c, 1, 1, low_word(name_dma), high_word(name_dma));
  const int64_t customer_dma = rcwrt(db_, c);
  sb_free_module(c);
  fld_put_dint(n, 1, 1, low_word(customer_dma), high_word(customer_dma));
  rcwrt(db_, n);
  sb_free_module(n);
  return name_dma;
}

int64_t job_session_test::find(const char *number) {
  return job_find(db_, number);
}

memory_module *job_session_test::read(int64_t dma) {
  return job_read(db_, dma);
}

std::string job_session_test::stored_next() {
  char out[40] = {};
  // One byte is held back, so the zeroed buffer still ends the text at full length.
  smod_next_number(db_, "job", "nu", 0, globals_block()->station_id, out, sizeof out - 1);
  return out;
}

// Searches the whole log for a part of a message, so a test clears the log first if an earlier
// message could match.
bool job_session_test::shown(const char *part) {
  return msg_log_find(part) >= 0;
}

}  // namespace job_test
