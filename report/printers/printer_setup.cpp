// The printer set-up that the key wait opens on the host's request: the set-up screen, for a
// user with the right and a printer to set up, with the caller's last key kept across it and
// the report's page size taken again afterwards.
#include "common/input.h"
#include "common/screen.h"
#include "input/upper.h"
#include "printer_list.h"
#include "printers.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/userprefs.h"
#include "select.h"
#include "setup_screen.h"

namespace {

constexpr uint32_t setup_rights_class = 0x1000005f;  // the printer set-up's rights entry
constexpr uint32_t setup_rights_item = 31;
constexpr uint32_t setup_rights_bit = 32;

uint16_t current_printer() {
  ptr_list_guard g;
  return ptr_list_now().cur_printer;
}

}  // namespace

extern "C" {

int32_t ptr_setup() {
  PWS *w = pws_preamble();
  if (!w || !up_has_right(setup_rights_class, setup_rights_item, setup_rights_bit)) return 0;
  printer_state *ps = ptr_block(w);
  if (!ps) return 0;
  const uint16_t lines_per_inch = ps->lines_per_inch, pitch = ps->pitch;
  const uint32_t attributes = ps->attributes;
  if (!current_printer()) {
    // The report's default destination, else the default printer.
    if (const ptr_report_calls calls = ptr_report(); calls.rpt_setup) calls.rpt_setup("D");
    if (!current_printer()) {
      char text[260] = "";
      ptr_select(text, ptr_opt_default | ptr_opt_auto, 0, 0);
    }
  }
  if (!current_printer()) {
    msg_show(msg_plain,
             "No printers are set up. You must\nuse Windows Print Manager to\ndefine printers "
             "before you can print.");
    return 0;
  }
  ptr_setup_now().password_misses = 0;  // each opening allows a few password answers
  const uint16_t key = w->pmt_ctl.end_key;
  screen(0x81, 1, 0, "printers");
  w->pmt_ctl.end_key = key;
  if (ps->device_name[0]) {
    if (const ptr_report_calls calls = ptr_report(); calls.set_pagesize) {
      ps->busy = 1;
      calls.set_pagesize(ps->page_lines, ps->page_columns);
      ps->busy = 0;
    }
  } else {
    ps->lines_per_inch = lines_per_inch;
    ps->pitch = pitch;
    ps->attributes = attributes;
  }
  ps->setup_loaded = 0;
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
