// The paid state of a seed invoice and the numbering of pallet tags.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/rt/access.h"
#include "seed_post.h"

seed_paid_state seed_invoice_paid_state(const char *flags, const char *total, const char *cash,
                                        const char *paid, bool refiling, bool counter_mode) {
  const auto money = [](const char *t) { return t ? std::strtod(t, nullptr) / 100.0 : 0.0; };
  const double t = money(total) + money(cash), p = money(paid);
  uint32_t bits = acc_flags_to_bits(flags ? flags : "");
  const bool is_paid = (p == 0 && t == 0) || (p != 0 && t != 0 && p >= t);
  bits = is_paid ? (bits | 0x2) : (bits & ~0x2u);
  seed_paid_state s;
  if (p != 0) {
    s.paid_set = true;
    s.paid_cents = static_cast<int64_t>(std::llround(p * 100.0));
  }
  if (refiling) bits |= 0x4;
  bits &= ~0x10u;
  s.flags = static_cast<uint16_t>(bits);
  if (s.flags)
    s.flags2 = static_cast<uint16_t>(((bits & 0x40) ? 1 : 0) | (counter_mode ? 0x10 : 0));
  return s;
}

std::string seed_next_pallet_tag(const std::string &tag) {
  if (tag.empty()) return {};
  char buf[64];
  const std::string head = tag.substr(0, tag.size() - 1);
  if (head.size() + 3 >= sizeof buf) return {};
  std::strcpy(buf, head.c_str());
  if (acc_next_number(buf, static_cast<int32_t>(sizeof buf - 2)) != 0) return {};
  std::strcat(buf, "0");
  if (acc_check_digit(buf) != 0) return {};
  return buf;
}

std::vector<std::string> seed_pallet_tags(const std::string &first, int64_t count, char mark) {
  std::vector<std::string> tags;
  std::string tag = first;
  if (mark && tag.size() >= 3) tag[2] = mark;
  tags.push_back(tag);
  for (int64_t k = 1; k < count && k < 100; ++k) {
    tag = seed_next_pallet_tag(tag);
    if (tag.empty()) break;
    tags.push_back(tag);
  }
  return tags;
}
