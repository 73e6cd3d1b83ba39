// Posting a check: the check on the screen as one journal entry. The time ticket's lines, the
// wage lines, the taxes with the employer's shares, the deductions, the net pay and the
// employer contributions each become lines; the check's record keeps the line number of each
// amount (the ticket's lines excepted) and the entry's address.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "paycheck_record.h"
#include "payroll.h"
#include "programs/common/doc_entry.h"
#include "programs/common/ticket_record.h"

namespace {

int64_t value_of(const std::string &s) {
  return s.empty() ? 0 : sb_text_to_int64(s.c_str());
}

int64_t div_round(int64_t v, int64_t d) {
  sb_div_round(&v, low_word(d), high_word(d));
  return v;
}

int32_t count_of(uint16_t prompt) {
  return prompt ? fld_text_count(nullptr, static_cast<int16_t>(prompt)) : 0;
}

// Six links read by the reading rule (a center only after a nonzero one, the job always), the
// centers and the job still 0 taken from the default centers.
RelGL source(const int64_t links[6], const int64_t def_centers[5]) {
  RelGL g{};
  g.gl_account = links[0];
  g.center1 = links[1];
  g.center2 = g.center1 ? links[2] : 0;
  g.center3 = g.center2 ? links[3] : 0;
  g.center4 = g.center3 ? links[4] : 0;
  g.gl_job = links[5];
  int64_t *rest[5] = {&g.center1, &g.center2, &g.center3, &g.center4, &g.gl_job};
  for (int i = 0; i < 5; ++i)
    if (!*rest[i]) *rest[i] = def_centers[i];
  return g;
}

// The account prompt p and its five companions at line k.
RelGL line_source(const pj_block *b, uint16_t p, uint16_t k) {
  int64_t l[6] = {};
  for (uint16_t i = 0; p && i < 6; ++i) l[i] = pj_link(static_cast<uint16_t>(p + i), k);
  return source(l, b->def_centers);
}

// Elements e to e + 5 of prompt p.
RelGL element_source(const pj_block *b, uint16_t p, uint16_t e) {
  int64_t l[6] = {};
  for (uint16_t i = 0; p && i < 6; ++i) l[i] = pj_link(p, static_cast<uint16_t>(e + i));
  return source(l, b->def_centers);
}

// The entry as it is built: its lines, and the line numbers the record keeps, written into the
// record only once the entry was posted.
struct entry_build {
  doc_entry entry;
  struct kept {
    int16_t field, element;
    int64_t number;
  };
  std::vector<kept> numbers;

  int64_t add(int64_t amount, const RelGL &g) { return entry.add(amount, g); }
  void add_kept(int16_t field, int16_t element, int64_t amount, const RelGL &g) {
    numbers.push_back({field, element, entry.add(amount, g)});
  }
};

// The ticket's lines, net of the charges the ticket's pay is figured without; their total.
int64_t ticket_lines(pj_block *b, int16_t db, entry_build &e) {
  if (!b->ticket_mldma) return 0;
  const uint16_t file = tt_ticket_file(db);
  memory_module *t =
      file ? rcredf(db, low_word(b->ticket_mldma), high_word(b->ticket_mldma), file) : nullptr;
  if (!t) return 0;
  uint8_t raw[2] = {};
  fld_raw_copy(t, tt_field::flag_word, raw, 2);
  const uint32_t flags = get_u16le(raw);
  const int64_t divisor = (flags & tt_flag_rate3) ? 10 : (flags & tt_flag_rate4) ? 100 : 1;

  // The charges: per hour, over the lines with hours, taken off in one rounded total.
  int64_t charges = 0;
  for (int16_t k = 1; k < trn_max_lines; ++k) {
    const std::string hours = pj_text_of(fld_text(t, tt_field::hours, k));
    if (hours.empty()) break;
    charges += value_of(pj_text_of(fld_text(t, tt_field::link3, k))) * value_of(hours);
  }
  const int64_t charge_total = div_round(charges, 100);

  struct ticket_line {
    int64_t amount;
    RelGL g;
  };
  std::vector<ticket_line> posted;
  int64_t taken = 0;
  for (int16_t k = 1; k < trn_max_lines; ++k) {
    const std::string units_text = pj_text_of(fld_text(t, tt_field::hours, k));
    const std::string rate_text = pj_text_of(fld_text(t, tt_field::rates, k));
    if (units_text.empty() && rate_text.empty()) break;
    std::string codes = pj_text_of(fld_text(t, tt_field::pay_codes, k));
    if (codes.size() > 99) codes.resize(99);
    int64_t units = 0;
    if (!units_text.empty()) {
      units = value_of(units_text);
      if (units && codes.find('0') != std::string::npos) units = 100;
    } else if (codes.find_first_of("0456789AB") != std::string::npos) {
      units = 100;
    }
    if (!units) continue;
    const std::string rate = rate_text.substr(0, 19);
    const int64_t amount = div_round(div_round(value_of(rate) * units, 100), divisor);
    if (!amount || codes.find('B') != std::string::npos) continue;
    const int64_t charge = div_round(
        value_of(pj_text_of(fld_text(t, tt_field::link3, k))) * value_of(units_text), 100);
    int64_t l[6] = {fld_dint(t, tt_field::times_from, static_cast<int16_t>(2 * k - 1)),
                    fld_dint(t, tt_field::times_from, static_cast<int16_t>(2 * k)),
                    fld_dint(t, tt_field::link3, k),
                    fld_dint(t, tt_field::descriptions, k),
                    fld_dint(t, tt_field::ad_column, k),
                    fld_dint(t, tt_field::jobs, k)};
    posted.push_back({amount - charge, source(l, b->def_centers)});
    taken += charge;
  }
  sb_free_module(t);
  // What the lines' own charges leave of the rounded total comes off the last line.
  if (!posted.empty()) posted.back().amount -= charge_total - taken;
  int64_t total = 0;
  for (const ticket_line &l : posted) {
    e.add(l.amount, l.g);
    total += l.amount;
  }
  return total;
}

// An amount line of each line of a line prompt: its amount of the text prompt, its account of
// the account prompt; -> their total.
int64_t amount_lines(pj_block *b, entry_build &e, pj_label amount, pj_label account, int16_t field,
                     int sign) {
  int64_t total = 0;
  const uint16_t p = b->pmt[amount];
  const int32_t n = count_of(p);
  for (int32_t k = 1; k <= n; ++k) {
    const auto line = static_cast<uint16_t>(k);
    const int64_t v = value_of(pj_line(p, line));
    if (!v) continue;
    e.add_kept(field, static_cast<int16_t>(k), sign * v, line_source(b, b->pmt[account], line));
    total += sign * v;
  }
  return total;
}

}  // namespace

int64_t post_paycheck(PWS *w, int16_t db) {
  pj_block *b = pj_block_of(w);
  if (!b || !b->chk_rec) return 0;
  entry_build e;
  b->chk_date = str_to_date(pj_line(b->pmt[pl_DT], 1).c_str());

  // Ticket and wage lines: the gross pay posted.
  b->net_pay = ticket_lines(b, db, e);
  b->net_pay += amount_lines(b, e, pl_GP, pl_GA, pj_field::wage_lines, 1);
  b->posted_gross = b->net_pay;

  // The taxes, each followed by its employer's share; the code-16 tax on its own after
  // Medicare.
  auto employer = [&](uint16_t p, int16_t liability_field, uint16_t expense_element) {
    const int64_t m = value_of(pj_line(p, 2));
    if (!m || !pj_link(p, 7)) return;
    e.add_kept(liability_field, 0, -m, element_source(b, p, 7));
    e.add_kept(pj_field::expense_lines, static_cast<int16_t>(expense_element), m,
               element_source(b, p, 13));
  };
  auto employer16 = [&](uint16_t p) {
    const int64_t m = value_of(pj_line(p, 3));
    if (!m || !pj_link(p, 19)) return;
    e.add_kept(pj_field::tax16_line, 0, -m, element_source(b, p, 19));
    e.add_kept(pj_field::expense_lines, 3, m, element_source(b, p, 25));
  };
  struct tax_row {
    pj_label label;
    uint16_t text;
    int64_t pj_block::*amount;
    int16_t field;
    int sign;
    // The employer's share: its liability field (0: none), expense element, and whether it
    // is posted only with an employee amount.
    int16_t er_field;
    uint16_t er_expense;
    bool with_employee;
  };
  static const tax_row rows[] = {
      {pl_FI, 0, &pj_block::fit_amt, pj_field::fit_line, -1, 0, 0, true},
      {pl_EI, 0, &pj_block::eic_amt, pj_field::eic_line, 1, 0, 0, true},
      {pl_FC, 0, &pj_block::fica_amt, pj_field::fica_line, -1, pj_field::fica_er_line, 1, true},
      {pl_ME, 1, &pj_block::medicare_amt, pj_field::medicare_line, -1, pj_field::medicare_er_line,
       2, true},
      {pl_SI, 0, &pj_block::sit_amt, pj_field::sit_line, -1, 0, 0, true},
      {pl_SD, 0, &pj_block::sdi_amt, pj_field::sdi_line, -1, pj_field::sdi_er_line, 6, false},
      {pl_SU, 0, &pj_block::su_amt, pj_field::su_line, -1, pj_field::su_er_line, 5, false},
      {pl_OT1, 0, &pj_block::ot1_amt, pj_field::ot1_line, -1, pj_field::ot1_er_line, 7, false},
      {pl_OT2, 0, &pj_block::ot2_amt, pj_field::ot2_line, -1, pj_field::ot2_er_line, 8, false},
      {pl_LI, 0, &pj_block::lit_amt, pj_field::lit_line, -1, 0, 0, true},
  };
  for (const tax_row &r : rows) {
    const uint16_t p = b->pmt[r.label];
    const int64_t v = value_of(pj_line(p, r.text));
    b->*r.amount = v;
    if (v) {
      e.add_kept(r.field, 0, r.sign * v, element_source(b, p, 1));
      b->net_pay += r.sign * v;
    }
    // The employer's share of a tax the employee pays nothing of is posted too, but the FICA
    // and Medicare matches go only with the employee's tax.
    if (r.er_field && (v || !r.with_employee)) employer(p, r.er_field, r.er_expense);
    if (r.label == pl_ME) employer16(b->pmt[pl_FC]);
  }

  // Deductions.
  b->pretax_ded_total = amount_lines(b, e, pl_BT, pl_BA, pj_field::pretax_lines, -1);
  b->net_pay += b->pretax_ded_total;
  b->pretax_ded_total = -b->pretax_ded_total;
  b->aftertax_ded_total = amount_lines(b, e, pl_OD, pl_OA, pj_field::aftertax_lines, -1);
  b->net_pay += b->aftertax_ded_total;
  b->aftertax_ded_total = -b->aftertax_ded_total;

  // The net pay, also when it is 0.
  e.add_kept(pj_field::net_line, 0, -b->net_pay, line_source(b, b->pmt[pl_NA], 0));

  // Employer contributions: the expense and the liability.
  const uint16_t ea = b->pmt[pl_EA];
  for (int32_t k = 1, n = count_of(ea); k <= n; ++k) {
    const auto line = static_cast<uint16_t>(k);
    const int64_t v = value_of(pj_line(ea, line));
    if (!v) continue;
    e.add_kept(pj_field::contrib_lines, static_cast<int16_t>(2 * k - 1), v,
               line_source(b, b->pmt[pl_EG], line));
    e.add_kept(pj_field::contrib_lines, static_cast<int16_t>(2 * k), -v,
               line_source(b, b->pmt[pl_EC], line));
  }

  if (static_cast<int32_t>(e.entry.size()) > pj_max_entry_lines) {
    msg_show(msg_refusal, "This check has too many lines to post.");
    return 0;
  }

  trn_block head{};
  head.name = pj_link(b->pmt[pl_NM], 0);
  head.document = b->chk_mldma;
  uint8_t raw[2] = {};
  fld_raw_copy(b->chk_rec, pj_field::flag_word, raw, 2);
  head.flags = static_cast<uint16_t>(trn_flag_posted | ((get_u16le(raw) & pj_flag_void) ? 1 : 0));
  head.date = b->chk_date;
  head.type = trn_type_paycheck;
  head.previous = b->tj_rec;  // the journal takes it over
  b->tj_rec = nullptr;
  uint16_t journal = db > 0 && db < gb_databases
                         ? globals_block()->std_files[gb_std_journal].file_no[db]
                         : static_cast<uint16_t>(0);
  if (!journal) journal = dadfil(db, trn_table_name);
  const int64_t entry = e.entry.post(db, journal, head);
  if (!entry) return 0;
  for (const auto &k : e.numbers) {
    char text[32] = {};
    sb_int64_to_text(low_word(k.number), high_word(k.number), text, sizeof text - 1);
    fld_put(b->chk_rec, k.field, k.element, text);
  }
  b->tj_mldma = entry;
  fld_put_dint(b->chk_rec, pj_field::number, 1, low_word(entry), high_word(entry));
  return entry;
}
