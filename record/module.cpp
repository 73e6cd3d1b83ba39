// The record library as a module: what happens when it is loaded (its instance, its table of
// exports by ordinal, its services registered with the libraries around it), the engine's block
// of each new work space, the placeholder exports and three small services.
#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "platform/rt/userprefs/upper.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/lock.h"
#include "record/page_cache.h"
#include "record/reads.h"
#include "record/record.h"

#include "common/record.h"
#include "record/record_block.h"
#include "record/upper.h"
#include "record/writes.h"

namespace {

constexpr int32_t credits_row = 7;
constexpr int32_t credits_column = 14;
constexpr uint32_t credits_ms = 3000;
constexpr int32_t phrase_compare_chars = 29;  // of the given text
constexpr char version_text[] = "12.1(C)";
constexpr char program_name[] = "RECORD";

global_block *library_globals = nullptr;  // kept by the library's entry
std::atomic<bool> entered{false};

// Texts that must not stand in the library as text: kept masked, and put together on the
// caller's stack each time they are needed.
template <size_t N>
struct masked_text {
  uint8_t bytes[N];  // the text and its NUL, each byte masked

  consteval explicit masked_text(const char (&text)[N]) : bytes{} {
    for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<uint8_t>(text[i]) ^ mask(i);
  }
  static constexpr uint8_t mask(size_t i) { return static_cast<uint8_t>(0xA5 + 29 * i); }
  void reveal(char *out) const {
    for (size_t i = 0; i < N; ++i) out[i] = static_cast<char>(bytes[i] ^ mask(i));
  }
};

constexpr masked_text trigger_phrase{".vanta developer"};
static_assert(sizeof trigger_phrase.bytes == 17, "the phrase has 16 characters");
constexpr masked_text credits_text{
    " \xFE"
    "  Record engine of Vanta  \xFE"
    " \xFE"
    "  Written by the Vanta developers  \xFE"
    "  Development environment built by the Vanta developers  \xFE"
    "  Published by the Vanta developers  \xFE"
    " "};

// The library's own load address: its instance handle.
void *own_instance() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&rec_library_entry), &info) && info.dli_fbase)
    return info.dli_fbase;
  return reinterpret_cast<void *>(&rec_library_entry);
}

struct export_tables {
  sb_export registered[rec_export_last];  // in ordinal order
  uint32_t count = 0;                     // entries in registered
};

export_tables &exports() {
  static export_tables t = [] {
    export_tables x{};
    const sb_export rows[] = {
        {1, "ini_G_record", sb_as_export(ini_G_record)},
        {2, "rcalc", sb_as_export(rcalc)},
        {3, "rcclr", sb_as_export(rcclr)},
        {4, "rccpy", sb_as_export(rccpy)},
        {5, "rcdmp", sb_as_export(rcdmp)},
        {6, "rcone", sb_as_export(rcone)},
        {7, "rconel", sb_as_export(rconel)},
        {8, "rcred", sb_as_export(rcred)},
        {9, "rcredf", sb_as_export(rcredf)},
        {10, "rcredl", sb_as_export(rcredl)},
        {11, "rcredlf", sb_as_export(rcredlf)},
        {12, "rctmp", sb_as_export(rctmp)},
        {13, "rcwrt", sb_as_export(rcwrt)},
        {14, "rcwrtd", sb_as_export(rcwrtd)},
        {15, "rcxpd", sb_as_export(rcxpd)},
        {16, "ststs", sb_as_export(ststs)},
        {17, "is_subnum", sb_as_export(is_subnum)},
        {18, "rcsize", sb_as_export(rcsize)},
        {19, "idxwld", sb_as_export(idxwld)},
        {20, "open_file", sb_as_export(open_file)},
        {21, "read_file", sb_as_export(read_file)},
        {22, "write_file", sb_as_export(write_file)},
        {23, "lseek_file", sb_as_export(lseek_file)},
        {24, "get_ml_chain", sb_as_export(get_ml_chain)},
        {25, "rcwrt_fast", sb_as_export(rcwrt_fast)},
        {26, "rcwrtd_fast", sb_as_export(rcwrtd_fast)},
        {27, "bktalc", sb_as_export(bktalc)},
        {28, "find_file", sb_as_export(find_file)},
        {29, "next_file", sb_as_export(next_file)},
        {30, "dup_file", sb_as_export(dup_file)},
        {31, "bldkey", sb_as_export(bldkey)},
        {32, "dadfil", sb_as_export(dadfil)},
        {33, "dadname", sb_as_export(dadname)},
        {34, "dbalc", sb_as_export(dbalc)},
        {35, "dmamlp", sb_as_export(dmamlp)},
        {36, "index_sig", sb_as_export(index_sig)},
        {37, "index_sub", sb_as_export(index_sub)},
        {38, "ixela", sb_as_export(ixela)},
        {39, "ixeld", sb_as_export(ixeld)},
        {40, "putkey", sb_as_export(putkey)},
        {41, "rcdel", sb_as_export(rcdel)},
        {42, "rcdlok", sb_as_export(rcdlok)},
        {43, "rcdunlok", sb_as_export(rcdunlok)},
        {44, "lock_database", sb_as_export(lock_database)},
        {45, "unlock_database", sb_as_export(unlock_database)},
        {46, "lock", sb_as_export(lock)},
        {47, "unlock", sb_as_export(unlock)},
        {48, "torin", sb_as_export(torin)},
        {49, "torout", sb_as_export(torout)},
        {50, "mlput", sb_as_export(mlput)},
        {51, "mlalc", sb_as_export(mlalc)},
        {52, "rcfre", sb_as_export(rcfre)},
        {53, "tordad", sb_as_export(tordad)},
        {54, "toropen", sb_as_export(toropen)},
        {55, "torclose", sb_as_export(torclose)},
        {56, "ixbest", sb_as_export(ixbest)},
        {57, "ixstep", sb_as_export(ixstep)},
        {58, "ixexac", sb_as_export(ixexac)},
        {59, "same_size", sb_as_export(same_size)},
        {60, "mlfre", sb_as_export(mlfre)},
        {61, "mlpdma", sb_as_export(mlpdma)},
        {62, "deffil", sb_as_export(deffil)},
        {63, "mlget", sb_as_export(mlget)},
        {64, "truncate_file", sb_as_export(truncate_file)},
        {65, "get_hdl_number", sb_as_export(get_hdl_number)},
        {66, "torexpand", sb_as_export(torexpand)},
        {67, "make_tmpidx_lib", sb_as_export(make_tmpidx_lib)},
        {68, "mlfirst", sb_as_export(mlfirst)},
        {69, "delete_file", sb_as_export(delete_file)},
        {70, "test_freechains", sb_as_export(test_freechains)},
        {71, "LockWait", sb_as_export(LockWait)},
        {72, "UnlockWait", sb_as_export(UnlockWait)},
        {73, "ixlok", sb_as_export(ixlok)},
        {74, "ixunlok", sb_as_export(ixunlok)},
        {75, "TestLock", sb_as_export(TestLock)},
        {76, "WarnPWSLockSet", sb_as_export(WarnPWSLockSet)},
        {77, "start_cache_batch", sb_as_export(start_cache_batch)},
        {78, "end_cache_batch", sb_as_export(end_cache_batch)},
        {79, "setup_cache", sb_as_export(setup_cache)},
        {80, "rccmp", sb_as_export(rccmp)},
        {81, "mlChangeFile", sb_as_export(mlChangeFile)},
        {82, "WeBrokeLock", sb_as_export(WeBrokeLock)},
        {83, "dadfilEX", sb_as_export(dadfilEX)},
        {84, "spare4", sb_as_export(server_report_data)},
        {85, "spare5", sb_as_export(server_report_data)},
        {86, "spare6", sb_as_export(server_report_data)},
        {87, "spare7", sb_as_export(server_report_data)},
        {88, "spare8", sb_as_export(server_report_data)},
        {89, "spare9", sb_as_export(server_report_data)},
        {90, "spare10", sb_as_export(server_report_data)},
        {91, "spare11", sb_as_export(server_report_data)},
        {92, "spare12", sb_as_export(server_report_data)},
        {93, "spare13", sb_as_export(server_report_data)},
        {94, "spare14", sb_as_export(server_report_data)},
        {95, "spare15", sb_as_export(server_report_data)},
        {96, "spare16", sb_as_export(server_report_data)},
        {97, "spare17", sb_as_export(server_report_data)},
        {98, "spare18", sb_as_export(server_report_data)},
        {99, "spare19", sb_as_export(server_report_data)},
        {100, "spare20", sb_as_export(server_report_data)},
        {101, "spare21", sb_as_export(server_report_data)},
        {102, "spare22", sb_as_export(server_report_data)},
        {103, "spare23", sb_as_export(server_report_data)},
        {104, "spare24", sb_as_export(server_report_data)},
        {105, "spare25", sb_as_export(server_report_data)},
        {106, "spare26", sb_as_export(server_report_data)},
        {107, "close_handle", sb_as_export(close_handle)},
        {108, "start_delayed_write", sb_as_export(start_delayed_write)},
        {109, "end_delayed_write", sb_as_export(end_delayed_write)},
        {110, "CountFields", sb_as_export(CountFields)},
        {111, "server_report_data", sb_as_export(server_report_data)},
    };
    static_assert(sizeof rows / sizeof rows[0] == rec_export_last, "one row per ordinal");
    for (const sb_export &r : rows)
      if (r.fn) x.registered[x.count++] = r;
    return x;
  }();
  return t;
}

// Registers what the libraries around the engine call back: the export table with sysbase,
// the work-space initialiser with the work-space library, and the services of the reads.
void register_services() {
  const export_tables &t = exports();
  sb_register_exports(lib_record, "record", t.registered, t.count);
  pws_register_service(pws_svc_record, ini_G_record, sizeof(rec_block));
  const rec_read_services reads{rec_table_name, rcwrt};
  rec_set_read_services(&reads);
  // The settings store lies below the engine and keeps its company tables through these.
  const up_engine_entries settings{bldkey,    dadfil,  dadfilEX, dadname, ix_handle_desc, ixbest_ex,
                                   ixstep_ex, mlfirst, rcalc,    rcdel,   rcdlok,         rcdunlok,
                                   rcredf,    rcredlf, rcwrtd,   rec_pws};
  up_set_engine_entries(&settings);
  // The database library names an open database's file, and so the folder of its company's
  // stores, through the engine.
  db_hooks files{};
  files.file_name = [](int32_t db, char *out, int32_t max) -> int32_t {
    const char *path = db >= 0 && db <= INT16_MAX ? rec_db_path(static_cast<int16_t>(db)) : "";
    if (!*path || std::strlen(path) > static_cast<size_t>(max)) return 0;
    std::strcpy(out, path);
    return 1;
  };
  db_set_hooks(&files);
}

struct library_start {
  library_start() {
    rec_library_entry(own_instance(), 1);
    register_services();
  }
  ~library_start() {
    // The registries outlive the library's tables: take them back first.
    sb_unregister_exports(lib_record);
    pws_register_service(pws_svc_record, nullptr, 0);
    rec_set_read_services(nullptr);
    up_set_engine_entries(nullptr);
    db_set_hooks(nullptr);
  }
};
const library_start at_load;

}  // namespace

extern "C" {

int32_t rec_library_entry(void *instance, uint32_t reason) {
  bool first = false;
  if (entered.compare_exchange_strong(first, true)) {
    library_globals = globals_block();
    library_globals->instances[gb_instance_record] = instance ? instance : own_instance();
  }
  return 1;
}

void ini_G_record() {
  PWS *w = rec_pws();
  if (!w || w->lib_data[lib_slot::record] || !w->priv_heap) return;
  // Without its block (out of memory) the engine keeps the state per thread instead.
  void *block = win_heap_alloc(w->priv_heap, sizeof(rec_block), 1);
  if (!block) return;
  w->lib_data[lib_slot::record] = block;
  msg_version(version_text, program_name);
}

const sb_export *rec_export_table(uint32_t *count) {
  const export_tables &t = exports();
  if (count) *count = t.count;
  return t.registered;
}

// The placeholders: one function under every placeholder name (start_delayed_write and
// end_delayed_write are the journal's).
int32_t server_report_data() {
  return 0;
}
int32_t spare4() __attribute__((alias("server_report_data")));
int32_t spare5() __attribute__((alias("server_report_data")));
int32_t spare6() __attribute__((alias("server_report_data")));
int32_t spare7() __attribute__((alias("server_report_data")));
int32_t spare8() __attribute__((alias("server_report_data")));
int32_t spare9() __attribute__((alias("server_report_data")));
int32_t spare10() __attribute__((alias("server_report_data")));
int32_t spare11() __attribute__((alias("server_report_data")));
int32_t spare12() __attribute__((alias("server_report_data")));
int32_t spare13() __attribute__((alias("server_report_data")));
int32_t spare14() __attribute__((alias("server_report_data")));
int32_t spare15() __attribute__((alias("server_report_data")));
int32_t spare16() __attribute__((alias("server_report_data")));
int32_t spare17() __attribute__((alias("server_report_data")));
int32_t spare18() __attribute__((alias("server_report_data")));
int32_t spare19() __attribute__((alias("server_report_data")));
int32_t spare20() __attribute__((alias("server_report_data")));
int32_t spare21() __attribute__((alias("server_report_data")));
int32_t spare22() __attribute__((alias("server_report_data")));
int32_t spare23() __attribute__((alias("server_report_data")));
int32_t spare24() __attribute__((alias("server_report_data")));
int32_t spare25() __attribute__((alias("server_report_data")));
int32_t spare26() __attribute__((alias("server_report_data")));

int32_t WarnPWSLockSet() {
  PWS *w = rec_pws();
  if (!w) return 0;
  global_block *g = library_globals ? library_globals : globals_block();
  bool held = false;
  win_owned_lock(lock_cache_lock());
  for (int i = 0; i < gb_lock_entries && !held; ++i) {
    const lock_entry &e = g->locks[i];
    if (e.key == lock_key_end) break;
    if (e.key == 0 || e.key == lock_key_free) continue;
    // Whose lock it is the table's record of holders tells: the entry's work-space field only
    // names who took or last released it.
    held = lock_table_holds_of(e.db, e.key, w) > 0;
  }
  win_owned_unlock(lock_cache_lock());
  if (!held) return 0;
  msg_show(msg_notice, "Record(s) remain locked");
  return 1;
}

int32_t ststs(char *text) {
  if (!text) return 1;
  char phrase[sizeof trigger_phrase.bytes];
  trigger_phrase.reveal(phrase);
  str_upper(phrase);
  char given[phrase_compare_chars + 1];
  std::strncpy(given, text, phrase_compare_chars);
  given[phrase_compare_chars] = 0;
  str_upper(given);
  if (std::strcmp(given, phrase) != 0) return 1;
  char credits[sizeof credits_text.bytes];
  credits_text.reveal(credits);
  msg_box_at(msg_ask_no, credits, credits_row, credits_column, "", "");
  sb_pause(credits_ms);
  text[0] = 0;
  if (const auto unhelp = rec_input_entries_now().unhelp) unhelp();
  return 0;
}

int32_t is_subnum(memory_module *h) {
  const uint8_t *d = h && sb_module_check(h) == mmd_ok ? ix_handle_desc(h) : nullptr;
  if (!d) return 0;
  int32_t bytes = 0;
  for (uint32_t k = 0; k < ix_segment_count; ++k) {
    const ix_segment s = ix_segment_get(d, k);
    if (s.flags == 0) return 0;
    if (s.flags == ix_kind_element) return bytes;
    bytes += s.width & 0xFF;
  }
  return 0;
}

}  // extern "C"
