// Completing typed dates: the digits a user types in a date field against the last date typed
// (or the work date), with short forms, two-digit years and days past the month's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "global_block.h"
#include "input/entry.h"
#include "input_block.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/string.h"

namespace {

class DateComplete : public ::testing::Test {
 protected:
  PWS *w = nullptr;
  uint8_t attrs[inp_attr_bytes] = {};
  char value[40] = {};
  input_control ic = {};

  void SetUp() override {
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    msg_log_clear();
  }
  void TearDown() override {
    w->last_date[0] = 0;
    w->pws_flags4 = 0;
  }

  // A date field of digits input positions ("##/##/####" has 8) holding typed.
  void field(const char *typed, int digits) {
    ic = {};
    std::memset(attrs, 0, sizeof attrs);
    const char *layout = digits == 6 ? "##/##/##" : "##/##/####";
    for (int i = 0; layout[i]; ++i) attrs[i] = layout[i] == '#' ? 0x81 : 0x01;
    ic.attributes = attrs;
    ic.options = inp_opt_date;
    std::strcpy(value, typed);
    ic.value = value;
  }
};

TEST_F(DateComplete, CompletesAgainstTheLastDate) {
  struct Case {
    const char *last;
    int digits;
    const char *typed;
    const char *value;
    bool error;
  };
  const Case cases[] = {
      {"06152024", 8, "7", "06072024", false},  // a day of the last date's month
      {"06152024", 8, "21", "06212024", false},
      {"06152024", 8, "0704", "07042024", false},  // month and day
      {"06152023", 8, "0229", "02282023", false},  // no 29 February that year: the 28th
      {"06152024", 8, "0229", "02292024", false},  // a leap year keeps it
      {"06152024", 8, "0431", "04302024", false},  // the end of a short month
      {"06152024", 8, "0200", "02002024", true},   // day 0 is no slip of the month end
      {"06152024", 8, "1399", "01031999", false},  // a first pair above 12: one-digit month
      {"06152024", 8, "123124", "12312024", false},
      {"06152024", 8, "123179", "12311979", false},
      {"06152024", 8, "010180", "01011980", false},  // 80 and above are the 1900s
      {"06152024", 8, "12252030", "12252030", false},
      {"06152024", 8, "735", "07312024", false},  // "7" and "35": day 35 comes down to the 31st
      {"061524", 6, "7", "060724", false},        // a six-digit field
      {"061524", 6, "123199", "123199", false},
      {"06152024", 6, "0704", "070424", false},  // an eight-digit last date shortened
  };
  for (const Case &c : cases) {
    std::strcpy(w->last_date, c.last);
    field(c.typed, c.digits);
    msg_log_clear();
    complete_date(w, &ic);
    EXPECT_STREQ(value, c.value) << c.last << " + " << c.typed;
    EXPECT_EQ(msg_log_find(inp_date_error) >= 0, c.error) << c.last << " + " << c.typed;
  }
}

TEST_F(DateComplete, TheLastDateIsTheBaseOfTheNext) {
  std::strcpy(w->last_date, "06152024");
  field("0704", 8);
  complete_date(w, &ic);
  EXPECT_STREQ(w->last_date, "07042024");
  field("9", 8);
  complete_date(w, &ic);
  EXPECT_STREQ(value, "07092024");
}

TEST_F(DateComplete, AnEmptyLastDateTakesTheWorkDate) {
  global_block *gb = globals_block();
  const uint16_t saved = gb->work_date;
  gb->work_date = str_date_from_ymd(2025, 3, 10);
  w->last_date[0] = 0;
  field("7", 8);
  complete_date(w, &ic);
  EXPECT_STREQ(value, "03072025");
  w->last_date[0] = 0;
  field("7", 6);
  complete_date(w, &ic);
  EXPECT_STREQ(value, "030725");
  gb->work_date = saved;
}

TEST_F(DateComplete, LeavesOtherValuesAlone) {
  for (const char *typed : {"", "12/31/24", "123456789", "7a"}) {
    std::strcpy(w->last_date, "06152024");
    field(typed, 8);
    complete_date(w, &ic);
    EXPECT_STREQ(value, typed);
    EXPECT_STREQ(w->last_date, "06152024") << typed;
  }
}

TEST_F(DateComplete, ASixDigitFieldIsNeverWrittenPastItsSize) {
  std::strcpy(w->last_date, "06152024");
  field("0704", 6);
  ic.maximum = 6;
  char small[7] = "0704";  // what a six-position field's caller provides
  ic.value = small;
  complete_date(w, &ic);
  EXPECT_STREQ(small, "070424");
}

TEST_F(DateComplete, EightDigitDatesGoUncheckedWhenAsked) {
  std::strcpy(w->last_date, "06152023");
  w->pws_flags4 |= pws4_no_date_check;
  field("0229", 8);
  complete_date(w, &ic);
  EXPECT_STREQ(value, "02292023");
  EXPECT_LT(msg_log_find(inp_date_error), 0);
}

}  // namespace
