// The page metrics of a report's output: pitch and line spacing, the device's resolution and
// line height, the position units, the report area's prompts and the font. A page's set-up
// and the destination set-up take them by the same rules.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/gfx/dc.h"
#include "prompt_record.h"
#include "pws.h"
#include "rptrun_internal.h"
#include "screen.h"

namespace rpt {

void page_metrics(PWS *w, rpt_state *rs, pg_env *e, bool page_start) {
  const auto *ps = static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
  const uint32_t attr = ps ? ps->attributes : 0;
  rs->lines_per_inch = attr & ptr_attr_lpi8    ? 8
                       : attr & ptr_attr_lpi10 ? 10
                       : w->printer_lpi        ? w->printer_lpi
                                               : 6;
  rs->cpi = attr & ptr_attr_pitch12   ? 12
            : attr & ptr_attr_pitch15 ? 15
            : attr & ptr_attr_pitch17 ? 17
            : w->printer_cpi          ? w->printer_cpi
                                      : 10;
  rs->fit_to_page = (attr & ptr_attr_fit) || rs->fit_requested ? 1 : 0;
  if (!rs->screen_line_height) rs->screen_line_height = uint16_t(device_line_height(w));
  rs->line_height = rs->screen_line_height;
  const int32_t dpi = device_dpi_x(w);
  if (rs->to_file) {
    rs->fit_to_page = rs->tight_text = 0;
    rs->dpi_x = uint16_t(dpi);
  } else if (gfx_dc *printer = printer_context(w, rs)) {
    // A printer's lines and columns are its own resolution's.
    const int32_t res_y = gfx_dc_caps(printer, gfx_cap_logpixelsy);
    const int32_t res_x = gfx_dc_caps(printer, gfx_cap_logpixelsx);
    rs->line_height = uint16_t(res_y / std::max<int32_t>(rs->lines_per_inch, 1));
    rs->dpi_x = uint16_t(res_x > 0 ? res_x : 600);
  } else {
    rs->dpi_x = uint16_t(rs->to_screen ? dpi * rs->zoom_pct / 100 : dpi);
  }
  // Outside a page's set-up a device that tells nothing is taken as the screen's 96.
  if (!page_start && !rs->dpi_x) rs->dpi_x = 96;
  if (e->env_flags & env_inch_units) {
    rs->unit_x = rs->dpi_x ? rs->dpi_x * 100 : 7200;
    if (e->env_flags & env_vertical_units) rs->unit_y = rs->line_height * rs->lines_per_inch * 100;
  } else if (e->env_flags & env_metric_units) {
    rs->unit_x = rs->dpi_x ? rs->dpi_x * 10 / 254 : 2;
    if (e->env_flags & env_vertical_units)
      rs->unit_y = rs->lines_per_inch * rs->line_height * 10 / 254;
  } else {
    rs->unit_x = rs->dpi_x ? rs->dpi_x * 100 / rs->cpi : 720;
    rs->unit_y = rs->line_height * 100;
  }
  // The report area and title prompts of the running screen, looked up quietly; outside a
  // page's set-up only when the work space does not know them yet.
  if (page_start || !w->print_prompts[0]) {
    const bool had_quiet = w->pws_flags6 & pws6_quiet_labels;
    w->pws_flags6 |= pws6_quiet_labels;
    rs->list_prompt = pmtlbl("@r");
    rs->title_prompt = pmtlbl("@s");
    if (!had_quiet) w->pws_flags6 &= ~pws6_quiet_labels;
    w->print_prompts[0] = rs->list_prompt;
    w->print_prompts[1] = rs->title_prompt;
  } else {
    rs->list_prompt = w->print_prompts[0];
    rs->title_prompt = w->print_prompts[1];
  }
  if (page_start) rs->hscroll_step = 8;
  if (rs->list_prompt && rs->unit_x) {
    const uint16_t was = w->cur_prompt;
    w->cur_prompt = rs->list_prompt;
    prompt_cell patch{}, mask{};
    peekscreenarrays(&patch, &mask);
    w->cur_prompt = was;
    rs->area_columns = uint16_t(int64_t(patch.width) * 100 / rs->unit_x);
    // The preview paints its rows inside the prompt's box, as the report's clip region is.
    rs->body_rect[0] = mask.x + mask.edge_left;
    rs->body_rect[1] = mask.y + mask.edge_top;
    rs->body_rect[2] = mask.x + mask.width - mask.edge_right;
    rs->body_rect[3] = mask.y + mask.height - mask.edge_bottom;
  }
  rs->fixed_font = rs->to_file || w->cur_prompt == 1 || (e->env_flags & env_fixed_pitch) ? 1 : 0;
  if (rs->fixed_font || !e->env_font_name[0]) {
    std::strcpy(e->env_font_name, "ARIAL");
  } else {
    for (char *c = e->env_font_name; *c; ++c)
      *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  std::strncpy(rs->font_face, e->env_font_name, sizeof rs->font_face - 1);
  rs->tight_text = 0;
  if (!e->env_font_size) e->env_font_size = 12;
}

}  // namespace rpt

extern "C" {

void setup_page_metrics(PWS *w) {
  rpt_state *rs = rpt_state_of(w);
  pg_env *e = rpt::env(rs);
  if (!w || !e) return;
  std::lock_guard<std::mutex> layout(rs->layout_lock);
  rs->env_flags_copy = e->env_flags;
  if (!rs->zoom_pct) rs->zoom_pct = rs->to_screen && e->zoom_setting ? e->zoom_setting : 78;
  rpt::page_metrics(w, rs, e, false);
}

}  // extern "C"
