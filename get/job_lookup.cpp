// Finding a job by the text typed after the '+': exact over the job file's two indexes, then as
// a prefix, then shortened; several matches and wildcards open the job list, which words after
// a ',' filter by the job's and its ancestors' texts. A job typed that is not on file may be
// added on the job screen ("add it now"), which files it and hands it back.
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/input.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "get/accounts.h"
#include "record/index_search.h"

namespace {

constexpr uint16_t event_esc = 6;
constexpr uint32_t key_widths[2] = {get_gl_key_max, 30};
constexpr size_t row_number_max = 29;
constexpr char checkmark[] = "{{v4,b=checkmark,w.16,d.08}}";

// Whether the lookup takes the job: classes only, jobs only, or both.
bool kind_wanted(const gl_lookup &l, memory_module *job) {
  const bool cls = (get_job_flags(job) & get_job_class) != 0;
  return (l.flags & get_gl_classes_only) ? cls : !cls;
}

bool counts_unread(const gl_lookup &l) {
  return (l.flags & get_gl_any_job) && !(l.flags & get_gl_classes_only);
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return s;
}

// The filter words: comma-separated, upper case, empty ones dropped.
std::vector<std::string> words_of(const std::string &filter) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at <= filter.size()) {
    const size_t comma = filter.find(',', at);
    const std::string w =
        trimmed(filter.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (!w.empty()) words.push_back(upper(w));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return words;
}

// What the filter words are sought in: fields 1, 2 and 3 of the job and of each ancestor, and
// fields 1 and 2 of the record each one's field 23 links, each followed by a blank.
std::string filter_text(int16_t db, const std::vector<module_ptr> &chain) {
  std::string t;
  for (const module_ptr &j : chain) {
    for (int16_t f = 1; f <= 3; ++f) t += get_element(j.get(), f, 1) + " ";
    if (const int64_t named = fld_dint(j.get(), 23, 1)) {
      module_ptr r(rcred(db, low_word(named), high_word(named)));
      if (r) t += get_element(r.get(), 1, 1) + " " + get_element(r.get(), 2, 1) + " ";
    }
  }
  return upper(t);
}

// The ancestors' names, nearest first, joined by ", ".
std::string ancestors(int16_t db, const std::vector<module_ptr> &chain) {
  std::string t;
  for (size_t i = 1; i < chain.size(); ++i) {
    const std::string n = get_job_ancestor_name(db, chain[i].get());
    if (n.empty()) continue;
    if (!t.empty()) t += ", ";
    t += n;
  }
  return t;
}

std::string description(int16_t db, const std::vector<module_ptr> &chain) {
  std::string t;
  for (const std::string &part : {get_element(chain[0].get(), 2, 1),
                                  get_element(chain[0].get(), 3, 1), ancestors(db, chain)}) {
    if (part.empty()) continue;
    if (!t.empty()) t += ", ";
    t += part;
  }
  while (!t.empty() && (t.back() == ',' || t.back() == ' ')) t.pop_back();
  return t;
}

struct index_outcome {
  int counted = 0;
  int64_t last = 0;
};

index_outcome scan_index(gl_lookup &l, int idx, const std::string &p) {
  index_outcome o;
  memory_module *h = l.f.job_index[idx].get();
  if (!h) return o;
  ix_wild_block wb{};
  wb.handle = h;
  get_wild_pattern(&wb, p, key_widths[idx]);
  while (int64_t r = idxwld(l.f.db, &wb)) {
    if (!counts_unread(l)) {
      module_ptr j = get_read_job(l.f.db, r);
      if (!j) break;
      if (!kind_wanted(l, j.get())) continue;
    }
    o.last = r;
    if (++o.counted >= 2) break;
  }
  return o;
}

int64_t job_search(gl_lookup &l, const std::string &text) {
  const size_t comma = text.find(',');
  std::string p = text.substr(0, std::min(comma, get_job_pattern_max));
  const std::string rest = comma == std::string::npos ? "" : text.substr(comma);
  const bool quiet = (l.flags & get_gl_quiet) != 0;
  const bool esc = l.w->pmt_ctl.exit_code == event_esc;
  bool shortened = false;
  for (int pass = 0; pass < 2 * static_cast<int>(get_pattern_max) + 4; ++pass) {
    for (int idx = 0; idx < 2; ++idx) {
      const index_outcome o = scan_index(l, idx, p);
      if (o.counted == 0) {
        if (l.flags & get_gl_stop_at_first) return 0;
        continue;
      }
      if (o.counted == 1 && !shortened) {
        get_ui_set(get_ui_chosen);
        return o.last;
      }
      if (esc || quiet) return 0;
      return get_job_list(l, p + rest);
    }
    if (quiet || p.empty() || (p.size() > 1 && p[1] == '*')) return 0;
    if (p.find('*') != std::string::npos) {
      p.resize(p.size() >= 2 ? p.size() - 2 : 0);
      shortened = true;
    } else {
      p += '*';
    }
  }
  return 0;
}

}  // namespace

int64_t get_job_list(gl_lookup &l, const std::string &text) {
  trace_scope t(get_trace::job_list);
  PWS *w = l.w;
  std::string pattern = text, filter;
  if (const size_t comma = text.find(','); comma != std::string::npos) {
    pattern = text.substr(0, comma);
    filter = text.substr(comma + 1, get_job_pattern_max);
    if (!filter.empty() && filter.back() == '*') {
      filter.pop_back();  // a '*' typed at the end belongs to the pattern
      if (pattern.empty() || pattern.back() != '*') pattern += '*';
    }
  }
  const std::vector<std::string> words = words_of(filter);
  const bool second_index = pattern.size() > 1;
  get_ui_set(get_ui_list);
  w->pws_flags3 |= pws3_input_changed;
  if (pattern.empty() || pattern.back() != '*') pattern += '*';
  const pick_column columns[] = {
      {"Number", 140, 0x12}, {"Class", 40, 0x22}, {"Sub", 40, 0x22}, {"Description", 500, 0x12}};
  if (!get_pick_begin(w, columns, 4)) return 0;
  get_pick_scan(
      w, l.f.db, l.f.job_index, key_widths, second_index ? 2 : 1, pattern, [&](int64_t r) {
        std::vector<module_ptr> chain = get_job_chain(l.f.db, r);
        if (chain.empty()) return pick_scan_step::index_done;
        memory_module *job = chain[0].get();
        if (!counts_unread(l) && !kind_wanted(l, job)) return pick_scan_step::skipped;
        if (!words.empty()) {
          const std::string hay = filter_text(l.f.db, chain);
          bool any = false;
          for (const std::string &word : words) any = any || hay.find(word) != std::string::npos;
          if (!any) return pick_scan_step::skipped;
        }
        const std::string row[4] = {get_element(job, 1, 1).substr(0, row_number_max),
                                    (get_job_flags(job) & get_job_class) ? checkmark : "",
                                    fld_dint(job, 6, 1) ? checkmark : "",
                                    description(l.f.db, chain)};
        return get_pick_row(w, row, 4, r) ? pick_scan_step::listed : pick_scan_step::feed_done;
      });
  const int64_t chosen = get_pick_end(w);
  w->pws_flags3 &= ~pws3_input_changed;
  return chosen;
}

int64_t get_job_lookup(gl_lookup &l, std::string &text) {
  trace_scope t(get_trace::job_lookup);
  PWS *w = l.w;
  int64_t dma = 0;
  if ((l.flags & get_gl_quiet) || text.find_first_of("*?") == std::string::npos) {
    dma = job_search(l, text);
  } else if (w->pmt_ctl.exit_code != event_esc) {
    dma = get_job_list(l, text);
  }
  module_ptr j = get_read_job(l.f.db, dma);
  // A number typed that is on file as nothing at all (no list was shown, no wildcard typed):
  // the job may be added now. Classes are made on the job screen itself.
  if (!j && !(l.flags & (get_gl_classes_only | get_gl_quiet)) && !get_ui_has(get_ui_list) &&
      text.find_first_of("*?") == std::string::npos && w->pmt_ctl.exit_code != event_esc) {
    dma = get_add_now(w, l.flags & ~get_gl_no_card, "?Job not found - add it now", "JOB");
    j = get_read_job(l.f.db, dma);
    if (j) get_ui_set(get_ui_chosen);
  }
  if (!get_ui_has(get_ui_chosen)) l.stay = true;
  if (!j) return 0;
  text = get_element(j.get(), 1, 1);
  return dma;
}
