// The caption: kept in the global block, cut to what it holds, one line, and handed to the
// host's hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "global_block.h"
#include "rt/menu.h"

namespace {

std::vector<std::string> shown;
void keep(const char *c) {
  shown.emplace_back(c);
}

TEST(MenuCaption, TheCaptionIsKeptAndShown) {
  shown.clear();
  menu_set_caption_hook(keep);
  struct Case {
    std::string text;
    std::string kept;
  };
  const Case cases[] = {
      {"Purchase Order", "Purchase Order"},
      {"Purch Ord (1001, ACME Hardware)", "Purch Ord (1001, ACME Hardware)"},
      {std::string(80, 'x'), std::string(menu_caption_max, 'x')},
      {"General Jrn (12\r\n)", "General Jrn (12"},
      {"", ""},
  };
  for (const Case &c : cases) {
    menu_set_caption(c.text.c_str());
    char out[100];
    EXPECT_EQ(std::string(menu_caption(out, sizeof out - 1)), c.kept);
    EXPECT_EQ(std::string(globals_block()->caption), c.kept);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.kept);
  }
  EXPECT_EQ(shown.size(), std::size(cases));
  menu_set_caption(nullptr);
  EXPECT_EQ(shown.back(), "");
  menu_set_caption_hook(nullptr);
  menu_set_caption("No host");
  EXPECT_EQ(shown.size(), std::size(cases) + 1) << "without a hook nothing is shown";
  char small[4];
  EXPECT_STREQ(menu_caption(small, 3), "No ");
}

}  // namespace
