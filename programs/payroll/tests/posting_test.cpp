// Posting a check: the lines of its journal entry from the amounts and accounts on the screen,
// the line numbers the check's record keeps, the time ticket's lines and the employer's shares.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "paycheck_record.h"
#include "paycheck_session.h"
#include "programs/common/ticket_record.h"
#include "screen/drive/drive.h"
#include "testsupport/use_pws.h"

namespace payroll_test {
namespace {

// Posts checks straight from the prompts and compares the journal entry with the line numbers kept
// in the record. SetUp opens the screen, so nothing that must precede it can be set in a test's
// body.
class Posting : public paycheck_session_test {
 protected:
  void SetUp() override {
    paycheck_session_test::SetUp();
    wages_ = account("5000");
    fit_ = account("2100");
    fica_ = account("2200");
    match_ = account("2210");
    match_exp_ = account("5210");
    net_ = account("1000");
    open();
  }
  void TearDown() override {
    if (w_) {
      msg_script_expect("Abandon your changes", "Y");
      EXPECT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
      EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    }
    paycheck_session_test::TearDown();
  }

 public:
  // Public from here on because the cases change the check through a Posting &, and a test class
  // derived from this one may not reach protected members through a reference to its base.
  uint16_t p(pj_label l) { return block()->pmt[l]; }
  // Empties every amount prompt of the check and puts a record behind it.
  void blank_check() {
    for (pj_label l : {pl_GP,  pl_GA, pl_FI, pl_EI, pl_FC, pl_ME, pl_SI, pl_SD, pl_SU, pl_OT1,
                       pl_OT2, pl_LI, pl_BT, pl_BA, pl_OD, pl_OA, pl_EA, pl_EG, pl_EC, pl_NA})
      if (p(l)) fld_put(nullptr, static_cast<int16_t>(p(l)), 0, "");
    // Covers the wage account prompt and the five that follow it, among them center 1 at +1 and
    // center 2 at +2.
    for (int i = 0; i < 6; ++i)
      if (p(pl_GA)) fld_put(nullptr, static_cast<int16_t>(p(pl_GA) + i), 0, "");
    // Default centers left by an earlier case would fill in the lines of this one.
    for (int64_t &c : block()->def_centers) c = 0;
    if (block()->chk_rec) sb_free_module(block()->chk_rec);
    block()->chk_rec = rcalc(db_, pj_file(db_));
    fld_put(block()->chk_rec, pj_field::number, 1, "101");
    // The record is written so that it has an address: the entry names it as its document. The
    // ticket link is set to 0 so that no ticket lines are posted.
    block()->chk_mldma = rcwrt(db_, block()->chk_rec);
    block()->ticket_mldma = 0;
  }
  // The check of the example: gross 1,000.00, federal tax 100.00, FICA 62.00 with a match of
  // 62.00 (the accounts of the match in elements 7 and 13 of "FC").
  void example() {
    // The net is 100000 - 10000 - 6200 = 83800. The match does not touch it, since it is posted as
    // a pair, -6200 and 6200, that cancels out.
    pj_put(p(pl_GP), 1, "100000");
    pj_put_link(p(pl_GA), 1, wages_);
    pj_put(p(pl_FI), 0, "10000");
    pj_put_link(p(pl_FI), 1, fit_);
    pj_put(p(pl_FC), 0, "6200");
    pj_put(p(pl_FC), 2, "6200");
    pj_put_link(p(pl_FC), 1, fica_);
    pj_put_link(p(pl_FC), 7, match_);
    pj_put_link(p(pl_FC), 13, match_exp_);
    pj_put_link(p(pl_NA), 0, net_);
  }
  // Reads the block's record in memory, where posting leaves the line numbers, not the copy on
  // file.
  std::string kept(int16_t field, int16_t element) {
    return pj_text_of(fld_text(block()->chk_rec, field, element));
  }
  std::vector<trn_line> lines_of(int64_t entry, trn_entry *head = nullptr) {
    trn_entry e{};
    // Room for ten lines. The entry's own count may be higher, so it is capped at 10 before the
    // vector is cut to size; an entry with more lines would be compared by its first ten.
    std::vector<trn_line> l(10);
    EXPECT_EQ(trn_read(db_, entry, &e, l.data(), static_cast<int32_t>(l.size())), 0);
    l.resize(static_cast<size_t>(std::min<int32_t>(e.line_count, 10)));
    if (head) *head = e;
    return l;
  }
  static std::vector<int64_t> amounts(const std::vector<trn_line> &l) {
    std::vector<int64_t> a;
    for (const trn_line &x : l) a.push_back(x.amount);
    return a;
  }
  int64_t wages_ = 0, fit_ = 0, fica_ = 0, match_ = 0, match_exp_ = 0, net_ = 0;
};

TEST_F(Posting, TheLinesOfACheckAndTheLineNumbersItKeeps) {
  struct Case {
    const char *what;
    std::function<void(Posting &)> change;
    std::vector<int64_t> amounts;
    std::vector<std::tuple<int16_t, int16_t, std::string>> numbers;
  };
  // Each number is a field, an element and the text expected there: the line's position in the
  // entry, counted from 1, or empty when no such line was posted. In the example field 14 holds 4
  // and element 1 of field 22 holds 5, the two sides of the match, and field 23 holds 6, the net
  // pay.
  const Case cases[] = {
      {"the example",
       [](Posting &) {},
       {100000, -10000, -6200, -6200, 6200, -83800},
       {{12, 1, "1"}, {16, 0, "2"}, {13, 0, "3"}, {14, 0, "4"}, {22, 1, "5"}, {23, 0, "6"}}},
      {"no FICA: no match",
       [](Posting &t) { pj_put(t.p(pl_FC), 0, "0"); },
       {100000, -10000, -90000},
       {{13, 0, ""}, {14, 0, ""}, {22, 1, ""}, {23, 0, "3"}}},
      {"a match without its account",
       [](Posting &t) { pj_put_link(t.p(pl_FC), 7, 0); },
       {100000, -10000, -6200, -83800},
       {{14, 0, ""}, {22, 1, ""}, {23, 0, "4"}}},
      {"the code-16 pair alone",
       [](Posting &t) {
         pj_put(t.p(pl_FC), 0, "0");
         // Element 3 is a second employer share with its accounts in elements 19 and 25, as
         // element 2 has its own in 7 and 13. It is posted although the FICA amount is 0, while
         // the ordinary match is dropped with it.
         pj_put(t.p(pl_FC), 3, "500");
         pj_put_link(t.p(pl_FC), 19, t.match_);
         pj_put_link(t.p(pl_FC), 25, t.match_exp_);
       },
       {100000, -10000, -500, 500, -90000},
       {{20, 0, "3"}, {22, 3, "4"}, {23, 0, "5"}}},
      {"an employer share of SU without an employee share",
       [](Posting &t) {
         pj_put(t.p(pl_FC), 0, "0");
         pj_put(t.p(pl_SU), 0, "0");
         pj_put(t.p(pl_SU), 2, "300");
         pj_put_link(t.p(pl_SU), 7, t.match_);
         pj_put_link(t.p(pl_SU), 13, t.match_exp_);
       },
       {100000, -10000, -300, 300, -90000},
       {{21, 0, ""}, {34, 0, "3"}, {22, 5, "4"}, {23, 0, "5"}}},
      {"a net pay of 0",
       [](Posting &t) {
         pj_put(t.p(pl_GP), 1, "0");
         pj_put(t.p(pl_FI), 0, "0");
         pj_put(t.p(pl_FC), 0, "0");
       },
       {0},
       {{12, 1, ""}, {23, 0, "1"}}},
      {"deductions and a contribution",
       [](Posting &t) {
         pj_put(t.p(pl_FC), 0, "0");
         pj_put(t.p(pl_BT), 1, "1000");
         pj_put_link(t.p(pl_BA), 1, t.fit_);
         // The zero deduction posts no line, yet the next one keeps its place: its number is in
         // element 2, not element 1. The net is 100000 - 10000 - 1000 - 2000 = 87000, and the
         // contribution's pair of 700 and -700 follows the net line.
         pj_put(t.p(pl_OD), 1, "0");
         pj_put(t.p(pl_OD), 2, "2000");
         pj_put_link(t.p(pl_OA), 2, t.fit_);
         pj_put(t.p(pl_EA), 1, "700");
         pj_put_link(t.p(pl_EG), 1, t.match_exp_);
         pj_put_link(t.p(pl_EC), 1, t.match_);
       },
       {100000, -10000, -1000, -2000, -87000, 700, -700},
       {{29, 1, "3"}, {19, 1, ""}, {19, 2, "4"}, {23, 0, "5"}, {39, 1, "6"}, {39, 2, "7"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    // Blank first, then the example, then the case's change, so that each case differs from the
    // example by its own change alone.
    blank_check();
    example();
    c.change(*this);
    const int64_t entry = post_paycheck(w_, db_);
    ASSERT_NE(entry, 0) << msg_log_text(0);
    trn_entry head{};
    const std::vector<trn_line> l = lines_of(entry, &head);
    EXPECT_EQ(amounts(l), c.amounts);
    // Debits are positive and credits negative, so a balanced entry adds up to 0.
    int64_t sum = 0;
    for (const trn_line &x : l) sum += x.amount;
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(head.type, trn_type_paycheck);
    EXPECT_EQ(head.flags, trn_flag_posted);
    EXPECT_EQ(head.document, block()->chk_mldma);
    for (const auto &[f, e, n] : c.numbers) EXPECT_EQ(kept(f, e), n) << f << "/" << e;
    EXPECT_EQ(fld_dint(block()->chk_rec, pj_field::number, 1), entry);
    EXPECT_EQ(block()->tj_mldma, entry);
    // The kept number counts from 1 and the vector from 0.
    const size_t net_line = static_cast<size_t>(std::stoi(kept(pj_field::net_line, 0)));
    EXPECT_EQ(l.at(net_line - 1).account, net_);
  }
}

TEST_F(Posting, TheBlockKeepsTheAmountsAndAVoidedCheckIsFlagged) {
  scr_drive_hold hold(w_);
  ASSERT_TRUE(hold.held());
  use_thread_pws(w_);
  blank_check();
  example();
  pj_put(p(pl_BT), 1, "1000");
  pj_put_link(p(pl_BA), 1, fit_);
  fld_put_dint(block()->chk_rec, pj_field::flag_word, 2, pj_flag_void, 0);
  const int64_t entry = post_paycheck(w_, db_);
  ASSERT_NE(entry, 0) << msg_log_text(0);
  trn_entry head{};
  lines_of(entry, &head);
  // The void flag on the check adds bit 1 to the entry's flags; the entry is posted all the same.
  EXPECT_EQ(head.flags, trn_flag_posted | 1);
  EXPECT_EQ(block()->posted_gross, 100000);
  EXPECT_EQ(block()->fit_amt, 10000);
  EXPECT_EQ(block()->fica_amt, 6200);
  EXPECT_EQ(block()->pretax_ded_total, 1000);
  // 100000 - 10000 - 6200 - 1000 = 82800. The employer's match is not taken from the pay.
  EXPECT_EQ(block()->net_pay, 82800);
}

TEST_F(Posting, ALineWithoutCentersTakesTheDefaultCenters) {
  const int64_t c[5] = {account("C1"), account("C2"), account("C3"), account("C4"), account("J1")};
  const int64_t own = account("C9");
  struct Case {
    const char *what;
    int64_t center1;
    std::vector<int64_t> want;  // centers 1 to 4 and the job
  };
  const Case cases[] = {
      {"no centers", 0, {c[0], c[1], c[2], c[3], c[4]}},
      {"its own first center", own, {own, c[1], c[2], c[3], c[4]}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    blank_check();
    example();
    // Entries 0 to 3 are centers 1 to 4 and entry 4 is the job.
    for (int i = 0; i < 5; ++i) block()->def_centers[i] = c[i];
    pj_put_link(static_cast<uint16_t>(p(pl_GA) + 1), 1, k.center1);
    // Filled in both cases. Without a center 1 it is passed over and all five values are the
    // defaults; with one it is used, while centers 3 and 4 and the job still come from the
    // defaults.
    pj_put_link(static_cast<uint16_t>(p(pl_GA) + 2), 1, own);  // not read without center 1
    const int64_t entry = post_paycheck(w_, db_);
    ASSERT_NE(entry, 0) << msg_log_text(0);
    const trn_line first = lines_of(entry).at(0);
    EXPECT_EQ(first.account, wages_);
    std::vector<int64_t> got = {first.center[0], first.center[1], first.center[2], first.center[3],
                                first.job};
    // Center 2 is checked on its own and then set to the default, so that the comparison below can
    // use the case's list as it stands.
    if (k.center1) {
      EXPECT_EQ(got[1], own) << "center 2 read after center 1";
      got[1] = c[1];
    }
    EXPECT_EQ(got, k.want);
  }
}

TEST_F(Posting, TheTicketsLinesArePostedUnnumbered) {
  // Line 1: 150 units coded "0" post 1.00 times the rate; line 2 coded "B" is not posted.
  memory_module *t = rcalc(db_, tt_ticket_file(db_));
  ASSERT_NE(t, nullptr);
  for (int16_t k = 1; k <= 2; ++k) {
    fld_put(t, tt_field::hours, k, k == 1 ? "150" : "100");
    fld_put(t, tt_field::rates, k, k == 1 ? "2000" : "3000");
    fld_put(t, tt_field::pay_codes, k, k == 1 ? "0" : "B");
    fld_put_dint(t, tt_field::times_from, static_cast<int16_t>(2 * k - 1), low_word(wages_),
                 high_word(wages_));
  }
  const int64_t ticket = rcwrtd(db_, t);
  sb_free_module(t);
  ASSERT_NE(ticket, 0);
  scr_drive_hold hold(w_);
  ASSERT_TRUE(hold.held());
  use_thread_pws(w_);
  blank_check();
  example();
  block()->ticket_mldma = ticket;
  const int64_t entry = post_paycheck(w_, db_);
  ASSERT_NE(entry, 0) << msg_log_text(0);
  const std::vector<trn_line> l = lines_of(entry);
  // The ticket's 2000 comes first and counts toward the pay: 2000 + 100000 - 10000 - 6200 = 85800.
  // The 3000 of the line coded "B" is in neither the entry nor the net.
  EXPECT_EQ(amounts(l), (std::vector<int64_t>{2000, 100000, -10000, -6200, -6200, 6200, -85800}));
  EXPECT_EQ(l.at(0).account, wages_);
  EXPECT_EQ(kept(12, 1), "2") << "the wage line follows the ticket's";
  EXPECT_EQ(block()->posted_gross, 102000);
}

TEST_F(Posting, ACheckOfTooManyLinesIsRefusedBeforeAnythingIsWritten) {
  scr_drive_hold hold(w_);
  ASSERT_TRUE(hold.held());
  use_thread_pws(w_);
  blank_check();
  example();
  // Builds one text of 3000 amounts with the byte 0xFF between elements, put into the field as a
  // whole through element 0. The literal is split because a hex escape takes in every hex digit
  // after it, so "\xFF1" would be read as a single character.
  std::string many;
  for (int k = 0; k < 3000; ++k)
    many += k ? "\xFF"
                "1"
              : "1";
  fld_put(nullptr, static_cast<int16_t>(p(pl_GP)), 0, many.c_str());
  for (uint16_t k = 1; k <= 3000; ++k) pj_put_link(p(pl_GA), k, wages_);
  msg_log_clear();
  EXPECT_EQ(post_paycheck(w_, db_), 0);
  EXPECT_NE(std::string(msg_log_text(0)).find("too many lines"), std::string::npos);
  // The refusal has to come before the record is touched: no line number, no entry link and no
  // entry in the block. The text "101" in the same element does not count, since the link is kept
  // apart from it and reads 0.
  EXPECT_EQ(kept(12, 1), "");
  EXPECT_EQ(fld_dint(block()->chk_rec, pj_field::number, 1), 0);
  EXPECT_EQ(block()->tj_mldma, 0);
}

}  // namespace
}  // namespace payroll_test
