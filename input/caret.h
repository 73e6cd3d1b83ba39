// Caret and cursor: the caret and mouse cursor belong to the host's window thread, so caret
// requests go to it through the global block's request slot and wait until the host has done
// them. Also saves and restores the work space's current input control block around nested
// input (a stack per work space).
#pragma once
#include <cstdint>

struct PWS;
struct global_block;

constexpr uint32_t caret_no_create = 0x8000;  // CreateCaretInput: create nothing
constexpr int caret_width = 2;                // pixels
constexpr int caret_save_depth = 16;          // nested push_inp_vals per work space
// How long a caret request waits for the host's window thread by default: as long as the host
// gives its own hand-shakes. After that the screen goes on without the caret.
constexpr uint32_t caret_answer_ms = 3000;

extern "C" {

// Shows (non-zero) or hides the caret through the host: 1 while automatic keys play (nothing
// done), else 5. Waits for the host's window thread at most the answer limit (for a free
// request slot, then for the request to be done); when that runs out the request is taken back
// and said once with a message. A paint lock the caller holds is let go of during a longer wait
// and held again, as deep, on return.
int32_t ShowCaretInput(int32_t show);
// The answer limit of ShowCaretInput (0: caret_answer_ms).
void caret_set_answer_limit(uint32_t ms);
// Asks the host's window to use cursor over the work space's window.
void SetCursorInput(void *cursor);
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

// The caret request slot of the global block (caret_pending, caret_pws, caret_show; the
// caret_slot_* states of host.h), for the code that hands requests to the host's thread.
// Takes the slot for filling: true when it was free, or held a request nobody is there to carry
// out (no host window thread).
bool caret_slot_claim(global_block *gb);
// Writes w's request into the slot taken for filling and marks it pending.
void caret_slot_post(global_block *gb, PWS *w, uint16_t show);
// The slot still holds w's request (pending, or being carried out by the host).
bool caret_slot_holds(global_block *gb, const PWS *w);
// Takes w's request back unless the host has already taken it: true when taken back here.
bool caret_slot_take_back(global_block *gb, const PWS *w);
