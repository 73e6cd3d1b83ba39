// The check register of the demo company's forms: the form the builder puts into the company
// folder, designed again in the report designer "RG_REPORT" opened from the menu (a page
// header, three columns, a subtotal and a launch prompt of two dates), saved with F10 equal to
// the shipped form, and run on paychecks filed in the test: the PDF holds the header, the
// checks of the dates typed into its launch screen and nothing else, and their total.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/transact.h"
#include "get/accounts.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "programs/common/paycheck_record.h"
#include "report/script/engine_records.h"
#include "report/script/launch_screen.h"
#include "report/script/report_print.h"
#include "report/script/runner.h"
#include "screen/drive/drive.h"
#include "testsupport/demo_env.h"
#include "testsupport/pdf_tools.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t key_f10 = 320, key_next_page = 455;
constexpr char prefix[] = "demo_check_register_";
constexpr char form_name[] = "CHECKREG";

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every "{folder}" of the shipped form put as the company folder.
std::string with_folder(std::string text, const std::string &folder) {
  for (size_t at = text.find("{folder}"); at != std::string::npos;
       at = text.find("{folder}", at + folder.size()))
    text.replace(at, 8, folder);
  return text;
}

// Keys the launch screen takes, one after the other.
class typed_keys : public script::launch_keys {
 public:
  explicit typed_keys(std::vector<script::launch_key> k) : keys_(std::move(k)) {}
  bool next(script::launch_key *k) override {
    if (at_ >= keys_.size()) return false;
    *k = keys_[at_++];
    return true;
  }
  void shown(const script::launch_screen &s) override { seen.push_back(s); }
  std::vector<script::launch_screen> seen;

 private:
  std::vector<script::launch_key> keys_;
  size_t at_ = 0;
};

class CheckRegister : public demo_env::menu_session_test<prefix> {
 protected:
  fs::path company() const { return dir_ / "company"; }
  int16_t db() const { return static_cast<int16_t>(globals_block()->current_db); }

  // The address of the first record of the table whose field 1 is key; 0 when none.
  int64_t find(const char *table, const std::string &key) {
    const int16_t file = static_cast<int16_t>(dadfil(db(), table));
    memory_module *index = file ? idx_open(db(), file, 1) : nullptr;
    if (!index) return 0;
    uint8_t k[256] = {};
    int64_t found = 0;
    for (int64_t dma = ixbest(db(), index, k); dma && !found; dma = ixstep(db(), index, k, 1)) {
      memory_module *r = rcred(db(), low_word(dma), high_word(dma));
      if (!r) continue;
      std::string id = fld_text(r, 1, 1);
      id = id.substr(0, id.find('\xFF'));
      if (id == key) found = dma;
      sb_free_module(r);
    }
    sb_free_module(index);
    return found;
  }

  // A paycheck filed as the paycheck programs file one: the record of its number, then its
  // journal entry (the wages a debit, the net pay a credit of the cash account) on the day,
  // for the employee's name, and the entry's address and the number of its net line kept.
  void file_check(const char *number, const char *employee, uint16_t day, int64_t gross,
                  int64_t net) {
    const uint16_t file = pj_file(db());
    ASSERT_NE(file, 0);
    memory_module *r = rcalc(db(), file);
    ASSERT_NE(r, nullptr);
    fld_put(r, pj_field::number, 1, number);
    const int64_t at = rcwrt(db(), r);
    ASSERT_GT(at, 0);
    const int64_t wages = find(get_gl_table, "6100"), cash = find(get_gl_table, "1000");
    const int64_t withheld = find(get_gl_table, "2200");
    ASSERT_TRUE(wages && cash && withheld);
    const trn_line lines[] = {{gross, wages, {}, 0},
                              {net - gross, withheld, {}, 0},
                              {-net, cash, {}, 0},
                              {0, trn_end_of_lines, {}, 0}};
    trn_block head{};
    head.name = find(get_name_table, employee);
    ASSERT_NE(head.name, 0) << employee;
    head.document = at;
    head.flags = trn_flag_posted;
    head.date = day;
    head.type = trn_type_paycheck;
    head.lines = lines;
    const int64_t entry = trn_post(db(), static_cast<int32_t>(dadfil(db(), trn_table_name)), &head);
    ASSERT_GT(entry, 0);
    fld_put_dint(r, pj_field::number, 1, static_cast<uint32_t>(entry),
                 static_cast<uint32_t>(static_cast<uint64_t>(entry) >> 32));
    fld_put(r, pj_field::net_line, 0, "3");
    ASSERT_NE(rcwrt(db(), r), 0);
    sb_free_module(r);
  }

  // Clicks line `line` of the prompt labelled label on the designer (its page shown) and types
  // the text, leaving the prompt with Tab.
  void type_at(PWS *w, const char *label, uint16_t line, const std::string &text) {
    const uint16_t n = session_prompt(s_, w, label);
    ASSERT_NE(n, 0) << label;
    const prompt_rec *p = w->prompt_recs[n];
    ASSERT_NE(p, nullptr) << label;
    const int32_t lines = p->page_lines ? p->page_lines : 1;
    const int32_t inner = p->mask.height - p->mask.edge_top - p->mask.edge_bottom;
    const int32_t x = p->mask.x + p->mask.width / 2;
    const int32_t y = p->mask.y + p->mask.edge_top + inner * (line - 1) / lines + inner / lines / 2;
    auto *window = static_cast<ui_window *>(w->hwnd.load());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_down, x, y, 0), ui_ok);
    ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_up, x, y, 0), ui_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    ASSERT_EQ(w->cur_prompt, n) << label;
    keys(w, text + "\t");
  }
};

}  // namespace

TEST_F(CheckRegister, DesignedInTheDesignerItIsTheShippedFormAndPrintsTheDatesTyped) {
  own_config_folder();
  const std::string folder = company().string();
  const std::string shipped = slurp(fs::path(DEMO_SOURCES) / "forms" / "CHECKREG.R$G");
  EXPECT_FALSE(shipped.empty());
  const fs::path form = company() / (std::string(form_name) + ".R$G");
  // The builder put the form where the designer opens: the company's folder.
  EXPECT_EQ(slurp(form), with_folder(shipped, folder));
  fs::remove(form);

  // Two checks in the first half of December, one before and one after it.
  file_check("2001", "E100", str_date_from_ymd(2026, 12, 4), 148000, 112345);
  file_check("2002", "E100", str_date_from_ymd(2026, 11, 27), 200000, 150010);
  file_check("2003", "E100", str_date_from_ymd(2026, 12, 11), 200000, 150020);
  file_check("2004", "E100", str_date_from_ymd(2026, 12, 18), 148000, 112399);

  PWS *w = open_from_menu(std::string(26, '\t').append("\r").c_str(), "RG_REPORT");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(value(w, "DIR"), folder);
  // Page 1: the title and the file name (a new form).
  type_at(w, "TI", 1, "Check register");
  session_answer("Y");  // "File does not exist - Create it"
  type_at(w, "FN", 1, form_name);
  // Page 2, the page header: the title centred on row 1, the page number at the right.
  key(w, key_next_page);
  type_at(w, "F2", 1, "1");
  type_at(w, "C1", 1, "C");
  type_at(w, "M1", 1, "Check register");
  type_at(w, "F2", 2, "2");
  type_at(w, "C1", 2, "60");
  type_at(w, "D1", 2, "_PAGE");
  type_at(w, "M1", 2, "Page ###");
  type_at(w, "F2", 3, "3");
  type_at(w, "C1", 3, "1");
  type_at(w, "D1", 3, "titlebar");
  // Page 3, the body: the check number, the employee and the net pay, each with its title;
  // the net pay adds up into the total.
  key(w, key_next_page);
  type_at(w, "C6", 1, "1");
  type_at(w, "D2", 1, "CHECK NUMBER OF PJ");
  type_at(w, "M2", 1, "'XXXXXXXX'");
  type_at(w, "T1", 1, "Check");
  type_at(w, "C6", 2, "12");
  type_at(w, "D2", 2, "EMPLOYEE OF PJ");
  type_at(w, "M2", 2, "'XXXXXXXXXXXXXXXXXXXXXXXXX'");
  type_at(w, "T1", 2, "Employee");
  type_at(w, "C6", 3, "40");
  type_at(w, "D2", 3, "NET PAY OF PJ");
  type_at(w, "A1", 3, "net_total");
  type_at(w, "M2", 3, "###,###.##");
  type_at(w, "T1", 3, "Net pay");
  // Page 4, the subtotal: the finish, a line before it.
  key(w, key_next_page);
  type_at(w, "N1", 1, "23");
  // The screen shows one item of a subtotal: the text, then the total placed under the net
  // pay by the markup in the mask.
  type_at(w, "R2", 1, "1");
  type_at(w, "C2", 1, "12");
  type_at(w, "D5", 1, "net_total");
  type_at(w, "M3", 1, "Total of the checks<<x39>>###,###.##");
  // Page 5: the select file, the variables and the filter on the launch screen's dates.
  key(w, key_next_page);
  type_at(w, "S1", 1, "PJ");
  type_at(w, "VT", 1, "word");
  type_at(w, "VN", 1, "netl");
  type_at(w, "VT", 2, "unsigned");
  type_at(w, "VN", 2, "from_day,to_day");
  type_at(w, "D7", 1, "CHECK DATE OF PJ");
  type_at(w, "O2", 1, ">=");
  type_at(w, "D8", 1, "from_day");
  type_at(w, "O4", 1, "AND");
  type_at(w, "D7", 2, "CHECK DATE OF PJ");
  type_at(w, "O2", 2, "<=");
  type_at(w, "D8", 2, "to_day");
  key(w, key_next_page);
  // Page 6: the launch screen's two dates, each a text and its input beside it.
  const struct { const char *row, *text; } dates[] = {{"40", "From date"}, {"70", "To date"}};
  for (uint16_t l = 1; l <= 2; ++l) {
    const auto &d = dates[l - 1];
    for (const auto &[label, typed] :
         std::vector<std::pair<const char *, std::string>>{{"R3", d.row},
                                                           {"C3", "20"},
                                                           {"WP", "100"},
                                                           {"DP", "20"},
                                                           {"M4", d.text},
                                                           {"R4", d.row},
                                                           {"C4", "130"},
                                                           {"WM", "100"},
                                                           {"DM", "20"},
                                                           {"M5", "##/##/####"}})
      type_at(w, label, l, typed);
  }
  // The free-form code: the launch screen's dates as days when the report begins, the net
  // line read before each check prints.
  type_at(w, "FF", 1, "4");
  type_at(w, "FC", 1, "from_day = datefunc($prompt 01 of rg_report$)");
  type_at(w, "FC", 2, "to_day = datefunc($prompt 02 of rg_report$)");
  type_at(w, "FF", 3, "21");
  type_at(w, "FC", 3, "netl = word($NET LINE OF PJ$)");
  key(w, key_f10);
  EXPECT_GE(msg_log_find("Report Form Is Saved."), 0);
  const std::string saved = slurp(form);
  if (getenv("DEMO_WRITE_FORMS")) {
    std::string golden = saved;
    for (size_t at = golden.find(folder); at != std::string::npos; at = golden.find(folder, at + 8))
      golden.replace(at, folder.size(), "{folder}");
    std::ofstream(fs::path(DEMO_SOURCES) / "forms" / "CHECKREG.R$G", std::ios::binary) << golden;
  }
  EXPECT_EQ(saved, with_folder(shipped, folder));
  leave(w);

  // The program of the form, compiled and run: the dates typed into its launch screen, then F10.
  std::vector<script::form_line> program;
  ASSERT_TRUE(script::form_program(saved, &program));
  script::program p;
  ASSERT_TRUE(p.load(form_name, program, db())) << p.message();
  script::engine_records records(db());
  p.set_records(&records);
  typed_keys launch({{script::launch_key_kind::text, "12012026"},
                     {script::launch_key_kind::tab, ""},
                     {script::launch_key_kind::text, "12152026"},
                     {script::launch_key_kind::f10, ""}});
  p.set_launch_keys(&launch);
  std::string pdf;
  {
    script::rptrun_report report("A");
    p.set_report(&report);
    ASSERT_TRUE(p.run()) << p.message();
    EXPECT_FALSE(report.failed());
    report.end();
    pdf = report.output_path();
  }
  EXPECT_EQ(p.status(), "Done");
  msg_log_clear();  // the report run time's page counts and where the PDF went
  ASSERT_FALSE(pdf.empty());
  // Where the demo's forms go: the company's folder "printed".
  EXPECT_EQ(fs::path(pdf).parent_path(), company() / "printed");
  const std::string text = pdf_page_text(pdf, 1);
  for (const char *want :
       {"Check register", "Check", "Employee", "Net pay", "2001", "2003", "Dana Fields", "1,123.45",
        "1,500.20", "Total of the checks", "2,623.65"})
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
  for (const char *not_there : {"2002", "2004", "1,500.10", "1,123.99"})
    EXPECT_EQ(text.find(not_there), std::string::npos) << not_there << " in\n" << text;
}
