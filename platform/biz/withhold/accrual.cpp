// Leave accruals: the call the time ticket makes for a sick-pay line, kept in the work space's
// state block (what an accrual adds to the employee's leave is the outside library's).
#include <cstring>

#include "biz/withhold.h"
#include "platform/win/heap.h"
#include "pws.h"

extern "C" {

wh_state *wh_state_of(PWS *w) {
  if (!w) return nullptr;
  auto *s = static_cast<wh_state *>(w->lib_data[lib_slot::withhold]);
  if (!s && w->priv_heap) {
    s = static_cast<wh_state *>(win_heap_alloc(w->priv_heap, sizeof(wh_state), 1));
    w->lib_data[lib_slot::withhold] = s;
  }
  return s;
}

int32_t wh_accrual(PWS *w, const memory_module *employee, int64_t hours, int64_t amount,
                   const char *code) {
  (void)employee;
  (void)hours;
  (void)amount;
  if (!code || !code[0]) return 0;
  wh_state *s = wh_state_of(w);
  if (!s) return 0;
  ++s->accruals;
  std::strncpy(s->accrual_code, code, sizeof s->accrual_code - 1);
  s->accrual_code[sizeof s->accrual_code - 1] = 0;
  return 1;
}

}  // extern "C"
