// The journal's line handlers as a user types lines: the balancing line that the last line
// carries, the zero debit that moves to the credit, the job journal's amount at price, the cost
// of a quantity out and the last line allowed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "host/session.h"
#include "journal_session.h"
#include "screen/drive/drive.h"
#include "testsupport/item_company.h"

namespace {

using journal_test::journal_session_test;

constexpr uint16_t ev_enter = 1, ev_down = 2, ev_up = 3, ev_tab = 4;

class JournalLines : public journal_session_test {
 protected:
  // Input goes in step by step, which go and type rely on when they send one event and wait for
  // the screen to settle.
  void SetUp() override { start("vanta_gj_lines", {.input = session_input_steps}); }

  // Moves the cursor to the line of the prompt, as Tab and the arrow keys move it, typing
  // nothing.
  void go(PWS *w, const char *label, uint16_t line) {
    const uint16_t p = session_prompt(s_, w, label);
    ASSERT_NE(p, 0) << label;
    for (int i = 0; i < 3000 && (w->cur_prompt != p || w->cur_line != line); ++i) {
      uint16_t ev = ev_tab, key = 9;
      if (w->cur_prompt == p) {
        ev = w->cur_line < line ? ev_down : ev_up;
        key = 0;
      }
      ASSERT_EQ(session_step(s_, w, ev, key, nullptr), session_ok);
      // The cursor is read again only once the screen is idle, since the step is what moves it.
      ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    }
    // The loop also ends at its bound, so the arrival itself is checked.
    ASSERT_EQ(w->cur_prompt, p) << label;
    ASSERT_EQ(w->cur_line, line) << label;
  }
  // Types text into the line of the prompt and ends it with the key (Enter unless said).
  void type(PWS *w, const char *label, uint16_t line, const char *text, uint16_t key = 13) {
    go(w, label, line);
    // A fatal assertion in go returns from go alone; without this test the text would be typed
    // into the wrong prompt.
    if (HasFatalFailure()) return;
    ASSERT_EQ(session_step(s_, w, ev_enter, key, text), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  std::string label_at(PWS *w) {
    for (const char *l : {"AC", "DR", "CR", "DS", "QU", "QO", "IN", "UP", "JAM"})
      if (session_prompt(s_, w, l) == w->cur_prompt) return l;
    return "?";
  }
};

// One typing step of a case; the key is Enter unless the case names another.
struct typed {
  const char *label;
  uint16_t line;
  const char *text;
  uint16_t key = 13;
};

TEST_F(JournalLines, TheLastLineCarriesWhatBalancesTheLinesAboveIt) {
  struct Case {
    const char *name;
    std::vector<typed> steps;
    const char *debits, *credits;  // lines 1 to 3
    const char *total_debit, *total_credit;
    const char *cursor;  // label and line after the last step
    uint16_t cursor_line;
  };
  const Case cases[] = {
      {"a debit of 100.00", {{"DR", 1, "10000"}}, "10000||", "|10000|", "10000", "10000", "AC", 1},
      {"a debit of 100.00 on an account",
       {{"AC", 1, "1000"}, {"DR", 1, "10000"}},
       "10000||",
       "|10000|",
       "10000",
       "10000",
       "DS",
       1},
      {"the debit changed to 150.00",
       {{"DR", 1, "10000"}, {"DR", 1, "15000"}},
       "15000||",
       "|15000|",
       "15000",
       "15000",
       "AC",
       1},
      {"a credit of 60.00 on line 2",
       {{"DR", 1, "10000"}, {"CR", 2, "6000"}},
       "10000||",
       "|6000|4000",
       "10000",
       "10000",
       "AC",
       2},
      {"a credit of 100.00 first",
       {{"CR", 1, "10000"}},
       "|10000|",
       "10000||",
       "10000",
       "10000",
       "AC",
       1},
      {"a zero debit moves to the credit", {{"DR", 1, "0"}}, "||", "||", "0", "0", "CR", 1},
  };
  // The account must be on file before the second case types its number.
  ASSERT_NE(account("1000", "Cash"), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PWS *w = open("GJ");
    ASSERT_NE(w, nullptr);
    for (const typed &t : c.steps) {
      type(w, t.label, t.line, t.text, t.key);
      ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_EQ(column(w, "DR", 3), c.debits);
    EXPECT_EQ(column(w, "CR", 3), c.credits);
    EXPECT_EQ(value(w, "TD"), c.total_debit);
    EXPECT_EQ(value(w, "TC"), c.total_credit);
    EXPECT_EQ(label_at(w), c.cursor);
    EXPECT_EQ(w->cur_line, c.cursor_line);
    leave(w);
  }
}

TEST_F(JournalLines, TheJobJournalsAmountAtPriceNeverDividesByZero) {
  struct Case {
    const char *typed;
    uint16_t key;
    const char *jam;  // after a first amount of 99.99 at price
  };
  // The key ending the number picks the sum, always on the debit of 7500 and not on the amount
  // shown before.
  const Case cases[] = {
      {"2500", 13, "10000"},  // 7500 x 10,000 / (10,000 - 2500)
      {"25", '*', "1875"},    // 7500 x 25 / 100
      {"500", '+', "8000"},   // 7500 + 500
      {"50", '/', "15000"},   // 7500 x 100 / 50
      {"0", '/', "9999"},     // no divisor: as it was
      {"10000", 13, "9999"},  // 10,000 - 10,000: as it was
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + static_cast<char>(c.key));
    PWS *w = open("INVJOB");
    ASSERT_NE(w, nullptr);
    type(w, "DR", 1, "7500");
    type(w, "JAM", 1, "9999", '+');  // not a number the cases end with
    {
      scr_drive_hold hold(w);
      ASSERT_TRUE(hold.held());
      // Ending 9999 with + adds it to the debit, as the third case shows with 500, so 9999 itself
      // is stored straight into the field. The two cases with a zero divisor must leave exactly
      // this amount.
      fld_put(session_data(s_, w), static_cast<int16_t>(session_prompt(s_, w, "JAM")), 1, "9999");
    }
    type(w, "JAM", 1, c.typed, c.key);
    EXPECT_EQ(value(w, "JAM"), c.jam);
    leave(w);
  }
}

TEST_F(JournalLines, AQuantityOutOfAnItemIsCreditedAtItsCost) {
  const int64_t item = file_test_item(db_, {"ROSE", "Roses by the dozen"});
  ASSERT_NE(item, 0);
  // The cost is text with four decimals, so "150000" is 15.0000 a unit.
  ASSERT_TRUE(add_test_stock(db_, item, 100000, 0, 0, 0, "150000"));
  PWS *w = open("IC");
  ASSERT_NE(w, nullptr);
  type(w, "IN", 1, "ROSE");
  EXPECT_EQ(link(w, "IN"), item);
  EXPECT_EQ(value(w, "DS"), "Roses by the dozen");
  EXPECT_EQ(value(w, "DR"), "1500") << "one unit in at 15.0000";
  type(w, "QO", 1, "2");
  // Two units at 15.0000 make 30.00, and the credit replaces the debit that choosing the item had
  // put on the line.
  EXPECT_EQ(value(w, "CR"), "3000");
  EXPECT_EQ(value(w, "DR"), "");
  EXPECT_EQ(value(w, "UP"), "150000");
  EXPECT_EQ(column(w, "DR", 2), "|3000") << "the balancing line";
  EXPECT_EQ(value(w, "TC"), "3000");
  leave(w);
}

TEST_F(JournalLines, TheJobJournalRefusesANegativeQuantity) {
  PWS *w = open("INVJOB");
  ASSERT_NE(w, nullptr);
  type(w, "QU", 1, "-2");
  EXPECT_TRUE(shown("Quantity can't be negative"));
  EXPECT_EQ(value(w, "QU"), "");
  // The refused quantity is blanked and the cursor stays for another try.
  EXPECT_EQ(label_at(w), "QU");
  leave(w);
}

TEST_F(JournalLines, TheThousandthLineIsTheLastOneAllowed) {
  const int64_t cash = account("1000", "Cash");
  ASSERT_NE(cash, 0);
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    const auto ac = static_cast<int16_t>(session_prompt(s_, w, "AC"));
    // The accounts are stored straight into the screen's data, sparing the test from typing 999
    // lines one at a time.
    for (int16_t n = 1; n <= 999; ++n) fld_put(session_data(s_, w), ac, n, "1000");
  }
  type(w, "AC", 999, "1000");
  EXPECT_FALSE(shown("This is the last line allowed"));
  type(w, "AC", 1000, "1000");
  EXPECT_TRUE(shown("This is the last line allowed"));
  // The last line is still accepted and linked to its account; the message is a notice, not a
  // refusal.
  EXPECT_EQ(link(w, "AC", 1000), cash);
  EXPECT_EQ(label_at(w), "DS");
  EXPECT_EQ(w->cur_line, 1);
  leave(w);
}

}  // namespace
