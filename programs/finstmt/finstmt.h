// The financial-statement engine (`finstmt`): a library without screens that report programs
// call. `fin_1` turns a statement form into the statement's line list over the G/L accounts of
// one or several companies, in the statement block that the financial-report side keeps in the
// work space (slot lib_slot::finrpt); the caller makes and frees the block, finstmt only the
// tables that hang on it (stmt_release).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct memory_module;
struct PWS;

// The block's own limits.
constexpr int stmt_display_cols = 24;  // display columns
constexpr int stmt_unit_slots = 20;    // unit slots 1..20
constexpr int stmt_x_accounts = 100;   // 'X' accounts
constexpr int stmt_levels = 20;        // print levels 0..19
constexpr int stmt_header_text = 79;   // get_header_gl's name and description

// One selected profit center (center_list, 1-based).
struct stmt_center {
  int64_t dma;       // mlDMA of the center's G/L record
  uint16_t company;  // company index it was read in
};

// One G/L account of the account table (built during fin_1 only).
struct acct_entry {
  char key[20];      // index key, at most 19 characters
  int64_t dma;       // mlDMA of the G/L record
  int64_t parent;    // parent link (64-bit field 2 element 1, else field 1 element 1)
  uint32_t type;     // type flags (raw item -20)
  int64_t balance;   // G/L balance item, hundredths
  uint16_t company;  // company index it was read in
};

// One entry of the statement's line list.
struct stmt_line {
  int64_t account;   // mlDMA of the G/L account; 0 for text, formula and total entries
  uint16_t chain;    // next entry of the same account-hash bucket, 1-based; 0 = end
  uint16_t line;     // form line number, 1-based; 0 only in the end entry
  uint8_t flags;     // low byte of the line flags; stmt_lf_* below
  uint8_t level;     // print level
  int64_t parent;    // parent link of the account (tree mode), 0 = none
  uint16_t total;    // index of the entry that totals this one, 0 = none
  int64_t second;    // profit center of a breakdown entry; stmt_broken_down; 0
  uint16_t company;  // company index
};
constexpr uint8_t stmt_lf_parent = 0x4;    // an inserted parent account
constexpr uint8_t stmt_lf_nonzero = 0x40;  // the account has a nonzero balance
constexpr uint8_t stmt_lf_at = 0x80;       // '@' in the line flag text
constexpr int64_t stmt_broken_down = -1;   // second link of an entry broken down by center

// The statement block. Fields marked "caller" are filled by the report side before fin_1.
struct stmt_block {
  char unit_name[stmt_unit_slots + 1][20];  // slots 1..20: name, at most 19 characters
  char company_name[60];                    // caller or fin_1: at most 58 characters
  char database_name[40];                   // caller or fin_1: at most 38 characters
  char second_key[60];                      // work text: a G/L record's second key
  int16_t line_last;                        // index of the last stmt_line; -1 = none
  int16_t line_cursor;                      // line handed out last; -1 before the first
  int16_t acct_last;                        // index of the last acct_entry; -1 = none
  uint16_t tree_mode;                       // form flag 0x200000: parent accounts inserted
  uint16_t col_stride;                      // (line_last + 1) * 8
  uint16_t prev_level;                      // get_famt
  uint16_t last_printed_line;               // get_famt
  uint16_t last_line_no;                    // get_famt
  uint16_t center_count;                    // entries of centers
  uint16_t progress_step;                   // records read since the last progress text
  uint16_t center_detail;                   // lines were broken down by profit center
  uint16_t center_total;                    // profit centers of the current database
  uint16_t x_count;                         // 'X' accounts
  uint16_t company_count;                   // caller: entries of companies; 0 = this one
  uint16_t cur_company;                     // current company index, 1-based
  uint16_t x_company[stmt_x_accounts];      // company index of 'X' account k
  uint16_t restart;                         // caller: 1 clears progress_step
  uint16_t cash_basis;                      // '%' in the form flag text
  uint16_t gl_index;                        // 2 with '&' in the form flag text, else 1
  uint32_t form_flags;                      // form flag bits, plus 0x40000000 / 0x80000000
  uint32_t progress_total;                  // records read, in steps of 100
  int32_t unit_total[stmt_unit_slots + 1];  // slots 1..20: four decimals
  int64_t x_account[stmt_x_accounts];       // mlDMA of 'X' account k
  memory_module *form;                      // the form record given to fin_1
  memory_module *gl_handle;                 // G/L index gl_index of the current company
  memory_module *companies;                 // caller: the companies record, or null
  int16_t cur_db;                           // database of the current company
  // Tables of the run, owned by the block (stmt_release frees them).
  stmt_line *lines;      // line list, line_last + 1 entries and room
  int32_t line_room;     // entries lines holds
  stmt_center *centers;  // center_list, 1-based (entry 0 unused)
  int32_t center_room;   // entries centers holds
  int64_t *zbank;        // Z0..Z1000 (six decimals), kept from one run to the next
  // Columns. col_from, col_to and col_flags (but bit 1) are the caller's; fin_1 fills the rest.
  uint16_t col_from[stmt_display_cols];       // caller: first day of display column c - 1
  uint16_t col_to[stmt_display_cols];         // caller: last day of display column c - 1
  uint32_t col_flags[stmt_display_cols];      // caller: kind bits (2 balance, 4 period); 1 title
  uint16_t col_map[stmt_display_cols + 1];    // c = 1..24: data column + 1, 0 = title column
  uint16_t display_cols;                      // display columns of the form
  uint16_t data_cols;                         // data columns
  uint8_t col_sign[stmt_display_cols];        // per data column: 1 debits only, 2 credits only
  uint8_t col_doctypes[stmt_display_cols];    // per data column: document types, 0 = all
  uint16_t col_centers[stmt_display_cols];    // per data column: display column of its centers
  uint16_t col_companies[stmt_display_cols];  // per data column: display column of its companies
  uint16_t sign_mode;                         // a column or a line takes one side only
  uint16_t doctype_mode;                      // a column or a line restricts document types
  // The amounts: data_cols blocks of line_last + 1 cells, hundredths.
  int64_t *matrix;
  uint16_t *acct_hash;       // stmt_hash_buckets chain heads over the line list, 1-based
  memory_module *tj_handle;  // day index of the journal of tj_db
  int16_t tj_db;             // database tj_handle was opened on
  // Formulas: the cell being computed and the last cell reference decoded.
  uint16_t cur_col;   // display column, 0-based
  uint16_t cur_row;   // line entry (or Z-register) being computed
  uint16_t ref_line;  // line number (or Z-register) of the last reference
  uint16_t ref_col;   // data column of the last reference
  uint16_t zref;      // the last reference was a Z-register
  uint16_t ztarget;   // the conditional formula being applied writes a Z-register
  // Handing the lines out (get_famt).
  uint16_t hold_total;    // caller: a held line total is not handed out; get_famt clears it
  uint16_t line_shown;    // the current form line has been handed out
  uint16_t line_letters;  // 1 'W', 2 'X', 4 'Y', 8 'Z', 0x10 '@' of the current line
  uint8_t level_seen[stmt_levels];  // the level was opened in the current group
  uint32_t print_last;              // print flags of the line handed out last
  uint32_t line_flags;              // flag word of the line being handed out
  int64_t last_header;              // record handed out last
  // The caller's end of a statement: called once the statement's tables are freed.
  void (*frpt_release)(stmt_block *b);
};
constexpr int stmt_hash_buckets = 2048;
// The bucket of an account in acct_hash.
inline int stmt_hash_bucket(int64_t account) {
  return static_cast<int>((account >> 5) & 0x7FF);
}
// The cell of line entry i in data column d.
inline int64_t &stmt_cell(stmt_block *b, int d, int i) {
  return b->matrix[static_cast<size_t>(d) * static_cast<size_t>(b->line_last + 1) +
                   static_cast<size_t>(i)];
}

// Column kind words.
constexpr uint32_t col_kind_titles = 0xF;          // title column: heading pairs 1, 2, 4, 8
constexpr uint32_t col_kind_schedule = 0x20;       // amounts from schedule records
constexpr uint32_t col_kind_no_w = 0x400000;       // left out of the 'W' center totals
constexpr uint32_t col_kind_period = 0x40000000;   // the postings of the column's days
constexpr uint32_t col_kind_balance = 0x80000000;  // the balance at the column's last day
// Bits of col_flags.
constexpr uint32_t col_flag_title = 1, col_flag_balance = 2, col_flag_period = 4;
// Form flag: only transactions that touch an 'X' account.
constexpr uint32_t stmt_form_x_only = 0x1000000;
constexpr int stmt_zregs = 1001;
constexpr uint32_t stmt_form_tree = 0x200000;
constexpr uint32_t stmt_form_low_number = 0x40000000;
constexpr uint32_t stmt_form_high_number = 0x80000000;

// The form record's fields.
namespace form_fld {
constexpr int16_t flags = 3, number = 10, spec = 19, text = 20, level = 21, line_flags = 24,
                  formula = 25, type_filters = 34, breakdown = 50, line_companies = 56,
                  centers = 57;
// Per column.
constexpr int16_t heading2 = 14, col_flags = 17, formula_col = 18, heading = 38, col_doctypes = 47,
                  line_doctypes = 48, col_centers = 49, col_companies = 55, schedule_name = 67;
// Conditional formula n: its target cell, condition letters and formula.
constexpr int16_t cond_target = 35, cond_condition = 36, cond_formula = 37;
// Where a title column's headings go, per title bit 1, 2, 4, 8.
constexpr int16_t title_fields[4][2] = {{4, 5}, {6, 7}, {60, 61}, {62, 63}};
}  // namespace form_fld

// The companies record's fields.
namespace co_fld {
constexpr int16_t name = 1, location = 2, heading = 3, heading_db = 4;
}
constexpr char stmt_this_company[] = "(THIS COMPANY)";

// Messages.
constexpr char stmt_no_form[] = "Form record not found.";
constexpr char stmt_no_lines[] = "This form defines no G/L accounts.";
constexpr char stmt_none_selected[] = "No G/L Accounts Selected.";
constexpr char stmt_bad_company[] = "Invalid database in FINSTMT.DLL";

extern "C" {
// Exports
// Evaluates the statement of form in the calling work space's statement block.
void fin_1(uint16_t db, memory_module *form);
// Hands out the next line of the statement: its amounts (hundredths, one per data column), the
// record to print it with (the caller's to free), its level, form line, flag word, print flags,
// marks and totals, the company texts (58 and 38 characters) and its parent link -> 1; 0 when
// the statement has ended. A level of 0xFFFF passed in ends it at once and frees it.
int32_t get_famt(uint16_t db, int64_t *amounts, memory_module **record, uint16_t *level,
                 uint16_t *line, uint32_t *flags, uint16_t *print, uint16_t *marks,
                 uint16_t *totals, char *company, char *database, int64_t *link);
// The record of the line handed out last (which 1: its account, else its profit center), its
// number and description (each at most stmt_header_text characters) and company texts.
int32_t get_header_gl(uint16_t db, int32_t which, memory_module **record, char *name,
                      char *description, char *company, char *database);
// Unit slot n (four decimals) and its name (at most 19 characters; name may be null).
int32_t get_units(int32_t n, char *name);
// 0 when key is selected by selection, 1 when not.
int32_t sel_match(const char *selection, const char *key);
// The flag word of a line flag text.
uint32_t line_flag(const char *text);
}

// The "version_info" export (the input library has a C function of that name).
void fin_version_info();

// The module's export table (exports.cpp), for a program that registers it with handlers of
// its own.
struct sb_export;
const sb_export *fin_export_table(uint32_t *count);

// The library entry: keeps the global block and the instance handle. Always 1.
int32_t fin_library_entry(void *instance, uint32_t reason);

// The statement block of w (null when the report side made none).
stmt_block *stmt_block_of(PWS *w);
// Frees the tables of the block (lines, centers, Z-registers) and its G/L handle.
void stmt_release(stmt_block *b);

// Companies: selects company k of the block (1-based; 0 with company_count 0 = the database
// fin_1 was given), opens its G/L index again. False when the company is left out or cannot be
// opened.
bool stmt_select_company(stmt_block *b, int16_t db, uint16_t k);
// The G/L file number of db.
uint16_t stmt_gl_file(int16_t db);

// The form's profit-center selection (field 57) into the block's center list and unit slots.
void stmt_select_centers(stmt_block *b, int16_t db);

// The account table of the run.
struct acct_table {
  acct_entry *e = nullptr;
  int32_t count = 0;
  int32_t room = 0;
  bool consolidating = false;
  ~acct_table() { delete[] e; }
};
void acct_build(stmt_block *b, int16_t db, acct_table *t);
// Position before the first entry at or after key (first 20 characters): -1 before all, -2 none.
int32_t find_account(const stmt_block *b, const acct_table *t, const char *key);
// 1 when an entry of the comma-separated exclusion list matches key.
int32_t line_excluded(const char *list, const char *key);

// The line list of the form (after the account table); false when it has no entries.
bool stmt_build_lines(stmt_block *b, int16_t db, const acct_table *t);
// The form's line count: the largest element count of fields 19, 20 and 34.
int32_t stmt_form_lines(memory_module *form);

// The columns of the statement (after the line list): their kinds, the matrix, its amounts and
// totals. False when the form was refused (said).
bool stmt_columns(stmt_block *b, int16_t db, const acct_table *t);
// Adds (add) or subtracts the journal postings of the days first to last in data column d, or
// only those of the transaction single when it is not 0.
void tj_column(stmt_block *b, int16_t db, bool add, uint16_t first, uint16_t last, int d,
               int64_t single);
// The cash-basis part of amount, a line of the invoice transaction tj of type 4 or 5: in the
// ratio of what the payments dated from to last paid of the invoice.
int64_t paid_share(int16_t db, memory_module *tj, int64_t amount, uint16_t type, uint16_t from,
                   uint16_t last);
// Adds the schedule amounts of the days first to last in data column d (kind: its kind word).
void schedule_column(stmt_block *b, int16_t db, uint32_t kind, uint16_t first, uint16_t last,
                     int d);
// Formulas. Values carry six decimals (stmt_unit = 1); cells are hundredths.
constexpr int64_t stmt_unit = 1000000;
constexpr int stmt_formula_operands = 37;  // operands of one formula
constexpr int stmt_formula_source = 80;    // characters of a formula's text
constexpr int stmt_formula_work = 58;      // tokens of a formula, its brackets included
// A compiled formula: one byte per token (operators as themselves, 'N' negation, 'A' absolute
// value, 'm' MIN, 'M' MAX, ':' a range; any other byte the number of an operand, 1 and up) and
// the operands' texts.
struct stmt_formula {
  std::string tokens;
  std::vector<std::string> operands;  // operand k at k - 1
};
// Compiles source -> 0 when there is something to evaluate, 1 when there is not (no operand,
// an unknown function, or a formula refused as too long or with too many operands; said with
// where, "line 12", in the status text).
int32_t compile_formula(stmt_block *b, const char *source, stmt_formula *out, const char *where);
// Evaluates f for the cell (cur_col, cur_row) and stores the result there, or in Z-register
// cur_row when ztarget is set. False when the result is refused (past 64 bits, a malformed
// formula): the cell keeps its value and the status text names where.
bool eval_formula(stmt_block *b, const stmt_formula &f, const char *where);
// The value of f for the current cell without storing it (six decimals); false as above.
bool formula_value(stmt_block *b, const stmt_formula &f, const char *where, int64_t *out);
// The row, column and conditional formulas of the form, in that order (fin_1, after the
// amounts).
void stmt_formulas(stmt_block *b, int16_t db);

// Opens the journal's day index of the block's current database as tj_handle; false when the
// database has no journal.
bool stmt_open_journal(stmt_block *b);
