// The name lookups on a small company: exact, prefix and shortened searches over the three name
// indexes, the pick list they open, the kind suffixes, dormant names hidden and shown, the card
// and what the lookup tells its caller.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "get/get.h"
#include "testsupport/name_company.h"

namespace {

int64_t ui() {
  return globals_block()->shared_result;
}

class NameLookup : public NameCompany {
 protected:
  void SetUp() override {
    NameCompany::SetUp();
    const test_name names[] = {
        {"ACME", "Acme Hardware", tn_customer, 0, "Springfield", "IL", "627011234", "2175550100"},
        {"ACORN", "Acorn Farms", tn_customer, 0, "Riverton", "IL", "62702"},
        {"BAKER", "Baker and Sons", tn_customer, 0, "Lakeview", "IL", "62703"},
        {"NORTHW", "Northwind Wholesale", tn_vendor, 0, "Port Ellis", "WA", "98101"},
        {"MMM", "3M Company", tn_vendor},
        {"DORMCO", "Dormant Co", tn_customer, get_name_customer_dormant, "Millbrook", "IL"},
        {"QUIET", "Quiet Partner", 0, get_name_dormant},
    };
    for (const test_name &n : names) {
      const int64_t dma = file_test_name(db_, n);
      ASSERT_NE(dma, 0) << n.id;
      dma_[n.id] = dma;
    }
    msg_log_clear();
    globals_block()->shared_result = 0;  // no lookup ran on this prompt yet
  }

  // The text of the last pick-list question (its rows), "" when no list was asked.
  static std::string last_list() {
    for (int i = msg_log_count() - 1; i >= 0; --i)
      if (msg_log_kind(i) == msg_kind_pick_row) return msg_log_text(i);
    return "";
  }

  std::map<std::string, int64_t> dma_;
};

TEST_F(NameLookup, SearchesFindTheNamesTheTextMeans) {
  struct Case {
    const char *typed;
    int32_t kind;
    std::vector<const char *> answers;  // pick-list rows chosen and questions answered, in order
    const char *found;                  // ID of the name found, "" = none
    const char *list_holds;             // a row the list showed (null: no list opened)
    int64_t chosen_bit;                 // get_ui_chosen when the lookup counts as a choice
  };
  const Case cases[] = {
      {"acme", 1, {}, "ACME", nullptr, get_ui_chosen},        // exact, case-blind
      {"BAK", 1, {}, "BAKER", nullptr, get_ui_chosen},        // a unique prefix
      {"AC", 1, {"2"}, "ACORN", "ACORN", get_ui_chosen},      // two prefixes: the list
      {"ACMX", 1, {"1"}, "ACME", "ACME", get_ui_chosen},      // shortened to "ACM": the list
      {"AXQ", 1, {"0", "N"}, "", "ID No.", 0},                // the floor: two letters and '*'
      {"Z", 0, {"N"}, "", nullptr, 0},                        // one letter: no list, not found
      {"3M", 2, {}, "MMM", nullptr, 0},                       // digits on index 2: no count
      {"NORTHW/V", 0, {}, "NORTHW", nullptr, get_ui_chosen},  // the suffix sets the kind
      {"A*", 0, {"1"}, "ACME", "ACORN", get_ui_chosen},       // a wildcard always lists
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    msg_log_clear();
    for (const char *a : c.answers) msg_script_answer(a);
    const int64_t r = lookup(c.typed, 0, c.kind);
    EXPECT_EQ(id_of(r), c.found);
    EXPECT_EQ(msg_script_pending(), 0);
    if (c.list_holds) {
      EXPECT_NE(last_list().find(c.list_holds), std::string::npos) << last_list();
    } else {
      EXPECT_EQ(last_list(), "");
    }
    EXPECT_EQ(ui() & get_ui_chosen, c.chosen_bit);
    const bool failed = (ui() & get_ui_failed) != 0;
    EXPECT_EQ(failed, c.chosen_bit == 0) << "a lookup that chose nothing fails";
    EXPECT_EQ((pws_->pws_flags1 & pws1_stay) != 0, failed) << "a failure holds the cursor";
    if (*c.found) {
      EXPECT_EQ(prompt_text(), c.found) << "the card writes the ID back";
    }
  }
}

TEST_F(NameLookup, TheCardShowsTheAddressWithTheZipDashed) {
  ASSERT_EQ(lookup("ACME", 0, 1), dma_["ACME"]);
  const int box = msg_log_find("Acme Hardware");
  ASSERT_GE(box, 0);
  const std::string card = msg_log_text(box);
  EXPECT_NE(card.find("Springfield, IL 62701-1234"), std::string::npos) << card;
  EXPECT_NE(card.find("Phone: "), std::string::npos) << card;
  EXPECT_NE(card.find("[ No current balance ]"), std::string::npos) << card;
  ASSERT_EQ(lookup("ACORN", 0, 1), dma_["ACORN"]);
  EXPECT_NE(std::string(msg_log_text(msg_log_find("Acorn Farms"))).find("Riverton, IL 62702"),
            std::string::npos)
      << "a five-digit ZIP stays as it is";
}

TEST_F(NameLookup, DormantNamesAreHiddenUnlessAskedFor) {
  // Hidden from the customer list, with the warning when typed in full.
  msg_script_answer("0");
  msg_script_answer("N");
  EXPECT_EQ(lookup("DORM*", 0, 1), 0);
  EXPECT_EQ(last_list().find("DORMCO"), std::string::npos) << last_list();
  EXPECT_EQ(lookup("DORMCO", 0, 1), dma_["DORMCO"]);
  EXPECT_GE(msg_log_find("This customer is dormant."), 0);

  // /X: every name, dormant ones among them, without the warning.
  msg_log_clear();
  msg_script_answer("1");
  EXPECT_EQ(lookup("DORM*/X", 0, 1), dma_["DORMCO"]);
  EXPECT_NE(last_list().find("DORMCO"), std::string::npos) << last_list();
  EXPECT_EQ(msg_log_find("is dormant"), -1);

  // The work space's switch shows them too; a plain name's dormancy hides it from a list of all.
  msg_log_clear();
  pws_->pws_flags2 |= pws2_show_dormant;
  msg_script_answer("1");
  EXPECT_EQ(lookup("DORM*", 0, 1), dma_["DORMCO"]);
  EXPECT_EQ(msg_log_find("is dormant"), -1);
  pws_->pws_flags2 &= ~pws2_show_dormant;
  msg_script_answer("0");
  msg_script_answer("N");
  EXPECT_EQ(lookup("QU*", 0, 0), 0);
  EXPECT_EQ(last_list().find("QUIET"), std::string::npos) << last_list();
}

TEST_F(NameLookup, ANameOfAnotherKindIsReported) {
  // The typed search finds ACME by its ID whatever the kind; the kind check then refuses it.
  EXPECT_EQ(lookup("ACME/V", 0, 0), dma_["ACME"]);
  EXPECT_NE(ui() & get_ui_wrong_kind, 0);
  EXPECT_NE(ui() & get_ui_failed, 0);
  // The typed wrapper says so and keeps the result as the prompt's value.
  set_prompt_text("NORTHW");
  EXPECT_EQ(getar(), dma_["NORTHW"]);
  EXPECT_GE(msg_log_find("NORTHW is not a customer"), 0);
  EXPECT_EQ(fld_dint(pws_->screen_data, 1, 1), dma_["NORTHW"]);
}

TEST_F(NameLookup, QuietAndEmptyLookupsAskNothing) {
  // Quiet: exact only, no prefix and no list; a miss still offers to add the name.
  msg_script_answer("N");
  EXPECT_EQ(lookup("ACM", get_nam_quiet | get_nam_no_card, 1), 0);
  EXPECT_EQ(last_list(), "");
  EXPECT_EQ(lookup("ACME", get_nam_quiet | get_nam_no_card, 1), dma_["ACME"]);
  EXPECT_EQ(msg_log_find("Acme Hardware"), -1) << "no card";
  // An empty prompt fails unless the caller says it may be empty.
  EXPECT_EQ(lookup("", 0, 1), 0);
  EXPECT_NE(ui() & get_ui_failed, 0);
  EXPECT_EQ(lookup("", get_nam_no_fail, 1), 0);
  EXPECT_EQ(ui() & get_ui_failed, 0);
  // A prompt left by a function key is not looked up at all.
  set_prompt_text("ACME");
  msg_log_clear();
  pws_->pmt_ctl.exit_code = 14;
  pws_->pmt_ctl.end_key = 319;
  EXPECT_EQ(getnam(0, 1), 0);
  EXPECT_EQ(log_count(), 0);
}

TEST_F(NameLookup, KindFirstListsTheKindThenTheOthersUnlessKwtOnly) {
  // The vendors among "A*" (none), then the others without the red star.
  globals_block()->system_flags |= 0x40000;
  msg_script_answer("1");
  EXPECT_EQ(lookup("A*", 0, get_kind_vendor), dma_["ACME"]);
  const std::string rows = last_list();
  EXPECT_NE(rows.find("ACORN"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("c=red"), std::string::npos) << "no vendor is marked: " << rows;
  // "KWT ONLY": the vendors only.
  ASSERT_EQ(up_store_set(nullptr, "KWT ONLY", "Y"), up_ok);
  get_block()->kwt_only = -1;
  msg_script_answer("0");
  msg_script_answer("N");
  EXPECT_EQ(lookup("A*", 0, get_kind_vendor), 0);
  EXPECT_EQ(last_list().find("ACME"), std::string::npos) << last_list();
  globals_block()->system_flags &= ~0x40000u;
}

TEST_F(NameLookup, ACustomersCardShowsItsAccount) {
  const int64_t name = file_test_name(db_, {"OWING", "Owing Ltd", tn_customer, 0, "", "", "", "",
                                            "", "", "Call before delivering"});
  memory_module *n = rcred(db_, low_word(name), high_word(name));
  ASSERT_NE(n, nullptr);
  const int64_t customer = fld_dint(n, 1, 1);
  sb_free_module(n);
  memory_module *c = rcredl(db_, low_word(customer), high_word(customer));
  ASSERT_NE(c, nullptr);
  fld_put(c, 3, 1, "500000");
  const uint8_t balance[8] = {0x39, 0x30};  // 12345 cents
  fld_put(c, -16, 8, reinterpret_cast<const char *>(balance));
  const uint8_t letters[2] = {0x01, 0x08};  // "0" inactive, "B" direct sale
  fld_put(c, -22, 2, reinterpret_cast<const char *>(letters));
  ASSERT_NE(rcwrtd(db_, c), 0);
  ASSERT_EQ(up_store_set(nullptr, "SITE KEY", "MORROW"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "CUSTBOX_WAIT", "Y"), up_ok);

  msg_script_answer("Y");  // a card with notes waits for its key
  EXPECT_EQ(lookup("OWING", 0, get_kind_customer), name);
  const int asked = msg_log_find("Press {Y} to continue.");
  ASSERT_GE(asked, 0);
  const std::string card = msg_log_text(asked);
  for (const char *part : {"Call before delivering", "Current balance is", "$123.45",
                           "Credit limit is", "$5,000.00", "{*** Customer is Inactive ***}"})
    EXPECT_NE(card.find(part), std::string::npos) << part << " in " << card;
  EXPECT_GE(msg_log_find("Customer is Direct Sale"), 0);
}

TEST_F(NameLookup, ShownameShowsTheCardAndNeverOffersToAdd) {
  std::strcpy(pws_->func_arg, "1");
  set_prompt_text("acme");
  showname();
  EXPECT_GE(msg_log_find("Acme Hardware"), 0);
  EXPECT_EQ(prompt_text(), "acme") << "the typed text is put back";
  msg_log_clear();
  set_prompt_text("NOBODY");
  showname();  // nothing found: no question (the script guard fails an unanswered one)
  EXPECT_EQ(prompt_text(), "NOBODY");
  EXPECT_EQ(pws_->pws_flags2 & pws2_no_add_name, 0u) << "the switch is put back";
  set_prompt_text("(ALL)");
  showname();
  EXPECT_EQ(log_count(), 0);
}

TEST_F(NameLookup, AListOfAllNamesShowsEachNameOnceInNameOrder) {
  // A second name line that sorts first must not bring the name forward.
  const int64_t zulu = file_test_name(db_, {"ZULU", "Zulu Imports", tn_customer});
  memory_module *r = rcredl(db_, low_word(zulu), high_word(zulu));
  ASSERT_NE(r, nullptr);
  fld_put(r, 2, 2, "Aardvark Dept");
  ASSERT_NE(rcwrtd(db_, r), 0);
  msg_script_answer("0");
  msg_script_answer("N");
  EXPECT_EQ(lookup("*", 0, 0), 0);
  const std::string rows = last_list();
  const size_t at = rows.find("ZULU");
  ASSERT_NE(at, std::string::npos) << rows;
  EXPECT_EQ(rows.find("ZULU", at + 1), std::string::npos) << "listed once: " << rows;
  EXPECT_LT(rows.find("NORTHW"), at) << rows;
}

TEST_F(NameLookup, TheEmployeeCardShowsTheEmployeesDetails) {
  const int64_t name = file_test_name(db_, {"EMMA", "Emma Stone", tn_employee});
  memory_module *n = rcred(db_, low_word(name), high_word(name));
  ASSERT_NE(n, nullptr);
  const int64_t employee = fld_dint(n, get_kind_employee, 1);
  sb_free_module(n);
  memory_module *e = rcredl(db_, low_word(employee), high_word(employee));
  ASSERT_NE(e, nullptr);
  fld_put(e, 2, 1, "123456789");
  fld_put(e, 13, 1, "Works Tuesdays");
  ASSERT_NE(rcwrtd(db_, e), 0);
  std::strcpy(pws_->func_arg, "3");
  set_prompt_text("EMMA");
  EXPECT_EQ(showname_emp(), 0);
  const int box = msg_log_find("Emma Stone");
  ASSERT_GE(box, 0);
  const std::string card = msg_log_text(box);
  EXPECT_NE(card.find("SS No.: 123-45-6789"), std::string::npos) << card;
  EXPECT_NE(card.find("{{c=green}}Works Tuesdays"), std::string::npos) << card;
  EXPECT_EQ(get_block()->employee_card, 0) << "the switch is put back";
}

// Employees kept private: the name list leaves employees' names out for a user without the
// payroll right, shows them to one with it and to the supervisor (the system operator); the
// names that are no employees' stay listed, and a station that keeps nothing private lists all.
class EmployeePrivacy : public NameLookup {
 protected:
  void SetUp() override {
    NameLookup::SetUp();
    const test_name staff[] = {
        {"EMMA", "Emma Payne", tn_employee},
        {"EDGAR", "Edgar Quill", tn_employee | tn_customer},
        {"EASTCO", "Eastco Supply", tn_customer},
    };
    for (const test_name &n : staff) {
      const int64_t dma = file_test_name(db_, n);
      ASSERT_NE(dma, 0) << n.id;
      dma_[n.id] = dma;
    }
    ASSERT_EQ(up_store_set_right("PAYCLERK", acc_payroll_right_class, acc_payroll_right_item,
                                 acc_payroll_right_bit),
              up_ok);
    ASSERT_EQ(up_store_set_right("BOSS", acc_sysop_right_class, 0, acc_sysop_right_bit), up_ok);
    ASSERT_EQ(up_store_set_right("CLERK", 8, 11, 0x1), up_ok);  // rights, not the payroll's
    globals_block()->privacy_flags.fetch_or(gb_privacy_employees);
  }
  void TearDown() override {
    globals_block()->privacy_flags.fetch_and(~gb_privacy_employees);
    acc_set_hooks(nullptr);
    up_sign_on("");
    NameLookup::TearDown();
  }
  // The employee record a name links (its field 3).
  int64_t fld_dint_of(int64_t name) {
    memory_module *r = rcred(db_, low_word(name), high_word(name));
    const int64_t e = r ? fld_dint(r, 3, 1) : 0;
    sb_free_module(r);
    return e;
  }
  // The IDs the list of "E*" of that kind shows (the list is cancelled).
  std::string listed(int32_t kind) {
    msg_log_clear();
    msg_script_answer("0");
    msg_script_answer("N");
    lookup("E*", 0, kind);
    std::string ids;
    const std::string rows = last_list();
    for (const char *id : {"EASTCO", "EDGAR", "EMMA"})
      if (rows.find(id) != std::string::npos) ids += std::string(ids.empty() ? "" : " ") + id;
    return ids;
  }
};

TEST_F(EmployeePrivacy, OnlyWhoMaySeeEmployeesSeesTheirNames) {
  struct Case {
    const char *user;
    int32_t kind;
    const char *ids;
  };
  const Case cases[] = {
      {"CLERK", get_kind_employee, "EASTCO"},  // the other names of "E*" only
      {"CLERK", get_kind_any, "EASTCO"},
      {"CLERK", get_kind_customer, "EASTCO"},  // a customer who is an employee too stays out
      {"", get_kind_any, "EASTCO"},
      {"PAYCLERK", get_kind_employee, "EASTCO EDGAR EMMA"},
      {"PAYCLERK", get_kind_any, "EASTCO EDGAR EMMA"},
      {"BOSS", get_kind_employee, "EASTCO EDGAR EMMA"},
      {"BOSS", get_kind_customer, "EASTCO EDGAR EMMA"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.user) + " kind " + std::to_string(c.kind));
    up_sign_on(c.user);
    EXPECT_EQ(listed(c.kind), c.ids);
    EXPECT_EQ(msg_script_pending(), 0);
  }
  // Nothing private on the station: the clerk sees every name.
  globals_block()->privacy_flags.fetch_and(~gb_privacy_employees);
  up_sign_on("CLERK");
  EXPECT_EQ(listed(get_kind_employee), "EASTCO EDGAR EMMA");
}

TEST_F(EmployeePrivacy, TheHookMayHideAnEmployeeFromWhoMaySeeEmployees) {
  static int64_t hidden;
  hidden = fld_dint_of(dma_["EMMA"]);
  ASSERT_NE(hidden, 0);
  up_sign_on("PAYCLERK");
  EXPECT_EQ(acc_employee_allowed(hidden), 1);
  EXPECT_EQ(acc_employee_visible(hidden), 1) << "visible while no hook says otherwise";
  acc_hooks h{};
  acc_get_hooks(&h);
  h.employee_visible = [](int64_t e) { return e == hidden ? 0 : 1; };
  acc_set_hooks(&h);
  EXPECT_EQ(acc_employee_visible(hidden), 0);
  EXPECT_EQ(acc_employee_visible(fld_dint_of(dma_["EDGAR"])), 1);
  up_sign_on("CLERK");
  EXPECT_EQ(acc_employee_allowed(hidden), 0);
  EXPECT_EQ(acc_employee_visible(fld_dint_of(dma_["EDGAR"])), 0) << "the rights first";
  EXPECT_EQ(acc_employee_visible(0), 1) << "no employee: nothing to hide";
}

}  // namespace
