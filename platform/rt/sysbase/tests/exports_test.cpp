// The export registry: calls by function number and by name, what is refused, and that a
// library name taken from data never loads anything but our own registered modules.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rt/run.h"
#include "rt/sysbase.h"
#include "testsupport/script_guard.h"
#include "testsupport/thread_pws.h"

namespace {

// Shared between the handlers and the tests: a handler stores the text it was called with here and
// the test reads it after the call. It keeps its value from one test to the next, so a test clears
// it before the call it wants to observe.
std::string last_argument;
// The return values 11 here and 22 in the other handler differ so that a result tells which export
// ran.
int32_t handler_terms(const char *a) {
  last_argument = a;
  return 11;
}
int32_t handler_file(const char *) {
  return 22;
}

// The ordinals leave gaps on purpose for the cases below: 4 and 77 match nothing. The registry
// keeps a pointer to this array and not a copy, so it has to outlive the registration.
const sb_export billing_exports[] = {{3, "terms", handler_terms}, {9, "file", handler_file}};

// Registers a small billing table for the test and takes it away afterwards.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sb_register_exports(lib_billing, "BILLING", billing_exports, 2), sb_ok);
  }
  // The registry is process-wide, so an entry left behind would still answer calls in later tests.
  void TearDown() override { sb_unregister_exports(lib_billing); }
  ScriptGuard guard;
};

}  // namespace

TEST_F(Registry, CallsByNumber) {
  struct Case {
    int16_t cls, library, ordinal;
    int result;
    int32_t value;
  };
  const Case cases[] = {
      {0, lib_billing, 3, sb_ok, 11},
      {0, lib_billing, 9, sb_ok, 22},
      {0, lib_billing, 4, sb_no_export, -1},
      {0, lib_quote, 3, sb_no_library, -1},  // in the table, not registered
      {0, 999, 3, sb_no_library, -1},        // no such id
      {0, -2, 3, sb_no_library, -1},
      {7, lib_billing, 3, sb_no_library, -1},  // no such entry class
  };
  for (const auto &c : cases) {
    // Starts at -1, which neither handler returns, so the refused cases also show that the result
    // is left unwritten when no export ran.
    int32_t value = -1;
    EXPECT_EQ(sb_call_number(c.cls, c.library, c.ordinal, "x", &value), c.result)
        << c.cls << "," << c.library << "," << c.ordinal;
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(Registry, ExportOrdinalsByName) {
  struct Case {
    uint16_t library;
    const char *name;
    int result;
    uint16_t ordinal;
  };
  const Case cases[] = {
      {lib_billing, "terms", sb_ok, 3},        {lib_billing, "file", sb_ok, 9},
      {lib_billing, "Terms", sb_no_export, 0},  // export names keep their case
      {lib_billing, "", sb_no_export, 0},      {lib_billing, nullptr, sb_no_export, 0},
      {lib_quote, "terms", sb_no_library, 0},  // in the table, not registered
      {lib_quote, "", sb_no_library, 0},       {999, "terms", sb_no_library, 0},
  };
  // A null name is looked up as an empty one. Registration refuses empty export names, so with the
  // library present both end in sb_no_export and the ordinal stays 0.
  for (const auto &c : cases) {
    uint16_t ordinal = 0;
    EXPECT_EQ(sb_export_ordinal(c.library, c.name, &ordinal), c.result)
        << c.library << "!" << (c.name ? c.name : "(null)");
    EXPECT_EQ(ordinal, c.ordinal);
  }
  // The ordinal pointer may be null when the caller wants just the status.
  EXPECT_EQ(sb_export_ordinal(lib_billing, "file", nullptr), sb_ok);
}

TEST_F(Registry, ProgramClassIsRefusedWithAMessage) {
  // For the program class the library and ordinal select nothing; they appear just in the message,
  // here as 5 and 12. The empty argument names no program to start, so the call ends in that
  // message.
  EXPECT_EQ(sb_call_number(lib_class_program, 5, 12, "", nullptr), sb_refused);
  EXPECT_NE(msg_log_find("(function 1,5,12)"), -1);
}

TEST_F(Registry, CallsByNameAreCaseBlindForTheLibrary) {
  struct Case {
    const char *library, *export_name;
    int result;
  };
  // The library name is matched without regard to case after a trailing .dll is cut off, while the
  // export name must match exactly. An empty export name asks whether the library is there and
  // runs no handler. Names holding a slash, backslash or colon are turned away before the table is
  // searched.
  const Case cases[] = {
      {"billing", "terms", sb_ok},
      {"BILLING", "terms", sb_ok},
      {"Billing.DLL", "file", sb_ok},
      {"billing", "Terms", sb_no_export},
      {"billing", "quantity", sb_no_export},
      {"billing", "", sb_ok},
      {"quote", "", sb_no_library},
      {"sitecode", "inventory_si_tanfel", sb_no_library},
      {"nosuchlib", "terms", sb_no_library},
      {"", "terms", sb_no_library},
      {nullptr, "terms", sb_no_library},
      {"../billing", "terms", sb_no_library},
      {"C:\\billing", "terms", sb_no_library},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(sb_call_export(c.library, c.export_name, "arg"), c.result)
        << (c.library ? c.library : "(null)") << "!" << c.export_name;
  }
  int32_t value = 0;
  last_argument.clear();
  EXPECT_EQ(sb_call_export_result("billing", "terms", "CASH", &value), sb_ok);
  EXPECT_EQ(value, 11);
  EXPECT_EQ(last_argument, "CASH");
  // A null argument reaches the handler as an empty string, so handlers need no null test for it.
  EXPECT_EQ(sb_call_export_result("billing", "terms", nullptr, &value), sb_ok);
  EXPECT_EQ(last_argument, "");
}

TEST(RegistryTables, BadRegistrationsAreRefusedWhole) {
  const sb_export twice_ordinal[] = {{1, "a", handler_file}, {1, "b", handler_file}};
  const sb_export twice_name[] = {{1, "a", handler_file}, {2, "a", handler_file}};
  const sb_export no_fn[] = {{1, "a", nullptr}};
  const sb_export no_name[] = {{1, nullptr, handler_file}};
  const sb_export empty_name[] = {{1, "", handler_file}};
  const sb_export good[] = {{1, "a", handler_file}};
  struct Case {
    uint16_t id;
    const char *name;
    const sb_export *table;
    uint32_t count;
  };
  // The first five rows break the table itself; the others give a name that does not belong to the
  // id, no name, an unknown id, or a null table with a count of 1.
  const Case cases[] = {
      {lib_quote, "quote", twice_ordinal, 2}, {lib_quote, "quote", twice_name, 2},
      {lib_quote, "quote", no_fn, 1},         {lib_quote, "quote", no_name, 1},
      {lib_quote, "quote", empty_name, 1},    {lib_quote, "ordering", good, 1},
      {lib_quote, nullptr, good, 1},          {998, "quote", good, 1},
      {lib_quote, "quote", nullptr, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(sb_register_exports(c.id, c.name, c.table, c.count), sb_bad_table);
    // The checks run before the registry is written, so a refused table leaves the library
    // unregistered and even its well-formed entry "a" cannot be called.
    EXPECT_EQ(sb_call_export("quote", "a", ""), sb_no_library);
  }
  EXPECT_EQ(sb_register_exports(lib_quote, "QUOTE", good, 1), sb_ok);
  EXPECT_EQ(sb_call_export("quote", "a", ""), sb_ok);
  EXPECT_EQ(sb_unregister_exports(lib_quote), sb_ok);
  // The second removal finds the slot already cleared and reports that instead of passing
  // silently.
  EXPECT_EQ(sb_unregister_exports(lib_quote), sb_no_library);
}

TEST(RegistryTables, EveryTableNameIsFoundAndIdsAreUnique) {
  for (uint32_t i = 0; i < lib_table_count; ++i) {
    const lib_entry *e = sb_library_by_name(lib_table[i].name);
    // Has to stop the test here, as the next line reads through the pointer.
    ASSERT_NE(e, nullptr) << lib_table[i].name;
    EXPECT_EQ(e->id, lib_table[i].id);
    // Lookup by id returns the first match, so a repeated id would make the later library
    // unreachable by number.
    for (uint32_t j = 0; j < i; ++j) EXPECT_NE(lib_table[j].id, lib_table[i].id);
  }
  EXPECT_EQ(sb_library_by_name("_seedcnd")->id, lib_seedcnd);
}

// Loading screen-program modules from the module folder.
TEST(ModuleLoading, OnlyRegisteredNamesAreEverLoaded) {
  const std::string dir = SYSBASE_MODULE_DIR;
  const std::string notalib = dir + "/libnotalib.so";
  const std::string job = dir + "/libjob.so";

  sb_set_module_folder(nullptr);
  EXPECT_EQ(sb_call_export("job", "ping", ""), sb_no_library);  // no folder: nothing loads
  // RTLD_NOLOAD yields a handle just for an object already in the process, so this checks that
  // nothing was loaded without loading it. It relies on no earlier test having loaded the job
  // module.
  EXPECT_EQ(dlopen(job.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

  sb_set_module_folder(dir.c_str());
  // A name that no table holds is never a file to load, even when such a file is there.
  const char *from_data[] = {"notalib", "NOTALIB", "../sysbase_modules/libnotalib", "libnotalib.so",
                             "notalib.so"};
  for (const char *name : from_data) {
    EXPECT_EQ(sb_call_export(name, "ping", ""), sb_no_library) << name;
  }
  EXPECT_EQ(dlopen(notalib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

  // Outside and run-time libraries are linked, never loaded by name.
  EXPECT_EQ(sb_call_export("record", "rcred", ""), sb_no_library);

  int32_t value = 0;
  // The first lookup misses, the module is opened and registers itself while loading, and the
  // second lookup finds the export. The file name is built from the table's spelling, so "JOB"
  // still opens libjob.so.
  EXPECT_EQ(sb_call_export_result("JOB", "ping", "!", &value), sb_ok);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(sb_call_number(0, lib_job, 1, "", &value), sb_ok);
  EXPECT_EQ(value, 1);
  // Once the module is registered, a missing export is reported as such and no further load is
  // tried.
  EXPECT_EQ(sb_call_export("job", "missing", ""), sb_no_export);
  sb_set_module_folder(nullptr);
}

TEST(ModuleLoading, AModuleInTheTableWithoutAFileIsMissing) {
  sb_set_module_folder(SYSBASE_MODULE_DIR);
  // A file that cannot be opened gives the same code as an unknown library name.
  EXPECT_EQ(sb_call_export("payroll", "ini", ""), sb_no_library);
  sb_set_module_folder(nullptr);
}

// After the loading tests above: once loaded, a module stays loaded.
TEST(ModuleLoading, ExportOrdinalLoadsARegisteredModule) {
  sb_set_module_folder(SYSBASE_MODULE_DIR);
  uint16_t ordinal = 0;
  // Asking for an ordinal can itself load the module, so this also holds when the test runs alone,
  // given the folder set above.
  EXPECT_EQ(sb_export_ordinal(lib_job, "ping", &ordinal), sb_ok);
  EXPECT_EQ(ordinal, 1);
  EXPECT_EQ(sb_export_ordinal(lib_job, "missing", &ordinal), sb_no_export);
  sb_set_module_folder(nullptr);
}

// Running a function entry's numbers from the work space.
TEST_F(Registry, RunFunctionTakesNumbersAndArgumentFromTheWorkSpace) {
  ThreadPws pws;
  pws->func_num[0] = 0;
  pws->func_num[1] = lib_billing;
  pws->func_num[2] = 3;
  // The literal is split because "\xFF1" would be read as one overlong hex escape. The 0xFF byte
  // and what follows it must reach the handler unchanged.
  std::strcpy(pws->func_arg,
              "CASH\xFF"
              "1");
  pws->func_busy = 1;
  last_argument.clear();
  EXPECT_EQ(sb_run_function(pws.get()), sb_ok);
  EXPECT_EQ(last_argument,
            "CASH\xFF"
            "1");
  EXPECT_EQ(pws->func_busy, 0);

  pws->func_num[2] = 77;
  // Set again so that the check below proves the flag is cleared after a failed call too.
  pws->func_busy = 1;
  EXPECT_EQ(sb_run_function(pws.get()), sb_no_export);
  EXPECT_NE(msg_log_find("Function 0,20,77 is not available."), -1);
  EXPECT_EQ(pws->func_busy, 0);
  EXPECT_EQ(sb_run_function(nullptr), sb_no_library);
}

// Report programs: a class-1 entry and run_program start the one their text names.
int32_t report_program(const char *arguments) {
  // Receives the text after the program name, not the whole command.
  last_argument = arguments;
  return 5;
}

TEST_F(Registry, ProgramClassStartsTheReportProgramItsArgumentNames) {
  ASSERT_EQ(run_register_program("zrk155", report_program), run_ok);
  ThreadPws pws;
  int32_t result = 0;
  last_argument.clear();
  // The program is found although its name is given in capitals, and its return value 5 comes back
  // through result.
  EXPECT_EQ(sb_call_number(lib_class_program, lib_run, 0, "ZRK155 1001 1009", &result), sb_ok);
  EXPECT_EQ(last_argument, "1001 1009");
  EXPECT_EQ(result, 5);
  // The message quotes just the first word of the argument, so the trailing 1 is not part of the
  // name it shows.
  EXPECT_EQ(sb_call_number(lib_class_program, lib_run, 0, "zrk999 1", &result), sb_refused);
  EXPECT_NE(msg_log_find("Report program \"zrk999\" is not available"), -1);
  // run_program: the name and its arguments in func_arg.
  std::strcpy(pws->func_arg, "zrk155 I 2");
  // Takes no work space parameter: it reads func_arg from the one current on this thread, which is
  // why the ThreadPws above must be alive.
  EXPECT_EQ(sb_run_program(), sb_ok);
  EXPECT_EQ(last_argument, "I 2");
  std::strcpy(pws->func_arg, "zrk999");
  EXPECT_EQ(sb_run_program(), sb_refused);
  EXPECT_NE(msg_log_find("?Can't run zrk999"), -1);
  run_unregister_program("zrk155");
}

TEST_F(Registry, CallByNameLendsTheArgumentAndPutsFuncArgBack) {
  ThreadPws pws;
  std::strcpy(pws->func_arg, "outer");
  // Returns 1 if func_arg holds "inner" while the handler runs, which makes the temporary lending
  // visible from outside.
  const sb_export probe[] = {{1, "probe", [](const char *) -> int32_t {
                                return std::strcmp(trace_current_pws()->func_arg, "inner") == 0;
                              }}};
  ASSERT_EQ(sb_register_exports(lib_quote, "quote", probe, 1), sb_ok);
  int32_t seen = 0;
  EXPECT_EQ(sb_call_export_result("quote", "probe", "inner", &seen), sb_ok);
  EXPECT_EQ(seen, 1);
  EXPECT_STREQ(pws->func_arg, "outer");
  // A handler passing on its own func_arg.
  std::strcpy(pws->func_arg, "inner");
  // The argument now points into the very buffer that is overwritten for the call. The caller's
  // text is copied aside first and the handler gets that copy, so it still sees "inner".
  EXPECT_EQ(sb_call_export_result("quote", "probe", pws->func_arg, &seen), sb_ok);
  EXPECT_EQ(seen, 1);
  EXPECT_STREQ(pws->func_arg, "inner");
  // The probe table is a local array, so it must leave the registry before this function returns
  // or the registry would hold a dangling pointer.
  sb_unregister_exports(lib_quote);
}
