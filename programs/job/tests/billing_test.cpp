// The billing page of the job screen: the rows of a job and its sub-jobs, the ticks and the
// options, un-billing a billed line, and the sales invoice made of the ticked rows with its
// journal entry, checked against the ledger's own sums, and opened on the invoice screen.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "invoice_record.h"
#include "job_documents.h"
#include "job_session.h"
#include "platform/ui/keys.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"

namespace {

using job_test::job_session_test;

constexpr uint16_t key_make_invoice = 319;
constexpr uint16_t ev_previous_page = 24, key_previous_page = 458;
// The same text serves to script an answer to this question and to look the question up in the
// message log afterwards.
constexpr char question[] = "[Q]uit, Enter new billing amount";

// Gives the text of one element of a field as a std::string. A null record or a null text becomes
// "", so a comparison fails instead of crashing. The text is cut at the first 0xFF byte; when
// there is none, find returns npos and substr keeps the whole string.
std::string text_of(memory_module *r, int16_t f, int16_t e) {
  const char *t = r ? fld_text(r, f, e) : "";
  std::string s = t ? t : "";
  return s.substr(0, s.find('\xFF'));
}

class JobBilling : public job_session_test {
 protected:
  void SetUp() override {
    job_session_test::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // checked here before db_ is used.
    if (HasFatalFailure()) return;
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    ASSERT_EQ(up_store_set_access(job_test::clerk, 4), up_ok);
    ASSERT_EQ(up_store_set_right(job_test::clerk, 4, 9, 0xFFFF), up_ok);
    // Right 35 governs un-billing: the un-billing test lowers this mask to 0x7FFF and the click on
    // a billed line is then refused.
    ASSERT_EQ(up_store_set_right(job_test::clerk, 4, 35, 0xFFFF), up_ok);
    sales_ = job_docs::account(db_, "4000", "Sales");
    cost_ = job_docs::account(db_, "5000", "Cost of sales");
    receivable_ = job_docs::account(db_, "1100", "Receivables");
    wip_ = job_docs::account(db_, "1300", "Work in progress");
    wip_labor_ = job_docs::account(db_, "1310", "Labor in progress");
    ASSERT_TRUE(put_system_default(db_, 1, ""));
    memory_module *d = rconel(db_, 10);
    ASSERT_NE(d, nullptr);
    // Sales, cost and receivables are found through elements 13, 11 and 7 of field 1 of this
    // record, each holding an account's id split into low and high words. The two work in progress
    // accounts are instead named by account number in the settings stored below.
    for (const auto &[e, dma] :
         std::vector<std::pair<int16_t, int64_t>>{{13, sales_}, {11, cost_}, {7, receivable_}})
      fld_put_dint(d, 1, e, low_word(dma), high_word(dma));
    ASSERT_NE(rcwrtd(db_, d), 0);
    ASSERT_EQ(up_store_set(nullptr, "WIP G/L", "1300"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "WIP LABOR G/L", "1310"), up_ok);
    ann_ = job_docs::name(db_, "ANN", "Ann Baker");
    owner_ = customer("OWEN", "Owen Hall");
    // The next sales invoice number starts at 5001 and moves on with each invoice made, so two
    // invoices in one test get 5001 and 5002.
    ASSERT_EQ(smod_store_number(db_, "si", "si", 0, globals_block()->station_id, "5001"), 0);
  }

  // A job of the customer with a ticket of labor lines (hours, billing, cost in hundredths).
  int64_t labor_job(const char *number, const std::vector<job_docs::ticket_line> &lines,
                    int64_t *ticket_out = nullptr) {
    // The job is filed first because the ticket lines carry its id. Callers therefore pass 0 as
    // the job of a line and the loop fills it in on a copy. Attaching comes last, as it needs the
    // ids of both the job and the ticket.
    const int64_t job = file_job({.number = number, .title = "Porch", .customer = owner_});
    std::vector<job_docs::ticket_line> charged = lines;
    for (auto &l : charged) l.job = job;
    const int64_t t = job_docs::ticket(db_, charged, 0, "122926", ann_, "Framing");
    // EXPECT and not ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(job_docs::attach(db_, job, job_fld_tickets, {t}));
    if (ticket_out) *ticket_out = t;
    return job;
  }

  // Opens the job screen, shows the job by typing its number, and steps one page back, which lands
  // on page 4, the billing page. The job must be on file already. Null comes back when the screen
  // does not open; a failed step is reported, yet the screen is still returned, so callers check
  // their rows as well.
  PWS *billing_page(const char *number) {
    PWS *w = open();
    if (!w) return nullptr;
    type(w, "NU", number);
    EXPECT_EQ(session_step(s_, w, ev_previous_page, key_previous_page, nullptr), session_ok);
    EXPECT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
    EXPECT_EQ(w->cur_page, 4);
    return w;
  }

  // A press of the left button on a prompt's line, as the run time hands it to ToggleBill.
  void click(PWS *w, const char *label, uint16_t line = 1, const char *answer = "Y") {
    // The hold carries the answer for questions raised during the call: "N" keeps a billed line
    // billed and "Y" un-bills it. A failed ASSERT in here ends this helper, not the test that
    // called it.
    scr_drive_hold hold(w, answer);
    ASSERT_TRUE(hold.held());
    // ToggleBill is called directly, so the prompt, the line and the ending key that a real click
    // would leave behind are put in place first.
    w->click_prompt = session_prompt(s_, w, label);
    w->click_line = line;
    w->pmt_ctl.end_key = ui_mouse_left_down;
    int32_t rc = 0;
    ASSERT_EQ(scr_drive_call(hold.get(), "job", "ToggleBill", "", &rc), drive_ok);
  }

  // Collects one prompt's values down the billing rows. The end of the list is found by the row
  // kind in BDT and not by the prompt asked for, so a row with an empty value still counts: the
  // purchase row without a quantity gives "" in BHR. At most 40 rows are read.
  std::vector<std::string> column(PWS *w, const char *label) {
    std::vector<std::string> out;
    for (uint16_t r = 1; r <= 40; ++r) {
      const std::string kind = value(w, "BDT", r);
      if (kind.empty()) break;
      out.push_back(value(w, label, r));
    }
    return out;
  }

  // Reads the lines of a journal entry, up to the 50 the buffer holds, then trims the buffer to
  // the entry's own line count. A failed read gives an empty list, which the callers' size checks
  // turn into a failure.
  std::vector<trn_line> entry_lines(int64_t entry) {
    trn_entry e{};
    std::vector<trn_line> lines(50);
    if (trn_read(db_, entry, &e, lines.data(), 50) != 0) return {};
    lines.resize(static_cast<size_t>(e.line_count));
    return lines;
  }

  int64_t sales_ = 0, cost_ = 0, receivable_ = 0, wip_ = 0, wip_labor_ = 0, ann_ = 0, owner_ = 0;
};

// Bills two jobs one after the other with the same labor. An empty answer keeps the ticked sum,
// 15000 + 9000 = 24000. An answer of 300.00 makes the total 30000, and the missing 6000 becomes a
// further sales line, "Contract amount".
TEST_F(JobBilling, TickedRowsMakeAnInvoiceAndItsEntry) {
  struct Case {
    const char *job, *answer, *number;
    std::vector<std::pair<int64_t, int64_t>> lines;  // amount, account
    std::vector<std::string> descriptions;
    int64_t receivable;
  };
  // Credits are negative, and each entry sums to zero. A billed row gives three lines: its sale,
  // its cost out of work in progress, and the same cost into cost of sales. The receivable closes
  // the entry: in B1 the sales of -15000 and -9000 meet 24000, while the costs cancel out.
  const Case cases[] = {
      {"B1",
       "",
       "5001",
       {{-15000, sales_},
        {-10000, wip_labor_},
        {10000, cost_},
        {-9000, sales_},
        {-6000, wip_labor_},
        {6000, cost_},
        {24000, receivable_}},
       {"Framing", "Framing"},
       24000},
      {"B2",
       "300.00",
       "5002",
       {{-15000, sales_},
        {-10000, wip_labor_},
        {10000, cost_},
        {-9000, sales_},
        {-6000, wip_labor_},
        {6000, cost_},
        {-6000, sales_},
        {30000, receivable_}},
       {"Framing", "Framing", "Contract amount"},
       30000},
  };
  // Kept outside the loop because the ledger's balances cover both jobs. After B2 the sales
  // account stands at -24000 - 30000 = -54000 and receivables at 54000.
  std::map<int64_t, int64_t> ledger;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.job);
    int64_t ticket = 0;
    const int64_t job = labor_job(
        c.job,
        {{0, "150", "1000", "10000", "15000", false}, {0, "100", "1000", "6000", "9000", false}},
        &ticket);
    PWS *w = billing_page(c.job);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(column(w, "BDT"), (std::vector<std::string>{"Labr", "Labr"}));
    EXPECT_EQ(column(w, "BHR"), (std::vector<std::string>{"15000", "10000"}));
    EXPECT_EQ(column(w, "BCS"), (std::vector<std::string>{"10000", "6000"}));
    EXPECT_EQ(column(w, "BBA"), (std::vector<std::string>{"15000", "9000"}));
    click(w, "BBL", 1);
    click(w, "BBL", 2);
    msg_script_clear();  // the answers the leaving of the last case did not take
    // The answer has to be scripted before the key is pressed, as the question comes up while the
    // invoice is being made.
    msg_script_expect(question, c.answer);
    ASSERT_EQ(session_key(s_, w, key_make_invoice), session_ok);
    PWS *si = nullptr;
    // Making the invoice opens a second screen; session_follow waits for it and hands it over in
    // si, and both screens are left at the end of the case.
    ASSERT_EQ(session_follow(s_, w, session_wait_ms, &si), session_ok) << msg_log_text(0);
    ASSERT_NE(si, nullptr);

    memory_module *j = read(job);
    ASSERT_NE(j, nullptr);
    // The job is read afresh from the file, and the first element of its invoice list leads to the
    // invoice just made.
    const int64_t invoice = fld_dint(j, job_fld_invoices, 1);
    sb_free_module(j);
    ASSERT_NE(invoice, 0);
    memory_module *inv = rcred(db_, low_word(invoice), high_word(invoice));
    ASSERT_NE(inv, nullptr);
    // The invoice screen shows the invoice handed over.
    EXPECT_EQ(text_of(inv, inv_fld_number, 0), c.number);
    EXPECT_EQ(value(si, "SI"), c.number);
    // Description 1 is a heading with the job's number and title, so the billed rows start at
    // element 2. That is why the loop below adds 2 and the contract line of B2 sits at element 4.
    EXPECT_EQ(text_of(inv, inv_fld_describe, 1), "Job Number: " + std::string(c.job) + ", Porch");
    for (size_t i = 0; i < c.descriptions.size(); ++i)
      EXPECT_EQ(text_of(inv, inv_fld_describe, static_cast<int16_t>(i + 2)), c.descriptions[i]);
    EXPECT_EQ(text_of(inv, inv_fld_shipped, 2), "1.5");
    // Unit prices have four decimals: 150.00 / 1.5 = 100.00, stored as 1000000.
    EXPECT_EQ(text_of(inv, inv_fld_price, 2), "1000000");  // 150.00 for 1.5 hours
    // Field 31 is the unit cost, worked out in the same way and rounded: 100.00 / 1.5 = 66.6667.
    EXPECT_EQ(text_of(inv, 31, 2), "666667");
    // Field 16 of the invoice line points back to the ticket the row came from.
    EXPECT_EQ(fld_dint(inv, 16, 2), ticket);
    if (c.descriptions.size() == 3) {
      EXPECT_EQ(text_of(inv, inv_fld_price, 4), "600000");
    }
    // Element 0 of this field is the invoice number as text, and element 1 is the id of its
    // journal entry.
    const int64_t entry = fld_dint(inv, inv_fld_number, 1);
    sb_free_module(inv);
    const std::vector<trn_line> lines = entry_lines(entry);
    // ASSERT, because the loop indexes both lists with the same counter. On failure the message
    // shows the logged question and the answer it got, as that answer decides whether there is a
    // contract line.
    ASSERT_EQ(lines.size(), c.lines.size())
        << msg_log_answer(msg_log_find(question)) << "|" << msg_log_text(msg_log_find(question));
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].amount, c.lines[i].first) << "line " << i + 1;
      EXPECT_EQ(lines[i].account, c.lines[i].second) << "line " << i + 1;
      ledger[lines[i].account] += lines[i].amount;
    }
    EXPECT_EQ(lines.back().amount, c.receivable);
    // The ticket carries the invoice and the billing date at both lines.
    memory_module *t = rcred(db_, low_word(ticket), high_word(ticket));
    ASSERT_NE(t, nullptr);
    for (int16_t l = 1; l <= 2; ++l) {
      EXPECT_EQ(fld_dint(t, ticket_fld_billed_by, l), invoice);
      EXPECT_EQ(text_of(t, 25, l), "12282026");
    }
    sb_free_module(t);
    // wip_ is not in this list because labor is taken out of wip_labor_ alone. The balances asked
    // of the ledger must match the sums of the lines read so far.
    for (const int64_t account : {sales_, cost_, receivable_, wip_labor_}) {
      int64_t balance = 0;
      ASSERT_EQ(trn_balance(db_, account, &balance), 0);
      EXPECT_EQ(balance, ledger[account]) << "account " << account;
    }
    leave(si);
    // Back on the job: both rows billed, gray.
    EXPECT_EQ(column(w, "BBL").size(), 2u);
    for (const std::string &m : column(w, "BBL")) EXPECT_NE(m.find("lightgray"), std::string::npos);
    leave(w);
  }
}

// Follows a billed line through hiding, a refused and an accepted un-billing, and a user without
// the right. BBL tells the three states of a row apart: light gray for billed, a checkmark for
// ticked, a plain black box for open.
TEST_F(JobBilling, UnbillingAndBilledRowsHidden) {
  int64_t ticket = 0;
  labor_job("U",
            {{0, "200", "1000", "8000", "12000", false}, {0, "100", "1000", "4000", "6000", false}},
            &ticket);
  {
    memory_module *t = rcredl(db_, low_word(ticket), high_word(ticket));
    ASSERT_NE(t, nullptr);
    // A nonzero invoice id is enough for the page to treat the line as billed; this test makes no
    // invoice with id 77. The second line stays open so that there is one row of each state.
    fld_put_dint(t, ticket_fld_billed_by, 1, 77, 0);
    fld_put(t, 25, 1, "12012026");
    ASSERT_NE(rcwrtd(db_, t), 0);
  }
  PWS *w = billing_page("U");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(column(w, "BBL").size(), 2u);
  EXPECT_NE(value(w, "BBL", 1).find("lightgray"), std::string::npos);
  // A billed row cannot be ticked; "All rows" off leaves it out.
  click(w, "BIR");
  // With the billed row of 12000 left out, the open row of 6000 moves up to the first line. The
  // next click brings the billed row back in its old place, where the clicks below expect it.
  EXPECT_EQ(column(w, "BBA"), (std::vector<std::string>{"6000"}));
  click(w, "BIR");
  ASSERT_EQ(column(w, "BBA"), (std::vector<std::string>{"12000", "6000"}));

  // A "no" to either question leaves the line billed.
  click(w, "BBL", 1, "N");
  EXPECT_NE(value(w, "BBL", 1).find("lightgray"), std::string::npos);
  click(w, "BBL", 1, "Y");
  EXPECT_EQ(value(w, "BBL", 1), "{{c=black,bx14,12}}");
  // Read from the file straight after the click, with no filing key in between: un-billing clears
  // both the invoice id and the date on the ticket itself.
  memory_module *t = rcred(db_, low_word(ticket), high_word(ticket));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(fld_dint(t, ticket_fld_billed_by, 1), 0);
  EXPECT_EQ(text_of(t, 25, 1), "");
  sb_free_module(t);

  // Without the right nothing is un-billed.
  leave(w);
  {
    // The first line is open again by now, so the second is marked billed for the refusal.
    memory_module *t2 = rcredl(db_, low_word(ticket), high_word(ticket));
    fld_put_dint(t2, ticket_fld_billed_by, 2, 78, 0);
    ASSERT_NE(rcwrtd(db_, t2), 0);
  }
  // 0x7FFF is the full mask of SetUp without its top bit. It is set before the page is opened
  // again, and losing that one bit is enough for the refusal.
  ASSERT_EQ(up_store_set_right(job_test::clerk, 4, 35, 0x7FFF), up_ok);
  w = billing_page("U");
  ASSERT_NE(w, nullptr);
  click(w, "BBL", 2, "Y");
  EXPECT_TRUE(shown("You must have full privileges to un-bill a line"));
  EXPECT_NE(value(w, "BBL", 2).find("lightgray"), std::string::npos);
  leave(w);
}

// The top job has no ticket of its own and no customer, so its page starts empty, fills up once
// sub-jobs are included, and still cannot be billed.
TEST_F(JobBilling, SubJobsOpenOrdersSelectAllAndNoCustomer) {
  const int64_t a = file_job({.number = "SA1", .title = "Roof"});
  const int64_t b = file_job({.number = "SA2", .title = "Walls"});
  const int64_t ta = job_docs::ticket(db_, {{a, "100", "1000", "1000", "1500", false}}, 0, "122926",
                                      ann_, "Roofing");
  const int64_t tb = job_docs::ticket(db_, {{b, "100", "1000", "2000", "2500", false}}, 0, "122926",
                                      ann_, "Walling");
  ASSERT_TRUE(job_docs::attach(db_, a, job_fld_tickets, {ta}));
  ASSERT_TRUE(job_docs::attach(db_, b, job_fld_tickets, {tb}));
  const int64_t top = file_job({.number = "TOP", .title = "House", .subjobs = {a, b}});
  const int64_t po = job_docs::order(db_, top, "PO-9", 0);
  ASSERT_TRUE(job_docs::attach(db_, top, job_fld_orders, {po}));
  // Cleared before the page is opened, because the warning about open orders comes while it is
  // being opened.
  msg_log_clear();
  PWS *w = billing_page("TOP");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(shown("Job TOP has open POs"));
  EXPECT_TRUE(column(w, "BDT").empty());
  click(w, "IS");
  EXPECT_EQ(column(w, "BDS"), (std::vector<std::string>{"Roofing", "Walling"}));
  // The rows link to the sub-job that holds the ticket, not to the top job whose page is shown.
  EXPECT_EQ(link(w, "BDS", 1), a);
  EXPECT_EQ(link(w, "BDS", 2), b);
  click(w, "SA");
  for (const std::string &m : column(w, "BBL")) EXPECT_NE(m.find("checkmark"), std::string::npos);
  // The ticks stay over a rebuild of the page.
  click(w, "IS");
  click(w, "IS");
  for (const std::string &m : column(w, "BBL")) EXPECT_NE(m.find("checkmark"), std::string::npos);
  // No customer: nothing is billed.
  ASSERT_EQ(session_key(s_, w, key_make_invoice), session_ok);
  ASSERT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
  EXPECT_TRUE(shown("Customer is required"));
  memory_module *j = read(top);
  EXPECT_EQ(fld_dint(j, job_fld_invoices, 1), 0);
  sb_free_module(j);
  leave(w);
}

// Stock allotted from the journal and a purchase line appear as rows, and the purchase is billed
// while the next invoice number is already taken.
TEST_F(JobBilling, InventoryAndPurchaseRowsAndAUsedNumber) {
  const int64_t job = file_job({.number = "IP", .title = "Shed", .customer = owner_});
  const int64_t stone = job_docs::name(db_, "STONE", "Stone Supply");
  // The journal line holds quantity -30000 and cost -4500 with a price amount of 6000. The row
  // shows the first two with their sign turned: 3 units, cost 45.00, billed 60.00.
  const int64_t gj = job_docs::journal(db_, job, "-4500", "J7", 0, "-30000", "Tiles in", "6000");
  const int64_t pi = job_docs::purchase(db_, job, "12000", "V-88", stone, "Sand", "15000");
  ASSERT_TRUE(job_docs::attach(db_, job, job_fld_journal, {gj}));
  ASSERT_TRUE(job_docs::attach(db_, job, job_fld_purchases, {pi}));
  // Another invoice holds the stored next number.
  memory_module *other = rcalc(db_, dadfil(db_, inv_table_name));
  fld_put(other, inv_fld_number, 0, "5001");
  ASSERT_NE(rcwrt(db_, other), 0);
  sb_free_module(other);

  PWS *w = billing_page("IP");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(column(w, "BDT"), (std::vector<std::string>{"Invt", "Prch"}));
  EXPECT_EQ(column(w, "BDC"),
            (std::vector<std::string>{"J7-Inventory allocation", "V-88-Stone Supply"}));
  EXPECT_EQ(column(w, "BHR"), (std::vector<std::string>{"30000", ""}));
  EXPECT_EQ(column(w, "BCS"), (std::vector<std::string>{"4500", "12000"}));
  EXPECT_EQ(column(w, "BBA"), (std::vector<std::string>{"6000", "15000"}));
  // "Inventory" off leaves the purchase line alone.
  click(w, "INR");
  EXPECT_EQ(column(w, "BDT"), (std::vector<std::string>{"Prch"}));
  click(w, "BBL", 1);
  msg_script_clear();
  msg_script_expect(question, "");
  ASSERT_EQ(session_key(s_, w, key_make_invoice), session_ok);
  PWS *si = nullptr;
  ASSERT_EQ(session_follow(s_, w, session_wait_ms, &si), session_ok) << msg_log_text(0);
  EXPECT_TRUE(shown("Document number 5001 has been used.\rAssigning 5002 instead."));
  memory_module *j = read(job);
  const int64_t invoice = fld_dint(j, job_fld_invoices, 1);
  sb_free_module(j);
  memory_module *inv = rcred(db_, low_word(invoice), high_word(invoice));
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(text_of(inv, inv_fld_number, 0), "5002");
  // A line without a quantity is billed once at its amounts.
  EXPECT_EQ(text_of(inv, inv_fld_shipped, 2), "1");
  EXPECT_EQ(text_of(inv, inv_fld_price, 2), "1500000");
  EXPECT_EQ(text_of(inv, 31, 2), "1200000");
  const std::vector<trn_line> lines = entry_lines(fld_dint(inv, inv_fld_number, 1));
  sb_free_module(inv);
  // One billed row gives four lines: sale, work in progress, cost of sales, receivable. Material
  // comes out of wip_, where labor would come out of wip_labor_.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].amount, -12000);
  EXPECT_EQ(lines[1].account, wip_);
  EXPECT_EQ(lines[3].amount, 15000);
  memory_module *p = rcred(db_, low_word(pi), high_word(pi));
  EXPECT_EQ(fld_dint(p, purchase_fld_billed_by, 1), invoice);
  // The billing date is field 27 on a purchase invoice, but field 25 on a ticket.
  EXPECT_EQ(text_of(p, 27, 1), "12282026");
  sb_free_module(p);
  leave(si);
  leave(w);
}

// A quantity of 2.5 must carry through to the row, as 25000, and divide the amounts into unit
// prices: 150.00 / 2.5 = 60.00 and 120.00 / 2.5 = 48.00.
TEST_F(JobBilling, APurchaseLinesQuantityIsTheOneReceived) {
  const int64_t job = file_job({.number = "PQ", .title = "Path", .customer = owner_});
  const int64_t stone = job_docs::name(db_, "STONE", "Stone Supply");
  const int64_t pi = job_docs::purchase(db_, job, "12000", "V-89", stone, "Gravel", "15000");
  // The invoice keeps the quantity received as typed.
  memory_module *r = rcredl(db_, low_word(pi), high_word(pi));
  ASSERT_NE(r, nullptr);
  fld_put(r, 3, 1, "2.5");
  ASSERT_NE(rcwrt(db_, r), 0);
  sb_free_module(r);
  ASSERT_TRUE(job_docs::attach(db_, job, job_fld_purchases, {pi}));
  PWS *w = billing_page("PQ");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(column(w, "BHR"), (std::vector<std::string>{"25000"}));
  click(w, "BBL", 1);
  msg_script_clear();
  msg_script_expect(question, "");
  ASSERT_EQ(session_key(s_, w, key_make_invoice), session_ok);
  PWS *si = nullptr;
  ASSERT_EQ(session_follow(s_, w, session_wait_ms, &si), session_ok) << msg_log_text(0);
  memory_module *j = read(job);
  const int64_t invoice = fld_dint(j, job_fld_invoices, 1);
  sb_free_module(j);
  memory_module *inv = rcred(db_, low_word(invoice), high_word(invoice));
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(text_of(inv, inv_fld_shipped, 2), "2.5");
  EXPECT_EQ(text_of(inv, inv_fld_price, 2), "600000") << "150.00 for 2.5";
  EXPECT_EQ(text_of(inv, 31, 2), "480000") << "120.00 for 2.5";
  sb_free_module(inv);
  leave(si);
  leave(w);
}

// The job journal files stock taken into a job as the quantity typed ("Qty in", above zero)
// with its amount at price as a credit, as its line is: billed, the row and the invoice line
// are that quantity at that amount turned round, a charge to the customer. Without a work date
// the billing is dated today, so a statement over the days finds it.
TEST_F(JobBilling, StockTakenInOnTheJobJournalBillsAsACharge) {
  // With no work date set, the entry's date has to fall back to the one acc_today gives, which is
  // compared with the entry's head below.
  globals_block()->work_date = 0;
  const uint16_t today = acc_today(nullptr);
  ASSERT_NE(today, 0);
  const int64_t job = file_job({.number = "TI", .title = "Shelving", .customer = owner_});
  // The signs are the reverse of the stock line in the inventory test: quantity 100000 is above
  // zero, cost -8200 and price amount -14950 below it. The row must still show all three as
  // positive.
  const int64_t gj = job_docs::journal(db_, job, "-8200", "701", 0, "100000", "Bolts", "-14950");
  ASSERT_TRUE(job_docs::attach(db_, job, job_fld_journal, {gj}));
  PWS *w = billing_page("TI");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(column(w, "BHR"), (std::vector<std::string>{"100000"}));
  EXPECT_EQ(column(w, "BCS"), (std::vector<std::string>{"8200"}));
  EXPECT_EQ(column(w, "BBA"), (std::vector<std::string>{"14950"}));
  click(w, "BBL", 1);
  msg_script_clear();
  msg_script_expect(question, "");
  ASSERT_EQ(session_key(s_, w, key_make_invoice), session_ok);
  PWS *si = nullptr;
  ASSERT_EQ(session_follow(s_, w, session_wait_ms, &si), session_ok) << msg_log_text(0);
  memory_module *j = read(job);
  const int64_t invoice = fld_dint(j, job_fld_invoices, 1);
  sb_free_module(j);
  memory_module *inv = rcred(db_, low_word(invoice), high_word(invoice));
  ASSERT_NE(inv, nullptr);
  // 100000 ten-thousandths are 10 boxes, and 149.50 / 10 = 14.95.
  EXPECT_EQ(text_of(inv, inv_fld_shipped, 2), "10");
  EXPECT_EQ(text_of(inv, inv_fld_price, 2), "149500");  // 14.95 a box
  const int64_t entry = fld_dint(inv, inv_fld_number, 1);
  sb_free_module(inv);
  trn_entry head{};
  std::vector<trn_line> lines(50);
  ASSERT_EQ(trn_read(db_, entry, &head, lines.data(), 50), 0);
  EXPECT_EQ(head.date, today);
  lines.resize(static_cast<size_t>(head.line_count));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().amount, -14950) << "the sale";
  EXPECT_EQ(lines.back().amount, 14950) << "owed by the customer";
  leave(si);
  // The job lists the invoice with what it billed: ten boxes at 14.95.
  EXPECT_EQ(value(w, "BA"), "14950");  // hundredths
  leave(w);
}

// Stepping to the billing page files a pending change by itself. The flag 0x800 is on so that the
// test can show the refile question is held back during that step and the flag is set again
// afterwards.
TEST_F(JobBilling, AChangedJobIsFiledQuietlyBeforeThePageIsBuilt) {
  labor_job("CH", {{0, "100", "1000", "1000", "1500", false}});
  globals_block()->system_flags |= 0x800;  // the refile question is asked elsewhere
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "CH");
  // The title is changed but not filed by any key, so finding it in the stored record proves that
  // the page step wrote it.
  type(w, "TI", "Porch and steps");
  msg_log_clear();
  ASSERT_EQ(session_step(s_, w, ev_previous_page, key_previous_page, nullptr), session_ok);
  ASSERT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
  EXPECT_EQ(w->cur_page, 4);
  EXPECT_FALSE(shown("refile anyway"));
  EXPECT_EQ(globals_block()->system_flags & 0x800, 0x800u) << "the setting is given back";
  memory_module *j = read(find("CH"));
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(job_field_text(j, job_fld_title), "Porch and steps");
  sb_free_module(j);
  EXPECT_EQ(column(w, "BDT"), (std::vector<std::string>{"Labr"}));
  // The global block outlives this screen, so the flag is cleared again before leaving.
  globals_block()->system_flags &= ~0x800u;
  leave(w);
}

// With both work in progress settings blank the cost of a labor row has no account to come out of.
// Billing must stop with a message before the ticket line is marked, so its invoice id stays 0.
TEST_F(JobBilling, AMissingAccountWritesNothing) {
  ASSERT_EQ(up_store_set(nullptr, "WIP LABOR G/L", ""), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "WIP G/L", ""), up_ok);
  int64_t ticket = 0;
  labor_job("M", {{0, "100", "1000", "1000", "1500", false}}, &ticket);
  PWS *w = billing_page("M");
  ASSERT_NE(w, nullptr);
  click(w, "BBL", 1);
  msg_script_expect(question, "");
  ASSERT_EQ(session_key(s_, w, key_make_invoice), session_ok);
  // session_wait and not session_follow, since no invoice screen is expected to open.
  ASSERT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
  EXPECT_TRUE(shown("No work in progress account is set")) << msg_log_text(msg_log_count() - 1);
  memory_module *t = rcred(db_, low_word(ticket), high_word(ticket));
  EXPECT_EQ(fld_dint(t, ticket_fld_billed_by, 1), 0);
  sb_free_module(t);
  leave(w);
}

}  // namespace
