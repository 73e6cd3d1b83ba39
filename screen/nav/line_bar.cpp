// The line bar of coupled groups (the frame of the current line across every member), the page
// switch with the cursor it remembers per page, and the shared first shown line of a group.
#include "screen/nav/line_bar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/input.h"
#include "common/rt/access.h"
#include "draw/colours.h"
#include "draw/draw.h"
#include "global_block.h"
#include "platform/gfx/region.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/field.h"
#include "rt/string.h"
#include "screen/mouse/hot_spots.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/big_prompt.h"
#include "screen/paint/screen_paint.h"
#include "screen/upper.h"
#include "trace_frame.h"

namespace {

constexpr uint16_t bar_frame = 0x48;  // hot_spot_onoff: one line, full right edge

bool hidden(const prompt_rec *p) {
  if (p->shown == 1) return true;
  if (p->shown == 255) return false;
  return p->flags & pr_hidden;
}

// Whether a member of a group: the group's first prompt, or one naming it.
bool in_group(const prompt_rec *p, uint16_t n, uint16_t group) {
  return p->group == group || (n == group && p->group == 0);
}

// Whether prompt n lies on page: its page, or 255 with the page's number in its page list.
bool on_page(PWS *w, uint16_t n, const prompt_rec *p, uint16_t page) {
  if (p->page == page) return true;
  if (p->page != 255 || !w->screen_rec) return false;
  char list[201];
  str_copy(fld_text(w->screen_rec, scr_field::page, static_cast<int16_t>(n)), list, 200);
  char num[8];
  std::snprintf(num, sizeof num, "%u", page);
  return str_find_exact(list, num) > 0;
}

// acc_goto_page (what programs and the page keys call) shows a page through the page switch:
// the new page painted and the cursor put on it. Before the first paint, or in a work space
// without a screen, only the page number changes: the first paint shows that page. A screen
// painted once stays so when the mark of its latest paint is taken off (as when a screen over
// it ends, until it is painted again): only the number changed there left the cursor on a
// prompt of the page before, which takes no key, and the loop ran for ever.
int32_t goto_page(int32_t n) {
  PWS *w = trace_current_pws();
  if (!w) return 0;
  if (n < 1) return w->cur_page;
  const bool painted = (w->pws_flags11 & pws11_painted) || (w->pws_flags10 & pws10_painted);
  if (w->screen_rec && w->maxprompt && painted) {
    if (n != w->cur_page) swap_page_3(static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n));
  } else if (n <= (w->page_count ? w->page_count : 255)) {
    w->cur_page = static_cast<uint8_t>(n);
  }
  return w->cur_page;
}

struct page_hook {
  page_hook() {
    acc_hooks h{};
    acc_get_hooks(&h);
    h.goto_page = goto_page;
    acc_set_hooks(&h);
  }
  ~page_hook() {
    acc_hooks h{};
    acc_get_hooks(&h);
    if (h.goto_page == goto_page) h.goto_page = nullptr;
    acc_set_hooks(&h);
  }
};
const page_hook at_load;

void clear_clip(PWS *w) {
  if (w->report_clip_rgn) {
    gfx_region_delete(static_cast<gfx_region *>(w->report_clip_rgn));
    w->report_clip_rgn = nullptr;
  }
  if (w->hdc_draw) gfx_select_clip(static_cast<gfx_dc *>(w->hdc_draw), nullptr);
  if (w->hdc_back) gfx_select_clip(static_cast<gfx_dc *>(w->hdc_back), nullptr);
}

// Cuts the enlarged prompt's mask cell out of both contexts' clip areas when it lies across p.
void exclude_big(PWS *w, uint16_t n, const prompt_rec *p) {
  const prompt_rec *big = pws_prompt_slot(w, w->big_prompt);
  if (!big || w->big_prompt == n) return;
  const int bl = big->mask.x, br = big->mask.x + big->mask.width;
  if (br <= p->mask.x || bl >= p->mask.x + p->mask.width) return;
  for (void *d : {w->hdc_draw, w->hdc_back}) {
    auto *dc = static_cast<gfx_dc *>(d);
    if (!dc || (d == w->hdc_back && w->hdc_draw != w->hdc_window)) continue;
    gfx_region *all = gfx_region_create_rect(0, 0, gfx_dc_width(dc), gfx_dc_height(dc));
    gfx_region *cut = gfx_region_create_rect(bl, big->mask.y, br, big->mask.y + big->mask.height);
    if (all && cut && gfx_region_combine(all, all, cut, gfx_rgn_diff) != gfx_rgn_error)
      gfx_select_clip(dc, all);
    if (all) gfx_region_delete(all);
    if (cut) gfx_region_delete(cut);
  }
}

}  // namespace

extern "C" {

void hi_lo_bar(int16_t show, int16_t flags) {
  PWS *w = pws_preamble();
  if (!w) return;
  if (w->bar_busy || (w->pws_flags10 & pws10_row_pass) || (w->pws_flags8 & pws8_busy) ||
      show == static_cast<int16_t>(w->bar_state))
    return;
  w->bar_state = static_cast<uint16_t>(show);
  dc_guard lock(w);
  w->bar_busy = 1;
  bool go = true;
  if ((flags & bar_take_current) == bar_take_current) {
    const prompt_rec *cur = pws_prompt_slot(w, w->cur_prompt);
    w->bar_line = w->cur_line;
    w->bar_group = static_cast<int16_t>(cur ? cur->group : 0);
    if (!w->bar_group) go = false;
  }
  if (w->bar_group < 0) w->bar_group = static_cast<int16_t>(-w->bar_group);
  const uint16_t group = static_cast<uint16_t>(w->bar_group);
  const prompt_rec *leader = pws_prompt_slot(w, group);
  if (go && leader) {
    const uint16_t top = leader->top_line ? leader->top_line : 1;
    const uint16_t lines = leader->page_lines ? leader->page_lines : 1;
    if (w->bar_line >= top && w->bar_line < top + lines) {
      pmt_paint_hooks h{};
      pmt_paint_hooks_now(&h);
      for (uint16_t n = group; n <= w->maxprompt; ++n) {
        prompt_rec *p = pws_prompt_slot(w, n);
        if (!p || !in_group(p, n, group)) break;
        clear_clip(w);
        if (!(flags & bar_all_prompts) &&
            (hidden(p) || (p->flags2 & pr2_scroll_bar) || p->shown == 1))
          continue;
        exclude_big(w, n, p);
        if (w->pws_flags8 & pws8_group_bar) {
          const uint16_t prompt = w->cur_prompt, line = w->cur_line;
          w->cur_prompt = n;
          w->cur_line = w->bar_line;
          if (h.display_prompt)
            h.display_prompt(ppm_whole_list | ppm_one_line | ppm_data | (show ? ppm_current : 0));
          w->cur_prompt = prompt;
          w->cur_line = line;
        } else if (show) {
          hot_spot_onoff(bar_frame, &p->mask, w->prompt_mask_set, n, w->bar_line - top + 1, 0);
        } else {
          // A negative line asks for the frame to come off again, in the colours the line was
          // painted in: the painter gives the face the normal (or protected) background.
          uint32_t set[16];
          std::memcpy(set, w->display_mask_set, sizeof set);
          const bool prot = p->flags & pr_no_auto_place;
          set[cs_fill] = set[prot ? cs_fill_prot : cs_fill_norm];
          set[cs_face] = set[prot ? cs_back_prot : cs_back];
          hot_spot_onoff(bar_frame, &p->mask, set, n, top - w->bar_line - 1, 0);
        }
      }
      clear_clip(w);
    }
  }
  if (!show) {
    w->bar_group = 0;
    w->bar_line = 0;
  }
  w->bar_busy = 0;
}

void swap_page_3(uint16_t page) {
  PWS *w = pws_preamble();
  if (!w || globals_block()->run_state.load() != gb_running ||
      (w->pws_flags10 & pws10_screen_ended))
    return;
  clear_clip(w);
  shrink_big_prompt();
  zap_bitmap();
  w->fit_prompt = 0;
  w->group_hit = 0;
  w->fit_width = 0;
  w->painted_group = 0;
  // Before the first paint the highest page is not known yet.
  if (w->page_count && page > w->page_count) page = w->page_count;
  if (!w->cur_prompt) w->cur_prompt = 1;

  const prompt_rec *cur = pws_prompt_slot(w, w->cur_prompt);
  if (w->cur_page >= 1 && w->cur_page <= bar_pages && cur &&
      (cur->page == 0 || cur->page == w->cur_page)) {
    w->page_prompt[w->cur_page - 1] = w->cur_prompt;
    w->page_line[w->cur_page - 1] = w->cur_line;
  }
  if (w->help_shown) unhelp();
  dc_guard lock(w);

  w->cur_page = static_cast<uint8_t>(page > 255 ? 255 : page);
  {
    const uint16_t prompt = w->cur_prompt, line = w->cur_line;
    scr_disply(ppm_page_switch);
    w->cur_prompt = prompt;
    w->cur_line = line;
  }

  if (page >= 1 && page <= bar_pages) {
    cur = pws_prompt_slot(w, w->cur_prompt);
    bool placed = false;
    if (cur && cur->group) {
      // In a coupled group: the member of the new page nearest in column.
      const uint16_t group = cur->group;
      int best_d = 10000;
      uint16_t best = 0;
      for (uint16_t n = 1; n <= w->maxprompt; ++n) {
        const prompt_rec *q = pws_prompt_slot(w, n);
        if (!q || !in_group(q, n, group) || q->page != page ||
            (q->flags & (pr_hidden | pr_bitmap | pr_no_auto_place)))
          continue;
        const int d = std::abs(static_cast<int>(q->mask.x) - static_cast<int>(cur->mask.x));
        if (d < best_d) {
          best_d = d;
          best = n;
        }
      }
      if (best) {
        w->cur_prompt = best;
        w->pws_flags1 |= pws1_stay;
        placed = true;
      }
    }
    if (!placed && (w->pws_flags1 & pws1_stay) && cur && on_page(w, w->cur_prompt, cur, page))
      placed = true;
    if (!placed) {
      const uint16_t remembered = w->page_prompt[page - 1];
      if (remembered) {
        w->cur_prompt = remembered;
        w->cur_line = w->page_line[page - 1] ? w->page_line[page - 1] : 1;
        w->pws_flags1 |= pws1_stay;
      } else {
        w->pws_flags1 &= ~pws1_stay;
      }
    }
  }
  if (!(w->pws_flags1 & pws1_stay)) {
    uint16_t first = 0;
    for (uint16_t n = 1; n <= w->maxprompt && !first; ++n) {
      const prompt_rec *q = pws_prompt_slot(w, n);
      if (!q || (q->flags & (pr_hidden | pr_backwards | pr_bitmap | pr_no_auto_place)) ||
          q->shown == 1)
        continue;
      if (q->page == 0 || on_page(w, n, q, page)) first = n;
    }
    if (first) {
      w->cur_prompt = first;
      w->cur_line = 1;
      w->pws_flags1 |= pws1_stay;
    } else {
      w->cur_prompt = 0;
      w->cur_line = 1;
      w->pmt_ctl.exit_code = 1;
    }
  }
  w->pws_flags3 &= ~pws3_no_paint;
}

uint16_t get_topline(uint16_t n) {
  PWS *w = pws_preamble();
  const prompt_rec *p = pws_prompt_slot(w, n);
  if (!p) return 1;
  const prompt_rec *first = p->group ? pws_prompt_slot(w, p->group) : p;
  if (!first) return 1;
  return first->top_line ? first->top_line : 1;
}

void put_topline(uint16_t n, uint16_t line) {
  PWS *w = pws_preamble();
  const prompt_rec *p = pws_prompt_slot(w, n);
  if (!p) return;
  if (prompt_rec *first = p->group ? pws_prompt_slot(w, p->group) : w->prompt_recs[n])
    first->top_line = line;
}

}  // extern "C"
