// Clipboard: copy, cut and delete of a selection over the lines of a prompt, pasting lines with
// and without list-line editing, and a paste refused for its length.
#include "input/clipboard_io.h"

#include <string>

#include "input/tests/key_env.h"
#include "platform/ui/clipboard.h"
#include "prompt_record.h"
#include "rt/field.h"
#include "rt/memory_module.h"

namespace {

// A prompt 1 whose lines hold the given texts; line 1 is being edited in ic.
class clipboard_io : public key_env {
 protected:
  input_control ic{};
  char value[inp_work_text] = "";
  prompt_rec rec{};

  void SetUp() override {
    key_env::SetUp();
    w->screen_data = sb_alloc_module(4096);
    w->cur_prompt = 1;
    w->cur_line = 1;
    ic.value = value;
    // copy_from_clipboard is given no control, only a mode, so it can reach ic only through this
    // pointer.
    d->current = &ic;  // the input in progress
    ui_clipboard_clear();
  }
  // The record and the module belong to this test while the work space outlives it, so both
  // pointers are cleared before the base class tears down.
  void TearDown() override {
    w->prompt_recs[1] = nullptr;
    sb_free_module(w->screen_data);
    w->screen_data = nullptr;
    key_env::TearDown();
  }
  void lines(std::initializer_list<const char *> texts) {
    int16_t l = 1;
    for (const char *t : texts) ASSERT_EQ(fld_put(w->screen_data, 1, l++, t), fld_ok);
    strcpy(value, line(1).c_str());
  }
  // Cuts the stored text at the first 0xFF byte. Without one, find gives npos and substr keeps the
  // whole text.
  std::string line(int16_t l) {
    std::string t = fld_text(w->screen_data, 1, l);
    return t.substr(0, t.find('\xFF'));
  }
  // Columns count from 1 and the end column is not included: columns 2 to 4 of "abcde" select
  // "bc".
  void select(uint16_t line1, uint16_t col1, uint16_t line2, uint16_t col2) {
    w->drag_prompt = 1;
    w->sel_start_line = line1;
    w->sel_start_col = col1;
    w->sel_end_line = line2;
    w->sel_end_col = col2;
  }
  std::string clip() {
    char out[20000];
    if (ui_clipboard_get_text(out, sizeof out, nullptr) != 0) return "<none>";
    return out;
  }
  void set_clip(const std::string &t) { ASSERT_EQ(ui_clipboard_set_text(t.c_str()), 0); }
};

TEST_F(clipboard_io, copy_without_a_selection_takes_the_whole_value_and_a_cr) {
  lines({"hello"});
  EXPECT_EQ(copy_to_clipboard(&ic, clip_copy), clip_ok);
  EXPECT_EQ(clip(), "hello\r");
  EXPECT_EQ(copy_to_clipboard(&ic, clip_delete), clip_nothing);
  EXPECT_STREQ(value, "hello");
}

// Column 6 is one behind the five letters, so 1 to 6 is a whole line and gets its break. Once a
// selection crosses lines, its last piece gets CR LF too, even when it is only "fg".
TEST_F(clipboard_io, copy_of_a_part_adds_no_break_and_whole_lines_each_get_cr_lf) {
  struct Case {
    uint16_t l1, c1, l2, c2;
    const char *want;
  };
  const Case cases[] = {
      {1, 2, 1, 4, "bc"},                  // part of one line
      {1, 4, 1, 2, "bc"},                  // selected backwards
      {1, 1, 1, 6, "abcde\r\n"},           // one whole line
      {1, 1, 2, 6, "abcde\r\nfghij\r\n"},  // two whole lines
      {1, 3, 2, 3, "cde\r\nfg\r\n"},       // across a line break
  };
  lines({"abcde", "fghij"});
  for (const Case &c : cases) {
    select(c.l1, c.c1, c.l2, c.c2);
    EXPECT_EQ(copy_to_clipboard(&ic, clip_copy), clip_ok);
    EXPECT_EQ(clip(), c.want) << c.l1 << ":" << c.c1 << "-" << c.l2 << ":" << c.c2;
  }
  EXPECT_EQ(line(1), "abcde") << "copying changes nothing";
}

TEST_F(clipboard_io, fixed_template_positions_are_not_counted) {
  // "(12)3": the brackets are fixed; display columns 2..4 are the digits 1 and 2.
  lines({"123"});
  // Here 0x01 marks a fixed position and 0x81 an input one. Taken as columns of the value, 2 to 4
  // would give "23"; skipping the bracket gives "12".
  uint8_t attrs[8] = {0x01, 0x81, 0x81, 0x01, 0x81, 0};
  ic.attributes = attrs;
  select(1, 2, 1, 4);
  copy_to_clipboard(&ic, clip_copy);
  EXPECT_EQ(clip(), "12");
}

TEST_F(clipboard_io, cut_over_three_lines_empties_the_middle_and_joins_nothing) {
  lines({"abcde", "fghij", "klmno"});
  select(1, 3, 3, 3);
  EXPECT_EQ(copy_to_clipboard(&ic, clip_cut), clip_ok);
  EXPECT_EQ(clip(), "cde\r\nfghij\r\nkl\r\n");
  EXPECT_EQ(line(1), "ab");
  EXPECT_EQ(line(2), "");
  EXPECT_EQ(line(3), "mno");
  EXPECT_STREQ(value, "ab") << "the line being edited follows";
  EXPECT_EQ(ic.caret, 3);
  EXPECT_EQ(w->sel_start_col, 0) << "the selection is gone";
}

TEST_F(clipboard_io, delete_leaves_the_clipboard_alone) {
  lines({"abcdef"});
  set_clip("keep");
  select(1, 2, 1, 5);
  EXPECT_EQ(copy_to_clipboard(&ic, clip_delete), clip_ok);
  EXPECT_EQ(line(1), "aef");
  EXPECT_EQ(clip(), "keep");
}

TEST_F(clipboard_io, paste_puts_the_text_at_the_caret) {
  lines({"held"});
  set_clip("XY");
  ic.caret = 3;
  EXPECT_EQ(copy_from_clipboard(clip_paste), clip_ok);
  EXPECT_EQ(line(1), "heXYld");
  EXPECT_STREQ(w->input_buf, "heXYld");
  EXPECT_EQ(ic.value, w->input_buf);
}

TEST_F(clipboard_io, a_copied_value_pastes_back_without_its_cr) {
  lines({"abc"});
  copy_to_clipboard(&ic, clip_copy);
  ic.caret = 4;
  copy_from_clipboard(clip_paste);
  EXPECT_EQ(line(1), "abcabc");
  EXPECT_EQ(line(2), "") << "nothing spills into the next line";
}

// The caret is left at 0 here: the selection decides the place, and "bcd" gives way to "Z".
TEST_F(clipboard_io, paste_replaces_a_selection_on_one_line) {
  lines({"abcdef"});
  set_clip("Z");
  select(1, 2, 1, 5);
  copy_from_clipboard(clip_paste);
  EXPECT_EQ(line(1), "aZef");
}

TEST_F(clipboard_io, two_lines_with_list_line_editing_insert_a_line) {
  rec.flags = 0x80000000;
  rec.flags2 = 0x10000000;
  w->prompt_recs[1] = &rec;
  lines({"xy", "next"});
  set_clip("A\r\nB");
  ic.caret = 1;
  EXPECT_EQ(copy_from_clipboard(clip_paste), clip_ok);
  EXPECT_EQ(line(1), "A");
  EXPECT_EQ(line(2), "Bxy");
  EXPECT_EQ(line(3), "next");
}

TEST_F(clipboard_io, two_lines_without_list_line_editing_go_onto_two_lines) {
  lines({"xy", "uv"});
  set_clip("A\r\nB");
  ic.caret = 1;
  copy_from_clipboard(clip_paste);
  EXPECT_EQ(line(1), "A");
  EXPECT_EQ(line(2), "Buv");
}

TEST_F(clipboard_io, lines_broken_by_lf_alone_paste_as_lines) {
  lines({"", ""});
  set_clip("one\ntwo");
  ic.caret = 1;
  copy_from_clipboard(clip_paste);
  EXPECT_EQ(line(1), "one");
  EXPECT_EQ(line(2), "two");
}

TEST_F(clipboard_io, a_paste_over_a_line_limit_is_refused_with_a_message) {
  struct Case {
    size_t first, second;  // lengths of the two pasted lines
  };
  const Case cases[] = {{2100, 1}, {1, 8100}};
  for (const Case &c : cases) {
    lines({"keep1", "keep2"});
    // Cleared for each case, or the first refusal's message would satisfy the second check.
    msg_log_clear();
    set_clip(std::string(c.first, 'a') + "\r\n" + std::string(c.second, 'b'));
    ic.caret = 1;
    EXPECT_EQ(copy_from_clipboard(clip_paste), clip_refused) << c.first << "," << c.second;
    EXPECT_GE(msg_log_find(clip_too_long), 0);
    EXPECT_EQ(line(1), "keep1") << "nothing pasted";
    EXPECT_EQ(line(2), "keep2");
  }
}

TEST_F(clipboard_io, a_long_tail_is_kept_whole) {
  std::string tail(1500, 't');
  lines({("a" + tail).c_str()});
  strcpy(value, fld_text(w->screen_data, 1, 1));
  w->cur_line = 2;  // not the line in input_buf: only the record limit holds
  fld_put(w->screen_data, 1, 2, ("a" + tail).c_str());
  set_clip("X");
  ic.caret = 2;
  copy_from_clipboard(clip_paste);
  EXPECT_EQ(line(2), "aX" + tail);
}

// SetUp has emptied the clipboard and nothing is put on it here.
TEST_F(clipboard_io, an_empty_clipboard_leaves_the_field) {
  lines({"same"});
  EXPECT_EQ(copy_from_clipboard(clip_paste), clip_nothing);
  EXPECT_EQ(line(1), "same");
}

}  // namespace
