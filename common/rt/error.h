// Messages and questions (`error`): boxes when a window back-end is installed; headless (the
// default, and every test) an in-process log that tests read, with questions answered from a
// scripted queue. A question with nothing scripted is a loud failure, never a default.
#pragma once
#include <cstdint>

#include "msg_styles.h"
#include "texts.h"

// Texts are Windows-1252 and are kept exactly as given: byte 0xFE (text_sep_line) and '\r'
// break lines.

// The flag word of every message and question: the bits of rt/msg_styles.h. The library reads
// msg_input_hidden and msg_help_box; every other bit is passed on to the back-end untouched.

struct PWS;
struct memory_module;

// The help window of a work space (the data of the module at PWS help_window, written by this
// library, copied in and out with memcpy). Whoever takes the window down copies the saved area
// back from save_dc at x, y, width, height, frees the owned modules and releases both contexts
// and their pictures (select the old picture back, destroy the picture, destroy the context).
struct msg_help_window {
  int32_t reserved0[2];     // 0: zero
  int32_t x;                // 8: left, window pixels
  int32_t y;                // 12: top
  int32_t width;            // 16
  int32_t height;           // 20
  int32_t reserved24[5];    // 24: zero
  void *draw_dc;            // 44: memory context the window is drawn in (gfx_dc)
  void *save_dc;            // 48: memory context holding the screen area under the window
  void *draw_bitmap;        // 52: picture selected into draw_dc (gfx_picture)
  void *save_bitmap;        // 56: picture selected into save_dc
  void *draw_old;           // 60: what draw_dc had selected before
  void *save_old;           // 64: what save_dc had selected before
  int32_t prompt;           // the prompt whose help it shows
  int32_t reserved[3];      // zero
  memory_module *owned[3];  // 80, 84, 88: modules owned by the window (null = none)
};

// The scripted answer that stands for the user pressing Esc.
constexpr char msg_cancel[] = "\x1b";

// What a request or a log entry is.
enum msg_kind : int {
  msg_kind_show = 1,         // msg_show, msg_show_at
  msg_kind_box = 2,          // msg_box_at: stays up until removed
  msg_kind_status = 3,       // msg_status: stays up while work goes on
  msg_kind_ask = 4,          // msg_ask: yes or no
  msg_kind_choose = 5,       // msg_choose: yes, no or a choice code
  msg_kind_input = 6,        // msg_input: a typed answer
  msg_kind_pick_file = 7,    // a file name (sysbase's file picker)
  msg_kind_pick_row = 8,     // a row of a pick list (database)
  msg_kind_exception = 9,    // msg_exception
  msg_kind_version = 10,     // msg_version (kept in the version list, not in the log)
  msg_kind_unanswered = 11,  // a question that found no answer (logged after the question)
  msg_kind_driven = 12,      // a question its driver answered (logged after the question)
};

// One request as the window back-end receives it.
struct msg_request {
  msg_kind kind;        // what is shown or asked
  uint32_t flags;       // the caller's flag word
  const char *text;     // message, question or prompt
  int32_t row;          // place; row and column 0 = the default place
  int32_t column;       // place
  const char *allowed;  // msg_input: characters the answer may hold ("" = any)
  char *answer;         // input, file pick: edited in place; null for the other kinds
  int32_t max;          // characters answer may hold
};

// The back-end answers a request: for ask and choose the result (nonzero = yes, or a choice
// code); for input, file and row picks 1 = answered, 0 = cancelled. Shows return 0.
typedef int32_t (*msg_backend_fn)(msg_request *request);

// Called when a question finds no scripted answer (or not the one scripted for it). Tests make
// it fail the test; without a hook the process prints what and aborts.
typedef void (*msg_failure_fn)(const char *what, void *context);

extern "C" {

// Telling the user
void msg_show(uint32_t flags, const char *text);
// more1 and more2 are further texts shown with it (null or "" = none).
void msg_show_at(uint32_t flags, int32_t row, int32_t column, const char *text, const char *more1,
                 const char *more2);
// Nonzero when the box went up. With flags msg_help_box it puts up the help window of the
// calling work space's current prompt instead (text and place are not used): 0 when that prompt
// has no help text or there is no window to draw on.
int32_t msg_box_at(uint32_t flags, const char *text, int32_t row, int32_t column, const char *more1,
                   const char *more2);
// mode 1 keeps the box up until it is removed; 0 replaces it at the next status.
void msg_status(const char *text, int32_t row, int32_t column, int32_t mode);

// Asking the user
int32_t msg_ask(uint32_t flags, const char *question, int32_t row, int32_t column);  // 1 yes, 0 no
// 1 yes, 0 no, or the choice code the user picked.
int32_t msg_choose(uint32_t flags, const char *question, int32_t row, int32_t column);
// Edits answer in place: max is the number of characters answer may hold. Characters outside
// allowed ("" or null = any; letters compared case-blind) are not taken. 1 = answered,
// 0 = cancelled or unanswered (answer then unchanged).
int32_t msg_input(uint32_t flags, const char *prompt, int32_t row, int32_t column, char *answer,
                  const char *allowed, int32_t max);

// Reports and logs
// Reports an exception that a thread's filter caught; returns the filter's decision (1 = run
// the handler: the thread ends or goes on as its filter says).
int32_t msg_exception(uint32_t code, const void *exception_pointers);
// Logs a program's version the first time that program (case-blind) reports it.
void msg_version(const char *version, const char *program);
// Makes the library's state block in the calling thread's work space (once, from the work
// space's private heap).
void ini_G_error();
// Messages shown from the calling thread's work space since its block was made.
uint32_t err_shown_count();

// For the other libraries: asks a question of the given kind and takes the answer text into
// out (max characters). 1 = answered; 0 = cancelled, or unanswered (the failure hook ran).
int32_t msg_answer(msg_kind kind, uint32_t flags, const char *question, char *out, int32_t max);

// Window back-end: null goes back to headless.
void msg_set_backend(msg_backend_fn backend);

// Versions logged by msg_version, in the order the programs first logged them ("GET 12.2(F)"):
// a list of its own, apart from what the user was shown or asked, kept for the whole process.
int32_t msg_version_count();
const char *msg_version_text(int32_t i);  // "" when i is out of range

// Headless log. Texts are kept as given; the answer of a hidden input is never kept. Pointers
// stay valid until msg_log_clear (the log keeps the newest 20,000 entries).
int32_t msg_log_count();
msg_kind msg_log_kind(int32_t i);
uint32_t msg_log_flags(int32_t i);
const char *msg_log_text(int32_t i);     // "" when i is out of range
const char *msg_log_answer(int32_t i);   // the answer taken; "" for shows and hidden inputs
int32_t msg_log_find(const char *part);  // index of the last entry whose text holds part, or -1
void msg_log_clear();

// Scripted answers, taken first in, first out by every question. An expected part makes the
// answer fit only a question whose text holds it; any other question then fails loudly.
// Answers: msg_ask "Y"/"yes"/"1" or "N"/"no"/"0"; msg_choose those or a choice code in decimal;
// msg_input the typed text; a file pick the file name; a pick list the row number (1 = first
// row, 0 = none chosen). msg_cancel stands for Esc: it cancels an input or a pick and says no.
void msg_script_answer(const char *answer);
void msg_script_expect(const char *question_part, const char *answer);
int32_t msg_script_pending();  // answers not yet taken
void msg_script_clear();
void msg_set_failure_hook(msg_failure_fn hook, void *context);
// For the other libraries: an answer that does not fit what was asked. Logged as unanswered
// and handed to the failure hook, as a missing answer is.
void msg_script_fault(const char *what);

// Questions of a driven work space: no one watches a screen that another thread drives, so
// while msg_drive_begin holds for pws, a question asked with pws as the thread's own work space
// takes the driver's answer (null: "N") at once, in a window too: yes/no and choices parse it as
// a scripted answer, inputs and picks are cancelled. It is logged with that answer, and a
// msg_kind_driven entry with the question follows. Headless, a scripted answer waiting still
// goes first. Begins nest: the last answer counts until its end.
void msg_drive_begin(const PWS *pws, const char *answer);
void msg_drive_end(const PWS *pws);
int32_t msg_driven(const PWS *pws);  // nonzero while pws is driven

}  // extern "C"
