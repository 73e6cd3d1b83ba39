// Taxes a table gives as formulas: the computing paycheck program's values asked for through its
// get callback, the formula evaluated on them, and the result handed back through its put
// callback. Everything happens on the calling thread and its work space: the values area is on
// its stack and the exchange words are the work space's own.
#include <cmath>
#include <cstring>
#include <string>

#include "biz/withhold.h"
#include "platform/biz/withhold/table.h"
#include "pws.h"
#include "rt/rounding.h"
#include "rt/sysbase.h"

namespace {

constexpr int64_t one = 1000000;  // formula values carry six decimals

// The programs that compute paychecks, by the name their start gives the work space, with the
// library and the two exports the withholding library calls back.
struct computing_program {
  const char *prog_name, *library, *get, *put;
};
const computing_program programs[] = {
    {"PJ", "payroll", "get_ttf_values", "put_ttf_result"},
    {"PAYBATCH", "paybatch", "get_ttf_values_hs", "put_ttf_result_hs"},
};

const computing_program *program_of(const PWS *w) {
  if (!w || !w->prog_name) return nullptr;
  for (const computing_program &p : programs)
    if (std::strcmp(p.prog_name, w->prog_name) == 0) return &p;
  return nullptr;
}

// The request's slots a selector's result goes into (two where one result sets both shares).
int request_slots(wh_request &r, uint16_t selector, int64_t *slots[2]) {
  slots[1] = nullptr;
  switch (selector) {
    case 8:
      slots[0] = &r.fit_amt;
      break;
    case 3:
      slots[0] = &r.eic_amt;
      break;
    case 5:
      slots[0] = &r.fica_amt, slots[1] = &r.fica_er_amt;
      break;
    case 15:
      slots[0] = &r.medicare_amt, slots[1] = &r.medicare_er_amt;
      break;
    case 9:
      slots[0] = &r.tax16_amt;
      break;
    case 38:
      slots[0] = &r.sit_amt;
      break;
    case 32:
      slots[0] = &r.sdi_amt;
      break;
    case 33:
      slots[0] = &r.sdi_er_amt;
      break;
    case 41:
      slots[0] = &r.su_amt;
      break;
    case 42:
      slots[0] = &r.su_er_amt;
      break;
    case 92:
      slots[0] = &r.ot1_amt;
      break;
    case 93:
      slots[0] = &r.ot1_er_amt;
      break;
    case 98:
      slots[0] = &r.ot2_amt;
      break;
    case 99:
      slots[0] = &r.ot2_er_amt;
      break;
    case 13:
      slots[0] = &r.lit_amt;
      break;
    default:
      return 0;
  }
  return slots[1] ? 2 : 1;
}

// The cents of one formula on the program's values; false (said once) when there are none.
bool formula_cents(const wh_table &t, const wh_tax_formula &f, PWS *w, const computing_program *p,
                   int64_t *cents) {
  const std::string key =
      std::to_string(t.file_serial) + ":" + t.code + ":formula " + std::to_string(f.selector);
  const std::string where =
      std::string("Withholding: the formula \"") + f.text + "\" of the " + t.code + " table";
  if (!p) {
    wh_say_once(key + ":program",
                where + " has no paycheck program to compute it for; its tax is 0");
    return false;
  }
  float values[wh_values_count] = {};
  const int64_t kept = w->run_result;
  w->run_result = static_cast<int64_t>(reinterpret_cast<intptr_t>(values));
  const int called = sb_call_export(p->library, p->get, "");
  w->run_result = kept;
  if (called != sb_ok) {
    wh_say_once(key + ":get",
                where + ": " + p->library + " gives no values (" + p->get + "); its tax is 0");
    return false;
  }
  // Each value back in whole cents, as the program had it, then at six decimals.
  auto value = [&values](const std::string &n, int64_t *v) {
    const int slot = wh_value_slot(n);
    if (slot < 0) return false;
    *v = std::llround(static_cast<double>(values[slot]) * 100.0) * (one / 100);
    return true;
  };
  int64_t dollars = 0;
  std::string why;
  if (!wh_evaluate(f.text, value, false, &dollars, &why)) {
    wh_say_once(key + ":" + why, where + ": " + why + "; its tax is 0");
    return false;
  }
  int64_t c = 0;
  sb_div_round_wide(dollars, one / 100, &c);
  if (c > INT32_MAX || c < INT32_MIN) {
    wh_say_once(key + ":range", where + " gives more than a result can carry; its tax is 0");
    return false;
  }
  *cents = c;
  return true;
}

}  // namespace

int wh_value_slot(const std::string &name) {
  if (name.size() < 2 || name.size() > 3 || (name[0] != 'V' && name[0] != 'v')) return -1;
  int n = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n < wh_values_count ? n : -1;
}

void wh_formula_taxes(const wh_table &t, wh_request &r) {
  for (int i = 0; i < t.formula_count && i < wh_max_formulas; ++i) {
    const wh_tax_formula &f = t.formulas[i];
    if (f.code != r.tax_code) continue;
    int64_t *slots[2];
    const int n = request_slots(r, f.selector, slots);
    PWS *w = pws_preamble();
    const computing_program *p = program_of(w);
    int64_t cents = 0;
    const bool computed = formula_cents(t, f, w, p, &cents);
    for (int k = 0; k < n; ++k) *slots[k] = cents;
    if (!computed) continue;
    // The result handed back: the selector in the low 16 bits, the cents in run_value.
    const int64_t kept = w->run_result;
    const int32_t kept_value = w->run_value;
    w->run_result = f.selector;
    w->run_value = static_cast<int32_t>(cents);
    sb_call_export(p->library, p->put, "");
    w->run_result = kept;
    w->run_value = kept_value;
  }
}
