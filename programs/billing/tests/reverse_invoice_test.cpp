// Reversing a posted invoice on the invoice screen of a running session: its journal entry
// voided, deleted or re-applied, its stock given back, its quantities put back onto its sales
// order, and the records that point at it (time tickets, journal entries, jobs, memos)
// unhooked.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "filing.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "post_invoice.h"
#include "programs/common/order_record.h"
#include "programs/common/ticket_record.h"
#include "pws.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"

namespace {

using billing_test::billing_session_test;

constexpr char time_ticket_table[] = "TIMETICKET";

// Time tickets (in the table the company database gets) and journal entries are told apart by
// their tables here.
int32_t kind_file(int32_t db, const char *kind) {
  // A kind other than these two gives 0, so the hook names no table for it.
  const auto d = static_cast<int16_t>(db);
  if (std::string(kind) == "TIMETICKET") return dadfil(d, time_ticket_table);
  if (std::string(kind) == "GJ") return dadfil(d, get_journal_table);
  return 0;
}

using billing_test::text_at;

// The company is made once for the suite, while the screen, accounts, customer and items are set
// up anew for every test. Stock and backorder are therefore checked as a change from a reading
// taken after posting, not as absolute figures. The screen's block b_ owns the loaded invoice and
// its entry; release() frees both.
class ReverseInvoice : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_reverse_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    billing_session_test::SetUp();
    db_ = static_cast<int16_t>(globals_block()->current_db);
    // The tables must be defined before anything is filed in them or looked up by kind. This runs
    // for each test, so it has to succeed on a company that already has them.
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    ASSERT_EQ(get_define_tables(db_), up_ok);
    ASSERT_EQ(ord_define_table(db_), up_ok);
    uint16_t file = 0;
    ASSERT_EQ(up_define_table(db_, time_ticket_table, tt_index_by_employee, &file), up_ok);
    const test_account chart[] = {{"4997", "Reverse sales"},   {"5997", "Reverse cost"},
                                  {"1397", "Reverse stock"},   {"2397", "Reverse tax"},
                                  {"1197", "Reverse charged"}, {"1097", "Reverse cash"}};
    // A fatal failure inside a helper returns only from that helper; this wrapper makes SetUp stop
    // as well, so no test runs with a half-filled chart.
    ASSERT_NO_FATAL_FAILURE(file_chart(db_, chart, accounts_));
    customer_ = file_test_name(db_, {"REVCO", "Reverse Company", tn_customer});
    ASSERT_NE(customer_, 0);
    items_[0] = file_test_item(db_, {"REV1", "Tulips"});
    items_[1] = file_test_item(db_, {"REV2", "Vases"});
    // Ten units of each item at four decimals, enough for the two tulips and one vase an invoice
    // ships.
    for (int64_t item : items_) ASSERT_TRUE(add_test_stock(db_, item, 100000, 0, 0, 0, "30000"));
    ASSERT_NO_FATAL_FAILURE(open_invoice_screen(w_, b_));
    take_messages();
  }

  void TearDown() override {
    // Goes first because release() still works through the session's screen. If SetUp stopped
    // before the screen was opened, b_ is null and nothing is done.
    release();
    billing_session_test::TearDown();
  }

  void as_screen(const std::function<void()> &fn) { s_.as_screen(w_, fn); }

  // With after at 0 the link goes to the labelled field itself. The tests pass 5 from AC to reach
  // the line's job and 1 from IN to reach its serial record.
  void put_link(const char *label, int64_t v, uint16_t line = 1, int after = 0) {
    s_.put_link(w_, label, v, line, after);
  }
  // Keeps the number shown and the account linked in step. A number that SetUp did not put in the
  // chart makes at() throw.
  void put_account(const char *label, const char *number, uint16_t line = 1) {
    s_.put(w_, label, number, line);
    put_link(label, accounts_.at(number), line);
  }

  // Two stocked lines: three tulips ordered and two shipped at 5.50 cost, one vase.
  void enter(const char *number) {
    // Prices have four decimals and amounts two: 2 x 12.3456 is 24.69, entered as 2469, and the
    // vase adds 500. With 204 of tax the total is 3173, so a change to a quantity or price has to
    // be carried through AM and TT too. Three tulips ordered and two shipped leave one on
    // backorder.
    const text_at texts[] = {
        {"SI", 1, number},  {"NM", 1, "REVCO"},  {"DT", 1, "12032026"}, {"IN", 1, "REV1"},
        {"IN", 2, "REV2"},  {"DS", 1, "Tulips"}, {"DS", 2, "Vases"},    {"QO", 1, "3"},
        {"QS", 1, "2"},     {"QO", 2, "1"},      {"QS", 2, "1"},        {"UP", 1, "123456"},
        {"UP", 2, "50000"}, {"AM", 1, "2469"},   {"AM", 2, "500"},      {"TX", 1, "Y"},
        {"TX", 2, "Y"},     {"UC", 1, "55000"},  {"TA", 1, "204"},      {"TT", 1, "3173"},
    };
    for (const text_at &t : texts) s_.put(w_, t.label, t.text, t.line);
    // The texts above are only what the screen shows; the links name the records behind them and
    // have to be set separately.
    put_link("NM", customer_);
    put_link("IN", items_[0], 1);
    put_link("IN", items_[1], 2);
    put_account("AC", "4997", 1);
    put_account("AC", "4997", 2);
    put_account("HC", "5997", 1);
    put_account("HI", "1397", 1);
    put_account("TC", "2397");
    put_account("TN", "1197");
    put_account("CC", "1097");
    // Puts the block back to a plain invoice. A test that wants a credit memo must therefore set
    // its terms flag and credit_memo after calling enter().
    si_terms_flags(b_) = 0;
    b_->credit_memo = 0;
    b_->access_bit = 0;
    b_->cur_tax_rate = 0.0825;
  }

  // Posts the screen as a new invoice: its address (the entry in entry_).
  int64_t post() {
    // An invoice still held from load() is freed and its address cleared first, so that the screen
    // is posted as a new document and not as a change to the old one.
    as_screen([&] {
      if (b_->doc_rec) sb_free_module(b_->doc_rec);
      b_->doc_rec = nullptr;
      b_->doc_dma = 0;
      EXPECT_TRUE(si_post_invoice(w_, static_cast<uint16_t>(db_))) << msg_log_text(0);
    });
    // Each posting overwrites entry_, so after two postings it names the entry of the second.
    entry_ = b_->tj_dma;
    EXPECT_NE(entry_, 0);
    return b_->doc_dma;
  }

  // The stored invoice loaded as for a change: its record locked, its entry not yet read.
  memory_module *load(int64_t invoice) {
    // The block owns the record returned here, so callers must not free it. Tests change its
    // fields in memory without writing it back, and the reversal works from that changed copy.
    release();
    as_screen([&] {
      b_->doc_rec = rcredlf(db_, low_word(invoice), high_word(invoice), si_invoice_file(db_));
      b_->doc_dma = invoice;
    });
    EXPECT_NE(b_->doc_rec, nullptr);
    return b_->doc_rec;
  }

  void release() {
    // Does nothing when no record is held, and both pointers are cleared after freeing, so it can
    // be called again at any time, including from TearDown after a test has released by itself.
    if (!b_ || (!b_->doc_rec && !b_->tj_rec)) return;
    as_screen([&] {
      if (b_->doc_rec) sb_free_module(b_->doc_rec);
      if (b_->tj_rec) sb_free_module(b_->tj_rec);
      b_->doc_rec = b_->tj_rec = nullptr;
    });
  }

  int64_t reverse(char mode) {
    // Starts at -1 so that a reversal that never sets its result can be told from one that answers
    // 0. Voiding answers with the address of the new entry; deleting and refiling answer 0.
    int64_t out = -1;
    as_screen([&] { si_reverse_invoice(w_, static_cast<uint16_t>(db_), mode, &out); });
    return out;
  }

  // The caller owns the copy read. Where a test writes a record back, it reads it with rcredl or
  // rcredlf instead.
  si_module_ptr read(int64_t dma) {
    return si_module_ptr(rcred(db_, low_word(dma), high_word(dma)));
  }

  // Units of the item on hand (4 decimals) and its backorder counter.
  int64_t on_hand(int64_t item) {
    // The quantity is the sum over all occurrences of field 8, which count from 1. A result of
    // 20000 is two units.
    si_module_ptr r = read(item);
    int64_t q = 0;
    for (int16_t e = 1; e <= fld_text_count(r.get(), 8); ++e)
      q += si_number(si_field_text(r.get(), 8, e));
    return q;
  }
  int64_t backordered(int64_t item) {
    si_module_ptr r = read(item);
    // The counter is stored as four little-endian bytes, not as text, so it is copied raw and then
    // decoded. It has four decimals like the stock: -10000 is one unit less.
    uint8_t b[4] = {};
    fld_raw_copy(r.get(), get_item_counter2, b, 4);
    return get_i32le(b);
  }

  trn_entry head(int64_t entry) {
    // A failed read is reported without stopping the test, so the head starts zeroed.
    trn_entry h{};
    EXPECT_EQ(trn_read(db_, entry, &h, nullptr, 0), 0);
    return h;
  }
  std::vector<trn_line> lines(int64_t entry) {
    // Reads the entry twice: the head first, for the line count, then again into a vector of that
    // size.
    trn_entry h = head(entry);
    std::vector<trn_line> l(static_cast<size_t>(h.line_count));
    EXPECT_EQ(trn_read(db_, entry, &h, l.data(), h.line_count), 0);
    return l;
  }

  // A sales order of the customer for the tulips, its lines as the invoice's posting left them.
  struct order_line {
    int64_t item;
    const char *quantity, *open;
  };
  // Quantities are texts in whole units here, so "2" is two units. An empty count or standing
  // leaves that field out altogether. The order is not hooked to the item or the invoice: a test
  // links it to the loaded invoice itself, and any backlink found on an item later was put there
  // by the reversal.
  int64_t file_order(const std::vector<order_line> &l, const char *count, uint16_t flags,
                     const char *standing = "") {
    memory_module *r = rcalc(db_, ord_file(db_));
    fld_put(r, ord_fld_number, 1, "SO-1");
    if (*count) fld_put(r, ord_fld_cycles, 1, count);
    if (*standing) fld_put(r, 25, 1, standing);
    ord_set_link(r, ord_link_customer, 1, customer_);
    for (size_t i = 0; i < l.size(); ++i) {
      // One occurrence number ties together the item, quantity, description and open quantity of
      // an order line, and it counts from 1.
      const auto n = static_cast<int16_t>(i + 1);
      ord_set_link(r, ord_link_item, n, l[i].item);
      fld_put(r, ord_fld_quantity, n, l[i].quantity);
      fld_put(r, ord_fld_description, n, "Tulips");
      fld_put(r, ord_fld_open_qty, n, l[i].open);
    }
    ord_set_flags(r, flags);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0);
    return dma;
  }

  int16_t db_ = 0;
  std::map<std::string, int64_t> accounts_;
  int64_t customer_ = 0;
  int64_t items_[2] = {};
  int64_t entry_ = 0;
  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

TEST_F(ReverseInvoice, VoidingNegatesTheEntryAndReturnsTheStock) {
  enter("R-101");
  const int64_t invoice = post();
  // Read after posting and before reversing, so the differences below come from the reversal
  // alone.
  const int64_t stock[] = {on_hand(items_[0]), on_hand(items_[1])};
  const int64_t back[] = {backordered(items_[0]), backordered(items_[1])};
  load(invoice);
  const int64_t voiding = reverse(si_reverse_void);
  // Fatal, because the address is used to read the voiding entry next.
  ASSERT_GT(voiding, 0) << msg_log_text(0);

  const std::vector<trn_line> posted = lines(entry_), negated = lines(voiding);
  ASSERT_EQ(negated.size(), posted.size());
  int64_t sum = 0;
  for (size_t i = 0; i < posted.size(); ++i) {
    EXPECT_EQ(negated[i].amount, -posted[i].amount) << "line " << i + 1;
    EXPECT_EQ(negated[i].account, posted[i].account) << "line " << i + 1;
    sum += negated[i].amount;
  }
  EXPECT_EQ(sum, 0);
  // The posted entry is kept and marked; the new one carries a link back to it.
  EXPECT_TRUE(head(entry_).state & trn_state_voided);
  EXPECT_EQ(head(voiding).link, entry_);

  // Two tulips and a vase come back; the tulip still on order is no longer backordered.
  EXPECT_EQ(on_hand(items_[0]) - stock[0], 20000);
  EXPECT_EQ(on_hand(items_[1]) - stock[1], 10000);
  EXPECT_EQ(backordered(items_[0]) - back[0], -10000);
  EXPECT_EQ(backordered(items_[1]) - back[1], 0);
}

TEST_F(ReverseInvoice, DeletingRemovesTheEntryAndUnhooksTheRecordsNamingTheInvoice) {
  acc_hooks kept{};
  acc_get_hooks(&kept);
  // Starts from the hooks in place, so only the table lookup changes and the others go on working.
  // The saved set is put back at the end of the test.
  acc_hooks with = kept;
  with.kind_file = kind_file;
  acc_set_hooks(&with);
  struct Case {
    const char *job_number;
    bool job;  // the entry charges the job (its field 8 names it)
    bool unhooked;
  };
  const Case cases[] = {{"JOB1", true, true}, {"JOB2", false, false}};
  int number = 200;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.job ? "charging a job" : "charging no job");
    enter(("R-" + std::to_string(++number)).c_str());
    const int64_t job = file_test_job(db_, {c.job_number, "Reverse job"});
    // The 0 has to be written too: enter() does not touch this link, so the second round would
    // otherwise still charge the first round's job.
    put_link("AC", c.job ? job : 0, 1, 5);
    const int64_t invoice = post();
    ASSERT_EQ(lines(entry_)[0].job, c.job ? job : 0);
    // Stands for some other document in each record's first occurrence, to show that only the
    // links to this invoice are taken out.
    const int64_t other = 77;
    const std::string tag = std::to_string(invoice);
    {
      si_module_ptr j(rcredl(db_, low_word(job), high_word(job)));
      fld_put_dint(j.get(), 17, 1, low_word(other), high_word(other));
      fld_put_dint(j.get(), 17, 2, low_word(invoice), high_word(invoice));
      // The pointer gives the record up to rcwrtd, so it is not freed here a second time.
      ASSERT_NE(rcwrtd(db_, j.release()), 0);
    }
    struct linked {
      const char *table;
      int16_t links, texts;
      int64_t dma = 0;
    };
    linked records[] = {
        {time_ticket_table, 11, 25}, {get_journal_table, 6, 18}, {get_receipt_table, 10, 27}};
    for (linked &l : records) {
      // Occurrence 2 of both fields belongs to this invoice: its address as a link and the same
      // address as text. Occurrence 1 must survive.
      l.dma = file_test_record(db_, l.table,
                               {{1, 1, c.job_number}, {l.texts, 1, "R"}, {l.texts, 2, tag.c_str()}},
                               {{l.links, 1, other}, {l.links, 2, invoice}});
      ASSERT_NE(l.dma, 0) << l.table;
    }
    memory_module *doc = load(invoice);
    // The invoice names the three records in its field 16, one per occurrence. This is set in the
    // loaded copy only.
    for (int16_t e = 1; e <= 3; ++e)
      fld_put_dint(doc, 16, e, low_word(records[e - 1].dma), high_word(records[e - 1].dma));

    EXPECT_EQ(reverse(si_reverse_delete), 0);
    EXPECT_NE(trn_read(db_, entry_, nullptr, nullptr, 0), 0) << "gone";
    // Nothing is left in hand after a deletion, unlike refiling, which keeps the entry for the
    // next posting.
    EXPECT_EQ(b_->tj_rec, nullptr);
    si_module_ptr j = read(job);
    EXPECT_EQ(fld_dint(j.get(), 17, 1), other);
    // The link is removed from the job only if the entry charges that job. In the second case the
    // job still lists both documents although one of them is this invoice.
    EXPECT_EQ(fld_dint_count(j.get(), 17), c.job ? 1 : 2);
    for (const linked &l : records) {
      si_module_ptr r = read(l.dma);
      EXPECT_EQ(fld_dint(r.get(), l.links, 1), other) << l.table;
      // In these records the second link reads 0 and its text is empty, while the first pair stays
      // where it was. With no job charged they are left as they were.
      EXPECT_EQ(fld_dint(r.get(), l.links, 2), c.unhooked ? 0 : invoice) << l.table;
      EXPECT_EQ(si_field_text(r.get(), l.texts, 1), "R") << l.table;
      EXPECT_EQ(si_field_text(r.get(), l.texts, 2), c.unhooked ? "" : tag) << l.table;
    }
    release();
  }
  acc_set_hooks(&kept);
}

TEST_F(ReverseInvoice, RefilingReappliesTheEntryAndDeletesTheFurtherOnes) {
  enter("R-301");
  const int64_t invoice = post();
  const int64_t stock = on_hand(items_[0]);
  // A cash transfer posted with it.
  const trn_line transfer[] = {{100, accounts_.at("1097"), {}, 0},
                               {-100, accounts_.at("1197"), {}, 0},
                               {0, trn_end_of_lines, {}, 0}};
  trn_block block{};
  block.name = customer_;
  block.document = invoice;
  block.flags = trn_flag_posted;
  block.type = trn_type_sales_invoice;
  block.lines = transfer;
  const int64_t further = trn_post(db_, si_journal_file(db_), &block);
  ASSERT_NE(further, 0);
  memory_module *doc = load(invoice);
  // The first occurrence of this field is the invoice's own entry; those after it are the further
  // ones, which refiling deletes.
  fld_put_dint(doc, inv_fld_number, 2, low_word(further), high_word(further));

  EXPECT_EQ(reverse(si_reverse_refile), 0);
  // The entry stays as posted, in hand for the posting that follows.
  EXPECT_EQ(head(entry_).state, 0);
  ASSERT_NE(b_->tj_rec, nullptr);
  EXPECT_EQ(fld_dint(b_->tj_rec, trn_fld_address, 1), entry_);
  EXPECT_NE(trn_read(db_, further, nullptr, nullptr, 0), 0) << "gone";
  EXPECT_EQ(on_hand(items_[0]) - stock, 20000);
}

TEST_F(ReverseInvoice, TheShippedQuantityGoesBackOntoOneOrderLine) {
  struct Case {
    const char *count, *count_after;
  };
  // The posting made the last invoice of an order of one; an open-ended order and one that
  // keeps no count stay so.
  const Case cases[] = {{"0", "1"}, {"-1", "-1"}, {"", ""}};
  int number = 400;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("count ") + c.count);
    enter(("R-" + std::to_string(++number)).c_str());
    const int64_t invoice = post();
    // The invoice's two tulips used up both order lines, which closed the order.
    const int64_t order =
        file_order({{items_[0], "1", "0"}, {items_[0], "1", "0"}}, c.count, ord_flag_complete);
    memory_module *doc = load(invoice);
    fld_put_dint(doc, inv_fld_order, 1, low_word(order), high_word(order));
    // Another order has 5 tulips open; the closed one had none.
    memory_module *t = rcredl(db_, low_word(items_[0]), high_word(items_[0]));
    ASSERT_NE(t, nullptr);
    // Sets the item's total on order by hand, as file_order() does not count its lines there. The
    // text is in whole units and ord_on_orders answers with four decimals: 5 + 2 gives 70000.
    fld_put(t, ord_item_on_orders, 1, "5");
    ASSERT_NE(rcwrtd(db_, t), 0);

    reverse(si_reverse_refile);
    EXPECT_EQ(ord_on_orders(db_, items_[0]), 70000) << "the two shipped are on order again";
    si_module_ptr o = read(order);
    EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 1), "2");
    EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 2), "0");
    // Only a count of zero or more goes up by one, here from 0 to 1; -1 and an empty count are
    // left alone.
    EXPECT_EQ(si_field_text(o.get(), ord_fld_cycles, 1), c.count_after);
    EXPECT_EQ(ord_flags(o.get()) & ord_flag_complete, 0);
    // The tulips sell on the order again; the vases never did.
    si_module_ptr tulips = read(items_[0]), vases = read(items_[1]);
    EXPECT_EQ(fld_dint(tulips.get(), ord_item_backlinks, 1), order);
    EXPECT_EQ(fld_dint_count(vases.get(), ord_item_backlinks), 0);
    release();
    // The item is shared by all the cases, so its link to this order has to go before the next
    // one, which expects its own order in the first occurrence.
    ASSERT_EQ(ord_remove_backlink(db_, items_[0], 0, ord_item_backlinks, order), 1);
  }
}

TEST_F(ReverseInvoice, ALineWithoutItemOrTextPutsNothingBackOnTheOrder) {
  enter("R-451");
  const int64_t invoice = post();
  // The tulips went to the order's first line; its second has neither item nor text.
  const int64_t order = file_order({{items_[0], "2", "0"}, {items_[0], "1", "0"}}, "", 0);
  {
    memory_module *o = rcredlf(db_, low_word(order), high_word(order), ord_file(db_));
    ASSERT_NE(o, nullptr);
    ord_set_link(o, ord_link_item, 2, 0);
    fld_put(o, ord_fld_description, 2, "");
    // rcwrt leaves the record with the caller, so it is freed on the next line, whereas records
    // written with rcwrtd are not freed afterwards.
    ASSERT_NE(rcwrt(db_, o), 0);
    sb_free_module(o);
  }
  // The invoice's second line, shipped, is no longer an item and says nothing.
  memory_module *doc = load(invoice);
  fld_put_dint(doc, inv_fld_order, 1, low_word(order), high_word(order));
  // Item and text are now empty on both sides. If two blanks counted as a match, the vase shipped
  // would show up as "1" open on the order's second line.
  fld_put_dint(doc, inv_fld_items, 2, 0, 0);
  fld_put(doc, inv_fld_describe, 2, "");

  reverse(si_reverse_refile);
  take_messages();
  si_module_ptr o = read(order);
  EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 1), "2");
  EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 2), "0");
  release();
  ord_remove_backlink(db_, items_[0], 0, ord_item_backlinks, order);
}

TEST_F(ReverseInvoice, RefilingFromAStandingOrderChangesNothingOnTheOrder) {
  enter("R-501");
  const int64_t invoice = post();
  // The text in field 25 is what makes this a standing order. Its line has nothing open and its
  // count is 3, so a quantity or an invoice put back would show.
  const int64_t order = file_order({{items_[0], "2", "0"}}, "3", 0, "MONTHLY");
  si_module_ptr before = read(order);
  memory_module *doc = load(invoice);
  fld_put_dint(doc, inv_fld_order, 1, low_word(order), high_word(order));
  const int64_t stock = on_hand(items_[0]);

  reverse(si_reverse_refile);
  si_module_ptr after = read(order);
  // Compares the whole record, so a change to any field of the order fails the test, not just one
  // to its open quantity or count.
  EXPECT_EQ(rccmp(before.get(), after.get()), 0);
  si_module_ptr tulips = read(items_[0]);
  EXPECT_EQ(fld_dint_count(tulips.get(), ord_item_backlinks), 0);
  EXPECT_EQ(on_hand(items_[0]) - stock, 20000) << "the stock comes back all the same";
}

TEST_F(ReverseInvoice, AnInvoiceWithoutATransactionReversesNothing) {
  // All three modes must stop the same way. Each round posts its own invoice, with the mode's
  // letter ending its number.
  for (char mode : {si_reverse_refile, si_reverse_delete, si_reverse_void}) {
    SCOPED_TRACE(std::string(1, mode));
    enter((std::string("R-60") + mode).c_str());
    const int64_t invoice = post();
    // A closed order with a count of 0 is one that a reversal would reopen, so an unwanted change
    // to it would be seen.
    const int64_t order = file_order({{items_[0], "2", "0"}}, "0", ord_flag_complete);
    si_module_ptr before = read(order);
    const int64_t stock[] = {on_hand(items_[0]), on_hand(items_[1])};
    memory_module *doc = load(invoice);
    // Takes the entry's address off the loaded copy only. The entry itself is still in the journal
    // and must keep its state.
    fld_del_dint(doc, inv_fld_number, 1);
    fld_put_dint(doc, inv_fld_order, 1, low_word(order), high_word(order));

    int64_t out = -1;
    as_screen([&] { si_reverse_invoice(w_, static_cast<uint16_t>(db_), mode, &out); });
    // The result is set to 0 and not left at -1, although nothing was reversed.
    EXPECT_EQ(out, 0);
    EXPECT_EQ(b_->tj_rec, nullptr);
    EXPECT_EQ(head(entry_).state, 0);
    EXPECT_EQ(on_hand(items_[0]), stock[0]);
    EXPECT_EQ(on_hand(items_[1]), stock[1]);
    si_module_ptr after = read(order);
    EXPECT_EQ(rccmp(before.get(), after.get()), 0);
    release();
  }
}

TEST_F(ReverseInvoice, AMemoIsTakenOffTheInvoiceItWasAppliedTo) {
  enter("R-701");
  const int64_t invoice = post();
  // A credit memo for the whole invoice, applied to it.
  enter("R-701C");
  // Set after enter(), which clears both of these.
  si_terms_flags(b_) = acc_terms_credit;
  b_->credit_memo = 1;
  put_link("TO", invoice);
  const int64_t memo = post();
  {
    // Applied as the memo's posting applies it, whatever that posting did to the invoice.
    si_module_ptr r(rcredl(db_, low_word(invoice), high_word(invoice)));
    // Deletes the first occurrence over and over, as the later ones move up, until the list is
    // empty. The memo is then sure to be the only one.
    while (fld_dint_count(r.get(), inv_fld_applies_to) > 0)
      fld_del_dint(r.get(), inv_fld_applies_to, 1);
    fld_put_dint(r.get(), inv_fld_applies_to, 1, low_word(memo), high_word(memo));
    uint8_t paid[8];
    // The credit covers the full total of 31.73, so the invoice is marked paid as well. Both
    // values are stored as raw little-endian bytes, and fld_put takes their length where it takes
    // the occurrence for a text field.
    put_i64le(paid, 3173);
    fld_put(r.get(), inv_item_paid, 8, reinterpret_cast<const char *>(paid));
    uint8_t flags[2];
    put_u16le(flags, inv_flag_paid);
    fld_put(r.get(), inv_item_flags, 2, reinterpret_cast<const char *>(flags));
    ASSERT_NE(rcwrtd(db_, r.release()), 0);
  }
  load(memo);
  reverse(si_reverse_delete);

  si_module_ptr r = read(invoice);
  // Taking the memo off undoes all three things set above: the link, the amount paid and the paid
  // flag.
  EXPECT_EQ(fld_dint_count(r.get(), inv_fld_applies_to), 0);
  uint8_t paid[8] = {}, flags[2] = {};
  fld_raw_copy(r.get(), inv_item_paid, paid, 8);
  fld_raw_copy(r.get(), inv_item_flags, flags, 2);
  EXPECT_EQ(get_i64le(paid), 0) << "the credit is no longer paid on it";
  EXPECT_EQ(get_u16le(flags) & inv_flag_paid, 0);
}

TEST_F(ReverseInvoice, TheOrderIsPutBackOnTheLinesSerialRecord) {
  // The serial record belongs to the tulips, the item on the invoice's first line.
  const int64_t serial = file_test_aux(db_, {"REVS1", get_aux_serial, items_[0]});
  ASSERT_NE(serial, 0);
  enter("R-801");
  put_link("IN", serial, 1, 1);
  const int64_t invoice = post();
  const int64_t order = file_order({{items_[0], "2", "0"}}, "-1", ord_flag_complete);
  {
    si_module_ptr o(rcredl(db_, low_word(order), high_word(order)));
    // The order line must name the same serial as the invoice line, since file_order() links only
    // the item.
    ord_set_link(o.get(), ord_link_serial, 1, serial);
    ASSERT_NE(rcwrtd(db_, o.release()), 0);
  }
  memory_module *doc = load(invoice);
  // Makes sure that posting carried the serial from the screen into the invoice; without it the
  // rest would test an ordinary line.
  ASSERT_EQ(fld_dint(doc, inv_fld_lot, 1), serial);
  fld_put_dint(doc, inv_fld_order, 1, low_word(order), high_word(order));

  reverse(si_reverse_refile);
  si_module_ptr o = read(order), s = read(serial);
  EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 1), "2");
  // The link back to the order is looked for in the serial's own backlink field, which differs
  // from the one on items.
  EXPECT_EQ(fld_dint(s.get(), ord_aux_backlinks, 1), order);
}

TEST_F(ReverseInvoice, DeletingAnInvoiceTakesItOffTheMemosAppliedToIt) {
  enter("R-901");
  const int64_t invoice = post();
  // Filed directly with just a number and its link to the invoice, not posted, so there is no
  // entry or stock of its own to account for.
  const int64_t memo =
      file_test_record(db_, inv_table_name, {{1, 1, "R-901C"}}, {{inv_fld_applies_to, 1, invoice}});
  ASSERT_NE(memo, 0);
  memory_module *doc = load(invoice);
  // The link now runs both ways. The invoice's side is set only in the loaded copy, and the memo's
  // side is the one that has to be cleared on file.
  fld_put_dint(doc, inv_fld_applies_to, 1, low_word(memo), high_word(memo));

  reverse(si_reverse_delete);
  si_module_ptr m = read(memo);
  EXPECT_EQ(fld_dint_count(m.get(), inv_fld_applies_to), 0);
}

TEST_F(ReverseInvoice, ACashTransferGivesBackTheLinesBackorderNotItsStock) {
  enter("R-1001");
  const int64_t invoice = post();
  const int64_t stock = on_hand(items_[0]), back = backordered(items_[0]);
  memory_module *doc = load(invoice);
  uint8_t flags[2];
  // Replaces the whole flag word of the loaded copy, so the cash transfer bit is the only one set
  // during the reversal.
  put_u16le(flags, inv_flag_cash_transfer);
  fld_put(doc, inv_item_flags, 2, reinterpret_cast<const char *>(flags));

  reverse(si_reverse_refile);
  EXPECT_EQ(on_hand(items_[0]), stock);
  // The counter falls by the two units shipped. For an ordinary invoice with the same lines,
  // voiding lowers it by 10000, the one unit not shipped, and returns the two shipped to stock.
  EXPECT_EQ(backordered(items_[0]) - back, -20000);
}

}  // namespace
