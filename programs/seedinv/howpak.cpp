// Package texts: splitting one into its quantity, unit word, package part, extras and
// description; the stored field form "pack:desc;extras" and back; and the package counters that
// turn a line quantity into whole packages, cases, pallets and weights.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "seedinv.h"

namespace {

// What ParseHowpak's outputs hold (characters).
constexpr size_t quantity_max = 19, unit_word_max = 9, part_max = 99, description_max = 40;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

// Blanks are the one character stripped; tabs stay. A text of nothing but blanks comes back as "".
std::string trim(const std::string &s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string trim_left(const std::string &s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a);
}

std::string cut(const std::string &s, size_t max) {
  return s.size() > max ? s.substr(0, max) : s;
}

// The buffer needs room for max + 1 characters, since the closing zero is written after up to max
// copied ones. A null out is skipped, so callers can pass optional outputs straight through.
void put(char *out, const std::string &s, size_t max) {
  if (!out) return;
  const size_t n = std::min(s.size(), max);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

// Item n (1-based) of a list split by sep; "" when it has fewer.
std::string item(const std::string &s, char sep, int n) {
  // Positions count from the separators, so an empty item keeps its place: item 2 of "A;;C" is "",
  // and item 3 is "C".
  size_t from = 0;
  for (int i = 1; i < n; ++i) {
    from = s.find(sep, from);
    if (from == std::string::npos) return "";
    ++from;
  }
  const size_t to = s.find(sep, from);
  return s.substr(from, to == std::string::npos ? std::string::npos : to - from);
}
bool has_item(const std::string &s, char sep, int n) {
  // Counting separators makes a trailing one count as an item: "5LB;" has a second item, though it
  // is empty.
  return std::count(s.begin(), s.end(), sep) >= n - 1;
}
// s with its second item of sep set to v (the first item kept; items after the second go).
std::string with_second(const std::string &s, char sep, const std::string &v) {
  const size_t at = s.find(sep);
  const size_t next = at == std::string::npos ? std::string::npos : s.find(sep, at + 1);
  std::string out = at == std::string::npos ? s : s.substr(0, at);
  out += sep;
  out += v;
  // The text from the second separator on is appended again, so "A;B;C" with "X" becomes "A;X;C".
  if (next != std::string::npos) out += s.substr(next);
  return out;
}

const char *const unit_words[] = {"L",  "LB",  "LBS", "#",  "O", "OZ", "OZS", "K", "KG", "KGS", "G",
                                  "GM", "GR",  "S",   "SD", "M", "X",  "C",   "Z", "U",  "UN",  "E",
                                  "EA", "EAS", "B",   "BU", "A", "AC", "H",   "T", "MT"};

// The whole word has to match once its dots are gone: "Lbs." counts as "LBS", while "BAG" matches
// nothing and stays with the package part.
bool is_unit_word(std::string w) {
  w = upper(w);
  w.erase(std::remove(w.begin(), w.end(), '.'), w.end());
  for (const char *u : unit_words)
    if (w == u) return true;
  return false;
}

// The cut comes before the trim, so leading blanks use up part of the 40 characters.
std::string description_of(const std::string &after_colon) {
  return upper(trim_left(cut(after_colon, description_max)));
}

// The package words of the counters, looked for only at a text that begins with one of
// "BCEFGKMPTU".
bool starts_with_package_word(const std::string &t) {
  // These are compared as prefixes, so "BAGS" matches through "BAG". The text must be in upper
  // case already. A new word also needs its first letter in the strchr list below, or it is never
  // reached.
  static const char *const words[] = {"BAG",  "TOTE",  "BIN",  "BULK",  "PAIL", "CAN",
                                      "FOIL", "PRO",   "MIN",  "POUCH", "BOX",  "PKT",
                                      "EACH", "POUND", "KILO", "GRAM",  "UNIT", "PB"};
  if (t.empty() || !std::strchr("BCEFGKMPTU", t[0])) return false;
  for (const char *w : words)
    if (t.compare(0, std::strlen(w), w) == 0) return true;
  return false;
}

// A unit letter with its display letter.
std::string display(char c, bool with_each) {
  switch (c) {
    case 'L':
      return "Lb";
    case 'K':
      return "Kg";
    case 'G':
      return "Gm";
    case 'O':
      return "Oz";
    case 'E':
      return with_each ? "Ea" : "E";
    default:
      return c ? std::string(1, c) : "";
  }
}

// The double twin's display: the letter from the text's first two characters.
std::string display_of_two(const std::string &t) {
  // A pair's two-letter display is used when the second character agrees or is no letter: "LB" and
  // "L;" both show "Lb", while "GR" shows plain "G" because R is not the M of "GM".
  if (t.empty()) return "";
  const char c = t[0] == '#' ? 'L' : t[0];
  const char second = t.size() > 1 ? t[1] : 0;
  static const char *const pairs[] = {"LB", "OZ", "KG", "GM"};
  for (const char *p : pairs)
    if (c == p[0] && (!std::isalpha(static_cast<unsigned char>(second)) || second == p[1]))
      return display(c, false);
  return std::string(1, c);
}

// The number after code in the extras ("EC40", "EC 40"): its digits and point, "" without it.
std::string extra(const std::string &extras, const char *code) {
  // The first place where the code occurs decides. Whatever stands between it and the first digit
  // or point is passed over, so "EC=40" also gives "40".
  const size_t at = extras.find(code);
  if (at == std::string::npos) return "";
  size_t i = at + std::strlen(code);
  while (i < extras.size() && !is_digit(extras[i]) && extras[i] != '.') ++i;
  std::string n;
  while (i < extras.size() && (is_digit(extras[i]) || extras[i] == '.')) n += extras[i++];
  return n;
}

// Numbers of the two twins: fixed point with four implied decimals, or doubles.
struct fixed_twin {
  using value = int64_t;
  static constexpr bool fixed = true;
  static value read(const std::string &digits) {
    // Digits after the fourth decimal are cut, not rounded: "1.23456" is shortened to "1.2345" and
    // read as 12345.
    char t[40];
    str_copy(digits.c_str(), t, sizeof t - 1);
    const size_t point = digits.find('.');
    if (point != std::string::npos && digits.size() > point + 5) t[point + 5] = 0;
    str_to_scaled(t, 4, sizeof t - 1);
    return sb_text_to_int64(t);
  }
  // Counts are not scaled: "40" stays 40 here, while read would make it 400000. Mixing the two
  // puts a result off by a factor of 10000.
  static value whole(const std::string &digits) { return sb_text_to_int64(digits.c_str()); }
  static value one() { return 10000; }
  // The value behind q is changed in place; count relies on that and ignores the returned pointer.
  // The double twin behaves the same way.
  static value *convert(value *q, const char *from, const char *to, memory_module *r, uint32_t lo,
                        uint32_t hi, const char *fp, const char *tp, int32_t pls) {
    return to_uom(q, from, to, nullptr, lo, hi, r, nullptr, fp, tp, pls);
  }
  static std::string text(value v) {
    char t[40];
    sb_int64_to_text(low_word(v), high_word(v), t, sizeof t - 1);
    str_insert_point(t, 4, sizeof t - 1);
    str_trim_zeros(t);
    return t;
  }
};

// Offers the same members as fixed_twin, so count compiles against either. A member added to one
// is needed in the other wherever count uses it outside an if constexpr branch.
struct double_twin {
  using value = double;
  static constexpr bool fixed = false;
  static value read(const std::string &digits) { return std::strtod(digits.c_str(), nullptr); }
  static value whole(const std::string &digits) { return std::strtod(digits.c_str(), nullptr); }
  static value one() { return 1; }
  static value *convert(value *q, const char *from, const char *to, memory_module *r, uint32_t lo,
                        uint32_t hi, const char *fp, const char *tp, double pls) {
    to_uomf(q, from, to, nullptr, lo, hi, r, nullptr, fp, tp, &pls);
    return q;
  }
  static std::string text(value v) {
    char t[40];
    // Four decimals match the precision of the fixed-point twin, and the zeros at the end are then
    // trimmed.
    std::snprintf(t, sizeof t, "%.4f", v);
    str_trim_zeros(t);
    return t;
  }
};

// The outputs of a count.
template <typename V>
struct count_out {
  // Callers may leave any of these null, so number results go through set. The member order
  // matters: both public counters fill the struct by position.
  V *each, *per_case, *cases, *package_weight, *total_weight, *pallets, *ev_total, *per_pallet;
  char *description, *unit;

  void set(V *p, V v) const {
    if (p) *p = v;
  }
};

// The package text of a count: the first text, the second, else the record's. A lot's item's
// text leaves the count without a record (dropped here).
std::string count_package(const char *first, const char *second, seed_record &r) {
  if (first && *first) return first;
  if (second && *second) return second;
  // With neither a given text nor a record there is nothing to look up; count then takes its
  // branch for an empty package.
  if (!r.rec) return "";
  std::string t;
  auto field = [](memory_module *m, int16_t f) {
    return m ? cut(fld_text(m, f, 0), 19) : std::string();
  };
  if (r.is_lot) {
    // Field 2 is tried on the lot and then on its parent before field 39 gets a turn, so a
    // parent's field 2 wins over the lot's own field 39.
    for (memory_module *m : {r.rec, r.parent()})
      if (t.empty()) t = field(m, 2);
    for (memory_module *m : {r.rec, r.parent()})
      if (t.empty()) t = field(m, 39);
    if (t.empty()) {
      memory_module *it = r.lot_item();
      t = field(it, 18);
      if (t.empty()) t = field(it, 28);
      // Once the text comes from the item, the lot no longer matches it. Dropping the record makes
      // count clear lo and hi, and the conversions then work from the text.
      if (!t.empty()) r.drop();
    }
    return t;
  }
  t = field(r.rec, 18);
  return t.empty() ? field(r.rec, 28) : t;
}

// One body serves both number forms: T supplies the arithmetic and the conversion call, P is the
// type in which pls is handed on. The steps are: find the package text, convert the quantity to
// inner units, read case count, size and unit from the text, apply the extras, then fill the
// outputs. The text is consumed from the left, so the order of the steps matters.
template <typename T, typename P>
void count(const char *unit, const char *first_package, uint32_t lo, uint32_t hi,
           memory_module *record, typename T::value *quantity,
           const count_out<typename T::value> &o, const char *second_package, P pls) {
  using V = typename T::value;
  // A failed preamble returns before any output is written, so the caller's variables keep their
  // earlier values.
  if (!seed_preamble()) return;
  // A missing or zero quantity sets the number outputs to 0 but leaves description and unit as the
  // caller had them.
  if (!quantity || *quantity == 0) {
    for (V *p : {o.each, o.per_case, o.cases, o.package_weight, o.total_weight, o.pallets,
                 o.ev_total, o.per_pallet})
      o.set(p, 0);
    return;
  }
  // r must outlive the conversions below, which are handed r.rec.
  seed_record r(lo, hi, record, true);
  std::string text = count_package(first_package, second_package, r);
  // This has to follow count_package, which may drop the record. Without a record its address is
  // cleared too, so the conversions are not given an address that no longer belongs to the text.
  if (!r.rec) lo = hi = 0;
  const V q = *quantity;
  // With no package text the quantity passes through unconverted as both count and weight, taken
  // as one case of one. The unit is emptied, but the description is not written.
  if (text.empty()) {
    o.set(o.each, q);
    o.set(o.package_weight, q);
    o.set(o.per_case, 1);
    o.set(o.cases, 1);
    for (V *p : {o.total_weight, o.pallets, o.ev_total, o.per_pallet}) o.set(p, 0);
    if (o.unit) o.unit[0] = 0;
    return;
  }
  text = cut(text, 99);
  if (!T::fixed) text = trim(text);
  text = upper(text);
  const std::string own_unit = r.unit();
  // A bare number needs a unit before the conversions see it: "50" becomes "50LB" when the
  // record's unit is LB, and "50L" when there is none.
  if (text.find_first_not_of("0123456789./") == std::string::npos)
    text += own_unit.empty() ? "L" : own_unit;
  // The extras are taken before the text is cut at the colon, so they are found on either side of
  // the description: "5LB;EC4:Wheat" and "5LB:Wheat;EC4" both supply EC4.
  const std::string extras = text.find(';') == std::string::npos ? "" : item(text, ';', 2);
  if (size_t colon = text.find(':'); colon != std::string::npos) text.resize(colon);

  // The inner units of the quantity.
  V inner = q;
  // This must run while the text still holds its case count, because the split below cuts "4X5LB"
  // down to "5LB".
  T::convert(&inner, unit, "E", r.rec, lo, hi, text.c_str(), text.c_str(), pls);

  // A count per case in front of the package: "4X5LB".
  std::string per_case_text;
  bool has_per_case = false;
  // The slash is tried over the whole text before X is. Either one splits just in front of a digit
  // or a point, so the X of "BOX" is left alone. For "4X5LB" the count text is "4" and "5LB"
  // remains.
  for (const char sep : {'/', 'X'}) {
    size_t i = 0;
    for (; i + 1 < text.size(); ++i)
      if (text[i] == sep && (is_digit(text[i + 1]) || text[i + 1] == '.')) break;
    if (i + 1 >= text.size()) continue;
    per_case_text = text.substr(0, i);
    text = text.substr(i + 1);
    has_per_case = true;
    break;
  }

  size_t at = 0;
  std::string size_text;
  while (at < text.size() && (is_digit(text[at]) || text[at] == '.')) size_text += text[at++];
  // A text without a leading number stands for one unit, so "LB" weighs one pound.
  const bool default_size = size_text.empty();
  V size = default_size ? T::one() : T::read(size_text);
  std::string unit_code, unit_shown, second_text, second_shown;
  V second = 0;
  // The double twin reads no unit when the size is missing; its weight stays 0 and the shown texts
  // stay empty. The fixed twin goes on with a size of 1.
  const bool reads_unit = T::fixed || !default_size;
  if (reads_unit) {
    if (T::fixed)
      while (at < text.size() && text[at] == ' ') ++at;
    const std::string rest = text.substr(at);
    const std::string own = own_unit.empty() ? "L" : own_unit;
    // Without this test the B of "BAG" would be taken for a unit letter. The code stays empty
    // instead and goes to the weight conversion that way.
    if (T::fixed && starts_with_package_word(rest)) {
      // The weight conversion takes the record's unit.
    } else if (rest.empty()) {
      // Nothing follows the number, so the record's unit decides. A unit beginning with # or P
      // counts as pounds.
      unit_code = std::string(1, own[0] == '#' || own[0] == 'P' ? 'L' : own[0]);
    } else {
      unit_code = std::string(1, rest[0] == '#' ? 'L' : rest[0]);
    }
    unit_shown = T::fixed ? display(unit_code.empty() ? 0 : unit_code[0], true)
                          : (rest.empty() ? display_of_two(unit_code) : display_of_two(rest));
    // A second weight: "1LB8OZ" is a pound and eight ounces.
    if (!unit_code.empty() && !rest.empty()) {
      // The second number may start one or two places after the unit letter, which covers "L8OZ"
      // and "LB8OZ". In "LB8OZ" the B is passed, the 8 is read and u becomes O.
      size_t i = 1;
      if (T::fixed)
        while (i < rest.size() && rest[i] == ' ') ++i;
      for (size_t k = i; k <= i + 1 && k < rest.size(); ++k) {
        if (!(is_digit(rest[k]) || rest[k] == '.')) continue;
        size_t j = k;
        while (j < rest.size() && (is_digit(rest[j]) || rest[j] == '.')) second_text += rest[j++];
        const char u = j < rest.size() ? (rest[j] == '#' ? 'L' : rest[j]) : 0;
        second_shown = T::fixed ? display(u, true) : display_of_two(rest.substr(j));
        const V amount = T::read(second_text);
        // Ounces and grams are the accepted second units. For "1LB8OZ" the 8 ounces turn into half
        // a pound, and the weight below becomes 1.5, held as 15000 in fixed point. Another unit or
        // a zero amount clears the second texts, so the description does not show a weight that
        // was not added.
        if ((u == 'O' || u == 'G') && amount != 0) {
          second = amount;
          const std::string from(1, u);
          T::convert(&second, from.c_str(), unit_code.c_str(), nullptr, 0, 0, nullptr, nullptr,
                     pls);
        } else {
          second_text.clear();
          second_shown.clear();
        }
        // The first number found settles the matter, accepted or not.
        break;
      }
    }
  }
  V weight = reads_unit ? size + second : 0;
  const char u0 = unit_code.empty() ? 0 : unit_code[0];
  // Weights in L, K, G or O stay in their own unit, so "5KG" reports 5 and not its pounds. The
  // other codes, such as a seed count, are converted.
  if (reads_unit && !(u0 == 'L' || u0 == 'K' || u0 == 'G' || u0 == 'O')) {
    // Into pounds, without the seed-count message: a lot without a seed count keeps the weight
    // in its own unit.
    const uint16_t was = ConvertErrorOff();
    T::convert(&weight, unit_code.c_str(), "L", r.rec, lo, hi, text.c_str(), nullptr, pls);
    // The messages are switched on again only when ConvertErrorOff returned zero; otherwise they
    // were off before this call and stay so for the outer caller.
    if (!was) ConvertErrorOn();
  }

  // The extras.
  V per_case = has_per_case ? T::whole(per_case_text) : 1;
  // A count in front of the package wins over EC in the extras; with neither, a case holds one
  // package.
  if (!has_per_case) {
    const std::string ec = extra(extras, "EC");
    per_case = ec.empty() ? 1 : T::whole(ec);
  }
  const std::string ew = extra(extras, "EW"), ep = extra(extras, "EP"), ev = extra(extras, "EV");

  V each, cases, total, pallets = 0, ev_total = 0;
  const V per_pallet = ep.empty() ? 0 : T::whole(ep);
  // A case count of zero is reported as it stands, but the division uses 1.
  const V divisor = per_case == 0 ? 1 : per_case;
  // With inner at 25000, that is 2.5, the quotient 2 gains one and each is 3. Division truncates
  // toward zero and the remainder of a negative value is not above 0, so -25000 gives -2.
  if constexpr (T::fixed) {
    // Whole packages: a part of one is one more.
    each = inner / 10000 + (inner % 10000 > 0 ? 1 : 0);
    // Whole division drops a started case: 7 packages at 4 per case are 1 case. The double branch
    // gives 1.75.
    cases = each / divisor;
    const V per = ew.empty() ? weight : T::read(ew);
    int64_t t = 0;
    // A product too large for 64 bits yields 0 instead of a wrapped number. EW, when given,
    // replaces the weight here, but the reported package weight remains the one from the text.
    total = __builtin_mul_overflow(per, each, &t) ? 0 : t;
    // The weight carries four decimals and the count none, so dividing by 10000 leaves whole
    // units: 500000 times 3 is 1500000, which becomes 150.
    sb_div_round(&total, 10000, 0);
    if (per_pallet != 0) {
      // Pallets are the quotient rounded up: a started pallet counts.
      int64_t p = 0;
      // Scaling the count first keeps the fraction through the division. 90 packages at 40 per
      // pallet give 900000 / 40 = 22500; the remainder 2500 adds 10000, and 32500 / 10000 is 3
      // pallets. On overflow the pallets stay 0.
      if (!__builtin_mul_overflow(each, int64_t{10000}, &p)) {
        sb_div_round(&p, low_word(per_pallet), high_word(per_pallet));
        if (p % 10000 != 0) p += 10000;
        pallets = p / 10000;
      }
    }
    if (!ev.empty()) {
      int64_t e = 0;
      ev_total = __builtin_mul_overflow(T::read(ev), each, &e) ? 0 : e;
      sb_div_round(&ev_total, 10000, 0);
    }
  } else {
    // Just under one is added before truncating: 2.5 becomes 3, while an excess below a millionth,
    // such as floating-point arithmetic leaves behind, does not count as another package.
    each = std::trunc(inner + 0.999999);
    cases = each / divisor;
    total = (ew.empty() ? weight : T::read(ew)) * each;
    // Pallets go to the nearest whole number here: 90 at 40 per pallet is 2.25 and gives 2, where
    // the fixed-point branch gives 3.
    pallets = per_pallet != 0 ? std::trunc(each / per_pallet + 0.5) : 0;
    ev_total = ev.empty() ? 0 : T::read(ev) * each;
  }
  o.set(o.each, each);
  o.set(o.per_case, per_case);
  o.set(o.cases, cases);
  o.set(o.package_weight, weight);
  o.set(o.total_weight, total);
  o.set(o.pallets, pallets);
  o.set(o.ev_total, ev_total);
  o.set(o.per_pallet, per_pallet);

  // The package as the user reads it: "50 Lb", "1 Lb8 Oz".
  std::string shown_size = default_size && (text.empty() || text[0] != '1') ? "" : T::text(size);
  // A zero first weight is left out of the description: "0LB8OZ" reads "8 Oz". The second texts
  // are cleared so they are not appended again below.
  if (!default_size && T::read(size_text) == 0 && !second_text.empty()) {
    shown_size = second_text;
    unit_shown = second_shown;
    second_text.clear();
    second_shown.clear();
  }
  if (!reads_unit) shown_size.clear();
  const std::string blank = T::fixed ? " " : "";
  // Just the size and unit of one package are shown; the count per case was cut off earlier. The
  // buffer needs 41 characters.
  if (o.description) {
    std::string d = shown_size;
    if (!unit_shown.empty()) d += blank + unit_shown;
    if (!second_text.empty()) d += second_text + blank + second_shown;
    put(o.description, trim(d), 40);
  }
  if (o.unit) {
    // The fixed twin puts a blank before the unit when a description is also asked for. " Lb" then
    // fills all 3 characters, so the buffer needs 4.
    const std::string u =
        o.description && T::fixed && !unit_shown.empty() ? " " + unit_shown : unit_shown;
    put(o.unit, u, 3);
  }
}

}  // namespace

// Cuts the text from left to right. "50 LB BAG;EC40:Wheat" gives the quantity "50", unit word
// "LB", package "BAG", extras "EC40" and description "WHEAT". Null outputs are skipped. The early
// returns do not write extras, so a caller that reads it should set it beforehand.
void ParseHowpak(const char *text_in, char *quantity, char *unit_word, char *package, char *extras,
                 char *description) {
  const std::string text = text_in ? text_in : "";
  if (text.empty()) {
    for (char *o : {quantity, unit_word, package, description})
      if (o) o[0] = 0;
    return;
  }
  // A leading colon means the text is a description and nothing else.
  if (text[0] == ':') {
    for (char *o : {quantity, unit_word, package})
      if (o) o[0] = 0;
    put(description, description_of(text.substr(1)), description_max);
    return;
  }
  size_t at = 0;
  std::string q;
  // Points, slashes and dashes belong to the quantity, so "1/2" stays whole. It remains text here
  // and is not calculated.
  while (at < text.size() &&
         (is_digit(text[at]) || text[at] == '.' || text[at] == '-' || text[at] == '/'))
    q += text[at++];
  // One dash at the end is a joint to the unit, not part of the number: "50-LB" gives "50" and
  // "LB".
  if (!q.empty() && q.back() == '-') q.pop_back();
  // Leading zeros go ("007" is 7); a zero before the point or alone stays.
  while (q.size() > 1 && q[0] == '0' && q[1] != '.') q.erase(0, 1);
  put(quantity, q, quantity_max);
  while (at < text.size() && text[at] == ' ') ++at;

  // The unit word: "#" alone, else the word up to a blank, ";" or ":".
  size_t end = at;
  // The # needs no blank after it, so "50#BAG" splits into "50", "#" and "BAG".
  if (at < text.size() && text[at] == '#')
    end = at + 1;
  else
    while (end < text.size() && text[end] != ' ' && text[end] != ';' && text[end] != ':') ++end;
  const std::string word = text.substr(at, end - at);
  // A word that is no unit is not consumed: in "50 BAG" the position stays at BAG, which then
  // becomes the package.
  if (!word.empty() && is_unit_word(word)) {
    put(unit_word, word, unit_word_max);
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  } else {
    put(unit_word, "", unit_word_max);
  }

  const std::string rest = text.substr(at);
  if (rest.find_first_of(" ;:") == std::string::npos) {
    put(package, rest, part_max);
    if (description) description[0] = 0;
    return;
  }
  // If blanks were the only marks in the rest, both searches fail and the whole rest becomes the
  // package, with extras and description empty.
  const size_t semi = rest.find(';'), colon = rest.find(':');
  const size_t part_end = semi != std::string::npos ? semi : colon;
  put(package, trim(rest.substr(0, part_end)), part_max);
  size_t desc_at = colon;
  if (semi != std::string::npos) {
    // The description's colon is looked for after the semicolon, so the extras end where the
    // description begins.
    const size_t next = rest.find(':', semi + 1);
    put(extras,
        trim(
            rest.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1)),
        part_max);
    desc_at = next;
  } else {
    put(extras, "", part_max);
  }
  if (desc_at == std::string::npos) {
    if (description) description[0] = 0;
  } else {
    put(description, description_of(rest.substr(desc_at + 1)), description_max);
  }
}

// Takes the stored field apart and moves the extras next to the package: "50LB:Wheat;EC40" gives
// "50LB;EC40" and "Wheat". CombineHowpak puts them back. Each buffer needs its limit plus one
// character; a limit of zero or less still writes the closing zero.
void SeparateHowpak(const char *field, char *package_out, int32_t package_max,
                    char *description_out, int32_t description_limit) {
  const size_t pmax = package_max > 0 ? static_cast<size_t>(package_max) : 0;
  const size_t dmax = description_limit > 0 ? static_cast<size_t>(description_limit) : 0;
  const std::string f = cut(field ? field : "", 199);
  std::string pkg = trim(cut(item(f, ':', 1), pmax));
  std::string desc = cut(item(f, ':', 2), dmax);
  // Extras already in the package part stay; those behind the description are taken when the
  // package has none.
  if (!has_item(pkg, ';', 2) && has_item(desc, ';', 2)) {
    const std::string extras = trim(item(desc, ';', 2));
    if (!extras.empty()) pkg = cut(with_second(pkg, ';', extras), pmax);
  }
  if (desc.empty()) desc = cut(item(item(f, ';', 2), ':', 2), dmax);
  desc = trim(item(desc, ';', 1));
  put(package_out, pkg, pmax);
  put(description_out, desc, dmax);
}

// Builds the stored form: "50LB;EC40" with "Wheat" becomes "50LB:Wheat;EC40". The buffer needs max
// + 1 characters. A null field is returned untouched.
char *CombineHowpak(const char *package, const char *description, char *field, int32_t max) {
  if (!field) return field;
  const size_t limit = max > 0 ? static_cast<size_t>(max) : 0;
  std::string out = cut(package ? package : "", limit);
  std::string extras = has_item(out, ';', 2) ? trim(item(out, ';', 2)) : "";
  out = trim(item(out, ';', 1));
  std::string desc = cut(description ? description : "", 199);
  // Extras typed behind the description are used when the package brought none.
  if (extras.empty()) extras = trim(item(desc, ';', 2));
  desc = trim(item(desc, ';', 1));
  // The description goes in before the extras and each step is cut to the limit, so a field that
  // is too short loses its extras first.
  if (!desc.empty()) out = cut(out + ":" + desc, limit);
  if (!extras.empty()) out = cut(out + ";" + extras, limit);
  put(field, out, limit);
  return field;
}

// The quantity and package weight carry four implied decimals. With a package text found, the
// packages, cases, pallets and totals come back as whole numbers.
void to_packages(const char *unit, const char *package, uint32_t lo, uint32_t hi,
                 memory_module *record, int64_t *quantity, int64_t *each, int64_t *per_case,
                 int64_t *cases, int64_t *package_weight, int64_t *total_weight, int64_t *pallets,
                 int64_t *ev_total, char *description, char *unit_out, int64_t *per_pallet,
                 const char *second_package, int32_t pls) {
  // The values are matched by position and eight pointers share one type, so a swapped pair would
  // compile without complaint. Keep this order equal to that of count_out.
  const count_out<int64_t> o{each,    per_case, cases,      package_weight, total_weight,
                             pallets, ev_total, per_pallet, description,    unit_out};
  count<fixed_twin>(unit, package, lo, hi, record, quantity, o, second_package, pls);
}

// The same count in doubles, with nothing scaled. Cases and totals keep their fractions, and
// pallets are rounded to the nearest.
void to_packagesf(const char *unit, const char *package, uint32_t lo, uint32_t hi,
                  memory_module *record, double *quantity, double *each, double *per_case,
                  double *cases, double *package_weight, double *total_weight, double *pallets,
                  double *ev_total, char *description, char *unit_out, double *per_pallet,
                  const char *second_package, double pls) {
  const count_out<double> o{each,    per_case, cases,      package_weight, total_weight,
                            pallets, ev_total, per_pallet, description,    unit_out};
  count<double_twin>(unit, package, lo, hi, record, quantity, o, second_package, pls);
}
