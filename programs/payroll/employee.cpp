// Choosing the employee of a check (`name`): the address, the accounts of the tax lines, the
// year-to-date figures, the wage-code list, the refusals, the default wage lines, the check
// number and the time ticket; a check number typed (`number`); setting the next number of a
// sequence (`set_checkno`).
#include <cstring>
#include <string>

#include "common/biz/withhold.h"
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "paycheck_record.h"
#include "payroll.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/ticket_record.h"
#include "record/index_key.h"

namespace {

// The tax-line account groups: the prompt and first element each group is shown at, the
// employee's group and the default account it falls back to.
struct tax_group {
  pj_label label;
  // Groups that share a prompt start six elements apart, so pl_FC shows five accounts at 1, 7, 13,
  // 19 and 25. Filing relies on these positions: line_without_account in file.cpp tests the links
  // at 7, 13, 19 and 25.
  int first;
  int group;
  int fallback;
};
// One row is one account shown on the screen. pl_FI and pl_EI take the same group and the same
// fallback, so both lines show one account. A new row needs a first element that no other row of
// its prompt uses.
constexpr tax_group tax_groups[] = {
    {pl_FI, 1, 6, pj_acct::fit},         {pl_EI, 1, 6, pj_acct::fit},
    {pl_FC, 1, 2, pj_acct::fica},        {pl_FC, 7, 1, pj_acct::fica_er},
    {pl_FC, 13, 11, pj_acct::fica_exp},  {pl_FC, 19, 9, pj_acct::tax16},
    {pl_FC, 25, 13, pj_acct::tax16_exp}, {pl_ME, 1, 4, pj_acct::medicare},
    {pl_ME, 7, 3, pj_acct::medicare_er}, {pl_ME, 13, 12, pj_acct::medicare_exp},
    {pl_SI, 1, 7, pj_acct::sit},         {pl_SD, 1, 5, pj_acct::sdi},
    {pl_SD, 7, 5, pj_acct::sdi_er},      {pl_SD, 13, 15, pj_acct::sdi_exp},
    {pl_SU, 1, 10, pj_acct::su},         {pl_SU, 7, 10, pj_acct::su_er},
    {pl_SU, 13, 14, pj_acct::su_exp},    {pl_LI, 1, 8, pj_acct::lit}};

// Tax flags -> the wage-code letter bits and the tax codes a check's employee is exempt from.
struct exempt_bit {
  uint32_t flag, letter_bit, code;
};
// In each row the letter bit is the tax code shifted left by twelve: 2 gives 0x2000 and 0x100
// gives 0x100000. An employee with the fit and sit flags ends with letter bits 0x22000 and codes
// 0x22. Wage lines are tested against the letter bits, pre-tax deductions against the codes.
constexpr exempt_bit exempt_bits[] = {
    {emp_exempt::fit, 0x2000, 2},       {emp_exempt::sit, 0x20000, 0x20},
    {emp_exempt::lit, 0x80000, 0x80},   {emp_exempt::fica, 0x4000, 4},
    {emp_exempt::tax16, 0x10000, 0x10}, {emp_exempt::su, 0x100000, 0x100},
    {emp_exempt::sdi, 0x40000, 0x40},   {emp_exempt::medicare, 0x8000, 8}};

// Clears the caller's pointer as well, so a second call on the same member does nothing. pj_name
// depends on this, since it frees emp_rec at its start and again on several ways out.
void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

std::string text_of(memory_module *r, int16_t field, int16_t element, size_t max) {
  std::string s = pj_text_of(fld_text(r, field, element));
  if (s.size() > max) s.resize(max);
  return s;
}

// Strips spaces at both ends and no other character; a text of spaces alone becomes empty, which
// the callers read as nothing entered.
std::string trimmed(std::string s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string number_text(int64_t v) {
  return std::to_string(v);
}

// Keeps the cursor on the name and marks it bad. name_err outlives this call: check_paycheck
// refuses to file while it is set, and pj_name clears it when it next runs.
void refuse(PWS *w, pj_block *b) {
  w->pws_flags1 |= pws1_stay;
  b->name_err = 1;
  b->emp_mldma = 0;
}

// The letters of the code bits (acc_bits_to_flags); "" for none.
std::string letters_of(uint32_t bits) {
  char buf[80] = {};
  return acc_bits_to_flags(bits, buf, sizeof buf) ? std::string(buf) : std::string();
}

void year_to_date(pj_block *b, memory_module *e) {
  // Prepaid wages are added to the gross and reimbursements taken off: a gross of 100000 with 5000
  // prepaid and 2000 reimbursed gives 103000.
  b->ytd_wages = emp_i32(e, emp_item::ytd_gross) + emp_i32(e, emp_item::ytd_prepaid) -
                 emp_i32(e, emp_item::ytd_reimbursed);
  b->ytd_prepaid = emp_i32(e, emp_item::ytd_prepaid);
  b->ytd_eic = emp_i32(e, emp_item::ytd_eic);
  b->ytd_fica = emp_i32(e, emp_item::ytd_fica);
  b->ytd_medicare = emp_i32(e, emp_item::ytd_medicare);
  b->ytd_tax16 = emp_i32(e, emp_item::ytd_tax16);
  b->ytd_sdi = emp_i32(e, emp_item::ytd_sdi);
  b->ytd_su = emp_i32(e, emp_item::ytd_su);
  b->ytd_su_er = emp_i32(e, emp_item::ytd_su_er);
  b->ytd_ot1 = emp_i32(e, emp_item::ytd_ot1);
  b->ytd_ot1_er = emp_i32(e, emp_item::ytd_ot1_er);
  b->ytd_ot2 = emp_i32(e, emp_item::ytd_ot2);
  b->ytd_ot2_er = emp_i32(e, emp_item::ytd_ot2_er);
  b->ytd_fica_exempt = emp_i32(e, emp_item::ytd_fica_exempt);
  b->ytd_medicare_exempt = emp_i32(e, emp_item::ytd_medicare_exempt);
  b->ytd_tax16_exempt = emp_i32(e, emp_item::ytd_tax16_exempt);
  b->ytd_sdi_exempt = emp_i32(e, emp_item::ytd_sdi_exempt);
  b->ytd_su_exempt = emp_i32(e, emp_item::ytd_su_exempt);
  b->ytd_fit_exempt = emp_i32(e, emp_item::ytd_fit_exempt);
  b->ytd_sit_exempt = emp_i32(e, emp_item::ytd_sit_exempt);
  b->ytd_lit_exempt = emp_i32(e, emp_item::ytd_lit_exempt);
  b->ytd_net = emp_i32(e, emp_item::ytd_net);
  b->ytd_fit = emp_i32(e, emp_item::ytd_fit);
  b->ytd_sit = emp_i32(e, emp_item::ytd_sit);
  b->ytd_lit = emp_i32(e, emp_item::ytd_lit);
  b->ytd_after_tax = emp_i32(e, emp_item::ytd_after_tax);
  // The order of this array fixes which kind each element of ytd_pretax stands for.
  const int16_t pretax[5] = {emp_item::ytd_pretax_a, emp_item::ytd_pretax_b, emp_item::ytd_pretax_c,
                             emp_item::ytd_pretax_d, emp_item::ytd_pretax_e};
  for (int i = 0; i < 5; ++i) b->ytd_pretax[i] = emp_i32(e, pretax[i]);
}

}  // namespace

// Finds the record by key: a scratch record gets the table's name in field 1, bldkey makes an
// index key from it, and the exact match gives the record's address. Returns null when the file,
// the index, the key or the record is not there. The caller owns the record returned and must free
// it.
memory_module *pj_wage_table(int16_t db) {
  const uint16_t file = dadfil(db, tt_wage_table_name);
  memory_module *h = file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr;
  if (!h) return nullptr;
  memory_module *scratch = rctmp();
  int64_t dma = 0;
  if (scratch) {
    fld_put(scratch, 1, 1, tt_wage_table_name);
    uint8_t element[300] = {};
    const uint16_t which = 1;
    uint16_t repeat = 0;
    char words[512];
    if (bldkey(scratch, element, h, &which, &repeat, sizeof element, words, sizeof words) ==
        ix_key_built) {
      // The eight bytes behind the significant part of the key are zeroed before the exact lookup,
      // so that whatever bldkey left there has no part in the match.
      std::memset(element + index_sig(h), 0, 8);
      dma = ixexac(db, h, element);
    }
    sb_free_module(scratch);
  }
  sb_free_module(h);
  return dma ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr;
}

namespace {

// The wage-code list of "WC": the employee's own codes and descriptions, or the company's
// "WAGETABLE" record.
void wage_code_list(pj_block *b, int16_t db, memory_module *e) {
  const uint16_t wc = b->pmt[pl_WC];
  if (!wc) return;
  // The list is emptied before a source is looked for, so an employee without codes, in a company
  // without a table, does not keep the rows of the one chosen before.
  db_list_prompt(db_list_empty, wc, "");
  auto row = [&](std::string text) {
    if (text.size() > 99) text.resize(99);
    db_list_prompt(db_list_add, wc, text.c_str());
  };
  const int32_t codes = fld_text_count(e, emp_field::wage_codes);
  const int32_t descs = fld_text_count(e, emp_field::wage_descs);
  // The employee's own list counts only when its first element has text. The number of codes sets
  // the number of rows: three codes with five descriptions give three rows.
  if (codes > 0 && !text_of(e, emp_field::wage_codes, 1, 99).empty()) {
    db_list_prompt(db_list_title, wc, "Wage Code - Desc");
    for (int32_t i = 1; i <= codes; ++i)
      row(text_of(e, emp_field::wage_codes, static_cast<int16_t>(i), 99) + "; - " +
          text_of(e, emp_field::wage_descs, static_cast<int16_t>(i), 99));
    return;
  }
  // Descriptions without codes come second, and the company's table is read only when neither list
  // of the employee starts with text.
  if (descs > 0 && !text_of(e, emp_field::wage_descs, 1, 99).empty()) {
    db_list_prompt(db_list_title, wc, "Wage Code Desc");
    for (int32_t i = 1; i <= descs; ++i)
      row(text_of(e, emp_field::wage_descs, static_cast<int16_t>(i), 99));
    return;
  }
  memory_module *t = pj_wage_table(db);
  if (!t) return;
  db_list_prompt(db_list_title, wc, "Wage Code - Desc");
  const int32_t n = fld_text_count(t, 6);
  for (int32_t i = 1; i <= n; ++i)
    row(text_of(t, 6, static_cast<int16_t>(i), 99) + "; - " +
        text_of(t, 7, static_cast<int16_t>(i), 99));
  sb_free_module(t);
}

// A ticket of the employee in the time-ticket index (its key: the name record and zero bytes).
bool has_ticket(int16_t db, int64_t name) {
  return tt_first_ticket_of(db, name) != 0;
}

}  // namespace

// Runs when the name prompt is left. The name is checked first, then the address and accounts are
// shown, and a loaded check or an unchanged name stops there. A new choice goes on to the
// year-to-date figures, default wage lines, check number and ticket, and ends in pj_compute, which
// needs those in place.
void pj_name() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const auto db = static_cast<int16_t>(w->db_number);
  const bool typed_again = (w->pws_flags1 & pws1_value_changed) != 0;
  // A name typed again starts the taxes and wages afresh, so the marks left by the earlier choice
  // are dropped.
  if (typed_again) b->fica_done = b->medicare_done = b->sdi_done = b->wages_done = 0;
  b->name_err = 0;
  b->name_mldma = getnam(8192, get_kind_employee);
  const uint16_t nm = b->pmt[pl_NM];
  // Must be worked out before the next pj_put_link, which overwrites the link it compares with.
  const bool same = b->name_mldma == pj_link(nm, 0) && !typed_again;
  pj_put_link(nm, 0, b->name_mldma);
  // No name chosen is an error for filing, but unlike refuse it does not set pws1_stay, so this
  // code does not hold the cursor on the prompt.
  if (!b->name_mldma) {
    b->name_err = 1;
    b->emp_mldma = 0;
    return;
  }
  if (globals_block()->shared_result & get_ui_wrong_kind) {
    msg_show(msg_refusal, "Must be an employee");
    refuse(w, b);
    return;
  }
  memory_module *n = rcred(db, low_word(b->name_mldma), high_word(b->name_mldma));
  if (!n) {
    refuse(w, b);
    return;
  }
  // Field 3 of the name record links to the employee record. A link of 0 leaves emp_rec null
  // further down and ends in the notice that the record can't be read.
  b->emp_mldma = fld_dint(n, 3, 0);
  // Tested before the address is put on the screen, so nothing of an employee this user may not
  // see is shown. The name record has to be freed here because this path leaves early.
  if ((globals_block()->privacy_flags & gb_privacy_employees) &&
      !acc_employee_visible(b->emp_mldma)) {
    sb_free_module(n);
    refuse(w, b);
    return;
  }
  const uint16_t address = b->pmt[pl_address];
  pj_put(address, 1, text_of(n, 2, 1, 99));
  pj_put(address, 2, text_of(n, 4, 1, 99));
  {
    // The three parts are joined by single spaces, and the space stays when a part is empty. The
    // joined text is cut to 99 bytes, since three parts of up to 99 could be far longer.
    std::string city =
        text_of(n, 5, 1, 99) + " " + text_of(n, 6, 1, 99) + " " + text_of(n, 7, 1, 99);
    if (city.size() > 99) city.resize(99);
    pj_put(address, 3, city);
  }
  sb_free_module(n);

  free_module(b->emp_rec);
  const uint16_t emp_file = dadfil(db, get_employee_table);
  if (b->emp_mldma && emp_file)
    b->emp_rec = rcredf(db, low_word(b->emp_mldma), high_word(b->emp_mldma), emp_file);
  if (!b->emp_rec) {
    msg_show(msg_notice, "Can't read employee record");
    refuse(w, b);
    return;
  }
  memory_module *e = b->emp_rec;
  b->tax_flags = emp_tax_flags(e);
  // Both masks are rebuilt from zero, so no exemption of the employee chosen before carries over.
  b->exempt_bits_a = b->exempt_codes = 0;
  for (const exempt_bit &x : exempt_bits)
    if (b->tax_flags & x.flag) {
      b->exempt_bits_a |= x.letter_bit;
      b->exempt_codes |= x.code;
    }
  str_copy(trimmed(text_of(e, emp_field::fit_override, 0, 9)).c_str(), b->fit_override, 9);
  str_copy(trimmed(text_of(e, emp_field::sit_override, 0, 9)).c_str(), b->sit_override, 9);
  str_copy(trimmed(text_of(e, emp_field::lit_override, 0, 9)).c_str(), b->lit_override, 9);

  // The net-pay account, the wage account and the accounts of every tax line.
  const uint16_t na = b->pmt[pl_NA];
  // The net-pay account is filled in only while the prompt has no link. That keeps an account
  // already chosen, including the one closing_steps in file.cpp carries over from the check filed
  // before.
  if (!pj_link(na, 0)) {
    pj_put(na, 1, b->net_acct_text);
    pj_put_companions(na, b->def_acct[pj_acct::net], pj_net_companions);
  }
  {
    // The employee's own wage account wins; without one the default account and its ready-made
    // text are used together, so that text and link agree.
    RelGL wage = emp_wage_account(e);
    std::string text;
    if (wage.gl_account) {
      char t[104] = {};
      dspaccount(&wage, t, 100);
      text = t;
    } else {
      wage = b->def_acct[pj_acct::eic];
      text = b->def_acct_text;
    }
    const uint16_t ga = b->pmt[pl_GA];
    // A loaded check keeps the wage account it was filed with. On a new check the account is
    // replaced, because it belongs to the employee just chosen.
    if (!b->chk_rec || !pj_link(ga, 0)) {
      pj_put(ga, 1, text);
      pj_put_companions(ga, wage);
    }
  }
  for (const tax_group &g : tax_groups) {
    RelGL own = emp_tax_account(e, g.group);
    // His own groups of the state-disability line become its accounts: the taxes show the
    // line's accounts again from these.
    if (own.gl_account && g.label == pl_SD) b->def_acct[g.fallback] = own;
    // An employee's own account goes before the default, group by group, so one line can mix the
    // two.
    pj_show_account(b->pmt[g.label], g.first, own.gl_account ? own : b->def_acct[g.fallback]);
  }

  // A loaded check already has its own wage lines, number and deductions, and the same name chosen
  // again must not wipe what was typed. Both stop here, before anything below writes defaults over
  // them.
  if (b->chk_rec || same) {
    free_module(b->emp_rec);
    return;
  }
  year_to_date(b, e);
  wage_code_list(b, db, e);

  const uint16_t terminated = emp_u16(e, emp_item::termination);
  const uint16_t rehired = emp_u16(e, emp_item::rehire);
  // A rehire date lifts the refusal unless it lies before the termination: terminated on day 200
  // and rehired on day 150 is refused, rehired on day 200 or later passes. The test stands after
  // the return for loaded checks, so an old check of a terminated employee can still be shown.
  if (terminated && !(w->pws_flags8 & pws8_rehire_ok) && (!rehired || rehired < terminated)) {
    msg_show(msg_refusal, "Employee is terminated");
    free_module(b->emp_rec);
    refuse(w, b);
    return;
  }
  // This message does not stop the check; the code goes on to fill it in. In automatic mode it is
  // left out.
  if (emp_u16(e, emp_item::last_paid) == str_to_date(b->work_date_text) && !w->auto_mode.load())
    msg_show(msg_refusal, "Employee already paid this period");

  pj_put(b->pmt[pl_ST], 1, text_of(e, emp_field::state, 0, 99));
  pj_put(b->pmt[pl_PE], 1, text_of(e, emp_field::pay_period, 0, 99));
  pj_put(b->pmt[pl_DP], 1, text_of(e, emp_field::department, 0, 99));
  pj_put(b->pmt[pl_JB], 1, text_of(e, emp_field::job_text, 0, 99));
  str_copy(text_of(e, emp_field::wage_code, 0, 19).c_str(), b->emp_wage_code, 19);
  b->std_hours = emp_u16(e, emp_item::std_hours);
  b->hours_total = b->std_hours;
  b->salary_pay = 0;
  b->posted_gross = 0;

  if (!(b->program.tickets_only && has_ticket(db, b->name_mldma))) {
    uint16_t line = 1;
    const std::string hours = number_text(b->std_hours);
    const int64_t salary = emp_i32(e, emp_item::salary);
    if (salary) {
      pj_put(b->pmt[pl_RT], line, number_text(salary));
      pj_put(b->pmt[pl_UN], line, hours);
      // The exemption bits start at 0x2000, so adding 1 just sets the lowest bit: 0x2000 becomes
      // 0x2001. wage_lines in file.cpp counts a line with that bit as one unit, so the hours shown
      // beside a salary do not multiply it.
      pj_put(b->pmt[pl_CD], line, letters_of(b->exempt_bits_a + 1));
      pj_put(b->pmt[pl_UD], line, "Salary");
      pj_put(b->pmt[pl_CM], line, b->emp_wage_code);
      b->salary_pay = salary;
      b->posted_gross = salary;
      ++line;
    }
    const int64_t rate = emp_i32(e, emp_item::hourly_rate);
    if (rate) {
      pj_put(b->pmt[pl_RT], line, number_text(rate));
      pj_put(b->pmt[pl_UN], line, hours);
      pj_put(b->pmt[pl_UD], line, "Regular");
      pj_put(b->pmt[pl_CM], line, b->emp_wage_code);
      // Hours are held in hundredths: 4000 (40 hours) at a rate of 1250 adds 50000. The sum is
      // added to, not set, because a salary line may already be in it.
      b->posted_gross += b->std_hours * rate / 100;
      ++line;
      // Time and a half in whole numbers: 1250 times 15 is 18750, divided by 10 is 1875. The line
      // is offered with 0 units, so it adds nothing to posted_gross until hours are typed.
      int64_t overtime = rate * 15;
      sb_div_round(&overtime, 10, 0);
      pj_put(b->pmt[pl_UN], line, "0");
      pj_put(b->pmt[pl_RT], line, number_text(overtime));
      pj_put(b->pmt[pl_CD], line, letters_of(b->exempt_bits_a + 2));
      pj_put(b->pmt[pl_UD], line, "Overtime");
      pj_put(b->pmt[pl_CM], line, b->emp_wage_code);
    }
  }

  // The check number: direct deposit takes its own sequence; else the paycheck sequence fills
  // an empty number.
  const uint16_t no = b->pmt[pl_NO];
  std::string number;
  // For direct deposit, sequence 2 replaces even a number already on the screen, with the paycheck
  // sequence as its fallback. For other employees a number already there is left alone.
  if (emp_direct_deposit(e)) {
    number = pj_sequence_number(db, 2);
    if (number.empty()) number = pj_paycheck_number(db);
  } else if (pj_line(no).empty()) {
    number = pj_paycheck_number(db);
  }
  if (!number.empty()) {
    pj_put(no, 1, number);
    if (no) prompt(8192, no);
  }

  // From here e is no longer valid; whatever needs the employee's record must be done above this
  // line.
  free_module(b->emp_rec);
  get_tt(w, db, 0);
  if (b->ticket_mldma) {
    pj_put(b->pmt[pl_TT], 1, number_text(b->ticket_pay));
    pj_put_link(b->pmt[pl_TT], 0, b->ticket_mldma);
  }
  // The gross, regular and net figures start equal; they must be set before pj_compute runs at the
  // end.
  b->regular_pay = b->posted_gross;
  b->gross_pay = b->regular_pay;
  b->net_before_ded = b->gross_pay;

  // Deductions belong to the employee chosen before, so their texts go, and the account links
  // under pl_BA and pl_OA are cleared separately. A prompt number of 0 means the screen lacks it,
  // and the loops are then skipped.
  for (pj_label l : {pl_BT, pl_BA, pl_BL, pl_W21, pl_PC, pl_OD, pl_OA, pl_OL, pl_W23})
    pj_put(b->pmt[l], 0, "");
  for (uint16_t i = 0; i < 6 && b->pmt[pl_BA]; ++i) pj_put_link(b->pmt[pl_BA] + i, 0, 0);
  for (uint16_t i = 0; i < 5 && b->pmt[pl_OA]; ++i) pj_put_link(b->pmt[pl_OA] + i, 0, 0);
  if (wh_state *s = wh_state_here()) std::memset(s->paycheck_words, 0, sizeof s->paycheck_words);
  b->ded_lines_marked = 0;
  pj_compute(w, db);
  unhelp();
}

// Loads the check whose number was typed. Returns 0 when the prompt is blank, the number is not on
// file or the check is already loaded; otherwise it passes on the result of load_paycheck.
int64_t pj_number() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  std::string key = trimmed(pj_line(w->cur_prompt, w->cur_line).substr(0, 19));
  if (key.empty()) return 0;
  if (key.size() > pj_number_length) key.resize(pj_number_length);
  // The whole buffer is zeroed first, so that a short number leaves no tail of a longer one
  // searched for earlier.
  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  str_copy(key.c_str(), b->search.key_text, static_cast<int32_t>(pj_number_length));
  const int64_t found = pj_find_number(db, key.c_str());
  // Typing the number of the check already on the screen does not reload it, so changes not yet
  // filed stay.
  if (!found || found == b->chk_mldma) return 0;
  free_module(b->chk_rec);
  b->chk_mldma = found;
  // pj_name reads this bit as a name typed again, so it is cleared before another check is loaded.
  w->pws_flags1 &= ~pws1_value_changed;
  return load_paycheck(w, db);
}

// The function's argument picks the sequence: 1 means paychecks, kept as sequence 0 for this
// station; another value is the sequence number itself, without a station. pj_name draws direct
// deposit numbers from sequence 2.
void pj_set_checkno() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const auto db = static_cast<int16_t>(w->db_number);
  unhelp();
  char sam[20] = {};
  up_setting(b->program.defaults, -1, "SAM", sam, sizeof sam - 1);
  const bool disbursements = std::toupper(static_cast<unsigned char>(sam[0])) == 'Y';
  const int32_t v = str_to_long(w->func_arg);
  const bool paychecks = v == 1;
  const char *station = paychecks ? globals_block()->station_id : "";
  const int32_t sequence = paychecks ? 0 : v;
  char answer[40] = {};
  // The payroll sequence supplies the suggested answer, and the disbursement sequence does when
  // payroll has none. Where the answer is stored depends on the SAM setting instead.
  smod_next_number(db, "pj", "no", sequence, station, answer, sizeof answer - 1);
  if (!answer[0]) smod_next_number(db, "cd", "no", sequence, station, answer, sizeof answer - 1);
  // The question sets its own exit code, which is tested below. The code from before is kept and
  // put back at the end, so the screen goes on as it would have without the question.
  const uint16_t event = w->pmt_ctl.exit_code;
  w->pws_flags13 |= pws13_asking_number;
  const int32_t answered =
      msg_input(msg_default_no | msg_capitals | msg_note | msg_typed,
                paychecks ? "Enter Check No.: ~                "
                          : "Enter Direct Deposit Check No.: ~                ",
                0, 0, answer, "", 20);
  w->pws_flags13 &= ~pws13_asking_number;
  if (answered && w->pmt_ctl.exit_code != 6) {
    smod_store_number(db, disbursements ? "cd" : "pj", "no", sequence, station, answer);
    pj_put(w->cur_prompt, static_cast<uint16_t>(v > 0 ? v : 1), answer);
    if (w->cur_prompt) prompt(8192, w->cur_prompt);
  }
  w->pmt_ctl.exit_code = event;
}
