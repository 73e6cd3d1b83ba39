// The printers library's exports (`printers`): printer definitions, printer set-up and the
// point-of-sale devices, opened per work space. It keeps no ordinal table of its own yet: these
// are the calls the other libraries make by name.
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
// text back (at least 260 bytes); options are the selection mode bits; the last two words are
// not read. -> 1 when a printer is selected and usable, 0 when not (a nested call: 0 at once).
int32_t ptr_select(char *text, uint32_t options, uint32_t, uint32_t);

// Open printers
//
// Opens the printer of that name for the calling work space's output; null when name is empty
// or out of memory. The connection is the caller's until printer_close.
printer_conn *printer_open(const char *name);
// The name the printer was opened with ("" for null).
const char *printer_name(const printer_conn *printer);
void printer_close(printer_conn *printer);

}  // extern "C"
