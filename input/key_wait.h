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

// Work-space bits the key wait sets or tests.
constexpr uint32_t kw1_stay = 0x20;               // pws_flags1: a hot-spot release was handled
constexpr uint32_t kw2_request_key = 0x800;       // pws_flags2: a request key was taken
constexpr uint32_t kw3_hold_clicks = 0x1000;      // pws_flags3: double clicks as clicks
constexpr uint32_t kw3_quit = 0x4000;             // pws_flags3: quit at once (shutdown mark)
constexpr uint32_t kw3_link_declined = 0x80000;   // pws_flags3: the link service declined
constexpr uint32_t kw3_wheel_list = 0x800000;     // pws_flags3: the wheel scrolls the list
constexpr uint32_t kw3_no_wait = 0x10004000;      // pws_flags3: wait_for_key does not wait
constexpr uint32_t kw4_no_wait = 0x40;            // pws_flags4: wait_for_key does not wait
constexpr uint32_t kw4_key_wait_seen = 0x40000;   // pws_flags4: cleared at each wait
constexpr uint32_t kw6_wheel = 0x2000000;         // pws_flags6: a wheel code was taken
constexpr uint32_t kw6_yes_no_release = 0x10000;  // pws_flags6: a double click as a release
constexpr uint32_t kw7_auto_post = 0x4;           // pws_flags7: Esc in automatic mode keeps key
constexpr uint32_t kw7_held_restart = 0x8;        // pws_flags7: a held button restarts the wait
constexpr uint32_t kw7_hook_pending = 0x400000;   // pws_flags7: a key hook asked for
constexpr uint32_t kw7_goto = 0x80000000;         // pws_flags7: an automatic go-to was taken
constexpr uint32_t kw9_host_sync = 0x80;          // pws_flags9: wait while the host syncs
constexpr uint32_t kw9_request_key = 0x10;        // pws_flags9: queue a request key
constexpr uint32_t kw9_no_quit = 0x20400000;      // pws_flags9: a quit mark does not apply
constexpr uint32_t kw10_inherit_idle = 0x4000;    // pws_flags10: children take the idle task
constexpr uint32_t kw11_key_taken = 0x4000;       // pws_flags11: a key (not 510) was taken
constexpr uint32_t kw12_self_queue = 0x8;         // pws_flags12: the consumer queues itself
constexpr uint32_t kw12_request_key = 0x20000;    // pws_flags12: the host asks for key 481
constexpr uint32_t kw12_waiting = 0x40000000;     // pws_flags12: the key wait is waiting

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
