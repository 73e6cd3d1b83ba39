// What the demo's screens show a new user as laid out, read back from their windows: the
// address box of the invoices whole on its three lines, the ship-to choices never shown as a new
// invoice's ship-to, the point of sale's customer box with its phone, terms and rate, the box
// invoice's title and its packed quantities as the quantities are typed, a long customer PO
// inside its box.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "common/pws.h"
#include "host/session.h"
#include "rt/error.h"
#include "testsupport/demo_env.h"
#include "testsupport/screen_text.h"

namespace {

constexpr uint16_t key_shift_f6 = 332;
constexpr char prefix[] = "demo_laid_out_";

const std::string to_si = std::string(11, '\t') + "\r";
const std::string to_pos = std::string(12, '\t') + "\r";
const std::string to_box = std::string(15, '\t') + "\r";

class LaidOut : public demo_env::menu_session_test<prefix> {
 protected:
  // What the screen's window shows, read back from what it drew.
  static screen_text shown(PWS *w) {
    screen_text t;
    EXPECT_EQ(screen_text_read(w, &t), 0);
    return t;
  }
  // The cell is shown whole: its text as given, nothing of it cut.
  static void shown_whole(const screen_text &t, const char *label, int line, const char *text) {
    EXPECT_EQ(screen_text_cell(t, label, line), text) << label << " " << line;
    EXPECT_FALSE(screen_text_cut(t, label, line)) << label << " " << line << " is cut";
  }
  // Each cell holds its text (as the screen's value) and its window shows it whole.
  struct cell {
    const char *label;
    uint16_t line;
    const char *text;
  };
  void shows_whole(PWS *w, std::initializer_list<cell> cells) {
    const screen_text t = shown(w);
    for (const cell &c : cells) {
      EXPECT_EQ(value(w, c.label, c.line), c.text) << c.label << " " << c.line;
      shown_whole(t, c.label, c.line, c.text);
    }
  }
};

// The address box holds the customer's name, street and city on a line each: the longest
// (Evergreen Garden Centre, 31 Orchard Road, Springfield) is no longer cut at the box's end.
TEST_F(LaidOut, TheAddressBoxShowsNameStreetAndCityOnALineEach) {
  // The menu keeps its line: the box invoice is four lines below the sales invoice.
  for (const auto &[screen, menu] :
       {std::pair{"SI", to_si}, std::pair{"BOXINV", std::string(4, '\t') + "\r"}}) {
    SCOPED_TRACE(screen);
    PWS *w = open_from_menu(menu.c_str(), screen);
    ASSERT_NE(w, nullptr);
    keys(w, "\tEVERGR\t");
    shows_whole(w, {{"#", 1, "Evergreen Garden Centre"},
                    {"#", 2, "31 Orchard Road"},
                    {"#", 3, "Springfield, IL"}});
    leave(w);
  }
}

// A customer with several ship-tos gives "Ship to" its list; a new invoice after it (Shift+F6)
// shows an empty ship-to, not the list's text ("RIV-YARD; - {Riversi").
TEST_F(LaidOut, ANewInvoiceAfterACustomerWithShipTosShowsNoShipTo) {
  PWS *si = open_from_menu(to_si.c_str(), "SI");
  ASSERT_NE(si, nullptr);
  keys(si, "\tRIVERS\t");
  ASSERT_EQ(value(si, "ST"), "RIV-YARD");
  key(si, key_shift_f6);
  EXPECT_EQ(value(si, "NM"), "");
  EXPECT_EQ(value(si, "ST"), "");
  shown_whole(shown(si), "ST", 1, "");
  leave(si);
}

// The point of sale's customer box: the phone as kept, the terms' own text and the tax rate of
// 7.25 % as 7.2500.
TEST_F(LaidOut, ThePointOfSalesCustomerBoxShowsTheTermsAndTheRate) {
  PWS *pos = open_from_menu(to_pos.c_str(), "POS");
  ASSERT_NE(pos, nullptr);
  keys(pos, "\tEVERGR\t");
  EXPECT_EQ(value(pos, "DN", 1), "Evergreen Garden Centre");
  // The phone kept with its dash, not scrambled.
  shows_whole(
      pos,
      {{"DN", 4, "555-0102"}, {"DN", 6, "Terms: NET 30"}, {"DN", 7, "Sales tax rate:  7.2500"}});
  leave(pos);
}

// The box invoice is titled as itself, and "Packed" follows the quantities as they are typed,
// whether the cursor leaves the quantity by Tab or by Enter.
TEST_F(LaidOut, TheBoxInvoiceIsTitledAsItselfAndCountsWhatIsPacked) {
  std::string menu = to_box;
  for (const char *leave_key : {"\t", "\r"}) {
    SCOPED_TRACE(leave_key[0] == '\t' ? "Tab" : "Enter");
    PWS *box = open_from_menu(menu.c_str(), "BOXINV");
    menu = "\r";  // the menu stays on the box invoice's line
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(value(box, "!"), "Box-Packing Invoice");
    keys(box, "\tACME" + std::string(14, '\t') + "CTN-12\t");
    keys(box, std::string("GLOVE-L\t\t4\t4") + leave_key);
    // In the box, the items, the boxes.
    shows_whole(box,
                {{"!", 1, "Box-Packing Invoice"}, {"QT", 1, "4"}, {"QT", 2, "4"}, {"QT", 3, "1"}});
    leave(box);
  }
}

// A customer PO of the 20 characters the prompt takes is shown whole inside its box on each
// invoice screen (it ran on past the box's end).
TEST_F(LaidOut, ALongCustomerPoIsShownWholeInItsBox) {
  const char *po = "PO-2026-1228-WX-0457";
  std::string menu = to_si;
  for (const char *screen : {"SI", "POS"}) {
    SCOPED_TRACE(screen);
    PWS *w = open_from_menu(menu.c_str(), screen);
    ASSERT_NE(w, nullptr);
    menu = "\t\r";  // the point of sale is the next line
    keys(w, std::string("\tEVERGR\t\t\t\t") + po + "\t");
    ASSERT_EQ(value(w, "PO"), po);
    shown_whole(shown(w), "PO", 1, po);
    leave(w);
  }
}

}  // namespace
