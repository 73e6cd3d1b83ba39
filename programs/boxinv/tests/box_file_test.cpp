// Filing and printing on the box build's own invoice screen (BOXINV) of a running session: an
// invoice shown unchanged printed and closed, the save request ending in "Select:", the print
// runs of "PIM" in order, a voided invoice refused whichever way it is filed, a failed write,
// and what filed box invoices leave in the journal and in stock.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/rptrun.h"
#include "currency.h"
#include "filing.h"
#include "get/inv_adjust.h"
#include "host/session.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "post_invoice.h"
#include "programs/common/doc_filing.h"
#include "programs/common/order_record.h"
#include "programs/common/ticket_record.h"
#include "pws.h"
#include "record/index_key.h"
#include "record/integrity.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/exchange.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/screenmods.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "si_prompt.h"
#include "testsupport/company_db.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"
#include "testsupport/page_rows.h"
#include "testsupport/thread_pws.h"

namespace {

using billing_test::text_at;

constexpr uint16_t key_file = 319, key_save = 321, key_copy = 368, key_f8 = 318;
constexpr uint32_t right_add = 0x2, right_edit = 0x4, right_void = 0x8, right_change = 0x40,
                   right_delete = 0x80;
constexpr char time_ticket_table[] = "TIMETICKET";

// Time tickets and journal entries are told apart by their tables here.
int32_t kind_file(int32_t db, const char *kind) {
  const auto d = static_cast<int16_t>(db);
  if (std::string(kind) == "TIMETICKET") return dadfil(d, time_ticket_table);
  if (std::string(kind) == "GJ") return dadfil(d, get_journal_table);
  return 0;
}

class BoxFile : public billing_test::invoice_screen_test {
 protected:
  BoxFile() : invoice_screen_test(billing_test::box_build) {}
  static void SetUpTestSuite() { make_suite_company("boxinv_file_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    invoice_screen_test::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(get_define_tables(db_), up_ok);
    ASSERT_EQ(ord_define_table(db_), up_ok);
    uint16_t file = 0;
    ASSERT_EQ(up_define_table(db_, time_ticket_table, tt_index_by_employee, &file), up_ok);
    billing_test::grant_invoice_rights(
        billing_test::clerk, right_add | right_edit | right_void | right_change | right_delete);
    ASSERT_NO_FATAL_FAILURE(file_company(
        "Box", '6',
        {"BOXCO", "Box Company", tn_customer, 0, "Omaha", "NE", "68102", "", "", "5 Oak Road"},
        {"BOX1", "Roses"}));
    ASSERT_NO_FATAL_FAILURE(open_screen());
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    printed_.listen();
    ASSERT_EQ(up_store_set(nullptr, "PIM", ""), up_ok);
    take_messages();
  }
  void TearDown() override {
    printed_.stop();
    up_store_set(nullptr, "PIM", "");
    si_set_post_fault(si_post_fault::none);
    invoice_screen_test::TearDown();
  }

  // Two roses of the item charged to the customer, and a packing line without an item that
  // shows a cost of its own.
  void enter_invoice(const char *number, const char *shipped = "2", const char *amount = "2469",
                     const char *total = "2673") {
    const text_at texts[] = {
        {"SI", 1, number},    {"NM", 1, "BOXCO"}, {"DT", 1, "12032026"}, {"PO", 1, "PO-9"},
        {"IN", 1, "BOX1"},    {"DS", 1, "Roses"}, {"QO", 1, shipped},    {"QS", 1, shipped},
        {"UP", 1, "1235"},    {"AM", 1, amount},  {"TX", 1, "Y"},        {"UC", 1, "55000"},
        {"DS", 2, "Packing"}, {"QO", 2, "1"},     {"QS", 2, "1"},        {"UC", 2, "30000"},
        {"TX", 2, "N"},       {"TA", 1, "204"},   {"TT", 1, total},
    };
    put_texts(texts);
    s_.put_link(w_, "NM", customer_);
    s_.put_link(w_, "IN", item_);
    put_accounts();
    put_line_accounts(2);
    b_->cur_tax_rate = 0.0825;
    b_->entered = 1;
  }

  // The box build's file key (savefile for the save key); a question gets answer.
  void file(uint16_t end_key = key_file, const char *answer = "N") {
    const bool save = end_key == key_save || end_key == key_copy;
    run(save ? "savefile" : "file", end_key, answer);
  }

  // Row 0 of each page printed since the last clear_pages.
  std::vector<std::string> pages() const { return printed_.rows(); }
  void clear_pages() { printed_.clear(); }

  // The entry's lines; its document and customer checked on the way.
  std::vector<trn_line> entry_lines(int64_t entry, int64_t document) {
    trn_entry head{};
    EXPECT_EQ(trn_read(db_, entry, &head, nullptr, 0), 0);
    std::vector<trn_line> lines(static_cast<size_t>(head.line_count));
    EXPECT_EQ(trn_read(db_, entry, &head, lines.data(), head.line_count), 0);
    EXPECT_EQ(head.document, document);
    EXPECT_EQ(head.name, customer_);
    return lines;
  }
  int64_t on_hand() {
    const si_module_ptr r = read(item_);
    int64_t q = 0;
    if (r)
      for (const inv_layer &l : inv_read_layers(r.get())) q += l.quantity;
    return q;
  }
  // The messages that are no report run's status text.
  std::vector<std::string> complaints() {
    std::vector<std::string> out;
    for (const std::string &m : messages())
      if (m.find("No print server answers") == std::string::npos &&
          (m.find("did not") != std::string::npos || m.find("Can't") != std::string::npos ||
           m.find("could not") != std::string::npos || m.find("error") != std::string::npos))
        out.push_back(m);
    return out;
  }

  page_rows printed_;
};

TEST_F(BoxFile, AnUnchangedShownInvoiceWritesNothingPrintsByPimAndStartsANewInvoice) {
  enter_invoice("B-1");
  file();
  const int64_t dma = invoice("B-1");
  ASSERT_NE(dma, 0);
  const int64_t entry = entry_of(dma);
  ASSERT_NE(entry, 0);
  const si_module_ptr before = read(dma);
  ASSERT_NE(before, nullptr);
  const int64_t receivable = balance("1196");
  messages();

  show(dma, false);
  ASSERT_EQ(s_.value(w_, "@"), "Select:");
  ASSERT_EQ(up_store_set(nullptr, "PIM", "8"), up_ok);
  clear_pages();
  file();
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  // Printed by the setting.
  const std::vector<std::string> rows = pages();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("Invoice B-1"), std::string::npos) << rows[0];
  // Nothing written: the record, its entry and the receivable are as filed.
  const si_module_ptr after = read(dma);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(rccmp(after.get(), before.get()), 0);
  EXPECT_EQ(entry_of(dma), entry);
  EXPECT_EQ(balance("1196"), receivable);
  // A new invoice begins on page 1 with the cursor on the number.
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
  EXPECT_NE(s_.value(w_, "SI"), "B-1");
  EXPECT_EQ(s_.value(w_, "DS"), "");
  EXPECT_EQ(b_->doc_dma, 0);
  EXPECT_EQ(b_->doc_rec, nullptr);
  EXPECT_EQ(w_->cur_prompt, s_.prompt(w_, "SI"));
  EXPECT_EQ(w_->cur_line, 1);
  EXPECT_TRUE(sound());
}

TEST_F(BoxFile, ASaveRequestEndsInSelectWithoutPrinting) {
  ASSERT_EQ(up_store_set(nullptr, "PIM", "89A"), up_ok);
  struct Case {
    const char *number;
    bool shown_first;  // the invoice is filed first and saved shown unchanged
  };
  for (const Case c : {Case{"S-1", false}, Case{"S-2", true}}) {
    SCOPED_TRACE(c.number);
    new_invoice();
    enter_invoice(c.number);
    if (c.shown_first) {
      file();
      ASSERT_NE(invoice(c.number), 0);
      show(invoice(c.number), false);
    }
    clear_pages();
    messages();
    file(key_save);
    EXPECT_EQ(complaints(), std::vector<std::string>{});
    EXPECT_NE(invoice(c.number), 0);
    EXPECT_EQ(pages(), std::vector<std::string>{});
    EXPECT_EQ(s_.value(w_, "@"), "Select:");
    EXPECT_EQ(s_.value(w_, "SI"), c.number);
    EXPECT_EQ(s_.value(w_, "DS"), "Roses") << "the filed invoice stays on the screen";
    EXPECT_EQ(b_->savefile_321, 0);
    EXPECT_EQ(b_->doc_dma, invoice(c.number)) << "shown from its record";
    EXPECT_EQ(b_->edit_mode, 0);
  }
  // Filed again unchanged, it is printed and a new invoice begins.
  clear_pages();
  file();
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  EXPECT_EQ(pages().size(), 3u);
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
  EXPECT_EQ(s_.value(w_, "DS"), "");
}

TEST_F(BoxFile, APimOf89APrintsTheFormThePickingListAndThePackingSlipInOrder) {
  ASSERT_EQ(up_store_set(nullptr, "PIM", "A98"), up_ok);
  enter_invoice("P-1");
  file();
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  ASSERT_NE(invoice("P-1"), 0);
  const std::vector<std::string> rows = pages();
  const char *forms[] = {"INVOICE", "PICKING LIST", "PACKING SLIP"};
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(rows[i].find(forms[i]), std::string::npos) << rows[i];
    EXPECT_NE(rows[i].find("Invoice P-1"), std::string::npos) << rows[i];
  }
}

// With the copy request the filed invoice stays as a new one: the next number, today, no payment
// or flags, counted as changed, both requests cleared; nothing is printed.
TEST_F(BoxFile, ACopyRequestKeepsTheFiledInvoiceAsANewOneWithTheNextNumber) {
  ASSERT_EQ(up_store_set(nullptr, "PIM", "8"), up_ok);
  ASSERT_EQ(smod_store_number(db_, "si", "si", 0, globals_block()->station_id, "K-1"), 0);
  enter_invoice("K-1");
  s_.put(w_, "FL", "4");
  clear_pages();
  file(key_copy, "Y");
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  EXPECT_NE(invoice("K-1"), 0);
  EXPECT_EQ(pages(), std::vector<std::string>{});
  char today[12] = {};
  acc_today(today);
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
  EXPECT_EQ(s_.value(w_, "SI"), "K-2");
  EXPECT_EQ(s_.value(w_, "DT"), today);
  EXPECT_EQ(s_.value(w_, "FL"), "");
  EXPECT_EQ(s_.value(w_, "DS"), "Roses");
  EXPECT_EQ(b_->savefile_321, 0);
  EXPECT_EQ(b_->copy_req, 0);
  EXPECT_EQ(b_->entered, 1);
  EXPECT_EQ(b_->doc_dma, 0);
  file();
  EXPECT_NE(invoice("K-2"), 0) << "filed, the copy is an invoice of its own";
  messages();
}

// Filed for a card void (save request 2), a paid invoice is stored without its paid mark and
// stays loaded for the void that follows.
TEST_F(BoxFile, ACardVoidsFilingDropsThePaidMarkAndKeepsTheInvoiceLoaded) {
  enter_invoice("CV-1");
  // What was paid on it, as the totals show it.
  as_screen([&] {
    b_->paid_amount = 2673;
    b_->savefile_321 = 2;
  });
  file();
  const int64_t dma = invoice("CV-1");
  ASSERT_NE(dma, 0);
  const si_module_ptr r = read(dma);
  ASSERT_NE(r, nullptr);
  uint8_t flags[2] = {};
  fld_raw_copy(r.get(), inv_item_flags, flags, 2);
  EXPECT_EQ(flags[0] & inv_flag_paid, 0);
  EXPECT_NE(b_->doc_rec, nullptr);
  EXPECT_EQ(b_->savefile_321, 0);
  EXPECT_EQ(s_.value(w_, "@"), "Select:");
  new_invoice();
  // Filed so by the file key, the same invoice is paid.
  enter_invoice("CV-2");
  as_screen([&] { b_->paid_amount = 2673; });
  file();
  const si_module_ptr paid = read(invoice("CV-2"));
  ASSERT_NE(paid, nullptr);
  fld_raw_copy(paid.get(), inv_item_flags, flags, 2);
  EXPECT_NE(flags[0] & inv_flag_paid, 0);
  messages();
}

// The print key prints the form of the invoice shown, and nothing else the setting names.
TEST_F(BoxFile, ThePrintKeyPrintsTheFormAlone) {
  enter_invoice("F-1");
  file(key_save);
  ASSERT_NE(invoice("F-1"), 0);
  ASSERT_EQ(up_store_set(nullptr, "PIM", "89A"), up_ok);
  clear_pages();
  messages();
  ASSERT_EQ(call("print"), drive_ok);
  const std::vector<std::string> rows = pages();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("INVOICE"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("Invoice F-1"), std::string::npos) << rows[0];
  EXPECT_EQ(complaints(), std::vector<std::string>{});
}

// Where the unit prices show two decimals, the box prices go on file with the four the record
// keeps, as the unit prices do.
TEST_F(BoxFile, BoxPricesGoOnFileScaledAsTheUnitPricesAre) {
  enter_invoice("FP-1");
  s_.put(w_, "FP", "1235");
  as_screen([&] { b_->up_mode = 2; });
  file(key_save);
  const int64_t dma = invoice("FP-1");
  ASSERT_NE(dma, 0);
  const std::string price = field_of(dma, inv_fld_price);
  EXPECT_NE(price, "1235") << "scaled to four decimals";
  EXPECT_EQ(field_of(dma, 44), price);
  messages();
}

// A voided invoice is not filed by the file key; the save key un-voids it (box_void_test).
TEST_F(BoxFile, AVoidedInvoiceIsRefusedByTheFileKey) {
  enter_invoice("V-1");
  file();
  const int64_t dma = invoice("V-1");
  ASSERT_NE(dma, 0);
  messages();
  {
    si_module_ptr r(rcredl(db_, low_word(dma), high_word(dma)));
    ASSERT_NE(r, nullptr);
    fld_put_dint(r.get(), inv_item_flags, 2, inv_flag_void, 0);
    ASSERT_NE(rcwrtd(db_, r.release()), 0);
  }
  show(dma, true);
  s_.put(w_, "DS", "Lilies");
  file(key_file);
  EXPECT_EQ(messages(), std::vector<std::string>{"Can't alter voided document"});
  EXPECT_EQ(field_of(dma, inv_fld_describe), "Roses");
  EXPECT_EQ(s_.value(w_, "DS"), "Lilies") << "what was typed stays";
  EXPECT_TRUE(filing_lock_free());
}

TEST_F(BoxFile, AFailedWriteStopsFilingReleasesTheLockAndSaysSo) {
  ASSERT_EQ(up_store_set(nullptr, "PIM", "8"), up_ok);
  enter_invoice("X-1");
  si_set_post_fault(si_post_fault::before_journal);
  file();
  si_set_post_fault(si_post_fault::none);
  bool said = false;
  for (const std::string &m : messages())
    if (m.find("could not be filed") != std::string::npos) said = true;
  EXPECT_TRUE(said);
  EXPECT_EQ(invoice("X-1"), 0);
  EXPECT_EQ(pages(), std::vector<std::string>{}) << "nothing printed";
  EXPECT_EQ(s_.value(w_, "SI"), "X-1");
  EXPECT_EQ(s_.value(w_, "DS"), "Roses");
  EXPECT_EQ(balance("1196"), 0);
  EXPECT_TRUE(filing_lock_free());
  EXPECT_TRUE(sound());
  file();
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  EXPECT_NE(invoice("X-1"), 0);
  EXPECT_EQ(balance("1196"), 2673);
  EXPECT_EQ(pages().size(), 1u) << "printed once filed";
}

// Filed and refiled, the invoices, their entries and the stock agree: the item's roses leave
// stock once at their stock cost, the packing line without an item and without cost letters
// posts no cost, and the line's names go with the invoice.
TEST_F(BoxFile, FiledBoxInvoicesTheirEntriesAndStockReadBackConsistent) {
  ASSERT_TRUE(add_test_stock(db_, item_, 100000, 0, 0, 0, "40000"));
  const int64_t stock = on_hand();
  enter_invoice("C-1");
  const int64_t names[3] = {customer_, item_, accounts_.at("4996")};
  as_screen([&] {
    for (int k = 0; k < 3; ++k) si_prompt_put_link(static_cast<uint16_t>(46 + k), 1, names[k]);
  });
  file();
  enter_invoice("C-2", "3", "3705", "3909");
  file();
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  const int64_t one = invoice("C-1"), two = invoice("C-2");
  ASSERT_NE(one, 0);
  ASSERT_NE(two, 0);
  EXPECT_EQ(on_hand(), stock - 50000);
  {
    const si_module_ptr r = read(one);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(fld_dint(r.get(), 13, 1), names[0]);
    EXPECT_EQ(fld_dint(r.get(), 15, 1), names[1]);
    EXPECT_EQ(fld_dint(r.get(), 14, 1), names[2]);
  }

  // The first refiled for one rose more.
  show(one, true);
  for (const text_at &t : {text_at{"QO", 1, "3"}, text_at{"QS", 1, "3"}, text_at{"AM", 1, "3705"},
                           text_at{"TT", 1, "3909"}})
    s_.put(w_, t.label, t.text, t.line);
  file();
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  EXPECT_EQ(on_hand(), stock - 60000) << "the refile moved the difference only";

  for (const int64_t dma : {one, two}) {
    SCOPED_TRACE(dma);
    const int64_t entry = entry_of(dma);
    ASSERT_NE(entry, 0);
    int64_t sum = 0, cost = 0;
    for (const trn_line &l : entry_lines(entry, dma)) {
      sum += l.amount;
      if (l.account == accounts_.at("5996")) cost += l.amount;
    }
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(cost, 1200) << "three roses at 4.00, and nothing for the packing";
  }
  EXPECT_EQ(balance("1196"), 2 * 3909);
  EXPECT_EQ(balance("5996"), 2 * 1200);
  EXPECT_EQ(balance("1396"), -2 * 1200);
  EXPECT_TRUE(sound());
}

// Taking a refiled box invoice's shipped quantities back onto its order: a line with an item
// goes back to an order line of the item that names no other record, a line without one to the
// order line whose description its text begins with, and never to a line without a description.
TEST_F(BoxFile, ARefileGivesTheOrderBackWhatItsLinesMatch) {
  const int64_t lot = file_test_aux(db_, {"BL1", get_aux_lot, item_, 0, 50000, ""});
  ASSERT_NE(lot, 0);
  enter_invoice("O-1");
  file();
  const int64_t dma = invoice("O-1");
  ASSERT_NE(dma, 0);
  memory_module *r = rcalc(db_, ord_file(db_));
  ASSERT_NE(r, nullptr);
  fld_put(r, ord_fld_number, 1, "SO-1");
  ord_set_link(r, ord_link_customer, 1, customer_);
  const struct {
    int64_t item;
    const char *description;
  } order_lines[] = {{item_, "Roses"}, {0, "Packing"}, {0, ""}};
  for (int16_t n = 1; n <= 3; ++n) {
    ord_set_link(r, ord_link_item, n, order_lines[n - 1].item);
    fld_put(r, ord_fld_quantity, n, "2");
    fld_put(r, ord_fld_description, n, order_lines[n - 1].description);
    fld_put(r, ord_fld_open_qty, n, "0");
  }
  const int64_t order = rcwrt(db_, r);
  sb_free_module(r);
  ASSERT_NE(order, 0);

  as_screen([&] {
    for (memory_module **m : {&b_->doc_rec, &b_->tj_rec}) {
      if (*m) sb_free_module(*m);
      *m = nullptr;
    }
    b_->doc_rec = rcredlf(db_, low_word(dma), high_word(dma), si_invoice_file(db_));
    b_->doc_dma = dma;
    ASSERT_NE(b_->doc_rec, nullptr);
    memory_module *doc = b_->doc_rec;
    fld_put_dint(doc, inv_fld_order, 1, low_word(order), high_word(order));
    fld_put_dint(doc, inv_fld_lot, 1, low_word(lot), high_word(lot));
    fld_put(doc, inv_fld_describe, 2, "Packing box 3");
    fld_put(doc, inv_fld_describe, 3, "Wrap");
    fld_put(doc, inv_fld_shipped, 3, "1");
    si_reverse_invoice(w_, static_cast<uint16_t>(db_), si_reverse_refile, nullptr);
    for (memory_module **m : {&b_->doc_rec, &b_->tj_rec}) {
      if (*m) sb_free_module(*m);
      *m = nullptr;
    }
    b_->doc_dma = 0;
  });
  const si_module_ptr o = read(order);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 1), "2");
  EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 2), "1");
  EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 3), "0");
  messages();
}

// Voiding and deleting a box invoice take it off the time tickets, journal entries and other
// records that name it, as the sales invoice does.
TEST_F(BoxFile, VoidAndDeleteUnhookTheInvoiceFromTheRecordsThatNameIt) {
  acc_hooks kept{};
  acc_get_hooks(&kept);
  acc_hooks with = kept;
  with.kind_file = kind_file;
  acc_set_hooks(&with);
  struct Case {
    const char *number, *answer;
  };
  for (const Case c : {Case{"H-1", "V"}, Case{"H-2", "D"}}) {
    SCOPED_TRACE(c.answer);
    new_invoice();
    enter_invoice(c.number);
    // The entry charges a job, which lists the invoice.
    const int64_t job = file_test_job(db_, {c.number, "Box job"});
    ASSERT_NE(job, 0);
    s_.put_link(w_, "AC", job, 1, 5);
    file();
    const int64_t dma = invoice(c.number);
    ASSERT_NE(dma, 0);
    const int64_t other = 77;
    {
      si_module_ptr j(rcredl(db_, low_word(job), high_word(job)));
      ASSERT_NE(j, nullptr);
      fld_put_dint(j.get(), 17, 1, low_word(other), high_word(other));
      fld_put_dint(j.get(), 17, 2, low_word(dma), high_word(dma));
      ASSERT_NE(rcwrtd(db_, j.release()), 0);
    }
    const std::string tag = std::to_string(dma);
    struct linked {
      const char *table;
      int16_t links, texts;
      int64_t dma = 0;
    };
    linked records[] = {
        {time_ticket_table, 11, 25}, {get_journal_table, 6, 18}, {get_receipt_table, 10, 27}};
    for (linked &l : records) {
      l.dma = file_test_record(db_, l.table,
                               {{1, 1, "T"}, {l.texts, 1, "R"}, {l.texts, 2, tag.c_str()}},
                               {{l.links, 1, other}, {l.links, 2, dma}});
      ASSERT_NE(l.dma, 0) << l.table;
    }
    {
      si_module_ptr r(rcredl(db_, low_word(dma), high_word(dma)));
      ASSERT_NE(r, nullptr);
      for (int16_t e = 1; e <= 3; ++e)
        fld_put_dint(r.get(), 16, e, low_word(records[e - 1].dma), high_word(records[e - 1].dma));
      ASSERT_NE(rcwrtd(db_, r.release()), 0);
    }
    show(dma, false);
    messages();
    msg_script_expect("V = Void, D = Delete, Q = Quit", c.answer);
    ASSERT_EQ(session_key(s_.get(), w_, key_f8), session_ok);
    ASSERT_EQ(s_.wait(w_), session_idle);
    EXPECT_EQ(msg_script_pending(), 0);
    msg_script_clear();
    messages();
    EXPECT_EQ(invoice(c.number) != 0, c.answer[0] == 'V');
    {
      const si_module_ptr j = read(job);
      ASSERT_NE(j, nullptr);
      EXPECT_EQ(fld_dint_count(j.get(), 17), 1);
      EXPECT_EQ(fld_dint(j.get(), 17, 1), other);
    }
    for (const linked &l : records) {
      const si_module_ptr r = read(l.dma);
      ASSERT_NE(r, nullptr) << l.table;
      EXPECT_EQ(fld_dint(r.get(), l.links, 1), other) << l.table;
      EXPECT_EQ(fld_dint(r.get(), l.links, 2), 0) << l.table;
      EXPECT_EQ(si_field_text(r.get(), l.texts, 1), "R") << l.table;
      EXPECT_EQ(si_field_text(r.get(), l.texts, 2), "") << l.table;
    }
  }
  acc_set_hooks(&kept);
  EXPECT_EQ(balance("1196"), 0) << "both entries were taken back";
}

}  // namespace

// A customer billed in a foreign currency: the box invoice's amounts are the customer's and
// their companions the home ones (0.75 from the invoice's day on); the entry posts the home
// amounts, balanced.
TEST_F(BoxFile, AForeignCustomersInvoicePostsTheHomeAmounts) {
  ASSERT_TRUE(
      bill_in_currency(db_, "USD", customer_, "CAD", str_date_from_ymd(2026, 12, 3), 750000));
  store_next("B-CUR");
  enter_invoice("B-CUR");
  as_screen([&] {
    si_open_currency(w_, db_, customer_);
    si_totals(static_cast<uint16_t>(db_), 1);
  });
  for (const auto &[label, home] : {std::pair<const char *, const char *>{"AM$", "1852"},
                                    {"TA$", "153"},
                                    {"GT$", "2005"},
                                    {"TT$", "2005"}})
    EXPECT_EQ(s_.value(w_, label), home) << label;
  file();
  const int64_t dma = invoice("B-CUR");
  ASSERT_NE(dma, 0);
  int64_t sum = 0;
  for (const trn_line &l : entry_lines(entry_of(dma), dma)) sum += l.amount;
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(receivable(), 2005);
  EXPECT_EQ(xch_set_name_currency(db_, customer_, nullptr), xch_ok);
}

// The box screen's numbers are fixed, so the companions of the unit cost and the box price
// ("UC$", "FP$") do not follow them: they are found by their labels, and get the home amounts
// as the others do.
TEST_F(BoxFile, TheCostAndBoxPriceCompanionsGetTheirHomeAmounts) {
  ASSERT_TRUE(
      bill_in_currency(db_, "USD", customer_, "CAD", str_date_from_ymd(2026, 12, 3), 750000));
  store_next("B-CUC");
  enter_invoice("B-CUC");
  s_.put(w_, "UC", "1000");
  s_.put(w_, "FP", "1235");
  as_screen([&] {
    si_open_currency(w_, db_, customer_);
    si_totals(static_cast<uint16_t>(db_), 1);
  });
  EXPECT_EQ(s_.value(w_, "UC$"), "750");
  EXPECT_EQ(s_.value(w_, "FP$"), "926");
  // Leaving the foreign customer, they are emptied.
  as_screen([&] {
    si_open_currency(w_, db_, 0);
    si_totals(static_cast<uint16_t>(db_), 1);
  });
  EXPECT_EQ(s_.value(w_, "UC$"), "");
  EXPECT_EQ(s_.value(w_, "FP$"), "");
  EXPECT_EQ(xch_set_name_currency(db_, customer_, nullptr), xch_ok);
}
