// The box build at the counter and with cards, against the test card processor: the counter's
// invoice holds 200 lines, an approved sale is filed by the box build's own file handler, a card
// void keeps the invoice voided on file, a negative total takes a refund only, and on a seed
// invoice the box build marks the seed invoice's block and runs its handlers by name. Every test
// reads the processor's ledger: one charge per approval.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "box_session.h"
#include "common/biz/cardpay.h"
#include "common/printers.h"
#include "common/seedinv.h"
#include "platform/biz/cardpay/test_processor.h"
#include "testsupport/seedinv_standin.h"

namespace {

using billing_test::text_at;
using box_test::box_pos_screen;
using box_test::BoxSession;

constexpr char card[] = "4111111111111111";
// Twelve X's and the last four digits of card. Tests compare this text with the stored field, the
// paid note and the screen, and the ledger check expects "1111", so a change of card must be
// carried into both.
constexpr char masked_card[] = "XXXXXXXXXXXX1111";
constexpr char seed_screen[] = "BOXSEED";
constexpr int seed_screen_number = 9791;
constexpr uint32_t right_card_setup = 0x8000, right_price_override = 0x10000;
using names = std::vector<std::string>;

// gtest builds a new fixture object for each test, so processor_ starts with an empty ledger each
// time. The company is made once for the suite and its filed invoices stay, which is why the tests
// use invoice numbers of their own.
class BoxCards : public BoxSession {
 protected:
  static void SetUpTestSuite() {
    seedinv_standin::install();
    make_suite_company("boxinv_cards_", {box_pos_screen(), seedinv_standin::screen_source(
                                                               seed_screen, seed_screen_number)});
  }
  static void TearDownTestSuite() {
    remove_suite_company();
    seedinv_standin::remove();
  }

  void SetUp() override {
    BoxSession::SetUp();
    billing_test::grant_invoice_rights(
        billing_test::clerk, box_test::all_rights | right_card_setup | right_price_override);
    // TearDown searches the message log for this password's text, so the two literals must change
    // together.
    ASSERT_EQ(up_store_set(nullptr, "CC USER ID", "box-user"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "CC PASSWORD", "box-pw-5"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "CC MERCHANT ID", "M-0055"), up_ok);
    pos_card_reset();
    card_set_processor(processor_.address().c_str(), 5000);
  }
  void TearDown() override {
    // Whatever the message log still holds at the end of a test must not show the processor
    // password.
    for (int32_t i = 0; i < msg_log_count(); ++i)
      EXPECT_EQ(std::string(msg_log_text(i)).find("box-pw-5"), std::string::npos);
    // The address belongs to processor_, which is destroyed with the fixture, so the setting must
    // not outlive it.
    card_set_processor("", 0);
    pos_card_reset();
    // leave() sets this to 1 in the global block, which is not part of the fixture.
    globals_block()->shared_result = 0;
    // Only the seed invoice test switches this on. Clearing it here also covers a test that a
    // failed assertion ended early.
    EXPECT_EQ(up_store_set(nullptr, "SEED INSTALL", nullptr), up_ok);
    BoxSession::TearDown();
  }

  // The screen the box build runs by that name, in a session of its own.
  void open(const char *screen) {
    // Replaces the running session with a fresh one, so the tests call this before they use w_ or
    // b_. The messages of the opening are taken at the end, and later log searches find only what
    // the test itself caused.
    s_.stop();
    ASSERT_TRUE(s_.start(company_, false));
    ASSERT_NO_FATAL_FAILURE(open_screen(screen));
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    take_messages();
  }

  // A new invoice of three tulips at 10.00 (or a credit of them) with the card as typed.
  void enter(const char *number, bool credit = false) {
    // Amounts are typed without a decimal point: 3000 is 30.00, while the unit price has four
    // decimals, so 100000 is 10.00 and three of them make 3000. A credit turns the price and the
    // amounts negative and leaves the quantities at 3.
    const char *amount = credit ? "-3000" : "3000";
    const text_at texts[] = {
        {"SI", 1, number},     {"NM", 1, "BOXCO"},
        {"DT", 1, "12032026"}, {"IN", 1, "BOX1"},
        {"DS", 1, "Tulips"},   {"QO", 1, "3"},
        {"QS", 1, "3"},        {"UP", 1, credit ? "-100000" : "100000"},
        {"AM", 1, amount},     {"TX", 1, "N"},
        {"TT", 1, amount},     {"GT", 1, amount},
        {"CCT", 1, "VISA"},    {"CCN", 1, card},
        {"CN", 1, "Bo Box"},   {"EX", 1, "1229"},
        {"CV", 1, "321"},      {"ZC", 1, "68102"},
    };
    put_texts(texts);
    // The table above does not fill these prompts, so they are emptied to keep a payment of an
    // earlier entry out of this one.
    for (const char *l : {"TE", "BY", "AN", "BN"}) s_.put(w_, l, "", 0);
    // Putting a text runs no prompt handler and so looks nothing up. The customer and item links
    // are therefore set by hand.
    s_.put_link(w_, "NM", customer_);
    s_.put_link(w_, "IN", item_);
    put_accounts();
    b_->entered = 1;
  }

  // Copies the ledger entries in their order, those of one transaction type or, with a null type,
  // all of them. The result is a snapshot: requests made later do not appear in it.
  std::vector<card_test_processor::entry> charges(const char *type = nullptr) {
    std::vector<card_test_processor::entry> out;
    for (const auto &e : processor_.ledger())
      if (!type || e.transaction == type) out.push_back(e);
    return out;
  }
  // Every approval of the ledger went under a reference of its own: one charge each.
  void expect_one_charge_per_approval() {
    // Sales, refunds and voids are compared together, so a void must carry another reference than
    // the sale it takes back. Entries that were not accepted are passed over.
    std::vector<std::string> seen;
    for (const auto &e : charges()) {
      if (e.status != "ACCEPT") continue;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), e.reference), 0) << e.reference;
      seen.push_back(e.reference);
      EXPECT_EQ(e.card, "1111");
    }
  }
  // The flags of the message with that text (-1 when none was shown).
  int64_t flags_of(const char *text) {
    // The flags are widened to 64 bits so that -1 for "not shown" cannot equal a real flag value.
    // Ask before take_messages, which empties the log.
    const int32_t i = msg_log_find(text);
    return i < 0 ? -1 : static_cast<int64_t>(msg_log_flags(i));
  }

  // The user leaves prompt `label` of line `line` having typed `typed`.
  void leave(const char *label, uint16_t line, const char *typed) {
    // Sets up what the quantity handler reads, the prompt's text first and then the cursor and
    // exit state, and calls it directly. No key is sent, so nothing else of the screen's key
    // handling runs.
    s_.put(w_, label, typed, line);
    w_->cur_prompt = s_.prompt(w_, label);
    w_->cur_line = line;
    w_->entry_value[0] = 0;
    w_->pmt_ctl.exit_code = 1;
    w_->pmt_ctl.end_key = 13;
    globals_block()->shared_result = 1;
    ASSERT_EQ(call("quantity", typed), drive_ok);
  }

  card_test_processor processor_;
};

TEST_F(BoxCards, TheCountersTwoHundredthLineIsTakenAndTheTwoHundredAndFirstRefused) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  ASSERT_TRUE(b_->pos_mode);
  s_.put(w_, "UP", "100000", 200);
  ASSERT_NO_FATAL_FAILURE(leave("QS", 200, "3"));
  EXPECT_NE(s_.value(w_, "AM", 200), "") << "extended";
  EXPECT_LT(msg_log_find("lines"), 0) << testing::PrintToString(take_messages());

  s_.put(w_, "UP", "100000", 201);
  // Filled in so that the check below can tell that the refusal empties the whole line, not just
  // the quantity just left.
  s_.put(w_, "TX", "Y", 201);
  ASSERT_NO_FATAL_FAILURE(leave("QS", 201, "1"));
  EXPECT_EQ(flags_of("Invoice can't have more than 200 lines"), 0x800);
  EXPECT_LT(msg_log_find("500"), 0);
  // A message streamed into an expectation is evaluated only when that expectation fails, so the
  // log has to be emptied here for the passing case.
  take_messages();
  EXPECT_EQ(s_.value(w_, "QS", 201), "");
  EXPECT_EQ(s_.value(w_, "TX", 201), "");
  EXPECT_EQ(s_.value(w_, "AM", 201), "");
  EXPECT_EQ(w_->cur_line.load(), 200);
}

TEST_F(BoxCards, TheCountersShortStockWarningIsInTheBuildsStyle) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  global_block *gb = globals_block();
  constexpr uint32_t test_stock = 0x10000000;
  gb->system_flags |= test_stock;
  s_.put(w_, "IN", "BOX1");
  s_.put_link(w_, "IN", item_);
  s_.put(w_, "QO", "50");  // ten in stock
  s_.put(w_, "QS", "50");
  // Not wrapped in ASSERT_NO_FATAL_FAILURE: a failed assertion inside leave() returns from leave()
  // alone, so the next line still clears the flag in the global block.
  leave("PC", 1, "A");
  gb->system_flags &= ~test_stock;
  EXPECT_EQ(flags_of("Insufficient quantity on hand"), 0x1000004)
      << testing::PrintToString(take_messages());
  take_messages();
  EXPECT_EQ(s_.value(w_, "QS"), "50") << "the counter only warns";
}

// The filed invoice has a tender of 3000. Leaving "TE" with 5000 typed loads the record for
// change, and the typed tender must win over the stored one: 5000 - 3000 gives 2000 in "CD".
TEST_F(BoxCards, TheCountersTotalsTakeAShownInvoiceForChangeKeepingTheTender) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  enter("BT-1");
  s_.put(w_, "TE", "3000");
  s_.put(w_, "BY", "0");
  run("file", box_test::key_file);
  take_messages();
  const int64_t dma = find_by_number("BT-1");
  ASSERT_NE(dma, 0);
  ASSERT_NO_FATAL_FAILURE(show(dma));
  // 50.00 handed over for the 30.00 of the stored invoice.
  s_.put(w_, "TE", "5000");
  w_->cur_prompt = s_.prompt(w_, "TE");
  w_->cur_line = 1;
  w_->pmt_ctl.exit_code = 1;
  run("by");
  take_messages();
  EXPECT_EQ(b_->edit_mode, 1);
  EXPECT_EQ(s_.value(w_, "@"), "Change:");
  EXPECT_EQ(s_.value(w_, "TE"), "5000") << "the typed tender survives the reload";
  EXPECT_EQ(s_.value(w_, "CD"), "2000");
  EXPECT_EQ(s_.value(w_, "GT"), "3000");
  // enter() fills in the card prompts here too, but filing with the file key sends nothing to the
  // processor.
  EXPECT_TRUE(charges().empty());
}

TEST_F(BoxCards, AnApprovedSaleIsFiledByTheBoxFileHandler) {
  for (const char *screen : {"POS", "BOXINV"}) {
    SCOPED_TRACE(screen);
    ASSERT_NO_FATAL_FAILURE(open(screen));
    const std::string number = std::string("BC-") + screen;
    // Both screens use the same processor, so the second round starts with one entry and must end
    // with two.
    const size_t before = charges().size();
    enter(number.c_str());
    run("credit_sale");
    take_messages();
    const auto ledger = charges();
    ASSERT_EQ(ledger.size(), before + 1) << "one request";
    EXPECT_EQ(ledger.back().transaction, "PURCHASE");
    EXPECT_EQ(ledger.back().status, "ACCEPT");
    EXPECT_EQ(ledger.back().amount, "30.00");

    // Only the box build's handlers are loaded: the filing ran by name on "_boxinv", which
    // leaves the cursor on the number of a new invoice on page 1.
    const int64_t dma = find_by_number(number.c_str());
    ASSERT_NE(dma, 0) << "filed";
    EXPECT_EQ(field_of(dma, 24), "3000");
    EXPECT_EQ(field_of(dma, 22), "2");
    EXPECT_EQ(field_of(dma, 27), "ACCEPT");
    EXPECT_EQ(field_of(dma, 58), ledger.back().reference);
    EXPECT_EQ(field_of(dma, 59), masked_card);
    EXPECT_EQ(field_of(dma, 18), "CC");
    EXPECT_EQ(field_of(dma, 7, 2), std::string("Paid $30.00 VISA ") + masked_card);
    EXPECT_EQ(w_->cur_prompt.load(), s_.prompt(w_, "SI"));
    EXPECT_EQ(s_.value(w_, "@"), "Add:");
    EXPECT_EQ(b_->card_file_mode, 0);
    EXPECT_TRUE(sound());
  }
  expect_one_charge_per_approval();
}

TEST_F(BoxCards, ACardVoidKeepsTheInvoiceVoidedOnFile) {
  ASSERT_NO_FATAL_FAILURE(open("BOXINV"));
  enter("BV-1");
  run("credit_sale");
  take_messages();
  const int64_t dma = find_by_number("BV-1");
  ASSERT_NE(dma, 0);
  // After the sale was filed the screen holds a new invoice, so the filed one is shown again for
  // the void to work on.
  ASSERT_NO_FATAL_FAILURE(show(dma));
  run("credit_void");
  take_messages();
  const auto voids = charges("VOID");
  ASSERT_EQ(voids.size(), 1u);
  EXPECT_EQ(voids[0].status, "ACCEPT");
  EXPECT_EQ(voids[0].amount, "30.00");
  EXPECT_EQ(charges("PURCHASE").size(), 1u);

  // The same record address means the invoice was rewritten in place. Its reference field now has
  // the void's reference instead of the sale's.
  ASSERT_EQ(find_by_number("BV-1"), dma) << "not deleted";
  EXPECT_TRUE(flags(dma) & inv_flag_void);
  // Filed under the void's save request, the paid mark is gone with the money.
  EXPECT_FALSE(flags(dma) & inv_flag_paid);
  EXPECT_EQ(field_of(dma, 58), voids[0].reference);
  EXPECT_EQ(b_->savefile_321, 0) << "no save request left for the next file key";
  EXPECT_EQ(b_->card_file_mode, 0);
  EXPECT_TRUE(sound());
  expect_one_charge_per_approval();
}

TEST_F(BoxCards, ANegativeTotalTakesOnlyARefund) {
  ASSERT_NO_FATAL_FAILURE(open("BOXINV"));
  enter("BR-1", true);
  struct Case {
    const char *handler, *message;
    int64_t flags;
  };
  const Case refused[] = {
      {"credit_sale", "Invoice total must be greater than zero for sale.", 4},
      {"credit_authorize", "Nothing to pre-authorize on credit card", 0x2000000},
      {"debit_sale", "Nothing to charge on debit card", 0x2000000},
  };
  // A refusal must leave no trace, neither a ledger entry nor a filed invoice. The entered credit
  // stays on the screen, and the refund below uses it without entering it again.
  for (const Case &c : refused) {
    SCOPED_TRACE(c.handler);
    run(c.handler);
    EXPECT_EQ(flags_of(c.message), c.flags) << testing::PrintToString(take_messages());
    take_messages();
    EXPECT_TRUE(charges().empty());
    EXPECT_EQ(find_by_number("BR-1"), 0);
  }
  run("credit_return");
  take_messages();
  const auto ledger = charges();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].transaction, "RETURN");
  EXPECT_EQ(ledger[0].status, "ACCEPT");
  // The amount is sent without a sign although the total is -3000; the transaction type says which
  // way the money goes.
  EXPECT_EQ(ledger[0].amount, "30.00");
  const int64_t dma = find_by_number("BR-1");
  ASSERT_NE(dma, 0);
  EXPECT_EQ(field_of(dma, 27), "ACCEPT");
  EXPECT_EQ(field_of(dma, 7, 2), std::string("Refund $30.00 VISA ") + masked_card);

  // And a sale's total takes no refund, said in the build's style.
  enter("BR-2");
  run("credit_return");
  EXPECT_EQ(flags_of("Invoice total must be less than zero for refund."), 4);
  take_messages();
  EXPECT_EQ(charges().size(), 1u);
}

TEST_F(BoxCards, OnASeedInvoiceTheBoxBuildMarksItsBlockAndRunsItsHandlersByName) {
  ASSERT_EQ(up_store_set(nullptr, "SEED INSTALL", "Y"), up_ok);
  s_.stop();
  ASSERT_TRUE(s_.start(company_, false));
  // Opened without open(), so w_ and b_ are not set for this screen. Everything below goes through
  // seed, and the local call hides the fixture's.
  PWS *seed = s_.open(seed_screen);
  ASSERT_NE(seed, nullptr);
  for (const text_at &t : std::vector<text_at>{{"GT", 1, "2500"},
                                               {"SI", 1, "3101"},
                                               {"TR", 1, "NET30"},
                                               {"TE", 1, "NET30"},
                                               {"DE", 1, "Seed corn"},
                                               {"AM", 1, "2500"},
                                               {"CCT", 1, "VISA"},
                                               {"CCN", 1, card},
                                               {"EX", 1, "1229"}})
    s_.put(seed, t.label, t.text, t.line);
  seedinv_standin::clear_runs();
  auto call = [&](const char *handler) { ASSERT_EQ(s_.call(seed, handler), drive_ok); };
  // The seed block's file mode and save request; -1 means there is no block, which keeps that
  // apart from marks that were cleared to 0.
  auto marks = [&] {
    const seedinv_block *b = seedinv_of(seed);
    return std::pair<int, int>(b ? b->card_file_mode : -1, b ? b->save_request : -1);
  };

  ASSERT_NO_FATAL_FAILURE(call("credit_sale"));
  take_messages();
  ASSERT_EQ(charges().size(), 1u);
  EXPECT_EQ(charges()[0].transaction, "PURCHASE");
  EXPECT_EQ(charges()[0].amount, "25.00");
  // The list is compared in order: the terms and quantity handlers have to run before the invoice
  // is filed.
  EXPECT_EQ(seedinv_standin::handlers_run(), (names{"did_it_change", "terms", "quantity", "file"}));
  for (const auto &r : seedinv_standin::runs()) {
    EXPECT_EQ(r.card_file_mode, -1) << r.handler << ": no sales-invoice block in the seed's";
    if (r.handler == "file") {
      EXPECT_EQ(r.seed_file_mode, 1) << "the refile is marked in the seed block";
      EXPECT_EQ(r.seed_save_request, 0);
    }
  }
  // The terms go where the seed invoice's own handlers show them.
  EXPECT_EQ(s_.value(seed, "TE"), "CC");
  EXPECT_EQ(s_.value(seed, "TR"), "NET30");
  EXPECT_EQ(s_.value(seed, "DE", 2), std::string("Paid $25.00 VISA ") + masked_card);
  EXPECT_EQ(marks(), std::make_pair(0, 0));

  seedinv_standin::clear_runs();
  ASSERT_NO_FATAL_FAILURE(call("credit_void"));
  take_messages();
  ASSERT_EQ(charges("VOID").size(), 1u);
  EXPECT_EQ(charges("VOID")[0].status, "ACCEPT");
  // Unlike the box invoice, which stays on file voided, the seed invoice is filed and then
  // deleted. Both steps must see file mode 2, and the filing save request 2, the value a box
  // invoice's card void uses too.
  EXPECT_EQ(seedinv_standin::handlers_run(), (names{"did_it_change", "file", "delet"}));
  for (const auto &r : seedinv_standin::runs()) {
    if (r.handler == "did_it_change") continue;
    EXPECT_EQ(r.seed_file_mode, 2) << r.handler;
    if (r.handler == "file") {
      EXPECT_EQ(r.seed_save_request, 2);
    }
  }
  EXPECT_EQ(marks(), std::make_pair(0, 0)) << "both cleared after the void";
  EXPECT_EQ(s_.value(seed, "CCN"), masked_card);
  EXPECT_EQ(s_.value(seed, "EX"), "");
  expect_one_charge_per_approval();
}

}  // namespace
