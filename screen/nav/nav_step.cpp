// Navigation step: turns the event that ended the last input into the next current prompt and
// line, with the move rules of the events, follow-on prompts, coupled groups, frames, the group's
// line bar and the geometric searches for the nearest prompt in a direction.
#include "screen/nav/nav_step.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "global_block.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/access.h"
#include "rt/field.h"
#include "rt/string.h"
#include "screen/defs/record_text.h"
#include "screen/nav/prompt_ops.h"
#include "trace_frame.h"

namespace {

constexpr uint16_t key_stay = 311;         // event 13 with this key stays
constexpr int32_t best_start = 10000;      // a search takes only distances below this
constexpr uint16_t whole_prompt = 0xFFFF;  // hot_spot_onoff: the frame of the whole prompt

// Frame flags and display modes the step paints with.
constexpr uint16_t frame_left = 8;
constexpr uint16_t frame_line = 72;
constexpr uint16_t frame_target = 0;
constexpr int16_t repaint_screen = 7;

prompt_rec *rec(const PWS *w, int n) {
  if (n < 1 || n > w->maxprompt || n > pws_prompts) return nullptr;
  return w->prompt_recs[n];
}

// flags as the visibility override makes them.
uint32_t seen_flags(const prompt_rec *p) {
  uint32_t f = p->flags;
  if (p->shown == 1) f |= pr_hidden;
  if (p->shown == 255) f &= ~pr_hidden;
  return f;
}

bool display_only(const prompt_rec *p) {
  return (p->flags & pr_control) && (p->flags2 & pr2_scroll_bar);
}

bool not_enterable(const prompt_rec *p) {
  return !p || (seen_flags(p) & (pr_hidden | pr_bitmap | pr_no_auto_place)) || display_only(p);
}

bool multi_line(const prompt_rec *p) {
  return (p->flags & pr_multi_line) || (display_only(p) && (p->flags & pr_bitmap));
}

bool on_page(const PWS *w, int n, const prompt_rec *p, int page) {
  if (p->page == 0) return true;
  if (p->page != 255) return p->page == page;
  return w->screen_rec &&
         page_listed(fld_text(w->screen_rec, scr_field::page, static_cast<int16_t>(n)), page);
}

int first_listed_page(const PWS *w, int n) {
  if (!w->screen_rec) return 0;
  return str_to_int(fld_text(w->screen_rec, scr_field::page, static_cast<int16_t>(n)));
}

pmt_paint_hooks hooks() {
  pmt_paint_hooks h;
  pmt_paint_hooks_now(&h);
  return h;
}

// One step of one work space.
class stepper {
 public:
  explicit stepper(PWS *w) : w_(w) {}
  void run();

  nav_pos near_vertical(nav_pos from, bool below) const;
  nav_pos near_horizontal(nav_pos from, bool right) const;

 private:
  // Groups and values.
  uint16_t group_of(int n) const {
    const prompt_rec *p = rec(w_, n);
    return p ? p->group : 0;
  }
  bool in_group(int n, uint16_t g) const { return g && group_of(n) == g; }
  int group_last(uint16_t g) const {
    int k = g;
    while (in_group(k + 1, g)) ++k;
    return k;
  }
  // The prompt that counts for the lines of n: its group's first, or n itself.
  const prompt_rec *leader(int n) const {
    const uint16_t g = group_of(n);
    const prompt_rec *f = g ? rec(w_, g) : nullptr;
    return f ? f : rec(w_, n);
  }
  int top_of(int n) const {
    const prompt_rec *p = leader(n);
    return p && p->top_line ? p->top_line : 1;
  }
  int visible_of(int n) const {
    const prompt_rec *p = leader(n);
    return p && p->page_lines ? p->page_lines : 1;
  }
  // Most lines n (or its group) may hold; 0 = no limit.
  int max_of(int n) const {
    const prompt_rec *p = leader(n);
    return p && p->max_lines > 0 ? p->max_lines : 0;
  }
  bool within_max(int n, int line) const {
    const int m = max_of(n);
    return m == 0 || line <= m;
  }
  bool has_text(int n, int line) const {
    if (!w_->screen_data || line < 1 || line > INT16_MAX) return false;
    const char *t = fld_text(w_->screen_data, static_cast<int16_t>(n), static_cast<int16_t>(line));
    return t[0] && static_cast<unsigned char>(t[0]) != text_sep_element;
  }
  int filled_lines(int n) const {
    if (!w_->screen_data) return 0;
    for (int k = fld_text_count(w_->screen_data, static_cast<int16_t>(n)); k > 0; --k)
      if (has_text(n, k)) return k;
    return 0;
  }
  // The same over the members of n's group (n alone without one).
  bool row_has_text(int n, int line) const {
    const uint16_t g = group_of(n);
    if (!g) return has_text(n, line);
    for (int k = g; in_group(k, g); ++k)
      if (has_text(k, line)) return true;
    return false;
  }
  int row_filled(int n) const {
    const uint16_t g = group_of(n);
    if (!g) return filled_lines(n);
    int most = 0;
    for (int k = g; in_group(k, g); ++k) most = std::max(most, filled_lines(k));
    return most;
  }
  // The group's first member the cursor may enter; the group's first prompt when none.
  int first_enterable(uint16_t g) const {
    for (int k = g; in_group(k, g); ++k)
      if (!not_enterable(rec(w_, k))) return k;
    return g;
  }

  nav_pos move(uint16_t ev, nav_pos c) const;
  nav_pos move_next(nav_pos c) const;
  nav_pos move_down(nav_pos c) const;
  nav_pos move_up(nav_pos c) const;
  nav_pos move_back(nav_pos c) const;
  bool acceptable(nav_pos c) const;
  void moved_mark(uint16_t ev, int start_prompt);
  nav_pos follow_on(uint16_t ev, nav_pos left, nav_pos t) const;
  // The follow-on from column from to column to of the same line leads back to the left.
  bool closes_line(int from, int to) const {
    const prompt_rec *f = rec(w_, from), *t = rec(w_, to);
    return f && t && f->mask.x && t->mask.x && t->mask.x <= f->mask.x;
  }
  static bool forward(uint16_t ev) { return ev == 1 || ev == 4 || ev == 13 || ev == 27; }
  void upkeep(nav_pos left, nav_pos &t);

  PWS *w_;
  int extra_ = 0;  // empty lines allowed below the last filled one
};

bool stepper::acceptable(nav_pos c) const {
  const prompt_rec *p = rec(w_, c.prompt);
  if (not_enterable(p)) return false;
  const uint32_t f1 = w_->pws_flags1;
  if ((p->flags & pr_backwards) && (!(f1 & pws1_tab_skip) || (f1 & pws1_skip_turn))) return false;
  if ((p->flags2 & pr2_one_shot) && (w_->pws_flags4 & pws4_one_shot)) return false;
  return true;
}

nav_pos stepper::move_next(nav_pos c) const {
  const uint16_t g = group_of(c.prompt);
  const uint16_t line = c.line;
  if (g) {
    const int last = group_last(g);
    if (c.prompt != last) return {static_cast<uint16_t>(c.prompt + 1), line};
    if (row_has_text(c.prompt, line) && within_max(c.prompt, line + 1))
      return {g, static_cast<uint16_t>(line + 1)};
    return {static_cast<uint16_t>(last + 1), 1};
  }
  const prompt_rec *p = rec(w_, c.prompt);
  if (p && (p->flags & pr_multi_line) && has_text(c.prompt, line) && within_max(c.prompt, line + 1))
    return {c.prompt, static_cast<uint16_t>(line + 1)};
  return {static_cast<uint16_t>(c.prompt + 1), 1};
}

nav_pos stepper::move_down(nav_pos c) const {
  const uint16_t g = group_of(c.prompt);
  if (!g) {
    const int next = extra_ ? filled_lines(c.prompt) + 1 : c.line + 1;
    if (!has_text(c.prompt, c.line) || !within_max(c.prompt, next)) return move_next(c);
    return {c.prompt, static_cast<uint16_t>(next)};
  }
  // The line below a typed one is reached, the empty one below the last typed line included:
  // a new line is begun there.
  const int next = c.line + 1;
  const bool there = row_has_text(c.prompt, next) || row_has_text(c.prompt, c.line) ||
                     (extra_ && next <= row_filled(c.prompt) + extra_);
  if (there && within_max(c.prompt, next)) return {c.prompt, static_cast<uint16_t>(next)};
  return {static_cast<uint16_t>(group_last(g) + 1), 1};
}

nav_pos stepper::move_up(nav_pos c) const {
  if (c.line > 1) {
    const int up = std::max(1, c.line - 1 - extra_);
    return {c.prompt, static_cast<uint16_t>(up)};
  }
  // From the first line: back to the prompt whose follow-on prompt is this one.
  for (int k = w_->maxprompt; k >= 1; --k) {
    const prompt_rec *p = rec(w_, k);
    if (k != c.prompt && p && p->order == c.prompt) return {static_cast<uint16_t>(k), 1};
  }
  const uint16_t g = group_of(c.prompt);
  int before = (g ? g : c.prompt) - 1;
  if (before < 1) before = w_->maxprompt;
  if (const uint16_t bg = group_of(before)) before = first_enterable(bg);
  return {static_cast<uint16_t>(before), 1};
}

// Back the way Tab came: to the prompt whose follow-on prompt is this one. In a line, the
// column linked to this one on the same line; from the column the line's closing link leads
// to, the previous line's last column, or on the first line the prompt that leads into the
// lines. {0, 0}: no link names this prompt.
nav_pos stepper::move_back(nav_pos c) const {
  const uint16_t g = group_of(c.prompt);
  int closing = 0, outside = 0;
  for (int k = w_->maxprompt; k >= 1; --k) {
    const prompt_rec *p = rec(w_, k);
    if (k == c.prompt || !p || p->order != c.prompt) continue;
    if (!in_group(k, g)) {
      if (!outside) outside = k;
    } else if (closes_line(k, c.prompt)) {
      if (!closing) closing = k;
    } else {
      return {static_cast<uint16_t>(k), c.line};
    }
  }
  if (closing && c.line > 1) return {static_cast<uint16_t>(closing), uint16_t(c.line - 1)};
  if (outside) return {static_cast<uint16_t>(outside), 1};
  return {0, 0};
}

nav_pos stepper::move(uint16_t ev, nav_pos c) const {
  const prompt_rec *p = rec(w_, c.prompt);
  const uint16_t g = group_of(c.prompt);
  switch (ev) {
    case 0:
      if (not_enterable(p) && !(p && (p->flags & pr_backwards))) return move_next(c);
      return c;
    case 1:
      return move_next(c);
    case 2:
      return move_down(c);
    case 3:
      return move_up(c);
    case 4:
    case 27:
      if (g && c.prompt != group_last(g)) return {static_cast<uint16_t>(c.prompt + 1), c.line};
      return {static_cast<uint16_t>(c.prompt + 1), 1};
    case 5:
      if (const nav_pos b = move_back(c); b.prompt) return b;
      if (g && c.prompt != g) return {static_cast<uint16_t>(c.prompt - 1), c.line};
      if (g && c.line > 1)
        return {static_cast<uint16_t>(group_last(g)), static_cast<uint16_t>(c.line - 1)};
      return {static_cast<uint16_t>(c.prompt - 1), 1};
    case 7: {
      if (c.line > 1) {
        const prompt_rec *l = leader(c.prompt);
        const int top = l ? l->top_line : 0;
        if (top == 0 || c.line == top) return {c.prompt, 1};
        return {c.prompt, static_cast<uint16_t>(top)};
      }
      if (g && c.prompt != g) return {static_cast<uint16_t>(first_enterable(g)), 1};
      return {1, 1};
    }
    case 8: {
      const int top = top_of(c.prompt);
      if (g && c.line > top) return {c.prompt, static_cast<uint16_t>(top)};
      return {c.prompt, static_cast<uint16_t>(std::max(1, c.line - visible_of(c.prompt)))};
    }
    case 9: {
      const int last_visible = top_of(c.prompt) + visible_of(c.prompt) - 1;
      int line = g && c.line < last_visible ? last_visible : c.line + visible_of(c.prompt);
      if (const int m = max_of(c.prompt)) line = std::min(line, m);
      line = std::min(line, std::max(1, row_filled(c.prompt)));
      return {c.prompt, static_cast<uint16_t>(std::max(1, line))};
    }
    case 10: {
      if (!p || !multi_line(p)) return c;
      int line = row_filled(c.prompt) + 1;
      // Never past the most lines the prompt may hold.
      if (const int m = max_of(c.prompt)) line = std::min(line, m);
      return {c.prompt, static_cast<uint16_t>(std::max(1, line))};
    }
    case 13:
      if (w_->pmt_ctl.end_key == key_stay) return c;
      if (p && multi_line(p)) return move_next(c);
      return {static_cast<uint16_t>(c.prompt + 1), c.line};
    case 17:
      return near_vertical(c, false);
    case 18:
      return near_vertical(c, true);
    case 19:
      return near_horizontal(c, true);
    case 20:
      return near_horizontal(c, false);
    case 39: {
      // From the current prompt on, wrapping once: the first one shown on this page.
      const int n = w_->maxprompt;
      for (int i = 0; i < n; ++i) {
        const int k = (c.prompt - 1 + i) % n + 1;
        const prompt_rec *q = rec(w_, k);
        if (!q || (seen_flags(q) & 0x34002) || display_only(q)) continue;
        if (!on_page(w_, k, q, w_->cur_page)) continue;
        return {static_cast<uint16_t>(k), k == c.prompt ? c.line : uint16_t(1)};
      }
      return c;
    }
    default:  // 6, 11, 12, 14, 15, 16, 23, 24 and the events without a move: stay
      return c;
  }
}

bool own_move(uint16_t ev) {
  return ev <= 20 || ev == 23 || ev == 24 || ev == 27 || ev == 39;
}

void stepper::moved_mark(uint16_t ev, int start_prompt) {
  switch (ev) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 23:
    case 24:
    case 27:
      w_->pws_flags1 |= pws1_moved;
      break;
    case 6:
    case 10:
    case 14:
    case 15:
      if (!(w_->pws_flags6 & pws6_stay_quiet)) {
        w_->pws_flags1 |= pws1_moved;
      } else {
        const prompt_rec *p = rec(w_, start_prompt);
        if (!(p && (p->flags & pr_backwards))) w_->pws_flags6 &= ~pws6_stay_quiet;
      }
      break;
    default:
      break;
  }
}

// A move away from a prompt with a follow-on prompt goes there instead.
nav_pos stepper::follow_on(uint16_t ev, nav_pos left, nav_pos t) const {
  // The links say where the cursor goes on from a prompt, not where it goes back to.
  if (ev == 3 || ev == 5 || ev == 7 || ev == 8 || (ev >= 17 && ev <= 20)) return t;
  const prompt_rec *l = rec(w_, left.prompt);
  if (!l || !l->order || !rec(w_, l->order)) return t;
  // A follow-on of another page gives way to the first prompt of the page shown (the header's
  // last prompt leads into the lines on theirs, into the card on the card's); with none, to the
  // move's own. Taken as it stands, the lines' ring of follow-ons would hold the cursor for ever
  // on a page that does not show them.
  const int page = w_->cur_page ? w_->cur_page : 1;
  if (!on_page(w_, l->order, rec(w_, l->order), page)) {
    for (int k = 1; k <= w_->maxprompt; ++k) {
      const prompt_rec *q = rec(w_, k);
      if (q && q->page && on_page(w_, k, q, page) && acceptable({uint16_t(k), 1}))
        return {uint16_t(k), 1};
    }
    return t;
  }
  const uint16_t g = l->group;
  if (!g || !in_group(l->order, g))
    return g && in_group(t.prompt, g) ? t : nav_pos{l->order, t.line};
  // The columns of a line lead round to each other. The link that leads back to a column on
  // the left ends the line: forward, a typed line goes on to the next line's column and an
  // empty one (the line below the last typed) leaves the lines.
  if (closes_line(left.prompt, l->order) && forward(ev) && row_has_text(left.prompt, left.line) &&
      within_max(left.prompt, left.line + 1))
    return {l->order, static_cast<uint16_t>(left.line + 1)};
  // A move out of the lines is not pulled back onto the line's columns.
  if (!in_group(t.prompt, g)) return t;
  return {l->order, t.line};
}

void stepper::upkeep(nav_pos left, nav_pos &t) {
  const pmt_paint_hooks h = hooks();
  prompt_rec *lp = rec(w_, left.prompt);
  prompt_rec *tp = rec(w_, t.prompt);
  if (!lp || !tp) return;
  if (h.hot_spot_onoff) {
    h.hot_spot_onoff(frame_left, &lp->mask, w_->display_mask_set, left.prompt, whole_prompt, 0);
    const prompt_rec *first = lp->group ? rec(w_, lp->group) : nullptr;
    // The left prompt's line is framed again in the colours it is shown in: the row's while the
    // cursor stays on that row, the display colours once it goes to another. The current
    // prompt's colours there left its focus frame standing on a prompt the cursor had left.
    if (first && in_group(t.prompt, lp->group) && first->page_lines > 1 &&
        (t.line == 1 || t.line == first->page_lines))
      h.hot_spot_onoff(frame_line, &lp->mask,
                       t.line == left.line ? globals_block()->list_row_set : w_->display_mask_set,
                       left.prompt, t.line, 0);
    h.hot_spot_onoff(frame_target, &tp->mask, w_->prompt_mask_set, t.prompt, whole_prompt, 0);
  }
  if (w_->bar_group && !(tp->flags & pr_bitmap) && !w_->button_held && w_->drag_started) {
    const uint32_t kept = w_->pws_flags8 & pws8_group_bar;
    w_->pws_flags8 |= pws8_group_bar;
    if (tp->group && (w_->bar_group == tp->group || w_->bar_group == -tp->group)) {
      if (h.hi_lo_bar) h.hi_lo_bar(1, 0);
    } else {
      if (h.hi_lo_bar) h.hi_lo_bar(0, 0);
      w_->bar_group = 0;
    }
    w_->pws_flags8 = (w_->pws_flags8 & ~pws8_group_bar) | kept;
  }
  if (!tp->group || tp->group != lp->group) {
    w_->group_hit = 0;
    if (tp->page_lines <= 1) t.line = 1;
  }
}

void stepper::run() {
  PWS *w = w_;
  if (w->maxprompt == 0 || !rec(w, 1)) return;
  // 1. Where the step starts.
  nav_pos left{w->cur_prompt.load(), std::max<uint16_t>(w->cur_line, 1)};
  if (left.prompt == 0 || left.prompt > w->maxprompt) left.prompt = 1;
  if (!rec(w, left.prompt)) left = {1, 1};
  const nav_pos before{w->cur_prompt, w->cur_line};
  if (w->pws_flags10 & pws10_extra_lines) {
    w->pws_flags10 &= ~pws10_extra_lines;
    extra_ = 2;
  }
  nav_pos t = left;
  const pmt_paint_hooks h = hooks();

  // 2. A pending click.
  uint16_t clicked = w->click_prompt;
  if (clicked > 999) clicked = static_cast<uint16_t>(clicked - 1000);
  if (const prompt_rec *c = rec(w, clicked)) {
    if (display_only(c) && c->group) {
      // A click on a display-only column lands on the row's first enterable column.
      int k = c->group;
      while (in_group(k, c->group) && not_enterable(rec(w, k))) ++k;
      clicked = in_group(k, c->group) ? static_cast<uint16_t>(k) : 0;
      c = rec(w, clicked);
    }
    if (c && (!(c->flags & pr_bitmap) || c->shown == 1)) {
      t.prompt = clicked;
      if (!(w->pws_flags1 & pws1_keep_line)) t.line = w->click_line ? w->click_line : 1;
      if ((c->flags & (pr_backwards | pr_bitmap)) != (pr_backwards | pr_bitmap))
        w->pws_flags1 |= pws1_stay;
    }
  }

  // 3. A repaint, or a stay.
  const bool repaint = w->pws_flags1 & pws1_repaint;
  bool done = false;
  if (repaint) {
    if (h.scrndspl) h.scrndspl(repaint_screen);
    if (!(w->pws_flags1 & pws1_page_mode) && h.display_prompt)
      h.display_prompt(ppm_repaint_current);
    w->pws_flags1 &= ~pws1_repaint;
  }
  if (repaint || (w->pws_flags1 & pws1_stay)) {
    w->pws_flags1 &= ~pws1_stay;
    prompt_rec *p = rec(w, t.prompt);
    if (p->page && !on_page(w, t.prompt, p, w->cur_page))
      acc_goto_page(p->page == 255 ? first_listed_page(w, t.prompt) : p->page);
    // A scroll bar stays one: its bit 0x2 of flags2 is what makes it a bar.
    if (!(p->flags & pr_control)) p->flags2 &= ~pr2_scroll_bar;
    if (!(seen_flags(p) & pr_hidden)) {
      w->pws_flags1 |= pws1_moved;
      done = true;
    }
  }

  // 4. The move of the event.
  if (!done) {
    const uint16_t event = w->pmt_ctl.exit_code;
    uint16_t ev = event;
    const nav_pos start = t;
    moved_mark(ev, start.prompt);
    nav_pos cur = start;
    int wraps = 0;
    bool found = false, ended = false;
    for (int rep = 0; rep < nav_max_repeats; ++rep) {
      if (rep >= nav_as_tab_after && !own_move(ev)) ev = 4;
      nav_pos c = move(ev, cur);
      if (c.prompt > w->maxprompt) {
        if (++wraps > nav_max_wraps) {
          // Nothing on the screen can be entered.
          w->pws_flags1 |= pws1_end_screen;
          t = left;
          found = ended = true;
          break;
        }
        c = {1, 1};
      }
      if (c.prompt == 0) c.prompt = w->maxprompt;
      if (c.line == 0) c.line = 1;
      if (acceptable(c)) {
        t = c;
        found = true;
        break;
      }
      cur = c;
      w->pws_flags1 &= ~(pws1_moved | pws1_skip_turn);
      if (ev == 7 || ev == 14 || ev == 25) ev = 1;
    }
    if (!found) {
      t = start;
      w->pws_flags1 |= pws1_moved;
    }
    // 5. Follow-on prompt, frames, the group's bar.
    if (t.prompt != left.prompt && !ended) {
      t = follow_on(event, left, t);
      upkeep(left, t);
    }
  }

  // The prompt the cursor took its last input at, when its program has put the cursor
  // elsewhere since (a document filed, the next line's column chosen): its frame comes off as
  // the left prompt's does, or it stays standing where the cursor no longer is.
  if (w->last_prompt != left.prompt && w->last_prompt != t.prompt && h.hot_spot_onoff)
    if (const prompt_rec *was = rec(w, w->last_prompt))
      h.hot_spot_onoff(frame_left, &was->mask, w->display_mask_set, w->last_prompt, whole_prompt,
                       0);

  // 6. The new position.
  w->cur_prompt = t.prompt;
  w->cur_line = t.line ? t.line : 1;
  w->click_prompt = 0;
  w->click_line = 0;
  if (w->cur_prompt != before.prompt) {
    w->step_prompt = before.prompt;
    w->step_line = before.line;
  }
}

// Line geometry of a mask cell.
int32_t inner_height(const prompt_cell &m) {
  return static_cast<int32_t>(m.height) - m.edge_bottom - m.edge_top;
}

bool searchable(const prompt_rec *p, bool by_x) {
  if (!p || p->shown == 1 || (p->flags & (pr_hidden | pr_bitmap | pr_no_auto_place))) return false;
  return by_x ? p->mask.x != 0 : p->mask.y != 0;
}

nav_pos stepper::near_vertical(nav_pos from, bool below) const {
  trace_scope trace(trace_id::near_vertical);
  const prompt_rec *cp = rec(w_, from.prompt);
  if (!cp) return from;
  const prompt_cell &cm = cp->mask;
  const int32_t lines = cp->page_lines ? cp->page_lines : 1;
  const int32_t line_h = inner_height(cm) / lines;
  const int32_t top = cm.y + cm.edge_top;
  const int32_t r = below ? top + line_h * (from.line - top_of(from.prompt)) : top;
  const int32_t cx = cm.x + cm.edge_left;
  int32_t best = best_start;
  nav_pos found = from;
  for (int k = w_->maxprompt; k >= 1; --k) {
    const prompt_rec *p = rec(w_, k);
    if (k == from.prompt || !searchable(p, false)) continue;
    const prompt_cell &m = p->mask;
    int32_t gap;
    if (below) {
      gap = m.y + m.edge_top - r;
      if (gap <= 0) continue;
    } else {
      gap = r - (m.y + m.height - m.edge_bottom);
      if (gap <= 0) continue;
    }
    const int32_t d = 4 * gap + std::abs(m.x + m.edge_left - cx);
    if (d < best) {  // not on ties: the higher number, found first, keeps them
      best = d;
      found.prompt = static_cast<uint16_t>(k);
    }
  }
  if (found.prompt != from.prompt) {
    int line = top_of(found.prompt);
    if (!below) line += visible_of(found.prompt) - 1;
    found.line = static_cast<uint16_t>(std::max(1, line));
  }
  return found;
}

nav_pos stepper::near_horizontal(nav_pos from, bool right) const {
  trace_scope trace(trace_id::near_horizontal);
  const prompt_rec *cp = rec(w_, from.prompt);
  if (!cp) return from;
  const prompt_cell &cm = cp->mask;
  const int32_t h = inner_height(cm) / (cp->page_lines ? cp->page_lines : 1);
  const int32_t g = cm.y + cm.edge_top + (from.line - top_of(from.prompt)) * h + h / 2;
  int32_t best = best_start;
  nav_pos found = from;
  for (int k = w_->maxprompt; k >= 1; --k) {
    const prompt_rec *p = rec(w_, k);
    if (k == from.prompt || !searchable(p, true)) continue;
    const prompt_cell &m = p->mask;
    if (right ? m.x <= cm.x : m.x >= cm.x) continue;
    int32_t t = 0;
    if (m.y + m.height < g)
      t = m.height + g - m.y;
    else if (m.y > g)
      t = m.y - g;
    if (t > m.height) t *= 10;
    const int32_t d = t * 16 + std::abs(static_cast<int32_t>(m.x) - cm.x);
    if (d < best) {
      best = d;
      found.prompt = static_cast<uint16_t>(k);
    }
  }
  if (found.prompt == from.prompt) return found;
  const prompt_rec *p = rec(w_, found.prompt);
  const prompt_cell &m = p->mask;
  int32_t u = inner_height(m) / (p->page_lines ? p->page_lines : 1);
  if (u <= 0) u = globals_block()->line_height;
  if (u <= 0) u = 1;
  const int32_t inner_top = m.y + m.edge_top;
  const int32_t wy = g - inner_top < u / 2
                         ? inner_top
                         : std::min<int32_t>(g, m.y + m.height - m.edge_bottom - u / 2);
  const int32_t down = std::max<int32_t>(0, (wy - inner_top) / u);
  found.line = static_cast<uint16_t>(std::max(1, top_of(found.prompt) + down));
  return found;
}

// Takes the work space's step for the scope, unless a step of it is already under way.
class step_guard {
 public:
  explicit step_guard(PWS *w) : w_(w), first_(w->nav_depth.fetch_add(1) == 0) {}
  ~step_guard() { w_->nav_depth.fetch_sub(1); }
  step_guard(const step_guard &) = delete;
  step_guard &operator=(const step_guard &) = delete;
  bool first() const { return first_; }

 private:
  PWS *w_;
  bool first_;
};

}  // namespace

extern "C" {

void nav_step_pws(PWS *pws) {
  if (!pws) return;
  trace_scope trace(trace_id::nav_step);
  // Only the outermost step of a work space moves it; another work space's step (a screen
  // opened from a paint hook, a screen thread) is a step of its own.
  step_guard guard(pws);
  if (!guard.first()) return;
  pws_use(pws, +1);
  stepper(pws).run();
  pws_use(pws, -1);
}

void nav_step() {
  nav_step_pws(pws_preamble());
}

nav_pos nav_near_vertical(PWS *pws, nav_pos from, int below) {
  if (!pws) return from;
  return stepper(pws).near_vertical(from, below != 0);
}

nav_pos nav_near_horizontal(PWS *pws, nav_pos from, int right) {
  if (!pws) return from;
  return stepper(pws).near_horizontal(from, right != 0);
}

}  // extern "C"
