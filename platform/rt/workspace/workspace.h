// The work-space library beyond common/pws.h: the lock over the links between work spaces, and
// a service's initialiser run for a block still missing. It lies below the record engine, the
// screen and the input libraries, which all link it; what it calls in them is in upper.h.
#pragma once
#include "pws.h"

// Holds the work-space lock (re-entrant) while the links between work spaces (the list, parent
// and child) are walked outside this library: the reaper and CreatePWS change them under it.
struct pws_links_guard {
  pws_links_guard();
  ~pws_links_guard();
  pws_links_guard(const pws_links_guard &) = delete;
  pws_links_guard &operator=(const pws_links_guard &) = delete;
};

extern "C" {

// Runs the initialiser of a service library for the calling thread's work space (registered,
// linked (upper.h) or by name, as a new work space would): for a lower library that finds a
// block still missing.
void pws_init_service(int service);

}  // extern "C"
