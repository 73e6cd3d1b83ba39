// The demo company's sources read line by line, and the company folder made from them through
// the record engine and the settings store, as a company set-up does.
#include "tools/demo/demo_company.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "draw/colours.h"
#include "programs/common/order_record.h"
#include "programs/finstmt/finstmt.h"
#include "programs/journal/entry_record.h"
#include "programs/payroll/paycheck_record.h"
#include "programs/purchasing/records/purchase_records.h"
#include "programs/reports/finrpt.h"
#include "record/format.h"
#include "record/reads.h"
#include "record/record.h"
#include "record/writes.h"
#include "tools/demo/demo_payroll.h"
#include "tools/demo/demo_records.h"
#include "tools/demo/demo_seed.h"

namespace fs = std::filesystem;

namespace demo {
namespace {

// Strips spaces and tabs at both ends and a carriage return at the end, so that a source with CR
// LF line ends reads like one with LF alone. A text of nothing but spaces and tabs gives an empty
// one.
std::string trim(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Splits the first word off line: word, and the rest trimmed.
std::pair<std::string, std::string> first_word(const std::string &line) {
  // A line of a single word gives that word and an empty rest; "row A | B" gives "row" and "A |
  // B".
  const size_t e = line.find_first_of(" \t");
  if (e == std::string::npos) return {line, {}};
  return {line.substr(0, e), trim(line.substr(e))};
}

// Cuts at every bar and trims each part. Empty columns keep their places: "A | | C" gives three
// parts with the second empty, and an empty text gives one empty part, so the result has at least
// one entry. A value can't hold a bar itself.
std::vector<std::string> split_columns(const std::string &s) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t bar = s.find('|', at);
    out.push_back(trim(s.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  return out;
}

// A record stores texts between the separators 0xFE and 0xFF: a value must not hold them, nor
// a control character that would end a line of the store.
bool storable(const std::string &v) {
  // The bytes are looked at as unsigned, because a plain char may be negative and would then not
  // equal 0xFE or 0xFF. A tab is below 0x20 too, so a source line may be indented with tabs but
  // can't hold one inside.
  for (unsigned char c : v)
    if (c == 0xFE || c == 0xFF || c < 0x20) return false;
  return true;
}

// Takes an optional minus sign and then digits only; a plus sign, a blank or a lone minus is
// refused and leaves *out as it was.
bool parse_int(const std::string &s, int64_t *out) {
  if (s.empty()) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  // Eighteen nines are still below the int64_t limit of about 9.2 x 10^18, so stoll below can't
  // throw for range.
  if (i == s.size() || s.size() - i > 18) return false;  // fits an int64_t
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  *out = std::stoll(s);
  return true;
}

// Which kind of source a file name says it is.
enum class kind { company, defaults, scheme, orders, forms, tickets, table };

// A date written MM/DD/YYYY as its day number; 0 for a text that is no real date.
uint16_t parse_date(const std::string &s) {
  // The length is tested first so that the fixed places can be read, and the digits next so that
  // stoi can't throw. Of "03/15/2024" the year is taken from place 6, the month from 0 and the day
  // from 3; whether such a day exists is left to str_date_from_ymd.
  if (s.size() != 10 || s[2] != '/' || s[5] != '/') return 0;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (s[i] < '0' || s[i] > '9') return 0;
  return str_date_from_ymd(std::stoi(s.substr(6, 4)), std::stoi(s.substr(0, 2)),
                           std::stoi(s.substr(3, 2)));
}

std::string upper_text(std::string s) {
  // The cast keeps a byte above 127 from reaching toupper as a negative number, for which its
  // result is undefined.
  for (char &ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Most characters of a document number (the width of the order file's number keys).
constexpr size_t max_document_number = 20;

}  // namespace

// Reads a decimal as a whole number with the decimals implied, by joining digits and not by
// floating point, so nothing is rounded. With 4 decimals "12.5" becomes "12" and "5000", hence
// 125000. More digits after the point than allowed are refused, not cut off.
bool parse_decimal(const std::string &s, int decimals, int64_t *out) {
  const size_t dot = s.find('.');
  std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  if (frac.size() > static_cast<size_t>(decimals)) return false;
  if (frac.find_first_not_of("0123456789") != std::string::npos) return false;
  frac.append(static_cast<size_t>(decimals) - frac.size(), '0');
  // An amount may begin with its point: ".5" with 4 decimals is read as "0" and "5000", hence
  // 5000.
  if (whole.empty()) whole = "0";
  return parse_int(whole + frac, out);
}

namespace {

// Looks at the name without its folder and takes case into account. Any other name is read as a
// sample table, so a misspelt source shows itself by faults about a missing `table` line.
kind kind_of(const std::string &name) {
  const std::string base = fs::path(name).filename().string();
  if (base == "company.txt") return kind::company;
  if (base == "defaults.txt") return kind::defaults;
  if (base == "scheme.txt") return kind::scheme;
  if (base == "orders.txt") return kind::orders;
  if (base == "finforms.txt") return kind::forms;
  if (base == "tickets.txt") return kind::tickets;
  return kind::table;
}

// Reads one source into the company. line() must get the lines in order and passes each to the
// reader for the file's kind; finish() then checks what can only be known at the end. The open
// table, the open document and the keys seen are kept here, so each file needs a reader of its
// own, while the company gathers what they all read. A fault is noted and reading goes on, so one
// run can report several.
class reader {
 public:
  reader(const std::string &name, company *c, std::vector<std::string> *errors)
      : name_(name), c_(c), errors_(errors) {}

  // Returns nothing, so that a line reader can note a fault and leave in one statement, `return
  // fault(...)`, dropping that line only.
  void fault(int line, const std::string &text) {
    errors_->push_back(name_ + ":" + std::to_string(line) + ": " + text);
  }

  void line(int n, const std::string &raw) {
    const std::string l = trim(raw);
    // A # marks a comment only as the first character of the trimmed line; further along it is
    // part of the value.
    if (l.empty() || l[0] == '#') return;
    // Tested here for the whole line, so the readers below need not look at their values again
    // before these go into a record.
    if (!storable(l)) return fault(n, "a control character or the byte FE or FF");
    const auto [word, rest] = first_word(l);
    switch (kind_of(name_)) {
      case kind::company:
        return company_line(n, word, rest);
      case kind::defaults:
        return defaults_line(n, word, rest);
      case kind::scheme:
        return scheme_line(n, word, rest, l);
      case kind::orders:
        return orders_line(n, word, rest);
      case kind::forms:
        return form_line(n, word, rest);
      case kind::tickets: {
        std::string f;
        if (!read_ticket_line(c_, where(n), word, rest, &f)) fault(n, f);
        return;
      }
      case kind::table:
        return table_line(n, word, rest);
    }
  }

  void finish(int last) {
    if (kind_of(name_) == kind::scheme) {
      // A scheme file without one good line has not laid out its elements yet.
      if (c_->scheme_colours.empty()) c_->scheme_colours.resize(scheme_element_count);
      bool any = false;
      for (const std::string &colour : c_->scheme_colours) any = any || !colour.empty();
      // A file with nothing usable in it gets this one fault instead of one for the name and
      // another for every element.
      if (c_->scheme_name.empty() && !any)
        return fault(last, "no colour scheme: a `scheme NAME` line and a colour for each of the " +
                               std::to_string(scheme_element_count) + " elements are needed");
      if (c_->scheme_name.empty()) fault(last, "no `scheme NAME` line");
      for (int e = 0; e < scheme_element_count; ++e)
        if (c_->scheme_colours[e].empty())
          fault(last, std::string("no colour for the element \"") + scheme_elements[e] + "\"");
    }
    if (kind_of(name_) == kind::table && !table_) fault(last, "no `table NAME LAYOUT` line");
    // The last document has no following `quote` or `order` line to close it, so its check is made
    // here.
    if (kind_of(name_) == kind::orders) end_document();
    // A form's columns and lines may come in any order, so whether it has both is known only once
    // the file has ended.
    if (kind_of(name_) == kind::forms)
      for (const statement_form &f : c_->forms)
        if (f.columns.empty() || f.lines.empty())
          errors_->push_back(f.origin + ": the form " + f.name + " needs a column and a line");
    if (kind_of(name_) == kind::company && c_->name.empty()) fault(last, "no `company NAME` line");
  }

 private:
  // Reads one line of company.txt by its first word. Every branch checks its line in full before
  // it adds to the company, so a refused line leaves nothing half stored.
  void company_line(int n, const std::string &word, const std::string &rest) {
    if (word == "company") {
      if (!c_->name.empty()) return fault(n, "a second `company` line");
      if (rest.empty() || rest.size() > max_company_name)
        return fault(n, "the company name must have 1 to " + std::to_string(max_company_name) +
                            " characters");
      // make_company names the database file after the company, NAME.DB, so a dot, a slash or a
      // blank is not let in.
      for (char ch : rest)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_')
          return fault(n, "the company name may hold letters, digits and _ only");
      c_->name = rest;
      for (char &ch : c_->name)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    } else if (word == "setting") {
      // The cut is at the first = sign, so a value may hold more of them. An empty value is
      // accepted, an empty key is not.
      const size_t eq = rest.find('=');
      if (eq == std::string::npos) return fault(n, "a setting is `setting KEY = VALUE`");
      const std::string key = trim(rest.substr(0, eq)), value = trim(rest.substr(eq + 1));
      if (key.empty()) return fault(n, "a setting without a key");
      // Keys are the same whatever their case, so a second spelling of one is refused here instead
      // of being stored over the first.
      for (const auto &s : c_->settings)
        if (strcasecmp(s.first.c_str(), key.c_str()) == 0)
          return fault(n, "the setting \"" + key + "\" is given twice");
      c_->settings.emplace_back(key, value);
    } else if (word == "tax") {
      // tax CODE RATE ACCOUNT: the rate in percent, at most 4 decimals.
      std::istringstream in(rest);
      tax_jurisdiction t;
      std::string rate, more;
      in >> t.code >> rate >> t.account;
      // A short line leaves the last word empty, and a long one still has a word to read; both are
      // refused.
      if (t.account.empty() || (in >> more))
        return fault(n, "a jurisdiction is `tax CODE RATE ACCOUNT`");
      // The percent is kept with four implied decimals: 8.25 becomes 82500. A rate of 0 is
      // allowed.
      if (!parse_decimal(rate, 4, &t.rate) || t.rate < 0)
        return fault(n, "the rate is a percent with at most 4 decimals");
      for (const auto &x : c_->taxes)
        if (strcasecmp(x.code.c_str(), t.code.c_str()) == 0)
          return fault(n, "the jurisdiction " + t.code + " is given twice");
      c_->taxes.push_back(t);
    } else if (word == "rate") {
      // rate CURRENCY MM/DD/YYYY RATE: home units per unit of the currency, at most 6 decimals.
      std::istringstream in(rest);
      exchange_rate r;
      std::string date, rate, more;
      in >> r.currency >> date >> rate;
      if (rate.empty() || (in >> more)) return fault(n, "a rate is `rate CURRENCY DATE RATE`");
      // The slashes are dropped before the conversion, so 03/15/2024 is handed on as 03152024.
      std::string digits;
      for (char ch : date)
        if (ch != '/') digits += ch;
      r.day = str_to_date(digits.c_str());
      if (!r.day) return fault(n, "the rate's date is no date: " + date);
      // The rate is kept with six implied decimals: 1.0825 becomes 1082500.
      if (!parse_decimal(rate, 6, &r.rate) || r.rate <= 0)
        return fault(n, "the rate is a number above 0 with at most 6 decimals");
      c_->rates.push_back(r);
    } else if (word == "currency") {
      // currency NAME CURRENCY: the customer or vendor is billed in that currency.
      std::istringstream in(rest);
      std::string code, currency, more;
      in >> code >> currency;
      if (currency.empty() || (in >> more)) return fault(n, "a currency is `currency NAME CODE`");
      c_->name_currencies.emplace_back(code, currency);
    } else if (word == "file") {
      // file NAME = PATH: the file PATH (beside the sources) goes into the company folder as NAME.
      const size_t eq = rest.find('=');
      // Without an = sign the whole rest becomes the name and the path stays empty, which the test
      // below refuses.
      const std::string file = trim(rest.substr(0, eq)),
                        from = eq == std::string::npos ? "" : trim(rest.substr(eq + 1));
      // The name is put straight behind the company folder's path, so a separator or one of the
      // two dot names would lead the copy away from a plain file in it.
      if (file.empty() || from.empty() || file.find_first_of("/\\") != std::string::npos ||
          file == "." || file == "..")
        return fault(n, "a copied file is `file NAME = PATH`, NAME a plain file name");
      c_->files.push_back({file, from, name_ + ":" + std::to_string(n)});
    } else if (word == "library") {
      // library NAME: the company carries that product library in its folder.
      if (!c_->library.empty()) return fault(n, "a second `library` line");
      if (rest != "seed") return fault(n, "the only product library a company carries is `seed`");
      c_->library = rest;
      // The place of the line is kept because a fault in the library can show only later, when
      // this reader is gone.
      c_->library_origin = name_ + ":" + std::to_string(n);
    } else if (word == "form") {
      // form NAME = PATH: a report form of the designer, copied as NAME with "{folder}" in it
      // made the company folder (the form names its database by its path).
      const size_t eq = rest.find('=');
      const std::string file = trim(rest.substr(0, eq)),
                        from = eq == std::string::npos ? "" : trim(rest.substr(eq + 1));
      // More than four characters are asked for so that something stands before the ending. That
      // test must come first, as the subtraction in substr would wrap round for a shorter name.
      const bool form_name = file.size() > 4 && file.find_first_of("/\\") == std::string::npos &&
                             str_compare_nocase(file.substr(file.size() - 4).c_str(), ".R$G") == 0;
      if (!form_name || from.empty())
        return fault(n, "a report form is `form NAME.R$G = PATH`, NAME a plain file name");
      // The last value marks the entry as a form, which make_company sends through copy_form
      // instead of copying it byte for byte.
      c_->files.push_back({file, from, name_ + ":" + std::to_string(n), true});
    } else if (word == "next") {
      std::istringstream in(rest);
      next_number x;
      std::string more;
      in >> x.screen >> x.label >> x.value;
      x.origin = name_ + ":" + std::to_string(n);
      if (x.value.empty() || (in >> more))
        return fault(n, "a stored number is `next SCREEN LABEL NUMBER`");
      // The number stays a text here; check_documents compares it with the numbers of the
      // documents once all the sources are read.
      c_->numbers.push_back(x);
    } else if (word == "user") {
      // user NAME access MASK | user NAME right CLASS ITEM BITS (mask and bits hexadecimal)
      std::istringstream in(rest);
      // Words that are not there stay empty, and that tells the line's forms apart: `access` must
      // end after a, `option` after b and `right` after c.
      std::string name, what, a, b, c, more;
      in >> name >> what >> a >> b >> c >> more;
      // strtoul stops at the first character that is no hexadecimal digit, so the word counts only
      // when it was read to its end. The upper bound matters where unsigned long has 64 bits:
      // 100000000 is refused instead of being cut to 0.
      const auto hex = [](const std::string &t, uint32_t *v) {
        char *end = nullptr;
        const unsigned long x = std::strtoul(t.c_str(), &end, 16);
        *v = static_cast<uint32_t>(x);
        return !t.empty() && *end == 0 && x <= 0xFFFFFFFFul;
      };
      // Stays null for a name not met before. The user is added only in the branch that has
      // accepted the line, so a faulty line makes no user, and several lines for one name,
      // whatever its case, gather in one entry.
      user_rights *u = nullptr;
      for (auto &x : c_->users)
        if (strcasecmp(x.name.c_str(), name.c_str()) == 0) u = &x;
      // A rights class is a 32-bit word (the printer set-up's is 268435551, 0x1000005f).
      const auto number = [](const std::string &t, uint32_t *v) {
        int64_t x = 0;
        if (!parse_int(t, &x) || x < 0 || x > 0xFFFFFFFF) return false;
        *v = static_cast<uint32_t>(x);
        return true;
      };
      uint32_t v[3] = {};
      if (what == "access" && b.empty() && hex(a, v)) {
        if (!u) u = &c_->users.emplace_back(user_rights{name, 0, {}, {}});
        u->access = v[0];
      } else if (what == "right" && more.empty() && number(a, &v[0]) && number(b, &v[1]) &&
                 hex(c, &v[2])) {
        if (!u) u = &c_->users.emplace_back(user_rights{name, 0, {}, {}});
        u->rights.push_back({v[0], v[1], v[2]});
      } else if (what == "option" && c.empty() && number(a, &v[0]) && hex(b, &v[1])) {
        if (!u) u = &c_->users.emplace_back(user_rights{name, 0, {}, {}});
        u->options.push_back({v[0], v[1]});
      } else {
        return fault(n,
                     "a user line is `user NAME access MASK`, `user NAME right CLASS ITEM BITS` "
                     "or `user NAME option CLASS BITS`");
      }
    } else {
      fault(n, "unknown line `" + word + "` (company, setting, tax, next or user)");
    }
  }

  void defaults_line(int n, const std::string &word, const std::string &rest) {
    if (word != "text" && word != "link" && word != "account")
      return fault(n, "unknown line `" + word + "` (text, link or account)");
    const auto [num, value] = first_word(rest);
    int64_t element = 0;
    if (!parse_int(num, &element) || element < 1 || element > max_defaults_element)
      return fault(
          n, "the element must be a number from 1 to " + std::to_string(max_defaults_element));
    const int e = static_cast<int>(element);
    // `link` and `account` both give element e of the links.
    const std::string what = (word == "text" ? "text " : "link ") + std::to_string(e);
    // A repeated element is refused here because seed_defaults would let the later value replace
    // the earlier one without a word.
    if (!seen_.insert(what).second) return fault(n, what + " is given twice");
    if (word == "text") {
      // "{FE}" stands for the byte FE, which parts the items of a setting text (the
      // point-of-sale preferences' idle lines and control codes).
      std::string stored = value;
      // A raw FE byte is refused by storable, so a source can give it only by this mark. Four
      // characters shrink to one byte and the search goes on right after it: "A{FE}B" is stored as
      // three bytes.
      for (size_t at = stored.find("{FE}"); at != std::string::npos; at = stored.find("{FE}", at))
        stored.replace(at, 4, 1, '\xFE'), ++at;
      c_->defaults_texts.emplace_back(e, stored);
      return;
    }
    if (word == "account") {
      if (value.empty()) return fault(n, "an account line names a G/L account number");
      // Only the account's number is known here. seed_defaults turns it into the record's address
      // after the accounts have been written.
      c_->defaults_accounts.emplace_back(e, value);
      return;
    }
    int64_t v = 0;
    if (!parse_int(value, &v)) return fault(n, "a link is a whole number");
    c_->defaults_links.emplace_back(e, v);
  }

  void scheme_line(int n, const std::string &word, const std::string &rest, const std::string &l) {
    // The list gets one empty text for each element, in the order of scheme_elements. A colour's
    // place thus tells its element, and an empty text means that none has been given yet.
    if (c_->scheme_colours.empty()) c_->scheme_colours.resize(scheme_element_count);
    if (word == "scheme") {
      if (!c_->scheme_name.empty()) return fault(n, "a second `scheme` line");
      if (rest.empty()) return fault(n, "the scheme needs a name");
      c_->scheme_name = rest;
      return;
    }
    // An element's name may be of several words, so the whole line is cut at the = sign and not
    // the first word from the rest.
    const size_t eq = l.find('=');
    if (eq == std::string::npos) return fault(n, "an element is `Element name = colour`");
    const std::string element = trim(l.substr(0, eq)), colour = trim(l.substr(eq + 1));
    int found = -1;
    for (int e = 0; e < scheme_element_count; ++e)
      if (strcasecmp(scheme_elements[e], element.c_str()) == 0) found = e;
    if (found < 0) return fault(n, "unknown scheme element \"" + element + "\"");
    if (colour.empty()) return fault(n, "no colour for \"" + element + "\"");
    // What put_color takes of a colour text.
    if (colour.size() > 59) return fault(n, "a colour text has at most 59 characters");
    if (!c_->scheme_colours[found].empty()) return fault(n, "\"" + element + "\" is given twice");
    c_->scheme_colours[found] = colour;
  }

  // The lines of a table build on each other: `table` comes first, `columns` next and the rows
  // last, and each is refused while the one it needs is missing.
  void table_line(int n, const std::string &word, const std::string &rest) {
    if (word == "table") {
      if (table_) return fault(n, "a second `table` line");
      const auto [tname, layout] = first_word(rest);
      if (tname.empty() || layout.empty()) return fault(n, "a table is `table NAME LAYOUT`");
      // The parsed layout is used for this check alone, so that a bad one is reported with its
      // line; the table keeps the text, which up_define_table gets later.
      idx_layout parsed{};
      if (!idx_parse_layout(layout.c_str(), &parsed))
        return fault(n, "\"" + layout + "\" is not an index layout");
      for (const table &t : c_->tables)
        if (strcasecmp(t.name.c_str(), tname.c_str()) == 0)
          return fault(n, "the table " + tname + " is given twice");
      c_->tables.push_back(table{tname, layout, {}, {}, name_});
      // The pointer goes into the company's vector, which a further push_back could move. It holds
      // for this reader because a second `table` line is refused above.
      table_ = &c_->tables.back();
      return;
    }
    if (!table_) return fault(n, "`table NAME LAYOUT` must come first");
    if (word == "columns") {
      if (!table_->columns.empty()) return fault(n, "a second `columns` line");
      table_->columns = split_columns(rest);
      return;
    }
    if (word != "row") return fault(n, "unknown line `" + word + "` (table, columns or row)");
    if (table_->columns.empty()) return fault(n, "`columns` must come before the rows");
    std::vector<std::string> row = split_columns(rest);
    // An empty column still needs its bar: with three columns `row A | | C` is taken and `row A |
    // C` is not.
    if (row.size() != table_->columns.size())
      return fault(n, "the row has " + std::to_string(row.size()) + " columns, not " +
                          std::to_string(table_->columns.size()));
    if (row[0].empty()) return fault(n, "the row has no " + table_->columns[0]);
    // The first column is the record's key. Capitals are used for the comparison only, so "corn"
    // and "CORN" are duplicates while the row keeps its own spelling.
    std::string key = row[0];
    for (char &ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (!keys_.insert(key).second) return fault(n, "a second row for " + row[0]);
    table_->rows.push_back(std::move(row));
  }

  // finforms.txt: `form NAME | TITLE | FLAGS`, then its `column`, `line` and `condition` lines.
  void form_line(int n, const std::string &word, const std::string &rest) {
    const std::vector<std::string> parts = split_columns(rest);
    const auto at_most = [&](size_t most, const char *form) {
      if (parts.size() <= most) return true;
      fault(n, std::string("too many parts: ") + form);
      return false;
    };
    // Parts left out at the end of a line read as empty, so `form NAME` alone is a form without
    // title or flags.
    const auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    if (word == "form") {
      if (!at_most(3, "`form NAME | TITLE | FLAGS`")) return;
      const std::string name = upper_text(part(0));
      if (name.empty() || name.size() > 20 ||
          name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
        return fault(n, "a form name has 1 to 20 letters, digits or _");
      for (const statement_form &f : c_->forms)
        if (f.name == name) return fault(n, "the form " + name + " is given twice");
      c_->forms.push_back({name, part(1), part(2), {}, {}, {}, name_ + ":" + std::to_string(n)});
      return;
    }
    if (c_->forms.empty()) return fault(n, "a `form NAME | TITLE | FLAGS` line must come first");
    // The lines belong to the form opened last. The reference is taken anew for each line, since
    // adding a form may move the ones before it.
    statement_form &f = c_->forms.back();
    if (word == "column") {
      if (!at_most(4, "`column HEADING | balance or period | FLAGS | FORMULA`")) return;
      if (part(0).empty()) return fault(n, "a column has a heading");
      const std::string kind = part(1);
      if (kind != "balance" && kind != "period" && kind != "title")
        return fault(n, "a column is a balance, period or title column, not \"" + kind + "\"");
      if (f.columns.size() == static_cast<size_t>(stmt_display_cols))
        return fault(n, "a form has at most " + std::to_string(stmt_display_cols) + " columns");
      // A balance column is kept as "2", a period column as "4" and a title column as an empty
      // text, for which write_forms stores no kind.
      f.columns.push_back({part(0),
                           kind == "balance"  ? "2"
                           : kind == "period" ? "4"
                                              : "",
                           part(2), part(3)});
    } else if (word == "line") {
      if (!at_most(5, "`line ACCOUNTS | TEXT | LEVEL | FLAGS | FORMULA`")) return;
      int64_t level = 0;
      // The level may be left out. One that is given is checked as a number but kept as the text
      // it was written in.
      if (!part(2).empty() && (!parse_int(part(2), &level) || level < 1 || level > 9))
        return fault(n, "a line's level is a number from 1 to 9");
      if (part(0).size() > 199 || part(4).size() > stmt_formula_source)
        return fault(n, "the accounts have at most 199 characters, a formula at most " +
                            std::to_string(stmt_formula_source));
      // write_forms picks these five by their positions, so their order here and there must stay
      // the same.
      f.lines.push_back({part(0), part(1), part(2), part(3), part(4)});
    } else if (word == "condition") {
      if (!at_most(3, "`condition TARGET | CONDITION | FORMULA`")) return;
      if (part(0).empty() || part(2).empty())
        return fault(n, "a condition has a target cell and a formula");
      f.conditions.push_back({part(0), part(1), part(2)});
    } else {
      return fault(n, "unknown line `" + word + "` (form, column, line or condition)");
    }
  }

  // A document that ends without a line is refused at its own first line.
  void end_document() {
    if (document_ && document_->lines.empty()) {
      errors_->push_back(document_->origin + ": the " +
                         (document_->quote ? "quotation " : "order ") + document_->number +
                         " has no line");
    }
  }

  std::string where(int n) const { return name_ + ":" + std::to_string(n); }

  // quote NUMBER CUSTOMER DATE | order NUMBER CUSTOMER DATE, then the header lines of the kind
  // and its `line` lines (data/demo/README.md).
  void orders_line(int n, const std::string &word, const std::string &rest) {
    std::istringstream in(rest);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (word == "quote" || word == "order") {
      end_document();
      // Cleared before the new line is checked. If that line is refused, the lines under it are
      // refused as well instead of being added to the document before.
      document_ = nullptr;
      if (words.size() != 3)
        return fault(n, "a document is `" + word + " NUMBER CUSTOMER MM/DD/YYYY`");
      if (words[0].size() > max_document_number)
        return fault(n, "a document number has at most " + std::to_string(max_document_number) +
                            " characters");
      // Quotations and orders share one set of numbers, compared in capitals, so a quotation and
      // an order can't both be A-10.
      if (!numbers_.insert(upper_text(words[0])).second)
        return fault(n, "the number " + words[0] + " is given twice");
      document d;
      d.quote = word == "quote";
      d.number = words[0];
      d.customer = words[1];
      d.date = parse_date(words[2]);
      d.origin = where(n);
      if (!d.date) return fault(n, "the date is MM/DD/YYYY, not " + words[2]);
      c_->documents.push_back(std::move(d));
      // Taken after the push_back, which may have moved the documents; it is good until the next
      // one is added.
      document_ = &c_->documents.back();
      return;
    }
    if (!document_) return fault(n, "`quote` or `order` must come first");
    document &d = *document_;
    const bool order_only = word == "ship" || word == "po" || word == "cycle" || word == "cycles" ||
                            word == "last-invoiced";
    if (order_only && d.quote) return fault(n, "a quotation has no `" + word + "` line");
    if (word == "expires" && !d.quote) return fault(n, "an order has no `expires` line");
    if (word == "expires" || word == "ship" || word == "last-invoiced") {
      // A wrong count of words gives 0 just as a bad date does, so one test covers both.
      const uint16_t day = words.size() == 1 ? parse_date(words[0]) : 0;
      if (!day) return fault(n, "`" + word + "` takes one date, MM/DD/YYYY");
      (word == "expires" ? d.expires : word == "ship" ? d.ship_date : d.last_invoiced) = day;
      return;
    }
    if (word == "po" || word == "cycle") {
      if (words.size() != 1) return fault(n, "`" + word + "` takes one word");
      (word == "po" ? d.po : d.cycle) = words[0];
      return;
    }
    if (word == "cycles") {
      int64_t v = 0;
      if (words.size() != 1 || !parse_int(words[0], &v) || (v < 1 && v != -1) || v > 9999)
        return fault(n, "`cycles` is the invoices still to make, 1 to 9999 (-1: no end)");
      d.cycles = v;
      return;
    }
    if (word != "line")
      return fault(n, "unknown line `" + word +
                          "` (quote, order, expires, ship, po, cycle, cycles, last-invoiced or "
                          "line)");
    // line ITEM QUANTITY [shipped N] [@ PRICE]
    document_line l;
    l.origin = where(n);
    const std::string form = "a line is `line ITEM QUANTITY [shipped N] [@ PRICE]`";
    if (words.size() < 2) return fault(n, form);
    l.item = words[0];
    // Quantities and prices carry four implied decimals, so a quantity of 2.5 is kept as 25000.
    if (!parse_decimal(words[1], 4, &l.ordered) || l.ordered <= 0)
      return fault(n, "the quantity ordered is a number above 0 with at most 4 decimals");
    // What follows the quantity comes in pairs of a word and its value, in either order. In `line
    // CORN 10 shipped 4 @ 1.5` the pairs start at words 2 and 4; a word without its value is
    // refused.
    for (size_t i = 2; i < words.size(); i += 2) {
      if (i + 1 >= words.size()) return fault(n, form);
      if (words[i] == "shipped") {
        if (d.quote) return fault(n, "nothing of a quotation ships");
        // Both sides have the same scale and can be compared directly: of 10 ordered, 4 shipped is
        // 40000 against 100000. A line shipped in full is refused.
        if (!parse_decimal(words[i + 1], 4, &l.shipped) || l.shipped < 0 || l.shipped >= l.ordered)
          return fault(n, "what shipped is a number from 0 to below the quantity ordered");
      } else if (words[i] == "@") {
        if (!parse_decimal(words[i + 1], 4, &l.price) || l.price < 0)
          return fault(n, "the price is an amount with at most 4 decimals");
      } else {
        return fault(n, form);
      }
    }
    if (d.lines.size() == static_cast<size_t>(ord_max_lines))
      return fault(n, "a document has at most " + std::to_string(ord_max_lines) + " lines");
    d.lines.push_back(std::move(l));
  }

  std::string name_;
  company *c_;
  std::vector<std::string> *errors_;
  // The table that the following rows go into, null until its line has been read. It points into
  // the company and is not owned here.
  table *table_ = nullptr;
  document *document_ = nullptr;
  // What this file has given so far, to find duplicates: seen_ has the System Defaults elements,
  // keys_ the row keys in capitals and numbers_ the document numbers in capitals.
  std::set<std::string> seen_, keys_, numbers_;
};

// --- making the company ---------------------------------------------------------------------

// A new database has no System Defaults, and the writer never makes a first one (a missing
// one is taken for damage): the set-up places it into the slot itself.
bool seed_defaults(int16_t db, const company &c, const account_map &accounts, std::string *error) {
  module_hold m(rcalc(db, static_cast<uint16_t>(db_slot_file_base + rec_slot_defaults)));
  if (!m.m) return *error = "no memory for the System Defaults", false;
  int top = 60;  // the elements the programs read exist, if empty
  // A text beyond element 60 widens the range. With a text 75, elements 1 to 75 are first put in
  // empty and the given texts then go over them.
  for (const auto &[e, v] : c.defaults_texts) top = std::max(top, e);
  for (int e = 1; e <= top; ++e) fld_put(m.m, 2, static_cast<int16_t>(e), "");
  for (const auto &[e, v] : c.defaults_texts) fld_put(m.m, 2, static_cast<int16_t>(e), v.c_str());
  for (const auto &[e, v] : c.defaults_links)
    fld_put_dint(m.m, 1, static_cast<int16_t>(e), low_word(v), high_word(v));
  // The number must be spelt as in the first column of the accounts' table, case included.
  // write_table fills the map, so the tables have to be written before this runs.
  for (const auto &[e, number] : c.defaults_accounts) {
    const auto it = accounts.find(number);
    if (it == accounts.end())
      return *error =
                 "System Defaults link " + std::to_string(e) + " names no G/L account " + number,
             false;
    fld_put_dint(m.m, 1, static_cast<int16_t>(e), low_word(it->second), high_word(it->second));
  }
  // The writer takes a smaller record for damage: sparse sources get more empty elements.
  while (rec_size(m.m->record) < rec_defaults_min_size && top < max_defaults_element)
    fld_put(m.m, 2, static_cast<int16_t>(++top), "");
  // Taken after the last fld_put, so that the address and the size below are those of the finished
  // record.
  uint8_t *rec = m.m->record;
  rec_set_mldma(rec, rec_slot_defaults);
  const int32_t size = rec_size(rec);
  if (size < rec_defaults_min_size)
    return *error = "the System Defaults record is too small", false;
  // The record is written first and its address put into the slot afterwards, so that a failed
  // write does not leave the slot naming a record that is not there.
  const int64_t dma = dbalc(db, 0, size);
  if (dma == 0 || torout(db, low_word(dma), high_word(dma), static_cast<uint32_t>(size), rec) != 1)
    return *error = "the System Defaults record could not be written", false;
  uint8_t word[8];
  // The slot holds the address as eight bytes, low byte first. It lies in the database's header,
  // so the work space is marked for a header write before torout is called.
  put_i64le(word, dma);
  pws_preamble()->pws_flags10 |= pws10_header_write;
  if (torout(db, low_word(hdr_slot(rec_slot_defaults)), 0, sizeof word, word) != 1)
    return *error = "the System Defaults slot could not be written", false;
  return true;
}

// Puts the name and the version into element 1 of their fields and each colour into a field of its
// own, counted on from scheme_field_colours. The colours must be laid out for all the elements, as
// the scheme's reader leaves them.
bool write_scheme(int16_t db, const company &c, std::string *error) {
  module_hold m(rconel(db, scheme_slot));
  if (!m.m) return *error = "the colour-scheme record could not be made", false;
  fld_put(m.m, scheme_field_names, 1, c.scheme_name.c_str());
  fld_put(m.m, scheme_field_versions, 1, scheme_version);
  for (int e = 0; e < scheme_element_count; ++e)
    fld_put(m.m, static_cast<int16_t>(scheme_field_colours + e), 1, c.scheme_colours[e].c_str());
  if (rcwrt(db, m.m) == 0) return *error = "the colour-scheme record could not be written", false;
  return true;
}

// Writes the table's rows; the G/L accounts' addresses go into accounts by their numbers.
bool write_table(int16_t db, const table &t, account_map *accounts, std::string *error) {
  uint16_t file = 0;
  if (up_define_table(db, t.name.c_str(), t.layout.c_str(), &file) != up_ok || file == 0)
    return *error = "the table " + t.name + " could not be defined", false;
  // Only the table of the G/L accounts has its TYPE column treated apart and its addresses kept;
  // elsewhere such a column is filed like the others.
  const bool gl = strcasecmp(t.name.c_str(), get_gl_table) == 0;
  // An account's TYPE column (hexadecimal: 400 cash, 100 accounts payable) is no field of its
  // own: the type goes into field 20, element 4, where the programs read it.
  size_t type_column = t.columns.size();
  // When there is no TYPE column, type_column keeps the number of columns. A row has just that
  // many cells, so the test in the loop below leaves it alone.
  for (size_t i = 0; gl && i < t.columns.size(); ++i)
    if (strcasecmp(t.columns[i].c_str(), "TYPE") == 0) type_column = i;
  // Taken by value, because the TYPE cell is cut off below and the company's own rows must stay as
  // they were read.
  for (auto row : t.rows) {
    uint32_t type = 0;
    if (type_column < row.size()) {
      char *end = nullptr;
      // An empty cell gives 0, which means no type, and 400 gives 0x400. The check after it
      // refuses a cell that was not read to its end.
      type = static_cast<uint32_t>(std::strtoul(row[type_column].c_str(), &end, 16));
      if (!row[type_column].empty() && *end)
        return *error = "the account " + row[0] + " has a TYPE that is no hexadecimal number",
               false;
      // This drops TYPE and whatever stands after it, so TYPE has to be the last column for the
      // other values to be filed.
      row.resize(type_column);
    }
    const int64_t dma = type ? file_row(db, file, row, type) : file_row(db, file, row);
    if (dma == 0)
      return *error = "the record " + row[0] + " of " + t.name + " could not be written", false;
    if (gl) (*accounts)[row[0]] = dma;
  }
  return true;
}

// The statement forms into the table "FINFORM", each field element by element.
bool write_forms(int16_t db, const company &c, std::string *error) {
  // A company without forms gets no table for them either.
  if (c.forms.empty()) return true;
  uint16_t file = 0;
  if (up_define_table(db, finrpt_form_table, finrpt_form_layout, &file) != up_ok || !file)
    return *error = std::string("the table ") + finrpt_form_table + " could not be defined", false;
  for (const statement_form &f : c.forms) {
    module_hold m(rcalc(db, file));
    if (!m.m) return *error = "no memory for the form " + f.name, false;
    // An empty part is left out of the record instead of being stored as an empty element.
    const auto put = [&](int16_t field, size_t element, const std::string &v) {
      if (!v.empty()) fld_put(m.m, field, static_cast<int16_t>(element), v.c_str());
    };
    put(finrpt_fld_name, 1, f.name);
    put(finrpt_fld_title, 1, f.title);
    put(form_fld::flags, 1, f.flags);
    // The lists count from 0 and the elements from 1, so the first column goes into element 1 of
    // each of its four fields. That shared element number is what holds a column's parts together.
    for (size_t k = 0; k < f.columns.size(); ++k) {
      put(form_fld::heading, k + 1, f.columns[k][0]);
      put(finrpt_fld_kind, k + 1, f.columns[k][1]);
      put(form_fld::col_flags, k + 1, f.columns[k][2]);
      put(form_fld::formula_col, k + 1, f.columns[k][3]);
    }
    for (size_t k = 0; k < f.lines.size(); ++k) {
      // Every line has its account element, so that the line count is that of the form.
      fld_put(m.m, form_fld::spec, static_cast<int16_t>(k + 1), f.lines[k][0].c_str());
      put(form_fld::text, k + 1, f.lines[k][1]);
      put(form_fld::level, k + 1, f.lines[k][2]);
      put(form_fld::line_flags, k + 1, f.lines[k][3]);
      put(form_fld::formula, k + 1, f.lines[k][4]);
    }
    for (size_t k = 0; k < f.conditions.size(); ++k) {
      put(form_fld::cond_target, k + 1, f.conditions[k][0]);
      put(form_fld::cond_condition, k + 1, f.conditions[k][1]);
      put(form_fld::cond_formula, k + 1, f.conditions[k][2]);
    }
    if (rcwrt(db, m.m) == 0) return *error = "the form " + f.name + " could not be written", false;
  }
  return true;
}

// "{folder}" in a setting's value stands for the company folder where it ends up, so that a
// setting can name a folder inside it (the PDF folder of the printed forms).
constexpr char folder_mark[] = "{folder}";

std::string in_folder(const std::string &value, const fs::path &home) {
  std::string v = value;
  const std::string h = home.string();
  // The search goes on behind the path just put in. Starting at the mark's place again would never
  // end if the path held the mark itself. With the folder /srv/demo, "{folder}/printed" becomes
  // "/srv/demo/printed".
  for (size_t at = v.find(folder_mark); at != std::string::npos;
       at = v.find(folder_mark, at + h.size()))
    v.replace(at, sizeof folder_mark - 1, h);
  return v;
}

// The folders inside the company that its settings name ("{folder}/printed"), made in the
// folder being built, which is renamed to home once whole.
bool make_named_folders(const company &c, const fs::path &building, std::string *error) {
  for (const auto &[k, v] : c.settings) {
    // Only a value that begins with the mark has a folder made for it. A mark further in is still
    // replaced when the setting is stored.
    if (v.rfind(folder_mark, 0) != 0) continue;
    // Behind the mark "/printed" is left, which is an absolute path: joined to building as it is,
    // it would replace building altogether. relative_path makes it "printed".
    const fs::path inside = fs::path(v.substr(sizeof folder_mark - 1)).relative_path();
    if (inside.empty()) continue;
    // A part of ".." would have a folder made outside the one being built.
    for (const auto &part : inside)
      if (part == "..")
        return *error = "the setting \"" + k + "\" leaves the company folder", false;
    std::error_code ec;
    fs::create_directories(building / inside, ec);
    if (ec) return *error = (building / inside).string() + ": " + ec.message(), false;
  }
  return true;
}

// Makes the database and files the whole company into it, tables first and then the records that
// name others. ok runs through all the steps: once it is false the later ones are passed over, so
// error keeps the first cause, while control still reaches the end, where the database is closed.
// home is where the folder will end up, path where the database is now.
bool fill_database(const company &c, const std::string &path, const fs::path &home,
                   std::string *error) {
  PWS *w = pws_preamble();
  if (!w) return *error = "no work space", false;
  if (rec_create_database(path.c_str()) != 0)
    return *error = "the database " + path + " could not be made", false;
  const int16_t db = toropen(path.c_str());
  if (db <= 0) return *error = "the database " + path + " could not be opened", false;
  tordad(db);
  // Put back at the end after success and failure alike, so the caller's work space keeps its
  // current database.
  const uint16_t was = w->db_number;
  w->db_number = static_cast<uint16_t>(db);  // the settings go into the current database
  bool ok = up_define_store_tables(db) == up_ok;
  if (!ok) *error = "the store tables could not be defined";
  if (ok && get_define_tables(db) != up_ok)
    ok = false, *error = "the lookups' tables (names, customers, receipts) could not be defined";
  // A seed company's "SO" is the seed orders' table, which its seed part defines.
  if (ok && c.library != "seed" && ord_define_table(db) != up_ok)
    ok = false, *error = "the table of the orders and quotations could not be defined";
  // The purchase orders, the purchase invoices, the disbursements, the journal entries and the
  // paychecks: the tables their screens file into.
  if (ok && (po_define_table(db) != up_ok || pi_define_table(db) != up_ok ||
             cd_define_table(db) != up_ok ||
             up_define_table(db, jrn_table_name, jrn_number_layout, nullptr) != up_ok ||
             up_define_table(db, pj_table_name, pj_number_layout, nullptr) != up_ok))
    ok = false,
    *error = "the tables of the purchases, the journal and the paychecks could not be defined";
  // The accounts come first: the System Defaults, the items and the tax name them.
  account_map accounts;
  for (const table &t : c.tables) {
    if (!ok) break;
    if (is_wage_table(t)) continue;  // one record of its own (file_payroll)
    if (!seed_table(t.name)) ok = write_table(db, t, &accounts, error);
  }
  ok = ok && file_lookup_records(db, c, accounts, error) &&
       file_seed_records(db, c, accounts, error);
  ok = ok && seed_defaults(db, c, accounts, error) && write_scheme(db, c, error);
  for (const auto &[k, v] : c.settings) {
    if (!ok) break;
    // The value gets the final folder's path, not that of the folder being built, whose name is
    // gone once it has been renamed.
    if (up_store_set(nullptr, k.c_str(), in_folder(v, home).c_str()) != up_ok)
      ok = false, *error = "the setting \"" + k + "\" could not be stored";
  }
  for (const user_rights &u : c.users) {
    if (!ok) break;
    // Every listed user has an access mask stored. One known only from `right` or `option` lines
    // has the mask 0.
    ok = up_store_set_access(u.name.c_str(), u.access) == up_ok;
    for (const auto &r : u.rights)
      ok = ok && up_store_set_right(u.name.c_str(), r[0], r[1], r[2]) == up_ok;
    for (const auto &o : u.options)
      ok = ok && up_store_set_option(u.name.c_str(), o[0], o[1]) == up_ok;
    if (!ok) *error = "the rights of " + u.name + " could not be stored";
  }
  ok = ok && store_invoice_services(db, c, accounts, error);
  ok = ok && file_documents(db, c, accounts, error);
  // The statement forms' table last: the files made before it keep their numbers.
  ok = ok && write_forms(db, c, error);
  // The time tickets and the wage table after it: the files before them keep their numbers.
  ok = ok && file_payroll(db, c, accounts, error);
  w->db_number = was;
  // The database is closed even after a failure. A close that fails is reported only when all went
  // well before, so it can't hide the first cause.
  if (torclose(db) == 0 && ok) ok = false, *error = "the database could not be closed";
  return ok;
}

}  // namespace

// The result tells whether this source added a fault. errors may already hold those of other
// sources, so its length is compared with the one before instead of being tested for empty.
bool read_source(const std::string &name, const std::string &text, company *out,
                 std::vector<std::string> *errors) {
  const size_t before = errors->size();
  reader r(name, out, errors);
  std::istringstream in(text);
  std::string l;
  int n = 0;
  while (std::getline(in, l)) r.line(++n, l);
  r.finish(std::max(n, 1));
  return errors->size() == before;
}

// Checks what one source says about another, so it can run only when all are read: the customers
// and items of the documents must be in the sample tables, and the next numbers must lie past the
// numbers already used.
bool check_documents(const company &c, std::vector<std::string> *errors) {
  const size_t before = errors->size();
  // The rows of a sample table by their upper-cased keys.
  const auto rows_of = [&c](const char *name) {
    std::map<std::string, std::map<std::string, std::string>> rows;
    for (const table &t : c.tables) {
      if (strcasecmp(t.name.c_str(), name) != 0) continue;
      for (const auto &row : t.rows) {
        // Keys, column names and values are all put in capitals. The lookups below can thus use
        // plain words such as KIND, and a customer written "acme" finds the row ACME.
        auto &columns = rows[upper_text(row[0])];
        for (size_t i = 0; i < t.columns.size() && i < row.size(); ++i)
          columns[upper_text(t.columns[i])] = upper_text(row[i]);
      }
    }
    return rows;
  };
  // A seed company's "SO" is the seed orders' table: the order programs' documents have none.
  if (c.library == "seed" && !c.documents.empty())
    errors->push_back(c.documents.front().origin +
                      ": a seed company's orders are seed orders (seedorders.txt)");
  const auto names = rows_of("NAMES"), items = rows_of("ITEMS");
  // The highest number of each kind, as a number where it is one.
  int64_t highest[2] = {0, 0};
  for (const document &d : c.documents) {
    const auto name = names.find(upper_text(d.customer));
    // A row without a KIND column gives an empty text, so its name does not pass as a customer.
    const auto kind_of_name = [](const std::map<std::string, std::string> &row) {
      const auto k = row.find("KIND");
      return k == row.end() ? std::string() : k->second;
    };
    if (name == names.end() || kind_of_name(name->second) != "C")
      errors->push_back(d.origin + ": " + d.customer + " is no customer of names.txt (KIND C)");
    for (const document_line &l : d.lines) {
      const auto item = items.find(upper_text(l.item));
      if (item == items.end()) {
        errors->push_back(l.origin + ": " + l.item + " is no item of items.txt");
        // There is no row to read a kind from, so an unknown item gets this one fault and the next
        // line is looked at.
        continue;
      }
      const auto kind = item->second.find("KIND");
      const std::string k = kind == item->second.end() ? "" : kind->second;
      // A kit goes on an order as its parts and a serial item with its serial number: the
      // order screen makes those lines, the sources do not.
      if (k == "KIT" || k == "SERIAL")
        errors->push_back(l.origin + ": " + l.item + " is a " + (k == "KIT" ? "kit" : "serial") +
                          " item; an order line here names a plain item");
    }
    int64_t number = 0;
    // d.quote picks the place: 0 for orders and 1 for quotations. A number with letters in it has
    // no part in the highest.
    if (parse_int(d.number, &number)) highest[d.quote] = std::max(highest[d.quote], number);
  }
  // A new document must not be offered a number the demo's documents hold already.
  for (const next_number &n : c.numbers) {
    const bool order = strcasecmp(n.screen.c_str(), "so") == 0;
    const bool quote = strcasecmp(n.screen.c_str(), "quote") == 0;
    int64_t next = 0;
    // Either screen's name may have matched, and quote then picks the highest number to compare
    // with. If order 1005 is the highest, a next number of 1005 is refused and 1006 is taken.
    if ((order || quote) && parse_int(n.value, &next) && next <= highest[quote])
      errors->push_back(n.origin + ": the next number of " + n.screen + " (" + n.value +
                        ") is not past " + (quote ? "quotation " : "order ") +
                        std::to_string(highest[quote]) + " of orders.txt");
  }
  return errors->size() == before;
}

bool read_sources(const std::string &folder, company *out, std::vector<std::string> *errors) {
  const size_t before = errors->size();
  std::error_code ec;
  std::vector<fs::path> files;
  // Only the .txt files directly in the folder are taken, and tour.txt is left out, since it would
  // otherwise be read as a sample table.
  for (const auto &e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ".txt" && e.path().filename() != "tour.txt")
      files.push_back(e.path());
  if (ec) {
    errors->push_back(folder + ": " + ec.message());
    return false;
  }
  // A directory is listed in no fixed order. Sorting gives the tables, and so the records made
  // from them, the same order on every run, and the faults too.
  std::sort(files.begin(), files.end());
  // A missing source is noted and the others are still read, so that their faults come up in the
  // same run.
  for (const char *needed : {"company.txt", "defaults.txt", "scheme.txt"})
    if (!fs::exists(fs::path(folder) / needed))
      errors->push_back((fs::path(folder) / needed).string() + ": missing");
  for (const fs::path &p : files) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
      errors->push_back(p.string() + ": can't be read");
      continue;
    }
    read_source(p.string(), text.str(), out, errors);
  }
  for (company::copied_file &f : out->files) {
    const fs::path from = fs::path(folder) / f.source;
    if (!fs::is_regular_file(from, ec)) {
      errors->push_back(f.origin + ": " + from.string() + " is no file");
      continue;
    }
    // From here on the path leads to the file by itself, so make_company can copy it without
    // knowing the sources' folder.
    f.source = from.string();
  }
  // Run even when a source had faults, so a document can also be reported for a customer or item
  // whose own row was refused.
  check_documents(*out, errors);
  check_tickets(*out, errors);
  return errors->size() == before;
}

// A report form copied with every "{folder}" in it made the company folder.
static bool copy_form(const std::string &from, const fs::path &to, const std::string &folder,
                      std::string *error) {
  // Read and written as binary, so that the bytes around the marks stay as they are in the form.
  std::ifstream in(from, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string form = text.str();
  // The 8 below is the length of the mark. The search goes on behind the path put in, so the
  // path's own text is not looked at again.
  for (size_t at = form.find("{folder}"); at != std::string::npos;
       at = form.find("{folder}", at + folder.size()))
    form.replace(at, 8, folder);
  std::ofstream out(to, std::ios::binary);
  out << form;
  // Closed before the test, because a write error may show only when the last of the buffer goes
  // out.
  out.close();
  if (!in || !out) return *error = from + ": the form could not be copied", false;
  return true;
}

// Builds the company in a new folder beside the target and then moves it into place by renaming. A
// failure while building removes the new folder and leaves a company that was there before
// untouched. Faults in the sources are not looked for here, so the company should have come
// through read_sources without any.
bool make_company(const company &c, const std::string &folder, bool replace, std::string *error) {
  std::error_code ec;
  // The path is written into forms and settings, so it must not depend on the folder the program
  // was started in.
  const fs::path target = fs::absolute(folder, ec);
  if (c.name.empty()) return *error = "the company has no name", false;
  if (fs::exists(target, ec) && !replace) return *error = folder + " exists already", false;
  // The process number keeps the working folders of two runs at the same time apart.
  const std::string stamp = std::to_string(getpid());
  const fs::path building = target.string() + ".new-" + stamp;
  // Clears away what a broken-off run with the same process number may have left, since
  // create_directories gives false for a folder that exists.
  fs::remove_all(building, ec);
  if (!fs::create_directories(building, ec))
    return *error = building.string() + ": " + ec.message(), false;
  // The condition is true when a copy has failed, whichever of the two ways it was made.
  for (const company::copied_file &f : c.files)
    if (f.form ? !copy_form(f.source, building / f.name, target.string(), error)
               : !fs::copy_file(f.source, building / f.name, fs::copy_options::overwrite_existing,
                                ec)) {
      // copy_form has set its own error, while copy_file reports by ec. The text is taken before
      // remove_all, which uses ec again.
      if (!f.form) *error = f.source + ": " + ec.message();
      fs::remove_all(building, ec);
      return false;
    }
  // The steps run from left to right and stop at the first that fails, which has then set error.
  // The database is made in the new folder but is told the target's path for its settings.
  if (!copy_library(c, building, error) || !make_named_folders(c, building, error) ||
      !fill_database(c, (building / (c.name + ".DB")).string(), target, error)) {
    fs::remove_all(building, ec);
    return false;
  }
  // The old folder goes only once the new one is whole.
  const fs::path old = target.string() + ".old-" + stamp;
  // exists clears ec when the target is simply not there, so the test of ec below also lets a
  // first company through.
  const bool had = fs::exists(target, ec);
  if (had) fs::rename(target, old, ec);
  if (!ec) fs::rename(building, target, ec);
  if (ec) {
    *error = target.string() + ": " + ec.message();
    // The old folder has been moved aside but the new one did not get its place, so the old one is
    // put back under its name.
    if (had && !fs::exists(target)) fs::rename(old, target, ec);
    fs::remove_all(building, ec);
    return false;
  }
  // The new company is in place by now, so trouble in removing the old folder does not change the
  // result.
  if (had) fs::remove_all(old, ec);
  return true;
}

}  // namespace demo
