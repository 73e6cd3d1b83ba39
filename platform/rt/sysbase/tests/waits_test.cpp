// Signals, the data-connection check and the headless file picker.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "rt/sysbase.h"
#include "testsupport/script_guard.h"

TEST(Waits, BeepsAreCountedPerSignal) {
  sb_beep_reset();
  sb_beep(9);
  sb_beep(9);
  sb_beep(1);
  EXPECT_EQ(sb_beep_count(9), 2u);
  EXPECT_EQ(sb_beep_count(1), 1u);
  EXPECT_EQ(sb_beep_count(0), 0u);
  sb_beep(-4);  // out of range counts with signal 0 rather than anywhere unsafe
  EXPECT_EQ(sb_beep_count(0), 1u);
}

TEST(Waits, NetOkFollowsTheDataFolder) {
  char dir[] = "/tmp/sb_net_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  sb_set_data_folder(nullptr);
  EXPECT_NE(sb_net_ok(), 0);
  sb_set_data_folder(dir);
  EXPECT_NE(sb_net_ok(), 0);
  rmdir(dir);
  EXPECT_EQ(sb_net_ok(), 0);  // the share went away
  sb_set_data_folder(nullptr);
}

TEST(Waits, PickFileTakesTheScriptedName) {
  ScriptGuard guard;
  char out[sb_path_max + 1] = "old";
  msg_script_expect("*.TXT", "export.txt");
  EXPECT_EQ(sb_pick_file(out, "", 2, "TXT"), 1);
  EXPECT_STREQ(out, "export.txt");
  msg_script_answer(msg_cancel);
  EXPECT_EQ(sb_pick_file(out, "export.txt", 2, "TXT"), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(sb_pick_file(out, "", 2, "TXT"), 0);  // nobody answers: a loud failure
  EXPECT_EQ(guard.take_failures().size(), 1u);
  msg_script_answer(std::string(sb_path_max + 1, 'a').c_str());
  EXPECT_EQ(sb_pick_file(out, "", 2, "TXT"), 0);  // a name longer than the buffer
  EXPECT_STREQ(out, "");
  EXPECT_EQ(guard.take_failures().size(), 1u);
}
