// Database files through the record engine's hooks, and the folder each company's run-time
// stores live in.
#include <mutex>
#include <string>

#include "rt/database.h"

namespace {

std::mutex lock;
db_hooks hooks{};
std::string folders[db_highest + 1];

constexpr int32_t default_name_max = 259;  // a 260-byte buffer when the caller gives 0

// Copies the table under the lock so that the hooks themselves run with it free. A hook that
// called back into these functions, say db_set_folder, would otherwise lock the same mutex twice.
db_hooks current_hooks() {
  std::lock_guard<std::mutex> g(lock);
  return hooks;
}

}  // namespace

extern "C" {

void db_set_hooks(const db_hooks *h) {
  std::lock_guard<std::mutex> g(lock);
  hooks = h ? *h : db_hooks{};
}

char *db_file_name(int32_t n, char *buffer, int32_t max) {
  if (!buffer) return buffer;
  if (max <= 0) max = default_name_max;
  buffer[0] = 0;
  db_hooks h = current_hooks();
  if (n < 1 || n > db_highest || !h.file_name) return buffer;
  // A hook that fails may have left part of a name behind.
  if (!h.file_name(n, buffer, max)) buffer[0] = 0;
  return buffer;
}

int32_t db_load_tabledef(int32_t n, const char *table, const char *library) {
  db_hooks h = current_hooks();
  if (n < 1 || n > db_highest || !table || !h.load_tabledef) return 0;
  return h.load_tabledef(n, table, library ? library : "");
}

int32_t db_open_company(const char *company, const char *location) {
  db_hooks h = current_hooks();
  if (!company || !h.open_company) return 0;
  int32_t n = h.open_company(company, location ? location : "");
  return n >= 1 && n <= db_highest ? n : 0;
}

void db_company_reset() {}

void db_set_folder(int32_t n, const char *folder) {
  if (n < 0 || n > db_highest) return;
  std::lock_guard<std::mutex> g(lock);
  folders[n] = folder ? folder : "";
}

int32_t db_folder(int32_t n, char *out, int32_t max) {
  if (!out || max < 1) return 0;
  out[0] = 0;
  if (n < 0 || n > db_highest) return 0;
  std::string folder;
  {
    std::lock_guard<std::mutex> g(lock);
    // Copied out and the lock released before db_file_name below, which takes the same lock.
    folder = folders[n];
  }
  if (folder.empty()) {
    char name[default_name_max + 1];
    db_file_name(n, name, default_name_max);
    std::string path = name;
    // Without a folder of its own the database takes the directory of its file: /data/x.db gives
    // /data, and /x.db gives / instead of an empty text.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return 0;
    folder = slash == 0 ? "/" : path.substr(0, slash);
  }
  // A folder that is too long is refused, not cut, and out stays empty. max leaves out the
  // terminator, so out needs max + 1 bytes.
  if (folder.size() > static_cast<size_t>(max)) return 0;
  folder.copy(out, folder.size());
  out[folder.size()] = 0;
  return 1;
}

}  // extern "C"
