// Planted faults for check_flags: a painter's mode tested with a bare mask and with a constant
// named outside the display modes' registry.
#include <cstdint>

constexpr uint32_t planted_current = 0x8;

bool planted_paint(uint32_t mode) {
  if ((mode & 0x0808) == 0x0808) return true;
  return mode & planted_current;
}
