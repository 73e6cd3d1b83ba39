// The report-form file: fixture forms saved with F10 are compared byte for byte with golden
// files and read back into the same prompts; subtotals, the test compile, a failed write, a
// large form and stepping through the forms of the folder.

#include "common/bytes.h"
#include "common/record_image.h"
#include "gen_fixture.h"
#include "report/script/compiled.h"
#include "report/script/script.h"

namespace {

using namespace rg_test;

std::string golden(const std::string &name) {
  return slurp(std::string(RPTFORMS_GOLDEN) + "/" + name);
}

// Where a golden comparison differs: the line number and both lines.
std::string first_difference(const std::string &got, const std::string &want) {
  std::istringstream a(got), b(want);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool ha = static_cast<bool>(std::getline(a, la)),
               hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) return "";
    if (la != lb || ha != hb)
      return "line " + std::to_string(n) + ": got [" + la + "] want [" + lb + "]";
  }
}

class FormFile : public FormFixture {
 protected:
  // The heading block and page parameters every fixture has.
  void heading(const char *name) {
    directory(forms_);
    put(rg_pmt::file_name, 1, name);
    put(rg_pmt::title, 1, "Monthly Sales");
    lines(rg_pmt::authors, {"Ann Smith", "Bo Lee"});
    put(rg_pmt::version, 1, "2.1");
    put(rg_pmt::written, 1, "03152024");
    put(rg_pmt::revised, 1, "12292026");
    lines(rg_pmt::comments, {"Sales by month", "for the board"});
    lines(rg_pmt::db_names, {"/data/acme.db"});
    put(18, 1, "132");
    put(19, 1, "66");
    put(36, 0, "NAME.ID\xFFNAME.CITY");
    put(34, 0,
        "1\xFF"
        "2");
    put(35, 0,
        "10\xFF"
        "10");
  }
  void save() { key(key_f10); }
  // Loads the form through the next key (the list made again first).
  void load_next() {
    directory(forms_);
    rg().file_pos = 0;
    key(key_f4);
  }
  void expect_golden(const std::string &file, const std::string &golden_name) {
    const std::string got = slurp(forms_ + "/" + file);
    const std::string want = golden(golden_name);
    if (const char *dump = getenv("RPTFORMS_WRITE_GOLDEN"))
      std::ofstream(std::string(dump) + "/" + golden_name, std::ios::binary) << got;
    EXPECT_EQ(got, want) << golden_name << " " << first_difference(got, want);
  }
};

TEST_F(FormFile, AFormWithoutSubtotalsIsWrittenByteForByteAndReadBack) {
  open();
  heading("plain");
  save();
  EXPECT_GE(msg_log_find("Report Form Is Saved."), 0);
  expect_golden("plain.R$G", "plain.R$G");
  const std::string text = slurp(forms_ + "/plain.R$G");
  // Every line ends with CR LF; the subtotal section has its title and no "TN-" line.
  EXPECT_NE(text.find("{        }! *** Subtotals ***\r\n"), std::string::npos);
  EXPECT_EQ(text.find("{TN-"), std::string::npos);
  EXPECT_EQ(text.find("{FF-2    }"), std::string::npos);
  EXPECT_NE(text.find("{        }! Freeform Code:\r\n"), std::string::npos);
  // While the program part is written its lines are also kept in prompt 132.
  const std::vector<std::string> kept = lines(rg_pmt::program);
  ASSERT_GE(kept.size(), 5u);
  EXPECT_EQ(
      std::vector<std::string>(kept.begin(), kept.begin() + 4),
      (std::vector<std::string>{"{        }!", "{        }!" + std::string(68, '*'),
                                "{        }! *** Report code begins here. ***", "{        }!"}));
  EXPECT_EQ(kept[4], "{CODE    } pagelength(66)");
  EXPECT_EQ(kept.back(), "{CODE    } ");

  key(332);  // new form
  put(rg_pmt::sub_shown, 1, "7");
  put(rg_pmt::sub_loaded, 1, "7");
  put(rg_pmt::sub_count, 1, "9");
  load_next();
  EXPECT_EQ(value(rg_pmt::file_name), "plain");
  EXPECT_EQ(value(rg_pmt::title), "Monthly Sales");
  EXPECT_EQ(lines(rg_pmt::authors), (std::vector<std::string>{"Ann Smith", "Bo Lee"}));
  EXPECT_EQ(value(rg_pmt::version), "2.1");
  EXPECT_EQ(value(rg_pmt::written), "03152024");
  char day[12] = {};
  str_from_date8(globals_block()->work_date, day, sizeof day - 1);
  EXPECT_EQ(value(rg_pmt::revised), day);
  EXPECT_EQ(lines(rg_pmt::comments), (std::vector<std::string>{"Sales by month", "for the board"}));
  EXPECT_EQ(lines(rg_pmt::db_names), (std::vector<std::string>{"/data/acme.db"}));
  EXPECT_EQ(value(18), "132");
  EXPECT_EQ(lines(36), (std::vector<std::string>{"NAME.ID", "NAME.CITY"}));
  EXPECT_EQ(value(rg_pmt::mode), "Select:");
  // The load clears the screen record and reads no subtotal: 52, 53 and 55 stay empty.
  EXPECT_EQ(value(rg_pmt::sub_shown), "");
  EXPECT_EQ(value(rg_pmt::sub_loaded), "");
  EXPECT_EQ(value(rg_pmt::sub_count), "");
  // The program's lines start after the "FF-1" line: the banner of the program part.
  const std::vector<std::string> program = lines(rg_pmt::program);
  ASSERT_GE(program.size(), 4u);
  EXPECT_EQ(program[0], "{        }! Freeform Code:");
  EXPECT_EQ(program[2], "{        }!" + std::string(68, '*'));
  EXPECT_EQ(program[3], "{        }! *** Report code begins here. ***");
}

TEST_F(FormFile, TwoSubtotalsAndFreeFormCodeAreWrittenAndReadBack) {
  open();
  heading("twosubs");
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  put(62, 1, "Y");
  put(63, 1, "NAME.CITY");
  lines(70, {"1", "2"});
  lines(71, {"5", "30"});
  lines(72, {"NAME.CITY", "TOTAL1"});
  lines(76, {"~~~~~~", "###,###.##"});
  subtot("1");  // stores 1, shows an empty 2
  EXPECT_EQ(value(rg_pmt::sub_shown), "2");
  EXPECT_EQ(value(63), "");
  put(63, 1, "NAME.STATE");
  lines(72, {"NAME.STATE"});
  lines(76, {"~~"});  // a mask without row or column: row 1, column 1
  lines(rg_pmt::free_code, {"word x", "x = 1"});
  save();
  expect_golden("twosubs.R$G", "twosubs.R$G");
  const std::string text = slurp(forms_ + "/twosubs.R$G");
  EXPECT_NE(text.find("{TN-2    }! 2\r\n"), std::string::npos);
  EXPECT_NE(text.find("{R2-2    }! 1\r\n"), std::string::npos);
  EXPECT_NE(text.find("{FF-2    }! word x\r\n{FF-2    }! x = 1\r\n"), std::string::npos);

  key(332);
  load_next();
  EXPECT_EQ(value(rg_pmt::sub_count), "2");
  EXPECT_EQ(value(rg_pmt::sub_shown), "1");
  EXPECT_EQ(lines(72), (std::vector<std::string>{"NAME.CITY", "TOTAL1"}));
  EXPECT_EQ(lines(76), (std::vector<std::string>{"~~~~~~", "###,###.##"}));
  EXPECT_EQ(lines(rg_pmt::free_code), (std::vector<std::string>{"word x", "x = 1"}));
  subtot("1");
  EXPECT_EQ(value(63), "NAME.STATE");
  EXPECT_EQ(value(70), "1");
  EXPECT_EQ(value(71), "1");
}

TEST_F(FormFile, EmptyLinesInsideAValueAreWrittenAsConsecutiveFourBytes) {
  open();
  heading("gaps");
  put(38, 0, "~~~~\xFF\xFF\xFF###");
  save();
  expect_golden("gaps.R$G", "gaps.R$G");
  EXPECT_NE(slurp(forms_ + "/gaps.R$G").find("{M1-1    }! ~~~~\x04\x04\x04###\r\n"),
            std::string::npos);
  key(332);
  load_next();
  EXPECT_EQ(lines(38), (std::vector<std::string>{"~~~~", "", "", "###"}));
}

TEST_F(FormFile, ANameTypedWithAnExtensionIsSavedUnderTheNameCutAtItsPoint) {
  open();
  heading("Sales.old");
  save();
  EXPECT_TRUE(std::filesystem::exists(forms_ + "/Sales.R$G"));
  EXPECT_FALSE(std::filesystem::exists(forms_ + "/Sales.S$G"));
  EXPECT_FALSE(std::filesystem::exists(forms_ + "/Sales.old.R$G"));
  expect_golden("Sales.R$G", "Sales.R$G");
  key(332);
  load_next();
  EXPECT_EQ(value(rg_pmt::file_name), "Sales");
}

TEST_F(FormFile, AMissingNumberTagEndsTheSubtotalsThere) {
  open();
  heading("cut");
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  put(63, 1, "A");
  subtot("1");
  put(63, 1, "B");
  subtot("1");
  put(63, 1, "C");
  save();
  std::string text = slurp(forms_ + "/cut.R$G");
  const size_t at = text.find("{TN-2    }");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 10, "{XX-2    }");
  std::ofstream(forms_ + "/cut.R$G", std::ios::binary) << text;
  key(332);
  load_next();
  EXPECT_EQ(value(rg_pmt::sub_count), "1");
  EXPECT_EQ(value(63), "A");
}

TEST_F(FormFile, ALargeFormLoadsWhole) {
  open();
  heading("large");
  std::vector<std::string> code;
  for (int i = 1; i <= 1400; ++i)
    code.push_back("x = x + " + std::to_string(i) + std::string(40, ' ') + ";");
  lines(rg_pmt::free_code, code);
  save();
  EXPECT_GT(std::filesystem::file_size(forms_ + "/large.R$G"), 70u * 1024);
  key(332);
  load_next();
  const std::vector<std::string> back = lines(rg_pmt::free_code);
  ASSERT_EQ(back.size(), code.size());
  EXPECT_EQ(back.back(), code.back());
}

TEST_F(FormFile, AWriteFailingHalfWayKeepsTheOldFormFile) {
  open();
  heading("keep");
  save();
  const std::string before = slurp(forms_ + "/keep.R$G");
  std::vector<std::string> code(300, std::string(60, 'x'));
  lines(rg_pmt::free_code, code);
  msg_log_clear();
  save_within(6000);
  EXPECT_EQ(slurp(forms_ + "/keep.R$G"), before);
  EXPECT_FALSE(std::filesystem::exists(forms_ + "/keep.S$G"));
  int said = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    said += std::string(msg_log_text(i)).find("Error writing to disk file.") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_LT(msg_log_find("Report Form Is Saved."), 0);
}

TEST_F(FormFile, NextAfterTheLastFormClearsItAndNextAgainLoadsTheFirst) {
  open();
  heading("b");
  save();
  heading("a");
  put(rg_pmt::title, 1, "Second");
  save();
  directory(forms_);
  key(332);  // the save showed the layout page; clear brings page 1 back with no form chosen
  rg().file_pos = 0;
  key(key_f4);
  EXPECT_EQ(value(rg_pmt::file_name), "b");
  key(key_f4);
  EXPECT_EQ(value(rg_pmt::file_name), "a");
  key(key_f4);  // past the last: cleared, the folder kept
  EXPECT_EQ(value(rg_pmt::file_name), "");
  EXPECT_EQ(value(rg_pmt::title), "");
  EXPECT_EQ(value(rg_pmt::directory), forms_);
  key(key_f4);
  EXPECT_EQ(value(rg_pmt::file_name), "b");
  EXPECT_EQ(value(rg_pmt::title), "Monthly Sales");
}

TEST_F(FormFile, SubtotalsAreShownInsertedDeletedCopiedAndPasted) {
  open();
  // Showing 3 of 2 inserts an empty 3.
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  put(63, 1, "ONE");
  subtot("1");
  put(63, 1, "TWO");
  subtot("0");
  EXPECT_EQ(value(rg_pmt::sub_shown), "1");
  EXPECT_EQ(value(63), "ONE");
  put(rg_pmt::sub_shown, 1, "3");
  subtot("N");
  EXPECT_EQ(value(rg_pmt::sub_shown), "3");
  EXPECT_EQ(value(rg_pmt::sub_count), "3");
  EXPECT_EQ(value(63), "");
  // A multi-line item survives a store and a load.
  lines(72, {"A", "", "C"});
  subtot("0");
  EXPECT_EQ(value(63), "TWO");
  subtot("1");
  EXPECT_EQ(lines(72), (std::vector<std::string>{"A", "", "C"}));
  // Copy 1, paste beyond the last: the list grows.
  subtot("0");
  subtot("0");
  subtot("C");
  put(rg_pmt::sub_shown, 1, "5");
  subtot("P");
  EXPECT_EQ(value(rg_pmt::sub_count), "5");
  EXPECT_EQ(value(63), "ONE");
  // Insert moves the later ones down; delete takes one out.
  put(rg_pmt::sub_shown, 1, "1");
  subtot("I");
  EXPECT_EQ(value(rg_pmt::sub_count), "6");
  EXPECT_EQ(value(63), "");
  subtot("D");
  EXPECT_EQ(value(rg_pmt::sub_count), "5");
  EXPECT_EQ(value(63), "ONE");
}

TEST_F(FormFile, DeletingTheOnlySubtotalLeavesItsNumbers) {
  open();
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  put(63, 1, "ONE");
  lines(72, {"X"});
  subtot("N");
  EXPECT_EQ(value(rg_pmt::sub_count), "1");
  subtot("D");
  EXPECT_EQ(value(63), "");
  EXPECT_EQ(lines(72), std::vector<std::string>{});
  EXPECT_EQ(value(rg_pmt::sub_shown), "1");
  EXPECT_EQ(value(rg_pmt::sub_loaded), "1");
  EXPECT_EQ(value(rg_pmt::sub_count), "1");
}

TEST_F(FormFile, TheTestCompileRecordsTheSegmentTypeOfAnIndexSegment) {
  open();
  // The handler runs on this thread here: the designer's lines are compiled in a unit of its own.
  bas_begin(2);
  const struct {
    const char *expression;
    const char *type;
    const char *size;
  } cases[] = {{"\"abc\"", "_STRING", "14"}, {"1.5", "_DOUBLE", "8"}, {"", "", ""}};
  for (const auto &c : cases) {
    put(rg_pmt::segment_types, 0, "");
    put(rg_pmt::segment_sizes, 0, "");
    put(89, 1, c.expression);
    {
      scr_drive_hold hold(w_);
      w_->cur_prompt = rg_pmt::sort_segments;
      w_->cur_line = 1;
    }
    call("test_compil");
    EXPECT_EQ(value(rg_pmt::segment_types), c.type) << c.expression;
    EXPECT_EQ(value(rg_pmt::segment_sizes), c.size) << c.expression;
  }
}

TEST(SegmentTypes, EveryValueKindHasItsSegmentTypeAndSize) {
  const struct {
    int16_t kind;
    const char *type;
    int32_t size;
  } cases[] = {{0, "_WORD", 2},      {4, "_WORD", 2},  {5, "_LWORD", 4},  {11, "_LWORD", 4},
               {6, "_DOUBLEINT", 8}, {7, "_FLOAT", 4}, {8, "_DOUBLE", 8}, {9, "_STRING", 14},
               {10, "_BUFFER", 14},  {12, "", 0},      {-1, "", 0}};
  for (const auto &c : cases) {
    const rg_segment s = rg_segment_of(c.kind);
    EXPECT_STREQ(s.type, c.type) << c.kind;
    EXPECT_EQ(s.size, c.size) << c.kind;
  }
}

}  // namespace

namespace {

TEST_F(FormFile, TheRunKeysSaveAndHandTheFormToTheReportLanguage) {
  open();
  heading("runme");
  // The path goes over with backslashes; the check-only suffix "/D" stays as it is.
  std::string want = forms_ + "/runme.R$G";
  for (char &c : want)
    if (c == '/') c = '\\';
  for (const uint16_t k : {uint16_t(352), uint16_t(336)}) {
    std::filesystem::remove(forms_ + "/runme.R$G");
    msg_log_clear();
    globals_block()->run_result = 99;
    key(k);
    EXPECT_TRUE(std::filesystem::exists(forms_ + "/runme.R$G")) << k;
    EXPECT_LT(msg_log_find("Report Form Is Saved."), 0) << k;
    // The report language compiled the form's program into the entry; the run key also runs
    // it, which stops at the selection: the test company has no customer table.
    EXPECT_EQ(globals_block()->run_result, k == 352 ? report_run_fault : report_compiled)
        << k << " " << msg_log_text(0);
    script::compiled_report r;
    ASSERT_TRUE(script::find_compiled(db_, "RUNME", &r)) << k;
    EXPECT_EQ(r.form_path, want) << k;
    EXPECT_EQ(value(rg_pmt::mode), "Change:");
  }
}

TEST_F(FormFile, TheDebuggerKeyWithoutTheRightsOnlySaves) {
  open();
  heading("debugme");
  msg_log_clear();
  key(368);
  EXPECT_TRUE(std::filesystem::exists(forms_ + "/debugme.R$G"));
  EXPECT_LT(msg_log_find("debugger"), 0);
}

}  // namespace

namespace {

// The caption of the menu entry of that name (kind 7 in the dictionary's name key).
std::string caption(int16_t db, const char *name) {
  auto *h = static_cast<memory_module *>(globals_block()->dd_name_index[db]);
  uint8_t key[300] = {};
  std::memcpy(key, name, std::strlen(name));
  put_u16le(key + 30, 7);
  const int64_t at = ixbest(db, h, key);
  if (!at || std::strcmp(reinterpret_cast<const char *>(key), name) != 0) {
    return "?";
  }
  memory_module *r = rcred(db, low_word(at), high_word(at));
  if (!r) return "?";
  std::string t = fld_text(r, 2, 1);
  sb_free_module(r);
  return t.substr(0, t.find('\xFF'));
}

class MenuEntry : public FormFile {
 protected:
  std::string shown_caption() {
    scr_drive_hold hold(w_);
    PutPWS(w_);
    std::string c = caption(db_, "MENUFORM");
    PutPWS(hold.get()->home);
    return c;
  }
};

TEST_F(MenuEntry, TheRunKeyPutsTheTitleIntoTheFormsMenuEntryOnce) {
  open();
  heading("menuform");
  key(352);  // the first compile roots the dictionary's indexes
  memory_module *m = sb_alloc_module(256);
  ASSERT_NE(m, nullptr);
  rec_set_file(m->record, 1);
  uint8_t kind[2];
  put_u16le(kind, 7);
  fld_put(m, 1, 1, "menuform");
  fld_put(m, 1, 4, "RG REPORT monthly");
  fld_put(m, -2, 2, reinterpret_cast<const char *>(kind));
  fld_put(m, 2, 1, "Sales");
  {
    // Filed from the screen's work space, as a menu editor would.
    scr_drive_hold hold(w_);
    PutPWS(w_);
    EXPECT_NE(rcwrt(db_, m), 0);
    PutPWS(hold.get()->home);
  }
  sb_free_module(m);
  ASSERT_EQ(shown_caption(), "Sales");
  key(352);
  EXPECT_EQ(shown_caption(), "Sales Monthly Sales");
  // A caption that already ends with the title keeps it.
  key(352);
  EXPECT_EQ(shown_caption(), "Sales Monthly Sales");
}

}  // namespace

namespace {

TEST_F(FormFile, ASaveRefusedOrImpossibleWritesNothing) {
  open();
  heading("refused");
  // The user answers no to filing an altered record.
  globals_block()->system_flags |= rg_sys_ask_refile;
  msg_script_expect("You've altered this record - refile anyway", "N");
  save();
  globals_block()->system_flags &= ~rg_sys_ask_refile;
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_FALSE(std::filesystem::exists(forms_ + "/refused.R$G"));
  EXPECT_FALSE(std::filesystem::exists(forms_ + "/refused.S$G"));
  EXPECT_EQ(value(rg_pmt::mode), "Change:");
  EXPECT_EQ(rg().form_handle, -1);
  // A folder that is not there: the scratch file cannot be made.
  msg_log_clear();
  put(rg_pmt::directory, 1, forms_ + "/missing");
  save();
  EXPECT_GE(msg_log_find(("Can't create " + forms_ + "/missing/refused.S$G.").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(forms_ + "/missing"));
  EXPECT_EQ(rg().form_handle, -1);
}

}  // namespace

namespace {

TEST_F(FormFile, TheGroupKeyListsTheFormsAndLoadsTheOneChosen) {
  open();
  heading("b");
  save();
  heading("a");
  put(rg_pmt::title, 1, "Second");
  put(rg_pmt::revised, 1, "01022027");
  save();
  directory(forms_);
  key(332);  // the save showed the layout page; clear brings page 1 back with no form chosen
  rg().file_pos = 0;
  msg_script_answer("2");
  key(330);
  EXPECT_EQ(msg_script_pending(), 0);
  ASSERT_EQ(db_pick_rows(&w_->pick_list), 2);
  const struct {
    int32_t row, column;
    const char *text;
  } cells[] = {{0, 0, "Monthly Sales"}, {0, 1, "b.R$G"}, {0, 2, " 12/29/2026"},
               {1, 0, "Second"},        {1, 1, "a.R$G"}, {1, 2, " 01/02/2027"}};
  for (const auto &c : cells) {
    char t[200] = {};
    db_pick_cell(&w_->pick_list, c.row, c.column, t, sizeof t - 1);
    EXPECT_STREQ(t, c.text) << c.row << "," << c.column;
  }
  EXPECT_EQ(value(rg_pmt::file_name), "a");
  EXPECT_EQ(value(rg_pmt::title), "Second");
  EXPECT_EQ(rg().file_pos, 2);
}

}  // namespace

namespace {

TEST_F(FormFile, LoadingNamesThePromptActionsBits) {
  open();
  heading("actions");
  // Bits 0 and 2; an empty line; bit 0 with bit 30, which has no name; bits 9 and 29.
  put(119, 0,
      "5\xFF\xFF"
      "1073741825\xFF"
      "536871424");
  save();
  key(332);
  load_next();
  EXPECT_EQ(lines(118), (std::vector<std::string>{"IMG,NEC", "", "IMG", "YN,NCR"}));
}

}  // namespace
