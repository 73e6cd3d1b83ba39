// The markup syntax: elements of a text, the items of a group (every code of the table), the
// numbers of items on the screen and the printer, hidden text, and the marking and merging of
// groups in a field's display text.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "input/markup.h"
#include "input_block.h"

namespace {

// The elements of a text as "kind@start-end" items, e.g. "g@1-8 b@9-13".
std::string elements(const char *text) {
  std::string out;
  markup_element el;
  // The index moves only through el.end, so the loop ends because each reported element finishes
  // past where the search began and markup_end comes once none is left. An element of zero length
  // would make it spin for ever.
  for (int i = 0;;) {
    markup_next_element(text, -1, i, &el);
    if (el.kind == markup_end) break;
    if (!out.empty()) out += ' ';
    // The kind is used directly as an index, so group, brace text and tab must keep the values 1,
    // 2 and 3. Renumbering the enum would change the letters in every expected string below.
    out += "?gbt"[el.kind];
    // The end is exclusive: "{hi} there" gives b@0-4, with the closing brace at index 3.
    out += '@' + std::to_string(el.start) + '-' + std::to_string(el.end);
    i = el.end;
  }
  return out;
}

// Plain text yields no item of its own; it shows only as a gap between the offsets, so a text
// without markup gives an empty string.
TEST(MarkupElements, FindsGroupsBracesAndTabsAndLeavesTheRestAsText) {
  struct Case {
    const char *text;
    const char *want;
  };
  // Offsets count characters after C++ escapes are resolved. In "{{C=RED}}{Link}\tX" the group
  // takes 9 characters (0-9), the brace text 6 (9-15) and the tab one (15-16), while the X is left
  // out. Neighbouring tabs are one element, as in t@0-2.
  const Case cases[] = {
      {"A{{X=1}}B", "g@1-8"},
      {"{hi} there", "b@0-4"},
      {"{{C=RED}}{Link}\tX", "g@0-9 b@9-15 t@15-16"},
      {"\t\tA", "t@0-2"},
      {"{{a{{b}}c}}", "g@0-11"},  // nested pairs are counted
      {"\\{{X=1}}A", ""},         // escaped: plain text
      {"a\\{b}", ""},             // an escaped single brace too
      {"{{X=1 and no end", ""},   // no "}}": plain text
      {"{no end", ""},            // no "}": plain text
      {"{{a}b}", ""},             // a lone "}" does not close a group
      {"{{X=1 {B}", "b@6-9"},     // the unmatched "{{" is text, the brace text is not
      {"x{{}}y", "g@1-5"},        // an empty group
  };
  for (const Case &c : cases) EXPECT_EQ(elements(c.text), c.want) << c.text;
}

// Takes the inside of a group, without its braces. The default units are all zero, which means
// screen numbers at 100 percent, so most cases can state their values as written.
markup_group_items parse(const char *group, markup_units units = {}, int in_colours = 0) {
  markup_group_items g;
  markup_parse_group(group, -1, &units, in_colours, &g);
  return g;
}

// Each predicate looks only at the fields its code should affect, plus those a wrong reading would
// disturb, such as xreq after a number that belongs to a bitmap or a line.
TEST(MarkupGroup, ReadsEveryCodeOfTheTable) {
  using G = const markup_group_items &;
  struct Case {
    const char *group;
    std::function<bool(G)> ok;
  };
  // Spacing matters for bare numbers. In "100,20,30" the third number is dropped and x stays 100,
  // but in "100,20,   30" the three blanks start a new position, so x becomes 30 while y keeps 20.
  // Merged groups are joined with such blanks. For attributes each digit is a bit number: "A=02"
  // sets bits 0 and 2, which is 0x5, and "A+1" gives 0x2.
  const Case cases[] = {
      // Positions.
      {"100", [](G g) { return g.xreq == mk_x_abs && g.x == 100 && g.clears_abs_y; }},
      {"100,20", [](G g) { return g.x == 100 && g.yreq == 1 && g.y == 20; }},
      {"100,20,30", [](G g) { return g.x == 100 && g.y == 20; }},
      {"100,20,   30", [](G g) { return g.xreq == mk_x_abs && g.x == 30 && g.y == 20; }},
      {"c=red,  x20", [](G g) { return g.xreq == mk_x_abs && g.x == 20; }},
      {"X=5,Y=7", [](G g) { return g.x == 5 && g.yreq == 1 && g.y == 7 && !g.clears_abs_y; }},
      {"H=4", [](G g) { return g.xreq == mk_x_rel && g.x == 4; }},
      {"V=-3", [](G g) { return g.yreq == 2 && g.y == -3; }},
      {"R=300", [](G g) { return g.xreq == mk_x_right && g.x == 300; }},
      {"CN=50", [](G g) { return g.xreq == mk_x_centre && g.x == 50; }},
      {"D=200", [](G g) { return g.xreq == mk_x_decimal && g.x == 200; }},
      {"L=100", [](G g) { return g.width_limit == 100; }},
      // Fonts, sizes, attributes, colours, angle, reset.
      {"F=times new roman",
       [](G g) { return g.font_change == mk_set && !strcmp(g.font, "TIMES NEW ROMAN"); }},
      {"F", [](G g) { return g.font_change == mk_reset && g.changes_font; }},
      {"f=", [](G g) { return g.font_change == mk_reset; }},
      {"S=10", [](G g) { return g.size_change == mk_set && g.size == 10; }},
      {"S+2", [](G g) { return g.size_change == mk_grow && g.size == 2; }},
      {"S-3", [](G g) { return g.size_change == mk_shrink && g.size == 3; }},
      {"S", [](G g) { return g.size_change == mk_reset; }},
      {"A=02", [](G g) { return g.attr_change == mk_set && g.attr_bits == 0x5; }},
      {"A+1", [](G g) { return g.attr_change == mk_grow && g.attr_bits == 0x2; }},
      {"A-0", [](G g) { return g.attr_change == mk_shrink && g.attr_bits == 0x1; }},
      {"A", [](G g) { return g.attr_change == mk_reset && g.background == 2; }},
      {"A=0O", [](G g) { return g.attr_bits == 0x1 && g.background == 1; }},
      {"A=T", [](G g) { return g.attr_bits == 0 && g.background == 2; }},
      {"C=RED", [](G g) { return g.colour_change == mk_set && !strcmp(g.colour, "_RED"); }},
      {"_red", [](G g) { return g.colour_change == mk_set && !strcmp(g.colour, "_RED"); }},
      {"C", [](G g) { return g.colour_change == mk_reset; }},
      {"C=RGB(0,128,255),X=4",
       [](G g) { return !strcmp(g.colour, "_RGB(0,128,255)") && g.x == 4; }},
      {"COLOR,C=RED,_BLUE", [](G g) { return g.colour_change == mk_keep; }},
      {"COLOR,T=5", [](G g) { return g.xreq == mk_x_none; }},
      {"O=90", [](G g) { return g.angle_set && g.angle == 90 && g.changes_font; }},
      {"Z", [](G g) { return g.reset == 1; }},
      // Fitting.
      {"MI=200", [](G g) { return g.fit == mk_fit_mi && g.fit_w == 200; }},
      {"SQ=100,20", [](G g) { return g.fit == mk_fit_sq && g.fit_w == 100 && g.fit_h == 20; }},
      {"FI=100,20", [](G g) { return g.fit == mk_fit_fi && g.fit_w == 100 && g.fit_h == 20; }},
      // Bitmaps.
      {"B=LOGO,W=1.5,D=.25,T=OPT",
       [](G g) {
         // Bitmap sizes are kept in ten-thousandths, so 1.5 becomes 15000 and .25 becomes 2500.
         // After B= the codes D and T belong to the bitmap: T is appended to the name behind a
         // slash, and D must not set a decimal position, hence the check of xreq.
         return g.bitmap && !strcmp(g.bitmap_name, "LOGO/OPT") && g.bitmap_w == 15000 &&
                g.bitmap_d == 2500 && g.xreq == mk_x_none;
       }},
      {"B=LOGO,WP=40,DP=20,FW",
       [](G g) {
         // WP and DP go into the same two fields as W and D but unscaled, so bitmap_pixels has to
         // be consulted before either is used.
         return g.bitmap_pixels && g.bitmap_w == 40 && g.bitmap_d == 20 && g.bitmap_fill_w;
       }},
      {"B=LOGO,10,5", [](G g) { return g.bitmap && g.x == 10 && g.y == 5; }},
      // Lines and boxes (screen, numbers never below 1).
      {"HL=100,2",
       [](G g) {
         return g.line_count == 1 && g.lines[0].kind == mk_line_h && g.lines[0].length == 100 &&
                g.lines[0].thick == 2 && g.lines[0].opacity == 0;
       }},
      {"HL=100,2,T=128", [](G g) { return g.lines[0].opacity == 128 && g.xreq == mk_x_none; }},
      {"HL=100,T=300", [](G g) { return g.lines[0].thick == 1 && g.lines[0].opacity == 0; }},
      {"HL",
       [](G g) { return g.line_count == 1 && g.lines[0].length == 1 && g.lines[0].thick == 1; }},
      {"VL=50,3", [](G g) { return g.lines[0].kind == mk_line_v && g.lines[0].length == 50; }},
      {"BX=0,20",
       [](G g) {
         // A width of 0 asks for an automatic width instead of being raised to 1 like other line
         // numbers. Both thicknesses fall back to 1.
         return g.lines[0].kind == mk_line_box && g.lines[0].auto_width &&
                g.lines[0].height == 20 && g.lines[0].thick == 1 && g.lines[0].thick_v == 1;
       }},
      {"BX=40,10,2,3,9",
       [](G g) {
         // The order is width, height, thickness, second thickness. The fifth number is swallowed
         // and must not turn into an x position.
         return g.lines[0].length == 40 && g.lines[0].height == 10 && g.lines[0].thick == 2 &&
                g.lines[0].thick_v == 3 && g.xreq == mk_x_none;
       }},
      {"HL=10,VL=20,BX=5", [](G g) { return g.line_count == 3; }},
      {"HT=10", [](G g) { return g.hot_lines && g.line_count == 1; }},
      {"T=5", [](G g) { return g.xreq == mk_x_rel && g.x == 5; }},
      {"TL=30", [](G g) { return g.line_count == 1 && g.lines[0].length == 30; }},
      {"TT=30", [](G g) { return g.hot_lines && g.lines[0].length == 30; }},
      // Barcodes.
      {"BC=CODE39", [](G g) { return g.symbology == mk_bc_code39 && !g.barcode_font[0]; }},
      {"BC=upc-a", [](G g) { return g.symbology == mk_bc_upca; }},
      {"BC=CODEPDF417:PDF X2",
       [](G g) { return g.symbology == mk_bc_pdf417 && !strcmp(g.barcode_font, "PDF X2"); }},
      {"BC=QR", [](G g) { return g.symbology == mk_bc_none; }},
      // Links.
      {"DD=DO OPEN INV,7 LINKID=42", [](G g) { return g.link == mk_link_do && g.link_id == 42; }},
      {"DD=DO OPEN LINKID=42   30",
       [](G g) { return g.link == mk_link_do && g.xreq == mk_x_abs && g.x == 30; }},
      {"DD=AR,12345,", [](G g) { return g.link == mk_link_dd && g.link_id == 12345; }},
      {"DDX=AR,777,1,2,3,4",
       [](G g) { return g.link == mk_link_ddx && g.link_id == 777 && g.xreq == mk_x_none; }},
      {"C=RED,HOT", [](G g) { return g.link == mk_link_hot && g.colour_change == mk_set; }},
      {"W=some text", [](G g) { return !strcmp(g.w_text, "SOME TEXT") && !g.bitmap; }},
      // No meaning: ignored.
      {"E=5,G,I,J,K,N,P,Q,U,#5,QQ=4",
       [](G g) { return g.xreq == mk_x_none && g.yreq == 0 && !g.changes_font; }},
      {"", [](G g) { return g.xreq == mk_x_none; }},
      // Only up to the first "}" is read.
      {"X=5}Y=7", [](G g) { return g.x == 5 && g.yreq == 0; }},
  };
  for (const Case &c : cases) EXPECT_TRUE(c.ok(parse(c.group))) << c.group;
}

// In the first string the Y item ends at index 296, inside the limit; in the second it lies wholly
// beyond it, so yreq keeps its "not given" value.
TEST(MarkupGroup, ReadsNoMoreThan299Characters) {
  std::string g = "X=5," + std::string(290, ' ') + "Y=7";  // Y begins at 294
  EXPECT_EQ(parse(g.c_str()).yreq, 1);
  g = "X=5," + std::string(296, ' ') + "Y=7";  // Y begins at 300
  EXPECT_EQ(parse(g.c_str()).yreq, 0);
}

// Both spellings of a colour must be dropped, leaving the same mk_keep as a group that names no
// colour.
TEST(MarkupGroup, IgnoresColoursWhileTheFieldPaintsInTheInputColours) {
  markup_units units = {};
  EXPECT_EQ(parse("C=RED", units, 1).colour_change, mk_keep);
  EXPECT_EQ(parse("_RED", units, 1).colour_change, mk_keep);
}

// Order decides what survives: the X before the hot line is kept, the hot line itself is not
// recorded, and the Y after it is lost.
TEST(MarkupGroup, SkipsTheRestOfAGroupAtAHotLineWhenAsked) {
  markup_units units = {};
  units.skip_hot = 1;
  markup_group_items g = parse("X=5,HT=10,Y=7", units);
  EXPECT_EQ(g.x, 5);
  EXPECT_EQ(g.line_count, 0);
  EXPECT_EQ(g.yreq, 0);
}

TEST(MarkupNumbers, ScaleByTheZoomOnScreenAndByTheFactorsOnThePrinter) {
  struct Case {
    const char *value;
    // Filled by position below: the printer flag, the two zoom percents, then the two printer
    // factors. Axis 1 picks the second of a pair, as in the case where 100 at 50 percent gives 50.
    // Reordering the struct would silently change these cases.
    markup_units units;
    int axis;
    int want;
  };
  // Screen values are rounded to the nearest whole: 2 at 150 percent is 350 / 100, cut to 3.
  // Printer values are first read as hundredths, so 1.25 is 125 and a factor of 10000 leaves it at
  // 125; 1.5 with a factor of 300 is 45000 / 10000, cut to 4.
  const Case cases[] = {
      {"100", {0, 150, 100, 0, 0, 0}, 0, 150},
      {"100", {0, 150, 50, 0, 0, 0}, 1, 50},
      {"7", {}, 0, 7},                      // 0 percent counts as 100
      {"2", {0, 150, 150, 0, 0, 0}, 0, 3},  // (2 x 150 + 50) / 100
      {"1.75", {}, 0, 1},                   // on the screen a number is whole
      {"abc", {}, 0, 0},
      {"+5", {}, 0, 5},
      {"1.25", {1, 100, 100, 10000, 10000, 0}, 0, 125},
      {"1.5", {1, 100, 100, 300, 300, 0}, 1, 4},  // 150 x 300 / 10000
      {"1.25", {1, 100, 100, 0, 0, 0}, 0, 1},     // no factor: as written
      {".05", {1, 100, 100, 10000, 10000, 0}, 0, 5},
  };
  for (const Case &c : cases)
    EXPECT_EQ(markup_number(c.value, &c.units, c.axis), c.want) << c.value << " axis " << c.axis;
}

// The same item on the screen would give whole numbers and a thickness of 1.
TEST(MarkupNumbers, LinesOnThePrinterKeepTheirDecimals) {
  markup_units printer = {1, 100, 100, 10000, 10000, 0};
  markup_group_items g = parse("HL=1.5", printer);
  EXPECT_EQ(g.lines[0].length, 150);
  EXPECT_EQ(g.lines[0].thick, 5);  // the default ".05"
}

TEST(MarkupHidden, RemovesHiddenTextUntilNoPairIsLeft) {
  struct Case {
    const char *in;
    const char *out;
  };
  // The first "[[" pairs with the nearest "]]" after it, without counting nesting: "[[a[[b]]c]]"
  // loses "[[a[[b]]" and the remaining "c]]" has no opening left. A "]]" standing before any "[["
  // is ordinary text.
  const Case cases[] = {{"A[[B]]C", "AC"},     {"[[x]][[y]]Z", "Z"},   {"A[[no end", "A[[no end"},
                        {"A]]B[[C]]", "A]]B"}, {"[[a[[b]]c]]", "c]]"}, {"", ""}};
  for (const Case &c : cases) {
    // The text is shortened in place, so the function needs a writable copy. The string object
    // keeps its old size, which is why the result is compared as a C string and its length taken
    // from the return value.
    std::string s = c.in;
    int n = markup_remove_hidden(s.data());
    EXPECT_STREQ(s.c_str(), c.out) << c.in;
    EXPECT_EQ(n, static_cast<int>(strlen(c.out))) << c.in;
  }
}

// The text after marking and merging, and its markup characters as "^" under it.
std::pair<std::string, std::string> marked(const char *in, int merge = 1) {
  std::string s = in;
  // One attribute byte per character. Merging must not change the length, or the marks would slide
  // off their characters.
  std::vector<uint8_t> attrs(s.size(), 0x87);
  markup_mark_field(s.data(), attrs.data(), static_cast<int>(attrs.size()), merge);
  std::string m;
  for (uint8_t a : attrs) m += (a & inp_attr_markup) ? '^' : '.';
  return {s, m};
}

TEST(MarkupField, MarksMarkupAndMergesTouchingGroups) {
  struct Case {
    const char *in;
    const char *text;
    const char *marks;
  };
  // Merging overwrites the four characters "}}{{" with four others: ",   " before a code, or ",
  // x" before a bare number, so "{{c=red}}{{20}}" stays 15 long. Whether a line group joins
  // depends on what follows: "hl" stays apart from "v-5" but joins "dd". A group is marked whole,
  // while for brace text only the two braces are marked. Unlike the element search, marking does
  // not count nested pairs.
  const Case cases[] = {
      {"{{c=red}}{{s=12}}AB", "{{c=red,   s=12}}AB", "^^^^^^^^^^^^^^^^^.."},
      {"{{c=red}}{{20}}A", "{{c=red,  x20}}A", "^^^^^^^^^^^^^^^."},
      {"{{hl=10}}{{v-5}}X", "{{hl=10}}{{v-5}}X", "^^^^^^^^^^^^^^^^."},  // a line stays alone
      {"{{hl=5}}{{dd=ar,1}}", "{{hl=5,   dd=ar,1}}", "^^^^^^^^^^^^^^^^^^^"},
      {"{{HL=5}}{{S=9}}", "{{HL=5,   S=9}}", "^^^^^^^^^^^^^^^"},  // the tests are case-sensitive
      {"{{l2}}{{s=9}}", "{{l2}}{{s=9}}", "^^^^^^^^^^^^^"},
      {"a{B}c", "a{B}c", ".^.^."},
      {"\\{{X}}", "\\{{X}}", "......"},
      {"{{x {{y}}z", "{{x {{y}}z", "....^^^^^."},  // a "{{" inside starts the group again
  };
  for (const Case &c : cases) {
    auto [text, marks] = marked(c.in);
    EXPECT_EQ(text, c.text) << c.in;
    EXPECT_EQ(marks, c.marks) << c.in;
  }
  // With merging off the text must come back unchanged, even for groups that would otherwise join.
  EXPECT_EQ(marked("{{c=red}}{{s=12}}", 0).first, "{{c=red}}{{s=12}}");
}

}  // namespace
