// The installation: the System Defaults record, site keys, the seed installation, and the
// settings of this workstation.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "global_block.h"
#include "platform/win/process.h"
#include "rt/access.h"
#include "rt/string.h"
#include "rt/userprefs.h"

namespace {

std::atomic<memory_module *> system_defaults{nullptr};

std::mutex station_lock;
std::string station_folder;  // "" = the user's configuration folder
up_file *station_file = nullptr;
std::string station_path;

constexpr char station_file_name[] = "STATION.TXT";

std::string folder_now() {
  if (!station_folder.empty()) return station_folder;
  char config[300];
  if (win_special_folder(win_folder_config, config, sizeof config) != 0) return "";
  return std::string(config) + "/vanta";
}

// The workstation's file, opened on first use (and again when the folder changes).
up_file *station_store() {
  std::string folder = folder_now();
  if (folder.empty()) return nullptr;
  std::string path = folder + "/" + station_file_name;
  if (station_file && path == station_path) return station_file;
  up_file_close(station_file);
  station_file = nullptr;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);  // a first start has no folder yet
  station_file = up_file_open(path.c_str());
  station_path = path;
  return station_file;
}

// The station's id names the section of its other settings: the id itself is kept in the
// section of no id, where a start that knows no id yet finds it.
bool is_station_id_key(const char *key) {
  return key && str_compare_nocase(key, "STATION ID") == 0;
}

std::string station_section(const char *key) {
  if (is_station_id_key(key)) return "station";
  const char *id = globals_block()->station_id;
  std::string s(id, strnlen(id, sizeof globals_block()->station_id));
  return s.empty() ? std::string("station") : "station " + s;
}

}  // namespace

extern "C" {

void acc_defaults_loaded(memory_module *record) {
  system_defaults.store(record);
}

int32_t acc_site_is(const char *site_key) {
  if (!site_key || !*site_key) return 0;
  char keys[200];
  up_setting(nullptr, 0, "SITE KEY", keys, sizeof keys - 1);
  str_upper(keys);
  char want[64];
  str_copy(site_key, want, sizeof want - 1);
  str_upper(want);
  return str_list_has(keys, want);
}

int32_t acc_is_seed_install(int32_t) {
  if (globals_block()->install_flags & gb_install_seed) return 1;
  char text[4];
  up_setting(nullptr, 0, "SEED INSTALL", text, sizeof text - 1);
  return (text[0] == 'Y' || text[0] == 'y') ? 1 : 0;
}

char *acc_station_get(const char *key, char *out, int32_t max) {
  if (!out || max < 0) return out;
  out[0] = 0;
  if (!key || !*key) return out;
  std::lock_guard<std::mutex> g(station_lock);
  up_file *f = station_store();
  const char *v = f ? up_file_get(f, station_section(key).c_str(), key) : nullptr;
  if (v) str_copy_lines(v, out, max);
  return out;
}

int32_t acc_station_set(const char *key, const char *value) {
  if (!key || !*key) return up_bad_argument;
  std::lock_guard<std::mutex> g(station_lock);
  up_file *f = station_store();
  if (!f) return up_io_error;
  return up_file_set(f, station_section(key).c_str(), key, value);
}

void acc_load_station_id() {
  char id[sizeof globals_block()->station_id];
  acc_station_get("STATION ID", id, int32_t(sizeof id) - 1);
  global_block *g = globals_block();
  std::memcpy(g->station_id, id, sizeof id);
}

void acc_set_station_folder(const char *folder) {
  std::lock_guard<std::mutex> g(station_lock);
  station_folder = folder ? folder : "";
}

}  // extern "C"
