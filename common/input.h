// The input library's exports (`input`), by ordinal: field input and its caret, waiting for
// keys, automatic keystrokes, the interrupt keys, help and messages, the clipboard, and text
// measured and printed with markup. Programs call them by number through sysbase.
#pragma once
#include <cstdint>

#include "global_block.h"
#include "input_block.h"
#include "pws.h"

struct prompt_cell;

extern "C" {

// Starting a work space and field input
// Makes the calling work space's data block when it has none (zeroed, from its private heap)
// and logs the library's version.
void ini_G_input();
// Paints and, unless it is display-only, edits the field of ic. No result: the outcome stands
// in the block (end_key, exit_code, caret, edit_state, the value). A block without a position
// block is left untouched. The block's work-text pointers are put back as the caller had them.
void input(input_control *ic);
// Asks the customised-build service for "INPUT", marks the build code "NONE" and bit 0 of the
// build answer; returns the global block.
global_block *version_info();

// The interrupt keys (Esc, F9) and F2 to F4
// The pending interrupt key (27 Esc, or 319 F9 unless global word 2032 is 2), or the work
// space's own interrupt word; 0 when none. A mark (any non-zero byte) stays set until
// reset_ctrlc; the key itself leaves the queue head.
uint16_t ctrlc();
// Forgets the marks, the interrupt word and Esc or F9 at the head of the key queue.
void reset_ctrlc();
// The key (312, 313, 314) of the first of F2, F3, F4 whose mark is set (cleared then), 0 when
// none.
uint16_t F2F3F4();

// Help windows and messages
// Removes the calling thread's help window.
void unhelp();
// Shows prompt 1's help while the mouse is over a hot spot; -> the hot-spot result.
int32_t mousehelp();
// The help window's area saved (null when no help window is up or the copy cannot be made);
// restorehelp puts it back and frees it.
void *savehelp();
void restorehelp(void *saved);
// Shows the current prompt's help; -> the message box result, 0 when nothing was shown.
int32_t help();
// Passes both to msg_show unchanged.
void put_message(uint32_t flags, const char *text);
// Does nothing (kept for callers that ask for it).
void rehelp();

// Waiting for keys and the key queue
// Writes text at column x, row y in the two colours, fitted to width characters.
void outcolor(int32_t x, int32_t y, const char *text, uint32_t text_colour, uint32_t back_colour,
              int32_t width);
// Outside a field: the next code that is not 510; 0 at once while automatic mode is on (but 4).
uint16_t wait_for_key();
// Asks the screen's mouse handling to look at the mouse again; -> its result.
uint16_t jiggle_mouse();
// Waits for the next key or mouse code of the calling thread's work space and returns it (also
// in key_code). ic may be null (a cleared block is used). A work space that is shutting down
// gets 319 (F9) with modifier 0x20.
uint16_t getachar(input_control *ic);
// A pending plain character (32 to 127) taken as key_code, or 0.
uint16_t input_kbhit();
// Without waiting: the next queued code, or 0 when none (or automatic mode is on).
uint16_t check_for_key();
// Modifiers held with the last key: 1 Shift, 2 Ctrl, 4 Alt.
int32_t is_spec_key();
// Empties the key queue.
void remove_keystrokes();

// Text measured and printed with its markup
// The width of text in device units on mode 0 (the work space's device), 1 (the screen) or
// 2 (the printer), in font name (wins over font number when not empty) or font number, at
// point size (0: the first prompt's, else the system's default; with font 0 too: the current
// font) with flags (0: the first prompt's style; 0x10000 gives the height of a plain text).
uint16_t measure_text(int mode, const char *text, const char *font_name, int font, int size,
                      uint32_t flags);
// The same with font, size and style of a text-position block.
uint16_t measure_text_xyz(int mode, const char *text, prompt_cell *cell);
// Paints text with its markup at the block's position in the given colours.
void print_text_xyz(const char *text, uint32_t text_colour, uint32_t back_colour,
                    prompt_cell *cell);
// Paints text at (x, y) at 12 points in font 0, in the system's text-output colours.
void print_text(const char *text, int x, int y);

// Automatic keystrokes
// Appends a text: each byte (Windows-1252) is one key. -> ak_ok, ak_timed_out, ak_full (cut).
int32_t put_auto_data(PWS *pws, const char *text);
// Appends one special key or cursor request (any code 1 .. 65535).
int32_t put_auto_spec_key(PWS *pws, uint16_t code);
// Queues one key for the calling thread's work space as automatic keys are queued (a key loop
// of the screen reads it next): put_auto_spec_key's result.
int32_t mouse_push_key(uint16_t code);
// Switches automatic mode on (the number in func_arg, else 10); -> 0.
int32_t auto_mode_on(PWS *pws);
// Waits until the consumer has taken every queued key; ak_timed_out (with a message) when it
// gave up with keys still queued.
int32_t put_auto_wait(PWS *pws);
// Removes up to count queued entries of code; -> how many were removed.
int32_t remove_auto_spec_key(PWS *pws, uint16_t code, int32_t count);

// The clipboard
// Copies (mode 0), cuts (1) or deletes (2) the selection; without a selection copies the whole
// value of ic followed by CR. ic null: the current block.
int32_t copy_to_clipboard(input_control *ic, int32_t mode);
// Pastes the clipboard's text into the current prompt at the selection or the caret.
int32_t copy_from_clipboard(int32_t mode);

// Barcode fonts
// Fills the barcode font table of the calling thread's work space from the current
// database's settings "UPC-A", ..., "POSTNET": "font[,size]" (size "24" when not given); an
// unset setting leaves its entry as it was.
void set_barcode_fonts();

// The caret and the saved input blocks
// Asks the host's window to use cursor over the work space's window.
void SetCursorInput(void *cursor);
// Shows (non-zero) or hides the caret through the host: 1 while automatic keys play (nothing
// done), else 5. Waits for the host's window thread at most the answer limit (for a free
// request slot, then for the request to be done); when that runs out the request is taken back
// and said once with a message. A paint lock the caller holds is let go of during a longer wait
// and held again, as deep, on return.
int32_t ShowCaretInput(int32_t show);
// Creates the caret (2 pixels wide, the work space's caret height): 0 when created, 1 when not.
int32_t CreateCaretInput(uint32_t flags);
// Creates the caret again and puts it at the work space's caret x and y (not with no caret).
void SetCaretPosInput();
// Saves pws's current input control block (pmt_ctl) and copies the texts its layout, value,
// attribute and display pointers show into the buffers given (each may be null; a buffer must
// hold the text: 2,056 bytes, attributes 2,059). Pushes nest: 0 when saved, -1 when the
// work space has caret_save_depth saves already or is null.
int32_t push_inp_vals(PWS *pws, char *layout, char *value, char *attributes, char *display);
// Puts the last save back and copies the buffers back into the texts its pointers show:
// 0, or -1 when nothing was saved.
int32_t pop_inp_vals(PWS *pws, const char *layout, const char *value, const char *attributes,
                     const char *display);

}  // extern "C"
