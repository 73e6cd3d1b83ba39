// Printing a filed document through a report program: the program started by name under its
// screen, the choices typed into it, the print key with its question answered, and the close
// key, each wait with a deadline so that a program that never comes up or never closes does
// not hold the document's screen. The orders, the quotations and the invoice print this way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// One step typed into the report program's screen before it prints: a key code, or a text.
struct doc_print_step {
  uint16_t key;      // key code (common/input.h); 0: type text
  const char *text;  // typed when key is 0
};

// A print run. The caller has put the document's number where the program reads it (the
// work space's last-document keys) before the call.
struct doc_print_run {
  const char *program = nullptr;          // the report program, "zrk115"
  const char *screen = nullptr;           // the screen it runs under, "ZRK115"
  const doc_print_step *steps = nullptr;  // typed in order before the print key
  size_t step_count = 0;
  std::function<void()> fill;  // may be empty; runs with the program's work space current
  uint32_t settle_ms = 0;      // a pause after its window closed
};

// Runs the program from the calling thread's work space (its own screen, which it makes
// current again before it returns) and prints through it: fill, the steps, F3, "Y" when the
// program asks, F9, then waits until its window closed. A report the program sends to the
// screen is the user's to read: its preview takes his keys, with no deadline, until he closes
// it (the program then closes by itself). The program's work space is held
// (its use count raised) from the moment it is found until the call returns, on every way out.
// drive_ok, or the scr_drive_result of what did not happen; a program that did not start or
// did not close is said to the user.
int32_t doc_print_through(const doc_print_run &run);

// The deadline of each wait of a print run, in milliseconds (0: the screen library's default).
// The same for every work space of the process; tests shorten it.
void doc_print_set_deadline(uint32_t ms);
uint32_t doc_print_deadline();

// The print runs of filed sales invoices, one for each of the "PIM" letters in kinds, in this
// order: '8' the invoice form ("zrk115"), '9' the picking list and 'A' the packing slip
// ("zrk155"). Each prints the invoices first to last, which the program reads from the work
// space's last-document keys (put there before every run). receipt, when given, prints in place
// of the form (a receipt-printer station's). The work space is current again afterwards.
struct PWS;
void doc_print_invoices(PWS *w, const std::string &kinds, const std::string &first,
                        const std::string &last, const std::function<void()> &receipt = {});
