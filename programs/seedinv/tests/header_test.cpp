// The seed invoice's header prompts on a seed installation: customers typed into "NA" (status
// codes, holds and the supervisor's password, cash sales, ship-tos, the address line, the
// counter's display, the recall of the last customer), a filed invoice's number typed into "SI",
// and the open sales-order balance of a customer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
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
#include "seed_gl.h"
#include "seed_install.h"
#include "seed_orders.h"
#include "seed_validate.h"
#include "seedinv.h"
#include "seedinv_header.h"
#include "seedinv_load.h"
#include "seedinv_start.h"
#include "testsupport/company_db.h"

namespace {

// The user the fixture signs on as; the hold test grants or withdraws a right under this same
// name, so the two must agree.
constexpr char clerk[] = "CLERK";
constexpr char screen_name[] = "OBZ_SI";
// Set as the supervisor's password by the cases that have one, and typed by the case that gets
// through with it.
constexpr char password[] = "Rosebud";

// Builds a whole installation in a folder of its own for every test and drives the screen two
// ways: by keys, as a user does, and through as_handler, which calls the screen's own functions
// directly. A test opens the screen into w_, and leave() ends it again before the next one is
// opened.
class SeedHeader : public ::testing::Test {
 protected:
  // The order matters: the folder must hold an installation before the session can start on it,
  // and the records can only be filled in once the session has given a database number. A failed
  // ASSERT returns from here at once, so the members behind it keep their initial values.
  void SetUp() override {
    std::string name = "/tmp/seedhead_XXXXXX";
    // mkdtemp writes the final name over the six X's in place, so it needs the string's own
    // writable buffer; the length does not change.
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
    // A fixed work date makes the due dates predictable: 30 days from 12/28/2026 is 01/27/2027,
    // the "01272027" expected further down.
    globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
    // Terms without a description.
    ASSERT_EQ(up_store_set(nullptr, "TERMS NODESC", ";0;0;0;0"), up_ok);
  }

  // Runs after a failed SetUp too, which is why the session is only stopped if it was started.
  // Preferences, sign-on, supervisor password and message script are reset by hand so that nothing
  // one test stored reaches the next.
  void TearDown() override {
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    s_ = nullptr;
    up_sign_on("");
    for (const char *k :
         {"ALLOWCASHSALES", "CUSTOMERHOLDPASSWORD", "FORCESHIPTODROPBOX", "TERMS NODESC"})
      up_store_set(nullptr, k, nullptr);
    acc_set_supervisor_password(nullptr);
    seed_install_forget();
    msg_script_clear();
    // With an error code passed in, remove_all reports a failure there instead of throwing out of
    // the teardown.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // A name record (kind customer) linked to a customer record with the given texts.
  int64_t customer(const char *id, std::vector<std::pair<int16_t, const char *>> name_texts,
                   std::vector<std::pair<int16_t, const char *>> customer_texts,
                   std::vector<int64_t> ship_tos = {}) {
    // The customer record is written first because the name record has to carry its record number.
    // The caller gets the name record's number back, and that is what the "NA" prompt links to.
    memory_module *c = rcalc(db_, dadfil(db_, get_customer_table));
    EXPECT_NE(c, nullptr);
    if (!c) return 0;
    for (const auto &[f, t] : customer_texts) fld_put(c, f, 1, t);
    // Each ship-to is the record number of a name record, stored as a link in field 2, elements 1,
    // 2 and so on, so those names must have been written before.
    for (size_t i = 0; i < ship_tos.size(); ++i)
      fld_put_dint(c, 2, static_cast<int16_t>(i + 1), low_word(ship_tos[i]),
                   high_word(ship_tos[i]));
    const int64_t cust = rcwrt(db_, c);
    sb_free_module(c);
    memory_module *n = rcalc(db_, dadfil(db_, get_name_table));
    fld_put(n, 1, 1, id);
    for (const auto &[f, t] : name_texts) fld_put(n, f, 1, t);
    // Field 1 of the name record gets both the ID text and the link to the customer record.
    fld_put_dint(n, 1, 1, low_word(cust), high_word(cust));
    uint8_t word[2];
    // The record's kind is a binary 16-bit word, low byte first. In the calls here that store
    // binary values under a negative field number, the third argument is the number of bytes, 2
    // for this word, and not an element.
    put_u16le(word, get_name_customer);
    fld_put(n, -2, 2, reinterpret_cast<const char *>(word));
    const int64_t dma = rcwrt(db_, n);
    sb_free_module(n);
    EXPECT_NE(dma, 0);
    return dma;
  }
  // A plain name record (a ship-to address).
  int64_t plain_name(const char *id, const char *name) {
    memory_module *n = rcalc(db_, dadfil(db_, get_name_table));
    fld_put(n, 1, 1, id);
    fld_put(n, 2, 1, name);
    fld_put(n, 4, 1, "9 Dock Rd");
    fld_put(n, 5, 1, "Ames");
    fld_put(n, 6, 1, "IA");
    const int64_t dma = rcwrt(db_, n);
    sb_free_module(n);
    return dma;
  }

  // Tabs forward until the cursor is on the customer prompt, five times at most, so a screen that
  // starts elsewhere fails on the last check instead of looping.
  void open() {
    ASSERT_EQ(session_open(s_, screen_name, &w_), session_ok) << msg_log_text(0);
    for (int n = 0; n < 5 && label_at() != "NA"; ++n) keys("\t");
    ASSERT_EQ(label_at(), "NA");
  }
  // The "Y" is queued before Esc so that a question asked on the way out finds its answer. If none
  // is asked the "Y" stays in the script, which is why callers that go on to script answers clear
  // it first.
  void leave() {
    session_answer("Y");
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    w_ = nullptr;
  }
  // Waits until the session has worked through the keys, so what a test reads next is the settled
  // screen.
  void keys(const char *k) {
    ASSERT_EQ(session_keys(s_, w_, k), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ok);
  }
  // The customer typed as the user types it: the text, then Tab (or an exit key of the prompt).
  void enter_customer(const char *text, char end = '\t') {
    // The exit key is part of the same string as the text; an empty text with '+' sends the plus
    // alone.
    keys((std::string(text) + end).c_str());
  }
  // A label without a prompt gives "(no prompt)", not an empty string, so a comparison with ""
  // cannot pass because the prompt is absent.
  std::string value(const char *label, uint16_t line = 1) {
    const uint16_t p = session_prompt(s_, w_, label);
    if (!p) return "(no prompt)";
    char out[200];
    return session_value(s_, w_, p, line, out, sizeof out);
  }
  // Goes backwards from the current prompt's number to its label through the block's cache. A
  // prompt without a label comes back as "#" and its number, which makes a failed comparison
  // readable.
  std::string label_at() {
    const seedinv_block *b = seedinv_of(w_);
    if (!b) return "";
    const uint16_t p = w_->cur_prompt.load();
    for (int i = 0; i < seedinv_label_count; ++i)
      if (b->pmt_cache[i] == p && seedinv_label_text[i]) return seedinv_label_text[i];
    return "#" + std::to_string(p);
  }
  // Runs f as if the screen itself had called it: the session is held, the handler lock taken and
  // w_ made the current screen, which functions without a screen argument, such as
  // seedinv::invoice(), depend on. The previous screen is put back before the lock is released. An
  // ASSERT inside f only leaves f, so the restoring lines still run.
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
  // The default is kept in the screen record with the prompt number as the element. The text is
  // cut at the first 0xFF; without one, find gives npos and the whole text is returned.
  std::string stored_default(seedinv_label label) {
    std::string t;
    as_handler([&](seedinv_block *b) {
      t = fld_text(w_->screen_rec, scr_field::default_value,
                   static_cast<int16_t>(b->pmt_cache[label]));
    });
    return t.substr(0, t.find('\xFF'));
  }
  bool said(const char *text) { return msg_log_find(text) >= 0; }

  std::string folder_;
  session *s_ = nullptr;
  // Set by opening the screen and null again after leave(); value(), keys() and as_handler() need
  // it set.
  PWS *w_ = nullptr;
  int16_t db_ = 0;
  // The record numbers of the accounts and customers filled in by SetUp, which the tests compare
  // links against.
  seed_installation install_;
  seed_corn corn_;
};

// A table of customers typed into "NA". Every case gets a freshly opened screen with its own
// settings, right and scripted answers, and is then checked for the link taken, the prompts shown,
// the messages and where the cursor stands.
TEST_F(SeedHeader, CustomerEntriesGiveThePromptsAndMessagesOfTheirCustomer) {
  // Written ahead of the customers because their records hold these numbers as ship-to links.
  const int64_t ship_a = plain_name("DOCKA", "Dock A");
  const int64_t ship_b = plain_name("DOCKB", "Dock B");
  const std::vector<std::pair<int16_t, const char *>> address = {
      {2, "Acme Seed"}, {4, "1 Main St"}, {5, "Ames"}, {6, "IA"}, {7, "500101234"}};
  // Field 8 holds the terms and field 3 the credit limit in cents: "500000" is the 5000.0 the
  // first case expects.
  const int64_t acme = customer("ACME", address, {{8, "NET30"}, {3, "500000"}});
  const int64_t canuck =
      customer("CANUCK", {{2, "Maple Farm"}, {4, "2 Rue"}, {5, "Ottawa"}, {6, "ON"}, {7, "K1A0B1"}},
               {{8, "NET30"}});
  // Field 63 holds the status codes, separated by commas: "0" makes the customer inactive, "1,2"
  // puts a hold on it, and "3,4" further down stops charging and asks for a purchase order.
  const int64_t gone = customer("GONE", {{2, "Gone Farm"}}, {{8, "NET30"}, {63, "0"}});
  const int64_t held_c = customer("HELD", {{2, "Held Farm"}}, {{8, "NET30"}, {63, "1,2"}});
  // These terms exist as the preference "TERMS NODESC", but its first part, the description, is
  // empty.
  const int64_t odd = customer("ODD", {{2, "Odd Terms"}}, {{8, "NODESC"}});
  const int64_t cashonly = customer("CASHONLY", {{2, "Cash Only"}}, {{8, "NET30"}, {63, "3,4"}});
  const int64_t one = customer("ONESHIP", {{2, "One Ship"}}, {{8, "NET30"}}, {ship_a});
  const int64_t two = customer("TWOSHIP", {{2, "Two Ship"}}, {{8, "NET30"}}, {ship_a, ship_b});
  (void)gone;
  (void)odd;
  (void)cashonly;

  // One customer entry with everything that must be in place before it and everything expected
  // after it.
  struct Case {
    const char *what;
    const char *typed;
    std::vector<std::pair<const char *, const char *>> settings;
    uint32_t hold_right;                                         // right (4, 27, 4) given
    bool supervisor_password;                                    // a supervisor password is set
    // Matched by a part of the question's text and listed in the order the questions come, so two
    // password attempts are two entries.
    std::vector<std::pair<const char *, const char *>> answers;  // question part, answer
    // The link behind the prompt, not its text: a cash sale leaves 0 here while "NA" still shows
    // the ID that was typed, as the case with "ODD" does.
    int64_t taken;                                               // the value of "NA" after
    std::vector<std::pair<const char *, std::string>> shown;     // prompt values
    std::vector<const char *> messages;
    // Further checks on the block, run under the handler lock; null when the case has none.
    std::function<void(seedinv_block *)> more;
    bool stays = false;  // refused: the cursor stays on "NA"
  };
  // The stored list starts with an empty choice, and 0xFE separates the choices. The literal must
  // be broken after \xFE: the D of DOCKA is a hex digit and would otherwise be read as part of the
  // escape.
  const std::string two_list =
      ";\xFE"
      "DOCKA; - {Dock A, 9 Dock Rd, Ames, IA}\xFE"
      "DOCKB; - {Dock B, 9 Dock Rd, Ames, IA}";
  const Case cases[] = {
      {"a customer on terms: terms, due date and the address line with a 9-digit postal code",
       "ACME",
       {},
       0,
       false,
       {},
       acme,
       {{"NA", "ACME"},
        {"TE", "NET30"},
        {"DU", "01272027"},
        {"#", "ACME, 1 Main St, Ames IA 50010-1234"}},
       {},
       [](seedinv_block *b) {
         EXPECT_EQ(b->cash_sale, 0);
         EXPECT_DOUBLE_EQ(b->credit_limit, 5000.0);
         // This remembered ID is what "+" recalls on a later entry.
         EXPECT_STREQ(b->last_name_text, "ACME");
       }},
      {"a 6-character postal code gets its blank",
       "CANUCK",
       {},
       0,
       false,
       {},
       canuck,
       {{"#", "CANUCK, 2 Rue, Ottawa ON K1A 0B1"}},
       {},
       nullptr},
      {"an inactive customer is refused",
       "GONE",
       {},
       0,
       false,
       {},
       0,
       {{"NA", ""}},
       {"Customer is inactive"},
       nullptr,
       true},
      {"a hold without the right is refused",
       "HELD",
       {},
       0,
       false,
       {},
       0,
       {{"NA", ""}, {"#", ""}},
       {"You are not authorized to proceed."},
       nullptr,
       true},
      {"a hold with the right is asked and taken on yes",
       "HELD",
       {},
       4,
       false,
       {{"authorized to proceed", "Y"}},
       held_c,
       {{"NA", "HELD"}},
       {},
       nullptr},
      {"a hold with the right refused on no",
       "HELD",
       {},
       4,
       false,
       {{"authorized to proceed", "N"}},
       0,
       {{"NA", ""}},
       {},
       nullptr,
       true},
      {"with the password setting two wrong passwords refuse",
       "HELD",
       {{"CUSTOMERHOLDPASSWORD", "Y"}},
       4,
       true,
       {{"authorized to proceed", "Y"},
        {"supervisor password", "guess"},
        {"supervisor password", "again"}},
       0,
       {{"NA", ""}},
       {},
       nullptr,
       true},
      {"with the password setting the supervisor's password lets the hold through",
       "HELD",
       {{"CUSTOMERHOLDPASSWORD", "Y"}},
       4,
       true,
       {{"authorized to proceed", "Y"},
        {"supervisor password", "guess"},
        {"supervisor password", password}},
       held_c,
       {{"NA", "HELD"}},
       {},
       nullptr},
      {"with the password setting and no password set nobody passes",
       "HELD",
       {{"CUSTOMERHOLDPASSWORD", "Y"}},
       4,
       false,
       {{"authorized to proceed", "Y"}},
       0,
       {{"NA", ""}},
       {},
       nullptr,
       true},
      {"terms without a description make a new invoice a cash sale",
       "ODD",
       {},
       0,
       false,
       {},
       0,
       {{"NA", "ODD"}, {"TE", "CASH"}},
       {},
       [](seedinv_block *b) {
         // The empty description makes the terms unusable, so the sale turns to cash: "TE" shows
         // CASH, no customer is linked and the credit limit is 0.
         EXPECT_EQ(b->cash_sale, 1);
         EXPECT_DOUBLE_EQ(b->credit_limit, 0);
       }},
      {"and are refused when cash sales are off",
       "ODD",
       {{"ALLOWCASHSALES", "N"}},
       0,
       false,
       {},
       0,
       {},
       {"Sales to CASH customers not allowed"},
       [](seedinv_block *b) { EXPECT_EQ(b->cash_sale, 0); },
       true},
      {"a customer who may not charge: cash, and the purchase order noted",
       "CASHONLY",
       {},
       0,
       false,
       {},
       0,
       {{"TE", "CASH"}},
       {"Customer is prohibited from charging on account.", "Customer requires Purchase Order"},
       [](seedinv_block *b) {
         // Both status codes take effect on one entry: the sale becomes cash and the purchase
         // order is still noted for the check before filing.
         EXPECT_EQ(b->cash_sale, 1);
         EXPECT_EQ(b->po_required, 1);
       }},
      {"one ship-to fills the ship-to prompt",
       "ONESHIP",
       {},
       0,
       false,
       {},
       one,
       {{"ST", "DOCKA"}},
       {},
       nullptr},
      {"two ship-tos store a choice list",
       "TWOSHIP",
       {},
       0,
       false,
       {},
       two,
       {{"ST", ""}},
       {},
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Settings, password and right are in place before the screen is opened, so the screen runs
    // under them from its start.
    for (const auto &[k, v] : c.settings) ASSERT_EQ(up_store_set(nullptr, k, v), up_ok);
    ASSERT_EQ(acc_set_supervisor_password(c.supervisor_password ? password : nullptr), 0);
    // Stored for every case, with 0 as well, so the right of 4 granted to one hold case does not
    // carry over into the next.
    ASSERT_EQ(up_store_set_right(clerk, 4, 27, c.hold_right), up_ok);
    open();
    // Cleared after opening, so that only messages caused by the customer entry can satisfy the
    // checks below.
    msg_log_clear();
    for (const auto &[q, a] : c.answers) msg_script_expect(q, a);
    enter_customer(c.typed);
    // Nothing pending means every scripted question was really asked. The case with no supervisor
    // password set scripts only the first question and is refused all the same.
    EXPECT_EQ(msg_script_pending(), 0);
    as_handler([&](seedinv_block *b) {
      EXPECT_EQ(seed_link(b, seedinv_NA), c.taken);
      if (c.more) c.more(b);
    });
    for (const auto &[label, v] : c.shown) EXPECT_EQ(value(label), v) << label;
    for (const char *m : c.messages) EXPECT_TRUE(said(m)) << m;
    if (c.stays) {
      EXPECT_EQ(label_at(), "NA") << "the cursor stays on the customer";
    }
    // The comparison goes through std::string because comparing two char pointers would compare
    // addresses.
    if (c.typed == std::string("TWOSHIP")) {
      // Two ship-tos leave the prompt empty and offer the same choices at both prompts; the single
      // ship-to below is filled in directly and stores no list.
      EXPECT_EQ(stored_default(seedinv_ST), two_list);
      EXPECT_EQ(stored_default(seedinv_EU), two_list);
    }
    if (c.typed == std::string("ONESHIP")) {
      EXPECT_EQ(stored_default(seedinv_ST), "");
    }
    leave();
    // Also drops the "Y" from leave() if no question used it, so it cannot answer the next case's
    // first question.
    msg_script_clear();
    for (const auto &[k, v] : c.settings) up_store_set(nullptr, k, nullptr);
  }
}

// The plus is tried first on a screen that remembers nobody, then on one whose remembered ID is
// set to "ACME".
TEST_F(SeedHeader, PlusRecallsTheLastCustomerAndWithNoneIsAnEmptyPrompt) {
  customer("ACME", {{2, "Acme Seed"}}, {{8, "NET30"}});
  open();
  // Nothing remembered: "+" is an empty prompt, a cash sale going on to the order number.
  enter_customer("", '+');
  as_handler([&](seedinv_block *b) {
    EXPECT_EQ(b->cash_sale, 1);
    EXPECT_EQ(seed_link(b, seedinv_NA), 0);
  });
  EXPECT_EQ(value("TE"), "CASH");
  EXPECT_EQ(label_at(), "OO");
  leave();

  open();
  enter_customer("ACME");
  leave();
  open();
  // The remembered text is emptied and then written by hand, so the recall tested below starts
  // from a known ID and not from whatever the screen before left behind.
  as_handler([&](seedinv_block *b) { b->last_name_text[0] = 0; });
  as_handler([&](seedinv_block *b) { std::strcpy(b->last_name_text, "ACME"); });
  enter_customer("", '+');
  EXPECT_EQ(value("NA"), "ACME");
  // The terms come from the customer's record, so the recall runs the full customer entry and does
  // not merely put the ID into the prompt.
  EXPECT_EQ(value("TE"), "NET30");
  leave();
}

// A customer billed in another currency makes the invoice that currency's: the home companions
// show; a new invoice hides them again.
TEST_F(SeedHeader, ACustomerInAnotherCurrencyShowsTheHomeCompanions) {
  const int64_t acme = customer("ACME", {{2, "Acme Seed"}}, {{8, "NET30"}});
  ASSERT_TRUE(bill_in_currency(db_, "USD", acme, "CAD", str_date_from_ymd(2026, 11, 1), 750000));
  // A prompt counts as shown when its visibility text, cut at 0xFF, is "-". A label without a
  // prompt gives an empty text and so counts as not shown.
  auto shown = [&](const char *label) {
    const uint16_t p = session_prompt(s_, w_, label);
    const std::string v = p ? fld_text(w_->screen_rec, scr_field::visibility, p) : "";
    return v.substr(0, v.find('\xFF')) == "-";
  };
  open();
  EXPECT_FALSE(shown("AM$")) << "a new invoice is in home currency";
  enter_customer("ACME");
  // The flag on the screen and the visible companion prompts are checked separately, since both
  // have to change with the customer and change back with the new invoice.
  EXPECT_TRUE(w_->pws_flags7 & pws7_foreign_currency);
  for (const char *l : {"UP$", "AM$", "TM$", "CA$", "GT$"}) EXPECT_TRUE(shown(l)) << l;
  // Cleared: a new invoice, nobody's yet, in home currency again.
  ASSERT_EQ(session_key(s_, w_, 332), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ok);
  EXPECT_FALSE(w_->pws_flags7 & pws7_foreign_currency);
  EXPECT_FALSE(shown("AM$"));
  leave();
}

TEST_F(SeedHeader, TheCounterFillsItsDisplay) {
  customer(
      "ACME",
      {{2, "Acme Seed"}, {4, "1 Main St"}, {5, "Ames"}, {6, "IA"}, {7, "50010"}, {9, "5155550100"}},
      {{8, "NET30"}});
  open();
  // Switched on before the customer is typed, because it is the customer entry that fills the
  // display.
  as_handler([](seedinv_block *b) { b->counter_mode = 1; });
  enter_customer("ACME");
  EXPECT_EQ(value("DN", 1), "Acme Seed");
  EXPECT_EQ(value("DN", 3), "1 Main St");
  // A five-digit postal code stays as it is, while the ten digits of the telephone number on the
  // next display line get their punctuation.
  EXPECT_EQ(value("DN", 4), "Ames, IA 50010");
  EXPECT_EQ(value("DN", 5), "(515)555-0100");
  // The display says CASH although the customer's own terms are NET30. The part in double braces
  // is colour markup and belongs to the stored text.
  EXPECT_EQ(value("DN", 7), "Terms: {{c=iblue}}CASH");
  // Only the first 27 characters are compared: 16 of label and 11 of markup. The rate behind them
  // is left open.
  EXPECT_EQ(value("DN", 8).substr(0, 27), "Sales tax rate: {{c=iblue}}");
  leave();
}

TEST_F(SeedHeader, AFiledNumberLoadsItsInvoiceAndTheOneShownStays) {
  // The invoice table has to be defined before an invoice can be filed in it.
  ASSERT_EQ(si_define_invoice_table(db_), up_ok);
  const int64_t first = seed_install_file_invoice(db_, install_, corn_, {"S-300"});
  const int64_t second = seed_install_file_invoice(db_, install_, corn_, {"S-301"});
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  // A record number handed over here makes the screen open with that invoice already loaded; 0
  // opens a new one.
  pws_preamble()->handoff_dma = first;
  ASSERT_EQ(session_open(s_, screen_name, &w_), session_ok) << msg_log_text(0);
  ASSERT_EQ(value("SI"), "S-300");
  // Does what typing would leave behind, the text in the input buffer and the cursor on "SI", and
  // calls the prompt's function directly without sending keys.
  const auto type_number = [&](const char *number) {
    as_handler([&](seedinv_block *b) {
      str_copy(number, w_->input_buf, sizeof w_->input_buf - 1);
      w_->cur_prompt = b->pmt_cache[seedinv_SI];
      seedinv::invoice();
    });
  };
  // A marker that exists on the screen only. Loading any invoice replaces it, so it tells whether
  // a load took place.
  as_handler([](seedinv_block *b) { seed_put(b, seedinv_PO, "KEEP"); });
  type_number("S-300");
  EXPECT_EQ(value("PO"), "KEEP") << "the invoice shown is not loaded again";
  as_handler([&](seedinv_block *b) { EXPECT_EQ(b->inv_dma, first); });
  // A number that is not on file leaves the loaded invoice in place.
  type_number("S-9");
  as_handler([&](seedinv_block *b) { EXPECT_EQ(b->inv_dma, first) << "no such invoice"; });
  type_number("S-301");
  as_handler([&](seedinv_block *b) { EXPECT_EQ(b->inv_dma, second); });
  EXPECT_EQ(value("SI"), "S-301");
  // The marker is gone, so the second invoice was really loaded and not just its number shown.
  EXPECT_EQ(value("PO"), "");
  leave();
}

// Writes orders that differ in status, customer and lines, and checks that only open lines of open
// orders of the one customer are added, with one order left out on request.
TEST_F(SeedHeader, OpenSalesOrdersAddUpTheirOpenLines) {
  ASSERT_EQ(seed_define_order_table(db_), up_ok);
  const uint16_t file = dadfil(db_, seed_order_table);
  ASSERT_NE(file, 0);
  struct line {
    const char *quantity, *price, *codes;
  };
  // Fields 17, 9 and 62 hold quantity, price and codes by line, field 83 the order's status codes.
  // An empty status leaves field 83 unset.
  const auto order = [&](int64_t cust, const char *status, std::vector<line> lines) {
    memory_module *r = rcalc(db_, file);
    fld_put_dint(r, 1, 1, low_word(cust), high_word(cust));
    if (status[0]) fld_put(r, 83, 1, status);
    for (size_t i = 0; i < lines.size(); ++i) {
      // Record elements count from 1, the vector from 0.
      const auto e = static_cast<int16_t>(i + 1);
      // A null leaves the field absent, which is not the same as "0": a line with no price counts
      // at the smallest price unit, while a price of "0" adds nothing.
      if (lines[i].quantity) fld_put(r, 17, e, lines[i].quantity);
      if (lines[i].price) fld_put(r, 9, e, lines[i].price);
      fld_put(r, 62, e, lines[i].codes);
    }
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0);
    return dma;
  };
  const int64_t cust = install_.customer;
  // 2 x 25.00, and a line without price counted at 1.0: 50.0000 + 0.0003.
  order(cust, "3",
        {{"2", "250000", ""},
         {"3", "400000", "C"},
         {"3", nullptr, ""},
         {"1", "0", ""},
         {nullptr, "100", ""}});
  // These two add nothing because of their statuses, "5" and "1,A", while the "3" above counts.
  // Each would add 1.00 if it were taken in.
  order(cust, "5", {{"1", "10000", ""}});
  order(cust, "1,A", {{"1", "10000", ""}});
  const int64_t edited = order(cust, "", {{"1", "10000", ""}});
  // Another customer's order, equal in amount to the one that is later counted, to show that the
  // balance keeps customers apart.
  order(install_.customer2, "", {{"1", "10000", ""}});
  ASSERT_EQ(session_open(s_, screen_name, &w_), session_ok) << msg_log_text(0);
  // Starts at a value no balance here can have, so a call that leaves the amount alone fails the
  // comparison.
  double amount = -1;
  as_handler([&](seedinv_block *) {
    GetOpenSalesOrderBalance(low_word(cust), high_word(cust), &amount, low_word(edited),
                             high_word(edited));
  });
  EXPECT_DOUBLE_EQ(amount, 50.0 + 3.0 / 10000.0);
  // The amount still holds the first result. The expected 51.0003 shows that the function replaces
  // it; adding to it would give 101.0003.
  as_handler([&](seedinv_block *) {
    GetOpenSalesOrderBalance(low_word(cust), high_word(cust), &amount, 0, 0);
  });
  EXPECT_DOUBLE_EQ(amount, 50.0 + 3.0 / 10000.0 + 1.0) << "the order not excluded counts";
  leave();
}

TEST_F(SeedHeader, TheDateKeepsTheDocumentDateAndWarnsOfAnEntryOutsideThePeriod) {
  ASSERT_EQ(si_define_invoice_table(db_), up_ok);
  // The current period is January 2027; the filed invoice's entry is dated 12/20/2026.
  ASSERT_TRUE(put_system_default(db_, 24, "01012027"));
  // Defaults 24 and 25 are the first and last day of the current period, so both 12/20/2026 and
  // the typed 12/28/2026 lie before it.
  ASSERT_TRUE(put_system_default(db_, 25, "01312027"));
  const int64_t dma = seed_install_file_invoice(db_, install_, corn_, {"S-400"});
  ASSERT_NE(dma, 0);
  struct Case {
    const char *what;
    bool loaded;
    const char *flags;
    bool noted, warned;
  };
  // The first case types a date outside the period and still expects no warning: what is warned of
  // is the date of a loaded invoice's entry, not the date typed.
  const Case cases[] = {
      {"a new invoice's date is kept", false, "", true, false},
      {"a loaded invoice's entry outside the period is warned of", true, "", true, true},
      {"flag 7 keeps the date from being taken", true, "7", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The noted date outlives a screen, so it is emptied for each case; otherwise the flag 7 case
    // would find the date of the case before.
    acc_note_date("");
    pws_preamble()->handoff_dma = c.loaded ? dma : 0;
    ASSERT_EQ(session_open(s_, screen_name, &w_), session_ok) << msg_log_text(0);
    msg_log_clear();
    as_handler([&](seedinv_block *b) {
      seed_put(b, seedinv_FL, c.flags);
      // Emptied so that the due date checked at the end can only come from the call to date(). It
      // is worked out in all three cases, with flag 7 too.
      seed_put(b, seedinv_DU, "");
      seed_put(b, seedinv_DT, "12282026");
      str_copy("12282026", w_->input_buf, sizeof w_->input_buf - 1);
      w_->cur_prompt = b->pmt_cache[seedinv_DT];
      // Emptied along with the noted date above, so that both copies show whether date() took the
      // new one.
      b->date_text[0] = 0;
      seedinv::date();
      EXPECT_STREQ(b->date_text, c.noted ? "12282026" : "");
      EXPECT_STREQ(acc_noted_date(), c.noted ? "12282026" : "");
    });
    EXPECT_EQ(said("Original document date is outside current period"), c.warned);
    EXPECT_EQ(value("DU"), "01272027") << "the due date under NET30";
    leave();
  }
}

// The same function is called on page 3, where it fills both blocks, and on page 1, where it must
// leave an emptied block empty.
TEST_F(SeedHeader, PageThreeFillsTheCustomerAndCompanyBlocks) {
  customer("ACME", {{2, "Acme Seed"}, {4, "1 Main St"}, {5, "Ames"}, {6, "IA"}, {7, "500101234"}},
           {{8, "NET30"}});
  customer("OWNCO", {{2, "Own Seed Co"}, {4, "5 Mill Rd"}, {5, "Ottawa"}, {6, "ON"}, {7, "K1A0B1"}},
           {});
  // Default 40 names the company's own name record by its ID, from which the "US" block is filled.
  ASSERT_TRUE(put_system_default(db_, 40, "OWNCO"));
  open();
  enter_customer("ACME");
  as_handler([&](seedinv_block *) {
    acc_goto_page(3);
    seedinv::fill_name_blocks();
  });
  EXPECT_EQ(value("CU", 1), "Acme Seed");
  EXPECT_EQ(value("CU", 2), "1 Main St");
  EXPECT_EQ(value("CU", 3), "Ames, IA 50010-1234");
  EXPECT_EQ(value("US", 1), "Own Seed Co");
  EXPECT_EQ(value("US", 3), "Ottawa, ON K1A 0B1");
  as_handler([&](seedinv_block *b) {
    // Without emptying the block first, the text filled in on page 3 would still stand there and
    // the check for page 1 would prove nothing.
    seed_put(b, seedinv_CU, "");
    acc_goto_page(1);
    seedinv::fill_name_blocks();
  });
  EXPECT_EQ(value("CU", 1), "") << "only on page 3";
  leave();
}

TEST_F(SeedHeader, ALoadedInvoiceTakesItsCustomersAccountAndKeepsItsTaxWithoutARate) {
  ASSERT_EQ(si_define_invoice_table(db_), up_ok);
  // GREENACRES linked to a customer record with its own account.
  memory_module *c = rcalc(db_, dadfil(db_, get_customer_table));
  ASSERT_NE(c, nullptr);
  // Fields 2 and 34 and the account link in field 4 are the values expected in the block once the
  // invoice is loaded.
  fld_put(c, 2, 1, "K");
  fld_put(c, 34, 1, "F34");
  fld_put_dint(c, 4, 1, low_word(install_.ar_account), high_word(install_.ar_account));
  const int64_t cust = rcwrt(db_, c);
  sb_free_module(c);
  memory_module *n = rcredl(db_, low_word(install_.customer), high_word(install_.customer));
  ASSERT_NE(n, nullptr);
  // Points the customer that SetUp created at the new customer record; done before the invoice is
  // opened, since loading follows this link to the account.
  fld_put_dint(n, 1, 1, low_word(cust), high_word(cust));
  ASSERT_NE(rcwrtd(db_, n), 0);
  // An invoice that keeps no tax rate (item -18 is 0) though its entry has the tax.
  const int64_t dma = seed_install_file_invoice(db_, install_, corn_, {"S-500"});
  ASSERT_NE(dma, 0);
  memory_module *inv = rcredl(db_, low_word(dma), high_word(dma));
  ASSERT_NE(inv, nullptr);
  // Two zero bytes for the binary rate. The tax of 35.00 then cannot be worked out from the
  // invoice and has to come from its entry.
  const char zero[2] = {0, 0};
  fld_put(inv, -18, 2, zero);
  ASSERT_NE(rcwrtd(db_, inv), 0);
  pws_preamble()->handoff_dma = dma;
  ASSERT_EQ(session_open(s_, screen_name, &w_), session_ok) << msg_log_text(0);
  as_handler([&](seedinv_block *b) {
    EXPECT_EQ(b->inv_dma, dma);
    EXPECT_EQ(b->cust_acct.gl_account, install_.ar_account);
    EXPECT_STREQ(b->cust_acct_text, seed_install_ar);
    EXPECT_STREQ(b->cust_f2, "K");
    EXPECT_STREQ(b->cust_f34, "F34");
  });
  EXPECT_EQ(value("TM"), "3500") << "the entry's tax stays";
  // 500.00 of goods and the 35.00 of tax that was kept, in cents.
  EXPECT_EQ(value("GT"), "53500");
  leave();
}

// Each case starts from an invoice that would pass, changes it in one respect and calls
// seed_validate directly. It checks the result, the message and, where there is a message, the
// prompt and line the cursor was moved to.
TEST_F(SeedHeader, EachCheckBeforeFilingRefusesAloneWithItsMessageAndCursor) {
  // Field 36 holds the item's classes: NSD marks an item that needs no lot, OSM a mix whose
  // following lines are its components.
  const auto item = [&](const char *number, const char *classes) {
    memory_module *r = rcalc(db_, dadfil(db_, get_item_table));
    fld_put(r, 1, 1, number);
    fld_put(r, 36, 1, classes);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  };
  const int64_t nsd = item("BAGS", "NSD"), mix = item("MIX", "OSM");
  // A limit of 100.00, to be read together with the open order below: quantity 1 at 800000, which
  // is 80.00 with four decimals.
  const int64_t limited = customer("LIMITED", {{2, "Limited Farm"}}, {{3, "10000"}});
  // An open order of 80.00 for the limited customer.
  ASSERT_EQ(seed_define_order_table(db_), up_ok);
  memory_module *o = rcalc(db_, dadfil(db_, seed_order_table));
  ASSERT_NE(o, nullptr);
  fld_put_dint(o, 1, 1, low_word(limited), high_word(limited));
  fld_put(o, 17, 1, "1");
  fld_put(o, 9, 1, "800000");
  ASSERT_NE(rcwrt(db_, o), 0);
  sb_free_module(o);
  using setup = std::function<void(seedinv_block *)>;
  // Fills one invoice line on the screen. The lot link is kept under the prompt number that
  // follows "IN", so item and lot are put separately; a lot of 0 is a line without one.
  const auto line = [](seedinv_block *b, int16_t n, int64_t item_link, int64_t lot, const char *qs,
                       const char *up, const char *am) {
    seed_put(b, seedinv_IN, "X", n);
    seed_put_link(b, seedinv_IN, item_link, n);
    fld_put_dint(nullptr, static_cast<int16_t>(b->pmt_cache[seedinv_IN] + 1), n, low_word(lot),
                 high_word(lot));
    seed_put(b, seedinv_QS, qs, n);
    seed_put(b, seedinv_UP, up, n);
    seed_put(b, seedinv_AM, am, n);
  };
  struct Case {
    const char *what;
    setup set;
    const char *message;  // null: passes (or refused without a message with refused)
    seedinv_label cursor;
    int16_t cursor_line;
    bool refused;
    std::vector<std::pair<const char *, const char *>> answers = {};
  };
  const Case cases[] = {
      {"a valid invoice passes", [](seedinv_block *) {}, nullptr, seedinv_NA, 1, false},
      {"a name error left by a prompt",
       [](seedinv_block *b) { b->name_error_prompt = b->pmt_cache[seedinv_SA]; }, "Name error",
       seedinv_SA, 1, true},
      {"no customer and no order", [](seedinv_block *b) { seed_put_link(b, seedinv_NA, 0); },
       "Name error", seedinv_NA, 1, true},
      {"an account error",
       [](seedinv_block *b) {
         b->acct_error_prompt = b->pmt_cache[seedinv_LG];
         b->acct_error_line = 3;
       },
       "Account error", seedinv_LG, 3, true},
      {"an inventory error",
       [](seedinv_block *b) {
         b->inv_error_prompt = b->pmt_cache[seedinv_IN];
         b->inv_error_line = 2;
       },
       "Inventory error", seedinv_IN, 2, true},
      {"no number", [](seedinv_block *b) { seed_put(b, seedinv_SI, ""); }, "Invoice number error",
       seedinv_SI, 1, true},
      {"the void flag typed", [](seedinv_block *b) { seed_put(b, seedinv_FL, "0"); },
       "You must use F8 to void a document", seedinv_FL, 1, true},
      {"a seed line without lot",
       [&](seedinv_block *b) {
         line(b, 1, nsd, 0, "5", "", "");
         line(b, 2, corn_.item, 0, "5", "", "");
       },
       "Lot number required.\r(Non-seed items without lots\rrequire a variety status of NSD.)",
       seedinv_IN, 2, true},
      {"flag 7 leaves the lots alone",
       [&](seedinv_block *b) {
         seed_put(b, seedinv_FL, "7");
         line(b, 1, corn_.item, 0, "5", "", "");
       },
       nullptr, seedinv_NA, 1, false},
      {"a purchase order required", [](seedinv_block *b) { b->po_required = 1; },
       "Customer requires purchase order", seedinv_PR, 1, true},
      {"a priced line without amount",
       [&](seedinv_block *b) { line(b, 1, corn_.item, corn_.lot, "20", "250000", ""); },
       "Price extension error", seedinv_UP, 1, true},
      {"the lines after a mix line are not extended but their quantity is tested",
       [&](seedinv_block *b) {
         line(b, 1, mix, corn_.lot, "1", "10000", "10000");
         line(b, 2, corn_.item, corn_.lot, "20", "250000", "");
         line(b, 3, corn_.item, corn_.lot, "0", "250000", "500");
       },
       "Quantity Shipped is zero but line has an extended price", seedinv_QS, 3, true},
      {"a profit center that names none",
       [](seedinv_block *b) {
         seed_put(b, seedinv_DP, "ZZ");
         // The text is on the screen but no account part stands behind it, which is how a profit
         // center that names nothing looks to the check.
         b->pc_relgl = RelGL{};
       },
       "Default Profit Center invalid", seedinv_DP, 1, true},
      {"a location outside the limit",
       [&](seedinv_block *b) {
         std::strcpy(b->limit_location, "WEST");
         // A complete line, 20 at 25.00 making 500.00, so that no earlier check stops the invoice
         // before the location in the "PK" text is compared with the limit.
         line(b, 1, corn_.item, corn_.lot, "20", "250000", "500000");
         seed_put(b, seedinv_PK, "50LB BAG EAST", 1);
       },
       "You are limited to location(s) WEST", seedinv_PK, 1, true},
      {"over the credit limit, answered no",
       [&](seedinv_block *b) {
         seed_put_link(b, seedinv_NA, limited);
         // 200.00 is over the limit of 100.00 even without the open order, so the question comes
         // and the scripted answer decides.
         seed_put(b, seedinv_TT, "20000");
       },
       nullptr,
       seedinv_NA,
       1,
       true,
       {{"credit limit", "N"}}},
      {"over the credit limit, filed anyway",
       [&](seedinv_block *b) {
         seed_put_link(b, seedinv_NA, limited);
         seed_put(b, seedinv_TT, "20000");
       },
       nullptr,
       seedinv_NA,
       1,
       false,
       {{"credit limit", "Y"}}},
      {"within the limit with its open orders no question",
       [&](seedinv_block *b) {
         seed_put_link(b, seedinv_NA, limited);
         // 10.00 and the open order's 80.00 make 90.00, which stays within 100.00, so no question
         // may come.
         seed_put(b, seedinv_TT, "1000");
       },
       nullptr, seedinv_NA, 1, false},
      {"open orders count against the limit",
       [&](seedinv_block *b) {
         seed_put_link(b, seedinv_NA, limited);
         // 50.00 alone would fit, but with the open 80.00 it makes 130.00 and the question is
         // asked.
         seed_put(b, seedinv_TT, "5000");
       },
       nullptr,
       seedinv_NA,
       1,
       true,
       {{"credit limit", "N"}}},
      {"at DUNMERE open orders do not count",
       [&](seedinv_block *b) {
         // With this site key the same 50.00 is compared without the open order and passes
         // unasked. The loop removes the key after the case.
         up_store_set(nullptr, "SITE KEY", "DUNMERE");
         seed_put_link(b, seedinv_NA, limited);
         seed_put(b, seedinv_TT, "5000");
       },
       nullptr, seedinv_NA, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    open();
    msg_log_clear();
    for (const auto &[q, a] : c.answers) msg_script_expect(q, a);
    int32_t result = -1;
    // Copied while the lock is held, because the cursor can move again once the screen goes on by
    // itself.
    uint16_t cursor = 0, cursor_line = 0, expected = 0;
    as_handler([&](seedinv_block *b) {
      // Number and customer make the plain valid invoice; the case's own change comes after them
      // so that it can take either away again.
      seed_put(b, seedinv_SI, "S-700");
      seed_put_link(b, seedinv_NA, install_.customer);
      c.set(b);
      // The cursor starts from a known place, so a case that expects another prompt or line shows
      // that the check moved it.
      w_->cur_prompt = b->pmt_cache[seedinv_NA];
      w_->cur_line = 1;
      w_->pws_flags1 &= ~pws1_stay;
      result = seed_validate(w_, 0, db_);
      cursor = w_->cur_prompt.load();
      cursor_line = w_->cur_line.load();
      // Prompt numbers belong to the opened screen, so the expected label is translated here while
      // the block is at hand.
      expected = b->pmt_cache[c.cursor];
      // What the case typed goes with the screen.
      for (seedinv_label l : {seedinv_IN, seedinv_QS, seedinv_UP, seedinv_AM})
        for (int16_t n = 1; n <= 3; ++n) seed_put(b, l, "", n);
      // Zero means no error noted. Without this the errors a case planted would still be standing
      // when the screen is left.
      b->name_error_prompt = b->acct_error_prompt = b->inv_error_prompt = 0;
    });
    up_store_set(nullptr, "SITE KEY", nullptr);
    EXPECT_EQ(result, c.refused ? 1 : 0);
    EXPECT_EQ(msg_script_pending(), 0);
    if (c.message) {
      EXPECT_TRUE(said(c.message)) << c.message;
      EXPECT_EQ(cursor, expected);
      EXPECT_EQ(cursor_line, c.cursor_line);
    }
    leave();
    msg_script_clear();
  }
}

// Posts two invoices and compares the transaction line by line, in order, with signs: credits are
// negative. The same positions must also be noted in the invoice record.
TEST_F(SeedHeader, TheGlTransactionOfAnInvoiceBalancesLineByLine) {
  ASSERT_EQ(si_define_invoice_table(db_), up_ok);
  const int64_t freight = install_.card_account;  // an account of its own for the line without item
  memory_module *mix_item = rcalc(db_, dadfil(db_, get_item_table));
  fld_put(mix_item, 1, 1, "MIX");
  fld_put(mix_item, 36, 1, "OSM");
  const int64_t mix = rcwrt(db_, mix_item);
  sb_free_module(mix_item);
  struct Case {
    const char *what;
    bool with_mix;
  };
  for (const Case &c :
       {Case{"a seed line, a line without item, tax with VAT, a rounding rest", false},
        Case{"a mix: sales on the mix line, the cost on its component", true}}) {
    SCOPED_TRACE(c.what);
    open();
    // Serves only as the place where the posting notes its line numbers; this test does not write
    // it to the file, so it has to be freed on both ways out of the loop.
    memory_module *inv = rcalc(db_, dadfil(db_, inv_table_name));
    ASSERT_NE(inv, nullptr);
    int64_t entry = 0;
    as_handler([&](seedinv_block *b) {
      // Links the accounts of one line. Cost and inventory accounts are linked only where a unit
      // cost is given, so a line without one posts sales alone.
      const auto put_line = [&](int16_t n, int64_t item, const char *qs, const char *up,
                                const char *am, const char *uc, int64_t sales) {
        seed_put(b, seedinv_DE, "line", n);
        seed_put_link(b, seedinv_IN, item, n);
        if (item == corn_.item)
          fld_put_dint(nullptr, static_cast<int16_t>(b->pmt_cache[seedinv_IN] + 1), n,
                       low_word(corn_.lot), high_word(corn_.lot));
        seed_put(b, seedinv_QS, qs, n);
        seed_put(b, seedinv_QO, qs, n);
        seed_put(b, seedinv_UP, up, n);
        seed_put(b, seedinv_AM, am, n);
        seed_put(b, seedinv_UC, uc, n);
        seed_put_link(b, seedinv_LG, sales, n);
        if (uc[0]) {
          seed_put_link(b, seedinv_UC, corn_.cost_account, n);
          seed_put_link(b, seedinv_HI, corn_.inventory_account, n);
        }
      };
      seed_put(b, seedinv_DT, "12282026");
      seed_put_link(b, seedinv_NA, install_.customer);
      seed_put_link(b, seedinv_TG, install_.tax_account);
      seed_put_link(b, seedinv_TN, install_.ar_account);
      seed_put_link(b, seedinv_CC, install_.cash_account);
      b->tax_acct = RelGL{install_.tax_account + 0, 0, 0, 0, 0, 0};
      if (c.with_mix) {
        put_line(1, mix, "1", "500000", "50000", "", corn_.sales_account);
        // The component has no amount of its own but a cost: 20 at 4000, which is 0.40 with four
        // decimals, gives 8.00, the 800 expected below.
        put_line(2, corn_.item, "20", "0", "0", "4000", corn_.sales_account);
        seed_put(b, seedinv_TM, "");
        seed_put(b, seedinv_TT, "50000");
      } else {
        put_line(1, corn_.item, "20", "250000", "50000", "4000", corn_.sales_account);
        put_line(2, 0, "", "1000", "1000", "", freight);
        // 35.00 of tax, 5.00 of it VAT on the freight line.
        seed_put(b, seedinv_VX, "N", 1);
        seed_put(b, seedinv_VX, "Y", 2);
        seed_put(b, seedinv_VT, "500", 2);
        // The tax total includes the VAT, so 3500 splits into 500 of VAT and 3000 of other tax in
        // the expected lines.
        seed_put(b, seedinv_TM, "3500");
        seed_put(b, seedinv_TT, "54499");  // a cent short of the parts
      }
      seed_gl_posting p{w_, db_, false, inv, nullptr, nullptr, 0, RelGL{}, 0};
      entry = seed_gl_transaction(p);
    });
    EXPECT_NE(entry, 0) << msg_log_text(msg_log_count() - 1);
    struct expected {
      int64_t amount, account;
    };
    std::vector<expected> want;
    std::vector<std::pair<int16_t, const char *>> numbers;
    if (c.with_mix) {
      // The mix's sales stand on its own line, the component posts a sales line of 0, and the cost
      // pair comes from the component.
      want = {{-50000, corn_.sales_account},
              {0, corn_.sales_account},
              {800, corn_.cost_account},
              {-800, corn_.inventory_account},
              {50000, install_.ar_account}};
      numbers = {{11, "1"}, {31, "0"}};
    } else {
      // 500.00, 10.00 and 35.00 make 545.00, but the receivable is 544.99, so the last line puts
      // the missing cent on the cash account to bring the sum to 0.
      want = {{-50000, corn_.sales_account},   {800, corn_.cost_account},
              {-800, corn_.inventory_account}, {-1000, freight},
              {-500, install_.tax_account},    {-3000, install_.tax_account},
              {54499, install_.ar_account},    {1, install_.cash_account}};
      numbers = {{11, "1"}, {12, "2"}, {13, "3"}, {116, "5"}, {14, "6"}, {15, "7"}, {16, "8"}};
    }
    const trn_line *l = seed_gl_last_lines();
    int64_t sum = 0;
    size_t k = 0;
    // The list has no count; it ends at the entry whose account is the end marker, and k is then
    // the number of lines posted.
    for (; l[k].account != trn_end_of_lines && k < 20; ++k) {
      sum += l[k].amount;
      // Stops the test before a surplus line would read past the end of the expected ones.
      ASSERT_LT(k, want.size());
      EXPECT_EQ(l[k].amount, want[k].amount) << "line " << k + 1;
      EXPECT_EQ(l[k].account, want[k].account) << "line " << k + 1;
      for (int64_t center : l[k].center) EXPECT_EQ(center, 0) << "line " << k + 1;
      EXPECT_EQ(l[k].job, 0);
    }
    EXPECT_EQ(k, want.size());
    EXPECT_EQ(sum, 0) << "the block balances";
    for (const auto &[field, n] : numbers) {
      // Sales, cost and inventory positions are kept for each invoice line, here the first, while
      // tax, receivable and rounding exist once per invoice and use element 0.
      const int16_t element = field == 11 || field == 12 || field == 13 || field == 31 ? 1 : 0;
      const std::string got = fld_text(inv, field, element);
      EXPECT_EQ(got.substr(0, got.find('\xFF')), n) << "field " << field;
    }
    EXPECT_EQ(fld_dint(inv, 1, 1), entry);
    // Without an entry there is no head to read, so the record is freed, the screen left and the
    // next case tried.
    if (!entry) {
      sb_free_module(inv);
      leave();
      continue;
    }
    trn_entry head{};
    // With no line buffer and a count of 0 only the head is asked for, which is enough to see that
    // the customer is on the entry.
    EXPECT_EQ(trn_read(db_, entry, &head, nullptr, 0), 0);
    EXPECT_EQ(head.name, install_.customer);
    sb_free_module(inv);
    leave();
  }
}

// The same amount is checked twice against one customer: once with the filed invoice loaded, whose
// receivable is already in the balance, and once as a new invoice.
TEST_F(SeedHeader, RefilingDoesNotCountTheInvoicesOwnAmountAgainstTheLimit) {
  ASSERT_EQ(si_define_invoice_table(db_), up_ok);
  // GREENACRES: a limit of 600.00 and a balance of 535.00, the filed invoice's receivable.
  memory_module *c = rcalc(db_, dadfil(db_, get_customer_table));
  ASSERT_NE(c, nullptr);
  fld_put(c, 3, 1, "60000");
  uint8_t balance[8];
  // The balance is a binary 64-bit number of cents, so it is stored under its negative field
  // number with its length of 8 bytes.
  put_i64le(balance, 53500);
  fld_put(c, -16, 8, reinterpret_cast<const char *>(balance));
  const int64_t cust = rcwrt(db_, c);
  sb_free_module(c);
  memory_module *n = rcredl(db_, low_word(install_.customer), high_word(install_.customer));
  ASSERT_NE(n, nullptr);
  fld_put_dint(n, 1, 1, low_word(cust), high_word(cust));
  ASSERT_NE(rcwrtd(db_, n), 0);
  const int64_t dma = seed_install_file_invoice(db_, install_, corn_, {"S-800"});
  ASSERT_NE(dma, 0);
  // Refiled, the invoice's own 535.00 is taken out of the balance before the new 535.00 goes in,
  // and 535.00 fits the limit of 600.00. A new invoice comes on top of the balance, making
  // 1070.00, and the question is asked.
  for (const bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "the filed invoice refiled" : "a new invoice of the same amount");
    pws_preamble()->handoff_dma = loaded ? dma : 0;
    ASSERT_EQ(session_open(s_, screen_name, &w_), session_ok) << msg_log_text(0);
    msg_script_clear();  // no answer left over from leaving the screen before
    msg_script_expect("credit limit", "N");
    int32_t result = -1;
    as_handler([&](seedinv_block *b) {
      seed_put(b, seedinv_SI, "S-800");
      seed_put_link(b, seedinv_NA, install_.customer);
      seed_put(b, seedinv_TT, "53500");
      b->doc_flags = 0;  // terms on account: the limit is checked
      result = seed_validate(w_, 0, db_);
      EXPECT_DOUBLE_EQ(b->credit_limit, 600.0);
      EXPECT_DOUBLE_EQ(b->cust_balance, 535.0);
    });
    EXPECT_EQ(result, loaded ? 0 : 1);
    // For the refiled invoice the unused answer is the proof that no question came.
    EXPECT_EQ(msg_script_pending(), loaded ? 1 : 0) << "asked only for the new invoice";
    // The unused "N" must be gone before leave() queues its "Y", or it could answer the question
    // asked on leaving and keep the screen open.
    msg_script_clear();
    leave();
  }
}

}  // namespace
