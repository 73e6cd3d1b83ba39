// Site routines (`sitecode`): the routines a site of its own has in place of a program's usual
// steps, reached by name through sysbase: sb_call_export("sitecode", routine, ""). A routine
// the table does not hold is refused with a message ("Site routine ... is not available").
//
// The table: "bldpo_ashcombe" (filing a purchase order at ASHCOMBE) and "display_ashcombe"
// (showing one there). Nothing says what those sites' routines do: both do nothing and
// answer 0.
#pragma once
#include <cstdint>

extern "C" {

// Registers the table with sysbase (done when the library loads): sb_ok, or why not.
int32_t site_register();

}  // extern "C"
