// Line splitting: takes the first line of a text that fits a width, in characters or in display
// units through the measure the input library sets, and leaves the remainder for the next call.
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "rt/using.h"

namespace {

std::atomic<using_measure_fn> g_measure{nullptr};

bool is_line_end(unsigned char c) {
  return c == 0xFE || c == '\r' || c == '\n';
}

// For each position, the start of the "{{...}}" group it lies in, or npos outside markup.
std::vector<size_t> markup_starts(const std::string &s, size_t end) {
  std::vector<size_t> at(end + 1, std::string::npos);
  for (size_t i = 0; i + 1 < end;) {
    if (s[i] == '{' && s[i + 1] == '{') {
      size_t close = s.find("}}", i + 2);
      if (close == std::string::npos || close + 2 > end) break;
      for (size_t k = i; k < close + 2; k++) at[k] = i;
      i = close + 2;
    } else {
      i++;
    }
  }
  return at;
}

// Width of the first n characters of s.
int measure(bool units, const std::string &s, size_t n) {
  using_measure_fn fn = units ? g_measure.load() : nullptr;
  if (!fn) return static_cast<int>(n);
  return fn(s.c_str(), static_cast<int>(n));
}

int split_line(bool units, const char *text, int width, char *line, char *rest) {
  if (!line || !rest) return -1;
  std::string src;
  try {
    src = text ? text : "";  // line or rest may be text itself
  } catch (const std::bad_alloc &) {
    line[0] = '\0';
    return 0;
  }
  const unsigned char *u = reinterpret_cast<const unsigned char *>(src.c_str());
  size_t end = 0;  // end of the first line, before its break
  while (u[end] && !is_line_end(u[end])) end++;

  size_t take = end;  // characters that go to line
  size_t next = end;  // where rest starts
  if (u[end] == '\r' && u[end + 1] == '\n')
    next = end + 2;
  else if (u[end])
    next = end + 1;

  if (width > 0 && end > 0 && measure(units, src, end) > width) {
    // Longest prefix that fits and does not end inside a markup group; at least the first
    // character (or group) so that callers' loops end.
    std::vector<size_t> group = markup_starts(src, end);
    auto clean_cut = [&](size_t n) { return group[n] == std::string::npos || group[n] == n; };
    size_t fit = 0, first = 0;
    for (size_t n = 1; n <= end; n++) {
      if (!clean_cut(n)) continue;
      if (!first) first = n;
      if (measure(units, src, n) > width) break;
      fit = n;
    }
    if (!fit) fit = first;
    size_t blank = 0;
    for (size_t i = fit; i > 0; i--) {
      if (u[i] == ' ' && group[i] == std::string::npos) {
        blank = i;
        break;
      }
    }
    if (blank > 0) {
      take = blank;
      next = blank;
      while (take > 0 && u[take - 1] == ' ') take--;
    } else {
      take = fit;
      next = fit;
    }
  }
  while (u[next] == ' ') next++;

  std::memcpy(line, src.data(), take);
  line[take] = '\0';
  std::memcpy(rest, src.data() + next, src.size() - next + 1);
  return static_cast<int>(take);
}

}  // namespace

extern "C" int using_wrap(const char *text, int width, char *line, char *rest) {
  return split_line(false, text, width, line, rest);
}

extern "C" int using_split(int mode, const char *text, int width, char *line, char *rest) {
  return split_line(mode == using_mode_units, text, width, line, rest);
}

extern "C" int using_split_width(int mode, const char *text, int width, char *line, char *rest) {
  return split_line(mode == using_mode_units, text, width, line, rest);
}

extern "C" using_measure_fn using_set_measure(using_measure_fn fn) {
  return g_measure.exchange(fn);
}
