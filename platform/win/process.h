// Starting outside programs (by an argument vector, never through a shell) and the special
// folders that the run time asks the shell for.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/win/file.h"    // win_ok, win_err_*
#include "platform/win/thread.h"  // win_wait_timeout, win_wait_infinite

// Special folders.
enum win_folder {
  win_folder_documents = 1,  // XDG documents folder, else ~/Documents
  win_folder_app_data = 2,   // XDG data home, else ~/.local/share
  win_folder_config = 3,     // XDG config home, else ~/.config
  win_folder_temp = 4,       // TMPDIR, else /tmp
  win_folder_home = 5,       // HOME
};

extern "C" {

// Starting programs.
// Starts argv[0] (searched on PATH when it has no '/') with argv; *pid gets the process id.
// Returns win_ok or a win_err_* code. Never runs a shell.
int win_spawn(const char *const argv[], int *pid);
// Waits for a started process; ms 0xFFFFFFFF = for ever. win_ok with its exit status, or
// win_wait_timeout. A process ended by a signal has status 128 + the signal's number. A pid
// that is not a child of this process (or already waited for) gives win_err_invalid.
int win_process_wait(int pid, uint32_t ms, int *exit_status);

// Special folders.
// The folder's path (no trailing '/') into out; win_ok, or win_err_invalid when out is short.
// XDG variables holding a relative path are ignored. The documents folder is XDG_DOCUMENTS_DIR,
// else the one named in the user's user-dirs.dirs, else ~/Documents. HOME unset or empty falls
// back to the user's entry in the password database.
int win_special_folder(win_folder which, char *out, size_t size);

}  // extern "C"
