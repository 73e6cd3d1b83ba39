// The customer of an invoice typed at the invoice screen of a running session: cash sales,
// customers who may not charge, holds, ship-to lists, tax, and the account and terms prompts
// that follow the customer.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/record.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "rt/taxrate.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/name_company.h"

namespace {

using billing_test::billing_session_test;

// SetUp sets this as the supervisor password and the hold cases answer with it. The test of who
// may release a hold searches the messages for the same word as a literal of its own, so a change
// here must be made there too, or that check looks for a word no longer in use.
constexpr char password[] = "Rosebud";

// The records the cases name, filed once into the suite's company.
std::map<std::string, int64_t> records;

// Hands the field its value as raw bytes, low byte first, so a field narrower than eight bytes
// takes the low part of the number: 0x200 at width 4 goes in as 00 02 00 00. A value too large for
// the width would lose its high bytes without a word.
void put_raw(memory_module *r, int16_t item, int16_t width, int64_t value) {
  uint8_t bytes[8];
  put_i64le(bytes, value);
  fld_put(r, item, width, reinterpret_cast<const char *>(bytes));
}

// SetUp calls this before each test, but the records outlive a test, so a map that already holds
// something means the company has them and filing is skipped. It reads the current company from
// the global block, which is why the session must be running first.
void file_records() {
  if (!records.empty()) return;
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  // Files a name and keeps its record address under its id, which is how the cases later compare
  // links. Kinds of 0 make a plain name, used for the ship-tos; the state matters just where a tax
  // rate hangs on it.
  auto name = [&](const char *id, const char *name1, uint32_t kinds, const char *state = "IL") {
    const int64_t dma = file_test_name(
        db, {id, name1, kinds, 0, "Peoria", state, "61602", "", "", "9 Vine Street"});
    EXPECT_NE(dma, 0) << id;
    records[id] = dma;
    return dma;
  };
  const int64_t nocharge = name("NOCHG", "No Charge Farms", tn_customer);
  // Value 8 is the terms and value 3 the credit limit; bit 0x8 of item -22 forbids charging. The
  // limit of 500000 is there on purpose: the case expects a limit of 0 on the invoice, which then
  // can come from the flag and not from an empty field.
  EXPECT_TRUE(
      change_test_customer(db, nocharge, {{8, 1, "NET30"}, {3, 1, "500000"}}, {}, {{-22, 2, 0x8}}));
  const int64_t hold = name("HOLDCO", "Held Nursery", tn_customer);
  // Bit 0x4 of the same flags puts the customer on hold, which brings up the supervisor password
  // question.
  EXPECT_TRUE(change_test_customer(db, hold, {{8, 1, "NET30"}}, {}, {{-22, 2, 0x4}}));
  const int64_t a = name("SHIPA", "Ship A Depot", 0), b = name("SHIPB", "Ship B Depot", 0),
                c = name("SHIPC", "Ship C Depot", 0);
  const int64_t many = name("MANYSHIP", "Many Ship Growers", tn_customer);
  // Field 2 holds the ship-to links by value number, and the choice list is expected in this
  // order: SHIPA, SHIPB, SHIPC.
  EXPECT_TRUE(change_test_customer(db, many, {{8, 1, "NET30"}}, {{2, 1, a}, {2, 2, b}, {2, 3, c}}));
  const int64_t wi = name("WISHIP", "Wisconsin Depot", 0, "WI");
  const int64_t one = name("ONESHIP", "One Ship Growers", tn_customer);
  // A single ship-to is filled in without a choice, and its state, WI, has a rate of its own, so
  // the tax rate seen on the invoice shows that the ship-to decided it. The limit of 250000 is
  // expected unchanged on the invoice.
  EXPECT_TRUE(change_test_customer(db, one, {{8, 1, "NET30"}, {3, 1, "250000"}}, {{2, 1, wi}}));
  name("VENDCO", "Vendor Only Supply", tn_vendor);
  const int64_t cash = name("CASHCO", "Cash Terms Florist", tn_customer);
  // Cash terms with a limit on file: the invoice must still show no credit.
  EXPECT_TRUE(change_test_customer(db, cash, {{8, 1, "CASH"}, {3, 1, "500000"}}));
  records["4900"] = file_test_account(db, {"4900", "Plant sales"});
  records["1150"] = file_test_account(db, {"1150", "Trade receivables"});
  records["1001"] = file_test_account(db, {"1001", "Petty cash"});
  // The flags of the accounts: 0x200 receivables, 0x400 cash in bank.
  for (const auto &[number, flags] : {std::pair{"1150", 0x200}, std::pair{"1001", 0x400}}) {
    // Records are read by an address split into two words. The module read belongs to the caller,
    // who changes it, writes it back with rcwrt and then frees it.
    memory_module *r = rcred(db, low_word(records[number]), high_word(records[number]));
    ASSERT_NE(r, nullptr);
    put_raw(r, -20, 4, flags);
    EXPECT_NE(rcwrt(db, r), 0);
    sb_free_module(r);
  }
  // Terms for customers only.
  EXPECT_EQ(up_store_set(nullptr, "TERMS LAYAWAY", "LAYAWAY;30;0;0;4000"), up_ok);
  // A jurisdiction for the one ship-to.
  tax_rate wi_rate{55000, 0, 0, 0};
  // Rates are in millionths: 55000 is 0.055, just as the stored rate of 0.05 in a case below shows
  // as 50000 in the XR prompt.
  EXPECT_EQ(tax_store(db, "WI", &wi_rate, 1), tax_ok);
}

// The company and its records last for the whole suite, while each test gets its own invoice
// screen. What a test changes in the company, such as a renamed name, is therefore still there for
// the tests that run after it.
class CustomerEntry : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_customer_"); }
  static void TearDownTestSuite() {
    remove_suite_company();
    // The addresses mean nothing once the company is removed, and a map left full would make
    // file_records skip filing into the next one.
    records.clear();
  }

  void SetUp() override {
    billing_session_test::SetUp();
    file_records();
    // Set again for each test, because the test of who may release a hold changes and even removes
    // it.
    ASSERT_EQ(acc_set_supervisor_password(password), 0);
    open_invoice();
  }

  // A new invoice screen of its own.
  void open_invoice() { ASSERT_NO_FATAL_FAILURE(open_invoice_screen(w_, b_)); }

  // Leaves the prompt with text typed into it (Enter), running the handler of the prompt.
  void enter(const char *handler, const char *label, const char *text) {
    s_.put(w_, label, text);
    w_->cur_prompt = s_.prompt(w_, label);
    w_->cur_line = 1;
    w_->pmt_ctl.exit_code = 1;
    w_->pmt_ctl.end_key = 0;
    ASSERT_EQ(s_.call(w_, handler, text), drive_ok) << label;
  }

  // Gives the label of a prompt number for readable failures. A case can expect the cursor only on
  // a label in this list; a prompt outside it comes back as its number in digits.
  std::string label_of(uint16_t prompt) {
    for (const char *l : {"NM", "OO", "ST", "SM", "TR", "AC", "TN", "TC", "CC", "IN"})
      if (s_.prompt(w_, l) == prompt) return l;
    return std::to_string(prompt);
  }

  // The screen and block that enter works on. Opening another screen, invoice or point of sale,
  // replaces both, and they must be replaced together.
  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

// One step of a case: a handler run on a prompt with the text typed.
struct step {
  const char *handler, *label, *typed;
};

// A case is applied in the order of its first members: texts put, block prepared, answers queued,
// steps run. The rest is checked afterwards, and a null function or cursor means nothing to do or
// check there.
struct entry_case {
  const char *what;
  // These are put without running a handler. In the charge terms case PD starts at 5000 and CA at
  // 2000; the steps must leave PD at 3000, the difference, and CA empty.
  std::vector<std::pair<const char *, const char *>> before;  // prompt texts put first
  std::function<void(si_block *)> prepare;                    // block state of the invoice
  std::vector<step> steps;
  std::vector<std::pair<const char *, const char *>> answers;  // (question part, answer)
  std::vector<std::pair<const char *, std::string>> prompts;   // expected texts
  const char *cursor;                                          // label, or null
  // Parts must turn up in this order, one message for each; further messages do not fail the case.
  std::vector<const char *> messages;                          // parts of messages shown
  std::function<void(si_block *, PWS *)> check;
};

TEST_F(CustomerEntry, TypedCustomersGiveTheirPromptsAndMessages) {
  // The choices are parted by the byte 0xFE. The escape ends here because S is no hex digit; an id
  // starting with a digit or A to F would be read as part of it, and the literal would have to be
  // split.
  const std::string ship_list =
      "SHIPA; - {Ship A Depot}\xFESHIPB; - {Ship B Depot}\xFESHIPC; - {Ship C Depot}";
  const entry_case cases[] = {
      {"an empty customer is a cash sale",
       {},
       nullptr,
       {{"name", "NM", ""}},
       {},
       {{"TR", "CASH"}},
       "OO",
       {},
       [](si_block *b, PWS *) {
         EXPECT_EQ(b->cash_sale, 1);
         EXPECT_EQ(b->credit_limit, 0);
       }},
      {"a customer who may not charge pays cash",
       {},
       nullptr,
       {{"name", "NM", "NOCHG"}},
       {},
       {{"TR", "CASH"}, {"#", "No Charge Farms"}},
       nullptr,
       {"Customer may not charge on account."},
       [](si_block *b, PWS *) {
         EXPECT_EQ(b->cash_sale, 1);
         EXPECT_EQ(b->credit_limit, 0);
         // The cash bit must be in the terms flags as well as in the prompt, since the two are
         // kept apart.
         EXPECT_TRUE(si_terms_flags(b) & acc_terms_cash);
       }},
      {"a hold refused by two wrong passwords clears the screen",
       {{"PO", "PO-77"}, {"SV", "TRUCK"}},
       nullptr,
       {{"name", "NM", "HOLDCO"}},
       {{"supervisor password", "guess"}, {"supervisor password", "again"}},
       {{"TR", "NET 30"}, {"NM", ""}, {"PO", ""}, {"@", "Add:"}},
       nullptr,
       {"hold on all activity", "Incorrect Password", "Incorrect Password"},
       [this](si_block *b, PWS *) {
         EXPECT_EQ(s_.link(w_, "NM"), 0) << "the customer was not taken";
         EXPECT_NE(s_.value(w_, "SV"), "TRUCK") << "what was typed before went with the screen";
         EXPECT_EQ(b->doc_dma, 0);
       }},
      {"a hold released by the password",
       {},
       nullptr,
       {{"name", "NM", "HOLDCO"}},
       {{"supervisor password", "guess"}, {"supervisor password", password}},
       {{"TR", "NET 30"}},
       nullptr,
       {"hold on all activity", "Incorrect Password"},
       [this](si_block *, PWS *) { EXPECT_EQ(s_.link(w_, "NM"), records["HOLDCO"]); }},
      {"three ship-tos make a choice list",
       {},
       nullptr,
       {{"name", "NM", "MANYSHIP"}},
       {},
       {{"ST", "SHIPA"}},
       nullptr,
       {},
       [&](si_block *b, PWS *w) {
         // The choices are kept as the default value of the ship-to prompt in the screen record.
         // Only the part before the byte 0xFF is compared; without such a byte the whole text is.
         const std::string list = fld_text(w->screen_rec, scr_field::default_value,
                                           static_cast<int16_t>(si_pmt(b, si_ST)));
         EXPECT_EQ(list.substr(0, list.find('\xFF')), ship_list);
       }},
      {"one ship-to goes into the ship-to prompt with its rate",
       {},
       nullptr,
       {{"name", "NM", "ONESHIP"}},
       {},
       {{"ST", "WISHIP"}, {"XR", "55000"}},
       nullptr,
       {},
       [](si_block *b, PWS *) { EXPECT_EQ(b->credit_limit, 250000); }},
      {"the customer's jurisdiction gives the rate",
       {},
       nullptr,
       {{"name", "NM", "BAKER"}},
       {},
       {{"XR", "72500"}, {"TR", "NET 15"}, {"TC", "2100"}},
       nullptr,
       {},
       [](si_block *b, PWS *) {
         EXPECT_EQ(b->tax_acct_state, 1);
         EXPECT_EQ(b->cash_sale, 0);
       }},
      {"a customer not found is marked for filing",
       {},
       nullptr,
       {{"name", "NM", "NOSUCHNAME"}},
       {},
       {{"#", ""}},
       "NM",
       {},
       [](si_block *b, PWS *w) {
         // The entry is not thrown out at once: the block remembers the error and the prompt it
         // belongs to, and the stay flag keeps the cursor on the name.
         EXPECT_EQ(b->name_error, 1);
         EXPECT_EQ(b->name_error_pmt, si_pmt(b, si_NM));
         EXPECT_TRUE(w->pws_flags1 & pws1_stay);
       }},
      {"a stored tax rate wins over the lookup",
       {},
       [](si_block *b) { b->stored_tax_rate = 0.05; },
       {{"name", "NM", "BAKER"}},
       {},
       {{"XR", "50000"}},
       nullptr,
       {},
       nullptr},
      {"a buyer's name clears the ship-to",
       {{"ST", "SHIPA"}},
       nullptr,
       {{"name", "OO", "Jane Doe"}},
       {},
       {{"ST", ""}},
       nullptr,
       {},
       [this](si_block *, PWS *) { EXPECT_EQ(s_.link(w_, "ST"), 0); }},
      {"an unknown ship-to enters the customer again",
       {},
       nullptr,
       {{"name", "NM", "ONESHIP"}, {"name", "ST", "NOSUCHSHIP"}},
       {},
       {{"TR", "NET 30"}},
       "ST",
       {},
       [this](si_block *, PWS *) { EXPECT_EQ(s_.link(w_, "NM"), records["ONESHIP"]); }},
      {"a customer with cash terms has no credit",
       {},
       nullptr,
       {{"name", "NM", "CASHCO"}},
       {},
       {{"TR", "CASH"}, {"CC", "1000"}},
       nullptr,
       {},
       [](si_block *b, PWS *) {
         EXPECT_EQ(b->credit_limit, 0);
         // The value 2 sets a customer with cash terms apart from the 1 of a sale with no
         // customer, a name that is no customer, or one who may not charge.
         EXPECT_EQ(b->cash_sale, 2) << "a new invoice of a cash customer";
       }},
      {"a name that is no customer is a cash sale",
       {},
       nullptr,
       {{"name", "NM", "VENDCO"}},
       {},
       {{"TR", "CASH"}},
       nullptr,
       {},
       [](si_block *b, PWS *) { EXPECT_EQ(b->cash_sale, 1); }},
      {"a line account that is no receivables becomes the default",
       {},
       nullptr,
       {{"account", "AC", "4900"}},
       {},
       {{"AC", "4900"}},
       nullptr,
       {},
       [](si_block *b, PWS *) {
         // One typed account must reach both places of the block that hold a default, and its
         // text, or later lines could disagree on it.
         EXPECT_EQ(b->acct_def_d.gl_account, records["4900"]);
         EXPECT_EQ(b->acct_name_c.gl_account, records["4900"]);
         EXPECT_STREQ(b->acct_def_d_text, "4900");
         EXPECT_EQ(b->acct_error, 0);
       }},
      {"the cash account must be cash in bank",
       {},
       nullptr,
       {{"account", "CC", "4900"}},
       {},
       {},
       nullptr,
       {"Account must be cash in bank"},
       [](si_block *b, PWS *) {
         // Account 4900 was filed without the 0x400 flag, so it is refused here, while 1001, which
         // has it, passes in the next case.
         EXPECT_EQ(b->acct_error, 1);
         EXPECT_EQ(b->acct_error_pmt, si_pmt(b, si_CC));
       }},
      {"a cash account of cash in bank is taken",
       {},
       nullptr,
       {{"account", "CC", "1001"}},
       {},
       {{"CC", "1001"}},
       nullptr,
       {},
       [](si_block *b, PWS *) { EXPECT_EQ(b->acct_error, 0); }},
      {"customer-only terms on a cash sale",
       {},
       nullptr,
       {{"name", "NM", ""}, {"terms", "TR", "LAYAWAY"}},
       {},
       {},
       nullptr,
       {"Name must be a customer"},
       nullptr},
      {"charge terms move the cash received off the amount paid",
       {{"PD", "5000"}, {"CA", "2000"}},
       nullptr,
       {{"name", "NM", "BAKER"}, {"terms", "TR", "NET 30"}},
       {},
       {{"PD", "3000"}, {"CA", ""}},
       nullptr,
       {},
       nullptr},
  };
  for (const entry_case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh screen for each case, so that a refused customer or a marked error does not carry
    // over.
    open_invoice();
    for (const auto &[label, text] : c.before) s_.put(w_, label, text);
    if (c.prepare) c.prepare(b_);
    // Answers are queued before the steps because the questions come up while a handler runs. One
    // left over afterwards means a question was not asked.
    for (const auto &[part, answer] : c.answers) msg_script_expect(part, answer);
    for (const step &s : c.steps) enter(s.handler, s.label, s.typed);
    EXPECT_EQ(msg_script_pending(), 0);
    for (const auto &[label, text] : c.prompts) EXPECT_EQ(s_.value(w_, label), text) << label;
    if (c.cursor) {
      EXPECT_EQ(label_of(w_->cur_prompt.load()), c.cursor);
    }
    const std::vector<std::string> shown = take_messages();
    // The search goes on after the last match, so the two "Incorrect Password" parts of the
    // refused hold need two separate messages: the hold is found at 0, the others at 1 and 2.
    size_t from = 0;
    for (const char *part : c.messages) {
      bool found = false;
      for (; from < shown.size() && !found; ++from)
        found = shown[from].find(part) != std::string::npos;
      EXPECT_TRUE(found) << part;
    }
    if (c.check) c.check(b_, w_);
  }
}

TEST_F(CustomerEntry, AHoldIsReleasedOnlyByTheRightOrTheSupervisorPassword) {
  struct Case {
    const char *what;
    bool password_set, release_right;
    std::vector<const char *> answers;
    bool taken;
    // Looked for in the messages at any position; null skips the check.
    const char *message;
  };
  const Case cases[] = {
      {"no password set: nobody approves himself",
       false,
       false,
       {},
       false,
       "A supervisor must release the hold"},
      {"the release right", true, true, {}, true, nullptr},
      {"the password at once", true, false, {password}, true, "hold on all activity"},
      {"an empty answer counts as a wrong one",
       true,
       false,
       {"", ""},
       false,
       "hold on all activity"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(acc_set_supervisor_password(c.password_set ? password : nullptr), 0);
    // Right 0x8000 releases a hold without a password. It is granted or taken back before the
    // screen opens, so the case starts with its own rights.
    billing_test::grant_invoice_rights(billing_test::clerk, c.release_right ? 0x8000 : 0);
    open_invoice();
    for (const char *a : c.answers) msg_script_expect("supervisor password", a);
    enter("name", "NM", "HOLDCO");
    EXPECT_EQ(msg_script_pending(), 0);
    EXPECT_EQ(s_.link(w_, "NM"), c.taken ? records["HOLDCO"] : 0);
    const std::vector<std::string> shown = take_messages();
    if (c.message) {
      bool found = false;
      for (const std::string &m : shown) found = found || m.find(c.message) != std::string::npos;
      EXPECT_TRUE(found) << c.message;
    }
    // Checked for each case, those with a right answer and those with none alike.
    for (const std::string &m : shown)
      EXPECT_EQ(m.find("Rosebud"), std::string::npos) << "the password is never shown";
  }
}

TEST_F(CustomerEntry, APointOfSaleCashSaleMakesItsCashNameOnce) {
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  // The demo's own "CASH" name is renamed, so that the first cash sale finds none.
  auto pos_cash_sale = [&]() -> int64_t {
    // Opens a new point of sale screen and enters an empty customer, giving back the record the NM
    // prompt links to, or 0 if the screen did not open. Comparing these addresses tells a found
    // name from a newly made one.
    w_ = s_.open("POS");
    EXPECT_NE(w_, nullptr);
    if (!w_) return 0;
    EXPECT_EQ(s_.wait(w_), session_idle);
    b_ = s_.block(w_);
    enter("name", "NM", "");
    EXPECT_EQ(s_.value(w_, "NM"), "CASH");
    EXPECT_EQ(s_.value(w_, "BY"), "0");
    return s_.link(w_, "NM");
  };
  const int64_t demo_cash = pos_cash_sale();
  ASSERT_NE(demo_cash, 0);
  // Drops what the first sale said, so that the notice looked for below can come only from the
  // second.
  take_messages();
  memory_module *r = rcred(db, low_word(demo_cash), high_word(demo_cash));
  ASSERT_NE(r, nullptr);
  // Value 1 of field 1 is the id the sale looks for. Changing it keeps the old record and its
  // address, so the new name must get a different one.
  fld_put(r, 1, 1, "OLDCASH");
  ASSERT_NE(rcwrt(db, r), 0);
  sb_free_module(r);

  const int64_t made = pos_cash_sale();
  EXPECT_NE(made, 0);
  EXPECT_NE(made, demo_cash);
  std::vector<std::string> shown = take_messages();
  bool noticed = false;
  for (const std::string &m : shown)
    noticed = noticed || m.find("Adding a CASH SALE name record...") != std::string::npos;
  EXPECT_TRUE(noticed);
  r = rcred(db, low_word(made), high_word(made));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(fld_text(r, 2, 1), "CASH SALE");
  sb_free_module(r);

  // The third sale must link to the record the second one made, with no notice of adding.
  EXPECT_EQ(pos_cash_sale(), made) << "the next cash sale finds it";
  for (const std::string &m : take_messages())
    EXPECT_EQ(m.find("Adding a CASH SALE"), std::string::npos) << "made once";
}

TEST_F(CustomerEntry, APointOfSaleHoldNeedsTheSupervisorNotTheClerksWord) {
  for (const char *answer : {"wrong", password}) {
    SCOPED_TRACE(answer);
    w_ = s_.open("POS");
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(s_.wait(w_), session_idle);
    b_ = s_.block(w_);
    msg_script_expect("supervisor password", answer);
    // A refusal takes two wrong answers, so the wrong word, known by its first letter, is queued
    // twice and the password once.
    if (answer[0] == 'w') msg_script_expect("supervisor password", answer);
    enter("name", "NM", "HOLDCO");
    EXPECT_EQ(msg_script_pending(), 0);
    const bool taken = std::string(answer) == password;
    EXPECT_EQ(s_.link(w_, "NM"), taken ? records["HOLDCO"] : 0);
    // On a refusal the cursor is held on the prompt and no customer is linked; the right password
    // clears the way for both.
    EXPECT_EQ((w_->pws_flags1 & pws1_stay) != 0, !taken);
    bool asked = false;
    for (const std::string &m : take_messages())
      asked = asked || m.find("Authorization must be obtained") != std::string::npos;
    // The demand for authorization must be shown whether or not the password then turns out right.
    EXPECT_TRUE(asked);
  }
}

}  // namespace
