// F8 on a filed check: void, un-void and delete. The questions and refusals of the period and
// of the check's state, and what each one leaves in the journal, the employee's year-to-date
// figures, his last-check day and the time ticket the check was made from.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "paycheck_record.h"
#include "paycheck_session.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/ticket_record.h"
#include "screen/drive/drive.h"
#include "testsupport/use_pws.h"

namespace payroll_test {
namespace {

// Files checks through the paycheck screen, acts on them with F8 and reads the records back to see
// what changed. A test files a check with file_check, reopens it with show and plays the scripted
// answers through f8. It then compares the check's flags and links, the journal and the employee's
// figures with what they were before. The fixture also listens for document events, and f8 empties
// that list first, so it holds the events of the last F8 alone. Only one screen session is open at
// a time, so leave must come before the next show or file_check.
constexpr char clerk[] = "CLERK";
constexpr uint16_t key_file = 320, key_f8 = 318;
// The wording depends on the check's state: V is offered on a check that is not void, U on a
// voided one. A test that scripts one of these texts therefore also asserts which state the screen
// saw.
constexpr char void_question[] = "V = Void, D = Delete, Q = Quit";
constexpr char unvoid_question[] = "U = Un-void, D = Delete, Q = Quit";
constexpr char reopen_question[] = "Reopen the timeticket for this paycheck";
// Treated as the employee's count of checks in the month. item reads it as 16 bits, unlike the
// money items.
constexpr int16_t item_checks = -20;

// Reads a stored 16-bit field as little-endian bytes, whatever the byte order of the host.
uint16_t u16_of(memory_module *r, int16_t item) {
  uint8_t raw[2] = {};
  fld_raw_copy(r, item, raw, 2);
  return get_u16le(raw);
}

class Dispose : public paycheck_session_test {
 public:
  // Every test starts with the same two accounts, rights and work date. The listener is registered
  // with this fixture's address, so TearDown has to take it off before the object goes.
  void SetUp() override {
    paycheck_session_test::SetUp();
    ASSERT_EQ(up_store_set_right(clerk, 16, 17, 0x1 | 0x2 | 0x4 | 0x8 | 0x40 | 0x80), up_ok);
    wages_ = account("5000");
    net_ = account("1000");
    set_default_link(3, net_);
    // A check filed without a date takes this day, 28 December 2026. The period cases and the
    // last-check day are worked out from it.
    globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
    acc_listen_doc_events(&Dispose::heard, this);
  }
  // The system flags and the period settings outlive a test, so they are cleared here. Otherwise a
  // closed-period bit left set would make later tests refuse dates.
  void TearDown() override {
    acc_unlisten_doc_events(&Dispose::heard, this);
    globals_block()->system_flags &= ~gb_sys_refuse_outside_period;
    for (const char *k : {"PERIOD START", "PERIOD END"}) up_store_set(nullptr, k, nullptr);
    paycheck_session_test::TearDown();
  }
  // Static because the listener takes a plain function; the fixture comes back through the context
  // pointer. Kind "PJ" with event 8 is kept as "PJ:8", in order of arrival.
  static void heard(memory_module *, memory_module *, const char *kind, int32_t event, void *c) {
    static_cast<Dispose *>(c)->events_.push_back(std::string(kind) + ":" + std::to_string(event));
  }

  // A weekly employee: 10.00 hours at 100.00 (1,000.00) paid into the wage account.
  int64_t hourly(const char *id) {
    // Rate and hours are both in hundredths, so the pay is 10000 * 1000 / 100 = 100000, the
    // balance and gross expected after filing.
    return employee_items(id, id, {{emp_item::hourly_rate, 10000}, {emp_item::std_hours, 1000}},
                          {{emp_field::pay_period, {"W"}}}, {{emp_field::wage_account, 0, wages_}});
  }
  // Follows the link in field 3 of the name record to the payroll record. The name record is freed
  // on the way; the caller frees the record returned and must allow for null.
  memory_module *payroll_of(int64_t name) {
    memory_module *n = rcred(db_, low_word(name), high_word(name));
    if (!n) return nullptr;
    const int64_t pay = fld_dint(n, 3, 0);
    sb_free_module(n);
    return rcred(db_, low_word(pay), high_word(pay));
  }
  // The count of checks and the last-paid day are 16-bit items, the others 32-bit signed. A
  // missing payroll record gives -999999, a value no test here expects as a figure.
  int64_t item(int64_t name, int16_t i) {
    memory_module *p = payroll_of(name);
    if (!p) return -999999;
    const int64_t v =
        (i == item_checks || i == emp_item::last_paid) ? emp_u16(p, i) : emp_i32(p, i);
    sb_free_module(p);
    return v;
  }
  // The figures a test compares before and after: balances and the employee's items.
  std::vector<int64_t> figures(int64_t name) {
    // The tests index this order: 0 wage account, 1 net account, 2 gross to date, 3 net to date, 4
    // checks, 5 last-paid day.
    std::vector<int64_t> v;
    for (int64_t a : {wages_, net_}) {
      int64_t balance = 0;
      EXPECT_EQ(trn_balance(db_, a, &balance), 0);
      v.push_back(balance);
    }
    for (int16_t i : {emp_item::ytd_gross, emp_item::ytd_net, item_checks, emp_item::last_paid})
      v.push_back(item(name, i));
    return v;
  }
  // A check of the employee filed with the number (and date, MMDDYYYY, when given).
  int64_t file_check(const char *id, const char *number, const char *date = nullptr) {
    // Goes through the screen rather than writing a record, so the journal entry and the
    // employee's figures are made as well. Returns 0 when no check with the number is found
    // afterwards.
    open();
    EXPECT_EQ(w_->cur_prompt, session_prompt(s_, w_, "NM"));
    keys((std::string(id) + "\r").c_str());
    put("NO", 1, number);
    if (date) put("DT", 1, date);
    key(key_file);
    leave();
    return pj_find_number(db_, number);
  }
  // The screen opened on the filed check.
  void show(int64_t dma) {
    open();
    // The screen's thread is held while its block is changed and the check loaded. The hold ends
    // with this function, before f8 sends its key.
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    block()->chk_mldma = dma;
    block()->for_change = 0;
    load_paycheck(w_, db_);
  }
  void leave() {
    // The question is scripted only when the block shows something to abandon. An expectation
    // nobody asks for would stay pending and fail the count in the next f8.
    if (block() && (block()->for_change || block()->changed))
      msg_script_expect("Abandon your changes", "Y");
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    EXPECT_FALSE(said("remain locked")) << "no lock is left behind";
    w_ = nullptr;
  }
  // A record that can't be read gives 0xFFFF, which has the void bit set. Use pj_find_number, not
  // this value, to tell a deleted check from a voided one.
  uint16_t flags_of(int64_t dma) {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    if (!r) return 0xFFFF;
    const uint16_t f = u16_of(r, pj_field::flag_word);
    sb_free_module(r);
    return f;
  }
  // Returns -1 for an unreadable record, so that 0 can mean that the link is empty.
  int64_t link_of(int64_t dma, int16_t field, int16_t element) {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    if (!r) return -1;
    const int64_t v = fld_dint(r, field, element);
    sb_free_module(r);
    return v;
  }
  // F8 with the answers given to the questions in turn.
  void f8(const std::vector<std::pair<const char *, const char *>> &answers) {
    // The answers are queued before the key, because the questions come up while the key is being
    // handled. The pending count afterwards shows that each scripted question was really asked.
    for (const auto &[q, a] : answers) msg_script_expect(q, a);
    msg_log_clear();
    events_.clear();
    key(key_f8);
    EXPECT_EQ(msg_script_pending(), 0) << msg_log_text(0);
  }
  bool said(const char *part) { return msg_log_find(part) >= 0; }

  int64_t wages_ = 0, net_ = 0;
  std::vector<std::string> events_;
};

// Each case sets the period, presses F8 on one of three checks and compares the void bit before
// and after. Two checks are dated 28 December, one 15 November.
TEST_F(Dispose, ThePeriodAndTheChecksStateComeFirst) {
  const int64_t e1 = hourly("E1");
  const int64_t plain = file_check("E1", "100");
  const int64_t early = file_check("E1", "101", "11152026");
  const int64_t voided = file_check("E1", "102");
  ASSERT_NE(plain, 0);
  ASSERT_NE(early, 0);
  ASSERT_NE(voided, 0);
  show(voided);
  f8({{void_question, "V"}});
  leave();
  // The un-void cases below depend on this check being void.
  ASSERT_EQ(flags_of(voided) & pj_flag_void, pj_flag_void);

  struct Case {
    const char *what;
    int64_t check;
    std::function<void(Dispose &)> before;  // before the screen opens
    std::vector<std::pair<const char *, const char *>> answers;
    const char *said;  // null: nothing said
    bool changes;      // whether the check's void state or existence changes
  };
  // With the closed-period bit set, a date before the period start is refused outright; with it
  // clear, the user is asked and answers N. The un-void case starts the period on 29 December, one
  // day after the voided check's date. The last case really voids its check, so a case added after
  // it would find that check void.
  const Case cases[] = {
      {"a voided check offers un-void", voided, nullptr, {{unvoid_question, "Q"}}, nullptr, false},
      {"before the period start with the closed-period bit",
       early,
       [](Dispose &) {
         up_store_set(nullptr, "PERIOD START", "12012026");
         globals_block()->system_flags |= gb_sys_refuse_outside_period;
       },
       {{void_question, "V"}},
       "Date is outside current period",
       false},
      {"the bit clear: the void question",
       early,
       [](Dispose &) { up_store_set(nullptr, "PERIOD START", "12012026"); },
       {{void_question, "V"}, {"Date is outside current period - void anyway", "N"}},
       nullptr,
       false},
      {"the delete question",
       early,
       [](Dispose &) { up_store_set(nullptr, "PERIOD START", "12012026"); },
       {{void_question, "D"}, {"Date is outside current period - delete anyway", "N"}},
       nullptr,
       false},
      {"the un-void question",
       voided,
       [](Dispose &) { up_store_set(nullptr, "PERIOD START", "12292026"); },
       {{unvoid_question, "U"}, {"Date is outside current period - unvoid anyway", "N"}},
       nullptr,
       false},
      {"no period start: the period end of System Defaults does not refuse",
       plain,
       [](Dispose &) { globals_block()->system_flags |= gb_sys_refuse_outside_period; },
       {{void_question, "V"}},
       nullptr,
       true},
  };
  // A period end of 1 December lies before the plain check's date of 28 December. If it counted,
  // the last case would be refused.
  set_default(25, "12012026");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) c.before(*this);
    const uint16_t was = flags_of(c.check) & pj_flag_void;
    const std::vector<int64_t> before = figures(e1);
    show(c.check);
    f8(c.answers);
    if (c.said) {
      EXPECT_TRUE(said(c.said)) << msg_log_text(0);
    }
    if (c.changes) {
      EXPECT_FALSE(said("outside current period")) << msg_log_text(0);
    }
    const uint16_t now = flags_of(c.check) & pj_flag_void;
    EXPECT_EQ(now != was, c.changes);
    // A refusal or a declined question must leave no trace: same figures, no events and the check
    // still on the screen.
    if (!c.changes) {
      EXPECT_EQ(figures(e1), before);
      EXPECT_TRUE(events_.empty());
      EXPECT_EQ(block()->chk_mldma, c.check) << "the check stays shown";
    }
    leave();
    globals_block()->system_flags &= ~gb_sys_refuse_outside_period;
    up_store_set(nullptr, "PERIOD START", nullptr);
  }
}

TEST_F(Dispose, VoidingACheckVoidedMeanwhileSaysSo) {
  hourly("E1");
  const int64_t dma = file_check("E1", "200");
  ASSERT_NE(dma, 0);
  show(dma);
  // Another workstation voids it while it is shown as it was.
  {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    // Only the void bit is added; the other flags are kept. The screen still holds the copy it
    // loaded earlier, so F8 goes on to offer V.
    fld_put_dint(r, pj_field::flag_word, 2, u16_of(r, pj_field::flag_word) | pj_flag_void, 0);
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  f8({{void_question, "V"}});
  EXPECT_TRUE(said("Document already voided")) << msg_log_text(0);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(block()->chk_mldma, 0) << "the screen is put to a new check";
  leave();
}

TEST_F(Dispose, VoidUnvoidAndDeleteKeepTheBooksAndTheFigures) {
  const int64_t e1 = hourly("E1");
  // The figures before any check exist to be compared again once the checks are deleted.
  const std::vector<int64_t> none = figures(e1);
  const int64_t dma = file_check("E1", "300");
  ASSERT_NE(dma, 0);
  const std::vector<int64_t> filed = figures(e1);
  ASSERT_EQ(filed[0], 100000);
  ASSERT_EQ(filed[2], 100000);
  const uint16_t payday = str_date_from_ymd(2026, 12, 28);
  ASSERT_EQ(filed[5], payday);
  // Taken before the void, because un-voiding links the check to a new entry.
  const int64_t first_entry = link_of(dma, pj_field::number, 1);

  // Made from a time ticket (marked used as filing marks it).
  memory_module *t = rcalc(db_, tt_ticket_file(db_));
  ASSERT_NE(t, nullptr);
  // Set as paid so that reopening the ticket shows as this flag being cleared.
  fld_put_dint(t, tt_field::flag_word, 2, tt_flag_paid, 0);
  const int64_t ticket = rcwrt(db_, t);
  sb_free_module(t);
  ASSERT_NE(ticket, 0);
  {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    // The ticket link must be in the record before the screen loads it. With it the void asks
    // about the ticket; check 310 has none and is not asked.
    fld_put_dint(r, pj_field::ticket, 1, low_word(ticket), high_word(ticket));
    ASSERT_NE(rcwrtd(db_, r), 0);
  }

  // Void: the entry negated, the check out of the figures, the ticket payable again.
  show(dma);
  f8({{void_question, "V"}, {reopen_question, "Y"}});
  EXPECT_EQ(flags_of(dma) & pj_flag_void, pj_flag_void);
  // The check's event comes first, then that of its journal entry. Voiding sends 8, un-voiding 128
  // and deleting 2.
  EXPECT_EQ(events_, (std::vector<std::string>{"PJ:8", "TJ of PJ:8"}));
  const int64_t voiding = link_of(dma, pj_field::number, 2);
  EXPECT_NE(voiding, 0);
  trn_entry head{};
  // The first entry stays in the journal, marked voided, while a second entry, linked from element
  // 2, cancels its amounts.
  ASSERT_EQ(trn_read(db_, first_entry, &head, nullptr, 0), 0);
  EXPECT_NE(head.state & trn_state_voided, 0);
  std::vector<int64_t> after = figures(e1);
  EXPECT_EQ(after[0], 0) << "the wage account is back to nothing";
  EXPECT_EQ(after[1], 0) << "the journal stays balanced";
  EXPECT_EQ(after[2], 0);
  EXPECT_EQ(after[3], 0);
  EXPECT_EQ(after[4], 0) << "no check left in the month";
  EXPECT_EQ(after[5], 0) << "the last-check day was this check's";
  {
    memory_module *r = rcred(db_, low_word(ticket), high_word(ticket));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(u16_of(r, tt_field::flag_word) & tt_flag_paid, 0);
    sb_free_module(r);
  }
  EXPECT_EQ(block()->chk_mldma, 0);
  leave();

  // Un-void: a new entry, the figures as after the first filing, the last-check day kept.
  show(dma);
  ASSERT_NE(block()->void_shown, 0);
  f8({{unvoid_question, "U"}});
  EXPECT_EQ(flags_of(dma) & pj_flag_void, 0);
  EXPECT_EQ(events_, (std::vector<std::string>{"PJ:128", "TJ of PJ:128"}));
  // All six figures must match those after the first filing, the last-paid day of 28 December
  // included.
  EXPECT_EQ(figures(e1), filed);
  EXPECT_NE(trn_read(db_, voiding, &head, nullptr, 0), 0) << "the voiding entry is gone";
  const int64_t second_entry = link_of(dma, pj_field::number, 1);
  ASSERT_EQ(trn_read(db_, second_entry, &head, nullptr, 0), 0);
  EXPECT_EQ(head.state & trn_state_voided, 0);
  EXPECT_EQ(link_of(dma, pj_field::number, 2), 0);
  leave();

  // Voided again, then deleted: the check and all of its entries go.
  show(dma);
  f8({{void_question, "V"}, {reopen_question, "N"}});
  // Read now, because the link goes with the check when it is deleted.
  const int64_t voiding2 = link_of(dma, pj_field::number, 2);
  ASSERT_NE(voiding2, 0);
  leave();
  show(dma);
  f8({{unvoid_question, "D"}, {reopen_question, "N"}});
  EXPECT_EQ(pj_find_number(db_, "300"), 0);
  EXPECT_EQ(events_, (std::vector<std::string>{"PJ:2", "TJ of PJ:2"}));
  EXPECT_NE(trn_read(db_, voiding2, &head, nullptr, 0), 0);
  EXPECT_NE(trn_read(db_, link_of(dma, pj_field::number, 1), &head, nullptr, 0), 0);
  // The void already took the check out of the figures, so the delete must not do it again; a
  // second subtraction would leave the gross at -100000.
  EXPECT_EQ(figures(e1), none);
  leave();

  // A check deleted without a void: out of the books and the figures at once.
  const int64_t other = file_check("E1", "310");
  ASSERT_NE(other, 0);
  show(other);
  // Here no void came first, so the delete itself has to reverse the 100000.
  f8({{void_question, "D"}});
  EXPECT_EQ(pj_find_number(db_, "310"), 0);
  EXPECT_EQ(figures(e1), none);
  leave();
}

}  // namespace
}  // namespace payroll_test
