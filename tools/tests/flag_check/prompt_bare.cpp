// Planted fault for check_flags: a prompt record's flag word tested with a bare mask, and a bit
// of the first word used with the second.
#include "prompt_record.h"

bool planted_prompt(const prompt_rec *p) {
  return (p->flags & 0x20002) != 0 || (p->flags2 & pr_editor) != 0;
}
