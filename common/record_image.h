// Record images: the bytes of one record as it lies in a database file and in a memory module.
// The record engine, the field library, the index-key builder and every program read and write
// them through these helpers and bytes.h, never by casting the bytes to a struct.
//
// Layout (integers little-endian):
//
//   header, 24 bytes
//     @0   i32  size: every byte of the record, header and final NUL included; 25..25,000,000
//     @4   u32  offset of the binary area; 0 = the record has none
//     @8   i64  mlDMA of the record's master-list entry (the slot number of a one-of-a-kind one)
//     @16  u16  file number
//     @18  u16  reserved, 0
//     @20  u32  offset of the first field text; 24 unless something lies between header and texts
//
//   field texts, from the offset @20 to the binary area (or to the final NUL when there is none):
//     field 1, field 2, ... each ended by a NUL; the elements of a field are separated by 0xFF.
//     A field past the last text is missing and reads as "". A put to field n past the last text
//     first adds empty fields up to n - 1.
//
//   binary area, only when @4 is nonzero; it follows the last field text:
//     u32 length of the area in bytes, this word included; then entries in ascending field
//     number, each one
//       i16 field number, u16 width (2, 4 or 8), u32 count, count x width bytes.
//     An entry with field number <= 0 is a raw item: count 1, its bytes as the caller gave them
//     (little-endian numbers). An entry with field number >= 1 is the field's 64-bit element
//     list: width 8, elements 1..count, each an int64. A list or area that becomes empty is
//     removed, so an entry has count >= 1 and an area holds at least one entry.
//
//   final NUL at size - 1. Only NULs lie between the end of the binary area and the end of the
//     record: a writer that rounds the size up to even adds one. (In a record without a binary
//     area such an added NUL reads as one more, empty, field.)
//
//   An empty record: size 25, @4 = 0, @20 = 24, one NUL at 24.
//
// Element numbers, for text elements and 64-bit elements alike: element 0 is the field as a
// single value: reading it gives the first element, putting it replaces the whole field (a text
// put there may hold 0xFF and so several elements). Elements 1 and up are the lines or items;
// putting element e past the last one first pads with empty texts or zero values. An empty
// field text has no elements (count 0) but is present. Element numbers run to 32767.
//
// Raw items: field number <= 0; the element argument is the width, 2, 4 or 8 (anything else is
// refused); the text argument points to the raw bytes. A put with another width than stored
// replaces the item. A read of a missing item, or one wider than stored, gives the stored value
// zero-extended; a narrower read gives its low bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytes.h"
#include "texts.h"

// Fixed sizes and limits of a record image.
constexpr uint32_t rec_header_size = 24;       // the first field text starts here by default
constexpr uint32_t rec_empty_size = 25;        // header and the final NUL
constexpr uint32_t rec_max_size = 25'000'000;  // largest size word that is valid
constexpr int32_t rec_max_element = 32767;     // highest element number, most elements a put makes
constexpr uint32_t rec_area_head = 4;          // the binary area's length word
constexpr uint32_t rec_entry_head = 8;         // field, width, count of a binary entry

// Header words.
inline int32_t rec_size(const uint8_t *rec) {
  return get_i32le(rec);
}
inline void rec_set_size(uint8_t *rec, int32_t size) {
  put_i32le(rec, size);
}
inline uint32_t rec_bin_offset(const uint8_t *rec) {
  return get_u32le(rec + 4);
}
inline void rec_set_bin_offset(uint8_t *rec, uint32_t off) {
  put_u32le(rec + 4, off);
}
inline int64_t rec_mldma(const uint8_t *rec) {
  return get_i64le(rec + 8);
}
inline void rec_set_mldma(uint8_t *rec, int64_t mldma) {
  put_i64le(rec + 8, mldma);
}
inline uint16_t rec_file(const uint8_t *rec) {
  return get_u16le(rec + 16);
}
inline void rec_set_file(uint8_t *rec, uint16_t file) {
  put_u16le(rec + 16, file);
}
inline uint32_t rec_first_text(const uint8_t *rec) {
  return get_u32le(rec + 20);
}
inline void rec_set_first_text(uint8_t *rec, uint32_t off) {
  put_u32le(rec + 20, off);
}

// Writes an empty record of the file into rec, which must hold at least 25 bytes.
inline void rec_init_empty(uint8_t *rec, uint16_t file, int64_t mldma) {
  std::memset(rec, 0, rec_empty_size);
  rec_set_size(rec, static_cast<int32_t>(rec_empty_size));
  rec_set_mldma(rec, mldma);
  rec_set_file(rec, file);
  rec_set_first_text(rec, rec_header_size);
}

// Where the parts of a sound record lie, as offsets from its first byte.
struct rec_layout {
  uint32_t size;        // the size word
  uint32_t text_begin;  // first field text
  uint32_t text_end;    // one past the last field text's NUL: the binary area or the final NUL
  uint32_t bin;         // binary area, 0 = none
  uint32_t bin_end;     // one past the binary area (text_end when there is none)
};

// One entry of the binary area.
struct rec_entry {
  uint32_t at;     // offset of the entry's field number word
  int16_t field;   // <= 0 raw item, >= 1 64-bit element list
  uint16_t width;  // bytes per element: 2, 4 or 8
  uint32_t count;  // elements (1 for a raw item)
  uint32_t data;   // offset of the first element
};

// Reads the entry at offset at of a record that rec_check found sound.
inline rec_entry rec_entry_at(const uint8_t *rec, uint32_t at) {
  rec_entry e;
  e.at = at;
  e.field = get_i16le(rec + at);
  e.width = get_u16le(rec + at + 2);
  e.count = get_u32le(rec + at + 4);
  e.data = at + rec_entry_head;
  return e;
}
inline uint32_t rec_entry_end(const rec_entry &e) {
  return e.data + e.count * e.width;
}

// Result of rec_check.
enum rec_check_result : int {
  rec_sound = 0,      // every rule above holds
  rec_bad_size = 1,   // size word out of 25..25,000,000 or beyond the bytes available
  rec_bad_end = 2,    // the last byte is not NUL
  rec_bad_texts = 3,  // first-text offset out of place, or the last field text not NUL-ended
  rec_bad_area = 4,   // binary area out of place, or an entry that breaks the rules
};

// Checks the record at rec, of which avail bytes may be read, and fills *lay when it is sound.
// Nothing past avail or past the size word is read. Callers that find it unsound must not walk
// its texts or entries.
inline int rec_check(const uint8_t *rec, size_t avail, rec_layout *lay) {
  if (avail < rec_empty_size) return rec_bad_size;
  const int32_t size = rec_size(rec);
  if (size < static_cast<int32_t>(rec_empty_size) || size > static_cast<int32_t>(rec_max_size) ||
      static_cast<size_t>(size) > avail)
    return rec_bad_size;
  const uint32_t usize = static_cast<uint32_t>(size);
  if (rec[usize - 1] != 0) return rec_bad_end;
  const uint32_t first = rec_first_text(rec);
  const uint32_t bin = rec_bin_offset(rec);
  const uint32_t text_end = bin ? bin : usize - 1;
  if (first < rec_header_size || first > text_end || text_end > usize - 1) return rec_bad_texts;
  if (text_end > first && rec[text_end - 1] != 0) return rec_bad_texts;
  uint32_t bin_end = text_end;
  if (bin) {
    if (bin + rec_area_head + rec_entry_head > usize - 1) return rec_bad_area;
    const uint32_t len = get_u32le(rec + bin);
    if (len < rec_area_head + rec_entry_head || len > usize - 1 - bin) return rec_bad_area;
    bin_end = bin + len;
    uint32_t at = bin + rec_area_head;
    int32_t last_field = -32769;
    while (at < bin_end) {
      if (bin_end - at < rec_entry_head) return rec_bad_area;
      const rec_entry e = rec_entry_at(rec, at);
      if (e.field <= last_field) return rec_bad_area;
      if (e.width != 2 && e.width != 4 && e.width != 8) return rec_bad_area;
      if (e.field <= 0 ? e.count != 1 : (e.width != 8 || e.count == 0)) return rec_bad_area;
      if (static_cast<uint64_t>(e.count) * e.width > bin_end - e.data) return rec_bad_area;
      last_field = e.field;
      at = rec_entry_end(e);
    }
    for (uint32_t i = bin_end; i < usize - 1; ++i)
      if (rec[i] != 0) return rec_bad_area;
  }
  if (lay) *lay = rec_layout{usize, first, text_end, bin, bin_end};
  return rec_sound;
}
