// Page rendering: print_page takes each page the page printer read back from the spool and
// draws its lines on the printer's device context (the printer page laid out, fitted to the
// paper when asked, each page printed as many times as copies are wanted), or writes them to a
// text file; it ends the printer's pages and the job, and cancels a report.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "export.h"
#include "input.h"
#include "pdf_output.h"
#include "platform/gfx/dc.h"
#include "platform/print/print_job.h"
#include "platform/win/thread.h"
#include "preview.h"
#include "prompt_record.h"
#include "pws.h"
#include "rptrun_internal.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/field.h"
#include "screen.h"
#include "spooler.h"

namespace {

constexpr uint16_t page_return = 0xFFFE;
constexpr uint32_t style_fixed = 0x8000;

void sleep_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

gfx_dc *printer_dc(rpt_state *rs) {
  return static_cast<gfx_dc *>(rs->hdc_printer);
}

std::string upper(std::string s) {
  for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool escaped(const std::string &t, size_t i) {
  return i > 0 && t[i - 1] == '\\';
}

// The physical memory in use, in percent (0 when it cannot be read).
int memory_load() {
  std::ifstream f("/proc/meminfo");
  std::string key;
  long long value = 0, total = 0, available = -1;
  std::string unit;
  while (f >> key >> value >> unit) {
    if (key == "MemTotal:") total = value;
    if (key == "MemAvailable:") available = value;
  }
  if (total <= 0 || available < 0) return 0;
  return int((total - available) * 100 / total);
}

// Drawing markup taken out for fixed-pitch output: single braces dropped, double-brace codes
// dropped whole, a backslash before a brace keeps it.
std::string plain(const std::string &t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == '{' || t[i + 1] == '}')) {
      out += t[++i];
    } else if (t.compare(i, 2, "{{") == 0) {
      const size_t close = t.find("}}", i + 2);
      if (close == std::string::npos) break;
      i = close + 1;
    } else if (t[i] != '{' && t[i] != '}') {
      out += t[i];
    }
  }
  return out;
}

// The end of the group starting at i ("{{...}}"): the index after it, npos when it has none.
size_t group_end(const std::string &t, size_t i) {
  const size_t close = t.find("}}", i + 2);
  return close == std::string::npos ? std::string::npos : close + 2;
}

// Step 1 of the text-file conversion: column codes ("DD=" with its values, "DO=" to the end of
// its group) removed; a group left empty goes whole.
std::string drop_column_codes(const std::string &t) {
  std::string out;
  for (size_t i = 0; i < t.size();) {
    if (t.compare(i, 2, "{{") == 0 && !escaped(t, i)) {
      const size_t end = group_end(t, i);
      if (end == std::string::npos) {
        out += t.substr(i);
        break;
      }
      std::string inner = t.substr(i + 2, end - i - 4);
      for (;;) {
        const std::string u = upper(inner);
        size_t at = u.find("DO=");
        if (at != std::string::npos) {
          inner.erase(at);
          if (!inner.empty() && inner.back() == ',') inner.pop_back();
          continue;
        }
        at = u.find("DD=");
        if (at == std::string::npos) break;
        size_t stop = at + 3;
        while (stop < inner.size() && inner[stop] != ',') ++stop;
        // Values after it: each ", digit..." goes too, with the comma after the last one.
        while (stop + 1 < inner.size() && inner[stop] == ',' &&
               std::isdigit(static_cast<unsigned char>(inner[stop + 1]))) {
          ++stop;
          while (stop < inner.size() && inner[stop] != ',') ++stop;
        }
        if (stop < inner.size() && inner[stop] == ',') ++stop;
        inner.erase(at, stop - at);
      }
      if (!inner.empty()) out += "{{" + inner + "}}";
      i = end;
      continue;
    }
    out += t[i++];
  }
  return out;
}

// Step 2: single braces and the codes without meaning in a file removed; in other groups the
// font, size, colour, bold and attribute items go with one comma each.
std::string drop_drawing_codes(const std::string &t) {
  std::string out;
  for (size_t i = 0; i < t.size();) {
    if (t.compare(i, 2, "}}") == 0) {
      i += 2;
      continue;
    }
    if (t.compare(i, 2, "{{") == 0 && !escaped(t, i)) {
      const size_t end = group_end(t, i);
      if (end == std::string::npos) break;
      std::string inner = t.substr(i + 2, end - i - 4);
      const std::string u = upper(inner);
      i = end;
      if (u.rfind("DD", 0) == 0 || u.rfind("Z", 0) == 0 || u.rfind("BX", 0) == 0) continue;
      std::vector<std::string> items;
      size_t start = 0;
      for (;;) {
        const size_t comma = inner.find(',', start);
        items.push_back(inner.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      std::string kept;
      for (const std::string &item : items) {
        const std::string iu = upper(item);
        const char c = iu.empty() ? 0 : iu[0];
        if (c == 'S' || c == 'F' || c == 'B' || c == 'A' ||
            (c == 'C' && !(iu.size() > 1 && iu[1] == 'N')))
          continue;
        if (!kept.empty()) kept += ',';
        kept += item;
      }
      if (!kept.empty()) out += "{{" + kept + "}}";
      continue;
    }
    if ((t[i] == '{' || t[i] == '}') && !escaped(t, i)) {
      ++i;
      continue;
    }
    out += t[i++];
  }
  return out;
}

int leading_number(const std::string &s, size_t from) {
  bool neg = false;
  if (from < s.size() && (s[from] == '-' || s[from] == '+')) neg = s[from++] == '-';
  int v = 0;
  while (from < s.size() && std::isdigit(static_cast<unsigned char>(s[from])))
    v = v * 10 + (s[from++] - '0');
  return neg ? -v : v;
}

// Step 3: the text laid out on a blank line by its remaining position codes.
std::string place_for_file(const std::string &t, size_t room, int file_left) {
  std::string line(room, ' ');
  int col = 0, limit = -1;
  size_t i = 0;
  auto write_text = [&](const std::string &piece) {
    for (char c : piece) {
      const int at = 1 + file_left + col - 1;  // buffer position 1 + left + column, from 0 here
      if (at < 0 || size_t(at) >= line.size()) break;
      line[size_t(at)] = c;
      ++col;
    }
  };
  while (i < t.size()) {
    size_t next = t.find("{{", i);
    while (next != std::string::npos && escaped(t, next)) next = t.find("{{", next + 2);
    std::string piece = t.substr(i, next == std::string::npos ? std::string::npos : next - i);
    if (i == 0 || t.compare(i - 2, 2, "}}") != 0 || true) {
      if (limit >= 0 && piece.size() > size_t(limit)) piece.resize(size_t(limit));
      limit = -1;
      write_text(piece);
    }
    if (next == std::string::npos) break;
    const size_t end = group_end(t, next);
    if (end == std::string::npos) break;
    std::string code = upper(t.substr(next + 2, end - next - 4));
    i = end;
    // The text this code stands before, and whether another code follows it.
    size_t after = t.find("{{", i);
    while (after != std::string::npos && escaped(t, after)) after = t.find("{{", after + 2);
    const std::string following =
        t.substr(i, after == std::string::npos ? std::string::npos : after - i);
    const bool more = after != std::string::npos;
    const int length = int(following.size());
    code.erase(0, code.find_first_not_of(' '));
    while (!code.empty() && code.back() == ' ') code.pop_back();
    if (const size_t eq = code.rfind('='); eq != std::string::npos) code.erase(0, eq + 1);
    std::vector<std::string> items;
    for (size_t s = 0;;) {
      const size_t comma = code.find(',', s);
      items.push_back(code.substr(s, comma == std::string::npos ? comma : comma - s));
      if (comma == std::string::npos) break;
      s = comma + 1;
    }
    for (size_t k = 0; k < items.size(); ++k) {
      const std::string &it = items[k];
      if (it.empty()) continue;
      if (std::isdigit(static_cast<unsigned char>(it[0]))) {
        col = leading_number(it, 0);
      } else if (it.rfind("HL", 0) == 0) {
        col += leading_number(it, 2);
        ++k;
      } else if (it.rfind("VL", 0) == 0) {
        ++k;
      } else if (it.rfind("CN", 0) == 0) {
        const int n = leading_number(it, 2);
        col = std::max(0, more ? n - (length + 1) / 2 : n - length / 2);
      } else if (it[0] == 'X') {
        col = leading_number(it, 1);
      } else if (it[0] == 'H') {
        col += leading_number(it, 1);
      } else if (it[0] == 'L') {
        limit = leading_number(it, 1);
      } else if (it[0] == 'D') {
        const size_t dot = following.find('.');
        const int n = leading_number(it, 1);
        col = dot == std::string::npos ? n + 1 : n + 1 - int(dot + 1);
      } else if (it[0] == 'R') {
        const int n = leading_number(it, 1);
        col = more ? n - length : n + 1 - length;
      }
      // Y and V move rows, which a single line does not have.
    }
  }
  return line;
}

struct page_renderer {
  PWS *w;
  rpt_state *rs;
  pg_env *e;
  printer_state *ps;
  prompt_cell cell{};
  int32_t point_size = 12;
  int32_t font = 0;

  bool lay_out_printer_page();
  std::string control_codes(const std::string &line);
  void draw_line(const std::string &line);
  void write_line(const std::string &line);
  bool render_lines();  // false when the report ended on this page
  void end_printed_page();
};

bool page_renderer::lay_out_printer_page() {
  gfx_dc *dc = printer_dc(rs);
  if (!rs->printer_page_open) rs->printer_page_open = 1;
  for (int pass = 0; pass < 4; ++pass) {
    cell = prompt_cell{};
    // The text starts printer_x0 from the printable area's left: the text offset holds it (the
    // renderer places every run from it), the line itself starts at the area's left, so that
    // the offset is not taken twice.
    cell.x = 0;
    cell.shift_x = int16_t(rs->printer_x0);
    cell.y = uint16_t(rs->printer_y0 == 0 && rs->line_height == 1 ? 1 : rs->printer_y0);
    cell.height = rs->line_height;
    cell.width = uint16_t(std::min(gfx_dc_width(dc), 65535));
    const uint32_t flags = ps ? ps->attributes : 0;
    cell.style = (rs->fixed_font ? style_fixed : 0) | (flags & 7);
    if (gfx_dc_caps(dc, gfx_cap_logpixelsy) == 0) return false;
    point_size = rs->pos_point_size;
    if (!point_size) {
      point_size = flags & 0x200        ? 9
                   : flags & 0x400      ? 7
                   : w->printer_lpi > 6 ? 72 / w->printer_lpi
                                        : 12;
    }
    font = add_font(rs->font_face[0] ? rs->font_face : "ARIAL");
    cell.font = uint8_t(font);
    cell.font_size = uint8_t(point_size);
    const bool fit = rs->fit_to_page && !(rs->env_flags_copy & (env_inch_units | env_metric_units));
    if (!fit) break;
    if (!rs->fit_saved) {
      rs->fit_saved = 1;
      rs->fit_cpi = rs->cpi;
      rs->fit_unit_x = rs->unit_x;
      rs->fit_default_cpi = w->printer_cpi;
    }
    const int32_t res_x = gfx_dc_caps(dc, gfx_cap_logpixelsx);
    const int32_t left = ps ? ps->margin_left : 0, right = ps ? ps->margin_right : 0;
    const int64_t printable = gfx_dc_caps(dc, gfx_cap_physicalwidth) - int64_t(left) * res_x / 100 -
                              int64_t(right) * res_x / 100;
    rs->unit_x = rs->dpi_x * 10;
    int64_t widest = 0;
    const int32_t lines = std::min<int32_t>(12, rs->page_length);
    for (int32_t r = 0; r < lines; ++r) {
      const char *row = rs->spool_page_text + 1 + size_t(r) * rs->page_width;
      std::string text(row, strnlen(row, rs->page_width));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      widest = std::max<int64_t>(widest, rpt::measure(2, text.c_str(), rs->font_face, point_size));
    }
    if (widest == 0 || printable <= 0) {
      rs->fit_to_page = 0;  // nothing to fit: fitting is off for this report
      break;
    }
    int64_t ratio = widest * 1000 / printable;
    if (widest < printable && widest * 1000 % printable) ++ratio;
    int64_t cpi = (widest * 10 + printable - 1) / printable;
    cpi = std::max<int64_t>(cpi, 10);
    rs->cpi = uint16_t(cpi);
    rs->unit_x = int32_t(int64_t(rs->dpi_x) * 10000 / std::max<int64_t>(ratio, 1));
    if (cpi == w->printer_cpi) break;
    w->printer_cpi = uint16_t(cpi);
  }
  want_font(dc, 0, font, 0, point_size, 0);
  zap_current_pen();
  return true;
}

std::string page_renderer::control_codes(const std::string &line) {
  std::string out = line;
  bool found = false;
  for (size_t i = 0; i < out.size();) {
    if (out[i] != '{') {
      ++i;
      continue;
    }
    if (i + 1 >= out.size() || out[i + 1] != '<') {
      if (!found) break;
      ++i;
      continue;
    }
    if (i + 3 >= out.size() || out[i + 3] != '}' ||
        !std::isxdigit(static_cast<unsigned char>(out[i + 2]))) {
      ++i;
      continue;
    }
    found = true;
    const int h = std::isdigit(static_cast<unsigned char>(out[i + 2]))
                      ? out[i + 2] - '0'
                      : std::toupper(static_cast<unsigned char>(out[i + 2])) - 'A' + 10;
    std::string bytes;
    if (ps && ps->page_record) {
      // The element's text ends at its separator.
      std::string list = fld_text(ps->page_record, 9, int16_t(h));
      if (const size_t end = list.find_first_of("\xFF\xFE"); end != std::string::npos)
        list.resize(end);
      for (size_t s = 0; s < list.size();) {
        const size_t comma = list.find(',', s);
        const std::string n = list.substr(s, comma == std::string::npos ? comma : comma - s);
        if (!n.empty()) bytes += char(std::atoi(n.c_str()) & 0xFF);
        if (comma == std::string::npos) break;
        s = comma + 1;
      }
    }
    out.replace(i, 4, bytes);
    i += bytes.size();
  }
  return out;
}

void page_renderer::draw_line(const std::string &line) {
  gfx_dc *dc = printer_dc(rs);
  void *was_draw = w->hdc_draw, *was_report = w->hdc_report;
  const int32_t was_fx = w->print_factor_x, was_fy = w->print_factor_y;
  const uint16_t was_width = w->font_width_pct;
  w->hdc_draw = w->hdc_report = dc;
  // Positions are hundredths of a column (or of a unit) and the text keeps to the pitch.
  w->print_factor_x = rs->unit_x;
  w->print_factor_y = rs->unit_y;
  if (rs->fit_to_page && rs->cpi > 10) w->font_width_pct = uint16_t(1000 / rs->cpi);
  const uint32_t had_box = w->pws_flags3 & pws3_no_box;
  w->pws_flags3 |= pws3_no_box;
  // Positions in inches or millimetres place a right-aligned or centred run at its position
  // itself; only character columns leave the one column's gap before it.
  const uint32_t had_gap = w->pws_flags5 & pws5_no_run_gap;
  w->pws_flags5 |= pws5_printer;
  if (rs->env_flags_copy & (env_inch_units | env_metric_units)) w->pws_flags5 |= pws5_no_run_gap;
  const std::string text = rs->fixed_font ? plain(line) : line;
  if (!text.empty()) print_text_xyz(text.c_str(), 0, 0xFFFFFF, &cell);
  w->pws_flags5 &= ~pws5_printer;
  if (!had_gap) w->pws_flags5 &= ~pws5_no_run_gap;
  if (!had_box) w->pws_flags3 &= ~pws3_no_box;
  w->font_width_pct = was_width;
  w->print_factor_x = was_fx;
  w->print_factor_y = was_fy;
  w->hdc_draw = was_draw;
  w->hdc_report = was_report;
  cell.y = uint16_t(cell.y + rs->line_height);
}

void page_renderer::write_line(const std::string &line) {
  if (rs->out_file <= 0 || rs->print_error) return;
  std::string out = line;
  if (rs->html_cells) {
    if (!rs->cols_done && !rs->blank_page && !rpt::export_write(rs, rpt::export_head(rs, e), false))
      return;
    if (!line.empty()) out = rpt::export_row(rs, line);
  } else if (rs->to_csv) {
    out = rpt::export_csv(rs, line);
  }
  rpt::export_write(rs, out);
}

bool page_renderer::render_lines() {
  const int32_t width = rs->page_width;
  for (int32_t r = 0; r < rs->page_length; ++r, rs->line_off += width) {
    const char *row = rs->spool_page_text + rs->line_off;
    if (std::memcmp(row, "\1\1\1\1", 4) == 0) return true;
    if (std::memcmp(row, "^^^^", 4) == 0) {
      if (rs->to_file && (rs->env_flags_copy & env_keep_blanks) && rs->out_file > 0 &&
          !rs->blank_page) {
        const off_t size = lseek(rs->out_file, 0, SEEK_END);
        if (size >= 2 && ftruncate(rs->out_file, size - 2) == 0) lseek(rs->out_file, 0, SEEK_END);
      }
      e->last_page = 1;
      rs->report_ending = 1;
      return false;
    }
    std::string line(row, strnlen(row, size_t(width)));
    if (!(rs->env_flags_copy & env_keep_blanks))
      while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.find('{') != std::string::npos) {
      if (rs->to_file) {
        std::string t = place_for_file(drop_drawing_codes(drop_column_codes(line)),
                                       size_t(width) + 198, rs->file_left);
        if (!(rs->env_flags_copy & env_keep_blanks))
          while (!t.empty() && t.back() == ' ') t.pop_back();
        line = t;
      } else {
        line = control_codes(line);
      }
    }
    if (rs->to_file)
      write_line(line);
    else if (rs->to_printer && rs->hdc_printer)
      draw_line(line);
  }
  return true;
}

void page_renderer::end_printed_page() {
  while (rs->dc_lock.fetch_or(1) & 1) sleep_ms(1);
  if (rs->rerun) {
    // A page the preview sends on: while the report rejects its pages, the sheet stays open
    // and the next page is drawn on it; a sheet that does not end gives the job up.
    if (rs->page_started && rs->doc_started && !(w->pws_flags8 & pws8_drop_page)) {
      if (prn_end_page(printer_dc(rs)) != prn_ok) {
        rpt::status("Printer Error");
        rpt::say(msg_engine_fault, "?Printer Error");
        rs->print_error = 1;
      }
      rs->page_started = 0;
    }
    if (gfx_dc *dc = printer_dc(rs)) gfx_set_bk_mode(dc, 1);
    rs->dc_lock.fetch_and(~1u);
    return;
  }
  if (rs->page_started && rs->doc_started) {
    prn_end_page(printer_dc(rs));
    const int load = memory_load();
    const int pause = load > 96    ? 15000
                      : load == 96 ? 10000
                      : load == 95 ? 5000
                      : load == 94 ? 2000
                      : load == 93 ? 1000
                      : load >= 91 ? 500
                      : load >= 89 ? 250
                      : load >= 87 ? 100
                                   : 0;
    if (pause) sleep_ms(pause);
  }
  rs->page_started = 0;
  rs->dc_lock.fetch_and(~1u);
}

void end_report(PWS *w, rpt_state *rs) {
  while (rs->dc_lock.fetch_or(1) & 1) sleep_ms(1);
  gfx_dc *dc = printer_dc(rs);
  if (rs->page_started) {
    bool ended = false;
    for (int i = 0; dc && i < 10 && !ended; ++i) {
      ended = prn_end_page(dc) == prn_ok;
      if (!ended) sleep_ms(10);
    }
    if (!ended) {
      rpt::status("Printer Error");
      rpt::say(msg_engine_fault, dc ? "Printer Error 0" : "Printer Error 0\rPrinter DC is zero");
      rs->print_error = 1;
    }
    rs->page_started = 0;
  }
  if (rs->doc_started && dc) {
    if (rs->print_error) {
      prn_abort_doc(dc);
      rs->doc_started = 0;
      rs->dc_lock.fetch_and(~1u);
      kill_print();
      while (rs->dc_lock.fetch_or(1) & 1) sleep_ms(1);
    } else {
      check_for_key();
      w->hdc_draw = w->hdc_window;
      bool done = prn_end_doc(dc) == prn_ok;
      if (!done) {
        rpt::say_job_failed(w);
        rs->print_error = 1;
      }
      check_for_key();
      // A PDF is checked, then mailed or shown, before the report is done; a failure there was
      // said. A PDF the reader shows ends the report without "Report Done".
      bool shown = false;
      if (rs->to_pdf) {
        rs->dc_lock.fetch_and(~1u);
        done = rpt::pdf_finish(w, rs, &shown) && done;
        while (rs->dc_lock.fetch_or(1) & 1) sleep_ms(1);
      }
      if (done && !shown && !(rs->env_flags_copy & env_no_output_name)) {
        // A report the file printer wrote is a file: the user is told where it is.
        const printer_state *ps = rpt::printers_of(w);
        if (ps && strcasecmp(ps->device_name, prn_file_printer) == 0 && rs->out_path[0])
          rpt::status((std::string("Report Done: the report is in ") + rs->out_path).c_str());
        else
          rpt::status("Report Done");
      }
      if (rs->cancel_button) {
        kill_button(rs->cancel_button);
        rs->cancel_button = 0;
      }
    }
  }
  rs->doc_started = 0;
  rs->dc_lock.fetch_and(~1u);
  rpt::pdf_drop(rs);  // a dropped job
  if (rs->fit_saved) {
    rs->cpi = rs->fit_cpi;
    rs->unit_x = rs->fit_unit_x;
    w->printer_cpi = rs->fit_default_cpi;
    rs->fit_saved = 0;
  }
  if (rs->to_screen) rs->pages_queued = 0;
  if (rs->to_file && (rs->out_file > 0 || rs->to_spreadsheet || rs->to_wordproc)) {
    const bool exported = rs->html_cells || rs->to_csv || rs->to_spreadsheet || rs->to_wordproc;
    if (rpt::export_finish(w, rs) && exported && !(rs->env_flags_copy & env_no_output_name))
      rpt::status("Report Done");
  }
}

}  // namespace

extern "C" {

uint16_t print_page(int32_t, int16_t mode, void *) {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  pg_env *e = rpt::env(rs);
  if (!e || !rs->spool_page_text) return page_return;
  // The preview stays here for the rest of the report; its re-output of chosen pages comes
  // back with to_screen off. It runs without the layout lock, which each page it sends takes.
  if (rs->to_screen) return rpt::preview_run(w, rs, mode);
  std::lock_guard<std::mutex> layout(rs->layout_lock);
  if (rs->report_ending && rs->pages_queued <= 0 && !rs->printer_page_open &&
      (rs->doc_started || (rs->to_file && rs->out_file > 0))) {
    end_report(w, rs);
    return page_return;
  }
  rs->env_flags_copy = e->env_flags;
  rs->saved_page_length = rs->page_length;
  rs->saved_page_width = rs->page_width;
  page_renderer pr{w, rs, e, rpt::printers_of(w)};
  int32_t copies = pr.ps && pr.ps->copies_wanted ? pr.ps->copies_wanted : 1;
  for (int32_t copy = 0; copy < copies && !rs->print_error; ++copy) {
    ++rs->pages_printed;
    if (!(rs->env_flags_copy & env_no_output_name)) {
      std::string s = "Page " + std::to_string(rs->pages_printed);
      if (rs->printer_page_open == 1)
        s += " Spooling";
      else if (rs->report_ending)
        s += "  DONE";
      rpt::status(s.c_str());
    }
    rs->line_off = 1;
    if (!rs->to_file && !(rs->to_printer && rs->hdc_printer) && !rs->to_printer) break;
    if (rs->to_file) {
      pr.render_lines();
      if (rs->blank_page) {
        // The first CSV page was read for its field positions: now it is written.
        rs->blank_page = 0;
        rs->line_off = 1;
        pr.render_lines();
      }
      break;  // a file gets each page once
    }
    setup_printer(0);
    if (!rs->hdc_printer || !rs->page_started) return page_return;
    // A printer that makes the copies itself gets each page once, the copies with the job.
    if (prn_dc_makes_copies(static_cast<gfx_dc *>(rs->hdc_printer))) copies = 1;
    if (!pr.lay_out_printer_page()) return page_return;
    const bool more = pr.render_lines();
    pr.end_printed_page();
    if (!more) break;
  }
  return page_return;
}

void rpt_cancel() {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  pg_env *e = rpt::env(rs);
  if (!e) return;
  e->last_page = 1;
  rs->report_ending = 1;
  rs->print_error = 3;
  w->pmt_ctl.exit_code = 0;  // the pending event and key
  w->pmt_ctl.end_key = 0;
  db_cancel();
  rs->printer_page_open = 0;
  rpt_spooler *s = rs->spooler;
  if (s && rs->thread_alive && uint32_t(rs->thread_id) != win_thread_id()) {
    // The page printer ends the job (dropping it) and goes; the report waits for that.
    {
      std::lock_guard<std::mutex> g(s->m);
      s->last_spooled = true;
      ++s->wakeups;
    }
    s->cv.notify_all();
    rpt::preview_report_spooled(rs);
    rpt::wait_page_printer(rs);
    return;
  }
  if (s) {
    std::lock_guard<std::mutex> g(s->m);
    s->last_spooled = true;
  }
  if (s) rpt::preview_report_spooled(rs);
  // An open job is dropped: nothing of the report is printed.
  end_report(w, rs);
}

}  // extern "C"
