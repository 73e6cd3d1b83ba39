// The statement's line list: one entry per account a form line selects, text and formula
// entries, the total entry of a line with several accounts, parents in tree mode and the
// profit-center breakdown; then the level passes and the end entry.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "finstmt.h"
#include "lines.h"
#include "walk.h"

namespace {

// Cuts the field text to max characters before trimming, so leading blanks count against the
// limit. Blanks go from both ends, and a field holding only blanks gives an empty string, which
// callers treat as not filled in.
std::string text_of(memory_module *r, int16_t field, int16_t element, size_t max) {
  const char *t = fld_text(r, field, element);
  std::string s(t, std::min<size_t>(static_cast<size_t>(str_length(t)), max));
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A type fits when it has every bit of required and no bit of excluded.
struct type_filter {
  uint32_t required, excluded;
};

// The filters are alternatives: fitting one of them is enough, and an empty list lets every type
// through.
bool passes(const std::vector<type_filter> &filters, uint32_t type) {
  if (filters.empty()) return true;
  for (const type_filter &f : filters)
    if ((type & f.required) == f.required && (type & f.excluded) == 0) return true;
  return false;
}

// The items of a line's account selection, each with the exclusion texts taken out of it.
struct spec_item {
  std::string text;
  // Comma-separated, without the angle brackets: "10*<1010,1020>" gives the text "10*" and the
  // exclusions "1010,1020".
  std::string exclusions;
};

// Splits a selection at its commas, except those inside an exclusion. In "1000<1010,1020>,2000"
// the first comma lies between '<' and '>', so the first item runs through '>' and the second is
// "2000".
std::vector<spec_item> spec_items(const std::string &s) {
  std::vector<spec_item> out;
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t comma = s.find(',', pos), lt = s.find('<', pos);
    size_t end = comma;
    // find returns npos when there is no comma, and npos is larger than any position, so this test
    // also covers an item that runs to the end of the text.
    if (lt != std::string::npos && lt < comma) {
      const size_t gt = s.find('>', lt);
      if (gt != std::string::npos && (comma == std::string::npos || gt > comma)) end = gt + 1;
    }
    std::string item = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // The cut shortens only the item; the scan goes on from end, so the items behind it are read
    // as usual.
    if (item.size() > 200) item.resize(200);
    item.erase(0, item.find_first_not_of(' ') == std::string::npos ? item.size()
                                                                   : item.find_first_not_of(' '));
    pos = end == std::string::npos ? s.size() : end;
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == ',' || s[pos] == '>')) ++pos;
    spec_item it;
    // Each pass moves one bracketed text into the exclusions and erases it from the item. An
    // exclusion without a closing '>' runs to the end of the item.
    for (size_t a = item.find('<'); a != std::string::npos; a = item.find('<')) {
      const size_t z = item.find('>', a);
      if (!it.exclusions.empty()) it.exclusions += ',';
      it.exclusions += item.substr(a + 1, z == std::string::npos ? std::string::npos : z - a - 1);
      item.erase(a, z == std::string::npos ? std::string::npos : z - a + 1);
    }
    while (!item.empty() && item.back() == ' ') item.pop_back();
    // An item made up of exclusions alone selects all accounts but those: the second item of
    // "1000,<1010>" becomes "*" with the exclusion "1010".
    it.text = item.empty() ? "*" : item;
    out.push_back(it);
  }
  return out;
}

// The blanks belong to the separator, so a key that merely contains the letters TO is not read as
// a range.
bool has_range(const std::string &s) {
  return s.find(" TO ") != std::string::npos;
}
bool has_wild(const std::string &s) {
  return s.find_first_of("*?") != std::string::npos;
}

}  // namespace

std::string stmt_form_text(memory_module *r, int16_t field, int16_t element, size_t max) {
  return text_of(r, field, element, max);
}

// Gives the company numbers of a form element in the order they are written, with a blank element
// meaning all companies. Numbers outside 1 to company_count are dropped.
std::vector<uint16_t> stmt_company_list(const stmt_block *b, int16_t field, int16_t element) {
  // The single 0 lets a caller's loop over companies run once when the statement has no company
  // list.
  if (!b->company_count) return {0};
  std::string t = text_of(b->form, field, element, 65);
  if (t.empty()) t = "*";
  std::vector<uint16_t> out;
  uint16_t last = 0;
  size_t at = 0;
  while (at <= t.size()) {
    size_t comma = t.find(',', at);
    std::string item = t.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    item.erase(0, item.find_first_not_of(' '));
    // A star stands for the companies after the last number accepted and ends the list. With 5
    // companies, "3,*" gives 3, 4, 5 and "*" alone gives 1 to 5.
    if (item.rfind('*', 0) == 0) {
      for (uint16_t k = static_cast<uint16_t>(last + 1); k <= b->company_count; ++k)
        out.push_back(k);
      break;
    }
    const int k = str_to_int(item.c_str());
    if (k >= 1 && k <= b->company_count) {
      out.push_back(static_cast<uint16_t>(k));
      last = static_cast<uint16_t>(k);
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// The longest of the three fields sets the count, so a line with just a text or just type filters
// still counts. Elements of other fields beyond that add no lines.
int32_t stmt_form_lines(memory_module *form) {
  int32_t n = 0;
  for (int16_t f : {form_fld::spec, form_fld::text, form_fld::type_filters})
    n = std::max(n, fld_text_count(form, f));
  return n;
}

// Walks the form line by line and appends entries in form order, which the later passes rely on
// when they look for runs of one line. Returns false after a message for a level out of range or
// too many X accounts; the list may then be partly filled, and stmt_build_lines clears it.
bool stmt_lines_entries(stmt_block *b, int16_t db, const acct_table *t,
                        std::vector<stmt_line> *list) {
  memory_module *form = b->form;
  const int32_t lines = stmt_form_lines(form);
  // Declared outside the loop because a line with a blank level field keeps the level of the line
  // before it.
  uint8_t level = 10;
  for (int16_t n = 1; n <= lines; ++n) {
    // Type filters, level and flags of the line.
    std::string spec = text_of(form, form_fld::spec, n, 199);
    const std::string filters_text = text_of(form, form_fld::type_filters, n, 79);
    // Type filters without a selection mean all accounts that pass the filters.
    if (spec.empty() && !filters_text.empty()) spec = "*";
    std::vector<type_filter> filters;
    // Reads at most 11 filters and ignores what follows. In each, the letters before '<' give the
    // required bits and those after it the excluded ones; without '<' nothing is excluded.
    for (size_t at = 0;
         !filters_text.empty() && at <= filters_text.size() && filters.size() < 11;) {
      const size_t comma = filters_text.find(',', at);
      std::string f =
          filters_text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      const size_t lt = f.find('<');
      type_filter tf{acc_flags_to_bits(f.substr(0, lt).c_str()),
                     lt == std::string::npos ? 0u : acc_flags_to_bits(f.substr(lt + 1).c_str())};
      filters.push_back(tf);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    const std::string level_text = text_of(form, form_fld::level, n, 19);
    if (!level_text.empty()) {
      const int number = str_to_int(level_text.c_str());
      // Numbers are stored 9 higher, so 1 becomes 10, the starting level. The check keeps the
      // stored value below stmt_levels.
      if (number < 0 || number + 9 >= stmt_levels) {
        const std::string m = "Line " + std::to_string(n) + " asks for level " + level_text +
                              "; a statement has at most " + std::to_string(stmt_levels - 9) +
                              " levels.";
        msg_show(msg_yes_no, m.c_str());
        return false;
      }
      level = static_cast<uint8_t>(number + 9);
    }
    const std::string flag_text = text_of(form, form_fld::line_flags, n, 79);
    uint32_t f = line_flag(flag_text.c_str());
    const bool letter_x = flag_text.find('X') != std::string::npos;
    const bool letter_y = flag_text.find('Y') != std::string::npos;
    if (flag_text.find('@') != std::string::npos) f |= stmt_lf_at;
    // A line without flags gets 4 when it has filters or a wildcard, otherwise 1. The first
    // default is also written into the form, because stmt_lines_levels reads the line's flags from
    // there again.
    if (f == 0) {
      if (!filters.empty() || has_wild(spec)) {
        fld_put(form, form_fld::line_flags, n, "2");
        f = 4;
      } else {
        f = 1;
      }
    }
    // A line that selects no account.
    if (spec.empty() || spec[0] == '<' || static_cast<unsigned char>(spec[0]) == 0xFF) {
      const std::string formula = text_of(form, form_fld::formula, n, 199);
      // A line without a formula gets an entry even if it is blank. With a formula it needs a text
      // too, and a formula starting with '!' gets no entry at all.
      bool entry = formula.empty();
      if (!entry && formula[0] != '!') entry = !text_of(form, form_fld::text, n, 199).empty();
      if (entry)
        list->push_back(
            stmt_line{0, 0, static_cast<uint16_t>(n), static_cast<uint8_t>(f), level, 0, 0, 0, 0});
      continue;
    }
    const std::vector<spec_item> items = spec_items(spec);
    // True when the selection can yield several accounts: more than one item, a range or a
    // wildcard. It decides on the total entry and on whether a single account keeps its parent.
    bool multi = items.size() > 1;
    for (const spec_item &it : items) multi = multi || has_range(it.text) || has_wild(it.text);
    for (uint16_t k : stmt_company_list(b, form_fld::line_companies, n)) {
      if (b->company_count && !stmt_select_company(b, db, k)) continue;
      if (!b->company_count) b->cur_company = 1;
      const size_t before = list->size();
      // Collected across the items of one company, so an exclusion holds for its own item and
      // those after it, not for earlier ones. It starts empty again for the next company.
      std::string exclusions;
      bool end_companies = false;
      for (const spec_item &it : items) {
        if (!it.exclusions.empty()) {
          if (!exclusions.empty()) exclusions += ',';
          exclusions += it.exclusions;
        }
        // Appends an account if it passes the exclusions, filters and company test. A skipped
        // account also returns true; false means only that the X table is full and the whole build
        // has to stop.
        auto take = [&](const acct_entry &c, int64_t parent, bool any_company) {
          if (line_excluded(exclusions.c_str(), c.key)) return true;
          if (!passes(filters, c.type)) return true;
          if (!any_company && c.company != b->cur_company) return true;
          if ((c.type & 0x40000) && !letter_y) return true;
          uint8_t fb = static_cast<uint8_t>(f);
          // The nonzero flag follows the account's own balance, whatever the line's flags say.
          fb = c.balance ? fb | stmt_lf_nonzero : fb & ~stmt_lf_nonzero;
          list->push_back(
              stmt_line{c.dma, 0, static_cast<uint16_t>(n), fb, level, parent, 0, 0, c.company});
          if (letter_x) {
            if (b->x_count >= stmt_x_accounts) return false;
            b->x_account[b->x_count] = c.dma;
            b->x_company[b->x_count] = b->cur_company;
            ++b->x_count;
          }
          return true;
        };
        const std::string &s = it.text;
        if (has_range(s)) {
          const size_t to = s.find(" TO ");
          std::string from = s.substr(0, to), upto = s.substr(to + 4);
          while (!from.empty() && from.back() == ' ') from.pop_back();
          upto.erase(0, upto.find_first_not_of(' ') == std::string::npos
                            ? upto.size()
                            : upto.find_first_not_of(' '));
          const int32_t at = find_account(b, t, from.c_str());
          // The walk starts one entry behind the result, so -2 must be left out here: it would
          // start at index -1.
          if (at == -2) continue;
          for (int32_t i = at + 1; i < t->count; ++i) {
            // Only as many characters as the upper bound has are compared, so longer keys that
            // begin with it still belong to the range: "1000 TO 20" also takes 2050. Stopping at
            // the first larger key needs a table sorted by key.
            if (str_compare_n(t->e[i].key, upto.c_str(), static_cast<int32_t>(upto.size())) > 0)
              break;
            if (!take(t->e[i], 0, false)) goto too_many;
          }
        } else if (has_wild(s)) {
          const size_t w = s.find_first_of("*?");
          // The fixed part before the first wildcard limits the walk, and the rest is matched
          // against what follows it in the key. For "10*5" the walk covers keys starting with "10"
          // and tests the remainder against "*5".
          const std::string prefix = s.substr(0, w), rest = s.substr(w);
          const int32_t at = find_account(b, t, prefix.c_str());
          if (at == -2) continue;
          for (int32_t i = at + 1; i < t->count; ++i) {
            if (std::strncmp(t->e[i].key, prefix.c_str(), prefix.size()) != 0) break;
            if (!stmt_pattern_fits(rest.c_str(), t->e[i].key + prefix.size())) continue;
            if (!take(t->e[i], t->e[i].parent, !b->tree_mode)) goto too_many;
          }
          // Outside tree mode the walk above took the accounts of all companies at once, so
          // another round of the company loop would list them again.
          if (!b->tree_mode) end_companies = true;
        } else {
          const int32_t at = find_account(b, t, s.c_str());
          if (at == -2 || at + 1 >= t->count) continue;
          const acct_entry &c = t->e[at + 1];
          // Only a lone account on a line without flags 1 and 2 keeps its parent. With parent 0,
          // stmt_lines_tree adds no parent entries above it.
          if (!take(c, multi || (f & 3) ? 0 : c.parent, false)) goto too_many;
        }
      }
      // The total entry has account 0 and stands directly behind the accounts it sums, where
      // stmt_lines_targets looks for it. It sits one level above them unless flag 8 is set, and is
      // left out if no account was taken.
      if (!b->company_count && multi && list->size() > before && !(f & (1 | 2 | 0x20)))
        list->push_back(stmt_line{0, 0, static_cast<uint16_t>(n), static_cast<uint8_t>(f),
                                  static_cast<uint8_t>(f & 8 ? level : level - 1), 0, 0, 0, 0});
      if (end_companies) break;
    }
  }
  return true;
too_many:
  msg_show(msg_yes_no,
           "This form lists more than 100 'X' accounts; a statement keeps at most 100.");
  return false;
}

// Links each entry to its parent through total, inserting parents that are not in the list yet. It
// runs from the end because a parent stands behind its children; a total therefore points forward,
// and 0 can mean no target.
void stmt_lines_tree(stmt_block *b, const acct_table *t, std::vector<stmt_line> *list) {
  std::vector<stmt_line> &l = *list;
  for (int32_t i = static_cast<int32_t>(l.size()) - 1; i >= 0; --i) {
    // Each round climbs one parent further, and the guard ends a chain of parents that loops back
    // on itself.
    for (int guard = 0; guard < 100 && l[i].parent && !l[i].total; ++guard) {
      // A copy, since the insert and erase below move the entries.
      const stmt_line child = l[i];
      int32_t found = -1;
      for (size_t j = i + 1; j < l.size(); ++j)
        if (l[j].account == child.parent && (l[j].company == 0 || l[j].company == child.company)) {
          found = static_cast<int32_t>(j);
          break;
        }
      if (found >= 0) {
        l[i].total = static_cast<uint16_t>(found);
        break;
      }
      const acct_entry *p = nullptr;
      for (int32_t a = 0; a < t->count; ++a)
        if (t->e[a].dma == child.parent && t->e[a].company == child.company) p = &t->e[a];
      if (!p || (p->type & 0x40000)) break;
      const uint16_t at = static_cast<uint16_t>(i + 1);
      // Totals are list positions, so those at or behind the insertion point move up by one before
      // the new parent goes in.
      for (stmt_line &e : l)
        if (e.total >= at) ++e.total;
      l.insert(l.begin() + at,
               stmt_line{p->dma, 0, child.line, static_cast<uint8_t>(child.flags | stmt_lf_parent),
                         child.level, p->parent, 0, 0, child.company});
      l[i].total = at;
      int32_t parent_at = at;
      // Goes back from the child, lowering entries by one level, until it meets an earlier entry
      // of the same parent. That one is erased in favor of the new entry behind the child, and the
      // totals and the parent's position shift down by one.
      for (int32_t j = i; j >= 0; --j) {
        if (j < i && l[j].account == p->dma &&
            (l[j].company == 0 || l[j].company == child.company)) {
          l.erase(l.begin() + j);
          for (stmt_line &e : l)
            if (e.total > j) --e.total;
          --parent_at;
          break;
        }
        ++l[j].level;
      }
      // Continues with the parent itself, so its own parent is linked next. The outer loop then
      // comes back over the children, which already have a total and are passed over.
      i = parent_at;
    }
  }
  (void)b;
}

// Adds the centers matching one item to out, or marks them removed. The walk starts at the text
// before any wildcard and ends at the first key outside the item, so it depends on the key order
// of the index.
void stmt_walk_centers(stmt_block *b, const std::string &item, std::vector<center_pick> *out,
                       bool remove) {
  const size_t to = item.find(" TO ");
  std::string from = item.substr(0, to), upto = to == std::string::npos ? "" : item.substr(to + 4);
  if (from.size() > 39) from.resize(39);
  if (upto.size() > 39) upto.resize(39);
  std::string start = from.substr(0, from.find_first_of("*?"));
  const uint16_t file = stmt_gl_file(b->cur_db);
  gl_walk walk(b->cur_db, b->gl_handle, start.c_str());
  for (int64_t at = walk.first(); at; at = walk.next()) {
    const char *key = walk.key();
    if (b->gl_index != 2 && key[0] != '.') break;
    const int16_t c = str_collate(from.c_str(), key);
    // A key belongs if it matches the first text, or lies after it and not beyond the upper bound.
    // Without an upper bound only matches count.
    const bool in = c == 0 || (c < 0 && !upto.empty() && str_collate(upto.c_str(), key) >= 0);
    if (!in) break;
    // With index 2 the key alone does not decide: the record is read and checked too. One that
    // does not fit is skipped without ending the walk, and its module is freed either way.
    if (b->gl_index == 2) {
      memory_module *r = rcredf(b->cur_db, low_word(at), high_word(at), file);
      const bool fits = r && stmt_second_key_fits(b, r, key);
      if (r) sb_free_module(r);
      if (!fits) continue;
    }
    if (remove) {
      // Picks are marked rather than erased, and the loop does not stop at the first hit because
      // two items may have picked the same center.
      for (center_pick &p : *out)
        if (p.dma == at) p.removed = true;
    } else {
      center_pick p{at, {}, false};
      // At most 8 characters are copied, and a full key has no terminator within them, so
      // comparisons must be limited to 8.
      std::memcpy(p.key, key, std::min<size_t>(std::strlen(key), 8));
      out->push_back(p);
    }
  }
}

// With adds_first, pass 1 makes all additions and pass 2 all removals, so the order in the text
// does not matter. Otherwise the single pass 0 follows the text: in "<A>,A" the removal finds
// nothing yet and A stays picked.
std::vector<center_pick> stmt_pick_centers(stmt_block *b, const std::string &text,
                                           bool adds_first) {
  std::vector<center_pick> picks;
  for (int pass = adds_first ? 1 : 0; pass <= (adds_first ? 2 : 0); ++pass)
    for (size_t at = 0; at <= text.size();) {
      const size_t comma = text.find(',', at);
      std::string item =
          text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      item.erase(0, item.find_first_not_of(' ') == std::string::npos ? item.size()
                                                                     : item.find_first_not_of(' '));
      while (!item.empty() && item.back() == ' ') item.pop_back();
      if (!item.empty()) {
        if (item.front() == '<') {
          item = item.substr(
              1, item.find('>') == std::string::npos ? std::string::npos : item.find('>') - 1);
          if (pass != 1) stmt_walk_centers(b, item, &picks, true);
        } else if (pass != 2) {
          stmt_walk_centers(b, item, &picks, false);
        }
      }
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  return picks;
}

// Puts the centers of an account directly in front of it as entries of their own and marks the
// account stmt_broken_down. Accounts whose line has no breakdown text, or whose text matches no
// center, stay as they are.
void stmt_lines_breakdown(stmt_block *b, int16_t db, std::vector<stmt_line> *list) {
  std::vector<stmt_line> &l = *list;
  uint16_t line = 0, company = 0xFFFF;
  std::string text;
  for (size_t i = 0; i < l.size(); ++i) {
    if (l[i].second == stmt_broken_down) continue;
    // The company is selected and the text read only when line or company changes; the center walk
    // below works on the company selected here.
    if (l[i].line != line || l[i].company != company) {
      line = l[i].line;
      company = l[i].company;
      uint16_t k = company ? company : 1;
      if (b->company_count && k > b->company_count) {
        msg_box_at(msg_yes_no, stmt_bad_company, 0, 0, "", "");
        k = 1;
      }
      stmt_select_company(b, db, b->company_count ? k : 0);
      text = text_of(b->form, form_fld::breakdown, static_cast<int16_t>(line), 79);
    }
    if (text.empty()) {
      l[i].second = 0;
      continue;
    }
    std::vector<center_pick> picks = stmt_pick_centers(b, text, false);
    // Removed picks sort to the end, where they are popped off, and the rest are in key order.
    std::stable_sort(picks.begin(), picks.end(), [](const center_pick &x, const center_pick &y) {
      if (x.removed != y.removed) return y.removed;
      return std::strncmp(x.key, y.key, 8) < 0;
    });
    while (!picks.empty() && picks.back().removed) picks.pop_back();
    if (picks.empty()) {
      l[i].second = 0;
      continue;
    }
    b->center_detail = 1;
    // A copy is needed because the insert below may move the list's storage.
    const stmt_line entry = l[i];
    const uint16_t moved = static_cast<uint16_t>(picks.size());
    for (stmt_line &e : l)
      if (e.total > i) e.total = static_cast<uint16_t>(e.total + moved);
    std::vector<stmt_line> centers;
    for (const center_pick &p : picks)
      centers.push_back(stmt_line{entry.account, entry.chain, entry.line, entry.flags,
                                  static_cast<uint8_t>(entry.level + 1), 0, 0, p.dma,
                                  b->cur_company});
    l.insert(l.begin() + static_cast<long>(i), centers.begin(), centers.end());
    // Steps to the account's new position: with 3 centers for entry 4, they take 4 to 6 and the
    // account is at 7. The loop then goes on behind it, so the new centers are not broken down
    // themselves.
    i += moved;
    l[i].second = stmt_broken_down;
  }
}

void stmt_lines_levels(stmt_block *b, std::vector<stmt_line> *list) {
  std::vector<stmt_line> &l = *list;
  // a. Lines with flags 4, 8, 0x10 or 0x20 and more than one entry: one level deeper.
  for (size_t i = 0; i < l.size();) {
    // Finds the end of the run of entries from one form line; i to j - 1 belong together.
    size_t j = i;
    while (j < l.size() && l[j].line == l[i].line) ++j;
    const uint32_t f =
        line_flag(fld_text(b->form, form_fld::line_flags, static_cast<int16_t>(l[i].line)));
    if (j - i > 1 && (f & (4 | 8 | 0x10 | 0x20)))
      for (size_t k = i; k < j; ++k) ++l[k].level;
    i = j;
  }
  // b. Entries with flag 1 at level 0, the others lowered to start at 1.
  int m = 10;
  bool any = false;
  for (stmt_line &e : l) {
    if (e.flags & 1) {
      e.level = 0;
    } else if (e.level && (!any || e.level < m)) {
      m = e.level;
      any = true;
    }
  }
  // The smallest level found becomes 1 and the distances stay: 10, 11, 12 turn into 1, 2, 3. Level
  // 0 is left alone.
  if (m > 0) --m;
  for (stmt_line &e : l)
    if (e.level) e.level = static_cast<uint8_t>(e.level - m);
  // c. Base levels from the form's level numbers, and the total targets.
  stmt_lines_targets(b, list);
}

namespace {

// The level number (field 21) of form line n, or of the nearest earlier line with a positive
// one, less 1; 0 when there is none.
int base_level(memory_module *form, uint16_t n) {
  for (int k = n; k >= 1; --k) {
    const std::string t = text_of(form, form_fld::level, static_cast<int16_t>(k), 19);
    if (t.empty()) continue;
    const int number = str_to_int(t.c_str());
    if (number > 0) return number - 1;
  }
  return 0;
}

// Entries with flag 1 or with no flags take no part in a group total and end the group in front of
// them.
bool totalled_kind(const stmt_line &e) {
  return e.flags != 0 && !(e.flags & 1);
}

}  // namespace

// Works out each entry's level afresh from the form, replacing what earlier passes set, and gives
// entries without a total their target. For "10*" with two accounts, its total entry, flag 4 and
// no level number, outside tree mode, the accounts get level 2 and total 2, and the total entry at
// index 2 gets level 1.
void stmt_lines_targets(stmt_block *b, std::vector<stmt_line> *list) {
  std::vector<stmt_line> &l = *list;
  const size_t size = l.size();
  for (size_t i = 0; i < size; ++i) {
    int base = base_level(b->form, l[i].line);
    // Up the total links already made (tree mode), one level per step.
    size_t j = i;
    if (!(l[i].flags & stmt_lf_at)) {
      for (int guard = 0; l[j].total && l[j].total < size && base <= 8 && guard < 100; ++guard) {
        j = l[j].total;
        ++base;
      }
    }
    uint16_t g = 0;
    if (totalled_kind(l[j])) {
      if (b->tree_mode && !(l[j].flags & stmt_lf_at)) {
        // One level per parent account that has an entry of the same company.
        int64_t parent = l[j].parent;
        for (int guard = 0; parent && guard < stmt_levels; ++guard) {
          size_t p = size;
          for (size_t k = 0; k < size; ++k)
            if (l[k].account == parent && l[k].company == l[j].company && k != j) {
              p = k;
              break;
            }
          if (p == size) break;
          ++base;
          parent = l[p].parent;
        }
      }
      // The group: the entries of j's line behind it that are totalled the same way.
      size_t k = j + 1;
      while (k < size && totalled_kind(l[k]) && l[k].line == l[j].line) ++k;
      const size_t last = k - 1;
      if (k < size) {
        // When another totalled line follows, the group's last entry is a target only if it is a
        // total entry: no account and no target of its own. Otherwise the line's accounts stay
        // without a target.
        const bool other_line = l[k].line != l[j].line && !l[last].total && !l[last].account;
        const bool stopped = !totalled_kind(l[k]);
        if ((other_line || stopped) && last != i) {
          g = static_cast<uint16_t>(last);
          ++base;
        }
      } else if (last > i) {
        g = static_cast<uint16_t>(last);
        ++base;
      }
    }
    if (!(l[i].flags & 1)) ++base;
    // From one entry to the next the level falls by at most one: after level 4, a computed 1
    // becomes 3.
    if (i > 0 && l[i - 1].level > base + 1) base = l[i - 1].level - 1;
    l[i].level = static_cast<uint8_t>(std::clamp(base, 0, stmt_levels - 1));
    // Links made by stmt_lines_tree take precedence over the group's target.
    if (!l[i].total) l[i].total = g;
  }
  // The centers of a broken-down account are its parts: one level below it, totalled by it
  // (not by the line, which the account totals into), so that a line's total counts each
  // amount once.
  for (size_t i = 0; i < size; ++i) {
    if (!l[i].second || l[i].second == stmt_broken_down) continue;
    // Relies on the order stmt_lines_breakdown leaves: a run of centers ends directly at its
    // account. The account comparison skips a run that is followed by something else.
    size_t k = i + 1;
    while (k < size && l[k].second && l[k].second != stmt_broken_down) ++k;
    if (k == size || l[k].account != l[i].account) continue;
    l[i].total = static_cast<uint16_t>(k);
    l[i].level = static_cast<uint8_t>(std::min(l[k].level + 1, stmt_levels - 1));
  }
}

// The order of the passes matters: the breakdown shifts the totals the tree pass has set, and the
// level pass needs the final positions. Without entries it sets line_last to -1, returns false and
// leaves b->lines untouched.
bool stmt_build_lines(stmt_block *b, int16_t db, const acct_table *t) {
  std::vector<stmt_line> list;
  if (!stmt_lines_entries(b, db, t, &list)) list.clear();
  if (b->tree_mode) stmt_lines_tree(b, t, &list);
  if (!list.empty()) stmt_lines_breakdown(b, db, &list);
  if (list.empty()) {
    b->line_last = -1;
    return false;
  }
  stmt_lines_levels(b, &list);
  // Added after the level passes, so that they see the last real entry as the end of the list.
  list.push_back(stmt_line{});
  delete[] b->lines;
  b->line_room = static_cast<int32_t>(list.size()) + 9;
  // The block owns this array, so the previous one is freed first. The spare entries are zeroed: 3
  // entries plus the end entry give line_room 13, line_last 3, which is the end entry's index, and
  // col_stride 32.
  b->lines = new stmt_line[b->line_room]();
  std::copy(list.begin(), list.end(), b->lines);
  b->line_last = static_cast<int16_t>(list.size() - 1);
  b->col_stride = static_cast<uint16_t>(list.size() * 8);
  return true;
}
