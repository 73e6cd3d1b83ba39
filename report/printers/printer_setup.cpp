// The printer set-up that the key wait opens on the host's request: the set-up screen, for a
// user with the right, with the caller's last key kept across it.
#include "common/input.h"
#include "common/screen.h"
#include "input/outside.h"
#include "printers.h"
#include "pws.h"
#include "rt/userprefs.h"

namespace {

constexpr uint32_t setup_rights_class = 0x1000005f;  // the printer set-up's rights entry
constexpr uint32_t setup_rights_item = 31;
constexpr uint32_t setup_rights_bit = 32;

}  // namespace

extern "C" {

int32_t ptr_setup() {
  PWS *w = pws_preamble();
  if (!w || !up_has_right(setup_rights_class, setup_rights_item, setup_rights_bit)) return 0;
  const uint16_t key = w->pmt_ctl.end_key;
  screen(0x81, 1, 0, "printers");
  w->pmt_ctl.end_key = key;
  return 1;
}

}  // extern "C"

namespace {

// The input library's request for the set-up comes here once this library is loaded.
struct outside_entries {
  outside_entries() {
    inp_outside_entries e = inp_outside_now();
    e.ptr_setup = ptr_setup;
    inp_set_outside_entries(&e);
  }
  ~outside_entries() {
    inp_outside_entries e = inp_outside_now();
    e.ptr_setup = nullptr;
    inp_set_outside_entries(&e);
  }
};
const outside_entries at_load;

}  // namespace
