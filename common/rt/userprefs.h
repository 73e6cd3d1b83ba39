// User preferences (`userprefs`): settings of the company and of each user, and the signed-on
// user's rights, access mask and options, kept as records of the company database; also the
// keyed tables and the sectioned files that other run-time libraries keep their own data in.
#pragma once
#include <cstdint>

#include "rt/memory_module.h"

// The company store is the table "USERPREFS" of the current database (db_current), one record
// per entry, all fields texts:
//
//   1  kind    "S" a setting, "R" a right, "A" an access mask, "O" an options word
//   2  user    "" for the company's settings, else the user's name
//   3  key     a setting's name; "class item" (decimal) for a right, "class" for options,
//              "" for an access mask
//   4  value   a setting's text (0xFF and 0xFE kept); a right, mask or options word in
//              hexadecimal ("0x104")
//
// Index 1 runs over kind, user and key, upper-cased. Keys and user names compare case-blind.
// Every change is made at once under the table's filing lock and the record's lock, so that
// every program and workstation sees it and two writers never lose each other's entries.
//
// A process whose current database has no such table (a tool, a company not yet given one)
// uses the store of a folder instead, loaded with up_store_load: the file "USERPREFS.TXT",
// sections of key=value lines ([settings], [settings ALICE], [rights ALICE] "class item"=bits,
// [access] ALICE=mask, [options ALICE] class=bits), rewritten whole under a lock file for
// every change (the sectioned-file format below).
constexpr char up_table_name[] = "USERPREFS";
constexpr char up_table_layout[] = "1/4008/2 2/4008/60 3/4008/80";  // index 1: kind, user, key
constexpr int16_t up_fld_kind = 1;
constexpr int16_t up_fld_user = 2;
constexpr int16_t up_fld_key = 3;
constexpr int16_t up_fld_value = 4;

constexpr char up_store_file_name[] = "USERPREFS.TXT";

// Secret settings ("CC PASSWORD") are never stored in the clear: either store keeps them sealed
// under a key of the company's own, the file "USERPREFS.KEY" beside the database (or beside the
// folder's store), readable by its owner only and made with the first secret stored. A secret
// still stored in the clear is sealed in its place when it is next read. Readers use
// up_setting as for any other setting.
constexpr char up_secret_key_file_name[] = "USERPREFS.KEY";

// Results of the store calls.
enum up_result : int {
  up_ok = 0,
  up_bad_argument = 1,  // null or unusable key, section, user, folder or table
  up_no_store = 2,      // no company store: no such table in the database, or nothing loaded
  up_io_error = 3,      // could not be read, locked or written (nothing changed)
  up_not_found = 4,     // up_keyed_get: no value is stored under the key
};

struct up_file;  // a sectioned key=value file (below)

// Most text parts of a keyed table's key.
constexpr int32_t up_key_parts_max = 6;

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

// Changing the company store
//
// Signs user on: his name goes into the global block (at most 59 characters).
void up_sign_on(const char *user);
// Changes the store at once. user null or "" = the company's setting; a null value removes
// the setting ("" is a setting with an empty text).
int up_store_set(const char *user, const char *key, const char *value);
int up_store_set_right(const char *user, uint32_t rights_class, uint32_t item, uint32_t bits);
int up_store_set_access(const char *user, uint32_t mask);
int up_store_set_option(const char *user, uint32_t option_class, uint32_t bits);

// The store of a folder, for a process whose current database has no "USERPREFS" table: loads
// folder's store (a missing file is an empty store, made on the first change), replacing the
// one loaded before.
int up_store_load(const char *folder);
void up_store_unload();

// Tables of a company database
//
// Adds the definition of table name with index 1 described by layout (common/rt/index.h) to
// the dictionary of database db (open for writing, its header loaded), under the highest file
// number from 128 down that neither a table nor a record uses; a new database's dictionary
// indexes get their root blocks first. A table already defined is kept when its index 1 has
// that layout, else refused. *file (may be null) gets the file number. up_ok, up_bad_argument,
// up_no_store (db not open, or no record engine in the process) or up_io_error (not written,
// or the table is defined with another index).
int up_define_table(int32_t db, const char *name, const char *layout, uint16_t *file);
// The tables of the run-time stores ("TRANSACT", "SCREENMODS", "USERPREFS"), for whoever makes a
// company database (after rec_create_database, toropen and tordad). up_ok or the first failure.
int up_define_store_tables(int32_t db);

// Keyed tables, for the libraries that keep their values as records: a table whose records each
// hold one value under a key of 1 to up_key_parts_max texts, fields 1 to n the key's parts and
// field n + 1 the value, with index 1 over the key fields. An index key drops blanks and is cut
// at its width, so a lookup compares the parts themselves (case-blind) of each record the index
// offers. A part must not hold a control character or 0xFF.
//
// The value stored under key (parts texts) in table of db into out (max characters, 0xFF-
// separated lines kept, cut to fit). up_ok; up_not_found ("" into out); up_bad_argument,
// up_no_store or up_io_error (the index could not be searched).
int up_keyed_get(int32_t db, const char *table, const char *const *key, int32_t parts, char *out,
                 int32_t max);
// Stores value under key (null removes the record): under the table's filing lock the key is
// looked up and its record made, changed (locked read) or deleted, so that two workstations
// never make two records of one key. up_ok, up_bad_argument, up_no_store or up_io_error.
int up_keyed_set(int32_t db, const char *table, const char *const *key, int32_t parts,
                 const char *value);

// Sectioned files, for the libraries that keep their own (the workstation's settings, the store
// of a folder): Windows-1252 text, one key=value entry per line under a [section] header.
// Section names and keys compare case-blind. In keys and values a backslash escapes itself, '='
// (keys), ']' (sections), line feed (\n) and carriage return (\r); every other byte, 0xFF and
// 0xFE among them, stands as it is. Lines starting with '#' and blank lines are comments.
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
