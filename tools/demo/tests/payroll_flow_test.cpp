// The demo company's payroll from its menu, end to end: Sam Keller's time ticket of the last pay
// period keyed (a line on the job 91 of the labor item, a long day split into overtime) and
// filed, which posts the job's labor; the batch of paychecks made with F4 (Dana Fields' standard
// hours, Lee Porter's ticket of the demo, Maria Santos' salary, Sam's ticket), Dana's hours
// edited and the batch filed with "YES"; the checks of the numbers the batch assigned printed
// through "zrk106", started from the Task box. The records: the paychecks and their entries,
// the tickets marked paid by them, the employees' year-to-date figures, a ledger that balances,
// the labor on the job; and the checks' PDF shows each employee's name and net.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/transact.h"
#include "platform/print/print_job.h"
#include "platform/ui/keys.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/paycheck_record.h"
#include "programs/common/ticket_record.h"
#include "programs/job/job_record.h"
#include "record/integrity.h"
#include "testsupport/cups_server.h"
#include "testsupport/demo_env.h"
#include "testsupport/pdf_tools.h"

namespace fs = std::filesystem;

namespace {

constexpr char prefix[] = "demo_payroll_";

std::string text_of(const char *t) {
  std::string s = t ? t : "";
  return s.substr(0, s.find('\xFF'));
}

// The forms print as PDFs into the company's folder "printed", on a print server of the test's
// own; the work date is the day after the pay period of the demo's tickets ended and two more.
class PayrollFlow : public demo_env::menu_session_test<prefix> {
 protected:
  void SetUp() override {
    own_config_folder();
    cups_ = std::make_unique<CupsServer>(std::vector<std::string>{"office"});
    ASSERT_TRUE(cups_->running());
    prn_set_server(cups_->address().c_str());
    fs::create_directories(dir_ / "stations");
    acc_set_station_folder((dir_ / "stations").c_str());
    ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);
    demo_env::menu_session_test<prefix>::SetUp();
    globals_block()->work_date = str_date_from_ymd(2026, 12, 30);
  }
  void TearDown() override {
    demo_env::menu_session_test<prefix>::TearDown();
    acc_set_station_folder(nullptr);
    prn_set_server("");
    cups_.reset();
  }
  int16_t db() const { return static_cast<int16_t>(globals_block()->current_db); }

  // Tab on the screen of w until the cursor is on the prompt labelled label, line line, as a
  // user goes to a cell; a failure when it never gets there.
  void to(PWS *w, const char *label, uint16_t line = 1) {
    const uint16_t p = session_prompt(s_, w, label);
    ASSERT_NE(p, 0) << label;
    std::string path;
    for (int i = 0; i < 80; ++i) {
      if (w->cur_prompt == p && w->cur_line == line) return;
      path += " " + std::to_string(w->cur_prompt) + "." + std::to_string(w->cur_line);
      // Tab goes along a line's cells, Down to the line below in the same column.
      if (w->cur_prompt == p && w->cur_line < line) {
        ASSERT_NO_FATAL_FAILURE(key(w, ui_key_down));
      } else {
        ASSERT_NO_FATAL_FAILURE(keys(w, "\t"));
      }
    }
    FAIL() << "the cursor never came to " << label << " " << line << " (" << p << "):" << path;
  }
  // Goes to the cell and types the text into it, then Tab (or the key given: Enter goes on to
  // the next line).
  void type_at(PWS *w, const char *label, uint16_t line, const std::string &text,
               const char *then = "\t") {
    ASSERT_NO_FATAL_FAILURE(to(w, label, line));
    ASSERT_NO_FATAL_FAILURE(keys(w, text + then));
  }
  // The column of the prompt over lines 1 to n, "|" between them.
  std::string column(PWS *w, const char *label, uint16_t n) {
    std::string out;
    for (uint16_t l = 1; l <= n; ++l) out += (l > 1 ? "|" : "") + value(w, label, l);
    return out;
  }

  // The record at dma (the caller frees it).
  memory_module *read(int64_t dma) { return rcred(db(), low_word(dma), high_word(dma)); }
  // Each record of the table, through its first index.
  template <typename F>
  void for_each(const char *table, F f) {
    const int16_t file = static_cast<int16_t>(dadfil(db(), table));
    memory_module *index = file ? idx_open(db(), file, 1) : nullptr;
    ASSERT_NE(index, nullptr) << table;
    uint8_t key[256] = {};
    for (int64_t dma = ixbest(db(), index, key); dma; dma = ixstep(db(), index, key, 1)) {
      memory_module *r = read(dma);
      if (!r) continue;
      f(r, dma);
      sb_free_module(r);
    }
    sb_free_module(index);
  }
  // The address of the record of the table whose field 1 is text.
  int64_t find(const char *table, const std::string &text) {
    int64_t out = 0;
    for_each(table, [&](memory_module *r, int64_t dma) {
      if (text_of(fld_text(r, 1, 1)) == text) out = dma;
    });
    return out;
  }
  // The G/L account number of each account address.
  std::map<int64_t, std::string> account_numbers() {
    std::map<int64_t, std::string> out;
    for_each(get_gl_table,
             [&](memory_module *r, int64_t dma) { out[dma] = text_of(fld_text(r, 1, 1)); });
    return out;
  }
  // The lines of the entry at dma by account number; the entry's lines must add up to 0.
  std::map<std::string, int64_t> entry(int64_t dma, trn_entry *head = nullptr) {
    std::map<std::string, int64_t> out;
    const std::map<int64_t, std::string> numbers = account_numbers();
    trn_entry h{};
    std::vector<trn_line> lines(trn_max_lines + 1);
    EXPECT_EQ(trn_read(db(), dma, &h, lines.data(), trn_max_lines), 0);
    int64_t sum = 0;
    for (int32_t i = 0; i < h.line_count; ++i) {
      const trn_line &l = lines[static_cast<size_t>(i)];
      const auto a = numbers.find(l.account);
      out[a == numbers.end() ? "?" : a->second] += l.amount;
      sum += l.amount;
    }
    EXPECT_EQ(sum, 0) << "the entry balances";
    if (head) *head = h;
    return out;
  }
  // Every entry of the journal that counts, summed by account; each balances, and so does the
  // ledger; every account's balance is the ledger's sum.
  std::map<std::string, int64_t> ledger() {
    std::map<std::string, int64_t> sum;
    for_each(trn_table_name, [&](memory_module *, int64_t dma) {
      trn_entry head{};
      const std::map<std::string, int64_t> lines = entry(dma, &head);
      if (head.state & trn_state_voided) return;
      for (const auto &[a, amount] : lines) sum[a] += amount;
    });
    int64_t total = 0;
    for (const auto &[a, amount] : sum) total += amount;
    EXPECT_EQ(total, 0) << "the ledger balances";
    for_each(get_gl_table, [&](memory_module *r, int64_t) {
      const std::string n = text_of(fld_text(r, 1, 1));
      const auto s = sum.find(n);
      EXPECT_EQ(fld_dint(r, trn_gl_item_balance, trn_gl_balance_width),
                s == sum.end() ? 0 : s->second)
          << n;
    });
    std::map<std::string, int64_t> nonzero;
    for (const auto &[a, amount] : sum)
      if (amount) nonzero[a] = amount;
    return nonzero;
  }
  // The payroll record of the employee whose name's code is code.
  int64_t payroll_of(const char *code) {
    const int64_t name = find(get_name_table, code);
    memory_module *n = name ? read(name) : nullptr;
    const int64_t pay = n ? fld_dint(n, 3, 1) : 0;
    if (n) sb_free_module(n);
    return pay;
  }
  int64_t ytd(const char *code, int16_t item) {
    memory_module *p = read(payroll_of(code));
    if (!p) return -1;
    const int64_t v = item == emp_item::last_paid ? emp_u16(p, item) : emp_i32(p, item);
    sb_free_module(p);
    return v;
  }
  // The text of every page of the PDFs in the company's folder "printed", once there are some
  // and neither their number nor their sizes change any more; "\f" ends each page.
  std::string printed() {
    std::vector<fs::path> out;
    uintmax_t last = 0;
    for (int i = 0; i < 150; ++i) {
      out.clear();
      std::error_code ec;
      for (const auto &f : fs::directory_iterator(dir_ / "company" / "printed", ec))
        if (f.path().extension() == ".pdf") out.push_back(f.path());
      std::sort(out.begin(), out.end());
      uintmax_t size = out.size() << 32;
      for (const fs::path &p : out) size += fs::file_size(p, ec);
      if (!out.empty() && size == last) break;
      last = size;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::string text;
    for (const fs::path &p : out)
      for (int page = 1; page <= pdf_pages(p.string()); ++page)
        text += pdf_page_text(p.string(), page) + "\f";
    return text;
  }

  std::unique_ptr<CupsServer> cups_;
};

// A paycheck as the test reads it back: its entry by account, its employee's name code, its
// net and the ticket it was made from.
struct paid {
  std::string employee;
  int64_t net = 0, ticket = 0;
  std::map<std::string, int64_t> lines;
};

TEST_F(PayrollFlow, TicketKeyedBatchPaidAndItsChecksPrinted) {
  const std::map<std::string, int64_t> before = ledger();
  // The time ticket, 18 lines down the menu: Sam Keller (E400) for the period of 12/14 to
  // 12/27/2026.
  PWS *tt = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "TIMETICKET");
  ASSERT_NE(tt, nullptr);
  ASSERT_NO_FATAL_FAILURE(keys(tt, "E400\t"));
  EXPECT_EQ(said(), std::vector<std::string>{});
  ASSERT_NO_FATAL_FAILURE(type_at(tt, "SD", 1, "12142026"));
  ASSERT_NO_FATAL_FAILURE(type_at(tt, "ED", 1, "12272026"));
  // Line 1: six hours of installation on the job 91 (the account 6100+91).
  ASSERT_NO_FATAL_FAILURE(type_at(tt, "DT", 1, "122126"));
  ASSERT_NO_FATAL_FAILURE(type_at(tt, "CA", 1, "INSTALL"));
  ASSERT_NO_FATAL_FAILURE(type_at(tt, "UN", 1, "6.00"));
  ASSERT_NO_FATAL_FAILURE(type_at(tt, "GL", 1, "6100+91", "\r"));
  EXPECT_EQ(said(), std::vector<std::string>{});
  // Line 2: ten hours in the shop (its account typed over the job's, which the line above
  // gives it), two of them over the day's eight: the screen offers an overtime line, which is
  // taken.
  ASSERT_NO_FATAL_FAILURE(type_at(tt, "DT", 2, "122226"));
  EXPECT_EQ(value(tt, "GL", 2), "6100+91") << "the line above's account";
  ASSERT_NO_FATAL_FAILURE(type_at(tt, "GL", 2, "6100"));
  msg_script_expect("Overtime this date - make O/T line", "Y");
  ASSERT_NO_FATAL_FAILURE(type_at(tt, "UN", 2, "10.00"));
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(column(tt, "UN", 3), "600|800|200");
  EXPECT_EQ(column(tt, "RT", 3), "2000|2000|3000");
  EXPECT_EQ(column(tt, "CD", 3), "||1");
  EXPECT_EQ(value(tt, "WC", 1), "INSTALL") << "the labor item's class";
  EXPECT_EQ(value(tt, "TH"), "1600");
  EXPECT_EQ(value(tt, "TW"), "34000");
  EXPECT_EQ(complaints(), std::vector<std::string>{"Overtime this date - make O/T line"});
  ASSERT_NO_FATAL_FAILURE(key(tt, ui_key_f1 + 9));  // F10 files it
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  EXPECT_EQ(value(tt, "@"), "Add:") << "a new ticket";
  leave(tt);

  // The ticket filed, unpaid, with its labor posted: the job's cost (six hours of the labor
  // item at 24.00) into work in progress, the wages (at Sam's 20.00) off the wages and the
  // rest as overhead applied; the job lists the ticket.
  const int64_t sam = find(get_name_table, "E400");
  const int64_t sams_ticket = tt_first_ticket_of(db(), sam);
  ASSERT_NE(sams_ticket, 0);
  const int64_t job = find(get_job_table, "91");
  ASSERT_NE(job, 0);
  {
    memory_module *t = read(sams_ticket);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(fld_dint(t, tt_field::jobs, 1), job);
    EXPECT_EQ(fld_dint(t, tt_field::flag_word, 2) & tt_flag_paid, 0u);
    const int64_t journal = fld_dint(t, tt_field::pay_codes, 0);
    sb_free_module(t);
    ASSERT_NE(journal, 0) << "the labor posted";
    memory_module *j = read(journal);
    ASSERT_NE(j, nullptr);
    const int64_t posted = fld_dint(j, 1, 1);
    sb_free_module(j);
    EXPECT_EQ(entry(posted),
              (std::map<std::string, int64_t>{{"1300", 14400}, {"6100", -12000}, {"6000", -2400}}));
    memory_module *jr = read(job);
    ASSERT_NE(jr, nullptr);
    EXPECT_EQ(fld_dint(jr, job_fld_tickets, 1), sams_ticket) << "the job lists the ticket";
    sb_free_module(jr);
  }

  // Batch paychecks, six lines further down: the pay end date of the period, F4 makes the
  // batch of every employee of the demo's state and pay frequency.
  PWS *pb = open_from_menu("\t\t\t\t\t\t\r", "PAYBATCH");
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(value(pb, "NO"), "2001");
  EXPECT_EQ(value(pb, "ST"), "WI");
  EXPECT_EQ(value(pb, "PF"), "B");
  ASSERT_NO_FATAL_FAILURE(type_at(pb, "PE", 1, "12272026"));
  EXPECT_EQ(value(pb, "PE"), "12272026");
  ASSERT_NO_FATAL_FAILURE(key(pb, ui_key_f1 + 3));  // F4
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  EXPECT_EQ(column(pb, "LE", 4), "Dana Fields|Lee Porter|Sam Keller|Maria Santos");
  // F2 opens the highlighted paycheck, Dana's: his 80 standard hours (in hundredths, as the
  // screen keeps hours) become 76.
  ASSERT_NO_FATAL_FAILURE(key(pb, ui_key_f1 + 1));
  EXPECT_EQ(value(pb, "EM"), "E100 - Dana Fields");
  EXPECT_EQ(value(pb, "UN", 1), "8000");
  ASSERT_NO_FATAL_FAILURE(type_at(pb, "UN", 1, "7600"));
  ASSERT_NO_FATAL_FAILURE(key(pb, ui_key_f1 + 1));  // F2: back to the list
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  // F10 asks; "YES" files the batch, and the numbers assigned are said.
  msg_script_expect("File now", "YES");
  ASSERT_NO_FATAL_FAILURE(key(pb, ui_key_f1 + 9));
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(complaints(), (std::vector<std::string>{
                              "File now? ({YES}/{NO})",
                              "These check numbers were assigned. Write them down.\r\rRegular "
                              "check numbers:\rStarting: 2001          Ending: 2004"}));
  {
    char next[40] = {};
    smod_next_number(db(), "pj", "no", 1, "", next, 39);
    EXPECT_STREQ(next, "2005") << "the batch's regular checks go on after them";
    // And the workstation's number, which the next batch and the single paycheck offer.
    smod_next_number(db(), "pj", "no", 0, globals_block()->station_id, next, 39);
    EXPECT_STREQ(next, "2005");
  }
  leave(pb);

  // The paychecks 2001 to 2004, one for each employee, each entry in balance.
  std::map<std::string, paid> checks;
  const std::map<int64_t, std::string> codes = [&] {
    std::map<int64_t, std::string> out;
    for (const char *c : {"E100", "E200", "E300", "E400"}) out[find(get_name_table, c)] = c;
    return out;
  }();
  for (const char *number : {"2001", "2002", "2003", "2004"}) {
    const int64_t pj = pj_find_number(db(), number);
    ASSERT_NE(pj, 0) << number;
    memory_module *r = read(pj);
    ASSERT_NE(r, nullptr);
    paid p;
    p.ticket = fld_dint(r, pj_field::ticket, 1);
    trn_entry head{};
    p.lines = entry(fld_dint(r, pj_field::number, 1), &head);
    sb_free_module(r);
    EXPECT_EQ(head.document, pj);
    EXPECT_EQ(head.type, trn_type_paycheck);
    p.employee = codes.count(head.name) ? codes.at(head.name) : "?";
    p.net = -p.lines["1000"];
    checks[number] = p;
  }
  EXPECT_EQ(checks["2001"].employee, "E100");
  EXPECT_EQ(checks["2002"].employee, "E200");
  EXPECT_EQ(checks["2003"].employee, "E400");
  EXPECT_EQ(checks["2004"].employee, "E300");
  // The gross wages: Dana 76 h at 18.50; Lee his ticket, 40 h at 22.00 and 2 h at 33.00; Maria
  // her salary; Sam his ticket, 14 h at 20.00 and 2 h at 30.00.
  struct Want {
    const char *number, *code;
    int64_t gross;
  };
  const Want wants[] = {{"2001", "E100", 140600},
                        {"2002", "E200", 94600},
                        {"2003", "E400", 34000},
                        {"2004", "E300", 200000}};
  for (const Want &w : wants) {
    SCOPED_TRACE(w.number);
    const paid &p = checks[w.number];
    EXPECT_EQ(ytd(w.code, emp_item::ytd_gross), w.gross);
    EXPECT_EQ(ytd(w.code, emp_item::ytd_net), p.net);
    EXPECT_GT(p.net, 0);
    EXPECT_LT(p.net, w.gross);
    EXPECT_EQ(ytd(w.code, emp_item::last_paid), str_date_from_ymd(2026, 12, 30));
  }
  // Dana's retirement plan is pre-tax (5 % of her gross); Maria's health insurance the
  // employer's, charged to the payroll taxes and owed, not taken from her net.
  EXPECT_EQ(ytd("E100", emp_item::ytd_pretax_a), 7030);
  // Maria's 50.00 of health insurance is the employer's: her net is her salary less her taxes
  // alone (federal 152.31, FICA 124.00, Medicare 29.00, state 90.00), and the payroll taxes
  // carry it beside the employer's FICA, Medicare and unemployment (3 % in WI).
  EXPECT_EQ(checks["2004"].net, 200000 - 15231 - 12400 - 2900 - 9000);
  EXPECT_EQ(checks["2004"].lines["6200"], 12400 + 2900 + 6000 + 5000);
  EXPECT_EQ(ytd("E300", emp_item::ytd_net), checks["2004"].net);

  // The tickets are the paychecks' now: Lee's of the demo and Sam's, each marked paid by its
  // check.
  const int64_t lees_ticket = tt_first_ticket_of(db(), find(get_name_table, "E200"));
  for (const auto &[number, ticket] : std::vector<std::pair<const char *, int64_t>>{
           {"2002", lees_ticket}, {"2003", sams_ticket}}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(checks[number].ticket, ticket);
    memory_module *t = read(ticket);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(fld_dint(t, tt_field::flag_word, 2) & tt_flag_paid, 0u);
    EXPECT_EQ(fld_dint(t, tt_field::hours, 0), pj_find_number(db(), number));
    sb_free_module(t);
  }
  EXPECT_EQ(checks["2001"].ticket, 0);
  EXPECT_EQ(checks["2004"].ticket, 0);

  // The ledger: the bank paid out the nets; the wages charged are the grosses less the labor
  // the job took; work in progress holds the job's labor.
  const std::map<std::string, int64_t> after = ledger();
  int64_t nets = 0;
  for (const auto &[n, p] : checks) nets += p.net;
  EXPECT_EQ(after.at("1000") - (before.count("1000") ? before.at("1000") : 0), -nets);
  EXPECT_EQ(after.at("1300"), 14400);
  EXPECT_EQ(after.at("6100"), 140600 + 94600 + 200000 + 34000 - 12000);

  // The checks printed from the Task box on the menu: "run zrk106" opens the checks' program,
  // the numbers the batch assigned typed, F3 and "Y" print them, F9 closes it.
  ASSERT_EQ(session_key(s_, menu_, ui_key_shift_f1), session_ok);
  ASSERT_EQ(session_wait(s_, menu_, session_wait_ms), session_idle);
  ASSERT_EQ(session_keys(s_, menu_, "run zrk106\r"), session_ok);
  PWS *checks_screen = nullptr;
  ASSERT_EQ(session_follow(s_, menu_, session_wait_ms, &checks_screen), session_idle);
  ASSERT_EQ(demo_env::name_of(checks_screen), "ZRK106");
  ASSERT_NO_FATAL_FAILURE(type_at(checks_screen, "FROM", 1, "2001"));
  ASSERT_NO_FATAL_FAILURE(type_at(checks_screen, "TO", 1, "2004"));
  ASSERT_NO_FATAL_FAILURE(key(checks_screen, ui_key_f1 + 2));  // F3
  EXPECT_EQ(value(checks_screen, "!ST"), "Print 4 checks?");
  ASSERT_NO_FATAL_FAILURE(keys(checks_screen, "Y"));
  EXPECT_EQ(value(checks_screen, "!ST"), "Printed 4 checks.");
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  ASSERT_EQ(session_key(s_, checks_screen, ui_key_f1 + 8), session_ok);  // F9
  EXPECT_EQ(session_wait(s_, checks_screen, session_wait_ms), session_ended);
  const std::string pages = printed();
  ASSERT_FALSE(pages.empty());
  const auto money = [](int64_t cents) {
    std::string whole = std::to_string(cents / 100);
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
      whole.insert(static_cast<size_t>(at), ",");
    const std::string c = std::to_string(cents % 100 + 100).substr(1);
    return "$" + whole + "." + c;
  };
  for (const auto &[name, number] :
       std::vector<std::pair<const char *, const char *>>{{"Dana Fields", "2001"},
                                                          {"Lee Porter", "2002"},
                                                          {"Sam Keller", "2003"},
                                                          {"Maria Santos", "2004"}}) {
    const size_t page = pages.find(std::string("Check ") + number);
    ASSERT_NE(page, std::string::npos) << number << " in\n" << pages;
    const std::string check = pages.substr(page, pages.find('\f', page) - page);
    EXPECT_NE(check.find(name), std::string::npos) << name << " in\n" << check;
    EXPECT_NE(check.find(money(checks[number].net)), std::string::npos)
        << money(checks[number].net) << " in\n"
        << check;
  }
  // The checks paid from a ticket show its lines and the gross they make.
  const auto check_of = [&](const char *number) {
    const size_t at = pages.find(std::string("Check ") + number);
    return at == std::string::npos ? std::string() : pages.substr(at, pages.find('\f', at) - at);
  };
  const std::regex lee_overtime("Shop floor +2\\.00 +33\\.00 +66\\.00");
  EXPECT_TRUE(std::regex_search(check_of("2002"), lee_overtime)) << check_of("2002");
  EXPECT_TRUE(std::regex_search(check_of("2002"), std::regex("Gross pay +946\\.00")))
      << check_of("2002");
  EXPECT_TRUE(std::regex_search(check_of("2003"), std::regex("Gross pay +340\\.00")))
      << check_of("2003");
  auto report = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(db(), report.get()), 0) << report->text;
}

}  // namespace
