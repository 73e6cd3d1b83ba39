// The CUPS back-end: the printers of the print-job layer (the CUPS server's queues, then the PDF
// and the file printer), each printing on its queue's paper at the layer's resolution with no
// unprintable edge.
#include <cstring>

#include "backend.h"
#include "common/rt/error.h"
#include "platform/print/print_job.h"

namespace {

constexpr int32_t most_printers = 256;

class cups_backend : public ptr_backend {
 public:
  bool printers(std::vector<ptr_backend_printer> *out) override {
    std::vector<prn_printer> list(most_printers);
    int32_t no_server = 0;
    const int32_t n = prn_list(list.data(), most_printers, &no_server);
    if (no_server)
      msg_show(msg_notice,
               "No print server answers: only the PDF and file printers can be chosen.");
    out->clear();
    for (int32_t i = 0; i < n; ++i) {
      const prn_printer &p = list[size_t(i)];
      ptr_backend_printer b;
      b.name = p.name;
      b.device = p.name;
      b.is_default = p.is_default != 0;
      b.dpi_x = b.dpi_y = prn_dpi;
      b.physical_width = pixels(p.width_pt100);
      b.physical_length = pixels(p.length_pt100);
      out->push_back(std::move(b));
    }
    return n > 0;
  }

  std::string default_printer() override {
    std::vector<ptr_backend_printer> list;
    printers(&list);
    for (const ptr_backend_printer &p : list)
      if (p.is_default) return p.name;
    return "";
  }

  bool open(const char *device, ptr_printer_info *info) override {
    prn_printer p;
    if (!device || prn_find(device, &p) != prn_ok) return false;
    *info = ptr_printer_info{};
    std::strncpy(info->name, p.name, sizeof info->name - 1);
    std::strncpy(info->device, device, sizeof info->device - 1);
    // Hundredths of a point to tenths of a millimetre.
    info->paper_width = int32_t(int64_t(p.width_pt100) * 254 / 7200);
    info->paper_length = int32_t(int64_t(p.length_pt100) * 254 / 7200);
    info->dpi_x = info->dpi_y = prn_dpi;
    return true;
  }

  bool measure(const char *device, ptr_page_metrics *out) override {
    prn_printer p;
    if (!device || prn_find(device, &p) != prn_ok) return false;
    *out = ptr_page_metrics{prn_dpi, prn_dpi, pixels(p.width_pt100), pixels(p.length_pt100), 0, 0};
    return true;
  }

 private:
  static int32_t pixels(int32_t pt100) { return int32_t(int64_t(pt100) * prn_dpi / 7200); }
};

}  // namespace

ptr_backend &ptr_cups_backend() {
  static cups_backend b;
  return b;
}
