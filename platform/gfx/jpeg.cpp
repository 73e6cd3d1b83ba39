// The JPG reader on libjpeg: grey, colour and CMYK pictures decoded from memory into opaque
// B G R A rows. libjpeg reports fatal errors by a jump back here, never by ending the process.
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/gfx/internal.h"

namespace {

struct jpeg_error {
  jpeg_error_mgr mgr;  // first: libjpeg sees only this
  jmp_buf back;        // where a fatal error returns to
  bool truncated;      // the data ended before the picture did
};

void on_error(j_common_ptr cinfo) {
  auto *e = reinterpret_cast<jpeg_error *>(cinfo->err);
  longjmp(e->back, 1);
}

void on_message(j_common_ptr cinfo, int level) {
  auto *e = reinterpret_cast<jpeg_error *>(cinfo->err);
  if (level < 0 && e->mgr.msg_code == JWRN_JPEG_EOF) e->truncated = true;
}

// Turns a row of 3 (RGB) or 4 (CMYK) samples a pixel into B G R A in place, from the right so
// that no sample is read after it has been written over.
void expand_row(uint8_t *row, int w, bool cmyk, bool inverted) {
  for (int x = w - 1; x >= 0; x--) {
    uint32_t r, g, b;
    if (cmyk) {
      uint32_t c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
      if (!inverted) {  // Adobe's files store the inks inverted; others do not
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      r = c * k / 255;
      g = m * k / 255;
      b = y * k / 255;
    } else {
      r = row[3 * x];
      g = row[3 * x + 1];
      b = row[3 * x + 2];
    }
    uint8_t *px = row + 4 * x;
    px[0] = uint8_t(b);
    px[1] = uint8_t(g);
    px[2] = uint8_t(r);
    px[3] = 0xFF;
  }
}

}  // namespace

// No object with a destructor is made between setjmp and the last libjpeg call, so the jump
// back skips none; the pixels live in the caller's image.
int jpeg_decode(const uint8_t *data, size_t size, decoded_image *out) {
  jpeg_decompress_struct cinfo;
  jpeg_error err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = on_error;
  err.mgr.emit_message = on_message;
  err.truncated = false;
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&cinfo);
    return gfx_err_format;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  int64_t w = cinfo.output_width, h = cinfo.output_height;
  if (w < 1 || h < 1 || w > gfx_max_size || h > gfx_max_size || w * h > max_picture_pixels ||
      cinfo.output_components != (cmyk ? 4 : 3)) {
    jpeg_destroy_decompress(&cinfo);
    return gfx_err_format;
  }
  try {
    out->pixels.assign(size_t(w) * h * 4, 0);
  } catch (const std::bad_alloc &) {
    jpeg_destroy_decompress(&cinfo);
    return gfx_err_memory;
  }
  out->width = int(w);
  out->height = int(h);
  out->alpha = false;
  // Each row is decoded straight into its place (4 bytes a pixel hold 3 or 4 samples).
  while (cinfo.output_scanline < cinfo.output_height && !err.truncated) {
    uint8_t *row = &out->pixels[size_t(cinfo.output_scanline) * w * 4];
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    expand_row(row, int(w), cmyk, cinfo.saw_Adobe_marker);
  }
  bool complete = cinfo.output_scanline == cinfo.output_height && !err.truncated;
  if (complete) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return complete ? gfx_ok : gfx_err_format;
}
