// Creating a new data database: the header of an empty database with the stored descriptors of
// its two data-dictionary indexes, for the tools that make companies and for tests.
#include <cstring>

#include "platform/win/file.h"
#include "record/format.h"
#include "record/record.h"

namespace {

// Segment kinds and flags of the dictionary keys (index handle layout).
constexpr uint16_t seg_text = 8;   // text, cut at the width
constexpr uint16_t seg_int16 = 2;  // 16-bit number
constexpr uint16_t seg_upper = 0x4000;

// Dictionary indexes belong to file 1 (where table definitions and screens are kept): index 1
// by name, index 2 by number. The keys are put by the dictionary's writers; the segments give
// their layout and order.
//   name index (36 bytes): name (30, upper case), kind, u16, file number
//   number index (6 bytes): kind, variant, number
db_index_desc name_index() {
  db_index_desc d{};
  d.file = 1;
  d.index = 1;
  d.key_length = 36;
  d.segments[0] = {1, uint16_t(seg_text | seg_upper), 30};
  d.segments[1] = {-2, seg_int16, 2};
  d.segments[2] = {-4, seg_int16, 2};
  d.segments[3] = {-6, seg_int16, 2};
  return d;
}

db_index_desc number_index() {
  db_index_desc d{};
  d.file = 1;
  d.index = 2;
  d.key_length = 6;
  d.segments[0] = {-2, seg_int16, 2};
  d.segments[1] = {-8, seg_int16, 2};
  d.segments[2] = {-6, seg_int16, 2};
  return d;
}

}  // namespace

extern "C" {

int32_t rec_create_database(const char *path) {
  if (!path || !*path) return win_err_invalid;
  uint8_t header[db_header_bytes];
  fmt_header_new(header);
  fmt_index_desc_encode(name_index(), header + hdr_dd_name);
  fmt_index_desc_encode(number_index(), header + hdr_dd_number);
  std::memcpy(header + hdr_version, db_version_current, sizeof db_version_current - 1);

  int err = 0;
  win_file *f = win_file_open(path, win_open_read | win_open_write | win_open_new, &err);
  if (!f) return err ? err : win_err_io;
  int rc = win_file_write_at(f, 0, header, sizeof header);
  if (rc == win_ok) rc = win_file_flush(f);
  win_file_close(f);
  if (rc != win_ok) win_file_delete(path);  // never leave half a header behind
  return rc;
}

}  // extern "C"
