// Programs in the generator's forms reading a fixture company: selections in index order, by
// another index, reversed and over a key range; sorting through the temporary index; relation
// chains and element subscripts; two databases; and the user's rights.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "report/script/records.h"
#include "report/script/runner.h"
#include "report/script/tests/memory_company.h"
#include "report/script/tests/script_fixture.h"

namespace {

using namespace company_fixture;

// Gives each test a fresh company and dictionary and turns a script into one string that can be
// compared. SetUp publishes the dictionary globally and fills database 1; a test may then change
// company_ before calling run(), which loads the lines into a new program, attaches the company
// and returns the output or a prefixed fault. Since the expected texts rest on the addresses,
// dates and links filed in SetUp, changing a record there alters results in several tests.
class RecordsTest : public ::testing::Test {
 protected:
  // The invoices are filed by address in the number order 1003, 1001, 1004, 1002, so a selection
  // that merely walked the addresses would fail the tests of index order.
  void SetUp() override {
    std::string fault;
    // A fatal failure here keeps the test body from running, so a bad dictionary shows up as its
    // own fault and not as a series of wrong outputs.
    ASSERT_TRUE(dict_.read(company_dictionary, &fault)) << fault;
    script::set_dictionary(&dict_);
    auto &db = company_.dbs[1];
    // The addresses 5000 and 5010 are what the invoices below carry as their customer link, so
    // they must stay in step with them.
    add_customer(db, 5000, "ACME", "Acme Tools Ltd");
    add_customer(db, 5010, "BOLT", "Bolt and Nut Co");
    add_invoice(db, 4096, 1003, feb_1_2026, "BOLT", 5010, {"washer", "nut"});
    add_invoice(db, 4110, 1001, mar_3_2026, "ACME", 5000, {"hammer"});
    add_invoice(db, 4124, 1004, jan_5_2026, "ACME", 5000, {"saw", "file", "rasp"});
    // The edge-case invoice: link 0 leads to no customer, so its name prints empty, and with no
    // items it adds nothing to an index built per line. It also shares its date and customer with
    // 1003, which makes a tie for the sorting tests.
    add_invoice(db, 4138, 1002, feb_1_2026, "BOLT", 0, {});
    memory_company::record e;
    e.file = "EMP";
    e.fields["NAME"] = {text("Ann Example")};
    db.records[6000] = e;
  }
  // The global dictionary pointer refers to a member of this fixture, so it has to be cleared
  // before the fixture is destroyed.
  void TearDown() override { script::set_dictionary(nullptr); }

  // Runs the program (its lines numbered from 1) on the company: what it printed, or the
  // load or run fault.
  std::string run(const std::vector<std::string> &lines) {
    std::vector<script::form_line> numbered;
    int32_t n = 0;
    for (const std::string &l : lines) numbered.push_back({++n, l});
    script::program p;
    // Faults come back in the same string as output, so a failed comparison shows the message
    // itself. The prefix tells a refused load from a fault while running.
    if (!p.load("FIXTURE", numbered)) return "load: " + p.message();
    p.set_records(&company_);
    // A run fault returns early: anything printed before it is dropped, and status_ keeps the
    // value of the last run that succeeded.
    if (!p.run()) return "run: " + p.message();
    status_ = p.status();
    return p.output();
  }

  // Must live as long as the global pointer set in SetUp; the programs made in run() are local and
  // end before it.
  script::text_dictionary dict_;
  memory_company company_;
  std::string status_;
};

const std::vector<std::string> declarations = {
    "word mod_ok(),priv_ok(),get_file_id(),srhs(),rpt_dest(),sel_handle,idx_handle,tmp_handle",
    "word reject_data,prompts_loaded,group_headings,data_selected,gb_row,device",
    "word open_database(),dadfil(),selfile_id,db_id,MULTI,MULT1",
    "void tmpidx(),close_database(),close_all_databases(),unhelp()",
    "lword selMMD",
    "doubleint selDMA",
    "string scr[200]"};

std::vector<std::string> program_of(std::vector<std::string> body) {
  std::vector<std::string> lines = declarations;
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

// One script and its exact output, including the newline that ends a printed line. The body leaves
// out the declarations, which program_of() puts in front; what only labels a failure.
struct report_case {
  const char *what;
  std::vector<std::string> body;
  const char *printed;
};

// The key range case restarts at 1002 and breaks once the key passes 1003, so 1001 and 1004 stay
// out. In the address case the lowest number, 1001, comes first although it lies at 4110, after
// 1003 at 4096; an unknown file name gives number 0.
TEST_F(RecordsTest, SelectionsGiveTheRecordsInTheirOrder) {
  const report_case cases[] = {
      {"a plain selection in the file's first index",
       {"sel_handle = open_select(SI)", "restart(sel_handle)", "while select(sel_handle) # 0",
        "?? $INVOICE NO OF SI$;\" \";$CUSTOMER OF SI$", "endwhile"},
       "1001 ACME\n1002 BOLT\n1003 BOLT\n1004 ACME\n"},
      {"by an index of the file",
       {"sel_handle = open_select(SI by CUSTOMER)", "restart(sel_handle)",
        "while select(sel_handle) # 0", "?? $CUSTOMER OF SI$;\" \";$INVOICE NO OF SI$", "endwhile"},
       "ACME 1001\nACME 1004\nBOLT 1002\nBOLT 1003\n"},
      {"reversed",
       {"sel_handle = open_select(SI)", "restart(sel_handle)", "reverse(sel_handle)",
        "while select(sel_handle) # 0", "?? $INVOICE NO OF SI$", "endwhile"},
       "1004\n1003\n1002\n1001\n"},
      {"a key range: restart at the start key, the end tested on _KEY",
       {"sel_handle = open_select(SI)", "restart(sel_handle >= lword(1002))", "while 1 # 0",
        "selDMA = select(sel_handle)", "if selDMA = 0 break",
        "if lword(_KEY[1;14]) > lword(1003) break", "?? $INVOICE NO OF SI$", "endwhile"},
       "1002\n1003\n"},
      {"a range whose start lies beyond the last key selects nothing",
       {"sel_handle = open_select(SI)", "restart(sel_handle >= lword(2000))", "data_selected = 0",
        "while select(sel_handle) # 0", "data_selected = 1", "endwhile",
        "if #data_selected ?? \"Nothing to print\" else ?? \"Done\""},
       "Nothing to print\n"},
      {"the address, dma and the file's number",
       {"sel_handle = open_select(SI)", "selfile_id = dadfil(_DBAPL,\"SI\")",
        "selDMA = select(sel_handle)", "selMMD = dma(sel_handle,selDMA)",
        "?? selDMA;\" \";get_file_id(selMMD);\" \";selfile_id;\" \";dadfil(_DBAPL,\"NOPE\")"},
       "4110 40 40 0\n"},
      {"the status the generated closing lines leave",
       {"void put_status()", "sel_handle = open_select(SI)", "data_selected = 0",
        "while select(sel_handle) # 0", "data_selected = 1", "endwhile",
        "if #data_selected put_status(\"Nothing to print\") else put_status(\"Done\")",
        "?? \"status \";data_selected"},
       "status 1\n"},
  };
  for (const report_case &c : cases) EXPECT_EQ(run(program_of(c.body)), c.printed) << c.what;
  // Reads the status of the last case above, the one that calls put_status; a case added after it
  // would replace the value.
  EXPECT_EQ(status_, "Done");
}

// The programs describe the segments in one tmpidx call, feed one entry per record or line, then
// restart and read the index back. BOLT's two invoices tie on 46053 and come out as they were fed,
// 1002 (address 4138) before 1003 (address 4096), so the address added to the entry does not
// decide the order. Reading in reverse turns the tie round as well.
TEST_F(RecordsTest, TheTemporaryIndexSortsTheSelection) {
  const report_case cases[] = {
      {"on a string and a date segment",
       {"sel_handle = open_select(SI)", "tmp_handle = open_select(SI by temp)", "tmpidx(0L,0L)",
        "tmpidx(0L, 8,10, 10,2, 0L)", "while 1 # 0", "selDMA = select(sel_handle)",
        "if selDMA = 0 break",
        "tmpidx(&$CUSTOMER OF SI$,10, &$INVOICE DATE OF SI$,2, &selDMA,8, 0L)", "endwhile",
        "restart(tmp_handle)", "while select(tmp_handle) # 0",
        "?? $CUSTOMER OF SI$;\" \";$INVOICE DATE OF SI$;\" \";$INVOICE NO OF SI$", "endwhile"},
       "ACME 46026 1004\nACME 46083 1001\nBOLT 46053 1002\nBOLT 46053 1003\n"},
      {"read back in descending order",
       {"sel_handle = open_select(SI)", "tmp_handle = open_select(SI by temp)",
        "tmpidx(0L, 10,2, 0L)", "while 1 # 0", "selDMA = select(sel_handle)", "if selDMA = 0 break",
        "tmpidx(&$INVOICE DATE OF SI$,2, &selDMA,8, 0L)", "endwhile", "restart(tmp_handle)",
        "reverse(tmp_handle)", "while select(tmp_handle) # 0", "?? $INVOICE NO OF SI$", "endwhile"},
       "1001\n1003\n1002\n1004\n"},
      {"one element per line of a record, read back through _SUBFIELD",
       {"sel_handle = open_select(SI)", "tmp_handle = open_select(SI by temp)",
        "tmpidx(0L, 8,20, _SUBNUM,2, 0L)", "while 1 # 0", "selDMA = select(sel_handle)",
        "if selDMA = 0 break", "for MULT1 = 1 to 32000",
        "if chr($ITEM(MULT1) OF SI$) = chr(0) break",
        "tmpidx(&$ITEM(MULT1) OF SI$,20, &MULT1,2, &selDMA,8, 0L)", "next", "endwhile",
        "restart(tmp_handle)", "while select(tmp_handle) # 0", "MULT1 = max(_SUBFIELD,1)",
        "?? $ITEM(MULT1) OF SI$;\" \";$INVOICE NO OF SI$;\" \";MULT1", "endwhile"},
       "file 1004 2\nhammer 1001 1\nnut 1003 2\nrasp 1004 3\nsaw 1004 1\nwasher 1003 1\n"},
  };
  for (const report_case &c : cases) EXPECT_EQ(run(program_of(c.body)), c.printed) << c.what;
}

// Invoice 1004 has three items, so element -1 gives rasp, MULTI*2 gives the second, file, and
// MULTI*7 lies past the end and reads empty. The loops to 32000 rely on that empty element to
// stop. With no current record a string field reads empty and a number 0, hence "[]0".
TEST_F(RecordsTest, ReferencesFollowRelationsAndElements) {
  const report_case cases[] = {
      {"a relation chain from the invoices to the customers' names",
       {"sel_handle = open_select(SI)", "while select(sel_handle) # 0",
        "?? $INVOICE NO OF SI$;\" \";$CUST LINK OF SI->NAME OF AR$;\"|\"", "endwhile"},
       "1001 Acme Tools Ltd|\n1002 |\n1003 Bolt and Nut Co|\n1004 Acme Tools Ltd|\n"},
      {"a MULTI element loop over the lines of a record",
       {"sel_handle = open_select(SI)", "restart(sel_handle >= lword(1004))",
        "selDMA = select(sel_handle)", "MULT1 = 1",
        "?? $ITEM(MULT1) OF SI$;\" \";$AMOUNT(MULT1) OF SI$", "for MULT1 = 2 to 32000",
        "if chr($ITEM(MULT1) OF SI$) = chr(0) break",
        "?? $ITEM(MULT1) OF SI$;\" \";$AMOUNT(MULT1) OF SI$", "next"},
       "saw 10\nfile 20\nrasp 30\n"},
      {"the last element and a computed subscript",
       {"sel_handle = open_select(SI)", "restart(sel_handle >= lword(1004))",
        "selDMA = select(sel_handle)", "MULTI = 1",
        "?? $ITEM(-1) OF SI$;\" \";$ITEM(MULTI*2) OF SI$;\" [\";$ITEM(MULTI*7) OF SI$;\"]\""},
       "rasp file []\n"},
      {"a file with no current record reads empty",
       {"?? \"[\";$NAME OF AR$;\"]\";$INVOICE NO OF SI$"},
       "[]0\n"},
  };
  for (const report_case &c : cases) EXPECT_EQ(run(program_of(c.body)), c.printed) << c.what;
}

TEST_F(RecordsTest, SeveralDatabasesAreReadInTurn) {
  // The second database reuses addresses 4096 and 5000 on purpose of the sorted case: 4096 is
  // invoice 1003 in the first and 2001 here, so an entry read back from the wrong database prints
  // the wrong invoice.
  auto &second = company_.dbs[2];
  add_customer(second, 5000, "ZED", "Zed Supplies");
  add_invoice(second, 4096, 2001, jan_5_2026, "ZED", 5000, {"rope"});
  add_invoice(second, 4110, 2002, feb_1_2026, "ACME", 0, {"pin"});
  // Scripts open a database by path, and this entry makes the path lead to database 2. "/co/none"
  // gets no entry, so opening it fails and the first case breaks off before reaching the second
  // database.
  company_.paths["/co/second"] = 2;
  // In the sorted case the date comes first and the database number second: 5 January gives 1004
  // then 2001, 1 February gives 1002, 1003, then 2002, and 3 March gives 1001.
  const report_case cases[] = {
      {"unsorted: a database that does not open ends the loop",
       {"for db_id = 1 to 1000", "if db_id == 1 scr = \"/co/main\" else &",
        "if db_id == 2 scr = \"/co/none\" else &", "if db_id == 3 scr = \"/co/second\" else &",
        "  break", "close_select(sel_handle)", "if #open_database(scr,\"0\") break",
        "sel_handle = open_select(SI)", "restart(sel_handle)", "while select(sel_handle) # 0",
        "?? $INVOICE NO OF SI$", "endwhile", "next", "close_all_databases()"},
       "1001\n1002\n1003\n1004\n"},
      {"only the second database holds matches",
       {"for db_id = 1 to 1000", "if db_id == 1 scr = \"/co/main\" else &",
        "if db_id == 2 scr = \"/co/second\" else &", "  break", "close_select(sel_handle)",
        "if #open_database(scr,\"0\") break", "sel_handle = open_select(SI)",
        "while select(sel_handle) # 0", "if $INVOICE NO OF SI$ < 2000 continue",
        "?? _DATABASE_ID;\" \";$INVOICE NO OF SI$;\" \";$CUST LINK OF SI->NAME OF AR$", "endwhile",
        "next", "close_all_databases()"},
       "2 2001 Zed Supplies\n2 2002 \n"},
      {"sorted across both: each element read back from its own database",
       {"tmp_handle = open_select(SI by temp)",
        "tmpidx(0L, 10,2, _DBNUM,2, 0L)",
        "for db_id = 1 to 1001",
        "if db_id == 1 scr = \"/co/main\" else &",
        "if db_id == 2 scr = \"/co/second\" else &",
        "  break",
        "close_select(sel_handle)",
        "if #open_database(scr,\"0\") break",
        "sel_handle = open_select(SI)",
        "while 1 # 0",
        "selDMA = select(sel_handle)",
        "if selDMA = 0 break",
        "tmpidx(&$INVOICE DATE OF SI$,2, &_DATABASE_ID,2, &selDMA,8, 0L)",
        "endwhile",
        "next",
        "restart(tmp_handle)",
        "while select(tmp_handle) # 0",
        "?? $INVOICE NO OF SI$;\" \";$CUSTOMER OF SI$",
        "endwhile",
        "close_all_databases()"},
       "1004 ACME\n2001 ZED\n1002 BOLT\n1003 BOLT\n2002 ACME\n1001 ACME\n"},
  };
  for (const report_case &c : cases) EXPECT_EQ(run(program_of(c.body)), c.printed) << c.what;
}

TEST_F(RecordsTest, RightsStopThePrograms) {
  company_.refused_files = {"EMP"};
  EXPECT_EQ(run(program_of({"sel_handle = open_select(EMP)", "?? \"listed\""})),
            "run: Report FIXTURE, line 8: You may not report on file EMP");
  EXPECT_EQ(run(program_of({"sel_handle = open_select(SI)", "selDMA = select(sel_handle)",
                            "?? $NAME OF EMP$"})),
            "run: Report FIXTURE, line 10: You may not report on file EMP");
  EXPECT_EQ(run(program_of({"sel_handle = open_select(SI)", "?? \"listed\""})), "listed\n");

  // Either check returning 0 leads to unhelp() and end, so a refusal is a normal finish with empty
  // output, not a "run:" fault.
  const std::vector<std::string> module_check =
      program_of({"if mod_ok(1L<<2) = 0 or priv_ok(1L<<2,0,32) = 0 unhelp(): end", "?? \"ran\""});
  EXPECT_EQ(run(module_check), "ran\n");
  // Clears bit 2 alone, the bit the script asks for with 1L<<2, and leaves the other modules on.
  company_.modules = ~(int64_t{1} << 2);
  EXPECT_EQ(run(module_check), "");
  // All modules go back on first, so that the empty output below can come only from the missing
  // list right.
  company_.modules = ~int64_t{0};
  company_.list_right = false;
  EXPECT_EQ(run(module_check), "");
}

}  // namespace
