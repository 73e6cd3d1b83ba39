// The export registry: what each deliverable registered when it loaded, calls by function
// number and by name through it, and the loading of screen-program modules whose file names
// are built from the library table only.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "pws.h"
#include "rt/error.h"
#include "rt/run.h"
#include "rt/string.h"
#include "rt/sysbase.h"

namespace {

struct registration {
  bool used = false;                 // the library registered itself
  const sb_export *table = nullptr;  // its exports
  uint32_t count = 0;
};

std::shared_mutex registry_lock;
registration registry[lib_table_count];
sb_missing_export_fn missing_fns[lib_table_count];  // under registry_lock

std::mutex load_lock;  // one module load at a time; also guards module_folder
std::string module_folder;
void *module_handles[lib_table_count];

int table_index(int32_t id) {
  for (uint32_t i = 0; i < lib_table_count; ++i) {
    if (lib_table[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

bool table_sound(const sb_export *table, uint32_t count) {
  if (!table && count) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!table[i].name || !*table[i].name || !table[i].fn) return false;
    for (uint32_t j = 0; j < i; ++j) {
      if (table[j].ordinal == table[i].ordinal || std::strcmp(table[j].name, table[i].name) == 0)
        return false;
    }
  }
  return true;
}

// Loads the module of table entry index from the module folder. The file name comes from the
// library table, never from what a caller passed. True when it registered itself.
bool load_module(int index) {
  const lib_entry &lib = lib_table[index];
  if (lib.kind != lib_kind_module) return false;
  std::lock_guard<std::mutex> g(load_lock);
  {
    std::shared_lock<std::shared_mutex> r(registry_lock);
    if (registry[index].used) return true;  // another thread loaded it meanwhile
  }
  if (module_folder.empty() || module_handles[index]) return false;
  std::string path = module_folder + "/lib" + lib.name + ".so";
  void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return false;
  std::shared_lock<std::shared_mutex> r(registry_lock);
  if (!registry[index].used) {
    r.unlock();
    dlclose(h);
    return false;
  }
  module_handles[index] = h;
  return true;
}

// The export of (library table index, ordinal or name); loads a module once when needed. The
// entry lives in the registered table, which stays alive while registered.
const sb_export *find_export(int index, int32_t ordinal, const char *name, int *why) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      std::shared_lock<std::shared_mutex> r(registry_lock);
      const registration &reg = registry[index];
      if (reg.used) {
        for (uint32_t i = 0; i < reg.count; ++i) {
          const sb_export &e = reg.table[i];
          if (name ? std::strcmp(e.name, name) == 0 : e.ordinal == ordinal) return &e;
        }
        *why = sb_no_export;
        return nullptr;
      }
    }
    if (attempt == 0 && !load_module(index)) break;
  }
  *why = sb_no_library;
  return nullptr;
}

// Calls fn with argument, which it also finds in the thread's work space while it runs.
int32_t call_with_argument(sb_export_fn fn, const char *argument) {
  PWS *pws = trace_current_pws();
  if (!pws) return fn(argument);
  // The argument may be func_arg itself, or part of it: copied aside first.
  char saved[sizeof pws->func_arg], lent[sizeof pws->func_arg];
  std::memcpy(saved, pws->func_arg, sizeof saved);
  std::strncpy(lent, argument, sizeof lent - 1);
  lent[sizeof lent - 1] = 0;
  std::memcpy(pws->func_arg, lent, sizeof lent);
  const uintptr_t a = reinterpret_cast<uintptr_t>(argument);
  const uintptr_t f = reinterpret_cast<uintptr_t>(pws->func_arg);
  const bool inside = a >= f && a < f + sizeof pws->func_arg;
  int32_t r = fn(inside ? lent : argument);
  std::memcpy(pws->func_arg, saved, sizeof saved);
  return r;
}

}  // namespace

extern "C" {

int sb_register_exports(uint16_t library, const char *name, const sb_export *table,
                        uint32_t count) {
  int index = table_index(library);
  if (index < 0 || !name || str_compare_nocase(name, lib_table[index].name) != 0 ||
      !table_sound(table, count))
    return sb_bad_table;
  std::unique_lock<std::shared_mutex> w(registry_lock);
  registry[index] = registration{true, table, count};
  return sb_ok;
}

int sb_unregister_exports(uint16_t library) {
  int index = table_index(library);
  if (index < 0) return sb_no_library;
  std::unique_lock<std::shared_mutex> w(registry_lock);
  if (!registry[index].used) return sb_no_library;
  registry[index] = registration{};
  return sb_ok;
}

const lib_entry *sb_library_by_name(const char *name) {
  if (!name || !*name) return nullptr;
  size_t len = std::strlen(name);
  if (len > 64) return nullptr;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == '/' || c == '\\' || c == ':') return nullptr;
  }
  std::string bare(name, len);
  if (len > 4 && str_compare_nocase(bare.c_str() + len - 4, ".dll") == 0) bare.resize(len - 4);
  for (uint32_t i = 0; i < lib_table_count; ++i) {
    if (str_compare_nocase(bare.c_str(), lib_table[i].name) == 0) return &lib_table[i];
  }
  return nullptr;
}

int sb_call_number(int16_t entry_class, int16_t library, int16_t ordinal, const char *argument,
                   int32_t *result) {
  if (entry_class == lib_class_program) {
    // The argument names the report program and gives its arguments.
    int32_t r = 0;
    if (run_start(argument ? argument : "", &r) == run_ok) {
      if (result) *result = r;
      return sb_ok;
    }
    char name[run_name_max + 1] = {};
    if (argument) std::sscanf(argument, "%31s", name);
    char text[160];
    std::snprintf(text, sizeof text, "Report program \"%s\" is not available (function %d,%d,%d).",
                  name, entry_class, library, ordinal);
    msg_show(msg_notice, text);
    return sb_refused;
  }
  if (entry_class != lib_class_export) return sb_no_library;
  int index = table_index(library);
  if (index < 0) return sb_no_library;
  int why = sb_ok;
  const sb_export *e = find_export(index, ordinal, nullptr, &why);
  if (!e) return why;
  int32_t r = call_with_argument(e->fn, argument ? argument : "");
  if (result) *result = r;
  return sb_ok;
}

int sb_call_export_result(const char *library, const char *export_name, const char *argument,
                          int32_t *result) {
  const lib_entry *lib = sb_library_by_name(library);
  if (!lib) return sb_no_library;
  int index = static_cast<int>(lib - lib_table);
  int why = sb_ok;
  if (!export_name || !*export_name) {
    // Only whether the library is there: a name that no table holds finds nothing.
    find_export(index, -1, "", &why);
    return why == sb_no_export ? sb_ok : why;
  }
  const sb_export *e = find_export(index, 0, export_name, &why);
  if (!e) {
    if (why == sb_no_export) {
      sb_missing_export_fn fn = nullptr;
      {
        std::shared_lock<std::shared_mutex> r(registry_lock);
        fn = missing_fns[index];
      }
      if (fn) fn(export_name);
    }
    return why;
  }
  int32_t r = call_with_argument(e->fn, argument ? argument : "");
  if (result) *result = r;
  return sb_ok;
}

void sb_set_missing_export(uint16_t library, sb_missing_export_fn fn) {
  const int index = table_index(library);
  if (index < 0) return;
  std::unique_lock<std::shared_mutex> w(registry_lock);
  missing_fns[index] = fn;
}

int sb_export_ordinal(uint16_t library, const char *export_name, uint16_t *ordinal) {
  const int index = table_index(library);
  if (index < 0) return sb_no_library;
  int why = sb_ok;
  // No table holds an empty name: that only tells whether the library is there.
  const sb_export *e = find_export(index, 0, export_name ? export_name : "", &why);
  if (!e) return why;
  if (ordinal) *ordinal = e->ordinal;
  return sb_ok;
}

int sb_run_function(PWS *pws) {
  if (!pws) return sb_no_library;
  char argument[sizeof pws->func_arg];
  std::memcpy(argument, pws->func_arg, sizeof argument);
  argument[sizeof argument - 1] = 0;
  const int16_t f1 = pws->func_num[0], f2 = pws->func_num[1], f3 = pws->func_num[2];
  int32_t result = 0;
  int r = sb_call_number(f1, f2, f3, argument, &result);
  pws->func_result = result;  // the idle and keypress runs look at it
  if (r == sb_no_library || r == sb_no_export) {
    char text[80];
    std::snprintf(text, sizeof text, "Function %d,%d,%d is not available.", f1, f2, f3);
    msg_show(msg_notice, text);
  }
  pws->func_busy = 0;
  return r;
}

int sb_run_program() {
  PWS *pws = trace_current_pws();
  if (!pws) return sb_refused;
  char command[sizeof pws->func_arg];
  std::memcpy(command, pws->func_arg, sizeof command);
  command[sizeof command - 1] = 0;
  if (run_start(command, nullptr) == run_ok) return sb_ok;
  msg_show(msg_notice, (std::string("?Can't run ") + command).c_str());
  return sb_refused;
}

int sb_call_export(const char *library, const char *export_name, const char *argument) {
  return sb_call_export_result(library, export_name, argument, nullptr);
}

void sb_set_module_folder(const char *folder) {
  std::lock_guard<std::mutex> g(load_lock);
  module_folder = folder ? folder : "";
}

}  // extern "C"
