// Settings, rights, access masks and options of the signed-on user, read from the company's
// store and changed through it: the "USERPREFS" table of the current database, or the store of
// a folder where the database has no such table.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "global_block.h"
#include "rt/database.h"
#include "rt/string.h"
#include "rt/userprefs.h"
#include "secret.h"

namespace {

// Entry kinds of the table (field 1).
constexpr char kind_setting[] = "S";
constexpr char kind_right[] = "R";
constexpr char kind_access[] = "A";
constexpr char kind_options[] = "O";

std::mutex store_lock;
up_file *store = nullptr;  // the folder's store, null = none loaded
std::string store_folder;  // and its folder

// The folder of the current database, where its store's key lives; "" when unknown.
std::string company_folder() {
  char folder[1024];
  if (!db_folder(db_current(), folder, sizeof folder - 1)) return "";
  return folder;
}

std::string user_name() {
  const char *u = globals_block()->user_name;
  return std::string(u, strnlen(u, sizeof globals_block()->user_name));
}

bool usable(const char *s) {
  if (!s || !*s) return false;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p) {
    if (*p < 0x20) return false;
  }
  return true;
}

// The folder store's section of an entry: [settings], [settings ALICE], [rights ALICE],
// [access], [options ALICE].
std::string section_of(const char *kind, const std::string &user) {
  if (*kind == *kind_access) return "access";
  const char *word = *kind == *kind_right     ? "rights"
                     : *kind == *kind_options ? "options"
                                              : "settings";
  return user.empty() ? word : std::string(word) + " " + user;
}

// The value of one entry into out: up_ok, up_not_found, or up_no_store when neither the table
// nor a folder store is there. *folder (may be null) gets the folder of the store that answered.
int get_entry(const char *kind, const std::string &user, const std::string &key, char *out,
              int32_t max, std::string *folder = nullptr) {
  out[0] = 0;
  const char *parts[] = {kind, user.c_str(), key.c_str()};
  const int rc = up_keyed_get(db_current(), up_table_name, parts, 3, out, max);
  if (rc != up_no_store) {
    if (folder) *folder = company_folder();
    return rc;
  }
  std::lock_guard<std::mutex> g(store_lock);
  if (!store) return up_no_store;
  if (folder) *folder = store_folder;
  const bool access = *kind == *kind_access;
  const char *v =
      up_file_get(store, section_of(kind, user).c_str(), access ? user.c_str() : key.c_str());
  if (!v) return up_not_found;
  str_copy_lines(v, out, max);
  return up_ok;
}

int set_entry(const char *kind, const std::string &user, const std::string &key,
              const char *value) {
  // A secret is stored sealed under the key beside the store it goes to, or not at all.
  const bool secret = value && *kind == *kind_setting && up_secret_setting(key.c_str());
  std::string sealed;
  const char *parts[] = {kind, user.c_str(), key.c_str()};
  int rc;
  if (!secret || up_secret_seal(company_folder(), key.c_str(), value, &sealed)) {
    rc = up_keyed_set(db_current(), up_table_name, parts, 3, secret ? sealed.c_str() : value);
  } else {
    // No key for the database's store: refused there, never stored in the clear.
    char probe[2];
    rc = up_keyed_get(db_current(), up_table_name, parts, 3, probe, 1);
    if (rc != up_no_store) return up_io_error;
  }
  if (rc != up_no_store) return rc;
  std::lock_guard<std::mutex> g(store_lock);
  if (!store) return up_no_store;
  if (secret && !up_secret_seal(store_folder, key.c_str(), value, &sealed)) return up_io_error;
  const bool access = *kind == *kind_access;
  return up_file_set(store, section_of(kind, user).c_str(), access ? user.c_str() : key.c_str(),
                     secret ? sealed.c_str() : value);
}

// A setting of user (or the company's) into out: up_ok or up_not_found. A secret is opened
// from its sealed text; one still stored in the clear is sealed in its place as it is read.
int get_setting(const std::string &user, const char *key, char *out, int32_t max) {
  if (!up_secret_setting(key)) return get_entry(kind_setting, user, key, out, max);
  char stored[8192];
  std::string folder;
  const int rc = get_entry(kind_setting, user, key, stored, sizeof stored - 1, &folder);
  out[0] = 0;
  if (rc != up_ok) return rc;
  std::string value;
  bool sealed = true;
  if (up_secret_open(folder, key, stored, &value, &sealed)) {
    str_copy_lines(value.c_str(), out, max);
    if (!sealed && !value.empty()) set_entry(kind_setting, user, key, value.c_str());
  }
  up_secret_wipe(&value);
  up_secret_wipe(stored, sizeof stored);
  return rc;
}

std::string hex_text(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// A right, mask or options word of the signed-on user; 0 when none is stored (or nobody is
// signed on).
uint32_t user_word(const char *kind, const std::string &key) {
  const std::string user = user_name();
  if (user.empty()) return 0;
  char text[24];
  if (get_entry(kind, user, key, text, sizeof text - 1) != up_ok) return 0;
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 16));
}

int set_user_word(const char *user, const char *kind, const std::string &key, uint32_t bits) {
  if (!usable(user)) return up_bad_argument;
  return set_entry(kind, user, key, hex_text(bits).c_str());
}

std::string right_key(uint32_t rights_class, uint32_t item) {
  return std::to_string(rights_class) + " " + std::to_string(item);
}

}  // namespace

extern "C" {

char *up_setting(memory_module *defaults, int32_t scope, const char *key, char *out, int32_t max) {
  (void)defaults;
  if (!out || max < 0) return out;
  out[0] = 0;
  if (!usable(key)) return out;
  const std::string user = user_name();
  // The user's own setting wins, even an empty one.
  if (scope == -1 && !user.empty() && get_setting(user, key, out, max) == up_ok) return out;
  get_setting("", key, out, max);
  return out;
}

int32_t up_has_right(uint32_t rights_class, uint32_t item, uint32_t bit) {
  return (user_word(kind_right, right_key(rights_class, item)) & bit) ? 1 : 0;
}

int32_t up_has_access(uint32_t mask) {
  return (user_word(kind_access, "") & mask) ? 1 : 0;
}

int32_t up_option(uint32_t option_class, uint32_t bit) {
  return (user_word(kind_options, std::to_string(option_class)) & bit) ? 1 : 0;
}

void up_sign_on(const char *user) {
  global_block *gb = globals_block();
  str_copy(user ? user : "", gb->user_name, sizeof gb->user_name - 1);
}

int up_store_set(const char *user, const char *key, const char *value) {
  if (!usable(key) || (user && *user && !usable(user))) return up_bad_argument;
  return set_entry(kind_setting, user ? user : "", key, value);
}

int up_store_set_right(const char *user, uint32_t rights_class, uint32_t item, uint32_t bits) {
  return set_user_word(user, kind_right, right_key(rights_class, item), bits);
}

int up_store_set_access(const char *user, uint32_t mask) {
  return set_user_word(user, kind_access, "", mask);
}

int up_store_set_option(const char *user, uint32_t option_class, uint32_t bits) {
  return set_user_word(user, kind_options, std::to_string(option_class), bits);
}

int up_store_load(const char *folder) {
  if (!usable(folder)) return up_bad_argument;
  std::string path = std::string(folder) + "/" + up_store_file_name;
  up_file *f = up_file_open(path.c_str());
  if (!f) return up_io_error;
  std::lock_guard<std::mutex> g(store_lock);
  up_file_close(store);
  store = f;
  store_folder = folder;
  return up_ok;
}

void up_store_unload() {
  std::lock_guard<std::mutex> g(store_lock);
  up_file_close(store);
  store = nullptr;
  store_folder.clear();
}

}  // extern "C"
