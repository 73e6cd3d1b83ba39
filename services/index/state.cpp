// The index library's state block in each work space, made by ini_G_index when a work space
// is created (the library registers its initialiser with the work-space service table).
#include <cstring>

#include "common/pws.h"
#include "common/rt/index.h"
#include "common/trace_frame.h"
#include "platform/rt/userprefs/upper.h"
#include "platform/win/heap.h"
#include "record/record.h"
#include "record/upper.h"

namespace {

PWS *calling_pws() {
  return pws_preamble();
}

void rebuild_converted(int16_t db) {
  idx_rebuild_all(db);
}

// Gives the engine (or takes back) the rebuild it runs after converting an old-format file,
// keeping the other services registered there.
void set_rebuild_hook(bool on) {
  rec_hooks h = rec_current_hooks();
  h.rebuild_indexes = on ? rebuild_converted : nullptr;
  rec_set_hooks(&h);
}

// The library registers its initialiser, and gives the record engine and the settings store
// (which lie below it) the entries they call it by.
struct registrar {
  registrar() {
    pws_register_service(pws_svc_index, ini_G_index, sizeof(idx_state));
    const rec_index_entries engine{idx_open};
    rec_set_index_entries(&engine);
    set_rebuild_hook(true);
    const up_index_entries settings{idx_describe, idx_open, idx_parse_layout, idx_set_table_keys,
                                    idx_setup};
    up_set_index_entries(&settings);
  }
  ~registrar() {
    set_rebuild_hook(false);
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
