// What the work-space library calls in the libraries above it. Like every upper.h, it declares
// the calls a library makes into libraries it may not link (they lie above it) as entries, which
// those libraries fill when they load; an entry left empty does nothing.
#pragma once
#include "pws.h"

// Filled by the drawing library when it loads.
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
// What a service library above this one lets go of when a work space ends (what its block holds
// outside the work space's heap: an open printer, a device context), set and cleared as its
// initialiser is. DestroyPWS calls it with the work space, once nothing can take it up again
// and before its heap and its blocks go. Null clears it.
typedef void (*pws_release_fn)(PWS *pws);
void pws_set_linked_release(int service, pws_release_fn release);

}  // extern "C"
