// The posting of a seed invoice on a seed installation (the invoice record's fields as the
// posting writes them, the trace frame's markers, the lots checked first with "AUTORECEIVE"),
// the paid state and flag words of a filed invoice, and the numbering of pallet tags with their
// check digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/trace_frame.h"
#include "seed_gl.h"
#include "seed_post.h"
#include "stock_fixture.h"

namespace {

// The mod-10 check of a tag's digits, its last one included.
bool luhn_ok(const std::string &tag) {
  // Walks from the last digit leftwards, so the check digit counts once and its left neighbour
  // twice. For 10017 that is 7 + 2 + 0 + 0 + 1 = 10, which passes; 10000 gives 1 and fails.
  int sum = 0;
  bool twice = false;
  for (auto it = tag.rbegin(); it != tag.rend(); ++it) {
    // A character that is no digit is passed over without turning `twice`, so punctuation in a tag
    // would not shift which digits are doubled.
    if (*it < '0' || *it > '9') continue;
    int d = *it - '0';
    // Taking 9 off a doubled digit above 9 equals adding its two digits: 8 becomes 16, then 7.
    if (twice) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

// Amounts go in as texts of cents, and an empty text counts as 0. The paid bit is 0x2. With 1000
// in cash the amount to cover is 6000, so a payment of 5000 leaves the bit clear; a payment of 100
// on a zero total leaves it clear too.
TEST(SeedPaidState, PaidWhenBothAreZeroOrThePaymentCoversTheTotal) {
  struct Case {
    const char *what, *total, *cash, *paid;
    bool paid_bit;
    int64_t cents;
  };
  for (const Case &c : {Case{"a zero total with nothing paid", "0", "", "", true, 0},
                        Case{"nothing paid on a total", "5000", "", "", false, 0},
                        Case{"paid in full", "5000", "", "5000", true, 5000},
                        Case{"part paid", "5000", "", "2500", false, 2500},
                        Case{"the cash counts to the total", "5000", "1000", "5000", false, 5000},
                        Case{"paid on a zero total", "0", "", "100", false, 100}}) {
    SCOPED_TRACE(c.what);
    const seed_paid_state s = seed_invoice_paid_state("", c.total, c.cash, c.paid, false, false);
    EXPECT_EQ((s.flags & 0x2) != 0, c.paid_bit);
    // `paid_set` follows the amount and not the paid bit: 2500 on 5000 sets it while 0x2 stays
    // clear.
    EXPECT_EQ(s.paid_set, c.cents != 0);
    EXPECT_EQ(s.paid_cents, c.cents);
  }
  // Both switches are on in one call, and they land in different words. `flags` is masked because
  // the zero total sets 0x2 in it as well, while `flags2` must hold 0x10 and nothing else.
  const seed_paid_state refiled = seed_invoice_paid_state("", "0", "", "", true, true);
  EXPECT_EQ(refiled.flags & 0x4, 0x4) << "a refiling";
  EXPECT_EQ(refiled.flags2, 0x10) << "a counter sale";
}

TEST(SeedPalletTags, APalletRunGetsConsecutiveTagsWithCheckDigits) {
  const std::vector<std::string> tags = seed_pallet_tags("10000", 3, 0);
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[0], "10000") << "the counter's value first";
  // The loop starts at the second tag because the first is the counter's value as it stands, and
  // 10000 does not pass the check. Without their last digits the tags count up by one, 1000, 1001,
  // 1002, and with check digits the later two read 10017 and 10025.
  for (size_t k = 1; k < tags.size(); ++k) {
    EXPECT_TRUE(luhn_ok(tags[k])) << tags[k];
    EXPECT_EQ(std::stoi(tags[k].substr(0, tags[k].size() - 1)),
              std::stoi(tags[k - 1].substr(0, tags[k - 1].size() - 1)) + 1);
  }
  EXPECT_EQ(tags[1], "10017");
  // The next value after 10025 is built on 1003. The comparison stops before its check digit.
  EXPECT_EQ(seed_next_pallet_tag(tags[2]).substr(0, 4), "1003") << "the counter's next value";
  // The count is held between 1 and 100: a request for 0 still yields one tag, and 500 is cut to
  // 100.
  EXPECT_EQ(seed_pallet_tags("10000", 0, 0).size(), 1u) << "at least one tag";
  EXPECT_EQ(seed_pallet_tags("10000", 500, 0).size(), 100u) << "the lines of the tag page";
  EXPECT_EQ(seed_pallet_tags("12345", 1, '1')[0], "12145") << "site rule: the third character";
}

}  // namespace

namespace {

// A posting on the fixture: the invoice screen holds a line of 20 pounds of CORN.L1 from a sales
// order and two comment lines; the posting fills a new invoice record.
class SeedPost : public SeedOrders {
 protected:
  // A record of the invoice table with field 2 listing what is given (a paying document).
  int64_t document(std::initializer_list<int64_t> listed, uint16_t word2 = 0) {
    // The record is allocated, filled, filed and freed, so the caller keeps just its database
    // address. A 0 comes back when no record could be allocated.
    memory_module *r = rcalc(db_, dadfil(db_, "SI"));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    int16_t k = 0;
    // Elements count from 1, and an address is stored as its low and high words.
    for (int64_t v : listed) fld_put_dint(r, 2, ++k, low_word(v), high_word(v));
    if (word2) put_word(r, -2, word2);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  }
  // The screen's invoice: per line the values the posting reads.
  void fill_screen(seedinv_block *b, int64_t order_dma) {
    // `pmt_cache` gives the field number behind the item prompt. The lot has no prompt of its own
    // here: its link goes into the field after the item's, at the same line number.
    const uint16_t in = b->pmt_cache[seedinv_IN];
    seed_put_link(b, seedinv_SO, order_dma, 1);
    seed_put_link(b, seedinv_IN, corn_.item, 1);
    fld_put_dint(nullptr, static_cast<int16_t>(in + 1), 1, low_word(corn_.lot),
                 high_word(corn_.lot));
    // Ordered and shipped are both 20 pounds, which the stock figures show as 200000, that is,
    // times 10,000. An order of 30 is therefore left with 10.
    seed_put(b, seedinv_QO, "20", 1);
    seed_put(b, seedinv_QS, "20", 1);
    seed_put(b, seedinv_UM, "L", 1);
    seed_put(b, seedinv_PK, "50LB BAG", 1);
    seed_put(b, seedinv_DE, "Seed corn", 1);
    seed_put(b, seedinv_UP, "25000", 1);
    seed_put(b, seedinv_AM, "50000", 1);
    seed_put(b, seedinv_UC, "4000", 1);
    seed_put(b, seedinv_PL, "Y", 1);
    seed_put_link(b, seedinv_LG, corn_.sales_account, 1);
    seed_put(b, seedinv_DE, "Planted by May", 2);
    seed_put(b, seedinv_DE, "Keep dry", 3);
    seed_put(b, seedinv_WV, "7", 1);
    seed_put(b, seedinv_WV, "7", 2);
    // Two comments for two rules: one that begins with a blank is filed as typed, while the other
    // has its runs of blanks closed up and its trailing blanks dropped.
    seed_put(b, seedinv_SC, "  left   as typed", 1);
    seed_put(b, seedinv_SC, "Call   before  delivery  ", 2);
    seed_put(b, seedinv_DT, "12282026");
    seed_put(b, seedinv_OD, "12012026");
    seed_put(b, seedinv_SD, "12292026");
    seed_put(b, seedinv_DD, "12302026");
    seed_put(b, seedinv_DU, "01272027");
    seed_put(b, seedinv_XR, "70000");  // 7%, x1,000,000
    seed_put_link(b, seedinv_NA, install_.customer);
    seed_put_link(b, seedinv_SA, install_.salesman);
    seed_put_link(b, seedinv_ST, install_.customer2);
    seed_put_link(b, seedinv_TG, install_.tax_account);
    seed_put_link(b, seedinv_TN, install_.ar_account);
    seed_put_link(b, seedinv_CC, install_.cash_account);
    // The money adds up: 7% of the line's 50000 is 3500, the total is 53500, and the payment
    // equals the total, so the posting must mark the invoice paid.
    seed_put(b, seedinv_TM, "3500");
    seed_put(b, seedinv_TT, "53500");
    seed_put(b, seedinv_PD, "53500");
    // The tax code is a member of the block and not a screen prompt; the posting brings it to
    // field 122 of the invoice.
    std::snprintf(b->tax_code, sizeof b->tax_code, "%s", "WA");
  }
  // Cuts a field's text at the first 0xFF byte. Without one, `find` returns npos and `substr`
  // gives the whole text.
  std::string text(memory_module *r, int16_t field, int16_t element) {
    const std::string t = fld_text(r, field, element);
    return t.substr(0, t.find('\xFF'));
  }
};

TEST_F(SeedPost, ThePostingWritesTheInvoiceRecord) {
  const int64_t o = order({{true, "30", ""}});
  filed("X0", 0, 0);  // the invoice table
  const int64_t paying = document({}), listed_receipt = 0;
  (void)listed_receipt;
  const int64_t pro = document({});
  // The memorized document: used twice of three times.
  memory_module *m = rcalc(db_, dadfil(db_, "SI"));
  ASSERT_NE(m, nullptr);
  // The word at -6 counts the uses and the word at -4 holds the limit. One posting takes the count
  // from 2 to 3, which is just enough to reach the limit and set bit 0x1.
  put_word(m, -6, 2);
  put_word(m, -4, 3);
  const int64_t memo = rcwrt(db_, m);
  sb_free_module(m);
  memory_module *inv = rcalc(db_, dadfil(db_, "SI"));
  ASSERT_NE(inv, nullptr);
  // The invoice is filed while still empty because its address is needed before the posting: the
  // receipt below has to list it. The module stays in memory, and the posting fills that same
  // copy.
  const int64_t dma = rcwrt(db_, inv);
  ASSERT_NE(dma, 0);
  // One receipt lists this invoice next to another number, the other lists the foreign number
  // alone. The posting may keep just the first in field 5.
  const int64_t receipt = document({111, dma}), stale = document({111});
  // This figure serves two checks: field 49 must hold it unchanged, and the lot's stock must end
  // 200000 below it.
  const int64_t stock_before = stock();
  as_handler([&](seedinv_block *b) {
    fill_screen(b, o);
    seed_put_link(b, seedinv_PRO, pro);
    seed_put_link(b, seedinv_CR, receipt, 1);
    seed_put_link(b, seedinv_CR, stale, 2);
    seed_put_link(b, seedinv_CR, 0, 3);
    seed_put_link(b, seedinv_CR, paying, 4);  // after the first zero: left out
    // The middle element is 0 in both lists. Filing closes the gap, so 501, 0, 503 becomes 501,
    // 503, and element 2 reads 503.
    for (int16_t n = 1; n <= 3; ++n) {
      seed_put_link(b, seedinv_PI, n == 2 ? 0 : 500 + n, n);
      seed_put_link(b, seedinv_TO, n == 2 ? 0 : 600 + n, n);
    }
    b->memo_dma = memo;
    seed_post(w_, db_, inv, nullptr, dma, nullptr);
    EXPECT_EQ(b->memo_dma, 0) << "the memorized document is forgotten";
    // The corrected numbers are written back to the screen as well as to field 50 of the record,
    // which is checked further down.
    EXPECT_EQ(seed_text(b, seedinv_WV, 1), "7");
    EXPECT_EQ(seed_text(b, seedinv_WV, 2), "8") << "a repeated number";
    EXPECT_EQ(seed_text(b, seedinv_WV, 3), "9") << "a missing number";
  });
  struct Text {
    const char *what;
    int16_t field, element;
    std::string want;
  };
  for (const Text &c : {
           Text{"the header map: a line's description", 7, 1, "Seed corn"},
           Text{"the header map: a comment line", 7, 3, "Keep dry"},
           Text{"the header map: the unit", 32, 1, "L"},
           Text{"the line numbers", 50, 2, "8"},
           Text{"a comment that starts with a blank stays", 33, 1, "  left   as typed"},
           Text{"a comment rewritten", 33, 2, "Call before delivery"},
           Text{"the tax code", 122, 1, "WA"},
           Text{"the package text", 34, 1, "50LB BAG"},
           Text{"the pure-live-seed value from the lot", 49, 1, std::to_string(stock_before)},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text(inv, c.field, c.element), c.want);
  }
  struct Link {
    const char *what;
    int16_t field, element;
    int64_t want;
  };
  // Field 7 occurs in both tables: its texts are the line descriptions and its links are the TO
  // values, so a field number alone does not identify a value. At the negative numbers the second
  // argument is no list element; it is 2 for a word and 8 for the paid amount.
  for (const Link &c : {
           Link{"the line's order", 3, 1, o},
           Link{"the salesman", 4, 1, install_.salesman},
           Link{"the ship-to", 6, 1, install_.customer2},
           Link{"the processing record", 15, 1, pro},
           Link{"the memorized document", 16, 1, memo},
           Link{"PI without zeros", 12, 2, 503},
           Link{"TO without zeros", 7, 2, 603},
           Link{"the receipt that lists the invoice", 5, 1, receipt},
           Link{"the order date", -16, 2, str_date_from_ymd(2026, 12, 1)},
           Link{"the ship date", -22, 2, str_date_from_ymd(2026, 12, 29)},
           Link{"the second date", -24, 2, str_date_from_ymd(2026, 12, 30)},
           Link{"the due date", -28, 2, str_date_from_ymd(2027, 1, 27)},
           Link{"the stamp: the work date", -20, 2, str_date_from_ymd(2026, 12, 28)},
           Link{"the rate / 10", -18, 2, 7000},
           Link{"the paid amount", -12, 8, 53500},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fld_dint(inv, c.field, c.element), c.want);
  }
  EXPECT_EQ(fld_dint_count(inv, 5), 1) << "the stale receipt and the one after a zero are gone";
  EXPECT_EQ(fld_dint_count(inv, 12), 2);
  EXPECT_EQ(fld_dint(inv, -14, 2) & seed_flag_paid, seed_flag_paid) << "paid in full";
  EXPECT_NE(fld_dint(inv, 1, 1), 0) << "the journal entry";
  // 20 pounds shipped, times 10,000.
  EXPECT_EQ(stock(), stock_before - 200000) << "the line posting took the stock";
  EXPECT_EQ(left(o, 1), "10") << "the order drawn";
  EXPECT_EQ(links_run, 1);
  EXPECT_EQ(links_direction, -1) << "the open-order links after posting";
  sb_free_module(inv);
  // The memorized document and the processing record are read again by address, because the
  // posting changes them in the database and not through a module this test holds. The module read
  // here is the test's to free.
  memory_module *r = read(memo);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fld_dint(r, -6, 2), 3) << "one more use";
  EXPECT_EQ(fld_dint(r, -2, 2) & 0x1, 0x1) << "its limit reached";
  EXPECT_EQ(fld_dint(r, -10, 2), str_date_from_ymd(2026, 12, 28));
  sb_free_module(r);
  r = read(pro);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fld_dint(r, -2, 2) & 0x2, 0x2) << "the processing record is billed";
  sb_free_module(r);
}

// The flags of "FL" through the posting: 7 and A (0x80, 0x400) leave the orders, the line stock
// and the open-order links alone; B (0x800) the line stock only.
TEST_F(SeedPost, TheFlagsSayWhatThePostingLeavesAlone) {
  // `left` is what remains open on the order as text: 10 after the posting draws 20 of 30, or 30
  // when the flag keeps the order out of it.
  struct Case {
    const char *what, *flags;
    const char *left;
    bool stock_taken, links;
  };
  filed("X0", 0, 0);
  for (const Case &c :
       {Case{"a plain invoice", "", "10", true, true}, Case{"flags 7", "7", "30", false, false},
        Case{"flags A", "A", "30", false, false},
        Case{"flags B: no line stock", "B", "10", false, true}}) {
    SCOPED_TRACE(c.what);
    // A new order and invoice per case, so the open quantity starts at 30 again. The lot is shared
    // and keeps what earlier cases took, which is why the stock is compared with its value at the
    // start of the case.
    const int64_t o = order({{true, "30", ""}});
    memory_module *inv = rcalc(db_, dadfil(db_, "SI"));
    ASSERT_NE(inv, nullptr);
    const int64_t dma = rcwrt(db_, inv);
    const int64_t before = stock();
    // The counter is shared by the cases and has to be zeroed, or a case that must not run the
    // links would see the run of an earlier one.
    links_run = 0;
    as_handler([&](seedinv_block *b) {
      fill_screen(b, o);
      seed_put(b, seedinv_FL, c.flags);
      seed_post(w_, db_, inv, nullptr, dma, nullptr);
    });
    EXPECT_EQ(fld_dint(inv, 3, 1), o) << "the line's order is kept in any case";
    sb_free_module(inv);
    EXPECT_EQ(left(o, 1), c.left);
    EXPECT_EQ(stock() - before, c.stock_taken ? -200000 : 0);
    EXPECT_EQ(links_run, c.links ? 1 : 0);
  }
}

// The order's open quantity goes 30, 10, 30, 10: drawn by the filing, given back by the reversal,
// drawn again by the refiling. Both postings use the same invoice address, which is what lets the
// order end up listing it once.
TEST_F(SeedPost, RefilingAnUnchangedInvoiceLeavesItsOrderAsItWas) {
  seed_set_order_links(nullptr);  // the open-order links themselves
  filed("X0", 0, 0);
  const int64_t o = order({{true, "30", ""}}, "3");
  memory_module *inv = rcalc(db_, dadfil(db_, "SI"));
  ASSERT_NE(inv, nullptr);
  const int64_t dma = rcwrt(db_, inv);
  const int64_t before = stock();
  as_handler([&](seedinv_block *b) {
    fill_screen(b, o);
    seed_post(w_, db_, inv, nullptr, dma, nullptr);
  });
  EXPECT_EQ(left(o, 1), "10") << "the first filing draws the shipped 20";
  // The refiling: the invoice as filed reversed, then posted again into an emptied record.
  memory_module *again = rcalc(db_, dadfil(db_, "SI"));
  ASSERT_NE(again, nullptr);
  as_handler([&](seedinv_block *b) {
    int64_t journal = 0, voiding = 0;
    // The reversal works from `inv`, which still holds the invoice as filed; the new posting needs
    // a separate empty record, so the two must not share a module.
    seed_reverse(w_, db_, &journal, inv, 'E', nullptr, dma, &voiding);
    // Checked between the two steps, because the end state alone would look the same if neither
    // the reversal nor the second posting touched the order.
    EXPECT_EQ(left(o, 1), "30") << "given back";
    // The switch is what puts 0x4 into the flags of the new record. It is on for this one posting
    // and taken back before the handler ends.
    b->refiling = 1;
    seed_post(w_, db_, again, nullptr, dma, nullptr);
    b->refiling = 0;
  });
  EXPECT_EQ(left(o, 1), "10") << "drawn again: as after the first filing";
  EXPECT_EQ(stock(), before - 200000) << "the stock as after the first filing";
  EXPECT_EQ(fld_dint(again, -14, 2) & 0x4, 0x4) << "marked refiled";
  memory_module *r = read(o);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fld_dint(r, 13, 1), dma) << "the order lists the invoice";
  EXPECT_EQ(fld_dint_count(r, 13), 1) << "once";
  sb_free_module(r);
  sb_free_module(again);
  sb_free_module(inv);
}

// The trace frame while posting: the posting's number on the stack, the step markers in order,
// the caller's marker back afterwards.
int posting_marker = 0, links_marker = 0;
// The two hooks return nothing, so they leave what they saw in these variables for the test to
// check after the posting.
bool posting_traced = false;
bool on_stack(uint16_t number) {
  const trace_frame *f = trace_current_frame();
  // The loop stops at the depth or at the size of the stack array, whichever is smaller, so a
  // depth beyond the array is not followed. Without a current frame the answer is false.
  for (int16_t i = 0; f && i < f->depth && i < trace_stack_entries; ++i)
    if (f->stack[i] == number) return true;
  return false;
}
// Notes the marker and the stack, then hands the line on to the usual posting, so the invoice is
// still posted in full. The links hook below just notes its marker and links nothing.
void marking_line_posting(const seed_gl_posting &p, int16_t line, double shipped) {
  posting_marker = trace_current_frame()->marker;
  posting_traced = on_stack(seed_trace_post);
  seed_gl_line_posting(p, line, shipped);
}
void marking_links(int16_t, int, memory_module *, int64_t, char) {
  links_marker = trace_current_frame()->marker;
}

TEST_F(SeedPost, TheTraceFrameCarriesThePostingsSteps) {
  filed("X0", 0, 0);
  memory_module *inv = rcalc(db_, dadfil(db_, "SI"));
  ASSERT_NE(inv, nullptr);
  const int64_t dma = rcwrt(db_, inv);
  seed_set_line_posting(marking_line_posting);
  seed_set_order_links(marking_links);
  uint16_t before = 0, after = 0;
  as_handler([&](seedinv_block *b) {
    fill_screen(b, 0);
    // A scope of the test's own plays the caller: its step 42 is overwritten by the posting's
    // steps and must be back when `seed_post` returns.
    trace_scope outer(1);
    outer.step(42);
    before = trace_current_frame()->marker;
    seed_post(w_, db_, inv, nullptr, dma, nullptr);
    after = trace_current_frame()->marker;
  });
  seed_set_line_posting(nullptr);
  sb_free_module(inv);
  EXPECT_EQ(before, 42);
  EXPECT_TRUE(posting_traced) << "the posting's number on the frame";
  EXPECT_EQ(posting_marker, 14) << "the G/L transaction's step";
  EXPECT_EQ(links_marker, 15) << "the open-order links' step";
  EXPECT_EQ(after, 42) << "the caller's marker back";
}

// "AUTORECEIVE" Y: the lots are checked before the posting.
class SeedPostReceiving : public SeedPost {
 protected:
  void before_open() override { up_store_set(nullptr, "AUTORECEIVE", "Y"); }
  // The preference is taken off after the base class has torn down, so it stays Y for as long as
  // the fixture's own teardown runs.
  void TearDown() override {
    SeedPost::TearDown();
    up_store_set(nullptr, "AUTORECEIVE", nullptr);
  }
};

int insufficient_messages() {
  int n = 0;
  // Relies on the log giving an empty text for the index after its last message.
  for (int i = 0; msg_log_text(i)[0]; ++i)
    if (std::strstr(msg_log_text(i), "Insufficient quantity of lot #")) ++n;
  return n;
}

// The quantities of the lines are added up per lot: 600 and 401 each fit into 1,000, but their sum
// of 1,001 does not. The lot is then reported once, not once per line. Nothing is posted here, so
// the second case meets the same 1,000 pounds.
TEST_F(SeedPostReceiving, ALotWithTooLittleIsNamedOnce) {
  filed("X0", 0, 0);
  struct Case {
    const char *what, *first, *second;
    int said;
  };
  // 1,000 pounds in the lot.
  for (const Case &c :
       {Case{"enough", "600", "400", 0}, Case{"two lines that take more", "600", "401", 1}}) {
    SCOPED_TRACE(c.what);
    memory_module *inv = rcalc(db_, dadfil(db_, "SI"));
    ASSERT_NE(inv, nullptr);
    const int64_t dma = rcwrt(db_, inv);
    msg_log_clear();
    as_handler([&](seedinv_block *b) {
      fill_screen(b, 0);
      const uint16_t in = b->pmt_cache[seedinv_IN];
      seed_put_link(b, seedinv_IN, corn_.item, 2);
      fld_put_dint(nullptr, static_cast<int16_t>(in + 1), 2, low_word(corn_.lot),
                   high_word(corn_.lot));
      seed_put(b, seedinv_QS, c.first, 1);
      seed_put(b, seedinv_QS, c.second, 2);
      seed_put(b, seedinv_UM, "L", 2);
      EXPECT_EQ(CheckForEnough(), c.said);
    });
    EXPECT_EQ(insufficient_messages(), c.said);
    sb_free_module(inv);
    (void)dma;
  }
}

TEST_F(SeedPostReceiving, ThePostingChecksTheLotsFirst) {
  filed("X0", 0, 0);
  memory_module *inv = rcalc(db_, dadfil(db_, "SI"));
  ASSERT_NE(inv, nullptr);
  const int64_t dma = rcwrt(db_, inv);
  msg_log_clear();
  as_handler([&](seedinv_block *b) {
    fill_screen(b, 0);
    // 1,200 pounds against the 1,000 in the lot. The message must come from `seed_post` itself, as
    // the test does not call `CheckForEnough`.
    seed_put(b, seedinv_QS, "1200", 1);
    seed_post(w_, db_, inv, nullptr, dma, nullptr);
  });
  sb_free_module(inv);
  EXPECT_EQ(insufficient_messages(), 1);
}

// The same 1,200 pounds as in the test before, but on the fixture that does not set the
// preference: the posting runs without a message about the lot.
TEST_F(SeedPost, WithoutAutoReceiveTheLotsAreNotChecked) {
  filed("X0", 0, 0);
  memory_module *inv = rcalc(db_, dadfil(db_, "SI"));
  ASSERT_NE(inv, nullptr);
  const int64_t dma = rcwrt(db_, inv);
  msg_log_clear();
  as_handler([&](seedinv_block *b) {
    fill_screen(b, 0);
    seed_put(b, seedinv_QS, "1200", 1);
    seed_post(w_, db_, inv, nullptr, dma, nullptr);
  });
  sb_free_module(inv);
  EXPECT_EQ(insufficient_messages(), 0);
}

}  // namespace
