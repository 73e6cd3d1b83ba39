// The index library's state block in each work space, made by ini_G_index when a work space
// is created (the library registers its initialiser with the work-space service table).
#include <cstring>

#include "common/pws.h"
#include "common/rt/index.h"
#include "common/trace_frame.h"
#include "platform/rt/userprefs/engine.h"
#include "platform/win/heap.h"
#include "record/upper.h"

namespace {

PWS *calling_pws() {
  return pws_preamble();
}

// The library registers its initialiser, and gives the record engine and the settings store
// (which lie below it) the entries they call it by.
struct registrar {
  registrar() {
    pws_register_service(pws_svc_index, ini_G_index, sizeof(idx_state));
    const rec_index_entries engine{idx_open};
    rec_set_index_entries(&engine);
    const up_index_entries settings{idx_describe, idx_open, idx_parse_layout, idx_set_table_keys,
                                    idx_setup};
    up_set_index_entries(&settings);
  }
  ~registrar() {
    up_set_index_entries(nullptr);
    rec_set_index_entries(nullptr);
    pws_register_service(pws_svc_index, nullptr, 0);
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
