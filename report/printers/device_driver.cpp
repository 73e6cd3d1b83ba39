// The print-job layer as a printer driver: a printer's settings as the layer knows them and
// its device contexts, for the device steps of a selection.
#include <cstring>

#include "device.h"
#include "platform/gfx/dc.h"
#include "platform/print/print_job.h"

namespace {

// Hundredths of a point -> tenths of a millimetre.
int16_t pt100_to_tenths_mm(int32_t v) {
  return int16_t(int64_t(v) * 254 / 7200);
}

int32_t read_mode(const char *device, ptr_devmode *mode) {
  prn_printer p;
  if (!device || prn_find(device, &p) != prn_ok) return 0;
  *mode = {};
  mode->fields = ptr_dm_orientation | ptr_dm_paper_code | ptr_dm_paper_length | ptr_dm_paper_width |
                 ptr_dm_default_source | ptr_dm_print_quality;
  mode->orientation = 1;
  mode->paper_length = pt100_to_tenths_mm(p.length_pt100);
  mode->paper_width = pt100_to_tenths_mm(p.width_pt100);
  mode->paper_code = ptr_paper_code(p.width_pt100 / 72, p.length_pt100 / 72);
  mode->copies = 1;
  mode->default_source = 7;
  mode->print_quality = -3;
  return 1;
}

void check_mode(const char *, ptr_devmode *mode) {
  if (mode->copies < 1) mode->copies = 1;
}

// The printer's trays by their names, numbered from 1 in the printer's order.
int32_t bins(const char *device, ptr_bin *out, int32_t max) {
  constexpr int32_t most = 60;
  char names[most][sizeof(ptr_bin::name)];
  const int32_t n =
      prn_media_sources(device, names[0], int32_t(sizeof names[0]), max < most ? max : most);
  for (int32_t i = 0; out && i < n; ++i) {
    std::memcpy(out[i].name, names[i], sizeof out[i].name);
    out[i].name[sizeof out[i].name - 1] = 0;
    out[i].number = int16_t(i + 1);
  }
  return n;
}

// Tenths of a millimetre -> hundredths of a point.
int32_t tenths_mm_to_pt100(int32_t v) {
  return v > 0 ? int32_t(int64_t(v) * 7200 / 254) : 0;
}

// A context on the settings' paper and orientation (the printer's own without settings).
void *create_dc(const char *device, const ptr_devmode *mode) {
  if (!device || !*device) return nullptr;
  prn_job_options o{};
  o.copies = 1;
  int32_t width = 0, length = 0;
  if (mode) {
    if (mode->fields & ptr_dm_paper_width) width = tenths_mm_to_pt100(mode->paper_width);
    if (mode->fields & ptr_dm_paper_length) length = tenths_mm_to_pt100(mode->paper_length);
    o.landscape = (mode->fields & ptr_dm_orientation) && mode->orientation == 2 ? 1 : 0;
    if ((mode->fields & ptr_dm_copies) && mode->copies > 1) o.copies = mode->copies;
  }
  gfx_dc *dc = prn_create_dc_job(device, width, length, &o, nullptr);
  if (dc) gfx_set_bk_mode(dc, gfx_bk_transparent);
  return dc;
}

void delete_dc(void *dc) {
  if (dc) prn_delete_dc(static_cast<gfx_dc *>(dc));
}

int32_t caps(void *handle, ptr_device_caps *out) {
  auto *dc = static_cast<gfx_dc *>(handle);
  if (!dc || !prn_is_printer_dc(dc)) return 0;
  out->dpi_x = gfx_dc_caps(dc, gfx_cap_logpixelsx);
  out->dpi_y = gfx_dc_caps(dc, gfx_cap_logpixelsy);
  const int32_t w = gfx_dc_caps(dc, gfx_cap_physicalwidth);
  const int32_t h = gfx_dc_caps(dc, gfx_cap_physicalheight);
  out->horz_size = out->dpi_x > 0 ? int32_t(int64_t(w) * 254 / out->dpi_x) : 0;
  out->vert_size = out->dpi_y > 0 ? int32_t(int64_t(h) * 254 / out->dpi_y) : 0;
  out->offset_x = gfx_dc_caps(dc, gfx_cap_physicaloffsetx);
  out->offset_y = gfx_dc_caps(dc, gfx_cap_physicaloffsety);
  return 1;
}

const ptr_driver print_job_driver{read_mode, check_mode, bins, create_dc, delete_dc, caps};

}  // namespace

extern "C" const ptr_driver *ptr_print_job_driver() {
  return &print_job_driver;
}
