// The window's caption: a screen program's caption becomes the title of the host's main
// window, an empty one gives the host's own title back, and without the host the caption is
// only kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/library_ids.h"
#include "host/host_window.h"
#include "host/session.h"
#include "platform/ui/window.h"
#include "rt/error.h"
#include "rt/menu.h"
#include "rt/sysbase.h"
#include "testsupport/script_guard.h"

namespace {

namespace fs = std::filesystem;

const char caption_screen[] = R"(screen Captioned
number 9331
when (sn) probe,set_caption Purch Ord (1001, ACME Hardware)
prompt NOTE
  text "Note"
  patch 10 10 40 18
  picture "*****"
  mask 60 10 60 18
)";

int32_t set_caption(const char *argument) {
  menu_set_caption(argument);
  return 0;
}
const sb_export exports[] = {{1, "set_caption", set_caption}};

std::string title() {
  char t[200] = "";
  EXPECT_EQ(ui_window_title(host_main_window(), t, sizeof t - 1), ui_ok);
  return t;
}

TEST(Caption, AProgramsCaptionIsTheWindowsTitle) {
  ScriptGuard guard;
  msg_log_clear();
  ASSERT_EQ(sb_register_exports(lib_probe, "probe", exports, 1), sb_ok);
  char name[] = "/tmp/vanta_caption_XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const char *sources[] = {caption_screen};
  ASSERT_EQ(session_make_company(name, "ACME", sources, 1), session_ok) << msg_log_text(0);
  session_options o{};
  o.company = name;
  session *s = nullptr;
  ASSERT_EQ(session_start(&o, &s), session_ok) << msg_log_text(0);
  const std::string own = title();
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s, "CAPTIONED", &w), session_ok) << msg_log_text(0);
  EXPECT_EQ(title(), "Purch Ord (1001, ACME Hardware)");
  menu_set_caption("");
  EXPECT_EQ(title(), own) << "an empty caption: the host's own title";
  EXPECT_EQ(session_stop(s), 0);
  // The host gone, a caption is only kept.
  menu_set_caption("General Journal");
  char kept[80];
  EXPECT_STREQ(menu_caption(kept, sizeof kept - 1), "General Journal");
  sb_unregister_exports(lib_probe);
  std::error_code ec;
  fs::remove_all(name, ec);
}

}  // namespace
