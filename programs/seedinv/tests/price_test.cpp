// Seed prices on the seed company: quantity breaks of lots and items by price class, contract
// prices, the lot price adjustment, the CSV price tables (as typed and as a spreadsheet writes
// them, and refused whole when malformed) and the site price file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "price.h"
#include "seedinv.h"
#include "testsupport/seed_company.h"

namespace {

// One text of a record to be filed. Lists such as breaks count their elements from 1; element 0 is
// used for a field with a single value.
struct text_at {
  int16_t field, element;
  const char *text;
};

// Gives the tests a seed company, helpers to file records and write files into the database
// folder, and one call that prices a line. Tests pass records around as addresses; the modules
// read from them belong to the fixture.
class SeedPrices : public SeedCompany {
 protected:
  void SetUp() override {
    SeedCompany::SetUp();
    ASSERT_NE(seed_preamble(), nullptr);
    char f[1024];
    ASSERT_TRUE(db_folder(db_, f, sizeof f - 1));
    folder_ = f;
    // Emptied so that a key stored earlier cannot bring the site price file into these tests.
    // `SitePrices` stores its own key after this step has run.
    ASSERT_EQ(up_store_set(nullptr, "SITE KEY", ""), up_ok);
    // Several tests check the number of messages or their index from 0, so whatever the setup
    // logged has to go first.
    msg_log_clear();
  }
  void TearDown() override {
    // The modules came from the database the base class looks after, so they are freed before its
    // teardown.
    for (memory_module *m : held_) sb_free_module(m);
    SeedCompany::TearDown();
  }

  // A record of table filed with the texts and the links (field, address), read back.
  int64_t file(uint16_t table, std::initializer_list<text_at> texts,
               std::initializer_list<std::pair<int16_t, int64_t>> links = {}) {
    memory_module *r = rcalc(db_, table);
    // A 0 doubles as "no record": `read` turns it into a null pointer, and `price` takes a lot of
    // 0 as a line without a lot.
    if (!r) return 0;
    for (const text_at &t : texts) fld_put(r, t.field, t.element, t.text);
    for (const auto &l : links)
      fld_put_dint(r, l.first, 0, low_word(l.second), high_word(l.second));
    const int64_t at = rcwrt(db_, r);
    sb_free_module(r);
    return at;
  }
  // Each call with an address reads a fresh module and keeps it in `held_` until teardown, so
  // callers must not free the result.
  memory_module *read(int64_t at) {
    memory_module *m = at ? rcred(db_, low_word(at), high_word(at)) : nullptr;
    if (m) held_.push_back(m);
    return m;
  }
  void write(const std::string &name, const std::string &bytes) {
    // The stream is a temporary: it closes at the end of the statement, so the bytes are in the
    // file before the next call reads it. An existing file is replaced, and binary mode keeps line
    // ends exactly as the test gives them.
    std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
  }

  // The price of a line of lot (or of item alone when lot is 0) in unit "L".
  double price(int64_t item, int64_t lot, double quantity, const char *klass, double given = 0,
               const char *given_unit = "", const char *line_unit = "L", const char *package = "",
               char *price_unit = nullptr) {
    char unit[10] = "";
    if (!price_unit) price_unit = unit;
    // A value no test expects, so an expected 0 proves that the call set the result and did not
    // just leave it alone.
    double out = -99;
    // The class goes in as the first choice, after the given price and its unit; the empty text
    // after the quantity is the second choice. Item and lot addresses are passed as pointers to
    // this function's own parameters, so the caller's values cannot change.
    calc_price_line(read(item), lot ? read(lot) : nullptr, price_unit, line_unit, quantity, "",
                    &given, given_unit, klass, &item, &lot, &out, package, 0, 0, 0, 0);
    return out;
  }

  int64_t item_ = 0;
  std::string folder_;
  std::vector<memory_module *> held_;
};

// Lot breaks, all in pounds: 10.00 without a class from 0, 9.00 for class A from 100, 8.50 for
// class A from 500.
constexpr std::initializer_list<text_at> class_breaks = {
    {43, 1, "100000"}, {43, 2, "90000"}, {43, 3, "85000"},   {44, 1, ""},        {44, 2, "A"},
    {44, 3, "A"},      {45, 1, "0"},     {45, 2, "1000000"}, {45, 3, "5000000"}, {65, 1, "L"},
    {65, 2, "L"},      {65, 3, "L"},     {156, 0, "L"}};

// Equal element numbers in fields 43, 44, 45 and 65 make up one break: price, class, minimum and
// unit, with price and minimum times 10,000. So 85000, A, 5000000 and L read as 8.50 a pound for
// class A from 500 pounds.
TEST_F(SeedPrices, LotBreaksByPriceClassAndQuantity) {
  const int64_t corn = seed_["SWEETCORN"];
  // Field 2 of a lot links its item, and field 14 its parent lot.
  const int64_t lot = file(seed_.lot_file, class_breaks, {{2, corn}});
  // A lot holding nothing of its own takes every break from its parent.
  const int64_t child =
      file(seed_.lot_file, {{1, 0, "L-CHILD"}, {156, 0, "L"}}, {{2, corn}, {14, lot}});
  struct c {
    const char *what;
    const char *klass;
    double quantity, want;
  } cases[] = {
      {"class A buying 600 reaches 500", "A", 600, 8.50},
      {"class A buying 200 reaches 100", "A", 200, 9.00},
      {"class A buying 50 reaches no class-A break: the break without a class", "A", 50, 10.00},
      {"no class: the break without a class", "", 600, 10.00},
      {"another class: the break without a class", "B", 600, 10.00},
      {"exactly the break quantity reaches it", "A", 500, 8.50},
  };
  for (const c &k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_NEAR(price(corn, lot, k.quantity, k.klass), k.want, 1e-9);
    // The child has no breaks in its own record, so the same figures can only have come through
    // field 14.
    EXPECT_NEAR(price(corn, child, k.quantity, k.klass), k.want, 1e-9) << "from the parent";
  }
  // The first-choice class wins over the second.
  char unit[10] = "";
  double out = 0, none = 0;
  int64_t corn_at = corn, lot_at = lot;
  // B is the first choice and A the second. B has no break here, yet A is not tried: the break
  // without a class gives 10.00. A's 8.50 comes only when the first choice is empty, as in the
  // next call.
  calc_price_line(read(corn), read(lot), unit, "L", 600, "A", &none, "", "B", &corn_at, &lot_at,
                  &out, "", 0, 0, 0, 0);
  EXPECT_NEAR(out, 10.00, 1e-9);
  calc_price_line(read(corn), read(lot), unit, "L", 600, "A", &none, "", "", &corn_at, &lot_at,
                  &out, "", 0, 0, 0, 0);
  EXPECT_NEAR(out, 8.50, 1e-9) << "the second choice when the first is empty";
  EXPECT_EQ(msg_log_count(), 0);
}

TEST_F(SeedPrices, BreakUnitsAndEqualPrices) {
  const int64_t corn = seed_["SWEETCORN"];
  // Equal lowest prices: the first break gives the price and its unit (50.00 a 50LB bag).
  const int64_t equal = file(seed_.lot_file,
                             {{43, 1, "500000"},
                              {43, 2, "500000"},
                              {45, 1, "0"},
                              {45, 2, "0"},
                              {65, 1, "50LB"},
                              {65, 2, "25LB"},
                              {156, 0, "L"}},
                             {{2, corn}});
  // 50.00 by the 50-pound bag is 1.00 a pound. Had the second break supplied the unit, 50.00 over
  // 25 pounds would give 2.00.
  EXPECT_NEAR(price(corn, equal, 10, ""), 1.00, 1e-9);
  // A break in bags: 25.00 a 50LB bag from 2 bags is 0.50 a pound from 100 pounds. (Breaks
  // compete by their own prices; the one chosen is converted into the line's unit.)
  const int64_t bags =
      file(seed_.lot_file, {{43, 1, "250000"}, {45, 1, "20000"}, {65, 1, "50LB"}, {156, 0, "L"}},
           {{2, corn}});
  // The minimum of 2 bags is turned into the line's pounds before the comparison: 2 times 50 is
  // 100, so 100 pounds reach it and 99 do not.
  EXPECT_NEAR(price(corn, bags, 100, ""), 0.50, 1e-9);
  EXPECT_EQ(price(corn, bags, 99, ""), 0) << "2 bags not reached";
  // The line in bags of the break's package text: 25.00 a bag, from 2 bags.
  EXPECT_NEAR(price(corn, bags, 2, "", 0, "", "U", "50LB"), 25.00, 1e-9);
  // With unit U the quantity counts packages, so 1 means one bag, short of the minimum of 2, and
  // there is no price.
  EXPECT_EQ(price(corn, bags, 1, "", 0, "", "U", "50LB"), 0);
  // An empty package text of a break comes from the parent lot.
  const int64_t child =
      file(seed_.lot_file, {{43, 1, "300000"}, {45, 1, "0"}, {65, 1, ""}, {156, 0, "L"}},
           {{2, corn}, {14, bags}});
  // 30.00 over the parent's 50-pound bag is 0.60. Read as a price per pound, the break would have
  // given 30.00.
  EXPECT_NEAR(price(corn, child, 10, ""), 0.60, 1e-9);
}

// A given price goes before the breaks of the lot and brings its own unit into the price unit
// buffer, while the returned price is in the line's unit. When the given price is 0 or -1 the
// breaks decide, and the buffer stays empty.
TEST_F(SeedPrices, GivenPriceAndItsUnit) {
  const int64_t corn = seed_["SWEETCORN"];
  const int64_t lot = file(seed_.lot_file, class_breaks, {{2, corn}});
  struct c {
    const char *what;
    double given;
    const char *unit;
    double want;
    const char *unit_after;
  } cases[] = {
      {"-1 is no price", -1, "K", 10.00, ""},
      {"0 is no price", 0, "K", 10.00, ""},
      {"a price per pound replaces the breaks", 12.5, "L", 12.5, "L"},
      {"a price per kilogram into pounds", 11.0, "K", 11.0 / 2.20462262184, "K"},
      {"the unit is cut to 3 characters", 12.5, "LBSX", 12.5, "LBS"},
  };
  for (const c &k : cases) {
    SCOPED_TRACE(k.what);
    char unit[10] = "";
    EXPECT_NEAR(price(corn, lot, 600, "", k.given, k.unit, "L", "", unit), k.want, 1e-9);
    EXPECT_STREQ(unit, k.unit_after);
  }
  // One buffer as price unit and line unit: the given price stays in its own unit.
  char both[10] = "L";
  // The buffer serves as price unit and line unit at once. With K written into it the line is in
  // kilograms too, so 11.0 comes back undivided, unlike the kilogram case above, where the line
  // stays in pounds.
  double given = 11.0, out = 0;
  int64_t corn_at = corn, lot_at = lot;
  calc_price_line(read(corn), read(lot), both, both, 600, "", &given, "K", "", &corn_at, &lot_at,
                  &out, "", 0, 0, 0, 0);
  EXPECT_NEAR(out, 11.0, 1e-9);
  EXPECT_STREQ(both, "K");
}

TEST_F(SeedPrices, ItemBreaksWhenTheLotHasNone) {
  // An item keeps its breaks in fields 8, 9, 10 and 17, in the order price, class, minimum and
  // unit, scaled like those of a lot. The second one is 25.00 a bag from 2 bags, so it applies
  // from 100 pounds at 0.50 a pound.
  const int64_t item = file(seed_.item_file, {{1, 0, "ALFA1"},
                                              {18, 0, "50LB BAG"},
                                              {71, 0, "L"},
                                              {8, 1, "30000"},
                                              {8, 2, "250000"},
                                              {8, 3, "20000"},
                                              {9, 1, ""},
                                              {9, 2, ""},
                                              {9, 3, "A"},
                                              {10, 1, "0"},
                                              {10, 2, "20000"},
                                              {10, 3, "1000000"},
                                              {17, 1, "L"},
                                              {17, 2, "50LB"},
                                              {17, 3, "L"}});
  const int64_t bare = file(seed_.lot_file, {{1, 0, "BARE"}, {156, 0, "L"}}, {{2, item}});
  // Item breaks are searched in two passes, first those of the customer's class, then those
  // without a class. One break of the class is enough to stop the second pass, even when its
  // quantity is not reached, so class A at 99 pounds gets 0. Lot breaks differ: there class A at
  // 50 pounds falls back to the break without a class.
  struct c {
    const char *what;
    int64_t lot;
    const char *klass;
    double quantity, want;
  } cases[] = {
      {"no lot, below 2 bags: 3.00 a pound", 0, "", 99, 3.00},
      {"no lot, 2 bags: 25.00 a bag is 0.50 a pound", 0, "", 100, 0.50},
      {"a lot without breaks: the item's", bare, "", 100, 0.50},
      {"class A from 100 pounds: 2.00, though 0.50 is lower in the second pass", 0, "A", 100, 2.00},
      {"class A below 100: the first pass accepted its break, no second pass", 0, "A", 99, 0},
  };
  for (const c &k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_NEAR(price(item, k.lot, k.quantity, k.klass), k.want, 1e-9);
  }
  // A break without a minimum that names its unit is priced per the line's unit too.
  const int64_t per_bag =
      file(seed_.item_file, {{1, 0, "BAGGED"}, {71, 0, "L"}, {8, 1, "250000"}, {17, 1, "50LB"}});
  // 25.00 by the 50-pound bag, although the line is a single pound: with no minimum to reach, the
  // break applies, and the price is still divided by 50.
  EXPECT_NEAR(price(per_bag, 0, 1, ""), 0.50, 1e-9);
}

// The adjustment divides the price by the lot's percentage in field 91, and only for a break
// marked Y in field 51: 10.00 / 0.80 = 12.50. Units A and H are left out of it.
TEST_F(SeedPrices, LotPriceAdjustment) {
  const int64_t corn = seed_["SWEETCORN"];
  // 80 percent pure live seed: 10.00 is 12.50 adjusted.
  const int64_t lot = file(
      seed_.lot_file,
      {{43, 1, "100000"}, {51, 1, "Y"}, {65, 1, "L"}, {91, 0, "80"}, {19, 0, "own"}, {156, 0, "L"}},
      {{2, corn}});
  EXPECT_NEAR(price(corn, lot, 1, ""), 12.50, 1e-9);
  EXPECT_NEAR(price(corn, lot, 1, "", 0, "", "A"), 10.00, 1e-9) << "per acre: not adjusted";
  EXPECT_NEAR(price(corn, lot, 1, "", 0, "", "H"), 10.00, 1e-9) << "per hectare: not adjusted";
  // Without texts of its own the lot is adjusted by its parent's percentage.
  const int64_t parent = file(seed_.lot_file, {{91, 0, "50"}, {156, 0, "L"}}, {{2, corn}});
  // The child carries 80 percent itself but lacks the text in field 19 that the first lot has, so
  // the parent's 50 counts: 10.00 / 0.50 = 20.00, where its own percentage would give 12.50.
  const int64_t child = file(
      seed_.lot_file, {{43, 1, "100000"}, {51, 1, "Y"}, {65, 1, "L"}, {91, 0, "80"}, {156, 0, "L"}},
      {{2, corn}, {14, parent}});
  EXPECT_NEAR(price(corn, child, 1, ""), 20.00, 1e-9);
  // An unmarked break is not adjusted.
  const int64_t plain = file(
      seed_.lot_file, {{43, 1, "100000"}, {65, 1, "L"}, {91, 0, "80"}, {156, 0, "L"}}, {{2, corn}});
  EXPECT_NEAR(price(corn, plain, 1, ""), 10.00, 1e-9);
}

// The header row names a column per variety and the unit after UM=. The NONE row prices uncoated
// seed, a row under COATINGS: takes the place of that price, and a row under TREATMENTS: is added
// to it.
const char part_table[] =
    "SEED,ALFA1,CLOV2,UM=L\n"
    "NONE,2.10,3.40\n"
    "COATINGS:\n"
    "GOLD,2.60,3.90\n"
    "TREATMENTS:\n"
    "FUNG,0.25,0.30\n";

class PriceTables : public SeedPrices {
 protected:
  void SetUp() override {
    SeedPrices::SetUp();
    alfa_ = file(seed_.item_file, {{1, 0, "ALFA1"}, {71, 0, "L"}});
    // The blanks around the name are deliberate: the lookup has to trim them to find the CLOV2
    // column.
    clover_ = file(seed_.item_file, {{1, 0, " CLOV2 "}, {71, 0, "L"}});
    rye_ = file(seed_.item_file, {{1, 0, "RYE"}, {71, 0, "L"}});
    // Coating and treatment are stored in another case than the table's GOLD and FUNG, so the
    // matches in the tests also show that case is ignored.
    gold_fung_ = file(seed_.lot_file, {{40, 0, "gold"}, {31, 0, "Fung"}}, {{2, clover_}});
    gold_ = file(seed_.lot_file, {{40, 0, "GOLD"}}, {{2, clover_}});
    silver_ = file(seed_.lot_file, {{40, 0, "SILVER"}}, {{2, clover_}});
  }
  // Price and unit start at values the tables do not contain. A refused table must set the price
  // to 0 but leave the unit at "?", and callers can check both.
  double table_price(const char *table, int64_t item, int64_t lot, std::string *unit = nullptr) {
    double out = -99;
    char u[10] = "?";
    GetPriceFromTable(table, read(item), lot ? read(lot) : nullptr, &out, u, "", nullptr, "", 0, 0);
    if (unit) *unit = u;
    return out;
  }
  int64_t alfa_ = 0, clover_ = 0, rye_ = 0, gold_fung_ = 0, gold_ = 0, silver_ = 0;
};

TEST_F(PriceTables, VarietyCoatingAndTreatment) {
  write("SEED.CSV", part_table);
  std::string unit;
  // The coated price of 3.90 plus 0.30 for the treatment.
  EXPECT_NEAR(table_price("SEED", clover_, gold_fung_, &unit), 4.20, 1e-9);
  EXPECT_EQ(unit, "L");
  EXPECT_NEAR(table_price("SEED", clover_, 0), 3.40, 1e-9) << "without a lot: uncoated";
  EXPECT_NEAR(table_price("SEED", clover_, gold_), 3.90, 1e-9) << "no treatment";
  // The lot is linked to the clover item, but the column follows the item passed in: 2.60 + 0.25
  // from ALFA1.
  EXPECT_NEAR(table_price("SEED", alfa_, gold_fung_), 2.85, 1e-9);
  EXPECT_EQ(msg_log_count(), 0);

  EXPECT_EQ(table_price("SEED", rye_, gold_), 0);
  EXPECT_STREQ(msg_log_text(msg_log_count() - 1), "Variety RYE not found in price table");
  EXPECT_EQ(msg_log_flags(msg_log_count() - 1), 0x2000000u);
  EXPECT_EQ(table_price("SEED", clover_, silver_), 0);
  EXPECT_STREQ(msg_log_text(msg_log_count() - 1), "Coating type SILVER not found in price table");
  EXPECT_EQ(msg_log_count(), 2);

  // A unit of the header's and a column left 0 taking the first price column.
  write("BAGS.CSV", "SEED,ALFA1,CLOV2,UM=50LB\nNONE,20.00,0\nTREATMENTS:\nFUNG,1,\n");
  // CLOV2 has 0 in the NONE row, so the first price column supplies 20.00.
  EXPECT_NEAR(table_price("BAGS", clover_, 0, &unit), 20.00, 1e-9);
  EXPECT_EQ(unit, "50LB");
  const int64_t plain_fung = file(seed_.lot_file, {{31, 0, "FUNG"}}, {{2, clover_}});
  // The rule holds for surcharges as well: the empty CLOV2 cell of FUNG takes the 1 of the first
  // column, and 20.00 + 1 is 21.00.
  EXPECT_NEAR(table_price("BAGS", clover_, plain_fung), 21.00, 1e-9);
  // A coating line after "TREATMENTS:" is no coating.
  write("LATE.CSV", "SEED,CLOV2\nTREATMENTS:\nGOLD,9\n");
  EXPECT_EQ(table_price("LATE", clover_, gold_), 0);
  EXPECT_NE(msg_log_find("Coating type GOLD not found"), -1);
}

TEST_F(PriceTables, ASpreadsheetsCsvPricesTheSame) {
  // Quoted names with commas and doubled quotes, empty cells after the markers, CRLF ends, a
  // UTF-8 mark and a lower-case file name.
  write("seed.csv",
        "\xEF\xBB\xBF\"Seed, crop 2027\",\"ALFA1\",CLOV2,UM=L\r\n"
        "\"NONE\",2.10,\"3.40\"\r\n"
        "COATINGS:,,\r\n"
        " \"GOLD\" , 2.60 ,3.90\r\n"
        "\r\n"
        "\"TREATMENTS:\",,\r\n"
        "\"FUNG, \"\"wet\"\"\",0.25,0.30\r\n");
  const int64_t wet =
      file(seed_.lot_file, {{40, 0, "Gold"}, {31, 0, "fung, \"wet\""}}, {{2, clover_}});
  std::string unit;
  // The comma inside the quoted first header cell must not split it, or CLOV2 would move one
  // column to the right of its prices. The treatment matches only after its doubled quotes are
  // read as single ones. 3.90 + 0.30 again.
  EXPECT_NEAR(table_price("SEED", clover_, wet, &unit), 4.20, 1e-9);
  EXPECT_EQ(unit, "L");
  EXPECT_NEAR(table_price("SEED", clover_, 0), 3.40, 1e-9);
  EXPECT_EQ(msg_log_count(), 0);
}

TEST_F(PriceTables, AMalformedTableIsRefusedWhole) {
  // These are three good rows, so a bad line appended to them is row 4. The last case adds to the
  // six rows of the full table, which makes it row 7.
  const std::string head = "SEED,ALFA1,CLOV2,UM=L\nNONE,2.10,3.40\nCOATINGS:\n";
  struct c {
    const char *what;
    std::string text;
    const char *message;
  } cases[] = {
      {"a price that is no number", head + "GOLD,abc,3.90\n",
       "Price table SEED.CSV, row 4: price is not a number"},
      {"an open quote", head + "\"GOLD,2.60,3.90\n",
       "Price table SEED.CSV, row 4: a quote is not closed"},
      {"text after a closing quote", head + "\"GOLD\"X,2.60,3.90\n",
       "Price table SEED.CSV, row 4: text follows a closing quote"},
      {"a line longer than 2,000 characters", head + "GOLD," + std::string(2000, '1') + "\n",
       "Price table SEED.CSV, row 4: the line is longer than 2000 characters"},
      {"a bad surcharge after the rows priced", std::string(part_table) + "FUNG2,0.25,1..2\n",
       "Price table SEED.CSV, row 7: price is not a number"},
  };
  for (const c &k : cases) {
    SCOPED_TRACE(k.what);
    msg_log_clear();
    write("SEED.CSV", k.text);
    std::string unit;
    // Uncoated clover needs nothing beyond the NONE row, which is correct and comes before the bad
    // row in these texts. The 0 shows that the file is read to its end before a price is handed
    // out.
    EXPECT_EQ(table_price("SEED", clover_, 0, &unit), 0) << "nothing from a half-read table";
    EXPECT_EQ(unit, "?") << "no unit either";
    ASSERT_EQ(msg_log_count(), 1);
    EXPECT_STREQ(msg_log_text(0), k.message);
  }
  // 2,000 characters are a line still.
  msg_log_clear();
  // The text is 14 characters long, so the padding brings the line to exactly 2000. The blanks
  // after 3.90 must not spoil the number.
  write("SEED.CSV", head + "GOLD,2.60,3.90" + std::string(2000 - 14, ' ') + "\n");
  EXPECT_NEAR(table_price("SEED", clover_, gold_), 3.90, 1e-9);
  EXPECT_EQ(msg_log_count(), 0);
}

TEST_F(PriceTables, TableNamesAndMissingFiles) {
  write("SEED.CSV", part_table);
  // Separators of both kinds and a bare ".." are refused with a message, even though a good
  // SEED.CSV lies in the folder. The message repeats the name as given.
  for (const char *name : {"../SEED", "../x", "sub/SEED", "sub\\SEED", ".."}) {
    SCOPED_TRACE(name);
    msg_log_clear();
    EXPECT_EQ(table_price(name, clover_, 0), 0);
    ASSERT_EQ(msg_log_count(), 1);
    EXPECT_EQ(std::string(msg_log_text(0)),
              std::string("Price table ") + name + " refused: a table name may not name a folder");
  }
  msg_log_clear();
  EXPECT_EQ(table_price("NOSUCH", clover_, 0), 0);
  EXPECT_EQ(table_price("", clover_, 0), 0);
  EXPECT_EQ(table_price(nullptr, clover_, 0), 0);
  // Starts at -1 so that the 0 below shows the price being set even when there is no item to look
  // up. The unit pointer is null in this call too.
  double out = -1;
  GetPriceFromTable("SEED", nullptr, nullptr, &out, nullptr, "", nullptr, "", 0, 0);
  EXPECT_EQ(out, 0) << "no item";
  EXPECT_EQ(msg_log_count(), 0) << "a missing table says nothing";
  // An empty file: no variety in its header.
  write("EMPTY.CSV", "");
  EXPECT_EQ(table_price("EMPTY", clover_, 0), 0);
  // Index 0 is right because the calls since the log was cleared logged nothing. An empty file
  // differs from a missing one: it is opened, and its header lacks the variety.
  EXPECT_STREQ(msg_log_text(0), "Variety CLOV2 not found in price table");
}

class SitePrices : public SeedPrices {
 protected:
  void SetUp() override {
    SeedPrices::SetUp();
    // The preference can list several keys. KYV is the one that turns the file on: a later test
    // stores ABC alone and gets no price.
    ASSERT_EQ(up_store_set(nullptr, "SITE KEY", "ABC,KYV"), up_ok);
    // The item has no breaks, so a price in these tests comes from the file unless the call gives
    // one itself.
    item_ = file(seed_.item_file, {{1, 0, "MIX"}, {71, 0, "L"}});
    write(seed_price::site_file_name,
          "Contract prices,under 100,under 500,under 1000,under 2500,more\r\n"
          "OTHERKEY,9,9,9,9,9\r\n"
          "CORN-50L,1.10,1.20,1.30,1.40,1.50\r\n");
  }
};

TEST_F(SitePrices, BandsOfTheLinesQuantity) {
  // The sign of the quantity is dropped before the band is chosen, so a return of 600 is priced
  // like a sale of 600, from field 4. A limit belongs to the band above it: 99.99 takes field 2,
  // 100 takes field 3. The key is found after the leading count of the package text, with or
  // without BAG behind it.
  struct c {
    const char *what;
    const char *package;
    double quantity, want;
  } cases[] = {
      {"2,500 and more: field 6", "1 CORN-50L BAG", 2500, 1.50},
      {"below 100: field 2", "1 CORN-50L BAG", 99.99, 1.10},
      {"a return of 600: field 4", "1 CORN-50L BAG", -600, 1.30},
      {"below 2,500: field 5", "1 CORN-50L", 2499, 1.40},
      {"the key without regard to case", "1 corn-50l bag", 100, 1.20},
      {"a key not in the file: no price", "1 WHEAT-50 BAG", 100, 0},
      {"a package text too short for a key", "1", 100, 0},
  };
  for (const c &k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_NEAR(price(item_, 0, k.quantity, "", 0, "", "L", k.package), k.want, 1e-9);
  }
  EXPECT_EQ(msg_log_count(), 0);
}

TEST_F(SitePrices, OnlyAtTheSiteAndForSeedWithoutAPrice) {
  EXPECT_NEAR(price(item_, 0, 100, "", 0, "", "L", "1 CORN-50L"), 1.20, 1e-9);
  // NSD in field 36 keeps the item away from the file, although the package text is the one that
  // gave 1.20 just before.
  const int64_t nsd = file(seed_.item_file, {{1, 0, "BAGS"}, {36, 0, "NSD"}});
  EXPECT_EQ(price(nsd, 0, 100, "", 0, "", "L", "1 CORN-50L"), 0);
  // A price found before the file is kept.
  EXPECT_NEAR(price(item_, 0, 100, "", 2.0, "L", "L", "1 CORN-50L"), 2.0, 1e-9);
  ASSERT_EQ(up_store_set(nullptr, "SITE KEY", "ABC"), up_ok);
  EXPECT_EQ(price(item_, 0, 100, "", 0, "", "L", "1 CORN-50L"), 0);
}

TEST_F(SitePrices, AMalformedFileIsRefused) {
  // The wanted key stands complete in row 1 and the error is in row 2: one bad row refuses the
  // file, just as with the price tables.
  write(seed_price::site_file_name, "CORN-50L,1.10,1.20,1.30,1.40,1.50\nWHEAT-50,1,x,3,4,5\n");
  EXPECT_EQ(price(item_, 0, 100, "", 0, "", "L", "1 CORN-50L"), 0);
  ASSERT_EQ(msg_log_count(), 1);
  EXPECT_STREQ(msg_log_text(0), "Price file prices-kyv.csv, row 2: price is not a number");
  write(seed_price::site_file_name, "CORN-50L," + std::string(500, '1') + "\n");
  EXPECT_EQ(price(item_, 0, 100, "", 0, "", "L", "1 CORN-50L"), 0);
  // The log was not cleared in between, so this is the second message. The line is 9 characters of
  // key and comma plus 500 digits, 509 in all, over the limit of 499.
  EXPECT_STREQ(msg_log_text(1),
               "Price file prices-kyv.csv, row 1: the line is longer than 499 characters");
  // No file: no price and nothing said.
  ASSERT_EQ(std::remove((folder_ + "/" + seed_price::site_file_name).c_str()), 0);
  EXPECT_EQ(price(item_, 0, 100, "", 0, "", "L", "1 CORN-50L"), 0);
  EXPECT_EQ(msg_log_count(), 2);
}

TEST_F(SeedPrices, SeedPriceForACustomer) {
  const int64_t corn = seed_["SWEETCORN"], soy = seed_["SOYBEAN"];
  const int64_t lot = file(seed_.lot_file, class_breaks, {{2, corn}});
  const int64_t pls = file(
      seed_.lot_file, {{43, 1, "100000"}, {65, 1, "L"}, {91, 0, "80"}, {156, 0, "L"}}, {{2, corn}});
  // The customer is just a carrier of fields: allocated in the item table, never filed, and added
  // to `held_` so that teardown frees it.
  memory_module *cust = rcalc(db_, seed_.item_file);
  ASSERT_NE(cust, nullptr);
  held_.push_back(cust);
  fld_put(cust, 2, 0, "A");
  // The address may be that of a lot or of an item. `unit` goes both ways: it carries the line's
  // unit in and may come back changed.
  auto price_for = [&](int64_t rec, memory_module *c, double quantity, char *unit) {
    return GetSeedPrice(pws_.get(), db_, nullptr, low_word(rec), high_word(rec), c, 0, 0, quantity,
                        unit, "");
  };
  char unit[10] = "L";
  EXPECT_NEAR(price_for(lot, cust, 600, unit), 8.50, 1e-9) << "the customer's class";
  EXPECT_NEAR(price_for(lot, nullptr, 600, unit), 10.00, 1e-9) << "no customer, no class";
  EXPECT_STREQ(unit, "L");

  // A contract for another item first, then for this one: 7.00 a kilogram, class B.
  fld_put_dint(cust, 7, 1, low_word(soy), high_word(soy));
  fld_put(cust, 26, 1, "10000");
  fld_put_dint(cust, 7, 2, low_word(corn), high_word(corn));
  fld_put(cust, 25, 2, "");
  fld_put(cust, 26, 2, "70000");
  fld_put(cust, 30, 2, "K");
  EXPECT_NEAR(price_for(lot, cust, 600, unit), 7.00, 1e-9);
  EXPECT_STREQ(unit, "K") << "the contract price comes back in its own unit";
  // Marked for the lot price adjustment: 7.00 at 80 percent.
  fld_put(cust, 47, 2, "Y");
  // The call before left K in the buffer, so the line's unit is set again before each further
  // contract check.
  std::strcpy(unit, "L");
  // The lot's own break is not marked for adjustment; the mark comes from the contract line alone,
  // and 7.00 / 0.80 is 8.75.
  EXPECT_NEAR(price_for(pls, cust, 1, unit), 8.75, 1e-9);
  // A contract line without a price gives its class: B has no breaks of its own.
  fld_put(cust, 26, 2, "");
  fld_put(cust, 25, 2, "B");
  std::strcpy(unit, "L");
  // The contract's class B replaces the customer's own class A, which would have given 8.50 at 600
  // pounds. As B has no break, the one without a class applies.
  EXPECT_NEAR(price_for(lot, cust, 600, unit), 10.00, 1e-9);
  EXPECT_STREQ(unit, "L");
  // The item itself, and nothing to price.
  EXPECT_EQ(price_for(corn, cust, 600, unit), 0) << "the item has no breaks";
  EXPECT_EQ(price_for(0, cust, 600, unit), 0);
  // Without a work space the answer is 0, although the same lot and customer were priced just
  // above.
  EXPECT_EQ(
      GetSeedPrice(nullptr, db_, nullptr, low_word(lot), high_word(lot), cust, 0, 0, 600, unit, ""),
      0)
      << "no work space";
}

}  // namespace
