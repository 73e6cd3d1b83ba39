// The times and hours of a line: a time typed into "TF" or "TT" read (decimal time too) and
// written back, the line's hours made from the two times, and the totals and overtime offers.
#include <string>

#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/string.h"
#include "timecard.h"

namespace {

// A time of "decimal time" carries hundredths of an hour in its last two digits: they become
// minutes.
std::string decimal_to_minutes(std::string t) {
  size_t end = t.size();
  while (end > 0 && !(t[end - 1] >= '0' && t[end - 1] <= '9')) --end;
  if (end < 2) return t;
  const int hundredths = (t[end - 2] - '0') * 10 + (t[end - 1] - '0');
  const int minutes = hundredths * 60 / 100;
  t[end - 2] = static_cast<char>('0' + minutes / 10);
  t[end - 1] = static_cast<char>('0' + minutes % 10);
  return t;
}

int16_t read_time(const tt_block *b, std::string text) {
  if (b->program.decimal_time) text = decimal_to_minutes(text);
  return str_to_time(text.c_str());
}

}  // namespace

int32_t tt_times() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return 0;
  const uint16_t p = w->cur_prompt, line = w->cur_line;
  const uint16_t tf = b->pmt[tt_TF], tt = b->pmt[tt_TT], un = b->pmt[tt_UN];
  if (p && (p == tf || p == tt)) {
    std::string typed = tt_line(p, line);
    // Only a time the input changed makes the hours again: hours typed over stay when the cursor
    // only passes the times.
    const bool changed = typed != std::string(w->entry_value);
    const uint16_t key = w->pmt_ctl.end_key;
    if (key == 'P' || key == 'p' || key == '+' || key == '-') typed = "P" + typed;
    const int16_t at = read_time(b, typed);
    char text[12] = {};
    tt_put(p, line, typed.empty() ? "" : str_from_time(at, text, sizeof text - 1));
    const uint16_t other = p == tf ? tt : tf;
    const std::string other_text = tt_line(other, line);
    const int16_t from = p == tf ? at : str_to_time(other_text.c_str());
    const int16_t to = p == tt ? at : str_to_time(other_text.c_str());
    if (changed) {
      if (p == tt && (from || to) && to - from < 1) {
        msg_show(msg_plain, "Time To must be later than Time From");
        b->time_error = tt_mark{1, p, line};
        return 0;
      }
      b->time_error = tt_mark{};
      const int32_t minutes = to > from ? to - from : 0;
      const int32_t hours = minutes * 100 / 60;
      tt_put(un, line, hours ? std::to_string(hours) : "");
    }
  }
  ticket_check_overtime(w);
  tt_time_defaults(w, w->cur_line);
  return 0;
}
