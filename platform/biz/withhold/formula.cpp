// Deduction formulas (wh_formula): arithmetic on the paycheck's quantities at six decimals,
// every step rounded half away from zero, with no floating point.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "biz/withhold.h"
#include "platform/biz/withhold/table.h"
#include "rt/error.h"
#include "rt/rounding.h"

namespace {

// Evaluates arithmetic text in one left-to-right pass, straight to a number, with no tree built.
// The evaluator's sum, product, unary and primary call each other from the loosest operator to the
// tightest and share one read position. A fault found at any depth is thrown and leaves
// wh_evaluate as false with a text. wh_formula wraps this for whole-number quantities: it cuts the
// formula at the first '!', evaluates the left part and writes the value with the rest put back
// behind it.
constexpr int64_t one = 1000000;  // values carry six decimals
constexpr int max_depth = 50;     // brackets and signs nested deeper are refused

struct formula_fault {
  std::string text;
};

// Keeps references to the text and the lookup, so both must outlive it. It serves for one run,
// because the read position is never set back.
class evaluator {
 public:
  evaluator(const std::string &text, const wh_name_lookup &lookup, bool checking)
      : s_(text), lookup_(lookup), checking_(checking) {}

  // sum returns at the first character it cannot use, so text left over, such as the last bracket
  // of "1)", has to be refused here or it would be ignored.
  int64_t run() {
    int64_t v = sum(0);
    skip();
    if (i_ < s_.size()) fail("does not read at \"" + s_.substr(i_) + "\"");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string &what) { throw formula_fault{what}; }

  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }

  // Callers add, subtract and negate in 128 bits, so nothing has wrapped before this range test;
  // the negation of INT64_MIN is refused here.
  int64_t narrow(__int128 v) {
    if (v > INT64_MAX || v < INT64_MIN) fail("the value is too large");
    return static_cast<int64_t>(v);
  }

  int64_t divide(__int128 num, __int128 den) {
    int64_t q;
    if (den == 0 && checking_) return 0;  // the values are not known yet
    if (den == 0) fail("division by zero");
    if (!sb_div_round_wide(num, den, &q)) fail("the value is too large");
    return q;
  }

  int64_t sum(int depth) {
    int64_t v = product(depth);
    for (;;) {
      skip();
      if (i_ >= s_.size() || (s_[i_] != '+' && s_[i_] != '-')) return v;
      char op = s_[i_++];
      int64_t w = product(depth);
      v = narrow(op == '+' ? static_cast<__int128>(v) + w : static_cast<__int128>(v) - w);
    }
  }

  int64_t product(int depth) {
    int64_t v = unary(depth);
    for (;;) {
      skip();
      if (i_ >= s_.size() || (s_[i_] != '*' && s_[i_] != '/')) return v;
      char op = s_[i_++];
      int64_t w = unary(depth);
      // Both operands carry the factor 1000000, so a product is divided by it and a dividend
      // multiplied by it first: 1.5 * 2 is 1500000 * 2000000 / 1000000 = 3000000.
      v = op == '*' ? divide(static_cast<__int128>(v) * w, one)
                    : divide(static_cast<__int128>(v) * one, w);
    }
  }

  int64_t unary(int depth) {
    // Brackets and signs each add a level and both come back through here, so this one test bounds
    // the recursion: 50 nested brackets read, 51 do not.
    if (depth > max_depth) fail("is nested too deeply");
    skip();
    if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) {
      bool minus = s_[i_++] == '-';
      int64_t v = unary(depth + 1);
      return minus ? narrow(-static_cast<__int128>(v)) : v;
    }
    return primary(depth);
  }

  int64_t primary(int depth) {
    skip();
    if (i_ >= s_.size()) fail("ends too soon");
    char c = s_[i_];
    if (c == '(') {
      ++i_;
      int64_t v = sum(depth + 1);
      skip();
      if (i_ >= s_.size() || s_[i_] != ')') fail("has a bracket that is not closed");
      ++i_;
      return v;
    }
    if ((c >= '0' && c <= '9') || c == '.') return number();
    if (is_letter(c)) return name();
    fail("does not read at \"" + s_.substr(i_) + "\"");
  }

  static bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

  int64_t number() {
    const size_t start = i_;
    __int128 v = 0, scale = 1;
    bool point = false, digits = false;
    for (; i_ < s_.size(); ++i_) {
      char c = s_[i_];
      if (c == '.' && !point) {
        point = true;
        continue;
      }
      if (c < '0' || c > '9') break;
      digits = true;
      // Tested before the digit goes in, which leaves room in 128 bits for the multiplication by
      // one at the end.
      if (v > (static_cast<__int128>(INT64_MAX) * 10)) fail("the value is too large");
      v = v * 10 + (c - '0');
      if (point) {
        // Nineteen digits after the point pass; the twentieth is refused.
        if (scale > static_cast<__int128>(INT64_MAX)) fail("the value is too large");
        scale *= 10;
      }
    }
    if (!digits) fail("does not read at \"" + s_.substr(start) + "\"");
    // At six decimals; a longer fraction is rounded like every other step.
    return divide(v * one, scale);
  }

  int64_t name() {
    const size_t start = i_;
    while (i_ < s_.size() && (is_letter(s_[i_]) || (s_[i_] >= '0' && s_[i_] <= '9'))) ++i_;
    const std::string n = s_.substr(start, i_ - start);
    int64_t v = 0;
    if (!lookup_(n, &v)) fail("unknown name " + n);
    return v;
  }

  const std::string &s_;
  const wh_name_lookup &lookup_;
  bool checking_;
  size_t i_ = 0;
};

// v (six decimals) as text, without trailing zeros after the point.
std::string value_text(int64_t v) {
  // Negated as unsigned, since INT64_MIN has no positive int64_t counterpart.
  const uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string out = (v < 0 ? "-" : "") + std::to_string(mag / one);
  if (uint64_t frac = mag % one) {
    std::string f = std::to_string(frac);
    // The fraction needs its leading zeros back: -1050000 leaves 50000, padded to "050000",
    // trimmed to "05", giving "-1.05".
    f.insert(0, 6 - f.size(), '0');
    while (f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out;
}

// Searches the text after '!' too. Without this test "CA-SICK" would be evaluated as CA minus SICK
// and refused as an unknown name.
bool accrual_kind(const std::string &formula) {
  std::string up = formula;
  for (char &c : up) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  return up.find("CA-SICK") != std::string::npos || up.find("AZ-SICK") != std::string::npos;
}

// The buffer needs max + 1 bytes, as the closing zero follows up to max characters; longer text is
// cut.
void put(char *result, int32_t max, const std::string &text) {
  if (!result || max < 0) return;
  size_t n = std::min<size_t>(text.size(), size_t(max));
  std::memcpy(result, text.data(), n);
  result[n] = 0;
}

}  // namespace

// On false *value keeps what it held before.
bool wh_evaluate(const std::string &expression, const wh_name_lookup &lookup, bool checking,
                 int64_t *value, std::string *fault) {
  try {
    *value = evaluator(expression, lookup, checking).run();
    return true;
  } catch (const formula_fault &f) {
    if (fault) *fault = f.text;
    return false;
  }
}

extern "C" int32_t wh_formula(const memory_module *employee,
                              const int32_t quantities[wh_quantity_count], const char *formula,
                              const char *copy, char *result, int32_t max) {
  // Taken before result is written: it may be the formula's own buffer.
  const char *from = copy ? copy : formula;
  const std::string whole = from ? from : "";
  put(result, max, "");
  const size_t bang = whole.find('!');
  const std::string expression = whole.substr(0, bang);
  // A blank or accrual formula gives 0 with an empty result and no message; a message is shown
  // just for a formula that fails to evaluate.
  if (expression.find_first_not_of(" \t") == std::string::npos || accrual_kind(whole)) return 0;
  auto quantity = [quantities](const std::string &n, int64_t *v) {
    for (int k = 0; k < wh_quantity_count; ++k)
      if (strcasecmp(n.c_str(), wh_quantity_names[k]) == 0) {
        *v = (quantities ? quantities[k] : 0) * one;  // 32 bits by six decimals fit in 64
        return true;
      }
    return false;
  };
  int64_t v = 0;
  std::string fault;
  if (!wh_evaluate(expression, quantity, false, &v, &fault)) {
    msg_show(msg_refusal, ("Formula \"" + whole + "\": " + fault).c_str());
    return 0;
  }
  // With REG at 40, "REG*2!x" gives "80!x".
  put(result, max, value_text(v) + (bang == std::string::npos ? "" : whole.substr(bang)));
  return 1;
}
