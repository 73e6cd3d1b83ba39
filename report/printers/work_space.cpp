// The printers library's state block in each work space: making it, and releasing the printer
// it holds open.
#include "device.h"
#include "global_block.h"
#include "platform/rt/workspace/upper.h"
#include "platform/win/heap.h"
#include "printers.h"
#include "pws.h"
#include "record.h"
#include "rt/error.h"
#include "screen/upper.h"

namespace {

printer_state *block_of(PWS *w) {
  return static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
}

}  // namespace

extern "C" {

void ini_G_printers() {
  PWS *w = pws_preamble();
  if (!w || block_of(w)) return;
  auto *b = static_cast<printer_state *>(win_heap_alloc(w->priv_heap, sizeof(printer_state), 1));
  if (!b) return;
  // A zero-filled block would name handle 0, the standard input, as the pole display's port.
  b->pole_port = -1;
  w->lib_data[lib_slot::printers] = b;
  msg_version("12.2(F)", "PRINTERS");
  if (globals_block()->printers_scratch) b->page_record = rctmp();
}

void release_printer_driver() {
  release_printers_of(pws_preamble());
}

void release_printers_of(PWS *w) {
  if (!w) return;
  printer_state *b = block_of(w);
  if (!b) return;
  // The device context was made on the printer being let go.
  ptr_drop_device(w, b);
  if (!b->printer_handle) return;
  printer_close(b->printer_handle);
  b->printer_handle = nullptr;
}

}  // extern "C"

namespace {

// The screen library's entry takes no result.
void put_back_landscape() {
  reset_landscape();
}

// Every new work space gets its printers block; the screen library lets the printer go
// through its entry, and the report run time's destination puts its landscape back through it.
struct linked_init {
  linked_init() {
    pws_set_linked_init(pws_svc_printers, ini_G_printers);
    // A work space that ends with a printer open lets it go with its device context.
    pws_set_linked_release(pws_svc_printers, release_printers_of);
    const scr_printer_entries screen{release_printer_driver, ini_G_printers, ptr_select,
                                     put_back_landscape};
    scr_set_printer_entries(&screen);
  }
  ~linked_init() {
    scr_set_printer_entries(nullptr);
    pws_set_linked_release(pws_svc_printers, nullptr);
    pws_set_linked_init(pws_svc_printers, nullptr);
  }
};
const linked_init at_load;

}  // namespace
