// FillStyleBox: a prompt's list of choices filled with the form styles of the system's INI
// file that the signed-on user may see.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/rt/field.h"
#include "common/trace_frame.h"
#include "get/get.h"
#include "get/style_list.h"
#include "get/superhelp.h"

namespace {

constexpr int16_t screen_choices_field = 32;  // per prompt number, the prompt's list of choices

// The INI file beside the system library: its name with "INI" after the last '.'.
std::string ini_path() {
  const global_block *g = globals_block();
  std::string p(g->system_lib_path, strnlen(g->system_lib_path, sizeof g->system_lib_path));
  const size_t dot = p.rfind('.');
  const size_t slash = p.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return p + ".INI";
  return p.substr(0, dot + 1) + "INI";
}

}  // namespace

extern "C" int32_t FillStyleBox(const char *prefix, uint16_t prompt) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  trace_scope t(get_trace::search_help);
  const global_block *g = globals_block();
  const std::string user(g->user_name, strnlen(g->user_name, sizeof g->user_name));
  w->pws_flags11 |= pws11_style_box;
  std::ifstream in(ini_path(), std::ios::binary);
  if (!in) return -1;
  std::stringstream text;
  text << in.rdbuf();
  if (!w->screen_rec || !prefix) return 0;
  fld_put(w->screen_rec, screen_choices_field, static_cast<int16_t>(prompt), "");
  bool cut = false;
  const std::string list = get_style_list(text.str(), prefix, get_trimmed(user), &cut);
  if (list.empty()) return 0;
  fld_put(w->screen_rec, screen_choices_field, static_cast<int16_t>(prompt), list.c_str());
  if (prompt_rec *r = pws_prompt_of(w, prompt)) {
    if (!(r->flags & (pr_no_stored | pr_no_default))) r->flags |= pr_no_stored | pr_no_default;
  }
  return cut ? 1 : 0;
}
