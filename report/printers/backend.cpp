// The printer back-end in force, and the fixture back-end that answers from a test's list.
#include "backend.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "device.h"
#include "printer_list.h"

namespace {

// Null stands for the CUPS back-end, so nothing has to be set before the first use.
std::atomic<ptr_backend *> chosen{nullptr};

// Cuts src to room - 1 bytes and always ends dst with a zero. room must be at least 1, since room
// - 1 would wrap around at 0.
void copy(char *dst, size_t room, const std::string &src) {
  const size_t n = std::min(src.size(), room - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

// The fixture's driver: a printer of the fixture back-end in force takes any settings and its
// contexts tell the printer's own page.
struct fixture_dc {
  ptr_device_caps caps;
};

// Null when the back-end in force is of another kind, which makes the driver calls that look up a
// printer fail.
ptr_fixture_backend *fixture_now() {
  return dynamic_cast<ptr_fixture_backend *>(&ptr_current_backend());
}

// Goes through measure, so a device in refuse_measure is not found here either. The pointer
// returned points into list_ and lasts only while that vector is unchanged.
const ptr_backend_printer *fixture_printer(const char *device, ptr_page_metrics *m) {
  ptr_fixture_backend *f = fixture_now();
  if (!f || !device || !f->measure(device, m)) return nullptr;
  for (const ptr_backend_printer &p : f->list_)
    if ((p.device.empty() ? p.name : p.device) == device) return &p;
  return nullptr;
}

int32_t fixture_read_mode(const char *device, ptr_devmode *mode) {
  ptr_page_metrics m{};
  // Both resolutions are divisors below; a printer that tells none leaves *mode untouched.
  if (!fixture_printer(device, &m) || m.dpi_x <= 0 || m.dpi_y <= 0) return 0;
  *mode = ptr_devmode{};
  mode->fields = ptr_dm_orientation | ptr_dm_paper_code | ptr_dm_paper_length | ptr_dm_paper_width |
                 ptr_dm_default_source | ptr_dm_print_quality;
  mode->orientation = 1;
  // Pixels to tenths of a millimetre, 254 to the inch: 6600 pixels at 600 per inch give 2794. The
  // product is formed in 64 bits so that it cannot overflow before the division.
  mode->paper_length = int16_t(int64_t(m.physical_length) * 254 / m.dpi_y);
  mode->paper_width = int16_t(int64_t(m.physical_width) * 254 / m.dpi_x);
  mode->copies = 1;
  mode->default_source = 7;
  mode->print_quality = -3;
  return 1;
}

void fixture_check_mode(const char *, ptr_devmode *mode) {
  if (mode->copies < 1) mode->copies = 1;
}

int32_t fixture_bins(const char *, ptr_bin *, int32_t) {
  return 0;
}

// Unlike fixture_read_mode, this accepts a resolution of 0 and reports a size of 0 for that
// direction. The caller owns the context and gives it back through fixture_delete_dc.
void *fixture_create_dc(const char *device, const ptr_devmode *mode) {
  ptr_page_metrics m{};
  if (!fixture_printer(device, &m)) return nullptr;
  auto *dc = new fixture_dc{};
  dc->caps.dpi_x = m.dpi_x;
  dc->caps.dpi_y = m.dpi_y;
  int32_t horz = m.dpi_x > 0 ? int32_t(int64_t(m.physical_width) * 254 / m.dpi_x) : 0;
  int32_t vert = m.dpi_y > 0 ? int32_t(int64_t(m.physical_length) * 254 / m.dpi_y) : 0;
  // Orientation 2 turns the page: 2159 by 2794 becomes 2794 by 2159.
  if (mode && mode->orientation == 2) std::swap(horz, vert);
  dc->caps.horz_size = horz;
  dc->caps.vert_size = vert;
  dc->caps.offset_x = m.offset_x;
  dc->caps.offset_y = m.offset_y;
  return dc;
}

void fixture_delete_dc(void *dc) {
  delete static_cast<fixture_dc *>(dc);
}

int32_t fixture_caps(void *dc, ptr_device_caps *out) {
  if (!dc) return 0;
  *out = static_cast<fixture_dc *>(dc)->caps;
  return 1;
}

const ptr_driver fixture_driver{fixture_read_mode, fixture_check_mode, fixture_bins,
                                fixture_create_dc, fixture_delete_dc,  fixture_caps};

}  // namespace

const ptr_driver *ptr_backend::driver() {
  return ptr_print_job_driver();
}

const ptr_driver *ptr_fixture_backend::driver() {
  return &fixture_driver;
}

ptr_backend &ptr_current_backend() {
  ptr_backend *b = chosen.load();
  return b ? *b : ptr_cups_backend();
}

void ptr_set_backend(ptr_backend *backend) {
  // The guard spans both steps, so code holding the same guard never sees the new back-end with
  // the old list.
  ptr_list_guard g;
  chosen.store(backend);
  ptr_list_drop();
}

bool ptr_fixture_backend::printers(std::vector<ptr_backend_printer> *out) {
  *out = list_;
  return true;
}

std::string ptr_fixture_backend::default_printer() {
  // A set name wins as it stands, without a check that list_ holds it.
  if (!default_name.empty()) return default_name;
  for (const ptr_backend_printer &p : list_)
    if (p.is_default) return p.name;
  return "";
}

const ptr_backend_printer *ptr_fixture_backend::find(const char *device) const {
  for (const ptr_backend_printer &p : list_) {
    const std::string &d = p.device.empty() ? p.name : p.device;
    if (d == device) return &p;
  }
  return nullptr;
}

bool ptr_fixture_backend::open(const char *device, ptr_printer_info *info) {
  ++opens;
  // Runs before the lookup, so a callback that changes list_ or refuse_open affects this very call
  // and leaves no stale pointer.
  if (on_open) on_open(on_open_data);
  const ptr_backend_printer *p = find(device);
  if (!p || std::find(refuse_open.begin(), refuse_open.end(), device) != refuse_open.end())
    return false;
  *info = ptr_printer_info{};
  copy(info->name, sizeof info->name, p->name);
  copy(info->device, sizeof info->device, device);
  info->dpi_x = p->dpi_x;
  info->dpi_y = p->dpi_y;
  // Without a resolution the width stays at the 0 set above.
  if (p->dpi_x > 0) info->paper_width = int32_t(int64_t(p->physical_width) * 254 / p->dpi_x);
  if (p->dpi_y > 0) info->paper_length = int32_t(int64_t(p->physical_length) * 254 / p->dpi_y);
  return true;
}

bool ptr_fixture_backend::measure(const char *device, ptr_page_metrics *out) {
  const ptr_backend_printer *p = find(device);
  if (!p || std::find(refuse_measure.begin(), refuse_measure.end(), device) != refuse_measure.end())
    return false;
  *out = ptr_page_metrics{p->dpi_x,           p->dpi_y,    p->physical_width,
                          p->physical_length, p->offset_x, p->offset_y};
  return true;
}
