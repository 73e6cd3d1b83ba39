// Planted fault for check_flags: a message box's flag word spelled as a bare literal.
#include "rt/error.h"

void planted_bare() {
  msg_show(0x44, "Refused");
}
