// The ticket's totals and the overtime offers of a line's day and week, and the split that moves
// hours of a line into an overtime line.
#include <algorithm>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "timecard.h"

namespace {

// Pay-code bits of a line.
constexpr uint32_t code_fixed = 0x1;         // a fixed amount: counts one hour
constexpr uint32_t code_overtime = 0x2;      // multiplier 1.5
constexpr uint32_t code_double = 0x4;        // multiplier 2.0
constexpr uint32_t code_premium = 0x40F;     // any: a premium line
constexpr uint32_t code_no_rate = 0x400;     // the line needs no rate
constexpr uint32_t code_counts_one = 0xFF0;  // with no hours: counts one hour

int64_t round_div(int64_t v, int64_t d) {
  if (d == 0) return v;
  sb_div_round(&v, low_word(d), high_word(d));
  return v;
}

std::string number_text(int64_t v) {
  return std::to_string(v);
}

// Week number of a day, counted in sevens from the pay period's start, truncated toward zero.
int32_t week_of(int32_t day, int32_t start) {
  return (day - start) / 7;
}

// A limit of -1 (or any negative one) is never exceeded.
bool exceeds(int64_t value, int64_t limit) {
  return limit >= 0 && value > limit;
}

struct sums {
  int64_t hours = 0, wages = 0;  // the ticket's totals (hundredths, cents)
  int64_t day_regular = 0, day_overtime = 0, week_regular = 0;
};

// Every line of the ticket, the hours and rate columns walked in step.
sums add_up(const tt_block *b, uint16_t current_line) {
  sums s;
  const uint16_t un = b->pmt[tt_UN], rt = b->pmt[tt_RT], cd = b->pmt[tt_CD], dt = b->pmt[tt_DT];
  const int32_t start = str_to_date(tt_line(b->pmt[tt_SD], 1).c_str());
  const int32_t day = str_to_date(tt_line(dt, current_line).c_str());
  const int32_t week = week_of(day, start);
  const int32_t lines = std::max(un ? fld_text_count(nullptr, static_cast<int16_t>(un)) : 0,
                                 rt ? fld_text_count(nullptr, static_cast<int16_t>(rt)) : 0);
  for (int32_t i = 1; i <= lines; ++i) {
    const auto l = static_cast<uint16_t>(i);
    const std::string hours = tt_line(un, l);
    const uint32_t code = tt_bits(tt_line(cd, l).c_str());
    const int64_t h = sb_text_to_int64(hours.c_str());
    s.hours += h;
    int64_t counted = h;
    if ((code & code_fixed) || (hours.empty() && (code & code_counts_one))) counted = 100;
    const int64_t rate = sb_text_to_int64(tt_line(rt, l).c_str());
    s.wages += round_div(round_div(rate * counted, 100), b->rate_divisor ? b->rate_divisor : 1);
    const int32_t line_day = str_to_date(tt_line(dt, l).c_str());
    if (code & code_premium) {
      if (line_day == day && (code & code_overtime)) s.day_overtime += counted;
    } else {
      if (line_day == day) s.day_regular += counted;
      if (week_of(line_day, start) == week) s.week_regular += counted;
    }
  }
  return s;
}

void show_totals(const tt_block *b, const sums &s) {
  tt_put(b->pmt[tt_TH], 1, number_text(s.hours));
  tt_put(b->pmt[tt_TW], 1, number_text(s.wages));
  redisplay();
}

// Every line column of the ticket: the columns it files, the category, the job accounts and the
// account with its five links.
std::vector<uint16_t> line_columns(const tt_block *b) {
  std::vector<uint16_t> p;
  auto add = [&p](uint16_t n) {
    if (n && std::find(p.begin(), p.end(), n) == p.end()) p.push_back(n);
  };
  for (uint16_t i = 0; i < b->header_map.count && i < 100; ++i) add(b->header_map.prompts[i]);
  for (tt_label l : {tt_CA, tt_JCS, tt_JAM, tt_JCG, tt_JSG}) add(b->pmt[l]);
  if (const uint16_t gl = b->pmt[tt_GL])
    for (uint16_t k = 0; k < 6; ++k) add(static_cast<uint16_t>(gl + k));
  return p;
}

// An empty line after `line` in every column that has lines below it.
void insert_line_after(const std::vector<uint16_t> &columns, uint16_t line) {
  for (uint16_t p : columns) {
    const auto f = static_cast<int16_t>(p);
    const auto l = static_cast<int16_t>(line);
    if (fld_text_count(nullptr, f) > line) fld_ins_text_after(nullptr, f, l, "");
    if (fld_dint_count(nullptr, f) > line) fld_ins_dint_after(nullptr, f, l, 0, 0);
  }
}

void delete_line(const std::vector<uint16_t> &columns, uint16_t line) {
  for (uint16_t p : columns) {
    const auto f = static_cast<int16_t>(p);
    const auto l = static_cast<int16_t>(line);
    if (fld_text_count(nullptr, f) >= line) fld_del_text(nullptr, f, l);
    if (fld_dint_count(nullptr, f) >= line) fld_del_dint(nullptr, f, l);
  }
}

}  // namespace

void ticket_split_line(PWS *w, int64_t hours, int64_t multiplier, const char *letters) {
  tt_block *b = tt_block_of(w);
  if (!b) return;
  const uint16_t line = w->cur_line;
  const auto next = static_cast<uint16_t>(line + 1);
  const int64_t rate = sb_text_to_int64(tt_line(b->pmt[tt_RT], line).c_str());
  const int64_t left = str_to_long(tt_line(b->pmt[tt_UN], line).c_str()) - hours;
  tt_put(b->pmt[tt_UN], line, number_text(left));

  const std::vector<uint16_t> columns = line_columns(b);
  insert_line_after(columns, line);
  tt_put(b->pmt[tt_DT], next, tt_line(b->pmt[tt_DT], line));
  tt_put(b->pmt[tt_UN], next, number_text(hours));
  tt_put(b->pmt[tt_RT], next, number_text(round_div(rate * multiplier, 10)));
  tt_put(b->pmt[tt_CD], next, letters ? letters : "");
  for (tt_label copied : {tt_CW, tt_DS, tt_GL})
    tt_put(b->pmt[copied], next, tt_line(b->pmt[copied], line));
  if (const uint16_t gl = b->pmt[tt_GL]) {
    for (uint16_t k = 0; k < 6; ++k) {
      const auto f = static_cast<int16_t>(gl + k);
      const int64_t v = fld_dint(nullptr, f, static_cast<int16_t>(line));
      if (v || fld_dint_count(nullptr, f) >= next)
        fld_put_dint(nullptr, f, static_cast<int16_t>(next), low_word(v), high_word(v));
    }
  }
  // Both lines' job cost and labor charge, from their own hours and premium: without them the
  // labor posting would pass the moved hours over.
  tt_line_amounts(w, line);
  tt_line_amounts(w, next);
  // All the hours moved: the new line takes the line's place, with its times.
  if (left == 0) {
    tt_put(b->pmt[tt_TF], next, tt_line(b->pmt[tt_TF], line));
    tt_put(b->pmt[tt_TT], next, tt_line(b->pmt[tt_TT], line));
    delete_line(columns, line);
  }
  redisplay();
}

void ticket_check_overtime(PWS *w) {
  tt_block *b = tt_block_of(w);
  if (!b) return;
  const uint16_t line = w->cur_line;
  sums s = add_up(b, line);
  show_totals(b, s);
  if (!b->pmt[tt_UN] || w->cur_prompt != b->pmt[tt_UN]) return;

  const uint16_t rt = b->pmt[tt_RT], un = b->pmt[tt_UN], cd = b->pmt[tt_CD];
  if (!(tt_bits(tt_line(cd, line).c_str()) & code_no_rate) && tt_line(rt, line).empty()) {
    if (line == 1 && b->employee_salary[0]) {
      tt_put(un, 1, b->salary_hours);
      tt_put(cd, 1, "0");
      tt_put(rt, 1, b->employee_salary);
    } else {
      tt_put(rt, line, b->employee_rate);
    }
  }

  // Never more than the line holds: an excess left on the day or the week by lines above (their
  // offers declined) is not taken from this one.
  auto movable = [&](int64_t excess) {
    return std::min(excess, static_cast<int64_t>(str_to_long(tt_line(un, line).c_str())));
  };
  bool made = false;
  const int64_t day_total = s.day_regular + s.day_overtime;
  if (exceeds(day_total, b->dt_day_limit)) {
    const int64_t moved = movable(day_total - b->dt_day_limit);
    if (moved > 0 && msg_ask(msg_framed, "Doubletime this date - make O/T line", 10, 30)) {
      s.week_regular -= moved;
      s.day_regular -= day_total;
      ticket_split_line(w, moved, 20, tt_letters(b->base_code_bits | code_double).c_str());
      made = true;
    }
  }
  if (exceeds(s.day_regular, b->ot_day_limit)) {
    const int64_t moved = movable(s.day_regular - b->ot_day_limit);
    if (moved > 0 && msg_ask(msg_framed, "Overtime this date - make O/T line", 10, 30)) {
      s.week_regular -= moved;
      ticket_split_line(w, moved, 15, tt_letters(b->base_code_bits | code_overtime).c_str());
      made = true;
    }
  }
  if (exceeds(s.week_regular, b->ot_week_limit)) {
    const int64_t moved = movable(s.week_regular - b->ot_week_limit);
    if (moved > 0 && msg_ask(msg_framed, "Overtime this week - make O/T line", 10, 30)) {
      ticket_split_line(w, moved, 15, tt_letters(b->base_code_bits | code_overtime).c_str());
      made = true;
    }
  }
  // The line the cursor stands on now (the split may have moved it into the new one's place).
  const std::string code = tt_line(cd, line);
  if (!made && tt_bits(code.c_str()) == 0)
    tt_put(cd, line, tt_letters(b->base_code_bits, code.c_str()));
  if (tt_line(rt, line).empty() && (made || !(tt_bits(tt_line(cd, line).c_str()) & code_no_rate))) {
    w->pws_flags1 |= pws1_stay;
    w->cur_prompt = rt;
  }
  show_totals(b, add_up(b, line));
}
