// Interrupt keys: the marks the key producer sets, what ctrlc, F2F3F4 and reset_ctrlc report
// and consume, and the keys they take off the head of the key queue.
#include "input/interrupt.h"
#include "input/tests/key_env.h"

namespace {

using interrupt_keys = key_env;

TEST_F(interrupt_keys, the_producer_marks_the_interrupt_keys) {
  // 27 is Esc, 312 to 314 are F2 to F4 and 319 is F9. The marks are set as the keys are queued,
  // before anything reads them.
  keys({27, 312, 313, 314, 319, 'a'});
  EXPECT_NE(d->mark_esc, 0);
  EXPECT_NE(d->mark_f2, 0);
  EXPECT_NE(d->mark_f3, 0);
  EXPECT_NE(d->mark_f4, 0);
  EXPECT_NE(d->mark_f9, 0);
}

TEST_F(interrupt_keys, esc_interrupts_until_reset_and_leaves_the_queue_once) {
  keys({27});
  uint16_t v = ctrlc();
  EXPECT_EQ(v, 27);
  EXPECT_EQ(inp_queue_count(w), 0) << "Esc taken off the head";
  EXPECT_EQ(ctrlc(), v) << "the mark stays";
  reset_ctrlc();
  EXPECT_EQ(ctrlc(), 0);
}

TEST_F(interrupt_keys, f9_interrupts_unless_global_word_2032_is_2) {
  keys({319});
  EXPECT_EQ(ctrlc(), 319);
  EXPECT_EQ(inp_queue_count(w), 0);
  // The F9 mark from above is still set, since nothing has reset it; the 0 that follows comes from
  // this word alone.
  gb->input_seen = 2;
  EXPECT_EQ(ctrlc(), 0);
  keys({27});
  EXPECT_EQ(ctrlc(), 27) << "Esc still interrupts";
  gb->input_seen = 0;
}

TEST_F(interrupt_keys, nothing_interrupts_while_automatic_keys_play) {
  keys({27});
  // A leftover code shows that automatic mode clears the word instead of reporting it.
  w->interrupt_code = 77;
  w->auto_mode = ak_mode_default;
  EXPECT_EQ(ctrlc(), 0);
  EXPECT_EQ(w->interrupt_code, 0);
  EXPECT_EQ(F2F3F4(), 0);
  w->auto_mode = 0;
}

TEST_F(interrupt_keys, without_a_mark_the_work_spaces_interrupt_word_is_reported) {
  EXPECT_EQ(ctrlc(), 0);
  w->interrupt_code = 5;
  EXPECT_EQ(ctrlc(), 5);
  reset_ctrlc();
  EXPECT_EQ(ctrlc(), 0);
}

TEST_F(interrupt_keys, f2f3f4_reports_them_in_order_and_clears_only_that_one) {
  // Queued in reverse, so the order of the reports can come only from the marks. 312 and 313 are
  // reported while 314 is at the head and stay queued; 314 is at the head when its turn comes and
  // leaves, so 313 and 312 remain.
  keys({314, 313, 312});
  EXPECT_EQ(F2F3F4(), 312) << "F2 first";
  EXPECT_EQ(d->mark_f2, 0);
  EXPECT_NE(d->mark_f3, 0);
  EXPECT_NE(d->mark_f4, 0);
  EXPECT_EQ(F2F3F4(), 313);
  EXPECT_EQ(F2F3F4(), 314);
  EXPECT_EQ(F2F3F4(), 0);
  EXPECT_EQ(inp_queue_count(w), 2) << "F4 at the head was taken with its mark, the others stay";
  EXPECT_EQ(w->key_queue[0], 313);
}

TEST_F(interrupt_keys, reset_drops_esc_and_f9_from_the_head_only) {
  // The first three keys go and 'a' stops the clearing, so the last 27 stays queued although the
  // Esc mark is already down.
  keys({27, 319, 27, 'a', 27});
  w->interrupt_code = 9;
  reset_ctrlc();
  EXPECT_EQ(d->mark_esc, 0);
  EXPECT_EQ(d->mark_f9, 0);
  EXPECT_EQ(w->interrupt_code, 0);
  ASSERT_EQ(inp_queue_count(w), 2);
  EXPECT_EQ(w->key_queue[0], 'a');
  EXPECT_EQ(w->key_queue[1], 27);
}

TEST_F(interrupt_keys, a_mark_set_by_another_producer_reports_its_key) {
  d->mark_f9 = 0xC8;
  EXPECT_EQ(ctrlc(), 319);
  EXPECT_EQ(inp_queue_count(w), 0);
}

TEST_F(interrupt_keys, reset_forgets_presses_made_meanwhile) {
  // A press and release leaves a "pressed since last asked" state behind. reset_ctrlc has to read
  // it off, or a later poll would take the old press for a new Esc.
  ui_set_key_down(ui_vk_escape, 1);
  ui_set_key_down(ui_vk_escape, 0);
  reset_ctrlc();
  EXPECT_EQ(ui_async_key_state(ui_vk_escape), 0);
}

}  // namespace
