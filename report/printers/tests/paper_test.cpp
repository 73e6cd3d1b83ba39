// Paper: codes by size, sizes by paper name, the tray a paper-bin text selects, the fit of a
// device against the printable size, the margins against the device's offsets, and the device
// settings built from a printer's definition.
#include <gtest/gtest.h>

#include <string>

#include "common/printers.h"
#include "report/printers/device.h"
#include "report/printers/device_text.h"
#include "testsupport/screen_env.h"

namespace {

TEST(paper, CodesBySizeAndTheUsersOwnSizeInTenthsOfAMillimetre) {
  struct Case {
    int32_t width, length;
    int16_t code;
  };
  // Sizes are in hundredths of an inch, so 850 x 1100 is 8.5 by 11. Only an exact match gives a
  // named code: 851 x 1100 is already 256, the user's own size. Width and length are not
  // interchangeable either, since 1700 x 1100 is 4, 1100 x 1700 is 3 and 1100 x 850 is 256.
  const Case cases[] = {{850, 1100, 1},   {851, 1100, 256}, {850, 1400, 5}, {1700, 1100, 4},
                        {1100, 1700, 3},  {827, 1169, 9},   {413, 950, 20}, {850, 1200, 40},
                        {1100, 850, 256}, {0, 0, 256}};
  for (const Case &c : cases)
    EXPECT_EQ(ptr_paper_code(c.width, c.length), c.code) << c.width << "x" << c.length;
  // One hundredth of an inch is 2.54 tenths of a millimetre: 1100 * 2.54 = 2794 exactly, while 851
  // * 2.54 = 2161.54 loses its fraction.
  EXPECT_EQ(ptr_tenths_mm(1100), 2794);
  EXPECT_EQ(ptr_tenths_mm(851), 2161) << "rounded down";
}

TEST(paper, NamesGiveWidthAndLength) {
  struct Case {
    const char *name;
    int32_t width, length;
  };
  // The braces are part of a known name: "{LETTER 8 1/2 x 11}" has a size and a bare "LETTER" has
  // none. Upper and lower case are the same. C65 and C6 must stay apart although one begins with
  // the other. Results are rounded to hundredths of an inch, so 4 1/8 becomes 413 and 210 mm
  // becomes 827.
  const Case cases[] = {
      {"{ENV #10 4 1/8 x 9 1/2}", 413, 950},
      {"{env #9}", 388, 888},
      {"{ENV C65}", 449, 902},
      {"{ENV C6}", 449, 638},
      {"{ENV C5}", 638, 902},
      {"{ENV DL}", 433, 866},
      {"{ENV X}", 0, 0},
      {"{LETTER 8 1/2 x 11}", 850, 1100},
      {"{legal}", 850, 1400},
      {"{LEDGER}", 1700, 1100},
      {"{A4 210 x 297 mm}", 827, 1169},
      {"{A6}", 0, 0},
      {"{EXECUTIVE}", 750, 1050},
      {"{E SHEET}", 3600, 4800},
      {"{FOLIO}", 850, 1300},
      {"{FANFOLD S}", 850, 1200},
      {"{C SHEET}", 1800, 2400},
      {"{CHECK}", 850, 700},
      {"{TABLOID}", 1100, 1700},
      {"LETTER", 0, 0},
      {"", 0, 0},
  };
  for (const Case &c : cases) {
    // Both start at -1, so an expected 0 proves that the function wrote it for an unknown name.
    int32_t w = -1, l = -1;
    ptr_paper_size(c.name, &w, &l);
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(l, c.length) << c.name;
  }
}

TEST(paper, ABinTextSelectsByNameThenByItsNumberThenTheFallBack) {
  const ptr_bin bins[] = {{"Upper", 1}, {"Manual Feed  ", 4}, {"Envelope", 5}};
  struct Case {
    const char *text;
    int16_t bin;
  };
  // Names are compared without regard to case or surrounding blanks. "Upper[[3]]" gives 1 because
  // a matching name wins over the number; "Cassette [[15]]" matches no name and gives 15;
  // "nothing" has neither and gives the fall-back, 7.
  const Case cases[] = {
      {"manual feed", 4}, {"  Envelope  ", 5}, {"Cassette [[15]]", 15},
      {"Upper[[3]]", 1},  {"nothing", 7},      {"[[9]]", 9},
  };
  for (const Case &c : cases) EXPECT_EQ(ptr_bin_number(c.text, bins, 3, 7), c.bin) << c.text;
  EXPECT_EQ(ptr_bin_number("Upper", nullptr, 0, 2), 2) << "a driver without bins";
}

TEST(paper, TheDeviceFitsWithinTwentyMillimetresSwappedInLandscape) {
  const int32_t len = 2794, wid = 2159;
  struct Case {
    int32_t vert, horz, landscape, fits;
  };
  // Measures are in tenths of a millimetre, so the 20 mm allowance is 200 in either direction: a
  // difference of 200 still fits and 201 does not. Landscape accepts the swapped measures, and the
  // last row shows that it accepts the unswapped ones too.
  const Case cases[] = {
      {len, wid, 0, 1},       {len + 200, wid - 200, 0, 1}, {len - 200, wid + 200, 0, 1},
      {len + 201, wid, 0, 0}, {len, wid - 201, 0, 0},       {wid, len, 0, 0},
      {wid, len, 1, 1},       {wid + 200, len - 200, 1, 1}, {wid - 201, len, 1, 0},
      {len, wid, 1, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ptr_size_fits(c.vert, c.horz, len, wid, c.landscape), c.fits)
        << c.vert << " " << c.horz << " landscape " << c.landscape;
}

TEST(paper, MarginsMinusOnePrintFromTheEdgeAndZeroTakesTheOffsets) {
  struct Case {
    int16_t top, left, bottom, right;
    int16_t want_top, want_left, want_bottom, want_right;
  };
  // The sides are not treated alike. At the top and left, -1 becomes 0; at the bottom and right it
  // stays -1. On all four sides 0 becomes the device's offset, 17 for top and bottom and 25 for
  // left and right, and a positive margin is kept.
  const Case cases[] = {
      {-1, -1, 0, 0, 0, 0, 17, 25},
      {0, 0, 0, 0, 17, 25, 17, 25},
      {50, 40, 30, 20, 50, 40, 30, 20},
      {-1, 0, -1, -1, 0, 25, -1, -1},
  };
  for (const Case &c : cases) {
    printer_state ps{};
    ps.offset_top = 17;
    ps.offset_left = 25;
    ps.margin_top = c.top, ps.margin_left = c.left;
    ps.margin_bottom = c.bottom, ps.margin_right = c.right;
    ptr_settle_margins(&ps);
    EXPECT_EQ(ps.margin_top, c.want_top);
    EXPECT_EQ(ps.margin_left, c.want_left);
    EXPECT_EQ(ps.margin_bottom, c.want_bottom);
    EXPECT_EQ(ps.margin_right, c.want_right);
  }
}

// Stands for the settings a driver reports before anything is applied. The paper (code 9, 2970 by
// 2100) differs from the papers in the printer definitions below, so a value that was left alone
// can be told from one that was set. The fields mask says which settings the driver takes.
ptr_devmode driver_mode(uint32_t fields) {
  ptr_devmode m{};
  m.fields = fields;
  m.orientation = 1;
  m.paper_code = 9;
  m.paper_length = 2970;
  m.paper_width = 2100;
  m.copies = 1;
  m.default_source = 2;
  return m;
}

constexpr uint32_t full = ptr_dm_orientation | ptr_dm_paper_code | ptr_dm_paper_length |
                          ptr_dm_paper_width | ptr_dm_copies | ptr_dm_default_source |
                          ptr_dm_print_quality;

TEST(device_mode, PaperFromTheDefinitionWhenTheDriverTakesOne) {
  struct Case {
    uint16_t width, length;
    int16_t code, tenths_length, tenths_width;
  };
  // The second row keeps its odd width as the user's own size, 851 * 2.54 cut to 2161. In the
  // third the width is missing, and the paper comes out as 850 x 1100: code 1 and 2159 wide.
  const Case cases[] = {
      {850, 1100, 1, 2794, 2159}, {851, 1100, 256, 2794, 2161}, {0, 1100, 1, 2794, 2159}};
  for (const Case &c : cases) {
    printer_state ps{};
    ps.paper_width = c.width;
    ps.paper_length = c.length;
    ptr_devmode m = driver_mode(full);
    // A null bin list with a count of 0 and a null copies pointer are accepted here, where the
    // definition names no paper bin.
    ptr_build_mode(&ps, &m, nullptr, 0, nullptr);
    EXPECT_EQ(m.paper_code, c.code) << c.width;
    EXPECT_EQ(m.paper_length, c.tenths_length) << c.width;
    EXPECT_EQ(m.paper_width, c.tenths_width) << c.width;
    EXPECT_EQ(m.fields & 0x60F, 0x60Fu);
  }
}

// The driver's mask has no paper flags, so the definition's 851 x 1100 is not applied and the
// driver's own paper stays. Orientation and quality are still set, which shows that each group is
// decided by itself.
TEST(device_mode, ADriverWithoutPaperSizesKeepsItsOwn) {
  printer_state ps{};
  ps.paper_width = 851;
  ps.paper_length = 1100;
  ps.font_quality = 1;
  ps.attributes = ptr_attr_landscape;
  ptr_devmode m = driver_mode(ptr_dm_orientation | ptr_dm_print_quality);
  ptr_build_mode(&ps, &m, nullptr, 0, nullptr);
  EXPECT_EQ(m.paper_code, 9);
  EXPECT_EQ(m.paper_length, 2970);
  EXPECT_EQ(m.paper_width, 2100);
  EXPECT_EQ(m.fields, 0x601u | ptr_dm_orientation | ptr_dm_print_quality);
  EXPECT_EQ(m.orientation, 2);
  EXPECT_EQ(m.print_quality, -1);
  EXPECT_TRUE(ps.device_flags & ptr_dev_landscape);
}

TEST(device_mode, QualityOrientationAndLandscapeAskedFor) {
  struct Case {
    uint16_t quality;
    uint32_t attributes;
    int16_t force;
    int16_t want_quality, want_orientation;
  };
  // A quality from 1 to 4 goes in negated, 4 as -4; 0 and 9 lie outside that range and become -3.
  // Orientation 2 follows from either the landscape attribute or force_landscape.
  const Case cases[] = {
      {4, 0, 0, -4, 1}, {0, 0, 0, -3, 1}, {9, ptr_attr_landscape, 0, -3, 2}, {2, 0, 1, -2, 2}};
  for (const Case &c : cases) {
    printer_state ps{};
    ps.font_quality = c.quality;
    ps.attributes = c.attributes;
    ps.force_landscape = c.force;
    // Set beforehand, so the portrait rows prove that the flag is cleared and not merely left
    // unset.
    ps.device_flags = ptr_dev_landscape;
    ptr_devmode m = driver_mode(full);
    ptr_build_mode(&ps, &m, nullptr, 0, nullptr);
    EXPECT_EQ(m.print_quality, c.want_quality) << c.quality;
    EXPECT_EQ(m.orientation, c.want_orientation) << c.quality;
    EXPECT_EQ(bool(ps.device_flags & ptr_dev_landscape), c.want_orientation == 2) << c.quality;
  }
}

TEST(device_mode, TheTrayAndTheCopiesGoInOnlyWithAPaperBin) {
  const ptr_bin bins[] = {{"Tray 1", 1}, {"Tray 2", 3}};
  struct Case {
    const char *bin;
    uint32_t fields;
    int16_t want_source, want_copies, left_copies;
    uint16_t want_copies_wanted;
  };
  // Copies must be made in one place only. When the driver takes 3, the printer state and
  // copies_wanted both drop to 1, otherwise 3 times 3 would come out. When it does not, the mode
  // stays at 1 and the report keeps its 3. "Tray 9" has neither a known name nor a number, so the
  // driver's own source, 2, remains.
  const Case cases[] = {
      {"", full, 2, 1, 3, 3},                         // no bin: the report prints the copies
      {" \ttray 2", full, 3, 3, 1, 1},                // the driver prints them
      {"Tray 9 [[12]]", full, 12, 3, 1, 1},           // no such name: the number
      {"Tray 9", full & ~ptr_dm_copies, 2, 1, 3, 3},  // a driver that prints no copies
  };
  for (const Case &c : cases) {
    printer_state ps{};
    ps.paper_width = 850;
    ps.paper_length = 1100;
    ps.copies = 3;
    std::snprintf(ps.paper_bin, sizeof ps.paper_bin, "%s", c.bin);
    uint16_t copies_wanted = 3;
    ptr_devmode m = driver_mode(c.fields);
    ptr_build_mode(&ps, &m, bins, 2, &copies_wanted);
    EXPECT_EQ(m.default_source, c.want_source) << c.bin;
    EXPECT_EQ(m.copies, c.want_copies) << c.bin;
    EXPECT_EQ(ps.copies, c.left_copies) << c.bin;
    EXPECT_EQ(copies_wanted, c.want_copies_wanted) << c.bin;
  }
}

TEST(device_mode, TheFirstMeasureFollowsOrientationAndNeverWrapsBelowZero) {
  printer_state ps{};
  ps.paper_length = 1100, ps.paper_width = 850;
  ps.margin_top = ps.margin_bottom = ps.margin_left = ps.margin_right = 25;
  ps.lines_per_inch = 6, ps.pitch = 10;
  ptr_measure_page(&ps);
  // Paper and margins are in hundredths of an inch, and so are the results: (1100 - 50) * 6 = 6300
  // lines and (850 - 50) * 10 = 8000 columns. Landscape swaps the paper's sides, giving 800 * 6 =
  // 4800 and 1050 * 10 = 10500.
  EXPECT_EQ(ps.page_lines, 6300u);
  EXPECT_EQ(ps.page_columns, 8000u);
  ps.force_landscape = 1;
  ptr_measure_page(&ps);
  EXPECT_EQ(ps.page_lines, 4800u);
  EXPECT_EQ(ps.page_columns, 10500u);
  EXPECT_TRUE(ps.device_flags & ptr_dev_landscape);
  // 40 - 50 is negative and would turn into a huge count in an unsigned result, so the measure has
  // to stop at 0.
  ps.paper_width = 40;  // margins wider than the paper
  ptr_measure_page(&ps);
  EXPECT_EQ(ps.page_lines, 0u);
}

}  // namespace

namespace {

// The set-up screen's paper prompts: the name chosen from prompt 26's list becomes the width
// there and the length in prompt 27.
class paper_list : public screen_env {};

TEST_F(paper_list, TheChosenNameBecomesWidthAndLength) {
  std::string source = "screen PAPERTEST\n";
  // The screen needs all 27 prompts because papersize_listbox works on fixed numbers, 26 and 27.
  // Each prompt gets a row of its own, 20 units below the last.
  for (int n = 1; n <= 27; ++n)
    source += "prompt P" + std::to_string(n) + "\n  picture \"" + std::string(30, '*') +
              "\"\n  mask 10 " + std::to_string(n * 20) + " 200 18\n";
  ASSERT_TRUE(load_screen("papertest.scr", source));
  struct Case {
    const char *name, *width, *length;
  };
  const Case cases[] = {{"{ENV #10 4 1/8 x 9 1/2}", "413", "950"},
                        {"{LETTER 8 1/2 x 11}", "850", "1100"},
                        {"Custom", "0", "0"}};
  // Prompt 26 is both input and output: the name put here is replaced by the width. That is why it
  // is written again for each case. "Custom" is no known name and leaves 0 in both prompts.
  for (const Case &c : cases) {
    fld_put(nullptr, 26, 1, c.name);
    EXPECT_EQ(papersize_listbox(), 0xfffe);
    EXPECT_EQ(ptr_element(nullptr, 26, 1), c.width) << c.name;
    EXPECT_EQ(ptr_element(nullptr, 27, 1), c.length) << c.name;
  }
}

}  // namespace
