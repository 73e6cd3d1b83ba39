// Field input entry: what `input` does with a control block (display-only calls, editing, dates,
// the input colours, the caller's work texts), the input library's data block, its version and
// its table of exports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "global_block.h"
#include "input/auto_keys.h"
#include "input/editor.h"
#include "input/entry.h"
#include "input/exports.h"
#include "input/markup.h"
#include "input/tests/markup_env.h"
#include "input_block.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/sysbase.h"

namespace {

std::string keys_left;
int keys_taken = 0;

// Types keys_left, then Enter.
uint16_t typed_key(input_control *) {
  pws_preamble()->key_mods = 0;
  ++keys_taken;
  if (keys_left.empty()) return 13;
  const uint16_t k = static_cast<uint8_t>(keys_left[0]);
  keys_left.erase(0, 1);
  return k;
}

class Entry : public markup_env {
 protected:
  char value[inp_free_text + 1] = {};
  prompt_cell pos = {};
  input_control ic = {};

  void SetUp() override {
    markup_env::SetUp();
    pos = cell(10, 10, 300, 24);
    editor_set_key_source(typed_key);
    keys_left.clear();
    keys_taken = 0;
    w->cur_prompt = 2;
    w->cur_line = 1;
  }
  void TearDown() override {
    editor_set_key_source(nullptr);
    w->pws_flags1 = w->pws_flags4 = 0;
    w->last_date[0] = 0;
    w->edit_state = 0;
    markup_env::TearDown();
  }

  input_control &field(const char *layout, const char *text, uint32_t options = 0) {
    ic = {};
    std::strcpy(value, text);
    ic.layout = layout;
    ic.value = value;
    ic.position = &pos;
    ic.colours = &colours;
    ic.dc = page;
    ic.options = options;
    return ic;
  }
};

TEST_F(Entry, ABlockWithoutPositionBlockIsLeftAlone) {
  field("**********", "abc");
  ic.position = nullptr;
  input_control before = ic;
  input(&ic);
  EXPECT_EQ(std::memcmp(&before, &ic, sizeof ic), 0);
  EXPECT_EQ(keys_taken, 0);
  input(nullptr);  // no block at all
}

TEST_F(Entry, ADisplayOnlyCallPaintsWithoutEditing) {
  field("**********", "abc", inp_opt_display_only);
  input(&ic);
  EXPECT_EQ(keys_taken, 0);
  EXPECT_STREQ(value, "abc");
  EXPECT_EQ(ic.caret, 1);
  EXPECT_EQ(ic.exit_code, 0);
  EXPECT_FALSE(ic.edit_state & inp_es_rebuilt);
  // The field being edited elsewhere keeps its caret and state while this one is painted.
  w->caret_pos = 5;
  w->edit_state = inp_es_entered;
  field("**********", "xyz", inp_opt_display_only);
  input(&ic);
  EXPECT_EQ(w->caret_pos, 5);
  EXPECT_EQ(w->edit_state, inp_es_entered);
}

TEST_F(Entry, EditsAFieldAndHandsBackTheOutcome) {
  field("**********", "old");
  keys_left = "new";
  input(&ic);
  EXPECT_EQ(ic.exit_code, 1);
  EXPECT_STREQ(value, "new");
  EXPECT_EQ(w->caret_pos, ic.caret);
  EXPECT_EQ(w->edit_state, ic.edit_state);
  EXPECT_FALSE(w->pws_flags9 & pws9_editing) << "the editing bit is only set while editing";
}

TEST_F(Entry, TheCallersWorkTextsComeBack) {
  char mine[inp_work_text] = "caller's";
  field("**********", "abc", inp_opt_display_only);
  ic.display = mine;
  input(&ic);
  EXPECT_EQ(ic.display, mine);
  EXPECT_EQ(ic.work2, nullptr);
  EXPECT_EQ(ic.work3, nullptr);
  EXPECT_STREQ(mine, "caller's");
}

TEST_F(Entry, InsertModeFollowsTheWorkSpacesChoice) {
  field("**********", "abc");
  input(&ic);
  EXPECT_TRUE(ic.options & inp_opt_insert);
  w->pws_flags1 |= pws1_overtype;
  field("**********", "abc");
  input(&ic);
  EXPECT_FALSE(ic.options & inp_opt_insert);
}

TEST_F(Entry, CompletesADateWhenTheInputEnds) {
  std::strcpy(w->last_date, "06152024");
  field("##/##/####", "", inp_opt_date);
  keys_left = "7";
  input(&ic);
  EXPECT_EQ(ic.exit_code, 1);
  EXPECT_STREQ(value, "06072024");
  EXPECT_STREQ(w->last_date, "06072024");
  // A field entered with a date makes it the base of the completion.
  field("##/##/####", "12252023", inp_opt_date);
  keys_left = "3";
  input(&ic);
  EXPECT_STREQ(value, "12032023");
}

// Once a mouse event was answered the editor goes on where it was, painting the field again with
// the template it keeps: the picture's fixed characters show as they did at the first paint.
TEST_F(Entry, ARepaintThatKeepsTheTemplateShowsTheFixedCharacters) {
  const auto picture = [&] {
    int stride = 0;
    const uint8_t *bits = gfx_dc_pixels(page, &stride);
    return bits ? std::vector<uint8_t>(bits, bits + size_t(stride) * gfx_dc_height(page))
                : std::vector<uint8_t>();
  };
  const auto blank = [&] {
    const gfx_rect r = {0, 0, gfx_dc_width(page), gfx_dc_height(page)};
    gfx_brush *white = gfx_brush_create_solid(gfx_rgb(255, 255, 255));
    gfx_fill_rect(page, &r, white);
    gfx_brush_delete(white);
  };
  blank();
  field("##/##/####", "12282026", inp_opt_date);
  input(&ic);
  const std::vector<uint8_t> first = picture();
  ASSERT_FALSE(first.empty());
  blank();
  field("##/##/####", "12282026", inp_opt_date);
  w->display_refresh = 1;
  input(&ic);
  EXPECT_TRUE(picture() == first) << "the repaint differs from the first paint";
}

TEST_F(Entry, TheInputColoursHoldForThePaintingOnly) {
  gb->display_mask_set[3] = 0x111111;
  gb->display_mask_set[1] = 0x222222;
  field("**********", "abc", inp_opt_input_colours);
  input(&ic);
  EXPECT_TRUE(ic.options & inp_opt_input_colours);
  EXPECT_EQ(gb->display_mask_set[3], 0x111111u);
  EXPECT_EQ(gb->display_mask_set[1], 0x222222u);
  // A caller that keeps its own colours does not paint in the input colours.
  field("**********", "abc", inp_opt_input_colours);
  ic.options2 = inp_opt2_keep_colours;
  input(&ic);
  EXPECT_FALSE(ic.options & inp_opt_input_colours);
}

TEST_F(Entry, TheDataBlockIsMadeOnceInOnePlace) {
  input_data *d = input_block_of(w);
  ASSERT_NE(d, nullptr);
  ini_G_input();
  EXPECT_EQ(w->lib_data[lib_slot::input], d);
  EXPECT_EQ(markup_input_data(w, 1), d);
  EXPECT_EQ(d->status_pair1, inp_status_pair_upper);
  EXPECT_EQ(d->status_pair2, inp_status_pair_lower);
  bool logged = false;
  for (int i = 0; i < msg_version_count(); ++i)
    logged |= std::string(msg_version_text(i)).find("INPUT") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(Entry, VersionInfoMarksTheBuild) {
  gb->build_code[0] = 0;
  gb->build_answer = 0;
  EXPECT_EQ(version_info(), gb);
  EXPECT_STREQ(gb->build_code, "NONE");
  EXPECT_EQ(gb->build_answer & 1, 1);
  EXPECT_NE(gb->instances[(16328 - 16284) / 4], nullptr)
      << "the library's start keeps its instance";
}

TEST_F(Entry, TheExportTableKeepsTheDocumentedOrdinals) {
  uint32_t count = 0;
  const sb_export *rows = input_exports(&count);
  ASSERT_GT(count, 0u);
  struct Want {
    uint16_t ordinal;
    const char *name;
  };
  const Want wants[] = {{1, "ini_G_input"},  {2, "input"}, {4, "unhelp"},
                        {8, "measure_text"}, {24, "help"}, {25, "version_info"}};
  for (const Want &want : wants) {
    bool found = false;
    for (uint32_t i = 0; i < count; ++i)
      if (rows[i].ordinal == want.ordinal) {
        found = true;
        EXPECT_STREQ(rows[i].name, want.name);
      }
    EXPECT_TRUE(found) << want.name;
  }
  for (uint32_t i = 1; i < count; ++i) EXPECT_LT(rows[i - 1].ordinal, rows[i].ordinal);
  uint16_t ordinal = 0;
  EXPECT_EQ(sb_export_ordinal(lib_input, "input", &ordinal), sb_ok);
  EXPECT_EQ(ordinal, 2);
}

TEST_F(Entry, TakesItsKeysFromTheAutomaticQueue) {
  editor_set_key_source(nullptr);  // the key wait itself
  w->func_arg[0] = 0;
  ASSERT_EQ(put_auto_data(w, "xy"), ak_ok);
  ASSERT_EQ(put_auto_spec_key(w, 300), ak_ok);  // left: between x and y
  ASSERT_EQ(put_auto_data(w, "z\r"), ak_ok);
  auto_mode_on(w);
  field("**********", "old");
  input(&ic);
  auto_queue_clear(w);
  EXPECT_EQ(ic.exit_code, 1);
  EXPECT_EQ(ic.end_key, 0);
  EXPECT_STREQ(value, "xzy");
}

TEST_F(Entry, RightAlignedNumbersAreTypedFromTheRight) {
  struct Case {
    const char *before;
    const char *keys;
    const char *after;
  };
  const Case cases[] = {{"", "12", "12"}, {"0", "5", "5"}, {"77", "123", "123"}};
  for (const Case &c : cases) {
    field(">#####", c.before);
    keys_left = c.keys;
    input(&ic);
    EXPECT_EQ(ic.exit_code, 1) << c.keys;
    EXPECT_STREQ(value, c.after) << c.before << " + " << c.keys;
  }
}

// A template of fixed characters only ("X" is a fixed character) has no input position: every
// typed character is refused with a beep and the value stays as it was, never typed backwards at
// a caret that cannot move.
TEST_F(Entry, AFieldWithoutInputPositionsRefusesTyping) {
  const char *layouts[] = {"XXXX", "ABC-"};
  for (const char *layout : layouts) {
    for (const char *before : {"", "old"}) {
      field(layout, before);
      keys_left = "ACME";
      sb_beep_reset();
      input(&ic);
      EXPECT_STREQ(value, before) << layout;
      EXPECT_EQ(sb_beep_count(0), 4u) << layout << ": one beep a key";
      EXPECT_EQ(ic.exit_code, 1) << layout << ": Enter still ends the input";
    }
  }
}

TEST_F(Entry, AFirstEntryWhileSelectingSelectsTheValue) {
  w->pws_flags4 |= pws4_selecting;
  field("**********", "abc");
  static PWS *seen_w;
  static uint16_t seen[3];
  seen_w = w;
  editor_set_key_source([](input_control *) -> uint16_t {
    seen[0] = seen_w->sel_start_col;
    seen[1] = seen_w->sel_end_col;
    seen[2] = seen_w->drag_prompt;
    return 27;
  });
  input(&ic);
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 4);
  EXPECT_EQ(seen[2], w->cur_prompt);
  w->drag_prompt = 0;
  w->sel_start_col = w->sel_end_col = 0;
}

}  // namespace
