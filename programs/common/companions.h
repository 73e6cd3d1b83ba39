// The companion prompts of a document screen: for a document in a foreign currency each money
// prompt has a companion (its label with a '$' after it) showing the amount in home currency.
// The screen source gives a companion its place and keeps it hidden; a document in a foreign
// currency shows it. A line column whose cells the shown companions start inside (the
// description, as a rule) is narrowed to end where the first of them starts, and gets its width
// back when they go.
#pragma once

struct PWS;

// Shows (shown) or hides the companions of w's running screen that have a place on it, and
// repaints the screen when anything changed. w must be the calling thread's work space.
void doc_show_companions(PWS *w, bool shown);
