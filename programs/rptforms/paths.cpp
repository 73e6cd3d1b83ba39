// Two services of the report-program generator: a long condition line written as several
// program lines of the form file (broken after each AND and OR), and the relation path that
// leads from one record file to another in the dictionary's chains.
#include <cstring>
#include <functional>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/basic.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "record/index_key.h"
#include "record/record.h"
#include "rptforms.h"

namespace {

constexpr char and_op[] = " AND ";
constexpr char or_op[] = " OR ";
constexpr char crlf[] = "\r\n";
constexpr int16_t relation_kind = 11;
constexpr size_t search_max = 59;
constexpr size_t path_max = 79;

// Gives the form that rg_path_between passes to rg_vars_key: blanks cut from both ends, then each
// byte turned to capitals. Only the space character is trimmed. A null pointer or a text of blanks
// gives an empty string.
std::string capitals_trimmed(const char *t) {
  std::string s = t ? t : "";
  const size_t a = s.find_first_not_of(' ');
  s = a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Works on a condition that holds both operators and leaves every other line as it is. It takes
// the first AND and the first OR, and the later of the two becomes the split: "IF A AND B OR C."
// turns into "IF (A AND B) OR (C).". The last character, here the full stop, stays outside the
// brackets.
void rg_bracket_line(std::string *line) {
  std::string &l = *line;
  const size_t a = l.find(and_op), o = l.find(or_op);
  if (a == std::string::npos || o == std::string::npos || l.size() < 4) return;
  const bool or_later = o > a;
  const size_t at = or_later ? o : a;
  const size_t len = or_later ? std::strlen(or_op) : std::strlen(and_op);
  // The line's end: before the " &" that continues the condition, else before its last
  // character.
  const size_t end =
      l.size() >= 2 && l.compare(l.size() - 2, 2, " &") == 0 ? l.size() - 2 : l.size() - 1;
  // A line ending in " OR &" has nothing after its operator: the operator's closing blank is also
  // the blank of " &", so end falls one short of at + len and no brackets are added.
  if (end < at + len) return;
  // The four inserts run from right to left, so each offset worked out above is still valid when
  // it is used.
  l.insert(end, ")");
  l.insert(at + len, "(");
  l.insert(at, ")");
  // The opening bracket goes to a fixed place, after a lead of three characters such as "IF ".
  l.insert(3, "(");
}

// Brackets the caller's line in place, then writes it piece by piece through rg2_out. "IF (A AND
// B) OR (C)." goes out as "IF (A AND &", "  B) OR &" and "  (C).", each behind the tag prefix.
// Returns 1 at the first write that reports failure, leaving the earlier pieces written, and 0
// once the last piece is out.
int16_t rg2_breakup_line(std::string *line) {
  rg_bracket_line(line);
  const std::string prefix = rg_tag_field("CODE") + " ";
  std::string rest = *line;
  bool first = true;
  for (;;) {
    // The nearer operator decides the cut, and the cut lies behind it, so the operator and its
    // closing blank end the piece and the "&" follows that blank.
    const size_t a = rest.find(and_op), o = rest.find(or_op);
    size_t cut = std::string::npos;
    if (a != std::string::npos && (o == std::string::npos || a < o))
      cut = a + std::strlen(and_op);
    else if (o != std::string::npos)
      cut = o + std::strlen(or_op);
    const std::string piece = cut == std::string::npos ? rest : rest.substr(0, cut);
    // An operator at the very end of the line also counts as the last piece; otherwise a "&" would
    // promise a continuation that is empty.
    const bool last = cut == std::string::npos || cut >= rest.size();
    const std::string out = prefix + (first ? "" : "  ") + piece + (last ? crlf : "&\r\n");
    if (rg2_out(out.c_str())) return 1;
    if (last) return 0;
    rest = rest.substr(cut);
    first = false;
  }
}

// Finds the first relation chain of from that leads into to and returns the part before that step,
// at most 79 characters. A file reaches itself by its own name, compared without regard to case.
// An empty result means that no path was found or that the dictionary index is not open.
std::string rg_path_between(const std::string &from, const std::string &to) {
  if (str_compare_nocase(from.c_str(), to.c_str()) == 0) return from.substr(0, path_max);
  rg_state &s = rg();
  if (!s.vars_idx1) return "";
  std::string search = " OF " + to;
  if (search.size() > search_max) search.resize(search_max);
  // The relation fields of the file, as the dictionary's first index lists its fields (file,
  // then field name).
  const std::vector<uint8_t> key = rg_vars_key(capitals_trimmed(from.c_str()).c_str(), "");
  // Only the file part of the key is copied and the rest stays zero, so the search starts from the
  // file name alone. The loop compares the same number of bytes and ends at the first entry of
  // another file.
  uint8_t element[ix_element_max + 16] = {};
  std::memcpy(element, key.data(), rg_vars_file_chars);
  const uint16_t table = dadfil(rec_db_tmpidx, rg_vars_table);
  for (int64_t at = ixbest(rec_db_tmpidx, s.vars_idx1, element);
       at && std::memcmp(element, key.data(), rg_vars_file_chars) == 0;
       at = ixstep(rec_db_tmpidx, s.vars_idx1, element, 1)) {
    memory_module *r = rcredf(rec_db_tmpidx, low_word(at), high_word(at), table);
    if (!r) continue;
    const auto *raw = reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_type_item, 2));
    const auto *flags = reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_flag_item, 2));
    std::string found;
    // Fields of another kind and hidden ones get a count of zero rather than a continue, so the
    // loop below is skipped but the record is still released.
    const int32_t n = get_u16le(raw) == relation_kind && !(get_u16le(flags) & rg_vars_hidden)
                          ? fld_text_count(r, 3)
                          : 0;
    for (int32_t e = 1; e <= n && found.empty(); ++e) {
      const char *t = fld_text(r, 3, static_cast<int16_t>(e));
      if (static_cast<unsigned char>(t[0]) == 0xFF) continue;
      const std::string chain = rg_text_of(t);
      const size_t hit = chain.find(search);
      if (hit == std::string::npos) continue;
      // Marks in front of the chain are not part of the path. With to as INVOICE, "$LINES->ORDER
      // OF INVOICE" has start 1, hit 13 and arrow 6, which gives "LINES".
      const size_t start = chain.find_first_not_of("| $");
      if (start == std::string::npos) continue;
      // The path ends before the "->" that leads into the file searched for.
      const size_t arrow = chain.rfind("->", hit);
      if (arrow == std::string::npos || arrow == 0 || arrow < start) continue;
      found = chain.substr(start, arrow - start);
    }
    // found is a copy, so the record can be released here on every pass, before the result is
    // looked at.
    sb_free_module(r);
    if (!found.empty()) return found.size() > path_max ? found.substr(0, path_max) : found;
  }
  return "";
}

// The form for callers with plain buffers. No size is passed, so out must have room for 80 bytes:
// 79 characters of path and the closing zero. Null names count as empty ones, and finding no path
// leaves an empty string in out.
void path_between(const char *from, const char *to, char *out) {
  if (!out) return;
  const std::string p = rg_path_between(from ? from : "", to ? to : "");
  std::memcpy(out, p.c_str(), p.size() + 1);
}

int16_t rg2_breakup_line_export(char *line, char *) {
  if (!line) return 0;
  // The caller's buffer is not grown: the bracketed line is written, the text stays as it was.
  std::string l = rg_text_of(line);
  return rg2_breakup_line(&l);
}

namespace {

// Whether name occurs in text as a declared name: followed by the end, a blank, a comma or a
// line mark, or by "(" for a function and "[" for an array.
bool declared_in(const std::string &text, const std::string &name, bool function, bool array) {
  // An empty name would match at every position, so it is turned away first.
  if (name.empty()) return false;
  // A hit inside a longer name does not end the search. "QTY" in "INTEGER QTY2,QTY" is first met
  // before the "2", then again at the end of the text, which counts.
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const size_t after = at + name.size();
    if (after >= text.size()) return true;
    const char c = text[after];
    if (c == ' ' || c == ',' || c == '\xFF' || (function && c == '(') || (array && c == '['))
      return true;
  }
  return false;
}

}  // namespace

// Takes a declaration, a type followed by names between commas, and leaves out the names that
// known already declares. "REAL A,B[5],C" with "REAL B[5]" known becomes "REAL A,C". A line
// without a blank comes back unchanged, and one whose names are all known comes back empty.
std::string rg_drop_declared(const std::string &line, const std::vector<std::string> &known) {
  const size_t blank = line.find(' ');
  if (blank == std::string::npos) return line;
  const std::string type = line.substr(0, blank);
  size_t at = line.find_first_not_of(' ', blank);
  // The names as they stand between the commas, and whether each one stays.
  std::vector<std::string> kept;
  while (at != std::string::npos && at < line.size()) {
    const size_t comma = line.find(',', at);
    const std::string item =
        line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    const size_t first = item.find_first_not_of(' ');
    // The bare name, up to 39 characters, serves only for the comparison; item keeps its blanks
    // and dimensions and is what goes back into the line.
    std::string name = first == std::string::npos ? "" : item.substr(first, 39);
    bool function = false, array = false;
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      // A blank ends the name just as "[" does and also allows an array match, so "QTY [5]" is
      // recognised when "QTY[5]" is known.
      if (c == '[' || c == ' ') {
        array = true;
        name.resize(i);
        break;
      }
      // Empty parentheses stay part of the name, so "F()" is looked up whole, while "F(X)" is cut
      // to "F" and may match a known "F(".
      if (c == '(' && (i + 1 >= name.size() || name[i + 1] != ')')) {
        function = true;
        name.resize(i);
        break;
      }
    }
    bool found = false;
    for (const std::string &k : known)
      if (declared_in(k, name, function, array)) {
        found = true;
        break;
      }
    if (!found) kept.push_back(item);
    at = comma == std::string::npos ? std::string::npos : comma + 1;
  }
  if (kept.empty()) return "";
  std::string out = type + line.substr(blank, line.find_first_not_of(' ', blank) - blank);
  for (size_t i = 0; i < kept.size(); ++i) out += (i ? "," : "") + kept[i];
  return out;
}

void rg_drop_declared(std::string *line) {
  std::vector<std::string> known = rg_lines(rg_pmt::declarations);
  for (const std::string &v : rg_lines(rg_pmt::var_names)) known.push_back(v);
  *line = rg_drop_declared(*line, known);
}

// Reads the typed index as "FILE, INDEX" or "INDEX OF FILE", the comma taking precedence; a bare
// name belongs to the select file. The checks run in order (index exists, path exists, sort value
// set) and the first that fails gives the message. An empty result means no objection. The lookups
// come in as functions, so the result depends on the arguments alone.
std::string rg_index_message(const std::string &typed, const std::string &select_file,
                             bool sort_set, const std::function<bool(const std::string &)> &known,
                             const std::function<std::string(const std::string &)> &path_to) {
  std::string index = typed, file = select_file;
  const size_t comma = typed.find(',');
  const size_t of = typed.find(" OF ");
  if (comma != std::string::npos) {
    file = typed.substr(0, comma);
    const size_t name = typed.find_first_not_of(' ', comma + 1);
    index = name == std::string::npos ? "" : typed.substr(name);
  } else if (of != std::string::npos) {
    index = typed.substr(0, of);
    file = typed.substr(of + 4);
  }
  // The texts made with the typed names are held to 79 characters; the fixed one stays whole.
  if (!known("INDEX " + index + " OF " + file))
    return ("Index " + index + " of file " + file + " Doesn't exist.").substr(0, 79);
  if (path_to(file).empty())
    return ("No path between " + file + " and " + select_file + ".").substr(0, 79);
  // The message's literal is broken after \xFE because the "f" of "file" is a hexadecimal digit
  // and would otherwise be read as part of the escape.
  if (file != select_file && !sort_set)
    return "Index file is different from select\xFE"
           "file, so you must also set a sort\xFE"
           "value in {Sort Data On}.";
  return "";
}

void rg_resolve_index() {
  PWS *w = pws_preamble();
  if (!w) return;
  const std::string typed = rg_line(82);
  if (typed.empty()) return;
  rg_state &s = rg();
  // The select file is taken from its prompt only while the state holds none, and it stays in the
  // state afterwards.
  if (!s.select_file[0]) str_copy(rg_line(80).substr(0, 39).c_str(), s.select_file, 39);
  const std::string select = s.select_file;
  const int16_t db = w->db_number;
  bool sort_set = false;
  for (const std::string &l : rg_lines(rg_pmt::sort_segments)) sort_set = sort_set || !l.empty();
  const std::string text = rg_index_message(
      typed, select, sort_set,
      [&](const std::string &name) { return bas_lookup_name(db, name.c_str()) != 0; },
      [&](const std::string &file) { return rg_path_between(file, select); });
  if (!text.empty()) msg_box_at(msg_framed | msg_caution, text.c_str(), 0, 0, "", "");
}
