// Regions and clipping: sets of pixels made of rectangles, combined (and, or, difference,
// exclusive or), moved, and selected into a context as its clip region, as GDI regions are.
#pragma once
#include "platform/gfx/dc.h"

// How gfx_region_combine makes dst from a and b.
constexpr int gfx_rgn_and = 1;   // pixels in both
constexpr int gfx_rgn_or = 2;    // pixels in either
constexpr int gfx_rgn_xor = 3;   // pixels in exactly one
constexpr int gfx_rgn_diff = 4;  // pixels of a that are not in b
constexpr int gfx_rgn_copy = 5;  // a (b is not read)

// What a region is after a change (GDI's region types).
constexpr int gfx_rgn_error = 0;    // the call failed
constexpr int gfx_rgn_null = 1;     // empty
constexpr int gfx_rgn_simple = 2;   // one rectangle
constexpr int gfx_rgn_complex = 3;  // more than one rectangle

extern "C" {

// Making and freeing regions (CreateRectRgn; coordinates are put in order, right and bottom
// excluded). A region belongs to its caller: selecting it as a clip copies it.
gfx_region *gfx_region_create_rect(int left, int top, int right, int bottom);
gfx_region *gfx_region_create_empty();
void gfx_region_delete(gfx_region *rgn);

// Changing regions; each returns the region type of the result. dst may be a or b.
int gfx_region_combine(gfx_region *dst, const gfx_region *a, const gfx_region *b, int mode);
int gfx_region_offset(gfx_region *rgn, int dx, int dy);
int gfx_region_set_rect(gfx_region *rgn, int left, int top, int right, int bottom);

// Reading regions.
int gfx_region_box(const gfx_region *rgn, gfx_rect *out);  // bounding box; the region type
int gfx_region_contains(const gfx_region *rgn, int x, int y);
int gfx_region_equal(const gfx_region *a, const gfx_region *b);
int gfx_region_rect_count(const gfx_region *rgn);
int gfx_region_rect(const gfx_region *rgn, int index, gfx_rect *out);  // gfx_err_invalid past end

// Clipping (SelectClipRgn): a copy of rgn becomes the clip region; null removes it. Returns
// the region type of the new clip (gfx_rgn_simple for the whole page without one).
int gfx_select_clip(gfx_dc *dc, const gfx_region *rgn);
// GetClipRgn: 1 and a copy into out when the context has a clip region, 0 without, -1 on error.
int gfx_get_clip(gfx_dc *dc, gfx_region *out);
// GetClipBox: the bounding box of what can be drawn (clip region within the page).
int gfx_clip_box(gfx_dc *dc, gfx_rect *out);
// PtVisible: nonzero when (x, y) is on the page and inside the clip region.
int gfx_pt_visible(gfx_dc *dc, int x, int y);

}  // extern "C"
