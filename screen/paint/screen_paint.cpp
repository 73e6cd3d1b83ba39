// Screen painting: the whole-screen paint of every prompt of the shown page, the repaint of the
// prompts whose values changed, the one-try device-context lock and the registration of the
// painter in the hooks of the prompt operations, the colour schemes and the navigation loop.
#include "screen/paint/screen_paint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/input.h"
#include "common/pws_atomic.h"
#include "draw/colours.h"
#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "host.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/region.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "screen/defs/record_text.h"
#include "screen/mouse/scroll_bars.h"
#include "screen/nav/line_bar.h"
#include "screen/nav/nav_loop.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/big_prompt.h"
#include "screen/paint/bitmaps.h"
#include "screen/paint/buttons.h"
#include "screen/paint/prompt_cell.h"
#include "screen/paint/prompt_paint.h"
#include "screen/paint/zoom.h"
#include "screen/run/run_outside.h"
#include "screen/upper.h"

namespace {

// The value includes no NUL. set_caption and the reads of patch text and default use the same
// bound, and default values go through the record's own copy, so no buffer here is sized from it.
constexpr int text_max = 1219;  // characters of a patch text or default the painter takes
constexpr int template_len = 299;
constexpr uint16_t host_cmd_activate_screen = 206;
constexpr int window_wait_ms = 2000;  // a host that never answers must not hang the screen

// A label marks its prompt with a character at its first or second place.
bool label_mark(const std::string &label, char c) {
  // The size tests come before the indexing, so an empty or one-character label is never read past
  // its text. With c = '!', the labels "!B" and "0!" match and "AB!" does not.
  return (!label.empty() && label[0] == c) || (label.size() > 1 && label[1] == c);
}

// The shown byte outranks the flag: 1 hides the prompt, 255 shows it even with pr_hidden set, and
// any other value leaves the decision to pr_hidden. The page step in paint_prompts writes 1 and
// 255 here, so a page change overrides what was there.
bool hidden_now(const prompt_rec *p, uint32_t flags) {
  if (p->shown == 1) return true;
  if (p->shown == 255) return false;
  return flags & pr_hidden;
}

// The cell is x, y, width, height while r is left, top, right, bottom. The tests include the
// edges, so mere touching counts: a cell with x 10 and width 20 reaches 30 and overlaps a
// rectangle that starts at 30. This errs towards painting a prompt too many rather than leaving a
// gap.
bool overlaps(const prompt_cell &c, const int32_t *r) {
  return c.x <= r[2] && c.x + c.width >= r[0] && c.y <= r[3] && c.y + c.height >= r[1];
}

gfx_dc *dc_of(void *p) {
  return static_cast<gfx_dc *>(p);
}

// The strips along the top, right and bottom edge of the window in the display patch fill.
void paint_frame_strips(PWS *w) {
  gfx_dc *dc = dc_of(w->hdc_draw);
  if (!dc) return;
  const int right = gfx_dc_width(dc), bottom = gfx_dc_height(dc);
  gfx_brush *b = gfx_brush_create_solid(w->display_patch_set[cs_fill] & 0xFFFFFF);
  if (!b) return;
  // Each rectangle is left, top, right, bottom. For a context of 200 by 100 they are 1,0 to 200,2,
  // then 198,0 to 200,100, then 0,98 to 200,100.
  const gfx_rect strips[3] = {
      {1, 0, right, 2}, {right - 2, 0, right, bottom}, {0, bottom - 2, right, bottom}};
  dc_paint(w, [&](gfx_dc *d) {
    int r = 0;
    for (const gfx_rect &s : strips) r |= gfx_fill_rect(d, &s, b);
    return r;
  });
  gfx_brush_delete(b);
}

// The background copy of a window that has none yet: the size of the window's context.
void make_back_copy(PWS *w) {
  // An existing copy is kept, so scr_disply can call this on every paint. Without a window context
  // there is no size to take, and the copy is left for a later paint.
  if (w->hdc_back || !w->hdc_window) return;
  gfx_dc *win = dc_of(w->hdc_window);
  gfx_dc *back =
      gfx_dc_create_image(gfx_dc_width(win), gfx_dc_height(win), gfx_image_rgb24, nullptr);
  if (!back) return;
  gfx_set_bk_mode(back, gfx_bk_transparent);
  gfx_set_stretch_mode(back, 3);  // COLORONCOLOR
  // Both fields hold the same pointer, so the context and its bitmap are one object and not two to
  // be freed separately.
  w->hdc_back = back;
  w->back_bitmap = back;  // freed with the work space
}

// The caption of a screen without a window: the menu entry whose command names the screen.
bool command_names(const std::string &cmd, const std::string &name) {
  // An empty name would be a prefix of every command, so it is refused first. After the prefix,
  // compared without regard to case, the command must end or go on with '/', ',' or " /": for the
  // name ORDERS, "orders/x" and "orders /x" match but "ORDERS2" and "ORDERS x" do not.
  if (name.empty() || cmd.size() < name.size()) return false;
  if (str_compare_n_nocase(cmd.c_str(), name.c_str(), static_cast<int32_t>(name.size())) != 0)
    return false;
  if (cmd.size() == name.size()) return true;
  const std::string rest = cmd.substr(name.size());
  return rest[0] == '/' || rest[0] == ',' || rest.compare(0, 2, " /") == 0;
}

// The menu record pairs element m of field 8, the text, with element m of field 23, the entry
// holding the command. The first entry that names the screen gives the caption. If none does, a
// caption already there stays, and the screen name is used when there is none.
void set_caption(PWS *w) {
  global_block *gb = globals_block();
  memory_module *menu = gb->menu_rec;
  if (!menu || fld_text_count(menu, 8) == 0) return;
  // strnlen bounds the read, because a name that fills the whole array has no NUL. The name is
  // later compared both as stored and trimmed.
  std::string name(w->screen_name, strnlen(w->screen_name, sizeof w->screen_name));
  char trimmed[200];
  std::snprintf(trimmed, sizeof trimmed, "%s", name.c_str());
  str_trim(trimmed);
  for (int16_t m = 1; m < INT16_MAX; ++m) {
    const std::string text = text_element(fld_text(menu, 8, m), text_max);
    if (text.empty()) break;
    const std::string entry = text_element(fld_text(menu, 23, m), text_max);
    const unsigned char first = entry.empty() ? 0 : static_cast<unsigned char>(entry[0]);
    // The command starts after eight characters, so an entry of eight or fewer has none and
    // substr(8) below always has something to take. An unusable entry is skipped, whereas an empty
    // text in field 8 ends the search.
    if (first < 1 || first > 127 || entry.size() <= 8) continue;
    std::string cmd = entry.substr(8);
    // One ')' and then one blank are dropped in that order, so a remainder of ") ORDERS" is
    // compared as "ORDERS".
    if (!cmd.empty() && cmd[0] == ')') cmd.erase(0, 1);
    if (!cmd.empty() && cmd[0] == ' ') cmd.erase(0, 1);
    if (command_names(cmd, name) || command_names(cmd, trimmed)) {
      std::snprintf(gb->caption, sizeof gb->caption, "%s", text.c_str());
      return;
    }
  }
  if (!gb->caption[0]) std::snprintf(gb->caption, sizeof gb->caption, "%s", name.c_str());
}

// A screen without a window asks the host for one and waits until it is there.
void ask_for_window(PWS *w) {
  global_block *gb = globals_block();
  // The flag must be cleared before the request goes out. A flag left from an earlier window would
  // end the wait at once, and a clear after the send could wipe out the answer.
  w->pws_flags3 &= ~pws3_window_made;
  // The lock is let go at whatever depth it is held, since a thread that needs it to make the
  // window could not go on while this one sleeps. The same depth is taken back at the end, so the
  // releases of the callers still balance.
  const uint32_t depth = dc_lock_let_go(w);
  host_send(gb->panes[6], w, host_msg_command, host_cmd_make_window, reinterpret_cast<intptr_t>(w));
  int waited = 0;
  while (!(w->pws_flags3 & pws3_window_made) && gb->run_state.load() == gb_running &&
         waited++ < window_wait_ms)
    win_sleep(1);
  // The second wait gets its own full count, so the two together can take 2000 + 2000 sleeps of at
  // least a millisecond. Both end early when the run state leaves gb_running, and neither reports
  // a timeout, so the caller must look at the contexts itself.
  waited = 0;
  while (gb->resize_busy.load() && gb->run_state.load() == gb_running && waited++ < window_wait_ms)
    win_sleep(1);
  dc_lock_take_back(w, depth);
}

// A label lookup that says nothing when the screen has no such label.
uint16_t pmtlbl_quiet(PWS *w, const char *label) {
  // The whole flag word is put back, not just the quiet bit, so a caller that already had the bit
  // set keeps it. Any other change made to this word during the lookup is undone as well.
  const uint32_t keep = w->pws_flags6;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t n = pmtlbl(label);
  w->pws_flags6 = keep;
  return n;
}

// A text into buf of size bytes, cut to fit and NUL-ended (the texts hold no NUL).
void put_text(char *buf, size_t size, const std::string &text) {
  // size must be at least 1, as size - 1 is unsigned and would wrap at 0.
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buf, text.data(), n);
  buf[n] = 0;
}

// The paint of one prompt (the body of the loop).
struct paint_pass {
  PWS *w;
  uint32_t mode;
  // Starts as the number of prompts to walk. When a record is missing, paint_prompts lowers it to
  // the last prompt that had one, and scr_disply returns that number.
  uint16_t count;
  bool clip_set;  // a clip region was selected into hdc_draw
};

void draw_value(PWS *w, const std::string &layout, char *value, prompt_cell *cell,
                const uint32_t *colours, uint16_t rows, uint16_t row) {
  // The work space's shared block is pointed at the caller's buffers, which therefore have to live
  // until input returns. The options are not set here: paint_prompts has put inp_opt_display_only
  // in them before, which makes this call show the value and not wait for keys.
  input_control &ic = w->display_ctl;
  ic.layout = layout.c_str();
  ic.value = value;
  ic.position = cell;
  ic.colours = reinterpret_cast<field_colours *>(const_cast<uint32_t *>(colours));
  ic.rows_shown = rows;
  ic.row = row;
  ic.exit_code = 0;
  input(&ic);
}

// Works from back to front: choose the colour set, paint the cell, lay wallpaper and bitmap on it,
// then write the text. A prompt without patch text returns before all of this, so its caption
// bitmap is not drawn here either.
void paint_patch(paint_pass &pp, uint16_t i, prompt_rec *p, uint32_t flags, uint32_t dflags,
                 const std::string &label) {
  PWS *w = pp.w;
  global_block *gb = globals_block();
  const std::string text = screen_field(w, scr_field::patch_text, i, text_max);
  if (text.empty()) return;
  const uint32_t style = static_cast<uint32_t>(p->patch.colour1);
  // colour1 is 64 bits wide. The low half goes to style and the high half to style2, and the tests
  // below look at bits of both.
  const uint32_t style2 = static_cast<uint32_t>(static_cast<uint64_t>(p->patch.colour1) >> 32);
  const uint32_t *set;
  // The first match wins, so a button keeps the button colours even when its label carries '!' or
  // '^'. Being in the current row counts last, after the marks, the hot style and scroll bars.
  if (style & cl_button) {
    set = gb->button_set;
  } else if (label_mark(label, '!') ||
             ((style & 0x1E0000) == 0x1E0000 && (style2 & 0x40001) == 0x40001)) {
    set = gb->bg_border_set;
    dflags |= ppm_gradient;
  } else if (label_mark(label, '^')) {
    set = gb->veneer_set;
    dflags |= ppm_grad_veneer;
  } else if (style2 & ch_hot) {
    set = gb->hot_set;
  } else if (pr_is_scroll_bar(p)) {
    set = gb->scroll_set;
  } else if ((pp.mode | dflags) & ppm_current_row) {
    set = w->prompt_patch_set;
  } else {
    set = w->display_patch_set;
  }
  // The prompt the cursor is kept on (and its coupled row) keeps its current look.
  if (w->pws_flags10 & pws10_keep_cursor) {
    // The group is tested for nonzero first, because two prompts outside any group both have group
    // 0 and would otherwise pass as one coupled row.
    const prompt_rec *kept = pws_prompt_slot(w, w->paint_saved_prompt);
    if (w->paint_saved_prompt == i || (kept && kept->group && kept->group == p->group))
      dflags |= ppm_current;
  }
  uint32_t cs[16];
  // The set is copied because the popup case below changes its first two entries. Writing through
  // set would change the colours of other prompts that share it.
  std::memcpy(cs, set, sizeof cs);
  w->pws_flags3 |= pws3_row_current;
  if (w->popup_active && !(label.compare(0, 1, "0") == 0 || label.compare(0, 1, "!") == 0 ||
                           (label.size() > 1 && (label[1] == '0' || label[1] == '!'))))
    cs[0] = cs[1] = gb->bg_border_set[1];
  // The overlay applies to the next cell painted, so it has to be taken from the text directly
  // before display_prompt_for.
  pp_take_overlay(w, text, false);
  display_prompt_for(w, (pp.mode | dflags) & ~(ppm_default | ppm_design), &p->patch, cs, "", i, 0);
  if ((flags & pr_wallpaper) == pr_wallpaper) {
    display_wallpaper_for(w, i, 0);
    if (pmtlbl_quiet(w, "!B") == i && gb->wallpaper_bitmap[1]) gb->wallpaper_erase = 1;
  }
  // With pr_bitmap the picture goes down before the text and the text stands over it. Without the
  // flag the picture is drawn at the end of the method, over the text.
  if ((flags & pr_bitmap) && p->bitmaps[0]) display_bitmap(i, 1);
  w->pws_flags3 |= pws3_no_box;
  char empty[1] = {0};
  // Four units are taken off the cell's width, and the test keeps the subtraction from going below
  // zero in an unsigned field: 100 gives 96, 3 gives 0.
  w->patch_width = p->patch.width > 4 ? static_cast<uint16_t>(p->patch.width - 4) : 0;
  w->patch_text = text.c_str();
  // The drag is hidden while the caption is drawn and put back right after, so the field display
  // does not take a selection on a value for one on this caption.
  const uint16_t drag = w->drag_prompt;
  w->drag_prompt = 0;
  draw_value(w, text, empty, &p->patch, cs, 1, 1);
  w->drag_prompt = drag;
  // patch_text points into the local string, which ends with this method, so the pointer must not
  // stay behind.
  w->patch_text = nullptr;
  w->pws_flags3 &= ~pws3_row_current;
  if (!(flags & pr_bitmap) && p->bitmaps[0]) display_bitmap(i, 1);
}

std::string template_of(uint16_t i, const prompt_rec *p, uint32_t flags, const std::string &mask,
                        const std::string &label) {
  // mask must not be empty, which paint_mask has checked. A width hint decides first, then a mask
  // that starts with '>' or '#' counts as numeric.
  const char fill = p->input_width ? '|' : (mask[0] == '>' || mask[0] == '#') ? '9' : 'X';
  std::string t = (flags & pr_yes_no) && !label.empty() ? label : std::to_string(i);
  // Prompt 12 with the mask "#" and no width hint becomes "12" followed by 297 times '9'. A yes/no
  // prompt with a label starts with the label in place of the number.
  if (static_cast<int>(t.size()) < template_len) t.append(template_len - t.size(), fill);
  return t;
}

// Template fillers run to 299 characters, far past any cell: while they are painted, both
// contexts are clipped to the value's cell. (The field display lifts its clip when it is done.)
class template_clip {
 public:
  template_clip(PWS *w, const prompt_cell &c, bool on) : w_(w), on_(on) {
    if (!on_) return;
    // The region is deleted directly after the select, which relies on the context keeping a copy
    // of its own, as the other clips in this code do.
    gfx_region *r = gfx_region_create_rect(c.x, c.y, c.x + c.width, c.y + c.height);
    select(r);
    if (r) gfx_region_delete(r);
  }
  ~template_clip() {
    // This takes the clip off altogether instead of going back to an earlier one. paint_prompts
    // selects the screen's clip rectangle anew for the next prompt, so nothing has to be
    // remembered here.
    if (on_) select(nullptr);
  }
  // A copy would lift the clip when it is destroyed, while the first object still counts on it.
  template_clip(const template_clip &) = delete;
  template_clip &operator=(const template_clip &) = delete;

 private:
  void select(gfx_region *r) {
    if (w_->hdc_draw) gfx_select_clip(dc_of(w_->hdc_draw), r);
    // The background copy needs a clip of its own just when drawing goes to the window and the
    // copy is another context. When hdc_draw is the copy itself, the line above has clipped it
    // already.
    if (w_->hdc_back && w_->hdc_back != w_->hdc_draw && w_->hdc_draw == w_->hdc_window)
      gfx_select_clip(dc_of(w_->hdc_back), r);
  }
  PWS *w_;
  bool on_;
};

// A prompt with more than one page line is drawn as one cell with its lines on it and returns from
// that branch. Any other prompt is one cell with one value. In design mode both show a template
// layout over an empty value.
void paint_mask(paint_pass &pp, uint16_t i, prompt_rec *p, uint32_t flags, uint32_t dflags,
                const std::string &label) {
  PWS *w = pp.w;
  global_block *gb = globals_block();
  const std::string mask = screen_field(w, scr_field::mask, i, 599);
  if (mask.empty()) return;
  input_control &ic = w->display_ctl;
  ic.fill_char = p->fill_char;
  ic.width_hint = p->input_width;
  const bool templates = pp.mode & ppm_design;
  const std::string layout = templates ? template_of(i, p, flags, mask, label) : mask;
  char buf[record_text_max + 1];

  if (p->page_lines > 1) {
    // A group is named by the number of its first prompt, and that prompt holds the top line for
    // the whole row. A prompt with group 0 is its own leader.
    const uint16_t leader_n = p->group ? p->group : i;
    prompt_rec *leader = pws_prompt_slot(w, leader_n);
    if (!leader) leader = p;
    const prompt_rec *saved = pws_prompt_slot(w, w->paint_saved_prompt);
    const bool same = saved && (w->paint_saved_prompt == leader_n ||
                                (saved->group ? saved->group : w->paint_saved_prompt) == leader_n);
    w->cur_line = same && w->paint_saved_line ? w->paint_saved_line : 1;
    const uint16_t top = leader->top_line ? leader->top_line : 1;
    const uint16_t last = static_cast<uint16_t>(top + p->page_lines - 1);
    w->cur_line = std::clamp<uint16_t>(w->cur_line, top, last);
    uint32_t cs[16];
    std::memcpy(cs, (pp.mode & ppm_any_current) ? w->prompt_mask_set : w->display_mask_set,
                sizeof cs);
    if (w->pws_flags8 & pws8_group_bar) cs[cs_light] = w->display_mask_set[cs_separator];
    pp_take_overlay(w, mask, false);
    // The cell is painted once for the whole list, before the lines. Painting it later would wipe
    // out lines already drawn.
    display_prompt_for(
        w, (((pp.mode | dflags) & ~(ppm_patch | ppm_default | ppm_design)) | ppm_body_only),
        &p->mask, cs, "", i, 0);
    display_wallpaper_for(w, i, 1);
    const uint32_t slot2 = w->display_mask_set[cs_top];
    // The work space's set is changed in place because the lines below are drawn with it. It is
    // shared with the other prompts, so the old entry has to go back after the loop.
    w->display_mask_set[cs_top] = w->display_mask_set[cs_face];
    // Just this one bit is saved and later merged back, so other bits of the word that change
    // during the loop keep their new state.
    const uint32_t keep5 = w->pws_flags5 & pws5_release_mark;
    if (p->flags2 & pr2_release_mark) w->pws_flags5 |= pws5_release_mark;
    const bool down = templates;
    for (int k = 0; k < p->page_lines; ++k) {
      // Values are drawn from the bottom up and templates from the top down. For 3 lines with top
      // 5, j runs 3, 2, 1 and the lines are 7, 6, 5; in design mode they are 5, 6, 7.
      const uint16_t j = static_cast<uint16_t>(down ? k + 1 : p->page_lines - k);
      const uint16_t line = static_cast<uint16_t>(top + j - 1);
      const uint32_t *set = w->display_mask_set;
      if (line == w->cur_line && (pp.mode & ppm_current_row))
        set = (pp.mode & ppm_current) ? w->prompt_mask_set : gb->list_row_set;
      put_text(buf, sizeof buf, templates ? std::string() : value_line(w, i, line));
      // Set again for every line, since the block is shared and a value drawn before may have left
      // it scrolled or with the caret further on.
      ic.first_shown = 1;
      ic.caret = 1;
      // Built inside the loop because the field display lifts the clip when it is done, so one
      // clip around the loop would cover the first line alone.
      template_clip clip(w, p->mask, templates);
      draw_value(w, layout, buf, &p->mask, set, p->page_lines, j);
    }
    w->pws_flags5 = (w->pws_flags5 & ~pws5_release_mark) | keep5;
    w->display_mask_set[cs_top] = slot2;
    // The line belonged to this list: the prompts after it show (and default) their line 1.
    w->cur_line = 1;
    return;
  }

  // The choice is made in steps that overwrite one another, so the current row beats the colours
  // of a '!' or '^' label. The extra paint flags of those labels stay in dflags all the same.
  const uint32_t *set = w->display_mask_set;
  if (label_mark(label, '!')) {
    dflags |= ppm_whole_face;
    set = gb->bg_centre_set;
  } else if (label_mark(label, '^')) {
    dflags |= ppm_grad_veneer;
    set = gb->bg_centre_set;
  }
  if (pp.mode & ppm_current_row)
    set = (pp.mode & ppm_current) ? w->prompt_mask_set : gb->list_row_set;
  if (pr_is_scroll_bar(p)) {
    // A scroll bar is drawn by setting its thumb to the position it already has. It has no value
    // cell, so neither layout nor value is used.
    set_thumb_position(i, get_thumb_position(i), -1);
    return;
  }
  pp_take_overlay(w, mask, false);
  display_prompt_for(w, (pp.mode | dflags) & ~(ppm_patch | ppm_default | ppm_design), &p->mask, set,
                     "", i, 0);
  display_wallpaper_for(w, i, 1);
  // The cell and its wallpaper are already painted at this point, so such a prompt shows as an
  // empty cell.
  if (label_mark(label, '%')) return;  // the value is not shown
  put_text(buf, sizeof buf,
           templates ? std::string() : value_line(w, i, std::max<uint16_t>(w->cur_line, 1)));
  template_clip clip(w, p->mask, templates);
  draw_value(w, layout, buf, &p->mask, set, 1, 1);
}

// Steps 5 to 8: the prompt loop. -> the result, or -1 when the paint ended at a missing prompt
// record (the result is then pp.count).
int paint_prompts(paint_pass &pp, const uint32_t saved_slots[2]) {
  // Returns 0 after the walk, also when it broke off because the program or the screen is ending,
  // -1 at a missing record, and -2 when it gave way to another thread. The first two entries of
  // display_mask_set are overwritten for each prompt; the -1 and -2 exits restore them here, and
  // scr_disply does it after 0.
  PWS *w = pp.w;
  global_block *gb = globals_block();
  for (uint16_t i = 1; i <= pp.count; ++i) {
    if (gb->run_state.load() != gb_running || (w->pws_flags10 & pws10_screen_ended)) break;
    if (w->pws_flags10 & pws10_stop) {
      // Another thread asks the paint to stop: it gives up when the asker takes the request
      // back within 110 ms, else the paint goes on.
      w->paint_done = 1;
      if (pp.mode & ppm_default) w->pws_flags10 |= pws10_next_bare;
      w->cur_prompt = 0;
      // The lock is let go during the wait so that the asking thread can use the contexts.
      // cur_prompt is 0 meanwhile, and paint_done is already 1 to tell the asker that this paint
      // is standing still.
      const uint32_t depth = dc_lock_let_go(w);
      for (int k = 0; k < 11 && (w->pws_flags10 & pws10_stop); ++k) win_sleep(10);
      if (!(w->pws_flags10 & pws10_stop)) {
        force_display(w);
        w->display_mask_set[0] = saved_slots[0];
        w->display_mask_set[1] = saved_slots[1];
        w->cur_prompt = pp.count;
        win_sleep(5);
        dc_lock_take_back(w, depth);
        return -2;
      }
      dc_lock_take_back(w, depth);
      // The request still stands after 11 sleeps of 10 ms, so it is dropped and the walk goes on
      // with the same prompt i. Without the clear the next prompt would wait all over again.
      w->pws_flags10 &= ~pws10_stop;
      w->paint_done = 0;
    }
    prompt_rec *p = pws_prompt_slot(w, i);
    if (!p) {
      // With no record for prompt 8, maxprompt and the count both become 7, and scr_disply returns
      // 7. The busy flag has to be cleared here because the normal end of scr_disply is not
      // reached on this way.
      w->maxprompt = static_cast<uint16_t>(i - 1);
      w->pws_flags8 &= ~pws8_busy;
      w->display_mask_set[0] = saved_slots[0];
      w->display_mask_set[1] = saved_slots[1];
      pp.count = static_cast<uint16_t>(i - 1);
      return -1;
    }
    if (i == w->print_prompts[1])
      w->pws_flags4 |= pws4_list_box;
    else
      w->pws_flags4 &= ~pws4_list_box;

    // The rectangle counts as set when its top or bottom is not zero. A prompt outside it is
    // skipped before the page and default steps, so its shown byte stays as it was and no default
    // is stored for it.
    if ((w->clip_rect[1] || w->clip_rect[3]) && !(w->pws_flags10 & pws10_no_clip)) {
      if (!overlaps(p->patch, w->clip_rect) && !overlaps(p->mask, w->clip_rect)) continue;
      if (gfx_dc *dc = dc_of(w->hdc_draw)) {
        gfx_region *r = gfx_region_create_rect(w->clip_rect[0], w->clip_rect[1], w->clip_rect[2],
                                               w->clip_rect[3]);
        if (r) {
          gfx_select_clip(dc, r);
          gfx_region_delete(r);
          // Tells scr_disply to take the clip off after the walk, since it stays selected from one
          // prompt to the next.
          pp.clip_set = true;
        }
      }
    }
    input_control &ic = w->display_ctl;
    // The pointer still refers to the buffer of the prompt painted before, which no longer exists.
    ic.value = nullptr;
    ic.mark = 0;
    ic.row = 0;
    std::memset(ic.unused40, 0, sizeof ic.unused40);
    w->cur_prompt = i;

    // A local copy: the change made below for a moved prompt affects this paint and not the
    // record.
    uint32_t flags = p->flags;
    uint32_t dflags = 0;
    if (flags & pr_no_auto_place) {
      // Entries 0 and 1 are the working fill and back colours, taken afresh from the protected or
      // the normal pair for each prompt. The pairs themselves stay untouched.
      w->display_mask_set[0] = w->display_mask_set[cs_fill_prot];
      w->display_mask_set[1] = w->display_mask_set[cs_back_prot];
      dflags |= ppm_protected;
    } else {
      w->display_mask_set[0] = w->display_mask_set[cs_fill_norm];
      w->display_mask_set[1] = w->display_mask_set[cs_back];
    }

    // The page.
    bool hidden = hidden_now(p, flags);
    uint8_t page = p->page;
    // Page 255 stands for a list of pages held as text. If the current page is found there, the
    // prompt is treated as lying on it. Otherwise page stays 255, which does not raise page_count
    // and, on another current page, leaves the prompt hidden.
    if (page == 255) {
      char cur[8];
      std::snprintf(cur, sizeof cur, "%u", w->cur_page);
      const std::string list = screen_field(w, scr_field::page, i, 200);
      if (str_find_exact(list.c_str(), cur) > 0) page = w->cur_page;
    }
    if (page != 255 && page > w->page_count) w->page_count = page;
    // Page 0 is on every page and skips this step. With current page 2, a prompt of page 5 gets
    // shown = 1 and is hidden; once page 5 is current it gets 255 again, unless pr_hidden is set,
    // in which case the byte is left alone.
    if (page != 0) {
      if (page != w->cur_page) {
        hidden = true;
        p->shown = 1;
      } else if (!(flags & pr_hidden)) {
        p->shown = 255;
        hidden = false;
      }
    }
    if ((pp.mode & ppm_edit) && (w->pws_flags1 & pws1_moved)) {
      flags &= ~pr_no_auto_place;
      // The mark is used up here, so it lifts the flag for the first prompt that gets this far and
      // for no other in the walk.
      w->pws_flags1 &= ~pws1_moved;
    }

    // The screen's default for an empty value.
    if ((pp.mode & ppm_default) && !(flags & pr_no_stored) && w->cur_line == 1 && w->screen_data) {
      std::string d = screen_field(w, scr_field::default_value, i, text_max);
      if (!d.empty() && value_line(w, i, 1).empty() &&
          fld_text_count(w->screen_data, static_cast<int16_t>(i)) <= 1) {
        for (char &c : d)
          if (static_cast<unsigned char>(c) == 0xFE) c = static_cast<char>(0xFF);
        fld_put_copy(w->screen_data, static_cast<int16_t>(i), 0, d.c_str());
      }
    }
    if (hidden) continue;
    // A prompt with both flags is painted when caption and data are asked for together. A pass for
    // one of the two leaves it as it stands.
    if ((flags & pr_no_redisplay) && (flags & pr_no_auto_place) &&
        (pp.mode & (ppm_patch | ppm_data)) != (ppm_patch | ppm_data))
      continue;
    ic.options = (flags & (pr_editor | pr_input_colours)) | inp_opt_display_only;
    ic.options2 = p->flags2 & pr2_editor_bits;
    const std::string label = screen_field(w, scr_field::label, i, 40);
    if (pp.mode & ppm_patch) paint_patch(pp, i, p, flags, dflags, label);
    if (pp.mode & ppm_data) paint_mask(pp, i, p, flags, dflags, label);
  }
  return 0;
}

}  // namespace

extern "C" {

// Makes one try and leaves waiting to the caller. A lock this caller holds already is told apart
// from a newly taken one, so that the caller knows whether it has one to give back.
int32_t lock_DC(PWS *w) {
  if (!w) return lockdc_taken;
  switch (dc_lock_try(w)) {
    case dc_try_taken:
      return lockdc_taken;
    case dc_try_mine:
      return lockdc_mine;
    default:
      // Shutting down: the caller goes on without the lock (and so gives nothing back).
      return globals_block()->run_state.load() != gb_running ? lockdc_taken : lockdc_busy;
  }
}

// Returns the number of prompts, or 0 when nothing was painted or the paint gave way. If the
// screen has no window yet it asks for one first, then sets up the shared state, lets
// paint_prompts walk the prompts and puts the state back. Once the lock is taken, an early end
// must go through done, or do the same cleaning up itself as the nested case does.
uint16_t scr_disply(uint32_t mode) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  global_block *gb = globals_block();
  if (gb->run_state.load() != gb_running || (w->pws_flags10 & pws10_screen_ended)) return 0;
  w->pws_flags8 |= pws8_painting;
  w->pws_flags10 &= ~pws10_stop;
  // Remembered because the lock must be released just when this call really took it.
  const bool held = dc_lock_take(w) != 0;
  w->display_ctl.dc = nullptr;
  w->paint_done = 0;
  uint16_t result = 0;
  memory_module *S = w->screen_rec;
  bool painted = false;

  if (w->hwnd) {
    if (std::strcmp(w->screen_name, "LOGIN") != 0)
      host_send(w->hwnd, w, host_msg_command, host_cmd_activate_screen,
                reinterpret_cast<intptr_t>(w));
    make_back_copy(w);
  } else {
    if (gb->run_state.load() == gb_shutting_down) goto done;
    set_caption(w);
    if (w->parent_pws && w->parent_pws->is_popup) {
      PWS *pa = w->parent_pws;
      // A percentage of 0 would divide by zero below, so it is read as 100 and stored that way in
      // the parent.
      if (!pa->x_scale_pct) pa->x_scale_pct = 100;
      if (!pa->y_scale_pct) pa->y_scale_pct = 100;
      // The popup's size is taken back to its unscaled measure: a width of 300 at 150 percent
      // gives 300 * 100 / 150 = 200.
      w->end_copy[0] = static_cast<uint32_t>(w->popup_rect[2] - w->popup_rect[0]) * 100u /
                       static_cast<uint16_t>(pa->x_scale_pct);
      w->end_copy[1] = static_cast<uint32_t>(w->popup_rect[3] - w->popup_rect[1]) * 100u /
                       static_cast<uint16_t>(pa->y_scale_pct);
    }
    if (!S || fld_text_count(S, scr_field::patch_text) + fld_text_count(S, scr_field::mask) == 0)
      goto done;
    uint16_t sflags = 0;
    fld_raw_copy(S, scr_field::screen_flags_item, &sflags, 2);
    if ((sflags & scr_flag_popup) && w->parent_pws) {
      w->pws_flags8 |= pws8_parent_shared;
      w->x_scale_pct = w->parent_pws->x_scale_pct;
      w->y_scale_pct = w->parent_pws->y_scale_pct;
    } else {
      w->pws_flags8 &= ~pws8_parent_shared;
    }
    ask_for_window(w);
  }

  // When the wait for a window ended without a drawing context, the thread's own one is used.
  if (!w->hdc_draw) w->hdc_draw = gb->new_thread_dc;
  w->hwnd_copy = w->hwnd;
  // Asked again because the same test above runs just on the way without a window. A screen with
  // neither captions nor masks has nothing to paint.
  if (!S || fld_text_count(S, scr_field::patch_text) + fld_text_count(S, scr_field::mask) == 0)
    goto done;
  {
    // These steps have a block of their own so that the jumps to done do not pass over initialised
    // variables in the same scope, which C++ forbids.
    font_adjust();
    paint_frame_strips(w);
    w->pws_flags4 &= ~pws4_bar_paint;
    // Taken before the walk, which overwrites both entries for each prompt.
    const uint32_t saved_slots[2] = {w->display_mask_set[0], w->display_mask_set[1]};
    w->pws_flags3 |= pws3_no_paint;
    const bool had_list_font = w->pws_flags4 & pws4_list_box;
    w->pws_flags4 &= ~pws4_list_box;
    shrink_big_prompt();
    const int elements =
        std::max(fld_text_count(S, scr_field::patch_text), fld_text_count(S, scr_field::mask));
    // A prompt may have just a caption or just a mask, so the longer of the two fields sets the
    // count. 12 captions and 15 masks give 15, cut at sd_max_prompts.
    paint_pass pp{w, mode, static_cast<uint16_t>(std::min(elements, sd_max_prompts)), false};
    if (w->pws_flags8 & pws8_busy) {
      // A paint of this work space is under way further up: it paints everything.
      result = std::max<uint16_t>(pp.count, w->maxprompt);
      // The nested call clears the painting flag and releases its own lock, as done would. It must
      // leave the busy flag and paint_done alone, since those belong to the paint further up.
      w->pws_flags8 &= ~pws8_painting;
      pws_flag_set(w->pws_flags11, pws11_painted);
      if (held) dc_lock_release(w);
      return result;
    }
    // Defaults are stored just while the current line is 1, and a single value is read from this
    // line, so the walk has to start there.
    w->cur_line = 1;
    w->pws_flags8 |= pws8_busy;
    gb->wallpaper_erase = 0;
    // The block is shared with earlier displays, so key tables and the fill character left in it
    // are taken out before the first prompt.
    w->display_ctl.allowed = nullptr;
    w->display_ctl.exit_keys = nullptr;
    w->display_ctl.key_map = nullptr;
    w->display_ctl.fill_char = 0;
    if (!(w->pws_flags11 & pws11_keep_held) && !(w->pws_flags10 & pws10_row_members))
      w->button_held = 0;

    const int r = paint_prompts(pp, saved_slots);
    if (pp.clip_set && w->hdc_draw) gfx_select_clip(dc_of(w->hdc_draw), nullptr);
    if (r == -1) {
      result = pp.count;
    } else if (r == -2) {
      result = 0;
    } else {
      force_display(w);
      w->display_mask_set[0] = saved_slots[0];
      w->display_mask_set[1] = saved_slots[1];
      w->pws_flags4 = (w->pws_flags4 & ~pws4_list_box) | (had_list_font ? pws4_list_box : 0);
      w->pws_flags3 &= ~pws3_no_box;
      w->pws_flags8 &= ~pws8_busy;
      w->pws_flags10 |= pws10_painted;
      w->pws_flags11 &= ~pws11_no_back_copy;
      w->paint_done = 1;
      result = std::max<uint16_t>(pp.count, w->maxprompt);
      painted = true;
      // Buttons the screen's programs made (its start entries among them) stand over it again.
      for (int slot = 0; slot < button_slots; ++slot)
        if (const button_rec *b = w->buttons[slot];
            b && !(b->flags & (btn_list | btn_no_redraw | btn_db_painted)) &&
            b->generation == static_cast<uint8_t>(w->screen_generation))
          display_button(static_cast<uint16_t>(button_id_base + slot), b->style);
    }
    if (!painted && r == -1) w->paint_done = 1;
    if (!(w->pws_flags7 & pws7_keep_no_paint)) w->pws_flags3 &= ~pws3_no_paint;
  }

done:
  // Every jump arrives here with the lock still in the state that held describes.
  if (held) dc_lock_release(w);
  w->pws_flags8 &= ~pws8_painting;
  pws_flag_set(w->pws_flags11, pws11_painted);  // a driver may wait for it
  // A paint that drew nothing also counts as done, so that whoever waits for paint_done is not
  // kept waiting.
  if (!painted && !result) w->paint_done = 1;
  return result;
}

// Wraps scr_disply so that the cursor's place survives: the prompt and line are kept in
// paint_saved_prompt and paint_saved_line, where the painter looks for the current row, and are
// put back afterwards.
void scrndspl(int16_t mode) {
  PWS *w = pws_preamble();
  if (!w || w->no_repaint || (w->pws_flags12 & pws12_load_only)) return;
  dc_guard lock(w);
  if (w->hdc_draw)
    want_font_for(w, dc_of(w->hdc_draw), globals_block()->named_colours[nc_black], 255, 0, 0, 0);
  // A whole paint covers the changes marked so far, so redisplay need not paint them again. While
  // the host is painting, the marks are kept.
  if (!(w->pws_flags9 & pws9_host_painting)) std::memset(w->changed_map, 0, sizeof w->changed_map);
  const uint16_t prompt = w->cur_prompt, line = w->cur_line;
  w->paint_saved_prompt = prompt;
  w->paint_saved_line = line;
  if (!(w->pws_flags10 & pws10_keep_cursor)) w->cur_prompt = 1;
  w->cur_line = 1;
  // The step through uint16_t keeps a mode with the top bit set from spreading its sign: -32768
  // becomes 0x8000 and not 0xFFFF8000.
  const uint16_t n = scr_disply(static_cast<uint16_t>(mode));
  // A result of 0 means that nothing was painted, and the former number of prompts stays valid.
  if (n) w->maxprompt = n;
  w->pws_flags2 |= pws2_no_start_repaint;
  w->cur_line = line;
  w->cur_prompt = prompt;
  w->paint_saved_prompt = 0;
  w->paint_saved_line = 0;
  // The host shows the caret again: the slot's last request is asked for once more, unless a
  // request is in the slot already (it is carried out anyway) or being written.
  uint16_t free_slot = caret_slot_free;
  globals_block()->caret_pending.compare_exchange_strong(free_slot, caret_slot_pending);
}

void redisplay() {
  PWS *w = pws_preamble();
  // A whole paint under way sets the busy flag, and this method sets it as well, so a call from
  // within either returns at once and leaves the marks in the map.
  if (!w || (w->pws_flags8 & pws8_busy)) return;
  // Numbers start at 1, so bit 0 of the first byte belongs to no prompt. It serves as the sign
  // that something has been marked.
  const bool any = w->changed_map[0] & 1;
  if (any && w->big_prompt) {
    const uint16_t code = w->mouse_code ? w->mouse_code : w->pmt_ctl.end_key;
    if (w->big_prompt == w->cur_prompt || code == 504 || code == 507 || code == 525) {
      w->pws_flags4 |= pws4_no_shrink;
    } else {
      const prompt_rec *bp = pws_prompt_slot(w, w->big_prompt);
      // Worked out before the shrink, while big_prompt still names the prompt. abs is needed
      // because the loop below turns bar_group negative once the group has been repainted.
      const bool in_bar = bp && w->bar_group && bp->group == std::abs(w->bar_group);
      unhelp();
      shrink_big_prompt();
      if (in_bar) {
        const uint32_t keep8 = w->pws_flags8;
        w->pws_flags8 |= pws8_group_bar;
        w->bar_state = 0;
        hi_lo_bar(1, 0);
        w->pws_flags8 = keep8;
      }
    }
  }
  w->pws_flags8 |= pws8_busy;
  // Kept because each prompt is painted by making it the current one, and the painting may change
  // the exit code and caret too.
  const uint16_t prompt = w->cur_prompt, line = w->cur_line, event = w->pmt_ctl.exit_code,
                 caret = w->caret_pos;
  if (any) {
    w->pmt_ctl.exit_code = 0;
    w->pws_flags3 |= pws3_no_paint;
    w->pws_flags9 &= ~pws9_no_aux;
    w->changed_map[0] &= static_cast<uint8_t>(~1u);
  }
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  const prompt_rec *saved = pws_prompt_slot(w, prompt);
  // Read after the shrink above, so that an enlarged prompt that was put back no longer limits the
  // others.
  const prompt_rec *big = pws_prompt_slot(w, w->big_prompt);
  bool stop = false;
  for (int byte = 0; byte < sd_redisplay_bytes && !stop; ++byte) {
    const uint8_t bits = w->changed_map[byte];
    // The byte is cleared before its prompts are painted, so a mark set in it during the painting
    // is kept for the next call instead of being lost.
    w->changed_map[byte] = 0;
    for (int bit = 0; bit < 8 && !stop; ++bit) {
      // Byte 2, bit 3 is prompt 2 * 8 + 3 = 19.
      const uint16_t n = static_cast<uint16_t>(byte * 8 + bit);
      if (!(bits & (1u << bit)) || n == 0) continue;
      prompt_rec *p = pws_prompt_slot(w, n);
      if (!p || n > w->maxprompt) continue;
      if ((p->flags & pr_no_redisplay) && !(p->flags & pr_no_stored)) continue;
      // The sign is turned at the first member of the group. Further members then no longer
      // compare equal, so it is not turned back.
      if (p->group && p->group == w->bar_group) w->bar_group = static_cast<int16_t>(-w->bar_group);
      w->cur_prompt = n;
      const uint16_t own_group = saved ? (saved->group ? saved->group : prompt) : 0;
      w->cur_line = (n == prompt || (p->group && p->group == own_group)) ? line : 1;
      if (w->report_clip_rgn) {
        if (w->hdc_draw) gfx_select_clip(dc_of(w->hdc_draw), nullptr);
        if (w->hdc_back) gfx_select_clip(dc_of(w->hdc_back), nullptr);
      }
      if (pr_is_scroll_bar(p)) {
        if (n != w->last_scroll_bar && h.display_prompt) h.display_prompt(ppm_patch | ppm_data);
        continue;
      }
      bool clipped = false;
      if (big && w->big_prompt != n && big->group && big->group == p->group) {
        // Only the parts of n beside the enlarged prompt are painted.
        const int bl = big->mask.x, br = big->mask.x + big->mask.width;
        const int l = p->mask.x, r = p->mask.x + p->mask.width;
        // With the enlarged cell from 100 to 300, a prompt from 120 to 280 is covered and skipped,
        // one from 50 to 150 is clipped to 50 to 100, and one from 250 to 400 to 300 to 400.
        if (l >= bl && r <= br) continue;
        int32_t rect[4] = {l, p->patch.y, r, p->mask.y + p->mask.height};
        if (l < bl)
          rect[2] = bl;
        else
          rect[0] = br;
        if (h.select_clip) h.select_clip(rect);
        clipped = true;
      }
      uint16_t m = ppm_body_done | ppm_data;
      if (w->button_held && n == prompt) m |= ppm_whole_list | ppm_one_line | ppm_current;
      int32_t r = 1;
      if (p->page_lines >= 2 && !p->group) {
        // A box of several lines that is no list (an address, a customer display) holds one
        // text a line: every line of it may have changed, so it is painted whole.
        r = h.display_prompt ? h.display_prompt(static_cast<uint16_t>(m | ppm_whole_list)) : 1;
      } else if (p->page_lines > 1 && !(m & ppm_one_line)) {
        // A list's value changed as a whole (a record loaded, the screen cleared): every line
        // shown is painted again, not only the cursor's, or the other lines keep what they held.
        const uint16_t top = pp_top_line(w, n);
        for (uint16_t k = 0; k < p->page_lines && r != 0; ++k) {
          w->cur_prompt = n;
          w->cur_line = static_cast<uint16_t>(top + k);
          r = h.display_prompt ? h.display_prompt(m) : 1;
        }
      } else {
        r = h.display_prompt ? h.display_prompt(m) : 1;
      }
      // Comes before the test for stopping, so the clip is lifted on that way too.
      if (clipped && h.select_clip) h.select_clip(nullptr);
      if (r == 0) stop = true;
    }
  }
  if (any) {
    w->cur_prompt = prompt;
    w->cur_line = line;
    w->pmt_ctl.exit_code = event;
    w->caret_pos = caret;
  }
  // An enlarged prompt not kept was shrunk in step 1 (its cells put back); one never marked
  // stays enlarged: forgetting it here would lose its normal cells.
  w->pws_flags3 &= ~pws3_no_paint;
  w->pws_flags8 &= ~pws8_busy;
}

void PutPatch(uint16_t n, const char *text) {
  PWS *w = pws_preamble();
  // The element number is passed as a signed 16-bit value, so a number above 0x7FFF would turn
  // negative.
  if (!w || !w->screen_rec || !n || n > 0x7FFF) return;
  // The text is stored before the operation is called, so that the operation finds the new one. A
  // null text is stored as an empty one.
  fld_put_copy(w->screen_rec, scr_field::patch_text, static_cast<int16_t>(n), text ? text : "");
  prompt(pmt_op_patch, n);
}

// Returns 1 when there is nothing to paint on, because the work space is missing or the screen or
// program is ending, and 0 after the paint was asked for.
int32_t force_paint_invalid() {
  PWS *w = pws_preamble();
  if (!w) return 1;
  if ((w->pws_flags1 & pws1_end_screen) || (w->pws_flags3 & pws3_normal_end) ||
      globals_block()->run_state.load() == gb_shutting_down)
    return 1;
  if (w->pws_flags3 & pws3_popup_computed) {
    nullscreenarrays(w->screen_rec);
    w->pws_flags3 &= ~pws3_popup_computed;
  }
  prompt(pmt_op_screen, 0);
  w->invalid_word = 0;
  return 0;
}

void paint_invalid() {}

}  // extern "C"

// The painter's hooks
namespace {

void hook_scrndspl(int16_t mode) {
  scrndspl(mode);
}

void hook_flush() {
  PWS *w = pws_preamble();
  auto *win = w ? static_cast<ui_window *>(w->hwnd.load()) : nullptr;
  if (win && ui_window_valid(win)) ui_present(win);
}

// Clips both contexts to the rectangle (null: no clip).
void hook_select_clip(const int32_t *rect) {
  PWS *w = pws_preamble();
  if (!w) return;
  gfx_region *r = rect ? gfx_region_create_rect(rect[0], rect[1], rect[2], rect[3]) : nullptr;
  // Without this, a region that could not be made would be selected as null and lift the clip
  // instead of narrowing it. As it is, the old clip stays.
  if (rect && !r) return;
  if (w->hdc_draw) gfx_select_clip(dc_of(w->hdc_draw), r);
  if (w->hdc_back && w->hdc_back != w->hdc_draw && w->hdc_draw == w->hdc_window)
    gfx_select_clip(dc_of(w->hdc_back), r);
  if (r) gfx_region_delete(r);
}

void hook_copy_to_window(const int32_t *rect) {
  PWS *w = pws_preamble();
  if (!w || !w->hdc_window || !w->hdc_back || w->hdc_window == w->hdc_back) return;
  gfx_dc *win = dc_of(w->hdc_window), *back = dc_of(w->hdc_back);
  int l = 0, t = 0, r = gfx_dc_width(back), b = gfx_dc_height(back);
  if (rect) {
    l = rect[0];
    t = rect[1];
    r = rect[2];
    b = rect[3];
  }
  // Right and bottom lie just outside the area: 10,10,50,30 copies 40 by 20. An empty or reversed
  // rectangle copies nothing, and a null one means the whole background copy.
  if (r > l && b > t) gfx_bit_blt(win, l, t, r - l, b - t, back, l, t, gfx_rop_srccopy);
}

// Cuts the help window out of both contexts' clip areas, so a repaint leaves it standing.
void hook_exclude_help() {
  PWS *w = pws_preamble();
  // help_rect holds x, y, width and height, unlike the rectangles of the other hooks, so a width
  // or height of 0 or less means that no help window has to be spared.
  if (!w || w->help_rect[2] <= 0 || w->help_rect[3] <= 0) return;
  for (void *d : {w->hdc_draw, w->hdc_back}) {
    gfx_dc *dc = dc_of(d);
    // The background copy is passed over when it is the drawing context itself, which has had its
    // turn, or when drawing does not go to the window. This is the same rule as in
    // hook_select_clip.
    if (!dc || (d == w->hdc_back && (d == w->hdc_draw || w->hdc_draw != w->hdc_window))) continue;
    gfx_region *all = gfx_region_create_rect(0, 0, gfx_dc_width(dc), gfx_dc_height(dc));
    gfx_region *help =
        gfx_region_create_rect(w->help_rect[0], w->help_rect[1], w->help_rect[0] + w->help_rect[2],
                               w->help_rect[1] + w->help_rect[3]);
    if (all && help) {
      gfx_region *clip = gfx_region_create_empty();
      // Within the clip already selected, when there is one.
      if (clip && gfx_get_clip(dc, clip) == 1) gfx_region_combine(all, all, clip, gfx_rgn_and);
      if (clip) gfx_region_delete(clip);
      if (gfx_region_combine(all, all, help, gfx_rgn_diff) != gfx_rgn_error)
        gfx_select_clip(dc, all);
    }
    if (all) gfx_region_delete(all);
    if (help) gfx_region_delete(help);
  }
}

uint16_t hook_key_state(uint16_t vk) {
  return ui_async_key_state(vk);
}

// The whole screen painted again in new colours: into the background copy, then onto the
// window, and the current prompt taken up again.
void repaint_screen(PWS *w) {
  if (!w || w != pws_preamble()) return;  // painting stays on the work space's own thread
  // scrndspl and scr_disply take the lock again inside this one, so it has to nest. Holding it
  // here keeps the swapped drawing context and the copy to the window together.
  dc_guard lock(w);
  void *draw = w->hdc_draw;
  // Drawing into the copy keeps the single steps of the paint off the window. hdc_draw must be put
  // back before the copy and the current prompt's repaint, which go to the window.
  if (w->hdc_back && w->hdc_draw == w->hdc_window) w->hdc_draw = w->hdc_back;
  scrndspl(ppm_page_switch);
  w->hdc_draw = draw;
  hook_copy_to_window(nullptr);
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  if (w->cur_prompt && h.display_prompt) h.display_prompt(ppm_repaint_current);
}

void nav_stop_funcs() {
  stop_funcs();
}

}  // namespace

extern "C" void scr_paint_install() {
  pmt_paint_hooks h{};
  // The current hooks are read first and just the painter's own are replaced, so display_prompt,
  // which is registered elsewhere, stays in place. The navigation services below are treated the
  // same way. Running this twice sets the same values again.
  pmt_paint_hooks_now(&h);
  h.scrndspl = hook_scrndspl;
  h.redisplay = redisplay;
  h.hi_lo_bar = hi_lo_bar;
  h.flush = hook_flush;
  h.select_clip = hook_select_clip;
  h.copy_to_window = hook_copy_to_window;
  h.exclude_help = hook_exclude_help;
  h.key_state = hook_key_state;
  pmt_set_paint_hooks(&h);
  colour_services c{};
  c.repaint_screen = repaint_screen;
  colours_set_services(&c);
  nav_services s = nav_current_services();
  s.stop_funcs = nav_stop_funcs;
  nav_set_services(&s);
}

namespace {
// The screen library has no start function of its own: the painter registers when it loads.
const int installed = (scr_paint_install(), 1);
}  // namespace
