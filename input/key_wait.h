// The key wait of a work space: getachar takes the next key from the automatic-keystroke queue
// or from the work space's key queue (filled by the host's window procedure), pumping the
// thread's messages, starting the idle task, carrying out the host's system requests, repeating
// a held mouse button, running the keypad calculator and turning mouse events into exit codes.
// Small exports around it look for keys without waiting, empty the queue and report modifiers.
#pragma once
#include <cstdint>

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
// Waits for the next key or mouse code of the calling thread's work space and returns it (also
// in key_code). ic may be null (a cleared block is used). A work space that is shutting down
// gets 319 (F9) with modifier 0x20.
uint16_t getachar(input_control *ic);
// Outside a field: the next code that is not 510; 0 at once while automatic mode is on (but 4).
uint16_t wait_for_key();
// Without waiting: the next queued code, or 0 when none (or automatic mode is on).
uint16_t check_for_key();
// Empties the key queue.
void remove_keystrokes();
// Asks the screen's mouse handling to look at the mouse again; -> its result.
uint16_t jiggle_mouse();
// A pending plain character (32 to 127) taken as key_code, or 0.
uint16_t input_kbhit();
// Modifiers held with the last key: 1 Shift, 2 Ctrl, 4 Alt.
int32_t is_spec_key();
// Writes text at column x, row y in the two colours, fitted to width characters.
void outcolor(int32_t x, int32_t y, const char *text, uint32_t text_colour, uint32_t back_colour,
              int32_t width);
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
