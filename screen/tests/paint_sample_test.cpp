// The sample screen painted headless: data/screens/paintdemo.scr with header fields, a coupled
// list scrolled down, two pages, an enlarged note and the gradient look, written as a PNG into
// the build folder (paintdemo.png, paintdemo-page2.png) for a person to look at.
#include <fstream>
#include <sstream>
#include <string>

#include "paint_env.h"
#include "screen/big_prompt.h"
#include "screen/line_bar.h"

namespace {

std::string sample_source() {
  std::ifstream in(std::string(VANTA_SOURCE_DIR) + "/data/screens/paintdemo.scr", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class paint_sample : public paint_env {};

TEST_F(paint_sample, PaintsTheSampleScreenToPng) {
  const std::string source = sample_source();
  ASSERT_FALSE(source.empty()) << "data/screens/paintdemo.scr not found";
  load(source.c_str(), 640, 364);
  const uint16_t item = pmtlbl("ITEM"), desc = pmtlbl("DESC"), qty = pmtlbl("QTY"),
                 price = pmtlbl("PRICE"), note = pmtlbl("NOTE");
  ASSERT_TRUE(item && desc && qty && price && note);
  const char *items[][4] = {
      {"A-100", "Seed corn, 80 day", "12", "145.00"}, {"A-220", "Soybeans, treated", "40", "38.50"},
      {"B-310", "Alfalfa blend", "6", "210.00"},      {"B-315", "Clover, red", "10", "96.25"},
      {"C-010", "Inoculant", "20", "7.90"},           {"C-020", "Seed treatment", "4", "64.00"},
      {"D-500", "Pallet charge", "1", "15.00"},       {"D-510", "Freight", "1", "120.00"},
      {"E-900", "Bags, 50 lb", "30", "1.20"}};
  for (uint16_t l = 0; l < 9; ++l) {
    put_value(item, l + 1, items[l][0]);
    put_value(desc, l + 1, items[l][1]);
    put_value(qty, l + 1, items[l][2]);
    put_value(price, l + 1, items[l][3]);
  }
  put_value(pmtlbl("DATE"), 1, "04/15/2026");
  put_value(pmtlbl("^R"), 1, "Prairie Farms, Route 9, Harlan");
  put_value(pmtlbl("TERMS"), 1, "Net 30");
  put_value(pmtlbl("CARRIER"), 1, "Own truck");
  put_value(pmtlbl("TOTAL"), 1, "3412.50");
  put_value(note, 1,
            "Deliver to the north barn; call ahead. Keep the treated seed apart from "
            "the untreated bags.");

  w->cur_prompt = item;
  w->cur_line = 4;
  scrndspl(7);
  EXPECT_EQ(w->paint_done, 1);
  EXPECT_EQ(w->page_count, 2);
  EXPECT_EQ(w->cur_prompt, item) << "the cursor is kept";
  // The customer took the screen's default; the list starts at its top line.
  EXPECT_STREQ(fld_text(w->screen_data, pmtlbl("CUST"), 1), "CASH SALE");
  EXPECT_EQ(get_topline(qty), 3);

  // The current line's bar across the list, and the note entered enlarged.
  w->bar_state = 0;
  hi_lo_bar(1, bar_take_current);
  w->cur_prompt = note;
  w->cur_line = 1;
  w->pws_flags4 |= pp4_enlarge;
  display_prompt(0x44B);
  w->pws_flags4 &= ~pp4_enlarge;
  EXPECT_EQ(w->big_prompt, note);
  ASSERT_EQ(gfx_dc_write_png(window, SCREEN_SAMPLE_DIR "/paintdemo.png"), 0);

  shrink_big_prompt();
  w->cur_prompt = item;
  swap_page_3(2);
  EXPECT_EQ(w->cur_page, 2);
  ASSERT_EQ(gfx_dc_write_png(window, SCREEN_SAMPLE_DIR "/paintdemo-page2.png"), 0);
}

}  // namespace
