// The delete key of the seed invoice on a seed installation: a filed invoice voided (its stock
// given back, a voiding entry kept), voided again (refused), un-voided (posted again, the stock
// taken again) and deleted (stock, journal entry and record gone), the memorized document's use
// count, the rights and the paid question.
#include <vector>

#include "common/prompt_record.h"
#include "common/rt/access.h"
#include "seed_file.h"
#include "stock_fixture.h"
#include "testsupport/png_image.h"

namespace {

constexpr uint32_t all_rights = 0x1 | 0x2 | 0x4 | 0x8 | 0x40 | 0x80;  // 0x1: the screen opens

// Fixture for the tests below. Each files an invoice as a stored record, brings it up with show(),
// runs the delete key through dispose() or a typed key, and then reads the record again from the
// database, so that a check sees what was stored and not what the screen holds.
class SeedDispose : public SeedStock {
 protected:
  void before_open() override { ASSERT_EQ(up_store_set_right(clerk, 4, 9, all_rights), up_ok); }

  // The filed invoice shown on the screen.
  void show(int64_t dma) {
    // seed_load_invoice is not told which invoice to load, so inv_dma has to be set before the
    // call. The ASSERT leaves only this lambda; the calling test goes on after a failed load.
    as_handler([&](seedinv_block *b) {
      b->inv_dma = dma;
      b->changed = 0;
      seed_load_invoice(w_, db_);
      ASSERT_NE(b->inv_rec, nullptr);
    });
  }
  // The delete key with the answers given (first in, first out).
  int16_t dispose(std::initializer_list<const char *> answers) {
    // The answers are queued before the handler runs, because delet() asks its questions while it
    // is running.
    for (const char *a : answers) msg_script_answer(a);
    // In these tests delet() gives 0 when the screen goes on to an empty invoice, even if nothing
    // was voided, and another value when it refuses or the user backs out. Starting at -1 keeps a
    // handler that never ran from reading as 0.
    int16_t r = -1;
    as_handler([&](seedinv_block *) { r = seedinv::delet(); });
    // An answer left over means a question the test expected was not asked. The script is then
    // cleared so that the leftover cannot answer the next disposal.
    EXPECT_EQ(msg_script_pending(), 0) << "every answer taken";
    msg_script_clear();
    return r;
  }
  uint16_t flags(int64_t dma) {
    memory_module *r = read(dma);
    if (!r) return 0xFFFF;
    uint8_t v[2] = {};
    fld_raw_copy(r, -14, v, 2);
    sb_free_module(r);
    return get_u16le(v);
  }
  // Gives -1 when the record can't be read and 0 when the field has fewer elements than asked for.
  // An invoice just filed has its journal entry in field 1, element 1, so asking for element 2
  // gives 0 until a void adds the voiding entry.
  int64_t link(int64_t dma, int16_t field, int16_t element) {
    memory_module *r = read(dma);
    if (!r) return -1;
    const int64_t v = fld_dint_count(r, field) >= element ? fld_dint(r, field, element) : 0;
    sb_free_module(r);
    return v;
  }
  bool exists(int64_t dma) {
    memory_module *r = read(dma);
    if (r) sb_free_module(r);
    return r != nullptr;
  }
  // A memorized document (any record keeping its use count in item -6).
  int64_t memorized(uint16_t uses) {
    memory_module *m = rcalc(db_, dadfil(db_, "SI"));
    if (!m) return 0;
    put_word(m, -6, uses);
    const int64_t dma = rcwrt(db_, m);
    sb_free_module(m);
    return dma;
  }
  uint16_t uses(int64_t memo) {
    memory_module *m = read(memo);
    if (!m) return 0xFFFF;
    uint8_t v[2] = {};
    fld_raw_copy(m, -6, v, 2);
    sb_free_module(m);
    return get_u16le(v);
  }
  // Files a plain invoice first and then rewrites its record with the memorized document's address
  // in field 16. This has to happen before show(), which loads the stored record.
  int64_t from_memo(const char *number, int64_t memo) {
    const int64_t dma = filed(number, 0, 0);
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    if (!r) return 0;
    fld_put_dint(r, 16, 1, low_word(memo), high_word(memo));
    rcwrtd(db_, r);
    return dma;
  }
  std::string status() {
    std::string s;
    as_handler([&](seedinv_block *b) { s = seed_text(b, seedinv_at); });
    return s;
  }
  int64_t shown() {
    int64_t d = -1;
    as_handler([&](seedinv_block *b) { d = b->inv_dma; });
    return d;
  }
  // The log keeps earlier messages, so clear it before the step whose message is looked for.
  bool said(const char *text) { return msg_log_find(text) >= 0; }
};

TEST_F(SeedDispose, VoidGivesTheStockBackAndASecondVoidIsRefused) {
  const int64_t inv = filed("V-1", 0, 0);
  const int64_t entry = link(inv, 1, 1);
  // Read after filing, when the 20 shipped are already out of the lot. Stock counts in
  // ten-thousandths, so a void raises it by 20 * 10000 = 200000.
  const int64_t before = stock();
  show(inv);
  EXPECT_EQ(dispose({"V"}), 0);
  EXPECT_EQ(stock() - before, 200000) << "the 20 shipped given back to the lot";
  EXPECT_EQ(flags(inv) & seedinv_flag_void, seedinv_flag_void);
  EXPECT_EQ(link(inv, 1, 1), entry) << "the first entry stays";
  const int64_t voiding = link(inv, 1, 2);
  EXPECT_NE(voiding, 0) << "the voiding entry kept in element 2";
  EXPECT_EQ(shown(), 0) << "an empty invoice follows";

  // The void emptied the screen, so the invoice has to be loaded again before the next disposal.
  show(inv);
  EXPECT_NE(dispose({"V"}), 0) << "a voided invoice is offered un-void, not void";
  EXPECT_EQ(link(inv, 1, 2), voiding);
}

TEST_F(SeedDispose, AnInvoiceVoidedOrUnvoidedMeanwhileIsLeftAlone) {
  struct Case {
    const char *what;
    uint16_t shown, stored;  // the flag word as shown, as stored meanwhile
    const char *answer, *message;
  };
  int k = 0;
  for (const Case &c :
       {Case{"voided meanwhile", 0, seedinv_flag_void, "V", "Document already voided"},
        Case{"un-voided meanwhile", seedinv_flag_void, 0, "U", "Document isn't voided"}}) {
    SCOPED_TRACE(c.what);
    const int64_t inv = filed(("W-" + std::to_string(++k)).c_str(), c.shown, 0);
    show(inv);
    // Changed at another workstation while this screen shows it.
    const int64_t before = stock();
    // Rewrites the flag word behind the screen's back. In the first case the screen still shows 0
    // while the record says voided, so delet() can refuse "V" only by looking at the stored
    // record.
    memory_module *r = rcredl(db_, low_word(inv), high_word(inv));
    ASSERT_NE(r, nullptr);
    put_word(r, -14, c.stored);
    ASSERT_NE(rcwrtd(db_, r), 0);
    msg_log_clear();
    EXPECT_EQ(dispose({c.answer}), 0);
    EXPECT_TRUE(said(c.message));
    EXPECT_EQ(stock(), before) << "no stock moved";
    EXPECT_EQ(flags(inv), c.stored);
    EXPECT_EQ(shown(), 0) << "the screen is emptied";
  }
}

TEST_F(SeedDispose, UnvoidPostsTheInvoiceAgain) {
  const int64_t inv = filed("U-1", 0, 0);
  const int64_t before = stock();
  show(inv);
  ASSERT_EQ(dispose({"V"}), 0);
  ASSERT_EQ(stock() - before, 200000);

  show(inv);
  EXPECT_EQ(dispose({"U"}), 0);
  EXPECT_EQ(flags(inv) & seedinv_flag_void, 0) << "no longer voided";
  EXPECT_EQ(stock(), before) << "the lot gives the 20 again";
  EXPECT_NE(link(inv, 1, 1), 0) << "posted: a journal entry";
  EXPECT_EQ(link(inv, 1, 2), 0) << "the voiding entry gone";
}

TEST_F(SeedDispose, DeleteTakesStockEntryAndRecordAway) {
  const int64_t inv = filed("D-1", 0, 0);
  // The entry's address is taken now, since the invoice that links to it will be gone after the
  // delete.
  const int64_t entry = link(inv, 1, 1);
  const int64_t before = stock();
  int events = 0;
  // The listener captures nothing and reaches the counter through its context pointer. It is taken
  // off with the same pair of arguments before the local counter goes out of scope.
  const auto listen = [](memory_module *, memory_module *, const char *kind, int32_t event,
                         void *context) {
    if (event == acc_event_deleted && std::string(kind) == "SI") ++*static_cast<int *>(context);
  };
  ASSERT_EQ(acc_listen_doc_events(listen, &events), 0);
  show(inv);
  EXPECT_EQ(dispose({"D"}), 0);
  acc_unlisten_doc_events(listen, &events);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(stock() - before, 200000);
  EXPECT_FALSE(exists(inv)) << "the record removed";
  EXPECT_FALSE(exists(entry)) << "its journal entry deleted";
}

TEST_F(SeedDispose, TheMemorizedDocumentsCount) {
  filed("M-0", 0, 0);  // the invoice table, where the memorized documents are kept here
  struct Case {
    const char *what;
    std::vector<const char *> answers;  // one disposal after another
    uint16_t uses, after;
  };
  int k = 0;
  // In the third case the void takes 3 to 2 and the delete leaves 2, so one invoice gives its use
  // back once. In the last, 0 stays 0; an unsigned 16-bit count lowered further would wrap to
  // 65535.
  for (const Case &c :
       {Case{"a void gives the use back", {"V"}, 3, 2}, Case{"a delete gives it back", {"D"}, 3, 2},
        Case{"a voided invoice (\"0\" in its flags) deleted keeps it", {"V", "D"}, 3, 2},
        Case{"never below 0", {"V"}, 0, 0}}) {
    SCOPED_TRACE(c.what);
    const int64_t memo = memorized(c.uses);
    ASSERT_NE(memo, 0);
    const int64_t inv = from_memo(("M-" + std::to_string(++k)).c_str(), memo);
    for (const char *answer : c.answers) {
      show(inv);
      // Only the void-then-delete case gets here, on its second pass, with the voided invoice
      // loaded again.
      if (std::string(answer) == "D" && c.answers.size() > 1)
        as_handler([&](seedinv_block *b) {
          EXPECT_TRUE(str_list_has(seed_text(b, seedinv_FL).c_str(), "0"));
        });
      EXPECT_EQ(dispose({answer}), 0);
    }
    EXPECT_EQ(uses(memo), c.after);
  }
}

TEST_F(SeedDispose, QuitAndAPaidInvoiceAnsweredNoTouchNothing) {
  const int64_t inv = filed("Q-1", 0, 0);
  const int64_t before = stock();
  show(inv);
  EXPECT_NE(dispose({"Q"}), 0);
  EXPECT_EQ(stock(), before);
  EXPECT_EQ(shown(), inv) << "the invoice stays on the screen";
  EXPECT_EQ(status(), "Select:");

  const int64_t paid = filed("P-1", seedinv_flag_paid, 0);
  show(paid);
  // Only "N" is queued and it is used up, so the paid question comes before the choice of void or
  // delete. That is why the answers further down run "Y", then "V".
  EXPECT_NE(dispose({"N"}), 0) << "no to the paid question";
  EXPECT_EQ(flags(paid) & seedinv_flag_void, 0);
  show(paid);
  EXPECT_EQ(dispose({"Y", "V"}), 0) << "yes: voided";
  EXPECT_EQ(flags(paid) & seedinv_flag_void, seedinv_flag_void);
}

TEST_F(SeedDispose, F8OnTheScreenVoidsTheInvoiceShown) {
  const int64_t inv = filed("K-1", 0, 0);
  show(inv);
  session_answer("V");
  // Key 318 is F8. Unlike dispose(), this goes through the screen's own key handling, so the test
  // waits for the session to finish before it reads the record.
  ASSERT_EQ(session_key(s_, w_, 318), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ok);
  EXPECT_EQ(flags(inv) & seedinv_flag_void, seedinv_flag_void);
  EXPECT_EQ(shown(), 0);
}

// The new invoice a void brings up shows its date and time of day in their own colours, as the
// invoice shown before had them, not in the current prompt's.
TEST_F(SeedDispose, TheNewInvoiceAfterAVoidShowsItsDateAndTimeInTheirOwnColours) {
  const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
  const std::string before = std::string(t->name()) + "-before.png",
                    after = std::string(t->name()) + "-after.png";
  const int64_t inv = filed("K-3", 0, 0);
  show(inv);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ok);
  ASSERT_EQ(session_screenshot(s_, w_, before.c_str()), session_ok);
  session_answer("V");
  ASSERT_EQ(session_key(s_, w_, 318), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ok);
  ASSERT_EQ(shown(), 0) << "a new invoice is up";
  ASSERT_EQ(session_screenshot(s_, w_, after.c_str()), session_ok);
  const png_image was(before), now(after);
  ASSERT_GT(was.width, 0);
  // The same point is compared in both pictures, which makes sense only if they are equally wide.
  ASSERT_EQ(now.width, was.width);
  for (const char *label : {"@D", "@T"}) {
    const uint16_t n = session_prompt(s_, w_, label);
    ASSERT_NE(n, 0) << label;
    // The point compared lies 8 pixels in from the right edge at half height: a box at x 100, y
    // 40, 80 wide and 20 high gives 172, 50.
    const prompt_cell &m = w_->prompt_recs[n]->mask;
    // The box's fill at its right end, clear of the text.
    const int x = m.x + m.width - 8, y = m.y + m.height / 2;
    EXPECT_EQ(now.at(x, y), was.at(x, y)) << label << std::hex << " at " << x << "," << y;
  }
}

// Replaces the rights set by SeedDispose and does not add to them: 0x2, 0x40 and 0x80 are left
// out, while 0x1 stays because the screen would not open without it.
class SeedDisposeNoRight : public SeedDispose {
 protected:
  void before_open() override {
    ASSERT_EQ(up_store_set_right(clerk, 4, 9, 0x1 | 0x4 | 0x8), up_ok);
  }
};

TEST_F(SeedDisposeNoRight, DeleteNeedsItsRight) {
  const int64_t inv = filed("R-1", 0, 0);
  show(inv);
  // dispose() also checks that "D" was taken, so the refusal comes after the choice is made and
  // not before the question.
  EXPECT_NE(dispose({"D"}), 0);
  EXPECT_TRUE(exists(inv)) << "without right 0x80 nothing is deleted";
}

}  // namespace
