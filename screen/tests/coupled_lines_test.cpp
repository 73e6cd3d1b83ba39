// Coupled lines: rows opened, duplicated and removed in every column of a coupled group at once,
// text and 64-bit lists alike, with scroll-bar columns passed over and the rows kept in line
// even where a column has an empty cell.
#include <string>

#include "paint_env.h"
#include "screen/nav/coupled_lines.h"

namespace {

// The screen has three text columns and a scroll bar in the group ITEM, and a NOTE prompt outside
// it. Tests fill the columns, call an operation for the current prompt and a line number, then
// compare whole columns written out as one string. Text and 64-bit values are separate lists of a
// prompt, so both are checked: a row is in line only when each list has moved by the same step.
const char list_screen[] = R"(screen Rows
number 9471
prompt ITEM
  text "Item"
  patch 10 30 100 18
  mask 10 48 100 80
  group ITEM
  lines 4
prompt QTY
  text "Qty"
  patch 110 30 60 18
  mask 110 48 60 80
  group ITEM
  lines 4
prompt COST
  text "Cost"
  patch 170 30 60 18
  mask 170 48 60 80
  group ITEM
  lines 4
prompt BAR
  patch 230 48 16 80
  patch-edges 16 16 2 2
  mask 230 64 16 20
  flags vscroll
  group ITEM
prompt NOTE
  text "Note"
  patch 10 150 100 18
  mask 10 170 200 80
  lines 4
)";
// Prompts are numbered from 1 in the order of the source above, so the two must be changed
// together.
enum { ITEM = 1, QTY, COST, BAR, NOTE };

class coupled_lines : public paint_env {
 protected:
  void SetUp() override {
    paint_env::SetUp();
    load(list_screen);
  }
  // Line i of column c (an element ends at 0xFF).
  std::string line_of(uint16_t c, int i) {
    // The text of a line runs on into the following elements, so it is cut at the first 0xFF. The
    // last line has no such mark; find then answers npos and substr keeps everything.
    const std::string t =
        fld_text(w->screen_data, static_cast<int16_t>(c), static_cast<int16_t>(i));
    return t.substr(0, t.find('\xFF'));
  }
  // Lines 1..n of column c as "a|b|c", and its 64-bit list as "1,2,3".
  std::string texts(uint16_t c) {
    // Built from the stored count, so empty cells stay visible: three cells with an empty middle
    // one give "0.10||0.30".
    std::string s;
    const int n = fld_text_count(w->screen_data, static_cast<int16_t>(c));
    for (int i = 1; i <= n; ++i) {
      if (i > 1) s += '|';
      s += line_of(c, i);
    }
    return s;
  }
  std::string dints(uint16_t c) {
    std::string s;
    // This list has a count of its own, which can differ from the text count: QTY has three texts
    // and no numbers at all.
    const int n = fld_dint_count(w->screen_data, static_cast<int16_t>(c));
    for (int i = 1; i <= n; ++i) {
      if (i > 1) s += ',';
      s += std::to_string(
          fld_dint(w->screen_data, static_cast<int16_t>(c), static_cast<int16_t>(i)));
    }
    return s;
  }
  void put_dint(uint16_t c, uint16_t line, int64_t v) {
    // Made unsigned first so that the shift is well defined for negative values too. The store
    // takes the low half before the high half.
    const auto u = static_cast<uint64_t>(v);
    fld_put_dint(w->screen_data, static_cast<int16_t>(c), static_cast<int16_t>(line),
                 static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32));
  }
  // Three rows; COST has an empty cell in row 2; the bar has lists of its own.
  void three_rows() {
    const char *items[] = {"bolt", "nut", "washer"};
    const char *qtys[] = {"1", "2", "3"};
    for (int i = 0; i < 3; ++i) {
      put_value(ITEM, static_cast<uint16_t>(i + 1), items[i]);
      put_value(QTY, static_cast<uint16_t>(i + 1), qtys[i]);
      put_dint(ITEM, static_cast<uint16_t>(i + 1), 100 + i);
    }
    put_value(COST, 1, "0.10");
    // Stored as an empty element so that COST still has three. Operations that skipped empty cells
    // would leave 0.30 in the wrong row.
    put_value(COST, 2, "");
    put_value(COST, 3, "0.30");
    put_value(BAR, 1, "bar");
    put_dint(BAR, 1, 7);
    // The current prompt is the second column, so the operations have to find the rest of the
    // group from one of its later members.
    w->cur_prompt = QTY;
    w->cur_line = 2;
  }
};

TEST_F(coupled_lines, create_opens_an_empty_row_in_every_column) {
  three_rows();
  // The new row goes in front of the old row 2. Its number is 0, so 100,101,102 becomes
  // 100,0,101,102, and COST has two empty cells side by side.
  CreateCoupledLine(w, 2);
  EXPECT_EQ(texts(ITEM), "bolt||nut|washer");
  EXPECT_EQ(texts(QTY), "1||2|3");
  EXPECT_EQ(texts(COST), "0.10|||0.30") << "an empty cell moves down with its row";
  EXPECT_EQ(dints(ITEM), "100,0,101,102");
  EXPECT_EQ(texts(BAR), "bar");
  EXPECT_EQ(dints(BAR), "7");
}

TEST_F(coupled_lines, create_past_the_end_changes_nothing) {
  three_rows();
  CreateCoupledLine(w, 9);
  EXPECT_EQ(texts(ITEM), "bolt|nut|washer");
  EXPECT_EQ(texts(COST), "0.10||0.30");
  EXPECT_EQ(dints(ITEM), "100,101,102");
}

TEST_F(coupled_lines, duplicate_copies_the_row_above_itself) {
  three_rows();
  DupCoupledLine(w, 2);
  EXPECT_EQ(texts(ITEM), "bolt|nut|nut|washer");
  EXPECT_EQ(texts(QTY), "1|2|2|3");
  EXPECT_EQ(texts(COST), "0.10|||0.30");
  EXPECT_EQ(dints(ITEM), "100,101,101,102");
  EXPECT_EQ(texts(BAR), "bar");
  EXPECT_EQ(dints(BAR), "7");
}

TEST_F(coupled_lines, delete_removes_the_row_from_every_column) {
  three_rows();
  DeleteCoupledLine(w, 2);
  EXPECT_EQ(texts(ITEM), "bolt|washer");
  EXPECT_EQ(texts(QTY), "1|3");
  EXPECT_EQ(texts(COST), "0.10|0.30");
  EXPECT_EQ(dints(ITEM), "100,102");
  EXPECT_EQ(texts(BAR), "bar");
}

TEST_F(coupled_lines, an_uncoupled_prompt_is_its_own_column) {
  three_rows();
  put_value(NOTE, 1, "first");
  put_value(NOTE, 2, "second");
  put_dint(NOTE, 1, 11);
  put_dint(NOTE, 2, 22);
  w->cur_prompt = NOTE;
  DeleteCoupledLine(w, 1);
  EXPECT_EQ(texts(NOTE), "second");
  EXPECT_EQ(dints(NOTE), "22");
  EXPECT_EQ(texts(ITEM), "bolt|nut|washer") << "the group is not touched";
}

TEST_F(coupled_lines, a_long_line_is_cut_when_duplicated) {
  const std::string long_text(6000, 'x');
  put_value(NOTE, 1, long_text.c_str());
  w->cur_prompt = NOTE;
  DupCoupledLine(w, 1);
  EXPECT_EQ(line_of(NOTE, 1).size(), 4999u);
  EXPECT_EQ(line_of(NOTE, 2), long_text);
}

TEST_F(coupled_lines, a_group_whose_first_prompt_is_not_its_own_does_nothing) {
  three_rows();
  // Unties ITEM from the group that QTY still names. Nothing may then be removed, not even from
  // QTY, which is the current prompt.
  rec(ITEM)->group = 0;
  DeleteCoupledLine(w, 1);
  EXPECT_EQ(texts(ITEM), "bolt|nut|washer");
  EXPECT_EQ(texts(QTY), "1|2|3");
}

TEST_F(coupled_lines, the_script_forms_use_the_calling_threads_work_space) {
  three_rows();
  CreateCoupledKDL(1);
  EXPECT_EQ(texts(ITEM), "|bolt|nut|washer");
  // The first call moved "bolt" down to row 2, so duplicating row 2 copies it and its number 100,
  // not the empty row.
  DupCoupledKDL(2);
  EXPECT_EQ(texts(ITEM), "|bolt|bolt|nut|washer");
  EXPECT_EQ(dints(ITEM), "0,100,100,101,102");
}

TEST_F(coupled_lines, bad_arguments_change_nothing) {
  three_rows();
  DeleteCoupledLine(nullptr, 1);
  DeleteCoupledLine(w, 0);
  w->cur_prompt = 0;
  DeleteCoupledLine(w, 1);
  EXPECT_EQ(texts(ITEM), "bolt|nut|washer");
}

}  // namespace
