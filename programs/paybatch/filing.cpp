// Filing the batch: every image of the work file becomes a filed paycheck with a check number of
// the regular or the direct-deposit sequence, its paycheck record, its journal entry, its time
// ticket marked paid and its employee's year-to-date figures; then the next numbers are stored,
// the numbers used are said and a new batch begins.
//
// Each paycheck is filed as one unit: its record, its entry, its ticket and its employee are
// written together or not at all. A paycheck whose entry the journal refuses is not kept, and
// filing stops there; the paychecks filed before it stay, and leave the batch.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "paybatch.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/paycheck_record.h"
#include "programs/common/ticket_record.h"

namespace {

constexpr uint16_t list_first = pb_prompt::list, list_last = pb_prompt::list_net;

std::string text_of(const char *t) {
  std::string s = t ? t : "";
  return s.substr(0, s.find('\xFF'));
}

std::string line_text(uint16_t prompt, int16_t line = 1) {
  return text_of(fld_text(nullptr, static_cast<int16_t>(prompt), line));
}

std::string trimmed(std::string s, size_t most) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  s = s.substr(a, s.find_last_not_of(' ') - a + 1);
  if (s.size() > most) s.resize(most);
  return s;
}

std::string cut(const char *text, size_t width) {
  return std::string(text, strnlen(text, width));
}

void show_number(const std::string &n) {
  fld_put(nullptr, static_cast<int16_t>(pb_prompt::check_number), 1, n.c_str());
  redisplay();
}

void highlight(PWS *w, pb_block *b) {
  w->cur_line = b->list_line ? b->list_line : 1;
  pb_hilit();
}

void lowlight(pb_block *b) {
  for (uint16_t p = list_first; p <= list_last; ++p) lolite(p, b->list_line ? b->list_line : 1);
}

void repaint(PWS *w, pb_block *b) {
  const uint16_t lines = pb_visible_lines(w, b);
  for (uint16_t j = 1; j <= lines; ++j) pb_paint_from_file(w, b, j);
}

// The list shows image n on its highlighted line, scrolled when n is past the visible lines.
void show_image(PWS *w, pb_block *b, uint32_t n) {
  const uint16_t lines = pb_visible_lines(w, b);
  b->current_image = static_cast<uint16_t>(n);
  const bool scrolled = n > lines;
  b->list_line = static_cast<uint16_t>(std::min<uint32_t>(n, lines));
  if (scrolled) repaint(w, b);
}

// One check-number sequence of the run.
struct sequence {
  std::string next;   // the next number (before the first check: the starting number)
  std::string first;  // the first number used, "" while none
  std::string last;   // the last number used
  bool has() const { return !next.empty(); }
};

// The sequence's next free number: the starting number for its first check, else the number
// after the last; a number the paycheck index holds is passed over.
std::string take_number(int16_t db, sequence &s) {
  char n[40] = {};
  str_copy(s.next.c_str(), n, 19);
  if (!s.first.empty()) acc_next_number(n, 19);
  for (int guard = 0; pj_find_number(db, n) && guard < 100000; ++guard)
    if (acc_next_number(n, 19)) break;
  return n;
}

// The paycheck record of the image: its number, its pay end date, its wage lines, the
// employee's department, job text, state and pay period, the ticket and the memo; written to
// get its address. The wage lines' sick and vacation hours go into *paid.
memory_module *write_paycheck(pb_block *b, int16_t db, memory_module *emp,
                              const std::string &number, uint16_t pay_end, bool with_ticket,
                              pb_paid *paid) {
  const pb_image &im = b->image;
  memory_module *r = rcalc(db, pj_file(db));
  if (!r) return nullptr;
  fld_put(r, pj_field::number, 1, number.c_str());
  if (PWS *w = pws_preamble()) w->pws_flags1 |= pws1_new_record;
  b->paycheck_dma = rcwrt(db, r);
  if (!b->paycheck_dma) {
    sb_free_module(r);
    return nullptr;
  }
  fld_put_dint(r, pj_field::period_end, 2, pay_end, 0);
  for (int i = 0; i < pb_wage_lines; ++i) {
    const auto el = static_cast<int16_t>(i + 1);
    const std::string flags = cut(im.wage_flags[i], sizeof im.wage_flags[i]);
    if (im.wage_units[i]) fld_put(r, pj_field::units, el, std::to_string(im.wage_units[i]).c_str());
    if (im.wage_rate[i]) fld_put(r, pj_field::rates, el, std::to_string(im.wage_rate[i]).c_str());
    const int64_t units = im.wage_units[i];
    if (flags.find('4') != std::string::npos) paid->sick_hours[units < 0 ? 0 : 1] += units;
    if (flags.find('5') != std::string::npos) paid->vacation_hours[units < 0 ? 0 : 1] += units;
    const std::string description = cut(im.wage_description[i], sizeof im.wage_description[i]);
    const std::string code = cut(im.wage_code[i], sizeof im.wage_code[i]);
    if (!description.empty()) fld_put(r, pj_field::wage_descs, el, description.c_str());
    if (!flags.empty()) fld_put(r, pj_field::wage_letters, el, flags.c_str());
    if (!code.empty()) fld_put(r, pj_field::wage_codes, el, code.c_str());
    if (im.wage_deduction[i])
      fld_put(r, pj_field::accrual_numbers, el, std::to_string(im.wage_deduction[i]).c_str());
  }
  fld_put(r, pj_field::pay_period, 1, text_of(fld_text(emp, emp_field::pay_period, 1)).c_str());
  fld_put(r, pj_field::state, 1, text_of(fld_text(emp, emp_field::state, 1)).c_str());
  fld_put(r, pj_field::department, 1, text_of(fld_text(emp, emp_field::department, 1)).c_str());
  fld_put(r, pj_field::job_text, 1, text_of(fld_text(emp, emp_field::job_text, 1)).c_str());
  if (with_ticket) {
    fld_put_dint(r, pj_field::ticket, 1, low_word(im.ticket), high_word(im.ticket));
    b->ticket_wages = im.ticket_wages;
  } else {
    b->ticket_wages = 0;
  }
  const std::string memo = cut(im.memo, sizeof im.memo);
  if (!memo.empty()) fld_put(r, pj_field::memo, 1, memo.c_str());
  if (const uint16_t bits = pj_rate_bits(b->rate_divisor))
    fld_put_dint(r, pj_field::flag_word, 2, bits, 0);
  return r;
}

// The checks before filing: the open paycheck written back, the check number and the dates,
// no negative net. false when filing may not go on (said).
bool ready(PWS *w, pb_block *b) {
  if (b->employee_rec) {
    pb_putline();
    if (b->account_refused) {
      b->current_image = b->account_refused;
      pb_edit();
      highlight(w, b);
      msg_show(msg_plain, "Incorrect G/L account number");
      return false;
    }
    sb_free_module(b->employee_rec);
    b->employee_rec = nullptr;
  }
  if (b->check_used) {
    str_copy(line_text(pb_prompt::check_number).c_str(), w->input_buf, 199);
    pb_checknumber();
    if (b->check_used) {
      msg_show(msg_plain, "Check number has been used");
      highlight(w, b);
      return false;
    }
  } else if (b->date_error) {
    msg_show(msg_plain, "Date error");
    highlight(w, b);
    return false;
  }
  // A negative net anywhere refuses the whole batch.
  b->current_image = b->image_count ? 1 : 0;
  b->list_line = b->image_count ? 1 : 0;
  repaint(w, b);
  for (uint32_t n = 1; n <= b->image_count; ++n) {
    pb_image im{};
    if (!pb_image_read(b, n, &im)) break;
    if (im.employee && im.net < 0) {
      show_image(w, b, n);
      highlight(w, b);
      msg_show(msg_plain, "Check amount is less than zero. Correct all negative checks first");
      return false;
    }
  }
  return true;
}

// The next numbers stored after the run: the regular one when the run reached it, and the
// workstation's one (of the disbursements when checks are kept there), which this screen and
// the single paycheck offer, likewise; the direct-deposit one when the run's last
// direct-deposit check lies less than 100 past it.
void store_numbers(PWS *w, int16_t db, const sequence &regular, const sequence &direct) {
  global_block *gb = globals_block();
  char stored[40] = {};
  smod_next_number(db, "pj", "no", 1, "", stored, 19);
  str_copy(regular.last.c_str(), w->last_doc_key2, 99);
  w->last_doc_flag = regular.last.empty() ? 0 : 1;
  if (!regular.last.empty()) {
    const uint32_t last = str_doc_number_value(regular.last.c_str());
    char next[40] = {};
    str_copy(regular.last.c_str(), next, 19);
    acc_next_number(next, 19);
    // A stored number the run used itself moves on too.
    if (str_doc_number_value(stored) <= last) smod_store_number(db, "pj", "no", 1, "", next);
    // The workstation's number moves past the run's checks, never back; a workstation without
    // a paycheck number of its own keeps taking the disbursements' one.
    const bool in_disbursements = gb->system_flags & gb_sys_checks_in_disbursements;
    const char *screen = in_disbursements ? "cd" : "pj";
    char own[40] = {};
    smod_next_number(db, screen, "no", 0, gb->station_id, own, 19);
    if ((own[0] || in_disbursements) && str_doc_number_value(own) <= last)
      smod_store_number(db, screen, "no", 0, gb->station_id, next);
  }
  if (direct.has() && !direct.last.empty()) {
    char have[40] = {};
    smod_next_number(db, "pj", "no", 2, "", have, 19);
    const uint32_t gap = str_doc_number_value(direct.last.c_str()) - str_doc_number_value(have);
    if (gap < 100) {
      char next[40] = {};
      str_copy(direct.last.c_str(), next, 19);
      acc_next_number(next, 19);
      smod_store_number(db, "pj", "no", 2, "", next);
    }
  }
}

std::string numbers_message(const sequence &regular, const sequence &direct) {
  std::string m = "These check numbers were assigned. Write them down.";
  if (!regular.first.empty())
    m += "\r\rRegular check numbers:\rStarting: " + regular.first +
         "          Ending: " + regular.last;
  if (!direct.first.empty())
    m += "\r\rDirect deposit check numbers:\rStarting: " + direct.first +
         "          Ending: " + direct.last;
  return m;
}

void file_batch(PWS *w, pb_block *b) {
  const auto db = static_cast<int16_t>(w->db_number);
  redisplay();
  char answer[8] = {};
  if (!msg_input(msg_typed | msg_ask_no, "File now? ({YES}/{NO})", 10, 25, answer, "YESNO", 3) ||
      std::strcmp(answer, "YES") != 0) {
    highlight(w, b);
    return;
  }
  fld_put(nullptr, static_cast<int16_t>(pb_prompt::status), 1, "Filing...");
  redisplay();
  if (!ready(w, b)) return;

  // The dates and the two sequences; the number typed starts the one of the batch.
  const uint16_t check_day = acc_check_date(line_text(pb_prompt::check_date).c_str());
  const uint16_t pay_end_prompt = acc_check_date(line_text(pb_prompt::pay_end).c_str());
  b->check_day = check_day;
  sequence regular, direct;
  char n[40] = {};
  smod_next_number(db, "pj", "no", 1, "", n, 19);
  regular.next = n;
  n[0] = 0;
  smod_next_number(db, "pj", "no", 2, "", n, 19);
  direct.next = n;
  const std::string typed = trimmed(line_text(pb_prompt::check_number), 19);
  const bool deposit_batch = line_text(pb_prompt::direct_deposit).starts_with("Y");
  if (!typed.empty()) (direct.has() && deposit_batch ? direct : regular).next = typed;
  const std::string regular_start = regular.next;
  reset_ctrlc();

  std::vector<uint32_t> filed;
  bool stopped = false;
  for (uint32_t k = 1; k <= b->image_count; ++k) {
    if (!pb_image_read(b, k, &b->image)) break;
    pb_image &im = b->image;
    b->cursor = im.employee;
    if (!im.employee) continue;
    if (im.net == 0 &&
        !msg_ask(msg_yes_no, "?Check amount is less than or equal to zero - file anyway", 0, 0))
      continue;
    if (ctrlc() && msg_ask(msg_framed, "\\^C interrupt - abort", 0, 0)) {
      b->image_count = 0;
      paybatch_quit();
      return;
    }
    show_image(w, b, k);
    highlight(w, b);

    const uint16_t emp_file = dadfil(db, get_employee_table);
    memory_module *emp =
        emp_file ? rcredlf(db, low_word(im.employee), high_word(im.employee), emp_file) : nullptr;
    if (!emp) {
      std::string m = "Can't read employee " + line_text(pb_prompt::list, b->list_line);
      msg_show(msg_plain, m.c_str());
      lowlight(b);
      continue;
    }
    if (filed.empty()) str_copy(regular_start.c_str(), w->last_doc_key, 99);
    const bool by_deposit = direct.has() &&
                            text_of(fld_text(emp, emp_field::direct_deposit, 1)) == "Y" &&
                            !text_of(fld_text(emp, emp_field::deposit_bank, 1)).empty();
    sequence &s = by_deposit ? direct : regular;
    const std::string number = take_number(db, s);
    show_number(number);

    // The ticket paid sets the pay end date.
    uint16_t pay_end = pay_end_prompt;
    const uint16_t tt_file = tt_ticket_file(db);
    memory_module *ticket = im.ticket && tt_file
                                ? rcredlf(db, low_word(im.ticket), high_word(im.ticket), tt_file)
                                : nullptr;
    if (ticket) pay_end = static_cast<uint16_t>(fld_dint(ticket, tt_field::period_end, 2));

    // Asked before the paycheck is written: no question waits while its records are held.
    const bool terminate = im.final_paycheck && pb_terminate_now(db, emp);
    start_delayed_write();
    pb_paid paid{};
    memory_module *pj = write_paycheck(b, db, emp, number, pay_end, ticket != nullptr, &paid);
    const int64_t entry = pj ? pb_post_paycheck(b, db, emp, pj, check_day, &paid) : 0;
    if (!entry) {
      if (pj) rcdel(db, pj);
      end_delayed_write();
      if (ticket) sb_free_module(ticket);
      sb_free_module(emp);
      std::string m = "Check " + number + " could not be posted. Filing stopped.";
      msg_show(msg_plain, m.c_str());
      lowlight(b);
      stopped = true;
      break;
    }
    bool written = true;
    if (ticket) {
      const auto flags = static_cast<uint32_t>(fld_dint(ticket, tt_field::flag_word, 2));
      fld_put_dint(ticket, tt_field::flag_word, 2, flags | tt_flag_paid, 0);
      fld_put_dint(ticket, tt_field::hours, 0, low_word(b->paycheck_dma),
                   high_word(b->paycheck_dma));
      written = rcwrtd(db, ticket) != 0;
    }
    written = rcwrtd(db, pj) != 0 && written;
    pb_update_ytd(b, emp, check_day, paid, terminate);
    written = rcwrtd(db, emp) != 0 && written;
    // A write refused takes the whole paycheck back.
    if (end_delayed_write() != 0 || !written) {
      std::string m = "Check " + number + " could not be filed. Filing stopped.";
      msg_show(msg_plain, m.c_str());
      lowlight(b);
      stopped = true;
      break;
    }

    if (s.first.empty()) s.first = number;
    s.last = number;
    s.next = number;
    filed.push_back(k);
    lowlight(b);
    set_thumb_position(pb_prompt::list_bar, static_cast<int32_t>(k - 1), b->image_count);
  }

  store_numbers(w, db, regular, direct);
  const std::string message = numbers_message(regular, direct);
  if (stopped) {
    // The paychecks filed leave the batch; the others stay to be filed again.
    for (uint32_t k : filed) pb_image_write(b, k, pb_image{});
    b->current_image = b->image_count ? 1 : 0;
    b->list_line = b->current_image;
    repaint(w, b);
    if (!filed.empty()) msg_show(msg_note, message.c_str());
    return;
  }
  rcclr(nullptr);
  load_defaults(0);  // the keys' line
  set_thumb_position(pb_prompt::list_bar, 0, 0);
  pb_work_file_empty(b);
  paybatch_ini();
  repaint(w, b);
  w->cur_prompt = pb_prompt::check_date;
  w->cur_line = 1;
  redisplay();
  msg_show(msg_note, message.c_str());
}

}  // namespace

void pb_file() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  file_batch(w, b);
  w->pws_flags1 |= pws1_stay;
  fld_put(nullptr, static_cast<int16_t>(pb_prompt::status), 1, "");
}
