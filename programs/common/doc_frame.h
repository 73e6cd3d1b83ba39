// The frame handlers of a document screen, where the document programs (purchase invoice and
// order, journal, job) take the same steps: the search key of `setkey`, the search given up or
// kept by `clear`, what the end key of `savefile` asks of the filing, the question of `quit`
// and the document keys a screen hands back to the one that opened it.
#pragma once
#include <cstdint>
#include <functional>

#include "common/rt/memory_module.h"
#include "common/rt/search.h"

struct PWS;

// Searching by a prompt's key

// The search made anew: its bang and mode prompts (where it says what it finds and does) and
// the record of its kept key texts (field 1, element = prompt).
void doc_search_init(srch_state *s, uint16_t bang, uint16_t mode, memory_module *key_rec);

// What a program says of its key prompt.
struct doc_key {
  uint32_t flags = 0;   // key flags of its own (srch_flags_link bits), beside the prompt's
  int32_t mode = 0;     // srch_set_key's mode
  bool choice = false;  // a prompt of the comparison choices: the comparison is picked first
};
// The setkey steps at the current prompt p: the key is the text kept for p in field 1 of
// key_rec, else p's own text on the current line (upper case), else one picked from the search's
// list; its flags are p's prompt flags with the program's; then the search library's passes (a
// choice prompt asks the comparison again before each further pass). found, when given, runs
// once after a first pass that asked for more (the program resolving a key it alone knows).
// -> the last pass's answer.
int32_t doc_setkey(PWS *w, srch_state *s, memory_module *key_rec, const doc_key &k,
                   const std::function<void()> &found = {});

// Clearing

// The criteria given up (with the pick list's mark of them) unless the screen asked to keep them
// once; the request is used up either way.
void doc_clear_search(PWS *w, srch_state *s);
// No document last shown: the keys and flag the screen hands back are emptied.
void doc_forget_last(PWS *w);

// Filing

// What the end key of savefile asks of the filing.
constexpr uint16_t doc_key_memorize = 352;  // the memorized-document screen after filing
constexpr uint16_t doc_key_copy = 368;      // the lines kept as a new document (asked first)
constexpr uint16_t doc_key_stay = 321;      // the filed document shown again
enum class doc_file_request { none, memorize, copy, stay };
// The request of w's end key; the copy key asks "Copy this record" and is none unless answered
// yes.
doc_file_request doc_file_request_of(PWS *w);
// The request marked in the program's flags (memorize may be null: the program has no such
// key).
template <class T>
void doc_mark_file_request(PWS *w, T *memorize, T *copy, T *stay) {
  switch (doc_file_request_of(w)) {
    case doc_file_request::memorize:
      if (memorize) *memorize = 1;
      break;
    case doc_file_request::copy:
      *copy = 1;
      break;
    case doc_file_request::stay:
      *stay = 1;
      break;
    case doc_file_request::none:
      break;
  }
}

// Quitting

// With changes made, asks "Abandon your changes" (the screen's normal end held back while it
// asks). false: the user keeps them and the screen stays (its end and the run state undone; the
// normal end given back unless end_kept_on_no is false); true: quitting goes on, the normal end
// given back.
bool doc_quit_confirmed(PWS *w, bool changed, bool end_kept_on_no = true);
// The screen that opened this one no longer waits on a launch from it.
void doc_release_parent(PWS *w);
