// Stepping through the filed tickets with the keys a user presses (F4 next, F3 previous,
// Shift+F4 the list, F5 a search key), the next match handed to a caller and its interrupt,
// and a filed ticket as it is shown: its flags and caption, and its rates in the decimals of
// the program.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "screen/drive/drive.h"
#include "ticket_session.h"

namespace timecard_test {
namespace {

constexpr uint16_t key_previous = 313, key_next = 314, key_setkey = 315, key_group = 330;

class TicketSearch : public ticket_session_test {
 protected:
  // Two employees, each with a ticket of one line.
  void two_tickets() {
    dana_ = employee("E100", "Dana Fields");
    lee_ = employee("E200", "Lee Marsh");
    dana_ticket_ = file_ticket(dana_, {{"12222026", "800", "2000", "", "Framing"}});
    lee_ticket_ = file_ticket(lee_, {{"12232026", "600", "1800", "", "Roofing"}});
  }
  // A search key typed into a prompt: F5 on it.
  void search_key(const char *label, const char *text) {
    put(label, 1, text);
    {
      scr_drive_hold hold(w_);
      ASSERT_TRUE(hold.held());
      w_->cur_prompt = session_prompt(s_, w_, label);
      w_->cur_line = 1;
    }
    key(key_setkey);
  }
  template <class F>
  void as_handler(F f) {
    scr_drive_hold hold(w_, "N");
    ASSERT_TRUE(hold.held());
    PWS *home = pws_preamble();
    ASSERT_EQ(scr_handler_lock(w_, 5000), 1);
    PutPWS(w_);
    f();
    PutPWS(home);
    scr_handler_unlock(w_);
  }
  std::string cell(int row, int column) {
    char t[100] = {};
    db_pick_cell(&w_->pick_list, row, column, t, sizeof t - 1);
    return t;
  }

  int64_t dana_ = 0, lee_ = 0, dana_ticket_ = 0, lee_ticket_ = 0;
};

TEST_F(TicketSearch, NextShowsEachTicketThenTheEndPreviousFromTheFirstTheBeginning) {
  two_tickets();
  open();
  std::set<int64_t> seen;
  for (int i = 0; i < 2; ++i) {
    key(key_next);
    EXPECT_EQ(value("@"), "Select:");
    seen.insert(block()->ticket_dma);
  }
  EXPECT_EQ(seen, (std::set<int64_t>{dana_ticket_, lee_ticket_}));
  msg_log_clear();
  key(key_next);
  EXPECT_GE(msg_log_find("At end of file - no more matches"), 0);
  EXPECT_EQ(block()->ticket_dma, 0);
  EXPECT_EQ(value("@"), "Add:");

  // From the start again: the first match, then back from it there is nothing.
  key(key_next);
  const int64_t first = block()->ticket_dma;
  EXPECT_NE(first, 0);
  msg_log_clear();
  key(key_previous);
  EXPECT_GE(msg_log_find("At beginning of file - no more matches"), 0);
  EXPECT_EQ(block()->ticket_dma, 0);
  EXPECT_EQ(value("@"), "Add:");
  EXPECT_EQ(value("NM"), "");
}

TEST_F(TicketSearch, TheEmployeeKeyFindsHisTicketOnly) {
  two_tickets();
  open();
  search_key("NM", "e200");
  key(key_next);
  EXPECT_EQ(block()->ticket_dma, lee_ticket_);
  EXPECT_EQ(value("NM"), "E200");
  msg_log_clear();
  key(key_next);
  EXPECT_GE(msg_log_find("At end of file - no more matches"), 0);
}

TEST_F(TicketSearch, GroupListsTheMatchingTicketsAndShowsTheOneChosen) {
  two_tickets();
  open();
  msg_script_expect("ID No.", "2");
  key(key_group);
  EXPECT_EQ(msg_script_pending(), 0);
  ASSERT_EQ(db_pick_rows(&w_->pick_list), 2);
  std::set<std::string> ids{cell(0, 0), cell(1, 0)};
  EXPECT_EQ(ids, (std::set<std::string>{"E100", "E200"}));
  const int second = cell(1, 0) == "E100" ? 0 : 1;
  EXPECT_EQ(cell(second, 1), "Lee Marsh");
  EXPECT_EQ(cell(second, 2), "12/21/2026");
  EXPECT_EQ(cell(second, 3), "12/27/2026");
  // The second row's ticket is shown.
  EXPECT_EQ(block()->ticket_dma, cell(1, 0) == "E100" ? dana_ticket_ : lee_ticket_);
  EXPECT_EQ(value("@"), "Select:");
}

TEST_F(TicketSearch, GroupWithoutAMatchSaysTheEnd) {
  two_tickets();
  open();
  search_key("DS", "PAINTING");
  msg_log_clear();
  key(key_group);
  EXPECT_GE(msg_log_find("At end of file - no more matches"), 0);
  EXPECT_EQ(block()->ticket_dma, 0);
  EXPECT_EQ(value("@"), "Add:");
}

TEST_F(TicketSearch, TheNextMatchForACallerAndAnInterruptEndingTheWalk) {
  two_tickets();
  open();
  auto next = [&](int32_t restart) {
    int64_t got = 0;
    as_handler([&] {
      if (memory_module *r = tt_mmd(restart)) {
        got = fld_dint(r, 1, 0);
        sb_free_module(r);
      }
    });
    return got;
  };
  std::set<int64_t> names;
  for (int64_t n = next(1); n && names.size() < 5; n = next(0)) names.insert(n);
  EXPECT_EQ(names, (std::set<int64_t>{dana_, lee_})) << "then nothing: the end of the index";
  EXPECT_NE(next(1), 0) << "a restart starts from the top";
  w_->interrupt_code = 27;  // Esc pressed during the walk
  EXPECT_EQ(next(0), 0);
  EXPECT_NE(next(1), 0) << "a restart forgets the interrupt";
}

TEST_F(TicketSearch, AShownTicketHasItsFlagsAndItsCaption) {
  const int64_t n = employee("E100", "Dana Fields");
  // Final paycheck (8) and the letter 4 (0x10); the program's own low bits show no letter.
  const int64_t filed = file_ticket(n, {{"12222026", "800", "2000", "", "Framing"}}, 0x8 | 0x10);
  pws_preamble()->handoff_dma = filed;
  open();
  EXPECT_EQ(block()->ticket_dma, filed);
  EXPECT_EQ(value("FL"), "4");
  EXPECT_EQ(value("FI"), "Y");
  EXPECT_EQ(value("DT"), "122226");
  EXPECT_EQ(std::string(globals_block()->caption).rfind("Time Tic (12/21/26, Dana Fields", 0), 0u)
      << globals_block()->caption;
}

TEST_F(TicketSearch, RatesAreShownInTheDecimalsOfTheProgram) {
  struct Case {
    const char *setting;
    uint16_t flags;  // the decimals the ticket was filed with
    const char *filed, *shown;
  };
  const Case cases[] = {
      {"4", 0x2, "20000", "200000"},    // three decimals shown with four
      {"4", 0x4, "200000", "200000"},   // the same decimals
      {"3", 0x0, "2000", "20000"},      // two shown with three
      {"3", 0x4, "200000", "20000"},    // four shown with three
      {nullptr, 0x2, "20000", "2000"},  // three shown with two
  };
  const int64_t n = employee("E100", "Dana Fields");
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "2") + " " + c.filed);
    set("PAY_RATE_DECIMAL", c.setting);
    const int64_t filed = file_ticket(n, {{"12222026", "800", c.filed, "", ""}}, c.flags);
    pws_preamble()->handoff_dma = filed;
    open();
    EXPECT_EQ(block()->ticket_dma, filed);
    EXPECT_EQ(value("RT"), c.shown);
    leave();
  }
}

}  // namespace
}  // namespace timecard_test
