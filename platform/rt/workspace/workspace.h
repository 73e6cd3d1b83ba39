// The work-space library beyond common/pws.h: the lock over the links between work spaces, and
// the hooks through which it reaches the libraries above it. It lies below the record engine,
// the screen and the input libraries, which all link it; an upper library fills the hooks when
// it loads, and a hook left empty does nothing.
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

// What the work-space library calls above it (the drawing library fills it when it loads).
struct pws_hooks {
  void (*new_pws)(PWS *pws);  // gives a new work space the colour sets in force
};

extern "C" {

// Hooks (copied whole; null clears them). pws_hooks_now copies out the hooks in force.
void pws_set_hooks(const pws_hooks *hooks);
void pws_hooks_now(pws_hooks *out);

// The initialiser of a service library above this one (lookups, printers, transactions), set
// when it loads and cleared when it goes: it stands where this library would call it by name,
// so emptying the registry (pws_register_service) leaves it in place. Null clears it.
void pws_set_linked_init(int service, pws_init_fn init);
// Runs the initialiser of that service for the calling thread's work space (registered, linked or
// by name, as a new work space would): for a lower library that finds a block still missing.
void pws_init_service(int service);
// What a service library above this one lets go of when a work space ends (what its block holds
// outside the work space's heap: an open printer, a device context), set and cleared as its
// initialiser is. DestroyPWS calls it with the work space, once nothing can take it up again
// and before its heap and its blocks go. Null clears it.
typedef void (*pws_release_fn)(PWS *pws);
void pws_set_linked_release(int service, pws_release_fn release);

}  // extern "C"
