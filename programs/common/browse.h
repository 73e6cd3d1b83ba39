// Stepping and listing documents: the `next`, `previous` and `group` handlers every document
// program exports (one code, each handing its own browse routine the letter), the walk over a
// document index that the browse routines share, and the list window they feed for `group`.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "common/pws.h"
#include "common/rt/database.h"
#include "common/rt/memory_module.h"
#include "common/rt/search.h"

constexpr char browse_next = 'N', browse_previous = 'P', browse_group = 'G';

// A program's browse routine: steps ('N', 'P') or lists ('G') its documents and shows the one
// reached or chosen.
using browse_routine = void (*)(PWS *w, uint16_t database, char letter);
// The handlers: the routine with the calling thread's work space and its database. 0.
int16_t browse_handler(browse_routine routine, char letter);

// A handler that answers with its browse routine's result: the routine (w, database, letter)
// with the calling thread's work space and its database; 0 without a work space.
template <class R, class Routine>
R browse_answer(Routine routine, char letter) {
  PWS *w = pws_preamble();
  return w ? static_cast<R>(routine(w, static_cast<int16_t>(w->db_number), letter)) : R{};
}

// One column of a `group` list.
struct browse_column {
  const char *title;
  uint16_t width;
  uint32_t attributes;
};
// Empties the pick-list block, sets it up for these columns and starts the list.
void browse_list_start(db_pick_block *pb, const browse_column *columns, int count);

// A walk over the index `index` from the position in `key` (key_length key bytes followed by
// the 8-byte address of the element last reached; all zero = none yet).
struct browse_walk {
  int16_t db = 0;
  memory_module *index = nullptr;
  uint8_t *key = nullptr;
  int32_t key_length = 0;
  char letter = browse_next;
  db_pick_block *pick = nullptr;  // 'G' only
  // The element's key bytes: false skips the element before its record is read (may be empty).
  std::function<bool(const uint8_t *key)> key_ok;
  // The element lies past the documents walked: ends the walk (may be empty).
  std::function<bool(const uint8_t *key)> past_end;
  // The document at dma is one to reach or list (read, matched, allowed to the user).
  std::function<bool(int64_t dma)> accept;
  // 'G': fills the pick list's row texts for the accepted document at dma.
  std::function<void(int64_t dma)> add_row;
};

struct browse_result {
  int64_t dma = 0;           // the document reached or chosen; 0 = none
  bool interrupted = false;  // the interrupt key ended the walk
};
// Steps 'P' backward, 'N' and 'G' forward (from the first element at or after the key while
// nothing has been reached), until an element is accepted ('N', 'P') or the index ends; 'G'
// lists every accepted document and lets the user choose from the list.
browse_result browse_run(const browse_walk &walk);

// Before and after a browse routine's walk, the steps every document screen takes.

// A document in change or changed is left by a browse key only when the user gives up its
// changes ("Abandon your changes"). -> false: the user keeps them (the browse stops).
bool browse_changes_given_up(bool changed);
// The walk's list: for 'G' the columns (count of them) started in w's pick list and the walk
// feeding it a row an accepted document, fill putting the texts of the document at dma into
// texts[0 .. count - 1] (alive while the walk runs); for 'N' and 'P' the pick list marked unused.
void browse_list_rows(PWS *w, browse_walk &wk, const browse_column *columns, int count,
                      const std::string *texts, std::function<void(int64_t dma)> fill);
// An interrupt key that ended the walk, unless the list took it, handed on to the screen as
// its exit code event.
void browse_hand_on_interrupt(PWS *w, const browse_result &res, uint16_t event);
// Nothing more to reach: "At beginning of file - no more matches" ('P') or "At end of file -
// no more matches" said.
void browse_say_no_more(char letter);
// As browse_say_no_more, then the screen emptied by the program's clear, which keeps the
// search for the next step.
void browse_no_more(PWS *w, char letter, const std::function<void()> &clear);

// Criterion k (1-based) of the search made the one to compare: its key type and index set, the
// candidate's values emptied.
void browse_criterion_start(srch_state *s, uint16_t k);

// The candidate against every criterion of the search, compare answering for the criterion of
// prompt p (started by browse_criterion_start): srch_step's answer, 0 when the search library
// leaves it undecided. -> 1 when one was compared at least and none failed, was undecided or
// answered 1; else 0.
int32_t browse_match_criteria(srch_state *s, const std::function<int16_t(uint8_t p)> &compare);

// A name criterion on the name record name (0 or less: none): by address for a link key, else
// the name's first line (field 2), then its second (field 3) when the first does not match.
// -> srch_step's answer.
int16_t browse_compare_name(int16_t db, srch_state *s, int64_t name);

// The address part of a key element.
int64_t browse_key_dma(const uint8_t *key, int32_t key_length);
void browse_set_key_dma(uint8_t *key, int32_t key_length, int64_t dma);

// Limit salesman view: the document of salesman (a name record, 0 = none) may be shown to user
// only when user is one of the elements of the salesman's field 3.
bool browse_salesman_allows(int16_t db, int64_t salesman, const char *user);

// The name record whose ID is id (the name file's first index), 0 when there is none: what a
// key typed into a document's name prompt names.
int64_t browse_name_by_id(int16_t db, const char *id);
