// Package texts split and joined, and the package counters of both twins on the seed company.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/bytes.h"
#include "common/rt/error.h"
#include "seedinv.h"
#include "testsupport/seed_company.h"

namespace {

// Checks the package text functions on their own and then to_packages beside its double twin
// to_packagesf. The fixed twin takes its quantity with four decimals, as scaled() makes it, and
// returns package weights the same way, but whole numbers for the counts and total weight of a
// package; the double twin works in plain doubles. Most outputs start as -1, "x" or "kept", so a
// value left unwritten can be told from one written. The last test also relies on the message
// switch and the failure flag, which carry over from call to call.
int64_t scaled(double v) {
  return std::llround(v * 10000);
}

class Packages : public SeedCompany {};

// An extras value of "(kept)" means ParseHowpak must leave that buffer alone. This happens for
// "50LB BAG" and ":  treated seed", while "2.5 lbs. TOTE:bulk" gets an empty text, so a caller has
// to preset the buffer.
struct parse_case {
  const char *text;
  const char *quantity, *unit, *package, *extras, *description;
};

TEST_F(Packages, ParseHowpakSplitsAText) {
  const parse_case cases[] = {
      {"50 LB BAG;EC40:Seed corn", "50", "LB", "BAG", "EC40", "SEED CORN"},
      {"50 BAG", "50", "", "BAG", "(kept)", ""},
      {"007# BAG", "7", "#", "BAG", "(kept)", ""},
      {"50LB BAG", "50", "LB", "BAG", "(kept)", ""},
      {"2.5 lbs. TOTE:bulk", "2.5", "lbs.", "TOTE", "", "BULK"},
      {"80M BAG", "80", "M", "BAG", "(kept)", ""},
      {":  treated seed", "", "", "", "(kept)", "TREATED SEED"},
      {"", "", "", "", "(kept)", ""},
      {"25-", "25", "", "", "(kept)", ""},
      {"1 UN BOX;EC12 EP40", "1", "UN", "BOX", "EC12 EP40", ""},
  };
  for (const parse_case &c : cases) {
    SCOPED_TRACE(c.text);
    // The buffers are set anew for each case; otherwise a text kept from the case before could
    // pass for a result.
    char q[20] = "x", u[10] = "x", p[100] = "x", e[100] = "(kept)", d[41] = "x";
    ParseHowpak(c.text, q, u, p, e, d);
    EXPECT_STREQ(q, c.quantity);
    EXPECT_STREQ(u, c.unit);
    EXPECT_STREQ(p, c.package);
    EXPECT_STREQ(e, c.extras);
    EXPECT_STREQ(d, c.description);
  }
  // Outputs not asked for are skipped.
  ParseHowpak("50 LB BAG;EC40:Seed corn", nullptr, nullptr, nullptr, nullptr, nullptr);
  // A description is at most 40 characters.
  char d[41];
  // The 60 letters are cut to 40 and come back in capitals; d has one byte more for the closing
  // zero.
  ParseHowpak(("1 BAG:" + std::string(60, 'a')).c_str(), nullptr, nullptr, nullptr, nullptr, d);
  EXPECT_EQ(std::string(d), std::string(40, 'A'));
}

TEST_F(Packages, CombineAndSeparate) {
  char field[200];
  // The description goes between the package and its extras, whatever order they came in. The size
  // is a limit in characters without the closing zero, hence sizeof less one: a limit of 12 gives
  // "50LB BAG:See", which is 8 + 1 + 3.
  EXPECT_STREQ(CombineHowpak("50LB BAG;EC40", "Seed corn", field, sizeof field - 1),
               "50LB BAG:Seed corn;EC40");
  char pack[100], desc[41];
  // Splitting puts the extras back behind the package, so the two texts given to CombineHowpak
  // return unchanged.
  SeparateHowpak(field, pack, sizeof pack - 1, desc, sizeof desc - 1);
  EXPECT_STREQ(pack, "50LB BAG;EC40");
  EXPECT_STREQ(desc, "Seed corn");
  // The extras may stand before the description.
  SeparateHowpak("50LB BAG;EC40:Seed corn", pack, sizeof pack - 1, desc, sizeof desc - 1);
  EXPECT_STREQ(pack, "50LB BAG;EC40");
  EXPECT_STREQ(desc, "Seed corn");
  // Parts that are empty are left out; extras given with the description are kept.
  EXPECT_STREQ(CombineHowpak("50LB BAG", "", field, sizeof field - 1), "50LB BAG");
  EXPECT_STREQ(CombineHowpak("50LB BAG;EC8", nullptr, field, sizeof field - 1), "50LB BAG;EC8");
  EXPECT_STREQ(CombineHowpak("50LB BAG", "Corn;EP40", field, sizeof field - 1),
               "50LB BAG:Corn;EP40");
  // Within the limit given.
  EXPECT_STREQ(CombineHowpak("50LB BAG;EC40", "Seed corn", field, 12), "50LB BAG:See");
  SeparateHowpak("50LB BAG", pack, 4, desc, sizeof desc - 1);
  EXPECT_STREQ(pack, "50LB");
  EXPECT_STREQ(desc, "");
}

// One count, expected of the two twins.
struct count_case {
  const char *what;
  // A name in the seed company, or empty for no record, which is passed as address 0.
  const char *record;
  double quantity;
  const char *unit, *package;
  // Total weight is that of the whole packages, not of the quantity asked: 21 pounds of 4X5LB need
  // 5 packages of 5, so 25. An EW weight replaces the package's own in the total only: 2 packages
  // at EW51 make 102, while package_weight stays 50.
  double each, per_case, cases, package_weight, total_weight, pallets, ev_total, per_pallet;
  // 20 packages at EC8 are 2.5 cases, which the fixed twin cuts to 2. 17 packages at EP8 are 2.125
  // pallets: the fixed twin goes up to 3, the double twin rounds to 2.
  double cases_f, pallets_f;  // where the double twin differs
  const char *description;
  const char *description_f;
};

TEST_F(Packages, CountsOfBothTwins) {
  const count_case cases[] = {
      {"1000 lb of 50LB BAG;EC8", "", 1000, "L", "50LB BAG;EC8", 20, 8, 2, 50, 1000, 0, 0, 0, 2.5,
       0, "50 Lb", "50Lb"},
      {"21 lb of 4X5LB", "", 21, "L", "4X5LB", 5, 4, 1, 5, 25, 0, 0, 0, 1.25, 0, "5 Lb", "5Lb"},
      {"50 on a lot kept in pounds", "L-100", 100, "L", "50", 2, 1, 2, 50, 100, 0, 0, 0, 2, 0,
       "50 Lb", "50Lb"},
      {"21 units at EP8", "", 21, "L", "1LB;EP8", 21, 1, 21, 1, 21, 3, 0, 8, 21, 3, "1 Lb", "1Lb"},
      {"17 units at EP8: a started pallet counts, the double twin rounds", "", 17, "L", "1LB;EP8",
       17, 1, 17, 1, 17, 3, 0, 8, 17, 2, "1 Lb", "1Lb"},
      {"EP0 is no pallets", "", 17, "L", "1LB;EP0", 17, 1, 17, 1, 17, 0, 0, 0, 17, 0, "1 Lb",
       "1Lb"},
      {"EW and EV", "", 100, "L", "50LB BAG;EW51 EV2.5", 2, 1, 2, 50, 102, 0, 5, 0, 2, 0, "50 Lb",
       "50Lb"},
      {"a part of a package is one more", "", 101, "L", "50LB BAG", 3, 1, 3, 50, 150, 0, 0, 0, 3, 0,
       "50 Lb", "50Lb"},
      {"a second weight", "", 3, "L", "1LB8OZ", 2, 1, 2, 1.5, 3, 0, 0, 0, 2, 0, "1 Lb8 Oz",
       "1Lb8Oz"},
  };
  for (const count_case &c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t at = *c.record ? seed_[c.record] : 0;
    int64_t q = scaled(c.quantity), each = -1, per_case = -1, cases_n = -1, weight = -1, total = -1,
            pallets = -1, ev = -1, per_pallet = -1;
    char desc[41] = "x", unit[4] = "x";
    to_packages(c.unit, c.package, low_word(at), high_word(at), nullptr, &q, &each, &per_case,
                &cases_n, &weight, &total, &pallets, &ev, desc, unit, &per_pallet, nullptr, 0);
    EXPECT_EQ(each, std::llround(c.each));
    EXPECT_EQ(per_case, std::llround(c.per_case));
    EXPECT_EQ(cases_n, std::llround(c.cases));
    EXPECT_EQ(weight, scaled(c.package_weight)) << "four decimals";
    EXPECT_EQ(total, std::llround(c.total_weight));
    EXPECT_EQ(pallets, std::llround(c.pallets));
    EXPECT_EQ(ev, std::llround(c.ev_total));
    EXPECT_EQ(per_pallet, std::llround(c.per_pallet));
    EXPECT_STREQ(desc, c.description);

    double qf = c.quantity, eachf = -1, per_casef = -1, casesf = -1, weightf = -1, totalf = -1,
           palletsf = -1, evf = -1, per_palletf = -1;
    char descf[41] = "x", unitf[4] = "x";
    to_packagesf(c.unit, c.package, low_word(at), high_word(at), nullptr, &qf, &eachf, &per_casef,
                 &casesf, &weightf, &totalf, &palletsf, &evf, descf, unitf, &per_palletf, nullptr,
                 0);
    EXPECT_DOUBLE_EQ(eachf, c.each);
    EXPECT_DOUBLE_EQ(per_casef, c.per_case);
    EXPECT_DOUBLE_EQ(casesf, c.cases_f);
    EXPECT_NEAR(weightf, c.package_weight, 1e-9);
    EXPECT_NEAR(totalf, c.total_weight, 1e-9);
    EXPECT_DOUBLE_EQ(palletsf, c.pallets_f);
    EXPECT_DOUBLE_EQ(evf, c.ev_total);
    EXPECT_DOUBLE_EQ(per_palletf, c.per_pallet);
    EXPECT_STREQ(descf, c.description_f);
  }
  // Checked once after the loop, so it covers both twins in all the cases.
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
}

// BEANKG's package is "BAG" in its unit, kilograms: the fixed twin weighs one kilogram in pounds,
// the double twin reads no weight from a text without a number.
TEST_F(Packages, AnItemsPackageWithoutANumber) {
  const int64_t at = seed_["BEANKG"];
  int64_t q = scaled(2), each = 0, weight = 0, total = 0;
  char desc[41] = "x";
  to_packages("K", nullptr, low_word(at), high_word(at), nullptr, &q, &each, nullptr, nullptr,
              &weight, &total, nullptr, nullptr, desc, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(each, 2);
  EXPECT_EQ(weight, scaled(2.20462262184));
  // Two packages of 2.2046 pounds are 4.4092, given as a whole number.
  EXPECT_EQ(total, 4);
  EXPECT_STREQ(desc, "");
  double qf = 2, eachf = 0, weightf = -1, totalf = -1;
  to_packagesf("K", nullptr, low_word(at), high_word(at), nullptr, &qf, &eachf, nullptr, nullptr,
               &weightf, &totalf, nullptr, nullptr, desc, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(eachf, 2);
  EXPECT_EQ(weightf, 0);
  EXPECT_EQ(totalf, 0);
}

TEST_F(Packages, CountsWithoutAPackageOrAQuantity) {
  int64_t q = scaled(7), each = -1, per_case = -1, cases = -1, weight = -1, pallets = -1;
  char unit[4] = "x", desc[41] = "kept";
  to_packages("L", nullptr, 0, 0, nullptr, &q, &each, &per_case, &cases, &weight, nullptr, &pallets,
              nullptr, desc, unit, nullptr, "", 0);
  // With no package text the quantity passes through with its four decimals, so 7 comes back as
  // 70000 and not as a count of 7.
  EXPECT_EQ(each, scaled(7));
  EXPECT_EQ(weight, scaled(7));
  EXPECT_EQ(per_case, 1);
  EXPECT_EQ(cases, 1);
  EXPECT_EQ(pallets, 0);
  EXPECT_STREQ(unit, "");
  // The description is left untouched here, although the unit text is cleared.
  EXPECT_STREQ(desc, "kept");
  // The second package text serves when the first is empty.
  to_packages("L", "", 0, 0, nullptr, &q, &each, nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr, nullptr, nullptr, "5LB", 0);
  // 7 pounds in 5LB packages are 1.4, and the started package counts; with a package, each is a
  // whole number again.
  EXPECT_EQ(each, 2);
  // No quantity: every number 0, the texts as they were.
  q = 0;
  to_packages("L", "50LB BAG", 0, 0, nullptr, &q, &each, &per_case, &cases, &weight, nullptr,
              &pallets, nullptr, desc, unit, nullptr, nullptr, 0);
  // each was 2 and per_case 1 from the calls above, so the zeros were really written.
  EXPECT_EQ(each, 0);
  EXPECT_EQ(per_case, 0);
  EXPECT_STREQ(desc, "kept");
  double qf = 0, eachf = -1;
  to_packagesf("L", "50LB BAG", 0, 0, nullptr, &qf, &eachf, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(eachf, 0);
  // A null quantity pointer is accepted as well, and each stays 0.
  to_packages("L", "50LB BAG", 0, 0, nullptr, nullptr, &each, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(each, 0);
}

// The weight of a package of seeds is read in pounds without the seed-count message; a lot
// without a seed count keeps the weight as it is and is flagged.
TEST_F(Packages, SeedCountPackagesWeighQuietly) {
  int64_t q = scaled(200000), each = 0, weight = 0;
  const int64_t good = seed_["L-100"], bad = seed_["L-102"];
  to_packages("S", "80M BAG", low_word(good), high_word(good), nullptr, &q, &each, nullptr, nullptr,
              &weight, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(each, 3) << "2.5 bags of 80,000 seeds";
  EXPECT_EQ(weight, scaled(0.8)) << "80,000 seeds at 100,000 a pound";
  // The quantity in seeds needs no seed count for its bags; their weight does.
  to_packages("S", "80M BAG", low_word(bad), high_word(bad), nullptr, &q, &each, nullptr, nullptr,
              &weight, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  // 80M is 80 thousand seeds; with no seed count to turn them into pounds, the 80 itself comes
  // back as the weight.
  EXPECT_EQ(weight, scaled(80)) << "left in thousands of seeds";
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
  // The flag is set even though no message was logged, so a caller has to ask for it to learn that
  // the weight is not in pounds.
  EXPECT_EQ(GetConvertError(), 1);
  // The switch is on again after, unless it was off before.
  EXPECT_EQ(ConvertErrorOff(), 0);
  // The check just above has itself turned the switch off, since ConvertErrorOff returns the
  // former state, 0 for on and 1 for off. This call therefore starts with messages off and must
  // leave them so.
  to_packages("S", "80M BAG", low_word(bad), high_word(bad), nullptr, &q, &each, nullptr, nullptr,
              &weight, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(ConvertErrorOff(), 1) << "still off";
  // Puts the switch back on, as the test found it.
  ConvertErrorOn();
}

}  // namespace
