// The pick-list window: a thread and a work space per list, the window's drawing (cells with
// the markup the input library renders), its keys and mouse, and the entries that the
// database library calls to open, feed and close it.
#include "screen/pick/pick_window.h"
#include "common/input.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "draw/pens_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/ui/input.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "screen/upper.h"

namespace {

constexpr uint32_t msg_rows = ui_msg_user + 1;   // rows were added or changed
constexpr uint32_t msg_close = ui_msg_user + 2;  // end as left
constexpr uint32_t msg_sync = ui_msg_user + 3;   // lparam: pick_window_view * to fill
constexpr int open_attempts = 3;                 // tries to make the window
constexpr uint32_t open_retry_ms = 50;           // between them
constexpr int wheel_rows = 3;                    // rows a wheel notch scrolls
constexpr int cell_pad = 3;                      // pixels between a column's edge and its text
constexpr int min_width = 160;
constexpr int max_width = 1600;  // wider lists show their first columns
constexpr int max_shown = 60;    // rows shown at most, whatever the block asks
// The size the screens' line lists are drawn in (sixteenths of the base size): legible, and
// a row of pick_row_height holds it.
constexpr uint8_t cell_font_size = 14;

constexpr gfx_color colour_text = gfx_rgb(0, 0, 0);
constexpr gfx_color colour_back = gfx_rgb(255, 255, 255);
constexpr gfx_color colour_caption = gfx_rgb(0, 84, 147);
constexpr gfx_color colour_caption_text = gfx_rgb(255, 255, 255);
constexpr gfx_color colour_header = gfx_rgb(236, 236, 236);
constexpr gfx_color colour_lines = gfx_rgb(160, 160, 160);
constexpr gfx_color colour_current = gfx_rgb(0, 120, 215);
constexpr gfx_color colour_current_text = gfx_rgb(255, 255, 255);
constexpr gfx_color colour_track = gfx_rgb(224, 224, 224);
constexpr gfx_color colour_thumb = gfx_rgb(150, 150, 150);

std::atomic<int32_t> window_mode{pick_window_auto};

// One list's window; the fields after `thread` belong to the window's thread.
struct session {
  const db_pick_block *key = nullptr;  // the list (never read: the feeder owns it)
  int32_t columns = 0;
  int32_t shown = 22;
  bool several = false;
  std::vector<std::string> titles;
  std::vector<int32_t> widths;
  std::vector<uint32_t> attributes;
  std::string caption;
  std::atomic<ui_window *> window{nullptr};
  std::atomic<bool> rows_posted{false};  // a msg_rows is on its way
  std::atomic<bool> close_asked{false};  // closed before the window was there
  std::thread thread;

  PWS *pws = nullptr;  // the thread's work space, drawing into the window
  int32_t width = 0, height = 0;
  int32_t rows = 0, top = 0, current = -1;
  bool moved = false;  // the user has moved in the list: the feeder's start row no longer counts
  int32_t type_column = 0;  // the column type-ahead searches
  std::string typed;        // letters typed so far
  uint32_t typed_at = 0;    // when the last one came
  bool finished = false;
  int32_t result = 0;  // 1 = first row; 0 left
};

std::mutex sessions_lock;
std::map<const db_pick_block *, std::shared_ptr<session>> sessions;
std::vector<std::thread> ended;  // threads of windows that have gone, joined later

void join_ended() {
  std::vector<std::thread> done;
  {
    std::lock_guard<std::mutex> g(sessions_lock);
    done.swap(ended);
  }
  for (auto &t : done)
    if (t.joinable()) t.join();
}

std::shared_ptr<session> session_of(const db_pick_block *key) {
  std::lock_guard<std::mutex> g(sessions_lock);
  auto it = sessions.find(key);
  return it == sessions.end() ? nullptr : it->second;
}

// Geometry

int32_t rows_top() {
  return 1 + pick_caption_height + pick_header_height;
}

int32_t visible_width(const session &s, int32_t c) {
  return s.attributes[static_cast<size_t>(c)] & db_pick_col_hidden
             ? 0
             : s.widths[static_cast<size_t>(c)];
}

// The row at window point y, or -1.
int32_t row_at(const session &s, int32_t x, int32_t y) {
  if (x < 1 || x >= s.width - 1 - pick_scroll_width || y < rows_top()) return -1;
  const int32_t i = (y - rows_top()) / pick_row_height;
  if (i >= s.shown) return -1;
  const int32_t row = s.top + i;
  return row < s.rows ? row : -1;
}

struct thumb {
  int32_t top, height;  // in window pixels; height 0 when everything fits
};

thumb thumb_of(const session &s) {
  const int32_t track = s.shown * pick_row_height;
  if (s.rows <= s.shown) return {rows_top(), 0};
  const int32_t h = std::max<int32_t>(12, track * s.shown / s.rows);
  const int32_t range = s.rows - s.shown;
  return {rows_top() + (track - h) * s.top / range, h};
}

// Movement

void keep_in_view(session &s) {
  const int32_t last_top = std::max(0, s.rows - s.shown);
  if (s.current >= 0) {
    if (s.current < s.top) s.top = s.current;
    if (s.current >= s.top + s.shown) s.top = s.current - s.shown + 1;
  }
  s.top = std::clamp(s.top, 0, last_top);
}

void move_to(session &s, int32_t row) {
  if (s.rows == 0) return;
  s.current = std::clamp(row, 0, s.rows - 1);
  keep_in_view(s);
}

void scroll_by(session &s, int32_t delta) {
  s.top = std::clamp(s.top + delta, 0, std::max(0, s.rows - s.shown));
}

// A cell's text without its markup groups, for type-ahead.
std::string plain_text(const char *text) {
  std::string out;
  for (const char *p = text; *p;) {
    if (p[0] == '{' && p[1] == '{') {
      const char *end = std::strstr(p + 2, "}}");
      if (!end) break;
      p = end + 2;
      continue;
    }
    out += *p++;
  }
  return out;
}

std::string cell_of(const session &s, int32_t row, int32_t column) {
  char text[1024];
  db_pick_cell(s.key, row, column, text, sizeof text - 1);
  return text;
}

bool starts_with_blind(const std::string &text, const std::string &prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

// The first row from the current one on (round) whose type-ahead column starts with what was
// typed; the current row stays when it still does.
void type_ahead(session &s) {
  if (s.rows == 0 || s.typed.empty()) return;
  const int32_t from = std::max(0, s.current);
  for (int32_t i = 0; i < s.rows; ++i) {
    const int32_t row = (from + i) % s.rows;
    if (starts_with_blind(plain_text(cell_of(s, row, s.type_column).c_str()), s.typed)) {
      move_to(s, row);
      return;
    }
  }
}

void toggle(session &s, int32_t row) {
  if (!s.several || row < 0 || row >= s.rows) return;
  db_pick_window_mark(s.key, row, db_pick_window_marked(s.key, row) ? 0 : 1);
}

void choose(session &s) {
  s.result = s.current >= 0 ? s.current + 1 : 0;
  s.finished = true;
}

void leave(session &s) {
  for (int32_t r = 0; s.several && r < s.rows; ++r) db_pick_window_mark(s.key, r, 0);
  s.result = 0;
  s.finished = true;
}

void on_key(session &s, uint16_t code) {
  if (code != ui_key_backspace && (code < 32 || code > 255 || (s.several && code == ' ')))
    s.typed.clear();
  switch (code) {
    case ui_key_up:
      move_to(s, s.current - 1);
      return;
    case ui_key_down:
      move_to(s, s.current + 1);
      return;
    case ui_key_page_up:
      move_to(s, s.current - s.shown);
      return;
    case ui_key_page_down:
      move_to(s, s.current + s.shown);
      return;
    case ui_key_home:
    case ui_key_ctrl_block + ui_kb_home:
      move_to(s, 0);
      return;
    case ui_key_end:
    case ui_key_ctrl_block + ui_kb_end:
      move_to(s, s.rows - 1);
      return;
    case ui_key_enter:
      choose(s);
      return;
    case ui_key_escape:
      leave(s);
      return;
    case ui_key_backspace:
      if (!s.typed.empty()) s.typed.pop_back();
      type_ahead(s);
      return;
    default:
      break;
  }
  if (s.several && code == ' ') {
    toggle(s, s.current);
    return;
  }
  if (code < 32 || code > 255) return;
  const uint32_t now = win_time_ms();
  if (now - s.typed_at > pick_type_ahead_ms) s.typed.clear();
  s.typed_at = now;
  s.typed += static_cast<char>(code);
  type_ahead(s);
}

void on_mouse(session &s, const ui_input_event &e) {
  switch (e.code) {
    case ui_mouse_wheel_up:
      scroll_by(s, -wheel_rows);
      return;
    case ui_mouse_wheel_down:
      scroll_by(s, wheel_rows);
      return;
    case ui_mouse_left_down:
    case ui_mouse_left_double:
      break;
    default:
      return;
  }
  s.typed.clear();
  if (e.x >= s.width - 1 - pick_scroll_width && e.y >= rows_top()) {
    const thumb t = thumb_of(s);  // the track pages towards the click
    if (t.height && e.y < t.top) scroll_by(s, -s.shown);
    if (t.height && e.y >= t.top + t.height) scroll_by(s, s.shown);
    return;
  }
  const int32_t row = row_at(s, e.x, e.y);
  if (row < 0) return;
  s.current = row;
  if (e.code == ui_mouse_left_double) {
    choose(s);
  } else {
    toggle(s, row);
  }
}

void take_input(session &s, ui_window *w) {
  ui_input_event e;
  while (!s.finished && ui_input_next(w, &e) == ui_ok) {
    s.moved = true;
    if (e.kind == ui_event_key) on_key(s, e.code);
    if (e.kind == ui_event_mouse) on_mouse(s, e);
  }
}

void take_rows(session &s) {
  s.rows_posted = false;
  s.rows = db_pick_rows(s.key);
  if (s.current < 0 && s.rows > 0) s.current = 0;
  const int32_t start = s.moved ? 0 : db_pick_start_row(s.key);
  if (start > 1 && s.rows >= start) s.current = start - 1;
  keep_in_view(s);
}

// Drawing

void fill(gfx_dc *dc, int32_t x, int32_t y, int32_t w, int32_t h, gfx_color c) {
  gfx_rect r = {x, y, x + w, y + h};
  gfx_brush *b = gfx_brush_create_solid(c);
  gfx_fill_rect(dc, &r, b);
  gfx_brush_delete(b);
}

void hline(gfx_dc *dc, int32_t x0, int32_t x1, int32_t y, gfx_color c) {
  fill(dc, x0, y, x1 - x0, 1, c);
}

// A text in the box (x, y, width, height), placed by the column's attribute word.
void put_text(const std::string &text, int32_t x, int32_t y, int32_t width, int32_t height,
              uint32_t attributes, gfx_color ink, gfx_color back) {
  if (text.empty() || width <= 2 * cell_pad) return;
  prompt_cell cell = {};
  cell.font_size = cell_font_size;
  cell.x = static_cast<uint16_t>(x + cell_pad);
  cell.y = static_cast<uint16_t>(y + 1);
  cell.width = static_cast<uint16_t>(width - 2 * cell_pad);
  cell.height = static_cast<uint16_t>(height - 2);
  if (attributes & (db_pick_col_right | db_pick_col_centre)) {
    const int32_t used = measure_text_xyz(1, text.c_str(), &cell);
    const int32_t room = std::max(0, cell.width - used);
    const int32_t shift = attributes & db_pick_col_right ? room : room / 2;
    cell.x = static_cast<uint16_t>(cell.x + shift);
    cell.width = static_cast<uint16_t>(cell.width - shift);
  }
  print_text_xyz(text.c_str(), ink, back, &cell);
}

// The tick of a marked row, drawn whatever its cell's markup shows.
void draw_tick(gfx_dc *dc, int32_t x, int32_t y, gfx_color c) {
  gfx_pen *pen = gfx_pen_create(0, 2, c);
  gfx_pen *old = gfx_select_pen(dc, pen);
  gfx_move_to(dc, x + 3, y + 8, nullptr);
  gfx_line_to(dc, x + 6, y + 12);
  gfx_line_to(dc, x + 12, y + 4);
  gfx_select_pen(dc, old);
  gfx_pen_delete(pen);
}

void paint(session &s, ui_window *w) {
  gfx_dc *dc = ui_surface_lock(w);
  if (!dc) return;
  const int32_t right = s.width - 1 - pick_scroll_width;
  fill(dc, 0, 0, s.width, s.height, colour_back);
  fill(dc, 1, 1, s.width - 2, pick_caption_height, colour_caption);
  put_text(s.caption.empty() ? "Pick list" : s.caption, 1, 1, s.width - 2, pick_caption_height, 0,
           colour_caption_text, colour_caption);
  const int32_t header_y = 1 + pick_caption_height;
  fill(dc, 1, header_y, s.width - 2, pick_header_height, colour_header);
  hline(dc, 1, s.width - 1, header_y + pick_header_height - 1, colour_lines);
  int32_t x = 1;
  for (int32_t c = 0; c < s.columns && x < right; ++c) {
    const int32_t cw = std::min(visible_width(s, c), right - x);
    if (cw <= 0) continue;
    put_text(s.titles[static_cast<size_t>(c)], x, header_y, cw, pick_header_height - 1,
             s.attributes[static_cast<size_t>(c)], colour_text, colour_header);
    x += cw;
    fill(dc, x - 1, header_y + 2, 1, pick_header_height - 4, colour_lines);
  }
  for (int32_t i = 0; i < s.shown && s.top + i < s.rows; ++i) {
    const int32_t row = s.top + i;
    const int32_t y = rows_top() + i * pick_row_height;
    const bool current = row == s.current;
    const gfx_color back = current ? colour_current : colour_back;
    const gfx_color ink = current ? colour_current_text : colour_text;
    fill(dc, 1, y, right - 1, pick_row_height, back);
    x = 1;
    for (int32_t c = 0; c < s.columns && x < right; ++c) {
      const int32_t cw = std::min(visible_width(s, c), right - x);
      if (cw <= 0) continue;
      const uint32_t attributes = s.attributes[static_cast<size_t>(c)];
      if (s.several && (attributes & db_pick_col_check) && db_pick_window_marked(s.key, row))
        draw_tick(dc, x + (cw - 16) / 2, y + 1, ink);
      put_text(cell_of(s, row, c), x, y, cw, pick_row_height, attributes, ink, back);
      x += cw;
    }
  }
  // The scroll bar: its track and, when the rows do not all fit, the thumb.
  const int32_t track = s.shown * pick_row_height;
  fill(dc, right, rows_top(), pick_scroll_width, track, colour_track);
  const thumb t = thumb_of(s);
  if (t.height) fill(dc, right + 2, t.top, pick_scroll_width - 4, t.height, colour_thumb);
  // The frame.
  gfx_rect frame = {0, 0, s.width, s.height};
  gfx_brush *b = gfx_brush_create_solid(colour_lines);
  gfx_frame_rect(dc, &frame, b);
  gfx_brush_delete(b);
  ui_surface_unlock(w);
}

void view_of(const session &s, pick_window_view *out) {
  out->rows = s.rows;
  out->top = s.top;
  out->current = s.current;
  out->shown = s.shown;
  out->row_top = rows_top();
  out->row_height = pick_row_height;
  out->width = s.width;
  out->height = s.height;
  out->marked = 0;
  for (int32_t r = 0; s.several && r < s.rows; ++r) out->marked += db_pick_window_marked(s.key, r);
}

intptr_t handler(ui_window *w, uint32_t msg, uintptr_t, intptr_t lparam, void *user) {
  session &s = *static_cast<session *>(user);
  switch (msg) {
    case ui_msg_paint:
      paint(s, w);
      return 0;
    case ui_msg_input:
      take_input(s, w);
      break;
    case msg_rows:
      take_rows(s);
      break;
    case ui_msg_close:
    case msg_close:
      leave(s);
      return 0;
    case msg_sync:
      take_rows(s);
      take_input(s, w);
      paint(s, w);
      view_of(s, reinterpret_cast<pick_window_view *>(lparam));
      return 1;
    default:
      return 0;
  }
  ui_invalidate(w, nullptr);
  return 0;
}

// The window's thread: makes the window (a few tries), runs it until the user chose or left,
// and reports to the database library once the window has gone.
void run(std::shared_ptr<session> sp) {
  session &s = *sp;
  s.pws = CreatePWS(nullptr);
  if (s.pws) pws_use(s.pws, 1);  // the reaper leaves it alone while the window draws with it
  ui_window *w = nullptr;
  ui_window_desc d = {};
  d.x = d.y = ui_pos_default;
  d.width = s.width;
  d.height = s.height;
  d.style = ui_style_popup;
  d.title = s.caption.empty() ? "Pick list" : s.caption.c_str();
  d.handler = handler;
  d.user = &s;
  for (int attempt = 0; s.pws && attempt < open_attempts && !w; ++attempt) {
    if (attempt) win_sleep(open_retry_ms);
    if (ui_window_create(&d, &w) != ui_ok) w = nullptr;
  }
  int32_t result = -1;
  if (w) {
    s.pws->hdc_window = s.pws->hdc_draw = ui_window_dc(w);
    take_rows(s);
    s.window = w;
    if (s.close_asked) leave(s);
    ui_window *had_focus = ui_focus();  // the keys go back there when the list has gone
    ui_set_focus(w);
    ui_window_raise(w);
    ui_invalidate(w, nullptr);
    while (!s.finished) {
      if (ui_pump(ui_wait_forever) == ui_pump_quit) leave(s);
    }
    result = s.result;
    {
      std::lock_guard<std::mutex> g(sessions_lock);
      s.window = nullptr;
    }
    // The work space's pens and fonts were selected into the window's context: they go first.
    release_pen_caches(s.pws);
    s.pws->hdc_window = s.pws->hdc_draw = nullptr;
    ui_window_destroy(w);
    if (had_focus && ui_window_valid(had_focus)) ui_set_focus(had_focus);
  } else {
    msg_show(0, "The list could not be opened: nothing was chosen");
  }
  if (s.pws) {
    pws_use(s.pws, -1);
    DestroyPWS(s.pws, nullptr);
    s.pws = nullptr;
  }
  {
    std::lock_guard<std::mutex> g(sessions_lock);
    auto it = sessions.find(s.key);
    if (it != sessions.end() && it->second == sp) sessions.erase(it);
    ended.push_back(std::move(s.thread));
  }
  db_pick_window_done(s.key, result);
}

// The database library's entries.

int32_t open_entry(const db_pick_block *key, const db_pick_layout *layout) {
  const int32_t mode = window_mode.load();
  if (mode == pick_window_never) return 0;
  if (mode == pick_window_auto && ui_backend() != ui_backend_sdl) return 0;
  join_ended();
  auto s = std::make_shared<session>();
  s->key = key;
  s->columns = std::clamp(layout->columns, 0, db_pick_columns);
  s->shown = std::clamp(layout->rows_shown, 1, max_shown);
  s->several = layout->several != 0;
  s->caption = layout->caption ? layout->caption : "";
  int32_t width = 0;
  bool type_column_found = false;
  for (int32_t c = 0; c < s->columns; ++c) {
    s->titles.emplace_back(layout->titles[c] ? layout->titles[c] : "");
    s->widths.push_back(layout->widths[c]);
    s->attributes.push_back(layout->attributes[c]);
    if (!(layout->attributes[c] & db_pick_col_hidden)) {
      width += layout->widths[c];
      // Type-ahead searches the first column with a title (a check column has none).
      if (!type_column_found && !s->titles.back().empty()) {
        s->type_column = c;
        type_column_found = true;
      }
    }
  }
  s->width = std::clamp(width + 2 + pick_scroll_width, min_width, max_width);
  s->height = rows_top() + s->shown * pick_row_height + 1;
  std::lock_guard<std::mutex> g(sessions_lock);
  try {
    s->thread = std::thread(run, s);
  } catch (...) {
    return 0;  // no thread for a window: the list runs as it would headless
  }
  sessions[key] = s;
  return 1;
}

void rows_entry(const db_pick_block *key) {
  auto s = session_of(key);
  if (!s) return;
  ui_window *w = s->window.load();
  if (w && !s->rows_posted.exchange(true)) ui_post(w, msg_rows, 0, 0);
}

void close_entry(const db_pick_block *key) {
  auto s = session_of(key);
  if (!s) return;
  s->close_asked = true;
  if (ui_window *w = s->window.load()) ui_post(w, msg_close, 0, 0);
}

// Fills the database library's entries while this library is loaded; at unload every window
// still up is ended and its thread joined.
struct at_load {
  at_load() {
    db_pick_window e{open_entry, rows_entry, close_entry};
    db_set_pick_window(&e);
  }
  ~at_load() {
    db_set_pick_window(nullptr);
    std::vector<std::shared_ptr<session>> up;
    {
      std::lock_guard<std::mutex> g(sessions_lock);
      for (auto &[k, s] : sessions) up.push_back(s);
    }
    for (auto &s : up) close_entry(s->key);
    for (int i = 0; i < 100; ++i) {
      {
        std::lock_guard<std::mutex> g(sessions_lock);
        if (sessions.empty()) break;
      }
      win_sleep(10);
    }
    join_ended();
  }
};
const at_load loaded;

}  // namespace

extern "C" {

void pick_window_set_mode(int32_t mode) {
  window_mode = mode;
}

ui_window *pick_window_of(const db_pick_block *block, uint32_t ms) {
  const uint32_t start = win_time_ms();
  for (;;) {
    if (auto s = session_of(block))
      if (ui_window *w = s->window.load()) return w;
    if (win_time_ms() - start >= ms) return nullptr;
    win_sleep(2);
  }
}

int pick_window_sync(ui_window *window, pick_window_view *out) {
  pick_window_view v = {};
  intptr_t answered = 0;
  const int rc = ui_send_timeout(window, msg_sync, 0, reinterpret_cast<intptr_t>(&v),
                                 ui_send_default_ms, &answered);
  if (rc != ui_ok) return rc;
  if (!answered) return ui_err_gone;
  if (out) *out = v;
  return ui_ok;
}

}  // extern "C"
