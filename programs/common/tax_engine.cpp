/*
 * Runs a list of tax steps over one paycheck in the order given. tax_run keeps a single request
 * for the withholding library across the steps: a compute step sets its code and wages, calls
 * wh_compute between the caller's two hooks and copies the results into the amounts, while other
 * steps apply an override or switch the tax table. The net left of the wages is carried along, and
 * the run ends early once it is used up.
 */
#include "tax_engine.h"

#include <cstring>

#include "common/rt/rounding.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"

namespace {
using A = tax_amounts;
using R = wh_request;
}  // namespace

// employee and employer say where in the amounts a result goes, result and result_er where in the
// request it is read. Any of them may be null: tax_run tests each before it uses it.
tax_step tax_compute_step(uint16_t code, uint32_t flag, int exempt, int64_t A::*employee,
                          int64_t A::*employer, int64_t R::*result, int64_t R::*result_er,
                          tax_ytd ytd, tax_net net) {
  tax_step s{tax_op::compute};
  s.code = code;
  s.exempt_flag = flag;
  s.exempt = exempt;
  s.employee = employee;
  s.employer = employer;
  s.result = result;
  s.result_er = result_er;
  s.ytd = ytd;
  s.net = net;
  return s;
}

tax_step tax_op_step(tax_op o, int64_t A::*employee, tax_net net) {
  tax_step s{o};
  s.code = o == tax_op::custom_first || o == tax_op::custom_second ? wh_code_custom : 0;
  s.employee = employee;
  s.net = net;
  return s;
}

namespace {

// Wages of the year that count toward the tax: the total less the part exempt from it. With 500000
// in the year and 20000 exempt this is 480000.
int64_t ytd_of(const tax_inputs &in, tax_ytd y) {
  switch (y) {
    case tax_ytd::fica:
      return in.ytd_wages - in.ytd_fica_exempt;
    case tax_ytd::medicare:
      return in.ytd_wages - in.ytd_medicare_exempt;
    case tax_ytd::tax16:
      return in.ytd_wages - in.ytd_tax16_exempt;
    case tax_ytd::sdi:
      return in.ytd_wages - in.ytd_sdi_exempt;
    case tax_ytd::su:
      return in.ytd_wages - in.ytd_su_exempt;
    case tax_ytd::wages:
      break;
  }
  return in.ytd_wages;
}

// a * b / d rounded; a when it cannot be divided.
int64_t scale(int64_t a, int64_t b, int64_t d) {
  int64_t q = a;
  return sb_div_round_wide(static_cast<__int128>(a) * b, d, &q) ? q : a;
}

void load_slots(wh_request &r, const tax_amounts &a) {
  r.fica_amt = a.fica;
  r.fica_er_amt = a.fica_er;
  r.medicare_amt = a.medicare;
  r.medicare_er_amt = a.medicare_er;
  r.tax16_amt = a.tax16;
  r.sdi_amt = a.sdi;
  r.sdi_er_amt = a.sdi_er;
  r.su_amt = a.su;
  r.ot1_amt = a.ot1;
  r.ot2_amt = a.ot2;
  r.su_er_amt = a.su_er;
  r.ot1_er_amt = a.ot1_er;
  r.ot2_er_amt = a.ot2_er;
  r.fit_amt = a.fit;
  r.sit_amt = a.sit;
  r.lit_amt = a.lit;
  r.eic_amt = a.eic;
}

}  // namespace

// Returns how many slots were set. With 1, slots[1] is null; with 0, for an unknown selector,
// slots is left as it was, so test the count first.
int tax_result_slots(uint16_t selector, int64_t A::*slots[2]) {
  struct entry {
    uint16_t selector;
    int64_t A::*first;
    int64_t A::*second;
  };
  static const entry table[] = {
      {8, &A::fit, nullptr},      {3, &A::eic, nullptr},
      {5, &A::fica, &A::fica_er}, {15, &A::medicare, &A::medicare_er},
      {9, &A::tax16, nullptr},    {38, &A::sit, nullptr},
      {32, &A::sdi, nullptr},     {33, &A::sdi_er, nullptr},
      {41, &A::su, nullptr},      {42, &A::su_er, nullptr},
      {92, &A::ot1, nullptr},     {93, &A::ot1_er, nullptr},
      {98, &A::ot2, nullptr},     {99, &A::ot2_er, nullptr},
      {13, &A::lit, nullptr},
  };
  for (const entry &e : table) {
    if (e.selector != selector) continue;
    slots[0] = e.first;
    slots[1] = e.second;
    return e.second ? 2 : 1;
  }
  return 0;
}

int64_t tax_apply_override(int64_t amount, const std::string &text) {
  if (text.empty()) return amount;
  const char sign = text[0];
  const std::string rest = text.substr(1);
  int64_t v = amount;
  switch (sign) {
    case '+':
      v = amount + sb_text_to_int64(rest.c_str());
      break;
    case '-':
      // The sign is parsed with the number, so adding subtracts: 10000 with -2500 gives 7500, and
      // with -12000 the floor below turns -2000 into 0.
      v = amount + sb_text_to_int64(text.c_str());
      break;
    case '*':
    case '/': {
      char t[40] = {};
      str_copy(rest.c_str(), t, sizeof t - 1);
      str_to_scaled(t, 4, sizeof t - 1);
      const int64_t p = sb_text_to_int64(t);
      if (sign == '*')
        v = scale(amount, p, wh_rate_one);
      else if (p != 0)  // no number, or 0: nothing to divide by, the amount stays
        v = scale(amount, wh_rate_one, p);
      break;
    }
    default:
      return sb_text_to_int64(text.c_str());
  }
  return v < 0 ? 0 : v;
}

// Returns false when the net runs out; later steps are then not run and leave their amounts as
// they stand. The request points at buffers of this call, so a hook must not keep those pointers.
bool tax_run(int32_t db, const tax_step *steps, int count, const tax_inputs &in,
             const memory_module *fed_table, tax_amounts &a, tax_hooks &hooks) {
  // The library's text buffers, empty until the state-disability step fills them.
  char codes[100] = {}, units[200] = {}, rates[200] = {}, names[200] = {};
  wh_request r{};
  r.cur_table = fed_table;
  r.fed_table = fed_table;
  r.tax_flags = in.tax_flags;
  r.tax_code = wh_code_custom;
  r.wage = in.taxable_wages;
  r.ytd_wage = in.ytd_wages;
  r.ytd_eic = in.ytd_eic;
  r.ytd_fica = in.ytd_fica;
  r.ytd_medicare = in.ytd_medicare;
  r.ytd_tax16 = in.ytd_tax16;
  r.ytd_su = in.ytd_su;
  r.ytd_ot1 = in.ytd_ot1;
  r.ytd_ot2 = in.ytd_ot2;
  r.ytd_su_er = in.ytd_su_er;
  r.ytd_ot1_er = in.ytd_ot1_er;
  r.ytd_ot2_er = in.ytd_ot2_er;
  r.ytd_sdi = in.ytd_sdi;
  r.sdi_account = in.sdi_accounts[0];
  r.sdi_er_account = in.sdi_accounts[1];
  r.sdi_expense_account = in.sdi_accounts[2];
  load_slots(r, a);
  r.pay_period = in.pay_period ? in.pay_period : "";
  r.wage_codes = codes;
  r.units = units;
  r.rates = rates;
  r.wage_code_names = names;
  r.std_hours = in.std_hours;
  r.ticket_mldma = in.ticket_mldma;
  r.one = 1;
  r.module_data = in.module_data;

  // The net starts from the taxable wages before pre-tax deductions come off; base, with
  // pretax_total taken off, is what the compute steps figure on.
  int64_t net = in.taxable_wages;
  int64_t custom_result = 0;
  const int64_t base = in.taxable_wages - in.pretax_total;

  // After a withheld amount: false when the net is used up, the shares then cut to what it held.
  auto withhold = [&](const tax_step &s) {
    if (s.net == tax_net::none || !s.employee) return true;
    if (s.net == tax_net::added) {
      net += a.*s.employee;
      return true;
    }
    // With 1000 left and 1300 due, net becomes -300 and the amount is cut to 1000; under
    // tax_net::both the employer share drops by the same 300. An amount that uses the net up
    // exactly stays whole but still ends the run.
    net -= a.*s.employee;
    if (net > 0) return true;
    a.*s.employee += net;
    if (s.net == tax_net::both && s.employer) a.*s.employer += net;
    return false;
  };

  for (int i = 0; i < count; ++i) {
    const tax_step &s = steps[i];
    switch (s.op) {
      case tax_op::custom_first:
      case tax_op::custom_second:
        if (!in.custom) break;
        r.tax_code = wh_code_custom;
        r.wage = s.exempt >= 0 ? base - in.exempt[s.exempt] : in.taxable_wages;
        r.current = s.op == tax_op::custom_first ? 0 : custom_result;
        r.current_er = 0;
        r.ytd_wage = in.ytd_wages;
        hooks.before(s, r);
        wh_compute(db, &r);
        hooks.after(s, r, a);
        // Kept aside because compute steps in between overwrite r.current before the second custom
        // step takes it up.
        if (s.op == tax_op::custom_first) custom_result = r.current;
        break;
      case tax_op::compute: {
        const int64_t wage = base - (s.exempt >= 0 ? in.exempt[s.exempt] : 0);
        // One bit of exempt_flag in the tax flags is enough to skip the tax; needs_flags, when
        // set, wants at least one of its bits.
        const bool runs = !(in.tax_flags & s.exempt_flag) &&
                          (!s.needs_flags || (in.tax_flags & s.needs_flags)) && wage > 0;
        if (!runs) {
          if (s.employee) a.*s.employee = 0;
          if (s.employer) a.*s.employer = 0;
        } else {
          r.tax_code = s.code;
          r.wage = wage;
          r.current = s.employee ? a.*s.employee : 0;
          r.current_er = s.employer ? a.*s.employer : 0;
          r.ytd_wage = ytd_of(in, s.ytd);
          hooks.before(s, r);
          wh_compute(db, &r);
          if (s.employee && s.result) a.*s.employee = r.*s.result;
          if (s.employer && s.result_er) a.*s.employer = r.*s.result_er;
          hooks.after(s, r, a);
        }
        if (!withhold(s)) return false;
        break;
      }
      case tax_op::fit_override:
        a.fit = tax_apply_override(a.fit, in.fit_override);
        // The request still holds the amount from before the override; without this copy later
        // wh_compute calls would be given that one.
        r.fit_amt = a.fit;
        break;
      case tax_op::state_table:
        // Steps placed before this one work with the federal table, those after it with the
        // state's, so its place in the list matters.
        r.cur_table = hooks.state_table();
        break;
      case tax_op::sit_override:
        a.sit = tax_apply_override(a.sit, in.sit_override);
        break;
      case tax_op::lit_override:
        a.lit = tax_apply_override(a.lit, in.lit_override);
        if (!withhold(s)) return false;
        break;
    }
  }
  return true;
}
