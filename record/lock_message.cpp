// The texts of the lock wait message: who holds the whole database, that the whole database
// cannot be had while records are locked, or who holds the record that is wanted. The display
// alternates between black text with red keys and all white, so that the box blinks.
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "record/lock.h"

namespace {

const char fe[] = "\xFE";

// In the white displays the holder's own texts lose their single braces (a brace from a user
// name or reason must not start markup) and every line starts white.
std::string whiten(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '{' || c == '}') {
      if (i + 1 < s.size() && s[i + 1] == c) {
        out += c;
        out += c;
        ++i;
      }
      continue;
    }
    out += c;
  }
  std::string res;
  for (size_t i = 0; i < out.size(); ++i) {
    res += out[i];
    if (static_cast<unsigned char>(out[i]) != 0xFE) continue;
    while (i + 1 < out.size() && out[i + 1] == ' ') res += out[++i];
    if (out.compare(i + 1, 4, "{{c=") != 0) res += "{{c=white}}";
  }
  return res;
}

}  // namespace

std::string lock_our_locks(int64_t key) {
  const lock_entry *t = globals_block()->locks;
  const std::string head = "Our locks: ";
  std::string list = head;
  int n = lock_entry_count();
  for (int i = 0; i < n; ++i) {
    if (t[i].key == key || static_cast<int32_t>(low_word(t[i].key)) < 0) continue;
    std::string item = std::to_string(t[i].key) + ", ";
    if (list.size() + item.size() > 99) break;
    list += item;
  }
  if (list.size() == head.size()) return "";
  list.resize(list.size() - 2);
  return list;
}

std::string lock_wait_text(const lock_wait_view &v, int display) {
  const bool white = display % 2 != 0;
  const std::string tc = white ? "WHITE" : "BLACK";
  const std::string kc = white ? "WHITE" : "IRED";
  std::string s;
  if (v.exclusive_user && *v.exclusive_user) {
    s = std::string(" ") + fe + " {{c=" + tc + "}}The database is locked for exclusive use by " +
        v.exclusive_user;
    if (v.reason && *v.reason) s += std::string(" ") + fe + " {{c=" + tc + "}}" + v.reason;
    s += std::string(fe) + " Please Wait " + fe + " ";
    return white ? whiten(s) : s;
  }
  if (v.key == lock_key_database) {
    return std::string(" ") + fe + " {{c=" + tc +
           "}}You are attempting to lock the entire database,  " + fe + " {{c=" + tc +
           "}}but other users already have records locked.  " + fe + " {{c=" + tc +
           "}}Press [{{c=" + kc + "}}F9{{c=" + tc + "}}] or [{{c=" + kc + "}}Esc{{c=" + tc +
           "}}] to stop trying. " + fe + " ";
  }
  s = std::string(" ") + fe + "  {{c=" + tc + "}}The record you need (" + std::to_string(v.key) +
      ") is locked by " + (v.holder ? v.holder : "") + ", - please wait   " + fe + " ";
  if (v.our_locks && *v.our_locks) s += "{{c=" + tc + "}}" + v.our_locks + fe + " ";
  return s;
}
