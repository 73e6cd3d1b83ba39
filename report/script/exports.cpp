// The script services by their export names: the calling thread's unit and its last message,
// and the name lookup that the lower library's bas_lookup_name hands on when this one is loaded.
#include <cstring>
#include <memory>
#include <string>

#include "common/rt/basic.h"
#include "report/script/compiler.h"
#include "report/script/dictionary.h"
#include "report/script/script.h"

namespace {

// Holds what one thread compiles between calls. bas_begin makes a unit, bas_compile_line feeds it
// lines, bas_evaluate reads its last kind, and bas_end finishes and frees it. Faults stay in the
// unit, while the newest is also copied into message, which outlives the unit.
struct thread_unit {
  std::unique_ptr<script::unit> unit;
  int32_t next_line = 1;
  std::string message;
};
thread_local thread_unit current;

void keep_last_fault() {
  const auto &faults = current.unit->faults();
  if (faults.empty()) return;
  const script::fault &f = faults.back();
  current.message =
      "line " + std::to_string(f.line) + ", column " + std::to_string(f.column) + ": " + f.text;
}

// Ties the hook to this library's lifetime: clearing it on unload keeps the lower library from
// calling code that is gone.
struct lookup_at_load {
  lookup_at_load() { bas_set_lookup(script::lookup_name); }
  ~lookup_at_load() { bas_set_lookup(nullptr); }
};
const lookup_at_load at_load;

}  // namespace

namespace script {

int32_t lookup_name(int32_t db, const char *name) {
  const dictionary *d = current_dictionary();
  if (!name || !d) return 0;
  const std::string key = dict_key(std::string_view(name, strnlen(name, 400)));
  struct word {
    const char *text;
    dict_name kind;
  };
  constexpr word words[] = {{"FIELD ", dict_name::field},
                            {"RELATION ", dict_name::relation},
                            {"PROMPT ", dict_name::prompt},
                            {"INDEX ", dict_name::index}};
  for (const word &w : words) {
    const size_t len = std::strlen(w.text);
    if (key.compare(0, len, w.text) != 0) continue;
    // The last " OF " splits the name, so a field may contain one: "FIELD DATE OF BIRTH OF SI"
    // gives "DATE OF BIRTH" and "SI".
    const size_t of = key.rfind(" OF ");
    // In "FIELD OF SI" the match at 5 shares the prefix's space (len 6); of - len would wrap
    // around.
    if (of == std::string::npos || of < len) return 0;
    return d->number(db, w.kind, key.substr(len, of - len), key.substr(of + 4));
  }
  return 0;
}

}  // namespace script

extern "C" {

int32_t bas_begin(int32_t n) {
  current.unit.reset();
  current.message.clear();
  current.next_line = 1;
  if (n != script::unit_program && n != script::unit_lines) {
    current.message = "bas_begin: expected 1 (a report program) or 2 (the designer's lines)";
    return 0;
  }
  current.unit = std::make_unique<script::unit>(n);
  return 1;
}

int32_t bas_compile_line(int32_t db, const char *line, int32_t) {
  if (!current.unit) {
    current.message = "no compilation begun: expected bas_begin first";
    return -1;
  }
  const size_t before = current.unit->faults().size();
  // Reading one character past the limit keeps an overlong line distinguishable from one that just
  // fits.
  const std::string_view text =
      line ? std::string_view(line, strnlen(line, script::max_line_chars + 1)) : "";
  // The designer's lines stand each by itself: each is line 1 of its message.
  const int32_t number = current.unit->mode() == script::unit_lines ? 1 : current.next_line++;
  const bool ok = current.unit->compile_line(db, text, number);
  // Only a new fault replaces the message, so an earlier one stays readable after good lines.
  if (current.unit->faults().size() > before) keep_last_fault();
  return ok ? 0 : 1;
}

// value_out receives the width of the kind, not a value; both outputs are written even when 0 is
// returned.
int32_t bas_evaluate(int16_t *kind_out, void *value_out) {
  script::value_kind k;
  const bool have = current.unit && current.unit->last_kind(&k);
  if (kind_out) *kind_out = k.kind;
  if (value_out) std::memcpy(value_out, &k.width, sizeof k.width);
  return have ? 1 : 0;
}

// The pointer holds only until this thread's message next changes.
const char *bas_message() {
  return current.message.c_str();
}

int32_t bas_end() {
  if (!current.unit) return 0;
  const size_t before = current.unit->faults().size();
  // Finishing can itself add faults, so the count is taken afterwards and before the unit is
  // freed.
  current.unit->finish();
  if (current.unit->faults().size() > before) keep_last_fault();
  const int32_t count = static_cast<int32_t>(current.unit->faults().size());
  current.unit.reset();
  return count;
}

}  // extern "C"
