// The conversion cores on a seed company: one table of conversions run through both cores, the
// missing seed count and what silences its message, and the failure flag of two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/texts.h"
#include "seedinv.h"
#include "testsupport/seed_company.h"
#include "testsupport/thread_pws.h"

namespace {

// Runs quantity and price conversions through to_uomf, which works in doubles, and to_uom, which
// works in ten-thousandths, and expects the same answers except where a case says otherwise. The
// fixture looks up the seed company's records by name, and a table drives most conversions. The
// other tests cover records passed in, absent quantities or prices, missing seed counts and the
// work space's block. A failure is a flag that seed_conv_take_error reads and clears, so the tests
// take it right after the call they check.
class SeedUnits : public SeedCompany {
 protected:
  int64_t at(const char *name) const { return name && *name ? seed_[name] : 0; }
};

// One conversion, expected of both cores: quantity and price after it, and the result.
struct conv_case {
  const char *what;
  const char *record;  // lot or item number ("" = none), passed by address
  double quantity;
  const char *from, *to;
  // 0 passes a null price to both cores, so such a row checks the quantity alone.
  double price;
  const char *from_package, *to_package;
  // A percentage: 80 turns a 50 pound package into 50 / 0.8 = 62.5. to_uom takes it as an integer,
  // so only whole numbers give both cores the same input.
  double pls;
  double want_quantity, want_price;
  double want_fixed_price;  // what to_uom leaves in the price (-1: as want_price)
  // The value to_uomf returns; for to_uom only whether it is zero matters, since that core returns
  // a pointer.
  double want_result;
};

// Rows with K are worked out from this factor, so its digits must match the cores' to within the
// test's tolerance.
const double lb_per_kg = 2.20462262184;

// Quantities are multiplied by the factor between the units and prices divided by it: 2 bags of 50
// pounds at 100 become 100 pounds at 2. Seeds divide by the count per pound, so 300000 at an
// average of 150000 make 2. Areas go through the sowing rate: 2 x 2.471 x 50 = 247.1. With a
// package on each side the weights are set against each other: 2 x 50 / 25 = 4. The row with
// quantity 0 is the one where the cores differ on the price.
const conv_case table[] = {
    {"2 U of a 50LB BAG at 100 a bag", "SWEETCORN", 2, "U", "L", 100, nullptr, nullptr, 0, 100, 2,
     -1, 100},
    {"4X5LB: a U is 20 pounds", "", 1, "U", "L", 0, "4X5LB", nullptr, 0, 20, 0, -1, 20},
    {"4X5LB: an E is 5 pounds", "", 1, "E", "L", 0, "4X5LB", nullptr, 0, 5, 0, -1, 5},
    {"1,000LB is a thousand pounds", "", 3, "U", "L", 0, "1,000LB", nullptr, 0, 3000, 0, -1, 3000},
    {"BAG is one package of the record's unit (K)", "BEANKG", 2, "U", "L", 0, nullptr, nullptr, 0,
     2 * lb_per_kg, 0, -1, 2 * lb_per_kg},
    {"2 H of a lot whose parent sows 50L", "S-201", 2, "H", "L", 0, nullptr, nullptr, 0, 247.1, 0,
     -1, 247.1},
    {"1LB8OZ without a record", "", 1, "U", "L", 0, "1LB8OZ", nullptr, 0, 1.5, 0, -1, 1.5},
    {"1LB8OZ into ounces", "", 2, "U", "O", 0, "1LB8OZ", nullptr, 0, 48, 0, -1, 48},
    {"item average of 100,000 and 200,000 (a lot with none)", "SWEETCORN", 300000, "S", "L", 0,
     nullptr, nullptr, 0, 2, 0, -1, 2},
    {"lot seed count from the parent's item -12", "S-201", 6000, "S", "L", 0, nullptr, nullptr, 0,
     2, 0, -1, 2},
    {"lot seed count in field 157", "L-100", 3, "L", "M", 0, nullptr, nullptr, 0, 300, 0, -1, 300},
    {"item seed count in field 6", "SOYBEAN", 5600, "S", "L", 0, nullptr, nullptr, 0, 2, 0, -1, 2},
    {"L to LB converts nothing", "L-100", 7, "L", "LB", 3, nullptr, nullptr, 0, 7, 3, -1, 7},
    {"L to L converts nothing", "L-100", 7, "L", "L", 3, nullptr, nullptr, 0, 7, 3, -1, 7},
    {"quantity 0 at 10 per K", "L-100", 0, "K", "L", 10, nullptr, nullptr, 0, 0, 10 / lb_per_kg, 0,
     0},
    {"the substitute's package, not the item's", "OLDCORN", 2, "U", "L", 100, nullptr, nullptr, 0,
     100, 2, -1, 100},
    {"a lot's own package text (39)", "S-200", 2, "U", "L", 0, nullptr, nullptr, 0, 40, 0, -1, 40},
    {"an item's package in field 28", "SOYBEAN", 1, "U", "K", 0, nullptr, nullptr, 0,
     60 / lb_per_kg, 0, -1, 60 / lb_per_kg},
    {"PLS on the from side is adjusted", "", 1, "U", "L", 0, "50LB PLS BAG", nullptr, 80, 62.5, 0,
     -1, 62.5},
    {"PLS on the to side is not", "", 100, "L", "U", 0, nullptr, "50LB PLS BAG", 80, 2, 0, -1, 2},
    {"a weight per unit", "PLUGTRAY", 4, "B", "L", 10, nullptr, nullptr, 0, 10, 4, -1, 10},
    {"kilograms into grams directly", "", 1.5, "K", "G", 0, nullptr, nullptr, 0, 1500, 0, -1, 1500},
    {"tons into ounces", "", 1, "T", "O", 64000, nullptr, nullptr, 0, 32000, 2, -1, 32000},
    {"seed units by powers of ten", "", 3, "Z", "M", 0, nullptr, nullptr, 0, 3000, 0, -1, 3000},
    {"a return: -2 U of a 50LB BAG", "SWEETCORN", -2, "U", "L", 100, nullptr, nullptr, 0, -100, 2,
     -1, -100},
    {"blanks in front of a package's number", "", 2, "U", "L", 0, "  50LB BAG", nullptr, 0, 100, 0,
     -1, 100},
    {"a package of the same unit on both sides", "", 2, "U", "U", 0, "50LB", "25LB", 0, 4, 0, -1,
     4},
    {"a unit into its package", "SWEETCORN", 150, "L", "U", 2, nullptr, nullptr, 0, 3, 100, -1, 3},
};

// Fixed-point form with four decimals: 1.5 becomes 15000. Rounding instead of truncating keeps a
// double a hair under its true value from coming out one too low.
int64_t scaled(double v) {
  return std::llround(v * 10000);
}

TEST_F(SeedUnits, BothCoresConvertTheTable) {
  for (const conv_case &c : table) {
    SCOPED_TRACE(c.what);
    const int64_t rec = at(c.record);
    // Without this stop, a name missing from the company would run with address 0 and test a
    // conversion without a record instead.
    ASSERT_TRUE(!*c.record || rec) << c.record;

    // The cores write their results over their arguments, so each gets its own copies and the
    // table stays constant.
    double q = c.quantity, p = c.price, pls = c.pls;
    const double r = to_uomf(&q, c.from, c.to, c.price ? &p : nullptr, low_word(rec),
                             high_word(rec), nullptr, nullptr, c.from_package, c.to_package, &pls);
    // The tolerance grows with the expected value, about 0.00003 for 32000 ounces, and never falls
    // below 1e-9, which also covers the negative return row.
    EXPECT_NEAR(q, c.want_quantity, 1e-9 * std::max(1.0, c.want_quantity));
    EXPECT_NEAR(p, c.want_price, 1e-9 * std::max(1.0, c.want_price));
    EXPECT_NEAR(r, c.want_result, 1e-9 * std::max(1.0, c.want_result));

    int64_t qi = scaled(c.quantity), pi = scaled(c.price);
    int64_t *ri =
        to_uom(&qi, c.from, c.to, c.price ? &pi : nullptr, low_word(rec), high_word(rec), nullptr,
               nullptr, c.from_package, c.to_package, static_cast<int32_t>(c.pls));
    EXPECT_EQ(qi, scaled(c.want_quantity)) << "to_uom quantity";
    // A negative want_fixed_price stands for the shared expectation, so a row can still ask for a
    // price of exactly 0.
    EXPECT_EQ(pi, scaled(c.want_fixed_price < 0 ? c.want_price : c.want_fixed_price))
        << "to_uom price";
    // On success to_uom returns the address of the caller's own quantity; a zero result returns
    // null.
    EXPECT_EQ(ri, c.want_result != 0 ? &qi : nullptr);
    // Both cores agree to four decimals.
    EXPECT_EQ(qi, scaled(q));
    // The row with its own fixed price is left out: there to_uomf gives 10 / 2.2046, about 4.536,
    // and to_uom gives 0.
    if (c.want_fixed_price < 0) {
      EXPECT_EQ(pi, scaled(p));
    }
    // Taking the flag in every row pins a failure to the row that caused it.
    EXPECT_EQ(seed_conv_take_error(), 0);
  }
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
}

TEST_F(SeedUnits, AGivenRecordIsUsedAndKept) {
  const int64_t corn = at("SWEETCORN");
  memory_module *r = rcred(db_, low_word(corn), high_word(corn));
  ASSERT_NE(r, nullptr);
  double q = 2, p = 100;
  // The address is 0, so the 50 pound bag can only come from the record passed in: 2 bags make 100
  // pounds.
  EXPECT_DOUBLE_EQ(to_uomf(&q, "U", "L", &p, 0, 0, r, nullptr, nullptr, nullptr, nullptr), 100);
  EXPECT_DOUBLE_EQ(p, 2);
  // The caller's module is still sound.
  EXPECT_STREQ(fld_text(r, 1, 0), "SWEETCORN");
  // The record still belongs to the caller after the conversion and is freed here.
  sb_free_module(r);
}

TEST_F(SeedUnits, NothingGivenConvertsNothing) {
  double q = 0, p = 0;
  // With quantity and price both 0 the result is 0 although the package alone would give a factor.
  EXPECT_EQ(to_uomf(&q, "U", "L", &p, 0, 0, nullptr, nullptr, "50LB", nullptr, nullptr), 0);
  int64_t qi = 0;
  EXPECT_EQ(to_uom(&qi, "U", "L", nullptr, 0, 0, nullptr, nullptr, "50LB", nullptr, 0), nullptr);
  EXPECT_EQ(qi, 0);
  // A price alone converts as for one unit.
  int64_t pi = scaled(100);
  // The price is converted, 100 / 50 = 2, yet the result is null because there is no quantity to
  // point to. A null result alone therefore does not mean failure.
  EXPECT_EQ(to_uom(nullptr, "U", "L", &pi, 0, 0, nullptr, nullptr, "50LB", nullptr, 0), nullptr);
  EXPECT_EQ(pi, scaled(2));
}

// What silences the seed-count message: the thread's switch, the work space's conv_quiet, or
// bit 0x08 of pws_flags11. None of them keeps the failure from being flagged.
TEST_F(SeedUnits, MissingSeedCountFailsAndSaysWhichLot) {
  const int64_t lot = at("L-102");
  // The text ends with the parent item and the lot, joined by a dot after the line separator.
  const std::string message =
      std::string(seed_count_message) + static_cast<char>(text_sep_line) + "SWEETCORN.L-102";
  enum silence { none, by_switch, by_block, by_bit };
  for (const silence s : {none, by_switch, by_block, by_bit}) {
    SCOPED_TRACE(s);
    msg_log_clear();
    // The block is there after a first conversion.
    double q0 = 1;
    // Pounds into kilograms need no seed count, so this call adds no message to the log just
    // cleared and the count of two below holds.
    to_uomf(&q0, "L", "K", nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    seed_block *b = seed_block_of(pws_.get());
    ASSERT_NE(b, nullptr);
    if (s == by_switch) seed_conv_set_quiet(1);
    if (s == by_block) b->conv_quiet = 1;
    if (s == by_bit) pws_->pws_flags11 |= pws11_dir_words;

    double q = 500000, p = 7;
    // L-102 yields no seed count, so 500000 seeds can't become pounds; both cores must leave
    // quantity and price alone.
    EXPECT_EQ(to_uomf(&q, "S", "L", &p, low_word(lot), high_word(lot), nullptr, nullptr, nullptr,
                      nullptr, nullptr),
              0);
    EXPECT_EQ(q, 500000) << "the quantity is left as it was";
    EXPECT_EQ(p, 7);
    EXPECT_EQ(seed_conv_take_error(), 1);
    EXPECT_EQ(seed_conv_take_error(), 0) << "taking the flag clears it";

    int64_t qi = scaled(500000), pi = scaled(7);
    EXPECT_EQ(to_uom(&qi, "S", "L", &pi, low_word(lot), high_word(lot), nullptr, nullptr, nullptr,
                     nullptr, 0),
              nullptr);
    EXPECT_EQ(qi, scaled(500000));
    EXPECT_EQ(pi, scaled(7));
    EXPECT_EQ(seed_conv_take_error(), 1);

    if (s == none) {
      // One message from each core, with the same text.
      ASSERT_EQ(msg_log_count(), 2);
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(msg_log_text(i), message);
        EXPECT_EQ(msg_log_flags(i), 0x44u);
      }
    } else {
      EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
    }
    // Every switch is put back so that the next round tests one silence by itself.
    seed_conv_set_quiet(0);
    b->conv_quiet = 0;
    pws_->pws_flags11 &= ~pws11_dir_words;
  }
}

// Without any record the fixed-point core fails for want of a seed count and the double core
// takes one seed a pound; a seed count given converts either.
TEST_F(SeedUnits, RecordlessSeedCounts) {
  double q = 3;
  // At one seed a pound, 3 seeds are 3 pounds, and that counts as success: the flag stays clear.
  EXPECT_DOUBLE_EQ(
      to_uomf(&q, "S", "L", nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 3);
  EXPECT_EQ(seed_conv_take_error(), 0);
  int64_t qi = scaled(3);
  // The fixed-point core refuses the same input, leaves the quantity and sets the flag.
  EXPECT_EQ(to_uom(&qi, "S", "L", nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(qi, scaled(3));
  EXPECT_EQ(seed_conv_take_error(), 1);
  ASSERT_EQ(msg_log_count(), 1);
  EXPECT_STREQ(msg_log_text(0), seed_count_message) << "no lot to name";

  // The count is a plain number, not scaled: 3000 seeds at 1500 a pound are 2 pounds.
  int64_t seeds = 1500;
  qi = scaled(3000);
  EXPECT_EQ(to_uom(&qi, "S", "L", nullptr, 0, 0, nullptr, &seeds, nullptr, nullptr, 0), &qi);
  EXPECT_EQ(qi, scaled(2));
  // A record-less area or unit without a text of its own has nothing to go by.
  qi = scaled(5);
  // The result points to the quantity, so this is no failure: 5 goes through unchanged.
  EXPECT_EQ(to_uom(&qi, "A", "L", nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0), &qi);
  EXPECT_EQ(qi, scaled(5));
}

// A conversion in one thread neither clears nor sets another's failure.
TEST_F(SeedUnits, EachThreadReadsItsOwnFailure) {
  const int64_t bad = at("L-102"), good = at("L-100");
  const int16_t db = db_;
  seed_conv_set_quiet(1);
  // Serves as two meeting points: at 2 both threads are set up, at 4 both have finished
  // converting.
  std::atomic<int> ready{0};
  constexpr int rounds = 200;
  int failing_saw = 0, passing_saw = 0;
  // The test's work spaces take their thread-table slots one at a time.
  std::mutex table_lock;
  auto worker = [&](int64_t lot, int *saw) {
    // Held in an optional so that the work space can be both made and destroyed under the lock, at
    // moments the worker chooses.
    std::optional<ThreadPws> t;
    {
      std::lock_guard<std::mutex> g(table_lock);
      t.emplace();
    }
    (*t)->db_number = static_cast<uint16_t>(db);
    // The switch belongs to the thread, so the one set by the main thread does not reach the
    // workers.
    seed_conv_set_quiet(1);
    // Neither loop starts before both threads are ready, which makes the conversions overlap.
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    // The flag is taken after every call, so each round adds its own 0 or 1 to the sum. 200000
    // seeds of L-100 convert to 2 pounds; for L-102 they fail.
    for (int i = 0; i < rounds; ++i) {
      int64_t qi = scaled(200000);
      to_uom(&qi, "S", "L", nullptr, low_word(lot), high_word(lot), nullptr, nullptr, nullptr,
             nullptr, 0);
      *saw += seed_conv_take_error();
    }
    // Neither work space is taken down while the other thread is still converting.
    ready.fetch_add(1);
    while (ready.load() < 4) std::this_thread::yield();
    std::lock_guard<std::mutex> g(table_lock);
    t.reset();
  };
  std::thread failing(worker, bad, &failing_saw);
  std::thread passing(worker, good, &passing_saw);
  failing.join();
  passing.join();
  seed_conv_set_quiet(0);
  // The sums must be exactly 200 and 0. A flag shared between the threads could lose failures on
  // one side or show them on the other.
  EXPECT_EQ(failing_saw, rounds);
  EXPECT_EQ(passing_saw, 0);
  EXPECT_EQ(msg_log_count(), 0) << "each thread silenced its own messages";
}

TEST_F(SeedUnits, IniMakesTheBlockOnceInAnyWorkSpace) {
  ASSERT_EQ(seed_block_of(pws_.get()), nullptr);
  const int32_t versions = msg_version_count();
  double q = 1;
  // The first conversion makes the block without any call to seed_ini by the test; the explicit
  // call below must then find it and keep the same pointer.
  to_uomf(&q, "K", "G", nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  seed_block *b = seed_block_of(pws_.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->conv_quiet, 0);
  seed_ini();
  EXPECT_EQ(seed_block_of(pws_.get()), b) << "made once";
  EXPECT_STREQ(pws_->prog_name, "_SEEDINV");
  // An upper bound, because the version may already have been logged earlier in the process; what
  // is ruled out is logging it twice here.
  EXPECT_LE(msg_version_count(), versions + 1);
}

}  // namespace
