// The check's smaller handlers on the screen: the check date, the search's match handler, a
// filed check taken back for change, its journal entry and the void banner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "paycheck_record.h"
#include "paycheck_session.h"
#include "programs/common/employee_payroll.h"
#include "screen/drive/drive.h"
#include "testsupport/use_pws.h"

namespace payroll_test {
namespace {

class CheckHandlers : public paycheck_session_test {
 protected:
  void SetUp() override {
    paycheck_session_test::SetUp();
    employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}});
  }
  void choose() {
    open();
    keys("E1\r");
  }
  void leave() {
    msg_script_expect("Abandon your changes", "Y");
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
  int64_t file_check(const char *number) {
    memory_module *r = rcalc(db_, pj_file(db_));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, pj_field::number, 1, number);
    const int64_t dma = rcwrtd(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << number;
    return dma;
  }
  // A record standing for the filed check the screen shows.
  void hold_a_check() {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    block()->chk_rec = rcalc(db_, pj_file(db_));
    ASSERT_NE(block()->chk_rec, nullptr);
    block()->chk_mldma = 1;
  }
  int32_t call(const char *handler) {
    scr_drive_hold hold(w_);
    EXPECT_TRUE(hold.held());
    int32_t rc = -1;
    EXPECT_EQ(scr_drive_call(hold.get(), "payroll", handler, nullptr, &rc), drive_ok) << handler;
    return rc;
  }
};

TEST_F(CheckHandlers, TheSearchStepsThroughTheChecksByNumber) {
  const int64_t first = file_check("101"), second = file_check("102");
  choose();
  scr_drive_hold hold(w_);
  ASSERT_TRUE(hold.held());
  // The match handler is called by the search library on the screen's work space.
  PWS *home = pws_preamble();
  use_thread_pws(w_);
  std::vector<int64_t> seen;
  for (uint16_t restart : {1, 0, 0}) {
    memory_module *r = pj_mmd(static_cast<uint16_t>(db_), restart);
    seen.push_back(r ? block()->chk_mldma : 0);
    if (r) sb_free_module(r);
  }
  EXPECT_EQ(seen, (std::vector<int64_t>{first, second, 0}));
  // A restart begins at the first check again.
  memory_module *again = pj_mmd(static_cast<uint16_t>(db_), 1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(pj_text_of(fld_text(again, pj_field::number, 1)), "101");
  sb_free_module(again);
  EXPECT_EQ(block()->chk_rec, nullptr) << "the caller owns the check found";
  use_thread_pws(home);
}

TEST_F(CheckHandlers, TheCheckDateBecomesTheDateOfTheNextCheck) {
  choose();
  click("DT", 1);
  keys("\b\b\b\b\b\b\b\b01152027\r");
  EXPECT_EQ(std::string(block()->work_date_text), "01152027");
  leave();
}

TEST_F(CheckHandlers, ANewCheckHasNoJournalEntryToOpen) {
  choose();
  EXPECT_EQ(call("superedit_tj"), 0);
  EXPECT_EQ(w_->handoff_dma, 0);
  leave();
}

TEST_F(CheckHandlers, TheVoidBannerIsDrawnOnlyForAVoidCheckShown) {
  choose();
  block()->void_shown = 1;
  EXPECT_EQ(call("say_void"), 0xFFFE);
  EXPECT_EQ(block()->void_drawn, 0) << "no check is held";
  hold_a_check();
  EXPECT_EQ(call("say_void"), 0xFFFE);
  EXPECT_EQ(block()->void_drawn, 1);
  leave();
}

}  // namespace
}  // namespace payroll_test
