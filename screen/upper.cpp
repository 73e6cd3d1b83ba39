// The entries of the libraries above the screen library. An entry their library left empty (or
// never filled) is a stand-in that does nothing and gives 0.
#include "screen/upper.h"

#include <atomic>
#include <mutex>
#include <type_traits>

namespace {

template <class F>
struct nothing;
template <class R, class... A>
struct nothing<R (*)(A...)> {
  static R call(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

template <class F>
void fill(F &f) {
  if (!f) f = &nothing<F>::call;
}

// Every empty entry of the table becomes its stand-in.
void complete(scr_printer_entries &e) {
  fill(e.release_printer_driver);
  fill(e.ini_G_printers);
  fill(e.ptr_select);
  fill(e.reset_landscape);
}

void complete(scr_report_entries &e) {
  fill(e.show_locked_title);
  fill(e.close_work_space);
}

template <class T>
T stand_ins() {
  T e{};
  complete(e);
  return e;
}

// Each table is written while its library loads or goes, before and after any screen runs;
// readers take the pointer of the one in force.
std::mutex set_lock;
const scr_printer_entries printer_none = stand_ins<scr_printer_entries>();
scr_printer_entries printer_filled{};
std::atomic<const scr_printer_entries *> printer_now{&printer_none};

const scr_report_entries report_none = stand_ins<scr_report_entries>();
scr_report_entries report_filled{};
std::atomic<const scr_report_entries *> report_now{&report_none};

}  // namespace

extern "C" {

void scr_set_printer_entries(const scr_printer_entries *e) {
  std::lock_guard<std::mutex> hold(set_lock);
  printer_now.store(&printer_none);
  if (!e) return;
  printer_filled = *e;
  complete(printer_filled);
  printer_now.store(&printer_filled);
}

const scr_printer_entries &scr_printers() {
  return *printer_now.load();
}

void scr_set_report_entries(const scr_report_entries *e) {
  std::lock_guard<std::mutex> hold(set_lock);
  report_now.store(&report_none);
  if (!e || !e->show_locked_title) return;
  report_filled = *e;
  complete(report_filled);
  report_now.store(&report_filled);
}

const scr_report_entries &scr_report() {
  return *report_now.load();
}

bool scr_report_present() {
  return report_now.load() != &report_none;
}

}  // extern "C"
