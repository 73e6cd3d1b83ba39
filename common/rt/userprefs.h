// User preferences (`userprefs`): settings of the company and of each user, and the signed-on
// user's rights, access mask and options, kept in a file in the company's data folder; also the
// sectioned-file store that other run-time libraries keep their own files in.
#pragma once
#include <cstdint>

#include "rt/memory_module.h"

// The company's store is the file "USERPREFS.TXT" in its data folder, Windows-1252 text, one
// entry per line under a section header:
//
//   [settings]              company settings (scope 0)      KEY=value
//   [settings ALICE]        ALICE's own settings            KEY=value
//   [rights ALICE]          ALICE's rights                  class item=bits (hex, 0x...)
//   [access]                access masks                    ALICE=mask (hex)
//   [options ALICE]         ALICE's options                 class=bits (hex)
//
// Section names, keys and user names compare case-blind. In keys and values a backslash
// escapes itself, '=' (keys), ']' (sections), line feed (\n) and carriage return (\r); every
// other byte, 0xFF and 0xFE among them, stands as it is. Lines starting with '#' and blank
// lines are comments. The file is loaded once (up_store_load) and every change rewrites it
// whole through a temporary file renamed over it, under a lock file, so that a reader never
// sees half a file and two writers never lose each other's entries.

constexpr char up_store_file_name[] = "USERPREFS.TXT";

// Results of the store calls.
enum up_result : int {
  up_ok = 0,
  up_bad_argument = 1,  // null or unusable key, section, user or folder
  up_no_store = 2,      // no company store is loaded
  up_io_error = 3,      // the file could not be read, locked or written (nothing changed)
};

struct up_file;  // a sectioned key=value file (below)

extern "C" {

// Settings, rights and options of the signed-on user
//
// The text of the setting key into out (max characters; cut to fit), "" when unset. Scope -1
// looks at the signed-on user's own setting first and then the company's; scope 0 only at the
// company's. defaults is the System Defaults record or null; settings are not read from the
// record yet, only from the store.
char *up_setting(memory_module *defaults, int32_t scope, const char *key, char *out, int32_t max);
// Nonzero when the user's rights entry (class, item) has any bit of bit.
int32_t up_has_right(uint32_t rights_class, uint32_t item, uint32_t bit);
// Nonzero when the user's access mask has any bit of mask.
int32_t up_has_access(uint32_t mask);
// Nonzero when the user's options word of that class has any bit of bit.
int32_t up_option(uint32_t option_class, uint32_t bit);

// The company store
//
// Loads folder's store as the company's (a missing file is an empty store, made on the first
// change). Replaces the store loaded before.
int up_store_load(const char *folder);
void up_store_unload();
// Signs user on: his name goes into the global block (at most 59 characters).
void up_sign_on(const char *user);
// Changes the store and writes it at once. user null or "" = the company's setting; a null
// value removes the setting.
int up_store_set(const char *user, const char *key, const char *value);
int up_store_set_right(const char *user, uint32_t rights_class, uint32_t item, uint32_t bits);
int up_store_set_access(const char *user, uint32_t mask);
int up_store_set_option(const char *user, uint32_t option_class, uint32_t bits);

// Sectioned files, for the libraries that keep their own
//
// Opens path (a missing file reads as empty); null when path is null or the file cannot be
// read. The file is read once; up_file_reload reads it again.
up_file *up_file_open(const char *path);
int up_file_reload(up_file *f);
void up_file_close(up_file *f);
// The value of key in section, or null when there is none. Valid until the next change,
// reload or close of f.
const char *up_file_get(up_file *f, const char *section, const char *key);
// Sets (value null: removes) key in section and writes the file: under the lock file the file
// is read again, the change applied to what it holds now, and the whole written through a
// temporary file renamed over it. f then holds what was written.
int up_file_set(up_file *f, const char *section, const char *key, const char *value);
// Calls fn for each key of section in key order (stops when fn returns nonzero).
void up_file_each(up_file *f, const char *section,
                  int (*fn)(const char *key, const char *value, void *context), void *context);

}  // extern "C"
