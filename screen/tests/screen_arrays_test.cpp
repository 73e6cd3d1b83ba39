// Prompt arrays: the sample screen compiled and built into prompt records whose numbers match
// its source, at full and at half scale; defaults from prompt 1, the screen's scroll bars, the
// limits of the table, re-reading one prompt and copying its cells out.
#include <cstring>
#include <string>
#include <vector>

#include "common/screen.h"
#include "platform/win/heap.h"
#include "prompt_record.h"
#include "rt/field.h"
#include "screen/defs/screen_source.h"
#include "testsupport/pws_env.h"

namespace {

const std::string sample_path = std::string(VANTA_SOURCE_DIR) + "/data/screens/sample.scr";

struct geometry {
  uint16_t x, y, width, height;
};

class screen_arrays : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    global_block *gb = globals_block();
    std::strcpy(gb->default_font, "MS Sans Serif");
    std::strcpy(gb->default_font2, "Courier New");
    gb->default_font_size = 10;
    gb->default_font_size2 = 12;
    w = pws_preamble();
    msg_log_clear();  // the new work space's libraries log their versions
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override {
    if (rec) sb_free_module(rec);
    scr_output_free(&out);
    pws_env::TearDown();
  }

  // The sample screen's record.
  memory_module *sample() {
    scr_output_init(&out);
    EXPECT_EQ(scr_compile_file(&out, sample_path.c_str(), nullptr, nullptr), scr_ok)
        << (out.error_count ? out.errors[0] : "");
    EXPECT_EQ(out.count, 1u);
    return out.count ? out.records[0].mmd : nullptr;
  }
  // A record with the given per-prompt fields, each a whole field text.
  memory_module *record(std::initializer_list<std::pair<int16_t, std::string>> fields) {
    rec = sb_alloc_module(256);
    for (const auto &[f, text] : fields) EXPECT_EQ(fld_put(rec, f, 0, text.c_str()), fld_ok);
    return rec;
  }
  prompt_rec *p(int n) const { return w->prompt_recs[n]; }
  static std::string repeat(const std::string &elem, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "\xFF" : "") + elem;
    return s;
  }

  PWS *w = nullptr;
  scr_output out{};
  memory_module *rec = nullptr;
};

void expect_cell(const prompt_cell &c, geometry g, const char *which, const char *label) {
  EXPECT_EQ(c.x, g.x) << label << " " << which << " x";
  EXPECT_EQ(c.y, g.y) << label << " " << which << " y";
  EXPECT_EQ(c.width, g.width) << label << " " << which << " width";
  EXPECT_EQ(c.height, g.height) << label << " " << which << " height";
}

// Prompt numbers of the sample, in source order.
enum { TITLE = 1, CUST, DATE, ITEM, QTY, PRICE, NOTES, BAR, SAMPLE_PROMPTS = BAR };

TEST_F(screen_arrays, SampleBuildsPromptRecordsThatMatchItsSource) {
  nullscreenarrays(sample());
  ASSERT_EQ(w->maxprompt, SAMPLE_PROMPTS + 2) << "eight prompts and the screen's two bars";
  EXPECT_STREQ(w->font_names[0], "MS SANS SERIF");
  EXPECT_EQ(w->font_names[w->patch_font], std::string("MS SANS SERIF"));
  EXPECT_EQ(w->font_names[w->mask_font], std::string("COURIER NEW"));
  EXPECT_EQ(w->has_required, 1);
  EXPECT_EQ(w->first_patch, &p(1)->patch);
  EXPECT_EQ(w->first_mask, &p(1)->mask);

  struct row {
    int n;
    const char *label;
    uint32_t flags, flags2;
    geometry patch, mask;
    uint16_t group, page_lines;
    int16_t max_lines;
    uint8_t page, shown, fill;
    uint16_t order, input_width;
  };
  // Sizes 300 x 30 of NOTES' patch come from prompt 1, which its source leaves out.
  const row rows[] = {
      {TITLE,
       "TITLE",
       pr_no_auto_place,
       0,
       {10, 4, 300, 30},
       {0, 0, 0, 0},
       0,
       1,
       -1,
       0,
       0,
       0,
       0,
       0},
      {CUST,
       "CUST",
       pr_required,
       0,
       {10, 50, 80, 20},
       {90, 50, 120, 20},
       0,
       1,
       -1,
       0,
       0,
       0,
       ITEM,
       0},
      {DATE,
       "DATE",
       pr_date_defaults | pr_no_stored,
       0,
       {230, 50, 40, 20},
       {270, 50, 70, 20},
       0,
       1,
       -1,
       1,
       0,
       0,
       0,
       0},
      {ITEM, "ITEM", 0, 0, {10, 80, 100, 18}, {10, 98, 100, 54}, ITEM, 3, 50, 0, 0, '_', 0, 0},
      {QTY, "QTY", 0, 0, {110, 80, 60, 18}, {110, 98, 60, 54}, ITEM, 3, 50, 0, 0, 0, 0, 0},
      {PRICE,
       "PRICE",
       0,
       pr2_supervisor,
       {170, 80, 80, 18},
       {170, 98, 80, 54},
       ITEM,
       3,
       50,
       0,
       0,
       0,
       0,
       0},
      {NOTES,
       "NOTES",
       0,
       pr2_grow_lines,
       {10, 160, 300, 30},
       {70, 160, 280, 36},
       0,
       2,
       -1,
       255,
       255,
       0,
       0,
       40},
      {BAR,
       "BAR",
       pr_vbar,
       pr2_scroll_bar,
       {350, 98, 16, 54},
       {350, 114, 16, 20},
       0,
       1,
       -1,
       0,
       0,
       0,
       0,
       0},
  };
  for (const row &r : rows) {
    const prompt_rec *q = p(r.n);
    ASSERT_NE(q, nullptr) << r.label;
    EXPECT_EQ(q->flags, r.flags) << r.label;
    EXPECT_EQ(q->flags2, r.flags2) << r.label;
    expect_cell(q->patch, r.patch, "patch", r.label);
    expect_cell(q->mask, r.mask, "mask", r.label);
    EXPECT_EQ(q->group, r.group) << r.label;
    EXPECT_EQ(q->page_lines, r.page_lines) << r.label;
    EXPECT_EQ(q->max_lines, r.max_lines) << r.label;
    EXPECT_EQ(q->page, r.page) << r.label;
    EXPECT_EQ(q->shown, r.shown) << r.label;
    EXPECT_EQ(q->fill_char, r.fill) << r.label;
    EXPECT_EQ(q->order, r.order) << r.label;
    EXPECT_EQ(q->input_width, r.input_width) << r.label;
    // Fonts, sizes (sixteenths of the base sizes 10 and 12), colours and styles default to
    // prompt 1's; TITLE names its own patch font.
    EXPECT_EQ(w->font_names[q->patch.font], std::string(r.n == TITLE ? "Arial" : "MS SANS SERIF"))
        << r.label;
    EXPECT_EQ(q->mask.font, w->mask_font) << r.label;
    EXPECT_EQ(q->patch.font_size, 24 * 10 / 16) << r.label;
    EXPECT_EQ(q->mask.font_size, 16 * 12 / 16) << r.label;
    EXPECT_EQ(q->patch.colour1, 0x80) << r.label;
    EXPECT_EQ(q->patch.colour2, 0xFFFFFF) << r.label;
    EXPECT_EQ(q->patch.style, 0x10u) << r.label;
  }
  // Cells one by one where the source gives them.
  EXPECT_EQ(p(CUST)->mask.edge_top, 1);
  EXPECT_EQ(p(CUST)->mask.edge_bottom, 1);
  EXPECT_EQ(p(CUST)->mask.edge_left, 3);
  EXPECT_EQ(p(CUST)->mask.edge_right, 3);
  EXPECT_EQ(p(QTY)->mask.shift_x, -4);
  EXPECT_EQ(p(ITEM)->patch.shift_x, 0) << "shifts have no default";
  EXPECT_EQ(p(NOTES)->mask.style & pr_style_grow_lines, pr_style_grow_lines);
  EXPECT_EQ(p(NOTES)->mask.style2 & pr_style_grow_lines, pr_style_grow_lines);
  EXPECT_EQ(p(BAR)->patch.edge_top, 16);
  EXPECT_EQ(p(BAR)->patch.edge_bottom, 16);
  EXPECT_EQ(p(BAR)->mask.edge_top, 20 - 4) << "a vertical thumb's insets follow its height";
  EXPECT_EQ(p(BAR)->mask.edge_bottom, 20 - 4);

  // The screen's own hidden scroll bars.
  EXPECT_EQ(p(SAMPLE_PROMPTS + 1)->flags, 0x80020020u);
  EXPECT_EQ(p(SAMPLE_PROMPTS + 2)->flags, 0x80024000u);
  for (int n : {SAMPLE_PROMPTS + 1, SAMPLE_PROMPTS + 2}) {
    EXPECT_EQ(p(n)->flags2, pr2_scroll_bar);
    EXPECT_EQ(p(n)->page_lines, 1);
  }
  ASSERT_NE(p(SAMPLE_PROMPTS + 3), nullptr) << "the slot after the last is kept empty";
  EXPECT_EQ(p(SAMPLE_PROMPTS + 3)->flags, 0u);
}

TEST_F(screen_arrays, HalfScaleMovesEveryCellAndKeepsThemTouching) {
  w->x_scale_pct = w->y_scale_pct = 50;
  nullscreenarrays(sample());
  struct row {
    int n;
    const char *label;
    geometry patch, mask;
  };
  // ITEM's and QTY's masks start right below their patches: after scaling they overlap them by
  // one pixel instead of leaving a seam.
  const row rows[] = {
      {TITLE, "TITLE", {5, 2, 150, 15}, {0, 0, 0, 0}},
      {CUST, "CUST", {5, 25, 40, 10}, {45, 25, 60, 10}},
      {ITEM, "ITEM", {5, 40, 50, 9}, {5, 48, 50, 28}},
      {QTY, "QTY", {55, 40, 30, 9}, {55, 48, 30, 28}},
      {NOTES, "NOTES", {5, 80, 150, 15}, {35, 80, 140, 18}},
      {BAR, "BAR", {175, 49, 8, 27}, {175, 57, 8, 10}},
  };
  for (const row &r : rows) {
    expect_cell(p(r.n)->patch, r.patch, "patch", r.label);
    expect_cell(p(r.n)->mask, r.mask, "mask", r.label);
  }
  // Edges of 1 stay 1; 3 halves to 1; a vertical bar's top edge scales without its first pixel.
  EXPECT_EQ(p(CUST)->mask.edge_top, 1);
  EXPECT_EQ(p(CUST)->mask.edge_left, 1);
  EXPECT_EQ(p(CUST)->mask.edge_right, 1);
  EXPECT_EQ(p(BAR)->patch.edge_top, 8);
  EXPECT_EQ(p(BAR)->patch.edge_bottom, 8);
  EXPECT_EQ(p(QTY)->mask.shift_x, -2);
  EXPECT_EQ(p(NOTES)->input_width, 20);
  EXPECT_EQ(p(NOTES)->page_lines, 1) << "two lines at half the height";
  EXPECT_EQ(p(ITEM)->page_lines, 3) << "lines that do not follow the window stay";
  EXPECT_EQ(p(TITLE)->patch.font_size, 15) << "fonts are not scaled here";
}

TEST_F(screen_arrays, FullScaleChangesNoGeometry) {
  w->x_scale_pct = w->y_scale_pct = 100;
  memory_module *r = sample();
  nullscreenarrays(r);
  const prompt_rec before = *p(ITEM);
  w->x_scale_pct = w->y_scale_pct = 0;  // not set yet counts as 100
  nullscreenarrays(r);
  EXPECT_EQ(w->x_scale_pct, 100);
  EXPECT_EQ(std::memcmp(&before.patch, &p(ITEM)->patch, sizeof before.patch), 0);
  EXPECT_EQ(std::memcmp(&before.mask, &p(ITEM)->mask, sizeof before.mask), 0);
}

TEST_F(screen_arrays, ElementValuesAndTheirDefaults) {
  // Prompt 1 gives the defaults; prompt 2 leaves width, page lines and limits empty.
  nullscreenarrays(record({{scr_field::patch_text,
                            "A\xFF"
                            "B\xFF"
                            "C\xFF"
                            "D"},
                           {scr_field::patch_width,
                            "77\xFF\xFF"
                            "5"},
                           {scr_field::patch_shift_x, "3"},
                           {scr_field::page,
                            "2\xFF"
                            "2,3\xFF"
                            "12\xFF"
                            "3,12"},
                           {scr_field::page_lines,
                            "0\xFF\xFF"
                            "4"},
                           {scr_field::max_lines,
                            "\xFF"
                            "0\xFF"
                            "9"},
                           {scr_field::fill_char,
                            "\\t\xFF"
                            "*\xFF\xFF"},
                           {scr_field::visibility,
                            "1\xFF-\xFF"
                            "0"}}));
  ASSERT_EQ(w->maxprompt, 4 + 2);
  EXPECT_EQ(p(2)->patch.width, 77) << "empty element: prompt 1's width";
  EXPECT_EQ(p(3)->patch.width, 5);
  EXPECT_EQ(p(2)->patch.shift_x, 0) << "empty shift: 0, not prompt 1's";
  const uint8_t pages[] = {2, 255, 12, 255};
  const uint16_t lines[] = {1, 1, 4, 1};
  const int16_t max_lines[] = {-1, -1, 9, -1};
  const uint8_t fills[] = {'\t', '*', 0, 0};
  const uint8_t shown[] = {1, 255, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p(i + 1)->page, pages[i]) << i + 1;
    EXPECT_EQ(p(i + 1)->page_lines, lines[i]) << i + 1;
    EXPECT_EQ(p(i + 1)->max_lines, max_lines[i]) << i + 1;
    EXPECT_EQ(p(i + 1)->fill_char, fills[i]) << i + 1;
    EXPECT_EQ(p(i + 1)->shown, shown[i]) << i + 1;
  }
}

TEST_F(screen_arrays, PromptCountComesFromTextsOrPicturesAndStopsAt510) {
  struct count_case {
    int texts, pictures, prompts;
  };
  const count_case cases[] = {{3, 5, 5}, {600, 0, 510}, {0, 0, 0}};
  for (const count_case &c : cases) {
    if (rec) sb_free_module(rec);
    rec = sb_alloc_module(4096);
    if (c.texts) fld_put(rec, scr_field::patch_text, 0, repeat("t", c.texts).c_str());
    if (c.pictures) fld_put(rec, scr_field::mask, 0, repeat("X", c.pictures).c_str());
    if (!c.texts && !c.pictures) fld_put(rec, scr_field::help, 0, "only help");
    w->maxprompt = 99;
    nullscreenarrays(rec);
    EXPECT_EQ(w->maxprompt, c.prompts ? c.prompts + 2 : 0) << c.texts << "/" << c.pictures;
  }
}

TEST_F(screen_arrays, FullScreenWritesNothingPastTheTable) {
  rec = sb_alloc_module(4096);
  fld_put(rec, scr_field::patch_text, 0, repeat("t", scr_max_prompts).c_str());
  w->screen_ready = 0x5A5A;  // the field right after the table
  nullscreenarrays(rec);
  EXPECT_EQ(w->maxprompt, scr_max_prompts + 2);
  EXPECT_TRUE(pr_is_vbar(p(pws_prompts)));
  EXPECT_EQ(w->screen_ready, 0x5A5A);
}

TEST_F(screen_arrays, PopUpsAndScreensThatSaySoGetNoScrollBars) {
  memory_module *r = record({{scr_field::patch_text,
                              "a\xFF"
                              "b"}});
  w->popup_active = 1;
  nullscreenarrays(r);
  EXPECT_EQ(w->maxprompt, 2);
  w->popup_active = 0;
  const uint8_t modal[2] = {scr_flag_modal, 0};
  fld_put(r, scr_field::screen_flags_item, 2, reinterpret_cast<const char *>(modal));
  nullscreenarrays(r);
  EXPECT_EQ(w->maxprompt, 2);
}

TEST_F(screen_arrays, ScrollBarStateSurvivesARebuildAndRecordsStayInPlace) {
  memory_module *r = sample();
  nullscreenarrays(r);
  prompt_rec *bar = p(BAR);
  bar->mask.scroll_value = 7;
  bar->patch.scroll_value = 40;
  p(CUST)->marks = pr_mark_mouse_unrun;
  nullscreenarrays(r);
  EXPECT_EQ(p(BAR), bar) << "records are reused, pointers to them stay valid";
  EXPECT_EQ(p(BAR)->mask.scroll_value, 7);
  EXPECT_EQ(p(BAR)->patch.scroll_value, 40);
  EXPECT_EQ(p(CUST)->marks, 0) << "everything else is built afresh";
}

TEST_F(screen_arrays, NothingIsBuiltFromNoRecordOrWhenTheWorkSpaceSaysSo) {
  w->maxprompt = 3;
  nullscreenarrays(nullptr);
  memory_module *empty = sb_alloc_module(64);
  nullscreenarrays(empty);
  sb_free_module(empty);
  w->pws_flags12 |= pws12_no_arrays;
  nullscreenarrays(sample());
  EXPECT_EQ(w->maxprompt, 3);
  EXPECT_EQ(p(1), nullptr);
}

TEST_F(screen_arrays, OutOfMemoryLeavesNoPromptWithoutItsRecord) {
  win_heap *heap = w->priv_heap;
  w->priv_heap = nullptr;  // every allocation fails
  nullscreenarrays(sample());
  w->priv_heap = heap;
  EXPECT_GE(logged("Out of prompt memory in NULLSCREENARRAYS"), 0);
  for (int n = 1; n <= w->maxprompt; ++n) EXPECT_NE(p(n), nullptr) << n;
}

TEST_F(screen_arrays, The65thFontIsRefusedOnceAndTakesFontZero) {
  std::string fonts;
  for (int i = 0; i < 70; ++i)
    fonts += (i ? "\xFF"
                  "F"
                : "F") +
             std::to_string(i);
  nullscreenarrays(
      record({{scr_field::patch_text, repeat("t", 70)}, {scr_field::patch_font, fonts}}));
  EXPECT_EQ(msg_log_count(), 1) << "one message for the whole screen";
  EXPECT_GE(logged("Only 64 fonts may be used at once."), 0);
  EXPECT_STREQ(w->font_names[p(62)->patch.font], "F61");
  EXPECT_EQ(p(70)->patch.font, 0);
}

TEST_F(screen_arrays, RereadingThePromptTakesItsChangedFields) {
  memory_module *r = sample();
  w->x_scale_pct = w->y_scale_pct = 50;
  nullscreenarrays(r);
  const uint32_t style = p(NOTES)->mask.style;
  fld_put(r, scr_field::patch_x, NOTES, "40");
  fld_put(r, scr_field::patch_font_size, NOTES, "9");
  fld_put(r, scr_field::mask_style, NOTES, "5");
  fld_put(r, scr_field::visibility, NOTES, "0");
  fld_put(r, scr_field::bitmap_width, NOTES, "");
  p(NOTES)->bitmap_width = 33;
  w->cur_prompt = NOTES;
  pokescreenarrays(r);
  EXPECT_EQ(p(NOTES)->patch.x, 20) << "read again and scaled";
  EXPECT_EQ(p(NOTES)->patch.font_size, 9) << "a re-read takes the size as it stands";
  EXPECT_EQ(p(NOTES)->mask.style, style) << "a re-read keeps the style words";
  EXPECT_EQ(p(NOTES)->shown, 255);
  EXPECT_EQ(p(NOTES)->bitmap_width, 33) << "a bitmap size of 0 is not stored";
  EXPECT_EQ(p(NOTES)->page_lines, 2) << "a re-read does not scale the lines";
  const prompt_rec cust = *p(CUST);
  w->cur_prompt = 0;
  pokescreenarrays(r);
  EXPECT_EQ(std::memcmp(&cust, p(CUST), sizeof cust), 0);
}

TEST_F(screen_arrays, PeekCopiesTheCurrentPromptsCells) {
  nullscreenarrays(sample());
  prompt_cell patch, mask;
  std::memset(&patch, 0xAB, sizeof patch);
  std::memset(&mask, 0xAB, sizeof mask);
  w->cur_prompt = CUST;
  peekscreenarrays(nullptr, &mask);
  EXPECT_EQ(std::memcmp(&mask, &p(CUST)->mask, sizeof mask), 0);
  peekscreenarrays(&patch, nullptr);
  EXPECT_EQ(std::memcmp(&patch, &p(CUST)->patch, sizeof patch), 0);
  w->cur_prompt = 0;
  std::memset(&patch, 0xAB, sizeof patch);
  peekscreenarrays(&patch, &mask);
  EXPECT_EQ(patch.x, 0xABAB) << "no current prompt: nothing copied";
}

TEST_F(screen_arrays, PageLinesAreForgottenByNullPagelineAndByABuild) {
  for (int i = 0; i < 10; ++i) w->page_prompt[i] = w->page_line[i] = static_cast<uint16_t>(i + 1);
  null_pageline();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(w->page_line[i], 0);
    EXPECT_EQ(w->page_prompt[i], i + 1) << "the prompts are kept";
  }
  nullscreenarrays(sample());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(w->page_prompt[i], 0);
}

}  // namespace
