// The exchange table of a company database: the home currency of the System Defaults, the
// dated rates of each other currency and the currency of each customer and vendor, kept as
// keyed-table values of userprefs; the document currency of each work space; and amounts
// converted at those rates, on the screen's money prompts and their companions.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/record.h"
#include "programs/common/money.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/exchange.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "trace_frame.h"

namespace {

// Converts amounts between a company's home currency and the currency of a customer's or vendor's
// document, using whole-number rates in which xch_rate_one means one to one. Rates, name
// currencies and the home currency are read from the database on each call. The one thing held in
// memory is the documents map, which gives the foreign currency of each open document by work
// space. A document has to be opened first: the calls that work on prompts look up the current
// work space there and leave everything alone when it has no entry. Codes pass through key_of both
// when stored and when read, so different spellings meet on one key.
constexpr char line_break = '\xFF';

// A currency code as it is kept: trimmed, upper case; false when it cannot be one.
bool key_of(const char *code, std::string *k) {
  // A null or all-blank code is true with an empty key, so callers that need a real currency test
  // for empty themselves; " cad " gives CAD.
  k->clear();
  if (!code) return true;
  std::string t(code);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  const size_t lead = t.find_first_not_of(' ');
  t.erase(0, lead == std::string::npos ? t.size() : lead);
  if (t.size() > static_cast<size_t>(xch_code_max)) return false;
  for (char &c : t) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Refuses inner blanks, control characters and bytes from 0x7F up. A star is refused because
    // the currencies of names are kept in the same table under keys that begin with one.
    if (u < 0x21 || u >= 0x7F || c == '*' || c == '=') return false;
    c = static_cast<char>(std::toupper(u));
  }
  *k = t;
  return true;
}

// Return codes other than the three named here all come out as xch_no_table.
int32_t result_of(int rc) {
  if (rc == up_ok) return xch_ok;
  if (rc == up_not_found) return xch_not_found;
  return rc == up_bad_argument ? xch_bad_argument : xch_no_table;
}

// Empty when the defaults record cannot be had, or the setting is blank or no possible code;
// xch_rate takes that as a company with a single currency.
std::string home_of(int32_t db) {
  memory_module *defaults = rcone(static_cast<int16_t>(db), 10);
  std::string k;
  if (!defaults) return k;
  // The text is copied while the module is still held, as it is freed before returning.
  std::string text(fld_text(defaults, 2, xch_home_setting));
  const bool ok = key_of(text.substr(0, text.find(line_break)).c_str(), &k);
  sb_free_module(defaults);
  return ok ? k : std::string();
}

using dated_rates = std::vector<std::pair<uint16_t, int64_t>>;  // by day

// The dated rates of currency k; false when the table cannot be read.
bool rates_of(int32_t db, const std::string &k, dated_rates *out) {
  out->clear();
  std::string text(static_cast<size_t>(xch_rates_max) * 24 + 1, '\0');
  const char *parts[1] = {k.c_str()};
  const int rc = up_keyed_get(db, xch_table_name, parts, 1, text.data(),
                              static_cast<int32_t>(text.size()) - 1);
  // A currency with no entry has an empty list, which is no failure: xch_store_rate adds its first
  // rate to it.
  if (rc == up_not_found) return true;
  if (rc != up_ok) return false;
  text.resize(std::strlen(text.c_str()));
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(line_break, at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    char *stop = nullptr;
    const long day = std::strtol(line.c_str(), &stop, 10);
    // A line reads day=rate, and the day must fit uint16_t: 60=750000 is kept, while x=5 and 0=5
    // are passed over. Since xch_store_rate writes back only what was read here, such lines go at
    // the next change.
    if (stop == line.c_str() || *stop != '=' || day <= 0 || day > 65535) continue;
    const char *r = stop + 1;
    const long long rate = std::strtoll(r, &stop, 10);
    if (stop == r || *stop || rate <= 0) continue;  // a stored line that is no rate
    out->emplace_back(static_cast<uint16_t>(day), rate);
  }
  // rate_on stops at the first later day, so it depends on this order, as does the list that
  // xch_rate_list hands out.
  std::sort(out->begin(), out->end());
  return true;
}

// The rate of k on day from its dated rates; 0 when none is dated on or before it.
int64_t rate_on(const dated_rates &rates, uint16_t day) {
  // With rates dated 60 and 91, day 75 takes the one of 60, day 91 its own, and day 59 gets 0.
  // Zero can mean none because rates_of keeps only rates above it.
  int64_t rate = 0;
  for (const auto &[d, r] : rates) {
    if (d > day) break;
    rate = r;
  }
  return rate;
}

// The work spaces whose documents are in a foreign currency, and that currency.
std::mutex documents_lock;
// Keyed by address, with an entry only while the document is foreign; the flag
// pws7_foreign_currency is changed together with it. Close the document before the work space is
// released, or another at the same address would start with its currency.
std::map<const PWS *, std::string> documents;

// Gives a copy, so the lock is not held while the caller reads rates or writes prompts.
std::string document_of(const PWS *w) {
  std::lock_guard<std::mutex> hold(documents_lock);
  const auto it = documents.find(w);
  return it == documents.end() ? std::string() : it->second;
}

// A prompt text as a whole number: empty is 0; false when it is no number.
bool number_of(const char *t, int64_t *v) {
  // Blanks and commas are dropped wherever they stand, so 1,234 reads as 1234.
  std::string s;
  for (; *t && *t != line_break; ++t)
    if (*t != ' ' && *t != ',') s += *t;
  if (s.empty()) return *v = 0, true;
  char *stop = nullptr;
  const long long n = std::strtoll(s.c_str(), &stop, 10);
  // Anything left over refuses the text: 12.50 stops at the point, and a lone minus sign is no
  // number either.
  if (*stop) return false;
  *v = n;
  return true;
}

// Reads up to the first line break and leaves out what follows it.
std::string element_text(uint16_t prompt, int16_t line) {
  std::string s;
  for (const char *t = fld_text(nullptr, static_cast<int16_t>(prompt), line);
       *t && *t != line_break; ++t)
    s += *t;
  return s;
}

bool blank(const std::string &s) {
  return s.find_first_not_of(' ') == std::string::npos;
}

// Converts the text of a money prompt into the other currency: "" stays "".
bool convert_text(int32_t db, uint16_t day, const std::string &text, int32_t direction,
                  std::string *out) {
  // An empty prompt must stay empty and not turn into "0"; a typed 0 does convert, to 0.
  if (blank(text)) return out->clear(), true;
  int64_t v = 0;
  if (!number_of(text.c_str(), &v) || !xch_convert(db, day, &v, direction)) return false;
  *out = std::to_string(v);
  return true;
}

// The swap of xch_to_home (direction 1) and xch_to_document (direction 0): each main prompt
// with its companion (null companions: the prompt after each).
int32_t trade_places(int32_t db, uint16_t day, const uint16_t *prompts, const uint16_t *companions,
                     int32_t count, int32_t direction) {
  // A document in the home currency counts as done, with no prompt touched.
  if (document_of(trace_current_pws()).empty()) return 1;
  if (!prompts || count < 0) return 0;
  struct swap {
    uint16_t prompt, companion;
    int16_t line;
    std::string main, other;
  };
  // All texts are read and converted before the first is written, so a failure on the third prompt
  // leaves the first two as they were. A prompt listed twice is also swapped only once in effect,
  // because both entries hold the same texts.
  std::vector<swap> swaps;
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t p = prompts[i];
    const uint16_t c = companions ? companions[i] : static_cast<uint16_t>(p + 1);
    // Prompt 65535 has no prompt after it: the sum wraps to 0 and the pair is skipped.
    if (!p || !c || c == p) continue;
    // The longer of the two counts is used, so a line filled in only one of the pair is still
    // swapped.
    const int32_t n = std::max(fld_text_count(nullptr, static_cast<int16_t>(p)),
                               fld_text_count(nullptr, static_cast<int16_t>(c)));
    for (int16_t line = 1; line <= n; ++line) {
      swap s{p, c, line, element_text(p, line), element_text(c, line)};
      if (blank(s.main) && blank(s.other)) continue;
      // An amount already in the companion is used as it stands, which lets a round trip restore
      // the original. At a rate of 0.75, 2 goes home as 2 (1.5 rounded); converting that back
      // would give 3, while the swap brings back 2.
      if (blank(s.other) && !convert_text(db, day, s.main, direction, &s.other)) return 0;
      swaps.push_back(std::move(s));
    }
  }
  for (const swap &s : swaps) {
    fld_put_copy(nullptr, static_cast<int16_t>(s.prompt), s.line, s.other.c_str());
    fld_put_copy(nullptr, static_cast<int16_t>(s.companion), s.line, s.main.c_str());
  }
  return 1;
}

}  // namespace

extern "C" {

int32_t xch_define_table(int32_t db) {
  return up_define_table(db, xch_table_name, xch_table_layout, nullptr) == up_ok ? xch_ok
                                                                                 : xch_no_table;
}

// The caller's buffer needs xch_code_max + 1 bytes; key_of's length limit keeps the copy within
// that.
char *xch_home(int32_t db, char *out) {
  if (!out) return out;
  const std::string k = home_of(db);
  std::memcpy(out, k.c_str(), k.size() + 1);
  return out;
}

// Reads the currency's whole list, changes one day in it and writes it back as one value. A rate
// of 0 removes the day.
int32_t xch_store_rate(int32_t db, const char *currency, uint16_t day, int64_t rate) {
  std::string k;
  if (!key_of(currency, &k) || k.empty() || rate < 0 || day == 0) return xch_bad_argument;
  // xch_rate answers one for the home currency without looking at the table, so a rate stored for
  // it would have no effect.
  if (k == home_of(db)) return xch_bad_argument;
  dated_rates rates;
  if (!rates_of(db, k, &rates)) return xch_no_table;
  const auto at =
      std::find_if(rates.begin(), rates.end(), [day](const auto &r) { return r.first == day; });
  if (at != rates.end()) {
    if (rate)
      at->second = rate;
    else
      rates.erase(at);
  } else if (rate) {
    // Only a new day meets the limit; a day already in a full list can still be changed or
    // removed.
    if (rates.size() >= static_cast<size_t>(xch_rates_max)) return xch_full;
    rates.emplace_back(day, rate);
    std::sort(rates.begin(), rates.end());
  } else {
    // Removing a day that has no rate succeeds without a write.
    return xch_ok;
  }
  std::string value;
  for (const auto &[d, r] : rates) {
    if (!value.empty()) value += line_break;
    value += std::to_string(d) + "=" + std::to_string(r);
  }
  const char *parts[1] = {k.c_str()};
  return result_of(
      up_keyed_set(db, xch_table_name, parts, 1, value.empty() ? nullptr : value.c_str()));
}

int32_t xch_rate_list(int32_t db, const char *currency, uint16_t *days, int64_t *rates,
                      int32_t max) {
  std::string k;
  // With max 0 the arrays may be null, and the call just counts.
  if (!key_of(currency, &k) || k.empty() || max < 0 || (max && (!days || !rates))) return -1;
  dated_rates list;
  if (!rates_of(db, k, &list)) return -1;
  const int32_t n = std::min<int32_t>(max, static_cast<int32_t>(list.size()));
  for (int32_t i = 0; i < n; ++i) {
    days[i] = list[static_cast<size_t>(i)].first;
    rates[i] = list[static_cast<size_t>(i)].second;
  }
  // The full number of rates, which can be larger than max, so a caller can tell that its arrays
  // were too short.
  return static_cast<int32_t>(list.size());
}

int32_t xch_rate(int32_t db, const char *currency, uint16_t day, int64_t *rate) {
  std::string k;
  if (!rate || !key_of(currency, &k)) return xch_bad_argument;
  const std::string home = home_of(db);
  // Tested before the table is read, so a company without an exchange table or home currency still
  // gets a rate of one.
  if (k.empty() || home.empty() || k == home) {
    *rate = xch_rate_one;
    return xch_ok;
  }
  dated_rates rates;
  if (!rates_of(db, k, &rates)) return xch_no_table;
  const int64_t r = rate_on(rates, day);
  if (!r) return xch_not_found;
  *rate = r;
  return xch_ok;
}

int32_t xch_convert_currency(int32_t db, const char *currency, uint16_t day, int64_t *value,
                             int32_t direction) {
  if (!value || (direction != xch_home_to_document && direction != xch_document_to_home))
    return xch_bad_argument;
  int64_t rate = 0;
  if (const int32_t rc = xch_rate(db, currency, day, &rate); rc != xch_ok) return rc;
  // At a rate of one the amount is left exactly as it is.
  if (rate == xch_rate_one) return xch_ok;
  // A document amount times the rate is home; a home amount over the rate is the document's.
  const std::optional<int64_t> v = direction == xch_document_to_home
                                       ? money_mul_div(*value, rate, xch_rate_one)
                                       : money_mul_div(*value, xch_rate_one, rate);
  // At rate 750000, a document amount of 10000 gives 7500 at home, and a home amount of 10000
  // gives 13333. No result means it does not fit, and *value then keeps its old amount.
  if (!v) return xch_overflow;
  *value = *v;
  return xch_ok;
}

int32_t xch_set_name_currency(int32_t db, int64_t name, const char *currency) {
  std::string k;
  if (name <= 0 || !key_of(currency, &k)) return xch_bad_argument;
  // The home currency is kept as none, the same as a name that was never given a currency.
  if (k == home_of(db)) k.clear();
  const std::string key = std::string(xch_name_key_lead) + std::to_string(name);
  const char *parts[1] = {key.c_str()};
  return result_of(up_keyed_set(db, xch_table_name, parts, 1, k.empty() ? nullptr : k.c_str()));
}

char *xch_name_currency(int32_t db, int64_t name, char *out) {
  if (!out) return out;
  *out = 0;
  if (name <= 0) return out;
  char text[xch_code_max + 2] = {};
  const std::string key = std::string(xch_name_key_lead) + std::to_string(name);
  const char *parts[1] = {key.c_str()};
  if (up_keyed_get(db, xch_table_name, parts, 1, text, xch_code_max + 1) != up_ok) return out;
  std::string k;
  // Compared again on reading, since the home currency may have been changed after this one was
  // stored.
  if (!key_of(text, &k) || k == home_of(db)) return out;
  std::memcpy(out, k.c_str(), k.size() + 1);
  return out;
}

int32_t xch_open_document(PWS *w, int32_t db, int64_t name) {
  if (!w) return 0;
  char currency[xch_code_max + 1] = {};
  xch_name_currency(db, name, currency);
  // Without a home currency each rate is one, so the document is not treated as foreign.
  if (home_of(db).empty()) *currency = 0;
  // Taken only after the database reads, so they do not hold up other work spaces.
  std::lock_guard<std::mutex> hold(documents_lock);
  if (*currency) {
    documents[w] = currency;
    w->pws_flags7 |= pws7_foreign_currency;
    return 1;
  }
  documents.erase(w);
  w->pws_flags7 &= ~pws7_foreign_currency;
  return 0;
}

char *xch_document_currency(const PWS *w, char *out) {
  if (!out) return out;
  const std::string k = w ? document_of(w) : std::string();
  std::memcpy(out, k.c_str(), k.size() + 1);
  return out;
}

void xch_close_document(PWS *w) {
  if (!w) return;
  std::lock_guard<std::mutex> hold(documents_lock);
  documents.erase(w);
  w->pws_flags7 &= ~pws7_foreign_currency;
}

// Answers 1 or 0 and not an xch code; 1 also covers a home currency document, whose amount is
// unchanged.
int32_t xch_convert(int32_t db, uint16_t day, int64_t *value, int32_t direction) {
  if (!value) return 0;
  const std::string k = document_of(trace_current_pws());
  if (k.empty()) return 1;
  return xch_convert_currency(db, k.c_str(), day, value, direction) == xch_ok ? 1 : 0;
}

int32_t xch_file_check(int32_t db, uint16_t day) {
  const std::string k = document_of(trace_current_pws());
  if (k.empty()) return 1;
  int64_t rate = 0;
  const int32_t rc = xch_rate(db, k.c_str(), day, &rate);
  if (rc == xch_ok) return 1;
  char date[12] = {};
  str_from_date8(day, date, sizeof date - 1);
  std::string when(date);
  // Eight digits 02282026 become 02/28/2026; a text of another length is shown as it is.
  if (when.size() == 8) when = when.substr(0, 2) + "/" + when.substr(2, 2) + "/" + when.substr(4);
  const std::string text =
      rc == xch_not_found ? "No exchange rate for " + k + " on " +
                                (when.empty() ? "no date" : when) + " - enter one in Exchange Rates"
                          : "The exchange rates of " + k + " could not be read";
  msg_show(msg_plain, text.c_str());
  return 0;
}

int32_t xch_store_amount(int32_t db, uint16_t day, uint16_t prompt, int16_t line) {
  if (!prompt || document_of(trace_current_pws()).empty()) return 1;
  std::string home;
  const auto companion = static_cast<int16_t>(prompt + 1);
  if (!convert_text(db, day, element_text(prompt, line), xch_document_to_home, &home)) {
    // Emptied so that no home amount of an earlier text stays beside the new one; a later
    // xch_to_home then converts afresh.
    fld_put_copy(nullptr, companion, line, "");
    return 0;
  }
  fld_put_copy(nullptr, companion, line, home.c_str());
  return 1;
}

int32_t xch_show_amount(int32_t db, uint16_t day, uint16_t prompt, int16_t line) {
  if (!prompt || document_of(trace_current_pws()).empty()) return 1;
  // The prompt holds the home amount on entry. Its text moves unchanged to the companion, where a
  // later xch_to_home finds it again without rounding.
  const std::string home = element_text(prompt, line);
  std::string shown;
  if (!convert_text(db, day, home, xch_home_to_document, &shown)) return 0;
  fld_put_copy(nullptr, static_cast<int16_t>(prompt + 1), line, home.c_str());
  fld_put_copy(nullptr, static_cast<int16_t>(prompt), line, shown.c_str());
  return 1;
}

int32_t xch_to_home(int32_t db, uint16_t day, const uint16_t *prompts, int32_t count) {
  return trade_places(db, day, prompts, nullptr, count, xch_document_to_home);
}

int32_t xch_to_document(int32_t db, uint16_t day, const uint16_t *prompts, int32_t count) {
  return trade_places(db, day, prompts, nullptr, count, xch_home_to_document);
}

int32_t xch_pairs_to_home(int32_t db, uint16_t day, const uint16_t *prompts,
                          const uint16_t *companions, int32_t count) {
  // Refused here because trade_places would take null to mean the prompt after each.
  if (!companions) return 0;
  return trade_places(db, day, prompts, companions, count, xch_document_to_home);
}

int32_t xch_pairs_to_document(int32_t db, uint16_t day, const uint16_t *prompts,
                              const uint16_t *companions, int32_t count) {
  if (!companions) return 0;
  return trade_places(db, day, prompts, companions, count, xch_home_to_document);
}

}  // extern "C"
