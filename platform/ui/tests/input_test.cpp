// Input queues and codes: queued keys, text and mouse events in order, merged moves, the
// queue's limit, the owner woken to read them, the asynchronous key state, and the SDL2 key
// mapping into the system's codes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/input.h"
#include "platform/win/thread.h"
#include "testsupport/pump_thread.h"

namespace {

// Checks that keys, text and mouse events queued on a headless window can be read back in order,
// and that SDL key presses map to the expected codes. The fixture restarts the layer for each test
// and makes a window without a handler, so the tests take the events out themselves through peek,
// next or drain. One test instead gives a window to a second thread, where read_input empties the
// queue into a Reader shared under its mutex. The key state test queues on the same window but
// asks for state by virtual key, and the SDL table needs no window at all.
struct UiInput : ::testing::Test {
  ui_window *w = nullptr;
  void SetUp() override {
    ui_shutdown();
    ASSERT_EQ(ui_init("headless"), ui_ok);
    w = make(nullptr, nullptr);
  }
  void TearDown() override { ui_shutdown(); }
  // Owner 0 leaves the window with the calling thread; another thread's id hands it to that
  // thread, where the handler then runs. The check is an EXPECT because gtest's ASSERT cannot be
  // used in a function that returns a value, so a failed creation is reported but the test goes
  // on.
  static ui_window *make(ui_handler h, void *user, uint32_t owner = 0) {
    ui_window_desc d{};
    d.owner = owner;
    d.width = 100;
    d.height = 100;
    d.handler = h;
    d.user = user;
    ui_window *out = nullptr;
    EXPECT_EQ(ui_window_create(&d, &out), ui_ok);
    return out;
  }
  // Empties the queue, so a second call without new input returns nothing.
  std::vector<ui_input_event> drain() {
    std::vector<ui_input_event> out;
    ui_input_event e;
    while (ui_input_next(w, &e) == ui_ok) out.push_back(e);
    return out;
  }
};

TEST_F(UiInput, KeysTextAndMouseComeOutInTheirOrder) {
  // Six events come from these seven characters: CR LF counts as one Enter (13), and so does the
  // lone LF at the end. With the two keys and the click below, that makes the 9 counted.
  ASSERT_EQ(ui_queue_text(w, "A\xE9\r\n\tb\n"), ui_ok);
  ASSERT_EQ(ui_queue_key(w, ui_key_f1 + 8, ui_mod_function), ui_ok);
  ASSERT_EQ(ui_queue_mouse(w, ui_mouse_left_down, 10, 20, ui_mod_shift), ui_ok);
  ASSERT_EQ(ui_queue_key(w, ui_key_shift_block + ui_kb_tab, ui_mod_shift), ui_ok);
  EXPECT_EQ(ui_input_count(w), 9);
  struct Want {
    int kind;
    uint16_t code, mods;
    int x, y;
  };
  const Want want[] = {
      {ui_event_key, 'A', 0, 0, 0},
      {ui_event_key, 0xE9, 0, 0, 0},
      {ui_event_key, 13, 0, 0, 0},
      {ui_event_key, 9, 0, 0, 0},
      {ui_event_key, 'b', 0, 0, 0},
      {ui_event_key, 13, 0, 0, 0},
      {ui_event_key, 319, 0x20, 0, 0},
      {ui_event_mouse, 501, ui_mod_shift, 10, 20},
      {ui_event_key, 443, ui_mod_shift, 0, 0},
  };
  ui_input_event first;
  // Peeking must leave the event queued, or drain would come out one short of the table.
  ASSERT_EQ(ui_input_peek(w, &first), ui_ok);
  EXPECT_EQ(first.code, 'A');
  auto got = drain();
  // Stops here on a wrong size, since the loop indexes want by the size of got.
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_EQ(got[i].code, want[i].code) << i;
    EXPECT_EQ(got[i].modifiers, want[i].mods) << i;
    EXPECT_EQ(got[i].x, want[i].x) << i;
    EXPECT_EQ(got[i].y, want[i].y) << i;
  }
  ui_input_event e;
  EXPECT_EQ(ui_input_next(w, &e), ui_err_empty);
}

TEST_F(UiInput, MovesInARowBecomeTheLastOne) {
  ui_queue_mouse(w, ui_mouse_move, 1, 1, 0);
  ui_queue_mouse(w, ui_mouse_move, 2, 2, 0);
  ui_queue_mouse(w, ui_mouse_move, 3, 4, 0);
  ui_queue_mouse(w, ui_mouse_left_down, 3, 4, 0);
  ui_queue_mouse(w, ui_mouse_move, 5, 6, 0);
  // Only neighbours with the same modifiers merge: the first three moves become (3,4), the click
  // separates them from (5,6), and Ctrl keeps (7,8) apart, which leaves four events.
  ui_queue_mouse(w, ui_mouse_move, 7, 8, ui_mod_ctrl);  // other modifiers: kept apart
  auto got = drain();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].code, ui_mouse_move);
  EXPECT_EQ(got[0].x, 3);
  EXPECT_EQ(got[0].y, 4);
  EXPECT_EQ(got[1].code, ui_mouse_left_down);
  EXPECT_EQ(got[2].x, 5);
  EXPECT_EQ(got[3].modifiers, ui_mod_ctrl);
}

TEST_F(UiInput, AFullQueueRefusesNewEventsAndKeepsTheOld) {
  for (int i = 0; i < ui_input_capacity; i++)
    ASSERT_EQ(ui_queue_key(w, static_cast<uint16_t>('a' + i % 26), 0), ui_ok) << i;
  EXPECT_EQ(ui_queue_key(w, 'z', 0), ui_err_full);
  EXPECT_EQ(ui_queue_text(w, "xy"), ui_err_full);
  EXPECT_EQ(ui_input_count(w), ui_input_capacity);
  ui_input_event e;
  // The oldest event is still the first 'a', so the refused ones pushed nothing out.
  ASSERT_EQ(ui_input_next(w, &e), ui_ok);
  EXPECT_EQ(e.code, 'a');
  ui_input_clear(w);
  EXPECT_EQ(ui_input_count(w), 0);
}

TEST_F(UiInput, CodesOfTheWrongKindAreRefused) {
  EXPECT_EQ(ui_queue_mouse(w, ui_key_enter, 0, 0, 0), ui_err_invalid);
  EXPECT_EQ(ui_queue_mouse(w, 532, 0, 0, 0), ui_err_invalid);
  EXPECT_EQ(ui_queue_key(w, ui_mouse_left_down, 0), ui_err_invalid);
  EXPECT_EQ(ui_queue_text(w, nullptr), ui_err_invalid);
  EXPECT_EQ(ui_input_count(w), 0);
  ui_window_destroy(w);
  EXPECT_EQ(ui_queue_key(w, 'a', 0), ui_err_invalid);
}

// The owner reads its input when told it waits.
struct Reader {
  std::mutex m;
  std::vector<uint16_t> codes;
  std::vector<uint32_t> tids;
  int notices = 0;
};

intptr_t read_input(ui_window *w, uint32_t msg, uintptr_t, intptr_t, void *user) {
  if (msg != ui_msg_input) return 0;
  auto *r = static_cast<Reader *>(user);
  std::lock_guard<std::mutex> lock(r->m);
  r->notices++;
  ui_input_event e;
  // Reads until empty because one notice may stand for several events.
  while (ui_input_next(w, &e) == ui_ok) {
    r->codes.push_back(e.code);
    r->tids.push_back(win_thread_id());
  }
  return 0;
}

TEST_F(UiInput, QueuedInputWakesTheOwnerToReadIt) {
  Reader reader;
  auto owner = std::make_unique<pump_thread>();
  const uint32_t tid = owner->tid();
  ui_window *theirs = make(read_input, &reader, tid);
  ui_queue_text(theirs, "ok");
  ui_queue_key(theirs, ui_key_escape, 0);
  for (int i = 0; i < 500; i++) {
    {
      // The lock ends with this inner block, before the sleep, so the handler can get in between
      // polls. The wait is bounded at 500 times 10 ms, about 5 seconds.
      std::lock_guard<std::mutex> lock(reader.m);
      if (reader.codes.size() >= 3) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The checks below read the Reader without its lock, so the owner thread has to be gone first.
  owner.reset();
  ASSERT_EQ(reader.codes, (std::vector<uint16_t>{'o', 'k', 27}));
  for (uint32_t t : reader.tids) EXPECT_EQ(t, tid);
  EXPECT_GE(reader.notices, 1);
}

TEST_F(UiInput, AsyncKeyStateFollowsPressesAndReleases) {
  EXPECT_EQ(ui_async_key_state(ui_vk_lbutton), 0);
  ui_queue_mouse(w, ui_mouse_left_down, 1, 1, 0);
  // The high bit (0x8000) says the key is down now, the low bit that it was pressed since the last
  // call. Asking clears the low bit, so order and number of these calls matter.
  EXPECT_EQ(ui_async_key_state(ui_vk_lbutton), 0x8001);
  EXPECT_EQ(ui_async_key_state(ui_vk_lbutton), 0x8000);  // still down, press already told
  ui_queue_mouse(w, ui_mouse_left_up, 1, 1, 0);
  EXPECT_EQ(ui_async_key_state(ui_vk_lbutton), 0);

  // A queued key was pressed and let go.
  ui_queue_key(w, ui_key_escape, 0);
  // Alt-F9 is reported under the plain F9 virtual key, without its modifier.
  ui_queue_key(w, ui_key_alt_f1 + 8, ui_mod_alt | ui_mod_function);
  EXPECT_EQ(ui_async_key_state(ui_vk_escape), 0x0001);
  EXPECT_EQ(ui_async_key_state(ui_vk_escape), 0);
  EXPECT_EQ(ui_async_key_state(ui_vk_f1 + 8), 0x0001);

  ui_set_key_down(ui_vk_escape, 1);
  EXPECT_EQ(ui_async_key_state(ui_vk_escape), 0x8001);
  ui_set_key_down(ui_vk_escape, 0);
  EXPECT_EQ(ui_async_key_state(ui_vk_escape), 0);
  EXPECT_EQ(ui_async_key_state(300), 0);
}

TEST(UiSdlKeys, MapsKeysToTheSystemsCodes) {
  const uint16_t shift = KMOD_LSHIFT, ctrl = KMOD_LCTRL, alt = KMOD_LALT, num = KMOD_NUM;
  struct Case {
    const char *what;
    int32_t sym;
    uint16_t mod;
    // Modifier bits add up: 1 Ctrl, 2 Shift, 4 Alt, 0x20 function key, so Shift-F9 has 0x22.
    uint16_t code, mods;  // code 0: no code of its own (comes as text)
  };
  // Function keys lie in blocks of 16 for plain, Shift, Ctrl and Alt: F1 is 311, so Alt-F4 is 311
  // + 48 + 3 = 362. The arrow key blocks for Shift, Ctrl and Alt are 12 apart: 439, 451, 463.
  const Case cases[] = {
      {"left", SDLK_LEFT, 0, 300, 0},
      {"shift left", SDLK_LEFT, shift, 439, 2},
      {"ctrl left", SDLK_LEFT, ctrl, 451, 1},
      {"alt left", SDLK_LEFT, alt, 463, 4},
      {"ctrl shift left: the shift block", SDLK_LEFT, ctrl | shift, 439, 3},
      {"page down", SDLK_PAGEDOWN, 0, 307, 0},
      {"shift page up", SDLK_PAGEUP, shift, 446, 2},
      {"ctrl home: first line", SDLK_HOME, ctrl, 456, 1},
      {"ctrl end: last line", SDLK_END, ctrl, 457, 1},
      {"delete", SDLK_DELETE, 0, 309, 0},
      {"insert", SDLK_INSERT, 0, 308, 0},
      {"tab keeps its code", SDLK_TAB, shift, 9, 2},
      {"ctrl backspace keeps its code", SDLK_BACKSPACE, ctrl, 8, 1},
      {"enter", SDLK_RETURN, 0, 13, 0},
      {"keypad enter", SDLK_KP_ENTER, num, 13, 0},
      {"escape", SDLK_ESCAPE, 0, 27, 0},
      {"F1", SDLK_F1, 0, 311, 0x20},
      {"F9", SDLK_F9, 0, 319, 0x20},
      {"F16", SDLK_F16, 0, 326, 0x20},
      {"shift F9", SDLK_F9, shift, 335, 0x22},
      {"ctrl F1", SDLK_F1, ctrl, 343, 0x21},
      {"alt F4", SDLK_F4, alt, 362, 0x24},
      {"ctrl c", SDLK_c, ctrl, 3, 1},
      {"ctrl shift z", SDLK_z, ctrl | shift, 26, 3},
      {"alt x", SDLK_x, alt, 'x', 4},
      {"alt shift x", SDLK_x, alt | shift, 'X', 6},
      {"ctrl keypad 1", SDLK_KP_1, ctrl | num, 97, 1},
      {"ctrl keypad plus", SDLK_KP_PLUS, ctrl, 107, 1},
      {"ctrl keypad minus", SDLK_KP_MINUS, ctrl | num, 109, 1},
      {"ctrl keypad point", SDLK_KP_PERIOD, ctrl | num, 110, 1},
      {"ctrl equals", SDLK_EQUALS, ctrl, 187, 1},
      {"ctrl shift 8", SDLK_8, ctrl | shift, '8', 3},
      {"keypad 4 without num lock", SDLK_KP_4, 0, 300, 0},
      {"keypad 0 without num lock", SDLK_KP_0, 0, 308, 0},
      {"keypad 4 with num lock", SDLK_KP_4, num, 0, 0},
      {"plain letter", SDLK_a, shift, 0, 0},
      {"right alt is AltGr", SDLK_q, KMOD_RALT, 0, 0},
      {"shift alone", SDLK_LSHIFT, shift, 0, 0},
  };
  for (const auto &c : cases) {
    // Starts with nonzero values, so a key without a mapping passes only if the call sets both
    // fields to 0.
    ui_mapped_key k{1, 1};
    int mapped = ui_sdl_map_key(c.sym, c.mod, &k);
    EXPECT_EQ(mapped != 0, c.code != 0) << c.what;
    EXPECT_EQ(k.code, c.code) << c.what;
    EXPECT_EQ(k.modifiers, c.code ? c.mods : 0) << c.what;
  }
}

}  // namespace
