// Opening and closing database files: database numbers, the per-database tables of the global
// block, loading the header (with the conversion of old-format files), the temporary index
// library and the size check.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include <unistd.h>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/trace_frame.h"
#include "platform/win/file.h"
#include "platform/win/process.h"
#include "platform/win/thread.h"
#include "record/damage.h"
#include "record/format.h"
#include "record/journal.h"
#include "record/record.h"

namespace {

constexpr size_t path_max = 259;         // longest path a database is opened by
constexpr int64_t min_open_size = 2000;  // a shorter file is extended when opened
constexpr int64_t min_new_size = 100;    // a shorter file that is not empty is damaged

// The engine's own record of each open database: the path exactly as it was opened (the
// PathnamesMMD copy is upper case, which a case-sensitive file system cannot reopen) and
// whether its handle may write.
struct db_slot {
  std::string path;
  bool writable = false;
  bool made_new = false;  // the file was empty when opened: it became a new database
};
db_slot slots[gb_databases];

rec_hooks hooks{};
std::atomic<uint32_t> hooks_word{0};
std::atomic<rec_cache_read_fn> cache_read_hook{nullptr};  // hooks.cache_read, for the reads

// Case-blind search for an ASCII text.
bool contains_nocase(const std::string &s, const char *part) {
  const size_t n = std::strlen(part);
  if (n > s.size()) return false;
  for (size_t i = 0; i + n <= s.size(); ++i) {
    size_t k = 0;
    while (k < n && str_upper_char(static_cast<unsigned char>(s[i + k])) ==
                        str_upper_char(static_cast<unsigned char>(part[k])))
      ++k;
    if (k == n) return true;
  }
  return false;
}

bool ends_with(const std::string &s, const char *tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string upper(const std::string &s) {
  std::string u = s;
  for (char &c : u) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return u;
}

void copy_text(char *dst, size_t size, const std::string &src) {
  const size_t n = src.size() < size - 1 ? src.size() : size - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

std::string with_slash(const char *folder) {
  std::string s = folder;
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

std::string num(int64_t v) {
  return std::to_string(v);
}

win_file *open_db(const std::string &path, bool write, int *err) {
  return win_file_open(path.c_str(), write ? (win_open_read | win_open_write) : win_open_read, err);
}

std::string create_failed(const char *what, const std::string &path) {
  return std::string(what) + path + "\rwith error " + win_last_error_text();
}

// The PathnamesMMD record: made here when nobody has made it yet.
memory_module *pathnames() {
  global_block *g = globals_block();
  if (!g->pathnames_mmd) g->pathnames_mmd = sb_alloc_module(1024);
  return g->pathnames_mmd;
}

// Path hash: the total over its characters of character code times 1-based position.
uint32_t path_hash(const std::string &p) {
  uint32_t h = 0;
  for (size_t i = 0; i < p.size(); ++i) h += static_cast<unsigned char>(p[i]) * uint32_t(i + 1);
  return h;
}

// Header-write (and, for libraries, library-write) permission for the next torout only.
void allow_header_write(PWS *w, bool library) {
  if (!w) return;
  w->pws_flags10 |= pws10_header_write;
  if (library) w->pws_flags3 |= pws3_lib_write;
}

void release_dictionary(int16_t n) {
  global_block *g = globals_block();
  sb_free_module(static_cast<memory_module *>(g->dd_name_index[n]));
  sb_free_module(static_cast<memory_module *>(g->dd_number_index[n]));
  g->dd_name_index[n] = nullptr;
  g->dd_number_index[n] = nullptr;
}

// What the header of a database turned out to be.
enum header_state {
  header_sound,       // read whole, every position and count in range, the file long enough
  header_new,         // an empty (or all-zero, of 100 bytes up to a header) file: to be made
  header_short,       // cut short: 1 to 99 bytes, or nonzero bytes less than a header
  header_truncated,   // shorter than its header says: the end of the file is gone
  header_damaged,     // read, but something in it is impossible
  header_unreadable,  // the read failed (torin has said why)
};

// Reads the header of n into buf; *why gets what is wrong with a damaged one.
header_state read_header(int16_t n, uint8_t *buf, std::string *why) {
  int64_t real = 0;
  if (win_file_size(globals_block()->db_handle[n], &real) != win_ok) return header_unreadable;
  if (real >= db_header_bytes) {
    if (!torin(n, 0, 0, static_cast<uint32_t>(db_header_bytes), buf)) return header_unreadable;
    db_header h{};
    fmt_header_decode(buf, &h);
    // A size the header could hold, beyond the end: the end of the file is gone.
    if (h.file_size > real && h.file_size <= db_max_position && h.high_water >= db_header_bytes &&
        h.high_water <= h.file_size) {
      *why = std::to_string(real) + " bytes long, its header says " + std::to_string(h.file_size);
      return header_truncated;
    }
    *why = fmt_header_fault(h);
    if (why->empty() && h.high_water > real)
      *why = "its high-water mark " + std::to_string(h.high_water) + " lies beyond the end";
    return why->empty() ? header_sound : header_damaged;
  }
  // A new file opened is at once extended (to min_open_size): one of a few bytes was never
  // that, whatever its bytes, and is not taken for a new database.
  if (real > 0 && real < min_new_size) return header_short;
  if (real > 0 && !torin(n, 0, 0, static_cast<uint32_t>(real), buf)) return header_unreadable;
  for (int64_t i = 0; i < real; ++i)
    if (buf[i]) return header_short;
  return header_new;
}

// The refusal of a file that must not be opened: what is wrong, and what to do. The file is
// named as it is on disk.
void report_refused(int16_t n, header_state state, const std::string &why) {
  const std::string path = rec_db_path(n);
  std::string what;
  switch (state) {
    case header_short:
      what = "is shorter than a database header: it was cut short";
      break;
    case header_truncated:
      what = "was cut short (" + why + ")";
      break;
    default:
      what = "has a damaged header (" + why + ")";
      break;
  }
  msg_show(msg_engine_fault,
           ("The database " + path + " " + what +
            ". It was not opened and nothing in it was changed. Restore it from a "
            "backup, or run the integrity check on it.")
               .c_str());
}

// The version text up to its first NUL, at most 10 characters.
std::string version_text(const uint8_t *buf) {
  size_t n = 0;
  while (n < static_cast<size_t>(hdr_version_bytes) && buf[hdr_version + n]) ++n;
  return std::string(reinterpret_cast<const char *>(buf + hdr_version), n);
}

// Writes the new format version and has the indexes rebuilt. Without a rebuild service the
// file stays old, so that a later open with the index library still rebuilds it.
void convert_old_format(int16_t n, uint8_t *buf) {
  rec_hooks h = rec_current_hooks();
  if (!h.rebuild_indexes || !rec_db_handle_writable(n)) return;
  PWS *w = rec_pws();
  const uint32_t saved1 = w ? w->pws_flags1 & pws1_quiet : 0;
  const uint32_t saved9 = w ? w->pws_flags9 & pws9_main_menu : 0;
  if (w) {
    w->pws_flags1 &= ~pws1_quiet;
    w->pws_flags9 |= pws9_main_menu;
  }
  uint8_t version[hdr_version_bytes] = {};
  std::memcpy(version, db_version_current, sizeof db_version_current - 1);
  allow_header_write(w, true);
  if (torout(n, static_cast<uint32_t>(hdr_version), 0, hdr_version_bytes, version)) {
    std::memcpy(buf + hdr_version, version, hdr_version_bytes);
    h.rebuild_indexes(n);
  }
  if (w) {
    w->pws_flags1 = (w->pws_flags1 & ~pws1_quiet) | saved1;
    w->pws_flags9 = (w->pws_flags9 & ~pws9_main_menu) | saved9;
  }
}

// Loads the header of n. With refuse_bad a damaged or cut-short header is reported and
// nothing is changed (false); without it the tables are loaded as from an empty header.
constexpr int header_read_tries = 20000;  // a live writer's operation ends long before

bool load_header(int16_t n, bool refuse_bad) {
  global_block *g = globals_block();
  static thread_local uint8_t buf[db_header_bytes];
  std::memset(buf, 0, sizeof buf);
  std::string why;
  // Another workstation may be changing the header meanwhile: it is read again until no
  // operation overlapped the read, as the lock-free searches read, so that a half-written
  // header is never taken for a damaged one.
  header_state state = header_unreadable;
  for (int attempt = 0;; ++attempt) {
    uint64_t counter = 0;
    if (!jnl_read_begin(n, &counter) && attempt < header_read_tries) {
      win_sleep(attempt < 50 ? 0 : 1);
      continue;
    }
    why.clear();
    state = read_header(n, buf, &why);
    if (jnl_read_settled(n, counter) || attempt >= header_read_tries) break;
  }
  if (state == header_damaged || state == header_short || state == header_truncated)
    report_refused(n, state, why);
  if (state != header_sound) {
    if (refuse_bad && state != header_new) return false;
    std::memset(buf, 0, sizeof buf);  // work on an empty header, never on blanks
  }
  slots[n].made_new = state == header_new;

  g->loaded_db[n] = static_cast<uint16_t>(n);
  release_dictionary(n);
  memory_module *name_ix = sb_alloc_module(db_index_handle_bytes);
  memory_module *number_ix = sb_alloc_module(db_index_handle_bytes);
  g->dd_name_index[n] = name_ix;
  g->dd_number_index[n] = number_ix;

  PWS *w = rec_pws();
  if (n == rec_db_system && g->system_lib_db == 0) {
    g->current_db = rec_db_system;
    if (w) w->db_number = rec_db_system;
    g->system_lib_db = rec_db_system;
  } else if (n == rec_db_product && g->product_lib_db == 0) {
    g->current_db = rec_db_product;
    if (w) w->db_number = rec_db_product;
    g->product_lib_db = rec_db_product;
  } else if (n == 1 && g->current_db >= rec_db_product) {
    if (w) w->db_number = 1;
    g->current_db = 1;
  }

  g->high_water[n] = get_i64le(buf + hdr_high_water);

  if (state == header_sound && get_u16le(buf + hdr_open_stamp) == 0 && rec_db_handle_writable(n)) {
    uint8_t stamp[2];
    put_u16le(stamp, static_cast<uint16_t>(win_time_ms()));
    allow_header_write(w, true);
    if (torout(n, static_cast<uint32_t>(hdr_open_stamp), 0, 2, stamp))
      std::memcpy(buf + hdr_open_stamp, stamp, 2);
  }

  db_index_desc name_desc, number_desc;
  fmt_index_desc_decode(buf + hdr_dd_name, &name_desc);
  fmt_index_desc_decode(buf + hdr_dd_number, &number_desc);
  if (name_ix) {
    name_ix->handed_out = 0;
    fmt_index_handle_fill(name_desc, name_ix->data);
    put_u16le(name_ix->data + 4, 36);
  }
  if (number_ix) {
    number_ix->handed_out = 0;
    fmt_index_handle_fill(number_desc, number_ix->data);
    put_u16le(number_ix->data + 4, 6);
  }

  if (state == header_sound && version_text(buf) == db_version_old) convert_old_format(n, buf);

  if (n == g->system_lib_db) {
    std::memcpy(g->syslib_text, buf + hdr_text, 9);
    g->syslib_text[9] = 0;
  }
  return true;
}

// The page cache forgets what it holds of n's file.
void forget_cached(int16_t n) {
  if (rec_hooks h = rec_current_hooks(); h.cache_forget) h.cache_forget(n);
}

// The standard-file cache forgets the files and index handles it names under n: they belong to
// the database that was open there, and another opened under the number must never have its
// records indexed through them. The handles stay their makers' to free.
void forget_std_files(int16_t n) {
  for (std_file_group &s : globals_block()->std_files) {
    s.file_no[n] = 0;
    for (auto &index : s.index) index[n] = nullptr;
  }
}

// Forgets a database that toropen registered and then refused.
void unregister(int16_t n) {
  global_block *g = globals_block();
  win_file *f = g->db_handle[n];
  win_file *c = g->db_cache_handle[n];
  g->db_handle[n] = nullptr;
  rec_note_db_changed(n);
  g->db_cache_handle[n] = nullptr;
  if (memory_module *m = g->pathnames_mmd) fld_put(m, 1, n, "");
  g->loaded_db[n] = 0;
  g->writable[n] = 0;
  release_dictionary(n);
  forget_std_files(n);
  slots[n] = db_slot{};
  if (f) win_file_close(f);
  if (c) win_file_close(c);
  forget_cached(n);
}

bool valid_db(int16_t n) {
  return n >= 1 && n <= rec_db_highest;
}

}  // namespace

// The work space the preamble last gave this thread, with the thread table's version and the
// thread id it was found under. While the table keeps that version (every change of the table
// raises it), the id is the same (a forked child's thread has a new one) and the thread's frame
// still names that work space (a destroyed one is taken out of every frame), the preamble
// would find it again and change nothing: the engine's reads ask for it on every record.
namespace {
struct pws_memo {
  uint32_t version;  // even; 0 with w null = nothing kept
  uint32_t thread;
  PWS *w;
};
constinit __attribute__((tls_model("initial-exec"))) thread_local pws_memo last_pws{0, 0, nullptr};
}  // namespace

PWS *rec_pws() {
  global_block *g = globals_block();
  const uint32_t version = g->thread_table_version.load(std::memory_order_acquire);
  if (last_pws.w && last_pws.version == version && !(version & 1) &&
      last_pws.thread == win_thread_id() && trace_current_pws() == last_pws.w) {
    return last_pws.w;
  }
  PWS *w = pws_preamble();
  const bool held_still =
      !(version & 1) && g->thread_table_version.load(std::memory_order_acquire) == version;
  last_pws = held_still && w ? pws_memo{version, win_thread_id(), w} : pws_memo{0, 0, nullptr};
  return w;
}

rec_hooks rec_current_hooks() {
  win_spin_lock(&hooks_word);
  rec_hooks h = hooks;
  win_spin_unlock(&hooks_word);
  return h;
}

rec_cache_read_fn rec_cache_read_hook() {
  return cache_read_hook.load(std::memory_order_acquire);
}

const char *rec_db_path(int16_t db) {
  return valid_db(db) ? slots[db].path.c_str() : "";
}

bool rec_db_made_new(int16_t db) {
  return valid_db(db) && slots[db].made_new;
}

bool rec_db_handle_writable(int16_t db) {
  return valid_db(db) && slots[db].writable;
}

void rec_set_db_file(int16_t db, win_file *f, bool writable) {
  if (!valid_db(db)) return;
  globals_block()->db_handle[db] = f;
  rec_note_db_changed(db);
  slots[db].writable = f && writable;
}

bool rec_path_is_lib(const char *path) {
  return path && contains_nocase(path, ".LIB");
}

// Splits a path as given into drive, directory and name, and fills in the system drive and
// directory where they are missing (backslashes become slashes first).
rec_path_parts rec_split_path(const char *given) {
  global_block *g = globals_block();
  std::string p = given;
  for (char &c : p)
    if (c == '\\') c = '/';
  size_t cut = p.rfind('/');
  if (cut == std::string::npos) cut = p.rfind(':');
  const std::string dir = cut == std::string::npos ? "" : p.substr(0, cut + 1);
  rec_path_parts r;
  r.name = cut == std::string::npos ? p : p.substr(cut + 1);
  if (dir.size() >= 2 && dir[0] == '/' && dir[1] == '/') {
    size_t third = dir.find('/', 2);
    if (third != std::string::npos) third = dir.find('/', third + 1);
    if (third == std::string::npos) third = dir.size();
    r.drive = dir.substr(0, third < 99 ? third : 99);
    r.folder = dir.substr(third);
  } else if (dir.size() >= 2 && dir[1] == ':') {
    r.drive = dir.substr(0, 2);
    r.folder = dir.substr(2, 129);
  } else {
    r.folder = dir;
  }
  if (r.drive.empty()) r.drive = g->system_drive;
  if (r.folder.empty()) r.folder = with_slash(g->system_dir);
  return r;
}

extern "C" {

void rec_set_hooks(const rec_hooks *h) {
  win_spin_lock(&hooks_word);
  hooks = h ? *h : rec_hooks{};
  cache_read_hook.store(hooks.cache_read, std::memory_order_release);
  win_spin_unlock(&hooks_word);
}

int16_t toropen(const char *given) {
  trace_scope trace(rec_trace::toropen);
  global_block *g = globals_block();
  if (!given || !*given) return 0;
  if (std::strlen(given) > path_max) {
    msg_show(msg_notice,
             (std::string("CreateFile() failed for ") + given + "\rwith error File name too long")
                 .c_str());
    return 0;
  }
  const rec_path_parts parts = rec_split_path(given);
  const std::string first = parts.path();
  const std::string &name = parts.name;

  PWS *w = rec_pws();
  if (w) w->pws_flags5 |= pws5_opened;

  const bool lib = rec_path_is_lib(first.c_str());
  const bool names_product = contains_nocase(first, "QUINTERA.LIB");
  const bool names_system = contains_nocase(first, "RVXWIN.LIB");
  if (names_product && !g->db_handle[rec_db_product])
    copy_text(g->product_lib_path, sizeof g->product_lib_path, first);
  if (names_system && !g->db_handle[rec_db_system])
    copy_text(g->system_lib_path, sizeof g->system_lib_path, first);

  // Read and write first; then the other access; then the same in the data folder.
  std::string path = first;
  bool write = true;
  bool tried_data = false;
  int err = 0;
  win_file *f = open_db(path, write, &err);
  while (!f) {
    msg_show(msg_notice, create_failed("CreateFile() failed for ", path).c_str());
    if (lib && !write &&
        (g->lib_write_retry || (names_product && g->db_handle[rec_db_product]) ||
         (names_system && g->db_handle[rec_db_system])))
      write = true;
    else
      write = false;
    f = open_db(path, write, &err);
    if (f) break;
    if (g->data_dir[0] && !tried_data) {
      tried_data = true;
      char found[600];
      win_resolve_nocase(g->data_dir, name.c_str(), found, sizeof found);
      path = found;
      write = true;  // the whole round again in the data folder, from read and write
      f = open_db(path, write, &err);
      continue;
    }
    if (!(lib && !names_product && !names_system))
      msg_show(msg_notice, create_failed("CreateFile() failed for ", path).c_str());
    return 0;
  }

  win_file *cache = nullptr;
  if (g->cache_mode != 0) {
    cache = open_db(path, write, &err);
    if (!cache) {
      msg_show(msg_notice, create_failed("CreateFile() (cache read) failed for ", path).c_str());
      win_file_close(f);
      return 0;
    }
  }

  int16_t n = 0;
  if (!g->db_handle[rec_db_product] && ends_with(path, "QUINTERA.LIB")) {
    n = rec_db_product;
  } else if (!g->db_handle[rec_db_system] && ends_with(path, "RVXWIN.LIB")) {
    n = rec_db_system;
  } else {
    for (int16_t i = rec_db_first_data; i <= rec_db_last_data && !n; ++i)
      if (!g->db_handle[i]) n = i;
  }
  if (!n) {  // never under another database's number
    msg_show(msg_engine_fault, ("No free database number for " + path).c_str());
    win_file_close(f);
    if (cache) win_file_close(cache);
    return 0;
  }

  // Pages are read and written one at a time all over the file: the kernel's read-ahead would
  // only bring in (and make large) what the next small write then has to walk.
  win_file_advise_random(f);
  if (cache) win_file_advise_random(cache);
  g->db_handle[n] = f;
  rec_note_db_changed(n);
  g->db_cache_handle[n] = cache;
  slots[n].path = path;
  slots[n].writable = write;
  if (memory_module *m = pathnames()) fld_put(m, 1, n, upper(path).c_str());
  g->db_pos[n] = 0;
  g->db_cache_pos[n] = 0;
  g->writable[n] = n <= rec_db_tmpidx && !rec_path_is_lib(path.c_str()) ? 1 : 0;
  jnl_open(n);  // a dead writer's half-done operation goes before the header is read
  if (!load_header(n, true)) {
    jnl_close(n);
    unregister(n);
    return 0;
  }

  copy_text(g->last_path, sizeof g->last_path, path);
  if (n == 1 && !g->db1_drive[0]) copy_text(g->db1_drive, sizeof g->db1_drive, parts.drive);
  g->path_hash[n] = path_hash(path);

  int64_t size = 0;
  if (write && win_file_size(f, &size) == win_ok && size < min_open_size)
    win_file_set_size(f, min_open_size);
  g->db_pos[n] = 0;
  return n;
}

void tordad(int16_t n) {
  trace_scope trace(rec_trace::tordad);
  if (!valid_db(n)) {
    msg_show(msg_engine_fault, "Database number (handle) is invalid");
    return;
  }
  if (!globals_block()->db_handle[n]) {
    msg_show(msg_engine_fault,
             ("Database is not open.\nFile=" + num(n) + ", " + rec_db_path(n)).c_str());
    return;
  }
  load_header(n, false);
}

int32_t torclose(int16_t n) {
  trace_scope trace(rec_trace::torclose);
  global_block *g = globals_block();
  if (!valid_db(n)) {
    msg_show(msg_engine, "Invalid TORVAL file handle in TORCLOSE");
    return 0;
  }
  jnl_close(n);
  win_file *f = g->db_handle[n];
  g->db_handle[n] = nullptr;
  rec_note_db_changed(n);
  if (memory_module *m = g->pathnames_mmd) fld_put(m, 3, n, "");
  // The cache's own read handle, when the cache stopped before the database closed.
  if (win_file *c = g->db_cache_handle[n]) {
    g->db_cache_handle[n] = nullptr;
    win_file_close(c);
  }
  g->loaded_db[n] = 0;
  release_dictionary(n);
  forget_std_files(n);
  slots[n].writable = false;
  slots[n].made_new = false;
  rec_damage_forget(n);
  forget_cached(n);
  // Before the handle goes: a map of the file would keep its locks after the close.
  rec_drop_map(n);
  return f && win_file_close(f) == win_ok ? 1 : 0;
}

void make_tmpidx_lib() {
  trace_scope trace(rec_trace::make_tmpidx_lib);
  global_block *g = globals_block();
  const int16_t n = rec_db_tmpidx;
  if (g->db_handle[n]) {
    win_file_close(g->db_handle[n]);
    g->db_handle[n] = nullptr;
    rec_note_db_changed(n);
  }
  if (g->db_cache_handle[n]) {
    win_file_close(g->db_cache_handle[n]);
    g->db_cache_handle[n] = nullptr;
  }
  forget_cached(n);
  // The workstation's number and the process's: two processes of one workstation (two sessions
  // of one user) must not open, and truncate, each other's temporary database.
  const std::string name =
      "TIX" + num(g->client_id) + "-" + std::to_string(static_cast<long>(getpid())) + ".TIX";
  char temp[512] = "";
  win_special_folder(win_folder_temp, temp, sizeof temp);
  const std::string places[2] = {with_slash(temp), with_slash(g->data_dir)};

  std::string path;
  win_file *f = nullptr, *cache = nullptr;
  bool write = true;
  for (const std::string &place : places) {
    if (place.empty()) continue;
    path = place + name;
    int err = 0;
    const uint32_t made = win_open_create | win_open_truncate | win_open_delete_on_close;
    write = true;
    f = win_file_open(path.c_str(), win_open_read | win_open_write | made, &err);
    if (!f) {
      write = false;
      f = win_file_open(path.c_str(), win_open_read | win_open_create | win_open_delete_on_close,
                        &err);
    }
    if (f && g->cache_mode != 0) {
      cache = open_db(path, write, &err);
      if (!cache && write) cache = open_db(path, false, &err);
      if (!cache) {
        win_file_close(f);
        f = nullptr;
      }
    }
    if (f) break;
  }
  if (!f) {
    msg_show(msg_engine_fault,
             (path + "\rTemp index database (tixlib) could not be created").c_str());
    return;
  }
  g->db_handle[n] = f;
  rec_note_db_changed(n);
  g->db_cache_handle[n] = cache;
  slots[n].path = path;
  slots[n].writable = write;
  g->writable[n] = 1;
  g->db_pos[n] = 0;
  g->db_cache_pos[n] = 0;
  g->high_water[n] = db_header_bytes;  // a new file: the old file's mark means nothing now

  uint8_t header[db_header_bytes];
  fmt_header_new(header);
  allow_header_write(rec_pws(), false);
  torout(n, 0, 0, static_cast<uint32_t>(db_header_bytes), header);
  if (memory_module *m = pathnames()) fld_put(m, 1, n, upper(path).c_str());
}

win_file *get_hdl_number(int16_t db) {
  if (db == -1) db = static_cast<int16_t>(globals_block()->current_db);
  return valid_db(db) ? globals_block()->db_handle[db] : nullptr;
}

int32_t same_size(int16_t n) {
  trace_scope trace(rec_trace::same_size);
  global_block *g = globals_block();
  if (!valid_db(n) || !g->db_handle[n]) {
    msg_show(msg_engine_fault, "Database number (handle) is invalid");
    return 0;
  }
  const std::string path = rec_db_path(n);
  for (int attempt = 0; attempt < 101; ++attempt) {
    uint8_t head[8];
    const bool read = torin(n, 0, 0, sizeof head, head) != nullptr;
    int err = 0;
    win_file *f = open_db(path, true, &err);
    if (!f) f = open_db(path, false, &err);
    if (!f) {
      const std::string why = create_failed("CreateFile() failed for ", path);
      msg_show(msg_note,
               ("PathnamesMMD: " + num(reinterpret_cast<intptr_t>(g->pathnames_mmd))).c_str());
      msg_show(msg_note, ("Client_ID: " + num(g->client_id)).c_str());
      msg_show(msg_note, ("Database No.: " + num(n)).c_str());
      msg_show(msg_note, ("File Name: " + path).c_str());
      msg_show(msg_notice, why.c_str());
      return 0;
    }
    int64_t real = -1;
    win_file_size(f, &real);
    win_file_close(f);
    if (read && real == get_i64le(head)) return 1;
    sb_pause(1);
  }
  return 0;
}

}  // extern "C"
