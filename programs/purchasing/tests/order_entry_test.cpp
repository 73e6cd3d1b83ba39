// The purchase order's entry handlers as the screen runs them on a prompt: the line arithmetic
// (open quantity, extended cost, total, the 501st line), the item of a line, the vendor with
// its terms, ship-to names and accounts, the ship-to choices, and the header account against
// the terms.
#include <gtest/gtest.h>

#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "order_fixture.h"

namespace {

using order_test::ev_enter;
using order_test::ev_exit;
using order_test::ev_up;
using order_test::order_test_base;

// Each test runs against a fresh blank order: values are put into prompts as if typed, the handler
// is run on one prompt, and then the prompts, po_block and the message log are read. Nothing is
// filed through the order screen here; names, items and accounts are made directly as records.
class OrderEntry : public order_test_base {
 protected:
  void SetUp() override {
    start_orders("vanta_po_entry");
    // A failed ASSERT inside start_orders returns only from that helper, so SetUp has to look for
    // the failure itself before it opens a screen on a session that did not start.
    ASSERT_FALSE(HasFatalFailure());
    w_ = open_order();
    ASSERT_NE(w_, nullptr);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after SetUp failed, so w_ or s_ may still be null here. The
    // order screen is left before the base class takes the session down.
    if (w_ && s_) leave(w_);
    order_test_base::TearDown();
  }
  // Gives table cases a new order on the same screen. The log is emptied after po_clear, so a
  // later shown() can't match a message from an earlier case or from the clearing itself.
  void blank() {
    as_screen(w_, [] { po_clear(); });
    msg_log_clear();
  }
  PWS *w_ = nullptr;
};

// Unit costs count hundredths of a cent and extended costs count cents, so the product is divided
// by 100: 12 x 10000 gives 1200. Typing into XC goes the other way: 1000 x 100 / 4 gives a unit
// cost of 25000.
TEST_F(OrderEntry, LineArithmetic) {
  struct Case {
    const char *name;
    const char *prompt;  // the prompt typed into, on line 1
    // The amount due moves by the change in quantity, not to the new quantity: from 10 to 12 with
    // 4 due gives 4 + 2 = 6, and from 10 to 7 gives 4 - 3 = 1.
    const char *qo_before, *qo, *nd, *uc, *xc_typed;
    const char *nd_after, *uc_after, *xc_after;
  };
  const Case cases[] = {
      {"a raised quantity raises what is due by as much", "QO", "10", "12", "4", "10000", "", "6",
       "10000", "1200"},
      {"a lowered one lowers it", "QO", "10", "7", "4", "10000", "", "1", "10000", "700"},
      {"a first quantity is all due", "QO", "", "2.5", "", "", "", "2.5", "", "0"},
      {"the cost of a line without quantity counts one", "UC", "", "", "", "25000", "", "", "25000",
       "250"},
      {"quantity times cost", "QO", "", "3", "", "25000", "", "3", "25000", "750"},
      {"a fraction of a cent rounds half away from zero", "UC", "", "0.5", "", "1", "", "", "1",
       "0"},
      {"an extended cost gives the unit cost back", "XC", "", "4", "", "", "1000", "", "25000",
       "1000"},
      {"and counts one without quantity", "XC", "", "", "", "", "1234", "", "123400", "1234"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    blank();
    put(w_, "QO", c.qo);
    put(w_, "ND", c.nd);
    put(w_, "UC", c.uc);
    put(w_, "XC", c.xc_typed);
    // The prompt already holds the new quantity, so the old one is handed over separately for the
    // handler to take the difference. For UC and XC it stays empty, and those cases leave ND as it
    // was.
    run(w_, c.prompt, po_quantity_handler, 1, ev_enter, 13,
        std::string(c.prompt) == "QO" ? c.qo_before : "");
    EXPECT_EQ(value(w_, "ND"), c.nd_after);
    EXPECT_EQ(value(w_, "UC"), c.uc_after);
    EXPECT_EQ(value(w_, "XC"), c.xc_after);
    EXPECT_EQ(value(w_, "GT"), c.xc_after[0] ? c.xc_after : "0");
  }
}

// Lines add up in cents: 2 x 20000 gives 400, the text line adds nothing, and 12345 without a
// quantity counts one and rounds from 123.45 to 123, making 523.
TEST_F(OrderEntry, TheTotalAddsTheLinesAndTheFiveHundredFirstIsRefused) {
  put(w_, "UC", "20000", 1);
  put(w_, "QO", "2", 1);
  run(w_, "QO", po_quantity_handler, 1);
  put(w_, "DS", "Freight note", 2);  // a line of text only
  put(w_, "UC", "12345", 3);
  run(w_, "UC", po_quantity_handler, 3);
  EXPECT_EQ(column(w_, "XC", 3), "400||123");
  EXPECT_EQ(value(w_, "GT"), "523");

  put(w_, "QO", "3", 501);
  run(w_, "QO", po_quantity_handler, 501);
  EXPECT_TRUE(shown("Order can't have more than 500 lines"));
  EXPECT_EQ(value(w_, "QO", 501), "");
  EXPECT_EQ(value(w_, "ND", 501), "");
  EXPECT_EQ(w_->cur_line.load(), 500);
  EXPECT_EQ(value(w_, "GT"), "523");
  // Line 500 is still an order line.
  put(w_, "QO", "1", 500);
  put(w_, "UC", "10000", 500);
  run(w_, "QO", po_quantity_handler, 500);
  EXPECT_EQ(value(w_, "ND", 500), "1");
  EXPECT_EQ(value(w_, "XC", 500), "100");
  EXPECT_EQ(value(w_, "GT"), "623");
}

// The item handler differs from the quantity handler on an empty quantity: BOLT at 25000 then
// extends to 0, where po_quantity_handler would count one and give 250.
TEST_F(OrderEntry, AnItemFillsItsLine) {
  const int64_t stock = account("1300", "Inventory");
  const int64_t bolt = item("BOLT", "Bolt", 25000, 0, stock);
  // The last cost argument is a factor with four decimals: 120000 stands for 12, so 20000 x 12
  // gives a unit cost of 240000. BOLT's factor of 0 leaves its cost unscaled.
  const int64_t crate = item("CRATE", "Crate of twelve", 20000, 120000, stock);
  const int64_t free_item = item("FREE", "Sample", 0, 0, stock);
  struct Case {
    const char *name, *typed, *quantity;
    int64_t item;
    const char *uc, *xc, *description, *cursor;
    uint16_t cursor_line;
  };
  const Case cases[] = {
      {"an item on a line without quantity costs 0", "BOLT", "", bolt, "25000", "0", "Bolt", "QO",
       2},
      {"with a quantity", "BOLT", "4", bolt, "25000", "1000", "Bolt", "QO", 2},
      {"the cost factor scales the item's cost", "CRATE", "1", crate, "240000", "2400",
       "Crate of twelve", "QO", 2},
      {"no cost: the cursor goes to the unit cost", "FREE", "2", free_item, "0", "0", "Sample",
       "UC", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    blank();
    put(w_, "QO", c.quantity);
    put(w_, "IN", c.typed);
    run(w_, "IN", po_inventory);
    EXPECT_EQ(link(w_, "IN"), c.item);
    EXPECT_EQ(value(w_, "UC"), c.uc);
    EXPECT_EQ(value(w_, "XC"), c.xc);
    EXPECT_EQ(value(w_, "DS"), c.description);
    EXPECT_EQ(link(w_, "AC"), stock);
    EXPECT_EQ(value(w_, "AC"), "1300");
    EXPECT_EQ(value(w_, "GT"), c.xc);
    EXPECT_EQ(at_prompt(w_), c.cursor);
    EXPECT_EQ(w_->cur_line.load(), c.cursor_line);
    EXPECT_EQ(po_block_of(w_)->inventory_error, 0);
  }
  // A name that finds no item is an error that filing reports; an empty item is a text line.
  blank();
  put(w_, "IN", "NOSUCH");
  run(w_, "IN", po_inventory, 1, ev_enter, 13, "", "N");
  EXPECT_EQ(po_block_of(w_)->inventory_error, 1);
  blank();
  put(w_, "IN", "");
  // The true result does not mean a refusal here: the handler has placed the cursor itself, on the
  // description, and inventory_error stays 0 so the text line doesn't count as an item error.
  EXPECT_TRUE(run(w_, "IN", po_inventory));
  EXPECT_EQ(po_block_of(w_)->inventory_error, 0);
  EXPECT_EQ(at_prompt(w_), "DS");
}

TEST_F(OrderEntry, AnItemWithoutAnAccountTakesThePreviousLines) {
  const int64_t bolt = item("BOLT", "Bolt", 25000);  // an item without an account of its own
  put(w_, "AC", "6000", 1);
  put_link(w_, "AC", expense_, 1);
  put(w_, "IN", "BOLT", 2);
  run(w_, "IN", po_inventory, 2);
  EXPECT_EQ(link(w_, "IN", 2), bolt);
  // The cursor stops at the account of the same line, so the user can confirm or replace the one
  // carried down.
  EXPECT_EQ(at_prompt(w_), "AC");
  EXPECT_EQ(w_->cur_line.load(), 2);
  EXPECT_EQ(link(w_, "AC", 2), expense_);
  EXPECT_EQ(value(w_, "AC", 2), "6000");
  // A description on a line without an account gives it the default of new lines.
  put(w_, "DS", "Paper", 3);
  run(w_, "DS", po_quantity_handler, 3);
  EXPECT_EQ(link(w_, "AC", 3), expense_);
  EXPECT_EQ(at_prompt(w_), "UC") << "the line has no cost yet";
}

// A vendor's own terms, ship-to name and line account replace the order's defaults where the
// vendor has them. ONESHIP has neither terms nor account, so NET 30 and expense_ remain.
TEST_F(OrderEntry, TheVendorFillsANewOrder) {
  const int64_t dock = place("DOCK", "Loading dock");
  const int64_t shop = place("SHOP", "Machine shop");
  const int64_t supplies = account("6100", "Shop supplies");
  const int64_t two = vendor("TWOSHIP", "Two Places Inc", true, "NET 10", {dock, shop}, supplies);
  const int64_t one = vendor("ONESHIP", "One Place Inc", true, "", {dock});
  // This name is on file but not marked as a vendor, so it must be refused just like a name that
  // doesn't exist, and its address must not stay linked to the prompt.
  vendor("WALKIN", "Walk-in seller", false);
  struct Case {
    const char *name, *typed;
    int64_t found;
    bool stays;
    const char *message;  // null: none
    // The choices are filled only for the vendor with several ship-to names, and the first of
    // them, DOCK, goes into the prompt. A single name goes straight in and leaves the list empty.
    const char *terms, *ship_to, *choices;
    int64_t ship_to_link, line_account;
  };
  const Case cases[] = {
      {"a vendor with two ship-to names lists them", "TWOSHIP", two, false, nullptr, "NET 10",
       "DOCK", "DOCK; - {Loading dock}|SHOP; - {Machine shop}", dock, supplies},
      {"a vendor with one ship-to name fills it and keeps the order's terms", "ONESHIP", one, false,
       nullptr, "NET 30", "DOCK", "", dock, expense_},
      {"a name that is no vendor", "WALKIN", 0, true, "?Name must be a vendor", "NET 30", "", "", 0,
       expense_},
      {"a name not found", "NOBODY", 0, true, "?Name must be a vendor", "NET 30", "", "", 0,
       expense_},
      {"a name not found that starts with '*' (the list keeps the cursor)", "*NOBODY", 0, true,
       nullptr, "NET 30", "", "", 0, expense_},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The first case makes supplies the line account; the later ones expect expense_ again, so a
    // vendor's default must not outlast its order.
    blank();
    put(w_, "NM", c.typed);
    const bool stayed = run(w_, "NM", po_name, 1, ev_enter, 13, "", "N");
    EXPECT_EQ(stayed, c.stays);
    EXPECT_EQ(link(w_, "NM"), c.found);
    EXPECT_EQ(po_block_of(w_)->no_vendor, c.found ? 0 : 1);
    if (c.message) {
      EXPECT_TRUE(shown(c.message));
    } else {
      EXPECT_FALSE(shown("Name must be a vendor"));
    }
    EXPECT_EQ(value(w_, "TR"), c.terms);
    EXPECT_EQ(value(w_, "ST"), c.ship_to);
    EXPECT_EQ(link(w_, "ST"), c.ship_to_link);
    EXPECT_EQ(ship_choices(w_), c.choices);
    EXPECT_EQ(po_block_of(w_)->line_account.gl_account, c.line_account);
    if (c.found) {
      // The comparison is exact, including the two spaces that end the vendor summary.
      EXPECT_EQ(value(w_, "#"), std::string(c.found == two ? "Two Places Inc" : "One Place Inc") +
                                    ", 1 Main St, Salem  ");
      EXPECT_EQ(value(w_, "SV"), "FEDEX");
      EXPECT_EQ(link(w_, "TA"), payable_);
    }
  }
  // Going up past a name not found is no refusal.
  blank();
  put(w_, "NM", "NOBODY");
  // The same unknown name holds the cursor on Enter, but leaving upwards must let the user go
  // without a message.
  EXPECT_FALSE(run(w_, "NM", po_name, 1, ev_up));
  EXPECT_FALSE(shown("Name must be a vendor"));
}

TEST_F(OrderEntry, TheScreensShipToChoicesAreCheckedOnceAgainstTheNames) {
  const int64_t dock = place("DOCK", "Loading dock");
  const int64_t yard = place("YARD", "Back yard");
  const int64_t two = vendor("TWOSHIP", "Two Places Inc", true, "", {dock, yard});
  const int64_t one = vendor("ONESHIP", "One Place Inc", true, "", {yard});
  // The choices a site gave the screen: a name, a name with its old title, an unknown place.
  const uint16_t st = session_prompt(s_, w_, "ST");
  // The choices are stored under the prompt's own number, separated by \xFE. Checking them gives
  // DOCK its title, replaces YARD's old title with the current one and leaves GATE 4 as it is,
  // since no such name is on file.
  fld_put(w_->screen_rec, scr_field::default_value, static_cast<int16_t>(st),
          "DOCK\xFEYARD ; old title\xFEGATE 4");
  put(w_, "NM", "ONESHIP");
  run(w_, "NM", po_name);
  EXPECT_EQ(link(w_, "NM"), one);
  EXPECT_EQ(ship_choices(w_), "DOCK; - {Loading dock}|YARD; - {Back yard}|GATE 4")
      << "the vendor's one ship-to name is in the list already";
  EXPECT_EQ(value(w_, "ST"), "YARD") << "a new order takes the vendor's ship-to name";

  // The screen's list is made once: what the choices became is not checked again.
  blank();
  put(w_, "NM", "TWOSHIP");
  run(w_, "NM", po_name);
  EXPECT_EQ(link(w_, "NM"), two);
  EXPECT_EQ(ship_choices(w_), "DOCK; - {Loading dock}|YARD; - {Back yard}|GATE 4");

  // A blank order offers the screen's own choices again.
  const int64_t shop = place("SHOP", "Machine shop");
  vendor("SHOPSHIP", "Shop Places Inc", true, "", {dock, shop});
  put(w_, "NM", "SHOPSHIP");
  run(w_, "NM", po_name);
  // SHOP is missing from the screen's list, so it is added at the end, while DOCK is there already
  // and is not repeated. The following blank() drops SHOP again but keeps the checked titles.
  EXPECT_EQ(ship_choices(w_),
            "DOCK; - {Loading dock}|YARD; - {Back yard}|GATE 4|SHOP; - {Machine shop}");
  blank();
  EXPECT_EQ(ship_choices(w_), "DOCK; - {Loading dock}|YARD; - {Back yard}|GATE 4");

  // The ship-to prompt takes any name, and leaves the vendor's refusal as it was.
  put(w_, "NM", "NOBODY");
  run(w_, "NM", po_name, 1, ev_enter, 13, "", "N");
  EXPECT_EQ(po_block_of(w_)->no_vendor, 1);
  put(w_, "ST", "GATE");
  // The name is filed after the text is typed but before the handler runs, which is when it is
  // looked up. po_name serves both prompts, and finding GATE for ST must not clear the no_vendor
  // set by NM.
  const int64_t gate = place("GATE", "Gate 4");
  run(w_, "ST", po_name);
  EXPECT_EQ(link(w_, "ST"), gate);
  EXPECT_EQ(po_block_of(w_)->no_vendor, 1);
}

TEST_F(OrderEntry, TheHeaderAccountMustSuitTheTerms) {
  struct Case {
    const char *name, *terms, *typed;
    bool refused;
    const char *message;
    // A 0 here means the case doesn't check that account, not that the block must hold 0.
    int64_t kept_as_cash, kept_as_payable;
  };
  // A second payable account, different from the payable_ that NET 30 brings by itself, shows that
  // the typed account is the one kept.
  const int64_t other_payable = account("2100", "Other payables", 0x100);
  const Case cases[] = {
      {"cash terms refuse a payable account", "CASH", "2000", true, "Account type must be CASH", 0,
       0},
      {"cash terms refuse an expense account", "CASH", "6000", true, "Account type must be CASH", 0,
       0},
      {"cash terms take a cash account", "CASH", "1000", false, nullptr, cash_, 0},
      {"other terms refuse a cash account", "NET 30", "1000", true,
       "Account type must be ACCOUNTS PAYABLE", 0, 0},
      {"other terms take a payable account", "NET 30", "2100", false, nullptr, 0, other_payable},
      {"the third account's terms take any", "CC", "6000", false, nullptr, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    blank();
    put(w_, "TR", c.terms);
    // The terms must run first: the account is judged against them, and they fill TA with their
    // own account, which would overwrite one typed earlier.
    run(w_, "TR", po_terms);
    msg_log_clear();
    put(w_, "TA", c.typed);
    const bool stayed = run(w_, "TA", po_account);
    EXPECT_EQ(stayed, c.refused);
    EXPECT_EQ(po_block_of(w_)->account_error, c.refused ? 1 : 0);
    if (c.message) {
      EXPECT_TRUE(shown(c.message));
      EXPECT_EQ(po_block_of(w_)->account_error_prompt, session_prompt(s_, w_, "TA"));
    } else {
      EXPECT_FALSE(shown("Account type must be"));
    }
    if (c.kept_as_cash) {
      EXPECT_EQ(po_block_of(w_)->cash_account.gl_account, c.kept_as_cash);
    }
    if (c.kept_as_payable) {
      EXPECT_EQ(po_block_of(w_)->ap_account.gl_account, c.kept_as_payable);
    }
    if (!c.refused) {
      EXPECT_EQ(value(w_, "TA"), c.typed);
    }
  }
}

TEST_F(OrderEntry, TermsBringTheirAccountAndALineAccountBecomesTheDefault) {
  struct Case {
    const char *terms;
    int64_t account;
  };
  const Case cases[] = {{"CASH", cash_}, {"NET 30", payable_}};
  // There is no blank() between the cases, so NET 30 must replace the cash account that CASH has
  // just put into TA.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.terms);
    put(w_, "TR", c.terms);
    run(w_, "TR", po_terms);
    EXPECT_EQ(value(w_, "TR"), c.terms);
    EXPECT_EQ(link(w_, "TA"), c.account);
  }
  const int64_t tools = account("6200", "Tools");
  put(w_, "AC", "6200", 1);
  EXPECT_FALSE(run(w_, "AC", po_account));
  EXPECT_EQ(link(w_, "AC", 1), tools);
  // An accepted line account becomes the default for lines that follow. The unknown 9999 below
  // sets account_error but must leave this default alone.
  EXPECT_EQ(po_block_of(w_)->line_account.gl_account, tools);
  put(w_, "DS", "Hammers", 2);
  run(w_, "DS", po_quantity_handler, 2);
  EXPECT_EQ(link(w_, "AC", 2), tools) << "the next line takes it";
  put(w_, "AC", "9999", 3);
  EXPECT_TRUE(run(w_, "AC", po_account, 3, ev_enter, 13, "", "N"));
  EXPECT_EQ(po_block_of(w_)->account_error, 1);
  EXPECT_EQ(po_block_of(w_)->line_account.gl_account, tools) << "still the default";
}

}  // namespace

namespace {

TEST_F(OrderEntry, ChangingAShownOrderKeepsTheChange) {
  const int64_t filed =
      record(po_table_name, {{po_fld_number, "7001"}, {po_fld_description, "Old words"}});
  ASSERT_NE(filed, 0);
  as_screen(w_, [&] {
    // doc_dma has to be set before the load, since it names the order to read. With edit_mode at 0
    // the order is only shown, not taken for change.
    po_block_of(w_)->doc_dma = filed;
    po_load_order(w_, db_);
  });
  ASSERT_NE(po_block_of(w_)->doc_rec, nullptr);
  EXPECT_EQ(po_block_of(w_)->edit_mode, 0);

  // The user types over a line's description: the order is taken for change, and what was
  // typed stays.
  put(w_, "DS", "New words", 1);
  run(w_, "DS", po_did_it_change);
  EXPECT_EQ(po_block_of(w_)->edit_mode, 1);
  EXPECT_EQ(po_block_of(w_)->changed, 1);
  // The filed record still says "Old words", so taking the order for change must not put the filed
  // text back over the typed one.
  EXPECT_EQ(value(w_, "DS", 1), "New words");
  EXPECT_EQ(at_prompt(w_), "DS");

  // Keys that only step through the orders change nothing.
  po_block_of(w_)->changed = 0;
  run(w_, "DS", po_did_it_change, 1, ev_enter, 313);
  EXPECT_EQ(po_block_of(w_)->changed, 0);
}

}  // namespace
