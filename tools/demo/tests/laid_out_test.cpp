// What the demo's screens show a new user as laid out: the address box of the invoices whole
// on its three lines, the ship-to choices never shown as a new invoice's ship-to, the point of
// sale's customer box with its terms and its rate, the box invoice's title and its packed
// quantities as the quantities are typed.
#include <gtest/gtest.h>

#include <string>

#include "common/pws.h"
#include "host/session.h"
#include "rt/error.h"
#include "tools/demo/tests/demo_env.h"

namespace {

constexpr uint16_t key_shift_f6 = 332;
constexpr char prefix[] = "demo_laid_out_";

const std::string to_si = std::string(11, '\t') + "\r";
const std::string to_pos = std::string(12, '\t') + "\r";
const std::string to_box = std::string(15, '\t') + "\r";

class LaidOut : public demo_env::menu_session_test<prefix> {
 protected:
  std::string lines(PWS *w, const char *label, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i)
      s += (i > 1 ? " | " : "") + value(w, label, static_cast<uint16_t>(i));
    return s;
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
    EXPECT_EQ(lines(w, "#", 3), "Evergreen Garden Centre | 31 Orchard Road | Springfield, IL");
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
  leave(si);
}

// The point of sale's customer box: the phone as kept, the terms' own text and the tax rate of
// 7.25 % as 7.2500.
TEST_F(LaidOut, ThePointOfSalesCustomerBoxShowsTheTermsAndTheRate) {
  PWS *pos = open_from_menu(to_pos.c_str(), "POS");
  ASSERT_NE(pos, nullptr);
  keys(pos, "\tEVERGR\t");
  EXPECT_EQ(value(pos, "DN", 1), "Evergreen Garden Centre");
  EXPECT_EQ(value(pos, "DN", 4), "555-0102") << "a phone kept with its dash, not scrambled";
  EXPECT_EQ(value(pos, "DN", 6), "Terms: NET 30");
  EXPECT_EQ(value(pos, "DN", 7), "Sales tax rate:  7.2500");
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
    EXPECT_EQ(lines(box, "QT", 3), "4 | 4 | 1") << "in the box, the items, the boxes";
    leave(box);
  }
}

}  // namespace
