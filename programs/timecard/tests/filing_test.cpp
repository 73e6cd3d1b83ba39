// Filing a ticket with F10 on a company with an employee at 20.00 an hour (burden 5.00 over it),
// accounts for wages, work in process and overhead, and jobs: the ticket record, its labor
// posting (journal record, entry, the jobs' lists), filing a changed ticket again, the
// refusals, and the hand-back to the screen that opened the ticket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "programs/common/ticket_record.h"
#include "programs/job/job_record.h"
#include "programs/journal/entry_record.h"
#include "ticket_session.h"

namespace timecard_test {
namespace {

// The key codes here are 310 plus the number of the function key: 320 is F10, and 314 further down
// is F4.
constexpr uint16_t key_file = 320;
constexpr int16_t emp_rate = -14, emp_burden = 68;

// Copies the text up to a zero or a 0xFF byte, so the result outlives the record it came from. The
// cast is needed because plain char may be signed, and 0xFF would then compare as -1 and never
// match.
std::string text_of(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

// SetUp files the employee, the accounts and the number counter. A test then types a ticket, files
// it, and follows the links in the stored records from ticket to journal record to entry.
// filed_ticket returns the employee's first ticket, so a test that files several in turn deletes
// the earlier one first.
class TicketFiling : public ticket_session_test {
 protected:
  void SetUp() override {
    ticket_session_test::SetUp();
    // 0x1 starts the screen, 0x2 adds a ticket and 0x4 changes a filed one.
    grant(0x1 | 0x2 | 0x4 | 0x10);
    ASSERT_EQ(up_define_table(db_, jrn_table_name, jrn_number_layout, nullptr), up_ok);
    // The leading plus makes the burden an amount on top of the rate: 20.00 + 5.00 = 25.00 an hour
    // of job cost. The expected postings rest on these two numbers.
    dana_ = employee("E100", "Dana Fields", {{emp_burden, {"+5.00"}}});
    set_rate(dana_, 2000);
    wages_ = file(get_gl_table, {{1, "6000"}, {2, "Wages"}});
    wip_ = file(get_gl_table, {{1, "1400"}, {2, "Work in process"}});
    overhead_ = file(get_gl_table, {{1, "5900"}, {2, "Overhead"}});
    set("OVERHEAD GL", "5900");
    // The first posting takes number 1001 and leaves the counter at 1002. The tests read from this
    // whether a number was used.
    store_counter("1001");
  }
  void TearDown() override {
    // Settings stored by a test are removed here, or the next one would start with its accounts.
    for (const char *k : {"OVERHEAD GL", "USEWIP", "WIP GL"}) up_store_set(nullptr, k, nullptr);
    ticket_session_test::TearDown();
  }
  // The rate is not in the name record: field 3 element 1 links to the payroll record, which is
  // read again for writing. The number is in the smallest unit of the rate, so 2000 is 20.00, but
  // 20.000 needs 20000 when three decimals are in use.
  void set_rate(int64_t name, int32_t cents) {
    memory_module *n = rcred(db_, low_word(name), high_word(name));
    ASSERT_NE(n, nullptr);
    const int64_t pay = fld_dint(n, 3, 1);
    sb_free_module(n);
    memory_module *p = rcredl(db_, low_word(pay), high_word(pay));
    ASSERT_NE(p, nullptr);
    fld_put_dint(p, emp_rate, 4, static_cast<uint32_t>(cents), 0);
    ASSERT_NE(rcwrtd(db_, p), 0);
  }
  void store_counter(const char *v) {
    ASSERT_EQ(smod_store_number(db_, "gj", "no", 0, globals_block()->station_id, v), 0);
  }
  // Asking does not use up the number: the refiling test reads 1002 twice in a row.
  std::string counter() {
    char v[40] = {};
    smod_next_number(db_, "gj", "no", 0, globals_block()->station_id, v, sizeof v - 1);
    return v;
  }
  // A job: its number, flag word and labor work-in-process account.
  int64_t job(const char *number, uint16_t flags = 0, int64_t wip = 0) {
    memory_module *r = rcalc(db_, dadfil(db_, get_job_table));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, job_fld_number, 1, number);
    if (flags) fld_put_dint(r, job_item_flags, 2, flags, 0);
    if (wip) fld_put_dint(r, job_fld_labor_wip, 0, low_word(wip), high_word(wip));
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  }
  // The closing tab leaves the prompt, so the text is entered as a user would enter it and not
  // just placed in the field.
  void type_at(const char *label, uint16_t line, const char *text) {
    click(label, line);
    keys((std::string(text) + "\t").c_str());
  }
  // The period is one week, Monday 12/21/2026 to Sunday 12/27/2026. The start date is also the
  // date expected on the journal entry.
  void open_for_dana() {
    open();
    type_at("NM", 1, "E100");
    type_at("SD", 1, "12212026");
    type_at("ED", 1, "12272026");
  }
  // A line: its date, hours and account typed, its job put as a job screen puts it.
  void line(uint16_t n, const char *hours, const char *account, int64_t job_dma) {
    // One line a day: no overtime.
    type_at("DT", n, ("12" + std::to_string(21 + n) + "26").c_str());
    type_at("UN", n, hours);
    if (account) type_at("GL", n, account);
    // The job is set as a link without typing; 0 leaves the line without a job.
    if (job_dma) put_link("GL5", n, job_dma);
  }
  // The log is emptied first, so a message found afterwards, or its absence, belongs to this
  // filing alone.
  void file_it() {
    msg_log_clear();
    key(key_file);
  }
  // Address 0 gives null without a read. The caller frees what it gets.
  memory_module *read(int64_t dma) {
    return dma ? rcred(db_, low_word(dma), high_word(dma)) : nullptr;
  }
  int64_t filed_ticket() { return tt_first_ticket_of(db_, dana_); }
  // The ticket keeps the address of its journal record in element 0 of the pay code field. 0 means
  // that nothing was posted, or that the ticket could not be read.
  int64_t journal_of(int64_t ticket) {
    memory_module *r = read(ticket);
    const int64_t j = r ? fld_dint(r, tt_field::pay_codes, 0) : 0;
    if (r) sb_free_module(r);
    return j;
  }
  // The entry's lines (amount, account) of a journal record.
  std::vector<trn_line> entry_lines(int64_t journal) {
    // Field jrn_fld_number is used in two ways: its text is the journal number, its link is the
    // address of the entry.
    memory_module *r = read(journal);
    EXPECT_NE(r, nullptr);
    const int64_t entry = r ? fld_dint(r, jrn_fld_number, 1) : 0;
    if (r) sb_free_module(r);
    trn_entry e{};
    std::vector<trn_line> lines(40);
    // The buffer holds 40 lines, enough for 13 groups of three. An entry that cannot be read gives
    // an empty list, which the callers catch by checking the size.
    if (!entry || trn_read(db_, entry, &e, lines.data(), 40) != 0) return {};
    // The entry's header as the posting gives it: the employee, the journal record, the
    // journal number as its reference, the period's start.
    EXPECT_EQ(e.name, dana_);
    EXPECT_EQ(e.document, journal);
    EXPECT_EQ(e.flags, trn_flag_posted);
    EXPECT_EQ(e.type, trn_type_journal);
    EXPECT_EQ(e.date, str_date_from_ymd(2026, 12, 21));
    memory_module *again = read(journal);
    if (again) {
      EXPECT_EQ(std::string(e.reference), text_of(again, jrn_fld_number, 1));
      sb_free_module(again);
    }
    // Cut to the lines really read, so that the size can be compared with the number of groups.
    lines.resize(static_cast<size_t>(e.line_count));
    return lines;
  }
  // A job that cannot be read gives the same empty list as a job with no tickets.
  std::vector<int64_t> tickets_of(int64_t job_dma) {
    memory_module *r = read(job_dma);
    std::vector<int64_t> v;
    for (int16_t e = 1; r && e <= fld_dint_count(r, job_fld_tickets); ++e)
      v.push_back(fld_dint(r, job_fld_tickets, e));
    if (r) sb_free_module(r);
    return v;
  }

  // Record addresses, set in SetUp. The tests compare them with the links stored in tickets and
  // entries.
  int64_t dana_ = 0, wages_ = 0, wip_ = 0, overhead_ = 0;
};

// Eight hours cost the job 8 x 25.00 = 200.00, of which 8 x 20.00 = 160.00 is wages and the other
// 40.00 overhead. Each group is therefore 20000, -16000, -4000. Every case uses its own job and
// deletes its ticket and journal record at the end, so the next one starts from the same state.
TEST_F(TicketFiling, TheLaborOfJobLinesIsPostedInGroupsOfThree) {
  struct Case {
    const char *name;
    const char *rate_decimals;
    int jobs_lines;     // lines 1..n on the job
    const char *cost2;  // "JCS" of line 2 put over the computed one (null: kept)
    size_t groups;
    int64_t cost, labor;  // of each group
  };
  const Case cases[] = {
      {"no job", nullptr, 0, nullptr, 0, 0, 0},
      {"two lines one job", nullptr, 2, nullptr, 2, 20000, 16000},
      {"job cost 0 skipped", nullptr, 2, "0", 1, 20000, 16000},
      {"empty cost passed over", nullptr, 3, "", 2, 20000, 16000},
      {"three rate decimals", "3", 1, nullptr, 1, 20000, 16000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set("PAY_RATE_DECIMAL", c.rate_decimals);
    // The payroll rate carries the decimals in use: 20.000.
    set_rate(dana_, c.rate_decimals ? 20000 : 2000);
    // The job is filed with its own work-in-process account and carries the case's name. A new job
    // for each case keeps the ticket lists apart.
    const int64_t kitchen = job(c.name, 0, wip_);
    open_for_dana();
    // The case without a job still types one line, since the ticket itself has to be filed there
    // too.
    const int lines = c.jobs_lines ? c.jobs_lines : 1;
    for (int i = 1; i <= lines; ++i)
      line(static_cast<uint16_t>(i), "8.00", "6000", c.jobs_lines ? kitchen : 0);
    if (c.rate_decimals) {
      // With three decimals the rate shows as 20000 and the job cost as 200000. The posting is in
      // cents all the same: 200000 / 10 = 20000, equal to the two-decimal cases.
      EXPECT_EQ(value("RT"), "20000");
      put("JCS", 1, "200000");  // 200.000: the job cost in the rates' decimals
    }
    // Null keeps the computed cost, while an empty string replaces it with nothing; the two must
    // not be confused.
    if (c.cost2) put("JCS", 2, c.cost2);
    file_it();
    EXPECT_EQ(value("@"), "Add:") << msg_log_text(0);
    const int64_t ticket = filed_ticket();
    ASSERT_NE(ticket, 0) << msg_log_text(0);
    const int64_t journal = journal_of(ticket);
    // A journal record exists exactly when there is something to post. The ticket is filed either
    // way.
    EXPECT_EQ(journal != 0, c.groups != 0);
    if (c.groups) {
      const std::vector<trn_line> l = entry_lines(journal);
      // A group is work in process, then wages, then overhead, in this order; the index 3 * g
      // picks the first line of group g.
      ASSERT_EQ(l.size(), 3 * c.groups);
      for (size_t g = 0; g < c.groups; ++g) {
        EXPECT_EQ(l[3 * g].amount, c.cost);
        EXPECT_EQ(l[3 * g].account, wip_) << "work in process in use";
        EXPECT_EQ(l[3 * g + 1].amount, -c.labor);
        EXPECT_EQ(l[3 * g + 1].account, wages_);
        EXPECT_EQ(l[3 * g + 2].account, overhead_);
        // Each group balances by itself, so the overhead amount is checked here without being
        // listed: 20000 - 16000 - 4000 = 0.
        EXPECT_EQ(l[3 * g].amount + l[3 * g + 1].amount + l[3 * g + 2].amount, 0);
      }
      memory_module *j = read(journal);
      ASSERT_NE(j, nullptr);
      EXPECT_EQ(text_of(j, jrn_fld_number, 1), "1001");
      EXPECT_EQ(text_of(j, jrn_fld_description, 1), "From timeticket dated:12/22/26");
      // The journal record numbers its lines as text: with two groups, element 6 holds "6".
      EXPECT_EQ(text_of(j, jrn_fld_tj_line, static_cast<int16_t>(3 * c.groups)),
                std::to_string(3 * c.groups));
      sb_free_module(j);
      EXPECT_EQ(tickets_of(kitchen), std::vector<int64_t>{ticket}) << "listed once";
      // One number for the ticket, however many groups it posts.
      EXPECT_EQ(counter(), "1002");
    } else {
      EXPECT_TRUE(tickets_of(kitchen).empty());
      EXPECT_EQ(counter(), "1001");
    }
    leave();
    // The next case's ticket is the only one of the employee.
    memory_module *t = rcredl(db_, low_word(ticket), high_word(ticket));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(rcdel(db_, t), 1);
    store_counter("1001");
    if (journal) {
      memory_module *j = rcredl(db_, low_word(journal), high_word(journal));
      ASSERT_NE(j, nullptr);
      ASSERT_EQ(rcdel(db_, j), 1);
    }
    set("PAY_RATE_DECIMAL", nullptr);
  }
}

// Nine hours on the job, one of them split off as overtime, and a line on the job below: every
// line is charged to the job, the overtime hour at its premium.
TEST_F(TicketFiling, TheOvertimeSplitOffAJobLineIsPostedWithTheLinesBelowIt) {
  const int64_t kitchen = job("KITCHEN", 0, wip_);
  open_for_dana();
  type_at("DT", 1, "122226");
  type_at("GL", 1, "6000");
  put_link("GL5", 1, kitchen);
  // The answer must be waiting before the hours are typed, because the question comes up during
  // that input. The pending count of 0 afterwards proves that it was asked.
  msg_script_expect("Overtime this date - make O/T line", "Y");
  type_at("UN", 1, "9.00");
  EXPECT_EQ(msg_script_pending(), 0);
  // Nine hours become 8.00 and 1.00, and the rate of the second line is 20.00 x 1.5 = 30.00.
  EXPECT_EQ(column("UN", 2), "800|100");
  EXPECT_EQ(column("RT", 2), "2000|3000");
  EXPECT_EQ(link("GL5", 2), kitchen);
  line(3, "4.00", "6000", kitchen);
  file_it();
  const int64_t ticket = filed_ticket();
  ASSERT_NE(ticket, 0) << msg_log_text(0);
  const std::vector<trn_line> l = entry_lines(journal_of(ticket));
  // Job cost (20.00 + 5.00 burden an hour, the premium on the 20.00), wages, overhead.
  const int64_t want[][3] = {{20000, -16000, -4000}, {3500, -3000, -500}, {10000, -8000, -2000}};
  // In numbers: 8 x 25.00 = 200.00; one overtime hour at 30.00 + 5.00 = 35.00, with 30.00 of it
  // wages; 4 x 25.00 = 100.00. The burden is not raised by the premium.
  ASSERT_EQ(l.size(), 9u);
  for (size_t g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(l[3 * g + k].amount, want[g][k]);
    EXPECT_EQ(l[3 * g].account, wip_);
    EXPECT_EQ(l[3 * g + 1].account, wages_);
  }
  EXPECT_EQ(tickets_of(kitchen), std::vector<int64_t>{ticket});
  leave();
}

// A user without the right to file a new ticket, or a change to a filed one, is told so, and
// what he typed stays on the screen; with the right the same ticket files.
TEST_F(TicketFiling, WithoutTheRightToFileTheTicketIsSaidAndKept) {
  // The first case lacks 0x2 for adding, the second 0x4 for changing. Both keep 0x1, the right
  // tt_ini asks for.
  struct Case {
    const char *what;
    bool filed_before;
    uint32_t rights;  // without the one filing needs
    const char *message, *mode;
  };
  const Case cases[] = {
      {"new", false, 0x1 | 0x4, "You have insufficient privileges to add this record.", "Add:"},
      {"changed", true, 0x1 | 0x2, "You have insufficient privileges to edit this record.",
       "Change:"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int64_t ticket = 0;
    if (c.filed_before) {
      ticket = file_ticket(dana_, {{"12222026", "800", "2000", "", "Framing"}});
      // pws_preamble still gives the calling screen at this point. The address has to be there
      // before open, since the start takes it from the parent.
      pws_preamble()->handoff_dma = ticket;
      open();
      ASSERT_EQ(block()->ticket_dma, ticket);
      type_at("UN", 1, "6.00");
      ASSERT_EQ(block()->changed, 1);
    } else {
      open_for_dana();
      line(1, "6.00", "6000", 0);
    }
    // The rights are cut only after the ticket is typed, so it is the filing that refuses and not
    // the start.
    grant(c.rights);
    file_it();
    EXPECT_GE(msg_log_find(c.message), 0) << msg_log_text(0);
    EXPECT_EQ(value("@"), c.mode);
    EXPECT_EQ(value("NM"), "E100");
    EXPECT_EQ(value("UN"), "600") << "the ticket stays as typed";
    if (c.filed_before) {
      memory_module *r = read(ticket);
      ASSERT_NE(r, nullptr);
      // The screen shows 600 while the record still has 800, so the refused change did not reach
      // the file.
      EXPECT_EQ(text_of(r, tt_field::hours, 1), "800") << "nothing written";
      sb_free_module(r);
    } else {
      EXPECT_EQ(filed_ticket(), 0);
    }
    // Nothing is typed again: the second filing works with what the refusal left on the screen.
    grant(0x1 | 0x2 | 0x4 | 0x10);
    file_it();
    EXPECT_EQ(value("@"), "Add:") << msg_log_text(0);
    if (!c.filed_before) ticket = filed_ticket();
    leave();
    memory_module *r = rcredl(db_, low_word(ticket), high_word(ticket));
    ASSERT_NE(r, nullptr) << msg_log_text(0);
    EXPECT_EQ(text_of(r, tt_field::hours, 1), "600");
    // The second case files a ticket for the same employee, so this one must be gone by then.
    ASSERT_EQ(rcdel(db_, r), 1);
  }
}

// The ticket stays at its address while its posting is replaced: the second journal record gets
// the number 1001 of the first, and the counter is not touched.
TEST_F(TicketFiling, FilingAChangedTicketAgainReusesItsJournalNumber) {
  const int64_t kitchen = job("KITCHEN", 0, wip_);
  open_for_dana();
  line(1, "8.00", "6000", kitchen);
  file_it();
  const int64_t ticket = filed_ticket();
  const int64_t first = journal_of(ticket);
  ASSERT_NE(first, 0) << msg_log_text(0);
  EXPECT_EQ(counter(), "1002");
  // Shown again and changed: 6 hours.
  leave();
  // Set after leave and before open, so that the new screen takes the ticket from its parent.
  pws_preamble()->handoff_dma = ticket;
  open();
  ASSERT_EQ(block()->ticket_dma, ticket);
  type_at("UN", 1, "6.00");
  EXPECT_EQ(block()->changed, 1);
  file_it();
  EXPECT_EQ(value("@"), "Add:") << msg_log_text(0);
  const int64_t second = journal_of(ticket);
  ASSERT_NE(second, 0);
  memory_module *j = read(second);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(text_of(j, jrn_fld_number, 1), "1001");
  sb_free_module(j);
  EXPECT_EQ(counter(), "1002") << "the counter stays";
  memory_module *gone = read(first);
  // The new journal record may land at the address of the old one. Reading that address then gives
  // the new record, so the check for null applies only when the two differ.
  if (first != second) {
    EXPECT_EQ(gone, nullptr) << "the old journal record is deleted";
  }
  if (gone) sb_free_module(gone);
  const std::vector<trn_line> l = entry_lines(second);
  ASSERT_EQ(l.size(), 3u);
  // Six hours at 20.00 are 120.00 of wages, posted as -12000; the eight hours of the first filing
  // no longer show.
  EXPECT_EQ(l[1].amount, -12000);
  EXPECT_EQ(tickets_of(kitchen), std::vector<int64_t>{ticket});
  leave();
}

// Two jobs are used so that taking the ticket off the lists is checked for more than the first
// line's job.
TEST_F(TicketFiling, DeletingATicketTakesBackItsPosting) {
  const int64_t kitchen = job("KITCHEN", 0, wip_), porch = job("PORCH", 0, wip_);
  open_for_dana();
  line(1, "8.00", "6000", kitchen);
  line(2, "4.00", "6000", porch);
  file_it();
  const int64_t ticket = filed_ticket();
  const int64_t journal = journal_of(ticket);
  ASSERT_NE(journal, 0) << msg_log_text(0);
  memory_module *j = read(journal);
  ASSERT_NE(j, nullptr);
  // The entry's address is kept now, because the journal record that holds it is gone after the
  // deletion.
  const int64_t entry = fld_dint(j, jrn_fld_number, 1);
  sb_free_module(j);
  EXPECT_EQ(tickets_of(porch), std::vector<int64_t>{ticket});
  leave();
  pws_preamble()->handoff_dma = ticket;
  open();
  msg_script_expect("Delete this record", "Y");
  key(318);
  EXPECT_EQ(read(ticket), nullptr);
  EXPECT_EQ(read(journal), nullptr);
  trn_entry e{};
  // No line buffer is passed; the call just asks whether the entry can still be read, and anything
  // but 0 means no.
  EXPECT_NE(trn_read(db_, entry, &e, nullptr, 0), 0) << "the entry is removed";
  EXPECT_TRUE(tickets_of(kitchen).empty());
  EXPECT_TRUE(tickets_of(porch).empty());
  leave();
}

TEST_F(TicketFiling, AnEntryTheJournalRefusesFilesNothing) {
  // No overhead account anywhere: the entry's overhead lines have none.
  set("OVERHEAD GL", nullptr);
  const int64_t kitchen = job("KITCHEN", 0, wip_);
  open_for_dana();
  line(1, "8.00", "6000", kitchen);
  file_it();
  EXPECT_GE(msg_log_find("Transaction not posted: one of its account lines has no account."), 0)
      << msg_log_text(0);
  EXPECT_EQ(filed_ticket(), 0) << "the ticket's first write is taken back";
  // With the address back at 0 the ticket counts as new, so the second filing below adds it
  // instead of looking for a record that was taken back.
  EXPECT_EQ(block()->ticket_dma, 0);
  EXPECT_TRUE(tickets_of(kitchen).empty());
  // The refused posting did not use up its number.
  EXPECT_EQ(counter(), "1001");
  EXPECT_EQ(value("NM"), "E100") << "the ticket stays as typed";
  EXPECT_EQ(value("UN"), "800");
  EXPECT_EQ(value("@"), "Add:");
  // With the account it files.
  set("OVERHEAD GL", "5900");
  file_it();
  EXPECT_NE(journal_of(filed_ticket()), 0) << msg_log_text(0);
  leave();
}

TEST_F(TicketFiling, ClosedJobsAndJobsWithoutWorkInProcessAreRefused) {
  struct Case {
    const char *name;
    uint16_t flags;
    bool wip;
    const char *message;
  };
  const Case cases[] = {
      {"CLOSED", 0x2, true,
       "Job CLOSED is closed or voided. You can't file or change this timeslip"},
      {"VOIDED", 0x1, true,
       "Job VOIDED is closed or voided. You can't file or change this timeslip"},
      {"NOWIP", 0, false, "No work-in-process account for job NOWIP"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t j = job(c.name, c.flags, c.wip ? wip_ : 0);
    open_for_dana();
    line(1, "8.00", "6000", 0);
    line(2, "8.00", "6000", j);
    file_it();
    EXPECT_GE(msg_log_find(c.message), 0) << msg_log_text(0);
    EXPECT_EQ(filed_ticket(), 0);
    EXPECT_EQ(w_->cur_line, 2);
    EXPECT_EQ(value("NM"), "E100") << "the ticket stays as typed";
    // The refused ticket is still on the screen with a name and no record, which tt_quit counts as
    // unsaved; its question needs an answer before the screen ends.
    msg_script_expect("Abandon your changes", "Y");
    leave();
  }
  // With the setting's account the job without its own files.
  set("WIP GL", "1400");
  // The job is filed without an account of its own, so the one found in the entry can only come
  // from the setting.
  const int64_t j = job("WITHSETTING", 0, 0);
  open_for_dana();
  line(1, "8.00", "6000", j);
  file_it();
  ASSERT_NE(filed_ticket(), 0) << msg_log_text(0);
  const std::vector<trn_line> l = entry_lines(journal_of(filed_ticket()));
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].account, wip_);
  leave();
}

TEST_F(TicketFiling, TheRecordHoldsTheLinesButNotATrailingEmptyOne) {
  const int64_t labor = item("LAB1", "Carpentry", 0x110, 250000, "350000", {"LABOR", "CARP"});
  open_for_dana();
  line(1, "8.00", "6000", 0);
  // Line 2: a category and no account anywhere (Dana's payroll record names none).
  type_at("DT", 2, "122326");
  type_at("CA", 2, "LAB1");
  type_at("UN", 2, "2.00");
  put("GL", 2, "");
  put_link("GL", 2, 0);
  // Line 3: a description only, hours and rate 0.
  put("DS", 3, "nothing");
  file_it();
  const int64_t ticket = filed_ticket();
  ASSERT_NE(ticket, 0) << msg_log_text(0);
  memory_module *r = read(ticket);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fld_text_count(r, tt_field::descriptions), 2) << "the empty line is dropped";
  EXPECT_EQ(text_of(r, tt_field::dates, 2), "122326");
  // Element 0 of the date field links to the employee, while the dates themselves start at element
  // 1.
  EXPECT_EQ(fld_dint(r, tt_field::dates, 0), dana_);
  EXPECT_EQ(fld_dint(r, tt_field::times_from, 1), wages_);
  EXPECT_EQ(fld_dint(r, tt_field::times_from, 3), 0) << "line 2 has no account";
  EXPECT_EQ(fld_dint(r, tt_field::rates, 2), labor) << "but its category";
  EXPECT_EQ(fld_dint(r, tt_field::pay_codes, 0), 0) << "no job: no posting";
  EXPECT_EQ(fld_dint(r, tt_field::period_start, 2), str_date_from_ymd(2026, 12, 21));
  EXPECT_EQ(fld_dint(r, tt_field::period_end, 2), str_date_from_ymd(2026, 12, 27));
  sb_free_module(r);
  leave();
}

TEST_F(TicketFiling, AShownTicketFiledUnchangedWritesNothingAndWarnsOnce) {
  // The last argument sets the ticket's flag word to 1, which marks it as used by a paycheck and
  // brings up the warning.
  const int64_t filed = file_ticket(dana_, {{"12222026", "800", "2000", "", "Framing"}}, 0x1);
  pws_preamble()->handoff_dma = filed;
  open();
  ASSERT_EQ(block()->ticket_dma, filed);
  file_it();
  EXPECT_EQ(value("@"), "Add:");
  memory_module *r = read(filed);
  ASSERT_NE(r, nullptr);
  // Refiled, the date would be stored as shown (six digits).
  EXPECT_EQ(text_of(r, tt_field::dates, 1), "12222026");
  EXPECT_EQ(fld_dint(r, tt_field::flag_word, 2), 1);
  sb_free_module(r);
  EXPECT_GE(msg_log_find("You MUST refile the paycheck\nafter altering the timeticket"), 0)
      << "a paycheck used the ticket";
  // Shown again on the same screen (F4) and filed: the warning is not repeated.
  key(314);
  // F4 brings back the ticket just filed. The screen was not left in between, so tt_ini has not
  // set refile_warned back to 0.
  ASSERT_EQ(block()->ticket_dma, filed);
  file_it();
  EXPECT_LT(msg_log_find("You MUST refile the paycheck\nafter altering the timeticket"), 0);
  leave();
}

TEST_F(TicketFiling, FilingATicketFromAnotherScreensPromptHandsItBack) {
  // The screen the ticket was opened from: its prompt 5, line 2.
  PWS *home = pws_preamble();
  // The calling screen gets a record of its own for this test, and its former data is put back at
  // the end.
  memory_module *kept_data = home->screen_data;
  memory_module *data = rctmp();
  ASSERT_NE(data, nullptr);
  home->screen_data = data;
  // A launch prompt and line on the parent say where the ticket was opened from, and filing writes
  // its result to that place.
  home->launch_prompt = home->cur_prompt = 5;
  home->launch_line = home->cur_line = 2;
  open_for_dana();
  line(1, "8.00", "6000", 0);
  msg_log_clear();
  // Here filing ends the screen, so the key is sent directly and the end of the session awaited;
  // leave is not called afterwards.
  ASSERT_EQ(session_key(s_, w_, key_file), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended) << msg_log_text(0);
  const int64_t ticket = filed_ticket();
  ASSERT_NE(ticket, 0);
  EXPECT_EQ(text_of(data, 5, 2), "E100");
  EXPECT_EQ(fld_dint(data, 5, 2), ticket);
  EXPECT_EQ(home->handoff_dma, ticket);
  EXPECT_STREQ(home->input_buf, "E100");
  EXPECT_NE(home->pws_flags9 & pws9_force_changed, 0u);
  // tt_quit clears this on its way out, so the parent is not taken for a launching screen a second
  // time.
  EXPECT_EQ(home->launch_prompt, 0);
  home->screen_data = kept_data;
  // The calling screen outlives this test. An address left here would be opened as a ticket by the
  // next screen started from it.
  home->handoff_dma = 0;
  home->cur_prompt = 0;
  home->cur_line = 0;
  home->pws_flags9 &= ~pws9_force_changed;
  home->input_buf[0] = 0;
  // Freed last, once the calling screen no longer points to it.
  sb_free_module(data);
}

}  // namespace
}  // namespace timecard_test
