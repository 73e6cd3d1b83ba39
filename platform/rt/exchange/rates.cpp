// The exchange table of a company database: the home currency, the rate of each other currency
// through the keyed tables of userprefs, and amounts converted at those rates.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rt/exchange.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"

namespace {

// A currency code as it is kept: trimmed, upper case; false when it cannot be one.
bool key_of(const char *code, std::string *k) {
  k->clear();
  if (!code) return true;
  std::string t(code);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  const size_t lead = t.find_first_not_of(' ');
  t.erase(0, lead == std::string::npos ? t.size() : lead);
  if (t.size() > static_cast<size_t>(ex_code_max)) return false;
  for (char &c : t) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0xFE || c == '*') return false;
    c = static_cast<char>(std::toupper(u));
  }
  *k = t;
  return true;
}

int32_t result_of(int rc) {
  if (rc == up_ok) return ex_ok;
  if (rc == up_not_found) return ex_not_found;
  return rc == up_bad_argument ? ex_bad_argument : ex_no_table;
}

// The home currency; "" when the company keeps one (or has no exchange table).
std::string home_of(int32_t db) {
  char out[ex_code_max + 2] = {};
  const char *parts[1] = {ex_home_key};
  up_keyed_get(db, ex_table_name, parts, 1, out, ex_code_max + 1);
  std::string k;
  return key_of(out, &k) ? k : std::string();
}

// *v := *v * mul / div, rounded half away from zero; false past the 64-bit range.
bool scale(int64_t *v, int64_t mul, int64_t div) {
  int64_t p = 0;
  if (__builtin_mul_overflow(*v, mul, &p)) return false;
  if (sb_div_round(&p, static_cast<uint32_t>(div), static_cast<uint32_t>(div >> 32)) != sb_ok)
    return false;
  *v = p;
  return true;
}

}  // namespace

extern "C" {

int32_t ex_define_table(int32_t db) {
  return up_define_table(db, ex_table_name, ex_table_layout, nullptr) == up_ok ? ex_ok
                                                                               : ex_no_table;
}

int32_t ex_set_home(int32_t db, const char *code) {
  std::string k;
  if (!key_of(code, &k)) return ex_bad_argument;
  const char *parts[1] = {ex_home_key};
  return result_of(up_keyed_set(db, ex_table_name, parts, 1, k.empty() ? nullptr : k.c_str()));
}

char *ex_home(int32_t db, char *out) {
  if (!out) return out;
  const std::string k = home_of(db);
  std::memcpy(out, k.c_str(), k.size() + 1);
  return out;
}

int32_t ex_store_rate(int32_t db, const char *currency, int64_t rate) {
  std::string k;
  if (!key_of(currency, &k) || k.empty() || rate < 0) return ex_bad_argument;
  if (k == home_of(db)) return ex_bad_argument;
  const std::string value = std::to_string(rate);
  const char *parts[1] = {k.c_str()};
  return result_of(up_keyed_set(db, ex_table_name, parts, 1, rate ? value.c_str() : nullptr));
}

int32_t ex_rate(int32_t db, const char *currency, int64_t *rate) {
  std::string k;
  if (!rate || !key_of(currency, &k)) return ex_bad_argument;
  const std::string home = home_of(db);
  if (k.empty() || home.empty() || k == home) {
    *rate = ex_rate_one;
    return ex_ok;
  }
  char text[24] = {};
  const char *parts[1] = {k.c_str()};
  if (const int rc = up_keyed_get(db, ex_table_name, parts, 1, text, sizeof text - 1); rc != up_ok)
    return result_of(rc);
  char *end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end || v <= 0) return ex_no_table;  // a stored rate that is none
  *rate = v;
  return ex_ok;
}

int32_t ex_to_home(int32_t db, const char *currency, int64_t amount, int64_t *home) {
  int64_t rate = 0;
  if (!home) return ex_bad_argument;
  if (const int32_t rc = ex_rate(db, currency, &rate); rc != ex_ok) return rc;
  if (!scale(&amount, rate, ex_rate_one)) return ex_overflow;
  *home = amount;
  return ex_ok;
}

int32_t ex_from_home(int32_t db, const char *currency, int64_t amount, int64_t *foreign) {
  int64_t rate = 0;
  if (!foreign) return ex_bad_argument;
  if (const int32_t rc = ex_rate(db, currency, &rate); rc != ex_ok) return rc;
  if (!scale(&amount, ex_rate_one, rate)) return ex_overflow;
  *foreign = amount;
  return ex_ok;
}

}  // extern "C"
