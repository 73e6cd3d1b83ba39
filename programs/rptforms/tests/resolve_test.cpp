// The resolution of a whole form against the merged dictionary: the choice of the selection
// file, the relation paths put in front of references to other files, the value types of the
// body columns, the check of chains the user wrote and of the select index.
#include "common/rt/basic.h"
#include "designer_fixture.h"
#include "report/script/script.h"

namespace {

using namespace rg_test;

class Resolve : public Designer {
 protected:
  void TearDown() override {
    if (w_) {
      msg_script_expect("Abandon your changes", "Y");
      session_keys(s_, w_, "\x1b");
      session_wait(s_, w_, session_wait_ms);
      w_ = nullptr;
    }
    Designer::TearDown();
  }
  // Opens the designer with an empty selection state.
  void start() {
    open();
    rg_state &s = rg();
    s.select_file[0] = 0;
    s.candidates.clear();
    s.unreached.clear();
    s.paths.clear();
  }
  void lines(uint16_t prompt, const std::vector<std::string> &v) {
    std::string whole;
    for (size_t i = 0; i < v.size(); ++i) whole += (i ? "\xFF" : "") + v[i];
    put(prompt, 0, whole);
  }
  // Runs f on the designer's work space, as its handlers run.
  template <class F>
  void on_screen(F f) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    ASSERT_TRUE(scr_handler_lock(w_, session_wait_ms));
    PutPWS(w_);
    f();
    PutPWS(hold.get()->home);
    scr_handler_unlock(w_);
  }
  void resolve_all() {
    on_screen([&] {
      bas_begin(2);
      rg_resolve_all(w_);
    });
  }
  std::string paths(const std::string &text) {
    std::string t = text;
    on_screen([&] { rg_relation_paths(db_, &t); });
    return t;
  }
  int miss() { return rg().miss_counts[rg().candidate_pos]; }
};

TEST_F(Resolve, AFormNamingOnlyTheSelectionFileResolvesInOnePass) {
  start();
  put(80, 1, "SI");
  lines(41, {"PO NUMBER OF SI", "IF TERMS OF SI = \"NET\" THEN \"A\" ELSE \"B\"", "2 * 3"});
  lines(36, {"TERMS OF SI"});
  resolve_all();
  const rg_state &s = rg();
  EXPECT_STREQ(s.select_file, "SI");
  EXPECT_EQ(value(81), "SI");
  EXPECT_EQ(s.candidate_pos, 0);
  EXPECT_EQ(s.unreached, "");
  EXPECT_EQ(value(37), "$TERMS OF SI$");
  EXPECT_EQ(value(42, 1), "$PO NUMBER OF SI$");
  EXPECT_EQ(value(42, 2), "IF $TERMS OF SI$ = \"NET\" THEN \"A\" ELSE \"B\"");
  EXPECT_EQ(value(42, 3), "2 * 3");
  // The value types: a text of the field's length, a text of 256 for an IF, a whole number.
  EXPECT_EQ(value(43, 1), "920");
  EXPECT_EQ(value(43, 2), "9256");
  EXPECT_EQ(value(43, 3), "3") << "the compiler's kind of a small whole number";
  EXPECT_LT(msg_log_find("Can't resolve"), 0);
}

TEST_F(Resolve, SavingAFormResolvesItsLinesFirst) {
  start();
  directory(forms_);
  put(rg_pmt::file_name, 1, "names");
  lines(36, {"ID OF NAME"});
  key(320);  // F10
  EXPECT_GE(msg_log_find("Report Form Is Saved."), 0);
  EXPECT_EQ(value(81), "CUSTOMER");
  EXPECT_EQ(value(37), "$NAME LINK OF CUSTOMER->ID OF NAME$");
  std::ifstream in(forms_ + "/names.R$G", std::ios::binary);
  const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(saved.find("{E1-1    }! $NAME LINK OF CUSTOMER->ID OF NAME$\r\n"), std::string::npos);
}

TEST_F(Resolve, WithoutASelectFileTheRelationFilesAreTriedInIndexOrder) {
  start();
  // CUSTOMER and EMPLOYEE reach NAME but not GL; JOURNAL, the third file with relation fields
  // in the dictionary's order, reaches both.
  lines(41, {"ACCOUNT NUMBER OF GL", "ID OF NAME"});
  resolve_all();
  const rg_state &s = rg();
  EXPECT_STREQ(s.select_file, "JOURNAL");
  EXPECT_EQ(value(81), "JOURNAL");
  EXPECT_EQ(s.candidate_pos, 2);
  EXPECT_EQ(s.unreached, "CUSTOMER,EMPLOYEE,");
  // The path from the selection file; its field with subfields gets "(MULTI)".
  EXPECT_EQ(value(42, 1), "$ACCOUNT(MULTI) OF JOURNAL->ACCOUNT NUMBER OF GL$");
  EXPECT_EQ(value(42, 2), "$NAME LINK OF JOURNAL->ID OF NAME$");
  EXPECT_LT(msg_log_find("Can't resolve"), 0);
}

TEST_F(Resolve, WhenNoFileReachesEveryLineTheBestTryNamesTheLineItCannotReach) {
  start();
  // JOURNAL misses only the header's inventory line; every other file misses two lines (a body
  // line counts twice: its translation and its hot-spot translation).
  lines(36, {"ITEM NUMBER OF INVENTORY"});
  lines(41, {"ID OF NAME", "ACCOUNT NUMBER OF GL"});
  resolve_all();
  EXPECT_EQ(value(81), "JOURNAL");
  EXPECT_STREQ(rg().select_file, "");
  const int at = msg_log_find("Can't resolve:");
  ASSERT_GE(at, 0);
  EXPECT_STREQ(msg_log_text(at),
               "Can't resolve:\xFE{ITEM NUMBER OF INVENTORY}\xFE"
               "when selecting from file: {JOURNAL}");
  EXPECT_EQ(rg().candidates, "");
  EXPECT_EQ(rg().unreached, "");
  // The line that could not be reached has no translation.
  EXPECT_EQ(value(37), "");
}

TEST_F(Resolve, SubtotalsAreResolvedInTheirStoreAndTheTotalsDeclaredForATestCompile) {
  start();
  put(80, 1, "CUSTOMER");
  put(rg_pmt::total_names, 1, "TOT");
  // Subtotal 1 packed: break on the name's ID, print its city, total STOT.
  const std::string sep = "\xFE";
  std::string packed = "1" + sep;  // the number, then the controls' line
  const std::vector<std::string> items = {"ID OF NAME",   "", "", "",     "", "", "", "",
                                          "CITY OF NAME", "", "", "STOT", "", "", ""};
  for (const std::string &i : items) packed += sep + i;
  put(rg_pmt::sub_store, 1, packed);
  rg().compiling = 1;
  rg().decl_count = 0;
  resolve_all();
  rg().compiling = 0;
  const std::string stored = value(rg_pmt::sub_store, 1);
  EXPECT_NE(stored.find("\xFE$NAME LINK OF CUSTOMER->ID OF NAME$\xFE"), std::string::npos);
  EXPECT_NE(stored.find("\xFE$NAME LINK OF CUSTOMER->CITY OF NAME$\xFE"), std::string::npos);
  EXPECT_EQ(value(rg_pmt::declarations, 1), "double TOT,STOT");
  EXPECT_LT(msg_log_find("Can't resolve"), 0);
}

TEST_F(Resolve, TheSelectIndexTypedOnItsPromptIsChecked) {
  start();
  for (int page = 1; page < 5; ++page) key(key_next_page);
  ASSERT_EQ(w_->cur_page, 5);
  click("S1");
  keys("NAME\r");
  click("S2");
  keys("ZIP\r");
  EXPECT_GE(msg_log_find("Index ZIP of file NAME Doesn't exist."), 0);
  const int32_t logged = msg_log_count();
  click("S2");
  keys("BY ID\r");  // the text typed replaces the one there
  EXPECT_EQ(value(82), "BY ID");
  EXPECT_EQ(msg_log_count(), logged) << msg_log_text(msg_log_count() - 1);
}

TEST_F(Resolve, ANamedSelectFileThatFailedLeavesNoSelection) {
  start();
  put(80, 1, "SI");
  put(81, 1, "KEEP");
  rg().unreached = "SI,";
  on_screen([] { rg_choose_select(); });
  EXPECT_STREQ(rg().select_file, "");
  EXPECT_TRUE(rg().paths.empty());
  EXPECT_EQ(value(81), "KEEP");
  // Resolving a form whose line SI cannot reach reports it with SI.
  rg().unreached.clear();
  lines(41, {"ID OF NAME"});
  resolve_all();
  const int at = msg_log_find("Can't resolve:");
  ASSERT_GE(at, 0);
  EXPECT_STREQ(msg_log_text(at),
               "Can't resolve:\xFE{ID OF NAME}\xFEwhen selecting from file: {SI}");
}

TEST_F(Resolve, ANamedSelectFileWithoutRelationFieldsStaysWithNoPaths) {
  start();
  put(80, 1, "NAME");
  lines(41, {"ID OF NAME", "CITY OF NAME"});
  resolve_all();
  EXPECT_STREQ(rg().select_file, "NAME");
  EXPECT_EQ(value(81), "NAME");
  EXPECT_TRUE(rg().paths.empty());
  EXPECT_EQ(value(42, 2), "$CITY OF NAME$");
  EXPECT_LT(msg_log_find("Can't resolve"), 0);
}

TEST_F(Resolve, ASelectionFileWithThirtyPathsUsesTheFirstTwentyFour) {
  std::string chains;
  for (int i = 1; i <= 30; ++i) chains += (i > 1 ? ";F" : "F") + std::to_string(i);
  own_vars(("HUB | LINKS | RELATION | 1 | | | | | | | | | " + chains + "\n").c_str());
  start();
  put(80, 1, "HUB");
  on_screen([] { rg_choose_select(); });
  ASSERT_EQ(rg().paths.size(), 24u);
  EXPECT_EQ(rg().paths[23], "LINKS OF HUB->ALL OF F24");
  rg().miss_counts[0] = 0;
  rg().candidate_pos = 0;
  EXPECT_EQ(paths("$X OF F24$"), "$LINKS OF HUB->X OF F24$");
  EXPECT_EQ(miss(), 0);
  EXPECT_EQ(paths("$X OF F25$"), "$X OF F25$");
  EXPECT_EQ(miss(), 1);
  EXPECT_EQ(rg().unreached, "HUB,");
}

TEST_F(Resolve, RelationPathsAreBuiltFromTheTableRows) {
  own_vars(
      "ORDERX | CUST | RELATION | 1 | | | | | | | | | CUSTOMER;"
      "~CUST OF ORDERX->NAME LINK OF CUSTOMER->ALL OF NAME\n"
      "ORDERX | LINES | RELATION | 2 | Y | | | | | | | | INVENTORY\n");
  start();
  put(80, 1, "ORDERX");
  on_screen([] { rg_choose_select(); });
  rg_state &s = rg();
  s.resolving.clear();
  const struct {
    const char *text, *want;
    int misses;
  } cases[] = {
      // A reference to the selection file needs no path; a field with subfields gets (MULTI).
      {"$CUST OF ORDERX$", "$CUST OF ORDERX$", 0},
      {"$LINES OF ORDERX$ * 2", "$LINES(MULTI) OF ORDERX$ * 2", 0},
      {"$LINES(3) OF ORDERX$", "$LINES(3) OF ORDERX$", 0},
      {"$PRICE CODE OF CUSTOMER$", "$CUST OF ORDERX->PRICE CODE OF CUSTOMER$", 0},
      {"$DESCRIPTION OF INVENTORY$", "$LINES(MULTI) OF ORDERX->DESCRIPTION OF INVENTORY$", 0},
      // The alternative row counts: prompt 80 names the file and the line holds its text.
      {"$CUST OF ORDERX->NAME LINK OF CUSTOMER->ID OF NAME$",
       "$CUST OF ORDERX->NAME LINK OF CUSTOMER->ID OF NAME$", 0},
      {"$SHIPPED OF SI$", "$SHIPPED OF SI$", 1},
      // Launch-screen prompts, the system and the script's own names need no path.
      {"$$prompt 0X of rg_report$ of screen$", "$$prompt 0X of rg_report$ of screen$", 0},
      {"$INDEX BY NUMBER OF SI$ + $FIELD TERMS OF SI$",
       "$INDEX BY NUMBER OF SI$ + $FIELD TERMS OF SI$", 0},
      {"\"$\" + $TERMS OF SYSTEM$", "\"$\" + $TERMS OF SYSTEM$", 0},
  };
  for (const auto &c : cases) {
    s.miss_counts[0] = 0;
    s.candidate_pos = 0;
    s.unreached.clear();
    EXPECT_EQ(paths(c.text), c.want) << c.text;
    EXPECT_EQ(miss(), c.misses) << c.text;
  }
  // A reference without " OF " leaves the whole text as it came.
  rg().of_quiet = 1;
  EXPECT_EQ(paths("$ID OF NAME$ + $X$"), "$ID OF NAME$ + $X$");
  // An unclosed reference is reported.
  EXPECT_EQ(paths("$ID OF NAME"), "$ID OF NAME");
  EXPECT_GE(msg_log_find("Missing ending '$'."), 0);
  // Without a selection file the first reference counts as unreachable at once.
  s.select_file[0] = 0;
  s.miss_counts[0] = 0;
  s.unreached.clear();
  EXPECT_EQ(paths("$CITY OF NAME$"), "$CITY OF NAME$");
  EXPECT_EQ(miss(), 1);
  EXPECT_EQ(s.unreached, "");
}

TEST_F(Resolve, AnAlternativeRowServesALineThatNamesItsChain) {
  // ORDERX reaches NAME only through its alternative row.
  own_vars(
      "ORDERX | CUST | RELATION | 1 | | | | | | | | | CUSTOMER;"
      "~CUST OF ORDERX->NAME LINK OF CUSTOMER->ALL OF NAME\n");
  start();
  put(80, 1, "ORDERX");
  on_screen([] { rg_choose_select(); });
  ASSERT_EQ(rg().paths.size(), 2u);
  EXPECT_EQ(rg().paths[1], "|CUST OF ORDERX->NAME LINK OF CUSTOMER->ALL OF NAME");
  const std::string want = "$CUST OF ORDERX->NAME LINK OF CUSTOMER->ID OF NAME$";
  // The line names the row's chain: the row counts at once.
  rg_state &s = rg();
  s.resolving = "CUST OF ORDERX->NAME LINK OF CUSTOMER->CITY OF NAME + ID OF NAME";
  EXPECT_EQ(paths("$ID OF NAME$"), want);
  EXPECT_EQ(miss(), 0);
  EXPECT_EQ(s.unreached, "");
  // Another line: the reference misses once, the file is marked as failed, and the second try
  // with every alternative finds it.
  s.resolving = "ID OF NAME";
  EXPECT_EQ(paths("$ID OF NAME$"), want);
  EXPECT_EQ(miss(), 0);
  EXPECT_EQ(s.unreached, "ORDERX,");
  s.resolving.clear();
}

TEST_F(Resolve, ChainsTheUserWroteAreCheckedLinkByLink) {
  start();
  const struct {
    const char *chain, *message;
    int16_t rc;
  } cases[] = {
      {"NAME LINK OF CUSTOMER->ID OF NAME", "", 0},
      {"$name link of customer->id of name$", "", 0},
      {"PRICE CODE OF CUSTOMER->ID OF NAME", "Not a Relation; $PRICE CODE OF CUSTOMER$.", 1},
      {"NOPE(2) OF CUSTOMER->ID OF NAME", "Relation not found; $NOPE() OF CUSTOMER$.", 1},
      {"NAME LINK OF CUSTOMER->ACCOUNT NUMBER OF GL",
       "$NAME LINK OF CUSTOMER$ doesn't point to GL.", 1},
      {"ITEM OF SI->PART NUMBER OF INVENTORY", "", 0},
  };
  for (const auto &c : cases) {
    msg_log_clear();
    int16_t rc = -1;
    on_screen([&] { rc = rg_check_relations(c.chain, db_); });
    EXPECT_EQ(rc, c.rc) << c.chain;
    if (*c.message) {
      const int at = msg_log_find(c.message);
      EXPECT_GE(at, 0) << c.chain;
      if (at >= 0) {
        EXPECT_STREQ(msg_log_text(at), c.message);
      }
    } else {
      EXPECT_EQ(msg_log_count(), 0) << c.chain << ": " << msg_log_text(0);
    }
  }
  EXPECT_EQ(rg().candidates, "CUSTOMER,SI,");
}

TEST(ValueTypes, ABodyColumnsTypeComesFromTheDictionaryOrTheCompiler) {
  const struct {
    const char *text;
    int16_t dict_type, dict_size, kind;
    int32_t size;
    const char *want;
  } cases[] = {
      {"IF $A OF B$ THEN 1 ELSE 2", 6, 8, 6, 8, "9256"},
      {"X:if a", 0, 0, 6, 8, "9256"},
      {"GIF $A OF B$", 0, 0, 6, 8, "6"},  // the first "IF " stands inside a word
      {"$A OF B$", 0, 0, 9, 30, "930"},
      {"$A OF B$", 0, 0, 9, 0, "9256"},  // a text without a size
      {"$A OF B$", 9, 0, 6, 8, "98"},    // the dictionary's type, the compiled size
      {"$A OF B$", 4, 2, 9, 30, "4"},    // a date
      {"", 0, 0, 0, 12, "0"},            // no value: no size
  };
  for (const auto &c : cases)
    EXPECT_EQ(rg_value_type(c.text, c.dict_type, c.dict_size, c.kind, c.size), c.want) << c.text;
}

TEST_F(Resolve, TheSelectIndexIsLookedUpInTheDictionary) {
  own_vars("CUSTOMER | BY CODE | INDEX | 2\n");
  start();
  EXPECT_EQ(bas_lookup_name(db_, "INDEX BY ID OF NAME"), 1);
  EXPECT_EQ(bas_lookup_name(db_, "INDEX BY CODE OF CUSTOMER"), 2);
  EXPECT_EQ(bas_lookup_name(db_, "INDEX ID OF NAME"), 0) << "a field is no index";
  const std::string other =
      "Index file is different from select\xFE"
      "file, so you must also set a sort\xFE"
      "value in {Sort Data On}.";
  const struct {
    const char *select, *index, *message;
  } cases[] = {
      {"NAME", "BY ID", ""},
      {"NAME", "ZIP", "Index ZIP of file NAME Doesn't exist."},
      {"NAME", "CUSTOMER, BY CODE", other.c_str()},
      {"CUSTOMER", "BY ID OF NAME", "No path between NAME and CUSTOMER."},
  };
  for (const auto &c : cases) {
    msg_log_clear();
    rg().select_file[0] = 0;
    put(80, 1, c.select);
    put(82, 1, c.index);
    int32_t rc = 0;
    on_screen([&] { sb_call_export_result("rptforms", "resolve_index", "", &rc); });
    if (*c.message) {
      const int at = msg_log_find(c.message);
      EXPECT_GE(at, 0) << c.index;
    } else {
      EXPECT_EQ(msg_log_count(), 0) << c.index << ": " << msg_log_text(0);
    }
  }
  // The dictionary's index entries are no fields of their files.
  const script::dictionary *d = script::current_dictionary();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->field(db_, "NAME", "BY ID", nullptr));
  EXPECT_TRUE(d->field(db_, "NAME", "ID", nullptr));
}

TEST_F(Resolve, AnEndOfDataTestOfALineWithoutReferencesIsEmpty) {
  start();
  put(41, 1, "2 * 3");
  rg().multi_seen = 1;
  std::string got = "x";
  char out[rg_eof_test_max] = "x";
  on_screen([&] {
    got = rg_eof_test(w_, db_, 41, 1);
    get_eof_test(static_cast<uint16_t>(db_), out, 41, 1);
  });
  EXPECT_EQ(got, "");
  EXPECT_STREQ(out, "");
  EXPECT_EQ(rg().multi_seen, 1);
}

}  // namespace
