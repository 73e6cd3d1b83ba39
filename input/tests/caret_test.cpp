// Caret and cursor: requests handed to the host's window thread, the caret made and placed on
// the work space's window, and the nested saves of the current input control block.
#include "input/caret.h"

#include <atomic>
#include <thread>
#include <vector>

#include "draw/draw.h"
#include "host.h"
#include "input/tests/key_env.h"
#include "platform/ui/caret.h"
#include "platform/ui/window.h"
#include "platform/win/thread.h"

namespace {

class caret : public key_env {
 protected:
  ui_window *win = nullptr;
  void SetUp() override {
    key_env::SetUp();
    host_requests_clear();
    gb->caret_pending = 0;
  }
  void TearDown() override {
    if (win) ui_window_destroy(win);
    w->hwnd = nullptr;
    gb->host_window_thread = 0;
    w->caret_height = 0;
    key_env::TearDown();
  }
  void window() {
    ui_window_desc desc{};
    desc.width = 200;
    desc.height = 100;
    desc.hidden = 1;
    ASSERT_EQ(ui_window_create(&desc, &win), 0);
    w->hwnd = win;
  }
  int caret_requests() {
    int n = 0;
    host_request r;
    for (int i = 0; host_request_at(i, &r) == 0; ++i) n += r.service == host_svc_caret;
    return n;
  }
};

TEST_F(caret, while_automatic_keys_play_the_host_sees_no_request) {
  w->auto_mode = ak_mode_default;
  EXPECT_EQ(ShowCaretInput(1), 1);
  EXPECT_EQ(caret_requests(), 0);
  EXPECT_EQ(gb->caret_pending, 0);
}

TEST_F(caret, on_the_hosts_own_thread_the_request_is_done_at_once) {
  gb->host_window_thread = win_thread_id();
  EXPECT_EQ(ShowCaretInput(1), 5);
  EXPECT_EQ(caret_requests(), 1);
  EXPECT_EQ(gb->caret_pending, 0);
  EXPECT_EQ(gb->caret_pws, w);
  EXPECT_EQ(gb->caret_show, 1);
}

// The host paints before it takes the request and needs the paint lock for that: the waiting
// thread lets go of every level it holds, and holds the lock as deep again once the host is done.
TEST_F(caret, another_thread_waits_for_the_host_and_gives_up_its_paint_lock) {
  std::atomic<bool> done{false};
  std::atomic<bool> painted{false};
  std::thread host([&] {
    gb->host_window_thread = win_thread_id();
    while (!gb->caret_pending) win_sleep(1);
    for (int i = 0; i < 2000 && !painted; ++i) {
      if (dc_lock_try(w) == dc_try_taken) {
        painted = true;
        dc_lock_release(w);
      } else {
        win_sleep(1);
      }
    }
    host_caret();
    done = true;
  });
  while (!gb->host_window_thread) win_sleep(1);
  ASSERT_EQ(dc_lock_take(w), 1);
  ASSERT_EQ(dc_lock_take(w), 1);
  int16_t uses = w->use_count.load();
  EXPECT_EQ(ShowCaretInput(0), 5);
  host.join();
  EXPECT_TRUE(painted.load()) << "the host got the lock while the request waited";
  EXPECT_TRUE(done.load());
  EXPECT_EQ(gb->caret_pending, 0);
  EXPECT_EQ(gb->caret_show, 0);
  EXPECT_TRUE(dc_lock_held(w)) << "held again for the caller";
  EXPECT_EQ(dc_lock_depth(w), 2u) << "as deep as before";
  dc_lock_release(w);
  dc_lock_release(w);
  EXPECT_EQ(w->dc_lock.load(), 0u);
  EXPECT_EQ(w->use_count.load(), uses) << "the use taken for the wait was given back";
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
}

// A host window thread that never answers: the request waits no longer than the answer limit,
// is taken back, said once, and the caller keeps its paint lock.
TEST_F(caret, a_host_that_does_not_answer_is_given_up_on) {
  struct Case {
    const char *name;
    bool slot_taken;  // an earlier request nobody took still holds the slot
    bool quick;       // a quick wait was asked for
  };
  const Case cases[] = {
      {"the request is not taken", false, false},
      {"a quick wait", false, true},
      {"the slot never frees", true, false},
  };
  caret_set_answer_limit(50);
  std::thread([&] { gb->host_window_thread = win_thread_id(); }).join();  // a thread long gone
  for (const Case &c : cases) {
    msg_log_clear();
    host_requests_clear();
    gb->caret_pending = c.slot_taken ? 1 : 0;
    gb->caret_pws = nullptr;
    if (c.quick) w->pws_flags11 |= pws11_quick_wait;
    ASSERT_EQ(dc_lock_take(w), 1);
    ASSERT_EQ(dc_lock_take(w), 1);
    const int16_t uses = w->use_count.load();
    EXPECT_EQ(ShowCaretInput(1), 5) << c.name;
    if (c.slot_taken) {
      EXPECT_EQ(gb->caret_pws, nullptr) << c.name << ": no request over the one in the slot";
    } else {
      EXPECT_EQ(gb->caret_pending, 0) << c.name << ": the request is taken back";
      host_caret();  // the host wakes up late
    }
    EXPECT_EQ(caret_requests(), 0) << c.name << ": no stale caret is shown";
    EXPECT_EQ(msg_log_count(), 1) << c.name;
    EXPECT_NE(msg_log_find("The Vanta window did not answer in time (caret)"), -1) << c.name;
    EXPECT_EQ(w->pws_flags11 & pws11_quick_wait, 0u) << c.name;
    EXPECT_EQ(dc_lock_depth(w), 2u) << c.name << ": the caller's lock is its own again";
    EXPECT_EQ(w->use_count.load(), uses) << c.name;
    dc_lock_release(w);
    dc_lock_release(w);
  }
  gb->caret_pending = 0;
  caret_set_answer_limit(0);
}

// The slot holds one request for the whole process: screens' threads asking at the same time
// take turns, and the host carries out each request once, for the work space that made it.
TEST_F(caret, requests_of_several_threads_are_each_carried_out_once) {
  constexpr int threads = 3;
  constexpr int each = 40;
  std::atomic<bool> stop{false};
  std::thread host([&] {
    gb->host_window_thread = win_thread_id();
    while (!stop.load()) {
      if (gb->caret_pending.load() == caret_slot_pending) host_caret();
      std::this_thread::yield();
    }
  });
  while (!gb->host_window_thread) win_sleep(1);
  PWS *asked[threads] = {};
  std::atomic<int> answered{0};
  std::vector<std::thread> screens;
  for (int t = 0; t < threads; ++t)
    screens.emplace_back([&, t] {
      asked[t] = pws_preamble();
      for (int i = 0; i < each; ++i) answered += ShowCaretInput(i & 1) == 5;
    });
  for (std::thread &s : screens) s.join();
  stop = true;
  host.join();
  EXPECT_EQ(answered.load(), threads * each);
  int done[threads] = {};
  host_request r;
  for (int i = 0; host_request_at(i, &r) == 0; ++i)
    for (int t = 0; t < threads; ++t)
      if (r.service == host_svc_caret && r.pws == asked[t]) ++done[t];
  for (int t = 0; t < threads; ++t) EXPECT_EQ(done[t], each) << "thread " << t;
  EXPECT_EQ(gb->caret_pending, caret_slot_free);
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
}

// The host carried the request out and another screen's thread put its own in at once: the
// wait is over (its request was answered), and the next request is left for the host.
TEST_F(caret, the_wait_ends_with_its_own_request_and_leaves_the_next_one_alone) {
  caret_set_answer_limit(200);
  PWS other_pws{};
  PWS *other = &other_pws;
  std::thread host([&] {
    gb->host_window_thread = win_thread_id();
    while (!(gb->caret_pending.load() == caret_slot_pending && gb->caret_pws.load() == w))
      std::this_thread::yield();
    // Done and the slot taken again by the other thread, all before the waiter looks again.
    uint16_t state = caret_slot_pending;
    ASSERT_TRUE(gb->caret_pending.compare_exchange_strong(state, caret_slot_filling));
    gb->caret_pws = other;
    gb->caret_show = 1;
    gb->caret_pending = caret_slot_pending;
  });
  while (!gb->host_window_thread) win_sleep(1);
  EXPECT_EQ(ShowCaretInput(0), 5);
  host.join();
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
  EXPECT_EQ(gb->caret_pending, caret_slot_pending) << "the other request is still there";
  EXPECT_EQ(gb->caret_pws, other);
  gb->caret_pending = caret_slot_free;
  gb->caret_pws = nullptr;
  caret_set_answer_limit(0);
}

TEST_F(caret, create_makes_a_two_pixel_caret_of_the_work_spaces_height) {
  window();
  w->caret_height = 14;
  gb->caret_shown = 1;
  EXPECT_EQ(CreateCaretInput(caret_no_create), 1);
  ui_caret c{};
  ui_caret_get(win, &c);
  EXPECT_EQ(c.exists, 0);
  EXPECT_EQ(gb->caret_shown, 1);
  EXPECT_EQ(CreateCaretInput(0), 0);
  ui_caret_get(win, &c);
  EXPECT_NE(c.exists, 0);
  EXPECT_EQ(c.width, 2);
  EXPECT_EQ(c.height, 14);
  EXPECT_EQ(gb->caret_shown, 0);
}

TEST_F(caret, set_pos_places_the_caret_unless_there_is_none) {
  window();
  w->caret_height = -1;
  w->caret_x = 30;
  w->caret_y = 40;
  SetCaretPosInput();
  ui_caret c{};
  ui_caret_get(win, &c);
  EXPECT_EQ(c.exists, 0);
  w->caret_height = 12;
  SetCaretPosInput();
  ui_caret_get(win, &c);
  EXPECT_NE(c.exists, 0);
  EXPECT_EQ(c.x, 30);
  EXPECT_EQ(c.y, 40);
  EXPECT_EQ(c.height, 12);
}

TEST_F(caret, the_cursor_is_asked_of_the_hosts_window) {
  w->hwnd = reinterpret_cast<void *>(0x1234);
  SetCursorInput(reinterpret_cast<void *>(ui_cursor_wait));
  host_request r{};
  ASSERT_EQ(host_request_at(host_request_count() - 1, &r), 0);
  EXPECT_EQ(r.service, host_svc_send);
  EXPECT_EQ(r.window, w->hwnd);
  EXPECT_EQ(r.message, host_msg_command);
  EXPECT_EQ(r.id, host_cmd_cursor);
  EXPECT_EQ(r.value, ui_cursor_wait);
}

// Saves nest: each pop gives back the block and texts of its own push.
TEST_F(caret, push_and_pop_nest_per_work_space) {
  char val[inp_work_text] = "outer", disp[inp_work_text] = "OUTER";
  input_control saved_ctl = w->pmt_ctl;
  w->pmt_ctl.value = val;
  w->pmt_ctl.display = disp;
  w->pmt_ctl.layout = "~~~~~";  // a constant text: never written to
  w->pmt_ctl.caret = 3;
  char v1[inp_work_text], d1[inp_work_text], l1[inp_work_text];
  ASSERT_EQ(push_inp_vals(w, l1, v1, nullptr, d1), 0);
  EXPECT_STREQ(v1, "outer");
  EXPECT_STREQ(l1, "~~~~~");

  strcpy(val, "inner");
  w->pmt_ctl.caret = 9;
  char v2[inp_work_text], d2[inp_work_text];
  ASSERT_EQ(push_inp_vals(w, nullptr, v2, nullptr, d2), 0);
  strcpy(val, "innermost");
  w->pmt_ctl.caret = 1;

  ASSERT_EQ(pop_inp_vals(w, nullptr, v2, nullptr, d2), 0);
  EXPECT_EQ(w->pmt_ctl.caret, 9);
  EXPECT_STREQ(val, "inner");
  ASSERT_EQ(pop_inp_vals(w, l1, v1, nullptr, d1), 0);
  EXPECT_EQ(w->pmt_ctl.caret, 3);
  EXPECT_STREQ(val, "outer");
  EXPECT_STREQ(disp, "OUTER");
  EXPECT_EQ(pop_inp_vals(w, nullptr, nullptr, nullptr, nullptr), -1) << "nothing left";
  w->pmt_ctl = saved_ctl;
}

TEST_F(caret, saves_of_two_work_spaces_are_apart) {
  PWS *other = nullptr;
  std::thread([&] { other = pws_preamble(); }).join();
  ASSERT_NE(other, nullptr);
  input_control mine = w->pmt_ctl;
  w->pmt_ctl.caret = 4;
  other->pmt_ctl.caret = 8;
  ASSERT_EQ(push_inp_vals(w, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(push_inp_vals(other, nullptr, nullptr, nullptr, nullptr), 0);
  w->pmt_ctl.caret = other->pmt_ctl.caret = 0;
  ASSERT_EQ(pop_inp_vals(w, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(w->pmt_ctl.caret, 4);
  ASSERT_EQ(pop_inp_vals(other, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(other->pmt_ctl.caret, 8);
  w->pmt_ctl = mine;
}

TEST_F(caret, pushes_beyond_the_depth_are_refused) {
  int pushed = 0;
  while (push_inp_vals(w, nullptr, nullptr, nullptr, nullptr) == 0 && pushed <= caret_save_depth)
    ++pushed;
  EXPECT_EQ(pushed, caret_save_depth);
  while (pop_inp_vals(w, nullptr, nullptr, nullptr, nullptr) == 0) --pushed;
  EXPECT_EQ(pushed, 0);
  EXPECT_EQ(push_inp_vals(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
}

}  // namespace
