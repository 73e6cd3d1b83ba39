// Little-endian encoders and decoders: every byte that leaves memory (database files, index
// blocks, record images, spool and work files) is read and written through these, never by
// casting file bytes to a struct.
#pragma once
#include <cstdint>
#include <cstring>

inline uint16_t get_u16le(const void *p) {
  const uint8_t *b = static_cast<const uint8_t *>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline int16_t get_i16le(const void *p) {
  return static_cast<int16_t>(get_u16le(p));
}
inline uint32_t get_u32le(const void *p) {
  const uint8_t *b = static_cast<const uint8_t *>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline int32_t get_i32le(const void *p) {
  return static_cast<int32_t>(get_u32le(p));
}
inline uint64_t get_u64le(const void *p) {
  const uint8_t *b = static_cast<const uint8_t *>(p);
  return static_cast<uint64_t>(get_u32le(b)) | (static_cast<uint64_t>(get_u32le(b + 4)) << 32);
}
inline int64_t get_i64le(const void *p) {
  return static_cast<int64_t>(get_u64le(p));
}

inline void put_u16le(void *p, uint16_t v) {
  uint8_t *b = static_cast<uint8_t *>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_i16le(void *p, int16_t v) {
  put_u16le(p, static_cast<uint16_t>(v));
}
inline void put_u32le(void *p, uint32_t v) {
  uint8_t *b = static_cast<uint8_t *>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_i32le(void *p, int32_t v) {
  put_u32le(p, static_cast<uint32_t>(v));
}
inline void put_u64le(void *p, uint64_t v) {
  put_u32le(p, static_cast<uint32_t>(v));
  put_u32le(static_cast<uint8_t *>(p) + 4, static_cast<uint32_t>(v >> 32));
}
inline void put_i64le(void *p, int64_t v) {
  put_u64le(p, static_cast<uint64_t>(v));
}

// A 64-bit value passed as two 32-bit words (DMAs, 64-bit field elements).
inline int64_t join_i64(uint32_t lo, uint32_t hi) {
  return static_cast<int64_t>((static_cast<uint64_t>(hi) << 32) | lo);
}
inline uint32_t low_word(int64_t v) {
  return static_cast<uint32_t>(static_cast<uint64_t>(v));
}
inline uint32_t high_word(int64_t v) {
  return static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
}
