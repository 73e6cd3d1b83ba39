// The choice applied: the printer opened (and measured when no saved definition gives its
// page), its list entry loaded into the work space's block, the report font set, the page
// record and the caller's text filled, then the device steps.
#include <algorithm>
#include <cstring>

#include "backend.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "device.h"
#include "printer_list.h"
#include "select.h"

namespace {

constexpr int32_t out_text_max = 198;
constexpr size_t described_device_max = 36;  // the device name alone, without a description
constexpr int32_t info_room = 410;           // room the information module keeps past the record

void say_open_failure(const char *device, const char *how) {
  const std::string text = std::string("Printer ") + device + how;
  msg_show(msg_notice, text.c_str());
}

bool is_setup_screen_name(const char *name) {
  return ptr_same_nocase(name ? name : "", "PRINTERS");
}

void load_into(PWS *w, printer_state *ps, const printer_entry &e, int32_t default_id) {
  ptr_copy(ps->printer_name, sizeof ps->printer_name, e.name);
  ptr_copy(ps->device_name, sizeof ps->device_name, e.device[0] ? e.device : e.name);
  ptr_copy(ps->description, sizeof ps->description, e.description);
  ptr_copy(ps->station_id, sizeof ps->station_id, e.station_id);
  ptr_copy(ps->paper_bin, sizeof ps->paper_bin, e.paper_bin);
  ptr_copy(ps->font_name, sizeof ps->font_name, e.font);
  // The default bit follows the station's default definition when the station has one; an
  // entry without an id is no station default for being 0 like an unset default.
  ps->attributes = e.attributes;
  if (default_id)
    ps->attributes = e.definition_id == default_id ? ps->attributes | ptr_attr_default
                                                   : ps->attributes & ~ptr_attr_default;
  const uint32_t before = ps->print_flags;
  uint32_t flags = e.attributes;
  ps->paper_length = e.paper_length;
  ps->paper_width = e.paper_width;
  ps->pitch = e.pitch ? e.pitch : 10;
  w->printer_cpi = ps->pitch;
  flags &= ~(ptr_attr_pitch12 | ptr_attr_pitch15 | ptr_attr_pitch17);
  if (ps->pitch == 12) flags |= ptr_attr_pitch12;
  if (ps->pitch == 15) flags |= ptr_attr_pitch15;
  if (ps->pitch == 17) flags |= ptr_attr_pitch17;
  ps->lines_per_inch = e.lines_per_inch ? e.lines_per_inch : 6;
  w->printer_lpi = ps->lines_per_inch;
  flags &= ~(ptr_attr_lpi8 | ptr_attr_lpi10);
  if (ps->lines_per_inch == 8) flags |= ptr_attr_lpi8;
  if (ps->lines_per_inch == 10) flags |= ptr_attr_lpi10;
  ps->margin_top = e.margin_top;
  ps->margin_bottom = e.margin_bottom;
  ps->margin_left = e.margin_left;
  ps->margin_right = e.margin_right;
  if (!ps->paper_length && !ps->paper_width && !ps->margin_top && !ps->margin_bottom &&
      !ps->margin_left) {
    ps->paper_length = 1100;
    ps->paper_width = 850;
    ps->margin_top = ps->margin_bottom = ps->margin_left = ps->margin_right = 25;
  }
  ps->copies = e.copies ? e.copies : 1;
  ps->copies_wanted = uint16_t(ps->copies);
  ps->font_size = e.font_size;
  ps->font_quality = e.font_quality ? e.font_quality : 3;
  ps->font_width = e.font_width ? e.font_width : 5;
  ps->font_weight = e.font_weight ? e.font_weight : 5;
  if (!ps->font_name[0]) flags = (flags & ~0x10u) | (before & 0x10u);
  ps->print_flags = flags;
}

}  // namespace

void ptr_load_entry(PWS *w, printer_state *ps) {
  trace_scope t(ptr_trace::load_entry);
  const printer_list &l = ptr_list_now();
  const printer_entry *e = ptr_entry(l.cur_printer);
  if (!e) return;
  load_into(w, ps, *e, l.default_printer_id);
  PWS *parent = w->parent_pws;
  if (!is_setup_screen_name(get_screen_name(0)) || !parent) return;
  auto *pps = static_cast<printer_state *>(parent->lib_data[lib_slot::printers]);
  if (!pps || pps == ps) return;
  PutPWS(parent);
  load_into(parent, pps, *e, l.default_printer_id);
  PutPWS(w);
}

int ptr_open_device(ptr_run &r, int index) {
  trace_scope t(ptr_trace::open_device);
  printer_state *ps = r.ps;
  const printer_entry *e = ptr_entry(index);
  ptr_copy(ps->device_name, sizeof ps->device_name, e ? e->device : "");
  if (ps->printer_handle) {
    printer_close(ps->printer_handle);
    ps->printer_handle = nullptr;
  }
  ptr_printer_info info{};
  ptr_backend &backend = ptr_current_backend();
  const std::string device = ps->device_name;
  if (device.empty() || !backend.open(device.c_str(), &info)) {
    if (!ps->show_all) say_open_failure(device.c_str(), " failed to open in OpenPrinter()[1]");
    return 0;
  }
  ps->printer_handle = printer_open(device.c_str());
  if (ps->info_buffer) {
    sb_free_module(ps->info_buffer);
    ps->info_buffer = nullptr;
    ps->printer_info = nullptr;
  }
  memory_module *m = sb_alloc_module(int32_t(sizeof info) + info_room);
  if (!m) {
    say_open_failure(device.c_str(), " failed to open in OpenPrinter()[1]");
    return 0;
  }
  std::memcpy(m->data, &info, sizeof info);
  ps->info_buffer = m;
  ps->printer_info = m->data;
  // The back-end may have called back into the library: the entry is looked up again.
  printer_entry *entry = ptr_entry(index);
  if (!entry) return 0;
  entry->cached_dc = nullptr;
  if (entry->saved) return 1;
  ptr_page_metrics mm{};
  if (!backend.measure(device.c_str(), &mm) || mm.dpi_x <= 0 || mm.dpi_y <= 0) {
    say_open_failure(device.c_str(), " failed to open in OpenPrinter()[2], err: 0");
    return 0;
  }
  const auto hundredths = [](int32_t units, int32_t dpi) { return int64_t(units) * 100 / dpi; };
  entry->margin_top = entry->margin_bottom = int16_t(hundredths(mm.offset_y, mm.dpi_y));
  entry->margin_left = entry->margin_right = int16_t(hundredths(mm.offset_x, mm.dpi_x));
  entry->copies = 1;
  entry->paper_length = uint16_t(hundredths(mm.physical_length, mm.dpi_y));
  entry->paper_width = uint16_t(hundredths(mm.physical_width, mm.dpi_x));
  entry->paper_bin[0] = 0;
  return 1;
}

namespace {

// The device steps open the chosen printer as the selection does, measuring it when no saved
// definition gives its page.
int32_t open_chosen(PWS *w, printer_state *ps, int16_t list_index) {
  ptr_run r{w, ps, nullptr, 0, 0};
  return ptr_open_device(r, list_index);
}

}  // namespace

int32_t ptr_apply_choice(ptr_run &r) {
  PWS *w = r.w;
  printer_state *ps = r.ps;
  printer_list &l = ptr_list_now();
  // Nothing draws on the previous printer's context once another selection began, whatever
  // its outcome.
  ptr_drop_device(w, ps);
  if (!ptr_entry(l.cur_printer)) {
    l.cur_printer = 0;
    r.text[0] = 0;
    return 0;
  }
  if (ps->want_dc == 1 && !ptr_open_device(r, l.cur_printer)) return 0;
  ptr_load_entry(w, ps);
  if (!ps->font_size) ps->font_size = ps->default_font_size;
  // The report font goes to the report of the work space (of the set-up screen's caller while
  // the set-up screen runs).
  const ptr_report_calls calls = ptr_report();
  PWS *target = ps->in_setup_screen && w->parent_pws ? w->parent_pws : w;
  if (target != w) PutPWS(target);
  if (!ps->font_size && calls.get_report_font) {
    char font[40] = "";
    uint16_t size = 0;
    calls.get_report_font(font, &size);
    ps->font_size = size;
  }
  if (calls.set_report_font) calls.set_report_font(ps->font_name, ps->font_size, ps->device_name);
  if (target != w) PutPWS(w);
  if (ps->font_size == ps->default_font_size && !ps->font_name[0]) ps->font_size = 0;
  if (!ps->device_name[0]) return 0;
  const printer_entry &e = *ptr_entry(l.cur_printer);
  if (ps->page_record) {
    fld_put(ps->page_record, 1, 1, ps->device_name);
    fld_put(ps->page_record, 2, 1, e.page_text2);
    fld_put(ps->page_record, 3, 1, e.page_text3);
  }
  std::string text = ps->description;
  if (!text.empty()) {
    text += ", ";
    text += ps->device_name;
  } else {
    text = std::string(ps->device_name).substr(0, described_device_max);
  }
  ptr_copy(r.text, out_text_max + 1, text);
  // The set-up screen is filled again only for a printer picked from a list; filling it is
  // the set-up screen's, which does not hand a refill yet.
  const ptr_choice choice{int16_t(l.cur_printer),
                          int16_t(r.pick_mode != 0 || ps->pick_windows == 1 ? 1 : 0), open_chosen,
                          nullptr};
  return ptr_device_steps(w, ps, &choice);
}
