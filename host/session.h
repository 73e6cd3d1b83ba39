// The session harness: the host started headless in the test's own process on a company folder,
// screens opened by name in screen threads, typed into, run until they wait for input, their
// prompt values and records read, questions answered, screenshots taken, and a clean shutdown.
// Business behaviour is tested end to end through it (see host/README.md).
#pragma once
#include <cstdint>

struct PWS;
struct memory_module;

// How a session types into its screens. Zero, what a session_options{} has, is the way a
// person types: a test then goes through the field editor unless it asks for steps.
enum session_input_mode : int32_t {
  // Keys through the screen's window and the input library's key wait (the prompt editor),
  // or the automatic-keystroke queue; idle is the key wait waiting with nothing queued.
  session_input_keys = 0,
  // Prompt inputs as whole steps (event, key, text) taken by the session's own prompt input,
  // past the field editor: each screen takes its own, and one with none waits (idle) until it
  // gets one.
  session_input_steps = 1,
};

struct session_options {
  const char *company;    // the company folder: every "*.DB" in it is opened, in name order
  const char *libraries;  // folder of QUINTERA.LIB and RVXWIN.LIB; null: the company folder
                          // when it holds them, else the folder that goes with the program
                          // (../share/vanta/lib installed, ../data/lib in the build tree)
  const char *backend;    // "headless" (null) or "sdl"
  int32_t input;          // session_input_mode; 0 = session_input_keys
  int32_t width, height;  // main window; 0 = 1024 x 768
  const char *modules;    // folder of the screen-program modules (libNAME.so); null: the one
                          // that goes with the program (../lib/vanta/modules installed,
                          // ../modules in the build tree)
  const char *user;       // the user signed on (up_sign_on) for the session; null: nobody
};

// Results.
enum session_result : int32_t {
  session_ok = 0,
  session_idle = 0,        // session_wait: the screen waits for input
  session_ended = 1,       // session_wait: the screen has ended
  session_timeout = 2,     // session_wait: neither within the time given
  session_no_host = 3,     // the host could not start
  session_no_company = 4,  // the company folder holds no database, or one did not open
  session_no_library = 5,  // QUINTERA.LIB or RVXWIN.LIB missing or not opened
  session_not_found = 6,   // the screen did not open (its message is in the log)
  session_refused = 7,     // a bad argument, or no session running
};

struct session;

// How long session calls wait for a screen by default: longer in the sanitizer builds, whose
// screens run several times slower, so that a busy machine is not taken for a hung screen.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint32_t session_wait_ms = 30000;
#else
constexpr uint32_t session_wait_ms = 10000;
#endif

extern "C" {

// Company folders
//
// Makes folder (created when missing) a company folder: a new data database "name.DB" with
// the screen dictionary, holding the screens compiled from the sources given (text of
// screen files; may be none). session_ok, or session_no_company with the fault in the log.
int32_t session_make_company(const char *folder, const char *name, const char *const *sources,
                             uint32_t count);

// Starting and stopping
//
// Starts the host on the company (one session at a time per process). The calling thread's
// work space becomes the host's main work space, the parent of every screen opened.
// The drawing layer's text record is switched on, so that what the screens' windows show can
// be read back as text (testsupport/screen_text.h).
int32_t session_start(const session_options *options, session **out);
// Ends every screen (run state 3), joins every screen thread, closes the databases and the
// windows, and frees s. -> screen threads that did not end.
int32_t session_stop(session *s);

// Screens
//
// Opens the screen of that name in a screen thread and waits until it waits for input (or has
// ended). *out gets its work space, which stays valid until session_stop.
int32_t session_open(session *s, const char *name, PWS **out);
// Waits until the screen waits for input with nothing left to take (session_idle), or has
// ended (session_ended); session_timeout after ms.
int32_t session_wait(session *s, PWS *screen, uint32_t ms);
// Nonzero once the screen has ended.
int32_t session_has_ended(session *s, PWS *screen);
// The window's close asked for: each screen from the last one opened back to first is left as
// the user leaves it (Esc), so that one with unsaved work asks first. session_ended once first
// has ended (or stays on Esc with nothing above it: it keeps no work); session_idle when a screen
// stayed (its question was answered no: the close is called off); session_timeout when a screen
// did not come to take keys within ms; session_refused when first is not held.
int32_t session_leave(session *s, PWS *first, uint32_t ms);
// The same a step at a time, for a caller that goes on with other work meanwhile (a tour):
// session_timeout while the leaving goes on, else as session_leave. l starts empty.
struct session_leaving {
  PWS *screen = nullptr;  // the screen being left
  int32_t sent = 0;       // its Esc was sent
};
int32_t session_leave_step(session *s, PWS *first, session_leaving *l);
// The screen that screen opened (its child work space), held as session_open holds its
// screens: waits at most ms for a child that is new to the session or still running, then
// until it waits for input, or waits on a modal screen of its own that waits for input (which
// a next follow takes). *out gets it; session_ok (idle), session_ended (it ended before it
// waited), session_timeout (no such child in time, *out null; or it did not get idle).
int32_t session_follow(session *s, PWS *screen, uint32_t ms, PWS **out);

// Typing
//
// One prompt input as the prompt editor ends it: the event, the key and the line's new text
// (null: the value stays). Steps mode.
int32_t session_step(session *s, PWS *screen, uint16_t event, uint16_t key, const char *text);
// Keys: each byte of text is a key; "\r" (or "\n") is Enter. In steps mode the keys are made
// into steps as the user would type them: characters fill the line, Enter and Tab end it with
// its text, Esc ends the screen's input, Backspace takes a character back, and any other key
// ends the input with event 14 and that key.
int32_t session_keys(session *s, PWS *screen, const char *text);
int32_t session_key(session *s, PWS *screen, uint16_t code);  // one key code of keys.h
// Automatic keystrokes (the input library's queue), as one screen drives another.
int32_t session_auto_keys(session *s, PWS *screen, const char *text);

// Reading
//
// The prompt with that label (as pmtlbl finds it) of the screen; 0 when none.
uint16_t session_prompt(session *s, PWS *screen, const char *label);
// Line `line` (1-based) of prompt's value in the screen's data record, up to max - 1 bytes;
// "" when there is none. -> out.
const char *session_value(session *s, PWS *screen, uint16_t prompt, uint16_t line, char *out,
                          int32_t max);
// The screen's data record (valid while the screen waits for input).
memory_module *session_data(session *s, PWS *screen);
// The value filed under key (parts texts, as index 1 of the table is built) in table of the
// company's database (the first one opened), into out (max characters; 0xFF-separated fields
// kept) as the settings store's keyed reader gives it. session_ok; session_not_found ("" in
// out) when no record holds the key; session_refused for a bad argument, no such table or a
// read that failed.
int32_t session_record(session *s, const char *table, const char *const *key, int32_t parts,
                       char *out, int32_t max);

// Questions and pictures
//
// The answer the next question gets ("Y", "N", a text): msg_script_answer.
void session_answer(const char *answer);
// A PNG of the screen's window (null screen: the main window with every screen on it).
int32_t session_screenshot(session *s, PWS *screen, const char *path);

}  // extern "C"
