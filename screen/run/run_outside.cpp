// Function entries run outside the navigation loop: the idle and keypress turns, a prompt's
// entries as if the cursor had arrived there, one event on the current prompt, and a whole
// input run on one prompt. Each leaves the cursor and the event as it found them unless a
// handler moved the cursor on purpose.
#include "screen/run/run_outside.h"

#include <algorithm>
#include <cstring>

#include "draw/draw.h"
#include "global_block.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/field.h"
#include "screen/nav/nav_loop.h"
#include "screen/nav/prompt_ops.h"
#include "screen/run/functions.h"

namespace {

constexpr uint16_t ro_ev_entering = 28;
constexpr uint16_t ro_ev_after_run = 39;
constexpr uint16_t ro_paint_before = 3;  // display_prompt: patch and data
constexpr uint16_t ro_paint_after = 11;  // the same as the current prompt

int32_t paint_prompt(uint16_t mode) {
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  return h.display_prompt ? h.display_prompt(mode) : 0;
}

void value_into_input(PWS *w, uint16_t n, uint16_t line) {
  w->input_buf[0] = 0;
  if (!w->screen_data || !n || n > 0x7FFF || !line || line > 0x7FFF) return;
  const char *t = fld_text(w->screen_data, static_cast<int16_t>(n), static_cast<int16_t>(line));
  size_t k = 0;
  for (; t && t[k] && static_cast<unsigned char>(t[k]) != 0xFF && k < sizeof w->input_buf - 1; ++k)
    w->input_buf[k] = t[k];
  w->input_buf[k] = 0;
}

// One list set run for an idle or keypress turn: false when nothing ran or the handler said it
// wants no more calls (its flag is then to be cleared). *nothing: nothing ran at all.
bool run_wants_more(PWS *w, uint16_t (*run)(int16_t *), bool *nothing) {
  int16_t none = 1;
  w->func_result = 0;
  run(&none);
  *nothing = none == 1;
  return !*nothing && w->func_result == 0;
}

// The turn of idlefunc and keypress_when over the three flags; false when the screen's or the
// prompt's run found nothing to run (the turn ends there).
void flag_turn(PWS *w, uint8_t *screen_flag, uint8_t *prompt_flag, uint16_t *global_flag) {
  global_block *gb = globals_block();
  bool nothing = false;
  if (*screen_flag) {
    if (!w->scr_funcs.list1[0]) {
      *screen_flag = 0;
    } else if (!run_wants_more(w, fn_run_screen, &nothing)) {
      *screen_flag = 0;
      if (nothing) return;
    }
  }
  if (*prompt_flag) {
    if (!w->pmt_funcs.list1[0]) {
      *prompt_flag = 0;
    } else if (!run_wants_more(w, fn_run_prompt, &nothing)) {
      *prompt_flag = 0;
      if (nothing) return;
    }
  }
  if (*global_flag && gb->global_funcs2[0] && !run_wants_more(w, fn_run_global, &nothing))
    *global_flag = 0;
}

uint16_t flags_set(uint8_t a, uint8_t b, uint16_t c) {
  return static_cast<uint16_t>((a ? 1 : 0) + (b ? 1 : 0) + (c ? 1 : 0));
}

}  // namespace

extern "C" {

uint16_t idlefunc() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  global_block *gb = globals_block();
  if (w->pws_flags2 & pws2_no_idle)
    return flags_set(w->idle_screen, w->idle_prompt, gb->global_idle);
  const uint16_t run_event = w->run_event, pmt_event = w->pmt_ctl.exit_code;
  const uint32_t keep4 = w->pws_flags4 & pws4_no_shrink;
  w->pws_flags4 |= pws4_no_shrink;
  w->pmt_ctl.exit_code = ro_ev_idle;
  if (w->idle_screen || w->idle_prompt || gb->global_idle)
    flag_turn(w, &w->idle_screen, &w->idle_prompt, &gb->global_idle);
  w->run_event = run_event;
  w->pmt_ctl.exit_code = pmt_event;
  w->pws_flags4 = (w->pws_flags4 & ~pws4_no_shrink) | keep4;
  w->funcs_stopped = 0;
  return flags_set(w->idle_screen, w->idle_prompt, gb->global_idle);
}

uint16_t keypress_when() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  global_block *gb = globals_block();
  const uint16_t run_event = w->run_event, pmt_event = w->pmt_ctl.exit_code;
  const uint32_t keep4 = w->pws_flags4 & pws4_no_shrink;
  w->pws_flags4 |= pws4_no_shrink;
  w->pmt_ctl.exit_code = ro_ev_keypress;
  w->run_event = ro_ev_keypress;
  w->key_prompt_save = w->cur_prompt;
  w->key_line_save = w->cur_line;
  if (w->key_screen || w->key_prompt || gb->global_keypress)
    flag_turn(w, &w->key_screen, &w->key_prompt, &gb->global_keypress);
  // A handler moves the cursor by writing the saved place.
  w->cur_prompt = w->key_prompt_save;
  w->cur_line = w->key_line_save;
  w->run_event = run_event;
  w->pmt_ctl.exit_code = pmt_event;
  w->pws_flags4 = (w->pws_flags4 & ~pws4_no_shrink) | keep4;
  return flags_set(w->key_screen, w->key_prompt, gb->global_keypress);
}

uint16_t pmt_exec(uint16_t n, uint16_t line, uint32_t mask) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  pws_use(w, 1);
  prompt_rec *p = pws_prompt_slot(w, n);
  if (!p || (mask && !(p->flags & mask)) || (p->flags & pr_control)) {
    pws_use(w, -1);
    return 0;
  }
  const bool bitmap = p->flags & pr_bitmap;
  {
    // The paint lock is the holder's: taken here, given back here, never stored over.
    dc_guard lock(w);
    const uint16_t prompt = w->cur_prompt, cur_line = w->cur_line;
    const uint32_t flags1 = w->pws_flags1;
    w->cur_prompt = n;
    w->cur_line = line;
    static_assert(sizeof w->input_buf == 2049, "input_buf size");
    char saved_buf[sizeof w->input_buf];
    const bool have_data = w->screen_data != nullptr;
    if (have_data) {
      std::memcpy(saved_buf, w->input_buf, sizeof saved_buf);
      value_into_input(w, n, line);
    }
    const bool paint = mask & ro_mask_paint;
    if (paint && !p->group && !w->button_held && !w->popup_active) paint_prompt(ro_paint_before);
    loadpmtfuncs(w->screen_rec);
    if (bitmap && !w->popup_active) {
      w->cur_prompt = prompt;
      w->cur_line = cur_line;
    }
    if (w->scr_funcs.list1[0]) {
      w->run_event = w->pmt_ctl.exit_code;
      if (!(w->pws_flags7 & pws7_no_supervisor)) {
        const uint16_t ev = w->pmt_ctl.exit_code;
        if (ev == ro_ev_entering) w->pmt_ctl.exit_code = 0;
        fn_run_entering();
        if (ev == ro_ev_entering) w->pmt_ctl.exit_code = ev;
      }
      const int16_t run_type = w->run_type;
      if (w->pws_flags7 & pws7_no_supervisor) w->run_type = fn_type_key4;
      int16_t none = 1;
      w->func_result = 0;
      fn_run_screen(&none);
      w->run_type = run_type;
      if (none == 0 && w->func_result == 0) w->pws_flags2 |= pws2_skip_funcs_once;
    }
    if (paint) w->pmt_ctl.exit_code = 0;
    if (w->pws_flags3 & pws3_event39) {
      w->pmt_ctl.exit_code = ro_ev_after_run;
      w->pws_flags3 &= ~pws3_event39;
    }
    if ((w->cur_prompt == n && ((flags1 & pws1_stay) || !(w->pws_flags1 & pws1_stay))) ||
        (w->pws_flags7 & pws7_no_supervisor)) {
      w->cur_prompt = prompt;
      w->cur_line = cur_line;
      loadpmtfuncs(w->screen_rec);
    } else {
      if (!(w->pws_flags1 & pws1_stay) || w->cur_prompt == 0) {
        w->cur_prompt = prompt;
        w->cur_line = cur_line;
      }
      value_into_input(w, w->cur_prompt.load(), std::max<uint16_t>(w->cur_line, 1));
      w->pws_flags4 |= pws4_key_wait_seen;
      loadpmtfuncs(w->screen_rec);
      if (prompt_rec *q = pws_prompt_slot(w, w->cur_prompt)) {
        w->pmt_ctl.position = &q->mask;
        if (paint && !q->group && !w->button_held && !w->popup_active && !w->funcs_stopped)
          paint_prompt(ro_paint_after);
      }
    }
    if (have_data) std::memcpy(w->input_buf, saved_buf, sizeof saved_buf);
  }
  pws_use(w, -1);
  return bitmap ? 1 : 0;
}

uint16_t scr_exec(uint16_t event) {
  PWS *w = pws_preamble();
  if (!w || !w->pmt_funcs.list1[0]) return 1;
  const uint16_t ev = w->pmt_ctl.exit_code;
  w->pmt_ctl.exit_code = event;
  const uint16_t r = fn_run_prompt(nullptr);
  w->pmt_ctl.exit_code = ev;
  return r;
}

char *get_input(uint16_t n) {
  PWS *w = pws_preamble();
  if (!w) {
    static char none[1];
    return none;
  }
  pws_use(w, 1);
  w->pws_flags8 |= pws8_get_input;
  w->cur_prompt = n;
  w->input_only = 1;
  load_screen_mods(w->screen_name);
  scrnexec();
  w->pws_flags8 &= ~pws8_get_input;
  w->input_only = 0;
  pws_use(w, -1);
  return w->input_buf;
}

uint16_t stop_funcs() {
  PWS *w = pws_preamble();
  if (w) w->funcs_stopped = 1;
  return 1;
}

}  // extern "C"
