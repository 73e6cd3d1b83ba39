// Printer selection inside the printers library: one ptr_select call's state, and the parts
// of it that its files share (the pick list, opening and measuring, loading an entry, the
// choice applied).
#pragma once
#include <cstdint>
#include <string>

#include "printers.h"
#include "pws.h"

// Trace numbers of the selection's parts.
namespace ptr_trace {
constexpr uint16_t entry = 650;  // every export's entry
constexpr uint16_t select = 517;
constexpr uint16_t open_device = 518;
constexpr uint16_t load_entry = 520;
constexpr uint16_t sort_list = 522;
constexpr uint16_t lookup = 528;  // getprinter, PrinterDirectory
}  // namespace ptr_trace

// One ptr_select call.
struct ptr_run {
  PWS *w;
  printer_state *ps;
  char *text;        // the caller's buffer: in the name, out the chosen printer's text
  uint32_t options;  // ptr_opt_* bits
  int pick_mode;     // 0 one-column list, 1 the set-up screen's list, 2 a lookup's list
};

// The work space's block, made when missing (null without memory).
printer_state *ptr_block(PWS *w);

// The pick list (the list's lock held; the lock is let go while the user chooses) -> 1 when
// a printer was chosen and the choice goes on, 0 when the selection ends with result 0.
int ptr_pick_list(ptr_run &r);
// Applies the choice of cur_printer to the work space (the list's lock held), ending with the
// device steps (device.h) -> the result.
int32_t ptr_apply_choice(ptr_run &r);
// Opens the printer of list entry index into the block, measuring an entry that is not a saved
// definition -> 1, or 0 after its message.
int ptr_open_device(ptr_run &r, int index);
// Loads the current entry into the block and the work space's print words; under the set-up
// screen into its parent's block too.
void ptr_load_entry(PWS *w, printer_state *ps);

// Texts
void ptr_copy(char *dst, size_t room, const std::string &src);
std::string ptr_upper(std::string s);
bool ptr_same_nocase(const std::string &a, const std::string &b);
// The running screen's text of prompt n (line 1).
std::string ptr_prompt_text(int16_t prompt);
