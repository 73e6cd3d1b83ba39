// Screen text reader: the runs of the screen's window sorted into its prompts' cells by the
// prompt records' geometry, line by line as the screen lays out its lists.
#include "testsupport/screen_text.h"

#include <algorithm>
#include <cstring>

#include "common/texts.h"
#include "platform/gfx/text_record.h"
#include "platform/ui/window.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/field.h"
#include "screen/mouse/mouse.h"

namespace {

// A character of a run, where it shows.
struct placed_char {
  char c;
  int32_t left, right;  // columns
  int32_t cx, cy;       // the middle of its body
  size_t run;           // index of its run
  bool cut;             // its run is cut
  bool taken = false;   // sorted into a prompt's cell
  bool loose = false;   // under a box put up over the screen: no prompt takes it
};

struct area {
  int32_t left, top, right, bottom;
  bool holds(const placed_char &p) const {
    return left <= p.cx && p.cx < right && top <= p.cy && p.cy < bottom;
  }
};

bool hidden(PWS *w, const prompt_rec *p) {
  if (p->shown == 1) return true;
  if (p->shown == 255) return false;
  (void)w;
  return (p->flags & pr_hidden) != 0;
}

std::string element(memory_module *rec, int16_t field, int16_t n) {
  if (!rec) return "";
  const char *t = fld_text(rec, field, n);
  std::string s;
  for (; *t && static_cast<unsigned char>(*t) != text_sep_element; ++t) s += *t;
  return s;
}

// The characters the area holds not taken yet, row by row (characters whose bodies' middles lie
// within a few pixels are one row) and left to right in a row: a gap wider than a third of the
// line's height between two characters, or a new row, reads as a blank.
screen_cell_text read_area(std::vector<placed_char> &chars, const area &a) {
  std::vector<placed_char *> in;
  for (placed_char &p : chars)
    if (!p.taken && a.holds(p)) in.push_back(&p);
  std::stable_sort(in.begin(), in.end(),
                   [](const placed_char *x, const placed_char *y) { return x->cy < y->cy; });
  std::vector<std::vector<placed_char *>> rows;
  for (placed_char *p : in) {
    if (rows.empty() || p->cy - rows.back().front()->cy > 4) rows.emplace_back();
    rows.back().push_back(p);
  }
  screen_cell_text cell;
  // A text that runs on out of the area is not whole in it.
  std::vector<size_t> runs;
  for (const placed_char *q : in)
    if (runs.empty() || runs.back() != q->run) runs.push_back(q->run);
  for (const placed_char &p : chars)
    if (!cell.cut && p.c != ' ' && !a.holds(p) &&
        std::find(runs.begin(), runs.end(), p.run) != runs.end())
      cell.cut = true;
  const int32_t gap = std::max(2, std::min(a.bottom - a.top, 24) / 3);
  for (auto &row : rows) {
    std::stable_sort(row.begin(), row.end(),
                     [](const placed_char *x, const placed_char *y) { return x->left < y->left; });
    const placed_char *last = nullptr;
    for (placed_char *p : row) {
      p->taken = true;
      const bool apart = last ? p->left - last->right > gap : !cell.text.empty();
      if (apart && !cell.text.empty() && cell.text.back() != ' ') cell.text += ' ';
      cell.text += p->c;
      cell.cut = cell.cut || p->cut;
      last = p;
    }
  }
  while (!cell.text.empty() && cell.text.back() == ' ') cell.text.pop_back();
  size_t lead = 0;
  while (lead < cell.text.size() && cell.text[lead] == ' ') ++lead;
  cell.text.erase(0, lead);
  return cell;
}

bool inside(const prompt_cell &in, const prompt_cell &out) {
  return in.width && in.height && out.x <= in.x && out.y <= in.y &&
         in.x + in.width <= out.x + out.width && in.y + in.height <= out.y + out.height;
}

area cell_area(const prompt_cell &c) {
  return {c.x, c.y, c.x + c.width, c.y + c.height};
}

// The runs of the screen's window, or null when it has none to read. A window that went takes
// its context with it: the screen's context pointers are then stale and are not read; without
// a window (a test's context of its own) the context is read only while it lives.
gfx_text_list *list_of(PWS *w, int source) {
  if (auto *win = static_cast<ui_window *>(w->hwnd.load()))
    return ui_window_valid(win) ? ui_window_text(win, source == screen_text_shown) : nullptr;
  auto *dc = static_cast<gfx_dc *>(w->hdc_window ? w->hdc_window : w->hdc_draw);
  return dc && source == screen_text_drawn ? gfx_dc_text_list(dc) : nullptr;
}

bool same_label(const std::string &a, const char *b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

int screen_text_read(PWS *w, screen_text *out, int source, const gfx_rect *cover) {
  if (!w || !out || !gfx_text_record_enabled()) return -1;
  *out = {};
  gfx_text_list *list = list_of(w, source);
  if (!list) return screen_text_nothing;
  std::vector<placed_char> chars;
  std::vector<screen_text_loose> pieces;
  for (int i = 0, n = gfx_text_list_count(list); i < n; ++i) {
    gfx_text_run r;
    if (gfx_text_list_run(list, i, &r) != 0) continue;
    const int32_t cy = r.baseline - std::max(1, (r.baseline - r.box.top) / 3);
    for (int32_t k = 0; k < r.length; ++k)
      chars.push_back({r.text[k], r.x[k], std::max(r.x[k + 1], r.x[k] + 1),
                       (r.x[k] + std::max(r.x[k + 1], r.x[k] + 1)) / 2,
                       std::clamp(cy, r.box.top, r.box.bottom - 1), static_cast<size_t>(i),
                       r.cut != 0});
  }

  // What a box put up over the screen covers (a message, a question) is the box's: it shows
  // outside the prompts under it.
  if (cover)
    for (placed_char &p : chars)
      if (cover->left <= p.cx && p.cx < cover->right && cover->top <= p.cy && p.cy < cover->bottom)
        p.taken = p.loose = true;

  // The data cells first, then the captions of what is left: a patch that holds other prompts'
  // cells is a panel, whose texts are no caption of its own.
  std::vector<prompt_rec *> recs;
  for (uint16_t n = 1; n <= w->maxprompt; ++n) {
    prompt_rec *p = pws_prompt_of(w, n);
    if (!p || hidden(w, p) || pr_is_scroll_bar(p)) continue;
    screen_text_prompt sp;
    sp.number = n;
    sp.label = element(w->screen_rec, scr_field::label, static_cast<int16_t>(n));
    if (p->mask.width && p->mask.height) {
      sp.list = p->page_lines >= 2 || p->group;
      const uint16_t rows = std::max<uint16_t>(p->page_lines, 1);
      prompt_rec *first = p->group ? pws_prompt_of(w, p->group) : p;
      sp.top_line = sp.list && first && first->top_line ? first->top_line : 1;
      for (uint16_t row = 1; row <= rows; ++row) {
        area a = cell_area(p->mask);
        if (rows > 1) {
          prompt_cell line{};
          get_display_xywd_for(w, &p->mask, static_cast<int16_t>(rows), row, &line);
          a = cell_area(line);
          // Rows share their border pixel: a row ends where the next one starts.
          if (row < rows) {
            prompt_cell next{};
            get_display_xywd_for(w, &p->mask, static_cast<int16_t>(rows), row + 1, &next);
            a.bottom = std::min<int32_t>(a.bottom, next.y);
          }
        }
        sp.lines.push_back(read_area(chars, a));
      }
    }
    out->prompts.push_back(std::move(sp));
    recs.push_back(p);
  }
  for (size_t i = 0; i < recs.size(); ++i) {
    const prompt_cell &patch = recs[i]->patch;
    if (!patch.width || !patch.height) continue;
    bool panel = false;
    for (size_t k = 0; k < recs.size() && !panel; ++k)
      panel = k != i && (inside(recs[k]->mask, patch) || inside(recs[k]->patch, patch));
    if (!panel) out->prompts[i].caption = read_area(chars, cell_area(patch));
  }

  // What no prompt took, in pieces of adjacent characters of one run.
  for (size_t i = 0; i < chars.size();) {
    if (chars[i].taken && !chars[i].loose) {
      ++i;
      continue;
    }
    screen_text_loose l;
    gfx_text_run r;
    gfx_text_list_run(list, static_cast<int>(chars[i].run), &r);
    l.box = {chars[i].left, r.box.top, chars[i].right, r.box.bottom};
    l.cut = chars[i].cut;
    size_t j = i;
    while (j < chars.size() && (!chars[j].taken || chars[j].loose) &&
           chars[j].run == chars[i].run) {
      l.text += chars[j].c;
      l.box.right = chars[j].right;
      ++j;
    }
    while (!l.text.empty() && l.text.back() == ' ') l.text.pop_back();
    if (!l.text.empty()) pieces.push_back(std::move(l));
    i = j;
  }
  std::stable_sort(
      pieces.begin(), pieces.end(), [](const screen_text_loose &a, const screen_text_loose &b) {
        return a.box.top != b.box.top ? a.box.top < b.box.top : a.box.left < b.box.left;
      });
  out->outside = std::move(pieces);
  gfx_text_list_free(list);
  return 0;
}

const screen_text_prompt *screen_text_find(const screen_text &t, const char *label) {
  if (!label) return nullptr;
  for (const screen_text_prompt &p : t.prompts)
    if (same_label(p.label, label)) return &p;
  return nullptr;
}

namespace {

const screen_cell_text *cell_of(const screen_text &t, const char *label, int line) {
  const screen_text_prompt *p = screen_text_find(t, label);
  if (!p || line < p->top_line) return nullptr;
  const size_t row = static_cast<size_t>(line - p->top_line);
  return row < p->lines.size() ? &p->lines[row] : nullptr;
}

}  // namespace

std::string screen_text_cell(const screen_text &t, const char *label, int line) {
  const screen_cell_text *c = cell_of(t, label, line);
  return c ? c->text : "";
}

bool screen_text_cut(const screen_text &t, const char *label, int line) {
  const screen_cell_text *c = cell_of(t, label, line);
  return c && c->cut;
}

std::string screen_text_dump(const screen_text &t) {
  std::string out;
  auto put = [&](const std::string &head, const screen_cell_text &c) {
    out += head;
    if (c.cut) out += " cut";
    out += ':';
    if (!c.text.empty()) out += ' ' + c.text;
    out += '\n';
  };
  for (const screen_text_prompt &p : t.prompts) {
    const std::string name = p.label.empty() ? "#" + std::to_string(p.number) : p.label;
    if (!p.caption.text.empty()) put(name + " caption", p.caption);
    for (size_t i = 0; i < p.lines.size(); ++i)
      put(p.list ? name + ' ' + std::to_string(p.top_line + i) : name, p.lines[i]);
  }
  for (const screen_text_loose &l : t.outside) put("outside", {l.text, l.cut});
  return out;
}
