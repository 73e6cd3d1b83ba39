// Pictures: cairo image surfaces with the pixel rows callers see (packed rows for 24 bits),
// loading by the data's signature, drawing onto contexts, and the picture's own context.
#include "platform/gfx/picture.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/gfx/internal.h"

namespace {

// Lets callers pass a null err when they want only the result.
void set_err(int *err, int code) {
  if (err) *err = code;
}

// 24 bits: packed B G R rows into the surface's 32-bit pixels, and back.
void upload(gfx_picture *p) {
  // Overwrites the whole surface from packed, so it may run only while packed holds the newest
  // pixels. The bytes 10 20 30 (hex, B G R) become the pixel 0x00302010.
  uint8_t *data = cairo_image_surface_get_data(p->surface);
  int stride = cairo_image_surface_get_stride(p->surface);
  for (int y = 0; y < p->height; y++) {
    const uint8_t *s = &p->packed[size_t(y) * p->pitch];
    auto *d = reinterpret_cast<uint32_t *>(data + size_t(y) * stride);
    for (int x = 0; x < p->width; x++, s += 3) d[x] = uint32_t(s[2]) << 16 | s[1] << 8 | s[0];
  }
  // The pixels were written behind cairo's back; without this it may go on using what it remembers
  // of the surface.
  cairo_surface_mark_dirty(p->surface);
}

// The reverse of upload: 0x00302010 gives the bytes 10 20 30 (hex). The padding bytes at the end
// of a packed row are left as they are.
void download(gfx_picture *p) {
  cairo_surface_flush(p->surface);
  const uint8_t *data = cairo_image_surface_get_data(p->surface);
  int stride = cairo_image_surface_get_stride(p->surface);
  for (int y = 0; y < p->height; y++) {
    auto *s = reinterpret_cast<const uint32_t *>(data + size_t(y) * stride);
    uint8_t *d = &p->packed[size_t(y) * p->pitch];
    for (int x = 0; x < p->width; x++, d += 3) {
      d[0] = uint8_t(s[x]);
      d[1] = uint8_t(s[x] >> 8);
      d[2] = uint8_t(s[x] >> 16);
    }
  }
}

bool is_png(const uint8_t *d, size_t n) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return n >= 8 && memcmp(d, sig, 8) == 0;
}

// The start-of-image marker FF D8, then the FF that opens the next marker.
bool is_jpeg(const uint8_t *d, size_t n) {
  return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

// Reading position in PNG data held in memory; at never passes size, and the data stays the
// caller's.
struct png_reader {
  const uint8_t *data;
  size_t size;
  size_t at;
};

cairo_status_t read_png_bytes(void *closure, unsigned char *out, unsigned int length) {
  auto *r = static_cast<png_reader *>(closure);
  // Comparing with what is left cannot overflow, as at + length could. A request is met in full or
  // refused, so data cut short ends as a read error.
  if (r->size - r->at < length) return CAIRO_STATUS_READ_ERROR;
  memcpy(out, r->data + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// A picture holding a copy of an image surface's pixels.
int picture_from_surface(cairo_surface_t *s, gfx_picture **out) {
  cairo_format_t fmt = cairo_image_surface_get_format(s);
  // A surface in RGB24 becomes a 24-bit picture; other formats become a 32-bit one with alpha.
  bool alpha = fmt != CAIRO_FORMAT_RGB24;
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int err = gfx_ok;
  gfx_picture *p = picture_new(w, h, alpha ? 32 : 24, alpha, &err);
  if (!p) return err;
  cairo_t *cr = cairo_create(p->surface);
  // SOURCE replaces the pixels together with their alpha instead of blending them onto the new
  // picture.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Only the surface has the pixels so far; for 24 bits this makes the next gfx_picture_bits fill
  // the packed rows.
  picture_after_cairo_write(p);
  *out = p;
  return gfx_ok;
}

int load_png(const uint8_t *data, size_t size, gfx_picture **out) {
  png_reader r{data, size, 0};
  // cairo returns a surface object even on failure, never null, so the status decides and the
  // destroy below is right in either case. Truncated data counts as a format error.
  cairo_surface_t *s = cairo_image_surface_create_from_png_stream(read_png_bytes, &r);
  cairo_status_t st = cairo_surface_status(s);
  int rc = st == CAIRO_STATUS_SUCCESS     ? picture_from_surface(s, out)
           : st == CAIRO_STATUS_NO_MEMORY ? gfx_err_memory
                                          : gfx_err_format;
  cairo_surface_destroy(s);
  return rc;
}

// The pixels are copied twice, into a temporary surface and then into the picture, so that decoded
// images and PNG files share picture_from_surface and its handling of 24 bits.
int picture_from_decoded(const decoded_image &img, gfx_picture **out) {
  cairo_surface_t *s = surface_from_decoded(img);
  if (!s) return gfx_err_memory;
  int rc = picture_from_surface(s, out);
  cairo_surface_destroy(s);
  return rc;
}

bool halftone(const gfx_dc *dc) {
  return dc->stretch_mode == gfx_stretch_halftone;
}

}  // namespace

gfx_picture *picture_new(int width, int height, int bpp, bool alpha, int *err) {
  // The product is taken in 64 bits, since two int sides could overflow. The limit itself is
  // allowed: 16384 x 16384 is exactly max_picture_pixels. Alpha needs the fourth byte, hence 32
  // bits.
  if (width < 1 || height < 1 || width > gfx_max_size || height > gfx_max_size ||
      int64_t(width) * height > max_picture_pixels || (bpp != 24 && bpp != 32) ||
      (alpha && bpp != 32)) {
    set_err(err, gfx_err_invalid);
    return nullptr;
  }
  auto *p = new (std::nothrow) gfx_picture;
  if (!p) {
    set_err(err, gfx_err_memory);
    return nullptr;
  }
  p->width = width;
  p->height = height;
  p->bpp = bpp;
  p->alpha = alpha;
  p->surface =
      cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(p->surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(p->surface);
    delete p;
    set_err(err, gfx_err_memory);
    return nullptr;
  }
  if (bpp == 24) {
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
    p->pitch = (width * 3 + 3) & ~3;
    try {
      // Zeros match the cleared surface cairo creates, so both copies start in step and neither
      // flag needs setting.
      p->packed.assign(size_t(p->pitch) * height, 0);
    } catch (const std::bad_alloc &) {
      cairo_surface_destroy(p->surface);
      delete p;
      set_err(err, gfx_err_memory);
      return nullptr;
    }
  } else {
    // Callers work in the surface's own memory at 32 bits, so the pitch is cairo's stride.
    p->pitch = cairo_image_surface_get_stride(p->surface);
  }
  set_err(err, gfx_ok);
  return p;
}

// Must run before cairo reads or draws on the surface. Clearing bits_lent ends the loan: writes
// through a pointer kept from earlier are noticed only after another gfx_picture_bits call.
void picture_before_cairo(gfx_picture *p) {
  if (!p->bits_lent) return;
  if (p->bpp == 24)
    upload(p);
  else
    cairo_surface_mark_dirty(p->surface);
  p->bits_lent = false;
}

void picture_after_cairo_write(gfx_picture *p) {
  // At 32 bits callers see the surface itself, so there is no second copy to fall behind.
  if (p->bpp == 24) p->surface_newer = true;
}

// The count is a plain int, so references are taken and dropped on one thread. The caller's
// pointer may be dead on return.
void picture_unref(gfx_picture *p) {
  if (--p->refs > 0) return;
  text_page_free(p->text);
  cairo_surface_destroy(p->surface);
  delete p;
}

cairo_surface_t *surface_from_decoded(const decoded_image &img) {
  cairo_surface_t *s = cairo_image_surface_create(
      img.alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, img.width, img.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  uint8_t *data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  // Copied row by row because cairo chooses the stride. On a little-endian machine B G R A bytes
  // are already cairo's pixel layout, and RGB24 ignores the fourth byte.
  for (int y = 0; y < img.height; y++)
    memcpy(data + size_t(y) * stride, &img.pixels[size_t(y) * img.width * 4],
           size_t(img.width) * 4);
  cairo_surface_mark_dirty(s);
  return s;
}

extern "C" {

// Making and freeing pictures.
gfx_picture *gfx_picture_create(int width, int height, int bpp, int with_alpha, int *err) {
  return picture_new(width, height, bpp, with_alpha != 0, err);
}

// On failure *out is null. The data is only read during the call; the picture keeps its own copy
// of the pixels.
int gfx_picture_load_memory(const void *data, size_t size, gfx_picture **out) {
  if (!out) return gfx_err_invalid;
  *out = nullptr;
  if (!data || size == 0) return gfx_err_invalid;
  const auto *d = static_cast<const uint8_t *>(data);
  // PNG goes first and alone because cairo decodes it to a surface; the other formats go through
  // decoded_image. A packed DIB has no signature, so whatever is not recognised is tried as one.
  if (is_png(d, size)) return load_png(d, size, out);
  decoded_image img;
  int rc;
  if (is_jpeg(d, size))
    rc = jpeg_decode(d, size, &img);
  else if (size >= 2 && d[0] == 'B' && d[1] == 'M')
    rc = dib_decode(d, size, true, &img);
  else
    rc = dib_decode(d, size, false, &img);
  return rc == gfx_ok ? picture_from_decoded(img, out) : rc;
}

int gfx_picture_load_file(const char *path, gfx_picture **out) {
  if (!out) return gfx_err_invalid;
  *out = nullptr;
  if (!path) return gfx_err_invalid;
  FILE *f = fopen(path, "rb");
  if (!f) return gfx_err_io;
  std::vector<uint8_t> bytes;
  int rc = gfx_ok;
  if (fseek(f, 0, SEEK_END) != 0) rc = gfx_err_io;
  // A length of -1 stands for a failed seek as well as a failed ftell, and both end as gfx_err_io
  // below.
  long len = rc == gfx_ok ? ftell(f) : -1;
  // A picture file larger than a quarter gigabyte is nothing this system shows.
  if (len < 0 || len > (1L << 28) || fseek(f, 0, SEEK_SET) != 0)
    rc = len < 0 ? gfx_err_io : gfx_err_format;
  if (rc == gfx_ok) {
    try {
      bytes.resize(size_t(len));
    } catch (const std::bad_alloc &) {
      rc = gfx_err_memory;
    }
  }
  if (rc == gfx_ok && len > 0 && fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
    rc = gfx_err_io;
  fclose(f);
  if (rc != gfx_ok) return rc;
  // An empty file is a format error here; passed on, it would be refused as an invalid argument.
  if (bytes.empty()) return gfx_err_format;
  return gfx_picture_load_memory(bytes.data(), bytes.size(), out);
}

void gfx_picture_destroy(gfx_picture *pic) {
  if (!pic || pic->destroyed) return;
  // Set before anything is released, so that from here on the picture can be neither selected nor
  // lent a context. If a memory context still has it selected, that reference keeps it alive until
  // the selection changes.
  pic->destroyed = true;
  if (pic->own_dc) {
    gfx_dc *dc = pic->own_dc;
    // The link is cut before the context is destroyed, so the picture never points at a dying
    // context, however many lends are outstanding.
    pic->own_dc = nullptr;
    pic->own_dc_lends = 0;
    gfx_dc_destroy(dc);  // lets go of its selection of pic
  }
  picture_unref(pic);
}

// Reading pictures.
int gfx_picture_width(const gfx_picture *pic) {
  return pic ? pic->width : 0;
}
int gfx_picture_height(const gfx_picture *pic) {
  return pic ? pic->height : 0;
}
int gfx_picture_bpp(const gfx_picture *pic) {
  return pic ? pic->bpp : 0;
}
int gfx_picture_has_alpha(const gfx_picture *pic) {
  return pic && pic->alpha;
}

uint8_t *gfx_picture_bits(gfx_picture *pic) {
  if (!pic) return nullptr;
  // Completes cairo's pending drawing before the memory is read or handed out.
  cairo_surface_flush(pic->surface);
  // Set on each call, since there is no telling whether the caller will write; the next
  // picture_before_cairo then takes the rows as changed.
  pic->bits_lent = true;
  if (pic->bpp == 32) return cairo_image_surface_get_data(pic->surface);
  // The rows are rewritten in place, so the pointer returned for a 24-bit picture stays the same
  // for its lifetime.
  if (pic->surface_newer) download(pic);
  pic->surface_newer = false;
  return pic->packed.data();
}

int gfx_picture_pitch(const gfx_picture *pic) {
  return pic ? pic->pitch : 0;
}

int gfx_picture_save_png(gfx_picture *pic, const char *path) {
  if (!pic || !path) return gfx_err_invalid;
  // Brings in what the caller wrote through gfx_picture_bits, which a 24-bit surface would
  // otherwise lack.
  picture_before_cairo(pic);
  cairo_surface_flush(pic->surface);
  return cairo_surface_write_to_png(pic->surface, path) == CAIRO_STATUS_SUCCESS ? gfx_ok
                                                                                : gfx_err_io;
}

// Drawing pictures.
void gfx_picture_set_transparent_color(gfx_picture *pic, gfx_color key) {
  // gfx_color_invalid means no transparent colour and is kept as it is, not resolved like a
  // colour.
  if (pic) pic->key = key == gfx_color_invalid ? key : color_resolve(key);
}

gfx_color gfx_picture_transparent_color(const gfx_picture *pic) {
  return pic ? pic->key : gfx_color_invalid;
}

int gfx_picture_draw(gfx_picture *pic, gfx_dc *dc, int x, int y, int width, int height) {
  if (!pic) return gfx_err_invalid;
  return gfx_picture_draw_part(pic, dc, x, y, width, height, 0, 0, pic->width, pic->height);
}

// Alpha comes first: such a picture is blended and its key colour ignored. Without alpha or key
// the pixels replace those of the context. With a key, a copy with transparent pixels is blended.
int gfx_picture_draw_part(gfx_picture *pic, gfx_dc *dc, int x, int y, int width, int height, int sx,
                          int sy, int swidth, int sheight) {
  if (!pic || !dc) return gfx_err_invalid;
  picture_before_cairo(pic);
  cairo_surface_flush(pic->surface);
  cairo_filter_t filter = halftone(dc) ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST;
  if (pic->alpha)
    return paint_scaled(dc, pic->surface, x, y, width, height, sx, sy, swidth, sheight,
                        CAIRO_OPERATOR_OVER, filter, 1, {nullptr, pic});
  if (pic->key == gfx_color_invalid)
    return paint_scaled(dc, pic->surface, x, y, width, height, sx, sy, swidth, sheight,
                        CAIRO_OPERATOR_SOURCE, filter, 1, {nullptr, pic});
  // keyed_part needs a part that lies wholly on the surface, so here an overhanging or mirrored
  // source is refused, while the two cases above leave it to paint_scaled. The sums are 64-bit
  // because sx + swidth could overflow an int.
  if (sx < 0 || sy < 0 || swidth <= 0 || sheight <= 0 || int64_t(sx) + swidth > pic->width ||
      int64_t(sy) + sheight > pic->height)
    return gfx_err_invalid;
  cairo_surface_t *keyed = keyed_part(pic->surface, sx, sy, swidth, sheight, pic->key);
  // Nearest sampling is used even in halftone mode: smoothing would mix transparent and opaque
  // pixels along the edges of the keyed shape.
  int rc = cairo_surface_status(keyed) == CAIRO_STATUS_SUCCESS
               ? paint_scaled(dc, keyed, x, y, width, height, 0, 0, swidth, sheight,
                              CAIRO_OPERATOR_OVER, CAIRO_FILTER_NEAREST, 1, {nullptr, pic, sx, sy})
               : gfx_err_memory;
  cairo_surface_destroy(keyed);
  return rc;
}

// The picture's own context and selection into memory contexts.
gfx_dc *gfx_picture_get_dc(gfx_picture *pic, int *err) {
  if (!pic || pic->destroyed) {
    set_err(err, gfx_err_invalid);
    return nullptr;
  }
  // One context serves all lends and is made at the first. Two calls return the same pointer, and
  // the second release destroys it.
  if (!pic->own_dc) {
    // A picture can be selected into one context at a time, so one already in a caller's memory
    // context cannot be lent.
    if (pic->selected_in) {
      set_err(err, gfx_err_busy);
      return nullptr;
    }
    gfx_dc *dc = gfx_dc_create_memory(err);
    if (!dc) return nullptr;
    gfx_select_picture(dc, pic, err);
    // The return value cannot tell success, being null both on refusal and when nothing was
    // selected before; selected_in can.
    if (pic->selected_in != dc) {
      gfx_dc_destroy(dc);
      return nullptr;
    }
    pic->own_dc = dc;
  }
  pic->own_dc_lends++;
  set_err(err, gfx_ok);
  return pic->own_dc;
}

void gfx_picture_release_dc(gfx_picture *pic) {
  if (!pic || !pic->own_dc || --pic->own_dc_lends > 0) return;
  gfx_dc *dc = pic->own_dc;
  pic->own_dc = nullptr;
  pic->own_dc_lends = 0;
  gfx_dc_destroy(dc);
}

gfx_picture *gfx_select_picture(gfx_dc *dc, gfx_picture *pic, int *err) {
  if (!dc || (pic && pic->destroyed)) {
    set_err(err, gfx_err_invalid);
    return nullptr;
  }
  if (dc->kind != dc_memory) {
    set_err(err, gfx_err_device);
    return nullptr;
  }
  if (pic && pic->selected_in && pic->selected_in != dc) {
    set_err(err, gfx_err_busy);
    return nullptr;
  }
  gfx_picture *old = dc->picture;
  set_err(err, gfx_ok);
  // Selecting the same picture again takes no further reference, so the count stays at one for the
  // selection.
  if (old == pic) return old;
  if (pic) {
    pic->refs++;
    pic->selected_in = dc;
  }
  cairo_surface_destroy(dc->surface);
  // The context holds its own reference to the surface, apart from the picture's, so each side can
  // drop its own.
  dc->surface = cairo_surface_reference(pic ? pic->surface : dc->stand_in);
  dc->picture = pic;
  dc->width = pic ? pic->width : 1;
  dc->height = pic ? pic->height : 1;
  // A failed rebuild is reported through err alone; the exchange of pictures is still carried
  // through.
  if (!dc_rebuild(dc)) set_err(err, gfx_err_memory);
  if (!old) return nullptr;
  old->selected_in = nullptr;
  // A picture its owner already destroyed goes now; there is nothing to hand back.
  bool gone = old->destroyed;
  // May free old, which is why destroyed was read beforehand. A picture not destroyed still has
  // its owner's reference, so returning it is valid.
  picture_unref(old);
  return gone ? nullptr : old;
}

}  // extern "C"
