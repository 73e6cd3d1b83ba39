// Regions over cairo's integer regions (banded rectangle lists), and the clip region of a
// context.
#include "platform/gfx/region.h"

#include <algorithm>
#include <new>

#include "platform/gfx/internal.h"

// Wraps a cairo integer region in a heap handle, and keeps a context's clip as a separate region
// in dc->clip, where null means no clip. Calls that replace a region build the new one first,
// check its status, and only then destroy the old one, so a failure leaves the previous region in
// place. Handles and contexts never share a cairo region: each passage between them makes a copy.
// Selecting a clip stores that copy and then runs dc_apply_clip, while the clip queries read
// dc->clip directly.
struct gfx_region {
  cairo_region_t *r;  // never null
};

namespace {

// Cairo keeps rectangles as int x, y, width, height; keep sizes from overflowing.
cairo_rectangle_int_t make_rect(int left, int top, int right, int bottom) {
  // Corners may come either way round: left 8, right 4 becomes x 4, width 4.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  constexpr int64_t lim = 1 << 30;
  int64_t l = std::clamp<int64_t>(left, -lim, lim), r = std::clamp<int64_t>(right, -lim, lim);
  int64_t t = std::clamp<int64_t>(top, -lim, lim), b = std::clamp<int64_t>(bottom, -lim, lim);
  return {int(l), int(t), int(r - l), int(b - t)};
}

// Cairo merges rectangles where it can, so two touching squares on the same rows count as one
// (simple), while an L shape needs at least two (complex).
int type_of(const cairo_region_t *r) {
  int n = cairo_region_num_rectangles(r);
  return n == 0 ? gfx_rgn_null : n == 1 ? gfx_rgn_simple : gfx_rgn_complex;
}

}  // namespace

extern "C" {

// Making and freeing regions.
gfx_region *gfx_region_create_rect(int left, int top, int right, int bottom) {
  cairo_rectangle_int_t rc = make_rect(left, top, right, bottom);
  cairo_region_t *r = cairo_region_create_rectangle(&rc);
  // Cairo reports a failed allocation through the region's status, not through a null pointer, so
  // the status is what must be tested.
  if (cairo_region_status(r) != CAIRO_STATUS_SUCCESS) {
    cairo_region_destroy(r);
    return nullptr;
  }
  auto *rgn = new (std::nothrow) gfx_region{r};
  // Without a handle nobody else would free r.
  if (!rgn) cairo_region_destroy(r);
  return rgn;
}

gfx_region *gfx_region_create_empty() {
  // A rectangle without area holds no pixels, so the region has no rectangles and its type is
  // gfx_rgn_null.
  return gfx_region_create_rect(0, 0, 0, 0);
}

void gfx_region_delete(gfx_region *rgn) {
  if (!rgn) return;
  cairo_region_destroy(rgn->r);
  delete rgn;
}

// Changing regions.
int gfx_region_combine(gfx_region *dst, const gfx_region *a, const gfx_region *b, int mode) {
  if (!dst || !a || (mode != gfx_rgn_copy && !b)) return gfx_rgn_error;
  // The work is done on a copy of a, which is what lets dst be a or b: both operands stay intact
  // until the result is complete.
  cairo_region_t *out = cairo_region_copy(a->r);
  cairo_status_t st = cairo_region_status(out);
  if (st == CAIRO_STATUS_SUCCESS) {
    switch (mode) {
      case gfx_rgn_and:
        st = cairo_region_intersect(out, b->r);
        break;
      case gfx_rgn_or:
        st = cairo_region_union(out, b->r);
        break;
      case gfx_rgn_xor:
        st = cairo_region_xor(out, b->r);
        break;
      case gfx_rgn_diff:
        st = cairo_region_subtract(out, b->r);
        break;
      case gfx_rgn_copy:
        break;
      default:
        // An unknown mode is turned into a cairo error so that it takes the same cleanup path as a
        // failed operation.
        st = CAIRO_STATUS_INVALID_INDEX;
    }
  }
  if (st != CAIRO_STATUS_SUCCESS) {
    cairo_region_destroy(out);
    return gfx_rgn_error;
  }
  cairo_region_destroy(dst->r);
  dst->r = out;
  return type_of(out);
}

int gfx_region_offset(gfx_region *rgn, int dx, int dy) {
  if (!rgn) return gfx_rgn_error;
  cairo_region_translate(rgn->r, dx, dy);
  return type_of(rgn->r);
}

int gfx_region_set_rect(gfx_region *rgn, int left, int top, int right, int bottom) {
  if (!rgn) return gfx_rgn_error;
  cairo_rectangle_int_t rc = make_rect(left, top, right, bottom);
  cairo_region_t *r = cairo_region_create_rectangle(&rc);
  if (cairo_region_status(r) != CAIRO_STATUS_SUCCESS) {
    cairo_region_destroy(r);
    return gfx_rgn_error;
  }
  cairo_region_destroy(rgn->r);
  rgn->r = r;
  // An empty rectangle is a success here and gives gfx_rgn_null (1), not gfx_rgn_error (0).
  return type_of(r);
}

// Reading regions.
int gfx_region_box(const gfx_region *rgn, gfx_rect *out) {
  if (!rgn || !out) return gfx_rgn_error;
  cairo_rectangle_int_t e;
  // Cairo gives a size, out takes an excluded right and bottom: x 4 and width 4 become left 4,
  // right 8.
  cairo_region_get_extents(rgn->r, &e);
  *out = {e.x, e.y, e.x + e.width, e.y + e.height};
  return type_of(rgn->r);
}

int gfx_region_contains(const gfx_region *rgn, int x, int y) {
  return rgn && cairo_region_contains_point(rgn->r, x, y);
}

int gfx_region_equal(const gfx_region *a, const gfx_region *b) {
  // Two null handles do not count as equal; the result is 0.
  return a && b && cairo_region_equal(a->r, b->r);
}

int gfx_region_rect_count(const gfx_region *rgn) {
  return rgn ? cairo_region_num_rectangles(rgn->r) : 0;
}

int gfx_region_rect(const gfx_region *rgn, int index, gfx_rect *out) {
  if (!rgn || !out || index < 0 || index >= cairo_region_num_rectangles(rgn->r))
    return gfx_err_invalid;
  cairo_rectangle_int_t e;
  cairo_region_get_rectangle(rgn->r, index, &e);
  *out = {e.x, e.y, e.x + e.width, e.y + e.height};
  return gfx_ok;
}

// Clipping.
int gfx_select_clip(gfx_dc *dc, const gfx_region *rgn) {
  if (!dc) return gfx_rgn_error;
  cairo_region_t *copy = nullptr;
  if (rgn) {
    // A failed copy returns before dc->clip is touched, so the old clip stays in force.
    copy = cairo_region_copy(rgn->r);
    if (cairo_region_status(copy) != CAIRO_STATUS_SUCCESS) {
      cairo_region_destroy(copy);
      return gfx_rgn_error;
    }
  }
  if (dc->clip) cairo_region_destroy(dc->clip);
  dc->clip = copy;
  // Must follow the assignment, since the helper is handed only dc; it runs for a removed clip
  // too.
  dc_apply_clip(dc);
  return copy ? type_of(copy) : gfx_rgn_simple;
}

int gfx_get_clip(gfx_dc *dc, gfx_region *out) {
  if (!dc || !out) return -1;
  // No clip leaves out as it was. An empty clip is a different case: dc->clip is set, so the call
  // returns 1 and out becomes empty.
  if (!dc->clip) return 0;
  cairo_region_t *copy = cairo_region_copy(dc->clip);
  if (cairo_region_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_region_destroy(copy);
    return -1;
  }
  cairo_region_destroy(out->r);
  out->r = copy;
  return 1;
}

int gfx_clip_box(gfx_dc *dc, gfx_rect *out) {
  if (!dc || !out) return gfx_rgn_error;
  cairo_rectangle_int_t page = {0, 0, dc->width, dc->height};
  cairo_region_t *vis = cairo_region_create_rectangle(&page);
  // On a 16 x 16 page, a clip from (4, 4) to (40, 8) gives the box 4, 4, 16, 8.
  if (dc->clip) cairo_region_intersect(vis, dc->clip);
  cairo_rectangle_int_t e;
  cairo_region_get_extents(vis, &e);
  *out = {e.x, e.y, e.x + e.width, e.y + e.height};
  int type = type_of(vis);
  cairo_region_destroy(vis);
  return type;
}

int gfx_pt_visible(gfx_dc *dc, int x, int y) {
  // The page bounds are tested separately because a clip region may reach beyond the page.
  if (!dc || x < 0 || y < 0 || x >= dc->width || y >= dc->height) return 0;
  return !dc->clip || cairo_region_contains_point(dc->clip, x, y);
}

}  // extern "C"
