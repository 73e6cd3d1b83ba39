// The printers library's frame: its entry, the version query, the empty port check, the saved
// current printer (ptr_enter, ptr_leave), the printer lookups of screens (getprinter,
// PrinterDirectory), the report run time's calls, and the ordinal table registered with
// sysbase.
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "printer_list.h"
#include "select.h"
#include "setup_screen.h"

namespace {

// Ties the library to its host and to the work spaces. When the library loads, at_load runs the
// entry and then registers the table; unloading removes it. Handlers find their state through
// ptr_block, which has the work space's printers block made when it is absent. The two lookups
// drive ptr_select through flags in that block, while ptr_enter and ptr_leave copy the current
// printer's index between it and the shared printer list. Report calls are process-wide and have
// their own lock.
constexpr int instance_slot = (16340 - 16284) / 4;  // the library's slot of the instance table
constexpr int32_t lookup_result = 0xfffe;
constexpr size_t text_room = 260;

std::atomic<bool> entered{false};
global_block *library_globals = nullptr;

// Guards report_calls, which is set and read whole, so a reader can't get a mix of an old and a
// new set.
std::mutex report_lock;
ptr_report_calls report_calls{};

}  // namespace

// The slot is read again after ini_G_printers, as that call may leave it empty. Callers must
// therefore check for null, which also covers a null w.
printer_state *ptr_block(PWS *w) {
  if (!w) return nullptr;
  if (!w->lib_data[lib_slot::printers]) ini_G_printers();
  return static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
}

// Returns a copy, so the caller can test and call a pointer without holding the lock.
ptr_report_calls ptr_report() {
  std::lock_guard<std::mutex> g(report_lock);
  return report_calls;
}

void ptr_copy(char *dst, size_t room, const std::string &src) {
  const size_t n = std::min(src.size(), room - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

// Changes a to z only; other bytes, accented letters among them, stay as they are whatever the
// locale.
std::string ptr_upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

bool ptr_same_nocase(const std::string &a, const std::string &b) {
  return ptr_upper(a) == ptr_upper(b);
}

std::string ptr_prompt_text(int16_t prompt) {
  char buf[300];
  str_copy(fld_text(nullptr, prompt, 1), buf, sizeof buf - 1);
  return buf;
}

extern "C" {

int32_t printers_library_entry(void *instance, uint32_t) {
  bool first = false;
  // Only the first caller wins the exchange and fills the slot. Later calls still answer 1 but do
  // not replace the instance.
  if (entered.compare_exchange_strong(first, true)) {
    library_globals = globals_block();
    library_globals->instances[instance_slot] = instance;
  }
  return 1;
}

void *ptr_version_info() {
  global_block *g = globals_block();
  sb_call_export("PRINTERS", "", "");
  str_copy("NONE", g->build_code, 9);
  g->build_answer |= 1;
  return g;
}

void check_port() {}

// Saves the list's current printer in the work space's block for ptr_leave to put back. The two
// belong in pairs: ptr_leave writes whatever index the block holds at that time.
void ptr_enter() {
  PWS *w = pws_preamble();
  printer_state *ps = ptr_block(w);
  if (!ps) return;
  ptr_list_guard g;
  ps->selected_index = int16_t(ptr_list_now().cur_printer);
}

void ptr_leave() {
  PWS *w = pws_preamble();
  printer_state *ps = ptr_block(w);
  if (!ps) return;
  ptr_list_guard g;
  ptr_list_now().cur_printer = uint16_t(ps->selected_index);
}

int32_t getprinter() {
  PWS *w = pws_preamble();
  trace_scope t(ptr_trace::lookup);
  printer_state *ps = ptr_block(w);
  if (!ps) return lookup_result;
  char text[text_room] = "";
  ps->printer_name[0] = 0;
  // The flag is up only around ptr_select. It lives in the work space's block, so leaving it set
  // would make a later ordinary selection look like a lookup.
  ps->pick_for_lookup = 1;
  ptr_select(text, 0, 0, 0);
  ps->pick_for_lookup = 0;
  // The text starts empty, so if ptr_select writes nothing the current line of the prompt is
  // cleared.
  fld_put(nullptr, int16_t(w->cur_prompt.load()), int16_t(w->cur_line.load()), text);
  w->pmt_ctl.exit_code = 0;
  return lookup_result;
}

int32_t PrinterDirectory() {
  PWS *w = pws_preamble();
  trace_scope t(ptr_trace::lookup);
  printer_state *ps = ptr_block(w);
  if (!ps) return 0;
  char text[text_room] = "";
  ps->printer_name[0] = 0;
  ps->pick_for_lookup = 1;
  ptr_select(text, 0, 0, 0);
  ps->pick_for_lookup = 0;
  std::string picked = text;
  // Keeps the part before the first comma: "LASER,x" becomes "P;LASER". Without a comma the whole
  // text is kept, and an empty pick still sends "P;".
  picked = "P;" + picked.substr(0, picked.find(','));
  if (const ptr_report_calls calls = ptr_report(); calls.rpt_setup) calls.rpt_setup(picked.c_str());
  w->pmt_ctl.exit_code = 0;
  return 0;
}

// The set is copied, so the caller's structure need not outlive the call; null clears all the
// calls.
void ptr_set_report_calls(const ptr_report_calls *calls) {
  std::lock_guard<std::mutex> g(report_lock);
  report_calls = calls ? *calls : ptr_report_calls{};
}

}  // extern "C"

namespace {

// One table for the whole library: selection and frame, set-up, the device and the fonts
// screen, point of sale; ordinals 6 to 11 are the set-up screen's handlers.
const sb_export exports[] = {
    {1, "ptr_select", sb_as_export(ptr_select)},
    {2, "check_port", sb_as_export(check_port)},
    {3, "ptr_setup", sb_as_export(ptr_setup)},
    {4, "release_printer_driver", sb_as_export(release_printer_driver)},
    {5, "is_laser", sb_as_export(is_laser)},
    {6, "load_checks", sb_as_export(load_checks)},
    {7, "button_release", sb_as_export(button_release)},
    {8, "paint_button_down", sb_as_export(paint_button_down)},
    {9, "paint_button_up", sb_as_export(paint_button_up)},
    {10, "arrows", sb_as_export(arrows)},
    {11, "set_x", sb_as_export(set_x)},
    {12, "getprinter", sb_as_export(getprinter)},
    {13, "display_fonts", sb_as_export(display_fonts)},
    {14, "file_fonts", sb_as_export(file_fonts)},
    {15, "show_font", sb_as_export(show_font)},
    {16, "ptr_set_pagesize", sb_as_export(ptr_set_pagesize)},
    {17, "set_printer_margins", sb_as_export(set_printer_margins)},
    {18, "version_info", sb_as_export(ptr_version_info)},
    {19, "set_landscape", sb_as_export(set_landscape)},
    {20, "reset_landscape", sb_as_export(reset_landscape)},
    {21, "set_copies", sb_as_export(set_copies)},
    {22, "is_landscape", sb_as_export(is_landscape)},
    {23, "papersize_listbox", sb_as_export(papersize_listbox)},
    {24, "set_printer_copies", sb_as_export(set_printer_copies)},
    {25, "ptr_enter", sb_as_export(ptr_enter)},
    {26, "ptr_leave", sb_as_export(ptr_leave)},
    {27, "ini_G_printers", sb_as_export(ini_G_printers)},
    {28, "pos_setup", sb_as_export(pos_setup)},
    {29, "PrinterDirectory", sb_as_export(PrinterDirectory)},
};

// The load address of the module that contains the entry function. If dladdr can't tell, the
// function's own address stands in, so the result is not null.
void *own_instance() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&printers_library_entry), &info) && info.dli_fbase)
    return info.dli_fbase;
  return reinterpret_cast<void *>(&printers_library_entry);
}

struct library_start {
  library_start() {
    // The instance slot is filled before the table is registered, so it is there by the time a
    // handler can be reached by number or name.
    printers_library_entry(own_instance(), 1);
    sb_register_exports(lib_printers, "printers", exports, sizeof exports / sizeof *exports);
  }
  ~library_start() { sb_unregister_exports(lib_printers); }
};
// Must stay below exports: objects of one source file are initialized in the order they are
// defined, and this constructor reads the table.
const library_start at_load;

}  // namespace
