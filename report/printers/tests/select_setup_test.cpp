// Selection under the printer set-up screen: the show-all view made from the company's saved
// definitions (each marked with whether its printer is there, the default one marked), and
// the pick list filtered by the description prompt.
#include <gtest/gtest.h>

#include <cstring>

#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "report/printers/backend.h"
#include "report/printers/printer_list.h"
#include "report/printers/printers.h"
#include "report/printers/tests/screen_fixture.h"
#include "testsupport/db_fixture.h"
#include "testsupport/temp_folder.h"

namespace {

// Runs ptr_select with the set-up screen's records on the workspace and checks the printer list it
// leaves behind. The fixture joins three sources: station ST1 with an empty settings folder, a new
// database whose record 11 takes the definitions, and backend_ for the printers that are present.
// Each test fills some of these, calls ptr_select and reads the outcome from the text buffer, the
// shared list, ps_ or the pick list. ps_ points at the workspace's own block, so TearDown detaches
// the screen first, while that workspace still exists.
class setup_selection : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    acc_set_station_folder(stations_.path());
    std::strcpy(globals_block()->station_id, "ST1");
    db_ = open_new();
    pws_->db_number = uint16_t(db_);
    ps_ = printers_test::attach_setup_screen(pws_.get(), &backend_);
    ASSERT_NE(ps_, nullptr);
  }
  void TearDown() override {
    printers_test::detach_setup_screen(pws_.get());
    globals_block()->station_id[0] = 0;
    acc_set_station_folder(nullptr);
    DbFixture::TearDown();
  }

  // A definition in element k of the printer-definition record.
  void define(int16_t k, const char *windows_name, const char *description, const char *station,
              const char *id, const char *attributes) {
    // The record is fetched again on each call and written back whole, so definitions 1, 2 and 3
    // collect in one record. A failed ASSERT here leaves just this helper, not the test that
    // called it.
    memory_module *defs = rconel(db_, 11);
    ASSERT_NE(defs, nullptr);
    fld_put(defs, 10, k, windows_name);
    fld_put(defs, 14, k, description);
    fld_put(defs, 15, k, station);
    fld_put(defs, 24, k, id);
    fld_put(defs, 11, k, attributes);
    fld_put(defs, 17, k, "1400");
    fld_put(defs, 18, k, "850");
    fld_put(defs, 22, k, "8");
    ASSERT_NE(rcwrtd(db_, defs), 0);
  }

  TempFolder stations_;  // the workstation settings
  int16_t db_ = 0;
  printer_state *ps_ = nullptr;
  ptr_fixture_backend backend_{{}};
};

TEST_F(setup_selection, ShowAllListsEveryDefinitionMarkedWithItsPrinter) {
  backend_.list_.resize(2);
  backend_.list_[0].name = "office";
  backend_.list_[1].name = "Receipts";
  backend_.default_name = "office";
  define(1, "receipts", "Counter", "ST2", "0", "256");  // its bit 0x100 is not the station's
  define(2, "gone", "Old laser", "ST1", "0", "0");
  define(3, "office", "Office", "ST1", "41", "0");
  // "X" in this field is the checked show-all box and an empty text the unchecked one. ptr_select
  // reads it on each call and sets show_all itself, so the test never writes that flag.
  fld_put(pws_->screen_data, 7, 1, "X");
  char text[260] = "";
  ASSERT_EQ(ptr_select(text, ptr_opt_default, 0, 0), 1);
  EXPECT_GE(msg_log_find("You have checked the Show All Printers checkbox."), 0);
  EXPECT_EQ(ps_->show_all, 1);
  // The guard lives to the end of the test, so the two later selections run on a thread that
  // already holds it.
  ptr_list_guard g;
  const printer_list &l = ptr_list_now();
  ASSERT_EQ(l.entries.size(), 3u);
  struct Row {
    const char *name, *description;
    int exists;
    bool is_default;
  };
  // All three stations' rows are expected, ST2's included, because this view does not filter by
  // station. "receipts" counts as present although the printer is called "Receipts": names match
  // in any case, and the definition's spelling is the one listed.
  const Row rows[] = {{"gone", "Old laser", 0, false},
                      {"office", "Office", 1, true},
                      {"receipts", "Counter", 1, false}};  // sorted by name
  for (size_t i = 0; i < 3; ++i) {
    const printer_entry &e = l.entries[i];
    EXPECT_STREQ(e.name, rows[i].name);
    EXPECT_STREQ(e.device, rows[i].name);
    EXPECT_STREQ(e.description, rows[i].description);
    EXPECT_EQ(e.exists, rows[i].exists) << e.name;
    EXPECT_EQ((e.attributes & ptr_attr_default) != 0, rows[i].is_default) << e.name;
    EXPECT_EQ(e.paper_length, 1400);
    EXPECT_EQ(e.lines_per_inch, 8);
    EXPECT_EQ(e.saved, 1);
  }
  EXPECT_EQ(l.list_count, 3);
  EXPECT_STREQ(text, "Office, office") << "the print system's default definition";
  // Emptying the log first makes the search below cover the second selection alone.
  msg_log_clear();
  ASSERT_EQ(ptr_select(text, ptr_opt_default, 0, 0), 1);
  EXPECT_EQ(msg_log_find("Show All"), -1) << "the warning is said once";
  // Leaving the view brings the regular list back.
  fld_put(pws_->screen_data, 7, 1, "");
  ASSERT_EQ(ptr_select(text, ptr_opt_keep, 0, 0), 1);
  EXPECT_EQ(ps_->show_all, 0);
  // The three rows came from definitions; these two are the printers present, so "gone" has
  // dropped out.
  EXPECT_EQ(ptr_list_now().entries.size(), 2u);
}

TEST_F(setup_selection, TheListHoldsThisStationsDefinitionsAndThePrintersNotHidden) {
  fld_put(pws_->screen_rec, 1, 1, "MAIN");  // not the set-up screen
  backend_.list_.resize(4);
  // Definition "office" must still match this name, so the session suffix is left out of the
  // comparison. The separate device name shows which of the two ends up in the text.
  backend_.list_[0].name = "office IN SESSION 2";
  backend_.list_[0].device = "office-dev";
  backend_.list_[1].name = "Receipts";
  backend_.list_[2].name = "Label";
  backend_.list_[3].name = "Hidden One";
  define(1, "office", "Office", "", "41", "0");          // any station's
  define(2, "receipts", "Counter", "OTHER", "52", "0");  // another station's
  define(3, "gone", "Old laser", "ST1", "53", "0");      // its printer is not there
  // Names stand between bars and match in any case, so "Hidden One" is left out: four printers
  // less one gives the three entries below.
  ASSERT_EQ(acc_station_set("HIDE PRINTERS", "|HIDDEN ONE|"), 0);
  // 41 is the id of definition 1. The back-end names no default here, so this setting alone makes
  // office the choice.
  ASSERT_EQ(acc_station_set("DEFAULT PRINTER", "41"), 0);
  ptr_set_backend(&backend_);
  char text[260] = "";
  ASSERT_EQ(ptr_select(text, ptr_opt_default, 0, 0), 1);
  EXPECT_STREQ(text, "Office, office-dev") << "the station's default definition";
  EXPECT_EQ(ps_->paper_length, 1400) << "the definition's page";
  EXPECT_EQ(ps_->lines_per_inch, 8);
  ptr_list_guard g;
  const printer_list &l = ptr_list_now();
  EXPECT_EQ(l.default_printer_id, 41);
  ASSERT_EQ(l.entries.size(), 3u);
  EXPECT_STREQ(l.entries[0].name, "Label");
  EXPECT_STREQ(l.entries[1].name, "office IN SESSION 2") << "listed as the printer is named";
  EXPECT_STREQ(l.entries[1].description, "Office");
  EXPECT_EQ(l.entries[1].saved, 1);
  EXPECT_STREQ(l.entries[2].name, "Receipts");
  EXPECT_STREQ(l.entries[2].description, "") << "another station's definition is not used";
  EXPECT_EQ(l.entries[2].saved, 0);
}

TEST_F(setup_selection, TheDescriptionPromptFiltersThePickList) {
  backend_.list_.resize(4);
  // Beta has "label" only in its description and Label Gamma only in its name, so "$label" must
  // search both, in any case.
  const char *names[][2] = {{"Alpha", "Front desk"},
                            {"Beta", "Back LABELS"},
                            {"Label Gamma", ""},
                            {"Delta", "Warehouse"}};
  for (size_t i = 0; i < 4; ++i) {
    backend_.list_[i].name = names[i][0];
    backend_.list_[i].description = names[i][1];
  }
  ptr_set_backend(&backend_);
  struct Case {
    const char *filter;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"$label", {"Beta", "Label Gamma"}},  // anywhere in the name or the description
      {"b*", {"Beta"}},                     // the start of the name...
      {"wa*", {"Delta"}},                   // ...or of the description
      {"label", {"Alpha", "Beta", "Delta", "Label Gamma"}},  // neither mark: all
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.filter);
    fld_put(pws_->screen_data, 8, 1, c.filter);
    ps_->pick_for_lookup = 1;
    // Answer 0 leaves the list without a choice, hence the result 0, but the rows stay in
    // pws_->pick_list and are read from there.
    msg_script_answer("0");
    char text[260] = "";
    EXPECT_EQ(ptr_select(text, 0, 0, 0), 0);
    ps_->pick_for_lookup = 0;
    std::vector<std::string> listed;
    for (int r = 0; r < db_pick_rows(&pws_->pick_list); ++r) {
      char cell[300];
      db_pick_cell(&pws_->pick_list, r, 1, cell, sizeof cell);
      listed.push_back(cell);
    }
    EXPECT_EQ(listed, c.listed);
  }
}

}  // namespace
