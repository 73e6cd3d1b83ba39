// The spool file and the page-printer thread: page images byte for byte at their places, the
// private folder the file lies in, the disk-full path after fifty failed writes, and no spool
// file left behind by a report that ended or was cancelled.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/print/print_job.h"
#include "report_fixture.h"
#include "testsupport/temp_folder.h"

namespace {

using spool = report_env;

std::string file_bytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Prints one page: its number on row 0, then the given rows, and ends it.
void page(int n, const std::vector<std::pair<uint16_t, const char *>> &rows = {}) {
  rpt_prog_print(("Page " + std::to_string(n)).c_str(), rpt_kind_row_col, 0, 0);
  for (const auto &[row, text] : rows) rpt_prog_print(text, rpt_kind_row_col, row, 0);
  rm_rprint(0, 1);
}

TEST_F(spool, PageImagesLieByteForByteAtTheirPlaces) {
  begin(66, 85);
  env->env_flags = env_no_col0_code | env_fixed_pitch;  // rows without markup
  for (int p = 1; p <= 4; ++p) page(p, {{2, "abc"}, {5, "x^y"}});
  const std::string path = rs->spool_path;
  ASSERT_FALSE(path.empty());
  const std::string bytes = file_bytes(path);
  ASSERT_EQ(bytes.size(), 4u * 5610) << "a 66 x 85 page is 5,610 bytes";
  // Page 3 (from 0) starts at byte 16,830: its first row, then a blank row as a NUL.
  EXPECT_EQ(bytes.compare(16830, 7, "Page 4\0", 7), 0);
  EXPECT_EQ(bytes[16830 + 85], '\0') << "a row of blanks starts with a NUL";
  EXPECT_EQ(bytes.compare(16830 + 2 * 85, 4, "abc\0", 4), 0) << "trailing blanks end at a NUL";
  EXPECT_EQ(bytes.compare(16830 + 5 * 85, 4, std::string("x^y\0", 4)), 0);

  // The next report keeps trailing blanks and turns '^' into a blank.
  rpt_prog_end();
  EXPECT_FALSE(std::filesystem::exists(path)) << "the spool file goes with the report";
  rs = rpt_prog_begin(64 * 1024, nullptr, nullptr);
  env = rpt_env_of(rs);  // a new report has a new page environment
  set_pagesize(66, 85);
  env->env_flags = env_no_col0_code | env_fixed_pitch | env_keep_blanks | env_caret_blank;
  page(1, {{5, "x^y"}});
  const std::string kept = file_bytes(rs->spool_path);
  ASSERT_EQ(kept.size(), 5610u);
  EXPECT_EQ(kept.substr(5 * 85, 85), "x y" + std::string(82, ' '));
  EXPECT_EQ(kept.substr(85, 85), std::string(85, ' '));
}

TEST_F(spool, TheFileIsNewAndPrivateInAFolderOfTheUsersOwn) {
  TempFolder tmp;
  const char *was = getenv("XDG_RUNTIME_DIR");
  const std::string saved = was ? was : "";
  setenv("XDG_RUNTIME_DIR", tmp.path(), 1);
  begin();
  page(1);
  const std::string path = rs->spool_path;
  EXPECT_EQ(path.rfind(std::string(tmp.path()) + "/vanta_spool/vanta_vuz_", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".tor");
  struct stat file {
  }, folder{};
  ASSERT_EQ(stat(path.c_str(), &file), 0);
  ASSERT_EQ(stat((std::string(tmp.path()) + "/vanta_spool").c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  rpt_prog_end();
  rpt_prog_release();

  // A folder others may enter is not used: the file goes to the next folder.
  chmod((std::string(tmp.path()) + "/vanta_spool").c_str(), 0755);
  begin();
  page(1);
  EXPECT_EQ(std::string(rs->spool_path).find(tmp.path()), std::string::npos) << rs->spool_path;
  rpt_prog_end();
  if (was)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(spool, FiftyFailedWritesStopTheReportWithTheDiskFullMessage) {
  begin();
  page(1);
  ASSERT_GT(rs->spool_write, 0);
  // From now on every write finds the disk full.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ASSERT_GE(dup2(full, rs->spool_write), 0);
  close(full);
  const std::string path = rs->spool_path;
  page(2);
  EXPECT_EQ(said("?Disk full spooling report printer file"), 1);
  EXPECT_EQ(rs->print_error, 1);
  page(3);
  rpt_prog_end();
  EXPECT_EQ(said("?Disk full spooling report printer file"), 1) << "nothing more is spooled";
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(rs->thread_alive, 0);
}

TEST_F(spool, NoFolderTakesTheFileThenTheDiskFullPath) {
  const char *run = getenv("XDG_RUNTIME_DIR"), *tmp = getenv("TMPDIR");
  const std::string saved_run = run ? run : "", saved_tmp = tmp ? tmp : "";
  setenv("XDG_RUNTIME_DIR", "/dev/null/none", 1);
  setenv("TMPDIR", "/dev/null/none", 1);
  begin();
  page(1);
  EXPECT_EQ(said("?Disk full spooling report printer file"), 1);
  EXPECT_EQ(rs->print_error, 1);
  EXPECT_EQ(rs->spool_path[0], 0);
  rpt_prog_end();
  run ? setenv("XDG_RUNTIME_DIR", saved_run.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  tmp ? setenv("TMPDIR", saved_tmp.c_str(), 1) : unsetenv("TMPDIR");
}

TEST_F(spool, ACancelledJobLeavesNoSpoolFileAndNoOutput) {
  TempFolder folder;
  const std::string pdf = folder.file("cancelled.pdf");
  begin();
  print_to(prn_pdf_printer, pdf);
  page(1);
  page(2);
  ASSERT_TRUE(rendered(2));
  const std::string path = rs->spool_path;
  ASSERT_TRUE(std::filesystem::exists(path));
  rpt_cancel();
  EXPECT_EQ(rs->print_error, 3);
  page(3);
  rpt_prog_end();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(pdf)) << "the open job was dropped";
  EXPECT_EQ(rs->pages_printed, 2);
}

TEST_F(spool, AReportReleasedMidwayStopsItsPagePrinter) {
  begin();
  page(1);
  const std::string path = rs->spool_path;
  ASSERT_EQ(rs->thread_alive, 1);
  rpt_close_work_space(pws_preamble());
  EXPECT_EQ(rs->thread_alive, 0) << "a work space that closes wakes its waiting page printer";
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
