// The sample screen painted headless: data/screens/paintdemo.scr with header fields, a coupled
// list scrolled down with its scroll bar, two pages, an enlarged note and the gradient look,
// written as a PNG into the build folder (paintdemo.png, paintdemo-page2.png) for a person to
// look at.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/record.h"
#include "paint_env.h"
#include "record/record.h"
#include "screen/mouse/scroll_bars.h"
#include "screen/nav/line_bar.h"
#include "screen/paint/big_prompt.h"
#include "screen/paint/bitmaps.h"
#include "screen/run/screen_library.h"
#include "testsupport/db_fixture.h"

namespace {

std::string sample_source() {
  std::ifstream in(std::string(VANTA_SOURCE_DIR) + "/data/screens/paintdemo.scr", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class paint_sample : public paint_env {
 protected:
  void SetUp() override {
    paint_env::SetUp();
    reset_engine_tables();
    bitmap_picture_cache_reset();
  }
  void TearDown() override {
    release_bitmaps();
    bitmap_picture_cache_reset();
    if (arrows_filed) scr_output_free(&arrows);
    reset_engine_tables();
    paint_env::TearDown();
  }

  // The arrows of the bar's 16-pixel buttons, filed into a product library of a folder of the
  // test's own as the run time's bitmaps are.
  void file_arrows() {
    scr_output_init(&arrows);
    arrows_filed = true;
    for (const char *name : {"bm_arrw_u1.scr", "bm_arrw_d1.scr"}) {
      const std::string src = std::string(VANTA_SOURCE_DIR) + "/data/screens/" + name;
      ASSERT_EQ(scr_compile_file(&arrows, src.c_str(), nullptr, nullptr), scr_ok) << src;
    }
    const std::string build = folder.file("BUILD.DB"), lib = folder.file("QUINTERA.LIB");
    ASSERT_EQ(scr_library_create(build.c_str()), scr_lib_ok);
    int16_t db = toropen(build.c_str());
    ASSERT_GT(db, 0);
    ASSERT_EQ(scr_library_write(&arrows, db), scr_lib_ok);
    ASSERT_NE(torclose(db), 0);
    std::filesystem::rename(build, lib);
    ASSERT_EQ(toropen(lib.c_str()), rec_db_product);
  }

  // The sample screen with nine lines in its list.
  void load_sample() {
    file_arrows();
    const std::string source = sample_source();
    ASSERT_FALSE(source.empty()) << "data/screens/paintdemo.scr not found";
    load(source.c_str(), 640, 364);
    item = pmtlbl("ITEM");
    bar = pmtlbl("BAR");
    ASSERT_TRUE(item && bar);
    const uint16_t desc = pmtlbl("DESC"), qty = pmtlbl("QTY"), price = pmtlbl("PRICE");
    ASSERT_TRUE(desc && qty && price);
    const char *items[][4] = {{"A-100", "Seed corn, 80 day", "12", "145.00"},
                              {"A-220", "Soybeans, treated", "40", "38.50"},
                              {"B-310", "Alfalfa blend", "6", "210.00"},
                              {"B-315", "Clover, red", "10", "96.25"},
                              {"C-010", "Inoculant", "20", "7.90"},
                              {"C-020", "Seed treatment", "4", "64.00"},
                              {"D-500", "Pallet charge", "1", "15.00"},
                              {"D-510", "Freight", "1", "120.00"},
                              {"E-900", "Bags, 50 lb", "30", "1.20"}};
    for (uint16_t l = 0; l < lines; ++l) {
      put_value(item, l + 1, items[l][0]);
      put_value(desc, l + 1, items[l][1]);
      put_value(qty, l + 1, items[l][2]);
      put_value(price, l + 1, items[l][3]);
    }
  }

  // The bar's checkered track shows in row y: neighbouring pixels across the bar differ.
  bool track_row(int y) const {
    const prompt_rec *b = rec(bar);
    int changes = 0;
    for (int x = b->patch.x + 1; x < b->patch.x + b->patch.width - 2; ++x)
      if (pixel(x, y) != pixel(x + 1, y)) ++changes;
    return changes >= b->patch.width / 2;
  }
  // Where the thumb of a vertical bar belongs for a position of range.
  int thumb_top(int32_t position, int32_t range) const {
    const prompt_rec *b = rec(bar);
    const int start = b->patch.y + b->patch.edge_top;
    const int length = b->patch.height - b->patch.edge_top - b->patch.edge_bottom - b->mask.height;
    return start + length * position / range;
  }

  static constexpr uint16_t lines = 9;
  uint16_t item = 0, bar = 0;
  DbFolder folder;
  scr_output arrows{};
  bool arrows_filed = false;
};

TEST_F(paint_sample, PaintsTheSampleScreenToPng) {
  ASSERT_NO_FATAL_FAILURE(load_sample());
  const uint16_t qty = pmtlbl("QTY"), note = pmtlbl("NOTE");
  ASSERT_TRUE(qty && note);
  put_value(pmtlbl("DATE"), 1, "04/15/2026");
  put_value(pmtlbl("^R"), 1, "Prairie Farms, Route 9, Harlan");
  put_value(pmtlbl("TERMS"), 1, "Net 30");
  put_value(pmtlbl("CARRIER"), 1, "Own truck");
  put_value(pmtlbl("TOTAL"), 1, "3412.50");
  put_value(note, 1,
            "Deliver to the north barn; call ahead. Keep the treated seed apart from "
            "the untreated bags.");

  // The cursor on line 4 of the list, and the bar tied to the list as the screen's program
  // does when the list is entered.
  w->cur_prompt = item;
  w->cur_line = 4;
  connect_scrollbar();
  scrndspl(7);
  EXPECT_EQ(w->paint_done, 1);
  EXPECT_EQ(w->page_count, 2);
  EXPECT_EQ(w->cur_prompt, item) << "the cursor is kept";
  // The customer took the screen's default; the list starts at its top line.
  EXPECT_STREQ(fld_text(w->screen_data, pmtlbl("CUST"), 1), "CASH SALE");
  EXPECT_EQ(get_topline(qty), 3);

  // The scroll bar beside the list: its arrow buttons, its checkered track and its thumb at the
  // cursor's line (position 3 of the nine lines). Left of the bar the list, right of it the
  // screen's background, whose gradient runs from top to bottom.
  const prompt_rec *b = rec(bar);
  EXPECT_EQ(get_thumb_range(bar), lines);
  EXPECT_EQ(get_thumb_position(bar), 3);
  EXPECT_EQ(b->mask.y, thumb_top(3, lines));
  const int mid_x = b->patch.x + b->patch.width / 2, off_x = b->patch.x + b->patch.width + 20;
  for (int y : {b->patch.y + 2, b->patch.y + b->patch.height - 3})
    EXPECT_NE(pixel(mid_x, y), pixel(off_x, y)) << "an arrow button at y " << y;
  EXPECT_TRUE(track_row(b->patch.y + b->patch.edge_top + 1)) << "the track above the thumb";
  EXPECT_TRUE(track_row(b->patch.y + b->patch.height - b->patch.edge_bottom - 2))
      << "the track below the thumb";
  EXPECT_FALSE(track_row(b->mask.y + b->mask.height / 2)) << "the thumb";
  EXPECT_NE(pixel(mid_x, b->mask.y + b->mask.height / 2),
            pixel(off_x, b->mask.y + b->mask.height / 2));

  // The current line's bar across the list, and the note entered enlarged.
  w->bar_state = 0;
  hi_lo_bar(1, bar_take_current);
  w->cur_prompt = note;
  w->cur_line = 1;
  w->pws_flags4 |= pws4_enlarge;
  display_prompt(ppm_one_pass | ppm_one_line | ppm_current | ppm_data | ppm_patch);
  w->pws_flags4 &= ~pws4_enlarge;
  EXPECT_EQ(w->big_prompt, note);
  ASSERT_EQ(gfx_dc_write_png(window, SCREEN_SAMPLE_DIR "/paintdemo.png"), 0);

  shrink_big_prompt();
  w->cur_prompt = item;
  swap_page_3(2);
  EXPECT_EQ(w->cur_page, 2);
  EXPECT_FALSE(track_row(b->mask.y + b->mask.height / 2)) << "the thumb on page 2";
  ASSERT_EQ(gfx_dc_write_png(window, SCREEN_SAMPLE_DIR "/paintdemo-page2.png"), 0);
}

// The thumb follows the cursor's line through the list: tied again on another line, the bar
// draws its thumb there and gives its old place back to the track.
TEST_F(paint_sample, TheBarsThumbFollowsTheCursorsLine) {
  ASSERT_NO_FATAL_FAILURE(load_sample());
  w->cur_prompt = item;
  w->cur_line = 1;
  connect_scrollbar();
  scrndspl(7);
  const prompt_rec *b = rec(bar);
  struct Case {
    uint16_t line;
    int32_t position;
  };
  const Case cases[] = {{1, 0}, {9, 8}, {5, 4}, {1, 0}};
  int before = -1;
  for (const Case &c : cases) {
    w->cur_prompt = item;
    w->cur_line = c.line;
    connect_scrollbar();
    EXPECT_EQ(get_thumb_position(bar), c.position) << "line " << c.line;
    const int top = thumb_top(c.position, lines);
    EXPECT_EQ(b->mask.y, top) << "line " << c.line;
    EXPECT_FALSE(track_row(top + b->mask.height / 2)) << "the thumb for line " << c.line;
    if (before >= 0 && std::abs(before - top) >= b->mask.height) {
      EXPECT_TRUE(track_row(before + b->mask.height / 2))
          << "the thumb's old place after line " << c.line;
    }
    before = top;
  }
}

}  // namespace
