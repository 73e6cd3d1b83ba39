// What a user typing an invoice by hand sees on the demo company: the sales invoice and the
// point of sale opened from the menu and typed into with keys, their painted cells read back
// from the window's picture and the messages said.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/prompt_record.h"
#include "common/pws.h"
#include "host/session.h"
#include "rt/error.h"
#include "rt/userprefs.h"
#include "testsupport/demo_env.h"
#include "testsupport/png_image.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t key_f3 = 313, key_f5 = 315, key_f8 = 318, key_f9 = 319, key_f10 = 320;
constexpr char prefix[] = "demo_by_hand_";

// Tab from the invoice number to the customer, and from the customer to the first line's item.
const std::string to_item(14, '\t');
// Two boxes of bolts for ACME, priced from the item (14.95 each).
const std::string bolts_for_acme = "\tACME" + to_item + "BOLT-10\t\t2\t2\t\t";

// The inside of a cell (its frame left out), as a rectangle of the picture.
struct area {
  int x0, y0, x1, y1;
};

class ByHand : public demo_env::menu_session_test<prefix> {
 protected:
  void TearDown() override {
    up_store_set(nullptr, "UNIT PRICE DECIMALS", "2");
    msg_script_clear();
    demo_env::menu_session_test<prefix>::TearDown();
  }

  png_image shot(PWS *w, const std::string &name) {
    const std::string p = (dir_ / (name + ".png")).string();
    EXPECT_EQ(session_screenshot(s_, w, p.c_str()), session_ok);
    return png_image(p);
  }
  const prompt_rec *rec(PWS *w, const char *label) {
    const prompt_rec *r = pws_prompt_slot(w, session_prompt(s_, w, label));
    EXPECT_NE(r, nullptr) << label;
    return r;
  }
  // Line `line` (1-based, as shown) of a line prompt's cell, or the whole cell of another.
  area cell(PWS *w, const char *label, int line = 0) {
    const prompt_rec *r = rec(w, label);
    if (!r) return {0, 0, 1, 1};
    const prompt_cell &c = r->mask;
    if (line == 0) return {c.x + 3, c.y + 3, c.x + c.width - 3, c.y + c.height - 3};
    const int h = c.height / std::max<int>(r->page_lines, 1);
    const int y = c.y + (line - 1) * h;
    return {c.x + 3, y + 3, c.x + c.width - 3, y + h - 3};
  }
  // Pixels of the values' blue text in a.
  static int text_pixels(const png_image &p, const area &a) {
    int n = 0;
    for (int y = a.y0; y < a.y1; ++y)
      for (int x = a.x0; x < a.x1; ++x) {
        const uint32_t c = p.at(x, y);
        n += (c & 0xFF) > 150 && (c >> 8 & 0xFF) < 100 && (c >> 16 & 0xFF) < 100;
      }
    return n;
  }

  // Pixels of the current field's green frame in a.
  static int green_pixels(const png_image &p, const area &a) {
    int n = 0;
    for (int y = a.y0; y < a.y1; ++y)
      for (int x = a.x0; x < a.x1; ++x) {
        const uint32_t c = p.at(x, y);
        n += (c >> 8 & 0xFF) > 150 && (c & 0xFF) < 100 && (c >> 16 & 0xFF) < 100;
      }
    return n;
  }

  // Types a line of three boxes of bolts at the price typed, the "UNIT PRICE DECIMALS" being
  // those given: what the price and the amount become. (The counter's screen takes its price
  // through the same field editor, behind the supervisor's password.)
  void priced_line(const char *decimals, const char *typed, const char *price, const char *amount) {
    ASSERT_EQ(up_store_set(nullptr, "UNIT PRICE DECIMALS", decimals), up_ok);
    PWS *si = open_invoice();
    ASSERT_NE(si, nullptr);
    keys(si, "\tACME" + to_item + "BOLT-10\t\t3\t3\t" + typed + "\t");
    EXPECT_EQ(value(si, "UP"), price);
    EXPECT_EQ(value(si, "AM"), amount);
    said();
    leave(si);
  }

  // Opens the screen from the menu and types the keys, which leave the cursor on the column after
  // the price code: the code is drawn whole and its column has no frame left.
  void code_column(const char *screen, const std::string &menu, const std::string &typed) {
    PWS *w = open_from_menu(menu.c_str(), screen);
    ASSERT_NE(w, nullptr);
    keys(w, typed);
    ASSERT_EQ(value(w, "PC"), "DEMO");
    const png_image p = shot(w, std::string(screen) + "-code-left");
    const area code = cell(w, "PC", 1);
    EXPECT_GT(text_pixels(p, code), 40) << "the code is drawn";
    const area edge = {code.x1 - 2, code.y0, code.x1, code.y1};
    EXPECT_EQ(text_pixels(p, edge), 0) << "the code runs to the cell's edge: cut";
    const prompt_rec *r = rec(w, "PC");
    ASSERT_NE(r, nullptr);
    const area column = {r->mask.x, code.y1 + 8, r->mask.x + r->mask.width,
                         r->mask.y + r->mask.height};
    EXPECT_EQ(green_pixels(p, column), 0) << "the column's frame is left on the screen";
    said();
    leave(w);
  }

  // Types and files an invoice, and voids it again when told: the new invoice that follows
  // shows none of the old one's lines or address. An empty first line is painted as the
  // empty second one is.
  void next_invoice_is_clean(bool voiding) {
    PWS *si = open_invoice();
    ASSERT_NE(si, nullptr);
    keys(si, bolts_for_acme);
    ASSERT_EQ(value(si, "AM"), "2990");
    const area address = cell(si, "#");
    ASSERT_GT(text_pixels(shot(si, "typed"), address), 100) << "the address shown while typing";
    key(si, key_f10);
    if (voiding) {
      key(si, key_f3);  // the invoice just filed
      ASSERT_EQ(value(si, "IN"), "BOLT-10");
      session_answer("V");
      key(si, key_f8);
    }
    EXPECT_EQ(value(si, "@"), "Add:");
    EXPECT_EQ(value(si, "IN"), "");
    const png_image next = shot(si, voiding ? "after-void" : "after-file");
    EXPECT_LT(text_pixels(next, address), 5) << "the old address is left";
    said();
    for (const char *label : {"IN", "DS", "QO", "QS", "UP", "PC", "TX", "AM", "AC"}) {
      const area first = cell(si, label, 1), second = cell(si, label, 2);
      EXPECT_LT(std::abs(text_pixels(next, first) - text_pixels(next, second)), 20)
          << label << ": the first line still shows the old invoice's";
    }
    said();
    leave(si);
  }
};

// A price typed with four decimals is the same price whatever decimals the prompt shows: at
// two, the decimals past the second are refused (10.0000 is ten, not a thousand).
TEST_F(ByHand, APriceTypedWithFourDecimalsIsTheSamePriceAtAPromptOfTwo) {
  priced_line("2", "10.0000", "1000", "3000");
}
TEST_F(ByHand, APriceTypedWithFourDecimalsIsTheSamePriceAtAPromptOfFour) {
  priced_line("4", "10.0000", "100000", "3000");
}
TEST_F(ByHand, AFifthDecimalOfAPriceIsRefused) {
  priced_line("4", "2.12345", "21234", "637");  // 3 x 2.1234
}

// The price is a number: letters typed into it are refused, not taken in front of it as signs
// ("BOX-L" became "L-XOB00" and was filed as the price).
TEST_F(ByHand, LettersTypedIntoAPriceAreRefused) {
  priced_line("2", "1B2.5O0", "1250", "3750");
}

// The price code shows whole in its column ("DEMO", not "DEMC"), and once the cursor has gone on
// to the next column no green frame is left round the code's column.
TEST_F(ByHand, TheInvoicesCodeColumnShowsItsWholeCodeAndNoFrameOnceLeft) {
  code_column("SI", "\t\t\t\t\t\t\t\t\t\t\t\r", bolts_for_acme + "\t");
}
TEST_F(ByHand, TheCountersCodeColumnShowsItsWholeCodeAndNoFrameOnceLeft) {
  code_column("POS", "\t\t\t\t\t\t\t\t\t\t\t\t\r", "\rCASH" + to_item + "BOLT-10\t\t2\t\t");
}

// Order processing invoices the open orders it lists (F5 lists them, F10 files): the list is
// empty then, and so is its picture, no invoiced row left drawn in it.
TEST_F(ByHand, OrderProcessingShowsAnEmptyListOnceItsOrdersAreInvoiced) {
  PWS *ob = open_from_menu(std::string(16, '\t').append("\r").c_str(), "ORDBATCH");
  ASSERT_NE(ob, nullptr);
  key(ob, key_f5);
  ASSERT_FALSE(value(ob, "LD").empty()) << "an open order listed";
  const area list = cell(ob, "LD");
  const area rows = {list.x0, list.y0, cell(ob, "IT").x1, list.y1};
  // The row filed is lit in red while it is the current one.
  const png_image listed = shot(ob, "orders-listed");
  int red = 0;
  for (int y = rows.y0; y < rows.y1; ++y)
    for (int x = rows.x0; x < rows.x1; ++x) {
      const uint32_t c = listed.at(x, y);
      red += (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) < 100 && (c & 0xFF) < 100;
    }
  EXPECT_GT(red + text_pixels(listed, rows), 100) << "the order listed is drawn";
  session_answer("YES");
  key(ob, key_f10);
  EXPECT_EQ(value(ob, "LD"), "");
  EXPECT_EQ(text_pixels(shot(ob, "orders-invoiced"), rows), 0) << "an invoiced row is drawn";
  said();
  leave(ob);
}

TEST_F(ByHand, TheNextInvoiceAfterFilingShowsNothingOfTheFiledOne) {
  next_invoice_is_clean(false);
}
TEST_F(ByHand, TheNextInvoiceAfterVoidingShowsNothingOfTheVoidedOne) {
  next_invoice_is_clean(true);
}

// The lines of an invoice show what they hold: the priced line its price and amount, an
// empty line nothing (no ".00" down the amount columns).
TEST_F(ByHand, AnEmptyLineShowsNothingInItsAmountColumns) {
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  keys(si, bolts_for_acme);
  const png_image p = shot(si, "lines");
  for (const char *label : {"UP", "AM"}) {
    EXPECT_GT(text_pixels(p, cell(si, label, 1)), 30) << label << " of the priced line";
    for (int line = 2; line <= 4; ++line)
      EXPECT_EQ(text_pixels(p, cell(si, label, line)), 0) << label << " of empty line " << line;
  }
  said();
  leave(si);
}

// At the counter the totals are drawn inside their cells, ending at the right edge whatever
// their length, so a longer total is not drawn beside or over the shorter one it replaces.
TEST_F(ByHand, TheCountersTotalsAreDrawnInsideTheirCells) {
  PWS *pos = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\r", "POS");
  ASSERT_NE(pos, nullptr);
  const char *totals[] = {"SU", "TA", "GT", "TT", "CD"};
  const png_image before = shot(pos, "counter-empty");
  keys(pos, "\rCASH" + to_item + "BOLT-10\t\t2\t");
  ASSERT_EQ(value(pos, "SU"), "2990");
  const png_image after = shot(pos, "counter-line");
  for (const char *label : totals) {
    const prompt_rec *r = rec(pos, label);
    ASSERT_NE(r, nullptr);
    const prompt_cell &c = r->mask;
    const area beside = {c.x + c.width, c.y, std::min(c.x + c.width + 30, after.width),
                         c.y + c.height};
    for (const png_image *p : {&before, &after})
      EXPECT_EQ(text_pixels(*p, beside), 0)
          << label << " (\"" << value(pos, label) << "\") is drawn past its cell";
  }
  EXPECT_GT(text_pixels(after, cell(pos, "SU")), text_pixels(before, cell(pos, "SU")))
      << "the subtotal shown";
  said();
  leave(pos);
}

// A voided invoice shown again carries its void mark, with the mark's text in its box.
TEST_F(ByHand, AVoidedInvoiceShowsItsMarksText) {
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  keys(si, bolts_for_acme);
  key(si, key_f10);
  key(si, key_f3);
  const area mark = cell(si, "BV");
  EXPECT_LT(text_pixels(shot(si, "filed"), mark), 5) << "no mark before the void";
  session_answer("V");
  key(si, key_f8);
  key(si, key_f3);
  ASSERT_EQ(value(si, "IN"), "BOLT-10") << "the voided invoice";
  EXPECT_EQ(value(si, "BV"), "VOID");
  EXPECT_GT(text_pixels(shot(si, "voided"), mark), 100) << "the mark's box is empty";
  said();
  leave(si);
}

// F9 on a new invoice prints nothing and says so, rather than looking for its next number.
TEST_F(ByHand, PrintingANewInvoiceSaysThereIsNothingToPrint) {
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  const std::string number = value(si, "SI");
  for (const std::string &typed : {std::string(), bolts_for_acme}) {
    SCOPED_TRACE(typed.empty() ? "empty" : "typed, not filed");
    if (!typed.empty()) keys(si, typed);
    key(si, key_f9);
    const std::vector<std::string> messages = said();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "There is nothing to print: the invoice is not filed.");
    EXPECT_EQ(value(si, "SI"), number);
  }
  leave(si);
}

}  // namespace
