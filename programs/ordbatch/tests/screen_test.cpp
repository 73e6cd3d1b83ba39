// The "ORDBATCH" screen as the list needs it: the list columns one after another with the
// scroll bar two after the last, and no prompt whose value would land on a row field.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct source_prompt {
  std::string label;
  bool has_picture = false;
  std::string flags;
};

// The prompts of the source in their numbering (1-based).
std::vector<source_prompt> prompts() {
  std::ifstream in(std::string(VANTA_SOURCE_DIR) + "/data/screens/ordbatch.scr");
  std::vector<source_prompt> all(1);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "prompt") {
      all.emplace_back();
      words >> all.back().label;
    } else if (all.size() > 1 && word == "picture") {
      all.back().has_picture = true;
    } else if (all.size() > 1 && word == "flags") {
      all.back().flags = line;
    }
  }
  return all;
}

TEST(OrdbatchScreen, ListColumnsFollowOneAnotherWithTheirScrollBar) {
  const std::vector<source_prompt> p = prompts();
  std::map<std::string, size_t> number;
  for (size_t i = 1; i < p.size(); ++i)
    if (!p[i].label.empty()) number[p[i].label] = i;
  ASSERT_TRUE(number.count("LD"));
  const size_t ld = number["LD"];
  const char *columns[] = {"LD", "NA", "DE", "TA", "IT"};
  for (size_t c = 0; c < 5; ++c) EXPECT_EQ(number[columns[c]], ld + c) << columns[c];
  ASSERT_LT(number["IT"] + 2, p.size());
  EXPECT_NE(p[number["IT"] + 2].flags.find("vscroll"), std::string::npos);
  for (const char *base : {"IN", "AC", "HC", "HI"}) {
    const int extra = std::string(base) == "IN" ? 3 : 5;
    for (int k = 1; k <= extra; ++k)
      EXPECT_EQ(number[base + std::to_string(k)], number[base] + k) << base << k;
  }
}

TEST(OrdbatchScreen, NoPromptHoldsAValueInARowField) {
  const std::vector<source_prompt> p = prompts();
  // Fields 64 to 80 and 85 on hold the rows; fields 1 to 4 their 64-bit values.
  EXPECT_LT(p.size() - 1, 64u);
  for (size_t i = 1; i <= 4 && i < p.size(); ++i) {
    EXPECT_FALSE(p[i].has_picture) << "prompt " << i;
    EXPECT_TRUE(p[i].label.empty()) << "prompt " << i;
  }
}

}  // namespace
