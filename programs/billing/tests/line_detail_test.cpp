// The line detail on an invoice screen: a line's unit price from its item's columns, breaks,
// margins, the customer's special prices, discounts and sale prices; its cost from the stock's
// cost layers; its taxable mark and accounts; the stock test; a kit's price rolled up from its
// components.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/record.h"
#include "common/screen.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/defs/screen_source.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"
#include "testsupport/screen_env.h"

namespace {

// The value is laid out low byte first, so a narrower width still takes its low-order part: 0x100
// at width 4 is written as 00 01 00 00. The negative item numbers in the cases below come through
// here, with the width passed where a text field has its element.
void put_raw(memory_module *r, int16_t item, int16_t width, int64_t value) {
  uint8_t bytes[8];
  put_i64le(bytes, value);
  fld_put(r, item, width, reinterpret_cast<const char *>(bytes));
}

// An item of the test's own: its texts, 64-bit links and raw items as given.
struct item_parts {
  // The braces of a case fill texts, then raws, then links, and trailing parts can be left out. An
  // item with links but no raws needs an empty pair of braces between them.
  std::vector<test_field> texts;
  std::vector<test_raw> raws = {};
  std::vector<test_link> links = {};
};

// The invoice date of every case, and days around it.
constexpr char invoice_date[] = "12012026";

// Each case files its own item, puts it on a line through price_line and reads the prompts back.
// Prices and costs are texts with four implied decimals, so "85000" is 8.5000, while the breaks in
// field 10 have two, so "1000" is ten units.
class LineDetail : public InvoiceCompany, public billing_test::label_fields {
 protected:
  void SetUp() override {
    InvoiceCompany::SetUp();
    // A fatal failure in the helper only leaves the helper, so it is passed on here before block_
    // is used below.
    ASSERT_NO_FATAL_FAILURE(
        attach_block(pws_.get(), &out_, "line.scr", billing_test::label_screen("LINEDESK", 9803)));
    si_block *b = block_.get();
    b->taxable_default = 'Y';
    // These defaults are what an item without marks or accounts of its own falls back to; the tax
    // and account cases count on 'Y' and on 4000, 5000 and 1300.
    b->costing_flags = 1;
    b->acct_def_d = gl("4000");
    b->acct_def_c = gl("5000");
    b->acct_def_b = gl("1300");
    // The handler `quantity` that the line detail runs last is another's: left out here.
    b->line_fill_busy = 1;
    put(si_DT, invoice_date);
    pws_->cur_prompt = prompt_of(si_IN);
    pws_->cur_line = 1;
    // The log is emptied last, so that the messages a case counts or looks for come from its own
    // steps and not from the set-up.
    msg_log_clear();
  }
  void TearDown() override {
    detach_block(pws_.get(), &out_);
    // The setting and the system flag are kept outside the fixture, so they are put back here,
    // where a case that stopped at a failed assertion is covered too. The block is detached while
    // pws_ still exists, before the base class tears down.
    up_store_set(nullptr, "STOP NEGATIVE INVENTORY", nullptr);
    globals_block()->system_flags &= ~0x10000000u;
    InvoiceCompany::TearDown();
  }

 public:  // for the cases' own steps
  // The steps in the case tables are lambdas holding a LineDetail pointer. The test classes derive
  // from LineDetail, and C++ does not let them reach its protected members through such a pointer,
  // so what the steps call is public.
  int16_t db() const { return db_; }
  // Returns the address the new record was written at, which the cases use as the link to the
  // item. A failure is reported without stopping the test and comes back as 0.
  int64_t file_item(const char *number, const item_parts &p) {
    memory_module *r = rcalc(db_, dadfil(db_, get_item_table));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, 1, 1, number);
    for (const test_field &f : p.texts) fld_put(r, f.field, f.element, f.text);
    for (const test_link &l : p.links)
      fld_put_dint(r, l.field, l.element, low_word(l.value), high_word(l.value));
    for (const test_raw &x : p.raws) put_raw(r, x.item, x.width, x.value);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << number;
    return dma;
  }

  // BAKER's special-price entries, one per element: kind, code, item, first and last day,
  // price, discount, price code.
  struct entry {
    // An empty kind names one item by its link, "C" fits a category and "P" a code, the last two
    // by the text in code. The defaults let a case give just the leading parts it needs.
    const char *kind = "";
    const char *code = "";
    int64_t item = 0;
    const char *first = "", *last = "";
    const char *price = "", *discount = "", *price_code = "";
  };
  // Rewrites the entries on the customer record that BAKER's name record links to, then puts BAKER
  // on the invoice. Elements past the end of the list are not touched, so a shorter list leaves
  // the tail of a longer one in place for the next case of the same test.
  void give_baker(const std::vector<entry> &entries) {
    memory_module *n = rcred(db_, low_word(of("BAKER")), high_word(of("BAKER")));
    ASSERT_NE(n, nullptr);
    const int64_t cust = fld_dint(n, 1, 1);
    sb_free_module(n);
    memory_module *c = rcredl(db_, low_word(cust), high_word(cust));
    ASSERT_NE(c, nullptr);
    for (size_t i = 0; i < entries.size(); ++i) {
      const entry &e = entries[i];
      // Elements count from 1, and one entry is spread over the same element of eight parallel
      // fields, so all eight are written even when empty; otherwise an earlier entry's date or
      // discount would stay in force.
      const auto k = static_cast<int16_t>(i + 1);
      const std::pair<int16_t, const char *> texts[] = {
          {28, e.kind},  {29, e.code},     {45, e.first},     {46, e.last},
          {26, e.price}, {30, e.discount}, {25, e.price_code}};
      for (const auto &[field, text] : texts) fld_put(c, field, k, text);
      fld_put_dint(c, 7, k, low_word(e.item), high_word(e.item));
    }
    ASSERT_NE(rcwrtd(db_, c), 0);
    put_link(si_NM, of("BAKER"));
  }

  // The line names the item and orders the quantity; the line detail runs with no record.
  void price_line(int64_t item, const char *ordered, int16_t line = 1) {
    put_link(si_IN, item, line);
    put(si_QO, ordered, line);
    pws_->cur_line = static_cast<uint16_t>(line);
    si_line_detail(pws_.get(), static_cast<uint16_t>(db_), nullptr);
  }

  scr_output out_{};
};

// Column prices 10.0000 (no break), 9.0000 (from 10 units) and 8.5000 (from 50 units).
const item_parts breaks{{{9, 1, "100000"},
                         {9, 2, "90000"},
                         {9, 3, "85000"},
                         {10, 1, ""},
                         {10, 2, "1000"},
                         {10, 3, "5000"}}};

// One table covers the order in which the sources of a price win over each other. Every case files
// a fresh item, so entries that name an earlier case's item by its link no longer match.
TEST_F(LineDetail, PricesTheLineFromTheItemAndTheCustomer) {
  const item_parts columns{{{9, 1, "120000"}, {9, 2, ""}, {11, 1, "A"}, {11, 2, "B"}}};
  // 150 % of the cost of 4.0000 is 6.0000. The percentage has two implied decimals, so "15000" is
  // 150.00.
  const item_parts markup_cost{{{17, 1, "15000"}}, {{-10, 8, 40000}, {-50, 4, 0x100}}};
  // The cost of 4.0000 is there as a decoy: 90 % of the list price of 10.0000 is 9.0000, while 90
  // % of the cost would be 3.6000.
  const item_parts markup_list{{{17, 1, "9000"}},
                               {{-10, 8, 40000}, {-58, 8, 100000}, {-50, 4, 0x100}}};
  // A margin is a share of the selling price, not of the cost: 7.5000 / (1 - 0.25) is 10.0000,
  // where a 25 % markup would give 9.3750.
  const item_parts margin{{{17, 1, "2500"}}, {{-10, 8, 75000}}};
  // 4.0000 / (1 - 0.20) is 5.0000, which must win over both the column price of 9.0000 and the
  // customer's 7.7770.
  const item_parts from_cost{{{9, 1, "90000"}, {17, 1, "2000"}}, {{-10, 8, 40000}, {-34, 8, -1}}};
  const item_parts flower{{{9, 1, "100000"}, {26, 1, "FLOWER"}, {25, 1, "RED"}}};
  const item_parts plain{{{9, 1, "100000"}}};
  const item_parts no_discount{{{9, 1, "100000"}}, {{-50, 4, 0x2}}};
  const item_parts on_sale{
      {{9, 1, "100000"}, {19, 1, "80000"}, {20, 1, "11012026"}, {21, 1, "12312026"}}};
  // The last sale day, 30 November, is the day before the invoice date.
  const item_parts sale_over{
      {{9, 1, "100000"}, {19, 1, "80000"}, {20, 1, "11012026"}, {21, 1, "11302026"}}};
  const item_parts sale_equal{
      {{9, 1, "100000"}, {19, 1, "100000"}, {20, 1, "11012026"}, {21, 1, "12312026"}}};
  // Twenty units reach the second break, but its column has no price, so the line falls back to
  // column 1 instead of going out at zero.
  const item_parts break_unpriced{{{9, 1, "100000"}, {10, 2, "1000"}}};
  const item_parts sale_unpriced{{{9, 1, "100000"}, {20, 1, "11012026"}, {21, 1, "12312026"}}};
  const item_parts sale_low{
      {{9, 1, "100000"}, {19, 1, "85000"}, {20, 1, "11012026"}, {21, 1, "12312026"}}};

  struct price_case {
    const char *what;
    const item_parts *item;
    const char *ordered;
    const char *up;                                        // the unit price the line gets
    // Runs after the item is filed and the invoice cleared, and gets the item's link because the
    // table is built before any item exists.
    std::function<void(LineDetail *, int64_t)> prepare{};  // customer entries, the code typed
    const char *special = "";                              // what the item entry is told
  };
  const price_case cases[] = {
      {"60 ordered take the 50-unit break", &breaks, "60", "85000"},
      {"20 ordered take the 10-unit break", &breaks, "20", "90000"},
      {"5 ordered take the column price", &breaks, "5", "100000"},
      {"a break counts from its quantity on", &breaks, "10", "90000"},
      {"a break without a price gives none away", &break_unpriced, "20", "100000"},
      {"a markup of 150 % on the cost", &markup_cost, "1", "60000"},
      {"90 % of the list price", &markup_list, "1", "90000"},
      {"a margin of 25 % on the selling price", &margin, "1", "100000"},
      {"a column without price or margin takes column 1", &columns, "1", "120000",
       [](LineDetail *t, int64_t) { t->put(si_PC, "B"); }},
      {"price from cost and margin wins over a special price", &from_cost, "1", "50000",
       [](LineDetail *t, int64_t item) {
         // The entry loses to the price from cost and margin, yet line_special_price still reports
         // its 7.7770.
         t->give_baker({{"", "", item, "", "", "77770"}});
       },
       "77770"},
      {"an item entry in its dates gives its price", &plain, "1", "77770",
       [](LineDetail *t, int64_t item) {
         t->give_baker({{"", "", item, "11012026", "12312026", "77770"}});
       },
       "77770"},
      {"an entry whose last day is before the invoice is passed over for the next", &flower, "1",
       "66660",
       [](LineDetail *t, int64_t item) {
         // The first entry ended on 30 November, so the search has to go on to the second, which
         // fits by category.
         t->give_baker(
             {{"", "", item, "", "11302026", "77770"}, {"C", "FLOWER", 0, "", "", "66660"}});
       },
       "66660"},
      {"an entry whose first day is after the invoice is passed over", &plain, "1", "100000",
       [](LineDetail *t, int64_t item) {
         t->give_baker({{"", "", item, "12022026", "", "77770"}});
       }},
      {"a category entry fits the item's category", &flower, "1", "66660",
       [](LineDetail *t, int64_t) {
         // The entry says "flower" and the item "FLOWER": the match ignores case.
         t->give_baker({{"C", "flower", 0, "", "", "66660"}});
       },
       "66660"},
      {"a code entry fits the item's code", &flower, "1", "55550",
       [](LineDetail *t, int64_t) {
         // BOX is not the item's category, so the first entry is passed over and the second fits
         // by the item's code.
         t->give_baker({{"C", "BOX", 0, "", "", "66660"}, {"P", "RED", 0, "", "", "55550"}});
       },
       "55550"},
      {"an entry's discount", &plain, "1", "90000",
       [](LineDetail *t, int64_t item) {
         // The discount has four implied decimals: "100000" is 10 %, which takes 10.0000 to
         // 9.0000. No special price is reported for it.
         t->give_baker({{"", "", item, "", "", "", "100000"}});
       }},
      {"an item that is not discountable keeps its price", &no_discount, "1", "100000",
       [](LineDetail *t, int64_t item) {
         t->give_baker({{"", "", item, "", "", "", "100000"}});
       }},
      {"the customer's discount on the entry's", &plain, "1", "85500",
       [](LineDetail *t, int64_t item) {
         t->give_baker({{"", "", item, "", "", "", "100000"}});
         // The two discounts are applied one after the other: 10.0000 less 10 % is 9.0000, less 5
         // % is 8.5500. Adding them to 15 % would give 8.5000.
         t->block_->discount_pct2 = 0.05;
       }},
      {"an entry with only a price code chooses its column", &breaks, "1", "90000",
       [](LineDetail *t, int64_t item) {
         // One unit is ordered, far below the ten-unit break of column 2, so 9.0000 can only come
         // from the price code.
         t->give_baker({{"", "", item, "", "", "", "", "B"}});
         // Column 2 is the code B's.
         memory_module *r = rcredl(t->db(), low_word(item), high_word(item));
         fld_put(r, 11, 1, "A");
         fld_put(r, 11, 2, "B");
         EXPECT_NE(rcwrtd(t->db(), r), 0);
       },
       "1"},
      {"a sale price in its dates", &on_sale, "1", "80000"},
      {"a sale price out of its dates", &sale_over, "1", "100000"},
      {"a sale price equal to the price changes nothing", &sale_equal, "1", "100000"},
      {"sale dates without a sale price", &sale_unpriced, "1", "100000"},
      {"a lower sale price wins over the discounts", &sale_low, "1", "85000",
       [](LineDetail *t, int64_t item) {
         // The entry's 10 % discount alone would give 9.0000; the sale price of 8.5000 is lower
         // and is taken as it stands, without the discount on top.
         t->give_baker({{"", "", item, "", "", "", "100000"}});
       }},
  };
  int n = 0;
  for (const price_case &c : cases) {
    const std::string number = "P" + std::to_string(++n);
    const int64_t item = file_item(number.c_str(), *c.item);
    // Each case on a clean line of a new invoice.
    rcclr(nullptr);
    // Clearing the invoice takes the date with it, and a case may have changed the customer and
    // the discount, so all are set again before the case's own step runs.
    block_->discount_pct2 = 0;
    put(si_DT, invoice_date);
    put_link(si_NM, 0);
    pws_->cur_prompt = prompt_of(si_IN);
    if (c.prepare) c.prepare(this, item);
    price_line(item, c.ordered);
    EXPECT_EQ(value(si_UP), c.up) << c.what;
    EXPECT_STREQ(block_->line_special_price, c.special) << c.what;
  }
  // "Expand database" may be logged while records are being filed and has nothing to do with
  // pricing, so it is left out of the count.
  EXPECT_EQ(messages_besides("Expand database"), 0) << msg_log_text(0);
}

TEST_F(LineDetail, TwoDecimalPricesAreRoundedFromTheFourDecimalOne) {
  // With this mode the prompt holds two implied decimals: 12.3456 becomes "1235", where cutting
  // off the digits would give "1234".
  block_->up_mode = 2;
  const int64_t item = file_item("TWO", {{{9, 1, "123456"}}});
  price_line(item, "1");
  EXPECT_EQ(value(si_UP), "1235");
}

TEST_F(LineDetail, ALineWhosePricingGivesNoPriceKeepsItsPrice) {
  const int64_t item = file_item("NOPRICE", {{{2, 1, "Loose stones"}}});
  // The price is on the line before the line detail runs. An item without any price must leave it
  // alone, while the description is still filled from the item.
  put(si_UP, "45000");
  price_line(item, "3");
  EXPECT_EQ(value(si_UP), "45000");
  EXPECT_EQ(value(si_DS), "Loose stones");
}

TEST_F(LineDetail, ALineWhoseAccountsGiveNoCostAccountKeepsItsOwn) {
  // With the default emptied and no account on the item, nothing can supply the cost account. The
  // text and both of its links, account and center, must then survive together.
  block_->acct_def_c = RelGL{};
  RelGL had{};
  had.gl_account = of("5000");
  had.center1 = of(".10");
  fld_put(nullptr, static_cast<int16_t>(prompt_of(si_HC)), 1, "5000.10");
  PutRelGL(get_relgl_all, nullptr, prompt_of(si_HC), 1, &had);
  price_line(file_item("NOCOST", {{{9, 1, "10000"}}}), "1");
  EXPECT_EQ(value(si_HC), "5000.10");
  EXPECT_EQ(link(si_HC), of("5000"));
  EXPECT_EQ(link(si_HC, 1, 1), of(".10"));
}

TEST_F(LineDetail, AMarginOfTheWholeSellingPriceGivesNoPrice) {
  // 100 % and more of the selling price would divide by nothing or go negative.
  for (const char *m : {"10000", "12000"}) {
    const int64_t item =
        file_item((std::string("M") + m).c_str(), {{{17, 1, m}}, {{-10, 8, 40000}}});
    // Emptied for each round, so that the "0" read below comes from this item and not from the one
    // before.
    put(si_UP, "");
    price_line(item, "1");
    EXPECT_EQ(value(si_UP), "0") << m;
  }
}

TEST_F(LineDetail, DescribesTheLineWithItsSerialLotOrLocation) {
  struct Case {
    const char *what;
    int record;            // the line's record after its item: 1 serial, 2 lot, 3 location
    const char *at;        // that record, by its name in the company
    const char *key, *is;  // a setting and its value
    bool keep;             // the description is left alone
    const char *ds;
  };
  const Case cases[] = {
      {"the item's own", 0, "", "", "", false, "Roses by the dozen"},
      {"with its serial", 1, "S100", "", "", false, "Roses by the dozen, S100"},
      {"serials left out", 1, "S100", "SERIAL IN DESCRIPTION", "N", false, "Roses by the dozen"},
      {"lots only when asked", 2, "LOT7@L1", "", "", false, "Roses by the dozen"},
      {"with its lot", 2, "LOT7@L1", "LOT IN DESCRIPTION", "Y", false, "Roses by the dozen, LOT7"},
      {"with its location", 3, "L1", "LOCATION IN DESCRIPTION", "Y", false,
       "Roses by the dozen, Front store"},
      {"left alone", 1, "S100", "", "", true, "As typed"},
  };
  for (const Case &c : cases) {
    rcclr(nullptr);
    put(si_DS, "As typed");
    // The item link is element 0 of the prompt and the serial, lot or location sits at element 1,
    // 2 or 3. price_line sets only element 0, so this link stays in place for the run.
    if (c.record) put_link(si_IN, at(c.at), 1, c.record);
    if (*c.key) {
      ASSERT_EQ(up_store_set(nullptr, c.key, c.is), up_ok);
    }
    if (c.keep) pws_->pws_flags14 |= pws14_keep_description;
    price_line(of("R100"), "1");
    pws_->pws_flags14 &= ~pws14_keep_description;
    // The setting and the keep flag both outlast a round, and would change the description in the
    // next one.
    if (*c.key) up_store_set(nullptr, c.key, nullptr);
    EXPECT_EQ(value(si_DS), c.ds) << c.what;
  }
}

TEST_F(LineDetail, TheCategoryRecordPricesItsItems) {
  block_->category_pricing = 1;
  // The category's record is an ordinary item whose number is the category's text, found whatever
  // its case. With category_pricing on, its price and its tax mark replace those of the item, here
  // 7.0000 for 10.0000.
  file_item("SHRUBS", {{{9, 1, "70000"}, {12, 1, "N"}}});
  const int64_t item = file_item("BUSH1", {{{9, 1, "100000"}, {26, 1, "shrubs"}}});
  price_line(item, "1");
  EXPECT_EQ(value(si_UP), "70000");
  EXPECT_EQ(value(si_TX), "N") << "the category's column is not taxable";
}

TEST_F(LineDetail, CostsTheQuantityOrderedAcrossTheCostLayersWithoutMovingStock) {
  const int64_t item = file_item("LAYERS", {{{9, 1, "100000"}}, {{-10, 8, 40000}}});
  // Stock quantities have four implied decimals: two units at 4.0000, then three at 6.0000. Four
  // units cost 2 x 4.0000 + 2 x 6.0000 = 20.0000, or 5.0000 each, and not the item's own 4.0000.
  ASSERT_TRUE(add_test_stock(db_, item, 20000, 0, 0, 0, "40000"));
  ASSERT_TRUE(add_test_stock(db_, item, 30000, 0, 0, 0, "60000"));
  // Four units: two at 4.0000 and two at 6.0000.
  price_line(item, "4");
  EXPECT_EQ(value(si_UC), "50000");
  memory_module *r = rcred(db_, low_word(item), high_word(item));
  ASSERT_NE(r, nullptr);
  // Byte FF separates the elements of a field. The literal is split because a hex escape takes in
  // every hex digit after it, so the zeros and the 3 of the second quantity would be read as part
  // of the escape.
  EXPECT_STREQ(fld_text(r, 8, 1),
               "20000\xFF"
               "30000")
      << "nothing sold";
  sb_free_module(r);
  // Both flags must be off again on return, or they would still be set when the next line is
  // worked out.
  EXPECT_FALSE(pws_->pws_flags2 & pws2_cost_only);
  EXPECT_FALSE(pws_->pws_flags8 & pws8_first_entry_cost);
}

TEST_F(LineDetail, GivesTheTaxableMark) {
  struct Case {
    const char *what;
    item_parts item;
    char taxable_default;
    const char *tx;
  };
  // The mark is "Y" only when the item, its price column and the customer's default all allow it;
  // each of the other cases turns off exactly one of them.
  const Case cases[] = {
      {"a taxable item", {{{9, 1, "10000"}}}, 'Y', "Y"},
      {"a column marked not taxable", {{{9, 1, "10000"}, {12, 1, "N"}}}, 'Y', "N"},
      {"an item flagged not taxable", {{{9, 1, "10000"}}, {{-2, 2, 0x8}}}, 'Y', "N"},
      {"a customer who pays no tax", {{{9, 1, "10000"}}}, 'N', "N"},
  };
  int n = 0;
  for (const Case &c : cases) {
    block_->taxable_default = c.taxable_default;
    price_line(file_item(("T" + std::to_string(++n)).c_str(), c.item), "1");
    EXPECT_EQ(value(si_TX), c.tx) << c.what;
  }
}

TEST_F(LineDetail, GivesTheLineItsThreeAccounts) {
  const int64_t center = of(".10");
  struct Case {
    const char *what;
    item_parts item;
    const char *mask;
    const char *ac, *hc, *hi;
    int64_t ac_center;
  };
  // In the third case the column's account wins over the item's own 4000. In the last, each "?" of
  // the mask keeps the account's character at that place and the rest replaces it, so 4010-0000
  // becomes 40-9; the other two accounts are not masked. The backslash in the mask keeps the two
  // question marks and the dash from being read as a trigraph.
  const Case cases[] = {
      {"the system's defaults", {{{9, 1, "10000"}}}, "", "4000", "5000", "1300", 0},
      {"the item's own",
       {{{9, 1, "10000"}},
        {},
        {{1, 1, of("1010")}, {1, 3, of("5000")}, {1, 5, of("4010-0000")}, {1, 6, center}}},
       "",
       "4010-0000.10",
       "5000.10",
       "1010.10",
       center},
      {"the column's sales account",
       {{{9, 1, "10000"}}, {}, {{4, 1, of("4010-0000")}, {1, 5, of("4000")}}},
       "",
       "4010-0000",
       "5000",
       "1300",
       0},
      {"the ship-to's mask",
       {{{9, 1, "10000"}}, {}, {{4, 1, of("4010-0000")}}},
       "?\?-9",
       "40-9",
       "5000",
       "1300",
       0},
  };
  int n = 0;
  for (const Case &c : cases) {
    std::snprintf(block_->ship_text, sizeof block_->ship_text, "%s", c.mask);
    price_line(file_item(("A" + std::to_string(++n)).c_str(), c.item), "1");
    EXPECT_EQ(value(si_AC), c.ac) << c.what;
    EXPECT_EQ(link(si_AC, 1, 1), c.ac_center) << c.what;
    EXPECT_EQ(value(si_HC), c.hc) << c.what;
    EXPECT_EQ(value(si_HI), c.hi) << c.what;
  }
  // Reads the line as the last case left it, so the case with the mask has to stay at the end of
  // the table.
  EXPECT_EQ(link(si_AC), of("40-9")) << "the masked account is the line's";
}

TEST_F(LineDetail, StopNegativeShipsTheStockOnHandPricedForIt) {
  ASSERT_EQ(up_store_set(nullptr, "STOP NEGATIVE INVENTORY", "Y"), up_ok);
  // 9.0000 from 3 units, 8.0000 from 5.
  const int64_t item = file_item(
      "SHORT",
      {{{9, 1, "100000"}, {9, 2, "90000"}, {9, 3, "80000"}, {10, 2, "300"}, {10, 3, "500"}},
       {{-10, 8, 40000}}});
  ASSERT_TRUE(add_test_stock(db_, item, 20000, 0, 0, 0, "40000"));
  ASSERT_TRUE(add_test_stock(db_, item, 15000, 0, 0, 0, "40000"));
  // The layers hold 2 + 1.5 = 3.5 units. Five ordered would earn the price of 8.0000, but 3.5
  // shipped only reach the break at three, so the line is priced again at 9.0000. The quantity
  // ordered stays 5.
  price_line(item, "5");
  EXPECT_EQ(value(si_QS), "3.5");
  EXPECT_EQ(value(si_QO), "5");
  EXPECT_EQ(value(si_UP), "90000") << "priced for 3.5";
  EXPECT_EQ(value(si_UC), "40000");
  EXPECT_GE(msg_log_find("Can't sell negative quantity"), 0);
  // The mark for the second pricing must be back at zero once the line is done.
  EXPECT_EQ(block_->stock_repricing, 0);
}

TEST_F(LineDetail, StockOwedShipsNothing) {
  ASSERT_EQ(up_store_set(nullptr, "STOP NEGATIVE INVENTORY", "Y"), up_ok);
  const int64_t item = file_item("OWED", {{{9, 1, "100000"}}});
  ASSERT_TRUE(add_test_stock(db_, item, -20000, 0, 0, 0, "40000"));
  price_line(item, "5");
  // With two units owed, the quantity shipped stops at zero and does not become -2.
  EXPECT_EQ(value(si_QS), "0");
  EXPECT_EQ(value(si_QO), "5");
}

TEST_F(LineDetail, WithoutStopNegativeAShortLineIsOnlyWarned) {
  globals_block()->system_flags |= 0x10000000u;  // test the stock of every line
  const int64_t item = file_item("WARN", {{{9, 1, "100000"}}});
  ASSERT_TRUE(add_test_stock(db_, item, 20000, 0, 0, 0, "40000"));
  price_line(item, "5");
  // The shipped quantity stays empty: the line is warned about but not cut down to the two units
  // on hand.
  EXPECT_EQ(value(si_QS), "");
  EXPECT_EQ(value(si_QO), "5");
  EXPECT_GE(msg_log_find("Insufficient quantity on hand"), 0);
  EXPECT_LT(msg_log_find("Can't sell"), 0);
  msg_log_clear();
  // The same short line is run again with the flag set, so the silence comes from the flag and not
  // from the stock.
  pws_->pws_flags7 |= pws7_unattended;
  price_line(item, "5");
  pws_->pws_flags7 &= ~pws7_unattended;
  EXPECT_EQ(messages_besides("Expand database"), 0) << "no one to warn";
  // Items that keep no stock are not tested.
  const int64_t service = file_item("SERVICE", {{{9, 1, "100000"}}, {{-2, 2, 0x10}}});
  const int64_t labour = file_item("LABOUR", {{{9, 1, "100000"}}, {{-50, 4, 0x40}}});
  price_line(service, "5");
  price_line(labour, "5");
  EXPECT_EQ(messages_besides("Expand database"), 0) << msg_log_text(0);
}

TEST_F(LineDetail, AnUnpricedKitTakesTheTotalOfItsComponents) {
  const int64_t kit = file_item("KIT", {{{2, 1, "Gift basket"}}});
  const int64_t part = file_item("PART", {{{9, 1, "10000"}}});
  // "1" marks the kit's line and "4" the component lines under it. The kit is priced first, and
  // each component run afterwards brings the kit's total up to date.
  put(si_KT, "1", 1);
  put(si_KT, "4", 2);
  put(si_KT, "4", 3);
  price_line(kit, "1", 1);
  EXPECT_EQ(value(si_UP, 1), "") << "no price of its own";
  price_line(part, "2", 2);
  price_line(part, "2", 3);
  EXPECT_EQ(value(si_KP, 2), "10000");
  EXPECT_EQ(value(si_KP, 3), "10000");
  EXPECT_EQ(value(si_UP, 2), "") << "the component's price is the kit's";
  // Two components of two units at 1.0000 make 4.0000 for the one kit.
  EXPECT_EQ(value(si_UP, 1), "40000");
  EXPECT_EQ(value(si_TX, 2), "") << "a component is taxed on its kit";
  // Two kits ordered: the kit's price is still per kit.
  put(si_QO, "2", 1);
  price_line(part, "4", 3);
  EXPECT_EQ(value(si_UP, 1), "30000");
}

TEST_F(LineDetail, AKitWithACostOfItsOwnIsCostedByItsComponents) {
  const int64_t kit = file_item("KITC", {{{9, 1, "250000"}}, {{-10, 8, 70000}}});
  put(si_KT, "1");
  price_line(kit, "1");
  EXPECT_EQ(value(si_UP), "250000");
  // The kit's own cost of 7.0000 is dropped with a message, while its own price of 25.0000 is
  // kept.
  EXPECT_EQ(value(si_UC), "0");
  EXPECT_GE(msg_log_find("Kit has a cost which will NOT be used."), 0);
  msg_log_clear();
}

// The product's invoice screen in a running session: its line prompts, and its unit price with
// two decimals.
int32_t probe_line_detail(const char *) {
  PWS *w = pws_preamble();
  si_line_detail(w, w->db_number, nullptr);
  return 0;
}
const sb_export probe_exports[] = {{1, "line_detail", sb_as_export(probe_line_detail)}};

// The company is made once for the whole suite, so records filed by one test are still there for
// the next. The probe is registered after the base set-up and removed before the base tears down.
class LineDetailSession : public billing_test::billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_line_"); }
  static void TearDownTestSuite() { remove_suite_company(); }
  void SetUp() override {
    billing_session_test::SetUp();
    ASSERT_EQ(sb_register_exports(lib_probe, "probe", probe_exports, 1), sb_ok);
  }
  void TearDown() override {
    sb_unregister_exports(lib_probe);
    billing_session_test::TearDown();
  }
};

TEST_F(LineDetailSession, TheInvoiceScreensLineTakesItsItemsPrice) {
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  const int64_t item = file_test_record(db, get_item_table,
                                        {{1, 1, "BREAK8"},
                                         {2, 1, "Seed trays"},
                                         {9, 1, "100000"},
                                         {9, 2, "90000"},
                                         {9, 3, "85000"},
                                         {10, 2, "1000"},
                                         {10, 3, "5000"}});
  ASSERT_NE(item, 0);
  // One hundred units, enough for the sixty ordered; a short stock would fill the shipped
  // quantity, which is expected to stay empty.
  ASSERT_TRUE(add_test_stock(db, item, 1000000, 0, 0, 0, "40000"));  // the demo stops negatives
  PWS *w = s_.open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  memory_module *data = session_data(s_.get(), w);
  ASSERT_NE(data, nullptr);
  fld_put_dint(data, static_cast<int16_t>(s_.prompt(w, "IN")), 1, low_word(item), high_word(item));
  s_.put(w, "QO", "60");
  // The line detail works on the current prompt and line, so both are set before the call.
  w->cur_prompt = s_.prompt(w, "IN");
  w->cur_line = 1;
  {
    // The call goes through the hold, and the inner block ends it before the prompts are read.
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    ASSERT_EQ(scr_drive_call(hold.get(), "probe", "line_detail", nullptr, nullptr), drive_ok);
  }
  EXPECT_EQ(s_.value(w, "UP"), "850") << "8.5000 on a two-decimal price";
  EXPECT_EQ(s_.value(w, "DS"), "Seed trays");
  EXPECT_EQ(s_.value(w, "TX"), "Y");
  EXPECT_EQ(s_.value(w, "UC"), "40000");
  EXPECT_EQ(s_.value(w, "QS"), "");
}

}  // namespace
