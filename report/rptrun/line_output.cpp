// Line output: rm_rprint's actions, the set-up of each page, the placement of an item in the
// page buffer with its position markup (or, for file output, in plain character columns with
// export cell marks), and the page sections.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/dc.h"
#include "prompt_record.h"
#include "pws.h"
#include "rptrun_internal.h"
#include "rt/error.h"
#include "screen.h"

namespace {

char *row_of(rpt_state *rs, int32_t row) {
  return rs->page_text + 1 + static_cast<size_t>(row) * rs->page_width;
}

// Offset after the last non-blank of a row (0 for an empty one).
// The locked title lines: the header's rows of the report's first page, as the preview shows
// them above its rows.
constexpr size_t max_title_lines = 10;
void take_titles(rpt_state *rs, uint16_t rows) {
  std::vector<std::string> titles;
  for (uint16_t r = 0; r < rows && r < rs->page_length && titles.size() < max_title_lines; ++r) {
    const char *row = row_of(rs, r);
    std::string t(row, strnlen(row, rs->page_width));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    titles.push_back(std::move(t));
  }
  std::lock_guard<std::mutex> layout(rs->layout_lock);
  rs->title_texts = std::move(titles);
  rs->title_lines = uint8_t(rs->title_texts.size());
}

int32_t row_end(const char *row, int32_t width) {
  int32_t end = width;
  while (end > 0 && (row[end - 1] == ' ' || row[end - 1] == 0)) --end;
  return end;
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A brace group at text[i] ("{{...}}"): its length, 0 when none starts there.
size_t group_at(const std::string &t, size_t i) {
  if (t.compare(i, 2, "{{") != 0 || (i > 0 && t[i - 1] == '\\')) return 0;
  const size_t close = t.find("}}", i + 2);
  return close == std::string::npos ? 0 : close + 2 - i;
}

// Visible length of a text: brace groups and escapes not counted.
int32_t visible_length(const std::string &t) {
  int32_t n = 0;
  for (size_t i = 0; i < t.size();) {
    if (size_t g = group_at(t, i)) {
      i += g;
    } else if (t[i] == '\\' && i + 1 < t.size()) {
      i += 2;
      ++n;
    } else {
      ++i;
      ++n;
    }
  }
  return n;
}

std::vector<std::string> split_items(const std::string &inner) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = inner.find(',', start);
    items.push_back(
        inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

int64_t leading_number(const std::string &s, size_t from) {
  size_t i = from;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int64_t v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
    v = v * 10 + (s[i++] - '0');
  return neg ? -v : v;
}

// A number with up to two decimals, in hundredths ("1.5" -> 150).
int64_t hundredths_of(const std::string &s, size_t from) {
  const int64_t whole = leading_number(s, from);
  size_t dot = s.find('.', from);
  int64_t frac = 0;
  if (dot != std::string::npos) {
    int digits = 0;
    for (size_t i = dot + 1;
         i < s.size() && digits < 2 && std::isdigit(static_cast<unsigned char>(s[i]));
         ++i, ++digits)
      frac = frac * 10 + (s[i] - '0');
    if (digits == 1) frac *= 10;
  }
  return whole * 100 + (whole < 0 ? -frac : frac);
}

bool starts_digit(const std::string &s) {
  return !s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-');
}

// The markup that means nothing in a text file is taken out; the position, width and alignment
// items stay for the layout.
std::string strip_for_file(const std::string &t) {
  std::string out;
  for (size_t i = 0; i < t.size();) {
    const size_t g = group_at(t, i);
    if (!g) {
      if ((t[i] == '{' || t[i] == '}') && !(i > 0 && t[i - 1] == '\\')) {
        ++i;  // a single brace
        continue;
      }
      out += t[i++];
      continue;
    }
    const std::string inner = t.substr(i + 2, g - 4);
    i += g;
    if (upper(inner).rfind("DD=DO", 0) == 0) continue;  // a drill-down link: the whole group
    std::string kept;
    const std::vector<std::string> items = split_items(inner);
    for (size_t k = 0; k < items.size(); ++k) {
      const std::string u = upper(items[k]);
      if (u.empty()) continue;
      bool drop = false;
      if (u == "X0" || u == "Z")
        drop = true;
      else if (u.rfind("DD=", 0) == 0) {
        drop = true;  // a hot spot: its number follows after a comma
        if (k + 1 < items.size() && starts_digit(items[k + 1])) ++k;
      } else if (u.rfind("BX", 0) == 0) {
        drop = true;  // a box and up to three numbers
        for (int n = 0; n < 3 && k + 1 < items.size() && starts_digit(items[k + 1]); ++n) ++k;
      } else if (u.rfind("HL", 0) == 0 || u.rfind("VL", 0) == 0) {
        drop = true;
        if (k + 1 < items.size() && starts_digit(items[k + 1])) ++k;
      } else if (u[0] == 'V' || u[0] == 'S' || u[0] == 'F' || u[0] == 'B' || u[0] == 'A') {
        drop = true;
      } else if (u[0] == 'C' && !(u.size() > 1 && u[1] == 'N')) {
        drop = true;
      }
      if (drop) continue;
      if (!kept.empty()) kept += ',';
      kept += items[k];
    }
    if (!kept.empty()) out += "{{" + kept + "}}";
  }
  return out;
}

// Copies text into the row at offset at; brace groups push the row's content there to the
// right so that markup never covers visible characters.
void put_into_row(char *row, int32_t width, int32_t at, const std::string &text, bool raw) {
  if (at < 0 || at >= width) return;
  if (!raw && row_end(row, width) > at) {
    for (size_t i = 0; i < text.size();) {
      size_t g = group_at(text, i);
      if (!g) {
        ++i;
        continue;
      }
      const int32_t n = int32_t(std::min<size_t>(g, size_t(width - at)));
      std::memmove(row + at + n, row + at, size_t(width - at - n));
      i += g;
    }
  }
  const size_t n = std::min<size_t>(text.size(), size_t(width - at));
  std::memcpy(row + at, text.data(), n);
}

struct placer {
  PWS *w;
  rpt_state *rs;
  pg_env *e;

  void set_up_page();
  void print_item(bool positioned_row, uint16_t row_before);
  void lay_out_file(std::string text);
  int32_t register_column(const std::string &inner, const std::string &following, int32_t col);
  void end_page(uint16_t action);
  void finish_job();
};

void placer::set_up_page() {
  // The page printer may be rendering an earlier page with these values.
  std::lock_guard<std::mutex> layout(rs->layout_lock);
  rs->line_busy = rs->page_begun = rs->page_open = 1;
  const size_t n = (size_t(rs->page_length) * rs->page_width / 8 + 1) * 8;
  std::memset(rs->page_text, ' ', n);
  std::memset(rs->page_text + n, 0, 8);
  if (!rs->spool_open) {
    rs->spool_open = 1;
    rs->lines_spooled = rs->pages_queued = 0;
    rs->last_page_rows = 0;
  }
  rs->zoom_pct = rs->to_screen && e->zoom_setting ? e->zoom_setting : 78;
  rpt::page_metrics(w, rs, e, true);
  rs->page_setup_done = 1;
}

// The column an export group names, registered in the column table; its number, 0 when the
// table is full.
int32_t placer::register_column(const std::string &inner, const std::string &following,
                                int32_t col) {
  const std::vector<std::string> items = split_items(upper(inner));
  int32_t width = -1;
  for (const std::string &it : items)
    if (!it.empty() && it[0] == 'L') width = int32_t(std::min<int64_t>(leading_number(it, 1), 40));
  int32_t pos = -1;
  uint8_t kind = rpt_col_left;
  for (size_t k = 0; k < items.size() && pos < 0; ++k) {
    const std::string &it = items[k];
    if (it.empty()) continue;
    if (it[0] == 'X') {
      pos = int32_t(leading_number(it, 1));
    } else if (it[0] == 'R' || (it[0] == 'D' && it.rfind("DD", 0) != 0)) {
      pos = int32_t(leading_number(it, 1));
      kind =
          following.find('.') != std::string::npos ? rpt_col_right | rpt_col_number : rpt_col_right;
    } else if (it.rfind("CN", 0) == 0) {
      pos = int32_t(leading_number(it, 2));
      kind = rpt_col_centre;
    } else if (k == 0 && starts_digit(it)) {
      pos = int32_t(leading_number(it, 0));
    } else if (k > 0 && starts_digit(it)) {
      pos = int32_t(leading_number(it, 0));
    }
  }
  if (pos < 0) pos = col;
  if (kind == rpt_col_left && rs->in_section) kind |= rpt_col_section;
  if (width < 0)
    width = int32_t(std::min<size_t>(following.size(), 10));
  else
    width = std::min(width, 20);
  // The page printer lays the table out for the export while later pages are made.
  std::lock_guard<std::mutex> layout(rs->layout_lock);
  for (int32_t n = 1; n <= rpt_export_columns; ++n) {
    if (rs->col_pos[n] && std::abs(rs->col_pos[n] - (pos + 1)) < 2 &&
        (rs->col_flags[n] & 0xE) == (kind & 0xE)) {
      if (!rs->in_section) rs->col_flags[n] = kind;
      if (!rs->cols_done && width > rs->col_width[n]) rs->col_width[n] = int16_t(width);
      return n;
    }
  }
  for (int32_t n = 1; n <= rpt_export_columns; ++n) {
    if (!rs->col_pos[n]) {
      rs->col_pos[n] = int16_t(pos + 1);
      rs->col_width[n] = int16_t(width);
      rs->col_flags[n] = kind;
      return n;
    }
  }
  return 0;  // no 101st column
}

// File output: the item in plain character columns, its groups made export cell marks.
void placer::lay_out_file(std::string text) {
  if (rs->html_cells && (text.empty() || text[0] != '{'))
    text = "{{x" + std::to_string(e->cur_col) + "}}" + text;
  rs->pos_point_size = std::max<uint16_t>(e->env_font_size, 12);
  const int64_t pt = rs->pos_point_size;
  const bool units = e->env_flags & (env_inch_units | env_metric_units);
  int32_t row = e->cur_row, col = e->cur_col;
  auto place = [&](std::string piece, const std::string &mark) {
    if (row < 0 || row >= rs->page_length || (piece.empty() && mark.empty())) return;
    char *r = row_of(rs, row);
    int32_t at = e->left_margin + col;
    if (at < 0) {
      if (row == 0) piece.erase(0, std::min<size_t>(piece.size(), size_t(-at)));
      at = 0;
    }
    if (rs->to_csv) {
      const size_t b = piece.find_first_not_of(' ');
      piece = "\xFE" + (b == std::string::npos ? std::string() : piece.substr(b)) + "\xFD";
    }
    piece = mark + piece;
    if (piece.empty()) return;
    const int32_t end = row_end(r, rs->page_width);
    bool taken = false;
    for (int32_t i = at; i < std::min<int32_t>(at + int32_t(piece.size()), rs->page_width); ++i)
      if (r[i] != ' ') taken = true;
    if (taken) at = end;
    put_into_row(r, rs->page_width, at, piece, true);
  };
  size_t i = 0;
  {
    size_t first = 0;
    while (first < text.size() && !group_at(text, first)) ++first;
    place(text.substr(0, first), "");
    i = first;
  }
  while (i < text.size()) {
    const size_t g = group_at(text, i);
    const std::string inner = text.substr(i + 2, g - 4);
    size_t next = i + g;
    while (next < text.size() && !group_at(text, next)) ++next;
    std::string following = text.substr(i + g, next - (i + g));
    i = next;
    // Export column and its cell mark; a plain text file has no cells (its columns are the
    // characters' own).
    std::string mark;
    if (!(rs->html_cells || rs->to_csv || rs->to_spreadsheet || rs->to_wordproc)) {
    } else if (const int32_t n = register_column(inner, following, col)) {
      mark = "[[";
      mark += char(n);
      mark += rs->page_break_mark ? "P]" : "]]";
      rs->page_break_mark = 0;
    }
    // The group's items move the position.
    std::vector<std::string> items = split_items(upper(inner));
    for (size_t k = 0; k < items.size(); ++k) {
      std::string it = items[k];
      const size_t eq = it.rfind('=');
      if (eq != std::string::npos) it.erase(0, eq + 1);
      if (it.empty()) continue;
      auto cols = [&](size_t from) {
        return units ? int32_t(hundredths_of(it, from) * rs->cpi / 100)
                     : int32_t(leading_number(it, from) * pt / 12);
      };
      if (it.rfind("HL", 0) == 0) {
        col += int32_t(leading_number(it, 2));
        ++k;
      } else if (it.rfind("VL", 0) == 0) {
        ++k;
      } else if (it.rfind("CN", 0) == 0) {
        col = std::max<int32_t>(0, cols(2) - int32_t(following.size()) / 2);
      } else if (it[0] == 'X') {
        col = cols(1);
      } else if (starts_digit(it)) {
        col = cols(0);
      } else if (it[0] == 'Y') {
        row = units ? int32_t(hundredths_of(it, 1) * rs->lines_per_inch / 100)
                    : int32_t(leading_number(it, 1));
      } else if (it[0] == 'V') {
        row += int32_t(leading_number(it, 1));
      } else if (it[0] == 'H') {
        col += cols(1);
      } else if (it[0] == 'D') {
        const size_t dot = following.find('.');
        const int32_t p =
            dot == std::string::npos ? int32_t(following.size()) + 1 : int32_t(dot) + 1;
        col = cols(1) + 1 - p;
      } else if (it[0] == 'R') {
        const size_t b = following.find_first_not_of(' ');
        following = b == std::string::npos ? std::string() : following.substr(b);
        col = cols(1) - int32_t(following.size());
      } else if (it[0] == 'L') {
        const int64_t n = units ? (hundredths_of(it, 1) * rs->cpi * 125 / 100 + 50) / 100
                                : leading_number(it, 1) * pt / 12;
        if (n >= 0 && size_t(n) < following.size()) following.resize(size_t(n));
      }
    }
    place(following, mark);
  }
}

void placer::print_item(bool positioned_row, uint16_t row_before) {
  for (;;) {
    if (!rs->page_open) set_up_page();
    const uint16_t kind = rs->print_mode & rpt_mode_kind;
    if (rs->body_lines && e->cur_row >= rs->body_lines && kind != rpt_kind_row_col &&
        kind != rpt_kind_row_centre && !rs->in_footer) {
      if (!rs->footer_done) {
        rs->footer_done = 1;
        if (e->footer_section) pt_header(1, 0);
      }
      e->cur_row = rs->page_length;
      rpt::spool_page(w, rs, e);
      if (rs->print_error) return;
      continue;  // a new page, and the item again
    }
    if (!rs->header_done) {
      rs->header_done = 1;
      if (e->header_section) pt_header(0, 0);
    }
    break;
  }
  // The item's text, then the values of a positioned item after it.
  const char *raw_text;
  if (rs->print_mode & rpt_mode_pos_text) {
    rs->print_mode &= ~rpt_mode_pos_text;
    raw_text = rs->pos_index < 64 ? rpt::env_text(rs, rs->pos_table[rs->pos_index]) : "";
    ++rs->pos_index;
  } else {
    raw_text = rs->line_table ? rpt::env_text(rs, rs->line_table[rs->line_index]) : "";
    ++rs->line_index;
  }
  const bool raw = rs->print_mode & rpt_mode_raw;
  uint32_t raw_length = 0;
  if (raw) {
    raw_length = rs->line_table ? uint32_t(std::max(0, rs->line_table[rs->line_index])) : 0;
    ++rs->line_index;
  }
  auto value = [&](int k) {
    const int32_t at = rs->pos_index + k;
    return at >= 0 && at < 64 ? rpt::env_word(rs, rs->pos_table[at]) : uint16_t(0);
  };
  std::string text =
      raw ? std::string(raw_text, std::min<size_t>(raw_length, std::strlen(raw_text)))
          : std::string(raw_text);
  if (raw) text.resize(raw_length, ' ');
  if (rs->to_file && !raw) text = strip_for_file(text);
  bool centred = false;
  switch (rs->print_mode & rpt_mode_kind) {
    case rpt_kind_col:
      e->cur_col = value(0);
      rs->pos_index += 1;
      break;
    case rpt_kind_row_col:
      e->cur_col = value(0);
      e->cur_row = value(1);
      rs->pos_index += 2;
      break;
    case rpt_kind_row_centre:
      e->cur_row = value(0);
      rs->pos_index += 1;
      [[fallthrough]];
    case rpt_kind_centre: {
      centred = true;
      const size_t b = text.find_first_not_of(' '), t = text.find_last_not_of(' ');
      text = b == std::string::npos ? std::string() : text.substr(b, t - b + 1);
      if (rs->fixed_font) {
        e->cur_col = uint16_t(std::max(0, int32_t(e->centre_col) - visible_length(text) / 2));
      } else {
        const bool printing = rs->to_printer && !rs->to_screen && !rs->to_file;
        const int64_t width =
            rpt::measure(printing ? 2 : 1, text.c_str(), e->env_font_name, e->env_font_size);
        if (!rs->dpi_x) rs->dpi_x = 600;
        if (!raw) {
          const int64_t c = int64_t(e->centre_col) + e->left_margin;
          std::string v;
          if (e->env_flags & env_inch_units)
            v = std::to_string(std::max<int64_t>(0, c - width * 100 / rs->dpi_x / 2));
          else if (e->env_flags & env_metric_units)
            v = std::to_string(std::max<int64_t>(0, c - width * 2540 / rs->dpi_x / 2));
          else
            v = rpt::hundredths(
                std::max<int64_t>(0, c * 100 - rs->cpi * width * 100 / rs->dpi_x / 2), false);
          text = "{{x" + v + "}}" + text;
        }
        e->cur_col = 0;
      }
      break;
    }
    default:
      break;
  }
  int32_t s = int32_t(e->left_margin) + e->cur_col;
  const bool off_page = s >= rs->page_width ||
                        (!(e->env_flags & env_vertical_units) && e->cur_row >= rs->page_length);
  if (!off_page) {
    const size_t length = text.size();
    if (size_t(s) + length > rs->page_width) {
      text.resize(size_t(rs->page_width - s));
      if (!rs->too_long_shown) {
        rs->too_long_shown = 1;
        msg_show(msg_plain, "Report line too long for page buffer!");
      }
    }
    char *row = row_of(rs, e->cur_row);
    if (rs->fixed_font && s > 0 && !rs->to_file) {
      // Past the markup already in the row: the item lands at visible column s.
      const std::string r(row, rs->page_width);
      int32_t off = 0, vis = 0;
      while (vis < s && off < rs->page_width) {
        if (size_t g = group_at(r, size_t(off)))
          off += int32_t(g);
        else
          ++off, ++vis;
      }
      s = std::min<int32_t>(off, rs->page_width - 1);
    }
    if (rs->to_file) {
      lay_out_file(text);
    } else {
      int32_t at = s;
      if (!rs->fixed_font && !raw) {
        const bool no_code = s == 0 && !centred && (e->env_flags & env_no_col0_code);
        if (!no_code && !centred)
          text = "{{x" + rpt::hundredths(int64_t(s) * 100, true) + "}}" + text;
        at = row_end(row, rs->page_width);
      }
      if (!raw && !(e->env_flags & (env_fixed_pitch | env_no_col0_code)) && text.size() >= 6 &&
          !(text.size() >= 6 && text.compare(text.size() - 6, 6, "{{x0}}") == 0))
        text += "{{z}}";
      put_into_row(row, rs->page_width, at, text, raw);
    }
  }
  rs->line_busy = 0;
  rs->item_placed = 1;
  if (rs->print_mode & rpt_mode_stay) {
    e->cur_col = uint16_t(
        e->cur_row < rs->page_length ? row_end(row_of(rs, e->cur_row), rs->page_width) : 0);
  } else {
    e->cur_col = 0;
    e->cur_row = positioned_row ? row_before : uint16_t(e->cur_row + 1);
  }
}

void placer::end_page(uint16_t action) {
  if (rs->header_done && !rs->footer_done) {
    rs->footer_done = 1;
    if (e->footer_section) {
      e->cur_row = rs->body_lines;
      pt_header(1, 1);
    }
  }
  if (e->last_page) {
    if (e->final_section) pt_header(2, 1);
    rs->report_ending = 1;
    rs->restart_mark = 1;
  }
  if (!rs->line_busy || (rs->to_screen && rs->report_ending)) {
    if (rs->page_open) rpt::spool_page(w, rs, e);
  }
  // The page printer learns of the end even when the last page was spooled before.
  if (e->last_page) rpt::spool_end(w, rs);
  if (e->last_page) e->page_no = 1;
  if (action == 2 && !rs->print_error) {
    rs->header_done = 1;
    if (e->header_section) pt_header(0, 1);
  }
}

void placer::finish_job() {
  // Printers and the preview take the end of the job in a later step of the output; here the
  // report's last page goes to the sink like every other.
  end_page(1);
  rs->printing = 0;
}

}  // namespace

extern "C" {

void rm_rprint(uint32_t, uint32_t action_arg) {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  pg_env *e = rpt::env(rs);
  if (!e) return;
  const rpt::report_work work(rs);
  const uint16_t action = uint16_t(action_arg & 0xFFFF);
  if (rs->length_mode == 'Y') {
    // One page as long as the page length: a page end before it is no end. The report's end
    // always is, or its last page would never be written.
    e->env_body_lines = rs->body_lines = rs->page_length;
    const bool report_end = action == 3 || action == 0xFFFF;
    if (e->cur_row < rs->body_lines && action != 0 && !report_end && !e->last_page) return;
  } else if (rs->length_mode == 'X') {
    rs->body_lines = rs->page_length;
  } else {
    rs->body_lines = std::min(e->env_body_lines, rs->page_length);
  }
  if (!rs->line_work_module || !rs->page_text || !rs->page_length || !rs->page_width) return;
  // A previewed report that asks for the destination chooses it before its first line: the
  // set-up makes the page buffers again, so never while a page is being made.
  if (rs->to_screen && (e->env_flags & env_ask_on_preview) && !rs->page_open && e->page_no == 1 &&
      rs->lines_spooled == 0) {
    rpt_setup("D");
    if (rs->print_error || !rs->line_work_module || !rs->page_text) return;
  }
  const uint16_t kind = rs->print_mode & rpt_mode_kind;
  const bool positioned_row = kind == rpt_kind_row_col || kind == rpt_kind_row_centre;
  const uint16_t row_before = e->cur_row;
  rs->item_placed = 0;
  placer p{w, rs, e};
  switch (action) {
    case 0:
      p.print_item(positioned_row, row_before);
      break;
    case 1:
    case 2:
      p.end_page(action);
      break;
    case 3:
      rs->report_ending = 1;
      e->last_page = 1;
      if (rs->header_done) {
        p.end_page(1);
        rs->printing = 0;
      } else {
        p.finish_job();
      }
      break;
    case 0xFFFF:
      p.finish_job();
      break;
    default:
      e->cur_row = e->cur_col = 0;
      rs->header_done = rs->footer_done = 0;
      rs->page_open = 0;
      break;
  }
  rs->header_end_row = 0;
}

void pt_header(int32_t section, int32_t from_page_end) {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  pg_env *e = rpt::env(rs);
  if (!e || rs->section_running || rs->length_mode == 'Y') return;
  rs->section_running = 1;
  if (rs->run_stack_depth > 0) rs->run_stack[--rs->run_stack_depth] = 0;
  // A section run from a print item cannot spoil the item's text: the statements keep each
  // text on a stack until their print call returns.
  (void)from_page_end;
  const int32_t saved_index = rs->line_index;
  const uint16_t saved_mode = rs->print_mode;
  const uint16_t saved_in_section = rs->in_section;
  const uint8_t saved_placed = rs->item_placed, saved_run = rs->run_flag;
  const int32_t saved_pos = rs->pos_index;
  const uint16_t row = e->cur_row;
  int32_t start = 0;
  switch (section) {
    case 0:
      start = e->header_section;
      e->cur_row = 0;
      if (rs->length_mode == 'X')
        rs->length_mode = 'Y';
      else if (rs->to_wordproc && e->page_no > 1)
        rs->page_break_mark = 1;
      break;
    case 1:
      start = e->footer_section;
      e->cur_row = e->env_body_lines;
      rs->in_footer = 1;
      break;
    default:
      start = e->final_section;
      rs->in_footer = 1;
      break;
  }
  rs->line_index = start;
  rs->run_flag = 0;
  rs->in_section = 1;
  rs->section_mark = 100;
  rs->print_mode = 0;
  // The section's positioned items take pos_table entries past the pending item's.
  rs->pos_index = std::min(saved_pos + 4, 60);
  if (rs->run_page_section) rs->run_page_section(rs, section, rs->run_data);
  rs->in_section = saved_in_section;
  rs->item_placed = saved_placed;
  rs->print_mode = saved_mode;
  rs->run_flag = saved_run;
  rs->in_footer = 0;
  rs->line_index = saved_index;
  rs->pos_index = saved_pos;
  if (section == 0) {
    rs->header_end_row = e->cur_row;
    if (rs->to_screen && rs->locked_titles && e->page_no == 1) take_titles(rs, e->cur_row);
    e->cur_row = uint16_t(e->cur_row + row);
  } else if (section == 1) {
    e->cur_row = uint16_t(e->cur_row + (row - e->env_body_lines));
  } else {
    e->cur_row = uint16_t(e->cur_row + row);
  }
  rs->section_running = 0;
}

void clearline() {
  rpt_state *rs = rpt_state_of(pws_preamble());
  pg_env *e = rpt::env(rs);
  if (!e) return;
  const rpt::report_work work(rs);
  if (!rs->page_text || e->cur_row <= 0 || e->cur_row >= rs->page_length) return;
  std::memset(row_of(rs, e->cur_row), ' ', rs->page_width);
}

}  // extern "C"
