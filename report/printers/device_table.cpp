// The printers library's export table, registered with sysbase under lib_printers when the
// library loads, so that screens' function entries and calls by name reach its handlers.
#include "common/library_ids.h"
#include "common/printers.h"
#include "common/rt/sysbase.h"

namespace {

// The pointer goes into the table as the registry's function type; callers by number know the
// export's real arguments.
template <class F>
sb_export_fn as_export(F *f) {
  return reinterpret_cast<sb_export_fn>(reinterpret_cast<void (*)()>(f));
}

const sb_export exports[] = {
    {1, "ptr_select", as_export(ptr_select)},
    {4, "release_printer_driver", as_export(release_printer_driver)},
    {5, "is_laser", as_export(is_laser)},
    {13, "display_fonts", as_export(display_fonts)},
    {14, "file_fonts", as_export(file_fonts)},
    {15, "show_font", as_export(show_font)},
    {16, "ptr_set_pagesize", as_export(ptr_set_pagesize)},
    {17, "set_printer_margins", as_export(set_printer_margins)},
    {19, "set_landscape", as_export(set_landscape)},
    {20, "reset_landscape", as_export(reset_landscape)},
    {21, "set_copies", as_export(set_copies)},
    {22, "is_landscape", as_export(is_landscape)},
    {23, "papersize_listbox", as_export(papersize_listbox)},
    {24, "set_printer_copies", as_export(set_printer_copies)},
    {27, "ini_G_printers", as_export(ini_G_printers)},
    {28, "pos_setup", as_export(pos_setup)},
};

struct library_start {
  library_start() {
    sb_register_exports(lib_printers, "printers", exports, sizeof exports / sizeof *exports);
  }
  ~library_start() { sb_unregister_exports(lib_printers); }
};
const library_start at_load;

}  // namespace
