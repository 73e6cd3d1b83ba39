// Stored prompt defaults (`screenmods`): per database, screen, prompt label, variant and
// workstation, the texts a screen's prompts start with; among them the next document numbers
// that filing stores and a new document proposes.
#pragma once
#include <cstdint>

// Kept in the table "SCREENMODS" of the database (a keyed table of userprefs), one record per
// screen, label, variant and workstation, all fields texts:
//
//   1  screen    the screen's name
//   2  label     the prompt's label
//   3  variant   0, or the alternate sequence (decimal)
//   4  station   the workstation id; "" = the entry all workstations share
//   5  value     the next number, or the stored text (0xFF-separated lines kept)
//
// Index 1 runs over screen, label, variant and station. Screens, labels and stations compare
// case-blind (a null station is ""). Every store is made at once under the table's filing lock
// and the record's lock, and every read looks the record up anew, so that all workstations see
// the numbers the others stored.
constexpr char smod_table_name[] = "SCREENMODS";
constexpr char smod_table_layout[] = "1/4008/20 2/4008/10 3/3/4 4/4008/40";
constexpr int16_t smod_fld_screen = 1;
constexpr int16_t smod_fld_label = 2;
constexpr int16_t smod_fld_variant = 3;
constexpr int16_t smod_fld_station = 4;
constexpr int16_t smod_fld_value = 5;

extern "C" {

// The stored next number into out (max characters), "" when none is stored (or db has no
// such table).
char *smod_next_number(int32_t db, const char *screen, const char *label, int32_t variant,
                       const char *station, char *out, int32_t max);
// Stores value (null or "" removes it). 0 = stored; nonzero (an up_result) = a bad argument,
// no such table in db, or the record could not be written.
int32_t smod_store_number(int32_t db, const char *screen, const char *label, int32_t variant,
                          const char *station, const char *value);
// A long stored text (0xFF-separated lines kept) into out (max characters), "" when none.
char *smod_text_block(int32_t db, const char *screen, const char *label, int32_t variant,
                      const char *station, char *out, int32_t max);
int32_t smod_store_text(int32_t db, const char *screen, const char *label, int32_t variant,
                        const char *station, const char *text);

}  // extern "C"
