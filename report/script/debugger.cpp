// The report-program viewer (debugger.h): the form read and checked here, the pop-up's values
// filled by its start entry, which the "debug" library exports to the screen.
#include "report/script/debugger.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "common/library_ids.h"
#include "common/pws.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "report/script/compiled.h"

namespace script {

namespace {

constexpr uint16_t screen_by_name_modal = 0x81;  // open flags: by name, a modal pop-up
constexpr int32_t rows_shown = 16;               // rows of the list on the screen

// "x.S$G" <-> "x.R$G"; "" when the name has neither extension.
std::string other_extension(const std::string &path) {
  if (path.size() < 4) return "";
  std::string ext = path.substr(path.size() - 4);
  for (char &c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string base = path.substr(0, path.size() - 4);
  if (ext == ".S$G") return base + (path[path.size() - 3] == 's' ? ".r$g" : ".R$G");
  if (ext == ".R$G") return base + (path[path.size() - 3] == 'r' ? ".s$g" : ".S$G");
  return "";
}

bool is_file(const std::string &path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// A statement line without its "{CODE    } " tag; a comment line of the program part whole.
std::string without_tag(const std::string &t) {
  constexpr std::string_view tag = "{CODE    }";
  if (t.compare(0, tag.size(), tag) != 0) return t;
  return t.substr(t.size() > tag.size() && t[tag.size()] == ' ' ? tag.size() + 1 : tag.size());
}

}  // namespace

int32_t debug_view_of(std::string_view arg, int16_t db, debug_view *out, std::string *why) {
  *out = debug_view{};
  std::string path(arg);
  // The designer writes the path with backslashes.
  for (char &c : path)
    if (c == '\\') c = '/';
  const std::string given = path;
  if (!is_file(path)) {
    const std::string other = other_extension(path);
    if (!other.empty() && is_file(other)) path = other;
  }
  out->path = path;
  out->name = compiled_name(path);
  if (given.empty() || !is_file(path)) {
    *why = "The report form " + std::string(arg) + " is not there.";
    return dbg_no_form;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) {
    text.resize(static_cast<size_t>(report_form_max) + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
  }
  if (!in && !in.eof()) {
    *why = "The report form " + path + " can't be read.";
    return dbg_no_form;
  }
  if (text.size() > static_cast<size_t>(report_form_max)) {
    *why = "The report form " + path + " is larger than 4 MB.";
    return dbg_no_form;
  }
  if (!form_program(text, &out->lines)) {
    *why = "The report form " + path + " holds no report code.";
    return dbg_no_code;
  }
  // The same check as before a run: the whole program, its blocks and labels closed.
  unit u(unit_program);
  for (const form_line &l : out->lines) u.compile_line(db, l.text, l.number);
  u.finish();
  if (!u.faults().empty()) {
    const fault &f = u.faults().front();
    out->fault_line = f.line;
    int32_t column = f.column;
    for (size_t i = 0; i < out->lines.size(); ++i)
      if (out->lines[i].number == f.line) {
        out->fault_row = static_cast<int32_t>(i + 1);
        // The column counts in the line as the list shows it, without its tag.
        const size_t tag = out->lines[i].text.size() - without_tag(out->lines[i].text).size();
        column = std::max<int32_t>(1, column - static_cast<int32_t>(tag));
        break;
      }
    out->fault =
        "Line " + std::to_string(f.line) + ", column " + std::to_string(column) + ": " + f.text;
  }
  return dbg_shown;
}

namespace {

// The views open, by the work space that opened them: the pop-up's start entry finds its own
// through its parent.
std::mutex views_lock;
std::map<const PWS *, const debug_view *> views;

// A text as one element: the record's separators are no characters of a line.
std::string element(std::string t) {
  for (char &c : t)
    if (c == '\xFF' || c == '\xFE' || c == '\0') c = ' ';
  return t;
}

// A program line as the list shows it: the screen paints "{" as the start of markup, so each
// "{" or "{{" stands behind a backslash, which makes it painted as it is written (the backslash
// shows before it).
std::string shown_code(const std::string &t) {
  const std::string e = element(t);
  std::string out;
  out.reserve(e.size() + 8);
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i] == '{') {
      // "\{{" is an ordinary pair: one backslash serves both.
      out += '\\';
      if (i + 1 < e.size() && e[i + 1] == '{') out += e[i++];
    }
    out += e[i];
  }
  return out;
}

void put_whole(const char *label, const std::string &value) {
  if (const uint16_t n = pmtlbl(label)) fld_put(nullptr, static_cast<int16_t>(n), 0, value.c_str());
}

// The start entry of "SCRIPTDBG": the rows of the list, the marked one current.
void dbg_start() {
  PWS *w = pws_preamble();
  if (!w) return;
  // Held while the values are filled: the view stays its opener's until then.
  std::lock_guard<std::mutex> g(views_lock);
  const auto it = views.find(w->parent_pws);
  if (it == views.end()) return;
  const debug_view *v = it->second;
  put_whole("!W", "Report program " + v->name);
  put_whole("FILE", shown_code(v->path));
  put_whole("FAULT", v->fault.empty() ? "No fault found." : shown_code(v->fault));
  std::string marks, numbers, code;
  // A list holds as many lines as a compiled program.
  const size_t count = std::min<size_t>(v->lines.size(), compiled_lines_max);
  for (size_t i = 0; i < count; ++i) {
    const char *sep = i ? "\xFF" : "";
    marks += sep;
    if (static_cast<int32_t>(i + 1) == v->fault_row) marks += ">";
    numbers += sep + std::to_string(v->lines[i].number);
    code += sep + shown_code(without_tag(v->lines[i].text));
  }
  put_whole("MARK", marks);
  put_whole("NO", numbers);
  put_whole("CODE", code);
  // The cursor stands on the marked line, painted as the current row, in the middle of the list.
  const uint16_t list = pmtlbl("CODE");
  if (!list) return;
  const int32_t row =
      v->fault_row > 0 && static_cast<size_t>(v->fault_row) <= count ? v->fault_row : 1;
  w->cur_line = static_cast<uint16_t>(row);
  const int32_t last_top = std::max<int32_t>(1, static_cast<int32_t>(count) - rows_shown + 1);
  put_topline(list, static_cast<uint16_t>(std::clamp(row - rows_shown / 2, 1, last_top)));
}

const sb_export exports[] = {
    {1, "dbg_start", sb_as_export(dbg_start)},
};

struct library_start {
  library_start() {
    sb_register_exports(lib_debug, "debug", exports, sizeof exports / sizeof *exports);
  }
  ~library_start() { sb_unregister_exports(lib_debug); }
};
const library_start at_load;

}  // namespace

}  // namespace script

extern "C" {

int32_t dbg_open() {
  PWS *w = pws_preamble();
  if (!w) return script::dbg_no_form;
  const std::string arg(w->func_arg, strnlen(w->func_arg, sizeof w->func_arg));
  const int16_t db = static_cast<int16_t>(w->db_number ? w->db_number : db_current());
  script::debug_view v;
  std::string why;
  const int32_t outcome = script::debug_view_of(arg, db, &v, &why);
  if (outcome != script::dbg_shown) {
    msg_show(msg_notice, why.c_str());
    return outcome;
  }
  {
    std::lock_guard<std::mutex> g(script::views_lock);
    script::views[w] = &v;
  }
  screen(script::screen_by_name_modal, 1, 0, script::dbg_screen_name);
  {
    std::lock_guard<std::mutex> g(script::views_lock);
    script::views.erase(w);
  }
  return script::dbg_shown;
}

}  // extern "C"
