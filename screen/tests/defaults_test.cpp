// Defaults and required prompts: the end marks of the default list, defaults that never
// overwrite a value in the whole-screen form and always do for one prompt, line breaks and
// bracketed dates, defaults given at run time, the required check (prompt 1 never tested), the
// page of a prompt on several pages, and the screen slots of the running screen's values.
#include <cstring>
#include <string>
#include <vector>

#include "prompt_record.h"
#include "rt/access.h"
#include "rt/field.h"
#include "rt/string.h"
#include "screen/defs/defaults.h"
#include "screen/defs/screen_source.h"
#include "screen/nav/prompt_ops.h"
#include "testsupport/screen_env.h"
#include "trace_frame.h"

namespace {

// Small screens are built from source text, a defaults or required-prompt call is run on them, and
// the stored values are read back. Painting is replaced by a hook that notes the mode, prompt,
// line and page current at each call, so the tests can check what would be shown and in which
// order. SetUp installs the hook and empties the list; TearDown takes the hook out before the base
// class closes the work space. Prompts count from 1, and number 0 stands for the whole screen in
// load_defaults.
struct painted {
  uint16_t mode, prompt, line, page;
};
std::vector<painted> paints;

int32_t hook_prompt(uint16_t mode) {
  PWS *w = trace_current_pws();
  // The fields are copied at once because ck_required moves the current prompt and page between
  // paints; reading them afterwards would give only the last state.
  paints.push_back({mode, w->cur_prompt, w->cur_line, w->cur_page});
  return 1;
}

class defaults_test : public screen_env {
 protected:
  void SetUp() override {
    screen_env::SetUp();
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    pmt_paint_hooks h{};
    h.display_prompt = hook_prompt;
    pmt_set_paint_hooks(&h);
    paints.clear();
  }
  void TearDown() override {
    pmt_set_paint_hooks(nullptr);
    screen_env::TearDown();
  }

  // Opens a screen whose prompts are given as source lines (each starts with "prompt").
  void open(const std::string &prompts) {
    ASSERT_TRUE(load_screen("defs.scr", "screen Defs\nnumber 9301\n" + prompts));
    // Drops whatever was logged while loading, so later message checks see only the call under
    // test.
    msg_log_clear();
  }
  std::string value(int n, int element = 0) const {
    const char *t =
        fld_text(w->screen_data, static_cast<int16_t>(n), static_cast<int16_t>(element));
    // Element 0 is the whole value, so its length has to run across line marks; a single element
    // ends at its own mark.
    return element == 0 ? std::string(t, str_lines_length(t)) : std::string(t, str_length(t));
  }
  void put(int n, int element, const char *text) {
    ASSERT_EQ(fld_put(w->screen_data, static_cast<int16_t>(n), static_cast<int16_t>(element), text),
              fld_ok);
  }
};

TEST_F(defaults_test, TheListEndsAtItsEndMarks) {
  open(
      "prompt\n picture X\n default A\n"
      "prompt\n picture X\n"
      "prompt\n picture X\n default \"[#end\"\n"
      "prompt\n picture X\n default B\n");
  // Walks the prompts in order: 1 gets A, 2 has no default and is skipped, 3 ends the list. Prompt
  // 4 therefore stays empty although its default B is an ordinary one.
  load_defaults(0);
  EXPECT_EQ(value(1), "A");
  EXPECT_EQ(value(2), "") << "an empty default is passed over";
  EXPECT_EQ(value(3), "") << "the end mark is no default";
  EXPECT_EQ(value(4), "") << "nothing after the end mark is used";

  open(
      "prompt\n picture X\n default A\n"
      "prompt\n picture X\n default [0]\n"
      "prompt\n picture X\n default C\n");
  load_defaults(0);
  EXPECT_EQ(value(1), "A");
  EXPECT_EQ(value(2), "") << "a third character ] ends the list";
  EXPECT_EQ(value(3), "");
  // Asking for the prompt by number skips the walk, so the end mark has to be recognised here as
  // well.
  load_defaults(2);
  EXPECT_EQ(value(2), "") << "and is never stored for its prompt alone either";
}

TEST_F(defaults_test, TheWholeScreenFillsOnlyEmptyValuesOnePromptAlwaysReplaces) {
  open(
      "prompt\n picture X\n default A\n"
      "prompt\n picture X\n default B\n"
      "prompt\n picture X\n default C\n flags no-default\n"
      "prompt\n picture X\n default D\n flags no-stored-default\n");
  // Prompt 1 holds plain text and prompt 2 only a second line. A test of the first line alone
  // would take prompt 2 for empty and overwrite it.
  put(1, 0, "typed");
  put(2, 2, "second line");  // the first line is empty, the value is not
  load_defaults(0);
  EXPECT_EQ(value(1), "typed");
  EXPECT_EQ(value(2, 2), "second line") << "a value is never lost to a default";
  EXPECT_EQ(value(3), "") << "no default for a prompt marked so";
  EXPECT_EQ(value(4), "");

  load_defaults(1);
  EXPECT_EQ(value(1), "A") << "one prompt: whatever the value was";
  // The mark no-default holds back prompt 3 only in the whole-screen form, while no-stored-default
  // also refuses prompt 4 when it is asked for by number.
  load_defaults(3);
  EXPECT_EQ(value(3), "C") << "asked for by number, only the stored-default mark refuses";
  load_defaults(4);
  EXPECT_EQ(value(4), "");
  load_defaults(9);  // no such prompt
}

TEST_F(defaults_test, LineBreaksBecomeLinesAndBracketedDatesBecomeDates) {
  open(
      "prompt\n picture X\n default line\n"
      "prompt\n picture X\n default \"[+1]\"\n flags date-defaults\n"
      "prompt\n picture X\n default x\n flags date-defaults\n");
  // A default of two lines, as the record keeps it.
  ASSERT_EQ(fld_put(w->screen_rec, scr_field::default_value, 1, "L1\xFEL2"), fld_ok);
  // The value is not empty, so the default x is not used, yet its lines are still searched for
  // dates. The whole line turns into the date, "due " included.
  put(3, 1, "due [-1]");
  put(3, 2, "plain");
  put(3, 3, "[soon]");
  load_defaults(0);
  EXPECT_EQ(value(1, 1), "L1");
  EXPECT_EQ(value(1, 2), "L2");
  char tomorrow[16], yesterday[16];
  str_from_date8(static_cast<uint16_t>(acc_today(nullptr) + 1), tomorrow, sizeof tomorrow - 1);
  str_from_date8(static_cast<uint16_t>(acc_today(nullptr) - 1), yesterday, sizeof yesterday - 1);
  EXPECT_EQ(value(2, 1), tomorrow);
  EXPECT_EQ(value(3, 1), yesterday) << "a value already there is turned too";
  EXPECT_EQ(value(3, 2), "plain");
  EXPECT_EQ(value(3, 3), "[soon]") << "an expression that is no date stays as it was";
}

TEST_F(defaults_test, ARunTimeDefaultIsStoredOnlyWhereThereIsNone) {
  open(
      "prompt\n picture X\n default A\n"
      "prompt\n picture X\n"
      "prompt\n picture X\n flags no-stored-default\n");
  store_defaults(1, "other");
  // Storing an empty text leaves prompt 2 without a default, which is why the later call for it
  // still succeeds. Prompt 1 already has one, prompt 3 is marked against it, and 0 names no
  // prompt.
  store_defaults(2, "");
  store_defaults(3, "S");
  store_defaults(0, "S");
  EXPECT_STREQ(fld_text(w->screen_rec, scr_field::default_value, 1), "A");
  EXPECT_STREQ(fld_text(w->screen_rec, scr_field::default_value, 2), "");
  EXPECT_STREQ(fld_text(w->screen_rec, scr_field::default_value, 3), "");
  store_defaults(2, "one\xFFtwo");
  // Refused, because the call before it has already given prompt 2 a default.
  store_defaults(2, "again");
  load_defaults(2);
  EXPECT_EQ(value(2, 1), "one") << "the lines of the text are kept";
  EXPECT_EQ(value(2, 2), "two");
}

TEST_F(defaults_test, RequiredPromptsLeftEmptyAreMarkedAndTheFirstIsTheAnswer) {
  open(
      "prompt DOC\n picture X\n flags required\n"
      "prompt NAME\n picture X\n flags required\n"
      "prompt CITY\n picture X\n"
      "prompt ZIP\n picture X\n flags required\n page 2\n");
  w->page_count = 3;
  w->cur_page = 1;
  w->cur_prompt = 3;
  w->cur_line = 2;
  w->pws_flags6 = pws6_unhelp_on_move;
  EXPECT_EQ(ck_required(), 2) << "prompt 1 is never tested";
  // DOC is empty too but is not painted. The order is NAME, then ZIP with page 2 made current,
  // then NAME again, so the screen ends on the prompt that is answered.
  ASSERT_EQ(paints.size(), 3u);
  EXPECT_EQ(paints[0].prompt, 2);
  EXPECT_EQ(paints[1].prompt, 4);
  EXPECT_EQ(paints[1].page, 2) << "shown on its own page";
  EXPECT_EQ(paints[2].prompt, 2) << "then the first once more";
  for (const auto &p : paints) EXPECT_EQ(p.mode, dft_mode_marked);
  EXPECT_EQ(w->cur_prompt, 2);
  EXPECT_EQ(w->cur_line, 1);
  EXPECT_NE(w->pws_flags1 & pws1_stay, 0u);
  EXPECT_EQ(w->pws_flags6 & pws6_unhelp_on_move, 0u);
  const int said = msg_log_find(dft_required_text);
  ASSERT_GE(said, 0);
  EXPECT_EQ(msg_log_kind(said), msg_kind_box);
  EXPECT_EQ(msg_log_flags(said), msg_framed);

  // Fills NAME and ZIP and leaves DOC empty, so the 0 below again shows that prompt 1 does not
  // count.
  put(2, 0, "n");
  put(4, 0, "z");
  paints.clear();
  msg_log_clear();
  w->cur_prompt = 3;
  EXPECT_EQ(ck_required(), 0);
  EXPECT_TRUE(paints.empty());
  EXPECT_EQ(msg_log_count(), 0);
  EXPECT_EQ(w->cur_prompt, 3);

  // NAME is emptied again, so only the cleared has_required can explain the answer 0.
  fld_put(w->screen_data, 2, 0, "");
  w->has_required = 0;
  EXPECT_EQ(ck_required(), 0) << "a screen without required prompts is not tested";
}

TEST_F(defaults_test, APromptOnSeveralPagesIsOnThePageShownWhenItIsListed) {
  open(
      "prompt\n picture X\n"
      "prompt\n picture X\n page 2\n"
      "prompt\n picture X\n page 1,2\n"
      "prompt\n picture X\n page 12,3\n");
  struct page_case {
    uint16_t prompt;
    uint8_t shown;
    uint16_t page;
  };
  // Page 0 is the answer for a prompt without a page list and for numbers outside 1 to maxprompt.
  // Otherwise the page shown is answered if it is listed, else the first one listed: prompt 3
  // lists 1,2, so page 2 gives 2 and page 3 gives 1.
  const page_case cases[] = {
      {1, 1, 0},  {2, 3, 2}, {3, 2, 2},
      {3, 3, 1},   // not listed: the first page listed
      {4, 2, 12},  // page 2 is not page 12
      {4, 3, 3},  {0, 1, 0}, {static_cast<uint16_t>(w->maxprompt + 1), 1, 0},
  };
  for (const auto &c : cases) {
    w->cur_page = c.shown;
    EXPECT_EQ(ck_whichpage(c.prompt), c.page) << c.prompt << " with page " << int(c.shown);
  }
}

TEST_F(defaults_test, TheScreenSlotsAreTheWorkSpacesValues) {
  open("prompt\n picture X\n");
  // With this resolver set, a null module in fld_text is looked up by slot, and the current
  // screen's values answer.
  fld_set_slot_resolver(scr_value_slot);
  put(1, 2, "mine");
  EXPECT_STREQ(fld_text(nullptr, 1, 2), "mine");
  memory_module *mine = w->screen_data;
  // CreatePWS makes the child current, so the slots below are seen from the child: -1 is the
  // screen that called it and 0 is its own, still empty.
  PWS *child = CreatePWS(w);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(scr_value_slot(-1, 1), mine) << "the calling screen's";
  EXPECT_EQ(scr_value_slot(0, 1), nullptr) << "the child has none of its own";
  EXPECT_EQ(scr_value_slot(5, 1), nullptr);
  child->screen_data = sb_alloc_module(64);
  // Makes the parent current again, so that slot 1 leads down to the child.
  PutPWS(w);
  EXPECT_EQ(scr_value_slot(1, 1), child->screen_data) << "the screen that ran from this one";
  sb_free_module(child->screen_data);
  // The module was freed by hand, so the child must not keep a pointer to it.
  child->screen_data = nullptr;
}

}  // namespace
