// The point of sale's totals and tender list: the subtotal, tax and grand total of the
// point-of-sale screen, and at the tender prompt the change and the amount due. The tender
// handler `by` and the point-of-sale line handling run them after every change that can move
// a total.
#pragma once

#include "pws.h"

// Totals of the point-of-sale screen of w, the calling thread's own work space (its running
// screen's prompts are read). Left at another prompt than "TEN", a changed total resets the
// tender list to the new total (approved card tenders stay); at "TEN" the tenders give the
// change ("CD") or the amount due ("TT", with its receivables account in "TN").
void pos_totals(PWS *w);
