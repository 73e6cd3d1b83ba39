// What the record fuzz targets share: a private temporary folder for the run, and closing every
// database between inputs so that the next one starts from a clean global block.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/global_block.h"
#include "record/record.h"

// The run's own folder (made once; TMPDIR points there too, for the engine's temporary files).
inline const std::string &fuzz_folder() {
  static const std::string dir = [] {
    char d[] = "/tmp/vanta_fuzz_XXXXXX";
    if (!mkdtemp(d)) std::abort();
    setenv("TMPDIR", d, 1);
    return std::string(d);
  }();
  return dir;
}

// Every database closed, the high-water marks and the current databases cleared.
inline void fuzz_close_all() {
  global_block *g = globals_block();
  for (int16_t n = 1; n <= rec_db_highest; ++n) {
    if (g->db_handle[n]) torclose(n);
    g->high_water[n] = 0;
  }
  g->system_lib_db = g->product_lib_db = g->current_db = 0;
  g->no_read_retry = 0;
}
