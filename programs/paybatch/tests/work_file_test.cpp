// The batch's work file: its name and folder, images by number (past the end all zeros), the
// image laid out byte for byte as the golden file holds it, a name already taken (a planted
// link among them) passed over and never followed; and the flag texts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/rt/access.h"
#include "paybatch.h"

namespace {

namespace fs = std::filesystem;

class WorkFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = "/tmp/paybatch_XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
    if (const char *run = getenv("XDG_RUNTIME_DIR")) {
      had_run_ = true;
      old_run_ = run;
    }
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    for (pb_block *b : {&a_, &b_}) pb_work_file_remove(b);
    if (had_run_)
      setenv("XDG_RUNTIME_DIR", old_run_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  std::string folder_, old_run_;
  bool had_run_ = false;
  pb_block a_{}, b_{};
};

// A paycheck with a value in every kind of place: words, halves, links, texts.
pb_image fixture_image() {
  pb_image i{};
  i.gross = 123456;
  i.tax_2 = 15000;
  i.tax_4_employer = 7654;
  i.tax_4_employee = 7655;
  i.tax_2048_employee = 11;
  i.tax_2048_employer = 12;
  i.net = 95000;
  for (int k = 0; k < pb_exemption_bases; ++k) i.exemption_base[k] = 100 + k;
  i.kind_total[4] = -250;
  i.wage_units[0] = 8000;
  i.wage_rate[19] = 2500;
  i.distribution_amount[99] = 42;
  i.flagged_exemptions[1] = 0x22;
  i.employer_paid_deduction[19] = 7;
  i.final_paycheck = 1;
  i.employee = 0x123456789ABCLL;
  i.ticket = 0x4000;
  i.wage_account[0].gl_account = 0x1010;
  i.wage_account[0].gl_job = -1;
  i.distribution_account[99].center4 = 0x77;
  i.tax_64_accounts[2].gl_account = 0x64;
  i.defaults_tax_account[5].gl_account = 0x600;
  std::strcpy(i.wage_flags[0], "0C");
  std::strcpy(i.wage_code[1], "REG");
  std::strcpy(i.wage_description[19], "Holiday pay");
  std::strcpy(i.memo, "December run");
  std::strcpy(i.flagged_code[0], "401");
  std::strcpy(i.after_tax_code[19], "UN");
  std::strcpy(i.employer_paid_code[0], "HLT");
  std::strcpy(i.employer_paid_description[0], "Health plan");
  return i;
}

// The golden file: "offset: hex bytes" for each run of bytes that are not zero.
std::string dump(const std::vector<unsigned char> &bytes) {
  std::ostringstream out;
  for (size_t i = 0; i < bytes.size();) {
    if (!bytes[i]) {
      ++i;
      continue;
    }
    out << i << ":";
    for (; i < bytes.size() && bytes[i]; ++i) {
      char h[4];
      std::snprintf(h, sizeof h, " %02x", bytes[i]);
      out << h;
    }
    out << "\n";
  }
  return out.str();
}

std::string file_text(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(WorkFile, ItsNameAndFolderAreTheUsersOwn) {
  ASSERT_TRUE(pb_work_file_make(&a_));
  const std::string name = a_.file_name;
  EXPECT_EQ(name.size(), 12u) << name;
  EXPECT_EQ(name.front(), 'A');
  EXPECT_EQ(name.substr(8), ".TOR");
  const fs::path path = a_.file_path;
  EXPECT_EQ(path.filename().string(), name);
  EXPECT_EQ(path.parent_path(), fs::path(folder_) / "vanta_paybatch");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  ASSERT_EQ(stat(path.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Another work space gets a file of its own.
  ASSERT_TRUE(pb_work_file_make(&b_));
  EXPECT_NE(std::string(b_.file_name), name);
  pb_work_file_remove(&a_);
  EXPECT_FALSE(fs::exists(path)) << "quit deletes it";
}

TEST_F(WorkFile, ImagesLieOneAfterAnotherAndReadPastTheEndAsZeros) {
  EXPECT_EQ(pb_image_offset(1), 0);
  EXPECT_EQ(pb_image_offset(3), 25632);
  ASSERT_TRUE(pb_work_file_make(&a_));
  const pb_image image = fixture_image();
  ASSERT_TRUE(pb_image_write(&a_, 3, image));
  EXPECT_EQ(fs::file_size(a_.file_path), 3u * sizeof(pb_image));

  pb_image back{};
  ASSERT_TRUE(pb_image_read(&a_, 3, &back));
  EXPECT_EQ(std::memcmp(&back, &image, sizeof image), 0);
  // Images 1 and 2 were never written (a hole), 4 lies past the end: all zero.
  const pb_image zero{};
  for (uint32_t n : {1u, 2u, 4u}) {
    std::memset(&back, 0x5A, sizeof back);
    ASSERT_TRUE(pb_image_read(&a_, n, &back)) << n;
    EXPECT_EQ(std::memcmp(&back, &zero, sizeof zero), 0) << n;
  }
  ASSERT_TRUE(pb_work_file_empty(&a_));
  EXPECT_EQ(fs::file_size(a_.file_path), 0u);
  ASSERT_TRUE(pb_image_read(&a_, 3, &back));
  EXPECT_EQ(std::memcmp(&back, &zero, sizeof zero), 0) << "emptied for a new batch";
}

TEST_F(WorkFile, AnImageIsStoredByteForByteAsTheGoldenFileHoldsIt) {
  ASSERT_TRUE(pb_work_file_make(&a_));
  ASSERT_TRUE(pb_image_write(&a_, 1, fixture_image()));
  std::ifstream in(a_.file_path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 12816u);
  const fs::path golden =
      fs::path(VANTA_SOURCE_DIR) / "programs/paybatch/tests/golden/fixture_image.txt";
  EXPECT_EQ(dump(bytes), file_text(golden));
}

// A name already there, a link planted under it as well, is passed over: the link's target is
// not touched and the work file is a file of its own.
TEST_F(WorkFile, ANameTakenIsPassedOverAndALinkUnderItNeverFollowed) {
  const fs::path dir = fs::path(folder_) / "vanta_paybatch";
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  // The numbers of the next calls go up by ten: the names made from their first seven digits
  // by one.
  const long now =
      std::strtol(std::string(acc_number_text(8, "00000000", "99999999")).c_str(), nullptr, 10);
  const std::string planted = "A" + std::to_string(now / 10 + 1 + 10000000).substr(1) + ".TOR";
  const fs::path target = fs::path(folder_) / "elsewhere";
  { std::ofstream(target) << "keep me"; }
  fs::create_symlink(target, dir / planted);

  ASSERT_TRUE(pb_work_file_make(&a_));
  EXPECT_NE(a_.file_name, planted);
  ASSERT_TRUE(pb_image_write(&a_, 1, fixture_image()));
  EXPECT_EQ(file_text(target), "keep me");
  EXPECT_TRUE(fs::is_symlink(dir / planted));
  EXPECT_FALSE(fs::is_symlink(a_.file_path));
}

TEST_F(WorkFile, AFolderOthersMayEnterIsNotUsed) {
  const fs::path dir = fs::path(folder_) / "vanta_paybatch";
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::all, fs::perm_options::replace);
  setenv("TMPDIR", folder_.c_str(), 1);
  ASSERT_TRUE(pb_work_file_make(&a_));
  EXPECT_EQ(fs::path(a_.file_path).parent_path().filename().string(),
            "vanta_paybatch_" + std::to_string(geteuid()))
      << "the temporary folder's own instead";
  unsetenv("TMPDIR");
}

TEST(PaybatchFlags, LettersStandForBitsInBase36) {
  struct Case {
    uint32_t bits;
    const char *text;
  };
  const Case cases[] = {{0x22, "15"}, {0x400, "A"}, {0x80000000u, "V"},
                        {0x1, "0"},   {0, ""},      {0x800 | 0x1000, "BC"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pb_flags_text(c.bits), c.text);
    EXPECT_EQ(pb_flags_bits(c.text), c.bits);
  }
  EXPECT_EQ(pb_flags_bits("1,5"), 0x22u) << "commas stand for nothing";
}

}  // namespace
