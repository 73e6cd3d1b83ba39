// The program's start: the library entry, the data block and the part of `ini` every work space
// runs.
#include <atomic>

#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "platform/win/heap.h"
#include "seedinv.h"
#include "seedinv_start.h"
#include "si_block.h"

namespace {

constexpr char seed_lot_table[] = "LOT";

std::atomic<global_block *> library_globals{nullptr};

// The screens the invoice program serves.
bool invoice_screen() {
  for (const char *name : {"SI", "POS", "OBZ_SI"})
    if (acc_screen_is(0, name, 0)) return true;
  return false;
}

// The block of w, made zero-filled when it has none; null when out of memory.
seed_block *make_block(PWS *w) {
  if (seed_block *b = seed_block_of(w)) return b;
  auto *b = static_cast<seed_block *>(win_heap_alloc(w->priv_heap, sizeof(seed_block), 1));
  if (!b) return nullptr;
  w->lib_data[lib_slot::seedinv] = b;
  msg_version(seed_profile().version, seed_profile().version_program);
  return b;
}

}  // namespace

seed_block *seed_block_of(PWS *w) {
  return w ? static_cast<seed_block *>(w->lib_data[lib_slot::seedinv]) : nullptr;
}

int32_t seed_library_entry(void *instance, uint32_t) {
  global_block *none = nullptr;
  global_block *g = globals_block();
  if (library_globals.compare_exchange_strong(none, g))
    g->instances[gb_instance_seedinv] = instance;
  return 1;
}

void seed_ini() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->prog_name = seed_profile().program_name;
  if (!make_block(w)) return;
  // Other screens (the units library's callers) need the block alone.
  if (!invoice_screen()) return;
  seed_start(w, seed_block_of(w));
}

// The units library makes the block in its caller's work space and leaves the rest of that
// work space (the program named in it, its screen) to the screen running there.
PWS *seed_preamble() {
  PWS *w = pws_preamble();
  if (w) make_block(w);
  return w;
}

uint16_t seed_lot_file(int16_t db) {
  return db > 0 && db < gb_databases ? dadfil(db, seed_lot_table) : 0;
}
