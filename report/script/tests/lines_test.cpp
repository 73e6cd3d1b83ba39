// The line forms the report-program generator writes compile; a whole generated program does.
#include <string>
#include <vector>

#include "report/script/tests/script_fixture.h"

namespace {

// The declarations a generated program opens with, which the lines below use.
const std::vector<std::string> declarations = {
    "void screen(),repaint(),tmpidx(),ini_report(),unhelp(),msg_window(),pause()",
    "void put_prompt(),put_scr_title(),put_scr_pmt(),put_status(),rcwrt(),rcwrtd()",
    "void fdput(),lock_title(),hold_changed(),close_database(),close_all_databases()",
    "void ptr_set_string(),using(),get_hotspot(),get_hotspot_ex()",
    "word mod_ok(),priv_ok(),get_file_id(),srhs(),rpt_dest(),sel_handle,idx_handle,tmp_handle",
    "word reject_data,prompts_loaded,group_headings,data_selected,gb_row,device",
    "word open_database(),dadfil(),selfile_id,db_id,MULTI,MULT1",
    "unsigned datefunc()",
    "lword selMMD,find_mmd()",
    "doubleint selDMA,find_gl(),find_inv(),find_name()",
    "doubleint find_ap(),find_ar(),find_emp(),find_dma()",
    "string which1(),which2(),whichn(),whichbit(),nonblank(),stodt(),date_scr[10]",
    "string print_detail[1],field_del[10],subfield_del[10],scr[200]",
    "string export_type[1],hd_str(10)[60],ofd_str(10)[20]",
    "string linebreakxc(),lb_test[10]",
    "string exp1_str[250],exp2_str[1000],exp3_str[250]",
    "string str_var(2)[20],hot_var(2)[40]",
    "double dbl_var(1),total_amount",
};

// The declarations and the line under test go through the same compile_line call, so a case sees
// the declared names just as a generated program would. A declaration that fails ends the test
// through ASSERT, because no later case could be judged. A faulty case is recorded with EXPECT and
// the loop goes on, so one run reports all the line forms that fail.
TEST_F(ScriptTest, GeneratorLineFormsCompile) {
  // Each case is one statement as the generator writes it, with the tag of a program line; a
  // case of two lines is a statement continued with "&".
  const std::vector<std::vector<std::string>> cases = {
      {"{CODE    } pagelength(66)"},
      {"{CODE    } pagewidth(500)"},
      {"{CODE    } string export_type[1],hd_str(10)[60],ofd_str(10)[20]"},
      {"{CODE    } if mod_ok(1L<<2) = 0 or priv_ok(1L<<2,0,32) = 0 unhelp(): end"},
      {"{CODE    } if mod_ok(1L<<28) = 0 OR priv_ok(1L<<28,0,32) = 0 unhelp(): end"},
      {"{CODE    } ??\"'          '  #,###,###.##\", &", "{CODE    } str_var(1),dbl_var(1)"},
      {"{CODE    } ??[2,0]\"{{cn39.50}}Sales\",hd_str(1)"},
      {"{CODE    } ??[gb_row,0]\"{{c=palegray,ht100,1}}{{c=}}\""},
      {"{CODE    } ??str(chr(34))+\",\"+chr(34);"},
      {"{CODE    } tmpidx(0L, _STRING,14, _SUBNUM,2, 0L)"},
      {"{CODE    } tmpidx(&$CUSTOMER OF SI$,14, &MULT1,2, &_DATABASE_ID,2, &selDMA,8, 0L)"},
      {"{CODE    } put_scr_pmt(-$prompt 01 of rg_report$,\"3\",\"2\",\"10\",\"1\",\"From\","
       "\"3\",\"14\",\"10\",\"1\",\"'   '\",\"0\",\"\",\"\",\"0\",\"\",\"\",\"\",\"\",\"\")"},
      {"{CODE    } fdput(0L,$prompt 12 of rg_report$,0,str(stodt(datefunc())))"},
      {"{CODE    } if rpt_dest() & 62 = 0 device = 1 else device = 2"},
      {"{CODE    } _CENTER = 40"},
      {"{CODE    } _ENVIRONMENT = (1<<10)"},
      {"{CODE    } screen(1|64,1,0L,\"RG_REPORT\")"},
      {"{CODE    } sel_handle = open_select(TJ by GL)"},
      {"{CODE    } selfile_id = dadfil(_DBAPL,\"SI\")"},
      {"{CODE    } if db_id == 1 scr = \"C:\\DATA\\ACME.DB\" else &", "{CODE    }   break"},
      {"{CODE    } if #open_database(scr,\"0\") break"},
      {"{CODE    } if word(_KEY[1;14]) > word($LINE COUNT OF SI$) break"},
      {"{CODE    } if (str($CUSTOMER OF SI$) = \"(FIRST)\" or str($CUSTOMER OF SI$) = \"\") and &",
       "{CODE    }   (str($NAME OF AR$) = \"(LAST)\" or str($NAME OF AR$) = \"\") &",
       "{CODE    }   if _SUBFIELD > 1 continue"},
      {"{CODE    } if chr($ITEM(MULT1) OF SI$) = chr(0) and &",
       "{CODE    } eor($ACCOUNT(MULT1) OF TJ$) # 0 break"},
      {"{CODE    } _SUBFIELD = (_SUBFIELD + 1) / 2"},
      {"{CODE    } MULTI = max(_SUBFIELD,1)"},
      {"{CODE    } if group_headings = 0 call print_gheadings: group_headings = 1"},
      {"{CODE    } using(sizeof(exp1_str)-1,\"#,###.##\",exp1_str,str($DEBIT(MULT1) OF TJ$),0L)"},
      {"{CODE    } exp1_str = ltrim(rtrim(exp1_str))"},
      {"{CODE    } exp2_str = exp2_str[1,-2]"},
      {"{CODE    } if len(exp2_str) >= 1000 break"},
      {"{CODE    } lb_test = lb_test + linebreakxc(device,exp1_str,20,exp3_str,exp1_str)"},
      {"{CODE    } if lb_test = \"\" break"},
      {"{CODE    } ofd_str(1) = find_dma($CUST LINK OF SI$)"},
      {"{CODE    } get_hotspot(hot_var(1),doubleint(old(ofd_str(1))),\"SI\")"},
      {"{CODE    } if instr($CUSTOMER OF SI$,\"A\") == 0 &",
       "{CODE    }   reject_data = 2 else reject_data = 1: return"},
      {"{CODE    } if #data_selected put_status(\"Nothing to print\") else put_status(\"Done\")"},
      {"{CODE    } repaint($prompt 01 of rg_report$)"},
      {"{CODE    } " + std::string(49, ' ') +
       "! KDL Freeform (3) - your code goes here. <<<<<<<<<<<<<<<<<<<<<<< Section 3"},
      {"{        }!" + std::string(68, '*')},
      {"{CODE    } total_amount = total_amount + $CUST LINK OF SI->AMOUNT(MULTI*2) OF SI$"},
      {"{CODE    } str_var(1) = $E-OFF NAME OF AR$"},
      {"{CODE    } str_var(1) = $$prompt 01 of rg_report$ of screen$"},
      {"{CODE    } hot_var(1) = str($AMOUNT(-1) OF SI$)"},
      {"{CODE    } if $FIELD CUSTOMER OF SI$ = $INDEX GL OF TJ$ &",
       "{CODE    }   total_amount = $RELATION CUST LINK OF SI$"},
  };
  for (const auto &lines : cases) {
    // A new unit for each case keeps names and faults apart: a fault left by one statement, or a
    // continuation it left open, cannot reach the next case.
    script::unit u(script::unit_program);
    int32_t n = 0;
    for (const std::string &d : declarations) ASSERT_TRUE(u.compile_line(1, d, ++n)) << d;
    // The lines stand in a loop, as the generator's do.
    ASSERT_TRUE(u.compile_line(1, "while 1 # 0", ++n));
    // The result of compile_line is not checked here. The verdict comes from faults() after the
    // endwhile, when a statement continued with "&" has had its second line. The cases with break
    // or continue also rely on the loop opened just before.
    for (const std::string &l : lines) u.compile_line(1, l, ++n);
    u.compile_line(1, "endwhile", ++n);
    // The first line names the case in the failure text, followed by the faults. For a continued
    // statement that is its opening line.
    EXPECT_TRUE(u.faults().empty()) << lines[0] << "\n" << shown(u.faults());
  }
}

// This goes through the same two steps as a real form: form_program picks the program lines out of
// the form, then a program unit compiles them in order. No declarations are added, so the form has
// to bring its own.
TEST_F(ScriptTest, GeneratedProgramCompilesWhole) {
  std::vector<script::form_line> lines;
  ASSERT_TRUE(script::form_program(script_test_file("sound.R$G"), &lines));
  script::unit u(script::unit_program);
  // The line is compiled under the number form_program gave it, not under a fresh count, so a
  // fault shown on failure can be found by that number.
  for (const script::form_line &l : lines) u.compile_line(1, l.text, l.number);
  // finish() has to run before faults() is read, so that anything it reports at the end of the
  // program counts as well.
  u.finish();
  EXPECT_TRUE(u.faults().empty()) << shown(u.faults());
}

TEST_F(ScriptTest, FormFileWithoutProgramPart) {
  std::vector<script::form_line> lines;
  // The form has a heading line and a comment line but no code marker and no {CODE    } line. The
  // result has to be false with the list still empty, so a caller can tell a form without a
  // program from one that has lines.
  EXPECT_FALSE(script::form_program("{B1      }! SALES\r\n{        }!\r\n", &lines));
  EXPECT_TRUE(lines.empty());
}

TEST_F(ScriptTest, DesignerDeclarationsAndTestCompiles) {
  // The designer's four lines, then a dictionary's declaration line again with another type:
  // the designer's lines take the later declaration.
  script::unit u(script::unit_lines);
  // find_gl() comes first as lword and again as doubleint. Both lines must compile, because a unit
  // of kind unit_lines accepts the second declaration and lets it replace the first.
  for (const char *l : {"word TITLE,BAR,MULTI,MULT1", "unsigned datefunc()",
                        "lword find_gl(),find_inv(),find_name(),find_ap(),find_ar(),find_emp()",
                        "string which1(),which2(),whichn(),stodt(),data[10],date_scr[10]",
                        "doubleint find_gl()", "double total"})
    EXPECT_TRUE(u.compile_line(1, l, 1)) << l << shown(u.faults());
  // In this kind of unit a bare expression is accepted as a line. Its kind shows which declaration
  // of find_gl() is in force, so it has to follow both of them.
  EXPECT_TRUE(u.compile_line(1, "find_gl() + 1", 1)) << shown(u.faults());
  script::value_kind k;
  // last_kind is asked straight after the expression, before the IF statement below is compiled,
  // since it speaks of the last line. The ASSERT keeps an unset k from being compared.
  ASSERT_TRUE(u.last_kind(&k));
  EXPECT_EQ(k.kind, script::kind_doubleint);
  // A translation that is a statement compiles as one.
  EXPECT_TRUE(u.compile_line(1, "IF $LINE COUNT OF SI$ > 1 total = 1 ELSE total = 2", 1))
      << shown(u.faults());
  // In a program the same name declared twice with two kinds is a fault.
  const auto faults = program_faults({"lword find_gl()", "doubleint find_gl()"});
  // Exactly one fault is expected, and it belongs to the second declaration; the first stands.
  // Columns count from 1: "doubleint " fills columns 1 to 10, so the repeated name starts at
  // column 11.
  ASSERT_EQ(faults.size(), 1u) << shown(faults);
  EXPECT_EQ(faults[0].line, 2);
  EXPECT_EQ(faults[0].column, 11);
}

}  // namespace
