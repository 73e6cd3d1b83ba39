// The document-number prompts of orders and quotations, the first change that opens a shown
// document for change, the next order number, the match handlers, the weight screen, and the
// services for outside callers: the total price of a stored order and its totals worked out on
// a hidden order screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "host/session.h"
#include "programs/common/order_record.h"
#include "sales.h"
#include "sales_session.h"
#include "screen/drive/drive.h"
#include "testsupport/thread_pws.h"

namespace {

// Bits ORed together into the rights that start hands to the base fixture; by default the clerk
// gets all three, so a test that needs less passes its own mask.
constexpr uint32_t right_start = 0x1, right_add = 0x2, right_edit = 0x4;
// A fraction, not a percentage: 20.00 taxed gives 1.65. The expected amounts in the tests below
// are worked out with it, so changing it means working out those again.
constexpr double tax_rate = 0.0825;

using line = sales_test::doc_line;

// A quantity handler that never says it is done.
int32_t never_done(const char *) {
  return 0;
}

// File-wide because so_set_clock takes a plain function, which can carry no state of its own;
// atomic so that a test may set it while another thread reads it. The value outlives a test, so a
// test using the clock sets it before each step.
std::atomic<uint32_t> test_seconds{1000};
uint32_t test_clock() {
  return test_seconds.load();
}

// Fixture of all the tests here. It adds a fixed tax rate to the base fixture's session, ways to
// run a handler or a service on an open screen, and a check of record locks from outside. What a
// test replaces for the whole process (clock, wait, handler table, tax rate) is put back in
// TearDown, so the tests do not depend on their order.
class SalesServices : public sales_test::sales_session_test {
 protected:
  // Hides the base class's start. A test that starts the session another way, as the limit
  // salesman test does with start_limited, has to set the tax rate itself.
  void start(uint32_t rights = right_start | right_add | right_edit) {
    sales_session_test::start("vanta_soserv", rights);
    globals_block()->tax_rate = tax_rate;
  }
  void TearDown() override {
    // The clock, the wait and the handler table belong to the process, not to the session, so they
    // would carry over into the next test. The program's own table is registered again here, while
    // exports_ still exists, so the registration no longer refers to this fixture's copy when the
    // fixture is destroyed.
    so_set_clock(nullptr);
    so_set_total_wait(0);
    uint32_t n = 0;
    const sb_export *table = so_export_table(&n);
    sb_register_exports(lib_ordering, "ordering", table, n);
    sales_session_test::TearDown();
    globals_block()->tax_rate = 0;
  }

  // The order program's handlers with quantity replaced.
  void quantity_handler(sb_export_fn fn) {
    // The whole table is copied and registered under the same library, so the other handlers go on
    // working and only the entry named "quantity" differs. The copy is kept in exports_ rather
    // than in a local, so that it lasts as long as the registration does.
    uint32_t n = 0;
    const sb_export *table = so_export_table(&n);
    exports_.assign(table, table + n);
    for (sb_export &e : exports_)
      if (std::strcmp(e.name, "quantity") == 0) e.fn = fn;
    ASSERT_EQ(sb_register_exports(lib_ordering, "ordering", exports_.data(), n), sb_ok);
  }

  // Runs a handler by name on screen w; its questions get answer.
  int32_t call(PWS *w, const char *library, const char *handler, const char *input = nullptr,
               const char *answer = "N") {
    // When the screen cannot be held, the hold's own result is returned in place of the handler's,
    // so a caller comparing with drive_ok fails there instead of going on with a handler that
    // never ran. The default answer "N" declines a question the test did not expect.
    scr_drive_hold hold(w, answer);
    if (!hold.held()) return hold.result();
    return scr_drive_call(hold.get(), library, handler, input, nullptr);
  }
  // Runs f as a handler of screen w runs: on the screen's handler lock, with w as the thread's
  // work space.
  template <class F>
  void as_handler_of(PWS *w, F f) {
    // The order matters: hold the screen, remember the thread's own work space, take the handler
    // lock, and only then switch to w. Afterwards the work space goes back before the lock is
    // released, so w is current only under its lock. A fatal failure here leaves just this helper
    // and f does not run, which is why callers start their results at values such as -1 that no
    // good run gives.
    scr_drive_hold hold(w, "N");
    ASSERT_TRUE(hold.held());
    PWS *home = pws_preamble();
    ASSERT_EQ(scr_handler_lock(w, 5000), 1);
    PutPWS(w);
    f();
    PutPWS(home);
    scr_handler_unlock(w);
  }
  // Every prompt's whole text, as the screen holds them.
  std::vector<std::string> texts(PWS *w) {
    // Prompts count from 1, so prompt p is element p - 1. The texts are copied into strings while
    // the hold lasts; a later comparison then does not depend on the screen's memory.
    std::vector<std::string> all;
    scr_drive_hold hold(w);
    memory_module *data = session_data(s_, w);
    for (uint16_t p = 1; p <= w->maxprompt; ++p)
      all.emplace_back(fld_text(data, static_cast<int16_t>(p), 0));
    return all;
  }
  // Whether another work space can take the record's lock now.
  bool lock_free(int64_t dma) {
    // The question is asked from a second thread with a work space of its own, because the thread
    // that runs the test may be the one holding the lock. held starts at -1, so only a real answer
    // of 0 counts as free, and the join comes before it is read.
    int32_t held = -1;
    std::thread other([&] {
      ThreadPws t;
      t->db_number = static_cast<uint16_t>(db_);
      held = TestLock(db_, low_word(dma), high_word(dma), 0, nullptr, 0, nullptr);
    });
    other.join();
    return held == 0;
  }

  // Storage of the replaced handler table; stays empty in tests that do not call quantity_handler.
  std::vector<sb_export> exports_;
};

TEST_F(SalesServices, OrderShowsTheNumberTypedAndLooksItUpTrimmed) {
  start();
  file_doc("1001");
  const int64_t second = file_doc("1002");
  PWS *w = open("SO");
  ASSERT_NE(w, nullptr);
  so_block *b = order_block(w);
  struct Case {
    const char *typed;
    int64_t shown;          // the document shown afterwards, 0 = the new order stays
    uint16_t number_state;  // the order-number word: 1 = a number of the user's own
  };
  // A document is shown only when its number equals the typed text exactly. For " 1002" the search
  // runs with the trimmed "1002" and meets the filed order, yet the text typed differs from its
  // number, so the new order stays and the text counts as the user's own number (state 1). An
  // empty prompt gives the numbering back to the program (state 0).
  const Case cases[] = {
      {"1002", second, 0}, {" 1002", 0, 1},  // found by the trimmed text, but not the number typed
      {"1002 ", 0, 1},     {"1009", 0, 1},  {"", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("'") + c.typed + "'");
    ASSERT_EQ(call(w, "ordering", "clear"), drive_ok);
    // Except for the plain "1002", the word is set to the opposite of what the case expects, so
    // the handler itself must have changed it. The done flag is cleared for the same reason: found
    // set afterwards, it was set by this call.
    b->number_state = c.typed[0] ? 0 : 1;
    w->pws_flags14 &= ~pws14_handler_done;
    ASSERT_EQ(call(w, "ordering", "order", c.typed), drive_ok);
    EXPECT_EQ(b->doc_dma, c.shown);
    EXPECT_EQ(b->number_state, c.number_state);
    EXPECT_EQ(value(w, "@"), c.shown ? "Select:" : "Add:");
    if (c.shown) {
      EXPECT_EQ(value(w, "SO"), "1002");
    }
    // Of these cases only " 1002" gets here, as the others are empty or begin with '1'. It is the
    // one where the key and the typed text differ from the first character on.
    if (c.typed[0] && c.typed[0] != '1') {
      EXPECT_EQ(std::string(b->search_key, 4), "1002") << "the key is the text trimmed";
    }
    EXPECT_TRUE(w->pws_flags14 & pws14_handler_done) << "the order total waits for it";
  }
}

TEST_F(SalesServices, EachProgramShowsOnlyItsOwnKindOfDocumentByNumber) {
  start();
  const int64_t order1 = file_doc("2001");
  const int64_t quote2 = file_doc("2002", {}, true);
  const int64_t order3 = file_doc("2003");
  const int64_t quote3 = file_doc("2003", {}, true);
  struct Case {
    const char *screen, *library, *number_label, *typed;
    int64_t shown;
    bool refused;  // the quotation program's message
  };
  // The number 2003 is filed twice, first as an order and then as a quotation, so the quotation
  // program must look past the order instead of refusing at the first match. The refusal is for a
  // number that only an order has, as 2001. The order program gives no message for a quotation's
  // number; it just shows nothing.
  const Case cases[] = {
      {"QUOTE", "quote", "QN", "2001", 0, true},
      {"QUOTE", "quote", "QN", "2002", quote2, false},
      {"QUOTE", "quote", "QN", "2003", quote3, false},  // the order of that number comes first
      {"SO", "ordering", "SO", "2001", order1, false},
      {"SO", "ordering", "SO", "2002", 0, false},  // a quotation's number is no order's
      {"SO", "ordering", "SO", "2003", order3, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + c.typed);
    PWS *w = open(c.screen);
    ASSERT_NE(w, nullptr);
    msg_log_clear();
    // The number goes into the prompt as well as to the handler as its input, so that emptying it
    // on a refusal, or keeping it otherwise, can be seen. The stay flag is cleared first so that a
    // set flag comes from this call.
    put(w, c.number_label, c.typed);
    w->pws_flags1 &= ~pws1_stay;
    ASSERT_EQ(call(w, c.library, "order", c.typed), drive_ok);
    // A filled quotation slot tells which program the screen belongs to, and so which block holds
    // the shown document's address.
    const int64_t shown =
        w->lib_data[lib_slot::quote] ? quote_block_of(w)->doc_dma : order_block(w)->doc_dma;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(
        msg_log_find("That is a Sales Order number.\nThis screen can only display Quotes.") >= 0,
        c.refused);
    if (c.refused) {
      EXPECT_EQ(value(w, c.number_label), "") << "the prompt is emptied";
      EXPECT_EQ(w->input_buf[0], 0);
      EXPECT_TRUE(w->pws_flags1 & pws1_stay) << "the cursor stays";
    } else {
      EXPECT_EQ(value(w, c.number_label), c.typed);
    }
    escape(w);
  }
}

TEST_F(SalesServices, LimitSalesmanViewRefusesAnotherSalesmansDocumentAndStartsANewOne) {
  const auto [mine, other] = start_limited("vanta_soserv", right_start | right_add | right_edit);
  // A fatal failure inside start_limited returns only from that function; without this check the
  // test would go on with no session and records at address 0.
  ASSERT_FALSE(HasFatalFailure());
  globals_block()->tax_rate = tax_rate;
  file_doc("3001", {}, false, other);
  const int64_t own = file_doc("3002", {}, false, mine);
  file_doc("3003");
  file_doc("3004", {}, true, other);
  const int64_t own_quote = file_doc("3005", {}, true, mine);
  struct Case {
    const char *screen, *library, *typed;
    int64_t shown;
    const char *message;
  };
  const char *order_msg = "This order belongs to another\rsalesman. You may not view it.";
  const char *quote_msg = "This quote belongs to another\rsalesman. You may not view it.";
  // The limit asks for the clerk's own salesman, so an order without any salesman (3003) is
  // refused just like another salesman's (3001). The message texts carry a carriage return inside
  // and must match to the character.
  const Case cases[] = {
      {"SO", "ordering", "3001", 0, order_msg},
      {"SO", "ordering", "3003", 0, order_msg},  // no salesman at all
      {"SO", "ordering", "3002", own, nullptr},
      {"QUOTE", "quote", "3004", 0, quote_msg},
      {"QUOTE", "quote", "3005", own_quote, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    PWS *w = open(c.screen);
    ASSERT_NE(w, nullptr);
    // On the quotation screen the limit is set in its block by hand before the first lookup; the
    // order screen is used as it opened.
    if (quote_block_of(w)) quote_block_of(w)->lsv = 1;
    // A document of the user's own is shown first: the refusal must take it off the screen.
    ASSERT_EQ(call(w, c.library, "order", quote_block_of(w) ? "3005" : "3002"), drive_ok);
    msg_log_clear();
    ASSERT_EQ(call(w, c.library, "order", c.typed), drive_ok);
    // In the refused cases the clerk's own document was on the screen a moment ago, so a 0 here
    // shows that it was taken off, not merely that nothing new was loaded.
    const int64_t shown = quote_block_of(w) ? quote_block_of(w)->doc_dma : order_block(w)->doc_dma;
    if (c.message) {
      EXPECT_GE(msg_log_find(c.message), 0);
      EXPECT_EQ(shown, 0);
      EXPECT_EQ(value(w, "@"), "Add:") << "the screen is reset to a new document";
    } else {
      EXPECT_EQ(shown, c.shown);
      EXPECT_EQ(value(w, "@"), "Select:");
    }
    escape(w);
  }
}

TEST_F(SalesServices, TheFirstChangeOpensAFiledDocumentForChangeAndKeepsWhatWasTyped) {
  start();
  const int64_t order = file_doc("4001", {{"1", "100000", "Y", "1"}}, false, 0, "PO-1");
  PWS *w = open("SO");
  ASSERT_NE(w, nullptr);
  so_block *b = order_block(w);
  ASSERT_EQ(call(w, "ordering", "order", "4001"), drive_ok);
  ASSERT_EQ(b->doc_dma, order);
  put(w, "PO", "NEW-PO");
  // The handler gets no input text from call, so the cursor is set by hand to the prompt that was
  // typed on. The change must keep that prompt's text while the order is loaded again under a
  // lock: the filed "PO-1" must not come back over "NEW-PO".
  w->cur_prompt = session_prompt(s_, w, "PO");
  w->cur_line = 1;
  ASSERT_EQ(call(w, "ordering", "did_it_change"), drive_ok);
  EXPECT_EQ(b->edit_mode, 1);
  EXPECT_EQ(b->changed, 1);
  EXPECT_EQ(value(w, "@"), "Change:");
  EXPECT_EQ(value(w, "PO"), "NEW-PO");
  ASSERT_NE(b->doc_rec, nullptr);
  // The record in the block is now the copy read together with the lock, not the one read for
  // showing. The next check asks the same from outside, through another work space.
  EXPECT_TRUE(b->doc_rec->flags & mmd_flag_locked_copy);
  EXPECT_FALSE(lock_free(order)) << "another workstation cannot take it while it is changed";

  // A second change reloads nothing.
  put(w, "PO", "NEWER");
  ASSERT_EQ(call(w, "ordering", "did_it_change"), drive_ok);
  EXPECT_EQ(value(w, "PO"), "NEWER");

  // Another number typed over the changes asks first: no keeps them.
  const int64_t other = file_doc("4009");
  msg_log_clear();
  ASSERT_EQ(call(w, "ordering", "order", "4009", "N"), drive_ok);
  EXPECT_GE(msg_log_find("Abandon your changes"), 0);
  EXPECT_EQ(b->doc_dma, order);
  EXPECT_EQ(value(w, "PO"), "NEWER");
  EXPECT_EQ(b->edit_mode, 1);
  ASSERT_EQ(call(w, "ordering", "order", "4009", "Y"), drive_ok);
  EXPECT_EQ(b->doc_dma, other);
  EXPECT_EQ(b->edit_mode, 0);
  EXPECT_TRUE(lock_free(order)) << "the changes given up let go of the order";
  ASSERT_EQ(call(w, "ordering", "clear"), drive_ok);
  EXPECT_TRUE(lock_free(order)) << "clearing the screen lets go of it";
}

TEST_F(SalesServices, TheFirstChangeKeepsTheLinksChosenBesideTheTypedPrompt) {
  start();
  struct Case {
    const char *number, *label;
    int16_t line;     // the line typed on
    int after;        // prompts after it whose links are kept
    int16_t at_line;  // the line those links are kept at
  };
  const Case cases[] = {{"4010", "AC", 1, 4, 1}, {"4011", "IN", 1, 1, 1}, {"4012", "TA", 1, 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const int64_t order = file_doc(c.number, {{"1", "100000", "Y", "1"}});
    PWS *w = open("SO");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(call(w, "ordering", "order", c.number), drive_ok);
    ASSERT_EQ(order_block(w)->doc_dma, order);
    const uint16_t p = session_prompt(s_, w, c.label);
    ASSERT_NE(p, 0);
    {
      // The hold ends with this block, before call takes its own on the same screen. Each link
      // gets a different value, 4096 for the prompt itself and 4098, 4100 and so on for those
      // after it, so links that change places are noticed as well as lost ones. The order was
      // filed without them, so they can only survive by being carried over the reload.
      scr_drive_hold hold(w);
      memory_module *data = session_data(s_, w);
      fld_put(data, static_cast<int16_t>(p), c.line, "CHOSEN");
      fld_put_dint(data, static_cast<int16_t>(p), c.line, 4096, 0);
      for (int k = 1; k <= c.after; ++k)
        fld_put_dint(data, static_cast<int16_t>(p + k), c.at_line, 4096 + 2 * k, 0);
    }
    w->cur_prompt = p;
    w->cur_line = static_cast<uint16_t>(c.line);
    ASSERT_EQ(call(w, "ordering", "did_it_change"), drive_ok);
    ASSERT_EQ(order_block(w)->edit_mode, 1);
    EXPECT_EQ(value(w, c.label, static_cast<uint16_t>(c.line)), "CHOSEN");
    {
      scr_drive_hold hold(w);
      memory_module *data = session_data(s_, w);
      EXPECT_EQ(fld_dint(data, static_cast<int16_t>(p), c.line), 4096);
      for (int k = 1; k <= c.after; ++k)
        EXPECT_EQ(fld_dint(data, static_cast<int16_t>(p + k), c.at_line), 4096 + 2 * k) << k;
    }
    ASSERT_EQ(call(w, "ordering", "clear"), drive_ok);
    escape(w);
  }
}

TEST_F(SalesServices, WithTheLockHeldElsewhereTheChangeIsDroppedAndTheFiledVersionShown) {
  start();
  const int64_t order = file_doc("4002", {{"1", "100000", "Y", "1"}}, false, 0, "PO-1");
  const int64_t quote = file_doc("4003", {{"1", "100000", "Y", "1"}}, true);
  struct Case {
    const char *screen, *library, *number, *label, *filed;
    int64_t dma;
  };
  // The same rule is checked in both programs. A filed document's description is its number, so
  // "4003" is what "DS" must show again once the typed text is dropped.
  const Case cases[] = {
      {"SO", "ordering", "4002", "PO", "PO-1", order},
      {"QUOTE", "quote", "4003", "DS", "4003", quote},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.screen);
    PWS *w = open(c.screen);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(call(w, c.library, "order", c.number), drive_ok);
    // Steps the two threads through the test: 1 means the other work space has the lock, 2 tells
    // it to let go. The change must be tried between the two, otherwise it would find the record
    // free and succeed.
    std::atomic<int> stage{0};
    std::thread other([&] {
      ThreadPws t;
      t->db_number = static_cast<uint16_t>(db_);
      memory_module *held = nullptr;
      EXPECT_EQ(TestLock(db_, low_word(c.dma), high_word(c.dma), 1, nullptr, 0, &held), 0);
      stage = 1;
      while (stage != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sb_free_module(held);
      rcdunlok(-1, 0, 0);  // this workstation lets go of it
    });
    while (stage != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    msg_log_clear();
    put(w, c.label, "TYPED");
    w->cur_prompt = session_prompt(s_, w, c.label);
    w->cur_line = 1;
    ASSERT_EQ(call(w, c.library, "did_it_change"), drive_ok);
    stage = 2;
    other.join();
    EXPECT_GE(msg_log_find("has this record locked. Try editing later."), 0);
    EXPECT_EQ(value(w, c.label), c.filed) << "the change is dropped";
    EXPECT_EQ(value(w, "@"), "Select:");
    // The order block is null on a quotation screen, which sends that case to the other branch. In
    // both, the document stays shown at the same address but is not open for change.
    if (so_block *b = order_block(w)) {
      EXPECT_EQ(b->edit_mode, 0);
      EXPECT_EQ(b->changed, 0);
      EXPECT_EQ(b->doc_dma, c.dma);
      EXPECT_NE(b->doc_rec, nullptr);
    } else {
      EXPECT_EQ(quote_block_of(w)->edit_mode, 0);
      EXPECT_EQ(quote_block_of(w)->doc_dma, c.dma);
    }
    escape(w);
  }
}

TEST_F(SalesServices, OnANewOrderTheFirstChangeOnlySetsTheChangedWord) {
  start();
  PWS *w = open("SO");
  ASSERT_NE(w, nullptr);
  so_block *b = order_block(w);
  put(w, "PO", "TYPED");
  w->cur_prompt = session_prompt(s_, w, "PO");
  // The keys that leave a prompt without changing it change nothing.
  for (uint16_t key : {312, 313, 314}) {
    // The keys that must leave the word at 0 come first and 13 last: on a new order nothing here
    // puts the word back to 0 once it is set.
    w->pmt_ctl.end_key = key;
    ASSERT_EQ(call(w, "ordering", "did_it_change"), drive_ok);
    EXPECT_EQ(b->changed, 0) << key;
  }
  w->pmt_ctl.end_key = 13;
  w->pws_flags14 &= ~pws14_handler_done;
  ASSERT_EQ(call(w, "ordering", "did_it_change"), drive_ok);
  EXPECT_EQ(b->changed, 1);
  EXPECT_EQ(b->edit_mode, 0);
  // A new order has no record in the file yet, so there is nothing to lock or load, and the
  // caption stays at "Add:".
  EXPECT_EQ(b->doc_rec, nullptr);
  EXPECT_EQ(value(w, "@"), "Add:");
  EXPECT_EQ(value(w, "PO"), "TYPED") << "nothing is loaded over it";
  EXPECT_TRUE(w->pws_flags14 & pws14_handler_done);
}

TEST_F(SalesServices, OrderTotalEqualsTheScreensTotalsAndLeavesTheCallerAsItWas) {
  start();
  // 2 x 10.00 taxed, 3 x 5.25 untaxed: the open quantities equal the ordered ones.
  const int64_t order =
      file_doc("5001", {{"2", "100000", "Y", "2"}, {"3", "52500", "N", "3"}}, false, 0, "PO-5");
  PWS *w = open("SO");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(call(w, "ordering", "order", "5001"), drive_ok);
  // Showing the order is followed by the quantity handler, so that the totals are worked out
  // before they are read. In hundredths: 20.00 + 15.75 = 3575, tax on the 20.00 alone 165,
  // together 3740.
  ASSERT_EQ(call(w, "ordering", "quantity"), drive_ok);
  const int64_t screen[3] = {sb_text_to_int64(value(w, "SU").c_str()),
                             sb_text_to_int64(value(w, "SX").c_str()),
                             sb_text_to_int64(value(w, "GT").c_str())};
  EXPECT_EQ(screen[0], 3575);
  EXPECT_EQ(screen[1], 165);
  EXPECT_EQ(screen[2], 3740);

  struct Case {
    uint32_t hidden, done;  // the caller's hidden mark and handler-done flag
  };
  // The service works on a hidden screen and has to put back both flags of its caller, whichever
  // way they stood. The three cases make sure a flag that was off does not end up on, nor one that
  // was on end up off.
  const Case cases[] = {{0, 0}, {pws12_load_only, pws14_handler_done}, {0, pws14_handler_done}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.hidden) + "/" + std::to_string(c.done));
    w->pws_flags12 = (w->pws_flags12 & ~pws12_load_only) | c.hidden;
    w->pws_flags14 = (w->pws_flags14 & ~pws14_handler_done) | c.done;
    // Taken after the flags are set and right before the call, so that any difference found later
    // is due to get_so_total. The -1 values show that the results were really written.
    const std::vector<std::string> before = texts(w);
    const std::string caption = globals_block()->caption;
    PWS *child = w->child_pws;
    const uint16_t prompt = w->cur_prompt, at = w->cur_line;
    int64_t result[3] = {-1, -1, -1};
    int32_t answer = -1;
    as_handler_of(w, [&] { answer = get_so_total(low_word(order), high_word(order), result); });
    EXPECT_EQ(answer, 1) << msg_log_text(0);
    EXPECT_EQ(result[0], screen[0]);
    EXPECT_EQ(result[1], screen[1]);
    EXPECT_EQ(result[2], screen[2]);
    EXPECT_EQ(w->pws_flags12 & pws12_load_only, c.hidden);
    EXPECT_EQ(w->pws_flags14 & pws14_handler_done, c.done);
    EXPECT_EQ(texts(w), before) << "the caller's prompts";
    EXPECT_EQ(globals_block()->caption, caption);
    EXPECT_EQ(w->child_pws, child);
    EXPECT_EQ(w->cur_prompt, prompt);
    EXPECT_EQ(w->cur_line, at);
    EXPECT_EQ(order_block(w)->doc_dma, order);
    EXPECT_TRUE(lock_free(order)) << "the hidden screen let go of the order";
  }
  w->pws_flags12 &= ~pws12_load_only;
}

TEST_F(SalesServices, OrderTotalWorksFromEveryLinesOpenQuantity) {
  start();
  // Part of each line invoiced: 2 of 5 and 1 of 3 still open.
  const int64_t order = file_doc("5002", {{"5", "100000", "Y", "2"}, {"3", "52500", "N", "1"}});
  int64_t result[3] = {};
  ASSERT_EQ(get_so_total(low_word(order), high_word(order), result), 1) << msg_log_text(0);
  // What is still open counts, not what was ordered: 2 x 10.00 = 2000 and 1 x 5.25 = 525, with tax
  // on the first line only, 2000 x 0.0825 = 165. The ordered quantities would give 5000 and 1575
  // instead.
  EXPECT_EQ(result[0], 2000 + 525);
  EXPECT_EQ(result[1], 165);
  EXPECT_EQ(result[2], 2000 + 525 + 165);

  // Another workstation changing the order: the hidden screen cannot open it for change and
  // shows it as filed, and still totals the open quantities.
  std::atomic<int> stage{0};
  // Holds the order's lock from another work space until stage is 2, so the service runs entirely
  // while the record is taken. The message found afterwards proves it did meet the lock.
  std::thread other([&] {
    ThreadPws t;
    t->db_number = static_cast<uint16_t>(db_);
    memory_module *held = nullptr;
    EXPECT_EQ(TestLock(db_, low_word(order), high_word(order), 1, nullptr, 0, &held), 0);
    stage = 1;
    while (stage != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sb_free_module(held);
    rcdunlok(-1, 0, 0);
  });
  while (stage != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int64_t locked[3] = {};
  msg_log_clear();
  EXPECT_EQ(get_so_total(low_word(order), high_word(order), locked), 1) << msg_log_text(0);
  stage = 2;
  other.join();
  EXPECT_GE(msg_log_find("has this record locked"), 0);
  EXPECT_EQ(locked[0], result[0]);
  EXPECT_EQ(locked[2], result[2]);

  // An outside caller on a thread of its own, with no screen: the current database's order.
  int64_t outside[3] = {};
  int32_t answer = -1;
  // Unlike the locking thread above, this one sets up no work space before the call; the service
  // has to manage without one.
  std::thread caller([&] { answer = get_so_total(low_word(order), high_word(order), outside); });
  caller.join();
  EXPECT_EQ(answer, 1) << msg_log_text(0);
  EXPECT_EQ(outside[2], result[2]);
}

TEST_F(SalesServices, OrderTotalAnswersZeroForWhatIsNoReadableOrder) {
  start();
  const int64_t quote = file_doc("5003", {{"1", "100000", "Y", "1"}}, true);
  PWS *home = pws_preamble();
  struct Case {
    const char *what;
    int64_t dma;
  };
  const Case cases[] = {{"no record", 0}, {"a quotation", quote}, {"past the file", 1LL << 40}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from -1 shows that a failed call sets all three amounts to 0 and does not leave the
    // caller's values standing. The child pointer must be unchanged too, so no hidden screen stays
    // attached.
    int64_t result[3] = {-1, -1, -1};
    PWS *child = home->child_pws;
    EXPECT_EQ(get_so_total(low_word(c.dma), high_word(c.dma), result), 0);
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 0);
    EXPECT_EQ(result[2], 0);
    EXPECT_EQ(home->child_pws, child);
  }
}

TEST_F(SalesServices, OrderTotalGivesUpWithinItsWaitWhenAHandlerNeverFinishes) {
  start();
  // With a quantity handler that keeps answering 0 the totals never become ready, so only the wait
  // set here can end the call. The limit of 5 seconds is generous for slow machines, and
  // steady_clock is not moved by changes of the system time.
  quantity_handler(never_done);
  so_set_total_wait(200);
  const int64_t order = file_doc("5004", {{"1", "100000", "Y", "1"}});
  PWS *home = pws_preamble();
  PWS *child = home->child_pws;
  int64_t result[3] = {-1, -1, -1};
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(get_so_total(low_word(order), high_word(order), result), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_EQ(result[0], 0);
  EXPECT_EQ(result[2], 0);
  EXPECT_EQ(home->child_pws, child);
  // Giving up must still close the hidden screen properly; a lock left behind would block the
  // order for other work spaces.
  EXPECT_TRUE(lock_free(order)) << "quit ran all the same";
}

TEST_F(SalesServices, TotalPriceAddsEveryPricedLine) {
  start();
  PWS *w = open("SO");
  ASSERT_NE(w, nullptr);
  enum caller { taxed, untaxed, no_block };
  struct Case {
    const char *what;
    caller from;
    std::vector<line> lines;
    int64_t total;  // 4 decimals
  };
  // Amounts have 4 decimals: 2 x 10.0000 is 200000 and its tax 16500, together 216500. The open
  // quantity is empty in all cases, so this total comes from the ordered quantity, unlike
  // get_so_total. In the last case 1.5 x 3.3333 = 4.99995, which rounds to 50000.
  const Case cases[] = {
      {"taxed line", taxed, {{"2", "100000", "Y", ""}}, 216500},
      {"empty quantity adds nothing",
       taxed,
       {{"2", "100000", "Y", ""}, {"", "50000", "Y", ""}},
       216500},
      {"'N' adds no tax", taxed, {{"2", "100000", "N", ""}}, 200000},
      {"a line without a price adds nothing, the lines after it do",
       taxed,
       {{"1", "100000", "Y", ""}, {"1", "", "Y", ""}, {"1", "100000", "Y", ""}},
       216500},
      {"zero rate", untaxed, {{"2", "100000", "Y", ""}}, 200000},
      {"no order block", no_block, {{"2", "100000", "Y", ""}}, 200000},
      // 100,000 x 100.00 at 8.25 %: the rate is taken to millionths once, so the tax is
      // 825,000.00 exactly (half a millionth more per unit would add 5.00).
      {"a large order", taxed, {{"100000", "1000000", "Y", ""}}, 108250000000},
      {"fractions", taxed, {{"1.5", "33333", "N", ""}}, 50000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t dma = file_doc("6001", c.lines);
    int64_t total = -1;
    // Called straight from the test's thread, whose work space has no order block and so no rate:
    // the line is marked "Y" but no tax is added. The other cases run as a handler of the order
    // screen with the rate put into its block.
    if (c.from == no_block) {
      so_total_price(static_cast<uint16_t>(db_), low_word(dma), high_word(dma), &total);
    } else {
      order_block(w)->tax_rate_doc = c.from == taxed ? tax_rate : 0.0;
      as_handler_of(w, [&] {
        so_total_price(static_cast<uint16_t>(db_), low_word(dma), high_word(dma), &total);
      });
    }
    EXPECT_EQ(total, c.total);
  }
  int64_t total = -1;
  so_total_price(static_cast<uint16_t>(db_), 0, 0, &total);
  EXPECT_EQ(total, 0) << "an unreadable order";
}

// An order whose lines come in two groups, a blank line between them: the screen, the total
// price other programs ask for and the browse list all count both groups, and agree.
TEST_F(SalesServices, ABlankLineBetweenPricedLinesLeavesOneTotalEverywhere) {
  start();
  // 2 x 10.00 taxed, a blank line, 3 x 5.25 untaxed.
  const int64_t order =
      file_doc("5101", {{"2", "100000", "Y", "2"}, {"", "", "", ""}, {"3", "52500", "N", "3"}},
               false, 0, "PO-51");
  PWS *w = open("SO");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(call(w, "ordering", "order", "5101"), drive_ok);
  ASSERT_EQ(call(w, "ordering", "quantity"), drive_ok);
  const int64_t grand = sb_text_to_int64(value(w, "GT").c_str());
  EXPECT_EQ(grand, 3740) << "20.00 + 1.65 tax + 15.75";

  so_block *b = order_block(w);
  // Both rates are set to the same value, so the three totals are compared on one rate whichever
  // of them is used.
  b->tax_rate_doc = b->tax_rate_default = tax_rate;
  int64_t total = -1;
  as_handler_of(w, [&] {
    so_total_price(static_cast<uint16_t>(db_), low_word(order), high_word(order), &total);
  });
  // The screen's 3740 has two decimals, this total four: 374000.
  EXPECT_EQ(total, grand * 100) << "four decimals";

  int64_t listed = -1;
  as_handler_of(w, [&] {
    memory_module *r = rcredf(db_, low_word(order), high_word(order), ord_file(db_));
    // A fatal failure leaves only the lambda; the work space and the lock are still put back by
    // as_handler_of, and listed stays at -1 so the comparison below fails too. The record read
    // here is the caller's to free.
    ASSERT_NE(r, nullptr);
    listed = sales_listed_amount(r, static_cast<uint16_t>(db_));
    sb_free_module(r);
  });
  EXPECT_EQ(listed, grand);
}

TEST_F(SalesServices, UnitPriceTextsTurnBetweenTwoAndFourDecimalsInTwoDecimalModeOnly) {
  start();
  PWS *w = open("SO");
  ASSERT_NE(w, nullptr);
  struct Case {
    uint16_t mode;  // the unit-price-decimals word; 99: no order block
    const char *shown, *stored;
    int32_t max;
    const char *getup, *putup;  // getup(shown), putup(stored)
  };
  // In mode 2 getup multiplies by 100 and putup divides by 100: "1250" is 12.5 and becomes "13",
  // "-750" becomes "-8". With a maximum of 3 the four characters of "1200" do not fit, so "12" is
  // left alone, while putup, which shortens, still works. In the other modes both texts pass
  // through unchanged.
  const Case cases[] = {
      {2, "12", "1200", 30, "1200", "12"},
      {2, "12.5", "1250", 30, "1250", "13"},  // halves away from zero
      {2, "-7", "-750", 30, "-700", "-8"},
      {2, "", "", 30, "", ""},
      {2, "12", "1200", 3, "12", "12"},  // no room for two more digits: left as it is
      {4, "12", "1200", 30, "12", "1200"},
      {0, "12", "1200", 30, "12", "1200"},
      {99, "12", "1200", 30, "12", "1200"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.shown);
    // The texts are turned in place, so each case works on writable copies, and the functions must
    // return the very buffer they were given. The maximum of 30 stays well within the 40 bytes.
    char up[40], down[40];
    str_copy(c.shown, up, 39);
    str_copy(c.stored, down, 39);
    char *got_up = nullptr, *got_down = nullptr;
    if (c.mode == 99) {
      got_up = so_getup(up, c.max);
      got_down = so_putup(down, c.max);
    } else {
      order_block(w)->up_decimals = c.mode;
      as_handler_of(w, [&] {
        got_up = so_getup(up, c.max);
        got_down = so_putup(down, c.max);
      });
    }
    EXPECT_EQ(got_up, up);
    EXPECT_EQ(got_down, down);
    EXPECT_STREQ(up, c.getup);
    EXPECT_STREQ(down, c.putup);
  }
}

TEST_F(SalesServices, TheNextOrderNumberIsRefreshedEveryThreeSecondsOnANewOrderOnly) {
  start();
  const char *station = globals_block()->station_id;
  file_doc("1001");
  ASSERT_EQ(smod_store_number(db_, "so", "so", 0, station, "1005"), 0);
  // Set before the screen opens, so that the readings it takes come from the test's clock.
  so_set_clock(test_clock);
  PWS *w = open("SO");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(value(w, "SO"), "1005");
  struct Step {
    uint32_t now;
    const char *stored;  // the next number stored for the station before the call
    const char *shown;   // "SO" afterwards
  };
  // At 1002 only 2 seconds have passed since 1000 and "1011" is not fetched; at 1003 it is. When
  // the clock falls back to 500 nothing is fetched, but the count starts again there: 502 is too
  // early, 503 brings "1012". Without that new start the number would stand still until the clock
  // passed 1006.
  const Step steps[] = {
      {1000, "1010", "1010"},                         // the first call
      {1002, "1011", "1010"},                         // 2 seconds later: not yet
      {1003, "1011", "1011"}, {500, "1012", "1011"},  // the clock went back: from there on
      {502, "1012", "1011"},  {503, "1012", "1012"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.now);
    test_seconds = s.now;
    ASSERT_EQ(smod_store_number(db_, "so", "so", 0, station, s.stored), 0);
    ASSERT_EQ(call(w, "ordering", "update_so_no"), drive_ok);
    EXPECT_EQ(value(w, "SO"), s.shown);
  }
  // A number of the user's own, then a filed order shown: neither is replaced.
  put(w, "SO", "7777");
  ASSERT_EQ(call(w, "ordering", "order", "7777"), drive_ok);
  ASSERT_EQ(order_block(w)->number_state, 1);
  // Well over three seconds after the last refresh at 503, so if the number stays it is because it
  // is the user's own, not because the time has not come. The step to 700 does the same for the
  // filed order.
  test_seconds = 600;
  ASSERT_EQ(smod_store_number(db_, "so", "so", 0, station, "1013"), 0);
  ASSERT_EQ(call(w, "ordering", "update_so_no"), drive_ok);
  EXPECT_EQ(value(w, "SO"), "7777");
  ASSERT_EQ(call(w, "ordering", "order", "1001"), drive_ok);
  ASSERT_NE(order_block(w)->doc_rec, nullptr);
  test_seconds = 700;
  ASSERT_EQ(call(w, "ordering", "update_so_no"), drive_ok);
  EXPECT_EQ(value(w, "SO"), "1001");
}

TEST_F(SalesServices, MatchHandlersStopAtTheEndAndOnTheInterruptKey) {
  start();
  // Orders and quotations are filed with alternating numbers, so each walk has to step over
  // documents of the other kind.
  for (const char *n : {"7001", "7003"}) file_doc(n);
  for (const char *n : {"7002", "7004"}) file_doc(n, {}, true);
  struct Case {
    const char *screen;
    bool quote;
    std::vector<std::string> numbers;  // what one walk from the start gives
  };
  const Case cases[] = {{"SO", false, {"7001", "7003"}}, {"QUOTE", true, {"7002", "7004"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.screen);
    PWS *w = open(c.screen);
    ASSERT_NE(w, nullptr);
    // One step of the walk, run as the screen's handler: restart 1 begins at the start, 0 goes on
    // from the last key. An empty string stands for no record.
    auto next = [&](uint16_t restart) {
      memory_module *r = nullptr;
      as_handler_of(w, [&] {
        r = c.quote ? quote_mmd(static_cast<uint16_t>(db_), restart) : so_mmd(restart);
      });
      std::string number;
      // The number ends at a zero byte or at 0xFF. The cast is needed where char is signed, as the
      // byte would otherwise compare as -1 and the loop would run on past the number.
      if (r) {
        for (const char *t = fld_text(r, ord_fld_number, 1);
             *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
          number += *t;
        sb_free_module(r);
      }
      return number;
    };
    std::vector<std::string> seen;
    // The limit of 10 makes a walk that never ends fail the comparison instead of hanging the
    // test.
    for (std::string n = next(1); !n.empty() && seen.size() < 10; n = next(0)) seen.push_back(n);
    EXPECT_EQ(seen, c.numbers) << "then nothing: the end of the index";
    EXPECT_EQ(next(1), c.numbers[0]);
    // The step before gave the first number, so without the interrupt this one would find the
    // second.
    w->interrupt_code = 27;  // Esc pressed during the search
    EXPECT_EQ(next(0), "");
    EXPECT_EQ(next(1), c.numbers[0]) << "a restart forgets the key";
    escape(w);
  }
}

// The weights screen learns by the open argument which program opened it, and shows the
// document's number it was handed.
TEST_F(SalesServices, TheWeightScreenGetsItsOpenArgument) {
  start();
  struct Case {
    const char *screen, *library;
    int64_t arg;
  };
  const Case cases[] = {{"SO", "ordering", 3}, {"QUOTE", "quote", 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.screen);
    PWS *w = open(c.screen);
    ASSERT_NE(w, nullptr);
    // Cleared before each launch, so the value checked comes from this handler and not from the
    // case before.
    globals_block()->open_arg = 0;
    const std::string number = value(w, "SO");
    ASSERT_EQ(call(w, c.library, "launch_ship"), drive_ok);
    EXPECT_EQ(globals_block()->open_arg, c.arg);
    PWS *weights = nullptr;
    // Waits until the session is idle and gives the work space of the screen that came up. That
    // screen is left first, then the one that opened it.
    ASSERT_EQ(session_follow(s_, w, session_wait_ms, &weights), session_idle);
    ASSERT_NE(weights, nullptr);
    EXPECT_STREQ(weights->screen_name, "INVOICEWEIGHT");
    EXPECT_EQ(value(weights, "DN"), number);
    EXPECT_EQ(value(weights, "LN"), "0");
    EXPECT_EQ(value(weights, "TW"), "0");
    escape(weights);
    escape(w);
  }
  // The argument lives in the global block, so it is cleared again for whatever opens next.
  globals_block()->open_arg = 0;
}

// Each program's entry keeps its module's instance in its own slot of the global block.
TEST_F(SalesServices, TheEntriesFillTheirInstanceSlots) {
  start();
  // No screen is opened here: starting the session alone must have filled both slots.
  const global_block *gb = globals_block();
  EXPECT_NE(gb->instances[gb_instance_ordering], nullptr);
  EXPECT_NE(gb->instances[gb_instance_quote], nullptr);
}

}  // namespace
