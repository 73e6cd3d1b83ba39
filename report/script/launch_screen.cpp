// The launch screen of a report program: built by the program's put_scr_title and put_scr_pmt
// calls, its keys turned into the program's screen events, and its record compiled in memory.
#include "report/script/launch_screen.h"

#include <cstdio>
#include <cstdlib>

#include "screen/defs/screen_source.h"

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
  s += "prompt TITLE\n";
  s += "  text " + quoted(title_.empty() ? "Report Generator" : title_, true) + "\n";
  s += "  patch 20 20 420 60\n";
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
    if (!t[lt_allowed].empty()) s += "  allowed " + quoted(t[lt_allowed], false) + "\n";
    if (!p.value.empty()) s += "  default " + quoted(p.value, false) + "\n";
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

}  // namespace script
