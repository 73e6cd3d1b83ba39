// The header prompts of a running order or quotation screen: a quotation copied into a new
// order, the customer with its holds, cash and purchase-order rules, ship-to choices and tax,
// the terms and interval prompts, and purchase-order numbers used twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/taxrate.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "host/session.h"
#include "input/field_display.h"
#include "platform/gfx/dc.h"
#include "programs/common/order_record.h"
#include "sales.h"
#include "sales_session.h"
#include "screen/drive/drive.h"
#include "testsupport/name_company.h"

namespace {

// Rights bits that rights_ stores for the clerk. SetUp grants start and add but not right_hold, so
// a test must grant that one itself before a held customer can be approved by a yes/no answer.
constexpr uint32_t right_start = 0x1, right_add = 0x2, right_hold = 0x4;
// Serves both as the stored supervisor password and as the text typed at the password question.
// The hold test searches the message log for it, so it must not be a word that occurs in a
// message.
constexpr char password[] = "Rosebud";
// Bits of the customer record's two-byte raw item -22. They combine: HELDCASH stores 0x04 | 0x08 =
// 0x0C, and the hold must win over the cash rule there.
constexpr uint16_t cust_hold = 0x04, cust_cash_only = 0x08, cust_po_required = 0x10;

using strings = std::vector<std::string>;

// A document as a test files it.
struct doc {
  const char *number;
  uint16_t flags = 0;        // ord_flag_*
  int64_t customer = 0;      // name record
  uint16_t expires = 0;      // quotation: item -10
  const char *po = nullptr;  // customer purchase-order number
  // May be shorter than prices; the lines without an entry then get no quantity at all. An entry
  // past the last price is ignored, because prices decides how many lines are filed.
  strings quantities = {};   // lines: quantity texts ...
  // Whole numbers of ten-thousandths: "125000" is 12.50 and "33333" is 3.3333. An empty text still
  // makes a line, one without a price.
  strings prices = {};       // ... and stored unit prices (4 decimals)
  int64_t ship_to = 0;
  uint16_t next_call = 0;  // quotation: item -12
};

// Fixture that files records straight into the database and then runs one prompt handler at a
// time, or sends real keys, against an open screen. Records come from file_doc, customer and
// plain_name, whose results are the record addresses later compared with link() and doc_dma.
// enter() is the short way to a handler: it sets up the prompt state that leaving a prompt would
// give. Tests that depend on cursor movement use session_keys and session_wait instead.
class SalesHeader : public sales_test::sales_session_test {
 protected:
  void SetUp() override { start("vanta_soheader", right_start | right_add); }
  // Replaces the stored rights instead of adding to them, so callers pass the full set. ASSERT
  // leaves this helper only: after a failure here the calling test is marked failed but runs on.
  void rights_(uint32_t rights) {
    ASSERT_EQ(up_store_set_right("CLERK", 4, 27, rights), up_ok);
    ASSERT_EQ(up_store_set_right("CLERK", 4, 42, rights), up_ok);
  }

  // Builds a record in memory, writes it and returns its address. The memory module is freed here,
  // so a test that wants the record again must read it by that address. The check is EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  int64_t file_doc(const doc &d) {
    memory_module *r = rcalc(db_, ord_file(db_));
    fld_put(r, ord_fld_number, 1, d.number);
    // The description is derived from the number so that a test can tell whose lines are on the
    // screen: "About Q-7" after a copy proves they came from Q-7.
    fld_put(r, ord_fld_description, 1, (std::string("About ") + d.number).c_str());
    for (size_t i = 0; i < d.prices.size(); ++i) {
      const int16_t line = static_cast<int16_t>(i + 1);
      if (i < d.quantities.size()) fld_put(r, ord_fld_quantity, line, d.quantities[i].c_str());
      fld_put(r, ord_fld_unit_price, line, d.prices[i].c_str());
    }
    if (d.po) fld_put(r, ord_fld_po, 1, d.po);
    ord_set_flags(r, d.flags);
    // Each filed document is dated 1 December 2026, which is why the date columns of the lists
    // expect 12/01 whatever the expiry date.
    ord_set_date(r, ord_item_date, str_date_from_ymd(2026, 12, 1));
    if (d.expires) ord_set_date(r, ord_item_date_10, d.expires);
    if (d.next_call) ord_set_date(r, ord_item_date_12, d.next_call);
    if (d.customer) ord_set_link(r, ord_link_customer, 1, d.customer);
    if (d.ship_to) ord_set_link(r, ord_link_ship_to, 1, d.ship_to);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << d.number;
    return dma;
  }

  // A customer: its name record (id in field 1, name1 in field 2) and customer record with the
  // texts, links and raw items given.
  int64_t customer(const char *id, std::initializer_list<test_field> texts = {},
                   std::initializer_list<test_link> links = {},
                   std::initializer_list<test_raw> raws = {}, const char *state = "IL") {
    const int64_t name =
        file_test_name(db_, {id, (std::string(id) + " Inc").c_str(), tn_customer, 0, "Peoria",
                             state, "61602", "", "", "9 Vine Street"});
    EXPECT_NE(name, 0) << id;
    memory_module *n = rcred(db_, low_word(name), high_word(name));
    // Field 1 of the name record, read as a number, is the address of the customer record; the
    // same field read as text is the id. The customer record is therefore reached through the name
    // and not searched for.
    const int64_t cust = fld_dint(n, 1, 1);
    sb_free_module(n);
    memory_module *c = rcred(db_, low_word(cust), high_word(cust));
    EXPECT_NE(c, nullptr);
    for (const test_field &f : texts) fld_put(c, f.field, f.element, f.text);
    for (const test_link &l : links)
      fld_put_dint(c, l.field, l.element, low_word(l.value), high_word(l.value));
    for (const test_raw &x : raws) {
      // The value is laid out low byte first and the first x.width bytes are stored, so
      // cust_po_required with width 2 goes in as 10 00. The width must not exceed the 8 bytes of
      // this buffer.
      uint8_t bytes[8];
      put_i64le(bytes, x.value);
      fld_put(c, x.item, x.width, reinterpret_cast<const char *>(bytes));
    }
    // The texts, links and raw items exist in memory only until this write, so it has to come
    // after the three loops and before the module is freed.
    EXPECT_NE(rcwrt(db_, c), 0);
    sb_free_module(c);
    return name;
  }
  // A plain name record (a ship-to or a salesman).
  int64_t plain_name(const char *id, const char *name1, const char *state = "IL") {
    // The state is a parameter because the tax test needs ship-tos in different states; the other
    // callers take IL.
    const int64_t dma = file_test_name(db_, {id, name1, 0, 0, "Peoria", state});
    EXPECT_NE(dma, 0) << id;
    return dma;
  }

  static const char *library(PWS *w) {
    // Any screen other than "SO" is taken for the quotation screen, so a test that opens a third
    // kind of screen must extend this.
    return std::strcmp(w->screen_name, "SO") == 0 ? "ordering" : "quote";
  }

  // Leaves the prompt `label` with text typed (event 1, or the terminator key given with event
  // 13), running handler under the screen's lock; prepare (may be empty) runs last before it.
  int32_t enter(PWS *w, const char *handler, const char *label, const char *text,
                uint16_t end_key = 0, std::function<void()> prepare = {}) {
    // The lock is held until the return, covering both the prompt state set below and the
    // handler's run. If it is not obtained, its result is returned, and the callers' comparison
    // with drive_ok fails.
    scr_drive_hold hold(w, "N");
    if (!hold.held()) return hold.result();
    // The prompt's number is also its field number in the screen's data record, so one value
    // serves to store the text and to place the cursor.
    const uint16_t p = session_prompt(s_, w, label);
    fld_put(session_data(s_, w), static_cast<int16_t>(p), 1, text);
    w->cur_prompt = p;
    w->cur_line = 1;
    // The handler learns from these two fields how the prompt was left: event 1 with no key, or
    // event 13 with the terminator key, such as '*'.
    w->pmt_ctl.exit_code = end_key ? 13 : 1;
    w->pmt_ctl.end_key = end_key;
    // Cleared before the call so that a stay bit seen afterwards was set by this handler and is
    // not left from an earlier entry on the same screen.
    w->pws_flags1 &= ~pws1_stay;
    // Runs after the prompt state is set, so a test can override it, as the last test does with
    // the exit code. It also runs under the lock, so it may change the order block.
    if (prepare) prepare();
    // The handler's own return code is dropped. What the tests compare is the result of the drive
    // call, so a handler's effects have to be checked on the screen, the block or the message log.
    int32_t rc = 0;
    return scr_drive_call(hold.get(), library(w), handler, text, &rc);
  }
  // The choice list of a prompt and its list kind, from the running screen's definition.
  std::string choices(PWS *w, const char *label, int16_t field = scr_field::default_value) {
    // Reads the definition in the running screen's own record, which is where the name handler's
    // choices for this customer show up.
    const char *t =
        fld_text(w->screen_rec, field, static_cast<int16_t>(session_prompt(s_, w, label)));
    std::string s;
    // The text ends at a null byte or at 0xFF, whichever comes first. 0xFE separates choices and
    // is kept in the result.
    for (; *t && static_cast<unsigned char>(*t) != 0xFF; ++t) s += *t;
    return s;
  }
  // Reads the pick list as the last handler left it, so it must be called before another list is
  // built. Rows and columns count from 0; the zeroed buffer and the length of one less keep each
  // cell terminated.
  strings column(PWS *w, int col) {
    strings out;
    for (int32_t r = 0; r < db_pick_rows(&w->pick_list); ++r) {
      char t[200] = {};
      db_pick_cell(&w->pick_list, r, col, t, sizeof t - 1);
      out.push_back(t);
    }
    return out;
  }
};

// A number lookup that stops at the first match would find the order, so this shows that the
// search goes on to the quotation behind it.
TEST_F(SalesHeader, ATypedQuoteNumberFindsTheQuotationEvenWhenAnOrderHasTheSameNumber) {
  // The order of the same number comes first in the number index.
  const int64_t order = file_doc({"700"});
  const int64_t quote = file_doc({"700", ord_flag_quote});
  const int64_t lower = file_doc({"Q-5", ord_flag_quote});
  file_doc({"701"});
  struct Case {
    const char *typed;
    int64_t copied;  // 0: "Quote not found"
  };
  // Spaces around the number and its letter case do not matter, so "q-5" finds Q-5. "701" exists
  // but is an order, and "70" is merely the beginning of a number, so neither is found.
  const Case cases[] = {
      {"700", quote}, {" 700 ", quote}, {"q-5", lower}, {"701", 0}, {"70", 0}, {"999", 0},
  };
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    // Empties both the text and the link, so the link checked below comes from this entry and not
    // from the quotation copied in the previous case.
    put(w, "QT", "", 0);
    msg_log_clear();
    ASSERT_EQ(enter(w, "quote", "QT", c.typed), drive_ok);
    EXPECT_EQ(shown("Quote not found"), c.copied == 0) << msg_log_text(0);
    EXPECT_EQ(link(w, "QT"), c.copied);
    EXPECT_NE(link(w, "QT"), order) << "an order is never copied as a quotation";
  }
}

// The copy takes the lines from the quotation but leaves alone what belongs to the new order: its
// number, its two typed dates, its flags and its unfiled state. An expiry date before the work
// date gives a warning and does not stop the copy.
TEST_F(SalesHeader, ACopiedQuotationIsANewOrderWithTheNumberAndDatesTypedBefore) {
  // The work date of the test session, from which the expiry cases are counted: the 27th has
  // expired, while the 28th is still good on the day itself.
  const uint16_t work = str_date_from_ymd(2026, 12, 28);
  struct Case {
    const char *what;
    uint16_t expires;
    bool warned;
  };
  const Case cases[] = {
      {"expired yesterday", static_cast<uint16_t>(work - 1), true},
      {"expires today", work, false},
      {"no expiry date", 0, false},
  };
  const char *station = globals_block()->station_id;
  // Sets the next order number for this station. No case files its order, so each new screen
  // offers 5001 again and a number taken over from the quotation would show at once.
  ASSERT_EQ(smod_store_number(db_, "so", "so", 0, station, "5001"), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The expiry value makes the number unique to the case, as the quotations of earlier cases
    // stay in the file; the one without an expiry date is Q0.
    const std::string number = std::string("Q") + std::to_string(c.expires);
    const int64_t q = file_doc({number.c_str(),
                                ord_flag_quote | ord_flag_keep_open,
                                0,
                                c.expires,
                                nullptr,
                                {"2"},
                                {"125000"},
                                0,
                                static_cast<uint16_t>(work + 7)});
    PWS *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(value(w, "SO"), "5001");
    // Both dates are put in before the copy and differ from the quotation's 1 December, so a copy
    // that overwrote them would be noticed.
    put(w, "DT", "12202026");
    put(w, "SD", "01052027");
    msg_log_clear();
    ASSERT_EQ(enter(w, "quote", "QT", number.c_str()), drive_ok);
    EXPECT_EQ(shown("Quote has expired. You may still use it"), c.warned);
    EXPECT_EQ(value(w, "QT"), number);
    EXPECT_EQ(link(w, "QT"), q);
    EXPECT_EQ(value(w, "SO"), "5001");
    EXPECT_EQ(link(w, "SO"), 0);
    EXPECT_EQ(value(w, "DT"), "12202026");
    EXPECT_EQ(value(w, "SD"), "01052027");
    EXPECT_EQ(value(w, "FL"), "") << "the quotation's flags are not the order's";
    // The quotation's expiry and next-call dates are no dates of the new order.
    EXPECT_EQ(value(w, "CD"), "");
    EXPECT_EQ(value(w, "LI"), "") << "a new order was never invoiced";
    EXPECT_EQ(value(w, "@"), "Add:");
    EXPECT_EQ(value(w, "DS"), "About " + number) << "the lines are copied";
    EXPECT_EQ(value(w, "QO"), "2");
    // The screen must still hold an unfiled document: with the quotation's address left in the
    // block, the screen would stand for the quotation and not for a new order.
    EXPECT_EQ(order_block(w)->doc_dma, 0);
    EXPECT_EQ(order_block(w)->doc_rec, nullptr);
    escape(w);
  }
}

// Typed as a user types: Tab from the customer reaches "From quote", and the number with Tab
// copies the quotation; passing the prompt again unchanged keeps the lines as changed since.
TEST_F(SalesHeader, TabOnTheFromQuotePromptMakesTheNewOrderFromTheQuotationTyped) {
  const int64_t baker = customer("BAKER");
  const int64_t q = file_doc({"Q-7", ord_flag_quote, baker, 0, nullptr, {"2"}, {"125000"}});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  msg_log_clear();
  // The first Tab ends the customer's name and the others pass the prompts between it and "From
  // quote". A prompt added or removed on that path changes the count.
  ASSERT_EQ(session_keys(s_, w, "BAKER\t\t\t\t\t\t\t\t\t\t\t\t\t\t"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  EXPECT_EQ(w->cur_prompt, session_prompt(s_, w, "QT")) << "14 Tabs from the customer";
  ASSERT_EQ(session_keys(s_, w, "Q-7\t"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  EXPECT_EQ(link(w, "QT"), q);
  EXPECT_EQ(value(w, "DS"), "About Q-7") << "the lines are copied";
  EXPECT_EQ(value(w, "QO"), "2");
  EXPECT_EQ(value(w, "@"), "Add:");
  EXPECT_NE(w->cur_prompt, session_prompt(s_, w, "QT"));
  // A quantity unlike the quotation's 2, so that a second copy would be seen: it would turn the 5
  // back into a 2.
  put(w, "QO", "5");
  constexpr uint16_t shift_tab = 443;
  // Goes back onto the quote prompt, so the Tab that follows leaves it a second time with its text
  // unchanged. That is the case in which nothing may be copied.
  ASSERT_EQ(session_key(s_, w, shift_tab), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  ASSERT_EQ(w->cur_prompt, session_prompt(s_, w, "QT"));
  ASSERT_EQ(session_keys(s_, w, "\t"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  EXPECT_EQ(value(w, "QO"), "5") << "an unchanged quote number copies nothing again";
  msg_script_answer("Y");
  escape(w);
}

// Shows both ways of asking for the list: '*' as the key that ended the prompt, and "*" as the
// text typed. The quotations differ in customer, completion and expiry so that each filter has a
// record to leave out.
TEST_F(SalesHeader, StarListsTheOpenQuotationsOfTheCustomerOrOfEveryCustomer) {
  const int64_t a = customer("ALPHA"), b = customer("BETA"), none = customer("GAMMA");
  // Expired on the work date of 28 December 2026, while Q-2 runs to 31 January 2027. An expired
  // quotation stays in the list and is only marked there.
  file_doc({"Q-1", ord_flag_quote, a, str_date_from_ymd(2026, 12, 1)});
  const int64_t q2 = file_doc({"Q-2", ord_flag_quote, a, str_date_from_ymd(2027, 1, 31)});
  file_doc({"Q-3", ord_flag_quote | ord_flag_complete, a});
  file_doc({"800", 0, a});
  file_doc({"Q-9", ord_flag_quote, b});
  PWS *w = open();
  ASSERT_NE(w, nullptr);

  put(w, "NM", "ALPHA", a);
  // The answer is the row to choose. It has to be scripted before enter(), since the list is shown
  // and answered while the handler runs.
  msg_script_answer("2");
  ASSERT_EQ(enter(w, "quote", "QT", "", '*'), drive_ok);
  EXPECT_EQ(column(w, 0), (strings{"Q-1", "Q-2"})) << "no closed quotation, no order, no other's";
  // This column is the document's date, not its expiry: Q-2 shows 12/01/2026 although it expires
  // in January.
  EXPECT_EQ(column(w, 1), (strings{"12/01/2026", "12/01/2026"}));
  EXPECT_EQ(column(w, 2), (strings{"About Q-1 {{c=ired}}(expired)", "About Q-2"}));
  EXPECT_EQ(link(w, "QT"), q2) << "the row chosen is copied";

  put(w, "NM", "", 0);
  msg_script_answer("0");
  ASSERT_EQ(enter(w, "quote", "QT", "*"), drive_ok);
  strings all = column(w, 0);
  // Sorted because the test makes no claim about the order of rows when the list covers more than
  // one customer.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (strings{"Q-1", "Q-2", "Q-9"}));
  EXPECT_NE(w->pws_flags1 & pws1_stay, 0u) << "nothing chosen: the cursor stays";

  // No answer is scripted here, as a customer without open quotations gets a message in place of a
  // list.
  put(w, "NM", "GAMMA", none);
  msg_log_clear();
  ASSERT_EQ(enter(w, "quote", "QT", "*"), drive_ok);
  EXPECT_TRUE(shown("Customer has no open quotes"));
  EXPECT_NE(w->pws_flags1 & pws1_stay, 0u);
}

// The three customers are entered on one screen in turn, so each must also undo the one before:
// ONE has to remove MANY's choice list, and NOSHIP has to clear the ship-to that ONE filled in.
TEST_F(SalesHeader, SeveralShipTosGiveAChoiceListAndASingleOneFillsTheShipTo) {
  const int64_t s1 = plain_name("SHIPA", "Ship A Depot"), s2 = plain_name("SHIPB", "Ship B Depot"),
                s3 = plain_name("SHIPC", "Ship C Depot");
  const int64_t many = customer("MANY", {{8, 1, "NET30"}}, {{2, 1, s1}, {2, 2, s2}, {2, 3, s3}});
  const int64_t one = customer("ONE", {{8, 1, "NET30"}}, {{2, 1, s2}});
  customer("NOSHIP", {{8, 1, "NET30"}});
  struct Case {
    const char *typed;
    std::string choices, kind, ship_to;
    int64_t ship_link;
  };
  // A choice is the id, then "; - " and the name in braces, with 0xFE between choices. With
  // several ship-tos the first one is filled in as well as offered; with one there is no list.
  const Case cases[] = {
      {"MANY",
       "SHIPA; - {Ship A Depot}\xFE"
       "SHIPB; - {Ship B Depot}\xFE"
       "SHIPC; - {Ship C Depot}",
       "16", "SHIPA", s1},
      {"ONE", "", "", "SHIPB", s2},
      {"NOSHIP", "", "", "", 0},
  };
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    // Marks the prompt's value as changed, which enter() does not do by itself since it writes the
    // text directly into the data record.
    ASSERT_EQ(enter(w, "name", "NM", c.typed, 0, [&] { w->pws_flags1 |= pws1_value_changed; }),
              drive_ok);
    EXPECT_EQ(choices(w, "ST"), c.choices);
    EXPECT_EQ(choices(w, "ST", 65), c.kind);
    EXPECT_EQ(value(w, "ST"), c.ship_to);
    EXPECT_EQ(link(w, "ST"), c.ship_link);
    EXPECT_EQ(value(w, "#"), std::string(c.typed) + " Inc, 9 Vine Street, Peoria IL 61602");
  }

  // Shown documents: the choices come with the customer, a single ship-to is not put in.
  file_doc({"900", 0, many});
  // Both documents are filed without a ship-to. The empty prompt expected for 901 therefore
  // mirrors the record, though customer ONE has a single ship-to that a typed entry would fill in.
  file_doc({"901", 0, one});
  scr_drive_hold hold(w);
  ASSERT_TRUE(hold.held());
  int32_t rc = 0;
  ASSERT_EQ(scr_drive_call(hold.get(), "ordering", "next", nullptr, &rc), drive_ok);
  EXPECT_EQ(value(w, "SO"), "900");
  EXPECT_EQ(choices(w, "ST", 65), "16");
  ASSERT_EQ(scr_drive_call(hold.get(), "ordering", "next", nullptr, &rc), drive_ok);
  EXPECT_EQ(value(w, "SO"), "901");
  // The choices left by order 900 must be gone as well, since 901 is shown on the same screen.
  EXPECT_EQ(choices(w, "ST"), "");
  EXPECT_EQ(value(w, "ST"), "");
}

// Follows each customer through the hold first and the cash and purchase-order rules after it. A
// refused customer leaves no link, sets no_customer and keeps the cursor on the prompt; an
// accepted one brings the terms.
TEST_F(SalesHeader, HoldsCashOnlyAndPurchaseOrderRequiredCustomers) {
  customer("PLAIN", {{8, 1, "NET30"}});
  customer("HELD", {{8, 1, "NET30"}}, {}, {{-22, 2, cust_hold}});
  customer("CASHONLY", {{8, 1, "NET30"}}, {}, {{-22, 2, cust_cash_only}});
  customer("HELDCASH", {{8, 1, "NET30"}}, {}, {{-22, 2, cust_hold | cust_cash_only}});
  customer("NEEDSPO", {{8, 1, "NET15"}}, {}, {{-22, 2, cust_po_required}});
  struct Case {
    const char *what, *typed;
    bool right;
    const char *password_set;  // null: none
    // Pairs of a part of the expected question and the reply to it, in the order asked. An empty
    // list means that no question is expected.
    std::vector<std::pair<const char *, const char *>> answers;
    bool taken;
    // Compared only when the customer is taken. CASHONLY has NET30 on its record and still gets
    // CASH, so the rule overrides the customer's own terms.
    const char *terms;
    uint16_t po_word;
    strings messages;
  };
  const Case cases[] = {
      {"a plain customer", "PLAIN", false, nullptr, {}, true, "NET30", 0, {}},
      {"on hold, no right, no password",
       "HELD",
       false,
       nullptr,
       {},
       false,
       "",
       0,
       {"You are not authorized to proceed."}},
      {"on hold, no right, the supervisor's password",
       "HELD",
       false,
       password,
       {{"supervisor password", password}},
       true,
       "NET30",
       0,
       {"hold on all activity"}},
      {"on hold, no right, a wrong password",
       "HELD",
       false,
       password,
       {{"supervisor password", "guess"}},
       false,
       "",
       0,
       {"Incorrect Password"}},
      {"on hold with the right, yes",
       "HELD",
       true,
       nullptr,
       {{"authorized to proceed", "Y"}},
       true,
       "NET30",
       0,
       {}},
      {"on hold with the right, no",
       "HELD",
       true,
       nullptr,
       {{"authorized to proceed", "N"}},
       false,
       "",
       0,
       {}},
      {"cash only",
       "CASHONLY",
       false,
       nullptr,
       {},
       true,
       "CASH",
       0,
       {"Customer may not charge on account.\nThis will be a CASH sale."}},
      {"cash only on hold is still held",
       "HELDCASH",
       false,
       nullptr,
       {},
       false,
       "",
       0,
       {"You are not authorized to proceed."}},
      {"purchase order required",
       "NEEDSPO",
       false,
       nullptr,
       {},
       true,
       "NET15",
       cust_po_required,
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Rights and password are set anew for each case and before the screen is opened, so what one
    // case was granted does not leak into the next. A null password stands for none.
    rights_(right_start | right_add | (c.right ? right_hold : 0));
    ASSERT_EQ(acc_set_supervisor_password(c.password_set), 0);
    PWS *w = open();
    ASSERT_NE(w, nullptr);
    msg_log_clear();
    for (const auto &[part, answer] : c.answers) msg_script_expect(part, answer);
    ASSERT_EQ(enter(w, "name", "NM", c.typed), drive_ok);
    // Proves that the scripted questions were really asked. Without it, a held customer let
    // through with no question would look just like one approved.
    EXPECT_EQ(msg_script_pending(), 0);
    so_block *b = order_block(w);
    EXPECT_EQ(link(w, "NM") != 0, c.taken);
    EXPECT_EQ(b->no_customer, c.taken ? 0 : 1);
    EXPECT_EQ((w->pws_flags1 & pws1_stay) != 0, !c.taken) << "a refused customer keeps the cursor";
    if (c.taken) {
      EXPECT_EQ(value(w, "TR"), c.terms);
    }
    // An accepted customer on hold gives 0 here although its record holds 0x04, and cash only
    // gives 0 as well; the purchase-order bit comes through as 0x10.
    EXPECT_EQ(b->customer_word, c.po_word);
    for (const std::string &m : c.messages) EXPECT_TRUE(shown(m.c_str())) << m;
    // The typed password must not appear in any message, in the case where it is accepted as well
    // as in the others.
    for (int32_t i = 0; i < msg_log_count(); ++i)
      EXPECT_EQ(std::string(msg_log_text(i)).find(password), std::string::npos);
    if (c.messages.empty()) {
      EXPECT_FALSE(shown("not authorized"));
      EXPECT_FALSE(shown("CASH sale"));
    }
    escape(w);
  }
}

// The tax letter turns to N when the customer has a text in field 4, here RESALE. The rate comes
// from field 5 or, without one, from the block's default, and the price code is the first letter
// of field 2.
TEST_F(SalesHeader, TheQuotationCustomerGivesTheTaxLetterRateAndPrices) {
  struct Case {
    const char *typed;
    char letter;
    int64_t rate;  // 0: the default rate
    const char *price_code;
    int64_t multiplier;
  };
  customer("EXEMPT", {{4, 1, "RESALE"}, {5, 1, "55000"}, {2, 1, "WHOLE"}, {9, 1, "100000"}});
  customer("TAXED", {{2, 1, "R"}});
  const Case cases[] = {
      {"EXEMPT", 'N', 55000, "W", 900000},
      {"TAXED", 'Y', 0, "R", 1000000},
  };
  PWS *w = open("QUOTE");
  ASSERT_NE(w, nullptr);
  quote_block *b = quote_block_of(w);
  ASSERT_NE(b, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    {
      scr_drive_hold hold(w);
      // A value unlike EXEMPT's 55000, so the result shows which source was used. It is written
      // under the lock because the screen shares the block.
      b->tax_rate_default = 82500;
    }
    ASSERT_EQ(enter(w, "name", "NM", c.typed), drive_ok);
    EXPECT_EQ(b->tax_letter[0], c.letter);
    EXPECT_EQ(b->tax_rate_doc, c.rate ? c.rate : 82500);
    EXPECT_STREQ(b->price_code, c.price_code);
    EXPECT_EQ(b->price_multiplier, c.multiplier);
    EXPECT_NE(link(w, "NM"), 0);
  }
  // A name that is no customer is taken quietly for a quotation.
  plain_name("PROSPECT", "Prospect Ltd");
  msg_log_clear();
  ASSERT_EQ(enter(w, "name", "NM", "PROSPECT"), drive_ok);
  EXPECT_EQ(b->no_customer, 1);
  EXPECT_EQ(b->tax_letter[0], 'Y');
  EXPECT_FALSE(shown("Name must be a customer"));
}

// The order of preference is the customer's own receivable account, then whatever TA already
// holds, and last the default. The own account replaces a typed one, but the default fills an
// empty TA only.
TEST_F(SalesHeader, TermsPutTheReceivableAccountIntoTA) {
  const int64_t own = file_test_account(db_, {"1150", "Trade receivables", 0x200});
  const int64_t deflt = file_test_account(db_, {"1100", "Receivables", 0x200});
  const int64_t typed = file_test_account(db_, {"1190", "Other receivables", 0x200});
  struct Case {
    const char *what;
    int64_t customer_own, ta_before;
    int64_t ta_after;
  };
  const Case cases[] = {
      {"the customer's own account", own, typed, own},
      {"no own account, TA empty: the default", 0, 0, deflt},
      {"no own account, TA set: kept", 0, typed, typed},
  };
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  so_block *b = order_block(w);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(enter(w, "terms", "TR", "net30", 0,
                    [&] {
                      // Both accounts are set just before the handler runs, in place of whatever
                      // the block held. The display texts are rebuilt from them so that number and
                      // text agree when the handler copies them.
                      b->acct_cust_ar = RelGL{c.customer_own, 0, 0, 0, 0, 0};
                      b->acct_default_ar = RelGL{deflt, 0, 0, 0, 0, 0};
                      dspaccount(&b->acct_cust_ar, b->acct_cust_ar_text, 40);
                      dspaccount(&b->acct_default_ar, b->acct_default_ar_text, 40);
                      const int16_t ta = static_cast<int16_t>(session_prompt(s_, w, "TA"));
                      // Sets TA's link but not its text. That is why the text is compared below
                      // only when the handler changed the account.
                      fld_put_dint(session_data(s_, w), ta, 1, low_word(c.ta_before),
                                   high_word(c.ta_before));
                    }),
              drive_ok);
    EXPECT_EQ(link(w, "TA"), c.ta_after);
    if (c.ta_after != c.ta_before) {
      EXPECT_EQ(value(w, "TA"), c.ta_after == own ? "1150" : "1100");
    }
    // Typed in lower case, the terms come out as NET30.
    EXPECT_EQ(value(w, "TR"), str_upper(std::string("net30").data())) << "the terms text";
  }
}

// The flag shows in FL as the digit 3, as 0x08 is bit 3. It is merged and not appended: 7 becomes
// 37, and a 3 already there is not doubled. Only a capital E counts, so e30 adds nothing.
TEST_F(SalesHeader, AnIntervalBeginningWithEAddsFlag08Once) {
  struct Case {
    const char *interval, *flags_before, *flags_after;
  };
  const Case cases[] = {
      {"E30", "", "3"}, {"E", "7", "37"}, {"E", "3", "3"}, {"M30", "", ""}, {"e30", "", ""},
  };
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.interval) + " with \"" + c.flags_before + "\"");
    put(w, "FL", c.flags_before);
    ASSERT_EQ(enter(w, "interval", "FR", c.interval), drive_ok);
    EXPECT_EQ(value(w, "FL"), c.flags_after);
  }
  // Changing the interval does not take the flag back.
  put(w, "FL", "");
  ASSERT_EQ(enter(w, "interval", "FR", "E30"), drive_ok);
  ASSERT_EQ(enter(w, "interval", "FR", "M"), drive_ok);
  EXPECT_EQ(value(w, "FL"), "3");
}

// The document on the screen must not count as another use of its own number, otherwise each
// return to the prompt would ask. That is why PO-88 raises the question on a new order but not
// while 902 itself is shown.
TEST_F(SalesHeader, APurchaseOrderNumberUsedOnAnotherDocumentOffersToShowIt) {
  const int64_t a = customer("ALPHA");
  const int64_t first = file_doc({"900", 0, a, 0, "PO-55"});
  const int64_t second = file_doc({"901", 0, a, 0, "PO-55"});
  const int64_t quoted = file_doc({"Q-7", ord_flag_quote, a, 0, "PO-77"});
  const int64_t only = file_doc({"902", 0, a, 0, "PO-88"});
  struct Case {
    const char *what, *screen, *typed;
    int64_t shown;       // the document on the screen first
    const char *answer;  // null: no question
    int64_t after;       // the document then on the screen (0: none)
  };
  // The first two cases swap the document shown, so that yes must lead to whichever of the two is
  // not on the screen and not simply to the first match in the file.
  const Case cases[] = {
      {"a number on two orders, the first shown: yes shows the other", "SO", "PO-55", first, "Y",
       second},
      {"the other shown: yes shows the first", "SO", "PO-55", second, "Y", first},
      {"no keeps the document", "SO", "PO-55", first, "N", first},
      {"a new order", "SO", "PO-88", 0, "N", 0},
      {"the number of the document shown only", "SO", "PO-88", only, nullptr, only},
      {"a number never used", "SO", "PO-99", 0, nullptr, 0},
      {"the quotation program", "QUOTE", "PO-77", 0, "Y", quoted},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PWS *w = open(c.screen);
    ASSERT_NE(w, nullptr);
    const bool order = std::strcmp(c.screen, "SO") == 0;
    msg_log_clear();
    // Nothing is scripted when no question is expected. When one is, the pending count below fails
    // if it was not asked.
    if (c.answer) msg_script_expect("Customer PO number has been used", c.answer);
    ASSERT_EQ(enter(w, "purchase_invoice", order ? "PO" : "FD", c.typed, 0,
                    [&] {
                      if (!order) return;
                      // Only the address is set; the document is not loaded and its prompts stay
                      // as they were. On the quotation screen it is left alone, so that case
                      // starts from a new document.
                      order_block(w)->doc_dma = c.shown;
                    }),
              drive_ok);
    EXPECT_EQ(msg_script_pending(), 0);
    const int64_t now = order ? order_block(w)->doc_dma : quote_block_of(w)->doc_dma;
    EXPECT_EQ(now, c.after);
    // Document 902 would fall through to "901" here, but it is compared with nothing: its case
    // asks no question.
    const char *number = c.after == quoted ? "Q-7" : c.after == first ? "900" : "901";
    // The number prompt is filled when the handler shows the other document, so it is checked
    // after a yes only. After a no, just the address set above remains.
    if (c.after && c.answer && std::strcmp(c.answer, "Y") == 0) {
      EXPECT_EQ(value(w, order ? "SO" : "QN"), number) << "shown";
    }
    escape(w);
  }
}

// The list needs a customer and holds that customer's documents that are not complete. The text
// before the star narrows it to purchase-order numbers beginning that way.
TEST_F(SalesHeader, StarInThePurchaseOrderListsTheCustomersUnpaidDocumentsWithBalances) {
  const int64_t a = customer("ALPHA"), b = customer("BETA");
  // 2 x 12.50 + 1 x 3.3333 (no quantity counts as one); the third line has no price and ends
  // the balance, however priced the line after it.
  const int64_t first =
      file_doc({"900", 0, a, 0, "PO-1", {"2", "", "5", "1"}, {"125000", "33333", "", "990000"}});
  file_doc({"901", 0, a, 0, "PO-2", {"1"}, {"10000"}});
  file_doc({"902", ord_flag_complete, a, 0, "PO-3", {"1"}, {"10000"}});
  file_doc({"903", 0, b, 0, "PO-4", {"1"}, {"10000"}});
  PWS *w = open();
  ASSERT_NE(w, nullptr);

  msg_log_clear();
  ASSERT_EQ(enter(w, "purchase_invoice", "PO", "", '*'), drive_ok);
  EXPECT_TRUE(shown("Customer must be specified"));

  put(w, "NM", "ALPHA", a);
  // Row 1 is order 900. Unlike the quotation list, which copies the row chosen, this one brings
  // the document itself onto the screen.
  msg_script_answer("1");
  ASSERT_EQ(enter(w, "purchase_invoice", "PO", "*"), drive_ok);
  EXPECT_EQ(column(w, 1), (strings{"900", "901"})) << "unpaid documents of the customer only";
  EXPECT_EQ(column(w, 0), (strings{"12/01/26", "12/01/26"}));
  // Balances are in cents: 25.00 + 3.3333 = 28.3333 gives 2833. The 99.00 on the fourth line is
  // not in it, as the line before has no price.
  EXPECT_EQ(column(w, 3), (strings{"2833", "100"}));
  EXPECT_EQ(order_block(w)->doc_dma, first) << "the row chosen is shown";
  EXPECT_EQ(value(w, "SO"), "900");

  put(w, "NM", "BETA", b);
  msg_log_clear();
  // BETA does have an open order, but its number is PO-4 and the text asks for those beginning
  // with PO-9, so nothing is left to list.
  ASSERT_EQ(enter(w, "purchase_invoice", "PO", "PO-9*"), drive_ok);
  EXPECT_TRUE(shown("No unpaid orders"));
  EXPECT_NE(w->pws_flags1 & pws1_stay, 0u);
}

// An accepted date is kept in the screen's block as the digits typed, separately for orders and
// quotations. The refused text is longer than a date, and it must leave the earlier value
// standing.
TEST_F(SalesHeader, AnAcceptedDateBecomesTheDateOfNewDocuments) {
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(enter(w, "date", "DT", "12152026"), drive_ok);
  EXPECT_STREQ(order_block(w)->date_text, "12152026");
  ASSERT_EQ(enter(w, "date", "DT", "123456789012345678901234"), drive_ok);
  EXPECT_STREQ(order_block(w)->date_text, "12152026") << "a refused text is not kept";
  PWS *q = open("QUOTE");
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(enter(q, "date", "DT", "01022027"), drive_ok);
  EXPECT_STREQ(quote_block_of(q)->date_text, "01022027");
}

// The heading's date ("@D") as the screen paints it: the work date (28 Dec 2026) as a date, on
// the order and on the quotation.
TEST_F(SalesHeader, TheHeadingShowsTheWorkDateAsADate) {
  for (const char *screen : {"SO", "QUOTE"}) {
    SCOPED_TRACE(screen);
    PWS *w = open(screen);
    ASSERT_NE(w, nullptr);
    // The data record holds bare digits; the slashes come from the prompt's picture. The rest of
    // the test runs that merge, since a wrong picture would not show in this value.
    EXPECT_EQ(value(w, "@D"), "12282026") << "the date's digits, as the sales invoice gives them";
    // The value through the prompt's picture, as the field display merges them for painting.
    const std::string shown = value(w, "@D");
    const auto p = static_cast<uint16_t>(session_prompt(s_, w, "@D"));
    ASSERT_NE(p, 0);
    int err = 0;
    // An image in memory stands in for the window, so painting needs no display. The merged text
    // is read from the display buffer, not from the pixels.
    gfx_dc *page = gfx_dc_create_image(1000, 60, gfx_image_rgb24, &err);
    ASSERT_NE(page, nullptr);
    std::vector<uint8_t> attributes(inp_attr_bytes, 0);
    std::vector<char> display(inp_work_text, 0), work2(inp_work_text, 0), work3(inp_work_text, 0);
    // The control takes pointers into these strings and into the buffers above, so they are
    // declared outside the lock's block and must not be resized before display_field returns. The
    // value needs a copy that may be written to.
    std::string picture, value_text = shown;
    field_colours colours{};
    {
      scr_drive_hold hold(w);
      ASSERT_TRUE(hold.held());
      // Remembers the current screen so that it can be made current again. If the lock below is
      // not obtained, nothing is painted and the comparison at the end fails on an empty text.
      PWS *home = pws_preamble();
      if (scr_handler_lock(w, 5000) == 1) {
        PutPWS(w);
        picture = fld_text(w->screen_rec, scr_field::mask, static_cast<int16_t>(p));
        // The picture ends at 0xFF. What follows that byte in the definition must not be merged
        // with the date.
        picture = picture.substr(0, picture.find('\xFF'));
        input_control ic{};
        ic.dc = page;
        ic.colours = &colours;
        ic.layout = picture.c_str();
        ic.value = value_text.data();
        ic.position = &pws_prompt_slot(w, p)->mask;
        ic.options = inp_opt_display_only;
        ic.attributes = attributes.data();
        ic.display = display.data();
        ic.work2 = work2.data();
        ic.work3 = work3.data();
        display_field(w, &ic);
        // The earlier screen is put back before the lock is given up, in the reverse of the order
        // in which the two were taken.
        PutPWS(home);
        scr_handler_unlock(w);
      }
    }
    gfx_dc_destroy(page);
    const std::string painted = display.data();
    EXPECT_EQ(painted, "12/28/2026");
    escape(w);
  }
}

}  // namespace

namespace {

// Rate and letter are decided apart: the ship-to's state gives the rate and the customer gives the
// letter. EXEMPTCO shipping to WI therefore carries 0.055 together with the letter N.
TEST_F(SalesHeader, TheShipToDecidesTheOrdersTaxRateAndAnExemptCustomerIsNotTaxed) {
  // In millionths, so 55000 is the 0.055 expected below. WI is the one state stored, and a ship-to
  // in IL has to fall back to the default rate.
  tax_rate wi{55000, 0, 0, 0};
  ASSERT_EQ(tax_define_table(db_), tax_ok);
  ASSERT_EQ(tax_store(db_, "WI", &wi, 1), tax_ok);
  customer("ILLCO");
  customer("EXEMPTCO", {{4, 1, "RESALE"}});
  plain_name("WISHIP", "Wisconsin Depot", "WI");
  plain_name("ILSHIP", "Illinois Depot", "IL");
  struct Case {
    const char *customer, *ship_to;
    double rate;  // -1: the default rate
    char letter;
  };
  const Case cases[] = {
      {"ILLCO", "WISHIP", 0.055, 'Y'},
      {"ILLCO", "ILSHIP", -1, 'Y'},
      {"EXEMPTCO", "WISHIP", 0.055, 'N'},
  };
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  so_block *b = order_block(w);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.customer) + " to " + c.ship_to);
    ASSERT_EQ(enter(w, "name", "NM", c.customer), drive_ok);
    // The ship-to goes through the same handler as the customer; the prompt that enter() makes
    // current tells the two apart.
    ASSERT_EQ(enter(w, "name", "ST", c.ship_to), drive_ok);
    EXPECT_NE(link(w, "ST"), 0);
    EXPECT_DOUBLE_EQ(b->tax_rate_doc, c.rate < 0 ? b->tax_rate_default : c.rate);
    EXPECT_EQ(b->tax_letter[0], c.letter);
  }
}

// A ship-to typed on the order, as a user types it (the customer, then Tab on to "Ship to"), is
// the order's ship-to: a ship-to without a ship via of its own leaves the order's, the
// customer's or the one the order had (the System Defaults' on a new order), never a blank
// "Ship via"; one with its own (a ship-to that is a customer naming one) ships by it.
TEST_F(SalesHeader, ATypedShipToKeepsTheOrdersShipViaUnlessItHasItsOwn) {
  customer("VIACO", {{6, 1, "FEDEX 2DAY"}});
  customer("PLAINCO");
  plain_name("YARD", "Main Yard");
  customer("DEPOT", {{6, 1, "OWN TRUCK"}});
  struct Case {
    const char *what, *customer, *ship_to, *via_before, *via;
  };
  // via_before is what the prompt holds once the customer is accepted: VIACO replaces UPS GROUND
  // with its own, PLAINCO names none and leaves it. The ship-to is then judged against that value.
  const Case cases[] = {
      {"the customer's ship via", "VIACO", "YARD", "FEDEX 2DAY", "FEDEX 2DAY"},
      {"the order's own: the customer names none", "PLAINCO", "YARD", "UPS GROUND", "UPS GROUND"},
      {"the ship-to's own", "VIACO", "DEPOT", "FEDEX 2DAY", "OWN TRUCK"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PWS *w = open();
    ASSERT_NE(w, nullptr);
    put(w, "SV", "UPS GROUND");  // as the System Defaults' ship via would be
    const uint16_t nm = session_prompt(s_, w, "NM"), st = session_prompt(s_, w, "ST");
    ASSERT_EQ(w->cur_prompt, nm);
    ASSERT_EQ(session_keys(s_, w, (std::string(c.customer) + "\t").c_str()), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    ASSERT_NE(link(w, "NM"), 0);
    ASSERT_EQ(value(w, "SV"), c.via_before);
    // Tabs until the prompt is reached instead of counting, so the test does not depend on how
    // many prompts lie between. The limit of 20 ends the loop if the prompt is passed or cannot be
    // reached.
    for (int i = 0; i < 20 && w->cur_prompt != st; ++i) {
      ASSERT_EQ(session_keys(s_, w, "\t"), session_ok);
      ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    }
    ASSERT_EQ(w->cur_prompt, st);
    ASSERT_EQ(session_keys(s_, w, (std::string(c.ship_to) + "\t").c_str()), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    EXPECT_EQ(value(w, "ST"), c.ship_to);
    EXPECT_NE(link(w, "ST"), 0) << "the ship-to typed is the order's";
    EXPECT_EQ(value(w, "SV"), c.via);
    msg_script_answer("Y");
    escape(w);
  }
}

// "Ship to" and "Salesman" typed as a user types them (Tab on to the prompt, the name, Tab) are
// the document's: filed with F10 and brought back, both show the names typed and link them, on
// the order and on the quotation.
TEST_F(SalesHeader, ATypedShipToAndSalesmanAreFiledWithTheDocument) {
  customer("PLAINCO");
  const int64_t yard = plain_name("YARD", "Main Yard");
  const int64_t rep = plain_name("REP", "Pat Rep");
  struct Case {
    const char *screen, *first, *second;  // the two prompts in the order Tab reaches them
  };
  // The two screens reach these prompts in opposite order. Tab only moves forward here, so typing
  // them in the wrong order would run tab_to into its limit.
  const Case cases[] = {{"SO", "SM", "ST"}, {"QUOTE", "ST", "SM"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.screen);
    PWS *w = open(c.screen);
    ASSERT_NE(w, nullptr);
    // An ASSERT in a lambda leaves only the lambda, so after a failed key the test runs on. The
    // link checks further down are what stop or fail it.
    auto type = [&](const char *text) {
      ASSERT_EQ(session_keys(s_, w, text), session_ok);
      ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    };
    auto tab_to = [&](const char *label) {
      const uint16_t p = session_prompt(s_, w, label);
      for (int i = 0; i < 20 && w->cur_prompt != p; ++i) type("\t");
      ASSERT_EQ(w->cur_prompt, p) << label;
    };
    tab_to("NM");
    type("PLAINCO\t");
    ASSERT_NE(link(w, "NM"), 0);
    const char *typed[] = {c.first, c.second};
    for (const char *label : typed) {
      tab_to(label);
      type(std::strcmp(label, "ST") == 0 ? "YARD\t" : "REP\t");
    }
    EXPECT_EQ(link(w, "ST"), yard);
    EXPECT_EQ(link(w, "SM"), rep);

    // Goes in last, after the prompts have been passed by Tab, so no handler on the way runs with
    // it.
    put(w, order(w) ? "SO" : "QN", "T-1");  // the number a new document is given
    msg_log_clear();
    ASSERT_EQ(session_key(s_, w, 320), session_ok);  // F10 files it
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle) << msg_log_text(0);
    // An empty ship-to shows that filing cleared the screen. What "next" brings back below is then
    // read from the file and is not left over from typing.
    EXPECT_EQ(value(w, "ST"), "") << "filed, a new document follows: " << msg_log_text(0);
    {
      scr_drive_hold hold(w, "N");
      ASSERT_TRUE(hold.held());
      int32_t rc = 0;
      ASSERT_EQ(scr_drive_call(hold.get(), library(w), "next", nullptr, &rc), drive_ok);
    }
    const int64_t dma = order(w) ? order_block(w)->doc_dma : quote_block_of(w)->doc_dma;
    ASSERT_NE(dma, 0) << "brought back";
    EXPECT_EQ(value(w, "ST"), "YARD");
    EXPECT_EQ(value(w, "SM"), "REP");
    EXPECT_EQ(link(w, "ST"), yard);
    EXPECT_EQ(link(w, "SM"), rep);
    // Reads the filed record itself, because the prompts could show the right names while the
    // record's links were wrong.
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(fld_dint(r, ord_link_ship_to, 1), yard);
    EXPECT_EQ(fld_dint(r, ord_link_salesman, 1), rep);
    sb_free_module(r);
    msg_script_answer("Y");
    escape(w);
    // The next case files another document of its own.
    memory_module *gone = rcredf(db_, low_word(dma), high_word(dma), ord_file(db_));
    ASSERT_NE(gone, nullptr);
    ASSERT_EQ(rcdel(db_, gone), 1);
  }
}

// An account that exists but is not a receivable draws a message and is still accepted, while an
// unknown number is refused and keeps the cursor. What is accepted also becomes the default for
// later documents, for TA and AC separately.
TEST_F(SalesHeader, AccountPromptsCheckTheReceivableAndKeepTheDefaults) {
  // Filed without the 0x200 that the receivable account carries; that is the difference the TA
  // prompt warns about. AC takes the same account without a word.
  const int64_t sales = file_test_account(db_, {"4900", "Plant sales"});
  const int64_t trade = file_test_account(db_, {"1150", "Trade receivables", 0x200});
  struct Case {
    const char *what, *label, *typed;
    int64_t stored;
    bool warned, stays;
  };
  const Case cases[] = {
      {"a receivable account", "TA", "1150", trade, false, false},
      {"a sales account as the receivable: said, kept", "TA", "4900", sales, true, false},
      {"no receivable account", "TA", "7777", 0, false, true},
      {"a line account", "AC", "4900", sales, false, false},
  };
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  so_block *b = order_block(w);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    msg_log_clear();
    ASSERT_EQ(enter(w, "account", c.label, c.typed), drive_ok);
    EXPECT_EQ(shown("That account is not an A/R account."), c.warned);
    EXPECT_EQ((w->pws_flags1 & pws1_stay) != 0, c.stays);
    EXPECT_EQ(link(w, c.label), c.stored);
    // A refused account has no new default to compare, so the case ends here.
    if (!c.stored) continue;
    const RelGL &kept = std::strcmp(c.label, "TA") == 0 ? b->acct_default_ar : b->acct_default_line;
    EXPECT_EQ(kept.gl_account, c.stored) << "the account of the documents that follow";
  }
}

}  // namespace

namespace {

// The way the prompt is left decides whether a name that is no customer is refused. In each case
// the order still counts as having no customer and stays taxable, so being let past the prompt is
// not the same as being accepted.
TEST_F(SalesHeader, ANameThatIsNoCustomerIsRefusedUnlessTheCursorMovesBackOrNoneIsTyped) {
  file_test_name(db_, {"VENDCO", "Vendor Only Supply", tn_vendor});
  struct Case {
    const char *what, *typed;
    uint16_t event;
    bool told, stays;
  };
  // The same vendor name is refused with event 1 and let through with 3 and 14, so a user can
  // leave the prompt without first correcting it. An empty text passes even with event 1.
  const Case cases[] = {
      {"entered", "VENDCO", 1, true, true},
      {"moving back a line", "VENDCO", 3, false, false},
      {"keys handed on", "VENDCO", 14, false, false},
      {"nothing typed: not said, the cursor moves on", "", 1, false, false},
  };
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    msg_log_clear();
    // enter() has already set the exit code to 1 when this runs, so the case's event replaces it
    // just before the handler is called.
    ASSERT_EQ(enter(w, "name", "NM", c.typed, 0, [&] { w->pmt_ctl.exit_code = c.event; }),
              drive_ok);
    EXPECT_EQ(shown("Name must be a customer"), c.told);
    EXPECT_EQ((w->pws_flags1 & pws1_stay) != 0, c.stays);
    EXPECT_EQ(order_block(w)->no_customer, 1);
    EXPECT_EQ(order_block(w)->tax_letter[0], 'Y');
  }
}

}  // namespace
