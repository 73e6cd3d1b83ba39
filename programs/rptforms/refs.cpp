// The expansion of a data line's references ("$FIELD OF FILE$") through the dictionary "rep
// vars" into a script expression, and the text scanners the resolution uses.
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "record/index_key.h"
#include "record/record.h"
#include "report/script/script.h"
#include "rptforms.h"
#include "text.h"

namespace {

constexpr char done_mark = '\x05';     // a reference already expanded
constexpr char percent_mark = '\x06';  // a "%" while the references are expanded
constexpr size_t file_max = 19, phrase_max = 79, subscript_max = 59, hot_id_max = 39;
constexpr int16_t tmp_db = rec_db_tmpidx;

void replace_all(std::string &t, const std::string &from, const std::string &to) {
  if (from.empty()) return;
  for (size_t at = t.find(from); at != std::string::npos; at = t.find(from, at + to.size()))
    t.replace(at, from.size(), to);
}

// The end (exclusive) of a quoted text that begins at at ('"'): past its closing quote, or the
// text's end.
size_t past_quote(const std::string &t, size_t at) {
  const size_t q = t.find('"', at + 1);
  return q == std::string::npos ? t.size() : q + 1;
}

// The next reference at or after from: its opening and closing "$"; false when there is none.
// Quoted text is skipped; inside a reference brackets nest and a "$" within them does not close.
bool next_reference(const std::string &t, size_t from, size_t *open, size_t *close) {
  size_t i = from;
  while (i < t.size()) {
    if (t[i] == '"') {
      i = past_quote(t, i);
      continue;
    }
    if (t[i] == '$') break;
    ++i;
  }
  if (i >= t.size()) return false;
  int depth = 0;
  for (size_t j = i + 1; j < t.size(); ++j) {
    const char c = t[j];
    if (c == '"') {
      j = past_quote(t, j) - 1;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (depth) --depth;
    } else if (c == '$' && depth == 0) {
      *open = i;
      *close = j;
      return true;
    }
  }
  return false;
}

// The last "->" of a chain outside brackets, npos when none.
size_t last_arrow(const std::string &t) {
  int depth = 0;
  size_t found = std::string::npos;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    const char c = t[i];
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth) --depth;
    if (c == '-' && t[i + 1] == '>' && depth == 0) found = i;
  }
  return found;
}

// A field phrase split into the phrase and its bracketed subscript at the end.
void split_subscript(std::string *phrase, std::string *subscript) {
  subscript->clear();
  std::string p = rg_trim(*phrase);
  if (p.empty() || p.back() != ')') return;
  int depth = 0;
  for (size_t i = p.size(); i-- > 0;) {
    if (p[i] == ')') ++depth;
    if (p[i] == '(' && --depth == 0) {
      *subscript = p.substr(i, subscript_max);
      *phrase = rg_trim(p.substr(0, i));
      return;
    }
  }
}

std::string element_text(memory_module *r, int16_t field, int16_t element = 1) {
  return rg_text_of(fld_text(r, field, element));
}

// The script value type code and size of a dictionary field type.
void value_type(int16_t type, int16_t *code, int16_t *size) {
  static const struct {
    int16_t type, code, size;
  } types[] = {{1, 2, 1}, {2, 3, 2},  {3, 5, 4}, {11, 5, 4}, {4, 6, 8}, {5, 7, 4},
               {6, 8, 8}, {7, 10, 0}, {8, 9, 0}, {10, 4, 2}, {12, 4, 2}};
  *code = *size = 0;
  for (const auto &t : types)
    if (t.type == type) {
      *code = t.code;
      *size = t.size;
    }
}

// A database's own definition of file lists field in its field 2.
bool defined_in(int16_t db, const std::string &file, const std::string &field) {
  uint16_t number = 0;
  memory_module *def = dadfilEX(db, file.c_str(), &number);
  if (!def) return false;
  bool found = false;
  const int32_t n = fld_text_count(def, 2);
  for (int32_t e = 1; e <= n && !found; ++e)
    found = str_compare_nocase(rg_trim(element_text(def, 2, static_cast<int16_t>(e))).c_str(),
                               field.c_str()) == 0;
  sb_free_module(def);
  return found;
}

// A reference the dictionary does not hold, known to a database's own definitions: the
// dictionary's database first, then databases 1, 2, ... while they have a name index (at most
// to 25).
bool known_to_databases(int16_t db, const std::string &file, const std::string &field) {
  if (defined_in(db, file, field)) return true;
  for (int32_t n = 1; n <= 25; ++n) {
    const int16_t next = sb_next_database(nullptr, n, 0);
    if (next <= 0) break;
    if (next != db && defined_in(next, file, field)) return true;
  }
  return false;
}

// What one call of the expansion has recorded: the dictionary's mask and title, and whether
// a "(-1)" reference was expanded.
struct expansion {
  std::string mask, title, hot_id;
  bool mask_set = false, title_set = false;
  bool last_subfield = false;  // a reference from the first "(-1)" on takes field 11
  bool last_expanded = false;
  bool first_hot = true;  // mode 1: the next reference expanded is the hot-spot one
  int expanded = 0;
};

}  // namespace

memory_module *rg_vars_entry(const std::string &file, const std::string &field) {
  rg_state &s = rg();
  if (!s.vars_idx1) return nullptr;
  const uint16_t table = dadfil(tmp_db, rg_vars_table);
  const std::vector<uint8_t> key = rg_vars_key(file.c_str(), field.c_str());
  constexpr int ident = rg_vars_file_chars + rg_vars_field_chars;
  uint8_t element[ix_element_max + 16] = {};
  std::memcpy(element, key.data(), ident);
  for (int64_t at = ixstep(tmp_db, s.vars_idx1, element, 0);
       at && std::memcmp(element, key.data(), ident) == 0;
       at = ixstep(tmp_db, s.vars_idx1, element, 1)) {
    memory_module *r = rcredf(tmp_db, low_word(at), high_word(at), table);
    if (!r) continue;
    const uint16_t flags =
        get_u16le(reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_flag_item, 2)));
    if (!(flags & rg_vars_hidden)) return r;
    sb_free_module(r);
  }
  return nullptr;
}

size_t rg_find_of(const std::string &text, size_t end, size_t back) {
  if (end > text.size()) end = text.size();
  const size_t first = end > back ? end - back : 0;
  // The quoted parts of the text, which hide an " OF ".
  std::vector<bool> quoted(text.size(), false);
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '"') {
      const size_t e = past_quote(text, i);
      for (size_t k = i; k < e; ++k) quoted[k] = true;
      i = e - 1;
    }
  for (size_t i = end; i-- > first;)
    if (i + 4 <= end && !quoted[i] && rg_same_nocase(text, i, " OF ")) return i;
  if (!rg().of_quiet)
    msg_box_at(msg_framed | msg_query | msg_caution, "FIELD OF FILE not properly specified.", 0, 0,
               "", "");
  return std::string::npos;
}

size_t rg_find_outside(char c, const std::string &text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == 0 || b == 0xFF) return 0;
    if (b == '(' || b == '[') {
      const size_t n = rg_match_pair(text.c_str() + i);
      if (n) {
        i += n - 1;
        continue;
      }
    }
    if (text[i] == c) return i + 1;
  }
  return 0;
}

size_t rg_find_arrow(const std::string &text) {
  int depth = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == '$') return 0;
    if (c == '"') {
      i = past_quote(text, i) - 1;
      continue;
    }
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth) --depth;
    if (c == '-' && text[i + 1] == '>' && depth == 0) return i + 1;
  }
  return 0;
}

size_t rg_match_pair(const char *text) {
  if (!text || !*text) return 0;
  const char open = text[0];
  const char close = open == '(' ? ')' : open == '[' ? ']' : open;
  int depth = 1;
  for (size_t i = 1; text[i]; ++i) {
    const char c = text[i];
    if (c == '"' && open != '"') {
      const char *q = std::strchr(text + i + 1, '"');
      if (!q) return 0;
      i = static_cast<size_t>(q - text);
      continue;
    }
    if (c == close) {
      if (--depth == 0) return i + 1;
    } else if (c == open) {
      ++depth;
    }
  }
  return 0;
}

int rg_in_reference(const std::string &text, size_t position) {
  if (position > text.size()) position = text.size();
  // The last "(" or "[" not closed before the position.
  std::vector<size_t> opened;
  for (size_t i = 0; i < position; ++i) {
    if (text[i] == '(' || text[i] == '[') opened.push_back(i);
    if ((text[i] == ')' || text[i] == ']') && !opened.empty()) opened.pop_back();
  }
  const size_t from = opened.empty() ? 0 : opened.back() + 1;
  int dollars = 0;
  for (size_t i = from; i < position; ++i) dollars += text[i] == '$';
  return dollars % 2;
}

void rg_mark_self(const std::string &file, const std::string &field, std::string *text) {
  std::string &t = *text;
  const std::string want_file = rg_upper(rg_trim(file)), want_field = rg_upper(rg_trim(field));
  size_t open = 0, close = 0;
  for (size_t from = 0; next_reference(t, from, &open, &close);) {
    const std::string ref = rg_upper(t.substr(open + 1, close - open - 1));
    from = close + 1;
    size_t of = std::string::npos;
    for (size_t i = ref.size(); i-- > 0;)
      if (rg_same_nocase(ref, i, " OF ")) {
        of = i;
        break;
      }
    if (of == std::string::npos) continue;
    std::string phrase = ref.substr(0, of), subscript;
    split_subscript(&phrase, &subscript);
    if (rg_trim(ref.substr(of + 4)) != want_file || rg_trim(phrase) != want_field) continue;
    t[open] = t[close] = done_mark;
  }
}

void rg_mark_self(memory_module *record, std::string *text) {
  if (!record || !text) return;
  rg_mark_self(element_text(record, 1), element_text(record, 2), text);
}

void rg_expand_refs(PWS *w, int16_t db, std::string *text, int16_t mode) {
  rg_state &s = rg();
  std::string t = *text;
  for (char &c : t)
    if (c == '%') c = percent_mark;
  expansion x;
  x.last_subfield = s.in_eof_test != 0;
  size_t from = 0, inserted_end = 0;
  size_t open = 0, close = 0;
  bool ended = false;
  while (!ended && next_reference(t, from, &open, &close)) {
    const std::string ref = t.substr(open + 1, close - open - 1);
    // The script's own references stay; "$DATA " loses its word.
    bool own = false;
    for (const char *word : {"FIELD ", "RELATION ", "PROMPT ", "INDEX "})
      own = own || rg_same_nocase(ref, 0, word);
    if (own) {
      from = close + 1;
      continue;
    }
    if (rg_same_nocase(ref, 0, "DATA ")) {
      t.erase(open + 1, 5);
      from = close + 1 - 5;
      if (inserted_end > open) inserted_end -= 5;
      continue;
    }
    if (open < inserted_end) {
      // Inside an expression this call has just put in: left as it stands.
      from = close + 1;
      continue;
    }
    const std::string before = t.substr(0, open), after = t.substr(close + 1);
    const std::string whole = rg_upper(ref);
    const size_t arrow = last_arrow(whole);
    const std::string prefix = arrow == std::string::npos ? "" : whole.substr(0, arrow);
    const std::string link = arrow == std::string::npos ? whole : whole.substr(arrow + 2);
    const size_t of = rg_find_of(link, link.size(), link.size());
    if (of == std::string::npos) {
      t = before;
      ended = true;
      break;
    }
    const std::string file = rg_trim(link.substr(of + 4)).substr(0, file_max);
    std::string phrase = rg_trim(link.substr(0, of)).substr(0, phrase_max), subscript;
    split_subscript(&phrase, &subscript);
    // The subscript written on the chain's last relation field.
    std::string chain_subscript;
    if (!prefix.empty()) {
      rg_check_relations(prefix, db);
      const size_t last = last_arrow(prefix);
      std::string chain_link = last == std::string::npos ? prefix : prefix.substr(last + 2);
      const size_t chain_of = rg_find_nocase(chain_link, " OF ");
      std::string chain_field =
          chain_of == std::string::npos ? chain_link : chain_link.substr(0, chain_of);
      split_subscript(&chain_field, &chain_subscript);
    }

    if (file == "SCREEN") {
      const std::string expanded = "$$prompt " + std::string(phrase.size() < 2 ? "0" : "") +
                                   phrase + " of rg_report$" + subscript + " of screen$";
      t = before + expanded + after;
      from = inserted_end = open + expanded.size();
      continue;
    }

    if (!rg_may_report_on(file)) {
      // A file the user may not list stays unresolved, as in the lookup window.
      const std::string m = "You may not report on file " + file;
      msg_box_at(msg_default_no | msg_framed | msg_query | msg_caution, m.c_str(), 16, 20, "", "");
      s.repaint = 1;
      from = close + 1;
      continue;
    }
    memory_module *r = rg_vars_entry(file, phrase);
    if (!r) {
      if (!known_to_databases(db, file, phrase)) {
        const std::string m =
            "Field not found; $" + phrase + (subscript.empty() ? "" : "()") + " OF " + file + "$.";
        msg_box_at(msg_default_no | msg_framed | msg_query | msg_caution, m.c_str(), 16, 20, "",
                   "");
        s.repaint = 1;
      }
      from = close + 1;
      continue;
    }

    // The dictionary's mask, title and value type.
    if (!x.mask_set && !element_text(r, 7).empty()) {
      x.mask = element_text(r, 7);
      x.mask_set = true;
    }
    if (!x.title_set && !element_text(r, 6).empty()) {
      x.title = element_text(r, 6);
      x.title_set = true;
    }
    if (s.ref_type == 0) {
      const int16_t type = static_cast<int16_t>(
          get_u16le(reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_type_item, 2))));
      value_type(type, &s.ref_type, &s.ref_size);
    }
    // Subscripts.
    const std::string multi = rg_trim(element_text(r, 8));
    const bool subfields = !multi.empty() && rg_upper(multi) != "N";
    const bool selected = s.select_file[0] && rg_upper(rg_trim(s.select_file)) == file;
    if (subfields) {
      s.multi_seen = 1;
      if (selected && chain_subscript.empty() && !prefix.empty()) chain_subscript = "(MULTI)";
      if (selected && subscript.empty()) subscript = chain_subscript;
      const std::string written = rg_upper(subscript);
      if (written.empty() || written == "(MULTI)" || written == "($SUBFIELD$)" ||
          written == "$SUBFIELD$")
        subscript = "(MULTI)";
    } else {
      subscript.clear();
    }
    if (whole.find("(-1)") != std::string::npos) {
      x.last_subfield = true;
      x.last_expanded = true;
      s.ref_type = 9;
      s.ref_size = 0;
    }

    // The expression.
    std::string expr;
    bool alone = false;  // the text becomes the expression alone
    if (x.last_subfield) {
      expr = element_text(r, 11);
      if (expr.empty()) {
        sb_free_module(r);
        t = s.in_eof_test ? "" : before;
        ended = true;
        break;
      }
      alone = true;
    } else if (mode == 1 && x.first_hot) {
      x.first_hot = false;
      expr = element_text(r, 12);
      if (expr.empty()) expr = phrase + " OF " + file;
      x.hot_id = element_text(r, 13);
      if (x.hot_id.empty()) x.hot_id = file;
      x.hot_id = x.hot_id.substr(0, hot_id_max);
      alone = true;
      for (const char *m : {"((MULTI*2)-1)", "(MULTI*2)", "(MULTI)"})
        if (expr.find(m) != std::string::npos) {
          subscript = m;
          break;
        }
    } else {
      expr = element_text(r, 5);
      if (expr.empty()) {
        sb_free_module(r);
        ++x.expanded;
        from = close + 1;
        continue;
      }
    }
    ++x.expanded;
    replace_all(expr, "$FIELD$", phrase + subscript + " OF " + file);
    for (bool again = true; again;) {
      again = false;
      for (const char *m : {"($SUBFIELD$)", "(multi*2)", "(multi)"}) {
        const size_t at = expr.find(m);
        if (at == std::string::npos) continue;
        const std::string by = !subscript.empty()
                                   ? subscript
                                   : (std::strcmp(m, "(multi*2)") == 0 ? "(MULTI*2)" : "(MULTI)");
        expr.replace(at, std::strlen(m), by);
        again = by.find(m) == std::string::npos;
      }
    }
    if (!prefix.empty() && !subscript.empty() && expr.find(subscript) == std::string::npos) {
      size_t last_of = std::string::npos;
      for (size_t i = expr.size(); i-- > 0;)
        if (rg_same_nocase(expr, i, " OF ")) {
          last_of = i;
          break;
        }
      if (last_of != std::string::npos) expr.insert(last_of, subscript);
    }
    // The declarations the expression needs.
    const int32_t lines = fld_text_count(r, 10);
    for (int32_t e = 1; e <= lines; ++e) {
      std::string d = element_text(r, 10, static_cast<int16_t>(e));
      if (d.empty()) continue;
      bas_compile_line(tmp_db, d.c_str(), 3);
      if (s.compiling) {
        rg_drop_declared(&d);
        if (!d.empty()) rg_put(rg_pmt::declarations, static_cast<uint16_t>(++s.decl_count), d);
      }
    }
    rg_insert_delims(db, &expr);
    rg_mark_self(r, &expr);
    sb_free_module(r);
    // A chain before the reference: put in front of the expansion while a selection file is
    // assumed (the relation paths then complete it).
    if (!prefix.empty() && s.select_file[0] && expr.find(prefix) == std::string::npos)
      expr = "$" + prefix + "$->" + expr;
    if (alone) {
      t = expr;
      from = inserted_end = expr.size();
    } else {
      t = before + expr + after;
      from = open;
      inserted_end = open + expr.size();
    }
  }

  for (char &c : t) {
    if (c == percent_mark) c = '%';
    if (c == done_mark) c = '$';
  }
  if (x.last_expanded && t.find("(-1)") == std::string::npos) {
    const size_t of = rg_find_nocase(t, " OF ");
    if (of != std::string::npos) {
      size_t at = of;
      if (at > 0 && t[at - 1] == ')') {
        int depth = 0;
        for (size_t i = at; i-- > 0;) {
          if (t[i] == ')') ++depth;
          if (t[i] == '(' && --depth == 0) {
            t.erase(i, at - i);
            at = i;
            break;
          }
        }
      }
      t.insert(at, "(-1)");
    }
  }
  if (mode == 1) t += "," + (x.expanded ? x.hot_id : std::string());
  *text = t;

  // The default mask and title of the line being edited.
  const std::string mask = x.mask_set                                       ? x.mask
                           : rg_find_nocase(t, "DATE") != std::string::npos ? "' /  / '"
                                                                            : "#,###,###.##";
  // Only the line being left fills them: the expansion of the other lines while the whole form
  // is resolved would otherwise give this line their masks and titles.
  if (!w || !w->input_buf[0] || !rg().resolving.empty()) return;
  const uint16_t line = w->cur_line;
  const uint16_t p = w->cur_prompt;
  const uint16_t mask_prompt = p == 36 ? 38 : p == 41 ? 46 : p == 72 ? 76 : 0;
  if (mask_prompt && rg_line(mask_prompt, line).empty()) rg_put(mask_prompt, line, mask);
  if (p == 41 && x.title_set && rg_line(49, line).empty()) rg_put(49, line, x.title);
}
