// The BMP and packed-DIB reader: core, info, V4 and V5 headers; 1, 4, 8, 16, 24 and 32 bits
// per pixel uncompressed or with bit-field masks, and 8- and 4-bit run-length encoding;
// bottom-up and top-down. Every size and offset is checked against the data before use.
#include <algorithm>
#include <cstring>
#include <new>

#include "common/bytes.h"
#include "platform/gfx/internal.h"

namespace {

constexpr uint32_t bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3;

struct dib_header {
  int64_t width = 0;
  int64_t height = 0;  // positive: rows bottom-up
  int bpp = 0;
  uint32_t compression = bi_rgb;
  uint32_t colors_used = 0;
  int palette_entry = 4;  // bytes of a colour-table entry (3 for core headers)
  size_t header_size = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha of bit-field pixels
  size_t masks_after_header = 0;     // bytes of masks that follow an info header
};

// One channel out of a bit-field pixel, scaled to 0..255.
struct channel {
  int shift = 0;
  uint32_t max = 0;  // mask >> shift
};

channel channel_of(uint32_t mask) {
  channel c;
  if (!mask) return c;
  while (!(mask & 1)) {
    mask >>= 1;
    c.shift++;
  }
  c.max = mask;
  return c;
}

uint8_t take(uint32_t px, const channel &c) {
  if (!c.max) return 0;
  return uint8_t(((px >> c.shift) & c.max) * 255u / c.max);
}

bool read_header(const uint8_t *d, size_t n, dib_header *h) {
  if (n < 4) return false;
  uint32_t hs = get_u32le(d);
  if (hs == 12) {  // core header: 16-bit sizes, 3-byte colour entries
    if (n < 12) return false;
    h->width = get_u16le(d + 4);
    h->height = get_u16le(d + 6);
    h->bpp = get_u16le(d + 10);
    h->palette_entry = 3;
  } else if (hs >= 40 && hs <= 124) {
    if (n < hs) return false;
    h->width = get_i32le(d + 4);
    h->height = get_i32le(d + 8);
    h->bpp = get_u16le(d + 14);
    h->compression = get_u32le(d + 16);
    h->colors_used = get_u32le(d + 32);
    if (h->compression == bi_bitfields) {
      if (hs >= 52) {
        for (int i = 0; i < 3; i++) h->masks[i] = get_u32le(d + 40 + 4 * i);
        if (hs >= 56) h->masks[3] = get_u32le(d + 52);
      } else {
        if (n < size_t(hs) + 12) return false;
        for (int i = 0; i < 3; i++) h->masks[i] = get_u32le(d + hs + 4 * i);
        h->masks_after_header = 12;
      }
    } else if (hs >= 56 && h->bpp == 32) {
      h->masks[3] = get_u32le(d + 52);
    }
  } else {
    return false;
  }
  h->header_size = hs;
  return true;
}

bool header_valid(const dib_header &h) {
  int64_t height = h.height < 0 ? -h.height : h.height;
  if (h.width <= 0 || height <= 0 || h.width > gfx_max_size || height > gfx_max_size ||
      h.width * height > max_picture_pixels)
    return false;
  switch (h.compression) {
    case bi_rgb:
      return h.bpp == 1 || h.bpp == 4 || h.bpp == 8 || h.bpp == 16 || h.bpp == 24 || h.bpp == 32;
    case bi_rle8:
      return h.bpp == 8 && h.height > 0;  // run-length data is always bottom-up
    case bi_rle4:
      return h.bpp == 4 && h.height > 0;
    case bi_bitfields:
      return (h.bpp == 16 || h.bpp == 32) && (h.masks[0] | h.masks[1] | h.masks[2]) != 0;
  }
  return false;
}

// Expands run-length data into one palette index a pixel, rows bottom-up; pixels the data
// skips stay index 0.
bool decode_rle(const uint8_t *p, size_t n, int w, int h, bool four, std::vector<uint8_t> *idx) {
  size_t at = 0;
  int64_t x = 0, y = 0;
  auto put = [&](uint8_t v) {
    if (x < w && y < h) (*idx)[size_t(y) * w + size_t(x)] = v;
    x++;
  };
  while (at + 2 <= n && y < h) {
    uint8_t count = p[at], value = p[at + 1];
    at += 2;
    if (count > 0) {  // a run of count pixels
      for (int i = 0; i < count; i++) put(four ? (i % 2 ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      y++;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // move right and up
      if (at + 2 > n) return false;
      x += p[at];
      y += p[at + 1];
      at += 2;
    } else {  // value pixels as they are, padded to a 16-bit boundary
      size_t bytes = four ? (value + 1) / 2 : value;
      if (at + bytes > n) return false;
      for (int i = 0; i < value; i++)
        put(four ? (i % 2 ? p[at + i / 2] & 0x0F : p[at + i / 2] >> 4) : p[at + i]);
      at += (bytes + 1) & ~size_t(1);
    }
  }
  return true;
}

// Multiplies the colours by alpha, as drawing wants them.
void premultiply(uint8_t *px) {
  uint32_t a = px[3];
  for (int c = 0; c < 3; c++) px[c] = uint8_t((px[c] * a + 127) / 255);
}

}  // namespace

int dib_decode(const uint8_t *data, size_t size, bool with_file_header, decoded_image *out) {
  if (!data || !out) return gfx_err_invalid;
  const uint8_t *d = data;
  size_t n = size;
  size_t file_bits = 0;  // offset of the pixel data from the file's start, when given
  if (with_file_header) {
    if (n < 14 || d[0] != 'B' || d[1] != 'M') return gfx_err_format;
    file_bits = get_u32le(d + 10);
    d += 14;
    n -= 14;
  }
  dib_header h;
  if (!read_header(d, n, &h) || !header_valid(h)) return gfx_err_format;
  int w = int(h.width);
  bool top_down = h.height < 0;
  int rows = int(top_down ? -h.height : h.height);

  // Colour table.
  size_t table_at = h.header_size + h.masks_after_header;
  size_t colors = 0;
  if (h.bpp <= 8) {
    colors = h.colors_used ? h.colors_used : size_t(1) << h.bpp;
    if (colors > 256) return gfx_err_format;
  } else if (h.colors_used <= 256) {
    colors = h.colors_used;  // an optional table before true-colour pixels is skipped
  }
  if (table_at + colors * h.palette_entry > n) return gfx_err_format;
  uint32_t palette[256] = {};
  if (h.bpp <= 8)
    for (size_t i = 0; i < colors; i++) {
      const uint8_t *e = d + table_at + i * h.palette_entry;
      palette[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }

  // Pixel data.
  size_t bits_at = table_at + colors * h.palette_entry;
  if (with_file_header && file_bits) {
    if (file_bits < 14 || file_bits - 14 > n) return gfx_err_format;
    bits_at = file_bits - 14;
  }
  if (bits_at > n) return gfx_err_format;
  const uint8_t *bits = d + bits_at;
  size_t avail = n - bits_at;
  size_t stride = ((size_t(w) * h.bpp + 31) / 32) * 4;

  try {
    out->width = w;
    out->height = rows;
    out->alpha = false;
    out->pixels.assign(size_t(w) * rows * 4, 0);
  } catch (const std::bad_alloc &) {
    return gfx_err_memory;
  }
  auto dest = [&](int file_row) {
    int y = top_down ? file_row : rows - 1 - file_row;
    return &out->pixels[size_t(y) * w * 4];
  };
  auto put = [](uint8_t *px, uint32_t argb) {
    px[0] = uint8_t(argb);
    px[1] = uint8_t(argb >> 8);
    px[2] = uint8_t(argb >> 16);
    px[3] = uint8_t(argb >> 24);
  };

  if (h.compression == bi_rle8 || h.compression == bi_rle4) {
    std::vector<uint8_t> idx;
    try {
      idx.assign(size_t(w) * rows, 0);
    } catch (const std::bad_alloc &) {
      return gfx_err_memory;
    }
    if (!decode_rle(bits, avail, w, rows, h.compression == bi_rle4, &idx)) return gfx_err_format;
    for (int r = 0; r < rows; r++) {
      uint8_t *px = dest(r);
      for (int x = 0; x < w; x++, px += 4) put(px, palette[idx[size_t(r) * w + x]] | 0xFF000000u);
    }
    return gfx_ok;
  }

  if (stride * rows > avail) return gfx_err_format;  // truncated
  uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
  if (h.compression == bi_rgb && h.bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  channel ch[4] = {channel_of(masks[0]), channel_of(masks[1]), channel_of(masks[2]),
                   channel_of(masks[3])};
  bool any_alpha = false;
  for (int r = 0; r < rows; r++) {
    const uint8_t *s = bits + size_t(r) * stride;
    uint8_t *px = dest(r);
    for (int x = 0; x < w; x++, px += 4) {
      switch (h.bpp) {
        case 1:
          put(px, palette[(s[x / 8] >> (7 - x % 8)) & 1]);
          break;
        case 4:
          put(px, palette[(s[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F]);
          break;
        case 8:
          put(px, palette[s[x]]);
          break;
        case 24:
          put(px, 0xFF000000u | uint32_t(s[3 * x + 2]) << 16 | s[3 * x + 1] << 8 | s[3 * x]);
          break;
        case 16:
        case 32: {
          uint32_t v = h.bpp == 16 ? get_u16le(s + 2 * x) : get_u32le(s + 4 * x);
          if (h.bpp == 32 && h.compression == bi_rgb) {
            memcpy(px, s + 4 * x, 4);  // B G R A as stored
          } else {
            px[0] = take(v, ch[2]);
            px[1] = take(v, ch[1]);
            px[2] = take(v, ch[0]);
            px[3] = ch[3].max ? take(v, ch[3]) : 0;
          }
          any_alpha |= px[3] != 0;
          break;
        }
      }
    }
  }
  // 32-bit pixels: alpha bytes that are all 0 mean an opaque picture, as most writers leave
  // them; otherwise they are straight alpha.
  if (h.bpp == 16 || h.bpp == 32) {
    bool alpha = any_alpha && h.bpp == 32 && (h.compression == bi_rgb || ch[3].max);
    out->alpha = alpha;
    for (size_t i = 0; i < out->pixels.size(); i += 4) {
      if (alpha)
        premultiply(&out->pixels[i]);
      else
        out->pixels[i + 3] = 0xFF;
    }
  }
  return gfx_ok;
}
