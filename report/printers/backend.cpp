// The printer back-end in force, and the fixture back-end that answers from a test's list.
#include "backend.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "printer_list.h"

namespace {

std::atomic<ptr_backend *> chosen{nullptr};

void copy(char *dst, size_t room, const std::string &src) {
  const size_t n = std::min(src.size(), room - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

}  // namespace

ptr_backend &ptr_current_backend() {
  ptr_backend *b = chosen.load();
  return b ? *b : ptr_cups_backend();
}

void ptr_set_backend(ptr_backend *backend) {
  ptr_list_guard g;
  chosen.store(backend);
  ptr_list_drop();
}

bool ptr_fixture_backend::printers(std::vector<ptr_backend_printer> *out) {
  *out = list_;
  return true;
}

std::string ptr_fixture_backend::default_printer() {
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
  if (on_open) on_open(on_open_data);
  const ptr_backend_printer *p = find(device);
  if (!p || std::find(refuse_open.begin(), refuse_open.end(), device) != refuse_open.end())
    return false;
  *info = ptr_printer_info{};
  copy(info->name, sizeof info->name, p->name);
  copy(info->device, sizeof info->device, device);
  info->dpi_x = p->dpi_x;
  info->dpi_y = p->dpi_y;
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
