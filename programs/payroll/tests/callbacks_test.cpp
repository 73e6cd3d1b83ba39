// The withholding library's callbacks on the paycheck screen: the values area written from the
// check, and a tax handed back stored in its slot and shown in its tax prompt.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/pws.h"
#include "common/rt/field.h"
#include "paycheck_session.h"
#include "screen/drive/drive.h"
#include "testsupport/use_pws.h"

namespace payroll_test {
namespace {

class TaxCallbacks : public paycheck_session_test {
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
  std::string shown(pj_label l, uint16_t line) {
    const char *t = fld_text(nullptr, static_cast<int16_t>(block()->pmt[l]), line);
    std::string s = t ? t : "";
    return s.substr(0, s.find('\xFF'));
  }
};

// The paycheck's own quantities where the batch's differ: the kind "A" deductions (slots 0
// and 48), the pay exempt from every tax (19) and the flagged deductions (66).
TEST_F(TaxCallbacks, TheValuesAreaIsWrittenFromTheCheck) {
  scr_drive_hold hold(w_);
  ASSERT_TRUE(hold.held());
  use_thread_pws(w_);
  pj_block *b = block();
  b->tot.pretax_kind[0] = 1500;
  b->tot.pretax_total = 2500;
  b->tot.exempt[ex_fit] = 700;
  b->tot.exempt[ex_fica] = 300;
  b->tot.pretax_ded_total = 4000;
  b->ytd_pretax[0] = 0xFFFFFF9C;  // 32 bits, unsigned
  b->net_before_ded = 81234;
  b->ytd_wages = -2500;  // 64 bits, signed
  b->regular_pay = 40000;
  float v[100];
  for (float &f : v) f = -1;
  w_->run_result = reinterpret_cast<intptr_t>(v);
  EXPECT_EQ(pj_get_ttf_values(), b);
  struct {
    int slot;
    float value;
  } cases[] = {{0, 15.00f},        {19, 25.00f},  {20, 3.00f},   {21, 7.00f},  {66, 40.00f},
               {48, 42949672.60f}, {18, 812.34f}, {53, -25.00f}, {89, 400.00f}};
  for (const auto &c : cases) EXPECT_FLOAT_EQ(v[c.slot], c.value) << c.slot;
  EXPECT_EQ(v[2], -1) << "slots not listed are not written";
  EXPECT_EQ(v[65], -1);
  w_->run_result = 0;
}

TEST_F(TaxCallbacks, AResultGoesIntoItsSlotAndItsTaxPrompt) {
  scr_drive_hold hold(w_);
  ASSERT_TRUE(hold.held());
  use_thread_pws(w_);
  pj_block *b = block();
  w_->run_result = (int64_t{7} << 32) | 8;  // the high bits are not the selector's
  w_->run_value = -500;
  EXPECT_EQ(pj_put_ttf_result(), 1);
  EXPECT_EQ(b->fit_amt, -500);
  EXPECT_EQ(shown(pl_FI, 0), "-500");

  w_->run_result = 5;
  w_->run_value = 1200;
  EXPECT_EQ(pj_put_ttf_result(), 2);
  EXPECT_EQ(b->fica_amt, 1200);
  EXPECT_EQ(b->fica_er_amt, 1200);
  EXPECT_EQ(shown(pl_FC, 0), "1200");
  EXPECT_EQ(shown(pl_FC, 2), "1200");

  w_->run_result = 9;
  w_->run_value = 77;
  EXPECT_EQ(pj_put_ttf_result(), 1);
  EXPECT_EQ(b->tax16_amt, 77);
  EXPECT_EQ(shown(pl_FC, 3), "77");

  const int64_t fit = b->fit_amt, fica = b->fica_amt, lit = b->lit_amt;
  w_->run_result = 7;
  w_->run_value = 999;
  EXPECT_EQ(pj_put_ttf_result(), 0);
  EXPECT_EQ(b->fit_amt, fit);
  EXPECT_EQ(b->fica_amt, fica);
  EXPECT_EQ(b->lit_amt, lit);
  w_->run_result = 0;
  w_->run_value = 0;
}

}  // namespace
}  // namespace payroll_test
