// Planted fault for check_flags: a message box's flag word named outside the registry, and a
// registry name given a second meaning.
#include <cstdint>

#include "rt/error.h"

constexpr uint32_t msg_warn = 0x800;
namespace planted {
constexpr uint32_t msg_notice = 0x44;
}

void planted_local() {
  msg_ask(msg_warn, "Go on", 0, 0);
  msg_show(planted::msg_notice, "Told");
}
