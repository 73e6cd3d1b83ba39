// The invoice's line range: the columns of one line of the list, from the first line prompt to
// the last. Every step that inserts, removes or walks lines goes through it, so that each
// column of a line moves with the others and no column slips against the rest.
#pragma once
#include <cstdint>

#include "billing.h"

// The first and the last prompt of a line (0, 0 when the screen has no line list). On a screen
// that couples its line prompts (the "QO" prompt's group) they are the group's columns, scroll
// bars aside; otherwise the span of every column the invoice's steps name: "QO" to "TX", the
// item's links "IN" to "IN"+5, the sales account "AC" to "AC"+4 and "QO" to "HI"+4.
struct si_line_columns {
  uint16_t first;
  uint16_t last;
};
// w is the calling thread's work space; the prompts are those of its running screen.
si_line_columns si_line_range(PWS *w, const si_block *b);

// Something (a text or a nonzero 64-bit value) stands on the line in one of its columns.
bool si_line_in_use(PWS *w, const si_block *b, int16_t line);
// The last line in use, 0 when the list is empty.
int16_t si_last_line(PWS *w, const si_block *b);
// Opens an empty line after `line` (0: at the top); the lines below move down one.
void si_line_insert_after(PWS *w, const si_block *b, int16_t line);
// Opens a copy of `line` after it, texts and 64-bit values alike; the lines below move down.
void si_line_copy_after(PWS *w, const si_block *b, int16_t line);
// Removes the line; the lines below move up one.
void si_line_delete(PWS *w, const si_block *b, int16_t line);
