// The report language's front end (`report_script`): the script services the report designer
// and the report run time call to compile report programs line by line, to learn the kind of a
// compiled expression, and to look up the numbers of named fields, relations, prompts and
// indexes in the dictionary. One compilation unit at a time per thread.
#pragma once
#include <cstdint>

extern "C" {

// Compilation units
//
// Starts a unit, ending the one the calling thread had: n 1 = a report program (statements;
// its blocks must close and its labels exist when it ends), n 2 = the designer's lines (each a
// declaration or an expression). 1, or 0 for another n (no unit then).
int32_t bas_begin(int32_t n);
// Compiles one line into the calling thread's unit, reading database db; flags is the caller's
// compile mode (3 for the designer's and the generator's lines) and changes nothing here.
// A line that ends in "&" is continued by the next call. 0 = compiled; 1 = refused (the fault
// is bas_message's text); -1 = no unit begun.
int32_t bas_compile_line(int32_t db, const char *line, int32_t flags);
// The kind (0 to 11, script::kind_*) of the last line's expression into *kind_out and its width
// in bytes (a text's length) as a 16-bit number into *value_out; either may be null. 1 when the
// last line compiled had an expression, else 0 with both set to 0.
int32_t bas_evaluate(int16_t *kind_out, void *value_out);
// The calling thread's last fault, "line N, column C: text"; "" when none.
const char *bas_message();
// Ends the calling thread's unit (blocks left open, labels never defined and a line left to be
// continued are faults then): the number of faults the unit found in all; 0 with no unit.
int32_t bas_end();

}  // extern "C"

namespace script {
// The number that "FIELD x OF f", "RELATION x OF f", "PROMPT x OF screen" or "INDEX x OF f"
// stands for in the dictionary of the process, 0 when unknown (bas_lookup_name asks it).
int32_t lookup_name(int32_t db, const char *name);
}  // namespace script
