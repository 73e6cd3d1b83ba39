// The paid state and flag words of a filed seed invoice, and the numbering of pallet tags with
// their check digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seed_post.h"

namespace {

// The mod-10 check of a tag's digits, its last one included.
bool luhn_ok(const std::string &tag) {
  int sum = 0;
  bool twice = false;
  for (auto it = tag.rbegin(); it != tag.rend(); ++it) {
    if (*it < '0' || *it > '9') continue;
    int d = *it - '0';
    if (twice) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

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
    EXPECT_EQ(s.paid_set, c.cents != 0);
    EXPECT_EQ(s.paid_cents, c.cents);
  }
  const seed_paid_state refiled = seed_invoice_paid_state("", "0", "", "", true, true);
  EXPECT_EQ(refiled.flags & 0x4, 0x4) << "a refiling";
  EXPECT_EQ(refiled.flags2, 0x10) << "a counter sale";
}

TEST(SeedPalletTags, APalletRunGetsConsecutiveTagsWithCheckDigits) {
  const std::vector<std::string> tags = seed_pallet_tags("10000", 3, 0);
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[0], "10000") << "the counter's value first";
  for (size_t k = 1; k < tags.size(); ++k) {
    EXPECT_TRUE(luhn_ok(tags[k])) << tags[k];
    EXPECT_EQ(std::stoi(tags[k].substr(0, tags[k].size() - 1)),
              std::stoi(tags[k - 1].substr(0, tags[k - 1].size() - 1)) + 1);
  }
  EXPECT_EQ(tags[1], "10017");
  EXPECT_EQ(seed_next_pallet_tag(tags[2]).substr(0, 4), "1003") << "the counter's next value";
  EXPECT_EQ(seed_pallet_tags("10000", 0, 0).size(), 1u) << "at least one tag";
  EXPECT_EQ(seed_pallet_tags("10000", 500, 0).size(), 100u) << "the lines of the tag page";
  EXPECT_EQ(seed_pallet_tags("12345", 1, '1')[0], "12145") << "site rule: the third character";
}

}  // namespace
