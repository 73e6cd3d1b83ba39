// The line-code rules of document lines: the +/- cycle of a click, hidden detail, the end of a
// group, the shares and ordinals of the group question, and the steps that show detail again.
#include "programs/common/line_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LineGroups, AClickCyclesTheMarkersAndClearsThePlusBelowAMinus) {
  struct Case {
    const char *codes;
    bool first;
    const char *above, *below;
    const char *after, *below_after;
    bool below_changed;
    const char *no_plus_below = "-";  // the order lines' rule unless told
  };
  const Case cases[] = {
      {"", false, "", "", "+", "", false},       // none -> "+"
      {"+", false, "", "", "-", "", false},      // "+" -> "-"
      {"-", false, "", "", "", "", false},       // "-" -> none
      {"", true, "", "", "-", "", false},        // line 1: "-" at once
      {"", false, "-", "", "-", "", false},      // below a "-": "-" at once
      {"", false, "+", "", "+", "", false},      // below a "+": the cycle starts
      {"+", false, "", "+", "-", "", true},      // now "-": the "+" below goes
      {"+", false, "", "+,-", "-", "", true},    // and its "-" with it
      {"+", false, "", "-", "-", "-", false},    // a "-" below alone stays
      {"", false, "", "+", "+", "+", false},     // "+" leaves the line below alone
      {"S,+", false, "", "", "S,-", "", false},  // other codes stay
      {"H,-", false, "", "", "H", "", false},
      // The invoice lines keep no "+" under a "+" instead.
      {"", false, "+", "", "-", "", false, "+"},
      {"", false, "-", "", "+", "", false, "+"},
      {"", true, "", "", "-", "", false, "+"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.codes) + (c.first ? " first" : "") + " above " + c.above +
                 " below " + c.below + " no + below " + c.no_plus_below);
    const line_click r = line_codes_click(c.codes, c.first, c.above, c.below, c.no_plus_below);
    EXPECT_EQ(r.codes, c.after);
    EXPECT_EQ(r.below, c.below_after);
    EXPECT_EQ(r.below_changed, c.below_changed);
  }
}

TEST(LineGroups, DetailIsHiddenWhenAnyLineHoldsH) {
  EXPECT_FALSE(line_codes_hidden({}));
  EXPECT_FALSE(line_codes_hidden({"+", "", "-", "S", "R,-"}));
  EXPECT_TRUE(line_codes_hidden({"", "+", "H,-"}));
}

TEST(LineGroups, AGroupEndsAtTheFirstLineWithoutDescriptionOrItem) {
  const std::vector<bool> blank = {false, false, false, true, false, true};  // lines 1..6
  const auto is_blank = [&](uint16_t l) { return l > blank.size() || blank[l - 1]; };
  EXPECT_EQ(line_group_end(1, 500, is_blank), 4);
  EXPECT_EQ(line_group_end(5, 500, is_blank), 6);
  EXPECT_EQ(line_group_end(4, 500, is_blank), 4);
  EXPECT_EQ(line_group_end(1, 2, is_blank), 3) << "past the last line when none";
}

TEST(LineGroups, SharesAndOrdinalsOfTheGroupQuestion) {
  struct Share {
    int64_t quantity, groups;
    const char *text;
  };
  const Share shares[] = {{60000, 30000, "2"},
                          {30000, 30000, "1"},
                          {10000, 20000, "0.5"},
                          {10000, 30000, "0.3333"},
                          {20000, 30000, "0.6667"},
                          {-60000, 30000, "-2"},
                          {0, 30000, "0"},
                          {10000, 0, "0"},
                          // the largest quantity shares out whole; a share past 64 bits is none
                          {INT64_MAX, 30000, "307445734561825.8602"},
                          {INT64_MAX, 5000, "0"}};
  for (const Share &s : shares)
    EXPECT_EQ(line_group_share(s.quantity, s.groups), s.text) << s.quantity << "/" << s.groups;
  struct Ordinal {
    int32_t n;
    const char *suffix;
  };
  const Ordinal ordinals[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},  {11, "th"},
                              {12, "th"}, {13, "th"}, {21, "st"}, {22, "nd"}, {111, "th"}};
  for (const Ordinal &o : ordinals) EXPECT_STREQ(line_group_ordinal(o.n), o.suffix) << o.n;
}

std::string steps_text(const std::vector<show_step> &steps) {
  std::string out;
  for (const show_step &s : steps) {
    const char *op = s.op == show_op::unmark ? "u" : s.op == show_op::remove ? "x" : "b";
    out += std::string(out.empty() ? "" : " ") + op + std::to_string(s.line);
  }
  return out;
}

TEST(LineGroups, ShowingUnmarksDetailRemovesGroupLinesAndBlanksOffsettingLines) {
  struct Case {
    std::vector<std::string> codes;
    const char *steps;
  };
  const Case cases[] = {
      // Two groups of two and one lines, each with its group line and offsetting line.
      {{"H,-", "H,-", "S", "R,-", "H,-", "S", "R,-"}, "u1 u2 x3 b3 u4 x5 b5"},
      // Nothing hidden: nothing to do but take the markers off the marked lines.
      {{}, ""},
      {{"", "", ""}, ""},
      // The first group began below line 1, whose line has no codes.
      {{"", "H,-", "S", "R,-"}, "u2 x3 b3"},
      // A line with a user's "+" before the group keeps nothing of "H" and "-" but its "+".
      {{"+", "H,-", "S", "R,-"}, "u1 u2 x3 b3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.steps);
    EXPECT_EQ(steps_text(line_groups_show(c.codes)), c.steps);
  }
}

}  // namespace
