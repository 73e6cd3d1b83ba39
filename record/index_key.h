// Index descriptors and keys: the layout of an index handle's descriptor, its key segments and
// the 4096-byte index blocks, the key builder that turns a record into key elements, and the
// index order that searches, inserts and deletes share.
#pragma once
#include <cstdint>
#include <cstring>

#include "bytes.h"
#include "common/record.h"
#include "rt/memory_module.h"

// The descriptor's key segments and search path (its offsets, the descriptor fields and
// struct ix_segment are the engine's exports: common/record.h).
constexpr uint32_t ix_segment_count = 20;
constexpr uint32_t ix_segment_size = 26;
constexpr uint32_t ix_path_levels = 15;
constexpr uint32_t ix_path_level_size = 16;

// Bits of the descriptor's flag byte.
constexpr uint8_t ix_flag_temp_lib = 0x10;  // lives in the temporary index library (database 23)
constexpr uint8_t ix_flag_held = 0x20;      // ixlok holds the index
constexpr int16_t ix_temp_database = 23;

// Key segment: 26 bytes at ix_desc_segments + 26 k.
constexpr uint32_t ix_seg_field = 0;  // i16 field number; 0 or below: a raw item
constexpr uint32_t ix_seg_flags = 2;  // u16 kind and ix_seg_* bits
constexpr uint32_t ix_seg_width = 4;  // u16 width in the key; the bit number of bit kinds
constexpr uint32_t ix_seg_codes = 6;  // 20 bytes, NUL-ended code list of kind 18

// Bits of a segment's flag word.
constexpr uint16_t ix_seg_kind_mask = 0x7F;   // the segment kind (ix_kind_*)
constexpr uint16_t ix_seg_word = 0x80;        // word index: one key per word of the fields
constexpr uint16_t ix_seg_repeat = 0x2000;    // repeating field: one key per element
constexpr uint16_t ix_seg_upper = 0x4000;     // text and raw bytes go in upper-cased
constexpr uint16_t ix_seg_required = 0x8000;  // an empty or zero value gives no key

// Segment kinds: how a field element becomes key bytes.
constexpr uint16_t ix_kind_int8 = 1;         // str_to_int, low byte
constexpr uint16_t ix_kind_int16 = 2;        // str_to_int
constexpr uint16_t ix_kind_int32 = 3;        // str_to_long
constexpr uint16_t ix_kind_int64 = 4;        // sb_text_to_int64
constexpr uint16_t ix_kind_float = 5;        // str_to_double as a 4-byte float
constexpr uint16_t ix_kind_double = 6;       // str_to_double as an 8-byte double
constexpr uint16_t ix_kind_unused7 = 7;      // takes no key bytes
constexpr uint16_t ix_kind_text = 8;         // the text without blanks, cut at the width
constexpr uint16_t ix_kind_unused9 = 9;      // takes no key bytes
constexpr uint16_t ix_kind_date = 10;        // str_to_date day number
constexpr uint16_t ix_kind_link = 11;        // the 64-bit element, bit 0 cleared
constexpr uint16_t ix_kind_element = 12;     // the element number being built; reads no field
constexpr uint16_t ix_kind_bit16 = 13;       // bit W of str_to_int; raw item: a zero byte
constexpr uint16_t ix_kind_bit16_item = 14;  // bit W of str_to_int; raw item: of its 16 bits
constexpr uint16_t ix_kind_bit32 = 15;       // bit W of str_to_long or of a 32-bit raw item
constexpr uint16_t ix_kind_unused16 = 16;    // no key bytes; raw item: a zero byte
constexpr uint16_t ix_kind_unused17 = 17;    // no key bytes; raw item: a zero byte
constexpr uint16_t ix_kind_flags = 18;       // 1 when the text holds a code of the code list
constexpr uint16_t ix_kind_unused19 = 19;    // takes no key bytes
constexpr uint16_t ix_kind_bit64 = 20;       // bit W (0..63) of sb_text_to_int64

inline constexpr bool ix_kind_is_bit(uint16_t kind) {
  return kind == ix_kind_bit16 || kind == ix_kind_bit16_item || kind == ix_kind_bit32 ||
         kind == ix_kind_bit64;
}
inline constexpr bool ix_kind_is_unused(uint16_t kind) {
  return kind == ix_kind_unused7 || kind == ix_kind_unused9 || kind == ix_kind_unused16 ||
         kind == ix_kind_unused17 || kind == ix_kind_unused19;
}

// Index block: 4096 bytes in the database file.
constexpr uint32_t ix_block_size = 4096;
constexpr uint32_t ix_block_used = 0;        // u16 bytes in use, header included; 4 = empty
constexpr uint32_t ix_block_info = 2;        // u16 branch bit and key length
constexpr uint32_t ix_block_first = 4;       // first element
constexpr uint32_t ix_block_counter = 4092;  // u32 change counter (root block only)
constexpr uint32_t ix_block_max_used = 4092;
constexpr uint16_t ix_block_branch = 0x8000;    // in the info word: a branch block
constexpr uint16_t ix_block_key_mask = 0x7FFF;  // in the info word: the key length K
constexpr uint32_t ix_mldma_size = 8;           // record mlDMA behind the key of an element
constexpr uint32_t ix_child_size = 8;           // child DMA behind a branch element
constexpr uint32_t ix_element_max = 256;        // largest element, child DMA included
constexpr uint32_t ix_key_max = 248;            // largest K

// One level of the search path.
struct ix_path_level {
  int64_t dma;      // the block, 0 = level not in use
  uint16_t offset;  // current element from the block start, 4 = first
  uint16_t used;    // bytes in use of the block when it was read
};

// Two descriptors name the same index: file, index number, root, key length and segments
// (what a cached handle must still match before it is reused; the search path may differ).
inline bool ix_desc_same_index(const uint8_t *a, const uint8_t *b) {
  return ix_desc_file_no(a) == ix_desc_file_no(b) && ix_desc_index_no(a) == ix_desc_index_no(b) &&
         ix_desc_root_dma(a) == ix_desc_root_dma(b) &&
         ix_desc_key_length(a) == ix_desc_key_length(b) &&
         std::memcmp(a + ix_desc_segments, b + ix_desc_segments,
                     ix_segment_count * ix_segment_size) == 0;
}

// Key segments of a descriptor, k = 0..19.
inline ix_segment ix_segment_get(const uint8_t *d, uint32_t k) {
  const uint8_t *p = d + ix_desc_segments + ix_segment_size * k;
  ix_segment s;
  s.field = get_i16le(p + ix_seg_field);
  s.flags = get_u16le(p + ix_seg_flags);
  s.width = get_u16le(p + ix_seg_width);
  std::memcpy(s.codes, p + ix_seg_codes, ix_seg_codes_size);
  s.codes[ix_seg_codes_size] = 0;
  return s;
}
inline void ix_segment_put(uint8_t *d, uint32_t k, const ix_segment &s) {
  uint8_t *p = d + ix_desc_segments + ix_segment_size * k;
  put_i16le(p + ix_seg_field, s.field);
  put_u16le(p + ix_seg_flags, s.flags);
  put_u16le(p + ix_seg_width, s.width);
  std::memset(p + ix_seg_codes, 0, ix_seg_codes_size);
  for (uint32_t i = 0; i + 1 < ix_seg_codes_size && s.codes[i]; ++i)
    p[ix_seg_codes + i] = s.codes[i];
}
inline uint16_t ix_segment_kind(const ix_segment &s) {
  return s.flags & ix_seg_kind_mask;
}

// Search-path levels, L = 0..14.
inline ix_path_level ix_path_get(const uint8_t *d, uint32_t level) {
  const uint8_t *p = d + ix_desc_path + ix_path_level_size * level;
  return ix_path_level{get_i64le(p), get_u16le(p + 8), get_u16le(p + 10)};
}
inline void ix_path_put(uint8_t *d, uint32_t level, const ix_path_level &l) {
  uint8_t *p = d + ix_desc_path + ix_path_level_size * level;
  put_i64le(p, l.dma);
  put_u16le(p + 8, l.offset);
  put_u16le(p + 10, l.used);
}

// Index block header and elements.
inline uint16_t ix_block_used_bytes(const uint8_t *b) {
  return get_u16le(b + ix_block_used);
}
inline void ix_block_set_used(uint8_t *b, uint16_t used) {
  put_u16le(b + ix_block_used, used);
}
inline bool ix_block_is_branch(const uint8_t *b) {
  return (get_u16le(b + ix_block_info) & ix_block_branch) != 0;
}
inline uint16_t ix_block_key_length(const uint8_t *b) {
  return get_u16le(b + ix_block_info) & ix_block_key_mask;
}
inline void ix_block_set_info(uint8_t *b, bool branch, uint16_t key_len) {
  put_u16le(b + ix_block_info,
            static_cast<uint16_t>((key_len & ix_block_key_mask) | (branch ? ix_block_branch : 0)));
}
inline uint32_t ix_block_change_counter(const uint8_t *b) {
  return get_u32le(b + ix_block_counter);
}
inline void ix_block_set_change_counter(uint8_t *b, uint32_t n) {
  put_u32le(b + ix_block_counter, n);
}
// A used count that can be walked: 4 (empty) up to 4092; 0 or above 4096 is damage.
inline bool ix_block_used_sound(uint16_t used) {
  return used >= ix_block_first && used <= ix_block_max_used;
}
// Bytes per element: K + 8 in a leaf, K + 16 in a branch.
inline uint32_t ix_element_size(uint32_t key_len, bool branch) {
  return key_len + ix_mldma_size + (branch ? ix_child_size : 0);
}
// Elements in a block whose used count is sound.
inline uint32_t ix_block_element_count(const uint8_t *b, uint32_t key_len) {
  return (ix_block_used_bytes(b) - ix_block_first) /
         ix_element_size(key_len, ix_block_is_branch(b));
}
inline int64_t ix_element_mldma(const uint8_t *e, uint32_t key_len) {
  return get_i64le(e + key_len);
}
inline void ix_element_set_mldma(uint8_t *e, uint32_t key_len, int64_t mldma) {
  put_i64le(e + key_len, mldma);
}
inline int64_t ix_element_child(const uint8_t *e, uint32_t key_len) {
  return get_i64le(e + key_len + ix_mldma_size);
}
inline void ix_element_set_child(uint8_t *e, uint32_t key_len, int64_t dma) {
  put_i64le(e + key_len + ix_mldma_size, dma);
}

// Word-list state of a word index: which record's words are being handed out. It belongs to the
// record library's block of the work space; until that block exists it is kept per thread.
struct ix_word_state {
  uint16_t word_list_built;  // 1 while a word list exists for the record being indexed
  const char *next_word;     // the next word in the caller's word buffer
};

extern "C" {

// Key layout.
//
// The key bytes a segment takes. Over a field: a bit kind 1 (its width word is a bit number),
// an unused or unknown kind 0, any other kind its width word. Over a raw item: kinds 13 to 18
// and 20 one byte, the others their width word. Element-number and word segments: the width.
uint16_t ix_segment_span(const ix_segment *s);
// 1 when the segment list ends before s: a zero width that is no bit number, or a field number
// of 0 on a segment that reads a field (neither element number nor word index).
int ix_segment_ends_list(const ix_segment *s);

// Index order.
//
// Compares two elements (K key bytes then the mlDMA, K from the descriptor) of index h: -1 when
// first sorts before second, 0 when equal, 1 when after. Segments compare in order: the integer
// kinds 1 to 4 as signed values, dates, element numbers and links as unsigned values, floats by
// value, text, bits, flags and raw items byte by byte as unsigned bytes; bytes between the last
// segment and K byte by byte. Equal keys compare by mlDMA (unsigned); a zero mlDMA in either
// element matches any. 0 when h is not open.
int16_t str_compare_key(const void *first, const void *second, memory_module *h);
// The same with the descriptor of an open handle, already looked at: a search that compares
// many elements of one index checks its handle once instead of at every comparison.
int16_t ix_compare_key_desc(const void *first, const void *second, const uint8_t *d);
// K when every segment of descriptor d that a comparison reaches compares its bytes unsigned
// in order (text, bits, flags, raw items, numbers cut shorter than their width), so that
// ix_compare_bytewise orders its elements as ix_compare_key_desc does; 0 when some segment
// compares by value.
uint32_t ix_desc_bytewise_length(const uint8_t *d);
// The index order of two elements of such an index, K its key length: the key bytes, then
// the mlDMA as ix_compare_key_desc breaks ties.
int16_t ix_compare_bytewise(const void *first, const void *second, uint32_t key_len);
// The byte a character of a text segment is stored as (0..255); searches map theirs the same.
int str_key_char(int ch);

// Word-list state of the calling thread: the record writer clears word_list_built before the
// keys of each record and keeps next_word aside while it builds another record's keys.
ix_word_state *word_state_get();
void word_state_reset();

}  // extern "C"
