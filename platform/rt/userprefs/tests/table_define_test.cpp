// Defining tables in a company database: the dictionary finds them by name, each takes the
// highest file number nothing else uses, defining again keeps what is there, and an index of
// another layout or a database that is not open is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "rt/screenmods.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "testsupport/company_db.h"

namespace {

class Define : public CompanyDb {
 protected:
  // A record of file in the company: its mlDMA.
  int64_t add_record(uint16_t file) {
    memory_module *m = rcalc(db_, file);
    EXPECT_NE(m, nullptr);
    fld_put(m, 1, 0, "X");
    return rcwrtd(db_, m);
  }
};

}  // namespace

TEST_F(Define, TheStoresTablesAreInTheDictionary) {
  // A new company's tables take the top file numbers, in the order they are defined.
  const struct {
    const char *name, *layout;
    uint16_t file;
  } tables[] = {{trn_table_name, trn_table_layout, 128},
                {smod_table_name, smod_table_layout, 127},
                {up_table_name, up_table_layout, 126}};
  for (const auto &t : tables) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(dadfil(db_, t.name), t.file);
    EXPECT_EQ(std::string(dadname(db_, t.file, 0, 0)), t.name);
    memory_module *h = idx_open(db_, static_cast<int16_t>(t.file), 1);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(ix_desc_root_dma(ix_handle_desc(h)), 0) << "index 1 has its root block";
    idx_layout l;
    ASSERT_EQ(idx_parse_layout(t.layout, &l), 1);
    EXPECT_EQ(ix_desc_key_length(ix_handle_desc(h)), l.key_length);
    sb_free_module(h);
    uint16_t file = 0;
    EXPECT_EQ(up_define_table(db_, t.name, t.layout, &file), up_ok) << "defining again";
    EXPECT_EQ(file, t.file);
  }
  EXPECT_EQ(up_define_store_tables(db_), up_ok);
  // The definitions outlive the program.
  reopen();
  EXPECT_EQ(dadfil(db_, "transact"), 128);
}

TEST_F(Define, ANewTableTakesAFileNothingUses) {
  add_record(125);  // records without a table still hold their file
  uint16_t file = 0;
  ASSERT_EQ(up_define_table(db_, "notes", "1/4008/20", &file), up_ok);
  EXPECT_EQ(file, 124);
  EXPECT_EQ(dadfil(db_, "NOTES"), 124) << "named in upper case";
  EXPECT_EQ(up_define_table(db_, "NOTES", "1/4008/30", &file), up_io_error)
      << "the same name with another index";
  EXPECT_EQ(file, 0);
}

TEST_F(Define, WhatCannotBeDefinedIsRefused) {
  struct Case {
    int32_t db;
    const char *name, *layout;
    int result;
  };
  const std::string long_name(31, 'N');
  const Case cases[] = {
      {db_, "", "1/4008/20", up_bad_argument},
      {db_, nullptr, "1/4008/20", up_bad_argument},
      {db_, long_name.c_str(), "1/4008/20", up_bad_argument},
      {db_, "BAD", "1/4008/", up_bad_argument},
      {db_, "BAD", nullptr, up_bad_argument},
      {0, "BAD", "1/4008/20", up_bad_argument},
      {23, "BAD", "1/4008/20", up_bad_argument},
      {7, "BAD", "1/4008/20", up_no_store},  // not open
  };
  for (const auto &c : cases) {
    uint16_t file = 9;
    EXPECT_EQ(up_define_table(c.db, c.name, c.layout, &file), c.result) << c.db << " " << c.layout;
    EXPECT_EQ(file, 0);
  }
  EXPECT_EQ(dadfil(db_, "BAD"), 0);
}
