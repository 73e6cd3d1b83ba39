// Voiding, un-voiding and deleting a filed invoice with the delete key (F8) on the box build's
// own screen: who may do what (automatic keys delete only with the right, the nursery link's
// order automation without it), the accounting period, the mode prompt and the cursor after,
// and the un-void that posts the invoice again under its lock.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "box_session.h"
#include "common/pws_atomic.h"
#include "platform/win/thread.h"
#include "pws_flags.h"
#include "record/lock.h"
#include "testsupport/thread_pws.h"

namespace {

using box_test::all_rights;
using box_test::clerk;
using box_test::fixture_total;
using box_test::key_f8;
using box_test::right_add;
using box_test::right_change;
using box_test::right_delete;
using box_test::right_edit;
using box_test::right_void;

// The calling thread owns the driven screen's keyboard for the scope: the screen's key wait
// stays in its wait loop, where it looks at no quit, until it is given back.
class keyboard_owned {
 public:
  explicit keyboard_owned(scr_drive *d)
      : w_(d->target),
        was_(__atomic_exchange_n(&w_->kbd_owner, win_thread_id(), __ATOMIC_SEQ_CST)) {
    // Once the wait marks itself waiting again, its loop has looked at the owner since the
    // store and stays in.
    pws_flag_clear(w_->pws_flags12, pws12_waiting);
    confined_ = scr_drive_wait_key(d) == drive_ok;
  }
  ~keyboard_owned() { __atomic_store_n(&w_->kbd_owner, was_, __ATOMIC_SEQ_CST); }
  keyboard_owned(const keyboard_owned &) = delete;
  keyboard_owned &operator=(const keyboard_owned &) = delete;
  bool confined() const { return confined_; }

 private:
  PWS *w_;
  uint32_t was_;
  bool confined_ = false;
};

constexpr char void_question[] = "V = Void, D = Delete, Q = Quit";
constexpr char unvoid_question[] = "U = Un-void, D = Delete, Q = Quit";

class BoxVoid : public box_test::BoxSession {
 protected:
  static void SetUpTestSuite() { make_suite_company("boxinv_void_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void TearDown() override {
    b_->order_automation = 0;
    if (b_->sys_defaults) as_screen([&] { fld_put(b_->sys_defaults, 2, 25, ""); });
    BoxSession::TearDown();
  }

  // Leaves an invoice that F8 left open for change.
  void abandon() {
    run("clear", 13, "Y");
    take_messages();
  }
};

// After a void or a delete the screen holds a new invoice, the cursor on line 1 of the number,
// the stay bit and the driver's busy bit cleared.
TEST_F(BoxVoid, VoidAndDeleteEndOnANewInvoiceWithTheCursorOnTheNumber) {
  struct Case {
    const char *number, *answer;
    bool deleted;
  };
  for (const Case &c : {Case{"C-1", "V", false}, Case{"C-2", "D", true}}) {
    SCOPED_TRACE(c.number);
    const int64_t dma = file_invoice(c.number);
    ASSERT_NE(dma, 0);
    show(dma);
    as_screen([&] {
      w_->cur_prompt = s_.prompt(w_, "DS");
      w_->cur_line = 1;
      w_->pws_flags1 |= pws1_stay;
      w_->pws_flags3 |= pws3_driven_busy;
    });
    press_delete(void_question, c.answer);
    take_messages();
    EXPECT_EQ(s_.value(w_, "@"), "Add:");
    EXPECT_EQ(b_->doc_dma, 0);
    EXPECT_EQ(static_cast<int>(w_->cur_prompt), s_.prompt(w_, "SI"));
    EXPECT_EQ(static_cast<int>(w_->cur_line), 1);
    EXPECT_FALSE(w_->pws_flags1 & pws1_stay);
    EXPECT_FALSE(w_->pws_flags3 & pws3_driven_busy);
    EXPECT_EQ(find_by_number(c.number) != 0, !c.deleted);
    if (!c.deleted) {
      EXPECT_TRUE(flags(dma) & inv_flag_void);
    }
    EXPECT_EQ(receivable(), 0);
    EXPECT_TRUE(sound());
  }
}

// An end of the screen asked for before the question was answered is taken back by the answer:
// the screen goes on with the new invoice.
TEST_F(BoxVoid, AnAnswerTakesBackAnEndOfTheScreenAskedForBeforeIt) {
  const int64_t dma = file_invoice("E-1");
  ASSERT_NE(dma, 0);
  show(dma);
  msg_script_expect(void_question, "V");
  {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    // The screen's key wait takes a quit it sees as its own and ends the screen beside the
    // handler: it is kept to its wait, this thread owning the keyboard, until the handler has
    // answered.
    keyboard_owned owned(hold.get());
    ASSERT_TRUE(owned.confined());
    w_->pmt_ctl.end_key = key_f8;
    w_->pws_flags1 |= pws1_end_screen;
    w_->pws_flags3 |= pws3_quit_now;
    ASSERT_EQ(scr_drive_call(hold.get(), "_boxinv", "delet", nullptr, nullptr), drive_ok);
    EXPECT_FALSE(w_->pws_flags1 & pws1_end_screen);
    EXPECT_FALSE(w_->pws_flags3 & pws3_quit_now);
  }
  EXPECT_EQ(msg_script_pending(), 0) << "the question was not asked";
  msg_script_clear();
  take_messages();
  EXPECT_EQ(s_.wait(w_), session_idle);
  EXPECT_TRUE(flags(dma) & inv_flag_void);
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
}

// Void and un-void need the void right; delete needs the delete right, automatic keys
// included; only the nursery link's order automation deletes without it. A way out after the
// question leaves the invoice open for change ("Change:"), as the box build leaves it.
TEST_F(BoxVoid, DeleteNeedsTheDeleteRightUnlessTheOrderAutomationDeletes) {
  enum outcome { untouched, voided, deleted };
  struct Case {
    const char *number;
    uint32_t rights;
    bool automatic, order_automation;
    const char *answer;  // null: no question may be asked
    outcome result;
    const char *mode;
  };
  const uint32_t base = right_add | right_edit | right_change;
  const Case cases[] = {
      {"R-1", base, false, false, nullptr, untouched, "Select:"},
      {"R-2", base | right_void, false, false, "D", untouched, "Change:"},
      {"R-3", base | right_void, true, false, "D", untouched, "Change:"},
      {"R-4", base, true, false, "D", untouched, "Change:"},
      {"R-5", base, true, true, "D", deleted, "Add:"},
      {"R-6", base | right_void, false, true, "D", deleted, "Add:"},
      {"R-7", base | right_void | right_delete, false, false, "D", deleted, "Add:"},
      {"R-8", base | right_delete, true, false, "V", untouched, "Change:"},
      {"R-9", base | right_void, true, false, "V", voided, "Add:"},
      {"R-10", all_rights, false, false, "Q", untouched, "Change:"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    billing_test::grant_invoice_rights(clerk, all_rights);
    const int64_t dma = file_invoice(c.number);
    ASSERT_NE(dma, 0);
    const int64_t entry = link(dma, 1);
    billing_test::grant_invoice_rights(clerk, c.rights);
    show(dma);
    b_->order_automation = c.order_automation ? 1 : 0;
    press_delete(void_question, c.answer, c.automatic);
    b_->order_automation = 0;
    take_messages();
    EXPECT_EQ(s_.value(w_, "@"), c.mode);
    EXPECT_EQ(b_->edit_mode, std::string(c.mode) == "Change:" ? 1 : 0);
    EXPECT_EQ(find_by_number(c.number) != 0, c.result != deleted);
    if (c.result != deleted) {
      EXPECT_EQ((flags(dma) & inv_flag_void) != 0, c.result == voided);
    }
    if (c.result == deleted)
      EXPECT_NE(trn_read(db_, entry, nullptr, nullptr, 0), 0) << "the entry went with it";
    else
      EXPECT_EQ(head(entry).state == 0, c.result == untouched);
    if (b_->edit_mode) abandon();
    EXPECT_TRUE(sound());
  }
}

// An invoice dated after the period's last date is refused outright, in the box build's style,
// under the closed-period check without the period right; otherwise the question names what
// was asked for.
TEST_F(BoxVoid, AnInvoiceOutsideThePeriodIsRefusedInTheBuildsStyleElseAsked) {
  ASSERT_NE(b_->sys_defaults, nullptr);
  struct Case {
    const char *number;
    bool closed_check;
    const char *answer;
    const char *question;  // null: refused outright
    const char *question_answer;
    bool done;
  };
  const Case cases[] = {
      {"P-1", true, "D", nullptr, nullptr, false},
      {"P-2", false, "D", "Date is outside current period - delete anyway", "N", false},
      {"P-3", false, "D", "Date is outside current period - delete anyway", "Y", true},
      {"P-4", false, "V", "Date is outside current period - void anyway", "Y", true},
  };
  global_block *gb = globals_block();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    const int64_t dma = file_invoice(c.number);
    ASSERT_NE(dma, 0);
    as_screen([&] { fld_put(b_->sys_defaults, 2, 25, "11302026"); });
    gb->system_flags = c.closed_check ? gb->system_flags | gb_sys_refuse_outside_period
                                      : gb->system_flags & ~gb_sys_refuse_outside_period;
    b_->any_period_right = 0;
    show(dma);
    msg_log_clear();
    msg_script_expect(void_question, c.answer);
    if (c.question) msg_script_expect(c.question, c.question_answer);
    press_delete(nullptr, nullptr);
    int32_t refused = -1;
    for (int32_t i = 0; i < msg_log_count(); ++i)
      if (std::string(msg_log_text(i)) == "Date is outside current period") refused = i;
    if (c.question) {
      EXPECT_LT(refused, 0);
    } else {
      ASSERT_GE(refused, 0);
      EXPECT_EQ(msg_log_flags(refused), 4u);
    }
    take_messages();
    EXPECT_EQ(s_.value(w_, "@"), c.done ? "Add:" : "Change:");
    if (!c.done) {
      EXPECT_EQ(flags(dma) & inv_flag_void, 0);
      abandon();
    }
    as_screen([&] { fld_put(b_->sys_defaults, 2, 25, ""); });
  }
  gb->system_flags &= ~gb_sys_refuse_outside_period;
}

// Un-void posts the invoice again under its record lock and writes it: one live entry in place
// of the voided one, the names of its lines kept, the record free afterwards. While another
// workstation holds the invoice, F8 changes nothing.
TEST_F(BoxVoid, UnvoidRewritesAndRepostsTheInvoiceUnderItsLock) {
  const int64_t alder = file_test_name(db_, {"ALDERV", "Alder Packing", tn_vendor});
  ASSERT_NE(alder, 0);
  const int64_t dma = file_invoice("U-100");
  ASSERT_NE(dma, 0);
  stamp(dma, [&](memory_module *r) { fld_put_dint(r, 13, 1, low_word(alder), high_word(alder)); });
  const int64_t entry = link(dma, 1);
  show(dma);
  press_delete(void_question, "V");
  take_messages();
  ASSERT_TRUE(flags(dma) & inv_flag_void);
  const int64_t voiding = link(dma, 2);
  ASSERT_NE(voiding, 0);

  // Held elsewhere: the lock test says who holds it, and the invoice stays voided.
  {
    std::mutex m;
    std::condition_variable cv;
    bool held = false, done = false;
    std::thread other([&] {
      ThreadPws t;
      t->db_number = static_cast<uint16_t>(db_);
      memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
      {
        std::lock_guard<std::mutex> g(m);
        held = r != nullptr;
      }
      cv.notify_all();
      std::unique_lock<std::mutex> g(m);
      cv.wait(g, [&] { return done; });
      if (r) rcwrtd(db_, r);
    });
    {
      std::unique_lock<std::mutex> g(m);
      cv.wait(g, [&] { return held; });
    }
    show(dma);
    press_delete(unvoid_question, nullptr);
    EXPECT_GE(msg_log_find("has this record locked"), 0);
    take_messages();
    EXPECT_TRUE(flags(dma) & inv_flag_void);
    EXPECT_EQ(link(dma, 2), voiding);
    {
      std::lock_guard<std::mutex> g(m);
      done = true;
    }
    cv.notify_all();
    other.join();
  }

  show(dma);
  press_delete(unvoid_question, "U");
  const std::vector<std::string> said = take_messages();
  for (const std::string &s : said) EXPECT_EQ(s.find("not locked"), std::string::npos) << s;
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
  EXPECT_EQ(flags(dma) & inv_flag_void, 0);
  const int64_t again = link(dma, 1);
  ASSERT_NE(again, 0);
  EXPECT_NE(again, entry);
  EXPECT_NE(trn_read(db_, entry, nullptr, nullptr, 0), 0) << "gone";
  EXPECT_NE(trn_read(db_, voiding, nullptr, nullptr, 0), 0) << "gone";
  EXPECT_EQ(head(again).state, 0);
  EXPECT_EQ(head(again).document, dma);
  EXPECT_EQ(receivable(), fixture_total);
  {
    si_module_ptr r = read(dma);
    EXPECT_EQ(fld_dint(r.get(), 13, 1), alder) << "the line's name stays with the invoice";
  }
  EXPECT_TRUE(sound());

  // Written and let go: another workstation may take it.
  EXPECT_TRUE(record_free(dma));
}

// A changed voided invoice saved with the save key (F11) is un-voided: filed again as the screen
// has it, its void stamp gone, on one live entry; the file key still refuses it.
TEST_F(BoxVoid, SavingAChangedVoidedInvoiceUnvoidsIt) {
  const int64_t dma = file_invoice("U-200");
  ASSERT_NE(dma, 0);
  const int64_t entry = link(dma, 1);
  show(dma);
  press_delete(void_question, "V");
  take_messages();
  ASSERT_TRUE(flags(dma) & inv_flag_void);
  ASSERT_EQ(receivable(), 0) << "the void took the receivable back";

  show(dma, true);
  s_.put(w_, "PO", "PO-UNVOID");
  run("file", box_test::key_file);
  EXPECT_TRUE(said("Can't alter voided document"));
  EXPECT_TRUE(flags(dma) & inv_flag_void) << "the file key leaves it voided";

  show(dma, true);
  s_.put(w_, "PO", "PO-UNVOID");
  run("savefile", 321);
  take_messages();
  EXPECT_EQ(flags(dma) & inv_flag_void, 0);
  EXPECT_EQ(field_of(dma, inv_fld_po), "PO-UNVOID");
  const int64_t again = link(dma, 1);
  ASSERT_NE(again, 0);
  EXPECT_NE(again, entry);
  EXPECT_EQ(head(again).state, 0);
  EXPECT_EQ(link(dma, 2), 0) << "no voiding entry is left beside it";
  EXPECT_EQ(receivable(), fixture_total);
  EXPECT_EQ(s_.value(w_, "BV"), "") << "no void stamp";
  EXPECT_TRUE(sound());
}

}  // namespace
