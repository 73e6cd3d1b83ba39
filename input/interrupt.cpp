// Interrupt keys: reports and consumes the marks of Esc, F9, F2, F3 and F4 that the key
// producer sets in the input data block, for long-running work that polls for an interrupt.
#include "input/interrupt.h"

#include "global_block.h"
#include "input/key_wait.h"
#include "platform/ui/input.h"
#include "pws.h"
#include "record/index_search.h"
#include "record/lock.h"
#include "trace_frame.h"

namespace {

constexpr uint16_t key_esc = 27;
constexpr uint16_t key_f2 = 312;
constexpr uint16_t key_f9 = 319;
constexpr uint16_t vk_f9 = ui_vk_f1 + 8;
// Global word 2032 at this value: F9 does not interrupt.
constexpr uint16_t input_seen_f9_off = 2;

input_data *data_of(PWS *w) {
  return static_cast<input_data *>(w->lib_data[lib_slot::input]);
}

uint16_t queue_head(PWS *w) {
  return inp_queue_head(w);
}

// The hooks of lock waits and index scans: a thread without a work space is never interrupted,
// and asking must not make it one.
int lock_cancel_check() {
  return trace_current_pws() && ctrlc() != 0;
}
int32_t scan_pressed() {
  return trace_current_pws() && ctrlc() != 0;
}
void scan_reset() {
  if (trace_current_pws()) reset_ctrlc();
}

}  // namespace

extern "C" {

uint16_t ctrlc() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  if (w->auto_mode) {
    w->interrupt_code = 0;
    return 0;
  }
  input_data *d = data_of(w);
  if (d && d->mark_f9 && globals_block()->input_seen != input_seen_f9_off) {
    if (queue_head(w) == key_f9) inp_queue_drop_head(w);
    return key_f9;
  }
  if (d && d->mark_esc) {
    w->pmt_ctl.exit_code = 0;
    if (queue_head(w) == key_esc) inp_queue_drop_head(w);
    return key_esc;
  }
  return w->interrupt_code;
}

uint16_t F2F3F4() {
  PWS *w = pws_preamble();
  if (!w || w->auto_mode) return 0;
  input_data *d = data_of(w);
  if (!d) return 0;
  uint8_t *marks[3] = {&d->mark_f2, &d->mark_f3, &d->mark_f4};
  for (int i = 0; i < 3; ++i) {
    if (!*marks[i]) continue;
    *marks[i] = 0;
    if (queue_head(w) == key_f2 + i) inp_queue_drop_head(w);
    return static_cast<uint16_t>(key_f2 + i);
  }
  return 0;
}

void reset_ctrlc() {
  PWS *w = pws_preamble();
  if (!w) return;
  if (input_data *d = data_of(w))
    d->mark_f2 = d->mark_f3 = d->mark_f4 = d->mark_f9 = d->mark_esc = 0;
  w->interrupt_code = 0;
  while (inp_queue_count(w) > 0 && (queue_head(w) == key_esc || queue_head(w) == key_f9))
    inp_queue_drop_head(w);
  // Presses made meanwhile are forgotten too.
  ui_async_key_state(ui_vk_cancel);
  ui_async_key_state(ui_vk_escape);
  ui_async_key_state(vk_f9);
}

void inp_register_interrupt_hooks() {
  lock_set_cancel_check(lock_cancel_check);
  ix_set_interrupt_hooks(scan_pressed, scan_reset);
}

}  // extern "C"

// The hooks hold as soon as the library is loaded, before any screen starts.
__attribute__((constructor)) static void register_at_load() {
  inp_register_interrupt_hooks();
}
