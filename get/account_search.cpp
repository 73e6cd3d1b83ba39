// Finding an account or a profit center by the text typed for it: exact over the G/L file's two
// indexes, then as a prefix, then shortened; several matches (or one found only after
// shortening) and wildcards open the account list; none offers "add it now" on the GL screen.
#include <string>

#include "common/bytes.h"
#include "common/input.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/userprefs.h"
#include "common/rt/using.h"
#include "get/accounts.h"
#include "record/index_search.h"

namespace {

constexpr uint16_t event_esc = 6;
constexpr uint32_t key_widths[2] = {get_gl_key_max, 30};  // text of the index-1 and -2 keys
constexpr size_t row_number_max = 39;
constexpr size_t row_description_max = 59;

bool center_mode(const gl_lookup &l) {
  return l.b->gl_mode == 1;
}

bool dormant_shown(const gl_lookup &l) {
  return (l.w->pws_flags2 & pws2_show_dormant) != 0;
}

// Whether the search counts the account: dormant ones only when shown, centers only for a
// center part and accounts only for an account part.
bool counts(const gl_lookup &l, memory_module *account) {
  const uint32_t f = get_account_flags(account);
  if ((f & get_acct_dormant) && !dormant_shown(l)) return false;
  return ((f & get_acct_center) != 0) == center_mode(l);
}

struct index_outcome {
  int counted = 0;  // at most 2
  int64_t last = 0;
};

index_outcome scan_index(gl_lookup &l, int idx, const std::string &pattern) {
  index_outcome o;
  memory_module *h = l.f.gl_index[idx].get();
  if (!h) return o;
  // The description index holds no center's '.'.
  const std::string p =
      idx == 1 && !pattern.empty() && pattern[0] == '.' ? pattern.substr(1) : pattern;
  ix_wild_block wb{};
  wb.handle = h;
  get_wild_pattern(&wb, p, key_widths[idx]);
  while (int64_t r = idxwld(l.f.db, &wb)) {
    module_ptr a = get_read_account(l.f.db, r);
    if (!a) break;
    if (!counts(l, a.get())) continue;
    if (idx == 0 && get_upper_trimmed(get_element(a.get(), 1, 1)) == pattern) {
      o.counted = 1;  // the number itself: the only match
      o.last = r;
      break;
    }
    o.last = r;
    if (++o.counted >= 2) break;
  }
  return o;
}

int64_t exact_search(gl_lookup &l, std::string p) {
  const bool quiet = (l.flags & get_gl_quiet) != 0;
  const bool esc = l.w->pmt_ctl.exit_code == event_esc;
  bool shortened = false;
  // Each pass appends a '*' or takes two characters off: the passes end with the text.
  for (int pass = 0; pass < 2 * static_cast<int>(get_pattern_max) + 4; ++pass) {
    for (int idx = 0; idx < 2; ++idx) {
      const index_outcome o = scan_index(l, idx, p);
      if (o.counted == 0) {
        if (l.flags & get_gl_stop_at_first) return 0;
        continue;
      }
      if (o.counted == 1) {
        if (!shortened) {
          get_ui_set(get_ui_chosen);
          return o.last;
        }
        if (quiet || esc) return 0;
        return get_account_list(l, p);
      }
      if (esc || quiet) return 0;
      return get_account_list(l, p);
    }
    if (quiet || p.empty() || (p.size() > 1 && p[1] == '*')) return 0;
    if (p.find('*') != std::string::npos) {
      p.resize(p.size() >= 2 ? p.size() - 2 : 0);  // the '*' and the last typed character
      shortened = true;
    } else {
      p += '*';  // then as a prefix
    }
  }
  return 0;
}

std::string balance_text(memory_module *account) {
  const int64_t cents = fld_dint(account, -16, 8);
  const int64_t magnitude = cents < 0 ? -cents : cents;
  char out[40];
  using_format(sizeof out - 1, "###,###,###,###^##", out, std::to_string(magnitude).c_str(),
               static_cast<const char *>(nullptr));
  std::string t = out;
  t.erase(0, t.find_first_not_of(' '));
  return cents < 0 ? "<" + t + ">" : t;
}

bool balance_shown(PWS *w) {
  const uint32_t quiet = w->pws_flags1 & pws1_quiet;
  const uint32_t kept = w->pws_flags4 & pws4_one_shot;
  w->pws_flags1 |= pws1_quiet;
  const bool shown = up_has_access(0x70000) && up_has_right(1, 3, 0x1) && !kept;
  w->pws_flags1 = (w->pws_flags1 & ~pws1_quiet) | quiet;
  w->pws_flags4 = (w->pws_flags4 & ~pws4_one_shot) | kept;
  return shown;
}

}  // namespace

int64_t get_account_list(gl_lookup &l, const std::string &text) {
  trace_scope t(get_trace::account_list);
  PWS *w = l.w;
  const bool balance = balance_shown(w);
  const pick_column columns[] = {
      {"Account", 140, 0x12}, {"Description", 260, 0x12}, {"Balance", 140, 0x4882}};
  const int count = balance ? 3 : 2;
  get_ui_set(get_ui_list);
  w->pws_flags3 |= pws3_input_changed;
  std::string pattern = text.substr(0, get_pattern_max);
  if (pattern.empty() || pattern.back() != '*') pattern += '*';
  if (!get_pick_begin(w, columns, count)) return 0;
  const bool centers_only =
      center_mode(l) || ((l.flags & get_gl_center_alone) && (l.flags & get_gl_classes_only));
  get_pick_scan(w, l.f.db, l.f.gl_index, key_widths, 2, pattern, [&](int64_t r) {
    module_ptr a = get_read_account(l.f.db, r);
    if (!a) return pick_scan_step::index_done;
    const uint32_t f = get_account_flags(a.get());
    std::string description = get_element(a.get(), 2, 1);
    if (f & get_acct_dormant) {
      if (!dormant_shown(l)) return pick_scan_step::skipped;
      description = "[DORMANT] " + description;
    }
    const bool center = (f & get_acct_center) != 0;
    // Centers sort first: past them the scan of centers is over.
    if (centers_only && !center) return pick_scan_step::index_done;
    if (!centers_only && center && !(l.flags & get_gl_center_alone)) return pick_scan_step::skipped;
    const std::string row[3] = {get_element(a.get(), 1, 1).substr(0, row_number_max),
                                description.substr(0, row_description_max),
                                balance ? balance_text(a.get()) : std::string()};
    return get_pick_row(w, row, count, r) ? pick_scan_step::listed : pick_scan_step::feed_done;
  });
  const int64_t chosen = get_pick_end(w);
  w->pws_flags3 &= ~pws3_input_changed;
  return chosen;
}

int64_t get_account_search(gl_lookup &l, std::string &text) {
  trace_scope t(get_trace::account_search);
  PWS *w = l.w;
  l.b->gl_nothing = 0;
  int64_t dma = 0;
  if ((l.flags & get_gl_quiet) || text.find_first_of("*?") == std::string::npos) {
    dma = exact_search(l, text);
  } else if (w->pmt_ctl.exit_code != event_esc) {
    dma = get_account_list(l, text);
  }
  if (w->pws_flags3 & pws3_no_wait) {
    text.clear();
    return 0;
  }
  module_ptr a = get_read_account(l.f.db, dma);
  if (!a) {
    dma = get_add_now(w, l.flags & ~get_gl_no_card, "?Account not found - add it now", "GL");
    a = get_read_account(l.f.db, dma);
  }
  if (!get_ui_has(get_ui_chosen) && (l.flags & get_gl_no_hold) != get_gl_no_hold) l.stay = true;
  if (!a) return l.b->gl_nothing;
  text = get_element(a.get(), 1, 1);
  if (!center_mode(l)) l.b->gl_flags = get_account_flags(a.get());
  return dma;
}
