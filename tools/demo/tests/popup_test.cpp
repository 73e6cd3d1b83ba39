// What a pop-up leaves of the screen it was opened over, read back from the windows: the serial
// numbers of the sales invoice and of the box invoice (Shift+F7) left with Esc keep the invoice
// as typed, under the pop-up and after it, and it files with every line; and the point of sale's
// address box, which shows the customer entered as the sales invoice's does.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "common/pws.h"
#include "host/session.h"
#include "rt/error.h"
#include "testsupport/demo_env.h"
#include "testsupport/screen_text.h"

namespace {

constexpr uint16_t key_f3 = 313, key_f10 = 320, key_shift_f7 = 333;
constexpr char prefix[] = "demo_popup_";

class Popup : public demo_env::menu_session_test<prefix> {
 protected:
  void TearDown() override {
    msg_script_clear();
    demo_env::menu_session_test<prefix>::TearDown();
  }
  // The label of the prompt the cursor is on, and its line ("IN:1").
  static std::string at(PWS *w) {
    std::string label;
    if (w->screen_rec)
      for (const char *t = fld_text(w->screen_rec, scr_field::label, w->cur_prompt);
           *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
        label += *t;
    return label + ":" + std::to_string(w->cur_line.load());
  }
  // Tab until the cursor is on the column of the line given.
  void tab_on(PWS *w, const char *label, uint16_t line) {
    const std::string want = std::string(label) + ":" + std::to_string(line);
    for (int n = 0; n < 20 && at(w) != want; ++n) keys(w, "\t");
    ASSERT_EQ(at(w), want);
  }
  // Types a line from its item: the item, the quantity shipped, and Tab on to the next line.
  void type_line(PWS *w, const std::string &item, const char *quantity) {
    const uint16_t line = w->cur_line;
    tab_on(w, "IN", line);
    keys(w, item + "\t");
    tab_on(w, "QS", line);
    keys(w, std::string(quantity) + "\t");
    for (int n = 0; n < 12 && w->cur_line == line; ++n) keys(w, "\t");
    ASSERT_EQ(w->cur_line, line + 1) << item;
  }
  // What the screen's prompts show, one line per prompt and row; the clock's minute left out,
  // and the cells whose values run past their ends (a long item): those are read by cell_start.
  static std::string shown(PWS *w) {
    screen_text t;
    EXPECT_EQ(screen_text_read(w, &t), 0);
    std::istringstream all(screen_text_dump(t));
    std::string out, line;
    while (std::getline(all, line))
      if (!line.starts_with("@T") && !line.starts_with("outside") &&
          line.find(" cut: ") == std::string::npos)
        out += line + "\n";
    return out;
  }
  // What the screen shows once it has come to show `want`, or after 3 s what it shows then: the
  // host paints a screen's background copy back on its own thread, a moment after the screen
  // waits for input.
  static std::string shown_as(PWS *w, const std::string &want) {
    std::string now = shown(w);
    for (int i = 0; i < 150 && now != want; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      now = shown(w);
    }
    return now;
  }
  // The texts that lie in no prompt's cells, one a line: what a value painted past its cell
  // leaves beside it shows here.
  static std::string loose(PWS *w) {
    screen_text t;
    EXPECT_EQ(screen_text_read(w, &t), 0);
    std::string out;
    for (const screen_text_loose &l : t.outside) out += l.text + "\n";
    return out;
  }
  // Whether the cell shows the text's start (all of it that fits).
  static ::testing::AssertionResult cell_start(PWS *w, const char *label, int line,
                                               const char *start) {
    screen_text t;
    if (screen_text_read(w, &t) != 0) return ::testing::AssertionFailure() << "not read";
    const std::string cell = screen_text_cell(t, label, line);
    if (cell.starts_with(start)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << label << " " << line << " shows \"" << cell << "\"";
  }
};

struct invoice_screen {
  const char *name;
  const char *menu;  // from the menu's first line
  const char *item;  // the serial item's line, its serial number with it (filed, it is sold)
};

void PrintTo(const invoice_screen &s, std::ostream *os) {
  *os << s.name;
}

class SerialPopup : public Popup, public ::testing::WithParamInterface<invoice_screen> {};

// An invoice of two lines, the second a serial item: Shift+F7 opens its serial numbers over it,
// Esc leaves them. The invoice shows what it showed before, under the pop-up and after it (it
// was blanked and taken for abandoned, as if the Esc had been its own), and files with both lines.
TEST_P(SerialPopup, EscFromTheSerialNumbersLeavesTheInvoiceAsTyped) {
  const invoice_screen &g = GetParam();
  PWS *w = open_from_menu(g.menu, g.name);
  ASSERT_NE(w, nullptr);
  keys(w, "\tACME\t");
  type_line(w, "BOLT-10", "2");
  type_line(w, g.item, "1");
  const std::string typed = shown(w);
  const std::string around = loose(w);
  said();
  ASSERT_EQ(value(w, "IN", 2), g.item);
  ASSERT_TRUE(cell_start(w, "IN", 2, "MOWER-21.MW21-"));
  ASSERT_NE(typed.find("# 1: Acme Hardware"), std::string::npos) << typed;

  ASSERT_EQ(session_key(s_, w, key_shift_f7), session_ok);
  PWS *pop = nullptr;
  ASSERT_EQ(session_follow(s_, w, session_wait_ms, &pop), session_idle);
  ASSERT_EQ(demo_env::name_of(pop), "SERIALNO");
  EXPECT_EQ(shown_as(w, typed), typed) << "under the pop-up";
  ASSERT_EQ(session_keys(s_, pop, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, pop, session_wait_ms), session_ended);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  EXPECT_FALSE(session_has_ended(s_, w));
  EXPECT_EQ(shown_as(w, typed), typed) << "after the pop-up";
  EXPECT_EQ(loose(w), around) << "after the pop-up: nothing of the item painted past its cell";
  EXPECT_TRUE(cell_start(w, "IN", 2, "MOWER-21.MW21-"));
  EXPECT_EQ(said(), std::vector<std::string>{});

  const std::string number = value(w, "SI");
  key(w, key_f10);
  ASSERT_NE(value(w, "SI"), number) << "filed, a new invoice follows";
  key(w, key_f3);
  ASSERT_EQ(value(w, "SI"), number);
  screen_text t;
  ASSERT_EQ(screen_text_read(w, &t), 0);
  EXPECT_EQ(screen_text_cell(t, "IN", 1), "BOLT-10");
  EXPECT_TRUE(cell_start(w, "IN", 2, "MOWER-21.MW21-"));
  EXPECT_EQ(screen_text_cell(t, "QS", 1), "2");
  EXPECT_EQ(screen_text_cell(t, "QS", 2), "1");
  said();
  leave(w);
}

INSTANTIATE_TEST_SUITE_P(
    , SerialPopup,
    ::testing::Values(invoice_screen{"SI", "\t\t\t\t\t\t\t\t\t\t\t\r", "MOWER-21.MW21-0482"},
                      invoice_screen{"BOXINV", "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r",
                                     "MOWER-21.MW21-0483"}),
    [](const auto &i) { return std::string(i.param.name); });

// The counter's address box holds the customer's name, street and city on a line each, as the
// sales invoice's does (it stayed empty).
TEST_F(Popup, ThePointOfSalesAddressBoxShowsTheCustomersAddress) {
  PWS *pos = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\r", "POS");
  ASSERT_NE(pos, nullptr);
  keys(pos, "\tEVERGR\t");
  screen_text t;
  ASSERT_EQ(screen_text_read(pos, &t), 0);
  EXPECT_EQ(screen_text_cell(t, "#", 1), "Evergreen Garden Centre");
  EXPECT_EQ(screen_text_cell(t, "#", 2), "31 Orchard Road");
  EXPECT_EQ(screen_text_cell(t, "#", 3), "Springfield, IL");
  for (int line = 1; line <= 3; ++line) EXPECT_FALSE(screen_text_cut(t, "#", line)) << line;
  said();
  leave(pos);
}

}  // namespace
