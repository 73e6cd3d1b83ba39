// Test support for the key wait, the automatic queue, the interrupt keys, the clipboard and the
// caret: the calling thread's work space with its input data block, put back into a quiet state
// (empty queues, no modes, no marks, nothing held) before and after every test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "global_block.h"
#include "input/auto_keys.h"
#include "input/entry.h"
#include "input/key_wait.h"
#include "input_block.h"
#include "platform/ui/input.h"
#include "pws.h"
#include "rt/error.h"

class key_env : public ::testing::Test {
 protected:
  PWS *w = nullptr;
  input_data *d = nullptr;
  global_block *gb = globals_block();

  void SetUp() override {
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    d = input_block_of(w);
    ASSERT_NE(d, nullptr);
    quiet();
    msg_log_clear();
  }
  void TearDown() override { quiet(); }

  void quiet() {
    remove_keystrokes();
    auto_queue_clear(w);
    auto_set_wait_limit(0);
    ui_set_key_down(ui_vk_escape, 0);
    ui_set_key_down(ui_vk_lbutton, 0);
    ui_async_key_state(ui_vk_escape);
    ui_async_key_state(ui_vk_lbutton);
    gb->run_state = gb_running;
    gb->input_seen = 0;
    gb->system_request = 0;
    w->lib_data[lib_slot::deferred_fn] = nullptr;
    w->pws_flags1 = w->pws_flags2 = w->pws_flags3 = w->pws_flags4 = 0;
    w->pws_flags6 = w->pws_flags7 = w->pws_flags9 = w->pws_flags11 = w->pws_flags12 = 0;
    w->key_code = w->key_mods = w->pending_char = 0;
    w->ctrl_held = w->shift_held = w->alt_held = 0;
    w->button_held = 0;
    w->scroll_repeat = 0;
    w->interrupt_code = 0;
    w->cur_prompt = w->cur_line = 0;
    w->sel_start_col = w->sel_end_col = w->sel_start_line = w->sel_end_line = 0;
    w->drag_prompt = 0;
    w->pmt_ctl.exit_code = 0;
    w->input_buf[0] = 0;
    d->mark_f2 = d->mark_f3 = d->mark_f4 = d->mark_f9 = d->mark_esc = 0;
    d->calc_on = d->calc_result = 0;
    d->calc_operator = 0;
    d->next_prompt = 0;
    d->event_request = 0;
    d->key_check = 0;
    d->current = nullptr;
  }

  // Queues keys as the host's window procedure does.
  void keys(std::initializer_list<uint16_t> codes, uint16_t mods = 0) {
    for (uint16_t c : codes) ASSERT_EQ(inp_queue_key(w, c, mods), 0) << c;
  }
};
