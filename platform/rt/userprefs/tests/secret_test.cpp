// Secret settings: the card processor's password is sealed in the company database and in a
// folder's store, its key beside them readable by the owner only; it reads back equal (also
// after the company is opened again), a clear one left from before is sealed as it is read, a
// text that does not open reads as nothing, and no message ever carries it. The other card
// settings stay as they are.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "rt/error.h"
#include "rt/userprefs.h"
#include "testsupport/company_db.h"
#include "testsupport/temp_folder.h"

namespace {

constexpr char password[] = "s3cret-pw";

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string setting(const char *key, int32_t scope = 0) {
  char out[100];
  return up_setting(nullptr, scope, key, out, 99);
}

// The text the company's table holds for a company setting, as it lies in the record.
std::string stored_text(int16_t db, const char *key) {
  const char *parts[] = {"S", "", key};
  char out[1000];
  up_keyed_get(db, up_table_name, parts, 3, out, 999);
  return out;
}

mode_t mode_of(const std::string &path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

bool logged_anywhere(const char *text) {
  for (int32_t i = 0; i < msg_log_count(); ++i)
    if (std::string(msg_log_text(i)).find(text) != std::string::npos ||
        std::string(msg_log_answer(i)).find(text) != std::string::npos)
      return true;
  return false;
}

class SecretStore : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    up_sign_on("ALICE");
  }
  void TearDown() override {
    EXPECT_FALSE(logged_anywhere(password));
    up_sign_on("");
    CompanyDb::TearDown();
  }
};

}  // namespace

TEST_F(SecretStore, TheCardPasswordIsSealedInTheDatabaseAndReadsBackEqual) {
  ASSERT_EQ(up_store_set(nullptr, "CC PASSWORD", password), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "CC USER ID", "acme-user"), up_ok);
  ASSERT_EQ(up_store_set("ALICE", "cc password", "alice-pw"), up_ok);
  EXPECT_EQ(setting("CC PASSWORD"), password);
  EXPECT_EQ(setting("CC PASSWORD", -1), "alice-pw");  // the user's own, sealed as well
  EXPECT_EQ(stored_text(db_, "CC PASSWORD").rfind("$seal1$", 0), 0u);
  EXPECT_EQ(stored_text(db_, "CC USER ID"), "acme-user") << "only the password is a secret";
  // Cut to the reader's room like any other setting.
  char four[8];
  EXPECT_STREQ(up_setting(nullptr, 0, "CC PASSWORD", four, 4), "s3cr");

  const std::string key_file = path(up_secret_key_file_name);
  EXPECT_EQ(mode_of(key_file), 0600u);
  // Nothing of it in the database's bytes, also once written out; and the same after the
  // company is opened again.
  reopen();
  const std::string bytes = read_all(path("ACME.DB"));
  EXPECT_EQ(bytes.find(password), std::string::npos);
  EXPECT_EQ(bytes.find("alice-pw"), std::string::npos);
  EXPECT_NE(bytes.find("acme-user"), std::string::npos);
  EXPECT_EQ(setting("CC PASSWORD"), password);

  // A key file others could read is closed to them when it is next used.
  ASSERT_EQ(chmod(key_file.c_str(), 0644), 0);
  EXPECT_EQ(setting("CC PASSWORD"), password);
  EXPECT_EQ(mode_of(key_file), 0600u);
  // Changed again: still sealed, and a new text every time.
  const std::string before = stored_text(db_, "CC PASSWORD");
  ASSERT_EQ(up_store_set(nullptr, "CC PASSWORD", password), up_ok);
  EXPECT_NE(stored_text(db_, "CC PASSWORD"), before);
  EXPECT_EQ(setting("CC PASSWORD"), password);
}

TEST_F(SecretStore, ATextThatDoesNotOpenReadsAsNothing) {
  ASSERT_EQ(up_store_set(nullptr, "CC PASSWORD", password), up_ok);
  std::string sealed = stored_text(db_, "CC PASSWORD");
  struct Case {
    const char *what;
    std::string text;
  };
  std::string changed = sealed;
  changed.back() = changed.back() == '0' ? '1' : '0';
  const Case cases[] = {
      {"changed", changed},
      {"cut short", sealed.substr(0, 20)},
      {"not hexadecimal", "$seal1$zz"},
  };
  const char *parts[] = {"S", "", "CC PASSWORD"};
  for (const auto &c : cases) {
    ASSERT_EQ(up_keyed_set(db_, up_table_name, parts, 3, c.text.c_str()), up_ok);
    EXPECT_EQ(setting("CC PASSWORD"), "") << c.what;
  }
  // Under another company's key (its key file replaced) the sealed text does not open either.
  ASSERT_EQ(up_keyed_set(db_, up_table_name, parts, 3, sealed.c_str()), up_ok);
  ASSERT_EQ(unlink(path(up_secret_key_file_name).c_str()), 0);
  ASSERT_EQ(up_store_set("BOB", "CC PASSWORD", "bob-pw"), up_ok);  // makes a new key
  EXPECT_EQ(setting("CC PASSWORD"), "");
}

TEST_F(SecretStore, APasswordLeftInTheClearIsSealedWhenRead) {
  const char *parts[] = {"S", "", "CC PASSWORD"};
  ASSERT_EQ(up_keyed_set(db_, up_table_name, parts, 3, password), up_ok);
  EXPECT_EQ(setting("CC PASSWORD"), password);
  EXPECT_EQ(stored_text(db_, "CC PASSWORD").rfind("$seal1$", 0), 0u);
  EXPECT_EQ(setting("CC PASSWORD"), password);
}

TEST_F(SecretStore, NoKeyToBeHadStoresNothing) {
  // A key file that is a link is never followed: the password is refused, not stored in the
  // clear.
  TempFolder elsewhere;
  std::ofstream(elsewhere.file("key")) << std::string(32, 'k');
  ASSERT_EQ(symlink(elsewhere.file("key").c_str(), path(up_secret_key_file_name).c_str()), 0);
  EXPECT_EQ(up_store_set(nullptr, "CC PASSWORD", password), up_io_error);
  EXPECT_EQ(stored_text(db_, "CC PASSWORD"), "");
  EXPECT_EQ(setting("CC PASSWORD"), "");
  EXPECT_EQ(up_store_set(nullptr, "CC USER ID", "acme-user"), up_ok);
}

TEST_F(SecretStore, TheFolderStoreKeepsItSealedToo) {
  TempFolder folder;
  ASSERT_EQ(up_store_load(folder.path()), up_ok);
  pws_->db_number = static_cast<uint16_t>(new_company("OLD.DB", false));
  ASSERT_EQ(up_store_set(nullptr, "CC PASSWORD", password), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "CC MERCHANT ID", "M-4711"), up_ok);
  EXPECT_EQ(setting("CC PASSWORD"), password);
  const std::string text = read_all(folder.file(up_store_file_name));
  EXPECT_EQ(text.find(password), std::string::npos);
  EXPECT_NE(text.find("$seal1$"), std::string::npos);
  EXPECT_NE(text.find("M-4711"), std::string::npos);
  EXPECT_EQ(mode_of(folder.file(up_secret_key_file_name)), 0600u);
  // Loaded again, as the next start of the tool does.
  up_store_unload();
  ASSERT_EQ(up_store_load(folder.path()), up_ok);
  EXPECT_EQ(setting("CC PASSWORD"), password);
  up_store_unload();
  pws_->db_number = static_cast<uint16_t>(db_);
}
