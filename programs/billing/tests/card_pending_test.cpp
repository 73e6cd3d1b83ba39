// The pending-card log: a charge kept by one process is read back by another, the log is the
// owner's alone, holds no more of a card number than its last four digits and no text that
// could split an entry, and a log that cannot be written leaves the details with the user.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "card_pending.h"
#include "rt/database.h"
#include "rt/error.h"
#include "testsupport/temp_folder.h"

extern char **environ;

namespace {

constexpr char writer_variable[] = "VANTA_CARD_PENDING_WRITER";
constexpr char full_number[] = "4111111111111111";
constexpr int64_t charged_at = 1798459200;  // 2026-12-28 12:00:00 UTC

// The writer: this test program started again with the company folder in its environment; it
// keeps one charge and ends before any test runs.
const bool writer_ran = [] {
  const char *folder = std::getenv(writer_variable);
  if (!folder) return false;
  db_set_folder(db_current(), folder);
  const bool kept =
      card_pending_add("REG-1", "1001", "T000001", "25.00", "VISA", full_number, charged_at);
  _exit(kept ? 0 : 1);
}();

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the writer in a process of its own on folder -> its exit status.
int run_writer(const std::string &folder) {
  std::vector<std::string> env_text;
  for (char **e = environ; *e; ++e) env_text.push_back(*e);
  env_text.push_back(std::string(writer_variable) + "=" + folder);
  std::vector<char *> env;
  for (auto &t : env_text) env.push_back(t.data());
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char *argv[] = {self, nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, env.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class CardPendingLog : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = db_current();
    db_set_folder(db_, folder_.path());
    msg_log_clear();
  }
  void TearDown() override {
    db_set_folder(db_, nullptr);
    msg_log_clear();
  }
  std::string log_path() const { return folder_.file(card_pending_file_name); }

  TempFolder folder_;
  int32_t db_ = 0;
};

}  // namespace

TEST_F(CardPendingLog, AChargeKeptByOneProcessIsReadBackByAnother) {
  ASSERT_FALSE(writer_ran);
  std::vector<card_pending_entry> entries;
  ASSERT_TRUE(card_pending_read(db_, &entries)) << "no log yet is no fault";
  EXPECT_TRUE(entries.empty());

  ASSERT_EQ(run_writer(folder_.path()), 0);
  ASSERT_TRUE(card_pending_read(db_, &entries));
  ASSERT_EQ(entries.size(), 1u);
  const card_pending_entry &e = entries[0];
  EXPECT_EQ(e.time, charged_at);
  EXPECT_EQ(e.register_id, "REG-1");
  EXPECT_EQ(e.invoice, "1001");
  EXPECT_EQ(e.reference, "T000001");
  EXPECT_EQ(e.amount, "25.00");
  EXPECT_EQ(e.card_type, "VISA");
  EXPECT_EQ(e.last_four, "1111");

  // This process adds its own after it; both stay, oldest first, and the user is told.
  ASSERT_TRUE(card_pending_add("REG-2", "1002", "T000002", "9.99", "MC", "XXXXXXXXXXXX4444", 0));
  EXPECT_GE(msg_log_find("kept in the pending card log"), 0);
  EXPECT_GE(msg_log_find("T000002"), 0);
  ASSERT_TRUE(card_pending_read(db_, &entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].reference, "T000001");
  EXPECT_EQ(entries[1].reference, "T000002");
  EXPECT_EQ(entries[1].last_four, "4444");
  EXPECT_GT(entries[1].time, charged_at - 1);
}

TEST_F(CardPendingLog, TheLogIsTheOwnersAloneAndHoldsTheLastFourDigitsOnly) {
  ASSERT_TRUE(card_pending_add("REG-1", "1001", "T000001", "25.00", "VISA", full_number, 0));
  struct stat st {};
  ASSERT_EQ(stat(log_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = read_all(log_path());
  EXPECT_EQ(text.find("41111"), std::string::npos) << text;
  EXPECT_EQ(text.find("11111"), std::string::npos) << text;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    EXPECT_EQ(std::string(msg_log_text(i)).find("11111"), std::string::npos);

  // A log that others could read (made by hand, say) is closed to them by the next entry.
  ASSERT_EQ(chmod(log_path().c_str(), 0644), 0);
  ASSERT_TRUE(card_pending_add("REG-1", "1002", "T000002", "1.00", "VISA", "1111", 0));
  ASSERT_EQ(stat(log_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CardPendingLog, TextsThatCouldSplitAnEntryStayInsideIt) {
  struct Case {
    const char *reference, *card_type, *kept_reference, *kept_type;
  };
  const Case cases[] = {
      {"T1\nT2", "VISA", "T1 T2", "VISA"},
      {"T3\tX", "MC\r", "T3 X", "MC "},
      {"T4",
       "AM\xFF"
       "EX",
       "T4", "AM EX"},
  };
  for (const auto &c : cases)
    ASSERT_TRUE(card_pending_add("REG", "1", c.reference, "1.00", c.card_type, "1234", 0));
  std::vector<card_pending_entry> entries;
  ASSERT_TRUE(card_pending_read(db_, &entries));
  ASSERT_EQ(entries.size(), std::size(cases));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].reference, cases[i].kept_reference) << i;
    EXPECT_EQ(entries[i].card_type, cases[i].kept_type) << i;
    EXPECT_EQ(entries[i].last_four, "1234") << i;
  }
  // A line cut short (a crash while it was written) is no entry; the whole ones stay.
  std::ofstream(log_path(), std::ios::app) << "2026-12-28T12:00:00Z\tREG\t9";
  ASSERT_TRUE(card_pending_read(db_, &entries));
  EXPECT_EQ(entries.size(), std::size(cases));
}

TEST_F(CardPendingLog, ALogThatCannotBeWrittenLeavesTheDetailsWithTheUser) {
  db_set_folder(db_, folder_.file("no such folder").c_str());
  EXPECT_FALSE(card_pending_add("REG-1", "1001", "T000009", "25.00", "VISA", full_number, 0));
  const int32_t i = msg_log_find("T000009");
  ASSERT_GE(i, 0);
  const std::string text = msg_log_text(i);
  for (const char *part : {"25.00", "VISA", "1111", "1001", "could not be written"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  EXPECT_EQ(text.find("41111"), std::string::npos);
  // A link in the log's place is not followed.
  db_set_folder(db_, folder_.path());
  ASSERT_EQ(symlink(folder_.file("elsewhere").c_str(), log_path().c_str()), 0);
  EXPECT_FALSE(card_pending_add("REG-1", "1001", "T000010", "25.00", "VISA", full_number, 0));
  struct stat st {};
  EXPECT_NE(stat(folder_.file("elsewhere").c_str(), &st), 0);
}
