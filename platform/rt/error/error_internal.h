// What the files of the error library share: the log, the scripted answers and the back-end.
#pragma once
#include <string>

#include "rt/error.h"

struct PWS;

void err_log(msg_kind kind, uint32_t flags, const char *text, const char *answer);
msg_backend_fn err_backend();
// Logs what as unanswered and runs the failure hook (or aborts without one).
void err_fail(const char *what);
// The next scripted answer for question: 1 taken, 0 none left, -1 meant for another question
// (the failure hook already ran).
int err_take_script(const char *question, std::string *answer);
void err_wipe(std::string *s);
// Notes a message in the calling thread's state block, when it has one.
void err_note_message(uint32_t flags, const char *text);
// Puts up the help window of the calling thread's current prompt (help_window.cpp): nonzero
// when it is up.
int32_t err_help_window();
// The calling thread's work space, found through the thread table as the export preamble finds
// it (this library stands below sysbase and so does not ask the trace frame); null when none.
PWS *err_thread_pws();
// The driver's answer when the calling thread's work space is driven and its question is to
// take it (a window is up, or headless nothing is scripted): true with *answer set.
bool err_driven_answer(std::string *answer);
// Logs a question its driver answered: the question with the answer, then the driven note.
void err_log_driven(msg_kind kind, uint32_t flags, const char *question, const char *answer);
