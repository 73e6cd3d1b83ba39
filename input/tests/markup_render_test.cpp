// The markup renderer on image pages: positions, fonts and sizes, colours, brace text and
// escapes, lines and boxes, fitting and width budgets, links and their colours, barcodes and
// bitmaps through their hooks; and a sample page written for a person to look at.
#include <sys/stat.h>

#include <cstdio>

#include <string>
#include <vector>

#include "input/tests/markup_env.h"

namespace {

// Feeds markup strings to the renderer and checks the outcome in two ways. laid_out gives the x
// behind the last run, which is compared with widths that plain measures at run time. paint leaves
// pixels on the page, which ink, count and main_colour then read back. Those readers see all that
// stands on the page, so a test that paints several times has to whiten it in between. The hook
// lambdas capture nothing and report through namespace-level records, which the tests reset or
// overwrite before they read them.
class MarkupRender : public markup_env {
 protected:
  // Whitens the 480 by 160 area that the pixel checks read, so they see just what the next paint
  // leaves.
  void clear() { gfx_pat_blt(page, 0, 0, 480, 160, gfx_rop_whiteness); }
};

TEST_F(MarkupRender, PlacesRunsByTheirPositionItems) {
  const int a = plain("A"), b = plain("B"), ab = plain("AB"), x = plain("X");
  struct Case {
    const char *text;
    int want;  // the x behind the last run
  };
  // The x behind a right-aligned or centred run is one more than its item suggests: R=300 ends at
  // 301, and CN=100 starts at 101 minus half the width, rounded down. With AB 21 wide that is 91
  // to 112. A tab goes to the next stop even from a stop: a width of 11 moves to 12, a width of 12
  // to 18.
  const Case cases[] = {
      {"{{X=100}}A{{R=300}}B", 301},  // B ends at 300 + 1
      {"A{{H=10}}B", a + 10 + b},
      {"{{X=40}}A{{X=10}}B", 10 + b},
      {"{{D=200}}12.50", 200 + plain(".50")},  // the "." stands at 200
      {"{{D=200}}1250", 200 + plain("1250")},  // no "." starts there
      {"{{CN=100}}AB", 101 - ab / 2 + ab},
      {"{{100}}A", 100 + a},
      {"{{100,20,   30}}A", 30 + a},  // three blanks: a new x
      {"{{R=50}}   AB", 51},          // a right-aligned run's leading blanks do not count
      {"{{HL=50}}{{H=0}}X", 50 + x},  // an empty run after a line moves on by its length
      {"A\tB", (a / 6 + 1) * 6 + b},  // tab stops every 6 units
      {"{{X=5}}A{{C=RED}}B", 5 + ab},
  };
  for (const Case &c : cases) EXPECT_EQ(laid_out(c.text), c.want) << c.text;
}

TEST_F(MarkupRender, ScalesPositionsByTheZoom) {
  // At 150 percent X=100 lands on 150 and H=-10 steps back by 15. The text widths are added
  // without a factor, since the zoom moves positions here and not the advance of the letters.
  w->x_scale_pct = 150;
  EXPECT_EQ(laid_out("{{X=100}}A"), 150 + plain("A"));
  EXPECT_EQ(laid_out("MMM{{H=-10}}B"), plain("MMM") - 15 + plain("B"));
}

TEST_F(MarkupRender, KeepsAnAbsoluteYUntilAResetOrAFirstBareNumber) {
  // Three I's side by side: their tops show the y offsets.
  auto tops = [&](const char *text) {
    clear();
    paint(text, 0, 0, 480, 100);
    std::vector<int> out;
    // Each window is 40 wide and holds one I. The three do not overlap, so each top belongs to one
    // letter.
    for (int left : {10, 60, 110}) out.push_back(ink({left, 0, left + 40, 160}).top);
    return out;
  };
  std::vector<int> kept = tops("{{X=10,Y=10}}I{{X=60,V=5}}I{{X=110,V=5}}I");
  EXPECT_EQ(kept[1] - kept[0], -5) << "V under an absolute y becomes the absolute y";
  EXPECT_EQ(kept[2] - kept[0], -5);
  std::vector<int> reset = tops("{{X=10,Y=10}}I{{Z}}{{X=60,V=5}}I{{X=110,V=5}}I");
  EXPECT_EQ(reset[1] - reset[0], -5);
  EXPECT_EQ(reset[2] - reset[0], 0) << "after Z, V is relative again";
  std::vector<int> bare = tops("{{X=10,Y=10}}I{{60}}{{V=5}}I{{X=110,V=5}}I");
  EXPECT_EQ(bare[1] - bare[0], 5) << "a first bare number ends the absolute y";
}

TEST_F(MarkupRender, ChangesFontsSizesAndAttributes) {
  const int bold = plain("bold words", f_arial, 16, font_bold);
  // Bold must differ in width from regular here, or the A=0 cases below would pass even if the
  // attribute were ignored.
  ASSERT_NE(bold, plain("bold words"));
  struct Case {
    const char *text;
    int want;
  };
  // A signed size counts from the size in force, not from the field's 16: S=10 then S+2 gives 12
  // (from the field it would be 18), and S=20 then S-6 gives 14 (it would be 10). An item without
  // a value goes back to the field's own setting, and Z drops size and attribute together.
  const Case cases[] = {
      {"{{S=10}}{{S+2}}M", plain("M", f_arial, 12)},
      {"{{S=20}}{{S-6}}M", plain("M", f_arial, 14)},
      {"{{S=20}}{{S}}M", plain("M")},  // back to the field's size
      {"{{F=TIMES NEW ROMAN}}Mw", plain("Mw", f_times)},
      {"{{S=24,F=COURIER NEW}}M{{f=}}M", plain("M", f_courier, 24) + plain("M")},
      {"{{A=0}}bold words", bold},
      {"{{A=0}}bold words{{A}}bold words", bold + plain("bold words")},
      {"{{S=30,A=0}}M{{Z}}M", plain("M", f_arial, 30, font_bold) + plain("M")},
  };
  for (const Case &c : cases) EXPECT_EQ(laid_out(c.text), c.want) << c.text;
  EXPECT_EQ(laid_out("M", f_times, 20), plain("M", f_times, 20)) << "the field's own font";
}

TEST_F(MarkupRender, PaintsColourItems) {
  struct Case {
    const char *text;
    gfx_color want;
  };
  // Item and colour names match in either case. A group that opens with COLOR leaves the text
  // black although C=RED follows in it, and a C without a value returns to black as well.
  const Case cases[] = {
      {"{{C=RED}}MMM", gb->named_colours[nc_red]},
      {"{{_RED}}MMM", gb->named_colours[nc_red]},
      {"{{c=blue}}MMM", gb->named_colours[nc_blue]},
      {"{{C=RGB(0,128,255)}}MMM", gfx_rgb(0, 128, 255)},
      {"{{COLOR,C=RED}}MMM", gb->named_colours[nc_black]},
      {"{{C=RED}}{{C}}MMM", gb->named_colours[nc_black]},
  };
  for (const Case &c : cases) {
    clear();
    paint(c.text, 0, 0, 480, 40, f_arial, 30);
    EXPECT_EQ(main_colour({0, 0, 200, 40}), c.want) << c.text;
  }
}

TEST_F(MarkupRender, PaintsBraceTextInTheHighlightColourAndEscapesAsText) {
  clear();
  paint("{{C=RED}}{MM}MM", 0, 0, 480, 40, f_arial, 30);
  // The braces take no room, so the highlighted MM covers 0 to mm and the red one mm to 2 * mm.
  // Each half can then be read on its own.
  int mm = plain("MM", f_arial, 30);
  EXPECT_EQ(main_colour({0, 0, mm, 40}), colours.highlight);
  EXPECT_EQ(main_colour({mm, 0, 2 * mm, 40}), gb->named_colours[nc_red]) << "colour comes back";

  struct Case {
    const char *text;
  };
  // An escaped brace, an escaped group and an opening without its end are all plain text. The
  // expected width is that of the unchanged string, so backslashes and braces count as characters
  // shown, and none of the text takes a markup colour.
  const Case plain_texts[] = {{"\\{MM}"}, {"{{C=RED no end"}, {"\\{{C=RED}}X"}, {"{no end"}};
  for (const Case &c : plain_texts) {
    EXPECT_EQ(laid_out(c.text), plain(c.text)) << c.text;
    clear();
    paint(c.text, 0, 0, 480, 40, f_arial, 30);
    EXPECT_EQ(main_colour({0, 0, 480, 40}), colours.text) << c.text;
  }
}

TEST_F(MarkupRender, KeepsTheCallersColoursInTheInputColours) {
  prompt_cell pos = cell(0, 0, 480, 40, f_arial, 30);
  input_control ic = block(&pos);
  // With this option neither C=RED nor the highlight of the brace text may change the colour; the
  // block's text colour wins over both.
  ic.options |= inp_opt_input_colours;
  prompt_cell line = pos;
  // The 480 is the cell's x plus its width and the -1 its y less one. The other direct calls pass
  // the same pair, such as 410 and 9 for a cell at 10, 10 that is 400 wide. The line is a separate
  // copy of the cell, so changes made to it leave pos alone.
  paint_markup_text(w, &ic, "{{C=RED}}{MM}", 480, -1, &line);
  EXPECT_EQ(main_colour({0, 0, 200, 40}), colours.text);
}

TEST_F(MarkupRender, DrawsLinesScaledByTheZoom) {
  w->x_scale_pct = w->y_scale_pct = 150;
  paint("{{C=RED,HL=100,2}}", 10, 10, 400, 40);
  gfx_color red = gb->named_colours[nc_red];
  // The zoom applies to length and thickness alike: 100 becomes 150 and 2 becomes 3. The exact
  // count of 450 pure red pixels also shows that no edge is blended.
  EXPECT_EQ(count({0, 0, 480, 160}, red), 150 * 3);
  gfx_rect box = ink({0, 0, 480, 160});
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.right - box.left, 150);
  EXPECT_EQ(box.bottom - box.top, 3);

  clear();
  paint("{{C=RED,VL=20,2}}", 10, 10, 400, 40);
  // The upright line scales the same way, 20 to 30 and 2 to 3, which makes 90 pixels.
  EXPECT_EQ(count({0, 0, 480, 160}, red), 30 * 3);
}

TEST_F(MarkupRender, BlendsALineWithItsOpacity) {
  // T counts transparency, so the opacity is 255 - 128 = 127. Over white, green becomes 255 * 128
  // / 255 = 128, while red stays 255 because line and page both have it in full.
  paint("{{C=RED,HL=100,4,T=128}}", 10, 10, 400, 40);
  gfx_color c = main_colour({0, 0, 480, 160});
  EXPECT_EQ(gfx_red(c), 255u);
  EXPECT_NEAR(static_cast<int>(gfx_green(c)), 128, 6) << "opacity 127 of 255 over white";
  EXPECT_EQ(count({0, 0, 480, 160}, gb->named_colours[nc_red]), 0);
}

TEST_F(MarkupRender, DrawsBoxes) {
  gfx_color blue = gb->named_colours[nc_blue];
  paint("{{C=BLUE,BX=40,20}}", 10, 10, 400, 40);
  gfx_rect box = ink({0, 0, 480, 160});
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 9);
  EXPECT_EQ(box.right, 51);
  EXPECT_EQ(box.bottom, 30);
  // The outline is one pixel wide around 41 by 21 pixels, from 10 to 51 and from 9 to 30. Its two
  // sides of 40 and two of 21, less 2 pixels counted twice, make 120. With the 39 * 19 = 741
  // pixels inside that is the full 861.
  EXPECT_EQ(count({0, 0, 480, 160}, blue), 40 + 21 + 40 + 21 - 2);
  EXPECT_EQ(count({11, 10, 50, 29}, 0xFFFFFF), 39 * 19) << "the inside stays clear";

  // A box of width 0 takes the width of its own line of text.
  clear();
  paint("{{C=BLUE,BX=0,20}}Hello", 10, 10, 400, 40);
  int hello = plain("Hello");
  // The column just behind the text holds the right side of the box and nothing else, so its 21
  // blue pixels are the full height of the box.
  EXPECT_EQ(count({10 + hello, 0, 11 + hello, 160}, blue), 21);
}

TEST_F(MarkupRender, FitsRunsToAWidth) {
  struct Case {
    const char *text;
    int want;
  };
  const Case cases[] = {
      {"{{MI=200}}Hello world{{z}}", 200},
      {"{{FI=150}}Hello{{z}}", 150},
      {"{{MI=200}}Hello world{{z}}AB", 200 + plain("AB")},  // the next run is itself again
      {"{{SQ=400}}Hi{{z}}", plain("Hi")},                   // squeezing never widens
  };
  for (const Case &c : cases) EXPECT_EQ(laid_out(c.text), c.want) << c.text;
  int squeezed = laid_out("{{SQ=40}}Hello world{{z}}");
  EXPECT_LE(squeezed, 40);
  // The lower bound catches a run that was dropped or squeezed to almost nothing, which the upper
  // bound alone would accept.
  EXPECT_GT(squeezed, 20);
  EXPECT_EQ(w->font_width_pct, 0) << "the fitting percentages end with the run";
  // The fitting may change the spacing on the page itself. If it were not put back, text drawn
  // later would be spread or narrowed too.
  EXPECT_EQ(gfx_char_extra(page), w->char_extra);
}

TEST_F(MarkupRender, CutsTextToTheWidthBudget) {
  const char *text = "Hello world";
  // Finds the width of the longest beginning of the text that fits into 30. If the first letters
  // measured 12, 21, 25, 28 and 37, the answer would be 28 after four letters.
  int fits = 0;
  for (int n = 1; n <= 11; ++n)
    if (plain(std::string(text, n).c_str()) <= 30) fits = plain(std::string(text, n).c_str());
  EXPECT_EQ(laid_out("{{L=30}}Hello world"), fits);
  EXPECT_EQ(laid_out("{{L=30}}Hello world{{C=RED}}AB"), fits + plain("AB"))
      << "the budget holds up to the next group";
  // The end stays at 100 + 1 however much is cut, because the cut text is still placed by its
  // right edge.
  EXPECT_EQ(laid_out("{{R=100,L=30}}Hello world"), 101) << "right-aligned: cut from the front";
}

TEST_F(MarkupRender, ShowsLinksInTheirColours) {
  const char *link = "{{DD=DO OPEN LINKID=42}}{Invoice 7;OPEN 7}";
  EXPECT_EQ(laid_out(link), plain("Invoice 7")) << "only the text before the \";\" shows";
  struct Case {
    bool live;
    bool visited;
    gfx_color want;
  };
  // A link outside the report view keeps the text colour. In the view it is green, and the visited
  // colour takes precedence once its LINKID, here 42, is in the list.
  const Case cases[] = {
      {false, false, colours.text},
      {true, false, gb->named_colours[nc_green]},
      {true, true, gb->named_colours[nc_iblue]},
  };
  for (const Case &c : cases) {
    clear();
    w->pws_flags3 = c.live ? pws3_report_view : 0;
    // The slot is untyped, so the state has to be deleted through its real type. Emptying the slot
    // afterwards keeps a case that is not visited from finding an earlier list, whatever the order
    // of the table.
    delete static_cast<rpt_state *>(w->lib_data[lib_slot::rpt_state]);
    w->lib_data[lib_slot::rpt_state] = nullptr;
    if (c.visited) report_state({7, 42});
    paint(link, 0, 0, 480, 40, f_arial, 30);
    EXPECT_EQ(main_colour({0, 0, 480, 40}), c.want) << c.live << c.visited;
  }
  // A record address in the visited list.
  clear();
  delete static_cast<rpt_state *>(w->lib_data[lib_slot::rpt_state]);
  // pws_flags3 still holds pws3_report_view from the last case of the table, so the links from
  // here on are live too.
  report_state({12345});
  paint("{{DD=AR,12345,}}{Smith}", 0, 0, 480, 40, f_arial, 30);
  EXPECT_EQ(main_colour({0, 0, 480, 40}), gb->named_colours[nc_iblue]);
  // The highlight marker shows as the link's own first character, in IRed.
  clear();
  w->link_char = 'I';
  // The hex escape ends before the n, which is no hex digit, so the text starts with the single
  // byte 2. That byte takes the width of link_char.
  EXPECT_EQ(laid_out("{{DD=AR,1,}}{\x02nvoice}"), plain("Invoice"));
  paint("{{DD=AR,1,}}{\x02nvoice}", 0, 0, 480, 40, f_arial, 30);
  EXPECT_EQ(main_colour({0, 0, 480, 40}), gb->named_colours[nc_ired]);
  // The escaped semicolon belongs to the text shown; the next one, without a backslash, ends it.
  EXPECT_EQ(laid_out("{{HOT}}{A\\;B;target}"), plain("A;B"));
}

// Every byte of the code page from 0x20 to 0xFF is a character: laid out at its own width and
// painted as text, never taken for a mark of the painting (a customer "M\xFCller & S\xF6hne" of
// "K\xF6ln": byte F6 is no selection bound, F7 no highlighted link). A lone brace or bracket is
// text too.
TEST_F(MarkupRender, EveryCharacterOfTheCodePageIsText) {
  // With link_char set, a byte wrongly taken for the highlight marker would show as an I, and the
  // width comparison of the link below would notice it.
  w->link_char = 'I';
  // The counter is an int because a char could not go past 0xFF and the loop would not end.
  for (int c = 0x20; c <= 0xFF; ++c) {
    const char ch = static_cast<char>(c);
    // The character stands twice between letters, so one misread as a selection bound would have a
    // partner and a stretch to mark.
    const std::string text = std::string("M") + ch + "M" + ch + "M";
    EXPECT_EQ(laid_out(text.c_str()), plain(text.c_str())) << "byte " << std::hex << c;
    clear();
    paint(text.c_str(), 0, 0, 480, 40, f_arial, 30);
    const int wide = plain(text.c_str(), f_arial, 30);
    // No part of it is painted as a selection, white on a black bar.
    EXPECT_LT(count({0, 0, wide, 40}, gb->named_colours[nc_black]), wide * 40 / 2)
        << "byte " << std::hex << c;
    if (c == '{' || c == '}' || c == '\\' || c == ';') continue;  // the link's own syntax
    // The byte takes the place of the link's first letter, just where the highlight marker would
    // stand.
    const std::string link = std::string("{{DD=AR,1,}}{") + ch + "nvoice}";
    const std::string shown = std::string(1, ch) + "nvoice";
    EXPECT_EQ(laid_out(link.c_str()), plain(shown.c_str())) << "byte " << std::hex << c;
  }
}

// Kept outside the test because hooks without captures cannot reach its local variables. They
// outlive a test, so the test sets them to 0 first.
int repaints = 0, clicks = 0;

TEST_F(MarkupRender, FollowsAHotLinkUnderTheMouse) {
  markup_hooks hooks = {};
  hooks.repaint_prompt = [](PWS *, int) { ++repaints; };
  hooks.link_clicked = [](PWS *) { ++clicks; };
  markup_set_hooks(&hooks);
  repaints = clicks = 0;

  w->mouse_x = 400;  // away from the link
  w->mouse_y = 20;
  paint("{{HOT}}{Click here}", 10, 10, 460, 30, f_arial, 24);
  EXPECT_EQ(main_colour({0, 0, 480, 60}), gb->named_colours[nc_green]);
  EXPECT_EQ(w->link_block, nullptr);

  clear();
  // The link starts at x 10, so 20 lies on it. Painting under the mouse is enough to turn it to
  // IRed and to create the block with the text shown; no click is reported for that.
  w->mouse_x = 20;
  paint("{{HOT}}{Click here}", 10, 10, 460, 30, f_arial, 24);
  EXPECT_EQ(main_colour({0, 0, 480, 60}), gb->named_colours[nc_ired]);
  ASSERT_NE(w->link_block, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(w->link_block->data), "Click here");
  EXPECT_TRUE(w->pws_flags7 & pws7_link_hot);
  EXPECT_EQ(w->hot_link_x, 10);
  EXPECT_EQ(clicks, 0);

  w->key_code = 501;  // a click: the prompt is painted again and the block goes
  paint("{{HOT}}{Click here}", 10, 10, 460, 30, f_arial, 24);
  // The counter has run since the first paint, so exactly one repaint was asked for over all
  // three.
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(w->link_block, nullptr);
  EXPECT_FALSE(w->pws_flags11 & pws11_link_press);
}

// What the encoder hook was last called with. The data is copied into a string, so it can be read
// after the hook's input buffer is gone.
struct encoded {
  std::string data;
  int kind = 0, variant = 0;
} last_barcode;

TEST_F(MarkupRender, PaintsBarcodesThroughTheEncoder) {
  input_data *data = markup_input_data(w, 1);
  ASSERT_NE(data, nullptr);
  // Code 39 alone gets a font and a size. That separates the cases below: CODE39 goes through the
  // encoder and is laid out in Courier New 20, while EAN-8 stays text in the field's font.
  strcpy(data->barcodes[mk_bc_code39].font, "COURIER NEW");
  strcpy(data->barcodes[mk_bc_code39].size, "20");
  markup_hooks hooks = {};
  hooks.encode_barcode = [](const char *in, char *out, int size, int variant, int kind) {
    last_barcode = {in, kind, variant};
    // The added stars make the encoder's output wider than its input, so the width shows which of
    // the two was laid out.
    snprintf(out, static_cast<size_t>(size), "*%s*", in);
  };
  markup_set_hooks(&hooks);
  EXPECT_EQ(laid_out("{{BC=CODE39}}123"), plain("*123*", f_courier, 20));
  EXPECT_EQ(last_barcode.data, "123");
  EXPECT_EQ(last_barcode.kind, 1);
  EXPECT_EQ(last_barcode.variant, 136);
  // Brace text ends the barcode's data: the encoder gets 12, and B follows as ordinary text.
  EXPECT_EQ(laid_out("{{BC=CODE39}}12{B}"), plain("*12*", f_courier, 20) + plain("B"))
      << "the starting font comes back after the barcode";
  EXPECT_EQ(laid_out("{{BC=EAN-8}}123"), plain("123")) << "no font configured: plain text";
  markup_set_hooks(nullptr);
  EXPECT_EQ(laid_out("{{BC=CODE39}}123"), 0) << "no encoder: nothing drawn";
}

// What the bitmap hook was last called with. The mode starts at -1, so a hook that was not called
// cannot pass for one called with mode 0.
struct bitmap_call {
  std::string name;
  int x = 0, width = 0, depth = 0, mode = -1, calls = 0;
} last_bitmap;

TEST_F(MarkupRender, PaintsBitmapsThroughTheHook) {
  markup_set_hooks(nullptr);  // the screen library registers its bitmap painter when it loads
  paint("{{B=LOGO,WP=40,DP=20}}A", 10, 10, 400, 40);
  // The bitmap's room is 10 to 10 + 40 = 50. Ink to the left of 50 would mean that something was
  // drawn in it or that the A did not move on.
  EXPECT_GE(ink({0, 0, 480, 160}).left, 50) << "without a hook the room is kept, nothing drawn";
  markup_hooks hooks = {};
  hooks.paint_bitmap = [](PWS *, void *, const char *name, int x, int, int width, int depth,
                          int mode) {
    last_bitmap.name = name;
    last_bitmap.x = x;
    last_bitmap.width = width;
    last_bitmap.depth = depth;
    last_bitmap.mode = mode;
    ++last_bitmap.calls;
    return width;
  };
  markup_set_hooks(&hooks);
  last_bitmap = {};
  clear();
  paint("{{B=LOGO,WP=40,DP=20}}A", 10, 10, 400, 40);
  EXPECT_EQ(last_bitmap.name, "LOGO");
  EXPECT_EQ(last_bitmap.x, 10);
  EXPECT_EQ(last_bitmap.width, 40);
  EXPECT_EQ(last_bitmap.depth, 20);
  EXPECT_EQ(last_bitmap.mode, 0);
  EXPECT_GE(ink({0, 0, 480, 160}).left, 50) << "the text goes on behind the bitmap";
  // W=1.5 reaches the hook as 15000, so 10,000 to the unit, where WP=40 came through as 40. The
  // value of T is added to the name behind a slash.
  paint("{{B=LOGO,W=1.5,D=.5,T=GRAY}}", 10, 10, 400, 40);
  EXPECT_EQ(last_bitmap.name, "LOGO/GRAY");
  EXPECT_EQ(last_bitmap.mode, 3);
  EXPECT_EQ(last_bitmap.width, 15000);
  w->pws_flags5 |= pws5_skip_bitmaps;
  int calls = last_bitmap.calls;
  paint("{{B=LOGO,WP=40,DP=20}}A", 10, 10, 400, 40);
  EXPECT_EQ(last_bitmap.calls, calls) << "bitmaps are skipped while asked";
}

// An editing field of prompt 3 in red, its value "Hello", on line `line_no` of the prompt.
class MarkupSelection : public MarkupRender {
 protected:
  char value[8] = "Hello";
  prompt_cell pos = cell(0, 0, 480, 40, f_arial, 30);

  void SetUp() override {
    // The base goes first, so its setup cannot undo the prompt number and the colour set here.
    MarkupRender::SetUp();
    w->cur_prompt = 3;
    // The text is red so that black can only come from the bar of a selection; inverse() depends
    // on that.
    colours.text = gb->named_colours[nc_red];
  }
  // The edit state defaults to entered, because a field not entered yet selects its whole value
  // and would overwrite the bounds under test.
  void paint_line(int line_no, uint16_t edit_state = inp_es_entered) {
    clear();
    input_control ic = block(&pos);
    ic.options = 0;
    ic.edit_state = edit_state;
    ic.value = value;
    ic.line = static_cast<int16_t>(line_no);
    prompt_cell line = pos;
    paint_markup_text(w, &ic, "Hello", 480, -1, &line);
  }
  // "#" for each character of "Hello" painted inverse, "." for the others.
  std::string inverse() {
    std::string out;
    for (int i = 0; i < 5; ++i) {
      // A character's cell lies between the widths of the text before it and the text including
      // it; for the e that is the width of H to the width of He.
      int left = plain(std::string("Hello", i).c_str(), f_arial, 30);
      int right = plain(std::string("Hello", i + 1).c_str(), f_arial, 30);
      out += main_colour({left, 0, right, 40}) == gb->named_colours[nc_black] ? '#' : '.';
    }
    return out;
  }
  // Columns count from 1 and the end column is the one behind the last selected character: 2 to 4
  // marks e and l.
  void select(int l1, int c1, int l2, int c2, int prompt = 3) {
    w->drag_prompt = static_cast<uint16_t>(prompt);
    w->sel_start_line = static_cast<uint16_t>(l1);
    w->sel_start_col = static_cast<uint16_t>(c1);
    w->sel_end_line = static_cast<uint16_t>(l2);
    w->sel_end_col = static_cast<uint16_t>(c2);
  }
};

TEST_F(MarkupSelection, PaintsTheSelectionOfItsPromptInverse) {
  struct Case {
    int l1, c1, l2, c2;
    int line;
    const char *want;
  };
  const Case cases[] = {
      {0, 2, 0, 4, 1, ".##.."},  // one line: columns 2 and 3
      {1, 4, 1, 2, 1, ".##.."},  // bounds either way round
      {1, 3, 3, 2, 1, "..###"},  // first line of three: from the start column on
      {1, 3, 3, 2, 2, "#####"},  // a line inside: all of it
      {1, 3, 3, 2, 3, "#...."},  // the last line: up to the end column
      {1, 3, 3, 2, 4, "....."},  // below it: none
  };
  for (const Case &c : cases) {
    select(c.l1, c.c1, c.l2, c.c2);
    paint_line(c.line);
    EXPECT_EQ(inverse(), c.want) << c.l1 << "," << c.c1 << " - " << c.l2 << "," << c.c2 << " line "
                                 << c.line;
  }
  select(0, 2, 0, 4, 4);  // another prompt's selection
  paint_line(1);
  EXPECT_EQ(inverse(), ".....");
  // Gives the selection back to prompt 3, so auto_mode alone can be what hides it.
  select(0, 2, 0, 4);
  w->auto_mode = 10;  // no markers while automatic keys play
  paint_line(1);
  EXPECT_EQ(inverse(), ".....");
}

TEST_F(MarkupSelection, SelectsTheValueOfAFieldNotEnteredYet) {
  paint_line(1, 0);
  EXPECT_EQ(w->sel_start_col, 1);
  // The end is one behind the last of five characters, hence 6.
  EXPECT_EQ(w->sel_end_col, 6);
  EXPECT_EQ(w->drag_prompt, 3);
  EXPECT_EQ(inverse(), "#####");
  // A start of 0 tells whether the paint below selects again, since that would set it to 1.
  w->sel_start_col = 0;
  w->pws_flags3 = pws3_report_view;  // not in report view
  paint_line(1, 0);
  EXPECT_EQ(w->sel_start_col, 0);
}

TEST_F(MarkupRender, NeverDrawsWhenOnlyMeasuring) {
  prompt_cell pos = cell(10, 10, 400, 40);
  input_control ic = block(&pos, true);
  prompt_cell line = pos;
  // The text has a line, brace text and a box, so each of these ways of drawing is tried. An empty
  // ink rectangle has right 0.
  paint_markup_text(w, &ic, "{{C=RED,HL=100,2}}Text {Brace}{{BX=30,10}}", 410, 9, &line);
  EXPECT_GT(ic.measured_width, 0);
  EXPECT_EQ(ink({0, 0, 480, 160}).right, 0);
}

TEST_F(MarkupRender, WritesASamplePageToLookAt) {
  gfx_dc *sample = nullptr;
  int err = 0;
  sample = gfx_dc_create_image(480, 300, gfx_image_rgb24, &err);
  ASSERT_NE(sample, nullptr);
  gfx_set_bk_mode(sample, gfx_bk_transparent);
  w->hdc_draw = sample;
  // With the view on and 42 in the list, the sample shows one visited link and one new one, LINKID
  // 9.
  w->pws_flags3 = pws3_report_view;  // links live
  report_state({42});
  const char *lines[] = {
      "Plain {{C=RED}}red{{C}}, {{_BLUE}}blue{{C}}, {{C=RGB(0,128,0)}}RGB green{{C}} and "
      "{brace text}",
      "{{F=TIMES NEW ROMAN,S=20}}Times 20{{F}} back {{A=0}}bold{{A}} {{A=2}}italic{{A}} "
      "{{A=1}}under{{A}}",
      "{{X=20}}Left{{R=300}}right at 300{{X=320}}{{D=400}}12.50",
      "{{C=BLUE,HL=200,2}}{{X=0}}Line above{{X=220,C=RED,BX=0,22}}boxed text",
      "{{DD=DO OPEN LINKID=42}}{visited link;x} {{DD=DO OPEN LINKID=9}}{new link;x} "
      "{{MI=120}}fitted to 120{{z}}|",
      "{{S=24,A=79}}Embossed{{A}} {{S=12}}small {{S=30}}Big {{S=12,A=6}}raised{{A}}",
  };
  field_colours fc = colours;
  fc.background = gfx_rgb(200, 200, 200);
  fc.alternate = gfx_rgb(90, 90, 90);
  // Rows are 40 high and 46 apart; the last runs from 240 to 280 and fits the page of 300.
  for (int i = 0; i < 6; ++i) {
    prompt_cell pos = cell(10, 10 + i * 46, 460, 40);
    // The embossed and raised texts of the last row stand on a bar in the same grey as their
    // background colour.
    if (i == 5) {
      gfx_rect r = {10, pos.y, 470, pos.y + 40};
      gfx_brush *grey = gfx_brush_create_solid(fc.background);
      gfx_fill_rect(sample, &r, grey);
      gfx_brush_delete(grey);
    }
    input_control ic = block(&pos);
    ic.dc = sample;
    ic.colours = &fc;
    prompt_cell line = pos;
    paint_markup_text(w, &ic, lines[i], 470, pos.y - 1, &line);
  }
  std::string path = std::string(INPUT_SAMPLE_DIR) + "/markup_sample.png";
  ASSERT_EQ(gfx_dc_write_png(sample, path.c_str()), gfx_ok);
  struct stat st = {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 1000);
  // The work space must let go of the sample before it is destroyed, or it would keep a dangling
  // pointer.
  w->hdc_draw = nullptr;
  gfx_dc_destroy(sample);
}

}  // namespace
