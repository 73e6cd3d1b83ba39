// Finding, showing, voiding and deleting filed purchase invoices: next and previous over the
// invoice numbers and their ends, the lists of the two number prompts (a vendor's invoices only,
// a voided one marked), the invoices of other screens never shown, the right to change, the
// search match; a void and an un-void with the ledger and stock after each, a delete of a paid
// invoice, and the period's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/search.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "invoice_fixture.h"

namespace {

using purch_test::InvoiceFiling;

constexpr uint16_t ev_exit = 13;
constexpr int64_t one = 10000;

class InvoiceBrowse : public InvoiceFiling {
 protected:
  void TearDown() override {
    globals_block()->system_flags &= ~gb_sys_refuse_outside_period;
    InvoiceFiling::TearDown();
  }

  // Invoice `number` of vendor filed with one line of the item (4 received at 25.00).
  int64_t filed(const char *number, int64_t vendor = 0, const char *vendor_invoice = "") {
    type(w_, number, {{"4", "4", "Widget", "250000", "10000", true}}, "", "", vendor);
    put(w_, "VI", vendor_invoice);
    const int64_t dma = file(w_);
    EXPECT_NE(dma, 0) << number << " " << msg_log_text(0);
    return dma;
  }
  // A handler run on w with the questions answered in turn.
  void run(PWS *w, int32_t (*handler)(), std::vector<const char *> answers = {}) {
    msg_log_clear();
    msg_script_clear();
    for (const char *a : answers) msg_script_answer(a);
    as_screen(w, [&] { handler(); });
    msg_script_clear();
  }
  void set_flags(int64_t dma, uint16_t flags) {
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    fld_put_dint(r, pi_item_flags, 2, flags, 0);
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  uint16_t flags_of(int64_t dma) { return static_cast<uint16_t>(item(dma, pi_item_flags, 2)); }
  int64_t on_screen() { return block(w_)->doc_dma; }
  // The stock on hand of the item.
  int64_t on_hand() {
    int64_t q = 0;
    for (const auto &[cost, n] : layers()) q += n;
    return q;
  }
  // A number typed into "PI" on a new invoice.
  void type_number(const char *number) {
    run(w_, pi_clear);
    as_screen(w_, [&] {
      w_->cur_prompt = session_prompt(s_, w_, "PI");
      w_->cur_line = 1;
      fld_put(nullptr, static_cast<int16_t>(w_->cur_prompt), 1, number);
      w_->pmt_ctl.exit_code = 1;
      w_->pmt_ctl.end_key = 0;
      pi_invoice();
    });
  }
  // A list from prompt `label` with `typed` in it: the rows, the chosen row (answer) shown.
  std::vector<std::vector<std::string>> list_from(const char *label, const char *typed,
                                                  const char *answer) {
    msg_log_clear();
    msg_script_clear();
    msg_script_answer(answer);
    as_screen(w_, [&] {
      w_->cur_prompt = session_prompt(s_, w_, label);
      w_->cur_line = 1;
      fld_put(nullptr, static_cast<int16_t>(w_->cur_prompt), 1, typed);
      w_->pmt_ctl.exit_code = ev_exit;
      w_->pmt_ctl.end_key = '*';
      if (std::string(label) == "PI")
        pi_invoice();
      else
        pi_vendorinvoice();
    });
    msg_script_clear();
    std::vector<std::vector<std::string>> rows;
    const db_pick_block &pb = w_->pick_list;
    for (int row = 0; row < db_pick_rows(&pb); ++row) {
      rows.emplace_back();
      for (int c = 0; c < 5; ++c) {
        char t[100] = {};
        db_pick_cell(&pb, row, c, t, sizeof t - 1);
        rows.back().push_back(t);
      }
    }
    return rows;
  }
};

// Next and previous walk the invoice numbers; past either end the screen is cleared and says
// so; memos and the invoices of specialized screens are passed over.
TEST_F(InvoiceBrowse, NextAndPreviousStepThroughTheNumbersAndSayTheEnds) {
  const int64_t a = filed("101"), b = filed("102"), c = filed("103");
  ASSERT_TRUE(a && b && c);
  run(w_, pi_clear);
  struct step {
    int32_t (*handler)();
    int64_t reached;  // 0: the end said and the screen cleared
    const char *said;
  } const steps[] = {
      {pi_next, a, nullptr},     {pi_next, b, nullptr},
      {pi_previous, a, nullptr}, {pi_previous, 0, "At beginning of file - no more matches"},
      {pi_next, a, nullptr},     {pi_next, b, nullptr},
      {pi_next, c, nullptr},     {pi_next, 0, "At end of file - no more matches"},
  };
  int i = 0;
  for (const step &s : steps) {
    SCOPED_TRACE(i++);
    run(w_, s.handler);
    EXPECT_EQ(on_screen(), s.reached);
    if (s.reached) {
      EXPECT_EQ(value(w_, "PI"), text(s.reached, pi_fld_number, 0));
      EXPECT_EQ(value(w_, "@"), "Select:");
      EXPECT_EQ(value(w_, "NM"), "ACME");
    } else {
      EXPECT_TRUE(shown(s.said));
      EXPECT_NE(value(w_, "PI"), "101") << "cleared";
      EXPECT_TRUE(value(w_, "DS").empty());
    }
  }

  // A debit memo, a credit memo and a specialized screen's invoice are never reached.
  for (const uint16_t kind : {pi_flag_debit_memo, pi_flag_credit_memo, pi_flag_specialized}) {
    SCOPED_TRACE(kind);
    set_flags(b, kind);
    type_number("101");
    EXPECT_EQ(on_screen(), a);
    run(w_, pi_next);
    EXPECT_EQ(on_screen(), c);
    run(w_, pi_previous);
    EXPECT_EQ(on_screen(), a);
  }
}

// The list of the number prompt lists every invoice; the vendor-invoice prompt's, with a vendor
// on screen, only that vendor's whose number begins with the text; a voided one is marked.
TEST_F(InvoiceBrowse, TheListsKeepToTheTypedTextAndTheVendor) {
  const int64_t a = filed("201", vendor_, "AB-1"), b = filed("202", vendor_, "AB-2");
  const int64_t c = filed("203", other_vendor_, "AB-3"), d = filed("204", vendor_, "XY-1");
  ASSERT_TRUE(a && b && c && d);
  ASSERT_NE(trn_void(db_, entry_of(b)), 0);

  run(w_, pi_clear);
  put_link(w_, "NM", vendor_);
  put(w_, "NM", "ACME");
  auto rows = list_from("VI", "AB", "2");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], "AB-1");
  EXPECT_EQ(rows[0][0], "12/28/26");
  EXPECT_EQ(rows[0][2], "Acme Supply");
  EXPECT_EQ(rows[0][3], "Widget");
  EXPECT_EQ(rows[0][4].substr(rows[0][4].find_first_not_of(' ')), "100.00");
  EXPECT_EQ(rows[1][1], "AB-2");
  EXPECT_EQ(rows[1][4], "  **VOID.**");
  EXPECT_EQ(on_screen(), b) << "the second row is shown";

  run(w_, pi_clear);
  rows = list_from("PI", "20", "4");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2][1], "203");
  EXPECT_EQ(rows[2][2], "Bolt Works");
  EXPECT_EQ(on_screen(), d);
  EXPECT_EQ(value(w_, "VI"), "XY-1");

  // A typed number shows its invoice.
  type_number("203");
  EXPECT_EQ(on_screen(), c);
  EXPECT_EQ(value(w_, "NM"), "BOLT");
}

// Without the right to change, a change of the shown invoice keeps it in select mode; with it,
// the invoice is taken for change under its lock and filed twice over.
TEST_F(InvoiceBrowse, TheRightToChangeAndAChangeFiledTwice) {
  const int64_t a = filed("301");
  ASSERT_NE(a, 0);
  ASSERT_EQ(up_store_set_right(purch_test::clerk, 2, 20, 0xFFFF & ~0x4u), up_ok);
  as_screen(w_, [&] {
    pi_block *b = block(w_);
    b->doc_dma = a;
    b->edit_mode = 1;
    EXPECT_EQ(pi_show_invoice(w_, db_), 0);
    EXPECT_EQ(b->edit_mode, 0);
    EXPECT_EQ(b->changed, 0);
  });
  EXPECT_TRUE(shown("You have insufficient privileges to edit this record."));
  ASSERT_EQ(up_store_set_right(purch_test::clerk, 2, 20, 0xFFFF), up_ok);

  for (const char *description : {"Widget, blue", "Widget, red"}) {
    SCOPED_TRACE(description);
    change(w_, a);
    put(w_, "DS", description);
    EXPECT_EQ(file(w_), a) << msg_log_text(0);
    EXPECT_FALSE(shown("Record is not locked"));
    EXPECT_EQ(text(a, pi_fld_description, 1), description);
  }
  EXPECT_EQ(on_hand(), 4 * one);
  expect_ledger();
}

// The search: an invoice passes when every criterion holds; pi_mmd hands over the matching
// invoices in number order.
TEST_F(InvoiceBrowse, TheSearchMatchesTheInvoicesCriteria) {
  const int64_t a = filed("401", vendor_, "Q-1"), b = filed("402", other_vendor_, "Q-2");
  const int64_t c = filed("403", vendor_, "R-1");
  ASSERT_TRUE(a && b && c);
  struct search_case {
    const char *what;
    uint8_t prompt;
    const char *key;
    std::vector<int64_t> found;
  } const cases[] = {
      {"vendor invoice", 11, "Q", {a, b}}, {"vendor by name", 10, "BOLT", {b}},
      {"number", 9, "403", {c}},           {"description", 34, "WID", {a, b, c}},
      {"nothing", 34, "GADGET", {}},
  };
  for (const search_case &sc : cases) {
    SCOPED_TRACE(sc.what);
    std::vector<int64_t> found;
    as_screen(w_, [&] {
      pi_block *pb = block(w_);
      srch_reset(&pb->search);
      srch_set_key(&pb->search, sc.key, 0, 0);
      srch_find_key(&pb->search, sc.prompt, 0, nullptr, 0, 0);
      for (memory_module *r = pi_mmd(static_cast<uint16_t>(db_), 1); r;
           r = pi_mmd(static_cast<uint16_t>(db_), 0)) {
        found.push_back(pi_find_number(db_, fld_text(r, pi_fld_number, 0), 0));
        sb_free_module(r);
      }
      srch_reset(&pb->search);
    });
    EXPECT_EQ(found, sc.found);
  }
}

// A void keeps the invoice with its voiding entry behind its own and the void bit, as if never
// posted; an un-void files it again on a new entry; a delete of a paid invoice asks first.
TEST_F(InvoiceBrowse, AVoidTakesItBackAndAnUnvoidFilesItAgain) {
  const int64_t a = filed("501");
  ASSERT_NE(a, 0);
  const int64_t first_entry = entry_of(a);
  ASSERT_EQ(on_hand(), 4 * one);

  change(w_, a);
  as_screen(w_, [&] { block(w_)->edit_mode = 0; });
  run(w_, pi_delet, {"V"});
  EXPECT_EQ(flags_of(a) & pi_flag_void, pi_flag_void) << msg_log_text(0);
  std::vector<int64_t> entries = links_of(a, pi_link_tj);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], first_entry);
  trn_entry head{};
  ASSERT_EQ(trn_read(db_, entries[1], &head, nullptr, 0), 0);
  EXPECT_TRUE(head.state & trn_state_voiding);
  EXPECT_EQ(on_hand(), 0);
  for (int64_t account : {payable_, expense_}) {
    int64_t journal = -1;
    EXPECT_EQ(trn_balance(db_, account, &journal), 0);
    EXPECT_EQ(journal, 0) << names_[account];
  }
  EXPECT_EQ(on_screen(), 0) << "the screen is reset";
  // A new invoice has no journal entry to open.
  int32_t opened = -1;
  as_screen(w_, [&] { opened = pi_superedit_tj(); });
  EXPECT_EQ(opened, 0);

  // Shown again, it is voided; voiding it again is refused.
  change(w_, a);
  EXPECT_EQ(block(w_)->void_shown, 1);
  as_screen(w_, [&] { block(w_)->void_shown = 0; });  // as another screen showed it
  run(w_, pi_delet, {"V"});
  EXPECT_TRUE(shown("Document already voided"));

  // Un-void: the voiding entry goes, the invoice is filed on a new entry.
  change(w_, a);
  run(w_, pi_delet, {"U"});
  EXPECT_EQ(flags_of(a) & pi_flag_void, 0) << msg_log_text(0);
  entries = links_of(a, pi_link_tj);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0], first_entry);
  EXPECT_NE(trn_read(db_, first_entry, &head, nullptr, 0), 0) << "the old entry is gone";
  EXPECT_EQ(on_hand(), 4 * one);
  expect_ledger();

  // A paid invoice asks before anything: no leaves it; yes and delete removes it all.
  set_flags(a, pi_flag_paid);
  change(w_, a);
  run(w_, pi_delet, {"N"});
  EXPECT_TRUE(shown("Document is paid. You should un-pay it first. Continue"));
  EXPECT_NE(text(a, pi_fld_number, 0), "?");
  const int64_t entry = entry_of(a);
  change(w_, a);
  run(w_, pi_delet, {"Y", "D"});
  EXPECT_EQ(text(a, pi_fld_number, 0), "?") << msg_log_text(0);
  EXPECT_NE(trn_read(db_, entry, &head, nullptr, 0), 0);
  EXPECT_EQ(on_hand(), 0);
  invoices_[a] = false;
  expect_ledger();
}

// An invoice dated after the period's end asks before it is deleted, or is refused when the
// period check is strict.
TEST_F(InvoiceBrowse, ADateAfterThePeriodEndAsksOrIsRefused) {
  const int64_t a = filed("601");
  ASSERT_NE(a, 0);
  as_screen(w_, [&] {
    memory_module *defaults = block(w_)->kept.defaults;
    ASSERT_NE(defaults, nullptr);
    fld_put(defaults, 2, 25, "12152026");
  });
  struct period_case {
    bool strict;
    std::vector<const char *> answers;
    const char *said;
    bool deleted;
  } const cases[] = {
      {true, {"D"}, "Date is outside current period", false},
      {false, {"D", "N"}, "Date is outside current period - delete anyway", false},
      {false, {"D", "Y"}, "Date is outside current period - delete anyway", true},
  };
  for (const period_case &c : cases) {
    SCOPED_TRACE(c.answers.size());
    if (c.strict)
      globals_block()->system_flags |= gb_sys_refuse_outside_period;
    else
      globals_block()->system_flags &= ~gb_sys_refuse_outside_period;
    type_number("601");
    ASSERT_EQ(on_screen(), a);
    run(w_, pi_delet, c.answers);
    EXPECT_TRUE(shown(c.said)) << msg_log_text(0);
    EXPECT_EQ(text(a, pi_fld_number, 0) == "?", c.deleted);
    if (!c.deleted) {
      EXPECT_EQ(on_screen(), a) << "kept on screen";
      EXPECT_EQ(block(w_)->edit_mode, 0) << "in select mode, as it was";
      EXPECT_EQ(value(w_, "@"), "Select:");
      // The refusal let go of the invoice: another screen takes it for change.
      w2_ = open("PI");
      ASSERT_NE(w2_, nullptr);
      msg_log_clear();
      change(w2_, a);
      EXPECT_FALSE(shown("has this record locked"));
      leave(w2_);
      w2_ = nullptr;
    }
  }
  invoices_[a] = false;
  expect_ledger();
}

// The use count of the memorized invoice an invoice was made from: a void takes its use back,
// an un-void counts it again, a delete takes it back.
TEST_F(InvoiceBrowse, TheMemorizedCountFollowsVoidUnvoidAndDelete) {
  uint16_t memorized_file = 0;
  up_define_table(db_, "MEMORIZE", "1/4008/20", &memorized_file);
  const int64_t memo = record("MEMORIZE", {{1, "MONTHLY"}});
  ASSERT_NE(memo, 0);
  const auto used = [&] { return item(memo, -6, 2); };
  type(w_, "701", {{"4", "4", "Widget", "250000", "10000", true}});
  const int64_t a = file(w_, false, [&](pi_block *b) { b->kept.memo_dma = memo; });
  ASSERT_NE(a, 0);
  EXPECT_EQ(links_of(a, pi_link_memorized), std::vector<int64_t>{memo});
  EXPECT_EQ(used(), 1);
  struct step {
    const char *answer;
    int64_t used;
  } const steps[] = {{"V", 0}, {"U", 1}, {"D", 0}};
  for (const step &st : steps) {
    SCOPED_TRACE(st.answer);
    change(w_, a);
    run(w_, pi_delet, {st.answer});
    EXPECT_EQ(used(), st.used) << msg_log_text(0);
  }
  EXPECT_EQ(text(a, pi_fld_number, 0), "?");
  invoices_[a] = false;
  expect_ledger();
}

// On idle turns a blank invoice takes the next stored number, at most every two seconds.
TEST_F(InvoiceBrowse, TheIdleTurnKeepsTheNextNumber) {
  static std::atomic<uint32_t> now{1000};
  pi_clock.store([] { return now.load(); });
  run(w_, pi_clear);
  // The stored number as another station moves it, and the clock at each idle turn.
  struct tick {
    uint32_t at;
    const char *stored, *shown;
  } const ticks[] = {
      {1000, "5001", "5001"}, {1001, "5002", "5001"}, {1002, "5002", "5002"},
      {900, "5003", "5002"},  {902, "5003", "5003"},
  };
  for (const tick &t : ticks) {
    SCOPED_TRACE(t.at);
    now = t.at;
    ASSERT_EQ(smod_store_number(db_, "pi", "pi", 0, globals_block()->station_id, t.stored), 0);
    as_screen(w_, [] { update_pi_no(); });
    EXPECT_EQ(value(w_, "PI"), t.shown);
  }
  // A shown invoice keeps its number.
  const int64_t a = filed("801");
  type_number("801");
  ASSERT_EQ(on_screen(), a);
  now = 2000;
  as_screen(w_, [] { update_pi_no(); });
  EXPECT_EQ(value(w_, "PI"), "801");
  pi_clock.store(nullptr);
}

// A shown invoice: its payable goes back to the payables account it goes on with, and the
// lines' profit-center accounts come with their texts.
TEST_F(InvoiceBrowse, AShownInvoiceBringsItsPayableAndLineAccounts) {
  const int64_t a = filed("1101");
  ASSERT_NE(a, 0);
  memory_module *r = rcredl(db_, low_word(a), high_word(a));
  ASSERT_NE(r, nullptr);
  fld_put_dint(r, pi_link_pcs, 1, low_word(center_a_), high_word(center_a_));
  ASSERT_NE(rcwrtd(db_, r), 0);
  as_screen(w_, [&] {
    pi_block *b = block(w_);
    b->ap_account = RelGL{};
    b->doc_dma = a;
    b->edit_mode = 0;
    ASSERT_EQ(pi_show_invoice(w_, db_), 1);
    EXPECT_EQ(b->ap_account.gl_account, payable_);
    EXPECT_EQ(b->header_account.gl_account, payable_);
  });
  EXPECT_EQ(link(w_, "TN"), payable_);
  EXPECT_EQ(value(w_, "TT"), "10000");
  EXPECT_EQ(link(w_, "PCS"), center_a_);
  EXPECT_NE(value(w_, "PCS").find('A'), std::string::npos) << value(w_, "PCS");
}

}  // namespace
