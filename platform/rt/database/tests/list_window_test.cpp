// The list a list-box prompt opens: the chosen row's text into the prompt's line of the
// screen's data record and the chosen event, nothing on leaving, nothing opened without rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rt/database.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "testsupport/script_guard.h"
#include "testsupport/thread_pws.h"

namespace {

std::string value_of(memory_module *r, int16_t prompt, int16_t line) {
  const char *t = fld_text(r, prompt, line);
  return std::string(t, std::strcspn(t, "\xFF"));
}

// A screen whose prompt 4 is a list box of three rows, with "Keep" on line 1 and the list open
// for line 2.
class ListWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    pws_->screen_data = sb_alloc_module(200);
    ASSERT_EQ(db_list_prompt(db_list_replace, 4, "Apples\xFFPears\xFFPlums"), 0);
    ASSERT_NO_FATAL_FAILURE(open_again());
  }
  void TearDown() override { sb_free_module(pws_->screen_data); }
  // The prompt's value and the open list as they were at the start.
  void open_again() {
    ASSERT_EQ(fld_put(pws_->screen_data, 4, 0, "Keep"), fld_ok);
    pws_->lbx_prompt = 4;
    pws_->lbx_line = 2;
    pws_->pmt_ctl.exit_code = 27;
  }

  ThreadPws pws_;
};

TEST_F(ListWindow, TheChosenRowBecomesTheLinesValue) {
  struct Case {
    const char *answer;
    const char *line2;  // the value of line 2 afterwards
    uint16_t event;     // pmt_event afterwards
    size_t faults;      // answers that were no row
  };
  const Case cases[] = {
      {"2", "Pears", db_list_chosen_event, 0},
      {"3", "Plums", db_list_chosen_event, 0},
      {"0", "", 27, 0},         // left without a choice
      {msg_cancel, "", 27, 0},  // Esc
      {"4", "", 27, 1},         // no such row
      {"-1", "", 27, 1},
      {"two", "", 27, 1},
  };
  for (const Case &c : cases) {
    ASSERT_NO_FATAL_FAILURE(open_again());
    ScriptGuard guard;
    msg_script_expect("2. Pears", c.answer);
    db_open_list();
    EXPECT_EQ(value_of(pws_->screen_data, 4, 2), c.line2) << c.answer;
    EXPECT_EQ(value_of(pws_->screen_data, 4, 1), "Keep") << c.answer;
    EXPECT_EQ(pws_->pmt_ctl.exit_code, c.event) << c.answer;
    EXPECT_EQ(pws_->lbx_prompt, 0) << "the list is closed when it returns";
    EXPECT_EQ(pws_->lbx_line, 0);
    EXPECT_EQ(guard.take_failures().size(), c.faults) << c.answer;
  }
}

TEST_F(ListWindow, APromptWithoutRowsOpensNothing) {
  ScriptGuard guard;  // a question asked here would find no answer and fail
  ASSERT_EQ(db_list_prompt(db_list_empty, 4, nullptr), 0);
  db_open_list();
  EXPECT_EQ(msg_log_count(), 0);
  EXPECT_EQ(value_of(pws_->screen_data, 4, 2), "");
  EXPECT_EQ(pws_->pmt_ctl.exit_code, 27);
  EXPECT_EQ(pws_->lbx_prompt, 0);
  pws_->lbx_prompt = 0;  // and with no list open, nothing at all
  db_open_list();
  EXPECT_EQ(msg_log_count(), 0);
}

TEST_F(ListWindow, TheQuestionShowsTheHeadingsAndTheCurrentInputFollowsTheChoice) {
  ScriptGuard guard;
  ASSERT_EQ(db_list_prompt(db_list_title, 4, "Fruit"), 0);
  ASSERT_EQ(db_list_prompt(db_list_heading, 4, "Name"), 0);
  pws_->cur_prompt = 4;
  pws_->cur_line = 2;
  std::strcpy(pws_->input_buf, "typed");
  msg_script_answer("1");
  db_open_list();
  const int32_t asked = msg_log_find(
      "Fruit\xFEName\xFE"
      "1. Apples\xFE"
      "2. Pears\xFE"
      "3. Plums");
  EXPECT_GE(asked, 0);
  EXPECT_EQ(value_of(pws_->screen_data, 4, 2), "Apples");
  EXPECT_STREQ(pws_->input_buf, "Apples");
  // The list of another line leaves the current input alone.
  pws_->lbx_prompt = 4;
  pws_->lbx_line = 3;
  msg_script_answer("3");
  db_open_list();
  EXPECT_EQ(value_of(pws_->screen_data, 4, 3), "Plums");
  EXPECT_STREQ(pws_->input_buf, "Apples");
}

TEST_F(ListWindow, AChoiceWithNoRecordToHoldItIsNotReportedAsMade) {
  ScriptGuard guard;
  sb_free_module(pws_->screen_data);
  pws_->screen_data = nullptr;
  msg_script_answer("2");
  db_open_list();
  EXPECT_EQ(pws_->pmt_ctl.exit_code, 27);
}

}  // namespace
