// Key codes, mouse codes and modifier bits as the key wait of a work space takes them from its
// queue: what the window back-ends put into the input queues (input.h), and the virtual-key
// numbers of the asynchronous key state.
#pragma once
#include <cstdint>

// Characters and control keys keep their single-byte (Windows-1252) values.
constexpr uint16_t ui_key_ctrl_a = 1;  // Ctrl-A .. Ctrl-Z are 1 .. 26
constexpr uint16_t ui_key_backspace = 8;
constexpr uint16_t ui_key_tab = 9;
constexpr uint16_t ui_key_enter = 13;
constexpr uint16_t ui_key_escape = 27;

// Special keys.
constexpr uint16_t ui_key_left = 300;
constexpr uint16_t ui_key_right = 301;
constexpr uint16_t ui_key_up = 302;
constexpr uint16_t ui_key_down = 303;
constexpr uint16_t ui_key_home = 304;
constexpr uint16_t ui_key_end = 305;
constexpr uint16_t ui_key_page_up = 306;
constexpr uint16_t ui_key_page_down = 307;
constexpr uint16_t ui_key_insert = 308;  // between page down and Delete (see ui_kb_insert)
constexpr uint16_t ui_key_delete = 309;

// Function keys F1 .. F16, and the same with Shift, Ctrl and Alt.
constexpr uint16_t ui_key_f1 = 311;  // F9 is 319
constexpr uint16_t ui_key_shift_f1 = 327;
constexpr uint16_t ui_key_ctrl_f1 = 343;
constexpr uint16_t ui_key_alt_f1 = 359;
constexpr int ui_function_keys = 16;
constexpr uint16_t ui_key_last_function = 438;  // 311 .. 438 count as function keys

// Blocks of twelve keys with Shift (439), Ctrl (451) and Alt (463) held: block + ui_kb_*.
constexpr uint16_t ui_key_shift_block = 439;
constexpr uint16_t ui_key_ctrl_block = 451;
constexpr uint16_t ui_key_alt_block = 463;
constexpr uint16_t ui_kb_left = 0;
constexpr uint16_t ui_kb_right = 1;
constexpr uint16_t ui_kb_up = 2;
constexpr uint16_t ui_kb_down = 3;
constexpr uint16_t ui_kb_tab = 4;   // 443 back-tab, 455 Ctrl-Tab, 467 Alt-Tab
constexpr uint16_t ui_kb_home = 5;  // 456 Ctrl-Home: the first line
constexpr uint16_t ui_kb_end = 6;   // 457 Ctrl-End: the last line
constexpr uint16_t ui_kb_page_up = 7;
constexpr uint16_t ui_kb_page_down = 8;
constexpr uint16_t ui_kb_insert = 9;      // 448, 460, 472: Insert, as 308 is
constexpr uint16_t ui_kb_delete = 10;     // 449, 461, 473: Delete
constexpr uint16_t ui_kb_backspace = 11;  // 450, 462, 474

// Further codes of the key wait and the host.
constexpr uint16_t ui_key_zero_shift = 475;  // a key 0 with Shift (476 Ctrl, 477 Alt)
constexpr uint16_t ui_key_request = 481;     // a request key of the host

// Mouse codes: presses, releases and double clicks of the left, middle and right buttons,
// moves and the wheel. The rest of 501 .. 531 belongs to the screens' mouse handling.
constexpr uint16_t ui_mouse_left_down = 501;
constexpr uint16_t ui_mouse_middle_down = 502;
constexpr uint16_t ui_mouse_right_down = 503;
constexpr uint16_t ui_mouse_left_up = 504;
constexpr uint16_t ui_mouse_middle_up = 505;
constexpr uint16_t ui_mouse_right_up = 506;
constexpr uint16_t ui_mouse_left_double = 507;
constexpr uint16_t ui_mouse_middle_double = 508;
constexpr uint16_t ui_mouse_right_double = 509;
constexpr uint16_t ui_mouse_idle = 510;  // re-evaluate the mouse position
constexpr uint16_t ui_mouse_move = 525;
constexpr uint16_t ui_mouse_wheel_up = 530;
constexpr uint16_t ui_mouse_wheel_down = 531;
constexpr uint16_t ui_mouse_first = 501;
constexpr uint16_t ui_mouse_last = 531;

// Requests of the automatic-keystroke queue: go to prompt (code - 1024) or line (code - 2048).
constexpr uint16_t ui_key_goto_prompt = 1024;
constexpr uint16_t ui_key_goto_line = 2048;

// Modifier word of a queued key or mouse event.
constexpr uint16_t ui_mod_ctrl = 0x1;
constexpr uint16_t ui_mod_shift = 0x2;
constexpr uint16_t ui_mod_alt = 0x4;
constexpr uint16_t ui_mod_function = 0x20;  // a function key (311 .. 438)

// Virtual-key numbers: the asynchronous key state (input.h), and the codes a key gives while
// Ctrl is held when it is no letter (the keypad calculator reads them).
constexpr uint16_t ui_vk_lbutton = 1;
constexpr uint16_t ui_vk_rbutton = 2;
constexpr uint16_t ui_vk_cancel = 3;  // Ctrl-Break
constexpr uint16_t ui_vk_mbutton = 4;
constexpr uint16_t ui_vk_shift = 16;
constexpr uint16_t ui_vk_control = 17;
constexpr uint16_t ui_vk_menu = 18;  // Alt
constexpr uint16_t ui_vk_escape = 27;
constexpr uint16_t ui_vk_numpad0 = 96;  // .. 105 numpad 9
constexpr uint16_t ui_vk_multiply = 106;
constexpr uint16_t ui_vk_add = 107;
constexpr uint16_t ui_vk_subtract = 109;
constexpr uint16_t ui_vk_decimal = 110;
constexpr uint16_t ui_vk_divide = 111;
constexpr uint16_t ui_vk_f1 = 112;          // .. 135 F24; F9 is 120
constexpr uint16_t ui_vk_oem_1 = 186;       // ; :
constexpr uint16_t ui_vk_oem_plus = 187;    // = +
constexpr uint16_t ui_vk_oem_comma = 188;   // , <
constexpr uint16_t ui_vk_oem_minus = 189;   // - _
constexpr uint16_t ui_vk_oem_period = 190;  // . >
constexpr uint16_t ui_vk_oem_2 = 191;       // / ?
constexpr uint16_t ui_vk_oem_3 = 192;       // ` ~
constexpr uint16_t ui_vk_oem_4 = 219;       // [ {
constexpr uint16_t ui_vk_oem_5 = 220;       // \ |
constexpr uint16_t ui_vk_oem_6 = 221;       // ] }
constexpr uint16_t ui_vk_oem_7 = 222;       // ' "

inline bool ui_is_mouse_code(uint16_t code) {
  return code >= ui_mouse_first && code <= ui_mouse_last;
}
