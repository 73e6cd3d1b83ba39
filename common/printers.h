// The printers library's exports (`printers`): the printer list and the selection, printer
// definitions, printer set-up and the point-of-sale devices, opened per work space. The library
// registers its ordinal table (ptr_exports) with sysbase under lib_printers when it loads.
#pragma once
#include <cstdint>

#include "report_blocks.h"

struct PWS;

extern "C" {

// Per-work-space state
//
// Makes the calling work space's printer_state block when it has none (logging the version
// once, and keeping an empty scratch record when the global word 3056 asks for one); returns
// at once when the block is there.
void ini_G_printers();
// Closes the printer that the calling work space's block holds open, if any.
void release_printer_driver();
// The same for the block of work space w (a work space that ends lets its printer go so).
void release_printers_of(PWS *w);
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

// The report run time's calls that selection and the device make (report font, page size,
// the report's printer set-up, destination set-up). The report run time is no lower library:
// the library above both (report_programs) fills these when it loads (copied; null removes
// them); an entry left empty does nothing, and get_report_font then gives "ARIAL" and 12.
struct ptr_report_calls {
  void (*set_report_font)(const char *font, uint32_t size, const char *output_name);
  uint16_t (*get_report_font)(char *font, uint16_t *size);
  void (*set_orig_pagesize)();
  void (*set_pagesize)(uint32_t length, uint32_t width);
  void (*rpt_setup)(const char *destination);
  void (*get_pagesize)(uint32_t *length, uint32_t *width);
  int32_t (*setup_printer)(int32_t mode);  // the report's printer set up again -> its result
};
void ptr_set_report_calls(const ptr_report_calls *calls);

// The selected printer as a device (report/printers/device.h has the device steps)
//
// 1 when the calling work space's printer prints 300 dots per inch or more.
int32_t is_laser();
// 1 when landscape is in effect for the calling work space's printer.
int32_t is_landscape();
// Takes the current list entry's paper again, then a length (x100 when below 100; above
// 30000 the paper length x 100) and a width (x100 when below 300; above 800000 the paper width
// x 100) the report run time passes -> 0xfffe.
int32_t ptr_set_pagesize(int32_t length, int32_t width);
// Margins from the printer's unprintable offsets (hundredths of an inch).
void set_printer_margins(int16_t top, int16_t left);
// Copies of each page the report run time prints.
void set_copies(int16_t copies);
// Switch the running report to landscape and back: the print job is let go idle (its open
// document ended), the current printer selected again and the report's printer set up ->
// set_landscape: the set-up's result; reset_landscape: 0xfffe.
int32_t set_landscape();
int32_t reset_landscape();
// Makes the printer's device context again with copies in its device settings, when the
// driver prints copies and no document stays started -> 0 when the new context exists, else 1.
int32_t set_printer_copies(int16_t copies);
// Set-up screen, chosen from prompt 26's paper names: prompt 27 gets the paper's length and
// prompt 26 its width (hundredths of an inch; 0 for a name of no paper) -> 0xfffe.
int32_t papersize_listbox();

// The fonts screen ("PRINTER_FONTS"): on entry its prompts from the System Defaults record
// with a sample line of each font; after a font or size prompt that font's sample again; on
// filing the record written, the screen fonts and the report font set, the screen ended.
int32_t display_fonts();
int32_t file_fonts();
int32_t show_font();

// Point of sale
//
// Card credentials: kept by one holder of the process, never in a work space's block.
struct pos_card_credentials {
  char user_id[20];      // "CC USER ID"
  char password[20];     // "CC PASSWORD": for card processing only, never shown or logged
  char merchant_id[20];  // "CC MERCHANT ID"
};
// Reads this station's point-of-sale preferences and the card settings into the point-of-sale
// fields of w's printers block (w null: the calling thread's work space), opens the pole
// display's port and sets its line, and starts card processing again (pos_card_reset, then
// the card library's card_init).
void pos_setup(PWS *w);
// Card processing starts again: the credentials held are wiped, to be loaded when next needed.
void pos_card_reset();
// The card credentials into out, loaded from the company's settings when not held -> 1 when a
// user id and a merchant id are set. The caller wipes out (pos_card_forget) when done.
int32_t pos_card_load(pos_card_credentials *out);
void pos_card_forget(pos_card_credentials *credentials);
// The preferences text of the station for database db into out (max characters): the station
// setting "POS PREFS " and the database's file name, else the company's (System Defaults field
// 2 element 45 of defaults, which may be null).
void pos_read_prefs(int16_t db, memory_module *defaults, char *out, int32_t max);
// The point-of-sale fields of ps from a preferences text and the settings.
void pos_apply_prefs(printer_state *ps, const char *prefs_text, memory_module *defaults);
// Opens the pole display's port: only a character device, not through a link, never as the
// controlling terminal, held exclusively -> the handle, or -1 after saying why. A device this
// process holds open already gives the same handle.
intptr_t pos_open_pole_port(const char *name);
// Lets go of a handle pos_open_pole_port gave: the device is closed when its last holder lets
// go, what the line still sends given a moment first. A handle it did not give is left alone.
void pos_close_pole_port(intptr_t port);
// Sets the port's line from "baud 0xFE parity 0xFE data bits 0xFE stop bits" -> 1 when set.
int32_t pos_set_serial(intptr_t port, const char *settings);

// Open printers
//
// Opens the printer of that name for the calling work space's output; null when name is empty
// or out of memory. The connection is the caller's until printer_close.
printer_conn *printer_open(const char *name);
// The name the printer was opened with ("" for null).
const char *printer_name(const printer_conn *printer);
void printer_close(printer_conn *printer);
// Connections opened and not yet closed, in the whole process.
int32_t printer_open_count();

}  // extern "C"

// Characters of a pole-display line at most: the room of the lines last sent (pole_shown1,
// pole_shown2), so that a line kept always compares equal to the same line built again.
constexpr int16_t pos_pole_width_max = 41;

// Option bits of ptr_select.
constexpr uint32_t ptr_opt_auto = 0x02;         // choose without the pick list
constexpr uint32_t ptr_opt_by_name = 0x04;      // text names the printer: description, device
constexpr uint32_t ptr_opt_default = 0x08;      // the default printer
constexpr uint32_t ptr_opt_keep = 0x10;         // keep the current printer, else the default
constexpr uint32_t ptr_opt_same_device = 0x20;  // with by_name: the device must be device_name
constexpr uint32_t ptr_opt_no_system = 0x40;    // default: not the print system's default, and
                                                // the description must match too
constexpr uint32_t ptr_opt_say_missing = 0x80;  // with by_name: say when no printer has it
