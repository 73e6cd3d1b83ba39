// Account masks: the masked number, and the account it names in a company's chart.
#include <gtest/gtest.h>

#include <string>

#include "programs/common/account_mask.h"
#include "testsupport/name_company.h"

namespace {

TEST(MaskAccountNumber, LaysTheMaskOverTheNumber) {
  struct Case {
    const char *number, *mask, *masked;
  };
  const Case cases[] = {
      {"4010-0000", "?\?-9", "40-9"},       // the end of the mask cuts the number
      {"4010-0000", "?\?-*", "40-0-0000"},  // '*' keeps the rest
      {"4010-0000", "*", "4010-0000"},     {"4010-0000", "????", "4010"},
      {"4010", "??????", "4010"},  // nothing to keep past the number's end
      {"4010", "5??\?-00", "5010-00"},     {"4010", "", ""},
  };
  for (const auto &c : cases) {
    char out[100];
    mask_account_number(c.number, c.mask, out, sizeof out);
    EXPECT_STREQ(out, c.masked) << c.number << " " << c.mask;
  }
}

TEST(MaskAccountNumber, StaysWithinTheWidth) {
  char out[5];
  mask_account_number("4010-0000", "*", out, sizeof out);
  EXPECT_STREQ(out, "4010");
}

class MaskAccount : public NameCompany {
 protected:
  void SetUp() override {
    NameCompany::SetUp();
    for (const char *n : {"4010-0000", "40-9", "40-0-0000", "4010", "5010-0000", "41", "4010-1"})
      chart_[n] = file_test_account(db_, {n, "Sales"});
    chart_[".10"] = file_test_account(db_, {".10", "East", get_acct_center});
    for (const auto &[number, dma] : chart_) ASSERT_NE(dma, 0) << number;
  }
  std::map<std::string, int64_t> chart_;
};

TEST_F(MaskAccount, MovesTheAccountToTheOneTheMaskNames) {
  struct Case {
    const char *from, *mask, *text, *account;
    size_t width = 40;  // of the text, its end included
  };
  const Case cases[] = {
      {"4010-0000", "?\?-9", "40-9", "40-9"},
      {"4010-0000", "?\?-*", "40-0-0000", "40-0-0000"},
      {"4010-0000", "????", "4010", "4010"},
      {"4010-0000", "5*", "5010-0000", "5010-0000"},  // '*' keeps the rest from where it stands
      {"4010-0000", "41", "41", "41"},                // every character replaced
      {"4010", "???\?-1", "4010-1", "4010-1"},  // the mask's own characters past the number's end
      {"4010", "???\?-1", "401", "4010-1", 4},  // the text cut to the caller's width
  };
  for (const auto &c : cases) {
    RelGL gl{};
    gl.gl_account = chart_[c.from];
    char out[40] = "x";
    EXPECT_EQ(mask_account(&gl, c.mask, out, c.width), out) << c.mask;
    EXPECT_STREQ(out, c.text) << c.mask;
    EXPECT_EQ(gl.gl_account, chart_[c.account]) << c.mask;
  }
}

TEST_F(MaskAccount, KeepsTheCenterOfTheAccountMasked) {
  RelGL gl{};
  gl.gl_account = chart_["4010-0000"];
  gl.center1 = chart_[".10"];
  char out[40];
  ASSERT_NE(mask_account(&gl, "?\?-9", out, sizeof out), nullptr);
  EXPECT_STREQ(out, "40-9.10");
  EXPECT_EQ(gl.gl_account, chart_["40-9"]);
  EXPECT_EQ(gl.center1, chart_[".10"]);
}

TEST_F(MaskAccount, RefusesAMaskThatNamesNoAccount) {
  struct Case {
    const char *from, *mask;
  };
  const Case cases[] = {
      {"4010-0000", "?\?-7"},
      {"4010", "???\?-?"},  // a '?' past the end ends the number: "4010-" names no account
  };
  for (const auto &c : cases) {
    RelGL gl{};
    gl.gl_account = chart_[c.from];
    char out[40] = "kept";
    EXPECT_EQ(mask_account(&gl, c.mask, out, sizeof out), nullptr) << c.mask;
    EXPECT_EQ(gl.gl_account, chart_[c.from]) << c.mask;
    EXPECT_STREQ(out, "kept") << c.mask;
  }
}

TEST_F(MaskAccount, TheOrdersShowTheirOwnAccountWhereTheMaskNamesNone) {
  RelGL gl{};
  gl.gl_account = chart_["4010-0000"];
  char out[40] = "kept";
  EXPECT_EQ(apply_account_mask(&gl, "?\?-7", out, sizeof out, mask_miss_show_account), out);
  EXPECT_STREQ(out, "4010-0000");
  EXPECT_EQ(gl.gl_account, chart_["4010-0000"]);
  // A mask that names one moves the account as the invoice's does.
  EXPECT_EQ(apply_account_mask(&gl, "?\?-9", out, sizeof out, mask_miss_show_account), out);
  EXPECT_STREQ(out, "40-9");
  EXPECT_EQ(gl.gl_account, chart_["40-9"]);
}

TEST_F(MaskAccount, WithoutAMaskOrAnAccountGivesTheAccountsText) {
  RelGL gl{};
  gl.gl_account = chart_["4010-0000"];
  char out[40];
  mask_account(&gl, "", out, sizeof out);
  EXPECT_STREQ(out, "4010-0000");
  mask_account(&gl, nullptr, out, sizeof out);
  EXPECT_STREQ(out, "4010-0000");
  EXPECT_EQ(gl.gl_account, chart_["4010-0000"]);

  RelGL none{};
  mask_account(&none, "?\?-9", out, sizeof out);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(none.gl_account, 0);

  // An account that cannot be read is not masked: it keeps its link and the text it has.
  RelGL unread{};
  unread.gl_account = int64_t{0x7FFFFF00};
  char shown[40];
  dspaccount(&unread, shown, sizeof shown);
  EXPECT_EQ(mask_account(&unread, "5*", out, sizeof out), out);
  EXPECT_STREQ(out, shown);
  EXPECT_EQ(unread.gl_account, int64_t{0x7FFFFF00});
}

}  // namespace
