// What the screen library calls in the libraries above it. The input library (which draws with
// this library's device contexts, pens, fonts and colours) fills its entries when it loads; the
// printers library and the report run time fill theirs. Until an entry is filled it does
// nothing and gives 0, as a screen without keyboard, help or measuring would.
#pragma once
#include <cstdint>

#include "input/auto_keys.h"
#include "input/caret.h"
#include "input/entry.h"
#include "input/help.h"
#include "input/key_wait.h"
#include "input/markup.h"

// Filled by the input library.
struct scr_input_entries {
  decltype(&::input) input;                          // a field's input
  decltype(&::wait_for_key) wait_for_key;            // the next key
  decltype(&::jiggle_mouse) jiggle_mouse;            // a mouse move that wakes the waits
  decltype(&::help) help;                            // the current prompt's help window
  decltype(&::unhelp) unhelp;                        // takes a help or message box down
  decltype(&::measure_text) measure_text;            // width of a text in a font
  decltype(&::measure_text_xyz) measure_text_xyz;    // the same in a text-position block's font
  decltype(&::print_text_xyz) print_text_xyz;        // paints a text with its markup
  decltype(&::markup_set_hooks) markup_set_hooks;    // the markup renderer's drawing hooks
  decltype(&::put_auto_spec_key) put_auto_spec_key;  // queues an automatic special key
  decltype(&::put_auto_data) put_auto_data;          // queues an automatic text
  decltype(&::put_auto_wait) put_auto_wait;          // waits until the queue is read
  decltype(&::SetCursorInput) SetCursorInput;        // the cursor shown over the field box
  decltype(&::ShowCaretInput) ShowCaretInput;        // shows or hides the field box's caret
};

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
void scr_set_input_entries(const scr_input_entries *entries);
const scr_input_entries &scr_input();
void scr_set_printer_entries(const scr_printer_entries *entries);
const scr_printer_entries &scr_printers();
void scr_set_report_entries(const scr_report_entries *entries);
const scr_report_entries &scr_report();
// True once the report run time filled its entries.
bool scr_report_present();

}  // extern "C"
