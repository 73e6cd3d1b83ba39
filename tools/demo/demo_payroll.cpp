// The demo company's time tickets and wage table: tickets.txt read and checked against the
// employees, items, accounts and wage codes, then filed as the time ticket files a ticket, with
// the one "WAGETABLE" record, into the tables the ticket screen and the paychecks read.
#include "tools/demo/demo_payroll.h"

#include <strings.h>

#include <cctype>
#include <map>
#include <sstream>

#include "common/get.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "get/accounts.h"
#include "programs/common/ticket_record.h"

namespace demo {
namespace {

// Parts of a `line`: DATE | HOURS | RATE | CODE | WAGE CODE | CATEGORY | ACCOUNT | DESCRIPTION.
constexpr size_t line_parts = 8;
// The most lines a ticket takes from the source (the screen's lines hold more).
constexpr size_t max_ticket_lines = 100;

std::string trim(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::string upper(std::string s) {
  for (char &ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

std::vector<std::string> parts_of(const std::string &s) {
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

// MM/DD/YYYY as a day number; 0 for a text that is no real date.
uint16_t day_of(const std::string &s) {
  if (s.size() != 10 || s[2] != '/' || s[5] != '/') return 0;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (s[i] < '0' || s[i] > '9') return 0;
  return str_date_from_ymd(std::stoi(s.substr(6, 4)), std::stoi(s.substr(0, 2)),
                           std::stoi(s.substr(3, 2)));
}

const table *table_named(const company &c, const char *name) {
  for (const table &t : c.tables)
    if (strcasecmp(t.name.c_str(), name) == 0) return &t;
  return nullptr;
}

std::string column(const table &t, const std::vector<std::string> &row, const char *name) {
  for (size_t i = 0; i < t.columns.size() && i < row.size(); ++i)
    if (strcasecmp(t.columns[i].c_str(), name) == 0) return row[i];
  return "";
}

// The row of t whose key (first column) is key, case-blind; null when none.
const std::vector<std::string> *row_of(const table *t, const std::string &key) {
  if (!t) return nullptr;
  for (const auto &row : t->rows)
    if (!row.empty() && strcasecmp(row[0].c_str(), key.c_str()) == 0) return &row;
  return nullptr;
}

// What a pay code makes of the employee's rate, in tenths: the overtime kinds of the letters
// ('1' time and a half, '2' double, '3' triple time), as the ticket screen splits a day.
int64_t factor_of(const std::string &code) {
  if (code.find('1') != std::string::npos) return 15;
  if (code.find('2') != std::string::npos) return 20;
  if (code.find('3') != std::string::npos) return 30;
  return 10;
}

// The rate of a line in cents: its own, or the employee's hourly rate times its code's factor;
// -1 when the employee has none.
int64_t rate_of(const ticket_line &l, const table &employees, const std::vector<std::string> &e) {
  if (l.rate >= 0) return l.rate;
  int64_t hourly = 0;
  if (!parse_decimal(column(employees, e, "HOURLY"), 2, &hourly) || hourly <= 0) return -1;
  return hourly * factor_of(l.code) / 10;
}

void put_link(memory_module *r, int16_t field, int16_t element, int64_t dma) {
  fld_put_dint(r, field, element, low_word(dma), high_word(dma));
}

}  // namespace

bool read_ticket_line(company *c, const std::string &where, const std::string &word,
                      const std::string &rest, std::string *fault) {
  if (word == "ticket") {
    std::istringstream in(rest);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() != 3)
      return *fault = "a ticket is `ticket EMPLOYEE MM/DD/YYYY MM/DD/YYYY`", false;
    time_ticket t;
    t.employee = words[0];
    t.start = day_of(words[1]);
    t.end = day_of(words[2]);
    t.origin = where;
    if (!t.start || !t.end) return *fault = "the period's days are MM/DD/YYYY", false;
    if (t.end < t.start) return *fault = "the period ends before it starts", false;
    c->tickets.push_back(std::move(t));
    return true;
  }
  if (word != "line") return *fault = "unknown line `" + word + "` (ticket or line)", false;
  if (c->tickets.empty()) return *fault = "`ticket` must come first", false;
  time_ticket &t = c->tickets.back();
  std::vector<std::string> p = parts_of(rest);
  if (p.size() > line_parts)
    return *fault =
               "a line is `line DATE | HOURS | RATE | CODE | WAGE CODE | CATEGORY | ACCOUNT "
               "| DESCRIPTION`",
           false;
  p.resize(line_parts);
  ticket_line l;
  l.origin = where;
  l.day = day_of(p[0]);
  if (!l.day) return *fault = "the line's date is MM/DD/YYYY, not \"" + p[0] + "\"", false;
  if (l.day < t.start || l.day > t.end)
    return *fault = "the line's date " + p[0] + " is outside the ticket's period", false;
  if (!parse_decimal(p[1], 2, &l.hours) || l.hours <= 0 || l.hours > 2400)
    return *fault = "the hours are a number above 0 and at most 24 with two decimals", false;
  if (!p[2].empty() && (!parse_decimal(p[2], 2, &l.rate) || l.rate < 0))
    return *fault = "the rate is dollars and cents, not \"" + p[2] + "\"", false;
  l.code = upper(p[3]);
  for (char ch : l.code)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'V')))
      return *fault = "the pay code is letters 0 to 9 and A to V, not \"" + p[3] + "\"", false;
  l.wage_code = upper(p[4]);
  l.category = upper(p[5]);
  l.account = upper(p[6]);
  if (l.account.find('+') != std::string::npos)
    return *fault =
               "a line of the demo's tickets charges no job (the ticket screen posts a job's "
               "labor when it files the ticket)",
           false;
  l.description = p[7];
  if (t.lines.size() == max_ticket_lines)
    return *fault = "a ticket has at most " + std::to_string(max_ticket_lines) + " lines", false;
  t.lines.push_back(std::move(l));
  return true;
}

bool check_tickets(const company &c, std::vector<std::string> *errors) {
  const size_t before = errors->size();
  const table *employees = table_named(c, "EMPLOYEES"), *items = table_named(c, "ITEMS"),
              *gl = table_named(c, "GL"), *wages = table_named(c, "WAGETABLE");
  for (const time_ticket &t : c.tickets) {
    const std::vector<std::string> *e = row_of(employees, t.employee);
    if (!e) {
      errors->push_back(t.origin + ": the employee " + t.employee + " is none of employees.txt");
      continue;
    }
    if (t.lines.empty())
      errors->push_back(t.origin + ": the ticket of " + t.employee + " has no line");
    for (const ticket_line &l : t.lines) {
      if (rate_of(l, *employees, *e) < 0)
        errors->push_back(l.origin + ": a line without a rate needs the employee's HOURLY rate");
      if (!l.wage_code.empty() && !row_of(wages, l.wage_code))
        errors->push_back(l.origin + ": the wage code " + l.wage_code +
                          " is none of wagetable.txt");
      if (!l.category.empty()) {
        const std::vector<std::string> *item = row_of(items, l.category);
        if (!item || upper(column(*items, *item, "CATEGORY")) != "LABOR")
          errors->push_back(l.origin + ": the category " + l.category +
                            " is no labor item of items.txt (its CATEGORY LABOR)");
      }
      if (!l.account.empty() && !row_of(gl, l.account))
        errors->push_back(l.origin + ": the account " + l.account + " is none of accounts.txt");
    }
  }
  // An employee's own wage code is one of the wage table's.
  if (employees && wages)
    for (const auto &row : employees->rows) {
      const std::string code = column(*employees, row, "WAGE CODE");
      if (!code.empty() && !row_of(wages, code))
        errors->push_back(employees->origin + ": the WAGE CODE " + code + " of " + row[0] +
                          " is none of wagetable.txt");
    }
  // The wage table's rates, which its one record keeps as cents.
  if (wages)
    for (const auto &row : wages->rows) {
      int64_t rate = 0;
      const std::string r = column(*wages, row, "RATE");
      if (!r.empty() && (!parse_decimal(r, 2, &rate) || rate < 0))
        errors->push_back(wages->origin + ": the rate of the wage code " + row[0] +
                          " is no amount: " + r);
    }
  return errors->size() == before;
}

bool is_wage_table(const table &t) {
  return strcasecmp(t.name.c_str(), tt_wage_table_name) == 0;
}

bool file_payroll(int16_t db, const company &c, const account_map &accounts, std::string *error) {
  if (tt_define_tables(db) != up_ok)
    return *error = "the tables of the time tickets could not be defined", false;
  if (const table *w = table_named(c, tt_wage_table_name)) {
    module_hold r(rcalc(db, dadfil(db, tt_wage_table_name)));
    if (!r.m) return *error = "no memory for the wage table", false;
    fld_put(r.m, 1, 1, tt_wage_table_name);
    int16_t e = 0;
    for (const auto &row : w->rows) {
      ++e;
      int64_t rate = 0;
      const std::string rate_text = column(*w, row, "RATE");
      if (!rate_text.empty()) parse_decimal(rate_text, 2, &rate);
      fld_put(r.m, 6, e, upper(row[0]).c_str());
      fld_put(r.m, 7, e, column(*w, row, "DESCRIPTION").c_str());
      fld_put(r.m, 8, e, upper(column(*w, row, "WAGE CODE")).c_str());
      fld_put(r.m, 9, e, rate_text.empty() ? "" : std::to_string(rate).c_str());
    }
    if (!rcwrt(db, r.m)) return *error = "the wage table could not be written", false;
  }
  const table *employees = table_named(c, "EMPLOYEES");
  const uint16_t names = dadfil(db, get_name_table), items = dadfil(db, get_item_table);
  for (const time_ticket &t : c.tickets) {
    const std::vector<std::string> *e = row_of(employees, t.employee);
    const int64_t name = e ? get_exact_number(db, names, t.employee) : 0;
    if (!name) return *error = t.origin + ": the employee " + t.employee + " is not filed", false;
    module_hold r(rcalc(db, tt_ticket_file(db)));
    if (!r.m) return *error = t.origin + ": no memory for the ticket", false;
    put_link(r.m, tt_field::dates, 0, name);
    fld_put_dint(r.m, tt_field::period_start, 2, t.start, 0);
    fld_put_dint(r.m, tt_field::period_end, 2, t.end, 0);
    int16_t i = 0;
    for (const ticket_line &l : t.lines) {
      ++i;
      char day[12] = {};
      str_from_date8(l.day, day, 8);
      int64_t item = 0;
      if (!l.category.empty() && !(item = get_exact_number(db, items, l.category)))
        return *error = l.origin + ": the category " + l.category + " is not filed", false;
      int64_t account = 0;
      if (!l.account.empty()) {
        const auto a = accounts.find(l.account);
        if (a == accounts.end())
          return *error = l.origin + ": the account " + l.account + " is not filed", false;
        account = a->second;
      }
      // Every column has an element on every line, so that the lines stay together.
      const std::pair<int16_t, std::string> texts[] = {
          {tt_field::dates, day},
          {tt_field::hours, std::to_string(l.hours)},
          {tt_field::rates, std::to_string(rate_of(l, *employees, *e))},
          {tt_field::pay_codes, l.code},
          {tt_field::wage_codes, l.wage_code},
          {tt_field::descriptions, l.description},
          {tt_field::labor_class, l.category}};
      for (const auto &[f, text] : texts) fld_put(r.m, f, i, text.c_str());
      if (item) put_link(r.m, tt_field::rates, i, item);
      if (account) put_link(r.m, tt_field::times_from, static_cast<int16_t>(2 * i - 1), account);
    }
    if (!rcwrt(db, r.m))
      return *error = t.origin + ": the ticket of " + t.employee + " could not be written", false;
  }
  return true;
}

}  // namespace demo
