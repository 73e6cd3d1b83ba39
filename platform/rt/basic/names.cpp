// The dictionary's name table as the script programs name its entries; the script library's
// lookup, when it is loaded, is asked first.
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

#include "rt/basic.h"

namespace {

struct named_number {
  const char *name;  // lower case, one blank between words
  int32_t number;
};

// Field numbers of the records the programs read by name.
constexpr named_number names[] = {
    {"field cycle code of po", 23},  // purchase order: the recurring order's cycle code
};

// Lower case, blanks at either end dropped, runs of blanks made one.
std::string plain(const char *t) {
  std::string s;
  bool blank = false;
  for (const char *p = t; *p && s.size() < 200; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == ' ' || c == '\t') {
      blank = !s.empty();
      continue;
    }
    if (blank) s += ' ';
    blank = false;
    s += static_cast<char>(std::tolower(c));
  }
  return s;
}

std::atomic<bas_lookup_fn> script_lookup{nullptr};

}  // namespace

extern "C" {

void bas_set_lookup(bas_lookup_fn lookup) {
  script_lookup.store(lookup);
}

int32_t bas_lookup_name(int32_t db, const char *name) {
  if (!name) return 0;
  if (const bas_lookup_fn lookup = script_lookup.load())
    if (const int32_t n = lookup(db, name)) return n;
  const std::string key = plain(name);
  for (const named_number &n : names)
    if (key == n.name) return n.number;
  return 0;
}

}  // extern "C"
