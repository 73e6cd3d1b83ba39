// Posting a batch paycheck: the paycheck of the image in memory as one journal entry (the time
// ticket's lines, the distribution lines, the taxes with the employer's shares, the deductions
// and the cash paid). The paycheck record keeps the number of the journal line of each amount,
// in the fields the paycheck program reads a check from, and the entry's address.
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "paybatch.h"
#include "programs/common/doc_entry.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/paycheck_record.h"
#include "programs/common/ticket_record.h"

namespace {

// Turns the paycheck image held in the batch block into one balanced journal entry and records
// where its amounts went. pb_post_paycheck first gets the 21 tax accounts from pb_filing_accounts,
// then feeds wages, taxes and deductions through entry_build, whose running total decides the cash
// line. Debits are positive and credits negative, so the cash line has to come last. The employee
// record and the pb_paid totals change while the lines are being built, but the paycheck record is
// written after the entry has been posted. The result is the entry's address, or 0 when posting
// failed.
constexpr int16_t f_codes = 66, f_code_totals = 67;
constexpr int max_elements = 999;

// Null reads as empty text. Without a 0xFF separator, find gives npos and substr keeps the whole
// string.
std::string text_of(const char *t) {
  std::string s = t ? t : "";
  return s.substr(0, s.find('\xFF'));
}

int64_t value_of(const std::string &s) {
  return s.empty() ? 0 : sb_text_to_int64(s.c_str());
}

// A zero divisor leaves the value as it is. sb_div_round works in place on the local copy and
// takes the divisor as two words.
int64_t div_round(int64_t v, int64_t d) {
  if (!d) return v;
  sb_div_round(&v, low_word(d), high_word(d));
  return v;
}

// The center sits in the element after its account: first = 71 reads elements 71 and 72 of field
// 1. The lower centers and the job stay empty, and without a record the whole account does.
RelGL default_account(memory_module *d, int16_t first) {
  RelGL g{};
  if (!d) return g;
  g.gl_account = fld_dint(d, 1, first);
  g.center1 = fld_dint(d, 1, static_cast<int16_t>(first + 1));
  return g;
}

// For the image's fixed-width text fields: strnlen stops at the field's width, so a code that
// fills its field needs no closing zero.
std::string cut(const char *text, size_t width) {
  return std::string(text, strnlen(text, width));
}

// A deduction line's code into the employee's code list: the total of a code found grows, a new
// code is appended with the amount.
void add_code(memory_module *emp, const std::string &code, int64_t amount) {
  if (code.empty()) return;
  // Codes and totals are parallel fields, element e of one belonging to element e of the other.
  // The first empty code ends the list, so the list must be kept without gaps.
  int16_t e = 1;
  for (; e <= max_elements; ++e) {
    const std::string c = text_of(fld_text(emp, f_codes, e));
    if (c.empty()) break;
    if (c == code) {
      // Totals are stored as text: "12500" plus an amount of 3000 is written back as "15500".
      const int64_t total = value_of(text_of(fld_text(emp, f_code_totals, e))) + amount;
      fld_put(emp, f_code_totals, e, std::to_string(total).c_str());
      return;
    }
  }
  // With 999 codes in use a new code is not listed, while the codes already there go on growing.
  if (e > max_elements) return;
  fld_put(emp, f_codes, e, code.c_str());
  fld_put(emp, f_code_totals, e, std::to_string(amount).c_str());
}

// The entry as it is built and the line numbers the paycheck keeps, written once it is posted.
struct entry_build {
  doc_entry entry;
  int64_t running = 0;  // the lines' total so far: what the cash line pays
  struct kept {
    int16_t field, element;
    int64_t number;
  };
  std::vector<kept> numbers;

  // Lines added here count toward the net, but their numbers are not remembered. The ticket's
  // lines go this way.
  int64_t add(int64_t amount, const RelGL &g) {
    running += amount;
    return entry.add(amount, g);
  }
  // Posts the line and remembers its number with its place in the paycheck record. The numbers
  // wait in memory because the entry can still fail to post.
  void keep(int16_t field, int16_t element, int64_t amount, const RelGL &g) {
    numbers.push_back({field, element, add(amount, g)});
  }
};

// The paid time ticket's lines, the last taking what the lines' rounding leaves of the
// paycheck's ticket wages. false when the ticket cannot be read (no lines posted).
bool ticket_lines(const pb_image &im, int16_t db, entry_build &e, pb_paid *paid) {
  const uint16_t file = tt_ticket_file(db);
  memory_module *t =
      im.ticket && file ? rcredf(db, low_word(im.ticket), high_word(im.ticket), file) : nullptr;
  if (!t) return false;
  const auto flags = static_cast<uint32_t>(fld_dint(t, tt_field::flag_word, 2));
  // What a rate must be divided by beyond its two usual decimals: 10 for three decimals, 100 for
  // four.
  const int64_t divisor = (flags & tt_flag_rate3) ? 10 : (flags & tt_flag_rate4) ? 100 : 1;
  struct line {
    int64_t amount;
    RelGL g;
  };
  std::vector<line> posted;
  int64_t total = 0;
  for (int16_t i = 1; i < trn_max_lines; ++i) {
    const std::string hours_text = text_of(fld_text(t, tt_field::hours, i));
    const std::string rate_text = text_of(fld_text(t, tt_field::rates, i));
    // A line with neither hours nor rate ends the ticket; a line that has just one of them is
    // looked at further.
    if (hours_text.empty() && rate_text.empty()) break;
    std::string codes = text_of(fld_text(t, tt_field::pay_codes, i));
    if (codes.size() > 19) codes.resize(19);
    int64_t hours = 0;
    if (!hours_text.empty() && value_of(hours_text))
      hours = value_of(hours_text);
    else if (hours_text.empty() && codes.find_first_of("0456789AB") != std::string::npos)
      hours = divisor * 100;
    else
      continue;
    // Hours are counted before the amount is tested, so a sick or vacation line without a rate
    // still counts. Slot 0 gathers negative hours and slot 1 positive ones.
    if (codes.find('4') != std::string::npos) paid->sick_hours[hours < 0 ? 0 : 1] += hours;
    if (codes.find('5') != std::string::npos) paid->vacation_hours[hours < 0 ? 0 : 1] += hours;
    // Hours carry two decimals, hence the 100. A rate of 15500 with three decimals and 750
    // hundredths of an hour gives 116250, then 11625 after the divisor of 10.
    const int64_t amount = div_round(div_round(value_of(rate_text) * hours, 100), divisor);
    if (!amount || codes.find('B') != std::string::npos) continue;
    RelGL g{};
    g.gl_account = fld_dint(t, tt_field::times_from, static_cast<int16_t>(2 * i - 1));
    g.center1 = fld_dint(t, tt_field::times_from, static_cast<int16_t>(2 * i));
    if (g.center1) g.center2 = fld_dint(t, tt_field::link3, i);
    if (g.center2) g.center3 = fld_dint(t, tt_field::descriptions, i);
    if (g.center3) g.center4 = fld_dint(t, tt_field::ad_column, i);
    g.gl_job = fld_dint(t, tt_field::jobs, i);
    posted.push_back({amount, g});
    total += amount;
  }
  sb_free_module(t);
  // With two lines of 5000 and ticket wages of 10001, the last line becomes 5001, so the journal
  // agrees with the wages the paycheck was computed from.
  if (!posted.empty()) posted.back().amount += im.ticket_wages - total;
  for (const line &l : posted) e.add(l.amount, l.g);
  // Assigns the total and does not add to it, so the ticket must be posted before anything else
  // goes into the entry.
  e.running = im.ticket_wages;
  return true;
}

}  // namespace

// Fills out[0] to out[20] for account uses 1 to 21. An employee's own account comes first, then
// the System Defaults or the image's tax accounts; uses 16 to 21 are taken from the image in the
// end, whatever was found before.
void pb_filing_accounts(pb_block *b, memory_module *employee, const pb_image &im, RelGL out[21]) {
  // The System Defaults account of the uses the batch has a default for.
  struct use {
    int account;
    int16_t first;
  };
  // Each pair is an account use and the element of System Defaults field 1 where its account
  // starts; the center follows in the next element.
  static constexpr use defaults[] = {{2, 71}, {4, 85}, {6, 23}, {7, 29}, {8, 35}};
  for (int a = 1; a <= 21; ++a) {
    bool present = false;
    const RelGL own = employee ? pb_employee_account(employee, a, &present) : RelGL{};
    out[a - 1] = present ? own : RelGL{};
    if (present) continue;
    for (const use &u : defaults)
      if (u.account == a) out[a - 1] = default_account(b->system_defaults, u.first);
    if (a == 5) out[a - 1] = im.tax_64_accounts[0];
  }
  // Completes a partly given account. The account number is filled by itself, but the centers and
  // the job move as a group when the first center is missing, so centers of two different sources
  // are not mixed.
  auto fill = [](RelGL &g, const RelGL &from) {
    if (!g.gl_account) g.gl_account = from.gl_account;
    if (!g.center1) {
      g.center1 = from.center1;
      g.center2 = from.center2;
      g.center3 = from.center3;
      g.center4 = from.center4;
      g.gl_job = from.gl_job;
    }
  };
  fill(out[4], im.tax_64_accounts[0]);
  fill(out[14], im.tax_64_accounts[2]);
  // Runs after the search above and overwrites its results for uses 16 to 21.
  for (int i = 0; i < 6; ++i) out[15 + i] = im.defaults_tax_account[i];
}

int64_t pb_post_paycheck(pb_block *b, int16_t db, memory_module *emp, memory_module *pj,
                         uint16_t check_day, pb_paid *paid) {
  const pb_image &im = b->image;
  RelGL acc[21];
  pb_filing_accounts(b, emp, im, acc);
  // Account uses count from 1 and the array from 0; going through this keeps the calls below in
  // the numbering of pb_filing_accounts.
  auto account = [&](int a) -> const RelGL & { return acc[a - 1]; };
  std::memset(paid->items, 0, sizeof paid->items);
  paid->limit_count = 0;
  paid->health = 0;
  entry_build e;

  // Wages: the ticket's lines, then the distribution lines.
  if (im.ticket && ticket_lines(im, db, e, paid)) paid->add(emp_item::ytd_gross, im.ticket_wages);
  for (int j = 0; j < pb_distribution_lines; ++j) {
    const int64_t v = im.distribution_amount[j];
    if (!v) continue;
    e.keep(pj_field::wage_lines, static_cast<int16_t>(j + 1), v, im.distribution_account[j]);
    paid->add(emp_item::ytd_gross, v);
  }

  // The taxes: the employee's share a credit, an employer's share a credit of its liability
  // and a debit of its expense (only when its liability account is given).
  auto credit = [&](int64_t v, const RelGL &g, int16_t field, int16_t ytd) {
    if (!v) return;
    e.keep(field, 0, -v, g);
    if (ytd) paid->add(ytd, v);
  };
  // The two lines cancel out, so an employer's share leaves the net unchanged. Without a liability
  // account neither line is posted, which keeps the entry in balance.
  auto employer = [&](int64_t v, const RelGL &liability, int16_t field, const RelGL &expense,
                      int16_t element, int16_t ytd) {
    if (!v || !liability.gl_account) return;
    e.keep(field, 0, -v, liability);
    e.keep(pj_field::expense_lines, element, v, expense);
    if (ytd) paid->add(ytd, v);
  };
  credit(im.tax_2, account(6), pj_field::fit_line, emp_item::ytd_fit);
  credit(im.tax_4_employee, account(2), pj_field::fica_line, emp_item::ytd_fica);
  // The element number is the place of the expense line in the paycheck record's expense field.
  // Each employer tax has its own, and 4 is not used here.
  employer(im.tax_4_employer, account(1), pj_field::fica_er_line, account(11), 1, 0);
  credit(im.tax_8_employee, account(4), pj_field::medicare_line, emp_item::ytd_medicare);
  employer(im.tax_8_employer, account(3), pj_field::medicare_er_line, account(12), 2, 0);
  if (im.tax_512) {
    // The credit is paid out: a debit of the paycheck's own account 6 (account and center).
    RelGL g{};
    g.gl_account = account(6).gl_account;
    g.center1 = account(6).center1;
    // Posted positive, unlike the withheld taxes, so it raises the net.
    e.keep(pj_field::eic_line, 0, im.tax_512, g);
    paid->add(emp_item::ytd_eic, im.tax_512);
  }
  employer(im.tax_16, account(9), pj_field::tax16_line, account(13), 3, emp_item::ytd_tax16);
  credit(im.tax_32, account(7), pj_field::sit_line, emp_item::ytd_sit);
  credit(im.tax_64_employee, account(5), pj_field::sdi_line, emp_item::ytd_sdi);
  employer(im.tax_64_employer, im.tax_64_accounts[1], pj_field::sdi_er_line, account(15), 6, 0);
  credit(im.tax_256_employee, account(10), pj_field::su_line, emp_item::ytd_su);
  employer(im.tax_256_employer, account(10), pj_field::su_er_line, account(14), 5,
           emp_item::ytd_su_er);
  credit(im.tax_2048_employee, account(16), pj_field::ot1_line, emp_item::ytd_ot1);
  employer(im.tax_2048_employer, account(17), pj_field::ot1_er_line, account(18), 7,
           emp_item::ytd_ot1_er);
  credit(im.tax_4096_employee, account(19), pj_field::ot2_line, emp_item::ytd_ot2);
  employer(im.tax_4096_employer, account(20), pj_field::ot2_er_line, account(21), 8,
           emp_item::ytd_ot2_er);
  credit(im.tax_128, account(8), pj_field::lit_line, emp_item::ytd_lit);

  // Flagged (pre-tax) deductions.
  for (int i = 0; i < pb_wage_lines; ++i) {
    const int64_t v = im.flagged_amount[i];
    if (!v) continue;
    const auto el = static_cast<int16_t>(i + 1);
    e.keep(pj_field::pretax_lines, el, -v, im.flagged_account[i]);
    const std::string code = cut(im.flagged_code[i], sizeof im.flagged_code[i]);
    paid->add(pb_ytd_flagged, v);
    // Both deduction loops share this list, which has room for two full sets of lines. Deductions
    // without a number are left out of it.
    if (im.flagged_deduction[i] && paid->limit_count < 2 * pb_wage_lines)
      paid->limit_lines[paid->limit_count++] = {im.flagged_deduction[i], v,
                                                im.flagged_account[i].gl_account};
    add_code(emp, code, v);
  }
  // After-tax deductions.
  for (int i = 0; i < pb_wage_lines; ++i) {
    const int64_t v = im.after_tax_amount[i];
    if (!v) continue;
    e.keep(pj_field::aftertax_lines, static_cast<int16_t>(i + 1), -v, im.after_tax_account[i]);
    paid->add(emp_item::ytd_after_tax, v);
    if (im.after_tax_deduction[i] && paid->limit_count < 2 * pb_wage_lines)
      paid->limit_lines[paid->limit_count++] = {im.after_tax_deduction[i], v,
                                                im.after_tax_account[i].gl_account};
    add_code(emp, cut(im.after_tax_code[i], sizeof im.after_tax_code[i]), v);
  }
  // Employer-paid deductions: the expense and the liability.
  for (int i = 0; i < pb_wage_lines; ++i) {
    const int64_t v = im.employer_paid_amount[i];
    if (!v) continue;
    // Two elements per deduction, the expense on the odd one and the liability on the even one: i
    // = 2 writes elements 5 and 6. Together they add nothing to the net.
    e.keep(pj_field::contrib_lines, static_cast<int16_t>(2 * i + 1), v,
           im.employer_paid_account1[i]);
    e.keep(pj_field::contrib_lines, static_cast<int16_t>(2 * i + 2), -v,
           im.employer_paid_account2[i]);
    const std::string code = cut(im.employer_paid_code[i], sizeof im.employer_paid_code[i]);
    if (str_compare_nocase(code.c_str(), "DD") == 0) paid->health += v;
    add_code(emp, code, v);
  }

  // The cash paid: the lines' total.
  const int64_t net = e.running;
  e.keep(pj_field::net_line, 0, -net, b->posting_accounts[0]);
  paid->add(emp_item::ytd_net, net);

  trn_block head{};
  head.name = fld_dint(emp, 1, 0);
  head.document = b->paycheck_dma;
  head.flags = trn_flag_posted;
  head.date = check_day;
  head.type = trn_type_paycheck;
  // The journal's file number comes from the global table when db is a valid index into it;
  // otherwise, or when the entry there is 0, the table is looked up by name.
  uint16_t journal = db > 0 && db < gb_databases
                         ? globals_block()->std_files[gb_std_journal].file_no[db]
                         : static_cast<uint16_t>(0);
  if (!journal) journal = dadfil(db, trn_table_name);
  const int64_t entry = e.entry.post(db, journal, head);
  // Nothing has been written to the paycheck record at this point, but the employee's code list
  // and the totals in paid have already been changed.
  if (!entry) return 0;

  // The line numbers, and beside the deduction lines their elements, flags, codes and
  // descriptions.
  for (const auto &k : e.numbers) fld_put(pj, k.field, k.element, std::to_string(k.number).c_str());
  for (int i = 0; i < pb_wage_lines; ++i) {
    const auto el = static_cast<int16_t>(i + 1);
    // Details are written just for slots with an amount, at the element matching the slot, so they
    // stay beside the line numbers kept above.
    if (im.flagged_amount[i]) {
      if (im.flagged_exemptions[i])
        fld_put(pj, pj_field::pretax_letters, el,
                pb_flags_text(static_cast<uint32_t>(im.flagged_exemptions[i])).c_str());
      if (im.flagged_deduction[i])
        fld_put(pj, pj_field::pretax_numbers, el, std::to_string(im.flagged_deduction[i]).c_str());
      const std::string code = cut(im.flagged_code[i], sizeof im.flagged_code[i]);
      if (!code.empty()) fld_put(pj, pj_field::pretax_w2, el, code.c_str());
    }
    if (im.after_tax_amount[i]) {
      if (im.after_tax_deduction[i])
        fld_put(pj, pj_field::aftertax_numbers, el,
                std::to_string(im.after_tax_deduction[i]).c_str());
      const std::string code = cut(im.after_tax_code[i], sizeof im.after_tax_code[i]);
      if (!code.empty()) fld_put(pj, pj_field::aftertax_w2, el, code.c_str());
    }
    if (im.employer_paid_amount[i]) {
      if (im.employer_paid_deduction[i])
        fld_put(pj, pj_field::contrib_numbers, el,
                std::to_string(im.employer_paid_deduction[i]).c_str());
      const std::string description =
          cut(im.employer_paid_description[i], sizeof im.employer_paid_description[i]);
      if (!description.empty()) fld_put(pj, pj_field::contrib_descs, el, description.c_str());
      const std::string code = cut(im.employer_paid_code[i], sizeof im.employer_paid_code[i]);
      if (!code.empty()) fld_put(pj, pj_field::contrib_w2, el, code.c_str());
    }
  }
  fld_put_dint(pj, pj_field::number, 1, low_word(entry), high_word(entry));

  // What the paycheck carried besides its lines.
  paid->add(emp_item::ytd_prepaid, im.prepaid);
  // The order must match the indexes of im.exemption_base, because the loop pairs the two by
  // position. The deduction kinds below are paired with im.kind_total the same way.
  static constexpr int16_t bases[pb_exemption_bases] = {
      emp_item::ytd_fit_exempt,   emp_item::ytd_fica_exempt, emp_item::ytd_medicare_exempt,
      emp_item::ytd_tax16_exempt, emp_item::ytd_sit_exempt,  emp_item::ytd_sdi_exempt,
      emp_item::ytd_su_exempt,    emp_item::ytd_lit_exempt};
  for (int i = 0; i < pb_exemption_bases; ++i) paid->add(bases[i], im.exemption_base[i]);
  paid->add(emp_item::ytd_reimbursed, im.reimbursements);
  static constexpr int16_t kinds[pb_deduction_kinds] = {
      emp_item::ytd_pretax_a, emp_item::ytd_pretax_b, emp_item::ytd_pretax_c,
      emp_item::ytd_pretax_d, emp_item::ytd_pretax_e};
  for (int i = 0; i < pb_deduction_kinds; ++i) paid->add(kinds[i], im.kind_total[i]);
  return entry;
}
