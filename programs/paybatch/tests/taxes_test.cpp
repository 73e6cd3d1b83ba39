// The batch paycheck's taxes against the sample tables of data/withhold: the overrides of the
// employee record, the skip bits, the exemption bases, the state table of the paycheck's state,
// the withholding library's callbacks, and the same taxes as the paycheck program's steps give.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "common/biz/withhold.h"
#include "paybatch.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/memory_module.h"
#include "tax_cascade.h"
#include "testsupport/script_guard.h"
#include "testsupport/temp_folder.h"
#include "testsupport/thread_pws.h"

namespace {

constexpr int32_t db = 4;
const std::string sample_folder = std::string(VANTA_SOURCE_DIR) + "/data/withhold";

// Counts the library's calls by tax code.
class counting_hooks : public tax_hooks {
 public:
  explicit counting_hooks(const memory_module *state) : state_(state) {}
  void before(const tax_step &s, wh_request &) override { ++computed[s.code]; }
  const memory_module *state_table() override { return state_; }
  std::map<uint16_t, int> computed;

 private:
  const memory_module *state_;
};

class PaybatchTaxes : public ::testing::Test {
 protected:
  void SetUp() override {
    db_set_folder(db, sample_folder.c_str());
    ASSERT_EQ(wh_load_table(db, "FED", &fed_, &state_), 1);
    ASSERT_EQ(wh_load_table(db, "MN", &fed_, &state_), 1);
    block_ = std::make_unique<pb_block>();
    std::memset(block_.get(), 0, sizeof(pb_block));
    b()->file_handle = -1;
    b()->federal_table = fed_;
    b()->state_table = state_;  // the block's from here on
    state_ = nullptr;
    std::memcpy(b()->loaded_state, "MN", 2);
    std::memcpy(b()->company_state, "MN", 2);
    std::memcpy(b()->paycheck_state, "MN", 2);
    b()->pay_frequency = 'W';
    b()->taxable_gross = 100000;
    pws_->lib_data[lib_slot::paybatch] = b();
  }
  void TearDown() override {
    pws_->lib_data[lib_slot::paybatch] = nullptr;
    if (b()->state_table) sb_free_module(b()->state_table);
    db_set_folder(db, nullptr);
  }

  pb_block *b() { return block_.get(); }
  tax_amounts compute() {
    pb_tax_cascade(pws_.get(), db);
    return b()->taxes;
  }

  ThreadPws pws_;
  ScriptGuard script_;
  const memory_module *fed_ = nullptr;
  memory_module *state_ = nullptr;
  std::unique_ptr<pb_block> block_;
};

// 1,000.00 a week: FIT 76.15 from the sample federal table.
TEST_F(PaybatchTaxes, TheOverrideOfCode2IsAppliedToTheComputedTax) {
  ASSERT_EQ(compute().fit, 7615);
  struct {
    const char *text;
    int64_t fit;
  } cases[] = {
      {"*150", 11423},  // 150 percent, rounded
      {"/50", 15230},   // divided by 50 percent
      {"+1000", 8615},  // plus 10.00
      {"-99999", 0},    // not below 0
      {"2500", 2500},   // exactly 25.00
      {" 2500 ", 2500}, {"", 7615},
  };
  for (const auto &c : cases) {
    std::memset(b()->override_2, 0, sizeof b()->override_2);
    std::memcpy(b()->override_2, c.text, std::strlen(c.text));
    EXPECT_EQ(compute().fit, c.fit) << c.text;
  }
}

// The request's code-2 slot carries the overridden amount into the steps after it.
TEST_F(PaybatchTaxes, LaterStepsSeeTheOverriddenCode2) {
  class seen : public counting_hooks {
   public:
    using counting_hooks::counting_hooks;
    void before(const tax_step &s, wh_request &r) override {
      if (s.code == wh_code_sit) fit_seen = r.fit_amt;
    }
    int64_t fit_seen = -1;
  } hooks(b()->state_table);
  tax_inputs in;
  in.taxable_wages = 100000;
  in.pay_period = "W";
  in.fit_override = "2500";
  tax_amounts a{};
  tax_run(db, pb_tax_steps, 17, in, fed_, a, hooks);
  EXPECT_EQ(hooks.fit_seen, 2500);
}

TEST_F(PaybatchTaxes, StatusBitsSkipTheirTaxes) {
  struct {
    uint32_t status;
    int64_t gross;
    bool fica, medicare, eic;
  } cases[] = {
      {0, 20000, true, true, false},          // no credit without its status
      {0x100, 100000, false, true, false},    // code 4 skipped, code 8 not
      {0x20000, 100000, true, false, false},  // code 8 skipped
      {0x1000, 20000, true, true, true},      // the credit enabled by either of its bits
      {0x2000, 20000, true, true, true},     {0x100 | 0x20000, 100000, false, false, false},
  };
  for (const auto &c : cases) {
    b()->status_flags = c.status;
    b()->taxable_gross = c.gross;
    const tax_amounts a = compute();
    EXPECT_EQ(a.fica != 0, c.fica) << std::hex << c.status;
    EXPECT_EQ(a.fica_er != 0, c.fica) << std::hex << c.status;
    EXPECT_EQ(a.medicare != 0, c.medicare) << std::hex << c.status;
    EXPECT_EQ(a.eic != 0, c.eic) << std::hex << c.status;
  }
}

TEST_F(PaybatchTaxes, AWageWhollyExemptFromCode32IsNotComputed) {
  counting_hooks hooks(b()->state_table);
  tax_inputs in;
  in.taxable_wages = 100000;
  in.pay_period = "W";
  in.exempt[4] = 100000;  // the base of code 32
  tax_amounts a{};
  a.sit = 999;  // a result left from before is cleared
  tax_run(db, pb_tax_steps, 17, in, fed_, a, hooks);
  EXPECT_EQ(a.sit, 0);
  EXPECT_EQ(hooks.computed.count(wh_code_sit), 0u);
  EXPECT_EQ(hooks.computed[wh_code_fit], 1);
}

// The second and third other taxes go on the taxable gross itself, not less the base of 256.
TEST_F(PaybatchTaxes, TheOtherTaxesTakeTheTaxableGross) {
  const tax_amounts whole = compute();
  b()->exemption_sums[6] = 100000;  // the base of code 256
  const tax_amounts a = compute();
  EXPECT_EQ(a.su, 0);
  EXPECT_EQ(a.su_er, 0);
  EXPECT_EQ(a.ot1, whole.ot1);
  EXPECT_EQ(a.ot1_er, whole.ot1_er);
  EXPECT_EQ(a.ot2_er, whole.ot2_er);
  EXPECT_GT(whole.ot1 + whole.ot1_er + whole.ot2_er, 0);
}

TEST_F(PaybatchTaxes, APaycheckOfAnotherStateLoadsItsTableBeforeTheStateTax) {
  const int64_t mn_sit = compute().sit;
  const int64_t loads = pb_state_table_loads();
  compute();
  EXPECT_EQ(pb_state_table_loads(), loads) << "the same state is not loaded again";

  std::memcpy(b()->paycheck_state, "WI", 2);
  const tax_amounts wi = compute();
  EXPECT_EQ(pb_state_table_loads(), loads + 1);
  EXPECT_EQ(std::string(b()->loaded_state, 2), "WI");
  EXPECT_NE(wi.sit, mn_sit);
  EXPECT_GT(wi.sit, 0);
  EXPECT_EQ(wi.sdi, 0) << "WI has no disability tax";
  compute();
  EXPECT_EQ(pb_state_table_loads(), loads + 1);

  std::memset(b()->paycheck_state, 0, sizeof b()->paycheck_state);  // the company's state
  EXPECT_EQ(compute().sit, mn_sit);
  EXPECT_EQ(pb_state_table_loads(), loads + 2);
}

// Where the batch and the paycheck program agree (no net floor reached, nothing exempt), the
// two step tables give the same taxes.
TEST_F(PaybatchTaxes, BothProgramsGiveTheSameTaxes) {
  for (int64_t gross : {20000, 100000, 250000}) {
    for (uint32_t status : {0u, 0x1000u, 0x100u}) {
      b()->taxable_gross = gross;
      b()->status_flags = status;
      const tax_amounts batch = compute();
      counting_hooks hooks(b()->state_table);
      tax_inputs in;
      in.taxable_wages = gross;
      in.tax_flags = status;
      in.pay_period = "W";
      tax_amounts single{};
      ASSERT_TRUE(tax_run(db, pj_tax_steps, 17, in, fed_, single, hooks));
      EXPECT_EQ(std::memcmp(&batch, &single, sizeof batch), 0) << gross << " " << status;
      EXPECT_EQ(batch.fit, single.fit);
      EXPECT_EQ(batch.sit, single.sit);
    }
  }
}

TEST_F(PaybatchTaxes, AResultHandedBackGoesIntoItsSlots) {
  b()->taxes = {};
  struct {
    uint16_t selector;
    int32_t value;
    int64_t tax_amounts::*first;
    int64_t tax_amounts::*second;
  } cases[] = {
      {8, -500, &tax_amounts::fit, nullptr},  // a negative value stays negative
      {5, 1200, &tax_amounts::fica, &tax_amounts::fica_er},
      {15, 300, &tax_amounts::medicare, &tax_amounts::medicare_er},
      {3, 40, &tax_amounts::eic, nullptr},
      {9, 41, &tax_amounts::tax16, nullptr},
      {38, 42, &tax_amounts::sit, nullptr},
      {32, 43, &tax_amounts::sdi, nullptr},
      {33, 44, &tax_amounts::sdi_er, nullptr},
      {41, 45, &tax_amounts::su, nullptr},
      {42, 46, &tax_amounts::su_er, nullptr},
      {92, 47, &tax_amounts::ot1, nullptr},
      {93, 48, &tax_amounts::ot1_er, nullptr},
      {98, 49, &tax_amounts::ot2, nullptr},
      {99, 50, &tax_amounts::ot2_er, nullptr},
      {13, 51, &tax_amounts::lit, nullptr},
  };
  for (const auto &c : cases) {
    pws_->run_result = (int64_t{7} << 32) | c.selector;  // the high bits are not the selector's
    pws_->run_value = c.value;
    const tax_amounts before = b()->taxes;
    put_ttf_result_hs();
    tax_amounts expected = before;
    expected.*c.first = c.value;
    if (c.second) expected.*c.second = c.value;
    EXPECT_EQ(std::memcmp(&b()->taxes, &expected, sizeof expected), 0) << c.selector;
  }
  EXPECT_EQ(b()->taxes.fit, -500);
  EXPECT_EQ(static_cast<int32_t>(b()->taxes.fit), -500);

  for (uint16_t other : {7, 0, 100, 0xFFFF}) {
    const tax_amounts before = b()->taxes;
    pws_->run_result = other;
    pws_->run_value = 999;
    put_ttf_result_hs();
    EXPECT_EQ(std::memcmp(&b()->taxes, &before, sizeof before), 0) << other;
  }
}

TEST_F(PaybatchTaxes, TheValuesAreaIsWrittenFromTheBlock) {
  float v[100];
  for (float &f : v) f = -1;
  b()->exemption_sums[0] = 1250;  // code 2
  b()->exemption_sums[1] = 300;   // code 4
  b()->exemption_sums[7] = 700;   // code 128
  b()->net_base = 81234;
  b()->hours_total = 4500;
  b()->overtime_hours = 500;
  b()->regular_rate = 0xFFFFFFFF;  // 32 bits, unsigned
  b()->ytd[pb_ytd::i28] = 0xFFFFFF9C;
  b()->ytd_base = -2500;  // 64 bits, signed
  b()->regular_amount = 40000;
  pws_->run_result = reinterpret_cast<intptr_t>(v);
  EXPECT_EQ(get_ttf_values_hs(), b());
  struct {
    int slot;
    float value;
  } cases[] = {
      {0, 0.0f},     {19, 12.50f}, {20, 3.00f}, {21, 12.50f},       {23, 7.00f},
      {18, 812.34f}, {30, 40.00f}, {27, 5.00f}, {29, 42949672.95f}, {52, 42949672.60f},
      {53, -25.00f}, {48, 0.0f},   {66, 0.0f},  {89, 400.00f},
  };
  for (const auto &c : cases) EXPECT_FLOAT_EQ(v[c.slot], c.value) << c.slot;
  EXPECT_EQ(v[2], -1) << "slots not listed are not written";
  EXPECT_EQ(v[17], -1);
  EXPECT_EQ(v[65], -1);
}

// Tables whose taxes are formulas of the values area: the regular amount (slot 89), the
// overtime amount (90) and the other pay (91).
const char *const formula_tables =
    "jurisdiction FED\n"
    "period W 52\n"
    "formula fit V89 * 0.1 + V90 / 2\n"
    "fica employee 6.2 employer 6.2 base 150000.00\n"
    "formula medicare V91\n"
    "jurisdiction MN\n"
    "local employee 1\n"
    "formula local V89 * 0.02\n"
    "sdi employee 0.5\n"
    "formula sdi employer V91 + 1\n"
    "formula sit 10 / V31\n";

class PaybatchFormulaTaxes : public PaybatchTaxes {
 protected:
  void SetUp() override {
    PaybatchTaxes::SetUp();
    std::ofstream(folder_.file(wh_table_file)) << formula_tables;
    db_set_folder(db, folder_.path());
    sb_free_module(b()->state_table);
    b()->state_table = nullptr;
    ASSERT_EQ(wh_load_table(db, "MN", &fed_, &b()->state_table), 1);
    b()->federal_table = fed_;
  }
  TempFolder folder_;
};

// Each formula tax computed from the batch's values and handed back into its slots; the taxes
// of rate lines are as before.
TEST_F(PaybatchFormulaTaxes, AFormulaTaxLandsInItsSlotThroughTheCallbacks) {
  pws_->prog_name = "PAYBATCH";
  b()->regular_amount = 80000;
  b()->overtime_amount = 10000;
  b()->other_amount = 2550;
  msg_log_clear();
  const tax_amounts a = compute();
  EXPECT_EQ(a.fit, 8000 + 5000);
  EXPECT_EQ(a.medicare, 2550);  // one formula, both shares
  EXPECT_EQ(a.medicare_er, 2550);
  EXPECT_EQ(a.lit, 1600);
  EXPECT_EQ(a.sdi, 500);      // the rate line
  EXPECT_EQ(a.sdi_er, 2650);  // the formula of the employer share
  EXPECT_EQ(a.fica, 6200);
  EXPECT_EQ(pws_->run_result, 0);  // the exchange words as they were
  EXPECT_EQ(pws_->run_value, 0);
  EXPECT_EQ(a.sit, 0);  // no salary: nothing to divide by
  ASSERT_EQ(msg_log_count(), 1);
  EXPECT_STREQ(
      msg_log_text(0),
      "Withholding: the formula \"10 / V31\" of the MN table: division by zero; its tax is 0");
  b()->salary_amount = 200000;
  EXPECT_EQ(compute().sit, 1);  // half a cent, rounded away from zero
  EXPECT_EQ(msg_log_count(), 1);

  // Another program's work space computes nothing from the batch's values.
  msg_log_clear();
  pws_->prog_name = "OTHER";
  EXPECT_EQ(compute().fit, 0);
  EXPECT_EQ(compute().fica, 6200);
  EXPECT_EQ(msg_log_count(), 5);  // each of the five formulas said once
  pws_->prog_name = nullptr;
}

// Two work spaces computing at once, each on its own thread: each formula tax comes from its
// own thread's values and lands in its own block.
TEST_F(PaybatchFormulaTaxes, TwoThreadsComputingAtOnceKeepTheirOwnValues) {
  auto run = [this](int64_t regular, int64_t *wrong) {
    ThreadPws pws;
    pws->prog_name = "PAYBATCH";
    auto block = std::make_unique<pb_block>();
    std::memset(block.get(), 0, sizeof(pb_block));
    block->file_handle = -1;
    block->federal_table = fed_;
    ASSERT_EQ(wh_load_table(db, "MN", &block->federal_table, &block->state_table), 1);
    std::memcpy(block->loaded_state, "MN", 2);
    std::memcpy(block->paycheck_state, "MN", 2);
    block->pay_frequency = 'W';
    block->taxable_gross = 100000;
    block->regular_amount = regular;
    pws->lib_data[lib_slot::paybatch] = block.get();
    for (int i = 0; i < 300; ++i) {
      block->other_amount = i;
      pb_tax_cascade(pws.get(), db);
      const tax_amounts &a = block->taxes;
      if (a.fit != regular / 10 || a.lit != regular / 50 || a.medicare != i) ++*wrong;
    }
    pws->lib_data[lib_slot::paybatch] = nullptr;
    sb_free_module(block->state_table);
  };
  int64_t wrong_a = 0, wrong_b = 0;
  std::thread a(run, 50000, &wrong_a), c(run, 120000, &wrong_b);
  a.join();
  c.join();
  EXPECT_EQ(wrong_a, 0);
  EXPECT_EQ(wrong_b, 0);
}

}  // namespace
