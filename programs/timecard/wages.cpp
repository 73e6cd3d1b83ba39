// The wage codes of a line: the list of the wage-code prompt, made from the employee's codes or
// descriptions or from the company's "WAGETABLE" record, and the choice filling the line's rate,
// hours, description and pay code.
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/sysbase.h"
#include "programs/common/ticket_record.h"
#include "timecard.h"

namespace {

// Ties a module to the scope that read it, so the early returns below release it without a call of
// their own.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Fields of the employee's payroll record: element g of each belongs to wage code g.
constexpr int16_t emp_codes = 53, emp_descs = 54, emp_rates = 56, emp_pay_codes = 57,
                  emp_hours = 75;
// Fields of the WAGETABLE record.
constexpr int16_t table_codes = 6, table_descs = 7;
// Written between code and description by the list and searched for by the choice; both must keep
// using this one constant, or a chosen row no longer yields its code.
constexpr char row_gap[] = "; - ";

// One element's text, ended by NUL or by the 0xFF that separates elements: of "REG\xFFOT", element
// 1 gives "REG". The cast is needed because a signed char would never compare equal to 0xFF.
std::string element(memory_module *r, int16_t field, int32_t e) {
  const char *t = fld_text(r, field, static_cast<int16_t>(e));
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

bool has_text(memory_module *r, int16_t field) {
  return fld_text(r, field, 0)[0] != 0;
}

// The payroll record of the ticket's employee (prompt "NM", line 1's name record, whose field 3
// links the payroll record).
module_ptr payroll_record(int16_t db) {
  // The null record means the screen's own record. An address of 0 or below means no employee, and
  // the null result makes both handlers skip their work on the payroll codes.
  const int64_t name_dma = fld_dint(nullptr, static_cast<int16_t>(tt_prompt::NM), 1);
  if (name_dma <= 0) return nullptr;
  module_ptr name(rcred(db, low_word(name_dma), high_word(name_dma)));
  if (!name) return nullptr;
  const int64_t pay = fld_dint(name.get(), 3, 1);
  if (pay <= 0) return nullptr;
  return module_ptr(rcred(db, low_word(pay), high_word(pay)));
}

// The WAGETABLE record: the one filed under the key "WAGETABLE".
module_ptr wage_table(int16_t db) {
  const uint16_t file = dadfil(db, tt_wage_table_name);
  if (!file) return nullptr;
  module_ptr h(idx_open(db, static_cast<int16_t>(file), 1));
  if (!h) return nullptr;
  // The zeroed buffer leaves the key text followed by zeros, as the copy leaves out the literal's
  // NUL.
  uint8_t key[300] = {};
  std::memcpy(key, tt_wage_table_name, sizeof tt_wage_table_name - 1);
  const int64_t at = ixbest(db, h.get(), key);
  if (at <= 0) return nullptr;
  module_ptr r(rcredf(db, low_word(at), high_word(at), file));
  // The index hit alone is not enough: field 1 of the record must hold the name itself, else there
  // is no table.
  if (!r || element(r.get(), 1, 1) != tt_wage_table_name) return nullptr;
  return r;
}

int32_t count_of(memory_module *r, int16_t field) {
  return fld_text_count(r, field);
}

void add_row(const std::string &row) {
  db_list_prompt(db_list_add, tt_prompt::CW, row.substr(0, 199).c_str());
}

// The chosen text: a row of the list, or the code alone.
std::string chosen(const char *input) {
  // "OT; - Overtime" gives "OT"; a typed "OT" or a row of the descriptions list has no gap and
  // passes whole.
  std::string t = input ? input : "";
  const size_t gap = t.find(row_gap);
  return gap == std::string::npos ? t : t.substr(0, gap);
}

}  // namespace

// The first source with text wins: codes, then descriptions, then the company's table. Without a
// payroll record it returns before touching the list, which stays as it was.
void tt_load_wage_codes() {
  PWS *w = pws_preamble();
  if (!w) return;
  const auto db = static_cast<int16_t>(db_current());
  module_ptr pay = payroll_record(db);
  if (!pay) return;
  if (has_text(pay.get(), emp_codes)) {
    // Emptied before the rows are added, so that entering the prompt again doesn't double them.
    db_list_prompt(db_list_empty, tt_prompt::CW, "");
    db_list_prompt(db_list_title, tt_prompt::CW, "Wage Code - Desc");
    for (int32_t g = 1; g <= count_of(pay.get(), emp_codes); ++g)
      add_row(element(pay.get(), emp_codes, g) + row_gap + element(pay.get(), emp_descs, g));
  } else if (has_text(pay.get(), emp_descs)) {
    db_list_prompt(db_list_empty, tt_prompt::CW, "");
    db_list_prompt(db_list_title, tt_prompt::CW, "Wage Code Desc");
    for (int32_t g = 1; g <= count_of(pay.get(), emp_descs); ++g)
      add_row(element(pay.get(), emp_descs, g));
  } else if (module_ptr table = wage_table(db)) {
    db_list_prompt(db_list_empty, tt_prompt::CW, "");
    db_list_prompt(db_list_title, tt_prompt::CW, "Wage Code - Desc");
    for (int32_t m = 1; m <= count_of(table.get(), table_codes); ++m)
      add_row(element(table.get(), table_codes, m) + row_gap +
              element(table.get(), table_descs, m));
  }
}

// Tries the sources in the same order as tt_load_wage_codes, so a choice is looked up where its
// row came from; keep the two in step.
void tt_get_wage_rate() {
  PWS *w = pws_preamble();
  if (!w) return;
  const auto db = static_cast<int16_t>(db_current());
  const uint16_t line = w->cur_line;
  const std::string text = chosen(w->input_buf);
  module_ptr pay = payroll_record(db);
  if (pay && !text.empty()) {
    memory_module *p = pay.get();
    auto put = [line](uint16_t prompt, const std::string &v) { tt_put(prompt, line, v); };
    if (has_text(p, emp_codes)) {
      for (int32_t g = 1; g <= count_of(p, emp_codes); ++g) {
        // The match is exact, letter case included ("ot" doesn't find "OT"), and the first of
        // equal codes wins.
        if (element(p, emp_codes, g) != text) continue;
        // The position carries the values: "OT" as code 2 takes rate element 2, say "2250". An
        // empty element is written too, replacing what the line held.
        put(tt_prompt::RT, element(p, emp_rates, g));
        put(tt_prompt::UN, element(p, emp_hours, g));
        put(tt_prompt::DS, element(p, emp_descs, g));
        put(tt_prompt::CD, element(p, emp_pay_codes, g));
        break;
      }
    } else if (has_text(p, emp_descs)) {
      for (int32_t g = 1; g <= count_of(p, emp_descs); ++g) {
        if (element(p, emp_descs, g) != text) continue;
        put(tt_prompt::RT, element(p, emp_rates, g));
        put(tt_prompt::UN, element(p, emp_hours, g));
        put(tt_prompt::CD, element(p, emp_pay_codes, g));
        put(tt_prompt::DS, text);
        break;
      }
    } else if (module_ptr table = wage_table(db)) {
      for (int32_t t = 1; t <= count_of(table.get(), table_codes); ++t) {
        if (element(table.get(), table_codes, t) != text) continue;
        // The table gives only the place and the description; the rate is the employee's own at
        // that place. With rates "1000" and "1100", "B" as the table's second code gives "1100".
        // Hours and pay code are not written here.
        put(tt_prompt::RT, element(p, emp_rates, t));
        put(tt_prompt::DS, element(table.get(), table_descs, t));
        break;
      }
    }
  }
  // Runs even when nothing matched, so the totals follow whatever the line now holds: rate 1500
  // and hours 800 make 12000.
  ticket_check_overtime(w);
}
