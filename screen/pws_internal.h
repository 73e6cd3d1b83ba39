// Between the work-space files of the screen library.
#pragma once

// Runs the service libraries' initialisers for a new work space without parent, in their fixed
// order (pws_blocks.cpp).
void pws_run_initialisers();

// Holds the work-space lock (re-entrant) while the links between work spaces (the list, parent
// and child) are walked outside pws.cpp: the reaper and CreatePWS change them under it.
struct pws_links_guard {
  pws_links_guard();
  ~pws_links_guard();
  pws_links_guard(const pws_links_guard &) = delete;
  pws_links_guard &operator=(const pws_links_guard &) = delete;
};
