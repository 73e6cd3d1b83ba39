// The employee's deduction list on a batch paycheck, in two passes: before the taxes the
// flagged deductions that lower the taxable pay, the employer-paid ones noted and the kinds that
// are pay made into wage lines; after the taxes the flagged, after-tax and employer-paid lines
// with their amounts, codes and accounts. The formula, its value, the pay periods and the limit
// are the paycheck program's (programs/common/deduction_formula.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "common/get.h"
#include "common/pws.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "paybatch.h"
#include "programs/common/deduction_formula.h"

namespace {

namespace ded {
// Fields of the employee record. Element d belongs to deduction d, except in the two account
// fields, which hold pairs.
constexpr int16_t formula = 9, periods = 10, kind = 19, limit = 20, taken = 21, flags = 22,
                  description = 36, code = 52, wage_account = 3, account = 5;
}

// A field's element, or with m null a prompt's line.
std::string text(memory_module *m, int16_t field, int16_t element) {
  const char *t = fld_text(m, field, element);
  if (!t) return "";
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

void copy_text(const std::string &from, char *to, size_t width) {
  std::memset(to, 0, width);
  std::memcpy(to, from.data(), std::min(from.size(), width - 1));
}

// Deduction 3 has its account at element 5 and its center at 6; the remaining links stay zero.
RelGL account_of(memory_module *e, int16_t field, int d) {
  RelGL g{};
  g.gl_account = fld_dint(e, field, static_cast<int16_t>(2 * d - 1));
  g.center1 = fld_dint(e, field, static_cast<int16_t>(2 * d));
  return g;
}

bool same_nocase(const char *a, const std::string &b) {
  return str_compare_nocase(a, b.c_str()) == 0;
}

// A typed amount of a line of prompt, when the cursor is on one of the prompts.
bool typed(PWS *w, uint16_t p1, uint16_t p2, uint16_t prompt, int line, int64_t *amount) {
  // With the cursor elsewhere the computed amount is left alone. With it on one of the two prompts
  // the line's text wins, and a blank line makes the amount 0.
  const uint16_t cur = w->cur_prompt;
  if (cur != p1 && cur != p2) return false;
  const char *t = fld_text(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line));
  std::string v = t ? t : "";
  v = v.substr(0, v.find('\xFF'));
  *amount = v.empty() ? 0 : sb_text_to_int64(v.c_str());
  return true;
}

void put_amount(uint16_t prompt, int line, int64_t amount) {
  fld_put(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line),
          std::to_string(amount).c_str());
}

// Writes the shown text to the prompt and the six links to prompt through prompt + 5, so an
// account prompt needs six consecutive numbers. Without an account the text is blank and the links
// still overwrite the old ones.
void put_account(uint16_t prompt, int line, const RelGL &g) {
  char t[101] = {};
  fld_put(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line),
          g.gl_account ? dspaccount(&g, t, 100) : "");
  const int64_t links[6] = {g.gl_account, g.center1, g.center2, g.center3, g.center4, g.gl_job};
  for (int i = 0; i < 6; ++i)
    fld_put_dint(nullptr, static_cast<int16_t>(prompt + i), static_cast<int16_t>(line),
                 static_cast<uint32_t>(links[i]),
                 static_cast<uint32_t>(static_cast<uint64_t>(links[i]) >> 32));
}

// The code of a flagged deduction without one of its own: by its kind letters.
std::string flagged_code(const std::string &own, uint32_t flags) {
  // The deduction's own code wins, cut to three characters. Otherwise the first matching bit
  // decides, so flags 0xC00 give "D".
  if (!own.empty()) return own.substr(0, 3);
  if (flags & 0x400) return "D";
  if (flags & 0x800) return "W";
  if (flags & 0x2000) return "C";
  if (flags & 0x4000) return "T";
  return "";
}

// Counts up to the first zero, which can mark a free slot because deduction numbers start at 1.
int count_of(const uint16_t *elements) {
  int n = 0;
  while (n < pb_wage_lines && elements[n]) ++n;
  return n;
}

}  // namespace

// Pass 1 needs the totals of the wage lines and must finish before the taxes; pass 2 needs
// net_base reduced by the taxes. Both walk the list in order, and a deduction can change the bases
// that later formulas read.
void pb_deductions(PWS *w, pb_block *b, int pass) {
  memory_module *e = b->employee_rec;
  if (!e) return;
  pb_image &im = b->image;
  const int64_t divisor = b->rate_divisor > 0 ? b->rate_divisor : 1;
  if (pass == 2) {
    im.after_tax_total = 0;
    im.flagged_total = 0;
    std::memset(im.after_tax_amount, 0, sizeof im.after_tax_amount);
    std::memset(im.after_tax_deduction, 0, sizeof im.after_tax_deduction);
    std::memset(im.flagged_amount, 0, sizeof im.flagged_amount);
    std::memset(im.flagged_exemptions, 0, sizeof im.flagged_exemptions);
    std::memset(im.flagged_deduction, 0, sizeof im.flagged_deduction);
    std::memset(im.employer_paid_amount, 0, sizeof im.employer_paid_amount);
    std::memset(im.employer_paid_deduction, 0, sizeof im.employer_paid_deduction);
  }
  int flagged = 0, after_tax = 0, employer = 0;
  // New wage lines go after the last one in use, so the default lines are kept.
  int wages = pb_wage_line_count(im);
  for (int d = 1; d <= 500; ++d) {
    const std::string formula = text(e, ded::formula, static_cast<int16_t>(d));
    // The first empty formula ends the list, even if later elements are filled.
    if (formula.empty()) break;
    const std::string kind_text = text(e, ded::kind, static_cast<int16_t>(d));
    const char kind = kind_text.empty() ? 0 : kind_text[0];
    // 'P' makes a line in the first pass only, 'A' and 'H' in the second only; the other kinds are
    // handled in both.
    const char *kinds = pass == 1 ? "BEPSVW" : "AHBESVW";
    if (!kind || !std::strchr(kinds, kind)) continue;
    const uint32_t flags = acc_flags_to_bits(text(e, ded::flags, static_cast<int16_t>(d)).c_str());

    // The group the deduction goes into: a full group ends the pass.
    const bool wage_line = pass == 1 && (kind == 'P' || kind == 'W' || kind == 'S' || kind == 'V' ||
                                         (kind == 'B' && (flags & 0xFFFF) == 0));
    int group = 0;
    if (wage_line)
      group = wages;
    else if (kind == 'B')
      group = flagged;
    else if (kind == 'E')
      group = pass == 1 ? count_of(im.employer_paid_deduction) : employer;
    else if (kind == 'A' || kind == 'H')
      group = after_tax;
    // In the second pass 'S', 'V' and 'W' only update a line that exists, so they need no room.
    if ((wage_line || kind == 'B' || kind == 'E' || kind == 'A' || kind == 'H') &&
        group >= pb_wage_lines)
      break;

    if (!ded_on_period(text(e, ded::periods, static_cast<int16_t>(d)), b->month_period)) continue;
    // Only the number is noted here, in the first free slot; the amount, code and accounts come in
    // the second pass.
    if (pass == 1 && kind == 'E') {
      im.employer_paid_deduction[count_of(im.employer_paid_deduction)] = static_cast<uint16_t>(d);
      continue;
    }
    // Built anew for each deduction, because wage lines made by earlier ones raise the taxable
    // gross and net_base. The overtime hours are part of hours_total, so the regular hours are the
    // difference.
    int32_t q[wh_quantity_count] = {};
    q[wh_q_reg] = static_cast<int32_t>(b->regular_amount);
    q[wh_q_ot] = static_cast<int32_t>(b->overtime_amount);
    q[wh_q_salary] = static_cast<int32_t>(b->salary_amount);
    q[wh_q_gross] = static_cast<int32_t>(b->taxable_gross);
    q[wh_q_pretax] = 0;
    q[wh_q_hours] = static_cast<int32_t>(b->hours_total);
    q[wh_q_ytd_gross] = static_cast<int32_t>(b->taxable_gross + b->ytd_base);
    q[wh_q_net] = static_cast<int32_t>(b->net_base);
    q[wh_q_reg_hours] = static_cast<int32_t>(b->hours_total - b->overtime_hours);
    q[wh_q_ot_hours] = static_cast<int32_t>(b->overtime_hours);
    q[wh_q_other_hours] = static_cast<int32_t>(b->other_hours);
    const std::string value = ded_formula_value(e, q, formula, pass == 1 ? 199 : 39);
    int64_t amount = ded_value_cents(value);
    // An amount of zero takes no line.
    if (!amount) continue;
    const auto left = ded_limit_left(text(e, ded::limit, static_cast<int16_t>(d)),
                                     text(e, ded::taken, static_cast<int16_t>(d)));
    // No value in left means no limit; less than 1 means the limit is used up, and the deduction
    // is passed over.
    if (left && *left < 1) continue;
    // Noted before the amount is reduced: with 3000 left, an amount of 5000 sets cut, which
    // decides below how the rate is made.
    const bool cut = left && amount > *left;
    amount = ded_within(amount, left);
    const std::string code = text(e, ded::code, static_cast<int16_t>(d)).substr(0, 3);
    const std::string description = text(e, ded::description, static_cast<int16_t>(d));

    if (pass == 1) {
      if (kind == 'B' && !wage_line) {
        const int n = flagged++;
        im.flagged_amount[n] = static_cast<int32_t>(amount);
        im.flagged_exemptions[n] = static_cast<int32_t>(flags & 0xFFFF);
        copy_text(flagged_code(code, flags), im.flagged_code[n], sizeof im.flagged_code[n]);
        im.flagged_account[n] = account_of(e, ded::account, d);
        im.flagged_deduction[n] = static_cast<uint16_t>(d);
        // Enters the exemption sums here so that they are in place when the taxes are computed.
        pb_add_exemptions(b, amount, flags & 0xFFFF);
        continue;
      }
      const int n = wages++;
      uint32_t type = 0;
      int64_t units = 0, rate = 0;
      bool units_shown = false;
      std::string shown = description;
      if (kind == 'S' || kind == 'V') {
        type = kind == 'S' ? 0x10 : 0x20;
        // Accrued hours are shown as negative units, 400 as -400, with a rate of 0; no money total
        // changes.
        units = -amount;
        units_shown = true;
        if (shown.empty()) shown = kind == 'S' ? "Sick Accrued Hours" : "Vacn Accrued Hours";
      } else {
        // The rate is the value in the rate's decimals.
        if (cut) {
          // The formula's text still holds the uncut value, so the rate comes from the reduced
          // amount: 3000 with a divisor of 10 gives 30000.
          rate = amount * divisor;
        } else {
          char t[120] = {};
          // Scaled in a copy, because the conversion writes into its buffer.
          str_copy(value.c_str(), t, sizeof t - 1);
          str_to_scaled(t, divisor == 100 ? 2 : divisor == 10 ? 1 : 0, sizeof t - 1);
          rate = sb_text_to_int64(t);
        }
        type = kind == 'P' ? 0x800 : 0x200;
        if (shown.empty()) shown = kind == 'P' ? "Pre-paid Wages" : "Other";
        // The line is pay, so it raises the gross and the taxable gross for later formulas, the
        // distribution and the taxes. For 'P' it also goes to the prepaid wages instead of
        // net_base, since the net leaves prepaid pay out.
        b->gross += amount;
        b->taxable_gross += amount;
        b->other_amount += amount;
        im.wage_formula_amount[n] = static_cast<int32_t>(amount);
        if (kind == 'P')
          b->prepaid_wages += amount;
        else
          b->net_base += amount;
        pb_add_exemptions(b, amount, flags & 0xFFFF);
      }
      const RelGL account = account_of(e, ded::wage_account, d);
      // The deduction's tax codes move up 12 bits to join the employee's exemptions: flags 0x2
      // become 0x2000. The type stays in the low bits.
      pb_put_wage_line(b, n, units, units_shown, rate, type | b->exemptions | (flags << 12), "",
                       shown.substr(0, 19).c_str(), &account);
      im.wage_deduction[n] = static_cast<uint16_t>(d);
      continue;
    }

    // The second pass.
    if (kind == 'A' || kind == 'H') {
      const int n = after_tax++;
      // Line n + 1 is tested before it is written, so an amount the user has just typed there
      // replaces the computed one and enters the totals.
      typed(w, pb_prompt::after_tax_amount, pb_prompt::after_tax_amount,
            pb_prompt::after_tax_amount, n + 1, &amount);
      im.after_tax_amount[n] = static_cast<int32_t>(amount);
      im.after_tax_total += static_cast<int32_t>(amount);
      im.after_tax_deduction[n] = static_cast<uint16_t>(d);
      copy_text(code, im.after_tax_code[n], sizeof im.after_tax_code[n]);
      im.after_tax_account[n] = account_of(e, ded::account, d);
      put_amount(pb_prompt::after_tax_amount, n + 1, amount);
      fld_put(nullptr, pb_prompt::after_tax_code, static_cast<int16_t>(n + 1), code.c_str());
      put_account(pb_prompt::after_tax_account, n + 1, im.after_tax_account[n]);
      // The after-tax amount comes off the base of the formulas after it.
      b->net_base -= amount;
    } else if (kind == 'B') {
      const int n = flagged++;
      typed(w, pb_prompt::flagged_amount, pb_prompt::flagged_flags, pb_prompt::flagged_amount,
            n + 1, &amount);
      uint32_t line_flags = flags & 0xFFFF;
      // With the cursor on the amount or on the flags, both are taken from the prompt line, so a
      // change to one keeps what is shown in the other.
      if (w->cur_prompt == pb_prompt::flagged_amount || w->cur_prompt == pb_prompt::flagged_flags)
        line_flags =
            acc_flags_to_bits(
                text(nullptr, pb_prompt::flagged_flags, static_cast<int16_t>(n + 1)).c_str()) &
            0xFFFF;
      im.flagged_amount[n] = static_cast<int32_t>(amount);
      // This total and after_tax_total are what pb_compute_paycheck subtracts for the net.
      im.flagged_total += static_cast<int32_t>(amount);
      im.flagged_exemptions[n] = static_cast<int32_t>(line_flags);
      im.flagged_deduction[n] = static_cast<uint16_t>(d);
      // Uses the line's flags, so typed flags can change the code letter when the deduction has no
      // code of its own.
      copy_text(flagged_code(code, line_flags), im.flagged_code[n], sizeof im.flagged_code[n]);
      im.flagged_account[n] = account_of(e, ded::account, d);
      put_amount(pb_prompt::flagged_amount, n + 1, amount);
      fld_put(nullptr, pb_prompt::flagged_flags, static_cast<int16_t>(n + 1),
              pb_flags_text(line_flags).c_str());
      fld_put(nullptr, pb_prompt::flagged_code, static_cast<int16_t>(n + 1), im.flagged_code[n]);
      put_account(pb_prompt::flagged_account, n + 1, im.flagged_account[n]);
      b->net_base -= amount;
    } else if (kind == 'E') {
      const int n = employer++;
      typed(w, pb_prompt::employer_amount, pb_prompt::employer_amount, pb_prompt::employer_amount,
            n + 1, &amount);
      im.employer_paid_amount[n] = static_cast<int32_t>(amount);
      im.employer_paid_deduction[n] = static_cast<uint16_t>(d);
      copy_text(code, im.employer_paid_code[n], sizeof im.employer_paid_code[n]);
      copy_text(description.substr(0, 19), im.employer_paid_description[n],
                sizeof im.employer_paid_description[n]);
      im.employer_paid_account1[n] = account_of(e, ded::wage_account, d);
      im.employer_paid_account2[n] = account_of(e, ded::account, d);
      put_amount(pb_prompt::employer_amount, n + 1, amount);
      fld_put(nullptr, pb_prompt::employer_code, static_cast<int16_t>(n + 1), code.c_str());
      fld_put(nullptr, pb_prompt::employer_description, static_cast<int16_t>(n + 1),
              im.employer_paid_description[n]);
      put_account(pb_prompt::employer_account1, n + 1, im.employer_paid_account1[n]);
      put_account(pb_prompt::employer_account2, n + 1, im.employer_paid_account2[n]);
      // Later formulas see a smaller base, but no total is kept for employer-paid lines, so the
      // net itself is not lowered.
      b->net_base -= amount;
    } else {
      // "S", "V", "W": the wage line of the same description.
      for (int i = 0; i < pb_wage_lines && !description.empty(); ++i) {
        // Only the first line with the same description, in upper or lower case, is updated; a
        // deduction without a description changes none.
        if (!same_nocase(im.wage_description[i], description)) continue;
        if (kind == 'W') {
          // The amount in the rate's units, as the first pass made the line.
          im.wage_rate[i] = static_cast<int32_t>(amount * divisor);
          put_amount(pb_prompt::wage_rate, i + 1, im.wage_rate[i]);
          b->net_base += amount;
        } else {
          im.wage_units[i] = static_cast<int32_t>(-amount);
          put_amount(pb_prompt::wage_units, i + 1, -amount);
        }
        break;
      }
    }
  }
  if (pass != 2) return;
  // Works from the finished lines, so amounts and flags typed on the prompts are the ones added.
  for (int n = 0; n < pb_wage_lines; ++n)
    if (im.flagged_amount[n])
      pb_add_exemptions(b, im.flagged_amount[n], static_cast<uint32_t>(im.flagged_exemptions[n]));
}
