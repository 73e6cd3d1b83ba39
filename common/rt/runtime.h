// The script run time's services (`runtime`) that the screen programs call.
#pragma once
#include <cstdint>

extern "C" {

// Shows text as the running screen's status (progress, a notice) while the work goes on: each
// status replaces the one before. Headless it goes to the message log (msg_kind_status).
void rt_status(const char *text);

}  // extern "C"
