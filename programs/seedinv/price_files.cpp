// The two price files, read as CSV and checked whole before a price is taken from them: a price
// table (variety columns, coating and treatment lines) and the site price file (package keys and
// quantity bands). A file with a malformed line is refused as a whole, with one message naming
// the file and the line.
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/seqfiles.h"
#include "common/rt/string.h"
#include "price.h"

namespace seed_price {

namespace {

// Only space and tab count as blank, so other control characters stay in a field and make a price
// cell fail read_number.
bool blank_char(char c) {
  return c == ' ' || c == '\t';
}

std::string trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && blank_char(s[a])) ++a;
  while (b > a && blank_char(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

// at() hands out a reference, so the empty text it gives for a short line must be an object that
// outlives the call.
const std::string nothing;

}  // namespace

// The reference points into this row and ends with it. A line cut short reads as if it had empty
// cells, which read_number turns into 0.
const std::string &row::at(size_t i) const {
  return i < fields.size() ? fields[i] : nothing;
}

bool row::blank() const {
  for (const std::string &f : fields)
    if (!f.empty()) return false;
  return true;
}

// Fields are already upper-cased by split_line, so a marker passed in lower case would never
// match.
bool row::is(const char *marker) const {
  if (at(0) != marker) return false;
  for (size_t i = 1; i < fields.size(); ++i)
    if (!fields[i].empty()) return false;
  return true;
}

// Walks the line once, one field per turn of the outer loop. For example, the line "a, ""b""" ,
// 3.40 gives the two fields A, "B" and 3.40. An empty line still gives one empty field.
bool split_line(const std::string &line, std::vector<std::string> *fields, std::string *why) {
  fields->clear();
  const size_t n = line.size();
  size_t i = 0;
  for (;;) {
    while (i < n && blank_char(line[i])) ++i;
    std::string field;
    if (i < n && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= n) {
          *why = "a quote is not closed";
          return false;
        }
        if (line[i] == '"') {
          // The pair must be looked for before the quote is taken as the closing one; otherwise a
          // doubled quote would end the field early.
          if (i + 1 < n && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      while (i < n && blank_char(line[i])) ++i;
      if (i < n && line[i] != ',') {
        *why = "text follows a closing quote";
        return false;
      }
    } else {
      while (i < n && line[i] != ',') field += line[i++];
    }
    // Trimming and capitals apply to quoted text too, so quotes do not keep leading blanks or
    // lower case. A quote in the middle of an unquoted field is kept as an ordinary character.
    fields->push_back(upper(trim(field)));
    // Tested after the push, so a trailing comma yields one more, empty field: "a," gives A and an
    // empty text.
    if (i >= n) return true;
    ++i;  // the comma
  }
}

// The characters are checked by hand first because strtod alone would also take exponents,
// hexadecimal, "inf" and "nan", or stop quietly at trailing text. On failure *value is left at 0.
bool read_number(const std::string &text, double *value) {
  *value = 0;
  if (text.empty()) return true;
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // A lone sign or point, such as "-" or ".", gets through the loop but is no number.
  if (digits == 0) return false;
  // strtod sets errno on a range error but never clears it, so an older ERANGE would refuse a good
  // number.
  errno = 0;
  const double v = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE) return false;
  *value = v;
  return true;
}

std::string company_file(int16_t db, const std::string &name) {
  char folder[1024];
  if (name.empty() || !db_folder(db, folder, sizeof folder - 1) || !folder[0]) return "";
  std::string dir = folder;
  if (dir.back() != '/') dir += '/';
  const std::string exact = dir + name;
  if (seq_exists(exact.c_str())) return exact;
  // The files come from Windows desks, where "seed.csv" and "SEED.CSV" are one name.
  std::error_code ec;
  // A folder that cannot be listed sets ec and ends the search with "". If several names differ
  // only in case, the first in directory order wins, and that order is unspecified.
  std::filesystem::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string found = it->path().filename().string();
    if (strcasecmp(found.c_str(), name.c_str()) != 0) continue;
    const std::string path = dir + found;
    if (seq_exists(path.c_str())) return path;
  }
  return "";
}

// Blank lines are kept as rows, so a row's index stays its line number less one. The reason is set
// only when the result is refused.
load read_rows(const std::string &path, int32_t max, std::vector<row> *rows, std::string *why) {
  rows->clear();
  const int32_t h = seq_open(path.c_str());
  if (h < 0) return load::missing;
  std::string buf(static_cast<size_t>(max) + 1, '\0');
  load result = load::ok;
  for (int32_t number = 1;; ++number) {
    const int32_t got = seq_read_line(h, buf.data(), max);
    if (got == seq_end) break;
    if (got == seq_too_long) {
      *why = "row " + std::to_string(number) + ": the line is longer than " + std::to_string(max) +
             " characters";
      result = load::refused;
      break;
    }
    if (got < 0) {
      *why = "cannot be read";
      result = load::refused;
      break;
    }
    std::string line(buf.data(), static_cast<size_t>(got));
    // A spreadsheet's UTF-8 mark before the first line.
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    row r{number, {}};
    std::string reason;
    if (!split_line(line, &r.fields, &reason)) {
      *why = "row " + std::to_string(number) + ": " + reason;
      result = load::refused;
      break;
    }
    rows->push_back(std::move(r));
  }
  seq_close(h);
  // Rows read before the bad line are dropped, so no caller can price from half a file.
  if (result != load::ok) rows->clear();
  return result;
}

namespace {

// The message of a refused file: "Price table SEED.CSV, row 4: price is not a number".
void refuse(const std::string &file, const std::string &why) {
  // A reason that names a row follows a comma; the other reads on as a sentence, as in "Price file
  // prices-kyv.csv cannot be read".
  const bool row_named = why.compare(0, 4, "row ") == 0;
  const std::string text = file + (row_named ? ", " : " ") + why;
  msg_show(msg_plain, text.c_str());
}

// The first cell of fields [from, to) of r that is no number, or -1.
int32_t not_a_number(const row &r, size_t from, size_t to) {
  // Cells the line does not have are not tested, and empty ones pass as 0.
  for (size_t i = from; i < to && i < r.fields.size(); ++i) {
    double v = 0;
    if (!read_number(r.fields[i], &v)) return static_cast<int32_t>(i);
  }
  return -1;
}

// A missing file is returned without a message, while a refused one shows exactly one here, so
// callers need not report it again.
load read_checked(int16_t db, const std::string &file, const std::string &shown, int32_t max,
                  bool table, std::vector<row> *rows) {
  const std::string path = company_file(db, file);
  if (path.empty()) return load::missing;
  std::string why;
  const load l = read_rows(path, max, rows, &why);
  if (l == load::missing) return l;
  if (l == load::refused) {
    refuse(shown, why);
    return l;
  }
  for (size_t k = 0; k < rows->size(); ++k) {
    const row &r = (*rows)[k];
    if (r.blank()) continue;
    size_t from = 1, to = r.fields.size();
    if (table) {
      // The first row holds variety names and the unit, not prices. It is exempt by position, so a
      // header must be the file's first line.
      if (k == 0 || r.is("COATINGS:") || r.is("TREATMENTS:")) continue;
    } else {
      if (r.at(0).compare(0, 4, "CONT") == 0) continue;
      // Exclusive bound: indexes 1 to 5 are checked, the same five that band_field picks from.
      // Later columns may hold any text.
      to = 6;
    }
    if (not_a_number(r, from, to) >= 0) {
      refuse(shown, "row " + std::to_string(r.number) + ": price is not a number");
      rows->clear();
      return load::refused;
    }
  }
  return load::ok;
}

}  // namespace

load read_table(int16_t db, const std::string &table, std::vector<row> *rows) {
  rows->clear();
  // This comes before company_file, which joins the name to the folder as it stands. Two dots are
  // refused anywhere, even in a name like "A..B".
  if (table.find('/') != std::string::npos || table.find('\\') != std::string::npos ||
      table.find("..") != std::string::npos) {
    const std::string text =
        "Price table " + table + " refused: a table name may not name a folder";
    msg_show(msg_plain, text.c_str());
    return load::refused;
  }
  const std::string file = table + ".CSV";
  return read_checked(db, file, "Price table " + file, table_line_max, true, rows);
}

// site_price treats missing and refused alike, as a price of 0; only the message tells the user
// which it was.
load read_site_file(int16_t db, std::vector<row> *rows) {
  rows->clear();
  return read_checked(db, site_file_name, std::string("Price file ") + site_file_name,
                      site_line_max, false, rows);
}

}  // namespace seed_price
