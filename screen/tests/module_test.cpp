// The screen library as a module: its export table registered by ordinal at load, the
// initialiser of each work space and the shared objects it makes once, and the small exports
// that read or set a prompt's level and page, a screen's name and a colour option.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/record.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/run/module.h"
#include "testsupport/pws_env.h"

namespace {

class module : public pws_env {};

TEST_F(module, EveryOrdinalIsInTheTableAndTheBuiltOnesAreRegistered) {
  uint32_t n = 0;
  const sb_export *rows = scr_export_rows(&n);
  ASSERT_EQ(n, scr_export_last);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(rows[i].ordinal, i + 1) << rows[i].name;
  struct Case {
    uint16_t ordinal;
    const char *name;
  };
  const Case cases[] = {{1, "ini_G_screen"},     {2, "screen"},           {52, "get_pmt_level"},
                        {54, "get_screen_name"}, {56, "set_prompt_page"}, {126, "CreatePWS"},
                        {139, "DupCoupledKDL"}};
  for (const Case &c : cases) EXPECT_STREQ(rows[c.ordinal - 1].name, c.name);

  // What is built is reachable by its ordinal and by its name; what is not is listed.
  uint16_t ordinal = 0;
  EXPECT_EQ(sb_export_ordinal(lib_screen, "get_screen_name", &ordinal), sb_ok);
  EXPECT_EQ(ordinal, 54);
  EXPECT_EQ(sb_export_ordinal(lib_screen, "CreatePWS", &ordinal), sb_ok);
  EXPECT_EQ(ordinal, 126);
  uint32_t registered = 0;
  scr_export_table(&registered);
  const char *missing[scr_export_last] = {};
  const uint32_t gaps = scr_exports_missing(missing, scr_export_last);
  EXPECT_EQ(registered + gaps, scr_export_last);
  for (uint32_t i = 0; i < gaps; ++i)
    EXPECT_EQ(sb_export_ordinal(lib_screen, missing[i], nullptr), sb_no_export) << missing[i];
  EXPECT_NE(globals_block()->instances[gb_instance_screen], nullptr);
}

TEST_F(module, TheInitialiserReadiesEachWorkSpaceAndMakesTheSharedObjectsOnce) {
  PWS *w = pws_preamble();
  w->screen_ready = 0;
  w->screen_depth = 7;
  EXPECT_EQ(ini_G_screen(), 1);
  EXPECT_EQ(w->screen_ready, 1);
  EXPECT_EQ(w->screen_depth, -1);
  const scr_shared_objects first = *scr_shared();
  EXPECT_NE(first.black_brush, nullptr);
  EXPECT_NE(first.black_pen, nullptr);
  EXPECT_NE(first.default_font, nullptr);
  EXPECT_NE(first.mono_bitmap, nullptr);
  EXPECT_NE(first.picture_stream, nullptr);
  bool found = false;
  for (int32_t i = 0; i < msg_version_count(); ++i)
    found = found || std::string(msg_version_text(i)) == "SCREEN 12.2(F)";
  EXPECT_TRUE(found);

  // A second work space is readied as well, and the objects stay the ones made first.
  on_thread([&] {
    PWS *other = pws_preamble();
    EXPECT_EQ(ini_G_screen(), 1);
    EXPECT_EQ(other->screen_ready, 1);
  });
  EXPECT_EQ(scr_shared()->black_brush, first.black_brush);
  EXPECT_EQ(scr_shared()->picture_stream, first.picture_stream);
}

TEST_F(module, PromptLevelAndPage) {
  PWS *w = pws_preamble();
  prompt_rec one{}, two{};
  one.generation = 7;
  two.generation = 9;
  w->prompt_recs[1] = &one;
  w->prompt_recs[2] = &two;
  EXPECT_EQ(get_pmt_level(0), 7);  // prompt 0 reads prompt 1
  EXPECT_EQ(get_pmt_level(2), 9);
  EXPECT_EQ(get_pmt_level(3), 0);  // no record
  EXPECT_EQ(get_pmt_level(600), 0);
  set_prompt_page(2, 3);
  EXPECT_EQ(two.page, 3);
  set_prompt_page(3, 4);    // no record: nothing happens
  set_prompt_page(600, 4);  // past the table: nothing happens
  w->prompt_recs[1] = w->prompt_recs[2] = nullptr;
}

TEST_F(module, ScreenNamesUpAndDownTheChain) {
  PWS *top = pws_preamble();
  memory_module *r_top = rctmp();
  fld_put_copy(r_top, 1, 1, "Main menu");
  top->screen_rec = r_top;
  PWS *child = CreatePWS(top);
  ASSERT_NE(child, nullptr);
  memory_module *r_child = rctmp();
  fld_put_copy(r_child, 1, 1, "Sales invoice");
  child->screen_rec = r_child;
  PutPWS(child);
  struct Case {
    int16_t level;
    const char *name;
  };
  const Case from_child[] = {
      {0, "Sales invoice"}, {5, "Sales invoice"}, {-1, "Main menu"}, {-2, ""}, {1, ""}};
  for (const Case &c : from_child) EXPECT_STREQ(get_screen_name(c.level), c.name) << c.level;
  PutPWS(top);
  EXPECT_STREQ(get_screen_name(1), "Sales invoice");
  EXPECT_STREQ(get_screen_name(-1), "");  // opened by the host: no parent
  top->screen_rec = nullptr;
  EXPECT_STREQ(get_screen_name(0), "");
  child->screen_rec = nullptr;
  sb_free_module(r_top);
  sb_free_module(r_child);
}

TEST_F(module, ColourOptionAndItsTranslucency) {
  PWS *w = pws_preamble();
  struct Case {
    const char *text;
    const char *colour;  // as trans_color reads it; null: the colour stays
    int32_t alpha;       // -1: the alpha stays
  };
  const Case cases[] = {
      {"x,c=ired,t=40", "_IRED", 40},
      {"x,t30,c=_blue", "_BLUE", 30},
      {"x,c=RGB(1,2,3),t=5", "_RGB(1,2,3)", 5},
      {"no options", nullptr, -1},
  };
  for (const Case &c : cases) {
    w->overlay_colour = 0x12345678;
    w->overlay_alpha = -1;
    parse_colour_option(c.text, w);
    if (c.colour)
      EXPECT_EQ(w->overlay_colour, trans_color(c.colour)) << c.text;
    else
      EXPECT_EQ(w->overlay_colour, 0x12345678u) << c.text;
    EXPECT_EQ(w->overlay_alpha, c.alpha) << c.text;
  }
  parse_colour_option(nullptr, w);  // nothing to read: nothing happens
}

}  // namespace
