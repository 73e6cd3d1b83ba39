// What report programs and the report run time change or ask of the selected printer while a
// report runs: landscape, copies, paper size and margins, the laser and landscape questions,
// and the paper-name list of the set-up screen.
#include <chrono>
#include <string>
#include <thread>

#include "common/screen.h"
#include "device.h"
#include "device_text.h"
#include "platform/gfx/dc.h"
#include "platform/print/print_job.h"
#include "printers.h"
#include "pws.h"
#include "rt/field.h"

namespace {

constexpr int32_t handled = 0xfffe;

printer_state *block_of(PWS *w) {
  return w ? static_cast<printer_state *>(w->lib_data[lib_slot::printers]) : nullptr;
}

rpt_state *report_of(PWS *w) {
  return w ? static_cast<rpt_state *>(w->lib_data[lib_slot::rpt_state]) : nullptr;
}

void sleep_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

gfx_dc *report_dc(rpt_state *rs) {
  return static_cast<gfx_dc *>(rs->hdc_printer);
}

// The report's print job idle: a document started with nothing queued and no page open is
// ended; the page-printer thread is waited for otherwise.
void wait_job_idle(rpt_state *rs) {
  if (!rs) return;
  for (;;) {
    const bool idle_page = rs->pages_queued.load() == 0 && rs->printer_page_open.load() == 0;
    if (rs->doc_started && idle_page) {
      if (gfx_dc *dc = report_dc(rs)) prn_end_doc(dc);
      rs->doc_started = 0;
    }
    if (!rs->doc_started && rs->pages_queued.load() == 0 && rs->printer_page_open.load() != 1)
      return;
    sleep_ms(10);
  }
}

// The current printer again, now with the orientation asked for.
int32_t select_again(rpt_state *rs, printer_state *ps) {
  if (rs && rs->hdc_printer) prn_abort_doc(report_dc(rs));
  ps->setup_page_lines = 0;
  char text[260] = "";
  ptr_select(text, 16, 0, 0);
  const ptr_report_calls rpt = ptr_report();
  if (rpt.set_pagesize) rpt.set_pagesize(ps->page_lines, ps->page_columns);
  return rpt.setup_printer ? rpt.setup_printer(1) : 0;
}

}  // namespace

extern "C" {

int32_t is_laser() {
  const printer_state *ps = block_of(pws_preamble());
  return ps && (ps->device_flags & ptr_dev_hires) ? 1 : 0;
}

int32_t is_landscape() {
  const printer_state *ps = block_of(pws_preamble());
  return ps && (ps->device_flags & ptr_dev_landscape) ? 1 : 0;
}

int32_t ptr_set_pagesize(int32_t length, int32_t width) {
  PWS *w = pws_preamble();
  printer_state *ps = block_of(w);
  const ptr_list_access list = ptr_list_access_now();
  int32_t entry_length = 0, entry_width = 0;
  if (!ps || !list.paper || !list.current ||
      !list.paper(list.current(), &entry_length, &entry_width))
    return handled;
  ps->paper_length = uint16_t(entry_length);
  ps->paper_width = uint16_t(entry_width);
  int64_t l = length, wd = width;
  if (l < 100) l *= 100;
  if (l > 30000) ps->paper_length = uint16_t(l / 100);
  if (wd < 300) wd *= 100;
  if (wd > 800000) ps->paper_width = uint16_t(wd / 100);
  ps->setup_page_lines = 0;
  return handled;
}

void set_printer_margins(int16_t top, int16_t left) {
  printer_state *ps = block_of(pws_preamble());
  if (!ps) return;
  ps->margin_top = int16_t(top + ps->offset_top);
  ps->margin_left = int16_t(left + ps->offset_left);
}

void set_copies(int16_t copies) {
  if (printer_state *ps = block_of(pws_preamble())) ps->copies_wanted = uint16_t(copies);
}

int32_t set_landscape() {
  PWS *w = pws_preamble();
  printer_state *ps = block_of(w);
  if (!ps) return 0;
  rpt_state *rs = report_of(w);
  wait_job_idle(rs);
  ps->force_landscape = 1;
  return select_again(rs, ps);
}

int32_t reset_landscape() {
  PWS *w = pws_preamble();
  printer_state *ps = block_of(w);
  if (!ps) return handled;
  rpt_state *rs = report_of(w);
  wait_job_idle(rs);
  if (!ps->hdc_printer || !(ps->force_landscape == 1 || (ps->device_flags & ptr_dev_landscape)))
    return handled;
  ps->force_landscape = 0;
  select_again(rs, ps);
  return handled;
}

int32_t set_printer_copies(int16_t copies) {
  PWS *w = pws_preamble();
  printer_state *ps = block_of(w);
  if (!ps) return 1;
  rpt_state *rs = report_of(w);
  if (rs) {
    for (int i = 0; rs->doc_started && i < 999; ++i) sleep_ms(1);
    if (rs->doc_started && !rs->page_started && !rs->printer_page_open.load() &&
        !rs->pages_queued.load()) {
      if (gfx_dc *dc = report_dc(rs)) prn_end_doc(dc);
      rs->doc_started = 0;
    }
    if (rs->doc_started) return 1;
  }
  const ptr_driver *d = ptr_driver_now();
  ptr_devmode now{};
  if (!ps->hdc_printer || !d->read_mode(ps->device_name, &now) || !(now.fields & ptr_dm_copies))
    return 1;
  if (!ps->printer_handle) ps->printer_handle = printer_open(ps->device_name);
  // The settings the context was made with, with the new count of copies.
  ptr_devmode mode = ps->devmode;
  mode.fields |= ptr_dm_copies;
  mode.copies = copies;
  ps->copies_wanted = 1;
  d->check_mode(ps->device_name, &mode);
  ptr_drop_device(w, ps);
  ps->hdc_printer = d->create_dc(ps->device_name, &mode);
  if (!ps->hdc_printer) return 1;
  ps->hdc_owner = w;
  ps->hdc_driver = d;
  ps->devmode = mode;
  return 0;
}

int32_t papersize_listbox() {
  PWS *w = pws_preamble();
  if (!w) return handled;
  int32_t width = 0, length = 0;
  ptr_paper_size(ptr_element(nullptr, 26, 1).c_str(), &width, &length);
  fld_put(nullptr, 27, 1, std::to_string(length).c_str());
  fld_put(nullptr, 26, 1, std::to_string(width).c_str());
  prompt(0x2002, 27);
  prompt(0x2002, 26);
  return handled;
}

}  // extern "C"
