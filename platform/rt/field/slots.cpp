// Screen slots: the screen run time registers how a slot number and a prompt turn into the
// module that holds the prompt values; every field call on a slot asks through here.
#include <atomic>

#include "rt/field.h"

namespace {

std::atomic<fld_slot_resolver> slot_resolver{nullptr};
std::atomic<fld_slot_listener> slot_listener{nullptr};

}  // namespace

extern "C" {

void fld_set_slot_resolver(fld_slot_resolver resolver) {
  slot_resolver.store(resolver);
}

memory_module *fld_slot_mmd(int slot, int prompt) {
  const fld_slot_resolver resolve = slot_resolver.load();
  return resolve ? resolve(slot, prompt) : nullptr;
}

void fld_set_slot_listener(fld_slot_listener listener) {
  slot_listener.store(listener);
}

void fld_slot_changed(int slot, int prompt) {
  if (const fld_slot_listener tell = slot_listener.load()) tell(slot, prompt);
}

}  // extern "C"
