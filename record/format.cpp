// Database file format: encoding and decoding of the header, stored index descriptors, MLEs,
// free blocks and record headers, and the size classes of the free chains.
#include "record/format.h"
#include "record_image.h"

#include <cstring>

#include "common/bytes.h"

namespace {

// Offsets inside a stored index descriptor.
constexpr size_t desc_file = 0;
constexpr size_t desc_index = 2;
constexpr size_t desc_root = 8;
constexpr size_t desc_key_length = 16;
constexpr size_t desc_second = 17;
constexpr size_t desc_segments = 18;
// The stride is 8 though only six bytes of a segment are used. The last segment, k = 19, starts at
// 18 + 152 = 170 and its slot ends at 178, inside the 184 bytes of a descriptor.
constexpr size_t desc_segment_bytes = 8;

// Offsets inside an index handle's descriptor (the index code keeps the rest).
constexpr size_t handle_segment_bytes = 26;

}  // namespace

// Database header

void fmt_header_decode(const uint8_t *b, db_header *h) {
  h->file_size = get_i64le(b + hdr_file_size);
  h->high_water = get_i64le(b + hdr_high_water);
  for (int i = 0; i < db_free_chains; ++i) h->free_head[i] = get_i64le(b + hdr_free_chain(i));
  fmt_index_desc_decode(b + hdr_dd_name, &h->dd_name);
  fmt_index_desc_decode(b + hdr_dd_number, &h->dd_number);
  std::memcpy(h->text, b + hdr_text, hdr_text_bytes);
  std::memcpy(h->version, b + hdr_version, hdr_version_bytes);
  h->open_stamp = get_u16le(b + hdr_open_stamp);
  h->lock_wait_word = get_u16le(b + hdr_lock_wait_word);
  // Files are numbered from 1, so entry 0 has no place in the header and is cleared here rather
  // than left undefined.
  h->ml_head[0] = 0;
  h->record_count[0] = 0;
  for (int f = 1; f <= db_max_file; ++f) {
    h->ml_head[f] = get_i64le(b + hdr_ml_head(f));
    h->record_count[f] = get_i64le(b + hdr_count(f));
  }
  for (int s = 0; s < db_slots; ++s) h->slot[s] = get_i64le(b + hdr_slot(s));
}

void fmt_header_encode(const db_header &h, uint8_t *b) {
  put_i64le(b + hdr_file_size, h.file_size);
  put_i64le(b + hdr_high_water, h.high_water);
  for (int i = 0; i < db_free_chains; ++i) put_i64le(b + hdr_free_chain(i), h.free_head[i]);
  fmt_index_desc_encode(h.dd_name, b + hdr_dd_name);
  fmt_index_desc_encode(h.dd_number, b + hdr_dd_number);
  std::memcpy(b + hdr_text, h.text, hdr_text_bytes);
  std::memcpy(b + hdr_version, h.version, hdr_version_bytes);
  put_u16le(b + hdr_open_stamp, h.open_stamp);
  put_u16le(b + hdr_lock_wait_word, h.lock_wait_word);
  // Starting at 1 matters: hdr_count(0) would be 3064, which is the place of slot 127. At the
  // other end, ml_head[128] sits at 2040 and stops exactly where the slot table begins.
  for (int f = 1; f <= db_max_file; ++f) {
    put_i64le(b + hdr_ml_head(f), h.ml_head[f]);
    put_i64le(b + hdr_count(f), h.record_count[f]);
  }
  for (int s = 0; s < db_slots; ++s) put_i64le(b + hdr_slot(s), h.slot[s]);
}

// The result passes fmt_header_fault: the mark equals the size, zero positions mean "none", the
// counts are 0 and a blank version is accepted.
void fmt_header_new(uint8_t *b) {
  std::memset(b, 0, db_header_bytes);
  put_i64le(b + hdr_file_size, db_header_bytes);
  put_i64le(b + hdr_high_water, db_header_bytes);
}

// Stored index descriptors

namespace {

// A position the header keeps: 0 (none) or an even byte of the used space.
bool position_sound(int64_t at, int64_t mark) {
  // The mark itself is excluded. With a mark of 8192, positions 4096 and 8190 pass, while 8192,
  // 4097 and negative values fail.
  return at == 0 || (at >= db_header_bytes && at < mark && (at & 1) == 0);
}

bool version_known(const char *v) {
  // The extra byte stays zero, so strlen and strcmp stop even when all ten version bytes are in
  // use.
  char t[hdr_version_bytes + 1] = {};
  std::memcpy(t, v, hdr_version_bytes);
  for (int i = static_cast<int>(std::strlen(t)); i < hdr_version_bytes; ++i)
    if (v[i]) return false;  // a version text is NUL padded
  return !t[0] || std::strcmp(t, db_version_old) == 0 || std::strcmp(t, db_version_current) == 0;
}

}  // namespace

// The order counts: the size is checked first, then the mark against the size, then positions and
// counts against the mark. Only the first fault found is returned.
std::string fmt_header_fault(const db_header &h) {
  const int64_t mark = h.high_water;
  if (h.file_size < db_header_bytes || h.file_size > db_max_position)
    return "its recorded size " + std::to_string(h.file_size) + " is impossible";
  if (mark < db_header_bytes || mark > h.file_size || (mark & 1))
    return "its high-water mark " + std::to_string(mark) + " is impossible";
  for (int i = 0; i < db_free_chains; ++i)
    if (!position_sound(h.free_head[i], mark))
      return "free-space chain " + std::to_string(i) + " starts outside the used space";
  // Each record needs a 32-byte MLE, so this is a generous ceiling for one file's count: a mark of
  // 8192 gives 4096 / 32 = 128. The counts are not added up across files.
  const int64_t most = (mark - db_header_bytes) / db_mle_bytes;
  for (int f = 1; f <= db_max_file; ++f) {
    if (!position_sound(h.ml_head[f], mark))
      return "the record list of file " + std::to_string(f) + " starts outside the used space";
    if (h.record_count[f] < 0 || h.record_count[f] > most)
      return "the record count of file " + std::to_string(f) + " is impossible";
  }
  for (int s = 0; s < db_slots; ++s)
    if (!position_sound(h.slot[s], mark))
      return "the one-of-a-kind record " + std::to_string(s) + " lies outside the used space";
  if (!position_sound(h.dd_name.root, mark) || !position_sound(h.dd_number.root, mark))
    return "an index of the table dictionary starts outside the used space";
  if (!version_known(h.version)) return "its format version is unknown";
  return "";
}

void fmt_index_desc_decode(const uint8_t *b, db_index_desc *d) {
  d->file = get_u16le(b + desc_file);
  d->index = get_u16le(b + desc_index);
  d->root = get_i64le(b + desc_root);
  d->key_length = b[desc_key_length];
  d->second = b[desc_second];
  // All 20 segments are read, also those behind a width of 0, so decoding and then encoding puts
  // their named fields back unchanged.
  for (int k = 0; k < db_index_segments; ++k) {
    const uint8_t *s = b + desc_segments + desc_segment_bytes * k;
    d->segments[k] = db_key_segment{get_i16le(s), get_u16le(s + 2), get_u16le(s + 4)};
  }
}

void fmt_index_desc_encode(const db_index_desc &d, uint8_t *b) {
  put_u16le(b + desc_file, d.file);
  put_u16le(b + desc_index, d.index);
  put_i64le(b + desc_root, d.root);
  b[desc_key_length] = d.key_length;
  b[desc_second] = d.second;
  for (int k = 0; k < db_index_segments; ++k) {
    uint8_t *s = b + desc_segments + desc_segment_bytes * k;
    put_i16le(s, d.segments[k].field);
    put_u16le(s + 2, d.segments[k].flags);
    put_u16le(s + 4, d.segments[k].width);
  }
}

// The first 18 bytes are laid out as in the stored form, but segments lie 26 bytes apart instead
// of 8: segment 1 moves from byte 26 to byte 44. Clearing first also wipes what the index code
// keeps in the handle, such as its search path.
void fmt_index_handle_fill(const db_index_desc &d, uint8_t *h) {
  std::memset(h, 0, db_index_handle_bytes);
  put_u16le(h + desc_file, d.file);
  put_u16le(h + desc_index, d.index);
  put_i64le(h + desc_root, d.root);
  h[desc_key_length] = d.key_length;
  h[desc_second] = d.second;
  // Segments behind the stop stay zero from the clear, so the handle's list also ends at a width
  // of 0.
  for (int k = 0; k < db_index_segments && d.segments[k].width != 0; ++k) {
    uint8_t *s = h + desc_segments + handle_segment_bytes * k;
    put_i16le(s, d.segments[k].field);
    put_u16le(s + 2, d.segments[k].flags);
    put_u16le(s + 4, d.segments[k].width);
  }
}

// Master-list entries

void fmt_mle_decode(const uint8_t *b, db_mle *m) {
  m->next = get_i64le(b);
  m->prev = get_i64le(b + 8);
  m->record = get_i64le(b + 16);
  m->size = get_i32le(b + 24);
  m->tag = get_u32le(b + 28);
}

// The five fields fill all 32 bytes, so unlike the header and free block encoders this one needs
// no earlier contents in b.
void fmt_mle_encode(const db_mle &m, uint8_t *b) {
  put_i64le(b, m.next);
  put_i64le(b + 8, m.prev);
  put_i64le(b + 16, m.record);
  put_i32le(b + 24, m.size);
  put_u32le(b + 28, m.tag);
}

void fmt_mle_mark_freed(uint8_t *b) {
  // 24 bytes of 0xFF read back as three int64 values of -1. Zero would not do as a mark, since it
  // is an ordinary value in a live entry: no next MLE, or a record not yet written.
  std::memset(b, 0xFF, 24);
  put_i32le(b + 24, 0);
  put_u32le(b + 28, 0);
}

bool fmt_mle_is_freed(const db_mle &m) {
  return m.next == -1 && m.prev == -1 && m.record == -1;
}

// Free blocks

void fmt_free_decode(const uint8_t *b, db_free_block *f) {
  // The marker shares offset 0 with a record's size, so this word tells a free block from a
  // record. The other fields do not line up: mldma is at 24 here but at 8 in a record.
  f->marker = get_i32le(b);
  f->next = get_i64le(b + 8);
  f->size = get_u32le(b + 16);
  f->mldma = get_i64le(b + 24);
}

void fmt_free_encode(const db_free_block &f, uint8_t *b) {
  put_i32le(b, f.marker);
  put_i64le(b + 8, f.next);
  put_u32le(b + 16, f.size);
  put_i64le(b + 24, f.mldma);
}

// Record headers

// The header's words are the record image's own (record_image.h); only the reserved word at 18
// is the engine's alone.
void fmt_record_head_decode(const uint8_t *b, db_record_head *r) {
  r->size = rec_size(b);
  r->bin_offset = rec_bin_offset(b);
  r->mldma = rec_mldma(b);
  r->file = rec_file(b);
  r->reserved = get_u16le(b + 18);
  r->first_text = rec_first_text(b);
}

void fmt_record_head_encode(const db_record_head &r, uint8_t *b) {
  rec_set_size(b, r.size);
  rec_set_bin_offset(b, r.bin_offset);
  rec_set_mldma(b, r.mldma);
  rec_set_file(b, r.file);
  put_u16le(b + 18, r.reserved);
  rec_set_first_text(b, r.first_text);
}

// Size classes

int fmt_chain_of_size(int64_t size) {
  if (size < fmt_chain_floor(0)) return -1;
  int i = 0;
  while (i < db_free_chains - 1 && fmt_chain_floor(i + 1) <= size) ++i;
  return i;
}

// Rounds up, so any block filed in chains 0 to 13 at or above the result is large enough without a
// look at its size. A request of 100 starts at chain 2 (128) and passes over chain 1, even if a
// block of 100 is there. Exact powers agree with fmt_chain_of_size: 4096 gives 7 in both. Zero or
// negative u gives 0; above 524288 the result is 15, one past the end of free_head, so test it
// before using it as an index.
int fmt_first_chain_for(int64_t u) {
  int i = 0;
  while (i < db_free_chains && fmt_chain_floor(i) < u) ++i;
  return i;
}
