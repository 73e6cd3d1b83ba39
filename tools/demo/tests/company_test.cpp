// The demo company folder as demo_company makes it: a sound database whose System Defaults,
// colour scheme, settings and sample tables read back as the sources give them, and a folder
// that is made whole or not at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/record.h"
#include "common/record_image.h"
#include "pws.h"
#include "record/integrity.h"
#include "record/reads.h"
#include "record/writes.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/paint/colours.h"
#include "tools/demo/demo_company.h"

namespace fs = std::filesystem;

namespace {

std::string text_of(memory_module *m, int16_t field, int16_t element) {
  std::string s;
  for (const char *t = fld_text(m, field, element); *t && static_cast<unsigned char>(*t) != 0xFF;
       ++t)
    s += *t;
  return s;
}

class DemoCompany : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("demo_company_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::vector<std::string> errors;
    ASSERT_TRUE(demo::read_sources(DEMO_SOURCES, &c_, &errors)) << errors.front();
    msg_log_clear();
  }
  void TearDown() override {
    if (db_ > 0) {
      pws_preamble()->db_number = 0;
      torclose(db_);
    }
    fs::remove_all(dir_);
  }
  // Opens the company's database as the host does and makes it current.
  int16_t open(const fs::path &folder) {
    db_ = toropen((folder / (c_.name + ".DB")).c_str());
    if (db_ > 0) {
      tordad(db_);
      pws_preamble()->db_number = static_cast<uint16_t>(db_);
    }
    return db_;
  }

  fs::path dir_;
  demo::company c_;
  int16_t db_ = 0;
};

TEST_F(DemoCompany, DatabaseHoldsWhatTheSourcesGive) {
  std::string error;
  ASSERT_TRUE(demo::make_company(c_, (dir_ / "co").string(), false, &error)) << error;
  ASSERT_GT(open(dir_ / "co"), 0);

  auto report = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(db_, report.get()), 0) << report->text;

  // System Defaults: the texts and links by element, and a record the writer takes again (the
  // slot holds a record of full size), as every program that changes a default needs.
  memory_module *d = rconel(db_, rec_slot_defaults);
  ASSERT_NE(d, nullptr);
  for (const auto &[element, text] : c_.defaults_texts)
    EXPECT_EQ(text_of(d, 2, static_cast<int16_t>(element)), text) << "element " << element;
  for (const auto &[element, value] : c_.defaults_links)
    EXPECT_EQ(fld_dint(d, 1, static_cast<int16_t>(element)), value) << "link " << element;
  EXPECT_EQ(text_of(d, 2, 44), "");  // no supervisor password is shipped
  ASSERT_EQ(fld_put(d, 2, 13, "FEDEX"), fld_ok);
  EXPECT_NE(rcwrtd(db_, d), 0);
  memory_module *again = rcone(db_, rec_slot_defaults);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(text_of(again, 2, 13), "FEDEX");
  sb_free_module(again);

  // The colour scheme, in use ("V2"), with a colour for each element.
  memory_module *s = rcone(db_, scheme_slot);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(text_of(s, scheme_field_names, 1), c_.scheme_name);
  EXPECT_EQ(text_of(s, scheme_field_versions, 1), scheme_version);
  for (int e = 0; e < scheme_element_count; ++e)
    EXPECT_EQ(text_of(s, static_cast<int16_t>(scheme_field_colours + e), 1), c_.scheme_colours[e])
        << scheme_elements[e];
  sb_free_module(s);

  // The company's settings, from its own store.
  for (const auto &[key, value] : c_.settings) {
    char out[200];
    EXPECT_STREQ(up_setting(nullptr, 0, key.c_str(), out, sizeof out), value.c_str()) << key;
  }

  // Each sample row found by its key through index 1 of its table.
  for (const demo::table &t : c_.tables)
    for (const auto &row : t.rows) {
      const char *key[] = {row[0].c_str()};
      char out[200];
      ASSERT_EQ(up_keyed_get(db_, t.name.c_str(), key, 1, out, sizeof out), up_ok)
          << t.name << " " << row[0];
      EXPECT_EQ(std::string(out), row[1]) << t.name << " " << row[0];
    }
  // Nothing went wrong on the way (a new file's growth is only a notice).
  for (int32_t i = 0; i < msg_log_count(); ++i)
    EXPECT_NE(std::string(msg_log_text(i)).find("Expand database"), std::string::npos)
        << msg_log_text(i);
}

TEST_F(DemoCompany, FolderMadeWholeOrNotAtAll) {
  const fs::path folder = dir_ / "co";
  std::string error;
  ASSERT_TRUE(demo::make_company(c_, folder.string(), false, &error)) << error;
  std::ofstream(folder / "note.txt") << "kept";

  // An existing company is never overwritten unasked.
  EXPECT_FALSE(demo::make_company(c_, folder.string(), false, &error));
  EXPECT_NE(error.find("exists already"), std::string::npos) << error;
  EXPECT_TRUE(fs::exists(folder / "note.txt"));

  // A build that fails leaves the old folder as it was, and nothing half-made beside it.
  demo::company broken = c_;
  broken.tables.push_back(demo::table{"BAD", "1/4008/12", {"K"}, {{"A"}}, "bad.txt"});
  broken.tables.back().layout = "not a layout";
  EXPECT_FALSE(demo::make_company(broken, folder.string(), true, &error));
  EXPECT_TRUE(fs::exists(folder / "note.txt"));
  size_t entries = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1u);

  // Asked to, a whole new company takes the old one's place.
  ASSERT_TRUE(demo::make_company(c_, folder.string(), true, &error)) << error;
  EXPECT_FALSE(fs::exists(folder / "note.txt"));
  EXPECT_TRUE(fs::exists(folder / (c_.name + ".DB")));
  entries = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1u);
}

// Sources that give no System Defaults texts (an empty defaults.txt) still make a company:
// the record gets the empty elements the writer needs, and its slot holds it.
TEST_F(DemoCompany, EmptyDefaultsStillMakeTheCompany) {
  demo::company bare = c_;
  bare.defaults_texts.clear();
  bare.defaults_links.clear();
  std::string error;
  ASSERT_TRUE(demo::make_company(bare, (dir_ / "bare").string(), false, &error)) << error;
  ASSERT_GT(open(dir_ / "bare"), 0);
  memory_module *d = rcone(db_, rec_slot_defaults);
  ASSERT_NE(d, nullptr);
  EXPECT_GE(rec_size(d->record), rec_defaults_min_size);
  EXPECT_EQ(text_of(d, 2, 60), "");
  sb_free_module(d);
}

}  // namespace
