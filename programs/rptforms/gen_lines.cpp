// The report-program generator's shared pieces: the line format of the program part, the
// numbered free-form sections of the form's own code, the MULTI/MULT1 subscripts of resolved
// references, the value kind of an expression, and the check that keeps double quotes out of
// the texts the program puts inside literals.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/rt/string.h"
#include "report/script/script.h"
#include "rptforms.h"

namespace {

const std::string code_tag = "{CODE    } ";
const std::string comment_tag = "{        }!";
constexpr char crlf[] = "\r\n";
constexpr uint16_t section_prompt = 129;

bool same_letters(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// The first place of what in text at or after from, letter case ignored; npos when none.
size_t find_blind(const std::string &text, const std::string &what, size_t from = 0) {
  if (what.empty() || text.size() < what.size()) return std::string::npos;
  for (size_t i = from; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && same_letters(text[i + k], what[k])) ++k;
    if (k == what.size()) return i;
  }
  return std::string::npos;
}

}  // namespace

std::string rg_comment_line(const std::string &text) {
  return comment_tag + text + crlf;
}

std::string rg_code_line(const std::string &statement) {
  return code_tag + statement + crlf;
}

int16_t emit_freeform_section(uint16_t n) {
  const std::string number = std::to_string(n);
  const std::string indent(49, ' ');
  const std::string marker = indent + "! KDL Freeform (" + number + ") - your code goes here. " +
                             std::string(23, '<') + " Section " + number;
  if (const int32_t rc = rg2_out(rg_code_line(marker).c_str())) return static_cast<int16_t>(rc);
  const std::vector<std::string> sections = rg_lines(section_prompt);
  if (sections.empty()) return 0;
  const std::vector<std::string> code = rg_lines(rg_pmt::free_code);
  bool in_run = false;
  for (size_t k = 0; k < code.size(); ++k) {
    const std::string cell = k < sections.size() ? sections[k] : std::string();
    if (cell == number)
      in_run = true;
    else if (!cell.empty())
      in_run = false;
    if (!in_run) continue;
    std::string text = code[k];
    // A line copied from a program part keeps only its statement.
    const size_t tag = text.find("{CODE    }");
    if (tag != std::string::npos) {
      size_t from = tag + 10;
      while (from < text.size() && text[from] == ' ') ++from;
      text = text.substr(from);
    }
    if (const int32_t rc = rg2_out(rg_code_line(indent + text).c_str()))
      return static_cast<int16_t>(rc);
  }
  return 0;
}

int16_t multi_to_mult1(std::string *text, int16_t normalise) {
  std::string &t = *text;
  if (t.find('$') == std::string::npos) return 0;
  if (normalise) {
    for (size_t at = find_blind(t, "MULT1"); at != std::string::npos;
         at = find_blind(t, "MULT1", at + 5))
      t.replace(at, 5, "MULTI");
  }
  int16_t changed = 0;
  for (size_t at = t.find('$'); at != std::string::npos;) {
    const size_t length = rg_match_pair(t.c_str() + at);
    if (length == 0) break;
    const size_t end = at + length;
    for (size_t m = find_blind(t, "(MULTI", at); m != std::string::npos && m + 6 <= end;
         m = find_blind(t, "(MULTI", m + 6)) {
      t.replace(m + 1, 5, "MULT1");
      changed = 1;
    }
    at = t.find('$', end);
  }
  return changed;
}

int16_t multi_to_mult1(char *text, int16_t normalise) {
  std::string t = text;
  const int16_t changed = multi_to_mult1(&t, normalise);
  // Both spellings have five letters: the text keeps its length.
  std::memcpy(text, t.data(), t.size());
  return changed;
}

void var_type_size(uint16_t db, const char *expression, int16_t *kind_out, void *value_out) {
  char line[200] = {};
  str_copy(expression, line, 199);
  bas_compile_line(db, line, 3);
  bas_evaluate(kind_out, value_out);
}

namespace {

struct quoted_prompt {
  uint16_t prompt;
  const char *name;
};
// The form texts that the program writes between double quotes.
const quoted_prompt quoted_prompts[] = {
    {rg_pmt::title, "Report Title"},
    {49, "Column Title"},
    {21, "Printer Setup"},
    {22, "Printer Exit"},
    {rg_pmt::db_names, "Database Name"},
    {38, "Header Mask"},
    {46, "Body Mask"},
    {105, "Launch Prompt Patch Row"},
    {106, "Launch Prompt Patch Column"},
    {107, "Launch Prompt Patch Width"},
    {108, "Launch Prompt Patch Depth"},
    {109, "Launch Prompt Patch"},
    {110, "Launch Prompt Mask Row"},
    {111, "Launch Prompt Mask Column"},
    {112, "Launch Prompt Mask Width"},
    {113, "Launch Prompt Mask Depth"},
    {114, "Launch Prompt Mask"},
    {115, "Launch Prompt Scroll Width"},
    {116, "Launch Prompt Patch Display"},
    {117, "Launch Prompt Mask Display"},
    {119, "Launch Prompt Action"},
    {120, "Launch Prompt Characters Allowed"},
    {125, "Launch Prompt Help Row"},
    {126, "Launch Prompt Help Column"},
    {127, "Launch Prompt Help"},
};
constexpr uint16_t launch_default = 122;
constexpr uint16_t subtotal_mask = 76;

std::string refusal(const char *name) {
  return std::string("The ") + name +
         " holds a double quote, which the report program cannot print. Remove it and save "
         "again.";
}

}  // namespace

std::string rg_quote_check(uint16_t *prompt, uint16_t *line) {
  const auto found = [&](uint16_t p, size_t l) {
    if (prompt) *prompt = p;
    if (line) *line = static_cast<uint16_t>(l);
  };
  for (const quoted_prompt &q : quoted_prompts) {
    const std::vector<std::string> lines = rg_lines(q.prompt);
    for (size_t l = 0; l < lines.size(); ++l) {
      if (lines[l].find('"') == std::string::npos) continue;
      found(q.prompt, l + 1);
      return refusal(q.name);
    }
  }
  // A launch prompt's default that the screen gets as a literal (an expression is computed and
  // its quotes are its own).
  const std::vector<std::string> defaults = rg_lines(launch_default);
  for (size_t l = 0; l < defaults.size(); ++l) {
    bool computed = false;
    const std::string shown = rg_launch_default(defaults[l], &computed);
    if (computed || shown.find('"') == std::string::npos) continue;
    found(launch_default, l + 1);
    return refusal("Launch Prompt Default");
  }
  // The subtotal masks: the one on screen, then the stored ones.
  const std::vector<std::string> shown = rg_lines(subtotal_mask);
  for (size_t l = 0; l < shown.size(); ++l) {
    if (shown[l].find('"') == std::string::npos) continue;
    found(subtotal_mask, l + 1);
    return refusal("Subtotal Mask");
  }
  const std::string on_screen = rg_line(rg_pmt::sub_loaded);
  rg_store_subtot();
  const int32_t count = static_cast<int32_t>(rg_lines(rg_pmt::sub_store).size());
  std::string message;
  for (int32_t k = 1; k <= count && message.empty(); ++k) {
    rg_load_subtot(static_cast<uint16_t>(k));
    const std::vector<std::string> masks = rg_lines(subtotal_mask);
    for (size_t l = 0; l < masks.size(); ++l) {
      if (masks[l].find('"') == std::string::npos) continue;
      found(subtotal_mask, l + 1);
      message = refusal("Subtotal Mask") + " (subtotal " + std::to_string(k) + ")";
      break;
    }
  }
  if (count > 0 && !on_screen.empty())
    rg_load_subtot(static_cast<uint16_t>(str_to_int(on_screen.c_str())));
  return message;
}
