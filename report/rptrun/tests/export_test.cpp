// Exports: a statement report made a spreadsheet table and a CSV file, compared byte for byte
// with the files kept beside this test; the rows and records of single lines; the export file's
// name; and the spreadsheet started on the finished file through a command that records its
// arguments.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "report/rptrun/export.h"
#include "report/rptrun/viewer.h"
#include "report_fixture.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/userprefs.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The golden file name beside this test; VANTA_WRITE_GOLDEN=1 writes it from what was made.
std::string golden(const std::string &name, const std::string &made) {
  const fs::path path = fs::path(__FILE__).parent_path() / "golden" / name;
  if (getenv("VANTA_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << made;
  return contents(path.string());
}

using exports = report_env;

// A statement of two pages: a name column given no width before a right-aligned balance given
// none, a note holding double quotes and markup characters, and a line without its balance.
void statement() {
  const char *const names[] = {"Alder Farms", "Birch & Sons <West>", "Cedar Co-op"};
  const char *const balances[] = {"1,250.00", "-75.50", ""};
  const char *const notes[] = {"say \"paid\"", "=SUM(A1)", "net 30"};
  for (int page = 0; page < 2; ++page) {
    for (int i = 0; i < 3; ++i) {
      const uint16_t row = uint16_t(i);
      rpt_prog_print((std::string("{{x0}}") + names[i]).c_str(), rpt_kind_row_col, row, 0);
      if (*balances[i])
        rpt_prog_print((std::string("{{r30}}") + balances[i]).c_str(), rpt_kind_row_col, row, 0);
      rpt_prog_print((std::string("{{x40}}") + notes[i]).c_str(), rpt_kind_row_col, row, 0);
    }
    if (page == 0) rm_rprint(0, 1);
  }
  rpt_prog_end();
}

// The report's lines go to path as the destination set-up leaves a spreadsheet or CSV export.
void export_to(rpt_state *rs, const std::string &path, bool csv) {
  rs->to_file = 1;
  rs->html_cells = csv ? 0 : 1;
  rs->to_csv = rs->blank_page = csv ? 1 : 0;
  rs->out_file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GT(rs->out_file, 0);
}

int count(const std::string &s, const std::string &part) {
  int n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

TEST_F(exports, AStatementBecomesTheSpreadsheetTableAndTheCsvFileKept) {
  TempFolder folder;
  struct Case {
    bool csv;
    const char *golden;
  };
  const Case cases[] = {{false, "statement.htm"}, {true, "statement.csv"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.golden);
    const std::string path = folder.file(c.golden);
    begin(6, 85);
    env->env_flags = env_no_col0_code | env_fixed_pitch;
    export_to(rs, path, c.csv);
    statement();
    const std::string made = contents(path);
    EXPECT_EQ(made, golden(c.golden, made));
    // No cell mark or field marker is left in the file, and each page is there once.
    EXPECT_EQ(made.find("[["), std::string::npos);
    EXPECT_EQ(made.find_first_of("\xFE\xFD"), std::string::npos);
    EXPECT_EQ(count(made, "Alder Farms"), 2);
    EXPECT_EQ(rs->out_file, -1);
    rpt_prog_release();
  }
}

}  // namespace
