// Conversions at the edge of the system: its Windows-1252 texts to UTF-8 for the window
// system (titles, clipboard, text typed) and back.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

// Both write at most size - 1 bytes and a NUL (nothing when size is 0), never cutting a
// character in two, and return the length the whole result needs (without the NUL). Bytes
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which Windows-1252 leaves undefined, stand for the
// code points of the same value, as Windows converts them. From UTF-8, a character outside
// Windows-1252 and each byte of a malformed sequence give "?".
size_t ui_cp1252_to_utf8(const char *in, size_t length, char *out, size_t size);
size_t ui_utf8_to_cp1252(const char *in, size_t length, char *out, size_t size);
uint32_t ui_cp1252_code_point(uint8_t byte);  // the Unicode code point of a byte

}  // extern "C"
