// Screen libraries: filing compiled screen, modification and bitmap records and the "RUN" entry
// into a database's dictionary, and making new library files whose dictionary keeps them apart.
#include "screen/run/screen_library.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "bytes.h"
#include "common/record.h"
#include "global_block.h"
#include "pws.h"
#include "record/format.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/record.h"
#include "record/writes.h"
#include "record_image.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"

namespace {

constexpr uint16_t dictionary_file = 1;
constexpr int name_chars = scr_name_max;  // 30: the name part of the name key
constexpr int kind_at = 30;               // u16 kind in the name key
constexpr uint32_t key_room = rec_key_buffer_bytes;
constexpr int16_t run_ordinal = 1;  // the RUN entry calls export 1 of its library

// Adds "text" to out's errors (freed by scr_output_free).
void add_error(scr_output *out, const std::string &text) {
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (!copy) return;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  char **grown =
      static_cast<char **>(std::realloc(out->errors, sizeof(char *) * (out->error_count + 1)));
  if (!grown) {
    std::free(copy);
    return;
  }
  out->errors = grown;
  out->errors[out->error_count++] = copy;
}

bool known_kind(uint16_t kind) {
  return kind == scr_kind_screen || kind == scr_kind_bitmap || kind == scr_kind_mods ||
         kind == scr_kind_run;
}

bool put_u16_item(memory_module *m, int16_t item, uint16_t value) {
  uint8_t raw[2];
  put_u16le(raw, value);
  return fld_put(m, item, 2, reinterpret_cast<const char *>(raw)) == fld_ok;
}

memory_module *name_index(int16_t db) {
  return static_cast<memory_module *>(globals_block()->dd_name_index[db]);
}
memory_module *number_index(int16_t db) {
  return static_cast<memory_module *>(globals_block()->dd_number_index[db]);
}

// True when db's name index already holds an element of this name and kind.
bool name_taken(int16_t db, const char *name, uint16_t kind) {
  uint8_t key[key_room] = {};
  std::memcpy(key, name, std::min<size_t>(std::strlen(name), name_chars));
  put_u16le(key + kind_at, kind);
  uint8_t want[kind_at + 2];
  std::memcpy(want, key, sizeof want);
  if (!ixbest(db, name_index(db), key)) return false;
  return std::memcmp(key, want, sizeof want) == 0;
}

// True when db's number index already holds (kind, variant 0, number).
bool number_taken(int16_t db, uint16_t kind, uint16_t number) {
  uint8_t key[key_room] = {};
  put_u16le(key, kind);
  put_u16le(key + 4, number);
  uint8_t want[6];
  std::memcpy(want, key, sizeof want);
  if (!ixbest(db, number_index(db), key)) return false;
  return std::memcmp(key, want, sizeof want) == 0;
}

// The record's dictionary identity: the writer builds both keys from these.
bool mark_record(memory_module *m, const scr_record &r, uint16_t word) {
  rec_set_file(m->record, dictionary_file);
  return put_u16_item(m, scr_lib_kind_item, r.kind) && put_u16_item(m, scr_lib_word_item, word) &&
         put_u16_item(m, scr_lib_number_item, r.number) && put_u16_item(m, scr_lib_variant_item, 0);
}

// A bitmap's type comes from the record itself (raw item -4 when its compiler set it), 1 else.
uint16_t word_of(const scr_record &r) {
  if (r.kind != scr_kind_bitmap) return 0;
  const uint16_t t = static_cast<uint16_t>(fld_dint(r.mmd, scr_lib_word_item, 2));
  return t ? t : 1;
}

// The engine opens any path holding ".LIB" (any case) read-only.
bool names_lib(const char *path) {
  for (const char *p = path; *p; ++p)
    if (strncasecmp(p, ".LIB", 4) == 0) return true;
  return false;
}

}  // namespace

extern "C" {

int32_t scr_library_create(const char *path) {
  if (!path || !*path || names_lib(path)) return scr_lib_no_file;
  if (rec_create_database(path) != 0) return scr_lib_no_file;
  const int16_t db = toropen(path);
  if (!db) {
    delete_file(path);
    return scr_lib_no_file;
  }
  bool ok = true;
  for (int64_t at : {hdr_dd_name, hdr_dd_number}) {
    uint8_t stored[db_index_desc_bytes] = {};
    ok = ok && torin(db, static_cast<uint32_t>(at), 0, sizeof stored, stored) != nullptr;
    db_index_desc d{};
    fmt_index_desc_decode(stored, &d);
    // The variant of a library's number key is an item of its own: a screen's flag word sits
    // in raw item -8, and a pop-up screen must still be found under variant 0.
    if (at == hdr_dd_number) d.segments[1].field = scr_lib_variant_item;
    d.root = ok ? bktalc(db) : 0;
    uint8_t block[ix_block_size] = {};
    ix_block_set_used(block, ix_block_first);
    ix_block_set_info(block, false, d.key_length);
    ok = ok && d.root && torout(db, low_word(d.root), high_word(d.root), ix_block_size, block) == 1;
    fmt_index_desc_encode(d, stored);
    PWS *w = pws_preamble();
    if (w) w->pws_flags10 |= pws10_header_write;
    ok = ok && w && torout(db, static_cast<uint32_t>(at), 0, sizeof stored, stored) == 1;
  }
  torclose(db);
  if (!ok) {
    delete_file(path);
    return scr_lib_no_file;
  }
  return scr_lib_ok;
}

int32_t scr_library_write(scr_output *out, int16_t db) {
  if (!out) return scr_lib_refused;
  if (db < 1 || db > rec_db_highest || !name_index(db) || !number_index(db))
    return scr_lib_no_index;

  // Every fault first: a library is filed whole or not at all.
  bool refused = false;
  std::set<std::pair<std::string, uint16_t>> names;
  std::set<std::pair<uint16_t, uint16_t>> numbers;
  for (uint32_t i = 0; i < out->count; ++i) {
    const scr_record &r = out->records[i];
    const std::string at = std::string(r.origin) + ": ";
    if (!known_kind(r.kind) || !r.mmd || !r.name[0]) {
      add_error(out, at + "record of kind " + std::to_string(r.kind) + " cannot be filed");
      refused = true;
      continue;
    }
    for (uint32_t k = 0; k < out->pending_count; ++k)
      if (out->pending[k].record == i) {
        add_error(out, std::string(out->pending[k].origin) + ": export " + out->pending[k].handler +
                           " has no ordinal here; " + r.name + " cannot be filed");
        refused = true;
      }
    if (!names.insert({r.name, r.kind}).second || name_taken(db, r.name, r.kind)) {
      add_error(out, at + r.name + " is already in the library");
      refused = true;
    }
    if (r.number &&
        (!numbers.insert({r.kind, r.number}).second || number_taken(db, r.kind, r.number))) {
      add_error(out, at + "number " + std::to_string(r.number) + " is already in the library");
      refused = true;
    }
  }
  if (refused) return scr_lib_refused;

  for (uint32_t i = 0; i < out->count; ++i) {
    scr_record &r = out->records[i];
    if (!mark_record(r.mmd, r, word_of(r))) {
      add_error(out, std::string(r.origin) + ": the record could not be built");
      return scr_lib_failed;
    }
    if (!rcwrt(db, r.mmd)) {
      add_error(out, std::string(r.origin) + ": " + r.name + " could not be written");
      return scr_lib_failed;
    }
  }
  return scr_lib_ok;
}

int64_t scr_library_put_run_entry(int16_t db, uint16_t library) {
  if (db < 1 || db > rec_db_highest || !name_index(db) || !number_index(db)) return 0;
  memory_module *m = sb_alloc_module(256);
  if (!m) return 0;
  scr_record r{};
  r.kind = scr_kind_run;
  bool ok = fld_put(m, 1, 1, "RUN") == fld_ok && mark_record(m, r, library);
  // The entry's own fields say what it calls, for anyone reading the record.
  ok = ok && fld_put(m, 2, 1, std::to_string(library).c_str()) == fld_ok &&
       fld_put(m, 3, 1, std::to_string(run_ordinal).c_str()) == fld_ok;
  const int64_t ml = ok ? rcwrt(db, m) : 0;
  sb_free_module(m);
  return ml;
}

}  // extern "C"
