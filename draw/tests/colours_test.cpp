// Colour schemes and colour names: lightening and darkening, colour names per thread, the
// default scheme, scheme elements written into the colour sets with their shades, the
// colour-scheme screen's prompts, and schemes read from slot 9 of a real database, applied by
// name or picked from the "Color Palette" list.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/record.h"
#include "draw/colours.h"
#include "draw/pens_fonts.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "record/lock_registry.h"
#include "record/record.h"
#include "record/writes.h"
#include "rt/field.h"
#include "testsupport/pws_env.h"

namespace {

// The global colour sets, all 14 of them, as one value.
using global_sets = std::vector<std::vector<uint32_t>>;

// Returns the sets in a fixed order that other code relies on: TearDown restores by position, and
// the default-scheme test reads saved_[5], which is scroll_set. A set added in the middle moves
// those indexes, and a set left out of the list would carry one test's colours into the next.
std::vector<uint32_t *> set_places(global_block *g) {
  return {g->bg_border_set,     g->bg_centre_set,    g->button_set,       g->hot_set,
          g->hover_set,         g->scroll_set,       g->veneer_set,       g->veneer_centre_set,
          g->display_patch_set, g->prompt_patch_set, g->display_mask_set, g->prompt_mask_set,
          g->list_row_set,      g->help_set};
}
// Copies gb_colour_set cells from each set into vectors of its own, so the result keeps its values
// when the live sets change and two snapshots can be compared with ==.
global_sets sets_now() {
  global_sets out;
  for (uint32_t *p : set_places(globals_block())) out.emplace_back(p, p + gb_colour_set);
  return out;
}

// A work space of its own; the colour sets are process-wide, so every test starts (and leaves
// them) as they were.
class colours_env : public pws_env {
 protected:
  // The snapshot is taken before pws_preamble and before a test body runs, so TearDown puts back
  // the sets as they stood then. A null work space ends the set-up at the fatal assertion, as the
  // tests use w_ without checking it.
  void SetUp() override {
    pws_env::SetUp();
    named_colours_install();
    saved_ = sets_now();
    w_ = pws_preamble();
    ASSERT_NE(w_, nullptr);
  }
  // Undoes the process-wide state first and calls the base TearDown last, because the screen data
  // is reached through w_.
  void TearDown() override {
    global_block *g = globals_block();
    // Walks over the addresses of the two pointers, not their values, so each brush can be deleted
    // and its global cleared in one pass. A pointer left set would be deleted again by the next
    // test's TearDown.
    for (void **b : {&g->bg_centre_brush, &g->bg_border_brush}) {
      if (*b) gfx_brush_delete(static_cast<gfx_brush *>(*b));
      *b = nullptr;
    }
    const std::vector<uint32_t *> places = set_places(g);
    for (size_t i = 0; i < places.size(); ++i)
      std::memcpy(places[i], saved_[i].data(), gb_colour_set * sizeof(uint32_t));
    g->scheme_request = nullptr;
    g->palette_display = 0;
    // Only the tests that put a record in the work space have screen data here; for the others the
    // pointer is null and is skipped.
    if (w_->screen_data) sb_free_module(w_->screen_data);
    w_->screen_data = nullptr;
    pws_env::TearDown();
  }

  // A scratch record with element names in field 1 and colour texts in field 2.
  static memory_module *elements(const std::vector<std::pair<const char *, const char *>> &lines) {
    // The caller owns the record and frees it with sb_free_module. Pair n goes to line n of both
    // fields, counted from 1, which is how a name stays with its colour.
    memory_module *r = rctmp();
    int16_t l = 1;
    for (const auto &[name, colour] : lines) {
      fld_put(r, 1, l, name);
      fld_put(r, 2, l, colour);
      ++l;
    }
    return r;
  }
  const uint32_t *nc() const { return globals_block()->named_colours; }

  PWS *w_ = nullptr;
  global_sets saved_;
};

TEST_F(colours_env, RgbAdjustLightensAndDarkensEachChannel) {
  struct Case {
    uint32_t colour;
    int32_t amount;
    uint32_t result;
  };
  // Worked for a channel of 128: +40 adds 40% of the remaining 127, giving 178 (0xB2); -40 keeps
  // 60% of 128, giving 76 (0x4C). Fractions are cut off. In the last row red is already 255 and
  // stays, while the two zero channels rise to 127 (0x7F).
  const Case cases[] = {
      {0x808080, 40, 0xB2B2B2},  {0x808080, -40, 0x4C4C4C},
      {0x02123456, 0, 0x123456},  // the high byte goes
      {0x123456, 100, 0xFFFFFF}, {0x123456, -100, 0x000000},
      {0x123456, 250, 0xFFFFFF},  // beyond 100 counts as 100
      {0x0000FF, 50, 0x7F7FFF},   // each channel on its own
  };
  for (const Case &c : cases)
    EXPECT_EQ(rgb_adjust(c.colour, c.amount), c.result)
        << std::hex << c.colour << " " << std::dec << c.amount;
}

TEST_F(colours_env, ColourNamesAndRgbTexts) {
  EXPECT_STREQ(color_name(nc()[nc_ired]), "IRed");
  EXPECT_STREQ(color_name(nc()[nc_black]), "Black");
  EXPECT_STREQ(color_name(nc()[nc_dkcopper]), "DkCopper");
  EXPECT_STREQ(color_name(gfx_rgb(1, 2, 3)), "rgb(1,2,3)") << "red first";
  EXPECT_STREQ(color_name(nc()[nc_extra1]), "rgb(128,128,0)") << "the extra colours have no name";
  // Each named colour must survive the trip to text and back, including those without a name,
  // whose text is the "rgb(" form.
  for (int i = 0; i < named_colour_count; ++i)
    EXPECT_EQ(trans_color(color_name(nc()[i])), nc()[i]) << named_colour_name(i);
}

TEST_F(colours_env, ColourNameBufferBelongsToItsThread) {
  // Keeps the pointer, not a copy, across the other thread's call: with one shared buffer the last
  // check would read "rgb(200,100,50)".
  const char *mine = color_name(gfx_rgb(10, 20, 30));
  on_thread([] { EXPECT_STREQ(color_name(gfx_rgb(200, 100, 50)), "rgb(200,100,50)"); });
  EXPECT_STREQ(mine, "rgb(10,20,30)") << "another thread's name overwrote this one";
}

TEST_F(colours_env, DefaultSchemeFillsTheGlobalSetsOnce) {
  global_block *g = globals_block();
  // With 192 a channel, light3 is 192 + 63 x 10 / 25 = 217 (0xD9) and dark3 is 192 - 192 x 10 / 70
  // = 165 (0xA5).
  const uint32_t lt = nc()[nc_ltgray];  // 192 a channel
  EXPECT_EQ(color_scheme(), 0);
  EXPECT_EQ(g->bg_border_set[cs_fill], lt);
  EXPECT_EQ(g->bg_border_set[cs_light3], 0xD9D9D9u) << "LtGray raised by (255 - x) x 10 / 25";
  EXPECT_EQ(g->bg_border_set[cs_dark3], 0xA5A5A5u) << "LtGray lowered by x x 10 / 70";
  EXPECT_EQ(g->hover_set[cs_face], 0xEED2C1u);
  EXPECT_EQ(g->help_set[cs_face], 0xE1FFFFu);
  EXPECT_EQ(g->display_mask_set[cs_fill_prot], lt);
  EXPECT_EQ(g->scroll_set[cs_text], saved_[5][cs_text]) << "empty cells are left";
  EXPECT_EQ(g->prompt_patch_set[cs_light2], nc()[nc_ired]);
  EXPECT_EQ(std::memcmp(w_->display_patch_set, g->display_patch_set, 64), 0)
      << "an empty work space takes the default scheme too";

  // A marker value that the default scheme would replace. It shows that the second call, which
  // returns 1, leaves the global sets alone.
  g->button_set[cs_face] = 0x123456;
  EXPECT_EQ(color_scheme(), 1) << "the work space's display patch set is filled";
  EXPECT_EQ(g->button_set[cs_face], 0x123456u);
}

// The slots a scheme element writes.
TEST_F(colours_env, ElementsWriteTheirSlotsAndShades) {
  global_block *g = globals_block();
  color_scheme();
  struct Case {
    const char *element;
    const char *colour;
    uint32_t *set;
    int slot;
    uint32_t expected;
  };
  // Red is the lowest byte: 128 is 0x80, 96 is 0x60 and 64 is 0x40. Raised by 40, the channels
  // become 178, 159 and 140, so the first row expects 0x8C9FB2.
  const uint32_t c = 0x00406080;  // what "RGB(128,96,64)" stands for, without the high byte
  // One element can reach several sets, so "Display patch bottom" has a row for the mask's fill
  // and one for a patch shade. The set is not always the one the element's name suggests:
  // "Background border text" is looked up in bg_centre_set. A fill keeps the 0x02 high byte of an
  // RGB text, while the shades have none.
  const Case cases[] = {
      {"Display patch top", "RGB(128,96,64)", w_->display_patch_set, cs_light, rgb_adjust(c, 40)},
      {"Display patch bottom", "RGB(128,96,64)", w_->display_mask_set, cs_fill, c | 0x02000000},
      {"Display patch bottom", "RGB(128,96,64)", w_->display_patch_set, cs_dark3,
       rgb_adjust(c, -20)},
      {"Prompt patch bottom", "RGB(128,96,64)", w_->prompt_mask_set, cs_fill, c | 0x02000000},
      {"Display mask", "RGB(128,96,64)", w_->display_mask_set, cs_back_prot, rgb_adjust(c, -20)},
      {"Prompt mask text", "RGB(128,96,64)", w_->prompt_mask_set, cs_hilite, rgb_adjust(c, 25)},
      {"Mouse touchline", "RED", w_->prompt_mask_set, cs_top, nc()[nc_red]},
      {"Multiline separator", "RED", w_->prompt_mask_set, cs_separator, nc()[nc_red]},
      {"Multiline separator", "BLUE", w_->display_mask_set, cs_separator, nc()[nc_blue]},
      {"Scrollbar track", "RED", g->scroll_set, cs_fill, nc()[nc_red]},
      {"Background border text", "RED", g->bg_centre_set, cs_text, nc()[nc_red]},
      {"Background center text", "BLUE", g->bg_border_set, cs_text, nc()[nc_blue]},
      {"Background border top", "RED", g->help_set, cs_fill, nc()[nc_red]},
      {"Background center", "RGB(128,96,64)", g->bg_centre_set, cs_dark2, rgb_adjust(c, -30)},
      {"Veneer text", "RGB(128,96,64)", g->veneer_set, cs_hilite, rgb_adjust(c, 25)},
  };
  // Each row is applied from a record with a single line and checked at once, before a later row
  // can write the same slot. The sets are not reset between rows, so the comparison after the loop
  // sees the sum of them all.
  for (const Case &k : cases) {
    memory_module *r = elements({{k.element, k.colour}});
    put_color(1, r);
    sb_free_module(r);
    EXPECT_EQ(k.set[k.slot], k.expected) << k.element << " slot " << k.slot;
  }
  EXPECT_EQ(std::memcmp(g->display_mask_set, w_->display_mask_set, 64), 0)
      << "the work space's sets become the global copies";
}

TEST_F(colours_env, ButtonTopAloneShadesFromTheAverageWithTheOldBottom) {
  global_block *g = globals_block();
  // The old bottom has red 0x60, green 0x40 and blue 0x20. It is set directly because the record
  // names only the top, and the shades need both ends.
  g->button_set[cs_face] = 0x00204060;
  memory_module *r = elements({{"Button top", "RGB(160,128,96)"}});
  put_color(1, r);
  sb_free_module(r);
  // 160 is 0xA0, so the stored top is 0x026080A0: the colour text's own value with its high byte,
  // not the average used for the shades.
  EXPECT_EQ(g->button_set[cs_top], 0x02608000u | 160);
  const uint32_t avg = 0x00406080;  // (0x60 + 0xA0) / 2, (0x40 + 0x80) / 2, (0x20 + 0x60) / 2
  EXPECT_EQ(g->button_set[cs_light], rgb_adjust(avg, 40));
  EXPECT_EQ(g->button_set[cs_dark3], rgb_adjust(avg, -20));
  EXPECT_EQ(g->button_set[cs_face], 0x00204060u) << "the bottom stays";
}

TEST_F(colours_env, UnknownElementWritesNothingAndAnEmptyColourEndsTheLines) {
  // Fills the sets first, so that the later comparison is not disturbed by a first filling from
  // the default scheme.
  color_scheme();
  const global_sets before = sets_now();
  // Reads the work space's four sets afresh at each call, 16 cells from each, so the same lambda
  // serves for the state before and after.
  auto own_sets = [&] {
    std::vector<uint32_t> v;
    for (const uint32_t *p :
         {w_->display_patch_set, w_->prompt_patch_set, w_->display_mask_set, w_->prompt_mask_set})
      v.insert(v.end(), p, p + 16);
    return v;
  };
  const std::vector<uint32_t> own_before = own_sets();
  // The third line is a valid element with a valid colour. It would change the display patch text
  // if the loop went on past the empty colour, so unchanged sets prove that it stopped there.
  memory_module *r = elements(
      {{"Nothing at all", "RED"}, {"Display patch top", ""}, {"Display patch text", "RED"}});
  put_color(0, r);
  sb_free_module(r);
  EXPECT_EQ(own_sets(), own_before);
  EXPECT_EQ(sets_now(), before);
}

// The colour-scheme screen: its prompts are the running screen's values (slot 0).
class scheme_screen : public colours_env {
 protected:
  void SetUp() override {
    colours_env::SetUp();
    // The record is released by the base fixture's TearDown, so this class needs none of its own.
    w_->screen_data = rctmp();
    ASSERT_EQ(fld_slot_mmd(0, scheme_prompt_elements), w_->screen_data)
        << "the screen library resolves slot 0 to the work space's screen data";
    for (int e = 0; e < scheme_element_count; ++e)
      fld_put(w_->screen_data, scheme_prompt_elements, static_cast<int16_t>(e + 1),
              scheme_elements[e]);
  }
  // The value ends at a zero byte or at 0xFF, and an empty value gives an empty string. The cast
  // to unsigned char matters where char is signed: there a 0xFF byte reads as -1 and would never
  // equal 0xFF.
  std::string prompt_line(int16_t prompt, int16_t line) {
    const char *t = fld_text(nullptr, prompt, line);
    size_t n = 0;
    while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
    return std::string(t, n);
  }
};

TEST_F(scheme_screen, CurrentColoursFillTheColourAndSampleLines) {
  color_scheme();
  // Set after color_scheme, so the default scheme cannot replace the ruby before
  // load_current_colors reads it.
  w_->display_mask_set[cs_separator] = nc()[nc_ruby];
  load_current_colors();
  EXPECT_EQ(prompt_line(scheme_prompt_colours, 26), "Ruby") << "the separator's colour";
  EXPECT_EQ(prompt_line(scheme_prompt_samples, 26), "{{c=Ruby,hl40,15}}");
  EXPECT_EQ(prompt_line(scheme_prompt_colours, 1), color_name(w_->display_patch_set[cs_top]));
}

// At file scope because the callback is a plain function and cannot capture a test's variable; the
// test zeroes it before use.
int repaints = 0;
void count_repaint(PWS *) {
  ++repaints;
}

TEST_F(scheme_screen, EditedColoursApplyAndRepaintTheScreen) {
  color_scheme();
  repaints = 0;
  const colour_services services{count_repaint};
  colours_set_services(&services);
  // Arbitrary cursor values. Applying the colours and repainting must leave the cursor where the
  // user had it, which is checked below.
  w_->cur_prompt = 11;
  w_->cur_line = 3;
  fld_put(nullptr, scheme_prompt_colours, 1, "red");
  fld_put(nullptr, scheme_prompt_colours, 2, "blue");
  // A null record makes put_color read the running screen's prompts, which were filled just above
  // through the same null record.
  put_color(0, nullptr);
  EXPECT_EQ(w_->display_patch_set[cs_top], nc()[nc_red]);
  EXPECT_EQ(w_->display_patch_set[cs_face], nc()[nc_blue]);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(w_->cur_prompt, 11);
  EXPECT_EQ(w_->cur_line, 3);

  // With the colour-scheme screen open, the colour texts and samples are written back.
  w_->scheme_mode = 1;
  put_color(2, nullptr);
  EXPECT_EQ(prompt_line(scheme_prompt_colours, 2), "BLUE");
  EXPECT_EQ(prompt_line(scheme_prompt_samples, 2), "{{c=BLUE,hl40,15}}");
  w_->scheme_mode = 0;
  colours_set_services(nullptr);
}

// Colour-scheme records in slot 9 of a database made with the record engine.
class scheme_records_db : public colours_env {
 protected:
  void SetUp() override {
    colours_env::SetUp();
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char name[] = "/tmp/vanta_paint_db_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    if (const char *t = std::getenv("TMPDIR")) tmpdir_was_ = t;
    setenv("TMPDIR", folder_.c_str(), 1);  // the temporary index library lands here
    const std::string path = folder_ + "/ACME.DB";
    ASSERT_EQ(rec_create_database(path.c_str()), 0);
    db_ = toropen(path.c_str());
    ASSERT_GT(db_, 0);
    write_schemes();
  }
  // The order matters: the lock registry stops while its work space still exists, the databases
  // are closed before their folder is deleted, and the base TearDown comes last.
  void TearDown() override {
    lock_registry_stop();  // the first record lock started it; its work space goes next
    for (int16_t n = 1; n <= rec_db_highest; ++n)
      if (globals_block()->db_handle[n]) torclose(n);
    // With an error_code, remove_all reports a failure instead of throwing, so the rest of the
    // clean-up still runs.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    if (tmpdir_was_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", tmpdir_was_.c_str(), 1);
    colours_env::TearDown();
  }

  // Three schemes: "Ocean" and "Desert" in use, "Old" of an earlier version.
  void write_schemes() {
    // Each scheme is one line across all fields: name, version, then element e in field e + 2.
    // Lines and elements count from 1 and the arrays from 0, hence s - 1.
    memory_module *m = rcalc(db_, 1000 + scheme_slot);
    ASSERT_NE(m, nullptr);
    const char *names[] = {"Ocean", "Old", "Desert"};
    const char *versions[] = {"V2", "V1", "V2"};
    const char *tops[] = {"BLUE", "RED", "BROWN"};
    for (int16_t s = 1; s <= 3; ++s) {
      fld_put(m, scheme_field_names, s, names[s - 1]);
      fld_put(m, scheme_field_versions, s, versions[s - 1]);
      for (int16_t e = 1; e <= scheme_element_count; ++e)
        fld_put(m, static_cast<int16_t>(e + 2), s, e == 1 ? tops[s - 1] : "LTGRAY");
    }
    // Must follow the loop, which gives this field LTGRAY for every scheme. Field 17 is 15 + 2.
    fld_put(m, 3 + 14, 1, "RGB(1,2,3)");  // Ocean's button top (element 15)
    ASSERT_GT(rcwrt(db_, m), 0);
    sb_free_module(m);
  }

  std::string folder_;
  std::string tmpdir_was_;
  int16_t db_ = 0;
};

TEST_F(scheme_records_db, SchemeIsAppliedByNameOnlyInItsVersion) {
  EXPECT_EQ(set_system_colors("Ocean", 0), 0);
  EXPECT_EQ(w_->display_patch_set[cs_top], nc()[nc_blue]);
  EXPECT_EQ(w_->display_patch_set[cs_light], rgb_adjust(nc()[nc_blue], 40));
  // RGB(1,2,3) with red lowest is 0x030201, plus the 0x02 high byte.
  EXPECT_EQ(globals_block()->button_set[cs_top], 0x02030201u);
  EXPECT_EQ(globals_block()->display_patch_set[cs_top], nc()[nc_blue]);

  EXPECT_EQ(set_system_colors("Old", 0), 1) << "a scheme of another version is never applied";
  EXPECT_EQ(set_system_colors("ocean", 0), 1) << "names are compared with their case";
  // Still Ocean's blue, so the two refused calls wrote nothing to the display patch.
  EXPECT_EQ(w_->display_patch_set[cs_top], nc()[nc_blue]);
  EXPECT_EQ(set_system_colors("Desert", 0), 0);
  EXPECT_EQ(w_->display_patch_set[cs_top], nc()[nc_brown]);
  EXPECT_EQ(globals_block()->scheme_request, nullptr) << "no pointer to the caller's text stays";

  gfx_trivertex v[2];
  ASSERT_EQ(scheme_gradient_colours(grad_patch, v), 1);
  // A vertex holds 16-bit channels, so the 8-bit red is scaled by 256. The first vertex takes the
  // patch's top colour, which is Desert's brown.
  EXPECT_EQ(v[0].red, gfx_red(nc()[nc_brown]) * 256);
  EXPECT_NE(globals_block()->bg_centre_brush, nullptr);
}

TEST_F(scheme_records_db, PaletteListsTheSchemesInUseNewestFirst) {
  w_->pmt_ctl.end_key = '*';
  std::strcpy(w_->input_buf, "typed");
  msg_script_answer("2");
  EXPECT_EQ(getcolor(), 0);
  const int asked = logged("Color Palette");
  ASSERT_GE(asked, 0);
  const std::string question = msg_log_text(asked);
  EXPECT_NE(question.find("1. Ocean"), std::string::npos) << question;
  EXPECT_NE(question.find("2. Desert"), std::string::npos) << question;
  EXPECT_EQ(question.find("Old"), std::string::npos) << "a V1 scheme is listed";
  EXPECT_STREQ(w_->input_buf, "Desert");
  EXPECT_STREQ(w_->pick_list.caption, "Color Palette");

  // Nothing chosen: the "*" goes again; a typed text that matches nothing lists nothing.
  msg_script_answer("0");
  EXPECT_EQ(getcolor(), 0);
  EXPECT_STREQ(w_->input_buf, "");
  // Clears the request key and the earlier pick list, so that only the wildcard in the typed text
  // can bring up the next list.
  w_->pmt_ctl.end_key = 0;
  std::memset(&w_->pick_list, 0, sizeof w_->pick_list);
  std::strcpy(w_->input_buf, "O*");
  msg_script_answer("1");
  EXPECT_EQ(getcolor(), 0) << "a typed wildcard lists the schemes it matches";
  EXPECT_STREQ(w_->input_buf, "Ocean");
  // The first list held "2. Desert", so this passes only if logged finds the latest list.
  EXPECT_EQ(std::string(msg_log_text(logged("Color Palette"))).find("2."), std::string::npos)
      << "only Ocean matches O* (Old is not in use)";
  // No answer is scripted for this call or the next: both return 1 without offering a list.
  std::strcpy(w_->input_buf, "Z*");
  EXPECT_EQ(getcolor(), 1);
  std::strcpy(w_->input_buf, "Ocean");
  EXPECT_EQ(getcolor(), 1) << "no wildcard, no request: nothing to do";
}

}  // namespace
