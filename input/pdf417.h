// PDF417: data split into text, byte and numeric compaction runs, the length descriptor,
// padding and Reed-Solomon error correction over GF(929), the symbol's level, columns and
// rows, and each row written as characters of the PDF417 barcode font.
#pragma once
#include <cstdint>

// Result of encode_pdf417 when the data does not fit into a symbol.
constexpr int pdf417_too_large = 2;

// The font's characters: each codeword is three characters of 5 modules each between a bar
// module and a space module, which "*" draws ("01") between codewords.
constexpr char pdf417_font_set[] = "ABCDEFabcdefghijklmnopqrstuvwxyz";

extern "C" {

// Encodes data (line breaks written "\R" or "\N") into out (size bytes): the font text of
// all rows, each "+*" codewords "-\r\n". *level (-1 automatic) and *columns (-1 automatic, at
// most 30) come back as used; factor is the row-height factor (2 or 3) that automatic columns
// follow. Returns 0, or pdf417_too_large (out then empty) when the data does not fit into 928
// codewords or its text does not fit out.
int encode_pdf417(const char *data, char *out, int size, int *level, int *columns, int factor);
// Long division of a decimal text by *divisor (1 to 1,000,000): the quotient without leading
// zeros ("0" when it is zero) into quotient (room for the digits' count + 1), the remainder
// back through *divisor. Characters that are not digits end the digits.
void divide_decimal(const char *digits, char *quotient, int *divisor);
// The 15 modules between the leading bar and the trailing space of codeword value (0..928)
// in cluster 0, 3 or 6 (given as 0, 1, 2), most significant module first.
uint16_t pdf417_modules(int cluster, int value);
// The Reed-Solomon generator coefficients of level (0..8): 2^(level + 1) values, the constant
// term first, computed from the generator (x - 3)(x - 3^2)...(x - 3^k) over GF(929).
const int *pdf417_coefficients(int level);
// The codewords of data as encode_pdf417 compacts them (no length descriptor, padding or
// error correction) into out (up to max); returns their count, which may exceed max.
int pdf417_codewords(const char *data, int *out, int max);

}  // extern "C"
