// Barcodes: the barcode font table of a work space, the encoders that turn data into the
// characters of a symbology's barcode font, and the barcode faces this system draws for those
// fonts (module patterns per character), so that printed barcodes are real ones.
#pragma once
#include <cstdint>

#include "common/input.h"

struct gfx_dc;

// Limits of an encoding.
constexpr int barcode_data_max = 1999;  // characters of barcode data read
constexpr int barcode_out_max = 8000;   // bytes of the output the renderer gives

// Encoder kinds (the markup renderer's symbology numbers).
constexpr int bc_kind_code39 = 1;   // Code 39, full ASCII
constexpr int bc_kind_2of5 = 2;     // interleaved 2 of 5
constexpr int bc_kind_upc_ean = 4;  // UPC and EAN; the variant says which
constexpr int bc_kind_postnet = 6;  // POSTNET
constexpr int bc_kind_code128 = 7;  // Code 128 (sets B and C)
constexpr int bc_kind_pdf417 = 8;   // PDF417; the variant is the row-height factor

// Variant bits of bc_kind_upc_ean.
constexpr int bc_upc_a = 0x80;
constexpr int bc_upc_e = 0x40;
constexpr int bc_ean8 = 0x20;
constexpr int bc_ean13 = 0x10;

// The faces drawn for the barcode fonts; a barcode font setting names one of these.
constexpr char bc_face_upc_ean[] = "Barcode UPC-EAN";      // UPC-A, UPC-E, EAN-8, EAN-13
constexpr char bc_face_code39[] = "Barcode 39";            // Code 39
constexpr char bc_face_2of5[] = "Barcode 2of5";            // interleaved 2 of 5
constexpr char bc_face_postnet[] = "Barcode POSTNET";      // POSTNET
constexpr char bc_face_code128[] = "Barcode 128";          // Code 128
constexpr char bc_face_pdf417[] = "Barcode PDF417";        // PDF417, rows 3 modules high
constexpr char bc_face_pdf417_x2[] = "Barcode PDF417 X2";  // PDF417, rows 2 modules high

extern "C" {

// Encoding
//
// Writes the font characters of data (at most barcode_data_max characters are read) for kind
// and variant into out (size bytes, NUL-ended; size barcode_out_max holds every symbol). Data
// that a numeric symbology cannot carry (a non-digit, a wrong length or check digit) is
// refused with a message and gives an empty text, as does data that does not fit out.
void encode_barcode(const char *data, char *out, int size, int variant, int kind);
// The check digit of the digits of a UPC or EAN number without its check digit (weight 3 on
// the last digit and every second one before it); -1 when a character is not a digit.
int barcode_check_digit(const char *digits, int count);

// Drawing
//
// The face drawn for a kind (and PDF417 row-height factor 2 or 3).
const char *barcode_face(int kind, int variant);
// The module pattern of one character of a kind's font ('1' bar, '0' space, '2' a short
// POSTNET bar), null when the font has no such character.
const char *barcode_glyph_modules(int kind, unsigned char glyph);
// Draws a font text of kind at (x, y) on dc with module pixels a module, bars height pixels
// high (a PDF417 text row under row, each row height pixels), white quiet zones of quiet
// modules on every side included. Returns the width drawn, 0 for nothing to draw.
int barcode_draw(gfx_dc *dc, int kind, const char *glyphs, int x, int y, int module, int height,
                 int quiet);
// Registers the barcode faces with the drawing layer and the encoder with the markup renderer.
// Done when the library is loaded; again after a caller cleared the renderer's hooks.
void barcode_install();

}  // extern "C"
