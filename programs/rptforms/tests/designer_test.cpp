// The designer screen "RG_REPORT" opened headless on a company of the test's own: the start's
// merge of the dictionary "rep vars" into the temporary database, the form list, delete, the
// '+' and '-' of numeric prompts, browsing with unsaved changes, and the handlers that do
// nothing on the wrong page.
#include "designer_fixture.h"

namespace {

using namespace rg_test;

TEST_F(Designer, TheStartCopiesTheProductDictionaryOnceAndTheCompanysOwnRecordsHideItsOwn) {
  own_vars(
      "CUSTOMER | CREDIT LIMIT | DOUBLEINT | 33 | | Limit\n"
      "CUSTOMER | LOYALTY CODE | STRING | 70/4 | | Loyalty\n");
  open();
  const std::vector<std::string> m = merged();
  // The product's record of the same file and field is hidden; the company's stands marked.
  EXPECT_EQ(count(m, "CUSTOMER|CREDIT LIMIT|2|3"), 1u);
  EXPECT_EQ(count(m, "CUSTOMER|CREDIT LIMIT|1|33"), 1u);
  EXPECT_EQ(count(m, "CUSTOMER|LOYALTY CODE|1|70"), 1u);
  EXPECT_EQ(count(m, "NAME|ID|0|1"), 1u);
  EXPECT_GT(m.size(), 60u);
  // The report language's dictionary answers from the copy: the company's field wins.
  script::dict_field f;
  ASSERT_NE(script::current_dictionary(), nullptr);
  ASSERT_TRUE(script::current_dictionary()->field(db_, "customer", "credit limit", &f));
  EXPECT_EQ(f.number, 33);
  EXPECT_EQ(f.type, script::dict_doubleint);
  ASSERT_TRUE(script::current_dictionary()->field(db_, "SI", "line description", &f));
  EXPECT_TRUE(f.multi);
  EXPECT_EQ(f.length, 60);
  EXPECT_FALSE(script::current_dictionary()->field(db_, "SI", "no such field", &f));
  EXPECT_EQ(value(rg_pmt::mode), "Add:");
  EXPECT_EQ(value(rg_pmt::db_dot), rg_green_dot);

  // A second start after quit keeps the copy as it was: the merge is not repeated.
  leave();
  own_vars("CUSTOMER | LATER | STRING | 71/4 | | Later\n");
  open();
  EXPECT_EQ(merged(), m);
  leave();
}

TEST_F(Designer, FormsOfTheDirectoryAreListedInDescendingOrder) {
  for (const char *f : {"b.R$G", "a.R$G", "c.r$g"}) std::ofstream(forms_ + "/" + f) << "!\n";
  open();
  directory(forms_);
  EXPECT_EQ(rg_file_list_names(), (std::vector<std::string>{"c", "b", "a"}));
  leave();
  // An empty directory gives an empty list.
  std::filesystem::remove_all(forms_);
  std::filesystem::create_directory(forms_);
  open();
  directory(forms_);
  EXPECT_TRUE(rg_file_list_names().empty());
  leave();
}

TEST_F(Designer, SalesOldTypedLoadsTheFormAndDeletingItOffersToRemoveItsFile) {
  std::ofstream(forms_ + "/SALES.R$G") << "! form\n";
  open();
  directory(forms_);
  click("FN");
  // The name typed leaves the prompt through the file-name handler: the extension is dropped
  // and the form of that name (its file is SALES.R$G) is loaded.
  keys("Sales.old\r");
  EXPECT_EQ(value(rg_pmt::file_name), "Sales");
  EXPECT_EQ(value(rg_pmt::mode), "Select:");
  msg_script_expect("Delete Sales", "Y");
  msg_script_expect("Delete source file from hard disk", "Y");
  key(key_f8);
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_FALSE(std::filesystem::exists(forms_ + "/SALES.R$G"));
  EXPECT_GE(msg_log_find("No report found to delete."), 0);
  // The form is new again; the directory stays.
  EXPECT_EQ(value(rg_pmt::file_name), "");
  EXPECT_EQ(value(rg_pmt::directory), forms_);
  EXPECT_EQ(value(rg_pmt::mode), "Add:");
  leave();
}

TEST_F(Designer, AFormNameWithAFolderIsRefused) {
  open();
  click("FN");
  keys("../x\r");
  key(key_f8);
  EXPECT_GE(msg_log_find("without a folder"), 0);
  leave();
}

TEST_F(Designer, SavingNeedsAFileNameAndADirectoryAndAWrittenFormIsNoLongerChanged) {
  open();
  click("CM");
  keys("a comment\r");
  directory("");
  key(320);  // F10
  EXPECT_GE(msg_log_find("You must specify the File Name and Directory."), 0);
  EXPECT_EQ(w_->cur_prompt, rg_pmt::file_name);
  EXPECT_EQ(rg().changed, 1);
  msg_log_clear();
  directory(forms_);
  click("FN");
  msg_script_expect("File does not exist - Create it", "Y");
  keys("monthly\r");
  EXPECT_EQ(msg_script_pending(), 0);
  key(320);
  EXPECT_LT(msg_log_find("You must specify"), 0);
  EXPECT_GE(msg_log_find("Report Form Is Saved."), 0);
  EXPECT_TRUE(std::filesystem::exists(forms_ + "/monthly.R$G"));
  EXPECT_FALSE(std::filesystem::exists(forms_ + "/monthly.S$G"));
  // The form is written: quitting asks nothing.
  EXPECT_EQ(rg().changed, 0);
  leave();
  EXPECT_EQ(msg_script_pending(), 0);
}

TEST_F(Designer, PlusAndMinusStepANumericPromptNeverBelowOne) {
  open();
  const struct {
    const char *typed;
    const char *want;
  } cases[] = {{"1-", "1"}, {"abc+", "1"}, {"5+", "6"}, {"5-", "4"}};
  for (const auto &c : cases) {
    click("PW");
    keys(c.typed);
    EXPECT_EQ(value(18), c.want) << c.typed;
    keys("\r");
  }
  msg_script_answer("Y");  // the changes are abandoned
  leave();
}

// '+' and '-' on the subtotal number show the subtotal they step to: what is typed below goes
// into that one, and the subtotal stepped from keeps its own.
TEST_F(Designer, PlusAndMinusOnTheSubtotalNumberShowThatSubtotal) {
  open();
  directory(forms_);
  click("FN");
  msg_script_answer("Y");  // a new form: subtotal 1 is shown
  keys("monthly\t");
  for (int i = 0; i < 3; ++i) key(key_next_page);
  click("D3");
  keys("region\t");
  click("TN");
  keys("+");
  EXPECT_EQ(value(rg_pmt::sub_shown), "2");
  EXPECT_EQ(value(rg_pmt::sub_loaded), "2");
  EXPECT_EQ(value(63), "");
  keys("\t");
  click("D3");
  keys("city\t");
  click("TN");
  keys("-");
  EXPECT_EQ(value(rg_pmt::sub_shown), "1");
  EXPECT_EQ(value(63), "region");
  keys("+");
  EXPECT_EQ(value(63), "city");
  EXPECT_EQ(value(rg_pmt::sub_count), "2");
  msg_script_answer("Y");  // the changes are abandoned
  leave();
}

TEST_F(Designer, BrowsingWithUnsavedChangesAndNoKeepsTheForm) {
  open();
  click("CM");
  keys("a comment\r");
  msg_script_expect("Screen changed - Continue without saving", "N");
  key(key_f4);
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(value(32), "a comment");
  EXPECT_EQ(rg().in_handler, 0);
  msg_script_answer("Y");
  leave();
}

TEST_F(Designer, BrowseDeleteAndMarginsDoNothingOnTheWrongPage) {
  open();
  click("CM");
  keys("a comment\r");
  click("FN");
  msg_script_expect("File does not exist - Create it", "Y");
  keys("Sales\r");
  EXPECT_EQ(msg_script_pending(), 0);
  key(key_next_page);  // page 2: the layout page
  ASSERT_EQ(w_->cur_page, 2);
  const int32_t logged = msg_log_count();
  key(key_f4);
  key(key_f8);
  EXPECT_EQ(msg_log_count(), logged) << "no question was asked";
  EXPECT_EQ(value(32), "a comment");
  key(key_next_page);
  key(key_next_page);
  key(key_next_page);  // page 5: margins are refused there
  ASSERT_EQ(w_->cur_page, 5);
  key(316);
  EXPECT_EQ(rg().margin_mode, 0);
  msg_script_answer("Y");
  leave();
}

TEST_F(Designer, TheMarginDragOnTheLayoutPageEndsWithEscAndRestoresTheView) {
  open();
  key(key_next_page);
  ASSERT_EQ(w_->cur_page, 2);
  const int16_t cols = rg().view_cols, left = rg().view_left;
  key(316);  // F6: the drag waits for keys of its own
  EXPECT_EQ(rg().margin_mode, 1);
  EXPECT_EQ(rg().view_cols, 86);
  key(27);
  EXPECT_EQ(rg().margin_mode, 0);
  EXPECT_EQ(rg().view_cols, cols) << "the view is restored";
  EXPECT_EQ(rg().view_left, left);
  EXPECT_EQ(w_->cur_page, 2) << "Esc ended the drag, not the screen";
  msg_script_answer("Y");
  leave();
}

TEST_F(Designer, ASecondDesignerInAnotherWindowIsRefused) {
  open();
  click("CM");
  keys("unsaved\r");
  PWS *first = w_;
  PWS *second = nullptr;
  // The same process: a second screen of the designer while the first one runs.
  ASSERT_EQ(session_open(s_, "RG_REPORT", &second), session_ok);
  EXPECT_EQ(session_wait(s_, second, session_wait_ms), session_ended);
  EXPECT_GE(msg_log_find("The report designer is already open"), 0);
  EXPECT_EQ(rg().owner, first) << "the first designer keeps the state";
  EXPECT_LT(msg_log_find("Abandon your changes"), 0) << "the refused one asks nothing";
  EXPECT_EQ(rg().changed, 1);
  msg_script_answer("Y");
  w_ = first;
  leave();
}

}  // namespace
