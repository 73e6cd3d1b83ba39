// The report frame: the report's start, its page size and the page buffers sized from it, the
// report font, text widths in position units, and the metrics and page sink in force.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "global_block.h"
#include "input.h"
#include "platform/gfx/dc.h"
#include "pws.h"
#include "rptrun_internal.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "screen.h"

namespace {

std::mutex config_lock;  // guards metrics and sink
rpt_metrics metrics{};
rpt_page_sink sink{};

// Copies at most room - 1 bytes and ends the text at once, so room must be at least 1. A null src
// gives an empty text, and bytes after the terminator keep their old contents.
void copy_text(char *dst, size_t room, const char *src) {
  const size_t n = src ? strnlen(src, room - 1) : 0;
  std::memcpy(dst, src ? src : "", n);
  dst[n] = 0;
}

// The two text pointers point into the page modules' data, so they are cleared along with them.
// Nulling each module makes a second call harmless.
void free_buffers(rpt_state *rs) {
  for (memory_module **m : {&rs->page_text_module, &rs->spool_page_module, &rs->line_work_module,
                            &rs->line_work2_module}) {
    if (*m) sb_free_module(*m);
    *m = nullptr;
  }
  rs->page_text = rs->spool_page_text = nullptr;
}

// A page beyond the one limit is said once for each refusal.
void say_too_large(uint32_t lines, uint32_t columns) {
  char text[160];
  std::snprintf(text, sizeof text,
                "A report page of %u lines by %u characters is too large (at most %u lines by %u "
                "characters).",
                lines, columns, unsigned(rpt_max_lines), unsigned(rpt_max_columns));
  msg_show(msg_plain, text);
}

}  // namespace

namespace rpt {

pg_env *env(rpt_state *rs) {
  // The capacity test keeps every pg_env field inside the module. A null rs also gives nullptr, so
  // callers can pass on the result of rpt_state_of and test only the environment.
  if (!rs || !rs->pg_env_module || rs->pg_env_module->block->capacity < sizeof(pg_env))
    return nullptr;
  return reinterpret_cast<pg_env *>(rs->pg_env_module->data);
}

const char *env_text(rpt_state *rs, int32_t offset) {
  if (!rs || !rs->pg_env_module) return "";
  const uint32_t cap = rs->pg_env_module->block->capacity;
  // The negative test must come first, since the cast would turn -1 into a huge offset.
  if (offset < 0 || uint32_t(offset) >= cap) return "";
  auto *p = reinterpret_cast<const char *>(rs->pg_env_module->data) + offset;
  // A text that runs to the end of the module is not one.
  return std::memchr(p, 0, cap - uint32_t(offset)) ? p : "";
}

uint16_t env_word(rpt_state *rs, int32_t offset) {
  if (!rs || !rs->pg_env_module) return 0;
  // Both bytes must fit: with a capacity of 100, offset 98 is the last one accepted.
  if (offset < 0 || uint32_t(offset) + 2 > rs->pg_env_module->block->capacity) return 0;
  uint16_t v;
  // Copied bytewise because the offset may be odd.
  std::memcpy(&v, rs->pg_env_module->data + offset, 2);
  return v;
}

int32_t measure(int32_t mode, const char *text, const char *font, int32_t size) {
  rpt_metrics m;
  {
    std::lock_guard<std::mutex> g(config_lock);
    // The copy lets the callback run after config_lock is released. The mutex is not recursive, so
    // a callback that called rpt_set_metrics with the lock held would deadlock.
    m = metrics;
  }
  if (m.measure) return m.measure(mode, text, font, size);
  return measure_text(mode, text, font, 0, size, 0);
}

int32_t device_dpi_x(PWS *w) {
  {
    std::lock_guard<std::mutex> g(config_lock);
    // Zero means no override. The window's drawing context is asked next, and 96 stands in when it
    // gives nothing positive.
    if (metrics.dpi_x) return metrics.dpi_x;
  }
  auto *dc = w ? static_cast<gfx_dc *>(w->hdc_draw) : nullptr;
  const int32_t v = dc ? gfx_dc_caps(dc, gfx_cap_logpixelsx) : 0;
  return v > 0 ? v : 96;
}

int32_t device_line_height(PWS *w) {
  {
    std::lock_guard<std::mutex> g(config_lock);
    if (metrics.line_height) return metrics.line_height;
  }
  auto *dc = w ? static_cast<gfx_dc *>(w->hdc_draw) : nullptr;
  const int32_t v = dc ? gfx_dc_caps(dc, gfx_cap_logpixelsy) : 0;
  return v > 0 ? v / 6 : 16;  // six lines to the inch
}

rpt_page_sink page_sink() {
  std::lock_guard<std::mutex> g(config_lock);
  return sink;
}

// The sign is written apart from the digits because -5 / 100 is 0 and would lose it: -5 gives
// "-0.05" and 150 gives "1.50". zero_plain chooses "0" over "0.00".
std::string hundredths(int64_t v, bool zero_plain) {
  if (v == 0 && zero_plain) return "0";
  char text[32];
  const int64_t a = v < 0 ? -v : v;
  std::snprintf(text, sizeof text, "%s%lld.%02lld", v < 0 ? "-" : "",
                static_cast<long long>(a / 100), static_cast<long long>(a % 100));
  return text;
}

}  // namespace rpt

extern "C" {

rpt_state *rpt_state_of(PWS *w) {
  return w ? static_cast<rpt_state *>(w->lib_data[lib_slot::rpt_state]) : nullptr;
}

pg_env *rpt_env_of(rpt_state *rs) {
  return rpt::env(rs);
}

void rpt_set_metrics(const rpt_metrics *m) {
  std::lock_guard<std::mutex> g(config_lock);
  // Null puts back zeroed metrics, with which measure and the device functions use their own
  // fallbacks.
  metrics = m ? *m : rpt_metrics{};
}

void rpt_set_page_sink(const rpt_page_sink *s) {
  std::lock_guard<std::mutex> g(config_lock);
  sink = s ? *s : rpt_page_sink{};
}

void ini_G_rptrun() {
  PWS *w = pws_preamble();
  static std::once_flag logged;
  std::call_once(logged, [] { msg_version("12.1(C)", "RPTRUN"); });
  // The end waits belong to each report here, not to the process.
  if (rpt_state *rs = rpt_state_of(w)) rs->end_waiting = rs->last_page_rows = 0;
}

// Clears what one report leaves for the next. The page buffers and the page size are not touched
// here; pagesize deals with those.
void ini_report() {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  if (!rs) return;
  rs->first_page_pending = 1;
  rs->restart_mark = 1;
  rs->print_error = 0;
  rs->goto_page = 0;
  rs->lines_spooled = 0;
  rs->header_done = rs->footer_done = 0;
  rs->report_ending = 0;
  rs->hscroll_col = 0;
  rs->keep_status = 0;
  rs->last_page_rows = 0;
  rs->end_waiting = 0;
  rs->too_long_shown = 0;
  rs->paper_width = rs->paper_length = 0;
  {
    // take_titles replaces the texts and their count under this same lock, so a reader holding it
    // sees the two agree.
    std::lock_guard<std::mutex> layout(rs->layout_lock);
    rs->title_texts.clear();
    rs->title_lines = 0;
  }
  if (pg_env *e = rpt::env(rs)) {
    e->last_page = 0;
    e->cur_row = e->cur_col = 0;
    e->page_no = 1;
  }
  // A CSV export begins with blank_page set, and export_write writes nothing while it is.
  rs->blank_page = rs->to_csv ? 1 : 0;
  std::memset(rs->csv_col_start, 0, sizeof rs->csv_col_start);
  std::memset(rs->csv_col_width, 0, sizeof rs->csv_col_width);
  std::memset(rs->col_start, 0, sizeof rs->col_start);
  // A zero col_pos marks a free entry for register_column, so without this the new report would
  // inherit the old one's columns.
  std::memset(rs->col_pos, 0, sizeof rs->col_pos);
  std::memset(rs->col_width, 0, sizeof rs->col_width);
  std::memset(rs->col_flags, 0, sizeof rs->col_flags);
  std::memset(rs->col_extra, 0, sizeof rs->col_extra);
  rs->cols_done = 0;
  rs->printing = 1;
}

// Remakes all page buffers, so whatever the current page held is lost. The environment's sizes win
// over those in rs when there is an environment.
void pagesize() {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  if (!rs) return;
  const rpt::report_work work(rs);
  free_buffers(rs);
  // Makes print_item run set_up_page before it places anything in the new buffers.
  rs->page_open = 0;
  pg_env *e = rpt::env(rs);
  uint32_t lines = e ? e->env_page_length : rs->page_length;
  uint32_t columns = e ? e->env_page_width : rs->page_width;
  if (lines > rpt_max_lines || columns > rpt_max_columns) {
    say_too_large(lines, columns);
    lines = std::min<uint32_t>(lines, rpt_max_lines);
    columns = std::min<uint32_t>(columns, rpt_max_columns);
    // The reduced size goes back into the environment too, so that both records agree with the
    // buffers.
    if (e) {
      e->env_page_length = static_cast<uint16_t>(lines);
      e->env_page_width = static_cast<uint16_t>(columns);
    }
  }
  rs->page_length = static_cast<uint16_t>(lines);
  rs->page_width = static_cast<uint16_t>(columns);
  if (rs->body_lines > rs->page_length) rs->body_lines = rs->page_length;
  // Every buffer is sized from the one limit: a row never outgrows rpt_max_columns.
  const int32_t page_bytes = int32_t(columns) * (int32_t(lines) + 50) + 16;
  // Each page buffer has room for 50 spare rows and 16 bytes: 66 lines by 132 characters take 132
  // * 116 + 16 = 15328 bytes.
  rs->page_text_module = sb_alloc_module(page_bytes);
  rs->spool_page_module = sb_alloc_module(page_bytes);
  rs->line_work_module = sb_alloc_module(int32_t(columns) + rpt_max_columns + 16);
  rs->line_work2_module = sb_alloc_module(int32_t(columns) + rpt_max_columns + 16);
  if (!rs->page_text_module || !rs->spool_page_module || !rs->line_work_module ||
      !rs->line_work2_module) {
    // Nothing is printed into a page that is not there.
    free_buffers(rs);
    // One failed allocation gives up all four buffers. rm_rprint returns early while page_text is
    // null.
    rs->print_error = 1;
    msg_show(msg_plain, "Not enough memory for the report page.");
    return;
  }
  rs->page_text = reinterpret_cast<char *>(rs->page_text_module->data);
  rs->spool_page_text = reinterpret_cast<char *>(rs->spool_page_module->data);
  // Only the spool page is blanked here; set_up_page blanks page_text as each page begins. The
  // extra byte is there because rows start at offset 1, as in row_of.
  std::memset(rs->spool_page_text, ' ', size_t(columns) * lines + 1);
  rs->page_text[size_t(lines) * columns + 2] = 0;
  rs->spool_page_text[size_t(lines) * columns + 2] = 0;
}

// Takes a length and width in several scales, told apart by their magnitude, and resizes the body
// so that the footer keeps its depth. Zero for either asks for the original value.
void set_pagesize(uint32_t length, uint32_t width) {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  if (!rs) return;
  const rpt::report_work work(rs);
  pg_env *e = rpt::env(rs);
  // Hundredths of a line and of a column.
  if (length < 100) length *= 100;
  // For example, 110000 becomes 110000 * 6 / 100 = 6600, which is 66 lines.
  if (length > 30000) length = length * 6 / 100;  // ten-thousandths of an inch, 6 lines an inch
  // Up to 1500 the width counts whole characters, so 132 becomes 13200; anything larger is taken
  // as hundredths already.
  if (width <= 1500) width *= 100;
  // Refused before anything is changed, so the old page stays in force; pagesize, in contrast,
  // cuts the size down to the limit.
  if (length / 100 > rpt_max_lines || width / 100 > rpt_max_columns) {
    say_too_large(length / 100, std::max<uint32_t>(width / 100, rs->page_width));
    return;
  }
  if (length) {
    if (e && length == uint32_t(e->env_body_lines) * 100) rs->body_lines = uint16_t(length / 100);
    if (width && length == uint32_t(rs->page_length) * 100 &&
        width == uint32_t(rs->page_width) * 100) {
      // An unchanged size keeps the existing buffers and the page being made in them.
      if (!rs->page_text) pagesize();
      return;
    }
  }
  if (rs->body_lines > rs->page_length) rs->body_lines = rs->page_length;
  // Worked out from the old page, so it must precede the change of page_length. Page 66 with body
  // 60 gives footer 6, and a new length of 51 then gets body 45. With no body set the difference
  // is the whole page, and footer_lines is used instead.
  uint16_t footer = uint16_t(rs->page_length - rs->body_lines);
  if (footer == rs->page_length) footer = rs->footer_lines;
  if (length) {
    rs->page_length = uint16_t(length / 100);
  } else {
    // The defaults are stored, not just used, so a later set_orig_pagesize finds them as well.
    if (!rs->orig_page_length) rs->orig_page_length = 66;
    if (!rs->orig_body_lines) rs->orig_body_lines = 56;
    rs->page_length = rs->orig_page_length;
  }
  // The comparison keeps the unsigned subtraction from wrapping when the footer is as deep as the
  // page.
  rs->body_lines = footer < rs->page_length ? uint16_t(rs->page_length - footer) : 0;
  // A given width can only widen the page: 80 on a page of 132 leaves 132.
  if (width > uint32_t(rs->page_width) * 100)
    rs->page_width = uint16_t(width / 100);
  else if (!width && rs->orig_page_width)
    rs->page_width = rs->orig_page_width;
  // Must come before pagesize, which reads its sizes from the environment and would otherwise
  // bring the old ones back.
  if (e) {
    e->env_page_length = rs->page_length;
    e->env_body_lines = rs->body_lines;
    e->env_page_width = rs->page_width;
  }
  // New paper ends the open print job: its pages are printed first.
  if (rs->to_printer && rs->hdc_printer && rs->doc_started) {
    while (rs->pages_queued.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Later drawing and measuring through hdc_draw, as in device_dpi_x, then use the window and
    // not the printer.
    w->hdc_draw = w->hdc_window;
    rpt::end_document(w, rs);
  }
  pagesize();
}

// Gives whole lines and characters, not hundredths. Either pointer may be null, and without a
// report neither target is written.
void get_pagesize(uint32_t *length, uint32_t *width) {
  rpt_state *rs = rpt_state_of(pws_preamble());
  if (!rs) return;
  if (length) *length = rs->page_length;
  if (width) *width = rs->page_width;
}

// Changes only the recorded sizes; the buffers are made again when pagesize runs.
void set_orig_pagesize() {
  rpt_state *rs = rpt_state_of(pws_preamble());
  if (!rs) return;
  const rpt::report_work work(rs);
  rs->page_length = rs->orig_page_length;
  rs->page_width = rs->orig_page_width;
  rs->body_lines = rs->orig_body_lines;
  if (pg_env *e = rpt::env(rs)) {
    e->env_page_length = rs->page_length;
    e->env_page_width = rs->page_width;
    e->env_body_lines = rs->body_lines;
  }
}

void set_report_font(const char *font, uint32_t size, const char *output_name) {
  rpt_state *rs = rpt_state_of(pws_preamble());
  pg_env *e = rpt::env(rs);
  // A non-null environment implies a non-null rs, so rs needs no test of its own.
  if (!e) return;
  if (font && *font) {
    copy_text(e->env_font_name, sizeof e->env_font_name, font);
    copy_text(rs->font_face, sizeof rs->font_face, font);
  }
  // Only the low 16 bits count, and zero there keeps the present size.
  if (size & 0xFFFF) rs->pos_point_size = e->env_font_size = uint16_t(size & 0xFFFF);
  if (output_name && *output_name) copy_text(rs->output_name, sizeof rs->output_name, output_name);
}

// font must have room for 32 bytes. Without an environment the answer is ARIAL at 12 points.
uint16_t get_report_font(char *font, uint16_t *size) {
  rpt_state *rs = rpt_state_of(pws_preamble());
  pg_env *e = rpt::env(rs);
  const char *name = e ? e->env_font_name : "ARIAL";
  const uint16_t points = e ? e->env_font_size : 12;
  if (font) copy_text(font, 32, name);
  if (size) *size = points;
  return points;
}

void get_pg_env_font(uint8_t *record) {
  if (!record) return;
  // Cleared before the environment is looked up, so a caller without a report gets zeros. The
  // layout is page number at 0, flags at 4, size at 6 and name at 8 to 39; the rest stays zero.
  std::memset(record, 0, 60);
  pg_env *e = rpt::env(rpt_state_of(pws_preamble()));
  if (!e) return;
  const int32_t page = int32_t(e->page_no);
  const uint16_t flags = uint16_t(e->env_flags & 0xFFFF), size = e->env_font_size;
  std::memcpy(record, &page, 4);
  std::memcpy(record + 4, &flags, 2);
  std::memcpy(record + 6, &size, 2);
  copy_text(reinterpret_cast<char *>(record + 8), 32, e->env_font_name);
}

// Returns the text's width in hundredths of a character, or in ten-thousandths of an inch or
// centimetre when the environment uses those units.
uint32_t len_text(const char *text) {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  pg_env *e = rpt::env(rs);
  if (!e || !text) return 0;
  rs->env_flags_copy = e->env_flags;
  char font[32];
  uint16_t size = 12;
  get_report_font(font, &size);
  const bool printing = rs->to_printer && !rs->to_screen;
  const int64_t width = rpt::measure(printing ? 2 : 1, text, font, size);
  // Worked out only while unset. For the screen the zoom is included: 96 dots at 150 percent give
  // 144.
  if (!rs->dpi_x) {
    const int32_t dpi = rpt::device_dpi_x(w);
    rs->dpi_x = uint16_t(printing ? dpi : dpi * (rs->zoom_pct ? rs->zoom_pct : 100) / 100);
  }
  int64_t h;
  if (e->env_flags & env_inch_units) {
    h = rs->dpi_x;
  } else if (e->env_flags & env_metric_units) {
    h = int64_t(rs->dpi_x) * 100 / 254;
  } else {
    // The pitch comes from the selected printer's attributes.
    const auto *ps = static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
    // Without printer attributes the pitch is 10; when several pitch flags are set, 12 wins over
    // 15 and 15 over 17.
    const uint32_t attr = ps ? ps->attributes : 0;
    rs->cpi = attr & ptr_attr_pitch12   ? 12
              : attr & ptr_attr_pitch15 ? 15
              : attr & ptr_attr_pitch17 ? 17
                                        : 10;
    h = int64_t(rs->dpi_x) * 100 / rs->cpi;
  }
  // Integer division can bring h to zero: a dpi_x of 2 in metric units gives 200 / 254 = 0.
  if (h <= 0) return 0;
  // At 600 dots per inch and pitch 10, h is 6000, so 1200 dots give 1200 * 10000 / 6000 = 2000, or
  // 20 characters. In inch units h is 600 and the result is 20000, or 2 inches.
  return static_cast<uint32_t>(width * 10000 / h);
}

void align() {}
void set_printer() {}
void ptr_test() {}
void idle_refresh() {}
void vuz_bmp() {}

}  // extern "C"
