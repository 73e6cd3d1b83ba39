// One tax of a paycheck from the table in use (wh_compute), and the library's state block in
// the work space.
#include <algorithm>
#include <cstring>
#include <string>

#include "biz/withhold.h"
#include "platform/biz/withhold/table.h"
#include "platform/win/heap.h"
#include "pws.h"
#include "rt/rounding.h"

namespace {

// num / den by the system's rounding; 0 for what cannot be an amount (no divisor, past 64 bits).
int64_t div_round(__int128 num, __int128 den) {
  int64_t q = 0;
  return sb_div_round_wide(num, den, &q) ? q : 0;
}

int64_t at_rate(int64_t wage, int64_t rate) {
  return div_round(static_cast<__int128>(wage) * rate, wh_rate_one);
}

// Income tax: flat on the wage, or the wage annualized by the pay period, the brackets, and the
// annual tax back per period.
int64_t income_tax(const wh_table &t, int64_t wage, const char *pay_period) {
  if (wage <= 0) return 0;
  if (t.income == wh_income_flat) return at_rate(wage, t.flat_rate);
  if (t.income != wh_income_brackets) return 0;
  const char code = pay_period ? pay_period[0] : 0;
  const int32_t per_year = wh_periods_per_year(t, code);
  if (!per_year) {
    std::string shown = code > ' ' ? std::string(1, code) : std::string("(none)");
    wh_say_once(std::to_string(t.file_serial) + ":" + t.code + ":period " + shown,
                std::string("Withholding: pay period ") + shown + " is not in the " + t.code +
                    " table; its income tax is 0");
    return 0;
  }
  const __int128 taxable = static_cast<__int128>(wage) * per_year - t.allowance;
  int32_t b = -1;
  for (int32_t i = 0; i < t.bracket_count && i < wh_max_brackets; ++i)
    if (taxable > t.brackets[i].over) b = i;
  if (b < 0) return 0;
  const wh_bracket &k = t.brackets[b];
  const __int128 annual =
      k.tax + static_cast<__int128>(div_round((taxable - k.over) * k.rate, wh_rate_one));
  return div_round(annual, per_year);
}

// A rate line on the part of the wage still under its base after the year-to-date wage.
void wage_based(const wh_rate_line &line, const wh_request &r, int64_t *employee,
                int64_t *employer) {
  int64_t taxable = std::max<int64_t>(r.wage, 0);
  if (!line.given) taxable = 0;
  if (line.has_base)
    taxable = std::min<int64_t>(taxable, std::max<int64_t>(line.base - r.ytd_wage, 0));
  *employee = at_rate(taxable, line.employee);
  if (employer) *employer = at_rate(taxable, line.employer);
}

// The earned-income credit: the rate on the wage, up to what the annual ceiling leaves.
int64_t eic(const wh_table &t, const wh_request &r) {
  if (!t.has_eic || r.wage <= 0) return 0;
  const int64_t room = std::max<int64_t>(t.eic_ceiling - r.ytd_eic, 0);
  return std::min(at_rate(r.wage, t.eic_rate), room);
}

// OT1 and OT2 take their accounts from the caller's row of default accounts (withhold.h).
void keep_ot_accounts(wh_state *s, const wh_request &r, int entry) {
  if (!s) return;
  if (r.sdi_account) {
    std::memcpy(s->ot_block.links, r.sdi_account + (entry - 13) * 6, sizeof s->ot_block.links);
  } else {
    std::memset(&s->ot_block, 0, sizeof s->ot_block);
  }
  s->ot_accounts = &s->ot_block;
}

}  // namespace

const char *const wh_quantity_names[wh_quantity_count] = {"REG",    "OT",    "SALARY",   "GROSS",
                                                          "PRETAX", "HOURS", "YTDGROSS", "NET",
                                                          "REGHRS", "OTHRS", "OTHHRS"};

extern "C" {

wh_state *wh_state_here() {
  PWS *w = pws_preamble();
  if (!w) return nullptr;
  auto *s = static_cast<wh_state *>(w->lib_data[lib_slot::withhold]);
  if (!s && w->priv_heap) {
    s = static_cast<wh_state *>(win_heap_alloc(w->priv_heap, sizeof(wh_state), 1));
    w->lib_data[lib_slot::withhold] = s;
  }
  return s;
}

int32_t wh_compute(int32_t db, wh_request *request) {
  if (!request) return 0;
  wh_request &r = *request;
  wh_state *state = wh_state_here();
  // The rates match_fica reads come from the federal table whatever the tax.
  wh_table fed, t;
  if (state && wh_table_of(r.fed_table, &fed)) {
    state->fica_rate = fed.fica.employee;
    state->fica_er_rate = fed.fica.employer;
    state->medicare_rate = fed.medicare.employee;
    state->medicare_er_rate = fed.medicare.employer;
  }
  if (!wh_table_of(r.cur_table, &t)) t = wh_table{};  // no table: every tax is 0
  switch (r.tax_code) {
    case wh_code_fit:
      r.fit_amt = income_tax(t, r.wage, r.pay_period);
      break;
    case wh_code_sit:
      r.sit_amt = income_tax(t, r.wage, r.pay_period);
      break;
    case wh_code_fica:
      wage_based(t.fica, r, &r.fica_amt, &r.fica_er_amt);
      break;
    case wh_code_medicare:
      wage_based(t.medicare, r, &r.medicare_amt, &r.medicare_er_amt);
      break;
    case wh_code_tax16:
      r.tax16_amt = 0;
      break;
    case wh_code_sdi:
      wage_based(t.sdi, r, &r.sdi_amt, &r.sdi_er_amt);
      break;
    case wh_code_su:
      wage_based(t.su, r, &r.su_amt, &r.su_er_amt);
      break;
    case wh_code_ot1:
      wage_based(t.ot1, r, &r.ot1_amt, &r.ot1_er_amt);
      keep_ot_accounts(state, r, 19);
      break;
    case wh_code_ot2:
      wage_based(t.ot2, r, &r.ot2_amt, &r.ot2_er_amt);
      keep_ot_accounts(state, r, 22);
      break;
    case wh_code_lit:
      wage_based(t.local, r, &r.lit_amt, nullptr);
      break;
    case wh_code_eic:
      r.eic_amt = eic(t, r);
      break;
    case wh_code_custom:
      r.current = 0;
      break;
    default:
      return 0;
  }
  wh_formula_taxes(t, r);
  return 1;
}

}  // extern "C"
