// Spreadsheet, word-processor and CSV export: the export file's name, the column layout, the
// HTML head and rows, the CSV records, writing the lines and finishing the file.
#include "export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rptrun_internal.h"
#include "rt/access.h"
#include "rt/msg_styles.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "viewer.h"

namespace {

constexpr int max_cols = rpt_export_columns;
constexpr uint8_t col_settled = 0x10;
constexpr uint8_t col_hidden = 0x40;

// The columns in position order while the layout runs (index 1 .. n).
struct layout {
  int n = 0;
  int16_t start[max_cols + 2] = {};
  int16_t width[max_cols + 2] = {};
  int16_t gap[max_cols + 2] = {};
  uint8_t flags[max_cols + 2] = {};
  uint8_t number[max_cols + 2] = {};

  bool left_or_settled(int k) const { return flags[k] & (rpt_col_left | col_settled); }
  void swap_with_next(int k) {
    std::swap(start[k], start[k + 1]);
    std::swap(width[k], width[k + 1]);
    std::swap(flags[k], flags[k + 1]);
    std::swap(number[k], number[k + 1]);
  }
  bool unfinished() const {
    for (int k = 1; k <= n; ++k)
      if (width[k] == 0 || !left_or_settled(k)) return true;
    return false;
  }
  void settle();
  void gaps();
  void overlaps();
};

void layout::settle() {
  for (bool changed = true; changed;) {
    changed = false;
    if (n >= 1 && !left_or_settled(1)) {
      start[1] = 1;
      flags[1] |= col_settled;
      changed = true;
    }
    for (int k = 2; k <= n; ++k) {
      if (left_or_settled(k) || !left_or_settled(k - 1)) continue;
      if (flags[k] & rpt_col_section) {
        // A page-header column after a settled one joins it.
        start[k] = start[k - 1];
        flags[k] |= col_settled | col_hidden;
        changed = true;
      }
      if (width[k - 1]) {
        if (!width[k] && !(flags[k] & col_settled)) width[k] = 10;
        if (!(flags[k] & col_settled)) changed = true;
        flags[k] |= col_settled;
      }
    }
  }
}

void layout::gaps() {
  for (int k = 1; k <= n; ++k) {
    int g = k < n ? start[k + 1] - start[k] : 0;
    if (g <= 0) g = k + 1 < n ? start[k + 2] - start[k] : 0;
    if (g <= 0) g = width[k];
    if (width[k]) {
      gap[k] = int16_t(std::max<int>(width[k], g));
    } else if (flags[k] & rpt_col_left) {
      int reserve = 0;
      if (k < n && (flags[k + 1] & rpt_col_right) && !(flags[k + 1] & col_settled))
        reserve = width[k + 1] ? width[k + 1] : 10;
      const int next = k < n ? start[k + 1] : start[k];
      width[k] = int16_t(std::max(0, next - start[k] - reserve));
      gap[k] = int16_t(std::max<int>(width[k], g));
    } else if ((flags[k] & rpt_col_right) && !(flags[k] & col_settled)) {
      width[k] = 10;
      start[k] = int16_t(start[k] - 10);
      flags[k] |= col_settled;
      gap[k] = int16_t(std::max<int>(width[k], g));
    } else {
      gap[k] = int16_t(g);
    }
  }
}

void layout::overlaps() {
  // Each shift clears the overlap it was made for; the bound only guards odd tables.
  for (int walk = 0; walk < 4 * max_cols; ++walk) {
    bool shifted = false;
    for (int k = 1; k <= n; ++k) {
      int over = 0, from = k + 1;
      const bool numeric =
          (flags[k] & (rpt_col_right | rpt_col_number)) == (rpt_col_right | rpt_col_number);
      if (numeric && k > 1) {
        over = start[k - 1] + width[k - 1] - start[k];
        from = k;  // the column itself moves right, clear of its neighbour
      } else if ((numeric || (flags[k] & rpt_col_centre)) && k < n) {
        over = width[k] - (start[k + 1] - start[k]);
      }
      if (over <= 0) continue;
      gap[k] = int16_t(gap[k] + over);
      for (int j = from; j <= n; ++j) start[j] = int16_t(start[j] + over);
      shifted = true;
    }
    if (!shifted) break;
  }
}

void append_escaped(std::string *out, const std::string &text) {
  for (char c : text) {
    if (c == '&')
      *out += "&amp;";
    else if (c == '<')
      *out += "&lt;";
    else if (c == '>')
      *out += "&gt;";
    else
      *out += c;
  }
}

// The font name as it goes between double quotes in the styles: nothing that could end the
// quoted name, the style or the element.
std::string style_font(const char *name) {
  std::string out;
  for (const char *p = name; *p; ++p)
    if (!std::strchr("\"'<>\\;{}&", *p)) out += *p;
  return out.empty() ? "ARIAL" : out;
}

std::string trimmed(const std::string &s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A number as a report prints it ("-12.50", "+3", "1,234.00"): no spreadsheet reads a formula
// from it, so it keeps its sign.
bool plain_number(const std::string &t) {
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  bool digit = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9')
      digit = true;
    else if (t[i] != '.' && t[i] != ',')
      return false;
  }
  return digit;
}

std::string user_setting(const char *key) {
  char v[260] = {};
  up_setting(nullptr, -1, key, v, sizeof v);
  return v;
}

// What became of a file moved to a name the user chose.
enum class moved { done, same_file, refused };

// Gives the file at from the name to, a new file (a file already there is never replaced), and
// deletes from once the file is whole under its new name. -> moved::refused with *why said in
// full when it could not be done: from is then as it was.
moved move_file(const std::string &from, const std::string &to, std::string *why) {
  const std::string exists = to + "\rThis file exists already: choose another name.";
  auto failed = [&](int error) {
    *why = "The report cannot be saved as " + to + ": " + std::strerror(error) + "\rIt stays in " +
           from + ".";
    return moved::refused;
  };
  struct stat a {};
  struct stat b {};
  if (stat(from.c_str(), &a) != 0) return failed(errno);
  if (lstat(to.c_str(), &b) == 0) {
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return moved::same_file;
    *why = exists;
    return moved::refused;
  }
  // A second name of the same file, made only where nothing is.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return moved::done;
  }
  if (errno == EEXIST) {
    *why = exists;
    return moved::refused;
  }
  // Another file system, or one without links: a copy, made as a new file.
  if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP) return failed(errno);
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failed(errno);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    const int e = errno;
    close(in);
    if (e != EEXIST) return failed(e);
    *why = exists;
    return moved::refused;
  }
  char buf[65536];
  int error = 0;
  for (ssize_t n; !error && (n = read(in, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    for (ssize_t put = 0; put < n && !error;) {
      const ssize_t w = write(out, buf + put, size_t(n - put));
      if (w > 0)
        put += w;
      else if (w == 0 || errno != EINTR)
        error = w == 0 ? ENOSPC : errno;
    }
  }
  close(in);
  if (!error && fsync(out) != 0) error = errno;
  if (close(out) != 0 && !error) error = errno;
  if (error) {
    unlink(to.c_str());  // the part copied: made above as a new file, so ours
    return failed(error);
  }
  unlink(from.c_str());
  return moved::done;
}

// The number of columns the layout placed (the largest position rank).
int laid_out(const rpt_state *rs) {
  int n = 0;
  for (int c = 1; c <= max_cols; ++c) n = std::max<int>(n, rs->col_order[c]);
  return n;
}

}  // namespace

namespace rpt {

std::string export_name(const std::string &folder, const char *stem, bool *made) {
  char name[64];
  *made = false;
  for (int n = 1; n <= 1001; ++n) {
    std::snprintf(name, sizeof name, "/%s%05d.htm", stem, n);
    const std::string path = folder + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      *made = true;
      return path;
    }
  }
  std::snprintf(name, sizeof name, "/%s0001.htm", stem);
  return folder + name;
}

std::string export_head(rpt_state *rs, const pg_env *e) {
  layout L;
  // 1. Starts; a right-aligned column ends at its mark.
  while (L.n < max_cols && rs->col_pos[L.n + 1]) {
    const int c = ++L.n;
    rs->col_start[c] = rs->col_pos[c];
    if ((rs->col_flags[c] & rpt_col_right)) {
      if (!rs->col_width[c]) rs->col_width[c] = 10;
      rs->col_start[c] = int16_t(rs->col_start[c] + 1 - rs->col_width[c]);
    }
  }
  // 2. A centred page-header title gets 40 positions and a column after it.
  const int centre = e ? e->centre_col + 1 : -1;
  for (int c = 1, count = L.n; c <= count; ++c) {
    if (!(rs->col_flags[c] & rpt_col_centre) || rs->col_width[c] ||
        !(rs->col_flags[c] & rpt_col_section) || rs->col_start[c] != centre)
      continue;
    rs->col_width[c] = 40;
    rs->col_start[c] = int16_t(rs->col_start[c] - 20);
    rs->col_flags[c] |= col_settled;
    const int after = rs->col_start[c] + 40;
    bool taken = false;
    for (int d = 1; d <= L.n; ++d) taken |= rs->col_start[d] == after;
    if (!taken && L.n < max_cols) {
      const int d = ++L.n;
      rs->col_start[d] = rs->col_pos[d] = int16_t(after);
      rs->col_width[d] = 0;
      rs->col_flags[d] = rpt_col_section | rpt_col_left;
    }
  }
  // 3. Position order.
  for (int k = 1; k <= L.n; ++k) {
    L.start[k] = rs->col_start[k];
    L.width[k] = rs->col_width[k];
    L.flags[k] = rs->col_flags[k];
    L.number[k] = uint8_t(k);
  }
  for (bool moved = true; moved;) {
    moved = false;
    for (int k = 1; k < L.n; ++k)
      if (L.start[k] > L.start[k + 1]) {
        L.swap_with_next(k);
        moved = true;
      }
  }
  // 4. Widths and gaps settled.
  int passes = 0;
  for (; passes < 6 && L.unfinished(); ++passes) {
    L.settle();
    L.gaps();
    L.overlaps();
  }
  if (!passes) L.gaps();  // a table settled from the start still needs its gaps
  // 5. Back in definition order; widths stay in position order.
  std::memset(rs->col_order, 0, sizeof rs->col_order);
  for (int k = 1; k <= L.n; ++k) {
    const int c = L.number[k];
    rs->col_start[c] = L.start[k];
    rs->col_flags[c] = L.flags[k];
    rs->col_order[c] = uint8_t(k);
  }
  for (int k = 1; k <= L.n; ++k) {
    if (L.flags[k] & col_hidden) L.width[k] = L.gap[k] = 0;
    rs->col_width[k] = L.width[k];
  }
  rs->cols_done = 1;

  const std::string font = style_font(e ? e->env_font_name : "");
  const std::string size = std::to_string(e && e->env_font_size ? e->env_font_size : 12);
  std::string h =
      "<!DOCTYPE html>\r"
      "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r"
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\r"
      "<head>\r"
      "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\">\r"
      "<style>\r"
      "<!--\r"
      "table\r"
      "\t{mso-displayed-decimal-separator:\"\\.\";\r"
      "\tmso-displayed-thousand-separator:\"\\,\";}\r"
      "@page\r"
      "\t{margin:1.0in .75in 1.0in .75in;\r"
      "\tmso-header-margin:.5in;\r"
      "\tmso-footer-margin:.5in;}\r"
      "tr\r"
      "\t{mso-height-source:auto;}\r"
      "col\r"
      "\t{mso-width-source:auto;}\r"
      "br\r"
      "\t{mso-data-placement:same-cell;}\r"
      ".pagebreak {page-break-before:always}\r"
      ".style0\r"
      "\t{mso-number-format:General;\r"
      "\ttext-align:general;\r"
      "\tvertical-align:bottom;\r"
      "\twhite-space:nowrap;\r"
      "\tmso-rotate:0;\r"
      "\tmso-background-source:auto;\r"
      "\tmso-pattern:auto;\r"
      "\tcolor:windowtext;\r"
      "\tfont-weight:400;\r"
      "\tfont-style:normal;\r"
      "\ttext-decoration:none;\r"
      "\tfont-family:\"" +
      font + "\";\r\tfont-size:" + size +
      "pt;\r"
      "\tmso-generic-font-family:auto;\r"
      "\tmso-font-charset:0;\r"
      "\tborder:none;\r"
      "\tmso-protection:locked visible;\r"
      "\tmso-style-name:Normal;\r"
      "\tmso-style-id:0;}\r"
      "td\r"
      "\t{mso-style-parent:style0;\r"
      "\tpadding-top:1px;\r"
      "\tpadding-right:1px;\r"
      "\tpadding-left:1px;\r"
      "\tfont-weight:400;\r"
      "\tfont-style:normal;\r"
      "\ttext-decoration:none;\r"
      "\tfont-family:\"" +
      font + "\";\r\tfont-size:" + size +
      "pt;\r"
      "\tmso-generic-font-family:auto;\r"
      "\tmso-font-charset:0;\r"
      "\tmso-protection:locked visible;\r"
      "\twhite-space:nowrap;\r"
      "\tmso-ignore:padding;}\r"
      ".left-just-num\r"
      "\t{mso-style-parent:style0;\r"
      "\ttext-align:left;}\r"
      ".left-just-text\r"
      "\t{mso-style-parent:style0;\r"
      "\ttext-align:left;}\r"
      ".right-just-num\r"
      "\t{mso-style-parent:style0;\r"
      "\tmso-number-format:Fixed;\r"
      "\ttext-align:right;}\r"
      ".right-just-text\r"
      "\t{mso-style-parent:style0;\r"
      "\ttext-align:right;}\r"
      ".center-just-text\r"
      "\t{mso-style-parent:style0;\r"
      "\ttext-align:center;}\r"
      "-->\r"
      "</style>\r"
      "<!--[if gte mso 9]><xml>\r"
      " <x:ExcelWorkbook>\r"
      "  <x:ExcelWorksheets>\r"
      "   <x:ExcelWorksheet>\r";
  if (!rs->to_wordproc)
    h += "    <x:WorksheetOptions>\r"
         "     <x:Panes>\r"
         "     </x:Panes>\r"
         "    </x:WorksheetOptions>\r";
  h += "   </x:ExcelWorksheet>\r"
       "  </x:ExcelWorksheets>\r"
       " </x:ExcelWorkbook>\r"
       "</xml><![endif]-->\r"
       "</head>\r"
       "\r"
       "<body link=blue vlink=purple>\r"
       "\r"
       "<table x:str border=0 cellpadding=0 cellspacing=0 "
       "style='border-collapse:collapse;table-layout:fixed'>\r";
  for (int k = 1; k <= L.n; ++k) {
    if (L.flags[k] & col_hidden) continue;
    const int pt = L.gap[k] * 72 / 10, px = pt * 100 / 75;
    h += "\t<col width=" + std::to_string(px) +
         " style='mso-width-source:userset;width:" + std::to_string(pt) + "pt'>\r";
  }
  return h;
}

std::string export_row(rpt_state *rs, const std::string &line) {
  const int laid = laid_out(rs);
  std::vector<std::string> text(max_cols + 2), cls(max_cols + 2);
  std::vector<bool> used(max_cols + 2);
  int last = 0;
  bool page_break = false;
  // A mark is "[[" + the column's number as one byte + "]]", or "P]" for a page break.
  for (size_t i = line.find("[["); i != std::string::npos && i + 4 < line.size();) {
    const uint8_t c = uint8_t(line[i + 2]);
    if (line[i + 3] == 'P') page_break = true;
    const size_t from = i + 5, next = line.find("[[", from);
    const std::string t =
        trimmed(line.substr(from, next == std::string::npos ? next : next - from));
    i = next;
    if (c < 1 || c > max_cols) continue;
    int k = rs->col_order[c];
    if (k == 0) {
      k = 1;
      while (k <= last && used[size_t(k)]) ++k;
    }
    if (k > max_cols) continue;
    last = std::max(last, k);
    // A joined column's text goes to the column it joins.
    while (k > 1 && k <= laid && rs->col_width[k] == 0) --k;
    const uint8_t f = rs->col_flags[c];
    const bool num = f & rpt_col_number;
    text[size_t(k)] = t;
    used[size_t(k)] = true;
    cls[size_t(k)] =
        f & rpt_col_left    ? (num ? " class=left-just-num x:num" : " class=left-just-text")
        : f & rpt_col_right ? (num ? " class=right-just-num x:num" : " class=right-just-text")
                            : " class=center-just-text";
  }
  // Cells of joined (zero-width) positions go; the cells after them move left.
  std::vector<size_t> kept;
  for (int k = 1; k <= last; ++k)
    if (!(k <= laid && rs->col_width[k] == 0)) kept.push_back(size_t(k));
  // A page break is the row's own: nothing but rows may stand in a table.
  std::string row = page_break ? "<tr class=pagebreak>" : "<tr>";
  for (size_t k : kept) {
    row += "<td" + cls[k] + ">";
    // A text a spreadsheet would take for a formula is kept a text, as in the CSV records.
    const std::string &t = text[k];
    if (!t.empty() && std::strchr("=+-@", t[0]) && !plain_number(t)) row += '\'';
    append_escaped(&row, t);
    row += "</td>";
  }
  return row + "</tr>";
}

std::string export_csv(rpt_state *rs, const std::string &line) {
  std::string out;
  const char *sep = "\"";
  int c = 0;
  auto empty_field = [&] {
    out += sep;
    out += '"';
    sep = ",\"";
    ++c;
  };
  // A field learnt on an earlier line that this line has passed without giving it.
  auto passed = [&](size_t pos) {
    if (c < max_cols && rs->csv_col_start[c] && rs->csv_col_start[c] + rs->csv_col_width[c] < pos)
      empty_field();
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const size_t p = i + 1;
    if (uint8_t(line[i]) != 0xFE || c >= max_cols) {
      passed(p);
      continue;
    }
    if (c + 1 < max_cols && rs->csv_col_start[c + 1] && p >= rs->csv_col_start[c + 1])
      empty_field();
    if (c >= max_cols) break;
    size_t end = line.find('\xFD', i + 1);
    if (end == std::string::npos) end = line.size();
    const std::string t = line.substr(i + 1, end - i - 1);
    out += sep;
    sep = ",\"";
    // A text a spreadsheet would take for a formula is kept a text.
    if (!t.empty() && std::strchr("=+-@", t[0]) && !plain_number(t)) out += '\'';
    for (char ch : t) {
      if (ch == '"') out += '"';
      out += ch;
    }
    out += '"';
    uint16_t &start = rs->csv_col_start[c], &width = rs->csv_col_width[c];
    if (!start || p < start) start = uint16_t(p);
    if (t.size() > width) width = uint16_t(t.size());
    if (c + 1 < max_cols && rs->csv_col_start[c + 1])
      width = uint16_t(rs->csv_col_start[c + 1] - start);
    ++c;
    i = end;
    passed(end + 1);
  }
  return out;
}

bool export_write(rpt_state *rs, const std::string &text, bool line_end) {
  if (rs->blank_page) return true;
  if (rs->out_file <= 0) return false;
  const std::string out = line_end ? text + "\r\n" : text;
  const ssize_t n = write(rs->out_file, out.data(), out.size());
  if (n == ssize_t(out.size())) return true;
  // A part of a line is no line: the file ends with the last whole one.
  if (n > 0) {
    const off_t size = lseek(rs->out_file, 0, SEEK_END);
    if (size >= n && ftruncate(rs->out_file, size - n) != 0) {
      // The cut failed as the write did; the report fails either way.
    }
  }
  close(rs->out_file);
  rs->out_file = -1;
  rpt::say(msg_engine_fault, "?Disk full writing the report file");
  rs->print_error = 1;
  return false;
}

bool export_save_as(rpt_state *rs, const char *extension) {
  const std::string from = rs->out_path;
  char name[sb_path_max + 1];
  std::snprintf(name, sizeof name, "%s", from.c_str());
  for (;;) {
    std::string proposed = name;
    if (!sb_pick_file(name, proposed.c_str(), 6, extension) || !name[0]) break;
    std::string why;
    // A name longer than the report keeps is refused, as a typed output path is: cut short,
    // it would name another file.
    const size_t length = strnlen(name, sizeof name);
    if (length >= sizeof rs->out_path) {
      why = std::string(name, length) + "\rThis name is too long: choose a shorter one.";
    } else {
      const moved m = move_file(from, name, &why);
      if (m == moved::done) {
        std::memcpy(rs->out_path, name, length);
        rs->out_path[length] = 0;
      }
      if (m != moved::refused) break;
    }
    rpt::say(0, why.c_str());
  }
  // Kept under the new name, or where it was.
  if (access(rs->out_path, F_OK) == 0) return true;
  rpt::say(msg_engine_fault,
           ("The report file " + std::string(rs->out_path) + " is gone.").c_str());
  return false;
}

bool export_finish(PWS *, rpt_state *rs) {
  bool ok = !rs->print_error;
  const bool exported = rs->html_cells || rs->to_csv || rs->to_spreadsheet || rs->to_wordproc;
  const char *extension = rs->to_csv ? "CSV" : "HTM";
  if (rs->out_file > 0) {
    if (exported && !(rs->env_flags_copy & env_keep_blanks) && ok) ok = export_write(rs, "");
    // The page is a whole document: its head even when no line came, and the table, the body
    // and the document closed.
    if (rs->html_cells && ok) {
      rs->blank_page = 0;
      if (!rs->cols_done) ok = export_write(rs, export_head(rs, rpt::env(rs)), false);
      if (ok) ok = export_write(rs, "</table>\r\n</body>\r\n</html>");
    }
    if (rs->out_file > 0) {
      if (close(rs->out_file) != 0 && ok) {
        rpt::say(msg_engine_fault, "?Disk full writing the report file");
        rs->print_error = 1;
        ok = false;
      }
      rs->out_file = -1;
    }
  }
  // The file is done: a later report to a text file or a printer makes no cells or records.
  rs->html_cells = rs->to_csv = rs->blank_page = 0;
  const bool sheet = rs->to_spreadsheet, word = rs->to_wordproc;
  if (!sheet && !word) return ok;
  rs->to_spreadsheet = rs->to_wordproc = 0;
  // A failed or cancelled export is not shown: it is not the report.
  if (!ok || (rs->env_flags_copy & env_export_option)) return ok;
  const char *key = sheet ? "EXCEL PATH" : "WINWORD PATH";
  char command[260] = {};
  acc_station_get(key, command, sizeof command);
  bool from_user = false;
  if (!command[0] && sheet) {
    up_setting(nullptr, -1, key, command, sizeof command);
    from_user = command[0] != 0;
  }
  std::string why;
  if (viewer_start(command, rs->out_path, &why) == 0) return true;
  if (command[0] && !from_user) acc_station_set(key, "");
  // Nothing to open it with: the user may keep the file elsewhere instead.
  const std::string to_file = user_setting("EXCEL TO FILE");
  if (!to_file.empty() && (to_file[0] == 'Y' || to_file[0] == 'y'))
    return export_save_as(rs, extension);
  const std::string m =
      sheet ? "In order to print to EXCEL, Microsoft EXCEL must be installed on\rthis computer, "
              "but Vanta can't find it. Open Microsoft EXCEL, then\rrun the report again."
            : "In order to print to WORD, Microsoft WORD must be installed on\rthis computer, "
              "but Vanta can't find it. Open Microsoft WORD, then\rrun the report again.";
  rpt::say(0, m.c_str());
  return false;
}

}  // namespace rpt
