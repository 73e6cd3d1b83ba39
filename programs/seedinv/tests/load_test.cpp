// Filed seed invoices on the invoice screen: one loaded whole from its record and its journal
// entry, the void mark, an accounts-receivable memo handed to its own screen, the lock of a
// change, the browse keys (F3, F4, Shift+F4) over the filed invoices and leaving the screen.
//
// The invoices are filed as the filing thread files them (seed_install_file_invoice); a receipt
// (table "CR") has field 1 its number with its own journal entry as link, field 2 the invoices
// it pays and field 5 per paid invoice the number of its journal line that pays it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/thread.h"

#include "common/biz/seedget.h"
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "invoice_record.h"
#include "screen/drive/drive.h"
#include "seed_install.h"
#include "seedinv.h"
#include "seedinv_load.h"
#include "seedinv_start.h"
#include "testsupport/company_db.h"
#include "testsupport/thread_pws.h"

namespace {

// The clerk signed on in SetUp and the one the edit right is later granted to. The two must be the
// same name, or the change test would still be refused after the grant.
constexpr char clerk[] = "CLERK";
constexpr char screen_name[] = "OBZ_SI";
// Key codes as session_key takes them. The tests press a few others by number: 317 for the
// inventory window, 331 for the view list, 332 to clear the screen and 336 for the journal entry.
constexpr uint16_t key_previous = 313, key_next = 314, key_group = 330;

using filed = seed_filed;

// Gives each test a company of its own in a fresh folder, so invoice numbers can be reused between
// tests and a browse meets only the invoices its own test filed. Invoices are filed straight into
// the database, the screen is driven by keys through the session, and as_handler reaches the
// screen's block where a key can't.
class SeedLoad : public ::testing::Test {
 protected:
  // The order matters: the company is installed in the folder before the session opens it, the
  // session supplies the database number, and the customers, accounts and seed items must exist
  // before an invoice can refer to them. A failed step stops here with the first logged message as
  // its reason.
  void SetUp() override {
    std::string name = "/tmp/seedload_XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
    msg_log_clear();
    msg_script_clear();
    ASSERT_TRUE(seed_install_folder(name.c_str())) << msg_log_text(0);
    session_options so{};
    so.company = name.c_str();
    ASSERT_EQ(session_start(&so, &s_), session_ok) << msg_log_text(0);
    db_ = static_cast<int16_t>(db_current());
    ASSERT_GT(db_, 0);
    up_sign_on(clerk);
    ASSERT_TRUE(seed_install_fill(db_, clerk, &install_)) << msg_log_text(0);
    ASSERT_TRUE(seed_install_corn(db_, &corn_)) << msg_log_text(0);
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    // Receipts need their table before apply_receipt allocates a record in it. The file number
    // isn't kept, because the tests ask dadfil for it by name.
    uint16_t file = 0;
    ASSERT_EQ(up_define_table(db_, "CR", "1/4008/20", &file), up_ok);
    // A fixed work date keeps the dates on screen predictable. It differs from the 12/20 of the
    // posted entries, so a test can tell the invoice's own date from today's.
    globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
  }

  // Also runs when SetUp stopped half way, so the session may be null. The session is stopped
  // before its folder is deleted, and the sign-on, the installation and the scripted answers are
  // dropped so that the next test doesn't inherit them. The error code keeps a failed deletion
  // from throwing.
  void TearDown() override {
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    s_ = nullptr;
    up_sign_on("");
    seed_install_forget();
    msg_script_clear();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Posts a journal entry dated 12/20/2026 and returns what trn_post gives, which apply_receipt
  // stores as the receipt's link. Amounts are in cents, debits positive and credits negative, so a
  // balanced list adds up to zero: 20000 and -20000. The order of the list is the order of the
  // journal lines, which receipts refer to by number.
  int64_t post(int64_t name, std::initializer_list<std::pair<int64_t, int64_t>> lines) {
    std::vector<trn_line> l;
    for (const auto &[amount, account] : lines) l.push_back(trn_line{amount, account, {}, 0});
    // The block carries no line count, so the list is closed by this end mark. The vector has to
    // outlive the call to trn_post, since the block only points at its data.
    l.push_back(trn_line{0, trn_end_of_lines, {}, 0});
    trn_block blk{};
    blk.name = name;
    blk.flags = trn_flag_posted;
    blk.date = str_date_from_ymd(2026, 12, 20);
    blk.type = trn_type_sales_invoice;
    blk.lines = l.data();
    return trn_post(db_, 0, &blk);
  }

  // Files the invoice and returns its record address, the handle the tests use to reread it, open
  // it or test its lock. A failure is recorded with EXPECT because ASSERT can't be used in a
  // function that returns a value; the test then goes on with 0.
  int64_t file_invoice(const filed &f) {
    const int64_t dma = seed_install_file_invoice(db_, install_, corn_, f);
    EXPECT_NE(dma, 0) << msg_log_text(0);
    return dma;
  }

  // A receipt paying 200.00 of the invoice at dma, linked to the invoice once or twice.
  void apply_receipt(int64_t dma, bool twice) {
    const int64_t entry =
        post(install_.customer, {{20000, install_.cash_account}, {-20000, install_.ar_account}});
    memory_module *r = rcalc(db_, dadfil(db_, "CR"));
    fld_put(r, 1, 1, "R-1");
    fld_put_dint(r, 1, 1, low_word(entry), high_word(entry));
    fld_put_dint(r, 2, 1, low_word(dma), high_word(dma));
    fld_put(r, 5, 1, "2");
    const int64_t receipt = rcwrt(db_, r);
    sb_free_module(r);
    // The link has to stand on both records: the receipt names the invoice in field 2, and the
    // invoice lists its receipts in field 5. Call this before the screen opens the invoice,
    // because the change is made to the stored record and not to one already loaded.
    memory_module *inv = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(inv, nullptr);
    fld_put_dint(inv, 5, 1, low_word(receipt), high_word(receipt));
    if (twice) fld_put_dint(inv, 5, 2, low_word(receipt), high_word(receipt));
    ASSERT_NE(rcwrt(db_, inv), 0);
    sb_free_module(inv);
  }

  // Opens a new screen and makes it the one the other helpers act on. The address is left in the
  // preamble before the screen starts, which then loads that invoice; with 0 the screen comes up
  // on a new invoice.
  void open(int64_t handed = 0) {
    pws_preamble()->handoff_dma = handed;
    ASSERT_EQ(session_open(s_, screen_name, &w_), session_ok) << msg_log_text(0);
  }
  // Presses a key and waits until the screen is ready for the next one. An answer is queued before
  // the key, since the question comes up while the key is being handled. Keys that end the screen
  // or open another one over it are sent directly instead, because this wait expects session_ok
  // from the same screen.
  void key(uint16_t code, const char *answer = nullptr) {
    if (answer) session_answer(answer);
    ASSERT_EQ(session_key(s_, w_, code), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ok);
  }
  // Gives the prompt's text as stored, without display formatting: 53500 is 535.00, a unit price
  // of 250000 is 25.00, and 12202026 is 12/20/2026. An unknown label gives "(no prompt)", so a
  // misspelt one can't pass for an empty value.
  std::string value(const char *label, uint16_t line = 1) {
    const uint16_t p = session_prompt(s_, w_, label);
    if (!p) return "(no prompt)";
    char out[200];
    return session_value(s_, w_, p, line, out, sizeof out);
  }
  // Looked up at each call because open() replaces the screen.
  seedinv_block *block() { return seedinv_of(w_); }
  // Runs f on the test's thread as if it were one of the screen's handlers. The hold and the
  // handler lock keep the screen from working on the same data meanwhile, and PutPWS makes the
  // screen the current work space, which handlers without arguments and fld_ calls on a null
  // record act on. An ASSERT that fails inside f leaves only f, so the home work space is still
  // put back and the lock released.
  template <class F>
  void as_handler(F f, const char *answer = "N") {
    scr_drive_hold hold(w_, answer);
    ASSERT_TRUE(hold.held());
    ASSERT_EQ(scr_handler_lock(w_, 5000), 1);
    PutPWS(w_);
    f(seedinv_of(w_));
    PutPWS(hold.get()->home);
    scr_handler_unlock(w_);
  }
  // Asks from a second thread with a work space of its own, as another user would, because the
  // question is whether someone else could take the record. The new work space must be given the
  // database number first. The result starts at -1, so only an actual 0 from TestLock counts as
  // free.
  bool lock_free(int64_t dma) {
    int32_t held = -1;
    std::thread other([&] {
      ThreadPws t;
      t->db_number = static_cast<uint16_t>(db_);
      held = TestLock(db_, low_word(dma), high_word(dma), 0, nullptr, 0, nullptr);
    });
    other.join();
    return held == 0;
  }
  // Looks through everything logged since the last msg_log_clear. Clear the log first where an
  // earlier step could have logged the same text.
  bool said(const char *text) { return msg_log_find(text) >= 0; }

  std::string folder_;
  session *s_ = nullptr;
  // The screen opened last. It is still read after the screen has ended, to check what quitting
  // left in its block.
  PWS *w_ = nullptr;
  int16_t db_ = 0;
  // Links of the installed customer, accounts, item and lot, used both to build records and to
  // check the links the screen loads.
  seed_installation install_;
  seed_corn corn_;
};

TEST_F(SeedLoad, AFiledInvoiceLoadsWholeFromItsRecordAndJournalEntry) {
  // The last three numbers are the goods, the tax and the cash in cents. 50000 and 3500 make the
  // total of 53500, and the 10000 paid in cash leave 43500 receivable. The tax rate shown follows
  // from 3500 / 50000 = 7%.
  const int64_t dma = file_invoice({"S-200", 0, 0, 50000, 3500, 10000});
  apply_receipt(dma, true);
  open(dma);
  ASSERT_EQ(block()->inv_dma, dma);
  EXPECT_EQ(value("SI"), "S-200");
  EXPECT_EQ(value("@"), "Select:");
  EXPECT_EQ(value("DT"), "12202026") << "the entry's date";
  EXPECT_EQ(value("NA"), "GREENACRES");
  EXPECT_EQ(value("SA"), "REP1");
  EXPECT_EQ(value("IN"), "CORN.L1") << "the item and its lot";
  EXPECT_EQ(value("DE"), "Seed corn");
  EXPECT_EQ(value("QS"), "20");
  EXPECT_EQ(value("UP"), "250000");
  EXPECT_EQ(value("AM"), "50000") << "the entry's credit turned round";
  EXPECT_EQ(value("LG"), "4000");
  EXPECT_EQ(value("TM"), "3500");
  EXPECT_EQ(value("GT"), "53500");
  EXPECT_EQ(value("TT"), "43500") << "the receivable";
  EXPECT_EQ(value("CA"), "10000") << "the cash received";
  EXPECT_EQ(value("CC"), seed_install_cash);
  EXPECT_EQ(value("XR"), "70000") << "7% as the rate x 1,000,000";
  EXPECT_EQ(value("CR"), "R-1");
  EXPECT_EQ(value("CR", 2), "") << "a receipt linked twice is one line";
  EXPECT_EQ(value("PA"), "20000");
  as_handler([&](seedinv_block *b) {
    EXPECT_EQ(seed_link(b, seedinv_IN), corn_.item);
    // The lot is not on the item's prompt: its link is kept on the prompt right after it.
    EXPECT_EQ(fld_dint(nullptr, static_cast<int16_t>(b->pmt_cache[seedinv_IN] + 1), 1), corn_.lot);
    EXPECT_EQ(seed_link(b, seedinv_LG), corn_.sales_account);
    // The entry names no cost or inventory line: the item's accounts.
    EXPECT_EQ(seed_link(b, seedinv_HI), corn_.inventory_account);
    EXPECT_EQ(seed_text(b, seedinv_HI), "1300");
    EXPECT_EQ(seed_link(b, seedinv_UC), corn_.cost_account);
    EXPECT_EQ(seed_link(b, seedinv_CC), install_.cash_account);
    EXPECT_EQ(seed_link(b, seedinv_NA), install_.customer);
    // Field 1 of the invoice links its journal entry, so the entry loaded beside the record must
    // be that one.
    EXPECT_EQ(b->tj_dma, fld_dint(b->inv_rec, 1, 1));
    EXPECT_NE(b->tj_rec, nullptr);
    EXPECT_EQ(b->voided, 0);
  });
  // This key is the browse position that next and previous step from, so loading by address has to
  // set it too.
  EXPECT_STREQ(w_->last_doc_key, "S-200");
  EXPECT_FALSE(said("Price extension error"));
  EXPECT_TRUE(lock_free(dma)) << "shown, not locked";
}

TEST_F(SeedLoad, AtHalversenTheLinesShowTheirPounds) {
  // The setting must stand before the screen loads the invoice. It is taken away right after the
  // load, before the checks, so that a failing check can't leave it in force.
  ASSERT_EQ(up_store_set(nullptr, "SITE KEY", "HALVERSEN"), up_ok);
  const int64_t dma = file_invoice({"S-205"});
  open(dma);
  up_store_set(nullptr, "SITE KEY", nullptr);
  EXPECT_EQ(value("LB"), "1,000") << "20 bags of 50 pounds";
  EXPECT_EQ(value("PP"), "5000") << "25.00 a bag is 0.50 a pound";
  EXPECT_EQ(value("TP"), "1,000");
}

TEST_F(SeedLoad, TheVoidMarkStandsOnAVoidedInvoiceAndGoesOnTheNext) {
  file_invoice({"S-201", seedinv_flag_void});
  file_invoice({"S-202"});
  open();
  // From a new invoice, next goes to the first one filed, here the voided one, and the second
  // press replaces it on the same screen. That is what shows whether the mark is taken away again.
  key(key_next);
  ASSERT_EQ(value("SI"), "S-201");
  EXPECT_EQ(block()->voided, 1);
  EXPECT_EQ(block()->void_shown, 1);
  EXPECT_EQ(value("BV"), "VOID");
  key(key_next);
  ASSERT_EQ(value("SI"), "S-202");
  EXPECT_EQ(block()->voided, 0);
  EXPECT_EQ(block()->void_shown, 0);
  // The work date from SetUp, in the stamp prompt that has to be filled again once the mark has
  // gone.
  EXPECT_EQ(value("@D"), "12282026") << "the stamps put back";
}

TEST_F(SeedLoad, AnArMemoOpensItsOwnScreenAndLeavesNoInvoice) {
  // The second member holds the record's flags; this one makes it a memo that the load passes on
  // to the ARMEMO screen.
  const int64_t memo = file_invoice({"S-203", 0x20});
  open();
  as_handler([&](seedinv_block *b) {
    // The load takes the address from the block, not as an argument.
    b->inv_dma = memo;
    // The memo screen is modal: it is left from another thread as the user leaves it.
    std::thread leave([&] {
      for (int i = 0; i < 200; ++i) {
        PWS *child = nullptr;
        if (session_follow(s_, w_, 50, &child) == session_ok && child) {
          EXPECT_STREQ(child->screen_name, "ARMEMO");
          session_keys(s_, child, "\x1b");
          return;
        }
      }
      ADD_FAILURE() << "ARMEMO was not opened";
    });
    // Doesn't return while the memo screen is up, so the thread that leaves it has to be running
    // already. The join comes before the checks and before the lambda ends, since the thread uses
    // its captures.
    seed_load_invoice(w_, db_);
    leave.join();
    EXPECT_EQ(b->inv_dma, 0);
    EXPECT_EQ(b->inv_rec, nullptr);
  });
}

TEST_F(SeedLoad, ALoadForAChangeHoldsTheLockAndNeedsTheRight) {
  const int64_t dma = file_invoice({"S-204"});
  open();
  // Without the right to edit: refused, nothing loaded.
  as_handler([&](seedinv_block *b) {
    b->inv_dma = dma;
    // Setting this before the load asks for the invoice to be changed rather than just shown: the
    // load then checks the right and takes the lock. A refusal has to put it back to 0, or the
    // screen would believe it holds a change.
    b->changed = 1;
    seed_load_invoice(w_, db_);
    EXPECT_EQ(b->inv_rec, nullptr);
    EXPECT_EQ(b->changed, 0);
  });
  EXPECT_TRUE(said("You have insufficient privileges to edit this record."));
  // The refusal must leave no lock behind, or nobody else could edit the record.
  EXPECT_TRUE(lock_free(dma));

  // Grants the clerk the right that was missing, so the same load with the same steps now
  // succeeds.
  ASSERT_EQ(up_store_set_right(clerk, 4, 9, 4), up_ok);
  as_handler([&](seedinv_block *b) {
    b->inv_dma = dma;
    b->changed = 1;
    seed_load_invoice(w_, db_);
    EXPECT_NE(b->inv_rec, nullptr);
  });
  EXPECT_EQ(value("@"), "Change:");
  EXPECT_FALSE(lock_free(dma)) << "a second work space is refused";
  // Answers the question about abandoning changes, which comes up because a change is under way.
  session_answer("Y");
  ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  EXPECT_TRUE(lock_free(dma)) << "leaving lets it go";
}

TEST_F(SeedLoad, NextAndPreviousStepOverMemosToTheEnds) {
  for (const char *n : {"S-301", "S-302"}) file_invoice({n});
  file_invoice({"S-303", 0x100});  // an accounts-receivable memo
  file_invoice({"S-304"});
  open();
  key(key_next);
  EXPECT_EQ(value("SI"), "S-301") << "from a new invoice: the first";
  // Two presses go from S-301 over S-302 to S-304. A browse that stopped at the memo would still
  // stand on S-303 here.
  key(key_next);
  key(key_next);
  EXPECT_EQ(value("SI"), "S-304") << "the memo is passed over";
  msg_log_clear();
  key(key_next);
  EXPECT_TRUE(said("At end of file - no more matches"));
  // Running off the end leaves no invoice loaded and the screen ready for a new one.
  EXPECT_EQ(value("@"), "Add:");
  EXPECT_EQ(block()->inv_dma, 0);

  // Previous from a number typed: the invoice before it.
  as_handler([&](seedinv_block *b) { seed_put(b, seedinv_SI, "S-303"); });
  key(key_previous);
  EXPECT_EQ(value("SI"), "S-302");
  key(key_previous);
  key(key_previous);
  EXPECT_TRUE(said("At beginning of file - no more matches"));
  EXPECT_EQ(block()->inv_dma, 0);
}

TEST_F(SeedLoad, CounterModeStepsOnlyToPointOfSaleInvoices) {
  file_invoice({"S-401"});
  // The third member is a second set of flags, and this one marks a point-of-sale invoice. S-401
  // comes first in order, so landing on S-402 proves it was passed over.
  file_invoice({"S-402", 0, 0x10});
  open();
  // The mode is set in the block directly; the same next key then applies the narrower choice.
  as_handler([&](seedinv_block *b) { b->counter_mode = 1; });
  key(key_next);
  EXPECT_EQ(value("SI"), "S-402");
}

TEST_F(SeedLoad, GroupListsTheInvoicesWithTheVoidOnesMarked) {
  file_invoice({"S-501"});
  file_invoice({"S-502", seedinv_flag_void});
  open();
  // The list waits for a choice while the key is handled, so the answer has to be scripted first.
  // "2" picks the second row, which the checks below read as row 1 because rows and columns count
  // from 0. The script is cleared afterwards so that it can't answer a later list.
  msg_script_answer("2");
  key(key_group);
  msg_script_clear();
  ASSERT_EQ(db_pick_rows(&w_->pick_list), 2);
  // Cuts leading blanks, since columns can be padded to the right. The buffer starts zeroed and
  // its last byte is withheld from the call, so the text stays terminated.
  auto cell = [&](int row, int column) {
    char t[100] = {};
    db_pick_cell(&w_->pick_list, row, column, t, sizeof t - 1);
    std::string s = t;
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
  };
  EXPECT_EQ(cell(0, 0), "12/20/26");
  EXPECT_EQ(cell(0, 1), "S-501");
  EXPECT_EQ(cell(0, 2), "Green Acres Farm");
  EXPECT_EQ(cell(0, 3), "Seed corn");
  EXPECT_EQ(cell(0, 4), "535.00");
  EXPECT_EQ(cell(1, 1), "S-502");
  // The mark takes the place of the amount, so a void invoice's 535.00 can't be mistaken for one
  // that counts.
  EXPECT_EQ(cell(1, 4), "**VOID.**");
  EXPECT_EQ(value("SI"), "S-502") << "the row chosen is loaded";
}

TEST_F(SeedLoad, QuitAsksOnlyWhenSomethingChanged) {
  open();
  msg_log_clear();
  ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  EXPECT_FALSE(said("Abandon your changes")) << "a new invoice asks nothing";

  file_invoice({"S-601"});
  // The first screen has ended, so this is a new one, and the helpers now act on it.
  open();
  key(key_next);
  // Stands for something typed since the load, which is what makes quitting ask.
  as_handler([&](seedinv_block *b) { b->entered = 1; });
  session_answer("N");
  ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
  // session_ok rather than session_ended: the screen is still open and waiting for a key.
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ok);
  EXPECT_TRUE(said("Abandon your changes"));
  EXPECT_EQ(value("SI"), "S-601") << "no keeps everything";
  EXPECT_EQ(block()->entered, 1);
  EXPECT_NE(block()->inv_rec, nullptr);
}

// A filing thread that is still filing when the user leaves: it finishes, then ends when asked.
struct slow_filer {
  seedinv_block *b;
  std::atomic<int> asked_to_end{0};
  // Plays the filing thread's side of the shutdown. It sets ev_idle when its work is done, then
  // waits until thread_stop is set and ev_go is signalled, and clears thread_stop as its last act
  // before returning. The delay of 1.5 seconds makes the user's quit arrive while the filing is
  // still going on.
  static uint32_t run(void *arg) {
    auto *f = static_cast<slow_filer *>(arg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    win_event_set(f->b->ev_idle);
    // The field is a plain 16-bit number shared with the screen's thread, so it is read and
    // cleared through an atomic reference.
    std::atomic_ref<uint16_t> stop(f->b->thread_stop);
    while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    win_event_wait(f->b->ev_go, 0xFFFFFFFF);
    // Reached only after ev_idle was set and the stop was asked for, so a value of 1 proves the
    // screen went through the whole exchange.
    f->asked_to_end = 1;
    stop.store(0);
    return 0;
  }
};

TEST_F(SeedLoad, QuitWaitsForTheFilingThenEndsTheThread) {
  open();
  // Lives on the test's stack while the thread uses it, so the screen must not end before the
  // thread has. The check for session_ended below depends on that order.
  slow_filer filer{block()};
  as_handler([&](seedinv_block *b) {
    // Reset before the thread starts. The other way round, the reset could wipe out the thread's
    // own signal and the quit would wait for one that had already come.
    win_event_reset(b->ev_idle);
    b->file_thread = win_thread_start(&slow_filer::run, &filer, 0);
    ASSERT_NE(b->file_thread, nullptr);
  });
  msg_log_clear();
  ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  // Counted by exact text, to show that a long wait tells the user once and doesn't repeat itself.
  int shown = 0;
  for (int i = 0; i < msg_log_count(); ++i)
    if (std::string(msg_log_text(i)) == "The record is still filing...") ++shown;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(filer.asked_to_end.load(), 1) << "the screen ended after the thread";
  // The thread and both events have to be given up and their fields cleared, so that nothing later
  // uses a closed handle.
  EXPECT_EQ(block()->file_thread, nullptr);
  EXPECT_EQ(block()->ev_idle, nullptr);
  EXPECT_EQ(block()->ev_go, nullptr);
  EXPECT_EQ(block()->thread_stop, 0);
}

TEST_F(SeedLoad, TheJournalKeyOpensTheEntryOfAFiledInvoiceOnly) {
  open();
  key(336);
  PWS *child = nullptr;
  // A short wait for a child screen that should not come. The longer one below is for the screen
  // that should.
  EXPECT_NE(session_follow(s_, w_, 300, &child), session_ok) << "a new invoice has no entry";

  file_invoice({"S-701"});
  key(key_next);
  ASSERT_EQ(value("SI"), "S-701");
  ASSERT_NE(block()->tj_dma, 0);
  // Sent directly and not through key(), because the journal screen opens on top and the invoice
  // screen isn't ready for a key until that one is left.
  ASSERT_EQ(session_key(s_, w_, 336), session_ok);
  ASSERT_EQ(session_follow(s_, w_, 5000, &child), session_ok);
  ASSERT_NE(child, nullptr);
  EXPECT_STREQ(child->screen_name, "TJ");
  ASSERT_EQ(session_keys(s_, child, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ok);
}

TEST_F(SeedLoad, TheVoidMarkIsPaintedOnlyOnAVoidedInvoice) {
  file_invoice({"S-801"});
  open();
  key(key_next);
  as_handler([&](seedinv_block *b) {
    // The result is compared as 16 bits, so a signed -2 and 0xFFFE are the same answer.
    EXPECT_EQ(static_cast<uint16_t>(seedinv::say_void()), 0xFFFE);
    EXPECT_EQ(b->void_shown, 0);
  });
}

TEST_F(SeedLoad, ClearForgetsTheInvoiceAndTheSearchPosition) {
  file_invoice({"S-901"});
  file_invoice({"S-902"});
  open();
  key(key_next);
  ASSERT_EQ(value("SI"), "S-901");
  key(332);
  EXPECT_EQ(value("@"), "Add:");
  EXPECT_EQ(block()->inv_dma, 0);
  EXPECT_EQ(block()->inv_rec, nullptr);
  // This empty position makes the next key start over. If S-901 were kept here, the next press
  // would load S-902.
  EXPECT_EQ(w_->last_doc_key[0], 0);
  key(key_next);
  EXPECT_EQ(value("SI"), "S-901") << "from the first again";
}

TEST_F(SeedLoad, TheBrowseStepsOnlyToInvoicesMatchingTheKeys) {
  for (const char *n : {"S-311", "S-312", "S-313"}) file_invoice({n});
  open();
  struct c {
    const char *label, *key;
    std::vector<std::string> found;
  } cases[] = {
      {"SI", "S-312", {"S-312"}},
      {"NA", "GREENACRES", {"S-311", "S-312", "S-313"}},
      {"NA", "HILLSIDE", {}},
  };
  for (const c &k : cases) {
    SCOPED_TRACE(std::string(k.label) + " " + k.key);
    // Clears the invoice and the search left by the case before, so that exactly one criterion is
    // counted below.
    key(332);
    as_handler([&](seedinv_block *b) {
      // setkey works on the current prompt and line, so both are set by hand as if the user stood
      // there with the key typed in.
      w_->cur_prompt = session_prompt(s_, w_, k.label);
      w_->cur_line = 1;
      fld_put_copy(nullptr, static_cast<int16_t>(w_->cur_prompt.load()), 1, k.key);
      EXPECT_EQ(search_invoices(w_, db_, 1), 0) << "a key prompt";
      seedinv::setkey();
      EXPECT_EQ(b->search.crit_count, 1);
    });
    std::vector<std::string> found;
    msg_log_clear();
    // Five presses are enough for the longest case: three invoices, then one press that reports
    // the end. The limit keeps a browse that goes round in circles from hanging the test.
    for (int i = 0; i < 5 && !said("At end of file - no more matches"); ++i) {
      key(key_next);
      // The press that reaches the end leaves no invoice loaded and must not count as a find.
      if (block()->inv_dma) found.push_back(value("SI"));
    }
    EXPECT_EQ(found, k.found);
  }
}

TEST_F(SeedLoad, ALinePricedWithoutAnAmountIsWarnedOfOnce) {
  const int64_t dma = file_invoice({"S-321"});
  memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
  ASSERT_NE(r, nullptr);
  fld_put(r, 11, 1, "");  // the line names no journal line: it shows no amount
  fld_put(r, 6, 2, "5");
  fld_put(r, 9, 2, "100000");
  ASSERT_NE(rcwrt(db_, r), 0);
  sb_free_module(r);
  open(dma);
  EXPECT_EQ(value("AM"), "");
  int warned = 0;
  for (int i = 0; i < msg_log_count(); ++i)
    if (std::string(msg_log_text(i)) == "Price extension error") ++warned;
  EXPECT_EQ(warned, 1) << "once, for the first such line";
  EXPECT_EQ(value("SI"), "S-321") << "the invoice stays loaded";
}

// Lines kept in pure live seed are shown in the lot's own terms again: the quantities, the
// price and the cost times the line's factor (the lot's when the line keeps none); "." and
// unmarked lines stay as filed, and so does a line without a lot.
TEST_F(SeedLoad, PureLiveSeedLinesShowTheLotsOwnQuantitiesAndPrices) {
  // The lot is 80% pure live seed: the factor of a line that keeps none.
  memory_module *lot = rcredl(db_, low_word(corn_.lot), high_word(corn_.lot));
  ASSERT_NE(lot, nullptr);
  // The lot keeps its purity as a plain percentage, while a line keeps its factor times 100: 80
  // here is the same kind of value as 8000 there.
  fld_put(lot, sg_fld_pls, 0, "80");
  ASSERT_NE(rcwrt(db_, lot), 0);
  sb_free_module(lot);
  const int64_t dma = file_invoice({"S-351"});
  // One row per invoice line, in line order. With 8500 the factor is 0.85: 20 becomes 17, the
  // price 250000 becomes 212500 and the cost 4000 becomes 3400. The third line has no factor and
  // takes the lot's 0.80, giving 16, 200000 and 3200.
  struct line {
    const char *mark, *factor;
    bool lot;
    const char *qo, *qs, *up, *uc;  // shown after loading
    const char *shown_mark;
  } lines[] = {
      {"Y", "8500", true, "17", "17", "212500", "3400", "{{b=checkmark,w.16,d.08}}"},
      {".", "8500", true, "20", "20", "250000", "4000", "."},
      {"Y", "", true, "16", "16", "200000", "3200", "{{b=checkmark,w.16,d.08}}"},
      {"Y", "8500", false, "20", "20", "250000", "4000", "{{b=checkmark,w.16,d.08}}"},
      {"", "8500", true, "20", "20", "250000", "4000", ""},
  };
  memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
  ASSERT_NE(r, nullptr);
  for (int16_t n = 1; n <= 5; ++n) {
    const line &l = lines[n - 1];
    fld_put_dint(r, 2, n, low_word(corn_.item), high_word(corn_.item));
    fld_put_dint(r, 8, n, l.lot ? low_word(corn_.lot) : 0, l.lot ? high_word(corn_.lot) : 0);
    for (const auto &[field, text] : {std::pair<int16_t, const char *>{5, "20"},
                                      {6, "20"},
                                      {9, "250000"},
                                      {31, "4000"},
                                      {32, "L"},
                                      {47, l.mark},
                                      {49, l.factor}})
      fld_put(r, field, n, text);
    fld_put(r, 11, n, "1");
  }
  ASSERT_NE(rcwrt(db_, r), 0);
  sb_free_module(r);
  open(dma);
  as_handler([&](seedinv_block *b) {
    EXPECT_EQ(b->name_error_prompt, 0);
    for (int16_t n = 1; n <= 5; ++n) {
      const line &l = lines[n - 1];
      SCOPED_TRACE(n);
      EXPECT_EQ(seed_text(b, seedinv_QO, n), l.qo);
      EXPECT_EQ(seed_text(b, seedinv_QS, n), l.qs);
      EXPECT_EQ(seed_text(b, seedinv_UP, n), l.up);
      EXPECT_EQ(seed_text(b, seedinv_UC, n), l.uc);
      EXPECT_EQ(seed_text(b, seedinv_PL, n), l.shown_mark);
    }
  });
}

// The lines after an on-screen mix line have their amount on the mix line: only a line outside
// the mix (after a line without an item) is warned of.
TEST_F(SeedLoad, AMixsComponentLinesAreNotWarnedOfAMissingAmount) {
  memory_module *item = rcredl(db_, low_word(corn_.item), high_word(corn_.item));
  ASSERT_NE(item, nullptr);
  fld_put(item, 36, 0, "OSM");
  ASSERT_NE(rcwrt(db_, item), 0);
  sb_free_module(item);
  const int64_t soy = install_.seeds["SOYBEAN"];
  ASSERT_NE(soy, 0);
  struct c {
    const char *name;
    bool outside;  // a line without an item ends the mix before the unextended line
  } cases[] = {{"S-361", false}, {"S-362", true}};
  for (const c &k : cases) {
    SCOPED_TRACE(k.name);
    const int64_t dma = file_invoice({k.name});
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    // Line 1 the mix (CORN, with the amount), then a comment line or none, then a component
    // of soybeans priced and shipped without an amount.
    const int16_t component = k.outside ? 3 : 2;
    if (k.outside) fld_put(r, 7, 2, "a comment");
    fld_put_dint(r, 2, component, low_word(soy), high_word(soy));
    fld_put(r, 6, component, "5");
    fld_put(r, 9, component, "100000");
    ASSERT_NE(rcwrt(db_, r), 0);
    sb_free_module(r);
    // said() searches the whole log, so a warning from the case before must not be there.
    msg_log_clear();
    open(dma);
    EXPECT_EQ(value("SI"), k.name);
    EXPECT_EQ(said("Price extension error"), k.outside);
    // Queued in case the screen asks before it closes. It has to end here so that the next case
    // starts with a screen of its own.
    session_answer("Y");
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
}

// An invoice to a customer billed in another currency (0.75 home units a unit): the record
// and the entry keep home amounts, the screen shows the invoice's with each companion the home
// one; an amount typed gets its home companion; a new invoice is home again, companions hidden.
TEST_F(SeedLoad, ACustomerBilledInAnotherCurrencySeesItsAmountsWithHomeCompanions) {
  // The rate is kept times 1,000,000, so 750000 is 0.75. It is dated before the invoice's 12/20,
  // so it is in force for it.
  ASSERT_TRUE(bill_in_currency(db_, "USD", install_.customer, "CAD", str_date_from_ymd(2026, 11, 1),
                               750000));
  const int64_t dma = file_invoice({"S-371", 0, 0, 50000, 3500, 10000});
  open(dma);
  ASSERT_EQ(value("SI"), "S-371");
  EXPECT_TRUE(w_->pws_flags7 & pws7_foreign_currency);
  // Home amounts divided by 0.75 and rounded: 50000 gives 66667 and 3500 gives 4667. The total is
  // 53500 / 0.75 = 71333, not the sum of the two rounded parts, which would be 71334.
  struct c {
    const char *label, *shown, *home;
  } cases[] = {
      {"UP", "333333", "250000"}, {"AM", "66667", "50000"}, {"TM", "4667", "3500"},
      {"GT", "71333", "53500"},   {"CA", "13333", "10000"}, {"TT", "58000", "43500"},
  };
  for (const c &k : cases) {
    EXPECT_EQ(value(k.label), k.shown) << k.label;
    EXPECT_EQ(value((std::string(k.label) + "$").c_str()), k.home) << k.label << "$";
  }
  // Reads the visibility attribute of the screen record up to its 0xFF separator; "-" there means
  // the prompt is displayed. A missing prompt gives false.
  auto shown = [&](const char *label) {
    const uint16_t p = session_prompt(s_, w_, label);
    const std::string v = p ? fld_text(w_->screen_rec, scr_field::visibility, p) : "";
    return v.substr(0, v.find('\xFF')) == "-";
  };
  EXPECT_TRUE(shown("AM$"));
  EXPECT_TRUE(shown("GT$"));

  // 75.00 typed as the line's amount (the invoice already being changed): 56.25 at home, and
  // the total's companion adds it up.
  as_handler([&](seedinv_block *b) {
    b->changed = 1;
    // StoreCurrency takes the prompt and line from the work space, so they have to point at the
    // amount just typed. 7500 x 0.75 = 5625, and with the tax's 3500 the total's companion becomes
    // 9125.
    w_->cur_prompt = b->pmt_cache[seedinv_AM];
    w_->cur_line = 1;
    seed_put(b, seedinv_AM, "7500");
    EXPECT_EQ(seedinv::StoreCurrency(), 1);
  });
  EXPECT_EQ(value("AM$"), "5625");
  EXPECT_EQ(value("GT$"), "9125") << "56.25 and the tax's 35.00";

  as_handler([&](seedinv_block *b) { b->changed = 0; });
  key(332);
  EXPECT_FALSE(w_->pws_flags7 & pws7_foreign_currency);
  EXPECT_FALSE(shown("AM$"));
  EXPECT_EQ(value("AM$"), "");
  // A home invoice: an amount typed has no companion value, and the prompt after it is left be.
  as_handler([&](seedinv_block *b) {
    w_->cur_prompt = b->pmt_cache[seedinv_AM];
    w_->cur_line = 1;
    const auto next = static_cast<int16_t>(b->pmt_cache[seedinv_AM] + 1);
    // A marker in the prompt after the amount. A conversion that wrote there regardless of the
    // currency would overwrite it.
    fld_put_copy(nullptr, next, 1, "kept");
    seed_put(b, seedinv_AM, "12345");
    EXPECT_EQ(seedinv::StoreCurrency(), 1);
    EXPECT_STREQ(fld_text(nullptr, next, 1), "kept");
  });
  EXPECT_EQ(value("AM$"), "");
}

// The records the invoice lists in its field 12 show in "PI": their number, and the name their
// first record leads to when there is one.
TEST_F(SeedLoad, TheListedRecordsShowTheirNumberAndTheNameTheyLeadTo) {
  const uint16_t file = dadfil(db_, "CR");
  auto record = [&](std::initializer_list<std::pair<int16_t, const char *>> texts, int16_t field,
                    int64_t link) {
    memory_module *r = rcalc(db_, file);
    for (const auto &[f, t] : texts) fld_put(r, f, 1, t);
    if (link) fld_put_dint(r, field, 1, low_word(link), high_word(link));
    const int64_t at = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(at, 0);
    return at;
  };
  const int64_t leads = record({}, 2, install_.customer);  // its field 2 names the customer
  // The name is two links away: field 1 of this record leads to the one above, whose field 2 names
  // the customer. The number comes from field 10.
  const int64_t named = record({{10, "P-77"}}, 1, leads);
  const int64_t plain = record({{10, "P-78"}}, 1, 0);
  // The link exists but ends at a record that names nobody, so the number must stand alone,
  // without a trailing dash.
  const int64_t astray = record({{10, "P-79"}}, 1, record({}, 2, 0));  // leads to no name
  const int64_t dma = file_invoice({"S-381"});
  memory_module *inv = rcredl(db_, low_word(dma), high_word(dma));
  ASSERT_NE(inv, nullptr);
  int16_t n = 0;
  for (int64_t at : {named, plain, astray}) fld_put_dint(inv, 12, ++n, low_word(at), high_word(at));
  ASSERT_NE(rcwrt(db_, inv), 0);
  sb_free_module(inv);
  open(dma);
  EXPECT_EQ(value("PI", 1), "P-77 - Green Acres Farm");
  EXPECT_EQ(value("PI", 2), "P-78");
  EXPECT_EQ(value("PI", 3), "P-79");
  EXPECT_EQ(value("PI", 4), "");
  as_handler([&](seedinv_block *b) {
    EXPECT_EQ(seed_link(b, seedinv_PI, 1), named);
    EXPECT_EQ(seed_link(b, seedinv_PI, 2), plain);
    EXPECT_EQ(seed_link(b, seedinv_PI, 3), astray);
  });
}

// The inventory window key (F7) of a line hands the seed lookups the line's unit (2 characters)
// and package text (96 at most, from the fourth byte on).
TEST_F(SeedLoad, TheInventoryKeyHandsOnTheLinesUnitAndPackage) {
  const std::string long_package(120, 'P');
  const int64_t dma = file_invoice({"S-391"});
  memory_module *inv = rcredl(db_, low_word(dma), high_word(dma));
  ASSERT_NE(inv, nullptr);
  fld_put(inv, 32, 1, "L");
  fld_put(inv, 34, 1, "50LB BAG");
  fld_put_dint(inv, 2, 2, low_word(corn_.item), high_word(corn_.item));
  fld_put(inv, 6, 2, "4");
  fld_put(inv, 32, 2, "KGX");
  fld_put(inv, 34, 2, long_package.c_str());
  ASSERT_NE(rcwrt(db_, inv), 0);
  sb_free_module(inv);
  open(dma);
  // From the number down to the line's item, as the user tabs there.
  for (int i = 0; i < 40 && w_->cur_prompt != block()->pmt_cache[seedinv_IN]; ++i) {
    // The key is handled by the screen's own thread at the prompt it stands on, so the cursor is
    // taken there with real tabs. The loop is limited in case the item is never reached.
    ASSERT_EQ(session_keys(s_, w_, "\t"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ok);
  }
  ASSERT_EQ(w_->cur_prompt, block()->pmt_cache[seedinv_IN]);
  msg_log_clear();
  key(317);
  EXPECT_TRUE(said("No seed inventory window here: L 50LB BAG")) << msg_log_text(0);

  as_handler([&](seedinv_block *) {
    w_->cur_line = 2;
    msg_log_clear();
    EXPECT_EQ(seedinv::show_inv(), 0);
    // Bytes 0 and 1 hold the unit and byte 2 a zero. The package starts at byte 3 and 96
    // characters fill it up to byte 98, so the closing zero is at byte 99. The comparison is by
    // length because the text contains a zero.
    EXPECT_EQ(std::string(w_->func_arg, 3), std::string("KG\0", 3));
    EXPECT_EQ(std::string(w_->func_arg + 3), long_package.substr(0, 96));
    EXPECT_EQ(w_->func_arg[99], 0);
  });
}

TEST_F(SeedLoad, ViewListsWhatTheKeysFindAndLoadsTheOneChosen) {
  for (const char *n : {"S-331", "S-332"}) file_invoice({n});
  open();
  as_handler([&](seedinv_block *) {
    w_->cur_prompt = session_prompt(s_, w_, "NA");
    w_->cur_line = 1;
    fld_put_copy(nullptr, static_cast<int16_t>(w_->cur_prompt.load()), 1, "GREENACRES");
    // Turns the typed customer into the search that the view key below lists from.
    seedinv::setkey();
  });
  msg_script_answer("2");
  key(331);
  msg_script_clear();
  EXPECT_EQ(db_pick_rows(&w_->pick_list), 2);
  EXPECT_EQ(value("SI"), "S-332");
  EXPECT_EQ(value("@"), "Select:");
}

TEST_F(SeedLoad, AnInvoiceBeingFiledIsLoadedOnceTheFilingHasEnded) {
  const int64_t dma = file_invoice({"S-341"});
  open();
  msg_log_clear();
  as_handler([&](seedinv_block *b) {
    // With the event reset and filing_dma naming this record, the block looks as it does while the
    // filing thread is writing it. Both are set before the load, which decides by them whether to
    // wait.
    win_event_reset(b->ev_idle);
    b->filing_dma = dma;
    std::thread filer([b] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      win_event_set(b->ev_idle);
    });
    b->inv_dma = dma;
    // Waits here until the other thread sets the event after 1.2 seconds, long enough for the
    // message to come up, and then loads the record.
    seed_load_invoice(w_, db_);
    filer.join();
    EXPECT_NE(b->inv_rec, nullptr);
    // No real filing thread is there to clear this, so the test does it before the screen carries
    // on.
    b->filing_dma = 0;
  });
  EXPECT_TRUE(said("The record is still filing..."));
  EXPECT_EQ(value("SI"), "S-341");
}

}  // namespace
