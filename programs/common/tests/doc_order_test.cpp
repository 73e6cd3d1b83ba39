// The order update of the document core: the two programs' take-off rules on one order, its
// completion and count, the quotation an invoice accepts, and the reversal putting the shipped
// quantities back.
#include "programs/common/doc_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/get.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "programs/common/order_record.h"
#include "testsupport/company_db.h"

namespace {

constexpr int64_t unit = 10000;

// A record held in memory, freed on the way out.
struct module_guard {
  memory_module *r;
  ~module_guard() {
    if (r) sb_free_module(r);
  }
};

class DocOrder : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    ASSERT_EQ(ord_define_table(db_), up_ok);
    ASSERT_EQ(get_define_tables(db_), up_ok);
    for (const char *n : {"R100", "S1"}) {
      memory_module *r = rcalc(db_, dadfil(db_, n[0] == 'S' ? get_aux_table : get_item_table));
      fld_put(r, 1, 1, n);
      records_.push_back(rcwrt(db_, r));
      sb_free_module(r);
      ASSERT_NE(records_.back(), 0) << n;
    }
    roses_ = records_[0];
    serial_ = records_[1];
  }
  void TearDown() override {
    msg_log_clear();
    CompanyDb::TearDown();
  }

  struct order_line {
    int64_t item, serial;
    const char *open, *description;
  };
  // An order of those lines, held in memory (its records' lists are written by the update).
  memory_module *make_order(const std::vector<order_line> &lines, const char *cycles = nullptr) {
    memory_module *r = rcalc(db_, ord_file(db_));
    fld_put(r, ord_fld_number, 1, "O-1");
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto e = static_cast<int16_t>(i + 1);
      if (lines[i].item) ord_set_link(r, ord_link_item, e, lines[i].item);
      if (lines[i].serial) ord_set_link(r, ord_link_serial, e, lines[i].serial);
      fld_put(r, ord_fld_open_qty, e, lines[i].open);
      fld_put(r, ord_fld_description, e, lines[i].description);
    }
    if (cycles) fld_put(r, ord_fld_cycles, 1, cycles);
    return r;
  }
  static std::string open_of(memory_module *r) {
    std::string s;
    for (int16_t i = 1; i <= fld_text_count(r, ord_fld_open_qty); ++i) {
      const char *t = fld_text(r, ord_fld_open_qty, i);
      std::string e;
      while (*t && static_cast<unsigned char>(*t) != 0xFF) e += *t++;
      s += (i > 1 ? "|" : "") + e;
    }
    return s;
  }
  static doc_order_line shipped(int64_t item, int64_t serial, const char *description,
                                int64_t units, bool short_line = false) {
    doc_order_line l;
    l.item = item;
    l.serial = serial;
    l.description = description;
    l.shipped_typed = true;
    l.shipped = units;
    l.short_line = short_line;
    return l;
  }

  std::vector<int64_t> records_;
  int64_t roses_ = 0, serial_ = 0;
};

// The same order and invoice lines under each program's rules.
TEST_F(DocOrder, EachProgramsRulesTakeTheLinesOffTheirOwnWay) {
  struct Case {
    const char *what;
    doc_order_match match;
    std::vector<order_line> lines;
    std::vector<doc_order_line> invoice;
    const char *open;
    bool short_shipped, complete;
  };
  const int64_t r = roses_, s = serial_;
  const Case cases[] = {
      // Five roses over two order lines of roses: the sales invoice spreads them, order
      // processing takes one line and never below 0.
      {"spread over lines",
       doc_order_match::spread,
       {{r, 0, "4", "Roses"}, {r, 0, "2", "Roses"}},
       {shipped(r, 0, "Roses", 5 * unit, true)},
       "0|1",
       true,
       false},
      {"one line each",
       doc_order_match::one_each,
       {{r, 0, "4", "Roses"}, {r, 0, "2", "Roses"}},
       {shipped(r, 0, "Roses", 5 * unit)},
       "0|2",
       false,
       false},
      // An order line naming no serial takes a serial's units only under the invoice's rule.
      {"serial against none, spread",
       doc_order_match::spread,
       {{r, 0, "1", "Roses"}},
       {shipped(r, s, "Roses", unit)},
       "0",
       false,
       true},
      {"serial against none, one each",
       doc_order_match::one_each,
       {{r, 0, "1", "Roses"}},
       {shipped(r, s, "Roses", unit)},
       "1",
       false,
       false},
      // A line without item by its text; an empty order text matches nothing.
      {"text",
       doc_order_match::spread,
       {{0, 0, "1", "Delivery"}, {0, 0, "1", ""}},
       {shipped(0, 0, "Delivery", unit), shipped(0, 0, "", unit)},
       "0|1",
       false,
       false},
      {"part",
       doc_order_match::one_each,
       {{r, 0, "3", "Roses"}},
       {shipped(r, 0, "Roses", unit)},
       "2",
       true,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    module_guard order{make_order(c.lines)};
    doc_order_rules rules;
    rules.match = c.match;
    const doc_order_outcome out = doc_order_invoiced(db_, order.r, 0, c.invoice, rules);
    EXPECT_EQ(open_of(order.r), c.open);
    EXPECT_EQ(out.short_shipped, c.short_shipped);
    EXPECT_EQ(out.complete, c.complete);
    EXPECT_EQ((ord_flags(order.r) & ord_flag_complete) != 0, c.complete);
    EXPECT_EQ((ord_flags(order.r) & ord_flag_backordered) != 0, c.short_shipped);
    msg_log_clear();
  }
}

// The count of invoices to make: the last one completes the order, which only order processing
// takes off its items' open-order lists; a count that never ends stays.
TEST_F(DocOrder, TheLastInvoiceOfACountCompletesTheOrder) {
  struct Case {
    const char *cycles, *left;
    bool count_closes, complete;
  };
  const Case cases[] = {{"2", "1", true, false},
                        {"1", "0", false, false},
                        {"1", "0", true, true},
                        {"-1", "-1", true, false},
                        {"65535", "65535", true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cycles);
    module_guard order{make_order({{roses_, 0, "5", "Roses"}}, c.cycles)};
    doc_order_rules rules;
    rules.match = doc_order_match::one_each;
    rules.take_off = false;
    rules.count_closes = c.count_closes;
    const doc_order_outcome out =
        doc_order_invoiced(db_, order.r, 0, {shipped(roses_, 0, "Roses", unit)}, rules);
    EXPECT_EQ(std::string(fld_text(order.r, ord_fld_cycles, 1)), c.left);
    EXPECT_EQ(open_of(order.r), "5") << "a cycle run leaves the lines";
    EXPECT_EQ(out.complete, c.complete);
  }
}

// A reversal puts each line back on its own line number first, one invoice more to make, and
// the order open again.
TEST_F(DocOrder, AReversalPutsTheShippedQuantitiesBack) {
  module_guard order{make_order({{roses_, 0, "0", "Roses"}, {roses_, 0, "1", "Roses"}}, "3")};
  ord_set_flags(order.r, ord_flag_complete);
  doc_order_line skipped;
  doc_order_credit(db_, order.r, {skipped, shipped(roses_, 0, "Roses", 2 * unit)}, {});
  EXPECT_EQ(open_of(order.r), "0|3");
  EXPECT_EQ(std::string(fld_text(order.r, ord_fld_cycles, 1)), "4");
  EXPECT_EQ(ord_flags(order.r) & ord_flag_complete, 0);
}

TEST_F(DocOrder, AQuotationIsAcceptedOnlyByItsOwnCustomerAndListsTheInvoiceOnce) {
  module_guard quote{make_order({})};
  ord_set_flags(quote.r, ord_flag_quote);
  ord_set_link(quote.r, ord_link_customer, 1, 77);
  EXPECT_FALSE(doc_order_accept_quote(quote.r, 78, 500));
  EXPECT_EQ(ord_flags(quote.r) & ord_flag_complete, 0);
  EXPECT_TRUE(doc_order_accept_quote(quote.r, 77, 500));
  EXPECT_TRUE(doc_order_accept_quote(quote.r, 77, 500));
  EXPECT_NE(ord_flags(quote.r) & ord_flag_complete, 0);
  EXPECT_EQ(fld_dint_count(quote.r, ord_link_quote), 1);
  EXPECT_EQ(fld_dint(quote.r, ord_link_quote, 1), 500);
}

TEST(DocQuantityText, KeepsFourDecimalsWithoutTrailingZeros) {
  struct Case {
    int64_t q;
    const char *text;
  };
  const Case cases[] = {{0, "0"}, {10000, "1"}, {25000, "2.5"}, {1, "0.0001"}, {-15000, "-1.5"}};
  for (const Case &c : cases) EXPECT_EQ(doc_quantity_text(c.q), c.text) << c.q;
}

}  // namespace
