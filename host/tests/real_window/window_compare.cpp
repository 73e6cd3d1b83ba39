// window_compare: the real window's grab (an xwd file) against the picture of the same state
// that the screens drew (a PNG the host wrote). The real-window test runs it after each step.
//
//   window_compare DRAWN.png GRAB.xwd [GRAB.png]
//
// Exit 0 when every pixel of the grab is within a small tolerance of the drawn picture (the
// two come from the same pixels, so only a copy that rounds may differ), 1 when they differ
// (it says how many pixels, and the first of them), 2 when a file can't be read. GRAB.png,
// when given, receives the grab as a PNG to look at. WINDOW_COMPARE_IGNORE, when set, names
// rectangles "X,Y,W,H" (several apart by ';') left out of the comparison: a clock that one side
// has turned to the next minute and the other not yet.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int channel_tolerance = 8;  // per colour channel, 0..255

struct picture {
  int width = 0, height = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB, width a row
};

uint32_t be32(const std::vector<unsigned char> &b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The shift that brings a mask's lowest bit to bit 0, and its width.
void mask_shape(uint32_t mask, int *shift, int *bits) {
  *shift = 0;
  *bits = 0;
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

uint32_t channel(uint32_t p, uint32_t mask) {
  int shift, bits;
  mask_shape(mask, &shift, &bits);
  if (bits == 0) return 0;
  const uint32_t v = (p & mask) >> shift;
  return bits >= 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1);
}

// An X window dump in ZPixmap form of 24 or 32 bits a pixel (what xwd writes for a TrueColor
// window), either byte order.
bool read_xwd(const char *path, picture *out, std::string *why) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  if (b.size() < 100) return *why = "too short for an xwd header", false;
  const uint32_t header = be32(b, 0), version = be32(b, 4), format = be32(b, 8);
  const uint32_t width = be32(b, 16), height = be32(b, 20), byte_order = be32(b, 28);
  const uint32_t bpp = be32(b, 44), bpl = be32(b, 48);
  const uint32_t red = be32(b, 56), green = be32(b, 60), blue = be32(b, 64);
  const uint32_t ncolours = be32(b, 76);
  if (version != 7 || format != 2) return *why = "not a version 7 ZPixmap dump", false;
  if (bpp != 24 && bpp != 32) return *why = "not 24 or 32 bits a pixel", false;
  if (width == 0 || height == 0 || width > 16384 || height > 16384)
    return *why = "no or an unlikely size", false;
  const size_t data = static_cast<size_t>(header) + static_cast<size_t>(ncolours) * 12;
  if (bpl < width * (bpp / 8) || data + static_cast<size_t>(bpl) * height > b.size())
    return *why = "the pixels are cut off", false;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->px.resize(static_cast<size_t>(width) * height);
  const int step = static_cast<int>(bpp / 8);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char *q = &b[data + static_cast<size_t>(y) * bpl + x * step];
      uint32_t p = 0;
      for (int k = 0; k < step; ++k)
        p |= uint32_t{q[k]} << (byte_order == 0 ? 8 * k : 8 * (step - 1 - k));
      out->px[static_cast<size_t>(y) * width + x] =
          channel(p, red) << 16 | channel(p, green) << 8 | channel(p, blue);
    }
  }
  return true;
}

bool read_png(const char *path, picture *out, std::string *why) {
  cairo_surface_t *s = cairo_image_surface_create_from_png(path);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return *why = "not a readable PNG", false;
  }
  cairo_surface_flush(s);
  out->width = cairo_image_surface_get_width(s);
  out->height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char *d = cairo_image_surface_get_data(s);
  out->px.resize(static_cast<size_t>(out->width) * out->height);
  for (int y = 0; y < out->height; ++y)
    for (int x = 0; x < out->width; ++x)
      out->px[static_cast<size_t>(y) * out->width + x] =
          reinterpret_cast<const uint32_t *>(d + static_cast<size_t>(y) * stride)[x] & 0xFFFFFF;
  cairo_surface_destroy(s);
  return true;
}

bool write_png(const char *path, const picture &p) {
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
  cairo_surface_flush(s);
  unsigned char *d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      reinterpret_cast<uint32_t *>(d + static_cast<size_t>(y) * stride)[x] =
          p.px[static_cast<size_t>(y) * p.width + x];
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

struct rect {
  int x, y, w, h;
};

std::vector<rect> ignored() {
  std::vector<rect> out;
  const char *t = std::getenv("WINDOW_COMPARE_IGNORE");
  while (t && *t) {
    rect r{};
    int used = 0;
    if (std::sscanf(t, "%d,%d,%d,%d%n", &r.x, &r.y, &r.w, &r.h, &used) != 4) break;
    out.push_back(r);
    t += used;
    if (*t == ';') ++t;
  }
  return out;
}

bool left_out(const std::vector<rect> &rs, int x, int y) {
  for (const rect &r : rs)
    if (r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h) return true;
  return false;
}

bool near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    if (std::abs(d) > channel_tolerance) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: window_compare DRAWN.png GRAB.xwd [GRAB.png]\n");
    return 2;
  }
  picture drawn, grab;
  std::string why;
  if (!read_png(argv[1], &drawn, &why)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
    return 2;
  }
  if (!read_xwd(argv[2], &grab, &why)) {
    std::fprintf(stderr, "%s: %s\n", argv[2], why.c_str());
    return 2;
  }
  if (argc == 4 && !write_png(argv[3], grab)) {
    std::fprintf(stderr, "%s: can't write\n", argv[3]);
    return 2;
  }
  if (drawn.width != grab.width || drawn.height != grab.height) {
    std::printf("the window is %dx%d, the drawn picture %dx%d\n", grab.width, grab.height,
                drawn.width, drawn.height);
    return 1;
  }
  const std::vector<rect> skip = ignored();
  long differ = 0;
  int fx = -1, fy = -1;
  for (int y = 0; y < grab.height; ++y)
    for (int x = 0; x < grab.width; ++x) {
      const size_t i = static_cast<size_t>(y) * grab.width + x;
      if (near(drawn.px[i], grab.px[i]) || left_out(skip, x, y)) continue;
      if (differ++ == 0) {
        fx = x;
        fy = y;
      }
    }
  if (differ == 0) return 0;
  const size_t i = static_cast<size_t>(fy) * grab.width + fx;
  std::printf(
      "%ld pixel(s) of the window differ from the drawn picture; the first at %d,%d: "
      "%06X shown, %06X drawn\n",
      differ, fx, fy, grab.px[i], drawn.px[i]);
  return 1;
}
