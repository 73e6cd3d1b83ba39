// The item column of a running order or quotation screen: the item looked up into its line,
// text lines, kits exploded into their components, where the cursor goes, the 500-line limit,
// the site's own item entry and what the quotation does differently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "programs/common/order_record.h"
#include "sales.h"
#include "sales_session.h"
#include "screen/drive/drive.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"

namespace {

// Runs the item handler on a live screen over records filed in the test database and then reads
// the line back. A test files its items, opens a screen, presets the columns and screen block that
// the handler reads, and calls type_item; value, link, column and cursor then show the outcome.
// The handler works from state already on the screen, so quantity, default account and customer
// location have to be set before the item is typed. Questions are answered from a script, so an
// answer is queued before the call that asks for it.
constexpr uint32_t access_start = 0x200000, access_lines = 0x8, access_aux = 0x400000;

// An item as these tests file it: price and component lists as the item record keeps them.
struct item {
  const char *number;
  const char *description = "";
  // "125000" is 12.50; an order line shows it as "1250", while a quotation keeps all four
  // decimals.
  const char *price = "";  // field 9 element 1, 4 decimals
  // The kits here carry 0x0800. 0x1000 makes the cursor stop at the unit price even though the
  // item has one.
  uint16_t flags = 0;      // raw item -2
  // 0x0008 makes the cursor stop at the description even though it is already filled.
  uint32_t options = 0;    // raw item -50
  // Record addresses as file_item returned them; 0 is a component without an item, which becomes a
  // text line in the kit.
  std::vector<int64_t> components = {};
  // Matched to components by position and counted per kit: "15000" is 1.5 of that component in one
  // kit.
  std::vector<std::string> quantities = {};  // field 13, 4 decimals
  // Also matched by position, so leading empty strings are needed to reach a later component, as
  // with "Assembly" in fourth place.
  std::vector<std::string> texts = {};       // field 47
};

// Each test gets a new fixture, so the screens and records a test needs are made inside it. The
// helpers act on whichever screen they are passed, order or quotation.
class SalesItems : public sales_test::sales_session_test {
 protected:
  void SetUp() override {
    start("vanta_soitems", 0x3, {.access = access_start | access_lines | access_aux});
    // A fatal assertion inside start returns from start alone, so without this check setup would
    // go on with a half-made session.
    if (HasFatalFailure()) return;
    ASSERT_EQ(up_store_set_right("CLERK", 8, 11, 0x1), up_ok);
    globals_block()->shared_result = 0;
  }
  void TearDown() override {
    sales_session_test::TearDown();
    // Clears the key that the site entry test sets, so that it is not left behind for a later
    // test.
    up_store_set(nullptr, "SITE KEY", "");
  }
  void access(uint32_t bits) { ASSERT_EQ(up_store_set_access("CLERK", bits), up_ok); }

  // Allocates an item record, fills it, writes it and returns its address, which the tests use as
  // the expected link and as a kit component. A failed write gives 0 and is reported with EXPECT,
  // because the ASSERT macros cannot be used in a function that returns a value.
  int64_t file_item(const item &i) {
    memory_module *r = rcalc(db_, dadfil(db_, get_item_table));
    fld_put(r, 1, 1, i.number);
    if (*i.description) fld_put(r, 2, 1, i.description);
    if (*i.price) fld_put(r, 9, 1, i.price);
    // Split by hand, low byte first, so the stored order does not depend on the machine: 0x0800
    // goes in as 00 08.
    uint8_t f[2] = {static_cast<uint8_t>(i.flags), static_cast<uint8_t>(i.flags >> 8)};
    fld_put(r, -2, 2, reinterpret_cast<const char *>(f));
    uint8_t o[4];
    for (int k = 0; k < 4; ++k) o[k] = static_cast<uint8_t>(i.options >> (8 * k));
    fld_put(r, get_item_type, 4, reinterpret_cast<const char *>(o));
    // Elements count from 1, so component k goes to element k + 1. A 0 is written too, which keeps
    // the quantities and texts that follow on the same positions.
    for (size_t k = 0; k < i.components.size(); ++k)
      fld_put_dint(r, 3, static_cast<int16_t>(k + 1), low_word(i.components[k]),
                   high_word(i.components[k]));
    for (size_t k = 0; k < i.quantities.size(); ++k)
      fld_put(r, 13, static_cast<int16_t>(k + 1), i.quantities[k].c_str());
    for (size_t k = 0; k < i.texts.size(); ++k)
      fld_put(r, 47, static_cast<int16_t>(k + 1), i.texts[k].c_str());
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << i.number;
    return dma;
  }

  // Esc ends the screen; a changed order is abandoned.
  void close(PWS *w) {
    // The answer has to be queued before the Esc that raises the question. order(w) is null for a
    // quotation, so it must be tested before the block is read.
    if (order(w) && order_block(w)->changed) msg_script_answer("Y");
    escape(w);
  }

  // Leaves the item column of `line` with text typed (event ev, or '*' with event 13).
  int32_t type_item(PWS *w, const char *text, uint16_t line = 1, uint16_t ev = 1,
                    uint16_t end_key = 0) {
    // The screen must be held before its prompt state is changed. If the hold fails, its result
    // goes back to the caller, whose comparison with drive_ok then fails.
    scr_drive_hold hold(w, "N");
    if (!hold.held()) return hold.result();
    const uint16_t p = session_prompt(s_, w, "IN");
    // The text has to be in the field as well as in the call, as it would be after real typing.
    fld_put(session_data(s_, w), static_cast<int16_t>(p), static_cast<int16_t>(line), text);
    w->cur_prompt = p;
    w->cur_line = line;
    w->pmt_ctl.exit_code = ev;
    w->pmt_ctl.end_key = end_key;
    // Cleared first, so that a stay flag found afterwards was set by this call and is not left
    // from an earlier one.
    w->pws_flags1 &= ~pws1_stay;
    int32_t rc = 0;
    // The handler's own return value lands in rc and is dropped; callers see whether the call
    // could be run and judge the rest by the screen.
    return scr_drive_call(hold.get(), order(w) ? "ordering" : "quote", "inventory", text, &rc);
  }
  // Where the cursor went: "UP@1".
  std::string cursor(PWS *w) {
    // Tries the columns the tests expect, in turn. For another column the prompt number is
    // returned instead, so a failed comparison still tells where the cursor stands.
    for (const char *l : {"QO", "IN", "DS", "UP", "AC", "PC", "TX"})
      if (session_prompt(s_, w, l) == w->cur_prompt)
        return std::string(l) + "@" + std::to_string(w->cur_line.load());
    return "prompt " + std::to_string(w->cur_prompt.load());
  }
};

TEST_F(SalesItems, ATypedItemFillsItsLineWithItsRecordsAndTheCustomersLocation) {
  const int64_t rose = file_item({"R100", "Roses by the dozen", "125000"});
  const int64_t serial = file_test_aux(db_, {"S100", get_aux_serial, rose});
  const int64_t store = file_test_aux(db_, {"L1", get_aux_location, 0, 0, 0, "Front store"});
  const int64_t other = file_test_aux(db_, {"L2", get_aux_location, 0, 0, 0, "Other site"});
  ASSERT_NE(serial, 0);
  struct Case {
    const char *typed;
    int64_t customer_location;
    const char *shown;
    int64_t serial, location;
  };
  // The second row finds item and serial despite the lower case. In the third the customer's
  // location is added to the item shown, and in the fourth a typed location wins over the
  // customer's.
  const Case cases[] = {
      {"R100", 0, "R100", 0, 0},
      {"r100.s100", 0, "R100.S100", serial, 0},
      {"R100", store, "R100.L1", 0, store},
      {"R100.L2", store, "R100.L2", 0, other},
  };
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    // The cases share one screen, so the links and price of the case before must go. A price left
    // in place would be kept and the pricing check would prove nothing.
    put(w, "INS", 1, "", 0);
    put(w, "INC", 1, "", 0);
    put(w, "UP", 1, "");
    put(w, "QO", 1, "2");
    order_block(w)->cust_location = c.customer_location;
    std::strcpy(order_block(w)->location_name, c.customer_location ? "L1" : "");
    ASSERT_EQ(type_item(w, c.typed), drive_ok);
    EXPECT_EQ(value(w, "IN"), c.shown);
    EXPECT_EQ(link(w, "IN"), rose);
    EXPECT_EQ(link(w, "INS"), c.serial);
    EXPECT_EQ(link(w, "INC"), c.location);
    EXPECT_EQ(value(w, "DS"), "Roses by the dozen");
    EXPECT_EQ(value(w, "UP"), "1250") << "priced, shown with two decimals";
    EXPECT_EQ(value(w, "XP"), "2500") << "2 x 12.50 in cents";
    EXPECT_EQ(order_block(w)->line_state, 0);
  }

  // An item that is not there: the line is marked for filing and the cursor stays.
  msg_script_answer("0");
  ASSERT_EQ(type_item(w, "NOPE", 2), drive_ok);
  EXPECT_EQ(link(w, "IN", 2), 0);
  // The mark is the number of the item prompt itself, not a plain yes or no; 0 means no error.
  EXPECT_EQ(order_block(w)->line_state, session_prompt(s_, w, "IN"));
  EXPECT_NE(w->pws_flags1 & pws1_stay, 0u);
  ASSERT_EQ(type_item(w, "R100", 2), drive_ok);
  EXPECT_EQ(order_block(w)->line_state, 0) << "a good item clears the mark";
}

TEST_F(SalesItems, AnEmptyItemMakesATextLineWithTheDefaultAccountAndTheCustomersTaxAnswer) {
  const int64_t sales = file_test_account(db_, {"4000", "Sales"});
  ASSERT_NE(sales, 0);
  struct Case {
    const char *program;
    char tax_letter;
    const char *tx;
  };
  // The last row has no tax letter at all, and the line then becomes taxable.
  const Case cases[] = {{"SO", 'N', "N"}, {"SO", 'Y', "Y"}, {"QUOTE", 'N', "N"}, {"QUOTE", 0, "Y"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.tx);
    PWS *w = open(c.program);
    ASSERT_NE(w, nullptr);
    RelGL gl{};
    gl.gl_account = sales;
    if (order(w)) {
      order_block(w)->acct_default_line = gl;
      order_block(w)->tax_letter[0] = c.tax_letter;
      // The customer's location belongs to items only.
      order_block(w)->cust_location = sales;
      std::strcpy(order_block(w)->location_name, "L1");
    } else {
      quote_block_of(w)->acct_default_line = gl;
      std::strcpy(quote_block_of(w)->acct_default_line_text, "4000");
      quote_block_of(w)->tax_letter[0] = c.tax_letter;
    }
    // Put in before the empty item is typed, to show that turning the line into a text line keeps
    // the description.
    put(w, "DS", 3, "Deliver before noon");
    ASSERT_EQ(type_item(w, "", 3), drive_ok);
    EXPECT_EQ(link(w, "AC", 3), sales);
    EXPECT_EQ(value(w, "AC", 3), "4000");
    EXPECT_EQ(value(w, "TX", 3), c.tx);
    EXPECT_EQ(cursor(w), "DS@3");
    EXPECT_EQ(value(w, "DS", 3), "Deliver before noon");
    EXPECT_EQ(value(w, "IN", 3), "");
    // Stays 0 although a customer location was set on the order; any nonzero address would serve
    // for that, so the account's is used.
    EXPECT_EQ(link(w, "INC", 3), 0);
    close(w);
  }
}

TEST_F(SalesItems, AKitBecomesItsComponentLinesWithQuantitiesTimesTheKitQuantity) {
  const int64_t rose = file_item({"R100", "Roses by the dozen", "125000"});
  const int64_t box = file_item({"B200", "Rose box", "20000"});
  const int64_t gone = file_item({"GONE", "Deleted later", "10000"});
  const int64_t kit = file_item({"K1",
                                 "Bouquet kit",
                                 "",
                                 0x0800,
                                 0,
                                 {rose, gone, box, 0},
                                 {"15000", "10000", "2500", "10000"},
                                 {"", "", "", "Assembly"}});
  // A component whose record cannot be read is passed over.
  ASSERT_EQ(rcdel(db_, rcredl(db_, low_word(gone), high_word(gone))), 1);
  struct Case {
    const char *kits;
    const char *quantities;  // the component lines' "QO"
  };
  // Component quantity times kits: for 3 kits, 1.5 gives 4.5, 0.25 gives 0.75 and the text
  // component's 1 gives 3. The deleted component takes neither a line nor a quantity.
  const Case cases[] = {
      {"2", "3|0.5|2"},
      {"3", "4.5|0.75|3"},
      {"0.5", "0.75|0.125|0.5"},
      {"", "1.5|0.25|1"},  // no quantity: one kit
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("kits ") + c.kits);
    PWS *w = open();
    ASSERT_NE(w, nullptr);
    // The line below the kit moves down with its own kit code and links.
    put(w, "IN", 2, "B200", box);
    put(w, "KT", 2, "5");
    put(w, "DS", 2, "Spare box");
    // Must stand before the kit is typed, since the component quantities are worked out while the
    // kit is exploded.
    put(w, "QO", 1, c.kits);
    ASSERT_EQ(type_item(w, "K1"), drive_ok);
    EXPECT_EQ(column(w, "KT", 5), "1|4|4|4|5") << "an unpriced kit is priced from its parts";
    EXPECT_EQ(column(w, "IN", 5), "K1|R100|B200||B200");
    EXPECT_EQ(link(w, "IN", 1), kit);
    EXPECT_EQ(link(w, "IN", 2), rose);
    EXPECT_EQ(link(w, "IN", 3), box);
    EXPECT_EQ(link(w, "IN", 4), 0);
    EXPECT_EQ(link(w, "IN", 5), box);
    // The kit line keeps what was typed: an empty quantity stays empty even though the components
    // are counted for one kit.
    EXPECT_EQ(column(w, "QO", 4), std::string(c.kits) + "|" + c.quantities);
    EXPECT_EQ(column(w, "ND", 4), std::string("|") + c.quantities);
    EXPECT_EQ(column(w, "DS", 5), "Bouquet kit|Roses by the dozen|Rose box|Assembly|Spare box");
    EXPECT_EQ(cursor(w), "QO@5");
    close(w);
  }
}

TEST_F(SalesItems, APricedKitsComponentsCarryNoPriceAccountOrTax) {
  const int64_t sales = file_test_account(db_, {"4000", "Sales"});
  const int64_t rose = file_item({"R100", "Roses by the dozen", "125000"});
  const int64_t box = file_item({"B200", "Rose box", "20000"});
  file_item({"K2", "Priced bouquet", "300000", 0x0800, 0, {rose, box}, {"10000", "20000"}});
  for (const char *program : {"SO", "QUOTE"}) {
    SCOPED_TRACE(program);
    PWS *w = open(program);
    ASSERT_NE(w, nullptr);
    RelGL gl{};
    gl.gl_account = sales;
    if (order(w))
      order_block(w)->acct_default_line = gl;
    else
      quote_block_of(w)->acct_default_line = gl;
    put(w, "QO", 1, "2");
    ASSERT_EQ(type_item(w, "K2"), drive_ok);
    // Components of a priced kit get code 2, where those of an unpriced kit get 4.
    EXPECT_EQ(column(w, "KT", 3), "1|2|2");
    // Two kits with 1 and 2 pieces each give 2 and 4.
    EXPECT_EQ(column(w, "QO", 3), "2|2|4");
    // The same 30.00 is 3000 with the order's two decimals and 300000 with the quotation's four.
    EXPECT_EQ(column(w, "UP", 3), order(w) ? "3000||" : "300000||");
    EXPECT_EQ(column(w, "TX", 3), "Y||");
    EXPECT_EQ(link(w, "AC", 2), 0);
    EXPECT_EQ(link(w, "AC", 3), 0);
    EXPECT_EQ(value(w, "AC", 2), "");
    if (!order(w)) {
      // The kit's own cost stands on its line (none here); its parts carry none.
      EXPECT_EQ(column(w, "UC", 3), "0||");
    }
    EXPECT_EQ(cursor(w), "QO@4");

    // Typing over a component: asked whether the kit's components are priced one by one.
    msg_script_answer("N");
    // The replacement item has a price of its own, so the empty unit price below comes from the
    // "N" and not from the item.
    ASSERT_EQ(type_item(w, "R100", 2), drive_ok);
    EXPECT_TRUE(shown("The kit (above) has a price. Price the components too"));
    EXPECT_EQ(column(w, "KT", 3), "1|2|2") << "no: the run stays the kit's";
    EXPECT_EQ(value(w, "UP", 2), "");
    msg_script_answer("Y");
    ASSERT_EQ(type_item(w, "B200", 3), drive_ok);
    EXPECT_EQ(column(w, "KT", 3), "1||") << "yes: every component of the run";
    EXPECT_EQ(value(w, "UP", 3), order(w) ? "200" : "20000");
    EXPECT_EQ(value(w, "DS", 3), "Rose box");
    close(w);
  }
}

TEST_F(SalesItems, AnItemWithoutComponentsIsNotAKit) {
  // Has the kit flag but an empty component list, which is the case the message is for.
  file_item({"K0", "Empty kit", "10000", 0x0800});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(type_item(w, "K0"), drive_ok);
  EXPECT_TRUE(shown("Not a kit"));
  EXPECT_EQ(value(w, "KT"), "1");
  EXPECT_EQ(value(w, "IN", 2), "");
  EXPECT_EQ(value(w, "UP"), "100") << "the line stays as priced";
}

TEST_F(SalesItems, TheCursorGoesToTheNextColumnThatNeedsInput) {
  const int64_t sales = file_test_account(db_, {"4000", "Sales"});
  // These items differ in what would hold the cursor: a missing price, a flag, a missing
  // description, an option, or nothing in the case of "OK".
  file_item({"P0", "No price"});
  file_item({"PT", "Price typed", "10000", 0x1000});
  file_item({"ND", "", "10000"});
  file_item({"DD", "Described", "10000", 0, 0x0008});
  file_item({"OK", "Plain", "10000"});
  const int64_t rose = file_item({"R100", "Roses", "10000"});
  const int64_t any = file_item({"R*", "Any rose", "10000"});
  file_item({"KP", "Kit with a choice", "", 0x0800, 0, {rose, any}, {"10000", "10000"}});
  struct Case {
    const char *program;
    const char *typed;
    // Without a default account an order stops at the account column, while a quotation goes on to
    // the next line.
    bool account;
    // Event 1 moves on to what needs input; with 2 and 4 the cursor is left on the item.
    uint16_t ev;
    const char *cursor;
  };
  const Case cases[] = {
      {"SO", "P0", true, 1, "UP@1"},     {"SO", "PT", true, 1, "UP@1"},
      {"SO", "ND", true, 1, "DS@1"},     {"SO", "DD", true, 1, "DS@1"},
      {"SO", "OK", false, 1, "AC@1"},    {"SO", "OK", true, 1, "QO@2"},
      {"SO", "OK", true, 2, "IN@1"},     {"SO", "OK", true, 4, "IN@1"},
      {"SO", "KP", true, 1, "IN@3"},     {"QUOTE", "OK", false, 1, "QO@2"},
      {"QUOTE", "P0", false, 1, "UP@1"}, {"QUOTE", "KP", false, 1, "IN@3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.typed + " event " + std::to_string(c.ev));
    PWS *w = open(c.program);
    ASSERT_NE(w, nullptr);
    RelGL gl{};
    gl.gl_account = c.account ? sales : 0;
    if (order(w))
      order_block(w)->acct_default_line = gl;
    else
      quote_block_of(w)->acct_default_line = gl;
    put(w, "QO", 1, "1");
    ASSERT_EQ(type_item(w, c.typed, 1, c.ev), drive_ok);
    EXPECT_EQ(cursor(w), c.cursor);
    close(w);
  }
}

TEST_F(SalesItems, AKeptUnitPriceIsPricedAgainOnlyWhenAsked) {
  const int64_t rose = file_item({"R100", "Roses by the dozen", "125000"});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  // The line already holds this item and its link, so typing it again is a repeat and not a change
  // of item.
  put(w, "IN", 1, "R100", rose);
  put(w, "UP", 1, "999");
  ASSERT_EQ(type_item(w, "R100"), drive_ok);
  EXPECT_EQ(value(w, "UP"), "999") << "a typed price stays";
  msg_script_answer("1");
  // The same item on the same line; the event and the '*' key are what make the difference from
  // the call above.
  ASSERT_EQ(type_item(w, "R100", 1, 13, '*'), drive_ok);
  EXPECT_EQ(value(w, "UP"), "1250") << "'*' prices again";
  EXPECT_EQ(sales_reprice(w), 1);
}

TEST_F(SalesItems, TheLineAfterTheFiveHundredthCannotBeUsed) {
  file_item({"R100", "Roses by the dozen", "125000"});
  struct Case {
    const char *program, *message;
  };
  const Case cases[] = {{"SO", "Order can't have more than 500 lines"},
                        {"QUOTE", "Quote can't have more than 500 lines"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program);
    PWS *w = open(c.program);
    ASSERT_NE(w, nullptr);
    put(w, "QO", 501, "3");
    put(w, "DS", 501, "Left over");
    put(w, "KT", 501, "1");
    // Drops earlier messages, so that shown can match only what this call brings up.
    msg_log_clear();
    ASSERT_EQ(type_item(w, "R100", 501), drive_ok);
    EXPECT_TRUE(shown(c.message));
    EXPECT_EQ(value(w, "IN", 501), "");
    EXPECT_EQ(value(w, "QO", 501), "");
    EXPECT_EQ(value(w, "DS", 501), "");
    EXPECT_EQ(value(w, "KT", 501), "");
    EXPECT_EQ(link(w, "IN", 501), 0);
    // The cursor line is moved back to the last usable line.
    EXPECT_EQ(w->cur_line.load(), 500);
    close(w);
  }
}

TEST_F(SalesItems, AKitThatWouldPassTheLastLineIsCutThere) {
  const int64_t rose = file_item({"R100", "Roses", "10000"});
  file_item({"K3", "Three roses", "", 0x0800, 0, {rose, rose, rose}, {"10000", "10000", "10000"}});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  for (uint16_t l = 1; l <= 497; ++l) put(w, "DS", l, "note");
  put(w, "QO", 498, "1");
  msg_log_clear();
  ASSERT_EQ(type_item(w, "K3", 498), drive_ok);
  EXPECT_TRUE(shown("Order can't have more than 500 lines"));
  EXPECT_EQ(column(w, "KT", 501).substr(497), "1|4|4|");
  EXPECT_EQ(value(w, "IN", 501), "");
}

TEST_F(SalesItems, EventsThatDoNotEnterTheItemLeaveTheLineAlone) {
  file_item({"R100", "Roses by the dozen", "125000"});
  struct Case {
    uint16_t ev;
    uint16_t mark_after;  // the item-error mark, set to 99 before
  };
  // Events 3, 5 and 6 clear the mark without a lookup; 14 leaves even the mark as it was.
  const Case cases[] = {{3, 0}, {5, 0}, {6, 0}, {14, 99}};
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE("event " + std::to_string(c.ev));
    order_block(w)->line_state = 99;
    // "R100" is a valid item, so the missing link below shows that the event was passed over and
    // not that the lookup failed.
    ASSERT_EQ(type_item(w, "R100", 1, c.ev), drive_ok);
    EXPECT_EQ(link(w, "IN"), 0);
    EXPECT_EQ(value(w, "UP"), "");
    EXPECT_EQ(order_block(w)->line_state, c.mark_after);
  }
  // A line being deleted is the quantity handler's.
  w->pws_flags14 &= ~pws14_handler_done;
  ASSERT_EQ(type_item(w, "R100", 1, 11), drive_ok);
  EXPECT_EQ(link(w, "IN"), 0);
  // The flag was cleared just before the call, so finding it set means that this call handled the
  // event.
  EXPECT_NE(w->pws_flags14 & pws14_handler_done, 0u);
}

TEST_F(SalesItems, ALineThatIsNeverPricedTakesOnlyTheDescription) {
  const int64_t rose = file_item({"R100", "Roses by the dozen", "125000"});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  // Code 5 is put on the line before the item is typed, because the handler decides by it whether
  // to price.
  put(w, "KT", 1, "5");
  put(w, "QO", 1, "2");
  ASSERT_EQ(type_item(w, "R100"), drive_ok);
  EXPECT_EQ(link(w, "IN"), rose);
  EXPECT_EQ(value(w, "DS"), "Roses by the dozen");
  EXPECT_EQ(value(w, "UP"), "");
  EXPECT_EQ(value(w, "KT"), "5");
  // The empty price does not hold the cursor here, unlike on an ordinary line, where it would stop
  // at UP.
  EXPECT_EQ(cursor(w), "QO@2");
  close(w);
}

// Kept outside the fixture because the entry is a plain function with no object to count in.
int site_calls = 0;
int32_t site_item_entry() {
  ++site_calls;
  return 0;
}

TEST_F(SalesItems, TheSiteItemEntryOfTheQuotationRunsOnlyWhereTheSiteHasOne) {
  file_item({"R100", "Roses by the dozen", "125000"});
  const sb_export site[] = {{1, "inventory_quote_tanfel", sb_as_export(site_item_entry)}};
  struct Case {
    const char *site;
    bool registered;
    bool looked_up;
    int calls;
  };
  // With no site key the registered entry is ignored and the normal lookup runs. With a key the
  // normal lookup is skipped even if no entry is registered, so the line stays empty in both of
  // those rows.
  const Case cases[] = {
      {"", true, true, 0},
      {"TANFEL", false, false, 0},
      {"TANFEL", true, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.site) + (c.registered ? " registered" : ""));
    ASSERT_EQ(up_store_set(nullptr, "SITE KEY", c.site), up_ok);
    if (c.registered) {
      ASSERT_EQ(sb_register_exports(lib_sitecode, "sitecode", site, 1), sb_ok);
    }
    site_calls = 0;
    msg_log_clear();
    PWS *w = open("QUOTE");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(type_item(w, "R100"), drive_ok);
    EXPECT_EQ(link(w, "IN") != 0, c.looked_up);
    EXPECT_EQ(value(w, "UP") != "", c.looked_up);
    EXPECT_EQ(site_calls, c.calls);
    // Done after each case, including one that registered nothing, so that an entry cannot carry
    // over into the next.
    sb_unregister_exports(lib_sitecode);
    close(w);
  }
}

TEST_F(SalesItems, TheQuotationNeedsNoAccessAndKeepsNoSerialsOrOrderColumns) {
  const int64_t rose = file_item({"R100", "Roses by the dozen", "125000"});
  const int64_t serial = file_test_aux(db_, {"S100", get_aux_serial, rose});
  ASSERT_NE(serial, 0);
  // Takes away the right to enter lines before either screen is opened, so both run with the same
  // reduced access.
  access(access_start);
  PWS *q = open("QUOTE");
  ASSERT_NE(q, nullptr);
  put(q, "QO", 1, "2");
  ASSERT_EQ(type_item(q, "R100.S100"), drive_ok);
  EXPECT_EQ(link(q, "IN"), rose);
  EXPECT_EQ(link(q, "INS"), 0) << "a quotation keeps no serial";
  EXPECT_EQ(value(q, "UP"), "125000");
  close(q);

  PWS *w = open();
  ASSERT_NE(w, nullptr);
  // The call itself still succeeds; the refusal shows in the line, which gets neither link nor
  // price.
  ASSERT_EQ(type_item(w, "R100"), drive_ok);
  EXPECT_EQ(link(w, "IN"), 0) << "orders need the access to enter lines";
  EXPECT_EQ(value(w, "UP"), "");
}

}  // namespace
