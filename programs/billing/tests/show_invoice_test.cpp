// A stored invoice on the invoice screen: its record and journal entry in the prompts (credit
// invoices, cash terms, the void mark), the first change that relocks it, and the header
// prompts that guard the flags and lead to other invoices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "billing.h"
#include "common/bytes.h"
#include "common/record.h"
#include "common/screen.h"
#include "invoice_record.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "screen/defs/screen_source.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"
#include "testsupport/screen_env.h"
#include "testsupport/thread_pws.h"

namespace {

// A path that can't be opened gives an empty string and no error, so it shows up later as a screen
// without any source.
std::string file_text(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class ShowInvoice : public InvoiceCompany, public billing_test::label_fields {
 protected:
  // The screen the invoice is shown on.
  virtual std::string screen_source() const { return billing_test::label_screen("SHOWDESK", 9802); }

  void SetUp() override {
    InvoiceCompany::SetUp();
    // A fatal assertion inside a helper ends just that helper. The wrapper carries it over to
    // SetUp, which would otherwise go on to use a block that was not attached.
    ASSERT_NO_FATAL_FAILURE(attach_block(pws_.get(), &out_, "invoice.scr", screen_source(), true));
    si_block *b = block_.get();
    // Each default account is set twice, as a link and as the text shown for it, and the two have
    // to name the same account. Tests expect 1000 as the cash account of an invoice without cash.
    b->acct_def_h = gl("1000");
    std::snprintf(b->acct_def_h_text, sizeof b->acct_def_h_text, "1000");
    b->acct_def_g = gl("1010");
    std::snprintf(b->acct_def_g_text, sizeof b->acct_def_g_text, "1010");
    b->acct_def_e = gl("2300");
    std::snprintf(b->acct_def_e_text, sizeof b->acct_def_e_text, "2300");
    b->acct_tn = gl("1100");
    std::snprintf(b->acct_tn_text, sizeof b->acct_tn_text, "1100");
    msg_log_clear();
  }
  void TearDown() override {
    detach_block(pws_.get(), &out_);
    InvoiceCompany::TearDown();
  }

  // Files the invoice and shows it as the screen's callers do.
  test_filed_invoice show(const test_invoice &inv, bool edit = false) {
    const test_filed_invoice f = file_test_invoice(db_, inv);
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. A
    // failed filing therefore goes on with address 0, and the first logged message is printed with
    // it.
    EXPECT_NE(f.invoice, 0) << msg_log_text(0);
    show_at(f.invoice, edit);
    return f;
  }
  void show_at(int64_t dma, bool edit = false) {
    // si_show_invoice takes the address and the mode from the block, not as arguments, so both
    // have to be set before the call. It can change them: a refused invoice leaves the address 0.
    block_->doc_dma = dma;
    block_->edit_mode = edit ? 1 : 0;
    pws_->pws_flags1 &= ~pws1_value_changed;
    si_show_invoice(pws_.get(), static_cast<uint16_t>(db_));
  }

  // Leaves the state of a prompt that was just typed in and ended, without calling a handler; the
  // test calls the one it means. Just the text is written, so a prompt that also carries a link
  // needs fld_put_dint as well. End key 13 is none of the keys 312 to 314, for which did_it_change
  // does nothing.
  void type(si_label l, const std::string &text, int16_t line = 1) {
    pws_->cur_prompt = prompt_of(l);
    pws_->cur_line = static_cast<uint16_t>(line);
    fld_put(nullptr, static_cast<int16_t>(prompt_of(l)), line, text.c_str());
    pws_->pmt_ctl.end_key = 13;
    pws_->pmt_ctl.exit_code = 13;
  }
  // The hidden mark of the screen record (field 102): "1" hidden, "0" shown.
  std::string hidden_mark(si_label l) const {
    std::string t = fld_text(pws_->screen_rec, 102, static_cast<int16_t>(prompt_of(l)));
    // Values are separated by the byte 0xFF, so whatever follows the first one is cut off: a "1",
    // 0xFF and "0" give "1". Without a separator find returns npos and substr keeps the whole
    // text.
    return t.substr(0, t.find('\xFF'));
  }
  void allow_editing() { ASSERT_EQ(up_store_set_right("CLERK", 4, 9, 4), up_ok); }

  scr_output out_{};
};

TEST_F(ShowInvoice, ReproducesTheRecordAndItsJournalEntry) {
  test_invoice inv = baker_invoice("1001");
  inv.po = "PO-77";
  inv.salesman = of("CRANE");
  inv.ship_to = of("BAKER");
  const test_filed_invoice f = show(inv);
  si_block *b = block_.get();
  EXPECT_EQ(b->doc_dma, f.invoice);
  EXPECT_EQ(b->tj_dma, f.entry);
  EXPECT_NE(b->doc_rec, nullptr);
  EXPECT_NE(b->tj_rec, nullptr);

  struct Case {
    si_label label;
    int16_t line;
    const char *text;
  };
  // Amounts are in cents and prices have four decimals: 2 x 12.3456 = 24.6912, shown as 2469. The
  // tax of 204 is 8.25 % of 24.69, and 24.69 + 5.00 + 2.04 gives the total of 3173. The rate
  // 0.0825 reads 82500, a percentage with four decimals.
  const Case cases[] = {
      {si_mode, 1, "Select:"},
      {si_SI, 1, "1001"},
      {si_PO, 1, "PO-77"},
      {si_TR, 1, "NET 30"},
      {si_DT, 1, "12012026"},
      {si_NM, 1, "BAKER"},
      // The address box: the name, the street, the city with state and ZIP, a line each.
      {si_address, 1, "Baker Floral"},
      {si_address, 2, "12 Elm Street"},
      {si_address, 3, "Springfield, IL 62701"},
      {si_IN, 1, "R100"},
      {si_IN, 2, "B200"},
      {si_DS, 1, "Roses by the dozen"},
      {si_QO, 1, "2"},
      {si_QS, 2, "1"},
      {si_UP, 1, "123456"},
      {si_AM, 1, "2469"},
      {si_AM, 2, "500"},
      {si_AC, 1, "4000"},
      {si_UC, 1, "55000"},  // 11.00 of cost over 2 units, 4 decimals
      {si_HC, 1, "5000"},
      {si_HI, 1, "1300"},
      {si_TA, 1, "204"},
      {si_TC, 1, "2300"},
      {si_GT, 1, "3173"},
      {si_TT, 1, "3173"},
      {si_TN, 1, "1100"},
      {si_CA, 1, ""},
      {si_CC, 1, "1000"},  // no cash posted: the default cash account
      {si_XR, 1, "82500"},
      {si_FL, 1, ""},
      {si_SM, 1, "CRANE"},
      {si_ST, 1, "BAKER"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(value(c.label, c.line), c.text) << si_label_text[c.label] << " line " << c.line;
  // A prompt's link is kept apart from its text, so the right name could still lead to the wrong
  // record; the addresses are compared too.
  EXPECT_EQ(link(si_NM), of("BAKER"));
  EXPECT_EQ(link(si_IN, 2), of("B200"));
  EXPECT_EQ(link(si_AC, 2), of("4000"));
  EXPECT_EQ(link(si_TN), of("1100"));
  EXPECT_DOUBLE_EQ(b->stored_tax_rate, 0.0825);
  EXPECT_STREQ(b->tax_code, "IL");
  EXPECT_EQ(b->credit_memo, 0);
  EXPECT_EQ(b->edit_mode, 0);
  EXPECT_STREQ(pws_->last_doc_key, "1001");
  EXPECT_EQ(pws_->last_doc_flag, 1);
  EXPECT_STREQ(globals_block()->caption, "Sales Ivc (1001, Baker Floral)");
}

TEST_F(ShowInvoice, ShowsTheCentersOfAnAccountInThePromptsAfterIt) {
  test_invoice inv = baker_invoice("1002");
  inv.lines[0].sales.center1 = of(".10");
  show(inv);
  EXPECT_EQ(value(si_AC, 1), "4000.10");
  EXPECT_EQ(link(si_AC, 1), of("4000"));
  EXPECT_EQ(link(si_AC, 1, 1), of(".10"));
  EXPECT_EQ(link(si_AC, 2, 1), 0);
}

TEST_F(ShowInvoice, NamesTheLotSerialAndLocationOfALine) {
  test_invoice inv = baker_invoice("1022");
  // The text names lot, serial and location in this order, and of the lot's key "LOT7@L1" it takes
  // what precedes the "@". The links, one to three prompts after the item, lead to the records
  // under their full keys.
  inv.lines[0].companions[0] = of("LOT7@L1");
  inv.lines[0].companions[1] = of("S100");
  inv.lines[0].companions[2] = of("L1");
  show(inv);
  EXPECT_EQ(value(si_IN, 1), "R100.LOT7.S100.L1");
  EXPECT_EQ(link(si_IN, 1), of("R100"));
  EXPECT_EQ(link(si_IN, 1, 1), of("LOT7@L1"));
  EXPECT_EQ(link(si_IN, 1, 2), of("S100"));
  EXPECT_EQ(link(si_IN, 1, 3), of("L1"));
  EXPECT_EQ(value(si_IN, 2), "B200");
}

TEST_F(ShowInvoice, TakesTheRateOfTheJurisdictionWithoutAStoredRate) {
  test_invoice inv = baker_invoice("1023");
  // A stored rate of 0 counts as none. stored_tax_rate stays 0 while the rate in use becomes
  // 0.0825, so "XR" shows the same 82500 as for an invoice with a rate of its own.
  inv.tax_rate = 0;
  show(inv);
  EXPECT_EQ(block_->stored_tax_rate, 0.0);
  EXPECT_DOUBLE_EQ(block_->cur_tax_rate, 0.0825);
  EXPECT_EQ(value(si_XR), "82500");
}

TEST_F(ShowInvoice, ShowsACreditInvoiceAsTyped) {
  test_invoice inv = baker_invoice("1003");
  inv.credit = true;
  inv.terms = "CRMEMO";
  const test_filed_invoice f = show(inv);
  // Filed negated: the record and the entry hold the credit's signs.
  memory_module *r = rcred(db_, low_word(f.invoice), high_word(f.invoice));
  ASSERT_NE(r, nullptr);
  // The shipped quantities of both lines sit in one field with 0xFF between them. The hex escape
  // ends at the minus sign; a hex digit in that place would be read as part of it.
  EXPECT_EQ(std::string(fld_text(r, inv_fld_shipped, 0)), "-2\xFF-1");
  sb_free_module(r);
  int64_t receivable = 0;
  ASSERT_EQ(trn_balance(db_, of("1100"), &receivable), 0);
  // The credit takes 31.73 off the receivable, while the prompts checked below hold positive
  // figures: the showing turns the filed signs back.
  EXPECT_EQ(receivable, -3173);

  EXPECT_EQ(block_->credit_memo, 1);
  struct Case {
    si_label label;
    int16_t line;
    const char *text;
  };
  const Case cases[] = {
      {si_QO, 1, "2"},   {si_QS, 1, "2"},   {si_QS, 2, "1"},    {si_AM, 1, "2469"},
      {si_AM, 2, "500"}, {si_TA, 1, "204"}, {si_TT, 1, "3173"}, {si_GT, 1, "3173"},
      {si_FL, 1, "15"},  // a credit invoice is filed as paid
  };
  for (const Case &c : cases)
    EXPECT_EQ(value(c.label, c.line), c.text) << si_label_text[c.label] << " line " << c.line;
}

TEST_F(ShowInvoice, CashTermsShowTheReceivableAsCashReceived) {
  struct Case {
    const char *terms;
    const char *cash_account;
  };
  const Case cases[] = {{"CASH", "1000"}, {"CC", "1010"}};
  int n = 0;
  for (const Case &c : cases) {
    // Both cases file into the same company, so each gets a number of its own, 201 and 202.
    const std::string number = "20" + std::to_string(++n);
    test_invoice inv = baker_invoice(number.c_str());
    inv.terms = c.terms;
    inv.cash_account = gl(c.cash_account);
    show(inv);
    // With cash terms the whole 3173 moves from the balance due to the cash received, and the
    // balance due is left empty, not "0".
    EXPECT_EQ(value(si_CA), "3173") << c.terms;
    EXPECT_EQ(value(si_CC), c.cash_account) << c.terms;
    EXPECT_EQ(link(si_CC), of(c.cash_account)) << c.terms;
    EXPECT_EQ(value(si_TT), "") << c.terms;
    EXPECT_EQ(value(si_PD), "3173") << c.terms;
    EXPECT_EQ(block_->paid_amount, 0) << c.terms;  // all of what was paid came in as cash
    EXPECT_EQ(value(si_FL), "1") << c.terms;       // paid
  }
}

TEST_F(ShowInvoice, AVoidedInvoiceShowsItsMarkUntilTheNextInvoice) {
  test_invoice voided = baker_invoice("1004");
  voided.voided = true;
  const test_filed_invoice f = show(voided);
  trn_entry e{};
  ASSERT_EQ(trn_read(db_, f.entry, &e, nullptr, 0), 0);
  EXPECT_TRUE(e.state & trn_state_voided);
  // Starts at 1 so that a call which writes nothing cannot pass for a balance of 0.
  int64_t receivable = 1;
  ASSERT_EQ(trn_balance(db_, of("1100"), &receivable), 0);
  EXPECT_EQ(receivable, 0);

  EXPECT_EQ(value(si_FL), "0");
  EXPECT_EQ(block_->void_shown, 1);
  EXPECT_EQ(block_->void_painted, 1);
  EXPECT_EQ(hidden_mark(si_BV), "0");
  EXPECT_EQ(value(si_AM), "2469");  // the amounts as they were filed

  // Shown on the same block with nothing reset in between, so the showing itself has to take the
  // mark down: both block fields and the hidden mark of the prompt.
  show(baker_invoice("1005"));
  EXPECT_EQ(value(si_FL), "");
  EXPECT_EQ(block_->void_shown, 0);
  EXPECT_EQ(block_->void_painted, 0);
  EXPECT_EQ(hidden_mark(si_BV), "1");
}

TEST_F(ShowInvoice, RefusesDebitAndCreditMemos) {
  const test_filed_invoice f = file_test_invoice(db_, baker_invoice("1006"));
  memory_module *r = rcredl(db_, low_word(f.invoice), high_word(f.invoice));
  ASSERT_NE(r, nullptr);
  const uint8_t memo[8] = {0x20, 0x01};
  fld_put(r, inv_item_flags, 2, reinterpret_cast<const char *>(memo));
  ASSERT_NE(rcwrtd(db_, r), 0);
  // show() would file and show in one go; here the record has to be changed in between.
  show_at(f.invoice);
  EXPECT_GE(msg_log_find("Can't select a debit/credit memo with this screen"), 0);
  EXPECT_EQ(block_->doc_dma, 0);
  EXPECT_EQ(block_->doc_rec, nullptr);
  EXPECT_EQ(value(si_SI), "");
}

TEST_F(ShowInvoice, TwoDecimalPricesShowRounded) {
  block_->up_mode = 2;
  struct Case {
    int64_t stored;
    const char *shown;
  };
  // 12.3456 gives 12.35. 12.3449 gives 12.34, where rounding by way of three decimals would end at
  // 12.35. 99.9950 carries over into another digit, 100.00.
  const Case cases[] = {{123456, "1235"}, {123449, "1234"}, {999950, "10000"}};
  int n = 0;
  for (const Case &c : cases) {
    const std::string number = "30" + std::to_string(++n);
    test_invoice inv = baker_invoice(number.c_str());
    inv.lines[0].price = c.stored;
    show(inv);
    EXPECT_EQ(value(si_UP, 1), c.shown) << c.stored;
    EXPECT_EQ(value(si_UP, 2), "500") << "5.0000 on the second line";
  }
}

TEST_F(ShowInvoice, TheFirstChangeLocksAndKeepsWhatWasTyped) {
  allow_editing();
  show(baker_invoice("1007"));
  ASSERT_EQ(block_->edit_mode, 0);
  type(si_PO, "NEW-PO");
  // did_it_change loads the record again under a lock, which brings the stored values back into
  // the prompts, and yet the prompt just typed has to keep its new text.
  did_it_change();
  EXPECT_EQ(block_->edit_mode, 1);
  EXPECT_EQ(block_->entered, 1);
  EXPECT_EQ(value(si_mode), "Change:");
  EXPECT_EQ(value(si_PO), "NEW-PO");
  ASSERT_NE(block_->doc_rec, nullptr);
  EXPECT_TRUE(block_->doc_rec->flags & mmd_flag_locked_copy);

  // Another workstation cannot take the record while it is being changed.
  int32_t held = -1;
  // The attempt needs a second work space on a thread of its own, since the lock belongs to the
  // one changing the invoice. held is read after the join, which makes the thread's write visible
  // here.
  std::thread other([&] {
    ThreadPws t;
    t->db_number = static_cast<uint16_t>(db_);
    held = TestLock(db_, low_word(block_->doc_dma), high_word(block_->doc_dma), 0, nullptr, 0,
                    nullptr);
  });
  other.join();
  EXPECT_EQ(held, 1);

  // A second change does not reload.
  type(si_PO, "NEWER");
  did_it_change();
  EXPECT_EQ(value(si_PO), "NEWER");
}

TEST_F(ShowInvoice, TheFirstChangeKeepsTheAccountLinksTyped) {
  allow_editing();
  show(baker_invoice("1008"));
  type(si_AC, "4000.10", 2);
  // type() wrote the text alone. The account link goes to the typed prompt and the center link to
  // the one after it, and the reload must keep both along with the text.
  fld_put_dint(nullptr, static_cast<int16_t>(prompt_of(si_AC)), 2, low_word(of("4000")),
               high_word(of("4000")));
  fld_put_dint(nullptr, static_cast<int16_t>(prompt_of(si_AC) + 1), 2, low_word(of(".10")),
               high_word(of(".10")));
  did_it_change();
  EXPECT_EQ(block_->edit_mode, 1);
  EXPECT_EQ(value(si_AC, 2), "4000.10");
  EXPECT_EQ(link(si_AC, 2, 1), of(".10"));
  EXPECT_EQ(value(si_AC, 1), "4000");  // the other lines as stored
}

TEST_F(ShowInvoice, WithoutTheEditRightTheStoredValuesStay) {
  show(baker_invoice("1009"));
  type(si_PO, "TYPED");
  // Without the right the typed text gives way to the empty purchase order that was filed, and the
  // invoice stays on the screen in select mode.
  did_it_change();
  EXPECT_GE(msg_log_find("You have insufficient privileges to edit this record."), 0);
  EXPECT_EQ(block_->edit_mode, 0);
  EXPECT_EQ(value(si_mode), "Select:");
  EXPECT_EQ(value(si_PO), "");
  EXPECT_EQ(value(si_SI), "1009");
}

TEST_F(ShowInvoice, ARecordLockedElsewhereStaysReadOnly) {
  allow_editing();
  const test_filed_invoice f = show(baker_invoice("1010"));
  // Handshake between the threads: 0 at the start, 1 once the other thread has tried for the lock,
  // 2 when it may let go. The change is tried between 1 and 2, while the record is held.
  std::atomic<int> stage{0};
  std::thread other([&] {
    ThreadPws t;
    t->db_number = static_cast<uint16_t>(db_);
    memory_module *held = nullptr;
    // Not an ASSERT: that would return from the lambda before stage becomes 1, and the test would
    // wait for it forever.
    EXPECT_EQ(TestLock(db_, low_word(f.invoice), high_word(f.invoice), 1, nullptr, 0, &held), 0);
    stage = 1;
    while (stage != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sb_free_module(held);
  });
  while (stage != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  type(si_PO, "TYPED");
  did_it_change();
  // Has to precede the join, since the thread waits for it. No fatal assertion stands between the
  // start of the thread and the join either: leaving the test with the thread still joinable would
  // terminate the program.
  stage = 2;
  other.join();
  EXPECT_GE(msg_log_find("has this record locked. Try editing later."), 0);
  EXPECT_EQ(block_->edit_mode, 0);
  EXPECT_EQ(value(si_mode), "Select:");
  EXPECT_EQ(value(si_PO), "");
  EXPECT_EQ(block_->doc_dma, f.invoice);
}

TEST_F(ShowInvoice, KeysThatLeaveWithoutChangeDoNothing) {
  show(baker_invoice("1011"));
  for (uint16_t key : {312, 313, 314}) {
    pws_->pmt_ctl.end_key = key;
    did_it_change();
    EXPECT_EQ(block_->entered, 0) << key;
  }
}

TEST_F(ShowInvoice, FlagLettersRefuseANewVoidOrCredit) {
  show(baker_invoice("1012"));
  struct Case {
    const char *typed, *kept, *message;
  };
  // Refused letters are taken out and the rest stays: "05" ends empty, "4X" is left alone. Of the
  // two refusals of "05" one message is looked for, and a null message skips the search.
  const Case cases[] = {
      {"0", "", "You must use F8 to void a document"},
      {"5", "", "You must use Invc to CR field to make credit invoice"},
      {"05", "", "You must use Invc to CR field to make credit invoice"},  // both refused
      {"4X", "4X", nullptr},
  };
  for (const Case &c : cases) {
    msg_log_clear();
    type(si_FL, c.typed);
    flag();
    EXPECT_EQ(value(si_FL), c.kept) << c.typed;
    if (c.message) {
      EXPECT_GE(msg_log_find(c.message), 0) << c.typed;
    }
  }
}

TEST_F(ShowInvoice, CreditInvoiceLinksTheCustomersInvoice) {
  file_test_invoice(db_, baker_invoice("1013"));
  test_invoice crane = baker_invoice("1014");
  crane.customer = of("CRANE");
  file_test_invoice(db_, crane);
  const test_filed_invoice target = file_test_invoice(db_, baker_invoice("1015"));
  fld_put(nullptr, static_cast<int16_t>(prompt_of(si_NM)), 1, "BAKER");
  fld_put_dint(nullptr, static_cast<int16_t>(prompt_of(si_NM)), 1, low_word(of("BAKER")),
               high_word(of("BAKER")));

  struct Case {
    const char *typed, *message;
    bool linked;
  };
  // The linking case comes last: the refused ones expect a link of 0, and the checks after the
  // loop look at what the success left behind. Blanks around the number don't matter.
  const Case cases[] = {
      {"9999", "Invoice not found", false},
      {"1014", "Invoice doesn't belong to customer", false},
      {" 1015 ", nullptr, true},
  };
  for (const Case &c : cases) {
    msg_log_clear();
    type(si_TO, c.typed);
    credit_invoice();
    if (c.message) {
      EXPECT_GE(msg_log_find(c.message), 0) << c.typed;
    }
    EXPECT_EQ(link(si_TO), c.linked ? target.invoice : 0) << c.typed;
  }
  EXPECT_EQ(block_->credit_memo, 1);
  EXPECT_TRUE(si_terms_flags(block_.get()) & acc_terms_credit);
  EXPECT_EQ(value(si_FL), "5");
}

TEST_F(ShowInvoice, AUsedPurchaseOrderNumberOffersTheInvoice) {
  test_invoice first = baker_invoice("1016");
  first.po = "PO-9";
  const test_filed_invoice f = file_test_invoice(db_, first);
  // The answer is queued first, because purchase_invoice asks its question while it runs. The
  // number is then typed in lower case and still has to find the stored "PO-9".
  msg_script_answer("Y");
  type(si_PO, "po-9");
  purchase_invoice();
  EXPECT_GE(msg_log_find("Customer PO number has been used."), 0);
  EXPECT_EQ(block_->doc_dma, f.invoice);
  EXPECT_EQ(value(si_SI), "1016");

  // The invoice shown is not offered again.
  msg_log_clear();
  type(si_PO, "PO-9");
  purchase_invoice();
  EXPECT_LT(msg_log_find("Customer PO number has been used."), 0);
}

}  // namespace

// Filed are 1017 and 1019 unpaid, 1018 paid in cash, 1020 for another customer and 1021 partly
// paid. The list then has the rows 1017, 1019 and 1021, and picking the third shows 1021.
TEST_F(ShowInvoice, APurchaseOrderListOffersTheCustomersUnpaidInvoices) {
  test_invoice open1 = baker_invoice("1017");
  open1.po = "PO-1";
  test_invoice paid = baker_invoice("1018");
  paid.po = "PO-2";
  paid.terms = "CASH";
  test_invoice open2 = baker_invoice("1019");
  open2.po = "PO-3";
  test_invoice other = baker_invoice("1020");
  other.po = "PO-4";
  other.customer = of("CRANE");
  for (const test_invoice *i : {&open1, &paid, &open2, &other})
    ASSERT_NE(file_test_invoice(db_, *i).invoice, 0) << i->number;
  const test_filed_invoice second = file_test_invoice(db_, [&] {
    test_invoice i = baker_invoice("1021");
    i.po = "PO-5";
    i.cash = 1000;  // partly paid: still listed
    return i;
  }());

  type(si_PO, "PO*");
  purchase_invoice();
  EXPECT_GE(msg_log_find("Customer must be specified"), 0);

  fld_put(nullptr, static_cast<int16_t>(prompt_of(si_NM)), 1, "BAKER");
  fld_put_dint(nullptr, static_cast<int16_t>(prompt_of(si_NM)), 1, low_word(of("BAKER")),
               high_word(of("BAKER")));
  msg_log_clear();
  msg_script_answer("3");  // the third row
  type(si_PO, "PO*");
  purchase_invoice();
  std::string list;
  for (int i = 0; *msg_log_text(i); ++i) list += std::string(msg_log_text(i)) + "\n";
  EXPECT_NE(list.find("1017"), std::string::npos) << list;
  EXPECT_NE(list.find("1019"), std::string::npos) << list;
  EXPECT_NE(list.find("2173"), std::string::npos) << list;  // 31.73 less 10.00 paid
  EXPECT_EQ(list.find("1018"), std::string::npos) << list;  // paid in cash
  EXPECT_EQ(list.find("1020"), std::string::npos) << list;  // another customer's
  EXPECT_EQ(block_->doc_dma, second.invoice);
  EXPECT_EQ(value(si_SI), "1021");

  // Nothing unpaid from there on: said, and the cursor stays.
  msg_log_clear();
  // Cleared first, so that the flag found set below comes from this call.
  pws_->pws_flags1 &= ~pws1_stay;
  type(si_PO, "PO-6*");
  purchase_invoice();
  EXPECT_GE(msg_log_find("No unpaid orders"), 0);
  EXPECT_TRUE(pws_->pws_flags1 & pws1_stay);
}

// The product's invoice screen: its labels and the link prompts after its accounts are the
// ones the showing relies on.
class ShowInvoiceOnSi : public ShowInvoice {
 protected:
  std::string screen_source() const override {
    return file_text(VANTA_SOURCE_DIR "/data/screens/si.scr");
  }
};

TEST_F(ShowInvoiceOnSi, ShowsTheInvoiceInItsPrompts) {
  // Prompt 0 means the screen has no such label. The check is fatal because the comparisons below
  // would otherwise report a wrong value in place of the missing label.
  for (si_label l : {si_SI, si_NM, si_IN, si_QS, si_UP, si_AM, si_AC, si_HC, si_HI, si_TA, si_TC,
                     si_TT, si_TN, si_GT, si_CA, si_CC, si_FL, si_BV, si_mode})
    ASSERT_NE(prompt_of(l), 0) << si_label_text[l];
  test_invoice inv = baker_invoice("1101");
  inv.lines[0].sales.center1 = of(".10");
  show(inv);
  struct Case {
    si_label label;
    int16_t line;
    const char *text;
  };
  const Case cases[] = {
      {si_mode, 1, "Select:"}, {si_SI, 1, "1101"},    {si_NM, 1, "BAKER"}, {si_IN, 2, "B200"},
      {si_AM, 1, "2469"},      {si_AC, 1, "4000.10"}, {si_HC, 1, "5000"},  {si_TA, 1, "204"},
      {si_TT, 1, "3173"},      {si_GT, 1, "3173"},    {si_TN, 1, "1100"},  {si_CC, 1, "1000"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(value(c.label, c.line), c.text) << si_label_text[c.label] << " line " << c.line;
  // The center is in the prompt after the account, which the screen names "AC2".
  EXPECT_EQ(prompt_of(si_AC) + 1, pmtlbl("AC2"));
  // The center is reached by adding 1 to the account's prompt number, so this holds as long as
  // "AC2" directly follows the account on the screen.
  EXPECT_EQ(link(si_AC, 1, 1), of(".10"));
  EXPECT_EQ(link(si_IN, 1), of("R100"));
}
