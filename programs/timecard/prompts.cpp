// The prompts of a ticket: the employee and his pay values (opening his filed ticket when he
// has one), a line's account, the period and line dates with the defaults of a new line, the
// category with its rates and accounts, the pay code and the rate.
#include <cstring>
#include <memory>
#include <string>

#include "common/biz/withhold.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "programs/common/job_block.h"
#include "programs/common/ticket_record.h"
#include "record/index_key.h"
#include "timecard.h"

namespace {

// Each handler reads the prompt and line the cursor is on, fills in the other columns of that line
// and leaves its results in the ticket block. The employee prompt sets the pay, cost and charge
// rates there; the category, pay code and rate prompts then use or replace them before the totals
// and the line's amounts are worked out. The employee, account and date handlers also clear or set
// an error mark with the prompt and line, which outlives the call. To move or hold the cursor, a
// handler sets the stay flag along with the current prompt and line.
constexpr uint16_t event_exit_key = 13;
constexpr uint16_t item_labor_type = 0x100;
constexpr char sick_code[] = "CA-SICK1";
constexpr int16_t emp_deductions = 9;  // the employee's deduction codes, one per element

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// An element's text ends at a zero byte or at 0xFF, whichever comes first, and is cut at max
// characters.
std::string element(memory_module *r, int16_t field, int16_t e, size_t max) {
  const char *t = fld_text(r, field, e);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF && n < max) ++n;
  return std::string(t, n);
}

module_ptr read(int16_t db, int64_t dma) {
  // An address of 0 or less gives an empty pointer without a read, so callers test the result
  // alone.
  return module_ptr(dma > 0 ? rcred(db, low_word(dma), high_word(dma)) : nullptr);
}

int64_t link_of(uint16_t prompt, uint16_t line) {
  return prompt ? fld_dint(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line)) : 0;
}

void put_link(uint16_t prompt, uint16_t line, int64_t v) {
  if (prompt)
    fld_put_dint(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), low_word(v),
                 high_word(v));
}

// The six links of a line's account: "GL" and the five prompts after it.
RelGL line_account(const tt_block *b, uint16_t line) {
  const uint16_t gl = b->pmt[tt_GL];
  RelGL a{};
  if (!gl) return a;
  a.gl_account = link_of(gl, line);
  a.center1 = link_of(static_cast<uint16_t>(gl + 1), line);
  a.center2 = link_of(static_cast<uint16_t>(gl + 2), line);
  a.center3 = link_of(static_cast<uint16_t>(gl + 3), line);
  a.center4 = link_of(static_cast<uint16_t>(gl + 4), line);
  a.gl_job = link_of(static_cast<uint16_t>(gl + 5), line);
  return a;
}

void put_account(const tt_block *b, uint16_t line, const RelGL &a, const std::string &text) {
  const uint16_t gl = b->pmt[tt_GL];
  if (!gl) return;
  const int64_t links[6] = {a.gl_account, a.center1, a.center2, a.center3, a.center4, a.gl_job};
  // All six links are written, zeros included, so nothing of an earlier account stays behind the
  // new text.
  for (uint16_t k = 0; k < 6; ++k) put_link(static_cast<uint16_t>(gl + k), line, links[k]);
  tt_put(gl, line, text);
}

bool has_account(const tt_block *b, uint16_t line) {
  // Typed text without a link counts as an account too, which keeps the defaults from overwriting
  // it.
  return !tt_line(b->pmt[tt_GL], line).empty() || line_account(b, line).gl_account;
}

// From line 2 on the line above's account becomes the default of the lines after it.
void take_default_from_above(tt_block *b, uint16_t line) {
  if (line < 2) return;
  const auto above = static_cast<uint16_t>(line - 1);
  // The line above is taken as it stands, so an empty account there empties the default as well.
  // ticket_post_labor falls back on this same labor_acct.
  b->labor_acct = line_account(b, above);
  str_copy(tt_line(b->pmt[tt_GL], above).c_str(), b->labor_acct_text,
           sizeof b->labor_acct_text - 1);
}

std::string six_digit_date(std::string d) {
  // "01052024" becomes "010524"; a text of any other length is returned unchanged.
  return d.size() == 8 ? d.substr(0, 4) + d.substr(6, 2) : d;
}

// The item of the category number text (the items' number index); 0 when none.
int64_t category_by_number(int16_t db, const char *number) {
  const uint16_t file = dadfil(db, get_item_table);
  if (!file || !number || !number[0]) return 0;
  module_ptr h(idx_open(db, static_cast<int16_t>(file), 1));
  module_ptr scratch(rctmp());
  if (!h || !scratch) return 0;
  // The number is put into a temporary record so that bldkey can build the key from it as it would
  // from a stored item.
  fld_put(scratch.get(), 1, 1, number);
  uint8_t key[300] = {};
  const uint16_t which = 1;
  uint16_t repeat = 0;
  char words[512];
  if (bldkey(scratch.get(), key, h.get(), &which, &repeat, sizeof key, words, sizeof words) !=
      ix_key_built)
    return 0;
  // The exact lookup is made with eight zero bytes after the significant part of the key.
  std::memset(key + index_sig(h.get()), 0, 8);
  return ixexac(db, h.get(), key);
}

module_ptr read_item(int16_t db, int64_t dma) {
  const uint16_t file = dadfil(db, get_item_table);
  return module_ptr(file && dma > 0 ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr);
}

// The payroll record's address in a name record (field 3).
int64_t pay_link(memory_module *name) {
  // The address is looked for in element 1 first and in element 0 when that is empty; 0 means the
  // name has no payroll record.
  const int64_t pay = name ? fld_dint(name, 3, 1) : 0;
  return pay ? pay : name ? fld_dint(name, 3, 0) : 0;
}

// The payroll record of a name record.
module_ptr payroll_of(int16_t db, memory_module *name) {
  const int64_t pay = pay_link(name);
  const uint16_t file = dadfil(db, get_employee_table);
  if (pay <= 0 || !file) return nullptr;
  return module_ptr(rcredf(db, low_word(pay), high_word(pay), file));
}

bool may_see(int64_t pay) {
  // With the privacy flag off every employee may be seen; otherwise access is decided by the
  // payroll record's address.
  return !(globals_block()->privacy_flags & gb_privacy_employees) || acc_employee_visible(pay);
}

std::string name_block(memory_module *n, size_t each, size_t whole) {
  std::string t = element(n, 2, 1, each) + ", " + element(n, 4, 1, each) + ", " +
                  element(n, 5, 1, each) + " " + element(n, 6, 1, each) + " " +
                  element(n, 7, 1, each);
  // Five parts of up to 29 characters and 6 of punctuation can reach 151, so the whole is cut
  // again, to 99 for the ticket's name block.
  if (t.size() > whole) t.resize(whole);
  return t;
}

int32_t last_line(const tt_block *b) {
  int32_t last = 0;
  for (tt_label l : {tt_DT, tt_UN, tt_RT, tt_CA, tt_DS}) {
    const uint16_t p = b->pmt[l];
    if (!p) continue;
    const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(p));
    for (int32_t i = n; i > last; --i)
      if (!tt_line(p, static_cast<uint16_t>(i)).empty()) {
        last = i;
        break;
      }
  }
  return last;
}

}  // namespace

int32_t tt_names() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return 1;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t p = w->cur_prompt, line = w->cur_line;
  b->name_error = tt_mark{};
  const int64_t name = getnam(0x2000, get_kind_employee);
  module_ptr n = read(db, name);
  module_ptr pay = payroll_of(db, n.get());
  // An employee the user may not see is refused just like a name that was not found, with the same
  // mark and no message here.
  if (!name || !n || (pay && !may_see(pay_link(n.get())))) {
    b->name_error = tt_mark{1, p, line};
    return 1;
  }
  tt_load_employee(b, pay.get());
  // The default category is looked up only for an employee without a pay rate; with a rate of his
  // own, item stays empty and his own charge and burden rates are used as they are.
  const int64_t cat = b->pay_rate ? 0 : category_by_number(db, b->default_category);
  module_ptr item = read_item(db, cat);
  if (item) {
    // An item cost of 150000 with a divisor of 10 gives a pay rate of 150000 * 10 / 100 = 15000.
    // For charge and cost, the employee's own rates come before the item's.
    b->pay_rate = tt_div(tt_item_cost(item.get()) * b->rate_divisor, 100);
    b->program.charge_in_use = b->charge_rate ? b->charge_rate : tt_item_charge(item.get());
    b->cost_rate = b->burden_rate ? b->burden_rate : tt_div(tt_item_cost(item.get()), 100);
  } else {
    b->program.charge_in_use = b->charge_rate;
    b->cost_rate = b->burden_rate;
  }
  w->pws_flags1 &= ~pws1_stay;

  // The employee's filed ticket opens for change, at a new line.
  const int64_t ticket = tt_first_ticket_of(db, name);
  // A ticket already on the screen is not opened again, which would discard what was typed into
  // it.
  if (ticket && ticket != b->ticket_dma) {
    b->ticket_dma = ticket;
    // Must be 0 here, because ticket_begin_edit returns at once for a ticket already marked as
    // changed.
    b->changed = 0;
    if (ticket_show(w)) {
      ticket_begin_edit(w);
      const auto next = static_cast<uint16_t>(last_line(b) + 1);
      tt_put(b->pmt[tt_DT], next, six_digit_date(b->default_line_date));
      w->cur_prompt = b->pmt[tt_DT];
      w->cur_line = next;
      w->pws_flags1 |= pws1_stay;
      redisplay();
      return 0;
    }
  }
  put_link(b->pmt[tt_NM], 1, name);
  tt_put(b->pmt[tt_block_name], 1, name_block(n.get(), 29, 99));
  if (b->pmt[tt_block_name]) prompt(0x2000, b->pmt[tt_block_name]);
  w->pws_flags1 |= pws1_stay;
  w->cur_prompt = b->pmt[tt_SD];
  w->cur_line = 1;
  return 0;
}

int32_t tt_account() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return 1;
  const uint16_t p = w->cur_prompt, line = w->cur_line;
  RelGL g{};
  const int64_t found = getgl(0x2000, &g);
  // The lookup says nothing of a text it did not find: an account typed that is none is an
  // error for filing all the same.
  const bool unfound = !found && !tt_line(p, line).empty();
  if ((globals_block()->shared_result & get_ui_failed) || unfound) {
    b->account_error = tt_mark{1, p, line};
    return 1;
  }
  // The account's links go to the prompt itself and the five after it, in the order line_account
  // reads them back.
  const int64_t links[6] = {g.gl_account, g.center1, g.center2, g.center3, g.center4, g.gl_job};
  for (uint16_t k = 0; k < 6 && p; ++k) put_link(static_cast<uint16_t>(p + k), line, links[k]);
  b->account_error = tt_mark{};
  return 0;
}

int32_t tt_dates() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return 0;
  const uint16_t p = w->cur_prompt, line = w->cur_line;
  b->date_error = tt_mark{};
  const std::string typed = tt_line(p, line);
  const char *error = nullptr;
  if (p && p == b->pmt[tt_SD]) {
    str_copy(typed.c_str(), b->period_start, 11);
  } else if (p && p == b->pmt[tt_ED]) {
    str_copy(typed.c_str(), b->period_end, 11);
    const uint16_t end = str_to_date(typed.c_str());
    const uint16_t start = str_to_date(tt_line(b->pmt[tt_SD], 1).c_str());
    // An empty date converts to 0 and is not compared, so the end date may be left open.
    if (end && end < start) error = "End Date can't be less than Start Date";
  } else if (p && p == b->pmt[tt_DT]) {
    const uint16_t day = str_to_date(typed.c_str());
    const uint16_t start = str_to_date(tt_line(b->pmt[tt_SD], 1).c_str());
    const uint16_t end = str_to_date(tt_line(b->pmt[tt_ED], 1).c_str());
    // A limit that is not set does not bind: with a start of day 100 and no end, day 99 is refused
    // and day 500 is accepted.
    if (day && ((start && day < start) || (end && day > end))) {
      w->pws_flags1 |= pws1_stay;
      error = "Date must be within the Period Start and End Dates";
    } else {
      // Passing over a filed line changes nothing; a date typed or taken from above does.
      if (typed.empty() || typed != std::string(w->entry_value)) ticket_begin_edit(w);
      // Defaults have to come after ticket_begin_edit, which shows the filed ticket again and puts
      // back just the current prompt and the category of the line.
      if (typed.empty()) {
        const std::string above =
            line > 1 ? tt_line(p, static_cast<uint16_t>(line - 1)) : b->default_line_date;
        tt_put(p, line, six_digit_date(above));
      }
      // Empty hours mark a line as new; one that has hours keeps its description, category and
      // account even where they are blank.
      if (tt_line(b->pmt[tt_UN], line).empty()) {
        if (tt_line(b->pmt[tt_DS], line).empty()) tt_put(b->pmt[tt_DS], line, b->default_desc);
        const uint16_t ca = b->pmt[tt_CA];
        if (tt_line(ca, line).empty()) tt_put(ca, line, b->default_category);
        // The employee's default category comes first; the category of the line above, with its
        // link, is used when there is no default.
        if (line >= 2 && tt_line(ca, line).empty()) {
          tt_put(ca, line, tt_line(ca, static_cast<uint16_t>(line - 1)));
          put_link(ca, line, link_of(ca, static_cast<uint16_t>(line - 1)));
        }
        take_default_from_above(b, line);
        if (!has_account(b, line)) put_account(b, line, b->labor_acct, b->labor_acct_text);
      }
      // A ticket written from a job's screen charges that job.
      RelGL a = line_account(b, line);
      // A job already on the line is kept. When one is added, the account's text is built again so
      // that it shows the job too.
      if (!a.gl_job && acc_screen_is(0xFFFF, "JOB", 0)) {
        if (const int64_t job = job_current_of_chain(w)) {
          a.gl_job = job;
          char text[100] = {};
          dspaccount(&a, text, 99);
          put_account(b, line, a, text);
        }
      }
      redisplay();
    }
  }
  if (error) {
    msg_show(msg_plain, error);
    // The handler returns 0 even for a bad date; the mark is what records the error, and the next
    // pass through a date prompt clears it.
    b->date_error = tt_mark{1, p, line};
  }
  return 0;
}

int32_t tt_category() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t line = w->cur_line;
  const uint16_t ca = b->pmt[tt_CA], wc = b->pmt[tt_WC], rt = b->pmt[tt_RT];
  uint32_t flags = 0x32000;
  if (w->pmt_ctl.exit_code == event_exit_key && w->pmt_ctl.end_key == '*') {
    flags = 0x2000;
    if (tt_line(ca, line).empty()) tt_put(ca, line, "LABOR");
  }
  int64_t found = 0;
  const int64_t item_dma = getinv(flags, &found, nullptr, nullptr, nullptr, nullptr);
  // Written even when nothing was found, so a link from an earlier category does not stay under
  // the new text.
  put_link(ca, line, item_dma);
  const std::string text = tt_line(ca, line);
  if (!text.empty() && item_dma) {
    module_ptr item = read_item(db, item_dma);
    const uint16_t type = item ? static_cast<uint16_t>(fld_dint(item.get(), -2, 2)) : 0;
    // An item that could not be read has type 0 and is refused in the same way. The category, its
    // link and the class are wiped before the cursor is held here.
    if (!(type & item_labor_type)) {
      msg_show(msg_note, "Category must have type of LABOR");
      tt_put(ca, line, "");
      put_link(ca, line, 0);
      tt_put(wc, line, "");
      w->pws_flags1 |= pws1_stay;
      redisplay();
      return 0;
    }
    memory_module *it = item.get();
    if (tt_line(rt, line).empty()) tt_put(rt, line, b->employee_rate);
    b->cost_rate = b->burden_rate ? b->burden_rate : tt_div(tt_item_cost(it), 100);
    const int64_t charge = tt_item_charge(it);
    // Here the item's charge comes before the employee's, the reverse of the order in tt_names,
    // while a burden rate still comes before the item's cost.
    b->program.charge_in_use = charge ? charge : b->charge_rate;
    const std::string part = element(it, 3, 1, 99);
    // "LABOR" followed by "CARP" gives CARP, and "FRAME" alone gives FRAME; when the result is
    // empty, the item's number is used.
    std::string labor_class = part == "LABOR" ? element(it, 3, 2, 99) : part;
    if (labor_class.empty()) labor_class = element(it, 1, 1, 99);
    tt_put(wc, line, labor_class);
    if (!has_account(b, line)) {
      RelGL g{};
      char t[41] = {};
      GetSubRelGL(2, it, 1, 2, &g, t);
      const uint16_t gl = b->pmt[tt_GL];
      put_link(gl, line, g.gl_account);
      put_link(static_cast<uint16_t>(gl + 1), line, g.center1);
      tt_put(gl, line, t);
    }
    if (tt_line(b->pmt[tt_DS], line).empty()) tt_put(b->pmt[tt_DS], line, element(it, 2, 1, 99));
    // An item without these links leaves the ones already on the line in place.
    if (const int64_t cost = fld_dint(it, 1, 3)) put_link(b->pmt[tt_JCG], line, cost);
    if (const int64_t sales = fld_dint(it, 1, 5)) put_link(b->pmt[tt_JSG], line, sales);
  } else if (!text.empty()) {
    // A category that is no item is accepted, and its text serves as the class.
    tt_put(wc, line, text);
  } else {
    w->pws_flags1 &= ~pws1_stay;
  }
  if (tt_line(rt, line).empty()) tt_put(rt, line, b->employee_rate);
  // Overtime is offered only while the cursor is on the hours prompt; from any other prompt this
  // call just brings the totals up to date.
  ticket_check_overtime(w);
  return 0;
}

int32_t tt_cd() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t line = w->cur_line;
  const std::string code = tt_line(b->pmt[tt_CD], line);
  if (b->pay_rate) {
    const int64_t m = tt_multiplier(tt_bits(code.c_str()));
    // The multiplier is in tenths: 15 on a pay rate of 2000 gives 3000. Without a pay rate the
    // line's rate is left alone.
    tt_put(b->pmt[tt_RT], line, std::to_string(tt_div(b->pay_rate * m, 10)));
    ticket_check_overtime(w);
    tt_line_amounts(w, line);
  }
  if (code.find('4') != std::string::npos) {
    w->pws_flags14 &= ~pws14_ticket_accrual;
    module_ptr n = read(db, link_of(b->pmt[tt_NM], 1));
    module_ptr pay = payroll_of(db, n.get());
    const int32_t count = pay ? fld_text_count(pay.get(), emp_deductions) : 0;
    for (int32_t e = 1; e <= count; ++e) {
      const std::string d = element(pay.get(), emp_deductions, static_cast<int16_t>(e), 99);
      // The code is compared without regard to case, and the loop ends at the first match, so an
      // employee who has it twice gets one wh_accrual call.
      if (str_compare_nocase(d.c_str(), sick_code) != 0) continue;
      wh_accrual(w, pay.get(), 0, 0, d.c_str());
      break;
    }
  }
  return 0;
}

int32_t tt_rate() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return 0;
  const uint16_t line = w->cur_line;
  // A rate typed on a line with one of these premium bits is not taken as the employee's rate.
  // Otherwise 3000 entered at time and a half would become the base, and the next such line would
  // get 4500.
  if (!(tt_bits(tt_line(b->pmt[tt_CD], line).c_str()) & 0xE)) {
    str_copy(tt_line(b->pmt[tt_RT], line).c_str(), b->employee_rate, 19);
    b->pay_rate = tt_number(b->employee_rate);
  }
  ticket_check_overtime(w);
  // Only gaps are filled, after pay_rate has been renewed above and before the line's amounts are
  // worked out.
  if (!b->cost_rate) b->cost_rate = b->pay_rate;
  if (!b->program.charge_in_use) b->program.charge_in_use = b->program.labor_charge;
  tt_line_amounts(w, line);
  return 0;
}

void tt_time_defaults(PWS *w, uint16_t line) {
  tt_block *b = tt_block_of(w);
  if (!b) return;
  // An account already on the line is kept; otherwise the default is renewed from the line above
  // before it is used, as in tt_dates.
  if (!has_account(b, line)) {
    take_default_from_above(b, line);
    put_account(b, line, b->labor_acct, b->labor_acct_text);
  }
  tt_line_amounts(w, line);
}
