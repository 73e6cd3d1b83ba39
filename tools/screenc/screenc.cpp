// screenc: compiles screen sources into screen definition records and reports every fault of
// them as file:line: text. With --dump it also shows what each record holds.
#include <cstdio>
#include <cstring>
#include <string>

#include "prompt_record.h"
#include "rt/field.h"
#include "screen/screen_source.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: screenc [--dump] SOURCE...\n"
               "  Compiles each screen source and reports its faults as file:line: text.\n"
               "  --dump  shows the fields of every record made (| between elements,\n"
               "          ^ between the entries of a prompt's function list)\n");
}

// A field's text for a terminal: separators made visible, other bytes as they stand.
std::string shown(const char *t) {
  std::string s;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(t); *p; ++p) {
    if (*p == 0xFF)
      s += '|';
    else if (*p == 0xFE)
      s += '^';
    else
      s += static_cast<char>(*p);
  }
  return s;
}

void dump(const scr_record &r) {
  std::printf("%s (number %u, from %s)\n", r.name, r.number, r.origin);
  const int16_t raws[] = {scr_field::screen_flags_item, scr_field::start_item};
  for (int16_t f : raws)
    if (fld_text_count(r.mmd, f))
      std::printf("  item %d: %lld\n", f, static_cast<long long>(fld_dint(r.mmd, f, 2)));
  const int16_t last = scr_field::tooltip(scr_max_prompts + 2);
  for (int f = 1; f <= last; ++f) {
    if (f > scr_field::flags_saved && f <= scr_field::tooltip_base) continue;
    if (!fld_text_count(r.mmd, static_cast<int16_t>(f))) continue;
    std::printf("  field %d: %s\n", f, shown(fld_text(r.mmd, static_cast<int16_t>(f), 0)).c_str());
  }
}

}  // namespace

int main(int argc, char **argv) {
  bool want_dump = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--dump") == 0) {
      want_dump = true;
    } else {
      usage();
      return 2;
    }
  }
  if (first >= argc) {
    usage();
    return 2;
  }
  scr_output out;
  scr_output_init(&out);
  int faults = 0;
  for (int i = first; i < argc; ++i)
    if (scr_compile_file(&out, argv[i], nullptr, nullptr) != scr_ok) ++faults;
  for (uint32_t i = 0; i < out.error_count; ++i) std::fprintf(stderr, "%s\n", out.errors[i]);
  for (uint32_t i = 0; i < out.count; ++i) {
    const scr_record &r = out.records[i];
    uint32_t waiting = 0;
    for (uint32_t k = 0; k < out.pending_count; ++k) waiting += out.pending[k].record == i;
    std::printf("%s: screen %s, number %u, %d prompts", r.origin, r.name, r.number,
                fld_text_count(r.mmd, scr_field::patch_text));
    if (waiting) std::printf(", %u entries keep their handler names until resolved", waiting);
    std::printf("\n");
    if (want_dump) dump(r);
  }
  scr_output_free(&out);
  return faults ? 1 : 0;
}
