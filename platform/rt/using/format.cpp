// Picture-mask formatting: fills a mask's number fields, quoted pictures, '~' and '!' fields
// with the caller's value texts, in order, and copies markup and plain characters.
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "rt/using.h"

namespace {

// The result being built, bounded by the caller's max: what would pass it is dropped.
class Out {
 public:
  explicit Out(size_t cap) : cap_(cap) {}
  void put(char c) {
    if (s_.size() < cap_) s_.push_back(c);
  }
  void put(const char *p, size_t n) {
    size_t room = cap_ - s_.size();
    s_.append(p, n < room ? n : room);
  }
  bool full() const { return s_.size() >= cap_; }
  const std::string &text() const { return s_; }

 private:
  std::string s_;
  size_t cap_;
};

// The caller's value list; once the null pointer is met nothing more is read from it.
class Values {
 public:
  explicit Values(va_list *ap) : ap_(ap) {}
  const char *next() {
    if (done_) return "";
    const char *v = va_arg(*ap_, const char *);
    if (!v) {
      done_ = true;
      return "";
    }
    return v;
  }

 private:
  va_list *ap_;
  bool done_ = false;
};

// A number field of the mask, as offsets from its first character.
struct NumField {
  size_t width;         // all mask characters of the field, the sign included
  size_t int_begin;     // first character of the integer part (after "$$")
  size_t int_end;       // one past the integer part (the point, the sign or the end)
  int point;            // offset of the decimal point, -1 when none
  size_t decimals;      // '#' after the point
  bool dollar;          // opens with "$$"
  bool trailing_minus;  // ends with the sign position
};

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Whether a number field starts at m, and its layout.
bool parse_num_field(const unsigned char *m, NumField *f) {
  size_t j = 0;
  f->dollar = false;
  if (m[0] == '$' && m[1] == '$' && (m[2] == '#' || m[2] == '^')) {
    f->dollar = true;
    j = 2;
  } else if (m[0] != '#') {
    return false;
  }
  f->int_begin = j;
  while (m[j] == '#' || (m[j] == ',' && m[j + 1] == '#')) j++;
  f->int_end = j;
  f->point = -1;
  f->decimals = 0;
  if (m[j] == '^' || (m[j] == '.' && m[j + 1] == '#')) {
    f->point = static_cast<int>(j++);
    while (m[j] == '#') {
      j++;
      f->decimals++;
    }
  }
  f->trailing_minus = m[j] == '-';
  if (f->trailing_minus) j++;
  f->width = j;
  return true;
}

enum class Num { empty, ok, bad };

// Adds one to a run of decimal digits, growing it on a carry out of the top.
void increment_digits(std::string &d) {
  for (size_t i = d.size(); i-- > 0;) {
    if (d[i] != '9') {
      d[i]++;
      return;
    }
    d[i] = '0';
  }
  d.insert(d.begin(), '1');
}

// Reads a value text as a number with the given decimals: blanks, an optional sign, digits and
// an optional '.' with more digits, blanks. Without its own '.', the last digits are the
// decimals of a scaled integer; with one, extra decimals are rounded half up.
Num parse_number(const char *v, size_t decimals, bool *neg, std::string *whole, std::string *frac) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(v);
  while (*p == ' ') p++;
  if (!*p) return Num::empty;
  *neg = false;
  if (*p == '-' || *p == '+') *neg = *p++ == '-';
  std::string a, b;
  bool has_point = false;
  while (is_digit(*p)) a.push_back(static_cast<char>(*p++));
  if (*p == '.') {
    has_point = true;
    p++;
    while (is_digit(*p)) b.push_back(static_cast<char>(*p++));
  }
  while (*p == ' ') p++;
  if (*p || (a.empty() && b.empty())) return Num::bad;

  if (!has_point) {
    if (a.size() < decimals) a.insert(0, decimals - a.size(), '0');
    *whole = a.substr(0, a.size() - decimals);
    *frac = a.substr(a.size() - decimals);
  } else {
    bool round_up = b.size() > decimals && b[decimals] >= '5';
    if (b.size() > decimals) b.resize(decimals);
    b.append(decimals - b.size(), '0');
    if (round_up) {
      std::string all = a + b;
      increment_digits(all);
      a = all.substr(0, all.size() - decimals);
      b = all.substr(all.size() - decimals);
    }
    *whole = a;
    *frac = b;
  }
  size_t nz = whole->find_first_not_of('0');
  whole->erase(0, nz == std::string::npos ? whole->size() : nz);
  // A value that prints as zero carries no sign.
  if (whole->empty() && frac->find_first_not_of('0') == std::string::npos) *neg = false;
  return Num::ok;
}

// Formats one number field (mask m, layout f) with value v.
std::string format_number(const unsigned char *m, const NumField &f, const char *v) {
  std::string field(f.width, ' ');
  const std::string stars(f.width, '*');
  bool neg = false;
  std::string whole, frac;
  Num r = parse_number(v, f.decimals, &neg, &whole, &frac);
  if (r == Num::empty) return field;
  if (r == Num::bad) return stars;

  size_t int_slots = 0;
  for (size_t i = f.int_begin; i < f.int_end; i++) int_slots += m[i] == '#';
  // A zero integer part prints as "0" where the mask has room for it (".05" where it has not).
  if (whole.empty() && (f.decimals == 0 || int_slots > 0)) whole.push_back('0');

  if (f.point >= 0) {
    field[f.point] = '.';
    for (size_t i = 0; i < f.decimals; i++) field[f.point + 1 + i] = frac[i];
  }
  if (f.trailing_minus) field[f.width - 1] = neg ? '-' : ' ';

  // Digits from the right into the '#' slots; a separator only with a digit still to come.
  size_t left = f.int_end;  // leftmost character printed so far
  size_t todo = whole.size();
  for (size_t i = f.int_end; i-- > f.int_begin && todo > 0;) {
    if (m[i] == '#')
      field[i] = whole[--todo];
    else
      field[i] = ',';
    left = i;
  }
  if (todo > 0) return stars;

  // The floating dollar sign, then a leading minus, take the free positions left of it all.
  size_t need = (f.dollar ? 1 : 0) + (neg && !f.trailing_minus ? 1 : 0);
  if (left < need) return stars;
  if (f.dollar) field[--left] = '$';
  if (neg && !f.trailing_minus) field[--left] = '-';
  return field;
}

// Formats the quoted picture m[0..width) with value v.
void format_picture(const unsigned char *m, size_t width, const char *v, Out &out) {
  const unsigned char q = m[0];
  const unsigned char *p = reinterpret_cast<const unsigned char *>(v);
  bool blank = !*p;
  for (size_t i = 0; i < width; i++) {
    if (blank) {
      out.put(' ');
    } else if (m[i] == q || m[i] == ' ') {
      out.put(*p ? static_cast<char>(*p++) : ' ');
    } else {
      out.put(static_cast<char>(m[i]));
    }
  }
}

// The formatting pass over the whole mask.
void format_mask(const unsigned char *m, Values &values, Out &out) {
  size_t i = 0;
  while (m[i] && !out.full()) {
    const unsigned char c = m[i];
    NumField nf;
    if (c == '{' && m[i + 1] == '{') {
      const char *end = std::strstr(reinterpret_cast<const char *>(m + i + 2), "}}");
      size_t n =
          end ? static_cast<size_t>(reinterpret_cast<const unsigned char *>(end) - m) + 2 - i : 2;
      out.put(reinterpret_cast<const char *>(m + i), n);
      i += n;
    } else if ((c == '\'' || c == '`') &&
               std::strchr(reinterpret_cast<const char *>(m + i + 1), c)) {
      const char *close = std::strchr(reinterpret_cast<const char *>(m + i + 1), c);
      size_t width =
          static_cast<size_t>(reinterpret_cast<const unsigned char *>(close) - m) + 1 - i;
      format_picture(m + i, width, values.next(), out);
      i += width;
    } else if (c == '~') {
      const char *v = values.next();
      out.put(v, std::strlen(v));
      i++;
    } else if (c == '!') {
      const char *v = values.next();
      out.put(*v ? *v : ' ');
      i++;
    } else if (parse_num_field(m + i, &nf)) {
      std::string s = format_number(m + i, nf, values.next());
      out.put(s.data(), s.size());
      i += nf.width;
    } else {
      out.put(static_cast<char>(c));
      i++;
    }
  }
}

}  // namespace

extern "C" char *using_format(int max, const char *mask, char *out, ...) {
  if (!out || max < 0) return out;
  va_list ap;
  va_start(ap, out);
  try {
    // Built apart and copied at the end: a value may be out itself.
    Out result(static_cast<size_t>(max));
    Values values(&ap);
    format_mask(reinterpret_cast<const unsigned char *>(mask ? mask : ""), values, result);
    std::memcpy(out, result.text().data(), result.text().size());
    out[result.text().size()] = '\0';
  } catch (const std::bad_alloc &) {
    out[0] = '\0';
  }
  va_end(ap);
  return out;
}
