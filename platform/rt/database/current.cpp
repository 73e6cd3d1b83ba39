// The current database of each work space and the library's state block in it.
#include "database_internal.h"
#include "platform/win/heap.h"
#include "pws.h"
#include "rt/database.h"
#include "trace_frame.h"

namespace {
thread_local int32_t own_current = 0;  // a thread without a work space keeps its own
}  // namespace

PWS *db_thread_pws() {
  return trace_current_pws();
}

db_state *db_state_of(PWS *pws) {
  if (!pws) return nullptr;
  auto *s = static_cast<db_state *>(pws->lib_data[lib_slot::database]);
  if (s) return s;
  if (!pws->priv_heap) return nullptr;
  s = static_cast<db_state *>(win_heap_alloc(pws->priv_heap, sizeof(db_state), 1));
  if (!s) return nullptr;
  s->made = 1;
  pws->lib_data[lib_slot::database] = s;
  return s;
}

extern "C" {

int32_t db_current() {
  PWS *pws = db_thread_pws();
  return pws ? pws->db_number : own_current;
}

int32_t db_set_current(int32_t n) {
  if (n < 0 || n > db_highest) return 1;
  if (PWS *pws = db_thread_pws()) {
    pws->db_number = static_cast<uint16_t>(n);
  } else {
    own_current = n;
  }
  return 0;
}

void ini_G_database() {
  db_state_of(db_thread_pws());
}

}  // extern "C"
