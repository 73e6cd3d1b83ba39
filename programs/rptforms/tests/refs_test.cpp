// The references of data lines expanded through the dictionary, the scanners, the prompt
// function of the data prompts (masks, titles, the hot-spot line, "TITLEBAR") and the lookup
// window that inserts a file's field at the cursor.
#include "designer_fixture.h"

#include "common/rt/database.h"
#include "screen/drive/drive.h"

namespace {

using namespace rg_test;

// Fields of the company's own with expressions, subfields, a declaration and a last-subfield
// expression, beside the shipped dictionary's (which has no expressions).
constexpr char widget_vars[] =
    "WIDGET | PRICE | DOUBLEINT | 3 | | Unit price | ###.## | The price | $FIELD$/100\n"
    "WIDGET | NAME | STRING | 1/30 | | Widget | | The name\n"
    "WIDGET | PARTS | STRING | 4/20 | Y | Parts | | Parts | which1($FIELD$) | lastpart($FIELD$)"
    " | | | | string which1(),lastpart()\n"
    "WIDGET | MADE | DATE | -2 | | Made on | | Made | stodt($FIELD$)\n"
    "WIDGET | NOTES | STRING | 6/20 | Y | Notes | | Notes | | lastnote(NOTES OF WIDGET)\n"
    "WIDGET | MAKER | RELATION | 5 | | Maker | | The maker | | | MAKER ID OF WIDGET | MAKERS\n";

class Refs : public Designer {
 protected:
  void start() {
    own_vars(widget_vars);
    open();
  }
  // The line with its delimiters inserted and its references expanded, as the resolution of
  // one line does before the relation paths (no line being edited).
  std::string translate(const std::string &line, int16_t mode = 0) {
    scr_drive_hold hold(w_);
    EXPECT_TRUE(hold.held());
    PutPWS(w_);
    std::string t = line;
    rg_insert_delims(db_, &t);
    rg_expand_refs(nullptr, rec_db_tmpidx, &t, mode);
    PutPWS(hold.get()->home);
    return t;
  }
  void to_page(int page) {
    for (int k = 0; k < 8 && w_->cur_page != page; ++k) key(key_next_page);
    ASSERT_EQ(w_->cur_page, page);
  }
};

TEST_F(Refs, DataLinesTranslateThroughTheDictionary) {
  start();
  // NAME is listed with the rights of class 2 or 4.
  up_sign_on("ANN");
  ASSERT_EQ(up_store_set_right("ANN", 2, 0, 32), up_ok);
  const struct {
    const char *line, *want, *message;
  } cases[] = {
      // A field with an expression is replaced by it, its own reference kept in "$".
      {"PRICE OF WIDGET", "$PRICE OF WIDGET$/100", nullptr},
      {"price of widget * 2", "$PRICE OF WIDGET$/100 * 2", nullptr},
      // One without stays a reference.
      {"NAME OF WIDGET", "$NAME OF WIDGET$", nullptr},
      {"CREDIT LIMIT OF CUSTOMER", "$CREDIT LIMIT OF CUSTOMER$", nullptr},
      // A field with subfields gets "(MULTI)" for its subscript.
      {"PARTS OF WIDGET", "which1($PARTS(MULTI) OF WIDGET$)", nullptr},
      {"PARTS(3) OF WIDGET", "which1($PARTS(3) OF WIDGET$)", nullptr},
      // A prompt of the launch screen; a one-character label gets a "0".
      {"A OF SCREEN", "$$prompt 0A of rg_report$ of screen$", nullptr},
      {"SDATE OF SCREEN", "$$prompt SDATE of rg_report$ of screen$", nullptr},
      // "$DATA " loses its word; the script's own references stay in any letter case.
      {"$DATA TOTAL + 1$", "$TOTAL + 1$", nullptr},
      {"$field 3 of customer$", "$field 3 of customer$", nullptr},
      {"$Relation NAME LINK of customer$", "$Relation NAME LINK of customer$", nullptr},
      {"$PROMPT sdate of launch$", "$PROMPT sdate of launch$", nullptr},
      {"$index ID of name$", "$index ID of name$", nullptr},
      // "%" stays.
      {"PRICE OF WIDGET % 7", "$PRICE OF WIDGET$/100 % 7", nullptr},
      // The last subfield: field 11, the text the expression alone.
      {"PARTS(-1) OF WIDGET + 1", "lastpart($PARTS(-1) OF WIDGET$)", nullptr},
      // An expression that names no "(-1)" gets it before its " OF ".
      {"NOTES(-1) OF WIDGET", "lastnote($NOTES(-1) OF WIDGET$)", nullptr},
      // Without a last-subfield expression the text ends before the reference.
      {"1 + NAME(-1) OF WIDGET", "1 + ", nullptr},
      // A chain stays whole while no selection file is assumed.
      {"NAME LINK OF CUSTOMER->CITY OF NAME", "$NAME LINK OF CUSTOMER->CITY OF NAME$", nullptr},
      // Unknown fields stay and are said, with "()" for a subscript.
      {"COLOUR OF WIDGET", "$COLOUR OF WIDGET$", "Field not found; $COLOUR OF WIDGET$."},
      {"COLOUR(2) OF WIDGET", "$COLOUR(2) OF WIDGET$", "Field not found; $COLOUR() OF WIDGET$."},
  };
  for (const auto &c : cases) {
    msg_log_clear();
    EXPECT_EQ(translate(c.line), c.want) << c.line;
    if (c.message) {
      EXPECT_GE(msg_log_find(c.message), 0) << c.line;
      EXPECT_EQ(rg().repaint, 1);
    } else {
      EXPECT_EQ(msg_log_count(), 0) << c.line << ": " << msg_log_text(0);
    }
  }
  // A reference without " OF " while no phrase has one: said, and the text ends before it.
  msg_log_clear();
  rg().of_quiet = 0;
  {
    scr_drive_hold hold(w_);
    PutPWS(w_);
    std::string t = "1 + $TOTAL$ + 2";
    rg_expand_refs(nullptr, rec_db_tmpidx, &t, 0);
    EXPECT_EQ(t, "1 + ");
    PutPWS(hold.get()->home);
  }
  EXPECT_GE(msg_log_find("FIELD OF FILE not properly specified."), 0);
  up_sign_on("");
  leave();
}

TEST_F(Refs, HotSpotLinesTypesAndDeclarations) {
  start();
  // Mode 1: the hot-spot expression (or the field phrase) and its file identifier.
  EXPECT_EQ(translate("NAME OF WIDGET", 1), "$NAME OF WIDGET$,WIDGET");
  EXPECT_EQ(translate("MAKER OF WIDGET", 1), "$MAKER ID OF WIDGET$,MAKERS");
  EXPECT_EQ(translate("3 + 4", 1), "3 + 4,");
  // The value type of the first field expanded, and a subfield reference sets the flag.
  const struct {
    const char *line;
    int16_t type, size;
    uint16_t multi;
  } types[] = {
      {"PRICE OF WIDGET", 6, 8, 0}, {"MADE OF WIDGET", 4, 2, 0},      {"MAKER OF WIDGET", 5, 4, 0},
      {"PARTS OF WIDGET", 9, 0, 1}, {"PARTS(-1) OF WIDGET", 9, 0, 1},
  };
  for (const auto &t : types) {
    rg().ref_type = rg().ref_size = 0;
    rg().multi_seen = 0;
    translate(t.line);
    EXPECT_EQ(rg().ref_type, t.type) << t.line;
    EXPECT_EQ(rg().ref_size, t.size) << t.line;
    EXPECT_EQ(rg().multi_seen, t.multi) << t.line;
  }
  // During a test compile the declarations go to prompt 103, each name once.
  rg().compiling = 1;
  rg().decl_count = 0;
  translate("PARTS OF WIDGET");
  translate("PARTS OF WIDGET");
  rg().compiling = 0;
  EXPECT_EQ(value(rg_pmt::declarations, 1), "string which1(),lastpart()");
  EXPECT_EQ(value(rg_pmt::declarations, 2), "");
  EXPECT_EQ(rg().decl_count, 1);
  leave();
}

TEST_F(Refs, AFileTheUserMayNotListStaysUnresolved) {
  start();
  // No right of class 4 (the sales files): SI is refused; CUSTOMER has no class.
  msg_log_clear();
  EXPECT_EQ(translate("TERMS OF SI"), "$TERMS OF SI$");
  EXPECT_GE(msg_log_find("You may not report on file SI"), 0);
  EXPECT_FALSE(rg_may_report_on("si"));
  EXPECT_TRUE(rg_may_report_on("CUSTOMER"));
  up_sign_on("ANN");
  ASSERT_EQ(up_store_set_right("ANN", 4, 0, 32), up_ok);
  EXPECT_TRUE(rg_may_report_on("SI"));
  EXPECT_TRUE(rg_may_report_on("NAME"));  // class 2, or else class 4
  EXPECT_FALSE(rg_may_report_on("GL"));
  msg_log_clear();
  EXPECT_EQ(translate("TERMS OF SI"), "$TERMS OF SI$");
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
  up_sign_on("");
  leave();
}

TEST(RefScanners, FindPairsArrowsAndOpenReferences) {
  rg().of_quiet = 1;
  EXPECT_EQ(rg_find_of("NAME OF CUSTOMER", 16, 16), 4u);
  EXPECT_EQ(rg_find_of("A of B OF C", 11, 11), 6u);                     // the nearest
  EXPECT_EQ(rg_find_of("X OF Y \"Z OF W\"", 15, 15), 1u);               // not inside quotes
  EXPECT_EQ(rg_find_of("NAME OF CUSTOMER", 16, 5), std::string::npos);  // not that far back
  EXPECT_EQ(rg_find_outside(',', "f(a,b),c"), 7u);
  EXPECT_EQ(rg_find_outside(',', "abc"), 0u);
  EXPECT_EQ(rg_find_arrow("A OF B->C OF D"), 7u);
  EXPECT_EQ(rg_find_arrow("F(A->B)->C"), 8u);
  EXPECT_EQ(rg_find_arrow("A$->B"), 0u);
  EXPECT_EQ(rg_match_pair("(a(b)c)d"), 7u);
  EXPECT_EQ(rg_match_pair("[a]"), 3u);
  EXPECT_EQ(rg_match_pair("(\")\")"), 5u);
  EXPECT_EQ(rg_match_pair("(open"), 0u);
  EXPECT_EQ(rg_in_reference("$NAME OF *", 9), 1);
  EXPECT_EQ(rg_in_reference("$A$ + *", 6), 0);
  EXPECT_EQ(rg_in_reference("$A$ + f($B *", 11), 1);
  std::string t = "$NAME OF WIDGET$ + $NAME OF CUSTOMER$ + $NAME(2) OF WIDGET$";
  rg_mark_self("WIDGET", "NAME", &t);
  EXPECT_EQ(t, "\x05NAME OF WIDGET\x05 + $NAME OF CUSTOMER$ + \x05NAME(2) OF WIDGET\x05");
}

TEST_F(Refs, LeavingADataLineFillsItsMaskTitleAndHotSpotLine) {
  start();
  to_page(3);
  click("D2");
  keys("PRICE OF WIDGET\t");
  EXPECT_EQ(value(41), "PRICE OF WIDGET");
  EXPECT_EQ(value(44), "$PRICE OF WIDGET$,WIDGET");
  EXPECT_EQ(value(46), "###.##");
  EXPECT_EQ(value(49), "Unit price");
  // A mask and title already typed stay; without a dictionary mask the line's own default.
  put(46, 2, "#####");
  click("D2", 2);
  keys("MADE OF WIDGET\t");
  EXPECT_EQ(value(46, 2), "#####");
  EXPECT_EQ(value(49, 2), "Made on");
  click("D2", 3);
  keys("NAME OF WIDGET\t");
  EXPECT_EQ(value(46, 3), "#,###,###.##");
  click("D2", 4);
  keys("A DATE OF SCREEN\t");
  EXPECT_EQ(value(46, 4), "' /  / '");
  EXPECT_EQ(value(49, 4), "");
  // An empty column has no hot-spot line.
  put(44, 5, "$OLD OF WIDGET$,WIDGET");
  click("D2", 5);
  keys("\t");
  EXPECT_EQ(value(44, 5), "");
  // Header data "TITLEBAR": the line and its mask become "TITLE BAR", with no translation.
  to_page(2);
  put(37, 1, "old");
  click("D1");
  keys(" titlebar \t");
  EXPECT_EQ(value(36), "TITLE BAR");
  EXPECT_EQ(value(38), "TITLE BAR");
  EXPECT_EQ(value(37), "old");
  msg_script_answer("Y");
  leave();
}

TEST_F(Refs, TheLookupWindowInsertsTheChosenFieldAtTheCursor) {
  start();
  to_page(2);
  click("D1");
  // Files listed without rights: CUSTOMER, EMPLOYEE, JOURNAL, PAYCHECK, TRANSACT, WIDGET;
  // CUSTOMER's fields in the dictionary's order: BALANCE, CREDIT LIMIT, ...
  msg_script_answer("1");
  msg_script_answer("2");
  keys("$*\t");
  EXPECT_EQ(value(36), "$CREDIT LIMIT OF CUSTOMER");
  EXPECT_EQ(w_->cur_prompt, 36) << "the cursor stays on the line";
  EXPECT_STREQ(rg().last_file, "CUSTOMER");
  EXPECT_EQ(rg().lookup_inserted, 1);
  // F5 at the cursor: the phrase goes in where the cursor stands.
  click("D1", 2);
  keys("1+");
  msg_script_answer("6");
  msg_script_answer("1");
  key(315);
  EXPECT_EQ(value(36, 2), "1+MADE OF WIDGET");
  // Nothing chosen: the line stays as it was.
  click("D1", 3);
  msg_script_answer("0");
  keys("$*\t");
  EXPECT_EQ(value(36, 3), "$*");
  msg_script_answer("Y");
  leave();
}

}  // namespace
