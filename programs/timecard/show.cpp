// Showing a filed ticket: its columns, its employee, period, flags, paycheck and line values, its
// rates in the decimals the program uses now, and its totals.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/ticket_record.h"
#include "timecard.h"

namespace {

// The right `ticket_show` asks for before it opens a ticket for change.
constexpr uint32_t rights_class = 16, rights_item = 14, right_edit = 0x4;
constexpr uint32_t lock_test_tell = 0x2;  // the lock test names who holds the record

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Stops at the first 0xFF, so when several elements follow each other in the text only the
// requested one is returned. Unlike the search's version, it expects a record that is not null.
std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

std::string cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// The factor that takes a rate of the ticket's decimals to the program's, over 100.
int64_t rate_factor(uint32_t flags, int64_t divisor) {
  // The three-decimal flag wins if both are set, and two decimals is the rule without either.
  const int ticket = (flags & tt_flag_rate3) ? 3 : (flags & tt_flag_rate4) ? 4 : 2;
  const int now = divisor == 10 ? 3 : divisor == 100 ? 4 : 2;
  // Rows are the ticket's decimals and columns the program's. Both are 2 to 4 here, so the empty
  // rows are never used. From 2 to 4 decimals the factor is 10000, and 1250 becomes 1250 * 10000 /
  // 100 = 125000.
  static const int64_t factors[5][5] = {
      {}, {}, {0, 0, 100, 1000, 10000}, {0, 0, 10, 100, 1000}, {0, 0, 1, 10, 100}};
  return factors[ticket][now];
}

// Fills the prompts whose values are stored as links rather than text. It may also set `pay_rate`
// and `charge_in_use`, so `ticket_show` calls it before it derives the other rates.
void show_lines(tt_block *b, memory_module *r, int16_t db) {
  // The account links and the job of each line, and its text.
  const uint16_t gl = b->pmt[tt_GL];
  // Each line has two links in `times_from`, so a count of 5 gives three lines, the third starting
  // at number 5. The other links have one number per line.
  for (int16_t i = 1; gl && fld_dint_count(r, tt_field::times_from) >= 2 * i - 1; ++i) {
    RelGL a{};
    a.gl_account = fld_dint(r, tt_field::times_from, static_cast<int16_t>(2 * i - 1));
    a.center1 = fld_dint(r, tt_field::times_from, static_cast<int16_t>(2 * i));
    a.center2 = fld_dint(r, tt_field::link3, i);
    a.center3 = fld_dint(r, tt_field::descriptions, i);
    a.center4 = fld_dint(r, tt_field::ad_column, i);
    a.gl_job = fld_dint(r, tt_field::jobs, i);
    // The order matters: link `k` goes to prompt `gl + k`, so the account, its four centers and
    // the job fill six prompts in a row. Zero links are written too.
    const int64_t links[6] = {a.gl_account, a.center1, a.center2, a.center3, a.center4, a.gl_job};
    for (uint16_t k = 0; k < 6; ++k)
      fld_put_dint(nullptr, static_cast<int16_t>(gl + k), i, low_word(links[k]),
                   high_word(links[k]));
    char text[201] = {};
    // The account is spelled out only where there is one; otherwise the line's text is left alone.
    if (a.gl_account) tt_put(gl, static_cast<uint16_t>(i), dspaccount(&a, text, 200));
  }
  // Categories: the item's address and number; lines without one show their labor class.
  const int32_t lines = fld_text_count(nullptr, static_cast<int16_t>(b->pmt[tt_DT]));
  // Runs to the longer of the date lines on screen and the stored item links, so that lines
  // without an item are reached as well.
  for (int16_t i = 1; b->pmt[tt_CA] && i <= std::max(lines, fld_dint_count(r, tt_field::rates));
       ++i) {
    const int64_t item = fld_dint(r, tt_field::rates, i);
    module_ptr it(item > 0 ? rcred(db, low_word(item), high_word(item)) : nullptr);
    if (it) {
      fld_put_dint(nullptr, static_cast<int16_t>(b->pmt[tt_CA]), i, low_word(item),
                   high_word(item));
      tt_put(b->pmt[tt_CA], static_cast<uint16_t>(i), element(it.get(), 1, 1));
      const std::string part = element(it.get(), 3, 1);
      // "LABOR" in field 3 means the class is in the element after it; any other value is the
      // class itself. An item with neither shows its own number as the class.
      std::string labor_class = part == "LABOR" ? element(it.get(), 3, 2) : part;
      if (labor_class.empty()) labor_class = element(it.get(), 1, 1);
      tt_put(b->pmt[tt_WC], static_cast<uint16_t>(i), labor_class);
      // A rate already set is kept, so of several items the first to give a nonzero rate decides.
      // The same holds for the charge below.
      if (!b->pay_rate) b->pay_rate = tt_div(tt_item_cost(it.get()) * b->rate_divisor, 100);
      if (!b->program.charge_in_use) b->program.charge_in_use = tt_item_charge(it.get());
    } else if (!tt_line(b->pmt[tt_WC], static_cast<uint16_t>(i)).empty()) {
      // Only text is written here, with no link, since this line has no item that could be read.
      tt_put(b->pmt[tt_CA], static_cast<uint16_t>(i),
             tt_line(b->pmt[tt_WC], static_cast<uint16_t>(i)));
    }
  }
  const struct {
    tt_label label;
    int16_t field;
  } values[] = {{tt_JBD, tt_field::labor_class},
                {tt_JCG, tt_field::job_cost_acct},
                {tt_JSG, tt_field::job_sales_acct}};
  for (const auto &v : values) {
    if (!b->pmt[v.label]) continue;
    for (int16_t i = 1; i <= fld_dint_count(r, v.field); ++i) {
      const int64_t x = fld_dint(r, v.field, i);
      // Unlike the account links above, a zero is not written.
      if (x)
        fld_put_dint(nullptr, static_cast<int16_t>(b->pmt[v.label]), i, low_word(x), high_word(x));
    }
  }
}

}  // namespace

// Reads the ticket at `ticket_dma` and fills the screen from it. A set `changed` on entry asks for
// the ticket to be opened for change; on return it tells whether that succeeded. Every false
// return comes before a prompt is cleared, so the screen then keeps its contents.
bool ticket_show(PWS *w) {
  tt_block *b = tt_block_of(w);
  if (!b) return false;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t file = tt_ticket_file(db);
  // The block owns one ticket record at a time, so the old one goes before another is read.
  if (b->ticket_rec) sb_free_module(b->ticket_rec);
  b->ticket_rec = nullptr;
  if (!file || b->ticket_dma <= 0) return false;
  const uint32_t lo = low_word(b->ticket_dma), hi = high_word(b->ticket_dma);
  if (b->changed) {
    // For change: the edit right, then the ticket read locked; another user holding it is
    // said by the lock test and the ticket is shown as filed.
    w->pws_flags1 |= pws1_quiet;
    // The quiet flag is held only around this test, so that the message below is the one the user
    // gets.
    const bool may = up_has_right(rights_class, rights_item, right_edit) != 0;
    w->pws_flags1 &= ~pws1_quiet;
    if (!may) {
      msg_show(msg_plain, "You have insufficient privileges to edit this record.");
      b->changed = 0;
    } else if (TestLock(db, lo, hi, lock_test_tell, nullptr, 0, nullptr) != 0 ||
               !(b->ticket_rec = rcredlf(db, lo, hi, file))) {
      // Reached both when the lock test reports a holder and when the locked read gives no record.
      // Clearing `changed` leads to the plain read that follows.
      b->changed = 0;
    }
  }
  if (!b->changed) b->ticket_rec = rcredf(db, lo, hi, file);
  memory_module *r = b->ticket_rec;
  if (!r) return false;

  // `rcclr` empties the prompts, so this text is put aside and written back afterwards, and the
  // date and time are filled in anew.
  const std::string bang = tt_line(b->pmt[tt_bang], 1);
  rcclr(nullptr);
  unhelp();
  tt_put(b->pmt[tt_date], 1, b->work_date);
  tt_put(b->pmt[tt_time], 1, acc_time_text());
  if (b->pmt[tt_date]) prompt(0x2000, b->pmt[tt_date]);
  if (b->pmt[tt_time]) prompt(0x2000, b->pmt[tt_time]);
  w->pws_flags3 |= pws3_recheck;
  tt_put(b->pmt[tt_bang], 1, bang);

  for (uint16_t i = 0; i < b->header_map.count && i < 100; ++i) {
    const uint16_t p = b->header_map.prompts[i];
    const auto f = static_cast<int16_t>(b->header_map.fields[i]);
    // A pair without a prompt or a field has nothing to copy.
    if (!p || !f) continue;
    // Element 0 is the whole column with its separators, so a single copy brings over all the
    // lines.
    const char *column = fld_text(r, f, 0);
    if (column[0]) fld_put_copy(nullptr, static_cast<int16_t>(p), 0, column);
  }
  // Line dates of eight characters show with six: the century left out.
  if (const uint16_t dt = b->pmt[tt_DT]) {
    const int32_t lines = fld_text_count(nullptr, static_cast<int16_t>(dt));
    for (int32_t i = 1; i <= lines; ++i) {
      const std::string d = tt_line(dt, static_cast<uint16_t>(i));
      // "03152024" becomes "031524".
      if (d.size() == 8) tt_put(dt, static_cast<uint16_t>(i), d.substr(0, 4) + d.substr(6, 2));
    }
  }

  // The employee.
  const int64_t name_dma = fld_dint(r, tt_field::dates, 0);
  module_ptr name(name_dma > 0 ? rcred(db, low_word(name_dma), high_word(name_dma)) : nullptr);
  // The mark is cleared for each ticket and set again below, on the employee prompt, if the name
  // record can't be read.
  b->name_error = tt_mark{};
  if (name) {
    const std::string block = element(name.get(), 2, 1) + ", " + element(name.get(), 4, 1) + ", " +
                              element(name.get(), 5, 1) + " " + element(name.get(), 6, 1) + " " +
                              element(name.get(), 7, 1);
    tt_put(b->pmt[tt_block_name], 1, cut(block, 199));
    tt_put(b->pmt[tt_NM], 1, element(name.get(), 1, 1));
    // The prompt carries the record's address along with the ID shown in it.
    if (b->pmt[tt_NM])
      fld_put_dint(nullptr, static_cast<int16_t>(b->pmt[tt_NM]), 1, low_word(name_dma),
                   high_word(name_dma));
  } else {
    b->name_error = tt_mark{1, b->pmt[tt_NM], 1};
  }
  {
    // Number 1 of field 3 is preferred, and 0 is the fallback, as in the search's check of who may
    // be seen.
    int64_t pay_dma = name ? fld_dint(name.get(), 3, 1) : 0;
    if (!pay_dma && name) pay_dma = fld_dint(name.get(), 3, 0);
    const uint16_t emp_file = dadfil(db, get_employee_table);
    module_ptr pay(pay_dma > 0 && emp_file
                       ? rcredf(db, low_word(pay_dma), high_word(pay_dma), emp_file)
                       : nullptr);
    // The load can leave the charge rate at 0, in which case the earlier one is put back. It runs
    // even when no employee record was found, and then gets null.
    const int64_t kept_charge = b->charge_rate;
    tt_load_employee(b, pay.get());
    if (!b->charge_rate) b->charge_rate = kept_charge;
    if (!b->program.charge_in_use) b->program.charge_in_use = b->charge_rate;
  }

  // The labor posting's journal record.
  const int64_t journal = fld_dint(r, tt_field::pay_codes, 0);
  if (journal > 0 && b->pmt[tt_GJ]) {
    module_ptr j(rcred(db, low_word(journal), high_word(journal)));
    // The link is stored only when the journal record could be read.
    if (j) {
      tt_put(b->pmt[tt_GJ], 1, element(j.get(), 1, 1));
      fld_put_dint(nullptr, static_cast<int16_t>(b->pmt[tt_GJ]), 1, low_word(journal),
                   high_word(journal));
    }
  }

  // The paycheck that used it.
  const int64_t check = fld_dint(r, tt_field::hours, 0);
  if (check > 0 && b->pmt[tt_CH]) {
    module_ptr c(rcred(db, low_word(check), high_word(check)));
    if (c) tt_put(b->pmt[tt_CH], 1, element(c.get(), 1, 1));
    // Here the link is stored even when the paycheck could not be read, so the prompt may hold an
    // address without a number.
    fld_put_dint(nullptr, static_cast<int16_t>(b->pmt[tt_CH]), 1, low_word(check),
                 high_word(check));
  }

  // Flags: the letters of "FL" are its own bits; the low four are the programs'.
  uint8_t raw[2] = {};
  fld_raw_copy(r, tt_field::flag_word, raw, 2);
  const uint32_t flags = get_u16le(raw);
  // The final mark has its own prompt and shows there as "Y", the same text the search compares
  // for it.
  if (flags & ~tt_flag_own) tt_put(b->pmt[tt_FL], 1, tt_letters(flags & ~tt_flag_own));
  if (flags & tt_flag_final) tt_put(b->pmt[tt_FI], 1, "Y");

  // Rates in the program's decimals.
  if (const uint16_t rt = b->pmt[tt_RT]) {
    const int64_t factor = rate_factor(flags, b->rate_divisor);
    const int32_t lines = fld_text_count(nullptr, static_cast<int16_t>(rt));
    // A factor of 100 means the decimals already agree, and no line is touched.
    for (int32_t i = 1; factor != 100 && i <= lines; ++i) {
      const std::string t = tt_line(rt, static_cast<uint16_t>(i));
      if (t.empty()) continue;
      // Multiplying before dividing means rounding only once. A rate of 12345 with three decimals,
      // shown with two, gives 123450 and then 1234.5, which `sb_div_round` brings to a whole
      // number.
      int64_t v = sb_text_to_int64(t.c_str()) * factor;
      sb_div_round(&v, 100, 0);
      tt_put(rt, static_cast<uint16_t>(i), std::to_string(v));
    }
  }

  // The pay period.
  for (const auto &[label, item] :
       {std::pair{tt_SD, tt_field::period_start}, std::pair{tt_ED, tt_field::period_end}}) {
    // Zeroed on each pass, so the end date can't inherit bytes from the start date.
    uint8_t day[2] = {};
    fld_raw_copy(r, item, day, 2);
    char text[12] = {};
    str_from_date8(get_u16le(day), text, sizeof text - 1);
    tt_put(b->pmt[label], 1, text);
  }

  show_lines(b, r, db);
  // Comes after the lines, hours and rates are on the screen.
  ticket_check_overtime(w);
  // The order counts: the burden rate falls back on the pay rate, which `show_lines` may just have
  // set, or else on the salary base, and the cost rate then falls back on the burden rate.
  if (!b->burden_rate) b->burden_rate = b->pay_rate ? b->pay_rate : tt_salary_base(b);
  if (!b->cost_rate) b->cost_rate = b->burden_rate;

  // "Change:" appears only when the locked read succeeded, since every refusal above cleared
  // `changed`.
  tt_put(b->pmt[tt_status], 1, b->changed ? "Change:" : "Select:");
  const std::string start = tt_line(b->pmt[tt_SD], 1);
  // "03152024" is shown as "03/15/24"; a shorter text is used as it stands.
  std::string shown_start =
      start.size() >= 8 ? start.substr(0, 2) + "/" + start.substr(2, 2) + "/" + start.substr(6, 2)
                        : start;
  std::string first = tt_line(b->pmt[tt_block_name], 1);
  std::string caption = "Time Tic (" + shown_start + ", " + cut(first, 40) + ")";
  global_block *gb = globals_block();
  // The caption is in the global block, not the ticket's, and is cut to leave room for the
  // terminator.
  str_copy(caption.c_str(), gb->caption, sizeof gb->caption - 1);
  if (!(w->pws_flags2 & pws2_no_start_repaint)) scrndspl(7);
  return true;
}
