// The resolution of all data lines of a form: the choice of the file the report selects from,
// the relation paths that lead from it to every other file a line names, the check of chains
// the user wrote, and the end-of-data test of the generator.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/msg_styles.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "record/index_key.h"
#include "record/record.h"
#include "report/script/dictionary.h"
#include "report/script/script.h"
#include "rptforms.h"
#include "text.h"

namespace {

constexpr int16_t dict_db = rec_db_tmpidx;  // the dictionary's database
constexpr uint16_t relation_kind = 11;
constexpr uint16_t text_kind = 8;
constexpr size_t list_max = 119;
constexpr size_t row_max = 79;
constexpr size_t rows_max = 24;
constexpr int16_t tries_max = 39;
constexpr uint16_t body_data = 41, body_types = 43;
constexpr char done_mark = '\x05';

// A file name as a key of the dictionary's indexes holds it: no blanks, capitals, 20 bytes.
std::string key_name(const std::string &file) {
  std::string out;
  for (char c : rg_upper(file))
    if (c != ' ' && out.size() < static_cast<size_t>(rg_vars_file_chars)) out += c;
  return out;
}

// A comma list ("A,B,"): whether name is one of its entries, its entry i, and name added.
bool listed(const std::string &list, const std::string &name) {
  if (name.empty()) return false;
  for (size_t at = 0; at < list.size();) {
    const size_t comma = list.find(',', at);
    if (list.compare(at, comma == std::string::npos ? std::string::npos : comma - at, name) == 0)
      return true;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return false;
}
std::string entry(const std::string &list, int i) {
  size_t at = 0;
  for (; i > 0; --i) {
    const size_t comma = list.find(',', at);
    if (comma == std::string::npos) return "";
    at = comma + 1;
  }
  const size_t comma = list.find(',', at);
  return comma == std::string::npos ? "" : list.substr(at, comma - at);
}
void add_to(std::string *list, const std::string &name) {
  if (name.empty() || listed(*list, name) || list->size() + name.size() + 1 > list_max) return;
  *list += name + ",";
}

uint16_t flag_word(memory_module *r) {
  return get_u16le(reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_flag_item, 2)));
}
uint16_t type_of(memory_module *r) {
  return get_u16le(reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_type_item, 2)));
}

// The dictionary entry of a file's field (not hidden), null when there is none.
memory_module *field_entry(const std::string &file, const std::string &field) {
  rg_state &s = rg();
  if (!s.vars_idx1) return nullptr;
  const uint16_t table = dadfil(dict_db, rg_vars_table);
  const std::vector<uint8_t> key = rg_vars_key(file.c_str(), field.c_str());
  constexpr int ident = rg_vars_file_chars + rg_vars_field_chars;
  uint8_t element[ix_element_max + 16] = {};
  std::memcpy(element, key.data(), ident);
  for (int64_t at = ixbest(dict_db, s.vars_idx1, element);
       at && std::memcmp(element, key.data(), ident) == 0;
       at = ixstep(dict_db, s.vars_idx1, element, 1)) {
    memory_module *r = rcredf(dict_db, low_word(at), high_word(at), table);
    if (!r) continue;
    if (!(flag_word(r) & rg_vars_hidden)) return r;
    sb_free_module(r);
  }
  return nullptr;
}

// The rows of a relation entry (field 3, one chain per element) added to the table.
void add_rows(memory_module *r) {
  rg_state &s = rg();
  const int32_t n = fld_text_count(r, 3);
  for (int32_t e = 1; e <= n && s.paths.size() < rows_max; ++e) {
    const char *t = fld_text(r, 3, static_cast<int16_t>(e));
    if (static_cast<unsigned char>(t[0]) == 0xFF) continue;
    std::string row = rg_text_of(t);
    if (row.empty()) break;
    if (row.size() > row_max) row.resize(row_max);
    while (!row.empty() && (row.back() == ' ' || row.back() == '|')) row.pop_back();
    if (!row.empty()) s.paths.push_back(row);
  }
}

// An element of the second index: the kind, then the file name.
void kind_key(uint8_t *element, uint16_t kind, const std::string &name) {
  std::memset(element, 0, ix_element_max + 16);
  put_u16le(element, kind);
  const std::string k = key_name(name);
  std::memcpy(element + 2, k.data(), k.size());
}
std::string name_of(const uint8_t *element) {
  size_t n = 0;
  while (n < static_cast<size_t>(rg_vars_file_chars) && element[2 + n]) ++n;
  return std::string(reinterpret_cast<const char *>(element + 2), n);
}

// The relation entries of index 2 from the key of kind 11 and name on. With own set only the
// entries of that file count; else those of pass_over are skipped and the first other file is
// fixed. The file fixed, "" when no entry was taken.
std::string walk(const std::string &name, const std::string &pass_over, bool own) {
  rg_state &s = rg();
  if (!s.vars_idx2) return "";
  const uint16_t table = dadfil(dict_db, rg_vars_table);
  uint8_t element[ix_element_max + 16];
  kind_key(element, relation_kind, name);
  std::string fixed, fixed_name;
  for (int64_t at = ixbest(dict_db, s.vars_idx2, element);
       at && get_u16le(element) == relation_kind; at = ixstep(dict_db, s.vars_idx2, element, 1)) {
    const std::string file = name_of(element);
    if (own && file != key_name(name)) break;
    if (!own && file == key_name(pass_over)) continue;
    if (!fixed.empty() && file != fixed) break;
    memory_module *r = rcredf(dict_db, low_word(at), high_word(at), table);
    if (!r) continue;
    if (!(flag_word(r) & rg_vars_hidden)) {
      if (fixed.empty()) {
        fixed = file;
        fixed_name = rg_upper(rg_trim(rg_text_of(fld_text(r, 1, 1))));
        if (fixed_name.empty()) fixed_name = file;
      }
      add_rows(r);
    }
    sb_free_module(r);
  }
  return fixed_name;
}

void set_select(const std::string &file) {
  str_copy(file.c_str(), rg().select_file, sizeof rg().select_file - 1);
}

// A file becomes the selection file with the relation paths of its own entries; a file
// without relation fields stays the selection file with an empty table.
void select_own(const std::string &file) {
  rg_state &s = rg();
  s.paths.clear();
  walk(file, "", true);
  set_select(file);
  if (s.candidates.empty()) add_to(&s.candidates, file);
}

// Where the reference opening at `at` closes (a "$" or a finished mark outside brackets and
// quotes; a reference that opens with another one inside goes on after it): npos when none.
size_t ref_close(const std::string &t, size_t at) {
  int depth = 0;
  for (size_t i = at + 1; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '"') {
      const size_t q = t.find('"', i + 1);
      if (q == std::string::npos) return std::string::npos;
      i = q;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if ((c == '$' || c == done_mark) && depth == 0) {
      if (i != at + 1) return i;
      const size_t inner = ref_close(t, i);
      if (inner == std::string::npos) return std::string::npos;
      i = inner;
    }
  }
  return std::string::npos;
}

struct span {
  size_t open, close;
};
// The references of a text in order; false when one has no closing "$".
bool references(const std::string &t, std::vector<span> *out) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '"') {
      const size_t q = t.find('"', i + 1);
      if (q == std::string::npos) break;
      i = q;
    } else if (t[i] == '$' || t[i] == done_mark) {
      const size_t c = ref_close(t, i);
      if (c == std::string::npos) return false;
      out->push_back({i, c});
      i = c;
    }
  }
  return true;
}

// References the script resolves to numbers: they name no data to reach.
bool script_own(const std::string &content) {
  for (const char *w : {"FIELD ", "RELATION ", "PROMPT ", "INDEX "})
    if (rg_same_nocase(content, 0, w)) return true;
  return false;
}

// Calls at(i) for each position i of t outside brackets, quotes and inner references; at
// gives how many characters past i it has taken.
template <typename At>
void walk_top_level(const std::string &t, At at) {
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const char ch = t[i];
    if (ch == '"') {
      const size_t q = t.find('"', i + 1);
      if (q == std::string::npos) break;
      i = q;
    } else if (ch == '$' || ch == done_mark) {
      const size_t e = ref_close(t, i);
      if (e == std::string::npos) break;
      i = e;
    } else if (ch == '(' || ch == '[') {
      ++depth;
    } else if ((ch == ')' || ch == ']') && depth > 0) {
      --depth;
    } else if (depth == 0) {
      i += at(i);
    }
  }
}

// The top-level positions of a reference's text: "->" links and the " OF " of a link, outside
// brackets, quotes and inner references.
std::vector<std::string> links_of(const std::string &c) {
  std::vector<std::string> out;
  size_t from = 0;
  walk_top_level(c, [&](size_t i) -> size_t {
    if (c[i] != '-' || i + 1 >= c.size() || c[i + 1] != '>') return 0;
    out.push_back(c.substr(from, i - from));
    from = i + 2;
    return 1;
  });
  out.push_back(c.substr(from));
  return out;
}
size_t last_of(const std::string &link) {
  size_t found = std::string::npos;
  walk_top_level(link, [&](size_t i) -> size_t {
    if (rg_same_nocase(link, i, " OF ")) found = i;
    return 0;
  });
  return found;
}
// The file a link names ("" when it has no " OF "), in capitals.
std::string file_of(const std::string &link) {
  const size_t of = last_of(link);
  if (of == std::string::npos) return "";
  size_t a = link.find_first_not_of(' ', of + 4);
  std::string f;
  for (; a < link.size(); ++a) {
    const unsigned char c = static_cast<unsigned char>(link[a]);
    if (!(std::isalnum(c) || c == '_' || c >= 0x80)) break;
    f += static_cast<char>(c);
  }
  return rg_upper(f);
}

// The path from the selection file to file in the table: the text of the row that names the
// file, up to the "->" before it. alternatives: every "|" row may be used; otherwise such a row
// counts only when prompt 80 names the selection file and line holds the row's text.
bool path_in_table(const std::string &file, bool alternatives, const std::string &line,
                   std::string *path) {
  rg_state &s = rg();
  const std::string search = " OF " + file;
  const bool named = rg_upper(rg_trim(rg_line(80))) == rg_upper(s.select_file) && s.select_file[0];
  for (const std::string &row : s.paths) {
    const bool alt = row[0] == '|';
    const std::string text = alt ? row.substr(1) : row;
    if (alt && !alternatives) {
      const size_t all = text.find("->ALL OF");
      const std::string compared = text.substr(0, all);
      if (!named || rg_upper(line).find(compared) == std::string::npos) continue;
    }
    for (size_t hit = text.find(search); hit != std::string::npos;
         hit = text.find(search, hit + 1)) {
      const size_t after = hit + search.size();
      const char c = after < text.size() ? text[after] : '\0';
      if (c != '\0' && c != '$' && c != '-' && c != '|' && c != ' ') continue;
      const size_t arrow = text.rfind("->", hit);
      if (arrow == std::string::npos || arrow == 0) continue;
      *path = text.substr(0, arrow);
      return true;
    }
  }
  return false;
}

void count_miss() {
  rg_state &s = rg();
  uint8_t &n = s.miss_counts[s.candidate_pos];
  if (n < 255) ++n;
}

void show_check(const std::string &text, int32_t column) {
  msg_box_at(msg_default_no | msg_yes_no | msg_caution, text.substr(0, 99).c_str(), 16, column, "",
             "");
  unhelp();
  rg().repaint = 1;
}

// Every field of the selection file that has subfields and no subscript gets "(MULTI)".
void mark_multi(int16_t db, std::string *text) {
  rg_state &s = rg();
  const std::string select = rg_upper(s.select_file);
  const script::dictionary *d = script::current_dictionary();
  std::vector<span> refs;
  if (!d || select.empty() || !references(*text, &refs)) return;
  for (size_t k = refs.size(); k-- > 0;) {
    const span r = refs[k];
    std::string c = text->substr(r.open + 1, r.close - r.open - 1);
    if (script_own(c) || c.find('$') != std::string::npos) continue;
    std::string out;
    const std::vector<std::string> links = links_of(c);
    for (size_t i = 0; i < links.size(); ++i) {
      std::string link = links[i];
      const size_t of = last_of(link);
      if (of != std::string::npos && file_of(link) == select) {
        const std::string field = rg_trim(link.substr(0, of));
        script::dict_field f;
        if (!field.empty() && field.back() != ')' && d->field(db, select, field, &f) && f.multi) {
          link.insert(of, "(MULTI)");
          s.multi_seen = 1;
        }
      }
      out += (i ? "->" : "") + link;
    }
    text->replace(r.open + 1, r.close - r.open - 1, out);
  }
}

// The declarations of the form's variables (prompts 93 and 94) compiled.
void compile_declarations() {
  const std::vector<std::string> types = rg_lines(rg_pmt::var_types);
  const std::vector<std::string> names = rg_lines(rg_pmt::var_names);
  auto plain = [](const std::string &t) {
    return !t.empty() && static_cast<unsigned char>(t[0]) >= 1 &&
           static_cast<unsigned char>(t[0]) <= 127;
  };
  for (size_t m = 0; m < types.size() && !types[m].empty(); ++m) {
    if (!plain(types[m])) continue;
    const std::string n = m < names.size() ? names[m] : "";
    if (n.empty()) break;
    if (!plain(n)) continue;
    bas_compile_line(dict_db, (types[m] + " " + n).substr(0, 999).c_str(), 3);
  }
}

enum class outcome { done, next_try, final_miss };

struct pair {
  uint16_t source, target;  // target 0: total names, each declared
  int16_t mode;
  uint16_t types;  // prompt of the value types, 0 none
};
constexpr pair data_pairs[] = {{36, 37, 0, 0},   {41, 42, 0, body_types},
                               {41, 44, 1, 0},   {88, 89, 0, 0},
                               {96, 97, 0, 0},   {99, 100, 0, 0},
                               {121, 122, 0, 0}, {83, 84, 0, 0},
                               {85, 86, 0, 0},   {rg_pmt::total_names, 0, 0, 0}};
constexpr pair subtotal_pairs[] = {{63, 64, 0, 0}, {66, 67, 0, 0}, {72, 73, 0, 0}, {72, 74, 1, 0}};

bool is_if(const std::string &t) {
  for (size_t i = 0; i + 3 <= t.size(); ++i)
    if (rg_same_nocase(t, i, "IF ")) return i == 0 || t[i - 1] == ' ' || t[i - 1] == ':';
  return false;
}

// The lines of one pair: false when a miss ends the try (*out says how).
bool resolve_pair(PWS *w, const pair &p, bool final, outcome *out) {
  rg_state &s = rg();
  const int16_t db = static_cast<int16_t>(w->db_number);
  s.type_prompt = p.types;
  const std::vector<std::string> lines = rg_lines(p.source);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto m = static_cast<uint16_t>(i + 1);
    if (lines[i].empty()) continue;
    if (p.target == 0) {
      bas_compile_line(dict_db, ("double " + lines[i]).c_str(), 3);
      continue;
    }
    s.ref_type = 0;
    s.ref_size = 0;
    std::string text = lines[i].substr(0, 998);
    s.resolving = text;
    rg_insert_delims(db, &text);
    const uint8_t before = s.miss_counts[s.candidate_pos];
    if (text.find('$') != std::string::npos) {
      rg_expand_refs(w, dict_db, &text, p.mode);
      rg_relation_paths(db, &text);
    }
    const uint8_t after = s.miss_counts[s.candidate_pos];
    if (after > before) {
      rg_put(p.target, m, "");
      if (final) {
        s.select_file[0] = 0;
        *out = outcome::final_miss;
        return false;
      }
      if (after >= 2) {
        *out = outcome::next_try;
        return false;
      }
      continue;
    }
    rg_put(p.target, m, text);
    if (p.types) {
      int16_t kind = 0;
      uint16_t size = 0;
      if (!is_if(text)) {
        bas_compile_line(dict_db, text.c_str(), 3);
        bas_evaluate(&kind, &size);
      }
      rg_put(p.types, m,
             is_if(text) ? "9256" : rg_value_type(text, s.ref_type, s.ref_size, kind, size));
    }
  }
  return true;
}

uint16_t number_in(uint16_t prompt) {
  const long v = str_to_long(rg_line(prompt).c_str());
  return v > 0 && v < 65536 ? static_cast<uint16_t>(v) : 0;
}

// One try: the data pairs, then every subtotal's. The total names of the subtotals are kept in
// totals.
outcome resolve_pairs(PWS *w, bool final, std::vector<std::string> *totals) {
  rg_state &s = rg();
  outcome out = outcome::done;
  for (const pair &p : data_pairs)
    if (!resolve_pair(w, p, final, &out)) return out;
  if (s.miss_counts[s.candidate_pos]) return final ? outcome::final_miss : outcome::next_try;
  const int32_t count = fld_text_count(nullptr, rg_pmt::sub_store);
  for (int32_t k = 1; k <= count; ++k) {
    rg_load_subtot(static_cast<uint16_t>(k));
    for (const pair &p : subtotal_pairs)
      if (!resolve_pair(w, p, final, &out)) return out;
    for (const std::string &n : rg_lines(rg_pmt::sub_total_names))
      if (!n.empty()) totals->push_back(n);
    rg_store_subtot();
  }
  if (s.miss_counts[s.candidate_pos]) return final ? outcome::final_miss : outcome::next_try;
  return outcome::done;
}

// During a test compile the total names of the body and of every subtotal are declared.
void declare_totals(std::vector<std::string> totals) {
  rg_state &s = rg();
  std::vector<std::string> names;
  for (const std::string &n : rg_lines(rg_pmt::total_names))
    if (!n.empty()) names.push_back(n);
  names.insert(names.end(), totals.begin(), totals.end());
  if (names.empty()) return;
  std::string line = "double ";
  for (size_t i = 0; i < names.size(); ++i) line += (i ? "," : "") + names[i];
  rg_drop_declared(&line);
  if (line.empty()) return;
  ++s.decl_count;
  rg_put(rg_pmt::declarations, static_cast<uint16_t>(s.decl_count), line);
}

}  // namespace

void rg_choose_select() {
  rg_state &s = rg();
  s.paths.clear();
  const std::string named = rg_upper(rg_trim(rg_line(80).substr(0, 39)));
  if (!named.empty()) {
    if (listed(s.unreached, named)) {
      s.select_file[0] = 0;
      return;
    }
    select_own(named);
    rg_put(81, 1, s.select_file);
    return;
  }
  // The walk goes on after the first candidate that has not failed, or after the selection
  // file in force when every candidate has failed.
  std::string start;
  if (s.candidates == s.unreached) {
    start = s.select_file;
  } else {
    for (int i = 0; !entry(s.candidates, i).empty(); ++i)
      if (!listed(s.unreached, entry(s.candidates, i))) {
        start = entry(s.candidates, i);
        break;
      }
  }
  std::string key = key_name(start);
  if (!start.empty() && listed(s.unreached, rg_upper(start)) && !key.empty())
    key.back() = static_cast<char>(key.back() + 1);
  const std::string fixed = walk(key, start, false);
  if (!fixed.empty()) {
    set_select(fixed);
    if (s.candidates.empty()) add_to(&s.candidates, fixed);
  } else {
    // No further file with relation fields: the file passed over stays only when the
    // dictionary knows it (the key as raised above).
    uint8_t element[ix_element_max + 16];
    kind_key(element, text_kind, key);
    const int64_t at = s.vars_idx2 ? ixbest(dict_db, s.vars_idx2, element) : 0;
    if (at && get_u16le(element) == text_kind && !start.empty() &&
        name_of(element) == key_name(start)) {
      if (!s.select_file[0]) set_select(rg_upper(start));
    } else {
      s.select_file[0] = 0;
    }
  }
  rg_put(81, 1, s.select_file);
}

void rg_clear_selection() {
  rg_state &s = rg();
  s.unreached.clear();
  s.candidates.clear();
  s.select_file[0] = 0;
}

void rg_reset_tries() {
  rg_state &s = rg();
  s.candidate_pos = 0;
  s.miss_counts[0] = 0;
}

int32_t rg_current_misses() {
  const rg_state &s = rg();
  return s.miss_counts[s.candidate_pos];
}

void rg_relation_paths(int16_t db, std::string *text) {
  if (!text) return;
  rg_state &s = rg();
  const std::string entry_text = *text;
  const std::string line = s.resolving.empty() ? entry_text : s.resolving;
  std::vector<span> refs;
  if (!references(*text, &refs)) {
    show_check("Missing ending '$'.", 20);
    return;
  }
  const std::string select = rg_upper(s.select_file);
  bool missed = false, alternatives = false;
  for (size_t k = refs.size(); k-- > 0;) {
    const span r = refs[k];
    std::string c = text->substr(r.open + 1, r.close - r.open - 1);
    if (script_own(c)) continue;
    std::string file = file_of(links_of(c).front());
    if (file.empty()) {
      *text = entry_text;
      if (!s.of_quiet)
        msg_box_at(msg_yes_no | msg_caution, "FIELD OF FILE not properly specified.", 0, 0, "", "");
      return;
    }
    // While no selection file is assumed the first reference counts as unreachable.
    if (select.empty()) {
      count_miss();
      return;
    }
    if (file == select || file == "SCREEN" || file == "SYSTEM") continue;
    // Each path found leads to the head of the reference; a chain of rows builds several links.
    bool stop = false;
    for (int links = 0; links < static_cast<int>(rows_max) && file != select; ++links) {
      std::string path;
      if (path_in_table(file, alternatives, line, &path)) {
        c = path + "->" + c;
        file = file_of(links_of(c).front());
        continue;
      }
      add_to(&s.unreached, select);
      add_to(&s.candidates, select);
      s.multi_seen = 0;
      if (!missed) {
        missed = true;
        alternatives = true;
        if (path_in_table(file, true, line, &path)) {
          c = path + "->" + c;
          file = file_of(links_of(c).front());
          continue;
        }
      }
      count_miss();
      stop = true;
      break;
    }
    text->replace(r.open + 1, r.close - r.open - 1, c);
    if (stop) return;
  }
  mark_multi(db, text);
}

int16_t rg_check_relations(const std::string &chain, int16_t) {
  rg_state &s = rg();
  std::string c = rg_trim(chain);
  while (!c.empty() && (c.front() == '$' || c.front() == ' ')) c.erase(0, 1);
  while (!c.empty() && (c.back() == '$' || c.back() == ' ')) c.pop_back();
  c = rg_upper(c);
  const std::vector<std::string> links = links_of(c);
  add_to(&s.candidates, file_of(links.front()));
  for (size_t i = 0; i + 1 < links.size(); ++i) {
    const std::string &link = links[i];
    const size_t of = last_of(link);
    if (of == std::string::npos) continue;
    std::string field = rg_trim(link.substr(0, of));
    const std::string file = file_of(link), next = file_of(links[i + 1]);
    std::string sub;
    if (!field.empty() && field.back() == ')') {
      const size_t open = field.rfind('(');
      if (open != std::string::npos) {
        field = rg_trim(field.substr(0, open));
        sub = "()";
      }
    }
    const std::string ref = field + sub + " OF " + file;
    memory_module *r = field_entry(file, field);
    if (!r) {
      show_check("Relation not found; $" + ref + "$.", 20);
      return 1;
    }
    if (type_of(r) != relation_kind) {
      sb_free_module(r);
      show_check("Not a Relation; $" + ref + "$.", 20);
      return 1;
    }
    bool points = false;
    const int32_t n = fld_text_count(r, 3);
    for (int32_t e = 1; e <= n && !points; ++e)
      points = rg_upper(rg_text_of(fld_text(r, 3, static_cast<int16_t>(e)))).find(" OF " + next) !=
               std::string::npos;
    sb_free_module(r);
    if (!points) {
      show_check("$" + ref + "$ doesn't point to " + next + ".", 16);
      return 1;
    }
  }
  return 0;
}

std::string rg_value_type(const std::string &translation, int16_t dict_type, int16_t dict_size,
                          int16_t compiled_type, int32_t compiled_size) {
  if (is_if(translation)) return "9256";
  int32_t type = compiled_type, size = compiled_type ? compiled_size : 0;
  if (dict_type) {
    type = dict_type;
    if (dict_size) size = dict_size;
  }
  if (type == 9 && size == 0) size = 256;
  return type == 9 ? "9" + std::to_string(size) : std::to_string(type);
}

void rg_resolve_all(PWS *w) {
  if (!w) return;
  rg_state &s = rg();
  if (!s.select_file[0]) {
    str_copy("z", s.prev_select, sizeof s.prev_select - 1);
    s.candidate_pos = 0;
    s.multi_seen = 0;
    s.candidates.clear();
    s.unreached.clear();
    std::memset(s.miss_counts, 0, sizeof s.miss_counts);
    const std::string named = rg_upper(rg_trim(rg_line(80).substr(0, 39)));
    if (!named.empty()) s.candidates = named + ",";
    rg_choose_select();
  }
  rg_store_subtot();
  const uint16_t shown = number_in(rg_pmt::sub_shown);
  bool final = false;
  // Each pass resolves every line from the selection file it starts with; a file chosen during
  // a pass is resolved again by the next one.
  for (int passes = 0; passes <= tries_max + 2 && std::strcmp(s.select_file, s.prev_select) != 0;
       ++passes) {
    compile_declarations();
    str_copy(s.select_file, s.prev_select, sizeof s.prev_select - 1);
    for (;;) {
      std::vector<std::string> totals;
      const outcome o = resolve_pairs(w, final, &totals);
      if (o == outcome::done) {
        if (s.compiling) declare_totals(totals);
        break;
      }
      if (o == outcome::final_miss) break;
      rg_load_subtot(shown);
      rg_choose_select();
      if (s.select_file[0] && s.candidate_pos < tries_max) {
        ++s.candidate_pos;
        continue;
      }
      // The choice: the first try with the fewest missed texts.
      int best = 0;
      for (int i = 1; i <= s.candidate_pos; ++i)
        if (s.miss_counts[i] < s.miss_counts[best]) best = i;
      const std::string chosen = entry(s.candidates, best);
      if (chosen.empty()) {
        s.select_file[0] = 0;
        break;
      }
      rg_put(81, 1, chosen);
      s.unreached.clear();
      s.candidates.clear();
      s.miss_counts[0] = 0;
      s.candidate_pos = 0;
      select_own(chosen);
      str_copy(s.select_file, s.prev_select, sizeof s.prev_select - 1);
      final = true;
    }
    if (!s.select_file[0] && !s.candidates.empty()) {
      const std::string line = s.resolving;
      s.resolving.clear();
      std::string text =
          "Can't resolve:\xFE{" + line + "}\xFEwhen selecting from file: {" + s.prev_select + "}";
      if (text.size() > 999) text.resize(999);
      msg_box_at(msg_yes_no | msg_caution, text.c_str(), 0, 0, "", "");
      unhelp();
      s.candidates.clear();
      s.unreached.clear();
      rg_load_subtot(shown);
      return;
    }
    rg_load_subtot(shown);
  }
  s.resolving.clear();
}

std::string rg_eof_test(PWS *w, int16_t db, uint16_t prompt, uint16_t line) {
  rg_state &s = rg();
  const uint16_t multi = s.multi_seen;
  std::string text = rg_line(prompt, line).substr(0, 998);
  sb_next_database(nullptr, db, 0);
  rg_insert_delims(db, &text);
  if (text.find('$') == std::string::npos) {
    s.multi_seen = multi;
    return "";
  }
  s.in_eof_test = 1;
  s.resolving = text;
  rg_expand_refs(w, db, &text, 0);
  if (!text.empty()) rg_relation_paths(db, &text);
  s.resolving.clear();
  s.in_eof_test = 0;
  s.multi_seen = multi;
  return text;
}

void get_eof_test(uint16_t db, char *out, uint16_t prompt, uint16_t line) {
  if (!out) return;
  PWS *w = pws_preamble();
  const std::string t = w ? rg_eof_test(w, static_cast<int16_t>(db), prompt, line) : "";
  str_copy(t.c_str(), out, static_cast<int32_t>(rg_eof_test_max - 1));
}
