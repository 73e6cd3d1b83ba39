// Screen painting against cairo: each demo screen painted whole, headless, by the screen
// library, and the same drawing (its rectangles, gradients, glyph runs and copies, taken from
// one paint through the drawing log) made straight with cairo. After the usual table it prints
// "paint screen=<name> ratio_vs_cairo=<x.xx>": cairo's time over ours, above 1 when ours is
// faster, 0.50 when ours takes twice as long.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/pws.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/screen.h"
#include "draw/colours.h"
#include "draw/pens_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw_log.h"
#include "record/record.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/mouse/hot_spots.h"
#include "screen/paint/prompt_paint.h"
#include "screen/paint/screen_paint.h"

namespace {

// The screens the demo company shows (its menu and the two screens the menu opens), at the
// sizes their windows have.
struct demo_screen {
  const char *name;  // data/screens/<name>.scr
  int width, height;
};
const demo_screen demo_screens[] = {
    {"menu", 640, 400}, {"paintdemo", 640, 364}, {"steptest", 640, 400}};

// The values a screen shows while it is worked in (the paint demonstration's header and the nine
// lines of its list, as its picture test fills them); the rest show their defaults.
struct demo_value {
  const char *screen, *label;
  int16_t line;
  const char *text;
};
const demo_value demo_values[] = {
    {"paintdemo", "DATE", 1, "04/15/2026"},
    {"paintdemo", "^R", 1, "Prairie Farms, Route 9, Harlan"},
    {"paintdemo", "TERMS", 1, "Net 30"},
    {"paintdemo", "CARRIER", 1, "Own truck"},
    {"paintdemo", "TOTAL", 1, "3412.50"},
    {"paintdemo", "NOTE", 1, "Deliver to the north barn; call ahead."},
    {"paintdemo", "ITEM", 1, "A-100"},
    {"paintdemo", "DESC", 1, "Seed corn, 80 day"},
    {"paintdemo", "QTY", 1, "12"},
    {"paintdemo", "PRICE", 1, "145.00"},
    {"paintdemo", "ITEM", 2, "A-220"},
    {"paintdemo", "DESC", 2, "Soybeans, treated"},
    {"paintdemo", "QTY", 2, "40"},
    {"paintdemo", "PRICE", 2, "38.50"},
    {"paintdemo", "ITEM", 3, "B-310"},
    {"paintdemo", "DESC", 3, "Alfalfa blend"},
    {"paintdemo", "QTY", 3, "6"},
    {"paintdemo", "PRICE", 3, "210.00"},
    {"paintdemo", "ITEM", 4, "B-315"},
    {"paintdemo", "DESC", 4, "Clover, red"},
    {"paintdemo", "QTY", 4, "10"},
    {"paintdemo", "PRICE", 4, "96.25"},
    {"paintdemo", "ITEM", 5, "C-010"},
    {"paintdemo", "DESC", 5, "Inoculant"},
    {"paintdemo", "QTY", 5, "20"},
    {"paintdemo", "PRICE", 5, "7.90"},
    {"paintdemo", "ITEM", 6, "C-020"},
    {"paintdemo", "DESC", 6, "Seed treatment"},
    {"paintdemo", "QTY", 6, "4"},
    {"paintdemo", "PRICE", 6, "64.00"},
    {"paintdemo", "ITEM", 7, "D-500"},
    {"paintdemo", "DESC", 7, "Pallet charge"},
    {"paintdemo", "QTY", 7, "1"},
    {"paintdemo", "PRICE", 7, "15.00"},
    {"paintdemo", "ITEM", 8, "D-510"},
    {"paintdemo", "DESC", 8, "Freight"},
    {"paintdemo", "QTY", 8, "1"},
    {"paintdemo", "PRICE", 8, "120.00"},
    {"paintdemo", "ITEM", 9, "E-900"},
    {"paintdemo", "DESC", 9, "Bags, 50 lb"},
    {"paintdemo", "QTY", 9, "30"},
    {"paintdemo", "PRICE", 9, "1.20"},
};

// What one paint drew on the window, as the drawing log told it.
struct op {
  enum kind_t { rect, gradient, glyphs, copy } kind = rect;
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t argb = 0;                  // rect
  gfx_color from = 0, to = 0;         // gradient
  bool vertical = false;              // gradient
  cairo_font_face_t *face = nullptr;  // glyphs
  cairo_matrix_t matrix{};
  std::vector<cairo_glyph_t> run;
  gfx_color color = 0;
};
op make_op(op::kind_t kind, int x, int y, int w, int h) {
  op o;
  o.kind = kind;
  o.x = x;
  o.y = y;
  o.w = w;
  o.h = h;
  return o;
}
struct recording {
  gfx_dc *window = nullptr;
  std::vector<op> ops;
  int rects = 0, gradients = 0, runs = 0, copies = 0;
};

void on_rect(void *ctx, gfx_dc *dc, int x, int y, int w, int h, uint32_t argb) {
  auto *r = static_cast<recording *>(ctx);
  if (dc != r->window) return;
  op o = make_op(op::rect, x, y, w, h);
  o.argb = argb;
  r->ops.push_back(o);
  r->rects++;
}
void on_gradient(void *ctx, gfx_dc *dc, int x, int y, int w, int h, gfx_color from, gfx_color to,
                 bool vertical) {
  auto *r = static_cast<recording *>(ctx);
  if (dc != r->window) return;
  op o = make_op(op::gradient, x, y, w, h);
  o.from = from;
  o.to = to;
  o.vertical = vertical;
  r->ops.push_back(o);
  r->gradients++;
}
void on_glyphs(void *ctx, gfx_dc *dc, const gfx_log_glyphs *g) {
  auto *r = static_cast<recording *>(ctx);
  if (dc != r->window) return;
  op o = make_op(op::glyphs, 0, 0, 0, 0);
  o.face = cairo_font_face_reference(
      static_cast<cairo_font_face_t *>(const_cast<void *>(g->cairo_face)));
  cairo_matrix_init(&o.matrix, g->matrix[0], g->matrix[1], g->matrix[2], g->matrix[3], 0, 0);
  for (int i = 0; i < g->count; i++) o.run.push_back({g->glyphs[i], g->x[i], g->y});
  o.color = g->color;
  r->ops.push_back(o);
  r->runs++;
}
void on_copy(void *ctx, gfx_dc *dc, int x, int y, int w, int h) {
  auto *r = static_cast<recording *>(ctx);
  if (dc != r->window) return;
  r->ops.push_back(make_op(op::copy, x, y, w, h));
  r->copies++;
}

void set_rgb(cairo_t *cr, gfx_color c) {
  cairo_set_source_rgb(cr, gfx_red(c) / 255.0, gfx_green(c) / 255.0, gfx_blue(c) / 255.0);
}

// The recorded drawing made with cairo as a program drawing it itself would: rectangles filled
// in their colours, gradients as linear patterns, glyph runs shown in their faces, copies
// painted from a picture of their size.
void draw_with_cairo(cairo_t *cr, const recording &rec, cairo_surface_t *picture) {
  // The look the drawing layer gives its text: grey smoothing, no hinting.
  static cairo_font_options_t *const text_look = [] {
    cairo_font_options_t *o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    return o;
  }();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cr, text_look);
  for (const op &o : rec.ops) {
    switch (o.kind) {
      case op::rect:
        cairo_set_source_rgba(cr, (o.argb >> 16 & 0xFF) / 255.0, (o.argb >> 8 & 0xFF) / 255.0,
                              (o.argb & 0xFF) / 255.0, (o.argb >> 24) / 255.0);
        cairo_rectangle(cr, o.x, o.y, o.w, o.h);
        cairo_fill(cr);
        break;
      case op::gradient: {
        const int n = o.vertical ? o.h : o.w;
        cairo_pattern_t *p = o.vertical
                                 ? cairo_pattern_create_linear(0, o.y + 0.5, 0, o.y + n - 0.5)
                                 : cairo_pattern_create_linear(o.x + 0.5, 0, o.x + n - 0.5, 0);
        cairo_pattern_add_color_stop_rgb(p, 0, gfx_red(o.from) / 255.0, gfx_green(o.from) / 255.0,
                                         gfx_blue(o.from) / 255.0);
        cairo_pattern_add_color_stop_rgb(p, 1, gfx_red(o.to) / 255.0, gfx_green(o.to) / 255.0,
                                         gfx_blue(o.to) / 255.0);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, o.x, o.y, o.w, o.h);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        break;
      }
      case op::glyphs:
        cairo_set_font_face(cr, o.face);
        cairo_set_font_matrix(cr, &o.matrix);
        set_rgb(cr, o.color);
        cairo_show_glyphs(cr, o.run.data(), static_cast<int>(o.run.size()));
        break;
      case op::copy:
        cairo_set_source_surface(cr, picture, o.x, o.y);
        cairo_rectangle(cr, o.x, o.y, o.w, o.h);
        cairo_fill(cr);
        break;
    }
  }
}

// One demo screen loaded into the calling thread's work space with a headless window.
struct loaded_screen {
  demo_screen what{};
  scr_output out{};
  gfx_dc *window = nullptr;
  recording rec;
  bool ok = false;
};

PWS *w = nullptr;
std::map<std::string, double> seconds_ours, seconds_cairo;  // by screen: time of one paint
std::string fault;

bool load(loaded_screen &s) {
  w = pws_preamble();
  if (!w) return false;
  scr_output_init(&s.out);
  const std::string path = std::string(VANTA_SOURCE_DIR) + "/data/screens/" + s.what.name + ".scr";
  if (scr_compile_file(&s.out, path.c_str(), nullptr, nullptr) != scr_ok || s.out.count < 1) {
    fault = path + ": " + (s.out.error_count ? s.out.errors[0] : "does not compile");
    return false;
  }
  s.window = gfx_dc_create_image(s.what.width, s.what.height, gfx_image_rgb24, nullptr);
  if (!s.window) return false;
  return true;
}

// Makes s the work space's screen, as a screen being opened has it.
void show(loaded_screen &s) {
  if (w->screen_data) sb_free_module(w->screen_data);
  w->screen_rec = s.out.records[0].mmd;
  std::snprintf(w->screen_name, sizeof w->screen_name, "%s", s.what.name);
  nullscreenarrays(w->screen_rec);
  w->screen_data = sb_alloc_module(256);
  w->cur_page = 1;
  w->paint_done = 1;
  w->hdc_window = w->hdc_draw = s.window;
  for (const demo_value &v : demo_values)
    if (std::strcmp(v.screen, s.what.name) == 0)
      if (const uint16_t n = pmtlbl(v.label))
        fld_put_copy(w->screen_data, static_cast<int16_t>(n), v.line, v.text);
}

void bm_ours(benchmark::State &state, loaded_screen *s) {
  show(*s);
  for (auto _ : state) scrndspl(ppm_nav_repaint);
  state.counters["rects"] = s->rec.rects;
  state.counters["gradients"] = s->rec.gradients;
  state.counters["runs"] = s->rec.runs;
  seconds_ours[s->what.name] = 0;  // filled by the reporter
}

void bm_cairo(benchmark::State &state, loaded_screen *s) {
  cairo_surface_t *page =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, s->what.width, s->what.height);
  cairo_surface_t *picture =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, s->what.width, s->what.height);
  cairo_t *cr = cairo_create(page);
  for (auto _ : state) draw_with_cairo(cr, s->rec, picture);
  cairo_surface_flush(page);
  cairo_destroy(cr);
  cairo_surface_destroy(picture);
  cairo_surface_destroy(page);
}

class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  explicit ratio_reporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.error_occurred || r.iterations < 1) continue;
      // With repetitions only the median counts; single runs are iterations.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const std::string name = r.run_name.function_name;  // paint/<screen>/<side>
      const size_t a = name.find('/'), b = name.rfind('/');
      if (a == std::string::npos || b == a) continue;
      const std::string screen = name.substr(a + 1, b - a - 1), side = name.substr(b + 1);
      const double t = r.real_accumulated_time / static_cast<double>(r.iterations);
      (side == "ours" ? seconds_ours : seconds_cairo)[screen] = t;
    }
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  named_colours_install();
  prompt_paint_install();
  hot_spots_install();
  scr_paint_install();
  // The bitmaps the screens show (the scroll bars' arrows) come from the product library.
  if (toropen(VANTA_SCREEN_LIBRARY) != rec_db_product)
    std::fprintf(stderr, "bench_paint: %s does not open: bitmaps are left out\n",
                 VANTA_SCREEN_LIBRARY);

  std::vector<loaded_screen> screens(std::size(demo_screens));
  for (size_t i = 0; i < screens.size(); i++) {
    loaded_screen &s = screens[i];
    s.what = demo_screens[i];
    if (!load(s)) {
      std::fprintf(stderr, "bench_paint: %s\n", fault.empty() ? s.what.name : fault.c_str());
      return 1;
    }
    if (i == 0) color_scheme();
    // One paint told through the drawing log is what cairo draws.
    show(s);
    s.rec.window = s.window;
    const gfx_draw_listener listener{&s.rec, on_rect, on_gradient, on_glyphs, on_copy};
    gfx_set_draw_listener(&listener);
    scrndspl(ppm_nav_repaint);
    gfx_set_draw_listener(nullptr);
    const std::string base = std::string("paint/") + s.what.name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), bm_ours, &s)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((base + "/cairo").c_str(), bm_cairo, &s)
        ->Unit(benchmark::kMicrosecond);
  }
  ratio_reporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  int rc = 0;
  for (const loaded_screen &s : screens) {
    const auto o = seconds_ours.find(s.what.name), c = seconds_cairo.find(s.what.name);
    if (o == seconds_ours.end() || c == seconds_cairo.end() || o->second <= 0) {
      std::printf("paint screen=%s ratio_vs_cairo=n/a (a side did not run)\n", s.what.name);
      rc = 1;
      continue;
    }
    std::printf("paint screen=%s ratio_vs_cairo=%.2f\n", s.what.name, c->second / o->second);
  }
  // Everything let go again, so that a leak check has nothing of ours to report.
  release_pen_caches(w);
  if (w->screen_data) sb_free_module(w->screen_data);
  w->screen_data = nullptr;
  w->screen_rec = nullptr;
  if (w->hdc_measure && w->hdc_measure != w->hdc_window)
    gfx_dc_destroy(static_cast<gfx_dc *>(w->hdc_measure));
  w->hdc_window = w->hdc_draw = w->hdc_measure = nullptr;
  DestroyPWS(w, nullptr);
  for (loaded_screen &s : screens) {
    for (op &o : s.rec.ops)
      if (o.face) cairo_font_face_destroy(o.face);
    if (s.window) gfx_dc_destroy(s.window);
    scr_output_free(&s.out);
  }
  torclose(rec_db_product);
  return rc;
}
