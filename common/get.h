// The lookup library's exports (`get`): customer, vendor, employee, account and inventory
// lookups and their search-help screens. It keeps no ordinal table of its own yet: its one
// export is the work-space start that the work-space library runs by name.
#pragma once

extern "C" {

// Per-work-space start: makes the calling work space's block when it has none (and logs the
// version once), then reads the lookup switches from the settings on every call.
void ini_G_get();

}  // extern "C"
