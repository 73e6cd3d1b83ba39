// Computing batch paychecks on a company of the test's own: the default lines, the time ticket,
// the gross and net of one paycheck; the deduction formulas of both passes; the walk over the
// employees that builds a batch, and the header prompts' handlers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "batch_company.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "paybatch.h"
#include "paycheck_record.h"
#include "programs/common/ticket_record.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/script_guard.h"
#include "testsupport/use_pws.h"

namespace {

namespace fs = std::filesystem;

constexpr char clerk[] = "CLERK";

struct ticket_line {
  const char *hours, *rate, *codes;
};

class BatchCompute : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        open_batch_company("/tmp/paybatch_compute_XXXXXX", clerk, folder_, s_, db_, true));
    ASSERT_EQ(tt_define_tables(db_), up_ok);
    ASSERT_EQ(pj_define_table(db_), up_ok);
    globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
    ASSERT_TRUE(put_system_default(db_, 5, "MN"));
    ASSERT_TRUE(put_system_default(db_, 15, "W"));
    ASSERT_EQ(smod_store_number(db_, "pj", "no", 0, globals_block()->station_id, "5001"), 0);
  }
  void TearDown() override {
    if (w_) leave();
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    msg_script_clear();
    up_sign_on("");
    for (const char *k : {"PJ DISB DETAIL", "RESTRICT EMPLOYEES"})
      up_store_set(nullptr, k, nullptr);
    for (const char *v : {"TMPDIR", "XDG_RUNTIME_DIR"}) unsetenv(v);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  static uint16_t day(int y, int m, int d) { return str_date_from_ymd(y, m, d); }

  // An employee: his name record and his payroll record with the raw items (item, value) and
  // the texts (field, elements 1..). -> the payroll record; *name_out its name record.
  int64_t employee(const char *name, const std::vector<std::pair<int16_t, int64_t>> &items,
                   const std::vector<std::pair<int16_t, std::vector<std::string>>> &texts = {},
                   int64_t *name_out = nullptr) {
    memory_module *n = rcalc(db_, dadfil(db_, get_name_table));
    EXPECT_NE(n, nullptr);
    fld_put(n, 1, 1, name);
    fld_put(n, 2, 1, name);
    const int64_t name_dma = rcwrt(db_, n);
    sb_free_module(n);
    memory_module *p = rcalc(db_, dadfil(db_, get_employee_table));
    EXPECT_NE(p, nullptr);
    fld_put_dint(p, 1, 0, low_word(name_dma), high_word(name_dma));
    fld_put(p, 11, 1, "W");
    fld_put(p, 12, 1, "MN");
    for (const auto &[item, v] : items) {
      const int16_t width =
          (item == -2 || item == -8 || item == -10 || item == -20 || item == -54 || item == -148)
              ? 2
              : 4;
      fld_put_dint(p, item, width, static_cast<uint32_t>(v), 0);
    }
    for (const auto &[f, elements] : texts)
      for (size_t e = 0; e < elements.size(); ++e)
        fld_put(p, f, static_cast<int16_t>(e + 1), elements[e].c_str());
    const int64_t dma = rcwrt(db_, p);
    sb_free_module(p);
    EXPECT_NE(dma, 0);
    if (name_out) *name_out = name_dma;
    return dma;
  }
  int64_t ticket(int64_t name_dma, const std::vector<ticket_line> &lines, uint16_t flags = 0) {
    memory_module *r = rcalc(db_, tt_ticket_file(db_));
    EXPECT_NE(r, nullptr);
    fld_put(r, tt_field::dates, 1, "12222026");
    for (size_t g = 0; g < lines.size(); ++g) {
      const auto l = static_cast<int16_t>(g + 1);
      fld_put(r, tt_field::hours, l, lines[g].hours);
      fld_put(r, tt_field::rates, l, lines[g].rate);
      fld_put(r, tt_field::pay_codes, l, lines[g].codes);
    }
    fld_put_dint(r, tt_field::dates, 0, low_word(name_dma), high_word(name_dma));
    if (flags) fld_put_dint(r, tt_field::flag_word, 2, flags, 0);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  }

  // Esc: the screen ends, asking first when it holds a batch.
  void leave() {
    if (block()->image_count) msg_script_expect("Quit anyway", "Y");
    EXPECT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    w_ = nullptr;
  }
  void open() {
    ASSERT_EQ(session_open(s_, "PAYBATCH", &w_), session_ok) << msg_log_text(0);
    ASSERT_NE(pb_block_of(w_), nullptr);
  }
  pb_block *block() const { return pb_block_of(w_); }
  void put(uint16_t prompt, const std::string &text) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    fld_put(nullptr, static_cast<int16_t>(prompt), 1, text.c_str());
  }

  // One paycheck of the employee computed into the image.
  pb_image compute(int64_t employee_dma, int32_t divisor = 1) {
    scr_drive_hold hold(w_);
    EXPECT_TRUE(hold.held());
    use_thread_pws(w_);
    pb_block *b = block();
    b->rate_divisor = divisor;
    b->employee_rec = rcredf(db_, low_word(employee_dma), high_word(employee_dma),
                             dadfil(db_, get_employee_table));
    EXPECT_NE(b->employee_rec, nullptr);
    b->cursor = employee_dma;
    b->image = pb_image{};
    pb_compute_paycheck(w_, db_);
    sb_free_module(b->employee_rec);
    b->employee_rec = nullptr;
    return b->image;
  }

  // The batch select builds, image by image.
  std::vector<pb_image> select() {
    std::vector<pb_image> out;
    scr_drive_hold hold(w_);
    EXPECT_TRUE(hold.held());
    EXPECT_EQ(scr_drive_call(hold.get(), "paybatch", "select", nullptr, nullptr), drive_ok);
    use_thread_pws(w_);
    for (uint32_t n = 1; n <= block()->image_count; ++n) {
      pb_image im{};
      EXPECT_TRUE(pb_image_read(block(), n, &im));
      out.push_back(im);
    }
    return out;
  }
  // Every employee passes the filters.
  void no_filters() {
    put(pb_prompt::frequency, "");
    put(pb_prompt::state, "");
  }

  static int64_t employee_taxes(const pb_image &im) {
    return int64_t{im.tax_2} + im.tax_32 + im.tax_128 + im.tax_4_employee + im.tax_8_employee +
           im.tax_64_employee + im.tax_256_employee + im.tax_2048_employee + im.tax_4096_employee;
  }

  ScriptGuard guard_;
  std::string folder_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
  int16_t db_ = 0;
};

// The default lines of the rate, hours and salary, and the gross they give.
TEST_F(BatchCompute, TheDefaultLinesAndTheirPay) {
  struct Case {
    const char *what;
    int64_t rate, hours, salary;
    const char *frequency;
    int32_t divisor;
    int line;  // the line checked
    int32_t units, line_rate, gross;
  };
  const Case cases[] = {
      {"regular", 1500, 4000, 0, "W", 1, 0, 4000, 1500, 60000},
      {"overtime at 1.5", 1500, 4000, 0, "W", 1, 1, 0, 2250, 60000},
      {"overtime truncated", 1501, 4000, 0, "W", 1, 1, 0, 2251, 60040},
      {"salary, four decimals", 0, 4000, 250000, "W", 100, 0, 4000, 250000, 2500},
      {"biweekly salary without hours", 0, 0, 100000, "B", 1, 0, 8000, 100000, 100000},
      {"monthly", 0, 0, 100000, "M", 1, 0, 17300, 100000, 100000},
      {"another frequency", 0, 0, 100000, "X", 1, 0, 4000, 100000, 100000},
  };
  ASSERT_NO_FATAL_FAILURE(open());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t e =
        employee(c.what, {{-14, c.rate}, {-54, c.hours}, {-18, c.salary}}, {{11, {c.frequency}}});
    const pb_image im = compute(e, c.divisor);
    EXPECT_EQ(im.wage_units[c.line], c.units);
    EXPECT_EQ(im.wage_rate[c.line], c.line_rate);
    EXPECT_EQ(im.gross, c.gross);
    EXPECT_EQ(im.employee, e);
  }
}

// A ticket's lines: paid, counted in the hours or not, and what they add to the gross.
TEST_F(BatchCompute, TheTicketsLinesArePaid) {
  struct Case {
    const char *what;
    ticket_line line;
    int64_t hours_total, ticket_wages, gross;
  };
  const Case cases[] = {
      {"one hour: paid, not counted", {"100", "2000", ""}, 0, 2000, 2000},
      {"1.01 hours: counted", {"101", "2000", ""}, 101, 2020, 2020},
      {"bonus without hours: one hour", {"", "5000", "7"}, 0, 5000, 5000},
      {"overtime: counted", {"200", "3000", "1"}, 200, 6000, 6000},
      {"vacation: not counted", {"800", "1000", "5"}, 0, 8000, 8000},
  };
  ASSERT_NO_FATAL_FAILURE(open());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int64_t name = 0;
    const int64_t e = employee(c.what, {}, {}, &name);
    const int64_t t = ticket(name, {c.line});
    const pb_image im = compute(e);
    EXPECT_EQ(im.ticket, t);
    EXPECT_EQ(block()->hours_total, c.hours_total);
    EXPECT_EQ(im.ticket_wages, c.ticket_wages);
    EXPECT_EQ(im.gross, c.gross);
  }
}

// Two unpaid tickets and default hours: two paychecks, each with the default lines, and the
// warning once while the module is loaded.
TEST_F(BatchCompute, TwoTicketsGiveTwoPaychecksAndOneWarning) {
  int64_t name = 0;
  const int64_t e = employee("Both", {{-14, 1000}, {-54, 4000}}, {}, &name);
  const int64_t t1 = ticket(name, {{"800", "1000", ""}});
  const int64_t t2 = ticket(name, {{"500", "1000", ""}});
  const bool shown_before = pb_ticket_warning_shown();
  ASSERT_NO_FATAL_FAILURE(open());
  no_filters();
  const std::vector<pb_image> batch = select();
  ASSERT_EQ(batch.size(), 2u);
  std::vector<int64_t> tickets;
  for (const pb_image &im : batch) {
    EXPECT_EQ(im.employee, e);
    EXPECT_STREQ(im.wage_description[0], "Regular");
    EXPECT_EQ(im.wage_units[0], 4000);
    tickets.push_back(im.ticket);
  }
  // In the order of the index: one paycheck for each ticket, with its pay.
  std::vector<int64_t> grosses = {batch[0].gross, batch[1].gross};
  if (tickets[0] != t1) {
    std::swap(tickets[0], tickets[1]);
    std::swap(grosses[0], grosses[1]);
  }
  EXPECT_EQ(tickets, (std::vector<int64_t>{t1, t2}));
  EXPECT_EQ(grosses, (std::vector<int64_t>{40000 + 8000, 40000 + 5000}));
  int warnings = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    if (std::string(msg_log_text(i)).find("BOTH a timeticket") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, shown_before ? 0 : 1);
  EXPECT_TRUE(pb_ticket_warning_shown());
}

// A salaried employee without a ticket while only tickets are paid: the question, and "all".
TEST_F(BatchCompute, SalariedWithoutTicketIsAsked) {
  employee("Salaried one", {{-18, 100000}});
  employee("Salaried two", {{-18, 200000}});
  ASSERT_NO_FATAL_FAILURE(open());
  no_filters();
  block()->only_tickets = 1;
  msg_script_expect("has salary but no timeticket. Pay by salary", "3");
  msg_script_expect("Select Yes to include all", "Y");
  const std::vector<pb_image> batch = select();
  ASSERT_EQ(batch.size(), 2u) << "both paid by salary, the second without a question";
  EXPECT_EQ(int64_t{batch[0].gross} + batch[1].gross, 300000);
  int asked = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    if (std::string(msg_log_text(i)).find("has salary but no timeticket") != std::string::npos)
      ++asked;
  EXPECT_EQ(asked, 1);
}

// "No" to the question of all: no salaried employee without a ticket is paid.
TEST_F(BatchCompute, SkippingAllSalariedWithoutTicket) {
  employee("Salaried one", {{-18, 100000}});
  employee("Salaried two", {{-18, 200000}});
  ASSERT_NO_FATAL_FAILURE(open());
  no_filters();
  block()->only_tickets = 1;
  msg_script_expect("has salary but no timeticket. Pay by salary", "3");
  msg_script_expect("Select Yes to include all", "N");
  EXPECT_TRUE(select().empty());
}

// The deduction formulas: pay periods, limits, the rounding of the value, a full group, the
// rate of a "W" line.
TEST_F(BatchCompute, DeductionFormulas) {
  ASSERT_NO_FATAL_FAILURE(open());
  put(pb_prompt::pay_end, "12282026");
  const uint16_t earlier = day(2026, 12, 14);
  struct Case {
    const char *what;
    int64_t paychecks_in_month;  // item -20
    const char *formula, *periods, *limit, *taken;
    int32_t after_tax;  // the after-tax line's amount, 0 none
  };
  const Case cases[] = {
      {"first of the month, periods 1,3", 0, "2500", "1,3", "", "", 2500},
      {"second of the month, periods 1,3", 1, "2500", "1,3", "", "", 0},
      {"third of the month, periods 1,3", 2, "2500", "1,3", "", "", 2500},
      {"period 0 never", 0, "2500", "0", "", "", 0},
      {"cut to the limit", 0, "2500", "", "50000", "49000", 1000},
      {"limit reached", 0, "2500", "", "50000", "50000", 0},
      {"a half cent rounds away from zero", 0, "12.5", "", "", "", 13},
      {"a value of 0", 0, "0", "", "", "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t e = employee(
        c.what, {{-14, 2500}, {-54, 4000}, {-8, earlier}, {-20, c.paychecks_in_month}},
        {{9, {c.formula}}, {19, {"A"}}, {10, {c.periods}}, {20, {c.limit}}, {21, {c.taken}}});
    const pb_image im = compute(e);
    EXPECT_EQ(im.after_tax_amount[0], c.after_tax);
    EXPECT_EQ(im.after_tax_total, c.after_tax);
    EXPECT_EQ(im.after_tax_deduction[0], c.after_tax ? 1 : 0);
    EXPECT_EQ(im.net, im.gross - employee_taxes(im) - c.after_tax + im.tax_512);
  }
}

// An after-tax deduction lowers the base of the formulas after it: a second one of "NET" takes
// what is left, and the net comes to 0.
TEST_F(BatchCompute, AnAfterTaxDeductionLowersTheNetOfTheFormulasAfterIt) {
  ASSERT_NO_FATAL_FAILURE(open());
  const int64_t e = employee("Garnished", {{-14, 2500}, {-54, 4000}},
                             {{9, {"1000", "NET"}}, {19, {"A", "H"}}, {36, {"Regular", "Other"}}});
  const pb_image im = compute(e);
  EXPECT_EQ(im.after_tax_amount[0], 1000);
  EXPECT_EQ(im.after_tax_amount[1], im.gross - employee_taxes(im) + im.tax_512 - 1000);
  EXPECT_EQ(im.net, 0);
  EXPECT_EQ(im.wage_rate[0], 2500) << "the wage line of the same description is left alone";
}

// A twenty-first after-tax deduction ends the second pass: the twenty lines stay, nothing
// after them is made.
TEST_F(BatchCompute, TheTwentyFirstAfterTaxDeductionEndsThePass) {
  ASSERT_NO_FATAL_FAILURE(open());
  std::vector<std::string> formulas(21, "100"), kinds(21, "A");
  formulas.push_back("700");
  kinds.push_back("E");
  const int64_t e = employee("Many", {{-14, 2500}, {-54, 4000}}, {{9, formulas}, {19, kinds}});
  const pb_image im = compute(e);
  EXPECT_EQ(im.after_tax_total, 2000);
  EXPECT_EQ(im.after_tax_deduction[19], 20);
  EXPECT_EQ(im.employer_paid_amount[0], 0) << "the pass ended before the employer's line";
}

// A "W" deduction becomes a wage line whose rate is the value in the rate's decimals.
TEST_F(BatchCompute, AFormulaPaysAWageLine) {
  ASSERT_NO_FATAL_FAILURE(open());
  const int64_t e = employee("Piece", {{-14, 250000}, {-54, 4000}},
                             {{9, {"2500"}}, {19, {"W"}}, {36, {"Piece work"}}});
  const pb_image im = compute(e, 100);
  ASSERT_STREQ(im.wage_description[2], "Piece work");
  EXPECT_EQ(im.wage_rate[2], 250000);
  EXPECT_EQ(im.wage_formula_amount[2], 2500);
  EXPECT_EQ(im.wage_deduction[2], 1);
  EXPECT_EQ(im.gross, 100000 + 2500);
}

// A "B" deduction without flags: a pay line of 10.00 before the taxes, a flagged deduction of
// 10.00 after them: the net moves only by the taxes on the 10.00.
TEST_F(BatchCompute, AnUnflaggedBDeductionChangesTheNetByItsTaxesOnly) {
  ASSERT_NO_FATAL_FAILURE(open());
  const pb_image plain = compute(employee("Plain", {{-14, 2500}, {-54, 4000}}));
  const pb_image with =
      compute(employee("With B", {{-14, 2500}, {-54, 4000}}, {{9, {"1000"}}, {19, {"B"}}}));
  EXPECT_EQ(with.gross, plain.gross + 1000);
  EXPECT_EQ(with.flagged_amount[0], 1000);
  EXPECT_EQ(with.flagged_total, 1000);
  const int64_t more_taxes = employee_taxes(with) - employee_taxes(plain);
  EXPECT_GT(more_taxes, 0) << "the sample tables tax the 10.00";
  EXPECT_EQ(int64_t{with.net}, plain.net - more_taxes);
}

// A flagged deduction lowers the pay its flags exempt.
TEST_F(BatchCompute, AFlaggedDeductionLowersTheExemptPay) {
  ASSERT_NO_FATAL_FAILURE(open());
  const int64_t e =
      employee("401k", {{-14, 2500}, {-54, 4000}}, {{9, {"5000"}}, {19, {"B"}}, {22, {"A"}}});
  const pb_image im = compute(e);
  EXPECT_EQ(im.flagged_amount[0], 5000);
  EXPECT_STREQ(im.flagged_code[0], "D");
  EXPECT_EQ(im.exemption_base[0], 5000) << "code 2";
  EXPECT_EQ(im.exemption_base[4], 5000) << "code 32";
  EXPECT_EQ(im.exemption_base[1], 0) << "not code 4";
  EXPECT_EQ(im.kind_total[0], 5000);
}

// The walk: terminated and rehired employees, the paid, the filters, the tickets.
TEST_F(BatchCompute, TheWalkChoosesTheEmployees) {
  const uint16_t check = day(2026, 12, 28);
  struct Case {
    const char *what;
    std::vector<std::pair<int16_t, int64_t>> items;
    const char *frequency;
    const char *filter;  // pay frequency filter
    bool only_tickets;
    int tickets;
    size_t images;
  };
  const Case cases[] = {
      {"rehired after leaving",
       {{-2, day(2026, 3, 1)}, {-148, day(2026, 4, 1)}},
       "W",
       "",
       false,
       0,
       1},
      {"rehired before leaving",
       {{-2, day(2026, 3, 1)}, {-148, day(2026, 2, 1)}},
       "W",
       "",
       false,
       0,
       0},
      {"terminated", {{-2, day(2026, 3, 1)}}, "W", "", false, 0, 0},
      {"paid on the check date", {{-8, check}}, "W", "", false, 0, 0},
      {"paid on the check date, only tickets", {{-8, check}}, "W", "", true, 1, 1},
      {"filter w against W", {}, "W", "w", false, 0, 0},
      {"filter W against w", {}, "w", "W", false, 0, 1},
      {"three tickets", {}, "W", "", false, 3, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int64_t name = 0;
    auto items = c.items;
    items.emplace_back(-14, 1000);
    items.emplace_back(-54, 4000);
    const int64_t e = employee(c.what, items, {{11, {c.frequency}}}, &name);
    for (int i = 0; i < c.tickets; ++i) ticket(name, {{"200", "1000", ""}});
    ASSERT_NO_FATAL_FAILURE(open());
    no_filters();
    put(pb_prompt::frequency, c.filter);
    block()->only_tickets = c.only_tickets ? 1 : 0;
    const std::vector<pb_image> batch = select();
    EXPECT_EQ(batch.size(), c.images);
    for (const pb_image &im : batch) EXPECT_EQ(im.employee, e);
    int64_t net = 0;
    for (const pb_image &im : batch) net += im.net;
    EXPECT_EQ(block()->batch_net, net);
    // The employee is gone for the next case.
    leave();
    memory_module *r = rcredf(db_, low_word(e), high_word(e), dadfil(db_, get_employee_table));
    ASSERT_NE(r, nullptr);
    fld_put_dint(r, -2, 2, day(2020, 1, 1), 0);
    fld_put_dint(r, -148, 2, 0, 0);
    EXPECT_NE(rcwrt(db_, r), 0);
    sb_free_module(r);
  }
}

// Direct deposit: "Y" only those paid so (with an account), "N" only the others, else all.
TEST_F(BatchCompute, TheDirectDepositChoice) {
  employee("Deposit", {{-14, 1000}, {-54, 4000}}, {{58, {"Y"}}, {59, {"12345"}}});
  employee("Deposit without account", {{-14, 1000}, {-54, 4000}}, {{58, {"Y"}}});
  employee("Check", {{-14, 1000}, {-54, 4000}});
  ASSERT_NO_FATAL_FAILURE(open());
  for (const auto &[choice, images] :
       std::vector<std::pair<const char *, size_t>>{{"Y", 1}, {"N", 1}, {"B", 3}}) {
    SCOPED_TRACE(choice);
    no_filters();
    put(pb_prompt::direct_deposit, choice);
    EXPECT_EQ(select().size(), images);
    put(pb_prompt::list, "");
  }
}

// With a batch listed select does nothing; an empty file of employees says so.
TEST_F(BatchCompute, SelectWithAListOrWithoutEmployees) {
  ASSERT_NO_FATAL_FAILURE(open());
  no_filters();
  EXPECT_TRUE(select().empty());
  EXPECT_GE(msg_log_find("No employees found"), 0);
  employee("One", {{-14, 1000}, {-54, 4000}});
  put(pb_prompt::list, "One");
  EXPECT_TRUE(select().empty());
  EXPECT_EQ(block()->image_count, 0);
  put(pb_prompt::list, "");
  EXPECT_EQ(select().size(), 1u);
}

// A negative net is said and the paycheck stays in the batch.
TEST_F(BatchCompute, ANegativeNetIsSaid) {
  employee("Owes", {{-14, 1000}, {-54, 1000}}, {{9, {"50000"}}, {19, {"A"}}});
  ASSERT_NO_FATAL_FAILURE(open());
  no_filters();
  const std::vector<pb_image> batch = select();
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_LT(batch[0].net, 0);
  EXPECT_GE(msg_log_find("Owes has a Net Amount less than 0"), 0);
}

// The header prompts: the pay end date against the check date, a check number used, the final
// paycheck, the restriction on employees.
TEST_F(BatchCompute, TheHeaderPromptsHandlers) {
  ASSERT_NO_FATAL_FAILURE(open());
  struct Case {
    const char *pay_end;
    uint16_t error;
  };
  for (const Case c : {Case{"12282026", 0}, Case{"12292026", 1}, Case{"12272026", 0}}) {
    SCOPED_TRACE(c.pay_end);
    msg_log_clear();
    put(pb_prompt::pay_end, c.pay_end);
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    w_->cur_prompt = pb_prompt::pay_end;
    ASSERT_EQ(scr_drive_call(hold.get(), "paybatch", "enddate", c.pay_end, nullptr), drive_ok);
    EXPECT_EQ(block()->date_error, c.error);
    EXPECT_EQ(msg_log_find("Pay end date can't be beyond current date") >= 0, c.error == 1);
  }

  memory_module *r = rcalc(db_, dadfil(db_, pj_table_name));
  ASSERT_NE(r, nullptr);
  fld_put(r, pj_field::number, 1, "5001");
  ASSERT_NE(rcwrt(db_, r), 0);
  sb_free_module(r);
  for (const auto &[number, used] :
       std::vector<std::pair<const char *, uint16_t>>{{"5001", 1}, {" 5002 ", 0}, {"500", 0}}) {
    SCOPED_TRACE(number);
    msg_log_clear();
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    ASSERT_EQ(scr_drive_call(hold.get(), "paybatch", "checknumber", number, nullptr), drive_ok);
    EXPECT_EQ(block()->check_used, used);
    EXPECT_EQ(msg_log_find("Check has been used") >= 0, used == 1);
  }

  for (const auto &[typed, word] :
       std::vector<std::pair<const char *, uint16_t>>{{"Y", 1}, {"N", 0}}) {
    put(pb_prompt::final_paycheck, typed);
    scr_drive_hold hold(w_);
    ASSERT_EQ(scr_drive_call(hold.get(), "paybatch", "final_paycheck", nullptr, nullptr), drive_ok);
    EXPECT_EQ(block()->image.final_paycheck, word);
    EXPECT_EQ(block()->changed, 1);
  }
}

// With "RESTRICT EMPLOYEES" on, a user without the payroll right to see employees gets none
// of them into the batch.
TEST_F(BatchCompute, RestrictedEmployeesAreLeftOut) {
  employee("Hidden", {{-14, 1000}, {-54, 4000}});
  ASSERT_EQ(up_store_set(nullptr, "RESTRICT EMPLOYEES", "Y"), up_ok);
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_NE(globals_block()->privacy_flags & gb_privacy_employees, 0u);
  no_filters();
  EXPECT_TRUE(select().empty());
  ASSERT_EQ(up_store_set(nullptr, "RESTRICT EMPLOYEES", nullptr), up_ok);
  globals_block()->privacy_flags &= ~gb_privacy_employees;
  put(pb_prompt::list, "");
  EXPECT_EQ(select().size(), 1u);
}

}  // namespace
