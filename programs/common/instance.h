// A screen-program module's entry: the first call of the process stores the module's instance
// handle (the address it is loaded at) in its slot of the global block's instance table.
#pragma once

// slot: a gb_instance_* of common/global_block.h; inside: any function of the module.
void prog_store_instance(int slot, const void *inside);
