// The host's window side: a command about a screen that reaches the host after the screen's
// work space has gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "host.h"
#include "host/host_window.h"
#include "platform/ui/window.h"
#include "pws.h"

namespace {

constexpr uint32_t cmd_activate = 206;  // the screen library's "activate this screen"

TEST(HostWindow, AnActivateThatArrivesAfterItsWorkSpaceWentReadsNothingOfIt) {
  host_window_options o{};
  o.backend = "headless";
  ASSERT_EQ(host_window_start(&o), 0);
  ui_window *main = host_main_window();
  ASSERT_NE(main, nullptr);

  // Posted, then the work space destroyed before the host has read the post (the reaper's
  // forget is a send, and sends are handled before posts). Under the address sanitizer a read
  // of the work space is a use after free.
  auto gone = std::make_unique<PWS>();
  PWS *named = gone.get();
  host_post(main, named, host_msg_command, cmd_activate, named);
  gone.reset();
  // Two hand-shakes: the second is handled in a later round than the post.
  host_sync();
  host_sync();

  EXPECT_TRUE(ui_window_valid(main)) << "the host went on";
  EXPECT_EQ(host_window_stop(), 0);
}

}  // namespace
