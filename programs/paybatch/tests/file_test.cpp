// Filing a batch on a company of the test's own: the check numbers of both sequences and the
// next numbers stored after the run; each paycheck's journal entry and the line numbers its
// record keeps; the employee's year-to-date figures; a paycheck the journal refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_company.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "paybatch.h"
#include "payroll.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/paycheck_record.h"
#include "programs/common/ticket_record.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/script_guard.h"
#include "testsupport/use_pws.h"

namespace {

namespace fs = std::filesystem;

constexpr char clerk[] = "CLERK";
// Expected journal lines tell accounts apart by these values alone, so another account in a test
// needs a number other than 900 and 500.
constexpr int64_t cash = 900, wages = 500;

// A null pointer gives an empty string. Text is cut at the first 0xFF byte, and without one find
// returns npos, so the whole text is kept.
std::string text_of(const char *t) {
  std::string s = t ? t : "";
  return s.substr(0, s.find('\xFF'));
}

// One journal line as the tests expect it. The defaulted comparison lets whole vectors be
// compared, so the order of the lines in an entry counts as well as their content.
struct line {
  int64_t amount, account;
  bool operator==(const line &) const = default;
};

// gtest prints a mismatch through this operator; without it a failed comparison would show the raw
// bytes of the struct.
std::ostream &operator<<(std::ostream &o, const line &l) {
  return o << "{" << l.amount << " @" << l.account << "}";
}

// A test makes its employee records first, then calls open(), put() for the prompts, batch() for
// the work file and file() for the handler. The results are read back from the stored records,
// since the handler returns drive_ok for a refused batch too.
class BatchFile : public ::testing::Test {
 protected:
  // The company has to be open before anything else, because the table definitions and the
  // defaults are written through the db_ it gives. The assertion around the helper ends the set-up
  // at once if that fails.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        open_batch_company("/tmp/paybatch_file_XXXXXX", clerk, folder_, s_, db_, true));
    ASSERT_EQ(tt_define_tables(db_), up_ok);
    ASSERT_EQ(pj_define_table(db_), up_ok);
    // A fixed work date keeps the results independent of the day the tests run.
    globals_block()->work_date = str_date_from_ymd(2026, 3, 7);
    // The state and pay period are the same two values that employee() writes into each payroll
    // record.
    ASSERT_TRUE(put_system_default(db_, 5, "MN"));
    ASSERT_TRUE(put_system_default(db_, 15, "W"));
  }
  // This runs after a failed assertion too, so it closes only what was opened: a null w_ or s_
  // means there is nothing to close. The session is stopped before its folder is removed.
  void TearDown() override {
    if (w_) {
      // Leaving a batch that still holds images brings up a question, so its answer is queued
      // before the Escape key is sent. ARefusedEntryStopsFiling ends this way, with image_count
      // still 3.
      if (block()->image_count) msg_script_expect("Quit anyway", "Y");
      EXPECT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
      EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    }
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    msg_script_clear();
    up_sign_on("");
    // The environment belongs to the process, so a value left here would reach the next test in
    // the same run.
    for (const char *v : {"TMPDIR", "XDG_RUNTIME_DIR"}) unsetenv(v);
    // With an error_code remove_all reports a failure there instead of throwing out of the
    // tear-down.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  static uint16_t day(int y, int m, int d) { return str_date_from_ymd(y, m, d); }

  // An employee with his name record: raw items, texts (field, elements 1..) and posting
  // accounts (account a, its G/L link).
  int64_t employee(const char *name, const std::vector<std::pair<int16_t, int64_t>> &items = {},
                   const std::vector<std::pair<int16_t, std::vector<std::string>>> &texts = {},
                   const std::vector<std::pair<int, int64_t>> &accounts = {}) {
    // The two records point at each other, so three writes are needed: the name record to get its
    // address, the payroll record holding that address, and the name record again with the payroll
    // address. After rcwrt a module still belongs to the caller, as n is used again and p is
    // freed; no code here touches a module once rcwrtd has had it.
    memory_module *n = rcalc(db_, dadfil(db_, get_name_table));
    EXPECT_NE(n, nullptr);
    fld_put(n, 1, 1, name);
    fld_put(n, 2, 1, name);
    const int64_t name_dma = rcwrt(db_, n);
    memory_module *p = rcalc(db_, dadfil(db_, get_employee_table));
    fld_put_dint(p, 1, 0, low_word(name_dma), high_word(name_dma));
    fld_put(p, emp_field::department, 1, name);
    fld_put(p, emp_field::pay_period, 1, "W");
    fld_put(p, emp_field::state, 1, "MN");
    for (const auto &[item, v] : items) {
      // For a raw item the third argument of fld_put_dint is a width, and the reader has to use
      // the same one: -20 goes in with width 2 and YearToDate reads it back with item(e, -20, 2).
      const int16_t width = (item == -2 || item == -8 || item == -20 || item == -148) ? 2 : 4;
      fld_put_dint(p, item, width, static_cast<uint32_t>(v), 0);
    }
    // Position 0 of the vector becomes element 1: {21, {"100", "49000"}} sets elements 1 and 2 of
    // field 21.
    for (const auto &[f, elements] : texts)
      for (size_t e = 0; e < elements.size(); ++e)
        fld_put(p, f, static_cast<int16_t>(e + 1), elements[e].c_str());
    // A link takes two elements, so account a starts at element 2a - 1: {6, 600} is written at
    // element 11.
    for (const auto &[a, link] : accounts)
      fld_put_dint(p, emp_field::tax_accounts, static_cast<int16_t>(2 * a - 1),
                   static_cast<uint32_t>(link), 0);
    const int64_t dma = rcwrt(db_, p);
    sb_free_module(p);
    EXPECT_NE(dma, 0);
    // The name record leads to the payroll record.
    fld_put_dint(n, 3, 0, low_word(dma), high_word(dma));
    EXPECT_NE(rcwrtd(db_, n), 0);
    return dma;
  }
  // The caller owns the module returned and frees it with sb_free_module. A record that is to be
  // written back is read with rcredl instead.
  memory_module *read(int64_t dma) { return rcred(db_, low_word(dma), high_word(dma)); }
  // A value of width 4 is taken as signed 32 bits, so 0xFFFFFFFF comes back as -1. A narrower one
  // is returned as fld_dint gives it, which suits the dates and flag words read with width 2.
  int64_t item(int64_t dma, int16_t i, int width = 4) {
    memory_module *r = read(dma);
    const int64_t v = fld_dint(r, i, static_cast<int16_t>(width));
    sb_free_module(r);
    return width == 4 ? static_cast<int32_t>(static_cast<uint32_t>(v)) : v;
  }
  // The text is copied into a string before the module is freed, so the result does not depend on
  // the record's memory.
  std::string field(int64_t dma, int16_t f, int16_t e) {
    memory_module *r = read(dma);
    const std::string t = text_of(fld_text(r, f, e));
    sb_free_module(r);
    return t;
  }

  // A paycheck of the employee paid wholly by one distribution line.
  static pb_image paycheck(int64_t emp, int32_t gross, int64_t account = wages) {
    // Everything not set here is zero. Gross, net and the one distribution line are equal, so the
    // entry balances: 1000 gives 1000 on wages and -1000 on cash. A test that adds a deduction or
    // a credit must change net itself, or the entry no longer adds up to 0.
    pb_image im{};
    im.employee = emp;
    im.gross = gross;
    im.net = gross;
    im.distribution_amount[0] = gross;
    im.distribution_account[0].gl_account = account;
    return im;
  }

  void open() {
    ASSERT_EQ(session_open(s_, "PAYBATCH", &w_), session_ok) << msg_log_text(0);
    ASSERT_NE(pb_block_of(w_), nullptr);
  }
  pb_block *block() const { return pb_block_of(w_); }
  // The prompt is written under the screen's hold, with w_ made this thread's screen, because
  // fld_put is given no module and so has nothing else to tell it which screen is meant. The hold
  // ends with the function. A failed ASSERT returns from put() only, not from the test.
  void put(uint16_t prompt, const std::string &text) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    fld_put(nullptr, static_cast<int16_t>(prompt), 1, text.c_str());
  }
  // Reads what the screen shows now, which may be a number it offered itself and not one a test
  // typed.
  std::string prompt(uint16_t p) {
    scr_drive_hold hold(w_);
    use_thread_pws(w_);
    return text_of(fld_text(nullptr, static_cast<int16_t>(p), 1));
  }
  // The batch of these images in the work file, the cash account given.
  void batch(const std::vector<pb_image> &images) {
    // The work file is emptied first because a test may load several batches into one screen, as
    // QuestionsBeforeFiling does. Images are numbered from 1, and image_count is set after they
    // are all written. Posting account 0 is the one that takes the net pay, so its link appears in
    // the cash line of the expected entries.
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    pb_block *b = block();
    ASSERT_TRUE(pb_work_file_empty(b));
    for (size_t n = 0; n < images.size(); ++n)
      ASSERT_TRUE(pb_image_write(b, static_cast<uint32_t>(n + 1), images[n]));
    b->image_count = static_cast<uint16_t>(images.size());
    b->posting_accounts[0] = RelGL{};
    b->posting_accounts[0].gl_account = cash;
  }
  // The file key's handler, "YES" answered, then the questions after it.
  void file(const std::vector<std::pair<const char *, const char *>> &then = {}) {
    // Answers are queued before the handler is called, since the questions come up while it runs.
    // The drive_ok checked below says only that the handler ran: it is also the result when a
    // negative net or the journal stops the filing.
    msg_script_expect("File now", "YES");
    for (const auto &[q, a] : then) msg_script_expect(q, a);
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    EXPECT_EQ(scr_drive_call(hold.get(), "paybatch", "file", nullptr, nullptr), drive_ok);
  }
  // Variant 1 is the regular sequence and variant 2 the direct-deposit one. The buffer starts
  // zeroed, so a sequence with no number stored reads as an empty string.
  std::string stored(int variant) {
    char n[40] = {};
    smod_next_number(db_, "pj", "no", variant, "", n, 39);
    return n;
  }
  // The journal lines of the paycheck filed under number (their amounts add up to 0).
  std::vector<line> entry_of(const char *number) {
    std::vector<line> out;
    // The way leads from the check number to the paycheck record and from there to the journal
    // entry, whose number is kept as an integer in the same field that holds the check number as
    // text. The entry must name the paycheck as its document in return.
    const int64_t pj = pj_find_number(db_, number);
    EXPECT_NE(pj, 0) << number;
    // ASSERT cannot be used in a function that returns a value, so a missing paycheck is reported
    // by EXPECT and left here with an empty list.
    if (!pj) return out;
    memory_module *r = read(pj);
    const int64_t entry = fld_dint(r, pj_field::number, 1);
    sb_free_module(r);
    trn_entry head{};
    std::vector<trn_line> lines(100);
    EXPECT_EQ(trn_read(db_, entry, &head, lines.data(), 100), 0);
    EXPECT_EQ(head.document, pj);
    EXPECT_EQ(head.type, trn_type_paycheck);
    int64_t sum = 0;
    // The head may count more lines than were asked for, so the loop also stops at the 100 the
    // vector holds.
    for (int32_t i = 0; i < head.line_count && i < 100; ++i) {
      out.push_back({lines[static_cast<size_t>(i)].amount, lines[static_cast<size_t>(i)].account});
      sum += lines[static_cast<size_t>(i)].amount;
    }
    // Every entry a test reads through this function is checked for balance, whatever lines the
    // test itself expects.
    EXPECT_EQ(sum, 0) << "the entry of " << number << " balances";
    return out;
  }

  ScriptGuard guard_;
  std::string folder_;
  session *s_ = nullptr;
  // Null whenever no batch screen is open. A test that closes the screen itself must set it back
  // to null, or TearDown sends keys to a screen that has ended.
  PWS *w_ = nullptr;
  int16_t db_ = 0;
};

// The numbers of a run and the next numbers stored after it.
TEST_F(BatchFile, CheckNumbers) {
  // One run of the batch with the state of both sequences before and after it. The employees and
  // numbers lists run in parallel, and the first number must not be empty because the message
  // check below uses it.
  struct Case {
    const char *what;
    const char *regular, *direct;  // stored before the run ("" none)
    const char *typed;
    bool deposit_batch;                // prompt 15 "Y"
    std::vector<char> employees;       // 'R' regular, 'D' direct deposit, '-' empty image
    std::vector<std::string> numbers;  // in the order of the employees, "" none
    const char *regular_after, *direct_after;
  };
  // The cases share one company, so a number filed by an earlier case is taken for the later ones.
  // The typed number starts the direct-deposit sequence when the batch is a deposit batch, else
  // the regular one. The stored number only moves up: 9050 used with 9000 stored gives 9051, while
  // 5010 used would give 5011 and leaves 9000 standing.
  const Case cases[] = {
      {"typed 1001, 1003 taken",
       "900",
       "",
       "1001",
       false,
       {'R', 'R', 'R'},
       {"1001", "1002", "1004"},
       "1005",
       ""},
      {"direct deposit takes the typed number",
       "700",
       "5001",
       "5005",
       true,
       {'D', 'R', 'D'},
       {"5005", "700", "5006"},
       "701",
       "5007"},
      {"stored 2000 after 1500 stays", "2000", "", "1500", false, {'R'}, {"1500"}, "2000", ""},
      {"5010 used with 9000 stored", "10", "9000", "5010", true, {'D'}, {"5010"}, "10", "9000"},
      {"9050 used with 9000 stored", "10", "9000", "9050", true, {'D'}, {"9050"}, "10", "9051"},
      {"no direct-deposit check", "10", "5001", "20", false, {'R'}, {"20"}, "21", "5001"},
      {"an empty image gets no number",
       "10",
       "",
       "30",
       false,
       {'R', '-', 'R'},
       {"30", "", "31"},
       "32",
       ""},
  };
  int run = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ++run;
    ASSERT_EQ(smod_store_number(db_, "pj", "no", 1, "", c.regular), 0);
    // A null number clears the sequence. The third case needs this, as the second has left 5007
    // stored and the third expects none.
    ASSERT_EQ(smod_store_number(db_, "pj", "no", 2, "", c.direct[0] ? c.direct : nullptr), 0);
    // A paycheck record with nothing but its number is enough to make 1003 taken, so the third
    // check of the first case goes from 1002 to 1004.
    if (run == 1) {
      // 1003 was used before.
      memory_module *r = rcalc(db_, pj_file(db_));
      fld_put(r, pj_field::number, 1, "1003");
      ASSERT_NE(rcwrt(db_, r), 0);
      sb_free_module(r);
    }
    std::vector<pb_image> images;
    std::vector<int64_t> emps;
    for (size_t i = 0; i < c.employees.size(); ++i) {
      // employee() puts this name into the department too, and the filed paycheck carries the
      // department. That is how the checks below tell which employee got which number.
      const std::string name = "E" + std::to_string(run) + "_" + std::to_string(i);
      if (c.employees[i] == '-') {
        images.push_back(pb_image{});
        emps.push_back(0);
        continue;
      }
      std::vector<std::pair<int16_t, std::vector<std::string>>> texts;
      // A direct-deposit employee has the flag, a bank and an account number; the regular one is
      // left without all three.
      if (c.employees[i] == 'D')
        texts = {{emp_field::direct_deposit, {"Y"}},
                 {emp_field::deposit_bank, {"BANK"}},
                 {emp_field::deposit_account, {"123"}}};
      emps.push_back(employee(name.c_str(), {}, texts, {{6, 600}}));
      images.push_back(paycheck(emps.back(), 1000));
    }
    ASSERT_NO_FATAL_FAILURE(open());
    put(pb_prompt::check_number, c.typed);
    put(pb_prompt::direct_deposit, c.deposit_batch ? "Y" : "N");
    ASSERT_NO_FATAL_FAILURE(batch(images));
    file();
    for (size_t i = 0; i < c.employees.size(); ++i) {
      SCOPED_TRACE(i);
      if (c.numbers[i].empty()) continue;
      const int64_t pj = pj_find_number(db_, c.numbers[i].c_str());
      ASSERT_NE(pj, 0) << c.numbers[i];
      EXPECT_EQ(field(pj, pj_field::department, 1),
                "E" + std::to_string(run) + "_" + std::to_string(i));
    }
    EXPECT_EQ(stored(1), c.regular_after);
    EXPECT_EQ(stored(2), c.direct_after);
    EXPECT_EQ(block()->image_count, 0) << "a new batch";
    const int said = msg_log_find("These check numbers were assigned. Write them down.");
    ASSERT_GE(said, 0);
    // The starting number named is that of the first image, also in a mixed batch: 5005 in the
    // second case, although the regular check 700 is lower.
    EXPECT_NE(std::string(msg_log_text(said)).find("Starting: " + c.numbers[0]), std::string::npos);
    // The log is cleared so that the next case finds its own message and not this one.
    msg_log_clear();
    EXPECT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    w_ = nullptr;
  }
}

// The workstation's number, which the batch screen and the single paycheck offer, moves past
// the checks a batch wrote, never back; a workstation without one of its own gets none.
TEST_F(BatchFile, TheWorkstationsNumberMovesPastTheBatch) {
  // The workstation's number is variant 0, stored under the station's id. The flag for numbering
  // with the disbursements moves it from screen "pj" to screen "cd".
  struct Case {
    const char *what;
    bool in_disbursements;  // checks numbered with the disbursements
    const char *own;        // the workstation's number before ("" none)
    const char *typed;      // over the number shown ("" keeps it)
    const char *checks[2];
    const char *own_after;
  };
  // The number moves only if the next one after the batch is higher: checks 1001 and 1002 turn
  // 1001 into 1003, but 2001 and 2002 would give 2003 and leave 5000 as it is.
  const Case cases[] = {
      {"moves on", false, "1001", "", {"1001", "1002"}, "1003"},
      {"beyond stays", false, "5000", "2001", {"2001", "2002"}, "5000"},
      {"none of its own", false, "", "3001", {"3001", "3002"}, ""},
      {"disbursements' moves on", true, "4001", "", {"4001", "4002"}, "4003"},
      {"disbursements' beyond stays", true, "9000", "6001", {"6001", "6002"}, "9000"},
  };
  global_block *gb = globals_block();
  int run = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ++run;
    const char *screen = c.in_disbursements ? "cd" : "pj";
    // Both screens' numbers are cleared first, so that one left by the case before cannot be
    // picked up from the wrong sequence.
    for (const char *s : {"pj", "cd"})
      ASSERT_EQ(smod_store_number(db_, s, "no", 0, gb->station_id, nullptr), 0);
    ASSERT_EQ(smod_store_number(db_, screen, "no", 0, gb->station_id, c.own[0] ? c.own : nullptr),
              0);
    // The flag has to be set before the screen opens, because the number is expected in the prompt
    // straight after opening.
    if (c.in_disbursements)
      gb->system_flags |= gb_sys_checks_in_disbursements;
    else
      gb->system_flags &= ~gb_sys_checks_in_disbursements;
    std::vector<pb_image> images;
    for (int i = 0; i < 2; ++i) {
      const std::string name = "W" + std::to_string(run) + "_" + std::to_string(i);
      images.push_back(paycheck(employee(name.c_str(), {}, {}, {{6, 600}}), 1000));
    }
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(prompt(pb_prompt::check_number), c.own);
    if (c.typed[0]) put(pb_prompt::check_number, c.typed);
    ASSERT_NO_FATAL_FAILURE(batch(images));
    file();
    for (const char *n : c.checks) EXPECT_NE(pj_find_number(db_, n), 0) << n;
    char own[40] = {};
    smod_next_number(db_, screen, "no", 0, gb->station_id, own, 39);
    EXPECT_STREQ(own, c.own_after);
    // What the next batch and the single paycheck offer.
    EXPECT_EQ(prompt(pb_prompt::check_number), c.own_after);
    // The batch screen and the single paycheck must offer the same number after the run.
    EXPECT_EQ(pj_paycheck_number(db_), c.own_after);
    msg_log_clear();
    EXPECT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    w_ = nullptr;
  }
  // The last cases leave the flag set in the shared global block, where it would change the
  // numbering for whatever runs next.
  gb->system_flags &= ~gb_sys_checks_in_disbursements;
}

// Wages, two taxes with the employer's match, and the cash: each on its account, the record
// keeping each line's number where the paycheck program reads it.
TEST_F(BatchFile, PostingTheTaxes) {
  // As the expected entry shows, account 6 takes tax_2, account 2 the employee's share of tax_4,
  // account 1 the employer's liability and account 11 the employer's expense.
  const int64_t e = employee("TAXES", {}, {}, {{1, 101}, {2, 102}, {6, 106}, {11, 111}});
  pb_image im = paycheck(e, 100000);
  im.tax_2 = 12000;
  im.tax_4_employee = 6200;
  im.tax_4_employer = 6200;
  // Only the employee's own taxes lower the net: 100000 - 12000 - 6200 = 81800. The employer's
  // 6200 is posted twice with opposite signs and so does not touch it.
  im.net = 81800;
  // The second: an employer's share without its liability account posts nothing.
  const int64_t e2 = employee("NO MATCH", {}, {}, {{2, 102}, {11, 111}});
  pb_image im2 = paycheck(e2, 50000);
  im2.tax_4_employee = 3100;
  im2.tax_4_employer = 3100;
  im2.net = 46900;
  ASSERT_NO_FATAL_FAILURE(open());
  put(pb_prompt::check_number, "100");
  ASSERT_NO_FATAL_FAILURE(batch({im, im2}));
  file();
  // Wages and the employer's expense are positive, what is owed and the cash negative. The order
  // matters, as the record keeps the line numbers compared next.
  EXPECT_EQ(entry_of("100"), (std::vector<line>{{100000, wages},
                                                {-12000, 106},
                                                {-6200, 102},
                                                {-6200, 101},
                                                {6200, 111},
                                                {-81800, cash}}));
  const int64_t pj = pj_find_number(db_, "100");
  // Each field of the record holds the position of its line in the entry, counted from 1: the
  // -6200 on 102 is the third line, so fica_line holds "3".
  const std::pair<std::pair<int16_t, int16_t>, const char *> kept[] = {
      {{pj_field::wage_lines, 1}, "1"},    {{pj_field::fit_line, 0}, "2"},
      {{pj_field::fica_line, 0}, "3"},     {{pj_field::fica_er_line, 0}, "4"},
      {{pj_field::expense_lines, 1}, "5"}, {{pj_field::net_line, 0}, "6"}};
  for (const auto &[at, number] : kept)
    EXPECT_EQ(field(pj, at.first, at.second), number) << at.first << "/" << at.second;
  // Both halves of the match are left out, the 3100 on 111 as well, since posting the expense
  // alone would leave the entry out of balance.
  EXPECT_EQ(entry_of("101"), (std::vector<line>{{50000, wages}, {-3100, 102}, {-46900, cash}}));

  // The paycheck program shows the check with the amounts filed.
  // The paycheck program's own access and right.
  ASSERT_EQ(up_store_set_access(clerk, 0x800000 | 16), up_ok);
  ASSERT_EQ(up_store_set_right(clerk, 16, 17, 0x1), up_ok);
  // A second screen beside the batch screen, which stays open in w_. TearDown does not know this
  // one, so the test closes it below.
  PWS *shown_on = nullptr;
  ASSERT_EQ(session_open(s_, "PJ", &shown_on), session_ok) << msg_log_text(0);
  {
    scr_drive_hold hold(shown_on);
    ASSERT_TRUE(hold.held());
    use_thread_pws(shown_on);
    pj_block *b = pj_block_of(shown_on);
    ASSERT_NE(b, nullptr);
    // load_paycheck is given only the screen and the database; the paycheck to load is the one
    // whose address is set here. The hold ends with the braces, before the Escape key is sent.
    b->chk_mldma = pj_find_number(db_, "100");
    ASSERT_NE(load_paycheck(shown_on, db_), 0);
    const std::pair<std::pair<pj_label, uint16_t>, const char *> shown[] = {
        {{pl_NO, 1}, "100"},   {{pl_GP, 1}, "100000"}, {{pl_FI, 1}, "12000"},
        {{pl_FC, 1}, "6200"},  {{pl_FC, 2}, "6200"},   {{pl_NP, 1}, "81800"},
        {{pl_DP, 1}, "TAXES"}, {{pl_GW, 1}, "100000"}};
    for (const auto &[at, want] : shown)
      EXPECT_EQ(pj_line(b->pmt[at.first], at.second), want) << at.first << " line " << at.second;
  }
  EXPECT_EQ(session_keys(s_, shown_on, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s_, shown_on, session_wait_ms), session_ended);

  // The year-to-date items of the first.
  EXPECT_EQ(item(e, emp_item::ytd_gross), 100000);
  EXPECT_EQ(item(e, emp_item::ytd_fit), 12000);
  // Only the employee's 6200 counts here; with the employer's share it would be 12400.
  EXPECT_EQ(item(e, emp_item::ytd_fica), 6200);
  EXPECT_EQ(item(e, emp_item::ytd_net), 81800);
}

// The earned-income credit is paid out of each paycheck's own account 6.
TEST_F(BatchFile, TheCreditOnEachPaychecksAccount) {
  std::vector<pb_image> images;
  // The two employees have different links in account 6, so an account carried over from the first
  // paycheck would show in the entry of the second.
  for (int64_t a : {106, 206}) {
    pb_image im = paycheck(employee(("EIC" + std::to_string(a)).c_str(), {}, {}, {{6, a}}), 1000);
    // The credit is added to the pay: 1000 + 500 = 1500, posted as a positive line before the
    // cash.
    im.tax_512 = 500;
    im.net = 1500;
    images.push_back(im);
  }
  ASSERT_NO_FATAL_FAILURE(open());
  put(pb_prompt::check_number, "150");
  ASSERT_NO_FATAL_FAILURE(batch(images));
  file();
  EXPECT_EQ(entry_of("150"), (std::vector<line>{{1000, wages}, {500, 106}, {-1500, cash}}));
  EXPECT_EQ(entry_of("151"), (std::vector<line>{{1000, wages}, {500, 206}, {-1500, cash}}));
  EXPECT_EQ(field(pj_find_number(db_, "151"), pj_field::eic_line, 0), "2");
}

// A ticket's three lines of 33.33 on wages of 100.00: the last posts 33.34; a line of kind
// "B" posts nothing. The ticket is marked paid by the paycheck, whose pay end date is the
// ticket's.
TEST_F(BatchFile, TicketLines) {
  const int64_t e = employee("TICKET", {}, {}, {{6, 600}});
  // The ticket is tied to the name record, not to the payroll record, so the name's address is
  // first taken from the payroll record.
  memory_module *name = read(e);
  const int64_t name_dma = fld_dint(name, 1, 0);
  sb_free_module(name);
  memory_module *t = rcalc(db_, tt_ticket_file(db_));
  for (int16_t i = 1; i <= 3; ++i) {
    fld_put(t, tt_field::hours, i, "100");
    fld_put(t, tt_field::rates, i, "3333");
    fld_put_dint(t, tt_field::times_from, static_cast<int16_t>(2 * i - 1),
                 static_cast<uint32_t>(700 + i), 0);
  }
  // A line of kind "B" is not posted.
  fld_put(t, tt_field::hours, 4, "100");
  fld_put(t, tt_field::rates, 4, "5000");
  fld_put(t, tt_field::pay_codes, 4, "B");
  // The line has hours, a rate and an account like the others, so only its kind can keep it out;
  // posted, it would add 5000 on 704.
  fld_put_dint(t, tt_field::times_from, 7, 704, 0);
  fld_put_dint(t, tt_field::dates, 0, low_word(name_dma), high_word(name_dma));
  // The date differs from the work date, 7 March, so the paycheck can only have got it from the
  // ticket.
  fld_put_dint(t, tt_field::period_end, 2, day(2026, 3, 1), 0);
  const int64_t ticket = rcwrt(db_, t);
  sb_free_module(t);
  pb_image im{};
  im.employee = e;
  im.ticket = ticket;
  // Three lines of 3333 make 9999, one short of these wages. The last line takes the difference
  // and becomes 3334. The image has no distribution line, so the wages come from the ticket alone.
  im.ticket_wages = 10000;
  im.gross = im.net = 10000;
  ASSERT_NO_FATAL_FAILURE(open());
  put(pb_prompt::check_number, "200");
  ASSERT_NO_FATAL_FAILURE(batch({im}));
  file();
  EXPECT_EQ(entry_of("200"),
            (std::vector<line>{{3333, 701}, {3333, 702}, {3334, 703}, {-10000, cash}}));
  const int64_t pj = pj_find_number(db_, "200");
  EXPECT_EQ(item(pj, pj_field::period_end, 2), day(2026, 3, 1));
  memory_module *r = read(pj);
  EXPECT_EQ(fld_dint(r, pj_field::ticket, 1), ticket);
  sb_free_module(r);
  EXPECT_EQ(item(ticket, tt_field::flag_word, 2) & tt_flag_paid, tt_flag_paid);
  r = read(ticket);
  // The link goes both ways: the paycheck holds the ticket's address, and the ticket holds the
  // paycheck's in element 0 of its hours field.
  EXPECT_EQ(fld_dint(r, tt_field::hours, 0), pj);
  sb_free_module(r);
  EXPECT_EQ(item(e, emp_item::ytd_gross), 10000);
}

// The checks of the month, the hours balances, the deduction limits, the code and account
// lists, and the final paycheck.
TEST_F(BatchFile, YearToDate) {
  // The starting figures for the sums below. The last check was in February with 4 counted, so a
  // check in March starts the count again at 1 and does not make it 5.
  const int64_t e = employee("YTD", {{emp_item::last_paid, day(2026, 2, 28)}, {-20, 4}},
                             {{7, {"4000"}},
                              {19, {"V", "A"}},
                              {21, {"100", "49000"}},
                              {37, {"10", "20", "30"}},
                              {66, {"401"}},
                              {67, {"5000"}}},
                             {{6, 600}});
  // The account list holds 0 in its middle.
  memory_module *r = rcredl(db_, low_word(e), high_word(e));
  for (auto [el, a] : {std::pair<int16_t, uint32_t>{1, 800}, {2, 0}, {3, 801}})
    fld_put_dint(r, 6, el, a, 0);
  ASSERT_NE(rcwrtd(db_, r), 0);

  pb_image im = paycheck(e, 10000);
  // Vacation: 8.00 hours accrued, 16.00 taken.
  im.wage_units[0] = -800;
  std::strcpy(im.wage_flags[0], "5");
  im.wage_units[1] = 1600;
  std::strcpy(im.wage_flags[1], "5");
  // An after-tax deduction reaching its limit; two flagged ones with codes.
  im.after_tax_amount[0] = 1000;
  // Deductions are counted from 1, so this is element 2 of fields 19 and 21: 49000 + 1000 = 50000.
  im.after_tax_deduction[0] = 2;
  im.after_tax_account[0].gl_account = 801;
  im.flagged_amount[0] = 300;
  im.flagged_account[0].gl_account = 802;
  std::strcpy(im.flagged_code[0], "401");
  im.flagged_amount[1] = 200;
  im.flagged_account[1].gl_account = 803;
  std::strcpy(im.flagged_code[1], "W");
  im.employer_paid_amount[0] = 700;
  im.employer_paid_account1[0].gl_account = 804;
  im.employer_paid_account2[0].gl_account = 805;
  std::strcpy(im.employer_paid_code[0], "dd");
  // The three deductions leave 8500. The 700 paid by the employer is not taken from the employee's
  // pay.
  im.net = 10000 - 1000 - 300 - 200;
  // This makes the handler ask about termination, and the "Y" given to file() is what gets the
  // termination date stored.
  im.final_paycheck = 1;
  ASSERT_NO_FATAL_FAILURE(open());
  put(pb_prompt::check_date, "03072026");
  put(pb_prompt::pay_end, "03072026");
  put(pb_prompt::check_number, "300");
  ASSERT_NO_FATAL_FAILURE(batch({im}));
  file({{"!!! Final paycheck for YTD !!! Terminate now", "Y"}});
  ASSERT_NE(pj_find_number(db_, "300"), 0);
  EXPECT_EQ(item(e, -20, 2), 1) << "the first check of March";
  EXPECT_EQ(item(e, emp_item::last_paid, 2), day(2026, 3, 7));
  EXPECT_EQ(field(e, 7, 1), "3200") << "16.00 taken, 8.00 accrued";
  // The 800 units accrued are added to the 100 already there; the 1600 taken do not lower it.
  EXPECT_EQ(field(e, 21, 1), "900") << "the vacation deduction's accrual";
  EXPECT_EQ(field(e, 21, 2), "50000");
  EXPECT_EQ(item(e, emp_item::ytd_after_tax), 1000);
  EXPECT_EQ(item(e, pb_ytd_flagged), 500);
  EXPECT_EQ(item(e, emp_item::ytd_health_ins), 700);
  EXPECT_EQ(item(e, emp_item::ytd_net), 8500);
  // Codes: "401" found, "W" and "dd" appended.
  EXPECT_EQ(field(e, 66, 1), "401");
  // Fields 66 and 67 run in parallel, the code in one and its total in the other at the same
  // element: "401" at element 1 goes from 5000 to 5300.
  EXPECT_EQ(field(e, 67, 1), "5300");
  EXPECT_EQ(field(e, 66, 2), "W");
  EXPECT_EQ(field(e, 67, 2), "200");
  EXPECT_EQ(field(e, 66, 3), "dd");
  EXPECT_EQ(field(e, 67, 3), "700");
  // The account found (801, after the 0) grows; nothing else moves.
  r = read(e);
  EXPECT_EQ(fld_dint(r, 6, 1), 800);
  EXPECT_EQ(fld_dint(r, 6, 2), 0);
  EXPECT_EQ(fld_dint(r, 6, 3), 801);
  sb_free_module(r);
  EXPECT_EQ(field(e, 37, 1), "10");
  EXPECT_EQ(field(e, 37, 2), "20");
  // Account 801 is element 3 of field 6, so element 3 of field 37 grows: 30 + 1000 = 1030. The
  // search has to go on past the 0 at element 2 to find it.
  EXPECT_EQ(field(e, 37, 3), "1030");
  // Final paycheck.
  EXPECT_EQ(item(e, emp_item::termination, 2), day(2026, 3, 7));
}

// The account list with a 0 in its middle: a new account is appended after it.
TEST_F(BatchFile, ANewDeductionAccountIsAppended) {
  const int64_t e = employee("LIST", {}, {{37, {"10", "20", "30"}}}, {{6, 600}});
  // The 0 is written at element 2 with an account on each side, so that a gap in the list can be
  // told from its end.
  memory_module *r = rcredl(db_, low_word(e), high_word(e));
  for (auto [el, a] : {std::pair<int16_t, uint32_t>{1, 800}, {2, 0}, {3, 801}})
    fld_put_dint(r, 6, el, a, 0);
  ASSERT_NE(rcwrtd(db_, r), 0);
  pb_image im = paycheck(e, 10000);
  im.after_tax_amount[0] = 400;
  im.after_tax_deduction[0] = 1;
  im.after_tax_account[0].gl_account = 806;
  im.net = 9600;
  ASSERT_NO_FATAL_FAILURE(open());
  put(pb_prompt::check_number, "400");
  ASSERT_NO_FATAL_FAILURE(batch({im}));
  file();
  r = read(e);
  EXPECT_EQ(fld_dint(r, 6, 2), 0);
  // Account 806 goes to element 4 and not into the gap, and its 400 goes to element 4 of field 37.
  // Filling element 2 instead would add the amount to the 20 already standing there.
  EXPECT_EQ(fld_dint(r, 6, 4), 806);
  sb_free_module(r);
  for (auto [el, v] : {std::pair<int16_t, const char *>{1, "10"}, {2, "20"}, {3, "30"}, {4, "400"}})
    EXPECT_EQ(field(e, 37, el), v);
}

// A deduction whose limit the filed check reached is not taken by the next paycheck.
TEST_F(BatchFile, TheLimitReachedStopsTheDeduction) {
  // Accounts 1 to 15 get the links 101 to 115, one for each.
  std::vector<std::pair<int, int64_t>> accounts;
  for (int a = 1; a <= 15; ++a) accounts.push_back({a, 100 + a});
  const int64_t e =
      employee("LIMIT", {{-14, 2500}, {-54, 4000}},
               {{9, {"1000"}}, {19, {"A"}}, {20, {"50000"}}, {21, {"49000"}}}, accounts);
  // The wage account and the deduction's.
  memory_module *r = rcredl(db_, low_word(e), high_word(e));
  fld_put_dint(r, emp_field::wage_account, 0, wages, 0);
  fld_put_dint(r, 5, 1, 810, 0);
  ASSERT_NE(rcwrtd(db_, r), 0);
  ASSERT_NO_FATAL_FAILURE(open());
  // Computes the employee's paycheck as the screen holds it and returns a copy of the image. The
  // record is read again at each call, so the second call sees the totals the filing has stored.
  auto compute = [&] {
    scr_drive_hold hold(w_);
    use_thread_pws(w_);
    pb_block *b = block();
    b->employee_rec = rcredf(db_, low_word(e), high_word(e), dadfil(db_, get_employee_table));
    b->cursor = e;
    b->image = pb_image{};
    pb_compute_paycheck(w_, db_);
    sb_free_module(b->employee_rec);
    // The block must not keep a pointer to the module just freed.
    b->employee_rec = nullptr;
    return b->image;
  };
  pb_image first = compute();
  ASSERT_EQ(first.after_tax_amount[0], 1000);
  // The System Defaults' tax accounts of the other taxes.
  for (int i = 0; i < 6; ++i) first.defaults_tax_account[i].gl_account = 116 + i;
  put(pb_prompt::check_number, "500");
  ASSERT_NO_FATAL_FAILURE(batch({first}));
  file();
  ASSERT_NE(pj_find_number(db_, "500"), 0) << msg_log_text(msg_log_count() - 1);
  EXPECT_EQ(field(e, 21, 1), "50000");
  // The total now stands at the limit of 50000, so nothing is left to take; before the filing
  // there was room for the full 1000.
  EXPECT_EQ(compute().after_tax_amount[0], 0);
}

// The journal refuses the second of three paychecks (a line without an account): the first
// stays filed and leaves the batch, the second and third stay in it unfiled.
TEST_F(BatchFile, ARefusedEntryStopsFiling) {
  std::vector<int64_t> emps;
  std::vector<pb_image> images;
  for (int i = 0; i < 3; ++i) {
    emps.push_back(employee(("REFUSE" + std::to_string(i)).c_str(), {}, {}, {{6, 600}}));
    // Only the middle paycheck has account 0, so the test shows both what happened before the
    // refusal and what did not happen after it.
    images.push_back(paycheck(emps.back(), 1000, i == 1 ? 0 : wages));
  }
  ASSERT_EQ(smod_store_number(db_, "pj", "no", 1, "", "600"), 0);
  ASSERT_NO_FATAL_FAILURE(open());
  put(pb_prompt::check_number, "600");
  ASSERT_NO_FATAL_FAILURE(batch(images));
  file();
  EXPECT_NE(pj_find_number(db_, "600"), 0);
  EXPECT_EQ(pj_find_number(db_, "601"), 0);
  EXPECT_EQ(pj_find_number(db_, "602"), 0);
  EXPECT_GE(msg_log_find("Check 601 could not be posted"), 0);
  EXPECT_EQ(item(emps[0], emp_item::ytd_gross), 1000);
  EXPECT_EQ(item(emps[1], emp_item::ytd_gross), 0);
  EXPECT_EQ(item(emps[2], emp_item::ytd_gross), 0);
  // Only 600 was used. The refused 601 stays the next number and can be given again.
  EXPECT_EQ(stored(1), "601");
  scr_drive_hold hold(w_);
  use_thread_pws(w_);
  pb_block *b = block();
  // The count does not go down. The filed image stays in its place with employee 0, and an image
  // like that gets no number, as CheckNumbers shows.
  EXPECT_EQ(b->image_count, 3);
  for (uint32_t n = 1; n <= 3; ++n) {
    pb_image im{};
    ASSERT_TRUE(pb_image_read(b, n, &im));
    EXPECT_EQ(im.employee, n == 1 ? 0 : emps[n - 1]) << n;
  }
}

// Nothing is filed unless "YES" is typed; a net of 0 is filed only when the user says so; a
// negative net refuses the batch.
TEST_F(BatchFile, QuestionsBeforeFiling) {
  const int64_t e = employee("ASKED", {}, {}, {{6, 600}});
  ASSERT_NO_FATAL_FAILURE(open());
  put(pb_prompt::check_number, "700");
  ASSERT_NO_FATAL_FAILURE(batch({paycheck(e, 1000)}));
  {
    // The answer is scripted here because file() always answers "YES".
    msg_script_expect("File now", "NO");
    scr_drive_hold hold(w_);
    EXPECT_EQ(scr_drive_call(hold.get(), "paybatch", "file", nullptr, nullptr), drive_ok);
  }
  EXPECT_EQ(pj_find_number(db_, "700"), 0);
  pb_image negative = paycheck(e, 1000);
  negative.net = -5;
  // The good paycheck stands before the negative one, and 700 is still not filed: the amounts are
  // checked before the first check is written.
  ASSERT_NO_FATAL_FAILURE(batch({paycheck(e, 1000), negative}));
  file();
  EXPECT_EQ(pj_find_number(db_, "700"), 0);
  EXPECT_GE(msg_log_find("Check amount is less than zero"), 0);
  pb_image zero = paycheck(e, 0);
  zero.distribution_amount[0] = 0;
  ASSERT_NO_FATAL_FAILURE(batch({zero, paycheck(e, 1000)}));
  // The answer "N" passes over the zero paycheck without using a number, so the second image gets
  // 700 and no 701 exists.
  file({{"less than or equal to zero", "N"}});
  EXPECT_EQ(pj_find_number(db_, "701"), 0);
  ASSERT_NE(pj_find_number(db_, "700"), 0);
  EXPECT_EQ(entry_of("700"), (std::vector<line>{{1000, wages}, {-1000, cash}}));
}

// An image whose employee cannot be read is said and passed over without a number; the others
// are filed.
TEST_F(BatchFile, AnUnreadableEmployeeIsPassedOver) {
  const int64_t first = employee("FIRST", {}, {}, {{6, 600}});
  const int64_t last = employee("LAST", {}, {}, {{6, 600}});
  // The name record is no employee record.
  memory_module *r = read(first);
  // An address that leads to a real record, but of the wrong kind for an employee.
  const int64_t name = fld_dint(r, 1, 0);
  sb_free_module(r);
  ASSERT_NO_FATAL_FAILURE(open());
  put(pb_prompt::check_number, "800");
  ASSERT_NO_FATAL_FAILURE(
      batch({paycheck(first, 1000), paycheck(name, 1000), paycheck(last, 1000)}));
  file();
  EXPECT_GE(msg_log_find("Can't read employee "), 0);
  EXPECT_EQ(field(pj_find_number(db_, "800"), pj_field::department, 1), "FIRST");
  // The image passed over leaves no gap: the third one gets 801.
  EXPECT_EQ(field(pj_find_number(db_, "801"), pj_field::department, 1), "LAST");
  EXPECT_EQ(pj_find_number(db_, "802"), 0);
}

}  // namespace
