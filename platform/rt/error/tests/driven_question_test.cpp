// Questions of a work space that another thread drives: they take the driver's answer at once
// (logged, with the driven note), inputs are cancelled, a scripted answer still goes first, and
// a question of a work space nobody drives still fails loudly.
#include <gtest/gtest.h>

#include <string>

#include "rt/error.h"
#include "testsupport/script_guard.h"
#include "testsupport/thread_pws.h"

namespace {

// Ends the drive on every way out of a test.
struct driven_scope {
  const PWS *pws;
  // The constructor starts the drive and the destructor ends it, so nested scopes close in reverse
  // order and a failed ASSERT, which returns from the test, still ends the drive.
  driven_scope(const PWS *p, const char *answer) : pws(p) { msg_drive_begin(p, answer); }
  ~driven_scope() { msg_drive_end(pws); }
};

int backend_calls = 0;
// Answers 1, a yes, so a result of 0 can't have come from here.
int32_t counting_backend(msg_request *) {
  ++backend_calls;
  return 1;
}

}  // namespace

// Each question leaves two log entries, the question and then its driven note: the ask is at 0 and
// 1, the choice at 2 and 3.
TEST(DrivenQuestions, TakeTheDriversAnswerAndAreLoggedWithIt) {
  struct Case {
    const char *answer;  // the driver's (null: its default)
    int32_t ask, choose;
    const char *logged;
  };
  // A null answer counts as "N". "3" is no yes, so msg_ask gives 0 while msg_choose gives the
  // number itself. "maybe" gives 0 from both and records no failure, whereas a scripted "maybe"
  // makes msg_ask fail.
  const Case cases[] = {
      {nullptr, 0, 0, "N"}, {"Y", 1, 1, "Y"}, {"3", 0, 3, "3"}, {"maybe", 0, 0, "maybe"}};
  for (const Case &c : cases) {
    ScriptGuard guard;
    ThreadPws pws;
    driven_scope drive(pws.get(), c.answer);
    EXPECT_EQ(msg_ask(0x100400, "Print the invoice", 0, 0), c.ask) << c.logged;
    EXPECT_EQ(msg_choose(0x100420, "Which copy", 0, 0), c.choose) << c.logged;
    ASSERT_EQ(msg_log_count(), 4) << c.logged;
    EXPECT_EQ(msg_log_kind(0), msg_kind_ask);
    EXPECT_STREQ(msg_log_answer(0), c.logged);
    EXPECT_EQ(msg_log_kind(1), msg_kind_driven);
    EXPECT_STREQ(msg_log_text(1), "Print the invoice");
    EXPECT_EQ(msg_log_kind(3), msg_kind_driven);
    EXPECT_TRUE(guard.take_failures().empty()) << c.logged;
  }
}

// Both calls return 0, but msg_input leaves the caller's buffer as it was while msg_answer empties
// it.
TEST(DrivenQuestions, InputsAndPicksAreCancelled) {
  ScriptGuard guard;
  ThreadPws pws;
  driven_scope drive(pws.get(), "Y");
  char typed[10] = "keep";
  EXPECT_EQ(msg_input(0x400, "Enter new cost", 0, 0, typed, "", 9), 0);
  EXPECT_STREQ(typed, "keep");
  char picked[20] = "old";
  EXPECT_EQ(msg_answer(msg_kind_pick_file, 0, "Export to", picked, 19), 0);
  EXPECT_STREQ(picked, "");
  EXPECT_EQ(msg_log_kind(msg_log_find("Export to")), msg_kind_driven);
  EXPECT_TRUE(guard.take_failures().empty());
}

TEST(DrivenQuestions, AScriptedAnswerStillGoesFirst) {
  ScriptGuard guard;
  ThreadPws pws;
  driven_scope drive(pws.get(), "N");
  msg_script_answer("Y");
  // The driver would have said "N", so the 1 can only be the scripted "Y". That answer is then
  // used up and the second question falls to the driver.
  EXPECT_EQ(msg_ask(0, "First", 0, 0), 1);
  EXPECT_EQ(msg_ask(0, "Second", 0, 0), 0);
  EXPECT_EQ(msg_log_kind(msg_log_find("Second")), msg_kind_driven);
  EXPECT_NE(msg_log_kind(msg_log_find("First")), msg_kind_driven);
}

TEST(DrivenQuestions, OnlyWhileDrivenAndOnlyThatWorkSpace) {
  ScriptGuard guard;
  ThreadPws pws;
  // Never made the thread's work space: it only gives the first drive something else to point at.
  PWS other{};
  {
    driven_scope elsewhere(&other, "Y");
    EXPECT_EQ(msg_ask(0, "Nobody drives this one", 0, 0), 0);
    EXPECT_EQ(guard.take_failures().size(), 1u);
    driven_scope outer(pws.get(), "Y");
    {
      // Drives of one work space nest: the inner "N" holds until this scope ends, then the outer
      // "Y" is in force again.
      driven_scope inner(pws.get(), "N");
      EXPECT_EQ(msg_ask(0, "Inner", 0, 0), 0);
    }
    EXPECT_EQ(msg_ask(0, "Outer", 0, 0), 1);
    EXPECT_TRUE(msg_driven(pws.get()));
  }
  EXPECT_FALSE(msg_driven(pws.get()));
  EXPECT_EQ(msg_ask(0, "Driver gone", 0, 0), 0);
  // The first failure was already taken above, so this count covers the last question alone.
  EXPECT_EQ(guard.take_failures().size(), 1u);
}

TEST(DrivenQuestions, NoBoxGoesUpInAWindow) {
  ScriptGuard guard;
  ThreadPws pws;
  backend_calls = 0;
  msg_set_backend(counting_backend);
  {
    driven_scope drive(pws.get(), nullptr);
    EXPECT_EQ(msg_ask(0, "Print now", 0, 0), 0);
  }
  EXPECT_EQ(msg_ask(0, "Print now", 0, 0), 1);
  // ScriptGuard resets the hook, script and log but not the back end, so it has to be cleared here
  // or later tests would still reach it.
  msg_set_backend(nullptr);
  EXPECT_EQ(backend_calls, 1);
}
