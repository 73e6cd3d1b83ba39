// Between the files of the work-space library.
#pragma once
#include "pws.h"

// Runs the service libraries' initialisers for a new work space without parent, in their fixed
// order (pws_blocks.cpp).
void pws_run_initialisers();

// Runs the releases the service libraries above this one set (pws_set_linked_release) for a
// work space being destroyed (pws_blocks.cpp).
void pws_run_releases(PWS *w);
