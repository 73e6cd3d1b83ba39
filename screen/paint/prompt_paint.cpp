// Prompt painting: display_prompt, the coupled-row passes around it and the worker that paints
// one prompt's caption, data and list lines. Texts are drawn by the input library's `input` in
// display mode, boxes by the cell painter.
#include "screen/paint/prompt_paint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/input.h"
#include "draw/colours.h"
#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "pws.h"
#include "rt/access.h"
#include "rt/field.h"
#include "rt/string.h"
#include "screen/defs/defaults.h"
#include "screen/defs/record_text.h"
#include "screen/mouse/mouse.h"
#include "screen/mouse/scroll_bars.h"
#include "screen/nav/nav_loop.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/big_prompt.h"
#include "screen/paint/bitmaps.h"
#include "screen/paint/prompt_cell.h"
#include "screen/upper.h"

namespace {

constexpr int pp_mask_max = 599;  // characters of a mask text handed to input

// A prompt counts as empty only when each of its lines is, so worker_defaults does not write a
// default over a list that has text further down. Without screen data it is empty too. The
// INT16_MAX bound keeps the cast of the line number from going negative.
bool value_empty(PWS *w, uint16_t n) {
  if (!w->screen_data) return true;
  const int32_t count = fld_text_count(w->screen_data, static_cast<int16_t>(n));
  for (int32_t i = 1; i <= count && i <= INT16_MAX; ++i)
    if (!text_empty(fld_text(w->screen_data, static_cast<int16_t>(n), static_cast<int16_t>(i))))
      return false;
  return true;
}

bool is_bar(const prompt_rec *p) {
  return pr_is_scroll_bar(p);
}

// Works on whichever flag word it is handed. The worker passes its own copy, where worker_shown
// may have cleared or set this bit for one painting; scroll_list and display_prompt pass the flags
// of the record.
bool protected_prompt(uint32_t flags) {
  return flags & pr_no_auto_place;
}

// The colour set of a patch cell (first condition that holds wins).
const uint32_t *patch_set(PWS *w, const prompt_rec *p, uint32_t mode) {
  global_block *gb = globals_block();
  // The colour word is 64 bits wide: the cl_ bits are tested in the low half and the ch_ bits
  // after a shift by 32. The current states take their look from colour2, so a caption can be a
  // button in one state and not in the other.
  const uint64_t c =
      static_cast<uint64_t>((mode & ppm_any_current) ? p->patch.colour2 : p->patch.colour1);
  if (w->pws_flags5 & pws5_border_colours) return gb->bg_border_set;
  if (w->pws_flags5 & pws5_veneer_colours) return gb->veneer_set;
  if (is_bar(p)) return gb->scroll_set;
  if (static_cast<uint32_t>(c) & cl_button) return gb->button_set;
  if (static_cast<uint32_t>(c >> 32) & ch_hot) return gb->hot_set;
  if (mode & ppm_any_current) return w->prompt_patch_set;
  return w->display_patch_set;
}

// The colour set of the data of a prompt.
const uint32_t *data_set(PWS *w, const prompt_rec *p, uint32_t mode) {
  global_block *gb = globals_block();
  // For the current prompt a scroll bar gets no set of its own, and a row being painted uses the
  // list row colours only while it is not edited: ppm_current with ppm_row gives list_row_set, and
  // adding ppm_edit gives prompt_mask_set unless pws10_row_members is set.
  if (mode & ppm_current) {
    if (w->pws_flags5 & pws5_border_colours) return gb->bg_border_set;
    if (w->pws_flags5 & pws5_veneer_colours) return gb->veneer_set;
    if (((mode & ppm_row) && !(mode & ppm_edit)) || (w->pws_flags10 & pws10_row_members))
      return gb->list_row_set;
    return w->prompt_mask_set;
  }
  if (is_bar(p)) return gb->scroll_set;
  if (mode & ppm_row) return gb->list_row_set;
  if (w->pws_flags5 & pws5_border_colours) return gb->bg_border_set;
  if (w->pws_flags5 & pws5_veneer_colours) return gb->veneer_set;
  return w->display_mask_set;
}

// A mask set as one painting uses it: the face and fill from the protected or normal slots.
void adjust_mask_set(PWS *w, const prompt_rec *p, uint32_t flags, uint32_t *cs) {
  // Writes into cs, so the caller passes a copy and not a set of the work space. The source slots
  // must hold real backgrounds, which is why the callers leave this out for the current prompt's
  // set.
  const bool prot = protected_prompt(flags);
  cs[cs_face] = cs[prot ? cs_back_prot : cs_back];
  cs[cs_fill] = cs[prot ? cs_fill_prot : cs_fill_norm];
  if ((p->flags & pr_control) && (p->flags2 & pr2_list_editing)) cs[cs_fill] = cs[cs_face];
  if (w->pws_flags3 & pws3_report_view) {
    const uint32_t white = globals_block()->named_colours[nc_white];
    if (w->pws_flags3 & pws3_no_box) cs[cs_fill] = cs[cs_face] = white;
  }
}

// Whether the prompt's last function list has a key entry for key code 376 (event 35).
bool has_event35_entry(PWS *w, uint16_t n) {
  const std::string list = screen_field(w, scr_field::pmt_list5, n, 4000);
  // Entries are "mask,f1,f2,f3[,arg]" separated by 0xFE (read as separators).
  size_t from = 0;
  // The last entry needs no separator: end becomes the size, and from then passes it and ends the
  // loop. strtoul stops at the first comma, so only the mask of an entry is read.
  while (from < list.size()) {
    size_t end = list.find('\xFE', from);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(from, end - from);
    const uint32_t mask = static_cast<uint32_t>(std::strtoul(entry.c_str(), nullptr, 10));
    // All three bits must be set, not just one of them: 2181046272 (0x82002000) matches, while
    // 2147483648, which has only the top bit, does not.
    if ((mask & 0x82002000u) == 0x82002000u) return true;
    from = end + 1;
  }
  return false;
}

// The page rule: a page byte of 0xFF takes the page from the list in field 39. The list is read
// item by item, so that "1,3" puts the prompt on pages 1 and 3 and not on 13 or 31 as well.
uint8_t page_of(PWS *w, const prompt_rec *p, uint16_t n) {
  if (p->page != 0xFF) return p->page;
  const std::string list = screen_field(w, scr_field::page, n);
  // With "1,3" and page 3 current, "1" is compared first and fails, from moves to 2, and "3"
  // matches. Blanks around an item are dropped and empty items ignored. A prompt not listed for
  // the current page gives 0xFF, which the callers take as not on this page.
  size_t from = 0;
  while (from <= list.size()) {
    size_t end = list.find(',', from);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(from, end - from);
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (!item.empty() && std::atoi(item.c_str()) == w->cur_page) return w->cur_page;
    from = end + 1;
  }
  return 0xFF;
}

// One bit per prompt: prompt 19 is bit 3 of byte 2. Numbers past the end of the map are ignored.
void clear_changed(PWS *w, uint16_t n) {
  if (n / 8 < sizeof w->changed_map)
    w->changed_map[n / 8] &= static_cast<uint8_t>(~(1u << (n % 8)));
}

// Zeroed before it is filled, so a hook nobody set stays null; callers test the pointer before
// they call it.
pmt_paint_hooks hooks() {
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  return h;
}

// Draws text into cell through the input library, display only.
void draw_text(PWS *w, input_control *ic, const char *layout, char *value, prompt_cell *cell,
               uint32_t *colours, uint16_t rows, uint16_t row) {
  (void)w;
  // The block holds pointers, not copies, so the layout, value, cell and colours must stay alive
  // as long as the block is used. pp_worker resets these pointers when it keeps such a block
  // beyond its own return.
  ic->layout = layout;
  ic->value = value;
  ic->position = cell;
  ic->colours = reinterpret_cast<field_colours *>(colours);
  ic->rows_shown = rows;
  ic->row = row;
  ic->options |= inp_opt_display_only;
  ic->exit_code = 0;
  input(ic);
}

// Fills a control block for painting prompt p.
void local_block(input_control *ic, const prompt_rec *p, uint32_t flags) {
  // Starting from zero means that a field not set here or in draw_text has no leftover content.
  // Only the listed flag bits get through to the input library; others in flags are masked off.
  std::memset(static_cast<void *>(ic), 0, sizeof *ic);
  ic->options = (flags & (pr_control | pr_no_caret | pr_editor | pr_stars | pr_no_default |
                          pr_hidden | pr_read_only | pr_input_colours)) |
                inp_opt_display_only;
  ic->options2 = p->flags2 & (pr2_one_shot | pr2_scroll_bar);
  if (p->flags2 & pr2_markup_view) ic->options2 |= 0x8;
  ic->width_hint = p->input_width;
  ic->fill_char = p->fill_char;
}

// The list window of n's group: scrolls it so that cur_line is shown, repainting every member
// when it moved. Returns the top line.
uint16_t scroll_list(PWS *w, uint16_t n, prompt_rec *p, uint32_t mode) {
  // The first member of a group keeps the top line for all of them, so the columns of a coupled
  // list scroll together. A list without a group is its own first member.
  const uint16_t first_n = p->group ? p->group : n;
  prompt_rec *first = pws_prompt_of(w, first_n);
  if (!first) first = p;
  uint16_t top = first->top_line ? first->top_line : 1;
  const uint16_t lines = p->page_lines;
  const uint16_t line = std::max<uint16_t>(w->cur_line, 1);
  bool moved = false;
  if ((line < top || line > top + lines - 1) && !(mode & ppm_one_pass) &&
      !(w->pws_flags10 & pws10_no_groups)) {
    if (!(w->pws_flags4 & (pws4_no_shrink | pws4_enlarge))) shrink_big_prompt();
    top = line < top ? line : static_cast<uint16_t>(line - lines + 1 > 1 ? line - lines + 1 : 1);
    first->top_line = top;
    // The new top line goes to the screen record as text as well as to the prompt record, so the
    // two agree. Five digits at most fit the buffer.
    if (w->screen_rec) {
      char t[8];
      std::snprintf(t, sizeof t, "%u", top);
      fld_put_copy(w->screen_rec, scr_field::top_line, static_cast<int16_t>(first_n), t);
    }
    moved = true;
  }
  w->list_top = top;
  // Nothing moved and no whole list was asked for: the caller paints just the one line itself.
  if (!moved && !(mode & ppm_whole_list)) return top;

  // Repaint the members (only this prompt for a whole-list pass without a move).
  const uint16_t from = moved ? first_n : n;
  for (uint16_t m = from; m <= w->maxprompt; ++m) {
    prompt_rec *q = pws_prompt_of(w, m);
    if (!q) break;
    // The walk stops at the first prompt that is not a member, so the members of a group must have
    // consecutive numbers starting at the first one. Without a move only n itself gets through.
    if (moved ? (m != first_n && q->group != first_n && !(m == n && !p->group)) : m != n) break;
    if (!moved && m != n) continue;
    // Hidden members and scroll bars are stepped over, not painted. A list without a group has no
    // further members, so there the walk ends.
    if ((q->shown == 1 && !(mode & ppm_hide)) || (q->flags2 & pr2_scroll_bar)) {
      if (!p->group) break;
      continue;
    }
    const std::string mask = screen_field(w, scr_field::mask, m, pp_mask_max);
    uint32_t body[16];
    const bool current_body = (mode & ppm_any_current) && m == n;
    std::memcpy(body, current_body ? w->prompt_mask_set : w->display_mask_set, sizeof body);
    // Only the display set holds the normal and protected backgrounds (12 to 15) to take the
    // face and fill from: the current prompt's set has none there, and its body went black.
    if (!current_body) adjust_mask_set(w, q, q->flags, body);
    if (!((mode & ppm_body_done) && (w->pws_flags3 & pws3_no_box)))
      DisplayPrompt((mode & ~(ppm_patch | ppm_one_line)) | ppm_body_only, &q->mask, body, "", m, 0);
    w->pws_flags3 |= pws3_no_box;
    uint32_t disp[16];
    std::memcpy(disp, w->display_mask_set, sizeof disp);
    disp[cs_face] = disp[protected_prompt(q->flags) ? cs_back_prot : cs_back];
    for (uint16_t i = 1; i <= q->page_lines; ++i) {
      const uint16_t vl = static_cast<uint16_t>(top + i - 1);
      std::string v = (mode & ppm_design) ? std::to_string(m) : value_line(w, m, vl);
      char buf[record_text_max + 1];
      std::snprintf(buf, sizeof buf, "%s", v.c_str());
      input_control ic;
      local_block(&ic, q, q->flags);
      uint32_t line_cs[16];
      // Only the row of cur_line in prompt n stands out, and not in report view. Being current for
      // input selects the prompt colours, the other row states the list row colours.
      const bool cur = m == n && vl == w->cur_line && (mode & ppm_current_row) &&
                       !(w->pws_flags3 & pws3_report_view);
      std::memcpy(
          line_cs,
          cur ? ((mode & ppm_current) ? w->prompt_mask_set : globals_block()->list_row_set) : disp,
          sizeof line_cs);
      // Done before each line, so that a scroll-bar thumb being dragged is served while a long
      // list repaints and not just after it.
      if (w->thumb_prompt) drag_thumb(w->thumb_prompt);
      draw_text(w, &ic, mask.c_str(), buf, &q->mask, line_cs, q->page_lines, i);
    }
    if (!p->group) break;
  }
  if (mode & ppm_whole_list) {
    pmt_paint_hooks h = hooks();
    if (h.hot_spot_onoff)
      h.hot_spot_onoff(static_cast<uint16_t>((mode & ppm_any_current) | ppm_body_only), &p->mask,
                       w->display_mask_set, n, 0xFFFF, 0);
  }
  return top;
}

}  // namespace

void pp_take_overlay(PWS *w, const std::string &text, bool cut_suffix) {
  // With cut_suffix, "{{co,c=red_x,t=50}}" gives the colour name RED and the alpha 50; without it
  // the name stays RED_X. A name that starts with an underscore is never cut. Text with another
  // start changes nothing, and a part that is missing leaves its old value in the work space.
  if (text.compare(0, 4, "{{co") != 0) return;
  const size_t c = text.find(",c=");
  if (c != std::string::npos) {
    std::string name;
    for (size_t i = c + 3; i < text.size() && text[i] != ',' && text[i] != '}'; ++i)
      name += static_cast<char>(str_upper_char(static_cast<unsigned char>(text[i])));
    if (cut_suffix && (name.empty() || name[0] != '_')) {
      const size_t u = name.find('_');
      if (u != std::string::npos) name.resize(u);
    }
    w->overlay_colour = trans_color(name.c_str());
  }
  const size_t t = text.find(",t");
  if (t != std::string::npos) {
    // The equals sign is optional: ",t50" and ",t=50" both give 50. atoi stops at the closing
    // brace.
    size_t i = t + 2;
    if (i < text.size() && text[i] == '=') ++i;
    w->overlay_alpha = std::atoi(text.c_str() + i);
  }
}

int32_t pp_field_text(PWS *w, int16_t field, uint16_t n, char *out, int32_t max) {
  // Returns the length without the closing zero. A null out or a max of 0 or less writes nothing
  // at all, while a null w still gives an empty string. The copy relies on screen_field keeping to
  // the limit of max - 1.
  if (!out || max <= 0) return 0;
  const std::string s = w ? screen_field(w, field, n, max - 1) : std::string();
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = 0;
  return static_cast<int32_t>(s.size());
}

int32_t pp_value_line(PWS *w, uint16_t n, uint16_t line, char *out, int32_t max) {
  if (!out || max <= 0) return 0;
  std::string s = w ? value_line(w, n, line) : std::string();
  // The line is cut here because value_line takes no limit: with max 10 at most 9 characters and
  // the closing zero are written.
  if (static_cast<int32_t>(s.size()) > max - 1) s.resize(static_cast<size_t>(max - 1));
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = 0;
  return static_cast<int32_t>(s.size());
}

uint16_t pp_top_line(PWS *w, uint16_t n) {
  prompt_rec *p = pws_prompt_of(w, n);
  if (!p) return 1;
  // Reads the top line where scroll_list stores it, in the first member of the group. A missing
  // prompt or a top line of 0 counts as 1.
  prompt_rec *first = p->group ? pws_prompt_of(w, p->group) : p;
  if (!first) first = p;
  return first->top_line ? first->top_line : 1;
}

bool pp_on_current_page(PWS *w, uint16_t n) {
  prompt_rec *p = pws_prompt_of(w, n);
  if (!p) return false;
  // The first question about pages settles the page: 0 becomes 1 in the work space, the same rule
  // as in worker_shown. A prompt whose page byte is 0 belongs to all pages.
  if (w->cur_page == 0) w->cur_page = 1;
  if (!p->page) return true;
  return page_of(w, p, n) == w->cur_page;
}

namespace {

// What the worker keeps between its phases for the prompt it paints. st points into it (the
// local block, the colour set), so it stays where it is made.
struct worker_call {
  PWS *w;
  uint32_t mode;
  uint16_t n;      // the prompt painted
  prompt_rec *p;   // its record
  uint32_t flags;  // its flags as painted this time (hidden state, the editable-once rules)
  pp_paint_state st;
  input_control local;
  std::string patch, mask;
  prompt_cell *cell;
  uint32_t cs[16];
  uint16_t top = 1;
};

// Hidden state: the shown byte overrides the flag; pages hide what is not on the page shown.
// -> false when the prompt is not painted (hidden, painted away, or nothing is painted).
bool worker_shown(worker_call &c) {
  PWS *w = c.w;
  prompt_rec *p = c.p;
  const uint16_t n = c.n;
  const uint32_t mode = c.mode;
  uint32_t &flags = c.flags;
  // The shown byte has three states: 1 is hidden, 0xFF is shown, and with other values the flag of
  // the record decides. A hidden flag is then noted in the byte, so later paintings go by the
  // byte. The record's own flags stay as they are.
  flags = p->flags;
  if (p->shown == 1) {
    flags |= pr_hidden;
  } else if (p->shown == 0xFF) {
    flags &= ~pr_hidden;
  } else if (flags & pr_hidden) {
    p->shown = 1;
  }
  // An explicit hide or show is stored in the record and so outlasts this painting. It also comes
  // before the page rule, which is applied only when neither was asked for.
  if (mode & ppm_hide) {
    p->shown = 1;
    flags |= pr_hidden;
  } else if (mode & ppm_show) {
    p->shown = 0xFF;
    flags &= ~pr_hidden;
  } else if (p->page) {
    if (w->cur_page == 0) w->cur_page = 1;
    const uint8_t page = page_of(w, p, n);
    // Painting a prompt of page 4 while the count is 3 raises the count to 4. The 0xFF of a prompt
    // not listed for this page is no page number and must not be counted.
    if (page != 0xFF && page > w->page_count) w->page_count = page;
    if (page != w->cur_page)
      p->shown = 1;
    else if (!(flags & pr_hidden))
      p->shown = 0xFF;
  }
  // Taken from the byte and not from flags, because the page rule above changes only the byte.
  const bool hidden = p->shown == 1;
  if (hidden && (mode & ppm_hide)) {
    // Painted away: what lies behind the prompt is painted again.
    VanishPrompt(n);
    return false;
  }
  if (hidden || (w->pws_flags10 & pws10_no_paint)) return false;

  // The exemption is used up by one painting: the bit is cleared in the local flags only, and
  // pws1_moved is reset. The one-shot rule comes after it and wins, and since that writes to the
  // record too, the protection lasts.
  if ((mode & ppm_edit) && (w->pws_flags1 & pws1_moved)) {
    flags &= ~pr_no_auto_place;  // editable this once
    w->pws_flags1 &= ~pws1_moved;
  }
  if ((p->flags2 & pr2_one_shot) && (w->pws_flags4 & pws4_one_shot)) {
    p->flags |= pr_no_auto_place;
    flags |= pr_no_auto_place;
  }
  return true;
}

// Default and dates: an empty first line takes the default, date expressions become dates.
void worker_defaults(worker_call &c) {
  PWS *w = c.w;
  const uint16_t n = c.n;
  if ((c.mode & ppm_default) && w->cur_line == 1 && w->screen_data && value_empty(w, n)) {
    std::string d = screen_field(w, scr_field::default_value, n, record_text_max);
    if (!d.empty()) {
      for (char &ch : d)
        if (static_cast<unsigned char>(ch) == 0xFE) ch = static_cast<char>(0xFF);
      fld_put_copy(w->screen_data, static_cast<int16_t>(n), 1, d.c_str());
    }
  }
  if ((c.flags & pr_date_defaults) && w->screen_data) {
    const int32_t count = fld_text_count(w->screen_data, static_cast<int16_t>(n));
    for (int32_t i = 1; i <= count && i <= INT16_MAX; ++i) {
      const std::string line = value_line(w, n, static_cast<uint16_t>(i));
      // A line without a bracket cannot hold a date expression and is passed over. A day of 0
      // means the expression gave no date, and the text is left as it stands.
      if (line.find('[') == std::string::npos) continue;
      const uint16_t day = dft_date_expr_day(line.c_str());
      if (!day) continue;
      char date[16];
      str_from_date8(day, date, sizeof date - 1);
      fld_put_copy(w->screen_data, static_cast<int16_t>(n), static_cast<int16_t>(i), date);
    }
  }
}

// The caption (patch) painted: its cell, its bitmap and its text.
void worker_paint_patch(worker_call &c) {
  PWS *w = c.w;
  prompt_rec *p = c.p;
  const uint16_t n = c.n;
  const uint32_t mode = c.mode;
  const std::string &patch = c.patch;
  uint32_t cs[16];
  // A copy, because the slots may be changed below and the shared sets must keep their colours.
  std::memcpy(cs, patch_set(w, p, mode), sizeof cs);
  uint32_t extra = 0;
  // DisplayPrompt gets the current and edit bits only through extra, as they are masked out of
  // mode below. A caption without pr_bitmap therefore shows its current state by its colour set
  // alone. A button keeps the edit bit only while the mouse button is held on it.
  if ((c.flags & pr_bitmap) && !w->popup_active && (!w->button_held || w->pressed_id == n))
    extra = mode & (ppm_any_current | ppm_frame_only);
  const uint32_t low =
      static_cast<uint32_t>(((mode & ppm_any_current) ? p->patch.colour2 : p->patch.colour1));
  if ((low & cl_button) && (extra & (ppm_current | ppm_edit)) &&
      !(w->button_held && w->hot_id == n))
    extra &= ~ppm_edit;
  const std::string label = screen_field(w, scr_field::label, n, 40);
  if (w->popup_active && (label.rfind("!D", 0) == 0 || label.rfind("!E", 0) == 0)) {
    const uint32_t b = globals_block()->bg_border_set[0];
    cs[0] = cs[1] = cs[2] = b;
  } else if (!extra && !label.empty() && label[0] != '0' && label[0] != '!' &&
             (label.size() < 2 || (label[1] != '0' && label[1] != '!'))) {
    // A labelled caption takes the background face (its own look comes from the mask).
  }
  if (w->pws_flags7 & pws7_prompt_op) extra |= ppm_frame_only;
  // The gradient needs an exclamation mark in the first or second place of the label, or all the
  // style bits together: 0x1E0000 in style passes and 0x160000 does not.
  if (!w->popup_active &&
      ((!label.empty() && (label[0] == '!' || (label.size() > 1 && label[1] == '!'))) ||
       ((p->patch.style & 0x1E0000) == 0x1E0000 && (p->patch.style2 & 0x40001) == 0x40001)))
    extra |= ppm_gradient;
  pp_take_overlay(w, patch, true);
  DisplayPrompt(
      (mode & ppm_mode_bits & ~(ppm_current | ppm_edit | ppm_one_line | ppm_row | ppm_body_only)) |
          extra | ppm_patch,
      &p->patch, cs, "", n, 0);
  w->pws_flags3 |= pws3_no_box;
  // Being current wins over being hot, so a current caption under the mouse gets state 3, not 2.
  const uint16_t state = (mode & ppm_any_current)                                           ? 3
                         : (w->hot_bitmap_prompt == n || (w->pws_flags5 & pws5_hot_bitmap)) ? 2
                                                                                            : 1;
  // The order decides what lies on top: with this bit in the colour word the bitmap is drawn first
  // and the text over it, otherwise the bitmap is drawn after the text.
  if (p->bitmaps[0] && (low & pr_bitmap)) display_bitmap(n, state);
  if (!patch.empty()) {
    // A copy of the prepared block, so that drawing the caption does not disturb the block the
    // data is painted with later.
    input_control ic = c.local;
    char empty[1] = {0};
    // A width of 100 leaves 96 for the text; 4 or less gives 0 instead of wrapping round in the
    // unsigned type. Width and text are set for this one draw and reset after it, since patch_text
    // points into a string of this call.
    w->patch_width = p->patch.width > 4 ? static_cast<uint16_t>(p->patch.width - 4) : 0;
    w->patch_text = patch.c_str();
    const uint16_t drag = w->drag_prompt;
    w->drag_prompt = 0;
    draw_text(w, &ic, patch.c_str(), empty, &p->patch, cs, 1, 1);
    w->drag_prompt = drag;
    w->patch_text = nullptr;
    w->patch_width = 0;
  }
  if (p->bitmaps[0] && !(low & pr_bitmap)) display_bitmap(n, state);
}

// The caption: the enlarged form's texts, or the prompt's own; painted when the mode asks.
// -> false when the prompt is done (an enlarged form without texts, or a value that fits).
bool worker_caption(worker_call &c) {
  PWS *w = c.w;
  prompt_rec *p = c.p;
  const uint16_t n = c.n;
  const uint32_t mode = c.mode;
  // Rows painted as part of a group and protected prompts never take the enlarged form, whatever
  // the mode asks.
  const bool enlarged_form =
      ((mode & ppm_one_pass) || ((mode & ppm_current) && (w->pws_flags4 & pws4_enlarge))) &&
      !(w->pws_flags4 & pws4_row) && !protected_prompt(c.flags);
  c.patch = screen_field(w, scr_field::patch_text, n, record_text_max);
  bool skip_patch = false;
  if (enlarged_form) {
    const std::string big_patch = screen_field(w, big_field::patch_text, n);
    const std::string big_mask = screen_field(w, big_field::mask_text, n);
    if (big_patch.empty() && big_mask.empty()) return false;
    // A value that fits needs no enlarging: text 80 wide in an input width of 120 records the fit
    // and ends the painting here. This is tried only while no prompt is enlarged and n is not
    // measured yet, and pws4_enlarge overrides the result. The cell is copied so that measuring
    // leaves the record alone.
    if (!w->big_prompt && w->big_measured != n) {
      std::string v = value_line(w, n, std::max<uint16_t>(w->cur_line, 1));
      prompt_cell cell = p->mask;
      const uint16_t width = measure_text_xyz(1, v.c_str(), &cell);
      if (width <= p->input_width && !(w->pws_flags4 & pws4_enlarge)) {
        w->fit_width = width;
        w->fit_prompt = n;
        w->big_measured = 0;
        return false;
      }
    }
    if (w->big_prompt != n) big_enlarge(w, n, mode);
    if (!big_patch.empty()) c.patch = big_patch;
  } else if ((mode & (ppm_one_pass | ppm_whole_list)) || w->big_prompt == n) {
    // An already enlarged prompt and the one-pass and whole-list passes do not paint the caption
    // again, except when its hot bitmap has to change.
    skip_patch = !(w->pws_flags5 & pws5_hot_bitmap);
  }
  // A caption without text is still painted when its cell has a size, because the box itself is
  // visible.
  if ((mode & ppm_patch) && !skip_patch && (!c.patch.empty() || p->patch.width || p->patch.height))
    worker_paint_patch(c);
  return true;
}

// How the worker goes on after preparing the data.
enum class data_step { paint, nothing, done };

// Before the data: the mask text, the line bar of another group taken down, the list scrolled,
// the colour set, an enlarging on entry and the row highlight of a coupled group.
data_step worker_prepare_data(worker_call &c) {
  PWS *w = c.w;
  prompt_rec *p = c.p;
  const uint16_t n = c.n;
  const uint32_t mode = c.mode;
  std::string &mask = c.mask;
  mask = screen_field(w, scr_field::mask, n, pp_mask_max);
  prompt_cell *cell = &p->mask;
  c.cell = cell;
  if (w->big_prompt == n) {
    const std::string big_mask = screen_field(w, big_field::mask_text, n, pp_mask_max);
    if (!big_mask.empty()) mask = big_mask;
  }
  // No mask text and no size leaves nothing to paint; a cell with a size still gets its box.
  if (mask.empty() && !cell->width && !cell->height) return data_step::nothing;
  // One line of a list painted leaves the others as they were: a list whose value changed
  // keeps its mark until redisplay paints all its lines.
  if (p->page_lines < 2 || (mode & ppm_whole_list)) clear_changed(w, n);
  if (p->page_lines < 2) w->list_top = 1;

  if ((mode & ppm_any_current) && w->bar_group && p->group && w->bar_group != p->group) {
    pmt_paint_hooks h = hooks();
    if (h.hi_lo_bar) {
      // The bar hook runs with two borrowed bits. pws4_no_shrink keeps the bar of the other group
      // from folding up this prompt when it is the enlarged one. Of flags4 only that bit is put
      // back, so other changes the hook makes there survive, while flags8 is restored whole.
      const uint32_t keep8 = w->pws_flags8, keep4 = w->pws_flags4;
      w->pws_flags8 |= pws8_group_bar;
      if (w->big_prompt == n) w->pws_flags4 |= pws4_no_shrink;
      h.hi_lo_bar(0, static_cast<int16_t>(mode));
      w->pws_flags8 = keep8;
      w->pws_flags4 = (w->pws_flags4 & ~pws4_no_shrink) | (keep4 & pws4_no_shrink);
    }
  }

  uint16_t top = 1;
  if (p->page_lines >= 2) {
    top = scroll_list(w, n, p, mode);
  } else if (w->cur_line > 1) {
    w->cur_line = 1;
  }
  c.top = top;
  c.st.top = top;

  std::memcpy(c.cs, data_set(w, p, mode), sizeof c.cs);
  // The current prompt's set is used as it is: it has no normal and protected backgrounds to take
  // the face from.
  if (!(mode & ppm_current)) adjust_mask_set(w, p, c.flags, c.cs);

  // Enlarging a prompt entered for editing that has a big mask text.
  if (!w->enlarging && ((mode & ppm_edit) || (w->pws_flags4 & pws4_enlarge)) &&
      w->big_prompt != n && !screen_field(w, big_field::mask_text, n).empty()) {
    shrink_big_prompt();
    // Each enlarging on entry flips the scroll position word between 0 and -1.
    w->bar_position = w->bar_position ? 0 : -1;
    w->pws_flags6 &= ~pws6_unhelp_on_move;
    // The display_prompt call below comes back into this function for the same prompt; enlarging
    // stops that inner call from starting another one. The caret is saved around it because
    // painting may move it.
    w->enlarging = 1;
    const uint16_t caret = w->caret_pos;
    const uint32_t f5 = w->pws_flags5 & pws5_help_up;
    const uint16_t r =
        display_prompt(ppm_one_pass | ppm_one_line | ppm_current | ppm_data | ppm_patch);
    w->caret_pos = caret;
    w->enlarging = 0;
    // Only pp_passed says that the enlarged form was really painted. Then a call that does not
    // edit has nothing left to do, and an edit goes on with the big mask. Any other result, such
    // as a value that fits, carries on with the normal mask.
    if (r == pp_passed) {
      w->pws_flags5 |= f5;
      if (!(mode & ppm_edit)) return data_step::done;
      mask = screen_field(w, big_field::mask_text, n, pp_mask_max);
    }
  } else if (w->big_prompt != n) {
    w->big_measured = 0;
  }

  // The row highlight of a coupled group.
  if (!(w->pws_flags10 & pws10_shrinking) && p->group) {
    const uint16_t g = p->group;
    prompt_rec *first = pws_prompt_of(w, g);
    const bool on_row =
        std::abs(w->bar_group) == g && (w->cur_line == 0 || w->cur_line == w->bar_line);
    if (!on_row && (mode & ppm_any_current) && first && !(first->flags & pr_no_row_bar) &&
        !(w->pws_flags3 & pws3_report_view) && !(w->pws_flags8 & pws8_busy) &&
        !(w->button_held && w->drag_started)) {
      pmt_paint_hooks h = hooks();
      // The new place is noted before the hook runs, so painting that comes back here for the same
      // row finds the bar in place and does not light it again.
      w->bar_group = static_cast<int16_t>(g);
      w->bar_line = w->cur_line;
      w->bar_state = 0;
      if (h.hi_lo_bar) {
        const uint32_t keep8 = w->pws_flags8;
        w->pws_flags8 |= pws8_group_bar;
        h.hi_lo_bar(1, static_cast<int16_t>(mode | ppm_frame_only | ppm_row | ppm_label));
        w->pws_flags8 = keep8;
      }
      w->caret_pos = w->pmt_ctl.caret;
    }
  }
  return data_step::paint;
}

// The data shown, not edited: the value (or in design view the prompt's number or label), the
// list's frame and body, then the text.
void worker_show_data(worker_call &c) {
  PWS *w = c.w;
  prompt_rec *p = c.p;
  const uint16_t n = c.n;
  const uint32_t mode = c.mode;
  const std::string &mask = c.mask;
  prompt_cell *cell = c.cell;
  uint32_t *cs = c.cs;
  const uint16_t top = c.top;
  char buf[record_text_max + 1] = {0};
  if (!(w->pws_flags10 & pws10_no_groups) && !(mode & ppm_design)) {
    const std::string v = value_line(w, n, std::max<uint16_t>(w->cur_line, 1));
    std::snprintf(buf, sizeof buf, "%s", v.c_str());
  }
  if (mode & ppm_design) {
    // Design view: the number (or label) followed by mask characters.
    const char fill = p->input_width ? '|' : (mask[0] == '>' || mask[0] == '#') ? '9' : 'X';
    std::string t =
        (mode & ppm_label) ? screen_field(w, scr_field::label, n, 40) : std::to_string(n);
    t += fill;
    std::snprintf(buf, sizeof buf, "%s", t.c_str());
  }
  const bool list = p->page_lines >= 2 || p->group;
  uint32_t frame = 0;
  // scroll_list has already painted the bodies of a whole-list pass, so a frame here would cover
  // its lines.
  if (list && !(mode & (ppm_whole_list | ppm_body_done))) {
    frame = (mode & ppm_mode_bits & ~(ppm_patch | ppm_one_line | ppm_body_only)) | ppm_frame_only;
    DisplayPrompt(frame, cell, cs, "", n, 0);
  }
  uint32_t body = (mode & ppm_mode_bits & ~(ppm_patch | ppm_one_line | ppm_body_only)) |
                  ((mode & ppm_whole_list) ? ppm_body_only | ppm_one_line : ppm_one_line);
  if (!(static_cast<uint32_t>(cell->colour1) & cl_button)) body |= ppm_frame_only;
  const uint16_t row = (mode & ppm_design) && (mode & ppm_current)
                           ? p->page_lines
                           : static_cast<uint16_t>(w->cur_line >= top ? w->cur_line - top + 1 : 1);
  if (list) {
    // The bit is cleared afterwards only if it was not set on entry, so an outer painting that set
    // it keeps it.
    const bool had = w->pws_flags4 & pws4_bar_paint;
    w->pws_flags4 |= pws4_bar_paint;
    DisplayPrompt(body, cell, cs, "", n, row);
    if (!had) w->pws_flags4 &= ~pws4_bar_paint;
  } else {
    DisplayPrompt(mode & ppm_mode_bits & ~(ppm_patch | ppm_one_line | ppm_body_only), cell, cs, "",
                  n, 0);
  }
  if (!(w->cur_line == 0 && (frame & ppm_edit) && !(w->pws_flags10 & pws10_no_groups))) {
    // Taken out of the work space while the text is drawn and put back after, so this display-only
    // call does not act on a pending click.
    const uint16_t click = w->click_prompt;
    w->click_prompt = 0;
    draw_text(w, &c.local, mask.c_str(), buf, cell, cs, p->page_lines, row);
    w->click_prompt = click;
  }
}

}  // namespace

uint16_t pp_worker(PWS *w, uint32_t mode) {
  // Prompt numbers run from 1 to 999. The phases below depend on their order: worker_shown fills
  // c.flags, from which the local block is built, and the caption needs that block.
  const uint16_t n = w->cur_prompt;
  if (n == 0 || n >= 1000) return pp_nothing;
  dc_guard lock(w);
  prompt_rec *p = pws_prompt_of(w, n);
  if (!p) return pp_nothing;

  // The values follow the member order of worker_call; top is left out and keeps its default of 1.
  // Flags start at 0 and mean nothing before worker_shown has run.
  worker_call c{w, mode, n, p, 0, {}, {}, {}, {}, nullptr, {}};
  pp_paint_state &st = c.st;
  st.prompt = n;
  st.rec = p;
  st.event35 = has_event35_entry(w, n);

  if (!(mode & ppm_one_pass) && w->big_prompt && w->big_prompt != n &&
      !(w->pws_flags4 & (pws4_no_shrink | pws4_enlarge)) && w->mouse_code != mouse_nudge_list)
    shrink_big_prompt();
  w->pws_flags3 &= ~pws3_press_bits;

  if (!worker_shown(c)) return pp_painted;
  worker_defaults(c);

  local_block(&c.local, p, c.flags);
  st.local = &c.local;
  st.flags = c.flags;
  st.flags2 = p->flags2;
  st.input_width = p->input_width;

  if (!worker_caption(c)) return pp_painted;

  // A one-pass call that gets this far answers pp_passed, which tells worker_prepare_data of the
  // outer call that the enlarged form stands.
  if (!(mode & ppm_data)) return (mode & ppm_one_pass) ? pp_passed : pp_painted;
  if (is_bar(p) && (w->pws_flags9 & pws9_no_bars)) return pp_painted;
  if (w->drag_started) w->pws_flags4 |= pws4_selecting;

  // The data.
  const data_step next = worker_prepare_data(c);
  if (next == data_step::nothing) return pp_nothing;
  if (next == data_step::done) return pp_painted;
  st.mask_text = nullptr;
  st.cell = c.cell;
  st.colours = c.cs;
  uint16_t result = (mode & ppm_one_pass) ? pp_passed : pp_painted;
  // Edit mode with both ppm_frame_only and ppm_label only shows the prompt in its edit look; the
  // edit loop is not entered. The mask pointer is taken this late because worker_prepare_data may
  // still replace the string.
  if ((mode & ppm_edit) && (mode & (ppm_frame_only | ppm_label)) != (ppm_frame_only | ppm_label)) {
    st.mask_text = c.mask.c_str();
    result = pp_edit_loop(w, mode, &st);
  } else {
    worker_show_data(c);
  }
  if (w->pws_flags12 & pws12_goto_prompt) {
    // The kept block outlives this call, while value, layout and colours may point into its local
    // strings and arrays. The first two are cleared and the colours are turned to the set in the
    // work space.
    input_control keep = c.local;
    keep.value = nullptr;
    keep.layout = nullptr;
    keep.colours = reinterpret_cast<field_colours *>(w->display_mask_set);
    w->pmt_ctl = keep;
  }
  return result;
}

extern "C" {

uint16_t display_prompt(uint16_t mode16) {
  PWS *w = pws_preamble();
  if (!w || w->cur_prompt == 0) return pp_nothing;
  dc_guard lock(w);
  prompt_rec *p = pws_prompt_of(w, w->cur_prompt);
  if (!p) return pp_nothing;
  uint32_t mode = mode16;
  const uint16_t own = w->cur_prompt, own_line = w->cur_line;
  const uint16_t group = p->group;

  // Paints every member of group g (scroll bars left out) with mode m.
  auto paint_members = [&](uint16_t g, uint32_t m, bool skip_own) {
    // Stops at the first prompt outside the group, so members must be numbered consecutively. It
    // leaves cur_prompt at the last one painted, and the caller has to put cur_prompt and cur_line
    // back. With skip_own the argument m is not used: each member's mode is worked out from the
    // outer mode.
    if (g == 0 || g > w->maxprompt) g = 1;
    for (uint16_t k = g; k <= w->maxprompt; ++k) {
      prompt_rec *q = pws_prompt_of(w, k);
      if (!q || q->group != g) break;
      if (is_bar(q) || (skip_own && k == own)) continue;
      w->cur_prompt = k;
      uint32_t mm = m;
      if (skip_own) {
        mm = ((protected_prompt(q->flags) || (mode & ppm_current_row) == ppm_current_row)
                  ? ((mode & (ppm_whole_list | ppm_one_line)) | ppm_data)
                  : ((mode & (ppm_whole_list | ppm_one_line)) | ppm_current_row | ppm_data));
      }
      pp_worker(w, mm);
      if (skip_own) w->pws_flags3 |= pws3_no_paint | pws3_row_current;
    }
  };

  // The steps run on from one to the next: 3 goes to 4 for a prompt in a group and to 5 otherwise,
  // and 4 ends in 5. Entering group 9 for input while group 5 is painted restores the row of 5,
  // paints the row of 9 as current, then paints the prompt. Moving within the painted group goes
  // straight to 5.
  int step = 5;  // 3 repaint the painted row, 4 paint this row as current, 5 only this prompt
  if (!w->bar_busy && !(w->pws_flags10 & pws10_no_groups)) {
    if (group && w->painted_group) {
      prompt_rec *pf = pws_prompt_of(w, w->painted_group);
      if ((mode & ppm_current_row) == ppm_current_row) {
        step = 3;
      } else if (group == w->painted_group) {
        w->group_hit = 1;
      } else if (pf && (pf->flags & pr_stars) && (pf->flags2 & pr2_list_editing)) {
      } else if ((mode & ppm_current) && !(p->flags & pr_bitmap)) {
        step = 3;
      }
    } else if (group && !w->painted_group) {
      if (mode & ppm_current_row) step = 4;
    } else if (!group && w->painted_group && (mode & ppm_current) && !(p->flags & pr_bitmap)) {
      step = 3;
    }
  }

  if (step == 3) {
    const uint32_t saved3 = w->pws_flags3 & pws3_press_bits;
    w->pws_flags3 &= ~pws3_press_bits;
    uint32_t m = mode & ~ppm_any_current;
    if (!(mode & ppm_whole_list)) {
      w->group_hit = 0;
      // The old row is painted at the line it was left on, not at the new cur_line, and without
      // current bits, so that it returns to its normal look.
      w->cur_line = w->return_line;
      m = ppm_patch | ppm_data;
    }
    w->pws_flags3 |= pws3_no_paint;
    prompt_rec *bp = pws_prompt_of(w, w->big_prompt);
    if (bp && bp->group == w->painted_group) shrink_big_prompt();
    const uint16_t pg = w->painted_group;
    // Cleared before the members are painted, so that nothing called from here takes the old row
    // for still being current.
    w->painted_group = 0;
    paint_members(pg, m, false);
    // This mode asks only for the old row to be restored. The place is put back and the prompt
    // itself is not painted.
    if ((mode & ppm_current_row) == ppm_current_row && (mode & ppm_row)) {
      w->cur_prompt = own;
      w->cur_line = own_line;
      w->pws_flags3 = (w->pws_flags3 & ~pws3_press_bits & ~pws3_no_paint) | saved3;
      w->pws_flags4 &= ~pws4_row;
      return pp_nothing;
    }
    w->cur_prompt = own;
    w->cur_line = own_line;
    w->pws_flags3 = (w->pws_flags3 & ~pws3_no_paint) | saved3;
    step = group ? 4 : 5;
  }
  if (step == 4) {
    w->painted_group = group;
    const uint32_t saved3 = w->pws_flags3;
    w->pws_flags3 = (w->pws_flags3 & ~pws3_press_bits) | (pws3_no_paint | pws3_row_current);
    w->pws_flags4 |= pws4_row;
    w->pws_flags10 |= pws10_row_pass;
    paint_members(group, 0, true);
    // Set only after the members are painted: paint_members sees mode by reference and picks each
    // member's mode by these bits, so setting them earlier would paint the whole row as plain
    // data.
    mode |= ppm_current_row;
    w->pws_flags10 &= ~pws10_row_pass;
    w->pws_flags4 &= ~pws4_row;
    w->cur_prompt = own;
    w->cur_line = own_line;
    // Just these three groups of bits return to their saved state; what the workers changed
    // elsewhere in the word is kept.
    w->pws_flags3 = (w->pws_flags3 & ~(pws3_press_bits | pws3_row_current | pws3_no_paint)) |
                    (saved3 & (pws3_press_bits | pws3_row_current | pws3_no_paint));
  }

  // The prompt itself.
  if (mode & ppm_edit) {
    w->pws_flags3 &= ~pws3_no_paint;
    if (w->cur_line == 0) w->cur_line = 1;
  }
  uint16_t r;
  // Such a prompt is painted under two borrowed bits, which are put back one by one so that other
  // changes made by the worker stay.
  if (p->flags2 & pr2_keep_look) {
    const uint32_t k3 = w->pws_flags3, k4 = w->pws_flags4;
    w->pws_flags3 |= pws3_report_view;
    w->pws_flags4 |= pws4_list_box;
    r = pp_worker(w, mode);
    w->pws_flags3 = (w->pws_flags3 & ~pws3_report_view) | (k3 & pws3_report_view);
    w->pws_flags4 = (w->pws_flags4 & ~pws4_list_box) | (k4 & pws4_list_box);
  } else {
    r = pp_worker(w, mode);
  }
  w->pws_flags3 &= ~pws3_row_current;
  return r;
}

int32_t prompt_input(PWS *w, uint16_t mode) {
  (void)w;
  // Reports 1 whatever the painting returned, so a caller cannot tell from it whether something
  // was painted.
  display_prompt(mode);
  return 1;
}

}  // extern "C"

namespace {

// Widens the unsigned 16-bit result to the signed type the hook table expects.
int32_t display_prompt_hook(uint16_t mode) {
  return display_prompt(mode);
}

}  // namespace

extern "C" void prompt_paint_install() {
  pmt_paint_hooks h{};
  // The present hooks are read first and written back with one changed, so those set by others
  // stay. An input routine already in place is kept too, while shrink_big_prompt is replaced each
  // time. Calling this again does no harm.
  pmt_paint_hooks_now(&h);
  h.display_prompt = display_prompt_hook;
  pmt_set_paint_hooks(&h);
  if (!nav_current_input()) nav_set_input(prompt_input);
  nav_services s = nav_current_services();
  s.shrink_big_prompt = shrink_big_prompt;
  nav_set_services(&s);
}

namespace {
// The painter stands ready as soon as the library is loaded.
struct install_at_load {
  // Runs as part of static initialisation, so no caller has to install the painter before the
  // first display_prompt through the hook.
  install_at_load() { prompt_paint_install(); }
} install_at_load_instance;
}  // namespace
