// The card functions of the invoice screens against the test card processor: a sale of one
// tender line and of several, of the amount due, a pre-authorisation completed by a sale, a
// refusal, a debit sale with cash back, a refund, a void that keeps the invoice voided, the
// refusals of paid and voided invoices, the filing checks before a charge and the pending card
// log after a refile that failed. Each checks the screen, the filed record and the processor's
// ledger: one charge per approval, never more than four digits of a card number.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "card_pending.h"
#include "common/biz/cardpay.h"
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/printers.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "platform/biz/cardpay/test_processor.h"
#include "post_invoice.h"
#include "prompt_record.h"
#include "pws.h"
#include "record/index_key.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"
#include "testsupport/item_company.h"
#include "testsupport/png_image.h"

namespace {

using billing_test::billing_session_test;
using billing_test::clerk;
using billing_test::text_at;

constexpr uint32_t right_add = 0x2, right_edit = 0x4, right_void = 0x8, right_change = 0x40;
constexpr uint32_t right_delete = 0x80, right_card_setup = 0x8000;
constexpr uint16_t key_card_sale = 343;      // Ctrl+F1
constexpr uint16_t key_ctrl_pgdn = 451 + 8;  // the Ctrl block's page down
constexpr char card[] = "4111111111111111";
constexpr char masked_card[] = "XXXXXXXXXXXX1111";

// One line of the tender list as the screen holds it.
struct tender {
  const char *amount, *code, *reply, *reference;
};

class CardPayments : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_cards_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    billing_session_test::SetUp();
    db_ = static_cast<int16_t>(globals_block()->current_db);
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    const test_account chart[] = {{"4991", "Card sales"},      {"5991", "Card cost"},
                                  {"1391", "Card stock"},      {"2391", "Card tax"},
                                  {"1191", "Card receivable"}, {"1091", "Card cash"}};
    ASSERT_NO_FATAL_FAILURE(file_chart(db_, chart, accounts_));
    customer_ = file_test_name(db_, {"CARDCO", "Card Company", tn_customer, 0, "Omaha", "NE",
                                     "68102", "", "", "3 Elm Road"});
    ASSERT_NE(customer_, 0);
    billing_test::grant_invoice_rights(clerk, right_add | right_edit | right_change | right_void |
                                                  right_delete | right_card_setup);
    ASSERT_EQ(up_store_set(nullptr, "CC USER ID", "card-user"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "CC PASSWORD", "card-pw-7"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "CC MERCHANT ID", "M-0042"), up_ok);
    pos_card_reset();
    card_set_processor(processor_.address().c_str(), 5000);
  }

  void TearDown() override {
    si_set_post_fault(si_post_fault::none);
    card_set_processor("", 0);
    pos_card_reset();
    billing_session_test::TearDown();
  }

  void open(const char *screen) {
    w_ = s_.open(screen);
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(s_.wait(w_), session_idle);
    b_ = s_.block(w_);
    ASSERT_NE(b_, nullptr);
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    take_messages();
  }

  void put_link(const char *label, int64_t v, uint16_t line = 1, int after = 0) {
    s_.put_link(w_, label, v, line, after);
  }
  void put_account(const char *label, const char *number) {
    s_.put(w_, label, number);
    put_link(label, accounts_.at(number));
  }
  void put_all(const std::vector<text_at> &texts) {
    for (const text_at &t : texts) s_.put(w_, t.label, t.text, t.line);
  }

  // A new invoice for the customer of one line of 24.69 taxed 2.04: 26.73 in all, and the card
  // as typed at the screen.
  void enter_invoice(const char *number, const char *amount = "2469", const char *tax = "204",
                     const char *total = "2673") {
    put_all({{"SI", 1, number},
             {"NM", 1, "CARDCO"},
             {"DT", 1, "12032026"},
             {"DS", 1, "Roses"},
             {"QO", 1, "1"},
             {"QS", 1, "1"},
             {"UP", 1, amount},
             {"AM", 1, amount},
             {"TX", 1, "Y"},
             {"TA", 1, tax},
             {"TT", 1, total},
             {"GT", 1, total},
             {"CCT", 1, "VISA"},
             {"CCN", 1, card},
             {"CN", 1, "Ann Card"},
             {"EX", 1, "0931"},  // no day of a year reads so: the work date never holds it
             {"CV", 1, "123"},
             {"AD", 1, "3 Elm Road"},
             {"ZC", 1, "68102"}});
    put_link("NM", customer_);
    put_account("AC", "4991");
    put_account("TC", "2391");
    put_account("TN", "1191");
    put_account("CC", "1091");
    b_->cur_tax_rate = 0.0825;
    b_->entered = 1;
  }

  void put_tenders(const std::vector<tender> &list) {
    for (const char *l : {"TEN", "BY", "AN", "BN"}) s_.put(w_, l, "", 0);
    uint16_t i = 1;
    for (const tender &t : list) {
      put_all(
          {{"TEN", i, t.amount}, {"BY", i, t.code}, {"AN", i, t.reply}, {"BN", i, t.reference}});
      ++i;
    }
  }

  // Runs a card function as its key does; questions get answer.
  void press(const char *function, const char *answer = "N") {
    ASSERT_EQ(s_.call(w_, function, nullptr, nullptr, answer), drive_ok) << function;
  }

  // The invoice filed under number (0 = none).
  int64_t invoice(const char *number) {
    si_module_ptr index = si_number_index(db_);
    return index ? si_number_holder(db_, index.get(), number) : 0;
  }
  si_module_ptr record(int64_t dma) { return si_read(db_, dma, si_invoice_file(db_)); }
  std::string field(int64_t dma, int16_t f, int16_t element = 1) {
    const si_module_ptr r = record(dma);
    return r ? si_field_text(r.get(), f, element) : "";
  }
  uint16_t flags(int64_t dma) {
    const si_module_ptr r = record(dma);
    return r ? static_cast<uint16_t>(si_raw_item(r.get(), inv_item_flags, 2)) : 0;
  }
  // Every text of the record's fields, one line each.
  std::string all_texts(int64_t dma) {
    const si_module_ptr r = record(dma);
    std::string out;
    for (int16_t f = 1; r && f <= 120; ++f)
      for (int16_t e = 1; e <= fld_text_count(r.get(), f); ++e)
        out += si_field_text(r.get(), f, e) + "\n";
    return out;
  }
  // The descriptions of a filed invoice.
  std::vector<std::string> descriptions(int64_t dma) {
    std::vector<std::string> out;
    const si_module_ptr r = record(dma);
    for (int16_t e = 1; r && e <= fld_text_count(r.get(), inv_fld_describe); ++e)
      out.push_back(si_field_text(r.get(), inv_fld_describe, e));
    return out;
  }

  // No more than four digits of the card number anywhere: five of its digits in a row would
  // be one too many.
  void expect_no_card_number(const std::string &text, const std::string &where) {
    const std::string digits(card);
    for (size_t i = 0; i + 5 <= digits.size(); ++i)
      EXPECT_EQ(text.find(digits.substr(i, 5)), std::string::npos) << where << ": " << text;
    EXPECT_FALSE(std::regex_search(text, std::regex("[0-9]{13,}"))) << where << ": " << text;
  }
  // The screen after any answer: the number masked, the expiry and the code gone.
  void expect_card_forgotten() {
    EXPECT_EQ(s_.value(w_, "CCN"), masked_card);
    EXPECT_EQ(s_.value(w_, "EX"), "");
    EXPECT_EQ(s_.value(w_, "CV"), "");
  }

  // The pending card log of the screen's company.
  bool pending(std::vector<card_pending_entry> *out) {
    bool read = false;
    s_.as_screen(w_, [&] { read = card_pending_read(w_->db_number, out); });
    return read;
  }

  // A new session on the company, the rights as the suite granted them.
  void restart() {
    s_.stop();
    ASSERT_TRUE(s_.start(company_, false));
  }

  // The stored invoice at dma shown on the screen, as its number shows it.
  void as_shown(int64_t dma) {
    s_.as_screen(w_, [&] {
      if (b_->doc_rec) sb_free_module(b_->doc_rec);
      b_->doc_rec = nullptr;
      b_->doc_dma = dma;
      b_->edit_mode = 0;
      si_show_invoice(w_, static_cast<uint16_t>(db_));
    });
    ASSERT_EQ(s_.value(w_, "@"), "Select:");
  }
  // The filed invoice's flag word set to flags.
  void set_flags(int64_t dma, uint16_t flags) {
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    uint8_t v[2];
    put_u16le(v, flags);
    fld_put(r, inv_item_flags, 2, reinterpret_cast<const char *>(v));
    ASSERT_NE(rcwrtd(db_, r), 0);
  }

  std::vector<card_test_processor::entry> charges(const char *type = nullptr) {
    std::vector<card_test_processor::entry> out;
    for (const auto &e : processor_.ledger())
      if (!type || e.transaction == type) out.push_back(e);
    return out;
  }

  bool said(const char *text) {
    bool found = false;
    for (const std::string &m : take_messages())
      if (m.find(text) != std::string::npos) found = true;
    return found;
  }

  card_test_processor processor_;
  int16_t db_ = 0;
  std::map<std::string, int64_t> accounts_;
  int64_t customer_ = 0;
  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

TEST_F(CardPayments, APointOfSaleSaleChargesItsTenderLinesOnceAndFilesTheInvoice) {
  struct Case {
    const char *number;
    std::vector<tender> before;
    const char *charged;       // the amount sent
    std::vector<tender> kept;  // the lines the charge did not take in
  };
  const Case cases[] = {
      // One line: exactly that line's amount, marked a card tender.
      {"C-1", {{"2673", "0", "", ""}}, "26.73", {}},
      // Several: the cash, card and untyped lines; a check stays as it was.
      {"C-2",
       {{"1000", "0", "", ""}, {"673", "", "", ""}, {"500", "1", "", ""}, {"500", "2", "", ""}},
       "21.73",
       {{"500", "1", "", ""}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    ASSERT_NO_FATAL_FAILURE(open("POS"));
    const size_t before = charges().size();
    enter_invoice(c.number);
    put_tenders(c.before);
    press("credit_sale");
    take_messages();

    const auto ledger = charges();
    ASSERT_EQ(ledger.size(), before + 1) << "one request";
    const auto &e = ledger.back();
    EXPECT_EQ(e.transaction, "PURCHASE");
    EXPECT_EQ(e.status, "ACCEPT");
    EXPECT_EQ(e.amount, c.charged);
    EXPECT_EQ(e.card, "1111");
    EXPECT_EQ(e.invoice, c.number);

    const int64_t dma = invoice(c.number);
    ASSERT_NE(dma, 0) << "filed";
    // The tender list: the one approved line in place of the lines it took in, then the others.
    std::string hundredths = c.charged;
    hundredths.erase(hundredths.find('.'), 1);
    EXPECT_EQ(field(dma, 24, 1), hundredths);
    EXPECT_EQ(field(dma, 22, 1), "2");
    EXPECT_EQ(field(dma, 27, 1), "ACCEPT");
    EXPECT_EQ(field(dma, 23, 1), e.reference);
    for (size_t i = 0; i < c.kept.size(); ++i) {
      EXPECT_EQ(field(dma, 24, static_cast<int16_t>(i + 2)), c.kept[i].amount);
      EXPECT_EQ(field(dma, 22, static_cast<int16_t>(i + 2)), c.kept[i].code);
    }
    EXPECT_EQ(field(dma, 24, static_cast<int16_t>(c.kept.size() + 2)), "") << "nothing after";
    EXPECT_EQ(field(dma, 58), e.reference);
    EXPECT_EQ(field(dma, 59), masked_card);
    EXPECT_EQ(field(dma, 60), "VISA");
    EXPECT_EQ(field(dma, 61), "Ann Card");
    EXPECT_EQ(field(dma, 18), "CC");
    const auto ds = descriptions(dma);
    ASSERT_GE(ds.size(), 2u);
    EXPECT_EQ(ds[1], std::string("Paid $") + c.charged + " VISA " + masked_card);
    expect_no_card_number(all_texts(dma), "the filed record");
    ASSERT_NO_FATAL_FAILURE(restart());
  }
}

TEST_F(CardPayments, APointOfSaleSaleWithoutTendersChargesTheAmountDue) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  enter_invoice("C-10");
  put_tenders({});
  press("credit_sale");
  take_messages();
  const auto ledger = charges();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].amount, "26.73");
  const int64_t dma = invoice("C-10");
  ASSERT_NE(dma, 0);
  EXPECT_EQ(field(dma, 24), "2673");
  EXPECT_EQ(field(dma, 22), "2");
  EXPECT_EQ(field(dma, 27), "ACCEPT");
  EXPECT_EQ(field(dma, 24, 2), "");
}

TEST_F(CardPayments, AnApprovedTenderIsNeverChargedAgain) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  enter_invoice("C-11");
  // 20.00 already taken by card; the cash line of the rest is what the next sale charges.
  put_tenders({{"2000", "2", "ACCEPT", "T777777"}, {"673", "0", "", ""}});
  press("credit_sale");
  take_messages();
  const auto ledger = charges();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].amount, "6.73");
  const int64_t dma = invoice("C-11");
  ASSERT_NE(dma, 0);
  EXPECT_EQ(field(dma, 24, 1), "2000");
  EXPECT_EQ(field(dma, 23, 1), "T777777");
  EXPECT_EQ(field(dma, 24, 2), "673");
  EXPECT_EQ(field(dma, 23, 2), ledger[0].reference);
}

TEST_F(CardPayments, ARefusedSaleLeavesItsAnswerOnTheTenderLineAndFilesNothing) {
  for (const char *screen : {"POS", "SI"}) {
    SCOPED_TRACE(screen);
    ASSERT_NO_FATAL_FAILURE(open(screen));
    const size_t before = charges().size();
    const std::string number = std::string("D-") + screen;
    enter_invoice(number.c_str());
    put_tenders({});
    processor_.decline_next("DECLINED");
    press("credit_sale");
    // The refusal is said: nothing was charged.
    EXPECT_EQ(take_messages(),
              std::vector<std::string>{"The card was declined (DECLINED): nothing was charged."});
    const auto ledger = charges();
    ASSERT_EQ(ledger.size(), before + 1);
    EXPECT_EQ(ledger.back().status, "DECLINED");
    EXPECT_EQ(s_.value(w_, "AN"), "DECLINED");
    EXPECT_EQ(s_.value(w_, "BN"), "");
    EXPECT_EQ(s_.value(w_, "CTR"), "");
    expect_card_forgotten();
    EXPECT_EQ(invoice(number.c_str()), 0) << "not filed";
    EXPECT_EQ(s_.value(w_, "SI"), number) << "the invoice stays on the screen";
    ASSERT_NO_FATAL_FAILURE(restart());
  }
}

TEST_F(CardPayments, APreAuthorisationIsCompletedByASaleOfItsAmount) {
  ASSERT_NO_FATAL_FAILURE(open("SI"));
  enter_invoice("P-1");
  press("credit_authorize");
  EXPECT_TRUE(said("This merchandise is not yet paid for."));
  auto ledger = charges();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].transaction, "PREAUTH");
  EXPECT_EQ(ledger[0].amount, "26.73");
  const std::string pre_auth = ledger[0].reference;

  const int64_t dma = invoice("P-1");
  ASSERT_NE(dma, 0) << "filed with the pre-authorisation";
  EXPECT_EQ(field(dma, 18), "CC;PRE-AUTH");
  EXPECT_EQ(field(dma, 58), pre_auth);
  auto ds = descriptions(dma);
  ASSERT_EQ(ds.size(), 3u);
  EXPECT_EQ(ds[1], std::string("Pre-authorize $26.73 VISA ") + masked_card);
  EXPECT_EQ(ds[2], "!!! INVOICE NOT PAID !!!");
  expect_no_card_number(all_texts(dma), "the pre-authorised record");

  // The sale on the stored invoice forces the pre-authorisation for the unpaid line's amount.
  as_shown(dma);
  press("credit_sale");
  take_messages();
  ledger = charges();
  ASSERT_EQ(ledger.size(), 2u);
  EXPECT_EQ(ledger[1].transaction, "FORCE");
  EXPECT_EQ(ledger[1].status, "ACCEPT");
  EXPECT_EQ(ledger[1].amount, "26.73");
  EXPECT_EQ(field(dma, 58), ledger[1].reference);
  ds = descriptions(dma);
  ASSERT_EQ(ds.size(), 3u);
  EXPECT_EQ(ds[2], std::string("Paid $26.73 VISA ") + masked_card);
  EXPECT_EQ(field(dma, 9, 3), "") << "the unpaid line's price is gone";
  EXPECT_EQ(field(dma, 18), "CC");
  expect_no_card_number(all_texts(dma), "the paid record");
}

TEST_F(CardPayments, APreAuthorisationBelowOneIsRefused) {
  ASSERT_NO_FATAL_FAILURE(open("SI"));
  enter_invoice("P-2", "50", "", "50");
  press("credit_authorize");
  EXPECT_TRUE(said("Nothing to pre-authorize on credit card"));
  EXPECT_TRUE(charges().empty());
  EXPECT_EQ(invoice("P-2"), 0);
}

TEST_F(CardPayments, ADebitSaleWithCashBackChargesBothAndHandsTheCashBack) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  enter_invoice("B-1", "2000", "", "2000");
  s_.put(w_, "TX", "N");
  s_.put(w_, "CB", "500");
  put_tenders({{"2000", "", "", ""}});
  press("debit_sale");
  EXPECT_TRUE(said("Cash Back Due:\r\r$5.00"));
  const auto ledger = charges();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].transaction, "DEBITPURCHASE");
  EXPECT_EQ(ledger[0].amount, "20.00");
  EXPECT_EQ(ledger[0].cash_back, "5.00");

  const int64_t dma = invoice("B-1");
  ASSERT_NE(dma, 0);
  const auto ds = descriptions(dma);
  ASSERT_EQ(ds.size(), 3u);
  EXPECT_EQ(ds[1], std::string("Paid $25.00 DebitCard ") + masked_card);
  EXPECT_EQ(ds[2], "Received Cash Back $5.00");
  EXPECT_EQ(field(dma, 9, 3), "50000") << "the cash back's price, kept with four decimals";
  EXPECT_EQ(field(dma, 10, 3), "N");
  EXPECT_EQ(field(dma, 22), "3");
  EXPECT_EQ(field(dma, 24), "2000");
  expect_no_card_number(all_texts(dma), "the debit record");
}

TEST_F(CardPayments, ARefusedDebitSaleIsSaid) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  enter_invoice("B-2", "2000", "", "2000");
  processor_.decline_next("NO FUNDS");
  press("debit_sale");
  EXPECT_TRUE(said("Debit card transaction was declined"));
  EXPECT_EQ(invoice("B-2"), 0);
  expect_card_forgotten();
}

TEST_F(CardPayments, PaidAndVoidedInvoicesTakeNoCharge) {
  struct Case {
    const char *function;
    uint16_t flag;
    const char *message;
  };
  const Case cases[] = {
      {"credit_sale", inv_flag_paid, "Invoice is paid. Nothing to charge on credit card."},
      {"credit_sale", inv_flag_void, "Invoice is voided. Nothing to charge on credit card."},
      {"credit_authorize", inv_flag_paid,
       "Invoice is paid. Nothing to pre-authorize on credit card."},
      {"credit_authorize", inv_flag_void,
       "Invoice is voided. Nothing to pre-authorize on credit card."},
      {"debit_sale", inv_flag_paid, "Invoice is paid. Nothing to charge on debit card."},
      {"debit_sale", inv_flag_void, "Invoice is voided. Nothing to charge on debit card."},
  };
  ASSERT_NO_FATAL_FAILURE(open("SI"));
  enter_invoice("F-1");
  ASSERT_EQ(s_.call(w_, "file"), drive_ok);
  take_messages();
  const int64_t dma = invoice("F-1");
  ASSERT_NE(dma, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + c.message);
    set_flags(dma, c.flag);
    as_shown(dma);
    press(c.function);
    EXPECT_TRUE(said(c.message));
    EXPECT_TRUE(charges().empty());
  }
}

TEST_F(CardPayments, NoChargeForAnInvoiceThatCannotBeFiled) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  enter_invoice("N-1");
  // No customer: filing would refuse it, so nothing is charged.
  s_.put(w_, "NM", "");
  put_link("NM", 0);
  press("credit_sale");
  EXPECT_TRUE(said("Name error"));
  EXPECT_TRUE(charges().empty());
  EXPECT_EQ(invoice("N-1"), 0);
}

TEST_F(CardPayments, AnApprovedChargeWhoseInvoiceCannotBeFiledIsKeptInThePendingLog) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  // The log is kept beside the company's database.
  db_set_folder(w_->db_number, company_.c_str());
  std::vector<card_pending_entry> before;
  ASSERT_TRUE(pending(&before));
  enter_invoice("L-1");
  si_set_post_fault(si_post_fault::journal_refused);
  press("credit_sale");
  take_messages();
  const auto ledger = charges();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].status, "ACCEPT");
  EXPECT_EQ(invoice("L-1"), 0) << "the filing failed";

  std::vector<card_pending_entry> kept;
  ASSERT_TRUE(pending(&kept));
  ASSERT_EQ(kept.size(), before.size() + 1);
  const card_pending_entry &e = kept.back();
  EXPECT_EQ(e.invoice, "L-1");
  EXPECT_EQ(e.reference, ledger[0].reference);
  EXPECT_EQ(e.amount, "26.73");
  EXPECT_EQ(e.last_four, "1111");
  // What the screen keeps still tells of the charge, to be filed again.
  EXPECT_EQ(s_.value(w_, "CTR"), ledger[0].reference);
  expect_card_forgotten();
  db_set_folder(w_->db_number, nullptr);
}

// Each charge is in the pending card log before the processor is asked, and its state follows
// it there: asked, approved, filed. A log that cannot be written stops the charge before it
// goes out.
TEST_F(CardPayments, EveryChargeIsLoggedBeforeItIsAskedAndSettledAfter) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  db_set_folder(w_->db_number, company_.c_str());
  enter_invoice("P-1");
  press("credit_sale");
  take_messages();
  ASSERT_EQ(charges().size(), 1u);
  ASSERT_NE(invoice("P-1"), 0);
  const std::string log = [&] {
    std::ifstream in(card_pending_path(w_->db_number), std::ios::binary);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  }();
  std::vector<std::string> states;
  std::stringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find("\tP-1\t") != std::string::npos)
      for (const char *s : {card_state_asked, card_state_approved, card_state_filed})
        if (line.find(std::string("\t") + s + "\t") != std::string::npos) states.push_back(s);
  EXPECT_EQ(states,
            (std::vector<std::string>{card_state_asked, card_state_approved, card_state_filed}));
  expect_no_card_number(log, "the log");
  std::vector<card_pending_entry> open_charges;
  ASSERT_TRUE(pending(&open_charges));
  for (const card_pending_entry &e : open_charges) EXPECT_NE(e.invoice, "P-1") << "settled";

  // No log, no charge.
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  db_set_folder(w_->db_number, (company_ / "no such folder").c_str());
  enter_invoice("P-2");
  press("credit_sale");
  EXPECT_TRUE(said("the card was not charged"));
  EXPECT_EQ(charges().size(), 1u) << "nothing went out";
  EXPECT_EQ(invoice("P-2"), 0);
  db_set_folder(w_->db_number, nullptr);
}

TEST_F(CardPayments, ACardVoidVoidsTheInvoiceAndKeepsItOnFile) {
  for (const char *screen : {"SI", "POS"}) {
    SCOPED_TRACE(screen);
    ASSERT_NO_FATAL_FAILURE(open(screen));
    const std::string number = std::string("V-") + screen;
    enter_invoice(number.c_str());
    put_tenders({});
    press("credit_sale");
    take_messages();
    const int64_t dma = invoice(number.c_str());
    ASSERT_NE(dma, 0);
    const std::string sale = field(dma, 58);

    as_shown(dma);
    press("credit_void");
    take_messages();
    const auto voids = charges("VOID");
    ASSERT_FALSE(voids.empty());
    EXPECT_EQ(voids.back().status, "ACCEPT");
    EXPECT_EQ(voids.back().amount, charges("PURCHASE").back().amount);
    EXPECT_EQ(field(dma, 58), voids.back().reference);
    EXPECT_EQ(charges("PURCHASE").size(), charges("VOID").size());

    ASSERT_EQ(invoice(number.c_str()), dma) << "not deleted";
    EXPECT_TRUE(flags(dma) & inv_flag_void);
    const auto ds = descriptions(dma);
    ASSERT_FALSE(ds.empty());
    EXPECT_EQ(ds.back().rfind("Void $", 0), 0u) << ds.back();
    expect_no_card_number(all_texts(dma), "the voided record");
    ASSERT_NO_FATAL_FAILURE(restart());
  }
}

TEST_F(CardPayments, AVoidWithoutACardPaymentIsRefused) {
  ASSERT_NO_FATAL_FAILURE(open("SI"));
  enter_invoice("V-3");
  press("credit_void");
  EXPECT_TRUE(said("This invoice wasn't paid by credit card"));
  EXPECT_TRUE(charges().empty());
}

TEST_F(CardPayments, ARefundOfACreditInvoiceIsSentAndFiled) {
  ASSERT_NO_FATAL_FAILURE(open("SI"));
  enter_invoice("R-1", "-1000", "", "-1000");
  s_.put(w_, "TX", "N");
  press("credit_return");
  take_messages();
  const auto ledger = charges();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].transaction, "RETURN");
  EXPECT_EQ(ledger[0].amount, "10.00");
  const int64_t dma = invoice("R-1");
  ASSERT_NE(dma, 0);
  EXPECT_EQ(field(dma, 27), "ACCEPT");
  const auto ds = descriptions(dma);
  ASSERT_FALSE(ds.empty());
  EXPECT_EQ(ds.back(), std::string("Refund $10.00 VISA ") + masked_card);

  // A sale's total takes no refund.
  enter_invoice("R-2");
  press("credit_return");
  EXPECT_TRUE(said("Invoice total must be less than zero for refund."));
  EXPECT_EQ(charges().size(), 1u);
}

TEST_F(CardPayments, AnAmountThatDoesNotFitItsFieldIsRefused) {
  struct Case {
    const char *screen, *number, *total;
    std::vector<tender> tenders;
    const char *message;
  };
  const Case cases[] = {
      // 100,000,000.00: twelve characters with its point, one more than the field holds.
      {"SI", "A-1", "10000000000", {}, "The amount is too large for a card payment."},
      // The same from the tenders the point of sale adds up.
      {"POS",
       "A-2",
       "2673",
       {{"6000000000", "0", "", ""}, {"4000000000", "", "", ""}},
       "The amount is too large for a card payment."},
      {"SI", "A-3", "12x4", {}, "The amount to charge is not a valid amount."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    ASSERT_NO_FATAL_FAILURE(open(c.screen));
    enter_invoice(c.number, "2673", "", c.total);
    put_tenders(c.tenders);
    press("credit_sale");
    EXPECT_TRUE(said(c.message));
    EXPECT_TRUE(charges().empty());
    EXPECT_EQ(invoice(c.number), 0);
    ASSERT_NO_FATAL_FAILURE(restart());
  }
  // The largest that fits goes through.
  ASSERT_NO_FATAL_FAILURE(open("SI"));
  enter_invoice("A-4", "9999999999", "", "9999999999");
  press("credit_sale");
  take_messages();
  ASSERT_EQ(charges().size(), 1u);
  EXPECT_EQ(charges()[0].amount, "99999999.99");
}

TEST_F(CardPayments, TheTerminalSetUpNeedsItsRight) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  press("cc_setup");
  ASSERT_EQ(charges("SETUP").size(), 1u);
  EXPECT_EQ(charges("SETUP")[0].status, "ACCEPT");

  billing_test::grant_invoice_rights(clerk, right_add);
  press("cc_setup");
  take_messages();
  EXPECT_EQ(charges("SETUP").size(), 1u) << "nothing sent without the right";
  EXPECT_EQ(s_.wait(w_), session_idle) << "the screen stays";
}

TEST_F(CardPayments, TheCardKeyOfEitherScreenCharges) {
  for (const char *screen : {"SI", "POS"}) {
    SCOPED_TRACE(screen);
    ASSERT_NO_FATAL_FAILURE(open(screen));
    const size_t before = charges().size();
    const std::string number = std::string("K-") + screen;
    enter_invoice(number.c_str());
    put_tenders({});
    ASSERT_EQ(session_key(s_.get(), w_, key_card_sale), session_ok);
    ASSERT_EQ(s_.wait(w_), session_idle);
    take_messages();
    ASSERT_EQ(charges().size(), before + 1);
    EXPECT_EQ(charges().back().transaction, "PURCHASE");
    EXPECT_NE(invoice(number.c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(restart());
  }
}

TEST_F(CardPayments, TheInvoicesCardPageShowsTheCardAndItsPaymentsWhole) {
  ASSERT_NO_FATAL_FAILURE(open("SI"));
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(session_key(s_.get(), w_, key_ctrl_pgdn), session_ok);
    ASSERT_EQ(s_.wait(w_), session_idle);
  }
  const std::string path = (company_.parent_path() / "si-page-3.png").string();
  ASSERT_EQ(session_screenshot(s_.get(), w_, path.c_str()), session_ok);
  const png_image p(path);
  ASSERT_GT(p.width, 0);
  for (const char *label :
       {"CCT", "CCN", "CN", "EX", "CV", "ZC", "AD", "CB", "CTR", "TEN", "BY", "AN", "BN"}) {
    const prompt_rec *r = pws_prompt_slot(w_, s_.prompt(w_, label));
    ASSERT_NE(r, nullptr) << label;
    EXPECT_EQ(r->page, 3) << label;
    const prompt_cell &c = r->patch;
    const int x1 = c.x + c.width, y1 = c.y + c.height;
    ASSERT_LE(x1, p.width);
    ASSERT_LE(y1, p.height);
    const ink k = ink_in(p, c.x + 1, c.y + 2, x1 - 1, y1 - 2, p.at(x1 - 2, y1 - 3));
    EXPECT_GT(k.rows, 5) << label << ": its caption is drawn";
    EXPECT_LT(k.right, x1 - 3) << label << ": its caption is not cut off";
  }
  // The caption of the page names the card keys, drawn whole.
  const prompt_rec *caption = pws_prompt_slot(w_, s_.prompt(w_, "!P3"));
  ASSERT_NE(caption, nullptr);
  EXPECT_NE(s_.value(w_, "!P3").find("Ctrl+F1 sale"), std::string::npos);
  const prompt_cell &m = caption->mask;
  const ink k = ink_in(p, m.x + 2, m.y + 2, m.x + m.width - 2, m.y + m.height - 2,
                       p.at(m.x + m.width - 3, m.y + 3));
  EXPECT_GT(k.rows, 5);
  EXPECT_LT(k.right, m.x + m.width - 3) << "the caption is cut off";
}

TEST_F(CardPayments, AnAdjustmentNamesTheSaleAndRefilesTheInvoice) {
  ASSERT_NO_FATAL_FAILURE(open("SI"));
  enter_invoice("J-1");
  press("credit_sale");
  take_messages();
  const int64_t dma = invoice("J-1");
  ASSERT_NE(dma, 0);
  as_shown(dma);
  press("credit_adjust");
  take_messages();
  const auto adjustments = charges("ADJUSTMENT");
  ASSERT_EQ(adjustments.size(), 1u);
  EXPECT_EQ(adjustments[0].status, "ACCEPT");
  EXPECT_EQ(invoice("J-1"), dma);
  EXPECT_EQ(field(dma, 58), adjustments[0].reference);
  EXPECT_FALSE(flags(dma) & inv_flag_void);
  const auto ds = descriptions(dma);
  ASSERT_FALSE(ds.empty());
  EXPECT_EQ(ds.back(), std::string("Adjust $26.73 VISA ") + masked_card);
}

TEST_F(CardPayments, AnAnswerLostOnTheWayIsTakenFromTheProcessorOnce) {
  ASSERT_NO_FATAL_FAILURE(open("SI"));
  enter_invoice("W-1");
  processor_.drop_next();
  press("credit_sale");
  take_messages();
  const auto ledger = charges();
  ASSERT_EQ(ledger.size(), 1u) << "charged once, not sent again";
  EXPECT_EQ(ledger[0].status, "ACCEPT");
  const int64_t dma = invoice("W-1");
  ASSERT_NE(dma, 0);
  EXPECT_EQ(field(dma, 58), ledger[0].reference);
}

TEST_F(CardPayments, NeitherTheCardNorThePasswordStaysInTheWorkSpace) {
  ASSERT_NO_FATAL_FAILURE(open("POS"));
  enter_invoice("S-1");
  put_tenders({});
  press("credit_sale");
  take_messages();
  ASSERT_EQ(charges().size(), 1u);
  const auto *ps = static_cast<const printer_state *>(w_->lib_data[lib_slot::printers]);
  ASSERT_NE(ps, nullptr);
  for (const char *secret : {"card-pw-7", card, "0931"}) {
    EXPECT_EQ(memmem(ps, sizeof *ps, secret, std::strlen(secret)), nullptr) << secret;
    EXPECT_EQ(memmem(b_, sizeof *b_, secret, std::strlen(secret)), nullptr) << secret;
  }
  EXPECT_EQ(ps->card_amount[0], 0) << "the amount charged goes with its request";
}

TEST_F(CardPayments, ATypedCardNumberIsFiledAsItsLastFourDigits) {
  ASSERT_NO_FATAL_FAILURE(open("SI"));
  enter_invoice("T-1");
  ASSERT_EQ(s_.call(w_, "file"), drive_ok);
  take_messages();
  const int64_t dma = invoice("T-1");
  ASSERT_NE(dma, 0);
  EXPECT_EQ(field(dma, 59), masked_card);
  expect_no_card_number(all_texts(dma), "the filed record");
  EXPECT_TRUE(charges().empty());
}

}  // namespace

// A station that stops (SIGKILL) in the middle of a card sale: after the processor approved
// the charge and before the invoice was filed, or before the approval came back to it. The
// station's next start finds the charge in the pending card log, learns from the processor what
// became of it, and shows it to the user; the log holds no more of the card than its last four
// digits.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "quantity.h"

extern char **environ;

namespace {

// The station the test kills: this test program started again on the same company.
constexpr char restart_child[] = "VANTA_CARD_RESTART_CHILD";

const char *child_setting() {
  return std::getenv(restart_child);
}

// The texts the child is handed, "name=value" separated by ';'.
std::map<std::string, std::string> child_values() {
  std::map<std::string, std::string> out;
  std::stringstream in(child_setting() ? child_setting() : "");
  for (std::string part; std::getline(in, part, ';');) {
    const size_t eq = part.find('=');
    if (eq != std::string::npos) out[part.substr(0, eq)] = part.substr(eq + 1);
  }
  return out;
}

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CardRestart : public CardPayments {
 protected:
  static void SetUpTestSuite() {
    if (child_setting())
      company_ = child_values()["company"];
    else
      make_suite_company("billing_card_restart_");
  }
  static void TearDownTestSuite() {
    if (!child_setting()) remove_suite_company();
  }

  void SetUp() override {
    if (!child_setting()) {
      CardPayments::SetUp();
      return;
    }
    // The child: the company the parent made, its records named by the parent.
    billing_session_test::SetUp();
    db_ = static_cast<int16_t>(globals_block()->current_db);
    const auto v = child_values();
    for (const char *a : {"4991", "2391", "1191", "1091"})
      accounts_[a] = std::atoll(v.at(a).c_str());
    customer_ = std::atoll(v.at("customer").c_str());
    billing_test::grant_invoice_rights(clerk, right_add | right_edit | right_change);
    ASSERT_EQ(up_store_set(nullptr, "CC USER ID", "card-user"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "CC PASSWORD", "card-pw-7"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "CC MERCHANT ID", "M-0042"), up_ok);
    card_set_processor(v.at("processor").c_str(), 20000);
  }

  // The child's part: a card sale of invoice `number` on the invoice screen. It does not come
  // back when the parent kills it.
  void run_child() {
    const auto v = child_values();
    db_set_folder(db_, company_.c_str());
    ASSERT_NO_FATAL_FAILURE(open("SI"));
    enter_invoice(v.at("number").c_str());
    if (v.at("stop") == "after approval") {
      // The station stops for good in the line handler that runs after the approval and before
      // the filing; the parent kills it there.
      static const si_quantity_steps stuck{
          [](PWS *, uint16_t, memory_module *) {
            for (;;) pause();
          },
          [](PWS *, uint16_t) {
            for (;;) pause();
          },
          [](uint16_t, int16_t) {
            for (;;) pause();
          },
          [](PWS *) {
            for (;;) pause();
          },
      };
      si_set_quantity_steps(&stuck);
    }
    press("credit_sale");
  }

  pid_t start_child(const std::string &number, const char *stop) {
    std::string values = "company=" + company_.string() + ";processor=" + processor_.address() +
                         ";customer=" + std::to_string(customer_) + ";number=" + number +
                         ";stop=" + stop;
    for (const auto &[a, dma] : accounts_) values += ";" + a + "=" + std::to_string(dma);
    std::vector<std::string> env_text;
    for (char **e = environ; *e; ++e) env_text.push_back(*e);
    env_text.push_back(std::string(restart_child) + "=" + values);
    std::vector<char *> env;
    for (auto &t : env_text) env.push_back(t.data());
    env.push_back(nullptr);
    const std::string filter =
        std::string("--gtest_filter=") +
        testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
        testing::UnitTest::GetInstance()->current_test_info()->name();
    char self[] = "/proc/self/exe";
    std::string filter_arg = filter;
    char *argv[] = {self, filter_arg.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, env.data()) != 0) return -1;
    return pid;
  }

  // The invoice screen opened as the station starts it: what it said on the way.
  std::vector<std::string> start_screen() {
    w_ = s_.open("SI");
    EXPECT_NE(w_, nullptr);
    if (!w_) return {};
    EXPECT_EQ(s_.wait(w_), session_idle);
    b_ = s_.block(w_);
    return take_messages();
  }

  // The log's charge of invoice `number`, as its last line has it ("" when none yet).
  std::string state_of(const std::string &number) {
    std::vector<card_pending_entry> open;
    std::string state;
    if (pending(&open))
      for (const card_pending_entry &e : open)
        if (e.invoice == number) state = e.state;
    return state;
  }
};

TEST_F(CardRestart, AStationKilledInTheMiddleOfACardSaleShowsTheChargeWhenItStartsAgain) {
  if (child_setting()) {
    run_child();
    for (const std::string &m : take_messages()) std::fprintf(stderr, "child: %s\n", m.c_str());
    _exit(0);
  }
  struct Case {
    const char *name, *number;
    bool answer_lost;  // killed before the approval came back (else: after it, before filing)
  };
  const Case cases[] = {{"killed between the approval and the filing", "K-1", false},
                        {"killed before the approval came back", "K-2", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open("SI"));
    db_set_folder(db_, company_.c_str());
    const size_t charged_before = charges("PURCHASE").size();
    // The station stops after the approval, before its filing; or the processor keeps the
    // approval back for a while.
    if (c.answer_lost) processor_.delay_next(3000);
    const pid_t child = start_child(c.number, c.answer_lost ? "answer lost" : "after approval");
    ASSERT_GT(child, 0);
    const char *wanted = c.answer_lost ? card_state_asked : card_state_approved;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (state_of(c.number) != wanted && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(state_of(c.number), wanted);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the station stopped short";
    // The processor approved it once, whether or not its answer got back: a held-back answer
    // reaches its ledger once its delay has run (later on a loaded machine).
    const auto approved_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (charges("PURCHASE").size() <= charged_before &&
           std::chrono::steady_clock::now() < approved_by)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto ledger = charges("PURCHASE");
    ASSERT_EQ(ledger.size(), charged_before + 1);
    EXPECT_EQ(ledger.back().status, "ACCEPT");
    EXPECT_EQ(ledger.back().invoice, c.number);
    EXPECT_EQ(invoice(c.number), 0) << "nothing was filed";
    take_messages();

    // The station starts its invoice screen again: the charge is shown, and kept.
    ASSERT_EQ(s_.keys(w_, "\x1b"), session_ended);
    bool shown = false;
    for (const std::string &m : start_screen()) {
      if (m.find("not finished before this station stopped") == std::string::npos) continue;
      shown = true;
      for (const std::string &part : {ledger.back().reference, std::string("26.73"),
                                      std::string("ending 1111"), std::string(c.number)})
        EXPECT_NE(m.find(part), std::string::npos) << part << " in " << m;
      expect_no_card_number(m, "the message");
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(state_of(c.number), card_state_kept);
    expect_no_card_number(read_text(card_pending_path(db_)), "the log");

    // Told once: the next start says nothing of it.
    ASSERT_EQ(s_.keys(w_, "\x1b"), session_ended);
    EXPECT_TRUE(start_screen().empty());
    ASSERT_EQ(s_.keys(w_, "\x1b"), session_ended);
    db_set_folder(db_, nullptr);
  }
}

}  // namespace
