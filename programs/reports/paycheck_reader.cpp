// Reading a paycheck for its form: the check found by number in the number index of the
// company's paycheck file, its amounts read back from its journal entry through the line numbers
// the check keeps (the wage lines with their hours and rates, the lines of the time ticket it
// paid, the taxes and deductions taken off, the net pay), its employee's name and address, and
// the net pay in words.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "documents.h"
#include "global_block.h"
#include "programs/common/ticket_record.h"
#include "programs/payroll/paycheck_record.h"
#include "pws.h"
#include "record_fields.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"

namespace {

// The check of that number: its number trimmed and cut as the paycheck index keeps it.
rpg_module_ptr find_check(int16_t db, const char *number, int32_t *result) {
  *result = rpg_read_no_file;
  const uint16_t file = dadfil(db, pj_table_name);
  rpg_module_ptr index(file ? idx_open(db, int16_t(file), 1) : nullptr);
  if (!index) return nullptr;
  *result = rpg_read_missing;
  std::string key = number;
  const size_t a = key.find_first_not_of(' ');
  key = a == std::string::npos ? std::string() : key.substr(a);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  if (key.size() > pj_number_length) key.resize(pj_number_length);
  if (key.empty()) return nullptr;
  rpg_module_ptr scratch(rctmp());
  const uint8_t *d = ix_handle_desc(index.get());
  if (!scratch || !d) return nullptr;
  fld_put(scratch.get(), pj_field::number, 1, key.c_str());
  uint8_t element[300] = {};
  const uint16_t which = 1;
  uint16_t repeat = 0;
  char words[512];
  if (bldkey(scratch.get(), element, index.get(), &which, &repeat, sizeof element, words,
             sizeof words) != ix_key_built)
    return nullptr;
  std::memset(element + ix_desc_key_length(d), 0, 8);
  const int64_t at = ixexac(db, index.get(), element);
  if (at <= 0) return nullptr;
  rpg_module_ptr rec(rcredf(db, low_word(at), high_word(at), file));
  if (rec) *result = rpg_read_ok;
  return rec;
}

}  // namespace

extern "C" int32_t rpg_read_paycheck(const char *number, rpg_document *doc) {
  if (!doc || !number || !*number) return rpg_read_missing;
  PWS *w = pws_preamble();
  const int16_t db = w ? int16_t(w->db_number) : 0;
  if (db <= 0 || db >= gb_databases) return rpg_read_no_file;
  int32_t result = rpg_read_missing;
  rpg_module_ptr rec = find_check(db, number, &result);
  if (!rec) return result;
  memory_module *r = rec.get();
  doc->kind = rpg_paycheck;
  rpg_put(doc->number, rpg_text_of(r, pj_field::number, 1));
  if (!doc->number[0]) rpg_put(doc->number, number);
  rpg_fill_seller(db, &doc->seller);

  trn_entry head{};
  const std::vector<trn_line> lines = rpg_entry_lines(db, fld_dint(r, pj_field::number, 1), &head);
  auto amount = [&](int16_t field, int16_t element) {
    return rpg_entry_amount(lines, r, field, element);
  };
  if (head.date) rpg_put(doc->date, rpg_date_text(head.date));
  rpg_fill_address(db, head.name, &doc->bill_to, doc->customer, sizeof doc->customer);

  uint8_t raw[2] = {};
  fld_raw_copy(r, pj_field::flag_word, raw, 2);
  const uint16_t flags = get_u16le(raw);
  const int64_t scale = (flags & pj_flag_rate4) ? 100 : (flags & pj_flag_rate3) ? 10 : 1;
  auto add = [&](const std::string &description, int64_t hours, int64_t rate, int64_t value) {
    if (doc->line_count >= rpg_lines_max) return;
    rpg_line &l = doc->lines[doc->line_count++];
    rpg_put(l.description, description);
    l.quantity = hours * 100;      // hundredths of an hour, shown with four decimals
    l.price = rate * 100 / scale;  // cents times the rate scale
    l.amount = value;
  };

  // The wage lines: the gross pay.
  int64_t gross = 0;
  for (int16_t n = 1; n <= rpg_lines_max; ++n) {
    const std::string line = rpg_text_of(r, pj_field::wage_lines, n);
    const std::string description = rpg_text_of(r, pj_field::wage_descs, n);
    const std::string rate = rpg_text_of(r, pj_field::rates, n);
    if (line.empty() && description.empty() && rate.empty()) break;
    const int64_t a = amount(pj_field::wage_lines, n);
    const int64_t hours = rpg_number_of(rpg_text_of(r, pj_field::units, n));
    if (!a && !hours) continue;  // a line of the check that paid nothing
    add(description.empty() ? "Wages" : description, hours, rpg_number_of(rate), a);
    gross += a;
  }
  // A paycheck made from a time ticket was paid the ticket's lines besides its wage lines, as
  // its entry debits them: each line's hours at its rate (the ticket's rate scale), a line
  // whose letters hold "B" not paid.
  if (const int64_t ticket = fld_dint(r, pj_field::ticket, 1)) {
    rpg_module_ptr t(rcredf(db, low_word(ticket), high_word(ticket), dadfil(db, tt_table_name)));
    uint8_t word[2] = {};
    if (t) fld_raw_copy(t.get(), tt_field::flag_word, word, 2);
    const uint16_t bits = get_u16le(word);
    const int64_t divisor = (bits & tt_flag_rate3) ? 10 : (bits & tt_flag_rate4) ? 100 : 1;
    for (int16_t i = 1; t && i <= 500 && doc->line_count < rpg_lines_max; ++i) {
      const std::string hours = rpg_text_of(t.get(), tt_field::hours, i);
      const std::string rate = rpg_text_of(t.get(), tt_field::rates, i);
      if (hours.empty() && rate.empty()) break;
      if (rpg_text_of(t.get(), tt_field::pay_codes, i).find('B') != std::string::npos) continue;
      const int64_t h = rpg_number_of(hours), cents = rpg_number_of(rate);
      int64_t a = h * cents;
      sb_div_round(&a, static_cast<uint32_t>(100 * divisor), 0);
      if (!a) continue;
      const std::string description = rpg_text_of(t.get(), tt_field::descriptions, i);
      rpg_line &l = doc->lines[doc->line_count++];
      rpg_put(l.description, description.empty() ? "Time ticket" : description);
      l.quantity = h * 100;
      l.price = cents * 100 / divisor;
      l.amount = a;
      gross += a;
    }
  }
  doc->subtotal = gross;

  // Taxes and deductions, as taken off the pay (the credit earned is added).
  const std::pair<int16_t, const char *> taxes[] = {
      {pj_field::fit_line, "Federal income tax"},  {pj_field::fica_line, "Social security"},
      {pj_field::medicare_line, "Medicare"},       {pj_field::tax16_line, "Other tax"},
      {pj_field::sit_line, "State income tax"},    {pj_field::sdi_line, "State disability"},
      {pj_field::su_line, "State unemployment"},   {pj_field::ot1_line, "Other tax 1"},
      {pj_field::ot2_line, "Other tax 2"},         {pj_field::lit_line, "Local income tax"},
      {pj_field::eic_line, "Earned income credit"}};
  for (const auto &[field, name] : taxes)
    if (const int64_t a = amount(field, 0)) add(name, 0, 0, a);
  for (int16_t n = 1; n <= rpg_lines_max; ++n) {
    if (rpg_text_of(r, pj_field::pretax_lines, n).empty()) break;
    if (const int64_t a = amount(pj_field::pretax_lines, n)) add("Pre-tax deduction", 0, 0, a);
  }
  for (int16_t n = 1; n <= rpg_lines_max; ++n) {
    if (rpg_text_of(r, pj_field::aftertax_lines, n).empty()) break;
    if (const int64_t a = amount(pj_field::aftertax_lines, n)) add("Deduction", 0, 0, a);
  }

  // The net pay and its words.
  doc->total = -amount(pj_field::net_line, 0);
  char point[40] = {}, words[200] = {};
  std::snprintf(point, sizeof point, "%lld", static_cast<long long>(doc->total));
  str_insert_point(point, 2, 39);
  if (str_check_amount_text(point, words, 199)) rpg_put(doc->note[0], words);
  if (flags & pj_flag_void) rpg_put(doc->note[1], "VOID");
  return rpg_read_ok;
}
