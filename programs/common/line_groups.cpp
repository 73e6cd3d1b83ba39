// Line codes of document lines: the +/- cycle, hidden detail, the lines a group covers and the
// steps that show the detail again.
#include "line_groups.h"

#include <cstring>
#include <optional>

#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "money.h"

bool line_codes_have(const std::string &list, const char *codes) {
  return str_list_has(list.c_str(), codes) != 0;
}

std::string line_codes_with(const std::string &list, const char *codes) {
  char t[line_codes_max + 2];
  str_copy(list.c_str(), t, line_codes_max);
  // A list already full keeps what it has.
  str_list_add(t, codes, sizeof t);
  return t;
}

std::string line_codes_without(const std::string &list, const char *codes) {
  char t[line_codes_max + 2];
  str_copy(list.c_str(), t, line_codes_max);
  char one[2] = {0, 0};
  for (const char *c = codes; *c; ++c) {
    if (*c == ',' || *c == ' ') continue;
    one[0] = *c;
    while (str_list_remove(t, one)) {
    }
  }
  return t;
}

line_click line_codes_click(const std::string &codes, bool first_line, const std::string &above,
                            const std::string &below, const char *no_plus_below) {
  line_click r;
  r.below = below;
  if (line_codes_have(codes, "+")) {
    r.codes = line_codes_with(line_codes_without(codes, "+"), "-");
  } else if (line_codes_have(codes, "-")) {
    r.codes = line_codes_without(codes, "-");
  } else {
    r.codes =
        line_codes_with(codes, (first_line || line_codes_have(above, no_plus_below)) ? "-" : "+");
  }
  if (line_codes_have(r.codes, "-") && line_codes_have(below, "+")) {
    r.below = line_codes_without(below, "+-");
    r.below_changed = true;
  }
  return r;
}

bool line_codes_hidden(const std::vector<std::string> &codes) {
  for (const std::string &c : codes)
    if (!c.empty() && line_codes_have(c, "H")) return true;
  return false;
}

uint16_t line_group_end(uint16_t first, uint16_t last, const std::function<bool(uint16_t)> &blank) {
  uint16_t g = first;
  while (g <= last && !blank(g)) ++g;
  return g;
}

const char *line_group_ordinal(int32_t n) {
  const int32_t tens = n % 100;
  if (tens >= 11 && tens <= 13) return "th";
  switch (n % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

std::string line_group_share(int64_t quantity4, int64_t groups4) {
  if (!groups4) return "0";
  // Eight decimals over four leave four; the last one rounded.
  const std::optional<int64_t> share = money_mul_div(quantity4, 10000, groups4);
  if (!share) return "0";
  const int64_t v = *share;
  char t[40];
  str_from_int64(static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32), t, sizeof t - 1);
  str_insert_point(t, 4, sizeof t - 1);
  str_trim_zeros(t);
  if (!t[0] || !std::strcmp(t, "-0")) return "0";
  return t;
}

std::vector<show_step> line_groups_show(const std::vector<std::string> &codes) {
  std::vector<std::string> c = codes;  // line i at c[i - 1], kept as the steps change them
  std::vector<show_step> steps;
  const auto at = [&c](size_t i) -> const std::string & {
    static const std::string none;
    return i >= 1 && i <= c.size() ? c[i - 1] : none;
  };
  // Lines before the first group carry no codes when the first group began below line 1: the
  // walk starts at the first line that has any, or the detail could never be shown again.
  size_t i = 1;
  while (i <= c.size() && at(i).empty()) ++i;
  if (i > c.size()) return steps;
  for (;;) {
    while (!at(i).empty() && !line_codes_have(at(i), "S")) {
      steps.push_back({show_op::unmark, static_cast<uint16_t>(i)});
      c[i - 1] = line_codes_without(c[i - 1], "H-");
      ++i;
    }
    if (line_codes_have(at(i), "S")) {
      steps.push_back({show_op::remove, static_cast<uint16_t>(i)});
      c.erase(c.begin() + static_cast<std::ptrdiff_t>(i - 1));
      if (line_codes_have(at(i), "R")) {
        steps.push_back({show_op::blank, static_cast<uint16_t>(i)});
        c[i - 1].clear();
      }
    }
    ++i;
    if (at(i).empty()) break;
  }
  return steps;
}
