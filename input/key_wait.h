// The key wait of a work space: getachar takes the next key from the automatic-keystroke queue
// or from the work space's key queue (filled by the host's window procedure), pumping the
// thread's messages, starting the idle task, carrying out the host's system requests, repeating
// a held mouse button, running the keypad calculator and turning mouse events into exit codes.
// Small exports around it look for keys without waiting, empty the queue and report modifiers.
#pragma once
#include <cstdint>

#include "common/input.h"

struct PWS;
struct input_control;

// Key codes the wait names (the rest are in platform/ui/keys.h).
constexpr uint16_t kw_key_f9 = 319;
constexpr uint16_t kw_key_request = 481;  // a request key of the host
constexpr uint16_t kw_mouse_idle = 510;   // re-evaluate the mouse position

// Size of the work space's key queue (key_queue, key_queue_mods).
constexpr int kw_queue_size = 24;

// System requests of the host (global_block::system_request).
constexpr uint16_t kw_req_printer_setup = 1;
constexpr uint16_t kw_req_fonts = 2;
constexpr uint16_t kw_req_home_now = 3;
constexpr uint16_t kw_req_defaults = 4;
constexpr uint16_t kw_req_preferences = 5;
constexpr uint16_t kw_req_colours = 6;

// The idle task of a work space (the deferred_fn slot): called without arguments.
typedef void (*kw_idle_fn)();

// Wheel movement in a list (differences of mouse_x) beyond which the scroll routine runs.
constexpr int kw_wheel_step = 20;

// The screen library's mouse handling as the key wait calls it (the screen library sits above
// this one, so a test or a host may stand in for it). A null entry is the screen library's own.
struct kw_mouse_services {
  uint16_t (*standard_mouse)(int16_t *prompt, int16_t *line);
  int32_t (*is_hot_spot)(int32_t *part);
};

extern "C" {

// Waiting for keys
//
// Thread routine of the idle task: runs pws's deferred_fn on a thread of its own.
uint32_t idle_task_thread(void *pws);

// The key producer
//
// Puts a key (or mouse code) with its modifier word into pws's key queue and signals the work
// space's event; Esc, F9, F2, F3 and F4 also set their interrupt marks. 0 when queued, -1 for
// no work space or a full queue (the key is dropped).
int32_t inp_queue_key(PWS *pws, uint16_t code, uint16_t mods);
// Keys waiting in pws's key queue.
int32_t inp_queue_count(PWS *pws);
// Key waits pws's screen has begun so far (each wait counts once, before it shows as waiting).
uint32_t inp_key_waits_begun(const PWS *pws);
// The code at the head of pws's key queue, 0 when it is empty.
uint16_t inp_queue_head(PWS *pws);
// Drops the head of pws's key queue (the rest moves up).
void inp_queue_drop_head(PWS *pws);

// Mouse results to exit codes
//
// The exit code a key or mouse result gives when the mouse handling returns it (0 = none).
uint16_t kw_exit_code_of(uint16_t result);

// The mouse handling the key wait and jiggle_mouse call (copied; null puts the screen
// library's own back).
void kw_set_mouse_services(const kw_mouse_services *services);

}  // extern "C"
