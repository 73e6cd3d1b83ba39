// Filing an invoice on the invoice screen of a running session: the record, its balanced journal
// entry and the next number; a stored invoice filed unchanged; a used number renumbered; the
// accounting period, the rights and the credit limit; the copy request; the question before a
// refile; and a filing that fails part way, mended by filing again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "filing.h"
#include "get/inv_adjust.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "post_invoice.h"
#include "programs/common/doc_filing.h"
#include "programs/common/order_record.h"
#include "pws.h"
#include "pws_flags.h"
#include "record/index_key.h"
#include "record/integrity.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/screenmods.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/invoice_company.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/item_company.h"
#include "testsupport/thread_pws.h"

namespace {

using billing_test::clerk;

constexpr uint16_t key_file = 319, key_print = 320, key_copy = 368;
constexpr uint32_t right_add = 0x2, right_edit = 0x4, right_change = 0x40;
constexpr int64_t fixture_total = 2673;  // "TT" of the fixture invoice

using billing_test::text_at;

class FileInvoice : public billing_test::invoice_screen_test {
 protected:
  FileInvoice() : invoice_screen_test(billing_test::sales_build) {}
  static void SetUpTestSuite() { make_suite_company("billing_file_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    invoice_screen_test::SetUp();
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    ASSERT_NO_FATAL_FAILURE(file_company(
        "File", '7',
        {"FILECO", "File Company", tn_customer, 0, "Omaha", "NE", "68102", "", "", "3 Elm Road"},
        {"FILE1", "Roses"}));
    billing_test::grant_invoice_rights(clerk, right_add | right_edit | right_change);
    open_screen();
  }

  void TearDown() override {
    si_set_post_fault(si_post_fault::none);
    global_block *gb = globals_block();
    gb->system_flags &= ~(gb_sys_refuse_outside_period | 0x800u);
    gb->option_word &= ~gb_opt_ask_outside_period;
    up_store_set("", "PERIOD START", "");
    up_store_set("", "PERIOD END", "");
    invoice_screen_test::TearDown();
  }

  void open_screen() {
    ASSERT_NO_FATAL_FAILURE(invoice_screen_test::open_screen());
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    take_messages();
  }

  void put_link(const char *label, int64_t v, uint16_t line = 1) {
    s_.put_link(w_, label, v, line);
  }

  // One line of two roses with its cost, taxed, charged to the customer: as typed, so that
  // the screen holds a new invoice with something entered.
  void enter_invoice(const char *number, const char *date = "12032026") {
    const text_at texts[] = {
        {"SI", 1, number},   {"NM", 1, "FILECO"}, {"DT", 1, date}, {"PO", 1, "PO-7"},
        {"IN", 1, "FILE1"},  {"DS", 1, "Roses"},  {"QO", 1, "2"},  {"QS", 1, "2"},
        {"UP", 1, "123456"}, {"AM", 1, "2469"},   {"TX", 1, "Y"},  {"UC", 1, "55000"},
        {"TA", 1, "204"},    {"TT", 1, "2673"},
    };
    put_texts(texts);
    put_link("NM", customer_);
    put_link("IN", item_);
    put_accounts();
    b_->cur_tax_rate = 0.0825;
    b_->entered = 1;
  }

  // Files the screen as the key end_key would (savefile for the copy key); questions get answer.
  void file(uint16_t end_key = key_file, const char *answer = "N") {
    run(end_key == key_copy ? "savefile" : "file", end_key, answer);
  }
};

TEST_F(FileInvoice, FilingWritesTheRecordABalancedEntryAndTheNextNumber) {
  // Five roses in stock at 4.00: the two shipped post 8.00 of cost, not the 5.50 typed.
  ASSERT_TRUE(add_test_stock(db_, item_, 50000, 0, 0, 0, "40000"));
  const auto on_hand = [&] {
    si_module_ptr r(read(item_));
    int64_t q = 0;
    if (r)
      for (const inv_layer &l : inv_read_layers(r.get())) q += l.quantity;
    return q;
  };
  const int64_t before = on_hand();
  store_next("F-100");
  enter_invoice("F-100");
  file();
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(on_hand(), before - 20000) << "the two roses left stock";

  const int64_t dma = invoice("F-100");
  ASSERT_NE(dma, 0);
  const int64_t entry = entry_of(dma);
  ASSERT_NE(entry, 0);
  trn_entry head{};
  ASSERT_EQ(trn_read(db_, entry, &head, nullptr, 0), 0);
  std::vector<trn_line> lines(static_cast<size_t>(head.line_count));
  ASSERT_EQ(trn_read(db_, entry, &head, lines.data(), head.line_count), 0);
  EXPECT_EQ(head.document, dma);
  EXPECT_EQ(head.name, customer_);
  int64_t sum = 0, cost = 0;
  for (const trn_line &l : lines) {
    sum += l.amount;
    if (l.account == accounts_.at("5997")) cost += l.amount;
  }
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(cost, 800) << "the cost of the roses that left";
  EXPECT_EQ(receivable(), fixture_total);
  EXPECT_EQ(next_number(), "F-101");

  // The screen starts the next invoice, on the date just used.
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
  EXPECT_EQ(s_.value(w_, "SI"), "F-101");
  EXPECT_EQ(s_.value(w_, "DT"), "12032026");
  EXPECT_EQ(s_.value(w_, "DS"), "");
  EXPECT_EQ(b_->doc_dma, 0);
  EXPECT_EQ(std::string(w_->last_doc_key), "F-100");

  // Read back, it is what was entered.
  show(dma, false);
  const text_at cases[] = {{"SI", 1, "F-100"}, {"NM", 1, "FILECO"}, {"DT", 1, "12032026"},
                           {"PO", 1, "PO-7"},  {"IN", 1, "FILE1"},  {"DS", 1, "Roses"},
                           {"QS", 1, "2"},     {"AM", 1, "2469"},   {"TA", 1, "204"},
                           {"TT", 1, "2673"},  {"AC", 1, "4997"},   {"TN", 1, "1197"}};
  for (const text_at &c : cases)
    EXPECT_EQ(s_.value(w_, c.label, c.line), c.text) << c.label << " line " << c.line;
  EXPECT_EQ(s_.link(w_, "NM"), customer_);
  EXPECT_TRUE(sound());
}

TEST_F(FileInvoice, AStoredInvoiceShownUnchangedGoesOnOnlyWithThePrintKey) {
  enter_invoice("U-1");
  file();
  const int64_t dma = invoice("U-1");
  ASSERT_NE(dma, 0);
  const int64_t entry = entry_of(dma);
  struct Case {
    uint16_t key;
    bool goes_on;
  };
  for (const Case c : {Case{key_file, false}, Case{313, false}, Case{key_print, true}}) {
    SCOPED_TRACE(c.key);
    show(dma, false);
    file(c.key);
    if (c.goes_on) {
      EXPECT_EQ(s_.value(w_, "@"), "Add:");
      EXPECT_EQ(b_->doc_dma, 0);
      EXPECT_EQ(s_.value(w_, "DS"), "");
    } else {
      EXPECT_EQ(s_.value(w_, "@"), "Select:");
      EXPECT_EQ(b_->doc_dma, dma);
      EXPECT_EQ(s_.value(w_, "DS"), "Roses");
    }
    // Nothing was filed again.
    EXPECT_EQ(entry_of(dma), entry);
    EXPECT_EQ(receivable(), fixture_total);
    EXPECT_TRUE(messages().empty());
  }
}

TEST_F(FileInvoice, AUsedNumberIsRenumberedAndTheStoredNextNumberMovesOnlyWithin100) {
  for (const char *number : {"N-5", "N-150"}) {
    enter_invoice(number);
    file();
    ASSERT_NE(invoice(number), 0);
  }
  struct Case {
    const char *stored;  // the stored next number before
    const char *typed;   // a number already used
    const char *filed;
    const char *next;  // the stored next number after
  };
  const Case cases[] = {
      {"N-6", "N-5", "N-6", "N-7"},      // assigned the stored one: the next follows it
      {"N-1", "N-150", "N-151", "N-1"},  // assigned a number 100 or more past it: it stays
      {"N-90", "N-5", "N-7", "N-90"},    // assigned a number below it: it stays
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.filed);
    store_next(c.stored);
    enter_invoice(c.typed);
    file();
    EXPECT_TRUE(said((std::string("Document number ") + c.typed + " has been used.\rAssigning " +
                      c.filed + " instead.")
                         .c_str()));
    EXPECT_NE(invoice(c.filed), 0);
    EXPECT_EQ(next_number(), c.next);
  }
  // Unattended, the number is assigned without a word.
  enter_invoice("N-5");
  w_->pws_flags7 |= pws7_unattended;
  file();
  w_->pws_flags7 &= ~pws7_unattended;
  EXPECT_NE(invoice("N-8"), 0);
  EXPECT_TRUE(messages().empty());
}

TEST(DocFreeNumber, StepsToAFreeNumberAndGivesUpAfterItsBound) {
  struct Case {
    const char *typed;
    int used_below;  // numbers 1 .. used_below - 1 are used
    int32_t steps;
    doc_number_step step;
    const char *result;
  };
  const Case cases[] = {
      {"A-7", 5, 10, doc_number_step::free, "A-7"},
      {"A-1", 5, 10, doc_number_step::assigned, "A-5"},
      {"A-1", 50, 10, doc_number_step::none, "A-1"},  // bounded: the typed number stays
  };
  for (const Case &c : cases) {
    char number[20];
    std::strcpy(number, c.typed);
    const auto used = [&](const char *n) { return std::atoi(n + 2) < c.used_below; };
    EXPECT_EQ(doc_free_number(number, 19, used, c.steps), c.step) << c.typed;
    EXPECT_STREQ(number, c.result);
  }
}

TEST_F(FileInvoice, AnInvoiceOutsideThePeriodIsRefusedOnlyUnderTheClosedCheckElseAsked) {
  ASSERT_EQ(up_store_set("", "PERIOD START", "01012026"), up_ok);
  ASSERT_EQ(up_store_set("", "PERIOD END", "01312026"), up_ok);
  struct Case {
    bool closed_check, switched_off, period_right, automatic;
    bool refused;  // refused outright; else asked
  };
  const Case cases[] = {
      {true, false, false, false, true},   {true, false, false, true, true},
      {true, true, false, false, false},   {true, false, true, false, false},
      {false, false, false, false, false}, {false, false, false, true, false},
  };
  global_block *gb = globals_block();
  int n = 0;
  for (const Case &c : cases) {
    const std::string number = "P-" + std::to_string(++n);
    SCOPED_TRACE(number);
    gb->system_flags = c.closed_check ? gb->system_flags | gb_sys_refuse_outside_period
                                      : gb->system_flags & ~gb_sys_refuse_outside_period;
    gb->option_word = c.switched_off ? gb->option_word | gb_opt_ask_outside_period
                                     : gb->option_word & ~gb_opt_ask_outside_period;
    b_->any_period_right = c.period_right ? 1 : 0;
    enter_invoice(number.c_str(), "02152026");
    // Automatic keys take the same test.
    w_->auto_mode = c.automatic ? 1 : 0;
    file(key_file, "N");
    EXPECT_EQ(invoice(number.c_str()), 0);
    EXPECT_EQ(s_.value(w_, "SI"), number);
    const std::vector<std::string> m = messages();
    ASSERT_EQ(m.size(), 1u) << testing::PrintToString(m);
    EXPECT_EQ(m[0], c.refused ? "Document date is outside current period"
                              : "Document date is outside current period - file anyway");
    if (!c.refused) {
      file(key_file, "Y");
      EXPECT_NE(invoice(number.c_str()), 0);
      messages();
    }
    w_->auto_mode = 0;
  }
  // Inside the period nothing is said.
  enter_invoice("P-IN", "01152026");
  file();
  EXPECT_NE(invoice("P-IN"), 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(FileInvoice, WithoutTheRightToAddAnInvoiceIsRefusedAlsoUnderAutomaticKeys) {
  billing_test::grant_invoice_rights(clerk, right_edit | right_change);
  for (uint8_t automatic : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(automatic));
    enter_invoice("R-1");
    w_->auto_mode = automatic;
    file();
    w_->auto_mode = 0;
    EXPECT_TRUE(said("You have insufficient privileges to add this record."));
    EXPECT_EQ(invoice("R-1"), 0);
    // What was typed stays for a user who may file it.
    EXPECT_EQ(s_.value(w_, "DS"), "Roses");
  }
}

TEST_F(FileInvoice, ABalanceEqualToTheCreditLimitCountsAsOverIt) {
  struct Case {
    int64_t limit;
    uint32_t over_right;  // right 4/5 bit 0x8000
    const char *answer;
    const char *said;  // "" nothing
    bool filed;
  };
  const int64_t balance = 1000;
  const Case cases[] = {
      {balance + fixture_total + 1, 0, "N", "", true},
      {balance + fixture_total, 0, "N", "Customer exceeds credit limit. Redo as {CASH} sale",
       false},
      {balance + fixture_total, 0x8000, "N", "Customer exceeds credit limit - file anyway", false},
      {balance + fixture_total, 0x8000, "Y", "Customer exceeds credit limit - file anyway", true},
  };
  int n = 0;
  for (const Case &c : cases) {
    const std::string number = "C-" + std::to_string(++n);
    SCOPED_TRACE(number);
    ASSERT_EQ(up_store_set_right(clerk, 4, 5, c.over_right), up_ok);
    enter_invoice(number.c_str());
    b_->credit_limit = c.limit;
    b_->cust_balance = balance;
    file(key_file, c.answer);
    EXPECT_EQ(invoice(number.c_str()) != 0, c.filed);
    const std::vector<std::string> m = messages();
    if (*c.said) {
      ASSERT_EQ(m.size(), 1u);
      EXPECT_EQ(m[0], c.said);
    } else {
      EXPECT_TRUE(m.empty());
    }
  }
}

TEST_F(FileInvoice, EachCheckSaysItsMessageAndPutsTheCursorOnItsPrompt) {
  const int64_t other = file_test_name(db_, {"OTHERCO", "Other Company", tn_customer});
  memory_module *order = rcalc(db_, ord_file(db_));
  ord_set_link(order, ord_link_customer, 1, other);
  const int64_t others_order = rcwrt(db_, order);
  sb_free_module(order);
  ASSERT_NE(others_order, 0);
  messages();
  struct Case {
    const char *what;
    std::function<void()> setup;
    const char *said;
    const char *at;  // the prompt the cursor goes to
  };
  const Case cases[] = {
      {"name error", [&] { b_->name_error = 1, b_->name_error_pmt = s_.prompt(w_, "NM"); },
       "Name error", "NM"},
      {"no customer", [&] { put_link("NM", 0); }, "Name error", "NM"},
      {"account error",
       [&] {
         b_->acct_error = 1, b_->acct_error_pmt = s_.prompt(w_, "AC"), b_->acct_error_line = 1;
       },
       "Account error", "AC"},
      {"item error", [&] { b_->inv_error = 1, b_->inv_error_line = 1; }, "Inventory error", "IN"},
      {"no number", [&] { s_.put(w_, "SI", ""); }, "Invoice number error", "SI"},
      {"another's order", [&] { put_link("SO", others_order); },
       "Sales order doesn't belong to customer", "SO"},
      {"void letter", [&] { s_.put(w_, "FL", "0"); }, "You must use F8 to void a document", "FL"},
      {"no purchase order",
       [&] {
         b_->po_required = 1;
         s_.put(w_, "PO", "");
       },
       "Customer requires purchase order", "PO"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    enter_invoice("Q-1");
    c.setup();
    file();
    EXPECT_EQ(messages(), std::vector<std::string>{c.said});
    EXPECT_EQ(w_->cur_prompt, s_.prompt(w_, c.at));
    EXPECT_EQ(invoice("Q-1"), 0);
    b_->name_error = b_->acct_error = b_->inv_error = b_->po_required = 0;
    put_link("SO", 0);
    s_.put(w_, "FL", "");
  }
  // Checked, the invoice files.
  enter_invoice("Q-1");
  file();
  EXPECT_TRUE(messages().empty());
  EXPECT_NE(invoice("Q-1"), 0);
}

TEST_F(FileInvoice, AVoidedOrExportedStoredInvoiceIsNotChangedUnlessTheUserSaysSo) {
  enter_invoice("V-1");
  file();
  const int64_t dma = invoice("V-1");
  ASSERT_NE(dma, 0);
  const int64_t entry = entry_of(dma);
  // Exported: asked, and no keeps it.
  memory_module *tj = rcredl(db_, low_word(entry), high_word(entry));
  ASSERT_NE(tj, nullptr);
  fld_put_dint(tj, trn_item_state, trn_item_width, trn_state_exported, 0);
  ASSERT_NE(rcwrtd(db_, tj), 0);
  show(dma, true);
  s_.put(w_, "DS", "Tulips");
  file(key_file, "N");
  EXPECT_EQ(messages(), std::vector<std::string>{"Transaction has been exported - change anyway"});
  EXPECT_EQ(field_of(dma, inv_fld_describe), "Roses");
  file(key_file, "Y");
  messages();
  EXPECT_EQ(field_of(dma, inv_fld_describe), "Tulips");

  // Voided: refused.
  memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
  ASSERT_NE(r, nullptr);
  fld_put_dint(r, inv_item_flags, 2, inv_flag_void, 0);
  ASSERT_NE(rcwrtd(db_, r), 0);
  show(dma, true);
  s_.put(w_, "DS", "Lilies");
  file();
  EXPECT_EQ(messages(), std::vector<std::string>{"Can't alter voided document"});
  EXPECT_EQ(field_of(dma, inv_fld_describe), "Tulips");
}

TEST_F(FileInvoice, TheSaveKeyShowsTheFiledInvoiceAgainAndNothingEnteredFilesNothing) {
  enter_invoice("S-1");
  {
    scr_drive_hold hold(w_, "N");
    ASSERT_TRUE(hold.held());
    w_->pmt_ctl.end_key = 321;
    ASSERT_EQ(scr_drive_call(hold.get(), "billing", "savefile", nullptr, nullptr), drive_ok);
  }
  const int64_t dma = invoice("S-1");
  ASSERT_NE(dma, 0);
  EXPECT_EQ(b_->doc_dma, dma);
  EXPECT_EQ(b_->savefile_321, 0);
  EXPECT_EQ(s_.value(w_, "@"), "Select:");
  EXPECT_EQ(s_.value(w_, "DS"), "Roses");
  const int64_t entry = entry_of(dma);

  // Opened for change and left as it was: shown again as stored, nothing filed.
  show(dma, true);
  b_->entered = 0;
  file();
  EXPECT_EQ(s_.value(w_, "@"), "Select:");
  EXPECT_EQ(b_->doc_dma, dma);
  EXPECT_EQ(b_->edit_mode, 0);
  EXPECT_EQ(entry_of(dma), entry);
  EXPECT_EQ(receivable(), fixture_total);
  EXPECT_TRUE(messages().empty());
}

TEST_F(FileInvoice, ACopyRequestLeavesTheLinesAsANewInvoiceWithTheNextNumberAndToday) {
  store_next("K-1");
  enter_invoice("K-1", "12012025");
  s_.put(w_, "FL", "4");
  file(key_copy, "Y");
  ASSERT_NE(invoice("K-1"), 0);
  take_messages();
  char today[12] = {};
  acc_today(today);
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
  EXPECT_EQ(s_.value(w_, "SI"), "K-2");
  EXPECT_EQ(s_.value(w_, "DT"), today);
  EXPECT_EQ(s_.value(w_, "FL"), "");
  EXPECT_EQ(s_.value(w_, "IN"), "FILE1");
  EXPECT_EQ(s_.value(w_, "DS"), "Roses");
  EXPECT_EQ(s_.value(w_, "AM"), "2469");
  EXPECT_EQ(b_->doc_dma, 0);
  EXPECT_EQ(b_->entered, 1);
  EXPECT_EQ(b_->copy_req, 0);
  // Filed, the copy is an invoice of its own.
  file();
  EXPECT_NE(invoice("K-2"), 0);
  EXPECT_EQ(receivable(), 2 * fixture_total);
}

TEST_F(FileInvoice, ARefileAsksWhenTheSystemSaysSoAndOnNoPutsChangeBack) {
  enter_invoice("A-1");
  file();
  const int64_t dma = invoice("A-1");
  ASSERT_NE(dma, 0);
  global_block *gb = globals_block();
  struct Case {
    bool system_asks, automatic, card;
    bool asked;
  };
  const Case cases[] = {
      {false, false, false, false},
      {true, false, false, true},
      {true, true, false, true},   // automatic keys are asked too
      {true, false, true, false},  // filing after a card operation is not
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.system_asks << c.automatic << c.card);
    gb->system_flags = c.system_asks ? gb->system_flags | 0x800u : gb->system_flags & ~0x800u;
    show(dma, true);
    s_.put(w_, "DS", "Red roses");
    b_->card_file_mode = c.card ? 1 : 0;
    w_->auto_mode = c.automatic ? 1 : 0;
    file(key_file, "N");
    w_->auto_mode = 0;
    b_->card_file_mode = 0;
    const std::vector<std::string> m = messages();
    if (c.asked) {
      ASSERT_EQ(m.size(), 1u);
      EXPECT_EQ(m[0], "You've altered this record - refile anyway");
      EXPECT_EQ(s_.value(w_, "@"), "Change:");
      EXPECT_EQ(field_of(dma, inv_fld_describe), "Roses");
      // Leave the change.
      as_screen([&] {
        sb_free_module(b_->doc_rec);
        b_->doc_rec = nullptr;
        b_->doc_dma = 0;
        b_->edit_mode = b_->entered = 0;
        si_new_invoice(static_cast<uint16_t>(db_));
      });
    } else {
      EXPECT_TRUE(m.empty());
      EXPECT_EQ(field_of(dma, inv_fld_describe), "Red roses");
      show(dma, true);
      s_.put(w_, "DS", "Roses");
      file(key_file, "Y");
      messages();
      EXPECT_EQ(field_of(dma, inv_fld_describe), "Roses");
    }
  }
  // Every refile left one entry in force.
  EXPECT_EQ(receivable(), fixture_total);
  EXPECT_TRUE(sound());
}

TEST_F(FileInvoice, AFailedPostingLeavesTheInvoiceOnTheScreenAndFilingAgainMendsIt) {
  store_next("X-1");
  enter_invoice("X-1");
  si_set_post_fault(si_post_fault::before_journal);
  file();
  si_set_post_fault(si_post_fault::none);
  // Said, kept on the screen as typed, nothing on file, the lock free, the number unused.
  EXPECT_TRUE(said("could not be filed"));
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
  EXPECT_EQ(s_.value(w_, "SI"), "X-1");
  EXPECT_EQ(s_.value(w_, "DS"), "Roses");
  EXPECT_EQ(s_.value(w_, "TT"), "2673");
  EXPECT_EQ(b_->doc_dma, 0);
  EXPECT_EQ(b_->doc_rec, nullptr);
  EXPECT_EQ(invoice("X-1"), 0);
  EXPECT_EQ(receivable(), 0);
  EXPECT_EQ(next_number(), "X-1");
  EXPECT_TRUE(filing_lock_free());
  EXPECT_TRUE(sound());

  file();
  EXPECT_TRUE(messages().empty());
  const int64_t dma = invoice("X-1");
  ASSERT_NE(dma, 0);
  EXPECT_NE(entry_of(dma), 0);
  EXPECT_EQ(receivable(), fixture_total);  // one entry
  EXPECT_EQ(next_number(), "X-2");
  EXPECT_TRUE(filing_lock_free());
  EXPECT_TRUE(sound());
}

// A line whose cost (units times unit cost) is past what an amount holds is not posted as a
// wrapped amount: the filing stops with nothing on file and the stock of the lines before it
// given back; with a cost that fits it files.
TEST_F(FileInvoice, ALineCostPastWhatAnAmountHoldsFilesNothing) {
  ASSERT_TRUE(add_test_stock(db_, item_, 50000, 0, 0, 0, "40000"));
  const auto on_hand = [&] {
    si_module_ptr r(read(item_));
    int64_t q = 0;
    if (r)
      for (const inv_layer &l : inv_read_layers(r.get())) q += l.quantity;
    return q;
  };
  const int64_t before = on_hand();
  store_next("O-1");
  enter_invoice("O-1");
  // A kit-costed line of a million units at ten trillion each: a cost of 10^21 hundredths.
  const text_at kit[] = {
      {"DS", 2, "Kit"}, {"QO", 2, "1000000"}, {"QS", 2, "1000000"},           {"AM", 2, "0"},
      {"TX", 2, "N"},   {"KT", 2, "3"},       {"UC", 2, "100000000000000000"}};
  put_texts(kit);
  put_line_accounts(2);
  file();
  EXPECT_TRUE(said("too large for an amount"));
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
  EXPECT_EQ(invoice("O-1"), 0);
  EXPECT_EQ(receivable(), 0);
  EXPECT_EQ(on_hand(), before) << "the roses' stock came back";
  EXPECT_EQ(next_number(), "O-1");
  EXPECT_TRUE(filing_lock_free());

  s_.put(w_, "UC", "120000", 2);
  file();
  EXPECT_TRUE(messages().empty());
  EXPECT_NE(invoice("O-1"), 0);
  EXPECT_EQ(receivable(), fixture_total);
  EXPECT_TRUE(sound());
}

TEST_F(FileInvoice, AFailedRefilePutsTheStoredInvoiceBackAndFilingAgainPostsItOnce) {
  enter_invoice("E-1");
  file();
  const int64_t dma = invoice("E-1");
  ASSERT_NE(dma, 0);
  const int64_t entry = entry_of(dma);
  ASSERT_NE(entry, 0);

  show(dma, true);
  s_.put(w_, "AM", "3469");
  s_.put(w_, "TT", "3673");
  si_set_post_fault(si_post_fault::before_journal);
  file();
  si_set_post_fault(si_post_fault::none);
  EXPECT_TRUE(said("could not be filed"));
  // The stored invoice is as it was, with its entry in force; the change stays on the screen.
  EXPECT_EQ(field_of(dma, inv_fld_describe), "Roses");
  EXPECT_EQ(entry_of(dma), entry);
  trn_entry head{};
  ASSERT_EQ(trn_read(db_, entry, &head, nullptr, 0), 0);
  EXPECT_EQ(head.state, 0);
  EXPECT_EQ(receivable(), fixture_total);
  EXPECT_EQ(s_.value(w_, "@"), "Change:");
  EXPECT_EQ(s_.value(w_, "TT"), "3673");
  EXPECT_EQ(b_->doc_dma, dma);
  EXPECT_EQ(b_->edit_mode, 1);
  EXPECT_TRUE(filing_lock_free());
  EXPECT_TRUE(sound());

  file();
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(invoice("E-1"), dma);
  const int64_t now = entry_of(dma);
  EXPECT_NE(now, 0);
  EXPECT_NE(now, entry);
  EXPECT_EQ(receivable(), 3673);  // the new entry alone
  EXPECT_EQ(b_->refile_reversed_dma, 0);
  EXPECT_TRUE(sound());
}

// A failure that passes once the user was told of it: posting the stored version again works.
int32_t clear_fault_when_told(msg_request *r) {
  if (r && r->kind == msg_kind_show && r->text && std::strstr(r->text, "could not be filed"))
    si_set_post_fault(si_post_fault::none);
  return 0;
}

TEST_F(FileInvoice, AFailedRefilePostsTheStoredInvoiceAgainAsItStood) {
  enter_invoice("G-1");
  file();
  const int64_t dma = invoice("G-1");
  ASSERT_NE(dma, 0);
  const int64_t entry = entry_of(dma);

  show(dma, true);
  s_.put(w_, "AM", "3469");
  s_.put(w_, "TT", "3673");
  si_set_post_fault(si_post_fault::before_journal);
  msg_set_backend(clear_fault_when_told);
  file();
  msg_set_backend(nullptr);
  si_set_post_fault(si_post_fault::none);
  EXPECT_TRUE(said("could not be filed"));
  // The stored invoice posted again as it stood: a new entry in place of the old one.
  EXPECT_EQ(field_of(dma, inv_fld_describe), "Roses");
  const int64_t again = entry_of(dma);
  EXPECT_NE(again, 0);
  EXPECT_NE(again, entry);
  trn_entry head{};
  EXPECT_NE(trn_read(db_, entry, &head, nullptr, 0), 0) << "the replaced entry is gone";
  EXPECT_EQ(receivable(), fixture_total);
  EXPECT_EQ(b_->refile_reversed_dma, 0);
  // The change stays on the screen, open for change.
  EXPECT_EQ(s_.value(w_, "@"), "Change:");
  EXPECT_EQ(s_.value(w_, "AM"), "3469");
  EXPECT_EQ(s_.value(w_, "TT"), "3673");
  EXPECT_EQ(b_->edit_mode, 1);
  EXPECT_EQ(b_->entered, 1);
  EXPECT_TRUE(filing_lock_free());
  EXPECT_TRUE(sound());

  file();
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(receivable(), 3673);
  EXPECT_TRUE(sound());
}

}  // namespace

namespace {

// A refile that fails with the stored version not posted again leaves the stored invoice's
// stock and order quantities undone; when the user lets the change go instead of filing it
// again, they go back, so that the item, the order and the journal agree with the invoice on
// file. Each way of letting it go: the browse key, the clear key.
TEST_F(FileInvoice, AbandoningAFailedRefilePutsBackWhatItsReversalUndid) {
  struct way {
    const char *name, *number, *handler;
  };
  for (const way &c : {way{"browse", "H-1", "next"}, way{"clear", "H-2", "clear"}}) {
    SCOPED_TRACE(c.name);
    run("clear");
    ASSERT_TRUE(add_test_stock(db_, item_, 100000, 0, 0, 0, "55000"));
    // An order of five roses the invoice ships two of.
    memory_module *o = rcalc(db_, ord_file(db_));
    ASSERT_NE(o, nullptr);
    fld_put(o, ord_fld_number, 1, c.number);
    ord_set_link(o, ord_link_customer, 1, customer_);
    ord_set_link(o, ord_link_item, 1, item_);
    fld_put(o, ord_fld_quantity, 1, "5");
    fld_put(o, ord_fld_description, 1, "Roses");
    fld_put(o, ord_fld_open_qty, 1, "5");
    const int64_t order = rcwrt(db_, o);
    sb_free_module(o);
    ASSERT_NE(order, 0);
    const auto on_hand = [&] {
      si_module_ptr r(rcred(db_, low_word(item_), high_word(item_)));
      int64_t q = 0;
      for (int16_t e = 1; e <= fld_text_count(r.get(), 8); ++e)
        q += si_number(si_field_text(r.get(), 8, e));
      return q;
    };
    const auto open_on_order = [&] {
      si_module_ptr r(rcred(db_, low_word(order), high_word(order)));
      return si_field_text(r.get(), ord_fld_open_qty, 1);
    };

    enter_invoice(c.number);
    s_.put(w_, "SO", c.number);
    put_link("SO", order);
    file();
    take_messages();
    const int64_t dma = invoice(c.number);
    ASSERT_NE(dma, 0);
    const int64_t filed_stock = on_hand();
    const std::string filed_open = open_on_order();
    ASSERT_EQ(filed_open, "3") << "the invoice took two off the order";

    show(dma, true);
    s_.put(w_, "QS", "3");
    s_.put(w_, "AM", "3704");
    s_.put(w_, "TT", "4010");
    si_set_post_fault(si_post_fault::before_journal);
    file();
    EXPECT_TRUE(said("could not be filed"));
    ASSERT_EQ(b_->refile_reversed_dma, dma) << "the stored version could not be posted again";
    EXPECT_EQ(on_hand(), filed_stock + 20000) << "the reversal gave the two roses back";
    si_set_post_fault(si_post_fault::none);

    run(c.handler, 13, "Y");
    take_messages();
    EXPECT_EQ(on_hand(), filed_stock);
    EXPECT_EQ(open_on_order(), filed_open);
    EXPECT_EQ(b_->refile_reversed_dma, 0);
    EXPECT_EQ(receivable(), fixture_total * (c.number[2] == '1' ? 1 : 2));
    EXPECT_TRUE(filing_lock_free());
    EXPECT_TRUE(sound());
  }
}

}  // namespace

namespace {

// A due date stored with an invoice shows when it is opened again, and a refile keeps it.
TEST_F(FileInvoice, ARefileKeepsTheStoredDueDateAndTheScreenShowsIt) {
  enter_invoice("D-1");
  s_.put(w_, "DD", "12312026");
  file();
  take_messages();
  const int64_t dma = invoice("D-1");
  ASSERT_NE(dma, 0);
  const auto due_day = [&] {
    si_module_ptr r(rcred(db_, low_word(dma), high_word(dma)));
    uint8_t b[2] = {};
    fld_raw_copy(r.get(), inv_item_due_date, b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  };
  const uint16_t due = due_day();
  ASSERT_NE(due, 0);

  show(dma);
  EXPECT_EQ(s_.value(w_, "DD"), "12312026");
  show(dma, true);
  s_.put(w_, "PO", "PO-8");
  file();
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(field_of(dma, inv_fld_po), "PO-8") << "the change was filed";
  EXPECT_EQ(due_day(), due);
  show(dma);
  EXPECT_EQ(s_.value(w_, "DD"), "12312026");
  EXPECT_TRUE(sound());
}

}  // namespace

namespace {

// What the stock routines' activity trail holds when a message is shown.
std::vector<std::pair<std::string, std::string>> shown_with_trail;
int32_t note_trail(msg_request *r) {
  if (r && r->kind == msg_kind_show && r->text)
    shown_with_trail.emplace_back(r->text, gb_activity_trail());
  return 0;
}

// Filing moves the lines' stock through the inventory adjustments, which keep their letter on
// the activity trail while they run: a fault they report says where it happened, and the trail
// is empty again once they are done.
TEST_F(FileInvoice, TheStockRoutinesKeepTheirLettersOnTheActivityTrail) {
  {
    memory_module *r = rcredl(db_, low_word(item_), high_word(item_));
    ASSERT_NE(r, nullptr);
    uint8_t cost[8];
    put_i64le(cost, -30000);  // a negative cost, which the adjustment reports
    fld_put(r, get_item_cost, 8, reinterpret_cast<const char *>(cost));
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  enter_invoice("A-1");
  s_.put(w_, "UC", "");
  shown_with_trail.clear();
  msg_set_backend(note_trail);
  file();
  msg_set_backend(nullptr);
  take_messages();
  bool reported = false;
  for (const auto &[text, trail] : shown_with_trail)
    if (text.find("has a negative cost") != std::string::npos) {
      reported = true;
      EXPECT_EQ(trail, "K") << "inside invmod, after the stock removal returned";
    }
  EXPECT_TRUE(reported);
  EXPECT_EQ(gb_activity_trail(), "");
  EXPECT_EQ(globals_block()->trail_ptr.load(), 0);
  EXPECT_NE(invoice("A-1"), 0);
  EXPECT_TRUE(sound());
}

}  // namespace
