// The box build's search keys on its own invoice screen (BOXINV): setkey knows the screen's
// prompts by number, and the box screen numbers them otherwise than the sales invoice's.
#include <gtest/gtest.h>

#include <string>

#include "common/global_block.h"
#include "pws.h"
#include "rt/search.h"
#include "screen/drive/drive.h"
#include "testsupport/invoice_screen.h"

namespace {

class BoxSearchKeys : public billing_test::invoice_screen_test {
 protected:
  BoxSearchKeys() : invoice_screen_test(billing_test::box_build) {}
  static void SetUpTestSuite() { make_suite_company("boxinv_search_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    invoice_screen_test::SetUp();
    customer_ = file_test_name(db_, {"KEYCO", "Key Company", tn_customer});
    ASSERT_NE(customer_, 0);
    ASSERT_NO_FATAL_FAILURE(open_screen());
    take_messages();
  }

  // Runs the box build's handler on the screen; a question gets answer.
  void run(const char *handler, const char *answer = "N") {
    ASSERT_EQ(s_.call(w_, handler, nullptr, nullptr, answer), drive_ok) << handler;
  }
};

TEST_F(BoxSearchKeys, SetkeyTakesTheKindOfKeyFromTheBoxScreensPromptNumbers) {
  struct Case {
    const char *label;
    uint16_t number;  // the prompt's number on the box screen
    const char *key, *answer;
    bool name;     // the key names the customer's name record
    uint32_t cmp;  // the comparison asked for
  };
  const Case cases[] = {
      {"NM", 11, "KEYCO", "N", true, 0},
      {"SM", 13, "KEYCO", "N", true, 0},
      {"ST", 16, "KEYCO", "N", true, 0},
      // 18 is the ship-to on the sales invoice's screen; here the ship date, a text.
      {"SD", 18, "KEYCO", "N", false, 0},
      {"PO", 22, "PO-", "3", false, srch_cmp_contains},
      {"DS", 43, "TULIP", "2", false, srch_cmp_equals},
      // Not a prompt that asks how it compares: the key matches from its start.
      {"OB", 23, "KEYCO", "3", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(s_.prompt(w_, c.label), c.number);
    ASSERT_NO_FATAL_FAILURE(run("clear"));
    s_.put(w_, c.label, c.key);
    {
      scr_drive_hold hold(w_);
      ASSERT_TRUE(hold.held());
      w_->cur_prompt = c.number;
      w_->cur_line = 1;
    }
    ASSERT_NO_FATAL_FAILURE(run("setkey", c.answer));
    take_messages();
    const srch_state &s = s_.block(w_)->search;
    int k = 1;
    while (k <= s.crit_count && s.crit_prompt[k] != c.number) ++k;
    ASSERT_LE(k, s.crit_count) << "no criterion on prompt " << c.number;
    EXPECT_EQ(s.crit_type[k] == srch_type_link, c.name);
    EXPECT_EQ(s.links[k], c.name ? customer_ : 0);
    EXPECT_EQ(s.crit_cmp[k], c.cmp);
  }
}

}  // namespace
