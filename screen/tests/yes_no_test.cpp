// A question answered with the mouse: in button-only mode a click on nothing answers the
// default button, and the key wait turns the button's code into the field's value and exit
// code ("Y" or "N" for a yes/no field). Through the key wait alone, and through one edit pass
// of a compiled screen driven by automatic keystrokes.
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "common/record.h"
#include "input/auto_keys.h"
#include "input/key_wait.h"
#include "input_block.h"
#include "prompt_record.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "screen/defs/screen_source.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/input_seam.h"
#include "screen/nav/nav_loop.h"
#include "screen/paint/prompt_paint.h"
#include "screen/run/open_screen.h"
#include "screen/tests/mouse_env.h"
#include "screen/tests/nav_env.h"
#include "testsupport/screen_env.h"
#include "testsupport/script_guard.h"

namespace {

constexpr uint16_t press = 501, release = 504, key_esc = 27;

// The key wait with a yes/no field: the mouse is pressed and released where the test says, as
// the host leaves it in the work space.
class yes_no_wait : public mouse_test::mouse_env {
 protected:
  void SetUp() override {
    mouse_env::SetUp();
    remove_keystrokes();
    w_->mouse_mode = 0;
    w_->pws_flags1 = 0;
    w_->pws_flags3 = pws3_button_only;
    add_prompt(1, 20, 20, 60, 20, inp_opt_yes_no);
    w_->cur_prompt = 1;
    w_->cur_line = 1;
  }
  void TearDown() override {
    remove_keystrokes();
    w_->pws_flags3 = 0;
    w_->default_answer = 0;
    mouse_env::TearDown();
  }
  // A click at (x, y) through the key queue; *ic gets what the release gave.
  uint16_t click(int x, int y, input_control *ic) {
    w_->mouse_x = static_cast<int16_t>(x);
    w_->mouse_y = static_cast<int16_t>(y);
    w_->press_x = w_->mouse_x;
    w_->press_y = w_->mouse_y;
    w_->button_held = 1;
    EXPECT_EQ(inp_queue_key(w_, press, 0), 0);
    EXPECT_EQ(inp_queue_key(w_, release, 0), 0);
    ic->exit_code = 0;
    EXPECT_EQ(getachar(ic), press);
    EXPECT_EQ(ic->exit_code, 0) << "the press alone answers nothing";
    return getachar(ic);
  }
};

TEST_F(yes_no_wait, a_click_on_nothing_answers_the_default) {
  struct Case {
    bool buttons;  // the question shows its Yes and No buttons
    uint8_t default_answer;
    const char *held, *exit_keys;
    const char *value;
    uint16_t key, exit, end_key;
  };
  const Case cases[] = {
      {false, 1, "", nullptr, "Y", 'Y', 1, 0},
      {false, 0, "", nullptr, "N", 'N', 1, 0},
      {true, 1, "", nullptr, "Y", 'Y', 1, 0},
      {true, 0, "", nullptr, "N", 'N', 1, 0},
      // The answer replaces the one the field held.
      {false, 1, "N", nullptr, "Y", 'Y', 1, 0},
      {true, 0, "Y", nullptr, "N", 'N', 1, 0},
      // A field that lists the answers as its exit keys ends as when one is typed.
      {false, 1, "", "YN", "Y", 'Y', 13, 'Y'},
  };
  for (const Case &c : cases) {
    const std::string what = std::string(c.buttons ? "buttons" : "no buttons") + ", default " +
                             std::to_string(c.default_answer) + ", held \"" + c.held + "\"";
    for (auto &b : w_->buttons) b = nullptr;
    if (c.buttons) {
      add_button(0, 20, 80, 40, 20)->code = 'Y';
      add_button(1, 80, 80, 40, 20)->code = 'N';
    }
    w_->default_answer = c.default_answer;
    w_->cur_line = 1;
    w_->pws_flags1 = 0;
    char value[8];
    std::snprintf(value, sizeof value, "%s", c.held);
    input_control ic{};
    ic.options = inp_opt_yes_no;
    ic.value = value;
    ic.maximum = 1;
    ic.exit_keys = c.exit_keys;
    EXPECT_EQ(click(150, 50, &ic), c.key) << what;
    EXPECT_STREQ(value, c.value) << what;
    EXPECT_EQ(ic.exit_code, c.exit) << what;
    EXPECT_EQ(ic.end_key, c.end_key) << what;
    EXPECT_EQ(w_->key_code, c.key) << what;
    EXPECT_NE(w_->pws_flags1 & pws1_value_changed, 0u) << what;
    EXPECT_EQ(w_->cur_line, 1) << what << ": the button's code is no line";
    EXPECT_EQ(w_->button_held, 0) << what;
  }
}

TEST_F(yes_no_wait, a_button_code_is_the_key_it_stands_for) {
  struct Case {
    uint16_t code;
    uint32_t flags;  // of the button
    const char *value;
    uint16_t key, exit, end_key;
  };
  const Case cases[] = {
      {13, 0, "N", 13, 1, 0},  // OK: Enter, the value kept
      {27, 0, "N", 27, 6, 0},  // Cancel: Esc
      {313, 0, "N", 313, 14, 313 & 0xFF},
      {'A', 0, "Y", 'Y', 1, 0},       // a yes/no field holding an answer takes the question's
      {300, 0, "N", release, 28, 0},  // no key of a field: the release as such
      // A list button answers its row: the third of its four rows (10 pixels each from y 80).
      {0, btn_list, "3", '3', 1, 0},
  };
  w_->pws_flags3 = 0;  // buttons answer in any mode
  w_->default_answer = 1;
  for (const Case &c : cases) {
    for (auto &b : w_->buttons) b = nullptr;
    button_rec *b = add_button(0, 100, 80, 60, 40);
    b->code = c.code;
    b->flags = c.flags;
    if (c.flags & btn_list) {
      b->captions = rctmp();
      ASSERT_NE(b->captions, nullptr);
      ASSERT_EQ(fld_put(b->captions, 1, 1,
                        "a\xFE"
                        "b\xFE"
                        "c\xFE"
                        "d"),
                fld_ok);
    }
    char value[8] = "N";
    input_control ic{};
    ic.options = inp_opt_yes_no;
    ic.value = value;
    ic.maximum = 4;
    EXPECT_EQ(click(120, 105, &ic), c.key) << c.code;
    EXPECT_STREQ(value, c.value) << c.code;
    EXPECT_EQ(ic.exit_code, c.exit) << c.code;
    EXPECT_EQ(ic.end_key, c.end_key) << c.code;
    if (b->captions) sb_free_module(b->captions);
  }
}

TEST_F(yes_no_wait, an_answer_outside_a_field_writes_no_value) {
  std::snprintf(w_->input_buf, sizeof w_->input_buf, "KEEP");
  w_->default_answer = 1;
  input_control ic{};  // a wait outside a field: no value
  EXPECT_EQ(click(150, 50, &ic), 'Y');
  EXPECT_STREQ(w_->input_buf, "KEEP");
  EXPECT_EQ(ic.exit_code, 0);
}

// One edit pass of a compiled screen whose question is a yes/no prompt, the mouse on nothing.
const char question_screen[] = R"(screen Question
number 9304
prompt ASK
  text "Post now?"
  patch 10 10 80 20
  picture "*"
  mask 100 10 30 20
  flags 0x200
)";
constexpr uint16_t ASK = 1;

class yes_no_edit : public screen_env {
 protected:
  void SetUp() override {
    screen_env::SetUp();
    ASSERT_TRUE(load_screen("question.scr", question_screen));
    w->cur_page = 1;
    auto_queue_clear(w);
  }
  void TearDown() override {
    if (w) {
      auto_queue_clear(w);
      w->pws_flags3 &= ~pws3_button_only;
      w->default_answer = 0;
    }
    screen_env::TearDown();
  }
  std::string value() {
    const char *t = fld_text(w->screen_data, ASK, 1);
    return std::string(t, std::strcspn(t, "\xFF"));
  }
};

TEST_F(yes_no_edit, a_click_on_nothing_answers_and_ends_the_input) {
  struct Case {
    uint8_t default_answer;
    const char *held, *answer;
  };
  const Case cases[] = {{1, "", "Y"}, {0, "", "N"}, {1, "N", "Y"}, {0, "Y", "N"}};
  for (const Case &c : cases) {
    const std::string what =
        std::string("default ") + std::to_string(c.default_answer) + ", held \"" + c.held + "\"";
    fld_put_copy(w->screen_data, ASK, 1, c.held);
    w->pws_flags1 &= ~pws1_value_changed;
    w->pws_flags3 |= pws3_button_only;
    w->default_answer = c.default_answer;
    w->mouse_x = 400;  // right of the prompt: nothing there
    w->mouse_y = 200;
    put_auto_spec_key(w, press);
    put_auto_spec_key(w, release);
    // Esc is there only to end the pass should the click not: the answer must leave it queued.
    put_auto_spec_key(w, key_esc);
    auto_mode_on(w);
    w->cur_prompt = ASK;
    w->cur_line = 1;
    EXPECT_EQ(display_prompt(ppm_input), pp_painted) << what;
    EXPECT_EQ(value(), c.answer) << what;
    EXPECT_STREQ(w->input_buf, c.answer) << what;
    EXPECT_EQ(w->pmt_ctl.exit_code, 1) << what;
    EXPECT_EQ(w->cur_prompt, ASK) << what;
    EXPECT_EQ(w->cur_line, 1) << what;
    EXPECT_EQ(auto_queue_count(w), 1) << what << ": the click ended the input, not Esc";
    auto_queue_clear(w);
  }
}

// The same question as a running screen: its start puts the screen in button-only mode and
// queues the click and then Esc, which ends the screen; the prompt's Enter entry sees the answer.
const char ask_screen[] = R"(screen Ask
number 9305
libraries probe
when (sn) probe,start
prompt TITLE
  text "Post now?"
  patch 10 4 300 24
  flags no-auto-place
prompt ANSWER
  text "Answer"
  patch 10 34 80 20
  picture "*"
  mask 90 34 30 20
  flags 0x200
  when (enter) probe,head_exit
)";

class yes_no_screen : public real_input_screen_env {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(real_input_screen_env::SetUp());
    rec = navtest::compile(&out, ask_screen);
    ASSERT_NE(rec, nullptr);
  }
};

TEST_F(yes_no_screen, a_click_on_nothing_answers_the_running_question) {
  for (const uint8_t yes : {1, 0}) {
    std::vector<std::string> answers;
    navtest::actions["start"] = [yes](PWS *w) {
      w->pws_flags3 |= pws3_button_only;
      w->default_answer = yes;
      w->mouse_x = 400;  // below and right of every prompt
      w->mouse_y = 300;
      put_auto_spec_key(w, press);
      put_auto_spec_key(w, release);
      put_auto_spec_key(w, key_esc);
      auto_mode_on(w);
    };
    navtest::actions["head_exit"] = [&answers](PWS *w) {
      const char *t = fld_text(w->screen_data, 2, 1);
      answers.push_back(std::string(t, std::strcspn(t, "\xFF")) + "/" +
                        std::to_string(w->pmt_ctl.exit_code) + "@" + std::to_string(w->cur_line));
    };
    scr_open_record(0, rec);
    EXPECT_EQ(answers, (std::vector<std::string>{yes ? "Y/1@1" : "N/1@1"}))
        << "default " << int(yes);
  }
}

}  // namespace
