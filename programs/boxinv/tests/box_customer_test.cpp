// The box build's customer prompt on its own invoice screen (BOXINV): a ship-to that names
// nothing stores no address and goes back to no other prompt, a hold is released only by the
// release right or the supervisor's password and a refusal resets the screen through the box
// build's own clear, a customer who may not charge is told in the build's message style, and
// the point of sale makes its "CASH" name record once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "box_session.h"
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/name_company.h"

namespace {

using box_test::box_pos_screen;

constexpr char password[] = "Tulip22";

std::map<std::string, int64_t> records;

void file_records() {
  if (!records.empty()) return;
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  auto name = [&](const char *id, const char *name1, uint32_t kinds) {
    const int64_t dma = file_test_name(db, {id, name1, kinds, 0, "Peoria", "IL", "61602"});
    EXPECT_NE(dma, 0) << id;
    records[id] = dma;
    return dma;
  };
  const int64_t depot = name("BOXDEPOT", "Box Depot", 0);
  const int64_t grower = name("BOXGROW", "Box Growers", tn_customer);
  EXPECT_TRUE(change_test_customer(db, grower, {{8, 1, "NET30"}}, {{2, 1, depot}}));
  name("DOCKB", "Dock B", 0);
  const int64_t hold = name("BOXHOLD", "Held Box Florist", tn_customer);
  EXPECT_TRUE(change_test_customer(db, hold, {{8, 1, "NET30"}}, {}, {{-22, 2, 0x4}}));
  const int64_t nocharge = name("BOXCOD", "Cash Only Boxes", tn_customer);
  EXPECT_TRUE(change_test_customer(db, nocharge, {{8, 1, "NET30"}}, {}, {{-22, 2, 0x8}}));
}

class BoxCustomer : public billing_test::invoice_screen_test {
 protected:
  BoxCustomer() : invoice_screen_test(billing_test::box_build) {}
  static void SetUpTestSuite() { make_suite_company("boxinv_customer_", {box_pos_screen()}); }
  static void TearDownTestSuite() {
    remove_suite_company();
    records.clear();
  }

  void SetUp() override {
    invoice_screen_test::SetUp();
    file_records();
    ASSERT_EQ(acc_set_supervisor_password(password), 0);
    open_screen();
  }

  // Leaves the prompt with text typed into it (Enter), running the box build's name handler.
  void enter(const char *label, const char *text) {
    s_.put(w_, label, text);
    w_->cur_prompt = s_.prompt(w_, label);
    w_->cur_line = 1;
    w_->pmt_ctl.exit_code = 1;
    w_->pmt_ctl.end_key = 0;
    w_->pws_flags1 &= ~pws1_stay;
    ASSERT_EQ(call("name", text), drive_ok) << label;
  }

  bool said(const std::vector<std::string> &shown, const char *part) {
    for (const std::string &m : shown)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(BoxCustomer, AShipToThatNamesNothingKeepsNoAddressAndTheCursorStays) {
  struct Case {
    const char *typed;
    const char *found;  // the record "ST" keeps, null = none
  };
  const Case cases[] = {{"NOSUCHSHIP", nullptr}, {"DOCKB", "DOCKB"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    open_screen();
    enter("NM", "BOXGROW");
    ASSERT_EQ(s_.link(w_, "ST"), records["BOXDEPOT"]) << "the customer's own ship-to came in";
    // The customer step is not run again: terms changed since stay as they are.
    s_.put(w_, "TR", "CASH");
    enter("ST", c.typed);
    EXPECT_EQ(s_.link(w_, "ST"), c.found ? records[c.found] : 0);
    EXPECT_EQ(w_->cur_prompt.load(), s_.prompt(w_, "ST"));
    EXPECT_EQ(w_->cur_line.load(), 1);
    EXPECT_EQ(s_.value(w_, "TR"), "CASH");
    EXPECT_EQ(s_.link(w_, "NM"), records["BOXGROW"]);
    EXPECT_EQ(s_.value(w_, "NM"), "BOXGROW");
    take_messages();
  }
}

TEST_F(BoxCustomer, AHoldIsReleasedOnlyByTheRightOrTheSupervisorPassword) {
  struct Case {
    const char *what;
    bool password_set, release_right;
    std::vector<const char *> answers;
    bool taken;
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
      {"the password at the second try",
       true,
       false,
       {"wrong", password},
       true,
       "Incorrect Password"},
      {"two wrong passwords", true, false, {"wrong", "again"}, false, "Incorrect Password"},
      {"an empty answer is no password", true, false, {"", ""}, false, "hold on all activity"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(acc_set_supervisor_password(c.password_set ? password : nullptr), 0);
    billing_test::grant_invoice_rights(billing_test::clerk, c.release_right ? 0x8000 : 0);
    open_screen();
    s_.put(w_, "PO", "PO-77");
    b_->savefile_321 = 1;
    b_->copy_req = 1;
    for (const char *a : c.answers) msg_script_expect("supervisor password", a);
    enter("NM", "BOXHOLD");
    EXPECT_EQ(msg_script_pending(), 0) << "no question but the password's";
    EXPECT_EQ(s_.link(w_, "NM"), c.taken ? records["BOXHOLD"] : 0);
    const std::vector<std::string> shown = take_messages();
    if (c.message) {
      EXPECT_TRUE(said(shown, c.message)) << c.message;
    }
    for (const std::string &m : shown)
      EXPECT_EQ(m.find(password), std::string::npos) << "the password is never shown";
    if (c.taken) {
      EXPECT_EQ(s_.value(w_, "PO"), "PO-77");
      continue;
    }
    // The box build's clear: a new invoice with the cursor where it was and the filing
    // requests ended (the sales invoice's would put the cursor on the first prompt).
    EXPECT_EQ(s_.value(w_, "NM"), "");
    EXPECT_EQ(s_.value(w_, "PO"), "");
    EXPECT_EQ(s_.value(w_, "@"), "Add:");
    EXPECT_EQ(w_->cur_prompt.load(), s_.prompt(w_, "NM"));
    EXPECT_EQ(b_->savefile_321, 0);
    EXPECT_EQ(b_->copy_req, 0);
    EXPECT_EQ(b_->doc_dma, 0);
  }
  billing_test::grant_invoice_rights(billing_test::clerk);
}

TEST_F(BoxCustomer, APointOfSaleCashSaleMakesItsCashNameOnce) {
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  auto cash_sale = [&]() -> int64_t {
    open_screen("POS");
    EXPECT_EQ(b_->pos_mode, 1);
    enter("NM", "");
    EXPECT_EQ(s_.value(w_, "NM"), "CASH");
    EXPECT_EQ(s_.value(w_, "BY"), "0");
    return s_.link(w_, "NM");
  };
  // The demo's own "CASH" name is renamed, so that the next cash sale finds none.
  const int64_t demo_cash = cash_sale();
  ASSERT_NE(demo_cash, 0);
  EXPECT_FALSE(said(take_messages(), "Adding a CASH SALE"));
  memory_module *r = rcred(db, low_word(demo_cash), high_word(demo_cash));
  ASSERT_NE(r, nullptr);
  fld_put(r, 1, 1, "OLDCASH");
  ASSERT_NE(rcwrt(db, r), 0);
  sb_free_module(r);

  const int64_t made = cash_sale();
  EXPECT_NE(made, 0);
  EXPECT_NE(made, demo_cash);
  EXPECT_TRUE(said(take_messages(), "Adding a CASH SALE name record..."));
  r = rcred(db, low_word(made), high_word(made));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(fld_text(r, 1, 1), "CASH");
  EXPECT_STREQ(fld_text(r, 2, 1), "CASH SALE");
  EXPECT_STREQ(fld_text(r, 3, 1), "CASH");
  sb_free_module(r);

  EXPECT_EQ(cash_sale(), made) << "the next cash sale finds it";
  EXPECT_FALSE(said(take_messages(), "Adding a CASH SALE")) << "made once";
}

TEST_F(BoxCustomer, ACustomerWhoMayNotChargeIsToldInTheBuildsStyle) {
  enter("NM", "BOXCOD");
  const int32_t at = msg_log_find("Customer may not charge on account.\nThis will be a CASH sale.");
  ASSERT_GE(at, 0);
  EXPECT_EQ(msg_log_flags(at), 0x1000004u);
  EXPECT_EQ(s_.value(w_, "TR"), "CASH");
  EXPECT_EQ(b_->cash_sale, 1);
  take_messages();
}

// The customer prompt starts the scan only where ini took the setting.
TEST_F(BoxCustomer, TheBoxBuildTakesNoPrepaymentSetting) {
  ASSERT_EQ(up_store_set(nullptr, "REPORT PREPAY", "Y"), up_ok);
  open_screen();
  EXPECT_EQ(b_->report_prepay, 0);
  enter("NM", "BOXGROW");
  EXPECT_EQ(s_.link(w_, "NM"), records["BOXGROW"]);
  take_messages();
  up_store_set(nullptr, "REPORT PREPAY", "");
}

}  // namespace
