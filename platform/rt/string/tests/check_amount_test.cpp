// A check's amount in words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rt/string.h"

namespace {

TEST(CheckAmountText, AmountsInWords) {
  struct Case {
    const char *amount;
    const char *words;  // "" refused
  };
  const Case cases[] = {
      {"0.00", "ZERO AND 00/100"},
      {"0.05", "ZERO AND 05/100"},
      {"838.00", "EIGHT HUNDRED THIRTY-EIGHT AND 00/100"},
      {"1,000,000.01", "ONE MILLION AND 01/100"},
      {"1000000.01", "ONE MILLION AND 01/100"},
      {"12.5", "TWELVE AND 50/100"},
      {"19", "NINETEEN AND 00/100"},
      {"20.995", "TWENTY-ONE AND 00/100"},  // cents round half up, into the dollars
      {"101.10", "ONE HUNDRED ONE AND 10/100"},
      {"2,014,070.40", "TWO MILLION FOURTEEN THOUSAND SEVENTY AND 40/100"},
      {"90000", "NINETY THOUSAND AND 00/100"},
      {"  7.07  ", "SEVEN AND 07/100"},
      {"-5.00", ""},  // no check is written for less than nothing
      {"", ""},
      {"abc", ""},
      {"5.00x", ""},
      {",5", ""},
      {"9999999999999999", ""},  // past the words there are
  };
  for (const Case &c : cases) {
    char out[200] = "old";
    const char *r = str_check_amount_text(c.amount, out, sizeof out - 1);
    EXPECT_STREQ(out, c.words) << c.amount;
    EXPECT_EQ(r != nullptr, *c.words != 0) << c.amount;
  }
  EXPECT_EQ(str_check_amount_text(nullptr, nullptr, 10), nullptr);
}

TEST(CheckAmountText, ATextThatDoesNotFitIsNotCut) {
  char out[40] = "old";
  // "EIGHT HUNDRED THIRTY-EIGHT AND 00/100" is 37 characters.
  EXPECT_EQ(str_check_amount_text("838", out, 36), nullptr);
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(str_check_amount_text("838", out, 37), "EIGHT HUNDRED THIRTY-EIGHT AND 00/100");
}

}  // namespace
