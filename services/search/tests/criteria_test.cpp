// Browse criteria: keys kept per prompt (replaced, removed, at most as many as fit), the
// comparisons of texts, numbers, amounts, flags and links, one line or one of several, the
// choices the library offers and the list of what the criteria found.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rt/error.h"
#include "rt/search.h"
#include "testsupport/script_guard.h"

namespace {

// A state with one criterion: key on prompt 20.
struct one_criterion {
  // make_unique zeroes the state, which matters because srch_init reads four fields before it
  // clears them.
  std::unique_ptr<srch_state> s = std::make_unique<srch_state>();
  explicit one_criterion(const char *key, uint32_t flags = 0) {
    srch_init(s.get());
    srch_set_key(s.get(), key, flags, 0);
    EXPECT_EQ(srch_find_key(s.get(), 20, 0, nullptr, flags, 0), 1) << key;
    // A pass other than 0 answers 0 at once and leaves the criterion just stored in place.
    EXPECT_EQ(srch_find_key(s.get(), 20, 1, nullptr, flags, 0), 0);
    EXPECT_EQ(srch_step(s.get(), srch_begin), srch_matches);
  }
};

}  // namespace

TEST(Search, TextsNumbersAmountsAndFlags) {
  struct Case {
    const char *key;
    int32_t method;
    const char *text;
    int64_t value;
    uint16_t val_mode, text_mode;
    int16_t want;
  };
  // Amounts are given scaled: "<-5" becomes -500 with two places, and -501 lies below it. 0x22 has
  // bits 1 and 5 set. The literals are split after \xFF because a hex escape takes in any hex
  // digits that follow, such as the B of BOLT.
  const Case cases[] = {
      {"inv01", srch_text, "INV0100", 0, 0, 0, srch_matches},  // from the start, case-blind
      {"inv01", srch_text, "XINV0100", 0, 0, 0, srch_fails},
      {"*smith", srch_text, "John Smith Co", 0, 0, 0, srch_matches},
      {"bolt", srch_text,
       "NUT\xFF"
       "BOLT 3/8",
       0, 0, 1, srch_matches},                            // any line of the text
      {"bolt", srch_text, "NUT", 0, 0, 2, srch_line_no},  // this line of several: no
      {"45000", srch_number, nullptr, 45000, 0, 0, srch_matches},
      {">45000", srch_number, nullptr, 45000, 0, 0, srch_fails},
      {">=45000", srch_number, nullptr, 45000, 0, 0, srch_matches},
      {"44000:45000", srch_number, nullptr, 44500, 0, 0, srch_matches},
      {"44000:45000", srch_number, nullptr, 45001, 0, 0, srch_fails},
      {"100.25", srch_amount, nullptr, 10025, 0, 0, srch_matches},
      {"<-5", srch_amount, nullptr, -501, 0, 0, srch_matches},
      {"1,000", srch_amount, nullptr, 100000, 0, 0, srch_matches},
      {"1.005", srch_amount, nullptr, 100, 0, 0, srch_fails},  // more decimals than cents
      {"abc", srch_amount, nullptr, 0, 0, 0, srch_fails},      // no number: nothing matches
      {"2.5", srch_amount,
       "1.0000\xFF"
       "2.5000",
       0, 16, 1, srch_matches},                              // quantity texts, 4 decimals
      {"5", srch_flags, nullptr, 0x22, 0, 0, srch_matches},  // bit 5 asked, and set
      {"15", srch_flags, nullptr, 0x20, 0, 0, srch_fails},
      {"A", srch_flags, nullptr, 0x400, 0, 0, srch_matches},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " method " + std::to_string(c.method));
    one_criterion one(c.key);
    srch_state &s = *one.s;
    s.crit_index = 1;
    s.val_text = c.text;
    // value goes into each numeric field, and the method decides which one is read. The cases with
    // a null text do not read val_text.
    s.val_num = static_cast<int32_t>(c.value);
    s.val_amount = c.value;
    s.val_flags = static_cast<uint16_t>(c.value);
    s.val_mode = c.val_mode;
    s.val_text_mode = c.text_mode;
    EXPECT_EQ(srch_step(&s, c.method), c.want);
    // srch_step notes the prompt before comparing, so it is set for misses too.
    EXPECT_EQ(s.crit_cur_prompt, 20);
  }
}

TEST(Search, LinksCompareTheResolvedRecord) {
  one_criterion one("ACME", 0x2000000);
  srch_state &s = *one.s;
  EXPECT_EQ(s.crit_type[1], srch_type_link);
  EXPECT_EQ(s.key_type, srch_type_link);
  EXPECT_STREQ(s.key_ptr, "ACME");
  s.crit_index = 1;
  // Both sides are 0 here, since storing the key cleared its link; equal zeros must still fail.
  s.val_link = 0;
  EXPECT_EQ(srch_step(&s, srch_link), srch_fails);  // not resolved: nothing matches
  *s.key_link_out = 4096;
  s.val_link = 4096;
  EXPECT_EQ(srch_step(&s, srch_link), srch_matches);
  s.val_link = 8192;
  EXPECT_EQ(srch_step(&s, srch_link), srch_fails);
}

TEST(Search, CriteriaPerPrompt) {
  auto s = std::make_unique<srch_state>();
  // These are set before srch_init, which must carry them over while it clears the rest.
  s->bang_pmt = 3;
  s->at_pmt = 4;
  srch_init(s.get());
  EXPECT_EQ(s->bang_pmt, 3);  // the program's prompts stay
  EXPECT_EQ(s->crit_count, 0);
  // Stages and stores one key, then gives back the text copied to buf, so the answer shows the
  // upper-casing, trimming and cutting. A refused or removed key gives "(none)".
  auto key = [&](int32_t prompt, const char *text) {
    char buf[srch_key_max + 1] = "x";
    srch_set_key(s.get(), text, 0, 0);
    const int32_t rc = srch_find_key(s.get(), prompt, 0, buf, 0, 0);
    return rc ? std::string(buf) : std::string("(none)");
  };
  EXPECT_EQ(key(10, "  inv  "), "INV");
  EXPECT_EQ(key(11, "acme"), "ACME");
  EXPECT_EQ(key(10, "cm"), "CM");  // replaces prompt 10's criterion
  EXPECT_EQ(s->crit_count, 2);
  // The length follows the new key: "CM" has 2 characters where "INV" had 3.
  EXPECT_EQ(s->crit_len[1], 2);
  EXPECT_EQ(key(10, ""), "(none)");  // removed; prompt 11's moves up
  ASSERT_EQ(s->crit_count, 1);
  EXPECT_EQ(s->crit_prompt[1], 11);
  EXPECT_EQ(s->crit_prompt[2], 0);  // the list ends
  EXPECT_STREQ(s->keys[1], "ACME");
  EXPECT_EQ(key(12, std::string(150, 'Z').c_str()).size(), size_t(srch_key_max));
  // 0 is the mark that ends the prompt list, and 256 does not fit the byte a prompt is stored in.
  EXPECT_EQ(key(0, "X"), "(none)");
  EXPECT_EQ(key(256, "X"), "(none)");
  // Prompts from 13 on are still unused, so each call adds a criterion. ASSERT_EQ leaves the test
  // if one is refused; otherwise the count would stand still and the loop would go on.
  for (int p = 13; s->crit_count < srch_criteria_max; ++p) ASSERT_EQ(key(p, "K"), "K");
  // A listed prompt could still be replaced in a full list, so 200 must be one the loop did not
  // reach.
  EXPECT_EQ(key(200, "K"), "(none)");  // no room for one more
  EXPECT_EQ(s->crit_prompt[srch_criteria_max + 1], 0);
  s->crit_index = srch_criteria_max + 1;
  EXPECT_EQ(srch_step(s.get(), srch_text), srch_fails);  // past the criteria
  srch_reset(s.get());
  EXPECT_EQ(s->crit_count, 0);
  EXPECT_EQ(s->crit_prompt[1], 0);
}

TEST(Search, AChosenComparisonDecidesHowATextCompares) {
  struct Case {
    uint32_t cmp;
    const char *key, *value;
    bool holds;
  };
  // Order is by characters after upper-casing: "RED" is at least "M" because R comes after M, and
  // it is below "S". In the last case contains would hold, as "RE" is in "RED", so the miss shows
  // that equals was kept.
  const Case cases[] = {
      {0, "RED", "red brick", true},  // none chosen: from the start
      {srch_cmp_begins, "RED", "red brick", true},
      {srch_cmp_equals, "RED", "red brick", false},
      {srch_cmp_equals, "RED", " red ", true},
      {srch_cmp_contains, "BRICK", "red brick", true},
      {srch_cmp_contains, "STONE", "red brick", false},
      {srch_cmp_at_least, "M", "red", true},
      {srch_cmp_at_least, "S", "red", false},
      {srch_cmp_at_most, "S", "red", true},
      {srch_cmp_at_most, "M", "red", false},
      {srch_cmp_equals | srch_cmp_contains, "RE", "red", false},  // the lowest bit: equals
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + c.value + " / " + std::to_string(c.cmp));
    one_criterion one(c.key, c.cmp);
    srch_state &s = *one.s;
    // Comparison bits alone do not make a link criterion.
    EXPECT_EQ(s.crit_type[1], srch_type_text);
    s.crit_index = 1;
    s.val_text = c.value;
    EXPECT_EQ(srch_step(&s, srch_text), c.holds ? srch_matches : srch_fails);
  }
}

TEST(Search, PickAsksTheComparisonOrTheKeyText) {
  ScriptGuard guard;
  auto s = std::make_unique<srch_state>();
  srch_init(s.get());
  msg_script_answer("3");
  // A null buffer asks for the comparison instead of a key text, so max may be 0.
  EXPECT_EQ(srch_pick(s.get(), srch_pick_key, 52, nullptr, 0), 3);
  EXPECT_EQ(s->choice, 3);
  EXPECT_EQ(srch_pick(s.get(), srch_pick_again, 52, nullptr, 0), 3);  // kept for the next pass
  msg_script_answer("9");                                             // no such comparison
  // 9 lies outside 1 to 5, so 0 replaces the 3 kept before, and srch_pick_again gives 0 next.
  EXPECT_EQ(srch_pick(s.get(), srch_pick_key, 52, nullptr, 0), 0);
  EXPECT_EQ(srch_pick(s.get(), srch_pick_again, 52, nullptr, 0), 0);

  // Room for 12 characters and the terminator, the most srch_pick writes for a max of 12.
  char buffer[13] = "old";
  msg_script_answer("  acme co ");
  EXPECT_EQ(srch_pick(s.get(), srch_pick_key, 11, buffer, 12), 1);
  EXPECT_STREQ(buffer, "ACME CO");
  msg_script_answer(msg_cancel);
  EXPECT_EQ(srch_pick(s.get(), srch_pick_key, 11, buffer, 12), 0);
  EXPECT_STREQ(buffer, "ACME CO") << "a cancelled key leaves the buffer";
  msg_script_answer("   ");
  EXPECT_EQ(srch_pick(s.get(), srch_pick_key, 11, buffer, 12), 0) << "blanks are no key";
  // This kind has no case of its own in srch_pick and falls to its default.
  EXPECT_EQ(srch_pick(s.get(), srch_pick_prompt, 40, nullptr, 0), 0);
  EXPECT_EQ(srch_pick(nullptr, srch_pick_key, 11, buffer, 12), 0);
}

TEST(Search, ViewListsThroughTheProgramsList) {
  auto s = std::make_unique<srch_state>();
  srch_init(s.get());
  EXPECT_EQ(srch_view(s.get()), 0) << "no list given: nothing listed";
  struct seen {
    srch_state *state = nullptr;
    int calls = 0;
  } got;
  s->view_context = &got;
  // Only a lambda without captures converts to a plain function pointer, so the results travel
  // through view_context.
  s->view_list = [](srch_state *st, void *context) -> int32_t {
    auto *g = static_cast<seen *>(context);
    g->state = st;
    ++g->calls;
    return 1;
  };
  EXPECT_EQ(srch_view(s.get()), 1);
  EXPECT_EQ(got.calls, 1);
  EXPECT_EQ(got.state, s.get());
  EXPECT_EQ(srch_view(nullptr), 0);
}
