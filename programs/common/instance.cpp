/*
 * Finds the load address of the module containing a given address, or keeps that address when the
 * lookup fails.
 */
#include "instance.h"

#include <dlfcn.h>

#include "common/global_block.h"

void prog_store_instance(int slot, const void *inside) {
  if (slot < 0 || slot >= gb_instances) return;
  Dl_info info{};
  void *instance = const_cast<void *>(inside);
  if (dladdr(inside, &info) && info.dli_fbase) instance = info.dli_fbase;
  globals_block()->instances[slot] = instance;
}
