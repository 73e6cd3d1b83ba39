// Waits, signals, the data-connection check and the file picker.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "rt/error.h"
#include "rt/sysbase.h"

namespace {

constexpr int beep_signals = 32;  // signals above are counted with the last one
std::atomic<uint32_t> beeps[beep_signals];
std::atomic<sb_beep_fn> beep_backend{nullptr};

std::mutex folder_lock;
std::string data_folder;

// Clamps any number to a valid index of beeps: -4 gives 0 and 40 gives 31.
int beep_slot(int32_t n) {
  return n < 0 ? 0 : n >= beep_signals ? beep_signals - 1 : n;
}

}  // namespace

extern "C" {

void sb_sleep(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {
std::atomic<int32_t> out_column{0}, out_line{0};
}  // namespace

void sb_gotoxy(int32_t column, int32_t line) {
  // -1 keeps a coordinate as it is; other values are stored unchecked.
  if (column != -1) out_column = column;
  if (line != -1) out_line = line;
}

void sb_getxy(int32_t *column, int32_t *line) {
  if (column) *column = out_column;
  if (line) *line = out_line;
}

void sb_pause(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void sb_beep(int32_t n) {
  beeps[beep_slot(n)].fetch_add(1, std::memory_order_relaxed);
  // The pointer is loaded once, so the one tested is the one called even if another thread
  // replaces it meanwhile. The backend receives n as given, not the clamped slot.
  if (sb_beep_fn fn = beep_backend.load()) fn(n);
}

uint32_t sb_beep_count(int32_t n) {
  return beeps[beep_slot(n)].load();
}

void sb_beep_reset() {
  for (auto &b : beeps) b.store(0);
}

void sb_set_beep_backend(sb_beep_fn fn) {
  beep_backend.store(fn);
}

void sb_set_data_folder(const char *folder) {
  std::lock_guard<std::mutex> g(folder_lock);
  // Null is stored as an empty name, which sb_net_ok takes as no folder to check.
  data_folder = folder ? folder : "";
}

int sb_net_ok() {
  std::string folder;
  {
    // Only the copy is made under the lock; the file system calls below can be slow on a network
    // share and would otherwise hold up sb_set_data_folder.
    std::lock_guard<std::mutex> g(folder_lock);
    folder = data_folder;
  }
  if (folder.empty()) return 1;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  // Being there is not enough: a folder that this process may read but not write also counts as no
  // connection.
  return access(folder.c_str(), R_OK | W_OK | X_OK) == 0 ? 1 : 0;
}

int sb_pick_file(char *out, const char *initial, int32_t mode, const char *extension) {
  if (!out) return 0;
  // With extension "TXT", initial "a.txt" and mode 2 the question reads "Select file (*.TXT):
  // a.txt [mode 2]". Scripted answers are matched against parts of this text, so its wording
  // matters to tests.
  std::string question = "Select file";
  if (extension && *extension) question += std::string(" (*.") + extension + ")";
  if (initial && *initial) question += std::string(": ") + initial;
  question += " [mode " + std::to_string(mode) + "]";
  return msg_answer(msg_kind_pick_file, static_cast<uint32_t>(mode), question.c_str(), out,
                    sb_path_max);
}

}  // extern "C"
