// The purchase order's start: the blank order it opens on, the screen's stored defaults from
// the second blank order of a work space on, a screen of another name left alone, the access
// and right it needs, and two order screens keeping their own values.
#include <gtest/gtest.h>

#include <string>

#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/screen.h"
#include "order_fixture.h"

namespace {

using order_test::order_test_base;

// Runs the purchase order through live sessions: a test starts one with start_orders, opens a
// screen, and then checks prompt texts, record links and the state kept in the screen's po_block.
// Program functions such as po_clear and po_setkey take no screen argument, so they are called
// inside as_screen with the window they are to work on. HasFatalFailure is asked after
// start_orders because a fatal assertion in a helper returns only from that helper, not from the
// test.
class OrderStart : public order_test_base {};

TEST_F(OrderStart, TheScreenOpensOnABlankOrder) {
  start_orders("vanta_po_blank");
  ASSERT_FALSE(HasFatalFailure());
  // The number has to be stored before the screen opens, since opening is what fills "PO" with it.
  store_next("5001");
  PWS *w = open_order();
  ASSERT_NE(w, nullptr);
  po_block *b = po_block_of(w);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(w->prog_name), "PO");
  EXPECT_EQ(value(w, "@"), "Add:");
  EXPECT_EQ(value(w, "!"), "Purchase Order");
  EXPECT_EQ(value(w, "PO"), "5001");
  EXPECT_EQ(value(w, "DT"), "12282026");
  EXPECT_EQ(value(w, "SD"), "12282026");
  EXPECT_EQ(value(w, "@D"), "12282026");
  EXPECT_EQ(value(w, "TR"), "NET 30");
  EXPECT_EQ(value(w, "TA"), "2000");
  EXPECT_EQ(link(w, "TA"), payable_);
  EXPECT_EQ(b->line_account.gl_account, expense_);
  EXPECT_EQ(b->cash_account.gl_account, cash_);
  EXPECT_EQ(w->date_prompt, session_prompt(s_, w, "DT"));
  // The two column arrays run in parallel: one index gives a column's prompt and its field. Index
  // 22 is the highest that a zero-based count of 23 allows.
  EXPECT_EQ(b->column_count, 23);
  EXPECT_EQ(b->column_prompt[2], session_prompt(s_, w, "ND"));
  EXPECT_EQ(b->column_field[2], 11);
  EXPECT_EQ(b->column_prompt[22], session_prompt(s_, w, "CC"));
  EXPECT_EQ(b->column_field[22], 23);
  // The search criteria know the prompts by these numbers; the links by their labels.
  const std::pair<const char *, uint16_t> numbered[] = {
      {"PO", 9},  {"NM", 10}, {"DT", 11}, {"ST", 13}, {"OO", 14}, {"OB", 15}, {"TR", 20},
      {"SV", 21}, {"TA", 22}, {"FL", 23}, {"CC", 24}, {"CO", 26}, {"QO", 29}, {"ND", 30},
      {"IN", 31}, {"DS", 35}, {"UC", 36}, {"AC", 38}, {"#0", 60}, {"#9", 69}};
  for (const auto &[label, number] : numbered)
    EXPECT_EQ(session_prompt(s_, w, label), number) << label;
  // These entries lie at the label's own number plus the index: "AC" is 38, so ac[1] is 39 and
  // ac[5] is 43; "IN" is 31, so in[3] is 34.
  EXPECT_EQ(b->links.ac[1], 39);
  EXPECT_EQ(b->links.ac[5], 43);
  EXPECT_EQ(b->links.in[3], 34);
  // Adding the index does not work for "TA": it is 22, and 22 + 1 is "FL". The expected number is
  // therefore looked up by label.
  EXPECT_EQ(b->links.ta[1], session_prompt(s_, w, "TA1"));
  EXPECT_NE(b->links.ta[5], 0);
  leave(w);
}

TEST_F(OrderStart, StoredDefaultsCountFromTheSecondBlankOrder) {
  start_orders("vanta_po_defaults");
  ASSERT_FALSE(HasFatalFailure());
  PWS *w = open_order();
  ASSERT_NE(w, nullptr);
  po_block *b = po_block_of(w);
  ASSERT_NE(b, nullptr);
  // What a user stored as the defaults of "OB" and "OO" in this screen.
  const auto store = [&] {
    // The prompt's number is the value index within default_value, so each text lands on its own
    // prompt in this window's screen record.
    for (const auto &[label, text] : {std::pair{"OB", "BUYER"}, std::pair{"OO", "RUSH"}})
      fld_put(w->screen_rec, scr_field::default_value,
              static_cast<int16_t>(session_prompt(s_, w, label)), text);
  };
  struct Case {
    const char *name;
    uint16_t resets_before;
    const char *ob, *oo;
  };
  const Case cases[] = {
      {"the first blank order of a work space", 0, "", ""},
      {"the second", 1, "BUYER", "RUSH"},
      {"any later one", 7, "BUYER", "RUSH"},
  };
  // Opening has already used up the first reset, so the first row can only be reached by setting
  // the count back to 0.
  EXPECT_EQ(b->reset_count, 1) << "ini made the first";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    as_screen(w, [&] {
      // Count and defaults must both be in place before po_clear runs. With 0 the stored texts are
      // ignored; with 1 or 7 they appear, and the count becomes 2 or 8.
      b->reset_count = c.resets_before;
      store();
      po_clear();
    });
    EXPECT_EQ(value(w, "OB"), c.ob);
    EXPECT_EQ(value(w, "OO"), c.oo);
    EXPECT_EQ(b->reset_count, c.resets_before + 1);
    EXPECT_EQ(value(w, "@"), "Add:");
  }
  leave(w);
}

TEST_F(OrderStart, AScreenOfAnotherNameIsLeftAsItIs) {
  // The program's ini on screens whose names differ from "PO", if only in case.
  const char *others[] = {
      "screen NOTANORDER\n"
      "number 9991\n"
      "start PO\n"
      "when (sn) #0,25,1\n"
      "prompt PO\n"
      "  text \"Number\"\n"
      "  patch 12 12 100 22\n"
      "  picture \"**********\"\n"
      "  mask 112 12 100 22\n"
      "prompt @\n"
      "  text \"\"\n"
      "  patch 12 40 0 0\n"
      "  picture \"**********\"\n"
      "  mask 12 40 100 22\n",
  };
  start_orders("vanta_po_other", {.sources = others, .source_count = 1});
  ASSERT_FALSE(HasFatalFailure());
  // With a number waiting, an empty "PO" below shows that ini left the prompt alone, not that
  // there was nothing to fill in.
  store_next("5001");
  PWS *w = open("NOTANORDER");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(session_wait(s_, w, 200), session_idle) << "the screen stays";
  EXPECT_EQ(value(w, "PO"), "");
  EXPECT_EQ(value(w, "@"), "");
  EXPECT_EQ(w->date_prompt, 0);
  ASSERT_NE(po_block_of(w), nullptr) << "the block is made before the name is looked at";
  EXPECT_EQ(po_block_of(w)->reset_count, 0);
  EXPECT_EQ(po_block_of(w)->pmt[ol_PO], 0) << "no label was looked up";
  // Escape must still end this screen normally, although the order's start did nothing to its
  // prompts.
  ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
}

TEST_F(OrderStart, WithoutTheAccessOrTheRightTheScreenEnds) {
  struct Case {
    const char *name;
    order_test::order_options o;
    bool opens;
  };
  // Fields a row doesn't name keep the order_options defaults, so each refused row lacks one
  // thing. 0xFFFE clears bit 0 alone, showing that the other fifteen bits don't open the screen;
  // 0x2 lacks the 0x100000 bit while the rights stay full.
  const Case cases[] = {
      {"no right", {.rights = 0}, false},
      {"a right without its first bit", {.rights = 0xFFFE}, false},
      {"the invoice's access only", {.access = 0x2}, false},
      {"access and right", {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    start_orders("vanta_po_rights", c.o);
    ASSERT_FALSE(HasFatalFailure());
    PWS *w = nullptr;
    // A refused screen still opens with session_ok and ends only afterwards, so the outcome is
    // read from session_wait. open_order would not do here, as it expects the screen to become
    // idle.
    ASSERT_EQ(session_open(s_, "PO", &w), session_ok) << msg_log_text(0);
    ASSERT_NE(w, nullptr);
    if (c.opens) {
      EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
      leave(w);
    } else {
      EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
    }
    // Each row has its own session, because access and right are set up by start_orders before the
    // screen opens.
    stop();
  }
}

TEST_F(OrderStart, TwoOrderScreensKeepTheirOwnValues) {
  start_orders("vanta_po_two");
  ASSERT_FALSE(HasFatalFailure());
  PWS *first = open_order();
  ASSERT_NE(first, nullptr);
  PWS *second = open_order();
  ASSERT_NE(second, nullptr);
  po_block *a = po_block_of(first), *b = po_block_of(second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  ASSERT_NE(a->kept.defaults, nullptr);
  EXPECT_NE(a->kept.defaults, b->kept.defaults) << "each reads its own System Defaults";
  // 77 is just a marker, written to the first screen's block alone, that must outlast the closing
  // of the second.
  a->kept.memo_dma = 77;
  // The second screen is closed while the first is still open, as only then would a release of
  // shared values show in the first.
  leave(second);
  EXPECT_NE(a->kept.defaults, nullptr) << "the other screen released only its own copy";
  EXPECT_EQ(a->kept.memo_dma, 77);
  leave(first);
}

}  // namespace

namespace {

// Shift+F3 makes the current prompt's value a search criterion; the prompt's number decides
// its kind: the vendor and ship-to names are names, the user fields ask how they compare.
TEST_F(OrderStart, SetkeyTakesTheKindOfKeyFromThePromptsNumber) {
  start_orders("vanta_po_setkey");
  ASSERT_FALSE(HasFatalFailure());
  const int64_t acme = vendor("ACME", "Acme Supply");
  PWS *w = open_order();
  ASSERT_NE(w, nullptr);
  struct Case {
    const char *label, *key, *answer;
    int64_t name;  // the record a name key resolves to (0: a text key)
    uint32_t cmp;  // the comparison asked for
  };
  // The "OB" row supplies the answer "3" yet expects comparison 0, since no question is asked
  // there; on "#0" the same answer gives contains. "NM" comes twice, so the link to the ACME
  // record from the first row must be gone by the third.
  const Case cases[] = {
      {"NM", "ACME", "N", acme, 0},
      {"ST", "ACME", "N", acme, 0},
      {"NM", "NOBODY", "N", 0, 0},  // names no name: compared as a text
      {"OB", "BUYER", "3", 0, 0},
      {"#0", "RUSH", "3", 0, srch_cmp_contains},
      {"#9", "RUSH", "2", 0, srch_cmp_equals},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    as_screen(w, [] { po_clear(); });
    put(w, c.label, c.key);
    const uint16_t p = session_prompt(s_, w, c.label);
    as_screen(
        w,
        [&] {
          // po_setkey takes its prompt and line from the window, so both are set before the call.
          w->cur_prompt = p;
          w->cur_line = 1;
          po_setkey();
        },
        c.answer);
    const srch_state &s = po_block_of(w)->search;
    // Criteria are counted from 1. If none matches, k stops at crit_count + 1, and the assertion
    // ends the test before the arrays are read at that index.
    int k = 1;
    while (k <= s.crit_count && s.crit_prompt[k] != p) ++k;
    ASSERT_LE(k, s.crit_count) << "no criterion on prompt " << p;
    // Checked both ways: a key that resolved to a record must be a link criterion, and a text key
    // must not be.
    EXPECT_EQ(s.crit_type[k] == srch_type_link, c.name != 0);
    EXPECT_EQ(s.links[k], c.name);
    EXPECT_EQ(s.crit_cmp[k], c.cmp);
  }
  leave(w);
}

}  // namespace
