// The build's profile, as its export table set it: each module links its own copy of the
// invoice core, so each keeps its own.
#include "si_block.h"

namespace {

const si_profile *current = nullptr;
const si_profile none{};

}  // namespace

void si_set_profile(const si_profile *profile) {
  current = profile;
}

const si_profile &si_current_profile() {
  return current ? *current : none;
}
