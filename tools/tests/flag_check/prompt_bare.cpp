// Planted fault for check_flags: a prompt record's flag word tested with a bare mask, with a bit
// of the first word used with the second, and with a second name for a bit.
#include <cstdint>

#include "prompt_record.h"

constexpr uint32_t planted_shown_only = 0x4000;

bool planted_prompt(const prompt_rec *p) {
  return (p->flags & 0x20002) != 0 || (p->flags2 & pr_editor) != 0 ||
         (p->flags & planted_shown_only) != 0;
}
