// The printers library's exports (`printers`): the printer list and the selection, printer
// definitions, printer set-up and the point-of-sale devices, opened per work space. The library
// registers its ordinal table (ptr_exports) with sysbase under lib_printers when it loads.
#pragma once
#include <cstdint>

#include "report_blocks.h"

extern "C" {

// Per-work-space state
//
// Makes the calling work space's printer_state block when it has none (logging the version
// once, and keeping an empty scratch record when the global word 3056 asks for one); returns
// at once when the block is there.
void ini_G_printers();
// Closes the printer that the calling work space's block holds open, if any.
void release_printer_driver();
// Opens the printer set-up screen modally for a user with the set-up right, keeping the calling
// work space's last key across it -> 1 when it was opened, 0 without the right. The input
// library's key wait calls it on the host's request.
int32_t ptr_setup();

// Printer selection
//
// Picks the calling work space's printer: text names it (a printer name, "type=" and a printer
// type, or empty for the station's default or the pick list) and gets the chosen printer's
// text back (at least 260 bytes); options are the ptr_opt_* bits; the last two words are not
// read. -> 1 when a printer is selected and usable, 0 when not (a nested call: 0 at once).
// Selections of the process take turns; one waiting for the user in its pick list lets the
// others run meanwhile.
int32_t ptr_select(char *text, uint32_t options, uint32_t, uint32_t);
// The process's current printer saved into the calling work space (ptr_enter) and put back
// from it (ptr_leave), around work that may change it.
void ptr_enter();
void ptr_leave();
// Screen handlers: the pick list of printers for a lookup -> 0xfffe; getprinter puts the
// picked printer's "description, device" into the current prompt, PrinterDirectory sends
// "P;" and its description (or device) to the report's destination set-up -> 0.
int32_t getprinter();
int32_t PrinterDirectory();

// Library frame
//
// The library's entry: on the first call keeps the global block and puts instance into the
// library's slot of its instance table -> 1. The library runs it when it loads.
int32_t printers_library_entry(void *instance, uint32_t reason);
// The common version query: asks sysbase about "PRINTERS", sets the build code "NONE" -> the
// global block.
void *ptr_version_info();
// Kept for the callers of the port check; does nothing.
void check_port();

// The report run time's calls that selection makes (report font, page size, destination
// set-up). The report run time is no lower library: the library holding it fills these when it
// loads (copied; null removes them); an entry left empty does nothing, and get_report_font then
// gives "ARIAL" and 12.
struct ptr_report_calls {
  void (*set_report_font)(const char *font, uint32_t size, const char *output_name);
  uint16_t (*get_report_font)(char *font, uint16_t *size);
  void (*set_orig_pagesize)();
  void (*set_pagesize)(uint32_t length, uint32_t width);
  void (*rpt_setup)(const char *destination);
};
void ptr_set_report_calls(const ptr_report_calls *calls);

// Open printers
//
// Opens the printer of that name for the calling work space's output; null when name is empty
// or out of memory. The connection is the caller's until printer_close.
printer_conn *printer_open(const char *name);
// The name the printer was opened with ("" for null).
const char *printer_name(const printer_conn *printer);
void printer_close(printer_conn *printer);

}  // extern "C"

// Option bits of ptr_select.
constexpr uint32_t ptr_opt_auto = 0x02;         // choose without the pick list
constexpr uint32_t ptr_opt_by_name = 0x04;      // text names the printer: description, device
constexpr uint32_t ptr_opt_default = 0x08;      // the default printer
constexpr uint32_t ptr_opt_keep = 0x10;         // keep the current printer, else the default
constexpr uint32_t ptr_opt_same_device = 0x20;  // with by_name: the device must be device_name
constexpr uint32_t ptr_opt_no_system = 0x40;    // default: not the print system's default, and
                                                // the description must match too
constexpr uint32_t ptr_opt_say_missing = 0x80;  // with by_name: say when no printer has it
