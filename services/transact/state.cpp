// The transact state of each work space: the database whose transaction screen is open and the
// pending text of the postings made since the screen's quit emptied it.
#include <cstdio>
#include <cstring>

#include "platform/rt/workspace/upper.h"
#include "platform/win/heap.h"
#include "pws.h"
#include "rt/transact.h"
#include "trace_frame.h"
#include "transact_internal.h"

namespace {

// 744 bytes, as every work space's transact slot holds; plain data (a child's is a byte copy).
struct trn_state {
  uint16_t open_db;    // database whose transaction screen is open, 0 = none
  uint16_t reserved;   // zero
  uint32_t posted;     // entries posted from this work space
  int64_t last_entry;  // address of the last of them
  char pending[728];   // the pending text
};
static_assert(sizeof(trn_state) == 744);

thread_local trn_state own_state;  // for a thread without a work space

trn_state *state_of_thread(bool make) {
  PWS *pws = trace_current_pws();
  if (!pws) return &own_state;
  auto *s = static_cast<trn_state *>(pws->lib_data[lib_slot::transact]);
  if (s || !make || !pws->priv_heap) return s ? s : &own_state;
  s = static_cast<trn_state *>(win_heap_alloc(pws->priv_heap, sizeof(trn_state), 1));
  if (!s) return &own_state;
  pws->lib_data[lib_slot::transact] = s;
  return s;
}

}  // namespace

void trn_note_posting(int32_t db, int64_t entry) {
  trn_state *s = state_of_thread(true);
  ++s->posted;
  s->last_entry = entry;
  if (!s->open_db || s->open_db != db) return;
  char piece[32];
  size_t had = strnlen(s->pending, sizeof s->pending);
  int n = std::snprintf(piece, sizeof piece, "%sTJ %lld", had ? " " : "",
                        static_cast<long long>(entry));
  if (n > 0 && had + static_cast<size_t>(n) < sizeof s->pending) {
    std::memcpy(s->pending + had, piece, static_cast<size_t>(n) + 1);
  }
}

extern "C" {

char *trn_pending_text() {
  return state_of_thread(true)->pending;
}

void trn_open_screen(int32_t db) {
  trn_state *s = state_of_thread(true);
  s->open_db = static_cast<uint16_t>(db > 0 && db <= 0xFFFF ? db : 0);
}

void trn_init_pws() {
  state_of_thread(true);
}

}  // extern "C"

namespace {

// Every new work space gets its transaction state.
struct linked_init {
  linked_init() { pws_set_linked_init(pws_svc_transact, trn_init_pws); }
  ~linked_init() { pws_set_linked_init(pws_svc_transact, nullptr); }
};
const linked_init at_load;

}  // namespace
