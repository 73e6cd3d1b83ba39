// The journal program (`journal`): the general journal "GJ", the inventory journal "IC" and the
// job journal "INVJOB" on one library. The running screen decides the journal's kind, which
// picks the rights, the number counter, the entry's flag bits and some line rules.
#pragma once
#include <cstdint>
#include <string>

#include "common/get.h"
#include "common/pws.h"
#include "common/rt/search.h"
#include "entry_record.h"

// Kinds of journal (the screen it runs under).
constexpr uint16_t jrn_general = 0;    // "GJ"
constexpr uint16_t jrn_inventory = 1;  // "IC"
constexpr uint16_t jrn_job = 2;        // "INVJOB"

// Labels of the screens, in the order the block keeps their prompt numbers: "#0" to "#9", then
// the others.
enum jrn_label : uint16_t {
  jl_user0 = 0,  // "#0" .. "#9" are jl_user0 + 0 .. 9
  jl_bang = 10,  // "!"
  jl_date_display,
  jl_time,
  jl_mode,  // "@"
  jl_address,
  jl_message,
  jl_NO,
  jl_FL,
  jl_DT,
  jl_RE,
  jl_NM,
  jl_AC,
  jl_DR,
  jl_CR,
  jl_DS,
  jl_QU,
  jl_IN,
  jl_TD,
  jl_TC,
  jl_BV,
  jl_BB,
  jl_UC,
  jl_PC,
  jl_QO,
  jl_UP,
  jl_JAM,
  jl_JBD,
  jl_JCS,
  jl_JSA,
  jl_CM,
  jl_label_count
};
extern const char *const jrn_labels[jl_label_count];

constexpr int jrn_columns = 16;
constexpr int jrn_max_lines = 1000;
constexpr int jrn_key_room = 260;

// What the program keeps once for a work space (the values the first journal screen of a
// process read are a work space's own here: two journal screens never share them).
struct jrn_kept {
  uint16_t job_screen;      // the last ini found "INVJOB" running
  memory_module *defaults;  // System Defaults (slot 10), read by ini, released by quit
  int64_t memo_dma;         // the MEMORIZE record the entry on screen was made from
  char saved_key[100];      // last-document keys of the caller, put back by quit
  char saved_key2[100];
  int16_t saved_flag;
  uint16_t keys_saved;  // ini saved them
};

// The import file a journal screen is bringing entries in from (one per work space: two
// screens never share a file position). Lines are read one at a time; the current one waits
// here for the entry it starts.
constexpr int32_t jrn_import_line_room = 5000;
struct jrn_import {
  uint16_t running;                 // an import file is being read
  int32_t handle;                   // its sequential file (-1 closed)
  char line[jrn_import_line_room];  // the line read last, not yet placed
  int32_t line_no;                  // its number in the file (from 1)
  char name_id[20];                 // the current entry's name ID ("ZZZZ" none yet)
  uint16_t looked_up;               // the entry's name was looked up
  uint16_t at_end;                  // the line buffer holds no line: the file is done
};

struct journal_block {
  uint16_t pmt[jl_label_count];
  int64_t doc_dma;
  int64_t tj_dma;
  memory_module *doc_rec;
  memory_module *old_tj;
  RelGL wip_account;
  uint16_t column_count;
  uint16_t column_prompt[jrn_columns];
  uint16_t column_field[jrn_columns];
  uint16_t name_error, account_error, memorize_request, stay_request, copy_request, inventory_error,
      refiled, edit_mode, changed, reset_count, work_day, screen_kind, void_shown, void_banner,
      period_override;
  uint16_t memo_counted;  // the entry shown counted its use of memo_dma when first filed
  uint16_t balance_line;  // the line balance mode put the balancing account on (0 = none)
  char heading[100];
  char default_date_text[10];
  srch_state search;
  memory_module *search_tmp;
  uint16_t search_bang, search_mode;
  uint8_t key[jrn_key_room];
  jrn_kept kept;
  jrn_import import;
};

// The block of w's journal slot, null when ini made none.
journal_block *jrn_block(PWS *w);

// Prompt values of the running screen (prompt 0 = none: reads "", writes nothing).
std::string jrn_text(uint16_t p, int line = 1);
void jrn_put(uint16_t p, const std::string &text, int line = 1);
int64_t jrn_link(uint16_t p, int line = 1);
void jrn_put_link(uint16_t p, int64_t v, int line = 1);
// Text lines the prompt holds (0 for none).
int32_t jrn_lines(uint16_t p);
// An amount text of hundredths ("12345") as a number; empty or no number: 0.
int64_t jrn_amount(const std::string &t);
// A decimal quantity text ("2.5") at four implied decimals (25000).
int64_t jrn_quantity(const std::string &t);

// The balancing line and the totals: the lines' debits and credits as they stand, with line l
// (worked out from the line counts and the current line) set to what balances the lines above
// it; then "TD" and "TC".
void jrn_balance(PWS *w, journal_block *b);
void jrn_totals(journal_block *b);

// The number a new entry is proposed: the journal's counter and those it falls back to; ""
// in the general journal when the system leaves its numbers to the user.
std::string jrn_proposed_number(journal_block *b, int16_t db);
// Blank-entry reset, and the entry shown from doc_dma.
void reset_entry_screen(PWS *w, int16_t db);
int32_t load_entry(PWS *w, int16_t db);
// The address line "#" of a name record.
std::string jrn_address_line(memory_module *name);
// Steps ('N' next, 'P' previous) to the next entry of this journal that matches the search and
// shows it, or lists them all ('G') and shows the one chosen; at the end says so and empties the
// screen, keeping the search.
int32_t browse_entries(PWS *w, int16_t db, char mode);
// Whether the prompt is one of the journal's own search criteria (prompt mode) -> 0 when it is;
// other prompts: 1 when the search library declines them.
int32_t match_entry(PWS *w, int16_t db, bool prompt_mode);

// Lines of the entry on the screen: the longest of its line columns.
int32_t jrn_line_count(journal_block *b);

// Import files
//
// Ends a running import of the screen: its file closed.
void jrn_import_end(journal_block *b);
// An amount text ("12.5", "-3", "1,234.56") in hundredths, exactly (beyond two decimals rounded
// half away from zero): false when it is not a number.
bool jrn_import_cents(const char *text, int64_t *cents);

// Posting
//
// The transaction journal's file of db.
uint16_t jrn_journal_file(int16_t db);
// The job journal's work-in-progress account: the first line's job's, else the one the setting
// "WIP G/L" (or "WIP GL") names, read once per work space; 0 when there is none.
int64_t jrn_wip_account(journal_block *b, int16_t db);
// Builds the entry's transaction from the screen and posts it, with its reversing entry, the
// stock moves and the job links; the entry record (doc_rec, at doc_dma) gets the line numbers,
// the item links and the transactions' addresses, and is written by the caller. False when
// the journal refused a posting (said): the caller's operation must then be undone.
bool post_entry(PWS *w, int16_t db);
// Takes back the entry's earlier transaction: 'E' before a refile (kept in old_tj for
// post_entry), 'V' a void (the voiding entries' addresses out), 'D' a delete.
void unpost_entry(PWS *w, int16_t db, char mode, int64_t *void1, int64_t *void2);
// Who moves stock for the posting (invmod unless a test says otherwise; null puts invmod back).
using jrn_stock_mover = int64_t (*)(uint32_t, int64_t *, int64_t *, int64_t *, int64_t *, int64_t *,
                                    int64_t *, int64_t *, int64_t *, int64_t *, int64_t *, uint32_t,
                                    uint32_t);
void jrn_set_stock_mover(jrn_stock_mover f);

// Filing
//
// 0 when the entry may be filed; 1 when refused (said, the cursor on the prompt at fault).
int32_t check_entry(PWS *w, int16_t db);
// Copies the screen into doc_rec and writes it (doc_dma its address). False when not written.
bool write_entry(PWS *w, int16_t db);

// Handlers (by ordinal, see exports.cpp)
int32_t journal_entry();
int32_t gj_ini();
int32_t gj_next();
int32_t gj_previous();
int32_t gj_group();
int32_t gj_setkey();
int32_t gj_clear();
int32_t gj_view();
int32_t gj_delet();
int32_t gj_quit();
int32_t gj_file();
int32_t gj_number();
int32_t gj_name();
int32_t gj_account();
int32_t gj_amount();
int32_t gj_inventory();
int32_t gj_date();
int32_t gj_savefile();
int32_t gj_flag();
int32_t gj_did_it_change();
int32_t gj_superedit_tj();
int32_t gj_say_void();
// The next entry of this journal that matches the search (restart: from the first), null at
// the end; the caller owns the record.
memory_module *gj_mmd(uint16_t database, uint16_t restart);
int32_t gj_import_filename();
