// The launch screen of a report program: built by the program's put_scr_title and put_scr_pmt
// calls, its keys turned into the program's screen events, and its record compiled in memory.
#include "report/script/launch_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "common/library_ids.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "screen/defs/screen_source.h"
#include "screen/run/open_screen.h"

namespace script {

namespace {

constexpr int32_t max_prompts = 510;  // as many as a screen record holds

// The characters that may be typed: "0-9" a range, others as they stand; empty: any.
bool allowed(const std::string &list, char c) {
  if (list.empty()) return true;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i + 2 < list.size() && list[i + 1] == '-') {
      if (c >= list[i] && c <= list[i + 2]) return true;
      i += 2;
      continue;
    }
    if (list[i] == c) return true;
  }
  return false;
}

// What was typed, through the picture: each '#' takes the next digit typed; the other
// characters of the picture stand between digits. A picture without '#' keeps the typing.
std::string through_mask(const std::string &mask, const std::string &typed) {
  if (mask.find('#') == std::string::npos) return typed;
  std::string digits;
  for (char c : typed)
    if (c >= '0' && c <= '9') digits += c;
  std::string out;
  size_t d = 0;
  for (char m : mask) {
    if (d >= digits.size()) break;
    out += m == '#' ? digits[d++] : m;
  }
  return out;
}

// The characters that may be typed, as the screen's input takes them: each character on its
// own, so a range ("0-9") is written out.
std::string allowed_list(const std::string &list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i + 2 < list.size() && list[i + 1] == '-' &&
        static_cast<unsigned char>(list[i]) <= static_cast<unsigned char>(list[i + 2])) {
      for (int c = static_cast<unsigned char>(list[i]);
           c <= static_cast<unsigned char>(list[i + 2]); ++c)
        if (out.find(static_cast<char>(c)) == std::string::npos) out += static_cast<char>(c);
      i += 2;
    } else if (out.find(list[i]) == std::string::npos) {
      out += list[i];
    }
  }
  return out;
}

// A value as the screen keeps it under its picture: only what fills the '#' places (the digits);
// the picture puts its other characters in when it shows it. A picture without '#' keeps it.
std::string under_mask(const std::string &mask, const std::string &value) {
  if (mask.find('#') == std::string::npos) return value;
  std::string digits;
  for (char c : value)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

// A text of the source: quoted, with its escapes; the record's separators (0xFE, 0xFF) and NUL
// dropped, a line break kept only where the key takes one.
std::string quoted(std::string_view s, bool breaks) {
  std::string q = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0 || c == 0xFE || c == 0xFF || c == '\r') continue;
    if (c == '\n') {
      q += breaks ? "\\n" : " ";
    } else if (c == '"' || c == '\\') {
      q += '\\';
      q += ch;
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      q += b;
    } else {
      q += ch;
    }
  }
  return q + "\"";
}

// A cell's number as the source takes it: "-" (left out) unless the text is a number of
// 0 to 32767.
std::string cell_number(const std::string &t) {
  if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos)
    return "-";
  const long v = std::strtol(t.c_str(), nullptr, 10);
  return v <= 32767 ? std::to_string(v) : "-";
}

// The NN of a reference as a number, 0 when it is none of 1 to 510.
int32_t label_number(std::string_view label) {
  if (label.empty() || label.size() > 3) return 0;
  int32_t v = 0;
  for (char c : label) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= max_prompts ? v : 0;
}

std::string label_text(int32_t n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

bool launch_screen::put_prompt(std::string_view label, bool last,
                               const std::vector<std::string> &texts) {
  const int32_t n = label_number(label);
  if (n == 0) return false;
  launch_prompt p;
  p.label = label_text(n);
  p.last = last;
  for (size_t k = 0; k < lt_count && k < texts.size(); ++k) p.texts[k] = texts[k];
  p.value = p.texts[lt_default];
  if (launch_prompt *had = find(p.label)) {
    *had = std::move(p);
    return true;
  }
  prompts_.push_back(std::move(p));
  return true;
}

launch_prompt *launch_screen::find(std::string_view label) {
  const int32_t n = label_number(label);
  for (launch_prompt &p : prompts_)
    if (n != 0 && label_number(p.label) == n) return &p;
  return nullptr;
}

bool launch_screen::put_value(std::string_view label, std::string_view text) {
  launch_prompt *p = find(label);
  if (!p) return false;
  p->value = std::string(text);
  return true;
}

const std::string &launch_screen::value(std::string_view label) const {
  static const std::string none;
  const int32_t n = label_number(label);
  for (const launch_prompt &p : prompts_)
    if (n != 0 && label_number(p.label) == n) return p.value;
  return none;
}

void launch_screen::type(std::string_view text) {
  const launch_prompt &p = prompts_[cursor_];
  for (char c : text) {
    const bool in_mask = p.texts[lt_mask].find('#') != std::string::npos && c != '#' &&
                         p.texts[lt_mask].find(c) != std::string::npos;
    if (!in_mask && !allowed(p.texts[lt_allowed], c)) continue;
    typing_ += c;
  }
  typed_ = true;
}

// The prompt under the cursor is left: what was typed becomes its value and its routine runs.
bool launch_screen::leave(launch_events *events) {
  launch_prompt &p = prompts_[cursor_];
  if (typed_) p.value = through_mask(p.texts[lt_mask], typing_);
  typing_.clear();
  typed_ = false;
  return events->enter(4 + static_cast<int32_t>(cursor_));
}

bool launch_screen::run(launch_events *events, launch_keys *keys) {
  cursor_ = 0;
  typing_.clear();
  typed_ = false;
  if (!events->enter(1) || !events->enter(2)) return false;
  if (!keys) return true;
  keys->shown(*this);
  launch_key k;
  while (keys->next(&k)) {
    if (k.kind == launch_key_kind::esc) break;
    bool run_now = k.kind == launch_key_kind::f10;
    if (prompts_.empty()) {
      run_now = run_now || k.kind == launch_key_kind::enter;
    } else {
      switch (k.kind) {
        case launch_key_kind::text:
          type(k.text);
          break;
        case launch_key_kind::backspace:
          if (!typing_.empty()) typing_.pop_back();
          typed_ = true;
          break;
        case launch_key_kind::enter:
        case launch_key_kind::tab:
        case launch_key_kind::back:
        case launch_key_kind::f10: {
          const bool last = prompts_[cursor_].last || cursor_ + 1 == prompts_.size();
          if (!leave(events)) return false;
          if (k.kind == launch_key_kind::enter && last) run_now = true;
          if (k.kind == launch_key_kind::back) {
            if (cursor_ > 0) --cursor_;
          } else if (!run_now && cursor_ + 1 < prompts_.size()) {
            ++cursor_;
          }
          break;
        }
        case launch_key_kind::esc:
          break;
      }
    }
    if (run_now) {
      ++runs_;
      if (!events->enter(3)) return false;
      // The report ran: the screen is shown again from its first prompt.
      cursor_ = 0;
    }
    keys->shown(*this);
  }
  return true;
}

std::string launch_screen::source() const {
  std::string s = "screen " + std::string(launch_screen_name) + "\n";
  // F10 runs the report from any prompt.
  s += "when (key:320) #0,80," + std::to_string(launch_export_run) + "\n";
  if (!prompts_.empty()) s += "start " + prompts_.front().label + "\n";
  // The title is shown as a value of its own above the prompts, never typed into.
  const std::string title = title_.empty() ? "Report Generator" : title_;
  s += "prompt TITLE\n";
  s += "  text \" \"\n";
  s += "  patch 20 4 0 0\n";
  s += "  picture " +
       quoted(std::string(std::min<size_t>(std::max<size_t>(title.size(), 1), 200), '*'), false) +
       "\n";
  s += "  mask 20 4 420 28\n";
  s += "  default " + quoted(title, false) + "\n";
  s += "  flags no-auto-place\n";
  for (const launch_prompt &p : prompts_) {
    const std::string *t = p.texts;
    s += "prompt " + p.label + "\n";
    s += "  text " + quoted(t[lt_patch_text], true) + "\n";
    s += "  patch " + cell_number(t[lt_patch_col]) + " " + cell_number(t[lt_patch_row]) + " " +
         cell_number(t[lt_patch_width]) + " " + cell_number(t[lt_patch_depth]) + "\n";
    s += "  picture " + quoted(t[lt_mask], false) + "\n";
    s += "  mask " + cell_number(t[lt_mask_col]) + " " + cell_number(t[lt_mask_row]) + " " +
         cell_number(t[lt_mask_width]) + " " + cell_number(t[lt_mask_depth]) + "\n";
    if (cell_number(t[lt_scroll_width]) != "-")
      s += "  width " + cell_number(t[lt_scroll_width]) + "\n";
    if (!t[lt_allowed].empty())
      s += "  allowed " + quoted(allowed_list(t[lt_allowed]), false) + "\n";
    const std::string shown = under_mask(t[lt_mask], p.value);
    if (!shown.empty()) s += "  default " + quoted(shown, false) + "\n";
    // Leaving a prompt enters its routine; Enter on the last one runs the report after it.
    const bool last = p.last || &p == &prompts_.back();
    const std::string leave = "#0,80," + std::to_string(launch_export_leave) + " " + p.label;
    const std::string run = "#0,80," + std::to_string(launch_export_run) + " " + p.label;
    // Shift-Tab on the first prompt stays there, as the screen does not go round to the last.
    const bool first = &p == &prompts_.front();
    const std::string ahead = last ? "tab" : "enter tab";
    s += first ? "  when (" + ahead + ") " + leave + "\n  when (back) " + leave + " stay\n"
               : "  when (" + ahead + " back) " + leave + "\n";
    if (last) s += "  when (enter) " + run + "\n";
    if (!t[lt_help_text].empty()) {
      // The designer writes a help text's line break as a backslash.
      std::string help = t[lt_help_text];
      for (char &c : help)
        if (c == '\\') c = '\n';
      s += "  help " + quoted(help, true) + "\n";
    }
  }
  return s;
}

int launch_screen::record(scr_output *out) const {
  const std::string s = source();
  return scr_compile_text(out, "RG_REPORT", s.data(), s.size(), nullptr, nullptr);
}

// A launch screen shown in a window, found by its entries' handlers. The program that opened
// it waits in show() until the screen has ended, so the handlers (on the screen's thread) are
// the only ones to touch the launch screen meanwhile.
struct launch_shown {
  launch_screen *screen;
  launch_events *events;
  PWS *opener;           // the work space that opened the screen
  bool stopped = false;  // an event stopped the screen

  // Prompt i of the launch screen is prompt i + 2 of the record (after the title).
  static int16_t prompt_of(size_t i) { return static_cast<int16_t>(i + 2); }

  // What the window's prompts hold becomes the launch prompts' values.
  void take(PWS *w) {
    for (size_t i = 0; i < screen->prompts_.size(); ++i) {
      std::string v = fld_text(w->screen_data, prompt_of(i), 1);
      v.resize(std::min(v.size(), v.find('\xFF')));
      while (!v.empty() && v.back() == ' ') v.pop_back();
      screen->prompts_[i].value = through_mask(screen->prompts_[i].texts[lt_mask], v);
    }
  }
  // The launch prompts' values are shown again (a routine may have put some).
  void give(PWS *w) {
    for (size_t i = 0; i < screen->prompts_.size(); ++i)
      fld_put_copy(
          w->screen_data, prompt_of(i), 1,
          under_mask(screen->prompts_[i].texts[lt_mask], screen->prompts_[i].value).c_str());
    prompt(0x1, 0);  // the whole screen repainted
  }
  // The report is run.
  void run(PWS *w) {
    if (stopped) return;
    ++screen->runs_;
    enter(w, 3);
  }
  // The event n entered; a stop ends the screen.
  void enter(PWS *w, int32_t n) {
    if (stopped) return;
    if (!events->enter(n)) {
      stopped = true;
      w->pws_flags1 |= pws1_end_screen;
    }
  }
};

namespace {

std::mutex shown_lock;
std::vector<launch_shown *> shown_list;  // the launch screens open now, the newest last

// The launch screen that w (the screen's work space) shows, null when none: the one its parent,
// the program's work space, opened (never another session's).
launch_shown *shown_by(PWS *w) {
  std::lock_guard<std::mutex> hold(shown_lock);
  for (auto it = shown_list.rbegin(); it != shown_list.rend(); ++it)
    if (w && (*it)->opener == w->parent_pws) return *it;
  return nullptr;
}

// The launch prompt named by the entry's argument ("NN"), -1 when it names none.
int32_t argument_prompt(const launch_shown &l, const char *argument) {
  // The argument's first word is the prompt's label.
  std::string_view a = argument ? std::string_view(argument) : std::string_view();
  a = a.substr(0, a.find(' '));
  const int32_t n = label_number(a);
  for (size_t i = 0; i < l.screen->prompts().size(); ++i)
    if (n != 0 && label_number(l.screen->prompts()[i].label) == n) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

bool launch_window_here() {
  // A report run for a screen may run in a work space of its own, made under the screen's
  // (the designer's check-and-run): that one has no window, yet its user sits at the screen's.
  // The screen it opens gets a window of its own from the host.
  int depth = 0;
  for (PWS *w = pws_preamble(); w && depth < 64; w = w->parent_pws, ++depth)
    if (w->hwnd.load() != nullptr) return true;
  return false;
}

bool launch_screen::show(launch_events *events) {
  cursor_ = 0;
  typing_.clear();
  typed_ = false;
  if (!events->enter(1) || !events->enter(2)) return false;
  scr_output out;
  scr_output_init(&out);
  if (record(&out) != scr_ok || out.count != 1) {
    msg_show(msg_plain, (std::string("?The launch screen could not be made: ") +
                         (out.error_count ? out.errors[0] : ""))
                            .c_str());
    scr_output_free(&out);
    return false;
  }
  launch_shown l{this, events, pws_preamble()};
  {
    std::lock_guard<std::mutex> hold(shown_lock);
    shown_list.push_back(&l);
  }
  scr_open_record(scr_open_modal, out.records[0].mmd);
  {
    std::lock_guard<std::mutex> hold(shown_lock);
    std::erase(shown_list, &l);
  }
  scr_output_free(&out);
  return !l.stopped;
}

}  // namespace script

// The launch screen's exports (library 80): its record's entries call them on the screen's own
// thread with the prompt's label as the argument.
extern "C" {

int32_t basic_launch_leave(const char *argument) {
  PWS *w = pws_preamble();
  script::launch_shown *l = script::shown_by(w);
  if (!w || !l) return 0;
  const int32_t i = script::argument_prompt(*l, argument);
  if (i < 0) return 0;
  l->take(w);
  l->enter(w, 4 + i);
  l->give(w);
  if (!l->stopped && std::string_view(argument).ends_with(" stay")) {
    w->cur_prompt = static_cast<uint16_t>(script::launch_shown::prompt_of(static_cast<size_t>(i)));
    w->cur_line = 1;
    w->pws_flags1 |= pws1_stay;
  }
  return 0;
}

int32_t basic_launch_run(const char *argument) {
  PWS *w = pws_preamble();
  script::launch_shown *l = script::shown_by(w);
  if (!w || !l) return 0;
  l->take(w);
  // The prompt the run was asked from is left first: the one named, or the cursor's (F10).
  int32_t i = script::argument_prompt(*l, argument);
  if (i < 0 && (argument == nullptr || *argument == 0)) i = static_cast<int32_t>(w->cur_prompt) - 2;
  if (i >= 0 && i < static_cast<int32_t>(l->screen->prompts().size())) l->enter(w, 4 + i);
  l->run(w);
  l->give(w);
  // The report ran: the screen is shown again from its first prompt.
  if (!l->stopped && !l->screen->prompts().empty()) {
    w->cur_prompt = 2;
    w->cur_line = 1;
    w->pws_flags1 |= pws1_stay;
  }
  return 0;
}

}  // extern "C"

namespace {

const sb_export launch_exports[] = {
    {script::launch_export_leave, "launch_leave", sb_as_export(basic_launch_leave)},
    {script::launch_export_run, "launch_run", sb_as_export(basic_launch_run)},
};

struct launch_registrar {
  launch_registrar() {
    sb_register_exports(lib_basic, "basic", launch_exports,
                        sizeof launch_exports / sizeof launch_exports[0]);
  }
  ~launch_registrar() { sb_unregister_exports(lib_basic); }
} launch_registered;

}  // namespace
