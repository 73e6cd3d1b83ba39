// The printer set-up screen's buttons as the screen calls them: what each leaves in the
// printer-definition record and the change log (read back), the refusals for users without the
// operator right or the supervisor password, DELETE of a printer that has no definition and of
// a device's last definition, and NEXT and PREV at the ends of the list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/userprefs.h"
#include "report/printers/backend.h"
#include "report/printers/printer_list.h"
#include "report/printers/printers.h"
#include "report/printers/setup_screen.h"
#include "report/printers/tests/screen_fixture.h"
#include "testsupport/company_db.h"
#include "testsupport/temp_folder.h"

namespace {

// Storing sysop_bit under sysop_class makes a user an operator; storing 0 there takes the right
// away again.
constexpr uint32_t sysop_class = 0x10000000, sysop_bit = 0x8000;

// Calls the buttons' code directly, with no session running. A test writes prompt values into the
// work space's screen data, names a button and calls button_release, then reads the stored
// records, the message log and the printer list to see what it did.
class setup_screen : public CompanyDb {
 protected:
  // The base class comes first because it opens the database that the change log table EE is
  // defined in. The two printers are in the backend before the screen is attached to it. Station
  // settings go to a temporary folder owned by the test, so a default printer stored by one test
  // is not met by another.
  void SetUp() override {
    CompanyDb::SetUp();
    acc_set_station_folder(stations_.path());
    std::strcpy(globals_block()->station_id, "ST1");
    ASSERT_EQ(up_define_table(db_, "EE", "1/4008/10", nullptr), up_ok);
    up_sign_on("ann");
    backend_.list_.resize(2);
    backend_.list_[0].name = "office";
    backend_.list_[1].name = "labels";
    backend_.list_[1].physical_length = 3600;  // 6 by 4 inches at 600 dpi
    backend_.list_[1].physical_width = 2400;
    backend_.list_[1].offset_y = 60;
    ps_ = printers_test::attach_setup_screen(pws_.get(), &backend_);
    ASSERT_NE(ps_, nullptr);
  }
  void TearDown() override {
    // The screen is detached while the base class's work space and database still exist. The
    // station id and folder are process-wide, so they are reset before the folder object they
    // point to is destroyed.
    printers_test::detach_setup_screen(pws_.get());
    globals_block()->station_id[0] = 0;
    acc_set_station_folder(nullptr);
    CompanyDb::TearDown();
  }

  void make_sysop() { ASSERT_EQ(up_store_set_right("ann", sysop_class, 0, sysop_bit), up_ok); }

  // A definition in element k of the printer-definition record.
  void define(int16_t k, const char *windows_name, const char *description, const char *id) {
    // Element k of each field together makes up one definition: 10 is the Windows name, 14 the
    // description, 15 the station, 24 the id, 11 the attribute bits, 16 the copies, 17 and 18 the
    // paper length and width. The length of 1400 differs from what the backend measures for
    // labels, which shows whether a screen was filled from a definition or from the device.
    memory_module *defs = rconel(db_, 11);
    ASSERT_NE(defs, nullptr);
    fld_put(defs, 10, k, windows_name);
    fld_put(defs, 14, k, description);
    fld_put(defs, 15, k, "ST1");
    fld_put(defs, 24, k, id);
    fld_put(defs, 11, k, "0");
    fld_put(defs, 16, k, "1");
    fld_put(defs, 17, k, "1400");
    fld_put(defs, 18, k, "850");
    ASSERT_NE(rcwrtd(db_, defs), 0);
  }
  std::string def_field(int16_t field, int16_t k) {
    // The record is fetched again on each call, so a test compares what was stored and not what
    // the screen holds. An element that is not there reads as an empty text.
    memory_module *defs = rcone(db_, 11);
    std::string v = ptr_field_text(defs, field, k);
    sb_free_module(defs);
    return v;
  }
  // Every text of the definition record, to see that nothing changed.
  std::string def_record() {
    std::string all;
    // The bar after each text keeps the borders, so a value that moves to another element also
    // changes the result. Only elements 1 to 4 are covered; a test that defines more must widen
    // this.
    for (int16_t f = 10; f <= 42; ++f)
      for (int16_t k = 1; k <= 4; ++k) all += def_field(f, k) + "|";
    return all;
  }
  // A kind of 1 is a changed definition and 2 a deleted one. The vectors count from 0 while the
  // record's elements count from 1, so before[9] is element 10, the copies.
  struct log_entry {
    int kind;
    std::vector<std::string> before, after;
  };
  std::vector<log_entry> change_log() {
    std::vector<log_entry> out;
    for (int64_t dma : table_records(db_, "EE")) {
      // The 64-bit record address is passed as its low half, then its high half: 0x200000005
      // becomes 5 and 2.
      memory_module *r = rcred(db_, uint32_t(dma), uint32_t(dma >> 32));
      EXPECT_NE(r, nullptr);
      // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a value,
      // so a record that can't be read is skipped here.
      if (!r) continue;
      uint16_t kind = 0;
      fld_raw_copy(r, -6, &kind, 2);
      log_entry e{kind, {}, {}};
      for (int16_t k = 1; k <= 19; ++k) {
        e.before.push_back(ptr_field_text(r, 2, k));
        e.after.push_back(ptr_field_text(r, 3, k));
      }
      // These two checks run for each entry read, so a call to change_log also tests the logged
      // kind of item and the user.
      EXPECT_EQ(ptr_field_text(r, 4, 1), "PRINTER");
      EXPECT_EQ(ptr_field_text(r, 1, 1), "ann");
      sb_free_module(r);
      out.push_back(e);
    }
    return out;
  }
  // Selects the printer by description and fills the screen from it.
  void open_on(const char *description) {
    // ptr_select is given a writable copy, since the description may be a literal; it must fit in
    // 260 bytes with its end. A failed ASSERT leaves only this helper, and the test goes on.
    char text[260];
    std::strcpy(text, description);
    ASSERT_EQ(ptr_select(text, ptr_opt_by_name, 0, 0), 1) << description;
    ps_->want_dc = 1;
    ASSERT_EQ(load_checks(), 1);
    // NEXT and PREV step from selected_index, so it has to match the printer just opened.
    ps_->selected_index = int16_t(ptr_list_now_locked().cur_printer);
  }
  static printer_list &ptr_list_now_locked() {
    ptr_list_guard g;
    return ptr_list_now();
  }
  // A click on a check box or button prompt n that leaves it holding text.
  void click(int16_t n, const char *text) {
    fld_put(pws_->screen_data, n, 1, text);
    pws_->cur_prompt = uint16_t(n);
    // With an empty word, button_release goes by cur_prompt; with a word such as SAVE, it goes by
    // the word.
    press("");
  }
  void press(const char *word) {
    std::strcpy(pws_->func_arg, word);
    button_release();
  }
  std::string prompt_text(int16_t n) { return ptr_field_text(pws_->screen_data, n, 1); }

  TempFolder stations_;
  printer_state *ps_ = nullptr;
  ptr_fixture_backend backend_{{}};
};

TEST_F(setup_screen, SaveWithNothingChangedAsksNothingAndWritesNothing) {
  define(1, "office", "Office", "41");
  // With a password set, a question would be possible, so its absence below shows that the
  // comparison with the stored definition comes before the check of the user's right.
  ASSERT_EQ(acc_set_supervisor_password("sesame"), 0);
  open_on("Office");
  EXPECT_EQ(prompt_text(23), "1");
  EXPECT_EQ(prompt_text(27), "1400");
  const std::string before = def_record();
  msg_log_clear();
  press("SAVE");  // a user without the right: nothing to store, so no question
  EXPECT_GE(msg_log_find("Printer Settings Did Not Change"), 0);
  EXPECT_EQ(msg_log_find("password"), -1);
  EXPECT_EQ(msg_log_find("SYSOP"), -1);
  EXPECT_EQ(def_record(), before);
  EXPECT_TRUE(change_log().empty());
}

TEST_F(setup_screen, AChangedSaveIsRefusedWithoutTheRightOrThePassword) {
  struct Case {
    const char *name;
    const char *password;  // the supervisor password set, null none
    const char *typed;     // the answer typed
    bool hint;             // the line that says to set a password
  };
  // The second answer differs from the password only in its capital letter, so the comparison must
  // respect case.
  const Case cases[] = {{"no password set", nullptr, nullptr, true},
                        {"wrong password", "sesame", "Sesame", false}};
  define(1, "office", "Office", "41");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(acc_set_supervisor_password(c.password), 0);
    // The count of wrong passwords outlives a single press, so each case starts it again from 0.
    ptr_setup_now().password_misses = 0;
    open_on("Office");
    fld_put(pws_->screen_data, 23, 1, "3");  // copies
    const std::string before = def_record();
    msg_log_clear();
    if (c.typed) msg_script_expect("supervisor password", c.typed);
    press("SAVE");
    // Nothing left in the script means the expected question really was asked.
    EXPECT_EQ(msg_script_pending(), 0);
    const int refusal = msg_log_find("You can't save printer settings");
    ASSERT_GE(refusal, 0);
    EXPECT_EQ(std::strstr(msg_log_text(refusal), "Set a supervisor password") != nullptr, c.hint);
    for (int i = 0; i < msg_log_count(); ++i)
      EXPECT_EQ(std::strstr(msg_log_answer(i), "Sesame"), nullptr)
          << "the typed password is not kept";
    EXPECT_EQ(def_record(), before);
    EXPECT_TRUE(change_log().empty());
  }
}

TEST_F(setup_screen, WrongPasswordsStopBeingAskedAfterThree) {
  define(1, "office", "Office", "41");
  ASSERT_EQ(acc_set_supervisor_password("sesame"), 0);
  ptr_setup_now().password_misses = 0;
  open_on("Office");
  fld_put(pws_->screen_data, 23, 1, "3");
  // The screen is not filled again between presses, so the changed copies stay in prompt 23 and
  // each SAVE has something to store. Each scripted answer serves one question.
  for (int i = 0; i < 3; ++i) {
    msg_script_expect("supervisor password", "guess");
    press("SAVE");
  }
  msg_script_clear();
  msg_log_clear();
  press("SAVE");  // the right one would not be asked for now
  EXPECT_EQ(msg_log_find("Enter supervisor password"), -1);
  EXPECT_GE(msg_log_find("You can't save printer settings"), 0);
  EXPECT_EQ(def_field(16, 1), "1");
}

TEST_F(setup_screen, SavingAChangeStoresItAndLogsBeforeAndAfter) {
  struct Case {
    const char *name;
    bool sysop;
    const char *typed;  // the supervisor password typed, null none asked
  };
  const Case cases[] = {{"operator", true, nullptr}, {"password", false, "sesame"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The last case left 3 copies stored, so the definition is written back with 1. Without that,
    // and without dropping the list, the second case would find nothing changed.
    define(1, "office", "Office", "41");
    {
      ptr_list_guard g;
      ptr_list_drop();  // listed again from the record as written
    }
    // The password is set for the operator too, who must get through with no answer scripted.
    ASSERT_EQ(acc_set_supervisor_password("sesame"), 0);
    ASSERT_EQ(up_store_set_right("ann", sysop_class, 0, c.sysop ? sysop_bit : 0), up_ok);
    ptr_setup_now().password_misses = 0;
    // The log keeps the entries of earlier cases, so one new entry is counted from here.
    const size_t logged = change_log().size();
    open_on("Office");
    fld_put(pws_->screen_data, 23, 1, "3");
    if (c.typed) msg_script_expect("supervisor password", c.typed);
    msg_log_clear();
    press("SAVE");
    EXPECT_EQ(msg_script_pending(), 0);
    EXPECT_GE(msg_log_find("Printer Settings Were Saved"), 0);
    EXPECT_EQ(def_field(16, 1), "3");
    EXPECT_EQ(def_field(10, 1), "office");
    EXPECT_EQ(def_field(10, 2), "") << "the definition was changed, not added";
    const std::vector<log_entry> log = change_log();
    ASSERT_EQ(log.size(), logged + 1);
    EXPECT_EQ(log.back().kind, 1);
    EXPECT_EQ(log.back().before[0], "Printer description: Office");
    EXPECT_EQ(log.back().before[9], "Copies: 1");
    EXPECT_EQ(log.back().after[9], "Copies: 3");
  }
}

TEST_F(setup_screen, TheDefaultBoxMakesTheStationDefaultAndClearingItClearsIt) {
  make_sysop();
  define(1, "office", "Office", "41");
  define(2, "labels", "Shipping", "52");
  char dflt[40] = "";
  open_on("Office");
  click(22, "X");
  press("SAVE");
  // The id is given out by the save and can't be known beforehand, so it is read back and compared
  // with the station's setting and the list.
  const std::string id = def_field(24, 1);
  EXPECT_NE(id, "41") << "a new id for the default definition";
  EXPECT_NE(id, "0");
  acc_station_get("DEFAULT PRINTER", dflt, 39);
  EXPECT_EQ(std::string(dflt), id);
  EXPECT_EQ(std::to_string(ptr_list_now_locked().default_printer_id), id);
  // Another definition saved without the box leaves the station's default alone...
  open_on("Shipping");
  fld_put(pws_->screen_data, 23, 1, "2");
  press("SAVE");
  acc_station_get("DEFAULT PRINTER", dflt, 39);
  EXPECT_EQ(std::string(dflt), id);
  // ...the default one saved with the box cleared clears it.
  open_on("Office");
  EXPECT_EQ(prompt_text(22), "X");
  click(22, "");
  press("SAVE");
  // dflt still holds the old id from the last read, so an empty text here must come from this
  // call.
  acc_station_get("DEFAULT PRINTER", dflt, 39);
  EXPECT_STREQ(dflt, "");
  EXPECT_EQ(ptr_list_now_locked().default_printer_id, 0);
  // One entry for each of the three saves, including those that changed only the default box.
  EXPECT_EQ(change_log().size(), 3u);
}

TEST_F(setup_screen, TheBoxesAndStepButtonsAreStoredAsAttributeBits) {
  make_sysop();
  struct Case {
    const char *name;
    std::vector<std::pair<int16_t, const char *>> clicks;  // prompt, text after the click
    const char *attributes;                                // field 11 as saved
    const char *portrait;                                  // prompt 24 afterwards
  };
  // Field 11 is the bits as unsigned decimal text. Landscape after portrait stores 2048 alone,
  // without portrait's 8, because each box clears the other. Two boxes give 2147483649, which is
  // 0x80000001, and two steps give 544, which is 512 + 32.
  const Case cases[] = {
      {"landscape after portrait", {{24, "X"}, {25, "X"}}, "2048", ""},
      {"portrait after landscape", {{25, "X"}, {24, "X"}}, "8", "X"},
      {"bold and fit", {{30, "X"}, {33, "X"}}, "2147483649", ""},
      {"pitch 12, eight lines", {{28, ""}, {29, ""}}, "544", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    define(1, "office", "Office", "41");
    {
      ptr_list_guard g;
      ptr_list_drop();
    }
    open_on("Office");
    pws_->pmt_ctl.exit_code = 2;  // a press, which steps pitch and lines
    for (const auto &[n, text] : c.clicks) {
      // The step buttons work out their own new text, so none is written first, while a box gets
      // the text that a click would have left in it.
      if (n == 28 || n == 29) {
        pws_->cur_prompt = uint16_t(n);
        press("");
      } else {
        click(n, text);
      }
    }
    pws_->pmt_ctl.exit_code = 0;
    // This is read before SAVE, so it is the click on one orientation that must have cleared the
    // other.
    EXPECT_EQ(prompt_text(24), c.portrait);
    press("SAVE");
    EXPECT_EQ(def_field(11, 1), c.attributes);
  }
}

TEST_F(setup_screen, ARemoteSessionsNameIsStoredWithoutItsSuffix) {
  make_sysop();
  backend_.list_[0].name = "office (from HOST) in session 3";
  // The backend is set again after the rename, before anything is selected by the new name.
  ptr_set_backend(&backend_);
  define(1, "labels (redirected 2)", "Old session", "61");  // left from a remote session
  define(2, "labels", "Shipping", "52");
  open_on("office (from HOST) in session 3");
  fld_put(pws_->screen_data, 8, 1, "Front");
  fld_put(pws_->screen_data, 23, 1, "2");
  press("SAVE");
  // Element 1 is removed, so Shipping moves from 2 to 1 and the new definition takes element 2,
  // leaving 3 empty.
  EXPECT_EQ(def_field(10, 1), "labels") << "the session's definition is gone";
  EXPECT_EQ(def_field(14, 1), "Shipping");
  EXPECT_EQ(def_field(10, 2), "office");
  EXPECT_EQ(def_field(14, 2), "Front");
  EXPECT_EQ(def_field(16, 2), "2");
  EXPECT_EQ(def_field(10, 3), "");
  EXPECT_TRUE(change_log().empty()) << "a new definition has no before to log";
}

TEST_F(setup_screen, OnlyAnOperatorSetsTheStationId) {
  open_on("labels");
  fld_put(pws_->screen_data, 9, 1, "ST9");
  msg_log_clear();
  press("SETSTATION");
  EXPECT_GE(msg_log_find("You can't set or change Workstation ID"), 0);
  EXPECT_STREQ(globals_block()->station_id, "ST1");
  // Prompt 9 still holds ST9, so the same press is tried again with only the right changed.
  make_sysop();
  msg_script_expect("Current ID is {ST1}. Set the ID of this computer to {ST9}", "Y");
  press("SETSTATION");
  EXPECT_STREQ(globals_block()->station_id, "ST9");
  char id[40] = "";
  acc_station_get("STATION ID", id, 39);
  EXPECT_STREQ(id, "ST9");
  EXPECT_TRUE(change_log().empty());
  // A setting of the new id, then a new start, which knows no id until it reads it.
  ASSERT_EQ(acc_station_set("DEFAULT PRINTER", "77"), 0);
  globals_block()->station_id[0] = 0;
  acc_load_station_id();
  EXPECT_STREQ(globals_block()->station_id, "ST9");
  char printer[8] = "";
  EXPECT_STREQ(acc_station_get("DEFAULT PRINTER", printer, 7), "77") << "under the id read";
}

TEST_F(setup_screen, ApplyChangesTheListedPrinterAndStoresNothing) {
  define(1, "office", "Office", "41");  // a user without the right may apply
  open_on("Office");
  const std::string before = def_record();
  fld_put(pws_->screen_data, 23, 1, "4");
  fld_put(pws_->screen_data, 27, 1, "1100");
  press("TEMPORARY");
  EXPECT_EQ(def_record(), before);
  EXPECT_TRUE(change_log().empty());
  EXPECT_EQ(msg_log_find("SYSOP"), -1);
  // The guard is held to the end of the test because e points into the list.
  ptr_list_guard g;
  const printer_entry *e = ptr_entry(ptr_list_now().cur_printer);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->description, "Office");
  EXPECT_EQ(e->copies, 4);
  EXPECT_EQ(e->paper_length, 1100);
  EXPECT_EQ(ps_->paper_length, 1100);
  EXPECT_EQ(ps_->setup_loaded, 0) << "the screen is closed";
}

TEST_F(setup_screen, DeletingAPrinterWithoutADefinitionIsRefused) {
  make_sysop();
  define(1, "office", "Office", "41");
  open_on("labels");
  const std::string before = def_record();
  msg_log_clear();
  press("DELETE");
  EXPECT_GE(msg_log_find("This is a windows printer, not a Vanta"), 0);
  // The refusal must come before the question, so no answer is scripted.
  EXPECT_EQ(msg_log_find("Delete this printer description"), -1);
  EXPECT_EQ(def_record(), before);
  EXPECT_TRUE(change_log().empty());
}

TEST_F(setup_screen, DeletingTheLastDefinitionOfADeviceMeasuresItsEntryAgain) {
  make_sysop();
  define(1, "office", "Office", "41");
  define(2, "labels", "Shipping", "52");
  // The station's default is the definition about to be deleted, so the deletion has to clear this
  // setting as well.
  ASSERT_EQ(acc_station_set("DEFAULT PRINTER", "52"), 0);
  open_on("Shipping");
  EXPECT_EQ(prompt_text(27), "1400") << "the definition's paper";
  msg_script_expect("Delete this printer description", "Y");
  press("DELETE");
  EXPECT_GE(msg_log_find("Printer Definition Deleted"), 0);
  EXPECT_EQ(def_field(10, 1), "office");
  EXPECT_EQ(def_field(10, 2), "") << "only the one deleted";
  EXPECT_EQ(def_field(24, 2), "");
  const std::vector<log_entry> log = change_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, 2);
  EXPECT_EQ(log[0].before[0], "Printer description: Shipping");
  EXPECT_EQ(log[0].before[1], "Windows printer name: labels");
  EXPECT_EQ(log[0].after[0], "");
  char dflt[40] = "";
  acc_station_get("DEFAULT PRINTER", dflt, 39);
  EXPECT_STREQ(dflt, "") << "the station's default was the deleted one";
  ptr_list_guard g;
  const printer_list &l = ptr_list_now();
  const printer_entry *labels = nullptr;
  // The entry is found by device, since its description is expected to be empty by now.
  for (const printer_entry &e : l.entries)
    if (std::strcmp(e.device, "labels") == 0) labels = &e;
  ASSERT_NE(labels, nullptr) << "the printer stays listed";
  EXPECT_STREQ(labels->description, "");
  // Measured again from the backend in hundredths of an inch: 3600 dots at 600 dpi are 6 inches,
  // or 600, the width of 2400 gives 400, and the offset of 60 gives a top margin of 10.
  EXPECT_EQ(labels->paper_length, 600);
  EXPECT_EQ(labels->paper_width, 400);
  EXPECT_EQ(labels->margin_top, 10);
  EXPECT_EQ(labels->copies, 1);
  EXPECT_EQ(labels->pitch, 10);
  EXPECT_EQ(labels->definition_id, 0);
}

TEST_F(setup_screen, ANonOperatorCannotDelete) {
  // The definition exists, so the refusal can only be for the missing right.
  define(1, "office", "Office", "41");
  open_on("Office");
  const std::string before = def_record();
  msg_log_clear();
  press("DELETE");
  EXPECT_GE(msg_log_find("You must be a SYSOP to delete."), 0);
  EXPECT_EQ(def_record(), before);
  EXPECT_TRUE(change_log().empty());
}

TEST_F(setup_screen, NextAndPrevStopAtTheEndsOfTheList) {
  define(1, "office", "Office", "41");
  struct Case {
    const char *start, *word;
    int expected;  // list index afterwards
  };
  const Case cases[] = {{"Office", "NEXT", 2}, {"Office", "PREV", 1}};
  const std::string before = def_record();
  // Held for the whole test, while open_on takes a guard of its own inside it, so the guard must
  // allow the same thread to nest it.
  ptr_list_guard g;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    open_on(c.start);
    const int count = int(ptr_list_now().entries.size());
    ASSERT_EQ(count, 2);
    // At the far end first: nothing is loaded, the index stays at the end.
    ps_->selected_index = int16_t(std::strcmp(c.word, "NEXT") == 0 ? count : 1);
    const std::string shown = prompt_text(8);
    press(c.word);
    EXPECT_EQ(ptr_list_now().cur_printer, std::strcmp(c.word, "NEXT") == 0 ? count : 1);
    EXPECT_EQ(prompt_text(8), shown) << "nothing loaded";
    // One step inside the list loads the neighbour.
    ps_->selected_index = int16_t(std::strcmp(c.word, "NEXT") == 0 ? 1 : 2);
    press(c.word);
    EXPECT_EQ(ptr_list_now().cur_printer, c.expected);
    EXPECT_EQ(ps_->selected_index, c.expected);
  }
  EXPECT_EQ(def_record(), before);
  EXPECT_TRUE(change_log().empty());
}

}  // namespace
