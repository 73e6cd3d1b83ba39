// The tables of each company's file, read once per change of the file and kept for the
// process: wh_load_table, the modules the callers get, and the faults said once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "biz/withhold.h"
#include "platform/biz/withhold/table.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/memory_module.h"

namespace {

constexpr off_t max_file_bytes = 4 << 20;  // a table file is a few KB; past this it is not one

// What identifies one version of a file without reading it.
struct file_id {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const file_id &o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime_ns == o.mtime_ns;
  }
};

file_id id_of(const struct stat &st) {
  return {st.st_dev, st.st_ino, st.st_size,
          int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// One file as last read.
struct cached_file {
  file_id id;
  bool readable = false;             // false: the file could not be read (said once)
  wh_file tables;                    // its tables, empty after a fault (said once)
  uint64_t serial = 0;               // wh_table::file_serial of its tables
  memory_module *federal = nullptr;  // the federal table's module, the library's own
};

// Kept for the life of the process and never destroyed: callers hold the federal modules, and
// a library may still load a table while the process ends.
std::mutex store_lock;
auto &files = *new std::map<std::string, cached_file>;  // by path
// Modules of federal tables that a newer reading replaced: callers may still hold them.
auto &retired = *new std::vector<memory_module *>;
auto &said = *new std::set<std::string>;  // what was said once (by key)
std::atomic<int64_t> reads{0};
std::atomic<uint64_t> next_serial{1};

bool read_whole(int fd, off_t size, std::string *out) {
  out->resize(size_t(size));
  size_t done = 0;
  while (done < out->size()) {
    ssize_t n = read(fd, out->data() + done, out->size() - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Reads path into entry (under store_lock); the texts to say go into notes.
void read_file(const std::string &path, cached_file *entry, std::vector<std::string> *notes) {
  if (entry->federal) retired.push_back(entry->federal);
  *entry = cached_file{};
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  std::string text;
  bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= max_file_bytes;
  if (ok) {
    entry->id = id_of(st);
    ok = read_whole(fd, st.st_size, &text);
  }
  if (fd >= 0) close(fd);
  ++reads;
  if (!ok) {
    notes->push_back("Withholding tables: cannot read " + path);
    return;
  }
  entry->readable = true;
  entry->serial = next_serial++;
  entry->tables = wh_parse_tables(text);
  if (entry->tables.fault_line) {
    notes->push_back(path + ":" + std::to_string(entry->tables.fault_line) + ": " +
                     entry->tables.fault);
    return;
  }
  for (wh_table &t : entry->tables.tables) t.file_serial = entry->serial;
  if (const wh_table *fed = wh_find_table(entry->tables, "FED"))
    entry->federal = wh_table_module(*fed);
}

// The entry of path, read again when the file changed (under store_lock).
cached_file &current(const std::string &path, std::vector<std::string> *notes) {
  auto it = files.find(path);
  struct stat st;
  bool present = stat(path.c_str(), &st) == 0;
  if (it != files.end()) {
    const cached_file &e = it->second;
    // Unchanged, or still unreadable: nothing to read.
    if ((present && e.readable && e.id == id_of(st)) || (!present && !e.readable))
      return it->second;
  }
  cached_file &e = files[path];
  std::vector<std::string> all;
  read_file(path, &e, &all);
  // A fault is said once for each version of the file, an unreadable file once until it reads.
  for (const std::string &n : all)
    if (said.insert(e.readable ? std::to_string(e.serial) + ":" + n : n).second)
      notes->push_back(n);
  if (e.readable) said.erase("Withholding tables: cannot read " + path);
  return e;
}

// The table file of database db's company; "" when the database has no folder (never a file
// of the current directory).
std::string table_path(int32_t db) {
  char folder[1024];
  if (!db_folder(db, folder, sizeof folder - 1) || !folder[0]) return "";
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return path + wh_table_file;
}

std::string upper_code(const char *jurisdiction) {
  std::string code;
  for (const char *p = jurisdiction; p && *p && code.size() < 3; ++p) {
    char c = *p;
    if (c == ' ') break;
    code += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  return code;
}

}  // namespace

memory_module *wh_table_module(const wh_table &table) {
  memory_module *m = sb_alloc_module_to_fill(int32_t(sizeof table), 0, uint32_t(sizeof table));
  if (m) std::memcpy(m->record, &table, sizeof table);
  return m;
}

bool wh_table_of(const memory_module *module, wh_table *out) {
  if (!module || sb_module_check(module) != mmd_ok || module->block->capacity < sizeof *out)
    return false;
  std::memcpy(out, module->record, sizeof *out);
  return out->magic == wh_table_magic;
}

int64_t wh_file_reads() {
  return reads.load();
}

void wh_say_once(const std::string &key, const std::string &text) {
  {
    std::lock_guard<std::mutex> g(store_lock);
    if (!said.insert(key).second) return;
  }
  msg_show(msg_refusal, text.c_str());
}

extern "C" int32_t wh_load_table(int32_t db, const char *jurisdiction,
                                 const memory_module **federal, memory_module **state) {
  const std::string path = table_path(db), code = upper_code(jurisdiction);
  std::vector<std::string> notes;
  int32_t found = 0;
  if (path.empty()) {
    if (federal) *federal = nullptr;
    if (code != "FED" && state) *state = nullptr;
    wh_say_once("no folder " + std::to_string(db),
                "Withholding tables: database " + std::to_string(db) + " has no company folder");
    return 0;
  }
  {
    std::lock_guard<std::mutex> g(store_lock);
    cached_file &e = current(path, &notes);
    if (federal) *federal = e.federal;
    const wh_table *t = wh_find_table(e.tables, code.c_str());
    found = t ? 1 : 0;
    if (code != "FED" && state) {
      wh_table held;
      bool same = *state && t && wh_table_of(*state, &held) && held.file_serial == t->file_serial &&
                  std::strcmp(held.code, t->code) == 0;
      if (!same) *state = t ? wh_table_module(*t) : nullptr;
    }
    // An unknown jurisdiction of a file that reads is said once per version of the file.
    if (!t && e.readable && !e.tables.fault_line) {
      std::string n = "No withholding table for " + (code.empty() ? std::string("(none)") : code) +
                      " in " + path;
      if (said.insert(std::to_string(e.serial) + ":" + n).second) notes.push_back(n);
    }
  }
  for (const std::string &n : notes) msg_show(msg_refusal, n.c_str());
  return found;
}
