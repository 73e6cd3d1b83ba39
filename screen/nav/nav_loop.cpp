// The field-navigation loop (scrnexec): start of a screen, the turns that move the cursor, leave
// and enter prompts, take their input and dispatch the event that ended it, the built-in line
// operations and page changes, and the end of the screen.
#include "screen/nav/nav_loop.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "draw/draw.h"
#include "global_block.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "record_image.h"
#include "rt/access.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/string.h"
#include "screen/nav/line_bar.h"
#include "screen/nav/nav_step.h"
#include "screen/nav/prompt_ops.h"
#include "screen/run/functions.h"
#include "screen/run/open_screen.h"
#include "trace_frame.h"

namespace {

// Mouse codes of the input library.
constexpr uint16_t mouse_click = 501;
constexpr uint16_t mouse_release = 504;

constexpr int value_max = static_cast<int>(sizeof(PWS::input_buf)) - 1;
constexpr int entry_max = 519;

std::mutex services_lock;
nav_services services{};
nav_input_fn input_fn = nullptr;

nav_services current_services() {
  std::lock_guard<std::mutex> g(services_lock);
  return services;
}

// Prompt records and their kinds.
prompt_rec *rec(const PWS *w, uint16_t n) {
  return n >= 1 && n <= w->maxprompt && n <= pws_prompts ? w->prompt_recs[n] : nullptr;
}
uint32_t flags_of(const PWS *w, uint16_t n) {
  const prompt_rec *p = rec(w, n);
  return p ? p->flags : 0;
}
bool display_only(const PWS *w, uint16_t n) {
  const prompt_rec *p = rec(w, n);
  return p && (p->flags & pr_control) && (p->flags2 & pr2_scroll_bar);
}
uint16_t group_of(const PWS *w, uint16_t n) {
  const prompt_rec *p = rec(w, n);
  return p ? p->group : 0;
}
bool has_records(const PWS *w) {
  return w->maxprompt >= 1 && w->prompt_recs[1];
}
bool page_mode(const PWS *w) {
  return w->pws_flags1 & pws1_page_mode;
}
bool value_changed(const PWS *w) {
  return w->pws_flags1 & pws1_value_changed;
}
bool record_present(const PWS *w) {
  memory_module *r = w->screen_rec;
  return r && sb_module_check(r) == mmd_ok &&
         rec_size(r->record) > static_cast<int32_t>(rec_empty_size);
}

// Prompt values live in the screen's data record: prompt n's line l is element l of field n.
std::string value_at(const PWS *w, uint16_t n, uint16_t line) {
  if (!w->screen_data || n == 0) return {};
  const char *t =
      fld_text(w->screen_data, static_cast<int16_t>(n), static_cast<int16_t>(line ? line : 1));
  size_t k = 0;
  while (t[k] && static_cast<unsigned char>(t[k]) != text_sep_element) ++k;
  return std::string(t, k);
}
void copy_cut(char *dst, int max, const std::string &src) {
  const size_t n = std::min(src.size(), static_cast<size_t>(max));
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}
void load_input(PWS *w) {
  copy_cut(w->input_buf, value_max, value_at(w, w->cur_prompt, w->cur_line));
}
void load_entry_value(PWS *w) {
  copy_cut(w->entry_value, entry_max, value_at(w, w->cur_prompt, w->cur_line));
}

bool list_present(const char *list) {
  return list[0] != 0 && static_cast<unsigned char>(list[0]) != text_sep_element;
}
bool prompt_lists(const PWS *w) {
  return list_present(w->pmt_funcs.list1);
}
bool screen_lists(const PWS *w) {
  return list_present(w->scr_funcs.list2);
}
bool global_lists() {
  return globals_block()->global_funcs2[0] != 0;
}

bool changed_bit(const PWS *w, uint16_t n) {
  return n / 8 < sizeof w->changed_map && (w->changed_map[n / 8] & (1u << (n % 8)));
}

// The device-context lock: the loop holds it (one level of its own when it had none) except
// while functions run, while it waits for the screen to be painted and while the input waits
// for a key; there it lets go of every level this thread holds and takes the same back after.
void dc_take(PWS *w) {
  if (!dc_lock_held(w)) dc_lock_take(w);
}

// A database that a function chose while none was current becomes the current one.
struct db_watch {
  explicit db_watch(PWS *w) : w_(w), none_(w->db_number == 0) {}
  ~db_watch() {
    const uint16_t d = globals_block()->current_db;
    if (none_ && w_->db_number == 0 && d) db_set_current(d);
  }
  PWS *w_;
  bool none_;
};

// Runs the current prompt's lists unless the once-skip is set; false = a 0 result.
bool run_prompt_once(PWS *w) {
  if (!prompt_lists(w)) return true;
  if (w->pws_flags2 & pws2_skip_funcs_once) {
    w->pws_flags2 &= ~pws2_skip_funcs_once;
    return true;
  }
  db_watch watch(w);
  return fn_run_prompt(nullptr) != 0;
}

// scr_exec: the current prompt's entries for one event.
uint16_t run_for_event(PWS *w, uint16_t event) {
  if (!prompt_lists(w)) return 1;
  const uint16_t was = w->pmt_ctl.exit_code;
  w->pmt_ctl.exit_code = event;
  const uint16_t r = fn_run_prompt(nullptr);
  w->pmt_ctl.exit_code = was;
  return r;
}

// Coupled groups: the consecutive prompts from the group's first whose group it is.
uint16_t group_last(const PWS *w, uint16_t g) {
  uint16_t n = g;
  while (n < w->maxprompt && group_of(w, n + 1) == g) ++n;
  return n;
}
bool group_line_filled(const PWS *w, uint16_t g, uint16_t line) {
  for (uint16_t n = g; n && n <= group_last(w, g); ++n)
    if (!value_at(w, n, line).empty()) return true;
  return false;
}
// The group the line operations work on: none when the group no longer starts at its first
// prompt or all its members are display-only.
uint16_t line_group(const PWS *w) {
  const uint16_t g = group_of(w, w->cur_prompt);
  if (!g || group_of(w, g) != g) return 0;
  for (uint16_t n = g; n <= group_last(w, g); ++n)
    if (!display_only(w, n)) return g;
  return 0;
}
// The prompts a line operation changes: the group's columns, or the prompt alone.
template <typename Fn>
void for_line_prompts(PWS *w, uint16_t g, Fn fn) {
  if (!g) {
    fn(w->cur_prompt);
    return;
  }
  for (uint16_t n = g; n <= group_last(w, g); ++n)
    if (!display_only(w, n)) fn(n);  // a scroll bar holds no lines
}
// Where the loop goes after a step.
enum class go { turn, enter, dispatch, end, out };

// What one call of the loop keeps from turn to turn.
struct loop_state {
  nav_services s;
  pmt_paint_hooks paint;
  bool passed_over = false;             // the last turn passed over a prompt that cannot be entered
  bool had_release = false;             // the last turn handled a mouse release
  uint16_t last_dispatch = 0;           // event of the last dispatch, before page mode remapped it
  bool big_swapped = false;             // the enlarged prompt's normal cells stand in the record
  prompt_cell big_mask{}, big_patch{};  // its enlarged cells meanwhile
  uint16_t enter_prompt = 0;            // cur_prompt before the entering entries ran
};

void unhelp(const loop_state &st) {
  if (st.s.unhelp) st.s.unhelp();
}
void shrink(PWS *w, const loop_state &st) {
  if (w->big_prompt && st.s.shrink_big_prompt) st.s.shrink_big_prompt();
}
void paint_prompt(const loop_state &st, uint16_t mode) {
  if (st.paint.display_prompt) st.paint.display_prompt(mode);
}
void redisplay(const loop_state &st) {
  if (st.paint.redisplay) st.paint.redisplay();
}

// Start: the start entries, the first paint, the starting prompt and the start event.
go start(PWS *w, loop_state &st) {
  global_block *gb = globals_block();
  if (gb->run_entry_f2 == 0) {
    uint16_t f2 = 0;
    if (scr_find_run_entry(&f2)) {
      gb->run_entry_f2 = f2;
      gb->run_entry_f3 = 1;
    }
  }
  w->pmt_ctl.exit_code = 0;
  // A customer hold passed on another screen is not passed on this one.
  w->hold_override = 0;
  if (w->help_prompt && w->help_shown) unhelp(st);
  shrink(w, st);
  w->key_screen = w->idle_screen = 1;
  gb->global_idle = 1;
  w->last_prompt = w->last_line = 0;
  w->return_prompt = w->return_line = 0;
  w->input_skipped = 0;
  if (w->popup_level) ++w->popup_level;

  if (!w->funcs_loaded) loadscrfuncs(w->screen_rec);
  w->cur_page = 1;
  w->cur_line = 1;
  w->run_event = 1;
  if (fn_run_start() == 0 || (w->pws_flags1 & pws1_end_screen)) return go::end;
  // The screen's Alt-letter entry says which letters it takes.
  scr_alt_key(0);

  w->pws_flags3 |= pws3_no_paint;
  acc_goto_page(0);
  w->pws_flags9 |= pws9_main_menu;
  w->pmt_ctl.exit_code = 1;
  PWS *parent = w->parent_pws;
  if (parent && (parent->pws_flags1 & pws1_repaint)) {
    parent->pws_flags1 &= ~pws1_repaint;
    w->pws_flags2 |= pws2_no_start_repaint;
    w->pws_flags11 |= pws11_painted;
  }
  if (!(w->pws_flags2 & pws2_no_start_repaint)) {
    const int16_t mode = (w->pws_flags1 & pws1_first_paint_bare) ? 0 : ppm_nav_repaint;
    w->pws_flags1 &= ~pws1_first_paint_bare;
    if (st.paint.scrndspl) st.paint.scrndspl(mode);
    w->pws_flags1 &= ~pws1_repaint;
  }
  w->pws_flags11 |= pws11_painted;

  w->pws_flags3 &= ~pws3_no_paint;
  w->pws_flags9 &= ~pws9_main_menu;
  const uint16_t first = static_cast<uint16_t>(fld_dint(w->screen_rec, scr_field::start_item, 2));
  if (first) {
    w->cur_prompt = first;
    w->pws_flags1 |= pws1_stay;
  } else {
    w->pws_flags1 &= ~pws1_stay;
    w->cur_prompt = 1;
  }
  if (st.s.set_cursor) {
    w->pws_flags2 |= pws2_no_idle;
    st.s.set_cursor(0);
    w->pws_flags2 &= ~pws2_no_idle;
  }
  w->group_hit = 0;

  const uint16_t keep_prompt = w->cur_prompt, keep_click = w->click_prompt;
  const uint32_t keep_flags1 = w->pws_flags1;
  w->pmt_ctl.end_key = 0;
  w->pmt_ctl.exit_code = nav_ev_start;
  run_for_event(w, nav_ev_start);
  w->cur_prompt = keep_prompt;
  w->click_prompt = keep_click;
  w->pws_flags1 = keep_flags1;
  w->pmt_ctl.exit_code = 1;
  return go::turn;
}

// A turn: the move, and the entries of the prompt left.
go turn(PWS *w, loop_state &st) {
  global_block *gb = globals_block();
  if (!has_records(w)) return go::out;
  if (w->input_only == 1) return go::out;
  if (w->input_only == 2) w->input_only = 1;
  if ((w->pws_flags3 & pws3_quit_now) || gb->run_state.load() == gb_shutting_down || gb->nav_stop)
    return go::out;
  if (w->pws_flags3 & pws3_normal_end) return go::end;

  if (w->pws_flags7 & pws7_stay_request) {
    w->pws_flags1 |= pws1_stay;
    if (!w->auto_mode) w->pws_flags7 &= ~pws7_stay_request;
  }
  if (w->click_prompt > 999) w->click_prompt -= 1000;

  if ((w->cur_prompt && !(w->pws_flags1 & pws1_stay) && w->popup_active) ||
      display_only(w, w->click_prompt)) {
    w->return_prompt = w->cur_prompt;
    w->return_line = w->cur_line;
  } else if (rec(w, w->last_prompt) && !(flags_of(w, w->last_prompt) & pr_bitmap)) {
    w->return_prompt = w->last_prompt;
    w->return_line = w->last_line;
  }

  prompt_rec *big = rec(w, w->big_prompt);
  st.big_swapped = false;
  if (big && (st.last_dispatch == 19 || st.last_dispatch == 20)) {
    // The step measures with the prompt's normal geometry, not the enlarged one.
    st.big_mask = big->mask;
    st.big_patch = big->patch;
    std::memcpy(&big->mask, w->big_save_data, sizeof big->mask);
    std::memcpy(&big->patch, w->big_save_patch, sizeof big->patch);
    st.big_swapped = true;
  }
  if (w->mouse_code == mouse_release) w->pmt_ctl.exit_code = 0;
  dc_take(w);

  const uint16_t was_prompt = w->cur_prompt, was_line = w->cur_line;
  nav_step_pws(w);

  const bool moved = w->cur_prompt != was_prompt || w->cur_line != was_line;
  if (moved && w->help_shown && w->help_prompt != w->cur_prompt &&
      (w->pws_flags6 & pws6_unhelp_on_move)) {
    unhelp(st);
    w->pws_flags6 &= ~pws6_unhelp_on_move;
  }
  if (big && !display_only(w, w->cur_prompt)) {
    if (st.big_swapped) {
      big->mask = st.big_mask;
      big->patch = st.big_patch;
      st.big_swapped = false;
      if (w->cur_prompt != w->return_prompt) {
        if (w->help_shown) unhelp(st);
        shrink(w, st);
      }
    } else if (w->cur_prompt != w->return_prompt && w->cur_prompt != w->big_prompt) {
      if (w->help_shown) unhelp(st);
      shrink(w, st);
    }
  }

  if (w->return_prompt != w->cur_prompt) {
    w->lbx_position[0] = 0;
    const uint16_t rp = w->return_prompt;
    if (!group_of(w, rp) && !(flags_of(w, w->cur_prompt) & pr_bitmap) &&
        (!w->popup_active || !(flags_of(w, rp) & pr_bitmap))) {
      w->group_hit = 0;
      const uint16_t keep_prompt = w->cur_prompt, keep_line = w->cur_line;
      w->cur_prompt = rp;
      w->cur_line = 1;
      if (!w->popup_active || w->ovl_depth) paint_prompt(st, ppm_page_switch);
      if (w->popup_active) {
        w->pws_flags7 |= pws7_prompt_op;
        prompt(pmt_op_patch, 2);
        w->pws_flags7 &= ~pws7_prompt_op;
      }
      w->cur_prompt = keep_prompt;
      w->cur_line = keep_line;
    }
    w->fit_prompt = 0;
    w->fit_width = 0;
    if ((!page_mode(w) || (w->pws_flags2 & pws2_keep_across_open)) && prompt_lists(w)) {
      if (w->pws_flags2 & pws2_skip_funcs_once) {
        w->pws_flags2 &= ~pws2_skip_funcs_once;
      } else if (rec(w, rp)) {
        // The prompt left runs its leaving entries as the current prompt.
        w->left_prompt = w->cur_prompt;
        w->left_line = w->cur_line;
        w->cur_prompt = rp;
        w->cur_line = w->return_line ? w->return_line : 1;
        const uint16_t r = fn_run_left_prompt(nullptr);
        w->cur_prompt = w->left_prompt;
        w->cur_line = w->left_line;
        if (r == 0) return go::end;
      }
    }
  }
  load_input(w);
  load_entry_value(w);
  return go::enter;
}

// Entering the current prompt and taking its input.
// Entering: the changed mark carried over, the entering entries and the automatic list box of
// the prompt entered. -> a step when the loop ends.
std::optional<go> enter_entries(PWS *w, loop_state &st) {
  global_block *gb = globals_block();
  w->key_prompt = w->idle_prompt = 1;
  w->funcs_stopped = 0;
  if (w->pws_flags3 & pws3_input_changed) {
    w->pws_flags3 &= ~pws3_input_changed;
    w->pws_flags1 |= pws1_value_changed;
  } else {
    w->pws_flags1 &= ~pws1_value_changed;
  }
  if (page_mode(w) &&
      (w->pmt_ctl.exit_code == nav_ev_page_next || w->pmt_ctl.exit_code == nav_ev_page_prev))
    w->pws_flags1 &= ~pws1_page_mode;

  if (gb->run_state.load() == gb_shutting_down || !record_present(w) ||
      (w->pws_flags10 & pws10_screen_ended))
    return go::end;
  loadpmtfuncs(w->screen_rec);
  w->list_stopped = 0;

  st.enter_prompt = w->cur_prompt;
  if ((!page_mode(w) || (w->pws_flags2 & pws2_keep_across_open)) && !st.passed_over) {
    if (w->pws_flags2 & pws2_skip_enter) {
      w->pws_flags2 &= ~pws2_skip_enter;
    } else {
      const bool again = w->pws_flags7 & pws7_enter_again;
      w->pws_flags7 &= ~pws7_enter_again;
      if (w->cur_prompt != w->return_prompt || w->cur_line != w->return_line || again) {
        load_input(w);
        if (fn_run_entering() == 0 || (w->pws_flags1 & pws1_end_screen)) return go::end;
      }
    }
    if (w->cur_prompt == 0) w->cur_prompt = 1;
    const bool list_pending = w->pws_flags4 & pws4_auto_list;
    if (list_pending) w->pws_flags4 &= ~pws4_auto_list;
    if (!(list_pending && w->cur_prompt == w->return_prompt)) {
      const uint32_t f = flags_of(w, w->cur_prompt);
      if ((f & pr_auto_list) == pr_auto_list && w->pmt_ctl.exit_code != nav_ev_key &&
          w->mouse_code != 27 &&
          (w->pmt_ctl.exit_code != nav_ev_click || w->click_prompt == w->cur_prompt) &&
          !(w->pws_flags6 & pws6_no_auto_list)) {
        if (!(w->cur_prompt == w->lbx_closed_prompt && w->cur_line == w->lbx_closed_line))
          w->pws_flags4 |= pws4_auto_list;
        w->lbx_closed_prompt = w->lbx_closed_line = 0;
      }
      if (w->cur_prompt != w->lbx_closed_prompt) w->lbx_closed_prompt = w->lbx_closed_line = 0;
    }
    w->pws_flags6 &= ~pws6_no_auto_list;
  }
  return std::nullopt;
}

// A prompt that cannot be entered (display-only, a bar, a bitmap) is passed over. -> go::turn
// when it was.
std::optional<go> enter_pass_over(PWS *w, loop_state &st) {
  if (display_only(w, w->cur_prompt)) {
    const uint32_t f = flags_of(w, w->cur_prompt);
    if ((f & pr_hbar) == pr_hbar) {
      if (w->cur_prompt == w->return_prompt + 1) {
        to_last_prompt();
      } else {
        --w->cur_prompt;
        w->cur_line = 1;
        w->pws_flags1 |= pws1_stay_back;
      }
    } else if (w->return_prompt && (!group_of(w, w->cur_prompt) ||
                                    group_of(w, w->cur_prompt) == group_of(w, w->return_prompt))) {
      to_last_prompt();
    } else {
      const uint16_t g = group_of(w, w->bar_prompt ? w->bar_prompt : w->cur_prompt.load());
      if (g && group_of(w, w->return_prompt) == g) {
        w->cur_prompt = w->return_prompt;
        w->cur_line = w->return_line;
      } else if (g) {
        const int32_t thumb = st.s.thumb_position ? st.s.thumb_position(w->bar_prompt) : 0;
        w->cur_prompt = g;
        w->cur_line = static_cast<uint16_t>(std::max<int32_t>(thumb, 0) + 1);
      }
      if (!(flags_of(w, w->cur_prompt) & 0x10002)) w->pws_flags1 |= pws1_stay_back;
    }
    w->pmt_ctl.exit_code = 0;
    st.passed_over = true;
    return go::turn;
  }
  if ((flags_of(w, w->cur_prompt) & pr_bitmap) && !(flags_of(w, w->cur_prompt) & pr_backwards)) {
    const uint16_t was = w->cur_prompt;
    to_last_prompt();
    if (w->cur_prompt == was)
      w->cur_prompt = static_cast<uint16_t>(was >= w->maxprompt ? 1 : was + 1);
    st.passed_over = true;
    return go::turn;
  }
  return std::nullopt;
}

// The input of the prompt entered, after the screen is brought up to date. -> a step when the
// turn ends here.
std::optional<go> enter_input(PWS *w, loop_state &st) {
  global_block *gb = globals_block();
  redisplay(st);
  if ((w->pws_flags1 & pws1_skip_turn) || w->list_stopped) {
    w->pws_flags1 &= ~pws1_skip_turn;
    w->list_stopped = 0;
    return go::turn;
  }
  if (w->cur_prompt != st.enter_prompt) {
    if (!w->popup_active) return go::turn;
    loadpmtfuncs(w->screen_rec);
  }
  w->funcs_stopped = 0;
  st.passed_over = false;
  if (gb->run_state.load() == gb_shutting_down || !record_present(w)) return go::end;

  load_input(w);
  if (w->skip_input) {
    w->input_skipped = 1;
    if (w->pmt_ctl.exit_code != nav_ev_esc) w->skip_input = 0;
    return go::dispatch;
  }
  w->pws_flags1 &= ~pws1_page_mode;
  if (st.had_release && w->caret_pos > 1 && !(w->edit_state & 0x20))
    w->pws_flags1 |= pws1_caret_at_mark;
  if (changed_bit(w, w->cur_prompt) && (w->changed_map[0] & 1)) {
    w->group_hit = 0;
  } else if (w->cur_prompt != w->last_prompt) {
    w->pws_flags5 |= pws5_new_prompt;
    w->group_hit = 0;
  }
  if (w->pws_flags8 & pws8_group_bar) {
    w->group_hit = 1;
    w->changed_map[0] &= static_cast<uint8_t>(~1u);
  }
  if ((w->pws_flags3 & pws3_quit_now) || gb->run_state.load() == gb_shutting_down ||
      !record_present(w) || (w->pws_flags10 & pws10_screen_ended))
    return go::end;
  nav_input_fn input = nav_current_input();
  if (!input) {
    msg_show(msg_query | msg_caution, "?No prompt input is installed");
    w->pws_flags3 |= pws3_quit_now;
    return go::out;
  }
  {
    // Other threads may paint while the input waits for a key, and the key wait gives back
    // only the level the input took: the loop's own levels are let go of here.
    const uint32_t depth = dc_lock_let_go(w);
    input(w, w->group_hit ? ppm_input_again : ppm_input);
    dc_lock_take_back(w, depth);
  }

  if (gb->run_state.load() == gb_running && record_present(w) &&
      !(w->pws_flags10 & pws10_screen_ended) && !(w->pws_flags1 & pws1_end_screen)) {
    if (w->pws_flags9 & pws9_force_changed) {
      w->pws_flags9 &= ~pws9_force_changed;
      w->pws_flags1 |= pws1_value_changed;
      w->pmt_ctl.end_key = 1;
      w->pmt_ctl.exit_code = 1;
    }
    w->last_prompt = w->cur_prompt;
    w->last_line = w->cur_line;
    w->group_hit = 0x4000;
  }
  if (w->pws_flags3 & pws3_quit_now) return go::out;
  return std::nullopt;
}

// After the input: a click on a multi-line bitmap prompt and a release run their entries; a
// pop-up's free bar and Esc are answered. -> the next step.
go enter_after_input(PWS *w, loop_state &st) {
  if (w->mouse_code == mouse_click && w->click_prompt && w->click_prompt != w->cur_prompt &&
      (flags_of(w, w->click_prompt) & (pr_multi_line | pr_bitmap)) == (pr_multi_line | pr_bitmap)) {
    const uint16_t keep = w->cur_prompt;
    w->cur_prompt = w->click_prompt;
    loadpmtfuncs(w->screen_rec);
    if (prompt_lists(w)) {
      if (!run_prompt_once(w)) return go::end;
      w->cur_prompt = keep;
      w->cur_line = w->click_line ? w->click_line : w->cur_line.load();
      loadpmtfuncs(w->screen_rec);
      if (st.s.stop_funcs) st.s.stop_funcs();
      return go::turn;
    }
    w->cur_prompt = keep;
    loadpmtfuncs(w->screen_rec);
  }

  st.had_release = false;
  if (w->mouse_code == mouse_release) {
    st.had_release = true;
    if (!run_prompt_once(w)) return go::end;
    if (screen_lists(w) && fn_run_screen(nullptr) == 0) return go::end;
    if (global_lists() && fn_run_global(nullptr) == 0) return go::end;
    w->pmt_ctl.exit_code = (value_changed(w) || w->popup_active) ? 1 : 0;
    if (w->click_prompt && w->click_prompt != w->cur_prompt &&
        !(flags_of(w, w->click_prompt) & pr_bitmap))
      w->group_hit = 0;
  }

  const uint32_t cf = flags_of(w, w->cur_prompt);
  if (w->popup_active && w->mouse_code == mouse_click &&
      (cf & (pr_bitmap | pr_free_bar)) == (pr_bitmap | pr_free_bar)) {
    prompt(pmt_op_mask, w->cur_prompt);
    w->cur_prompt = std::max<uint16_t>(w->left_prompt, 15);
    return go::turn;
  }

  if (w->close_popup) w->pmt_ctl.exit_code = nav_ev_esc;
  if (!((!w->popup_active && w->popup_level != 1) || !w->input_skipped)) {
    w->input_skipped = 1;
    if (w->pmt_ctl.exit_code != nav_ev_esc) w->skip_input = 0;
  }
  return go::dispatch;
}

go enter(PWS *w, loop_state &st) {
  if (std::optional<go> g = enter_entries(w, st)) return *g;
  if (std::optional<go> g = enter_pass_over(w, st)) return *g;
  if (std::optional<go> g = enter_input(w, st)) return *g;
  return enter_after_input(w, st);
}

// Page mode: pages follow one another in a ring.
go change_page(PWS *w, uint16_t ev) {
  const int32_t count = w->page_count ? w->page_count : 1;
  int32_t page = w->cur_page ? w->cur_page : 1;
  page = ev == nav_ev_page_next ? (page >= count ? 1 : page + 1) : (page <= 1 ? count : page - 1);
  if (!w->funcs_stopped && page != w->cur_page) acc_goto_page(page);
  return go::turn;
}

// The built-in line operations on the screen's data record.
void delete_line(PWS *w) {
  w->pws_flags1 |= pws1_value_changed;
  w->group_hit = 0;
  const uint16_t g = line_group(w);
  const int16_t line = static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1));
  for_line_prompts(w, g, [&](uint16_t n) {
    fld_del_text(w->screen_data, static_cast<int16_t>(n), line);
    fld_del_dint(w->screen_data, static_cast<int16_t>(n), line);
  });
  if (g && w->cur_line > 1 && !group_line_filled(w, g, w->cur_line)) --w->cur_line;
}

void insert_line(PWS *w) {
  w->pws_flags1 |= pws1_value_changed;
  const uint16_t g = line_group(w);
  const int16_t line = static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1));
  memory_module *d = w->screen_data;
  if (g) {
    for_line_prompts(w, g, [&](uint16_t n) {
      fld_ins_text(d, static_cast<int16_t>(n), line, "");
      fld_ins_dint(d, static_cast<int16_t>(n), line, 0, 0);
      if (n / 8 < sizeof w->changed_map)
        w->changed_map[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
      w->changed_map[0] |= 1;
    });
    return;
  }
  // Without a group the line splits at the caret.
  const std::string text = value_at(w, w->cur_prompt, w->cur_line);
  const size_t at = std::min<size_t>(w->caret_pos > 1 ? w->caret_pos - 1 : 0, text.size());
  const int16_t n = static_cast<int16_t>(w->cur_prompt);
  fld_put(d, n, line, text.substr(0, at).c_str());
  fld_ins_text_after(d, n, line, text.substr(at).c_str());
  fld_ins_dint_after(d, n, line, 0, 0);  // the line split off starts without a value
  if (at > 0) w->pws_flags1 |= pws1_caret_at_mark;
}

void join_line(PWS *w) {
  w->pws_flags1 |= pws1_value_changed;
  if (group_of(w, w->cur_prompt)) return;
  memory_module *d = w->screen_data;
  const int16_t n = static_cast<int16_t>(w->cur_prompt);
  const int16_t line = static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1));
  const std::string text = value_at(w, w->cur_prompt, w->cur_line);
  w->pws_flags1 |= pws1_caret_at_mark;
  w->caret_pos = static_cast<uint16_t>(text.size() + 1);
  if (line >= fld_text_count(d, n)) return;
  const std::string next = value_at(w, w->cur_prompt, static_cast<uint16_t>(line + 1));
  fld_put(d, n, line, (text + next).c_str());
  fld_del_text(d, n, static_cast<int16_t>(line + 1));
  fld_del_dint(d, n, static_cast<int16_t>(line + 1));
}

void duplicate_line(PWS *w, bool whole_group) {
  const uint16_t g = whole_group ? line_group(w) : 0;
  const int16_t line = static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1));
  memory_module *d = w->screen_data;
  for_line_prompts(w, g, [&](uint16_t n) {
    const std::string text = value_at(w, n, static_cast<uint16_t>(line));
    const int64_t v = fld_dint(d, static_cast<int16_t>(n), line);
    fld_ins_text_after(d, static_cast<int16_t>(n), line, text.c_str());
    fld_ins_dint_after(d, static_cast<int16_t>(n), line, static_cast<uint32_t>(v),
                       static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
  });
  w->pws_flags1 |= pws1_stay;
}

// Dispatch: the lists for the event that ended the input, then the built-in operations.
go dispatch(PWS *w, loop_state &st) {
  global_block *gb = globals_block();
  for (;;) {
    w->run_event = w->pmt_ctl.exit_code;
    st.last_dispatch = w->pmt_ctl.exit_code;
    if (page_mode(w) && (value_changed(w) || (w->pws_flags2 & pws2_keep_across_open))) {
      switch (w->pmt_ctl.exit_code) {
        case 17:
          w->run_event = 3;
          break;
        case 18:
          w->run_event = 2;
          break;
        case 19:
          w->run_event = 4;
          break;
        case 20:
          w->run_event = 5;
          break;
        case 23:
        case 24:
          w->run_event = 1;
          break;
        default:
          break;
      }
    }
    // Click moves that the runner made for an event-27 entry are taken back afterwards.
    const bool click_move = w->pmt_ctl.exit_code == nav_ev_click && w->click_prompt &&
                            !(flags_of(w, w->click_prompt) & pr_bitmap);

    for (;;) {
      if (!run_prompt_once(w)) return go::end;
      if (w->pws_flags7 & pws7_lists_twice) {
        w->pws_flags7 &= ~pws7_lists_twice;
        if (!run_prompt_once(w)) return go::end;
        w->pws_flags1 |= pws1_value_changed;
      }
      if (screen_lists(w) && fn_run_screen(nullptr) == 0) return go::end;
      w->pws_flags2 &= ~pws2_reentry_run;
      if (!global_lists()) break;
      w->pws_flags1 &= ~pws1_value_changed;
      if (fn_run_global(nullptr) == 0) return go::end;
      if (!value_changed(w)) break;
      // A global function changed the value: the prompt's and screen's lists see it again.
      std::atomic_ref<int64_t>(gb->shared_result).store(1);
      load_input(w);
      if (w->pmt_ctl.exit_code == 53) {
        if (!run_prompt_once(w)) return go::end;
        w->pmt_ctl.exit_code = 1;
      }
    }

    if (w->pws_flags4 & pws4_auto_list) {
      w->pws_flags12 &= ~pws12_reentry_key;
      const uint32_t depth = dc_lock_let_go(w);
      while (!(w->pws_flags11 & pws11_painted) && gb->run_state.load() == gb_running) win_sleep(1);
      dc_lock_take_back(w, depth);
      dc_take(w);
      if (st.s.auto_list_box) st.s.auto_list_box();
      w->pws_flags4 &= ~pws4_auto_list;
      w->lbx_position[0] = w->cur_prompt;
      w->lbx_position[1] = w->cur_line;
      if (w->pmt_ctl.exit_code == 33) continue;
      if (w->pmt_ctl.exit_code == 31) {
        w->pws_flags6 |= pws6_no_auto_list;
        continue;
      }
      if (w->pmt_ctl.exit_code == 53) {
        if (!run_prompt_once(w)) return go::end;
        if (w->pws_flags3 & pws3_input_changed) {
          w->pws_flags3 &= ~pws3_input_changed;
          w->pws_flags1 |= pws1_value_changed;
        }
      }
    }

    w->pws_flags12 &= ~pws12_reentry_key;
    if (w->pws_flags1 & pws1_end_screen) return go::end;
    if (click_move) {
      w->cur_prompt = w->return_prompt;
      w->cur_line = w->return_line;
      w->list_top = w->list_top_saved;
    }
    w->pws_flags3 &= ~pws3_input_changed;
    break;
  }

  if ((w->pmt_ctl.exit_code == 29 || w->pmt_ctl.exit_code == 30) && prompt_lists(w)) {
    const uint16_t keep = w->cur_prompt, keep_click = w->click_prompt;
    if (w->click_prompt) w->cur_prompt = w->click_prompt;
    loadpmtfuncs(w->screen_rec);
    w->pws_flags14 |= pws14_only_29_30;
    const bool ok = run_prompt_once(w);
    w->pws_flags14 &= ~pws14_only_29_30;
    if (!ok) return go::end;
    w->cur_prompt = keep;
    w->click_prompt = keep_click;
    loadpmtfuncs(w->screen_rec);
  }
  if (w->pws_flags3 & pws3_recheck) {
    w->pws_flags3 &= ~pws3_recheck;
    w->run_type = fn_type_key3;
    const bool ok = run_prompt_once(w) && (!screen_lists(w) || fn_run_screen(nullptr) != 0);
    w->run_type = fn_type_normal;
    if (!ok) return go::end;
  }

  if (page_mode(w)) {
    if (w->pmt_ctl.exit_code == nav_ev_page_next || w->pmt_ctl.exit_code == nav_ev_page_prev)
      return change_page(w, w->pmt_ctl.exit_code);
  } else {
    switch (w->pmt_ctl.exit_code) {
      case nav_ev_esc:
        if (!(fld_dint(w->screen_rec, scr_field::screen_flags_item, 2) & scr_flag_no_esc))
          return go::end;
        break;
      case nav_ev_delete_line:
        delete_line(w);
        break;
      case nav_ev_insert_line:
        insert_line(w);
        break;
      case nav_ev_join_line:
        join_line(w);
        break;
      case nav_ev_key:
        if (w->pmt_ctl.end_key == nav_key_task_box && !(w->pws_flags2 & pws2_no_task_box) &&
            st.s.task_box && st.s.task_box() == 0)
          return go::end;
        if (gb->key_notify_mode == 2 && st.s.key_notify) st.s.key_notify();
        break;
      case nav_ev_dup_line:
        duplicate_line(w, true);
        break;
      case nav_ev_dup_prompt:
        duplicate_line(w, false);
        break;
      default:
        break;
    }
  }

  if (!st.had_release) redisplay(st);
  if (w->button_held && w->drag_prompt) w->changed_map[0] &= static_cast<uint8_t>(~1u);
  return go::turn;
}

// End: the end entries, once.
void finish(PWS *w, loop_state &st) {
  dc_lock_let_go(w);
  PWS *parent = w->parent_pws;
  if (parent && str_compare_nocase(w->screen_name, "directory") != 0)
    parent->pws_flags12 |= pws12_reentry_key;
  if ((w->pws_flags3 & pws3_quit_now) || w->input_only || (w->pws_flags10 & pws10_screen_ended))
    return;
  w->pws_flags1 &= ~pws1_end_screen;
  fn_run_end();
  unhelp(st);
  shrink(w, st);
  w->run_event = 0;
  w->pmt_ctl.exit_code = 0;
  if (w->popup_level) --w->popup_level;
}

}  // namespace

extern "C" {

void scrnexec() {
  PWS *w = pws_preamble();
  if (!w) return;
  trace_scope trace(trace_id::scrnexec);
  global_block *gb = globals_block();
  if (gb->run_state.load() != gb_running || !record_present(w) ||
      (w->pws_flags10 & pws10_screen_ended))
    return;
  dc_take(w);

  loop_state st;
  st.s = current_services();
  pmt_paint_hooks_now(&st.paint);
  go g = w->input_only == 1 ? go::enter : start(w, st);
  for (;;) {
    switch (g) {
      case go::turn:
        g = turn(w, st);
        break;
      case go::enter:
        g = enter(w, st);
        break;
      case go::dispatch:
        g = dispatch(w, st);
        break;
      case go::end:
        finish(w, st);
        return;
      case go::out:
        // The lock is never kept past the loop: the next screen of this work space needs it.
        dc_lock_let_go(w);
        return;
    }
  }
}

// The page switch proper (paint, cursor on the new page) is swap_page_3's; the answer is the
// page shown afterwards.
int32_t swap_page(int32_t page) {
  trace_scope trace(trace_id::swap_page);
  swap_page_3(static_cast<uint16_t>(std::clamp(page, 0, 0xFFFF)));
  PWS *w = pws_preamble();
  return w ? w->cur_page : 0;
}

void nav_set_input(nav_input_fn input) {
  std::lock_guard<std::mutex> g(services_lock);
  input_fn = input;
}

nav_input_fn nav_current_input() {
  std::lock_guard<std::mutex> g(services_lock);
  return input_fn;
}

nav_services nav_current_services() {
  return current_services();
}

void nav_set_services(const nav_services *s) {
  std::lock_guard<std::mutex> g(services_lock);
  services = s ? *s : nav_services{};
}

}  // extern "C"
