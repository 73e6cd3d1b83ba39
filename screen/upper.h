// What the screen library calls in the libraries above it: the printers library and the report
// run time fill their entries when they load. Until an entry is filled it does
// nothing and gives 0, as a screen without printers or report output would.
// Like every upper.h, it declares the calls a library makes into libraries it may not link
// (they lie above it) as entries, which those libraries fill when they load.
#pragma once
#include <cstdint>

#include "pws.h"

// Filled by the printers library. The report run time (a library of the same layer) reaches
// the printer selection through these entries too.
struct scr_printer_entries {
  void (*release_printer_driver)();  // lets the work space's printer go
  void (*ini_G_printers)();          // makes the work space's printers block
  // Picks the work space's printer (common/printers.h): text in and out (260 bytes), option
  // bits -> 1 when one is selected and usable.
  int32_t (*ptr_select)(char *text, uint32_t options, uint32_t, uint32_t);
  void (*reset_landscape)();  // takes a landscape switch of the printers library back
};

// Filled by the report run time.
struct scr_report_entries {
  void (*show_locked_title)(int16_t redraw);  // the preview's locked title lines drawn again
  void (*close_work_space)(PWS *pws);         // its screen ended: the page printer is let go
};

extern "C" {

// Entries are copied (null clears them; an empty field stays a do-nothing). The getters give
// the entries in force, every field callable.
void scr_set_printer_entries(const scr_printer_entries *entries);
const scr_printer_entries &scr_printers();
void scr_set_report_entries(const scr_report_entries *entries);
const scr_report_entries &scr_report();
// True once the report run time filled its entries.
bool scr_report_present();

}  // extern "C"
