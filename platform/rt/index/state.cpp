// The index library's state block in each work space, made by ini_G_index when a work space
// is created (the library registers its initialiser with the work-space service table).
#include <cstring>

#include "common/pws.h"
#include "common/rt/index.h"
#include "common/trace_frame.h"
#include "platform/win/heap.h"

// The screen run time, which keeps the table of initialisers, may be missing from a process
// (tools, tests): the library then makes its block on first use only.
#pragma weak pws_register_service
#pragma weak pws_preamble

namespace {

PWS *calling_pws() {
  if (&pws_preamble != nullptr) return pws_preamble();
  return trace_current_pws();
}

struct registrar {
  registrar() {
    if (&pws_register_service != nullptr)
      pws_register_service(pws_svc_index, ini_G_index, sizeof(idx_state));
  }
};
const registrar at_load;

}  // namespace

extern "C" {

void ini_G_index() {
  PWS *w = calling_pws();
  if (!w || w->lib_data[lib_slot::index] || !w->priv_heap) return;
  auto *s = static_cast<idx_state *>(win_heap_alloc(w->priv_heap, sizeof(idx_state), 1));
  if (!s) return;
  s->made = 1;
  w->lib_data[lib_slot::index] = s;
}

idx_state *idx_state_get() {
  PWS *w = calling_pws();
  return w ? static_cast<idx_state *>(w->lib_data[lib_slot::index]) : nullptr;
}

}  // extern "C"
