// What the screen run time and the field display reach in the report run time: the report
// list's clip region from the current prompt's input cell, made once; the report area and title
// prompts that a page's set-up finds on the running screen.
#include <gtest/gtest.h>

#include "common/rptrun.h"
#include "platform/gfx/region.h"
#include "screen/upper.h"
#include "testsupport/screen_env.h"

namespace {

const char report_screen[] = R"(screen Preview
number 9391
prompt @S
  text "Title"
  patch 10 4 60 18
  picture "**********"
  mask 80 4 300 18
prompt @R
  text "Report"
  patch 10 30 60 18
  picture "**********"
  mask 20 30 200 100
  mask-edges 2 4 1 3
)";

class wiring : public screen_env {
 protected:
  void TearDown() override {
    rpt_prog_release();
    if (w && w->report_clip_rgn) gfx_region_delete(static_cast<gfx_region *>(w->report_clip_rgn));
    if (w) w->report_clip_rgn = nullptr;
    screen_env::TearDown();
  }
};

TEST_F(wiring, TheReportClipIsTheCurrentPromptsInputCellMadeOnce) {
  ASSERT_TRUE(load_screen("preview.scr", report_screen));
  EXPECT_TRUE(scr_report_present()) << "the library filled the screen run time's entry";
  w->cur_prompt = 2;
  set_clip_rgn_report(w);
  ASSERT_NE(w->report_clip_rgn, nullptr);
  gfx_rect box{};
  gfx_region_box(static_cast<gfx_region *>(w->report_clip_rgn), &box);
  // x + left edge, y + top edge, x + width - right edge, y + height - bottom edge.
  EXPECT_EQ(box.left, 21);
  EXPECT_EQ(box.top, 32);
  EXPECT_EQ(box.right, 217);
  EXPECT_EQ(box.bottom, 126);
  void *made = w->report_clip_rgn;
  w->cur_prompt = 1;
  set_clip_rgn_report(w);
  EXPECT_EQ(w->report_clip_rgn, made) << "a region already there stays";
}

TEST_F(wiring, APageFindsTheReportAreaAndTitlePrompts) {
  ASSERT_TRUE(load_screen("preview.scr", report_screen));
  w->cur_prompt = 2;
  rpt_state *rs = rpt_prog_begin(4096, nullptr, nullptr);
  ASSERT_NE(rs, nullptr);
  set_pagesize(66, 85);
  rpt_prog_print("x", 0, 0, 0);
  EXPECT_EQ(rs->list_prompt, 2);
  EXPECT_EQ(rs->title_prompt, 1);
  EXPECT_EQ(rs->hscroll_step, 8);
  EXPECT_GT(rs->area_columns, 0);
  EXPECT_EQ(msg_log_find("@r"), -1) << "looked up quietly";
}

}  // namespace
