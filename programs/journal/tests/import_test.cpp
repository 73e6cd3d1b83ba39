// Import files of the two site layouts: a fixture file per case brought into the journal screen
// through its file-name prompt, the entries it makes, a file refused whole for one bad line, a
// missing file, the continuation question of clear, and two screens importing at once.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "entry_fixture.h"
#include "host/session.h"
#include "screen/drive/drive.h"

namespace {

// Each test picks a layout with site, writes a fixture file with write and brings it in with
// import. What came in is then read from the screen's prompts, the message log and the journal
// block's import state.
class JournalImport : public journal_test::journal_entry_test {
 protected:
  const char *prefix() const override { return "vanta_gj_import"; }
  void TearDown() override {
    // The key is emptied so that a later test doesn't start with the layout this one chose.
    up_store_set("", "SITE KEY", "");
    journal_entry_test::TearDown();
  }
  // The site, and the counter the entries are numbered from.
  void site(const char *key) {
    ASSERT_EQ(up_store_set("", "SITE KEY", key), up_ok);
    // Numbering starts at 1001, which is why the first entry filed is looked up as "1001".
    ASSERT_EQ(smod_store_number(db_, "gj", "no", 0, globals_block()->station_id, "1001"), 0);
  }
  // A file of the test's folder with these lines (TAB-separated fields): its path.
  std::string write(const char *name, const std::vector<std::string> &lines) {
    const std::string path = company_.folder() + "/" + name;
    std::ofstream out(path);
    // Every element gets a CR LF, so an empty string becomes a line with nothing but its ending.
    // The stream closes on return, so the file is complete before a screen reads it.
    for (const std::string &l : lines) out << l << "\r\n";
    return path;
  }
  // Files a name record and returns what rcwrt gives for it, the value a linked NM prompt is
  // compared with.
  int64_t name(const char *id, const char *title) {
    memory_module *r = rcalc(db_, dadfil(db_, get_name_table));
    EXPECT_NE(r, nullptr);
    fld_put(r, 1, 1, id);
    fld_put(r, 2, 1, title);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  }
  // The file name typed into the import prompt.
  void import(PWS *w, const std::string &path) {
    // Emptied first, so that the messages found afterwards come from this import and not from an
    // earlier one.
    msg_log_clear();
    // The hold lasts to the end of the function, covering both the writes to the screen's data and
    // the handler call.
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    const uint16_t p = session_prompt(s_, w, "IF");
    ASSERT_NE(p, 0);
    fld_put(session_data(s_, w), static_cast<int16_t>(p), 1, path.c_str());
    w->cur_prompt = p;
    w->cur_line = 1;
    w->pmt_ctl.exit_code = 1;
    int32_t rc = 0;
    // Only the drive call's own status is asserted and rc is not looked at. A refused file
    // therefore gets through here, and the tests tell it by its message.
    ASSERT_EQ(scr_drive_call(hold.get(), "journal", "ImportFilename", nullptr, &rc), drive_ok);
  }
  // Joins the logged messages, one to a line, for the text of a failed check.
  std::string said() {
    std::string t;
    for (int32_t i = 0; i < msg_log_count(); ++i) t += std::string(msg_log_text(i)) + "\n";
    return t;
  }
};

// The fields are name ID, date, account, amount and description. A positive amount becomes a debit
// and a negative one a credit, and a change of name ID from 100 to 200 starts the next entry.
TEST_F(JournalImport, HalversenMakesAnEntryPerNameIdAndBringsTheNextAfterFiling) {
  site("HALVERSEN");
  const int64_t acme = name("100", "Acme Supply");
  ASSERT_NE(acme, 0);
  const std::string path =
      write("halv.txt", {"100\t12/01/2026\t1000\t100\tfirst", "100\t12/01/2026\t2000\t-100\tsecond",
                         "200\t12/02/2026\t3000\t-12.5\tthird", "200\t12/02/2026\t4000\t12.5",
                         "200\t12/02/2026\t1000\t0\tzero", ""});
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  import(w, path);
  // One line more than the entry has is read, so the empty last piece shows that nothing follows
  // account 2000.
  EXPECT_EQ(column(w, "AC", 3), "1000|2000|") << said();
  EXPECT_EQ(link(w, "AC", 2), accounts_[1]);
  EXPECT_EQ(column(w, "DR", 2), "10000|");
  EXPECT_EQ(column(w, "CR", 2), "|10000");
  EXPECT_EQ(column(w, "DS", 2), "first|second");
  EXPECT_EQ(value(w, "DT"), "12012026");
  EXPECT_EQ(value(w, "NM"), "100");
  EXPECT_EQ(link(w, "NM"), acme);
  EXPECT_EQ(jrn_block(w)->changed, 1);
  // Still running, because the lines of name ID 200 wait in the file.
  EXPECT_EQ(jrn_block(w)->import.running, 1);

  // Filed: the reset brings the entry of name ID 200; it has no name record.
  msg_log_clear();
  file(w);
  EXPECT_NE(entry("1001"), 0);
  EXPECT_GE(msg_log_find("Name ID #200 not found"), 0) << said();
  EXPECT_EQ(column(w, "AC", 4), "3000|4000|1000|");
  EXPECT_EQ(column(w, "CR", 3), "1250||");
  // The amount 0 on the third line arrives as a debit of 0, while its credit stays empty.
  EXPECT_EQ(column(w, "DR", 3), "|1250|0");
  EXPECT_EQ(value(w, "NM"), "");
  EXPECT_EQ(value(w, "DT"), "12022026");
  EXPECT_EQ(jrn_block(w)->import.running, 0) << "the empty line ended the import";
  file(w);
  // Debits count as positive. The first two balances come from entry 100 and the other two from
  // entry 200, whose -12.5 and 12.5 are 1250 hundredths each way.
  balances_are({{0, 10000}, {1, -10000}, {2, -1250}, {3, 1250}});
  EXPECT_EQ(value(w, "AC"), "") << "nothing more comes in";
  leave(w);
}

// The first line gives its account in pieces, 1 then 0, 0, 0, and the second gives 1000 whole.
// Both mean account 1000, so 10.50 + 5.25 becomes one debit of 1575.
TEST_F(JournalImport, MellicoteMakesOneEntryAddingUpLinesOfOneAccount) {
  site("MELLICOTE");
  // Fields: 2-4 the account's later pieces, 5 its first, 6 the amount, 7 the date, 10 the
  // description.
  const std::string path =
      write("mell.txt",
            {"x\t0\t0\t0\t1\t10.50\t12/03/2026\tx\tx\trent a", "x\t\t\t\t1000\t5.25\t12/03/2026",
             "x\t\t\t\t2000\t-3\t12/03/2026\tx\tx\tcredit", "x\t\t\t\t3000\t0\t12/03/2026"});
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  import(w, path);
  // The zero amount for account 3000 makes no line, so the third piece is empty.
  EXPECT_EQ(column(w, "AC", 3), "1000|2000|") << said();
  EXPECT_EQ(column(w, "DR", 2), "1575|");
  EXPECT_EQ(column(w, "CR", 2), "|300");
  EXPECT_EQ(column(w, "DS", 2), "rent a|credit");
  EXPECT_EQ(value(w, "DT"), "12032026");
  EXPECT_EQ(jrn_block(w)->import.running, 0);
  // The entry is on the screen but not filed, so the answer is set before leaving.
  session_answer("Y");
  leave(w);
}

TEST_F(JournalImport, ABadLineOrAMissingFileImportsNothing) {
  site("HALVERSEN");
  std::vector<std::string> lines;
  for (int i = 1; i <= 6; ++i) lines.push_back("100\t12/01/2026\t1000\t1\tline");
  struct Case {
    const char *name;
    std::string line7;
    const char *message;
  };
  const Case cases[] = {
      {"an amount", "100\t12/01/2026\t1000\t12,5x\tbad",
       "Import file line 7: amount \"12,5x\" is not a number"},
      {"a date", "100\t13/45/2026\t1000\t1\tbad", "Import file line 7: date"},
      {"too few fields", "100\t12/01/2026", "Import file line 7: it has 2 fields"},
      {"a line too long", "100\t12/01/2026\t1000\t1\t" + std::string(5000, 'x'),
       "Import file line 7: the line is longer than 4,999 characters"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> file_lines = lines;
    file_lines.push_back(c.line7);
    const std::string path = write("bad.txt", file_lines);
    PWS *w = open("GJ");
    ASSERT_NE(w, nullptr);
    import(w, path);
    EXPECT_GE(msg_log_find(c.message), 0) << said();
    EXPECT_EQ(value(w, "AC"), "") << "the screen is as it was";
    EXPECT_EQ(jrn_block(w)->changed, 0);
    EXPECT_EQ(jrn_block(w)->import.running, 0);
    leave(w);
  }
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  import(w, company_.folder() + "/none.txt");
  EXPECT_GE(msg_log_find("Import file not found"), 0);
  EXPECT_EQ(value(w, "AC"), "");
  leave(w);
}

TEST_F(JournalImport, DecliningToContinueEndsTheImportAndTwoScreensKeepTheirOwn) {
  site("HALVERSEN");
  const std::string one = write("one.txt", {"A\t12/01/2026\t1000\t1\ta1", "A\t12/01/2026\t2000\t-1",
                                            "B\t12/01/2026\t1000\t2\tb1"});
  const std::string two = write("two.txt", {"C\t12/05/2026\t3000\t7\tc1", "C\t12/05/2026\t4000\t-7",
                                            "D\t12/05/2026\t3000\t8\td1"});
  PWS *w = open("GJ");
  PWS *v = open("GJ");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(v, nullptr);
  import(w, one);
  import(v, two);
  // The second line of each entry has no description field, which leaves its DS empty.
  EXPECT_EQ(column(w, "DS", 2), "a1|") << said();
  EXPECT_EQ(column(v, "DS", 2), "c1|");
  // The second screen's next entry is its own file's.
  file(v);
  EXPECT_EQ(value(v, "DS"), "d1");
  // Filing on v moved only v forward; w still shows the first entry of its own file.
  EXPECT_EQ(value(w, "DS"), "a1");
  // Clear, declining to go on: the import ends, the screen is empty.
  {
    scr_drive_hold hold(w, "N");
    ASSERT_TRUE(hold.held());
    msg_script_clear();
    msg_script_answer("N");
    int32_t rc = 0;
    ASSERT_EQ(scr_drive_call(hold.get(), "journal", "clear", nullptr, &rc), drive_ok);
  }
  EXPECT_GE(msg_log_find("Continue processing import file"), 0);
  EXPECT_EQ(jrn_block(w)->import.running, 0);
  EXPECT_EQ(value(w, "DS"), "");
  // Screen v still holds the unfiled entry of D, while w was emptied by clear.
  session_answer("Y");
  leave(v);
  leave(w);
}

// Amounts read exactly from their decimal text.
TEST(JournalImportAmounts, DecimalTextsBecomeHundredthsExactly) {
  struct Case {
    const char *text;
    bool ok;
    int64_t cents;
  };
  // Commas are dropped and a third decimal rounds half away from zero: 0.125 gives 13, -0.125
  // gives -13 and 0.1249 gives 12. 0.29 catches binary arithmetic, where 0.29 times 100 falls just
  // under 29 and would truncate to 28.
  const Case cases[] = {{"100", true, 10000},
                        {"-12.5", true, -1250},
                        {"0", true, 0},
                        {"0.29", true, 29},
                        {"1,234.56", true, 123456},
                        {"0.125", true, 13},
                        {"-0.125", true, -13},
                        {"0.1249", true, 12},
                        {"12,5x", false, 0},
                        {"", false, 0},
                        {"-", false, 0},
                        {"1.2.3", false, 0}};
  for (const Case &c : cases) {
    // A value no case expects, so a call that reports success without storing an amount fails.
    int64_t v = -999;
    EXPECT_EQ(jrn_import_cents(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.cents) << c.text;
    }
  }
}

}  // namespace
