// Test support for the record engine: the engine's tables reset, and files read and written
// past the engine.
#include "testsupport/db_fixture.h"

// Puts the engine's global tables back to empty and gives tests access to raw file bytes and the
// message log. The reset drops the hooks first, then closes each database and cache file still
// open before clearing its entries.
void reset_engine_tables() {
  global_block *g = globals_block();
  rec_set_hooks(nullptr);
  for (int16_t n = 1; n <= rec_db_highest; ++n) {
    if (g->db_handle[n]) torclose(n);
    if (g->db_cache_handle[n]) win_file_close(g->db_cache_handle[n]);
    g->db_cache_handle[n] = nullptr;
    g->writable[n] = 0;
    g->high_water[n] = 0;
    g->db_pos[n] = 0;
    g->loaded_db[n] = 0;
  }
  g->system_lib_db = g->product_lib_db = g->current_db = 0;
  g->cache_mode = 0;
  g->lib_write_retry = 0;
  g->no_wait_thread = 0;
  g->run_state.store(0);
  g->system_dir[0] = g->data_dir[0] = g->system_drive[0] = g->db1_drive[0] = 0;
}

std::vector<uint8_t> DbFixture::file_bytes(const std::string &p, int64_t pos, size_t n) {
  std::vector<uint8_t> b(n, 0);
  std::ifstream in(p, std::ios::binary);
  in.seekg(pos);
  in.read(reinterpret_cast<char *>(b.data()), static_cast<std::streamsize>(n));
  // A short read shrinks the result: asking for 8 bytes where 3 remain returns 3, and a missing
  // file returns none.
  b.resize(static_cast<size_t>(in.gcount()));
  return b;
}

void DbFixture::write_bytes(const std::string &p, int64_t pos, const void *data, size_t n) {
  // Opening for both reading and writing keeps the existing contents and does not create a missing
  // file.
  std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(pos);
  out.write(static_cast<const char *>(data), static_cast<std::streamsize>(n));
}

int32_t DbFixture::messages_besides(const char *part) {
  int32_t n = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    if (!std::strstr(msg_log_text(i), part)) ++n;
  return n;
}
