// getfont: the prompt function of prompts that take a font name. It lists the fonts whose
// names begin with the typed text, with their kind and style, and writes the chosen face name
// into the prompt.
#include <cstring>
#include <string>

#include "common/pws.h"
#include "common/trace_frame.h"
#include "get/accounts.h"
#include "get/font_list.h"
#include "get/superhelp.h"

namespace {

constexpr uint16_t event_key = 14;        // the prompt was left by a key: no list
constexpr uint32_t opt_keep_typed = 0x4;  // the typed text filters the list
constexpr uint32_t column_attributes = 0x12;

}  // namespace

extern "C" void getfont() {
  PWS *w = pws_preamble();
  if (!w) return;
  trace_scope t(get_trace::search_help);
  if (w->pmt_ctl.exit_code == event_key || (w->input_buf[0] == 0 && w->pmt_ctl.end_key == 0))
    return;
  const bool printer = w->func_arg[0] == '1' && w->hdc_print_measure;
  if (!(w->pmt_ctl.options & opt_keep_typed)) w->input_buf[0] = 0;
  font_collection c;
  c.pattern = get_font_pattern(std::string(w->input_buf, strnlen(w->input_buf, 31)));
  get_collect_fonts(nullptr, &c);

  const pick_column columns[] = {{"Font Name", 200, column_attributes},
                                 {"Style", 120, column_attributes}};
  get_ui_set(get_ui_list);
  int64_t chosen = 0;
  if (get_pick_begin(w, columns, 2)) {
    for (size_t n = 1; n <= c.entries.size(); ++n) {
      const font_entry &e = c.entries[n - 1];
      const std::string texts[] = {e.face, get_font_style_cell(e, printer)};
      if (!get_pick_row(w, texts, 2, static_cast<int64_t>(n))) break;
    }
    chosen = get_pick_end(w);
  }
  if (chosen > 0 && static_cast<size_t>(chosen) <= c.entries.size()) {
    get_put_prompt_text(w, c.entries[chosen - 1].face.substr(0, 79));
    get_ui_set(get_ui_chosen);
    w->pws_flags1 &= ~pws1_stay;
  } else {
    get_ui().fetch_and(~get_ui_chosen & 0xFFFFFFFF, std::memory_order_relaxed);
    w->pws_flags1 |= pws1_stay;
  }
}
