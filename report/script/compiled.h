// Compiled report programs: the entry of kind 32 under the report's name in a database's data
// dictionary (file 1, found through the dictionary's name index) holds the checked program and
// the path of the form it came from. run_report_form compiles a form's program into that entry
// (and runs it); the `run` registry runs a name it does not hold from its entry, printing as
// run_report_form does.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/script/compiler.h"

namespace script {

// The entry kind in the name key (name, 30 characters NUL padded; then the 16-bit kind).
constexpr uint16_t compiled_kind = 32;
constexpr int compiled_name_max = 30;

// Fields of an entry: 1 the name (upper case), 2 the form's path, 3 the program's lines (one
// element each, without their "{CODE    } " tag), 4 their line numbers in the form file.
constexpr int16_t compiled_name_field = 1;
constexpr int16_t compiled_path_field = 2;
constexpr int16_t compiled_lines_field = 3;
constexpr int16_t compiled_numbers_field = 4;
constexpr int32_t compiled_lines_max = 32767;

struct compiled_report {
  std::string name;  // upper case
  std::string form_path;
  std::vector<form_line> lines;
};

// The dictionary name of a form path: the file name (after the last "/" or "\") cut at its
// first ".", upper case; "" when it is empty or longer than compiled_name_max.
std::string compiled_name(std::string_view form_path);

// Files r into db's dictionary, replacing the entry of the same name: true when it is filed.
bool store_compiled(int16_t db, const compiled_report &r);
// The entry of that name (case-blind) in db's dictionary: true and *out filled when there is
// one.
bool find_compiled(int16_t db, std::string_view name, compiled_report *out);

}  // namespace script

// What run_report_form leaves in the global block's run_result.
constexpr int64_t report_compiled = 0;        // compiled (and, when asked, ran to its end)
constexpr int64_t report_no_form = 1;         // the form could not be read, or holds no program
constexpr int64_t report_refused = 2;         // a line outside the language: nothing was filed
constexpr int64_t report_not_filed = 3;       // the dictionary entry could not be written
constexpr int64_t report_run_fault = 4;       // the program stopped on a run fault
constexpr int64_t report_not_printed = 5;     // the report could not go where it was sent
constexpr int64_t report_form_max = 4 << 20;  // bytes of a form file read

extern "C" {

// Compiles the program of the report form whose path stands in the calling work space's
// func_arg into the entry of its name in the work space's database, then runs it; a path
// followed by "/D" is only compiled. A fault is shown as a message naming the form or the line
// ("Report NAME, line N: ..."). The program's report prints through the report run time to
// where the user's forms go ("FORMS DESTINATION"); the status it left is shown when it ends.
// -> the value left in run_result.
int32_t run_report_form();

}  // extern "C"
