// The payroll records a tour reads back: time tickets, paychecks and the employees' year-to-date
// figures, read through the record engine from the company's first database, as the paycheck
// programs read them.
#include "host/payroll_filed.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/record.h"
#include "host/filed_texts.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/paycheck_record.h"
#include "programs/common/ticket_record.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"

namespace {

constexpr int16_t db = rec_db_first_data;
// Bounds of what is read, so a damaged record cannot run the reading on without end.
constexpr int16_t most_lines = 500;

// A record read by its address; freed when it goes.
struct record {
  // Null when nothing was read: text() then gives an empty string and link() gives 0, so a chain
  // of lookups over a failed read ends in blanks instead of a crash.
  memory_module *r = nullptr;
  // The 64-bit address is handed over as its low and high 32 bits. A zero or negative address
  // reads nothing, and a nonzero file reads the record as one of that table.
  explicit record(int64_t dma, uint16_t file = 0) {
    if (dma > 0)
      r = file ? rcredf(db, static_cast<uint32_t>(dma), static_cast<uint32_t>(dma >> 32), file)
               : rcred(db, static_cast<uint32_t>(dma), static_cast<uint32_t>(dma >> 32));
  }
  // The destructor frees the module, so a copy would free it twice.
  record(const record &) = delete;
  record &operator=(const record &) = delete;
  ~record() {
    if (r) sb_free_module(r);
  }
  explicit operator bool() const { return r != nullptr; }
  // A field element's text up to its end mark (0xFF or NUL).
  std::string text(int16_t field, int16_t element) const {
    std::string out;
    for (const char *t = r ? fld_text(r, field, element) : nullptr;
         t && *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
      out += *t;
    return out;
  }
  int64_t link(int16_t field, int16_t element) const { return r ? fld_dint(r, field, element) : 0; }
};

// Strips spaces only, at both ends. For an all-blank text the first erase empties it, and the
// second then erases from position 0 (npos + 1), which is harmless.
std::string trimmed(std::string t) {
  t.erase(0, t.find_first_not_of(' '));
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

// v / scale (100, 1,000 or 10,000) as a plain decimal.
std::string scaled(int64_t v, int64_t scale) {
  const int places = scale >= 10000 ? 4 : scale >= 1000 ? 3 : 2;
  char t[48];
  // The sign is taken off before dividing, because -5 / 100 is 0 and would lose it: -5 at scale
  // 100 comes out of snprintf as "-0.05".
  const long long a = v < 0 ? -static_cast<long long>(v) : static_cast<long long>(v);
  std::snprintf(t, sizeof t, "%s%lld.%0*lld", v < 0 ? "-" : "", a / scale, places, a % scale);
  // The expected amounts go through plain_number as well, so both sides of a comparison are
  // spelled by the same rule.
  return plain_number(t);
}
std::string hundredths(int64_t v) {
  return scaled(v, 100);
}

// A whole-number text (hundredths, cents) as stored; 0 when empty.
int64_t stored_number(const std::string &t) {
  const std::string s = trimmed(t);
  return s.empty() ? 0 : sb_text_to_int64(s.c_str());
}

// a / b, halves away from zero.
int64_t div_round(int64_t a, int64_t b) {
  // A divisor that is not positive leaves a unchanged. With 250 / 100 the half is added first,
  // (250 + 50) / 100 = 3, and -250 gives -3 by the same sum on the positive value.
  if (b <= 0) return a;
  return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

std::string date_text(uint16_t day) {
  char t[16] = {};
  // One byte of the zeroed buffer is held back so the text stays terminated.
  str_from_date8(day, t, sizeof t - 1);
  const std::string d = t;
  // Only an eight-character text gets its slashes, "01152024" becoming "01/15/2024"; any other
  // length is passed on as it came.
  return d.size() == 8 ? d.substr(0, 2) + "/" + d.substr(2, 2) + "/" + d.substr(4) : d;
}

// The day number of MM/DD/YYYY (or the digits alone); 0 when no real date.
uint16_t day_of(const std::string &t) {
  std::string digits;
  for (char c : t)
    if (c != '/') digits += c;
  return str_to_date(digits.c_str());
}

// Field 1 element 1 of the record at dma (an account's, a job's, an item's, a name's code).
std::string code_of(int64_t dma) {
  // A zero address or an unreadable record gives an empty code, which the comparisons show as "-".
  record r(dma);
  return r ? trimmed(r.text(1, 1)) : std::string();
}

// The first record of the table whose field 1 element 1 (trimmed) is key; 0 when none.
int64_t find_in(const char *table, const std::string &key) {
  const uint16_t file = dadfil(db, table);
  // Walks the table record by record until the next address is 0, so the cost grows with the
  // table. Each record is freed before the next is read, and one that cannot be read is passed
  // over. A table without a file number ends the search at once.
  for (int64_t ml = file ? mlfirst(db, static_cast<int16_t>(file)) : 0; ml; ml = mlget(db, ml, 1)) {
    record r(ml);
    if (r && trimmed(r.text(1, 1)) == key) return ml;
  }
  return 0;
}

// The lines of an entry; empty when it cannot be read.
std::vector<trn_line> entry_lines(int64_t entry, trn_entry *head) {
  // The buffer is sized for the largest entry before the read and cut to the real count
  // afterwards; the clamp keeps a damaged line count from reaching outside it.
  std::vector<trn_line> lines(trn_max_lines);
  *head = trn_entry{};
  if (!entry || trn_read(db, entry, head, lines.data(), trn_max_lines) != 0) return {};
  lines.resize(static_cast<size_t>(std::clamp(head->line_count, 0, trn_max_lines)));
  return lines;
}

// The amount of the entry line whose number the check keeps in field, element; 0 when none.
int64_t kept_amount(const record &check, const std::vector<trn_line> &lines, int16_t field,
                    int16_t element) {
  // The check keeps a line number counted from 1, as text: "3" means lines[2]. An empty field
  // reads as 0 and falls out of range like any other number without a line, so it adds nothing.
  const int64_t n = stored_number(check.text(field, element));
  return n >= 1 && n <= static_cast<int64_t>(lines.size())
             ? lines[static_cast<size_t>(n - 1)].amount
             : 0;
}

// A ticket as read back.
struct ticket_line {
  std::string date, hours, rate, codes, category, account;
};
struct ticket_read {
  std::vector<ticket_line> lines;
  int64_t hours = 0, wages = 0;  // hundredths, cents
  int64_t paid_wages = 0;        // the lines a paycheck pays (no "B" in their codes)
  bool paid = false;
  int64_t check = 0;  // the paycheck that used it
};

int64_t ticket_divisor(const record &t) {
  const auto flags = static_cast<uint32_t>(t.link(tt_field::flag_word, 2));
  return (flags & tt_flag_rate3) ? 10 : (flags & tt_flag_rate4) ? 100 : 1;
}

ticket_read read_ticket(const record &t) {
  ticket_read out;
  const int64_t divisor = ticket_divisor(t);
  // The longest of the three fields sets the count, so a line with only a date, only hours or only
  // a rate is still seen.
  const int16_t count = static_cast<int16_t>(std::min<int32_t>(
      std::max({fld_text_count(t.r, tt_field::dates), fld_text_count(t.r, tt_field::hours),
                fld_text_count(t.r, tt_field::rates)}),
      most_lines));
  for (int16_t i = 1; i <= count; ++i) {
    ticket_line l;
    l.date = trimmed(t.text(tt_field::dates, i));
    const std::string hours = t.text(tt_field::hours, i), rate = t.text(tt_field::rates, i);
    // Wholly blank lines are dropped, so a line's place in out.lines may differ from its element
    // number on the ticket.
    if (l.date.empty() && trimmed(hours).empty() && trimmed(rate).empty()) continue;
    const int64_t h = stored_number(hours), r = stored_number(rate);
    l.hours = hundredths(h);
    l.rate = scaled(r, 100 * divisor);
    l.codes = trimmed(t.text(tt_field::pay_codes, i));
    l.category = code_of(t.link(tt_field::rates, i));
    l.account = code_of(t.link(tt_field::times_from, static_cast<int16_t>(2 * i - 1)));
    if (const int64_t job = t.link(tt_field::jobs, i)) l.account += "+" + code_of(job);
    // Hundredths of hours times the stored rate, brought back to cents in two rounded steps. For
    // 8.00 hours at 12.345 (divisor 10): 800 * 12345 = 9876000, / 100 = 98760, / 10 = 9876, or
    // 98.76. Each line is rounded before it is added to the totals.
    const int64_t amount = div_round(div_round(h * r, 100), divisor);
    out.hours += h;
    out.wages += amount;
    if (l.codes.find('B') == std::string::npos) out.paid_wages += amount;
    out.lines.push_back(l);
  }
  // The paid mark and the check's address are kept apart on the ticket and read independently, so
  // the caller can tell when they disagree.
  out.paid = (static_cast<uint32_t>(t.link(tt_field::flag_word, 2)) & tt_flag_paid) != 0;
  out.check = t.link(tt_field::hours, 0);
  return out;
}

// Stands in for an empty value so that a line always has five words; an expected line must write
// "-" for an empty category, codes or account.
std::string or_dash(const std::string &s) {
  return s.empty() ? "-" : s;
}

// Writes the lines into shots/name (nothing without a shots folder).
bool write_read_back(const std::string &shots, const std::string &name,
                     const std::vector<std::pair<std::string, std::string>> &lines,
                     std::string *why) {
  if (shots.empty()) return true;
  const std::string path = shots + "/" + name;
  std::ofstream out(path, std::ios::trunc);
  for (const auto &[label, value] : lines) out << label << ": " << value << "\n";
  // Flushing here brings out a failed open or write while it can still be reported; the destructor
  // would swallow it.
  if (out.flush()) return true;
  *why = "what was read back could not be written into " + path;
  return false;
}

// A name's code, safe as a part of a file name.
bool plain_code(const std::string &code) {
  // With no dots or separators let through, a code put into a file name cannot lead out of the
  // shots folder.
  return !code.empty() && code.size() <= 20 && std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '_';
  });
}

bool ticket_filed_as(const std::vector<std::string> &w, const std::string &shots,
                     std::string *why) {
  // ticket EMPLOYEE START END (5 words a line)* (unpaid | paid CHECK)
  const bool paid_given = w.size() >= 6 && w[w.size() - 2] == "paid";
  const bool unpaid_given = w.size() >= 5 && w.back() == "unpaid";
  // Index just past the line words. "ticket E START END unpaid" has 5 words, so this is 4 and no
  // lines are given; one line makes it 10 words and 9.
  const size_t lines_end = paid_given ? w.size() - 2 : w.size() - 1;
  // The ending is tested first because it proves at least four words come before it. Without that,
  // lines_end - 4 could wrap around, being unsigned, and w[1] might not exist.
  if ((!paid_given && !unpaid_given) || (lines_end - 4) % 5 != 0 || !plain_code(w[1])) {
    *why =
        "filed ticket needs: EMPLOYEE START END [CATEGORY HOURS RATE CODES ACCOUNT ...] unpaid|"
        "paid CHECK";
    return false;
  }
  const std::string &employee = w[1];
  const uint16_t start = day_of(w[2]), end = day_of(w[3]);
  const int64_t name = find_in("NAME", employee);
  if (!name) {
    *why = "no employee " + employee + " is on file";
    return false;
  }
  const uint16_t file = dadfil(db, tt_table_name);
  int64_t at = 0;
  // Element 0 of the dates field links to the employee's name record. The employee and both period
  // dates must match, and the first such ticket is taken.
  for (int64_t ml = file ? mlfirst(db, static_cast<int16_t>(file)) : 0; ml && !at;
       ml = mlget(db, ml, 1)) {
    record t(ml);
    if (t && t.link(tt_field::dates, 0) == name &&
        static_cast<uint16_t>(t.link(tt_field::period_start, 2)) == start &&
        static_cast<uint16_t>(t.link(tt_field::period_end, 2)) == end)
      at = ml;
  }
  if (!at) {
    *why = "no time ticket of " + employee + " for " + w[2] + " to " + w[3] + " is filed";
    return false;
  }
  record t(at, file);
  const ticket_read held = read_ticket(t);
  std::string check_number;
  int64_t back_link = 0;
  if (held.check) {
    record c(held.check);
    // A check that cannot be read shows as "?", and its back link stays 0, so the ticket cannot
    // pass as paid.
    check_number = c ? trimmed(c.text(pj_field::number, 1)) : "?";
    back_link = c.link(pj_field::ticket, 1);
  }

  std::vector<std::pair<std::string, std::string>> out{
      {"NM", employee}, {"SD", date_text(start)}, {"ED", date_text(end)}};
  for (size_t i = 0; i < held.lines.size(); ++i) {
    const std::string n = " " + std::to_string(i + 1);
    const ticket_line &l = held.lines[i];
    out.insert(out.end(), {{"DT" + n, l.date},
                           {"UN" + n, l.hours},
                           {"RT" + n, l.rate},
                           {"CD" + n, l.codes},
                           {"CA" + n, l.category},
                           {"GL" + n, l.account}});
  }
  out.insert(out.end(), {{"TH", hundredths(held.hours)},
                         {"TW", hundredths(held.wages)},
                         {"CH", held.paid ? check_number : ""}});
  // Written before the comparison, so the file is there to look at when the ticket turns out
  // different.
  if (!write_read_back(shots, "filed-ticket-" + employee + ".txt", out, why)) return false;

  std::string wanted, got;
  // Lines are compared only when the argument names some; otherwise just the paid state counts.
  // Once named, their number and order matter too, since the whole texts are compared.
  if (lines_end > 4) {
    for (size_t i = 4; i < lines_end; i += 5)
      wanted += w[i] + " " + plain_number(w[i + 1]) + " " + plain_number(w[i + 2]) + " " +
                w[i + 3] + " " + w[i + 4] + "; ";
    for (const ticket_line &l : held.lines)
      got += or_dash(l.category) + " " + l.hours + " " + l.rate + " " + or_dash(l.codes) + " " +
             or_dash(l.account) + "; ";
  }
  wanted += paid_given ? "paid " + w.back() : "unpaid";
  // "unpaid" needs both the mark and the check to be absent; "paid" needs the mark, the check and
  // that check's link back to this very ticket. Any mixture gets a wording that cannot equal the
  // expected one, so it fails and says what disagrees.
  if (!held.paid && !held.check)
    got += "unpaid";
  else if (held.paid && held.check && back_link == at)
    got += "paid " + check_number;
  else
    got += std::string(held.paid ? "marked paid" : "not marked paid") + ", its check " +
           (held.check ? check_number : "none") +
           (held.check && back_link != at ? " (which does not name the ticket)" : "");
  if (got == wanted) return true;
  *why = "the ticket of " + employee + " was filed as " + got + ", not as " + wanted;
  return false;
}

bool check_filed_as(const std::vector<std::string> &w, const std::string &arg,
                    const std::string &shots, std::string *why) {
  // check NUMBER EMPLOYEE gross AMOUNT net AMOUNT [memo TEXT]
  const bool memo_given = w.size() > 7 && w[7] == "memo";
  if (w.size() < 7 || w[3] != "gross" || w[5] != "net" || (w.size() > 7 && w[7] != "memo") ||
      !plain_code(w[1])) {
    *why = "filed check needs: NUMBER EMPLOYEE gross AMOUNT net AMOUNT [memo TEXT]";
    return false;
  }
  std::string memo;
  if (memo_given) {
    // The memo is cut from the raw argument rather than joined from the words, which keeps its
    // inner spacing. The 6 is the length of " memo ".
    const size_t at = arg.find(" memo ");
    memo = at == std::string::npos ? "" : trimmed(arg.substr(at + 6));
  }
  const std::string &number = w[1];
  const int64_t at = find_in(pj_table_name, number);
  if (!at) {
    *why = "no paycheck " + number + " is filed";
    return false;
  }
  record c(at);
  trn_entry head{};
  // The check's number element links to its journal entry. Without a readable entry the lines are
  // empty and the amounts kept by line number count as 0; that is reported further down, after the
  // file is written.
  const std::vector<trn_line> lines = entry_lines(c.link(pj_field::number, 1), &head);
  // The gross: the wage lines of the entry and the ticket's lines it paid.
  int64_t gross = 0;
  for (int16_t n = 1; n <= 20; ++n) gross += kept_amount(c, lines, pj_field::wage_lines, n);
  const int64_t ticket = c.link(pj_field::ticket, 1);
  std::string period;
  if (ticket) {
    record t(ticket, dadfil(db, tt_table_name));
    if (t) {
      // Lines with "B" in their codes are left out of the gross. A ticket that cannot be read adds
      // nothing and leaves the period blank.
      gross += read_ticket(t).paid_wages;
      period = date_text(static_cast<uint16_t>(t.link(tt_field::period_start, 2))) + " " +
               date_text(static_cast<uint16_t>(t.link(tt_field::period_end, 2)));
    }
  }
  // The sign is turned so that an entry line of -85000 reads as a net of 850.00.
  const int64_t net = -kept_amount(c, lines, pj_field::net_line, 0);
  // The employee comes from the head of the journal entry, not from the paycheck record.
  record n(head.name);
  const std::string employee = n ? trimmed(n.text(1, 1)) : "";
  const std::string name = n ? trimmed(n.text(2, 1)) : "";
  const std::string held_memo = trimmed(c.text(pj_field::memo, 1));
  if (!write_read_back(shots, "filed-check-" + number + ".txt",
                       {{"NO", number},
                        {"employee", employee},
                        {"name", name},
                        {"gross", hundredths(gross)},
                        {"net", hundredths(net)},
                        {"memo", held_memo},
                        {"ticket", period}},
                       why))
    return false;
  if (lines.empty()) {
    *why = "paycheck " + number + " has no journal entry";
    return false;
  }
  // A memo on file that the argument does not mention also makes the texts differ, so the check
  // fails.
  const std::string wanted = w[2] + " gross " + plain_number(w[4]) + " net " + plain_number(w[6]) +
                             (memo.empty() ? "" : " memo " + memo);
  const std::string got = or_dash(employee) + " gross " + hundredths(gross) + " net " +
                          hundredths(net) + (held_memo.empty() ? "" : " memo " + held_memo);
  if (got == wanted) return true;
  *why = "paycheck " + number + " was filed as " + got + ", not as " + wanted;
  return false;
}

bool ytd_filed_as(const std::vector<std::string> &w, const std::string &shots, std::string *why) {
  // ytd EMPLOYEE gross AMOUNT net AMOUNT
  if (w.size() != 6 || w[2] != "gross" || w[4] != "net" || !plain_code(w[1])) {
    *why = "filed ytd needs: EMPLOYEE gross AMOUNT net AMOUNT";
    return false;
  }
  const int64_t name = find_in("NAME", w[1]);
  record n(name);
  // The name record links to the payroll record. An unknown employee gives address 0 here and ends
  // in the same message as one without a payroll record.
  record p(n ? n.link(3, 1) : 0);
  if (!p) {
    *why = "employee " + w[1] + " has no payroll record";
    return false;
  }
  const std::string gross = hundredths(emp_i32(p.r, emp_item::ytd_gross));
  const std::string net = hundredths(emp_i32(p.r, emp_item::ytd_net));
  if (!write_read_back(shots, "filed-ytd-" + w[1] + ".txt", {{"gross", gross}, {"net", net}}, why))
    return false;
  const std::string wanted = "gross " + plain_number(w[3]) + " net " + plain_number(w[5]);
  const std::string got = "gross " + gross + " net " + net;
  if (got == wanted) return true;
  *why = "the year to date of " + w[1] + " is " + got + ", not " + wanted;
  return false;
}

}  // namespace

// Tells whether payroll_filed_as handles this argument; the three words must stay in step with its
// branches.
bool payroll_filed_kind(const std::string &arg) {
  const std::vector<std::string> w = filed_words(arg);
  return !w.empty() && (w[0] == "ticket" || w[0] == "check" || w[0] == "ytd");
}

// The first word picks the reader. An empty argument returns false with *why untouched, while the
// other failures set it, so why must point to a string.
bool payroll_filed_as(const std::string &arg, const std::string &shots, std::string *why) {
  const std::vector<std::string> w = filed_words(arg);
  if (w.empty()) return false;
  if (w[0] == "ticket") return ticket_filed_as(w, shots, why);
  if (w[0] == "check") return check_filed_as(w, arg, shots, why);
  if (w[0] == "ytd") return ytd_filed_as(w, shots, why);
  *why = "filed knows no " + w[0];
  return false;
}
