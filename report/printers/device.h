// Printer devices: once a printer is chosen and its definition loaded into printer_state, it
// is turned into a device the report run time can draw on: the page measured in lines and
// columns, our device-settings block built from the definition, the device context made
// through the printer's driver and checked against the paper, and the margins read from it.
#pragma once
#include <cstdint>

#include "report_blocks.h"

struct PWS;

// Paper codes of the device settings (the ones this library names; the table has more).
constexpr int16_t ptr_paper_letter = 1;
constexpr int16_t ptr_paper_own = 256;  // a size of the user's own, given by length and width

// device_flags bits of printer_state.
constexpr uint16_t ptr_dev_hires = 0x1;      // the device prints 300 dots per inch or more
constexpr uint16_t ptr_dev_landscape = 0x8;  // landscape is in effect

// Printable size against the device's physical size: both differ by at most this many tenths
// of a millimetre.
constexpr int32_t ptr_fit_slack = 200;

// What a device context tells of its device.
struct ptr_device_caps {
  int32_t dpi_x, dpi_y;          // dots per inch across and down
  int32_t horz_size, vert_size;  // physical size, tenths of a millimetre
  int32_t offset_x, offset_y;    // unprintable offsets, device dots
};

// One paper bin of a driver.
struct ptr_bin {
  char name[25];   // the driver's bin name (24 characters)
  int16_t number;  // its bin number for ptr_devmode::default_source
};

// A printer driver: what the device steps ask of the printer. Entries may not be null.
struct ptr_driver {
  // The printer's current settings into mode -> 1, 0 when the driver has no such printer.
  int32_t (*read_mode)(const char *device, ptr_devmode *mode);
  // Brings mode to what the printer can do (the driver's check of a device mode).
  void (*check_mode)(const char *device, ptr_devmode *mode);
  // The printer's paper bins into out (at most max) -> how many.
  int32_t (*bins)(const char *device, ptr_bin *out, int32_t max);
  // A device context for the printer with mode (null = the printer's own settings) -> null
  // when it cannot be made. The context is the caller's until delete_dc.
  void *(*create_dc)(const char *device, const ptr_devmode *mode);
  void (*delete_dc)(void *dc);
  // What the context tells -> 1, 0 for an unknown context.
  int32_t (*caps)(void *dc, ptr_device_caps *out);
};

// How ptr_select chose the printer that ptr_device_steps turns into a device.
struct ptr_choice {
  int16_t list_index;      // the chosen printer_list entry (cur_printer)
  int16_t from_pick_list;  // 1 when the user picked it from a pick list
  // Opens the entry's printer into ps (printer_handle, printer_info) -> 1 when open. Null:
  // the printer is opened by its device name.
  int32_t (*open_printer)(PWS *w, printer_state *ps, int16_t list_index);
  // Fills the set-up screen again from the current printer. Null: nothing.
  void (*refill_setup)(PWS *w);
};

// The printer list as the device side reaches it; the list's owner (printer_list.cpp) fills
// the entries when the library loads. An empty entry does nothing (paper: no list, 0).
struct ptr_list_access {
  // The current printer's index (cur_printer), 0 none.
  int16_t (*current)();
  // Paper length and width of the entry (fields 13 and 14) -> 1, 0 when there is no list.
  int32_t (*paper)(int16_t list_index, int32_t *length, int32_t *width);
  // Stores the settled margins (hundredths of an inch) in the entry's fields 8, 10, 9, 11.
  void (*store_margins)(int16_t list_index, int16_t top, int16_t bottom, int16_t left,
                        int16_t right);
};

extern "C" {

// Drivers and the printer list
//
// The driver the device steps use; null puts back the printer back-end's (the print-job
// layer's: CUPS and the file printers; a fixture back-end's own). Process-wide: set it before
// selections run.
void ptr_set_driver(const ptr_driver *driver);
const ptr_driver *ptr_driver_now();
// The print-job layer's driver: CUPS queues and the file and PDF printers. Its contexts are
// made on the printer's own paper (the layer takes no size or orientation yet), and it takes
// no copies, so that the report run time prints them.
const ptr_driver *ptr_print_job_driver();
void ptr_set_list_access(const ptr_list_access *access);  // null empties them
ptr_list_access ptr_list_access_now();

// The device steps
//
// Run by ptr_select after it chose choice->list_index, loaded the entry into ps and set the
// report font: measures the page, and when ps->want_dc is 1 opens the printer, builds the
// device settings, makes ps->hdc_printer, reads the offsets, settles the margins and
// measures the page again. w is the work space ps belongs to. -> 1 when the printer is
// usable, 0 when not (no hdc_printer then).
int32_t ptr_device_steps(PWS *w, printer_state *ps, const ptr_choice *choice);
// Deletes the work space's device context, when it is its own.
void ptr_drop_device(PWS *w, printer_state *ps);

// Pieces of the steps
//
// Paper code for a paper of width x length (hundredths of an inch): ptr_paper_own when no
// code has that size.
int16_t ptr_paper_code(int32_t width, int32_t length);
// Paper name (a list text; case does not count) -> width and length in hundredths of an
// inch, both 0 for a name that names no paper.
void ptr_paper_size(const char *name, int32_t *width, int32_t *length);
// Hundredths of an inch -> tenths of a millimetre.
int32_t ptr_tenths_mm(int32_t hundredths);
// Builds the settings from ps into mode, which holds the driver's current ones: paper (when
// the driver takes one) from ps's paper, quality, orientation, bin and copies. bins are the
// driver's (count of them). Sets ptr_dev_landscape in ps and, when the driver prints the
// copies, leaves ps->copies 1 and *copies_wanted 1 -> 1 then, else 0.
int32_t ptr_build_mode(printer_state *ps, ptr_devmode *mode, const ptr_bin *bins, int32_t count,
                       uint16_t *copies_wanted);
// The bin number a paper-bin text selects among bins: a name equal (trimmed, case blind) to
// the text before "[[", else the number after "[[", else fallback.
int16_t ptr_bin_number(const char *paper_bin, const ptr_bin *bins, int32_t count, int16_t fallback);
// 1 when a device of physical size vert x horz fits the printable length x width (all
// tenths of a millimetre); in landscape the device's sides are swapped against the paper's.
int32_t ptr_size_fits(int32_t vert, int32_t horz, int32_t length, int32_t width, int32_t landscape);
// Settles the margins against the device's offsets: -1 prints from the paper's edge (0), 0
// takes the offset.
void ptr_settle_margins(printer_state *ps);
// Lines x 100 and columns x 100 of the printable page from paper, margins, orientation,
// lines per inch and pitch (the first measure, before the device is known).
void ptr_measure_page(printer_state *ps);

}  // extern "C"
