// The preview of a report sent to the screen (preview.h). The page-printer thread stays in it
// from the first spooled page on, so the report program keeps spooling meanwhile: every move
// asks the spool file how many whole pages it holds now.
#include "preview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "common/input.h"
#include "common/library_ids.h"
#include "common/texts.h"
#include "draw/draw.h"
#include "input/entry.h"
#include "input/key_wait.h"
#include "input/markup.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "pws.h"
#include "rptrun_internal.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen.h"
#include "spooler.h"

namespace rpt {

namespace {

// A document whose output may not go anywhere else (env_flags).
constexpr uint32_t env_no_redirect = 0x4;
// The report area's insets at the screen's scale (100): horizontally scale / 20, its bottom
// raised by scale / 50.
constexpr int32_t body_inset_side = 100 / 20;
constexpr int32_t body_inset_bottom = 100 / 50;
// The screen page that shows the report area.
constexpr int32_t report_page = 2;
constexpr uint16_t page_return = 0xFFFE;
// The mask of the screen's F2 entry, the one that runs its report.
constexpr const char *report_entry_mask = "33562624";
// The key that wakes the preview for a repaint asked from outside; taken as no key of the user's.
// Below the mouse codes (501 on), which the key wait hands to the mouse handling.
constexpr uint16_t key_wake = 500;
constexpr const char *still_spooling = "The report is still being made. Try again when it is done.";

std::mutex printers_lock;
rpt_printer_calls printers{};

// The running previews by work space, for preview_rows_of.
std::mutex views_lock;
std::map<PWS *, preview_view *> views;

// What the view shows, for preview_seen_of.
void publish(preview_view &v) {
  std::lock_guard<std::mutex> g(views_lock);
  v.seen.running = true;
  v.seen.keys = v.keys;
  v.seen.top_line = v.rs->top_line;
  v.seen.lines = v.lines;
  v.seen.match_row = v.match_row;
  v.seen.rows = v.rows;
  v.seen.status = v.status;
  v.seen.repaints = v.repaints;
  v.seen.edits = v.edits;
  v.seen.bar_steps = v.bar_steps;
  v.seen.titles = v.titles;
  v.seen.list_prompt = v.list_prompt;
  v.seen.preview_rows = v.rs->preview_rows;
}

int64_t page_bytes(const rpt_state *rs) {
  return int64_t(rs->page_length) * rs->page_width;
}

// Reads count bytes at offset of the spool file into out; what a short read leaves is blank.
size_t read_spool(const rpt_state *rs, char *out, size_t count, off_t offset) {
  size_t got = 0;
  while (got < count && rs->spool_read > 0) {
    const ssize_t n = pread(rs->spool_read, out + got, count - got, offset + off_t(got));
    if (n <= 0) break;
    got += size_t(n);
  }
  std::memset(out + got, ' ', count - got);
  return got;
}

// A number of a position item in hundredths ("1.5" -> 150).
int64_t item_hundredths(const std::string &s, size_t from) {
  int64_t whole = 0, frac = 0;
  int digits = 0;
  size_t i = from;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
    whole = whole * 10 + (s[i++] - '0');
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && digits < 2 && std::isdigit(static_cast<unsigned char>(s[i]));
         ++i, ++digits)
      frac = frac * 10 + (s[i] - '0');
  if (digits == 1) frac *= 10;
  return whole * 100 + frac;
}

// A spooled line as shown: up to its NUL, printer codes ("{<" digit "}") out, and its pieces
// placed in the columns their position items name ("{{x1.50}}", "{{r8.00}}", "{{cn4.25}}", a
// width "l2.00"; in inches or millimetres when the report places by them, else in columns), as
// a text file lays them out; other markup groups ("{{b}}" of a form's title) out, blanks cut.
// How the report places its pieces: its units and pitch. The report's thread sets them with
// each page under the layout lock, so they are read under it: held says the caller holds it.
struct placing {
  uint32_t units = 0;
  int64_t cpi = 10;
};
placing placing_of(const rpt_state &rs, bool held) {
  std::unique_lock<std::mutex> g(const_cast<std::mutex &>(rs.layout_lock), std::defer_lock);
  if (!held) g.lock();
  placing p;
  p.units = rs.env_flags_copy & (env_inch_units | env_metric_units);
  if (rs.cpi) p.cpi = rs.cpi;
  return p;
}

std::string shown_line(const char *p, int32_t width, const rpt_state *rs, bool held = false) {
  const size_t n = strnlen(p, size_t(width));
  std::string s;
  s.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (i + 3 < n && p[i] == '{' && p[i + 1] == '<' &&
        std::isdigit(static_cast<unsigned char>(p[i + 2])) && p[i + 3] == '}') {
      i += 3;
      continue;
    }
    s += p[i];
  }
  const placing at = rs ? placing_of(*rs, held) : placing{};
  const uint32_t units = at.units;
  const int64_t cpi = at.cpi;
  auto columns = [&](const std::string &it, size_t from) -> int64_t {
    const int64_t h = item_hundredths(it, from);
    if (units & env_inch_units) return h * cpi / 100;
    if (units & env_metric_units) return h * cpi / 2540;
    return h / 100;
  };
  std::string plain;
  int64_t col = -1;  // where the next piece goes; -1 behind what is there
  int64_t limit = -1;
  int align = 0;  // 0 left, 1 right, 2 centred
  auto put = [&](std::string piece) {
    if (limit >= 0 && int64_t(piece.size()) > limit) piece.resize(size_t(limit));
    // A placed piece that would cover what is there goes behind it.
    const size_t end =
        plain.find_last_not_of(' ') == std::string::npos ? 0 : plain.find_last_not_of(' ') + 1;
    int64_t at = int64_t(plain.size());
    if (col >= 0) {
      at = col;
      if (align == 1) at -= int64_t(piece.size());
      if (align == 2) at -= int64_t(piece.size()) / 2;
      if (at < int64_t(end) && !piece.empty()) at = int64_t(end) + (end ? 1 : 0);
    }
    at = std::max<int64_t>(at, 0);
    if (plain.size() < size_t(at)) plain.resize(size_t(at), ' ');
    plain.resize(size_t(at));
    plain += piece;
    col = -1;
    limit = -1;
    align = 0;
  };
  int from = 0;
  markup_element e{};
  std::string piece;
  while (markup_next_element(s.c_str(), int(s.size()), from, &e) != markup_end) {
    piece.append(s, size_t(from), size_t((e.kind == markup_group ? e.start : e.end) - from));
    from = e.end;
    if (e.kind != markup_group) continue;
    // The group's position items, for the piece after it.
    std::string items = s.substr(size_t(e.inner), size_t(e.inner_end - e.inner));
    for (char &c : items) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool places = false;
    int64_t at = 0, lim = -1;
    int how = 0;
    for (size_t k = 0; k <= items.size();) {
      const size_t comma = std::min(items.find(',', k), items.size());
      std::string it = items.substr(k, comma - k);
      k = comma + 1;
      it.erase(0, it.find_first_not_of(' '));
      if (it.empty()) continue;
      if (it.rfind("CN", 0) == 0) {
        places = true, how = 2, at = columns(it, 2);
      } else if (it[0] == 'X' || it[0] == 'R') {
        if (it.size() > 1 && !std::isdigit(static_cast<unsigned char>(it[1])) && it[1] != '.')
          continue;
        places = true, how = it[0] == 'R' ? 1 : 0, at = columns(it, 1);
      } else if (it[0] == 'L' && it.size() > 1 &&
                 (std::isdigit(static_cast<unsigned char>(it[1])) || it[1] == '.')) {
        lim = units ? (item_hundredths(it, 1) * cpi * 125 / 100 + 50) / 100
                    : item_hundredths(it, 1) / 100;
      }
    }
    if (!places) continue;
    put(piece);
    piece.clear();
    col = at;
    align = how;
    limit = lim;
  }
  piece.append(s, size_t(from), std::string::npos);
  put(piece);
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  return plain;
}

bool is_end_mark(const char *p, int32_t width) {
  return width >= 4 && (std::memcmp(p, "\1\1\1\1", 4) == 0 || std::memcmp(p, "^^^^", 4) == 0);
}

void show_status(preview_view &v, const std::string &text) {
  v.status = text;
  status(text.c_str());
}

bool report_spooled(rpt_state *rs) {
  rpt_spooler *s = rs->spooler;
  if (!s) return true;
  std::lock_guard<std::mutex> g(s->m);
  return s->last_spooled;
}

int32_t rows_of(const rpt_state *rs) {
  return std::max<int32_t>(1, rs->preview_rows);
}

// The window: preview_window_lines lines from window_first.
void load_window(preview_view &v, int32_t first) {
  rpt_state *rs = v.rs;
  const size_t width = rs->page_width;
  v.window.assign(size_t(preview_window_lines) * width, ' ');
  const size_t got = read_spool(rs, v.window.data(), v.window.size(), off_t(first) * off_t(width));
  rs->window_first = first;
  v.window_rows = int32_t(got / width);
}

void fill_rows(preview_view &v) {
  rpt_state *rs = v.rs;
  const int32_t width = rs->page_width, rows = rows_of(rs);
  std::vector<std::string> shown;
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t line = rs->top_line + r;
    if (line < rs->window_first || line >= rs->window_first + v.window_rows) break;
    const char *p = v.window.data() + size_t(line - rs->window_first) * size_t(width);
    if (is_end_mark(p, width)) {
      v.report_end_seen = true;
      shown.emplace_back();
      break;
    }
    shown.push_back(shown_line(p, width, rs));
  }
  rs->preview_row = uint16_t(shown.size());
  rs->preview_fill = uint8_t(std::min<size_t>(shown.size(), 255));
  v.rows = std::move(shown);
}

// The rows painted on the screen's context: white under them, the matched row marked, the text
// moved left by the horizontal scroll. Without a report area the whole window is the area.
void paint(preview_view &v) {
  PWS *w = v.w;
  rpt_state *rs = v.rs;
  auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
  if (!dc) return;
  gfx_rect area{};
  std::vector<std::string> titles;
  int32_t dpi_x;
  bool tight;
  {
    // The report's page set-up finds the report area; its first page's header the titles.
    std::lock_guard<std::mutex> g(rs->layout_lock);
    area = {rs->body_rect[0], rs->body_rect[1], rs->body_rect[2], rs->body_rect[3]};
    dpi_x = rs->dpi_x ? rs->dpi_x : 96;
    tight = rs->tight_text;
    if (rs->title_prompt && rs->locked_titles)
      for (const std::string &t : rs->title_texts)
        titles.push_back(shown_line(t.c_str(), int32_t(t.size()), rs, true));
  }
  v.titles = titles;
  if (area.right <= area.left || area.bottom <= area.top) {
    area = {0, 0, gfx_dc_caps(dc, gfx_cap_horzres), gfx_dc_caps(dc, gfx_cap_vertres)};
  } else {
    // The rows stand a little inside the area's box.
    area.left += body_inset_side;
    area.right -= body_inset_side;
    area.bottom -= body_inset_bottom;
  }
  const int32_t line = std::max<int32_t>(
      8, (area.bottom - area.top) / std::max<int32_t>(1, rows_of(rs) + int32_t(titles.size())));
  gfx_logfont lf{};
  lf.height = -std::max(6, line * 3 / 4);
  lf.pitch_and_family = 0x1;
  gfx_font *font = gfx_font_create(&lf);
  const uint32_t depth = dc_lock_take(w) ? 1 : 0;
  gfx_fill_rect(dc, &area, gfx_stock_brush(gfx_stock_white_brush));
  gfx_font *was = font ? gfx_select_font(dc, font) : nullptr;
  gfx_set_bk_mode(dc, 1);
  gfx_set_text_color(dc, 0x000000);
  // Tight text stands a pixel closer; the view sideways moves dpi_x / 10 pixels a column.
  const int was_extra = tight ? gfx_set_char_extra(dc, -1) : 0;
  const int32_t x = area.left + 4 - dpi_x * rs->hscroll_col / 10;
  // The locked title lines stand above the rows and move sideways with them.
  if (!titles.empty()) {
    const gfx_rect band{area.left, area.top, area.right,
                        std::min<int32_t>(area.top + int32_t(titles.size()) * line, area.bottom)};
    for (size_t r = 0; r < titles.size(); ++r) {
      const std::string &t = titles[r];
      if (!t.empty())
        gfx_ext_text_out(dc, x, area.top + int32_t(r) * line, gfx_eto_clipped, &band, t.c_str(),
                         int(t.size()), nullptr);
    }
    area.top = band.bottom;
  }
  gfx_brush *mark = v.match_row ? gfx_brush_create_solid(0x99FFFF) : nullptr;
  for (size_t r = 0; r < v.rows.size(); ++r) {
    const int32_t y = area.top + int32_t(r) * line;
    if (mark && int32_t(r) + 1 == v.match_row) {
      const gfx_rect band{area.left, y, area.right, y + line};
      gfx_fill_rect(dc, &band, mark);
    }
    const std::string &t = v.rows[r];
    // A row wider than the area stops at its edge, short of the scroll bars.
    const gfx_rect band{area.left, y, area.right, std::min(y + line, area.bottom)};
    if (!t.empty())
      gfx_ext_text_out(dc, x, y, gfx_eto_clipped, &band, t.c_str(), int(t.size()), nullptr);
  }
  if (tight) gfx_set_char_extra(dc, was_extra);
  if (mark) gfx_brush_delete(mark);
  if (font) {
    gfx_select_font(dc, was);
    gfx_font_delete(font);
  }
  if (depth) dc_lock_release(w);
  // What was drawn is shown at once: the preview paints outside the screen's own painting.
  auto *win = static_cast<ui_window *>(w->hwnd.load());
  if (win && ui_window_valid(win)) ui_present(win);
}

// The report area's scroll bars (the two prompts after the "@r" prompt) where the rows stand.
void show_bars(preview_view &v) {
  rpt_state *rs = v.rs;
  uint16_t list, columns;
  {
    std::lock_guard<std::mutex> g(rs->layout_lock);
    list = rs->list_prompt;
    columns = rs->area_columns;
  }
  if (!list) return;
  if (!v.bars_shown) {
    show_prompt(uint16_t(list + 1));
    show_prompt(uint16_t(list + 2));
    v.bars_shown = true;
  }
  set_thumb_position(uint16_t(list + 1), rs->hscroll_col,
                     std::max(0, int32_t(rs->page_width) - int32_t(columns)));
  set_thumb_position(uint16_t(list + 2), rs->top_line, std::max(0, v.lines - rows_of(rs)));
}

// The rows as the lines of the "@r" prompt, once the report's thread (the screen's, which may
// read the screen's values while it makes its pages) only waits for the preview: before that the
// rows are only painted.
void fill_list(preview_view &v) {
  rpt_state *rs = v.rs;
  PWS *w = v.w;
  uint16_t list, title;
  {
    std::lock_guard<std::mutex> g(rs->layout_lock);
    list = rs->list_prompt;
    title = rs->title_prompt;
  }
  if (!list || !w->screen_data || !report_spooled(rs)) return;
  const uint32_t depth = dc_lock_take(w) ? 1 : 0;
  const size_t lines = std::max<size_t>(v.list_lines.size(), size_t(rows_of(rs)));
  for (size_t r = 0; r < lines; ++r)
    fld_put(w->screen_data, int16_t(list), int16_t(r + 1),
            r < v.rows.size() ? v.rows[r].c_str() : "");
  // The "@s" prompt's lines are the locked title lines painted above the rows; without any it
  // is empty.
  if (title && title != list && (!v.titles_given || v.titles != v.title_lines)) {
    const size_t n = std::max(v.titles.size(), v.title_lines.size());
    for (size_t r = 0; r < std::max<size_t>(n, 1); ++r)
      fld_put(w->screen_data, int16_t(title), int16_t(r + 1),
              r < v.titles.size() ? v.titles[r].c_str() : "");
    v.title_lines = v.titles;
    v.titles_given = true;
  }
  if (depth) dc_lock_release(w);
  v.list_lines = v.rows;
  v.list_prompt = list;
  v.list_top = rs->top_line;
}

// The report's line n (0-based) changed to text in the spool file and in the window.
void write_line(preview_view &v, int32_t n, const std::string &text) {
  rpt_state *rs = v.rs;
  const size_t width = rs->page_width;
  std::string raw = text.substr(0, width);
  if (raw.size() < width) raw += '\0';
  raw.resize(width, ' ');
  for (size_t done = 0; done < raw.size() && rs->spool_write > 0;) {
    const ssize_t n_written = pwrite(rs->spool_write, raw.data() + done, raw.size() - done,
                                     off_t(n) * off_t(width) + off_t(done));
    if (n_written <= 0) break;
    done += size_t(n_written);
  }
  if (n >= rs->window_first && n < rs->window_first + v.window_rows)
    std::memcpy(v.window.data() + size_t(n - rs->window_first) * width, raw.data(), width);
}

// Lines of the "@r" prompt the user changed go into the report; a document whose output may not
// go elsewhere is not changed either, and its lines show the report again.
void take_edits(preview_view &v) {
  PWS *w = v.w;
  if (!v.list_prompt || !w->screen_data || !(w->pws_flags1 & pws1_value_changed)) return;
  w->pws_flags1 &= ~pws1_value_changed;
  std::vector<std::pair<size_t, std::string>> changed;
  for (size_t r = 0; r < v.list_lines.size(); ++r) {
    const char *t = fld_text(w->screen_data, int16_t(v.list_prompt), int16_t(r + 1));
    std::string now(t, std::strcspn(t, "\xFF"));
    if (now != v.list_lines[r]) changed.emplace_back(r, std::move(now));
  }
  if (changed.empty()) return;
  if (v.rs->env_flags_copy & env_no_redirect) {
    say(msg_query, "This document can't be changed.");
    for (const auto &[r, text] : changed)
      fld_put(w->screen_data, int16_t(v.list_prompt), int16_t(r + 1), v.list_lines[r].c_str());
    return;
  }
  for (const auto &[r, text] : changed) {
    // The report's end mark stays.
    const int32_t n = v.list_top + int32_t(r);
    std::string was(v.rs->page_width, ' ');
    read_spool(v.rs, was.data(), was.size(), off_t(n) * off_t(v.rs->page_width));
    if (n >= v.lines || is_end_mark(was.data(), v.rs->page_width)) continue;
    write_line(v, n, text);
    v.list_lines[r] = text;
    if (r < v.rows.size()) v.rows[r] = text;
  }
  ++v.edits;
}

void display(preview_view &v) {
  rpt_state *rs = v.rs;
  if (!rs->page_length) return;
  if (!rs->match_row) {
    const int32_t last = std::max(1, std::min(rs->top_line + rows_of(rs), v.lines));
    const int32_t page = (last - 1) / rs->page_length + 1;
    v.pages_seen = std::max(v.pages_seen, page);
    show_status(v, "Page " + std::to_string(page));
  }
  paint(v);
  show_bars(v);
  fill_list(v);
  rs->match_row = 0;
}

// The report area laid out as the preview begins: the rows its depth holds below the title
// lines, at the report's lines per inch on the screen; the screen's page of the report shown.
void lay_out(preview_view &v) {
  rpt_state *rs = v.rs;
  PWS *w = v.w;
  uint16_t list, lpi, point_size;
  int32_t top, bottom, titles;
  {
    // The report's page set-up measures these while it makes its pages.
    std::lock_guard<std::mutex> g(rs->layout_lock);
    list = rs->list_prompt;
    top = rs->body_rect[1];
    bottom = rs->body_rect[3];
    lpi = rs->lines_per_inch ? rs->lines_per_inch : 6;
    point_size = rs->pos_point_size;
    titles = rs->title_prompt && rs->locked_titles ? rs->title_lines : 0;
  }
  if (acc_goto_page(0) != report_page && w->page_count >= report_page) {
    // The page is painted with the work space's values, which the report's page set-ups write:
    // the report's thread waits meanwhile.
    hold_report(rs);
    acc_goto_page(report_page);
    release_report(rs);
  }
  if (!list || bottom <= top) return;
  auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
  int32_t dpi_y = dc ? gfx_dc_caps(dc, gfx_cap_logpixelsy) : 0;
  if (dpi_y <= 0) dpi_y = 96;
  const int32_t line = std::max<int32_t>(1, dpi_y / lpi);
  const int32_t depth = bottom - top - titles * line - body_inset_bottom;
  const int32_t rows = depth / line * 12 / std::max<int32_t>(12, point_size);
  rs->preview_rows = uint8_t(std::clamp(rows, 1, 255));
}

// The line of the spool file at report line n (0-based), as searched.
std::string spool_line(const rpt_state *rs, int32_t n) {
  std::string raw(rs->page_width, ' ');
  read_spool(rs, raw.data(), raw.size(), off_t(n) * off_t(rs->page_width));
  if (is_end_mark(raw.data(), rs->page_width)) return {};
  return shown_line(raw.data(), rs->page_width, rs);
}

bool holds(std::string text, const std::string &key) {
  auto lower = [](std::string s) {
    for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  return lower(std::move(text)).find(lower(key)) != std::string::npos;
}

// One page rendered to the destination in force (to_screen is off meanwhile).
void output_page(preview_view &v, int32_t page) {
  rpt_state *rs = v.rs;
  const size_t bytes = size_t(page_bytes(rs));
  read_spool(rs, rs->spool_page_text + 1, bytes,
             off_t(page - 1) * off_t(rs->page_length) * off_t(rs->page_width));
  rs->spool_page_text[1 + bytes] = ' ';
  rs->window_first = (page - 1) * rs->page_length;
  rs->line_off = 1;
  show_status(v, "Page " + std::to_string(page));
  status2(std::to_string(page).c_str());
  print_page(v.w->db_number, 0, nullptr);
}

bool redirect_refused(preview_view &v) {
  if (!(v.rs->env_flags_copy & env_no_redirect)) return false;
  say(msg_query, "This document can't be redirected.");
  return true;
}

// What the report's thread is in the middle of, which the destination set-ups of a re-output
// change: taken while the thread is held and given back before it goes on. The page it is making
// stays as it was, though the set-ups make the page buffers anew.
struct report_kept {
  pg_env env{};
  std::vector<char> page;
  uint16_t page_length = 0, page_width = 0, body_lines = 0, pages_printed = 0, dest_mask = 0;
  uint16_t page_open = 0, page_begun = 0, line_busy = 0, section_mark = 0, lines_per_inch = 0;
  uint16_t dpi_x = 0, cpi = 0, line_height = 0, fit_to_page = 0, area_columns = 0;
  uint16_t pos_point_size = 0, too_long_shown = 0, to_csv = 0, html_cells = 0, to_wordproc = 0;
  uint16_t to_mail = 0, to_spreadsheet = 0, to_pdf = 0, blank_page = 0;
  uint8_t fixed_font = 0, tight_text = 0;
  char length_mode = 0;
  int32_t unit_x = 0, unit_y = 0;
  char output_name[sizeof rpt_state::output_name] = {};
  char font_face[sizeof rpt_state::font_face] = {};
  char out_path[sizeof rpt_state::out_path] = {};
  char doc_name[sizeof rpt_state::doc_name] = {};
};

size_t page_text_bytes(const rpt_state *rs) {
  return size_t(rs->page_length) * rs->page_width + 16;
}

report_kept keep_report(rpt_state *rs) {
  report_kept k;
  if (pg_env *e = env(rs)) k.env = *e;
  if (rs->page_text) k.page.assign(rs->page_text, rs->page_text + page_text_bytes(rs));
#define KEEP(f) k.f = rs->f
  KEEP(page_length);
  KEEP(page_width);
  KEEP(body_lines);
  KEEP(pages_printed);
  KEEP(dest_mask);
  KEEP(page_open);
  KEEP(page_begun);
  KEEP(line_busy);
  KEEP(section_mark);
  KEEP(lines_per_inch);
  KEEP(dpi_x);
  KEEP(cpi);
  KEEP(line_height);
  KEEP(fit_to_page);
  KEEP(area_columns);
  KEEP(pos_point_size);
  KEEP(too_long_shown);
  KEEP(to_csv);
  KEEP(html_cells);
  KEEP(to_wordproc);
  KEEP(to_mail);
  KEEP(to_spreadsheet);
  KEEP(to_pdf);
  KEEP(blank_page);
  KEEP(fixed_font);
  KEEP(tight_text);
  KEEP(length_mode);
  KEEP(unit_x);
  KEEP(unit_y);
#undef KEEP
  std::memcpy(k.output_name, rs->output_name, sizeof k.output_name);
  std::memcpy(k.font_face, rs->font_face, sizeof k.font_face);
  std::memcpy(k.out_path, rs->out_path, sizeof k.out_path);
  std::memcpy(k.doc_name, rs->doc_name, sizeof k.doc_name);
  return k;
}

// The page size first: the screen's set-up that follows makes the buffers for it.
void restore_page_size(rpt_state *rs, const report_kept &k) {
  rs->page_length = k.page_length;
  rs->page_width = k.page_width;
  rs->body_lines = k.body_lines;
  if (pg_env *e = env(rs)) *e = k.env;
}

void restore_report(rpt_state *rs, const report_kept &k) {
  restore_page_size(rs, k);
  if (rs->page_text && !k.page.empty() && page_text_bytes(rs) == k.page.size())
    std::memcpy(rs->page_text, k.page.data(), k.page.size());
#define BACK(f) rs->f = k.f
  BACK(pages_printed);
  BACK(dest_mask);
  BACK(page_open);
  BACK(page_begun);
  BACK(line_busy);
  BACK(section_mark);
  BACK(lines_per_inch);
  BACK(dpi_x);
  BACK(cpi);
  BACK(line_height);
  BACK(fit_to_page);
  BACK(area_columns);
  BACK(pos_point_size);
  BACK(too_long_shown);
  BACK(to_csv);
  BACK(html_cells);
  BACK(to_wordproc);
  BACK(to_mail);
  BACK(to_spreadsheet);
  BACK(to_pdf);
  BACK(blank_page);
  BACK(fixed_font);
  BACK(tight_text);
  BACK(length_mode);
  BACK(unit_x);
  BACK(unit_y);
#undef BACK
  std::memcpy(rs->output_name, k.output_name, sizeof k.output_name);
  std::memcpy(rs->font_face, k.font_face, sizeof k.font_face);
  std::memcpy(rs->out_path, k.out_path, sizeof k.out_path);
  std::memcpy(rs->doc_name, k.doc_name, sizeof k.doc_name);
}

// Holds the report's thread for a re-output while it still spools (report_work).
class report_held {
 public:
  explicit report_held(rpt_state *rs) : rs_(rs) { hold_report(rs); }
  ~report_held() { release_report(rs_); }
  report_held(const report_held &) = delete;
  report_held &operator=(const report_held &) = delete;

 private:
  rpt_state *rs_;
};

// The chosen pages sent again, to the destination letter gives ('F' a text file). The report
// may still be spooling: its thread waits meanwhile, and what the destination set-ups change
// under it is given back before it goes on.
void reoutput(preview_view &v, char letter) {
  rpt_state *rs = v.rs;
  PWS *w = v.w;
  const report_held held(rs);
  const report_kept kept = keep_report(rs);
  const int32_t top = rs->top_line;
  const uint16_t had_printer = rs->to_printer;
  rs->pages_queued = 0;
  if (letter == 'F') {
    rpt_setup("F");
    if (!rs->to_file || rs->out_file <= 0) {
      rs->print_error = 0;
      restore_page_size(rs, kept);
      rpt_setup("S");
      rs->to_screen = 1;
      restore_report(rs, kept);
      return;
    }
  } else {
    w->func_arg[0] = letter;
    w->func_arg[1] = 0;
    rpt_setup_pf();
  }
  bool chosen = !rs->print_error;
  // The spooled pages are read with the size they were made with, whatever the printer has.
  if (rs->page_length != kept.page_length || rs->page_width != kept.page_width ||
      !rs->spool_page_text) {
    if (pg_env *e = env(rs)) {
      e->env_page_length = kept.page_length;
      e->env_page_width = kept.page_width;
    }
    rs->page_length = kept.page_length;
    rs->page_width = kept.page_width;
    pagesize();
  }
  if (!rs->spool_page_text) chosen = false;
  if (chosen) {
    std::snprintf(rs->page_list, sizeof rs->page_list, "%s", "(ALL)");
    const std::string ask = std::string("\xFE[line]\xFE") +
                            "Enter page numbers separated by commas, or enter a\xFE"
                            "page range separated by a hypen, in any combination.\xFE"
                            "Press {[Esc]} to quit without printing.\xFE"
                            "Page(s) to Print: ~";
    chosen = msg_input(msg_capitals | msg_note | msg_typed | msg_ask_no, ask.c_str(), 22, 0,
                       rs->page_list, "", int32_t(sizeof rs->page_list - 1)) == 1 &&
             rs->page_list[0];
  }
  if (chosen) {
    const std::vector<int32_t> pages = preview_pages(rs->page_list, v.pages_seen);
    const uint8_t was_ending = rs->report_ending.exchange(0);
    rs->to_screen = 0;
    rs->rerun = 1;
    for (int32_t p : pages) {
      if (rs->print_error) break;
      rs->goto_page = uint16_t(p);
      output_page(v, p);
    }
    rs->goto_page = 0;
    if (rs->doc_started) {
      if (rs->print_error)
        kill_print();
      else
        end_document(w, rs);
    }
    if (was_ending) rs->report_ending = 1;
  }
  if (rs->cancel_button) {
    kill_button(rs->cancel_button);
    rs->cancel_button = 0;
  }
  if (rs->out_file > 0) close(rs->out_file);
  rs->out_file = -1;
  rs->to_file = 0;
  rs->to_printer = had_printer;
  rs->rerun = 0;
  rs->print_error = 0;
  restore_page_size(rs, kept);
  rpt_setup("S");
  rs->to_screen = 1;
  restore_report(rs, kept);
  rs->top_line = top;
  v.window_rows = 0;  // the window's bytes were used for the pages
  preview_move(v, preview_to_start);
  display(v);
}

// F5: the printer set-up on the report's printer. The spooled pages keep the page size they
// were made with, whatever the set-up chose.
void printer_setup(preview_view &v) {
  rpt_state *rs = v.rs;
  const rpt_printer_calls calls = preview_printer_calls();
  if (!calls.ptr_setup) {
    say(0, "The printer set-up is not available.");
    return;
  }
  // The set-up makes the page buffers anew, which the report's thread fills while it spools.
  if (!report_spooled(rs)) {
    say(0, still_spooling);
    return;
  }
  const uint16_t length = rs->page_length, width = rs->page_width;
  rpt_setup("D");
  calls.ptr_setup();
  rpt_setup("S");
  rs->to_screen = 1;
  rs->preview_ready = 1;
  if (rs->page_length != length || rs->page_width != width || !rs->spool_page_text) {
    if (pg_env *e = env(rs)) {
      e->env_page_length = length;
      e->env_page_width = width;
    }
    rs->page_length = length;
    rs->page_width = width;
    pagesize();
  }
  v.window_rows = 0;
  preview_move(v, 0);
  display(v);
}

// F10: the whole report exported to the spreadsheet by running it again, while the preview
// stays. The run gets a report state of its own, so this report's state, its spool file and its
// page printer are not touched meanwhile.
void export_sheet(preview_view &v) {
  rpt_state *rs = v.rs;
  PWS *w = v.w;
  const std::string command = preview_report_command(w);
  if (command.empty()) return;
  // The report's thread still uses its state until its last page is spooled.
  if (!report_spooled(rs)) {
    say(0, still_spooling);
    return;
  }
  void *const own = w->lib_data[lib_slot::rpt_state];
  w->lib_data[lib_slot::rpt_state] = nullptr;
  sb_call_export("rptrun", "rpt_setup_pf", "X");
  rpt_state *run = rpt_state_of(w);
  if (run && !run->print_error && run->to_file && run->out_file > 0) {
    run->printer_page_open = 0;
    run->pages_queued = 0;
    sb_call_number(lib_class_program, lib_run, 0, command.c_str(), nullptr);
  } else if (run) {
    run->print_error = 0;
  }
  // A run that left its state (or none that ran) goes now.
  if (rpt_state_of(w)) rpt_prog_release();
  if (rpt_state *left = rpt_state_of(w); left && left != own) {
    // A state the run made and did not release: only the set-up's is ever left here.
    w->lib_data[lib_slot::rpt_state] = nullptr;
    delete left;
  }
  w->lib_data[lib_slot::rpt_state] = own;
  v.window_rows = 0;
  preview_move(v, 0);
  display(v);
}

}  // namespace

int32_t preview_lines_spooled(const rpt_state *rs) {
  const int64_t page = page_bytes(rs);
  struct stat st {};
  if (page <= 0 || rs->spool_read <= 0 || fstat(rs->spool_read, &st) != 0) return 0;
  return int32_t(st.st_size / page * rs->page_length);
}

void preview_move(preview_view &v, int32_t d) {
  rpt_state *rs = v.rs;
  const int32_t length = rs->page_length, width = rs->page_width;
  if (!length || !width) return;
  rs->preview_row = 0;
  const int32_t lines = preview_lines_spooled(rs), rows = rows_of(rs);
  v.lines = lines;  // lines_spooled itself is the report thread's
  int64_t top = std::max(rs->top_line, 0);
  if (d < 0) top = std::max<int64_t>(top + d, 0);
  if (d > 0) top = std::max<int64_t>(std::min<int64_t>(top + d, lines - rows), 0);
  rs->top_line = int32_t(top);
  const int32_t first = rs->window_first, held = v.window_rows;
  const int32_t last_shown = std::max(0, std::min(rs->top_line + rows, lines) - 1);
  const int32_t page_end = (last_shown / length + 1) * length;
  const bool reload = v.window.empty() || rs->top_line < first ||
                      rs->top_line + rows > first + held ||
                      (first % length && rs->top_line / length == first / length) ||
                      (page_end > first + held && first + held < lines);
  if (reload) {
    int32_t start;
    if ((d > 0 && d != preview_to_end) || d == preview_to_start)
      start = std::min(rs->top_line / length * length, lines - preview_window_lines);
    else
      start = page_end - preview_window_lines;
    load_window(v, std::max(start, 0));
  }
  fill_rows(v);
  rs->line_off = (rs->top_line - rs->window_first) * width + 1;
}

std::vector<int32_t> preview_pages(const std::string &list, int32_t last) {
  std::vector<int32_t> pages;
  std::string text;
  for (char c : list)
    if (c != ' ') text += char(std::toupper(static_cast<unsigned char>(c)));
  if (text == "(ALL)") {
    for (int32_t p = 1; p <= last; ++p) pages.push_back(p);
    return pages;
  }
  size_t at = 0;
  while (at < text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    at = comma + 1;
    const size_t dash = item.find('-');
    const std::string a = item.substr(0, dash),
                      b = dash == std::string::npos ? a : item.substr(dash + 1);
    auto number = [](const std::string &s) {
      if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), ::isdigit)) return 0;
      return std::stoi(s);
    };
    const int32_t from = number(a), to = number(b);
    if (from <= 0 || to <= 0) break;
    for (int32_t p = from; p <= std::max(from, to); ++p) {
      if (p > last) return pages;
      pages.push_back(p);
    }
  }
  return pages;
}

bool preview_search(preview_view &v, bool backwards) {
  rpt_state *rs = v.rs;
  if (!rs->search_key[0]) {
    say(0, "No search key set.");
    return false;
  }
  const int32_t lines = preview_lines_spooled(rs), length = rs->page_length;
  if (!length || !lines) return false;
  int32_t pos = rs->search_line;
  if (backwards && !v.searched)
    pos = lines - 1;
  else if (v.searched && backwards != bool(rs->search_back))
    pos += backwards ? -2 : 2;
  v.searched = true;
  rs->search_back = backwards;
  const int32_t from = pos;
  int32_t page = -1;
  for (; pos >= 0 && pos < lines; pos += backwards ? -1 : 1) {
    if (pos / length != page) {
      page = pos / length;
      show_status(v, "Searching... Page " + std::to_string(page + 1));
    }
    if (!holds(spool_line(rs, pos), rs->search_key)) continue;
    rs->match_line = pos + 1;
    rs->search_line = pos + (backwards ? -1 : 1);
    const int32_t rows = rows_of(rs);
    rs->top_line = std::max(0, std::min(pos - rows / 2, std::max(0, lines - rows)));
    v.window_rows = 0;
    preview_move(v, 0);
    rs->match_row = pos - rs->top_line + 1;
    v.match_row = rs->match_row;
    show_status(v, "Page " + std::to_string(pos / length + 1) + ": Match found!");
    display(v);
    return true;
  }
  rs->search_line = std::max(0, std::min(from, lines - 1));
  show_status(
      v, "Page " + std::to_string(std::clamp(from, 0, lines - 1) / length + 1) + ": No match!");
  return false;
}

// How long a key of the screen waits for the report's thread to take it: that thread takes it
// between two pages while the report spools, and at once after its last page.
constexpr uint32_t screen_key_wait_ms = 5000;

// The task box (327) and the global function keys run on the report's own thread, the screen's
// thread inside the function that runs the report: the screen's function and handler locks are
// that thread's, and a function of the screen run from here would wait for them for ever. The
// report area stays as it is meanwhile (hiding its prompt and showing it again would paint it
// as a plain prompt); the window is read again afterwards, as the function may have changed
// what the rows show.
void screen_key(preview_view &v, uint16_t key) {
  PWS *w = v.w;
  const global_block *gb = globals_block();
  if (key != 327 && !gb->global_funcs2[0]) return;  // no global function is defined
  const bool ran = on_report_thread(
      v.rs,
      [&] {
        const input_control kept = w->pmt_ctl;
        const uint16_t kept_event = w->run_event;
        if (key == 327) {
          jmpscreen(0, 0, 0, 0);
        } else {
          w->pmt_ctl.exit_code = 14;  // a key left the prompt: the entries of that key run
          w->pmt_ctl.end_key = key;
          w->run_event = 14;
          pmtfunc(gb->global_funcs1, gb->global_funcs2, gb->global_funcs3, gb->global_funcs4,
                  gb->global_funcs5, 0, nullptr);
        }
        w->pmt_ctl = kept;
        w->run_event = kept_event;
      },
      screen_key_wait_ms);
  if (!ran) {
    say(0, "The report is busy. Press the key again.");
    return;
  }
  lay_out(v);
  v.window_rows = 0;
  preview_move(v, 0);
  display(v);
}

bool preview_key(preview_view &v, uint16_t key) {
  rpt_state *rs = v.rs;
  const int32_t rows = rows_of(rs);
  v.match_row = 0;
  auto move = [&](int32_t d) {
    preview_move(v, d);
    display(v);
  };
  const int32_t range = std::max(0, int32_t(rs->page_width) - int32_t(rs->area_columns));
  // A sideways move shows the rows again from their new first column.
  auto sideways = [&](int32_t col) {
    if (col == rs->hscroll_col) return;
    rs->hscroll_col = uint16_t(col);
    display(v);
  };
  switch (key) {
    case 13:
    case 307:
      if (rs->top_line + rows < preview_lines_spooled(rs)) move(rows);
      break;
    case 303:
    case 531:
      rs->scroll_dir = 1;
      move(1);
      rs->scroll_dir = 0;
      break;
    case 302:
    case 530:
      rs->scroll_dir = 255;
      if (rs->top_line > 0) move(-1);
      rs->scroll_dir = 0;
      break;
    case 9:
      sideways(std::min<int32_t>(rs->hscroll_col + int32_t(rs->hscroll_step), range));
      break;
    case 443:
      sideways(std::max(0, rs->hscroll_col - int32_t(rs->hscroll_step)));
      break;
    case 300:
      sideways(std::max(0, rs->hscroll_col - 1));
      break;
    case 301:
      sideways(std::min<int32_t>(rs->hscroll_col + 1, range));
      break;
    case 304:
    case 456:
      move(preview_to_start);
      break;
    case 306:
      if (rs->top_line > 0) move(-rows);
      break;
    case 305:
    case 457:
      move(preview_to_end);
      break;
    case 27:
    case 319:
      // Nothing is left to cancel once the whole report is in the spool file. Otherwise the
      // report spools nothing more, and the page printer stays until the report's last page, as
      // the report's thread still uses the state's page fields.
      if (!report_spooled(rs)) {
        rs->print_error = 3;
        rs->report_ending = 1;
      }
      return false;
    case 313:
      if (!redirect_refused(v)) reoutput(v, 'D');
      break;
    case 314:
      reoutput(v, 'F');
      break;
    case 315:
      printer_setup(v);
      break;
    case 316: {
      char key_text[sizeof rs->search_key] = {};
      if (msg_input(msg_default_no | msg_capitals | msg_typed | msg_wide, "Search for? ~", 246, 9,
                    key_text, "", int32_t(sizeof key_text) - 1) != 1 ||
          !key_text[0])
        break;
      std::memcpy(rs->search_key, key_text, sizeof key_text);
      v.searched = true;
      rs->search_back = 0;
      rs->search_line = rs->top_line;
      preview_search(v, false);
      break;
    }
    case 317:
      preview_search(v, false);
      break;
    case 318:
      preview_search(v, true);
      break;
    case 320:
      if (!redirect_refused(v)) export_sheet(v);
      break;
    case 321:
      if (!redirect_refused(v)) reoutput(v, 'A');
      break;
    case ui_key_request:
      // A click with the button still down: the view sideways is drawn again.
      if (v.w->button_held) display(v);
      break;
    case 460:
      // The markup view of the input state, as the editor toggles it; the rows show it.
      if (input_data *d = input_block_of(v.w)) {
        d->markup_view = !d->markup_view;
        if (d->markup_view)
          v.w->pws_flags4 |= pws4_markup_view;
        else
          v.w->pws_flags4 &= ~pws4_markup_view;
        display(v);
      }
      break;
    case 336:
      if (!redirect_refused(v)) reoutput(v, 'W');
      break;
    case 352:
      if (!redirect_refused(v)) reoutput(v, 'E');
      break;
    default:
      if (key == 327 || (key >= 311 && key <= 438)) screen_key(v, key);
      break;
  }
  return true;
}

uint16_t preview_run(PWS *w, rpt_state *rs, int16_t mode) {
  if (rs->print_error == 3 || rs->rerun) return page_return;
  {
    // A repaint asked while the preview runs: the preview's own thread paints its page again.
    std::lock_guard<std::mutex> g(views_lock);
    if (auto it = views.find(w); it != views.end()) {
      if (mode == -1 && !it->second->repaint.exchange(true)) inp_queue_key(w, key_wake, 0);
      return page_return;
    }
  }
  if (mode == -1) return page_return;
  pg_env *e = env(rs);
  if (e) rs->env_flags_copy = e->env_flags;
  unhelp();  // a help window would stand over the report's rows
  preview_view v;
  v.w = w;
  v.rs = rs;
  lay_out(v);
  if (!rs->preview_rows) rs->preview_rows = 20;
  rs->preview_ready = 1;
  rs->too_long_shown = 0;
  rs->top_line = rs->window_first = 0;
  rs->search_line = 0;
  rs->goto_page = 0;
  rs->preview_line = 1;
  {
    std::lock_guard<std::mutex> g(views_lock);
    views[w] = &v;
  }
  preview_move(v, 0);
  display(v);
  publish(v);
  for (;;) {
    const uint16_t key = wait_for_key();
    take_edits(v);
    if (v.relayout.exchange(false)) lay_out(v);
    if (v.repaint.exchange(false)) {
      ++v.repaints;
      preview_move(v, 0);
      display(v);
    }
    if (key == key_wake) {
      publish(v);
      continue;
    }
    // The screen run time's mouse handling leaves a press on a scroll bar in pmt_event.
    if (ui_is_mouse_code(key) && w->pmt_ctl.exit_code >= 40 && w->pmt_ctl.exit_code <= 49) {
      const uint16_t ev = w->pmt_ctl.exit_code;
      w->pmt_ctl.exit_code = 0;
      preview_bar_event(v, ev);
      ++v.keys;
      publish(v);
      continue;
    }
    if (key == ui_mouse_left_up) {
      w->scroll_repeat = 0;  // a held bar's repeat ends
      v.bar_held = false;
    }
    const bool go_on = preview_key(v, key);
    ++v.keys;
    publish(v);
    if (!go_on) break;
  }
  // The drill-down link lit in the report's rows is gone with them.
  w->pws_flags3 &= ~pws3_link_armed;
  w->link_x = w->link_y = w->link_width = 0;
  w->link_prompt = w->link_line = 0;
  w->hot_link_x = w->hot_link_y = 0;
  {
    std::lock_guard<std::mutex> g(views_lock);
    views.erase(w);
  }
  // Every page spooled until now was seen here: the page printer has none left to bring.
  rs->pages_queued = 0;
  return page_return;
}

void preview_bar_event(preview_view &v, uint16_t ev) {
  using clock = std::chrono::steady_clock;
  PWS *w = v.w;
  rpt_state *rs = v.rs;
  uint16_t list;
  {
    std::lock_guard<std::mutex> g(rs->layout_lock);
    list = rs->list_prompt;
  }
  const uint16_t bar = w->last_scroll_bar;
  const bool across = list && bar == list + 1;
  if (ev == 40 || ev == 49) {
    // The thumb moved (or its drag was given up and it went back).
    const int32_t at = std::max(0, get_thumb_position(bar));
    if (across) {
      const int32_t range = std::max(0, int32_t(rs->page_width) - int32_t(rs->area_columns));
      if (at != rs->hscroll_col) {
        rs->hscroll_col = uint16_t(std::min(at, range));
        display(v);
      }
    } else if (at != rs->top_line) {
      preview_move(v, at - rs->top_line);
      display(v);
    }
    return;
  }
  // The arrows and tracks step as their keys do.
  static constexpr uint16_t steps[] = {302, 303, 300, 301, 306, 307, 443, 9};
  if (ev < 41 || ev > 48) return;
  const uint16_t step = steps[ev - 41];
  // Held on the bar, the key wait gives the press again and again: the steps are paced 20 ms
  // apart, and the first waits 150 ms before the next key is taken, so that a short press makes
  // one step.
  const auto since = clock::now() - v.last_bar_step;
  if (since < std::chrono::milliseconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(20) - since);
  v.last_bar_step = clock::now();
  preview_key(v, step);
  ++v.bar_steps;
  if (w->button_held && !v.bar_held) {
    v.bar_held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
}

void preview_report_spooled(rpt_state *rs) {
  std::lock_guard<std::mutex> g(views_lock);
  for (auto &[w, v] : views)
    if (v->rs == rs && !v->repaint.exchange(true)) inp_queue_key(w, key_wake, 0);
}

bool preview_show_titles(PWS *w, bool layout) {
  std::lock_guard<std::mutex> g(views_lock);
  auto it = views.find(w);
  if (it == views.end()) return false;
  if (layout) it->second->relayout = true;
  if (!it->second->repaint.exchange(true)) inp_queue_key(w, key_wake, 0);
  return true;
}

preview_seen preview_seen_of(PWS *w) {
  std::lock_guard<std::mutex> g(views_lock);
  auto it = views.find(w);
  if (it == views.end()) return {};
  preview_seen seen = it->second->seen;
  seen.spooled = report_spooled(it->second->rs);  // as of now, not of the last key
  return seen;
}

rpt_printer_calls preview_printer_calls() {
  std::lock_guard<std::mutex> g(printers_lock);
  return printers;
}

std::string preview_report_command(const PWS *w) {
  if (!w) return {};
  const scr_func_lists &l = w->scr_funcs;
  // Element i of each list belongs to entry i; elements end at 0xFF, a list at its NUL.
  auto element = [](const char *list, size_t cap, size_t i) {
    const char *p = list, *end = list + strnlen(list, cap);
    for (; i > 0 && p < end; --i) {
      p = static_cast<const char *>(std::memchr(p, text_sep_element, size_t(end - p)));
      if (!p) return std::string();
      ++p;
    }
    const char *stop = static_cast<const char *>(std::memchr(p, text_sep_element, size_t(end - p)));
    return std::string(p, stop ? stop : end);
  };
  for (size_t i = 0; i < sizeof l.list1; ++i) {
    if (element(l.list1, sizeof l.list1, i).empty()) break;
    if (element(l.list5, sizeof l.list5, i) == report_entry_mask)
      return element(l.list4, sizeof l.list4, i);
  }
  return {};
}

}  // namespace rpt

extern "C" {

void rpt_set_printer_calls(const rpt_printer_calls *calls) {
  std::lock_guard<std::mutex> g(rpt::printers_lock);
  rpt::printers = calls ? *calls : rpt_printer_calls{};
}

}  // extern "C"
