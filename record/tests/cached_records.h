// Record operations of the tests that run two processes with the page cache on: one text field
// of a record of file 5 in database 1, each operation ended the way a screen ends its change
// (its locks released, its cache batch announced).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/bytes.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "record/lock.h"
#include "record/page_cache.h"
#include "record/reads.h"
#include "record/writes.h"

namespace cached_records {

constexpr uint16_t record_file = 5;

// What a screen does at the end of its change: its locks go, its batch is announced.
inline void finish_change() {
  rcdunlok(-1, 0, 0);
  end_cache_batch();
}

// Each gives what acknowledges it (a record's place, a nonzero rewrite, 1 for a delete), 0 when
// it failed.
inline int64_t add_record(const std::string &text) {
  memory_module *m = rcalc(1, record_file);
  if (!m) return 0;
  fld_put(m, 1, 0, text.c_str());
  const int64_t ml = rcwrt(1, m);
  sb_free_module(m);
  finish_change();
  return ml;
}
inline int64_t put_record(int64_t ml, const std::string &text) {
  memory_module *m = rcredl(1, low_word(ml), high_word(ml));  // read under its lock
  if (!m) return 0;
  fld_put(m, 1, 0, text.c_str());
  const int64_t r = rcwrtd(1, m);
  finish_change();
  return r;
}
inline int64_t delete_record(int64_t ml) {
  memory_module *m = rcredl(1, low_word(ml), high_word(ml));
  if (!m) return 0;
  const int32_t r = rcdel(1, m);
  finish_change();
  return r;
}
inline std::string get_record(int64_t ml) {
  memory_module *m = rcred(1, low_word(ml), high_word(ml));
  if (!m) return "<none>";
  std::string s = fld_text(m, 1, 0);
  sb_free_module(m);
  return s;
}

// A peer's command loop: one command a line from in, one reply line to out, until in ends. A
// line is a command, a number (for all but "add") and the rest of the line. "add", "put",
// "del" and "get" are the operations above; any other command goes to more, which sets the
// reply ("?" when nobody knows the command).
using peer_commands = std::function<void(const std::string &cmd, long long number,
                                         const std::string &rest, std::string *reply)>;
inline void serve_peer_commands(FILE *in, FILE *out, const peer_commands &more) {
  char line[4096];
  while (std::fgets(line, sizeof line, in)) {
    line[std::strcspn(line, "\n")] = 0;
    char cmd[16] = "";
    int n = 0;
    std::sscanf(line, "%15s %n", cmd, &n);
    const char *tail = line + n;
    long long a = 0;
    if (std::strcmp(cmd, "add") != 0 && std::sscanf(tail, "%lld %n", &a, &n) >= 1) tail += n;
    const std::string rest = tail, c = cmd;
    std::string reply = "?";
    if (c == "add")
      reply = std::to_string(add_record(rest));
    else if (c == "put")
      reply = std::to_string(put_record(a, rest));
    else if (c == "del")
      reply = std::to_string(delete_record(a));
    else if (c == "get")
      reply = get_record(a);
    else
      more(c, a, rest, &reply);
    std::fprintf(out, "%s\n", reply.c_str());
    std::fflush(out);
  }
}

}  // namespace cached_records
