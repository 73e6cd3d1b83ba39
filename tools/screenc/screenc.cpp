// screenc: compiles screen sources into screen definition records and reports every fault of
// them as file:line: text. With --dump it also shows what each record holds; with --lib it files
// them into a new library database.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/record.h"
#include "library_ids.h"
#include "programs/rptforms/rptforms.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/run/screen_library.h"

namespace {

// Gathers the results of all sources in one scr_output that every later step works on: compiling
// fills its records, errors and pending entries, resolving works through the pending ones, and the
// summary, the dump and the library writer read what is left. Pending entries point at their
// record by index, so they hold good only while the records keep their places. A fault in any
// source skips resolving and filing, but the summary of the records made is still printed. The
// exit status is 2 for bad arguments, 1 for a fault and 0 otherwise.
void usage() {
  std::fprintf(stderr,
               "usage: screenc [--check] [--dump] [--modules FOLDER] "
               "[--lib OUT.LIB [--system] [--skip-unresolved]] SOURCE...\n"
               "  Compiles each screen source and reports its faults as file:line: text.\n"
               "  --check  only compiles (the default without --lib)\n"
               "  --lib    files every screen into a new library database OUT.LIB\n"
               "  --system the library is the system library: it gets the \"RUN\" entry\n"
               "  --skip-unresolved  leaves out (and names) screens whose entries call\n"
               "          libraries not registered in this build, instead of failing\n"
               "  --modules  the folder of the screen-program modules (libNAME.so), loaded\n"
               "          to resolve the handlers of their screens\n"
               "  --dict FILE  also files the data dictionary \"rep vars\" of FILE (with --lib)\n"
               "  --dump  shows the fields of every record made (| between elements,\n"
               "          ^ between the entries of a prompt's function list)\n");
}

// A field's text for a terminal: separators made visible, other bytes as they stand.
std::string shown(const char *t) {
  // The bytes are read as unsigned because a plain char may be signed and would then never equal
  // 0xFF or 0xFE. The bytes 41 FF 42 come out as A|B.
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
  // These two items are read as 2-byte integers, so they are printed as numbers and not through
  // shown() like the text fields below.
  const int16_t raws[] = {scr_field::screen_flags_item, scr_field::start_item};
  for (int16_t f : raws)
    if (fld_text_count(r.mmd, f))
      std::printf("  item %d: %lld\n", f, static_cast<long long>(fld_dint(r.mmd, f, 2)));
  const int16_t last = scr_field::tooltip(scr_max_prompts + 2);
  for (int f = 1; f <= last; ++f) {
    // Field numbers above flags_saved up to and including tooltip_base are passed over; the loop
    // picks up again with the tooltips, the last of which is the one for scr_max_prompts + 2.
    if (f > scr_field::flags_saved && f <= scr_field::tooltip_base) continue;
    if (!fld_text_count(r.mmd, static_cast<int16_t>(f))) continue;
    std::printf("  field %d: %s\n", f, shown(fld_text(r.mmd, static_cast<int16_t>(f), 0)).c_str());
  }
}

// Drops the screens that still have entries waiting for an ordinal, naming each.
void drop_unresolved(scr_output &out) {
  // Compacts the array in place: kept is the next free slot and never runs ahead of i. With three
  // records and an entry pending on record 1, record 2 moves to slot 1 and the count becomes 2.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < out.count; ++i) {
    bool waits = false;
    for (uint32_t k = 0; k < out.pending_count; ++k) waits |= out.pending[k].record == i;
    if (waits) {
      std::fprintf(stderr, "%s: note: %s left out: its entries call libraries not in this build\n",
                   out.records[i].origin, out.records[i].name);
      // The dropped record's module is released here, because its slot is either overwritten by a
      // later record or falls beyond the new count.
      sb_free_module(out.records[i].mmd);
      continue;
    }
    out.records[kept++] = out.records[i];
  }
  out.count = kept;
  // The entries still pending belonged to dropped records, and their indexes no longer match the
  // compacted array.
  out.pending_count = 0;
}

// Files out into a new library at lib_path: built under a temporary name (the engine never
// writes a ".LIB") and renamed over lib_path only when all went well. 0 on success.
// The dictionary source of path filed into db: 0 on success, else 1 after the fault.
int file_dictionary(int16_t db, const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string fault;
  // A negative result means failure, with the reason in fault; zero or more is the number of
  // records filed.
  const int32_t filed = rg_file_vars_text(db, text.str(), &fault);
  if (filed < 0) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), fault.c_str());
    return 1;
  }
  std::printf("%s: %d dictionary records\n", path.c_str(), filed);
  return 0;
}

// The steps depend on their order: make the temporary file, open it, write the screens, then the
// RUN entry, then the dictionary, close it, and rename it last. rc carries the first failure
// forward, and each later writing step runs only while it is still scr_lib_ok.
int write_library(scr_output &out, const std::string &lib_path, bool system,
                  const std::string &dict) {
  if (!pws_preamble()) {
    std::fprintf(stderr, "%s: no work space\n", lib_path.c_str());
    return 1;
  }
  const std::filesystem::path target(lib_path);
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  // The temporary file sits in the target's own folder so that the rename stays within one file
  // system; OUT.LIB without a folder gives ./screenc-PID.tmp. The process id keeps runs going on
  // at the same time apart.
  const std::string tmp = (dir / ("screenc-" + std::to_string(getpid()) + ".tmp")).string();
  std::error_code ec;
  // A file left by an earlier run that had the same process id would otherwise be in the way of
  // the new one.
  std::filesystem::remove(tmp, ec);
  if (scr_library_create(tmp.c_str()) != scr_lib_ok) {
    std::fprintf(stderr, "%s: the library file could not be made\n", lib_path.c_str());
    return 1;
  }
  const int16_t db = toropen(tmp.c_str());
  // A zero handle means the file did not open; rc then skips the writing steps, the close and the
  // rename, and leads to the cleanup below.
  int rc = db ? scr_library_write(&out, db) : scr_lib_no_file;
  if (rc == scr_lib_ok && system && !scr_library_put_run_entry(db, lib_run)) {
    std::fprintf(stderr, "%s: the RUN entry could not be written\n", lib_path.c_str());
    rc = scr_lib_failed;
  }
  if (rc == scr_lib_ok && db && !dict.empty() && file_dictionary(db, dict) != 0)
    rc = scr_lib_failed;
  if (db) torclose(db);
  // Faults the writer added to out are printed here; main has emptied the list beforehand, so none
  // of the compile faults appears twice.
  for (uint32_t i = 0; i < out.error_count; ++i) std::fprintf(stderr, "%s\n", out.errors[i]);
  // The library's journal goes with it: a journal left beside the new file
  // from an older library must never be rolled back onto it.
  const std::string tmp_journal = tmp + ".JNL";
  if (rc == scr_lib_ok) std::filesystem::rename(tmp, target, ec);
  // The journal is touched only after the library itself is in place. jec is separate so that ec
  // keeps the result of the rename for the test below.
  if (rc == scr_lib_ok && !ec) {
    std::error_code jec;
    if (std::filesystem::exists(tmp_journal, jec))
      std::filesystem::rename(tmp_journal, lib_path + ".JNL", jec);
    else
      std::filesystem::remove(lib_path + ".JNL", jec);
  }
  // Reached when a step or the rename failed; a library already at lib_path has not been replaced.
  // ec is printed first because the removals overwrite it.
  if (rc != scr_lib_ok || ec) {
    if (ec) std::fprintf(stderr, "%s: %s\n", lib_path.c_str(), ec.message().c_str());
    std::filesystem::remove(tmp, ec);
    std::filesystem::remove(tmp_journal, ec);
    return 1;
  }
  std::printf("%s: %u records%s\n", lib_path.c_str(), out.count,
              system ? " and the RUN entry" : "");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  bool want_dump = false, system = false, skip_unresolved = false;
  std::string lib, dict;
  int first = 1;
  // Options end at the first argument without a leading dash, so everything from there on is taken
  // as a source. An option that lacks its value matches no branch with a value and ends in the
  // usage text.
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--dump") == 0) {
      want_dump = true;
    } else if (std::strcmp(argv[first], "--check") == 0) {
      // Forgets a --lib given earlier; a --lib that follows --check still takes effect, so the
      // later of the two decides.
      lib.clear();
    } else if (std::strcmp(argv[first], "--system") == 0) {
      system = true;
    } else if (std::strcmp(argv[first], "--skip-unresolved") == 0) {
      skip_unresolved = true;
    } else if (std::strcmp(argv[first], "--modules") == 0 && first + 1 < argc) {
      sb_set_module_folder(argv[++first]);
    } else if (std::strcmp(argv[first], "--dict") == 0 && first + 1 < argc) {
      dict = argv[++first];
    } else if (std::strcmp(argv[first], "--lib") == 0 && first + 1 < argc) {
      lib = argv[++first];
    } else {
      usage();
      return 2;
    }
  }
  // Sources may be missing only when a system library is being made, which then holds the RUN
  // entry and, with --dict, the dictionary.
  if (first >= argc && !(system && !lib.empty())) {
    usage();
    return 2;
  }
  scr_output out;
  scr_output_init(&out);
  int faults = 0;
  for (int i = first; i < argc; ++i)
    if (scr_compile_file(&out, argv[i], nullptr, nullptr) != scr_ok) ++faults;
  // Entries of libraries registered in this build get their ordinals now.
  if (!faults && out.pending_count) scr_resolve(&out, nullptr, nullptr);
  for (uint32_t i = 0; i < out.error_count; ++i) std::fprintf(stderr, "%s\n", out.errors[i]);
  for (uint32_t i = 0; i < out.count; ++i) {
    const scr_record &r = out.records[i];
    uint32_t waiting = 0;
    // Counts what resolving left over for this record. Such entries are only mentioned in the
    // summary; they do not raise faults or change the exit status by themselves.
    for (uint32_t k = 0; k < out.pending_count; ++k) waiting += out.pending[k].record == i;
    std::printf("%s: screen %s, number %u, %d prompts", r.origin, r.name, r.number,
                fld_text_count(r.mmd, scr_field::patch_text));
    if (waiting) std::printf(", %u entries keep their handler names until resolved", waiting);
    std::printf("\n");
    if (want_dump) dump(r);
  }
  if (!lib.empty() && !faults) {
    // Must come after the summary, which still needs the record indexes of the pending entries.
    if (skip_unresolved) drop_unresolved(out);
    const uint32_t shown = out.error_count;
    out.error_count = 0;  // already printed: only the writer's faults follow
    // With the count at zero nothing leads to the old texts any more, and the writer's faults
    // start again at slot 0, so they are freed before it runs.
    for (uint32_t i = 0; i < shown; ++i) std::free(out.errors[i]);
    faults = write_library(out, lib, system, dict);
  }
  scr_output_free(&out);
  return faults ? 1 : 0;
}
