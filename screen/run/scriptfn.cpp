// Function lookup by name (the scriptfn stand-in): an entry text goes through the screen
// compiler, so that the Task box, the report designer and the screen sources share one syntax,
// and handlers are resolved against the export registry.
#include "rt/scriptfn.h"

#include <cstring>
#include <string>

#include "prompt_record.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The entry as a source line: "when (events) target argument".
bool entry_line(const char *text, std::string *line) {
  const size_t n = std::strlen(text);
  if (n > static_cast<size_t>(sfn_text_max)) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A line break would let the text add lines of its own to the source.
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  std::string t(text, n);
  size_t at = 0;
  while (at < t.size() && is_blank(t[at])) ++at;
  if (t.compare(at, 4, "when") == 0 &&
      (at + 4 == t.size() || is_blank(t[at + 4]) || t[at + 4] == '('))
    at += 4;
  while (at < t.size() && is_blank(t[at])) ++at;
  if (at >= t.size()) return false;
  *line = "when ";
  if (t[at] != '(') *line += "(any) ";
  *line += t.substr(at);
  return true;
}

struct output_owner {
  scr_output out;
  output_owner() { scr_output_init(&out); }
  ~output_owner() { scr_output_free(&out); }
};

}  // namespace

extern "C" {

int sfn_ordinal(void *, uint16_t library, const char *handler, uint16_t *ordinal) {
  uint16_t found = 0;
  switch (sb_export_ordinal(library, handler, &found)) {
    case sb_ok:
      if (ordinal) *ordinal = found;
      return 1;
    case sb_no_export:
      return 0;
    default:
      return -1;
  }
}

int32_t sfn_find(const char *text, sfn_entry *out) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  std::string line;
  if (!text || !entry_line(text, &line)) return 0;
  const std::string source = "screen SFN LOOKUP\nprompt\ntext -\n" + line + "\n";
  output_owner o;
  if (scr_compile_text(&o.out, "entry", source.data(), source.size(), sfn_ordinal, nullptr) !=
          scr_ok ||
      o.out.count != 1 || o.out.pending_count != 0)
    return 0;
  memory_module *r = o.out.records[0].mmd;
  for (int k = 0; k < 3; ++k)
    out->numbers[k] = static_cast<int16_t>(
        sb_text_to_int64(fld_text(r, static_cast<int16_t>(scr_field::pmt_list1 + k), 1)));
  out->mask = static_cast<int32_t>(sb_text_to_int64(fld_text(r, scr_field::pmt_list5, 1)));
  const char *arg = fld_text(r, static_cast<int16_t>(scr_field::pmt_list1 + 3), 1);
  const size_t len = std::strcspn(arg, "\xFE\xFF");
  if (len >= sizeof out->argument) {
    std::memset(out, 0, sizeof *out);
    return 0;
  }
  std::memcpy(out->argument, arg, len);
  return 1;
}

}  // extern "C"
