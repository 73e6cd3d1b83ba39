// The box build's account mask on a company's chart: the masked number moves the account, and
// what it cannot use leaves the caller's account and text as they were.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "boxinv.h"
#include "testsupport/name_company.h"

namespace {

class BoxAccountMask : public NameCompany {
 protected:
  void SetUp() override {
    NameCompany::SetUp();
    for (const char *n : {"4000", "40-5", "5000", "41", "4000-1"})
      chart_[n] = file_test_account(db_, {n, "Sales"});
    chart_[".10"] = file_test_account(db_, {".10", "East", get_acct_center});
    for (const auto &[number, dma] : chart_) ASSERT_NE(dma, 0) << number;
  }
  std::map<std::string, int64_t> chart_;
};

TEST_F(BoxAccountMask, MovesTheAccountToTheOneTheMaskNames) {
  struct Case {
    const char *mask, *account;
  };
  const Case cases[] = {
      {"?\?-5", "40-5"},      // the end of the mask ends the number
      {"5*", "5000"},         // '*' keeps the rest
      {"41", "41"},           // every character replaced
      {"???\?-1", "4000-1"},  // the mask's own characters past the number's end
      {"???\?-?", "4000-"},   // a '?' past the end ends it: no such account
  };
  for (const Case &c : cases) {
    RelGL gl{};
    gl.gl_account = chart_["4000"];
    char out[40] = "";
    apply_account_mask(&gl, c.mask, out, sizeof out);
    if (chart_.count(c.account)) {
      EXPECT_STREQ(out, c.account) << c.mask;
      EXPECT_EQ(gl.gl_account, chart_[c.account]) << c.mask;
    } else {
      EXPECT_STREQ(out, "") << c.mask;
      EXPECT_EQ(gl.gl_account, chart_["4000"]) << c.mask;
    }
  }
}

TEST_F(BoxAccountMask, ShowsTheMaskedAccountWithTheCallersCenter) {
  RelGL gl{};
  gl.gl_account = chart_["4000"];
  gl.center1 = chart_[".10"];
  char out[40] = "";
  apply_account_mask(&gl, "?\?-5", out, sizeof out);
  EXPECT_STREQ(out, "40-5.10");
  EXPECT_EQ(gl.gl_account, chart_["40-5"]);
  EXPECT_EQ(gl.center1, chart_[".10"]);
}

TEST_F(BoxAccountMask, LeavesAccountAndTextAloneWhenItCannotUseThem) {
  struct Case {
    const char *why, *mask;
    int64_t account;
  };
  const Case cases[] = {
      {"empty mask", "", chart_["4000"]},
      {"unset account", "5*", 0},
      {"unreadable account", "5*", int64_t{0x7FFFFF00}},
      {"masked number names no account", "9*", chart_["4000"]},
  };
  for (const Case &c : cases) {
    RelGL gl{};
    gl.gl_account = c.account;
    char out[40] = "kept";
    apply_account_mask(&gl, c.mask, out, sizeof out);
    EXPECT_STREQ(out, "kept") << c.why;
    EXPECT_EQ(gl.gl_account, c.account) << c.why;
  }
}

TEST_F(BoxAccountMask, CutsTheTextToTheCallersSize) {
  RelGL gl{};
  gl.gl_account = chart_["4000"];
  char out[4] = "";
  apply_account_mask(&gl, "???\?-1", out, sizeof out);
  EXPECT_STREQ(out, "400");
  EXPECT_EQ(gl.gl_account, chart_["4000-1"]);
}

}  // namespace
