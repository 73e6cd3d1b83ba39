// Next document numbers and stored texts per screen, label, variant and workstation, as every
// workstation of the company sees them.
#include <gtest/gtest.h>

#include <string>

#include "platform/rt/userprefs/tests/temp_folder.h"
#include "rt/database.h"
#include "rt/screenmods.h"
#include "rt/userprefs.h"

namespace {

// Database 1 of a company in a folder of its own.
class Company : public ::testing::Test {
 protected:
  void SetUp() override { db_set_folder(1, folder.path()); }
  void TearDown() override { db_set_folder(1, nullptr); }
  std::string next(const char *screen, const char *label, int32_t variant, const char *station,
                   int32_t max = 40) {
    char out[41];
    return smod_next_number(1, screen, label, variant, station, out, max);
  }
  TempFolder folder;
};

}  // namespace

TEST_F(Company, NumbersPerStationAndVariant) {
  struct Store {
    const char *station;
    int32_t variant;
    const char *value;
  };
  const Store stores[] = {{"FRONT", 0, "INV0100"},
                          {"BACK", 0, "INV5000"},
                          {"FRONT", 2, "CM0007"},
                          {nullptr, 0, "INV0001"}};
  for (const auto &s : stores)
    ASSERT_EQ(smod_store_number(1, "SI", "si", s.variant, s.station, s.value), 0);
  for (const auto &s : stores) EXPECT_EQ(next("si", "SI", s.variant, s.station), s.value);
  EXPECT_EQ(next("SI", "si", 0, ""), "INV0001");  // "" and null: the shared entry
  EXPECT_EQ(next("SI", "si", 1, "FRONT"), "");
  EXPECT_EQ(next("SO", "si", 0, "FRONT"), "");
  EXPECT_EQ(next("SI", "so", 0, "FRONT"), "");
  EXPECT_EQ(next("SI", "si", 0, "FRONT", 3), "INV");

  ASSERT_EQ(smod_store_number(1, "SI", "si", 0, "FRONT", "INV0101"), 0);
  EXPECT_EQ(next("SI", "si", 0, "FRONT"), "INV0101");
  ASSERT_EQ(smod_store_number(1, "SI", "si", 0, "FRONT", ""), 0);  // removed
  EXPECT_EQ(next("SI", "si", 0, "FRONT"), "");
  EXPECT_EQ(next("SI", "si", 0, "BACK"), "INV5000");
}

TEST_F(Company, AnotherWorkstationsStoreIsSeenAtOnce) {
  ASSERT_EQ(smod_store_number(1, "PO", "PO", 0, nullptr, "1000"), 0);
  EXPECT_EQ(next("PO", "PO", 0, nullptr), "1000");
  // Another workstation writes the same file through its own handle.
  up_file *other = up_file_open(folder.file(smod_file_name).c_str());
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(up_file_set(other, "PO", "PO\t0\t", "1001"), up_ok);
  up_file_close(other);
  EXPECT_EQ(next("PO", "PO", 0, nullptr), "1001");
}

TEST_F(Company, TextBlocksKeepTheirLines) {
  const char *text = "line one\xFFline two\xFF{{b=1}}three";
  ASSERT_EQ(smod_store_text(1, "SI", "#M", 0, nullptr, text), 0);
  char out[200];
  EXPECT_STREQ(smod_text_block(1, "SI", "#M", 0, nullptr, out, 199), text);
  EXPECT_STREQ(smod_text_block(1, "SI", "#M", 0, nullptr, out, 8), "line one");
}

TEST_F(Company, RefusedWithoutFolderOrUsableKey) {
  char out[8] = "x";
  EXPECT_NE(smod_store_number(2, "SI", "si", 0, nullptr, "1"), 0);  // no folder for db 2
  EXPECT_STREQ(smod_next_number(2, "SI", "si", 0, nullptr, out, 7), "");
  EXPECT_NE(smod_store_number(1, "", "si", 0, nullptr, "1"), 0);
  EXPECT_NE(smod_store_number(1, "SI", nullptr, 0, nullptr, "1"), 0);
  EXPECT_NE(smod_store_number(1, "SI", "s\ti", 0, nullptr, "1"), 0);
  EXPECT_NE(smod_store_number(1, "SI", "si", 0, "ST\tX", "1"), 0);
  EXPECT_NE(smod_store_number(99, "SI", "si", 0, nullptr, "1"), 0);
  EXPECT_STREQ(smod_next_number(1, "SI", "si", 0, nullptr, nullptr, 7), nullptr);
}
