// Counting fields: how far a record's text fields and 64-bit fields run and how many elements
// the fullest of each holds, for the tools that check records against their table definitions.
#include "common/bytes.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "common/rt/sysbase.h"
#include "record/reads.h"

namespace {

constexpr int32_t last_field = 32767;

struct field_run {
  int32_t first_missing = 0;  // number of the first field that is not there
  int32_t most = 0;           // elements of the fullest field before it
};

bool text_missing(memory_module *r, int16_t f) {
  int missing = 0;
  fld_text_chk(r, f, 0, &missing);
  return missing != 0;
}
bool dint_missing(memory_module *r, int16_t f) {
  int missing = 0;
  fld_dint_chk(r, f, 0, &missing);
  return missing != 0;
}

// Fields 1, 2, ... up to the first missing one, with the most elements any of them holds.
field_run count_run(memory_module *r, bool (*missing)(memory_module *, int16_t),
                    int32_t (*elements)(memory_module *, int16_t)) {
  field_run run;
  int32_t f = 1;
  for (; f <= last_field && !missing(r, static_cast<int16_t>(f)); ++f) {
    const int32_t n = elements(r, static_cast<int16_t>(f));
    if (n > run.most) run.most = n;
  }
  run.first_missing = f;
  return run;
}

void give(int32_t *out, int32_t value) {
  if (out) *out = value;
}

}  // namespace

extern "C" {

int32_t CountFields(int16_t db, uint32_t ml_lo, uint32_t ml_hi, memory_module *rec,
                    int32_t *first_missing_text, int32_t *most_text, int32_t *first_missing_dint,
                    int32_t *most_dint) {
  memory_module *read = nullptr;
  if (!rec) {
    const int64_t mldma = join_i64(ml_lo, ml_hi);
    if (mldma == 0) return 0;
    read = rcred(db, ml_lo, ml_hi);
    if (!read) return 0;
    rec = read;
  }
  const field_run texts = count_run(rec, text_missing, fld_text_count);
  const field_run dints = count_run(rec, dint_missing, fld_dint_count);
  if (read) sb_free_module(read);

  give(first_missing_text, texts.first_missing);
  give(most_text, texts.most);
  give(first_missing_dint, dints.first_missing);
  give(most_dint, dints.most);
  if (texts.first_missing > rec_field_limit || texts.most > rec_field_limit ||
      dints.first_missing > rec_field_limit || dints.most > rec_field_limit)
    sb_beep(0);
  return rec_field_limit;
}

}  // extern "C"
