// The script language's services (`basic`) that the screen programs call: names of the data
// dictionary looked up as the script programs name them ("field cycle code of po" is the field
// number of a purchase order's cycle code).
#pragma once
#include <cstdint>

extern "C" {

// The number a name of the dictionary's name table stands for, 0 when the table has no such
// name. Names compare case-blind, runs of blanks counting as one. The lookup that the script
// library (report/script) fills when it loads is asked first ("INDEX GL OF TJ", "FIELD x OF f",
// "RELATION x OF f", "PROMPT x OF screen" in its dictionary); a name it does not know is looked
// up in the names every company's dictionary has alike, which db does not change.
int32_t bas_lookup_name(int32_t db, const char *name);

// The script library's lookup; null leaves only the common names.
typedef int32_t (*bas_lookup_fn)(int32_t db, const char *name);
void bas_set_lookup(bas_lookup_fn lookup);

}  // extern "C"
