// What the line grid of the document screens shows on the demo company, read back from the
// window (its texts through the screen text reader, the focus frame from its picture): the sales
// invoice, the point of sale, the box invoice, the sales order and the quotation opened from the
// menu, lines typed, filed, brought back and picked from the item list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "common/prompt_record.h"
#include "common/pws.h"
#include "host/session.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "rt/error.h"
#include "rt/field.h"
#include "screen/pick/pick_window.h"
#include "testsupport/demo_env.h"
#include "testsupport/png_image.h"
#include "testsupport/screen_text.h"

namespace {

constexpr uint16_t key_f3 = 313, key_f10 = 320, key_back = 443, key_up = 302;
constexpr char prefix[] = "demo_line_grid_";

// One document screen with lines: how it is reached and typed, and the columns that show a
// line's item, quantity and amount.
struct grid_screen {
  const char *name;
  const char *menu;    // from the menu's first line to the screen
  const char *header;  // from the opened screen to the customer typed (then Tab on)
  const char *item;    // the columns shown
  const char *quantity;
  const char *amount;
  bool quantity_first;  // the quantity column comes before the item (order, quotation)
  const char *number;   // the document's number
  bool f3;              // F3 steps back to the document filed
  const char *star;     // what opens the item list in the item column
};

const grid_screen invoice{
    "SI", "\t\t\t\t\t\t\t\t\t\t\t\r", "\tACME", "IN", "QS", "AM", false, "SI", true, "*"};
const grid_screen counter{
    "POS", "\t\t\t\t\t\t\t\t\t\t\t\t\r", "\rCASH", "IN", "QS", "AM", false, "SI", true, "*"};
const grid_screen box{
    "BOXINV", "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "\tACME", "IN", "QS", "AM", false, "SI", true,
    "*"};
const grid_screen order{
    "SO", "\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "ACME", "IN", "QO", "XP", true, "SO", false, "*\r"};
const grid_screen quotation{
    "QUOTE", "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "\t\tACME", "IN", "QO", "LP", true, "QN", false,
    "*\r"};

void PrintTo(const grid_screen *g, std::ostream *os) {
  *os << g->name;
}

// A line as typed: the item and its quantity, and the amount the line shows.
struct typed_line {
  const char *item;
  const char *quantity;
  const char *amount;
};
const typed_line bolts{"BOLT-10", "5", "74.75"}, drills{"DRILL-18", "2", "178.00"};

class LineGrid : public demo_env::menu_session_test<prefix> {
 protected:
  void TearDown() override {
    pick_window_set_mode(pick_window_auto);
    msg_script_clear();
    demo_env::menu_session_test<prefix>::TearDown();
  }

  // The label of the prompt the cursor is on, and its line ("IN:1").
  std::string at(PWS *w) {
    std::string label;
    if (w->screen_rec)
      for (const char *t = fld_text(w->screen_rec, scr_field::label, w->cur_prompt);
           *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
        label += *t;
    return label + ":" + std::to_string(w->cur_line.load());
  }
  // Tab (or Shift+Tab) until the cursor is on the first line of the column.
  void tab_to(PWS *w, const char *label, bool back = false) {
    const std::string want = std::string(label) + ":1";
    for (int n = 0; n < 40 && at(w) != want; ++n)
      if (back)
        key(w, key_back);
      else
        keys(w, "\t");
    ASSERT_EQ(at(w), want);
  }
  // The screen opened from the menu, the customer typed and the cursor on the first line's
  // first column typed (the quantity or the item).
  PWS *open(const grid_screen &g) {
    PWS *w = open_from_menu(g.menu, g.name);
    if (!w) return nullptr;
    keys(w, g.header);
    tab_to(w, g.quantity_first ? g.quantity : g.item);
    return w;
  }
  // Tab until the cursor is on the column of the line given.
  void tab_on(PWS *w, const char *label, uint16_t line) {
    const std::string want = std::string(label) + ":" + std::to_string(line);
    for (int n = 0; n < 12 && at(w) != want; ++n) keys(w, "\t");
    ASSERT_EQ(at(w), want);
  }
  // Types a line from its first column; the cursor ends on the next line's first column
  // (Enter after the item on the order and the quotation, Tab on past the line elsewhere).
  void type_line(PWS *w, const grid_screen &g, const typed_line &l) {
    const uint16_t line = w->cur_line;
    if (g.quantity_first) {
      keys(w, l.quantity);
      tab_on(w, g.item, line);
      keys(w, std::string(l.item) + "\r");
    } else {
      keys(w, std::string(l.item) + "\t");
      tab_on(w, g.quantity, line);
      keys(w, std::string(l.quantity) + "\t");
      for (int n = 0; n < 12 && w->cur_line == line; ++n) keys(w, "\t");
    }
    ASSERT_EQ(at(w),
              std::string(g.quantity_first ? g.quantity : g.item) + ":" + std::to_string(line + 1))
        << "typed " << l.item;
  }

  png_image shot(PWS *w, const std::string &name) {
    const std::string p = (dir_ / (name + ".png")).string();
    EXPECT_EQ(session_screenshot(s_, w, p.c_str()), session_ok);
    return png_image(p);
  }
  // Pixels of the green frame outside the current prompt's cell.
  static int green_outside_current(PWS *w, const png_image &p) {
    const prompt_rec *r = pws_prompt_slot(w, w->cur_prompt);
    int n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        if (r && x >= r->mask.x - 2 && x <= r->mask.x + r->mask.width + 2 && y >= r->mask.y - 2 &&
            y <= r->mask.y + r->mask.height + 2)
          continue;
        const uint32_t c = p.at(x, y);
        n += (c >> 8 & 0xFF) > 150 && (c >> 16 & 0xFF) < 100 && (c & 0xFF) < 100;
      }
    return n;
  }
  // What the screen shows now, read from its window.
  screen_text shown(PWS *w) {
    screen_text t;
    EXPECT_EQ(screen_text_read(w, &t), 0);
    return t;
  }
  // Each line given shows its item, quantity and amount; the lines below show nothing.
  void shows_lines(PWS *w, const grid_screen &g, const std::vector<typed_line> &lines) {
    const screen_text t = shown(w);
    int line = 1;
    for (const typed_line &l : lines) {
      EXPECT_EQ(screen_text_cell(t, g.item, line), l.item) << "line " << line;
      EXPECT_EQ(screen_text_cell(t, g.quantity, line), l.quantity) << "line " << line;
      EXPECT_EQ(screen_text_cell(t, g.amount, line), l.amount) << "line " << line;
      ++line;
    }
    for (const char *label : {g.item, g.quantity, g.amount})
      EXPECT_EQ(screen_text_cell(t, label, line), "") << label << " of the empty line " << line;
  }
};

class LineGridScreen : public LineGrid,
                       public ::testing::WithParamInterface<const grid_screen *> {};

// F10 files the document and a new one comes up: none of the filed lines is left on its
// grid, whichever line the cursor was on.
TEST_P(LineGridScreen, TheNewDocumentAfterFilingShowsNoLine) {
  const grid_screen &g = *GetParam();
  PWS *w = open(g);
  ASSERT_NE(w, nullptr);
  type_line(w, g, bolts);
  type_line(w, g, drills);
  shows_lines(w, g, {bolts, drills});
  key(w, key_f10);
  ASSERT_EQ(value(w, g.item, 1), "") << "filed, a new document follows";
  shows_lines(w, g, {});
  said();
  leave(w);
}

// How a filed document is brought back: its number typed into its number prompt, or F3.
struct recall_case {
  const grid_screen *screen;
  bool f3;
};

void PrintTo(const recall_case &c, std::ostream *os) {
  *os << c.screen->name << (c.f3 ? " F3" : " number typed");
}

class LineGridRecall : public LineGrid, public ::testing::WithParamInterface<recall_case> {};

// The document filed and brought back shows each of its lines' item, quantity and amount, not
// only the line the cursor is on.
TEST_P(LineGridRecall, TheDocumentBroughtBackShowsEveryLine) {
  const grid_screen &g = *GetParam().screen;
  PWS *w = open(g);
  ASSERT_NE(w, nullptr);
  type_line(w, g, bolts);
  type_line(w, g, drills);
  const std::string number = value(w, g.number);
  key(w, key_f10);
  ASSERT_NE(value(w, g.number), number) << "filed, a new document follows";
  if (GetParam().f3) {
    key(w, key_f3);
  } else {
    tab_to(w, g.number, true);
    keys(w, number + "\r");
  }
  ASSERT_EQ(value(w, g.number), number);
  ASSERT_EQ(value(w, g.item, 2), drills.item);
  shows_lines(w, g, {bolts, drills});
  said();
  leave(w);
}

INSTANTIATE_TEST_SUITE_P(, LineGridRecall,
                         ::testing::Values(recall_case{&invoice, true},
                                           recall_case{&invoice, false},
                                           recall_case{&counter, true}, recall_case{&box, true},
                                           recall_case{&order, false},
                                           recall_case{&quotation, false}));

// The item chosen from the item list ('*' in the item column, SAW-24 typed ahead in the list
// window and Enter) stays on its line: the quantity typed next is that line's, and no line
// without item is made.
TEST_P(LineGridScreen, TheQuantityTypedAfterAPickGoesOnThePickedItemsLine) {
  const grid_screen &g = *GetParam();
  PWS *w = open(g);
  ASSERT_NE(w, nullptr);
  if (g.quantity_first) tab_on(w, g.item, 1);
  pick_window_set_mode(pick_window_always);
  std::thread chooser([&] {
    ui_window *list = pick_window_of(&w->pick_list, 5000);
    ASSERT_NE(list, nullptr) << "the item list is up";
    pick_window_view v{};
    ui_queue_text(list, "SAW");
    ASSERT_EQ(pick_window_sync(list, &v), ui_ok);
    ui_queue_key(list, ui_key_enter, 0);
  });
  keys(w, g.star);
  chooser.join();
  EXPECT_EQ(screen_text_cell(shown(w), g.item, 1), "SAW-24");
  for (int n = 0; n < 12 && at(w) != std::string(g.quantity) + ":1" && w->cur_line == 1; ++n)
    keys(w, "\t");
  EXPECT_EQ(at(w), std::string(g.quantity) + ":1") << "the quantity of the picked item's line";
  keys(w, "3\t");
  shows_lines(w, g, {{"SAW-24", "3", "72.00"}});
  said();
  leave(w);
}

// The green frame of the current prompt goes with the cursor: moved on and back along a line,
// and when filing puts the cursor on the new document's first prompt, the screen shows it only
// round the prompt the cursor is on.
TEST_P(LineGridScreen, NoFocusFrameIsLeftWhereTheCursorWas) {
  const grid_screen &g = *GetParam();
  PWS *w = open(g);
  ASSERT_NE(w, nullptr);
  type_line(w, g, bolts);
  type_line(w, g, drills);
  for (int line = 3; line > 1; --line) key(w, key_up);
  ASSERT_EQ(w->cur_line, 1) << at(w);
  int step = 0;
  auto no_frame_left = [&](const char *what) {
    const std::string where = at(w);
    EXPECT_EQ(green_outside_current(w, shot(w, g.name + std::string("-") + std::to_string(++step))),
              0)
        << what << " to " << where;
  };
  for (int n = 0; n < 4; ++n) {
    keys(w, "\t");
    ASSERT_EQ(w->cur_line, 1) << at(w);
    no_frame_left("Tab");
  }
  for (int n = 0; n < 4; ++n) {
    key(w, key_back);
    no_frame_left("Shift+Tab");
  }
  key(w, key_f10);
  no_frame_left("F10");
  said();
  leave(w);
}

INSTANTIATE_TEST_SUITE_P(, LineGridScreen,
                         ::testing::Values(&invoice, &counter, &box, &order, &quotation));

// Documents whose lines come from another: an order made from a quotation (its number typed in
// "From quote"), an invoice pulled from an order (in "Sales order"), and a box invoice of two
// boxes brought back with F3. Each shows every line it took.
TEST_F(LineGrid, AnOrderMadeFromAQuotationShowsEveryLine) {
  PWS *q = open(quotation);
  ASSERT_NE(q, nullptr);
  type_line(q, quotation, bolts);
  type_line(q, quotation, drills);
  const std::string number = value(q, quotation.number);
  key(q, key_f10);
  said();
  close_screen(q);
  key(menu_, key_back);  // the menu's cursor stays on the line opened: the order is above
  PWS *o = open_from_menu("\r", "SO");
  ASSERT_NE(o, nullptr);
  keys(o, order.header);
  tab_to(o, "QT");
  keys(o, number + "\t");
  ASSERT_EQ(value(o, "IN", 2), drills.item);
  shows_lines(o, order, {bolts, drills});
  said();
  leave(o);
}

TEST_F(LineGrid, AnInvoicePulledFromAnOrderShowsEveryLine) {
  PWS *o = open(order);
  ASSERT_NE(o, nullptr);
  type_line(o, order, bolts);
  type_line(o, order, drills);
  const std::string number = value(o, order.number);
  key(o, key_f10);
  said();
  close_screen(o);
  key(menu_, key_back);
  key(menu_, key_back);
  PWS *si = open_from_menu("\r", "SI");
  ASSERT_NE(si, nullptr);
  keys(si, invoice.header);
  tab_to(si, "SO");
  keys(si, number + "\t");
  ASSERT_EQ(value(si, "IN", 2), drills.item);
  shows_lines(si, invoice, {bolts, drills});
  said();
  leave(si);
}

TEST_F(LineGrid, ABoxInvoiceOfTwoBoxesBroughtBackShowsAllFourLines) {
  PWS *w = open(box);
  ASSERT_NE(w, nullptr);
  keys(w, "CTN-12\tBOLT-10\t\t2\t2\t\t\t\t\t\tCTN-24\tHAMMER\t\t1\t1\t");
  ASSERT_EQ(value(w, "IN", 4), "HAMMER");
  key(w, key_f10);
  key(w, key_f3);
  ASSERT_EQ(value(w, "IN", 4), "HAMMER");
  const screen_text t = shown(w);
  const char *items[] = {"CTN-12", "BOLT-10", "CTN-24", "HAMMER"};
  for (int line = 1; line <= 4; ++line)
    EXPECT_EQ(screen_text_cell(t, "IN", line), items[line - 1]) << "line " << line;
  EXPECT_EQ(screen_text_cell(t, "QS", 2), "2");
  EXPECT_EQ(screen_text_cell(t, "QS", 4), "1");
  EXPECT_EQ(screen_text_cell(t, "IN", 5), "");
  said();
  leave(w);
}

}  // namespace
