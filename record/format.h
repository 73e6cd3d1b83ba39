// Database file format: the 4096-byte header, the stored index descriptors, record headers,
// master-list entries (MLEs) and free blocks, byte for byte as the host and the outside
// libraries read them. Every byte of a database file is encoded and decoded here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Sizes and limits of the file.
constexpr int64_t db_header_bytes = 4096;            // header; records and MLEs lie above
constexpr int64_t db_max_position = 16'000'000'000;  // no read or write beyond this position
constexpr int32_t db_max_alloc = 10'000'000;         // largest single allocation
constexpr int db_free_chains = 15;                   // size classes 0..14
constexpr int db_max_file = 128;                     // file numbers 1..128 have chains and counts
constexpr int db_slots = 128;                        // one-of-a-kind record slots 0..127
constexpr uint16_t db_slot_file_base = 1000;         // file number of slot s is 1000 + s
constexpr int32_t db_mle_bytes = 32;                 // one master-list entry
constexpr int32_t db_free_head_bytes = 32;           // the part of a free block that is written
constexpr int32_t db_index_block_bytes = 4096;       // one index block
constexpr int32_t db_free_marker = -1;               // size word of a free block
constexpr uint32_t db_mle_tag_base = 12345;          // MLE tag: 12345 + file number at creation
constexpr int db_index_segments = 20;                // key segments of an index descriptor
constexpr int32_t db_index_handle_bytes = 792;       // data area of an index handle

// Header offsets.
constexpr int64_t hdr_file_size = 0;         // int64 recorded file size
constexpr int64_t hdr_high_water = 8;        // int64 first byte above all space handed out
constexpr int64_t hdr_free_chain0 = 24;      // int64 heads of the 15 free chains
constexpr int64_t hdr_chains_end = 144;      // end of size, mark and chain heads
constexpr int64_t hdr_dd_name = 144;         // stored descriptor of the name index
constexpr int64_t hdr_dd_number = 328;       // stored descriptor of the number index
constexpr int64_t hdr_text = 512;            // 10 bytes of text (system library: 9 copied)
constexpr int64_t hdr_version = 522;         // 10 bytes of format version text
constexpr int64_t hdr_open_stamp = 532;      // u16 set once when first loaded
constexpr int64_t hdr_lock_wait_word = 540;  // u16 written by a waiter for lock key 8
constexpr int64_t hdr_ml_head_base = 1016;   // int64 chain head of file f at 1016 + 8·f
constexpr int64_t hdr_slot_base = 2048;      // int64 DMA of slot s at 2048 + 8·s
constexpr int64_t hdr_count_base = 3072;     // int64 record count of file f at 3072 + 8·(f-1)
constexpr int32_t hdr_text_bytes = 10;
constexpr int32_t hdr_version_bytes = 10;
constexpr int32_t db_index_desc_bytes = 184;  // a stored index descriptor

constexpr char db_version_old[] = "VER C/S0";  // converted when the file is loaded
constexpr char db_version_current[] = "1.0(A)";

inline constexpr int64_t hdr_free_chain(int i) {
  return hdr_free_chain0 + 8 * int64_t(i);
}
inline constexpr int64_t hdr_ml_head(int file) {
  return hdr_ml_head_base + 8 * int64_t(file);
}
inline constexpr int64_t hdr_slot(int slot) {
  return hdr_slot_base + 8 * int64_t(slot);
}
inline constexpr int64_t hdr_count(int file) {
  return hdr_count_base + 8 * int64_t(file - 1);
}
// Only files 1..128 have a chain head and a record count; any other number would land in the
// slot table or past the header.
inline constexpr bool db_file_has_chain(int file) {
  return file >= 1 && file <= db_max_file;
}

// One key segment of a stored descriptor (8 bytes: field, flags, width, 2 reserved).
struct db_key_segment {
  int16_t field;   // field number; 0 or below a fixed-width item
  uint16_t flags;  // kind in the low 7 bits, plus the segment flag bits
  uint16_t width;  // bytes in the key (bit number for the bit kinds); 0 ends the list
};

// A stored index descriptor (header bytes 144 and 328).
struct db_index_desc {
  uint16_t file;                               // 0: file number of the index
  uint16_t index;                              // 2: index number
  int64_t root;                                // 8: DMA of the root block, 0 = none yet
  uint8_t key_length;                          // 16: key bytes
  uint8_t second;                              // 17: copied into the handle unchanged
  db_key_segment segments[db_index_segments];  // 18 + 8·k
};

// The named fields of the database header (reserved bytes are not kept here).
struct db_header {
  int64_t file_size;                      // 0
  int64_t high_water;                     // 8
  int64_t free_head[db_free_chains];      // 24 + 8·i
  db_index_desc dd_name;                  // 144
  db_index_desc dd_number;                // 328
  char text[hdr_text_bytes];              // 512, not NUL-terminated
  char version[hdr_version_bytes];        // 522, NUL padded
  uint16_t open_stamp;                    // 532
  uint16_t lock_wait_word;                // 540
  int64_t ml_head[db_max_file + 1];       // 1016 + 8·f ([0] unused)
  int64_t slot[db_slots];                 // 2048 + 8·s
  int64_t record_count[db_max_file + 1];  // 3072 + 8·(f-1) ([0] unused)
};

// A master-list entry.
struct db_mle {
  int64_t next;    // 0: next MLE of the chain, 0 = last
  int64_t prev;    // 8: previous MLE, or the header position of the chain head
  int64_t record;  // 16: DMA of the record, 0 until first written
  int32_t size;    // 24: size of the record as last written
  uint32_t tag;    // 28: 12345 + file number at creation
};

// The written head of a free block; bytes 4..7 and 20..23 are left as they were.
struct db_free_block {
  int32_t marker;  // 0: -1
  int64_t next;    // 8: next free block of the chain, 0 = end
  uint32_t size;   // 16: bytes of the block
  int64_t mldma;   // 24: MLE of the record that used the space, 0 for a split remainder
};

// The 24-byte record header (record_image.h has the accessors of a whole record).
struct db_record_head {
  int32_t size;         // 0: total bytes, -1 for a free block
  uint32_t bin_offset;  // 4: binary area, 0 = none
  int64_t mldma;        // 8: MLE, or the slot of a one-of-a-kind record
  uint16_t file;        // 16: file number, 1000 + slot for one-of-a-kind records
  uint16_t reserved;    // 18
  uint32_t first_text;  // 20: first field text
};

// Database header
void fmt_header_decode(const uint8_t *bytes, db_header *h);  // bytes: 4096
// Writes every named field into bytes (4096); reserved bytes keep what bytes held.
void fmt_header_encode(const db_header &h, uint8_t *bytes);
// A fresh header: size and high-water mark 4096, everything else zero.
void fmt_header_new(uint8_t *bytes);
// What is impossible in a decoded header: its size or high-water mark, a free-chain, master-list
// or slot position outside the used space or odd, a record count that the space cannot hold, a
// dictionary index root out of place, an unknown format version. "" when all of it holds up;
// else a short text for the user ("the high-water mark is odd"). Reserved bytes carry no check.
std::string fmt_header_fault(const db_header &h);

// Stored index descriptors
void fmt_index_desc_decode(const uint8_t *bytes, db_index_desc *d);  // bytes: 184
void fmt_index_desc_encode(const db_index_desc &d, uint8_t *bytes);  // reserved bytes kept
// Fills the 792-byte descriptor of an index handle from a stored one: cleared, then file,
// index, root, key length, the second byte and the segments up to the first of width 0.
void fmt_index_handle_fill(const db_index_desc &d, uint8_t *handle);

// Master-list entries
void fmt_mle_decode(const uint8_t *bytes, db_mle *m);  // bytes: 32
void fmt_mle_encode(const db_mle &m, uint8_t *bytes);
// A freed MLE: links and record DMA all -1, size 0, tag 0.
void fmt_mle_mark_freed(uint8_t *bytes);
bool fmt_mle_is_freed(const db_mle &m);

// Free blocks
void fmt_free_decode(const uint8_t *bytes, db_free_block *f);  // bytes: 32
// Writes marker, next, size and mlDMA; bytes 4..7 and 20..23 keep what bytes held.
void fmt_free_encode(const db_free_block &f, uint8_t *bytes);

// Record headers
void fmt_record_head_decode(const uint8_t *bytes, db_record_head *r);  // bytes: 24
void fmt_record_head_encode(const db_record_head &r, uint8_t *bytes);

// Size classes
//
// The chain a free block of size bytes is filed in: the largest i with 32·2^i <= size, at
// most 14; -1 for a block below 32 bytes, which is never filed.
int fmt_chain_of_size(int64_t size);
// The first chain searched for a request of u bytes: the smallest i with 32·2^i >= u; 15 when
// none can hold it (the request then goes to the high-water mark).
int fmt_first_chain_for(int64_t u);
inline constexpr int64_t fmt_chain_floor(int i) {
  return int64_t(32) << i;
}
