// Report programs on a company database: the selection through a file's index and the fields
// of its records, a relation followed to another file, and the signed-on user's rights.
#include <string>
#include <vector>

#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/userprefs.h"
#include "report/script/dictionary.h"
#include "report/script/engine_records.h"
#include "report/script/runner.h"
#include "testsupport/name_company.h"

namespace {

constexpr const char *names_dictionary = R"(
field | NAME     | ID        | STRING   | 10 | 1
field | NAME     | NAME1     | STRING   | 30 | 2
field | CUSTOMER | NAME LINK | RELATION |    | 1
field | EMP      | NAME      | STRING   | 30 | 1
)";

class EngineRecordsTest : public NameCompany {
 protected:
  void SetUp() override {
    NameCompany::SetUp();
    std::string fault;
    ASSERT_TRUE(dict_.read(names_dictionary, &fault)) << fault;
    script::set_dictionary(&dict_);
    up_sign_on("ANN");
    ASSERT_NE(file_test_name(db_, {"BOLT", "Bolt and Nut Co", tn_customer}), 0);
    ASSERT_NE(file_test_name(db_, {"ACME", "Acme Tools Ltd", tn_customer}), 0);
    ASSERT_NE(file_test_name(db_, {"CART", "Cart Hire", 0}), 0);
  }
  void TearDown() override {
    script::set_dictionary(nullptr);
    up_sign_on("");
    NameCompany::TearDown();
  }
  std::string run(const std::vector<std::string> &lines) {
    std::vector<script::form_line> numbered;
    int32_t n = 0;
    for (const std::string &l : lines) numbered.push_back({++n, l});
    script::program p;
    if (!p.load("NAMES", numbered, db_)) return "load: " + p.message();
    script::engine_records records(db_);
    p.set_records(&records);
    if (!p.run()) return "run: " + p.message();
    return p.output();
  }
  script::text_dictionary dict_;
};

const std::vector<std::string> names_report = {
    "word mod_ok(),priv_ok(),sel_handle,data_selected",
    "void unhelp()",
    "if mod_ok(1L<<0) = 0 or priv_ok(1L<<0,0,32) = 0 unhelp(): end",
    "sel_handle = open_select(NAME)",
    "restart(sel_handle)",
    "data_selected = 0",
    "while select(sel_handle) # 0",
    "data_selected = 1",
    "?? $ID OF NAME$;\" \";$NAME1 OF NAME$",
    "endwhile",
    "if #data_selected ?? \"Nothing to print\" else ?? \"Done\""};

TEST_F(EngineRecordsTest, ASelectionReadsTheRecordsOfTheIndex) {
  up_store_set_access("ANN", 1);
  up_store_set_right("ANN", 1, 0, 32);
  up_store_set_right("ANN", 2, 0, 32);
  EXPECT_EQ(run(names_report), "ACME Acme Tools Ltd\nBOLT Bolt and Nut Co\nCART Cart Hire\nDone\n");

  // The customers' names through the relation of each customer record.
  const std::string customers =
      run({"word sel_handle", "sel_handle = open_select(CUSTOMER)", "while select(sel_handle) # 0",
           "?? $NAME LINK OF CUSTOMER->NAME1 OF NAME$", "endwhile"});
  EXPECT_NE(customers.find("Acme Tools Ltd\n"), std::string::npos) << customers;
  EXPECT_NE(customers.find("Bolt and Nut Co\n"), std::string::npos) << customers;
  EXPECT_EQ(customers.find("Cart Hire"), std::string::npos) << customers;
}

TEST_F(EngineRecordsTest, TheSortIndexOrdersTheSelection) {
  up_store_set_right("ANN", 2, 0, 32);
  ASSERT_NE(file_test_name(db_, {"DALE", "Aardvark Dale", 0}), 0);
  ASSERT_NE(file_test_name(db_, {"EDGE", "Bolt and Nut Co", 0}), 0);
  const auto sorted = [&](const std::string &segments, const std::string &key,
                          const std::string &after) {
    return run({"word sel_handle,tmp_handle", "doubleint selDMA", "void tmpidx()",
                "sel_handle = open_select(NAME)", "tmp_handle = open_select(NAME by temp)",
                "tmpidx(0L, " + segments + ", 0L)", "while 1 # 0", "selDMA = select(sel_handle)",
                "if selDMA = 0 break", "tmpidx(" + key + ", &selDMA,8, 0L)", "endwhile",
                "restart(tmp_handle)", after, "while select(tmp_handle) # 0",
                "?? $NAME1 OF NAME$;\" \";$ID OF NAME$", "endwhile"});
  };
  // On the name: equal names keep the order they were selected in (by ID).
  EXPECT_EQ(sorted("8,30", "&$NAME1 OF NAME$,30", ""),
            "Aardvark Dale DALE\nAcme Tools Ltd ACME\nBolt and Nut Co BOLT\n"
            "Bolt and Nut Co EDGE\nCart Hire CART\n");
  EXPECT_EQ(sorted("8,30", "&$NAME1 OF NAME$,30", "reverse(tmp_handle)"),
            "Cart Hire CART\nBolt and Nut Co EDGE\nBolt and Nut Co BOLT\n"
            "Acme Tools Ltd ACME\nAardvark Dale DALE\n");
  // On a number segment first: the length of the ID's name, then the ID.
  EXPECT_EQ(sorted("3,4, 8,10", "&len($NAME1 OF NAME$),4, &$ID OF NAME$,10", ""),
            "Cart Hire CART\nAardvark Dale DALE\nAcme Tools Ltd ACME\nBolt and Nut Co BOLT\n"
            "Bolt and Nut Co EDGE\n");
  // The segment types given by the type words the designer's programs declare them with.
  EXPECT_EQ(sorted("_STRING,30", "&$NAME1 OF NAME$,30", ""),
            "Aardvark Dale DALE\nAcme Tools Ltd ACME\nBolt and Nut Co BOLT\n"
            "Bolt and Nut Co EDGE\nCart Hire CART\n");
}

TEST_F(EngineRecordsTest, DatabasesOpenByTheirPaths) {
  up_store_set_right("ANN", 2, 0, 32);
  const std::string own = fld_text(globals_block()->pathnames_mmd, 1, db_);
  const std::string own_path = own.substr(0, own.find('\xFF'));
  ASSERT_FALSE(own_path.empty());
  // The company's own database is read as it is open, and stays open after the loop.
  EXPECT_EQ(
      run({"word open_database(),sel_handle,db_id", "string scr[200]", "void close_all_databases()",
           "for db_id = 1 to 1000", "if db_id == 1 scr = \"" + own_path + "\" else &",
           "if db_id == 2 scr = \"/nowhere/none.db\" else &", "  break",
           "if #open_database(scr,\"0\") break", "sel_handle = open_select(NAME)",
           "while select(sel_handle) # 0", "?? db_id;\" \";$ID OF NAME$", "endwhile", "next",
           "close_all_databases()", "?? \"after \";db_id"}),
      "1 ACME\n1 BOLT\n1 CART\nafter 2\n");
  EXPECT_NE(get_hdl_number(db_), nullptr);
}

TEST_F(EngineRecordsTest, RightsAreTheSignedOnUsers) {
  // Without the module, or without its right, the program ends at its first line.
  up_store_set_right("ANN", 2, 0, 32);
  up_store_set_right("ANN", 1, 0, 32);
  EXPECT_EQ(run(names_report), "");
  up_store_set_access("ANN", 1);
  up_store_set_right("ANN", 1, 0, 0);
  EXPECT_EQ(run(names_report), "");
  up_store_set_right("ANN", 1, 0, 32);
  // Without the right to list names: the refusal names the file.
  up_store_set_right("ANN", 2, 0, 0);
  EXPECT_EQ(run(names_report), "run: Report NAMES, line 4: You may not report on file NAME");
  // The customers' class serves as well for names.
  up_store_set_right("ANN", 4, 0, 32);
  EXPECT_EQ(run(names_report).substr(0, 5), "ACME ");
  EXPECT_EQ(run({"word sel_handle", "sel_handle = open_select(EMP)"}),
            "run: Report NAMES, line 2: You may not report on file EMP");
}

TEST(ListRights, TheClassOfEachFile) {
  const struct {
    const char *file;
    uint32_t cls, other;
  } cases[] = {{"AP", 2, 0}, {"ar", 4, 0},  {"EMP", 16, 0}, {"NAME", 2, 4}, {"INVENTORYAUX", 8, 0},
               {"TJ", 1, 0}, {"EE", 64, 0}, {" SI ", 4, 0}, {"NOTES", 0, 0}};
  for (const auto &c : cases) {
    uint32_t other = 99;
    EXPECT_EQ(script::list_right_class(c.file, &other), c.cls) << c.file;
    EXPECT_EQ(other, c.other) << c.file;
  }
}

}  // namespace
