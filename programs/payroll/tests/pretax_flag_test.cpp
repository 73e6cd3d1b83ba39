// The exemption flags of a pre-tax deduction line typed on the paycheck screen: a deduction
// kind adds the exemptions it implies, with the note on the local income tax.
#include <gtest/gtest.h>

#include <string>

#include "common/rt/error.h"
#include "paycheck_session.h"

namespace payroll_test {
namespace {

class PretaxFlag : public paycheck_session_test {
 protected:
  void SetUp() override {
    paycheck_session_test::SetUp();
    open();
  }
  void TearDown() override {
    if (w_) {
      msg_script_expect("Abandon your changes", "Y");
      EXPECT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
      EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    }
    paycheck_session_test::TearDown();
  }
};

TEST_F(PretaxFlag, AKindAddsTheExemptionsItImplies) {
  struct Case {
    const char *typed, *shown;
    bool note_401k, note_cafeteria;
  };
  const Case cases[] = {
      {"15A", "15A", true, false},   // 0x22 is there already: the three characters stay
      {"A", "15A", true, false},     // 401K: codes 2 and 32
      {"D", "145D", false, true},    // cafeteria plan: codes 2, 16 and 32
      {"B", "12345B", false, true},  // codes 2, 4, 8, 16 and 32
      {"7A", "157A", false, false},  // local income tax exempt already: no note
      {"AD", "145AD", true, true},   // both kinds, both notes
      {"1", "1", false, false},      // no kind: as typed
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    msg_log_clear();
    click("PC", 1);
    keys((std::string(c.typed) + "\t").c_str());
    EXPECT_EQ(value("PC", 1), c.shown);
    EXPECT_EQ(msg_log_find("local income tax from 401K\rdeductions, set status flag #7") >= 0,
              c.note_401k);
    EXPECT_EQ(msg_log_find("local income tax from cafeteria plan\rdeductions") >= 0,
              c.note_cafeteria);
    put("PC", 1, "");
  }
}

}  // namespace
}  // namespace payroll_test
