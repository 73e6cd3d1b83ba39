// The open data databases in number order, for the programs that go over every database of the
// company (the report designer's dictionary merge).
#include "common/global_block.h"
#include "rt/sysbase.h"

extern "C" {

int16_t sb_next_database(const char *ignored, int32_t n, int32_t flags) {
  (void)ignored;
  (void)flags;
  if (n < 1) return 0;
  global_block *g = globals_block();
  int32_t seen = 0;
  for (int16_t db = 1; db <= 22; ++db) {
    if (!g->db_handle[db]) continue;
    if (++seen == n) return db;
  }
  return 0;
}

}  // extern "C"
