// Stored prompt defaults and next document numbers: one record per screen, label, variant and
// workstation in the database's keyed table, looked up anew for every read.
#include <string>

#include "rt/screenmods.h"
#include "rt/userprefs.h"

namespace {

// The key of an entry: screen and label must be named; a null station is the shared entry.
struct entry_key {
  std::string variant;
  const char *parts[4];
  bool usable;

  entry_key(const char *screen, const char *label, int32_t variant_no, const char *station)
      : variant(std::to_string(variant_no)),
        parts{screen, label, variant.c_str(), station ? station : ""},
        usable(screen && *screen && label && *label) {}
};

char *read_entry(int32_t db, const char *screen, const char *label, int32_t variant,
                 const char *station, char *out, int32_t max) {
  if (!out || max < 0) return out;
  out[0] = 0;
  const entry_key k(screen, label, variant, station);
  if (k.usable) up_keyed_get(db, smod_table_name, k.parts, 4, out, max);
  return out;
}

int32_t write_entry(int32_t db, const char *screen, const char *label, int32_t variant,
                    const char *station, const char *value) {
  const entry_key k(screen, label, variant, station);
  if (!k.usable) return up_bad_argument;
  return up_keyed_set(db, smod_table_name, k.parts, 4, value && *value ? value : nullptr);
}

}  // namespace

extern "C" {

char *smod_next_number(int32_t db, const char *screen, const char *label, int32_t variant,
                       const char *station, char *out, int32_t max) {
  return read_entry(db, screen, label, variant, station, out, max);
}

int32_t smod_store_number(int32_t db, const char *screen, const char *label, int32_t variant,
                          const char *station, const char *value) {
  return write_entry(db, screen, label, variant, station, value);
}

char *smod_text_block(int32_t db, const char *screen, const char *label, int32_t variant,
                      const char *station, char *out, int32_t max) {
  return read_entry(db, screen, label, variant, station, out, max);
}

int32_t smod_store_text(int32_t db, const char *screen, const char *label, int32_t variant,
                        const char *station, const char *text) {
  return write_entry(db, screen, label, variant, station, text);
}

}  // extern "C"
