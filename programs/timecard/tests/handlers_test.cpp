// The handlers of the whole ticket, with the keys a user presses: F8 deleting the ticket shown
// (the paycheck warning first), Esc with changes not filed, and typing into a filed ticket,
// which takes it for change unless another user holds it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/sysbase.h"
#include "programs/common/ticket_record.h"
#include "testsupport/thread_pws.h"
#include "ticket_session.h"

namespace timecard_test {
namespace {

// Drives the ticket screen through key presses and clicks, then compares three things: the block's
// state, the text on the prompts and the records on file. The fixture grants rights and makes one
// employee before each test; most tests then file a ticket and open the screen on it. Answers to
// questions are scripted before the key that raises them, and the prompt "@" shows which mode the
// screen is in.
constexpr uint16_t key_delete = 318;

class TicketHandlers : public ticket_session_test {
 protected:
  void SetUp() override {
    ticket_session_test::SetUp();
    grant(0x1 | 0x4 | 0x10);
    dana_ = employee("E100", "Dana Fields");
  }
  // The screen open on a ticket of Dana's, handed over as a search help hands one.
  int64_t open_on(uint16_t flags = 0) {
    // One line of 8.00 hours at 20.00, so "800" and "Framing" are the filed values later tests
    // look for. The handoff has to be set before open(), which takes the ticket from it.
    const int64_t filed = file_ticket(dana_, {{"12222026", "800", "2000", "", "Framing"}}, flags);
    pws_preamble()->handoff_dma = filed;
    open();
    EXPECT_EQ(block()->ticket_dma, filed);
    return filed;
  }
  bool on_file(int64_t dma) {
    memory_module *r = rcredf(db_, low_word(dma), high_word(dma), tt_ticket_file(db_));
    // A record found comes back as a module the caller must free; after that the pointer is only
    // compared with null.
    if (r) sb_free_module(r);
    return r != nullptr;
  }

  int64_t dana_ = 0;
};

TEST_F(TicketHandlers, DeleteAsksAndWarnsFirstWhenAPaycheckUsedTheTicket) {
  struct Case {
    uint16_t flags;
    const char *answer;
    bool warned, deleted;
  };
  const Case cases[] = {
      {tt_flag_paid, "Y", true, true},
      {tt_flag_paid, "N", true, false},
      {0, "Y", false, true},
  };
  // Each pass files its own ticket, so the one kept after "N" doesn't affect the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + c.answer);
    const int64_t filed = open_on(c.flags);
    msg_log_clear();
    msg_script_expect("Delete this record", c.answer);
    key(key_delete);
    // Nothing pending means the delete question really was asked and used up its answer.
    EXPECT_EQ(msg_script_pending(), 0);
    const int32_t warning =
        msg_log_find("You MUST refile the paycheck\nafter deleting the timeticket");
    EXPECT_EQ(warning >= 0, c.warned);
    if (c.warned) {
      // Positions in the log give the order: the warning has to come before the question.
      EXPECT_LT(warning, msg_log_find("Delete this record"));
    }
    EXPECT_EQ(on_file(filed), !c.deleted);
    EXPECT_EQ(block()->ticket_dma, c.deleted ? 0 : filed);
    EXPECT_EQ(value("@"), c.deleted ? "Add:" : "Select:");
    leave();
  }
}

TEST_F(TicketHandlers, WithoutTheRightToDeleteNothingIsAsked) {
  // Drops 0x10 from the rights SetUp granted. No answer is scripted, as no question is due.
  grant(0x1 | 0x4);
  const int64_t filed = open_on();
  key(key_delete);
  EXPECT_TRUE(on_file(filed));
  EXPECT_EQ(value("@"), "Select:");
}

TEST_F(TicketHandlers, DecliningToAbandonTheChangesKeepsTheScreen) {
  open();
  put("NM", 1, "E100");
  globals_block()->run_state = 0;
  msg_script_expect("Abandon your changes", "N");
  ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  // Run state still 0 after "N" shows that Esc did not end the screen.
  EXPECT_EQ(globals_block()->run_state.load(), 0);
  EXPECT_EQ(value("NM"), "E100");
  msg_script_expect("Abandon your changes", "Y");
  leave();
}

TEST_F(TicketHandlers, TypingIntoAFiledTicketTakesItForChange) {
  open_on();
  EXPECT_EQ(value("@"), "Select:");
  click("DS", 1);
  keys("Painting\t");
  EXPECT_EQ(block()->changed, 1);
  EXPECT_EQ(value("@"), "Change:");
  EXPECT_EQ(value("DS"), "Painting");
  // The hours keep their filed value, so taking the ticket for change loses nothing.
  EXPECT_EQ(value("UN"), "800");
  msg_script_expect("Abandon your changes", "Y");
  leave();
}

TEST_F(TicketHandlers, WithoutTheRightToChangeTypingIsUndone) {
  // Without 0x4 the typed text gives way to the filed description.
  grant(0x1);
  open_on();
  msg_log_clear();
  click("DS", 1);
  keys("Painting\t");
  EXPECT_GE(msg_log_find("You have insufficient privileges to edit this record."), 0);
  EXPECT_EQ(block()->changed, 0);
  EXPECT_EQ(value("DS"), "Framing");
  EXPECT_EQ(value("@"), "Select:");
}

TEST_F(TicketHandlers, TypingIntoATicketAnotherUserHoldsShowsItAgainWithoutTheChange) {
  const int64_t filed = open_on();
  std::atomic<int> stage{0};
  // The lock is taken on a second thread with its own PWS, so it counts as another user's. Stage 1
  // says the lock is held, stage 2 lets it go; typing happens between them.
  std::thread other([&] {
    ThreadPws t;
    t->db_number = static_cast<uint16_t>(db_);
    memory_module *held = nullptr;
    EXPECT_EQ(TestLock(db_, low_word(filed), high_word(filed), 1, nullptr, 0, &held), 0);
    stage = 1;
    while (stage != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sb_free_module(held);
    rcdunlok(-1, 0, 0);
  });
  while (stage != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  msg_log_clear();
  click("DS", 1);
  keys("Painting\t");
  stage = 2;
  other.join();
  EXPECT_GE(msg_log_find("has this record locked. Try editing later."), 0);
  EXPECT_EQ(block()->changed, 0);
  EXPECT_EQ(value("DS"), "Framing");
  EXPECT_EQ(value("@"), "Select:");
}

}  // namespace
}  // namespace timecard_test
