// The library's entry and its version answer.
#include "common/global_block.h"
#include "common/rt/string.h"
#include "ordbatch.h"
#include "ordbatch_block.h"

int32_t ordbatch_entry() {
  globals_block();
  return 1;
}

void *ob_version_info() {
  global_block *gb = globals_block();
  sb_call_export("ORDBATCH", "", "");
  str_copy("NONE", gb->build_code, 9);
  // Or-ing sets bit 0 and keeps the other bits of build_answer.
  gb->build_answer |= 0x0001;
  return gb;
}

// Positions matter: entries are found by index, and an initializer left out at the end would leave
// a null pointer.
const char *const ob_labels[ob_label_count] = {
    "!",  "@",  "@D", "@T", "#M", "ED", "SI", "IV", "GT", "DA", "QO", "DS", "CD", "UP", "LA", "TX",
    "IN", "AC", "HC", "HI", "LD", "F1", "F2", "IT", "NA", "DE", "TA", "SO", "LI", "CY", "DI"};
