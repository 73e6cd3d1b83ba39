// Transaction journal (`transact`): every filed document posts its transaction block here as
// a journal entry whose address the document keeps; entries are re-applied, rewritten, voided
// and deleted through that address. Also the transact state of each work space.
#pragma once
#include <cstdint>

#include "rt/memory_module.h"

// The journal of a database is its table "TRANSACT": one record per entry, whose mlDMA is the
// entry's address. The programs read an entry's record directly (trnaccount, the document
// screens, the statements), so its fields and items are where they look:
//
//   1      text element n: line n's amount in hundredths as decimal text, "-" in front for a
//          credit (trnaccount gives it as the line's name text); 64-bit element 1: the document
//   2      64-bit element 1 (element 0 reads it too): the document's name record
//   3-8    64-bit element n: line n's account, centers 1-4 and job (trnaccount's layout), so
//          that field 8 lists the jobs the entry charges; no continuation bit is ever set in
//          field 3: an entry's lines end where its amount texts end
//   -2     item, 2 bytes: the posting date (day number)
//   -4     item, 2 bytes: the document type (trn_type_*)
//   -6     item, 2 bytes: the state (trn_state_*; 0x1 is voided, carried by a voided entry and
//          by the entry that voids it, so that readers skipping voided entries count neither);
//          0x4000 means exported, which this library never sets
//
// and, 64-bit element 1 each, what only this library reads:
//
//   9  address (the entry's own mlDMA, written once the record has one)   10 link
//   11 flags   12 journal file   13 line count
//
// and, as text element 1 of field 14 (absent when empty), the block's reference text.
//
// Index 1 runs over the address, so that an address is known to be an entry before its record
// is read; index 2 over the posting day, for the scans of a period (a journal made before it
// gets it when it is next opened). The ledger: every entry adds up to zero, and an account's
// balance is the sum of its lines over the entries not voided. Voiding posts the negated entry
// and marks both; deleting removes the record, so no index lists it and no balance counts it.
// Each change of an entry and the balances it moves is one operation of the record engine: a
// failure part way leaves the journal and the balances as they were. Changes are made through
// locked reads of the records. The standard-file cache of the global block (the journal's
// group) keeps the table's file number and the handles of its indexes per database, set by
// every call that opens the journal of a database. Every call needs a work space in the calling
// thread (the record engine reads through it).
constexpr char trn_table_name[] = "TRANSACT";
constexpr char trn_table_layout[] = "9/800B/8";    // index 1: the address (a link, never 0)
constexpr char trn_day_index_layout[] = "-2/a/2";  // index 2: the posting day, ascending
constexpr int16_t trn_ix_address = 1;
constexpr int16_t trn_ix_day = 2;
constexpr int16_t trn_fld_amounts = 1;   // texts
constexpr int16_t trn_fld_document = 1;  // 64-bit
constexpr int16_t trn_fld_name = 2;
constexpr int16_t trn_fld_accounts = 3;
constexpr int16_t trn_fld_centers = 4;  // center k (0-3) in field 4 + k
constexpr int16_t trn_fld_jobs = 8;
constexpr int16_t trn_item_date = -2;
constexpr int16_t trn_item_type = -4;
constexpr int16_t trn_item_state = -6;
constexpr int16_t trn_item_width = 2;  // bytes of each of the three items
constexpr int16_t trn_fld_address = 9;
constexpr int16_t trn_fld_link = 10;
constexpr int16_t trn_fld_flags = 11;
constexpr int16_t trn_fld_journal_file = 12;
constexpr int16_t trn_fld_line_count = 13;
constexpr int16_t trn_fld_reference = 14;   // text element 1: the block's reference text
constexpr int32_t trn_reference_size = 40;  // characters of a reference text, its NUL included

// The G/L account record whose balance each posting keeps: its table, and its balance as a raw
// 8-byte item in hundredths (debits positive). A line whose account is no record of that table
// moves no balance.
constexpr char trn_gl_table_name[] = "GL";
constexpr int16_t trn_gl_item_balance = -16;
constexpr int16_t trn_gl_balance_width = 8;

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
  char reference[trn_reference_size] = {};  // the document's reference (a journal number), or ""
};

// Bits of trn_block::flags.
constexpr uint16_t trn_flag_posted = 8;      // set in every block
constexpr uint16_t trn_flag_reversing = 16;  // the reversing entry of a journal entry

// Document types of trn_block::type.
constexpr uint16_t trn_type_paycheck = 3;
constexpr uint16_t trn_type_sales_invoice = 4;
constexpr uint16_t trn_type_purchase_invoice = 5;
constexpr uint16_t trn_type_journal = 6;

// Most lines one entry takes (the journal keeps room for 3,000 and builds at most 1,003); a list
// without its end marker within this many lines is refused rather than read on.
constexpr int32_t trn_max_lines = 3000;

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
  char reference[trn_reference_size];  // as posted ("" when none)
};

// Bits of trn_entry::state.
constexpr uint16_t trn_state_voided = 0x1;       // counts nothing: voided (link = the voiding
                                                 // entry) or, with 0x4, the voiding entry
constexpr uint16_t trn_state_voiding = 0x4;      // this entry voids the entry at link
constexpr uint16_t trn_state_exported = 0x4000;  // handed to another system; never set here

extern "C" {

// Posting and changing entries
//
// Writes a new entry from block into the journal of db, moves the balances of its accounts and
// returns its address; 0 when nothing was posted (said with msg_show): lines whose amounts do
// not add up to zero, a line without an account (0), no end marker within trn_max_lines lines.
// journal_file is kept in the entry as given (the journal's file number of the global block).
// block->previous is handed over: it is released and cleared in the block. When it is an entry
// of this journal (a refiled document's old one), that entry is deleted in the same operation
// once the new one is written; when nothing is posted it stays in force.
int64_t trn_post(int32_t db, int32_t journal_file, trn_block *block);
// Re-applies an entry: a voided one (whose voiding entries the caller deleted) is no longer
// voided and counts in the balances again; a live one is left as it is. 0 = done; nonzero = no
// such entry, a voiding entry, or not written.
int32_t trn_update(int32_t db, int64_t entry, int32_t flag);
// Stores the amounts of block's lines as the entry's after they were changed: the lines must
// be as many, with the same accounts, centers and job, and their amounts add up to zero; the
// balances move by the difference. 0 = done.
int32_t trn_rewrite(int32_t db, int64_t entry, const trn_block *block);
// Voids an entry by posting one with the opposite amounts, both marked voided; returns the
// voiding entry's address, 0 when refused (no such entry, already voided, itself a voiding
// entry).
int64_t trn_void(int32_t db, int64_t entry);
// The entry goes with its document: its record is removed, and its lines leave the balances
// when it counted in them. 0 = done; nonzero = no such entry.
int32_t trn_delete(int32_t db, int64_t entry);
// Reads an entry: its header into *entry_out, at most max_lines lines into lines (may be
// null). 0 = read; nonzero = no entry at that address.
int32_t trn_read(int32_t db, int64_t entry, trn_entry *entry_out, trn_line *lines,
                 int32_t max_lines);

// Balances
//
// *balance := the sum of the amounts of account's lines over the journal of db, read from the
// entries themselves (the G/L record's balance item keeps the same sum): voided entries and
// voiding ones count nothing. 0 = summed; nonzero = no journal in db, or balance is null.
int32_t trn_balance(int32_t db, int64_t account, int64_t *balance);

// Test hook: with n > 0 the n-th next balance write fails as a full disk would fail it, and the
// operation with it; 0 turns it off.
void trn_test_fail_balance_write(int32_t n);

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
