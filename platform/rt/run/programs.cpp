// The registry of report programs: names and their entries, filled by the libraries that hold
// the programs when they load, and the start of a program by a command's first word.
#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "rt/run.h"
#include "rt/string.h"

namespace {

struct program {
  char name[run_name_max + 1];
  run_program_entry entry;
};

std::shared_mutex lock;
program programs[run_programs_max];
std::atomic<run_fallback_fn> fallback{nullptr};

bool sound_name(const char *name) {
  if (!name || !*name) return false;
  const size_t n = strnlen(name, run_name_max + 1);
  if (n > run_name_max) return false;
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(name[i]) <= ' ') return false;
  return true;
}

program *find(const char *name) {
  for (program &p : programs)
    if (p.entry && str_compare_nocase(p.name, name) == 0) return &p;
  return nullptr;
}

}  // namespace

extern "C" {

int32_t run_register_program(const char *name, run_program_entry entry) {
  if (!sound_name(name) || !entry) return run_bad_name;
  std::unique_lock<std::shared_mutex> g(lock);
  program *p = find(name);
  if (!p) {
    for (program &q : programs)
      if (!q.entry) {
        p = &q;
        break;
      }
  }
  if (!p) return run_table_full;
  std::strcpy(p->name, name);
  p->entry = entry;
  return run_ok;
}

int32_t run_unregister_program(const char *name) {
  if (!sound_name(name)) return run_bad_name;
  std::unique_lock<std::shared_mutex> g(lock);
  program *p = find(name);
  if (!p) return run_not_found;
  *p = program{};
  return run_ok;
}

run_program_entry run_find_program(const char *name) {
  if (!sound_name(name)) return nullptr;
  std::shared_lock<std::shared_mutex> g(lock);
  const program *p = find(name);
  return p ? p->entry : nullptr;
}

int32_t run_start(const char *command, int32_t *result) {
  if (!command) return run_bad_name;
  while (*command == ' ') ++command;
  const char *end = command;
  while (*end && *end != ' ') ++end;
  if (end == command || end - command > run_name_max) return run_bad_name;
  const std::string name(command, end);
  while (*end == ' ') ++end;
  const run_program_entry entry = run_find_program(name.c_str());
  if (!entry) {
    const run_fallback_fn f = fallback.load();
    int32_t r = 0;
    if (!f || f(name.c_str(), end, &r) != run_ok) return run_not_found;
    if (result) *result = r;
    return run_ok;
  }
  // The program runs outside the lock: it may register others, or run another program.
  const int32_t r = entry(end);
  if (result) *result = r;
  return run_ok;
}

void run_set_fallback(run_fallback_fn f) {
  fallback.store(f);
}

}  // extern "C"
