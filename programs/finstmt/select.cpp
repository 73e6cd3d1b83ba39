// Selections of the statement: the form's profit-center items (sel_match), the exclusion
// lists of statement lines, line flag texts, the companies of a consolidation and the form's
// profit-center selection with its unit slots.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/runtime.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "finstmt.h"
#include "walk.h"

namespace {

// The test for npos covers text of nothing but spaces, for which substr would throw. Callers rely
// on the empty result to skip blank parts.
std::string trimmed(std::string s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const size_t z = s.find_last_not_of(' ');
  return s.substr(a, z - a + 1);
}

// A bound of a " TO " range cut at its first '?' and '*'.
std::string cut_bound(std::string s) {
  const size_t at = s.find_first_of("?*");
  if (at != std::string::npos) s.resize(at);
  return s;
}

// One item or exclusion entry of a selection against the key.
bool item_selects(const std::string &item, const char *key) {
  // A single item must equal the key under str_collate, while a range uses str_compare with both
  // bounds included. At most 19 characters are taken for the upper bound.
  const size_t to = item.find(" TO ");
  if (to == std::string::npos) return str_collate(item.c_str(), key) == 0;
  const std::string from = cut_bound(trimmed(item.substr(0, to)));
  const std::string upto = cut_bound(trimmed(item.substr(to + 4, 19)));
  return str_compare(key, from.c_str()) >= 0 && str_compare(key, upto.c_str()) <= 0;
}

// The comma-separated parts of text (commas inside angle brackets do not part it).
template <typename F>
void each_part(const std::string &text, F f) {
  // f returns false to stop early. The last part is handed over even when empty, so callers must
  // skip empty parts. "A,B<C,D>" gives "A" and "B<C,D>"; a stray '>' leaves depth at 0.
  std::string part;
  int depth = 0;
  for (char c : text) {
    if (c == '<') ++depth;
    if (c == '>' && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      if (!f(part)) return;
      part.clear();
    } else {
      part += c;
    }
  }
  f(part);
}

}  // namespace

// '*' ends the comparison, so pattern text after it has no effect; because it is tested before the
// end of the key, "AB*" fits "AB" as well as "ABCD". '?' needs exactly one character: "A?C" fits
// "ABC" but not "AC".
bool stmt_pattern_fits(const char *pattern, const char *key) {
  for (;; ++pattern, ++key) {
    if (*pattern == '*') return true;
    if (!*pattern) return !*key;
    if (!*key) return false;
    if (*pattern != '?' && *pattern != *key) return false;
  }
}

// Returns 0 when the key is selected and 1 when it is not or an argument is null. With "10 TO
// 19<15>,15", key "12" gives 0. Key "15" gives 1: the first item excludes it, and the second
// brings no brackets of its own, so the same exclusion still holds.
extern "C" int32_t sel_match(const char *selection, const char *key) {
  if (!selection || !key) return 1;
  std::string s(selection, strnlen(selection, 99));
  std::string exclusion;  // carried to the later items that bring none
  int32_t result = 1;
  each_part(s, [&](const std::string &raw) {
    std::string item = raw;
    const size_t lt = item.find('<');
    if (lt != std::string::npos) {
      const size_t gt = item.find('>', lt);
      exclusion = item.substr(lt + 1, gt == std::string::npos ? std::string::npos : gt - lt - 1);
      item.resize(lt);
    }
    item = trimmed(item);
    // Returning true from this callback means "try the next item", not "selected"; only result
    // carries the outcome.
    if (item.empty() || !item_selects(item, key)) return true;
    bool excluded = false;
    each_part(exclusion, [&](const std::string &e) {
      const std::string entry = trimmed(e);
      if (!entry.empty() && item_selects(entry, key)) excluded = true;
      return !excluded;
    });
    if (excluded) return true;
    result = 0;
    return false;
  });
  return result;
}

// Returns nonzero when an entry takes the key, the reverse of sel_match. Wildcards work only in
// entries that are not ranges. A range compares just as many characters as each bound has, so "10
// TO 12" also takes the key "1299".
int32_t line_excluded(const char *list, const char *key) {
  if (!list || !key) return 0;
  int32_t hit = 0;
  each_part(list, [&](const std::string &e) {
    const std::string entry = trimmed(e);
    if (entry.empty()) return true;
    const size_t to = entry.find(" TO ");
    if (entry.find_first_of("*?") != std::string::npos && to == std::string::npos) {
      hit = stmt_pattern_fits(entry.c_str(), key);
    } else if (to != std::string::npos) {
      const std::string from = trimmed(entry.substr(0, to)), upto = trimmed(entry.substr(to + 4));
      hit = str_compare_n(key, from.c_str(), static_cast<int32_t>(from.size())) >= 0 &&
            str_compare_n(key, upto.c_str(), static_cast<int32_t>(upto.size())) <= 0;
    } else {
      hit = str_compare(entry.c_str(), key) == 0;
    }
    return !hit;
  });
  return hit;
}

// Letters before the first LEVEL hold at any level; those after "LEVEL n" count only when n is the
// current level. At level 3, "U LEVEL 2 V LEVEL 3 T" gives the bits of "U" and "T".
extern "C" uint32_t line_flag(const char *text) {
  if (!text) return 0;
  std::string t(text, static_cast<size_t>(str_length(text)));
  const size_t first = t.find("LEVEL");
  if (first == std::string::npos) return acc_flags_to_bits(t.c_str());
  const int16_t level = str_to_int(fld_text(nullptr, 6, 1));
  uint32_t bits = acc_flags_to_bits(t.substr(0, first).c_str());
  size_t at = first;
  while (at != std::string::npos) {
    const size_t next = t.find("LEVEL", at + 5);
    std::string part =
        t.substr(at + 5, next == std::string::npos ? std::string::npos : next - at - 5);
    size_t p = part.find_first_not_of(' ');
    // q equal to p means that no digit follows LEVEL, and such a group is ignored. When the digits
    // run to the end of the part, q is npos and there are no letters to add.
    size_t q = p == std::string::npos ? p : part.find_first_not_of("0123456789", p);
    if (p != std::string::npos && q != p) {
      const int number = std::stoi(part.substr(p, q - p));
      const std::string letters = q == std::string::npos ? "" : trimmed(part.substr(q));
      if (number == level && !letters.empty()) bits |= acc_flags_to_bits(letters.c_str());
    }
    at = next;
  }
  return bits;
}

uint16_t stmt_gl_file(int16_t db) {
  return db > 0 ? dadfil(db, "GL") : 0;
}

// Makes company k current for all code that works through cur_company, cur_db and gl_handle. A
// switch to another database frees the old index handle, so a walk begun on it must not go on
// afterwards. A company that is marked with '!' or cannot be opened returns false before these
// three fields change.
bool stmt_select_company(stmt_block *b, int16_t db, uint16_t k) {
  int16_t chosen = db;
  if (b->company_count && b->companies) {
    char name[80], location[40];
    str_copy(fld_text(b->companies, co_fld::name, static_cast<int16_t>(k)), name, 79);
    str_copy(fld_text(b->companies, co_fld::location, static_cast<int16_t>(k)), location, 39);
    if (name[0] == '!') return false;
    if (std::strcmp(name, stmt_this_company) == 0) {
      chosen = 1;
      if (PWS *w = pws_preamble()) w->db_number = 1;
    } else {
      chosen = static_cast<int16_t>(db_open_company(name, location));
      if (chosen <= 0) return false;
    }
  }
  // Callers pass 0 when there is no consolidation; the company then counts as 1, and center
  // entries are stored and compared under that number.
  b->cur_company = k ? k : 1;
  // The missing handle is tested too, so that after a failed open the next call tries again even
  // though cur_db already matches.
  if (chosen != b->cur_db || !b->gl_handle) {
    if (b->gl_handle) sb_free_module(b->gl_handle);
    b->gl_handle = idx_open(chosen, static_cast<int16_t>(stmt_gl_file(chosen)),
                            static_cast<int16_t>(b->gl_index ? b->gl_index : 1));
    b->cur_db = chosen;
  }
  return b->gl_handle != nullptr;
}

// Second-key check of a record read through index 2: its second key equals the index key in
// its first 10 characters. The second key is left in the block's work text.
bool stmt_second_key_fits(stmt_block *b, memory_module *r, const char *index_key) {
  str_copy(fld_text(r, 2, 1), b->second_key, 59);
  str_trim(b->second_key);
  // The comparison below ignores case anyway; the capitals matter only for the text left in
  // second_key.
  for (char *p = b->second_key; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  return str_compare_n_nocase(b->second_key, index_key, 10) == 0;
}

namespace {

void add_center(stmt_block *b, int64_t dma) {
  // Entries occupy slots 1 to center_count and slot 0 stays unused, hence the extra element and
  // the copy of center_count + 1 entries. With room 20 and 19 centers, 20 >= 20 grows the array to
  // 40 before slot 20 is written.
  if (b->center_count + 1 >= b->center_room) {
    const int32_t room = b->center_room + 20;
    auto *grown = new stmt_center[room + 1]();
    if (b->centers) std::memcpy(grown, b->centers, sizeof(stmt_center) * (b->center_count + 1));
    delete[] b->centers;
    b->centers = grown;
    b->center_room = room;
  }
  ++b->center_count;
  b->centers[b->center_count] = stmt_center{dma, b->cur_company};
}

bool listed(const stmt_block *b, int64_t dma) {
  // The same address can occur in the databases of two companies, so the company is part of the
  // match.
  for (int i = 1; i <= b->center_count; ++i)
    if (b->centers[i].dma == dma && b->centers[i].company == b->cur_company) return true;
  return false;
}

// The units of a selected center added into slots 1..20.
void add_units(stmt_block *b, memory_module *r) {
  for (int16_t n = 1; n <= stmt_unit_slots; ++n) {
    const char *amount = fld_text(r, 24, n);
    if (!*amount || static_cast<unsigned char>(*amount) == 0xFF) break;
    // The first center with a name for slot n names it; later centers add to the same slot
    // whatever name they carry.
    if (!b->unit_name[n][0]) str_copy(fld_text(r, 25, n), b->unit_name[n], 19);
    // The amount is converted in place, so it is done on a copy and not in the record's own text.
    char digits[40];
    str_copy(amount, digits, 39);
    str_to_scaled(digits, 4, 39);
    b->unit_total[n] += str_to_long(digits);
  }
}

// A relative of a selected center: some ancestor is listed, or a child chain meets one.
bool related_to_listed(const stmt_block *b, int16_t db, memory_module *r) {
  int64_t up = fld_dint(r, 1, 0);
  // The guard ends the climb if parent links form a loop.
  for (int guard = 0; up && guard < 1000; ++guard) {
    if (listed(b, up)) return true;
    memory_module *p = rcred(db, low_word(up), high_word(up));
    if (!p) break;
    up = fld_dint(p, 1, 0);
    sb_free_module(p);
  }
  // Each child of r starts a chain of its own, which then follows the first child of each further
  // record.
  for (int16_t e = 1; e < 1000; ++e) {
    int64_t down = fld_dint(r, 2, e);
    if (!down) break;
    for (int guard = 0; down && guard < 1000; ++guard) {
      if (listed(b, down)) return true;
      memory_module *c = rcred(db, low_word(down), high_word(down));
      if (!c) break;
      down = fld_dint(c, 2, 1);
      sb_free_module(c);
    }
  }
  return false;
}

}  // namespace

void stmt_select_centers(stmt_block *b, int16_t db) {
  char text[200];
  str_copy(fld_text(b->form, form_fld::centers, 0), text, 199);
  str_trim(text);
  // A count of 0 stands for no selection: the scans test center_count before they filter by
  // center.
  if (!text[0] || std::strcmp(text, "(ALL)") == 0) {
    b->center_count = 0;
    return;
  }
  delete[] b->centers;
  b->center_room = 20;
  b->centers = new stmt_center[b->center_room + 1]();
  b->center_count = 0;
  for (int n = 1; n <= stmt_unit_slots; ++n) {
    b->unit_total[n] = 0;
    b->unit_name[n][0] = 0;
  }
  const uint16_t companies = b->company_count ? b->company_count : 1;
  // The first pass takes the centers that the text names, the second their relatives. They cannot
  // be one pass, because a relative may come before its selected center in key order. Units are
  // added in the first pass only, so relatives contribute none.
  for (int pass = 1; pass <= 2; ++pass) {
    for (uint16_t k = 1; k <= companies; ++k) {
      if (!stmt_select_company(b, db, b->company_count ? k : 0)) continue;
      const int16_t cdb = b->cur_db;
      const uint16_t file = stmt_gl_file(cdb);
      gl_walk walk(cdb, b->gl_handle, nullptr);
      for (int64_t at = walk.first(); at; at = walk.next()) {
        const char *key = walk.key();
        // Outside index 2 the walk is over at the first key without a leading '.'. Under index 2
        // the key does not tell, so the record itself is checked below.
        if (b->gl_index != 2 && key[0] != '.') break;
        if (pass == 1 && sel_match(text, key) != 0) continue;
        memory_module *r = rcredf(cdb, low_word(at), high_word(at), file);
        if (!r) continue;
        const bool center = fld_text(r, 1, 1)[0] == '.';
        if (b->gl_index == 2 && (!center || !stmt_second_key_fits(b, r, key))) {
          sb_free_module(r);
          continue;
        }
        if (pass == 1) {
          add_center(b, at);
          rt_status(key);
          add_units(b, r);
        } else if (!listed(b, at) && related_to_listed(b, cdb, r)) {
          add_center(b, at);
        }
        sb_free_module(r);
      }
    }
  }
}
