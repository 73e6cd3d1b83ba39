// What the handlers of the list share inside the module.
#pragma once
#include <cstdint>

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
// The detail prompts of the current row.
void ob_show_order_lines(PWS *w, ordbatch_block *b);

// Completes the empty parts of line `line` of the order record in memory (it is not written):
// its description, price level, unit price (unless the price lock is set), sales account and
// tax letter, from its item, the customer's special price and discount, and the defaults.
// The block's special price text is left as the line's (empty, the special price, or "1" when a
// special gave the line its price level).
void ob_complete_order_line(memory_module *order, PWS *w, int16_t db, int32_t line);
