// Caret and cursor: the caret and mouse cursor belong to the host's window thread, so caret
// requests go to it through the global block's request slot and wait until the host has done
// them. Also saves and restores the work space's current input control block around nested
// input (a stack per work space).
#pragma once
#include <cstdint>

#include "common/input.h"

struct PWS;
struct global_block;

constexpr uint32_t caret_no_create = 0x8000;  // CreateCaretInput: create nothing
constexpr int caret_width = 2;                // pixels
constexpr int caret_save_depth = 16;          // nested push_inp_vals per work space
// How long a caret request waits for the host's window thread by default: as long as the host
// gives its own hand-shakes. After that the screen goes on without the caret.
constexpr uint32_t caret_answer_ms = 3000;

extern "C" {

// The answer limit of ShowCaretInput (0: caret_answer_ms).
void caret_set_answer_limit(uint32_t ms);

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
