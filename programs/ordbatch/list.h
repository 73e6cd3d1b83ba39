// What the handlers of the list share inside the module.
#pragma once
#include <cstdint>
#include <string>

#include "common/pws.h"
#include "ordbatch.h"
#include "ordbatch_block.h"

// The work space's block, null before `ini_G_ordbatch` made it.
ordbatch_block *ob_block(PWS *w);
// The System Defaults record the process holds (null until read, and after `quit`).
memory_module *ob_defaults();
// Puts text into line 1 of prompt p of the running screen (p 0: nothing).
void ob_put(uint16_t p, const char *text);

// The list window (the rows shown, the current one lit).
void ob_show_list_page(PWS *w, ordbatch_block *b, int32_t display_line);
void ob_highlight_list_line(PWS *w, ordbatch_block *b);
// The detail prompts of the current row; a line whose item needs a serial number or lot and has
// none asks whether to pick them now.
void ob_show_order_lines(PWS *w, ordbatch_block *b);
// Picks the serial numbers and lots of the detail line w->cur_line from its item's records:
// those marked fill the line and new lines below it; the cursor's line ends on the last line
// filled (on the line itself when none was).
void ob_pick_serials(PWS *w, ordbatch_block *b);

// Completes the empty parts of line `line` of the order record in memory (it is not written):
// its description, price level, unit price (unless the price lock is set), sales account and
// tax letter, from its item, the customer's special price and discount, and the defaults.
// The block's special price text is left as the line's (empty, the special price, or "1" when a
// special gave the line its price level).
void ob_complete_order_line(memory_module *order, PWS *w, int16_t db, int32_t line);

// Element `element` of a field's text alone (fld_text gives the rest of the field with it).
std::string ob_text(memory_module *r, int16_t field, int16_t element);

// The list window's lines: how many the screen shows ("LD"'s lines, read once), the row on the
// first of them, and one line filled from its row (emptied past the last row).
int32_t ob_window_lines(PWS *w, ordbatch_block *b);
int32_t ob_first_shown(const ordbatch_block *b);
void ob_fill_list_line(PWS *w, ordbatch_block *b, int32_t display_line, int32_t row);
// The window moves by one line: direction > 0 down (the last line filled), < 0 up (the first
// line filled), 0 the last line filled again.
void ob_scroll_list(PWS *w, ordbatch_block *b, int32_t direction);
// The name of row `row`'s customer (its name record's field 2), "" when it cannot be read.
std::string ob_customer_name(PWS *w, memory_module *screen, int32_t row);
// The status line of the current row: its order number, date, name and first description.
std::string ob_status_text(const ordbatch_block *b);
// While the detail-changed flag is set: the detail prompts go back into the current row.
void ob_save_order_lines(PWS *w, ordbatch_block *b);
// Sorts rows 1 to the row count by their customers' sort texts; rows without a customer stay.
void ob_sort_rows(PWS *w, ordbatch_block *b, memory_module *screen);

// Where a test presses the interrupt key while the list is filed: before row `row` is filed
// (0: never).
void ob_set_interrupt_before(int32_t row);
