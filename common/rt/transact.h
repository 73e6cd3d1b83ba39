// Transaction journal (`transact`): every filed document posts its transaction block here as
// a journal entry whose address the document keeps; entries are re-applied, rewritten, voided
// and deleted through that address. Also the transact state of each work space.
#pragma once
#include <cstdint>

#include "rt/memory_module.h"

// One account line of a transaction block (56 bytes).
struct trn_line {
  int64_t amount;     // 0: hundredths (cents): positive = debit, negative = credit
  int64_t account;    // 8: mlDMA of the G/L account; trn_end_of_lines here ends the list
  int64_t center[4];  // 16: profit/cost centers 1-4, each only when the one before is set
  int64_t job;        // 48: mlDMA of the job charged, or 0
};
static_assert(sizeof(trn_line) == 56);
constexpr int64_t trn_end_of_lines = -1;

// The transaction block a filing program hands to trn_post.
struct trn_block {
  int64_t name;             // 0: mlDMA of the document's name record, 0 = none
  int64_t document;         // 8: mlDMA of the document posted
  uint16_t flags;           // 16: trn_flag_* bits and the builder's own 1 and 2
  uint16_t date;            // 18: posting date (day number)
  uint16_t type;            // 20: trn_type_*
  uint16_t unused;          // 22: not read
  const trn_line *lines;    // 24: the first account line; the list ends with trn_end_of_lines
  memory_module *previous;  // 28: the document's previous entry's record when refiled, or null
};

// Bits of trn_block::flags.
constexpr uint16_t trn_flag_posted = 8;      // set in every block
constexpr uint16_t trn_flag_reversing = 16;  // the reversing entry of a journal entry

// Document types of trn_block::type.
constexpr uint16_t trn_type_paycheck = 3;
constexpr uint16_t trn_type_sales_invoice = 4;
constexpr uint16_t trn_type_purchase_invoice = 5;
constexpr uint16_t trn_type_journal = 6;

// Most lines one entry takes (the journal builds at most 1,003); a list without its end marker
// within this many lines is refused rather than read on.
constexpr int32_t trn_max_lines = 10000;

// An entry as trn_read gives it back.
struct trn_entry {
  int64_t name;          // as posted
  int64_t document;      // as posted
  uint16_t flags;        // as posted
  uint16_t date;         // as posted
  uint16_t type;         // as posted
  uint16_t state;        // trn_state_* bits
  int64_t link;          // voided: the voiding entry; a voiding entry: the entry it voids
  int32_t line_count;    // account lines (end marker not counted)
  int32_t journal_file;  // journal file number the entry was posted to
};

// Bits of trn_entry::state.
constexpr uint16_t trn_state_voided = 0x1;   // voided; link = the voiding entry
constexpr uint16_t trn_state_deleted = 0x2;  // deleted with its document
constexpr uint16_t trn_state_voiding = 0x4;  // this entry voids the entry at link

// For now the journal of a database is the file "TRANSACT.TJ" in its folder (db_folder):
// a 16-byte header ("VTJ1", version, reserved), then the entries, each appended under the
// file's lock and never moved: an entry's address is its byte position. Only its state and
// link, and (trn_rewrite) its amounts, are ever written again. All numbers little-endian:
//   0 "TJE1"  4 u32 bytes of the entry  8 u16 state  10 u16 flags  12 u16 date  14 u16 type
//   16 i64 name  24 i64 document  32 i64 link  40 u32 lines  44 u16 journal file  46 u16 0
//   48 the lines, 56 bytes each as trn_line
constexpr char trn_file_name[] = "TRANSACT.TJ";

extern "C" {

// Posting and changing entries
//
// Writes a new entry from block and returns its address; 0 when nothing was posted (said with
// msg_show). block->previous is handed over: it is released and cleared in the block.
int64_t trn_post(int32_t db, int32_t journal_file, trn_block *block);
// Re-applies an entry: a voided one is no longer voided. 0 = done; nonzero = no such entry,
// or it was deleted.
int32_t trn_update(int32_t db, int64_t entry, int32_t flag);
// Stores the amounts of block's lines as the entry's after they were changed: the lines must
// be as many, with the same accounts, centers and job. 0 = done.
int32_t trn_rewrite(int32_t db, int64_t entry, const trn_block *block);
// Voids an entry by posting one with the opposite amounts; returns the voiding entry's
// address, 0 when refused (no such entry, deleted, already voided, itself a voiding entry).
int64_t trn_void(int32_t db, int64_t entry);
// The entry goes with its document. 0 = done; nonzero = no such entry or already deleted.
int32_t trn_delete(int32_t db, int64_t entry);
// Reads an entry: its header into *entry_out, at most max_lines lines into lines (may be
// null). 0 = read; nonzero = no entry at that address.
int32_t trn_read(int32_t db, int64_t entry, trn_entry *entry_out, trn_line *lines,
                 int32_t max_lines);

// The transact state of a work space
//
// The text of this screen's transact state: the entries posted to the database whose
// transaction screen is open ("TJ <address>" each, blank-separated, as many as fit). Quit
// handlers empty it (first byte 0). The work space's own (a thread's own without one).
char *trn_pending_text();
// From a posting program's ini: opens the transaction screen of db, whose postings are noted
// in the pending text from now on.
void trn_open_screen(int32_t db);
// Makes the state block (744 bytes) in the calling thread's work space.
void trn_init_pws();

}  // extern "C"
