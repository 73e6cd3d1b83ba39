// The form-style list: which sections of an INI file a user sees under a prefix, how an entry
// reads, the order and the limits; and FillStyleBox putting the list into a prompt.
#include "get/style_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/rt/field.h"
#include "testsupport/screen_env.h"

namespace {

// Styles of two users' forms; ALICE is in the rules of some, BOB of others.
const char ini[] =
    "; form styles\r\n"
    "[FORMS/Plain]\r\n"
    "[FORMS/Letter] ; a comment after the header\r\n"
    "form_description_rw=@ |Letterhead with logo| \r\n"
    "FORM_OWNER_RW=@Accounting\r\n"
    "FORM_DESCRIPTION_RW=@second lines do not count\r\n"
    "[FORMS/Owned]\r\n"
    "FORM_OWNER_RW=@Alice\r\n"
    "[FORMS/Private]\r\n"
    "WHO_CAN_RW=@alice/carol\r\n"
    "[FORMS/NotAlice]\r\n"
    "WHO_CAN_RW=@alice,bob\r\n"
    "WHO_CANT_RW=@ALICE\r\n"
    "[FORMS/NoValue]\r\n"
    "FORM_DESCRIPTION_RW=no at sign\r\n"
    "[FORMS/]\r\n"
    "[OTHER/Elsewhere]\r\n"
    "; [FORMS/Commented]\r\n"
    "[forms/LowerPrefix]\r\n";

std::string sep(std::string s) {
  for (char &c : s)
    if (c == '|') c = get_style_entry_sep;
  return s;
}

TEST(StyleList, EachUserSeesTheStylesTheRulesLetThrough) {
  struct Case {
    const char *user;
    const char *list;  // '|' stands for the entry separator
  };
  const Case cases[] = {
      {"ALICE",
       "Private|Plain|Owned; - [Alice]|NoValue|Letter; - Letterhead with logo [Accounting]"},
      {"BOB",
       "Plain|Owned; - [Alice]|NotAlice|NoValue|Letter; - Letterhead with logo [Accounting]"},
  };
  for (const Case &c : cases) {
    bool cut = true;
    EXPECT_EQ(get_style_list(ini, "[FORMS", c.user, &cut), sep(c.list)) << c.user;
    EXPECT_FALSE(cut);
  }
  bool cut = true;
  EXPECT_EQ(get_style_list(ini, "[NONE", "ALICE", &cut), "");
  EXPECT_FALSE(cut);
  // A prefix with blanks at its ends is tried again without them.
  EXPECT_EQ(get_style_list(ini, " [OTHER ", "ALICE", nullptr), "Elsewhere");
}

TEST(StyleList, AFullListSaysItCut) {
  std::string many;
  for (int i = 0; i < 205; ++i) many += "[FORMS/S" + std::to_string(1000 + i) + "]\n";
  bool cut = false;
  std::string list = get_style_list(many, "[FORMS", "ALICE", &cut);
  EXPECT_TRUE(cut);
  EXPECT_EQ(std::count(list.begin(), list.end(), get_style_entry_sep), 199);
  EXPECT_EQ(list.substr(0, 5), "S1199") << "the first 200 sections, in descending order";

  // Long entries: the text stops before the entry that does not fit whole.
  std::string wide;
  const std::string d(150, 'd');
  for (int i = 0; i < 40; ++i)
    wide += "[FORMS/W" + std::to_string(10 + i) + "]\nFORM_DESCRIPTION_RW=@" + d + "\n";
  list = get_style_list(wide, "[FORMS", "ALICE", &cut);
  EXPECT_TRUE(cut);
  EXPECT_LE(list.size(), get_style_list_max);
  const size_t entry = std::string("W10; - ").size() + d.size();
  EXPECT_EQ((list.size() + 1) % (entry + 1), 0u) << "whole entries only";
  EXPECT_GT(list.size() + entry + 1, get_style_list_max) << "as many as fit";
}

// FillStyleBox on a screen: the INI file beside the system library, the prompt's list and flags.
class StyleBox : public screen_env {
 protected:
  void SetUp() override {
    screen_env::SetUp();
    ASSERT_TRUE(load_screen("styles.scr",
                            "screen Styles\nnumber 9312\nprompt FORM\n"
                            "  text \"Form\"\n  patch 10 10 80 20\n"
                            "  picture \"********\"\n  mask 90 10 150 20\n"));
    global_block *g = globals_block();
    std::memcpy(saved_lib_, g->system_lib_path, sizeof saved_lib_);
    std::memcpy(saved_user_, g->user_name, sizeof saved_user_);
    // A folder of its own: other suites of this program point TMPDIR at folders they remove.
    char folder[] = "/tmp/vanta_styles_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    std::snprintf(g->system_lib_path, sizeof g->system_lib_path, "%s/STYLES.LIB", dir_.c_str());
    std::snprintf(g->user_name, sizeof g->user_name, "BOB");
  }
  void TearDown() override {
    global_block *g = globals_block();
    std::memcpy(g->system_lib_path, saved_lib_, sizeof saved_lib_);
    std::memcpy(g->user_name, saved_user_, sizeof saved_user_);
    std::remove((dir_ + "/STYLES.INI").c_str());
    rmdir(dir_.c_str());
    screen_env::TearDown();
  }
  std::string choices() {
    const char *t = fld_text(w->screen_rec, 32, 1);
    return std::string(t, std::strcspn(t, "\xFF"));
  }
  char saved_lib_[200];
  char saved_user_[60];
  std::string dir_;
};

TEST_F(StyleBox, FillsThePromptsChoicesFromTheIniFile) {
  EXPECT_EQ(FillStyleBox("[FORMS", 1), -1) << "no INI file yet";
  EXPECT_EQ(choices(), "");
  std::ofstream(dir_ + "/STYLES.INI", std::ios::binary) << ini;
  EXPECT_EQ(FillStyleBox("[NONE", 1), 0);
  EXPECT_EQ(choices(), "");
  EXPECT_EQ(pws_prompt_of(w, 1)->flags & (pr_no_stored | pr_no_default), 0u)
      << "no style: the prompt's flags stay";
  EXPECT_EQ(FillStyleBox("[FORMS", 1), 0);
  EXPECT_EQ(choices(), sep("Plain|Owned; - [Alice]|NotAlice|NoValue|Letter; - Letterhead with logo "
                           "[Accounting]"));
  EXPECT_EQ(pws_prompt_of(w, 1)->flags & (pr_no_stored | pr_no_default),
            pr_no_stored | pr_no_default);
}

}  // namespace
