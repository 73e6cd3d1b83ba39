// The list tests' session fixture: a company in a folder of the test's own, the clerk signed on
// with the right to the order-processing list, the "ORDBATCH" screen opened headless with rows
// put into its record the way selection leaves them, and readers of what the screen shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/session.h"
#include "list.h"
#include "testsupport/company_session.h"
#include "testsupport/script_guard.h"

namespace ordbatch_test {

// One list row as selection leaves it.
struct row {
  int64_t name = 0;    // the customer's name record
  std::string number;  // order number
  std::string date;    // invoice date, eight digits
  std::string lines;   // descriptions, 0xFE between lines
  std::string tax, total;
};

class list_session_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A customer's name record: its name (field 2) and sort text (field 3).
  int64_t customer(const char *name, const char *sort);
  // Opens the screen; fatal failure when it does not open.
  void open();
  // The rows into the screen's record, as selection leaves them: none current yet.
  void put_rows(const std::vector<row> &rows);
  // `count` rows of customers taken in turn from `names`: row r has order number "SO<r>",
  // description "Line <r>", tax r cents and total 100·r cents.
  void put_numbered_rows(int32_t count, const std::vector<int64_t> &names);
  // F2 takes the cursor into the list, Ctrl+Home to its first row.
  void into_list();

  // A key typed, and the screen waiting again.
  void key(uint16_t code);
  // A click (press and release) at x, y of the screen's window.
  void click(int32_t x, int32_t y);
  // The middle of display line `line` of the list's first column.
  void list_line_point(uint16_t line, int32_t *x, int32_t *y);

  // Line `line` of the prompt with that label, as the screen holds it.
  std::string value(const char *label, uint16_t line = 1);
  // The list's first column, lines 1 to the window's height, joined by "|".
  std::string column(const char *label);
  ordbatch_block *block() const { return ob_block(w_); }
  memory_module *data() { return session_data(s_, w_); }

  ScriptGuard guard_;
  company_session company_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
  int16_t db_ = 0;
};

}  // namespace ordbatch_test
