// The printers library's state block in each work space: making it, and releasing the printer
// it holds open.
#include "global_block.h"
#include "platform/win/heap.h"
#include "printers.h"
#include "pws.h"
#include "rt/error.h"

namespace {

printers_data *block_of(PWS *w) {
  return static_cast<printers_data *>(w->lib_data[lib_slot::printers]);
}

}  // namespace

extern "C" {

void ini_G_printers() {
  PWS *w = pws_preamble();
  if (!w || block_of(w)) return;
  auto *b = static_cast<printers_data *>(win_heap_alloc(w->priv_heap, sizeof(printers_data), 1));
  if (!b) return;
  w->lib_data[lib_slot::printers] = b;
  msg_version("12.2(F)", "PRINTERS");
}

void release_printer_driver() {
  PWS *w = pws_preamble();
  if (!w) return;
  printers_data *b = block_of(w);
  if (!b || !b->printer) return;
  printer_close(b->printer);
  b->printer = nullptr;
}

}  // extern "C"
