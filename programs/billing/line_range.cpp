// The invoice's line range: which prompts are the columns of a line, and the line operations
// that move all of them together.
#include "line_range.h"

#include <algorithm>
#include <string>

#include "common/bytes.h"
#include "common/prompt_record.h"
#include "invoice_prompts.h"
#include "pws.h"
#include "rt/field.h"
#include "si_prompt.h"

namespace {

// Null as the module argument makes the fld_ calls below work on the running screen's prompts
// instead of a record.
memory_module *const running_screen = nullptr;

bool is_bar(const prompt_rec *p) {
  return pr_is_scroll_bar(p);
}

// The span of the columns the invoice's steps name, for a screen without a coupled list.
si_line_columns named_span(const si_block *b) {
  struct part {
    si_label label;
    uint16_t from, to;  // prompts after the label's own
  };
  // With "QO" at 10, "TX" at 14 and "IN" at 20 alone on the screen, the span is 10 to 25.
  const part parts[] = {{si_QO, 0, 0}, {si_TX, 0, 0}, {si_IN, 0, 5}, {si_AC, 0, 4}, {si_HI, 0, 4}};
  si_line_columns c{0, 0};
  for (const part &p : parts) {
    const uint16_t n = si_pmt(b, p.label);
    if (!n) continue;
    const auto lo = static_cast<uint16_t>(n + p.from), hi = static_cast<uint16_t>(n + p.to);
    // A first of 0 means no label has been found yet, so prompt 0 can't be a column.
    if (!c.first || lo < c.first) c.first = lo;
    c.last = std::max(c.last, hi);
  }
  return c;
}

// Runs op on each prompt of the range except scroll bars; a prompt without a record is still
// passed on.
template <class Op>
void each_column(PWS *w, const si_block *b, Op op) {
  const si_line_columns c = si_line_range(w, b);
  if (!c.first) return;
  // The counter is wider than the prompt number, so a last of 65535 can't wrap it into an endless
  // loop.
  for (uint32_t p = c.first; p <= c.last; ++p) {
    const prompt_rec *r = pws_prompt_of(w, p);
    if (r && is_bar(r)) continue;
    op(static_cast<int16_t>(p));
  }
}

bool has_dint(int16_t p, int16_t line) {
  int missing = 1;
  fld_dint_chk(running_screen, p, line, &missing);
  return !missing;
}

}  // namespace

si_line_columns si_line_range(PWS *w, const si_block *b) {
  const uint16_t qo = si_pmt(b, si_QO);
  const prompt_rec *p = qo ? pws_prompt_of(w, qo) : nullptr;
  const uint16_t g = p ? p->group : 0;
  const prompt_rec *first = g ? pws_prompt_of(w, g) : nullptr;
  // A group's number is also the number of its first prompt; if that prompt isn't in the group,
  // the named span is used.
  if (!first || first->group != g) return named_span(b);
  si_line_columns c{g, g};
  for (uint32_t n = g + 1; n <= w->maxprompt; ++n) {
    const prompt_rec *r = pws_prompt_of(w, n);
    if (!r || r->group != g) break;
    // Prompts 10 to 15 in group 10 with a bar at 15 give 10 to 14; a bar between columns stays
    // inside the range and each_column skips it.
    if (!is_bar(r)) c.last = static_cast<uint16_t>(n);
  }
  return c;
}

bool si_line_in_use(PWS *w, const si_block *b, int16_t line) {
  bool used = false;
  each_column(w, b, [&](int16_t p) {
    if (!used)
      used = !si_prompt_value(static_cast<uint16_t>(p), line).empty() ||
             si_prompt_link(static_cast<uint16_t>(p), line) != 0;
  });
  return used;
}

int16_t si_last_line(PWS *w, const si_block *b) {
  int32_t reach = 0;
  each_column(w, b, [&](int16_t p) {
    // The longest text or value list is only an upper bound, since its tail may hold empty texts
    // or zeros.
    reach = std::max({reach, fld_text_count(running_screen, p), fld_dint_count(running_screen, p)});
  });
  for (auto n = static_cast<int16_t>(std::min<int32_t>(reach, 32767)); n >= 1; --n)
    if (si_line_in_use(w, b, n)) return n;
  return 0;
}

void si_line_insert_after(PWS *w, const si_block *b, int16_t line) {
  const auto at = static_cast<int16_t>(line + 1);
  // A column whose list ends before the new line has nothing below it to move.
  each_column(w, b, [&](int16_t p) {
    if (fld_text_count(running_screen, p) >= at) fld_ins_text(running_screen, p, at, "");
    // Texts and values are separate lists of a column, so each is tested and moved on its own.
    if (has_dint(p, at)) fld_ins_dint(running_screen, p, at, 0, 0);
  });
}

void si_line_copy_after(PWS *w, const si_block *b, int16_t line) {
  each_column(w, b, [&](int16_t p) {
    const auto n = static_cast<uint16_t>(p);
    if (fld_text_count(running_screen, p) >= line) {
      // Copied out first: the insert may move the record.
      const std::string t = si_prompt_value(n, line);
      fld_ins_text_after(running_screen, p, line, t.c_str());
    }
    if (has_dint(p, line)) {
      const int64_t v = si_prompt_link(n, line);
      fld_ins_dint_after(running_screen, p, line, low_word(v), high_word(v));
    }
  });
}

void si_line_delete(PWS *w, const si_block *b, int16_t line) {
  each_column(w, b, [&](int16_t p) {
    // A list that ends above the line has nothing to remove or move up.
    if (fld_text_count(running_screen, p) >= line) fld_del_text(running_screen, p, line);
    if (has_dint(p, line)) fld_del_dint(running_screen, p, line);
  });
}
