// The ready-made conversions around the cores: quantities into and out of a record's own unit,
// costs into and out of a lot's cost unit, prices quoted per a number of units, quantities
// between two package texts, the display text of a unit and the seed-count message switch.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/biz/seedget.h"
#include "common/bytes.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "seedinv.h"

namespace {

namespace lot {
// Field 2 of a lot serves twice: fld_text reads it as the package text and fld_dint as the link to
// the item, so item and package share the number on purpose.
constexpr int16_t item = 2, package = 2, parent = 14, cost_unit = 66, unit = 156;
}
namespace item {
// package (18) describes an item's quantities. package_alt (28) is asked first when a cost needs a
// package, and 18 then steps in only if 28 is empty.
constexpr int16_t package = 18, package_alt = 28, substitute = 22, unit = 71;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
// Codes starting with U or E count packages and need a package text to tell their size. Callers
// test the first character of a text they have already found not empty, and only upper case
// matches.
bool is_pack(char c) {
  return c == 'U' || c == 'E';
}

// A null text becomes an empty one, so callers can pass optional arguments straight in; max counts
// bytes.
std::string cut(const char *t, size_t max) {
  std::string s = t ? t : "";
  if (s.size() > max) s.resize(max);
  return s;
}

// Only blanks go. " AB " gives a = 1 and a last position of 2, so two characters are kept; an
// all-blank text must leave early because substr throws on npos.
std::string trim(const std::string &s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The cast through unsigned char keeps bytes above 127 from turning into negative numbers on the
// way in.
std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

std::string text_of(memory_module *r, int16_t field) {
  return r ? fld_text(r, field, 0) : "";
}

// Address 0 means no link and gives null without a read. The caller owns the module returned and
// frees it with sb_free_module.
memory_module *read_at(int16_t db, int64_t at) {
  return at && db > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr;
}

// a x b / c rounded half away from zero; a when c is 0 or the quotient leaves 64 bits.
int64_t mul_div(int64_t a, int64_t b, int64_t c) {
  // A zero divisor hands back a unchanged, so a missing size or count leaves the amount as it was
  // instead of stopping the program.
  if (c == 0) return a;
  // The product is formed in 128 bits, where two 64-bit factors always fit; only the quotient can
  // be too large, and that is tested at the end.
  const __int128 n = static_cast<__int128>(a) * b;
  __int128 q = n / c;
  const __int128 r = n % c;
  const __int128 r2 = (r < 0 ? -r : r) * 2;
  // The remainder is doubled and compared with the divisor to find halves. 7 x 1 / 2 has q = 3 and
  // r = 1; 2 >= 2, so the result is 4, and -7 gives -4. The sign comes from n and c because q may
  // already be 0.
  if (r2 >= (c < 0 ? -static_cast<__int128>(c) : c)) q += ((n < 0) != (c < 0)) ? -1 : 1;
  if (q > INT64_MAX || q < INT64_MIN) return a;
  return static_cast<int64_t>(q);
}

// a x b, saturated at the ends of 64 bits.
int64_t product(int64_t a, int64_t b) {
  // On overflow neither factor can be 0, so comparing the two signs is enough to choose the end of
  // the range.
  int64_t v = 0;
  if (!__builtin_mul_overflow(a, b, &v)) return v;
  return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
}

// A decimal text with four implied decimals ("2.5" = 25000); further digits dropped.
int64_t scaled(const std::string &digits) {
  char t[40];
  str_copy(digits.c_str(), t, sizeof t - 1);
  // str_to_scaled rounds the digits past four; the number is read to four and cut there.
  const size_t point = digits.find('.');
  // "2.34567" has its point at 1 and is ended at t[6], leaving "2.3456" and so 23456. Callers pass
  // at most 39 characters, which keeps the index inside t.
  if (point != std::string::npos && digits.size() > point + 5) t[point + 5] = 0;
  str_to_scaled(t, 4, sizeof t - 1);
  return sb_text_to_int64(t);
}

// The core of one of the two twins, chosen by the value type.
int64_t *core(int64_t *q, const char *from, const char *to, int64_t *p, uint32_t lo, uint32_t hi,
              memory_module *r, int64_t *seeds, const char *fp, const char *tp) {
  return to_uom(q, from, to, p, lo, hi, r, seeds, fp, tp, 0);
}
// to_uomf returns a value rather than a pointer, so a result of 0 becomes null here. That lets the
// templates treat both twins alike, but a double quantity that converts to exactly 0 also comes
// back as null.
double *core(double *q, const char *from, const char *to, double *p, uint32_t lo, uint32_t hi,
             memory_module *r, int64_t *seeds, const char *fp, const char *tp) {
  double pls = 0;
  const double v = to_uomf(q, from, to, p, lo, hi, r, seeds, fp, tp, &pls);
  return v != 0 ? q : nullptr;
}

// The record's package text for its quantities: lot field 2 text, item field 18.
std::string quantity_package(seed_record &r) {
  return text_of(r.rec, r.is_lot ? lot::package : item::package);
}

// A record without a unit, or no record at all, is counted in pounds.
std::string record_unit_or_pounds(const seed_record &r) {
  const char *u = r.unit();
  return *u ? u : "L";
}

// Converts from the caller's unit into the record's own. The record supplies the target unit and
// package, and r must outlive the core call because a record read here is freed with it. Null
// means no work area or no record.
template <typename T>
T *to_record_unit(T *quantity, const char *unit, T *price, uint32_t lo, uint32_t hi,
                  memory_module *record, const char *package) {
  if (!seed_preamble()) return nullptr;
  seed_record r(lo, hi, record, true);
  if (!r.rec) return nullptr;
  const std::string to = record_unit_or_pounds(r), own = quantity_package(r);
  return core(quantity, unit, to.c_str(), price, lo, hi, r.rec, nullptr, package, own.c_str());
}

// The mirror of to_record_unit: the record's unit and package now stand on the "from" side and the
// caller's on the "to" side.
template <typename T>
T *from_record_unit(T *quantity, const char *unit, T *price, uint32_t lo, uint32_t hi,
                    memory_module *record, const char *package) {
  if (!seed_preamble()) return nullptr;
  seed_record r(lo, hi, record, true);
  if (!r.rec) return nullptr;
  const std::string from = record_unit_or_pounds(r), own = quantity_package(r);
  // After a substitute the core reads the address again and follows it itself.
  memory_module *pass = r.substituted ? nullptr : record;
  return core(quantity, from.c_str(), unit, price, lo, hi, pass, nullptr, own.c_str(), package);
}

// The cost basis of a record: a code and its package text.
struct basis {
  // Code "U" with a package text stands for one package of that text, so {"U", "L"} is a cost per
  // pound.
  std::string code, package;
};

// Finds the unit that costs pass through on their way in or out. An empty unit gives {"U", "L"}, a
// weight unit "K" gives {"U", "K"}, and a pack unit "E" gives {"E", package text}.
basis cost_basis(seed_record &r) {
  const std::string u = r.unit();
  if (u.empty()) return {"U", "L"};
  if (!is_pack(u[0])) return {"U", u};
  std::string t;
  if (r.is_lot) {
    // The nearest source wins: the lot's own package, then its parent lot's, then the item's field
    // 28 and last its field 18. The result can still be empty when none of them holds a text.
    t = text_of(r.rec, lot::package);
    if (t.empty()) t = text_of(r.parent(), lot::package);
    if (t.empty()) {
      memory_module *it = r.lot_item();
      t = text_of(it, item::package_alt);
      if (t.empty()) t = text_of(it, item::package);
    }
  } else {
    t = text_of(r.rec, item::package_alt);
    if (t.empty()) t = text_of(r.rec, item::package);
  }
  return {u, t};
}

// Converts a cost alone: the null quantity tells the core that only the price moves. The address
// is passed as 0 because the record itself is handed over. A null or zero cost is left alone,
// which lets callers pass just one of their two costs.
template <typename T>
void price_core(T *cost, const std::string &from, const std::string &fp, const std::string &to,
                const std::string &tp, memory_module *rec) {
  if (!cost || *cost == 0) return;
  core(static_cast<T *>(nullptr), from.c_str(), to.c_str(), cost, 0, 0, rec, nullptr, fp.c_str(),
       tp.c_str());
}

// Works in two legs. Each cost is first brought into the record's basis, the first from the lot's
// cost unit and the second from second_unit; then both go from the basis to the target. A cost
// whose unit is empty is taken to be in the basis already.
template <typename T>
void from_lot_cost(T *first, T *second, const char *target, uint32_t lo, uint32_t hi,
                   memory_module *record, const char *target_package, const char *second_unit) {
  if (!seed_preamble()) return;
  seed_record r(lo, hi, record, true);
  if (!r.rec) return;
  const std::string tp = cut(target_package, 99);
  const basis b = cost_basis(r);
  std::string from = "U";
  if (r.is_lot) {
    const std::string unit66 = cut(fld_text(r.rec, lot::cost_unit, 0), 39);
    if (!unit66.empty()) {
      std::string fp;
      // A pack code needs the lot's package, or else the basis package, to say how big it is. Any
      // other text is itself the package: "50LB" becomes code "U" with package "50LB", a cost per
      // 50 pounds.
      if (is_pack(unit66[0])) {
        from = unit66;
        fp = text_of(r.rec, lot::package);
        if (fp.empty()) fp = b.package;
      } else {
        fp = unit66;
      }
      price_core(first, from, fp, b.code, b.package, r.rec);
    }
  }
  // Trimming first makes a second unit of blanks count as none, so no conversion is tried for it.
  const std::string unit2 = trim(cut(second_unit, 39));
  if (!unit2.empty()) {
    std::string fp;
    if (is_pack(unit2[0])) {
      from = unit2;
      fp = quantity_package(r);
      if (fp.empty()) fp = b.package;
    } else {
      // The code stays as the lot's cost unit left it: one package of the text.
      fp = unit2;
    }
    price_core(second, from, fp, b.code, b.package, r.rec);
  }
  const std::string to = target ? target : "";
  // This leg relies on both costs being in the basis by now, so it has to follow the conversions
  // above.
  price_core(first, b.code, b.package, to, tp, r.rec);
  price_core(second, b.code, b.package, to, tp, r.rec);
}

// Runs the legs of from_lot_cost in the opposite order: both costs go from the given unit to the
// basis, then the first goes on to the lot's cost unit and the second to second_unit. Where that
// unit is empty the cost stays in the basis.
template <typename T>
void to_lot_cost(T *first, T *second, const char *given, uint32_t lo, uint32_t hi,
                 memory_module *record, const char *given_package, const char *second_unit) {
  if (!seed_preamble()) return;
  seed_record r(lo, hi, record, true);
  if (!r.rec) return;
  const basis b = cost_basis(r);
  const std::string from = given ? given : "", gp = cut(given_package, 99);
  price_core(first, from, gp, b.code, b.package, r.rec);
  price_core(second, from, gp, b.code, b.package, r.rec);
  if (r.is_lot) {
    const std::string unit66 = cut(fld_text(r.rec, lot::cost_unit, 0), 39);
    if (!unit66.empty())
      price_core(first, b.code, b.package, std::string("U"), is_pack(unit66[0]) ? gp : unit66,
                 r.rec);
  }
  const std::string unit2 = trim(cut(second_unit, 39));
  if (!unit2.empty())
    price_core(second, b.code, b.package, std::string("U"), is_pack(unit2[0]) ? gp : unit2, r.rec);
}

// The count and the unit word of a price unit text ("100L": 100 and "L").
struct price_unit {
  // The count stays a text because the two price twins read it differently: one scales it to four
  // decimals, the other parses it as a double.
  std::string count, word;
};

price_unit read_price_unit(const char *text) {
  const std::string t = upper(trim(cut(text, 19)));
  price_unit out;
  size_t at = 0;
  while (at < t.size() && (is_digit(t[at]) || t[at] == '.')) out.count += t[at++];
  out.word = cut(t.c_str() + at, 9);
  // Each word beginning with P or # is reduced to "L", so "50#" and "50POUNDS" both give count
  // "50" and word "L".
  if (!out.word.empty() && (out.word[0] == 'P' || out.word[0] == '#')) out.word = "L";
  return out;
}

// Only two characters count: "LB" equals "LBS", but "L" differs from "LB" because the end of the
// shorter text is compared too.
bool same_two(const std::string &a, const char *b) {
  return std::strncmp(a.c_str(), b, 2) == 0;
}

// True tells the caller that the price now stands in the target unit and still has to be divided
// by the count. False means nothing was changed, and the caller must skip the division.
template <typename T>
bool price_into_unit(T *price, const char *target, uint32_t lo, uint32_t hi, memory_module *record,
                     const price_unit &u) {
  if (!price || *price == 0) return false;
  if (!seed_preamble()) return false;
  // Unlike the quantity and cost conversions, this one asks for no substitute, so an item's price
  // is converted with that item's own data.
  seed_record r(lo, hi, record, false);
  if (!r.rec) return false;
  if (!target)
    price_core(price, u.word, std::string(), std::string(), std::string(), r.rec);
  else if (!same_two(u.word, target))
    price_core(price, u.word, std::string(), std::string(target), std::string(), r.rec);
  return true;
}

// One side of conv_uom: inner count, size (four decimals) and unit word of a package text.
struct conv_side {
  int64_t count = 1;
  int64_t size = 0;
  std::string unit;
};

// Takes a package text apart. "12/8OZ" gives count 12, size 80000 and unit "OZ"; "50LB" gives
// count 1, size 500000 and unit "LB". What the text leaves out comes from the record's unit or the
// defaults.
conv_side read_conv_side(const char *text, seed_record &r) {
  std::string t = upper(trim(cut(text, 39)));
  conv_side out;
  // A slash is tried before an X, and either separates only when a digit or point follows, so the
  // X of "BOX" stays in the word. The first match ends the search.
  for (const char sep : {'/', 'X'}) {
    size_t i = 0;
    for (; i + 1 < t.size(); ++i)
      if (t[i] == sep && (is_digit(t[i + 1]) || t[i + 1] == '.')) break;
    if (i + 1 >= t.size()) continue;
    out.count = sb_text_to_int64(t.substr(0, i).c_str());
    t = t.substr(i + 1);
    break;
  }
  // An inner count of 0 (0X5LB) counts as one, as a size of 0 does.
  if (out.count == 0) out.count = 1;
  size_t at = 0;
  std::string digits;
  while (at < t.size() && (is_digit(t[at]) || t[at] == '.')) digits += t[at++];
  out.size = scaled(digits);
  std::string word = t.substr(at);
  // Whatever follows the first blank is dropped: "50LB BAG" keeps "LB".
  if (size_t blank = word.find(' '); blank != std::string::npos) word.resize(blank);
  // A second weight: "1LB8OZ" is a pound and a half.
  std::string second, second_unit;
  // A digit is sought only at positions 1 and 2, right after a unit of one or two letters. In
  // "LB8OZ" it sits at 2: second becomes "8", second_unit "O", and the word is cut back to "LB".
  for (size_t i = 1; i <= 2 && i < word.size(); ++i) {
    if (!(is_digit(word[i]) || word[i] == '.')) continue;
    size_t j = i;
    while (j < word.size() && (is_digit(word[j]) || word[j] == '.')) second += word[j++];
    if (j < word.size()) second_unit = std::string(1, word[j]);
    word.resize(i);
    break;
  }
  // The record's unit must be asked before the pound spellings are folded, as it may be one of
  // them. "L" comes last, for a record without a unit or no record.
  if (word.empty()) word = r.unit();
  if (!word.empty() && (word[0] == 'P' || word[0] == '#')) word = "L";
  if (word.empty()) word = "L";
  out.unit = word;
  const int64_t amount = scaled(second);
  // Only ounces and grams can follow as a second weight. For "1LB8OZ" the 80000 ounces become 5000
  // in pounds, and the size grows from 10000 to 15000.
  if ((second_unit == "O" || second_unit == "G") && amount != 0) {
    int64_t v = amount;
    to_uom(&v, second_unit.c_str(), out.unit.c_str(), nullptr, 0, 0, nullptr, nullptr, nullptr,
           nullptr, 0);
    out.size += v;
  }
  // A text without a number means one of its unit. Leaving 0 here would turn quantities into 0 in
  // conv_uom.
  if (out.size == 0) out.size = 10000;
  return out;
}

}  // namespace

// The record of a conversion.
seed_record::seed_record(uint32_t lo, uint32_t hi, memory_module *given, bool substitute) {
  PWS *w = pws_preamble();
  db = w ? static_cast<int16_t>(w->db_number) : 0;
  rec = given;
  // A record passed in stays the caller's; only one read here goes into owned_ and is freed by
  // drop().
  if (!rec && (lo || hi)) rec = owned_ = read_at(db, join_i64(lo, hi));
  if (!rec) return;
  const uint16_t lots = seed_lot_file(db);
  // Lot file number 0 means there is none, and no record then counts as a lot.
  is_lot = lots && rec_file(rec->record) == lots;
  if (is_lot || !substitute) return;
  // The substitute is followed one step only. It is read while the old record is still there,
  // since the link comes from it; then the old one is freed if it was read here, while a record
  // passed in is just no longer pointed to.
  if (memory_module *sub = read_at(db, fld_dint(rec, item::substitute, 0))) {
    if (owned_) sb_free_module(owned_);
    rec = owned_ = sub;
    substituted = true;
  }
}

seed_record::~seed_record() {
  drop();
}

// The pointers are cleared after freeing, so the destructor can follow an explicit drop() without
// freeing twice. A borrowed rec is only forgotten.
void seed_record::drop() {
  for (memory_module *m : {owned_, parent_, item_})
    if (m) sb_free_module(m);
  owned_ = parent_ = item_ = nullptr;
  rec = nullptr;
  is_lot = false;
}

const char *seed_record::unit() const {
  return rec ? fld_text(rec, is_lot ? lot::unit : item::unit, 0) : "";
}

// parent_tried_ remembers the attempt, so a parent that can't be read is not looked up again. The
// module belongs to this object and must not be freed by the caller; an item has no parent and
// gets null.
memory_module *seed_record::parent() {
  if (!parent_tried_ && is_lot) parent_ = read_at(db, fld_dint(rec, lot::parent, 0));
  parent_tried_ = true;
  return parent_;
}

memory_module *seed_record::lot_item() {
  if (!item_tried_ && is_lot) item_ = read_at(db, fld_dint(rec, lot::item, 0));
  item_tried_ = true;
  return item_;
}

int64_t *to_lot_uom(int64_t *quantity, const char *unit, int64_t *price, uint32_t lo, uint32_t hi,
                    memory_module *record, const char *package) {
  return to_record_unit(quantity, unit, price, lo, hi, record, package);
}

// Returns 0 for a failure as well as for a quantity of 0, so callers can't tell the two apart by
// the result.
double ToLotUOMf(double *quantity, const char *unit, double *price, uint32_t lo, uint32_t hi,
                 memory_module *record, const char *package) {
  const double *q = to_record_unit(quantity, unit, price, lo, hi, record, package);
  return q ? *q : 0;
}

int64_t *from_lot_uom(int64_t *quantity, const char *unit, int64_t *price, uint32_t lo, uint32_t hi,
                      memory_module *record, const char *package) {
  return from_record_unit(quantity, unit, price, lo, hi, record, package);
}

double FromLotUOMf(double *quantity, const char *unit, double *price, uint32_t lo, uint32_t hi,
                   memory_module *record, const char *package) {
  const double *q = from_record_unit(quantity, unit, price, lo, hi, record, package);
  return q ? *q : 0;
}

// No record or package is passed, only the address, so nothing about the record is looked up on
// this side.
int64_t *to_pounds(int64_t *quantity, const char *unit, int64_t *price, uint32_t lo, uint32_t hi) {
  return to_uom(quantity, unit, "L", price, lo, hi, nullptr, nullptr, nullptr, nullptr, 0);
}

int64_t *from_pounds(int64_t *quantity, const char *unit, uint32_t lo, uint32_t hi) {
  return to_uom(quantity, "L", unit, nullptr, lo, hi, nullptr, nullptr, nullptr, nullptr, 0);
}

double to_uom_kdl(double *quantity, const char *from, const char *to, double *price, uint32_t lo,
                  uint32_t hi, memory_module *record, int64_t *seed_count, const char *from_package,
                  const char *to_package, double *pls) {
  // The flag is raised just around this one conversion and lowered again before the value is
  // returned; without a block the conversion runs all the same.
  seed_block *b = seed_block_of(seed_preamble());
  if (b) b->conv_quiet = 1;
  const double v =
      to_uomf(quantity, from, to, price, lo, hi, record, seed_count, from_package, to_package, pls);
  if (b) b->conv_quiet = 0;
  return v;
}

void FromLotCost(int64_t *first, int64_t *second, const char *target, uint32_t lo, uint32_t hi,
                 memory_module *record, const char *target_package, const char *second_unit) {
  from_lot_cost(first, second, target, lo, hi, record, target_package, second_unit);
}
void FromLotCostf(double *first, double *second, const char *target, uint32_t lo, uint32_t hi,
                  memory_module *record, const char *target_package, const char *second_unit) {
  from_lot_cost(first, second, target, lo, hi, record, target_package, second_unit);
}
void ToLotCost(int64_t *first, int64_t *second, const char *given, uint32_t lo, uint32_t hi,
               memory_module *record, const char *given_package, const char *second_unit) {
  to_lot_cost(first, second, given, lo, hi, record, given_package, second_unit);
}
void ToLotCostf(double *first, double *second, const char *given, uint32_t lo, uint32_t hi,
                memory_module *record, const char *given_package, const char *second_unit) {
  to_lot_cost(first, second, given, lo, hi, record, given_package, second_unit);
}

void from_lot_price(int64_t *price, const char *target, uint32_t lo, uint32_t hi,
                    memory_module *record, const char *price_unit_text) {
  const price_unit u = read_price_unit(price_unit_text);
  if (!price_into_unit(price, target, lo, hi, record, u)) return;
  // For "100L" the count is 1000000, and a price of 250000 becomes 250000 x 10000 / 1000000 =
  // 2500. A missing or zero count is taken as one.
  int64_t count = scaled(u.count);
  if (count == 0) count = 10000;
  *price = mul_div(*price, 10000, count);
}

void FromLotPricef(double *price, const char *target, uint32_t lo, uint32_t hi,
                   memory_module *record, const char *price_unit_text) {
  const price_unit u = read_price_unit(price_unit_text);
  if (!price_into_unit(price, target, lo, hi, record, u)) return;
  // Here the whole part of the count is used, so "100" divides by 100 and a text without a count
  // falls to 1.
  double count = std::trunc(std::strtod(u.count.c_str(), nullptr));
  if (count == 0) count = 1;
  *price /= count;
}

// Quantity and price move in opposite ways. From "50LB" to "25LB", a quantity of 10 becomes 500
// and then 20, while a price of 100 becomes 2500 and then 50. Either pointer may be null.
void conv_uom(int64_t *quantity, const char *from_package, const char *to_package, int64_t *price,
              uint32_t lo, uint32_t hi, memory_module *record, int64_t *seed_count) {
  if (!seed_preamble()) return;
  if (!from_package || !*from_package || !to_package || !*to_package) return;
  seed_record r(lo, hi, record, true);
  const conv_side f = read_conv_side(from_package, r), t = read_conv_side(to_package, r);
  // The units are brought together first, because the size arithmetic below assumes both packages
  // are weighed in the same one. With equal units to_uom isn't called, and seed_count is left
  // untouched.
  if (!same_two(f.unit, t.unit.c_str()))
    to_uom(quantity, f.unit.c_str(), t.unit.c_str(), price, lo, hi, record, seed_count, nullptr,
           nullptr, 0);
  if (quantity) {
    // Multiplying by the source size times its count gives the amount in the common unit, which is
    // then divided by the target's size and count. Each step rounds, and 10000 takes out the four
    // implied decimals.
    int64_t q = mul_div(*quantity, product(f.size, f.count), 10000);
    q = mul_div(q, 10000, t.size);
    *quantity = mul_div(q, 1, t.count);
  }
  if (price) {
    int64_t p = mul_div(*price, product(t.size, t.count), 10000);
    p = mul_div(p, 10000, f.size);
    *price = mul_div(p, 1, f.count);
  }
}

// out needs room for three bytes. A "K" is shown as "Kg"; a letter without a two-letter form stays
// alone, since out[1] is already zero.
char *uomtoa(int32_t n, char *out) {
  if (!out) return out;
  sg_uom_letter(n, out);
  out[1] = 0;
  const char c = out[0];
  const char *two = c == '#' || c == 'L' ? "Lb"
                    : c == 'G'           ? "Gm"
                    : c == 'K'           ? "Kg"
                    : c == 'O'           ? "Oz"
                                         : nullptr;
  if (two) {
    out[0] = two[0];
    out[1] = two[1];
  }
  out[2] = 0;
  return out;
}

// Passes 1 for quiet where ConvertErrorOn passes 0, so the two are meant to enclose a run of
// conversions.
uint16_t ConvertErrorOff() {
  seed_preamble();
  return seed_conv_set_quiet(1);
}

void ConvertErrorOn() {
  seed_preamble();
  seed_conv_set_quiet(0);
}

uint16_t GetConvertError() {
  seed_preamble();
  return seed_conv_take_error();
}
