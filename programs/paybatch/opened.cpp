// The paycheck opened from the batch list computed again from its wage lines as typed (the
// ticket paid again, the kinds, exemptions and descriptions of the lines, the deductions and the
// taxes); a G/L account typed on a line or as the cash account; another employee typed in.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/rounding.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "paybatch.h"

namespace {

// The prompt exit code that tells recompute and pb_account that the user deleted a line.
constexpr uint16_t line_deleted = 11;
// The low twelve bits of a line's flags tell its kinds, and the bits from 12 up are its
// exemptions. wt_other covers sick, vacation and three more kinds but not reimbursement (0x100),
// which is totalled apart.
constexpr uint32_t wt_salary = 0x1, wt_overtime = 0xE, wt_sick = 0x10, wt_vacation = 0x20,
                   wt_other = 0x2F0, wt_reimbursement = 0x100, wt_piece = 0x400, wt_prepaid = 0x800,
                   wt_kinds = 0xFFF;
constexpr uint32_t gl_cash = 0x400;

// A null text reads as empty, and the text ends at the first 0xFF byte.
std::string text_of(uint16_t prompt, uint16_t line) {
  const char *t = fld_text(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line));
  std::string s = t ? t : "";
  return s.substr(0, s.find('\xFF'));
}

int64_t number(const std::string &t) {
  return t.empty() ? 0 : sb_text_to_int64(t.c_str());
}

void put(uint16_t prompt, uint16_t line, const std::string &text) {
  fld_put(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), text.c_str());
}

std::string amount_text(int64_t v) {
  return v ? std::to_string(v) : std::string();
}

// The target needs most + 1 bytes, as the terminator goes after the last one copied. Bytes beyond
// it keep their old content.
void copy_cut(const std::string &from, char *to, size_t most) {
  const size_t n = std::min(from.size(), most);
  std::memcpy(to, from.data(), n);
  std::memset(to + n, 0, 1);
}

// v / d, rounded as sysbase rounds.
int64_t div_round(int64_t v, int64_t d) {
  // A zero divisor or a failed division gives v back undivided.
  int64_t q = v;
  return d && sb_div_round_wide(v, d, &q) ? q : v;
}

// Units are in hundredths, so the product is divided by 100 and then by the rate divisor, rounding
// each time. 4000 units (40 hours) at 1500 with divisor 1 pay 60000; at 15005 with divisor 10 they
// pay 60020.
int64_t pay_of(const pb_block *b, int64_t units, int64_t rate) {
  return div_round(div_round(units * rate, 100), b->rate_divisor > 0 ? b->rate_divisor : 1);
}

// Getgl and getemp report failure through a bit of the shared result word, so this must be asked
// right after the lookup, before another one can replace it.
bool lookup_failed() {
  return (std::atomic_ref<int64_t>(globals_block()->shared_result).load(std::memory_order_relaxed) &
          get_ui_failed) != 0;
}

// The hours of a salary line without units: the default hours, else by pay frequency.
int64_t salary_hours(const pb_block *b) {
  // Hours are in hundredths, so 8000 is 80 hours. The employee's own default wins over the table,
  // and a frequency letter not listed counts as 40 hours.
  const int64_t hours = b->employee_rec ? fld_dint(b->employee_rec, -54, 2) : 0;
  if (hours) return hours;
  switch (b->pay_frequency) {
    case 'A':
      return 208000;
    case 'B':
      return 8000;
    case 'D':
      return 800;
    case 'M':
      return 17300;
    case 'Q':
      return 52000;
    case 'S':
      return 8700;
    default:
      return 4000;
  }
}

// The words of a line's kinds, each followed by a comma, the last comma dropped.
std::string kind_words(uint32_t flags) {
  // Words come out in the table's order, not in bit order: flags 0x11 give "Salary,Sick". The
  // three overtime bits share one word.
  static constexpr struct {
    uint32_t bits;
    const char *word;
  } words[] = {{wt_salary, "Salary,"},   {wt_sick, "Sick,"},       {wt_vacation, "Vacation,"},
               {0x40, "Holiday,"},       {0x80, "Bonus,"},         {0x200, "Other,"},
               {wt_piece, "Piecerate,"}, {wt_prepaid, "Prepaid,"}, {wt_overtime, "Overtime,"}};
  std::string s;
  if (!(flags & wt_kinds)) s = "Regular,";
  for (const auto &k : words)
    if (flags & k.bits) s += k.word;
  // A line that is only a reimbursement matches no word, and pop_back on an empty string is
  // undefined.
  if (!s.empty()) s.pop_back();
  return s;
}

// The wage lines of the prompts paid into the totals, and back into the image.
void pay_wage_lines(PWS *w, pb_block *b) {
  // The totals are only added to here, so they must have been cleared first or the lines would be
  // counted twice.
  pb_image &im = b->image;
  for (uint16_t l = 1; l <= pb_wage_lines; ++l) {
    const std::string units_text = text_of(pb_prompt::wage_units, l);
    const std::string rate_text = text_of(pb_prompt::wage_rate, l);
    // The first line with neither units nor rate ends the wage lines; a rate alone still makes a
    // line.
    if (units_text.empty() && rate_text.empty()) break;
    const int64_t rate = number(rate_text);
    int64_t units = number(units_text);
    std::string flags_text = text_of(pb_prompt::wage_flags, l);
    if (flags_text.size() > 99) flags_text.resize(99);
    const uint32_t flags = acc_flags_to_bits(flags_text.c_str());
    const uint32_t kinds = flags & wt_kinds;
    // What is multiplied by the rate is kept apart from the units typed, which go to the hours and
    // the image.
    int64_t paid_units = units;
    if (kinds) {
      // One branch counts the hours, with overtime tested first. Overtime hours enter both the
      // total and the overtime hours, while sick, vacation and other hours stay out of the total.
      // Slot 0 of the sick and vacation hours collects negative units, slot 1 the rest.
      if (kinds & wt_overtime) {
        b->hours_total += units;
        b->overtime_hours += units;
      } else if (kinds & wt_other) {
        b->other_hours += units;
        if (kinds & wt_sick) b->sick_hours[units < 0 ? 0 : 1] += units;
        if (kinds & wt_vacation) b->vacation_hours[units < 0 ? 0 : 1] += units;
      } else if (kinds & wt_salary) {
        b->hours_total += units ? units : salary_hours(b);
      }
      // A salary's rate is its whole pay, and so is the rate of another flat kind without units,
      // so 100 (one unit) is paid. A salary line of 8000 units at 150000 with divisor 1 adds 80
      // hours but pays 150000. Plain overtime without units pays nothing.
      if ((kinds & wt_salary) || (units_text.empty() && (kinds & 0xFF0))) paid_units = 100;
    } else {
      b->hours_total += units;
    }
    const int64_t pay = pay_of(b, paid_units, rate);
    // The first match takes the pay, so a line that is both salary and sick counts as salary. A
    // line that is only a reimbursement matches none here; the gross adds the reimbursements
    // separately.
    if (kinds & wt_salary)
      b->salary_amount += pay;
    else if (kinds & wt_overtime)
      b->overtime_amount += pay;
    else if (!kinds || kinds == wt_piece)
      b->regular_amount += pay;
    else if ((kinds & wt_other) || kinds == wt_prepaid)
      // Other pay; a prepaid line too, so that the gross less the prepaid wages keeps it out
      // once, as when the paycheck was made.
      b->other_amount += pay;
    // Prepaid wages and reimbursements stop here before the exemptions. For other lines the bits
    // above the twelve kinds name the exemptions their pay goes to.
    if (kinds & wt_prepaid)
      b->prepaid_wages += pay;
    else if (kinds & wt_reimbursement)
      b->reimbursements += pay;
    else if (flags >> 12)
      pb_add_exemptions(b, pay, flags >> 12);

    std::string description = text_of(pb_prompt::wage_description, l);
    // An empty description or "REGULAR" in any case is replaced by words made from the flags, so
    // it follows a change of kind; any other text stays as typed.
    if (description.empty() || str_compare_nocase(description.c_str(), "REGULAR") == 0) {
      description = kind_words(flags);
      put(pb_prompt::wage_description, l, description);
    }
    std::string code = text_of(pb_prompt::wage_code, l);
    // The default code fills an empty one on regular, piecework, salary and overtime lines, but
    // not while the cursor is in the code prompt, so a user can blank it there.
    if (code.empty() && (!kinds || kinds == wt_piece || (kinds & (wt_salary | wt_overtime))) &&
        w->cur_prompt != pb_prompt::wage_code && b->wage_code[0]) {
      code = b->wage_code;
      put(pb_prompt::wage_code, l, code);
    }
    const int i = l - 1;
    // The units as typed are stored, not the 100 paid or the default salary hours, so the next
    // recomputation derives those afresh. Prompt lines count from 1, image entries from 0.
    im.wage_units[i] = static_cast<int32_t>(units);
    im.wage_rate[i] = static_cast<int32_t>(rate);
    copy_cut(flags_text, im.wage_flags[i], 9);
    copy_cut(code, im.wage_code[i], 5);
    copy_cut(description, im.wage_description[i], 19);
  }
}

void show_taxes(const pb_image &im) {
  put(pb_prompt::tax_2, 1, amount_text(im.tax_2));
  put(pb_prompt::tax_4, 1, amount_text(im.tax_4_employee));
  put(pb_prompt::tax_4, 2, amount_text(im.tax_4_employer));
  put(pb_prompt::tax_8, 1, amount_text(im.tax_8_employee));
  put(pb_prompt::tax_8, 2, amount_text(im.tax_8_employer));
  put(pb_prompt::tax_512, 1, amount_text(im.tax_512));
  put(pb_prompt::tax_32, 1, amount_text(im.tax_32));
  put(pb_prompt::tax_64, 1, amount_text(im.tax_64_employee));
  put(pb_prompt::tax_128, 1, amount_text(im.tax_128));
}

// The reverse of bases_into_image. Recompute uses the pair to keep the block's 64-bit sums and the
// image's 32-bit copies in step.
void bases_from_image(pb_block *b) {
  for (int i = 0; i < pb_exemption_bases; ++i) b->exemption_sums[i] = b->image.exemption_base[i];
  for (int i = 0; i < pb_deduction_kinds; ++i) b->kind_sums[i] = b->image.kind_total[i];
}

void bases_into_image(pb_block *b) {
  for (int i = 0; i < pb_exemption_bases; ++i)
    b->image.exemption_base[i] = static_cast<int32_t>(b->exemption_sums[i]);
  for (int i = 0; i < pb_deduction_kinds; ++i)
    b->image.kind_total[i] = static_cast<int32_t>(b->kind_sums[i]);
}

// The after-tax lines with an amount, renumbered from line 1, and their prompts.
void close_after_tax_lines(pb_block *b) {
  // Amounts 500, 0, 300 become 500, 300. The write index never passes the read index, so entries
  // move up in place without losing an unread one, and their order is kept.
  pb_image &im = b->image;
  int n = 0;
  for (int i = 0; i < pb_wage_lines; ++i) {
    if (!im.after_tax_amount[i]) continue;
    if (n != i) {
      im.after_tax_amount[n] = im.after_tax_amount[i];
      im.after_tax_account[n] = im.after_tax_account[i];
      im.after_tax_deduction[n] = im.after_tax_deduction[i];
      std::memcpy(im.after_tax_code[n], im.after_tax_code[i], sizeof im.after_tax_code[n]);
    }
    ++n;
  }
  // The tail is cleared, or the entries moved up would stand twice.
  for (int i = n; i < pb_wage_lines; ++i) {
    im.after_tax_amount[i] = 0;
    im.after_tax_account[i] = RelGL{};
    im.after_tax_deduction[i] = 0;
    std::memset(im.after_tax_code[i], 0, sizeof im.after_tax_code[i]);
  }
  // Both the texts and the record links behind them are cleared before the lines are put back, so
  // a line that fell away leaves no old account behind.
  for (uint16_t p = pb_prompt::after_tax_amount; p <= pb_prompt::after_tax_amount + 6; ++p) {
    fld_put(nullptr, static_cast<int16_t>(p), 0, "");
    fld_del_dint(nullptr, static_cast<int16_t>(p), 0);
  }
  for (int i = 0; i < n; ++i) {
    const auto l = static_cast<uint16_t>(i + 1);
    put(pb_prompt::after_tax_amount, l, std::to_string(im.after_tax_amount[i]));
    put(pb_prompt::after_tax_code, l, std::string(im.after_tax_code[i]));
    const RelGL &g = im.after_tax_account[i];
    // The order must match the six consecutive prompts from after_tax_account; pb_account stores
    // its links in the same order. Zero links can be skipped because the prompts were just
    // cleared.
    const int64_t links[6] = {g.gl_account, g.center1, g.center2, g.center3, g.center4, g.gl_job};
    for (uint16_t k = 0; k < 6; ++k)
      if (links[k])
        fld_put_dint(nullptr, static_cast<int16_t>(pb_prompt::after_tax_account + k),
                     static_cast<int16_t>(l), low_word(links[k]), high_word(links[k]));
    if (g.gl_account) {
      char t[201] = {};
      dspaccount(&g, t, sizeof t);
      put(pb_prompt::after_tax_account, l, t);
    }
  }
}

// The whole paycheck computed again from the wage-line prompts.
void recompute(PWS *w, pb_block *b) {
  // The order matters: totals are cleared, then ticket and wage lines add to them, the gross is
  // taken from the sums, and the taxes and deductions work from the gross. Results go to the image
  // and from there to the prompts.
  const auto db = static_cast<int16_t>(w->db_number);
  pb_image &im = b->image;
  const uint16_t line = w->cur_line ? w->cur_line.load() : uint16_t{1};
  const uint16_t cur = w->cur_prompt;

  // A deleted line: its units and rate go, the distribution amounts after it move up.
  if (w->pmt_ctl.exit_code == line_deleted && cur >= pb_prompt::wage_units &&
      cur <= pb_prompt::distribution_account) {
    put(pb_prompt::wage_units, line, "");
    put(pb_prompt::wage_rate, line, "");
    if (line <= pb_wage_lines) {
      for (int i = line; i < pb_wage_lines; ++i)
        im.distribution_amount[i - 1] = im.distribution_amount[i];
      im.distribution_amount[pb_wage_lines - 1] = 0;
      // The distribution prompts follow the image unless their own line is being deleted.
      if (cur < pb_prompt::distribution_amount)
        for (uint16_t l = line; l <= pb_wage_lines; ++l)
          put(pb_prompt::distribution_amount, l, amount_text(im.distribution_amount[l - 1]));
    }
  }
  // Letter 4 marks the hours that filing counts as sick hours. Changing the units of such a line
  // drops the ticket accrual flag before the ticket is paid again.
  if (cur == pb_prompt::wage_units &&
      text_of(pb_prompt::wage_flags, line).find('4') != std::string::npos)
    w->pws_flags14 &= ~pws14_ticket_accrual;

  // The ticket paid again: the image's, or the employee's first unpaid one.
  pb_clear_totals(b);
  if (b->employee_rec) pb_load_employee(b, b->employee_rec);
  int64_t ticket = im.ticket;
  // The image's own ticket has precedence; the search for an unpaid one needs the employee's name
  // record.
  if (!ticket && b->name_dma) ticket = pb_first_unpaid_ticket(db, b->name_dma);
  b->ticket_dma = 0;
  // The ticket is tied to the image and to its prompt only once it has been paid; otherwise
  // ticket_dma stays 0.
  if (ticket && pb_pay_ticket(b, db, ticket)) {
    im.ticket = ticket;
    b->ticket_dma = ticket;
    im.ticket_wages = static_cast<int32_t>(b->ticket_wages);
    put(pb_prompt::ticket_wages, 1, amount_text(im.ticket_wages));
    fld_put_dint(nullptr, pb_prompt::ticket_wages, 1, low_word(ticket), high_word(ticket));
  }

  pay_wage_lines(w, b);
  // Checked just when the flags were the prompt edited. It warns if the line lacks an exemption
  // bit the employee has, and the computation goes on regardless.
  if (cur == pb_prompt::wage_flags) {
    const uint32_t flags = acc_flags_to_bits(text_of(pb_prompt::wage_flags, line).c_str());
    if (b->exemptions & ~flags)
      msg_show(msg_plain, "Tax exemptions don't match employee filing status");
  }

  // The gross, the distribution's first line against it.
  b->gross = b->reimbursements + b->other_amount + b->salary_amount + b->overtime_amount +
             b->regular_amount;
  b->taxable_gross = b->gross;
  // The image's gross leaves prepaid wages out, while the block's keeps them. With regular pay
  // 75000, prepaid 20000 and reimbursements 5000 the block's gross is 100000, the image's 80000,
  // and the taxable gross ends at 95000.
  im.gross = static_cast<int32_t>(b->gross - b->prepaid_wages);
  im.prepaid = static_cast<int32_t>(b->prepaid_wages);
  im.reimbursements = static_cast<int32_t>(b->reimbursements);
  // Called while the taxable gross still equals the gross; the reimbursements come off just after.
  sb_call_export("paybatch", "amount", "");
  b->taxable_gross -= b->reimbursements;

  // The employee's quantities again; the deductions that lower the taxes, then the taxes.
  if (b->employee_rec) pb_load_employee(b, b->employee_rec);
  // The sums go to the image before the first deductions, come back from it after the tax cascade,
  // and go in again after the second deductions. Leaving out one copy would let a later step work
  // on old sums.
  bases_into_image(b);
  b->net_base = b->gross;
  pb_deductions(w, b, 2);
  pb_tax_cascade(w, db);
  bases_from_image(b);
  // Must come before show_taxes, which reads the image and not the block's taxes.
  pb_taxes_into_image(b);
  show_taxes(im);

  // The deductions after the taxes on what the taxes leave.
  b->net_base = b->taxes.eic + b->gross - b->prepaid_wages - pb_employee_taxes(b->taxes);
  pb_deductions(w, b, 2);
  bases_into_image(b);

  close_after_tax_lines(b);
  // Adding the prepaid wages back gives the block's gross again. The sum is widened to 64 bits
  // before the addition.
  put(pb_prompt::total_earnings, 1, std::to_string(int64_t{im.gross} + im.prepaid));
  pb_repaint_open_line(w, b);
}

void cash_account(PWS *w, pb_block *b) {
  const auto db = static_cast<int16_t>(w->db_number);
  RelGL g{};
  getgl(0, &g);
  // A failed lookup keeps the user on the prompt, and the account held before is not touched.
  if (lookup_failed()) {
    w->pws_flags1 |= pws1_stay;
    return;
  }
  b->posting_accounts[0] = g;
  char t[41] = {};
  if (g.gl_account) dspaccount(&g, t, sizeof t);
  str_copy(t, b->cash_account_text, sizeof b->cash_account_text - 1);
  // An empty account is accepted: link and text are now blank, and there is no type to check.
  if (!g.gl_account) return;
  const uint16_t file = dadfil(db, get_gl_table);
  memory_module *r =
      file ? rcredf(db, low_word(g.gl_account), high_word(g.gl_account), file) : nullptr;
  // A record that can't be read gives type 0, which is refused like an account of another type.
  const uint32_t type = r ? static_cast<uint32_t>(fld_dint(r, -20, 4)) : 0;
  if (r) sb_free_module(r);
  if (type & gl_cash) return;
  msg_show(msg_plain, "Account type must be CASH");
  w->pws_flags1 |= pws1_stay;
}

// The distribution line of an account typed without an amount: its wage line's pay.
void distribution_from_wage_line(pb_block *b, uint16_t line) {
  // Lines outside the distribution are ignored, and an amount already typed is never overwritten.
  if (line < 1 || line > pb_distribution_lines) return;
  if (number(text_of(pb_prompt::distribution_amount, line))) return;
  const uint32_t flags = acc_flags_to_bits(text_of(pb_prompt::wage_flags, line).c_str());
  if (flags & wt_prepaid) {
    msg_show(msg_plain, "Prepaid wages can't be disbursed on paycheck");
    return;
  }
  const std::string units_text = text_of(pb_prompt::wage_units, line);
  int64_t units = number(units_text);
  // A flat line without units counts as one unit, as in pay_wage_lines: rate 25000 with divisor 1
  // gives 25000. Overtime needs its units.
  if ((flags & wt_kinds) && units_text.empty() && !(flags & wt_overtime)) units = 100;
  const int64_t amount = pay_of(b, units, number(text_of(pb_prompt::wage_rate, line)));
  b->image.distribution_amount[line - 1] = static_cast<int32_t>(amount);
  put(pb_prompt::distribution_amount, line, amount_text(amount));
  sb_call_export("paybatch", "amount", "");
}

// Takes the name record's address, not the employee's.
std::string name_of(int16_t db, int64_t name_dma) {
  memory_module *n = name_dma ? rcred(db, low_word(name_dma), high_word(name_dma)) : nullptr;
  if (!n) return "";
  const char *t = fld_text(n, 2, 1);
  std::string s = t ? t : "";
  sb_free_module(n);
  return s.substr(0, s.find('\xFF'));
}

// Whether the employee can be paid in the batch; says why not.
bool payable(int16_t db, memory_module *e) {
  const std::string check_date = text_of(pb_prompt::check_date, 1);
  const uint16_t check_day = check_date.empty() ? 0 : acc_check_date(check_date.c_str());
  const auto last_paid = static_cast<uint16_t>(fld_dint(e, -8, 2));
  // Without a check date on the screen there is no day to compare, so this test is passed over.
  if (check_day && last_paid == check_day) {
    msg_show(msg_plain, "Employee already paid for this period");
    return false;
  }
  const auto terminated = static_cast<uint16_t>(fld_dint(e, -2, 2));
  const auto rehired = static_cast<uint16_t>(fld_dint(e, -148, 2));
  // A rehire on or after the termination day makes the employee payable again; an earlier one
  // belongs to a previous employment and does not.
  if (terminated && (!rehired || rehired < terminated)) {
    msg_show(msg_plain, "Employee terminated");
    return false;
  }
  // The deductions end at the first empty formula, so nothing after a gap is looked at; 500 bounds
  // the scan. One employer-only deduction is enough to refuse.
  for (int16_t d = 1; d <= 500; ++d) {
    const char *formula = fld_text(e, 9, d);
    if (!formula || !formula[0] || static_cast<unsigned char>(formula[0]) == 0xFF) break;
    const char *kind = fld_text(e, 19, d);
    if (kind && kind[0] == 'E') {
      const std::string who = name_of(db, fld_dint(e, 1, 0));
      msg_show(msg_refusal,
               (who + " has employer-only\rdeductions - use Add/Change Paycheck").c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

void pb_units() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  b->changed |= 1;
  // Images and list lines count from 1, so on an empty batch the first paycheck becomes the
  // current one.
  if (!b->current_image) b->current_image = 1;
  if (!b->list_line) b->list_line = 1;
  recompute(w, b);
}

void pb_account() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  const uint16_t cur = w->cur_prompt;
  // The cash account belongs to the batch and not to a paycheck, so it is handled before the open
  // paycheck is marked changed.
  if (cur == pb_prompt::cash_account) {
    cash_account(w, b);
    return;
  }
  // Deleting an after-tax line is not an account entry: otherded takes over, with no lookup.
  if (cur == pb_prompt::after_tax_account && w->pmt_ctl.exit_code == line_deleted) {
    sb_call_export("paybatch", "otherded", "");
    return;
  }
  b->changed |= 1;
  if (!b->current_image) b->current_image = 1;
  if (!b->list_line) b->list_line = 1;
  // Holds the number of the image whose account was refused, 0 for none. Filing stops on it and
  // reopens that image, which is why current_image must be at least 1 by now.
  b->account_refused = 0;
  RelGL g{};
  getgl(get_gl_no_fail, &g);
  if (lookup_failed()) {
    b->account_refused = b->current_image;
    return;
  }
  const uint16_t line = w->cur_line ? w->cur_line.load() : uint16_t{1};
  const int64_t links[6] = {g.gl_account, g.center1, g.center2, g.center3, g.center4, g.gl_job};
  // Zero links are written too, so centers or a job of the account typed before do not stay behind
  // the new one.
  for (uint16_t k = 0; k < 6; ++k)
    fld_put_dint(nullptr, static_cast<int16_t>(cur + k), static_cast<int16_t>(line),
                 low_word(links[k]), high_word(links[k]));
  // Only a distribution line takes its amount from its wage line.
  if (cur == pb_prompt::distribution_account && g.gl_account) distribution_from_wage_line(b, line);
}

void pb_employee() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  const auto db = static_cast<int16_t>(w->db_number);
  b->changed |= 1;
  const int64_t name_dma = getemp();
  if (lookup_failed()) return;
  if (!b->current_image) b->current_image = 1;
  if (!b->list_line) b->list_line = 1;
  int64_t cursor = 0;
  if (name_dma) {
    memory_module *n = rcred(db, low_word(name_dma), high_word(name_dma));
    if (n) {
      // Field 3 of the name record leads to the employee record; 0 there means the name is not an
      // employee's.
      cursor = fld_dint(n, 3, 0);
      sb_free_module(n);
    }
  }
  if (!cursor) {
    msg_show(msg_plain, "Not an employee");
    return;
  }
  if ((globals_block()->privacy_flags & gb_privacy_employees) && !acc_may_use_record(cursor))
    return;
  // The paycheck as it stands is kept; a refused employee leaves it as it was.
  sb_call_export("paybatch", "paybatch_putline", "");
  const uint16_t n = b->current_image;
  pb_image old{};
  // An image not yet in the work file counts as empty, with employee 0 and net 0, so the steps
  // below serve a new paycheck as well as a replaced one.
  if (!pb_image_read(b, n, &old)) old = pb_image{};
  // The same employee typed again keeps his paycheck and the changes just written.
  if (old.employee == cursor) return;
  const uint16_t file = dadfil(db, get_employee_table);
  memory_module *e = file ? rcredf(db, low_word(cursor), high_word(cursor), file) : nullptr;
  if (!e) msg_show(msg_plain, "Can't read employee record");
  if (e && payable(db, e)) {
    // His new paycheck over image n, its net in place of the old one's in the batch's.
    if (b->employee_rec) sb_free_module(b->employee_rec);
    // The block now owns the record. Clearing e keeps the cleanup below from freeing it a second
    // time.
    b->employee_rec = e;
    e = nullptr;
    b->cursor = cursor;
    // Pb_compute_and_write moves on to the image after the current one, so stepping back by one
    // makes it write image n; the test below checks that it did.
    b->current_image = static_cast<uint16_t>(n - 1);
    fld_del_dint(nullptr, static_cast<int16_t>(pb_prompt::check_date), 0);
    // Saved first, since the batch's net is set from this value whatever the computation did to
    // it. With 500000 before, an old net of 80000 and a new one of 95000, the batch comes to
    // 515000; on failure it returns to 500000.
    const int64_t before = b->batch_net;
    if (pb_compute_and_write(w, b, db) && b->current_image == n) {
      b->batch_net = before - old.net + b->image.net;
      if (b->image_count < n) b->image_count = n;
    } else {
      b->batch_net = before;
    }
    b->current_image = n;
    fld_del_dint(nullptr, static_cast<int16_t>(pb_prompt::check_date), 0);
    put(pb_prompt::status, 1, "");
  }
  if (e) sb_free_module(e);
  // Freed for a refused employee too. No paycheck is open and nothing is marked changed when
  // paybatch_edit opens image n again, so the screen shows what the work file holds.
  if (b->employee_rec) sb_free_module(b->employee_rec);
  b->employee_rec = nullptr;
  b->changed = 0;
  sb_call_export("paybatch", "paybatch_edit", "");
  put(pb_prompt::batch_net, 1, std::to_string(b->batch_net));
  redisplay();
  // The highlight comes last, after the prompts have been redrawn.
  sb_call_export("paybatch", "paybatch_hilit", "");
}
