// Voiding, un-voiding and deleting a filed invoice with the delete key (F8) on the invoice screen
// of a running session: the record, its journal entries, the stock of its lines and the use count
// of its memorized document read back after each, and the record engine's integrity check; the
// rights (also under automatic keys), the accounting period, the paid question and the void mark.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "post_invoice.h"
#include "programs/common/order_record.h"
#include "pws.h"
#include "record/integrity.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/invoice_company.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/thread_pws.h"

namespace {

using billing_test::clerk;

constexpr uint16_t key_f8 = 318;
constexpr uint32_t right_add = 0x2, right_edit = 0x4, right_void = 0x8, right_change = 0x40,
                   right_delete = 0x80;
constexpr uint32_t all_rights = right_add | right_edit | right_void | right_change | right_delete;
constexpr int64_t fixture_total = 2673;  // "TT" of the fixture invoice
constexpr int64_t shipped = 20000;       // the fixture line ships two roses
constexpr char void_question[] = "V = Void, D = Delete, Q = Quit";
constexpr char unvoid_question[] = "U = Un-void, D = Delete, Q = Quit";

using billing_test::text_at;

class VoidInvoice : public billing_test::invoice_screen_test {
 protected:
  VoidInvoice() : invoice_screen_test(billing_test::sales_build) {}
  static void SetUpTestSuite() { make_suite_company("billing_void_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    invoice_screen_test::SetUp();
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    ASSERT_EQ(get_define_tables(db_), up_ok);
    ASSERT_EQ(ord_define_table(db_), up_ok);
    uint16_t file = 0;
    ASSERT_EQ(up_define_table(db_, ord_memorized_table, "1/4008/20", &file), up_ok);
    memo_file_ = file;
    ASSERT_NO_FATAL_FAILURE(
        file_company("Void", '6', {"VOIDCO", "Void Company", tn_customer}, {"VOID1", "Roses"}));
    ASSERT_TRUE(add_test_stock(db_, item_, 100000, 0, 0, 0, "55000"));
    billing_test::grant_invoice_rights(clerk, all_rights);
    ASSERT_NO_FATAL_FAILURE(open_screen());
    take_messages();
  }

  void TearDown() override {
    si_set_post_fault(si_post_fault::none);
    global_block *gb = globals_block();
    gb->system_flags &= ~gb_sys_refuse_outside_period;
    up_store_set("", "PERIOD START", "");
    msg_script_clear();
    invoice_screen_test::TearDown();
  }

  void put_link(const char *label, int64_t v) { s_.put_link(w_, label, v); }

  // Files an invoice of two roses with their cost, taxed, charged to the customer (paid in full
  // when told), made from the memorized document `memo` (0 = none). -> its address.
  int64_t file_invoice(const char *number, int64_t memo = 0, bool paid = false) {
    new_invoice();
    const text_at texts[] = {
        {"SI", 1, number},  {"NM", 1, "VOIDCO"}, {"DT", 1, "12032026"}, {"IN", 1, "VOID1"},
        {"DS", 1, "Roses"}, {"QO", 1, "2"},      {"QS", 1, "2"},        {"UP", 1, "123456"},
        {"AM", 1, "2469"},  {"TX", 1, "Y"},      {"UC", 1, "55000"},    {"TA", 1, "204"},
        {"TT", 1, "2673"},
    };
    put_texts(texts);
    put_link("NM", customer_);
    put_link("IN", item_);
    put_accounts();
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    b_->cur_tax_rate = 0.0825;
    b_->entered = 1;
    run("file", 319);
    const int64_t dma = find_by_number(number);
    EXPECT_NE(dma, 0) << number << ": " << testing::PrintToString(take_messages());
    if ((memo || paid) && dma) {
      // Made from the template, or paid since, as the record then says.
      si_module_ptr r(rcredl(db_, low_word(dma), high_word(dma)));
      if (memo) fld_put_dint(r.get(), inv_fld_terms, 1, low_word(memo), high_word(memo));
      if (paid) {
        uint8_t v[2];
        put_u16le(v, static_cast<uint16_t>(flags_of(r.get()) | inv_flag_paid));
        fld_put(r.get(), inv_item_flags, 2, reinterpret_cast<const char *>(v));
      }
      EXPECT_NE(rcwrtd(db_, r.release()), 0);
    }
    return dma;
  }

  // A memorized document used `used` times.
  int64_t file_memo(uint16_t used) {
    memory_module *r = rcalc(db_, memo_file_);
    fld_put(r, 1, 1, "VOID TEMPLATE");
    uint8_t v[2];
    put_u16le(v, used);
    fld_put(r, ord_memo_used, 2, reinterpret_cast<const char *>(v));
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0);
    return dma;
  }
  uint16_t times_used(int64_t memo) {
    si_module_ptr r(rcred(db_, low_word(memo), high_word(memo)));
    uint8_t v[2] = {};
    fld_raw_copy(r.get(), ord_memo_used, v, 2);
    return get_u16le(v);
  }

  int32_t links(int64_t invoice_dma) {
    si_module_ptr r = read(invoice_dma);
    return r ? fld_dint_count(r.get(), inv_fld_number) : -1;
  }

  std::vector<trn_line> lines(int64_t entry) {
    trn_entry h = head(entry);
    std::vector<trn_line> l(static_cast<size_t>(h.line_count));
    EXPECT_EQ(trn_read(db_, entry, &h, l.data(), h.line_count), 0);
    return l;
  }
  // What the journal holds on an account, the customer's receivable unless told: one fixture
  // invoice is its total.
  int64_t receivable(const char *account = "1196") { return balance(account); }
  std::map<std::string, int64_t> balances() {
    std::map<std::string, int64_t> out;
    for (const auto &a : accounts_) out[a.first] = receivable(a.first.c_str());
    return out;
  }
  // Units of the item on hand (4 decimals).
  int64_t on_hand() {
    si_module_ptr r = read(item_);
    int64_t q = 0;
    for (int16_t e = 1; e <= fld_text_count(r.get(), 8); ++e)
      q += si_number(si_field_text(r.get(), 8, e));
    return q;
  }
  // The screen holds a new invoice.
  void expect_new_invoice() {
    EXPECT_EQ(s_.value(w_, "@"), "Add:");
    EXPECT_EQ(b_->doc_dma, 0);
    EXPECT_EQ(b_->doc_rec, nullptr);
    EXPECT_EQ(b_->tj_rec, nullptr);
    EXPECT_EQ(s_.value(w_, "DS"), "");
  }

  uint16_t memo_file_ = 0;
};

// A void keeps the invoice on file, flagged void, with its entry voided by a negated one that it
// keeps; the stock comes back and the template's use goes. F8 again on the voided invoice offers
// no second void: answered "V", nothing changes.
TEST_F(VoidInvoice, VoidKeepsTheRecordAndItsNegatedEntryAndASecondVoidChangesNothing) {
  const int64_t memo = file_memo(1);
  const int64_t dma = file_invoice("V-100", memo);
  ASSERT_NE(dma, 0);
  const int64_t entry = link(dma, 1);
  ASSERT_NE(entry, 0);
  ASSERT_EQ(receivable(), fixture_total);
  const int64_t filed_stock = on_hand();

  show(dma);
  press_delete(void_question, "V");
  take_messages();
  expect_new_invoice();

  EXPECT_EQ(find_by_number("V-100"), dma) << "the voided invoice stays on file";
  EXPECT_TRUE(flags(dma) & inv_flag_void);
  EXPECT_EQ(link(dma, 1), entry);
  const int64_t voiding = link(dma, 2);
  ASSERT_NE(voiding, 0);
  EXPECT_TRUE(head(entry).state & trn_state_voided);
  EXPECT_EQ(head(entry).link, voiding);
  EXPECT_TRUE(head(voiding).state & trn_state_voiding);
  const std::vector<trn_line> posted = lines(entry), negated = lines(voiding);
  ASSERT_EQ(negated.size(), posted.size());
  for (size_t i = 0; i < posted.size(); ++i) {
    EXPECT_EQ(negated[i].amount, -posted[i].amount) << "line " << i + 1;
    EXPECT_EQ(negated[i].account, posted[i].account) << "line " << i + 1;
  }
  EXPECT_EQ(receivable(), 0);
  EXPECT_EQ(on_hand() - filed_stock, shipped);
  EXPECT_EQ(times_used(memo), 0);
  EXPECT_TRUE(sound());

  // Shown again, it carries the void mark; F8 asks to un-void or delete, and "V" is neither.
  si_module_ptr before = read(dma);
  show(dma);
  EXPECT_EQ(b_->void_shown, 1);
  EXPECT_EQ(s_.value(w_, "FL").find('0'), 0u);
  press_delete(unvoid_question, "V");
  take_messages();
  EXPECT_EQ(s_.value(w_, "@"), "Select:");
  EXPECT_EQ(b_->doc_dma, dma);
  si_module_ptr after = read(dma);
  EXPECT_EQ(rccmp(before.get(), after.get()), 0);
  EXPECT_EQ(head(entry).state & trn_state_voided, trn_state_voided);
  EXPECT_EQ(trn_read(db_, voiding, nullptr, nullptr, 0), 0) << "still there";
  EXPECT_EQ(receivable(), 0);
  EXPECT_EQ(on_hand() - filed_stock, shipped);
  EXPECT_EQ(times_used(memo), 0);
  EXPECT_TRUE(sound());

  // The record is free again: another workstation may open it for change.
  EXPECT_TRUE(record_free(dma));
}

// Un-void posts the invoice again as it was filed: one live entry with the filed amounts in
// place of the voided one and its voiding entry, the stock taken as filing takes it, and the
// template's use counted again.
TEST_F(VoidInvoice, UnvoidPostsTheInvoiceAgainInPlaceOfTheVoidedEntry) {
  const int64_t memo = file_memo(1);
  const int64_t before_filing = on_hand();
  const int64_t dma = file_invoice("V-200", memo);
  ASSERT_NE(dma, 0);
  const int64_t filing_moved = on_hand() - before_filing;  // what a filing takes from stock
  const int64_t entry = link(dma, 1);
  const std::map<std::string, int64_t> filed = balances();
  show(dma);
  press_delete(void_question, "V");
  const int64_t voiding = link(dma, 2);
  ASSERT_NE(voiding, 0);
  const int64_t voided_stock = on_hand();

  show(dma);
  press_delete(unvoid_question, "U");
  take_messages();
  expect_new_invoice();

  EXPECT_EQ(find_by_number("V-200"), dma);
  EXPECT_EQ(flags(dma) & inv_flag_void, 0);
  const int64_t again = link(dma, 1);
  ASSERT_NE(again, 0);
  EXPECT_NE(again, entry);
  EXPECT_EQ(links(dma), 1) << "no voiding or further entry is named any more";
  EXPECT_NE(trn_read(db_, entry, nullptr, nullptr, 0), 0) << "gone";
  EXPECT_NE(trn_read(db_, voiding, nullptr, nullptr, 0), 0) << "gone";
  EXPECT_EQ(head(again).state, 0);
  EXPECT_EQ(head(again).document, dma);
  EXPECT_EQ(balances(), filed) << "every account as the filing left it";
  EXPECT_EQ(receivable(), fixture_total);
  EXPECT_EQ(on_hand() - voided_stock, filing_moved);
  EXPECT_EQ(times_used(memo), 1);
  EXPECT_EQ(link(dma, 1), again);
  {
    si_module_ptr r = read(dma);
    EXPECT_EQ(fld_dint(r.get(), inv_fld_terms, 1), memo) << "the invoice keeps its template";
  }
  EXPECT_TRUE(sound());

  // Shown again, it is a normal invoice without the void mark.
  show(dma);
  EXPECT_EQ(b_->void_shown, 0);
  EXPECT_EQ(s_.value(w_, "FL").find('0'), std::string::npos);
  EXPECT_EQ(s_.value(w_, "AM"), "2469");
}

// A delete removes the invoice with its journal entries; a live invoice gives its stock and the
// template's use back, a voided one had given them back when it was voided.
TEST_F(VoidInvoice, DeleteRemovesTheInvoiceWithItsEntriesAndLeavesNoStockMoved) {
  struct Case {
    const char *number;
    bool voided_first;
  };
  for (const Case &c : {Case{"V-301", false}, Case{"V-302", true}}) {
    SCOPED_TRACE(c.number);
    const int64_t memo = file_memo(1);
    const int64_t dma = file_invoice(c.number, memo);
    ASSERT_NE(dma, 0);
    const int64_t entry = link(dma, 1);
    const int64_t filed_stock = on_hand();
    int64_t voiding = 0;
    if (c.voided_first) {
      show(dma);
      press_delete(void_question, "V");
      voiding = link(dma, 2);
      ASSERT_NE(voiding, 0);
    }
    show(dma);
    press_delete(c.voided_first ? unvoid_question : void_question, "D");
    take_messages();
    expect_new_invoice();

    EXPECT_EQ(find_by_number(c.number), 0);
    EXPECT_EQ(read(dma), nullptr);
    EXPECT_NE(trn_read(db_, entry, nullptr, nullptr, 0), 0) << "gone";
    if (voiding) {
      EXPECT_NE(trn_read(db_, voiding, nullptr, nullptr, 0), 0) << "gone";
    }
    EXPECT_EQ(receivable(), 0);
    EXPECT_EQ(on_hand() - filed_stock, shipped) << "the roses are back once";
    EXPECT_EQ(times_used(memo), 0) << "the use is given back once";
    EXPECT_TRUE(sound());
  }
}

// The use count of a template that was never counted stays at 0 when its invoice is voided or
// deleted.
TEST_F(VoidInvoice, AUseCountNeverDropsBelowZero) {
  struct Case {
    const char *number, *answer;
  };
  for (const Case &c : {Case{"V-401", "V"}, Case{"V-402", "D"}}) {
    SCOPED_TRACE(c.number);
    const int64_t memo = file_memo(0);
    const int64_t dma = file_invoice(c.number, memo);
    ASSERT_NE(dma, 0);
    show(dma);
    press_delete(void_question, c.answer);
    take_messages();
    EXPECT_EQ(times_used(memo), 0);
    EXPECT_TRUE(sound());
  }
}

// Who may do what: void and un-void need the void right, also for automatic keys; delete needs
// the delete right, also for automatic keys; without the void right the key does nothing for
// typed keys (no question is asked).
TEST_F(VoidInvoice, VoidNeedsTheVoidRightAndDeleteTheDeleteRightAlsoUnderAutomaticKeys) {
  struct Case {
    const char *number;
    uint32_t rights;
    bool automatic;
    const char *answer;  // null: no question may be asked
    bool voided, deleted;
  };
  const uint32_t base = right_add | right_edit | right_change;
  const Case cases[] = {
      {"R-1", base, false, nullptr, false, false},
      {"R-2", base | right_void, false, "D", false, false},
      {"R-3", base | right_void, true, "D", false, false},
      {"R-4", base | right_delete, true, "D", false, true},
      {"R-5", base | right_delete, true, "V", false, false},
      {"R-6", base | right_void, true, "V", true, false},
      {"R-7", base | right_void | right_delete, false, "D", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    billing_test::grant_invoice_rights(clerk, all_rights);
    const int64_t dma = file_invoice(c.number);
    ASSERT_NE(dma, 0);
    const int64_t entry = link(dma, 1);
    const int64_t filed_stock = on_hand();
    billing_test::grant_invoice_rights(clerk, c.rights);
    show(dma);
    press_delete(void_question, c.answer, c.automatic);
    take_messages();
    const bool done = c.voided || c.deleted;
    EXPECT_EQ(s_.value(w_, "@"), done ? "Add:" : "Select:");
    EXPECT_EQ(find_by_number(c.number) != 0, !c.deleted);
    if (!c.deleted) {
      EXPECT_EQ((flags(dma) & inv_flag_void) != 0, c.voided);
    }
    if (c.deleted)
      EXPECT_NE(trn_read(db_, entry, nullptr, nullptr, 0), 0) << "the entry went with it";
    else
      EXPECT_EQ(head(entry).state == 0, !done);
    EXPECT_EQ(on_hand() - filed_stock, done ? shipped : 0);
    EXPECT_TRUE(sound());
  }
}

// An invoice dated after the period's last date is refused outright under the closed-period
// check without the period right; otherwise the user is asked and decides.
TEST_F(VoidInvoice, AnInvoiceOutsideThePeriodIsRefusedUnderTheClosedCheckElseAsked) {
  ASSERT_NE(b_->sys_defaults, nullptr);
  struct Case {
    const char *number;
    bool closed_check, period_right;
    const char *question_answer;  // null: refused outright
    bool voided;
  };
  const Case cases[] = {
      {"P-1", true, false, nullptr, false},
      {"P-2", true, true, "N", false},
      {"P-3", false, false, "N", false},
      {"P-4", false, false, "Y", true},
  };
  global_block *gb = globals_block();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    const int64_t dma = file_invoice(c.number);
    ASSERT_NE(dma, 0);
    as_screen([&] { fld_put(b_->sys_defaults, 2, 25, "11302026"); });
    gb->system_flags = c.closed_check ? gb->system_flags | gb_sys_refuse_outside_period
                                      : gb->system_flags & ~gb_sys_refuse_outside_period;
    b_->any_period_right = c.period_right ? 1 : 0;
    show(dma);
    msg_script_expect(void_question, "V");
    if (c.question_answer)
      msg_script_expect("Date is outside current period - void anyway", c.question_answer);
    press_delete(nullptr, nullptr);
    const std::vector<std::string> m = take_messages();
    bool refused = false;
    for (const std::string &s : m)
      if (s == "Date is outside current period") refused = true;
    EXPECT_EQ(refused, c.question_answer == nullptr) << testing::PrintToString(m);
    EXPECT_EQ((flags(dma) & inv_flag_void) != 0, c.voided);
    EXPECT_EQ(s_.value(w_, "@"), c.voided ? "Add:" : "Select:");
    as_screen([&] { fld_put(b_->sys_defaults, 2, 25, ""); });
  }
  gb->system_flags &= ~gb_sys_refuse_outside_period;
}

// A paid invoice asks first; "no" leaves it as it is and asks nothing more.
TEST_F(VoidInvoice, APaidInvoiceAsksFirstAndNoLeavesItUntouched) {
  const int64_t dma = file_invoice("V-500", 0, true);
  ASSERT_NE(dma, 0);
  ASSERT_TRUE(flags(dma) & inv_flag_paid);
  const int64_t entry = link(dma, 1);
  si_module_ptr before = read(dma);
  show(dma);
  press_delete("Document is paid. You should un-pay it first. Continue", "N");
  take_messages();
  si_module_ptr after = read(dma);
  EXPECT_EQ(rccmp(before.get(), after.get()), 0);
  EXPECT_EQ(head(entry).state, 0);
  EXPECT_EQ(s_.value(w_, "@"), "Select:");

  // "yes" goes on to the void.
  msg_script_expect("Document is paid", "Y");
  press_delete(void_question, "V");
  take_messages();
  EXPECT_TRUE(flags(dma) & inv_flag_void);
  EXPECT_TRUE(sound());
}

// An un-void whose posting fails leaves the invoice voided as it stood: its entry voided again
// and nothing owed.
TEST_F(VoidInvoice, AnUnvoidThatCannotPostLeavesTheInvoiceVoided) {
  const int64_t dma = file_invoice("V-600");
  ASSERT_NE(dma, 0);
  const int64_t entry = link(dma, 1);
  show(dma);
  press_delete(void_question, "V");
  const int64_t voided_stock = on_hand();

  si_set_post_fault(si_post_fault::before_journal);
  show(dma);
  press_delete(unvoid_question, "U");
  si_set_post_fault(si_post_fault::none);
  EXPECT_GE(msg_log_find("could not be un-voided"), 0);
  take_messages();

  EXPECT_TRUE(flags(dma) & inv_flag_void);
  EXPECT_EQ(link(dma, 1), entry);
  const int64_t voiding = link(dma, 2);
  ASSERT_NE(voiding, 0);
  EXPECT_TRUE(head(entry).state & trn_state_voided);
  EXPECT_TRUE(head(voiding).state & trn_state_voiding);
  EXPECT_EQ(trn_read(db_, voiding, nullptr, nullptr, 0), 0) << "still there";
  EXPECT_EQ(receivable(), 0);
  EXPECT_EQ(on_hand(), voided_stock);
  EXPECT_TRUE(sound());

  // Un-voided later, it is posted once.
  show(dma);
  press_delete(unvoid_question, "U");
  take_messages();
  EXPECT_EQ(flags(dma) & inv_flag_void, 0);
  EXPECT_EQ(receivable(), fixture_total);
  EXPECT_TRUE(sound());
}

// A second screen that showed the invoice before the first voided it reads it again on F8: it
// finds it voided and offers no second void.
TEST_F(VoidInvoice, AScreenThatShowedTheInvoiceBeforeItWasVoidedDoesNotVoidItAgain) {
  const int64_t dma = file_invoice("V-900");
  ASSERT_NE(dma, 0);
  PWS *const first = w_;
  PWS *second = s_.open();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(s_.wait(second), session_idle);
  auto on = [&](PWS *w) {
    w_ = w;
    b_ = s_.block(w);
  };
  on(second);
  show(dma);
  on(first);
  show(dma);
  press_delete(void_question, "V");
  take_messages();
  const int64_t entry = link(dma, 1), voiding = link(dma, 2);
  ASSERT_NE(voiding, 0);
  si_module_ptr before = read(dma);
  const int64_t stock = on_hand();

  on(second);
  ASSERT_EQ(flags_of(b_->doc_rec) & inv_flag_void, 0) << "the second screen shows it as it was";
  press_delete(unvoid_question, "V");
  take_messages();
  si_module_ptr after = read(dma);
  EXPECT_EQ(rccmp(before.get(), after.get()), 0);
  EXPECT_EQ(head(entry).link, voiding) << "voided once";
  EXPECT_EQ(trn_read(db_, voiding, nullptr, nullptr, 0), 0) << "still there";
  EXPECT_EQ(receivable(), 0);
  EXPECT_EQ(on_hand(), stock);
  EXPECT_EQ(s_.value(w_, "@"), "Select:");
  EXPECT_TRUE(b_->void_shown);
  EXPECT_TRUE(sound());
  on(first);
}

// A refile that failed after giving the stock back leaves the invoice to be filed again: until
// then F8 does nothing, so that the stock does not come back twice.
TEST_F(VoidInvoice, AnInvoiceWhoseRefileFailedIsFiledAgainBeforeItIsVoided) {
  const int64_t before_filing = on_hand();
  const int64_t dma = file_invoice("V-800");
  ASSERT_NE(dma, 0);
  const int64_t filing_moved = on_hand() - before_filing;  // what a filing takes from stock
  as_screen([&] {
    if (b_->doc_rec) sb_free_module(b_->doc_rec);
    b_->doc_rec = nullptr;
    b_->doc_dma = dma;
    b_->edit_mode = 1;
    si_show_invoice(w_, static_cast<uint16_t>(db_));
    b_->entered = 1;
  });
  ASSERT_EQ(s_.value(w_, "@"), "Change:");
  auto refile = [&] {
    scr_drive_hold hold(w_, "N");
    ASSERT_TRUE(hold.held());
    w_->pmt_ctl.end_key = 319;
    ASSERT_EQ(scr_drive_call(hold.get(), "billing", "file", nullptr, nullptr), drive_ok);
  };
  si_set_post_fault(si_post_fault::before_journal);
  refile();
  si_set_post_fault(si_post_fault::none);
  take_messages();
  ASSERT_EQ(b_->refile_reversed_dma, dma);
  const int64_t given_back = on_hand();

  press_delete(void_question, nullptr);
  EXPECT_GE(msg_log_find("file it again before voiding"), 0);
  take_messages();
  EXPECT_EQ(flags(dma) & inv_flag_void, 0);
  EXPECT_EQ(head(link(dma, 1)).state, 0);
  EXPECT_EQ(on_hand(), given_back);

  refile();
  take_messages();
  show(dma);
  press_delete(void_question, "V");
  take_messages();
  EXPECT_TRUE(flags(dma) & inv_flag_void);
  EXPECT_EQ(receivable(), 0);
  // The refile took the stock as a filing does, and the void gave it back once.
  EXPECT_EQ(on_hand(), given_back + filing_moved + shipped);
  EXPECT_TRUE(sound());
}

// The void mark is painted over a voided invoice only.
TEST_F(VoidInvoice, TheVoidMarkIsPaintedOnlyOverAVoidedInvoice) {
  const int64_t plain = file_invoice("V-701");
  const int64_t voided = file_invoice("V-702");
  ASSERT_NE(plain, 0);
  ASSERT_NE(voided, 0);
  show(voided);
  press_delete(void_question, "V");
  take_messages();
  struct Case {
    int64_t dma;
    uint16_t painted;
  };
  for (const Case &c : {Case{plain, 0}, Case{voided, 1}}) {
    show(c.dma);
    b_->void_painted = 0;
    int32_t result = 0;
    ASSERT_EQ(s_.call(w_, "say_void", nullptr, &result), drive_ok);
    EXPECT_EQ(static_cast<uint16_t>(result), 0xFFFE);
    EXPECT_EQ(b_->void_painted, c.painted);
  }
}

}  // namespace
