// What the screen run time and the field display call in the report run time: the preview's
// locked title lines drawn again and the report list's clip region, filled into their entries
// when the library loads.
#include "input/upper.h"
#include "platform/gfx/region.h"
#include "preview.h"
#include "prompt_record.h"
#include "pws.h"
#include "rptrun_internal.h"
#include "screen.h"
#include "screen/upper.h"

extern "C" {

void show_locked_title(int16_t layout) {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  if (!rs || !rs->locked_titles) return;
  // The running preview paints its titles and rows itself, on its own thread.
  if (rs->to_screen && rpt::preview_show_titles(w, layout == 1)) return;
  // The title and list prompts are painted again over the current size; what the title lines
  // hold belongs to the preview.
  if (rs->title_prompt) prompt(0x2000, rs->title_prompt);
  if (rs->list_prompt) prompt(0x2000, rs->list_prompt);
}

void set_clip_rgn_report(PWS *pws) {
  if (!pws || pws->report_clip_rgn) return;
  prompt_cell patch{}, mask{};
  peekscreenarrays(&patch, &mask);
  pws->report_clip_rgn = gfx_region_create_rect(mask.x + mask.edge_left, mask.y + mask.edge_top,
                                                mask.x + mask.width - mask.edge_right,
                                                mask.y + mask.height - mask.edge_bottom);
}

}  // extern "C"

namespace {

struct linked_init {
  linked_init() {
    const scr_report_entries report{show_locked_title, rpt_close_work_space};
    scr_set_report_entries(&report);
    field_display_set_report_clip(set_clip_rgn_report);
  }
  ~linked_init() {
    field_display_set_report_clip(nullptr);
    scr_set_report_entries(nullptr);
  }
};
const linked_init at_load;

}  // namespace
