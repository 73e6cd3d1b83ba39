// Text record: the runs of text each image page shows, kept as the drawing calls draw them, cut
// where paint covers them and carried along by copies (text_record.h).
#include "platform/gfx/text_record.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "platform/gfx/internal.h"

struct text_run_rec {
  std::string text;        // Windows-1252
  std::vector<int32_t> x;  // text.size() + 1 column edges
  int32_t top = 0;         // rows of the cells shown
  int32_t bottom = 0;      // row after the last
  int32_t core_top = 0;    // rows whose loss loses a character (the glyphs' bodies)
  int32_t core_bottom = 0;
  int32_t baseline = 0;
  bool cut = false;  // characters were clipped or painted away
  gfx_color color = 0;
};

struct gfx_text_list {
  std::vector<text_run_rec> runs;  // in the order drawn
};

struct text_page {
  std::mutex m;        // the page's drawer and its readers
  gfx_text_list list;  // what the page shows
};

namespace {

std::atomic<bool> recording{false};

// The page a context draws on, made when first needed; null for a PDF context, a memory
// context without a picture and while the record is off.
text_page *page_of(std::atomic<text_page *> &slot) {
  text_page *p = slot.load(std::memory_order_acquire);
  if (p) return p;
  auto *made = new (std::nothrow) text_page;
  if (!made) return nullptr;
  if (slot.compare_exchange_strong(p, made, std::memory_order_acq_rel)) return made;
  delete made;
  return p;
}

text_page *page_of(gfx_dc *dc) {
  if (!dc || !recording.load(std::memory_order_relaxed)) return nullptr;
  if (dc->kind == dc_pdf) return nullptr;
  if (dc->kind == dc_memory) return dc->picture ? page_of(dc->picture->text) : nullptr;
  return page_of(dc->text);
}

bool blank(char c) {
  return c == ' ' || static_cast<unsigned char>(c) == 0xA0;
}

// Right edge of character i: a character without width still takes its column.
int32_t char_right(const text_run_rec &r, size_t i) {
  return std::max(r.x[i + 1], r.x[i] + 1);
}

// The columns of character i where its ink lies: its cell without a quarter at each side (the
// side bearings), so that a frame line along a cell's edge leaves the character whole.
int32_t ink_left(const text_run_rec &r, size_t i) {
  return r.x[i] + (char_right(r, i) - r.x[i]) / 4;
}
int32_t ink_right(const text_run_rec &r, size_t i) {
  return std::max(ink_left(r, i) + 1, char_right(r, i) - (char_right(r, i) - r.x[i]) / 4);
}

// The pieces of r made of the characters keep(i) says stay, each trimmed of blanks at its ends;
// marked cut when a character went.
template <class Keep>
void split_run(const text_run_rec &r, Keep keep, std::vector<text_run_rec> *out,
               std::vector<size_t> *starts = nullptr) {
  const size_t n = r.text.size();
  bool lost = false;
  std::vector<bool> stays(n);
  for (size_t i = 0; i < n; ++i) {
    stays[i] = keep(i);
    if (!stays[i] && !blank(r.text[i])) lost = true;
  }
  size_t i = 0;
  while (i < n) {
    while (i < n && (!stays[i] || blank(r.text[i]))) ++i;
    if (i == n) break;
    size_t j = i;
    while (j < n && stays[j]) ++j;
    size_t end = j;
    while (end > i && blank(r.text[end - 1])) --end;
    text_run_rec piece = r;
    piece.text = r.text.substr(i, end - i);
    piece.x.assign(r.x.begin() + static_cast<std::ptrdiff_t>(i),
                   r.x.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    piece.cut = r.cut || lost;
    out->push_back(std::move(piece));
    if (starts) starts->push_back(i);
    i = j;
  }
}

bool overlaps(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
  return a0 < b1 && b0 < a1;
}

// Takes away the characters whose body the rectangle r (on the page, clipped) touches.
void cover_rect(gfx_text_list &list, const gfx_rect &r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  std::vector<text_run_rec> kept;
  bool changed = false;
  for (const text_run_rec &run : list.runs) {
    const int32_t x0 = run.x.front(), x1 = std::max(run.x.back(), x0 + 1);
    if (!overlaps(x0, x1, r.left, r.right) ||
        !overlaps(run.core_top, run.core_bottom, r.top, r.bottom)) {
      kept.push_back(run);
      continue;
    }
    changed = true;
    split_run(
        run,
        [&](size_t i) { return !overlaps(ink_left(run, i), ink_right(run, i), r.left, r.right); },
        &kept);
  }
  if (changed) list.runs.swap(kept);
}

// The parts of the page a drawing call reaches: the page, within the clip region, within the
// extra rectangle when there is one.
std::vector<gfx_rect> reach(gfx_dc *dc, const gfx_rect *extra) {
  gfx_rect page = {0, 0, dc->width, dc->height};
  if (extra)
    page = {std::max(page.left, extra->left), std::max(page.top, extra->top),
            std::min(page.right, extra->right), std::min(page.bottom, extra->bottom)};
  std::vector<gfx_rect> out;
  if (page.right <= page.left || page.bottom <= page.top) return out;
  if (!dc->clip) {
    out.push_back(page);
    return out;
  }
  const int n = cairo_region_num_rectangles(dc->clip);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t c;
    cairo_region_get_rectangle(dc->clip, i, &c);
    gfx_rect r = {std::max(page.left, c.x), std::max(page.top, c.y),
                  std::min(page.right, c.x + c.width), std::min(page.bottom, c.y + c.height)};
    if (r.right > r.left && r.bottom > r.top) out.push_back(r);
  }
  return out;
}

gfx_rect intersect(const gfx_rect &a, const gfx_rect &b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Puts run on the page as far as the parts in reach show it: a character shows when its ink
// lies across inside one part on the row through the middle of its body.
void place_run(gfx_text_list &list, const text_run_rec &run, const std::vector<gfx_rect> &parts) {
  const int32_t mid = (run.core_top + run.core_bottom - 1) / 2;
  std::vector<const gfx_rect *> where(run.text.size(), nullptr);
  for (size_t i = 0; i < run.text.size(); ++i)
    for (const gfx_rect &p : parts)
      if (p.top <= mid && mid < p.bottom && p.left <= ink_left(run, i) &&
          ink_right(run, i) <= p.right) {
        where[i] = &p;
        break;
      }
  std::vector<text_run_rec> pieces;
  std::vector<size_t> starts;
  split_run(
      run, [&](size_t i) { return where[i] != nullptr; }, &pieces, &starts);
  for (size_t k = 0; k < pieces.size(); ++k) {
    text_run_rec &piece = pieces[k];
    // The rows shown: those of the parts its characters lie in.
    int32_t top = piece.bottom, bottom = piece.top;
    const size_t first = starts[k];
    for (size_t i = first; i < first + piece.text.size() && i < where.size(); ++i)
      if (where[i]) {
        top = std::min(top, std::max(piece.top, where[i]->top));
        bottom = std::max(bottom, std::min(piece.bottom, where[i]->bottom));
      }
    if (bottom > top) {
      piece.top = top;
      piece.bottom = bottom;
      piece.core_top = std::max(piece.core_top, top);
      piece.core_bottom = std::min(piece.core_bottom, bottom);
    }
    list.runs.push_back(std::move(piece));
  }
}

}  // namespace

void text_page_free(std::atomic<text_page *> &slot) {
  delete slot.exchange(nullptr);
}

bool text_record_on() {
  return recording.load(std::memory_order_relaxed);
}

void text_cover(gfx_dc *dc, int x, int y, int w, int h, const gfx_rect *extra) {
  text_page *page = page_of(dc);
  if (!page || w <= 0 || h <= 0) return;
  const gfx_rect r = {x, y, static_cast<int32_t>(std::min<int64_t>(int64_t(x) + w, INT32_MAX)),
                      static_cast<int32_t>(std::min<int64_t>(int64_t(y) + h, INT32_MAX))};
  std::lock_guard<std::mutex> hold(page->m);
  if (page->list.runs.empty()) return;
  for (const gfx_rect &part : reach(dc, extra)) cover_rect(page->list, intersect(part, r));
}

void text_clear(gfx_dc *dc) {
  text_page *page = page_of(dc);
  if (!page) return;
  std::lock_guard<std::mutex> hold(page->m);
  page->list.runs.clear();
}

void text_add(gfx_dc *dc, const uint8_t *bytes, int n, const int64_t *pos, int64_t start,
              int32_t baseline, const gfx_text_metrics &tm, bool opaque, const gfx_rect *extra) {
  text_page *page = page_of(dc);
  if (!page || n <= 0) return;
  text_run_rec run;
  run.text.assign(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
  run.x.resize(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i)
    run.x[size_t(i)] = static_cast<int32_t>(
        std::clamp<int64_t>(start + pos[i], -gfx_max_size, 2 * int64_t(gfx_max_size)));
  run.baseline = baseline;
  run.top = baseline - tm.ascent;
  run.bottom = baseline + tm.descent;
  // The bodies of the glyphs: the lower half of the capitals, where every letter has ink.
  const int32_t cap = std::max(2, tm.ascent - tm.internal_leading);
  run.core_top = baseline - std::max(1, cap / 2);
  run.core_bottom = baseline;
  run.color = dc->text_color;
  run.cut = dc->text_cut;
  const std::vector<gfx_rect> parts = reach(dc, extra);
  std::lock_guard<std::mutex> hold(page->m);
  // Transparent text covers only where its glyphs have ink (an opaque one's background was
  // told as a fill already).
  if (!opaque)
    for (int i = 0; i < n; ++i)
      if (!blank(run.text[size_t(i)]))
        for (const gfx_rect &part : parts)
          cover_rect(page->list, intersect(part, {ink_left(run, size_t(i)), run.top,
                                                  ink_right(run, size_t(i)), run.bottom}));
  place_run(page->list, run, parts);
}

void text_paste(gfx_dc *dst, const gfx_text_list *carried, int dx, int dy) {
  text_page *page = page_of(dst);
  if (!page || !carried || carried->runs.empty()) return;
  const std::vector<gfx_rect> parts = reach(dst, nullptr);
  std::lock_guard<std::mutex> hold(page->m);
  for (text_run_rec run : carried->runs) {
    for (int32_t &x : run.x) x += dx;
    run.top += dy;
    run.bottom += dy;
    run.core_top += dy;
    run.core_bottom += dy;
    run.baseline += dy;
    place_run(page->list, run, parts);
  }
}

extern "C" {

void gfx_text_record_enable(int on) {
  recording.store(on != 0, std::memory_order_relaxed);
}

int gfx_text_record_enabled() {
  return recording.load(std::memory_order_relaxed) ? 1 : 0;
}

int gfx_text_record_cut(gfx_dc *dc, int on) {
  if (!dc) return 0;
  const bool was = dc->text_cut;
  if (on >= 0) dc->text_cut = on != 0;
  return was ? 1 : 0;
}

gfx_text_list *gfx_dc_text_list(gfx_dc *dc) {
  // A stale context (destroyed, or never one) is not followed.
  if (!dc_live_hold(dc)) return nullptr;
  auto *out = new (std::nothrow) gfx_text_list;
  try {
    if (out)
      if (text_page *page = page_of(dc)) {
        std::lock_guard<std::mutex> hold(page->m);
        out->runs = page->list.runs;
      }
  } catch (const std::bad_alloc &) {
    delete out;
    out = nullptr;
  }
  dc_live_release();
  return out;
}

gfx_text_list *gfx_picture_text_list(gfx_picture *pic) {
  auto *out = new (std::nothrow) gfx_text_list;
  if (!out) return nullptr;
  if (pic && recording.load(std::memory_order_relaxed))
    if (text_page *page = page_of(pic->text)) {
      std::lock_guard<std::mutex> hold(page->m);
      out->runs = page->list.runs;
    }
  return out;
}

gfx_text_list *gfx_text_list_part(const gfx_text_list *list, int x, int y, int width, int height) {
  auto *out = new (std::nothrow) gfx_text_list;
  if (!out || !list || width <= 0 || height <= 0) return out;
  const std::vector<gfx_rect> part = {{x, y, x + width, y + height}};
  for (const text_run_rec &run : list->runs) place_run(*out, run, part);
  for (text_run_rec &run : out->runs) {
    for (int32_t &c : run.x) c -= x;
    run.top -= y;
    run.bottom -= y;
    run.core_top -= y;
    run.core_bottom -= y;
    run.baseline -= y;
  }
  return out;
}

gfx_text_list *gfx_text_list_copy(const gfx_text_list *list) {
  auto *out = new (std::nothrow) gfx_text_list;
  if (out && list) out->runs = list->runs;
  return out;
}

int gfx_text_list_lay(gfx_text_list *to, const gfx_text_list *from, int dx, int dy,
                      const gfx_rect *over) {
  if (!to) return gfx_err_invalid;
  try {
    if (over) cover_rect(*to, *over);
    if (from)
      for (text_run_rec run : from->runs) {
        for (int32_t &x : run.x) x += dx;
        run.top += dy;
        run.bottom += dy;
        run.core_top += dy;
        run.core_bottom += dy;
        run.baseline += dy;
        to->runs.push_back(std::move(run));
      }
  } catch (const std::bad_alloc &) {
    return gfx_err_memory;
  }
  return gfx_ok;
}

void gfx_text_list_free(gfx_text_list *list) {
  delete list;
}

int gfx_text_list_count(const gfx_text_list *list) {
  return list ? static_cast<int>(list->runs.size()) : 0;
}

int gfx_text_list_run(const gfx_text_list *list, int i, gfx_text_run *out) {
  if (!list || !out || i < 0 || static_cast<size_t>(i) >= list->runs.size()) return gfx_err_invalid;
  const text_run_rec &r = list->runs[static_cast<size_t>(i)];
  out->text = r.text.data();
  out->length = static_cast<int32_t>(r.text.size());
  out->x = r.x.data();
  out->box = {r.x.front(), r.top, std::max(r.x.back(), r.x.front() + 1), r.bottom};
  out->baseline = r.baseline;
  out->cut = r.cut ? 1 : 0;
  out->color = r.color;
  return gfx_ok;
}

}  // extern "C"
