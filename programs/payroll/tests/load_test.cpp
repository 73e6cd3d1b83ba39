// Showing a filed check: its amounts and accounts back from its journal entry, the gross pay
// posted, the rates in the current scale, the void banner, the older layout's wage lines, a
// check typed by its number and a shown check taken for change.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/menu.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "paycheck_record.h"
#include "paycheck_session.h"
#include "programs/common/employee_payroll.h"
#include "screen/drive/drive.h"
#include "testsupport/use_pws.h"

namespace payroll_test {
namespace {

// The last two tests set this right for CLERK. With 0x1 | 0x4 a shown check can be taken for
// change, and with 0x1 alone the request is turned down.
constexpr uint32_t rights_class = 16, rights_item = 17;

// Files a check by posting it from the screen's prompts, empties the block's check, then loads it
// back and compares the two. The accounts are made in SetUp, but each test opens the screen
// itself, because settings, rights and employees have to be on file before that.
class LoadCheck : public paycheck_session_test {
 protected:
  void SetUp() override {
    paycheck_session_test::SetUp();
    wages_ = account("5000");
    fit_ = account("2100");
    net_ = account("1000");
    employee_items("E1", "E1", {{emp_item::hourly_rate, 10000}, {emp_item::std_hours, 1000}});
  }
  void TearDown() override {
    // w_ is null when the screen did not open, and then there is nothing to close. The answer is
    // queued before Escape is sent because the question comes up while the key is handled, and the
    // session has to end before the base class ends the company.
    if (w_) {
      msg_script_expect("Abandon your changes", "Y");
      EXPECT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
      EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    }
    paycheck_session_test::TearDown();
  }
  // The screen's prompt number for a label, or 0 when the screen has no such prompt, so callers
  // that go through a list of labels test it first. The screen must be open.
  uint16_t p(pj_label l) { return block()->pmt[l]; }
  // A 64-bit element of a prompt, read on the screen's work space.
  int64_t link(pj_label l, uint16_t element) {
    // Prompts are reached without a record of their own, through the work space the thread is
    // using. The hold therefore comes first and use_thread_pws second, before any prompt is
    // touched.
    scr_drive_hold hold(w_);
    EXPECT_TRUE(hold.held());
    use_thread_pws(w_);
    return pj_link(p(l), element);
  }

  // Amounts, rates and units are digits with two implied decimals. The defaults agree with each
  // other: 10.00 units at 100.00 give the gross of 1,000.00, so a test that changes the gross or
  // the rate alone makes the wage lines disagree with the entry.
  struct check {
    const char *number = "101";
    std::string gross = "100000", fit = "10000", eic, rate = "10000", units = "1000";
    uint16_t flags = 0;
    int64_t name = 0;  // the employee's name record, none when 0
    // Texts for the older layout's fields: the first text of each list goes to element 1, the
    // second to element 2.
    std::vector<std::pair<int16_t, std::vector<std::string>>> older;
    std::string code;  // "CD" letters of the wage line
  };
  // Files a check: its lines posted from the screen, its texts and line numbers in its record.
  int64_t file_check(const check &c) {
    scr_drive_hold hold(w_);
    EXPECT_TRUE(hold.held());
    use_thread_pws(w_);
    pj_block *b = block();
    // Element 0 stands for the whole field, so this clears all its elements. Without it, amounts
    // from a check filed earlier in the same test would be posted again with this one.
    for (pj_label l : {pl_GP, pl_GA, pl_FI, pl_EI, pl_FC, pl_ME, pl_SI, pl_SD, pl_SU, pl_OT1,
                       pl_OT2, pl_LI, pl_BT, pl_OD, pl_EA, pl_NA})
      if (p(l)) fld_put(nullptr, static_cast<int16_t>(p(l)), 0, "");
    pj_put(p(pl_GP), 1, c.gross);
    pj_put_link(p(pl_GA), 1, wages_);
    pj_put(p(pl_FI), 0, c.fit);
    pj_put_link(p(pl_FI), 1, fit_);
    pj_put(p(pl_EI), 0, c.eic);
    pj_put_link(p(pl_EI), 1, fit_);
    pj_put_link(p(pl_NA), 0, net_);
    pj_put_link(p(pl_NM), 0, c.name);
    // The block owns its check record, so the previous one is freed before the pointer is
    // replaced.
    if (b->chk_rec) sb_free_module(b->chk_rec);
    b->chk_rec = rcalc(db_, pj_file(db_));
    memory_module *r = b->chk_rec;
    fld_put(r, pj_field::number, 1, c.number);
    fld_put(r, pj_field::rates, 1, c.rate.c_str());
    fld_put(r, pj_field::units, 1, c.units.c_str());
    fld_put(r, pj_field::wage_descs, 1, "Regular");
    if (!c.code.empty()) fld_put(r, pj_field::wage_letters, 1, c.code.c_str());
    if (c.flags) fld_put_dint(r, pj_field::flag_word, 2, c.flags, 0);
    for (const auto &[f, texts] : c.older)
      for (size_t i = 0; i < texts.size(); ++i)
        fld_put(r, f, static_cast<int16_t>(i + 1), texts[i].c_str());
    // The first write gives the record its address, which the journal entry needs as its document.
    // Posting then puts the entry and the line numbers into the record in memory, and the second
    // write is what brings them to the file.
    b->chk_mldma = rcwrt(db_, r);
    EXPECT_NE(post_paycheck(w_, db_), 0) << msg_log_text(0);
    EXPECT_NE(rcwrt(db_, b->chk_rec), 0);
    const int64_t dma = b->chk_mldma;
    // The block is left without a check, so a later load has to read everything from the file, and
    // no freed record stays behind in the pointer.
    sb_free_module(b->chk_rec);
    b->chk_rec = nullptr;
    b->chk_mldma = 0;
    return dma;
  }
  void load(int64_t dma, uint16_t for_change = 0) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    if (block()->chk_rec) sb_free_module(block()->chk_rec);
    block()->chk_rec = nullptr;
    block()->chk_mldma = dma;
    block()->for_change = for_change;
    // Cleared just before loading, so that said() finds only what this load reported and not a
    // message from filing.
    msg_log_clear();
    load_paycheck(w_, db_);
  }
  bool said(const char *text) {
    return std::string(msg_log_text(0)).find(text) != std::string::npos;
  }
  int64_t wages_ = 0, fit_ = 0, net_ = 0;
};

constexpr char gross_message[] = "gross pay has changed";

// Gross of 1,000.00 less federal tax of 100.00 leaves a net of 900.00, in figures and in words.
// The tax account is filed from element 1 of "FI" and read back from element 0.
TEST_F(LoadCheck, AFiledCheckShowsItsAmountsAndAccounts) {
  open();
  const int64_t dma = file_check({});
  load(dma);
  EXPECT_EQ(value("NO"), "101");
  EXPECT_EQ(value("GP"), "100000");
  EXPECT_EQ(link(pl_GA, 1), wages_);
  EXPECT_NE(value("GA").find("5000"), std::string::npos) << value("GA");
  EXPECT_EQ(value("FI"), "10000");
  EXPECT_EQ(link(pl_FI, 0), fit_);
  EXPECT_EQ(value("NP"), "90000");
  EXPECT_EQ(value("CT"), "NINE HUNDRED AND 00/100");
  EXPECT_EQ(link(pl_NA, 0), net_);
  EXPECT_EQ(value("GW"), "100000");
  EXPECT_EQ(value("@"), "Select:");
  EXPECT_EQ(block()->net_pay, 90000);
  EXPECT_EQ(block()->fit_amt, 10000);
  EXPECT_FALSE(said(gross_message)) << msg_log_text(0);
  EXPECT_EQ(std::string(w_->last_doc_key), "101");
}

TEST_F(LoadCheck, TheCaptionNamesTheCheckAndItsEmployeeCutTo40) {
  const int64_t name = employee_items("E2", "Margaret Featherstonehaugh", {});
  open();
  check c;
  c.number = "1234567890";
  c.name = name;
  const int64_t dma = file_check(c);
  load(dma);
  EXPECT_EQ(value("#", 1), "Margaret Featherstonehaugh");
  EXPECT_EQ(value("NM"), "E2");
  EXPECT_EQ(block()->name_mldma, name);
  char caption[80] = {};
  menu_caption(caption, sizeof caption - 1);
  // The text is cut at 40 characters and the parenthesis is closed after the cut: "Paycheck ("
  // takes 10, "1234567890, " takes 12, and 18 are left for the name, which ends at "Featherst".
  EXPECT_EQ(std::string(caption), "Paycheck (1234567890, Margaret Featherst)");
}

TEST_F(LoadCheck, ATaxWithoutALineShowsTheEmployeesOverrideAccount) {
  // Pair 2 of the employee's field 4 overrides the FICA account; FICA has no line.
  const int64_t fica = account("2200"), center = account(".20");
  // Pair k of field 4 lies in elements 2k - 1 and 2k, so pair 2 is element 3, the account, and
  // element 4, the center. They come up in elements 0 and 2 of "FC".
  const int64_t name = employee_items("E3", "E3", {}, {}, {{4, 3, fica}, {4, 4, center}});
  open();
  check c;
  c.name = name;
  const int64_t dma = file_check(c);
  load(dma);
  EXPECT_EQ(link(pl_FC, 0), fica);
  EXPECT_EQ(link(pl_FC, 2), center);
  EXPECT_EQ(link(pl_FI, 0), fit_) << "the line's own account";
}

TEST_F(LoadCheck, TheYearToDateFiguresStandAsBeforeTheCheck) {
  // 1,000.00 of wages exempt from FICA this year before the check; the check's 1,000.00 are too.
  const int64_t name = employee_items(
      "E5", "E5", {{emp_item::ytd_gross, 500000}, {emp_item::ytd_fica_exempt, 150000}});
  open();
  check c;
  c.name = name;
  char letters[40] = {};
  // The exemption bit is turned into its letters by the library's own conversion, so the test does
  // not spell them out. The last byte of the zeroed buffer is held back to end the text.
  acc_bits_to_flags(uint32_t{0x4000}, letters, static_cast<int32_t>(sizeof letters - 1));
  c.code = letters;
  const int64_t dma = file_check(c);
  load(dma);
  // The check's own wages are taken off the employee's totals: 500000 - 100000 = 400000, and for
  // the FICA exemption 150000 - 100000 = 50000. The wage line is not marked exempt from federal
  // tax, so that figure stays 0.
  EXPECT_EQ(block()->ytd_wages, 400000);
  EXPECT_EQ(block()->ytd_fica_exempt, 50000);
  EXPECT_EQ(block()->ytd_fit_exempt, 0);
}

int32_t nobody_visible(int64_t) {
  return 0;
}

TEST_F(LoadCheck, ACheckOfAnEmployeeHiddenFromTheUserIsNotShown) {
  const int64_t name = employee_items("E4", "E4", {});
  open();
  check c;
  c.name = name;
  const int64_t dma = file_check(c);
  // The hooks and the privacy flag are global. Both are put back right after the load and before
  // the checks, so that a failure here cannot hide employees from later tests. The hooks are
  // copied first and only the visibility one is replaced.
  acc_hooks kept{};
  acc_get_hooks(&kept);
  acc_hooks hidden = kept;
  hidden.employee_visible = nobody_visible;
  acc_set_hooks(&hidden);
  globals_block()->privacy_flags |= gb_privacy_employees;
  load(dma);
  globals_block()->privacy_flags &= ~gb_privacy_employees;
  acc_set_hooks(&kept);
  EXPECT_EQ(block()->chk_rec, nullptr);
  EXPECT_EQ(value("NO"), "");
  EXPECT_EQ(msg_log_text(0), std::string()) << "no message";
}

TEST_F(LoadCheck, TheGrossPayPostedStopsAtTheFirstTaxLine) {
  // No federal tax: the credit is the entry's second line and is no wage.
  open();
  check c;
  c.fit = "0";
  c.eic = "500";
  const int64_t dma = file_check(c);
  load(dma);
  // Were the credit counted as a wage, this would be 100500 and would no longer match the 10.00 x
  // 100.00 of the wage line. The credit does raise the net pay: 100000 + 500.
  EXPECT_EQ(block()->posted_gross, 100000);
  EXPECT_EQ(value("GW"), "100000");
  EXPECT_EQ(value("EI"), "500");
  EXPECT_EQ(block()->eic_amt, 500);
  EXPECT_EQ(block()->net_pay, 100500);
  EXPECT_FALSE(said(gross_message)) << msg_log_text(0);
}

TEST_F(LoadCheck, RatesFiledInOneScaleAreShownInTheCurrentOne) {
  set("PAY_RATE_DECIMAL", "3");
  open();
  check c;
  // A rate of 12.50 filed with two decimals reads 12.500 with three, hence "12500" on the screen.
  // The gross of 125.00 is 10.00 units at that rate, so a rate left unscaled would also bring up
  // the gross pay message.
  c.rate = "1250";
  c.gross = "12500";
  c.fit = "0";
  const int64_t dma = file_check(c);
  load(dma);
  EXPECT_EQ(value("RT"), "12500");
  EXPECT_FALSE(said(gross_message)) << msg_log_text(0);
}

TEST_F(LoadCheck, AVoidedCheckShowsTheBannerAndSkipsTheGrossPayCheck) {
  // Both checks' lines (10.00 x 100.00) no longer give the gross pay posted.
  open();
  check voided;
  voided.flags = pj_flag_void;
  voided.gross = "50000";
  const int64_t first = file_check(voided);
  check normal;
  normal.number = "102";
  normal.gross = "50000";
  const int64_t second = file_check(normal);
  load(first);
  EXPECT_EQ(block()->void_shown, 1);
  EXPECT_FALSE(said(gross_message)) << msg_log_text(0);
  // Set by hand as if the banner had been drawn, so that the next load has something to clear.
  // Loading a normal check must reset both void_shown and void_drawn.
  block()->void_drawn = 1;
  load(second);
  EXPECT_EQ(block()->void_shown, 0);
  EXPECT_EQ(block()->void_drawn, 0);
  EXPECT_TRUE(said(gross_message)) << msg_log_text(0);
  EXPECT_EQ(value("@D"), std::string(block()->work_date_text));
}

TEST_F(LoadCheck, AnOlderRecordGainsItsWageLines) {
  open();
  check c;
  c.gross = "0";
  c.fit = "0";
  c.older = {{pj_field::old_salary, {"50000"}},
             {pj_field::old_rates, {"1000", "1500"}},
             {pj_field::old_descs, {"Bonus", "Extra"}}};
  const int64_t dma = file_check(c);
  load(dma);
  EXPECT_EQ(value("RT", 1), "10000");
  EXPECT_EQ(value("RT", 2), "50000");
  EXPECT_EQ(value("UD", 2), "Salary");
  EXPECT_EQ(value("RT", 3), "1000");
  EXPECT_EQ(value("UD", 3), "Bonus");
  EXPECT_EQ(value("RT", 4), "1500");
  EXPECT_EQ(value("UD", 4), "Extra");
}

TEST_F(LoadCheck, ATypedNumberLoadsItsCheckAndTheOneShownDoesNothing) {
  open();
  const int64_t dma = file_check({});
  // file_check left chk_mldma at 0, so the typed 101 is not the check shown and is looked up by
  // its number.
  click("NO", 1);
  keys("101\r");
  EXPECT_EQ(block()->chk_mldma, dma);
  EXPECT_EQ(value("GP"), "100000");
  {
    // The "1" is a marker: loading the check again would bring 100000 back. The inner block ends
    // the hold before the next click.
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    pj_put(p(pl_GP), 1, "1");
  }
  click("NO", 1);
  keys("\r");
  EXPECT_EQ(value("GP"), "1") << "the check shown is not loaded again";
}

TEST_F(LoadCheck, AValueChangedOnAShownCheckTakesItForChange) {
  // Set before the screen is opened, and replaces the plain right given at sign-on.
  ASSERT_EQ(up_store_set_right("CLERK", rights_class, rights_item, 0x1 | 0x4), up_ok);
  open();
  const int64_t dma = file_check({});
  load(dma);
  ASSERT_NE(block()->chk_rec, nullptr);
  click("UN", 1);
  msg_script_expect("Recompute paycheck dollar amounts", "Y");
  // Four backspaces remove the filed "1000". At 20.00 units and 100.00 the recomputed gross is
  // 200000, and the prompt line turns to "Change:".
  keys("\b\b\b\b2000\r");
  EXPECT_EQ(block()->for_change, 1);
  EXPECT_EQ(block()->changed, 1);
  EXPECT_EQ(value("UN", 1), "2000");
  EXPECT_EQ(block()->gross_pay, 200000);
  EXPECT_EQ(value("@"), "Change:");
}

TEST_F(LoadCheck, WithoutTheRightToChangeTheCheckStaysShown) {
  ASSERT_EQ(up_store_set_right("CLERK", rights_class, rights_item, 0x1), up_ok);
  open();
  const int64_t dma = file_check({});
  load(dma);
  // The first load shows the check. The second asks for it for change, which the missing 0x4
  // refuses, so for_change falls back to 0.
  load(dma, 1);
  EXPECT_EQ(block()->for_change, 0);
  EXPECT_TRUE(said("insufficient privileges to edit")) << msg_log_text(0);
}

}  // namespace
}  // namespace payroll_test
