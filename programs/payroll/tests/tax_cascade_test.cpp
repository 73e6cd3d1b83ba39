// The tax cascade against the sample tables of data/withhold: the exemptions, the overrides,
// the running net that stops the cascade and cuts the shares, the earned-income credit and the
// steps that are not withheld. Where a case needs a tax larger than the sample table computes,
// the hooks stand in for the library's result of that tax.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/biz/withhold.h"
#include "rt/database.h"
#include "rt/memory_module.h"
#include "tax_cascade.h"
#include "testsupport/script_guard.h"
#include "testsupport/thread_pws.h"

namespace {

// The tests run the paycheck's tax steps over the sample federal and Minnesota tables and compare
// the amounts, held in hundredths. Inputs go in by value of a case, while the amounts struct
// carries earlier results in and new ones out, so a step that is not reached leaves its old
// figure. The hooks hand over the state's table and can replace a step's result right after it is
// computed, before the cascade takes it from the running net. The fixture loads the tables before
// each test, and the hooks only borrow them.
constexpr int32_t db = 4;
const std::string sample_folder = std::string(VANTA_SOURCE_DIR) + "/data/withhold";

// The state's table from the hooks, and results of the library replaced by a case's own.
class test_hooks : public tax_hooks {
 public:
  // The table stays the fixture's, which frees it in TearDown; the hooks must not be used after
  // that.
  explicit test_hooks(const memory_module *state) : state_(state) {}
  // Counts the step, then writes the forced pair through the step's member pointers. A null
  // pointer means the step has no such share, and that half of the pair is dropped.
  void after(const tax_step &s, wh_request &, tax_amounts &a) override {
    ++computed[s.code];
    if (auto f = forced.find(s.code); f != forced.end()) {
      if (s.employee) a.*s.employee = f->second.first;
      if (s.employer) a.*s.employer = f->second.second;
    }
  }
  const memory_module *state_table() override {
    ++state_calls;
    return state_;
  }
  // Keyed by tax code; the pair is the employee's amount, then the employer's.
  std::map<uint16_t, std::pair<int64_t, int64_t>> forced;
  // Holds an entry only for a code whose step was computed. Ask with count(), since operator[]
  // would add the entry.
  std::map<uint16_t, int> computed;
  int state_calls = 0;

 private:
  const memory_module *state_;
};

class TaxCascade : public ::testing::Test {
 protected:
  void SetUp() override {
    db_set_folder(db, sample_folder.c_str());
    ASSERT_EQ(wh_load_table(db, "FED", &fed_, &state_), 1);
    ASSERT_EQ(wh_load_table(db, "MN", &fed_, &state_), 1);
  }
  // Only the state's table is freed here. The folder is set back to null so that the sample folder
  // does not stay with this database number.
  void TearDown() override {
    sb_free_module(state_);
    db_set_folder(db, nullptr);
  }

  // A weekly check of wage with no year-to-date figures.
  static tax_inputs weekly(int64_t wage) {
    tax_inputs in;
    in.taxable_wages = wage;
    in.pay_period = "W";
    return in;
  }

  // True when the cascade got through its steps, false when the running net fell short at one of
  // them and the rest were skipped.
  bool run(const tax_inputs &in, tax_amounts &a, test_hooks &h) {
    return tax_run(db, pj_tax_steps, 17, in, fed_, a, h);
  }

  ThreadPws pws_;
  ScriptGuard script_;
  const memory_module *fed_ = nullptr;
  memory_module *state_ = nullptr;
};

// 1,000.00 a week from the sample tables: FIT 76.15; FICA and Medicare 6.2 and 1.45 percent
// on both sides; Minnesota: 36.06 income tax, 0.5 percent disability, 2.1 percent employer
// unemployment, 0.1 percent other tax 1 each side, 0.05 percent employer other tax 2, 1 percent
// local tax.
TEST_F(TaxCascade, AWeeklyCheckTakesEveryTaxOfTheSampleTables) {
  tax_amounts a{};
  test_hooks h(state_);
  EXPECT_TRUE(run(weekly(100000), a, h));
  EXPECT_EQ(a.fit, 7615);
  EXPECT_EQ(a.fica, 6200);
  EXPECT_EQ(a.fica_er, 6200);
  EXPECT_EQ(a.medicare, 1450);
  EXPECT_EQ(a.medicare_er, 1450);
  EXPECT_EQ(a.tax16, 0);
  EXPECT_EQ(a.sit, 3606);
  EXPECT_EQ(a.sdi, 500);
  EXPECT_EQ(a.su, 0);
  EXPECT_EQ(a.su_er, 2100);
  EXPECT_EQ(a.ot1, 100);
  EXPECT_EQ(a.ot1_er, 100);
  EXPECT_EQ(a.ot2_er, 50);
  EXPECT_EQ(a.lit, 1000);
  EXPECT_EQ(a.eic, 0) << "no credit without its status";
  // Several steps use the state's table, yet it is asked for once in a run.
  EXPECT_EQ(h.state_calls, 1);
  EXPECT_EQ(h.computed.count(wh_code_custom), 0u) << "no computation of his own";
}

TEST_F(TaxCascade, StatusBitsExemptAndTheOverridesApply) {
  struct Case {
    const char *what;
    uint32_t flags;
    const char *fit_override;
    int64_t fit;
  };
  // The override works on the computed tax of 7615: half is 3807.5, rounded up to 3808, and 7615 /
  // 0.50 is 15230. It is applied after the exemption, so an exempt tax can still be replaced.
  // Division by zero or by nothing leaves the tax alone, while a replacement that is no number
  // counts as 0.
  const Case cases[] = {
      {"FIT exempt", 0x20, "", 0},
      {"exempt, yet replaced", 0x20, "2500", 2500},
      {"a percent of it", 0, "*50", 3808},
      {"divided by a percent", 0, "/50", 15230},
      {"added", 0, "+300", 7915},
      {"taken off", 0, "-300", 7315},
      {"taken off below 0", 0, "-9000", 0},
      {"forced to 0", 0, "0", 0},
      {"divided by 0", 0, "/0", 7615},
      {"divided by nothing", 0, "/", 7615},
      {"a replacement without a number", 0, "x", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    tax_inputs in = weekly(100000);
    in.tax_flags = c.flags;
    in.fit_override = c.fit_override;
    tax_amounts a{};
    test_hooks h(state_);
    EXPECT_TRUE(run(in, a, h));
    EXPECT_EQ(a.fit, c.fit);
    EXPECT_EQ(a.fica, 6200) << "the override leaves the running net as it was";
  }
}

TEST_F(TaxCascade, EachStatusBitExemptsItsTaxOnly) {
  struct Case {
    uint32_t flag;
    int64_t tax_amounts::*employee;
    int64_t tax_amounts::*employer;
  };
  // A null employer member marks a tax for which only the employee's amount is checked.
  const Case cases[] = {{0x40, &tax_amounts::sit, nullptr},
                        {0x80, &tax_amounts::lit, nullptr},
                        {0x100, &tax_amounts::fica, &tax_amounts::fica_er},
                        {0x20000, &tax_amounts::medicare, &tax_amounts::medicare_er},
                        {0x800, &tax_amounts::sdi, &tax_amounts::sdi_er},
                        {0x400, &tax_amounts::ot1, &tax_amounts::ot1_er}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flag);
    tax_inputs in = weekly(100000);
    in.tax_flags = c.flag;
    tax_amounts a{};
    // With 99 in place beforehand, a 0 afterwards proves that the exempt step clears its amounts
    // rather than just being passed over.
    a.fica = a.fica_er = a.medicare = a.medicare_er = a.sit = a.sdi = a.sdi_er = a.ot1 = a.ot1_er =
        a.lit = 99;  // what an earlier run left
    test_hooks h(state_);
    EXPECT_TRUE(run(in, a, h));
    EXPECT_EQ(a.*c.employee, 0);
    if (c.employer) {
      EXPECT_EQ(a.*c.employer, 0);
    }
    EXPECT_EQ(a.fit, 7615);
  }
}

TEST_F(TaxCascade, TheRunningNetStopsTheCascadeAndCutsTheShares) {
  // The results before the run: what a step that does not run keeps.
  const tax_amounts kept{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  {
    SCOPED_TRACE("FIT larger than the wages");
    tax_amounts a = kept;
    test_hooks h(state_);
    // The forced 120.00 exceeds the 100.00 of wages, so FIT is cut to 100.00 and nothing is left.
    // FICA and the later taxes keep their figures from before the run.
    h.forced[wh_code_fit] = {12000, 0};
    EXPECT_FALSE(run(weekly(10000), a, h));
    EXPECT_EQ(a.fit, 10000);
    EXPECT_EQ(a.fica, 3);
    EXPECT_EQ(a.medicare, 5);
    EXPECT_EQ(a.lit, 17);
    EXPECT_EQ(h.computed.count(wh_code_fica), 0u);
  }
  {
    SCOPED_TRACE("5.00 left before FICA");
    tax_amounts a = kept;
    test_hooks h(state_);
    // 100.00 less 95.00 leaves 5.00, short of the 6.20 of FICA.
    h.forced[wh_code_fit] = {9500, 0};
    EXPECT_FALSE(run(weekly(10000), a, h));
    EXPECT_EQ(a.fica, 500);
    EXPECT_EQ(a.fica_er, 500) << "both shares of FICA";
    EXPECT_EQ(a.medicare, 5);
  }
  {
    SCOPED_TRACE("5.00 left before Medicare");
    tax_amounts a{};
    test_hooks h(state_);
    // FIT of 88.80 leaves 11.20, and FICA of 6.20 brings that to 5.00. The computed Medicare of
    // 1.45 fits, so the run completes; the 6.20 forced below does not, and both shares are cut to
    // 5.00.
    h.forced[wh_code_fit] = {9500 - 620, 0};
    EXPECT_TRUE(run(weekly(10000), a, h));
    EXPECT_EQ(a.fica, 620);
    EXPECT_EQ(a.medicare, 145);
    EXPECT_EQ(a.medicare_er, 145);
    h.forced[wh_code_medicare] = {620, 620};
    a = {};
    EXPECT_FALSE(run(weekly(10000), a, h));
    EXPECT_EQ(a.medicare, 500);
    EXPECT_EQ(a.medicare_er, 500);
  }
  struct Later {
    const char *what;
    uint16_t code;
    int64_t tax_amounts::*employee;
    int64_t tax_amounts::*employer;
  };
  const Later later[] = {{"SDI", wh_code_sdi, &tax_amounts::sdi, &tax_amounts::sdi_er},
                         {"SU", wh_code_su, &tax_amounts::su, &tax_amounts::su_er},
                         {"OT2", wh_code_ot2, &tax_amounts::ot2, &tax_amounts::ot2_er}};
  for (const Later &c : later) {
    SCOPED_TRACE(std::string("a shortfall at ") + c.what);
    tax_amounts a = kept;
    test_hooks h(state_);
    // 100.00 less 6.20 FICA and 1.45 Medicare: 92.35; the state takes all but 3.00.
    h.forced[wh_code_fit] = {0, 0};
    h.forced[wh_code_sit] = {8935, 0};
    // The other taxes are forced to 0 so that the 3.00 reaches the tax under test untouched; its
    // 10.00 is then cut to 3.00 on the employee's side.
    for (uint16_t code : {wh_code_sdi, wh_code_su, wh_code_ot1, wh_code_ot2})
      h.forced[code] = {code == c.code ? 1000 : 0, code == c.code ? 1000 : 0};
    EXPECT_FALSE(run(weekly(10000), a, h));
    EXPECT_EQ(a.*c.employee, 300);
    EXPECT_EQ(a.*c.employer, 1000) << "the employer's share is not cut";
    EXPECT_EQ(a.lit, 17) << "the local tax is not reached";
  }
}

TEST_F(TaxCascade, TheCreditRaisesTheNetAndTax16NeverStopsIt) {
  {
    SCOPED_TRACE("earned-income credit");
    tax_inputs in = weekly(10000);
    // This status bit turns the credit on; the second run below clears it and changes nothing
    // else.
    in.tax_flags = 0x1000;
    tax_amounts a{};
    test_hooks h(state_);
    // FIT leaves 5.00. The credit of 7.65 raises that to 12.65, enough for 6.20 and 1.45; without
    // it FICA is cut to 5.00 and the run stops.
    h.forced[wh_code_fit] = {9500, 0};
    EXPECT_TRUE(run(in, a, h));
    // 7.65 percent of 100.00; with it the 5.00 left covers FICA and Medicare whole.
    EXPECT_EQ(a.eic, 765);
    EXPECT_EQ(a.fica, 620);
    EXPECT_EQ(a.medicare, 145);
    in.tax_flags = 0;
    a = {};
    EXPECT_FALSE(run(in, a, h));
    EXPECT_EQ(a.eic, 0);
    EXPECT_EQ(a.fica, 500);
  }
  {
    SCOPED_TRACE("tax16");
    tax_amounts a{};
    test_hooks h(state_);
    // Ten times the wages, yet the run completes and the state and local taxes come out whole:
    // this amount is not taken from the running net.
    h.forced[wh_code_tax16] = {1000000, 0};
    EXPECT_TRUE(run(weekly(100000), a, h));
    EXPECT_EQ(a.tax16, 1000000);
    EXPECT_EQ(a.sit, 3606);
    EXPECT_EQ(a.lit, 1000);
  }
}

TEST_F(TaxCascade, ThePreTaxAndExemptWagesLowerEachTaxsWage) {
  // The pre-tax 100.00 brings the wage down to 1,000.00, hence the same FIT and Medicare as a
  // plain check of that size. For FICA the exempt 1,000.00 takes away the rest.
  tax_inputs in = weekly(110000);
  in.pretax_total = 10000;
  in.exempt[ex_fica] = 100000;  // FICA on nothing
  tax_amounts a{};
  a.fica = 99;
  test_hooks h(state_);
  EXPECT_TRUE(run(in, a, h));
  EXPECT_EQ(a.fit, 7615);
  EXPECT_EQ(a.fica, 0) << "no wage: 0";
  EXPECT_EQ(a.medicare, 1450);
  // Past the FICA base of 150,000.00 only its part below the base.
  in.exempt[ex_fica] = 0;
  // 149,500.00 so far leaves 500.00 below the base, and 6.2 percent of that is 31.00.
  in.ytd_wages = 14950000;
  EXPECT_TRUE(run(in, a, h));
  EXPECT_EQ(a.fica, 3100);
  // The year-to-date wage now counts as 148,500.00, leaving 1,500.00 below the base, so the whole
  // 1,000.00 is taxed again.
  in.ytd_fica_exempt = 100000;
  EXPECT_TRUE(run(in, a, h));
  EXPECT_EQ(a.fica, 6200) << "the exempt year-to-date wage is not counted";
}

TEST_F(TaxCascade, TheComputationOfHisOwnRunsTwiceWithItsFirstResult) {
  struct custom_hooks : test_hooks {
    using test_hooks::test_hooks;
    // Records what the request holds as each pass begins: 0 for the first, and for the second the
    // 4242 that after() put there.
    void before(const tax_step &s, wh_request &r) override {
      if (s.code == wh_code_custom) seen.push_back(r.current);
    }
    void after(const tax_step &s, wh_request &r, tax_amounts &a) override {
      if (s.code == wh_code_custom) r.current = 4242;
      test_hooks::after(s, r, a);
    }
    std::vector<int64_t> seen;
  };
  tax_inputs in = weekly(100000);
  // Without this flag the step is not computed at all, as the first test checks.
  in.custom = true;
  tax_amounts a{};
  custom_hooks h(state_);
  EXPECT_TRUE(run(in, a, h));
  EXPECT_EQ(h.seen, (std::vector<int64_t>{0, 4242}));
}

}  // namespace
