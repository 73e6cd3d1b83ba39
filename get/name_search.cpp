// The typed-text search of the name lookups: the text sought exactly over the three name
// indexes, then as a prefix, then shortened one character at a time down to three; several
// matches (or a match found only after shortening) open the name list.
#include <cctype>
#include <cstring>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "get/names.h"
#include "record/index_search.h"

namespace {

constexpr uint32_t key_text_width = 12;  // the text segment every name index starts with
constexpr uint16_t event_esc = 6;

// Index keys drop blanks and hold at most the segment's width of text: the pattern is cut the
// same way; a text that fills the segment matches whatever follows it in the key.
void set_pattern(ix_wild_block *wb, const std::string &p) {
  std::memset(wb->pattern, 0, sizeof wb->pattern);
  uint32_t n = 0;
  for (char c : p) {
    if (c == ' ') continue;
    if (n == key_text_width) {
      wb->pattern[n] = '*';
      break;
    }
    wb->pattern[n++] = static_cast<uint8_t>(c);
    if (c == '*') break;
  }
}

struct index_outcome {
  int counted = 0;  // matches counted, at most 2
  int64_t last = 0;
};

bool begins_with_digit(const std::string &p) {
  return !p.empty() && std::isdigit(static_cast<unsigned char>(p[0]));
}

}  // namespace

int64_t get_typed_search(name_lookup &l, std::string p) {
  trace_scope t(get_trace::typed_search);
  if (p.size() > get_pattern_max) p.resize(get_pattern_max);
  const bool quiet = (l.flags & get_nam_quiet) != 0;
  const bool esc = l.w->pmt_ctl.exit_code == event_esc;
  int64_t remembered = 0;
  bool shortened = false;
  for (int pass = 0; pass < 2 * static_cast<int>(get_pattern_max) + 4; ++pass) {
    for (int idx = 0; idx < 3; ++idx) {
      memory_module *h = l.f.index[idx].get();
      if (!h) continue;
      t.step(static_cast<uint16_t>(idx + 1));
      index_outcome o;
      ix_wild_block wb{};
      wb.handle = h;
      set_pattern(&wb, p);
      while (int64_t r = idxwld(l.f.db, &wb)) {
        module_ptr name = get_read_name(l.f, r);
        if (!name) break;
        if (idx > 0 && l.kind != get_kind_any && l.b->kind_mode != get_mode_all &&
            !get_name_is(name.get(), l.kind))
          continue;
        if (idx == 1 && begins_with_digit(p) && p != get_element(name.get(), 1, 1)) {
          remembered = r;
          o.counted = 0;
          continue;
        }
        o.last = r;
        if (++o.counted >= 2) break;
      }
      if (o.counted == 0) {
        if (idx == 0) continue;
        if (remembered || (l.flags & get_nam_stop_at_2)) return remembered;
        continue;
      }
      if (o.counted == 1) {
        if (!shortened) {
          get_ui_set(get_ui_chosen);
          return o.last;
        }
        if (quiet) return o.last;
        get_put_prompt_text(l.w, p);
        return get_name_list(l, p);
      }
      if (esc || quiet) {
        if (idx == 0) continue;
        return o.last;
      }
      get_put_prompt_text(l.w, p);
      return get_name_list(l, p);
    }
    if (quiet || p.empty() || (p.size() > 1 && p[1] == '*')) return remembered;
    if (p.find('*') == std::string::npos) {
      p += '*';  // then as a prefix
      continue;
    }
    if (p.size() > 3) {
      p.resize(p.size() - 2);  // the '*' and the last typed character
      shortened = true;
      continue;
    }
    if (p.size() >= 3 && p[2] == '*' && !esc) {
      get_put_prompt_text(l.w, p);
      return get_name_list(l, p);
    }
    return remembered;
  }
  return remembered;
}
