// A stand-in screen-program module for the loading tests: built once under a library name of
// the table (it registers itself when loaded) and once under a name the table does not hold.
#include "rt/sysbase.h"

#ifdef TEST_MODULE_REGISTERS
namespace {

int32_t ping(const char *argument) {
  return argument && argument[0] == '!' ? 7 : 1;
}

const sb_export exports[] = {{1, "ping", ping}};

struct registrar {
  registrar() { sb_register_exports(lib_job, "job", exports, 1); }
  ~registrar() { sb_unregister_exports(lib_job); }
} registered;

}  // namespace
#endif

extern "C" int test_module_marker() {
  return 1;
}
