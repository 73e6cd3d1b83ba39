// Sales orders and quotes pulled into the invoice screen of a running session at its "SO"
// prompt: finding the document by number and from the list of open ones, its customer, the
// warnings, the header, the open lines with their prices, costs and accounts, and the filing
// of the pulled invoice.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "post_invoice.h"
#include "programs/common/order_record.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"

namespace {

using billing_test::billing_session_test;

// One line of a test document: texts as the order programs store them.
struct doc_line {
  // 0 files no item link, so the line is carried by its description alone.
  int64_t item = 0;
  // Empty and "0" are different states: file_doc skips an empty text, so the field stays unset,
  // while "0" is stored and means nothing is left to invoice.
  const char *open = "";     // field 14: what remains to invoice
  // "123456" is therefore a price of 12.3456, and "10000" is 1.0000. An empty price is not filed,
  // which leaves the pull to price the line from its item.
  const char *price = "";    // field 5, 4 implied decimals
  const char *ordered = "";  // field 2
  const char *description = "";
  const char *tax = "";
  // 0 files no account at all, and then the center below is ignored too, since file_doc writes
  // both links in one RelGL.
  int64_t account = 0;  // first link of the line's sales account
  int64_t center = 0;   // its second
};

// A test sales order or quote.
struct test_doc {
  // Borrowed, not copied: a number built in a std::string has to outlive the file_doc call that
  // uses it.
  const char *number;
  // 0 files the document without a customer link.
  int64_t customer = 0;
  std::vector<doc_line> lines;
  uint16_t flags = 0;      // ord_flag_*
  const char *cycle = "";  // field 25: a standing order
  // A day number on the same scale as order_day. 0 files no date, and such a quote gives no expiry
  // warning when it is pulled.
  uint16_t last_day = 0;   // quote: last day of validity
  const char *terms = "";  // field 13
  const char *po = "";     // field 11
  const char *via = "";    // field 12
  int64_t salesman = 0;
};

// The date every test document is filed with.
constexpr uint16_t order_day = 47000;

// Fixture with one company for the whole suite and a fresh invoice screen for each test. Documents
// filed by one test stay in the company for the later ones, so every test uses its own number
// prefix. Two customers are reserved by what the list tests count: PULLC may own only the two PS-1
// documents and PULLD none at all. PULLB may have orders but no open quote.
class OrderPull : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_order_pull_"); }
  static void TearDownTestSuite() {
    remove_suite_company();
    // The maps are static and outlive the company. file_records takes a filled names_ as proof
    // that the records exist, so stale entries would make a repeated run skip the filing and use
    // record addresses of a removed company.
    accounts_.clear();
    names_.clear();
    items_.clear();
  }

  void SetUp() override {
    billing_session_test::SetUp();
    // Set before anything is filed, because file_records and file_doc both write into this
    // database.
    db_ = static_cast<int16_t>(globals_block()->current_db);
    file_records();
    open_invoice();
  }

  // The suite's records, filed once into its company.
  void file_records() {
    // SetUp runs for each test, but the records are wanted once per suite; a filled names_ marks
    // them as already filed.
    if (!names_.empty()) return;
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    ASSERT_EQ(ord_define_table(db_), up_ok);
    const test_account chart[] = {
        {"4996", "Pull sales"},      {"4995", "Pull small breaks"},
        {"4994", "Pull big breaks"}, {"4993", "Pull first column"},
        {"1196", "Pull receivable"}, {".76", "Pull center", get_acct_center}};
    ASSERT_NO_FATAL_FAILURE(file_chart(db_, chart, accounts_));
    // The last one is filed without the customer flag, as it only serves as a document's salesman.
    const test_name names[] = {{"PULLA", "Pull Alpha Florist", tn_customer},
                               {"PULLB", "Pull Beta Gardens", tn_customer},
                               {"PULLC", "Pull Gamma Farms", tn_customer},
                               {"PULLD", "Pull Delta Nursery", tn_customer},
                               {"PULLREP", "Pull Salesman", 0}};
    for (const test_name &n : names) {
      names_[n.id] = file_test_name(db_, n);
      ASSERT_NE(names_[n.id], 0) << n.id;
    }
    items_["TULIP"] = file_test_item(db_, {"PTULIP", "Pull tulips"});
    items_["VASE"] = file_test_item(db_, {"PVASE", "Pull vases"});
    for (const auto &[k, item] : items_) {
      ASSERT_NE(item, 0) << k;
      // Both items get ample stock at a cost of 3.00, written with four implied decimals.
      ASSERT_TRUE(add_test_stock(db_, item, 1000000, 0, 0, 0, "30000"));
    }
  }

  // Opens a new invoice and points w_ and b_ at it. Tests that loop over cases call it again for
  // each one, because a pull brings lines only into an invoice that has none. The messages are
  // drained last, so that what a test collects afterwards comes from its own steps.
  void open_invoice() {
    ASSERT_NO_FATAL_FAILURE(open_invoice_screen(w_, b_));
    si_terms_flags(b_) = 0;
    take_messages();
  }

  // Files one document and returns its record address, or 0 after a recorded test failure. Only
  // what the description sets is written, so an empty text or a zero link leaves the field absent
  // from the record instead of blank or zero.
  int64_t file_doc(const test_doc &d) {
    memory_module *r = rcalc(db_, ord_file(db_));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, ord_fld_number, 1, d.number);
    if (d.customer) ord_set_link(r, ord_link_customer, 1, d.customer);
    if (d.salesman) ord_set_link(r, ord_link_salesman, 1, d.salesman);
    if (*d.cycle) fld_put(r, ord_fld_cycle_code, 1, d.cycle);
    if (*d.terms) fld_put(r, ord_fld_terms, 1, d.terms);
    if (*d.po) fld_put(r, ord_fld_po, 1, d.po);
    if (*d.via) fld_put(r, ord_fld_ship_via, 1, d.via);
    for (size_t i = 0; i < d.lines.size(); ++i) {
      const doc_line &l = d.lines[i];
      // Record entries count from 1, the vector from 0.
      const auto n = static_cast<int16_t>(i + 1);
      if (l.item) ord_set_link(r, ord_link_item, n, l.item);
      const std::pair<int16_t, const char *> texts[] = {{ord_fld_open_qty, l.open},
                                                        {ord_fld_unit_price, l.price},
                                                        {ord_fld_quantity, l.ordered},
                                                        {ord_fld_description, l.description},
                                                        {ord_fld_tax, l.tax}};
      // Tests for an empty text, not for a zero amount: an open quantity of "0" is written.
      for (const auto &[field, text] : texts)
        if (*text) fld_put(r, field, n, text);
      if (l.account) ord_set_line_account(r, n, RelGL{l.account, l.center, 0, 0, 0, 0});
    }
    ord_set_date(r, ord_item_date, order_day);
    if (d.last_day) ord_set_date(r, ord_item_date_10, d.last_day);
    ord_set_flags(r, d.flags);
    const int64_t dma = rcwrt(db_, r);
    // rcwrt leaves the module with its caller, so it is freed here whether or not the write gave
    // an address. The rcwrtd calls further down are handed the module instead.
    sb_free_module(r);
    EXPECT_NE(dma, 0) << d.number;
    return dma;
  }

  // Leaves "SO" with text typed into it, a question answered with `answer`.
  void pull(const char *text, const char *answer = "N", bool star_key = false) {
    // The step is called directly and not through the keyboard, so the text, the cursor position
    // and the exit key that typing would have left behind are all set by hand first.
    s_.put(w_, "SO", text);
    w_->cur_prompt = s_.prompt(w_, "SO");
    w_->cur_line = 1;
    // The two values go together: 13 with '*' is the star pressed as the exit key, while 1 with no
    // end key is an ordinary exit, also when the typed text itself is "*".
    w_->pmt_ctl.exit_code = star_key ? 13 : 1;
    w_->pmt_ctl.end_key = star_key ? '*' : 0;
    // The answer serves whichever question comes up: "Y" or "N" for a warning, a row number for
    // the list of documents, "0" to leave that list. It is scripted before the call and cleared
    // after it, so an answer nobody asked for can't reach a later question.
    msg_script_answer(answer);
    ASSERT_EQ(s_.call(w_, "order", text, nullptr, answer), drive_ok);
    msg_script_clear();
  }

  // The customer typed at "NM" first.
  void enter_customer(const char *code) {
    s_.put(w_, "NM", code);
    w_->cur_prompt = s_.prompt(w_, "NM");
    w_->cur_line = 1;
    w_->pmt_ctl.exit_code = 1;
    w_->pmt_ctl.end_key = 0;
    ASSERT_EQ(s_.call(w_, "name", code), drive_ok);
    // Dropped so that a later check sees only what the pull itself reported.
    take_messages();
  }

  // Matches any part of a message, so a test can name just the telling words, such as "expired".
  bool logged(const std::vector<std::string> &messages, const std::string &text) {
    for (const std::string &m : messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  void as_screen(const std::function<void()> &fn) { s_.as_screen(w_, fn); }

  // Reads a record back from the company, to check what was really filed and not what the screen
  // shows. The returned pointer owns the module.
  si_module_ptr read(int64_t dma) {
    return si_module_ptr(rcred(db_, low_word(dma), high_word(dma)));
  }

  int16_t db_ = 0;
  // Keyed by code and shared by all tests of the suite. Indexing with a code that was never filed
  // gives 0, which file_doc takes as "no link", so a mistyped key files a document without its
  // customer or item and reports nothing.
  static inline std::map<std::string, int64_t> accounts_, names_, items_;
  // Both pointers belong to the screen opened last; open_invoice replaces them.
  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

// An order and a quote share PN-1, while PN-2 exists only as a quote. A bare number takes the
// order first and falls back to the quote; "/O" and "/Q" in either case accept one kind only, so
// "PN-2/O" is refused although PN-2 exists. A document found leaves its number without the suffix,
// a refusal leaves the typed text.
TEST_F(OrderPull, TheNumberFindsTheOrderOrTheQuoteTheSuffixAsksFor) {
  const int64_t order = file_doc({"PN-1", names_["PULLA"], {{0, "1", "10000", "", "Order"}}});
  const int64_t quote =
      file_doc({"PN-1", names_["PULLA"], {{0, "1", "10000", "", "Quote"}}, ord_flag_quote});
  const int64_t quote_only =
      file_doc({"PN-2", names_["PULLA"], {{0, "1", "10000", "", "Quote"}}, ord_flag_quote});
  struct Case {
    const char *typed;
    int64_t found;        // 0: refused
    const char *number;   // "SO" afterwards
    const char *message;  // what the refusal says
  };
  const Case cases[] = {
      {"PN-1", order, "PN-1", nullptr},           {"PN-1/Q", quote, "PN-1", nullptr},
      {"pn-1/q", quote, "PN-1", nullptr},         {"PN-1/O", order, "PN-1", nullptr},
      {"PN-2", quote_only, "PN-2", nullptr},      {"PN-2/O", 0, "PN-2/O", "Order not found"},
      {"PN-9/Q", 0, "PN-9/Q", "Quote not found"}, {"PN-9", 0, "PN-9", "Order not found"},
  };
  for (const Case &c : cases) {
    open_invoice();
    // The customer who owns the documents is entered first, so no question about a foreign
    // document gets in the way.
    enter_customer("PULLA");
    pull(c.typed);
    const std::vector<std::string> messages = take_messages();
    EXPECT_EQ(s_.link(w_, "SO"), c.found) << c.typed;
    EXPECT_EQ(s_.value(w_, "SO"), c.number) << c.typed;
    if (c.found) {
      // The line's description tells which of the two documents sharing the number was really
      // pulled.
      EXPECT_EQ(s_.value(w_, "DS"), c.found == order ? "Order" : "Quote") << c.typed;
    } else {
      EXPECT_TRUE(logged(messages, c.message)) << c.typed;
      EXPECT_EQ(s_.value(w_, "DS"), "") << c.typed;
    }
  }
}

// The company also holds documents of other tests, so the list is checked for the presence or
// absence of the PL numbers and not for its length. Completed documents are left out; expired
// quotes are still listed.
TEST_F(OrderPull, TheStarListsTheOpenDocumentsOfTheCustomerOrOfEveryone) {
  file_doc({"PL-1", names_["PULLA"], {{0, "1", "10000", "", "Alpha order"}}});
  // The last day of validity is day 1, long before any invoice date, so this quote has expired.
  file_doc(
      {"PL-2", names_["PULLA"], {{0, "1", "10000", "", "Alpha quote"}}, ord_flag_quote, "", 1});
  file_doc({"PL-3", names_["PULLB"], {{0, "1", "10000", "", "Beta order"}}});
  file_doc({"PL-4", names_["PULLB"], {{0, "1", "10000", "", "Beta done"}}, ord_flag_complete});
  struct Case {
    const char *customer;  // typed at "NM" first, "" for none
    const char *typed;
    std::vector<std::string> listed, left_out;
  };
  const Case cases[] = {
      {"", "*", {"PL-1", "PL-2", "PL-3"}, {"PL-4"}},
      {"PULLA", "*", {"PL-1", "PL-2"}, {"PL-3", "PL-4"}},
      {"PULLA", "*/Q", {"PL-2"}, {"PL-1", "PL-3"}},
      {"", "*/O", {"PL-1", "PL-3"}, {"PL-2", "PL-4"}},
  };
  for (const Case &c : cases) {
    open_invoice();
    if (*c.customer) enter_customer(c.customer);
    pull(c.typed, "0");  // the list is left without a choice
    take_messages();
    std::string rows;
    // Each row starts with the document number followed by "|". Searching for the number together
    // with the bar keeps "PL-1" from matching a longer number such as "PL-10".
    for (const std::string &r : test_pick_rows(w_)) rows += r + "\n";
    for (const std::string &n : c.listed)
      EXPECT_NE(rows.find(n + "|"), std::string::npos) << c.customer << c.typed << "\n" << rows;
    for (const std::string &n : c.left_out)
      EXPECT_EQ(rows.find(n + "|"), std::string::npos) << c.customer << c.typed << "\n" << rows;
    // Leaving the list without a choice must not link anything.
    EXPECT_EQ(s_.link(w_, "SO"), 0) << c.typed;
  }
  // The expired quote says so in its row; the order's row carries its cycle code there.
  open_invoice();
  enter_customer("PULLA");
  pull("*", "0");
  const std::vector<std::string> rows = test_pick_rows(w_);
  bool expired = false;
  for (const std::string &r : rows)
    if (r.rfind("PL-2|", 0) == 0) expired = r.find("expired") != std::string::npos;
  EXPECT_TRUE(expired);
  take_messages();
}

// Typing PS-1 would find the order, as a bare number prefers it. Picking the quote's row must
// therefore go by the record chosen and not by looking its number up again.
TEST_F(OrderPull, TheRowChosenIsPulledEvenWhenAnOrderSharesItsNumber) {
  file_doc({"PS-1", names_["PULLC"], {{0, "1", "10000", "", "Shared order"}}});
  const int64_t quote =
      file_doc({"PS-1", names_["PULLC"], {{0, "1", "10000", "", "Shared quote"}}, ord_flag_quote});
  enter_customer("PULLC");
  // "2" answers the list with its second row, which is rows[1] below.
  pull("*", "2");
  take_messages();
  const std::vector<std::string> rows = test_pick_rows(w_);
  // The exact count holds only while no other test files a document for PULLC.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[1].find("|Q|"), std::string::npos) << rows[1];
  EXPECT_EQ(s_.link(w_, "SO"), quote);
  EXPECT_EQ(s_.value(w_, "SO"), "PS-1");
  EXPECT_EQ(s_.value(w_, "DS"), "Shared quote");
}

TEST_F(OrderPull, ACustomerWithoutOpenDocumentsIsTold) {
  struct Case {
    const char *customer;
    const char *typed;
    bool star_key;  // the list asked for with the exit key '*'
    const char *message;
  };
  const Case cases[] = {
      {"PULLD", "", true, "Customer has no open orders"},
      {"PULLD", "*/O", false, "Customer has no open orders"},
      {"PULLB", "*/Q", false, "Customer has no open quotes"},
  };
  for (const Case &c : cases) {
    open_invoice();
    enter_customer(c.customer);
    pull(c.typed, "N", c.star_key);
    const std::vector<std::string> messages = take_messages();
    EXPECT_TRUE(logged(messages, c.message)) << c.customer << c.typed;
    EXPECT_EQ(s_.value(w_, "SO"), "") << c.customer << c.typed;
    EXPECT_EQ(s_.link(w_, "SO"), 0) << c.customer << c.typed;
    EXPECT_NE(w_->pws_flags1 & pws1_stay, 0u) << "the cursor stays on the prompt";
  }
}

TEST_F(OrderPull, ALineWhoseItemNeedsASerialWithoutOneIsMarkedForFiling) {
  // The item is flagged as needing an auxiliary record, and the order line below gives none.
  const int64_t item = file_test_item(db_, {"PSERIAL", "Serial pumps", "", get_item_aux_required});
  ASSERT_NE(item, 0);
  // The pump is put on the second line, behind one without an item, so that the marked line number
  // can't be right by accident.
  file_doc({"PX-1",
            names_["PULLA"],
            {{0, "1", "10000", "1", "Plain"}, {item, "1", "500000", "1", "Pump"}}});
  pull("PX-1");
  const std::vector<std::string> messages = take_messages();
  EXPECT_TRUE(logged(messages, "Auxiliary record required"));
  // The pull still brings the line in. It leaves the prompt and the line in the block, and the
  // checks below expect both the mark and the line.
  EXPECT_EQ(b_->inv_error, s_.prompt(w_, "SO"));
  EXPECT_EQ(b_->inv_error_line, 2);
  EXPECT_EQ(s_.value(w_, "DS", 2), "Pump");
}

TEST_F(OrderPull, TheCustomerComesFromTheDocumentOrMustMatchIt) {
  const int64_t order = file_doc({"PC-1", names_["PULLA"], {{0, "1", "10000", "", "Alpha"}}});
  const int64_t quote =
      file_doc({"PC-2", names_["PULLA"], {{0, "1", "10000", "", "Alpha"}}, ord_flag_quote});
  // No customer on the invoice: the document's.
  pull("PC-1");
  take_messages();
  // The link and the visible code are separate values on the screen, and both have to be filled.
  EXPECT_EQ(s_.link(w_, "NM"), names_["PULLA"]);
  EXPECT_EQ(s_.value(w_, "NM"), "PULLA");
  EXPECT_EQ(s_.link(w_, "SO"), order);

  // A document of another customer raises a question. "N" refuses it: no lines come in and the
  // typed number stays. "Y" on the quote brings the lines in and blanks the number. In each case
  // the invoice keeps PULLB.
  struct Case {
    const char *typed;
    const char *answer;
    const char *message;
    bool lines;  // the lines came in
  };
  const Case cases[] = {
      {"PC-1", "N", "Order does not belong to customer", false},
      {"PC-2", "N", "Quote does not belong to customer", false},
      {"PC-2", "Y", "Quote does not belong to customer", true},
  };
  for (const Case &c : cases) {
    open_invoice();
    enter_customer("PULLB");
    pull(c.typed, c.answer);
    const std::vector<std::string> messages = take_messages();
    EXPECT_TRUE(logged(messages, c.message)) << c.typed << c.answer;
    // A quote used anyway fills the invoice but is not linked, so filing leaves it alone.
    EXPECT_EQ(s_.link(w_, "SO"), 0) << c.typed << c.answer;
    EXPECT_EQ(s_.value(w_, "SO"), c.lines ? "" : c.typed) << c.typed << c.answer;
    EXPECT_EQ(s_.value(w_, "DS"), c.lines ? "Alpha" : "") << c.typed << c.answer;
    EXPECT_EQ(s_.link(w_, "NM"), names_["PULLB"]) << c.typed << c.answer;
  }
  (void)quote;
}

TEST_F(OrderPull, TheHeaderComesFromTheDocument) {
  test_doc d{"PH-1", names_["PULLA"], {{0, "1", "10000", "", "Header"}}};
  d.terms = "CASH";
  d.po = "PO-77";
  d.salesman = names_["PULLREP"];
  const int64_t dma = file_doc(d);
  // Typed before the pull, so there is something for the document's address lines to replace.
  s_.put(w_, "OO", "Typed address");
  pull("PH-1");
  take_messages();
  EXPECT_EQ(s_.link(w_, "SO"), dma);
  EXPECT_EQ(s_.value(w_, "SM"), "PULLREP");
  EXPECT_EQ(s_.link(w_, "SM"), names_["PULLREP"]);
  EXPECT_EQ(s_.value(w_, "PO"), "PO-77");
  // Only the beginning is compared, as the prompt may show more than the terms code.
  EXPECT_EQ(s_.value(w_, "TR").rfind("CASH", 0), 0u) << s_.value(w_, "TR");
  // Cash terms: the cash account takes the payment.
  EXPECT_EQ(s_.value(w_, "CC"), b_->acct_def_h_text);
  EXPECT_EQ(s_.value(w_, "OO"), "") << "the document's address lines replace the typed ones";
}

// The ship via comes from the document; a document without one (as an order made from a quote
// may be) keeps the invoice's own, which the company's default gave it: it is not blanked.
TEST_F(OrderPull, TheShipViaComesFromTheDocumentOrStaysTheInvoices) {
  struct {
    const char *number, *via, *shown;
  } cases[] = {{"SV-1", "FREIGHT EXPRESS", "FREIGHT EXPRESS"}, {"SV-2", "", "UPS GROUND"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.number);
    test_doc d{c.number, names_["PULLB"], {{0, "1", "10000", "", "Via"}}};
    d.via = c.via;
    file_doc(d);
    // Put back for each case, because the loop stays on one screen: without it the second case
    // would still show the "FREIGHT EXPRESS" of the first. The second pull meets an invoice that
    // already has lines, but the header is still refreshed.
    s_.put(w_, "SV", "UPS GROUND");
    pull(c.number);
    take_messages();
    EXPECT_EQ(s_.value(w_, "SV"), c.shown);
  }
}

TEST_F(OrderPull, ACompletedOrAnExpiredDocumentOnlyWarns) {
  // Validity is judged against the invoice's own date, so the cases are built from it and not from
  // a fixed day.
  const uint16_t today = b_->doc_date;
  // With a date of 0, today - 1 would wrap to 65535 in the cast and today itself would mean "no
  // last day", and neither case would test the limit any more.
  ASSERT_NE(today, 0);
  struct Case {
    test_doc doc;
    const char *warning;  // nullptr: none
  };
  // The limit is inclusive: a quote whose last day is the invoice date gives no warning, one day
  // earlier does. A quote without a last day does not expire.
  const Case cases[] = {
      {{"PW-1", names_["PULLA"], {{0, "1"}}, ord_flag_complete},
       "This sales order has been completed"},
      {{"PW-2", names_["PULLA"], {{0, "1"}}, ord_flag_quote | ord_flag_complete},
       "This quote has been completed"},
      {{"PW-3", names_["PULLA"], {{0, "1"}}, ord_flag_quote, "", static_cast<uint16_t>(today - 1)},
       "This quote has expired"},
      {{"PW-4", names_["PULLA"], {{0, "1"}}, ord_flag_quote, "", today}, nullptr},
      {{"PW-5", names_["PULLA"], {{0, "1"}}, ord_flag_quote}, nullptr},
  };
  for (const Case &c : cases) {
    const int64_t dma = file_doc(c.doc);
    open_invoice();
    pull(c.doc.number);
    const std::vector<std::string> messages = take_messages();
    if (c.warning) {
      EXPECT_TRUE(logged(messages, c.warning)) << c.doc.number;
    } else {
      EXPECT_FALSE(logged(messages, "expired")) << c.doc.number;
      EXPECT_FALSE(logged(messages, "completed")) << c.doc.number;
    }
    // Checked for every case, warned or not: the document is linked and its line comes in.
    EXPECT_EQ(s_.link(w_, "SO"), dma) << c.doc.number;
    EXPECT_EQ(s_.value(w_, "QO"), "1") << c.doc.number;
  }
}

// An ordinary order gives up each line whose open quantity is not "0", an unset one included. A
// standing order also gives a line with "0" open when its ordered quantity is zero or unset, but
// not one with a real count: of its four lines "Counted", with 4 ordered and 0 open, stays behind.
TEST_F(OrderPull, OpenLinesArePulledAndAStandingOrderKeepsItsExhaustedOnes) {
  struct Case {
    const char *what;
    const char *cycle;
    std::vector<doc_line> lines;
    std::vector<std::string> pulled;  // descriptions of the invoice's lines, in order
  };
  const Case cases[] = {
      {"ordinary",
       "",
       {{0, "2", "10000", "2", "Open"},
        {0, "0", "10000", "3", "Done"},
        {0, "", "10000", "", "Empty"}},
       {"Open", "Empty"}},
      {"standing",
       "30",
       {{0, "2", "10000", "2", "Open"},
        {0, "0", "10000", "0", "Cycled"},
        {0, "0", "10000", "", "No count"},
        {0, "0", "10000", "4", "Counted"}},
       {"Open", "Cycled", "No count"}},
  };
  int n = 0;
  for (const Case &c : cases) {
    // Kept in a named string, as the document below holds only a pointer into it.
    const std::string number = "PO-" + std::to_string(++n);
    test_doc d{number.c_str(), names_["PULLA"], c.lines};
    d.cycle = c.cycle;
    file_doc(d);
    open_invoice();
    pull(number.c_str());
    take_messages();
    for (size_t i = 0; i < c.pulled.size(); ++i)
      EXPECT_EQ(s_.value(w_, "DS", static_cast<uint16_t>(i + 1)), c.pulled[i]) << c.what << i;
    // The line after the last expected one must be empty, which shows that no skipped line came in
    // and left no gap.
    EXPECT_EQ(s_.value(w_, "DS", static_cast<uint16_t>(c.pulled.size() + 1)), "") << c.what;
    EXPECT_EQ(s_.value(w_, "QO", 1), "2") << c.what;
    EXPECT_EQ(s_.value(w_, "QS", 1), "2") << c.what;
    // A standing order's date is no order date: each invoice made from it is its own.
    char filed[16] = "";
    str_from_date8(order_day, filed, sizeof filed);
    // Both sides are truth values: the date shown must equal the filed one for the ordinary order,
    // and must differ from it for the standing one.
    EXPECT_EQ(s_.value(w_, "OD") == filed, *c.cycle == 0) << c.what << " " << s_.value(w_, "OD");
  }
}

TEST_F(OrderPull, LinesComeOnlyIntoAnInvoiceWithoutLines) {
  // The values between the lines and the purchase order number are fillers for flags, cycle, last
  // day and terms, which these documents do not use.
  const int64_t first = file_doc(
      {"PE-1", names_["PULLA"], {{0, "1", "10000", "", "First"}}, 0, "", 0, "", "PO-FIRST"});
  const int64_t second = file_doc(
      {"PE-2", names_["PULLA"], {{0, "3", "20000", "", "Second"}}, 0, "", 0, "", "PO-SECOND"});
  // Both pulls go into the same screen on purpose, with no open_invoice between them.
  pull("PE-1");
  pull("PE-2");
  take_messages();
  // The second document refreshes the header and the link only.
  EXPECT_EQ(s_.value(w_, "DS", 1), "First");
  EXPECT_EQ(s_.value(w_, "DS", 2), "");
  // Still the first document's quantity, not the 3 of the second.
  EXPECT_EQ(s_.value(w_, "QO", 1), "1");
  EXPECT_EQ(s_.value(w_, "PO"), "PO-SECOND");
  EXPECT_EQ(s_.link(w_, "SO"), second);
  (void)first;
}

TEST_F(OrderPull, APulledLineKeepsItsPriceOrIsPricedFromItsItem) {
  b_->up_mode = 4;
  // The vase has a list price; the tulip's line carries one of its own.
  {
    si_module_ptr v(rcredl(db_, low_word(items_["VASE"]), high_word(items_["VASE"])));
    ASSERT_NE(v, nullptr);
    // A list price of 7.5000, which the order's vase line without a price should pick up.
    fld_put(v.get(), 9, 1, "75000");
    // release() hands the module over to rcwrtd, so the pointer does not free it as well.
    ASSERT_NE(rcwrtd(db_, v.release()), 0);
  }
  file_doc({"PP-1",
            names_["PULLA"],
            {{items_["TULIP"], "2", "123456", "2", "Priced tulips", "Y"},
             {items_["VASE"], "3", "", "3", "", "N"}}});
  pull("PP-1");
  take_messages();
  // Amounts have two decimals where prices have four. 2 at 12.3456 is 24.6912, shown as 2469; 3 at
  // the list price of 7.5000 is 22.50, shown as 2250. The vase's description comes from the item
  // too, as its order line has none.
  const struct {
    const char *label;
    uint16_t line;
    const char *text;
  } cases[] = {
      {"IN", 1, "PTULIP"},     {"UP", 1, "123456"}, {"AM", 1, "2469"},  {"QS", 1, "2"},
      {"TX", 1, "Y"},          {"IN", 2, "PVASE"},  {"UP", 2, "75000"}, {"AM", 2, "2250"},
      {"DS", 2, "Pull vases"}, {"TX", 2, "N"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(s_.value(w_, c.label, c.line), c.text) << c.label << " line " << c.line;
  EXPECT_EQ(s_.link(w_, "IN", 1), items_["TULIP"]);
}

TEST_F(OrderPull, ThePulledLineIsCostedAsStockGoingOut) {
  // Two cost layers, at 3.00 and 9.00: units going out cost what the stock holds them at
  // (stock coming in would be costed at the nothing the line passes in).
  const int64_t item = file_test_item(db_, {"PLAYER", "Layered pots"});
  ASSERT_NE(item, 0);
  ASSERT_TRUE(add_test_stock(db_, item, 20000, 0, 0, 0, "30000"));
  ASSERT_TRUE(add_test_stock(db_, item, 20000, 0, 0, 0, "90000"));
  // The sales price of 10.00 differs from both layer costs, so it can't be mistaken for the cost
  // checked below.
  file_doc({"PK-1", names_["PULLA"], {{item, "2", "100000", "2", "Pots"}}});
  pull("PK-1");
  take_messages();
  // On the scale of the layers this is 6.00.
  EXPECT_EQ(s_.value(w_, "UC"), "60000");
  // Nothing moved.
  si_module_ptr r = read(item);
  ASSERT_NE(r, nullptr);
  // The first layer still holds its full quantity: a pull only works out the cost, and stock is
  // not touched by it.
  EXPECT_EQ(si_field_text(r.get(), 8, 1), "20000");
}

TEST_F(OrderPull, TheSalesAccountOfALineWithoutOneTakesTheLastBreakItReaches) {
  // Price columns: column 1 the first, columns 2 and 3 quantity breaks at 1 and 5 units.
  {
    si_module_ptr v(rcredl(db_, low_word(items_["VASE"]), high_word(items_["VASE"])));
    ASSERT_NE(v, nullptr);
    // Break quantities carry two implied decimals, so "100" is 1 unit and "500" is 5. The first
    // column gets none, as it applies below every break.
    const std::pair<int16_t, const char *> breaks[] = {{1, ""}, {2, "100"}, {3, "500"}};
    for (const auto &[e, q] : breaks)
      if (*q) fld_put(v.get(), 10, e, q);
    // In column order, so accounts[e - 1] belongs to column e. The vase is shared by the suite,
    // and these columns stay on it for tests that run later.
    const char *const accounts[] = {"4993", "4995", "4994"};
    for (int16_t e = 1; e <= 3; ++e) {
      const int64_t a = accounts_[accounts[e - 1]];
      fld_put_dint(v.get(), 4, e, low_word(a), high_word(a));
    }
    ASSERT_NE(rcwrtd(db_, v.release()), 0);
  }
  struct Case {
    const char *open;
    const char *account;
  };
  // 10 and exactly 5 units reach the break at 5 and take column 3; 3 units reach only the break at
  // 1 and take column 2; 0.5 reaches neither and falls back to column 1.
  const Case cases[] = {{"10", "4994"}, {"5", "4994"}, {"3", "4995"}, {"0.5", "4993"}};
  int n = 0;
  for (const Case &c : cases) {
    const std::string number = "PA-" + std::to_string(++n);
    file_doc({number.c_str(), names_["PULLA"], {{items_["VASE"], c.open, "10000", c.open, "V"}}});
    open_invoice();
    pull(number.c_str());
    take_messages();
    EXPECT_EQ(s_.link(w_, "AC"), accounts_[c.account]) << c.open;
    EXPECT_EQ(s_.value(w_, "AC").rfind(c.account, 0), 0u) << c.open << " " << s_.value(w_, "AC");
  }
  // A line that has its account keeps it.
  file_doc({"PA-9",
            names_["PULLA"],
            {{items_["VASE"], "10", "10000", "10", "V", "", accounts_["4996"], accounts_[".76"]}}});
  open_invoice();
  pull("PA-9");
  take_messages();
  // 10 units would otherwise have led to 4994, so this shows that the line's own account wins over
  // the breaks.
  EXPECT_EQ(s_.link(w_, "AC"), accounts_["4996"]);
}

TEST_F(OrderPull, ThePulledInvoiceFiledTakesItsLinesOffTheOrder) {
  const int64_t order =
      file_doc({"PF-1",
                names_["PULLA"],
                {{0, "2", "50000", "2", "Filed line", "N", accounts_["4996"]},
                 {0, "3", "20000", "3", "Half shipped", "N", accounts_["4996"]}}});
  pull("PF-1");
  take_messages();
  ASSERT_EQ(s_.link(w_, "SO"), order);
  // One of the three on the second line ships now.
  s_.put(w_, "QS", "1", 2);
  s_.put(w_, "SI", "PF-INV");
  // Posting works on the screen's fields, so it is run in the screen's context.
  as_screen([&] { si_post_invoice(w_, static_cast<uint16_t>(db_)); });
  take_messages();
  // The address of the filed invoice; 0 would mean that nothing was filed.
  ASSERT_NE(b_->doc_dma, 0);
  si_module_ptr inv = read(b_->doc_dma);
  ASSERT_NE(inv, nullptr);
  // The invoice record keeps the link back to the order it was made from.
  EXPECT_EQ(fld_dint(inv.get(), inv_fld_order, 1), order);
  si_module_ptr o = read(order);
  ASSERT_NE(o, nullptr);
  // The first line ships the full 2 that the pull filled in, 2 - 2 = 0. The second ships 1 of 3
  // and keeps 2 open, so the order must not be flagged complete.
  EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 1), "0");
  EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 2), "2");
  EXPECT_EQ(ord_flags(o.get()) & ord_flag_complete, 0);
}

TEST_F(OrderPull, AFiledLineWithoutItemTakesOffOnlyTheOrderLineOfItsOwnText) {
  // Neither line has an item, so the description is all that can match an invoice line to its
  // order line. The second has no description either.
  const int64_t order = file_doc({"PT-1",
                                  names_["PULLA"],
                                  {{0, "1", "50000", "1", "Delivery", "N", accounts_["4996"]},
                                   {0, "4", "20000", "4", "", "N", accounts_["4996"]}}});
  pull("PT-1");
  take_messages();
  ASSERT_EQ(s_.link(w_, "SO"), order);
  // Makes sure that the pull did not fill in a text of its own, which would give the second line
  // something to match by.
  ASSERT_EQ(s_.value(w_, "DS", 2), "");
  s_.put(w_, "SI", "PT-INV");
  as_screen([&] { si_post_invoice(w_, static_cast<uint16_t>(db_)); });
  take_messages();
  ASSERT_NE(b_->doc_dma, 0);
  si_module_ptr o = read(order);
  ASSERT_NE(o, nullptr);
  // Matched by "Delivery": 1 - 1 = 0 remains open.
  EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 1), "0");
  // Without a text nothing ties the invoice line to the order line.
  EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 2), "4");
}

}  // namespace
