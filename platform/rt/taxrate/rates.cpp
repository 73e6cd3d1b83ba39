// The tax table of a company database: jurisdictions stored and read through the keyed tables
// of userprefs, the period in force on a date, and the tax on an amount.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rt/sysbase.h"
#include "rt/taxrate.h"
#include "rt/userprefs.h"

namespace {

// The key a code is kept under: trimmed and upper case; empty when it cannot be a code.
std::string key_of(const char *code) {
  if (!code) return {};
  std::string k(code);
  while (!k.empty() && k.back() == ' ') k.pop_back();
  size_t lead = 0;
  while (lead < k.size() && k[lead] == ' ') ++lead;
  k.erase(0, lead);
  // The length is tested after trimming, so blanks around a code do not count towards
  // tax_code_max.
  if (k.size() > static_cast<size_t>(tax_code_max)) return {};
  for (char &c : k) {
    // Plain char may be signed, in which case 0xFF would never compare equal; toupper also needs a
    // value in the unsigned char range.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0xFF || u == 0xFE || c == ';') return {};
    c = static_cast<char>(std::toupper(u));
  }
  return k;
}

// Both end days belong to the period, and a 0 leaves that side open.
bool in_force(const tax_rate &p, uint16_t date) {
  return (p.start == 0 || date >= p.start) && (p.end == 0 || date <= p.end);
}

// An open end becomes 0x10000, one above the largest 16-bit date, so it lies after every real day.
uint32_t last_day(const tax_rate &p) {
  return p.end ? p.end : 0x10000u;
}

// Periods that share a single day overlap: 1 to 10 and 10 to 20 do, 1 to 10 and 11 to 20 do not.
// An open start is 0 and already sorts first, so it needs no special case.
bool overlap(const tax_rate &a, const tax_rate &b) {
  return a.start <= last_day(b) && b.start <= last_day(a);
}

// "rate;account;start;end" lines; false when a line is not four numbers.
bool decode(const char *text, std::vector<tax_rate> *out) {
  const char *p = text;
  while (*p) {
    tax_rate r{};
    long long v[4];
    for (int i = 0; i < 4; ++i) {
      char *end = nullptr;
      v[i] = std::strtoll(p, &end, 10);
      // No digits were read, so a missing number is an error and not a zero.
      if (end == p) return false;
      p = end;
      const char want = i < 3 ? ';' : 0;
      if (i < 3 && *p != want) return false;
      if (i < 3) ++p;
    }
    // Dates are tested before the casts below, which would otherwise wrap 65537 to 1.
    if (v[2] < 0 || v[2] > 0xFFFF || v[3] < 0 || v[3] > 0xFFFF) return false;
    r.rate = v[0];
    r.account = v[1];
    r.start = static_cast<uint16_t>(v[2]);
    r.end = static_cast<uint16_t>(v[3]);
    out->push_back(r);
    // 0xFF separates periods. Empty text decodes to no periods, and a separator at the very end is
    // accepted.
    if (static_cast<unsigned char>(*p) == 0xFF) {
      ++p;
    } else if (*p) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" {

int32_t tax_define_table(int32_t db) {
  return up_define_table(db, tax_table_name, tax_table_layout, nullptr) == up_ok ? tax_ok
                                                                                 : tax_no_table;
}

int32_t tax_store(int32_t db, const char *code, const tax_rate *periods, int32_t count) {
  const std::string k = key_of(code);
  if (k.empty() || count < 0 || count > tax_periods_max || (count && !periods))
    return tax_bad_argument;
  std::string value;
  for (int32_t i = 0; i < count; ++i) {
    const tax_rate &p = periods[i];
    if (p.end && p.end < p.start) return tax_bad_argument;
    // Comparing with each earlier period covers all pairs, so at most one stored period is in
    // force on a date and tax_find may take its first match.
    for (int32_t j = 0; j < i; ++j) {
      if (overlap(p, periods[j])) return tax_bad_argument;
    }
    char line[96];
    // A line needs at most 54 characters: the separator, two numbers of up to 20, two dates of up
    // to 5 and three semicolons. That fits both this buffer and the 96 bytes per period that
    // tax_find reads into.
    std::snprintf(line, sizeof line, "%s%lld;%lld;%u;%u", i ? "\xFF" : "",
                  static_cast<long long>(p.rate), static_cast<long long>(p.account), p.start,
                  p.end);
    value += line;
  }
  const char *parts[1] = {k.c_str()};
  return up_keyed_set(db, tax_table_name, parts, 1, count ? value.c_str() : nullptr) == up_ok
             ? tax_ok
             : tax_no_table;
}

int32_t tax_find(int32_t db, const char *code, uint16_t date, tax_rate *out) {
  const std::string k = key_of(code);
  if (k.empty() || !out) return tax_bad_argument;
  char text[tax_periods_max * 96];
  const char *parts[1] = {k.c_str()};
  const int rc = up_keyed_get(db, tax_table_name, parts, 1, text, sizeof text - 1);
  if (rc == up_not_found) return tax_not_found;
  if (rc != up_ok) return rc == up_bad_argument ? tax_bad_argument : tax_no_table;
  std::vector<tax_rate> periods;
  // Text that cannot be decoded is reported like an unreadable table, and periods decoded before
  // the bad line are dropped.
  if (!decode(text, &periods)) return tax_no_table;
  for (const tax_rate &p : periods) {
    if (in_force(p, date)) {
      *out = p;
      return tax_ok;
    }
  }
  return tax_not_found;
}

int32_t tax_choose(int32_t db, const char *ship_to_code, const char *customer_code, uint16_t date,
                   tax_rate *out, char *chosen) {
  if (chosen) chosen[0] = 0;
  // A ship-to code of blanks alone counts as not given, so the customer's code is used. A ship-to
  // code that is given but unknown does not fall back to the customer's: the search just fails.
  const bool ship_to_named = ship_to_code && ship_to_code[strspn(ship_to_code, " ")] != 0;
  const char *code = ship_to_named ? ship_to_code : customer_code;
  const std::string k = key_of(code);
  // The caller gets the trimmed upper-case key, so chosen needs room for tax_code_max characters
  // and the terminator. It is filled even when the search then finds nothing, and stays empty for
  // an invalid code.
  if (chosen && !k.empty()) std::memcpy(chosen, k.c_str(), k.size() + 1);
  return tax_find(db, code, date, out);
}

int32_t tax_amount(int64_t base, int64_t rate, int64_t *tax) {
  if (!tax) return tax_bad_argument;
  int64_t v = 0;
  // The full product must fit 64 bits, even where the tax after the division would. On any failure
  // *tax is left untouched.
  if (__builtin_mul_overflow(base, rate, &v)) return tax_overflow;
  constexpr uint32_t per_hundred_percent = 1000000;  // rate's 4 decimals and the percent
  // A rate of 82500 is 8.25 percent: a base of 20000 gives 1650000000, divided to 1650. Halves
  // round away from zero, so 5 percent of 10 gives 1 and of -10 gives -1.
  if (sb_div_round(&v, per_hundred_percent, 0) != sb_ok) return tax_overflow;
  *tax = v;
  return tax_ok;
}

}  // extern "C"
