// Typing an invoice of more than one line by keys on the demo company: the sales invoice, the
// box invoice and the point of sale opened from the menu, the first line typed, Tab, Enter or
// Down taken on to the line below, the second line typed and the invoice filed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "get/accounts.h"
#include "programs/billing/invoice_record.h"
#include "record/reads.h"
#include "rt/error.h"
#include "rt/field.h"
#include "testsupport/demo_env.h"

namespace {

constexpr uint16_t key_f3 = 313, key_f10 = 320, key_down = 303, key_up = 302, key_back = 443;
constexpr char prefix[] = "demo_line_keys_";

// One of the three screens that take an invoice's lines.
struct line_screen {
  const char *name;
  const char *menu;         // from the menu's first line to the screen
  std::string to_item;      // from the opened screen to the first line's item
  std::string first_line;   // item and quantity, ending on the line's next column
  const char *last;         // the line's last column
  std::string second_line;  // a hammer, ending on the line's next column
};

const std::string to_item(14, '\t');
const line_screen sales{"SI", "\t\t\t\t\t\t\t\t\t\t\t\r", "\tACME" + to_item, "BOLT-10\t\t2\t2\t",
                        "AM", "HAMMER\t\t1\t1\t"};
const line_screen box{"BOXINV",
                      "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r",
                      "\tACME" + to_item,
                      "BOLT-10\t\t2\t2\t",
                      "AM",
                      "HAMMER\t\t1\t1\t"};
// The counter ships what it sells: no "Ordered" column.
const line_screen counter{
    "POS",          "\t\t\t\t\t\t\t\t\t\t\t\t\r", "\rCASH" + to_item, "BOLT-10\t\t2\t", "DP",
    "HAMMER\t\t1\t"};

class LineKeys : public demo_env::menu_session_test<prefix> {
 protected:
  void TearDown() override {
    msg_script_clear();
    demo_env::menu_session_test<prefix>::TearDown();
  }
  // The label of the prompt the cursor is on, and its line.
  std::string at(PWS *w) {
    const prompt_rec *r = pws_prompt_slot(w, w->cur_prompt);
    std::string label;
    if (w->screen_rec)
      for (const char *t = fld_text(w->screen_rec, scr_field::label, w->cur_prompt);
           *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
        label += *t;
    return (r ? label : "?") + ":" + std::to_string(w->cur_line.load());
  }
  bool on_lines(PWS *w) {
    const prompt_rec *c = pws_prompt_slot(w, w->cur_prompt);
    const prompt_rec *item = pws_prompt_slot(w, session_prompt(s_, w, "IN"));
    return c && item && c->group && c->group == item->group;
  }
  PWS *open(const line_screen &l) {
    PWS *w = open_from_menu(l.menu, l.name);
    if (w) keys(w, l.to_item);
    EXPECT_EQ(at(w), "IN:1") << l.name;
    return w;
  }
  static std::string text(memory_module *r, int16_t field, int16_t e) {
    std::string t = r ? fld_text(r, field, e) : "";
    return t.substr(0, t.find('\xFF'));
  }
};

// How the cursor is taken past the first line's last column.
struct onward_case {
  const line_screen *screen;
  const char *key;  // pressed until the cursor leaves the first line
};

class LineKeysOnward : public LineKeys, public ::testing::WithParamInterface<onward_case> {};

void PrintTo(const onward_case &c, std::ostream *os) {
  *os << c.screen->name << (c.key[0] == '\t' ? " Tab" : " Enter");
}

// Tab or Enter from the last column of a typed line goes on to the next line's item, where the
// second item is typed; the filed invoice holds both lines.
TEST_P(LineKeysOnward, PastTheLastColumnTheCursorGoesOnToTheNextLinesItem) {
  const onward_case &c = GetParam();
  const line_screen &l = *c.screen;
  PWS *w = open(l);
  ASSERT_NE(w, nullptr);
  keys(w, l.first_line);
  ASSERT_EQ(w->cur_line, 1) << at(w);
  std::string last;
  for (int n = 0; n < 12 && w->cur_line == 1; ++n) {
    last = at(w);
    keys(w, c.key);
  }
  EXPECT_EQ(last, std::string(l.last) + ":1") << "the line is left from its last column";
  ASSERT_EQ(at(w), "IN:2");
  keys(w, l.second_line);
  EXPECT_EQ(value(w, "IN", 1), "BOLT-10");
  EXPECT_EQ(value(w, "IN", 2), "HAMMER");
  EXPECT_EQ(value(w, "QS", 2), "1");
  EXPECT_EQ(said(), std::vector<std::string>{});
  const std::string number = value(w, "SI");
  key(w, key_f10);
  EXPECT_EQ(value(w, "@"), "Add:") << "filed, a new invoice follows";
  EXPECT_EQ(said(), std::vector<std::string>{});
  key(w, key_f3);
  EXPECT_EQ(value(w, "SI"), number);
  EXPECT_EQ(value(w, "IN", 1), "BOLT-10");
  EXPECT_EQ(value(w, "IN", 2), "HAMMER");
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  const int64_t dma = get_exact_number(db, dadfil(db, inv_table_name), number);
  ASSERT_NE(dma, 0) << number;
  std::unique_ptr<memory_module, decltype(&sb_free_module)> r(
      rcred(db, low_word(dma), high_word(dma)), sb_free_module);
  ASSERT_NE(r, nullptr);
  const uint16_t items = dadfil(db, get_item_table);
  EXPECT_EQ(fld_dint(r.get(), inv_fld_items, 1), get_exact_number(db, items, "BOLT-10"));
  EXPECT_EQ(fld_dint(r.get(), inv_fld_items, 2), get_exact_number(db, items, "HAMMER"));
  EXPECT_EQ(text(r.get(), inv_fld_shipped, 1), "2");
  EXPECT_EQ(text(r.get(), inv_fld_shipped, 2), "1");
  leave(w);
}

INSTANTIATE_TEST_SUITE_P(, LineKeysOnward,
                         ::testing::Values(onward_case{&sales, "\t"}, onward_case{&sales, "\r"},
                                           onward_case{&box, "\t"}, onward_case{&box, "\r"},
                                           onward_case{&counter, "\t"},
                                           onward_case{&counter, "\r"}));

class LineKeysDown : public LineKeys, public ::testing::WithParamInterface<const line_screen *> {};

void PrintTo(const line_screen *l, std::ostream *os) {
  *os << l->name;
}

// Down from the last typed line goes to the empty line below, in the same column; from that
// empty line it leaves the lines (not back to the first one), and Up comes back.
TEST_P(LineKeysDown, DownFromTheLastTypedLineGoesToTheEmptyLineBelow) {
  const line_screen &l = *GetParam();
  PWS *w = open(l);
  ASSERT_NE(w, nullptr);
  keys(w, l.first_line);
  const std::string column = at(w).substr(0, at(w).find(':'));
  key(w, key_down);
  EXPECT_EQ(at(w), column + ":2");
  key(w, key_up);
  EXPECT_EQ(at(w), column + ":1");
  key(w, key_down);
  ASSERT_EQ(at(w), column + ":2");
  key(w, key_down);
  EXPECT_FALSE(on_lines(w)) << at(w) << ": the empty line is the last one Down reaches";
  EXPECT_EQ(said(), std::vector<std::string>{});
  leave(w);
}

INSTANTIATE_TEST_SUITE_P(, LineKeysDown, ::testing::Values(&sales, &box, &counter));

class LineKeysBack : public LineKeys, public ::testing::WithParamInterface<const line_screen *> {};

// Shift+Tab goes back over the columns Tab came by: from the second line's item to the first
// line's last column and on to its item, from there out of the lines to the header prompt Tab
// came from, and on back through the header.
TEST_P(LineKeysBack, ShiftTabGoesBackToThePromptBefore) {
  const line_screen &l = *GetParam();
  PWS *w = open(l);
  ASSERT_NE(w, nullptr);
  keys(w, l.first_line);
  for (int n = 0; n < 12 && at(w) != "IN:1"; ++n) key(w, key_back);
  ASSERT_EQ(at(w), "IN:1") << "back along the typed line to its item";
  std::vector<std::string> onward;
  for (int n = 0; n < 12 && w->cur_line == 1; ++n) {
    onward.push_back(at(w));
    keys(w, "\t");
  }
  ASSERT_EQ(at(w), "IN:2");
  EXPECT_EQ(onward.back(), std::string(l.last) + ":1");
  std::vector<std::string> back;
  while (back.size() < onward.size()) {
    key(w, key_back);
    back.push_back(at(w));
  }
  EXPECT_EQ(back, std::vector<std::string>(onward.rbegin(), onward.rend()));
  key(w, key_back);
  const std::string header = at(w);
  EXPECT_FALSE(on_lines(w)) << header;
  key(w, key_back);
  EXPECT_NE(at(w), header);
  keys(w, "\t");
  EXPECT_EQ(at(w), header) << "Tab from the prompt before leads back";
  keys(w, "\t");
  EXPECT_EQ(at(w), "IN:1") << "and from there into the lines";
  EXPECT_EQ(said(), std::vector<std::string>{});
  leave(w);
}

INSTANTIATE_TEST_SUITE_P(, LineKeysBack, ::testing::Values(&sales, &box, &counter));

}  // namespace
