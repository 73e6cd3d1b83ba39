// Prompt operations: label lookup, prompt() and the small operations around it (show, hide,
// vanish, erase, highlight, flags, menu letters, the remembered prompt, pop-up end, painting
// on and off), on the calling thread's work space and under its paint lock.
#include "screen/nav/prompt_ops.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bytes.h"
#include "draw/colours.h"
#include "draw/draw.h"
#include "global_block.h"
#include "platform/ui/keys.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"

namespace {

constexpr uint8_t shown_hidden = 1;
constexpr uint8_t shown_visible = 255;
constexpr int label_misses_kept = 1000;

// Display modes.
constexpr uint16_t mode_row_again = 0x404A;  // the current line once more
constexpr uint16_t mode_lolite = 0x484A;
constexpr uint16_t mode_show = 0x103;

// Paint hooks, process-wide.
std::mutex hooks_lock;
pmt_paint_hooks paint_hooks{};

pmt_paint_hooks hooks() {
  std::lock_guard<std::mutex> g(hooks_lock);
  return paint_hooks;
}

// Quiet label misses.
std::mutex misses_lock;
std::vector<std::string> misses;

void log_miss(const PWS *w, const char *label) {
  char screen[sizeof w->screen_name + 1];
  std::memcpy(screen, w->screen_name, sizeof w->screen_name);
  screen[sizeof w->screen_name] = 0;
  std::lock_guard<std::mutex> g(misses_lock);
  if (misses.size() >= label_misses_kept) misses.erase(misses.begin());
  misses.push_back(std::string(screen) + ": " + label);
}

prompt_rec *rec(const PWS *w, int n) {
  if (n < 1 || n > w->maxprompt || n > pws_prompts) return nullptr;
  return w->prompt_recs[n];
}

// The cursor values an operation borrows for a paint.
struct cursor_save {
  PWS *w;
  uint16_t prompt, line;
  explicit cursor_save(PWS *pw) : w(pw), prompt(pw->cur_prompt), line(pw->cur_line) {}
  ~cursor_save() {
    w->cur_prompt = prompt;
    w->cur_line = line;
  }
};

int32_t paint(const pmt_paint_hooks &h, uint16_t mode) {
  return h.display_prompt ? h.display_prompt(mode) : 1;
}
void flush(const pmt_paint_hooks &h) {
  if (h.flush) h.flush();
}
void bar(const pmt_paint_hooks &h, int16_t on) {
  if (h.hi_lo_bar) h.hi_lo_bar(on, 0);
}

// Label lookup on a screen record.
uint16_t find_label(const PWS *caller, memory_module *screen_rec, const char *label) {
  if (!screen_rec) return 0;
  char want[scr_label_max + 1] = {};
  int len = 0;
  while (label && len < scr_label_max && label[len] &&
         static_cast<unsigned char>(label[len]) != text_sep_element) {
    want[len] = label[len];
    ++len;
  }
  want[len] = 0;
  str_upper(want);
  if (len > 0) {
    const int32_t n = fld_text_count(screen_rec, scr_field::label);
    for (int32_t i = 1; i <= n && i <= INT16_MAX; ++i) {
      const char *t = fld_text(screen_rec, scr_field::label, static_cast<int16_t>(i));
      if (std::strncmp(t, want, len) != 0) continue;
      const unsigned char after = static_cast<unsigned char>(t[len]);
      if (after == 0 || after == text_sep_element) return static_cast<uint16_t>(i);
    }
  }
  // A miss answers 0, never a prompt that exists: a caller that writes to the answer without
  // a test then writes nowhere.
  if (caller->pws_flags6 & pws6_quiet_labels) {
    log_miss(caller, want);
  } else {
    std::string text = std::string(pmt_label_missing) + want + " not found";
    if (text.size() > pmt_label_message_max) text.resize(pmt_label_message_max);
    msg_show(msg_query | msg_caution, text.c_str());
  }
  return 0;
}

// Sets, then clears, bits of the low half of prompt n's flag value in field 34.
void change_stored_flags(PWS *w, uint16_t n, uint32_t set, uint32_t clear) {
  if (!w->screen_rec) return;
  const int64_t v = sb_text_to_int64(fld_text(w->screen_rec, scr_field::flags, n));
  uint32_t lo = low_word(v);
  lo |= set;
  lo &= ~clear;
  char text[32];
  sb_int64_to_text(lo, high_word(v), text, sizeof text - 1);
  fld_put(w->screen_rec, scr_field::flags, n, text);
}

void change_flags(PWS *w, uint32_t flags, uint16_t n) {
  uint32_t set = 0, clear = 0;
  if (flags & 0x40) set |= pr_no_auto_place;
  if (flags & 0x400) set |= pr_backwards;
  if (flags & 0x100000) set |= pr_editor;
  if (flags & 0x80) clear |= pr_no_auto_place;
  if (flags & 0x800) clear |= pr_backwards;
  if (flags & 0x200000) clear |= pr_editor;
  if (!w->screen_rec) return;
  change_stored_flags(w, n, set, clear);
  const uint16_t kept = w->cur_prompt;
  w->cur_prompt = n;
  pokescreenarrays(w->screen_rec);
  w->cur_prompt = kept;
}

void paint_screen(PWS *w, const pmt_paint_hooks &h, uint32_t flags) {
  int16_t mode = 0;
  if (flags & pmt_op_patch) mode |= ppm_patch;
  if (flags & pmt_op_mask) mode |= ppm_data;
  if (mode == 0) mode = ppm_page_switch;
  if (flags & 0x8) mode |= ppm_whole_list;
  if (w->pws_flags10 & pws10_next_bare) {
    w->pws_flags10 &= ~pws10_next_bare;
    mode |= ppm_default;
  } else if (flags & pmt_op_hide) {
    mode |= ppm_default;
  }
  if (h.scrndspl) h.scrndspl(mode);
}

void paint_prompt_n(PWS *w, const pmt_paint_hooks &h, uint32_t flags, uint16_t n) {
  const prompt_rec *np = rec(w, n);
  const prompt_rec *cp = rec(w, w->cur_prompt);
  const int16_t bar_group = w->bar_group;
  uint16_t mode = 0;
  if ((flags & pmt_op_current) || ((flags & pmt_op_bar_down) && bar_group > 0 && cp &&
                                   cp->group == bar_group && np->group == bar_group))
    mode = ppm_current;
  if (flags != pmt_op_patch_screen) {
    if (!(flags & (pmt_op_patch | pmt_op_mask))) {
      mode |= ppm_patch | ppm_data;
    } else {
      if (flags & pmt_op_patch) mode |= ppm_patch;
      if (flags & pmt_op_mask) mode |= ppm_data;
    }
  }
  if (flags & pmt_op_patch_screen) mode |= ppm_body_done;
  // A prompt lit in the current colours while the cursor is on another (a status line its
  // program shows) gets no focus frame: the frame marks the cursor's prompt, and no move of the
  // cursor would take it off this one again. The frame is the set's top colour: it takes the
  // face's for the paint.
  uint32_t *const frame = &w->prompt_mask_set[cs_top];
  const uint32_t kept_frame = *frame;
  const bool lit_elsewhere = (flags & pmt_op_current) && n != w->cur_prompt;
  if (lit_elsewhere) *frame = w->prompt_mask_set[cs_face];
  cursor_save cursor(w);
  if (flags & pmt_op_keep_line) {
    mode |= ppm_whole_list | ppm_one_line;
    w->cur_prompt = n;
  } else if (n != w->cur_prompt) {
    if (w->cur_line != 0) w->cur_line = 1;
    w->cur_prompt = n;
  }
  const int16_t kept_group = w->bar_group;
  const uint16_t kept_line = w->bar_line;
  const uint16_t line = w->cur_line;
  const uint16_t g = np->group;
  if ((flags & pmt_op_row) && g) {
    for (int k = g; k <= w->maxprompt && rec(w, k) && rec(w, k)->group == g; ++k) {
      if (k == n) continue;
      w->cur_prompt = static_cast<uint16_t>(k);
      w->cur_line = 0;
      paint(h, mode);
    }
    w->cur_prompt = n;
    w->cur_line = line;
  }
  if (!g || g != (w->bar_group < 0 ? -w->bar_group : w->bar_group)) w->bar_group = 0;
  paint(h, mode);
  flush(h);
  if ((flags & pmt_op_row) && g) bar(h, 1);
  if (w->bar_group && (flags & pmt_op_bar_down)) {
    const uint32_t kept = w->pws_flags8 & pws8_group_bar;
    w->pws_flags8 |= pws8_group_bar;
    bar(h, 0);
    w->pws_flags8 = (w->pws_flags8 & ~pws8_group_bar) | kept;
  }
  w->bar_group = kept_group;
  w->bar_line = kept_line;
  if (lit_elsewhere) *frame = kept_frame;
}

void show_one(PWS *w, const pmt_paint_hooks &h, uint16_t n) {
  prompt_rec *p = rec(w, n);
  if (w->bar_group) {
    bar(h, 0);
    w->bar_group = 0;
  }
  // Visible before it is painted, so that the painter does not pass it over.
  if (p->shown != 0) p->shown = shown_visible;
  p->flags &= ~pr_hidden;
  cursor_save cursor(w);
  w->cur_prompt = n;
  w->cur_line = 1;
  paint(h, mode_show);
}

void light(uint16_t n, uint16_t line, bool high) {
  PWS *w = pws_preamble();
  if (!w || !rec(w, n)) return;
  const pmt_paint_hooks h = hooks();
  dc_keep lock(w);
  cursor_save cursor(w);
  w->cur_prompt = n;
  w->cur_line = line;
  if (high) w->bar_line = 0;
  paint(h, high ? mode_row_again : mode_lolite);
  flush(h);
}

// A letter for the menu keys: the first one of a prompt text is its key.
bool menu_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c >= 0x80 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA5) || (c >= 0xE0 && c <= 0xEF);
}

bool menu_matches(const char *text, int key) {
  auto end = [](unsigned char c) { return c == 0 || c == text_sep_element; };
  const unsigned char *t = reinterpret_cast<const unsigned char *>(text);
  int i = 0;
  while (!end(t[i]) && !menu_letter(t[i])) ++i;
  if (end(t[i])) return false;
  if (str_upper_char(t[i]) == key) return true;
  for (; !end(t[i]) && !end(t[i + 1]) && !end(t[i + 2]); ++i)
    if (t[i] == '{' && str_upper_char(t[i + 1]) == key && t[i + 2] == '}') return true;
  return false;
}

bool hidden(const prompt_rec *p) {
  if (p->shown == shown_hidden) return true;
  if (p->shown == shown_visible) return false;
  return p->flags & pr_hidden;
}

}  // namespace

extern "C" {

uint16_t pmtlbl(const char *label) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  return find_label(w, w->screen_rec, label);
}

uint16_t pmtlbl_ext(int16_t which, const char *label) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  if (which == 0) return find_label(w, w->screen_rec, label);
  if (which == -1 && w->parent_pws) return find_label(w, w->parent_pws->screen_rec, label);
  return 0;
}

int32_t pmt_label_misses() {
  std::lock_guard<std::mutex> g(misses_lock);
  return static_cast<int32_t>(misses.size());
}

int32_t pmt_label_miss_at(int32_t i, char *text, int32_t max) {
  std::lock_guard<std::mutex> g(misses_lock);
  if (i < 0 || i >= static_cast<int32_t>(misses.size()) || !text || max < 1) return 1;
  std::strncpy(text, misses[i].c_str(), max - 1);
  text[max - 1] = 0;
  return 0;
}

void pmt_label_misses_clear() {
  std::lock_guard<std::mutex> g(misses_lock);
  misses.clear();
}

void prompt(uint32_t flags, uint16_t n) {
  PWS *w = pws_preamble();
  if (!w || w->maxprompt == 0 || n > w->maxprompt || !(flags & pmt_op_any)) return;
  enum { whole, no_dc, patches, paint_n, hide, show, change, redisplay } what;
  if (flags & pmt_op_screen)
    what = whole;
  else if (!w->hdc_draw)
    what = no_dc;
  else if ((flags & pmt_op_patch_screen) && !(flags & (pmt_op_patch | pmt_op_mask)))
    what = patches;
  else if (flags & pmt_op_paint)
    what = paint_n;
  else if (flags & pmt_op_hide)
    what = hide;
  else if (flags & pmt_op_show)
    what = show;
  else if (flags & pmt_op_flags)
    what = change;
  else
    what = redisplay;
  if (what == no_dc) return;
  const bool one_prompt = what == paint_n || what == hide || what == show || what == change;
  if (one_prompt && !rec(w, n)) return;  // prompt 0, or one without a record

  const pmt_paint_hooks h = hooks();
  dc_keep lock(w);
  const uint32_t flags4 = w->pws_flags4;
  w->pws_flags4 |= pws4_in_prompt;
  switch (what) {
    case whole:
      paint_screen(w, h, flags);
      break;
    case patches:
      if (h.scrndspl) h.scrndspl(2);
      if (const prompt_rec *c = rec(w, w->cur_prompt);
          c && c->group && !(w->pws_flags12 & pws12_no_row_repaint))
        paint(h, mode_row_again);
      break;
    case paint_n:
      paint_prompt_n(w, h, flags, n);
      break;
    case hide: {
      prompt_rec *p = rec(w, n);
      if (p->shown != shown_hidden) {
        p->shown = shown_hidden;
        p->flags |= pr_hidden;
        VanishPrompt(n);
      }
      break;
    }
    case show:
      show_one(w, h, n);
      break;
    case change:
      change_flags(w, flags, n);
      break;
    default:
      if (h.redisplay) h.redisplay();
      break;
  }
  w->pws_flags4 = flags4;
}

void show_prompt(uint16_t n) {
  prompt(pmt_op_show, n);
}

void hide_prompt(uint16_t n) {
  prompt(pmt_op_hide, n);
}

void vanish(uint16_t n, int16_t state) {
  PWS *w = pws_preamble();
  if (!w || n == 0) return;
  prompt_rec *p = rec(w, n);
  if (!p) return;
  if ((state == 1 && p->shown == shown_hidden) || (state == -1 && p->shown == shown_visible))
    return;
  if (state == 1) {
    if (w->screen_rec) {
      fld_put(w->screen_rec, scr_field::visibility, n, "1");
      change_stored_flags(w, n, pr_hidden, 0);
    }
    prompt(pmt_op_hide, n);
  } else if (state == -1) {
    if (w->screen_rec) {
      fld_put(w->screen_rec, scr_field::visibility, n, "0");
      change_stored_flags(w, n, 0, pr_hidden);
    }
    prompt(pmt_op_show, n);
  }
  p->shown = static_cast<uint8_t>(state & 0xFF);
}

void VanishPrompt(uint16_t n) {
  PWS *w = pws_preamble();
  if (!w || !w->hwnd || (w->pws_flags14 & pws14_erasing)) return;
  prompt_rec *p = rec(w, n);
  if (!p) return;
  w->pws_flags14 |= pws14_erasing;
  const pmt_paint_hooks h = hooks();
  {
    dc_keep lock(w);
    if (h.select_clip) h.select_clip(nullptr);
    if ((w->pws_flags3 & pws3_help_shown) && !w->help_excluded) {
      if (h.exclude_help) h.exclude_help();
      w->help_excluded = 1;
    }
    const bool wallpaper = globals_block()->wallpaper_erase && h.wallpaper_erase;
    if (wallpaper) {
      h.wallpaper_erase(n, 8);
    } else {
      p->flags |= pr_hidden;
      p->shown = shown_hidden;
      const bool mask_only = w->pws_flags13 & pws13_vanish_mask;
      const bool patch_only = !mask_only && (w->pws_flags13 & pws13_vanish_patch);
      const bool one_cell = mask_only || patch_only;
      int32_t r[4] = {0, 0, -1, -1};
      bool any = false;
      auto add = [&](const prompt_cell &c) {
        if (!c.width || !c.height) return;
        const int32_t cell[4] = {c.x, c.y, c.x + c.width - 1, c.y + c.height - 1};
        if (!any) {
          std::memcpy(r, cell, sizeof r);
        } else {
          r[0] = std::min(r[0], cell[0]);
          r[1] = std::min(r[1], cell[1]);
          r[2] = std::max(r[2], cell[2]);
          r[3] = std::max(r[3], cell[3]);
        }
        any = true;
      };
      if (!mask_only) add(p->patch);
      if (!patch_only) add(p->mask);
      if (any && !(w->pws_flags10 & pws10_no_paint)) {
        std::memcpy(w->clip_rect, r, sizeof r);
        w->hdc_draw = w->hdc_back;
        const uint32_t kept10 = w->pws_flags10 & pws10_erasing;
        w->pws_flags10 |= pws10_erasing;
        lock.let_go();
        {
          // The whole screen paints into the back buffer with the cursor values as they are.
          cursor_save cursor(w);
          const int16_t bar_group = w->bar_group;
          const uint16_t bar_line = w->bar_line, group_hit = w->group_hit;
          const int32_t region[4] = {r[0], r[1], r[2] + 1, r[3] + 1};
          if (one_cell && h.select_clip) h.select_clip(region);
          prompt(pmt_op_screen, 0);
          if (one_cell && h.select_clip) h.select_clip(nullptr);
          w->bar_group = bar_group;
          w->bar_line = bar_line;
          w->group_hit = group_hit;
        }
        if (h.copy_to_window) h.copy_to_window(r);
        std::memset(w->clip_rect, 0, sizeof w->clip_rect);
        w->hdc_draw = w->hdc_window;
        w->pws_flags10 = (w->pws_flags10 & ~pws10_erasing) | kept10;
      }
      if (one_cell) {
        p->flags &= ~pr_hidden;
        p->shown = 0;
      }
    }
  }
  w->pws_flags14 &= ~pws14_erasing;
}

void hilite(uint16_t n, uint16_t line) {
  light(n, line, true);
}

void lolite(uint16_t n, uint16_t line) {
  light(n, line, false);
}

uint64_t action(uint16_t n) {
  PWS *w = pws_preamble();
  const prompt_rec *p = w ? rec(w, n) : nullptr;
  if (!p) return 0;
  return static_cast<uint64_t>(p->flags) | (static_cast<uint64_t>(p->flags2) << 32);
}

uint16_t get_rowcol() {
  PWS *w = pws_preamble();
  const prompt_rec *p = w ? rec(w, w->cur_prompt) : nullptr;
  if (!p) return 0;
  if (w->cur_line == 0) w->cur_line = 1;
  return p->mask.x;
}

void to_last_prompt() {
  PWS *w = pws_preamble();
  if (!w || w->return_prompt == 0) return;
  if (w->return_prompt == w->cur_prompt) {
    w->pws_flags1 &= ~pws1_stay;
    w->cur_prompt = 1;
    w->click_prompt = 0;
  } else {
    w->pws_flags1 |= pws1_stay | pws1_keep_line;
    w->cur_prompt = w->return_prompt;
    w->cur_line = w->return_line;
  }
}

void menu() {
  PWS *w = pws_preamble();
  if (!w) return;
  const int key = str_upper_char(static_cast<unsigned char>(w->input_buf[0]));
  const uint16_t cur = w->cur_prompt;
  if (w->screen_data && rec(w, cur)) fld_put(w->screen_data, static_cast<int16_t>(cur), 0, "");
  const int n = w->maxprompt;
  for (int i = 1; i <= n && w->screen_rec; ++i) {
    const int k = (cur + i - 1) % n + 1;  // after the current one, wrapping, up to it
    const prompt_rec *p = rec(w, k);
    if (!p || hidden(p) || (p->flags & (pr_editor | pr_bitmap | pr_no_auto_place))) continue;
    if (!menu_matches(fld_text(w->screen_rec, scr_field::patch_text, static_cast<int16_t>(k)), key))
      continue;
    if (k != cur) {
      w->cur_prompt = static_cast<uint16_t>(k);
      w->cur_line = 1;
      prompt(pmt_op_current, static_cast<uint16_t>(k));
    }
    break;
  }
  w->pws_flags1 |= pws1_stay;
}

int16_t popscreen() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  w->pws_flags1 |= pws1_end_screen;
  w->popup_active = 0;
  const pmt_paint_hooks h = hooks();
  if (!h.key_state) return 0;
  // Presses made while the pop-up ended are read once, so that nothing acts on them later.
  h.key_state(ui_vk_cancel);
  h.key_state(ui_vk_escape);
  h.key_state(ui_vk_f1 + 8);
  return static_cast<int16_t>(h.key_state(ui_vk_lbutton));
}

void stop_painting() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->pws_flags3 |= pws3_no_paint;
  w->pws_flags10 |= pws10_no_paint;
}

void start_painting() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->pws_flags3 &= ~pws3_no_paint;
  w->pws_flags10 &= ~pws10_no_paint;
}

void blankscreen() {
  PWS *w = pws_preamble();
  if (w) w->pws_flags2 |= pws2_blank;
}

void pmt_set_paint_hooks(const pmt_paint_hooks *h) {
  std::lock_guard<std::mutex> g(hooks_lock);
  paint_hooks = h ? *h : pmt_paint_hooks{};
}

void pmt_paint_hooks_now(pmt_paint_hooks *out) {
  if (out) *out = hooks();
}

}  // extern "C"
