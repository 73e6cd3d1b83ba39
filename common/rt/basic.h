// The script language's services (`basic`) that the screen programs call: names of the data
// dictionary looked up as the script programs name them ("field cycle code of po" is the field
// number of a purchase order's cycle code).
#pragma once
#include <cstdint>

extern "C" {

// The number a name of the dictionary's name table stands for, 0 when the table has no such
// name. Names compare case-blind, runs of blanks counting as one. The names are those of every
// company's dictionary alike: db (the database asked about) does not change them.
int32_t bas_lookup_name(int32_t db, const char *name);

}  // extern "C"
