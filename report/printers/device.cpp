// The device steps of a selection: the chosen printer measured, its device settings built
// and handed to its driver, the device context made and checked against the paper, and the
// margins settled against the device's unprintable offsets.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

#include "backend.h"
#include "common/screen.h"
#include "device.h"
#include "printers.h"
#include "pws.h"
#include "rt/field.h"
#include "rt/string.h"

namespace {

std::mutex entries_lock;  // the entries below: set at load, read by every selection
ptr_list_access list_access{};
const ptr_driver *driver = nullptr;

rpt_state *report_of(PWS *w) {
  return w ? static_cast<rpt_state *>(w->lib_data[lib_slot::rpt_state]) : nullptr;
}

printer_state *printers_of(PWS *w) {
  return w ? static_cast<printer_state *>(w->lib_data[lib_slot::printers]) : nullptr;
}

bool landscape_wanted(const printer_state *ps) {
  return (ps->attributes & ptr_attr_landscape) || ps->force_landscape;
}

int32_t lines_factor(const printer_state *ps) {
  if (ps->attributes & ptr_attr_lpi8) return 8;
  if (ps->attributes & ptr_attr_lpi10) return 10;
  return ps->lines_per_inch ? ps->lines_per_inch : 6;
}

int32_t columns_factor(const printer_state *ps) {
  if (ps->attributes & ptr_attr_pitch12) return 12;
  if (ps->attributes & ptr_attr_pitch15) return 15;
  if (ps->attributes & ptr_attr_pitch17) return 17;
  return ps->pitch ? ps->pitch : 10;
}

// A negative extent (margins wider than the paper) measures as nothing, not as 4 billion.
uint32_t extent(int32_t side, int32_t m1, int32_t m2, int32_t factor) {
  const int32_t v = (side - m1 - m2) * factor;
  return v > 0 ? uint32_t(v) : 0;
}

std::string upper_trimmed(std::string s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t");
  s = s.substr(b, e - b + 1);
  for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool is_setup_screen(const PWS *w) {
  return w && str_compare_nocase(w->screen_name, "PRINTERS") == 0;
}

void put_number(memory_module *r, int16_t field, int64_t v) {
  fld_put(r, field, 1, std::to_string(v).c_str());
}

// The driver's device context made with mode (or none), and what it tells.
struct made_dc {
  void *dc = nullptr;
  ptr_device_caps caps{};
  bool with_mode = false;
};

made_dc make_dc(const ptr_driver *d, const char *device, const ptr_devmode *mode) {
  made_dc m;
  m.dc = d->create_dc(device, mode);
  m.with_mode = m.dc != nullptr;
  if (!m.dc) m.dc = d->create_dc(device, nullptr);
  if (m.dc && !d->caps(m.dc, &m.caps)) m.caps = {};
  return m;
}

}  // namespace

extern "C" {

void ptr_set_driver(const ptr_driver *d) {
  std::lock_guard<std::mutex> g(entries_lock);
  driver = d;
}

const ptr_driver *ptr_driver_now() {
  std::lock_guard<std::mutex> g(entries_lock);
  return driver ? driver : ptr_current_backend().driver();
}

void ptr_set_list_access(const ptr_list_access *a) {
  std::lock_guard<std::mutex> g(entries_lock);
  list_access = a ? *a : ptr_list_access{};
}

ptr_list_access ptr_list_access_now() {
  std::lock_guard<std::mutex> g(entries_lock);
  return list_access;
}

int16_t ptr_bin_number(const char *paper_bin, const ptr_bin *bins, int32_t count,
                       int16_t fallback) {
  std::string text(paper_bin ? paper_bin : "");
  int16_t kept = 0;
  const size_t mark = text.find("[[");
  if (mark != std::string::npos) {
    kept = int16_t(str_to_int(text.c_str() + mark + 2));
    text.resize(mark);
  }
  const std::string name = upper_trimmed(text);
  // A driver with more bins than this is compared on its first ones only.
  count = std::min<int32_t>(count, 60);
  for (int32_t i = 0; bins && i < count && !name.empty(); ++i) {
    std::string bin(bins[i].name, strnlen(bins[i].name, 24));
    if (upper_trimmed(bin) == name) return bins[i].number;
  }
  return kept ? kept : fallback;
}

int32_t ptr_build_mode(printer_state *ps, ptr_devmode *mode, const ptr_bin *bins, int32_t count,
                       uint16_t *copies_wanted) {
  const uint32_t as_read = mode->fields;
  if (as_read & ptr_dm_paper_code) {
    if (!ps->paper_width) ps->paper_width = 850;
    mode->paper_code = ptr_paper_code(ps->paper_width, ps->paper_length);
    mode->fields |= ptr_dm_paper_code | ptr_dm_paper_length | ptr_dm_paper_width | 0x60F;
    mode->paper_length = int16_t(ptr_tenths_mm(ps->paper_length));
    mode->paper_width = int16_t(ptr_tenths_mm(ps->paper_width));
  } else {
    // The driver keeps its own paper.
    mode->fields |= 0x601;
  }
  mode->print_quality = ps->font_quality >= 1 && ps->font_quality <= 4
                            ? int16_t(-int16_t(ps->font_quality))
                            : int16_t(-3);
  if (landscape_wanted(ps)) {
    if (mode->orientation != 2) {
      mode->orientation = 2;
      mode->fields |= ptr_dm_orientation;
    }
    ps->device_flags |= ptr_dev_landscape;
  } else {
    if (mode->orientation != 1) {
      mode->orientation = 1;
      mode->fields |= ptr_dm_orientation;
    }
    ps->device_flags &= ~ptr_dev_landscape;
  }
  const char *bin = ps->paper_bin;
  while (*bin == ' ' || *bin == '\t') ++bin;
  if (!*bin) return 0;
  mode->default_source =
      ptr_bin_number(bin, bins, count, mode->default_source ? mode->default_source : 7);
  // The driver prints the copies and the report run time prints once.
  if ((as_read & ptr_dm_copies) && mode->copies != ps->copies) {
    if (!ps->copies) ps->copies = 1;
    mode->fields |= ptr_dm_copies;
    mode->copies = ps->copies;
    ps->copies = 1;
    if (copies_wanted) *copies_wanted = 1;
    return 1;
  }
  return 0;
}

int32_t ptr_size_fits(int32_t vert, int32_t horz, int32_t length, int32_t width,
                      int32_t landscape) {
  auto near = [](int32_t a, int32_t b) { return a - b <= ptr_fit_slack && b - a <= ptr_fit_slack; };
  if (near(vert, length) && near(horz, width)) return 1;
  return landscape && near(vert, width) && near(horz, length) ? 1 : 0;
}

void ptr_settle_margins(printer_state *ps) {
  if (ps->margin_top == -1)
    ps->margin_top = 0;
  else if (ps->margin_top == 0)
    ps->margin_top = ps->offset_top;
  if (ps->margin_left == -1)
    ps->margin_left = 0;
  else if (ps->margin_left == 0)
    ps->margin_left = ps->offset_left;
  if (ps->margin_bottom == 0) ps->margin_bottom = ps->offset_top;
  if (ps->margin_right == 0) ps->margin_right = ps->offset_left;
}

void ptr_measure_page(printer_state *ps) {
  const int32_t lpi = ps->lines_per_inch ? ps->lines_per_inch : 6;
  const int32_t cpi = ps->pitch ? ps->pitch : 10;
  if (landscape_wanted(ps)) {
    ps->device_flags |= ptr_dev_landscape;
    ps->page_lines = extent(ps->paper_width, ps->margin_left, ps->margin_right, lpi);
    ps->page_columns = extent(ps->paper_length, ps->margin_top, ps->margin_bottom, cpi);
  } else {
    ps->device_flags &= ~ptr_dev_landscape;
    ps->page_lines = extent(ps->paper_length, ps->margin_top, ps->margin_bottom, lpi);
    ps->page_columns = extent(ps->paper_width, ps->margin_left, ps->margin_right, cpi);
  }
}

void ptr_drop_device(PWS *w, printer_state *ps) {
  if (!ps) return;
  // A child's copy of the block names its parent's context: that one stays the parent's.
  // The driver in force may have changed since the context was made: its maker deletes it.
  if (ps->hdc_printer && ps->hdc_owner == w)
    (ps->hdc_driver ? ps->hdc_driver : ptr_driver_now())->delete_dc(ps->hdc_printer);
  ps->hdc_printer = nullptr;
  ps->hdc_owner = nullptr;
  ps->hdc_driver = nullptr;
}

int32_t ptr_device_steps(PWS *w, printer_state *ps, const ptr_choice *choice) {
  if (!ps || !choice) return 0;
  const ptr_report_calls rpt = ptr_report();
  const ptr_list_access list = ptr_list_access_now();
  rpt_state *rs = report_of(w);
  if (!ps->lines_per_inch) ps->lines_per_inch = 6;
  if (!ps->pitch) ps->pitch = 10;
  ptr_measure_page(ps);
  if (rs && rpt.set_pagesize) rpt.set_pagesize(ps->page_lines, ps->page_columns);
  if (ps->want_dc != 1) return 1;

  if (choice->list_index != ps->selected_index) {
    ps->pitch = ps->lines_per_inch = 0;
    ps->page_lines = ps->setup_page_lines = 0;
    ps->selected_index = choice->list_index;
    if (ps->in_setup_screen) {
      if (choice->from_pick_list) {
        if (choice->refill_setup) choice->refill_setup(w);
      } else if (ps->device_name[0]) {
        fld_put(nullptr, 16, 1, ps->device_name);
        prompt(0x2002, 16);
      }
    }
  }
  if (!ps->printer_handle) {
    if (choice->open_printer)
      choice->open_printer(w, ps, choice->list_index);
    else
      ps->printer_handle = printer_open(ps->device_name);
    if (!ps->printer_handle) return 0;
  }

  const ptr_driver *d = ptr_driver_now();
  ptr_devmode mode{};
  const bool have_mode = d->read_mode(ps->device_name, &mode) != 0;
  if (have_mode) {
    if ((mode.fields & ptr_dm_paper_code) && rs && rpt.get_pagesize)
      rpt.get_pagesize(&ps->page_lines, &ps->page_columns);
    ptr_bin bins[60];
    const int32_t count = ps->paper_bin[0] ? d->bins(ps->device_name, bins, 60) : 0;
    if (ptr_build_mode(ps, &mode, bins, std::clamp(count, 0, 60), &ps->copies_wanted) &&
        is_setup_screen(w) && w->parent_pws)
      if (printer_state *pp = printers_of(w->parent_pws)) pp->copies_wanted = 1;
    d->check_mode(ps->device_name, &mode);
  }
  ptr_drop_device(w, ps);

  const int32_t length = ptr_tenths_mm(ps->paper_length - ps->margin_top - ps->margin_bottom);
  const int32_t width = ptr_tenths_mm(ps->paper_width - ps->margin_left - ps->margin_right);
  made_dc m = make_dc(d, ps->device_name, have_mode ? &mode : nullptr);
  if (!m.dc) return 0;
  ps->device_misfit = 0;
  if (m.with_mode) {
    if (m.caps.dpi_x >= 300) ps->device_flags |= ptr_dev_hires;
    const bool fits =
        ptr_size_fits(m.caps.vert_size, m.caps.horz_size, length, width, mode.orientation == 2);
    if (!fits && mode.paper_code != ptr_paper_own) {
      // One more try as a size of the user's own; a second misfit is taken as it is.
      d->delete_dc(m.dc);
      mode.paper_code = ptr_paper_own;
      m = make_dc(d, ps->device_name, &mode);
      if (!m.dc) return 0;
      if (m.with_mode &&
          !ptr_size_fits(m.caps.vert_size, m.caps.horz_size, length, width, mode.orientation == 2))
        ps->device_misfit = 1;
    } else if (!fits) {
      ps->device_misfit = 1;
    }
  }
  if (m.caps.dpi_x <= 0 || m.caps.dpi_y <= 0) {
    d->delete_dc(m.dc);
    return 0;
  }
  ps->hdc_printer = m.dc;
  ps->hdc_owner = w;
  ps->hdc_driver = d;
  ps->devmode = m.with_mode ? mode : ptr_devmode{};
  ps->paper_code = m.with_mode ? mode.paper_code : 0;
  ps->offset_top = int16_t(m.caps.offset_y * 100 / m.caps.dpi_y);
  ps->offset_left = int16_t(m.caps.offset_x * 100 / m.caps.dpi_x);

  ptr_settle_margins(ps);
  if (list.store_margins)
    list.store_margins(choice->list_index, ps->margin_top, ps->margin_bottom, ps->margin_left,
                       ps->margin_right);

  const bool landscape = ps->device_flags & ptr_dev_landscape;
  const int32_t vert = landscape ? ps->paper_width : ps->paper_length;
  const int32_t horz = landscape ? ps->paper_length : ps->paper_width;
  ps->page_lines = extent(vert, ps->margin_top, ps->margin_bottom, lines_factor(ps));
  // Columns are counted in 16 bits, as the report run time takes them.
  const uint16_t columns =
      uint16_t(extent(horz, ps->margin_left, ps->margin_right, columns_factor(ps)));
  ps->page_columns = std::max<uint32_t>(columns, ps->page_columns);
  if (ps->in_setup_screen)
    ps->setup_page_lines = ps->page_lines;
  else if (ps->setup_page_lines)
    ps->page_lines = ps->setup_page_lines;

  if (rs && ps->page_record) {
    put_number(ps->page_record, 5, ps->page_lines);
    put_number(ps->page_record, 6, ps->page_columns);
    if (ps->font_name[0]) fld_put(ps->page_record, 7, 1, ps->font_name);
    fld_put(ps->page_record, 8, 1, ps->font_size ? std::to_string(ps->font_size).c_str() : "");
  }
  return 1;
}

}  // extern "C"
