// Fuzz target: any bytes, written as a database file, go through toropen and tordad and the
// calls that trust the header next (the chain check, an allocation, the master list); the
// engine must report and refuse, never crash or read or write out of bounds.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/rt/error.h"
#include "record/format.h"
#include "record/fuzz/fuzz_files.h"
#include "record/record.h"
#include "testsupport/thread_pws.h"

namespace {

const std::string &file_path() {
  static const std::string path = fuzz_folder() + "/FUZZ.DB";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ThreadPws *pws = new ThreadPws;  // lives for the whole run
  (void)pws;
  const std::string &path = file_path();
  // An odd first byte lays the rest over a sound size and mark, so that the chains, the
  // master list and the descriptors get past the header check; an even one is taken raw.
  std::vector<uint8_t> file(data, data + size);
  if (size > 1 && (data[0] & 1)) {
    file.assign(static_cast<size_t>(db_header_bytes), 0);
    const size_t rest = size - 1;
    const size_t in_header = std::min(rest, static_cast<size_t>(db_header_bytes - 16));
    std::memcpy(file.data() + 16, data + 1, in_header);
    file.insert(file.end(), data + 1 + in_header, data + size);
    const int64_t len = static_cast<int64_t>(file.size());
    put_i64le(file.data() + hdr_file_size, len);
    put_i64le(file.data() + hdr_high_water, len & ~int64_t(1));
  }
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);

  const int16_t n = toropen(path.c_str());
  if (n > 0) {
    tordad(n);
    test_freechains(n);
    dbalc(n, 0, 40);
    for (int16_t file = 1; file <= 3; ++file) {
      const int64_t head = mlfirst(n, file);
      if (head) mlget(n, head, 3);
    }
  }
  fuzz_close_all();
  msg_log_clear();
  return 0;
}
