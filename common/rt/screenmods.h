// Stored prompt defaults (`screenmods`): per database, screen, prompt label, variant and
// workstation, the texts a screen's prompts start with; among them the next document numbers
// that filing stores and a new document proposes.
#pragma once
#include <cstdint>

// Kept for now in the file "SCREENMODS.TXT" in the database's folder (db_folder), one section
// per screen (case-blind) and one entry per label, variant and workstation; every store
// rewrites the file whole under its lock file, and every read takes it fresh from the disk, so
// that all workstations see the numbers the others stored. Labels and screens compare
// case-blind; a null or empty station is the entry all workstations share.

constexpr char smod_file_name[] = "SCREENMODS.TXT";

extern "C" {

// The stored next number into out (max characters), "" when none is stored.
char *smod_next_number(int32_t db, const char *screen, const char *label, int32_t variant,
                       const char *station, char *out, int32_t max);
// Stores value (null or "" removes it). 0 = stored; nonzero = no folder for db, a bad
// argument, or the file could not be written.
int32_t smod_store_number(int32_t db, const char *screen, const char *label, int32_t variant,
                          const char *station, const char *value);
// A long stored text (0xFF-separated lines kept) into out (max characters), "" when none.
char *smod_text_block(int32_t db, const char *screen, const char *label, int32_t variant,
                      const char *station, char *out, int32_t max);
int32_t smod_store_text(int32_t db, const char *screen, const char *label, int32_t variant,
                        const char *station, const char *text);

}  // extern "C"
