// One paycheck of the batch: the employee's quantities and accounts, the lines of his default
// rate, hours and salary, one unpaid time ticket, the gross, the distribution, the deductions
// before and after the taxes, the taxes and the net, all into the image in memory.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/rounding.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "paybatch.h"
#include "programs/common/ticket_record.h"

namespace {

// Wage types of a line's flag word.
constexpr uint32_t wt_salary = 0x1, wt_overtime = 0xE, wt_sick = 0x10, wt_vacation = 0x20,
                   wt_reimbursement = 0x100, wt_prepaid = 0x800;

bool ticket_warned = false;  // once while the module is loaded

// Stops at a zero byte or a 0xFF byte, whichever comes first. The cast matters: where char is
// signed, 0xFF would compare as -1 and the loop would run past it.
std::string text_of(const char *t) {
  if (!t) return "";
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

// A null module gives an empty text here; prompts are read through text_of(fld_text(nullptr, ...))
// instead.
std::string text(memory_module *m, int16_t field, int16_t element) {
  return m ? text_of(fld_text(m, field, element)) : std::string();
}

std::string trimmed(std::string s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Zeros the whole field and copies at most width - 1 bytes, so the text stays ended: "ABCDE" into
// a width of 4 leaves "ABC". The width must be at least 1.
void copy_text(const std::string &from, char *to, size_t width) {
  std::memset(to, 0, width);
  std::memcpy(to, from.data(), std::min(from.size(), width - 1));
}

// The sign is left to the caller: a cast to int32_t keeps a negative rate or salary, a cast to
// uint32_t keeps a large year-to-date figure positive.
int64_t item(memory_module *e, int16_t number, int16_t width) {
  return fld_dint(e, number, width);
}

// v / d, rounded as sysbase rounds; v when d is 0.
int64_t div_round(int64_t v, int64_t d) {
  // q starts as v, so a division that sysbase refuses also gives v back.
  int64_t q = v;
  return d && sb_div_round_wide(v, d, &q) ? q : v;
}

int64_t number(const std::string &t) {
  return t.empty() ? 0 : sb_text_to_int64(t.c_str());
}

// Account a (1 to 21) of the employee: fields 4, 7, 8, 9 and 16.
RelGL employee_account(memory_module *e, int a, bool *present) {
  RelGL g{};
  const auto el = static_cast<int16_t>(a);
  // Field 4 holds pairs, the account at 2a - 1 and its center at 2a, so account 6 is at elements
  // 11 and 12. The other fields have one element for each account.
  g.gl_account = fld_dint(e, 4, static_cast<int16_t>(2 * a - 1));
  *present = g.gl_account != 0;
  if (!*present) return g;
  g.center1 = fld_dint(e, 4, static_cast<int16_t>(2 * a));
  g.gl_job = fld_dint(e, 16, el);
  g.center2 = fld_dint(e, 7, el);
  // The centers form a chain: when one is zero, those below it are not read and stay zero.
  if (g.center2) g.center3 = fld_dint(e, 8, el);
  if (g.center3) g.center4 = fld_dint(e, 9, el);
  return g;
}

RelGL default_account(memory_module *d, int16_t first) {
  RelGL g{};
  if (!d) return g;
  g.gl_account = fld_dint(d, 1, first);
  g.center1 = fld_dint(d, 1, static_cast<int16_t>(first + 1));
  return g;
}

// The System Defaults accounts, replaced by the employee's own where he has one.
void load_accounts(pb_block *b, memory_module *e) {
  memory_module *d = b->system_defaults;
  RelGL *post = b->posting_accounts;
  // An account already set is kept. The ones below are chosen again on each call, because they can
  // be the employee's own.
  if (!post[0].gl_account) post[0] = default_account(d, 3);
  // pick(23, 6) takes the employee's account 6 when its account number is not zero, otherwise
  // elements 23 and 24 of the System Defaults.
  auto pick = [&](int16_t first, int own) {
    bool present = false;
    const RelGL g = own ? employee_account(e, own, &present) : RelGL{};
    return present ? g : default_account(d, first);
  };
  post[5] = pick(23, 6);
  post[1] = pick(71, 2);
  post[3] = pick(85, 4);
  post[6] = pick(29, 7);
  RelGL *sdi = b->image.tax_64_accounts;
  sdi[0] = sdi[1] = pick(31, 5);
  sdi[2] = pick(45, 15);
  post[4] = sdi[0];
  post[14] = sdi[2];
  // First elements of the default pairs; 89 and 93 each serve two taxes. The accounts go both into
  // the image and into posting accounts 15 to 20.
  const int16_t tax_defaults[6] = {89, 89, 91, 93, 93, 95};
  for (int i = 0; i < 6; ++i) {
    b->image.defaults_tax_account[i] = default_account(d, tax_defaults[i]);
    post[15 + i] = b->image.defaults_tax_account[i];
  }
  post[7] = default_account(d, 35);
}

std::string setting(pb_block *b, const char *key) {
  char v[120] = {};
  up_setting(b->system_defaults, -1, key, v, sizeof v - 1);
  return v;
}

// The employee's unpaid tickets in the index by employee, in index order.
std::vector<int64_t> unpaid_tickets(int16_t db, int64_t name_dma) {
  std::vector<int64_t> out;
  const uint16_t file = tt_ticket_file(db);
  if (!file || name_dma <= 0) return out;
  memory_module *h = idx_open(db, static_cast<int16_t>(file), 1);
  if (!h) return out;
  uint8_t want[tt_employee_key_length + 16], element[tt_employee_key_length + 16];
  tt_employee_element(name_dma, want);
  // want stays unchanged for the comparison, while element is handed to the index calls and takes
  // the key of the entry found.
  std::memcpy(element, want, sizeof element);
  // The walk ends at the first entry whose first nine bytes differ from the employee's key, at the
  // end of the index, or at 10000 tickets.
  for (int64_t dma = ixbest(db, h, element);
       dma && std::memcmp(element, want, 9) == 0 && out.size() < 10000;
       dma = ixstep(db, h, element, 1))
    out.push_back(dma);
  sb_free_module(h);
  return out;
}

uint16_t flag_word(memory_module *t) {
  uint8_t raw[2] = {};
  fld_raw_copy(t, tt_field::flag_word, raw, 2);
  return get_u16le(raw);
}

// The ticket of this paycheck: the image's, the first one still to pay in prompt 8's list, or
// the first of the index (the others go into that list, each at its front).
int64_t ticket_of(pb_block *b, int16_t db) {
  // A ticket already in the image comes first, so computing the same paycheck again does not use
  // up another one from the list.
  if (b->image.ticket) return b->image.ticket;
  const int16_t list = static_cast<int16_t>(pb_prompt::check_date);
  if (fld_dint_count(nullptr, list) > 0) {
    const int64_t first = fld_dint(nullptr, list, 1);
    // Deleted before use, so the list hands out each entry once. A zero entry is dropped and the
    // index is searched instead.
    fld_del_dint(nullptr, list, 1);
    if (first) return first;
  }
  const std::vector<int64_t> found = unpaid_tickets(db, b->name_dma);
  if (found.empty()) return 0;
  // Inserting at element 1 reverses the rest: with A, B and C found, A is returned and the list
  // then reads C, B.
  for (size_t i = 1; i < found.size(); ++i)
    fld_ins_dint(nullptr, list, 1, static_cast<uint32_t>(found[i]),
                 static_cast<uint32_t>(static_cast<uint64_t>(found[i]) >> 32));
  return found[0];
}

}  // namespace

// The totals are built by adding, so this must run before each round of lines. The regular rate,
// the taxable gross, the taxes and the year-to-date figures are not touched.
void pb_clear_totals(pb_block *b) {
  b->regular_hours = b->overtime_hours = b->regular_amount = b->overtime_amount = 0;
  b->salary_amount = b->ticket_wages = b->hours_total = b->other_hours = b->other_amount = 0;
  b->net_base = b->prepaid_wages = b->reimbursements = b->gross = 0;
  b->sick_hours[0] = b->sick_hours[1] = b->vacation_hours[0] = b->vacation_hours[1] = 0;
  std::memset(b->exemption_sums, 0, sizeof b->exemption_sums);
  std::memset(b->kind_sums, 0, sizeof b->kind_sums);
}

namespace {

void clear_wage_prompts() {
  // Relies on the wage prompts having consecutive numbers: whatever lies between wage_units and
  // wage_description is emptied too.
  for (uint16_t p = pb_prompt::wage_units; p <= pb_prompt::wage_description; ++p)
    fld_put(nullptr, static_cast<int16_t>(p), 0, "");
}

// The default lines from the rate, hours and salary; the next free line.
int default_lines(pb_block *b, memory_module *e, bool allowed) {
  int n = 0;
  if (!allowed) return n;
  const int64_t rate = static_cast<int32_t>(item(e, -14, 4));
  const int64_t hours = item(e, -54, 2);
  const int64_t salary = static_cast<int32_t>(item(e, -18, 4));
  const int64_t divisor = b->rate_divisor > 0 ? b->rate_divisor : 1;
  if (rate) {
    pb_put_wage_line(b, n++, hours, true, rate, b->exemptions, b->wage_code, "Regular", nullptr);
    // Hours are in hundredths: 8000 at a rate of 1500 is 12000000, and 120000 after the division
    // by 100. With a rate divisor of 10 the same pay takes a rate of 15000.
    b->regular_amount += div_round(div_round(hours * rate, 100), divisor);
    b->hours_total += hours;
    b->regular_rate = rate;
    // Shows the overtime rate only, with blank units and nothing added to the totals. The half is
    // cut off: a rate of 1525 gives 2287.
    pb_put_wage_line(b, n++, 0, false, rate * 3 / 2, 0x2, b->wage_code, "Overtime", nullptr);
  }
  if (salary) {
    int64_t units = hours;
    // Stand-by units for a salary without hours, in hundredths: 'B' gives 8000, which is 80.00
    // hours, and an empty or unknown frequency gives 4000. They change the hours, not the salary
    // amount.
    if (!units) {
      switch (b->pay_frequency) {
        case 'A':
          units = 208000;
          break;
        case 'B':
          units = 8000;
          break;
        case 'D':
          units = 800;
          break;
        case 'M':
          units = 17300;
          break;
        case 'Q':
          units = 52000;
          break;
        case 'S':
          units = 8700;
          break;
        default:
          units = 4000;
          break;
      }
    }
    pb_put_wage_line(b, n++, units, true, salary, b->exemptions | wt_salary, b->wage_code, "Salary",
                     nullptr);
    // This division truncates, where the regular pay is rounded: 12345 with a divisor of 10 gives
    // 1234.
    b->salary_amount += salary / divisor;
    b->hours_total += units;
  }
  return n;
}

// The ticket's lines into the totals. false when it cannot be read.
}  // namespace

// Adds to the totals without clearing them, which is the caller's job. A false result leaves the
// totals and the image as they were.
bool pb_pay_ticket(pb_block *b, int16_t db, int64_t dma) {
  const uint16_t file = tt_ticket_file(db);
  memory_module *t = file ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr;
  if (!t) return false;
  const uint16_t flags = flag_word(t);
  // A ticket already paid is refused, and so is a record that turns out to belong to another file.
  // The record has to be freed on this path too.
  if ((flags & tt_flag_paid) || acc_rec_fileno(t) != file) {
    sb_free_module(t);
    return false;
  }
  b->image.final_paycheck = (flags & tt_flag_final) ? 1 : 0;
  const int64_t ticket_div = (flags & tt_flag_rate3) ? 10 : (flags & tt_flag_rate4) ? 100 : 1;
  const int64_t divisor = b->rate_divisor > 0 ? b->rate_divisor : 1;
  int64_t ticket_total = 0, charges = 0;
  for (int16_t g = 1; g <= 500; ++g) {
    const std::string rate_text = text(t, tt_field::rates, g);
    // The first line with a blank rate ends the ticket; lines after such a gap are not paid.
    if (rate_text.empty()) break;
    const std::string hours_text = text(t, tt_field::hours, g);
    const int64_t hours = number(hours_text), rate = number(rate_text);
    std::string letters = text(t, tt_field::pay_codes, g);
    if (letters.size() > 19) letters.resize(19);
    const uint32_t bits = acc_flags_to_bits(letters.c_str());
    const int64_t amount = div_round(div_round(hours * rate, 100), ticket_div);
    ticket_total += amount;
    // Lines with one of the 0x7F0 bits do not count as hours worked, nor do lines of 1.00 hour or
    // less: 100 is left out, 101 is counted. Overtime lines do count, so hours_total includes the
    // overtime hours.
    if (!(bits & 0x7F0) && hours > 100) b->hours_total += hours;
    if (bits & wt_overtime) {
      b->overtime_hours += hours;
      ticket_total -= amount;
    } else if (bits & 0x2F0) {
      b->other_hours += hours;
      ticket_total -= amount;
      // Element 0 collects negative hours and element 1 the others: -800 goes to the first, 800 to
      // the second.
      if (bits & wt_sick) b->sick_hours[hours < 0 ? 0 : 1] += hours;
      if (bits & wt_vacation) b->vacation_hours[hours < 0 ? 0 : 1] += hours;
    }
    // 100 stands for one unit, so that the rate itself becomes the pay: a reimbursement with blank
    // hours and a rate of 5000 pays 100 * 5000 / 100 = 5000.
    const int64_t paid_hours =
        ((bits & wt_salary) || (hours_text.empty() && (bits & 0xFF0))) ? 100 : hours;
    const int64_t pay = div_round(div_round(paid_hours * rate, 100), divisor);
    // Each line's pay goes into the gross once, by its kind.
    b->ticket_wages += pay;
    // A reimbursement bit alone is outside 0x2F0 but inside 0x3F0, so such a line enters neither
    // the other nor the regular amount; it reaches the gross through the reimbursements.
    if ((bits & 0x2F0) && !(bits & (wt_overtime | wt_salary))) b->other_amount += pay;
    if (bits & wt_salary)
      b->salary_amount += pay;
    else if (bits & wt_overtime)
      b->overtime_amount += pay;
    else if (!(bits & 0x3F0))
      b->regular_amount += pay;
    // Prepaid pay moves out of the ticket wages but stays in its amount by kind, and so in the
    // gross, until pb_compute_paycheck takes it off at the end.
    if (bits & wt_prepaid) {
      b->ticket_wages -= pay;
      b->prepaid_wages += pay;
    }
    if (bits & wt_reimbursement)
      b->reimbursements += pay;
    else if (bits >> 12)
      pb_add_exemptions(b, pay, bits >> 12);
    charges += hours * number(text(t, tt_field::link3, g));
  }
  // The charges leave the ticket wages but not the gross, so distribution() puts them on the
  // default wage account: pay of 100000 with charges of 5000 leaves 95000 here and 5000 there.
  b->ticket_wages -= div_round(charges, 100);
  sb_free_module(t);
  return true;
}

// Only looks: unlike ticket_of, it does not change the list in the prompt.
int64_t pb_first_unpaid_ticket(int16_t db, int64_t name_dma) {
  const std::vector<int64_t> found = unpaid_tickets(db, name_dma);
  return found.empty() ? 0 : found[0];
}

namespace {

// The salaried employee without a ticket: whether he is paid by salary.
bool pay_by_salary(pb_block *b) {
  // The answer for all employees is remembered in the block, 1 for yes and 2 for no, and saves
  // both questions from then on.
  if (b->salaried_answer == 2) return false;
  if (b->salaried_answer == 1) return true;
  const std::string name = text_of(fld_text(nullptr, pb_prompt::status, 1));
  const int32_t answer =
      msg_choose(msg_choice | msg_default_no,
                 (name + " has salary but no timeticket. Pay by salary").c_str(), 0, 0);
  if (answer == 1) return true;
  // Answers other than 1 and 3 skip this employee only; 3 leads to the question about all of them.
  if (answer != 3) return false;
  if (msg_choose(msg_default_no,
                 "Salaried without timeticket - Select Yes to include all or No to skip all.", 0,
                 0) == 1) {
    b->salaried_answer = 1;
    return true;
  }
  b->salaried_answer = 2;
  return false;
}

// Two-character month of a day number's date.
std::string month_of(uint16_t day) {
  // Day 0 gives two zero bytes, not an empty text.
  char date[12] = {};
  if (day) str_from_date6(day, date, sizeof date - 1);
  return std::string(date, 2);
}

// Must run after the first deduction pass, which adds wage lines and raises the gross, and before
// the prepaid wages are taken off the gross, because they are subtracted here as well.
void distribution(pb_block *b, memory_module *e) {
  pb_image &im = b->image;
  RelGL wage{};
  wage.gl_account = fld_dint(e, 2, 1);
  wage.center1 = fld_dint(e, 2, 2);
  wage.center2 = fld_dint(e, 2, 3);
  wage.center3 = fld_dint(e, 2, 4);
  wage.center4 = fld_dint(e, 2, 5);
  wage.gl_job = fld_dint(e, 2, 6);
  std::string detail = setting(b, "PJ DISB DETAIL");
  const char kind =
      detail.empty() ? 0 : static_cast<char>(str_upper_char(static_cast<unsigned char>(detail[0])));
  // What the ticket pays is kept out of these lines: a gross of 100000 with ticket wages of 60000
  // and nothing prepaid leaves 40000 for the employee's wage account.
  int64_t first = b->gross - b->prepaid_wages - b->ticket_wages;
  int n = 0;
  // With 'S' or 'Y' the other pay gets lines of its own below, so it must not stay in the first
  // line too.
  if (kind == 'S' || kind == 'Y') first -= b->other_amount;
  im.distribution_amount[n] = static_cast<int32_t>(first);
  im.distribution_account[n++] = wage;
  if (kind == 'S' && b->other_amount) {
    RelGL other{};
    for (int i = 1; i < pb_wage_lines; ++i)
      if (im.wage_flags[i][0] == '9') {
        // One line carries the whole other amount, so it takes the account of the first match;
        // with no match the account stays zero.
        other = im.wage_account[i];
        break;
      }
    im.distribution_amount[n] = static_cast<int32_t>(b->other_amount);
    im.distribution_account[n++] = other;
  }
  if (kind == 'Y')
    for (int i = 1; i < pb_wage_lines && n < pb_distribution_lines; ++i)
      if (im.wage_formula_amount[i]) {
        im.distribution_amount[n] = im.wage_formula_amount[i];
        im.distribution_account[n++] = im.wage_account[i];
      }
}

}  // namespace

// Copies the figures as they stand, so it has to follow the tax cascade. Additions made to the
// sums later, as in the second deduction pass, do not reach the image through this call.
void pb_taxes_into_image(pb_block *b) {
  pb_image &im = b->image;
  const tax_amounts &t = b->taxes;
  auto i32 = [](int64_t v) { return static_cast<int32_t>(v); };
  im.tax_2 = i32(t.fit);
  im.tax_4_employee = i32(t.fica);
  im.tax_4_employer = i32(t.fica_er);
  im.tax_8_employee = i32(t.medicare);
  im.tax_8_employer = i32(t.medicare_er);
  im.tax_512 = i32(t.eic);
  im.tax_16 = i32(t.tax16);
  im.tax_32 = i32(t.sit);
  im.tax_64_employee = i32(t.sdi);
  im.tax_64_employer = i32(t.sdi_er);
  im.tax_256_employee = i32(t.su);
  im.tax_256_employer = i32(t.su_er);
  im.tax_2048_employee = i32(t.ot1);
  im.tax_2048_employer = i32(t.ot1_er);
  im.tax_4096_employee = i32(t.ot2);
  im.tax_4096_employer = i32(t.ot2_er);
  im.tax_128 = i32(t.lit);
  for (int i = 0; i < pb_exemption_bases; ++i) im.exemption_base[i] = i32(b->exemption_sums[i]);
  for (int i = 0; i < pb_deduction_kinds; ++i) im.kind_total[i] = i32(b->kind_sums[i]);
}

// The employee's side only: employer shares and tax16 are left out, and so is eic, which the net
// adds instead of subtracting.
int64_t pb_employee_taxes(const tax_amounts &t) {
  return t.fit + t.sit + t.lit + t.fica + t.medicare + t.sdi + t.su + t.ot1 + t.ot2;
}

bool pb_ticket_warning_shown() {
  return ticket_warned;
}

int pb_wage_line_count(const pb_image &image) {
  int n = 0;
  for (int i = 0; i < pb_wage_lines; ++i)
    if (image.wage_description[i][0] || image.wage_rate[i] || image.wage_units[i]) n = i + 1;
  return n;
}

// n counts from 0 and the prompt lines from 1. An n out of range is ignored without notice, units
// not shown are still stored in the image, and a null account leaves the line's account as it was.
void pb_put_wage_line(pb_block *b, int n, int64_t units, bool units_shown, int64_t rate,
                      uint32_t flags, const char *code, const char *description,
                      const RelGL *account) {
  if (n < 0 || n >= pb_wage_lines) return;
  pb_image &im = b->image;
  im.wage_units[n] = static_cast<int32_t>(units);
  im.wage_rate[n] = static_cast<int32_t>(rate);
  copy_text(pb_flags_text(flags), im.wage_flags[n], sizeof im.wage_flags[n]);
  copy_text(code ? code : "", im.wage_code[n], sizeof im.wage_code[n]);
  copy_text(description ? description : "", im.wage_description[n], sizeof im.wage_description[n]);
  if (account) im.wage_account[n] = *account;
  const auto line = static_cast<int16_t>(n + 1);
  fld_put(nullptr, pb_prompt::wage_units, line, units_shown ? std::to_string(units).c_str() : "");
  fld_put(nullptr, pb_prompt::wage_rate, line, std::to_string(rate).c_str());
  fld_put(nullptr, pb_prompt::wage_flags, line, im.wage_flags[n]);
  fld_put(nullptr, pb_prompt::wage_code, line, im.wage_code[n]);
  fld_put(nullptr, pb_prompt::wage_description, line, im.wage_description[n]);
}

// word holds the tax codes in its low bits; callers with a wage line's flag word shift it right by
// 12 first. Bit 1 stands for every base.
void pb_add_exemptions(pb_block *b, int64_t amount, uint32_t word) {
  // By tax code, in the order of the bases.
  static constexpr uint32_t codes[pb_exemption_bases] = {2, 4, 8, 16, 32, 64, 256, 128};
  // Kind bits bring tax codes with them: 0x400 implies 2 and 32, so 5000 with word 0x400 goes into
  // bases 0 and 4, and into kind sum 0.
  uint32_t implied = 0;
  if (word & 0x400) implied |= 0x22;
  if (word & (0x800 | 0x1000 | 0x4000)) implied |= 0x3E;
  if (word & 0x2000) implied |= 0x32;
  const uint32_t w = word | implied;
  for (int i = 0; i < pb_exemption_bases; ++i)
    if ((w & 1) || (w & codes[i])) b->exemption_sums[i] += amount;
  for (int k = 0; k < pb_deduction_kinds; ++k)
    if (word & (0x400u << k)) b->kind_sums[k] += amount;
}

void pb_load_employee(pb_block *b, memory_module *e) {
  // The position in this list is the index into b->ytd, so reordering it would shift the figures
  // for every reader of that array.
  static constexpr int16_t ytd_items[24] = {-28,  -32,  -36,  -40,  -44,  -48,  -52,  -60,
                                            -68,  -76,  -80,  -84,  -88,  -92,  -96,  -100,
                                            -104, -108, -120, -124, -156, -160, -164, -168};
  for (int i = 0; i < 24; ++i) b->ytd[i] = static_cast<uint32_t>(item(e, ytd_items[i], 4));
  const int64_t ytd_wages = static_cast<uint32_t>(item(e, -24, 4));
  b->ytd_prepaid = static_cast<uint32_t>(item(e, -64, 4));
  b->ytd_base = b->ytd_prepaid + ytd_wages - static_cast<uint32_t>(item(e, -112, 4));
  // The second value supplies bits 16 and up, so 0x20000 in the table below is its bit 0x2.
  b->status_flags =
      static_cast<uint32_t>(item(e, -10, 2)) | (static_cast<uint32_t>(item(e, -152, 4)) << 16);
  struct {
    uint32_t status, code;
  } const exempt[] = {{0x20, 2},   {0x40, 32},   {0x80, 128}, {0x100, 4},
                      {0x200, 16}, {0x400, 256}, {0x800, 64}, {0x20000, 8}};
  // The codes are kept 12 bits up, where a wage line's flag word has them: status 0x20 gives code
  // 2, stored as 0x2000.
  b->exemptions = 0;
  for (const auto &x : exempt)
    if (b->status_flags & x.status) b->exemptions |= x.code << 12;
  copy_text(trimmed(text(e, 14, 1)).substr(0, 8), b->override_2, sizeof b->override_2);
  copy_text(trimmed(text(e, 15, 1)).substr(0, 8), b->override_32, sizeof b->override_32);
  copy_text(trimmed(text(e, 16, 1)).substr(0, 8), b->override_128, sizeof b->override_128);
  const std::string frequency = text(e, 11, 1);
  b->pay_frequency = frequency.empty() ? 0 : frequency[0];
  copy_text(text(e, 12, 1).substr(0, 2), b->paycheck_state, sizeof b->paycheck_state);
  copy_text(text(e, 18, 1).substr(0, 9), b->wage_code, sizeof b->wage_code);
  b->custom_tax = text(e, 34, 1).empty() ? 0 : 1;
}

// False means there was no block, employee record or name record. A paycheck dropped for want of a
// ticket still returns true, with an image that holds only the employee.
bool pb_compute_paycheck(PWS *w, int16_t db) {
  pb_block *b = pb_block_of(w);
  memory_module *e = b ? b->employee_rec : nullptr;
  if (!e) return false;
  b->db = db;
  b->salaried_now = 0;
  // 1. The name record.
  const int64_t name_dma = fld_dint(e, 1, 0);
  memory_module *name = name_dma ? rcred(db, low_word(name_dma), high_word(name_dma)) : nullptr;
  if (!name) return false;
  const std::string name_text = text(name, 2, 1);
  sb_free_module(name);
  b->name_dma = name_dma;
  pb_load_employee(b, e);
  // 2, 3.
  pb_clear_totals(b);
  load_accounts(b, e);
  ++b->current_image;
  b->image.employee = b->cursor;
  // The name has to be on the prompt before the rounds, because pay_by_salary reads it from there
  // for its question.
  fld_put(nullptr, pb_prompt::status, 1, name_text.c_str());
  clear_wage_prompts();

  // 4 to 7: the default lines and the ticket; again with the default lines when the employee
  // is to be paid by salary.
  for (int round = 0; round < 2; ++round) {
    // With only_tickets set, the first round makes no default lines; the second does, once payment
    // by salary is agreed.
    const bool defaults = !b->only_tickets || b->salaried_now;
    default_lines(b, e, defaults);
    const int64_t ticket = ticket_of(b, db);
    if (ticket && pb_pay_ticket(b, db, ticket)) {
      b->image.ticket = ticket;
      b->ticket_dma = ticket;
      b->image.ticket_wages = static_cast<int32_t>(b->ticket_wages);
      if (b->image.wage_units[0] && !ticket_warned) {
        ticket_warned = true;
        msg_show(msg_notice,
                 "Some employees have BOTH a timeticket AND default hours or salary.\rThis may "
                 "cause overpayment. Examine paychecks carefully!");
      }
      break;
    }
    // Forgetting the unusable ticket lets a second round look for another one.
    if (ticket) b->image.ticket = 0;
    const bool salaried = static_cast<int32_t>(item(e, -18, 4)) != 0;
    if (!b->only_tickets || !salaried || b->salaried_now) break;
    if (!pay_by_salary(b)) {
      // No lines: the paycheck is dropped.
      clear_wage_prompts();
      b->image = pb_image{};
      b->image.employee = b->cursor;
      pb_clear_totals(b);
      return true;
    }
    b->salaried_now = 1;
    // The second round adds everything again, so what the first one left must go.
    pb_clear_totals(b);
    clear_wage_prompts();
  }

  // 8. Gross.
  b->gross = b->reimbursements + b->other_amount + b->salary_amount + b->overtime_amount +
             b->regular_amount;
  b->taxable_gross = b->gross;
  // 9. The pay period of the month.
  const std::string pay_end = text_of(fld_text(nullptr, pb_prompt::pay_end, 1));
  const auto last = static_cast<uint16_t>(item(e, -8, 2));
  // Without a last day, or with a pay end in another month, counting restarts at 1. In the same
  // month a stored count of 1 makes this period 2.
  b->month_period = (!last || pay_end.substr(0, 2) != month_of(last))
                        ? 1
                        : static_cast<uint16_t>(item(e, -20, 2) + 1);
  // 10. The deductions before the taxes.
  b->net_base = b->gross;
  // This pass can raise the gross, the taxable gross and the exemption sums, so it must precede
  // both the distribution and the taxes.
  pb_deductions(w, b, 1);
  // 11. Distribution.
  distribution(b, e);
  // 12. Taxes.
  b->taxable_gross = b->gross - b->reimbursements;
  b->net_base = b->gross;
  pb_tax_cascade(w, db);
  pb_taxes_into_image(b);
  // 13. The deductions after the taxes.
  const int64_t taxes = pb_employee_taxes(b->taxes);
  // The pay left for the second pass's formulas: gross 100000, prepaid 10000 and taxes 20000 with
  // no eic give 70000.
  b->net_base = b->taxes.eic + b->gross - b->prepaid_wages - taxes;
  pb_deductions(w, b, 2);
  // 14. Net.
  pb_image &im = b->image;
  // Taken off only now, because the steps above work with the full gross. Continuing the example,
  // 90000 less taxes of 20000 and deductions of 5000 and 3000 is a net of 62000.
  b->gross -= b->prepaid_wages;
  im.gross = static_cast<int32_t>(b->gross);
  im.prepaid = static_cast<int32_t>(b->prepaid_wages);
  im.reimbursements = static_cast<int32_t>(b->reimbursements);
  im.net =
      static_cast<int32_t>(b->taxes.eic + b->gross - im.flagged_total - im.after_tax_total - taxes);
  return true;
}

RelGL pb_employee_account(memory_module *employee, int a, bool *present) {
  return employee_account(employee, a, present);
}
