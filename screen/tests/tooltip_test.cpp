// Tooltips and stay-field: a tip drawn beside its line and taken off to the pixels it covered,
// the program's tooltip function asked for the tip (not on the DIRECTORY screen), the keys that
// end a tip, a new request for another line; and stay-field keeping the cursor in the filled
// lines of a list.
#include <memory>
#include <string>

#include "input/entry.h"
#include "input/key_wait.h"
#include "paint_env.h"
#include "rt/sysbase.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/tooltip.h"

namespace {

const char tip_screen[] = R"(screen Tips
number 9472
prompt ITEM
  text "Item"
  patch 10 30 100 18
  mask 10 48 100 80
  group ITEM
  lines 4
  tip 2 "Second line"
prompt QTY
  text "Qty"
  patch 110 30 60 18
  mask 110 48 60 80
  group ITEM
  lines 4
)";
enum { ITEM = 1, QTY };

// What the program's tooltip function saw, and the tip it gives.
int program_calls = 0;
int64_t program_line_value = 0;
int32_t program_tip(const char *) {
  ++program_calls;
  PWS *w = pws_preamble();
  program_line_value = tip_block_of(w)->line_value;
  fld_put(w->screen_rec, scr_field::tooltip(QTY), 3, "From the program");
  return 0;
}
// The middle part of the exported name has to match the parent's tip_program, which the test sets
// to "ORDERS".
const sb_export program_table[] = {{1, "get_ORDERS_tooltip", program_tip}};

int32_t hit_qty_line_1(int16_t, int16_t, int32_t *part) {
  if (part) *part = hit_mask_inside;
  return QTY | (1 << 16);
}

// The counters above are globals and the key queue holds whatever a test leaves in it, so both are
// reset for each test. A test calls ask() and then keys() before tooltip(), because a shown tip
// waits for a key.
class tooltips : public paint_env {
 protected:
  void SetUp() override {
    paint_env::SetUp();
    load(tip_screen);
    ASSERT_NE(input_block_of(w), nullptr);
    remove_keystrokes();
    program_calls = 0;
    program_line_value = 0;
  }
  // The parent work space belongs to the test body and is already gone here, so the pointer to it
  // must be cleared before the base class tears the screen down. The hit test and the export table
  // are set outside the work space and would otherwise reach the next test.
  void TearDown() override {
    remove_keystrokes();
    mouse_set_hit_test(nullptr);
    sb_unregister_exports(lib_tooltip);
    w->parent_pws = nullptr;
    paint_env::TearDown();
  }
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) ASSERT_EQ(inp_queue_key(w, c, 0), 0) << c;
  }
  // Only notes the request; nothing is drawn until tooltip() takes it up and sets both fields back
  // to 0.
  void ask(uint16_t prompt, uint16_t line) {
    w->tooltip_prompt = prompt;
    w->tooltip_line = line;
  }
  tip_block *block() { return tip_block_of(w); }
  // Field text ends at a 0xFF byte, which is cut off here; without one, find gives npos and the
  // whole text is returned.
  std::string tip_field(uint16_t prompt, uint16_t line) {
    const std::string t =
        fld_text(w->screen_rec, scr_field::tooltip(prompt), static_cast<int16_t>(line));
    return t.substr(0, t.find('\xFF'));
  }
};

TEST_F(tooltips, a_tip_is_shown_until_a_key_and_then_taken_off) {
  // The cursor stands on another prompt and line than the tip, so the checks at the end can tell
  // that tooltip() left it in place.
  w->cur_prompt = QTY;
  w->cur_line = 1;
  ask(ITEM, 2);
  keys({'a', 13});  // a plain key does not end the tip
  tooltip();
  EXPECT_EQ(block()->shown_count, 1u);
  EXPECT_STREQ(block()->last_text, "Second line");
  EXPECT_EQ(block()->shown, 0) << "taken off again";
  EXPECT_EQ(inp_queue_count(w), 0);
  EXPECT_EQ(w->mouse_code, 13);
  const tip_block *b = block();
  // The sample point lies one pixel in from the left edge and two up from the bottom, the same
  // point the next test finds in the face colour while the box is up.
  EXPECT_NE(pixel(b->rect[0] + 1, b->rect[3] - 2), 0xFFFFE1u) << "the box is gone";
  EXPECT_GT(b->rect[1], rec(ITEM)->mask.y + 20) << "placed below the second line";
  EXPECT_EQ(tip_field(ITEM, 2), "") << "a tip is shown once";
  EXPECT_EQ(w->cur_prompt, QTY);
  EXPECT_EQ(w->cur_line, 1);
  EXPECT_EQ(w->tooltip_prompt, 0);
  EXPECT_EQ(w->tooltip_line, 0);
  EXPECT_EQ(w->mouse_mode, 0);
}

TEST_F(tooltips, the_box_is_drawn_beside_the_line_and_removed) {
  const std::string before = snapshot();
  // The 0xFE byte separates the two lines of the tip. The numbers are the box's left and top,
  // which come back as rect[0] and rect[1]; rect[2] and rect[3] are its right and bottom.
  ASSERT_EQ(tip_show(w, "Two\xFElines", 20, 70), 1);
  EXPECT_TRUE(snapshot() != before);
  const tip_block *b = block();
  EXPECT_EQ(b->rect[0], 20);
  EXPECT_EQ(b->rect[1], 70);
  EXPECT_EQ(pixel(b->rect[0] + 1, b->rect[3] - 2), 0xFFFFE1u) << "the tip's face";
  tip_remove(w);
  EXPECT_TRUE(snapshot() == before);

  // On a window of 640 by 400 this start leaves only 10 by 5 pixels, so the box has to move left
  // and up.
  ASSERT_EQ(tip_show(w, "At the corner", 630, 395), 1);
  EXPECT_LE(block()->rect[2], 640) << "moved in to stay on the window";
  EXPECT_LE(block()->rect[3], 400);
  tip_remove(w);
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(tooltips, an_empty_tip_or_one_starting_above_127_shows_nothing) {
  struct Case {
    const char *tip;
  };
  // The second tip starts with byte 0xE9, which is 233 and so above 127.
  const Case cases[] = {{""}, {"\xE9t\xE9"}};
  for (const Case &c : cases) {
    fld_put(w->screen_rec, scr_field::tooltip(QTY), 1, c.tip);
    ask(QTY, 1);
    keys({13});
    tooltip();
    // The tip block may not exist while no tip has been shown, which counts as zero tips.
    EXPECT_EQ(block() ? block()->shown_count : 0u, 0u) << c.tip;
    EXPECT_EQ(inp_queue_count(w), 1) << "no key was waited for";
    EXPECT_EQ(w->tooltip_prompt, 0);
    // The unused Enter is still queued and would make the next case count two keys.
    remove_keystrokes();
  }
}

TEST_F(tooltips, the_program_gives_the_tip_except_on_the_directory_screen) {
  ASSERT_EQ(sb_register_exports(lib_tooltip, "tooltip", program_table, 1), sb_ok);
  auto parent = std::make_unique<PWS>();
  std::snprintf(parent->tip_program, sizeof parent->tip_program, "%s", "ORDERS");
  w->parent_pws = parent.get();
  fld_put_dint(w->screen_data, 1, 3, 42, 0);

  ask(QTY, 3);
  keys({27});
  tooltip();
  EXPECT_EQ(program_calls, 1);
  EXPECT_EQ(program_line_value, 21) << "the line's value shifted right by one";
  EXPECT_STREQ(block()->last_text, "From the program");

  // The parent and the registered function stay in place, so only the screen's name can keep the
  // count at 1.
  std::snprintf(w->screen_name, sizeof w->screen_name, "%s", "DIRECTORY");
  ask(ITEM, 2);
  keys({27});
  tooltip();
  EXPECT_EQ(program_calls, 1) << "not asked on DIRECTORY";
  EXPECT_STREQ(block()->last_text, "Second line") << "the tip already there is shown";
}

TEST_F(tooltips, a_request_for_another_line_starts_the_next_tip) {
  mouse_set_hit_test(hit_qty_line_1);
  ask(ITEM, 2);
  keys({mouse_tooltip});
  tooltip();
  EXPECT_TRUE(w->pws_flags8 & pws8_next_tip);
  EXPECT_EQ(w->tooltip_prompt, QTY);
  EXPECT_EQ(w->tooltip_line, 1);

  // Showing the first tip emptied its field, so the text is put back before asking again. The
  // next-tip flag is still set from the first half, so the second call has to clear it.
  fld_put(w->screen_rec, scr_field::tooltip(ITEM), 2, "Again");
  ask(ITEM, 2);
  keys({27});
  w->pmt_ctl.exit_code = tip_ev_tooltip;
  tooltip();
  EXPECT_FALSE(w->pws_flags8 & pws8_next_tip);
  EXPECT_EQ(w->pmt_ctl.exit_code, 0) << "the key ended the tip: nothing more for this event";
  EXPECT_EQ(w->tooltip_prompt, 0);
}

TEST_F(tooltips, no_prompt_or_line_shows_nothing) {
  ask(0, 0);
  // One Enter serves both calls: if either waited for a key, the queue would be empty at the end.
  keys({13});
  tooltip();
  ask(ITEM, 0);
  tooltip();
  EXPECT_EQ(inp_queue_count(w), 1);
}

TEST_F(tooltips, stayfield_keeps_the_cursor_in_the_filled_lines) {
  struct Case {
    uint16_t event, line;
    int lines5, lines9;  // lines of prompts 5 and 9
    uint16_t want_line;
    bool stays;
  };
  const Case cases[] = {
      {2, 7, 7, 3, 7, true}, {2, 7, 5, 6, 6, true}, {2, 7, 8, 3, 7, false}, {4, 3, 2, 0, 2, true},
      {2, 1, 0, 0, 1, true}, {3, 1, 9, 9, 1, true}, {3, 4, 9, 9, 4, false}, {1, 9, 2, 2, 9, false},
  };
  for (const Case &c : cases) {
    // A fresh module for each case, since lines filled by an earlier case would still count as
    // filled. A count of 0 leaves its field empty.
    sb_free_module(w->screen_data);
    w->screen_data = sb_alloc_module(256);
    for (int i = 1; i <= c.lines5; ++i) fld_put(w->screen_data, 5, static_cast<int16_t>(i), "x");
    for (int i = 1; i <= c.lines9; ++i) fld_put(w->screen_data, 9, static_cast<int16_t>(i), "y");
    w->cur_line = c.line;
    w->pmt_ctl.exit_code = c.event;
    // Cleared so that a stay flag from the case before can't pass for this one's.
    w->pws_flags1 = 0;
    EXPECT_EQ(stayfield(), 0xFFFE);
    EXPECT_EQ(w->cur_line, c.want_line) << c.event << " on " << c.line;
    EXPECT_EQ((w->pws_flags1 & pws1_stay) != 0, c.stays) << c.event << " on " << c.line;
  }
}

}  // namespace
