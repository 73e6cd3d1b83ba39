// Table definitions: the data dictionary of a database, records of file 1 found through its name
// and number indexes. Table names become file numbers and back; a definition missing from the
// temporary index library is loaded from its definition library through `database`.
#include <cstring>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record_image.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/trace_frame.h"
#include "record/index_search.h"
#include "record/reads.h"
#include "record/record.h"
#include "record/record_block.h"

namespace {

constexpr char seed_library[] = "$seed$.lib";
// Element buffers: a key, its mlDMA, and the room a search may use behind them.
constexpr uint32_t element_room = ix_element_max + 16;

// The name as the lookups take it: at most 99 characters, trimmed, in upper case.
struct lookup_name {
  char text[rec_name_max + 1];

  explicit lookup_name(const char *given) {
    str_copy(given ? given : "", text, rec_name_max);
    str_upper(str_trim(text));
  }
};

// The name-index key of a table name: its first 30 characters, NUL padded, and kind 2. The
// index keeps a name without its blanks ("rep vars" as "REPVARS"), and so does the key.
void name_key(const lookup_name &n, uint8_t *element) {
  std::memset(element, 0, element_room);
  size_t k = 0;
  for (const char *p = n.text; *p && k < rec_name_key_chars; ++p)
    if (*p != ' ') element[k++] = static_cast<uint8_t>(*p);
  put_u16le(element + rec_name_key_kind, rec_kind_tabledef);
}

// db 0 stands for the work space's current database; 0 when the number is no database.
int16_t database_of(int16_t db, PWS *w) {
  if (db == 0 && w) db = static_cast<int16_t>(w->db_number);
  return db >= 1 && db <= rec_db_highest ? db : 0;
}

// A dictionary index handle of db with the key length its keys are built for, else null.
memory_module *dictionary_index(void *slot, uint32_t key_len) {
  auto *h = static_cast<memory_module *>(slot);
  if (!h || sb_module_check(h) != mmd_ok) return nullptr;
  const uint8_t *d = ix_handle_desc(h);
  return d && ix_desc_key_length(d) == key_len ? h : nullptr;
}

void set_lookup_mark() {
  globals_block()->host_flags.fetch_or(gb_host_lookup_mark);
}

// What one search of the name index came to.
struct name_lookup {
  uint16_t file = 0;    // file number of the table, 0 = not in the dictionary
  int64_t mldma = 0;    // its definition
  bool failed = false;  // the index could not be searched (reported by the search)
};

// The table of that name in the name index of db: the first element not below the key must be
// a table definition whose stored name is the key's name.
name_lookup find_name(int16_t db, const lookup_name &n) {
  name_lookup r;
  memory_module *h = dictionary_index(globals_block()->dd_name_index[db], rec_name_key_len);
  if (!h) return r;
  uint8_t element[element_room], key[element_room];
  name_key(n, key);
  std::memcpy(element, key, sizeof element);
  ix_outcome o{};
  const int64_t mldma = ixbest_ex(db, h, element, &o);
  if (o.status != ix_status_ok) {
    r.failed = true;
    return r;
  }
  if (mldma == 0 || get_u16le(element + rec_name_key_kind) != rec_kind_tabledef ||
      std::memcmp(element, key, rec_name_key_chars) != 0)
    return r;
  r.file = get_u16le(element + rec_name_key_file);
  r.mldma = mldma;
  return r;
}

bool seed_installation() {
  return acc_is_seed_install(0) != 0;
}

// Asks the definition library for the table: the seed library first in a seed installation,
// then the usual one. Read failures stay quiet meanwhile. True when a definition was loaded.
bool load_definition(int16_t db, const lookup_name &n, PWS *w) {
  const uint32_t quiet_was = w ? w->pws_flags1 & pws1_quiet : 0;
  if (w) w->pws_flags1 |= pws1_quiet;
  bool loaded = false;
  if (seed_installation()) loaded = db_load_tabledef(db, n.text, seed_library) != 0;
  if (!loaded) loaded = db_load_tabledef(db, n.text, "") != 0;
  if (w) w->pws_flags1 = (w->pws_flags1 & ~pws1_quiet) | quiet_was;
  return loaded;
}

void report_missing(const lookup_name &n) {
  char text[rec_name_max + 64];
  text[0] = 0;
  str_append(sizeof text - 1, text, "Can't read ", n.text, " table definition",
             static_cast<const char *>(nullptr));
  msg_show(msg_notice, text);
}

memory_module *read_definition(int16_t db, int64_t mldma) {
  return rcredf(db, low_word(mldma), high_word(mldma), 1);
}

// The per-thread state of dadname: its result buffer, and the mark of a call in progress.
thread_local char name_buffer[rec_dadname_max + 1];
thread_local bool naming = false;

// The definition of file in the number index of db: variant 0 first, then variant 1.
int64_t find_number(int16_t db, uint16_t file) {
  memory_module *h = dictionary_index(globals_block()->dd_number_index[db], rec_number_key_len);
  if (!h) return 0;
  for (uint16_t variant = 0; variant <= 1; ++variant) {
    uint8_t element[element_room] = {};
    put_u16le(element, rec_kind_tabledef);
    put_u16le(element + 2, variant);
    put_u16le(element + 4, file);
    const int64_t mldma = ixexac(db, h, element);
    if (mldma && get_u16le(element) == rec_kind_tabledef && get_u16le(element + 4) == file)
      return mldma;
  }
  return 0;
}

// Reads a record for the dictionary's own use: a pending request to refill the work space's
// reuse buffer is left for the caller's next read, so the record read here is always a fresh
// module that may be released.
memory_module *read_own(PWS *w, int16_t db, int64_t mldma) {
  const uint32_t reuse_was = w ? w->pws_flags8 & pws8_reuse : 0;
  if (w) w->pws_flags8 &= ~pws8_reuse;
  memory_module *m = rcred(db, low_word(mldma), high_word(mldma));
  if (w) w->pws_flags8 |= reuse_was;
  return m;
}

// The work of dadname: the name into name_buffer; false when there is none. The buffer keeps
// what it held until the name is found, for the messages built meanwhile.
bool name_of(PWS *w, int16_t db, uint32_t file_lo, uint32_t file_hi, int32_t by_record) {
  if (db == 0) return false;
  uint32_t file = file_lo;
  if (by_record) {
    memory_module *m = read_own(w, db, join_i64(file_lo, file_hi));
    if (!m) return false;
    file = rec_file(m->record);
    sb_free_module(m);
  }
  if (file == 0 || file > 0xFFFF) return false;
  const int64_t mldma = find_number(db, static_cast<uint16_t>(file));
  if (mldma == 0) return false;
  memory_module *def = read_own(w, db, mldma);
  if (!def) return false;
  str_copy(fld_text(def, 1, 0), name_buffer, rec_dadname_max);
  sb_free_module(def);
  return true;
}

}  // namespace

const char *rec_table_name(int16_t db, uint16_t file) {
  return dadname(db, file, 0, 0);
}

extern "C" {

uint16_t dadfil(int16_t db, const char *name) {
  PWS *w = rec_pws();
  trace_scope t(rec_module_trace::dadfil);
  const lookup_name n(name);
  set_lookup_mark();
  db = database_of(db, w);
  if (db == 0) return 0;
  name_lookup r = find_name(db, n);
  if (r.file || r.failed) return r.file;
  // Only the temporary index library loads what it lacks; a data database's dictionary is
  // complete as it stands.
  if (db != rec_db_tmpidx) return 0;
  if (load_definition(db, n, w)) {
    set_lookup_mark();
    r = find_name(db, n);
    if (r.file) return r.file;
  }
  report_missing(n);
  return 0;
}

memory_module *dadfilEX(int16_t db, const char *name, uint16_t *file) {
  PWS *w = rec_pws();
  trace_scope t(rec_module_trace::dadfil);
  if (file) *file = 0;
  const lookup_name n(name);
  set_lookup_mark();
  db = database_of(db, w);
  if (db == 0) return nullptr;
  const name_lookup r = find_name(db, n);
  if (!r.file) return nullptr;
  if (file) *file = r.file;
  return read_definition(db, r.mldma);
}

memory_module *deffil(int16_t db, const char *name) {
  PWS *w = rec_pws();
  trace_scope t(rec_module_trace::deffil);
  const lookup_name n(name);
  db = database_of(db, w);
  const name_lookup r = db ? find_name(db, n) : name_lookup{};
  if (r.file) return read_definition(db, r.mldma);
  report_missing(n);
  return nullptr;
}

const char *dadname(int32_t db, uint32_t file_lo, uint32_t file_hi, int32_t by_record) {
  // A message built while the name is looked up (a failed read, a damaged index) asks for a
  // name again: it gets the buffer as it stands rather than a second lookup.
  if (naming) return name_buffer;
  PWS *w = rec_pws();
  trace_scope t(rec_module_trace::dadname);
  naming = true;
  const uint32_t guard_was = w ? w->pws_flags6 & pws6_dadname : 0;
  if (w) w->pws_flags6 |= pws6_dadname;
  const int16_t n =
      db >= 0 && db <= rec_db_highest ? database_of(static_cast<int16_t>(db), w) : int16_t(0);
  if (!name_of(w, n, file_lo, file_hi, by_record)) name_buffer[0] = 0;
  if (w) w->pws_flags6 = (w->pws_flags6 & ~pws6_dadname) | guard_was;
  naming = false;
  return name_buffer;
}

}  // extern "C"
