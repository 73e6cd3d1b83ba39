// The account lookup at a prompt on a small chart with a job tree: accounts, centers and jobs
// found by their texts, the lists, the checks that refuse a combination, the job's inherited
// profit centers, closed jobs, the '*' key, the text limits and the card.
#include <cstring>
#include <string>
#include <vector>

#include "common/get.h"
#include "common/global_block.h"
#include "common/pws_flags.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/userprefs.h"
#include "testsupport/name_company.h"

namespace {

int64_t ui() {
  return globals_block()->shared_result;
}

class GlLookup : public GlCompany {
 protected:
  void TearDown() override {
    up_sign_on("");  // a test that signed a user on leaves no rights behind
    GlCompany::TearDown();
  }
  static std::string last_list() {
    for (int i = msg_log_count() - 1; i >= 0; --i)
      if (msg_log_kind(i) == msg_kind_pick_row) return msg_log_text(i);
    return "";
  }
  bool held() const { return (pws_->pws_flags1 & pws1_stay) != 0; }
};

TEST_F(GlLookup, EachPartIsFoundByItsText) {
  struct Case {
    const char *typed;
    uint32_t flags;
    std::vector<const char *> answers;  // list rows chosen and questions answered
    const char *links;
    const char *prompt;  // the prompt's text afterwards
    bool result;         // the account is the result
  };
  const Case cases[] = {
      {"4000", 0, {}, "4000 - - - - -", "4000", true},
      {"40", 0, {}, "4000 - - - - -", "4000", true},       // a unique prefix
      {"sales", 0, {}, "4000 - - - - -", "4000", true},    // by its description
      {"4", 0, {"2"}, "4100 - - - - -", "4100", true},     // two prefixes: the list
      {"4001", 0, {"1"}, "4000 - - - - -", "4000", true},  // shortened to "400": the list
      {"4*", 0, {"1"}, "4000 - - - - -", "4000", true},    // a wildcard lists
      {"4000.10", 0, {}, "4000 .10 - - - -", "4000.10", true},
      {"4000.EAST", 0, {}, "4000 .10 - - - -", "4000.10", true},  // a center by its description
      {"4000.1", 0, {}, "4000 .10 - - - -", "4000.10", true},
      {"4000.10+STORE", 0, {}, "4000 .10 - - - STORE", "4000.10+STORE", true},
      {"4000+ST", 0, {}, "4000 - - - - STORE", "4000+STORE", true},
      {"4000+W", 0, {}, "4000 .20 .30 .40 - LEAF", "4000.20.30.40+LEAF", true},  // "Wiring"
      {"9999", 0, {"N"}, "- - - - - -", "9999", false},  // not found: "add it now" declined
      {"4000.99", 0, {"0", "N"}, "4000 - - - - -", "4000", true},  // a center not found is dropped
      {"4000+NOSUCH", 0, {"N"}, "4000 - - - - -", "4000", true},   // "add it now" declined
      {"7000", 0, {"N"}, "- - - - - -", "7000", false},            // dormant: not found
      {"4000+CLASSA", 0, {"0"}, "4000 - - - - -", "4000", true},   // a class is no job
      {"4000+CLASSA", get_gl_classes_only, {}, "4000 - - - - CLASSA", "4000+CLASSA", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    msg_log_clear();
    msg_script_clear();
    for (const char *a : c.answers) msg_script_answer(a);
    RelGL gl{};
    const int64_t r = gl_lookup(c.typed, c.flags | get_gl_no_card, &gl);
    EXPECT_EQ(msg_script_pending(), 0);
    EXPECT_EQ(numbers(gl), c.links);
    EXPECT_EQ(r, c.result ? gl.gl_account : 0);
    EXPECT_EQ(prompt_text(), c.prompt);
  }
}

TEST_F(GlLookup, TheJobsProfitCentersFillTheEmptyCentersMostDistantFirst) {
  // LEAF's own .30 .40 and MID's .20 .30 are four: ROOT's .10 is not reached; SUB has none.
  struct Case {
    const char *typed;
    uint32_t flags;
    const char *links;
    const char *prompt;
  };
  const Case cases[] = {
      {"4000+LEAF", 0, "4000 .20 .30 .40 - LEAF", "4000.20.30.40+LEAF"},
      {"4000.50+LEAF", 0, "4000 .50 .20 .30 .40 LEAF", "4000.50.20.30.40+LEAF"},
      {"4000.30+LEAF", 0, "4000 .30 .20 .40 - LEAF", "4000.30.20.40+LEAF"},  // none twice
      {"4000.50.10.40+LEAF", 0, "4000 .50 .10 .40 .20 LEAF", "4000.50.10.40.20+LEAF"},
      {"4000+SUB", 0, "4000 .10 .20 .30 - SUB", "4000.10.20.30+SUB"},
      {"4000+ROOT", 0, "4000 .10 - - - ROOT", "4000.10+ROOT"},
      {"4000+LEAF", get_gl_no_job_centers, "4000 - - - - LEAF", "4000+LEAF"},
      {"+LEAF", get_gl_no_fail, "- - - - - LEAF", "+LEAF"},  // no account: nothing added
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    RelGL gl{};
    gl_lookup(c.typed, c.flags | get_gl_no_card, &gl);
    EXPECT_EQ(numbers(gl), c.links);
    EXPECT_EQ(prompt_text(), c.prompt);
  }
  // A tree whose parent links loop ends the walk.
  const int64_t a = file_test_job(db_, {"LOOPA", "Loop A", 0, {at(".10")}});
  const int64_t b = file_test_job(db_, {"LOOPB", "Loop B", a, {at(".20")}});
  memory_module *r = rcredl(db_, low_word(a), high_word(a));
  ASSERT_NE(r, nullptr);
  fld_put_dint(r, 6, 1, low_word(b), high_word(b));
  ASSERT_NE(rcwrtd(db_, r), 0);
  RelGL gl{};
  gl_lookup("4000+LOOPB", get_gl_no_card, &gl);
  EXPECT_EQ(gl.center1, at(".10"));
  EXPECT_EQ(gl.center2, at(".20"));
  EXPECT_EQ(gl.center3, 0);
}

TEST_F(GlLookup, ChecksRefuseACombinationWithTheirMessage) {
  struct Case {
    const char *typed;
    uint32_t flags;
    const char *said;  // null: accepted
    bool failed;       // the failure bit
  };
  const Case cases[] = {
      {"4100.10", 0, nullptr, false},
      {"4100.20", 0, "Profit center may not be used with this account", true},
      {"4000.20", 0, nullptr, false},  // no list of centers: any
      {"5000", 0, "Profit/cost center required", true},
      {"5000.10", 0, nullptr, false},
      {"6000", 0, "This account is non-postable", true},
      {".10", 0, "Profit center may not be used alone", true},
      {".10", get_gl_center_alone, nullptr, false},
      {"6000", get_gl_no_checks, nullptr, false},
      {"+CLOSED", get_gl_no_fail, "Job CLOSED is closed. Select a different job", false},
      {"4000+CLOSED", 0, "Job CLOSED is closed. Select a different job", false},
      {"4000+CLOSED", get_gl_closed_ok, nullptr, false},
      {"+STORE", 0, nullptr, true},  // a job alone is no account
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    msg_log_clear();
    RelGL gl{};
    const int64_t r = gl_lookup(c.typed, c.flags | get_gl_no_card, &gl);
    if (c.said) {
      EXPECT_GE(msg_log_find(c.said), 0) << msg_log_text(0);
      EXPECT_TRUE(held()) << "a refusal holds the cursor";
    } else {
      EXPECT_EQ(log_count(), 0) << msg_log_text(0);
    }
    EXPECT_EQ((ui() & get_ui_failed) != 0, c.failed);
    const bool refused_check = c.said && std::strstr(c.said, "Job") == nullptr;
    EXPECT_EQ(r, refused_check ? 0 : gl.gl_account);
    if (refused_check) {
      EXPECT_NE(gl.gl_account | gl.center1, 0) << "the links found still come back";
    }
  }
  // A closed job is taken out of the prompt and the links.
  RelGL gl{};
  gl_lookup("4000+CLOSED", get_gl_no_card, &gl);
  EXPECT_EQ(gl.gl_job, 0);
  EXPECT_EQ(prompt_text(), "4000");
  gl_lookup("4000+CLOSED", get_gl_no_card | get_gl_closed_ok, &gl);
  EXPECT_EQ(gl.gl_job, at("CLOSED"));
}

TEST_F(GlLookup, TheStarKeyListsThePartBeingTyped) {
  struct Case {
    const char *typed;
    const char *list_holds;
    const char *list_lacks;
    const char *prompt;
    uint32_t flags;
  };
  // The first row is chosen each time.
  const Case cases[] = {
      {".1", ".10", "4000", ".10", get_gl_center_alone},  // a center part is kept
      {"+LE", "LEAF", "STORE", "+LEAF", 0},               // a job part is kept
      {"40", "4000", ".10", "4000", 0},                   // anything else starts again
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    msg_log_clear();
    msg_script_answer("1");
    set_prompt_text(c.typed);
    pws_->pmt_ctl.exit_code = 1;
    pws_->pmt_ctl.end_key = '*';
    RelGL gl{};
    getgl(c.flags | get_gl_no_card | get_gl_no_fail, &gl);
    const std::string rows = last_list();
    EXPECT_NE(rows.find(c.list_holds), std::string::npos) << rows;
    EXPECT_EQ(rows.find(c.list_lacks), std::string::npos) << rows;
    EXPECT_EQ(pws_->input_buf, std::string(c.prompt));
    EXPECT_EQ(pws_->pmt_ctl.end_key, 0);
  }
}

TEST_F(GlLookup, JobListFilterWordsSearchTheJobAndItsAncestors) {
  struct Case {
    const char *typed;
    std::vector<const char *> listed;
    std::vector<const char *> left_out;
  };
  const Case cases[] = {
      {"+*,east", {"ROOT", "MID", "SUB", "LEAF"}, {"STORE", "CLOSED"}},  // ROOT's "East region"
      {"+*,floor,storage", {"SUB", "LEAF", "STORE"}, {"ROOT", "MID"}},
      {"+L,wiring*", {"LEAF"}, {"ROOT", "STORE"}},  // the '*' belongs to the pattern "L*"
      {"+*", {"ROOT", "STORE", "CLOSED"}, {"CLASSA"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    msg_log_clear();
    msg_script_answer("0");
    RelGL gl{};
    gl_lookup(c.typed, get_gl_no_card | get_gl_no_fail, &gl);
    const std::string rows = last_list();
    ASSERT_NE(rows, "");
    for (const char *j : c.listed) EXPECT_NE(rows.find(j), std::string::npos) << j << ": " << rows;
    for (const char *j : c.left_out)
      EXPECT_EQ(rows.find(j), std::string::npos) << j << ": " << rows;
  }
  // A row names the job's ancestors, nearest first, and marks a sub-job.
  msg_script_answer("0");
  RelGL gl{};
  gl_lookup("+LEA*", get_gl_no_card | get_gl_no_fail, &gl);
  EXPECT_NE(last_list().find("Wiring, Second floor, Main street, East region"), std::string::npos)
      << last_list();
  EXPECT_NE(last_list().find("b=checkmark"), std::string::npos) << last_list();
}

TEST_F(GlLookup, TheAccountListShowsBalancesOnlyToThoseAllowed) {
  memory_module *r = rcredl(db_, low_word(at("4000")), high_word(at("4000")));
  ASSERT_NE(r, nullptr);
  const uint8_t owed[8] = {0xC0, 0x1D, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // -123456 cents
  fld_put(r, -16, 8, reinterpret_cast<const char *>(owed));
  ASSERT_NE(rcwrtd(db_, r), 0);
  RelGL gl{};
  msg_script_answer("0");
  msg_script_answer("N");
  gl_lookup("4*", get_gl_no_card, &gl);
  EXPECT_EQ(last_list().find("Balance"), std::string::npos) << last_list();
  up_sign_on("ALICE");
  ASSERT_EQ(up_store_set_access("ALICE", 0x70000), up_ok);
  ASSERT_EQ(up_store_set_right("ALICE", 1, 3, 0x1), up_ok);
  msg_script_answer("1");
  EXPECT_EQ(gl_lookup("4*", get_gl_no_card, &gl), at("4000"));
  up_sign_on("");
  EXPECT_NE(last_list().find("Balance"), std::string::npos) << last_list();
  EXPECT_NE(last_list().find("<1,234.56>"), std::string::npos) << last_list();
  // Dormant accounts are listed, marked, only when the work space shows them.
  pws_->pws_flags2 |= pws2_show_dormant;
  msg_script_answer("1");
  EXPECT_EQ(gl_lookup("7*", get_gl_no_card | get_gl_no_checks, &gl), at("7000"));
  pws_->pws_flags2 &= ~pws2_show_dormant;
  EXPECT_NE(last_list().find("[DORMANT] Old sales"), std::string::npos) << last_list();
}

TEST_F(GlLookup, AListThatFindsNothingEnds) {
  // The retries take a character off each time: they end with the text.
  msg_script_answer("0");
  msg_script_answer("N");
  RelGL gl{};
  EXPECT_EQ(gl_lookup("QQQQQQQQQQQQQQQQQQQQ*", get_gl_no_card, &gl), 0);
  EXPECT_NE(ui() & get_ui_failed, 0);
  EXPECT_TRUE(held());
  msg_script_answer("0");
  EXPECT_EQ(gl_lookup("4000+QQQQQQQQ*", get_gl_no_card, &gl), at("4000"));
  EXPECT_EQ(gl.gl_job, 0);
}

TEST_F(GlLookup, ALongerTextIsRefusedNeverCut) {
  struct Case {
    std::string typed;
    const char *said;
  };
  const Case cases[] = {
      {std::string(102, '4'), "The account number is too long"},
      {"4000." + std::string(100, '1'), "The profit center is too long"},
      {"4000+" + std::string(152, 'J'), "The job number is too long"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.said);
    msg_log_clear();
    RelGL gl{};
    std::memset(&gl, 0x5A, sizeof gl);
    EXPECT_EQ(gl_lookup(c.typed, get_gl_no_card, &gl), 0);
    EXPECT_GE(msg_log_find(c.said), 0) << msg_log_text(0);
    EXPECT_EQ(prompt_text(), c.typed) << "the prompt keeps what was typed";
    EXPECT_EQ(numbers(gl), "- - - - - -");
    EXPECT_TRUE(held());
  }
  // Parts within their limits whose numbers do not fit the prompt together.
  const std::string account(60, 'A'), center = "." + std::string(50, 'B');
  ASSERT_NE(file_test_account(db_, {account.c_str(), "Long"}), 0);
  ASSERT_NE(file_test_account(db_, {center.c_str(), "Longer"}), 0);
  msg_log_clear();
  RelGL both{};
  EXPECT_EQ(gl_lookup(account + center, get_gl_no_card, &both), 0);
  EXPECT_GE(msg_log_find("The account and its centers are too long"), 0) << msg_log_text(0);
  EXPECT_EQ(prompt_text(), account + center);
  EXPECT_TRUE(held());
  // Within the limits the texts are looked up: 101 characters of account find nothing here.
  msg_log_clear();
  msg_script_answer("N");
  RelGL gl{};
  EXPECT_EQ(gl_lookup(std::string(101, '9'), get_gl_no_card, &gl), 0);
  EXPECT_EQ(msg_log_find("too long"), -1);
}

TEST_F(GlLookup, TheCardLinksEachRecordFound) {
  RelGL gl{};
  ASSERT_EQ(gl_lookup("4000.10+MID", get_gl_no_job_centers, &gl), at("4000"));
  const int box = msg_log_find("Sales");
  ASSERT_GE(box, 0);
  const std::string card = msg_log_text(box);
  for (const std::string &part :
       {"{{hot}}{4000;dd=gl," + std::to_string(at("4000")) + "} - Sales",
        "{{hot}}{.10;dd=gl," + std::to_string(at(".10")) + "} - East",
        "{{hot}}{MID;dd=job," + std::to_string(at("MID")) + "} - East region, Main street"})
    EXPECT_NE(card.find(part), std::string::npos) << part << " in " << card;
  EXPECT_EQ(card.find("Posted daily"), std::string::npos) << "the note is the last account's";
  msg_log_clear();
  gl_lookup("4000", 0, &gl);
  EXPECT_GE(msg_log_find("Posted daily"), 0);
  // Dormant and non-postable accounts say so.
  msg_log_clear();
  pws_->pws_flags2 |= pws2_show_dormant;
  gl_lookup("7000", get_gl_no_checks, &gl);
  pws_->pws_flags2 &= ~pws2_show_dormant;
  EXPECT_GE(msg_log_find("[DORMANT] Old sales  !Non-postable"), 0) << msg_log_text(0);
}

TEST_F(GlLookup, ShowglAndShowjobShowTheCardAndPutTheTextBack) {
  set_prompt_text("sales");
  showgl();
  EXPECT_GE(msg_log_find("} - Sales"), 0);
  EXPECT_EQ(prompt_text(), "sales");
  msg_log_clear();
  set_prompt_text("leaf");
  showjob();
  EXPECT_GE(msg_log_find("} - Second floor, Main street, East region, Wiring"), 0)
      << msg_log_text(0);
  EXPECT_EQ(prompt_text(), "leaf");
  msg_log_clear();
  set_prompt_text("7000");
  showgl();  // dormant accounts are found by the card
  EXPECT_GE(msg_log_find("Old sales"), 0);
  set_prompt_text("NOSUCH");
  showgl();  // nothing found: no question (the script guard fails an unanswered one)
  EXPECT_EQ(pws_->pws_flags2 & (pws2_no_add_name | pws2_show_dormant), 0u);
  msg_log_clear();
  set_prompt_text("(FIRST)");
  showjob();
  EXPECT_EQ(log_count(), 0);
}

TEST_F(GlLookup, LeavingByAKeyLooksNothingUp) {
  set_prompt_text("4000");
  pws_->pmt_ctl.exit_code = 14;
  pws_->pmt_ctl.end_key = 319;
  RelGL gl{};
  gl.gl_job = 42;
  EXPECT_EQ(getgl(0, &gl), 0);
  EXPECT_EQ(gl.gl_job, 42) << "the caller's links are not touched";
  EXPECT_EQ(log_count(), 0);
  EXPECT_FALSE(held());
  // An empty prompt fails unless the caller says it may be empty.
  EXPECT_EQ(gl_lookup("", 0, &gl), 0);
  EXPECT_NE(ui() & get_ui_failed, 0);
  EXPECT_EQ(gl_lookup("", get_gl_no_fail, &gl), 0);
  EXPECT_EQ(ui() & get_ui_failed, 0);
}

}  // namespace
