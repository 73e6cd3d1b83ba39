// The report programs in the host, headless: a function entry of class 1 on a screen starts
// "zrk115" with its numbers, the program runs under its screen "ZRK115", the keys the filing
// programs type print (asking first for a range), the pages reach the sink, a missing invoice
// is said, and F9 closes it; the programs' run_program takes the name from func_arg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/rptrun.h"
#include "host/session.h"
#include "platform/ui/keys.h"
#include "programs/reports/tests/sample_documents.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "testsupport/script_guard.h"

namespace {

namespace fs = std::filesystem;

// A screen of the test's: F3 starts the invoice form for invoices 1001 to 1003 (an entry of
// class 1), F4 and F5 run the invoice form and the lists as filing does (func_arg, modal_flag 1,
// run_program), F6 the receipt for invoice 1001.
const char launcher_screen[] = R"(screen Launcher
number 9390
libraries probe
when (key:313) #1,73,0 zrk115 1001 1003
when (key:314) probe,file_invoice
when (key:315) probe,file_lists
when (key:316) #1,73,0 pos_40 1001
when (key:317) #1,73,0 zrk106 1301 1303
prompt NAME
  text "Name"
  patch 10 10 60 18
  picture "**********"
  mask 70 10 120 18
)";

std::string source(const char *name) {
  std::ifstream in(fs::path(VANTA_SOURCE_DIR) / "data" / "screens" / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What filing does after it files invoice 1003: the program's name in func_arg, typed into.
void run_as_filing(const char *program, const char *number) {
  PWS *w = pws_preamble();
  std::strcpy(w->last_doc_key, number);
  std::strcpy(w->last_doc_key2, number);
  std::strcpy(w->func_arg, program);
  w->modal_flag = 1;
  sb_run_program();
}
int32_t file_invoice(const char *) {
  run_as_filing("zrk115", "1003");
  return 0;
}
int32_t file_lists(const char *) {
  run_as_filing("zrk155", "1001");
  return 0;
}
const sb_export probe_exports[] = {{1, "file_invoice", file_invoice},
                                   {2, "file_lists", file_lists}};

// Invoices 1001 and 1003 are on file; 1002 is not. Checks 1301 and 1303 too, 1302 not.
int32_t reader(char kind, const char *number, rpg_document *doc) {
  if (kind == rpg_paycheck) {
    if (std::strcmp(number, "1301") && std::strcmp(number, "1303")) return rpg_read_missing;
    *doc = rpg_document{};
    doc->kind = rpg_paycheck;
    std::strcpy(doc->number, number);
    std::strcpy(doc->date, "12/28/2026");
    std::strcpy(doc->customer, "E1");
    std::strcpy(doc->bill_to.name, "Pat Smith");
    doc->line_count = 1;
    doc->lines[0] = {"", "Regular", 100000, 1000000, 100000};
    doc->subtotal = doc->total = 100000;
    std::strcpy(doc->note[0], "ONE THOUSAND AND 00/100");
    return rpg_read_ok;
  }
  if (kind != rpg_invoice || (std::strcmp(number, "1001") && std::strcmp(number, "1003")))
    return rpg_read_missing;
  fill_sample_invoice(doc, number);
  return rpg_read_ok;
}

std::mutex pages_lock;
std::vector<std::string> first_rows;  // the top rows of each page the sink got, one text
void keep(void *, PWS *, const rpt_state *, const char *text, int32_t rows, int32_t width) {
  std::lock_guard<std::mutex> g(pages_lock);
  std::string top;
  for (int32_t r = 0; r < std::min(rows, 12); ++r) {
    const char *row = text + size_t(r) * size_t(width);
    top.append(row, strnlen(row, size_t(width)));
    top += '\n';
  }
  first_rows.push_back(top);
}

class report_programs : public ::testing::Test {
 protected:
  void SetUp() override {
    msg_log_clear();
    ASSERT_EQ(sb_register_exports(lib_probe, "probe", probe_exports, 2), sb_ok);
    char name[] = "/tmp/vanta_reports_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    const std::string zrk115 = source("zrk115.scr"), zrk155 = source("zrk155.scr"),
                      pos_40 = source("pos_40.scr"), zrk106 = source("zrk106.scr");
    ASSERT_FALSE(zrk115.empty() || zrk155.empty() || pos_40.empty() || zrk106.empty());
    const char *sources[] = {launcher_screen, zrk115.c_str(), zrk155.c_str(), pos_40.c_str(),
                             zrk106.c_str()};
    ASSERT_EQ(session_make_company(folder_.c_str(), "ACME", sources, 5), session_ok)
        << msg_log_text(0);
    rpg_set_reader(reader);
    const rpt_page_sink sink{keep, nullptr};
    rpt_set_page_sink(&sink);
    first_rows.clear();
    session_options o{};
    o.company = folder_.c_str();
    ASSERT_EQ(session_start(&o, &s_), session_ok) << msg_log_text(0);
  }
  void TearDown() override {
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    rpt_set_page_sink(nullptr);
    rpg_set_reader(nullptr);
    sb_unregister_exports(lib_probe);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string value(PWS *w, const char *label) {
    char v[200] = {};
    session_value(s_, w, session_prompt(s_, w, label), 1, v, sizeof v);
    return v;
  }
  void key(PWS *w, uint16_t code) {
    ASSERT_EQ(session_key(s_, w, code), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }

  // The screen the launcher opened once it waits for its keys.
  PWS *follow(PWS *launcher, const char *name) {
    PWS *child = nullptr;
    EXPECT_EQ(session_follow(s_, launcher, session_wait_ms, &child), session_idle)
        << msg_log_text(0);
    EXPECT_NE(child, nullptr);
    if (child) {
      EXPECT_STREQ(child->screen_name, name);
    }
    return child;
  }
  void type(PWS *w, const char *text) {
    ASSERT_EQ(session_keys(s_, w, text), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  size_t pages() {
    std::lock_guard<std::mutex> g(pages_lock);
    return first_rows.size();
  }

  std::string folder_;
  session *s_ = nullptr;
  ScriptGuard guard_;
};

TEST_F(report_programs, AClassOneEntryStartsTheInvoiceFormUnderItsScreen) {
  PWS *launcher = nullptr;
  ASSERT_EQ(session_open(s_, "Launcher", &launcher), session_ok);
  ASSERT_EQ(session_key(s_, launcher, ui_key_f1 + 2), session_ok);
  PWS *form = nullptr;
  ASSERT_EQ(session_follow(s_, launcher, session_wait_ms, &form), session_idle) << msg_log_text(0);
  ASSERT_NE(form, nullptr);
  EXPECT_STREQ(form->screen_name, "ZRK115");
  EXPECT_EQ(value(form, "FROM"), "1001");
  EXPECT_EQ(value(form, "TO"), "1003");
  EXPECT_EQ(session_prompt(s_, form, "FROM"), 34) << "the filing programs reach it by number";
  EXPECT_EQ(session_prompt(s_, form, "TO"), 35);
  EXPECT_EQ(session_prompt(s_, form, "FORMS"), 36) << "two Down keys from the first invoice";

  // F3 asks first for three invoices; Y answers and prints.
  key(form, ui_key_f1 + 2);
  EXPECT_TRUE(form->pws_flags9 & pws9_no_link_hover) << "the question is up";
  EXPECT_EQ(form->cur_prompt, session_prompt(s_, form, "ASK"));
  EXPECT_TRUE(first_rows.empty());
  ASSERT_EQ(session_keys(s_, form, "Y"), session_ok);
  ASSERT_EQ(session_wait(s_, form, session_wait_ms), session_idle);
  EXPECT_FALSE(form->pws_flags9 & pws9_no_link_hover);
  {
    std::lock_guard<std::mutex> g(pages_lock);
    ASSERT_EQ(first_rows.size(), 2u);
    EXPECT_NE(first_rows[0].find("Invoice 1001"), std::string::npos) << first_rows[0];
    EXPECT_NE(first_rows[1].find("Invoice 1003"), std::string::npos) << first_rows[1];
  }
  EXPECT_NE(msg_log_find("Invoice 1002 is not on file."), -1);
  EXPECT_EQ(value(form, "!ND"), "2 of 3");
  EXPECT_EQ(value(form, "!ST"), "Printed 2 invoices.");
  EXPECT_NE(value(form, "!R1").find("INVOICE"), std::string::npos) << "the last page is shown";

  // F9 closes the screen and the launcher goes on.
  ASSERT_EQ(session_key(s_, form, ui_key_f1 + 8), session_ok);
  EXPECT_EQ(session_wait(s_, form, session_wait_ms), session_ended);
  EXPECT_EQ(session_wait(s_, launcher, session_wait_ms), session_idle);
  EXPECT_FALSE(session_has_ended(s_, launcher));
}

// The paychecks' program prints a range of check numbers as the invoice form prints invoices:
// one check after the other, a missing one said, the screen's status counting them.
TEST_F(report_programs, TheChecksProgramPrintsARangeOfCheckNumbers) {
  PWS *launcher = nullptr;
  ASSERT_EQ(session_open(s_, "Launcher", &launcher), session_ok);
  ASSERT_EQ(session_key(s_, launcher, ui_key_f1 + 6), session_ok);
  PWS *form = follow(launcher, "ZRK106");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(value(form, "FROM"), "1301");
  EXPECT_EQ(value(form, "TO"), "1303");
  EXPECT_EQ(value(form, "!F"), "Paycheck");
  key(form, ui_key_f1 + 2);
  EXPECT_EQ(value(form, "!ST"), "Print 3 checks?");
  type(form, "Y");
  {
    std::lock_guard<std::mutex> g(pages_lock);
    ASSERT_EQ(first_rows.size(), 2u);
    EXPECT_NE(first_rows[0].find("Check 1301"), std::string::npos) << first_rows[0];
    EXPECT_NE(first_rows[0].find("PAYCHECK"), std::string::npos) << first_rows[0];
    EXPECT_NE(first_rows[1].find("Check 1303"), std::string::npos) << first_rows[1];
  }
  EXPECT_NE(msg_log_find("Check 1302 is not on file."), -1);
  EXPECT_EQ(value(form, "!ND"), "2 of 3");
  EXPECT_EQ(value(form, "!ST"), "Printed 2 checks.");
  ASSERT_EQ(session_key(s_, form, ui_key_f1 + 8), session_ok);
  EXPECT_EQ(session_wait(s_, form, session_wait_ms), session_ended);
}

}  // namespace

namespace {

TEST_F(report_programs, FilingTypesIntoTheProgramsItStartsByName) {
  PWS *launcher = nullptr;
  ASSERT_EQ(session_open(s_, "Launcher", &launcher), session_ok);

  // The invoice just filed: 313 prints it at once (no question for one), 319 closes.
  ASSERT_EQ(session_key(s_, launcher, ui_key_f1 + 3), session_ok);
  PWS *form = follow(launcher, "ZRK115");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(value(form, "FROM"), "1003");
  key(form, ui_key_f1 + 2);
  EXPECT_FALSE(form->pws_flags9 & pws9_no_link_hover) << "nothing asked for one invoice";
  EXPECT_EQ(pages(), 1u);
  ASSERT_EQ(session_key(s_, form, ui_key_f1 + 8), session_ok);
  EXPECT_EQ(session_wait(s_, form, session_wait_ms), session_ended);

  // The seed invoice's letters: Down, Down to the forms, then "IPA" prints the invoice form, the
  // picking list and the packing slip of the invoice, in that order; a letter the prompt does
  // not take leaves it at the invoice form.
  struct Forms {
    const char *typed;
    std::vector<const char *> printed;  // a title on each page, in order
    const char *status;
  };
  const Forms forms[] = {{"IPA", {"INVOICE", "PICKING LIST", "PACKING SLIP"}, "Printed 1 invoice."},
                         {"A", {"PACKING SLIP"}, "Printed 1 invoice."},
                         {"PI", {"INVOICE", "PICKING LIST"}, "Printed 1 invoice."},
                         {"x", {"INVOICE"}, "Printed 1 invoice."}};
  for (const Forms &f : forms) {
    SCOPED_TRACE(f.typed);
    ASSERT_EQ(session_wait(s_, launcher, session_wait_ms), session_idle);
    ASSERT_EQ(session_key(s_, launcher, ui_key_f1 + 3), session_ok);
    PWS *seed = follow(launcher, "ZRK115");
    ASSERT_NE(seed, nullptr);
    {
      std::lock_guard<std::mutex> g(pages_lock);
      first_rows.clear();
    }
    key(seed, ui_key_down);
    key(seed, ui_key_down);
    EXPECT_EQ(seed->cur_prompt, 36);
    type(seed, f.typed);
    key(seed, ui_key_f1 + 2);
    {
      std::lock_guard<std::mutex> g(pages_lock);
      ASSERT_EQ(first_rows.size(), f.printed.size());
      for (size_t i = 0; i < f.printed.size(); ++i) {
        EXPECT_NE(first_rows[i].find(f.printed[i]), std::string::npos) << first_rows[i];
        EXPECT_NE(first_rows[i].find("1003"), std::string::npos) << first_rows[i];
      }
    }
    EXPECT_EQ(value(seed, "!ST"), f.status);
    ASSERT_EQ(session_key(s_, seed, ui_key_f1 + 8), session_ok);
    EXPECT_EQ(session_wait(s_, seed, session_wait_ms), session_ended);
  }

  // The lists: Down, Down, "I", Down, "1", then 313 and 319, as the filing programs type them.
  ASSERT_EQ(session_wait(s_, launcher, session_wait_ms), session_idle);
  ASSERT_EQ(session_key(s_, launcher, ui_key_f1 + 4), session_ok);
  PWS *lists = follow(launcher, "ZRK155");
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(lists->cur_prompt, 33);
  EXPECT_EQ(session_prompt(s_, lists, "VARIANT"), 36);
  const char *steps[] = {"down", "down", "O", "down", "2"};
  for (const char *step : steps) {
    if (std::strcmp(step, "down") == 0)
      key(lists, ui_key_down);
    else
      type(lists, step);
  }
  EXPECT_EQ(lists->cur_prompt, 36);
  EXPECT_EQ(value(lists, "KIND"), "O");
  key(lists, ui_key_f1 + 2);
  EXPECT_EQ(value(lists, "VARIANT"), "2");
  EXPECT_NE(msg_log_find("Order 1001 is not on file."), -1) << "orders are read as orders";
  // Invoices, the packing slip.
  key(lists, ui_key_up);
  type(lists, "I");
  key(lists, ui_key_f1 + 2);
  EXPECT_EQ(value(lists, "!ST"), "Printed 1 invoice.");
  {
    std::lock_guard<std::mutex> g(pages_lock);
    ASSERT_EQ(first_rows.size(), 2u);
    EXPECT_NE(first_rows[1].find("PACKING SLIP"), std::string::npos) << first_rows[1];
  }
  ASSERT_EQ(session_key(s_, lists, ui_key_f1 + 8), session_ok);
  EXPECT_EQ(session_wait(s_, lists, session_wait_ms), session_ended);
}

TEST_F(report_programs, TheReceiptPrintsAsItStartsAndCloses) {
  PWS *launcher = nullptr;
  ASSERT_EQ(session_open(s_, "Launcher", &launcher), session_ok);
  ASSERT_EQ(session_key(s_, launcher, ui_key_f1 + 5), session_ok);
  ASSERT_EQ(session_wait(s_, launcher, session_wait_ms), session_idle);
  ASSERT_EQ(pages(), 1u);
  std::lock_guard<std::mutex> g(pages_lock);
  EXPECT_NE(first_rows[0].find("RECEIPT"), std::string::npos) << first_rows[0];
}

}  // namespace
