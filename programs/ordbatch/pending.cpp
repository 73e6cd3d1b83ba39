// Parts of the list that do nothing yet: the screen may name these handlers before they are
// built, and the built ones call the display routines.
#include "list.h"

void ob_file() {}
void ob_number() {}
void ob_amount() {}
void ob_move() {}
void ob_toggle() {}
void ob_leave_hilited() {}
void ob_resort() {}
void ob_mouse_click() {}
void ob_stayfield() {}

void ob_show_list_page(PWS *, ordbatch_block *, int32_t) {}
void ob_highlight_list_line(PWS *, ordbatch_block *) {}
void ob_show_order_lines(PWS *, ordbatch_block *) {}
