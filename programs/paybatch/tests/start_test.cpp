// Starting and leaving the batch paycheck screen on a company of the test's own: the rights,
// the rate decimals, what every start shows, the one-time set-up of a work space, the year-to-
// date repost check, and the question before a batch is thrown away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "batch_company.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "paybatch.h"
#include "record/reads.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/script_guard.h"

namespace {

namespace fs = std::filesystem;

// Each test runs on a newly built company. The fixture opens it under a temporary folder and
// stores what the screen reads on starting, then a test opens PAYBATCH through the session and
// checks prompts, the work block, the message log or the work file on disk. Preferences, rights,
// defaults and scripted answers must be in place before the keystroke or open that uses them. A
// screen opened here is left before the next one is opened, since the tests share a single session
// and window pointer.
constexpr char clerk[] = "CLERK";

class BatchStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper returns only from that helper; this wrapper stops SetUp too,
    // so nothing below runs on a company that did not open.
    ASSERT_NO_FATAL_FAILURE(
        open_batch_company("/tmp/paybatch_start_XXXXXX", clerk, folder_, s_, db_));
    // Fixes the day the tests see: the header dates read 12282026, and 2026 is the year the repost
    // date is compared with.
    globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
    // The company: Colorado, paid weekly, its bank account, the next paycheck number.
    ASSERT_TRUE(put_system_default(db_, 5, "co"));
    ASSERT_TRUE(put_system_default(db_, 15, "W"));
    memory_module *gl = rcalc(db_, dadfil(db_, get_gl_table));
    ASSERT_NE(gl, nullptr);
    fld_put(gl, 1, 1, "1010");
    fld_put(gl, 2, 1, "Cash in bank");
    const int64_t bank = rcwrtd(db_, gl);
    ASSERT_NE(bank, 0);
    memory_module *d = rconel(db_, rec_slot_defaults);
    ASSERT_NE(d, nullptr);
    // The defaults record refers to the bank account by record number, so the account is written
    // first and its number is then stored as a low and a high word.
    fld_put_dint(d, 1, 3, low_word(bank), high_word(bank));
    ASSERT_NE(rcwrtd(db_, d), 0);
    ASSERT_EQ(smod_store_number(db_, "pj", "no", 0, globals_block()->station_id, "5001"), 0);
  }
  void TearDown() override {
    // The session is still null when SetUp failed before creating it.
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    msg_script_clear();
    up_sign_on("");
    // Removes the preference whichever test set it, so a rate-decimals case cannot change the
    // screen of a later test.
    up_store_set(nullptr, "PAY_RATE_DECIMAL", nullptr);
    for (const char *v : {"TMPDIR", "XDG_RUNTIME_DIR"}) unsetenv(v);
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw out of TearDown.
    fs::remove_all(folder_, ec);
  }

  // Opens the screen; false when it ended at once.
  bool open() {
    EXPECT_EQ(session_open(s_, "PAYBATCH", &w_), session_ok) << msg_log_text(0);
    // session_ok alone is not enough: a start that is refused also opens with session_ok and then
    // ends.
    return w_ && !session_has_ended(s_, w_);
  }
  pb_block *block() const { return pb_block_of(w_); }
  std::string value(uint16_t prompt, uint16_t line = 1) {
    char v[300] = {};
    return session_value(s_, w_, prompt, line, v, sizeof v);
  }
  // Esc; the screen ends (or asks first, answered by the script).
  void leave() {
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }

  ScriptGuard guard_;
  std::string folder_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
  int16_t db_ = 0;
};

TEST_F(BatchStart, TheScreenShowsTheBatchsHeaderAndMakesItsWorkFile) {
  ASSERT_TRUE(open());
  EXPECT_EQ(value(pb_prompt::check_date), "12282026");
  EXPECT_EQ(value(pb_prompt::pay_end), "12282026");
  EXPECT_EQ(value(pb_prompt::work_date), "12282026");
  EXPECT_EQ(value(pb_prompt::check_number), "5001");
  EXPECT_EQ(value(pb_prompt::state), "CO");
  EXPECT_EQ(value(pb_prompt::frequency), "W");
  EXPECT_EQ(value(pb_prompt::cash_account).substr(0, 4), "1010");
  EXPECT_EQ(w_->date_prompt, pb_prompt::check_date);
  const std::string name = block()->file_name;
  EXPECT_EQ(name.size(), 12u);
  EXPECT_TRUE(fs::exists(block()->file_path));
  // Copied out before leaving, because the block is reached through the window whose screen is
  // about to end.
  const std::string path = block()->file_path;
  leave();
  EXPECT_FALSE(fs::exists(path)) << "quit deletes the work file";
}

TEST_F(BatchStart, WithoutTheAccessOrTheRightTheScreenEnds) {
  struct Case {
    uint32_t access, right;
  };
  // One half is missing in each case: first no access with right 0x2, then access 0x800000 with
  // right 0x1 in place of 0x2. Both must end the screen.
  for (const Case c : {Case{0, 0x2}, Case{0x800000, 0x1}}) {
    SCOPED_TRACE(c.right);
    msg_log_clear();
    ASSERT_EQ(up_store_set_access(clerk, c.access), up_ok);
    ASSERT_EQ(up_store_set_right(clerk, 16, 8, c.right), up_ok);
    ASSERT_EQ(session_open(s_, "PAYBATCH", &w_), session_ok);
    EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    EXPECT_EQ(msg_log_find("reposted"), -1) << "without a message";
    EXPECT_EQ(msg_log_find("temp file"), -1) << "without a message";
  }
}

TEST_F(BatchStart, ThreeOrFourRateDecimalsGiveTheRateItsPictureAndDivisor) {
  struct Case {
    const char *setting;
    int32_t divisor;
    const char *picture;  // null: the screen's own
    uint32_t decimals;
  };
  // The divisor is ten for each decimal beyond two: 3 gives 10, 4 gives 100, while 2 and an empty
  // setting leave it at 1.
  const Case cases[] = {{"3", 10, ">#####.###", 0x400000},
                        {"4", 100, ">####.####", 0x800000},
                        {"2", 1, nullptr, 0},
                        {"", 1, nullptr, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting);
    ASSERT_EQ(up_store_set(nullptr, "PAY_RATE_DECIMAL", c.setting), up_ok);
    ASSERT_TRUE(open());
    EXPECT_EQ(block()->rate_divisor, c.divisor);
    const std::string picture = fld_text(w_->screen_rec, 13, pb_prompt::wage_rate);
    if (c.picture) {
      // The field's text goes on past a 0xFF byte, so only the part before the first one is
      // compared.
      EXPECT_EQ(picture.substr(0, picture.find('\xFF')), c.picture);
      // The mask keeps bits 20 to 24 of the prompt's flags; the other flags are not compared.
      EXPECT_EQ(w_->prompt_recs[pb_prompt::wage_rate]->flags & 0x01F00000, c.decimals);
    }
    leave();
  }
}

// A second start in the same work space (as after a batch is filed) loads no table again and
// keeps the work file with what it holds.
TEST_F(BatchStart, ASecondStartKeepsTheWorkFileAndTheTables) {
  ASSERT_TRUE(open());
  pb_block *b = block();
  const std::string name = b->file_name;
  pb_image image{};
  image.employee = 0x4000;
  image.net = 12345;
  ASSERT_TRUE(pb_image_write(b, 1, image));
  memory_module *state = b->state_table;
  {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    ASSERT_EQ(scr_drive_call(hold.get(), "paybatch", "paybatch_ini", nullptr, nullptr), drive_ok);
  }
  // Opening the screen counted one start and the direct call the second.
  EXPECT_EQ(b->ini_count, 2);
  EXPECT_EQ(std::string(b->file_name), name);
  // The same pointer as before shows that the table was kept and not loaded afresh.
  EXPECT_EQ(b->state_table, state);
  // Starts out zeroed, so the 12345 below can only come from the work file.
  pb_image back{};
  ASSERT_TRUE(pb_image_read(b, 1, &back));
  EXPECT_EQ(back.net, 12345);
  leave();
}

TEST_F(BatchStart, TotalsNotRepostedThisYearEndTheScreenWithTheMessage) {
  struct Case {
    const char *reposted;
    bool starts;
  };
  // Against the work date in 2026, an empty date and one in 2026 let the screen start; 12312025,
  // one day short of the year, does not.
  for (const Case c : {Case{"", true}, Case{"01022026", true}, Case{"12312025", false}}) {
    SCOPED_TRACE(c.reposted);
    msg_log_clear();
    ASSERT_TRUE(put_system_default(db_, 57, c.reposted));
    if (c.starts) {
      ASSERT_TRUE(open());
      EXPECT_EQ(msg_log_find("reposted"), -1);
      leave();
      continue;
    }
    ASSERT_EQ(session_open(s_, "PAYBATCH", &w_), session_ok);
    EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    // The search gives -1 when the text is absent, so 0 or more means the message was logged, with
    // the year of the work date in it.
    EXPECT_GE(msg_log_find("Employee YTD totals have not been reposted for 2026. Use"), 0);
  }
}

// Esc with paychecks in the batch asks; "no" keeps the screen and the work file.
TEST_F(BatchStart, LeavingABatchWithPaychecksAsksFirst) {
  ASSERT_TRUE(open());
  pb_image image{};
  image.employee = 0x4000;
  ASSERT_TRUE(pb_image_write(block(), 1, image));
  block()->image_count = 1;
  const std::string path = block()->file_path;
  // The answer is queued before Esc, since the question comes up while that key is being handled.
  msg_script_expect("There are item lines", "N");
  ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
  // Idle, not ended: after "N" the screen waits for input again, and the same window is used for
  // the second Esc.
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  EXPECT_TRUE(fs::exists(path));
  msg_script_expect("Quit anyway", "Y");
  leave();
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
