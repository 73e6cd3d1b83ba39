// The last routines of the report program: the launch screen on which the user fills in the
// report's own prompts. build_screen: puts its title and prompts, preload_pmts: loads the
// computed defaults once per run, screen: is the screen's event routine (its jump list) and
// each scr_pmt n routine runs its prompt's function. Lines are collected into pieces and handed
// to rg2_out; no line is ever cut short, however many prompts the form has.
#include <iterator>
#include <string>
#include <vector>

#include "gen_out.h"
#include "rptforms.h"

namespace {

constexpr char q = '"';
// The designer's launch-screen prompts: one line per launch prompt in each.
constexpr uint16_t patch_row = 105;
constexpr uint16_t default_value = 122;
constexpr uint16_t prompt_function = 123;
// The texts of put_scr_pmt after the prompt's reference, in order; 0 stands for the default.
constexpr uint16_t screen_texts[] = {105, 106, 107, 108, 109, 110, 111, 112, 113, 114,
                                     115, 116, 117, 119, 120, 0,   125, 126, 127};

std::string quoted(const std::string &text) {
  return q + text + q;
}

}  // namespace

// The default a launch prompt shows from the translation e of its default: a quoted text
// without its quotes, a bracketed text or a single character as it stands; else nothing, and
// the prompt counts as needing a computed default (an empty e too, though nothing is loaded
// for it).

std::string rg_launch_default(const std::string &e, bool *computed) {
  *computed = false;
  if (!e.empty() && e[0] == q) {
    std::string d = e.substr(1);
    if (!d.empty() && d.back() == q) d.pop_back();
    return d;
  }
  if ((!e.empty() && e[0] == '(') || e.size() == 1) return e;
  *computed = true;
  return "";
}

namespace {

// Once any default is computed, preload_pmts: assigns through fdput every default longer than
// one character that is neither bracketed nor begun by a character of the upper half (quoted
// texts too).
bool assigned_by_fdput(const std::string &e) {
  return e.size() > 1 && e[0] != '(' && static_cast<unsigned char>(e[0]) < 0x80;
}

struct launch_step {
  rg_state &s = rg();
  rg_program_out out;
  size_t n = rg_lines(patch_row).size();
  std::vector<std::string> defaults = rg_lines(default_value);

  const std::string &default_of(size_t l) const {
    static const std::string none;
    return l <= defaults.size() ? defaults[l - 1] : none;
  }

  void build_screen();
  void preload_pmts();
  void screen_routine();
  void prompt_routines();
};

void launch_step::build_screen() {
  std::string title = rg_line(rg_pmt::title);
  if (title.empty()) title = "Report Generator";
  out.line("");
  out.line("build_screen:");
  out.line("put_scr_title(" + quoted(title) + ")");
  if (out.write()) return;
  for (size_t l = 1; l <= n; ++l) {
    const uint16_t line = static_cast<uint16_t>(l);
    std::string pmt = "put_scr_pmt(" + std::string(l == n ? "-" : "") + rg_launch_ref(line) + ",";
    for (size_t k = 0; k < std::size(screen_texts); ++k) {
      if (k) pmt += ',';
      if (screen_texts[k] == 0) {
        bool computed = false;
        pmt += quoted(rg_launch_default(default_of(l), &computed));
        if (computed) s.rg_preload_needed = 1;
      } else {
        pmt += quoted(rg_line(screen_texts[k], line));
      }
    }
    out.line(pmt + ")");
    if (out.write()) return;
  }
  if (s.rg_preload_needed) out.line("call preload_pmts");
  out.line("return");
  out.write();
}

void launch_step::preload_pmts() {
  out.line("");
  out.line("preload_pmts:");
  if (out.write() || out.section(44)) return;
  if (s.rg_preload_needed) {
    out.line("if prompts_loaded = 1 return");
    if (out.write()) return;
    for (size_t l = 1; l <= n; ++l) {
      const std::string &e = default_of(l);
      if (!assigned_by_fdput(e)) continue;
      out.line("fdput(0L," + rg_launch_ref(static_cast<uint16_t>(l)) + ",0,str(" + e + "))");
      if (out.write()) return;
    }
    out.line("prompts_loaded = 1");
    if (out.write()) return;
  }
  out.line("return");
  out.write();
}

void launch_step::screen_routine() {
  out.line("");
  out.line("screen:");
  out.line("goto build_screen");
  out.line("goto preload_pmts");
  out.line("goto run_report");
  if (out.write()) return;
  for (size_t l = 1; l <= n; ++l) out.line("goto scr_pmt" + std::to_string(l));
  out.write();
}

void launch_step::prompt_routines() {
  for (size_t l = 1; l <= n; ++l) {
    out.line("");
    out.line("scr_pmt" + std::to_string(l) + ":");
    if (out.write() || out.section(static_cast<uint16_t>(300 + l))) return;
    const std::string function = rg_line(prompt_function, static_cast<uint16_t>(l));
    if (!function.empty()) out.line(function);
    out.line("return");
    if (out.write()) return;
  }
}

}  // namespace

std::string rg_launch_ref(uint16_t l) {
  return "$prompt " + std::string(l < 10 ? "0" : "") + std::to_string(l) + " of rg_report$";
}

int16_t make_code3_launch() {
  launch_step g;
  g.s.rg_preload_needed = 0;
  g.build_screen();
  if (!g.out.failed) g.preload_pmts();
  if (!g.out.failed) g.screen_routine();
  if (!g.out.failed) g.prompt_routines();
  if (!g.out.failed) {
    g.out.line("");
    g.out.write();
  }
  return g.out.failed;
}
