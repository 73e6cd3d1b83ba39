// The withholding library against table files in a company folder of the test's own and
// against the sample tables of data/withhold: computations by tax code, refused files, the
// reading of a file once, formulas, and the state block the paycheck program reads.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "biz/withhold.h"
#include "platform/biz/withhold/table.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/memory_module.h"
#include "testsupport/script_guard.h"
#include "testsupport/temp_folder.h"
#include "testsupport/thread_pws.h"

namespace {

constexpr int32_t db = 4;
// The expected figures of the Withhold tests come from the table file in this folder, so an edit
// of a rate, base or bracket there changes what those tests must expect.
const std::string sample_folder = std::string(VANTA_SOURCE_DIR) + "/data/withhold";

// The stream is a temporary, closed at the end of the statement, so the bytes are on file before
// the next wh_load_table looks at its size and time. An existing file is replaced whole; binary
// mode keeps line ends such as \r\n as given.
void write(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that does not open gives "", so a caller has to check the text before it relies on it.
std::string read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The messages said so far.
std::vector<std::string> said() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < msg_log_count(); ++i) out.push_back(msg_log_text(i));
  return out;
}

// Points database 4 at the sample tables for each test. The two modules have different owners:
// fed_ belongs to the library, which keeps it for the life of the process, while state_ is the
// test's own copy and must be freed.
class Withhold : public ::testing::Test {
 protected:
  void SetUp() override { use_folder(sample_folder); }
  // state_ alone is freed, since the federal module is shared by whoever loads the same file.
  // Clearing the folder keeps database 4 from pointing at this test's folder when the next one
  // starts.
  void TearDown() override {
    sb_free_module(state_);
    db_set_folder(db, nullptr);
  }

  void use_folder(const std::string &folder) { db_set_folder(db, folder.c_str()); }

  // Loads the federal table and that of state (null: none).
  void load(const char *state) {
    // A load of FED leaves *state untouched, so a state table from an earlier call is still in
    // state_ afterwards. An ASSERT that fails in here ends load() only; the test that called it
    // goes on.
    ASSERT_EQ(wh_load_table(db, "FED", &fed_, &state_), 1);
    if (state) {
      // wh_load_table compares the module in *state with the table wanted and, when they differ,
      // puts a new pointer over it without freeing the old one. So the old module is freed first,
      // and the pointer set to null because the library would otherwise read freed memory.
      sb_free_module(state_);
      state_ = nullptr;
      ASSERT_EQ(wh_load_table(db, state, &fed_, &state_), 1) << state;
    }
  }

  // A request as the cascade fills it, for one tax on wage with the year-to-date wage ytd.
  wh_request request(uint16_t code, int64_t wage, int64_t ytd, const char *period) {
    // Everything not set below stays zero, among it ytd_eic, the account pointers and the result
    // slots; a test that needs one of them sets it after this call.
    wh_request r{};
    r.fed_table = fed_;
    // Six codes take their figures from the state's table: SIT, SDI, SU, OT1, OT2 and local. Any
    // other code, even one without a line in the file, gets the federal table. load() must have
    // run before, or both pointers are null.
    r.cur_table = code == wh_code_sit || code == wh_code_sdi || code == wh_code_su ||
                          code == wh_code_ot1 || code == wh_code_ot2 || code == wh_code_lit
                      ? state_
                      : fed_;
    r.tax_code = code;
    r.wage = wage;
    r.ytd_wage = ytd;
    r.pay_period = period;
    r.one = 1;
    return r;
  }

  ThreadPws pws_;
  // Members are built in the order declared and destroyed in reverse, so the work space of pws_ is
  // there before script_ and outlives it.
  ScriptGuard script_;
  const memory_module *fed_ = nullptr;
  memory_module *state_ = nullptr;
};

// The employee and employer slots of a tax code.
std::pair<int64_t, int64_t> slots(const wh_request &r) {
  switch (r.tax_code) {
    case wh_code_fit:
      return {r.fit_amt, 0};
    case wh_code_sit:
      return {r.sit_amt, 0};
    case wh_code_lit:
      return {r.lit_amt, 0};
    case wh_code_eic:
      return {r.eic_amt, 0};
    case wh_code_fica:
      return {r.fica_amt, r.fica_er_amt};
    case wh_code_medicare:
      return {r.medicare_amt, r.medicare_er_amt};
    case wh_code_tax16:
      return {r.tax16_amt, 0};
    case wh_code_sdi:
      return {r.sdi_amt, r.sdi_er_amt};
    case wh_code_su:
      return {r.su_amt, r.su_er_amt};
    case wh_code_ot1:
      return {r.ot1_amt, r.ot1_er_amt};
    case wh_code_ot2:
      return {r.ot2_amt, r.ot2_er_amt};
    // This code's result is in current, a field the caller may have filled beforehand; the test of
    // all taxes sets it to 12345 to show that the old value does not come back as the tax.
    case wh_code_custom:
      return {r.current, 0};
  }
  // For a code not listed: a pair that no case expects, so a code missing from the switch fails
  // the comparison instead of passing as 0.
  return {-1, -1};
}

TEST_F(Withhold, ComputesEachTaxFromTheSampleTable) {
  // Wages, year-to-date amounts and results are in cents. FICA crossing the base: 149,500.00 so
  // far plus 1,000.00 leaves 500.00 under the base of 150,000.00, and 6.2% of that is 31.00, or
  // 3100. EIC up to its ceiling: 7.65% would give 76.50, but with 550.00 already paid just 50.00
  // remains, or 5000. FIT below the allowance: 70.00 a week is 3,640.00 a year, less than
  // 4,000.00, so 0.
  struct Case {
    const char *what;
    const char *state;
    uint16_t code;
    int64_t wage, ytd, ytd_eic;
    const char *period;
    int64_t employee, employer;
  };
  // Weekly 1,000.00: 52,000.00 a year less the 4,000.00 allowance is 48,000.00; 3,000.00 +
  // 12% of 8,000.00 = 3,960.00 a year, 76.15 a week. The others by the same steps.
  const Case cases[] = {
      {"FIT weekly", nullptr, wh_code_fit, 100000, 0, 0, "W", 7615, 0},
      {"FIT biweekly", nullptr, wh_code_fit, 200000, 0, 0, "B", 15231, 0},
      {"FIT monthly", nullptr, wh_code_fit, 433333, 0, 0, "M", 33000, 0},
      {"FIT pay period in lower case", nullptr, wh_code_fit, 100000, 0, 0, "w", 7615, 0},
      {"FIT below the allowance", nullptr, wh_code_fit, 7000, 0, 0, "W", 0, 0},
      {"FIT in the first taxed bracket", nullptr, wh_code_fit, 30000, 0, 0, "W", 308, 0},
      {"FIT in the top bracket", nullptr, wh_code_fit, 1000000, 0, 0, "W", 237596, 0},
      {"FIT with no wage", nullptr, wh_code_fit, 0, 0, 0, "W", 0, 0},
      {"FICA under the base", nullptr, wh_code_fica, 100000, 0, 0, "W", 6200, 6200},
      {"FICA crossing the base", nullptr, wh_code_fica, 100000, 14950000, 0, "W", 3100, 3100},
      {"FICA past the base", nullptr, wh_code_fica, 100000, 15000000, 0, "W", 0, 0},
      {"FICA rounds half away from zero", nullptr, wh_code_fica, 25, 0, 0, "W", 2, 2},
      {"Medicare", nullptr, wh_code_medicare, 100000, 0, 0, "W", 1450, 1450},
      {"Medicare has no base", nullptr, wh_code_medicare, 100000, 99900000, 0, "W", 1450, 1450},
      {"EIC", nullptr, wh_code_eic, 100000, 0, 0, "W", 7650, 0},
      {"EIC up to its ceiling", nullptr, wh_code_eic, 100000, 0, 55000, "W", 5000, 0},
      {"tax 16 has no line", nullptr, wh_code_tax16, 100000, 0, 0, "W", 0, 0},
      {"code 1024 has no line", nullptr, wh_code_custom, 100000, 0, 0, "W", 0, 0},
      {"SIT of the home state", "MN", wh_code_sit, 100000, 0, 0, "W", 3606, 0},
      {"SIT monthly", "MN", wh_code_sit, 800000, 0, 0, "M", 36000, 0},
      {"SIT at a flat rate", "WI", wh_code_sit, 100000, 0, 0, "W", 4500, 0},
      {"SDI", "MN", wh_code_sdi, 100000, 0, 0, "W", 500, 0},
      {"SDI past its base", "MN", wh_code_sdi, 100000, 6000000, 0, "W", 0, 0},
      {"no SDI in the table", "WI", wh_code_sdi, 100000, 0, 0, "W", 0, 0},
      {"SU crossing its base", "MN", wh_code_su, 100000, 2980000, 0, "W", 0, 420},
      {"OT1", "MN", wh_code_ot1, 100000, 0, 0, "W", 100, 100},
      {"OT2", "MN", wh_code_ot2, 100000, 0, 0, "W", 0, 50},
      {"local tax", "MN", wh_code_lit, 100000, 0, 0, "W", 1000, 0},
      {"no local tax in the table", "WI", wh_code_lit, 100000, 0, 0, "W", 0, 0},
  };
  for (const Case &c : cases) {
    // A null state leaves the one loaded by an earlier case in state_; this does no harm, as the
    // cases without a state use federal codes and request() gives those fed_.
    load(c.state);
    wh_request r = request(c.code, c.wage, c.ytd, c.period);
    r.ytd_eic = c.ytd_eic;
    r.current = 12345;  // what the caller held: not taken as the result
    // The expected amount is 0 in several cases, so these slots start at -1: a result that was
    // never written then shows as -1 and not as a correct 0.
    r.fit_amt = r.sit_amt = r.fica_amt = r.fica_er_amt = -1;
    ASSERT_EQ(wh_compute(db, &r), 1) << c.what;
    EXPECT_EQ(slots(r), std::make_pair(c.employee, c.employer)) << c.what;
  }
  // A tax that has no line in its table, such as tax 16 or the SDI of WI, is 0 without a message;
  // the cases above include several of these.
  EXPECT_TRUE(said().empty());
}

TEST_F(Withhold, WritesOnlyTheSlotsOfItsCode) {
  load("MN");
  wh_request r = request(wh_code_sit, 100000, 0, "W");
  // Marks in the slots of other taxes. The cascade computes one tax after another into the same
  // request, so a call for SIT must leave what is already there.
  r.fit_amt = 111;
  r.fica_amt = 222;
  r.lit_amt = 333;
  ASSERT_EQ(wh_compute(db, &r), 1);
  EXPECT_EQ(r.sit_amt, 3606);
  EXPECT_EQ(r.fit_amt, 111);
  EXPECT_EQ(r.fica_amt, 222);
  EXPECT_EQ(r.lit_amt, 333);
  // An unknown code returns 0 and leaves the slots alone, unlike a known code whose tax is 0,
  // which returns 1 and writes the 0.
  r.tax_code = 3;  // no such tax
  r.sit_amt = 7;
  EXPECT_EQ(wh_compute(db, &r), 0);
  EXPECT_EQ(r.sit_amt, 7);
  EXPECT_EQ(wh_compute(db, nullptr), 0);
}

TEST_F(Withhold, NoTableOrAnUnknownPayPeriodComputesZero) {
  load(nullptr);
  wh_request r = request(wh_code_sit, 100000, 0, "W");
  r.cur_table = nullptr;  // a state the file does not have
  r.sit_amt = 999;
  // A missing table is not a failure of the call: it returns 1 and replaces the 999 with 0, so a
  // stale amount cannot stay in the paycheck.
  ASSERT_EQ(wh_compute(db, &r), 1);
  EXPECT_EQ(r.sit_amt, 0);

  for (int i = 0; i < 2; ++i) {
    wh_request f = request(wh_code_fit, 100000, 0, "X");
    ASSERT_EQ(wh_compute(db, &f), 1);
    EXPECT_EQ(f.fit_amt, 0);
  }
  // The one message is about the pay period, so the request with the null table above was computed
  // as 0 silently. The loop ran twice to show that the second X adds nothing.
  ASSERT_EQ(said().size(), 1u);  // once
  EXPECT_EQ(said()[0], "Withholding: pay period X is not in the FED table; its income tax is 0");
}

TEST_F(Withhold, KeepsTheRatesAndTheOtAccountsInItsState) {
  load("MN");
  wh_state *s = wh_state_here();
  ASSERT_NE(s, nullptr);
  // Loading tables does not fill the rates; the first wh_compute does.
  EXPECT_EQ(s->fica_rate, 0);  // nothing computed yet
  // The caller's row of 26 default accounts: link k of entry e is e * 100 + k.
  int64_t row[26][6];
  for (int e = 0; e < 26; ++e)
    for (int k = 0; k < 6; ++k) row[e][k] = e * 100 + k;
  wh_request r = request(wh_code_ot1, 100000, 0, "W");
  // Pointers to entries 13, 14 and 15 are all that is passed, yet the links expected below come
  // from entries 19 to 24. The library finds them by their distance from these pointers, so the
  // row has to be one contiguous array of 26 entries with six links each.
  r.sdi_account = row[13];
  r.sdi_er_account = row[14];
  r.sdi_expense_account = row[15];
  ASSERT_EQ(wh_compute(db, &r), 1);  // a state tax: the rates still come from the federal table
  // Rates carry four decimals of a percent: 6.2 is 62000 and 1.45 is 14500.
  EXPECT_EQ(s->fica_rate, 62000);
  EXPECT_EQ(s->fica_er_rate, 62000);
  EXPECT_EQ(s->medicare_rate, 14500);
  EXPECT_EQ(s->medicare_er_rate, 14500);
  ASSERT_EQ(s->ot_accounts, &s->ot_block);
  // The 18 links are three entries of six. For OT1 they start at entry 19: i = 7 is link 1 of
  // entry 20, which holds 2001. For OT2 below they start at entry 22, so the same i gives 2301.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(s->ot_accounts->links[i], row[19 + i / 6][i % 6]) << i;
  r.tax_code = wh_code_ot2;
  // The second computation writes over the same ot_block, so the links of OT1 are gone once OT2
  // has been computed.
  ASSERT_EQ(wh_compute(db, &r), 1);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(s->ot_accounts->links[i], row[22 + i / 6][i % 6]) << i;
  EXPECT_EQ(wh_state_here(), s);  // one block per work space
}

// A company folder of the test's own with the file text.
class WithholdFile : public Withhold {
 protected:
  // Replaces the base SetUp, so the sample folder is not used here. TearDown is inherited: it
  // clears the folder of database 4 before folder_ itself is destroyed.
  void SetUp() override { use_folder(folder_.path()); }
  std::string path() const { return folder_.file(wh_table_file); }
  TempFolder folder_;
};

const char *const good_table =
    "jurisdiction FED\n"
    "period W 52\n"
    "bracket over 0.00 rate 10 tax 0.00\n"
    "fica employee 6.2 employer 6.2 base 1000.00\n"
    "medicare employee 1.45 employer 1.45\n"
    "jurisdiction MN\n"
    "flat 5\n";

TEST_F(WithholdFile, RefusesAFaultyFileWholeWithItsFileAndLine) {
  struct Case {
    const char *what;
    std::string text;
    int line;
    const char *fault;
  };
  const std::string fed = "jurisdiction FED\nperiod W 52\n";
  const Case cases[] = {
      {"bracket out of order",
       fed + "bracket over 0 rate 10 tax 0\nbracket over 200.00 rate 12 tax 20\n"
             "bracket over 100.00 rate 15 tax 30\n",
       5, "bracket over 100.00 is not above the one before"},
      {"bracket at the same amount",
       fed + "bracket over 0 rate 10 tax 0\nbracket over 0.00 rate 12 tax 0\n", 4,
       "bracket over 0.00 is not above the one before"},
      {"rate that does not read", fed + "fica employee 6.2x employer 6.2 base 1000\n", 3,
       "rate \"6.2x\" does not read (a percent from 0 to 100, at most 4 decimals)"},
      {"rate above 100", fed + "medicare employee 101 employer 1\n", 3,
       "rate \"101\" does not read (a percent from 0 to 100, at most 4 decimals)"},
      {"missing base", fed + "# social security\nfica employee 6.2 employer 6.2\n", 4,
       "fica has no base"},
      {"amount with three decimals", fed + "allowance 10.001\n", 3,
       "amount \"10.001\" does not read"},
      {"fault in a later jurisdiction",
       std::string(good_table) + "jurisdiction WI\nsdi employee x\n", 9,
       "rate \"x\" does not read (a percent from 0 to 100, at most 4 decimals)"},
      {"brackets without pay periods",
       "jurisdiction FED\nbracket over 0 rate 10 tax 0\njurisdiction MN\nflat 5\n", 1,
       "FED: brackets need pay periods (\"period\" lines)"},
      {"unknown keyword", fed + "fica2 employee 1\n", 3, "unknown keyword \"fica2\""},
      {"line before any jurisdiction", "period W 52\n", 1,
       "\"period\" before any jurisdiction line"},
      {"jurisdiction twice", fed + "jurisdiction fed\n", 3, "jurisdiction FED given twice"},
      {"bad jurisdiction", "jurisdiction M1\n", 1,
       "jurisdiction \"M1\" is not FED or a state's two letters"},
      {"empty file", "# nothing\n", 1, "no jurisdiction in the file"},
      {"formula of no tax", fed + "formula fut V89\n", 3, "formula: \"fut\" is not a tax"},
      {"formula without expression", fed + "formula fit\n", 3,
       "formula needs a tax and an expression"},
      {"formula of an unknown value", fed + "formula fit V89 * GROSS\n", 3,
       "formula fit: unknown name GROSS"},
      {"formula past the values area", fed + "formula fit V100\n", 3,
       "formula fit: unknown name V100"},
      {"formula that does not read", fed + "formula sdi employer (V89 + 1\n", 3,
       "formula sdi employer: has a bracket that is not closed"},
      {"share of a tax of one amount", fed + "formula fica employer V89\n", 3,
       "formula fica: one formula gives its whole amount"},
      {"formula twice", fed + "formula local V1\nformula local V2\n", 4,
       "formula local given twice"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write(path(), c.text);
    // The log would otherwise carry the messages of earlier cases into the count below. The fault
    // itself is said anew for each case, because the key of a said fault starts with the serial of
    // that reading of the file.
    msg_log_clear();
    // An address that is not null and is never followed: the check for null below passes only if
    // wh_load_table really wrote the pointer.
    const memory_module *federal = reinterpret_cast<const memory_module *>(1);
    memory_module *state = nullptr;
    EXPECT_EQ(wh_load_table(db, "FED", &federal, &state), 0);
    EXPECT_EQ(federal, nullptr);  // nothing of the file is used
    // Some of these texts have a good MN table, but one fault anywhere empties the whole file.
    // This load also adds no message about an unknown jurisdiction, since that one is kept for
    // files without a fault.
    EXPECT_EQ(wh_load_table(db, "MN", &federal, &state), 0);
    EXPECT_EQ(state, nullptr);
    ASSERT_EQ(said().size(), 1u);  // said once, not for every load
    EXPECT_EQ(said()[0], path() + ":" + std::to_string(c.line) + ": " + c.fault);
    // A later edit of the file that mends it brings the tables back.
    write(path(), std::string(good_table) + "# mended: " + c.what + "\n");
    EXPECT_EQ(wh_load_table(db, "MN", &federal, &state), 1);
    EXPECT_NE(federal, nullptr);
    EXPECT_NE(state, nullptr);
    // The module is this case's own; federal stays with the library, which sets it aside when the
    // next case's text is read.
    sb_free_module(state);
  }
}

TEST_F(WithholdFile, ReadsAnUnchangedFileOnce) {
  write(path(), good_table);
  // The counter runs for the whole process and includes reads by other tests, so only the
  // difference from here has a meaning.
  const int64_t before = wh_file_reads();
  const memory_module *federal = nullptr;
  memory_module *state = nullptr;
  ASSERT_EQ(wh_load_table(db, "FED", &federal, &state), 1);
  ASSERT_EQ(wh_load_table(db, "MN", &federal, &state), 1);
  EXPECT_EQ(wh_file_reads(), before + 1);
  // The same state again, as a second start of the paycheck screen does: the table held is kept.
  memory_module *held = state;
  ASSERT_EQ(wh_load_table(db, "MN", &federal, &state), 1);
  // Same pointer, not merely same content: a module with the same file serial and the same code is
  // left in place, so a caller that loads again neither leaks it nor loses it.
  EXPECT_EQ(state, held);
  // Released and loaded again, as for a run of paychecks of one state: a new module, no read.
  sb_free_module(state);
  state = nullptr;
  // The code is put in upper case before the search, so "mn" finds MN.
  ASSERT_EQ(wh_load_table(db, "mn", &federal, &state), 1);
  EXPECT_NE(state, nullptr);
  EXPECT_EQ(wh_file_reads(), before + 1);

  // An edited file is read again and its new figures used.
  write(path(), std::string(good_table) + "local employee 2\n");
  memory_module *again = nullptr;
  // The edited text is longer, so its size alone marks the file as changed even if both writes got
  // the same time stamp. With again still null the new table gets a module of its own, and state
  // keeps the old one.
  ASSERT_EQ(wh_load_table(db, "MN", &federal, &again), 1);
  EXPECT_EQ(wh_file_reads(), before + 2);
  wh_table t;
  ASSERT_TRUE(wh_table_of(again, &t));
  EXPECT_EQ(t.local.employee, 20000);
  // Each state module holds a full copy of its table, made when it was loaded, so a later reading
  // of the file cannot alter it. A paycheck already started goes on with the figures it began
  // with.
  ASSERT_TRUE(wh_table_of(state, &t));  // the table held before stays as it was
  EXPECT_FALSE(t.local.given);
  sb_free_module(again);
  sb_free_module(state);
  EXPECT_TRUE(said().empty());
}

// A tax given as a formula is computed by the program computing the paycheck; with none
// there is nothing to compute it from: 0, said once.
TEST_F(WithholdFile, AFormulaTaxWithoutAComputingProgramIsZero) {
  // The table has both a rate and a formula for the local tax. The rate would give 1% of 1,000.00,
  // or 1000, so the 0 expected below shows that the formula takes precedence.
  write(path(), std::string(good_table) + "local employee 1\nformula local v89 * 0.02  # 2 %\n");
  const memory_module *federal = nullptr;
  memory_module *state = nullptr;
  ASSERT_EQ(wh_load_table(db, "MN", &federal, &state), 1);
  wh_table t;
  ASSERT_TRUE(wh_table_of(state, &t));
  ASSERT_EQ(t.formula_count, 1);
  EXPECT_EQ(t.formulas[0].code, wh_code_lit);
  EXPECT_EQ(t.formulas[0].selector, 13);
  // The text is kept in its own case, without the trailing comment and the blanks before it.
  EXPECT_STREQ(t.formulas[0].text, "v89 * 0.02");
  wh_request r{};
  r.cur_table = state;
  r.fed_table = federal;
  r.tax_code = wh_code_lit;
  r.wage = 100000;
  for (int i = 0; i < 2; ++i) {
    // Set again on each pass, so the second call must write the 0 too, although it says nothing
    // more.
    r.lit_amt = 77;
    ASSERT_EQ(wh_compute(db, &r), 1);
    EXPECT_EQ(r.lit_amt, 0);  // the formula, not the rate line, gives the tax
  }
  ASSERT_EQ(said().size(), 1u);
  EXPECT_EQ(said()[0],
            "Withholding: the formula \"v89 * 0.02\" of the MN table has no paycheck program to "
            "compute it for; its tax is 0");
  sb_free_module(state);
}

TEST_F(WithholdFile, SaysAnUnknownJurisdictionOnceAndComputesZero) {
  write(path(), good_table);
  const memory_module *federal = nullptr;
  memory_module *state = nullptr;
  for (int i = 0; i < 3; ++i) {
    // The file reads well, so the code is reported as unknown once per reading of the file; the
    // key includes the file serial, and an edited file that still lacks NV would be reported
    // again.
    EXPECT_EQ(wh_load_table(db, "NV", &federal, &state), 0);
    EXPECT_EQ(state, nullptr);
    EXPECT_NE(federal, nullptr);  // the federal table still comes
  }
  ASSERT_EQ(said().size(), 1u);
  EXPECT_EQ(said()[0], "No withholding table for NV in " + path());
  wh_request r{};
  r.tax_code = wh_code_sit;
  r.wage = 100000;
  r.cur_table = state;
  r.fed_table = federal;
  r.sit_amt = 5;
  ASSERT_EQ(wh_compute(db, &r), 1);
  EXPECT_EQ(r.sit_amt, 0);
}

TEST_F(WithholdFile, SaysAMissingFileOnce) {
  const memory_module *federal = reinterpret_cast<const memory_module *>(1);
  memory_module *state = nullptr;
  EXPECT_EQ(wh_load_table(db, "FED", &federal, &state), 0);
  // The file is still absent and already marked unreadable, so this load does not try to open it
  // again and has nothing to say.
  EXPECT_EQ(wh_load_table(db, "MN", &federal, &state), 0);
  EXPECT_EQ(federal, nullptr);
  EXPECT_EQ(state, nullptr);
  ASSERT_EQ(said().size(), 1u);
  EXPECT_EQ(said()[0], "Withholding tables: cannot read " + path());
  write(path(), good_table);
  // The file is present now while its entry is marked unreadable, which is enough to read it.
  // Success also removes the "cannot read" note from what was said, so the message comes again if
  // the file is lost later.
  EXPECT_EQ(wh_load_table(db, "FED", &federal, &state), 1);
  EXPECT_NE(federal, nullptr);
}

TEST_F(WithholdFile, ReadsWindowsLineEndsTabsAndCommentsAnywhere) {
  write(path(),
        "# tables\r\njurisdiction\tFED   # federal\r\nperiod\tW\t52\r\n"
        "bracket rate 10 tax 0.00 over 0\r\n\r\njurisdiction mn\r\nflat 5 # flat\r\n");
  const memory_module *federal = nullptr;
  memory_module *state = nullptr;
  // One load of a state gives both tables: the federal module comes with every load that asks for
  // it.
  ASSERT_EQ(wh_load_table(db, "MN", &federal, &state), 1);
  wh_table t;
  ASSERT_TRUE(wh_table_of(federal, &t));
  EXPECT_EQ(wh_periods_per_year(t, 'W'), 52);
  // The bracket line gives rate, tax and over in another order than the other files here; its
  // values are found by name, not by place. The rate of 10 percent is stored as 100000.
  ASSERT_EQ(t.bracket_count, 1);
  EXPECT_EQ(t.brackets[0].rate, 100000);
  ASSERT_TRUE(wh_table_of(state, &t));
  EXPECT_STREQ(t.code, "MN");
  EXPECT_EQ(t.flat_rate, 50000);
  sb_free_module(state);
  EXPECT_TRUE(said().empty());
}

TEST_F(Withhold, ADatabaseWithoutAFolderHasNoTables) {
  // A number of its own, because the message is kept as said under the database number for the
  // whole process: another test that loaded tables for a folderless 9 first would use it up.
  constexpr int32_t bare = 9;
  db_set_folder(bare, nullptr);
  const memory_module *federal = fed_;
  memory_module *state = nullptr;
  EXPECT_EQ(wh_load_table(bare, "FED", &federal, &state), 0);
  EXPECT_EQ(wh_load_table(bare, "MN", &federal, &state), 0);
  EXPECT_EQ(federal, nullptr);
  EXPECT_EQ(state, nullptr);
  ASSERT_EQ(said().size(), 1u);
  EXPECT_EQ(said()[0], "Withholding tables: database 9 has no company folder");
}

TEST_F(Withhold, WorkSpacesLoadAndComputeAtTheSameTime) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&wrong] {
      // Each thread has its own work space, and so its own block of rates from wh_state_here();
      // the file cache is what the threads share.
      ThreadPws pws;
      for (int n = 0; n < 200; ++n) {
        const memory_module *federal = nullptr;
        memory_module *state = nullptr;
        wh_load_table(db, "FED", &federal, &state);
        // state is null at the start of each pass, as the FED load leaves it alone, so every pass
        // gets a new module here and frees it at its end.
        wh_load_table(db, "MN", &federal, &state);
        wh_request r{};
        r.fed_table = r.cur_table = federal;
        r.tax_code = wh_code_fit;
        r.wage = 100000;
        r.pay_period = "W";
        wh_compute(db, &r);
        r.cur_table = state;
        r.tax_code = wh_code_sit;
        wh_compute(db, &r);
        // The threads just count what is wrong; the check is made once, after they have ended.
        if (r.fit_amt != 7615 || r.sit_amt != 3606 || wh_state_here()->fica_rate != 62000) ++wrong;
        sb_free_module(state);
      }
    });
  // The threads hold a reference to wrong, so they have to end before it is read and before it
  // goes out of scope.
  for (auto &t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_TRUE(said().empty());
}

// Decimal text as a number with `decimals` decimals (the test's own reading of the file).
int64_t scaled(const std::string &text, int decimals) {
  // "6.2" with 4 decimals: the digits give 62 with one of them after the point, and three more
  // tens make 62000. "4000" with 2 decimals becomes 400000, and an empty text 0. The text may hold
  // digits and one point, with no more decimals than asked for.
  int64_t v = 0;
  int after = -1;
  for (char c : text) {
    if (c == '.') {
      after = 0;
      continue;
    }
    v = v * 10 + (c - '0');
    if (after >= 0) ++after;
  }
  for (int i = after < 0 ? 0 : after; i < decimals; ++i) v *= 10;
  return v;
}
int64_t cents(const std::string &t) {
  return scaled(t, 2);
}
int64_t rate_of(const std::string &t) {
  return scaled(t, 4);
}

// The value after name in a line's words, or "".
std::string value(const std::vector<std::string> &w, const char *name) {
  // Starts after the keyword and stops before the last word, which has no value after it. For
  // "fica employee 6.2 employer 6.2 base 1000.00" the name "base" gives "1000.00".
  for (size_t i = 1; i + 1 < w.size(); ++i)
    if (w[i] == name) return w[i + 1];
  return "";
}

void expect_rate_line(const wh_rate_line &line, const std::vector<std::string> &w) {
  EXPECT_TRUE(line.given);
  EXPECT_EQ(line.employee, rate_of(value(w, "employee")));
  // A name that the line leaves out gives "", which reads as 0; so a share or base not given must
  // be 0 in the table as well.
  EXPECT_EQ(line.employer, rate_of(value(w, "employer")));
  EXPECT_EQ(line.has_base, !value(w, "base").empty());
  EXPECT_EQ(line.base, cents(value(w, "base")));
}

TEST_F(Withhold, TheSampleTableReadsBackLineByLine) {
  const std::string text = read(sample_folder + "/" + wh_table_file);
  // An absent file reads as "", and the test stops here instead of passing over no lines at all.
  ASSERT_NE(text.find("SAMPLE"), std::string::npos);
  ASSERT_NE(text.find("NOT any year's law"), std::string::npos);
  std::istringstream in(text);
  std::string line;
  wh_table t{};
  int brackets = 0, periods = 0, lines = 0;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream ws(line);
    std::vector<std::string> w;
    for (std::string s; ws >> s;) w.push_back(s);
    if (w.empty()) continue;
    SCOPED_TRACE(line);
    ++lines;
    const std::string &k = w[0];
    if (k == "jurisdiction") {
      // magic is 0 until the first table has been copied into t. From then on each jurisdiction
      // line closes the one before it: as many brackets and periods must have been seen as the
      // table holds. The last jurisdiction is checked after the loop.
      if (t.magic) {
        EXPECT_EQ(t.bracket_count, brackets);
        EXPECT_EQ(t.period_count, periods);
      }
      memory_module *state = nullptr;
      const memory_module *federal = nullptr;
      ASSERT_EQ(wh_load_table(db, w[1].c_str(), &federal, &state), 1);
      ASSERT_TRUE(wh_table_of(w[1] == "FED" ? federal : state, &t));
      // t is a copy, so the module can go at once. For FED state is still null, as that load does
      // not set it.
      sb_free_module(state);
      EXPECT_EQ(std::string(t.code), w[1]);
      brackets = periods = 0;
    } else if (k == "period") {
      // Ends the test before the index passes the entries in use, as when the library dropped a
      // line.
      ASSERT_LT(periods, t.period_count);
      EXPECT_EQ(t.periods[periods].code, w[1][0]);
      EXPECT_EQ(t.periods[periods].per_year, std::stoi(w[2]));
      EXPECT_EQ(wh_periods_per_year(t, w[1][0]), std::stoi(w[2]));
      ++periods;
    } else if (k == "allowance") {
      EXPECT_EQ(t.allowance, cents(w[1]));
    } else if (k == "bracket") {
      ASSERT_LT(brackets, t.bracket_count);
      EXPECT_EQ(t.brackets[brackets].over, cents(value(w, "over")));
      EXPECT_EQ(t.brackets[brackets].rate, rate_of(value(w, "rate")));
      EXPECT_EQ(t.brackets[brackets].tax, cents(value(w, "tax")));
      ++brackets;
    } else if (k == "flat") {
      EXPECT_EQ(t.income, wh_income_flat);
      EXPECT_EQ(t.flat_rate, rate_of(w[1]));
    } else if (k == "eic") {
      EXPECT_TRUE(t.has_eic);
      EXPECT_EQ(t.eic_rate, rate_of(value(w, "rate")));
      EXPECT_EQ(t.eic_ceiling, cents(value(w, "ceiling")));
    } else {
      const wh_rate_line *l = k == "fica"       ? &t.fica
                              : k == "medicare" ? &t.medicare
                              : k == "sdi"      ? &t.sdi
                              : k == "su"       ? &t.su
                              : k == "ot1"      ? &t.ot1
                              : k == "ot2"      ? &t.ot2
                              : k == "local"    ? &t.local
                                                : nullptr;
      // A new keyword in the sample file needs a branch above; without one the test fails here and
      // names it.
      ASSERT_NE(l, nullptr) << "a keyword this test does not know: " << k;
      expect_rate_line(*l, w);
    }
  }
  EXPECT_EQ(t.bracket_count, brackets);
  EXPECT_EQ(t.period_count, periods);
  // Guards against a file cut down to so little that the comparisons above would hardly test
  // anything.
  EXPECT_GT(lines, 20);
  EXPECT_TRUE(said().empty());
}

TEST(WithholdFormula, EvaluatesFormulas) {
  ScriptGuard script;
  ThreadPws pws;
  // Quantities not set stay 0: SALARY is one, so REG+OT+SALARY is 80000 + 15000 = 95000. Results
  // keep the unit of the quantities, and GROSS*0.05 is 4750.
  int32_t q[wh_quantity_count] = {};
  q[wh_q_reg] = 80000;
  q[wh_q_ot] = 15000;
  q[wh_q_gross] = 95000;
  q[wh_q_pretax] = 5000;
  q[wh_q_hours] = 4500;
  q[wh_q_ytd_gross] = 1000000;
  q[wh_q_net] = 90000;
  q[wh_q_reg_hours] = 4000;
  q[wh_q_ot_hours] = 500;
  q[wh_q_other_hours] = 800;
  struct Case {
    const char *formula;
    // Empty when the formula yields nothing, and the return value must then be 0. That is not
    // always an error: an empty formula, a bare text after "!" and the SICK formulas give nothing
    // and no message.
    const char *result;
    const char *message;  // null: none
  };
  const Case cases[] = {
      {"GROSS*0.05", "4750", nullptr},
      {"25", "25", nullptr},
      {"(GROSS-PRETAX)*2/100", "1800", nullptr},
      {"HOURS*0.5!Union dues", "2250!Union dues", nullptr},
      {"GROSS*FOO", "", "Formula \"GROSS*FOO\": unknown name FOO"},
      {"GROSS/(HOURS-4500)", "", "Formula \"GROSS/(HOURS-4500)\": division by zero"},
      {"gross * 0.05", "4750", nullptr},
      {"REG+OT+SALARY", "95000", nullptr},
      {"YTDGROSS-NET", "910000", nullptr},
      {"REGHRS+OTHRS*1.5+OTHHRS", "5550", nullptr},
      {"GROSS/7", "13571.428571", nullptr},
      {"10/3*3", "9.999999", nullptr},  // each step rounded at six decimals
      {"2/3", "0.666667", nullptr},
      {"-2.5", "-2.5", nullptr},
      {"-(1-3)*-1", "-2", nullptr},
      {"0.0000005", "0.000001", nullptr},  // half away from zero
      {"1250.25!Dental plan", "1250.25!Dental plan", nullptr},
      {"GROSS*", "", "Formula \"GROSS*\": ends too soon"},
      {"(GROSS", "", "Formula \"(GROSS\": has a bracket that is not closed"},
      {"GROSS 5", "", "Formula \"GROSS 5\": does not read at \"5\""},
      {"99999999999999*99999999999999", "",
       "Formula \"99999999999999*99999999999999\": the value is too large"},
      {"", "", nullptr},
      {"  !just a text", "", nullptr},
      {"CA-SICK", "", nullptr},
      {"az-sick*2", "", nullptr},
  };
  for (const Case &c : cases) {
    msg_log_clear();
    // The old text has to be gone even when there is no result, so a caller never takes the
    // previous content for one.
    char result[100] = "old";
    EXPECT_EQ(wh_formula(nullptr, q, c.formula, c.formula, result, 99), c.result[0] ? 1 : 0)
        << c.formula;
    EXPECT_STREQ(result, c.result) << c.formula;
    if (c.message) {
      ASSERT_EQ(said().size(), 1u) << c.formula;
      EXPECT_EQ(said()[0], c.message);
    } else {
      EXPECT_TRUE(said().empty()) << c.formula << ": " << (said().empty() ? "" : said()[0]);
    }
  }
}

TEST(WithholdFormula, TheResultMayTakeTheFormulasPlaceAndIsCutToItsSize) {
  ScriptGuard script;
  int32_t q[wh_quantity_count] = {};
  q[wh_q_gross] = 100000;
  // As the paycheck program calls it: the formula's buffer receives the result.
  char buffer[100] = "GROSS*0.1!Savings";
  char copy[100] = "GROSS*0.1!Savings";
  // Formula and result share one buffer, so the formula must be fully read, with the text after
  // "!", before the result is written over it. 100000 * 0.1 gives 10000, and "!Savings" follows
  // it.
  ASSERT_EQ(wh_formula(nullptr, q, buffer, copy, buffer, 99), 1);
  EXPECT_STREQ(buffer, "10000!Savings");
  char alone[100] = "GROSS/3";
  // The second copy of the formula may be null, even when the result overwrites the first.
  ASSERT_EQ(wh_formula(nullptr, q, alone, nullptr, alone, 99), 1);
  EXPECT_STREQ(alone, "33333.333333");
  char small[8];
  // The size leaves out the terminating zero: 7 characters in a buffer of 8. The value
  // 33333.333333 is cut after its seventh character.
  ASSERT_EQ(wh_formula(nullptr, q, "GROSS/3", nullptr, small, 7), 1);
  EXPECT_STREQ(small, "33333.3");
}

}  // namespace
