// Pictures, the stand-in of the picture class, DIB sections and compatible bitmaps: made blank
// or loaded (BMP, packed DIB, PNG, JPG), with pixel access, a context of their own, and drawn
// onto contexts stretched, alpha-blended or colour-keyed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gfx/dc.h"

extern "C" {

// Making and freeing pictures. bpp is 24 (3 bytes a pixel, B G R) or 32 (B G R A; with
// alpha the colours are premultiplied, as AlphaBlend wants them). A blank picture is black
// (alpha 0 when it has alpha). width and height 1..gfx_max_size.
gfx_picture *gfx_picture_create(int width, int height, int bpp, int with_alpha, int *err);
// Loading: a BMP file ("BM"), PNG, JPG, or a packed DIB (a BITMAPINFOHEADER, V4, V5 or core
// header first). BMP and DIB: 1, 4, 8, 24 and 32 bits per pixel without compression, and
// 8- and 4-bit run-length encoding; bottom-up or top-down. Pictures of 1, 4, 8 and 16 bits,
// and 32-bit ones whose alpha bytes are all 0, come out as 24-bit ones; other 32-bit ones keep
// their (straight) alpha, premultiplied. A PNG with transparency gives 32 bits with alpha, others
// 24; a JPG 24 bits. Data that is truncated or out of bounds gives gfx_err_format and no picture.
int gfx_picture_load_file(const char *path, gfx_picture **out);
int gfx_picture_load_memory(const void *data, size_t size, gfx_picture **out);
// Frees the picture and its own context (gfx_picture_get_dc). A picture still selected into
// another memory context lives on there until that context lets it go.
void gfx_picture_destroy(gfx_picture *pic);

// Reading pictures.
int gfx_picture_width(const gfx_picture *pic);
int gfx_picture_height(const gfx_picture *pic);
int gfx_picture_bpp(const gfx_picture *pic);  // 24 or 32
int gfx_picture_has_alpha(const gfx_picture *pic);
// The top row's pixels; row r is at bits + r * pitch (pitch > 0: rows run top-down). The
// pointer and what is written through it hold until the next drawing call that reads or
// writes the picture; ask again after one.
uint8_t *gfx_picture_bits(gfx_picture *pic);
int gfx_picture_pitch(const gfx_picture *pic);
// Writes the picture as a PNG file.
int gfx_picture_save_png(gfx_picture *pic, const char *path);

// Drawing pictures. gfx_picture_draw stretches the picture (or its part sx, sy, sw, sh) onto
// the rectangle: alpha-blended when it has alpha, colour-keyed when a transparent colour is
// set, else a stretch copy in the context's stretch mode.
void gfx_picture_set_transparent_color(gfx_picture *pic, gfx_color key);  // invalid: none
gfx_color gfx_picture_transparent_color(const gfx_picture *pic);
int gfx_picture_draw(gfx_picture *pic, gfx_dc *dc, int x, int y, int width, int height);
int gfx_picture_draw_part(gfx_picture *pic, gfx_dc *dc, int x, int y, int width, int height, int sx,
                          int sy, int swidth, int sheight);

// The picture's own context (lent: call gfx_picture_release_dc as often as get; never
// gfx_dc_destroy it). Null with gfx_err_busy when the picture is selected into another memory
// context.
gfx_dc *gfx_picture_get_dc(gfx_picture *pic, int *err);
void gfx_picture_release_dc(gfx_picture *pic);
// SelectObject of a bitmap into a memory context: the context draws into the picture and takes
// its size. Returns the picture it replaced (null for its initial 1 x 1 page); *err gets
// gfx_err_busy when pic is selected elsewhere, gfx_err_device when dc is no memory context.
// A null pic puts the initial page back.
gfx_picture *gfx_select_picture(gfx_dc *dc, gfx_picture *pic, int *err);

}  // extern "C"
