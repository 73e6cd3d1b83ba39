// Automatic keystrokes: the queue's codes, the go-to requests, removal, the limits, the
// producer and consumer on two threads, Esc while keys play, and the wait that gives up.
#include <atomic>
#include <string>
#include <thread>

#include "input/tests/key_env.h"
#include "platform/win/thread.h"
#include "trace_frame.h"

namespace {

using auto_keys = key_env;

TEST_F(auto_keys, text_and_special_keys_are_read_in_order) {
  EXPECT_EQ(put_auto_data(w, "AB"), ak_ok);
  EXPECT_EQ(put_auto_spec_key(w, 311), ak_ok);
  EXPECT_EQ(w->auto_mode, ak_mode_default);
  EXPECT_EQ(getachar(nullptr), 'A');
  EXPECT_EQ(getachar(nullptr), 'B');
  EXPECT_EQ(getachar(nullptr), 311);
  // Reading code 311 also reports itself in key_mods and auto_special, so a special key is told
  // from text by more than its value.
  EXPECT_EQ(w->key_mods, ui_mod_function);
  EXPECT_EQ(d->auto_special, 1);
  EXPECT_EQ(w->auto_mode, 0) << "the drained queue switches automatic mode off";
  EXPECT_EQ(next_auto_key(w), 0);
}

TEST_F(auto_keys, every_16_bit_code_survives_the_queue) {
  // Codes whose low byte is 0, codes from 768 to 1023, bytes that were prefixes.
  const uint16_t codes[] = {256, 512, 768, 800, 1023, 250, 253, 255, 475, 531, 65535};
  for (uint16_t c : codes) ASSERT_EQ(put_auto_spec_key(w, c), ak_ok) << c;
  // Codes come back first in, first out. A result of 0 means the queue is empty, so 0 can't serve
  // as a queued code.
  for (uint16_t c : codes) EXPECT_EQ(next_auto_key(w), c);
  EXPECT_EQ(next_auto_key(w), 0);
}

TEST_F(auto_keys, go_to_requests_move_the_cursor_and_give_enter) {
  struct Case {
    uint16_t code, prompt, line;
  };
  const Case cases[] = {
      {1024 + 5, 5, 0}, {1024 + 300, 300, 0}, {2048 + 2, 0, 2}, {2048 + 1000, 0, 1000}};
  for (const Case &c : cases) {
    // Reset for each case, so that a value left by the case before can't pass the checks below.
    w->cur_prompt = w->cur_line = 0;
    w->pws_flags7 = 0;
    ASSERT_EQ(put_auto_spec_key(w, c.code), ak_ok);
    EXPECT_EQ(getachar(nullptr), ui_key_enter) << c.code;
    EXPECT_EQ(w->cur_prompt, c.prompt) << c.code;
    EXPECT_EQ(w->cur_line, c.line) << c.code;
    EXPECT_NE(w->pws_flags7 & pws7_stay_request, 0u);
  }
}

TEST_F(auto_keys, remove_takes_out_queued_special_keys_wherever_they_stand) {
  put_auto_data(w, "x");
  put_auto_spec_key(w, 311);
  put_auto_data(w, "yz");
  put_auto_spec_key(w, 311);
  put_auto_spec_key(w, 312);
  // Six entries are queued (x, 311, y, z, 311, 312). One removal leaves 5, the next finds only one
  // more 311, and x, y, z, 312 remain in order.
  EXPECT_EQ(remove_auto_spec_key(w, 311, 1), 1);
  EXPECT_EQ(auto_queue_count(w), 5);
  EXPECT_EQ(remove_auto_spec_key(w, 311, 5), 1) << "only as many as there are";
  EXPECT_EQ(remove_auto_spec_key(w, 311, 1), 0);
  std::string rest;
  // Codes from 256 up don't fit a char and are shown as "#"; the 0 of the empty queue ends the
  // loop.
  for (uint16_t c; (c = next_auto_key(w));) rest += c < 256 ? std::string(1, char(c)) : "#";
  EXPECT_EQ(rest, "xyz#");
}

TEST_F(auto_keys, remove_does_nothing_when_automatic_mode_is_off) {
  put_auto_spec_key(w, 311);
  // Queuing the key switched the mode on, so it is turned off by hand here; the key itself stays
  // queued.
  w->auto_mode = 0;
  EXPECT_EQ(remove_auto_spec_key(w, 311, 1), 0);
  EXPECT_EQ(auto_queue_count(w), 1);
}

TEST_F(auto_keys, a_nearly_full_queue_refuses_special_keys_but_takes_text_to_999) {
  std::string text(990, 'a');
  EXPECT_EQ(put_auto_data(w, text.c_str()), ak_ok);
  EXPECT_EQ(put_auto_spec_key(w, 311), ak_full);
  EXPECT_EQ(auto_queue_count(w), 990);
  // Of these 20 characters 9 are stored (990 + 9 = 999), so ak_full from text can mean partly
  // queued, while the refused special key above added nothing.
  EXPECT_EQ(put_auto_data(w, "bbbbbbbbbbbbbbbbbbbb"), ak_full) << "cut at 999, and says so";
  EXPECT_EQ(auto_queue_count(w), ak_text_limit);
}

TEST_F(auto_keys, typing_replaces_the_current_value) {
  strcpy(w->input_buf, "old");
  put_auto_data(w, "n");
  EXPECT_STREQ(w->input_buf, "");
}

TEST_F(auto_keys, auto_mode_on_takes_its_mode_from_the_function_argument) {
  struct Case {
    const char *arg;
    uint8_t mode;
  };
  // An empty or zero argument gives the default 10, and 300 is held to 254.
  const Case cases[] = {{"", 10}, {"0", 10}, {"4", 4}, {"12", 12}, {"300", 254}};
  for (const Case &c : cases) {
    strcpy(w->func_arg, c.arg);
    // Not zero beforehand, so that the clearing is visible.
    w->key_mods = 7;
    EXPECT_EQ(auto_mode_on(w), 0);
    EXPECT_EQ(w->auto_mode, c.mode) << c.arg;
    EXPECT_EQ(w->key_mods, 0);
  }
  w->func_arg[0] = 0;
}

TEST_F(auto_keys, esc_while_keys_play_stops_them_and_cancels_the_idle_task) {
  kw_idle_fn task = [] {};
  put_auto_data(w, "AB");
  w->lib_data[lib_slot::deferred_fn] = reinterpret_cast<void *>(task);
  // Gives the read below a keyboard key to return once the queued A and B are dropped.
  keys({'Z'});
  ui_set_key_down(ui_vk_escape, 1);
  EXPECT_EQ(getachar(nullptr), 'Z') << "the keyboard again";
  ui_set_key_down(ui_vk_escape, 0);
  EXPECT_EQ(w->auto_mode, 0);
  EXPECT_EQ(auto_queue_count(w), 0) << "the rest of the keys are gone";
  EXPECT_EQ(w->lib_data[lib_slot::deferred_fn], nullptr);
}

// A screen thread of its own: its work space waits for keys in getachar and records them.
struct consumer {
  // Published by the thread once its work space is ready; the constructor waits for it, so tests
  // never see null.
  std::atomic<PWS *> pws{nullptr};
  std::atomic<bool> stop{false};
  // Written by the thread without a lock: read it only after joining t.
  std::string got;
  std::thread t;
  explicit consumer(int want) {
    t = std::thread([this, want] {
      PWS *me = pws_preamble();
      input_block_of(me);
      // Must be set before pws is published, because a producer doesn't wait for a screen without
      // a window.
      me->hwnd = reinterpret_cast<void *>(1);  // stands for its window: only tested for null
      pws = me;
      while (static_cast<int>(got.size()) < want && !stop) {
        uint16_t c = getachar(nullptr);
        if (c) got += static_cast<char>(c);
      }
      me->hwnd = nullptr;
    });
    while (!pws) win_sleep(1);
  }
  // The stop flag is set before the key is queued, so the woken loop sees it and ends. A test that
  // already joined t skips this.
  ~consumer() {
    stop = true;
    if (t.joinable()) {
      inp_queue_key(pws, 'q', 0);  // wakes a wait that is still on
      t.join();
    }
  }
};

TEST_F(auto_keys, a_producer_on_another_thread_waits_until_the_screen_took_its_keys) {
  // The count equals the length of "HELLO", so the thread ends by itself and the join returns.
  consumer c(5);
  EXPECT_EQ(put_auto_data(c.pws, "HELLO"), ak_ok);
  // Checked before the join: the put returned only after the keys were taken.
  EXPECT_EQ(auto_queue_count(c.pws), 0);
  c.t.join();
  EXPECT_EQ(c.got, "HELLO");
}

TEST_F(auto_keys, a_go_to_from_another_thread_makes_the_prompt_current) {
  consumer c(1);
  EXPECT_EQ(put_auto_spec_key(c.pws, 1024 + 5), ak_ok);
  c.t.join();
  EXPECT_EQ(c.pws.load()->cur_prompt, 5);
  EXPECT_EQ(c.got, "\r");
}

TEST_F(auto_keys, a_wait_that_gives_up_says_so) {
  // A screen that waits for keys but never reads its queue.
  PWS *other = nullptr;
  std::thread([&] { other = pws_preamble(); }).join();
  ASSERT_NE(other, nullptr);
  other->hwnd = reinterpret_cast<void *>(1);
  // Together with the window this makes the producer wait; the test below clears the flag and its
  // put returns at once.
  other->pws_flags12 |= pws12_waiting;
  other->auto_mode = 1;  // on, but its key wait reads the keyboard
  auto_set_wait_limit(20);
  EXPECT_EQ(put_auto_data(other, "X"), ak_timed_out);
  EXPECT_GE(msg_log_find("did not take all the automatic keystrokes"), 0);
  // The X is still queued, so this wait runs out too.
  EXPECT_EQ(put_auto_wait(other), ak_timed_out);
  other->hwnd = nullptr;
  EXPECT_EQ(put_auto_wait(other), ak_ok) << "a screen without a window is not waited for";
  auto_queue_clear(other);
}

TEST_F(auto_keys, a_screen_that_never_waits_for_keys_does_not_hold_the_producer) {
  PWS *other = nullptr;
  std::thread([&] { other = pws_preamble(); }).join();
  ASSERT_NE(other, nullptr);
  other->pws_flags12 = 0;  // never in its key wait
  auto_set_wait_limit(2);
  EXPECT_EQ(put_auto_data(other, "ab"), ak_ok);
  EXPECT_EQ(auto_queue_count(other), 2) << "the keys wait in its queue";
  EXPECT_EQ(other->auto_mode, ak_mode_default);
  auto_queue_clear(other);
}

TEST_F(auto_keys, null_means_the_calling_threads_work_space) {
  EXPECT_EQ(put_auto_data(nullptr, "a"), ak_ok);
  EXPECT_EQ(put_auto_spec_key(nullptr, 300), ak_ok);
  EXPECT_EQ(auto_queue_count(w), 2);
  // Returns although two keys are queued: the calling thread is the one that would have to read
  // them.
  EXPECT_EQ(put_auto_wait(nullptr), ak_ok);
  EXPECT_EQ(put_auto_spec_key(w, 0), ak_full) << "0 is no key";
}

}  // namespace
