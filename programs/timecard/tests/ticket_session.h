// The time-ticket tests' session fixture: a company of the test's own with the ticket tables,
// the clerk signed on with the right to the screen, the "TIMETICKET" screen opened headless, and
// what the tests type into it and read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/session.h"
#include "testsupport/company_session.h"
#include "testsupport/screen_steps.h"
#include "testsupport/script_guard.h"
#include "timecard.h"

namespace timecard_test {

class ticket_session_test : public ::testing::Test, protected screen_steps {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A company setting (null removes it), before the screen opens.
  void set(const char *key, const char *value);
  // System Defaults field 2 element 57, the date of the last year-to-date repost.
  void set_reposted(const char *date);

  // The clerk's rights to the time tickets (class 16, item 14): 0x1 start, 0x4 change, 0x10
  // delete.
  void grant(uint32_t rights);

  // One line of a filed ticket.
  struct line_of {
    const char *date, *hours, *rate, *code, *desc;
  };
  // A ticket of the employee (a name record) for the period 12/21/2026 to 12/27/2026, filed as
  // the program files one: its lines and flag word. -> its address.
  int64_t file_ticket(int64_t name, const std::vector<line_of> &lines, uint16_t flags = 0);
  // An inventory item: number, description, flag word (0x110 a labor item), unit cost (four
  // decimals), price (four decimals, text) and part number elements ("LABOR", the class).
  int64_t item(const char *number, const char *desc, uint16_t flags, int64_t cost,
               const char *price, const std::vector<std::string> &part = {});

  // Opens the screen; fatal failure when it does not open.
  void open();
  // Leaves the screen with Esc.
  void leave();
  // The block of the screen's work space.
  tt_block *block() const { return tt_block_of(w_); }

  ScriptGuard guard_;
  company_session company_;
};

}  // namespace timecard_test
