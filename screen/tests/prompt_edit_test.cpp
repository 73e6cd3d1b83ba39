// The prompt edit loop: an edit pass driven by automatic keystrokes (typed text into input_buf
// and the line, the event and key that ended it), what is stored and what is not, the first
// entry of a prompt, and the navigation test screen run end to end through the real input.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "global_block.h"
#include "input/auto_keys.h"
#include "paint_env.h"
#include "prompt_record.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/input_seam.h"
#include "screen/nav/nav_loop.h"
#include "screen/paint/prompt_paint.h"
#include "screen/run/open_screen.h"
#include "screen/tests/nav_env.h"
#include "testsupport/screen_env.h"
#include "testsupport/script_guard.h"

namespace {

constexpr uint16_t key_enter = 13, key_esc = 27, key_file = 320;

const char edit_screen[] = R"(screen Edit
number 9303
prompt NAME
  text "Name"
  patch 10 10 80 20
  picture "**********"
  mask 100 10 120 20
prompt CODE
  text "Code"
  picture "****"
  mask 100 40 120 20
)";
enum { NAME = 1, CODE };

class prompt_edit_test : public screen_env {
 protected:
  void SetUp() override {
    screen_env::SetUp();
    ASSERT_TRUE(load_screen("edit.scr", edit_screen));
    w->cur_page = 1;
    auto_queue_clear(w);
  }
  void TearDown() override {
    if (w) auto_queue_clear(w);
    screen_env::TearDown();
  }
  // One edit of prompt n at line 1 with the keys queued.
  uint16_t edit(uint16_t n, const char *text, uint16_t key) {
    if (text) put_auto_data(w, text);
    put_auto_spec_key(w, key);
    auto_mode_on(w);
    w->cur_prompt = n;
    w->cur_line = 1;
    return display_prompt(ppm_input);
  }
  std::string value(uint16_t n) {
    const char *t = fld_text(w->screen_data, static_cast<int16_t>(n), 1);
    return std::string(t, std::strcspn(t, "\xFF"));
  }
};

TEST_F(prompt_edit_test, typed_text_and_the_ending_key) {
  struct Case {
    const char *typed;
    uint16_t key, event;
    const char *what;
  };
  const Case cases[] = {
      {"ABC", key_enter, 1, "Enter"},
      {"XY", key_esc, 6, "Esc"},
      {"Q", key_file, 14, "a function key of its own"},
  };
  for (const auto &c : cases) {
    fld_put_copy(w->screen_data, NAME, 1, "");
    w->pws_flags1 &= ~pws1_value_changed;
    EXPECT_EQ(edit(NAME, c.typed, c.key), pp_painted) << c.what;
    EXPECT_STREQ(w->input_buf, c.typed) << c.what;
    EXPECT_EQ(w->pmt_ctl.exit_code, c.event) << c.what;
    if (c.event == 14) {
      EXPECT_EQ(w->pmt_ctl.end_key, c.key) << c.what;
    }
    EXPECT_EQ(w->cur_prompt, NAME) << c.what;
    EXPECT_EQ(auto_queue_count(w), 0) << c.what;
  }
}

TEST_F(prompt_edit_test, typed_value_is_stored_without_its_final_blank) {
  EXPECT_EQ(edit(NAME, "AB ", key_enter), pp_painted);
  EXPECT_EQ(value(NAME), "AB");
  EXPECT_STREQ(w->input_buf, "AB");
}

TEST_F(prompt_edit_test, unchanged_value_is_not_stored_again) {
  fld_put_copy(w->screen_data, CODE, 1, "K1");
  w->pws_flags1 &= ~pws1_value_changed;
  EXPECT_EQ(edit(CODE, nullptr, key_enter), pp_painted);
  EXPECT_STREQ(w->entry_value, "K1");
  EXPECT_STREQ(w->input_buf, "K1");
  EXPECT_EQ(value(CODE), "K1");
}

TEST_F(prompt_edit_test, first_entry_starts_at_the_start) {
  w->edit_state &= ~inp_es_entered;
  w->caret_pos = 5;
  w->return_prompt = 0;
  edit(NAME, "Z", key_enter);
  EXPECT_EQ(w->return_prompt, NAME);
  EXPECT_EQ(value(NAME), "Z");
}

// A list of five lines edited at line 3, painted into a window: what the end of the edit paints
// again is read back from the pixels of each row.
const char list_screen[] = R"(screen Lines
number 9304
prompt LIST
  text "List"
  picture "**********"
  mask 20 100 200 100
  lines 5
)";
enum { LIST = 1 };
constexpr int list_rows = 5, row_height = 20, list_y = 100;

class prompt_edit_list : public paint_env {
 protected:
  void SetUp() override {
    paint_env::SetUp();
    ASSERT_NO_FATAL_FAILURE(load(list_screen));
    auto_queue_clear(w);
  }
  void TearDown() override {
    if (w) auto_queue_clear(w);
    paint_env::TearDown();
  }
  // Every line of the list holds text; the window is black; nothing selected or held.
  void reset() {
    for (uint16_t l = 1; l <= list_rows; ++l) put_value(LIST, l, "MMMMMM");
    gfx_fill_rect_alpha(window, 0, 0, 640, 400, 0xFF000000);
    w->pws_flags1 &= ~pws1_value_changed;
    w->edit_state &= ~inp_es_entered;
    w->return_prompt = 0;
    w->drag_prompt = 0;
    w->sel_start_line = w->sel_end_line = 0;
    w->button_held = w->shift_held = 0;
  }
  // Edits line 3: types text (may be null) and ends the input with Enter.
  void edit_line_3(const char *typed) {
    if (typed) put_auto_data(w, typed);
    put_auto_spec_key(w, key_enter);
    auto_mode_on(w);
    w->cur_prompt = LIST;
    w->cur_line = 3;
    EXPECT_EQ(display_prompt(ppm_input), pp_painted);
  }
  // The pixels inside row r (away from the list's frame and separators); row 6 lies under it.
  std::string row_pixels(int r) const {
    const int top = list_y + (r - 1) * row_height;
    std::string s;
    for (int y = top + 5; y < top + 15; ++y)
      for (int x = 26; x < 214; ++x) s += std::to_string(pixel(x, y)) + ",";
    return s;
  }
  std::string value(uint16_t line) const {
    const char *t = fld_text(w->screen_data, LIST, static_cast<int16_t>(line));
    return std::string(t, std::strcspn(t, "\xFF"));
  }
  // Which rows 1 to 6 have anything drawn in them ("x") and which are still black (".").
  std::string painted_rows() const {
    std::string s;
    for (int r = 1; r <= list_rows + 1; ++r) {
      const int top = list_y + (r - 1) * row_height;
      bool any = false;
      for (int y = top + 5; y < top + 15 && !any; ++y)
        for (int x = 26; x < 214 && !any; ++x) any = pixel(x, y) != 0;
      s += any ? 'x' : '.';
    }
    return s;
  }
};

TEST_F(prompt_edit_list, a_selection_over_several_lines_is_painted_again) {
  struct Case {
    uint16_t start, end;
    uint8_t held, shift;
    const char *rows;  // rows 1 to 6 painted
    uint16_t want_start, want_end;
    const char *what;
  };
  const Case cases[] = {
      {2, 4, 1, 0, ".xxx..", 2, 4, "a drag over lines 2 to 4"},
      {4, 2, 1, 0, ".xxx..", 2, 4, "dragged upwards: put in order"},
      {2, 4, 0, 1, ".xxx..", 2, 4, "kept by Shift"},
      {2, 4, 0, 0, "..x...", 0, 0, "neither button nor Shift: dropped"},
      {1, 7, 1, 0, "xxxxx.", 1, 7, "lines below the window are left alone"},
      {0xFFFF, 4, 1, 0, "..x...", 0, 0, "a first line below 1: dropped"},
      {3, 3, 1, 0, "..x...", 3, 3, "the edited line alone"},
  };
  for (const auto &c : cases) {
    reset();
    w->cur_prompt = LIST;
    w->cur_line = 3;
    w->drag_prompt = LIST;
    w->sel_start_line = c.start;
    w->sel_end_line = c.end;
    w->button_held = c.held;
    w->shift_held = c.shift;
    std::strcpy(w->input_buf, "MMMMMM");
    input_control &ic = w->pmt_ctl;
    ic.value = w->input_buf;
    ic.exit_code = 1;
    ic.end_key = key_enter;
    EXPECT_FALSE(pp_after_input(w, ppm_input, &ic, "**********", true)) << c.what;
    EXPECT_EQ(painted_rows(), c.rows) << c.what;
    EXPECT_EQ(w->sel_start_line, c.want_start) << c.what;
    EXPECT_EQ(w->sel_end_line, c.want_end) << c.what;
    EXPECT_EQ(w->cur_line, 3) << c.what;
    EXPECT_EQ(ic.exit_code, 1) << c.what << ": the repaint keeps the input's end";
    EXPECT_EQ(ic.end_key, key_enter) << c.what;
    EXPECT_EQ(ic.value, w->input_buf) << c.what;
    EXPECT_EQ(w->pws_flags3 & pws3_sel_repaint, 0u) << c.what;
  }
}

// Through the edit itself: a drag over lines 2 to 4 leaves them painted, and the edited line
// shows what was typed, not the stored value (which the edit stores only afterwards).
TEST_F(prompt_edit_list, an_edit_ending_in_a_drag_paints_the_selection) {
  reset();
  edit_line_3("II");
  EXPECT_EQ(painted_rows(), "..x...");
  const std::string typed = row_pixels(3);
  reset();
  w->drag_prompt = LIST;
  w->sel_start_line = 4;
  w->sel_end_line = 2;
  w->button_held = 1;
  edit_line_3("II");
  EXPECT_EQ(painted_rows(), ".xxx..");
  EXPECT_TRUE(row_pixels(3) == typed) << "row 3 shows the stored value, not the typed one";
  EXPECT_EQ(w->cur_line, 3);
  EXPECT_EQ(w->sel_start_line, 2);
  EXPECT_EQ(w->sel_end_line, 4);
  EXPECT_EQ(w->pmt_ctl.exit_code, 1);
  EXPECT_EQ(value(3), "II");
}

// A drag that leaves the field (event 35 with the cursor key the mouse made of it) grows the
// selection by a line and moves the cursor with it; past the value's end it stays on the prompt
// for another pass.
TEST_F(prompt_edit_list, a_drag_out_of_the_list_grows_the_selection) {
  struct Case {
    uint16_t top, line, start, end, key;
    bool passes_left;
    bool again;
    uint16_t want_line, want_start, want_end;
    const char *what;
  };
  const Case cases[] = {
      {1, 4, 2, 4, mouse_key_down, true, false, 5, 2, 5, "down from the last line"},
      {1, 5, 2, 5, mouse_key_down, true, false, 6, 2, 6, "down to the line after the window"},
      {1, 3, 2, 5, mouse_key_down, true, false, 5, 2, 5, "down, not at the last line"},
      {1, 6, 2, 6, mouse_key_down, true, true, 6, 2, 6, "past the value's end: another pass"},
      {1, 6, 2, 6, mouse_key_down, false, false, 6, 2, 6, "past the end with no pass left"},
      {3, 3, 3, 5, mouse_key_up, true, false, 2, 2, 5, "up from the first line"},
      {1, 1, 1, 3, mouse_key_up, true, false, 1, 1, 3, "up from line 1 stays at 1"},
      {1, 4, 2, 4, mouse_key_left, true, false, 4, 2, 4, "a key across moves nothing"},
  };
  for (const auto &c : cases) {
    reset();
    rec(LIST)->top_line = c.top;
    w->cur_prompt = LIST;
    w->cur_line = c.line;
    w->drag_prompt = LIST;
    w->sel_start_line = c.start;
    w->sel_end_line = c.end;
    w->button_held = 1;
    w->mouse_code = c.key;
    w->pws_flags4 |= pws4_auto_list;
    input_control &ic = w->pmt_ctl;
    ic.value = w->input_buf;
    ic.exit_code = 35;
    ic.options = inp_opt_display_only;  // as a display-only pass left it
    const std::string mask = "**********";
    EXPECT_EQ(pp_after_input(w, ppm_input, &ic, mask.c_str(), c.passes_left), c.again) << c.what;
    EXPECT_EQ(w->cur_line, c.want_line) << c.what;
    EXPECT_EQ(w->sel_start_line, c.want_start) << c.what;
    EXPECT_EQ(w->sel_end_line, c.want_end) << c.what;
    EXPECT_EQ(ic.exit_code, 35) << c.what;
    EXPECT_EQ(ic.value, w->input_buf) << c.what;
    EXPECT_EQ((ic.options & inp_opt_display_only) != 0, !c.again)
        << c.what << ": another pass takes input";
    EXPECT_EQ((w->pws_flags4 & pws4_auto_list) != 0, !c.again) << c.what;
  }
  // A selection that is dropped moves nothing.
  reset();
  w->cur_prompt = LIST;
  w->cur_line = 4;
  w->drag_prompt = LIST;
  w->sel_start_line = 2;
  w->sel_end_line = 4;
  w->mouse_code = mouse_key_down;
  w->pmt_ctl.value = w->input_buf;
  w->pmt_ctl.exit_code = 35;
  EXPECT_FALSE(pp_after_input(w, ppm_input, &w->pmt_ctl, "**********", true));
  EXPECT_EQ(w->cur_line, 4);
  EXPECT_EQ(w->sel_end_line, 0);
}

// A row of a coupled group: the line an input ended on is drawn display-only and its frame put
// back in the row's colours, not in the current prompt's, whose frame (the focus frame) would
// stay on the line when the cursor goes on along the row.
const char row_screen[] = R"(screen Rows
number 9305
prompt QTY
  text "Qty"
  picture "#####"
  mask 20 100 60 100
  group QTY
  lines 5
prompt ITEM
  text "Item"
  picture "**********"
  mask 80 100 140 100
  group QTY
  lines 5
)";
enum { ROW_QTY = 1, ROW_ITEM };

struct frame_call {
  uint16_t flags, prompt;
  int32_t line;
  const uint32_t *colours;
};
std::vector<frame_call> frames;
void note_frame(uint16_t flags, const prompt_cell *, const uint32_t *colours, uint16_t prompt,
                int32_t line, int32_t) {
  frames.push_back({flags, prompt, line, colours});
}

class prompt_edit_row : public paint_env {};

TEST_F(prompt_edit_row, TheLineLeftIsFramedInTheRowsColours) {
  ASSERT_NO_FATAL_FAILURE(load(row_screen));
  put_value(ROW_ITEM, 2, "BOLT-10");
  pmt_paint_hooks kept{};
  pmt_paint_hooks_now(&kept);
  pmt_paint_hooks h = kept;
  h.hot_spot_onoff = note_frame;
  pmt_set_paint_hooks(&h);
  frames.clear();
  w->cur_prompt = ROW_ITEM;
  w->cur_line = 2;
  w->bar_group = ROW_QTY;
  w->bar_line = 2;
  std::strcpy(w->input_buf, "BOLT-10");
  input_control &ic = w->pmt_ctl;
  ic.value = w->input_buf;
  ic.exit_code = 4;
  EXPECT_FALSE(pp_after_input(w, ppm_input, &ic, "**********", false));
  pmt_set_paint_hooks(&kept);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].flags, 72);
  EXPECT_EQ(frames[0].line, 2);
  EXPECT_EQ(frames[0].colours, globals_block()->list_row_set);
  EXPECT_NE(frames[0].colours, w->prompt_mask_set) << "the focus frame left on the line";
}

// The navigation test screen, run by the real prompt input: typed values land in the lines,
// the file key runs its handler, Esc ends the screen.
class prompt_edit_screen : public real_input_screen_env {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(real_input_screen_env::SetUp());
    rec = navtest::compile(&out, typed_source());
    auto_queue_clear(top);
  }
  // The test screen with the input positions of its pictures as "*" (any character), so that
  // typed text fills them.
  static std::string typed_source() {
    std::string text = navtest::source_text();
    for (size_t at = text.find("picture \""); at != std::string::npos;
         at = text.find("picture \"", at + 1))
      for (size_t i = at + 9; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == 'X') text[i] = '*';
    return text;
  }
  // Keys for the screen's start: a customer, an item, the file key and Esc.
  static void type_customer_and_item() {
    navtest::actions["start"] = [](PWS *w) {
      put_auto_data(w, "ACME");
      put_auto_spec_key(w, key_enter);
      put_auto_data(w, "BOLT");
      put_auto_spec_key(w, key_enter);
      put_auto_spec_key(w, key_file);
      put_auto_spec_key(w, key_esc);
      auto_mode_on(w);
    };
  }
  void TearDown() override {
    auto_queue_clear(top);
    real_input_screen_env::TearDown();
  }
};

TEST_F(prompt_edit_screen, typing_special_keys_file_key_and_esc) {
  std::string head_at_file;
  navtest::actions["file"] = [&](PWS *w) {
    const char *t = fld_text(w->screen_data, 2, 1);
    head_at_file.assign(t, std::strcspn(t, "\xFF"));
  };
  // The screen runs in a work space of its own: its start queues the keys there.
  type_customer_and_item();
  scr_open_record(0, rec);

  EXPECT_EQ(head_at_file, "ACME");
  const auto &calls = navtest::calls;
  auto has = [&](const std::string &c) {
    for (const auto &s : calls)
      if (s == c) return true;
    return false;
  };
  EXPECT_TRUE(has("head_exit@2.1"));
  EXPECT_TRUE(has("item@3.1"));
  EXPECT_TRUE(has("file@4.1"));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().substr(0, 4), "end@");
  EXPECT_EQ(std::string(fld_text(reinterpret_cast<memory_module *>(1), 3, 1)).substr(0, 4), "BOLT");
  EXPECT_EQ(seam_seen_count(), 0) << "the scripted input was not used";
}

// A column listed on two pages ("page 1,2") takes its keys on the first page as on its own.
TEST_F(prompt_edit_screen, a_column_listed_on_two_pages_takes_keys_on_the_first) {
  std::string text = typed_source();
  const std::string item = "prompt ITEM\n";
  text.insert(text.find(item) + item.size(), "  page 1,2\n");
  scr_output_free(&out);  // the fixture's screen of the same name goes
  scr_output_init(&out);
  rec = navtest::compile(&out, text);
  type_customer_and_item();
  scr_open_record(0, rec);
  const auto &calls = navtest::calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "item@3.1"), calls.end());
  EXPECT_EQ(std::string(fld_text(reinterpret_cast<memory_module *>(1), 3, 1)).substr(0, 4), "BOLT");
}

}  // namespace
