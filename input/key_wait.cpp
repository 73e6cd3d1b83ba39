// The key wait of a work space (getachar) and the small exports around it: the key queue that
// the host fills, the automatic queue read before it, the idle task, the host's system requests,
// the held-button repeat, the keypad calculator and the mouse codes turned into exit codes.
#include "input/key_wait.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "common/pws_atomic.h"
#include "common/screen.h"
#include "draw/draw.h"
#include "global_block.h"
#include "input/auto_keys.h"
#include "input/entry.h"
#include "input/upper.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "trace_frame.h"

namespace {

std::mutex outside_lock;
inp_outside_entries outside{};

std::atomic<uint32_t> key_queue_lock{0};  // the host's thread and the consumer share the queue

// Key waits begun per work space: a screen seen waiting twice with the same count was in one
// wait all along, not in a second one begun between the two looks.
std::mutex waits_lock;
std::unordered_map<const PWS *, uint32_t> waits_begun;

void key_wait_begins(const PWS *w) {
  std::lock_guard<std::mutex> g(waits_lock);
  ++waits_begun[w];
}

// The mouse handling in use (null: the screen library's own).
std::atomic<uint16_t (*)(int16_t *, int16_t *)> mouse_fn{nullptr};
std::atomic<int32_t (*)(int32_t *)> hot_spot_fn{nullptr};

constexpr uint16_t trace_idle_task = 690;
constexpr uint16_t pmt_event_key_hook = 55;
constexpr uint16_t pmt_event_no_wait = 59;
constexpr uint16_t pmt_event_hot_release = 39;
constexpr uint16_t kw_mouse_hot_bitmap = 523;
constexpr uint16_t kw_mouse_wheel_list = 525;  // the wheel codes a list takes (and 526)
constexpr uint16_t kw_mouse_wheel_list2 = 526;
constexpr uint32_t repeat_ms = 20;       // a held button repeats at most this often
constexpr uint32_t idle_start_ms = 100;  // the wait pauses this long after starting the idle task

struct use_guard {
  PWS *w;
  explicit use_guard(PWS *p) : w(p) { pws_use(w, 1); }
  ~use_guard() { pws_use(w, -1); }
};

input_data *data_of(PWS *w) {
  return static_cast<input_data *>(w->lib_data[lib_slot::input]);
}

kw_idle_fn idle_of(PWS *w) {
  return reinterpret_cast<kw_idle_fn>(w->lib_data[lib_slot::deferred_fn]);
}

bool going_away(PWS *w) {
  return (w->pws_flags11 & pws11_destroying) ||
         globals_block()->run_state.load() == gb_shutting_down;
}

bool quit_marked(PWS *w) {
  return (w->pws_flags3 & pws3_quit_now) && !(w->pws_flags9 & pws9_no_quit);
}

// Modifier bits a code carries by its range.
uint16_t range_mods(uint16_t code) {
  if ((code >= 327 && code <= 342) || (code >= 439 && code <= 450)) return ui_mod_shift;
  if ((code >= 343 && code <= 358) || (code >= 451 && code <= 462)) return ui_mod_ctrl;
  if ((code >= 359 && code <= 374) || (code >= 463 && code <= 474)) return ui_mod_alt;
  return 0;
}

void set_held_bytes(PWS *w) {
  w->ctrl_held = (w->key_mods & ui_mod_ctrl) ? 1 : 0;
  w->shift_held = (w->key_mods & ui_mod_shift) ? 1 : 0;
  w->alt_held = (w->key_mods & ui_mod_alt) ? 1 : 0;
}

// The wait has a key to handle (key_waiting is read by other threads).
void not_waiting(PWS *w) {
  __atomic_store_n(&w->key_waiting, uint16_t{0}, __ATOMIC_SEQ_CST);
}

// Takes the head of the key queue (code and modifiers); false when it is empty.
bool pop_key(PWS *w, uint16_t *code, uint16_t *mods) {
  win_spin_lock(&key_queue_lock);
  bool got = w->key_count > 0;
  if (got) {
    *code = w->key_queue[0];
    *mods = w->key_queue_mods[0];
    int n = --w->key_count;
    memmove(w->key_queue, w->key_queue + 1, n * sizeof(uint16_t));
    memmove(w->key_queue_mods, w->key_queue_mods + 1, n * sizeof(uint16_t));
    w->key_queue[n] = w->key_queue_mods[n] = 0;
  }
  bool more = w->key_count > 0;
  win_spin_unlock(&key_queue_lock);
  if (more && w->screen_event) win_event_set(w->screen_event);
  return got;
}

uint16_t peek_head(PWS *w) {
  win_spin_lock(&key_queue_lock);
  uint16_t h = w->key_count > 0 ? w->key_queue[0] : 0;
  win_spin_unlock(&key_queue_lock);
  return h;
}

int queued(PWS *w) {
  win_spin_lock(&key_queue_lock);
  int n = w->key_count;
  win_spin_unlock(&key_queue_lock);
  return n;
}

bool other_owner(PWS *w) {
  uint32_t me = win_thread_id();
  return (w->kbd_owner && w->kbd_owner != me) || (w->kbd_owner2 && w->kbd_owner2 != me);
}

// Starts the idle task on a thread of its own; one runs at a time in the process.
void start_idle(PWS *w) {
  global_block *gb = globals_block();
  if (!idle_of(w) || w->auto_mode) return;
  uint32_t was = gb->host_flags.fetch_or(gb_host_idle_task);
  if (was & gb_host_idle_task) return;
  // The task holds a use of the work space until it ends (taken here so it cannot go first).
  pws_use(w, 1);
  win_thread *t = win_thread_start(idle_task_thread, w, 0);
  if (!t) {
    pws_use(w, -1);
    gb->host_flags.fetch_and(~gb_host_idle_task);
    return;
  }
  win_thread_close(t);
  win_sleep(idle_start_ms);
}

// Carries out a system request the host left; true when it gives key 304 at once.
bool run_system_request(PWS *w) {
  global_block *gb = globals_block();
  uint16_t r = gb->system_request;
  if (!r) return false;
  if (r == kw_req_home_now) {
    gb->system_request = kw_req_defaults;
    return true;
  }
  gb->system_request = 0;
  // The set-up screens change the whole system: only a user with the right opens them.
  if (r >= kw_req_fonts && r <= kw_req_colours && !inp_screen().task_setup_allowed(r)) r = 0;
  switch (r) {
    case kw_req_printer_setup:
      if (const auto setup = inp_outside_now().ptr_setup) setup();
      break;
    case kw_req_fonts:
      inp_screen().screen(1, 0, 0, "fonts");
      break;
    case kw_req_defaults:
      inp_screen().screen(1, 0, 0, "DEFAULTS");
      break;
    case kw_req_preferences:
      inp_screen().screen(1, 0, 0, "PREFERENCES");
      break;
    case kw_req_colours:
      inp_screen().screen(1, 0, 0, "COLORS");
      break;
    default:
      break;
  }
  pws_flag_set(w->pws_flags12, pws12_waiting);
  return false;
}

// The decimals a field implies.
int implied_decimals(const input_control *ic) {
  static const uint32_t bits[] = {inp_opt_decimals1, inp_opt_decimals2, inp_opt_decimals3,
                                  inp_opt_decimals4, inp_opt_decimals5};
  if (!(ic->options & inp_opt_implied_decimals)) return 0;
  for (int i = 4; i >= 0; --i)
    if (ic->options & bits[i]) return i + 1;
  return (ic->options2 & inp_opt2_decimals6) ? 6 : 0;
}

// Fields that hold numbers (or dates): only these take the calculator, so that Ctrl with Enter
// or minus never turns a text into a number.
bool is_number_field(const input_control *ic) {
  if (ic->options & (inp_opt_implied_decimals | inp_opt_date)) return true;
  if (ic->layout && ic->layout[0] == '>') return true;
  if (ic->allowed && ic->allowed[0]) {
    for (const char *p = ic->allowed; *p; ++p)
      if (!strchr("0123456789.-+ ", *p)) return false;
    return true;
  }
  if (ic->attributes)
    for (int i = 0; i < inp_attr_bytes && ic->attributes[i]; ++i)
      if (ic->attributes[i] & inp_attr_input) return (ic->attributes[i] & inp_attr_class) == 1;
  return false;
}

char *field_text(PWS *w, input_control *ic) {
  return ic->value ? ic->value : w->input_buf;
}

void store_field(PWS *w, const char *text, uint32_t repaint) {
  fld_put(nullptr, static_cast<int16_t>(w->cur_prompt), static_cast<int16_t>(w->cur_line), text);
  if (w->cur_prompt) inp_screen().prompt(repaint, w->cur_prompt);
}

void put_field(PWS *w, input_control *ic, const char *text) {
  char *v = field_text(w, ic);
  int32_t room = ic->value ? (ic->maximum ? ic->maximum : inp_work_text - 1)
                           : static_cast<int32_t>(sizeof w->input_buf) - 1;
  str_copy(text, v, room);
}

void calc_end(PWS *w, input_data *d) {
  d->calc_on = d->calc_result = 0;
  d->calc_operator = 0;
  if (w->calc_saved) sb_free_module(w->calc_saved);
  w->calc_saved = nullptr;
}

// The calculator's view of a key held with Ctrl: its character, or 0 when it is no key of it.
uint16_t calc_char(uint16_t key, bool shift) {
  if (key >= ui_vk_numpad0 && key <= ui_vk_numpad0 + 9) return '0' + (key - ui_vk_numpad0);
  if (key == ui_vk_add || (key == ui_vk_oem_plus && shift)) return '+';
  if (key == ui_vk_subtract || key == ui_vk_oem_minus) return '-';
  if (key == ui_vk_multiply || (key == '8' && shift)) return '*';
  if (key == ui_vk_divide || key == ui_vk_oem_2) return '/';
  if (key == ui_key_enter || key == ui_vk_oem_plus) return '=';
  if (key == ui_vk_decimal || key == ui_vk_oem_period) return '.';
  return 0;
}

// Writes the accumulator back into the field in the field's own form.
void calc_show(PWS *w, input_control *ic, input_data *d) {
  char text[64];
  double acc = w->calc_acc;
  int dec = implied_decimals(ic);
  if (dec) {
    double scaled = std::llround(acc * std::pow(10.0, dec));
    snprintf(text, sizeof text, "%lld", static_cast<long long>(scaled));
  } else if (ic->options & inp_opt_date) {
    uint16_t day = acc <= 0 ? 0 : acc > 65535 ? 65535 : static_cast<uint16_t>(acc);
    if (d->calc_operand_len == 8)
      str_from_date8(day, w->last_date, sizeof w->last_date - 1);
    else
      str_from_date6(day, w->last_date, sizeof w->last_date - 1);
    str_copy(w->last_date, text, sizeof text - 1);
  } else {
    str_from_double_dec(acc, text, sizeof text - 1);
    if (strchr(text, '.')) {
      size_t n = strlen(text);
      while (n && text[n - 1] == '0') text[--n] = 0;
      if (n && text[n - 1] == '.') text[--n] = 0;
    }
  }
  put_field(w, ic, text);
  store_field(w, field_text(w, ic), 0x2004);
  ic->edit_state &= ~inp_es_entered;
}

// The keypad calculator: Ctrl with the keypad digits and operators works on the field's value.
// Returns the key to go on with (a digit as its character), 0 when the key was an operator, or
// -1 when the wait goes on for the next key.
int32_t calculator(PWS *w, input_control *ic, input_data *d, uint16_t key) {
  if (key == ui_vk_shift || key == ui_vk_control) return key;
  if (key == 3) {
    if (!d->calc_on) return key;
    w->calc_acc = 0;
    if (w->calc_saved) {
      const char *was = reinterpret_cast<const char *>(w->calc_saved->data);
      put_field(w, ic, was);
      store_field(w, was, 4);
    }
    calc_end(w, d);
    return 0;
  }
  uint16_t ch = calc_char(key, w->shift_held != 0);
  if (!ch || !is_number_field(ic)) return key;
  if (!d->calc_on) {
    d->calc_on = 1;
    d->calc_operator = 0;
    w->calc_acc = 0;
    if (!w->calc_saved) w->calc_saved = sb_alloc_module(1004);
    if (w->calc_saved)
      str_copy(field_text(w, ic), reinterpret_cast<char *>(w->calc_saved->data), 1003);
  }
  if ((ch >= '0' && ch <= '9') || ch == '.') return ch;
  const char *text = field_text(w, ic);
  double v;
  if ((ic->options & inp_opt_date) && d->calc_operator == 0) {
    v = str_to_date(text);
    d->calc_operand_len = static_cast<uint16_t>(str_length(text));
  } else {
    v = str_to_double(text) / std::pow(10.0, implied_decimals(ic));
    // A number typed with its point is no scaled value.
    if (strchr(text, '.')) v = str_to_double(text);
  }
  switch (d->calc_operator) {
    case '+':
      w->calc_acc += v;
      break;
    case '-':
      w->calc_acc -= v;
      break;
    case '*':
      w->calc_acc *= v;
      break;
    case '/':
      // Dividing by nothing leaves the total as it was.
      if (v != 0)
        w->calc_acc /= v;
      else
        sb_beep(1);
      break;
    default:
      w->calc_acc = v;
      break;
  }
  d->calc_operator = ch;
  calc_show(w, ic, d);
  if (d->calc_result) {
    calc_end(w, d);
    return -1;
  }
  return 0;
}

bool in_list(uint16_t key, std::initializer_list<uint16_t> keys) {
  for (uint16_t k : keys)
    if (k == key) return true;
  return false;
}

// Shift with a move extends the selection; other moves end it.
uint16_t extend_selection(PWS *w, input_control *ic, uint16_t key) {
  if (w->sel_start_col) {
    if (in_list(key, {25, 2, 6, 7, 15, 17, 18}) || (key >= 300 && key <= 303) ||
        (key >= 451 && key <= 454) || (key >= 463 && key <= 466)) {
      w->sel_extend = 0;
      w->sel_start_col = 0;
    } else if (key == 13 || key == 27 || (key >= 312 && key <= 320) ||
               ((key == 9 || key == 443) && !(ic->options & inp_opt_tab_types)) ||
               (key == ui_mouse_left_down && !w->shift_held)) {
      w->sel_start_col = 0;
    }
  }
  if (!w->shift_held) return key;
  uint16_t to = 0;
  switch (key) {
    case 439:
      to = w->ctrl_held ? 451 : 300;
      break;
    case 440:
      to = w->ctrl_held ? 452 : 301;
      break;
    case 441:
    case 442:
      to = key;
      break;
    case 444:
      to = 304;
      break;
    case 445:
      to = 305;
      break;
    default:
      return key;
  }
  w->sel_extend = 1;
  w->drag_prompt = w->cur_prompt;
  if (!w->sel_start_col) {
    uint16_t col = static_cast<uint16_t>(ic->caret + ic->fixed_before);
    w->sel_start_col = w->sel_end_col = col ? col : 1;
    w->sel_start_line = w->sel_end_line = w->cur_line;
  }
  return to;
}

uint16_t translate(PWS *w, input_data *d, uint16_t key) {
  if (key == 0 && !(d && d->calc_on)) return w->shift_held ? 475 : w->ctrl_held ? 476 : 477;
  if (key == ui_key_backspace) {
    if (w->shift_held) return 450;
    if (w->ctrl_held) return 462;
    if (w->alt_held) return 474;
  }
  if (key == ui_key_tab) {
    if (w->shift_held) return 443;
    if (w->ctrl_held) return 455;
    if (w->alt_held) return 467;
  }
  return key;
}

// The code of a button the mouse answered (is_hot_spot gives a button's code as its line, a
// list button its row negated) taken as the key it stands for. Keys end the input with their
// exit code; a character becomes the field's whole value and is accepted as Enter would, or as
// its exit key when the field lists it. *key becomes that key so that the editor keeps the exit
// code and the edit loop ends as after a key. False for a code that stands for no key: the
// release is then taken as such.
bool take_button_code(PWS *w, input_control *ic, int16_t code, uint16_t *key) {
  char ch = 0;
  if (code < 0) {
    // A list button's row: "0" to "9", then "A" onward.
    const int n = -code;
    const int c = n < 10 ? '0' + n : 'A' + n - 10;
    if (c > 255) return false;
    ch = static_cast<char>(c);
  } else if (const uint16_t exit = kw_exit_code_of(static_cast<uint16_t>(code))) {
    ic->exit_code = exit;
    if (code >= 312 && code <= 374) ic->end_key = static_cast<uint16_t>(code & 0xFF);
    *key = static_cast<uint16_t>(code);
    return true;
  } else if (code >= 1 && code <= 255) {
    ch = static_cast<char>(code);
    // A yes/no field that holds an answer takes the question's own: "Y" when its default is yes.
    if ((ic->options & inp_opt_yes_no) && ic->value && ic->value[0])
      ch = w->default_answer ? 'Y' : 'N';
  } else {
    return false;
  }
  const unsigned char u = static_cast<unsigned char>(ch);
  *key = u;
  // Without a field (a wait outside one) the answer is the key alone.
  if (!ic->value) return true;
  const char text[2] = {ch, 0};
  if (strcmp(ic->value, text) != 0) w->pws_flags1 |= pws1_value_changed;
  put_field(w, ic, text);
  ic->caret = static_cast<uint16_t>(str_length(ic->value) + 1);
  bool exit_key = false;
  // The exit-key list ends at a byte 0 or one of 128 or more.
  for (const char *k = ic->exit_keys; k && *k && static_cast<unsigned char>(*k) < 128; ++k)
    if (*k == ch) exit_key = true;
  if (exit_key) {
    ic->exit_code = 13;
    ic->end_key = u;
  } else {
    ic->exit_code = 1;
  }
  return true;
}

uint16_t call_standard_mouse(int16_t *p, int16_t *l) {
  const auto fn = mouse_fn.load();
  return fn ? fn(p, l) : inp_screen().standard_mouse(p, l);
}

int32_t call_is_hot_spot(int32_t *part) {
  const auto fn = hot_spot_fn.load();
  return fn ? fn(part) : inp_screen().is_hot_spot(part);
}

// What hot-spot mode (mouse_mode 2) makes of a mouse code before the mouse handling sees it.
enum class gate {
  pass,     // over a button: the mouse handling takes the code as in mode 0
  handled,  // the idle re-check went through the mouse handling already (*r, *p, *l)
  back,     // the idle re-check over the help window: getachar returns it at once
  outside,  // not the mouse handling's: *p and *l tell the hot spot under the mouse
};

// The idle re-check keeps the looks under the mouse current, so it goes through the mouse
// handling itself; any other code is the mouse handling's only over a button (ids 1000 to 9999).
gate hot_spot_gate(uint16_t code, uint16_t *r, int16_t *p, int16_t *l) {
  if (code == kw_mouse_idle) {
    *r = call_standard_mouse(p, l);
    return static_cast<uint16_t>(*p) >= mouse_help_base ? gate::back : gate::handled;
  }
  int32_t part = 0;
  const uint32_t hit = static_cast<uint32_t>(call_is_hot_spot(&part));
  const uint16_t id = static_cast<uint16_t>(hit & 0xFFFF);
  *p = static_cast<int16_t>(id);
  *l = static_cast<int16_t>(hit >> 16);
  return id >= mouse_button_base && id < mouse_help_base ? gate::pass : gate::outside;
}

// A list that can be scrolled: the block's rows, or the current prompt's lines without a field.
bool is_list(PWS *w, const input_control *ic) {
  if (ic->rows_shown) return ic->rows_shown > 1;
  const prompt_rec *p = pws_prompt_of(w, w->cur_prompt);
  return p && p->page_lines > 1;
}

// The wheel over a list while only buttons answer the mouse (pws3_button_only): its movement,
// the differences of mouse_x from one wheel code to the next, is gathered (the first code only
// takes the base). Beyond kw_wheel_step either way the default answer flips and the work
// space's scroll routine runs; whatever the routine does with the value text, the field keeps
// its own.
void wheel_step(PWS *w, input_control *ic, uint16_t code) {
  if (code != kw_mouse_wheel_list && code != kw_mouse_wheel_list2) return;
  if (!(w->pws_flags3 & pws3_button_only) || !is_list(w, ic)) {
    w->wheel_armed = 0;
    return;
  }
  if (!w->wheel_armed) {
    w->wheel_armed = 1;
    w->wheel_x = w->mouse_x;
    w->wheel_total = 0;
    return;
  }
  const int total = w->wheel_total + (w->mouse_x - w->wheel_x);
  w->wheel_x = w->mouse_x;
  if (total >= -kw_wheel_step && total <= kw_wheel_step) {
    w->wheel_total = static_cast<int16_t>(total);
    return;
  }
  w->wheel_total = 0;
  w->default_answer = w->default_answer ? 0 : 1;
  void (*scroll)() = w->msg_callback;
  if (!scroll) return;
  char *const value = ic->value;
  char *text = field_text(w, ic);
  const std::string kept(text);
  scroll();
  ic->value = value;
  text = field_text(w, ic);
  std::memcpy(text, kept.c_str(), kept.size() + 1);
}

// Mouse codes through the screen's mouse handling; true when getachar returns at once.
bool handle_mouse(PWS *w, input_control *ic, input_data *d, uint16_t *key) {
  uint16_t code = *key;
  if (code == ui_mouse_left_up) {
    w->button_held = 0;
    w->scroll_repeat = 0;
    if (w->thumb_prompt) {
      inp_screen().set_thumb_position(w->thumb_prompt, -1, -1);
      w->thumb_prompt = 0;
    }
  }
  if (code == ui_mouse_left_double &&
      ((ic->options & inp_opt_yes_no) || (w->pws_flags3 & pws3_hold_clicks))) {
    if (ic->options & inp_opt_yes_no) {
      code = ui_mouse_left_up;
      w->pws_flags6 |= pws6_yes_no_release;
    } else {
      code = ui_mouse_left_down;
    }
  }
  if ((code == ui_mouse_middle_double || code == ui_mouse_right_double) &&
      (w->pws_flags3 & pws3_hold_clicks))
    code = code == ui_mouse_middle_double ? ui_mouse_middle_down : ui_mouse_right_down;
  if (code == ui_mouse_wheel_up || code == ui_mouse_wheel_down) w->pws_flags6 |= pws6_pressed;
  if (code == ui_mouse_middle_down || code == ui_mouse_middle_up || code == ui_mouse_right_up ||
      code == ui_mouse_right_down) {
    w->click_prompt = w->hot_id;
    w->last_hot_id = 0;
    if (code != ui_mouse_right_down) sb_beep(1);
  }
  if (code == ui_mouse_left_down) {
    if (w->sel_start_col) {
      if (w->drag_prompt) inp_screen().prompt(0x2004, w->drag_prompt);
      w->sel_start_col = 0;
    }
    // A press on a hot bitmap ends it; a bitmap that is not shown-only gives its own code.
    if (w->hot_bitmap_prompt && inp_screen().unhot_bitmap()) code = kw_mouse_hot_bitmap;
  }
  *key = code;
  if (w->mouse_mode == 1 || (d && d->key_check)) return false;
  // A press the key wait's own mouse handling takes holds the button until its release
  // (above): a scroll bar's thumb and arrows follow it meanwhile.
  if (code == ui_mouse_left_down) w->button_held = 1;
  w->mouse_code = code;
  int16_t p = 0, l = 0;
  uint16_t r = mouse_none;
  bool handled = true;
  if (w->mouse_mode == 2) {
    const gate g = hot_spot_gate(code, &r, &p, &l);
    if (g == gate::back) return true;
    if (g == gate::pass) r = call_standard_mouse(&p, &l);
    handled = g != gate::outside;
  } else {
    r = call_standard_mouse(&p, &l);
  }
  if (handled) {
    if (d) d->wait_word = 1;
    wheel_step(w, ic, code);
  }
  // A release over a prompt that is a hot spot runs that prompt's functions there.
  if (code == ui_mouse_left_up && w->mouse_mode == 2 && p >= 1 && p <= 999) {
    if (inp_screen().pmt_exec(static_cast<uint16_t>(p), static_cast<uint16_t>(l > 0 ? l : 1),
                              0x4000))
      *key = 0;
    if (w->pmt_ctl.exit_code != pmt_event_hot_release) {
      if (d) d->wait_word = 1;
      w->pws_flags1 |= pws1_stay;
      return true;
    }
  }
  if (!handled) return false;
  const uint16_t answered = static_cast<uint16_t>(p);
  if ((r == mouse_goto || r == mouse_repaint) && answered >= mouse_button_base &&
      answered < mouse_help_base && take_button_code(w, ic, l, key))
    return false;
  if (r == mouse_goto || r == mouse_repaint) {
    uint16_t exit = kw_exit_code_of(w->mouse_code);
    if (exit) {
      ic->exit_code = exit;
      if (w->mouse_code >= 312 && w->mouse_code <= 374) ic->end_key = w->mouse_code & 0xFF;
    }
  }
  return false;
}

// What happens to a key once taken: false when the wait goes on for the next key.
bool post_process(PWS *w, input_control *ic, input_data *d, uint16_t *key) {
  if (*key != kw_mouse_idle) w->pws_flags11 |= pws11_key_taken;
  if (d && d->event_request) {
    uint16_t saved = w->pmt_ctl.exit_code;
    w->pmt_ctl.exit_code = pmt_event_key_hook;
    w->func_num[2] = static_cast<int16_t>(*key & 0xFF);
    inp_screen().scr_exec(pmt_event_key_hook);
    d->event_request = 0;
    w->pws_flags7 &= ~pws7_hook_pending;
    w->pmt_ctl.exit_code = saved;
    return false;
  }
  if (d && (w->ctrl_held || d->calc_result)) {
    int32_t r = calculator(w, ic, d, *key);
    if (r < 0) return false;
    *key = static_cast<uint16_t>(r);
    w->key_code = *key;
    if (r == 0) return true;
  }
  // An Alt letter the screen takes goes to its Alt-letter entry, not into the field.
  if (w->alt_held && !w->ctrl_held && *key < 0x80 && w->alt_keys[0] &&
      inp_screen().scr_alt_key(*key))
    return false;
  w->pws_flags3 &= ~pws3_link_declined;
  if (*key == kw_key_f9) sb_beep(1);
  *key = extend_selection(w, ic, *key);
  *key = translate(w, d, *key);
  if (d) {
    d->status_pair1 = inp_status_pair_upper;
    d->status_pair2 = inp_status_pair_lower;
  }
  if (*key >= ui_mouse_first && *key < ui_key_goto_prompt && handle_mouse(w, ic, d, key)) {
    w->key_code = *key;
    return true;
  }
  if (w->field_clip_word && (w->pws_flags3 & pws3_help_shown)) w->field_clip_word = 0;
  w->key_code = *key;
  return true;
}

// An automatic key as the key wait takes it; false when it gives no key.
bool take_auto(PWS *w, input_control *ic, input_data *d, uint16_t *key) {
  // As for the key queue: not waiting before the key leaves the automatic queue.
  if (auto_queue_count(w) > 0 && strcmp(w->screen_name, "LOGIN") != 0) not_waiting(w);
  uint16_t code = next_auto_key(w);
  if (!code) return false;
  // Down before the cursor moves: a producer that sees a go-to arrive must not take the
  // waiting mark of the wait that took it for the next one.
  pws_flag_clear(w->pws_flags12, pws12_waiting);
  if (ic->display_caret < 1) ic->display_caret = 1;
  w->key_mods &= ~ui_mod_function;
  if (code >= ui_key_f1 && code <= ui_key_last_function) {
    if (d) d->auto_special = 1;
    w->key_mods |= ui_mod_function;
  } else if (code == ui_mouse_left_down) {
    if (d) d->auto_special = 0;
    w->button_held = 1;
  } else if (code >= ui_key_goto_line) {
    // The producer of a go-to polls the cursor from its own thread until it arrives.
    w->cur_line = static_cast<uint16_t>(code - ui_key_goto_line);
    w->pws_flags7 |= pws7_stay_request;
    code = ui_key_enter;
  } else if (code >= ui_key_goto_prompt) {
    w->cur_prompt = static_cast<uint16_t>(code - ui_key_goto_prompt);
    w->pws_flags7 |= pws7_stay_request;
    code = ui_key_enter;
  }
  w->key_mods = static_cast<uint16_t>((w->key_mods & ui_mod_function) | range_mods(code));
  set_held_bytes(w);
  w->ctrl_held = 0;
  while ((w->pws_flags9 & pws9_host_sync) && !going_away(w)) win_sleep(1);
  w->auto_key_time = static_cast<uint32_t>(win_unix_seconds() * 1000 + 250 + win_time_ms() % 1000);
  w->key_code = code;
  *key = code;
  return true;
}

enum class step { again, key, none };

// The automatic path: keys come from the queue only.
step auto_path(PWS *w, input_control *ic, input_data *d, uint16_t *key) {
  if (ui_async_key_state(ui_vk_escape)) {
    // Esc stops the playing keys: the rest of them and the idle task go.
    auto_queue_clear(w);
    w->lib_data[lib_slot::deferred_fn] = nullptr;
    if (w->pws_flags7 & pws7_enter_again) {
      *key = w->key_code;
      return step::key;
    }
    return step::again;
  }
  if (auto_queue_count(w) == 0) {
    if (idle_of(w) && !(globals_block()->host_flags.load() & gb_host_idle_task)) {
      uint8_t mode = w->auto_mode;
      w->auto_mode = 0;
      start_idle(w);
      w->auto_mode = mode;
      return step::again;
    }
    if (w->auto_mode == ak_mode_default && !idle_of(w)) {
      w->auto_mode = 0;
      return step::again;
    }
    // Waiting for the producers: they queue while this bit is up.
    pws_flag_set(w->pws_flags12, pws12_waiting);
    ui_pump(0);
    win_sleep(1);
    return step::again;
  }
  return take_auto(w, ic, d, key) ? step::key : step::again;
}

// The keyboard path: waits for the key queue, pumping messages; the automatic queue, a quit
// mark and the host's requests end the wait too. *from_queue tells whether the key is the
// queue's head.
// The paint-lock levels this thread let go of for the key wait now running (taken back before
// the key is returned; a nested key wait keeps its own count).
thread_local uint32_t wait_let_go = 0;

step keyboard_path(PWS *w, input_control *ic, input_data *d, uint16_t *key, bool *from_queue) {
  global_block *gb = globals_block();
  *from_queue = false;
  w->pws_flags4 &= ~pws4_key_wait_seen;
  if (d) {
    if (d->next_prompt) w->cur_prompt = d->next_prompt;
    d->current = ic;
  }
  if (w->scroll_repeat && w->button_held) {
    if (ui_async_key_state(ui_vk_lbutton) & 0x8000) {
      static thread_local uint32_t last_repeat = 0;
      uint32_t now = win_time_ms();
      if (now - last_repeat < repeat_ms) win_sleep(repeat_ms - (now - last_repeat));
      last_repeat = win_time_ms();
      *key = w->scroll_repeat;
    } else {
      w->button_held = 0;
      w->scroll_repeat = 0;
      *key = ui_mouse_left_up;
    }
    return step::key;
  }
  if (w->scroll_repeat) w->scroll_repeat = 0;
  for (;;) {
    while (queued(w) > 0 && peek_head(w) == 0) {
      uint16_t c, m;
      pop_key(w, &c, &m);
    }
    if (queued(w) > 0) {
      *key = peek_head(w);
      *from_queue = true;
      return step::key;
    }
    if (w->pmt_ctl.exit_code == pmt_event_no_wait) {
      *key = 0;
      return step::none;
    }
    // Only a 1 is cleared: another value (F9 marks switched off) stays as it is.
    uint16_t seen = 1;
    gb->input_seen.compare_exchange_strong(seen, 0);
    if (gb->system_request == kw_req_defaults) {
      gb->system_request = 0;
      *key = ui_key_home;
      return step::key;
    }
    // The window's painting may go on while this waits: the whole hold is let go (every
    // level, the callers' too) and taken back before the key goes out.
    wait_let_go += dc_lock_let_go(w);
    // Counted before the wait shows, so that one who reads the count after seeing the wait
    // sees this wait's count.
    if (__atomic_load_n(&w->key_waiting, __ATOMIC_SEQ_CST) != 1) key_wait_begins(w);
    __atomic_store_n(&w->key_waiting, uint16_t{1}, __ATOMIC_SEQ_CST);
    // One slice of the wait.
    do {
      int r = w->screen_event ? win_event_wait(w->screen_event, 1) : win_wait_timeout;
      if (!w->screen_event) win_sleep(1);
      if (r != win_wait_signalled) pws_flag_set(w->pws_flags12, pws12_waiting);
      ui_pump(0);
      if (queued(w) > 0) break;
      if (w->pws_flags12 & pws12_reentry_key) {
        w->pws_flags12 &= ~pws12_reentry_key;
        w->pws_flags2 |= pws2_reentry_run;
        *key = kw_key_request;
        return step::key;
      }
      if (run_system_request(w)) {
        *key = ui_key_home;
        return step::key;
      }
    } while (w->kbd_owner && w->kbd_owner != win_thread_id() && !going_away(w));
    if (queued(w) > 0) continue;
    if (auto_queue_count(w) > 0 && take_auto(w, ic, d, key)) return step::none;
    if ((gb->run_state.load() == gb_shutting_down || (w->pws_flags3 & pws3_quit_now)) &&
        !(w->pws_flags9 & pws9_no_quit)) {
      w->pws_flags3 |= pws3_quit_now;
      *key = 0;
      return step::key;
    }
    if (idle_of(w) && !(gb->host_flags.load() & gb_host_idle_task)) return step::again;
  }
}

}  // namespace

extern "C" {

uint16_t getachar(input_control *ic) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  use_guard use(w);
  input_control blank{};
  input_data *d = data_of(w);
  input_control *was_current = d ? d->current : nullptr;
  bool own_block = ic == nullptr;
  if (own_block) ic = &blank;
  global_block *gb = globals_block();
  if (d) d->wait_word = 0;
  uint32_t me = win_thread_id();
  const uint32_t outer_let_go = wait_let_go;
  wait_let_go = 0;
  // A driver may call the work space's handlers while it waits: the handler lock is let go
  // (every level) and taken back before the key goes out, ahead of the paint lock.
  const uint32_t handler_levels = inp_screen().scr_handler_let_go(w);
  while (w->dc_lock.load() && w->dc_owner.load() != me && !going_away(w)) win_sleep(1);
  if (!idle_of(w) && w->parent_pws && (w->parent_pws->pws_flags10 & pws10_inherit_idle))
    w->lib_data[lib_slot::deferred_fn] = w->parent_pws->lib_data[lib_slot::deferred_fn];
  uint16_t key = 0;
  for (;;) {
    start_idle(w);
    step s;
    bool from_queue = false;
    bool automatic = w->auto_mode >= ak_mode_default && w->auto_mode != ak_mode_busy;
    if (automatic) {
      s = auto_path(w, ic, d, &key);
      if (s == step::again) continue;
    } else {
      s = keyboard_path(w, ic, d, &key, &from_queue);
      if (s == step::again) continue;
      if (s == step::key) {
        if (other_owner(w)) {
          win_sleep(1);
          continue;
        }
        pws_flag_clear(w->pws_flags12, pws12_waiting);
        uint16_t mods = 0;
        // No longer waiting before the key leaves the queue: whoever watches for idle (the
        // queue empty and the wait waiting) must never see both while this key is handled.
        if (strcmp(w->screen_name, "LOGIN") != 0) not_waiting(w);
        if (from_queue) pop_key(w, &key, &mods);
        w->key_code = key;
        w->key_mods = mods;
        if (quit_marked(w)) {
          key = kw_key_f9;
          w->key_mods = ui_mod_function;
          w->key_code = key;
        }
        set_held_bytes(w);
        if (w->pws_flags9 & pws9_request_key) {
          w->pws_flags9 &= ~pws9_request_key;
          w->pws_flags12 |= pws12_self_queue;
          put_auto_spec_key(w, kw_key_request);
          w->pws_flags12 &= ~pws12_self_queue;
        }
        if (!w->first_key_seen) w->first_key_seen = 1;
        uint16_t unseen = 0;
        gb->input_seen.compare_exchange_strong(unseen, 1);
        if (w->button_held && (w->pws_flags7 & pws7_held_restart)) continue;
      } else if (w->pmt_ctl.exit_code == pmt_event_no_wait && key == 0) {
        w->key_code = 0;
        break;
      }
    }
    w->key_code = key;
    if (post_process(w, ic, d, &key)) break;
  }
  inp_screen().scr_handler_take_back(w, handler_levels);
  while (w->dc_lock.load() && w->dc_owner.load() != me && !going_away(w)) {
    w->pws_flags13 |= pws13_dc_wait;
    win_sleep(1);
  }
  w->pws_flags13 &= ~pws13_dc_wait;
  if (wait_let_go) dc_lock_take_back(w, wait_let_go);
  wait_let_go = outer_let_go;
  pws_flag_clear(w->pws_flags12, pws12_waiting);
  if (own_block && d) d->current = was_current;
  return w->key_code;
}

uint16_t wait_for_key() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  if (w->auto_mode && w->auto_mode != 4) return 0;
  for (;;) {
    uint16_t code = getachar(nullptr);
    if (code != kw_mouse_idle || w->button_held || (w->pws_flags4 & pws4_no_wait) ||
        (w->pws_flags3 & pws3_no_wait))
      return code;
    win_sleep(1);
  }
}

uint16_t check_for_key() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  input_data *d = data_of(w);
  if (!d || w->auto_mode) return 0;
  if (d->next_prompt) return w->key_code;
  if (!peek_head(w)) return 0;
  uint16_t prompt_was = w->cur_prompt, line_was = w->cur_line;
  d->key_check = 1;
  d->next_prompt = w->cur_prompt;
  uint16_t code = getachar(nullptr);
  d->key_check = 0;
  d->next_prompt = 0;
  if (code == kw_mouse_idle && !w->button_held) code = 0;
  w->cur_prompt = prompt_was;
  w->cur_line = line_was;
  return code;
}

void remove_keystrokes() {
  PWS *w = pws_preamble();
  if (!w) return;
  win_spin_lock(&key_queue_lock);
  w->key_count = 0;
  w->key_queue[0] = 0;
  win_spin_unlock(&key_queue_lock);
}

uint16_t jiggle_mouse() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  w->mouse_code = kw_mouse_idle;
  int16_t p = -1, l = 0;
  return call_standard_mouse(&p, &l);
}

uint16_t input_kbhit() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  uint16_t c = w->pending_char;
  if (c < 32 || c > 127) return 0;
  w->pending_char = 0;
  w->key_code = c;
  return c;
}

int32_t is_spec_key() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  return (w->shift_held ? 1 : 0) | (w->ctrl_held ? 2 : 0) | (w->alt_held ? 4 : 0);
}

void outcolor(int32_t x, int32_t y, const char *text, uint32_t text_colour, uint32_t back_colour,
              int32_t width) {
  // The character-cell output of the host: the text fitted to width columns in the two colours.
  global_block *gb = globals_block();
  char fitted[200];
  int32_t n = width < 0 ? 0 : width > 199 ? 199 : width;
  int32_t len = text ? str_length(text) : 0;
  for (int32_t i = 0; i < n; ++i) fitted[i] = i < len ? text[i] : ' ';
  fitted[n] = 0;
  uint32_t fg = gb->out_text_colour, bg = gb->out_back_colour;
  gb->out_text_colour = text_colour;
  gb->out_back_colour = back_colour;
  const inp_outside_entries out = inp_outside_now();
  if (out.gotoxy) out.gotoxy(x, y);
  if (out.puts) out.puts(fitted);
  gb->out_text_colour = fg;
  gb->out_back_colour = bg;
}

uint32_t idle_task_thread(void *arg) {
  PWS *w = static_cast<PWS *>(arg);
  trace_frame *f = trace_thread_begin(trace_idle_task);
  PutPWS(w);
  if (kw_idle_fn fn = idle_of(w)) {
    // Never beside one of the work space's handlers (its screen's or a driver's).
    inp_screen().scr_handler_lock(w, pws_wait_forever);
    // A fault in the task ends only this thread, reported like any thread's exception.
    try {
      fn();
    } catch (...) {
      msg_exception(0xE06D7363, nullptr);
    }
    inp_screen().scr_handler_unlock(w);
  }
  globals_block()->host_flags.fetch_and(~gb_host_idle_task);
  PutPWS(nullptr);
  pws_use(w, -1);
  if (f) trace_thread_end(f);
  return 0;
}

int32_t inp_queue_key(PWS *w, uint16_t code, uint16_t mods) {
  if (!w) return -1;
  win_spin_lock(&key_queue_lock);
  bool room = w->key_count >= 0 && w->key_count < kw_queue_size;
  if (room) {
    w->key_queue[w->key_count] = code;
    w->key_queue_mods[w->key_count] = mods;
    ++w->key_count;
  }
  win_spin_unlock(&key_queue_lock);
  if (!room) return -1;
  if (input_data *d = data_of(w)) {
    switch (code) {
      case ui_key_escape:
        d->mark_esc = 1;
        break;
      case 312:
        d->mark_f2 = 1;
        break;
      case 313:
        d->mark_f3 = 1;
        break;
      case 314:
        d->mark_f4 = 1;
        break;
      case kw_key_f9:
        d->mark_f9 = 1;
        break;
      default:
        break;
    }
  }
  if (w->screen_event) win_event_set(w->screen_event);
  return 0;
}

int32_t inp_queue_count(PWS *w) {
  return w ? queued(w) : 0;
}

uint32_t inp_key_waits_begun(const PWS *w) {
  std::lock_guard<std::mutex> g(waits_lock);
  const auto it = waits_begun.find(w);
  return it == waits_begun.end() ? 0 : it->second;
}

uint16_t inp_queue_head(PWS *w) {
  return w ? peek_head(w) : 0;
}

void inp_queue_drop_head(PWS *w) {
  uint16_t c, m;
  if (w) pop_key(w, &c, &m);
}

void kw_set_mouse_services(const kw_mouse_services *services) {
  mouse_fn.store(services ? services->standard_mouse : nullptr);
  hot_spot_fn.store(services ? services->is_hot_spot : nullptr);
}

uint16_t kw_exit_code_of(uint16_t r) {
  struct pair {
    uint16_t code, exit;
  };
  static const pair table[] = {{311, 15}, {302, 3},  {303, 2},  {306, 8},  {307, 9},  {2, 12},
                               {7, 21},   {9, 4},    {13, 1},   {15, 16},  {18, 22},  {26, 11},
                               {27, 6},   {439, 20}, {440, 19}, {441, 17}, {442, 18}, {443, 5},
                               {446, 24}, {447, 23}, {456, 7},  {457, 10}, {461, 11}, {501, 27},
                               {503, 29}, {504, 28}, {506, 30}};
  if (r >= 312 && r <= 374) return 14;
  for (const pair &p : table)
    if (p.code == r) return p.exit;
  return 0;
}

}  // extern "C"

extern "C" void inp_set_outside_entries(const inp_outside_entries *e) {
  std::lock_guard<std::mutex> hold(outside_lock);
  outside = e ? *e : inp_outside_entries{};
}

extern "C" inp_outside_entries inp_outside_now() {
  std::lock_guard<std::mutex> hold(outside_lock);
  return outside;
}
