// Pallet tags of document lines: completion from the tag above and numbering on from it.
#include "pallet_tags.h"

#include "common/rt/access.h"
#include "common/rt/string.h"

namespace {

constexpr int32_t tag_max = 99;

}  // namespace

pallet_tag_entry pallet_tag_complete(const std::string &typed, const std::string &above,
                                     bool has_above, uint16_t end_key) {
  pallet_tag_entry e;
  e.tag = typed.substr(0, tag_max);
  if (!has_above) return e;
  if (e.tag.empty()) {
    if (end_key != '+' && end_key != '-') return e;
    char next[tag_max + 2];
    str_copy(above.c_str(), next, tag_max);
    // A tag above that cannot be numbered on leaves the entry empty.
    if (acc_next_number(next, tag_max) != 0) return e;
    e.tag = next;
    e.numbered = e.changed = !e.tag.empty();
    return e;
  }
  // A short entry is the end of the tag above: "7" under "P1000236" gives "P1000237".
  if (e.tag.size() < above.size()) {
    e.tag = above.substr(0, above.size() - e.tag.size()) + e.tag;
    e.changed = true;
  }
  return e;
}
