// Filing a check on the screen: a free check number and the next number stored, the questions
// and refusals before anything is written, a check filed again and a voided one un-voided,
// and the employee's year-to-date figures, deduction entries, W-2 totals and accruals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/search.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "paycheck_record.h"
#include "paycheck_session.h"
#include "platform/print/print_job.h"
#include "programs/common/employee_payroll.h"
#include "purchase_records.h"
#include "report/printers/backend.h"
#include "report/printers/definition.h"
#include "report/printers/printer_list.h"
#include "screen/drive/drive.h"
#include "testsupport/pdf_tools.h"
#include "testsupport/use_pws.h"

namespace payroll_test {
namespace {

constexpr char clerk[] = "CLERK";
// Both keys file the check on the screen. After key_file a blank check proposing the stored next
// number follows, while key_file_show loads the filed check back, so tests that read the check
// from the screen after filing use the second.
constexpr uint16_t key_file = 320, key_file_show = 321;
// Deduction-entry fields of the employee record.
constexpr int16_t f_formula = 9, f_kind = 19, f_total = 21, f_codes = 22;
// Number of checks paid in the month of the last one: a second check in the same month takes it
// from 1 to 2, and a check of a later month starts it at 1 again.
constexpr int16_t item_checks = -20;

// Fixture for filing one check at a time. A test makes an employee, opens the screen, chooses the
// employee, numbers the check, presses a filing key and then reads the database back. Amounts and
// hours are whole hundredths throughout, so 100000 is 1,000.00.
class Filing : public paycheck_session_test {
 public:
  // What the cases of a table do to the screen.
  void put_text(const char *label, const std::string &t) { put(label, 1, t); }
  void put_account(const char *label, int64_t v) { put_link(label, 1, v); }
  PWS *screen_pws() { return w_; }
  pj_block *blk() { return block(); }

  // The base fixture goes first because the accounts and the default link need its open database.
  // The net-pay link gives a new check its second account, so a plain check can be posted without
  // typing one.
  void SetUp() override {
    paycheck_session_test::SetUp();
    ASSERT_EQ(up_store_set_right(clerk, 16, 17, 0x1 | 0x2 | 0x4 | 0x40), up_ok);
    wages_ = account("5000");
    net_ = account("1000");
    set_default_link(3, net_);
    // The listener receives this object as its context, so TearDown has to unregister the same
    // pair of function and pointer before the fixture is destroyed.
    acc_listen_doc_events(&Filing::heard, this);
  }
  void TearDown() override {
    acc_unlisten_doc_events(&Filing::heard, this);
    // The flags live in the global block and outlast a test. Clearing them here covers a case that
    // stopped at a failed ASSERT before its own reset.
    globals_block()->system_flags &=
        ~(gb_sys_checks_in_disbursements | gb_sys_refuse_outside_period);
    for (const char *k : {"PIM", "PERIOD START", "PERIOD END", "ALL SICK HOURS ACCUMULATE"})
      up_store_set(nullptr, k, nullptr);
    paycheck_session_test::TearDown();
  }
  // Static because it is registered as a plain function; the fixture comes back through the
  // context pointer. Kinds are kept in order of arrival, so a test can compare the sequence as
  // well as the content.
  static void heard(memory_module *, memory_module *, const char *kind, int32_t, void *c) {
    static_cast<Filing *>(c)->events_.push_back(kind);
  }

  // A weekly employee: 10.00 hours at 100.00 (1,000.00) paid into the wage account.
  int64_t hourly(const char *id, std::vector<std::pair<int16_t, int64_t>> items = {},
                 std::vector<std::pair<int16_t, std::vector<std::string>>> texts = {},
                 const char *name = nullptr) {
    // Rate and hours are hundredths: 10000 is 100.00 an hour and 1000 is 10.00 hours, giving the
    // gross of 100000 that the tests compare. Both are appended to the caller's items, so a case
    // passes just what it adds to the plain employee.
    items.push_back({emp_item::hourly_rate, 10000});
    items.push_back({emp_item::std_hours, 1000});
    texts.push_back({emp_field::pay_period, {"W"}});
    return employee_items(id, name ? name : id, items, texts,
                          {{emp_field::wage_account, 0, wages_}});
  }
  // The employee's payroll record (the caller frees it).
  memory_module *payroll_of(int64_t name) {
    // Takes two reads: the address made by hourly is that of the name record, whose field 3 holds
    // the address of the payroll record. The name record is freed here once the link is out. Null
    // means that one of the two could not be read.
    memory_module *n = rcred(db_, low_word(name), high_word(name));
    if (!n) return nullptr;
    const int64_t pay = fld_dint(n, 3, 0);
    sb_free_module(n);
    return rcred(db_, low_word(pay), high_word(pay));
  }
  // Reads the record afresh at every call, so it shows what was written to the database and not
  // what the screen holds. A missing record gives -999999, which no test expects, so the
  // comparison fails instead of crashing.
  int64_t item(int64_t name, int16_t i) {
    memory_module *p = payroll_of(name);
    if (!p) return -999999;
    // The check count and the last-paid date are read as unsigned 16-bit values, the other items
    // as signed 32-bit ones. A test of another 16-bit item has to extend this condition.
    const int64_t v =
        (i == item_checks || i == emp_item::last_paid) ? emp_u16(p, i) : emp_i32(p, i);
    sb_free_module(p);
    return v;
  }
  // Entry e of text field f in the payroll record; "?" stands for a record that could not be read,
  // so it can't be mistaken for an empty entry.
  std::string text(int64_t name, int16_t f, int16_t e) {
    memory_module *p = payroll_of(name);
    if (!p) return "?";
    const std::string t = pj_text_of(fld_text(p, f, e));
    sb_free_module(p);
    return t;
  }
  void choose(const char *id) {
    // Keys go to whichever prompt is current, so the cursor must be on the name prompt before the
    // id is typed; otherwise the id would land in another field.
    ASSERT_EQ(w_->cur_prompt, session_prompt(s_, w_, "NM"));
    keys((std::string(id) + "\r").c_str());
  }
  void leave() {
    // The answer is scripted just when the check is open for change or was altered, the two states
    // in which leaving asks. The block is tested first because it can be null.
    if (block() && (block()->for_change || block()->changed))
      msg_script_expect("Abandon your changes", "Y");
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    // The session has ended, so the screen pointer must not be used again; a test that goes on
    // calls open first.
    w_ = nullptr;
  }
  // Reading the number doesn't use it up: the refiling test asks twice and gets 601 both times.
  // The zeroed buffer and the size less one keep the text terminated.
  std::string stored_next() {
    char out[40] = {};
    smod_next_number(db_, "pj", "no", 0, globals_block()->station_id, out, sizeof out - 1);
    return out;
  }
  void store_next(const char *n) {
    ASSERT_EQ(smod_store_number(db_, "pj", "no", 0, globals_block()->station_id, n), 0);
  }
  // The log search returns a position, so 0 is a hit and a negative value means the text was not
  // logged.
  bool said(const char *part) { return msg_log_find(part) >= 0; }
  // Loads a filed check onto the screen (for change when asked).
  void show(int64_t dma, uint16_t for_change) {
    // The screen is held until the function returns, so that the session does not work on the
    // block while its record is replaced and loaded.
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    // The record shown before belongs to the block and is freed here; the pointer is cleared so
    // that the load does not meet a freed record.
    if (block()->chk_rec) sb_free_module(block()->chk_rec);
    block()->chk_rec = nullptr;
    // Address and change flag are set before the load, which takes no argument for either. With
    // for_change at 1 a later filing rewrites this check instead of adding another.
    block()->chk_mldma = dma;
    block()->for_change = for_change;
    load_paycheck(w_, db_);
  }

  // Addresses of account 5000, which takes the wages, and account 1000, which takes the net pay.
  int64_t wages_ = 0, net_ = 0;
  std::vector<std::string> events_;
};

// Numbers 1050, 1051 and 2050 are taken by checks, 2051 and 1052 by disbursements. The second
// table counts only while the system flag is set.
TEST_F(Filing, AUsedNumberMovesOnToAFreeOneAndSaysSo) {
  hourly("E1");
  file(pj_table_name, {{pj_field::number, "1050"}});
  file(pj_table_name, {{pj_field::number, "1051"}});
  file(pj_table_name, {{pj_field::number, "2050"}});
  ASSERT_EQ(pj_define_disbursement_table(db_), up_ok);
  file(cd_table_name, {{1, "2051"}});
  file(cd_table_name, {{1, "1052"}});
  struct Case {
    const char *typed;
    bool disbursements;
    const char *filed, *message;
  };
  // Without disbursements 1050 and 1051 are taken and 1052 is free. With them 1052 is taken too,
  // so the search ends at 1053; from 2050 it passes 2051 and ends at 2052. The free 3000 is kept
  // and nothing is said.
  const Case cases[] = {
      {"1050", false, "1052", "Paycheck number 1050 has been used.\rAssigning 1052 instead."},
      {"1050", true, "1053", "Paycheck number 1050 has been used.\rAssigning 1053 instead."},
      {"2050", true, "2052", "Paycheck number 2050 has been used.\rAssigning 2052 instead."},
      {"3000", true, "3000", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed + std::string(c.disbursements ? " with disbursements" : ""));
    // The check filed by the first case takes 1052: start again from its own company state.
    if (c.disbursements) globals_block()->system_flags |= gb_sys_checks_in_disbursements;
    open();
    choose("E1");
    put("NO", 1, c.typed);
    msg_log_clear();
    key(key_file);
    EXPECT_NE(pj_find_number(db_, c.filed), 0) << msg_log_text(0);
    if (c.message)
      EXPECT_TRUE(said(c.message)) << msg_log_text(msg_log_count() - 1);
    else
      EXPECT_FALSE(said("has been used"));
    leave();
    // Cleared after each case so that the flag reflects that case's own setting when the loop
    // comes round.
    globals_block()->system_flags &= ~gb_sys_checks_in_disbursements;
  }
}

// Starting from a stored 1049, filing 1049 moves it to 1050. A number below it (900) or far above
// it (1200) is filed as typed but leaves 1049 in place, so one odd number does not pull the
// sequence away.
TEST_F(Filing, TheStoredNextNumberFollowsOnlyANewCheckALittleAboveIt) {
  hourly("E1");
  struct Case {
    const char *filed, *stored_after;
  };
  const Case cases[] = {{"1049", "1050"}, {"900", "1049"}, {"1200", "1049"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.filed);
    // Stored anew for every case, because the first one moves it to 1050.
    store_next("1049");
    open();
    choose("E1");
    put("NO", 1, c.filed);
    key(key_file);
    EXPECT_NE(pj_find_number(db_, c.filed), 0);
    EXPECT_EQ(stored_next(), c.stored_after);
    // The blank check that follows proposes the stored number.
    EXPECT_EQ(value("NO"), c.stored_after);
    leave();
  }
}

TEST_F(Filing, QuestionsAndRefusalsComeBeforeAnythingIsWritten) {
  hourly("E1");
  // The check takes its date from a work date inside December 2026, the open period set below.
  // That leaves the typed 01/15/2027 as the one date outside it.
  globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
  set("PERIOD START", "12012026");
  set("PERIOD END", "12312026");
  // Each case spoils one thing on an otherwise good check and names either the question, answered
  // no, or the refusal that must stop it.
  struct Case {
    const char *what;
    std::function<void(Filing &)> before;  // after the employee was chosen
    const char *question;                  // answered no; null: none
    const char *refusal;                   // null: none
    bool right = false;                    // the right to file outside the period
  };
  const Case cases[] = {
      {"a net pay of 0", [](Filing &t) { t.put_text("NP", "0"); },
       "?Check amount is less than or equal to zero - file anyway", nullptr},
      {"a net pay below 0", [](Filing &t) { t.put_text("NP", "-500"); },
       "?Check amount is less than or equal to zero - file anyway", nullptr},
      {"a date past the closed period",
       [](Filing &t) {
         // The flag is raised after the employee is chosen and stays up until the end of the loop
         // body, since it is filing that has to see it.
         globals_block()->system_flags |= gb_sys_refuse_outside_period;
         t.put_text("DT", "01152027");
       },
       nullptr, "Document date is outside current period"},
      {"the same with the period right",
       [](Filing &t) {
         globals_block()->system_flags |= gb_sys_refuse_outside_period;
         t.put_text("DT", "01152027");
       },
       "Document date is outside current period - file anyway", nullptr, true},
      {"the void letter on a check that is not voided", [](Filing &t) { t.put_text("FL", "0"); },
       nullptr, "You must use F8 to void a document"},
      {"a wage line without an account", [](Filing &t) { t.put_account("GA", 0); }, nullptr,
       "Account error"},
      {"no net-pay account", [](Filing &t) { t.put_account("NA", 0); }, nullptr, "Account error"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Written for every case, also as 0, so that the right granted to one case does not carry over
    // to the next.
    ASSERT_EQ(up_store_set_right(clerk, 1, 15, c.right ? 0x8000 : 0), up_ok);
    open();
    choose("E1");
    // A number of its own for each case (770, 771 and so on): if one were filed by mistake, the
    // lookup would point to that case and not to an earlier one.
    const std::string number = "77" + std::to_string(n++);
    put("NO", 1, number);
    c.before(*this);
    msg_log_clear();
    // Scripted before the key because the question comes up while the key is being handled. The
    // pending count of 0 afterwards proves that it was really asked.
    if (c.question) msg_script_expect(c.question, "N");
    key(key_file);
    EXPECT_EQ(msg_script_pending(), 0);
    if (c.refusal) {
      EXPECT_TRUE(said(c.refusal)) << msg_log_text(0);
    }
    EXPECT_EQ(pj_find_number(db_, number.c_str()), 0) << "nothing filed";
    EXPECT_EQ(value("NO"), number) << "the check stays on the screen";
    leave();
    globals_block()->system_flags &= ~gb_sys_refuse_outside_period;
  }
}

// Follows a plain check through everything filing touches: the record, both accounts and the
// employee's totals.
TEST_F(Filing, ANewCheckIsWrittenPostedAndCarriedIntoTheEmployeesFigures) {
  const int64_t e1 = hourly("E1");
  open();
  choose("E1");
  put("NO", 1, "501");
  put("#8", 1, "EIGHT");
  put("#9", 1, "NINE");
  msg_log_clear();
  key(key_file_show);
  const int64_t dma = pj_find_number(db_, "501");
  ASSERT_NE(dma, 0) << msg_log_text(0);
  // Filed and shown again: the check's number, its user texts and its entry.
  EXPECT_EQ(value("NO"), "501");
  EXPECT_EQ(value("#8"), "EIGHT");
  EXPECT_EQ(value("#9"), "NINE");
  EXPECT_EQ(block()->chk_mldma, dma);
  int64_t balance = 0;
  ASSERT_EQ(trn_balance(db_, wages_, &balance), 0);
  // No deduction is set up, so gross and net are equal: the wage account is debited 1,000.00 and
  // the net-pay account credited the same amount, and the entry balances to zero.
  EXPECT_EQ(balance, 100000);
  ASSERT_EQ(trn_balance(db_, net_, &balance), 0);
  EXPECT_EQ(balance, -100000);
  EXPECT_EQ(item(e1, emp_item::ytd_gross), 100000);
  EXPECT_EQ(item(e1, emp_item::ytd_net), 100000);
  EXPECT_EQ(item(e1, item_checks), 1);
  EXPECT_EQ(item(e1, emp_item::last_paid), str_date_from_ymd(2026, 12, 28));
  EXPECT_TRUE(events_.empty()) << "a new check is no refiling";
  leave();
}

// A changed check must replace its earlier figures. Were the new ones simply added, gross would be
// 150000 and the count 2 instead of 50000 and 1.
TEST_F(Filing, ACheckFiledAgainCountsOnceAsChanged) {
  const int64_t e1 = hourly("E1");
  store_next("600");
  open();
  choose("E1");
  put("NO", 1, "600");
  put("TE", 1, "Y");
  // The "Y" in TE brings up this question when a new check is filed. Answering no does not stop
  // the filing; it leaves the employee's termination item at 0.
  msg_script_expect("!!! Final paycheck for", "N");
  key(key_file);
  EXPECT_EQ(msg_script_pending(), 0);
  const int64_t dma = pj_find_number(db_, "600");
  ASSERT_NE(dma, 0) << msg_log_text(0);
  EXPECT_EQ(stored_next(), "601");
  EXPECT_EQ(item(e1, emp_item::termination), 0) << "answered no";

  // Taken for change: 5.00 hours in place of 10.00, filed again.
  show(dma, 1);
  ASSERT_EQ(block()->for_change, 1);
  msg_script_expect("Recompute paycheck dollar amounts", "Y");
  click("UN", 1);
  // The backspaces clear the old hours first. 500 is read as 5.00 hours, and 5.00 at 100.00 makes
  // the new gross of 50000.
  keys("\b\b\b\b\b\b500\r");
  ASSERT_EQ(value("GW"), "50000");
  msg_log_clear();
  // Log and events are emptied just before the second filing, so that the question asked by the
  // first one is not found again and the event list holds the refiling alone.
  events_.clear();
  key(key_file);
  EXPECT_LT(msg_log_find("Final paycheck"), 0) << "a refiled check asks nothing";
  // The same address as before shows that the check was rewritten in place and not filed a second
  // time.
  EXPECT_EQ(pj_find_number(db_, "600"), dma);
  EXPECT_EQ(stored_next(), "601") << "a refiled check stores no number";
  // The check's event comes before that of its entry; the comparison fails if the order changes.
  EXPECT_EQ(events_, (std::vector<std::string>{"PJ", "TJ of PJ"}));
  EXPECT_EQ(item(e1, emp_item::ytd_gross), 50000);
  EXPECT_EQ(item(e1, emp_item::ytd_net), 50000);
  EXPECT_EQ(item(e1, item_checks), 1);
  int64_t balance = 0;
  ASSERT_EQ(trn_balance(db_, wages_, &balance), 0);
  EXPECT_EQ(balance, 50000);
  ASSERT_EQ(trn_balance(db_, net_, &balance), 0);
  EXPECT_EQ(balance, -50000);
  leave();
}

TEST_F(Filing, FilingAVoidedCheckAgainUnvoidsItAndShowsIt) {
  const int64_t e1 = hourly("E1");
  open();
  choose("E1");
  put("NO", 1, "700");
  key(key_file);
  const int64_t dma = pj_find_number(db_, "700");
  ASSERT_NE(dma, 0);
  // Voided as the delete handler voids: the entry voided, the void bit, the figures back.
  int64_t entry = 0, voiding = 0;
  {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    // Entry 0 of this field is the check number as text's companion slot no longer matters here:
    // entry 1 is the one that links to the posted entry.
    entry = fld_dint(r, pj_field::number, 1);
    fld_put_dint(r, pj_field::flag_word, 2, pj_flag_void, 0);
    // Returns the address of the counter entry, or 0 on failure. It is kept so that the test can
    // show later that filing again removed that entry.
    voiding = trn_void(db_, entry);
    ASSERT_NE(voiding, 0);
    EXPECT_NE(rcwrtd(db_, r), 0);
    memory_module *p = payroll_of(e1);
    ASSERT_NE(p, nullptr);
    // Voiding the entry does not bring these totals back by itself here, so the test zeroes them.
    // Filing again must then add the full amount without first taking off an earlier one.
    emp_put_i32(p, emp_item::ytd_gross, 0);
    emp_put_i32(p, emp_item::ytd_net, 0);
    EXPECT_NE(rcwrtd(db_, p), 0);
  }
  show(dma, 1);
  ASSERT_NE(block()->void_shown, 0);
  key(key_file_show);
  memory_module *r = rcred(db_, low_word(dma), high_word(dma));
  ASSERT_NE(r, nullptr);
  uint8_t raw[2] = {};
  // The flag word is stored as two bytes, low byte first, and is read raw so that the void bit is
  // tested on the stored value.
  fld_raw_copy(r, pj_field::flag_word, raw, 2);
  EXPECT_EQ(get_u16le(raw) & pj_flag_void, 0);
  // The link is read again from the record, so the test holds whichever entry the refiled check
  // now points to.
  const int64_t now = fld_dint(r, pj_field::number, 1);
  sb_free_module(r);
  trn_entry head{};
  ASSERT_EQ(trn_read(db_, now, &head, nullptr, 0), 0);
  EXPECT_EQ(head.state & trn_state_voided, 0);
  // A non-zero result means that the entry can't be read any more, which is what must have
  // happened to the voiding one.
  EXPECT_NE(trn_read(db_, voiding, &head, nullptr, 0), 0) << "no voiding entry is left";
  EXPECT_EQ(block()->chk_mldma, dma) << "shown again";
  EXPECT_EQ(value("NO"), "700");
  EXPECT_EQ(block()->void_shown, 0);
  // From 0 back to 100000: the check counts once again.
  EXPECT_EQ(item(e1, emp_item::ytd_gross), 100000);
  int64_t balance = 0;
  ASSERT_EQ(trn_balance(db_, wages_, &balance), 0);
  EXPECT_EQ(balance, 100000);
  leave();
}

TEST_F(Filing, TheYearToDateCasesOfACheck) {
  const uint16_t dec1 = str_date_from_ymd(2026, 12, 1), nov1 = str_date_from_ymd(2026, 11, 1);
  // Items and texts prepare the employee, before alters the open check, and check inspects the
  // employee after filing and receives the address of the name record.
  struct Case {
    const char *what;
    std::vector<std::pair<int16_t, int64_t>> items;
    std::vector<std::pair<int16_t, std::vector<std::string>>> texts;
    std::function<void(Filing &)> before;
    std::function<void(Filing &, int64_t)> check;
  };
  const Case cases[] = {
      {"a second check in the month",
       {{emp_item::last_paid, dec1}, {item_checks, 1}},
       {},
       nullptr,
       [](Filing &t, int64_t e) { EXPECT_EQ(t.item(e, item_checks), 2); }},
      {"a check of a later month",
       {{emp_item::last_paid, nov1}, {item_checks, 3}},
       {},
       nullptr,
       [](Filing &t, int64_t e) {
         // The last check was in November and the count stood at 3. A December check opens a new
         // month, so the count is 1 and not 4, and the last-paid date moves on.
         EXPECT_EQ(t.item(e, item_checks), 1);
         EXPECT_EQ(t.item(e, emp_item::last_paid), str_date_from_ymd(2026, 12, 28));
       }},
      {"a pre-tax deduction of kind 0x800 without its own W-2 code",
       {},
       {{f_formula, {"5000"}}, {f_kind, {"B"}}, {f_codes, {"B"}}},
       [](Filing &t) { t.put_account("BA", t.wages_); },
       [](Filing &t, int64_t e) {
         // The one deduction of 50.00 shows up in several places: as a W-2 entry with its code in
         // field 66 and amount in field 67, in the deduction's own total, and in item -72.
         EXPECT_EQ(t.text(e, 66, 1), "W");
         EXPECT_EQ(t.text(e, 67, 1), "5000");
         EXPECT_EQ(t.text(e, f_total, 1), "5000");
         EXPECT_EQ(t.item(e, -72), 5000);
       }},
      {"a sick accrual of -8.00 hours",
       {},
       {{f_kind, {"S"}}, {f_total, {"1000"}}},
       [](Filing &t) {
         scr_drive_hold hold(t.screen_pws());
         ASSERT_TRUE(hold.held());
         // Set straight in the block, which is why the screen is held. Negative hours used are an
         // accrual: a total of 10.00 less -8.00 gives 18.00, stored as 1800.
         t.blk()->sick_hours_neg = -800;
       },
       [](Filing &t, int64_t e) { EXPECT_EQ(t.text(e, f_total, 1), "1800"); }},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own employee, so totals never mix. The id uses n before the increment and
    // the check number uses it after: the first case is Y0 with check 801.
    const std::string id = "Y" + std::to_string(n++);
    const int64_t e = hourly(id.c_str(), c.items, c.texts);
    open();
    choose(id.c_str());
    put("NO", 1, "80" + std::to_string(n));
    if (c.before) c.before(*this);
    msg_log_clear();
    key(key_file);
    ASSERT_NE(pj_find_number(db_, ("80" + std::to_string(n)).c_str()), 0) << msg_log_text(0);
    c.check(*this, e);
    leave();
  }
}

TEST_F(Filing, AFigurePastThe32BitRangeRefusesTheUpdateWhole) {
  // The total starts 50000 below the largest signed 32-bit value. Adding the gross of 100000 would
  // pass it by 50000, so the sum can't be stored.
  const int64_t e1 = hourly("E1", {{emp_item::ytd_gross, 0x7FFFFFFF - 50000}});
  open();
  choose("E1");
  put("NO", 1, "900");
  msg_log_clear();
  key(key_file);
  EXPECT_TRUE(said("Can't adjust YTD totals"));
  // The refusal undoes the whole filing: the check, the employee's gross and net and the account
  // balance must all read as they did before the key.
  EXPECT_EQ(pj_find_number(db_, "900"), 0) << "nothing of the check stays written";
  EXPECT_EQ(item(e1, emp_item::ytd_gross), 0x7FFFFFFF - 50000);
  EXPECT_EQ(item(e1, emp_item::ytd_net), 0);
  int64_t balance = 0;
  ASSERT_EQ(trn_balance(db_, wages_, &balance), 0);
  EXPECT_EQ(balance, 0);
  leave();
}

// A check opened from another screen's prompt line goes back into that line (its number and
// address) and the check's screen closes after filing.
TEST_F(Filing, ACheckOpenedFromAPromptLineIsHandedBack) {
  hourly("E1");
  open();
  choose("E1");
  put("NO", 1, "1401");
  PWS *parent = w_->parent_pws;
  ASSERT_NE(parent, nullptr);
  // The parent's own data is set aside and a temporary record put in its place, so the test can
  // read what is handed back and free it afterwards.
  memory_module *kept = parent->screen_data;
  memory_module *lines = rctmp();
  ASSERT_NE(lines, nullptr);
  parent->screen_data = lines;
  parent->launch_prompt = parent->cur_prompt = 5;
  parent->launch_line = parent->cur_line = 2;
  ASSERT_EQ(session_key(s_, w_, key_file), session_ok);
  EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  w_ = nullptr;
  // Put back before the temporary record is freed, so that the parent is not left pointing at
  // freed memory.
  parent->screen_data = kept;
  const int64_t dma = pj_find_number(db_, "1401");
  ASSERT_NE(dma, 0) << msg_log_text(0);
  // The same entry carries two values: the number as text for display and the check's address as
  // its link.
  EXPECT_EQ(pj_text_of(fld_text(lines, 5, 2)), "1401");
  EXPECT_EQ(fld_dint(lines, 5, 2), dma);
  EXPECT_EQ(parent->handoff_dma, dma);
  EXPECT_EQ(parent->launch_prompt, 0);
  parent->handoff_dma = 0;
  sb_free_module(lines);
}

// With "PIM" naming '2' the filed check prints through "zrk106": the PDF it makes shows the
// employee, the check's number, its lines, the net pay and the amount in words.
TEST_F(Filing, TheFiledCheckPrintsThroughItsReportProgram) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path folder = fs::temp_directory_path() / ("pj_print_pdf_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  hourly("E1", {}, {}, "Pat Smith");
  char reader[260] = {};
  // The station's setting outlives the test, so the path is kept here and written back at the end.
  acc_station_get("ACROBAT PATH", reader, sizeof reader);
  ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);  // the PDF is not shown
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", folder.c_str()), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "FORMS DESTINATION", "A"), up_ok);
  // Changes the first definition of the printer list into the PDF printer, so that the forms
  // destination set above leads to a file in the folder.
  memory_module *defs = rconel(db_, ptr_definitions_slot);
  ASSERT_NE(defs, nullptr);
  fld_put(defs, ptr_def::windows_name, 1, prn_pdf_printer);
  fld_put(defs, ptr_def::description, 1, "PDF");
  fld_put(defs, ptr_def::id, 1, "4242");
  ASSERT_NE(rcwrtd(db_, defs), 0);
  ptr_set_backend(nullptr);
  set("PIM", "2");

  open();
  choose("E1");
  put("NO", 1, "1234");
  key(key_file);
  up_store_set(nullptr, "PIM", "");
  ASSERT_NE(pj_find_number(db_, "1234"), 0) << msg_log_text(0);
  std::vector<fs::path> made;
  for (const auto &f : fs::directory_iterator(folder))
    if (f.path().extension() == ".pdf") made.push_back(f.path());
  // Exactly one PDF: none would mean that the check was not printed, and two that it was printed
  // twice.
  ASSERT_EQ(made.size(), 1u) << msg_log_text(0);
  const std::string text = pdf_page_text(made[0].string(), 1);
  const char *expected[] = {
      "PAYCHECK",  "Check 1234",  "Date 12/28/2026", "Pay to the order of",
      "Pat Smith", "Employee E1", "Regular",         "10.00",
      "1,000.00",  "Net pay",     "$1,000.00",       "ONE THOUSAND AND 00/100"};
  // Each missing piece is reported with the whole page text, so a changed layout can be told from
  // a missing value.
  for (const char *s : expected) EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
  leave();
  acc_station_set("ACROBAT PATH", reader);
  up_store_set(nullptr, "PDF FOLDER", "");
  up_store_set(nullptr, "FORMS DESTINATION", "");
  fs::remove_all(folder);
}

// Browsing ------------------------------------------------------------------------------------

int64_t hidden_employee = 0;
// The hook takes a plain function, so the employee to hide is passed through the variable above.
// The value compared is the address of the payroll record, not of the name record.
int32_t all_but_hidden(int64_t employee) {
  return employee == hidden_employee ? 0 : 1;
}

// Adds stepping, listing and searching to the filing fixture. Checks are filed first, each from
// its own screen, and the handlers are then called on a newly opened one.
class Browse : public Filing {
 protected:
  using strings = std::vector<std::string>;
  // Files a check of the employee id numbered number, changed before filing as asked.
  int64_t file_new(const char *id, const char *number,
                   const std::function<void(Browse &)> &change = {}) {
    // Opens and leaves a screen for every check, so none stays open for the next. The change runs
    // after the number is typed and before the key, when the check is still unfiled.
    open();
    choose(id);
    put("NO", 1, number);
    if (change) change(*this);
    key(key_file);
    leave();
    const int64_t dma = pj_find_number(db_, number);
    EXPECT_NE(dma, 0) << number << msg_log_text(0);
    return dma;
  }
  int32_t call(const char *handler) {
    // If the screen can't be held, the hold's own result is returned, which makes the caller's
    // comparison with drive_ok fail. The handler's return value goes into rc and is not looked at.
    scr_drive_hold hold(w_);
    if (!hold.held()) return hold.result();
    int32_t rc = 0;
    return scr_drive_call(hold.get(), "payroll", handler, nullptr, &rc);
  }
  strings walk(const char *handler, int most = 10) {
    strings seen;
    // Steps until the end message appears and collects the number shown after each step. The limit
    // stops a walk that would never end. The log is cleared before each step, so the last message
    // is still there for the caller to test.
    for (int i = 0; i < most; ++i) {
      msg_log_clear();
      EXPECT_EQ(call(handler), drive_ok);
      if (msg_log_find("no more matches") >= 0) break;
      seen.push_back(value("NO"));
    }
    return seen;
  }
  void criterion(uint16_t p, const char *key) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    // Key first, then the search for prompt p: the second call takes no key text, so the order
    // matters.
    srch_set_key(&block()->search, key, 0, 0);
    srch_find_key(&block()->search, p, 0, nullptr, 0, 0);
  }
  void forget_criteria() {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    srch_reset(&block()->search);
  }
  // Voids the entry and sets the flag but leaves the employee's totals alone, which is enough for
  // tests that just list or step.
  void void_check(int64_t dma) {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    ASSERT_NE(trn_void(db_, fld_dint(r, pj_field::number, 1)), 0);
    fld_put_dint(r, pj_field::flag_word, 2, pj_flag_void, 0);
    EXPECT_NE(rcwrtd(db_, r), 0);
  }
  std::string cell(int row, int column) {
    char t[100] = {};
    db_pick_cell(&w_->pick_list, row, column, t, sizeof t - 1);
    std::string v = t;
    // Strips the blanks that pad a cell on both sides; a cell of blanks alone gives an empty
    // string, so a suppressed net pay compares equal to "".
    const size_t a = v.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : v.substr(a, v.find_last_not_of(' ') - a + 1);
  }
};

TEST_F(Browse, StepsAndListsTheChecks) {
  hourly("E1");
  hourly("E2", {}, {}, "Bob Jones");
  file_new("E1", "101");
  const int64_t second = file_new("E2", "102");
  const int64_t third = file_new("E1", "103");
  void_check(second);
  open();

  // Previous from the check shown: the ones below it, never the check itself.
  show(third, 0);
  // With 103 on the screen the first step back must give 102; the voided check is stepped through
  // like the others.
  EXPECT_EQ(walk("previous"), (strings{"102", "101"}));
  EXPECT_GE(msg_log_find("At beginning of file - no more matches"), 0);

  // Next after the last: said, the screen emptied, the criteria kept.
  criterion(9, "10");
  EXPECT_EQ(walk("next"), (strings{"101", "102", "103"}));
  EXPECT_GE(msg_log_find("At end of file - no more matches"), 0);
  EXPECT_EQ(value("@"), "Add:") << "the screen is emptied";
  EXPECT_EQ(value("NM"), "");
  EXPECT_EQ(block()->search.crit_count, 1) << "the end keeps the criteria";
  forget_criteria();

  // The group list: each check once, the voided one marked; the row chosen is shown.
  struct Case {
    bool no_net;
    const char *net_first, *net_voided;
  };
  const Case cases[] = {{false, "1,000.00", "**VOID**"}, {true, "", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.no_net ? "without the net pay" : "with the net pay");
    // The same list is made twice; with this flag the net-pay column stays empty, for the voided
    // check as well.
    if (c.no_net) w_->pws_flags4 |= pws4_one_shot;
    {
      // From the first check again (a list goes on from where the last walk stopped).
      scr_drive_hold hold(w_);
      ASSERT_TRUE(hold.held());
      std::memset(block()->search.key_text, 0, sizeof block()->search.key_text);
    }
    msg_script_clear();
    // The answer picks the second row, check 102, and the test below expects that check on the
    // screen once the handler returns.
    msg_script_answer("2");
    ASSERT_EQ(call("group"), drive_ok);
    msg_script_clear();
    w_->pws_flags4 &= ~pws4_one_shot;
    // Three checks, three rows: a check listed twice would raise the count.
    ASSERT_EQ(db_pick_rows(&w_->pick_list), 3);
    EXPECT_EQ(cell(0, 0), "12/28/26");
    EXPECT_EQ(cell(0, 1), "101");
    EXPECT_EQ(cell(1, 2), "Bob Jones");
    EXPECT_EQ(cell(0, 3), c.net_first);
    EXPECT_EQ(cell(1, 3), c.net_voided);
    EXPECT_EQ(value("NO"), "102") << "the second row is shown";
    EXPECT_EQ(block()->chk_mldma, second);
  }
  leave();
}

TEST_F(Browse, TheCriteriaOfACheck) {
  hourly("E1");
  const int64_t other_net = account("1010"), deduction = account("2300"), credit = account("2400");
  // Check 201 stays plain and each of the next four differs from it in one respect, so a criterion
  // on that respect must find one check alone.
  file_new("E1", "201");
  file_new("E1", "202", [&](Browse &t) {
    t.put_text("EI", "5000");
    t.put_account("EI", credit);
  });
  file_new("E1", "203", [&](Browse &t) {
    t.put_text("OD", "2500");
    t.put_account("OA", deduction);
  });
  file_new("E1", "204", [&](Browse &t) { t.put_text("CD", "4"); });
  file_new("E1", "205", [&](Browse &t) { t.put_account("NA", other_net); });
  // Written to the table directly and so never posted. The criterion on a value of the entry has
  // to treat it as 0 and still find it.
  file(pj_table_name, {{pj_field::number, "206"}});  // no entry
  struct Case {
    uint16_t prompt;
    const char *key;
    strings found;
  };
  // Amounts are typed with their decimals: the 5000 put on check 202 is searched for as 50.00. The
  // last case shows that a number criterion matches by its beginning, as "20" finds all six.
  const Case cases[] = {
      {54, "50.00", {"202"}},  // the earned-income credit
      {74, "25.00", {"203"}},  // an after-tax deduction
      {35, "4", {"204"}},      // the code bits of a wage line
      {23, "1010", {"205"}},   // the net-pay account
      {86, "0", {"206"}},      // a value of the entry: 0 without one
      {9, "20", {"201", "202", "203", "204", "205", "206"}},
  };
  open();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.prompt);
    criterion(c.prompt, c.key);
    EXPECT_EQ(walk("next"), c.found);
    // Dropped after every case, since criteria survive the end of a walk and would narrow the next
    // one.
    forget_criteria();
  }
  // The search library's match handler steps through the matching checks alone.
  criterion(54, "50.00");
  {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    // The match handler is given no screen and works on the thread's current one. The earlier one
    // is remembered and set back before the hold ends.
    PWS *home = pws_preamble();
    use_thread_pws(w_);
    strings seen;
    // A restart of 1 begins at the first match, 202; the following 0 continues from there, finds
    // nothing more and returns null, recorded as an empty string.
    for (uint16_t restart : {1, 0}) {
      memory_module *r = pj_mmd(static_cast<uint16_t>(db_), restart);
      seen.push_back(r ? pj_text_of(fld_text(r, pj_field::number, 1)) : "");
      if (r) sb_free_module(r);
    }
    EXPECT_EQ(seen, (strings{"202", ""}));
    use_thread_pws(home);
  }
  forget_criteria();
  leave();
}

// An interrupt key ends the search library's step at once; a restart forgets it and begins
// again at the first matching check.
TEST_F(Browse, AnInterruptKeyStopsTheMatchStep) {
  hourly("E1");
  for (const char *n : {"211", "212", "213"}) file_new("E1", n);
  open();
  criterion(9, "21");
  {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    PWS *home = pws_preamble();
    use_thread_pws(w_);
    // One step of the match handler: returns the number found, or an empty string when it returns
    // null. The record belongs to the caller and is freed here.
    auto step = [&](uint16_t restart) {
      memory_module *r = pj_mmd(static_cast<uint16_t>(db_), restart);
      std::string number = r ? pj_text_of(fld_text(r, pj_field::number, 1)) : "";
      if (r) sb_free_module(r);
      return number;
    };
    strings seen;
    seen.push_back(step(1));
    // Set between two steps, so the next one returns nothing although 212 still matches. The
    // restart then gives 211 and the step after it 212, which shows that the interrupt no longer
    // holds.
    w_->interrupt_code = 27;
    seen.push_back(step(0));
    seen.push_back(step(1));
    seen.push_back(step(0));
    EXPECT_EQ(seen, (strings{"211", "", "211", "212"}));
    use_thread_pws(home);
  }
  forget_criteria();
  leave();
}

TEST_F(Browse, AnEmployeeHiddenFromTheUserIsNeverReached) {
  hourly("E1");
  const int64_t e2 = hourly("E2");
  file_new("E1", "301");
  file_new("E2", "302");
  file_new("E1", "303");
  memory_module *n = rcred(db_, low_word(e2), high_word(e2));
  ASSERT_NE(n, nullptr);
  // The visibility hook is asked about payroll records, so the link is taken from the name record
  // and not e2 itself.
  hidden_employee = fld_dint(n, 3, 0);
  sb_free_module(n);
  acc_hooks kept{};
  acc_get_hooks(&kept);
  // Starts from a copy of the current hooks and replaces one, so the others keep working while the
  // employee is hidden.
  acc_hooks hidden = kept;
  hidden.employee_visible = all_but_hidden;
  acc_set_hooks(&hidden);
  globals_block()->privacy_flags |= gb_privacy_employees;
  open();
  EXPECT_EQ(walk("next"), (strings{"301", "303"}));
  // The walk forward ran past the last check, so going back begins with 303 and again passes over
  // 302.
  EXPECT_EQ(walk("previous"), (strings{"303", "301"}));
  msg_script_clear();
  msg_script_answer("0");
  EXPECT_EQ(call("group"), drive_ok);
  msg_script_clear();
  EXPECT_EQ(db_pick_rows(&w_->pick_list), 2);
  EXPECT_EQ(cell(0, 1), "301");
  EXPECT_EQ(cell(1, 1), "303");
  // Flag and hooks are global and are put back before the screen is left, so that later tests see
  // every employee again.
  globals_block()->privacy_flags &= ~gb_privacy_employees;
  acc_set_hooks(&kept);
  leave();
}

}  // namespace
}  // namespace payroll_test
