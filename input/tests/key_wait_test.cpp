// The key wait: keys from the key queue with their modifiers, the small exports around it,
// shutdown, system requests, the held-button repeat and the keypad calculator.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "draw/draw.h"
#include "input/tests/key_env.h"
#include "platform/win/thread.h"
#include "pws_flags.h"
#include "rt/sysbase.h"
#include "trace_frame.h"

namespace {

using key_wait = key_env;

TEST_F(key_wait, check_for_key_returns_0_at_once_with_an_empty_queue) {
  EXPECT_EQ(check_for_key(), 0);
  w->auto_mode = ak_mode_default;
  keys({'a'});
  EXPECT_EQ(check_for_key(), 0) << "automatic mode: the keyboard is not looked at";
}

TEST_F(key_wait, check_for_key_takes_a_queued_key_and_keeps_the_cursor) {
  w->cur_prompt = 7;
  w->cur_line = 3;
  keys({'q'});
  EXPECT_EQ(check_for_key(), 'q');
  EXPECT_EQ(w->cur_prompt, 7);
  EXPECT_EQ(w->cur_line, 3);
  // The words check_for_key may use while it looks must be 0 again afterwards, and the cursor must
  // stand where it was, since the caller is in the middle of other work.
  EXPECT_EQ(d->key_check, 0);
  EXPECT_EQ(d->next_prompt, 0);
  EXPECT_EQ(inp_queue_count(w), 0);
}

TEST_F(key_wait, getachar_takes_keys_in_order_with_their_modifiers) {
  keys({'a'});
  // is_spec_key answers with bits for the modifiers of the last key taken: Shift and Ctrl together
  // give 3, Alt alone gives 4, a plain key 0.
  keys({301}, ui_mod_shift | ui_mod_ctrl);
  keys({'b'}, ui_mod_alt);
  EXPECT_EQ(getachar(nullptr), 'a');
  EXPECT_EQ(is_spec_key(), 0);
  EXPECT_EQ(getachar(nullptr), 301);
  EXPECT_EQ(w->key_mods, ui_mod_shift | ui_mod_ctrl);
  EXPECT_EQ(is_spec_key(), 1 | 2);
  EXPECT_EQ(getachar(nullptr), 'b');
  EXPECT_EQ(is_spec_key(), 4);
  EXPECT_EQ(w->key_code, 'b');
  EXPECT_EQ(inp_queue_count(w), 0);
  EXPECT_EQ(gb->input_seen, 1);
  EXPECT_EQ(w->first_key_seen, 1);
}

TEST_F(key_wait, a_key_leaves_f9_switched_off_as_it_was) {
  // 2 is the value that keeps F9 from interrupting. A key that simply wrote 1 here would switch F9
  // back on.
  gb->input_seen = 2;
  keys({'a'});
  EXPECT_EQ(getachar(nullptr), 'a');
  EXPECT_EQ(gb->input_seen, 2) << "only an unseen word becomes 1";
  gb->input_seen = 0;
}

TEST_F(key_wait, modifiers_translate_backspace_tab_and_key_0) {
  struct Case {
    uint16_t key, mods, want;
  };
  // Shift, Ctrl and Alt lie 12 codes apart for both keys: Backspace gives 450, 462, 474 and Tab
  // 443, 455, 467. Without a modifier the code passes unchanged.
  const Case cases[] = {{8, ui_mod_shift, 450},
                        {8, ui_mod_ctrl, 462},
                        {8, ui_mod_alt, 474},
                        {9, ui_mod_shift, 443},
                        {9, ui_mod_ctrl, 455},
                        {9, ui_mod_alt, 467},
                        {8, 0, 8},
                        {9, 0, 9}};
  for (const Case &c : cases) {
    keys({c.key}, c.mods);
    EXPECT_EQ(getachar(nullptr), c.want) << c.key << " mods " << c.mods;
  }
}

TEST_F(key_wait, a_zero_head_is_dropped_not_taken) {
  keys({'x', 'y'});
  // The count still says two keys, so the wait has to step over the 0 and not hand it out as a
  // key.
  w->key_queue[0] = 0;  // a key the producer took back
  EXPECT_EQ(getachar(nullptr), 'y');
}

TEST_F(key_wait, wait_for_key_ignores_the_idle_mouse_code) {
  keys({kw_mouse_idle, kw_mouse_idle, 'k'});
  EXPECT_EQ(wait_for_key(), 'k');
  EXPECT_EQ(inp_queue_count(w), 0);
}

TEST_F(key_wait, wait_for_key_returns_0_at_once_in_automatic_mode_but_4) {
  keys({'k'});
  w->auto_mode = ak_mode_default;
  EXPECT_EQ(wait_for_key(), 0);
  // The refused call must leave the key in the queue; the wait in mode 4 then takes that same key.
  EXPECT_EQ(inp_queue_count(w), 1);
  w->auto_mode = 4;  // on, but the keyboard is read
  EXPECT_EQ(wait_for_key(), 'k');
}

TEST_F(key_wait, shutdown_makes_every_wait_give_f9_as_a_function_key) {
  // From here no wait may block, as the program is ending. The first getachar has an empty queue
  // and still returns at once.
  gb->run_state = gb_shutting_down;
  EXPECT_EQ(getachar(nullptr), kw_key_f9);
  EXPECT_EQ(w->key_mods, ui_mod_function);
  keys({'a'});
  EXPECT_EQ(wait_for_key(), kw_key_f9) << "a queued key is replaced too";
  EXPECT_EQ(w->key_mods, ui_mod_function);
  EXPECT_NE(w->pws_flags3 & pws3_quit_now, 0u);
}

TEST_F(key_wait, a_work_space_that_may_not_quit_keeps_its_keys) {
  // With both flags set the wait hands out the queued key and not F9, so pws9_paste_no_store
  // outweighs the quit mark.
  w->pws_flags3 = pws3_quit_now;
  w->pws_flags9 = pws9_paste_no_store;
  keys({'a'});
  EXPECT_EQ(getachar(nullptr), 'a');
}

TEST_F(key_wait, system_request_3_gives_home_and_becomes_4) {
  // No key is queued, so both Homes come from the request word. The first call turns 3 into 4, the
  // second meets 4 and clears it, and one request thus yields two Homes.
  gb->system_request = kw_req_home_now;
  EXPECT_EQ(getachar(nullptr), ui_key_home);
  EXPECT_EQ(gb->system_request, kw_req_defaults);
  // Met before the wait, 4 is Home too, and cleared.
  EXPECT_EQ(getachar(nullptr), ui_key_home);
  EXPECT_EQ(gb->system_request, 0);
}

TEST_F(key_wait, the_host_asks_for_the_request_key) {
  // The flag is good for one key: the wait clears it as it hands out the request key and sets
  // pws2_reentry_run in its place.
  w->pws_flags12 |= pws12_reentry_key;
  EXPECT_EQ(getachar(nullptr), kw_key_request);
  EXPECT_EQ(w->pws_flags12 & pws12_reentry_key, 0u);
  EXPECT_NE(w->pws_flags2 & pws2_reentry_run, 0u);
}

TEST_F(key_wait, a_held_button_repeats_and_its_release_gives_504) {
  w->button_held = 1;
  w->scroll_repeat = 302;
  // The repeat goes ahead of the queue. This key has to wait until the button is up and the
  // release has been reported.
  keys({'z'});
  ui_set_key_down(ui_vk_lbutton, 1);
  EXPECT_EQ(getachar(nullptr), 302);
  EXPECT_EQ(getachar(nullptr), 302);
  ui_set_key_down(ui_vk_lbutton, 0);
  EXPECT_EQ(getachar(nullptr), ui_mouse_left_up);
  EXPECT_EQ(w->button_held, 0);
  EXPECT_EQ(w->scroll_repeat, 0);
  EXPECT_EQ(getachar(nullptr), 'z') << "the queued key was kept through the repeat";
}

TEST_F(key_wait, the_key_queue_refuses_a_key_beyond_its_size) {
  for (int i = 0; i < kw_queue_size; ++i) ASSERT_EQ(inp_queue_key(w, 'a' + i % 26, 0), 0);
  EXPECT_EQ(inp_queue_key(w, 'z', 0), -1);
  EXPECT_EQ(inp_queue_count(w), kw_queue_size);
  // A null work space is refused with the same -1 as a full queue.
  EXPECT_EQ(inp_queue_key(nullptr, 'z', 0), -1);
  remove_keystrokes();
  EXPECT_EQ(inp_queue_count(w), 0);
  EXPECT_EQ(check_for_key(), 0);
}

TEST_F(key_wait, input_kbhit_takes_only_plain_characters) {
  struct Case {
    uint16_t pending, want;
  };
  // The accepted range is 32 to 127 with both ends included; 31 and 128 are the nearest codes
  // refused.
  const Case cases[] = {{'A', 'A'}, {32, 32}, {127, 127}, {31, 0}, {128, 0}, {0, 0}};
  for (const Case &c : cases) {
    w->pending_char = c.pending;
    EXPECT_EQ(input_kbhit(), c.want) << c.pending;
    if (c.want) {
      // An accepted character becomes the current key and leaves pending_char empty, so the next
      // call cannot give it twice.
      EXPECT_EQ(w->key_code, c.want);
      EXPECT_EQ(w->pending_char, 0);
    }
  }
}

TEST_F(key_wait, mouse_results_map_to_the_exit_codes_of_keys) {
  struct Case {
    uint16_t result, exit;
  };
  // Different results may share an exit code, as 312 and 374 both give 14. Results without an
  // entry, such as 300 or an ordinary letter, give 0.
  const Case cases[] = {{311, 15}, {312, 14}, {374, 14}, {302, 3},  {303, 2},  {306, 8},  {307, 9},
                        {2, 12},   {7, 21},   {9, 4},    {13, 1},   {15, 16},  {18, 22},  {26, 11},
                        {27, 6},   {439, 20}, {440, 19}, {441, 17}, {442, 18}, {443, 5},  {446, 24},
                        {447, 23}, {456, 7},  {457, 10}, {461, 11}, {501, 27}, {503, 29}, {504, 28},
                        {506, 30}, {300, 0},  {'a', 0}};
  for (const Case &c : cases) EXPECT_EQ(kw_exit_code_of(c.result), c.exit) << c.result;
}

TEST_F(key_wait, mouse_codes_are_translated_before_the_mouse_handling) {
  struct Case {
    uint16_t code;
    uint32_t flags3, options;
    uint16_t want;
  };
  // A double click becomes a release under the yes/no option and a press under pws3_hold_clicks.
  // With neither it stays a double click.
  const Case cases[] = {
      {ui_mouse_left_double, 0, inp_opt_yes_no, ui_mouse_left_up},
      {ui_mouse_left_double, pws3_hold_clicks, 0, ui_mouse_left_down},
      {ui_mouse_left_double, 0, 0, ui_mouse_left_double},
      {ui_mouse_middle_double, pws3_hold_clicks, 0, ui_mouse_middle_down},
      {ui_mouse_right_double, pws3_hold_clicks, 0, ui_mouse_right_down},
      {ui_mouse_right_double, 0, 0, ui_mouse_right_double},
  };
  for (const Case &c : cases) {
    w->pws_flags3 = c.flags3;
    w->mouse_mode = 1;  // the help wait: the mouse handling itself stays out
    input_control ic{};
    ic.options = c.options;
    keys({c.code});
    EXPECT_EQ(getachar(&ic), c.want) << c.code << " flags3 " << c.flags3;
  }
  // quiet() does not touch mouse_mode, so it is put back here or the next test would start in the
  // help wait.
  w->mouse_mode = 0;
}

TEST_F(key_wait, clicks_of_the_other_buttons_note_the_prompt_under_the_mouse) {
  w->mouse_mode = 1;
  // The two ids differ so that the test can tell which one is noted: click_prompt must take 17,
  // and last_hot_id is forgotten.
  w->hot_id = 17;
  w->last_hot_id = 9;
  sb_beep_reset();
  keys({ui_mouse_right_down});
  getachar(nullptr);
  EXPECT_EQ(w->click_prompt, 17);
  EXPECT_EQ(w->last_hot_id, 0);
  EXPECT_EQ(sb_beep_count(1), 0u) << "a right press is quiet";
  keys({ui_mouse_middle_down});
  getachar(nullptr);
  EXPECT_EQ(sb_beep_count(1), 1u);
  w->mouse_mode = 0;
}

TEST_F(key_wait, a_release_ends_the_held_repeat_and_a_thumb_drag) {
  w->mouse_mode = 1;
  w->button_held = 1;
  w->thumb_prompt = 0;
  keys({ui_mouse_left_up});
  EXPECT_EQ(getachar(nullptr), ui_mouse_left_up);
  EXPECT_EQ(w->button_held, 0);
  w->mouse_mode = 0;
}

TEST_F(key_wait, the_key_hook_runs_and_the_wait_takes_the_next_key) {
  // Sends the next key, 'h', to the hook with its code in func_num[2]. The hook's key is used up,
  // so the same getachar call goes on waiting and returns 'i'.
  d->event_request = 1;
  // Stands for an event already under way. The hook runs with an event of its own, so the wait
  // must save this one and put it back.
  w->pmt_ctl.exit_code = 12;
  // The hook's own pending mark is cleared; the document's foreign-currency mark stays.
  w->pws_flags7 |= pws7_hook_pending | pws7_foreign_currency;
  keys({'h', 'i'});
  EXPECT_EQ(getachar(nullptr), 'i');
  EXPECT_EQ(d->event_request, 0);
  EXPECT_EQ(w->func_num[2], 'h');
  EXPECT_EQ(w->pmt_ctl.exit_code, 12) << "the event is put back";
  EXPECT_FALSE(w->pws_flags7 & pws7_hook_pending);
  EXPECT_TRUE(w->pws_flags7 & pws7_foreign_currency);
  w->pws_flags7 &= ~pws7_foreign_currency;
}

TEST_F(key_wait, the_block_given_is_recorded_and_a_cleared_one_is_not_left_behind) {
  input_control ic{};
  keys({'a', 'b'});
  getachar(&ic);
  EXPECT_EQ(d->current, &ic);
  // With no block given, getachar works on one of its own that ends with the call. A pointer to it
  // left in current would dangle.
  d->current = nullptr;
  getachar(nullptr);
  EXPECT_EQ(d->current, nullptr) << "no pointer to getachar's own block stays";
}

// The calculator works on the field being edited: this stands for the editor typing the
// characters getachar gives back (a new number replaces the shown result).
struct calc_field {
  char value[64] = "";
  input_control ic{};
  // True when the next digit starts a new number and so replaces the text shown.
  bool fresh = true;
  // The control points into this object's own buffer, so a copied calc_field would still edit the
  // original's text.
  calc_field() {
    ic.value = value;
    // A list of numeric characters is what lets the calculator work on the field; the text field
    // test takes it away.
    ic.allowed = "0123456789.-";
  }
  uint16_t take() {
    uint16_t k = getachar(&ic);
    // Only digits and the point are typed into the field. There is no length check, so a test must
    // keep its numbers within the 64 bytes.
    if ((k >= '0' && k <= '9') || k == '.') {
      if (fresh) value[0] = 0;
      fresh = false;
      size_t n = strlen(value);
      value[n] = static_cast<char>(k);
      value[n + 1] = 0;
    } else if (k == 0) {
      // 0 means the calculator used the key itself and the field now shows its total, so the next
      // digit begins afresh.
      fresh = true;
    }
    return k;
  }
};

TEST_F(key_wait, the_ctrl_keypad_calculator_adds) {
  calc_field f;
  // Under Ctrl the keypad digits come back as plain characters. The plus stores 12, the 3 replaces
  // the text shown, and Enter serves as equals: 12 + 3 gives 15.
  keys({ui_vk_numpad0 + 1, ui_vk_numpad0 + 2, ui_vk_add, ui_vk_numpad0 + 3, ui_key_enter},
       ui_mod_ctrl);
  EXPECT_EQ(f.take(), '1');
  EXPECT_EQ(f.take(), '2');
  EXPECT_STREQ(f.value, "12");
  EXPECT_EQ(f.take(), 0);
  EXPECT_STREQ(f.value, "12") << "after the plus";
  EXPECT_EQ(d->calc_on, 1);
  EXPECT_EQ(f.take(), '3');
  EXPECT_STREQ(f.value, "3");
  EXPECT_EQ(f.take(), 0);
  EXPECT_STREQ(f.value, "15") << "after the equals";
}

TEST_F(key_wait, the_calculator_operators_and_the_implied_decimals) {
  struct Case {
    uint32_t options;
    uint16_t op;
    const char *a, *b, *want;
  };
  // The first number is on the field when the operator comes, the second when equals comes: 7 then
  // 10 under subtract gives -3. With implied decimals the text has no point, and 150 + 275 reads
  // 425.
  const Case cases[] = {
      {0, ui_vk_subtract, "7", "10", "-3"},
      {0, ui_vk_multiply, "2.5", "4", "10"},
      {0, ui_vk_divide, "1", "8", "0.125"},
      {0, ui_vk_divide, "5", "0", "5"},  // dividing by nothing keeps the total
      {inp_opt_implied_decimals | inp_opt_decimals2, ui_vk_add, "150", "275", "425"},
  };
  for (const Case &c : cases) {
    // Turns the calculator off between cases, or the total of the last one would be carried into
    // the next. It also drops the pointer to the previous field, which no longer exists.
    quiet();
    calc_field f;
    f.ic.options = c.options;
    strcpy(f.value, c.a);
    keys({c.op}, ui_mod_ctrl);
    EXPECT_EQ(f.take(), 0);
    strcpy(f.value, c.b);
    keys({ui_vk_oem_plus}, ui_mod_ctrl);  // "=" on the main keyboard
    EXPECT_EQ(f.take(), 0);
    EXPECT_STREQ(f.value, c.want) << c.a << " op " << c.op << " " << c.b;
  }
}

TEST_F(key_wait, ctrl_c_puts_the_value_back_and_ends_the_calculator) {
  calc_field f;
  strcpy(f.value, "40");
  keys({ui_vk_add}, ui_mod_ctrl);
  EXPECT_EQ(f.take(), 0);
  strcpy(f.value, "2");
  // The first take works out 40 + 2. The second is Ctrl-C, which brings back the 40 that stood
  // there before the calculator started, not the last number typed.
  keys({ui_vk_oem_plus, 3}, ui_mod_ctrl);
  f.take();
  EXPECT_STREQ(f.value, "42");
  EXPECT_EQ(f.take(), 0);
  EXPECT_STREQ(f.value, "40");
  EXPECT_EQ(d->calc_on, 0);
  // The copy of the old value is given up together with the mode.
  EXPECT_EQ(w->calc_saved, nullptr);
  keys({3}, ui_mod_ctrl);
  EXPECT_EQ(f.take(), 3) << "without the calculator Ctrl-C is an ordinary key";
}

TEST_F(key_wait, a_text_field_keeps_its_text_under_ctrl_enter) {
  calc_field f;
  f.ic.allowed = nullptr;
  strcpy(f.value, "notes");
  keys({ui_key_enter, ui_vk_subtract}, ui_mod_ctrl);
  EXPECT_EQ(f.take(), ui_key_enter);
  EXPECT_EQ(f.take(), ui_vk_subtract);
  EXPECT_STREQ(f.value, "notes");
  EXPECT_EQ(d->calc_on, 0);
}

TEST_F(key_wait, an_idle_task_runs_on_its_own_thread_in_the_work_space) {
  // The task has to be a plain function pointer, so the lambda can capture nothing and reports
  // through statics. They are cleared below because they outlive a single run of the test.
  static std::atomic<PWS *> seen{nullptr};
  static std::atomic<uint32_t> thread{0};
  seen = nullptr;
  kw_idle_fn task = [] {
    seen = trace_current_pws();
    thread = win_thread_id();
    trace_current_pws()->lib_data[lib_slot::deferred_fn] = nullptr;  // runs once
  };
  w->lib_data[lib_slot::deferred_fn] = reinterpret_cast<void *>(task);
  keys({'a'});
  EXPECT_EQ(getachar(nullptr), 'a');
  // getachar returns on the key without waiting for the task, so the test waits for the host flag
  // to fall, up to 2000 sleeps, before it reads the results.
  for (int i = 0; i < 2000 && (gb->host_flags.load() & gb_host_idle_task); ++i) win_sleep(1);
  EXPECT_EQ(seen.load(), w);
  EXPECT_NE(thread.load(), win_thread_id());
  EXPECT_EQ(gb->host_flags.load() & gb_host_idle_task, 0u);
}

// While the key wait waits, the window may paint: the calling thread's whole paint-lock hold is
// let go, whatever its depth, and is its own again at the same depth when the key comes back.
TEST_F(key_wait, the_wait_lets_go_of_the_whole_paint_lock_and_takes_it_back) {
  // Taken twice, because a single release would leave the depth at 1 and the window still locked
  // out.
  ASSERT_EQ(dc_lock_take(w), 1);
  ASSERT_EQ(dc_lock_take(w), 1);
  ASSERT_EQ(dc_lock_depth(w), 2u);
  std::atomic<bool> painted{false};
  std::thread window([&] {
    // The window's painting: takes the lock once the wait has let go of it, then gives a key.
    for (int i = 0; i < 3000 && !painted; ++i) {
      // Tries without blocking, so a lock held all through the wait makes the loop run out and the
      // thread still finish.
      if (dc_lock_try(w) == dc_try_taken) {
        painted = true;
        dc_lock_release(w);
      } else {
        win_sleep(1);
      }
    }
    // Sent whether or not the lock was had. Otherwise getachar would wait for ever, where the test
    // should fail with its message.
    inp_queue_key(w, 'k', 0);
  });
  EXPECT_EQ(getachar(nullptr), 'k');
  window.join();
  EXPECT_TRUE(painted.load()) << "the lock was held through the wait";
  EXPECT_TRUE(dc_lock_held(w));
  EXPECT_EQ(dc_lock_depth(w), 2u);
  // One release for each take above; only the second one frees the lock.
  dc_lock_release(w);
  dc_lock_release(w);
  EXPECT_FALSE(dc_lock_held(w));
}

// The screen's mouse handling stood in for: what it answers and how often it was asked.
struct mouse_stub {
  int16_t prompt = 0, line = 0;  // what standard_mouse settles on
  uint16_t result = 0;           // its result
  int32_t hit = 0;               // what is_hot_spot answers (line << 16 | id)
  int mouse_calls = 0, hit_calls = 0;
};
// Global because the wait calls the two functions below through plain pointers, which carry no
// state of their own.
mouse_stub stub;

uint16_t stub_mouse(int16_t *prompt, int16_t *line) {
  ++stub.mouse_calls;
  *prompt = stub.prompt;
  *line = stub.line;
  return stub.result;
}
int32_t stub_hit(int32_t *part) {
  ++stub.hit_calls;
  // The caller may pass no part pointer.
  if (part) *part = 0;
  return stub.hit;
}

class mouse_wait : public key_env {
 protected:
  void SetUp() override {
    // Must come first: it fetches the work space that the lines below write to.
    key_env::SetUp();
    stub = {};
    w->default_answer = 0;
    const kw_mouse_services s = {stub_mouse, stub_hit};
    kw_set_mouse_services(&s);
  }
  void TearDown() override {
    // The stubs come out first, then the words that quiet() does not reset, so that no later test
    // meets this one's mouse mode, callback or wheel state.
    kw_set_mouse_services(nullptr);
    w->mouse_mode = 0;
    w->msg_callback = nullptr;
    w->wheel_armed = 0;
    w->default_answer = 0;
    w->mouse_x = 0;
    d->wait_word = 0;
    key_env::TearDown();
  }
  // One mouse code through the wait with the mouse at x.
  uint16_t mouse(uint16_t code, input_control *ic, int16_t x = 0) {
    // Set before the key is queued, since the wait reads the position as it handles the code.
    w->mouse_x = x;
    keys({code});
    return getachar(ic);
  }
};

TEST_F(mouse_wait, hot_spot_mode_hands_only_buttons_to_the_mouse_handling) {
  struct Case {
    uint16_t code;
    int32_t hit;         // under the mouse
    int16_t settled;     // what the mouse handling settles on (510)
    int mouse_calls;     // the mouse handling asked
    uint16_t wait_word;  // 1: a mouse pass for the editor
    const char *what;
  };
  // The low 16 bits of a hit are the id and the high ones the line. Ids such as 1001 and 1003 are
  // buttons, 7 is a prompt, and 10004 and 10012 belong to the help window, which never counts as a
  // mouse pass.
  const Case cases[] = {
      {ui_mouse_left_down, 1003, 0, 1, 1, "a press on a button"},
      {ui_mouse_left_up, (2 << 16) | 1001, 0, 1, 1, "a release on a button"},
      {ui_mouse_left_down, 0, 0, 0, 0, "a press on nothing"},
      {ui_mouse_move, 7, 0, 0, 0, "a move over a prompt"},
      {ui_mouse_left_down, 10004, 0, 0, 0, "a press in the help window"},
      {ui_mouse_idle, 0, 7, 1, 1, "the idle re-check over a prompt"},
      {ui_mouse_idle, 0, static_cast<int16_t>(10012), 1, 0, "the idle re-check over help"},
  };
  for (const Case &c : cases) {
    stub = {};
    stub.hit = c.hit;
    stub.prompt = c.settled;
    w->mouse_mode = 2;
    d->wait_word = 0;
    input_control ic{};
    EXPECT_EQ(mouse(c.code, &ic), c.code) << c.what;
    EXPECT_EQ(stub.mouse_calls, c.mouse_calls) << c.what;
    // The idle re-check goes straight to the mouse handling; the other codes first ask what lies
    // under the mouse.
    EXPECT_EQ(stub.hit_calls, c.code == ui_mouse_idle ? 0 : 1) << c.what;
    EXPECT_EQ(d->wait_word, c.wait_word) << c.what;
  }
}

// mouse_mode is 0 here. Even a move or an idle code reaches the mouse handling, and no hot spot
// lookup comes before it.
TEST_F(mouse_wait, the_normal_mode_hands_every_code_to_the_mouse_handling) {
  for (uint16_t code : {ui_mouse_left_down, ui_mouse_move, ui_mouse_idle}) {
    stub = {};
    input_control ic{};
    mouse(code, &ic);
    EXPECT_EQ(stub.mouse_calls, 1) << code;
    EXPECT_EQ(stub.hit_calls, 0) << code;
    EXPECT_EQ(d->wait_word, 1) << code;
  }
}

TEST_F(mouse_wait, a_release_on_a_hot_spot_prompt_is_taken_there_without_the_mouse_handling) {
  w->mouse_mode = 2;
  stub.hit = (3 << 16) | 7;
  input_control ic{};
  mouse(ui_mouse_left_up, &ic);
  EXPECT_EQ(stub.mouse_calls, 0);
  EXPECT_TRUE(w->pws_flags1 & pws1_stay) << "the hot spot's functions ran: stay there";
  EXPECT_EQ(d->wait_word, 1);
}

// The list wheel's scroll routine: counts its runs and spoils the value text as it likes.
struct wheel_probe {
  int runs = 0;
  uint8_t answer_seen = 0;
  char other[16] = "other";
};
wheel_probe probe;

// Does both kinds of harm a routine can do to the field, writing over its text and pointing it at
// another buffer, so the wait must put back the pointer and the characters.
void scroll_routine() {
  PWS *w = pws_preamble();
  ++probe.runs;
  probe.answer_seen = w->default_answer;
  input_data *d = input_block_of(w);
  if (d && d->current && d->current->value) {
    std::strcpy(d->current->value, "scrolled");
    d->current->value = probe.other;
  }
}

TEST_F(mouse_wait, the_wheel_in_a_list_scrolls_past_20_either_way_and_keeps_the_value) {
  probe = {};
  w->pws_flags3 = pws3_button_only;
  w->msg_callback = scroll_routine;
  char value[32] = "line 4";
  input_control ic{};
  ic.value = value;
  ic.rows_shown = 6;
  struct Step {
    uint16_t code;
    int16_t x;
    int runs;
    uint8_t answer;
  };
  // The distance runs from the last base, not the last reading: base 300, scroll at 321, base 321,
  // scroll at 300. Direction comes from x, as the codes 525 and 526 appear on moves both ways.
  const Step steps[] = {
      {525, 300, 0, 0},  // the first reading is the base, however far from 0
      {525, 310, 0, 0},  // +10
      {526, 320, 0, 0},  // +20: not beyond
      {525, 321, 1, 1},  // +21: scrolls, the answer flips, the count starts again
      {526, 311, 1, 1},  // -10
      {525, 300, 2, 0},  // -21
  };
  for (const Step &s : steps) {
    mouse(s.code, &ic, s.x);
    EXPECT_EQ(probe.runs, s.runs) << "at x " << s.x;
    EXPECT_EQ(w->default_answer, s.answer) << "at x " << s.x;
    // Compares the addresses; the next line compares the characters.
    EXPECT_EQ(ic.value, value) << "the field keeps its own text";
    EXPECT_STREQ(value, "line 4") << "at x " << s.x;
  }
  // The second flip set the answer back to 0, and the routine saw that value, so it can tell from
  // it which way to scroll.
  EXPECT_EQ(probe.answer_seen, 0) << "the routine runs after the flip";
}

TEST_F(mouse_wait, the_wheel_scrolls_nothing_outside_a_list_or_without_the_mode) {
  struct Case {
    uint32_t flags3;
    uint16_t rows;
    void (*routine)();
    const char *what;
  };
  const Case cases[] = {
      {0, 6, scroll_routine, "the work space did not ask"},
      {pws3_button_only, 1, scroll_routine, "a one-line prompt"},
      {pws3_button_only, 6, nullptr, "no routine"},
  };
  for (const Case &c : cases) {
    probe = {};
    w->pws_flags3 = c.flags3;
    w->msg_callback = c.routine;
    // Makes the first reading of each case the new base, so nothing is measured against the case
    // before.
    w->wheel_armed = 0;
    char value[32] = "kept";
    input_control ic{};
    ic.value = value;
    ic.rows_shown = c.rows;
    // The first 0 is the base; the three jumps of 100 after it are each well past the limit of 20.
    for (int16_t x : {0, 100, 0, 100}) mouse(ui_mouse_move, &ic, x);
    EXPECT_EQ(probe.runs, 0) << c.what;
    EXPECT_STREQ(value, "kept") << c.what;
  }
  // Only the last case flips it, going 0, 1, 0, 1. The first two leave it at 0 because the wheel
  // is not at work there at all.
  EXPECT_EQ(w->default_answer, 1) << "without a routine the answer still flips, three times";
}

}  // namespace
