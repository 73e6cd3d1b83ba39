// The sales-order record: its table and indexes in a company, the number search that tells
// quotations from orders, the open-orders walk, lines, links, back-link lists and the
// memorized record.
#include "programs/common/order_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "testsupport/company_db.h"

namespace {

// Gives each test a company with the sales-order table defined and an ITEMS table beside it. A
// fatal failure in SetUp keeps the test body from running, so the tests can use file_ and
// item_file_ without checking them again.
class OrderRecord : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    ASSERT_EQ(ord_define_table(db_), up_ok);
    file_ = ord_file(db_);
    ASSERT_NE(file_, 0);
    ASSERT_EQ(up_define_table(db_, "ITEMS", "1/4008/20", &item_file_), up_ok);
  }
  // Files a document of the sales-order file: its number, flag word and customer.
  int64_t document(const char *number, uint16_t flags, int64_t customer = 0,
                   const char *po = nullptr) {
    // The record is built in memory, written and then freed; what the tests keep is the address
    // rcwrt gives it, which the searches and index walks are expected to return.
    memory_module *r = rcalc(db_, file_);
    EXPECT_NE(r, nullptr);
    // EXPECT_NE does not leave the function, and ASSERT_NE cannot be used in one that returns a
    // value, so the null case needs its own return. The caller then gets address 0.
    if (!r) return 0;
    fld_put(r, ord_fld_number, 1, number);
    ord_set_flags(r, flags);
    ord_set_link(r, ord_link_customer, 1, customer);
    if (po) fld_put(r, ord_fld_po, 1, po);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << number;
    return dma;
  }
  // Files a record with one text, field 1 element 1. It stands in for items and customers alike,
  // since the tests need little more of them than an address to link to.
  int64_t plain_record(uint16_t file, const char *number) {
    memory_module *r = rcalc(db_, file);
    fld_put(r, 1, 1, number);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  }
  // Reads the record afresh, so a test sees what was stored and not what a function held in
  // memory. Elements are taken by count from 1, so a zero entry inside the list would show up in
  // the result.
  std::vector<int64_t> links(int64_t dma, int16_t field) {
    std::vector<int64_t> out;
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    if (!r) return out;
    for (int32_t i = 1; i <= fld_dint_count(r, field); ++i)
      out.push_back(fld_dint(r, field, static_cast<int16_t>(i)));
    sb_free_module(r);
    return out;
  }
  uint16_t file_ = 0, item_file_ = 0;
};

// A document is filed before the second definition and looked up after it. An index built anew and
// left empty would still open, but the number search would miss the document.
TEST_F(OrderRecord, DefiningTheTableAgainKeepsItsIndexes) {
  const int64_t kept = document("1001", 0);
  ASSERT_EQ(ord_define_table(db_), up_ok);
  EXPECT_EQ(ord_file(db_), file_);
  for (int16_t k = 1; k <= ord_ix_count; ++k) {
    memory_module *h = ord_open_index(db_, static_cast<ord_index>(k));
    EXPECT_NE(h, nullptr) << "index " << k;
    if (h) sb_free_module(h);
  }
  EXPECT_EQ(ord_find_number(db_, "1001", ord_find_any, 0, nullptr), kept);
}

// An order and a quotation share the number 2002, so the kind asked for must decide between them.
// The address in except is passed over: without the order, a search for orders gives 0 and a
// search for any gives the quotation. A leading blank in " 2003" does no harm, but "200" does not
// match as a beginning of 2002.
TEST_F(OrderRecord, NumberSearchTellsQuotationsFromOrdersOfTheSameNumber) {
  const int64_t order = document("2002", 0);
  const int64_t quote = document("2002", ord_flag_quote);
  const int64_t other = document("2003", ord_flag_complete);
  struct Case {
    const char *number;
    int32_t which;
    int64_t except;
    int64_t found;
  };
  const Case cases[] = {
      {"2002", ord_find_orders, 0, order},
      {"2002", ord_find_quotes, 0, quote},
      {"2002", ord_find_orders, order, 0},
      {"2002", ord_find_any, order, quote},
      {" 2003", ord_find_any, 0, other},
      {"200", ord_find_any, 0, 0},
      {"", ord_find_any, 0, 0},
      {"9999", ord_find_any, 0, 0},
  };
  for (const Case &c : cases) {
    // Starts with all bits set, so a search that leaves the flags unwritten cannot pass for one
    // that reported a quotation.
    uint16_t flags = 0xFFFF;
    EXPECT_EQ(ord_find_number(db_, c.number, c.which, c.except, &flags), c.found)
        << "'" << c.number << "' " << c.which;
    if (c.found == quote) {
      EXPECT_EQ(flags, ord_flag_quote);
    }
  }
}

// The documents are filed as 1, 5, 2, 3 and expected as 3, 5, 2, so filing order cannot give the
// right answer by chance. Number 1 would come first by number alone; being complete, it must sort
// behind the open ones.
TEST_F(OrderRecord, OpenOrdersComeFirstInTheIndexOrderProcessingWalks) {
  const int64_t closed = document("1", ord_flag_complete);
  const int64_t open_b = document("5", 0);
  const int64_t quote = document("2", ord_flag_quote);
  const int64_t open_a = document("3", ord_flag_keep_open);
  memory_module *h = ord_open_index(db_, ord_ix_open);
  ASSERT_NE(h, nullptr);
  uint8_t key[300] = {};
  std::vector<int64_t> open;
  // Step 0 fetches the first entry and step 1 the next one after the key. The walk ends at the end
  // of the index or at the first key whose leading byte is not 0, which is where the documents
  // that are not open begin.
  for (int64_t dma = ixstep(db_, h, key, 0); dma && key[0] == 0; dma = ixstep(db_, h, key, 1))
    open.push_back(dma);
  sb_free_module(h);
  // Orders by number, then the open quotation; the complete order is past the walk's end.
  EXPECT_EQ(open, (std::vector<int64_t>{open_a, open_b, quote}));
  EXPECT_NE(closed, 0);
}

// Each case builds a key from separate values and looks it up in the index that the filing filled.
// It matches just when the builder and the index treat the text alike: "q-7" must find "Q-7", and
// "PO44" must find "po 44", so case and blanks may not count.
TEST_F(OrderRecord, KeyBuildersGiveTheKeysTheIndexesHold) {
  const int64_t customer = plain_record(item_file_, "ACME");
  const int64_t quote = document("Q-7", ord_flag_quote, customer);
  const int64_t order = document("77", 0, customer, "po 44");
  struct Case {
    ord_index index;
    int64_t dma;
  };
  for (const Case &c : {Case{ord_ix_customer_quote, quote}, Case{ord_ix_customer_po, order},
                        Case{ord_ix_number, quote}, Case{ord_ix_quotes, quote}}) {
    memory_module *h = ord_open_index(db_, c.index);
    ASSERT_NE(h, nullptr);
    uint8_t key[300] = {};
    int32_t k = 0;
    switch (c.index) {
      case ord_ix_customer_quote:
        k = ord_customer_quote_key(h, customer, ord_flag_quote, "q-7", key, sizeof key);
        break;
      case ord_ix_customer_po:
        k = ord_po_key(h, 0, "PO44", key, sizeof key);
        break;
      case ord_ix_quotes:
        // Here the length alone is used, for the check after the switch; the key itself is
        // replaced below by one built from the record.
        k = ord_open_key(h, ord_flag_quote, "Q-7", key, sizeof key);  // the same segments' rules
        break;
      default:
        k = ord_number_key(h, "q-7", ord_flag_quote, key, sizeof key);
    }
    ASSERT_GT(k, 0) << c.index;
    if (c.index == ord_ix_quotes) {
      // Index 5 is the quotation bit and the number: build its own key from the record.
      memory_module *r = rcred(db_, low_word(quote), high_word(quote));
      // The quotation bit leads this key, so byte 0 is 1 for the quotation. The exact search below
      // then has to return the same record the key was built from.
      k = ord_document_key(h, r, key, sizeof key);
      sb_free_module(r);
      EXPECT_EQ(key[0], 1);
    }
    EXPECT_EQ(ixexac(db_, h, key), c.dma) << "index " << c.index;
    sb_free_module(h);
  }
}

TEST_F(OrderRecord, LinesCountTheItemLinksAndTheTextsOfQuantityPriceAndDescription) {
  struct Case {
    const char *name;
    int items;  // item links on lines 1..items
    int16_t field;
    int32_t text_line;  // a text on this line of field (0: none)
    int32_t lines;
  };
  const Case cases[] = {
      {"nothing", 0, 0, 0, 0},
      {"an item link with empty texts", 3, 0, 0, 3},
      {"a quantity past the items", 1, ord_fld_quantity, 4, 4},
      {"a unit price", 0, ord_fld_unit_price, 2, 2},
      {"a description", 0, ord_fld_description, 6, 6},
      {"a price code does not make a line", 0, ord_fld_price_code, 5, 0},
      {"no more than 500", 0, ord_fld_description, 620, ord_max_lines},
  };
  for (const Case &c : cases) {
    memory_module *r = rcalc(db_, file_);
    ASSERT_NE(r, nullptr);
    // 4096 is just a nonzero address with no item filed behind it. ord_line_count gets no
    // database, so the link itself has to be enough.
    for (int i = 1; i <= c.items; ++i)
      ord_set_link(r, ord_link_item, static_cast<int16_t>(i), 4096);
    if (c.text_line) fld_put(r, c.field, static_cast<int16_t>(c.text_line), "x");
    EXPECT_EQ(ord_line_count(r), c.lines) << c.name;
    sb_free_module(r);
  }
}

// Scaled values count ten-thousandths: "1.5" is 15000 and "0.0001" is 1. An empty text and "0"
// both scale to 0, and the empty flag tells them apart. For amounts, both count as one piece,
// 10000, while a negative quantity keeps its sign.
TEST_F(OrderRecord, QuantitiesAreDecimalTextsWithFourDecimals) {
  struct Case {
    const char *text;
    int64_t scaled;
    bool empty;
    int64_t for_amounts;
  };
  const Case cases[] = {{"2", 20000, false, 20000},   {"1.5", 15000, false, 15000},
                        {"0.0001", 1, false, 1},      {" 12.25 ", 122500, false, 122500},
                        {"", 0, true, 10000},         {"0", 0, false, 10000},
                        {"-3", -30000, false, -30000}};
  for (const Case &c : cases) {
    memory_module *r = rcalc(db_, file_);
    fld_put(r, ord_fld_open_qty, 1, c.text);
    fld_put(r, ord_fld_quantity, 1, c.text);
    // Starts as the opposite of the expected answer, so the check fails if ord_line_scaled does
    // not set it.
    bool empty = !c.empty;
    EXPECT_EQ(ord_line_scaled(r, ord_fld_open_qty, 1, &empty), c.scaled) << c.text;
    EXPECT_EQ(empty, c.empty) << c.text;
    EXPECT_EQ(ord_amount_quantity(r, 1), c.for_amounts) << c.text;
    sb_free_module(r);
  }
}

TEST_F(OrderRecord, ZeroFlagsDatesAndLinksAreNotKept) {
  memory_module *r = rcalc(db_, file_);
  ord_set_flags(r, 0);
  ord_set_date(r, ord_item_ship_date, 0);
  // A count of 0 elements shows that the item is absent; reading its value could not tell a
  // missing item from a stored zero.
  EXPECT_EQ(fld_dint_count(r, ord_item_flags), 0);
  EXPECT_EQ(fld_dint_count(r, ord_item_ship_date), 0);
  ord_set_flags(r, ord_flag_quote | ord_flag_refiled);
  ord_set_date(r, ord_item_date, 9000);
  EXPECT_EQ(ord_flags(r), ord_flag_quote | ord_flag_refiled);
  EXPECT_TRUE(ord_is_quote(r));
  EXPECT_EQ(ord_date(r, ord_item_date), 9000);
  ord_set_flags(r, 0);  // a word that goes back to zero goes
  EXPECT_EQ(fld_dint_count(r, ord_item_flags), 0);

  // Accounts are a chain: a center without its account is not kept; link 6 always is.
  RelGL gl{};
  gl.center1 = 555;
  gl.gl_job = 777;
  // No account is set yet, so center 555 must be dropped while job 777 stays, as the job does not
  // hang on the account.
  ord_set_line_account(r, 2, gl);
  const RelGL line2 = ord_line_account(r, 2);
  EXPECT_EQ(line2.gl_account, 0);
  EXPECT_EQ(line2.center1, 0);
  EXPECT_EQ(line2.gl_job, 777);
  gl.gl_account = 111;
  gl.center2 = 333;  // center1 555 is set, so center2 follows it
  // With account 111 in place the whole chain holds: 555 follows the account and 333 follows 555.
  ord_set_receivable(r, gl);
  const RelGL rec = ord_receivable(r);
  EXPECT_EQ(rec.gl_account, 111);
  EXPECT_EQ(rec.center1, 555);
  EXPECT_EQ(rec.center2, 333);
  EXPECT_EQ(rec.gl_job, 777);
  // The line's account lands in field 3 elements 3 and 4 for line 2.
  ord_set_line_account(r, 2, gl);
  EXPECT_EQ(fld_dint(r, 3, 3), 111);
  EXPECT_EQ(fld_dint(r, 3, 4), 555);
  EXPECT_EQ(fld_dint(r, 17, 2), 333);
  EXPECT_EQ(fld_dint(r, 8, 2), 777);
  sb_free_module(r);
}

// The add and remove functions return 1 when the list changed, 0 when there was nothing to do and
// -1 when the record belongs to another file. After each call the stored list is read back, so an
// answer that disagrees with the record is noticed.
TEST_F(OrderRecord, BackLinksAreAddedOnceAndZeroEntriesDropOnTheWay) {
  const int64_t item = plain_record(item_file_, "WIDGET");
  const int64_t a = document("1", 0), b = document("2", 0);
  // An old list with holes in it.
  memory_module *r = rcredl(db_, low_word(item), high_word(item));
  ASSERT_NE(r, nullptr);
  // The holes are put in directly, giving 0, a, 0. Adding b must leave a, b: the zeros go and the
  // order of the real links stays.
  fld_put_dint(r, ord_item_backlinks, 1, 0, 0);
  fld_put_dint(r, ord_item_backlinks, 2, low_word(a), high_word(a));
  fld_put_dint(r, ord_item_backlinks, 3, 0, 0);
  ASSERT_NE(rcwrtd(db_, r), 0);

  EXPECT_EQ(ord_add_backlink(db_, item, item_file_, ord_item_backlinks, b), 1);
  EXPECT_EQ(links(item, ord_item_backlinks), (std::vector<int64_t>{a, b}));
  // The address a is in the list already, so a second add changes nothing and no duplicate
  // appears.
  EXPECT_EQ(ord_add_backlink(db_, item, item_file_, ord_item_backlinks, a), 0);
  EXPECT_EQ(links(item, ord_item_backlinks), (std::vector<int64_t>{a, b}));
  EXPECT_EQ(ord_remove_backlink(db_, item, item_file_, ord_item_backlinks, a), 1);
  EXPECT_EQ(links(item, ord_item_backlinks), (std::vector<int64_t>{b}));
  EXPECT_EQ(ord_remove_backlink(db_, item, item_file_, ord_item_backlinks, a), 0);
  // A record of another file than the one named is not touched.
  EXPECT_EQ(ord_add_backlink(db_, item, file_, ord_item_backlinks, a), -1);
  EXPECT_EQ(links(item, ord_item_backlinks), (std::vector<int64_t>{b}));
  // A link into an empty list becomes its first element.
  EXPECT_EQ(ord_add_backlink(db_, a, file_, ord_link_quote, b), 1);
  EXPECT_EQ(links(a, ord_link_quote), (std::vector<int64_t>{b}));
}

// What a document holds open of its items, and the items' quantity on sales orders moved from
// what it held to what it holds.
TEST_F(OrderRecord, OpenQuantitiesOfOpenOrdersAreWhatTheItemsHaveOnOrder) {
  const int64_t bolts = plain_record(item_file_, "BOLT"), nuts = plain_record(item_file_, "NUT");
  struct line {
    int64_t item;
    const char *open;
  };
  // Builds a document in memory without filing it; the caller frees it. Every line orders 9 and
  // has its own open quantity, so a sum taken from the wrong field stands out.
  auto doc = [&](uint16_t flags, std::vector<line> lines) {
    memory_module *r = rcalc(db_, file_);
    ord_set_flags(r, flags);
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto at = static_cast<int16_t>(i + 1);
      ord_set_link(r, ord_link_item, at, lines[i].item);
      fld_put(r, ord_fld_quantity, at, "9");
      fld_put(r, ord_fld_open_qty, at, lines[i].open);
    }
    return r;
  };
  // Sets an item's quantity on order directly, giving each case a known start. The record read by
  // rcredl goes back through rcwrtd, with no sb_free_module after it, unlike after rcwrt.
  auto on_order = [&](int64_t item, const char *text) {
    memory_module *r = rcredl(db_, low_word(item), high_word(item));
    ASSERT_NE(r, nullptr);
    fld_put(r, ord_item_on_orders, 1, text);
    ASSERT_NE(rcwrtd(db_, r), 0);
  };
  // Bolts come to 2 + 0.25 = 2.25, or 22500. For nuts the 1.5 counts, the 0 adds nothing and the
  // -1 is left out, giving 15000; adding it would give 5000. The 5 on the line without an item
  // belongs to nobody.
  const std::vector<line> lines = {{bolts, "2"},    {0, "5"},    {nuts, "1.5"},
                                   {bolts, "0.25"}, {nuts, "0"}, {nuts, "-1"}};
  struct {
    const char *what;
    uint16_t flags;
    int64_t bolts, nuts;  // what it holds open, 4 decimals
  } const cases[] = {
      {"an open order: its lines with an item, added up by item", 0, 22500, 15000},
      {"a backordered order", ord_flag_backordered, 22500, 15000},
      {"a closed order", ord_flag_complete, 0, 0},
      {"a quotation", ord_flag_quote, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    memory_module *r = doc(c.flags, lines);
    const ord_open_quantities open = ord_open_by_item(r);
    int64_t b = 0, n = 0;
    // Whatever is not a bolt goes to n, so an entry for the line without an item would spoil the
    // total of the nuts.
    for (const ord_open_quantity &q : open) (q.item == bolts ? b : n) += q.quantity;
    EXPECT_EQ(b, c.bolts);
    EXPECT_EQ(n, c.nuts);
    // Filed new, the order is added to what the items have on order; deleted, taken off again.
    on_order(bolts, "10");
    on_order(nuts, "");
    // The first list is what the document held before and the second what it holds now. An empty
    // first list therefore adds, 100000 + 22500 = 122500 for bolts, and the swapped call below
    // takes the same amount off.
    ord_move_on_orders(db_, {}, open);
    EXPECT_EQ(ord_on_orders(db_, bolts), 100000 + c.bolts);
    EXPECT_EQ(ord_on_orders(db_, nuts), c.nuts);
    ord_move_on_orders(db_, open, {});
    EXPECT_EQ(ord_on_orders(db_, bolts), 100000);
    EXPECT_EQ(ord_on_orders(db_, nuts), 0);
    sb_free_module(r);
  }
  EXPECT_TRUE(ord_open_by_item(nullptr).empty());
  // Never below zero: a quantity the items lost track of is not made negative.
  on_order(bolts, "1");
  // One bolt on order less three would be 10000 - 30000 = -20000; the stored quantity stops at 0.
  ord_move_on_orders(db_, {{bolts, 30000}}, {});
  EXPECT_EQ(ord_on_orders(db_, bolts), 0);
  // An item that is gone is passed over.
  const int64_t gone = plain_record(item_file_, "GONE");
  memory_module *g = rcredl(db_, low_word(gone), high_word(gone));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(rcdel(db_, g), 1);
  // The deleted item stands first, so the bolts after it show that the move goes on past an item
  // it cannot find: 0 + 10000.
  ord_move_on_orders(db_, {}, {{gone, 10000}, {bolts, 10000}});
  EXPECT_EQ(ord_on_orders(db_, bolts), 10000);
}

// The limit is 2. The first use leaves the limit flag clear, and the second reaches the limit and
// sets it. Three calls back then go 2, 1, 0, 0, each still returning 1.
TEST_F(OrderRecord, MemorizedUsesCountUpToTheLimitAndBackNotBelowZero) {
  const int64_t tmpl = document("T1", 0);
  uint16_t mf = 0;
  ASSERT_EQ(up_define_table(db_, "MEMORIZE", "1/4008/20", &mf), up_ok);
  memory_module *m = rcalc(db_, mf);
  fld_put(m, 1, 1, "MONTHLY");
  fld_put_dint(m, ord_memo_template, 1, low_word(tmpl), high_word(tmpl));
  fld_put_dint(m, ord_memo_limit, 2, 2, 0);
  const int64_t memo = rcwrt(db_, m);
  sb_free_module(m);
  ASSERT_NE(memo, 0);
  auto item = [&](int16_t i) {
    // The memorized record is read again for each value, so the checks see what was stored. Each
    // reading also confirms that counting uses left the link to the template alone.
    memory_module *r = rcred(db_, low_word(memo), high_word(memo));
    const int64_t v = fld_dint(r, i, 2);
    EXPECT_EQ(ord_memorized_template(r), tmpl);
    sb_free_module(r);
    return v;
  };
  EXPECT_EQ(ord_memorized_used(db_, memo, 9100), 1);
  EXPECT_EQ(item(ord_memo_used), 1);
  EXPECT_EQ(item(ord_memo_flags) & ord_memo_limit_reached, 0);
  EXPECT_EQ(ord_memorized_used(db_, memo, 9101), 1);
  EXPECT_EQ(item(ord_memo_used), 2);
  EXPECT_EQ(item(ord_memo_flags) & ord_memo_limit_reached, ord_memo_limit_reached);
  EXPECT_EQ(item(ord_memo_last_use), 9101);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ord_memorized_unused(db_, memo), 1);
  EXPECT_EQ(item(ord_memo_used), 0);
}

}  // namespace
