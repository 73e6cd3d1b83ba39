// The set-up screen's keyboard: hot keys typed into prompt 5 highlight buttons or move the
// cursor, the arrows step the highlight over the buttons, and space acts on the highlighted one.
#include <cctype>
#include <string>

#include "common/pws_flags.h"
#include "common/rt/field.h"
#include "common/screen.h"
#include "common/trace_frame.h"
#include "select.h"
#include "setup_screen.h"

namespace {

constexpr int32_t handled = 0xfffe;
constexpr int16_t hot_key = 5;
constexpr uint32_t op_highlight = 0x10004, op_unhighlight = 0x10008, op_cursor = 4,
                   op_focus = 0x12004, op_repaint = 8;
constexpr uint64_t prompt_skipped = 0x20002;  // hidden, no-auto-place

void highlight(PWS *w, printer_state *ps, uint16_t button) {
  w->hot_spot_lit = 1;
  prompt(op_highlight, button);
  w->hot_spot_lit = 0;
  hilite(button, 1);  // the paint side draws no hot-spot look for a lit prompt
  ps->hot_button = button;
  w->cur_prompt = hot_key;
  w->pws_flags1.fetch_or(pws1_stay);
  fld_put(nullptr, hot_key, 1, "");
}

void cursor_to(PWS *w, uint16_t button) {
  prompt(op_cursor, button);
  w->pws_flags1.fetch_or(pws1_stay);
  w->cur_prompt = button;
}

// Prompts the arrows pass over: missing, hidden, or kept from the cursor (captions).
bool passed_over(uint16_t n) {
  const uint64_t f = action(n);
  return f == 0 || (f & prompt_skipped) != 0;
}

}  // namespace

extern "C" {

int32_t paint_button_down() {
  PWS *w = pws_preamble();
  trace_scope t(525);
  printer_state *ps = ptr_block(w);
  if (!ps) return handled;
  const uint16_t lit = ps->hot_button;
  if (lit) {
    prompt(op_unhighlight, lit);
    lolite(lit, 1);
  }
  // A hot key ends the prompt's input at once (an exit key), so it may be only the end key.
  std::string typed = ptr_prompt_text(hot_key);
  const uint16_t end_key = w->pmt_ctl.end_key;
  if (typed.empty() && end_key >= ' ' && end_key < 127) typed = std::string(1, char(end_key));
  const char c = typed.empty() ? 0 : char(std::toupper(static_cast<unsigned char>(typed[0])));
  switch (c) {
    case ' ':
      fld_put(nullptr, hot_key, 1, "");
      ps->key_toggle = 1;
      set_x();
      ps->key_toggle = 0;
      break;
    case 'B':
      highlight(w, ps, 30);
      break;
    case 'C':
      highlight(w, ps, 28);
      break;
    case 'D':
      highlight(w, ps, 51);
      break;
    case 'F':
      highlight(w, ps, 33);
      break;
    case 'I':
      highlight(w, ps, 32);
      break;
    case 'L':
      cursor_to(w, 29);
      break;
    case 'N':
      ps->hot_button = 0;
      w->cur_prompt = hot_key;
      w->pws_flags1.fetch_or(pws1_stay);
      fld_put(nullptr, hot_key, 1, "");
      break;
    case 'O':
      highlight(w, ps, lit >= 40 && lit <= 45 ? 46 : 40);
      break;
    case 'P':
      highlight(w, ps, lit >= 11 && lit <= 23 ? 24 : 11);
      break;
    case 'R':
      highlight(w, ps, 49);
      break;
    case 'S':
      highlight(w, ps, 45);
      break;
    case 'T':
      cursor_to(w, lit >= 37 ? 37 : 18);
      break;
    case 'U':
      highlight(w, ps, 31);
      break;
    default:
      if (c >= '0' && c <= '9' && lit) {
        // Typing goes on in the highlighted prompt: a setting changes. Other hot keys change
        // none, so that a SAVE reached by keys alone stays a no-change save.
        ptr_setup_now().settings_changed = 1;
        fld_put(nullptr, int16_t(lit), 1, typed.c_str());
        w->pws_flags1.fetch_or(pws1_caret_at_mark);
        w->cur_prompt = lit;
        w->edit_state = 2;
      } else if (lit) {
        highlight(w, ps, lit);  // the highlight stays
      } else {
        w->cur_prompt = hot_key;
        w->pws_flags1.fetch_or(pws1_stay);
        fld_put(nullptr, hot_key, 1, "");
      }
      break;
  }
  return handled;
}

int32_t paint_button_up() {
  PWS *w = pws_preamble();
  prompt(op_repaint, uint16_t(w->cur_prompt.load()));
  return 1;
}

int32_t arrows() {
  PWS *w = pws_preamble();
  trace_scope t(526);
  printer_state *ps = ptr_block(w);
  if (!ps) return handled;
  const int event = w->pmt_ctl.exit_code;
  const int step = event == 2 || event == 4 ? 1 : -1;
  int n = ps->hot_button;
  if (n == 7 || n > 9) {
    prompt(op_unhighlight, uint16_t(n));
    lolite(uint16_t(n), 1);
  }
  for (int guard = 0; guard < 60; ++guard) {
    n += step;
    if (n < 0) n = 52;
    if (n > 51) n = 0;
    if (n >= 7 && n <= 51 && !passed_over(uint16_t(n))) break;
  }
  ps->hot_button = uint16_t(n);
  if (n == 8 || n == 9) {
    prompt(op_focus, uint16_t(n));
    w->cur_prompt = uint16_t(n);
  } else {
    w->hot_spot_lit = 1;
    prompt(op_highlight, uint16_t(n));
    w->hot_spot_lit = 0;
    hilite(uint16_t(n), 1);
    w->cur_prompt = hot_key;
  }
  w->pws_flags1.fetch_or(pws1_stay);
  return handled;
}

int32_t set_x() {
  PWS *w = pws_preamble();
  trace_scope t(527);
  printer_state *ps = ptr_block(w);
  if (!ps || !ps->hot_button) return handled;
  const uint16_t b = ps->hot_button;
  const char *word = b == 7    ? "OURDIR"
                     : b == 11 ? "WINDIR"
                     : b == 40 ? "OTHER"
                     : b == 45 ? "SAVE"
                     : b == 46 ? "QUIT"
                     : b == 49 ? "RESET"
                               : "";
  ptr_copy(w->func_arg, sizeof w->func_arg, word);
  if (!word[0] && b > 23 && b != 28 && b != 29 && ps->key_toggle == 1)
    fld_put(nullptr, int16_t(b), 1, ptr_prompt_text(int16_t(b)) == "X" ? "" : "X");
  prompt(op_repaint, b);
  w->cur_prompt = b;
  button_release();
  ps->hot_button = 0;
  return handled;
}

}  // extern "C"
