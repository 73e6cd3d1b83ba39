// The text record: runs kept as drawn and as far as the clip shows them, taken away or cut by
// whatever paints over them (fills, lines, shapes, pictures, other text, a new page), carried
// by copies at their own size, nothing kept while it is off, and read while another thread
// draws.
#include "platform/gfx/text_record.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/blit.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/region.h"
#include "platform/gfx/text.h"

namespace {

struct shown {
  std::string text;
  bool cut;
  bool operator==(const shown &o) const { return text == o.text && cut == o.cut; }
};
void PrintTo(const shown &s, std::ostream *os) {
  *os << '"' << s.text << '"' << (s.cut ? " cut" : "");
}

std::vector<shown> texts_of(gfx_text_list *l, std::vector<gfx_rect> *boxes = nullptr) {
  std::vector<shown> out;
  for (int i = 0; i < gfx_text_list_count(l); ++i) {
    gfx_text_run r;
    EXPECT_EQ(gfx_text_list_run(l, i, &r), gfx_ok);
    out.push_back({std::string(r.text, size_t(r.length)), r.cut != 0});
    if (boxes) boxes->push_back(r.box);
  }
  gfx_text_list_free(l);
  return out;
}

class TextRecord : public ::testing::Test {
 protected:
  gfx_dc *page = nullptr;
  gfx_font *font = nullptr;
  int was = 0;

  void SetUp() override {
    was = gfx_text_record_enabled();
    gfx_text_record_enable(1);
    page = gfx_dc_create_image(400, 200, gfx_image_rgb24, nullptr);
    ASSERT_NE(page, nullptr);
    font = arial(page);
  }
  void TearDown() override {
    gfx_dc_destroy(page);
    gfx_font_delete(font);
    gfx_text_record_enable(was);
  }
  static gfx_font *arial(gfx_dc *dc) {
    gfx_logfont lf = {};
    lf.height = -16;
    std::strcpy(lf.face, "Arial");
    gfx_font *f = gfx_font_create(&lf);
    EXPECT_NE(f, nullptr);
    gfx_select_font(dc, f);
    return f;
  }
  std::vector<shown> texts(gfx_dc *dc, std::vector<gfx_rect> *boxes = nullptr) {
    return texts_of(gfx_dc_text_list(dc), boxes);
  }
  int wide(const char *t) {
    gfx_size s;
    gfx_get_text_extent(page, t, -1, &s);
    return s.cx;
  }
  void out(gfx_dc *dc, int x, int y, const char *t) {
    ASSERT_EQ(gfx_text_out(dc, x, y, t, -1), gfx_ok);
  }
};

TEST_F(TextRecord, KeepsTheRunsDrawnWithTheirCells) {
  out(page, 10, 20, "ACME");
  out(page, 10, 60, "  12.50 ");
  std::vector<gfx_rect> boxes;
  EXPECT_EQ(texts(page, &boxes), (std::vector<shown>{{"ACME", false}, {"12.50", false}}));
  gfx_text_metrics tm;
  gfx_get_text_metrics(page, &tm);
  EXPECT_EQ(boxes[0].left, 10);
  EXPECT_EQ(boxes[0].top, 20);
  EXPECT_EQ(boxes[0].right, 10 + wide("ACME"));
  EXPECT_EQ(boxes[0].bottom, 20 + tm.height);
  EXPECT_EQ(boxes[1].left, 10 + wide("  ")) << "the blanks in front show nothing";
}

TEST_F(TextRecord, KeepsNothingWhileOff) {
  gfx_text_record_enable(0);
  out(page, 10, 20, "ACME");
  EXPECT_TRUE(texts(page).empty());
  gfx_text_record_enable(1);
  out(page, 10, 60, "RIVERS");
  EXPECT_EQ(texts(page), (std::vector<shown>{{"RIVERS", false}}));
}

// Only the characters the clip region or the clipping rectangle shows are kept, and the run
// says it was cut.
TEST_F(TextRecord, KeepsWhatTheClipShowsAndSaysItIsCut) {
  const int acm = wide("ACM");
  gfx_region *r = gfx_region_create_rect(10, 0, 10 + acm, 200);
  gfx_select_clip(page, r);
  gfx_region_delete(r);
  out(page, 10, 20, "ACME");
  gfx_select_clip(page, nullptr);
  const gfx_rect cell = {10, 60, 10 + wide("DRI") + 2, 80};
  gfx_ext_text_out(page, 10, 60, gfx_eto_clipped | gfx_eto_opaque, &cell, "DRILL-18", -1, nullptr);
  gfx_ext_text_out(page, 10, 100, gfx_eto_clipped, nullptr, "WHOLE", -1, nullptr);
  EXPECT_EQ(texts(page), (std::vector<shown>{{"ACM", true}, {"DRI", true}, {"WHOLE", false}}));
  gfx_region *none = gfx_region_create_empty();
  gfx_select_clip(page, none);
  gfx_region_delete(none);
  out(page, 10, 140, "HIDDEN");
  EXPECT_EQ(texts(page).size(), 3u) << "nothing of a text that does not show";
}

// Whatever paints over a run takes away the characters whose bodies it covers.
TEST_F(TextRecord, PaintOverARunTakesAwayWhatItCovers) {
  struct cover_case {
    const char *what;
    std::function<void(gfx_dc *, int ac, int all)> paint;  // "ACME" at (10, 20)
    std::vector<shown> left;
  };
  gfx_brush *grey = gfx_brush_create_solid(gfx_rgb(200, 200, 200));
  const std::vector<cover_case> cases = {
      {"a fill over all of it",
       [&](gfx_dc *d, int, int all) {
         gfx_rect r = {5, 15, 15 + all, 45};
         gfx_fill_rect(d, &r, grey);
       },
       {}},
      {"a fill over its end",
       [&](gfx_dc *d, int ac, int) {
         gfx_rect r = {10 + ac, 15, 200, 45};
         gfx_fill_rect(d, &r, grey);
       },
       {{"AC", true}}},
      {"a fill over its middle",
       [&](gfx_dc *d, int, int) {
         gfx_rect r = {10 + wide("A") + 1, 15, 10 + wide("ACM") - 1, 45};
         gfx_fill_rect(d, &r, grey);
       },
       {{"A", true}, {"E", true}}},
      {"a frame line along the top of its cell",
       [&](gfx_dc *d, int, int all) {
         gfx_rect r = {5, 20, 15 + all, 21};
         gfx_fill_rect(d, &r, grey);
       },
       {{"ACME", false}}},
      {"a frame along the edges of its cell",
       [&](gfx_dc *d, int, int all) {
         gfx_rect r = {9, 19, 11 + all, 40};
         gfx_frame_rect(d, &r, grey);
       },
       {{"ACME", false}}},
      {"a faint highlight over it",
       [&](gfx_dc *d, int, int all) { gfx_fill_rect_alpha(d, 5, 15, all + 10, 30, 0x400000FF); },
       {{"ACME", false}}},
      {"an opaque one",
       [&](gfx_dc *d, int, int all) { gfx_fill_rect_alpha(d, 5, 15, all + 10, 30, 0xFF0000FF); },
       {}},
      {"a line through it",
       [&](gfx_dc *d, int, int all) {
         gfx_move_to(d, 0, 30, nullptr);
         gfx_line_to(d, 20 + all, 30);
       },
       {}},
      {"a rectangle over it",
       [&](gfx_dc *d, int, int all) { gfx_rectangle(d, 0, 0, 20 + all, 60); },
       {}},
      {"a rectangle beside it",
       [&](gfx_dc *d, int, int all) { gfx_rectangle(d, 20 + all, 0, 300, 60); },
       {{"ACME", false}}},
      {"a white page again",
       [&](gfx_dc *d, int, int) { gfx_pat_blt(d, 0, 0, 400, 200, gfx_rop_whiteness); },
       {}},
      {"another text on it",
       [&](gfx_dc *d, int, int) { gfx_text_out(d, 10, 20, "WXYZ", -1); },
       {{"WXYZ", false}}},
      {"a narrower text on it, which leaves its end standing",
       [&](gfx_dc *d, int, int) { gfx_text_out(d, 10, 20, "1001", -1); },
       {{"E", true}, {"1001", false}}},
      {"blanks on it without a background",
       [&](gfx_dc *d, int, int) {
         gfx_set_bk_mode(d, gfx_bk_transparent);
         gfx_text_out(d, 10, 20, "      ", -1);
         gfx_set_bk_mode(d, gfx_bk_opaque);
       },
       {{"ACME", false}}},
      {"blanks on it with the background",
       [&](gfx_dc *d, int, int) { gfx_text_out(d, 10, 20, "                ", -1); },
       {}},
  };
  for (const cover_case &c : cases) {
    gfx_dc *d = gfx_dc_create_image(400, 200, gfx_image_rgb24, nullptr);
    gfx_select_font(d, font);
    out(d, 10, 20, "ACME");
    c.paint(d, wide("AC"), wide("ACME"));
    EXPECT_EQ(texts(d), c.left) << c.what;
    gfx_select_font(d, gfx_stock_font(gfx_stock_system_font));
    gfx_dc_destroy(d);
  }
  gfx_brush_delete(grey);
}

// A copy at the source's own size brings the copied part's runs, cut at its edges; a scroll
// moves them on one page; a stretched copy only paints over.
TEST_F(TextRecord, CopiesCarryTheTextsOfWhatTheyCopy) {
  out(page, 10, 20, "ACME");
  out(page, 10, 60, "BOLT-10");
  gfx_dc *other = gfx_dc_create_image(400, 200, gfx_image_rgb24, nullptr);
  ASSERT_EQ(gfx_bit_blt(other, 100, 100, 200, 80, page, 0, 0, gfx_rop_srccopy), gfx_ok);
  std::vector<gfx_rect> boxes;
  EXPECT_EQ(texts(other, &boxes), (std::vector<shown>{{"ACME", false}, {"BOLT-10", false}}));
  EXPECT_EQ(boxes[0].left, 110);
  EXPECT_EQ(boxes[0].top, 120);
  ASSERT_EQ(gfx_bit_blt(other, 0, 0, 10 + wide("BO"), 80, page, 0, 40, gfx_rop_srccopy), gfx_ok);
  EXPECT_EQ(texts(other), (std::vector<shown>{{"ACME", false}, {"BOLT-10", false}, {"BO", true}}));

  // Scrolling the page up: the second run lands where the first was.
  ASSERT_EQ(gfx_bit_blt(page, 0, 0, 400, 160, page, 0, 40, gfx_rop_srccopy), gfx_ok);
  boxes.clear();
  EXPECT_EQ(texts(page, &boxes), (std::vector<shown>{{"BOLT-10", false}}));
  EXPECT_EQ(boxes[0].top, 20);

  ASSERT_EQ(gfx_stretch_blt(other, 0, 0, 400, 200, page, 0, 0, 200, 100, gfx_rop_srccopy), gfx_ok);
  EXPECT_TRUE(texts(other).empty());
  gfx_dc_destroy(other);
}

// Pictures keep their texts: what is drawn into one through a memory context shows where the
// picture is drawn; a new PNG page starts empty.
TEST_F(TextRecord, PicturesAndPagesKeepTheirOwnTexts) {
  gfx_picture *pic = gfx_picture_create(200, 50, 24, 0, nullptr);
  ASSERT_NE(pic, nullptr);
  gfx_dc *mem = gfx_dc_create_memory(nullptr);
  gfx_select_picture(mem, pic, nullptr);
  gfx_select_font(mem, font);
  out(mem, 4, 4, "Total");
  EXPECT_EQ(texts(mem), (std::vector<shown>{{"Total", false}}));
  gfx_select_font(mem, gfx_stock_font(gfx_stock_system_font));
  gfx_select_picture(mem, nullptr, nullptr);
  EXPECT_TRUE(texts(mem).empty()) << "its own page has none";
  ASSERT_EQ(gfx_picture_draw(pic, page, 50, 50, 200, 50), gfx_ok);
  std::vector<gfx_rect> boxes;
  EXPECT_EQ(texts(page, &boxes), (std::vector<shown>{{"Total", false}}));
  EXPECT_EQ(boxes[0].left, 54);
  gfx_dc_destroy(mem);
  gfx_picture_destroy(pic);

  const std::string png = ::testing::TempDir() + "text_record_page.png";
  gfx_dc *pages = gfx_dc_create_png(png.c_str(), 200, 100, 96, nullptr);
  ASSERT_NE(pages, nullptr);
  gfx_select_font(pages, font);
  out(pages, 4, 4, "Page 1");
  EXPECT_EQ(texts(pages).size(), 1u);
  gfx_dc_end_page(pages);
  EXPECT_TRUE(texts(pages).empty());
  gfx_select_font(pages, gfx_stock_font(gfx_stock_system_font));
  gfx_dc_destroy(pages);
}

TEST_F(TextRecord, APartOfAListIsWhatACopyWouldCarry) {
  out(page, 10, 20, "ACME");
  gfx_text_list *all = gfx_dc_text_list(page);
  gfx_text_list *part = gfx_text_list_part(all, 10, 10, wide("AC"), 40);
  std::vector<gfx_rect> boxes;
  EXPECT_EQ(texts_of(part, &boxes), (std::vector<shown>{{"AC", true}}));
  EXPECT_EQ(boxes[0].left, 0);
  EXPECT_EQ(boxes[0].top, 10);
  EXPECT_EQ(texts_of(gfx_text_list_copy(all)), (std::vector<shown>{{"ACME", false}}));
  gfx_text_list_free(all);
  gfx_text_run r;
  EXPECT_EQ(gfx_text_list_run(nullptr, 0, &r), gfx_err_invalid);
  EXPECT_EQ(gfx_text_list_count(nullptr), 0);
}

// A reader takes copies while the drawing thread draws and paints over.
TEST_F(TextRecord, IsReadWhileAnotherThreadDraws) {
  std::atomic<bool> done{false};
  std::thread drawer([&] {
    gfx_brush *white = gfx_stock_brush(gfx_stock_white_brush);
    for (int i = 0; i < 500; ++i) {
      const std::string t = "LINE " + std::to_string(i);
      gfx_text_out(page, 10, 10 + (i % 8) * 20, t.c_str(), -1);
      if (i % 50 == 0) {
        gfx_rect all = {0, 0, 400, 200};
        gfx_fill_rect(page, &all, white);
      }
    }
    done = true;
  });
  size_t most = 0;
  while (!done) {
    gfx_text_list *l = gfx_dc_text_list(page);
    most = std::max(most, size_t(gfx_text_list_count(l)));
    gfx_text_list_free(l);
  }
  drawer.join();
  EXPECT_LE(most, 8u) << "a run drawn over another takes its place";
  EXPECT_EQ(texts(page).size(), 8u);
}

// A reader handed a context that is gone (destroyed, as a window's is when the window goes) or
// that never was one is refused, and one reading while the owner destroys it gets either the
// runs or nothing: the reader never follows a stale pointer.
TEST_F(TextRecord, AContextThatIsGoneIsNotRead) {
  gfx_dc *other = gfx_dc_create_image(100, 40, gfx_image_rgb24, nullptr);
  ASSERT_NE(other, nullptr);
  gfx_font *f = arial(other);
  out(other, 4, 4, "GONE");
  EXPECT_EQ(texts(other), (std::vector<shown>{{"GONE", false}}));
  gfx_dc_destroy(other);
  gfx_font_delete(f);
  EXPECT_EQ(gfx_dc_text_list(other), nullptr) << "destroyed";
  int not_a_context = 0;
  EXPECT_EQ(gfx_dc_text_list(reinterpret_cast<gfx_dc *>(&not_a_context)), nullptr);
  EXPECT_EQ(gfx_dc_text_list(nullptr), nullptr);

  for (int round = 0; round < 20; ++round) {
    gfx_dc *const made = gfx_dc_create_image(100, 40, gfx_image_rgb24, nullptr);
    ASSERT_NE(made, nullptr);
    gfx_text_out(made, 4, 4, "RACE", -1);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
      while (!stop) gfx_text_list_free(gfx_dc_text_list(made));
    });
    std::this_thread::yield();
    gfx_dc_destroy(made);
    stop = true;
    reader.join();
    EXPECT_EQ(gfx_dc_text_list(made), nullptr);
  }
}

}  // namespace
