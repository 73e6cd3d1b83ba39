// Between the files of the work-space library.
#pragma once

// Runs the service libraries' initialisers for a new work space without parent, in their fixed
// order (pws_blocks.cpp).
void pws_run_initialisers();
