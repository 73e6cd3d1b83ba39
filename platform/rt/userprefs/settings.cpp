// Settings, rights, access masks and options of the signed-on user, read from the company's
// store and changed through it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "global_block.h"
#include "rt/string.h"
#include "rt/userprefs.h"

namespace {

std::mutex store_lock;
up_file *store = nullptr;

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

// Runs fn on the loaded store under the lock; up_no_store when there is none.
template <typename Fn>
int with_store(Fn fn) {
  std::lock_guard<std::mutex> g(store_lock);
  if (!store) return up_no_store;
  return fn(store);
}

uint32_t hex_value(const char *text) {
  if (!text) return 0;
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 16));
}

std::string hex_text(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

uint32_t user_word(const char *section_kind, const std::string &key) {
  std::string user = user_name();
  uint32_t v = 0;
  with_store([&](up_file *f) {
    std::string section = *section_kind ? std::string(section_kind) + " " + user : "access";
    v = hex_value(up_file_get(f, section.c_str(), *section_kind ? key.c_str() : user.c_str()));
    return up_ok;
  });
  return v;
}

int set_user_word(const char *user, const char *section_kind, const std::string &key,
                  uint32_t bits) {
  if (!usable(user)) return up_bad_argument;
  return with_store([&](up_file *f) {
    std::string section = *section_kind ? std::string(section_kind) + " " + user : "access";
    std::string value = hex_text(bits);
    return up_file_set(f, section.c_str(), *section_kind ? key.c_str() : user, value.c_str());
  });
}

}  // namespace

extern "C" {

char *up_setting(memory_module *defaults, int32_t scope, const char *key, char *out, int32_t max) {
  (void)defaults;
  if (!out || max < 0) return out;
  out[0] = 0;
  if (!key || !*key) return out;
  std::string user = user_name();
  with_store([&](up_file *f) {
    const char *v = nullptr;
    if (scope == -1 && !user.empty()) v = up_file_get(f, ("settings " + user).c_str(), key);
    if (!v) v = up_file_get(f, "settings", key);
    if (v) str_copy_lines(v, out, max);
    return up_ok;
  });
  return out;
}

int32_t up_has_right(uint32_t rights_class, uint32_t item, uint32_t bit) {
  std::string key = std::to_string(rights_class) + " " + std::to_string(item);
  return (user_word("rights", key) & bit) ? 1 : 0;
}

int32_t up_has_access(uint32_t mask) {
  return (user_word("", "") & mask) ? 1 : 0;
}

int32_t up_option(uint32_t option_class, uint32_t bit) {
  return (user_word("options", std::to_string(option_class)) & bit) ? 1 : 0;
}

int up_store_load(const char *folder) {
  if (!usable(folder)) return up_bad_argument;
  std::string path = std::string(folder) + "/" + up_store_file_name;
  up_file *f = up_file_open(path.c_str());
  if (!f) return up_io_error;
  std::lock_guard<std::mutex> g(store_lock);
  up_file_close(store);
  store = f;
  return up_ok;
}

void up_store_unload() {
  std::lock_guard<std::mutex> g(store_lock);
  up_file_close(store);
  store = nullptr;
}

void up_sign_on(const char *user) {
  global_block *gb = globals_block();
  str_copy(user ? user : "", gb->user_name, sizeof gb->user_name - 1);
}

int up_store_set(const char *user, const char *key, const char *value) {
  if (!usable(key) || (user && *user && !usable(user))) return up_bad_argument;
  return with_store([&](up_file *f) {
    std::string section = user && *user ? std::string("settings ") + user : "settings";
    return up_file_set(f, section.c_str(), key, value);
  });
}

int up_store_set_right(const char *user, uint32_t rights_class, uint32_t item, uint32_t bits) {
  return set_user_word(user, "rights", std::to_string(rights_class) + " " + std::to_string(item),
                       bits);
}

int up_store_set_access(const char *user, uint32_t mask) {
  return set_user_word(user, "", "", mask);
}

int up_store_set_option(const char *user, uint32_t option_class, uint32_t bits) {
  return set_user_word(user, "options", std::to_string(option_class), bits);
}

}  // extern "C"
