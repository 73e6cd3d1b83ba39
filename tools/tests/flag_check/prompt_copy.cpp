// Planted fault for check_flags: a local copy of a prompt's flags tested with a bare mask.
#include <cstdint>

#include "prompt_record.h"

bool planted_copy(const prompt_rec *p) {
  uint32_t f = p->flags;
  return f & 0x200;
}
