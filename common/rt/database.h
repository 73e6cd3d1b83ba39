// Databases (`database`): the current database of each work space, the names and opening of
// database files (through the record engine, which registers its hooks), pick lists fed
// through the work space's pick-list block (shown in the list window the screen library
// provides), and the rows of list-box prompts.
#pragma once
#include <cstdint>

struct PWS;

// Database numbers: 1-22 data, 23 temporary index library, 24 product library, 25 system library.
constexpr int32_t db_highest = 25;

// The pick-list request block of a work space (13,248 bytes; in the work space at 14432). A
// program clears it, fills the list's layout, calls db_pick_start, then db_pick_add once per
// row and once more with row_dma 0 under db_pick_fed to end the feed; the list then runs, and
// the chosen row's address (0 = none) stands in row_dma. Offsets are those of the original.
constexpr int db_pick_columns = 100;  // most columns of a list

struct db_pick_block {
  uint32_t flags;                       // 0: db_pick_* bits
  uint32_t flags2;                      // 4: db_pick2_* bits
  uint32_t word8;                       // 8: set to 0 by the programs
  uint32_t word12;                      // 12: set to 0 by the programs
  uint16_t columns;                     // 16: number of columns
  uint16_t word18;                      // 18: not read here
  uint16_t word20;                      // 20: not read here
  uint16_t handshake;                   // 22: db_hs_* bits between feeder and list window
  uint16_t start_row;                   // 24: the row the list starts on (1 = the first; 0 too)
  uint16_t rows_shown;                  // 26: visible rows (0: 22)
  uint8_t layout[36];                   // further layout words of the list window
  const char *titles[db_pick_columns];  // 64: column titles
  const char *texts[db_pick_columns];   // 464: texts of the row being added
  uint16_t widths[201];                 // 1662: column widths
  uint32_t attributes[102];             // 2064: column attribute words (db_pick_col_* bits)
  int64_t row_dma;                      // 2472: row being added; after the list, the choice
  char caption[302];                    // 3248: caption of the list window
  uint8_t window_use[10458];            // the list window's own use, to 13,248 bytes
};
static_assert(sizeof(db_pick_block) == 13248);

// Bits of db_pick_block::flags.
constexpr uint32_t db_pick_setup = 0x20000;      // the block is set up (programs set it)
constexpr uint32_t db_pick_fed = 0x100;          // the feed has ended (with row_dma 0)
constexpr uint32_t db_pick_running = 0x8000000;  // a list is running (db_pick_start sets it)
constexpr uint32_t db_pick_marked = 0x40000000;  // the list ended with rows marked (several)
// Bits of db_pick_block::flags2.
constexpr uint32_t db_pick2_several = 0x80000000;  // several rows may be chosen
// Bits of db_pick_block::handshake.
constexpr uint16_t db_hs_no_more = 0x2;    // list window: no more rows wanted (chosen or left)
constexpr uint16_t db_hs_feed_done = 0x4;  // feeder: it has stopped feeding
constexpr uint16_t db_hs_done = 0x8;       // list window: the user has chosen or left
constexpr uint16_t db_hs_changed = 0x10;   // list window: the choice changed (several rows)
// Bits of a column's attribute word that the list window reads; the others are the programs'.
constexpr uint32_t db_pick_col_centre = 0x20;       // the cells are centred
constexpr uint32_t db_pick_col_right = 0xC0;        // any: the cells are right-aligned
constexpr uint32_t db_pick_col_hidden = 0x40000;    // carried with the row, not shown
constexpr uint32_t db_pick_col_check = 0x40000000;  // the check mark of a several-rows list
// What a marked row's check cell holds while it is marked.
constexpr char db_pick_check_mark[] = "{{b=checkmark,w=.16,d=0,h=1,v=3}}";

// Operations of db_list_prompt.
constexpr int32_t db_list_empty = 1;     // remove every row
constexpr int32_t db_list_add = 8;       // add one row
constexpr int32_t db_list_replace = 9;   // rows := the 0xFF-separated list
constexpr int32_t db_list_heading = 32;  // column heading line
constexpr int32_t db_list_title = 33;    // heading text
// The event a list-box prompt's list leaves in pmt_event when a row was chosen.
constexpr uint16_t db_list_chosen_event = 53;

// What the record engine registers: the name of an open database file; loading a missing
// table definition (nonzero = loaded); opening another company's database (its number, 0 =
// none). Any of them may be null.
struct db_hooks {
  int32_t (*file_name)(int32_t db, char *out, int32_t max);  // nonzero when db is open
  int32_t (*load_tabledef)(int32_t db, const char *table, const char *library);
  int32_t (*open_company)(const char *company, const char *location);
};

extern "C" {

// The current database: the calling thread's work space's db_number (a thread without a work
// space keeps its own). db_set_current refuses numbers outside 0..25 (nonzero, nothing set).
int32_t db_current();
int32_t db_set_current(int32_t n);

// Database files
//
// The open file's name into buffer; max 0 means a buffer of 260 bytes. "" when n is not open.
char *db_file_name(int32_t n, char *buffer, int32_t max);
// Nonzero when a missing table definition was loaded (library "" = the usual one).
int32_t db_load_tabledef(int32_t n, const char *table, const char *library);
// Database number of another company's database, 0 when it cannot be opened.
int32_t db_open_company(const char *company, const char *location);
// The start (and end) of a run over other companies' databases: nothing is kept between runs,
// so there is nothing to reset.
void db_company_reset();
void db_set_hooks(const db_hooks *hooks);  // null removes them
// The folder of database n, where the run-time stores of that company live: the folder set
// with db_set_folder, else that of its open file. 1 = known (into out, max characters).
int32_t db_folder(int32_t n, char *out, int32_t max);
void db_set_folder(int32_t n, const char *folder);  // null or "" forgets it

// Work spaces
void ini_G_database();  // makes the 100-byte state block in the calling thread's work space

// Pick lists
//
// The list runs in a list window when the screen library provides one (db_set_pick_window);
// otherwise, and headless, it "runs" by taking the chosen row from the scripted answers of
// `error` (the row's number, 1 = first row, 0 = none; for a several-rows list the numbers of
// the marked rows, comma-separated); the rows fed are in the question's text.
void db_pick_start(db_pick_block *block);
// Adds the row described in the block, or ends the feed and runs the list (row_dma 0 under
// db_pick_fed): then row_dma = the chosen row's address (0 = none) and the handshake gets
// db_hs_done. Returns the rows listed so far; for the end of the feed 1 when a row was chosen.
// While rows are fed the handshake gets db_hs_no_more once the user has chosen or left; the
// rows added after that are not shown. A several-rows list ends with the first marked row in
// row_dma, db_pick_marked in the flags when rows are marked, and db_hs_changed when the marks
// changed; db_pick_chosen gives every marked row.
int32_t db_pick_add(db_pick_block *block);
int32_t db_pick_has(const db_pick_block *block, uint32_t dma_lo, uint32_t dma_hi);
// Ends the feed (unless the window wants no more rows) and waits, looking every poll_ms, until
// the user has chosen or left, or the list is gone; the handshake is cleared. The chosen row's
// address, 0 = none.
int64_t db_pick_finish(db_pick_block *block, uint32_t poll_ms);
// Repaints the running list windows (their rows changed).
void db_list_refresh();
// Ends the running list of the calling thread's work space as left (nothing chosen).
void db_cancel();

// The rows of a list, for its window and for the programs after it ran. db_pick_rows: rows
// listed. db_pick_cell: the text of a cell (markup kept) into out (max characters), "" out of
// range; returns its length. db_pick_row_dma: the row's address (0 out of range). db_pick_chosen:
// the marked rows of a several-rows list (i from 0, in list order; the address into *dma), or
// the chosen row of another; returns how many there are. db_pick_start_row: the row the list
// starts on as its feeder last named it (block's start_row when a row was added; 0 none).
int32_t db_pick_rows(const db_pick_block *block);
int32_t db_pick_start_row(const db_pick_block *block);
int32_t db_pick_cell(const db_pick_block *block, int32_t row, int32_t column, char *out,
                     int32_t max);
int64_t db_pick_row_dma(const db_pick_block *block, int32_t row);
int32_t db_pick_chosen(const db_pick_block *block, int32_t i, int64_t *dma);

// The list window
//
// What a list window is given when it opens: the block's layout, copied (the window never
// reads the block, which the feeder goes on writing).
struct db_pick_layout {
  int32_t columns;                       // 1 .. db_pick_columns
  int32_t rows_shown;                    // 1 ..
  int32_t several;                       // nonzero: rows are marked, Enter ends
  const char *titles[db_pick_columns];   // column titles (valid during open only)
  uint16_t widths[db_pick_columns];      // column widths in pixels
  uint32_t attributes[db_pick_columns];  // column attribute words
  const char *caption;                   // the window's caption ("" = none; during open)
};

// Filled by the screen library when it loads. open: a window for the list of block (the key:
// the window reads rows with db_pick_rows and db_pick_cell and reports with db_pick_window_*;
// it never touches the block); 1 = it shows the list, 0 = no window here (the list runs from
// the script). rows: rows were added or changed. close: end the list as left at once (its
// window reports db_pick_window_done then).
struct db_pick_window {
  int32_t (*open)(const db_pick_block *block, const db_pick_layout *layout);
  void (*rows)(const db_pick_block *block);
  void (*close)(const db_pick_block *block);
};
void db_set_pick_window(const db_pick_window *entries);  // copied; null removes them

// The window's reports. done: the user chose row (1 = first), or left (0), or the window could
// not open (-1: the list ends with nothing chosen); the window is gone by then. mark: row's
// check mark in a several-rows list set (on nonzero) or taken off; 1 = changed.
void db_pick_window_done(const db_pick_block *block, int32_t row);
int32_t db_pick_window_mark(const db_pick_block *block, int32_t row, int32_t on);
int32_t db_pick_window_marked(const db_pick_block *block, int32_t row);  // 1 = marked

// List-box prompts of the calling thread's work space. text: the row, the list or the heading.
// 0 = done; nonzero = refused (no work space, unknown operation, out of memory).
int32_t db_list_prompt(int32_t op, int32_t prompt, const char *text);
// The rows of a list-box prompt, 0xFF-separated ("" = none); its heading line (which 32) or
// heading text (33). Valid until the next db_list_prompt of the work space.
const char *db_list_rows(int32_t prompt);
const char *db_list_heading_of(int32_t prompt, int32_t which);

// Opens the list of the list-box prompt that the calling thread's work space names in
// lbx_prompt / lbx_line, and returns when the user has chosen a row or left the list; the list
// is closed then (lbx_prompt and lbx_line are 0). A chosen row's text becomes the value of line
// lbx_line of that prompt in the screen's data record (and the text of the current input when
// that is the prompt's line), and pmt_event becomes db_list_chosen_event; leaving changes
// nothing. A prompt without rows opens nothing. Headless the choice is the next scripted answer
// of `error`, the row's number (1 = first row, 0 = none); the rows are in the question's text.
void db_open_list();

}  // extern "C"
