// The prompt edit loop: an edit pass driven by automatic keystrokes (typed text into input_buf
// and the line, the event and key that ended it), what is stored and what is not, the first
// entry of a prompt, and the navigation test screen run end to end through the real input.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "input/auto_keys.h"
#include "platform/rt/error/tests/script_guard.h"
#include "prompt_record.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/input_seam.h"
#include "screen/nav_loop.h"
#include "screen/open_screen.h"
#include "screen/prompt_paint.h"
#include "screen/screen_source.h"
#include "screen_env.h"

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
    return display_prompt(nav_mode_input);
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

// The navigation test screen, run by the real prompt input: typed values land in the lines,
// the file key runs its handler, Esc ends the screen.
class prompt_edit_screen : public real_input_screen_env {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(real_input_screen_env::SetUp());
    // Input positions of the pictures as "*" (any character), so that typed text fills them.
    std::string text = navtest::source_text();
    for (size_t at = text.find("picture \""); at != std::string::npos;
         at = text.find("picture \"", at + 1))
      for (size_t i = at + 9; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == 'X') text[i] = '*';
    rec = navtest::compile(&out, text);
    auto_queue_clear(top);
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
  navtest::actions["start"] = [](PWS *w) {
    put_auto_data(w, "ACME");
    put_auto_spec_key(w, key_enter);
    put_auto_data(w, "BOLT");
    put_auto_spec_key(w, key_enter);
    put_auto_spec_key(w, key_file);
    put_auto_spec_key(w, key_esc);
    auto_mode_on(w);
  };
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
  EXPECT_EQ(std::string(fld_text(reinterpret_cast<memory_module *>(1), 3, 1)).substr(0, 4),
            "BOLT");
  EXPECT_EQ(seam_seen_count(), 0) << "the scripted input was not used";
}

}  // namespace
