// Messages, questions and inputs headless: what the log keeps, how scripted answers are taken,
// and that a question nobody answered is a loud failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rt/error.h"
#include "rt/error_backend.h"
#include "testsupport/script_guard.h"
#include "testsupport/thread_pws.h"

// The four calls fill log entries 0 to 3 in call order, which the indices below rely on.
TEST(Messages, ShowsAreLoggedAsGiven) {
  ScriptGuard guard;
  msg_show(0x800004,
           "File 3 damaged\xFE"
           "mlDMA 120\rcall support");
  msg_show_at(1024, 5, 7, "?Recommendation number has been used", nullptr, "");
  // The lines of a box end at the null argument and are logged as one text, joined by 0xFE.
  msg_box_at(0x100c00, "Select 3 Items", 2, 35, "second", nullptr);
  msg_status(" \xFE    Incorrect Password    \xFE ", 0, 0, 1);
  ASSERT_EQ(msg_log_count(), 4);
  EXPECT_STREQ(msg_log_text(0),
               "File 3 damaged\xFE"
               "mlDMA 120\rcall support");
  EXPECT_EQ(msg_log_flags(0), 0x800004u);
  EXPECT_EQ(msg_log_kind(0), msg_kind_show);
  EXPECT_STREQ(msg_log_text(1), "?Recommendation number has been used");
  EXPECT_STREQ(msg_log_text(2), "Select 3 Items\xFEsecond");
  EXPECT_EQ(msg_log_kind(2), msg_kind_box);
  EXPECT_EQ(msg_log_kind(3), msg_kind_status);
  // The search matches part of a text, so the padding around the status line doesn't matter; -1
  // means no entry has it.
  EXPECT_EQ(msg_log_find("Incorrect Password"), 3);
  EXPECT_EQ(msg_log_find("not there"), -1);
  // An index past the end reads as an empty text, not as null.
  EXPECT_STREQ(msg_log_text(99), "");
}

// Each case queues its answer twice, once for msg_ask and once for msg_choose. If either call
// didn't take its answer, ScriptGuard would report it as left over when the case ends.
TEST(Messages, QuestionsTakeScriptedAnswersInOrder) {
  struct Case {
    const char *answer;
    int32_t ask;     // msg_ask's result
    int32_t choose;  // msg_choose's result
  };
  const Case cases[] = {{"Y", 1, 1},  {"yes", 1, 1}, {"N", 0, 0},
                        {"no", 0, 0}, {"0", 0, 0},   {msg_cancel, 0, 0}};
  for (const auto &c : cases) {
    ScriptGuard guard;
    msg_script_answer(c.answer);
    msg_script_answer(c.answer);
    EXPECT_EQ(msg_ask(0x100400, "Abandon your changes", 0, 0), c.ask) << c.answer;
    EXPECT_EQ(msg_choose(0x100420, "Recompute paycheck dollar amounts", 10, 4), c.choose)
        << c.answer;
    EXPECT_EQ(msg_log_kind(0), msg_kind_ask);
    EXPECT_STREQ(msg_log_answer(0), c.answer);
  }
  ScriptGuard guard;
  // msg_choose returns a numeric answer as the number, not just as yes or no.
  msg_script_answer("3");
  EXPECT_EQ(msg_choose(0x40100000, "Pay by salary", 0, 0), 3);
}

// With nothing scripted, a question returns 0 and hands the failure hook one message naming the
// question. ScriptGuard's hook only records it, so the test goes on; take_failures then removes
// it, or the guard would fail the test at the end.
TEST(Messages, UnansweredQuestionFailsLoudly) {
  ScriptGuard guard;
  EXPECT_EQ(msg_ask(0x100400, "File anyway", 0, 0), 0);
  auto failures = guard.take_failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("File anyway"), std::string::npos);
  EXPECT_EQ(msg_log_kind(msg_log_count() - 1), msg_kind_unanswered);

  char answer[10] = "keep";
  EXPECT_EQ(msg_input(0x400, "Enter new cost", 0, 0, answer, "", 9), 0);
  EXPECT_STREQ(answer, "keep");
  EXPECT_EQ(guard.take_failures().size(), 1u);
}

// The mismatched question must also use up the expectation. The same one is queued again for the
// second question, and if the first were still waiting, ScriptGuard would find an answer untaken
// at the end.
TEST(Messages, AnswerMeantForAnotherQuestionFails) {
  ScriptGuard guard;
  msg_script_expect("Quit anyway", "Y");
  EXPECT_EQ(msg_ask(0x100400, "Delete this invoice", 0, 0), 0);
  EXPECT_EQ(guard.take_failures().size(), 1u);
  msg_script_expect("Quit anyway", "Y");
  // The expected text need only be part of the question; here it is the second line, after the
  // 0xFE.
  EXPECT_EQ(msg_ask(0x100400, "There are item lines!\xFEQuit anyway", 10, 30), 1);
}

TEST(Messages, AnswerThatIsNoYesOrNoFails) {
  ScriptGuard guard;
  msg_script_answer("maybe");
  EXPECT_EQ(msg_ask(0, "Print now", 0, 0), 0);
  EXPECT_EQ(guard.take_failures().size(), 1u);
}

TEST(Messages, InputTakesWhatTheFieldWould) {
  // max counts characters without the closing NUL, so the largest case, 19, just fits the 20-byte
  // buffer below.
  struct Case {
    const char *typed;
    const char *allowed;
    int32_t max;
    const char *got;
  };
  // An empty allowed list lets every character through. In "Y3S!" the 3 and the ! are dropped one
  // by one and the rest is kept, giving "YS". An empty typed text is still an answer: it returns 1
  // and replaces "old" with "", unlike a cancel.
  const Case cases[] = {
      {"YES", "YESNO", 19, "YES"},
      {"yes", "YESNO", 19, "yes"},       // letters compared case-blind, kept as typed
      {"Y3S!", "YESNO", 19, "YS"},       // others are not taken
      {"123456789012", "", 5, "12345"},  // the field holds max characters
      {"", "", 9, ""},
  };
  for (const auto &c : cases) {
    ScriptGuard guard;
    char answer[20] = "old";
    msg_script_answer(c.typed);
    EXPECT_EQ(msg_input(0x100600, "File now (YES/NO)", 10, 30, answer, c.allowed, c.max), 1);
    EXPECT_STREQ(answer, c.got) << c.typed;
    // The log holds what the field accepted, "YS" for "Y3S!", not the raw scripted text.
    EXPECT_STREQ(msg_log_answer(0), c.got);
  }
}

TEST(Messages, CancelledInputKeepsTheAnswer) {
  ScriptGuard guard;
  char answer[8] = "A";
  msg_script_answer(msg_cancel);
  EXPECT_EQ(msg_input(0x4181b02, "Send Report To:", 0, 130, answer, "ARW", 7), 0);
  EXPECT_STREQ(answer, "A");
}

// The hidden flag is or-ed into the flag word. The caller still gets the full text, but no log
// entry may hold it, neither in its text nor in its answer, so the loop searches both for every
// entry.
TEST(Messages, HiddenInputIsNeverLogged) {
  ScriptGuard guard;
  char answer[32] = "";
  msg_script_answer("s3cret-pw");
  EXPECT_EQ(
      msg_input(0x100602 | msg_input_hidden, "Enter supervisor password:", 10, 20, answer, "", 31),
      1);
  EXPECT_STREQ(answer, "s3cret-pw");
  for (int32_t i = 0; i < msg_log_count(); ++i) {
    EXPECT_EQ(std::string(msg_log_text(i)).find("s3cret"), std::string::npos);
    EXPECT_EQ(std::string(msg_log_answer(i)).find("s3cret"), std::string::npos);
  }
}

// Unlike msg_input, which cuts to max, msg_answer refuses a text that is too long: 17 characters
// against a max of 7 give 0, an emptied buffer and one failure. A shortened file name would name
// another file.
TEST(Messages, GenericAnswerRefusesWhatDoesNotFit) {
  ScriptGuard guard;
  char out[8] = "x";
  msg_script_answer("much-too-long.txt");
  EXPECT_EQ(msg_answer(msg_kind_pick_file, 0, "Select file", out, 7), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(guard.take_failures().size(), 1u);
  msg_script_answer("a.txt");
  EXPECT_EQ(msg_answer(msg_kind_pick_file, 0, "Select file", out, 7), 1);
  EXPECT_STREQ(out, "a.txt");
}

// A program is matched by name without regard to case, so "get" adds nothing after "GET". Versions
// are kept in a list of their own, which is why the message log stays empty.
TEST(Messages, VersionIsLoggedOncePerProgram) {
  ScriptGuard guard;
  msg_version("12.2(F)", "GET");
  msg_version("12.2(F)", "get");
  msg_version("12.1(C)", "RPTRUN");
  EXPECT_EQ(msg_log_count(), 0) << "versions are not messages";
  ASSERT_EQ(msg_version_count(), 2);
  EXPECT_STREQ(msg_version_text(0), "GET 12.2(F)");
  EXPECT_STREQ(msg_version_text(1), "RPTRUN 12.1(C)");
}

TEST(Messages, ExceptionIsReportedAndHandled) {
  ScriptGuard guard;
  EXPECT_EQ(msg_exception(0xC0000005, nullptr), 1);
  EXPECT_NE(msg_log_find("0xC0000005"), -1);
}

namespace {
int32_t backend_calls = 0;
// Stands in for a window: it types into inputs, says yes to msg_ask and returns 0 for everything
// else. The buffer needs max + 1 bytes, since the NUL goes at r->max; strncpy adds none when the
// text fills the field. With max 3, "typed" becomes "typ".
int32_t answering_backend(msg_request *r) {
  ++backend_calls;
  if (r->kind == msg_kind_input) {
    std::strncpy(r->answer, "typed", static_cast<size_t>(r->max));
    r->answer[r->max] = 0;
    return 1;
  }
  return r->kind == msg_kind_ask ? 1 : 0;
}
}  // namespace

// The back end is called for plain messages as well as questions: the ask, the input and the show
// make three calls, and all three are logged too.
TEST(Messages, WindowBackEndAnswersInsteadOfTheScript) {
  ScriptGuard guard;
  msg_set_backend(answering_backend);
  char answer[4] = "";
  EXPECT_EQ(msg_ask(0, "Print now", 0, 0), 1);
  EXPECT_EQ(msg_input(0, "Name", 0, 0, answer, "", 3), 1);
  EXPECT_STREQ(answer, "typ");
  msg_show(4, "Done");
  msg_set_backend(nullptr);
  EXPECT_EQ(backend_calls, 3);
  EXPECT_EQ(msg_log_count(), 3);
}

// Hands every request back, so that it is treated as if there were no window.
int32_t declining_backend(msg_request *) {
  ++backend_calls;
  return msg_backend_declined;
}

// The order under test is script first, then back end, then the headless failure. A question with
// a scripted answer never reaches the back end, so only the final msg_ask calls it.
TEST(Messages, AScriptedAnswerGoesBeforeTheWindowAndADeclinedQuestionIsAskedAsHeadless) {
  ScriptGuard guard;
  // The counter is shared by the tests of this file and the one above leaves it at 3.
  backend_calls = 0;
  msg_set_backend(answering_backend);
  msg_script_answer("N");
  EXPECT_EQ(msg_ask(0, "Print now", 0, 0), 0);  // the tour's answer, not the window's yes
  EXPECT_EQ(backend_calls, 0);
  msg_set_backend(declining_backend);
  msg_script_answer(msg_cancel);
  char answer[4] = "old";
  EXPECT_EQ(msg_input(0, "Name", 0, 0, answer, "", 3), 0);
  EXPECT_STREQ(answer, "old");
  EXPECT_EQ(msg_ask(0, "Quit anyway", 0, 0), 0);  // declined, nothing scripted: a loud failure
  EXPECT_EQ(backend_calls, 1);
  msg_set_backend(nullptr);
  EXPECT_EQ(guard.take_failures().size(), 1u);
}

// No ScriptGuard here, as its hook would catch the failure. EXPECT_DEATH runs the question in a
// child process, so the abort doesn't end the test program, and matches the text against what the
// child wrote to stderr.
TEST(MessagesDeathTest, UnansweredWithoutHookAborts) {
  msg_set_failure_hook(nullptr, nullptr);
  msg_script_clear();
  EXPECT_DEATH(msg_ask(0, "Nobody answers this", 0, 0), "unanswered question");
}

// Before ini_G_error the slot is empty, so the first message isn't counted. The second call finds
// the slot filled and leaves it, keeping both block and count; the final 2 covers only "one" and
// "two".
TEST(ErrorState, BlockIsMadeOnceInTheWorkSpaceSlot) {
  ScriptGuard guard;
  ThreadPws pws;
  EXPECT_EQ(err_shown_count(), 0u);
  msg_show(4, "before the block");
  ini_G_error();
  void *block = pws->lib_data[lib_slot::error];
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(win_heap_size(pws->priv_heap, block), 204u);
  ini_G_error();
  EXPECT_EQ(pws->lib_data[lib_slot::error], block);
  msg_show(4, "one");
  msg_show(0x800, "two");
  EXPECT_EQ(err_shown_count(), 2u);
}
