// The exchange rates screen "RATES": a currency typed shows its dated rates (home units per unit
// of it, each in effect from its date until the next one's); a date and a rate typed and F10
// store that rate in the company's exchange table, a rate of 0 takes the date's rate away.
// Documents in that currency convert by these rates (rt/exchange.h).
#include <cstdint>
#include <cstring>
#include <string>

#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/rt/error.h"
#include "common/rt/exchange.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"

namespace {

memory_module *const running_screen = nullptr;
constexpr uint32_t op_screen = 0x1;  // prompt(): repaint the whole screen
constexpr int32_t list_max = xch_rates_max;

uint16_t labelled(PWS *w, const char *label) {
  const uint32_t quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t p = pmtlbl(label);
  if (!quiet) w->pws_flags6 &= ~pws6_quiet_labels;
  return p;
}

std::string text_of(uint16_t p, int16_t line = 1) {
  std::string s;
  if (!p) return s;
  for (const char *t = fld_text(running_screen, static_cast<int16_t>(p), line);
       *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
    s += *t;
  return s;
}

void put(uint16_t p, const std::string &text, int16_t line = 1) {
  if (p) fld_put_copy(running_screen, static_cast<int16_t>(p), line, text.c_str());
}

std::string trimmed_upper(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
  char t[64];
  str_copy(s.c_str(), t, sizeof t - 1);
  return str_upper(t);
}

// A rate as shown: home units with its six decimals ("0.725000").
std::string rate_text(int64_t rate) {
  char t[40];
  str_copy(std::to_string(rate).c_str(), t, sizeof t - 8);
  while (std::strlen(t) < 7) {
    std::memmove(t + 1, t, std::strlen(t) + 1);
    t[0] = '0';
  }
  str_insert_point(t, 6, sizeof t - 1);
  return t;
}

// A typed rate: digits with at most one point and six decimals; -1 when it is none.
int64_t typed_rate(const std::string &typed) {
  std::string t = typed;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
  if (t.empty()) return -1;
  const size_t point = t.find('.');
  if (t.find_first_not_of("0123456789.") != std::string::npos ||
      (point != std::string::npos &&
       (t.find('.', point + 1) != std::string::npos || t.size() - point - 1 > 6)) ||
      t == ".")
    return -1;
  char scaled[40];
  str_copy(t.c_str(), scaled, sizeof scaled - 1);
  if (!str_to_scaled(scaled, 6, sizeof scaled - 1)) return -1;
  return sb_text_to_int64(scaled);
}

struct prompts {
  uint16_t home, currency, date, rate, days, rates;
};
prompts prompts_of(PWS *w) {
  return {labelled(w, "HM"), labelled(w, "CU"), labelled(w, "DT"),
          labelled(w, "RT"), labelled(w, "RD"), labelled(w, "RR")};
}

// The currency's rates into the list; false (and the list empty) for a code that is none.
bool show_rates(const prompts &p, int16_t db, const std::string &currency) {
  for (uint16_t list : {p.days, p.rates})
    if (list) fld_put_copy(running_screen, static_cast<int16_t>(list), 0, "");
  if (currency.empty()) return false;
  uint16_t days[list_max];
  int64_t rates[list_max];
  const int32_t n = xch_rate_list(db, currency.c_str(), days, rates, list_max);
  if (n < 0) return false;
  for (int32_t i = 0; i < n && i < list_max; ++i) {
    char date[12] = {};
    str_from_date8(days[i], date, sizeof date - 1);
    put(p.days, date, static_cast<int16_t>(i + 1));
    put(p.rates, rate_text(rates[i]), static_cast<int16_t>(i + 1));
  }
  return true;
}

// The typed currency, when it may have rates: told and false otherwise.
bool foreign_currency(PWS *w, const prompts &p, int16_t db, std::string *code) {
  *code = trimmed_upper(text_of(p.currency));
  char home[xch_code_max + 1] = {};
  xch_home(db, home);
  const char *why = nullptr;
  if (code->empty())
    why = "Type the code of a currency";
  else if (!home[0])
    why = "The company keeps one currency: set its home currency in System Defaults first";
  else if (*code == home)
    why = "That is the home currency: its rate is always 1";
  else if (xch_rate_list(db, code->c_str(), nullptr, nullptr, 0) < 0)
    why = "A currency code is at most 8 letters or digits";
  if (!why) return true;
  msg_show(msg_plain, why);
  w->cur_prompt = p.currency;
  w->cur_line = 1;
  w->pws_flags1 |= pws1_stay;
  return false;
}

}  // namespace

extern "C" {

void rates_ini() {
  PWS *w = pws_preamble();
  if (!w) return;
  const prompts p = prompts_of(w);
  const int16_t db = static_cast<int16_t>(w->db_number);
  char home[xch_code_max + 1] = {};
  xch_home(db, home);
  put(p.home, home[0] ? home : "(one currency)");
  char date[12] = {};
  str_from_date8(globals_block()->work_date, date, sizeof date - 1);
  put(p.date, date);
}

// Leaving the currency: its rates are listed.
int16_t rates_currency() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const prompts p = prompts_of(w);
  const int16_t db = static_cast<int16_t>(w->db_number);
  const std::string code = trimmed_upper(text_of(p.currency));
  put(p.currency, code);
  show_rates(p, db, code);
  prompt(op_screen, 0);
  return 0;
}

// F10: the typed rate stored from the typed date on.
int16_t rates_file() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const prompts p = prompts_of(w);
  const int16_t db = static_cast<int16_t>(w->db_number);
  std::string code;
  if (!foreign_currency(w, p, db, &code)) return 0;
  const uint16_t day = str_to_date(text_of(p.date).c_str());
  auto refuse = [&](const char *why, uint16_t at) {
    msg_show(msg_plain, why);
    w->cur_prompt = at;
    w->cur_line = 1;
    w->pws_flags1 |= pws1_stay;
    return int16_t{0};
  };
  if (!day) return refuse("Type the date the rate is in effect from", p.date);
  const int64_t rate = typed_rate(text_of(p.rate));
  if (rate < 0)
    return refuse("Type the rate as home units for one unit, at most 6 decimals (0 removes it)",
                  p.rate);
  const int32_t rc = xch_store_rate(db, code.c_str(), day, rate);
  if (rc != xch_ok)
    return refuse(rc == xch_full ? "The currency keeps as many rates as it may: remove one first"
                                 : "The rate could not be stored",
                  p.rate);
  put(p.currency, code);
  put(p.rate, "");
  show_rates(p, db, code);
  prompt(op_screen, 0);
  msg_show(msg_plain, rate ? "Rate stored" : "Rate removed");
  w->cur_prompt = p.rate;
  w->cur_line = 1;
  w->pws_flags1 |= pws1_stay;
  return 0;
}

void *rates_version_info() {
  static char text[] = "RATES 1.0";
  return text;
}

}  // extern "C"

namespace {

const sb_export exports[] = {
    {1, "ini", sb_as_export(rates_ini)},
    {2, "currency", sb_as_export(rates_currency)},
    {3, "file", sb_as_export(rates_file)},
    {4, "version_info", sb_as_export(rates_version_info)},
};

struct registrar {
  registrar() {
    sb_register_exports(lib_rates, "rates", exports, sizeof exports / sizeof exports[0]);
  }
  ~registrar() { sb_unregister_exports(lib_rates); }
} registered;

}  // namespace
