// Exports: a statement report made a spreadsheet table and a CSV file, compared byte for byte
// with the files kept beside this test; the rows and records of single lines; the export file's
// name; and the spreadsheet started on the finished file through a command that records its
// arguments.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "report/rptrun/export.h"
#include "report/rptrun/viewer.h"
#include "report_fixture.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/userprefs.h"
#include "testsupport/script_guard.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The golden file name beside this test; VANTA_WRITE_GOLDEN=1 writes it from what was made.
std::string golden(const std::string &name, const std::string &made) {
  // The tree's own path: __FILE__ is relative where the compiler cache rewrites paths.
  const fs::path path = fs::path(VANTA_SOURCE_DIR) / "report/rptrun/tests/golden" / name;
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
    bool csv, word;
    const char *golden;
  };
  const Case cases[] = {{false, false, "statement.htm"},
                        {true, false, "statement.csv"},
                        {false, true, "statement_word.htm"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.golden);
    const std::string path = folder.file(c.golden);
    begin(6, 85);
    env->env_flags = env_no_col0_code | env_fixed_pitch;
    export_to(rs, path, c.csv);
    if (c.word) {
      // The word processor's file, left unopened.
      rs->to_wordproc = 1;
      env->env_flags |= env_export_option;
    }
    statement();
    const std::string made = contents(path);
    EXPECT_EQ(made, golden(c.golden, made));
    // No cell mark or field marker is left in the file, and each page is there once.
    EXPECT_EQ(made.find("[["), std::string::npos);
    EXPECT_EQ(made.find_first_of("\xFE\xFD"), std::string::npos);
    EXPECT_EQ(count(made, "Alder Farms"), 2);
    EXPECT_EQ(rs->out_file, -1);
    EXPECT_EQ(rs->html_cells + rs->to_csv + rs->to_wordproc, 0) << "the export is over";
    rpt_prog_release();
  }
}

// A column table as line output leaves it: position + 1, width, kind.
struct column {
  int16_t pos, width;
  uint8_t flags;
};

// The column elements' widths in points, in position order.
std::vector<int> col_points(const std::string &head) {
  std::vector<int> pts;
  const std::string key = "width:";
  for (size_t at = head.find("<col width="); at != std::string::npos;
       at = head.find("<col width=", at + 1)) {
    const size_t w = head.find(key, at) + key.size();
    pts.push_back(std::atoi(head.c_str() + w));
  }
  return pts;
}

TEST_F(exports, TheLayoutTurnsCharacterPositionsIntoColumnWidths) {
  struct Case {
    const char *what;
    std::vector<column> columns;
    uint16_t centre_col;
    std::vector<int> widths;  // col_width afterwards, by position
    std::vector<int> points;  // the column elements
  };
  const uint8_t left = rpt_col_left, right = rpt_col_right | rpt_col_number;
  const Case cases[] = {
      // The name given no width keeps 10 positions free for the balance, which ends at 31.
      {"left before right", {{1, 0, left}, {31, 0, right}}, 0, {11, 10}, {151, 72}},
      {"in position order", {{31, 8, right}, {1, 10, left}}, 0, {10, 8}, {165, 57}},
      // A centred title of the page header: 40 wide around the centre, and a column after it,
      // which with nothing to its right stays without width.
      {"title",
       {{41, 0, rpt_col_centre | rpt_col_section}, {1, 10, left}},
       40,
       {10, 40, 0},
       {144, 288, 0}},
      // The table ends at its first free entry.
      {"first free entry", {{1, 5, left}, {0, 0, 0}, {20, 5, left}}, 0, {5}, {36}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    begin(6, 85);
    for (size_t i = 0; i < c.columns.size(); ++i) {
      rs->col_pos[i + 1] = c.columns[i].pos;
      rs->col_width[i + 1] = c.columns[i].width;
      rs->col_flags[i + 1] = c.columns[i].flags;
    }
    env->centre_col = c.centre_col;
    const std::string head = rpt::export_head(rs, env);
    EXPECT_EQ(rs->cols_done, 1);
    std::vector<int> widths;
    for (size_t k = 1; k <= c.widths.size(); ++k) widths.push_back(rs->col_width[k]);
    EXPECT_EQ(widths, c.widths);
    EXPECT_EQ(col_points(head), c.points);
    rpt_prog_release();
  }
}

TEST_F(exports, EachLineBecomesARowOfItsCells) {
  auto mark = [](int c, bool page_break = false) {
    return std::string("[[") + char(c) + (page_break ? "P]" : "]]");
  };
  struct Case {
    std::string line;
    const char *row;
  };
  const Case cases[] = {
      {"no marks at all", "<tr></tr>"},
      {mark(1) + "  Alder  " + mark(2) + " 12.50 ",
       "<tr><td class=left-just-text>Alder</td><td class=right-just-num x:num>12.50</td></tr>"},
      {mark(2) + "12.50", "<tr><td></td><td class=right-just-num x:num>12.50</td></tr>"},
      {mark(1, true) + "Page two",
       "<tr class=pagebreak><td class=left-just-text>Page two</td></tr>"},
      // Markup characters are the text's own; a later mark of a position replaces its text.
      {mark(1) + "<b>&co" + mark(1) + "R&D <x>",
       "<tr><td class=left-just-text>R&amp;D &lt;x&gt;</td></tr>"},
      // A column the layout never saw takes the first free cell; a joined one its left one's.
      {mark(2) + "1.00" + mark(5) + "late",
       "<tr><td class=center-just-text>late</td><td class=right-just-num x:num>1.00</td></tr>"},
      {mark(1) + "Alder" + mark(3) + "joined", "<tr><td class=center-just-text>joined</td></tr>"},
  };
  begin(6, 85);
  rs->col_pos[1] = 1, rs->col_width[1] = 10, rs->col_flags[1] = rpt_col_left;
  rs->col_pos[2] = 21, rs->col_width[2] = 8, rs->col_flags[2] = rpt_col_right | rpt_col_number;
  // A page-header column right after a settled one is joined to it.
  rs->col_pos[3] = 5, rs->col_width[3] = 0, rs->col_flags[3] = rpt_col_centre | rpt_col_section;
  rpt::export_head(rs, env);
  // Registered after the layout, centred.
  rs->col_pos[5] = 60, rs->col_flags[5] = rpt_col_centre;
  for (const Case &c : cases) EXPECT_EQ(rpt::export_row(rs, c.line), c.row) << c.line;
}

TEST_F(exports, EachLineBecomesACsvRecord) {
  auto field = [](const std::string &t) { return "\xFE" + t + "\xFD"; };
  struct Case {
    std::string line;
    const char *record;
  };
  // Field starts 1, 20 and 40 are learnt from the first line.
  const Case cases[] = {
      {field("Alder") + std::string(12, ' ') + field("12.50") + std::string(13, ' ') +
           field("net 30"),
       "\"Alder\",\"12.50\",\"net 30\""},
      {field("Birch") + std::string(32, ' ') + field("due"), "\"Birch\",\"\",\"due\""},
      {field("say \"hi\""), "\"say \"\"hi\"\"\""},
      // Text outside the fields is not written; a field passed over is an empty one.
      {"text outside the fields", "\"\""},
      // A text a spreadsheet would run as a formula stays a text; a number keeps its sign.
      {field("=1+2") + std::string(14, ' ') + field("-75.50") + std::string(12, ' ') +
           field("@cmd"),
       "\"'=1+2\",\"-75.50\",\"'@cmd\""},
      {field("+SUM(A1)") + std::string(11, ' ') + field("-x") + std::string(16, ' ') + field("+3"),
       "\"'+SUM(A1)\",\"'-x\",\"+3\""},
  };
  begin(6, 85);
  for (const Case &c : cases) EXPECT_EQ(rpt::export_csv(rs, c.line), c.record) << c.line;
}

TEST_F(exports, ANumberedNameIsMadeAnewNeverTakenFromAFileThere) {
  TempFolder folder;
  bool made = false;
  const std::string first = rpt::export_name(folder.path(), "vanta_excel_", &made);
  EXPECT_EQ(first, folder.file("vanta_excel_00001.htm"));
  EXPECT_TRUE(made);
  EXPECT_EQ(rpt::export_name(folder.path(), "vanta_excel_", &made),
            folder.file("vanta_excel_00002.htm"));
  // With every number taken, the last resort is named, not made, and no file goes.
  for (int n = 3; n <= 1001; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vanta_excel_%05d.htm", n);
    std::ofstream(folder.file(name)) << n;
  }
  { std::ofstream(folder.file("vanta_excel_0001.htm")) << "kept"; }
  EXPECT_EQ(rpt::export_name(folder.path(), "vanta_excel_", &made),
            folder.file("vanta_excel_0001.htm"));
  EXPECT_FALSE(made);
  EXPECT_EQ(contents(folder.file("vanta_excel_0001.htm")), "kept");
  EXPECT_EQ(contents(folder.file("vanta_excel_01001.htm")), "1001");
}

TEST_F(exports, AFullDiskFailsTheReportWithTheFileCutAtItsLastLine) {
  begin(6, 85);
  env->env_flags = env_no_col0_code | env_fixed_pitch;
  rs->to_file = rs->html_cells = 1;
  rs->out_file = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GT(rs->out_file, 0);
  msg_log_clear();
  statement();
  EXPECT_EQ(rs->print_error, 1);
  EXPECT_EQ(rs->out_file, -1);
  EXPECT_GE(said("?Disk full writing the report file"), 1);
  EXPECT_EQ(said("Report Done"), 0);
}

TEST_F(exports, TheViewerGetsTheFileAsOneArgumentWithoutAShell) {
  struct Case {
    const char *command;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"  scalc  --view ", {"scalc", "--view"}},
      {"\"/opt/office suite/scalc\" -o \"\"", {"/opt/office suite/scalc", "-o", ""}},
  };
  for (const Case &c : cases) EXPECT_EQ(rpt::viewer_words(c.command), c.words) << c.command;

  TempFolder folder;
  const std::string out = folder.file("argv");
  const std::string program = recording_program(folder.file("the viewer.sh"), out);
  const std::string file = folder.file("a b; $(touch gone) 'x'.htm");
  ASSERT_EQ(rpt::viewer_start("\"" + program + "\" --view", file), 0);
  EXPECT_EQ(recorded(out), "--view\n" + file + "\n");
  fs::remove(out);
  ASSERT_EQ(rpt::viewer_start(program, file), 0) << "a program's path with blanks, unquoted";
  EXPECT_EQ(recorded(out), file + "\n");
  EXPECT_FALSE(fs::exists("gone"));

  std::string why;
  EXPECT_EQ(rpt::viewer_start(folder.file("missing-viewer"), file, &why), ENOENT);
  EXPECT_NE(why.find("missing-viewer"), std::string::npos) << why;
}

// An export chosen through the destination set-up, its pop-up answered "open it".
class exports_to_viewer : public report_env {
 protected:
  void SetUp() override {
    report_env::SetUp();
    ASSERT_EQ(up_store_load(settings_.path()), up_ok);
    acc_set_station_folder(settings_.path());
    setenv("XDG_DOCUMENTS_DIR", docs_.path(), 1);
    rpt_set_popup_runner([](PWS *, const char *, rpt_popup *a) {
      a->flag = 'Y';
      a->done = 1;
    });
    begin(6, 85);
    env->env_flags = env_no_col0_code | env_fixed_pitch;
    msg_log_clear();
  }
  void TearDown() override {
    rpt_set_popup_runner(nullptr);
    unsetenv("XDG_DOCUMENTS_DIR");
    acc_set_station_folder(nullptr);
    up_store_unload();
    report_env::TearDown();
  }
  std::string station(const char *key) {
    char v[260] = {};
    acc_station_get(key, v, sizeof v);
    return v;
  }
  TempFolder settings_, docs_, out_;
};

TEST_F(exports_to_viewer, TheFinishedFileIsOpenedByTheConfiguredProgram) {
  struct Case {
    const char *letter, *key, *name;
  };
  const Case cases[] = {
      {"X", "EXCEL PATH", "/vanta_excel_00001.htm"},
      {"W", "WINWORD PATH", "/vanta_word_00001.htm"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.letter);
    const std::string argv = out_.file(std::string("argv") + c.letter);
    const std::string program = recording_program(out_.file("the viewer.sh"), argv);
    ASSERT_EQ(acc_station_set(c.key, program.c_str()), 0);
    msg_log_clear();
    rpt_setup(c.letter);
    const std::string file = docs_.path() + std::string(c.name);
    ASSERT_EQ(rs->out_path, file);
    statement();
    EXPECT_EQ(recorded(argv), file + "\n");
    EXPECT_NE(contents(file).find("<td class=left-just-text>Alder Farms</td>"), std::string::npos);
    EXPECT_EQ(rs->to_spreadsheet + rs->to_wordproc, 0);
    EXPECT_EQ(said("Report Done"), 1);
    rpt_prog_release();
    begin(6, 85);
    env->env_flags = env_no_col0_code | env_fixed_pitch;
  }
}

TEST_F(exports_to_viewer, AProgramThatDoesNotStartIsSaidAndForgotten) {
  ASSERT_EQ(acc_station_set("EXCEL PATH", out_.file("no such program").c_str()), 0);
  rpt_setup("X");
  statement();
  EXPECT_GE(said("Microsoft EXCEL must be installed"), 1);
  EXPECT_EQ(said("Report Done"), 0);
  EXPECT_EQ(station("EXCEL PATH"), "");
  EXPECT_TRUE(fs::exists(rs->out_path)) << "the export stays where it is";
}

// A folder on another file system than the temporary folder's (the shared-memory one), so that
// a file moved into it is copied.
class other_disk_folder {
 public:
  other_disk_folder() {
    char name[] = "/dev/shm/vanta_rt_XXXXXX";
    if (mkdtemp(name)) path_ = name;
    EXPECT_FALSE(path_.empty());
  }
  ~other_disk_folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST_F(exports_to_viewer, WithNoProgramToOpenItTheFileIsKeptUnderTheNameChosen) {
  ScriptGuard guard;
  TempFolder no_programs, kept;
  other_disk_folder elsewhere;
  search_path path(no_programs.path());  // no xdg-open either
  std::ofstream(kept.file("taken.htm")) << "another file";
  const std::string own = "<own>";  // the export's own name, as the picker proposes it
  struct Case {
    const char *what, *letter, *setting;  // "EXCEL TO FILE"
    std::vector<std::string> picked;      // answers to the file picker, in turn
    std::string kept_as;                  // where the export is afterwards ("" = where it was)
    int refused;                          // names refused with a message
  };
  const Case cases[] = {
      {"a new name", "X", "Y", {kept.file("sheet.htm")}, kept.file("sheet.htm"), 0},
      {"the word processor's file",
       "W",
       "Y",
       {kept.file("letter.htm")},
       kept.file("letter.htm"),
       0},
      {"on another disk", "X", "Y", {elsewhere.file("copy.htm")}, elsewhere.file("copy.htm"), 0},
      {"the same name", "X", "Y", {own}, "", 0},
      {"cancelled", "X", "Y", {msg_cancel}, "", 0},
      // A file there is never replaced, a folder not there is said: the name is asked again.
      {"taken, then no folder, then new",
       "X",
       "Y",
       {kept.file("taken.htm"), kept.file("none/a.htm"), kept.file("second.htm")},
       kept.file("second.htm"),
       2},
      {"no offer", "X", "N", {}, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(up_store_set(nullptr, "EXCEL TO FILE", c.setting), up_ok);
    rpt_setup(c.letter);
    const std::string made = rs->out_path;
    msg_log_clear();
    for (const std::string &p : c.picked) {
      if (p == own)
        msg_script_expect(("*.HTM): " + made).c_str(), made.c_str());
      else
        msg_script_expect("Select file (*.HTM)", p.c_str());
    }
    statement();
    EXPECT_EQ(msg_script_pending(), 0);
    const std::string now = c.kept_as.empty() ? made : c.kept_as;
    EXPECT_EQ(rs->out_path, now);
    EXPECT_NE(contents(now).find("<td class=left-just-text>Alder Farms</td>"), std::string::npos);
    EXPECT_EQ(fs::exists(made), now == made) << "moved, not copied and left";
    EXPECT_EQ(said("This file exists already") + said("cannot be saved as"), c.refused);
    EXPECT_EQ(said("must be installed"), c.setting[0] == 'N' ? 1 : 0);
    EXPECT_EQ(said("Report Done"), c.setting[0] == 'N' ? 0 : 1);
    EXPECT_EQ(contents(kept.file("taken.htm")), "another file");
    rpt_prog_release();
    begin(6, 85);
    env->env_flags = env_no_col0_code | env_fixed_pitch;
  }
}

}  // namespace
