// Fuzz target: a small sound database (made here, once: dictionary records in both dictionary
// indexes, a table's records with some deleted into the free chains, a one-of-a-kind record)
// with the input's bytes laid over it, then opened and every record, slot and index element
// read and the integrity check (or the mending) run. Damage must be reported and refused, never
// crash, hang or read or write out of bounds.
//
// Input: patches of 4 bytes each, a 24-bit position (taken modulo the file's length) and a
// byte that is XORed in there. The first byte's low bit asks reads not to retry; its next bit
// has the check mend what it is sure of.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "record/format.h"
#include "record/fuzz/fuzz_files.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/integrity.h"
#include "record/reads.h"
#include "record/record.h"
#include "record/writes.h"
#include "testsupport/thread_pws.h"

namespace {

constexpr int dictionary_records = 160;  // enough for the name index to split once
constexpr int table_records = 24;
constexpr uint16_t table_file = 2;
constexpr int16_t table_slot = 3;

// An empty root leaf for dictionary index at header offset desc (key length K).
void make_root(int16_t db, int64_t desc, uint16_t K) {
  const int64_t root = bktalc(db);
  if (!root) std::abort();
  uint8_t block[ix_block_size] = {};
  ix_block_set_used(block, ix_block_first);
  ix_block_set_info(block, false, K);
  if (torout(db, low_word(root), high_word(root), ix_block_size, block) != 1) std::abort();
  uint8_t word[8];
  put_i64le(word, root);
  rec_pws()->pws_flags10 |= pws10_header_write;
  if (torout(db, static_cast<uint32_t>(desc + 8), 0, 8, word) != 1) std::abort();
}

void write_record(int16_t db, uint16_t file, const std::string &a, const std::string &b) {
  memory_module *m = rcalc(db, file);
  if (!m) std::abort();
  fld_put(m, 1, 1, a.c_str());
  fld_put(m, 2, 1, b.c_str());
  if (rcwrt(db, m) == 0) std::abort();
  sb_free_module(m);
}

// The sound database every input is laid over.
const std::vector<uint8_t> &base() {
  static const std::vector<uint8_t> bytes = [] {
    const std::string p = fuzz_folder() + "/BASE.DB";
    if (rec_create_database(p.c_str()) != 0) std::abort();
    int16_t db = toropen(p.c_str());
    if (db <= 0) std::abort();
    make_root(db, hdr_dd_name, 36);
    make_root(db, hdr_dd_number, 6);
    tordad(db);
    rec_pws()->db_number = static_cast<uint16_t>(db);
    for (int i = 0; i < dictionary_records; ++i)
      write_record(db, 1, "TABLE" + std::to_string(i * 7919 % 1000), std::to_string(i));
    std::vector<int64_t> rows;
    for (int i = 0; i < table_records; ++i) {
      write_record(db, table_file, "ROW" + std::to_string(i), std::string(8 + i * 5, 'x'));
      rows.push_back(mlfirst(db, table_file));
    }
    for (size_t i = 0; i < rows.size(); i += 3) {  // some space back to the free chains
      memory_module *m = rcredl(db, low_word(rows[i]), high_word(rows[i]));
      if (m) rcdel(db, m);
    }
    memory_module *one = rconel(db, table_slot);
    if (one) {
      fld_put(one, 1, 1, "one of a kind");
      rcwrt(db, one);
      sb_free_module(one);
    }
    fuzz_close_all();
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the used space: the rest of the grown file is zeros and slows every run.
    const int64_t mark = get_i64le(b.data() + hdr_high_water);
    b.resize(static_cast<size_t>(mark));
    put_i64le(b.data() + hdr_file_size, mark);
    return b;
  }();
  return bytes;
}

// Every element of an index, first to last, at most limit steps.
void step_through(int16_t db, memory_module *h, int limit) {
  if (!h) return;
  std::vector<uint8_t> buf(ix_key_max + 16, 0);
  for (int64_t r = ixstep(db, h, buf.data(), 1); r && limit-- > 0;
       r = ixstep(db, h, buf.data(), 1)) {
    if (memory_module *m = rcred(db, low_word(r), high_word(r))) sb_free_module(m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ThreadPws *pws = new ThreadPws;  // lives for the whole run
  (void)pws;
  std::vector<uint8_t> file = base();
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const size_t at = (data[i] | data[i + 1] << 8 | data[i + 2] << 16) % file.size();
    file[at] ^= data[i + 3];
  }
  const std::string path = fuzz_folder() + "/FUZZ.DB";
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);

  const int16_t n = toropen(path.c_str());
  if (n > 0) {
    global_block *g = globals_block();
    g->no_read_retry = size > 0 && (data[0] & 1) ? 1 : 0;
    rec_pws()->db_number = static_cast<uint16_t>(n);
    for (int16_t file_no = 1; file_no <= table_file; ++file_no) {
      int steps = 0;
      for (int64_t ml = mlfirst(n, file_no); ml && steps < 400; ml = mlget(n, ml, 1), ++steps)
        if (memory_module *m = rcredf(n, low_word(ml), high_word(ml), file_no)) sb_free_module(m);
    }
    if (memory_module *m = rcone(n, table_slot)) sb_free_module(m);
    step_through(n, static_cast<memory_module *>(g->dd_name_index[n]), 400);
    step_through(n, static_cast<memory_module *>(g->dd_number_index[n]), 400);
    static rec_integrity_report report;
    if (size > 0 && (data[0] & 2))
      rec_mend_integrity(n, &report);
    else
      rec_check_integrity(n, &report);
  }
  fuzz_close_all();
  msg_log_clear();
  return 0;
}
