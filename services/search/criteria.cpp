// Browse criteria: keeping a key text per prompt and comparing a candidate's texts, numbers,
// amounts, flags and links with the criterion being compared.
#include <cctype>
#include <cstring>
#include <string>

#include "rt/error.h"
#include "rt/search.h"

namespace {

// Blanks are trimmed after the cut at max, so leading blanks count towards it: "  inv" with max 3
// gives "I". A null or all-blank text gives an empty string.
std::string upper_trimmed(const char *t, size_t max) {
  std::string s;
  for (const char *p = t; p && *p && s.size() < max; ++p)
    s += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The lines of a 0xFF-separated text.
template <class F>
bool any_line(const char *text, F &&fn) {
  // A null text still counts as one empty line, and so does whatever follows a closing 0xFF.
  const char *p = text ? text : "";
  for (;;) {
    const char *e = p;
    while (*e && static_cast<unsigned char>(*e) != 0xFF) ++e;
    if (fn(std::string(p, e))) return true;
    if (!*e) return false;
    p = e + 1;
  }
}

// key must come upper-cased and trimmed, as srch_set_key stages it, because only the value is
// brought to that form here.
bool text_holds(const std::string &key, const std::string &value, uint32_t cmp) {
  const std::string v = upper_trimmed(value.c_str(), value.size());
  switch (cmp) {
    case srch_cmp_equals:
      return v == key;
    case srch_cmp_contains:
      return v.find(key) != std::string::npos;
    case srch_cmp_at_least:
      return v >= key;
    case srch_cmp_at_most:
      return v <= key;
    default:
      break;
  }
  // A leading * asks for the rest anywhere in the text: "*SMITH" finds "JOHN SMITH CO". Under the
  // comparisons handled above, the star is an ordinary character.
  if (!key.empty() && key[0] == '*') return v.find(key.substr(1)) != std::string::npos;
  return v.compare(0, key.size(), key) == 0;
}

// A decimal text scaled by 10^places; false when it is none (or passes 64 bits).
bool decimal(const std::string &t, int places, int64_t *out) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  int64_t v = 0;
  int digits = 0, after = -1;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' && after < 0) {
      after = 0;
      continue;
    }
    if (c == ',' && after < 0) continue;
    if (c < '0' || c > '9') break;
    if (after >= places) return false;  // more decimals than the value has
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, c - '0', &v)) return false;
    ++digits;
    if (after >= 0) ++after;
  }
  while (i < t.size() && t[i] == ' ') ++i;
  if (!digits || i != t.size()) return false;
  // Pads the missing decimals: "2.5" with four places is read as 25 with after at 1, and three
  // more tens make 25000.
  for (int k = after < 0 ? 0 : after; k < places; ++k)
    if (__builtin_mul_overflow(v, 10, &v)) return false;
  *out = negative ? -v : v;
  return true;
}

// "n", ">n", "<n", ">=n", "<=n", "a:b" against value; false also for a key that is none.
bool number_holds(const std::string &key, int places, int64_t value) {
  int64_t a = 0, b = 0;
  // Both ends count as inside and both must be numbers, so "44000:" holds for nothing, nor does a
  // range whose first end is the higher.
  if (const size_t colon = key.find(':'); colon != std::string::npos) {
    return decimal(key.substr(0, colon), places, &a) &&
           decimal(key.substr(colon + 1), places, &b) && value >= a && value <= b;
  }
  // The two-character signs must come first, or ">=45000" would be taken as ">" followed by
  // "=45000", which is no number.
  for (const char *op : {">=", "<=", ">", "<"}) {
    const size_t n = std::strlen(op);
    if (key.compare(0, n, op) != 0) continue;
    if (!decimal(key.substr(n), places, &a)) return false;
    if (op[0] == '>') return n == 2 ? value >= a : value > a;
    return n == 2 ? value <= a : value < a;
  }
  return decimal(key, places, &a) && value == a;
}

// Each hex digit names a bit, and all named bits must be set: "15" wants bits 1 and 5, together
// 0x22, so flags of 0x20 fail. Other characters are skipped, and a key naming no bit fails.
bool flags_hold(const std::string &key, uint16_t flags) {
  uint32_t want = 0;
  for (char c : key) {
    if (c >= '0' && c <= '9') want |= 1u << (c - '0');
    if (c >= 'A' && c <= 'F') want |= 1u << (c - 'A' + 10);
  }
  return want && (flags & want) == want;
}

// A zero prompt ends the list. Criteria use slots 1 to crit_count, so a full list writes slot
// srch_criteria_max + 1, which crit_prompt must have.
void sync_prompts(srch_state *s) {
  s->crit_prompt[s->crit_count + 1] = 0;
}

}  // namespace

extern "C" {

void srch_init(srch_state *s) {
  if (!s) return;
  // These four survive the clearing. They are read first, so the caller must have given the state
  // defined values, at least zeros.
  const uint16_t bang = s->bang_pmt, at = s->at_pmt;
  auto *const list = s->view_list;
  void *const context = s->view_context;
  std::memset(s, 0, sizeof *s);
  s->bang_pmt = bang;
  s->at_pmt = at;
  s->view_list = list;
  s->view_context = context;
}

void srch_reset(srch_state *s) {
  if (!s) return;
  s->crit_count = 0;
  std::memset(s->crit_prompt, 0, sizeof s->crit_prompt);
  std::memset(s->keys, 0, sizeof s->keys);
  std::memset(s->links, 0, sizeof s->links);
  std::memset(s->crit_cmp, 0, sizeof s->crit_cmp);
  s->crit_index = 0;
  s->text_pos = 0;
}

void srch_set_key(srch_state *s, const char *text, uint32_t flags, int32_t) {
  if (!s) return;
  const std::string k = upper_trimmed(text, srch_key_max);
  std::memcpy(s->staged, k.c_str(), k.size() + 1);
  s->staged_flags = flags;
}

int32_t srch_find_key(srch_state *s, int32_t prompt, int32_t pass, char *buffer, uint32_t,
                      int32_t) {
  if (!s || pass != 0 || prompt < 1 || prompt > 255) return 0;
  int k = 1;
  while (k <= s->crit_count && s->crit_prompt[k] != prompt) ++k;
  if (!s->staged[0]) {  // an empty key takes the prompt's criterion away
    if (k > s->crit_count) return 0;
    // Closes the gap so that the slots in use stay 1 to crit_count; a further per-criterion array
    // would have to be shifted here too.
    for (int j = k; j < s->crit_count; ++j) {
      s->crit_prompt[j] = s->crit_prompt[j + 1];
      s->crit_type[j] = s->crit_type[j + 1];
      s->crit_len[j] = s->crit_len[j + 1];
      std::memcpy(s->keys[j], s->keys[j + 1], sizeof s->keys[j]);
      s->links[j] = s->links[j + 1];
      s->crit_cmp[j] = s->crit_cmp[j + 1];
    }
    --s->crit_count;
    sync_prompts(s);
    return 0;
  }
  if (k > s->crit_count) {
    if (s->crit_count == srch_criteria_max) return 0;
    k = ++s->crit_count;
    sync_prompts(s);
  }
  s->crit_prompt[k] = static_cast<uint8_t>(prompt);
  s->crit_type[k] = (s->staged_flags & srch_flags_link) ? srch_type_link : srch_type_text;
  s->crit_len[k] = static_cast<uint8_t>(std::strlen(s->staged));
  std::memcpy(s->keys[k], s->staged, sizeof s->keys[k]);
  // A replaced key must not keep the old record. Until the caller stores one through key_link_out,
  // srch_link fails.
  s->links[k] = 0;
  // One comparison at most: the lowest chosen bit.
  const uint32_t cmp = s->staged_flags & srch_cmp_mask;
  // A value and its two's complement share just the lowest set bit: 6 & -6 is 2. With no bit
  // chosen the result stays 0.
  s->crit_cmp[k] = cmp & (~cmp + 1);
  // These point into slot k, and a later removal can move another criterion there, so use them
  // before the next srch_find_key.
  s->key_ptr = s->keys[k];
  s->key_link_out = &s->links[k];
  s->key_type = s->crit_type[k];
  if (buffer) std::memcpy(buffer, s->keys[k], std::strlen(s->keys[k]) + 1);
  return 1;
}

// Compares the criterion at crit_index, which srch_begin sets to 1 and this function does not
// advance. The caller fills the val_ fields that the method reads.
int16_t srch_step(srch_state *s, int32_t method) {
  if (!s) return srch_fails;
  if (method == srch_begin) {
    s->crit_index = 1;
    s->text_pos = 0;
    return srch_matches;
  }
  const int k = s->crit_index;
  if (k < 1 || k > s->crit_count) return srch_fails;
  s->crit_cur_prompt = s->crit_prompt[k];
  const std::string key = s->keys[k];
  bool holds = false;
  switch (method) {
    case srch_number:
      holds = number_holds(key, 0, s->val_num);
      break;
    case srch_amount: {
      // val_amount comes already scaled: 10025 is 100.25 with two places. The key is scaled the
      // same way before the two are compared.
      const int places = s->val_mode == 16 ? 4 : 2;
      if (s->val_text_mode) {
        holds = any_line(s->val_text, [&](const std::string &line) {
          int64_t v = 0;
          return decimal(line, places, &v) && number_holds(key, places, v);
        });
      } else {
        holds = number_holds(key, places, s->val_amount);
      }
      break;
    }
    case srch_text:
      holds = any_line(s->val_text, [&](const std::string &line) {
        return text_holds(key, line, s->crit_cmp[k]);
      });
      break;
    case srch_flags:
      holds = flags_hold(key, s->val_flags);
      break;
    case srch_link:
      holds = s->links[k] != 0 && s->val_link == s->links[k];
      break;
    default:
      return srch_fails;
  }
  if (holds) return srch_matches;
  // In mode 2 the text is one line of several, so a miss speaks for this line only.
  return s->val_text_mode == 2 ? srch_line_no : srch_fails;
}

int32_t srch_pick(srch_state *s, int32_t kind, int32_t prompt, char *buffer, int32_t max) {
  if (!s) return 0;
  switch (kind) {
    case srch_pick_key: {
      if (buffer) {
        if (max <= 0) return 0;
        std::string typed(static_cast<size_t>(max) + 1, '\0');
        if (!msg_input(0, "Search for", 0, 0, typed.data(), "", max)) return 0;
        const std::string k = upper_trimmed(typed.c_str(), static_cast<size_t>(max));
        if (k.empty()) return 0;
        std::memcpy(buffer, k.c_str(), k.size() + 1);
        return 1;
      }
      const int32_t c = msg_choose(0,
                                   "Compare by: 1 Begins with, 2 Equals, 3 Contains, 4 At least, "
                                   "5 At most",
                                   0, 0);
      // An answer outside 1 to 5 is kept as 0, replacing the earlier choice that srch_pick_again
      // would return.
      s->choice = static_cast<uint16_t>(c >= 1 && c <= 5 ? c : 0);
      return s->choice;
    }
    case srch_pick_again:
      return s->choice;
    default:
      (void)prompt;
      return 0;
  }
}

int32_t srch_view(srch_state *s) {
  if (!s || !s->view_list) return 0;
  return s->view_list(s, s->view_context);
}

}  // extern "C"
