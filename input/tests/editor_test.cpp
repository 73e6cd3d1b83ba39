// The field editor: the key table on prepared fields (key in, state before, value, caret and
// action after), the typing rules of special fields, and whole inputs driven through the
// editor's key source.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "global_block.h"
#include "input/auto_keys.h"
#include "input/editor.h"
#include "input/entry.h"
#include "input/tests/markup_env.h"
#include "input_block.h"
#include "pws.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/string.h"
#include "rt/sysbase.h"

namespace {

// The keys an input takes, in order, with their modifier words; once they run out the source
// gives Esc and then Tab, so that a faulty editor ends instead of waiting.
struct key_script {
  std::vector<std::pair<uint16_t, uint16_t>> keys;
  size_t next = 0;
  bool ran_dry = false;
};
key_script script;

uint16_t scripted_key(input_control *) {
  PWS *w = pws_preamble();
  if (script.next >= script.keys.size()) {
    script.ran_dry = true;
    w->key_mods = 0;
    return script.next++ == script.keys.size() ? 27 : 9;
  }
  const auto [key, mods] = script.keys[script.next++];
  w->key_mods = mods;
  return key;
}

class Editor : public markup_env {
 protected:
  char value[inp_free_text + 1] = {};
  char display[inp_work_text] = {}, work2[inp_work_text] = {}, work3[inp_work_text] = {};
  std::string layout;
  prompt_cell pos = {};
  input_control ic = {};
  input_data *d = nullptr;

  void SetUp() override {
    markup_env::SetUp();
    d = input_block_of(w);
    ASSERT_NE(d, nullptr);
    pos = cell(10, 10, 300, 24);
    editor_set_key_source(scripted_key);
    script = {};
    sb_beep_reset();
    gb->system_flags &= ~(ed_gopt_quiet | ed_gopt_whole_numbers | ed_gopt_no_case);
  }
  void TearDown() override {
    editor_set_key_source(nullptr);
    w->pws_flags1 = w->pws_flags2 = w->pws_flags3 = w->pws_flags4 = 0;
    markup_env::TearDown();
  }

  // A field of n input positions with attribute attr, holding text, the caret at caret (0: behind
  // the text), in insert mode unless options say overtype.
  input_control &field(const char *text, int n = 20, uint8_t attr = 0x87, uint32_t options = 0,
                       uint16_t caret = 0, bool entered = true) {
    ic = {};
    std::strcpy(value, text);
    ic.value = value;
    ic.position = &pos;
    ic.colours = &colours;
    ic.dc = page;
    ic.display = display;
    ic.work2 = work2;
    ic.work3 = work3;
    std::memset(d->attributes, 0, sizeof d->attributes);
    std::memset(d->attributes, attr, n);
    ic.attributes = d->attributes;
    layout.assign(n, (attr & 7) == 1 ? '#' : (attr & 7) == 2 ? '@' : '*');
    ic.layout = layout.c_str();
    ic.maximum = static_cast<uint16_t>(n);
    ic.options = options;
    ic.caret = caret ? caret : static_cast<uint16_t>(std::strlen(text) + 1);
    ic.first_shown = 1;
    if (entered) ic.edit_state |= inp_es_entered;
    editor_sync_display(&ic, w);
    return ic;
  }

  int32_t key(uint16_t k, uint16_t mods = 0) {
    w->mouse_code = k;
    w->key_mods = mods;
    return edit_key(&ic, w);
  }

  // Runs the editor over the keys.
  void run(std::vector<std::pair<uint16_t, uint16_t>> keys) {
    script = {};
    script.keys = std::move(keys);
    edit_field(&ic, w);
  }
  static std::vector<std::pair<uint16_t, uint16_t>> typed(const char *text) {
    std::vector<std::pair<uint16_t, uint16_t>> k;
    for (const char *p = text; *p; ++p) k.push_back({static_cast<uint8_t>(*p), 0});
    return k;
  }
};

constexpr uint32_t ins = inp_opt_insert;

TEST_F(Editor, KeyTable) {
  struct Case {
    const char *before;
    uint16_t caret;  // 0: behind the value
    bool entered;
    uint32_t options;
    uint16_t key;
    const char *after;
    uint16_t caret_after;
    int32_t action;  // after type_char for ed_type: the value typed
  };
  const Case cases[] = {
      {"abc", 0, true, ins, 'd', "abcd", 5, ed_type},
      {"abc", 2, false, ins, 'x', "x", 2, ed_type},  // the first key replaces the value
      {"abc", 2, true, ins, 'x', "axbc", 3, ed_type},
      {"abc", 2, true, 0, 'x', "axc", 3, ed_type},  // overtype
      {"abc", 0, true, ins, 8, "ab", 3, ed_changed},
      {"abc", 2, true, ins, 8, "bc", 1, ed_changed},
      {"abc", 1, true, ins, 8, "abc", 1, ed_refused},
      {"abc", 2, true, ins, 309, "ac", 2, ed_changed},
      {"abc", 2, true, ins, 4, "ac", 2, ed_changed},
      {"abc", 0, true, ins, 309, "abc", 4, ed_refused},
      {"abc", 2, true, ins, 25, "a", 2, ed_changed},
      {"abc", 1, true, ins, 300, "abc", 1, ed_exit_previous},
      {"abc", 3, true, ins, 300, "abc", 2, ed_moved},
      {"abc", 0, true, ins, 301, "abc", 4, ed_exit_next},
      {"abc", 1, true, ins, 301, "abc", 2, ed_moved},
      {"abc", 3, true, ins, 304, "abc", 1, ed_moved},
      {"abc", 1, true, ins, 305, "abc", 4, ed_moved},
      {"one two", 1, true, ins, 452, "one two", 5, ed_moved},
      {"one two", 8, true, ins, 451, "one two", 5, ed_moved},
      {"one two", 5, true, ins, 451, "one two", 1, ed_moved},
      {"abc", 0, true, ins, 9, "abc", 4, 4},
      {"abc", 0, true, ins, 27, "abc", 4, 6},
      {"abc", 0, true, ins, 13, "abc", 4, 1},
      {"abc", 0, true, ins, 302, "abc", 4, 3},
      {"abc", 0, true, ins, 303, "abc", 4, 2},
      {"abc", 0, true, ins, 306, "abc", 4, 8},
      {"abc", 0, true, ins, 307, "abc", 4, 9},
      {"abc", 0, true, ins, 443, "abc", 4, 5},
      {"abc", 0, true, ins, 2, "abc", 4, 12},
      {"abc", 0, true, ins, 6, "abc", 4, 58},
      {"abc", 0, true, ins, 7, "abc", 4, 21},
      {"abc", 0, true, ins, 15, "abc", 4, 16},
      {"abc", 0, true, ins, 18, "abc", 4, 22},
      {"abc", 0, true, ins, 456, "abc", 4, 7},
      {"abc", 0, true, ins, 457, "abc", 4, 10},
      {"abc", 0, true, ins, 461, "abc", 4, 11},
      {"abc", 0, true, ins, 458, "abc", 4, 24},
      {"abc", 0, true, ins, 459, "abc", 4, 23},
      {"abc", 0, true, ins, 463, "abc", 4, 20},
      {"abc", 0, true, ins, 466, "abc", 4, 18},
      {"abc", 0, true, ins, 481, "abc", 4, 39},
      // Read-only fields take navigation keys only.
      {"abc", 0, true, ins | inp_opt_read_only, 'x', "abc", 4, ed_refused},
      {"abc", 0, true, ins | inp_opt_read_only, 8, "abc", 4, ed_refused},
      {"abc", 2, true, ins | inp_opt_read_only, 309, "abc", 2, ed_refused},
      {"abc", 2, true, ins | inp_opt_read_only, 25, "abc", 2, ed_refused},
      {"abc", 0, true, ins | inp_opt_read_only, 2, "abc", 4, ed_refused},
      {"abc", 0, true, ins | inp_opt_read_only, 9, "abc", 4, 4},
      {"abc", 3, true, ins | inp_opt_read_only, 300, "abc", 2, ed_moved},
      // A hidden field shown as stars is never copied out.
      {"secret", 0, true, ins | inp_opt_hidden | inp_opt_hidden_stars, 3, "secret", 7, ed_refused},
      {"secret", 0, true, ins | inp_opt_hidden | inp_opt_hidden_stars, 24, "secret", 7, ed_refused},
      // Case rules.
      {"ab", 0, true, ins | inp_opt_upper, 'c', "abC", 4, ed_type},
      {"john ", 0, true, ins | inp_opt_capitalise_words, 's', "john S", 7, ed_type},
      {"john", 0, true, ins | inp_opt_capitalise_words, 's', "johns", 6, ed_type},
      {"Hi. ", 0, true, ins | inp_opt_capitalise, 't', "Hi. T", 6, ed_type},
      {"Hi ", 0, true, ins | inp_opt_capitalise, 't', "Hi t", 5, ed_type},
      // Yes/no fields.
      {"", 0, true, ins | inp_opt_yes_no, '1', "Y", 2, ed_type},
      {"", 0, true, ins | inp_opt_yes_no, '0', "N", 2, ed_type},
      {"", 0, true, ins | inp_opt_yes_no, 'q', "Q", 2, ed_type},
      {"", 0, true, ins | inp_opt_yes_no, 'x', "", 1, ed_refused},
      // Dates refuse separators.
      {"06", 0, true, ins | inp_opt_date, '/', "06", 3, ed_refused},
      {"06", 0, true, ins | inp_opt_date, '-', "06", 3, ed_refused},
      {"06", 0, true, ins | inp_opt_date, '1', "061", 4, ed_type},
  };
  for (const Case &c : cases) {
    field(c.before, 20, 0x87, c.options, c.caret, c.entered);
    int32_t action = key(c.key);
    if (action == ed_type) type_char(&ic, w);
    const std::string what = std::string(c.before) + " key " + std::to_string(c.key);
    EXPECT_EQ(action, c.action) << what;
    EXPECT_STREQ(value, c.after) << what;
    const uint16_t caret = ic.caret == 0xFFFF ? static_cast<uint16_t>(strlen(value) + 1) : ic.caret;
    EXPECT_EQ(caret, c.caret_after) << what;
  }
}

TEST_F(Editor, AllowedListAndTemplateClassesDecide) {
  struct Case {
    uint8_t attr;
    const char *allowed;
    uint16_t key;
    int32_t action;
  };
  const Case cases[] = {
      {0x81, nullptr, '5', ed_type},      {0x81, nullptr, 'a', ed_refused},
      {0x81, nullptr, '-', ed_type},      {0x82, nullptr, 'a', ed_type},
      {0x82, nullptr, '5', ed_refused},   {0x83, nullptr, '5', ed_type},
      {0x83, nullptr, '-', ed_refused},   {0x84, nullptr, '-', ed_type},
      {0x84, nullptr, 'a', ed_refused},   {0x87, "0123456789", 'a', ed_refused},
      {0x87, "0123456789", '7', ed_type}, {0x87, "", 'a', ed_type},
  };
  for (const Case &c : cases) {
    field("1", 5, c.attr, ins);
    ic.allowed = c.allowed;
    EXPECT_EQ(key(c.key), c.action) << int(c.attr) << " " << char(c.key);
  }
}

TEST_F(Editor, ExitKeysEndTheInputAndStarEmptiesAFieldNotYetEntered) {
  field("abc", 20, 0x87, ins, 0, false);
  ic.exit_keys = "*+";
  EXPECT_EQ(key('*'), ed_exit_exit_key);
  EXPECT_STREQ(value, "");
  EXPECT_TRUE(w->pws_flags1 & pws1_value_changed);
  field("abc", 20, 0x87, ins);
  ic.exit_keys = "*+";
  EXPECT_EQ(key('+'), ed_exit_exit_key);
  EXPECT_STREQ(value, "abc");
}

TEST_F(Editor, FunctionKeysEndTheInputWithTheKey) {
  field("abc");
  EXPECT_EQ(key(312, key_mod_function), ed_exit_function_key);
  EXPECT_EQ(ic.end_key, 312);
  // A special code without the mark is never typed as a byte either.
  field("abc");
  EXPECT_EQ(key(353), ed_exit_function_key);
  EXPECT_STREQ(value, "abc");
}

TEST_F(Editor, AScreenThatTakesTheArrowKeysGetsThemAsKeysOfTheirOwn) {
  // Without the work space's mark Ctrl-right is the word move and left the caret move.
  field("one two");
  EXPECT_EQ(key(452), ed_moved);
  EXPECT_EQ(key(300), ed_moved);
  w->pws_flags4 |= pws4_arrows_out;
  for (uint16_t k : {300, 303, 440, 451, 452, 453, 454, 463, 466}) {
    field("one two");
    EXPECT_EQ(key(k), ed_exit_function_key) << k;
    EXPECT_EQ(ic.end_key, k);
    EXPECT_STREQ(value, "one two");
  }
  // Other keys are edited as ever.
  field("one");
  EXPECT_NE(key('x'), ed_exit_function_key);
  EXPECT_NE(key(305), ed_exit_function_key);
  w->pws_flags4 &= ~pws4_arrows_out;
}

TEST_F(Editor, KeyMapReplacesCharactersOnly) {
  field("");
  ic.key_map = "ab";
  EXPECT_EQ(key('a'), ed_type);
  type_char(&ic, w);
  EXPECT_STREQ(value, "b");
  // 353 (Ctrl-F11) has the low byte of "a": it stays a special key and is not typed as "b".
  field("");
  ic.key_map = "ab";
  EXPECT_EQ(key(353), ed_exit_function_key);
  EXPECT_EQ(ic.end_key, 353);
  EXPECT_STREQ(value, "");
}

TEST_F(Editor, ToggleInsertRemembersOvertypeForTheWorkSpace) {
  field("abc", 20, 0x87, ins);
  EXPECT_EQ(key(17), ed_nothing);
  EXPECT_FALSE(ic.options & inp_opt_insert);
  EXPECT_TRUE(w->pws_flags1 & pws1_overtype);
  EXPECT_EQ(key(17), ed_nothing);
  EXPECT_TRUE(ic.options & inp_opt_insert);
  EXPECT_FALSE(w->pws_flags1 & pws1_overtype);
}

TEST_F(Editor, TimeFieldsToggleTheMarkAndEnd) {
  field("", 6, 0x87, ins, 0, false);
  ic.options2 = inp_opt2_time;
  EXPECT_EQ(key('a'), 28);  // a one-character value: not yet a time
  EXPECT_STREQ(value, "A");
  field("1230", 6, 0x87, ins);
  ic.options2 = inp_opt2_time;
  EXPECT_EQ(key('p'), inp_exit_enter);
  EXPECT_STREQ(value, "P1230");
  EXPECT_EQ(key('P'), inp_exit_enter);
  EXPECT_STREQ(value, "1230");
  field("12", 6, 0x87, ins);
  ic.options2 = inp_opt2_time;
  EXPECT_EQ(key('.'), ed_type);
  EXPECT_EQ(w->char_to_type, ':');
}

TEST_F(Editor, AFullValueRefusesInInsertModeAndOverwritesInOvertype) {
  field("abc", 3, 0x87, ins);
  EXPECT_EQ(key('d'), ed_type);
  EXPECT_EQ(type_char(&ic, w), ed_refused);
  EXPECT_STREQ(value, "abc");
  EXPECT_EQ(sb_beep_count(0), 1u);
  field("abc", 3, 0x87, 0, 3);
  EXPECT_EQ(key('d'), ed_type);
  EXPECT_EQ(type_char(&ic, w), ed_changed);
  EXPECT_STREQ(value, "abd");
  gb->system_flags |= ed_gopt_quiet;
  field("abc", 3, 0x87, ins);
  key('d');
  type_char(&ic, w);
  EXPECT_EQ(sb_beep_count(0), 1u) << "the global option keeps refusals quiet";
}

TEST_F(Editor, ShiftUpAndDownGrowASelectionOverTheLines) {
  w->screen_data = sb_alloc_module(256);
  w->cur_prompt = 5;
  w->cur_line = 2;
  for (int l = 1; l <= 3; ++l) fld_put(nullptr, 5, static_cast<int16_t>(l), "line");
  field("line", 20, 0x87, ins, 3);
  EXPECT_EQ(key(442), 2);
  EXPECT_EQ(w->drag_prompt, 5);
  EXPECT_EQ(w->sel_start_line, 2);
  EXPECT_EQ(w->sel_end_line, 3);
  EXPECT_EQ(w->sel_start_col, 3);
  EXPECT_EQ(key(442), 2);
  EXPECT_EQ(w->sel_end_line, 3) << "the last line bounds it";
  EXPECT_TRUE(w->pws_flags1 & pws1_stay);
  EXPECT_EQ(key(441), 3);
  EXPECT_EQ(key(441), 3);
  EXPECT_EQ(w->sel_end_line, 1);
  w->drag_prompt = 0;
  w->sel_start_col = w->sel_end_col = 0;
  sb_free_module(w->screen_data);
  w->screen_data = nullptr;
}

TEST_F(Editor, CtrlVIsQueuedWhenTheWorkSpaceAsks) {
  w->pws_flags6 |= pws6_queue_paste;
  w->func_arg[0] = 0;
  field("abc");
  EXPECT_EQ(key(22), inp_exit_esc);
  EXPECT_EQ(next_auto_key(w), 22);
  auto_queue_clear(w);
  w->pws_flags6 = 0;
}

TEST_F(Editor, HomeAndEndEndTheInputWhenAsked) {
  field("abc", 20, 0x87, ins, 2);
  w->pws_flags3 |= pws3_home_end_exit;
  EXPECT_EQ(key(304), 7);
  EXPECT_EQ(key(305), 10);
}

TEST_F(Editor, TypingReplacesASelectionOnTheLine) {
  field("hello world", 20, 0x87, ins, 1);
  w->cur_prompt = 3;
  w->drag_prompt = 3;
  w->sel_start_col = 1;
  w->sel_end_col = 6;  // "hello"
  EXPECT_EQ(key('J'), ed_type);
  type_char(&ic, w);
  EXPECT_STREQ(value, "J world");
  EXPECT_EQ(w->sel_start_col, 0);
}

TEST_F(Editor, AFixedTemplateKeepsTheDisplayCaretOnInputPositions) {
  // "(###) ###-####": the caret in the value maps past the fixed characters.
  static const uint8_t attrs[] = {0x01, 0x81, 0x81, 0x81, 0x01, 0x01, 0x81,
                                  0x81, 0x81, 0x01, 0x81, 0x81, 0x81, 0x81};
  field("555123", 10, 0x81, ins);
  std::memset(d->attributes, 0, sizeof d->attributes);
  std::memcpy(d->attributes, attrs, sizeof attrs);
  ic.caret = 4;
  editor_sync_display(&ic, w);
  EXPECT_EQ(ic.display_caret, 7);
  EXPECT_EQ(ic.fixed_before, 3);
  ic.caret = 7;
  editor_sync_display(&ic, w);
  EXPECT_EQ(ic.display_caret, 11);
}

TEST_F(Editor, EditsAFieldUntilAnExitCode) {
  field("old", 20, 0x87, ins, 1, false);
  run({{'n', 0}, {'e', 0}, {'w', 0}, {13, 0}});
  EXPECT_FALSE(script.ran_dry);
  EXPECT_EQ(ic.exit_code, 1);
  EXPECT_STREQ(value, "new");
  EXPECT_TRUE(w->pws_flags1 & pws1_value_changed);
}

TEST_F(Editor, AMoveBeforeTypingInserts) {
  field("old", 20, 0x87, ins, 1, false);
  run({{305, 0}, {'s', 0}, {9, 0}});
  EXPECT_EQ(ic.exit_code, 4);
  EXPECT_STREQ(value, "olds");
}

TEST_F(Editor, ImpliedDecimalsInTheWholeNumberStyle) {
  gb->system_flags |= ed_gopt_whole_numbers;
  const uint32_t two = inp_opt_implied_decimals | inp_opt_decimals2 | ins;
  struct Case {
    const char *keys;
    const char *value;
  };
  // Decimals past the field's are refused: "10.0000" is ten, not a thousand.
  const Case cases[] = {{"5\r", "500"},   {"5.25\r", "525"},     {"12.5\r", "1250"},
                        {"-5\r", "-500"}, {"10.0000\r", "1000"}, {"5.259\r", "525"}};
  for (const Case &c : cases) {
    field("", 10, 0x81, two, 1, false);
    run(typed(c.keys));
    EXPECT_FALSE(script.ran_dry) << c.keys;
    EXPECT_EQ(ic.exit_code, 1) << c.keys;
    EXPECT_STREQ(value, c.value) << c.keys;
  }
  // "-" on a value toggles a leading sign.
  field("500", 10, 0x81, two, 0, true);
  run(typed("-\r"));
  EXPECT_STREQ(value, "-500");
}

// Letters are no signs: a number typed with letters in it keeps only its digits, whatever the
// allowed list or the template class.
TEST_F(Editor, ImpliedDecimalsRefuseLetters) {
  const uint32_t two = inp_opt_implied_decimals | inp_opt_decimals2 | ins;
  struct Case {
    bool whole_numbers;
    const char *allowed;
    uint8_t attr;
    const char *keys;
    const char *value;
  };
  const Case cases[] = {{true, "0123456789.-ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0x87, "BOX-L\r", "-00"},
                        {true, "0123456789.-ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0x87, "5X\r", "500"},
                        {false, nullptr, 0x87, "BOX-L\r", "-00"},
                        {false, nullptr, 0x81, "B5\r", "005"},
                        {false, nullptr, 0x87, "5.2x5\r", "525"}};
  for (const Case &c : cases) {
    if (c.whole_numbers)
      gb->system_flags |= ed_gopt_whole_numbers;
    else
      gb->system_flags &= ~ed_gopt_whole_numbers;
    field("", 10, c.attr, two, 1, false);
    ic.allowed = c.allowed;
    run(typed(c.keys));
    EXPECT_FALSE(script.ran_dry) << c.keys;
    EXPECT_STREQ(value, c.value) << c.keys;
  }
}

TEST_F(Editor, ImpliedDecimalsInTheDecimalPointStyle) {
  // Digits come in from the right, as on a cash register, until "." is typed.
  const uint32_t two = inp_opt_implied_decimals | inp_opt_decimals2 | ins;
  struct Case {
    const char *keys;
    const char *value;
  };
  // Decimals past the field's are refused: "10.0000" is ten, not a thousand.
  const Case cases[] = {{"525\r", "00525"},    {"5.25\r", "525"},     {"5.\r", "500"},
                        {"100.00\r", "10000"}, {"10.0000\r", "1000"}, {"5.259\r", "525"}};
  for (const Case &c : cases) {
    field("", 10, 0x81, two, 1, false);
    run(typed(c.keys));
    EXPECT_FALSE(script.ran_dry) << c.keys;
    EXPECT_STREQ(value, c.value) << c.keys;
  }
}

TEST_F(Editor, YesNoFieldsTakeDigitsAsAnswers) {
  field("N", 1, 0x87, ins | inp_opt_yes_no, 1, false);
  run(typed("1\r"));
  EXPECT_STREQ(value, "Y");
  field("N", 1, 0x87, ins | inp_opt_yes_no, 1, false);
  run(typed("x\r"));
  EXPECT_STREQ(value, "N") << "X is refused and the value stays";
  EXPECT_GE(sb_beep_count(0), 1u);
}

TEST_F(Editor, F1OnceShowsHelpAndTwiceEndsTheInput) {
  d->auto_special = 1;
  w->cur_prompt = 4;
  field("abc");
  run({{key_f1, 0}, {'d', 0}, {key_f1, 0}});
  EXPECT_FALSE(script.ran_dry);
  EXPECT_EQ(ic.exit_code, ed_exit_second_f1);
  EXPECT_EQ(ic.end_key, key_f1);
  EXPECT_STREQ(value, "abcd") << "editing went on after the first F1";
  EXPECT_EQ(d->f1_count, 0);
}

TEST_F(Editor, EscWithHelpUpOnlyClosesTheWindow) {
  w->cur_prompt = 4;
  w->help_shown = 1;
  w->help_prompt = 4;
  w->pws_flags11 |= pws11_no_help_refresh;
  field("abc");
  run({{27, 0}});
  EXPECT_EQ(ic.exit_code, 0);
  EXPECT_EQ(w->pmt_ctl.exit_code, 0);
  EXPECT_TRUE(w->pws_flags1 & pws1_stay);
  EXPECT_TRUE(ic.edit_state & inp_es_help_shown);
  // Without a help window Esc ends the input.
  w->help_shown = 0;
  w->pws_flags1 = 0;
  field("abc");
  run({{27, 0}});
  EXPECT_EQ(ic.exit_code, 6);
  EXPECT_FALSE(w->pws_flags1 & pws1_stay);
}

TEST_F(Editor, TabTypesFourBlanksWhenAsked) {
  field("ab", 20, 0x87, ins | inp_opt_tab_types);
  run({{9, 0}, {13, 0}});
  EXPECT_STREQ(value, "ab    ");
}

TEST_F(Editor, AnAbortFromOutsideEndsAtTheNextKey) {
  field("abc");
  w->abort_input = 1;
  run({{300, 0}, {'x', 0}});
  EXPECT_EQ(ic.exit_code, ed_exit_aborted);
  EXPECT_EQ(w->input_aborted, 1);
  EXPECT_EQ(w->abort_input, 0);
  EXPECT_STREQ(value, "abc");
}

TEST_F(Editor, MouseCodesEndTheInputByTheMouseTable) {
  struct Case {
    uint16_t code;
    uint16_t exit;
  };
  const Case cases[] = {{503, 29}, {504, 28}, {506, 30}, {509, 34}, {510, 54}, {523, 31},
                        {524, 32}, {525, 35}, {526, 36}, {530, 56}, {531, 57}};
  for (const Case &c : cases) {
    field("abc");
    d->wait_word = 1;  // the key wait reports a mouse pass
    run({{c.code, 0}});
    w->key_code = 0;
    d->wait_word = 0;
    EXPECT_EQ(ic.exit_code, c.exit) << c.code;
    EXPECT_STREQ(value, "abc");
  }
}

// A pass that ends the input only for the screen to look at the mouse (idle, the pointer moved
// over the window, as when a pick window over it goes) leaves the caret shown: the field is
// entered again without placing it anew. A click elsewhere or Tab leaves the field and hides it.
TEST_F(Editor, TheCaretStaysShownWhenTheInputEndsOnlyForTheMouse) {
  struct Case {
    uint16_t code;
    bool mouse_pass, shown;
  };
  const Case cases[] = {
      {510, true, true}, {525, true, true}, {503, true, false}, {9, false, false}};
  for (const Case &c : cases) {
    field("abc");
    gb->caret_shown = 1;  // as the field's entry showed it
    d->wait_word = c.mouse_pass ? 1 : 0;
    run({{c.code, 0}});
    d->wait_word = 0;
    EXPECT_EQ(gb->caret_shown != 0, c.shown) << c.code;
    w->key_code = 0;
  }
}

// One line of prompt 5's value.
std::string line_of(int n) {
  char text[inp_free_text + 1];
  str_copy(fld_text(nullptr, 5, static_cast<int16_t>(n)), text, inp_free_text);
  return text;
}

TEST_F(Editor, AClickOnTheFieldsRowMarksItEnteredByTheMouse) {
  struct Case {
    int16_t x, y;
    bool inside;
  };
  const Case cases[] = {{20, 20, true}, {400, 20, false}, {20, 5, false}};
  for (const Case &c : cases) {
    field("abc");
    ic.edit_state |= inp_es_word_select;
    w->mouse_x = c.x;
    w->mouse_y = c.y;
    w->lbx_held = 1;
    d->wait_word = 1;
    run({{501, 0}});
    d->wait_word = 0;
    EXPECT_EQ(ic.exit_code, 27);
    EXPECT_EQ((ic.edit_state & inp_es_clicked) != 0, c.inside) << c.x << "," << c.y;
    EXPECT_EQ(w->lbx_held, 0);
    // A held list-box button is let go first; the selection mode stays for the next click.
    EXPECT_EQ((ic.edit_state & inp_es_word_select) != 0, c.inside) << c.x << "," << c.y;
  }
}

TEST_F(Editor, ListLineEditingSplitsAndJoinsLines) {
  w->screen_data = sb_alloc_module(256);
  ASSERT_NE(w->screen_data, nullptr);
  w->cur_prompt = 5;
  w->cur_line = 1;
  fld_put(nullptr, 5, 1, "hello world");
  fld_put(nullptr, 5, 2, "second");
  const uint32_t list = ins | inp_opt_multi_line;
  field("hello world", 40, 0x87, list, 7);
  ic.options2 = inp_opt2_list_editing;
  EXPECT_EQ(key(13), inp_exit_enter);
  EXPECT_STREQ(value, "hello ");
  EXPECT_EQ(line_of(2), "world");
  EXPECT_EQ(line_of(3), "second");
  // Backspace at the start of line 2 joins it to line 1; the text is not lost.
  w->cur_line = 2;
  field("world", 40, 0x87, list, 1);
  ic.options2 = inp_opt2_list_editing;
  EXPECT_EQ(key(8), ed_changed);
  EXPECT_EQ(w->cur_line, 1);
  EXPECT_STREQ(value, "hello world");
  EXPECT_EQ(ic.caret, 7);
  EXPECT_EQ(line_of(1), "hello world");
  EXPECT_EQ(line_of(2), "second");
  // Delete at the end of a line takes the next one up.
  field("hello world", 40, 0x87, list, 0);
  ic.options2 = inp_opt2_list_editing;
  EXPECT_EQ(key(309), ed_changed);
  EXPECT_STREQ(value, "hello worldsecond");
  EXPECT_EQ(fld_text_count(nullptr, 5), 1);
  // Lines too long to share the field stay apart.
  fld_put(nullptr, 5, 2, "more");
  w->cur_line = 2;
  field("more", 12, 0x87, list, 1);
  ic.options2 = inp_opt2_list_editing;
  EXPECT_EQ(key(8), ed_refused);
  EXPECT_STREQ(value, "more");
  EXPECT_EQ(line_of(1), "hello worldsecond");
  EXPECT_EQ(w->cur_line, 2);
  sb_free_module(w->screen_data);
  w->screen_data = nullptr;
}

// What the field looked like while the editor waited for its first key.
struct wait_probe {
  int caret_x = -1;  // the caret's x
  int natural = -1;  // the display's own width on the field's context
  int spacing = -1;  // justification left on that context
};
wait_probe probe;

uint16_t probing_key(input_control *ic) {
  PWS *w = pws_preamble();
  probe.caret_x = w->caret_x;
  probe.natural = markup_text_width(ic->dc, ic->display, -1, ic->position->style);
  probe.spacing = markup_spacing(ic->dc);
  return 27;
}

TEST_F(Editor, ARightAlignedDisplayWithBlanksIsSpreadOverTheField) {
  struct Case {
    const char *layout, *text;
    int width;
    bool spread;
    const char *what;
  };
  const Case cases[] = {
      {">##########", "    12 345", 300, true, "blanks in a narrow text"},
      {">##########", "1234567890", 300, false, "no blanks"},
      {">##########", "    12 345", 60, false, "as wide as the field already"},
      {"###########", "    12 345", 300, false, "no \">\""},
  };
  for (const Case &c : cases) {
    pos = cell(10, 10, c.width, 24);
    pos.edge_left = 3;
    pos.edge_right = 5;
    want_font(page, 0, f_arial, 0, 16, 0);
    field(c.text, static_cast<int>(std::strlen(c.text)), 0x87, 0, 0, false);
    layout = c.layout;
    ic.layout = layout.c_str();
    std::strcpy(display, c.text);
    ic.edit_state |= inp_es_rebuilt;
    probe = {};
    editor_set_key_source(probing_key);
    edit_field(&ic, w);
    const int origin = pos.x + pos.edge_left;
    const int inner = c.width - pos.edge_left - pos.edge_right;
    // The caret stands behind the text: at its right end as placed.
    EXPECT_EQ(probe.caret_x, origin + (c.spread ? inner - 2 : probe.natural)) << c.what;
    EXPECT_EQ(probe.spacing, 0) << c.what << ": other texts painted meanwhile keep their width";
    EXPECT_STREQ(display, c.text) << c.what;
  }
}

}  // namespace
