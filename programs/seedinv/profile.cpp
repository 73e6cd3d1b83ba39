// The seed build's profile of the invoice core: the seed invoice is the sales invoice built a
// third time, under its own library name, version, program name and captions, serving its own
// screen "OBZ_SI" beside "SI" and "POS". The steps it shares with the sales invoice run the
// core's code under this profile; the seed invoice's own block is its own (common/seedinv.h).
#include "common/library_ids.h"
#include "seedinv_start.h"
#include "si_block.h"

namespace {

// The core's label cache as the sales invoice looks it up: the seed build reads its own labels
// into its own block, so the core's cache is the sales invoice's.
const si_profile profile{"_seedinv",    lib_seedinv, "12.2(F)", "_SEEDINV",     "Sales Invoice",
                         "Sales Ivc (", nullptr,     0,         si_feature_pos, si_label_text,
                         "SeedInv",     0x44,        200,       nullptr,        "OBZ_SI"};

}  // namespace

void seed_set_profile() {
  si_set_profile(&profile);
}

const si_profile &seed_profile() {
  return profile;
}
