// The report's print job: the printer's device context made for the selected printer, the
// document and its pages started, ended or aborted, the output's name on the screen, hot-spot
// codes, and the small questions about resolution, pitch and line spacing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "draw/draw.h"
#include "input.h"
#include "platform/gfx/dc.h"
#include "platform/print/print_job.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rptrun_internal.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen.h"

namespace {

void sleep_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// dc_lock: bit 0 taken with an atomic test-and-set, retried every 1 ms.
struct job_lock {
  explicit job_lock(rpt_state *rs, int tries = -1) : rs_(rs) {
    for (int i = 0; tries < 0 || i <= tries; ++i) {
      if (!(rs_->dc_lock.fetch_or(1) & 1)) {
        held_ = true;
        return;
      }
      sleep_ms(1);
    }
  }
  ~job_lock() {
    if (held_) rs_->dc_lock.fetch_and(~1u);
  }
  job_lock(const job_lock &) = delete;
  job_lock &operator=(const job_lock &) = delete;

 private:
  rpt_state *rs_;
  bool held_ = false;
};

gfx_dc *printer_dc(rpt_state *rs) {
  return static_cast<gfx_dc *>(rs->hdc_printer);
}

void copy_text(char *dst, size_t room, const std::string &src) {
  const size_t n = std::min(src.size(), room - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

const char *device_of(PWS *w) {
  const printer_state *ps = rpt::printers_of(w);
  return ps ? ps->device_name : "";
}

// Tenths of a millimetre -> hundredths of a point.
int32_t paper_pt100(int32_t tenths_mm) {
  return tenths_mm > 0 ? int32_t(int64_t(tenths_mm) * 7200 / 254) : 0;
}

// What the selected printer's definition asks of the job: its paper (hundredths of a point,
// upright; 0 the printer's own), the orientation, the copies and the tray. The report's own
// paper (rpt_set_paper) goes before the definition's.
struct job_wish {
  int32_t width = 0, length = 0;
  prn_job_options options{};
};

job_wish wish_of(PWS *w, rpt_state *rs) {
  job_wish j;
  const printer_state *ps = rpt::printers_of(w);
  if (rs->paper_width || rs->paper_length) {
    j.width = paper_pt100(rs->paper_width);
    j.length = paper_pt100(rs->paper_length);
  } else if (ps && ps->paper_width > 0 && ps->paper_length > 0) {
    // Hundredths of an inch.
    j.width = int32_t(ps->paper_width) * 72;
    j.length = int32_t(ps->paper_length) * 72;
  }
  j.options.copies = 1;
  if (!ps) return j;
  j.options.landscape = (ps->attributes & ptr_attr_landscape) || ps->force_landscape ? 1 : 0;
  // The copies the definition's driver settings took, else the copies of each page.
  int32_t copies = ps->copies_wanted;
  if ((ps->devmode.fields & ptr_dm_copies) && ps->devmode.copies > copies)
    copies = ps->devmode.copies;
  j.options.copies = copies > 1 ? copies : 1;
  // The tray by its name; the number after "[[" is the Windows drivers' and names none here.
  std::string bin = ps->paper_bin;
  const size_t mark = bin.find("[[");
  if (mark != std::string::npos) bin.resize(mark);
  const size_t b = bin.find_first_not_of(" \t"), e = bin.find_last_not_of(" \t");
  bin = b == std::string::npos ? "" : bin.substr(b, e - b + 1);
  copy_text(j.options.media_source, sizeof j.options.media_source, bin);
  return j;
}

// A printer context for the device with what the report and the printer's definition ask.
gfx_dc *new_printer_dc(PWS *w, rpt_state *rs, const char *device) {
  const job_wish j = wish_of(w, rs);
  return prn_create_dc_job(device, j.width, j.length, &j.options, nullptr);
}

// Whether the context was made for another printer or with other settings than are chosen
// now: a new choice of printer, paper, orientation, copies or tray takes a new context.
bool other_choice(PWS *w, rpt_state *rs, gfx_dc *dc) {
  if (!dc) return false;
  if (std::strcmp(prn_dc_printer(dc), device_of(w)) != 0) return true;
  const job_wish j = wish_of(w, rs);
  prn_job_options o{};
  int32_t width = 0, length = 0;
  prn_dc_job_options(dc, &o, &width, &length);
  if (o.landscape != j.options.landscape || o.copies != j.options.copies ||
      std::strcmp(o.media_source, j.options.media_source) != 0)
    return true;
  // A hundredth of a point either way is the same paper.
  return (j.width && std::abs(width - j.width) > 100) ||
         (j.length && std::abs(length - j.length) > 100);
}

// Whether the context is on other paper than the report asks for.
bool other_paper(rpt_state *rs, gfx_dc *dc) {
  if (!dc || (!rs->paper_width && !rs->paper_length)) return false;
  const int32_t dpi = gfx_dc_caps(dc, gfx_cap_logpixelsx);
  if (dpi <= 0) return false;
  // Sides in tenths of a millimetre, a tenth either way being the same paper.
  auto tenths = [&](int32_t pixels) { return int32_t(int64_t(pixels) * 254 / dpi); };
  const int32_t w = tenths(gfx_dc_caps(dc, gfx_cap_physicalwidth));
  const int32_t h = tenths(gfx_dc_caps(dc, gfx_cap_physicalheight));
  return (rs->paper_width && std::abs(w - rs->paper_width) > 1) ||
         (rs->paper_length && std::abs(h - rs->paper_length) > 1);
}

int32_t start_doc(rpt_state *rs) {
  // A PDF goes to the report's own name, where it is awaited. The printer's settings file is
  // not read back for it: every session of the user shares that file, and another one printing
  // meanwhile points it at its own PDF.
  const prn_doc_info doc{rs->doc_name[0] ? rs->doc_name : "QUINTERA VANTA REPORT",
                         rs->out_path[0] ? rs->out_path : nullptr};
  return prn_start_doc(printer_dc(rs), &doc);
}

// What the print server said as a sentence: its own full stop kept, one added when it has none.
std::string sentence(const std::string &why) {
  const char last = why.empty() ? 0 : why.back();
  return last == '.' || last == '!' || last == '?' ? why : why + ".";
}

void say_printer_error(const std::string &text) {
  rpt::status("Printer Error");
  rpt::say(msg_engine_fault, text.c_str());
}

// The screen's vertical resolution (96 when it tells none).
int32_t screen_dpi_y(PWS *w) {
  auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
  const int32_t v = dc ? gfx_dc_caps(dc, gfx_cap_logpixelsy) : 0;
  return v > 0 ? v : 96;
}

}  // namespace

namespace rpt {

printer_state *printers_of(PWS *w) {
  return w ? static_cast<printer_state *>(w->lib_data[lib_slot::printers]) : nullptr;
}

int32_t printer_lpi(PWS *w) {
  const printer_state *ps = printers_of(w);
  const uint32_t flags = ps ? ps->attributes : 0;
  if (flags & ptr_attr_lpi8) return 8;
  if (flags & ptr_attr_lpi10) return 10;
  return w && w->printer_lpi ? w->printer_lpi : 6;
}

int32_t printer_cpi(PWS *w) {
  const printer_state *ps = printers_of(w);
  const uint32_t flags = ps ? ps->attributes : 0;
  if (flags & ptr_attr_pitch12) return 12;
  if (flags & ptr_attr_pitch15) return 15;
  if (flags & ptr_attr_pitch17) return 17;
  return w && w->printer_cpi ? w->printer_cpi : 10;
}

gfx_dc *printer_context(PWS *w, rpt_state *rs) {
  if (!rs->to_printer || rs->to_screen || rs->to_file) return nullptr;
  // A context left from an earlier report, made for another printer or on other paper, is
  // made again for this report's.
  if (rs->hdc_printer && !rs->doc_started &&
      (other_paper(rs, printer_dc(rs)) || other_choice(w, rs, printer_dc(rs)))) {
    prn_delete_dc(printer_dc(rs));
    rs->hdc_printer = nullptr;
  }
  if (!rs->hdc_printer) {
    const char *device = device_of(w);
    if (*device) rs->hdc_printer = new_printer_dc(w, rs, device);
  }
  return printer_dc(rs);
}

// The report's thread and its page printer both speak; the message library takes one at a
// time from here.
std::mutex say_lock;

void status(const char *text) {
  std::lock_guard<std::mutex> g(say_lock);
  msg_status(text, 0, 0, 0);
}

void status2(const char *text) {
  std::lock_guard<std::mutex> g(say_lock);
  msg_status(text, 1, 0, 0);
}

void say(uint32_t flags, const char *text) {
  std::lock_guard<std::mutex> g(say_lock);
  msg_show(flags, text);
}

void say_job_failed(PWS *w) {
  const std::string why = prn_last_error();
  const std::string device = device_of(w);
  status("Report not printed");
  if (why.empty()) {
    say(msg_notice, "Print job can't finish - EndDoc() failed");
    return;
  }
  say(msg_engine_fault,
      ("The report was not printed on " + device + ":\r" + sentence(why)).c_str());
}

void end_document(PWS *w, rpt_state *rs) {
  job_lock lock(rs);
  gfx_dc *dc = printer_dc(rs);
  if (dc && rs->doc_started) {
    if (rs->page_started) prn_end_page(dc);
    if (prn_end_doc(dc) != prn_ok) say_job_failed(w);
  }
  rs->doc_started = rs->page_started = 0;
}

}  // namespace rpt

extern "C" {

int32_t setup_printer(int32_t mode) {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  if (!rs) return 0;
  job_lock lock(rs);
  const std::string device = device_of(w);
  if (rs->to_printer && !rs->doc_started) {
    const int32_t screen_y = screen_dpi_y(w);
    if (mode == 0) {
      // A context made before another printer or other settings were chosen is not used.
      if (printer_dc(rs) &&
          (other_paper(rs, printer_dc(rs)) || other_choice(w, rs, printer_dc(rs)))) {
        prn_delete_dc(printer_dc(rs));
        rs->hdc_printer = nullptr;
      }
      bool started = printer_dc(rs) && start_doc(rs) > 0;
      if (!started && printer_dc(rs)) {
        // The old context's document is ended first.
        gfx_dc *dc = printer_dc(rs);
        if (prn_end_doc(dc) != prn_ok && rs->doc_started)
          rpt::say(msg_notice, "Print job can't finish - EndDoc() failed");
        started = start_doc(rs) > 0;
      }
      if (!started) {
        if (device.empty()) {
          rpt::status("No printer selected");
          rpt::say(msg_engine_fault, "No printer selected");
          return 0;
        }
        if (printer_dc(rs)) prn_delete_dc(printer_dc(rs));
        rs->hdc_printer = new_printer_dc(w, rs, device.c_str());
        if (!rs->hdc_printer || start_doc(rs) <= 0) {
          const std::string why = prn_last_error();
          say_printer_error(why.empty() ? "Printer name is invalid for " + device
                                        : "The report was not printed on " + device + ":\r" +
                                              sentence(why));
          rs->print_error = 1;
          return 0;
        }
      }
      rs->doc_started = 1;
    }
    if (gfx_dc *dc = printer_dc(rs)) {
      const printer_state *ps = rpt::printers_of(w);
      const int32_t top = ps ? ps->margin_top : 0, left = ps ? ps->margin_left : 0;
      const int32_t off_top = ps ? ps->offset_top : 0, off_left = ps ? ps->offset_left : 0;
      const int32_t res_y = gfx_dc_caps(dc, gfx_cap_logpixelsy);
      const int32_t res_x = gfx_dc_caps(dc, gfx_cap_logpixelsx);
      rs->printer_y_ratio = res_y * 100 / screen_y;
      const int64_t height_mm = int64_t(gfx_dc_caps(dc, gfx_cap_physicalheight)) * 254 / res_y / 10;
      rs->device_lines = uint16_t(
          ((height_mm * 1000 / 254) - std::max(top, 0)) * rpt::printer_lpi(w) / 100 & 0xFF);
      rs->printer_y0 = int16_t(res_y * (std::max(top, 0) - off_top) / 100);
      rs->printer_x0 = int16_t(res_x * (std::max(left, 0) - off_left) / 100);
    }
  }
  if (mode == 0 && rs->doc_started && !rs->page_started) {
    gfx_dc *dc = printer_dc(rs);
    if (dc && prn_start_page(dc) == prn_ok) {
      rs->page_started = 1;
    } else {
      // The job is started once more on a new context, then it is an error.
      rs->doc_started = 0;
      if (dc) prn_delete_dc(dc);
      rs->hdc_printer = device.empty() ? nullptr : new_printer_dc(w, rs, device.c_str());
      dc = printer_dc(rs);
      if (dc && start_doc(rs) > 0 && prn_start_page(dc) == prn_ok) {
        rs->doc_started = rs->page_started = 1;
      } else if (device.empty()) {
        rpt::status("No printer selected");
        rpt::say(msg_engine_fault, "No printer selected");
        return 0;
      } else {
        say_printer_error(
            std::string(dc ? "Printer Error, printer=" : "Printer DC is zero, printer=") + device +
            (dc ? ",error=" : ", error=") + "0");
        rs->print_error = 1;
        return 0;
      }
    }
  }
  if (gfx_dc *dc = printer_dc(rs)) gfx_set_bk_mode(dc, gfx_bk_transparent);
  return 1;
}

void say_printer(const char *text) {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  std::string t = text ? text : "";
  if (t.empty() && rs) t = rs->printer_caption[0] ? rs->printer_caption : rs->output_name;
  // Quietly: a form's screen without the printer prompt (the receipt's) simply shows none.
  const uint32_t had_quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t n = pmtlbl("!P");
  if (!had_quiet) w->pws_flags6 &= ~pws6_quiet_labels;
  if (!n) return;
  if (w->screen_data) fld_put(w->screen_data, int16_t(n), 0, t.c_str());
  const pg_env *e = rpt::env(rs);
  if (e && (e->env_flags & env_no_output_name)) return;
  prompt(0x2002, n);
}

int32_t is_printer_selected() {
  rpt_state *rs = rpt_state_of(pws_preamble());
  return rs && rs->to_printer && rs->hdc_printer ? 1 : 0;
}

void noerrormsg_on() {
  pws_preamble()->pws_flags1 |= pws1_quiet;
}

void noerrormsg_off() {
  pws_preamble()->pws_flags1 &= ~pws1_quiet;
}

void kill_print() {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  if (!rs || !rs->to_printer) return;
  if (rs->print_error == 1) {
    if (rs->doc_started && rs->hdc_printer) prn_abort_doc(printer_dc(rs));
    rs->doc_started = rs->page_started = 0;
    rpt::status("Report Terminated");
    rs->page_open = 0;
  }
  if (rs->cancel_button) {
    kill_button(rs->cancel_button);
    rs->cancel_button = 0;
    w->pws_flags4 &= ~pws4_keep_list;
  }
}

void end_print() {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  if (!rs || (w->pws_flags11 & pws11_destroying)) return;
  pws_use(w, +1);
  rs->end_busy = 1;
  int32_t remembered = rs->pages_queued.load();
  const pg_env *e = rpt::env(rs);
  if (rs->hdc_printer && (rs->doc_started || rs->thread_alive)) {
    for (int32_t rounds = 1; rs->thread_alive || rs->printer_page_open || rs->pages_queued > 0;
         ++rounds) {
      dc_lock_let_go(w);
      if (!rs->printer_page_open && rs->pages_queued <= 0) {
        if (e && e->last_page) {
          rpt::wake_page_printer(rs);
        } else {
          rs->end_busy = 0;
          pws_use(w, -1);
          return;
        }
      }
      sleep_ms(1);
      if (rounds % 10000 == 0) {
        if (rs->pages_queued == remembered) {
          rpt::say(msg_notice, "Print job stalled while spooling");
          break;
        }
        remembered = rs->pages_queued;
      }
    }
  }
  {
    job_lock lock(rs, 500);
    if (gfx_dc *dc = printer_dc(rs)) {
      check_for_key();
      if (rs->doc_started) {
        if (rs->page_started) prn_end_page(dc);
        w->hdc_draw = w->hdc_window;
        if (prn_end_doc(dc) != prn_ok) rpt::say_job_failed(w);
        rs->doc_started = rs->page_started = 0;
      }
      rs->print_job_byte = 0;
      check_for_key();
    }
  }
  w->pws_flags11 |= pws11_printer_done;
  pws_use(w, -1);
  rs->end_busy = 0;
}

uint16_t get_pix_per_unit(int32_t mode) {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  if (!rs) {
    const int32_t dpi = rpt::device_dpi_x(w);
    return uint16_t(mode == 0 ? dpi / 10 : mode == 1 ? dpi : dpi * 10 / 254);
  }
  if (rs->to_printer && rs->hdc_printer) {
    const int32_t v = gfx_dc_caps(printer_dc(rs), gfx_cap_logpixelsx);
    rs->dpi_x = uint16_t(v > 0 ? v : 600);
  } else {
    const int32_t dpi = rpt::device_dpi_x(w);
    rs->dpi_x = uint16_t(rs->zoom_pct ? dpi * rs->zoom_pct / 100 : dpi);
  }
  if (mode == 0) {
    rs->cpi = uint16_t(rpt::printer_cpi(w));
    return uint16_t(rs->dpi_x / rs->cpi);
  }
  return uint16_t(mode == 1 ? rs->dpi_x : rs->dpi_x * 10 / 254);
}

uint16_t get_cpi_lpi(uint16_t *cpi, uint16_t *lpi) {
  PWS *w = pws_preamble();
  const uint16_t c = uint16_t(rpt::printer_cpi(w)), l = uint16_t(rpt::printer_lpi(w));
  if (cpi) *cpi = c;
  if (lpi) *lpi = l;
  return c;
}

void get_hotspot(char *out, uint32_t low, uint32_t high, const char *name) {
  if (!out) return;
  const uint64_t address = uint64_t(high) << 32 | low;
  copy_text(out, 40,
            "{{dd=" + std::string(name ? name : "") + "," + std::to_string(address) + "}}");
}

void get_hotspot_ex(char *out, uint32_t low, uint32_t high, const char *name, uint16_t c,
                    uint16_t d, uint16_t e) {
  if (!out) return;
  const uint64_t address = uint64_t(high) << 32 | low;
  copy_text(out, 40,
            "{{ddx=" + std::string(name ? name : "") + "," + std::to_string(address) + "," +
                std::to_string(c) + "," + std::to_string(d) + "," + std::to_string(e) + "}}");
}

const char *get_current_printer_name() {
  rpt_state *rs = rpt_state_of(pws_preamble());
  return rs ? rs->output_name : "";
}

void set_txt_y(int32_t y) {
  if (rpt_state *rs = rpt_state_of(pws_preamble())) rs->text_y = y;
}

void rpt_set_paper(int32_t width, int32_t length) {
  if (rpt_state *rs = rpt_state_of(pws_preamble())) {
    rs->paper_width = std::max(width, 0);
    rs->paper_length = std::max(length, 0);
  }
}

void set_fit_to_page(int32_t on) {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  if (!rs) return;
  printer_state *ps = rpt::printers_of(w);
  if (on) {
    if (ps) ps->attributes |= ptr_attr_fit;
    rs->fit_requested = rs->fit_to_page = 1;
  } else {
    if (ps) ps->attributes &= ~ptr_attr_fit;
    rs->fit_requested = rs->fit_to_page = 0;
  }
}

int32_t rpt_list_printers(prn_printer *out, int32_t max) {
  int32_t no_server = 0;
  const int32_t n = prn_list(out, max, &no_server);
  if (no_server)
    rpt::say(msg_notice, "No print server answers: only the PDF and file printers can be chosen.");
  return n;
}

void rpt_release_printer() {
  rpt_state *rs = rpt_state_of(pws_preamble());
  if (!rs || !rs->hdc_printer) return;
  rpt::spool_close(rs);
  if (rs->doc_started) prn_abort_doc(printer_dc(rs));
  prn_delete_dc(printer_dc(rs));
  rs->hdc_printer = nullptr;
  rs->doc_started = rs->page_started = 0;
}

}  // extern "C"
