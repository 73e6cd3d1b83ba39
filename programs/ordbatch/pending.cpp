// Parts of the list that do nothing yet: the screen may name these handlers before they are
// built, and the built ones call the display routines.
#include "list.h"

void ob_file() {}
void ob_number() {}
void ob_amount() {}
