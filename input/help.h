// Help windows: the prompt's help text shown in a window of its own beside the field, removed
// when the cursor leaves, and the window's area saved and put back around messages. The window
// itself is the error library's (msg_box_at with msg_help_box; msg_help_window in rt/error.h).
#pragma once
#include <cstdint>

extern "C" {

// Shows the current prompt's help; -> the message box result, 0 when nothing was shown.
int32_t help();
// Removes the calling thread's help window.
void unhelp();
// Does nothing (kept for callers that ask for it).
void rehelp();
// The help window's area saved (null when no help window is up or the copy cannot be made);
// restorehelp puts it back and frees it.
void *savehelp();
void restorehelp(void *saved);
// Shows prompt 1's help while the mouse is over a hot spot; -> the hot-spot result.
int32_t mousehelp();
// Passes both to msg_show unchanged.
void put_message(uint32_t flags, const char *text);

// Makes unhelp the navigation loop's help-window service (nav_services.unhelp). Runs when the
// input library loads; calling it again does no harm.
void help_install();

}  // extern "C"
