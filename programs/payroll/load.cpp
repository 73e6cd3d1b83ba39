// Showing a filed check: its record's texts back in their prompts, the older layout's wage
// information as wage lines, every amount and its account read from the check's journal entry
// through the line numbers the record keeps, the employee's name, overrides and year-to-date
// figures before this check, the rates in the current scale, the gross-pay check against the
// posted lines, the void banner and the window's caption.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/menu.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "paycheck_record.h"
#include "payroll.h"
#include "programs/common/employee_payroll.h"

namespace {

constexpr uint32_t rights_class = 16, rights_item = 17, right_change = 4;
constexpr uint32_t lock_tell_keep = 3;
constexpr char gross_changed[] =
    "This check's gross pay has changed and will no longer match the printed check. You must "
    "edit and re-file this check.";

// Takes the pointer by reference and nulls it after freeing, so a second release of the same
// pointer does nothing and a pointer kept in the block can't go on naming freed memory.
void release(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

// An empty text counts as 0. Absent elements therefore read as a zero amount or as line number 0,
// which the callers take to mean that nothing was posted.
int64_t value_of(const std::string &s) {
  return s.empty() ? 0 : sb_text_to_int64(s.c_str());
}

std::string text(int64_t v) {
  return std::to_string(v);
}

// The divisor is passed as two 32-bit halves, and the quotient replaces the local copy of v.
int64_t div_round(int64_t v, int64_t d) {
  sb_div_round(&v, low_word(d), high_word(d));
  return v;
}

std::string elem(memory_module *r, int16_t field, int16_t element) {
  return pj_text_of(fld_text(r, field, element));
}

// The line number an element of the check keeps (0: none).
int64_t kept(memory_module *r, int16_t field, int16_t element) {
  return value_of(elem(r, field, element));
}

int32_t count_of(memory_module *r, int16_t field) {
  return fld_text_count(r, field);
}

// A journal line: its amount, and its account's links and text.
struct tj_line {
  int64_t amount = 0;
  RelGL g{};
  std::string account;
};

// A null entry or a line number of 0 or less gives a zero amount, empty links and an empty account
// text, so a number straight from kept() can be passed in. The text buffer is zeroed and one byte
// longer than the limit handed to trnaccount, which leaves room for the end of the string.
tj_line line_of(memory_module *tj, int64_t n) {
  tj_line l;
  if (!tj || n <= 0) return l;
  l.amount = value_of(elem(tj, trn_fld_amounts, static_cast<int16_t>(n)));
  char buf[201] = {};
  trnaccount(tj, static_cast<uint16_t>(n), &l.g, buf, 200, nullptr, 0);
  l.account = buf;
  return l;
}

// Links into an account prompt and its five companions at line n: the account and the job
// always, a center only while the one before it is nonzero.
void put_line_links(uint16_t p, uint16_t n, const RelGL &g) {
  if (!p) return;
  const int64_t v[6] = {g.gl_account, g.center1, g.center2, g.center3, g.center4, g.gl_job};
  bool before = true;
  // The six prompts must be numbered consecutively from p. With account 5, centers 7, 0, 9, 0 and
  // job 3, the zero second center clears "before", so the third is written as 0 instead of 9,
  // while the job is still written as 3.
  for (uint16_t i = 0; i < 6; ++i) {
    int64_t x = v[i];
    if (i >= 1 && i <= 4) {
      if (!before) x = 0;
      before = x != 0;
    }
    pj_put_link(static_cast<uint16_t>(p + i), n, x);
  }
}

// The first line number among the taxes, deductions, net pay and contributions.
int64_t first_tax_line(memory_module *r) {
  static const int16_t fields[] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                   29, 30, 31, 34, 39, 42, 43, 56, 57, 58, 59};
  int64_t first = 0;
  for (int16_t f : fields) {
    // Fields 19, 22, 29 and 39 are looked up at element 1, the others at element 0. The lowest
    // number above 0 wins whatever the order of the list; the result stays 0 when none of the
    // fields keeps a line, and callers must test for that.
    const int64_t n = kept(r, f, f == 22 || f == 39 || f == 19 || f == 29 ? 1 : 0);
    if (n > 0 && (!first || n < first)) first = n;
  }
  return first;
}

// Reads the two raw bytes low byte first. The buffer starts zeroed, so a byte that the copy leaves
// alone counts as no flags.
uint16_t flag_word(memory_module *r) {
  uint8_t raw[2] = {};
  fld_raw_copy(r, pj_field::flag_word, raw, 2);
  return get_u16le(raw);
}

std::string letters_of(uint32_t bits) {
  char buf[40] = {};
  return acc_bits_to_flags(bits, buf, sizeof buf - 1) ? std::string(buf) : std::string();
}

// The older layout's wage information turned into wage lines after the lines shown.
void older_layout(pj_block *b, memory_module *r, uint32_t mask) {
  const uint16_t rt = b->pmt[pl_RT], un = b->pmt[pl_UN];
  // Starts from the longer of the rate and units prompts, so an added line can't land beside a
  // units text that has no rate. With 3 rates and 4 units the first added line is 5.
  int32_t n = std::max(rt ? fld_text_count(nullptr, static_cast<int16_t>(rt)) : 0,
                       un ? fld_text_count(nullptr, static_cast<int16_t>(un)) : 0);
  // Holds n by reference, so each call moves on one line and its rate, code and description stay
  // side by side. The sum mask + code acts as a bitwise or: the codes 1, 0xA00 and 0x1200 all lie
  // below 0x2000, the lowest bit older_mask can set.
  auto add = [&](const std::string &rate, uint32_t code, bool with_code, const std::string &desc) {
    const auto line = static_cast<uint16_t>(++n);
    pj_put(rt, line, rate);
    if (with_code) pj_put(b->pmt[pl_CD], line, letters_of(mask + code));
    pj_put(b->pmt[pl_UD], line, desc);
  };
  if (!elem(r, pj_field::old_salary, 1).empty())
    add(elem(r, pj_field::old_salary, 1), 1, true, "Salary");
  if (!elem(r, pj_field::old_rate, 1).empty())
    add(elem(r, pj_field::old_rate, 1), 0xA00, true, elem(r, pj_field::old_desc, 1));
  if (!elem(r, pj_field::old_rate2, 1).empty())
    add(elem(r, pj_field::old_rate2, 1), 0x1200, true, elem(r, pj_field::old_desc2, 1));
  // The list of further rates ends at its first empty element and is read no further than element
  // 999. These lines get no code letters, so the exemption mask doesn't reach them.
  for (int16_t k = 1; k < 1000; ++k) {
    const std::string rate = elem(r, pj_field::old_rates, k);
    if (rate.empty()) break;
    add(rate, 0, false, elem(r, pj_field::old_descs, k));
  }
}

// The exemption mask of converted older lines from the employee's status flags.
uint32_t older_mask(uint32_t status) {
  // Each pair maps one status bit to the code bits it brings, and the results are combined. Status
  // 0x120 gives 0x2000 for 0x20 and 0xC000 for 0x100, together 0xE000. Status bits outside the
  // table are ignored.
  static const std::pair<uint32_t, uint32_t> bits[] = {
      {0x20, 0x2000},   {0x40, 0x20000},   {0x80, 0x80000}, {0x100, 0xC000},
      {0x200, 0x10000}, {0x400, 0x100000}, {0x800, 0x40000}};
  uint32_t m = 0;
  for (const auto &[from, to] : bits)
    if (status & from) m |= to;
  return m;
}

// One row ties a line number kept in the check to the places its journal line fills: a text
// element, six account elements, the amount in the block and the year-to-date figure to reduce. A
// null member pointer means that figure is not kept for the row, and a text of 0xFFFF means that
// only the account is shown.
struct tax_row {
  int16_t field;
  int16_t element;  // of the field
  pj_label label;
  uint16_t text;   // the prompt's text element (0: the whole text)
  uint16_t first;  // the first of the six 64-bit elements (1: element 0 and 2 to 6)
  int64_t pj_block::*amount;
  int64_t pj_block::*ytd;
  int fallback;
  // Set where the journal amount has the opposite sign to the figure shown: a posted -7650 becomes
  // 7650 in the block, on the screen and in the year-to-date reduction.
  bool negate;
  // The pair is the account at this element and its center at the next one. The highest start, 33,
  // uses element 34, the last one loaded.
  int16_t override_element;  // pair of the employee's field 4 (0: none)
};

// Rows that share a prompt must keep their blocks of six account elements apart, hence the starts
// 1, 7, 13, 19 and 25. A year-to-date figure must appear in one row only, since each posted row
// subtracts its amount from the figure it names.
const tax_row tax_rows[] = {
    {16, 0, pl_FI, 0, 1, &pj_block::fit_amt, nullptr, pj_acct::fit, true, 11},
    {43, 0, pl_EI, 0, 1, &pj_block::eic_amt, nullptr, pj_acct::eic, false, 0},
    {13, 0, pl_FC, 0, 1, &pj_block::fica_amt, &pj_block::ytd_fica, pj_acct::fica, true, 3},
    {14, 0, pl_FC, 2, 7, &pj_block::fica_er_amt, nullptr, pj_acct::fica_er, true, 1},
    {22, 1, pl_FC, 0xFFFF, 13, nullptr, nullptr, pj_acct::fica_exp, true, 21},
    {30, 0, pl_ME, 0, 1, &pj_block::medicare_amt, &pj_block::ytd_medicare, pj_acct::medicare, true,
     7},
    {31, 0, pl_ME, 2, 7, &pj_block::medicare_er_amt, nullptr, pj_acct::medicare_er, true, 5},
    {22, 2, pl_ME, 0xFFFF, 13, nullptr, nullptr, pj_acct::medicare_exp, true, 23},
    {20, 0, pl_FC, 3, 19, &pj_block::tax16_amt, &pj_block::ytd_tax16, pj_acct::tax16, true, 17},
    {22, 3, pl_FC, 0xFFFF, 25, nullptr, nullptr, pj_acct::tax16_exp, true, 25},
    {17, 0, pl_SI, 0, 1, &pj_block::sit_amt, nullptr, pj_acct::sit, true, 13},
    {15, 0, pl_SD, 0, 1, &pj_block::sdi_amt, &pj_block::ytd_sdi, pj_acct::sdi, true, 9},
    {42, 0, pl_SD, 2, 7, &pj_block::sdi_er_amt, nullptr, pj_acct::sdi_er, true, 0},
    {22, 6, pl_SD, 0xFFFF, 13, nullptr, nullptr, pj_acct::sdi_exp, true, 29},
    {21, 0, pl_SU, 0, 1, &pj_block::su_amt, &pj_block::ytd_su, pj_acct::su, true, 19},
    {34, 0, pl_SU, 2, 7, &pj_block::su_er_amt, &pj_block::ytd_su_er, pj_acct::su_er, true, 19},
    {22, 5, pl_SU, 0xFFFF, 13, nullptr, nullptr, pj_acct::su_exp, true, 27},
    {56, 0, pl_OT1, 0, 1, &pj_block::ot1_amt, &pj_block::ytd_ot1, pj_acct::ot1, true, 31},
    {57, 0, pl_OT1, 2, 7, &pj_block::ot1_er_amt, &pj_block::ytd_ot1_er, pj_acct::ot1_er, true, 31},
    {22, 7, pl_OT1, 0xFFFF, 13, nullptr, nullptr, pj_acct::su_exp, true, 27},
    {58, 0, pl_OT2, 0, 1, &pj_block::ot2_amt, &pj_block::ytd_ot2, pj_acct::ot2, true, 33},
    {59, 0, pl_OT2, 2, 7, &pj_block::ot2_er_amt, &pj_block::ytd_ot2_er, pj_acct::ot2_er, true, 33},
    {22, 8, pl_OT2, 0xFFFF, 13, nullptr, nullptr, pj_acct::su_exp, true, 27},
    {18, 0, pl_LI, 0, 1, &pj_block::lit_amt, nullptr, pj_acct::lit, true, 15},
};

// The employee's figures: status flags, the income-tax overrides and the year-to-date figures
// as they stood with this check (taken back out below).
void read_employee(pj_block *b, memory_module *e) {
  b->tax_flags = emp_tax_flags(e);
  // The text is cut to nine characters before the blanks are trimmed, so leading blanks use up
  // part of the nine. The ten-byte target is zeroed first, which clears the override of the check
  // shown before and keeps the text terminated.
  auto override_of = [&](int16_t f, char *dst) {
    std::string t = elem(e, f, 1).substr(0, 9);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    std::memset(dst, 0, 10);
    str_copy(t.c_str(), dst, 9);
  };
  override_of(emp_field::fit_override, b->fit_override);
  override_of(emp_field::sit_override, b->sit_override);
  override_of(emp_field::lit_override, b->lit_override);
  // The record holds these as 32-bit values. Going through int32_t keeps the sign when widening:
  // 0xFFFFFF9C becomes -100, not 4294967196.
  auto i32 = [&](int16_t item) {
    return static_cast<int64_t>(static_cast<int32_t>(emp_u32(e, item)));
  };
  using namespace emp_item;
  b->ytd_wages = i32(ytd_gross) + i32(ytd_prepaid) - i32(ytd_reimbursed);
  b->ytd_prepaid = i32(ytd_prepaid);
  b->ytd_eic = i32(ytd_eic);
  b->ytd_fica = i32(emp_item::ytd_fica);
  b->ytd_medicare = i32(emp_item::ytd_medicare);
  b->ytd_tax16 = i32(emp_item::ytd_tax16);
  b->ytd_sdi = i32(emp_item::ytd_sdi);
  b->ytd_su = i32(emp_item::ytd_su);
  b->ytd_su_er = i32(emp_item::ytd_su_er);
  b->ytd_ot1 = i32(emp_item::ytd_ot1);
  b->ytd_ot1_er = i32(emp_item::ytd_ot1_er);
  b->ytd_ot2 = i32(emp_item::ytd_ot2);
  b->ytd_ot2_er = i32(emp_item::ytd_ot2_er);
  b->ytd_fit_exempt = i32(emp_item::ytd_fit_exempt);
  b->ytd_fica_exempt = i32(emp_item::ytd_fica_exempt);
  b->ytd_medicare_exempt = i32(emp_item::ytd_medicare_exempt);
  b->ytd_tax16_exempt = i32(emp_item::ytd_tax16_exempt);
  b->ytd_sit_exempt = i32(emp_item::ytd_sit_exempt);
  b->ytd_sdi_exempt = i32(emp_item::ytd_sdi_exempt);
  b->ytd_lit_exempt = i32(emp_item::ytd_lit_exempt);
  b->ytd_su_exempt = i32(emp_item::ytd_su_exempt);
  b->ytd_pretax[0] = i32(ytd_pretax_a);
  b->ytd_pretax[1] = i32(ytd_pretax_b);
  b->ytd_pretax[2] = i32(ytd_pretax_c);
  b->ytd_pretax[3] = i32(ytd_pretax_d);
  b->ytd_pretax[4] = i32(ytd_pretax_e);
}

// The wage lines' total at the current rates: the gross pay the stored lines give.
int64_t lines_total(pj_block *b, bool ticket) {
  // Works from the texts in the prompts, not from the journal, so the lines must be filled and the
  // rates already be in the scale of rate_div. The first line with an empty rate ends the list.
  const uint16_t rt = b->pmt[pl_RT];
  int64_t total = 0;
  for (uint16_t n = 1;; ++n) {
    const std::string rate = pj_line(rt, n);
    if (rate.empty()) break;
    const std::string units = pj_line(b->pmt[pl_UN], n);
    const uint32_t c = acc_flags_to_bits(pj_line(b->pmt[pl_CD], n).c_str());
    // 0x800 is the bit exempt_ytd counts as prepaid; lines with it or either of the two high bits
    // add nothing to this total.
    if (c & 0x90000800u) continue;
    // A line with bit 1 and no units is left out when the check has a time ticket; the caller adds
    // the ticket's pay separately.
    if ((c & 1) && units.empty() && ticket) continue;
    const int64_t u = value_of(units);
    // Units carry two decimals, so 100 stands for one unit. A line with bit 1 counts once whatever
    // its units, and so does a line with zero units and one of the 0x7F1 bits. Other lines use
    // their units: rate 1550 with units 4000 and a rate_div of 1 gives 1550 * 4000 / 100 = 62000.
    const int64_t factor = ((c & 1) || (u == 0 && (c & 0x7F1))) ? 100 : u;
    const int64_t product = value_of(rate) * factor;
    if (product) total += div_round(product, b->rate_div * 100);
  }
  return total;
}

// The check's own exempt wages and pre-tax deductions taken out of the year-to-date
// exempt-wage figures, its prepaid wages out of the year-to-date wages.
void exempt_ytd(pj_block *b) {
  // The order is fixed by the bits: entry 0 answers to bit 2, entry 4 (ytd_sit_exempt) to 0x20 and
  // entry 7 to 0x100. Moving an entry would send amounts to the wrong figure.
  int64_t *figures[8] = {&b->ytd_fit_exempt,   &b->ytd_fica_exempt, &b->ytd_medicare_exempt,
                         &b->ytd_tax16_exempt, &b->ytd_sit_exempt,  &b->ytd_sdi_exempt,
                         &b->ytd_lit_exempt,   &b->ytd_su_exempt};
  // Bits 2 to 0x100 name the eight figures.
  auto reduce = [&](uint32_t bits, int64_t amount) {
    for (int i = 0; i < 8; ++i)
      if (bits & (2u << i)) *figures[i] -= amount;
  };
  // 0x1FE has all eight bits set, so this total comes out of every exempt figure.
  if (b->tot.pretax_total) reduce(0x1FE, b->tot.pretax_total);
  const uint16_t cd = b->pmt[pl_CD];
  const int32_t lines = cd ? fld_text_count(nullptr, static_cast<int16_t>(cd)) : 0;
  int64_t prepaid = 0, reimb = 0;
  for (uint16_t n = 1; n <= lines; ++n) {
    const std::string code = pj_line(cd, n);
    // A line without code letters is passed over but doesn't end the loop, which runs by the count
    // of the code prompt.
    if (code.empty()) continue;
    const uint32_t c = acc_flags_to_bits(code.c_str());
    const std::string units = pj_line(b->pmt[pl_UN], n);
    // Blank units mean one unit, while an entered zero makes the amount zero.
    const int64_t u = units.empty() ? 100 : value_of(units);
    const int64_t amount =
        div_round(div_round(u * value_of(pj_line(b->pmt[pl_RT], n)), 100), b->rate_div);
    if (c & 0x800) prepaid += amount;
    // A reimbursed line goes back onto the year-to-date wages, from which the whole posted gross
    // has already been taken, and it never reaches the exemption branch.
    if (c & 0x100) {
      reimb += amount;
      b->ytd_wages += amount;
    } else if (c > 4095) {
      uint32_t mask = (c / 4096) & 15;
      if (mask & 1) mask |= 0x1FE;
      reduce(mask, amount);
    }
  }
  // The prepaid total is set, but the reimbursed total is added to, because it may already hold
  // the ticket's share.
  b->tot.prepaid_wages = prepaid;
  b->tot.reimb_wages += reimb;
  b->ytd_wages -= prepaid;
  // Pre-tax deductions, by their kind letters.
  const uint16_t bt = b->pmt[pl_BT];
  const int32_t deductions = bt ? fld_text_count(nullptr, static_cast<int16_t>(bt)) : 0;
  for (uint16_t n = 1; n <= deductions; ++n) {
    const int64_t amount = value_of(pj_line(bt, n));
    if (!amount) continue;
    // Code bits from 2 to 0x100 in the deduction's own letters go straight through to reduce(),
    // along with those the kind adds.
    uint32_t p = acc_flags_to_bits(pj_line(b->pmt[pl_PC], n).c_str());
    static const std::pair<uint32_t, uint32_t> kinds[] = {
        {0x400, 0x22}, {0x800, 0x3E}, {0x1000, 0x3E}, {0x2000, 0x32}, {0x4000, 0x3E}};
    // A deduction with no letters, or with bit 1, lowers all eight figures and no per-kind total.
    // Otherwise the first matching kind counts, and its index also selects the ytd_pretax entry:
    // 0x400 adds 0x22, which lowers ytd_fit_exempt and ytd_sit_exempt, and takes the amount from
    // ytd_pretax[0].
    if (p == 0 || (p & 1)) {
      p |= 0x1FE;
    } else {
      for (int k = 0; k < 5; ++k)
        if (p & kinds[k].first) {
          p |= kinds[k].second;
          b->ytd_pretax[k] -= amount;
          break;
        }
    }
    reduce(p, amount);
  }
}

}  // namespace

// Returns 1 once the check is shown and 0 if it can't be read, locked or seen by this user. Every
// refusal comes before the screen is cleared. The check and its journal entry stay owned by the
// block in chk_rec and tj_rec, while the name and employee records are freed here. Later steps
// read prompts and totals that earlier ones filled, so the order of the sections matters.
int64_t load_paycheck(PWS *w, int16_t db) {
  pj_block *b = pj_block_of(w);
  if (!b || !b->chk_mldma) return 0;
  b->fica_done = b->medicare_done = b->sdi_done = 0;
  const uint32_t lo = low_word(b->chk_mldma), hi = high_word(b->chk_mldma);
  const uint16_t file = pj_file(db);

  // The check: locked when it is taken for change.
  memory_module *r = nullptr;
  if (b->for_change) {
    // The quiet flag is up only during the rights test and comes down before the message below is
    // shown.
    w->pws_flags1 |= pws1_quiet;
    const bool may = up_has_right(rights_class, rights_item, right_change) != 0;
    w->pws_flags1 &= ~pws1_quiet;
    if (!may) {
      msg_show(msg_plain, "You have insufficient privileges to edit this record.");
      b->for_change = b->changed = 0;
      return 0;
    }
    // The lock test comes first, and the locking read is made only when it returns 0. On failure
    // the block falls back from change mode but keeps the check's address, unlike the plain read
    // below, which clears it.
    if (TestLock(db, lo, hi, lock_tell_keep, nullptr, 0, nullptr) != 0 ||
        !(r = rcredlf(db, lo, hi, file))) {
      b->for_change = b->changed = 0;
      return 0;
    }
  } else if (!(r = file ? rcredf(db, lo, hi, file) : nullptr)) {
    b->chk_mldma = 0;
    return 0;
  }
  // The old record is freed only now that the new one is in hand, so the failures above leave the
  // earlier check's record in the block.
  release(b->chk_rec);
  b->chk_rec = r;
  const uint16_t trn_file = dadfil(db, trn_table_name);

  // The employee must be one the user may see.
  const int64_t tj_addr = fld_dint(r, pj_field::number, 1);
  int64_t name_dma = 0, emp_dma = 0;
  // This first read of the journal entry serves only to follow the links from check to entry to
  // name to employee. It is freed at once and read again below, after the visibility test, with a
  // lock when the check is being changed.
  if (memory_module *tj = tj_addr && trn_file
                              ? rcredf(db, low_word(tj_addr), high_word(tj_addr), trn_file)
                              : nullptr) {
    name_dma = fld_dint(tj, trn_fld_name, 1);
    sb_free_module(tj);
  }
  memory_module *name = name_dma ? rcred(db, low_word(name_dma), high_word(name_dma)) : nullptr;
  if (name) emp_dma = fld_dint(name, 3, 1);
  memory_module *emp = emp_dma ? rcred(db, low_word(emp_dma), high_word(emp_dma)) : nullptr;
  if (emp_dma && (globals_block()->privacy_flags & gb_privacy_employees) &&
      !acc_employee_visible(emp_dma)) {
    release(name);
    release(emp);
    release(b->chk_rec);
    b->for_change = b->changed = 0;
    return 0;
  }

  // The screen emptied, its heading, date, time and message kept.
  release(b->tj_rec);
  // Copied into strings before rcclr empties the prompts, then put back.
  const std::string bang = pj_line(b->pmt[pl_bang], 0), day = pj_line(b->pmt[pl_date], 0),
                    now = pj_line(b->pmt[pl_time], 0), message = pj_line(b->pmt[pl_message], 0);
  rcclr(nullptr);
  unhelp();
  w->pws_flags3 |= pws3_recheck;
  pj_put(b->pmt[pl_bang], 0, bang);
  pj_put(b->pmt[pl_date], 0, day);
  pj_put(b->pmt[pl_time], 0, now);
  pj_put(b->pmt[pl_message], 0, message);
  // These must start at zero: the gross and deduction totals are built by adding, and a tax with
  // no posted line never writes its amount, which would leave the previous check's figure
  // standing.
  for (int64_t pj_block::*a :
       {&pj_block::fit_amt, &pj_block::eic_amt, &pj_block::fica_amt, &pj_block::medicare_amt,
        &pj_block::tax16_amt, &pj_block::sit_amt, &pj_block::sdi_amt, &pj_block::su_amt,
        &pj_block::su_er_amt, &pj_block::ot1_amt, &pj_block::ot1_er_amt, &pj_block::ot2_amt,
        &pj_block::ot2_er_amt, &pj_block::lit_amt, &pj_block::net_pay, &pj_block::posted_gross,
        &pj_block::pretax_ded_total, &pj_block::aftertax_ded_total})
    b->*a = 0;
  // Cleared before the ticket is fetched, because the ticket's reimbursed wages are expected in
  // tot when the year-to-date wages are worked out.
  b->tot.pretax_total = b->tot.prepaid_wages = b->tot.reimb_wages = 0;
  for (int64_t &x : b->tot.exempt) x = 0;
  for (int64_t &x : b->tot.pretax_kind) x = 0;

  // The time ticket.
  b->ticket_mldma = fld_dint(r, pj_field::ticket, 1);
  if (b->ticket_mldma && get_tt(w, db, 1)) {
    pj_put(b->pmt[pl_TT], 0, text(b->ticket_pay));
    pj_put_link(b->pmt[pl_TT], 1, b->ticket_mldma);
  } else {
    b->ticket_pay = 0;
  }

  // The kept texts, then the older layout's wage information.
  for (uint16_t i = 0; i < pj_prompt_table_size; ++i) {
    const pj_pair &pp = pj_prompt_table[i];
    const char *t = fld_text(r, pp.field, 0);
    // A text is copied only if the window has the prompt and the text is neither empty nor led by
    // byte 0xFF. The cast matters where char is signed, since that byte would otherwise compare as
    // -1.
    if (b->pmt[pp.label] && t[0] && static_cast<unsigned char>(t[0]) != 0xFF)
      fld_put(nullptr, static_cast<int16_t>(b->pmt[pp.label]), 0, t);
  }
  // Must follow the kept texts, whose lines it counts to find where to add its own. Without an
  // employee record the mask is 0 and the lines carry no exemptions.
  older_layout(b, r, older_mask(emp ? emp_u16(emp, emp_item::status_low) : 0));

  // Period end, flags, void banner, final check.
  char date8[12] = {};
  str_from_date8(static_cast<uint16_t>(fld_dint(r, pj_field::period_end, 2)), date8, 10);
  pj_put(b->pmt[pl_ED], 0, date8);
  const uint16_t flags = flag_word(r);
  if (flags) pj_put(b->pmt[pl_FL], 0, letters_of(flags));
  const bool voided = flags & pj_flag_void;
  if (voided) {
    // Only notes that a banner is wanted; void_drawn tells whether it is on the screen. The
    // repainting below is therefore done only when a drawn banner has to go, and it refills and
    // redraws the date and time as well.
    b->void_shown = 1;
  } else if (b->void_shown) {
    b->void_shown = 0;
    if (b->void_drawn) {
      b->void_drawn = 0;
      if (b->pmt[pl_BV]) vanish(b->pmt[pl_BV], 0);
      prompt(1, 0);
      if (w->cur_prompt) prompt(36, w->cur_prompt);
      pj_put(b->pmt[pl_date], 0, b->work_date_text);
      pj_put(b->pmt[pl_time], 0, acc_time_text());
      for (pj_label l : {pl_date, pl_time})
        if (b->pmt[l]) prompt(8192, b->pmt[l]);
    }
  }
  if (flags & pj_flag_final) pj_put(b->pmt[pl_TE], 0, "Y");

  // The journal entry: the employee's name and figures, the check's date.
  b->tj_mldma = tj_addr;
  memory_module *tj = nullptr;
  // A missing entry doesn't stop the load: tj stays null, and the sections below then skip the
  // posted amounts and show default accounts for the taxes and net pay.
  if (tj_addr && trn_file)
    tj = b->for_change ? rcredlf(db, low_word(tj_addr), high_word(tj_addr), trn_file)
                       : rcredf(db, low_word(tj_addr), high_word(tj_addr), trn_file);
  b->tj_rec = tj;
  // One slot more than the 34 elements, so the element numbers in tax_rows index it directly.
  // Without the entry, name or employee it stays zero and the block's default accounts apply.
  int64_t overrides[35] = {};
  if (tj && name && emp)
    for (int16_t i = 1; i <= 34; ++i) overrides[i] = fld_dint(emp, emp_field::tax_accounts, i);
  RelGL fallback[pj_acct::count];
  for (int i = 0; i < pj_acct::count; ++i) {
    fallback[i] = RelGL{};
    fallback[i].gl_account = b->def_acct[i].gl_account;
    fallback[i].center1 = b->def_acct[i].center1;
  }
  int64_t emp_ytd_reimb = 0;
  if (tj) {
    if (emp) emp_ytd_reimb = static_cast<int32_t>(emp_u32(emp, emp_item::ytd_reimbursed));
    if (name) {
      // Element 1 of this prompt is read back at the end for the window's caption.
      pj_put(b->pmt[pl_address], 1, elem(name, 2, 1));
      pj_put(b->pmt[pl_address], 2, elem(name, 4, 1));
      pj_put(b->pmt[pl_address], 3,
             elem(name, 5, 1) + " " + elem(name, 6, 1) + " " + elem(name, 7, 1));
      pj_put(b->pmt[pl_NM], 0, elem(name, 1, 1));
      pj_put_link(b->pmt[pl_NM], 0, name_dma);
      b->name_mldma = name_dma;
      b->name_err = 0;
      b->emp_mldma = emp_dma;
    }
    if (emp) read_employee(b, emp);
    char date[12] = {};
    str_from_date8(static_cast<uint16_t>(fld_dint(tj, trn_item_date, trn_item_width)), date, 10);
    pj_put(b->pmt[pl_DT], 0, date);
  }
  // Everything needed from these two records has been copied by now: the overrides, the
  // year-to-date figures and the name's texts. Both pointers are null from here on.
  release(name);
  release(emp);

  // Gross pay: the lines before the first tax line.
  const int64_t first_tax = first_tax_line(r);
  for (int64_t n = 1; tj && first_tax && n < first_tax; ++n)
    b->posted_gross += line_of(tj, n).amount;

  // Wage lines.
  for (int32_t n = 1, count = count_of(r, pj_field::wage_lines); n <= count; ++n) {
    // The element number is also the screen line, so a wage line without a journal line leaves its
    // amount and account blank and doesn't pull later ones up.
    const int64_t L = kept(r, pj_field::wage_lines, static_cast<int16_t>(n));
    if (!L || !tj) continue;
    const tj_line l = line_of(tj, L);
    const auto line = static_cast<uint16_t>(n);
    pj_put(b->pmt[pl_GP], line, elem(tj, trn_fld_amounts, static_cast<int16_t>(L)));
    pj_put(b->pmt[pl_GA], line, l.account);
    put_line_links(b->pmt[pl_GA], line, l.g);
  }
  // The year-to-date wages before this check: less its reimbursed wages (the ticket's first)
  // and its gross pay.
  b->gross_pay = b->posted_gross;
  int64_t ytd_reimb = emp_ytd_reimb - b->tot.reimb_wages;
  b->ytd_wages -= ytd_reimb + b->posted_gross;

  // Taxes and the employer's shares.
  for (const tax_row &t : tax_rows) {
    const uint16_t p = b->pmt[t.label];
    const int64_t L = kept(r, t.field, t.element);
    RelGL fb = fallback[t.fallback];
    // An override replaces the account and its center together: a zero center in the pair is used
    // as it stands, not filled from the default.
    if (t.override_element && overrides[t.override_element]) {
      fb = RelGL{};
      fb.gl_account = overrides[t.override_element];
      fb.center1 = overrides[t.override_element + 1];
    }
    RelGL g{};
    if (L && tj) {
      const tj_line l = line_of(tj, L);
      const int64_t amount = t.negate ? -l.amount : l.amount;
      if (t.amount) b->*t.amount = amount;
      if (t.ytd) b->*t.ytd -= amount;
      if (t.text != 0xFFFF) pj_put(p, t.text, text(amount));
      g = l.g;
      // The posted account comes first, and each gap is filled by itself: a posted center 12
      // without an account keeps the 12 and takes the fallback's account.
      if (!g.gl_account) g.gl_account = fb.gl_account;
      if (!g.center1) g.center1 = fb.center1;
    } else {
      // Nothing was posted for this tax, so its amount stays at the zero set earlier and only the
      // fallback account is shown.
      g.gl_account = fb.gl_account;
      g.center1 = fb.center1;
    }
    pj_show_account(p, t.first, g);
  }

  // Deductions.
  auto deductions = [&](int16_t field, pj_label amount, pj_label account, int64_t &total) {
    for (int32_t n = 1, count = count_of(r, field); n <= count; ++n) {
      const int64_t L = kept(r, field, static_cast<int16_t>(n));
      if (!L || !tj) continue;
      const tj_line l = line_of(tj, L);
      const auto line = static_cast<uint16_t>(n);
      pj_put(b->pmt[amount], line, text(-l.amount));
      total += -l.amount;
      pj_put(b->pmt[account], line, l.account);
      put_line_links(b->pmt[account], line, l.g);
    }
  };
  deductions(pj_field::pretax_lines, pl_BT, pl_BA, b->pretax_ded_total);
  deductions(pj_field::aftertax_lines, pl_OD, pl_OA, b->aftertax_ded_total);

  // Net pay and the check's amount in words.
  const int64_t net_line = kept(r, pj_field::net_line, 0);
  if (net_line && tj) {
    const tj_line l = line_of(tj, net_line);
    b->net_pay = -l.amount;
    pj_put(b->pmt[pl_NP], 0, text(b->net_pay));
    char point[40] = {}, words[200] = {};
    // The words are made from the amount with its decimal point put in, so 123456 is passed on as
    // 1234.56. The limits stay one below the buffer sizes to leave room for the end of the string.
    str_copy(text(b->net_pay).c_str(), point, 30);
    str_insert_point(point, 2, 39);
    str_check_amount_text(point, words, 199);
    pj_put(b->pmt[pl_CT], 0, words);
    pj_put(b->pmt[pl_NA], 0, l.account);
    pj_put_companions(b->pmt[pl_NA], l.g);
  } else {
    // With no posted net pay the default net account is shown, and net_pay keeps its zero.
    pj_put(b->pmt[pl_NA], 0, b->net_acct_text);
    pj_put_companions(b->pmt[pl_NA], b->def_acct[pj_acct::net]);
  }

  // Employer contributions.
  for (int32_t i = 1, count = count_of(r, pj_field::contrib_lines); i <= count; ++i) {
    const int64_t L = kept(r, pj_field::contrib_lines, static_cast<int16_t>(i));
    if (!L || !tj) continue;
    const tj_line l = line_of(tj, L);
    const auto line = static_cast<uint16_t>((i + 1) / 2);
    const pj_label account = i % 2 ? pl_EG : pl_EC;
    if (i % 2) pj_put(b->pmt[pl_EA], line, elem(tj, trn_fld_amounts, static_cast<int16_t>(L)));
    pj_put(b->pmt[account], line, l.account);
    put_line_links(b->pmt[account], line, l.g);
  }
  pj_put(b->pmt[pl_GW], 0, text(b->posted_gross));
  // Has to come after the deductions, because it reads their amounts and letters back from the
  // prompts.
  exempt_ytd(b);

  // Rates into the current scale.
  const int64_t scale = pj_rate_scale(flags);
  // Each rate is multiplied by the current divisor and divided by the check's own: a rate of 15 in
  // scale 1 becomes 1500 when rate_div is 100. Equal scales, or a rate_div of 0, leave the texts
  // alone.
  if (b->rate_div && scale != b->rate_div) {
    for (uint16_t n = 1;; ++n) {
      const std::string rate = pj_line(b->pmt[pl_RT], n);
      if (rate.empty()) break;
      pj_put(b->pmt[pl_RT], n, text(div_round(value_of(rate) * b->rate_div, scale)));
    }
  }

  // The gross pay of the lines against the gross pay posted.
  if (!voided && tj) {
    int64_t first = kept(r, pj_field::wage_lines, 1);
    if (first <= 0 || first > 999) first = 1000;
    if (first_tax && first_tax < first) first = first_tax;
    int64_t posted = 0;
    for (int64_t n = 1; n < first; ++n) posted += line_of(tj, n).amount;
    for (int32_t n = 1, count = count_of(r, pj_field::wage_lines); n <= count; ++n)
      if (const int64_t L = kept(r, pj_field::wage_lines, static_cast<int16_t>(n)); L >= first)
        posted += line_of(tj, L).amount;
    // Must run after the rates are rescaled, as lines_total divides by rate_div. A difference only
    // brings up the message, over a screen refreshed first; the load still finishes and returns 1.
    if (lines_total(b, b->ticket_mldma != 0) + b->ticket_pay != posted) {
      redisplay();
      msg_show(msg_refusal, gross_changed);
    }
  }

  // Finish: the mode, the last document, the caption.
  pj_put(b->pmt[pl_mode], 0, b->for_change ? "Change:" : "Select:");
  const std::string number = pj_line(b->pmt[pl_NO], 1);
  str_copy(number.c_str(), w->last_doc_key, 99);
  str_copy(number.c_str(), w->last_doc_key2, 99);
  w->last_doc_flag = number.empty() ? 0 : 1;
  b->load_mark = 1;
  std::string caption = "Paycheck (" + number + ", " + pj_line(b->pmt[pl_address], 1);
  // Cut before the closing parenthesis is added, so a long name can't push it off; the caption is
  // at most 41 characters.
  if (caption.size() > 40) caption.resize(40);
  caption += ")";
  menu_set_caption(caption.c_str());
  if (!(w->pws_flags2 & pws2_no_start_repaint)) scrndspl(7);
  return 1;
}
