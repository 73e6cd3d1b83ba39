// The report-program viewer behind dbg_open: the program of a report-form file shown read-only
// in the pop-up "SCRIPTDBG", each line with its number in the form file, the first line the
// front end refuses marked and its fault said. Esc closes it. It only shows: nothing it does
// changes the form, and the program is not run.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/script/compiler.h"

namespace script {

// What the viewer shows of one form file.
struct debug_view {
  std::string path;              // the file read ("/" between folders)
  std::string name;              // the report's name (the file name cut at its first ".")
  std::vector<form_line> lines;  // the program's lines, each with its line number in the file
  int32_t fault_row = 0;         // the row (1-based index into lines) of the first fault, 0 none
  int32_t fault_line = 0;        // its line number in the file, 0 none
  std::string fault;             // "Line N, column C: ..." of the first fault, "" none
};

// Outcomes of debug_view_of and dbg_open.
constexpr int32_t dbg_shown = 0;    // the program was read (and shown)
constexpr int32_t dbg_no_form = 1;  // no form file at the path (nor with the other extension),
                                    // or it can't be read, or it is larger than 4 MB
constexpr int32_t dbg_no_code = 2;  // the form holds no report code

// Reads the form named by arg ("\" or "/" between folders). A name ending in ".S$G" or ".R$G"
// that is not there is tried with the other one: the designer names its scratch file, which
// has become the form file when the debugger opens. The program is checked by the front end
// against database db. dbg_shown and *out filled, else the outcome and *why the message.
int32_t debug_view_of(std::string_view arg, int16_t db, debug_view *out, std::string *why);

// The viewer's screen (data/screens/scriptdbg.scr).
constexpr const char *dbg_screen_name = "SCRIPTDBG";

}  // namespace script

extern "C" {

// Opens the viewer on the form file whose path stands in the calling work space's func_arg,
// as a modal pop-up over the calling screen; returns when the user has closed it. A path that
// names no form, or a form without report code, is said in a message instead. -> dbg_shown,
// dbg_no_form or dbg_no_code.
int32_t dbg_open();

}  // extern "C"
