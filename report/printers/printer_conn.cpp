// Open printers: what a work space holds between opening a printer and releasing its driver.
#include <atomic>
#include <cstring>
#include <new>

#include "printers.h"

// One open printer.
struct printer_conn {
  char name[200];  // the printer's name as opened (at most 199 characters)
};

namespace {

std::atomic<int32_t> open_count{0};

}  // namespace

extern "C" {

printer_conn *printer_open(const char *name) {
  if (!name || !*name) return nullptr;
  auto *p = new (std::nothrow) printer_conn();
  if (!p) return nullptr;
  std::strncpy(p->name, name, sizeof p->name - 1);
  ++open_count;
  return p;
}

const char *printer_name(const printer_conn *printer) {
  return printer ? printer->name : "";
}

void printer_close(printer_conn *printer) {
  if (!printer) return;
  --open_count;
  delete printer;
}

int32_t printer_open_count() {
  return open_count.load();
}

}  // extern "C"
