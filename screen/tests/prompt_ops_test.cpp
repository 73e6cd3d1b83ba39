// Prompt operations: label lookups (hits, misses, the nine-character compare, the calling
// screen), prompt() and its cases, prompt 0 ignored everywhere, hiding, showing and erasing
// with the paint lock given back as it was, highlights, menu letters, the remembered prompt
// and the end of a pop-up.
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/keys.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/nav/prompt_ops.h"
#include "testsupport/screen_env.h"
#include "trace_frame.h"

namespace {

// What the operations painted.
struct paint_call {
  char what;        // 's' screen, 'p' prompt, 'b' bar, 'r' redisplay, 'c' copy, 'k' key state
  uint32_t value;   // the mode, flag or key
  uint16_t prompt;  // cur_prompt then
  uint16_t line;    // cur_line then
  bool locked;      // the calling thread held the paint lock then
  uint32_t frame;   // the frame colour of the current prompt's colours then
};
std::vector<paint_call> calls;
uint16_t left_button = 0;

// Runs inside the hooks, so it reads the screen state as it stands in the middle of an operation.
// With no current PWS the call is still recorded, with zeros and no lock. The lock counts as held
// only if the low bit of dc_lock is set and the owner is this thread, so another thread's lock
// reads as not held.
void note(char what, uint32_t value) {
  PWS *w = trace_current_pws();
  const bool locked = w && (w->dc_lock.load() & 1) && w->dc_owner.load() == win_thread_id();
  calls.push_back({what, value, w ? w->cur_prompt.load() : uint16_t(0),
                   w ? w->cur_line.load() : uint16_t(0), locked, w ? w->prompt_mask_set[2] : 0});
}

// The mode is cast through uint16_t before it is widened, so a negative one would be stored as its
// 16-bit pattern and not sign-extended to 32 bits.
void hook_screen(int16_t mode) {
  note('s', static_cast<uint16_t>(mode));
}
int32_t hook_prompt(uint16_t mode) {
  note('p', mode);
  return 1;
}
void hook_bar(int16_t on, int16_t) {
  note('b', static_cast<uint16_t>(on));
}
void hook_redisplay() {
  note('r', 0);
}
// Holds the rectangle of the latest copy only, as left, top, right, bottom with inclusive edges. A
// test that copies more than once must compare it before the next copy.
int32_t copied[4];
void hook_copy(const int32_t *rect) {
  std::memcpy(copied, rect, sizeof copied);
  note('c', 0);
}
// Every key asked for is recorded, but only the left button can answer as pressed, with whatever
// the test put in left_button.
uint16_t hook_key(uint16_t vk) {
  note('k', vk);
  return vk == ui_vk_lbutton ? left_button : 0;
}

// Prompts are numbered from 1 in the order they stand here, and the enum below repeats that order,
// so a prompt added or moved here has to be added or moved there too. Several texts begin with or
// mark the letter A on purpose, for the menu letter test.
const char ops_screen[] = R"(screen Ops
number 9201
prompt CUST
  text "Customer"
  patch 10 40 80 20
  mask 100 40 120 20
prompt #0X
  text "{{B}}[Print {A}ll]"
  mask 100 70 120 20
prompt #0
  text "Apple"
  mask 100 100 120 20
prompt CUSTOMER1
  text "Amount"
  mask 100 130 120 20
  flags no-auto-place
prompt ITEM
  text "Item"
  mask 20 160 100 60
  group ITEM
  lines 3
prompt QTY
  text "Qty"
  mask 120 160 100 60
  group ITEM
  lines 3
prompt PRICE
  text "Price"
  mask 220 160 100 60
  group ITEM
  lines 3
)";
enum { CUST = 1, PRINT, APPLE, AMOUNT, ITEM, QTY, PRICE, SCREEN_PROMPTS = PRICE };

class prompt_ops_test : public screen_env {
 protected:
  void SetUp() override {
    screen_env::SetUp();
    ASSERT_TRUE(load_screen("ops.scr", ops_screen));
    // The loaded screen has two prompts more than the source names: 7 written, maxprompt 9. The
    // lock test uses number 8 as a prompt without cells.
    ASSERT_EQ(w->maxprompt, SCREEN_PROMPTS + 2);
    // A window and its contexts, for the operations that need one.
    w->hwnd = w->hdc_window = w->hdc_draw = &window;
    w->hdc_back = &back;
    w->cur_prompt = CUST;
    w->cur_line = 1;
    // Zeroed first, so a hook not set below is null rather than garbage.
    pmt_paint_hooks h{};
    h.scrndspl = hook_screen;
    h.display_prompt = hook_prompt;
    h.hi_lo_bar = hook_bar;
    h.redisplay = hook_redisplay;
    h.copy_to_window = hook_copy;
    h.key_state = hook_key;
    pmt_set_paint_hooks(&h);
    // The records are emptied after the loading and the set-up, so each test counts only what it
    // causes itself.
    calls.clear();
    left_button = 0;
    pmt_label_misses_clear();
    msg_log_clear();
  }
  void TearDown() override {
    // The hooks are taken out before the base class tears the screen down, so nothing painted from
    // then on reaches them.
    pmt_set_paint_hooks(nullptr);
    screen_env::TearDown();
  }

  // Read as 64 bits because the record's text can hold bits above the 32 that the prompt's flags
  // are compared on; the flag test relies on bit 33.
  int64_t stored_flags(int n) const {
    return sb_text_to_int64(fld_text(w->screen_rec, scr_field::flags, static_cast<int16_t>(n)));
  }
  std::vector<paint_call> painted(char what) const {
    std::vector<paint_call> v;
    for (const auto &c : calls)
      if (c.what == what) v.push_back(c);
    return v;
  }
  bool lock_held() const {
    return (w->dc_lock.load() & 1) && w->dc_owner.load() == win_thread_id();
  }

  int window = 0, back = 0;
};

TEST_F(prompt_ops_test, LabelsAreFoundWhole) {
  struct label_case {
    const char *label;
    uint16_t prompt;
  };
  const label_case cases[] = {
      {"#0", APPLE},            // not "#0X", which only begins with it
      {"#0x", PRINT},           // taken in upper case
      {"cust", CUST},           // case-blind through the upper-case labels
      {"CUSTOMER123", AMOUNT},  // 11 characters, compared on their first 9
      {"price", PRICE},
  };
  for (const auto &c : cases) EXPECT_EQ(pmtlbl(c.label), c.prompt) << c.label;
  EXPECT_EQ(msg_log_count(), 0);
}

TEST_F(prompt_ops_test, AMissAnswersZeroAndSaysSoUnlessQuiet) {
  EXPECT_EQ(pmtlbl("NOSUCH"), 0);
  const int shown = msg_log_find("?Screen label NOSUCH not found");
  ASSERT_GE(shown, 0);
  EXPECT_EQ(msg_log_flags(shown), 0x30u);
  EXPECT_EQ(pmtlbl(""), 0) << "an empty label never matches";

  msg_log_clear();
  // The bit changes how a miss is reported, not its result: the message box log stays empty and
  // the miss goes to the separate list read below.
  w->pws_flags6 |= pws6_quiet_labels;
  EXPECT_EQ(pmtlbl("nosuch"), 0) << "quiet: still 0, never a prompt that exists";
  EXPECT_EQ(msg_log_count(), 0) << "quiet: nothing shown";
  ASSERT_EQ(pmt_label_misses(), 1) << "but the miss is logged";
  char text[64];
  ASSERT_EQ(pmt_label_miss_at(0, text, sizeof text), 0);
  // The label was asked for in lower case and is logged in upper case.
  EXPECT_NE(std::string(text).find("NOSUCH"), std::string::npos) << text;
}

TEST_F(prompt_ops_test, TheCallingScreensLabelsAreTheParents) {
  // The new PWS becomes the current one with w as its parent. From here -1 looks in the labels of
  // w and 0 in the child's own, while 2 finds nothing.
  PWS *child = CreatePWS(w);
  ASSERT_NE(child, nullptr);
  child->pws_flags6 |= pws6_quiet_labels;  // the caller's quiet bit counts
  msg_log_clear();
  EXPECT_EQ(pmtlbl_ext(-1, "qty"), QTY);
  EXPECT_EQ(pmtlbl_ext(0, "qty"), 0) << "the child has no screen record";
  EXPECT_EQ(pmtlbl_ext(-1, "nosuch"), 0);
  EXPECT_EQ(pmtlbl_ext(2, "qty"), 0);
  EXPECT_EQ(msg_log_count(), 0);
  // With w current again, -1 has no parent to look in, so even a label that w itself owns is not
  // found.
  PutPWS(w);
  EXPECT_EQ(pmtlbl_ext(-1, "qty"), 0) << "no parent";
}

TEST_F(prompt_ops_test, PromptZeroIsIgnoredByEveryOperationOnOnePrompt) {
  const std::string flags34 = fld_text(w->screen_rec, scr_field::flags, 0);
  const uint32_t ops[] = {0x4, 0x2000, 0x12024, 0x200, 0x1000000, 0x40, 0x100040, 0x400};
  for (uint32_t op : ops) prompt(op, 0);
  show_prompt(0);
  hide_prompt(0);
  vanish(0, 1);
  VanishPrompt(0);
  hilite(0, 1);
  lolite(0, 1);
  EXPECT_EQ(action(0), 0u);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(fld_text(w->screen_rec, scr_field::flags, 0), flags34);
  EXPECT_EQ(fld_text(w->screen_rec, scr_field::visibility, 0), std::string());
  // Prompt 0 must not fall through to prompt 1 either, so the first record has to be untouched.
  EXPECT_EQ(w->prompt_recs[1]->shown, 0);
  EXPECT_EQ(w->cur_prompt, CUST);
  prompt(0x1, 0);
  EXPECT_EQ(painted('s').size(), 1u) << "the whole screen needs no prompt";
}

TEST_F(prompt_ops_test, FlagChangesSetThenClearInTheRecordAndThePrompt) {
  struct flag_case {
    uint32_t op;
    uint32_t before, after;
  };
  const flag_case cases[] = {
      {0x100000, 0, 0},                             // alone it does nothing
      {0x100040, 0, pr_no_auto_place | pr_editor},  // 0x40 brings it into the change case
      {0xC0, 0, 0},                                 // clearing comes after setting
      {0x80, pr_no_auto_place, 0},
      {0x400, 0, pr_backwards},
      {0x800, pr_backwards | pr_no_auto_place, pr_no_auto_place},
      {0x200040, pr_editor, pr_no_auto_place},
  };
  for (const auto &c : cases) {
    // Both copies of the flags start from the same value, but the record's text also carries bit
    // 33. An operation that wrote back only the low 32 bits would lose it. For 0x200040 on
    // pr_editor, 0x40 sets pr_no_auto_place and 0x200000 clears pr_editor, in both copies.
    fld_put(w->screen_rec, scr_field::flags, APPLE,
            std::to_string(c.before | (1ull << 33)).c_str());
    w->prompt_recs[APPLE]->flags = c.before;
    prompt(c.op, APPLE);
    EXPECT_EQ(stored_flags(APPLE), static_cast<int64_t>(c.after | (1ull << 33)))
        << std::hex << c.op << ": the high half is kept";
    EXPECT_EQ(w->prompt_recs[APPLE]->flags, c.after) << std::hex << c.op;
    EXPECT_EQ(w->cur_prompt, CUST) << "the cursor is put back";
  }
}

TEST_F(prompt_ops_test, TheWholeScreenPaintsInTheModeTheFlagsAsk) {
  struct mode_case {
    uint32_t op;
    uint32_t flags10;
    uint16_t mode;
  };
  const mode_case cases[] = {
      {0x1, 0, 3},         {0x10001, 0, 1}, {0x2001, 0, 2},
      {0x2009, 0, 0x4002}, {0x201, 0, 7},   {0x1, 0x10000000, 7},
  };
  for (const auto &c : cases) {
    calls.clear();
    // Mode 3 is patch and data together, 1 the patch alone and 2 the data alone. So 0x10001 gives
    // 1, 0x2001 gives 2, and the extra 8 in 0x2009 adds 0x4000 to that 2. Mode 7 is reached either
    // by 0x200 in the operation or by the flag set here, which must be clear after the paint.
    w->pws_flags10 = c.flags10;
    prompt(c.op, 0);
    ASSERT_EQ(painted('s').size(), 1u) << std::hex << c.op;
    EXPECT_EQ(painted('s')[0].value, c.mode) << std::hex << c.op;
    EXPECT_TRUE(painted('s')[0].locked) << "under the paint lock";
    EXPECT_EQ(w->pws_flags10 & pws10_next_bare, 0u) << "used once";
  }
  EXPECT_FALSE(lock_held()) << "given back";
  w->hdc_draw = nullptr;
  calls.clear();
  prompt(0x2004, APPLE);
  EXPECT_TRUE(calls.empty()) << "no drawing context: nothing but the whole screen";
}

TEST_F(prompt_ops_test, OnePromptPaintsAsTheCurrentOneAndTheCursorComesBack) {
  struct paint_case {
    uint32_t op;
    uint16_t mode;
    uint16_t line;  // cur_line during the paint
  };
  const paint_case cases[] = {
      {0x4, 0xB, 1},       {0x2000, 0x2, 1},      {0x12000, 0x3, 1},
      {0x2002, 0x8002, 1}, {0x402008, 0x4042, 3}, {0x10004, 0x9, 1},
  };
  for (const auto &c : cases) {
    calls.clear();
    w->cur_prompt = CUST;
    w->cur_line = 3;
    prompt(c.op, APPLE);
    ASSERT_EQ(painted('p').size(), 1u) << std::hex << c.op;
    EXPECT_EQ(painted('p')[0].value, c.mode) << std::hex << c.op;
    EXPECT_EQ(painted('p')[0].prompt, APPLE);
    EXPECT_EQ(painted('p')[0].line, c.line) << std::hex << c.op;
    EXPECT_EQ(w->cur_prompt, CUST);
    EXPECT_EQ(w->cur_line, 3);
  }
}

TEST_F(prompt_ops_test, ARowPaintsItsOtherColumnsFirstAndShowsTheBar) {
  w->bar_group = 0;
  prompt(0x24, QTY);
  const std::vector<paint_call> p = painted('p');
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].prompt, ITEM);
  EXPECT_EQ(p[0].line, 0);
  EXPECT_EQ(p[1].prompt, PRICE);
  EXPECT_EQ(p[2].prompt, QTY);
  EXPECT_EQ(p[2].line, 1);
  ASSERT_EQ(painted('b').size(), 1u);
  EXPECT_EQ(painted('b')[0].value, 1u);
}

TEST_F(prompt_ops_test, HidingErasesOnceAndShowingPaintsAgain) {
  prompt_rec *p = w->prompt_recs[CUST];
  hide_prompt(CUST);
  // The shown byte has three states: 0 as loaded, 1 hidden, 255 shown again. It has to agree with
  // pr_hidden in the flags.
  EXPECT_EQ(p->shown, 1);
  EXPECT_NE(p->flags & pr_hidden, 0u);
  ASSERT_EQ(painted('c').size(), 1u) << "erased from the window";
  // The patch covers x 10 to 89 and the mask x 100 to 219 (100 + 120 - 1), both y 40 to 59. The
  // rectangle runs from the smaller left edge to the larger right one, with the gap between them
  // included.
  const int32_t rect[4] = {10, 40, 219, 59};  // the patch and the mask together
  EXPECT_EQ(std::memcmp(copied, rect, sizeof rect), 0)
      << copied[0] << "," << copied[1] << "," << copied[2] << "," << copied[3];
  EXPECT_EQ(w->hdc_draw, &window) << "drawing goes to the window again";
  EXPECT_EQ(w->clip_rect[2], 0);
  hide_prompt(CUST);
  EXPECT_EQ(painted('c').size(), 1u) << "hidden already";

  calls.clear();
  show_prompt(CUST);
  EXPECT_EQ(p->shown, 255);
  EXPECT_EQ(p->flags & pr_hidden, 0u);
  ASSERT_EQ(painted('p').size(), 1u);
  // 0x100 is the show bit, on top of 3 for patch and data.
  EXPECT_EQ(painted('p')[0].value, 0x103u);
  EXPECT_EQ(painted('p')[0].prompt, CUST);
}

TEST_F(prompt_ops_test, VanishRecordsTheStateInTheScreenRecord) {
  // A positive state hides and a negative one shows. Asking for the state the prompt already has
  // paints nothing, which is why each call is repeated.
  vanish(APPLE, 1);
  vanish(APPLE, 1);
  EXPECT_EQ(painted('c').size(), 1u) << "hidden once";
  EXPECT_EQ(w->prompt_recs[APPLE]->shown, 1);
  EXPECT_STREQ(fld_text(w->screen_rec, scr_field::visibility, APPLE), "1");
  EXPECT_NE(stored_flags(APPLE) & pr_hidden, 0);

  calls.clear();
  vanish(APPLE, -1);
  EXPECT_EQ(w->prompt_recs[APPLE]->shown, 255);
  EXPECT_STREQ(fld_text(w->screen_rec, scr_field::visibility, APPLE), "0");
  EXPECT_EQ(stored_flags(APPLE) & pr_hidden, 0);
  EXPECT_EQ(painted('p').size(), 1u);
  calls.clear();
  vanish(APPLE, -1);
  EXPECT_TRUE(calls.empty()) << "shown already";
}

TEST_F(prompt_ops_test, ErasingOneCellLeavesThePromptVisible) {
  // With this flag only the mask cell is erased, so the left edge is 100 and not the patch's 10.
  // Unlike hide_prompt, VanishPrompt clears the pixels without marking the prompt hidden.
  w->pws_flags13 = pws13_vanish_mask;
  VanishPrompt(CUST);
  const int32_t mask[4] = {100, 40, 219, 59};
  EXPECT_EQ(std::memcmp(copied, mask, sizeof mask), 0);
  EXPECT_EQ(w->prompt_recs[CUST]->shown, 0);
  EXPECT_EQ(w->prompt_recs[CUST]->flags & pr_hidden, 0u);
  EXPECT_EQ(w->pws_flags14 & pws14_erasing, 0u);
}

TEST_F(prompt_ops_test, ErasingGivesThePaintLockBackAsItWas) {
  // A prompt with no cells to erase.
  const uint16_t bar = SCREEN_PROMPTS + 1;
  VanishPrompt(bar);
  EXPECT_FALSE(lock_held()) << "not taken for good when nothing was erased";
  VanishPrompt(CUST);
  EXPECT_FALSE(lock_held());
  // One screen paint after two calls: the prompt without cells caused none.
  ASSERT_EQ(painted('s').size(), 1u) << "the screen painted again behind the prompt";

  // The lock is set by hand as this thread would hold it, at depth 1. The depth must come back as
  // 1, since a higher one would need an extra release.
  w->dc_lock = 1;
  w->dc_owner = win_thread_id();
  w->dc_depth = 1;
  VanishPrompt(APPLE);
  EXPECT_TRUE(lock_held()) << "taken again for a caller that held it";
  EXPECT_EQ(w->dc_depth, 1u);
  hilite(APPLE, 2);
  EXPECT_TRUE(lock_held()) << "a highlight does not take the caller's lock away";
  w->dc_lock = 0;
  w->dc_owner = 0;
  w->dc_depth = 0;

  w->hwnd = nullptr;
  calls.clear();
  VanishPrompt(APPLE);
  EXPECT_TRUE(calls.empty()) << "no window, nothing to erase";
}

TEST_F(prompt_ops_test, HighlightsPaintTheLineAndPutTheCursorBack) {
  w->bar_line = 4;
  hilite(QTY, 2);
  lolite(QTY, 2);
  const std::vector<paint_call> p = painted('p');
  ASSERT_EQ(p.size(), 2u);
  // The two modes differ only in 0x800, which the lowlight adds to the highlight's.
  EXPECT_EQ(p[0].value, 0x404Au);
  EXPECT_EQ(p[1].value, 0x484Au);
  EXPECT_EQ(p[0].prompt, QTY);
  EXPECT_EQ(p[0].line, 2);
  EXPECT_TRUE(p[0].locked);
  EXPECT_EQ(w->bar_line, 0);
  EXPECT_EQ(w->cur_prompt, CUST);
  EXPECT_FALSE(lock_held());
}

TEST_F(prompt_ops_test, MenuLettersFindTheNextPromptByItsLetter) {
  struct menu_case {
    const char *key;
    uint16_t from, to;
    const char *why;
  };
  const menu_case cases[] = {
      {"a", CUST, PRINT, "through the braces after markup and a bracket"},
      {"A", PRINT, APPLE, "the first letter, after the current prompt"},
      {"a", APPLE, PRINT, "wrapping past the last prompt; AMOUNT may not be placed on"},
      {"q", QTY, QTY, "only the current prompt: it stays"},
      {"z", CUST, CUST, "no match"},
  };
  for (const auto &c : cases) {
    calls.clear();
    // Something is put in the prompt first, so the empty value checked below proves that menu()
    // took it out.
    fld_put(w->screen_data, static_cast<int16_t>(c.from), 0, "typed");
    std::strcpy(w->input_buf, c.key);
    w->cur_prompt = c.from;
    w->cur_line = 2;
    // Cleared for each case, so the stay bit found afterwards was set by menu(), also when no
    // prompt matched.
    w->pws_flags1 = 0;
    // From APPLE, "a" passes AMOUNT, whose flags forbid placing, then ITEM, QTY, PRICE and CUST,
    // and stops at PRINT for the A in braces.
    menu();
    EXPECT_EQ(w->cur_prompt, c.to) << c.why;
    EXPECT_NE(w->pws_flags1 & pws1_stay, 0u) << c.why;
    EXPECT_STREQ(fld_text(w->screen_data, static_cast<int16_t>(c.from), 0), "")
        << "the key typed into the prompt is taken out";
    if (c.to != c.from) {
      EXPECT_EQ(w->cur_line, 1);
      ASSERT_EQ(painted('p').size(), 1u);
      EXPECT_EQ(painted('p')[0].prompt, c.to);
    }
  }
  // PRINT would be the next match from CUST, as in the first case; marked hidden, it gives way to
  // APPLE.
  w->prompt_recs[PRINT]->shown = 1;
  w->cur_prompt = CUST;
  std::strcpy(w->input_buf, "a");
  menu();
  EXPECT_EQ(w->cur_prompt, APPLE) << "a hidden prompt is passed";
}

TEST_F(prompt_ops_test, ToLastPromptReturnsOrStartsOver) {
  struct last_case {
    uint16_t ret, ret_line, cur;
    uint16_t to, to_line;
    uint32_t flags1;
  };
  const last_case cases[] = {
      {0, 0, APPLE, APPLE, 2, pws1_stay},         // nothing remembered: nothing happens
      {QTY, 3, APPLE, QTY, 3, pws1_stay | 0x40},  // back to it, at its line
      {APPLE, 3, APPLE, 1, 2, 0},                 // on it already: prompt 1
  };
  for (const auto &c : cases) {
    w->return_prompt = c.ret;
    w->return_line = c.ret_line;
    w->cur_prompt = c.cur;
    w->cur_line = 2;
    w->click_prompt = 9;
    // The stay bit is set beforehand so the cases can be told apart: it is kept when nothing
    // happens, joined by 0x40 on a return, and cleared when the screen starts over at prompt 1,
    // where the line is left at 2.
    w->pws_flags1 = pws1_stay;
    to_last_prompt();
    EXPECT_EQ(w->cur_prompt, c.to) << c.ret;
    EXPECT_EQ(w->cur_line, c.to_line) << c.ret;
    EXPECT_EQ(w->pws_flags1, c.flags1) << c.ret;
  }
  // Checked after the last case only, the one that starts over.
  EXPECT_EQ(w->click_prompt, 0);
}

TEST_F(prompt_ops_test, PopscreenEndsThePopupAndSwallowsPendingPresses) {
  w->popup_active = 1;
  left_button = 0x8000;
  // The left button is the only key that answers, so its 0x8000 is the result, negative as an
  // int16_t. The keys are compared in order below, and ui_vk_f1 + 8 is F9.
  EXPECT_EQ(popscreen(), static_cast<int16_t>(0x8000));
  EXPECT_NE(w->pws_flags1 & pws1_end_screen, 0u);
  EXPECT_EQ(w->popup_active, 0);
  std::vector<uint32_t> keys;
  for (const auto &c : painted('k')) keys.push_back(c.value);
  EXPECT_EQ(keys, (std::vector<uint32_t>{ui_vk_cancel, ui_vk_escape, ui_vk_f1 + 8, ui_vk_lbutton}));
}

// A prompt lit in the current colours while the cursor is on another (a status line) is painted
// without the focus frame: the frame colour is the face's for the paint, and the colours are
// the cursor's own again afterwards. The cursor's prompt keeps its frame.
TEST_F(prompt_ops_test, APromptLitAsCurrentWhereTheCursorIsNotHasNoFocusFrame) {
  // Entry 1 is the face colour and entry 2 the frame. They must differ, or a frame painted in the
  // face colour could not be told from a normal one.
  w->prompt_mask_set[1] = 0xFFFFFF;
  w->prompt_mask_set[2] = 0x00FF00;
  w->cur_prompt = CUST;
  prompt(pmt_op_current, AMOUNT);
  std::vector<paint_call> p = painted('p');
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].prompt, AMOUNT);
  EXPECT_EQ(p[0].frame, 0xFFFFFFu) << "no focus frame";
  // The face colour stands in for the frame only during the paint; left there, the cursor's own
  // prompt would lose its frame next time.
  EXPECT_EQ(w->prompt_mask_set[2], 0x00FF00u);
  EXPECT_EQ(w->cur_prompt, CUST);
  calls.clear();
  prompt(pmt_op_current, CUST);
  p = painted('p');
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].frame, 0x00FF00u) << "the cursor's prompt is framed";
}

}  // namespace
