// Stored prompt defaults and next document numbers, in a file per company read fresh for every
// lookup and rewritten whole under its lock for every store.
#include <cstring>
#include <mutex>
#include <string>

#include "rt/database.h"
#include "rt/screenmods.h"
#include "rt/string.h"
#include "rt/userprefs.h"

namespace {

std::mutex lock;
up_file *files[db_highest + 1];
std::string paths[db_highest + 1];

// The store of database db, opened on first use and again when the folder changed.
up_file *store_of(int32_t db) {
  if (db < 0 || db > db_highest) return nullptr;
  char folder[300];
  if (!db_folder(db, folder, sizeof folder - 1)) return nullptr;
  std::string path = std::string(folder) + "/" + smod_file_name;
  if (files[db] && paths[db] == path) {
    if (up_file_reload(files[db]) != up_ok) return nullptr;
    return files[db];
  }
  up_file_close(files[db]);
  files[db] = up_file_open(path.c_str());
  paths[db] = path;
  return files[db];
}

bool usable(const char *s) {
  return s && *s;
}
bool no_tab(const char *s) {
  return !s || !std::strchr(s, '\t');
}

// Label, variant and station make the key; a tab cannot stand in any of them.
std::string key_of(const char *label, int32_t variant, const char *station) {
  return std::string(label) + "\t" + std::to_string(variant) + "\t" + (station ? station : "");
}

char *read_entry(int32_t db, const char *screen, const char *label, int32_t variant,
                 const char *station, char *out, int32_t max) {
  if (!out || max < 0) return out;
  out[0] = 0;
  if (!usable(screen) || !usable(label) || !no_tab(label) || !no_tab(station)) return out;
  std::lock_guard<std::mutex> g(lock);
  up_file *f = store_of(db);
  const char *v = f ? up_file_get(f, screen, key_of(label, variant, station).c_str()) : nullptr;
  if (v) str_copy_lines(v, out, max);
  return out;
}

int32_t write_entry(int32_t db, const char *screen, const char *label, int32_t variant,
                    const char *station, const char *value) {
  if (!usable(screen) || !usable(label) || !no_tab(label) || !no_tab(station))
    return up_bad_argument;
  std::lock_guard<std::mutex> g(lock);
  up_file *f = store_of(db);
  if (!f) return up_no_store;
  return up_file_set(f, screen, key_of(label, variant, station).c_str(),
                     value && *value ? value : nullptr);
}

}  // namespace

extern "C" {

char *smod_next_number(int32_t db, const char *screen, const char *label, int32_t variant,
                       const char *station, char *out, int32_t max) {
  return read_entry(db, screen, label, variant, station, out, max);
}

int32_t smod_store_number(int32_t db, const char *screen, const char *label, int32_t variant,
                          const char *station, const char *value) {
  return write_entry(db, screen, label, variant, station, value);
}

char *smod_text_block(int32_t db, const char *screen, const char *label, int32_t variant,
                      const char *station, char *out, int32_t max) {
  return read_entry(db, screen, label, variant, station, out, max);
}

int32_t smod_store_text(int32_t db, const char *screen, const char *label, int32_t variant,
                        const char *station, const char *text) {
  return write_entry(db, screen, label, variant, station, text);
}

}  // extern "C"
