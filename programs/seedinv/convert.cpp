// The conversion cores: a quantity, and inversely a price per unit, from one unit of measure
// into another, through pounds, seed counts, package texts, seeding rates and weights per unit
// read from a lot or item record of the seed tables. One algorithm serves both: on doubles
// (`to_uomf`) and on 64-bit fixed point with four implied decimals (`to_uom`), which holds its
// values as doubles of ten-thousandths and reads the numbers of its texts with four decimals.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "common/biz/seedget.h"
#include "common/bytes.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/texts.h"
#include "seedinv.h"

void seed_conv_clear_error();
void seed_conv_mark_error();
bool seed_conv_quiet();

namespace {

constexpr size_t code_max = 9;  // characters of a unit code the cores keep
constexpr double one_fixed = 10000;

// Record fields the cores read.
namespace lot {
constexpr int16_t number = 1, item = 2, package_alt = 2, parent = 14, package = 39, rate = 61,
                  weight = 64, unit = 156, seeds = 157;
constexpr int16_t seeds_item = -12;  // fixed-width 4-byte seed count
}  // namespace lot
namespace item {
constexpr int16_t name = 1, lots = 1, seeds = 6, rate = 14, package = 18, package_alt = 28,
                  substitute = 22, weight = 34, unit = 71;
}  // namespace item

bool is_weight(char c) {
  return c == 'L' || c == 'K' || c == 'G' || c == 'O' || c == 'T';
}
bool is_seeds(char c) {
  return c == 'S' || c == 'M' || c == 'X' || c == 'C' || c == 'Z';
}
bool is_pack(char c) {
  return c == 'U' || c == 'E';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool given(const char *t) {
  return t && *t;
}
char first(const std::string &s) {
  return s.empty() ? 0 : s[0];
}

// Two codes name the same unit when their first two bytes are equal.
bool same_unit(const std::string &a, const std::string &b) {
  const char a0 = first(a), b0 = first(b);
  if (a0 != b0) return false;
  return a0 == 0 || (a.size() > 1 ? a[1] : 0) == (b.size() > 1 ? b[1] : 0);
}

std::string code_of(const char *t) {
  std::string s = t ? t : "";
  if (s.size() > code_max) s.resize(code_max);
  return s;
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string &s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A unit word as a code: one that begins with "P" or "#" is pounds.
std::string unit_code(const std::string &word) {
  if (word.empty()) return "";
  if (word[0] == 'P' || word[0] == '#') return "L";
  return code_of(word.c_str());
}

std::string text_of(memory_module *r, int16_t field) {
  return r ? fld_text(r, field, 0) : "";
}

// How a core reads the numbers of its texts and applies its factors.
struct number_mode {
  bool fixed;

  // A decimal text: fixed point keeps four decimals (further digits dropped), as
  // ten-thousandths; the double core its value.
  double value(const std::string &digits) const {
    if (!fixed) return std::strtod(digits.c_str(), nullptr);
    int64_t whole = 0, frac = 0;
    int places = 0;
    bool point = false;
    for (char c : digits) {
      if (c == '.') {
        if (point) break;
        point = true;
      } else if (is_digit(c)) {
        if (!point) {
          if (whole > std::numeric_limits<int64_t>::max() / 100000) break;
          whole = whole * 10 + (c - '0');
        } else if (places < 4) {
          frac = frac * 10 + (c - '0');
          ++places;
        }
      } else {
        break;
      }
    }
    while (places++ < 4) frac *= 10;
    return static_cast<double>(whole * 10000 + frac);
  }
  double one() const { return fixed ? one_fixed : 1; }
  double times(double v, double factor) const {
    return fixed ? v * factor / one_fixed : v * factor;
  }
  double per(double v, double factor) const { return fixed ? v * one_fixed / factor : v / factor; }
};

// The leading run of digits and "." (and "/" where asked) of s from at; at moves past it.
std::string leading_number(const std::string &s, size_t *at, bool slash) {
  std::string out;
  while (*at < s.size() && (is_digit(s[*at]) || s[*at] == '.' || (slash && s[*at] == '/')))
    out += s[(*at)++];
  return out;
}

// A rate or weight number: "a/b" is a fraction.
double fraction_value(const number_mode &m, const std::string &digits) {
  const size_t slash = digits.find('/');
  if (slash == std::string::npos) return m.value(digits);
  const double a = m.value(digits.substr(0, slash)), b = m.value(digits.substr(slash + 1));
  return b != 0 ? m.per(a, b) : a;
}

bool remove_pls(std::string *t) {
  const size_t at = t->find("PLS");
  if (at == std::string::npos) return false;
  t->erase(at, 3);
  return true;
}

// One conversion: its arguments, the records it reads and what the steps leave.
struct conversion {
  number_mode m;
  PWS *w = nullptr;
  int16_t db = 0;

  const char *from_package = nullptr;
  const char *to_package = nullptr;
  double pls_value = 0;   // to_uomf's PLS value
  int32_t pls_basis = 0;  // to_uom's
  int64_t seed_arg = 0;

  // Records: the lot or item used, and those a lot leads to. `read_*` are modules read here.
  memory_module *rec = nullptr;
  memory_module *read_rec = nullptr;
  bool is_lot = false;
  memory_module *parent = nullptr;
  memory_module *lot_item = nullptr;
  bool lot_item_tried = false;

  ~conversion() {
    for (memory_module *r : {read_rec, parent, lot_item})
      if (r) sb_free_module(r);
  }

  memory_module *read(int64_t at) {
    return at && db > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr;
  }

  // Step 4.5: the record, the parent of a lot, the substitute of an item.
  void resolve(uint32_t lo, uint32_t hi, memory_module *given_rec) {
    rec = given_rec;
    if (!rec && (lo || hi)) rec = read_rec = read(join_i64(lo, hi));
    if (!rec) return;
    const uint16_t lots = seed_lot_file(db);
    is_lot = lots && rec_file(rec->record) == lots;
    if (is_lot) {
      parent = read(fld_dint(rec, lot::parent, 0));
      return;
    }
    // The substitute takes the item's place; an unreadable one leaves the item.
    if (memory_module *sub = read(fld_dint(rec, item::substitute, 0))) {
      if (read_rec) sb_free_module(read_rec);
      rec = read_rec = sub;
    }
  }

  memory_module *item_of_lot() {
    if (!lot_item_tried) {
      lot_item_tried = true;
      if (is_lot) lot_item = read(fld_dint(rec, lot::item, 0));
    }
    return lot_item;
  }

  std::string record_unit() {
    if (!rec) return "";
    return code_of(fld_text(rec, is_lot ? lot::unit : item::unit, 0));
  }
  // The record's unit with "P" or "#" read as pounds, and pounds when it has none.
  std::string record_unit_or_pounds() {
    const std::string u = unit_code(upper(record_unit()));
    return u.empty() ? "L" : u;
  }

  std::string item_package(memory_module *r) {
    std::string t = text_of(r, item::package);
    return t.empty() ? text_of(r, item::package_alt) : t;
  }
  // Step 5.3: the record's package text.
  std::string record_package() {
    if (!rec) return "";
    if (!is_lot) return item_package(rec);
    std::string t = text_of(rec, lot::package);
    if (t.empty()) t = text_of(parent, lot::package);
    if (t.empty()) t = text_of(rec, lot::package_alt);
    if (t.empty()) t = item_package(item_of_lot());
    return t;
  }

  // Steps 8 and 9: the rate or weight text of the record.
  std::string record_text(int16_t lot_field, int16_t item_field, bool rate) {
    if (!rec) return "";
    if (is_lot) {
      std::string t = text_of(rec, lot_field);
      if (t.empty()) t = text_of(parent, lot_field);
      if (t.empty()) t = text_of(item_of_lot(), item_field);
      return t;
    }
    std::string t = text_of(rec, item_field);
    if (t.empty() && rate) {
      // An item without a rate takes its first lot's.
      if (memory_module *first_lot = read(fld_dint(rec, item::lots, 0))) {
        t = text_of(first_lot, lot_field);
        sb_free_module(first_lot);
      }
    }
    return t;
  }

  // The pure-live-seed adjustment of a factor.
  void pls(double *factor) {
    if (m.fixed) {
      int64_t v = std::llround(*factor);
      sg_lot_basis(0, 0, rec, &v, pls_basis);
      *factor = static_cast<double>(v);
    } else {
      sg_lot_pls(0, 0, rec, factor, pls_value);
    }
  }

  struct package {
    double factor = 0;
    std::string unit;
    bool pls = false;
  };

  // Step 7: a package text read on one side (from_side: PLS is looked for), count_side when
  // that side's code is U (an inner count counts).
  package parse(std::string t, bool from_side, bool count_side);

  // A quantity of a weight in another weight, without any record (the second weights).
  double weight_in(double amount, const std::string &from, const std::string &to);

  int64_t seed_count_of(memory_module *r, bool lot_record) {
    if (!r) return 0;
    if (!lot_record) return sb_text_to_int64(fld_text(r, item::seeds, 0));
    if (int64_t s = sb_text_to_int64(fld_text(r, lot::seeds, 0))) return s;
    uint8_t b[4] = {};
    fld_raw_copy(r, lot::seeds_item, b, 4);
    return get_u32le(b);
  }
  // Step 10.2: an item's seed count as the average over its lots that have one.
  int64_t lots_average() {
    int64_t total = 0, counted = 0;
    for (int16_t e = 1; e > 0; ++e) {
      int missing = 0;
      const int64_t at = fld_dint_chk(rec, item::lots, e, &missing);
      if (missing) break;
      memory_module *l = read(at);
      const int64_t s = l ? seed_count_of(l, true) : 0;
      if (l) sb_free_module(l);
      if (s <= 0) continue;
      total += s;
      ++counted;
    }
    return counted ? total / counted : 0;
  }

  void seed_count_failure() {
    seed_conv_mark_error();
    const seed_block *b = seed_block_of(w);
    if (seed_conv_quiet() || (b && b->conv_quiet) || (w && (w->pws_flags11 & pws11_dir_words)))
      return;
    std::string text = seed_count_message;
    if (memory_module *it = is_lot ? item_of_lot() : nullptr) {
      text += static_cast<char>(text_sep_line);
      text += text_of(it, item::name) + "." + text_of(rec, lot::number);
    }
    msg_show(msg_refusal, text.c_str());
  }

  // The whole conversion; false when it failed for want of a seed count. q and p are the
  // working quantity and price (p 0 = none), in the mode's scale.
  bool run(double *q, double *p, std::string from, std::string to, uint32_t lo, uint32_t hi,
           memory_module *given_rec, bool *zero_out);
};

conversion::package conversion::parse(std::string t, bool from_side, bool count_side) {
  package out;
  if (size_t colon = t.find(':'); colon != std::string::npos) t.resize(colon);
  // Blanks in front of the number are no part of the package: " 50LB" is fifty pounds.
  t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
  if (t.empty() || !(is_digit(t[0]) || t[0] == '.')) t = "1" + t;
  if (t.find('-') != std::string::npos) {
    for (char &c : t)
      if (c == '-') c = ' ';
    t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
  }
  if (from_side) out.pls = remove_pls(&t);
  t = upper(trim(t));

  // An inner count: "4X5LB" is four inner units of five pounds.
  double inner = 0;
  bool has_inner = false;
  auto split_at = [&](char sep) {
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      if (t[i] != sep || !(is_digit(t[i + 1]) || t[i + 1] == '.')) continue;
      if (count_side) {
        size_t at = 0;
        const std::string n = leading_number(t, &at, false);
        inner = m.fixed ? std::trunc(m.value(n) / one_fixed) : std::strtod(n.c_str(), nullptr);
        has_inner = true;
      }
      t = t.substr(i + 1);
      return true;
    }
    return false;
  };
  if (!split_at('/')) split_at('X');

  // The size: digits and "." (a "," inside them goes), the unit word right after them.
  std::string digits;
  size_t at = 0;
  while (at < t.size() && (is_digit(t[at]) || t[at] == '.' || t[at] == ',')) {
    if (t[at] != ',') digits += t[at];
    ++at;
  }
  double size = m.value(digits);
  std::string word;
  while (at < t.size() && t[at] != ' ') word += t[at++];
  for (const char *pack : {"BAG", "BOX", "CAN", "SACK", "CARTON", "PAIL", "BUCKET", "BULK", "TOTE"})
    if (word.compare(0, std::strlen(pack), pack) == 0) word.clear();

  // A second weight: "1LB8OZ" is a pound and a half.
  std::string second, second_unit;
  if (!word.empty() && word[0] != 'E' && word[0] != 'U') {
    for (size_t i = 1; i <= 2 && i < word.size(); ++i) {
      if (!(is_digit(word[i]) || word[i] == '.')) continue;
      size_t j = i;
      second = leading_number(word, &j, false);
      if (j < word.size()) second_unit = word[j] == '#' ? "L" : std::string(1, word[j]);
      word.resize(i);
      break;
    }
  }
  out.unit = word.empty() ? record_unit_or_pounds() : unit_code(word);
  if ((second_unit == "O" || second_unit == "G") && m.value(second) != 0)
    size += weight_in(m.value(second), second_unit, out.unit);

  if (m.fixed && size == 0) size = one_fixed;
  out.factor = has_inner ? size * inner : size;
  return out;
}

double conversion::weight_in(double amount, const std::string &from, const std::string &to) {
  conversion c;
  c.m = m;
  c.w = w;
  c.db = db;
  double q = amount, p = 0;
  bool zero = false;
  c.run(&q, &p, from, to, 0, 0, nullptr, &zero);
  return q;
}

bool conversion::run(double *qty, double *price, std::string from, std::string to, uint32_t lo,
                     uint32_t hi, memory_module *given_rec, bool *zero_out) {
  double q = *qty, p = *price;
  bool zero = false, hectare = false, nothing = false, resolved = false;

  // Step 4: settle both codes; a change of a code starts the pass again.
  for (int pass = 0; pass < 16; ++pass) {
    if (same_unit(from, to) && !is_pack(first(from))) {
      nothing = true;
      break;
    }
    if (q == 0) {
      q = m.one();
      zero = true;
    }
    if (!from.empty() && !to.empty() && (from[0] == 'H' || to[0] == 'H')) {
      hectare = true;
      if (from[0] == 'H') from = "A";
      if (to[0] == 'H') to = "A";
    }
    if (!resolved) {
      resolve(lo, hi, given_rec);
      resolved = true;
    }
    if (!rec && !given(from_package)) {
      // Without a record only an area, a weight per unit or no code at all becomes packages:
      // a weight into a weight converts as it stands.
      bool changed = false;
      for (std::string *c : {&from, &to}) {
        if (c->empty() || first(*c) == 'A' || first(*c) == 'B') {
          if (*c != "E") changed = true;
          *c = "E";
        }
      }
      if (changed) continue;
    }
    if (from.empty() && to.empty()) {
      from = "L";
      continue;
    }
    if (from.empty() || to.empty()) {
      std::string &empty = from.empty() ? from : to;
      const std::string &other = from.empty() ? to : from;
      const std::string u = record_unit();
      empty = u.empty() ? other : u;
      continue;
    }
    break;
  }

  double from_factor = 0, to_factor = 0, rate = 0, weight = 0;
  bool to_area = false, to_weight = false;
  const std::string fp = from_package ? from_package : "", tp = to_package ? to_package : "";
  const bool both_given = given(from_package) && given(to_package);

  if (!nothing) {
    // Step 5: the from side's package.
    if (is_pack(first(from))) {
      std::string text;
      if (given(from_package) && fp != "U" && fp != "E") text = fp;
      if (text.empty() && same_unit(from, to) && both_given && fp == from) text = tp;
      if (text.empty()) text = record_package();
      if (text.empty() && both_given) text = tp;
      if (text.empty() && given(to_package) && is_pack(first(to))) text = tp;
      if (!text.empty()) {
        const package pk = parse(text, true, first(from) == 'U');
        from_factor = pk.factor;
        from = is_pack(first(pk.unit)) ? to : pk.unit;
        if (pk.pls) pls(&from_factor);
      } else if (rec) {
        if (first(from) == 'U')
          from = record_unit_or_pounds();
        else if (first(to) == 'U')
          to = record_unit_or_pounds();
      }
    }
    // Step 6: the to side's, without the PLS test.
    if (is_pack(first(to))) {
      std::string text;
      if (given(to_package) && tp != "U" && tp != "E") text = tp;
      if (text.empty() && same_unit(from, to) && both_given && tp == to) text = fp;
      if (text.empty()) text = record_package();
      if (text.empty() && given(from_package)) text = fp;
      if (!text.empty()) {
        const package pk = parse(text, false, first(to) == 'U');
        to_factor = pk.factor;
        to = is_pack(first(pk.unit)) ? from : pk.unit;
      } else if (rec) {
        if (first(to) == 'U')
          to = record_unit_or_pounds();
        else if (first(from) == 'U')
          from = record_unit_or_pounds();
      }
    }
    // Steps 8 and 9: an area at its seeding rate, a unit at its weight.
    for (const bool area : {true, false}) {
      const char code = area ? 'A' : 'B';
      if ((first(from) == code) == (first(to) == code)) continue;
      const bool on_to = first(to) == code;
      std::string text = area ? record_text(lot::rate, item::rate, true)
                              : record_text(lot::weight, item::weight, false);
      if (text.empty()) text = on_to ? tp : fp;
      const bool with_pls = area && remove_pls(&text);
      text = upper(trim(text));
      size_t at = 0;
      const std::string digits = leading_number(text, &at, true);
      std::string word = trim(text.substr(at));
      if (word.size() > code_max) word.resize(code_max);
      double v = fraction_value(m, digits);
      if (with_pls) pls(&v);
      if (area && hectare) {
        if (m.fixed) {
          int64_t r = std::llround(v) * 24710;
          sb_div_round(&r, 10000, 0);
          v = static_cast<double>(r);
        } else {
          v *= 2.471;
        }
      }
      std::string &c = on_to ? to : from;
      if (word.empty()) {
        c = "L";
        v = 0;
      } else {
        c = unit_code(word);
        (area ? to_area : to_weight) = on_to;
      }
      (area ? rate : weight) = v;
    }

    // Step 10: the seed count, for a weight against a count of seeds.
    const char f = first(from), t = first(to);
    int64_t s = seed_arg;
    if (!s && rec) {
      if (is_lot) {
        s = seed_count_of(rec, true);
        if (!s) s = seed_count_of(parent, true);
        if (!s) s = seed_count_of(item_of_lot(), false);
      } else {
        s = seed_count_of(rec, false);
      }
    }
    const bool needs_count = (is_weight(f) && is_seeds(t)) || (is_seeds(f) && is_weight(t));
    if (s <= 0 && needs_count) {
      if (rec && !is_lot) s = lots_average();
      if (s <= 0 && (is_lot || (m.fixed && !rec))) {
        seed_count_failure();
        return false;
      }
    }
    if (s <= 0) s = 1;

    // Step 11: the quantity through pounds, or by a direct factor.
    const double before = q;
    auto to_pounds = [&](char c, double v) {
      switch (c) {
        case 'K':
          return v * 2.20462262184;
        case 'G':
          return v * 0.00220462262184;
        case 'O':
          return v * 0.0625;
        case 'T':
          return v * 2000;
        case 'S':
          return v / s;
        case 'M':
          return v * 1000 / s;
        case 'X':
          return v * 10000 / s;
        case 'C':
          return v * 100000 / s;
        case 'Z':
          return v * 1000000 / s;
        default:
          return v;
      }
    };
    auto from_pounds = [&](char c, double v) {
      switch (c) {
        case 'K':
          return v * 0.45359237;
        case 'G':
          return v * 453.59237;
        case 'O':
          return v * 16;
        case 'T':
          return v / 2000;
        case 'S':
          return v * s;
        case 'M':
          return v * s / 1000;
        case 'X':
          return v * s / 10000;
        case 'C':
          return v * s / 100000;
        case 'Z':
          return v * s / 1000000;
        default:
          return v;
      }
    };
    auto seeds_of = [](char c) {
      switch (c) {
        case 'M':
          return 1e3;
        case 'X':
          return 1e4;
        case 'C':
          return 1e5;
        case 'Z':
          return 1e6;
        default:
          return 1.0;
      }
    };
    const bool known = (is_weight(f) || is_seeds(f)) && (is_weight(t) || is_seeds(t));
    if (known && f != t) {
      struct direct {
        char from, to;
        double factor;
      };
      static constexpr direct directs[] = {
          {'G', 'K', 1.0 / 1000},     {'K', 'G', 1000},         {'G', 'O', 0.03527396194944},
          {'K', 'O', 35.27396194944}, {'O', 'G', 28.349523125}, {'O', 'K', 0.028349523125},
          {'T', 'G', 907184.74},      {'T', 'K', 907.18474},    {'T', 'L', 2000},
          {'T', 'O', 32000}};
      bool done = false;
      for (const direct &d : directs) {
        if (d.from == f && d.to == t) {
          q = d.from == 'G' && d.to == 'K' ? q / 1000 : q * d.factor;
          done = true;
          break;
        }
      }
      if (!done && is_seeds(f) && is_seeds(t)) {
        q = q * seeds_of(f) / seeds_of(t);
        done = true;
      }
      if (!done) q = from_pounds(t, to_pounds(f, q));
    }
    if (p != 0) {
      if (q != 0)
        p = p * (before / q);
      else if (m.fixed)
        p = 0;
      if (to_factor != 0) p = m.times(p, to_factor);
      if (rate != 0) p = to_area ? m.times(p, rate) : m.per(p, rate);
      if (weight != 0) p = to_weight ? m.times(p, weight) : m.per(p, weight);
      if (from_factor != 0) p = m.per(p, from_factor);
    }
    if (zero) {
      q = 0;
      // The fixed-point core gives no price per unit of a quantity that came to nothing.
      if (m.fixed) p = 0;
    }
  }

  // Step 12: the quantity with the package, area and weight factors.
  if (from_factor != 0) q = m.times(q, from_factor);
  if (rate != 0) q = to_area ? m.per(q, rate) : m.times(q, rate);
  if (weight != 0) q = to_weight ? m.per(q, weight) : m.times(q, weight);
  if (to_factor != 0) q = m.per(q, to_factor);
  if (zero) q = 0;
  *qty = q;
  *price = p;
  *zero_out = zero;
  return true;
}

// The fixed-point write-back: the value rounded to 14 significant digits, then to a whole number
// of ten-thousandths, half away from zero.
int64_t fixed_back(double v) {
  if (!std::isfinite(v)) return 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.14G", v);
  if (std::strchr(text, 'E')) {
    // Past what the decimal text holds plainly: the nearest whole number, within 64 bits.
    const double r = std::round(std::strtod(text, nullptr));
    if (r >= 9.2233720368547748e18) return std::numeric_limits<int64_t>::max();
    if (r <= -9.2233720368547748e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
  }
  str_to_scaled(text, 4, sizeof text - 1);
  int64_t n = sb_text_to_int64(text);
  sb_div_round(&n, 10000, 0);
  return n;
}

// Everything but the writing of the results, for both cores. False: nothing to write (no
// quantity and no price, or the conversion failed).
bool convert(conversion &c, bool has_qty, double *q, double *p, const char *from, const char *to,
             uint32_t lo, uint32_t hi, memory_module *record, bool *zero) {
  if (*q == 0 && *p == 0 && has_qty) return false;
  if (!has_qty && *p == 0) return false;
  seed_conv_clear_error();
  if (!has_qty) *q = c.m.one();
  return c.run(q, p, code_of(from), code_of(to), lo, hi, record, zero);
}

}  // namespace

double to_uomf(double *quantity, const char *from, const char *to, double *price, uint32_t lo,
               uint32_t hi, memory_module *record, int64_t *seed_count, const char *from_package,
               const char *to_package, double *pls) {
  conversion c;
  c.m.fixed = false;
  c.w = seed_preamble();
  c.db = c.w ? static_cast<int16_t>(c.w->db_number) : 0;
  c.from_package = from_package;
  c.to_package = to_package;
  c.pls_value = pls ? *pls : 0;
  c.seed_arg = seed_count ? *seed_count : 0;
  double q = quantity ? *quantity : 0, p = price ? *price : 0;
  bool zero = false;
  if (!convert(c, quantity != nullptr, &q, &p, from, to, lo, hi, record, &zero)) return 0;
  if (price && *price != 0) *price = p;
  if (!quantity) return 0;
  *quantity = q;
  return zero ? 0 : q;
}

int64_t *to_uom(int64_t *quantity, const char *from, const char *to, int64_t *price, uint32_t lo,
                uint32_t hi, memory_module *record, int64_t *seed_count, const char *from_package,
                const char *to_package, int32_t pls) {
  conversion c;
  c.m.fixed = true;
  c.w = seed_preamble();
  c.db = c.w ? static_cast<int16_t>(c.w->db_number) : 0;
  c.from_package = from_package;
  c.to_package = to_package;
  c.pls_basis = pls;
  c.seed_arg = seed_count ? *seed_count : 0;
  double q = quantity ? static_cast<double>(*quantity) : 0;
  double p = price ? static_cast<double>(*price) : 0;
  bool zero = false;
  if (!convert(c, quantity != nullptr, &q, &p, from, to, lo, hi, record, &zero)) return nullptr;
  if (price && *price != 0) *price = fixed_back(p);
  if (!quantity) return nullptr;
  *quantity = fixed_back(q);
  return zero ? nullptr : quantity;
}
