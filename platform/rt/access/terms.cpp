// Payment terms from the company's terms table, the due date under them, and the markers a
// terms text may carry ("CASH," in front, ",CRMEMO" and ";PRE-AUTH" behind); the standard
// terms every company has.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rt/access.h"
#include "rt/string.h"
#include "rt/userprefs.h"

namespace {

constexpr const char *cash_prefix = acc_terms_cash_prefix;
constexpr const char *credit_suffix = acc_terms_credit_suffix;

struct standard_terms {
  const char *code;
  uint32_t flags;
};
constexpr standard_terms standards[] = {
    {"CASH", acc_terms_cash},
    {"CHECK", acc_terms_cash},
    {"CC", acc_terms_card},
    {"DC", acc_terms_cash | acc_terms_debit_card},
    {"GC", acc_terms_card | acc_terms_gift_card},
    {"CRMEMO", acc_terms_credit},
    {"REPAIR", 0},
};

// The standard terms of code; false when it is none.
bool look_up_standard(const std::string &code, acc_terms_block *b) {
  for (const auto &s : standards) {
    if (code == s.code) {
      b->flags = s.flags;
      return true;
    }
  }
  // "NET n": n days, 1 to 3 digits.
  if (code.size() < 5 || code.size() > 7 || code.compare(0, 4, "NET ") != 0) return false;
  for (size_t i = 4; i < code.size(); ++i) {
    if (code[i] < '0' || code[i] > '9') return false;
  }
  b->due_days = static_cast<int16_t>(std::atoi(code.c_str() + 4));
  return true;
}

std::string upper_trimmed(const char *s) {
  std::string t;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p && *p != 0xFF; ++p)
    t += static_cast<char>(str_upper_char(*p));
  size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
}

bool starts_with(const std::string &s, const char *p) {
  return s.rfind(p, 0) == 0;
}

bool ends_with(const std::string &s, const char *p) {
  size_t n = std::strlen(p);
  return s.size() >= n && s.compare(s.size() - n, n, p) == 0;
}

// The next ';'-separated piece of a terms entry.
std::string piece(const std::string &entry, size_t *pos) {
  size_t end = entry.find(';', *pos);
  if (end == std::string::npos) end = entry.size();
  std::string p = entry.substr(*pos, end - *pos);
  *pos = end < entry.size() ? end + 1 : end;
  return p;
}

int32_t scaled4(const std::string &text) {
  char buf[32];
  str_copy(text.c_str(), buf, 31);
  if (!str_to_scaled(buf, 4, 31)) return 0;
  return str_to_long(buf);
}

// Looks code up in the terms table; false when it has no entry.
bool look_up(const std::string &code, acc_terms_block *b, std::string *description) {
  char entry[400];
  std::string key = "TERMS " + code;
  up_setting(nullptr, 0, key.c_str(), entry, sizeof entry - 1);
  if (!entry[0]) return false;
  std::string e = entry;
  size_t pos = 0;
  *description = piece(e, &pos);
  b->due_days = static_cast<int16_t>(std::atoi(piece(e, &pos).c_str()));
  b->discount_days = static_cast<int16_t>(std::atoi(piece(e, &pos).c_str()));
  b->discount_pct = scaled4(piece(e, &pos));
  b->flags = static_cast<uint32_t>(std::strtoul(piece(e, &pos).c_str(), nullptr, 16));
  return true;
}

}  // namespace

extern "C" {

char *acc_terms(int32_t flag, const char *code, acc_terms_block *block, char *out, int32_t max) {
  acc_terms_block scratch;
  acc_terms_block *b = block ? block : &scratch;
  std::string text = upper_trimmed(code ? code : "");  // copied first: out may be code
  std::string description;
  if (flag == 1) {
    // A credit invoice: the letters are the document's flags; its other terms stay.
    b->flags |= acc_terms_credit;
    description = "CREDIT MEMO";
  } else {
    const bool pre_auth = ends_with(text, acc_terms_pre_auth_suffix);
    if (pre_auth) text.erase(text.size() - std::strlen(acc_terms_pre_auth_suffix));
    const bool cash = starts_with(text, cash_prefix);
    if (cash) text.erase(0, std::strlen(cash_prefix));
    const bool credit = ends_with(text, credit_suffix);
    if (credit) text.erase(text.size() - std::strlen(credit_suffix));
    std::memset(b, 0, sizeof *b);
    str_copy(text.c_str(), b->code, sizeof b->code - 1);
    if (!look_up(text, b, &description)) {
      description = text;
      look_up_standard(text, b);
    }
    if (text == "CASH") b->flags |= acc_terms_cash;  // whatever the table says
    if (cash) {
      b->flags |= acc_terms_cash;
      description = cash_prefix + description;
    }
    if (credit) {
      b->flags |= acc_terms_credit;
      description += credit_suffix;
    }
    if (pre_auth) description += acc_terms_pre_auth_suffix;
  }
  if (out && max >= 0) str_copy(description.c_str(), out, max);
  return out;
}

char *acc_terms_code(int32_t number, char *out, int32_t max) {
  if (!out || max < 0) return out;
  out[0] = 0;
  if (number <= 0) return out;
  std::string key = "TERMS NUMBER " + std::to_string(number);
  return up_setting(nullptr, 0, key.c_str(), out, max);
}

char *acc_terms_text(const acc_terms_block *block, char *date_text) {
  if (!block || !date_text) return date_text;
  std::string t = upper_trimmed(date_text);
  uint16_t day = str_to_date(t.c_str());
  if (!day || (t.size() != 6 && t.size() != 8)) return date_text;
  int32_t due = day + block->due_days;
  if (due < 1 || due > 0xFFFF) return date_text;
  char buf[12];
  if (t.size() == 6) {
    str_from_date6(static_cast<uint16_t>(due), buf, 11);
  } else {
    str_from_date8(static_cast<uint16_t>(due), buf, 11);
  }
  // The due date has as many digits as the date given, so it fits where that stood.
  if (std::strlen(buf) == t.size()) std::strcpy(date_text, buf);
  return date_text;
}

}  // extern "C"
