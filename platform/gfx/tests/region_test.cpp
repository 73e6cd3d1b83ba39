// Regions: combining, moving and reading them, checked pixel by pixel against the sets they
// stand for.
#include <functional>

#include "platform/gfx/region.h"
#include "testsupport/pixels.h"

namespace {

TEST(GfxRegion, CombineMatchesTheSets) {
  struct combine_case {
    int mode;
    int type;
    int pixels;
    std::function<bool(bool, bool)> in;
  };
  const combine_case cases[] = {
      {gfx_rgn_and, gfx_rgn_simple, 25, [](bool a, bool b) { return a && b; }},
      {gfx_rgn_or, gfx_rgn_complex, 175, [](bool a, bool b) { return a || b; }},
      {gfx_rgn_xor, gfx_rgn_complex, 150, [](bool a, bool b) { return a != b; }},
      {gfx_rgn_diff, gfx_rgn_complex, 75, [](bool a, bool b) { return a && !b; }},
      {gfx_rgn_copy, gfx_rgn_simple, 100, [](bool a, bool) { return a; }},
  };
  for (const combine_case &c : cases) {
    gfx_region *a = gfx_region_create_rect(0, 0, 10, 10);
    gfx_region *b = gfx_region_create_rect(15, 15, 5, 5);  // corners in either order
    gfx_region *out = gfx_region_create_empty();
    EXPECT_EQ(gfx_region_combine(out, a, b, c.mode), c.type) << c.mode;
    int n = 0, wrong = 0;
    for (int y = -2; y < 18; y++)
      for (int x = -2; x < 18; x++) {
        bool in_a = x >= 0 && x < 10 && y >= 0 && y < 10,
             in_b = x >= 5 && x < 15 && y >= 5 && y < 15;
        bool got = gfx_region_contains(out, x, y);
        n += got;
        wrong += got != c.in(in_a, in_b);
      }
    EXPECT_EQ(wrong, 0) << c.mode;
    EXPECT_EQ(n, c.pixels) << c.mode;
    // The result may be one of the operands.
    EXPECT_EQ(gfx_region_combine(a, a, b, c.mode), c.type) << c.mode;
    EXPECT_TRUE(gfx_region_equal(a, out)) << c.mode;
    gfx_region_delete(a);
    gfx_region_delete(b);
    gfx_region_delete(out);
  }
}

TEST(GfxRegion, OffsetBoxAndRectangles) {
  gfx_region *a = gfx_region_create_rect(0, 0, 4, 4);
  gfx_region *b = gfx_region_create_rect(10, 0, 12, 8);
  gfx_region_combine(a, a, b, gfx_rgn_or);
  EXPECT_EQ(gfx_region_offset(a, 5, -2), gfx_rgn_complex);
  gfx_rect box;
  EXPECT_EQ(gfx_region_box(a, &box), gfx_rgn_complex);
  EXPECT_TRUE(box.left == 5 && box.top == -2 && box.right == 17 && box.bottom == 6);
  EXPECT_TRUE(gfx_region_contains(a, 5, -2));
  EXPECT_FALSE(gfx_region_contains(a, 9, 0)) << "the gap between the two";
  int area = 0;
  for (int i = 0; i < gfx_region_rect_count(a); i++) {
    gfx_rect r;
    ASSERT_EQ(gfx_region_rect(a, i, &r), gfx_ok);
    area += (r.right - r.left) * (r.bottom - r.top);
  }
  EXPECT_EQ(area, 16 + 16);
  gfx_rect r;
  EXPECT_EQ(gfx_region_rect(a, gfx_region_rect_count(a), &r), gfx_err_invalid);
  gfx_region *e = gfx_region_create_empty();
  EXPECT_EQ(gfx_region_box(e, &box), gfx_rgn_null);
  EXPECT_EQ(gfx_region_combine(e, e, a, gfx_rgn_and), gfx_rgn_null);
  EXPECT_EQ(gfx_region_combine(e, a, nullptr, gfx_rgn_or), gfx_rgn_error);
  EXPECT_EQ(gfx_region_combine(e, a, b, 9), gfx_rgn_error);
  gfx_region_delete(a);
  gfx_region_delete(b);
  gfx_region_delete(e);
}

TEST(GfxRegion, ClipBoxIsTheVisiblePart) {
  gfx_test::page p(32, 32);
  gfx_rect box;
  EXPECT_EQ(gfx_clip_box(p, &box), gfx_rgn_simple);
  EXPECT_TRUE(box.right == 32 && box.bottom == 32);
  gfx_region *r = gfx_region_create_rect(20, -5, 50, 10);
  gfx_select_clip(p, r);
  gfx_clip_box(p, &box);
  EXPECT_TRUE(box.left == 20 && box.top == 0 && box.right == 32 && box.bottom == 10);
  gfx_region_delete(r);
}

}  // namespace
