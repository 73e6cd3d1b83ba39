// SDL2 keys in the system's codes: special keys and their Shift, Ctrl and Alt blocks, function
// keys, Ctrl letters, Alt letters, and the virtual-key codes of other keys with Ctrl held.
// Characters typed plainly come as text (SDL_TEXTINPUT), not from here.
#include <SDL.h>

#include "platform/ui/input.h"

namespace {

// A key with a plain code and a place in the twelve-key blocks.
uint16_t block_key(uint16_t plain, uint16_t block_index, uint16_t mods) {
  // Shift is looked at first: the key wait turns Shift blocks into Ctrl ones while extending a
  // selection with Ctrl held.
  if (mods & ui_mod_shift) return ui_key_shift_block + block_index;
  if (mods & ui_mod_ctrl) return ui_key_ctrl_block + block_index;
  if (mods & ui_mod_alt) return ui_key_alt_block + block_index;
  return plain;
}

// The virtual-key code of a key that is no letter, for Ctrl combinations; 0 = none.
uint16_t ctrl_vk(int32_t sym, bool numlock) {
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<uint16_t>('0' + (sym - SDLK_0));
  if (numlock && sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
    return static_cast<uint16_t>(ui_vk_numpad0 + 1 + (sym - SDLK_KP_1));
  switch (sym) {
    case SDLK_KP_0:
      return numlock ? ui_vk_numpad0 : 0;
    case SDLK_KP_PERIOD:
      return numlock ? ui_vk_decimal : 0;
    case SDLK_KP_MULTIPLY:
      return ui_vk_multiply;
    case SDLK_KP_PLUS:
      return ui_vk_add;
    case SDLK_KP_MINUS:
      return ui_vk_subtract;
    case SDLK_KP_DIVIDE:
      return ui_vk_divide;
    case SDLK_SPACE:
      return ' ';
    case SDLK_SEMICOLON:
      return ui_vk_oem_1;
    case SDLK_EQUALS:
      return ui_vk_oem_plus;
    case SDLK_COMMA:
      return ui_vk_oem_comma;
    case SDLK_MINUS:
      return ui_vk_oem_minus;
    case SDLK_PERIOD:
      return ui_vk_oem_period;
    case SDLK_SLASH:
      return ui_vk_oem_2;
    case SDLK_BACKQUOTE:
      return ui_vk_oem_3;
    case SDLK_LEFTBRACKET:
      return ui_vk_oem_4;
    case SDLK_BACKSLASH:
      return ui_vk_oem_5;
    case SDLK_RIGHTBRACKET:
      return ui_vk_oem_6;
    case SDLK_QUOTE:
      return ui_vk_oem_7;
    default:
      return 0;
  }
}

// Keypad keys without Num Lock: the navigation keys printed on them.
int32_t keypad_navigation(int32_t sym) {
  switch (sym) {
    case SDLK_KP_4:
      return SDLK_LEFT;
    case SDLK_KP_6:
      return SDLK_RIGHT;
    case SDLK_KP_8:
      return SDLK_UP;
    case SDLK_KP_2:
      return SDLK_DOWN;
    case SDLK_KP_7:
      return SDLK_HOME;
    case SDLK_KP_1:
      return SDLK_END;
    case SDLK_KP_9:
      return SDLK_PAGEUP;
    case SDLK_KP_3:
      return SDLK_PAGEDOWN;
    case SDLK_KP_0:
      return SDLK_INSERT;
    case SDLK_KP_PERIOD:
      return SDLK_DELETE;
    default:
      return sym;
  }
}

}  // namespace

extern "C" int ui_sdl_map_key(int32_t sym, uint16_t sdl_mod, ui_mapped_key *out) {
  if (!out) return 0;
  *out = {0, 0};
  bool ctrl = sdl_mod & KMOD_CTRL, shift = sdl_mod & KMOD_SHIFT, numlock = sdl_mod & KMOD_NUM;
  // Right Alt is AltGr on many layouts: the character it makes comes as text.
  bool alt = sdl_mod & KMOD_LALT;
  uint16_t mods = (ctrl ? ui_mod_ctrl : 0) | (shift ? ui_mod_shift : 0) | (alt ? ui_mod_alt : 0);
  if (!numlock) sym = keypad_navigation(sym);
  uint16_t code = 0;
  switch (sym) {
    case SDLK_LEFT:
      code = block_key(ui_key_left, ui_kb_left, mods);
      break;
    case SDLK_RIGHT:
      code = block_key(ui_key_right, ui_kb_right, mods);
      break;
    case SDLK_UP:
      code = block_key(ui_key_up, ui_kb_up, mods);
      break;
    case SDLK_DOWN:
      code = block_key(ui_key_down, ui_kb_down, mods);
      break;
    case SDLK_HOME:
      code = block_key(ui_key_home, ui_kb_home, mods);
      break;
    case SDLK_END:
      code = block_key(ui_key_end, ui_kb_end, mods);
      break;
    case SDLK_PAGEUP:
      code = block_key(ui_key_page_up, ui_kb_page_up, mods);
      break;
    case SDLK_PAGEDOWN:
      code = block_key(ui_key_page_down, ui_kb_page_down, mods);
      break;
    case SDLK_INSERT:
      code = block_key(ui_key_insert, ui_kb_insert, mods);
      break;
    case SDLK_DELETE:
      code = block_key(ui_key_delete, ui_kb_delete, mods);
      break;
    // Tab and Backspace keep their codes: the key wait turns them into 443, 455, ... by the
    // modifier word.
    case SDLK_TAB:
      code = ui_key_tab;
      break;
    case SDLK_BACKSPACE:
      code = ui_key_backspace;
      break;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      code = ui_key_enter;
      break;
    case SDLK_ESCAPE:
      code = ui_key_escape;
      break;
    default:
      break;
  }
  if (!code) {
    int fn = -1;
    if (sym >= SDLK_F1 && sym <= SDLK_F12) fn = sym - SDLK_F1;
    if (sym >= SDLK_F13 && sym <= SDLK_F16) fn = 12 + (sym - SDLK_F13);
    if (fn >= 0) {
      uint16_t base = shift  ? ui_key_shift_f1
                      : ctrl ? ui_key_ctrl_f1
                      : alt  ? ui_key_alt_f1
                             : ui_key_f1;
      out->code = static_cast<uint16_t>(base + fn);
      out->modifiers = mods | ui_mod_function;
      return 1;
    }
  }
  if (!code && sym >= SDLK_a && sym <= SDLK_z) {
    if (ctrl)
      code = static_cast<uint16_t>(ui_key_ctrl_a + (sym - SDLK_a));
    else if (alt)
      code = static_cast<uint16_t>((shift ? 'A' : 'a') + (sym - SDLK_a));
  }
  if (!code && alt && !ctrl && sym >= SDLK_0 && sym <= SDLK_9)
    code = static_cast<uint16_t>('0' + (sym - SDLK_0));
  if (!code && ctrl) code = ctrl_vk(sym, numlock);
  if (!code) return 0;
  out->code = code;
  out->modifiers = mods;
  return 1;
}
