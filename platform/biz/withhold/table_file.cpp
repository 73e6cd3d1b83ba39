// Reading and checking a withholding table file: lines of a keyword and its values, grouped
// under "jurisdiction" lines; the whole file is checked before any of it is used.
#include <cstring>
#include <sstream>

#include "biz/withhold.h"
#include "platform/biz/withhold/table.h"

namespace {

// Turns the text of a table file into wh_table blocks, or into the first fault with its line.
// wh_parse_tables splits the text into words and passes each non-blank line to read_line, which
// opens a table on a "jurisdiction" line and otherwise fills the last one opened. Helpers throw a
// fault wherever something does not read, and the one catch in wh_parse_tables drops the tables
// gathered so far. Checks that need a complete jurisdiction wait for finish, called when the next
// one opens and at the end of the text.
constexpr int64_t max_cents = 100000000000000LL;  // a trillion dollars: past it nothing reads
constexpr int32_t max_per_year = 366;

// Left at 0, line makes wh_parse_tables report the line being read; finish sets it, because its
// fault belongs to an earlier line.
struct fault {
  std::string text;
  int32_t line = 0;  // where it is, when not the line being read
};

// Digits with at most `decimals` decimals, scaled to that many; false when it does not read.
bool read_decimal(const std::string &s, int decimals, int64_t limit, int64_t *out) {
  // With 2 decimals "12.5" collects 125 with one digit after the point, then is padded to 1250.
  // Signs, spaces, a second point and surplus decimals do not read.
  size_t i = 0;
  int64_t v = 0;
  int digits = 0, after = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (point && ++after > decimals) return false;
    // Solved for v before multiplying, so v * 10 plus the digit can neither pass limit nor
    // overflow.
    if (v > (limit - (c - '0')) / 10) return false;
    v = v * 10 + (c - '0');
    ++digits;
  }
  // ".5" reads, but "5." and "." do not.
  if (!digits || (point && !after)) return false;
  // The limit applies to the scaled value, so padding is tested as well as the digits read.
  for (; after < decimals; ++after) {
    if (v > limit / 10) return false;
    v *= 10;
  }
  *out = v;
  return true;
}

// An amount in dollars with at most two decimals, as cents.
int64_t amount(const std::string &s) {
  int64_t v;
  if (!read_decimal(s, 2, max_cents, &v)) throw fault{"amount \"" + s + "\" does not read"};
  return v;
}

// A rate in percent with at most four decimals, as a fraction with six decimals.
int64_t rate(const std::string &s) {
  int64_t v;
  // A percent at four decimals has the same digits as a fraction at six: "6.2" becomes 62000,
  // which is 0.062, and the limit of 1000000 is 100 percent.
  if (!read_decimal(s, 4, 100 * 10000, &v))
    throw fault{"rate \"" + s + "\" does not read (a percent from 0 to 100, at most 4 decimals)"};
  return v;
}

// Pairs "name value" after the keyword, each name at most once and among `names`.
struct pairs {
  std::vector<std::pair<std::string, std::string>> items;
  // The pointer leads into items, so it holds as long as the pairs object lives and nothing more
  // is added.
  const std::string *find(const char *name) const {
    for (const auto &p : items)
      if (p.first == name) return &p.second;
    return nullptr;
  }
};

pairs read_pairs(const std::string &keyword, const std::vector<std::string> &words,
                 std::initializer_list<const char *> names) {
  pairs out;
  // Word 0 is the keyword; names stand at odd places, each with its value right after it.
  for (size_t i = 1; i < words.size(); i += 2) {
    bool known = false;
    for (const char *n : names) known = known || words[i] == n;
    if (!known) throw fault{keyword + ": unexpected \"" + words[i] + "\""};
    if (out.find(words[i].c_str())) throw fault{keyword + ": " + words[i] + " given twice"};
    if (i + 1 >= words.size()) throw fault{keyword + ": " + words[i] + " has no value"};
    out.items.emplace_back(words[i], words[i + 1]);
  }
  return out;
}

// needs_both and needs_base set how strict the keyword is: fica wants both rates and a base,
// medicare both rates, the others at least one rate. A rate left out counts as 0, and a base left
// out means the wage has no upper limit.
void rate_line(const std::string &keyword, const std::vector<std::string> &words,
               wh_rate_line *line, bool needs_both, bool needs_base) {
  if (line->given) throw fault{keyword + " given twice"};
  pairs p = read_pairs(keyword, words, {"employee", "employer", "base"});
  const std::string *employee = p.find("employee"), *employer = p.find("employer"),
                    *base = p.find("base");
  if (!employee && !employer) throw fault{keyword + " has no employee or employer rate"};
  if (needs_both && !employee) throw fault{keyword + " has no employee rate"};
  if (needs_both && !employer) throw fault{keyword + " has no employer rate"};
  if (needs_base && !base) throw fault{keyword + " has no base"};
  line->given = 1;
  line->employee = employee ? rate(*employee) : 0;
  line->employer = employer ? rate(*employer) : 0;
  line->has_base = base ? 1 : 0;
  line->base = base ? amount(*base) : 0;
}

// The limit of three characters also matters for storage: read_line copies the code with its
// closing zero into the four bytes of wh_table::code.
void check_code(const std::string &code) {
  bool ok = code == "FED" || (code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' &&
                              code[1] >= 'A' && code[1] <= 'Z');
  if (!ok) throw fault{"jurisdiction \"" + code + "\" is not FED or a state's two letters"};
}

// A finished jurisdiction: what only the whole of it shows.
void finish(const wh_table &t, int32_t line) {
  // Period lines may come after the brackets, so their absence shows only once the jurisdiction is
  // complete. Without any period the annual wage could not be worked out.
  if (t.income == wh_income_brackets && t.period_count == 0)
    throw fault{std::string(t.code) + ": brackets need pay periods (\"period\" lines)", line};
}

// "formula TAX [employee|employer] EXPRESSION": the tax computed from the computing program's
// values. Taxes of one amount take no share; fica and medicare give both shares in one.
void formula_line(const std::vector<std::string> &w, wh_table *t) {
  struct tax {
    const char *name;
    uint16_t code, employee, employer;  // selectors; employer 0: one amount
  };
  // The selectors must agree with the cases of request_slots in callback.cpp, which pick the
  // request's amounts to be set. No selector appears twice here, and the duplicate test below
  // relies on that.
  static const tax taxes[] = {
      {"fit", wh_code_fit, 8, 0},     {"eic", wh_code_eic, 3, 0},
      {"fica", wh_code_fica, 5, 0},   {"medicare", wh_code_medicare, 15, 0},
      {"tax16", wh_code_tax16, 9, 0}, {"sit", wh_code_sit, 38, 0},
      {"sdi", wh_code_sdi, 32, 33},   {"su", wh_code_su, 41, 42},
      {"ot1", wh_code_ot1, 92, 93},   {"ot2", wh_code_ot2, 98, 99},
      {"local", wh_code_lit, 13, 0},
  };
  if (w.size() < 3) throw fault{"formula needs a tax and an expression"};
  const tax *x = nullptr;
  for (const tax &k : taxes)
    if (w[1] == k.name) x = &k;
  if (!x) throw fault{"formula: \"" + w[1] + "\" is not a tax"};
  size_t from = 2;
  // With no share word the formula is the employee's: "formula sdi V3 * 0.5" takes selector 32,
  // "formula sdi employer V3 * 0.5" takes 33.
  uint16_t selector = x->employee;
  if (w[2] == "employee" || w[2] == "employer") {
    // An employer selector of 0 marks a tax that has no separate shares, so naming a share is
    // refused, even "employee".
    if (!x->employer) throw fault{"formula " + w[1] + ": one formula gives its whole amount"};
    if (w[2] == "employer") selector = x->employer;
    from = 3;
  }
  std::string text;
  // The expression was split at blanks with the rest of the line; it is joined again with single
  // spaces, and the length limit applies to that form.
  for (size_t i = from; i < w.size(); ++i) text += (text.empty() ? "" : " ") + w[i];
  const std::string what = "formula " + w[1] + (from == 3 ? " " + w[2] : "");
  if (text.empty()) throw fault{what + " has no expression"};
  if (text.size() > size_t(wh_formula_chars)) throw fault{what + " is too long"};
  // Comparing selectors rather than tax codes lets one tax have an employee and an employer
  // formula side by side.
  for (int i = 0; i < t->formula_count; ++i)
    if (t->formulas[i].selector == selector) throw fault{what + " given twice"};
  if (t->formula_count == wh_max_formulas) throw fault{"too many formulas"};
  // A trial run finds syntax faults and unknown names while the file is read, not during a
  // paycheck. Each known name stands for 0, so "V1 / V2" divides by zero, which checking mode
  // accepts.
  auto known = [](const std::string &n, int64_t *v) {
    *v = 0;
    return wh_value_slot(n) >= 0;
  };
  int64_t v;
  std::string why;
  if (!wh_evaluate(text, known, true, &v, &why)) throw fault{what + ": " + why};
  wh_tax_formula &f = t->formulas[t->formula_count++];
  f.code = x->code;
  f.selector = selector;
  // The length test above leaves room for the closing zero copied here.
  std::memcpy(f.text, text.c_str(), text.size() + 1);
}

std::string upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void read_line(const std::vector<std::string> &w, wh_file *file, int32_t *block_line,
               int32_t line_no) {
  const std::string &k = w[0];
  if (k == "jurisdiction") {
    if (w.size() != 2) throw fault{"jurisdiction needs one code"};
    std::string code = upper(w[1]);
    check_code(code);
    if (wh_find_table(*file, code.c_str())) throw fault{"jurisdiction " + code + " given twice"};
    // The previous jurisdiction is finished before its successor is added, while block_line still
    // names its own line.
    if (!file->tables.empty()) finish(file->tables.back(), *block_line);
    // Zeroed, because the duplicate tests and defaults below depend on it: given, has_eic, the
    // counts and wh_income_none all start at 0.
    wh_table t{};
    t.magic = wh_table_magic;
    std::memcpy(t.code, code.c_str(), code.size() + 1);
    file->tables.push_back(t);
    *block_line = line_no;
    return;
  }
  if (file->tables.empty()) throw fault{"\"" + k + "\" before any jurisdiction line"};
  // Valid for the rest of the call, since tables grows only in the branch above, which returns.
  wh_table &t = file->tables.back();
  if (k == "period") {
    if (w.size() != 3) throw fault{"period needs a letter and the periods in a year"};
    std::string code = upper(w[1]);
    if (code.size() != 1 || code[0] < 'A' || code[0] > 'Z')
      throw fault{"period \"" + w[1] + "\" is not one letter"};
    if (wh_periods_per_year(t, code[0])) throw fault{"period " + code + " given twice"};
    int64_t n;
    // At least 1, because wh_periods_per_year answers 0 for a letter it does not find and
    // income_tax divides by the number.
    if (!read_decimal(w[2], 0, max_per_year, &n) || n < 1)
      throw fault{"period " + code + ": \"" + w[2] + "\" is not a number of periods from 1 to 366"};
    if (t.period_count == wh_max_periods) throw fault{"too many pay periods"};
    t.periods[t.period_count++] = {code[0], static_cast<int32_t>(n)};
  } else if (k == "allowance") {
    if (w.size() != 2) throw fault{"allowance needs one amount"};
    t.allowance = amount(w[1]);
  } else if (k == "bracket") {
    if (t.income == wh_income_flat) throw fault{"bracket: the table has a flat rate"};
    pairs p = read_pairs(k, w, {"over", "rate", "tax"});
    const std::string *over = p.find("over"), *r = p.find("rate"), *tax = p.find("tax");
    if (!over || !r || !tax) throw fault{"bracket needs over, rate and tax"};
    wh_bracket b{amount(*over), rate(*r), amount(*tax)};
    // Strictly rising thresholds let income_tax take the last bracket the wage exceeds. After
    // "over 1000" another "over 1000" is refused.
    if (t.bracket_count && b.over <= t.brackets[t.bracket_count - 1].over)
      throw fault{"bracket over " + *over + " is not above the one before"};
    if (t.bracket_count == wh_max_brackets) throw fault{"too many brackets"};
    t.brackets[t.bracket_count++] = b;
    // Setting the method here and under "flat" is what makes the two exclude each other, whichever
    // comes first.
    t.income = wh_income_brackets;
  } else if (k == "flat") {
    if (t.income == wh_income_brackets) throw fault{"flat: the table has brackets"};
    if (t.income == wh_income_flat) throw fault{"flat given twice"};
    if (w.size() != 2) throw fault{"flat needs one rate"};
    t.flat_rate = rate(w[1]);
    t.income = wh_income_flat;
  } else if (k == "fica") {
    rate_line(k, w, &t.fica, true, true);
  } else if (k == "medicare") {
    rate_line(k, w, &t.medicare, true, false);
  } else if (k == "sdi") {
    rate_line(k, w, &t.sdi, false, false);
  } else if (k == "su") {
    rate_line(k, w, &t.su, false, false);
  } else if (k == "ot1") {
    rate_line(k, w, &t.ot1, false, false);
  } else if (k == "ot2") {
    rate_line(k, w, &t.ot2, false, false);
  } else if (k == "local") {
    rate_line(k, w, &t.local, false, false);
  } else if (k == "eic") {
    if (t.has_eic) throw fault{"eic given twice"};
    pairs p = read_pairs(k, w, {"rate", "ceiling"});
    const std::string *r = p.find("rate"), *ceiling = p.find("ceiling");
    if (!r || !ceiling) throw fault{"eic needs rate and ceiling"};
    t.has_eic = 1;
    t.eic_rate = rate(*r);
    t.eic_ceiling = amount(*ceiling);
  } else if (k == "formula") {
    formula_line(w, &t);
  } else {
    throw fault{"unknown keyword \"" + k + "\""};
  }
}

}  // namespace

// Faults do not leave as exceptions: the caller tells a sound file by fault_line being 0.
wh_file wh_parse_tables(const std::string &text) {
  wh_file file;
  std::istringstream in(text);
  std::string line;
  int32_t line_no = 0, block_line = 0;
  try {
    while (std::getline(in, line)) {
      ++line_no;
      // A '#' cuts the line wherever it stands, inside a formula too. Blank and comment lines
      // still count in line_no.
      if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      std::istringstream words_in(line);
      std::vector<std::string> words;
      for (std::string w; words_in >> w;) words.push_back(w);
      if (words.empty()) continue;
      read_line(words, &file, &block_line, line_no);
    }
    if (file.tables.empty()) {
      line_no = line_no ? line_no : 1;
      throw fault{"no jurisdiction in the file"};
    }
    // No further jurisdiction line follows the last block, so it is finished here.
    finish(file.tables.back(), block_line);
  } catch (const fault &f) {
    // Tables read before the fault go too, so a caller never gets part of a file.
    file.tables.clear();
    file.fault_line = f.line ? f.line : line_no;
    file.fault = f.text;
  }
  return file;
}

// Matches exactly, so code must be in upper case as stored. The pointer leads into file.tables and
// lasts only while that vector is unchanged.
const wh_table *wh_find_table(const wh_file &file, const char *code) {
  if (!code) return nullptr;
  for (const wh_table &t : file.tables)
    if (std::strcmp(t.code, code) == 0) return &t;
  return nullptr;
}

// Letters are stored in upper case, so only the argument is converted: 'w' finds a period stored
// as 'W'.
int32_t wh_periods_per_year(const wh_table &table, char code) {
  if (code >= 'a' && code <= 'z') code = static_cast<char>(code - 'a' + 'A');
  for (int32_t i = 0; i < table.period_count && i < wh_max_periods; ++i)
    if (table.periods[i].code == code) return table.periods[i].per_year;
  return 0;
}
